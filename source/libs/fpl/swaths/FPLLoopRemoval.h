// Cutting the self-crossings out of offset paths and rings, and the small
// ring geometry they need: segment crossing, coordinate comparison, bounds,
// centre of bounds and the turning sense of a ring.
//
// Only east, north and up of points are moved; the headings and lengths of
// moved points are stale until the caller updates the swath geometry.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Collapses every loop of an open path no longer than 2pi x |distance| onto
// its crossing point, then squeezes out repeated points.
void FPL_RemoveLoops(FPL_Swath* path, double distance);
// The same for a path that may be a ring (more than 3 points, the first
// repeated exactly at the end): a ring is left as it is, since its
// crossings are the ring offset's business and the open-path cut would take
// the ring's own closure for a loop.
void FPL_RemoveOpenPathLoops(FPL_Swath* path, double distance);
// Cuts the crossings of a ring (first point repeated at the end). The part
// of the ring that is tiny, runs anticlockwise (keepOrientation), lies inside
// the other's bounds or lies farther from the reference's centre is
// collapsed. May delete the whole ring (count 0, block freed).
void FPL_RemoveRingLoops(FPL_Swath* ring, const FPL_Swath* reference, double tolerance, short keepOrientation);
// Total turning of the stretch from..to, closed back to its start, is >= 0
// (a ring traversed clockwise sums to +2pi). Needs up-to-date headings.
bool FPL_RingIsClockwise(const FPL_Swath* ring, short from, short to);
// 1 the segments cross (ends touching included), 0 no crossing, 2 collinear,
// -1 parallel. The crossing of the two lines is written even for 0.
short FPL_SegmentIntersect(const ENUPoint* a1, const ENUPoint* a2, const ENUPoint* b1, const ENUPoint* b2,
                           ENUPoint* cross);
// |a - b| below 0.01 m (single-precision value).
bool FPL_CoordNear(double a, double b);
void FPL_ExtendBounds(double* minE, double* maxE, double* minN, double* maxN, double east, double north);
void FPL_BoundsCentre(double minE, double maxE, double minN, double maxN, ENUPoint* centre);
void FPL_SwathBounds(const FPL_Swath* swath, double* minE, double* maxE, double* minN, double* maxN);
void FPL_RingRangeBounds(const FPL_Swath* ring, short from, short to, double* minE, double* maxE, double* minN,
                         double* maxN);
void FPL_SwathCentre(const FPL_Swath* swath, ENUPoint* centre);
// The same turning test with the headings taken from the positions (for
// rings whose heading fields are unset or stale).
bool FPL_RingIsClockwiseByShape(const FPL_Swath* ring, short from, short to);
