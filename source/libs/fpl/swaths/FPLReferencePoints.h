// Reference points A and B that the driver marks to define a pattern.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

bool FPL_SetPointA(FPL_VehicleFix* fix);
bool FPL_SetPointB(FPL_VehicleFix* fix);
bool FPL_SetNextABPoint(FPL_VehicleFix* fix);
void FPL_ClearPointA();
void FPL_ClearPointB();
bool FPL_PointAIsSet();
bool FPL_PointBIsSet();
ENUPoint FPL_GetPointA();
ENUPoint FPL_GetPointB();
bool FPL_CopyPointAToB();
bool FPL_CanSetPointB(unsigned pattern, FPL_VehicleFix* fix, double distance);

// Defines the pivot from the marked points (the pivot pattern's builder,
// installed by FPL_Init). Without one, no pivot can be defined.
extern bool (*_fpl_DefinePivot)();
