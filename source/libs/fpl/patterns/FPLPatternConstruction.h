// Making a pattern from what the driver has given: the A-B line from the A
// and B points (or A and a heading), the headland rings and the field
// boundary from a recorded field edge, the infill boundary inside the
// innermost headland, and the first curve of a curve pattern from a
// recorded path. Every further swath is generated on demand from these.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Builders of patterns made by other units, installed by FPL_Init. While
// one is unset, a pattern that needs it is built without that step (the
// first curve stays in its slot for the generator to take later).
extern void (*_fpl_MakeContourSwathsHook)();
extern void (*_fpl_MakeSpiralHook)();
extern void (*_fpl_MakeFreeformFromRecordingHook)(short mainSlot);

// Takes the library lock (the caller must not hold it). Builds the pattern
// from the A/B points and the recorded path; true when the pattern is built
// (PatternBuilt). On success the recorded path is emptied; on failure it is
// left for another try.
bool FPL_MakePattern();

// The following run under the caller's library lock.

// Builds the infill boundary (the inner edge of the innermost headland)
// when it has no points yet and the innermost headland exists. A boundary
// whose inward offset turned inside out is kept with a count of 1, which
// every point-in-polygon test treats as absent.
void FPL_MakeInfillBoundary();
// Builds headland 1 (and the boundary swath when there is none) from the
// recorded field edge; false when headland 1 could not be made.
bool FPL_MakeHeadlands();
// Builds the first main swath of a curve pattern from the recorded path and
// runs the pattern's own generator; false when no usable curve came out.
bool FPL_MakeMainCurve();

// Turning sense of a ring: +1 clockwise, -1 anticlockwise (seen from above,
// by the sign of its enclosed area), 0 for fewer than 3 points or no area.
short FPL_RingTurningSense(const FPL_Swath* ring);
