// The library-wide state: the field record, the pattern table, the plain
// settings, initialisation and pattern selection.
#pragma once

#include "FPLTypes.h"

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

short FPL_Init();
bool FPL_IsInitialised();
short FPL_SetPattern(unsigned code);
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
