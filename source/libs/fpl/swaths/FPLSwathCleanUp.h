// The clean-up every generated swath gets after its offset, and resampling
// a swath to a new point spacing. Callers hold the library lock.
#pragma once

#include "FPLTypes.h"

// When set, offset results are resampled at the minimum point separation
// (the headland generator sets it around each ring's offset).
extern char _fpl_ResampleAfterOffset;
void FPL_SetResampleAfterOffset(char value);

// A host's extra pass over every cleaned-up swath (none by default).
extern void (*_fpl_SwathPostProcessHook)(FPL_Swath* swath);

// Cuts out self-crossing loops no longer than 2 pi x 2W (open paths only: a
// closed ring's crossings are the ring offset's business, and the open-path
// test would take the ring's own closure for a loop), runs the post-process
// hook, resamples at `spacing` when a density step other than the linear
// default is installed, and refreshes the geometry.
void FPL_CleanUpSwath(FPL_Swath* swath, double spacing);
// The same loop cut, then the linear density step at `spacing` (thinOnly
// when `option` is non-zero) and the installed one when it differs, then a
// geometry refresh. True while the swath keeps at least two points.
bool FPL_ResampleSwath(FPL_Swath* swath, double spacing, int option);

// The library's offset (FPL_OffsetSwath, mode 1 cleaning first), then, when
// it succeeded and the switch is set, the resampling at the minimum point
// separation. FPL_Init installs it as the offset hook _fpl_OffsetSwath.
short FPL_OffsetAndResample(FPL_Swath* swath, double distance, int mode);
