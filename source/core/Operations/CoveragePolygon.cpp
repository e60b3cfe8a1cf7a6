#include "core/Operations/CoveragePolygon.h"

#include "core/Operations/Variety.h"

#include <cmath>

namespace {

double TriangleArea(double ax, double ay, double bx, double by, double cx, double cy)
{
    return std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) * 0.5;
}

// The ground between two consecutive pairs, as the strip's area counts it.
double PairArea(const SCoverageEdgePair& a, const SCoverageEdgePair& b)
{
    return TriangleArea(a.m_LeftEast, a.m_LeftNorth, a.m_RightEast, a.m_RightNorth, b.m_LeftEast, b.m_LeftNorth) +
           TriangleArea(b.m_RightEast, b.m_RightNorth, a.m_RightEast, a.m_RightNorth, b.m_LeftEast, b.m_LeftNorth);
}

// A merged pair may change the area between the last two kept pairs by at
// most this share of the ground the fixes merged into it swept (and never
// by more than a few square centimetres on ground that small).
const double kMergedAreaShare = 0.001;
const double kMergedAreaFloor = 0.0005; // m²

} // namespace

CCoveragePolygon::CCoveragePolygon()
    : m_Deviation(0.0), m_SweptSinceKept(0.0), m_Rate(0.0), m_SwathNumber(0), m_GpsQuality(0), m_pMaterial(nullptr), m_MaterialId(-1)
{
}

CCoveragePolygon::~CCoveragePolygon() = default;

void CCoveragePolygon::AddPair(const SCoverageEdgePair& pair, bool reduce)
{
    m_Rect.Extend(static_cast<int>(pair.m_LeftEast), static_cast<int>(pair.m_LeftNorth));
    m_Rect.Extend(static_cast<int>(pair.m_RightEast), static_cast<int>(pair.m_RightNorth));
    if (!reduce || m_Pairs.size() < 2) {
        m_Pairs.push_back(pair);
        if (m_Pairs.size() >= 2)
            m_SweptSinceKept = PairArea(m_Pairs[m_Pairs.size() - 2], m_Pairs.back());
        return;
    }
    const SCoverageEdgePair& p = m_Pairs[m_Pairs.size() - 2];
    const SCoverageEdgePair& q = m_Pairs.back();
    const double ax = p.m_CentreEast - q.m_CentreEast;
    const double ay = p.m_CentreNorth - q.m_CentreNorth;
    const double bx = pair.m_CentreEast - q.m_CentreEast;
    const double by = pair.m_CentreNorth - q.m_CentreNorth;
    m_Deviation += std::fabs(ax * by - ay * bx);
    // The last pair is always the newest fix's: the ground swept since the
    // last kept pair is known fix by fix. On a bend the chords between kept
    // pairs cut the outer edge shorter than they lengthen the inner one, so
    // merging is allowed only while the strip's area keeps the ground swept.
    const double last = PairArea(q, pair);
    const double swept = m_SweptSinceKept + last;
    const double merged = PairArea(p, pair);
    const bool keepsArea = std::fabs(merged - swept) <= std::max(kMergedAreaFloor, kMergedAreaShare * swept);
    if (m_Deviation < 1.0 && keepsArea) {
        m_Pairs.back() = pair;
        m_SweptSinceKept = swept;
    } else {
        m_Deviation = 0.0;
        m_Pairs.push_back(pair);
        m_SweptSinceKept = last;
    }
}

SCoverageEdgePair CCoveragePolygon::GetPair(int i) const
{
    if (i < 0 || i >= GetPairCount())
        return SCoverageEdgePair();
    return m_Pairs[static_cast<size_t>(i)];
}

ENUPoint CCoveragePolygon::GetLeftPoint(int i) const
{
    if (i < 0 || i >= GetPairCount())
        return ENUPoint{0.0, 0.0, 0.0};
    const SCoverageEdgePair& p = m_Pairs[static_cast<size_t>(i)];
    return ENUPoint{p.m_LeftEast, p.m_LeftNorth, p.m_LeftUp};
}

ENUPoint CCoveragePolygon::GetRightPoint(int i) const
{
    if (i < 0 || i >= GetPairCount())
        return ENUPoint{0.0, 0.0, 0.0};
    const SCoverageEdgePair& p = m_Pairs[static_cast<size_t>(i)];
    return ENUPoint{p.m_RightEast, p.m_RightNorth, p.m_RightUp};
}

ENUPoint CCoveragePolygon::GetVertex(int i) const
{
    const int n = GetPairCount();
    if (n == 0)
        return ENUPoint{0.0, 0.0, 0.0};
    if (i == 2 * n)
        i = 0;
    if (i < n)
        return GetLeftPoint(i);
    return GetRightPoint(2 * n - 1 - i);
}

double CCoveragePolygon::GetArea() const
{
    double area = 0.0;
    for (size_t i = 1; i < m_Pairs.size(); ++i)
        area += PairArea(m_Pairs[i - 1], m_Pairs[i]);
    return area;
}

double CCoveragePolygon::GetLength() const
{
    if (m_Pairs.size() < 2)
        return 0.0;
    const SCoverageEdgePair& a = m_Pairs.front();
    const SCoverageEdgePair& b = m_Pairs.back();
    return std::hypot(b.m_CentreEast - a.m_CentreEast, b.m_CentreNorth - a.m_CentreNorth);
}

bool CCoveragePolygon::IsInside(double east, double north) const
{
    const int count = GetVertexCount();
    bool inside = false;
    for (int i = 0; i < count; ++i) {
        const ENUPoint p = GetVertex(i);
        const ENUPoint q = GetVertex((i + 1) % count);
        const bool pBelow = p.north < north;
        const bool qBelow = q.north < north;
        if (pBelow == qBelow)
            continue;
        const double crossing = p.east + (north - p.north) / (q.north - p.north) * (q.east - p.east);
        if (crossing < east)
            inside = !inside;
    }
    return inside;
}

double CCoveragePolygon::GetMeanHeight() const
{
    if (m_Pairs.empty())
        return 0.0;
    double sum = 0.0;
    for (const SCoverageEdgePair& p : m_Pairs)
        sum += p.m_CentreUp;
    return sum / static_cast<double>(m_Pairs.size());
}

int CCoveragePolygon::GetMaterialId() const
{
    return m_pMaterial ? m_pMaterial->GetIndex() : m_MaterialId;
}

int CCoveragePolygon::GetQualityClass(int q)
{
    switch (q) {
    case 2: case 3: case 4:
        return 4;
    case 1: case 6: case 7: case 8:
        return 3;
    case 5: case 9: case 10:
        return 2;
    case 11:
        return 1;
    default:
        return 0;
    }
}
