// Pieces of the swath offsetting unit that the pattern generators call.
// The offset itself is _fpl_OffsetSwath (FPLSwathGeometry.h); the clean-up
// and the resample-after-offset switch are reached through these two, set
// by the offsetting unit. While unset, clean-up only refreshes the swath's
// headings and lengths, and there is no switch to flip.
#pragma once

#include "FPLTypes.h"

extern void (*_fpl_CleanUpSwathHook)(FPL_Swath* swath, double spacing);
extern char* _fpl_ResampleAfterOffsetSwitch;

// Clean-up through the hook, or a geometry refresh without one.
void FPL_CleanUpGeneratedSwath(FPL_Swath* swath, double spacing);
