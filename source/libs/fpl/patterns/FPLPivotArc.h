// Small updates made while the vehicle drives: whether the recorded path
// looks like a pass around a centre pivot, whether the vehicle has left (and
// come back to) the start of a loop being recorded, and the host's
// generation callback.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Shape of the recorded path: 1 a usable pivot arc, 0 not decided (short
// or straight), -1 too tight (radius under four swath widths), -2 more than
// a full turn. An arc longer than two swath widths raises the headland
// changed flag.
int16_t FPL_ClassifyPivotArc();

// Loop-start proximity with hysteresis (the proximity point and radii of the
// vehicle unit). Leaving sets the vehicle-away flag and the headland changed
// flag; coming back clears it and raises the changed and loop-returned
// flags. Returns the vehicle-away flag; nothing changes while no loop start
// point is set.
bool FPL_UpdateLoopStartProximity(FPL_VehicleFix* fix);

// The host's callback, told the expected point count before a swath is
// built from a recording or a ring. Null means none.
typedef void (*FPL_GenerationCallbackFn)(int32_t count);
void FPL_SetGenerationCallback(FPL_GenerationCallbackFn fn);
FPL_GenerationCallbackFn FPL_GetGenerationCallback();
// Calls the callback (when one is set) with count.
void FPL_NotifyGeneration(int32_t count);
