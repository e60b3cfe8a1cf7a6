#ifndef UTILITIES_NULLVALUE_H
#define UTILITIES_NULLVALUE_H

// The "no value" marker shared by positions, units, the units converter, the
// number formats and the guidance path library (kFPLNullDouble, 1e308): one
// definition, the guidance library's.
#include "libs/fpl/base/FPLTypes.h"

#endif
