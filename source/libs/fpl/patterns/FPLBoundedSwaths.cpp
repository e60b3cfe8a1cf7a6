/*
 * Fills the area inside the innermost headland ring with parallel straight swaths. A copy of the
 * ring is offset by half a swath width in a spare headland slot and turned into a polygon whose y
 * axis runs along the base heading. Lines one swath width apart are then cut with that polygon,
 * and each cut is turned back into field coordinates and stored in the main swath table. A last
 * pass moves the set to its final numbers. The polygon, its count and the frame origin are shared
 * state that must be set before the scan runs.
 */
#include "libs/fpl/patterns/FPLBoundedSwaths.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/patterns/FPLPivotArc.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Start of swath 0 or, where its slot is empty, the place worked out from a neighbour; null when
// there is neither.
ENUPoint _fpl_SwathZeroStart = kFPLNullENU;
// Set when the scan frame was given half a turn; the scan chooses the point order by it and
// Renumber the table order.
char _fpl_ScanFlipped = 0;

namespace {

constexpr int kPointBytes = static_cast<int>(sizeof(FPL_SwathPoint));
constexpr int kLastIndex = 2048;
constexpr int kMaxRingPoints = 2598;
constexpr int kMaxLines = 2048;
constexpr int kCrossingSlots = 11;

// The frame polygon: the shrunken ring as (X across, Y along, U up). It has
// a buffer of its own so that a generation never disturbs a recording in
// progress.
ENUPoint g_poly[kFPLRecordedPathSize];
// Zero outside a generation, which makes FPL_ScanSwaths return at once.
int16_t g_polyCount = 0;
// Frame origin used by both transforms.
ENUPoint g_origin = kFPLNullENU;

bool HasBlock(const FPL_Swath& s)
{
    return s.pPoint != nullptr;
}

void ClearRecord(FPL_Swath& s)
{
    s = kFPLEmptySwath;
}

// Moves record `from` to `to` (the old place cleared, not released).
void MoveRecord(int from, int to)
{
    if (from == to)
        return;
    // The point block changes its place without being copied or freed. The target is overwritten
    // without a release, so callers must move in an order that finds it empty.
    _fpl_MainSwath[to] = _fpl_MainSwath[from];
    ClearRecord(_fpl_MainSwath[from]);
}

void ReleaseRange(int lo, int hi)
{
    for (int i = std::max(lo, 0); i <= std::min(hi, kLastIndex); ++i)
        FPL_EmptySwath(&_fpl_MainSwath[i]);
}

ENUPoint StartMovedSideways(const FPL_Swath& s, double turn, double distance)
{
    ENUPoint out = kFPLNullENU;
    if (!s.pPoint || s.PointCount < 2)
        return out;
    const ENUPoint p = {s.pPoint[0].east, s.pPoint[0].north, s.pPoint[0].up};
    double h = s.pPoint[0].heading;
    if (FPL_IsNull(h))
        h = FPL_Heading(FPL_AsPoint(&s.pPoint[0]), FPL_AsPoint(&s.pPoint[1]));
    if (FPL_IsNull(h))
        return out;
    FPL_ProjectPoint(&p, FPL_WrapAngle(h + turn), distance, &out);
    return out;
}

// Puts the set into its final numbering; lo and hi are the lowest and the
// highest table index holding a block.
void Renumber(double w, double c, double s)
{
    int lo = -1;
    int hi = -1;
    for (int i = 0; i <= kLastIndex; ++i) {
        if (HasBlock(_fpl_MainSwath[i])) {
            if (lo < 0)
                lo = i;
            hi = i;
        }
    }
    if (lo < 0)
        return;

    // A turned scan fills the table from right to left. Swapping from both ends makes the index
    // grow to the right of the base heading again: for 5 to 8, 5 changes with 8 and 6 with 7.
    if (_fpl_ScanFlipped && lo < hi) {
        for (int a = lo, b = hi; a < b; ++a, --b)
            std::swap(_fpl_MainSwath[a], _fpl_MainSwath[b]);
    }
    // A set wholly on one side of swath 0's slot is moved so that its lowest index lands there.
    // Moves down begin at lo and moves up at hi, so no record is overwritten before it has moved.
    if (lo > kFPLMainSwathIndexOfZero || hi < kFPLMainSwathIndexOfZero) {
        const int delta = kFPLMainSwathIndexOfZero - lo;
        if (delta < 0) {
            for (int i = lo; i <= hi; ++i)
                MoveRecord(i, i + delta);
        } else {
            for (int i = hi; i >= lo; --i)
                MoveRecord(i, i + delta);
        }
        hi += delta;
        lo = kFPLMainSwathIndexOfZero;
    }

    // Cross-track of swath 0's start against the base line through the
    // frame origin (positive to the right of the line's heading).
    double x = 0.0;
    const FPL_Swath& zero = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
    if (zero.pPoint && zero.PointCount > 0) {
        const double dx = zero.pPoint[0].east - g_origin.east;
        const double dy = zero.pPoint[0].north - g_origin.north;
        x = dx * c - dy * s;
    }
    // Rounds x / w to the nearest whole swath on either side: with w = 6, x = 14 gives trunc(17 /
    // 6) = 2 and x = -14 gives -2.
    const int shift = x < 0.0 ? static_cast<int>(std::trunc((x - w / 2.0) / w))
                              : static_cast<int>(std::trunc((x + w / 2.0) / w));

    _fpl_SwathZeroStart = kFPLNullENU;
    if (shift < 0) {
        int t = std::min(-shift, hi - 1023);
        if (t <= 0)
            t = 1;
        if (t < lo) {
            // Reached only when the move stays inside the table; otherwise the numbering is left
            // as it is.
            for (int i = lo; i <= hi; ++i)
                MoveRecord(i, i - t);
            _fpl_SwathZeroStart = StartMovedSideways(_fpl_MainSwath[kFPLMainSwathIndexOfZero - 1], kFPLHalfPi, w);
        }
    } else if (shift > 0) {
        // The limit keeps the lowest index from passing swath 0's slot, but the move is at least
        // one place. A set that begins in that slot moves up by one and leaves it empty; swath 0's
        // start is then placed one width to the left of its neighbour.
        int t = std::min(shift, kFPLMainSwathIndexOfZero - lo);
        if (t <= 0)
            t = 1;
        if (hi + t <= kLastIndex) {
            for (int i = hi; i >= lo; --i)
                MoveRecord(i, i + t);
            _fpl_SwathZeroStart = StartMovedSideways(_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1], -kFPLHalfPi, w);
        }
    }
    // A real swath 0 overrides the place worked out from a neighbour.
    const FPL_Swath& z = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
    if (z.pPoint && z.PointCount > 0)
        _fpl_SwathZeroStart = {z.pPoint[0].east, z.pPoint[0].north, z.pPoint[0].up};
}

} // namespace

