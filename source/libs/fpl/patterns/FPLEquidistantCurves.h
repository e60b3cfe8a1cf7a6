// Equidistant curves: every swath is its inner neighbour moved one swath
// width further out, generated on demand from the nearest existing swath.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

FPL_Swath* FPL_GenerateEquidistantSwath(short k);
