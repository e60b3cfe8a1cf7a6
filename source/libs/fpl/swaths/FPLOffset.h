// Moving a swath sideways: arcs round the outside of bends, mitre points on
// the inside, loops cut out afterwards. Positive distances move left of the
// direction of travel; rings are made clockwise first, so that on a ring a
// positive distance moves outwards.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// 0 done; -1 no swath, no points or no block; -2 too few points before or
// after the offset; -13 no room on the library heap. On failure the swath is
// left empty and its old points freed. Never stops the program.
short FPL_OffsetSwath(FPL_Swath* swath, double distance, bool cleanFirst);
// The core of FPL_OffsetSwath: 0 done, -1 too few points or nothing
// produced, -13 no room.
short FPL_OffsetPoints(FPL_Swath* swath, double distance);
// Largest angle one arc segment turns through for this offset distance.
double FPL_OffsetArcStep(double distance);

// Thins the swath (shrinking its block) and offsets it when it is a ring of
// at least 3 points. -99 no swath, distance 0 or not a ring; otherwise the
// offset's result. The geometry is recomputed whenever the result is not 0.
short FPL_OffsetClosedSwath(FPL_Swath* swath, double distance);