double FPL_SegmentCrossingAt(const ENUPoint* p, const ENUPoint* q, double v)
{
    if (!p || !q)
        return kFPLNullDouble;
    const double lo = std::min(p->north, q->north);
    const double hi = std::max(p->north, q->north);
    if (!(v >= lo && v <= hi))
        return kFPLNullDouble;
    // A level segment has no single crossing, so its first end is returned and the division by
    // zero avoided.
    if (q->north == p->north)
        return p->east;
    // From (0, 0) to (10, 20), v = 5 gives 0 + 5 / 20 * 10 = 2.5.
    return p->east + (v - p->north) / (q->north - p->north) * (q->east - p->east);
}

bool FPL_ScanLineCrossings(double x, double* ys, double* us, int16_t* count)
{
    int n = -1;
    // On entry ys[0] holds the polygon's lowest y and ys[1] its highest, so the first crossing
    // found replaces both running limits.
    double hi = ys[0];
    double lo = ys[1];
    bool found = false;
    for (int i = 1; i < g_polyCount; ++i) {
        const ENUPoint& a = g_poly[i - 1];
        const ENUPoint& b = g_poly[i];
        // Both ends of an edge count, so a line through a corner gets a crossing from either edge
        // that meets there.
        if (!(x >= std::min(a.east, b.east) && x <= std::max(a.east, b.east)))
            continue;
        double y;
        double u;
        if (a.east == b.east) {
            y = a.north;
            u = a.up;
        } else {
            const double f = (x - a.east) / (b.east - a.east);
            y = a.north + f * (b.north - a.north);
            u = a.up + f * (b.up - a.up);
        }
        found = true;
        hi = std::max(hi, y);
        lo = std::min(lo, y);
        if (n < kCrossingSlots - 1)
            ++n; // a twelfth and later crossing overwrite the last slot
        ys[n] = y;
        us[n] = u;
    }
    // A line that only touches the polygon at one point makes no swath.
    if (hi == lo) {
        *count = 0;
        return false;
    }
    if (n < 0)
        n = 1;
    // Insertion sort, largest first; at most eleven values.
    for (int i = 1; i <= n; ++i) {
        const double y = ys[i];
        const double u = us[i];
        int j = i - 1;
        while (j >= 0 && ys[j] < y) {
            ys[j + 1] = ys[j];
            us[j + 1] = us[j];
            --j;
        }
        ys[j + 1] = y;
        us[j + 1] = u;
    }
    // When slots were overwritten, the outermost crossings may be lost from the list; hi and lo
    // put them back so that the swath still reaches both ends.
    ys[0] = hi;
    ys[n] = lo;
    *count = static_cast<int16_t>(n + 1);
    return found;
}

