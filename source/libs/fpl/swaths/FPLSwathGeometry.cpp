/*
 * Derives the stored geometry of swaths and answers spatial questions about them: turn direction,
 * clipping, containment, area and nearest segment. Each point carries the length and heading of
 * the segment that leaves it, written by FPL_UpdateSwathGeometry. The area sum over the boundary
 * reads those stored values, so they must be current by then, whereas the searches and tests work
 * from coordinates alone. Only FPL_GetFieldArea takes the library lock here, and it keeps its
 * result in _fpl_Field for later calls.
 */
#include "libs/fpl/swaths/FPLSwathGeometry.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/base/FPLState.h"

#include <cmath>
#include <cstring>

// Stays null until a hook is installed, so FPL_GetFieldArea tests it before the call.
short (*_fpl_OffsetSwath)(FPL_Swath* swath, double distance, int mode) = nullptr;

namespace {

// Gives one bit per side of the box: 8 west, 4 east, 2 south, 1 north. A point south-west of it
// gets 10, a point inside or on the border 0. Two codes that share a bit lie beyond the same side,
// so the segment between them cannot cross the box.
int OutCode(const FPL_SwathPoint& p, double minNorth, double maxNorth, double minEast, double maxEast)
{
    int c = 0;
    if (p.east < minEast)
        c = 8;
    else if (p.east > maxEast)
        c = 4;
    if (p.north < minNorth)
        c += 2;
    else if (p.north > maxNorth)
        c += 1;
    return c;
}

// Trapezoid form of the shoelace sum over segments given as length and
// heading; adds the lengths to the perimeter.
struct AreaWalk
{
    // Twice the easting of the current segment's midpoint, relative to the start of the walk.
    double x = 0.0;
    double sum = 0.0;
    double prevDE = 0.0;
    double perimeter = 0.0;

    // A square of side 10 walked north, east, south, west gives x = 0, 10, 20, 10 and dN = 10, 0,
    // -10, 0, so sum is -200 and the area 100. A zero or null segment adds nothing, but still runs
    // the update of x so that the previous segment's second half is counted.
    void Segment(double length, double heading)
    {
        double dE = 0.0;
        double dN = 0.0;
        if (length != 0.0 && !FPL_IsNull(length) && !FPL_IsNull(heading)) {
            perimeter += length;
            dE = length * std::sin(heading);
            dN = length * std::cos(heading);
        }
        x += prevDE + dE;
        sum += dN * x;
        prevDE = dE;
    }

    // The sign of the sum depends on the walking direction; the absolute value makes both
    // directions agree.
    double Area() const { return std::fabs(sum / 2.0); }
};

} // namespace

void FPL_SwathEndMidpoint(FPL_Swath* s)
{
    if (!s)
        return;
    if (!s->pPoint || s->PointCount < 2) {
        s->EndMid[0] = s->EndMid[1] = s->EndMid[2] = kFPLNullDouble;
        return;
    }
    const FPL_SwathPoint& a = s->pPoint[0];
    const FPL_SwathPoint& b = s->pPoint[s->PointCount - 1];
    s->EndMid[0] = (a.east + b.east) / 2.0;
    s->EndMid[1] = (a.north + b.north) / 2.0;
    s->EndMid[2] = (a.up + b.up) / 2.0;
}

// Returns false below two points, after setting the length to 0 and the end midpoint to null. Must
// be called again after points are moved, added or removed, since lengths and headings are stored
// rather than computed on demand.
bool FPL_UpdateSwathGeometry(FPL_Swath* s)
{
    if (!s)
        return false;
    s->Length = 0.0;
    const int count = s->PointCount;
    if (count < 2 || !s->pPoint) {
        if (count == 1 && s->pPoint) {
            s->pPoint[0].length = 0.0;
            s->pPoint[0].heading = kFPLNullDouble;
            s->pPoint[0].backHeading = kFPLNullDouble;
        }
        FPL_SwathEndMidpoint(s);
        return false;
    }
    FPL_SwathPoint* pt = s->pPoint;
    // Carries each segment's reversed heading to the next point, whose backHeading thus looks back
    // along the segment that arrives there.
    double back = kFPLNullDouble;
    for (int i = 0; i <= count - 2; ++i) {
        pt[i].backHeading = back;
        pt[i].length = FPL_Distance2D(FPL_Pt(pt[i]), FPL_Pt(pt[i + 1]));
        pt[i].heading = FPL_Heading(FPL_Pt(pt[i]), FPL_Pt(pt[i + 1]));
        s->Length += pt[i].length;
        back = FPL_NormalizeHeading(pt[i].heading + kFPLPi);
    }
    FPL_SwathPoint& first = pt[0];
    FPL_SwathPoint& last = pt[count - 1];
    last.backHeading = back;
    // In a closed ring the last point repeats the first, so the segment that follows it is the
    // ring's first one, and the first point looks back along the closing segment.
    if (FPL_PointsEqual(FPL_Pt(last), FPL_Pt(first))) {
        last.heading = first.heading;
        last.length = first.length;
        first.backHeading = last.backHeading;
        return true;
    }
    // No segment leaves the end of an open path.
    last.length = kFPLNullDouble;
    const double half = _fpl_Field.SwathWidth / 2.0;
    const double r2 = half * half;
    // The outward headings at both ends are measured from the first point at least half a swath
    // width away, so a very short end segment does not decide them. With a width of 12 and points
    // 2, 5 and 9 from the end, the one at 9 is used. A path too short for that falls back to its
    // opposite end.
    int i = 1;
    while (i < count - 1 && FPL_Distance2DSquared(FPL_Pt(first), FPL_Pt(pt[i])) < r2)
        ++i;
    first.backHeading = FPL_Heading(FPL_Pt(pt[i]), FPL_Pt(first));
    int j = count - 2;
    while (j > 0 && FPL_Distance2DSquared(FPL_Pt(last), FPL_Pt(pt[j])) < r2)
        --j;
    last.heading = FPL_Heading(FPL_Pt(pt[j]), FPL_Pt(last));
    FPL_SwathEndMidpoint(s);
    return true;
}

