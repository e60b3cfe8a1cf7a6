// Straight swaths inside the headland: the bounded straight patterns (codes
// 1, 2 and 7) fill only the area inside the innermost headland ring. The
// ring is shrunk by half a swath width, laid into a frame aligned with the
// base line and cut with scan lines one swath width apart; every cut
// becomes a main swath, and the set is numbered by its sideways distance
// from the base line (when the line crosses the ring, swath k lies k swath
// widths from it). The whole set is built in one call, under the caller's
// library lock.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Start of main swath 0 after the last bounded generation (null when the
// set has no swath 0 and no neighbour to derive it from).
extern ENUPoint _fpl_SwathZeroStart;
// The frame was turned half a turn because the ring lay mostly on the
// negative side of the base line.
extern char _fpl_ScanFlipped;

// Builds the set when the pattern is a bounded straight one, the innermost
// ring has points, the line is defined and main swaths -1, 0 and 1 are
// empty; otherwise changes nothing. Always 0.
int FPL_GenerateBoundedStraightSwaths();

// Scan lines from table index `first` upward across the frame polygon at
// `offset` plus whole swath widths, between minX and maxX; c and s are the
// frame's cosine and sine. 0 when the lines are exhausted, -1 when 2048
// lines were reached, -2 when a line's table index fell outside the table
// (nothing is stored there; the caller drops the set).
int FPL_ScanSwaths(int16_t first, double offset, double minX, double maxX, double c, double s);

// Crossings of the scan line at X with the frame polygon (the shrunken ring
// in frame coordinates, held only while a generation runs): ys/us (11 slots)
// come back sorted by along-line value, largest first, with the extreme
// values in the first and last slot; *count is the number of slots used.
// ys[0] and ys[1] are seeded by the caller with the polygon's minimum and
// maximum along-line value. True when the line meets the polygon.
bool FPL_ScanLineCrossings(double x, double* ys, double* us, int16_t* count);

// The east coordinate at which segment p-q reaches north value v, by linear
// interpolation; p's east when the segment is level; null when v lies
// outside the segment's north range (ends included).
double FPL_SegmentCrossingAt(const ENUPoint* p, const ENUPoint* q, double v);
