/*
 * Keeps a legend's colours and labels in fixed arrays and calls Changed after each accepted
 * update.
 */
#include "core/Operations/CoverageLegend.h"

const int CLegendBase::kMaxItems;

CLegendBase::CLegendBase() : m_Count(0), m_Colours() {}

CLegendBase::~CLegendBase() = default;

void CLegendBase::ClearLabels()
{
    for (int i = 0; i < m_Count; ++i)
        m_Labels[i].clear();
    Changed();
}

void CLegendBase::SetColours(const QRgb* colours, int count)
{
    // A count of 40 is held at 32 and one of -1 at 0; null colours leave no items.
    m_Count = count < 0 ? 0 : (count > kMaxItems ? kMaxItems : count);
    if (!colours)
        m_Count = 0;
    for (int i = 0; i < m_Count; ++i)
        m_Colours[i] = colours[i];
    Changed();
}

void CLegendBase::SetLabel(int index, const QString& text)
{
    if (index < 0 || index >= kMaxItems)
        return;
    m_Labels[index] = text;
    Changed();
}
