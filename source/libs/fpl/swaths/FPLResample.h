// Linear resampling of a swath to an exact spacing along its path.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Places a point every `spacing` metres of path length (the spacing is
// raised to half the minimum point separation when that is larger), keeping
// the first and last input points; the points lie on the input segments.
// The new length is (count - 2) spacings plus the last segment. The heading
// and length fields of the new points are null until the caller updates
// the geometry. A zero-length path, an unusable spacing or no room on the
// heap leaves the swath as it was. thinOnly is ignored; it is there so that
// the function fits the density slot.
void FPL_GenerateLinearConstantDensity(FPL_Swath* swath, double spacing, bool thinOnly);
