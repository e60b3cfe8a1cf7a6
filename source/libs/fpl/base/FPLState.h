// The library-wide state: the field record, the pattern table, the
// recording and swath-building settings, the small headland state and the
// plain setters and getters of all of them. Everything here is data that
// the whole library reads; nothing here calls into the rest of the library
// (start-up and pattern selection, which reset all of it, live in
// FPLLibrary.h).
#pragma once

#include "libs/fpl/base/FPLTypes.h"

enum : int32_t
{
    ePTRN_PARALLEL_AB = 0,
    ePTRN_HEADLAND_AB_AUTO = 2,
    ePTRN_EQUIDISTANT_CURVES = 4,
    ePTRN_PIVOT_ACB_AUTO = 6,
    ePTRN_FREEFORM = 8
};

// Main-swath shapes of the pattern table.
enum : int16_t
{
    eShapeNone = 0,
    eShapeStraight = 1,
    eShapeContour = 2,
    eShapeCurves = 3,
    eShapePivot = 4,
    eShapeSingleSpline = 100
};

struct FPL_PatternRow
{
    int16_t code;
    char name[32];
    int16_t headlands;
    int16_t shape;
    int16_t spare;
};

constexpr int kFPLPatternTableSize = 20;
extern FPL_PatternRow _fpl_PatternTable[kFPLPatternTableSize];

struct FPL_Field
{
    int32_t Pattern;
    bool PatternDefined;
    bool PatternBuilt;
    int16_t NumberOfHeadlands;
    int16_t HeadlandsInUse; // headland bookkeeping of the headland and FreeForm builders
    ENUPoint PointA;
    ENUPoint PointB;
    double ABHeading;
    double ABLength;
    ENUPoint ReferencePoint;
    ENUPoint PausePoint;
    double PauseHeading;
    FPL_SwathId PauseSwath;
    bool PatternReset;
    double FieldPerimeter;
    double FieldArea;
    int32_t AccessPathPeriod;
    double CrossHeading;
    double SwathWidth;
    double SmoothedTurnRadius;
    double AntennaOffsetBearing;
    double AntennaOffsetDistance;
    double AntennaLateralOffset;
    double AccessPathWidth;
    int16_t RecordedPointCount;
    int32_t NextPointIsB;
    float RecordedTime;
    int16_t ABFlags;
    double RecordedLength;
    int32_t AccessPathFirstLine;
    FPL_Swath* CurrentSwathRecord;
};
extern FPL_Field _fpl_Field;

// Recording settings; DataReductionLimit is also the default tolerance of
// FPL_PointsNear.
struct FPL_Config
{
    double DataReductionLimit;
    int16_t ReductionInterval; // thin after more than this many new points; 0 off
    float LogTimeMin;          // seconds between recorded points
    double LogDistMin;         // metres between recorded points
};
extern FPL_Config _fpl_Config;

// The recorded path (boundary, base-swath and FreeForm recordings).
extern ENUPoint _fpl_RecordedPath[kFPLRecordedPathSize];

// Pattern shift: east and north added to fix positions, distance, heading.
struct FPL_PatternShift
{
    double east;
    double north;
    double distance;
    double heading;
};
extern FPL_PatternShift _fpl_PatternShift;
extern double _fpl_ShiftStep;
extern int32_t _fpl_LookAheadMode;
extern double _fpl_GuidanceLookAhead;
extern double _fpl_TestLookAhead;
extern int16_t _fpl_SwathStep;
extern int32_t _fpl_AccessPathGuideTo;
extern int32_t _fpl_AccessPathFirstGroup;

// Recorded-path thinning bookkeeping (the recording and the swath point
// reduction share it).
extern int16_t _fpl_reducedUpTo;            // last point a thinning has fixed
extern int16_t _fpl_RecordReductionCounter; // points recorded since the last thinning
extern int16_t _fpl_RecordAnchor;           // where the next thinning of the recorded path starts

// Minimum point separation in whole metres (set with the data-reduction
// settings) and its switch: the density steps use the separation always,
// the offset, the point reduction and the smoothing steps only while the
// switch is on.
extern int16_t _fpl_minPointSeparation;
extern bool _fpl_useMinPointSeparation;

// Curve smoothing (corner filleting, curvature limiting) on or off.
extern int _fpl_smoothCurves;
void FPL_SetSmoothCurves(bool on);

// Headland state kept by the loop-start proximity test and the pivot arc.
struct FPL_HeadlandStateRecord
{
    unsigned char VehicleAway;  // the vehicle has left the loop start point
    unsigned char Changed;      // change notice for the host
    unsigned char LoopReturned; // event: back at the loop start point
    unsigned char BuildRequest; // the rings are to be built
    void* UserData;             // kept for the host, never read here
};
extern FPL_HeadlandStateRecord _fpl_HeadlandState;

int16_t FPL_GetNumberOfHeadlands();
int FPL_ResetHeadlandFlags(int x);
void FPL_SetHeadlandChanged(bool on);
bool FPL_GetHeadlandChanged();
void FPL_SetHeadlandBuildRequest(bool on);
bool FPL_GetHeadlandBuildRequest();
unsigned char FPL_TakeLoopReturned();
void* FPL_SetHeadlandUserData(void* p);

// Fills the pattern table with its rows (start-up).
void FPL_FillPatternTable();
int32_t FPL_GetPattern();
// Row of the current pattern; null when the code has no row.
const FPL_PatternRow* FPL_CurrentPatternRow();
int16_t FPL_CurrentShape();
bool FPL_PatternHasHeadlands();

bool FPL_IsPatternDefined();
double FPL_GetABHeading();
double FPL_GetABLength();
double FPL_GetCachedFieldArea();
double FPL_GetCachedFieldPerimeter();
short FPL_SetImplementGeometry(double width, double lateral, double foreAft, double turnRadius);
double FPL_GetSwathWidth();
short FPL_SetAntennaLateralOffset(double offset);
short FPL_SetLookAhead(int32_t mode, double guidance, double test, int16_t swathStep);
void FPL_SetAccessPaths(double width, int period, int firstGroup, int firstLine);
void FPL_GetAccessPaths(double* width, int* period, int* firstGroup, int* firstLine);
void FPL_SetAccessPathGuideTo(unsigned mode);
unsigned FPL_GetAccessPathGuideTo();
void FPL_ResetPatternShift();
void FPL_SetShiftStep(float metres);
void FPL_SetNumberOfHeadlands(int16_t n);
void FPL_ClearRecordedPath();
