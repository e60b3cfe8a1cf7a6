// The top of the guidance path library. Every part below it knows only the
// parts below itself; where a lower part has to reach a higher one (the
// swath lookup asks a pattern's generator for a missing swath, the
// recording hands a finished FreeForm pass on, swath selection asks the
// contour, pivot and FreeForm patterns), it calls a hook, and this file is
// the one place that installs them.
#include "libs/fpl/FPLLibrary.h"

#include "libs/fpl/patterns/FPLBoundedSwaths.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/patterns/FPLEquidistantCurves.h"
#include "libs/fpl/freeform/FPLFreeForm.h"
#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLNamedPoints.h"
#include "libs/fpl/patterns/FPLPatternConstruction.h"
#include "libs/fpl/patterns/FPLPatternReset.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/patterns/FPLPivotArc.h"
#include "libs/fpl/patterns/FPLPivotFit.h"
#include "libs/fpl/patterns/FPLPivotRings.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLStraightSwaths.h"
#include "libs/fpl/swaths/FPLStreamWindow.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/guidance/FPLSwathSelection.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/guidance/FPLTightTurn.h"
#include "libs/fpl/swaths/FPLVehicle.h"

namespace {

bool _fpl_Initialised = false;

// --- adapters from the hooks' signatures to the patterns' operations -----

FPL_Swath* ParallelLine(int16_t number)
{
    return FPL_GenerateStraightSwath(number);
}

void BoundedSwaths()
{
    FPL_GenerateBoundedStraightSwaths();
}

void ContourNeighbours()
{
    FPL_MakeContourNeighbours();
}

void SpiralSwath()
{
    FPL_MakeSpiralSwath();
}

void FreeformFromRecording(short mainSlot)
{
    FPL_MakeFreeformGuidanceFor(mainSlot);
}

bool ContourSnapBack()
{
    return FPL_GetContourSnapBack() != 0;
}

void SelectPivotSwath(FPL_SwathId* result, const ENUPoint* position)
{
    if (result)
        *result = FPL_SelectPivotRing(position);
}

void SelectFreeformSwath(FPL_SwathId* result, const ENUPoint* position, double heading)
{
    if (result)
        *result = FPL_SelectFreeformSwath(position, heading);
}

void InstallHooks()
{
    // The swath lookup generates a missing swath through the pattern's
    // generator.
    _fpl_SwathGenerators.parallelLine = &ParallelLine;
    _fpl_SwathGenerators.boundedSwaths = &BoundedSwaths;
    _fpl_SwathGenerators.equidistantCurve = &FPL_GenerateEquidistantSwath;
    _fpl_SwathGenerators.pivotSwath = &FPL_GeneratePivotRing;
    _fpl_SwathGenerators.headlandSwath = &FPL_GetHeadlandSwath;
    _fpl_SwathGenerators.buildInfillBoundary = &FPL_MakeInfillBoundary;

    // Recording: the loop-start proximity of the headland patterns and the
    // end of a FreeForm pass; B marked in the pivot pattern defines it.
    _fpl_ProximityWatch = &FPL_UpdateLoopStartProximity;
    _fpl_FreeformUTurnCheck = &FPL_DetectFreeformPassEnd;
    _fpl_FreeformUTurnHandle = &FPL_CloseFreeformPass;
    _fpl_DefinePivot = &FPL_MakePivotGuidance;

    // Pattern construction hands a recording to the contour, spiral and
    // FreeForm builders.
    _fpl_MakeContourSwathsHook = &ContourNeighbours;
    _fpl_MakeSpiralHook = &SpiralSwath;
    _fpl_MakeFreeformFromRecordingHook = &FreeformFromRecording;

    // Swath selection by position asks the contour, pivot and FreeForm
    // patterns.
    _fpl_ContourSwathNumberHook = &FPL_ContourSwathNumber;
    _fpl_ContourPreviousEnabledHook = &ContourSnapBack;
    _fpl_SelectPivotSwathHook = &SelectPivotSwath;
    _fpl_SelectFreeformSwathHook = &SelectFreeformSwath;
    _fpl_SwapFreeformGuessesHook = &FPL_SwapFreeformGuesses;
    FPL_ClearSwathCandidates();

    // Swath building: the offset with its resample-after-offset step (the
    // builder set is selected at every start-up call).
    FPL_SetResampleAfterOffset(0);
    _fpl_OffsetSwath = &FPL_OffsetAndResample;
}

} // namespace

