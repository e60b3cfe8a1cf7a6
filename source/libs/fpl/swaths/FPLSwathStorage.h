// Room for swath points in the private heap. Main swaths and headland rings
// are a cache: when a new point block does not fit, swaths far from the one
// being built are dropped (they are generated again when needed). Callers
// hold the library lock.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Evicts main swaths far from table index n until `bytes` fit (at most five
// per call); nothing when they fit already.
bool FPL_MakeRoomForMainSwath(int16_t n, unsigned bytes);
// (Re)allocates main swath table entry n's point block.
FPL_SwathPoint* FPL_AllocMainSwathPoints(int16_t n, unsigned bytes);
// k > 0: (re)allocate headland ring index k; k < 0: make room around ring
// number -k only (returns null); k = 0: null.
FPL_SwathPoint* FPL_AllocHeadlandSwathPoints(int16_t k, unsigned bytes);
