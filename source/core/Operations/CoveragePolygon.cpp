#include "core/Operations/CoveragePolygon.h"

#include "core/Operations/Variety.h"

#include <algorithm>
#include <cmath>

namespace {

// The ground between two consecutive pairs: the signed area of the quad
// a.left, b.left, b.right, a.right, positive when it runs clockwise (a
// strip driven forward). Summed over a strip's pairs it is the signed area
// of the strip's outline, the figure a GIS gives for the written ring.
double PairArea(const SCoverageEdgePair& a, const SCoverageEdgePair& b)
{
    const double dx1 = b.m_RightEast - a.m_LeftEast;
    const double dy1 = b.m_RightNorth - a.m_LeftNorth;
    const double dx2 = b.m_LeftEast - a.m_RightEast;
    const double dy2 = b.m_LeftNorth - a.m_RightNorth;
    return 0.5 * (dx1 * dy2 - dy1 * dx2);
}

// How far a point lies ahead of one end of a kept pair (at fromEast,
// fromNorth), along the direction of travel the pair's edge faces: the
// left-hand normal of the edge from its left to its right point, scaled by
// the edge's length. Negative behind.
double Ahead(const SCoverageEdgePair& kept, double east, double north, double fromEast, double fromNorth)
{
    const double ax = kept.m_RightEast - kept.m_LeftEast;
    const double ay = kept.m_RightNorth - kept.m_LeftNorth;
    return ax * (north - fromNorth) - ay * (east - fromEast);
}

// The edges of the two pairs point the same way (the implement has not
// turned round between them).
bool SameFacing(const SCoverageEdgePair& a, const SCoverageEdgePair& b)
{
    return (a.m_RightEast - a.m_LeftEast) * (b.m_RightEast - b.m_LeftEast) +
               (a.m_RightNorth - a.m_LeftNorth) * (b.m_RightNorth - b.m_LeftNorth) >= 0.0;
}

// Neither end of the pair lies behind the kept pair's edge.
bool NotBehind(const SCoverageEdgePair& kept, const SCoverageEdgePair& pair)
{
    return Ahead(kept, pair.m_LeftEast, pair.m_LeftNorth, kept.m_LeftEast, kept.m_LeftNorth) >= 0.0 &&
           Ahead(kept, pair.m_RightEast, pair.m_RightNorth, kept.m_RightEast, kept.m_RightNorth) >= 0.0;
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

void CCoveragePolygon::AddPair(const SCoverageEdgePair& added, bool reduce)
{
    SCoverageEdgePair pair = added;
    if (reduce && !m_Pairs.empty()) {
        const SCoverageEdgePair& kept = m_Pairs.back();
        // The implement cannot turn round between two fixes: a pair facing
        // the other way (the course reversed at a standstill, in reverse or
        // at a turn back) would cross the strip's last edge. It takes the
        // place of a lone first pair, which covers nothing yet; otherwise it
        // keeps both ends of the last pair and adds only its fix.
        const bool reversed = !SameFacing(kept, pair);
        if (reversed && m_Pairs.size() == 1) {
            m_Pairs.back() = pair;
            m_Rect.Extend(static_cast<int>(pair.m_LeftEast), static_cast<int>(pair.m_LeftNorth));
            m_Rect.Extend(static_cast<int>(pair.m_RightEast), static_cast<int>(pair.m_RightNorth));
            return;
        }
        // The strip's edges never fold back: an end that lies behind the
        // last kept pair's edge stays where that pair left it. The ground
        // behind the kept edge is in the strip already (or in the one
        // before it), so nothing is lost, and the inner end of a tight turn
        // stands still while the outer end sweeps round it.
        if (reversed || Ahead(kept, pair.m_LeftEast, pair.m_LeftNorth, kept.m_LeftEast, kept.m_LeftNorth) < 0.0) {
            pair.m_LeftEast = kept.m_LeftEast;
            pair.m_LeftNorth = kept.m_LeftNorth;
            pair.m_LeftUp = kept.m_LeftUp;
        }
        if (reversed ||
            Ahead(kept, pair.m_RightEast, pair.m_RightNorth, kept.m_RightEast, kept.m_RightNorth) < 0.0) {
            pair.m_RightEast = kept.m_RightEast;
            pair.m_RightNorth = kept.m_RightNorth;
            pair.m_RightUp = kept.m_RightUp;
        }
    }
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
    // merging is allowed only while the strip's area keeps the ground swept,
    // and only while the merged pair does not lie behind the kept one.
    const double last = PairArea(q, pair);
    const double swept = m_SweptSinceKept + last;
    const double merged = PairArea(p, pair);
    const bool keepsArea = std::fabs(merged - swept) <= std::max(kMergedAreaFloor, kMergedAreaShare * swept);
    if (m_Deviation < 1.0 && keepsArea && SameFacing(p, pair) && NotBehind(p, pair)) {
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
    // The outline's own area whichever way it runs (a ring read from an
    // older file may run anticlockwise).
    return std::fabs(area);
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
