/*
 * Ties map items to the widget that draws them and stores the slots of information displays.
 * Construction registers an item and destruction removes it; the QPointer between them reads null
 * once the widget is gone.
 */
#include "core/GUI/Map/MapItem.h"

#include "core/GUI/Map/MapWidget.h"

CMapItem::CMapItem(CMapWidget* mapWidget) : QObject(mapWidget), m_pMapWidget(mapWidget)
{
    if (mapWidget)
        mapWidget->AddItem(this, true);
}

CMapItem::~CMapItem()
{
    if (CMapWidget* widget = m_pMapWidget.data())
        widget->RemoveItem(this);
}

void CMapItem::draw(QPainter*) {}

bool CMapItem::hitTest(int, int)
{
    return false;
}

void CMapItem::clicked() {}

void CMapItem::setVisible(bool visible)
{
    m_visible = visible;
}

void CMapItem::AttachToWidget(CMapWidget* widget)
{
    CMapWidget* current = m_pMapWidget.data();
    // Leaving the old widget first keeps the item out of two lists at once.
    if (current && current != widget)
        current->RemoveItem(this);
    m_pMapWidget = widget;
}

void CMapItem::DetachFromWidget(CMapWidget* widget)
{
    // A detach from a former widget must not clear the link to the present one.
    if (m_pMapWidget.data() == widget)
        m_pMapWidget = nullptr;
}

CAbstractInfoDisplay::CAbstractInfoDisplay(int capacity)
    : m_capacity(capacity < 0 ? 0 : (capacity > kMaxSlots ? kMaxSlots : capacity))
{
}

void CAbstractInfoDisplay::itemsChanged() {}

CInfoItem* CAbstractInfoDisplay::Item(int n) const
{
    return (n >= 0 && n < kMaxSlots) ? m_items[n] : nullptr;
}

void CAbstractInfoDisplay::SetItem(int n, CInfoItem* item)
{
    if (n < 0 || n >= kMaxSlots)
        return;
    m_items[n] = item;
    // Even a null item marks the slot used; SetSlotUsed clears the mark but leaves the pointer.
    m_usedSlots |= 1u << n;
    itemsChanged();
}

bool CAbstractInfoDisplay::IsSlotUsed(int n) const
{
    return n >= 0 && n < kMaxSlots && (m_usedSlots & (1u << n)) != 0;
}

void CAbstractInfoDisplay::SetSlotUsed(int n, bool used)
{
    if (n < 0 || n >= kMaxSlots)
        return;
    if (used)
        m_usedSlots |= 1u << n;
    else
        m_usedSlots &= ~(1u << n);
}
