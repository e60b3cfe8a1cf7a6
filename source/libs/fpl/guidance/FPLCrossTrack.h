// Signed distance of a fix from a swath, found from a segment hint so that
// the cost per fix stays flat along long swaths; the travel direction along
// the swath and the look-ahead cross-track value.
#pragma once

// (The segment hints are kept with the current swath, FPLSwaths.h, and the
// nearest-segment search without a hint with the swath geometry.)
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/base/FPLTypes.h"

// Signed cross-track distance of the fix's local position (positive to the
// right of the point order); *hint is the segment to start from and comes
// back as the segment used. Null with fewer than 2 points.
double FPL_CrossTrackDistance(const FPL_VehicleFix* fix, const FPL_Swath* swath, short* hint);
// How many segments the calling thread's last FPL_CrossTrackDistance looked
// at (diagnostics: the cost of a search).
int FPL_GetCrossTrackSegmentsExamined();


// Travel direction: 0 unknown, 1 with the point order, 2 against it. A flip
// is confirmed only after the new direction has been seen for more than 3 s
// (on swaths of more than two points with a look-ahead of at least 1).
int FPL_UpdateTravelDirection(double vehicleHeading, const FPL_SwathPoint* segmentStart);
int FPL_GetTravelDirection();

// Seconds of a monotonic clock, for the direction confirmation: setting the
// calendar clock from GPS time must not confirm or stall a change.
long FPL_Seconds();
// Test seam: replaces the clock (null restores the monotonic clock).
void FPL_SetSecondsSource(long (*source)());

// Look-ahead distance in metres for the fix speed (km/h as the fix carries
// it): the look-ahead itself in distance mode, speed in m/s times the
// look-ahead time in time mode.
double FPL_LookAheadDistance(double speedKmh);
// Sideways drift expected over a look-ahead distance for a heading error dh;
// e blends in the distance from the line.
double FPL_LateralPrediction(double dh, double distance, double e);
// Look-ahead cross-track for the fix on segment k of the current swath,
// given the plain value in *crossTrack (replaced on the pivot pattern when
// the previous step was on the swath).
double FPL_LookAheadCrossTrack(short segment, FPL_VehicleFix* fix, double* crossTrack);