int FPL_ScanSwaths(int16_t first, double offset, double minX, double maxX, double c, double s)
{
    const double w = _fpl_Field.SwathWidth;
    if (!(w > 0.0) || g_polyCount < 2)
        return 0;
    double minY = g_poly[0].north;
    double maxY = g_poly[0].north;
    for (int i = 1; i < g_polyCount; ++i) {
        minY = std::min(minY, g_poly[i].north);
        maxY = std::max(maxY, g_poly[i].north);
    }
    // Puts the lines at whole widths from offset. With offset 0, w = 6 and minX = -10 the first is
    // at -10 + 4 = -6; with minX = 10 it is at 10 - 4 = 6, short of the polygon, and makes no
    // swath.
    double x = minX + std::fmod(offset - minX, w);
    int index = first;
    bool made = false;
    int k = 1;
    double ys[kCrossingSlots];
    double us[kCrossingSlots];
    while (x < maxX + w) {
        if (k > kMaxLines)
            return -1;
        ys[0] = minY;
        ys[1] = maxY;
        int16_t n = 0;
        if (FPL_ScanLineCrossings(x, ys, us, &n) && n >= 2) {
            // Swaths written so far are still in the table on this return; the caller releases
            // them when it gets -2.
            if (index < 0 || index > kLastIndex) {
                FPL_Log(2, "Bounded swaths: scan line %d falls outside the swath table (index %d)", k, index);
                return -2;
            }
            made = true;
            FPL_Swath& sw = _fpl_MainSwath[index];
            FPL_EmptySwath(&sw);
            sw.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(n * kPointBytes));
            if (sw.pPoint) {
                for (int j = 0; j < n; ++j) {
                    FPL_SwathPoint& p = sw.pPoint[j];
                    // Undoes the rotation that built the polygon. After half a turn c and s are
                    // negated just as the polygon is, so the same formula holds.
                    p.east = x * c + ys[j] * s + g_origin.east;
                    p.north = ys[j] * c - x * s + g_origin.north;
                    p.up = us[j];
                    p.heading = kFPLNullDouble;
                    p.backHeading = kFPLNullDouble;
                    p.length = kFPLNullDouble;
                }
                sw.PointCount = n;
                sw.Length = 0.0;
                // Crossings come highest y first, so they are reversed to make the swath run along
                // the base heading. In a turned frame y is negated and they already run that way.
                if (!_fpl_ScanFlipped)
                    std::reverse(sw.pPoint, sw.pPoint + n);
                FPL_UpdateSwathGeometry(&sw);
            } else {
                sw = kFPLEmptySwath;
                FPL_Log(3, "Bounded swaths: no room for swath at index %d", index);
            }
        }
        x += w;
        // Lines before the first swath use up no index, later ones do. A line that misses the
        // polygon or gets no memory thus leaves a gap, and the numbers keep matching the distance.
        if (made) {
            ++index;
            ++k;
        }
        FPL_HeapCheck();
    }
    return 0;
}

