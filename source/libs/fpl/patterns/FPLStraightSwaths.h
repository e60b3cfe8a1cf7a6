// Straight parallel swaths of the unbounded A-B pattern: the line's heading
// and length, line ends that follow the vehicle, swath n built on demand as
// a two-point line, swath numbers against sideways distances (with access
// paths), and the U-turn test that sets B from a recording.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

extern double _fpl_LineExtensionAhead;  // metres beyond B (may be negative)
extern double _fpl_LineExtensionBehind; // metres back beyond A

void FPL_ResetLineExtensions();
void FPL_SetLineHeadingAndLength(double heading, double length);
// Ends only ever move outwards.
bool FPL_ExtendLineToVehicle(FPL_VehicleFix* vehicle);
// The end in the direction of travel follows the vehicle, out or in.
bool FPL_StretchLineToVehicle(FPL_VehicleFix* vehicle);
// Takes A and B as the base line: heading, length (with the extensions),
// the heading in which swath numbers grow, and the defined flag. False when
// A or B is unset or they coincide.
bool FPL_DefineStraightBaseLine();
FPL_Swath* FPL_GenerateStraightSwath(short n);
double FPL_SwathOffset(int n);
int FPL_SwathNumberAtOffset(double d);
bool FPL_DetectLineUTurn(bool setB);
