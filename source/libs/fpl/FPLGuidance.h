// The guidance step: for every fix, where the vehicle is relative to the
// current swath (cross-track, look-ahead, path heading, segment and swath
// ends, flags, travel direction, tight turn and named point ahead).
//
// Cross-track values are positive to the right of the direction of travel:
// they are computed against the swath's point order and negated when the
// vehicle drives against it.
#pragma once

#include "FPLTypes.h"

struct FPL_GuidanceInfo
{
    double LookAheadXTE;
    double Spare0;
    double XTE;
    double AntennaLookAheadXTE;
    double AntennaXTE;
    int32_t Direction; // 0 unknown, 1 with the point order, 2 against it
    bool OnSwath;
    bool OutsideInfill;
    bool InsideBoundary;
    double PathRadius; // positive for a right turn, null on straight paths
    double SegmentLength;
    double PathHeading;
    ENUPoint PathPoint;
    double SegmentAlong;
    double SegmentToGo;
    double SegStartDist;
    double SegStartBearing;
    double SegStartRelBearing;
    double Spare1;
    double SegEndDist;
    double SegEndBearing;
    double SegEndRelBearing;
    double Spare2;
    double StartDist;
    double StartBearing;
    double StartRelBearing;
    double EndDist;
    double EndBearing;
    double EndRelBearing;
    double InfillAhead; // 999 inside, -999 outside, null without infill boundary
    double Spare3;
    double Spare4;
    int16_t NamedPointIndex;
    double NamedPointDist;
    double NamedPointBearing;
    double NamedPointRelBearing;
    bool TightTurn;
    double TightTurnDist;
    double TightTurnAngle;
    ENUPoint TightTurnPoint;
};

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
