// A short list of named points, each with a radius; the guidance step
// reports the one whose circle the test point has entered most deeply.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

constexpr unsigned kFPLMaxNamedPoints = 99;

struct FPL_NamedPoint
{
    ENUPoint position;
    double radius;
    char name[10]; // bounded copy, not terminated when 10 characters long
    int32_t inside;
};

// Only appending: index must equal the count, radius above 0.
bool FPL_AddNamedPoint(uint32_t index, LLAPoint position, double radius, const char* name);
bool FPL_DeleteNamedPoint(uint32_t index);
FPL_NamedPoint* FPL_GetNamedPoint(uint32_t index);
int16_t FPL_GetNamedPointCount();
void FPL_ClearNamedPoints();
void FPL_CheckNamedPoints(const ENUPoint* position, double heading, FPL_GuidanceInfo* record);

// Used when the field origin moves: every named point to geodetic form
// (longitude in east, latitude in north) and back.
void FPL_NamedPointsToGeodetic();
void FPL_NamedPointsToLocal();
