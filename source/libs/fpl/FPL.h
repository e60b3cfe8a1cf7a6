// The guidance path library: plain FPL_ functions over one library-wide
// state, with its own lock and private heap. No Qt, no dependency on the
// rest of the program; problems leave through the message and log hooks.
#pragma once

#include "FPLGeodesic.h"
#include "FPLGeometry.h"
#include "FPLHeap.h"
#include "FPLLocalTangentPlane.h"
#include "FPLLock.h"
#include "FPLPivot.h"
#include "FPLState.h"
#include "FPLSwathGeometry.h"
#include "FPLSwathStorage.h"
#include "FPLSwaths.h"
#include "FPLTypes.h"
#include "FPLVehicle.h"
#include "Position.h"
