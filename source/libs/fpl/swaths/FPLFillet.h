// Corner filleting: the smoothing step of swath-builder set 0. Sharp corners
// of a path are replaced by a short fillet (tangent point in, a point near
// the middle of the arc, tangent point out) that a vehicle with the field's
// turn radius can follow; narrow zig-zags lose their middle points.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Rebuilds path in place. With densifyFirst and the minimum point
// separation in force the path is thinned first; with curve smoothing off
// nothing else happens. On no heap room the path stays as it was.
void FPL_FilletCorners(FPL_Swath* path, bool densifyFirst);
