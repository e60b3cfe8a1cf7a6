/*
 * Builds the offset of a swath in a fresh block, vertex by vertex, and swaps it in only once the
 * loops are cut. FPL_OffsetClosedSwath thins a ring and hands it to FPL_OffsetSwath, which takes
 * the points over, turns rings clockwise, refreshes the headings and calls FPL_OffsetPoints. That
 * core reads headings and segment lengths from its input, so they must be current before it runs.
 * The new points carry positions only, which is why the geometry is computed again at the end.
 */
#include "libs/fpl/swaths/FPLOffset.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLLoopRemoval.h"
#include "libs/fpl/swaths/FPLPointReduction.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int kMaxPoints = 32767; // point counts are 16-bit
const FPL_SwathPoint kUnset = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble,
                               kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};

double OrZero(double v)
{
    return FPL_IsNull(v) ? 0.0 : v;
}

// A block of `records` points, asking the swath caches to make room between
// attempts. Null when there is none (never a request below one record).
FPL_SwathPoint* AllocPoints(int records)
{
    if (records < 1 || records > kMaxPoints + 1000)
        return nullptr;
    const int bytes = records * static_cast<int>(sizeof(FPL_SwathPoint));
    // Up to four tries, with a request to the swath caches after each of the first three failures.
    for (int attempt = 0;; ++attempt) {
        if (void* p = FPL_HeapAlloc(bytes))
            return static_cast<FPL_SwathPoint*>(p);
        if (attempt == 3)
            return nullptr;
        const FPL_SwathId current = FPL_GetCurrentSwath();
        if (current.kind == eSwathHeadland)
            FPL_AllocHeadlandSwathPoints(static_cast<int16_t>(-current.number), static_cast<unsigned>(bytes));
        else if (current.kind == eSwathMain || current.kind == eSwathCurvedMain || current.kind == eSwathBoundary)
            FPL_MakeRoomForMainSwath(static_cast<int16_t>(current.number + kFPLMainSwathIndexOfZero),
                                     static_cast<unsigned>(bytes));
    }
}

// On failure the old buffer and capacity stay valid and still belong to the caller. On success the
// old block is freed, so no pointer into it may be kept.
bool Grow(FPL_SwathPoint*& buffer, int& capacity, int used, int newCapacity)
{
    FPL_SwathPoint* bigger = AllocPoints(newCapacity);
    if (!bigger)
        return false;
    std::memcpy(bigger, buffer, sizeof(FPL_SwathPoint) * static_cast<size_t>(used));
    std::fill(bigger + used, bigger + newCapacity, kUnset);
    FPL_HeapFreeBlock(buffer);
    buffer = bigger;
    capacity = newCapacity;
    return true;
}

void Reverse(FPL_Swath* s)
{
    for (int i = 0; i < s->PointCount / 2; ++i)
        std::swap(s->pPoint[i], s->pPoint[s->PointCount - 1 - i]);
}

void Empty(FPL_Swath* s)
{
    FPL_HeapFreeBlock(s->pPoint);
    *s = kFPLEmptySwath;
}

} // namespace

double FPL_OffsetArcStep(double distance)
{
    // A chord turning through this angle (about 0.45 rad) comes no closer to the vertex than 0.975
    // of the distance: 9.75 m for a 10 m offset. A minimum point separation can only make the step
    // smaller; a zero separation leaves it alone.
    double step = 2.0 * std::acos(0.975);
    if (_fpl_useMinPointSeparation) {
        const double s = std::atan(static_cast<double>(_fpl_minPointSeparation) / std::fabs(distance));
        if (s > 0.0 && s < step)
            step = s;
    }
    return step;
}

