/*
 * Replaces the points of a swath by evenly spaced ones on its straight segments. The work measures
 * the path, settles spacing and capacity, fills a new block while walking the old segments, and
 * swaps the blocks at the very end, so an early return leaves the swath unchanged. The public
 * function adds the library lock around this when it is not held yet.
 */
#include "libs/fpl/swaths/FPLResample.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLRecording.h"

#include <cmath>

namespace {

// Point counts live in 16 bits.
constexpr double kMaxPoints = 32766.0;


void Resample(FPL_Swath* swath, double spacing)
{
    if (!swath || !swath->pPoint || swath->PointCount < 2)
        return;
    const int oldCount = swath->PointCount;
    const FPL_SwathPoint* old = swath->pPoint;
    double total = 0.0;
    for (int i = 1; i < oldCount; ++i)
        total += FPL_Distance2D(FPL_Pt(old[i - 1]), FPL_Pt(old[i]));
    // Written as a negated comparison so that a NaN total is refused too.
    if (!(total > 0.0) || !std::isfinite(total)) {
        FPL_Message("Cannot create new swath - old length <= 0.0! [%lf]", total);
        return;
    }
    const double halfSeparation = static_cast<double>(_fpl_minPointSeparation) / 2.0;
    if (halfSeparation > spacing)
        spacing = halfSeparation;
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        FPL_Message("Cannot resample swath - invalid spacing [%lf]", spacing);
        return;
    }
    // Tested before the conversion to int, and it keeps the final count within the 16-bit
    // PointCount.
    if (total / spacing > kMaxPoints) {
        FPL_Message("Cannot create new swath - too many points [%.0f]", total / spacing);
        return;
    }
    int capacity = oldCount;
    if (total / spacing > capacity)
        capacity = static_cast<int>(total / spacing + 1.0);
    // One more record for the end point: a 10 m path of 2 points at spacing 3 gives 4 + 1 = 5,
    // enough for points at 0, 3, 6, 9 and 10.
    capacity += 1;
    if (capacity > static_cast<int>(kMaxPoints))
        capacity = static_cast<int>(kMaxPoints);
    auto* out = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(capacity * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!out)
        return;
    int stored = 0;
    auto put = [&](double e, double n, double u) {
        out[stored] = {e, n, u, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        ++stored;
    };
    if (stored < capacity)
        put(old[0].east, old[0].north, old[0].up);
    else
        FPL_Message("Cannot add first point to new swath - PtKnt[%d] PointCount[%d]", capacity, stored);

    // carried: path length from the last placed point to the current
    // segment's start.
    double carried = 0.0;
    for (int i = 1; i < oldCount; ++i) {
        const FPL_SwathPoint& a = old[i - 1];
        const FPL_SwathPoint& b = old[i];
        const double len = FPL_Distance2D(FPL_Pt(a), FPL_Pt(b));
        // A segment of no length would make the division by len fail; skipping it leaves carried
        // as it is.
        if (!(len > 0.0))
            continue;
        // On the last segment a point that would land on the end point
        // (within rounding) is left to the end point itself.
        const double limit = (i == oldCount - 1) ? len - 1e-6 * spacing : len;
        // The first new point lies only the rest of a spacing into this segment: with spacing 3
        // and 1 m carried over, it comes at 2 m.
        double d = spacing - carried;
        for (; d < limit; d += spacing) {
            // The last record is kept for the end point.
            if (stored < capacity - 1) {
                const double t = d / len;
                put(a.east + t * (b.east - a.east), a.north + t * (b.north - a.north), a.up + t * (b.up - a.up));
            } else {
                FPL_Message("Cannot add new point to swath - PtKnt[%d] PointCount[%d]", capacity, stored);
            }
        }
        // d has already moved one step past the last placed point, hence the step back. A 4 m
        // segment with a point at 3 leaves d = 6 and carries 4 - 3 = 1. If no point was placed,
        // this adds len to the old carry.
        carried = len - (d - spacing);
    }
    if (stored < capacity)
        put(old[oldCount - 1].east, old[oldCount - 1].north, old[oldCount - 1].up);
    else
        FPL_Message("Cannot add last point to swath - PtKnt[%d] PointCount[%d]", capacity, stored);

    double length = (stored - 2) * spacing;
    if (stored >= 2)
        length += FPL_Distance2D(FPL_Pt(out[stored - 2]), FPL_Pt(out[stored - 1]));
    // The loop and the end point read the old block through old, so it can be freed only now.
    FPL_HeapFreeBlock(swath->pPoint);
    swath->pPoint = out;
    swath->PointCount = static_cast<int16_t>(stored);
    swath->Length = length;
}

} // namespace

void FPL_GenerateLinearConstantDensity(FPL_Swath* swath, double spacing, bool /*thinOnly*/)
{
    // Swath point blocks change hands only under the library lock; callers
    // that build swaths already hold it.
    const bool takeLock = !FPL_IsLocked();
    // The lock is released below only if it was taken here, so a caller that already holds it
    // still holds it afterwards.
    if (takeLock)
        FPL_Lock();
    Resample(swath, spacing);
    if (takeLock)
        FPL_Unlock();
}
