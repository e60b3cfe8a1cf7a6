#include "FPLPatternGenerators.h"

#include "FPLEquidistantCurves.h"
#include "FPLHeadlands.h"
#include "FPLOffsetHooks.h"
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
}
