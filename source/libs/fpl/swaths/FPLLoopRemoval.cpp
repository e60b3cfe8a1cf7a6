#include "libs/fpl/swaths/FPLLoopRemoval.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

void SetCoords(FPL_SwathPoint& p, const ENUPoint& x)
{
    p.east = x.east;
    p.north = x.north;
    p.up = x.up;
}

bool Near(const FPL_SwathPoint& a, const FPL_SwathPoint& b)
{
    return FPL_PointsNear(FPL_AsPoint(&a), FPL_AsPoint(&b), -1.0);
}

// Merges runs of points that share their position to 1 cm; the later point of
// a run wins, so the end of a path never moves.
void Squeeze(FPL_Swath* s)
{
    FPL_SwathPoint* pt = s->pPoint;
    const int n = s->PointCount;
    int kept = 0;
    int removed = 0;
    for (int p = 1; p < n; ++p) {
        if (FPL_CoordNear(pt[p].east, pt[kept].east) && FPL_CoordNear(pt[p].north, pt[kept].north)) {
            SetCoords(pt[kept], *FPL_AsPoint(&pt[p]));
            ++removed;
        } else {
            ++kept;
            if (kept != p)
                SetCoords(pt[kept], *FPL_AsPoint(&pt[p]));
        }
    }
    s->PointCount = static_cast<int16_t>(n - removed);
}

// Turning of the stretch from..to of a ring of n points (the last repeating
// the first), closed back to its start. With fromPoints the headings are
// taken from the positions, so rings whose heading fields are stale or unset
// (points just moved or just built) are judged by their shape.
bool StretchTurnsClockwise(const FPL_SwathPoint* pt, int n, int from, int to, bool fromPoints)
{
    if (!pt || n <= 2 || from == to || from < 0 || to < 0 || from >= n || to >= n)
        return false;
    if (to >= n - 1)
        to = 0;
    auto heading = [&](int k) {
        if (!fromPoints && !FPL_IsNull(pt[k].heading))
            return pt[k].heading;
        return FPL_Heading(FPL_AsPoint(&pt[k]), FPL_AsPoint(&pt[k + 1]));
    };
    double sum = 0.0;
    double first = kFPLNullDouble;
    double prevHeading = kFPLNullDouble;
    double carried = kFPLNullDouble;
    int k = from;
    for (int guard = 0; guard <= n; ++guard) {
        if (k >= n - 1)
            k = 0;
        const int p = k == 0 ? n - 2 : k - 1;
        const double h = !FPL_IsNull(carried) ? carried : heading(p);
        if (!FPL_IsNull(h))
            prevHeading = h;
        carried = heading(k);
        if (!FPL_IsNull(carried) && !FPL_IsNull(prevHeading))
            sum += FPL_NormalizeAngle(carried - prevHeading);
        if (FPL_IsNull(first))
            first = prevHeading;
        if (k == to)
            break;
        ++k;
    }
    if (!FPL_IsNull(first) && !FPL_IsNull(carried))
        sum += FPL_NormalizeAngle(first - carried);
    return sum >= 0.0;
}

void DeleteRing(FPL_Swath* ring)
{
    FPL_HeapFreeBlock(ring->pPoint);
    ring->PointCount = 0;
    ring->pPoint = nullptr;
    ring->Length = 0.0;
    ring->EndMid[0] = ring->EndMid[1] = ring->EndMid[2] = kFPLNullDouble;
}

struct Box
{
    double minE, maxE, minN, maxN;
};

bool Overlap(const Box& a, const Box& b)
{
    return !(a.minE > b.maxE || a.maxE < b.minE || a.minN > b.maxN || a.maxN < b.minN);
}

