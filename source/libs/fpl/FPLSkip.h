// Moving the whole guidance pattern sideways (skip), offsetting a ring after
// thinning it, and the current swath record accessors.
#pragma once

#include "FPLTypes.h"

// Moves the base line, the pivot circle or the first headland by distance
// (positive to the left of the line's direction); the swaths derived from it
// are regenerated on demand. Takes the library lock; the caller must not
// hold it. True when the pattern was moved; the current swath is then reset.
bool FPL_SkipPattern(double distance);

// Thins the swath (shrinking its block) and offsets it when it is a ring of
// at least 3 points. -99 no swath, distance 0 or not a ring; otherwise the
// offset's result. The geometry is recomputed whenever the result is not 0.
short FPL_OffsetClosedSwath(FPL_Swath* swath, double distance);

// Plain accessors, no lock.
FPL_Swath* FPL_GetCurrentSwathRecord();
void FPL_SetCurrentSwathRecord(FPL_Swath* swath);
