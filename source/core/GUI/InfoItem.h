#ifndef CORE_GUI_INFOITEM_H
#define CORE_GUI_INFOITEM_H

// Values a plugin offers to the run screen's information overlay and bar.
// The plugin owns its items; a display only points to them and marks the
// ones it shows visible, so that the plugin computes only those values.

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
    // The text shown; the numeric value becomes unset.
    void SetValue(const QString& value)
    {
        m_value = value;
        m_number = kUnsetNumber;
    }
    // The same for a text made on every fix: it is written over the old
    // one in the item's own buffer, which takes nothing from the heap once
    // the buffer is big enough and no display still holds the old text.
    void SetValueText(QStringView value)
    {
        CTextBuilder::CopyInto(m_value, value);
        m_number = kUnsetNumber;
    }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }

private:
    QString m_name;
    QString m_value;
    int m_visible = 0;
    int m_number = kUnsetNumber;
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

private:
    QList<CInfoItem*> m_items;
};

#endif
