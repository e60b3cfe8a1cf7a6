/*
 * Works out which stretches of a line are marked by polygons and rings, and what share of a range
 * they cover. Each Add method for a shape collects the parameters where its edges cross the line
 * in the shared m_Crossings, then AddCrossingPairs turns them into intervals that AddInterval
 * inserts in order and Merge joins. Results of successive shapes add up, so GetCoveredPercent
 * counts ground under two shapes once. Reset comes first, then SetSegment, then the shapes: while
 * the ends are unset, the shape methods return without adding anything.
 */
#include "core/Operations/ScanLine.h"

#include "core/Operations/CoveragePolygon.h"

#include <algorithm>
#include <climits>
#include <cmath>

const int CScanLine::kMaxIntervals;
const float CScanLine::kNoCrossing = 1e38f;

namespace {

const double kUnset = 1e308;

// Rounds a plane coordinate to the nearest metre for the integer bounds;
// values beyond the int range are held at its ends.
int RoundedMetre(double value)
{
    const double v = value + 0.5;
    // The negated tests also catch NaN, which ends up at the lower limit. Stopping 2 short of the
    // int range leaves room for SetSegment to grow the bounds by 1 without overflow.
    if (!(v > static_cast<double>(INT_MIN) + 2.0))
        return INT_MIN + 2;
    if (!(v < static_cast<double>(INT_MAX) - 2.0))
        return INT_MAX - 2;
    return static_cast<int>(v);
}

// Even-odd test of a point against a ring given by an accessor, the last
// point joined to the first.
template <typename PointAt>
bool InsideRing(int count, PointAt pointAt, double east, double north)
{
    bool inside = false;
    if (count < 3)
        return false;
    ENUPoint p = pointAt(count - 1);
    for (int i = 0; i < count; ++i) {
        const ENUPoint q = pointAt(i);
        // With the same strict comparison for both ends, a vertex level with the point is not
        // counted twice where the ring passes through it, and a level edge never reaches the
        // division below.
        if ((p.north > north) != (q.north > north)) {
            const double crossing = p.east + (north - p.north) / (q.north - p.north) * (q.east - p.east);
            if (east < crossing)
                inside = !inside;
        }
        p = q;
    }
    return inside;
}

} // namespace

float SegmentIntersection(const ENUPoint& a, const ENUPoint& b, const ENUPoint& p, const ENUPoint& q)
{
    const double d1x = b.east - a.east;
    const double d1y = b.north - a.north;
    const double d2x = q.east - p.east;
    const double d2y = q.north - p.north;
    const double denominator = d2y * d1x - d2x * d1y;
    if (denominator == 0.0 || !std::isfinite(denominator))
        return CScanLine::kNoCrossing;
    // For a line from (0,0) to (10,0) and an edge from (4,-1) to (4,1), the denominator is 20, ua
    // is 8 / 20 = 0.4 and ub is 10 / 20 = 0.5, so the crossing is at 0.4 of the line.
    const double ua = (d2x * (a.north - p.north) - d2y * (a.east - p.east)) / denominator;
    const double ub = (d1x * (a.north - p.north) - d1y * (a.east - p.east)) / denominator;
    if (ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0)
        return static_cast<float>(ua);
    return CScanLine::kNoCrossing;
}

CScanLine::CScanLine()
    : m_Count(0), m_Intervals(), m_Left{kUnset, kUnset, kUnset}, m_Right{kUnset, kUnset, kUnset}
{
    m_Crossings.reserve(64);
}

CScanLine::~CScanLine() = default;

void CScanLine::Reset()
{
    m_Count = 0;
    m_Left = ENUPoint{kUnset, kUnset, kUnset};
    m_Right = ENUPoint{kUnset, kUnset, kUnset};
    m_Bounds = CBoundingRect();
}

// Intervals already held are kept although their parameters belong to the old ends, so a new line
// needs Reset beforehand.
void CScanLine::SetSegment(const ENUPoint& left, const ENUPoint& right)
{
    m_Left = left;
    m_Right = right;
    m_Bounds = CBoundingRect();
    m_Bounds.Extend(RoundedMetre(left.east), RoundedMetre(left.north));
    m_Bounds.Extend(RoundedMetre(right.east), RoundedMetre(right.north));
    m_Bounds.Inflate(1);
}

void CScanLine::AddInterval(float start, float end)
{
    if (std::isnan(start) || std::isnan(end))
        return;
    if (end < start)
        std::swap(start, end);
    // After every interval whose start is at or before the new one's.
    int pos = 0;
    while (pos < m_Count && m_Intervals[pos][0] <= start)
        ++pos;
    if (m_Count < kMaxIntervals) {
        for (int i = m_Count; i > pos; --i) {
            m_Intervals[i][0] = m_Intervals[i - 1][0];
            m_Intervals[i][1] = m_Intervals[i - 1][1];
        }
        m_Intervals[pos][0] = start;
        m_Intervals[pos][1] = end;
        ++m_Count;
        Merge();
        return;
    }
    // Full: the new interval joins a neighbour it meets, or else the nearer
    // one, bridging the gap between them.
    const bool hasPrev = pos > 0;
    const bool hasNext = pos < m_Count;
    // 3 stands for a missing neighbour, being more than any gap between parameters in 0..1. With a
    // previous end of 0.40, a next start of 0.50 and a new interval 0.43..0.45, the gaps are 0.03
    // and 0.05, so the previous interval grows to 0.45.
    const float prevGap = hasPrev ? start - m_Intervals[pos - 1][1] : 3.0f;
    const float nextGap = hasNext ? m_Intervals[pos][0] - end : 3.0f;
    if (hasPrev && prevGap <= nextGap) {
        m_Intervals[pos - 1][1] = std::max(m_Intervals[pos - 1][1], end);
    } else {
        m_Intervals[pos][0] = std::min(m_Intervals[pos][0], start);
        m_Intervals[pos][1] = std::max(m_Intervals[pos][1], end);
    }
    Merge();
}

