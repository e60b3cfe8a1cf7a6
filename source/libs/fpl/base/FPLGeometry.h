// Plane geometry of the guidance path library: null tests, angle ranges,
// moving points, point against segment, distances, headings and frames.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// --- null values ----------------------------------------------------------
bool FPL_IsNull(double value); // value >= 1e38
bool FPL_PointIsNull(const ENUPoint* p);
double FPL_FloatToDouble(float value);
float FPL_DoubleToFloat(double value);
bool FPL_ValuesNear(double a, double b, double tolerance);
void FPL_SwapDoubles(double* a, double* b);
void FPL_Negate(double* value);
LLAPoint FPL_DegreesToRadians(LLAPoint p);
LLAPoint FPL_RadiansToDegrees(LLAPoint p);

// --- angles ---------------------------------------------------------------
// Angles outside [-99, 99] (nulls included) give kFPLNullDouble.
double FPL_WrapAngle(double angle, double base); // [base, base + 2pi)
double FPL_NormalizeHeading(double angle);       // [0, 2pi)
// One-argument wrap into [0, 2pi), the same as FPL_NormalizeHeading.
inline double FPL_WrapAngle(double angle) { return FPL_NormalizeHeading(angle); }
double FPL_NormalizeAngle(double angle);     // [-pi, pi), pi stays pi
double FPL_NormalizeLineAngle(double angle); // modulo pi, [-pi/2, pi/2]
double FPL_TurnAngle(double from, double to, bool clockwise);

// --- points and segments --------------------------------------------------
void FPL_ProjectPoint(const ENUPoint* from, double heading, double distance, ENUPoint* to);
double FPL_DistanceToHeadingSegment(const ENUPoint* origin, double heading, double length,
                                    const ENUPoint* point, short* where);
ENUPoint FPL_ToSegmentFrame(const ENUPoint* origin, double heading, double length,
                            const ENUPoint* point, short* where);
void FPL_DistanceToSegment(const ENUPoint* a, const ENUPoint* b, const ENUPoint* p, short* where,
                           double* squaredDistance, int* side);
void FPL_DistanceToLine(const ENUPoint* a, const ENUPoint* b, const ENUPoint* p, short* where,
                        double* signedDistance);
bool FPL_PointsEqual(const ENUPoint* a, const ENUPoint* b);
bool FPL_PointsWithin(const ENUPoint* a, const ENUPoint* b, double tolerance);
bool FPL_PointsNear(const ENUPoint* a, const ENUPoint* b, double tolerance);
// A tolerance not above 0 (or null) takes the library's default point
// tolerance, _fpl_Config.DataReductionLimit.

// --- distances, headings and frames ----------------------------------------
// These take any record that starts with east, north, up (ENUPoint,
// FPL_SwathPoint); the pointer forms are the ones the library uses.
double FPL_Distance3D(const ENUPoint* a, const ENUPoint* b);
double FPL_Distance2D(const ENUPoint* a, const ENUPoint* b);
double FPL_Distance2DSquared(const ENUPoint* a, const ENUPoint* b);
// Heading from one point to the other, 1e308 when they coincide exactly.
double FPL_Heading(const ENUPoint* from, const ENUPoint* to);

inline const ENUPoint* FPL_AsPoint(const FPL_SwathPoint* p) { return reinterpret_cast<const ENUPoint*>(p); }
inline ENUPoint* FPL_AsPoint(FPL_SwathPoint* p) { return reinterpret_cast<ENUPoint*>(p); }
// The same for a swath point held by reference.
inline const ENUPoint* FPL_Pt(const FPL_SwathPoint& p) { return FPL_AsPoint(&p); }

struct FPL_Frame
{
    ENUPoint origin;
    double angle;
};

FPL_Frame FPL_MakeFrame(ENUPoint origin, double angle);
ENUPoint FPL_ToFrame(const FPL_Frame& frame, ENUPoint point);

// The line frame laid along the guidance line A-B; mode 6 means defined.
struct FPL_LineFrameRecord
{
    unsigned char mode;
    ENUPoint origin;
    float heading;
    ENUPoint end;
    ENUPoint endInFrame;
};
extern FPL_LineFrameRecord _fpl_LineFrame;

void FPL_SetLineFrameMode(unsigned char mode);
void FPL_DefineLineFrame(const ENUPoint* a, const ENUPoint* b);
ENUPoint FPL_ToLineFrame(ENUPoint local);
ENUPoint FPL_FromLineFrame(ENUPoint inFrame);
double FPL_LineFrameCrossTrack(ENUPoint local);
double FPL_LineFrameSegmentDistance(ENUPoint inFrame, short* code);