// Sums the heading changes along the path: 1 means a net turn to the left, -1 to the right, and 0
// a net turn below a quarter circle or too few points. Null points are skipped, so the heading
// bridges the gap they leave.
int16_t FPL_SwathTurnDirection(const FPL_Swath* s)
{
    if (!s || !s->pPoint || s->PointCount < 3)
        return 0;
    const ENUPoint null = kFPLNullENU;
    double prev = kFPLNullDouble;
    int anchor = -1;
    double sum = 0.0;
    for (int i = 0; i < s->PointCount; ++i) {
        const ENUPoint* p = FPL_Pt(s->pPoint[i]);
        if (FPL_PointsEqual(p, &null))
            continue;
        if (anchor < 0) {
            anchor = i;
            continue;
        }
        const double h = FPL_Heading(FPL_Pt(s->pPoint[anchor]), p);
        if (FPL_IsNull(h))
            continue; // repeats the anchor: no direction
        if (FPL_IsNull(prev)) {
            prev = h;
            anchor = i;
            continue;
        }
        // Headings grow clockwise, so a left turn is positive here. The wrap takes the shorter way
        // round: 0.1 followed by 6.2 gives -6.1, which becomes about 0.18.
        double d = prev - h;
        if (d < -kFPLPi)
            d += kFPLTwoPi;
        else if (d > kFPLPi)
            d -= kFPLTwoPi;
        sum += d;
        prev = h;
        anchor = i;
    }
    if (std::fabs(sum) < kFPLHalfPi)
        return 0;
    return sum > 0.0 ? 1 : -1;
}

// Thins the path to the points needed near the box; segments are not cut at the border. A run of
// points beyond one side is reduced to its ends: with codes 8, 8, 8, 0 the first, third and fourth
// are kept. Copied points retain the lengths and headings of their source neighbours. If dst runs
// out of room the result is 0 points, not a partial path.
int16_t FPL_ClipSwathToBox(double minNorth, double maxNorth, double minEast, double maxEast, const FPL_Swath* src,
                           FPL_Swath* dst, int capacity)
{
    if (!dst)
        return 0;
    if (!src || !src->pPoint || !dst->pPoint || capacity <= 0 || src->PointCount <= 0) {
        dst->PointCount = 0;
        return 0;
    }
    // Code of the point written last; held is the point just before the current one when that was
    // left out.
    int last = 0;
    const FPL_SwathPoint* held = nullptr;
    int heldCode = -1;
    int written = 0;
    bool overflow = false;
    for (int k = 0; k < src->PointCount && !overflow; ++k) {
        const FPL_SwathPoint& cur = src->pPoint[k];
        const int c = OutCode(cur, minNorth, maxNorth, minEast, maxEast);
        bool takeHeld = false;
        bool takeCurrent = (k == 0);
        // The stretch from the last written point may cross the box. A held point is written
        // first, so the path keeps its real approach instead of a shortcut.
        if ((c & last) == 0) {
            if (!held)
                takeCurrent = true;
            else
                takeHeld = true;
            if (c == 0)
                takeCurrent = true;
        }
        // The segment from the held point to this one may cross the box, so both of its ends are
        // needed.
        if (held && (heldCode & c) == 0) {
            takeHeld = true;
            takeCurrent = true;
        }
        if (k == src->PointCount - 1)
            takeCurrent = true;
        if (takeHeld) {
            if (written >= capacity) {
                overflow = true;
                break;
            }
            dst->pPoint[written++] = *held;
            last = heldCode;
        }
        if (takeCurrent) {
            if (written < capacity) {
                dst->pPoint[written++] = cur;
                last = c;
            } else {
                overflow = true;
            }
            held = nullptr;
            heldCode = -1;
        } else {
            held = &cur;
            heldCode = c;
        }
    }
    dst->PointCount = static_cast<int16_t>(overflow ? 0 : written);
    return dst->PointCount;
}

