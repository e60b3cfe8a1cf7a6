#ifndef CORE_GUI_MAP_INFOOVERLAY_H
#define CORE_GUI_MAP_INFOOVERLAY_H

// The plugins' read-outs over the run screen's map. CInfoOverlay is a panel
// that slides in from the map's left edge when its tab is touched and
// closes itself after the "StatusItemsTimeout" preference (0 keeps it open
// until touched again). CInfoBarOverlay is the bar in the top-left corner:
// every slot side by side, or one slot large, cycling on touch. Both only
// point to the items; the plugins own them.

#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapWidget.h"

#include <QPolygon>
#include <QTimer>

class CInfoOverlay : public CMapItem, public CAbstractInfoDisplay
{
    Q_OBJECT

public:
    // The panel is 128 pixels wide plus its 16-pixel tab.
    static constexpr int kPanelWidth = 128;
    static constexpr int kTabWidth = 16;
    static constexpr int kRowHeight = 32;
    // An open panel writes a slot's caption and its value from these x
    // positions to its right edge at x 0, in these fonts: the value under
    // its caption, where a long one (a vehicle model's name) has the room
    // of the panel's width.
    static constexpr int kCaptionLeft = -120;
    static constexpr int kValueLeft = kCaptionLeft;
    static QFont CaptionFont();
    static QFont ValueFont();
    // A text as the overlay and the bar write it in a room of that width: in
    // the font when it fits, else in the largest smaller size of the
    // display's fonts that holds it, else cut short with an ellipsis in the
    // smallest. The font is changed to the one used.
    static QString FitText(const QString& text, int room, QFont& font);

    CInfoOverlay(CMapWidget* mapWidget, int top, int slotCount);

    void draw(QPainter* painter) override;
    bool hitTest(int x, int y) override;
    void clicked() override;
    // Where the panel shows in its widget (open) or its tab (closed): the
    // map's messages stay off it.
    QRect KeepClear() const override;

    bool IsOpen() const { return m_open; }
    const QPolygon& Outline() const { return m_outline; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    // The time-out now in force, in seconds (0: none).
    static int TimeoutSeconds();

public slots:
    void timerTick();

private:
    bool m_open = false;
    QPolygon m_outline;
    QTimer m_timer;
};

class CInfoBarOverlay : public CMapItem, public CAbstractInfoDisplay
{
public:
    CInfoBarOverlay(CMapWidget* mapWidget, int slotCount);

    void draw(QPainter* painter) override;
    bool hitTest(int x, int y) override;
    void clicked() override;
    // Where the bar writes, once a slot holds an item: the map's messages
    // stay off it.
    QRect KeepClear() const override;

    // -1 every slot, else the one slot shown large.
    int SelectedSlot() const { return m_selected; }
    // The fonts of the values side by side and of the one value shown
    // large; the captions take CInfoOverlay::CaptionFont.
    static QFont SmallValueFont();
    static QFont LargeValueFont();

    // Where the all-slots layout draws the caption and the value of a slot.
    static QRect CaptionRect(int slot);
    static QRect ValueRect(int slot);
    // Where the one slot shown large draws its caption and its value.
    static QRect LargeCaptionRect() { return QRect(4, 4, 280, 16); }
    static QRect LargeValueRect() { return QRect(4, 16, 280, 52); }

private:
    int m_selected = -1;
};

#endif
