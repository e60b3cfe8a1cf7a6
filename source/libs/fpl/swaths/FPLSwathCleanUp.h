// The clean-up every generated swath gets after its offset, and resampling
// a swath to a new point spacing. Callers hold the library lock.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// When set, offset results are resampled at the minimum point separation
// (the headland generator sets it around each ring's offset).
extern char _fpl_ResampleAfterOffset;
void FPL_SetResampleAfterOffset(char value);

// The clean-up of a generated swath: self-crossing loops no longer than
// 2 pi x 2W cut out (open paths only), the smoothing step of the selected
// builder set (corner filleting or curvature limiting, thinning first),
// the density step's thinning pass at `spacing` when it is not the linear
// default, and the geometry refreshed (FPL_SmoothSwath).
void FPL_CleanUpSwath(FPL_Swath* swath, double spacing);
// The same loop cut, then the linear density step at `spacing` (thinOnly
// when `option` is non-zero) and the installed one when it differs, then a
// geometry refresh. True while the swath keeps at least two points.
bool FPL_ResampleSwath(FPL_Swath* swath, double spacing, int option);

// The library's offset (FPL_OffsetSwath, mode 1 cleaning first), then, when
// it succeeded and the switch is set, the resampling at the minimum point
// separation. FPL_Init installs it as the offset hook _fpl_OffsetSwath.
short FPL_OffsetAndResample(FPL_Swath* swath, double distance, int mode);
