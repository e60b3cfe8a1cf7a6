// Rings of the centre pivot pattern: circles (or arcs of the wedge) around
// the pivot centre one swath width apart, generated on demand into the main
// swath table; ring selection by position, the radius setters and the full
// pivot outline in the boundary swath.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Highest ring number that can be generated.
constexpr int16_t kFPLPivotMaxRing = 1023;

// Centre-line radius of ring n (counted outward from 1), null without a pivot.
double FPL_PivotRingRadius(int16_t n);
// Points per full turn for a ring of radius r: at least 72, more for large rings.
int FPL_PivotRingSegments(double r);

// The ring nearest to position: {n, eSwathCurvedMain}; also remembers its
// radius. The null id when no pivot is defined or the position is unset.
FPL_SwathId FPL_SelectPivotRing(const ENUPoint* position);
// Ring n as main swath n (null outside 1..1023 after taking n < 1 as 1,
// outside the pivot pattern, without a centre, or for want of room).
FPL_Swath* FPL_GeneratePivotRing(int16_t n);

// Moves the pivot radius; the rings are made again. False when the swath
// width or the value cannot give rings (nothing changes then), or when the
// new inner radius is refused.
bool FPL_SetPivotRadius(double r);
// Accepted when 0 <= r < the outer radius.
bool FPL_SetPivotInnerRadius(double r);
// Null while unset.
double FPL_GetPivotInnerRadius();
// Accepted when r <= 1609.344 m, above the inner radius and above the swath
// width: sets the radius half a swath inside it and writes the outline.
bool FPL_SetPivotOuterRadius(double r);
// The wedge's two radii and the outer arc (or the full circle) in the
// boundary swath.
void FPL_MakePivotOutline();
