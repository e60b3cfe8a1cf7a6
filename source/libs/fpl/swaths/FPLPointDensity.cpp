/*
 * Spaces the points of a swath evenly and holds the two exchangeable builder steps, density and
 * smoothing, as global function pointers. Selecting a set or setting a step writes the pointers;
 * the apply functions and the two chains call through them. Both chains finish with
 * FPL_UpdateSwathGeometry, because the linear density step rebuilds the point array with null in
 * the three fields after the position. That step fills long gaps into a new block, thins the block
 * in place and then swaps it into the swath.
 */
#include "libs/fpl/swaths/FPLPointDensity.h"

#include "libs/fpl/swaths/FPLCurvatureLimit.h"
#include "libs/fpl/swaths/FPLFillet.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLLoopRemoval.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/swaths/FPLPointReduction.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLSpline.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"

#include <algorithm>
#include <cmath>

// Until a builder set is selected or a smoothing step installed, density is linear and smoothing
// does nothing.
FPL_DensityFunction _fpl_densityFunction = &FPL_GeneratePointDensity;
FPL_SmoothingFunction _fpl_smoothingFunction = nullptr;
// Copied into the slot by FPL_SelectSwathBuilders, so a new value here takes effect at the next
// selection.
FPL_SmoothingFunction _fpl_FilletCornersStep = &FPL_FilletCorners;
FPL_SmoothingFunction _fpl_LimitCurvatureStep = &FPL_LimitCurvature;
double _fpl_swathChordTolerance = 0.0;
// Written together at the end of a full run; a run that returns early leaves the previous figures.
double _fpl_densityLength = 0.0;
int _fpl_densityPointCount = 0;
double _fpl_densityMinGap = 0.0;
double _fpl_densityMaxGap = 0.0;

// Projects p onto the segment and clamps the foot to its ends. With a (0,0), b (10,0) and p
// (13,4), t is 1.3, clamped to 1, and the distance is 5 rather than the 4 to the endless line.
double FPL_DistanceToChord(const ENUPoint* a, const ENUPoint* b, const ENUPoint* p)
{
    const double ex = b->east - a->east;
    const double ny = b->north - a->north;
    const double l2 = ex * ex + ny * ny;
    // Coinciding ends would divide by zero; t = 0 then measures the distance to a.
    double t = l2 > 0.0 ? ((p->east - a->east) * ex + (p->north - a->north) * ny) / l2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(a->east + t * ex - p->east, a->north + t * ny - p->north);
}

namespace {

// Whether the points from..to of `pts` (at most the last 16 of them) lie
// within `tol` of the chord a-b.
bool ChordCovers(const FPL_SwathPoint* pts, int from, int to, const ENUPoint* a, const ENUPoint* b, double tol)
{
    // An empty range counts as covered, which the end-of-path test relies on when nothing was
    // dropped before the last point.
    for (int q = std::max(from, to - 15); q <= to; ++q)
        if (FPL_DistanceToChord(a, b, FPL_AsPoint(&pts[q])) > tol)
            return false;
    return true;
}

} // namespace

void FPL_SelectSwathBuilders(int set)
{
    if (set == 0) {
        _fpl_densityFunction = &FPL_GeneratePointDensity;
        // Assigned directly, so a null step empties the slot, whereas FPL_SetSmoothingFunction
        // ignores null.
        _fpl_smoothingFunction = _fpl_FilletCornersStep;
    } else {
        _fpl_densityFunction = &FPL_GenerateConstantPointDensity2;
        _fpl_smoothingFunction = _fpl_LimitCurvatureStep;
    }
}

void FPL_SetDensityFunction(FPL_DensityFunction f)
{
    if (f)
        _fpl_densityFunction = f;
}

FPL_DensityFunction FPL_GetDensityFunction()
{
    return _fpl_densityFunction;
}

void FPL_ApplyDensityFunction(FPL_Swath* swath, double spacing, bool thinOnly)
{
    if (_fpl_densityFunction)
        _fpl_densityFunction(swath, spacing, thinOnly);
}

void FPL_SetSmoothingFunction(FPL_SmoothingFunction f)
{
    if (f)
        _fpl_smoothingFunction = f;
}

void FPL_ApplySmoothingFunction(FPL_Swath* swath, bool densifyFirst)
{
    if (_fpl_smoothingFunction)
        _fpl_smoothingFunction(swath, densifyFirst);
}

bool FPL_PrepareSwath(FPL_Swath* swath, double spacing, bool thinOnly)
{
    if (!swath)
        return false;
    FPL_RemoveLoops(swath, 2.0 * _fpl_Field.SwathWidth);
    FPL_GeneratePointDensity(swath, spacing, thinOnly);
    // The linear step has just run; the comparison keeps it from running a second time.
    if (_fpl_densityFunction && _fpl_densityFunction != &FPL_GeneratePointDensity)
        _fpl_densityFunction(swath, spacing, thinOnly);
    return FPL_UpdateSwathGeometry(swath);
}

bool FPL_SmoothSwath(FPL_Swath* swath, double spacing)
{
    if (!swath)
        return false;
    FPL_RemoveOpenPathLoops(swath, 2.0 * _fpl_Field.SwathWidth);
    FPL_ApplySmoothingFunction(swath, true);
    if (_fpl_densityFunction && _fpl_densityFunction != &FPL_GeneratePointDensity && spacing > 0.0)
        FPL_ApplyDensityFunction(swath, spacing, true);
    return FPL_UpdateSwathGeometry(swath);
}

