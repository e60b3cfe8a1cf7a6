/*
 * Hands each entry's list, tree or parent entry to the Qt base constructor, which inserts the
 * entry there at once; the id is stored beside it and cannot change later.
 */
#include "core/GUI/IdListItems.h"

#include <QIcon>
#include <QStringList>

namespace {
// Gives kColumnCount strings, the text and then seven empty ones, so the entry starts with a text
// in every column.
QStringList Columns(const QString& text)
{
    QStringList columns;
    columns.reserve(CIdListViewItem::kColumnCount);
    columns << text;
    for (int i = 1; i < CIdListViewItem::kColumnCount; ++i)
        columns << QString();
    return columns;
}
} // namespace

CIdListBoxText::CIdListBoxText(QListWidget* listBox, const QString& text, int id)
    : QListWidgetItem(text, listBox), m_id(id)
{
}

CIdListBoxPixmap::CIdListBoxPixmap(QListWidget* listBox, const QPixmap& pixmap, const QString& text,
                                   int id)
    : QListWidgetItem(QIcon(pixmap), text, listBox), m_id(id)
{
}

CIdListViewItem::CIdListViewItem(QTreeWidget* listView, const QString& text, int id)
    : QTreeWidgetItem(listView, Columns(text)), m_id(id)
{
}

CIdListViewItem::CIdListViewItem(QTreeWidgetItem* parent, const QString& text, int id)
    : QTreeWidgetItem(parent, Columns(text)), m_id(id)
{
}
