// Geometry of curved paths for the guidance step: the nearest point on a
// swath's spline (Newton's method on the squared distance), a circular arc
// fitted through two swath points, and the pivot circle.
#pragma once

#include "libs/fpl/swaths/FPLSpline.h"
#include "libs/fpl/base/FPLTypes.h"

struct FPL_ArcFit
{
    int16_t key; // free for the caller: the segment the arc was fitted for
    bool valid;
    ENUPoint centre;
    double radius;
    double turn; // +1 right (clockwise), -1 left
};

// The search and evaluation write XTE (positive right of the path),
// PathRadius (positive for a right turn, null beyond 999 m), PathHeading and
// PathPoint of the record.
void FPL_GuideAlongSpline(short segment, const ENUPoint* position, FPL_GuidanceInfo* result);
void FPL_GuideAlongSwathSpline(short segment, const ENUPoint* position, const FPL_SplineData* spline,
                               FPL_GuidanceInfo* result);
void FPL_EvaluateSwathSpline(short segment, double s, const ENUPoint* position, const FPL_SplineData* spline,
                             FPL_GuidanceInfo* result);

void FPL_FitArc(FPL_ArcFit* arc, const FPL_SwathPoint* a, const FPL_SwathPoint* b);

double FPL_PivotHeading(const FPL_VehicleFix* fix);
void FPL_PivotNearestPoint(ENUPoint* out, const FPL_VehicleFix* fix);

// The single-spline pattern: its source swath, guidance method (1 fitted
// arcs, 2 spline, else straight segments), spline and arc cache.
struct FPL_SplinePatternState
{
    FPL_Swath* source;
    int16_t sourceNumber;
    int16_t method;
    int16_t fallbackMethod; // 1 = fitted arc beyond the ends of the spline
    FPL_SplineData spline;
    FPL_ArcFit arc;
};
extern FPL_SplinePatternState _fpl_SplinePattern;

// No source with a point count of 2 or less.
void FPL_SetSplineSource(int16_t number, int16_t count, FPL_Swath* swath, int16_t method);
int16_t FPL_GetSplineMethod();
void FPL_InvalidateSplineArc();
