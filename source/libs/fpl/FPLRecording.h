// The recorded path (up to 2600 local points, thinned as it grows), the
// recording settings, the boundary made from a recording, and the pause
// position.
#pragma once

#include "FPLTypes.h"

extern int16_t _fpl_reducedUpTo;            // last point a thinning has fixed
extern int16_t _fpl_RecordReductionCounter; // points recorded since the last thinning
extern int16_t _fpl_RecordAnchor;           // where the next thinning of the recorded path starts
extern bool _fpl_useMinPointSeparation;
extern int16_t _fpl_minPointSeparation; // whole metres
extern bool _fpl_BoundaryRecorded;      // the boundary swath and infill boundary hold data

// Pieces that belong to other patterns, installed by them; while unset the
// recording and the guidance step skip them.
extern bool (*_fpl_FreeformUTurnCheck)();
extern void (*_fpl_FreeformUTurnHandle)();
extern bool (*_fpl_ProximityWatch)(FPL_VehicleFix* fix);
extern short (*_fpl_ReduceSwathPointsHook)(FPL_Swath* swath, bool shrink);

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
bool FPL_PausePositionIsSet();
short FPL_ClearPausePosition();
