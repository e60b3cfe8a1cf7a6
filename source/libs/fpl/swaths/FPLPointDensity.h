// Even point spacing for new swaths, and the two replaceable swath-builder
// steps (density and smoothing) with the preparation chains built on them.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

typedef void (*FPL_DensityFunction)(FPL_Swath* swath, double spacing, bool thinOnly);
typedef void (*FPL_SmoothingFunction)(FPL_Swath* swath, bool densifyFirst);

extern FPL_DensityFunction _fpl_densityFunction;
extern FPL_SmoothingFunction _fpl_smoothingFunction;
// The smoothing steps of the two builder sets: corner filleting for set 0,
// curvature limiting for set 1. A null step smooths nothing.
extern FPL_SmoothingFunction _fpl_FilletCornersStep;
extern FPL_SmoothingFunction _fpl_LimitCurvatureStep;

// Statistics of the last FPL_GeneratePointDensity run.
extern double _fpl_densityLength;
extern int _fpl_densityPointCount;
extern double _fpl_densityMinGap;
extern double _fpl_densityMaxGap;

// 0: linear density and corner filleting; any other: spline resampling and
// curvature limiting.
void FPL_SelectSwathBuilders(int set);
void FPL_SetDensityFunction(FPL_DensityFunction f); // null leaves the slot
FPL_DensityFunction FPL_GetDensityFunction();
void FPL_ApplyDensityFunction(FPL_Swath* swath, double spacing, bool thinOnly);
void FPL_SetSmoothingFunction(FPL_SmoothingFunction f); // null leaves the slot
void FPL_ApplySmoothingFunction(FPL_Swath* swath, bool densifyFirst);
// Loop removal, linear density (then the slot's own density step when it
// is another), geometry update; returns the geometry update's result.
bool FPL_PrepareSwath(FPL_Swath* swath, double spacing, bool thinOnly);
// Loop removal (open paths only), the smoothing step with its thinning
// first, a thinning pass of the density step when it is not the linear
// one (and the spacing is above 0), geometry update. The clean-up of every
// generated swath runs it.
bool FPL_SmoothSwath(FPL_Swath* swath, double spacing);
// Inserts points on gaps of three spacings or more and thins points closer
// than 0.6 spacing; the spacing never falls below half the minimum point
// separation. On no heap room the swath stays as it was.
void FPL_GeneratePointDensity(FPL_Swath* swath, double spacing, bool thinOnly);
