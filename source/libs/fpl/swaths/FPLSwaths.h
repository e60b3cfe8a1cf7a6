// Swath tables, swath access by id, and the current swath.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

extern FPL_Swath _fpl_MainSwath[kFPLMainSwathTableSize];   // number + 1024
extern FPL_Swath _fpl_HeadlandSwath[kFPLHeadlandTableSize]; // headland number - 1
extern FPL_Swath _fpl_BoundarySwath;
extern FPL_Swath _fpl_InfillBoundary;
extern bool _fpl_BoundaryOutlineSet;

// Current-swath and tracking state shared with the guidance step.
extern FPL_SwathId _fpl_CurrentSwathId;
extern FPL_SwathId _fpl_RequestedSwathId;
struct FPL_SwathRange
{
    FPL_SwathId lowHeadland;
    FPL_SwathId highHeadland;
    FPL_SwathId lowMain;
    FPL_SwathId highMain;
};
extern FPL_SwathRange _fpl_SwathRange;
extern int16_t _fpl_SegmentHint[2];
extern int32_t _fpl_TravelDirection; // 2 = against the point order
extern long _fpl_DirectionTimer;

// The pattern generators, installed by FPL_Init; a missing one means the
// pattern has no such swath yet.
struct FPL_SwathGenerators
{
    FPL_Swath* (*parallelLine)(int16_t number);
    void (*boundedSwaths)();
    FPL_Swath* (*equidistantCurve)(short number);
    FPL_Swath* (*pivotSwath)(int16_t number);
    FPL_Swath* (*headlandSwath)(int16_t index);
    void (*buildInfillBoundary)();
};
extern FPL_SwathGenerators _fpl_SwathGenerators;

bool FPL_SwathIdsEqual(FPL_SwathId a, FPL_SwathId b);
// Frees the record's point block (when it lies in the heap) and empties it.
void FPL_EmptySwath(FPL_Swath* s);

// The record of the swath, made when missing; null when it cannot exist.
// Takes the library lock unless the calling thread holds it already (and
// then keeps the record valid while it goes on using it).
FPL_Swath* FPL_GetSwath(FPL_SwathId id);
bool FPL_SwathExists(FPL_SwathId id);
FPL_Swath* FPL_GetMainSwathRecord(int16_t number);
FPL_Swath* FPL_GetHeadlandSwathRecord(int16_t index);
FPL_Swath* FPL_GenerateMainSwath(int16_t number);
FPL_SwathId FPL_SetCurrentSwath(FPL_SwathId id);
FPL_SwathId FPL_GetCurrentSwath();
void FPL_SetCurrentSwathId(FPL_SwathId id);
FPL_SwathId FPL_GetPendingSwath();
void FPL_NoteSwath(FPL_SwathId id);
void FPL_ClearMainSwaths();
void FPL_ClearHeadlandSwaths();
void FPL_DeleteMainSwath(int16_t number);
short FPL_DeleteSwath(FPL_SwathId id);
FPL_Swath* FPL_GetBoundarySwath();
bool FPL_HasBoundary();
int16_t FPL_GetBoundaryPointCount();
ENUPoint FPL_GetBoundaryPoint(int16_t index);
FPL_Swath* FPL_GetInfillBoundary();
bool FPL_HasInfillBoundary();
void FPL_ClearBoundaries();
// The current swath, the swath range, the segment hints, the travel
// direction and the request back to nothing known (part of the guidance
// state reset, FPL_ResetGuidanceState).
void FPL_ResetSwathTracking();
bool FPL_TravelsWithPoints();
bool FPL_SelectFirstHeadland();
bool FPL_SelectLastHeadland();
bool FPL_SelectFirstMainSwath();
bool FPL_SelectLastMainSwath();
FPL_Swath* FPL_CopyRemainingSwath();

// Segment hints of the guidance point and of the antenna on the current
// swath (the cross-track search starts from them).
short FPL_GetSegmentHint();
void FPL_SetSegmentHint(short hint);
short FPL_GetAntennaSegmentHint();
void FPL_SetAntennaSegmentHint(short hint);

// The current swath record, plain accessors without the lock.
FPL_Swath* FPL_GetCurrentSwathRecord();
void FPL_SetCurrentSwathRecord(FPL_Swath* swath);
