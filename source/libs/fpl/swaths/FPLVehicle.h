// The vehicle state the library works from (position, heading, speed), the
// motion filter that checks receiver heading and speed against the distance
// travelled, and the proximity test against one marked point.
//
// Speeds: the fix record carries km/h; the vehicle state and every
// comparison inside the filter use m/s.
#pragma once

#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/base/FPLTypes.h"

struct FPL_VehicleState
{
    ENUPoint position;
    double heading; // radians
    double speed;   // m/s
    ENUPoint previous;
    float lastAcceptedTime; // seconds of the day, kFPLNullFloat when none
    float timeOfDay;
    bool headingCheck;
};

// A consistent copy of the vehicle state; safe from any thread.
FPL_VehicleState FPL_GetVehicleState();
ENUPoint FPL_GetVehiclePosition();
double FPL_GetVehicleHeading();
double FPL_GetVehicleSpeed();

void FPL_SetMotionParameters(float minimumSpeed, double interpolationDistance, float minimumInterval);
void FPL_GetMotionParameters(float* minimumSpeed, double* interpolationDistance, float* minimumInterval);
void FPL_DisableHeadingCheck();
void FPL_EnableHeadingCheck();
void FPL_SetTimeOfDay(float seconds);
bool FPL_UpdateVehicleState(FPL_VehicleFix* fix);
bool FPL_ApplyAntennaOffset(FPL_VehicleFix* fix);
bool FPL_SetVehicleFix(FPL_VehicleFix* fix);
void FPL_MoveOrigin(LLAPoint position);
int FPL_CheckVersion(int major, int minor);
// (FPL_SetSmoothCurves and _fpl_smoothCurves are part of the library state.)
extern double _fpl_InterpolationDist; // metres moved before positions give a heading

// Proximity to a marked point, with hysteresis between two radii.
void FPL_SetProximityRadii(double inner, double outer);
void FPL_SetProximityPoint(const ENUPoint* point);
ENUPoint FPL_GetProximityPoint();
double FPL_GetProximityRadius();
bool FPL_IsNearProximityPoint(const ENUPoint* position);
bool FPL_SetVehicleFixAndMark(FPL_VehicleFix* fix);