bool FPL_IsInitialised()
{
    return _fpl_Initialised;
}

short FPL_Init()
{
    FPL_SetMessageHook(&FPL_NullMessageHook);
    FPL_SelectSwathBuilders(0);
    if (_fpl_Initialised)
        return -13;
    FPL_HeapInit();
    for (auto& s : _fpl_MainSwath)
        s = kFPLEmptySwath;
    for (auto& s : _fpl_HeadlandSwath)
        s = kFPLEmptySwath;
    _fpl_BoundarySwath = kFPLEmptySwath;
    _fpl_InfillBoundary = kFPLEmptySwath;
    FPL_ltp_reset();
    FPL_CheckVersion(1, 3);
    FPL_FillPatternTable();
    InstallHooks();
    FPL_ResetPivot();

    _fpl_Field.Pattern = 19;
    FPL_SetPattern(19);
    _fpl_Field.ABHeading = 0.0;
    _fpl_Field.ABLength = 100.0;
    _fpl_Config.DataReductionLimit = 0.01;
    FPL_SetDataReduction(-1.0, -1, 6); // default thinning, 6 m minimum point separation
    FPL_SetLoggingLimits(1.0f, 0.5);
    FPL_UseMinPointSeparation(false);
    _fpl_reducedUpTo = 0;
    FPL_ClearRecordedPath();
    FPL_ClearNamedPoints();
    FPL_SetTightTurnWarning(0.017453292519943295 * 90.0, 5.0);
    FPL_SetProximityRadii(-1.0, -1.0);
    FPL_SetMotionParameters(-1.0f, -1.0, -1.0f);
    FPL_SetAccessPaths(-1.0, -1, -1, -1);
    FPL_SetAccessPathGuideTo(0);
    FPL_ResetPatternShift();
    FPL_SetShiftStep(0.0f);
    FPL_ClearBoundaries();
    FPL_SetImplementGeometry(-1.0, 0.0, 0.0, -1.0);
    FPL_SetAntennaLateralOffset(0.0);
    _fpl_Initialised = true;
    FPL_SetSmoothCurves(true);
    return 0;
}

short FPL_SetPattern(unsigned code)
{
    FPL_Lock();
    const bool accepted = (code <= 17 && code != 3) || (code == 19 && _fpl_Field.Pattern == 19);
    if (!accepted) {
        FPL_Unlock();
        return -1;
    }
    if (code > 17)
        code = 18;

    FPL_ResetPivot();
    FPL_ResetLineExtensions();
    FPL_InitCurveWindow(kFPLCurveWindowResetMarker, 0, 0, 1);
    FPL_SetProximityPoint(&kFPLNullENU);
    // Contour passes and their candidates go first, whatever the old
    // pattern was, before the table is cleared in full.
    _fpl_Field.Pattern = 5;
    FPL_ResetPatternPieces();

    _fpl_Field.Pattern = 0; // so that the main table is cleared in full
    FPL_ClearRecordedPath();
    FPL_ClearHeadlandSwaths();
    FPL_ClearMainSwaths();
    FPL_ClearFreeformSwaths();
    if (FPL_HasBoundary())
        FPL_ClearBoundaries();

    _fpl_Field.PatternDefined = false;
    _fpl_Field.PatternBuilt = false;
    _fpl_Field.PatternReset = true;
    FPL_SetNumberOfHeadlands(0);
    FPL_ResetHeadlandFlags(0);
    _fpl_Field.PointA = kFPLNullENU;
    _fpl_Field.PointB = kFPLNullENU;
    _fpl_Field.ABFlags = 0;
    _fpl_Field.NextPointIsB = 0;
    _fpl_Field.CrossHeading = kFPLNullDouble;
    _fpl_Field.ReferencePoint = kFPLNullENU;
    _fpl_Field.FieldPerimeter = 0.0;
    _fpl_Field.FieldArea = 0.0;
    FPL_ResetPatternShift();
    _fpl_Field.PausePoint = kFPLNullENU;
    _fpl_Field.PauseHeading = kFPLNullDouble;
    _fpl_Field.PauseSwath = kFPLNullSwathId;

    _fpl_Field.Pattern = static_cast<int32_t>(code);
    short result = static_cast<short>(code);
    const FPL_PatternRow& row = _fpl_PatternTable[code];
    if ((row.name[0] == 'X' && row.name[1] == 'X') || row.code == -1)
        result = static_cast<short>(-result);
    FPL_Unlock();
    return result;
}
