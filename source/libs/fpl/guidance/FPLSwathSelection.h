// Which swath the vehicle is on: when the driver turns onto a new pass the
// guidance switches to the swath under the vehicle. Straight A-B lines are
// numbered by their offset from the A-B line, headlands by how many swath
// widths the vehicle is inside the outer headland, equidistant curves by
// stepping from the current curve; contour, pivot and FreeForm patterns ask
// their own generators.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Pieces of the contour, pivot and FreeForm generators the selection asks,
// installed by FPL_Init. While one is unset, its pattern selects nothing by
// position.
// The contour generator's current swath number; false when it has none.
extern bool (*_fpl_ContourSwathNumberHook)(int16_t* number);
// Whether the contour generator lets the selection fall back to the
// previous contour swath.
extern bool (*_fpl_ContourPreviousEnabledHook)();
// Writes the id of the FreeForm swath for a position and heading.
extern void (*_fpl_SelectFreeformSwathHook)(FPL_SwathId* result, const ENUPoint* position, double heading);
// Writes the id of the pivot ring for a position and sets the radius the
// guidance follows.
extern void (*_fpl_SelectPivotSwathHook)(FPL_SwathId* result, const ENUPoint* position);
// Exchanges the FreeForm pattern's two guesses and makes the other one
// current; false when it cannot.
extern bool (*_fpl_SwapFreeformGuessesHook)();

// Takes the library lock (the caller must not hold it) and selects the
// swath for the fix. stayOnKind (while the current swath is a main swath)
// keeps the selection off the headlands. Returns the id made current, or
// {0, 0} when none was (the candidate is then the pending swath id, for the
// caller to generate).
FPL_SwathId FPL_SelectSwathByPosition(FPL_VehicleFix* fix, bool stayOnKind);
// The selection itself, under the caller's library lock.
void FPL_SelectSwath(FPL_SwathId* result, FPL_VehicleFix* fix, bool stayOnKind);
// Copies a swath of at least 2 points into the slot of its id (main swath
// kinds 1 and 2, headland kind 3) and makes the copy current. The slot owns
// its copy. Returns the id, or {0, 0} when nothing was installed. Takes the
// library lock unless the calling thread holds it.
FPL_SwathId FPL_InstallSwath(FPL_SwathId id, const FPL_Swath* source);

// Next and previous swath: a straight pattern steps along the swath range
// (headlands by one, main swaths by the swath step); the contour and
// FreeForm patterns, once a pass is stored, make the other candidate for
// the next pass current. The curve, pivot and single-spline patterns
// refuse. True when the swath asked for became current.
bool FPL_SelectNextSwath();
bool FPL_SelectPreviousSwath();
