// The recorded path (up to 2600 local points, thinned as it grows), the
// recording settings, the boundary made from a recording, and the pause
// position.
#pragma once

#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/base/FPLTypes.h"

// (The thinning bookkeeping and the minimum point separation are part of
// the library state, FPLState.h.)
extern bool _fpl_BoundaryRecorded; // the boundary swath and infill boundary hold data

// Steps of the patterns above this part (the FreeForm pass end, the
// loop-start proximity of the headland patterns), installed by FPL_Init;
// while unset the recording and the guidance step skip them.
extern bool (*_fpl_FreeformUTurnCheck)();
extern void (*_fpl_FreeformUTurnHandle)();
extern bool (*_fpl_ProximityWatch)(FPL_VehicleFix* fix);

void FPL_SetDataReduction(double limit, int16_t interval, int16_t separation);
void FPL_SetLoggingLimits(float minimumTime, double minimumDistance);
float FPL_GetLogTimeMin();
void FPL_UseMinPointSeparation(bool on);

bool FPL_RecordPathPoint(FPL_VehicleFix* fix);
// The recording step on any buffer of kFPLRecordedPathSize points.
bool FPL_RecordPoint(int16_t* count, ENUPoint* buffer, int16_t* anchor, int16_t* counter, float* lastTime,
                     FPL_VehicleFix* fix, double* length);
// In-place thinning: 0 points dropped (or nothing to do), -2 nothing
// dropped, -3 two near points were left and the second was removed.
short FPL_ReducePath(int16_t* count, ENUPoint* buffer, int16_t* anchor, int16_t* counter);
short FPL_ReduceRecordedPath();
// (FPL_ClearRecordedPath is declared with the library state.)
bool FPL_RemoveLastRecordedPoint();
int16_t FPL_GetRecordedPointCount();
double FPL_GetRecordedLength();
ENUPoint FPL_GetRecordedPoint(int16_t index);

void FPL_ClearBoundary();
bool FPL_CloseBoundary();

bool FPL_SetPausePosition(FPL_VehicleFix* fix);
ENUPoint FPL_GetPausePosition();
// The pause point and heading when both are set; false otherwise.
bool FPL_GetPause(ENUPoint* point, double* heading);
bool FPL_PausePositionIsSet();
short FPL_ClearPausePosition();
