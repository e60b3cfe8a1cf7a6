// Moving the whole guidance pattern sideways (skip).
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Moves the base line, the pivot circle or the first headland by distance
// (positive to the left of the line's direction); the swaths derived from it
// are regenerated on demand. Takes the library lock; the caller must not
// hold it. True when the pattern was moved; the current swath is then reset.
bool FPL_SkipPattern(double distance);