// Pairs of ring segments whose bounding boxes touch, found through a uniform
// grid so that a ring of a few thousand points is not tested pair by pair.
// Segments with an unset coordinate are paired with every other segment.
std::vector<std::pair<int, int>> OverlappingSegments(const std::vector<Box>& boxes)
{
    std::vector<std::pair<int, int>> pairs;
    const int m = static_cast<int>(boxes.size());
    std::vector<int> wild;
    double minE = kFPLNullDouble, maxE = -kFPLNullDouble, minN = kFPLNullDouble, maxN = -kFPLNullDouble;
    double extent = 0.0;
    int finite = 0;
    for (int s = 0; s < m; ++s) {
        const Box& b = boxes[s];
        if (FPL_IsNull(b.maxE) || FPL_IsNull(b.maxN) || FPL_IsNull(-b.minE) || FPL_IsNull(-b.minN)) {
            wild.push_back(s);
            continue;
        }
        minE = std::min(minE, b.minE);
        maxE = std::max(maxE, b.maxE);
        minN = std::min(minN, b.minN);
        maxN = std::max(maxN, b.maxN);
        extent += std::max(b.maxE - b.minE, b.maxN - b.minN);
        ++finite;
    }
    std::vector<bool> isWild(static_cast<size_t>(m), false);
    for (int w : wild)
        isWild[w] = true;
    for (int w : wild)
        for (int s = 0; s < m; ++s)
            if (s != w && (!isWild[s] || s > w))
                pairs.emplace_back(std::min(s, w), std::max(s, w));
    if (finite < 2)
        return pairs;
    double cell = std::max(extent / finite, 1e-3);
    const double span = std::max(maxE - minE, maxN - minN);
    if (span / cell > 1024.0)
        cell = span / 1024.0;
    auto cellOf = [&](double v, double base) { return static_cast<int64_t>(std::floor((v - base) / cell)); };
    std::unordered_map<int64_t, std::vector<int>> grid;
    grid.reserve(static_cast<size_t>(finite) * 2);
    auto key = [](int64_t x, int64_t y) { return (x << 21) ^ y; };
    for (int s = 0; s < m; ++s) {
        const Box& b = boxes[s];
        if (isWild[s])
            continue;
        for (int64_t x = cellOf(b.minE, minE); x <= cellOf(b.maxE, minE); ++x)
            for (int64_t y = cellOf(b.minN, minN); y <= cellOf(b.maxN, minN); ++y)
                grid[key(x, y)].push_back(s);
    }
    for (const auto& entry : grid) {
        const std::vector<int>& list = entry.second;
        for (size_t a = 0; a < list.size(); ++a)
            for (size_t c = a + 1; c < list.size(); ++c) {
                const Box& ba = boxes[list[a]];
                const Box& bc = boxes[list[c]];
                if (!Overlap(ba, bc))
                    continue;
                // Report each pair once: in the cell holding the low corner
                // of the two boxes' common part.
                const int64_t x = cellOf(std::max(ba.minE, bc.minE), minE);
                const int64_t y = cellOf(std::max(ba.minN, bc.minN), minN);
                if (key(x, y) != entry.first)
                    continue;
                pairs.emplace_back(std::min(list[a], list[c]), std::max(list[a], list[c]));
            }
    }
    return pairs;
}

} // namespace

bool FPL_CoordNear(double a, double b)
{
    return std::fabs(a - b) < static_cast<double>(0.01f);
}

void FPL_ExtendBounds(double* minE, double* maxE, double* minN, double* maxN, double east, double north)
{
    if (!FPL_IsNull(east)) {
        if (FPL_IsNull(*minE) || *minE > east)
            *minE = east;
        if (FPL_IsNull(*maxE) || *maxE < east)
            *maxE = east;
    }
    if (!FPL_IsNull(north)) {
        if (FPL_IsNull(*minN) || *minN > north)
            *minN = north;
        if (FPL_IsNull(*maxN) || *maxN < north)
            *maxN = north;
    }
}

void FPL_BoundsCentre(double minE, double maxE, double minN, double maxN, ENUPoint* centre)
{
    if (!centre)
        return;
    if (FPL_IsNull(minE) || FPL_IsNull(maxE) || FPL_IsNull(minN) || FPL_IsNull(maxN)) {
        *centre = kFPLNullENU;
        return;
    }
    centre->east = (minE + maxE) / 2.0;
    centre->north = (minN + maxN) / 2.0;
}