// Needs a closed ring, hence at least four points: a triangle plus the repeated first one.
// Anything else counts as outside.
bool FPL_PointInPolygon(const ENUPoint* point, const FPL_Swath* ring)
{
    if (!point || !ring || !ring->pPoint || ring->PointCount < 4)
        return false;
    const int n = ring->PointCount;
    if (!FPL_PointsNear(FPL_Pt(ring->pPoint[0]), FPL_Pt(ring->pPoint[n - 1]), -1.0))
        return false;
    const double pe = point->east;
    const double pn = point->north;
    bool inside = false;
    const FPL_SwathPoint* v = ring->pPoint;
    // Half-open in north: an edge counts when exactly one of its ends lies
    // above the point, so a ray through a vertex or along a level edge is
    // counted once (a strict test on both ends skipped it altogether). Each
    // edge starts where the one before it ended: one comparison per point.
    bool startAbove = v[0].north > pn;
    for (int i = 1; i < n; ++i) {
        const bool endAbove = v[i].north > pn;
        if (__builtin_expect(endAbove != startAbove, 0)) { // few edges cross the point's level
            // Casts the ray eastwards and toggles when the edge crosses the point's level further
            // east. For an edge from (0, 0) to (10, 10) and a point at east 1, north 4, the
            // crossing is at east 4, so it toggles. The divisor cannot be zero, as the ends lie on
            // different sides of the level.
            const double n0 = v[i - 1].north;
            const double e0 = v[i - 1].east;
            if (pe < e0 + (pn - n0) * (v[i].east - e0) / (v[i].north - n0))
                inside = !inside;
        }
        startAbove = endAbove;
    }
    return inside;
}

// Frees the record as well as its points, so it must itself be a heap block, not one of the static
// swaths.
void FPL_FreeSwath(FPL_Swath* s)
{
    if (!s)
        return;
    if (s->pPoint)
        FPL_HeapFreeBlock(s->pPoint);
    FPL_HeapFreeBlock(s);
}

void FPL_GetFieldArea(double* area, double* perimeter)
{
    double a = _fpl_Field.FieldArea;
    double p = _fpl_Field.FieldPerimeter;
    // Only a positive area counts as already known; otherwise the figures are worked out again.
    if (a > 0.0) {
        if (area)
            *area = a;
        if (perimeter)
            *perimeter = p;
        return;
    }
    FPL_Lock();
    const FPL_Swath& outer = _fpl_HeadlandSwath[0];
    if (FPL_PatternHasHeadlands() && outer.pPoint && outer.PointCount >= 3) {
        const FPL_Swath& boundary = _fpl_BoundarySwath;
        if (_fpl_BoundaryOutlineSet && boundary.pPoint && boundary.PointCount > 0) {
            AreaWalk walk;
            // Stops before the last point, whose stored length in a closed ring repeats the first
            // segment and would count it twice.
            for (int i = 0; i < boundary.PointCount - 1; ++i)
                walk.Segment(boundary.pPoint[i].length, boundary.pPoint[i].heading);
            a = walk.Area();
            p = walk.perimeter;
        } else if (_fpl_OffsetSwath) {
            auto* copy = static_cast<FPL_Swath*>(FPL_HeapAlloc(static_cast<int>(sizeof(FPL_Swath))));
            const int bytes = outer.PointCount * static_cast<int>(sizeof(FPL_SwathPoint));
            if (copy) {
                *copy = kFPLEmptySwath;
                copy->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(bytes));
            }
            if (copy && copy->pPoint) {
                std::memcpy(copy->pPoint, outer.pPoint, static_cast<size_t>(bytes));
                copy->PointCount = outer.PointCount;
                // The offset works on the copy, so the headland keeps its points. The copy's
                // segments are then measured from coordinates.
                if (_fpl_OffsetSwath(copy, _fpl_Field.SwathWidth / 2.0, 1) == 0 && copy->pPoint) {
                    AreaWalk walk;
                    for (int i = 0; i < copy->PointCount - 1; ++i) {
                        const ENUPoint* s0 = FPL_Pt(copy->pPoint[i]);
                        const ENUPoint* s1 = FPL_Pt(copy->pPoint[i + 1]);
                        walk.Segment(FPL_Distance2D(s0, s1), FPL_Heading(s0, s1));
                    }
                    a = walk.Area();
                    p = walk.perimeter;
                }
            }
            if (copy)
                FPL_FreeSwath(copy);
        }
    } else if (_fpl_Field.Pattern == ePTRN_PIVOT_ACB_AUTO && _fpl_BoundarySwath.pPoint
               && _fpl_BoundarySwath.PointCount > 0 && !FPL_IsNull(_fpl_Pivot.Radius)) {
        // The field is taken as a circle reaching half a swath width beyond the pivot radius:
        // width 10 and radius 100 give 105, a perimeter of about 659.7 and an area of about 34636.
        const double r = _fpl_Field.SwathWidth / 2.0 + _fpl_Pivot.Radius;
        p = kFPLTwoPi * r;
        a = kFPLPi * r * r;
    }
    _fpl_Field.FieldArea = a;
    _fpl_Field.FieldPerimeter = p;
    FPL_Unlock();
    if (area)
        *area = a;
    if (perimeter)
        *perimeter = p;
}

