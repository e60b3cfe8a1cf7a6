#include "utilities/PositionBuffer.h"

CPositionBuffer::CPositionBuffer()
{
    Clear();
}

void CPositionBuffer::Clear()
{
    m_writeIndex = 0;
    m_count = 0;
}

void CPositionBuffer::Add(const CPoint3D& point)
{
    m_points[m_writeIndex] = point;
    m_writeIndex = (m_writeIndex + 1) % kSize;
    if (m_count < kSize)
        ++m_count;
}

// While fewer than kSize points were added they occupy 0..count-1; once full,
// every slot holds one of the last kSize points. Either way slots 0..count-1.
CPoint3D CPositionBuffer::GetAverage() const
{
    CPoint3D mean;
    if (m_count == 0)
        return mean;
    for (int i = 0; i < m_count; ++i)
        mean.Add(m_points[i]);
    mean.Scale(1.0 / m_count);
    return mean;
}

double CPositionBuffer::GetSpread() const
{
    if (m_count < 2)
        return 0.0;
    const CPoint3D mean = GetAverage();
    double sum = 0.0;
    for (int i = 0; i < m_count; ++i)
        sum += m_points[i].Distance(mean);
    return sum / m_count;
}

double CPositionBuffer::GetExtent() const
{
    CBoundingBox3D box;
    for (int i = 0; i < m_count; ++i)
        box.Extend(m_points[i].x, m_points[i].y, 0.0);
    const double width = box.Width();
    const double height = box.Height();
    return width > height ? width : height;
}
