#include "FPLPatternGenerators.h"

#include "FPLBoundedSwaths.h"
#include "FPLContour.h"
#include "FPLEquidistantCurves.h"
#include "FPLFreeForm.h"
#include "FPLHeadlands.h"
#include "FPLOffsetHooks.h"
#include "FPLPatternConstruction.h"
#include "FPLPivotArc.h"
#include "FPLPivotRings.h"
#include "FPLStraightSwaths.h"
#include "FPLSwathGeometry.h"
#include "FPLSwaths.h"

void (*_fpl_CleanUpSwathHook)(FPL_Swath* swath, double spacing) = nullptr;
char* _fpl_ResampleAfterOffsetSwitch = nullptr;

void FPL_CleanUpGeneratedSwath(FPL_Swath* swath, double spacing)
{
    if (!swath)
        return;
    if (_fpl_CleanUpSwathHook)
        _fpl_CleanUpSwathHook(swath, spacing);
    else
        FPL_UpdateSwathGeometry(swath);
}

namespace {

FPL_Swath* ParallelLine(int16_t number)
{
    return FPL_GenerateStraightSwath(number);
}

} // namespace

void FPL_InstallPatternGenerators()
{
    _fpl_SwathGenerators.parallelLine = &ParallelLine;
    _fpl_SwathGenerators.equidistantCurve = &FPL_GenerateEquidistantSwath;
    _fpl_SwathGenerators.headlandSwath = &FPL_GetHeadlandSwath;
    _fpl_SwathGenerators.buildInfillBoundary = &FPL_MakeInfillBoundary;
    FPL_InstallPivotArc();
    FPL_InstallContour();
    FPL_InstallBoundedSwaths();
    FPL_InstallPivotRings();
    FPL_InstallFreeform();
}
