#ifndef CORE_GUI_IDLISTITEMS_H
#define CORE_GUI_IDLISTITEMS_H

// List and tree entries that carry an integer id fixed at construction, so a
// form finds the record behind the entry the driver touched. The entries are
// owned by their lists.

#include <QListWidgetItem>
#include <QTreeWidgetItem>

class CIdListBoxText : public QListWidgetItem
{
public:
    CIdListBoxText(QListWidget* listBox, const QString& text, int id);
    int GetId() const { return m_id; }

private:
    const int m_id;
};

class CIdListBoxPixmap : public QListWidgetItem
{
public:
    CIdListBoxPixmap(QListWidget* listBox, const QPixmap& pixmap, const QString& text, int id);
    int GetId() const { return m_id; }

private:
    const int m_id;
};

// The text fills the first of eight columns; the others stay empty.
class CIdListViewItem : public QTreeWidgetItem
{
public:
    static constexpr int kColumnCount = 8;

    CIdListViewItem(QTreeWidget* listView, const QString& text, int id);
    // A child entry.
    CIdListViewItem(QTreeWidgetItem* parent, const QString& text, int id);
    int GetId() const { return m_id; }

private:
    const int m_id;
};

#endif