void FPL_GeneratePointDensity(FPL_Swath* swath, double spacing, bool thinOnly)
{
    if (!swath || !swath->pPoint || swath->PointCount <= 2)
        return;
    const int n = swath->PointCount;
    const FPL_SwathPoint* in = swath->pPoint;
    double total = 0.0;
    for (int k = 0; k + 1 < n; ++k)
        total += FPL_Distance2D(FPL_AsPoint(&in[k]), FPL_AsPoint(&in[k + 1]));
    const int separation = _fpl_minPointSeparation;
    if (static_cast<double>(separation / 2) > spacing)
        spacing = separation / 2.0;
    // Written as a negation so that a NaN spacing is refused too.
    if (!(spacing > 0.0) || FPL_IsNull(spacing))
        return;

    // Room for the larger of the input count and the evenly spaced count, plus a reserve of 25
    // points or a tenth. For n = 100, a length of 300 and spacing 2, cap becomes 151, then 176.
    double cap = n;
    if (total / spacing > n)
        cap = std::trunc(total / spacing + 1.0);
    cap = cap * 0.1 < 25.0 ? cap + 25.0 : std::trunc(cap * 1.1);
    const int capacity = static_cast<int>(std::min(cap, 32767.0)); // point counts are 16-bit
    auto* out = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(capacity * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!out)
        return;
    const FPL_SwathPoint unset = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble,
                                  kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    int used = 0;
    // Does not check for room; the loops that call it do.
    auto append = [&](const ENUPoint& p) {
        out[used] = unset;
        out[used].east = p.east;
        out[used].north = p.north;
        out[used].up = p.up;
        ++used;
    };
    for (int k = 0; k < n && used < capacity; ++k) {
        if (!thinOnly && k > 0) {
            const ENUPoint* from = FPL_AsPoint(&in[k - 1]);
            const ENUPoint* to = FPL_AsPoint(&in[k]);
            const double dist = FPL_Distance2D(from, to);
            if (dist >= 3.0 * spacing) {
                // Gives an odd number of steps. With spacing 10, a gap of 100 gives m = 9, a step
                // of 11.1 and eight new points; a gap of 35 gives m = 1 and stays whole.
                const int m = 2 * static_cast<int>(dist / (2.0 * spacing)) - 1;
                if (m > 1) {
                    const double step = dist / m;
                    const double dir = FPL_Heading(from, to);
                    for (int q = 1; q <= m; ++q) {
                        // Keeps one slot free for the input point appended after this loop.
                        if (capacity - used < 2)
                            continue;
                        ENUPoint p;
                        FPL_ProjectPoint(from, dir, step * q, &p);
                        append(p);
                        // Stops about one step short of the far point, which is appended
                        // separately; the 0.25 absorbs rounding.
                        if (FPL_Distance2D(&p, to) < step + 0.25)
                            break;
                    }
                }
            }
        }
        append(*FPL_AsPoint(&in[k]));
    }

    // Thin from the last point kept; the end of the path never moves. While
    // a chord tolerance is set, a point goes only when the chord from the
    // last point kept to the next one passes within it of the point and of
    // the points dropped since, and the end replaces the last point kept
    // only when that point lies within it of the chord to the end (else
    // both stay): on a curve the thinning would otherwise leave chords of
    // up to twice 0.6 spacing, a quarter of a metre off a curve of 13 m.
    const double limit = (0.6 * spacing) * (0.6 * spacing);
    const double tol = _fpl_swathChordTolerance;
    int kept = 0;
    // Differs from kept once a point is dropped. Writes stay at or below this index, so the
    // dropped points behind it are still intact for ChordCovers.
    int keptAt = 0; // where the last point kept stood in the input
    for (int p = 1; p < used; ++p) {
        // Both sides are squared: spacing 10 gives a limit of 36, so a point 5 m away goes and one
        // 6 m away stays.
        bool drop = FPL_Distance2DSquared(FPL_AsPoint(&out[p]), FPL_AsPoint(&out[kept])) < limit;
        if (drop && tol > 0.0 && p + 1 < used)
            drop = ChordCovers(out, keptAt + 1, p, FPL_AsPoint(&out[kept]), FPL_AsPoint(&out[p + 1]), tol);
        if (drop) {
            if (p == used - 1) {
                if (kept == 0)
                    out[++kept] = out[p]; // keep both ends of a very short path
                else if (tol > 0.0
                         && (FPL_DistanceToChord(FPL_AsPoint(&out[kept - 1]), FPL_AsPoint(&out[p]),
                                                 FPL_AsPoint(&out[kept])) > tol
                             || !ChordCovers(out, keptAt + 1, p - 1, FPL_AsPoint(&out[kept - 1]),
                                             FPL_AsPoint(&out[p]), tol)))
                    out[++kept] = out[p];
                else
                    out[kept] = out[p];
            }
            continue;
        }
        out[++kept] = out[p];
        keptAt = p;
    }
    const int result = kept + 1;

    double minGap = 9999.0;
    double maxGap = 0.0;
    for (int p = 0; p + 1 < result; ++p) {
        const double g = FPL_Distance2DSquared(FPL_AsPoint(&out[p]), FPL_AsPoint(&out[p + 1]));
        minGap = std::min(minGap, g);
        maxGap = std::max(maxGap, g);
    }
    // Summed over the input points, before any were inserted or thinned.
    _fpl_densityLength = total;
    _fpl_densityPointCount = result;
    _fpl_densityMinGap = std::sqrt(minGap);
    _fpl_densityMaxGap = std::sqrt(maxGap);

    // Freed this late because the input was read from it; pointers into the old array are invalid
    // from here on.
    FPL_HeapFreeBlock(swath->pPoint);
    swath->pPoint = out;
    swath->PointCount = static_cast<int16_t>(result);
    swath->Length = total;
}
