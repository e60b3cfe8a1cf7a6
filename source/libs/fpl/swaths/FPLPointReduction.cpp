#include "libs/fpl/swaths/FPLPointReduction.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool Outside(const FPL_SwathPoint* origin, double heading, const FPL_SwathPoint* p, double tol, double along)
{
    const ENUPoint f = FPL_ToSegmentFrame(FPL_AsPoint(origin), heading, 0.0, FPL_AsPoint(p), nullptr);
    return std::fabs(f.east) > tol || std::fabs(f.north) > along;
}

// Whether every point between k and j lies within the tolerance of the chord k -> j.
bool ChordCovers(const FPL_SwathPoint* pt, int k, int j, double tol, double along)
{
    const double heading = FPL_Heading(FPL_AsPoint(&pt[k]), FPL_AsPoint(&pt[j]));
    if (FPL_IsNull(heading))
        return true;
    for (int q = j - 1; q > k; --q) {
        if (Outside(&pt[k], heading, &pt[q], tol, along))
            return false;
    }
    return true;
}

} // namespace

short FPL_ReduceSwathPoints(FPL_Swath* path, bool shrink)
{
    if (!path || path->PointCount <= 1 || !path->pPoint)
        return 0;
    double along = 1000.0;
    if (_fpl_useMinPointSeparation && path != &_fpl_BoundarySwath && _fpl_minPointSeparation > 0)
        along = _fpl_minPointSeparation;
    // A swath being built to a chord tolerance keeps its points within it.
    double tol = _fpl_Config.DataReductionLimit;
    if (_fpl_swathChordTolerance > 0.0 && _fpl_swathChordTolerance < tol)
        tol = _fpl_swathChordTolerance;
    FPL_SwathPoint* pt = path->pPoint;
    const int count = path->PointCount;
    int k = 0;
    int w = 1;
    while (k < count - 1) {
        int j = k + 2;
        double h = FPL_Heading(FPL_AsPoint(&pt[k]), FPL_AsPoint(&pt[k + 1]));
        bool anchored = false;
        while (!anchored) {
            bool out = false;
            for (; j < count; ++j) {
                if (FPL_PointsNear(FPL_AsPoint(&pt[j]), FPL_AsPoint(&pt[k + 1]), -1.0))
                    continue;
                if (FPL_IsNull(h)) // anchor and next point coincide: aim at this one
                    h = FPL_Heading(FPL_AsPoint(&pt[k]), FPL_AsPoint(&pt[j]));
                if (Outside(&pt[k], h, &pt[j], tol, along)) {
                    out = true;
                    break;
                }
            }
            if (!out) {
                // The rest of the path lies along the line: it ends at the last
                // point once that chord carries every point before it too.
                j = count;
            }
            // The chord to the first point outside may still cover the points
            // before it; if not, the point before it is kept.
            if (j >= count) {
                if (ChordCovers(pt, k, count - 1, tol, along)) {
                    k = count;
                    break;
                }
            }
            const double chord = j < count ? FPL_Heading(FPL_AsPoint(&pt[k]), FPL_AsPoint(&pt[j])) : 0.0;
            bool allInside = j < count;
            for (int q = j - 1; q > k && allInside; --q)
                if (Outside(&pt[k], chord, &pt[q], tol, along)) {
                    allInside = false;
                    break;
                }
            if (allInside) {
                h = chord;
                ++j;
                continue;
            }
            --j;
            // The kept point must carry every point before it within the
            // tolerance of its own chord; step back until it does.
            while (j > k + 1 && !ChordCovers(pt, k, j, tol, along))
                --j;
            _fpl_reducedUpTo = static_cast<int16_t>(w);
            pt[w] = pt[j];
            ++w;
            k = j;
            anchored = true;
        }
    }
    pt[w] = pt[count - 1];
    path->PointCount = static_cast<int16_t>(w + 1);

    short result = 0;
    if (path->PointCount == count) {
        result = -2;
    } else if (path->PointCount == 2 && FPL_PointsNear(FPL_AsPoint(&pt[0]), FPL_AsPoint(&pt[1]), -1.0)) {
        pt[1] = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        path->PointCount = 1;
        result = -3;
    }
    if (shrink) {
        const int n = path->PointCount;
        const int extra = std::min(1000, std::max(25, static_cast<int>(n * 0.1)));
        const int block = FPL_HeapBlockSize(path->pPoint);
        const long wanted = static_cast<long>(n + extra) * static_cast<long>(sizeof(FPL_SwathPoint));
        if (block > 0 && block > wanted) {
            auto* fresh = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(n * static_cast<int>(sizeof(FPL_SwathPoint))));
            if (fresh) {
                std::memcpy(fresh, path->pPoint, sizeof(FPL_SwathPoint) * static_cast<size_t>(n));
                FPL_HeapFreeBlock(path->pPoint);
                path->pPoint = fresh;
            }
        }
    }
    return result;
}
