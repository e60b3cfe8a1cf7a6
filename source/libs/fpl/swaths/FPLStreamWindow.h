// The streaming curve window: a single very long path (up to 9999 points)
// that the host hands over piece by piece. Only a window of at most 36
// consecutive points is held, addressed by the points' index along the path,
// and the chord-length spline is refitted over the window after every feed.
//
// All memory (the 37 point slots and the spline arrays) is taken from the
// private heap once at set-up; feeding and refitting allocate nothing, so
// the cost and the memory per fed point stay flat however long the path is.
//
// Callers hold the library lock while they set up, feed or read the window;
// FPL_CurveWindowAtLimit takes it itself.
#pragma once

#include "libs/fpl/swaths/FPLSpline.h"
#include "libs/fpl/base/FPLTypes.h"

// Points held at most; the slot after them is spare.
constexpr int kFPLCurveWindowPoints = 36;
constexpr int kFPLCurveWindowSlots = 37;
// Longest path the window accepts.
constexpr int kFPLCurveWindowMaxPath = 9999;
// Start value that resets the window (and the spline refinement switch).
constexpr int kFPLCurveWindowResetMarker = 33313;

// Window modes: 1 the path closes on itself; anything else is an open path.
enum : int32_t
{
    eCurveWindowOpen = 0,
    eCurveWindowRing = 1,
    eCurveWindowShort = 2
};

// Set-up or reset. A start outside -32000..32000 (the reset marker among
// them) or a total outside 2..9999 allocates nothing and gives false; the
// reset marker also turns the spline refinement off. A total below 3
// forces mode 2 and option 0.
bool FPL_InitCurveWindow(int start, int total, int32_t option, int mode);
// Frees the window's points and every spline array; the window is empty.
void FPL_ClearCurveWindow();
// Frees the knot spacings and the east and north segments.
void FPL_FreeCurveWindowSpline();

// The nearest-point search takes its spline refinement path while this is
// 1. Values above 1 are refused.
bool FPL_SetSplineRefinement(unsigned v);
unsigned FPL_GetSplineRefinement();

int32_t FPL_GetCurveWindowMode();
int16_t FPL_GetCurveWindowStart();
int16_t FPL_GetCurveWindowPathLength();
// The option value the guidance step reads in the single-spline pattern.
int32_t FPL_GetCurveWindowOption();
// Query 1: the window reaches the path's end; query 2: it starts at the
// path's start; anything else: false.
bool FPL_CurveWindowAtLimit(int query);

// Places m east/north/up points for path indices k .. k+m-1 and refits.
// A feed of more than 36 points keeps only its last 36 (the window slides
// over the rest); nothing is ever written past the window.
bool FPL_FeedCurveWindow(int k, const ENUPoint* points, int m);
// The same with latitude/longitude/altitude points (degrees), converted
// through the local tangent plane; open-path rules only.
bool FPL_FeedCurveWindowLLA(int k, const LLAPoint* points, int m);

// Fits the spline over the window: 3..36 points fit (true), 2 points need
// no fit (true), anything else is false.
bool FPL_FitCurveWindowSpline();
// The axis and solver steps of the fit, on the window's own arrays.
void FPL_CurveWindowAxisSpline(int n, SplineSegment* segments, float startSlope, float endSlope);
void FPL_CurveWindowSolveTridiagonal(int n);

// The window's swath record (count = the leading valid slots) and its
// spline (segment i runs from slot i to slot i + 1 over the knot spacing
// h[i]); null while the window is not set up.
const FPL_Swath* FPL_GetCurveWindowSwath();
const SplineWorkspace* FPL_GetCurveWindowSpline();
// Point on window segment i at chord distance t (0..h[i]) from its start;
// false when the window has no fitted segment i.
bool FPL_EvaluateCurveWindow(int segment, double t, ENUPoint* out);
