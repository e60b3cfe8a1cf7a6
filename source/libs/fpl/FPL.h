// The guidance path library: plain FPL_ functions over one library-wide
// state, with its own lock and private heap. No Qt, no dependency on the
// rest of the program; problems leave through the message and log hooks.
#pragma once

#include "FPLCrossTrack.h"
#include "FPLCurve.h"
#include "FPLGeodesic.h"
#include "FPLGeometry.h"
#include "FPLGuidance.h"
#include "FPLHeap.h"
#include "FPLLocalTangentPlane.h"
#include "FPLLock.h"
#include "FPLNamedPoints.h"
#include "FPLPivot.h"
#include "FPLRecording.h"
#include "FPLReferencePoints.h"
#include "FPLSpline.h"
#include "FPLState.h"
#include "FPLSwathGeometry.h"
#include "FPLSwathStorage.h"
#include "FPLSwaths.h"
#include "FPLTightTurn.h"
#include "FPLTypes.h"
#include "FPLVehicle.h"
#include "Position.h"
