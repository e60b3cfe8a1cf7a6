#include "core/Operations/Implement.h"

CImplement::CImplement() : m_name("New implement"), m_width(20.0), m_rows(32)
{
    for (double& width : m_sectionWidths)
        width = -1.0;
    m_sectionWidths[0] = 21.0;
}

void CImplement::setSectionCount(int count)
{
    if (count < 1)
        count = 1;
    if (count > kMaxSections)
        count = kMaxSections;
    const double last = m_sectionWidths[m_sectionCount - 1];
    for (int i = m_sectionCount; i < count; ++i)
        m_sectionWidths[i] = last;
    for (int i = count; i < kMaxSections; ++i)
        m_sectionWidths[i] = -1.0;
    m_sectionCount = count;
}

double CImplement::getSectionWidth(int index) const
{
    if (index < 0 || index >= m_sectionCount)
        return 0.0;
    return m_sectionWidths[index];
}

void CImplement::setSectionWidth(int index, double width)
{
    if (index == -1) {
        for (int i = 0; i < m_sectionCount; ++i)
            m_sectionWidths[i] = width;
        return;
    }
    if (index >= 0 && index < m_sectionCount)
        m_sectionWidths[index] = width;
}

double CImplement::getApplicationWidth() const
{
    double sum = 0.0;
    for (int i = 0; i < m_sectionCount; ++i)
        sum += m_sectionWidths[i];
    return sum;
}