void FPL_SwathBounds(const FPL_Swath* swath, double* minE, double* maxE, double* minN, double* maxN)
{
    *minE = *maxE = *minN = *maxN = kFPLNullDouble;
    if (!swath || !swath->pPoint)
        return;
    for (int i = 0; i < swath->PointCount; ++i)
        FPL_ExtendBounds(minE, maxE, minN, maxN, swath->pPoint[i].east, swath->pPoint[i].north);
}

void FPL_RingRangeBounds(const FPL_Swath* ring, short from, short to, double* minE, double* maxE, double* minN,
                         double* maxN)
{
    *minE = *maxE = *minN = *maxN = kFPLNullDouble;
    if (!ring || !ring->pPoint || from < 0 || to < 0 || from >= ring->PointCount || to >= ring->PointCount)
        return;
    int k = from;
    for (int guard = 0; guard <= ring->PointCount; ++guard) {
        FPL_ExtendBounds(minE, maxE, minN, maxN, ring->pPoint[k].east, ring->pPoint[k].north);
        if (k == to)
            break;
        if (++k >= ring->PointCount)
            k = 0;
    }
}

void FPL_SwathCentre(const FPL_Swath* swath, ENUPoint* centre)
{
    double minE, maxE, minN, maxN;
    FPL_SwathBounds(swath, &minE, &maxE, &minN, &maxN);
    FPL_BoundsCentre(minE, maxE, minN, maxN, centre);
}

short FPL_SegmentIntersect(const ENUPoint* a1, const ENUPoint* a2, const ENUPoint* b1, const ENUPoint* b2,
                           ENUPoint* cross)
{
    ENUPoint x = kFPLNullENU;
    if (cross)
        *cross = x;
    if (!a1 || !a2 || !b1 || !b2)
        return 0;
    if (std::min(a1->east, a2->east) > std::max(b1->east, b2->east) ||
        std::max(a1->east, a2->east) < std::min(b1->east, b2->east))
        return 0;
    if (std::min(a1->north, a2->north) > std::max(b1->north, b2->north) ||
        std::max(a1->north, a2->north) < std::min(b1->north, b2->north))
        return 0;
    const double dx1 = a2->east - a1->east, dy1 = a2->north - a1->north;
    const double dx2 = b2->east - b1->east, dy2 = b2->north - b1->north;
    if ((dx1 == 0.0 && dy1 == 0.0) || (dx2 == 0.0 && dy2 == 0.0))
        return 0;
    const double ex = a1->east - b1->east, ey = a1->north - b1->north;
    const double numT = ey * dx2 - ex * dy2;
    const double den = dx1 * dy2 - dy1 * dx2;
    if (den == 0.0)
        return numT == 0.0 ? 2 : -1;
    const double numU = ey * dx1 - ex * dy1;
    const double t = numT / den;
    const double u = numU / den;
    x = {a1->east + t * dx1, a1->north + t * dy1, a1->up + t * (a2->up - a1->up)};
    if (cross)
        *cross = x;
    return (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) ? 1 : 0;
}

bool FPL_RingIsClockwise(const FPL_Swath* ring, short from, short to)
{
    if (!ring || !ring->pPoint)
        return false;
    return StretchTurnsClockwise(ring->pPoint, ring->PointCount, from, to, false);
}

