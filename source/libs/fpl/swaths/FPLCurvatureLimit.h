// Curvature limiting: the smoothing step of swath-builder set 1. The turn
// radius is estimated at every vertex from its two segments; a stretch the
// vehicle's minimum turn radius cannot follow becomes one point on an arc
// (or the straight chord of a hairpin), and a vertex where the curvature
// jumps next to a short segment is merged with its predecessor.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Rebuilds path in place. With densifyFirst and the minimum point
// separation in force the path is thinned first; with curve smoothing off
// nothing else happens. On no heap room the path stays as it was.
void FPL_LimitCurvature(FPL_Swath* path, bool densifyFirst);
// The same with an unused argument, for callers of the older form.
void FPL_LimitCurvature(FPL_Swath* path, int32_t unused, bool densifyFirst);

// The next point whose east is set, stepping from index in the given
// direction. On a ring indices wrap; on an open path stepping below 0 gives
// 0 and stepping to the count or beyond gives count - 1. After count steps
// without a valid point the last index reached is returned.
int FPL_NextValidPoint(const FPL_Swath* path, bool closed, bool forward, int index);
