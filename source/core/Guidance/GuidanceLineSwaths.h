#ifndef CORE_GUIDANCE_GUIDANCELINESWATHS_H
#define CORE_GUIDANCE_GUIDANCELINESWATHS_H

// The swaths of a new guidance line: the line's geodetic points (an A-B
// line, a recorded curve, a pivot's path, a headland's field edge followed
// by its A-B line, or a FreeForm definition) go into the guidance library,
// which generates the pattern the point count and the pattern preference
// choose; the result is announced with operation event 11/11. Runs on the
// guidance thread, which takes the points as operation event 11/9.

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Files/ShapeFile.h"
#include "libs/fpl/base/FPLTypes.h"

#include <functional>

class CGuidanceManager;

struct SGuidanceLineContext
{
    CGuidanceManager* manager = nullptr;
    // The pivot radius the operator gave (operation event 14), null when none.
    double pivotRadius = kFPLNullDouble;
    // Whether a good vehicle fix was seen, and the implement's position.
    bool goodVehicleFix = false;
    ENUPoint implementPosition = kFPLNullENU;
    std::function<void(const SThreadedMessagePtr&)> send;
};

// The library pattern code the line became (19 none), or -1 when the points
// were refused (logged; the library was left as it was).
int GenerateGuidanceLineSwaths(const C2DPositionVector& points, const SGuidanceLineContext& context);

#endif
