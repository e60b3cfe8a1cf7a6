// Start-up and pattern selection of the guidance path library: the two
// operations that reach every part of it. FPL_Init clears the tables and
// the settings, installs the pattern generators and every hook through
// which a lower part of the library calls a higher one, and selects the
// first swath-builder set; FPL_SetPattern resets everything that depends
// on the pattern.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// 0 on success; -13 when the library was already initialised (then only
// the null message hook and swath-builder set 0 are put back).
short FPL_Init();
bool FPL_IsInitialised();
// The selected code, negated for a placeholder row; -1 when the code is
// refused (nothing changes). Takes the library lock.
short FPL_SetPattern(unsigned code);