// Returns 0 on success and failure alike, so the outcome shows only in the swath table and the
// log.
int FPL_GenerateBoundedStraightSwaths()
{
    FPL_Field& f = _fpl_Field;
    const FPL_PatternRow* row = FPL_CurrentPatternRow();
    const int n = f.NumberOfHeadlands - 1;
    if ((f.Pattern != 1 && f.Pattern != 2 && f.Pattern != 7) || !row || row->headlands != 1
        || row->shape != eShapeStraight)
        return 0;
    if (n < 0 || n >= kFPLHeadlandsInUse)
        return 0;
    const FPL_Swath& ring = _fpl_HeadlandSwath[n];
    if (!ring.pPoint || ring.PointCount <= 0 || !f.PatternDefined)
        return 0;
    // A swath in slot 0 or right beside it means that a set exists already; it is kept until the
    // main swaths are cleared.
    for (int i = -1; i <= 1; ++i) {
        if (HasBlock(_fpl_MainSwath[kFPLMainSwathIndexOfZero + i]))
            return 0;
    }
    const double w = f.SwathWidth;
    if (!(w > 0.0))
        return 0;
    _fpl_ScanFlipped = 0;

    FPL_NotifyGeneration(_fpl_HeadlandSwath[0].PointCount + 200);
    FPL_ClearMainSwaths();

    // Scratch ring just inside the innermost one.
    const int scratchIndex = n + 1;
    const int ringCount = ring.PointCount;
    const char keptResample = _fpl_ResampleAfterOffset;
    if (!FPL_AllocHeadlandSwathPoints(static_cast<int16_t>(scratchIndex),
                                      static_cast<unsigned>(ringCount * kPointBytes))) {
        FPL_Log(3, "Bounded swaths: no room for the scratch ring");
        FPL_EmptySwath(&_fpl_HeadlandSwath[scratchIndex]);
        return 0;
    }
    FPL_Swath& scratch = _fpl_HeadlandSwath[scratchIndex];
    // The offset works on this copy, so the headland ring keeps its own points.
    std::memcpy(scratch.pPoint, ring.pPoint, static_cast<size_t>(ringCount) * sizeof(FPL_SwathPoint));
    scratch.PointCount = static_cast<int16_t>(ringCount);
    scratch.Length = ring.Length;

    // Switched off for this one offset and restored at the end; the early return above comes
    // before the change.
    _fpl_ResampleAfterOffset = 0;
    const int mode = n == 0 ? 1 : 0;
    const short rc = _fpl_OffsetSwath ? _fpl_OffsetSwath(&scratch, -w / 2.0, mode)
                                      : FPL_OffsetSwath(&scratch, -w / 2.0, mode != 0);
    // If the offset fails, the table stays empty, because the old main swaths were cleared above.
    if (rc == 0 && scratch.pPoint && scratch.PointCount >= 2) {
        int k = scratch.PointCount;
        // A ring cut off at the limit gets its first point again as its last, so the polygon stays
        // closed.
        if (k > kMaxRingPoints) {
            k = kMaxRingPoints;
            scratch.pPoint[k - 1].east = scratch.pPoint[0].east;
            scratch.pPoint[k - 1].north = scratch.pPoint[0].north;
            scratch.pPoint[k - 1].up = scratch.pPoint[0].up;
        }

        // Frame along the base line.
        double h;
        // With both points set the frame starts at A and the swaths line up with the A-B line;
        // otherwise it starts at the first point of the scratch ring. A null heading gives no
        // swaths.
        if (f.ABFlags == 3 && !FPL_PointIsNull(&f.PointA) && !FPL_PointIsNull(&f.PointB)) {
            h = FPL_Heading(&f.PointA, &f.PointB);
            g_origin = f.PointA;
        } else {
            h = f.ABHeading;
            g_origin = {scratch.pPoint[0].east, scratch.pPoint[0].north, scratch.pPoint[0].up};
        }
        f.ABHeading = h;
        if (!FPL_IsNull(h))
            f.CrossHeading = FPL_WrapAngle(h + kFPLHalfPi);

        if (!FPL_IsNull(h)) {
            double c = std::cos(h);
            double s = std::sin(h);
            double minX = 100000.0;
            double maxX = -100000.0;
            for (int i = 0; i < k; ++i) {
                const double dx = scratch.pPoint[i].east - g_origin.east;
                const double dy = scratch.pPoint[i].north - g_origin.north;
                const double X = dx * c - dy * s;
                const double Y = dx * s + dy * c;
                g_poly[i] = {X, Y, scratch.pPoint[i].up};
                minX = std::min(minX, X);
                maxX = std::max(maxX, X);
            }
            g_polyCount = static_cast<int16_t>(k);

            // Most of the ring's span lies left of the base line. Negating both axes gives the
            // frame half a turn, so a span of -50 to 10 becomes -10 to 50.
            if (minX + maxX < 0.0) {
                _fpl_ScanFlipped = 1;
                c = -c;
                s = -s;
                for (int i = 0; i < k; ++i) {
                    g_poly[i].east = -g_poly[i].east;
                    g_poly[i].north = -g_poly[i].north;
                }
                const double lo = -maxX;
                maxX = -minX;
                minX = lo;
            }

            // With minX = -10, maxX = 50 and w = 6, 60 / 6 + 0.75 gives m = 10. A sum below a
            // quarter of a width gives 0 and no swaths.
            int m = static_cast<int>(std::trunc((std::fabs(maxX) + std::fabs(minX)) / w + 0.75));
            m = std::min(m, kMaxLines);
            int result = 0;
            if (m > 0) {
                const double width = std::fabs(maxX) + std::fabs(minX);
                int first = 2049 - m;
                if (first > 1025) {
                    // With the same numbers trunc(-10 / 6 - 0.5) is -2, so the lines at -6, 0 and
                    // 6 go two below, one below and into swath 0's slot. Renumber then finds a
                    // shift of 1 and moves the set up by one, which puts the line at 0 into that
                    // slot.
                    first = static_cast<int>(std::trunc(minX / w - 0.5)) + kFPLMainSwathIndexOfZero;
                } else {
                    // A band of this width holds at most trunc(width / W) + 1
                    // scan lines: start low enough for the last one to fit
                    // (the rounded count above can be one short).
                    const double most = std::min(std::trunc(width / w), static_cast<double>(kLastIndex));
                    first = std::max(0, std::min(first, kLastIndex - static_cast<int>(most)));
                }
                if (first < 0 || first > kLastIndex) {
                    FPL_Log(2, "Bounded swaths: the ring lies too far from the base line (first index %d)", first);
                    result = -2;
                } else {
                    result = FPL_ScanSwaths(static_cast<int16_t>(first), 0.0, minX, maxX, c, s);
                }
            }
            if (result == -2) {
                ReleaseRange(0, kLastIndex); // no half-numbered set is left behind
            } else if (m > 0) {
                // The sine and cosine are taken from h again because c and s may have been negated
                // for the scan.
                Renumber(w, std::cos(h), std::sin(h));
            }
            g_polyCount = 0;
        }
    }

    // Reached whether or not the offset and the scan succeeded, so the scratch ring does not stay
    // behind as a headland.
    FPL_EmptySwath(&_fpl_HeadlandSwath[scratchIndex]);
    _fpl_ResampleAfterOffset = keptResample;
    return 0;
}

