// Defining the centre pivot: the centre and radius from marked points or
// from a circle fitted to the recorded path, the direction of travel, and
// whether the pattern is a full circle or a wedge between A and B.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// Largest pivot radius the pattern accepts (one mile).
constexpr double kFPLPivotMaxRadius = 1609.344;
// The simple outline reaches this far beyond the pivot radius (100 ft).
constexpr double kFPLPivotOutlineMargin = 30.48;

// Marks the fix's local position as the next pivot point (up to nine),
// unless it is near the point marked before. True when stored.
bool FPL_AddPivotPoint(FPL_VehicleFix* fix);

// Defines the pivot from a preset centre, the marked points or a circle
// fitted to the recording, with A and B. Returns the pattern-defined flag.
bool FPL_MakePivotGuidance();

// Fits a circle to the east/north of the recorded points. True (and the
// centre set) when the fit gives a radius between the swath width and
// kFPLPivotMaxRadius; the radius is left null or at the unusable value
// otherwise. Never divides by a vanishing determinant: collinear or
// coincident points fail cleanly.
bool FPL_FitPivotCircle();