short FPL_OffsetPoints(FPL_Swath* w, double d)
{
    if (!w || FPL_IsNull(d) || !std::isfinite(d))
        return -1;
    const double a = std::fabs(d);
    double step = FPL_OffsetArcStep(d);
    const int n = w->PointCount;
    if (n <= 1 || !w->pPoint)
        return -1;
    const FPL_SwathPoint* in = w->pPoint;
    const bool closed = FPL_PointsEqual(FPL_AsPoint(&in[0]), FPL_AsPoint(&in[n - 1]));
    if (closed && n <= 2)
        return -1;

    const int extra = std::min(1000, std::max(75, static_cast<int>(n * 0.2)));
    // Keeps a full circle of arc points within the spare room. With 75 spare records a step of
    // 0.05 rad gives 62 > 37, so it is widened to 2pi / 75, about 0.084.
    if (kFPLPi / step > extra / 2)
        step = kFPLTwoPi / extra;
    int capacity = n + extra;
    FPL_SwathPoint* buf = AllocPoints(capacity);
    if (!buf)
        return -13;
    std::fill(buf, buf + capacity, kUnset);
    int out = 0;
    // Writes without a bounds check, so room must be secured beforehand. It captures buf by
    // reference and therefore follows the block when Grow replaces it.
    auto emit = [&](const FPL_SwathPoint& from, double heading, double distance) {
        ENUPoint p;
        FPL_ProjectPoint(FPL_AsPoint(&from), heading, distance, &p);
        buf[out].east = p.east;
        buf[out].north = p.north;
        buf[out].up = p.up;
        ++out;
    };

    // Back heading at the end of the latest segment. It is set before the loop as well, because an
    // open path of two points never enters the loop but still needs it for its end point.
    double hbn = 0.0;
    int start = 0;
    if (!closed) {
        emit(in[0], OrZero(in[0].heading) - kFPLHalfPi, d);
        hbn = OrZero(in[1].backHeading);
        start = 1;
    }
    for (int i = start; i <= n - 2; ++i) {
        // Grows in proportion to the vertices left: a capacity of 1200 halfway through asks for
        // 600 more. The exact check further down decides whether a failure here matters.
        if (out + 42 >= capacity) {
            const int more = std::min(1000, std::max(42, static_cast<int>(static_cast<float>(capacity) *
                                                                          static_cast<float>(n - i) /
                                                                          static_cast<float>(n))));
            Grow(buf, capacity, out, capacity + more); // on failure go on with what there is
        }
        // The last point of a ring repeats the first, so the neighbour before point 0 is n - 2.
        const int prev = i == 0 ? n - 2 : i - 1;
        const double hb = OrZero(in[i].backHeading);
        const double hn = OrZero(in[i].heading);
        hbn = OrZero(in[i + 1].backHeading);
        const double raw = d >= 0.0 ? FPL_NormalizeHeading(hb - hn) : FPL_NormalizeHeading(hn - hb);
        // Positive when the offset side is the outside of the bend, negative on the inside, 0 when
        // straight. Going north then east with d > 0: hb = pi, hn = pi/2, raw = pi/2, turn =
        // +pi/2.
        const double turn = FPL_NormalizeAngle(kFPLPi - raw);
        double setback = kFPLNullDouble;
        if (turn < 0.0) {
            const double h = std::fabs(turn / 2.0);
            // Two straight pieces standing in for a x tan(h), exact at h = 0, pi/8 and pi/4 and
            // slightly high in between. This is how far the mitre point eats into both
            // neighbouring segments; if either is not longer, two points are emitted and the loop
            // removal cuts their crossing.
            setback = h < kFPLPi / 8.0 ? a * h * 1.05478619 : a * ((h - kFPLPi / 8.0) * 1.49169292 + 0.4142136);
        }
        const double lp = OrZero(in[prev].length);
        const double ln = OrZero(in[i].length);
        const bool mitre = (turn >= 0.0 && turn <= step) ||
                           (turn > -kFPLHalfPi && turn < 0.0 && lp > setback && ln > setback);
        // A right angle with the 0.45 rad step gives ceil(3.5) = 4 steps: three points between the
        // two arc ends.
        const int arcSteps = (!mitre && turn > step) ? static_cast<int>(std::ceil(turn / step)) : 0;
        // Room for this vertex's points and the closing one; a swath that
        // cannot get it fails with no room rather than writing past the end.
        const int needed = (mitre ? 1 : 2 + std::max(0, arcSteps - 1)) + 1;
        if (out + needed > capacity && !Grow(buf, capacity, out, out + needed + 42)) {
            FPL_HeapFreeBlock(buf);
            return -13;
        }
        if (mitre) {
            const double dir = d >= 0.0 ? FPL_NormalizeHeading(raw / 2.0 + hn)
                                        : FPL_NormalizeHeading(hn - raw / 2.0 - kFPLPi);
            emit(in[i], dir, -d / std::cos(turn / 2.0));
        } else {
            emit(in[i], hb - kFPLHalfPi, -d);
            if (arcSteps > 0) {
                // Starts at the direction of the first arc point and sweeps towards that of the
                // last, clockwise for d >= 0 and anticlockwise for d < 0.
                double angle = d < 0.0 ? hb - kFPLHalfPi : hb + kFPLHalfPi;
                const double inc = d < 0.0 ? turn / arcSteps : -turn / arcSteps;
                for (int q = 1; q < arcSteps; ++q) {
                    angle -= inc;
                    emit(in[i], angle, a);
                }
            }
            emit(in[i], hn + kFPLHalfPi, -d);
        }
    }
    if (out + 1 > capacity && !Grow(buf, capacity, out, out + 1)) {
        FPL_HeapFreeBlock(buf);
        return -13;
    }
    FPL_Swath result = kFPLEmptySwath;
    if (!closed) {
        emit(in[n - 1], hbn + kFPLHalfPi, d);
    } else {
        // Copies the first offset point exactly, so that the result still compares as closed.
        buf[out] = kUnset;
        buf[out].east = buf[0].east;
        buf[out].north = buf[0].north;
        buf[out].up = buf[0].up;
        ++out;
    }
    // Must precede the 16-bit cast, which could not hold a larger count.
    if (out > kMaxPoints) {
        FPL_HeapFreeBlock(buf);
        return -13;
    }
    result.PointCount = static_cast<int16_t>(out);
    result.pPoint = buf;
    // The input is still needed here as the reference of the ring cut, so its block is freed only
    // after this. The cut may delete the whole ring, which ends in -1.
    if (!closed)
        FPL_RemoveLoops(&result, d);
    else
        FPL_RemoveRingLoops(&result, w, a, 1);
    if (result.pPoint && result.PointCount > 0) {
        FPL_HeapFreeBlock(w->pPoint);
        w->PointCount = result.PointCount;
        w->pPoint = result.pPoint;
        return 0;
    }
    FPL_HeapFreeBlock(result.pPoint);
    return -1;
}

