// Chord-length cubic spline through the points of a swath, one cubic per
// segment and axis, parameterised by the distance along the segment's
// chord; the resampling of a swath to a constant point spacing built on it.
// All spline arithmetic is single precision.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

struct SplineSegment
{
    float a; // coordinate at the segment start
    float b; // derivative at the segment start
    float c;
    float d;
};

// Arrays of capacity + 1 entries each, from the library's private heap.
struct SplineWorkspace
{
    float* sub;
    float* diag;
    float* super;
    float* rhs;
    float* solution;
    float* scratch;
    int32_t capacity;
    float* h; // knot spacings (segment lengths)
    SplineSegment* east;
    SplineSegment* north;
    FPL_Swath* swath; // set by the caller before allocation; never owned
};
typedef SplineWorkspace FPL_SplineData;

// Horner evaluation; coefficients[0] is the constant term.
void FPL_EvaluatePolynomial(int n, const float* coefficients, float x, float* value, float* derivative);
// East and north of the fitted curve at chord distance t along segment
// `segment` (t held to 0 .. the knot spacing); false, and out untouched,
// when the workspace holds no such fitted segment.
bool FPL_SplinePoint(const SplineWorkspace* ws, int segment, double t, ENUPoint* out);

bool FPL_SplineAlloc(SplineWorkspace* ws);
void FPL_SplineFree(SplineWorkspace* ws);
// Needs up-to-date swath geometry. True for exactly two points without
// computing; false for fewer, for more points than the capacity, and for a
// swath with two consecutive points at the same place (no knot spacing).
bool FPL_SplineFit(SplineWorkspace* ws);
void FPL_SplineAxisCoefficients(int n, float* sub, float* diag, float* super, float* rhs, float* solution,
                                float* scratch, const float* h, SplineSegment* segments, float startSlope,
                                float endSlope);
void FPL_SolveTridiagonal(const float* sub, const float* diag, const float* super, const float* rhs, float* x,
                          float* g, int n);

// The same operations under the names the guidance code uses.
inline bool FPL_AllocSplineData(FPL_SplineData* d) { return FPL_SplineAlloc(d); }
inline bool FPL_ComputeSplineData(FPL_SplineData* d) { return FPL_SplineFit(d); }
inline void FPL_FreeSplineData(FPL_SplineData* d) { FPL_SplineFree(d); }

// Removes points that lie on the previous point (no distance between them),
// keeping the first of each run; returns how many were removed. The spline
// needs a non-zero spacing between knots.
int FPL_DropRepeatedPoints(FPL_Swath* swath);

// Resamples the swath in place to (almost) equal spacing along the spline.
// thinOnly belongs to the density-function signature and has no effect.
void FPL_GenerateConstantPointDensity2(FPL_Swath* swath, double spacing, bool thinOnly);
// The same, with the spacing counted from the point at start both ways.
void FPL_GenerateConstantPointDensityFrom(FPL_Swath* swath, double spacing, short start);

// Minimum point separation in whole metres (floor for the spacing).
extern int16_t _fpl_minPointSeparation;
