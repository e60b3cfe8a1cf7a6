#ifndef CORE_GUI_INFOITEM_H
#define CORE_GUI_INFOITEM_H

// Values a plugin offers to the run screen's information overlay.

#include <QList>
#include <QString>

class CInfoItem
{
public:
    explicit CInfoItem(const QString& name = QString()) : m_name(name) {}
    virtual ~CInfoItem() = default;
    const QString& GetName() const { return m_name; }

private:
    QString m_name;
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
    int Count() const { return static_cast<int>(m_items.size()); }
    // Item n, or null when n is not below the count.
    CInfoItem* GetItem(int n) const { return (n >= 0 && n < m_items.size()) ? m_items.at(n) : nullptr; }

private:
    QList<CInfoItem*> m_items;
};

#endif
