// State of the A-C-B pivot pattern.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

struct FPL_PivotState
{
    ENUPoint Centre;
    double Radius;
    double MinRingRadius;
    double InnerRadius;
    double OuterRadius;
    double RingRadius;
    double StartHeading; // null for a full circle
    double EndHeading;
    char Clockwise;
    ENUPoint MarkedPoints[9];
    int16_t MarkedCount;
};
extern FPL_PivotState _fpl_Pivot;

// Back to "no pivot defined".
void FPL_ResetPivot();
bool FPL_GetPivotClockwise();
ENUPoint FPL_GetPivotCentre();
double FPL_GetPivotRadius();
// The ring last selected, else the pivot radius, else null.
double FPL_GetPivotRingRadius();
