#include "core/Operations/CoverageStore.h"

bool CCoverageStore::Add(std::unique_ptr<CCoveragePolygon> polygon)
{
    if (!polygon || polygon->GetNumPairs() < 2)
        return false;
    QMutexLocker guard(&m_mutex);
    m_extent.Extend(polygon->GetRect());
    m_polygons.push_back(std::move(polygon));
    return true;
}

void CCoverageStore::Clear()
{
    QMutexLocker guard(&m_mutex);
    m_polygons.clear();
    m_extent = CBoundingRect();
}

int CCoverageStore::GetNumPolygons() const
{
    QMutexLocker guard(&m_mutex);
    return static_cast<int>(m_polygons.size());
}

const CCoveragePolygon* CCoverageStore::GetPolygon(int i) const
{
    QMutexLocker guard(&m_mutex);
    if (i < 0 || i >= static_cast<int>(m_polygons.size()))
        return nullptr;
    return m_polygons[static_cast<size_t>(i)].get();
}

int CCoverageStore::Query(const CBoundingRect& rect, const CCoveragePolygon** buffer, int capacity) const
{
    if (!buffer || capacity <= 0)
        return 0;
    QMutexLocker guard(&m_mutex);
    int found = 0;
    for (const auto& polygon : m_polygons) {
        if (!polygon->Intersects(rect))
            continue;
        buffer[found++] = polygon.get();
        if (found == capacity)
            break;
    }
    return found;
}

CBoundingRect CCoverageStore::GetExtent() const
{
    QMutexLocker guard(&m_mutex);
    return m_extent;
}