// Joins in place in one pass, which relies on the starts being sorted. 0.1..0.3, 0.3..0.5 and
// 0.7..0.8 become 0.1..0.5 and 0.7..0.8: the equal ends touch and join, and the count drops to 2.
void CScanLine::Merge()
{
    if (m_Count < 2)
        return;
    int kept = 0;
    for (int i = 1; i < m_Count; ++i) {
        if (m_Intervals[i][0] <= m_Intervals[kept][1]) {
            m_Intervals[kept][1] = std::max(m_Intervals[kept][1], m_Intervals[i][1]);
        } else {
            ++kept;
            m_Intervals[kept][0] = m_Intervals[i][0];
            m_Intervals[kept][1] = m_Intervals[i][1];
        }
    }
    m_Count = kept + 1;
}

void CScanLine::AddCrossingPairs()
{
    std::sort(m_Crossings.begin(), m_Crossings.end());
    // An odd count means the line ends inside the shape. Crossings 0, 0.3 and 0.8 gain a 1 and
    // give 0..0.3 and 0.8..1; since no crossing exceeds 1, the list stays sorted.
    if (m_Crossings.size() % 2 != 0)
        m_Crossings.push_back(1.0f);
    for (size_t i = 0; i + 1 < m_Crossings.size(); i += 2)
        AddInterval(m_Crossings[i], m_Crossings[i + 1]);
    m_Crossings.clear();
}

void CScanLine::AddCoveragePolygon(const CCoveragePolygon& polygon)
{
    // The exact comparison works because kUnset is stored as it is and never calculated with.
    if (m_Left.east == kUnset || !polygon.GetRect().Intersects(m_Bounds))
        return;
    const int n = polygon.GetVertexCount();
    if (n < 3)
        return;
    m_Crossings.clear();
    if (polygon.IsInside(m_Left.east, m_Left.north))
        m_Crossings.push_back(0.0f);
    ENUPoint p = polygon.GetVertex(n - 1);
    for (int i = 0; i < n; ++i) {
        const ENUPoint q = polygon.GetVertex(i);
        const float t = SegmentIntersection(m_Left, m_Right, p, q);
        if (t != kNoCrossing)
            m_Crossings.push_back(t);
        p = q;
    }
    AddCrossingPairs();
}

void CScanLine::AddAreaFeature(const std::vector<ENUPoint>& outline)
{
    const int n = static_cast<int>(outline.size());
    if (m_Left.east == kUnset || n < 3)
        return;
    m_Crossings.clear();
    auto at = [&outline](int i) { return outline[static_cast<size_t>(i)]; };
    if (InsideRing(n, at, m_Left.east, m_Left.north))
        m_Crossings.push_back(0.0f);
    ENUPoint p = outline[static_cast<size_t>(n - 1)];
    for (const ENUPoint& q : outline) {
        const float t = SegmentIntersection(m_Left, m_Right, p, q);
        if (t != kNoCrossing)
            m_Crossings.push_back(t);
        p = q;
    }
    AddCrossingPairs();
}

void CScanLine::AddOutsideBoundary(const FPL_Swath& boundary)
{
    const int n = boundary.PointCount;
    if (m_Left.east == kUnset || n < 3 || !boundary.pPoint)
        return;
    const FPL_SwathPoint* points = boundary.pPoint;
    auto at = [points](int i) { return ENUPoint{points[i].east, points[i].north, points[i].up}; };
    m_Crossings.clear();
    // The start test is the reverse of the one for areas. A left end inside the ring and one
    // crossing at 0.7 leave an odd list, which AddCrossingPairs closes as 0.7..1, the part
    // outside. The repeated last point makes an edge of no length, which SegmentIntersection
    // rejects by its zero denominator.
    if (!InsideRing(n, at, m_Left.east, m_Left.north))
        m_Crossings.push_back(0.0f);
    ENUPoint p = at(n - 1);
    for (int i = 0; i < n; ++i) {
        const ENUPoint q = at(i);
        const float t = SegmentIntersection(m_Left, m_Right, p, q);
        if (t != kNoCrossing)
            m_Crossings.push_back(t);
        p = q;
    }
    AddCrossingPairs();
}

float CScanLine::GetCoveredPercent(float from, float to) const
{
    if (from == to || std::isnan(from) || std::isnan(to))
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < m_Count; ++i) {
        // Intervals are merged and so do not overlap, which lets the pieces be summed. 0.2..0.5
        // seen from 0 to 0.4 overlaps by 0.2 and gives 50 percent.
        const float overlap = std::min(m_Intervals[i][1], to) - std::max(m_Intervals[i][0], from);
        if (overlap > 0.0f)
            sum += overlap;
    }
    return sum * 100.0f / (to - from);
}
