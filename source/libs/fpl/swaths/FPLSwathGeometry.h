// Operations on whole swaths: per-point headings and lengths, turning sense,
// clipping to a box, point in polygon, freeing, and the field area.
#pragma once

#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/base/FPLTypes.h"

bool FPL_UpdateSwathGeometry(FPL_Swath* s);
void FPL_SwathEndMidpoint(FPL_Swath* s);
// 1 net left turn, -1 net right turn, 0 less than a quarter turn.
int16_t FPL_SwathTurnDirection(const FPL_Swath* s);
int16_t FPL_ClipSwathToBox(double minNorth, double maxNorth, double minEast, double maxEast, const FPL_Swath* src,
                           FPL_Swath* dst, int capacity);
// Even-odd test against a closed swath (first and last points near each
// other, at least 4 points). Points on the left or bottom edge count as
// inside, on the right or top edge as outside.
bool FPL_PointInPolygon(const ENUPoint* point, const FPL_Swath* ring);
// Frees a heap-allocated record and its point block.
void FPL_FreeSwath(FPL_Swath* s);
void FPL_GetFieldArea(double* area, double* perimeter);

// The offset the pattern generators, the boundary and the field area go
// through (swath, distance, mode; 0 on success): FPL_Init installs the
// library's offset with its resample-after-offset step
// (FPL_OffsetAndResample); a test may put its own in.
extern short (*_fpl_OffsetSwath)(FPL_Swath* swath, double distance, int mode);

// Nearest segment without a hint, pruned by a shrinking box. *segment comes
// back as the index of the nearest segment + 1.
double FPL_NearestSegment(const ENUPoint* position, const FPL_Swath* swath, short* segment, short* nearPoint);
bool FPL_CloserBearing(const ENUPoint* a, const ENUPoint* b, const ENUPoint* c, const ENUPoint* d,
                       const ENUPoint* p);
