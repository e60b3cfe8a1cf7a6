// Thinning a path to the points that carry its shape.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Drops every point within the default point tolerance of the line from the
// last kept point, keeping kept segments no longer than the minimum point
// separation while that is in force (1000 m on the boundary swath).
// 0 points dropped (or fewer than 2 points), -1 nothing left, -2 nothing
// dropped, -3 two near points were left and the second was removed.
// shrink: hand back a block much larger than the points left.
short FPL_ReduceSwathPoints(FPL_Swath* path, bool shrink);
