/*
 * Applies the steps that follow a swath's offset: loop cutting, point density and a geometry
 * refresh. Both resampling paths keep one order, FPL_GeneratePointDensity, then the installed
 * density function, then FPL_UpdateSwathGeometry, so that the stored lengths and headings describe
 * the final points.
 */
#include "libs/fpl/swaths/FPLSwathCleanUp.h"

#include "libs/fpl/swaths/FPLLoopRemoval.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"

char _fpl_ResampleAfterOffset = 0;

namespace {

bool HasPoints(const FPL_Swath* s)
{
    return s && s->pPoint && s->PointCount >= 2;
}

void CutShortLoops(FPL_Swath* swath)
{
    FPL_RemoveOpenPathLoops(swath, 2.0 * _fpl_Field.SwathWidth);
}

bool OtherDensityStep()
{
    // Leaves out the linear step, which both callers have already run directly; without the
    // comparison it would run twice.
    const FPL_DensityFunction f = FPL_GetDensityFunction();
    return f && f != &FPL_GeneratePointDensity;
}

} // namespace

short FPL_OffsetAndResample(FPL_Swath* swath, double distance, int mode)
{
    const short r = FPL_OffsetSwath(swath, distance, mode != 0);
    // A failed offset skips the resampling, and its code is returned unchanged.
    if (r == 0 && _fpl_ResampleAfterOffset && HasPoints(swath)) {
        const double spacing = static_cast<double>(_fpl_minPointSeparation);
        FPL_GeneratePointDensity(swath, spacing, false);
        if (OtherDensityStep())
            FPL_ApplyDensityFunction(swath, spacing, false);
        FPL_UpdateSwathGeometry(swath);
    }
    return r;
}

void FPL_SetResampleAfterOffset(char value)
{
    _fpl_ResampleAfterOffset = value;
}

void FPL_CleanUpSwath(FPL_Swath* swath, double spacing)
{
    if (HasPoints(swath))
        FPL_SmoothSwath(swath, spacing);
}

bool FPL_ResampleSwath(FPL_Swath* swath, double spacing, int option)
{
    // The negated test also refuses a NaN spacing; the swath is then left as it was.
    if (!HasPoints(swath) || !(spacing > 0.0))
        return HasPoints(swath);
    CutShortLoops(swath);
    FPL_GeneratePointDensity(swath, spacing, option != 0);
    if (OtherDensityStep())
        FPL_ApplyDensityFunction(swath, spacing, option != 0);
    FPL_UpdateSwathGeometry(swath);
    return HasPoints(swath);
}