short FPL_OffsetSwath(FPL_Swath* swath, double distance, bool cleanFirst)
{
    if (!swath || swath->PointCount <= 0 || !swath->pPoint)
        return -1;
    const bool closed =
        FPL_PointsEqual(FPL_AsPoint(&swath->pPoint[0]), FPL_AsPoint(&swath->pPoint[swath->PointCount - 1]));
    if (cleanFirst) {
        if (closed)
            FPL_RemoveRingLoops(swath, swath, std::fabs(distance), 0);
        else
            FPL_RemoveLoops(swath, distance);
    }
    // Takes the block over and empties the caller's swath, so each later failure only has to free
    // work.
    FPL_Swath work = *swath;
    *swath = kFPLEmptySwath;
    bool reversed = false;
    if (closed && work.PointCount > 2 && !FPL_RingIsClockwiseByShape(&work, 1, static_cast<short>(work.PointCount - 2))) {
        Reverse(&work);
        reversed = true;
    }
    // Always refresh: the headings drive every offset direction, and a
    // caller's record may carry none.
    FPL_UpdateSwathGeometry(&work);
    short r = FPL_OffsetPoints(&work, distance);
    if (work.PointCount < 2 || (work.PointCount == 2 && closed) || (closed && r == -1))
        r = -2; // degenerate, or a ring the loop removal discarded
    if (r == 0) {
        // For these patterns the ring gets its original direction back; otherwise a reversed ring
        // stays clockwise. This comes before the final geometry update because reversing makes
        // headings stale.
        if (reversed && (_fpl_Field.Pattern == ePTRN_PIVOT_ACB_AUTO || _fpl_Field.Pattern == 7))
            Reverse(&work);
        FPL_ReduceSwathPoints(&work, true);
        if (work.PointCount < 2)
            r = -2;
    }
    if (r != 0) {
        Empty(&work);
        return r;
    }
    FPL_UpdateSwathGeometry(&work);
    swath->PointCount = work.PointCount;
    swath->pPoint = work.pPoint;
    return 0;
}

short FPL_OffsetClosedSwath(FPL_Swath* swath, double distance)
{
    short r = -99;
    if (!swath || distance == 0.0)
        return r;
    // Thinning happens even if the swath then proves not to be a ring, so -99 can come back with
    // fewer points and refreshed geometry.
    FPL_ReduceSwathPoints(swath, true);
    if (swath->PointCount > 2 && swath->pPoint &&
        FPL_PointsEqual(FPL_AsPoint(&swath->pPoint[0]), FPL_AsPoint(&swath->pPoint[swath->PointCount - 1])))
        r = FPL_OffsetSwath(swath, distance, true);
    if (r != 0)
        FPL_UpdateSwathGeometry(swath);
    return r;
}
