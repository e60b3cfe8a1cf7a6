// Headland rings: ring 0 is the recorded field loop, every further ring is
// the one before it moved one swath width inward, generated on demand in
// order. Also the small headland state kept by the loop-start proximity
// test. Callers hold the library lock while rings are generated.
#pragma once

#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/base/FPLTypes.h"

// (The headland state record, the number of headlands and their small
// accessors are part of the library state, FPLState.h.)

FPL_Swath* FPL_GenerateHeadlandSwath(int16_t n);
FPL_Swath* FPL_GetHeadlandSwath(int16_t n);
short FPL_ResampleHeadlandBase();
