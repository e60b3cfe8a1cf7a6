#ifndef CORE_GUI_INFOITEM_H
#define CORE_GUI_INFOITEM_H

// Values a plugin offers to the run screen's information overlay and bar.
// The plugin owns its items; a display only points to them and marks the
// ones it shows visible, so that the plugin computes only those values.
//
// An item that shows a quantity (a length, an area, a speed, a rate, a
// volume...) keeps the value and the writer its text was made with, so that
// when the driver switches the display units the text is made again in the
// new ones at once, without waiting for a new reading (RemakeQuantity).

#include "utilities/TextBuilder.h"

#include <QList>
#include <QString>

class CInfoItem
{
public:
    // The numeric value while none is set.
    static constexpr int kUnsetNumber = -2147483647;

    explicit CInfoItem(const QString& name = QString()) : m_name(name) {}
    virtual ~CInfoItem() = default;
    QString GetName() const { return m_name; }
    QString GetValue() const { return m_value; }
    // Writes a quantity's text in the display's units as they are when it
    // is called: the value, and what the owner's writer needs besides (a
    // side, an arrow, its owner object, or nothing). It should take nothing
    // from the heap where the text is made on every fix.
    typedef void (*QuantityWriter)(CTextBuilder& out, double value, int detail, const void* owner);

    // The text shown; the numeric value becomes unset, and the item holds
    // no quantity any more.
    void SetValue(const QString& value)
    {
        m_value = value;
        m_number = kUnsetNumber;
        m_write = nullptr;
    }
    // The same for a text made on every fix: it is written over the old
    // one in the item's own buffer, which takes nothing from the heap once
    // the buffer is big enough and no display still holds the old text.
    void SetValueText(QStringView value)
    {
        CTextBuilder::CopyInto(m_value, value);
        m_number = kUnsetNumber;
        m_write = nullptr;
    }
    // The text of a quantity, made by write now, in the item's own buffer as
    // SetValueText does; the item keeps the value, the writer and its
    // inputs for RemakeQuantity. A null writer leaves the text as it is.
    void SetQuantity(double value, QuantityWriter write, int detail = 0, const void* owner = nullptr)
    {
        if (!write)
            return;
        m_quantity = value;
        m_write = write;
        m_detail = detail;
        m_owner = owner;
        RemakeQuantity();
    }
    // The text of the last quantity made again by its writer, in the units
    // now chosen; nothing for an item whose text is a plain one.
    void RemakeQuantity()
    {
        if (!m_write)
            return;
        CTextBuilder text;
        m_write(text, m_quantity, m_detail, m_owner);
        CTextBuilder::CopyInto(m_value, text.View());
        m_number = kUnsetNumber;
    }
    bool HoldsQuantity() const { return m_write != nullptr; }
    // The value of the quantity shown (meaningless while none is held).
    double GetQuantity() const { return m_quantity; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }

private:
    QString m_name;
    QString m_value;
    int m_visible = 0;
    int m_number = kUnsetNumber;
    double m_quantity = 0.0;
    QuantityWriter m_write = nullptr;
    int m_detail = 0;
    const void* m_owner = nullptr;
};

// Owns its items.
class CInfoItemList
{
public:
    CInfoItemList() = default;
    ~CInfoItemList() { qDeleteAll(m_items); }
    CInfoItemList(const CInfoItemList&) = delete;
    CInfoItemList& operator=(const CInfoItemList&) = delete;

    void Append(CInfoItem* item) { if (item) m_items.append(item); }
    void Add(CInfoItem* item) { Append(item); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Item n, or null when n is not below the count.
    CInfoItem* GetItem(int n) const { return (n >= 0 && n < m_items.size()) ? m_items.at(n) : nullptr; }
    // Item n is shown somewhere (an unknown item is not).
    bool IsItemVisible(int n) const
    {
        const CInfoItem* item = GetItem(n);
        return item && item->IsVisible();
    }
    // Sets item n's text; nothing for an unknown item.
    void SetItemValue(int n, const QString& value)
    {
        if (CInfoItem* item = GetItem(n))
            item->SetValue(value);
    }
    void SetItemText(int n, QStringView value)
    {
        if (CInfoItem* item = GetItem(n))
            item->SetValueText(value);
    }
    void SetItemQuantity(int n, double value, CInfoItem::QuantityWriter write, int detail = 0,
                         const void* owner = nullptr)
    {
        if (CInfoItem* item = GetItem(n))
            item->SetQuantity(value, write, detail, owner);
    }
    // Every item's quantity made again in the units now chosen, shown or
    // not (an item a slot takes later shows the new units too).
    void RemakeQuantities()
    {
        for (CInfoItem* item : m_items)
            item->RemakeQuantity();
    }

private:
    QList<CInfoItem*> m_items;
};

#endif
