#ifndef CORE_GUIDANCE_STOREDSWATHGUIDANCE_H
#define CORE_GUIDANCE_STOREDSWATHGUIDANCE_H

// Makes the guidance library's active pattern from a stored swath the field
// hands over (longitude/latitude points): pattern type 0 parallel A-B lines
// from its ends, 1 equidistant curves, 2 a pivot (a curve when none fits:
// the pattern preference then becomes 1), 3 a headland (the last two points
// are its infill A-B line, the others the boundary loop), 4 free-form.

#include "core/Field/Files/ShapeFile.h"

// True when the library reports the pattern built. pivotRadius is the outer
// radius the field sent before (null or 0 without one); *usedType (when
// given) is the type the pattern was built as.
bool BuildGuidanceFromStoredSwath(const C2DPositionVector& points, int patternType, double pivotRadius,
                                  int* usedType = nullptr);

#endif
