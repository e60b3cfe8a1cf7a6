// The guidance step: for every fix, where the vehicle is relative to the
// current swath (cross-track, look-ahead, path heading, segment and swath
// ends, flags, travel direction, tight turn and named point ahead).
//
// Cross-track values are positive to the right of the direction of travel:
// they are computed against the swath's point order and negated when the
// vehicle drives against it.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// (The guidance record FPL_GuidanceInfo is one of the plain records of
// FPLTypes.h.)

// The current and the previous guidance record. Written by the guidance
// step under the library lock.
extern FPL_GuidanceInfo _fpl_Guidance;
extern FPL_GuidanceInfo _fpl_PrevGuidance;

void FPL_ClearGuidanceInfo(FPL_GuidanceInfo* info);
// One guidance step for the fix (updated in place); out always gets a full
// record, the cleared one when there is nothing to guide along.
void FPL_GetGuidance(FPL_VehicleFix* fix, FPL_GuidanceInfo* out);
// The way back to the pause position instead of guidance along a swath.
void FPL_GetPauseGuidance(FPL_VehicleFix* fix, FPL_GuidanceInfo* out);
// A consistent copy of the current record.
FPL_GuidanceInfo FPL_GetCurrentGuidance();
bool FPL_GetOnSwath();
bool FPL_GetOutsideInfill();
bool FPL_GetInsideBoundary();
// Clears both records (the guidance-state reset).
void FPL_ResetGuidanceRecords();
// The guidance-state reset (field origin set up): no current swath, the
// swath range from the tables, look-ahead (4, 3.0, 7.0, 1), hints, travel
// direction and both guidance records cleared. Always 0.
short FPL_ResetGuidanceState();
// Whether the vehicle is past B. quick: farther than 0.4 W from B.
// Otherwise: farther than 0.9 W from B, on the line, and within 0.4 W of
// it by the smaller of the two cross-track values of the guidance record.
// False while B is released or not marked.
char FPL_PastPointB(const FPL_VehicleFix* vehicle, const FPL_GuidanceInfo* guidance, char quick);
