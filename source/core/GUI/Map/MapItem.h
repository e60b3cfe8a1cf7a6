#ifndef CORE_GUI_MAP_MAPITEM_H
#define CORE_GUI_MAP_MAPITEM_H

// The small clickable things drawn over a map picture (buttons, indicators,
// text panels), and the base of displays that show a fixed number of
// information slots.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>

class CInfoItem;
class CMapWidget;
class QPainter;

class CMapItem : public QObject
{
public:
    // Appends the item to the widget's items (drawn over those before it);
    // the widget is also the item's parent. A null widget is allowed.
    explicit CMapItem(CMapWidget* mapWidget);
    // Takes the item out of its widget's list.
    ~CMapItem() override;

    virtual void draw(QPainter* painter);
    virtual bool hitTest(int x, int y);
    virtual void clicked();
    virtual void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // The part of the widget the item needs to be seen in (an indicator the
    // driver watches): messages drawn over the map stay off it. Empty for
    // an item that may be covered.
    virtual QRect KeepClear() const { return QRect(); }
    // An item drawn over every other item of its widget, whenever it was
    // added (a message the driver must read whole).
    virtual bool DrawnOverOthers() const { return false; }
    // A disabled item stays in its widget's list but draws nothing.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    CMapWidget* MapWidget() const { return m_pMapWidget.data(); }
    // Called by a widget that takes the item into its list, and by one
    // being destroyed.
    void AttachToWidget(CMapWidget* widget);
    void DetachFromWidget(CMapWidget* widget);

private:
    QPointer<CMapWidget> m_pMapWidget;
    bool m_visible = true;
    bool m_enabled = true;
};

class CAbstractInfoDisplay
{
public:
    static constexpr int kMaxSlots = 10;

    explicit CAbstractInfoDisplay(int capacity);
    virtual ~CAbstractInfoDisplay() = default;

    virtual void itemsChanged();

    int Capacity() const { return m_capacity; }
    // Slot n (0..9); null for an empty or unknown slot.
    CInfoItem* Item(int n) const;
    void SetItem(int n, CInfoItem* item);
    bool IsSlotUsed(int n) const;
    void SetSlotUsed(int n, bool used);
    std::uint32_t UsedSlots() const { return m_usedSlots; }

protected:
    int m_capacity;
    CInfoItem* m_items[kMaxSlots] = {};
    std::uint32_t m_usedSlots = 0;
    int m_state = 0;
};

#endif
