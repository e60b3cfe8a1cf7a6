// The library's plain records and constants for code that has only this
// folder on its include path (the shared utilities take the null value of
// doubles from here); the header itself lives with the lowest layer.
#pragma once

#include "base/FPLTypes.h"
