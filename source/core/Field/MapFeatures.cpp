/*
 * Keeps the point lists of map features and decides whether a position lies inside an area. The
 * area test runs in stages: the east/north box rejects distant positions, an outline that is too
 * short or not closed is refused, and then the edges passing east of the position are counted, an
 * odd count meaning inside. The box comes from UpdateExtent, which must run again after points
 * change, because adding or replacing a point leaves the old box in place.
 */
#include "core/Field/MapFeatures.h"

#include "core/Field/FeatureDictionary.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "utilities/ProgramLog.h"

#include <cmath>

CFeature::CFeature(int id, const CPosition& first) : m_Id(id)
{
    m_Points.push_back(first);
}

CFeature::~CFeature() = default;

bool CFeature::Contains(const CPosition&) const
{
    return false;
}

int CFeature::GetId() const
{
    if (m_Id == -1)
        PelvanAssertFailed("m_Id != - 1", __FILE__, __LINE__);
    return m_Id;
}

void CFeature::ReplaceLastPoint(const CPosition& position)
{
    if (!m_Points.empty())
        m_Points.pop_back();
    m_Points.push_back(position);
}

void CAreaFeature::UpdateExtent()
{
    m_extent = CRectExtent(1);
    for (const CPosition& p : m_Points)
        m_extent.Include(p);
    m_bExtentSet = !m_Points.empty();
}

bool CAreaFeature::IsNonProductiveArea() const
{
    return g_pAreaDictionary && g_pAreaDictionary->IsNonProductiveArea(m_Id);
}

bool CAreaFeature::Contains(const CPosition& position) const
{
    if (!m_bExtentSet || !m_extent.Contains(position))
        return false;
    const int n = GetNumPoints() - 1;
    if (n <= 2)
        return false;
    const ENUPoint first = m_Points.front().GetENU();
    const ENUPoint last = m_Points.back().GetENU();
    if (!FPL_PointsNear(&first, &last, 0.0))
        return false;
    const ENUPoint p = position.GetENU();
    int crossings = 0;
    ENUPoint a = first;
    for (int i = 0; i < n; ++i) {
        const ENUPoint b = m_Points[static_cast<std::size_t>(i) + 1].GetENU();
        // Strict at both ends: an edge ending exactly at the position's
        // north is not counted from that end.
        if ((a.north < p.north && p.north < b.north) || (b.north < p.north && p.north < a.north)) {
            // Both ends east of the position settle the edge. With one end on each side its east
            // is interpolated: an edge from (0, 0) to (10, 10) has east 3 at north 3, so a
            // position at east 5 does not count it.
            const bool westOfA = p.east < a.east;
            const bool westOfB = p.east < b.east;
            if (westOfA && westOfB) {
                ++crossings;
            } else if (westOfA != westOfB) {
                if (std::fabs(a.north - b.north) > 0.01 &&
                    p.east < a.east + (p.north - a.north) * (b.east - a.east) / (b.north - a.north))
                    ++crossings;
            }
        }
        a = b;
    }
    return (crossings % 2) == 1;
}