bool FPL_CloserBearing(const ENUPoint* a, const ENUPoint* b, const ENUPoint* c, const ENUPoint* d,
                       const ENUPoint* p)
{
    auto deviation = [p](const ENUPoint* from, const ENUPoint* to) {
        // Angle at the segment's start between its direction and the direction to p, folded to at
        // most half a turn: headings of 350 and 10 degrees differ by 20, not 340. Equal deviations
        // make the function return false.
        double v = std::fabs(FPL_Heading(from, to) - FPL_Heading(from, p));
        if (v > kFPLPi)
            v = kFPLTwoPi - v;
        return v;
    };
    return deviation(a, b) < deviation(c, d);
}

double FPL_NearestSegment(const ENUPoint* position, const FPL_Swath* swath, short* segment, short* nearPoint)
{
    if (!position || !swath || !swath->pPoint || swath->PointCount < 2)
        return kFPLNullDouble;
    const ENUPoint p = *position;
    const int N = swath->PointCount;
    // The nearest vertex bounds the distance to the path from above, so segments wholly beyond one
    // side of a box of that size can be skipped without the costlier distance call.
    double r = kFPLNullDouble;
    for (int i = 0; i < N; ++i) {
        const double d = FPL_Distance2D(&p, FPL_Pt(swath->pPoint[i]));
        if (d < r)
            r = d;
    }
    r *= 1.02;
    double minE = p.east - r, maxE = p.east + r, minN = p.north - r, maxN = p.north + r;
    int k = -1;
    double bestSigned = kFPLNullDouble;
    double bestD = kFPLNullDouble;
    short nearLocal = 0;
    for (int i = 0; i <= N - 2; ++i) {
        const FPL_SwathPoint& a = swath->pPoint[i];
        const FPL_SwathPoint& b = swath->pPoint[i + 1];
        if ((a.east < minE && b.east < minE) || (a.east > maxE && b.east > maxE) || (a.north < minN && b.north < minN)
            || (a.north > maxN && b.north > maxN))
            continue;
        short where = 0;
        double d2 = 0.0;
        int side = 1;
        FPL_DistanceToSegment(FPL_Pt(a), FPL_Pt(b), &p, &where, &d2, &side);
        const double d = std::sqrt(d2);
        const bool nearStart = std::abs(where) == 1;
        bool take = k < 0 || d < bestD;
        // Neighbouring segments tie when their shared vertex is the nearest point. Each is then
        // viewed from its near end towards its far end, and the one pointing more nearly at the
        // position wins; if that ties too, the later segment is taken.
        if (!take && d == bestD) {
            const ENUPoint* k1 = nearLocal == k ? FPL_Pt(swath->pPoint[k]) : FPL_Pt(swath->pPoint[k + 1]);
            const ENUPoint* k2 = nearLocal == k ? FPL_Pt(swath->pPoint[k + 1]) : FPL_Pt(swath->pPoint[k]);
            const ENUPoint* i1 = nearStart ? FPL_Pt(a) : FPL_Pt(b);
            const ENUPoint* i2 = nearStart ? FPL_Pt(b) : FPL_Pt(a);
            take = !FPL_CloserBearing(k1, k2, i1, i2, &p);
        }
        if (take) {
            k = i;
            bestSigned = side * d;
            bestD = d;
            nearLocal = static_cast<short>(nearStart ? i : i + 1);
            // The box now follows the best distance found, with a margin of 5.
            minE = p.east - (d + 5.0);
            maxE = p.east + (d + 5.0);
            minN = p.north - (d + 5.0);
            maxN = p.north + (d + 5.0);
        }
    }
    if (k < 0)
        return kFPLNullDouble;
    // The segment number is counted from 1, whereas nearPoint is an index from 0.
    if (segment)
        *segment = static_cast<short>(k + 1);
    if (nearPoint)
        *nearPoint = nearLocal;
    return bestSigned;
}
