// Plain records and constants of the guidance path library.
//
// Every coordinate is a double; 1e308 marks an unset value and the library
// treats anything at or above 1e38 as unset. Headings are radians measured
// clockwise from north.
#pragma once

#include <cstdint>

constexpr double kFPLNullDouble = 1e308;
constexpr float kFPLNullFloat = 1e38f;

constexpr double kFPLPi = 3.141592653589793;
constexpr double kFPLTwoPi = 6.283185307179586;
constexpr double kFPLHalfPi = 1.5707963267948966;
constexpr double kFPLDegreesPerRadian = 57.29577951308232;

// Swath tables: main swath n lives at index n + 1024.
constexpr int kFPLMainSwathTableSize = 2052;
constexpr int kFPLMainSwathsInUse = 2049;
constexpr int kFPLMainSwathIndexOfZero = 1024;
constexpr int kFPLHeadlandTableSize = 53;
constexpr int kFPLHeadlandsInUse = 50;
constexpr int kFPLRecordedPathSize = 2600;

// Local east/north/up metres.
struct ENUPoint
{
    double east;
    double north;
    double up;
};

// Latitude and longitude in degrees (radians where a routine says so),
// altitude in metres.
struct LLAPoint
{
    double latitude;
    double longitude;
    double altitude;
};

constexpr ENUPoint kFPLNullENU = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
constexpr LLAPoint kFPLNullLLA = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};

// One point of a swath. The first three fields match ENUPoint so a swath
// point can be passed wherever a point is expected.
struct FPL_SwathPoint
{
    double east;
    double north;
    double up;
    double heading;     // to the next point
    double backHeading; // from this point back to the previous one
    double length;      // to the next point
};

// Swath id kinds.
enum : int32_t
{
    eSwathNone = 0,
    eSwathMain = 1,
    eSwathCurvedMain = 2,
    eSwathHeadland = 3,
    eSwathBoundary = 4
};

struct FPL_SwathId
{
    int16_t number;
    int32_t kind;
};

constexpr FPL_SwathId kFPLNullSwathId = {0, 0};

// A swath record. The point block comes from the library's private heap.
// EndMid holds the midpoint between the first and the last point of an open
// swath (null with fewer than two points).
struct FPL_Swath
{
    int16_t PointCount;
    FPL_SwathPoint* pPoint;
    double Length;
    double EndMid[3];
};

constexpr FPL_Swath kFPLEmptySwath = {0, nullptr, 0.0, {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble}};

// Nature of a fix's local position.
enum : int32_t
{
    eAntennaPos = 0, // as received at the antenna
    eBoomPos = 1,    // antenna offset already applied
    eDirectPos = 2   // taken as it is, no offset and no checks
};

// The fix record handed to the vehicle update; the update writes back into it.
struct FPL_VehicleFix
{
    LLAPoint position; // degrees; a null longitude means no fix
    double heading;    // radians, null when the receiver gives none
    double speed;      // km/h
    ENUPoint local;    // passed null (up = null) so that the update computes it
    int32_t _enu_Nature;
};

// The guidance record the guidance step fills for every fix. Cross-track
// values are positive to the right of the direction of travel.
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
