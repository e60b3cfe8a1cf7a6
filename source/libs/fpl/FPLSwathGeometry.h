// Operations on whole swaths: per-point headings and lengths, turning sense,
// clipping to a box, point in polygon, freeing, and the field area.
#pragma once

#include "FPLSwaths.h"
#include "FPLTypes.h"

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

// The ring offsetter used to move the outer headland ring out by half a
// swath width when the field has no boundary outline; the swath offsetting
// unit installs it (signature of its offset routine: swath, distance, mode;
// 0 on success).
extern short (*_fpl_OffsetSwath)(FPL_Swath* swath, double distance, int mode);