void FPL_RemoveLoops(FPL_Swath* path, double distance)
{
    if (!path || path->PointCount <= 3 || !path->pPoint)
        return;
    FPL_SwathPoint* pt = path->pPoint;
    const int n = path->PointCount;
    const double limit = kFPLTwoPi * std::fabs(distance);
    auto seg = [&](int k) { return FPL_Distance2D(FPL_AsPoint(&pt[k]), FPL_AsPoint(&pt[k + 1])); };
    // pathTo[j - i - 2]: length of the segments i + 1 .. j - 1. Only crossings
    // whose loop can be short enough are looked for; a loop is never shorter
    // than the path between the two crossing segments.
    std::vector<double> pathTo;
    for (int i = 0; i < n - 1; ++i) {
        if (Near(pt[i], pt[i + 1]))
            continue;
        pathTo.clear();
        double acc = 0.0;
        for (int j = i + 2; j <= n - 2; ++j) {
            acc += seg(j - 1);
            if (acc > limit)
                break;
            pathTo.push_back(acc);
        }
        for (int j = i + 1 + static_cast<int>(pathTo.size()); j >= i + 2; --j) {
            if (Near(pt[j], pt[j + 1]))
                continue;
            ENUPoint x;
            if (FPL_SegmentIntersect(FPL_AsPoint(&pt[i]), FPL_AsPoint(&pt[i + 1]), FPL_AsPoint(&pt[j]),
                                     FPL_AsPoint(&pt[j + 1]), &x) != 1)
                continue;
            const double loop = FPL_Distance2D(&x, FPL_AsPoint(&pt[i + 1])) + pathTo[j - i - 2] +
                                FPL_Distance2D(FPL_AsPoint(&pt[j]), &x);
            if (loop <= limit)
                for (int k = i + 1; k <= j; ++k)
                    SetCoords(pt[k], x);
        }
    }
    Squeeze(path);
}

