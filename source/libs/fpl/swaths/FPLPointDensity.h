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

// While above 0 (metres), the swath-building steps keep the swath they
// build within this distance of its points: the thinning of the density
// step and of the point reduction drops a point only when the chord that
// replaces it passes within it, and the spline resampling places its
// points close enough along each stretch that no chord strays further than
// it from the curve there (on stretches no tighter than the turn radius).
// 0, the literal rules, except while the equidistant-curve generator
// builds a swath or the display resamples that pattern's base curve
// (FPL_ScopedSwathChordTolerance).
extern double _fpl_swathChordTolerance;
// The tolerance curve swaths are built to, and their base curve resampled
// to (metres).
constexpr double kFPLCurveChordTolerance = 0.015;

// Sets the tolerance for its lifetime and puts the old value back.
class FPL_ScopedSwathChordTolerance
{
public:
    explicit FPL_ScopedSwathChordTolerance(double tolerance) : m_old(_fpl_swathChordTolerance)
    {
        _fpl_swathChordTolerance = tolerance;
    }
    ~FPL_ScopedSwathChordTolerance() { _fpl_swathChordTolerance = m_old; }
    FPL_ScopedSwathChordTolerance(const FPL_ScopedSwathChordTolerance&) = delete;
    FPL_ScopedSwathChordTolerance& operator=(const FPL_ScopedSwathChordTolerance&) = delete;

private:
    double m_old;
};

// How far p lies from the segment a-b (plane distance).
double FPL_DistanceToChord(const ENUPoint* a, const ENUPoint* b, const ENUPoint* p);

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
