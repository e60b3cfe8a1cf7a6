#ifndef CORE_GUIDANCE_PATTERNGEOMETRY_H
#define CORE_GUIDANCE_PATTERNGEOMETRY_H

// Small geometry of the pattern generation side: whether a recorded path is
// the arc of a centre pivot, a swath's point statistics, and the distance
// from a point to a swath. Plain functions over points the caller copied or
// holds under the library lock.

#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/base/FPLTypes.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <vector>

// A circle fitted to the east/north of the points (least squares). Positive
// when the points lie on a circle of radius from minRadius up to one mile
// within the tolerance; 0 when they do not; -1 for fewer than 3 usable
// points. centre and radius are set when a circle was fitted.
short PivotPathTest(const ENUPoint* points, int count, double minRadius, ENUPoint* centre = nullptr,
                    double* radius = nullptr);

struct SSwathStatistics
{
    int points = 0;
    double length = 0.0;
    double maxGap = 0.0;
    double minGap = 0.0;
};

// Statistics of a swath record (no points: all 0).
SSwathStatistics SwathStatistics(const FPL_Swath* swath);

// The smallest distance from the point to the swath's segments; null for a
// swath of fewer than two points.
double DistanceToSwath(const FPL_Swath* swath, const ENUPoint& point);

// Whether a local point is usable: finite and not null.
bool LocalPointUsable(const ENUPoint& p);

// Reads of the library's state under its lock (another thread may be
// changing it); callers may hold the lock already.
inline int LockedPattern()
{
    FPL_ScopedLock lock;
    return FPL_GetPattern();
}
inline double LockedSwathWidth()
{
    FPL_ScopedLock lock;
    return FPL_GetSwathWidth();
}
inline FPL_SwathId LockedCurrentSwath()
{
    FPL_ScopedLock lock;
    return FPL_GetCurrentSwath();
}
inline bool LockedPauseSet(ENUPoint* pause = nullptr)
{
    FPL_ScopedLock lock;
    const bool set = FPL_PausePositionIsSet();
    if (set && pause)
        *pause = FPL_GetPausePosition();
    return set;
}

#endif