void FPL_RemoveRingLoops(FPL_Swath* ring, const FPL_Swath* reference, double tol, short keepOrientation)
{
    if (!ring || ring->PointCount <= 3 || !ring->pPoint)
        return;
    FPL_SwathPoint* pt = ring->pPoint;
    const int n = ring->PointCount;
    const int m = n - 1;
    auto V = [&](int k) -> FPL_SwathPoint& { return pt[((k % m) + m) % m]; };
    auto setV = [&](int k, const ENUPoint& x) {
        const int v = ((k % m) + m) % m;
        SetCoords(pt[v], x);
        if (v == 0)
            SetCoords(pt[n - 1], x);
    };

    // Every crossing is between segments whose boxes touch, and collapsing a
    // part only shortens segments, so the pairs found up front cover every
    // crossing the clean-up can meet. They are taken in order of their gap
    // along the ring, then of their first segment.
    std::vector<Box> boxes(static_cast<size_t>(m));
    for (int s = 0; s < m; ++s) {
        const FPL_SwathPoint& a = V(s);
        const FPL_SwathPoint& b = V(s + 1);
        boxes[s] = {std::min(a.east, b.east), std::max(a.east, b.east), std::min(a.north, b.north),
                    std::max(a.north, b.north)};
    }
    struct Test
    {
        int gap;
        int i;
    };
    std::vector<Test> tests;
    for (const auto& pr : OverlappingSegments(boxes)) {
        const int diff = pr.second - pr.first;
        if (diff >= 2 && diff <= m / 2)
            tests.push_back({diff, pr.first});
        if (m - diff >= 2 && m - diff <= m / 2)
            tests.push_back({m - diff, pr.second});
    }
    std::sort(tests.begin(), tests.end(),
              [](const Test& a, const Test& b) { return a.gap != b.gap ? a.gap < b.gap : a.i < b.i; });

    for (const Test& test : tests) {
        const int i = test.i;
        const int j = (i + test.gap) % m;
        const int i1 = (i + 1) % m;
        const int j1 = (j + 1) % m;
        ENUPoint x;
        if (FPL_SegmentIntersect(FPL_AsPoint(&V(i)), FPL_AsPoint(&V(i + 1)), FPL_AsPoint(&V(j)),
                                 FPL_AsPoint(&V(j + 1)), &x) != 1)
            continue;
        Box b1, b2;
        FPL_RingRangeBounds(ring, static_cast<short>(j1), static_cast<short>(i), &b1.minE, &b1.maxE, &b1.minN,
                            &b1.maxN);
        FPL_ExtendBounds(&b1.minE, &b1.maxE, &b1.minN, &b1.maxN, x.east, x.north);
        FPL_RingRangeBounds(ring, static_cast<short>(i1), static_cast<short>(j), &b2.minE, &b2.maxE, &b2.minN,
                            &b2.maxN);
        FPL_ExtendBounds(&b2.minE, &b2.maxE, &b2.minN, &b2.maxN, x.east, x.north);
        if (FPL_IsNull(b1.minE) || FPL_IsNull(b1.maxE) || FPL_IsNull(b1.minN) || FPL_IsNull(b1.maxN) ||
            FPL_IsNull(b2.minE) || FPL_IsNull(b2.maxE) || FPL_IsNull(b2.minN) || FPL_IsNull(b2.maxN))
            return; // unset coordinates: leave the ring as it is now
        bool remove1 = std::fabs(b1.maxE - b1.minE) < tol && std::fabs(b1.maxN - b1.minN) < tol;
        bool remove2 = std::fabs(b2.maxE - b2.minE) < tol && std::fabs(b2.maxN - b2.minN) < tol;
        bool shorter1 = false;
        if (!remove1 && !remove2 && keepOrientation) {
            const int len1 = i >= j1 ? i - j1 + 1 : n - j1 + i;
            const int len2 = j >= i1 ? j - i1 + 1 : n - i1 + j;
            shorter1 = len1 < len2;
            if (shorter1)
                remove1 = !StretchTurnsClockwise(pt, n, j1, i, true);
            else
                remove2 = !StretchTurnsClockwise(pt, n, i1, j, true);
        }
        if (!remove1 && !remove2) {
            if (shorter1)
                remove1 = b1.minE >= b2.minE && b1.maxE <= b2.maxE && b1.minN >= b2.minN && b1.maxN <= b2.maxN;
            else
                remove2 = b2.minE >= b1.minE && b2.maxE <= b1.maxE && b2.minN >= b1.minN && b2.maxN <= b1.maxN;
        }
        if (!remove1 && !remove2) {
            ENUPoint c1 = kFPLNullENU, c2 = kFPLNullENU, r = kFPLNullENU;
            FPL_BoundsCentre(b1.minE, b1.maxE, b1.minN, b1.maxN, &c1);
            FPL_BoundsCentre(b2.minE, b2.maxE, b2.minN, b2.maxN, &c2);
            FPL_SwathCentre(reference ? reference : ring, &r);
            if (FPL_Distance2DSquared(&r, &c1) < FPL_Distance2DSquared(&r, &c2))
                remove2 = true;
            else
                remove1 = true;
        }
        if (remove2)
            for (int v = i1; v != j1; v = (v + 1) % m)
                setV(v, x);
        if (remove1)
            for (int v = j1; v != i1; v = (v + 1) % m)
                setV(v, x);
    }

    const bool closed = n > 2 && FPL_PointsEqual(FPL_AsPoint(&pt[0]), FPL_AsPoint(&pt[n - 1]));
    Squeeze(ring);
    const int count = ring->PointCount;
    if (closed && count > 2 && Near(pt[0], pt[count - 1])) {
        pt[count - 1].east = pt[0].east;
        pt[count - 1].north = pt[0].north;
    }
    if (count <= 2 || (keepOrientation && !StretchTurnsClockwise(pt, count, 1, count - 2, true))) {
        DeleteRing(ring);
        return;
    }
    double minE, maxE, minN, maxN;
    FPL_SwathBounds(ring, &minE, &maxE, &minN, &maxN);
    if (std::fabs(maxE - minE) * std::fabs(maxN - minN) < tol * tol)
        DeleteRing(ring);
}

bool FPL_RingIsClockwiseByShape(const FPL_Swath* ring, short from, short to)
{
    if (!ring || !ring->pPoint)
        return false;
    return StretchTurnsClockwise(ring->pPoint, ring->PointCount, from, to, true);
}

void FPL_RemoveOpenPathLoops(FPL_Swath* path, double distance)
{
    if (!path || !path->pPoint || path->PointCount < 2)
        return;
    const FPL_SwathPoint& a = path->pPoint[0];
    const FPL_SwathPoint& b = path->pPoint[path->PointCount - 1];
    if (path->PointCount > 3 && a.east == b.east && a.north == b.north)
        return;
    FPL_RemoveLoops(path, distance);
}
