#include "FPLState.h"

#include "FPLFreeForm.h"
#include "FPLHeadlands.h"
#include "FPLHeap.h"
#include "FPLLocalTangentPlane.h"
#include "FPLLock.h"
#include "FPLNamedPoints.h"
#include "FPLPatternGenerators.h"
#include "FPLStraightSwaths.h"
#include "FPLRecording.h"
#include "FPLTightTurn.h"
#include "FPLPivot.h"
#include "FPLPatternReset.h"
#include "FPLPointDensity.h"
#include "FPLSwathCleanUp.h"
#include "FPLStreamWindow.h"
#include "FPLSwaths.h"
#include "FPLVehicle.h"

#include <cmath>
#include <cstring>

FPL_PatternRow _fpl_PatternTable[kFPLPatternTableSize];
FPL_Field _fpl_Field;
FPL_Config _fpl_Config = {0.01, 100, 1.0f, 0.5};
ENUPoint _fpl_RecordedPath[kFPLRecordedPathSize];
FPL_PatternShift _fpl_PatternShift = {0, 0, 0, 0};
double _fpl_ShiftStep = 0.0;
int32_t _fpl_LookAheadMode = 0;
double _fpl_GuidanceLookAhead = 0.0;
double _fpl_TestLookAhead = 0.0;
int16_t _fpl_SwathStep = 0;
int32_t _fpl_AccessPathGuideTo = 0;
int32_t _fpl_AccessPathFirstGroup = 0;

namespace {

bool _fpl_Initialised = false;

void SetRow(int16_t code, const char* name, int16_t headlands, int16_t shape, int16_t spare, int row = -1)
{
    FPL_PatternRow& r = _fpl_PatternTable[row < 0 ? code : row];
    r.code = code;
    std::memset(r.name, 0, sizeof r.name);
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.headlands = headlands;
    r.shape = shape;
    r.spare = spare;
}

void FillPatternTable()
{
    std::memset(_fpl_PatternTable, 0, sizeof _fpl_PatternTable);
    SetRow(0, "Unbounded Parallel A-B Lines", 0, 1, 0);
    SetRow(1, "Bounded Parallel A-B Lines", 1, 1, 0);
    SetRow(2, "Auto Headland A-B", 1, 1, 0);
    SetRow(17, "Auto Headland Contour", 1, 2, 0);
    SetRow(3, "Unbounded Parallel Curves", 0, 3, 0);
    SetRow(4, "Unbounded Equidistant Curves", 0, 3, 0);
    SetRow(5, "Unbounded Contour Curves", 0, 2, 0);
    SetRow(6, "A-C-B Pivot", 0, 4, 0);
    SetRow(7, "XXXX Spiral", 1, 1, 0);
    SetRow(16, "XXXX Single Spline", 0, 100, 1);
    SetRow(8, "FreeForm / Pathkeep", 0, 2, 0);
    SetRow(-1, "XXXX", 0, 0, 1, 19);
}

} // namespace

bool FPL_IsInitialised()
{
    return _fpl_Initialised;
}

short FPL_Init()
{
    FPL_SetMessageHook(&FPL_NullMessageHook);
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
    FillPatternTable();
    FPL_InstallPatternGenerators();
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
    FPL_InstallSwathBuilding();
    FPL_InstallSwathCleanUp();
    return 0;
}

int32_t FPL_GetPattern()
{
    return _fpl_Field.Pattern;
}

const FPL_PatternRow* FPL_CurrentPatternRow()
{
    const int32_t p = _fpl_Field.Pattern;
    if (p < 0 || p >= kFPLPatternTableSize)
        return nullptr;
    return &_fpl_PatternTable[p];
}

int16_t FPL_CurrentShape()
{
    const FPL_PatternRow* row = FPL_CurrentPatternRow();
    return row ? row->shape : 0;
}

bool FPL_PatternHasHeadlands()
{
    const FPL_PatternRow* row = FPL_CurrentPatternRow();
    return row && row->headlands == 1;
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

bool FPL_IsPatternDefined()
{
    return _fpl_Field.PatternDefined;
}

double FPL_GetABHeading()
{
    return _fpl_Field.ABHeading;
}

double FPL_GetABLength()
{
    return _fpl_Field.ABLength;
}

double FPL_GetCachedFieldArea()
{
    return _fpl_Field.FieldArea;
}

double FPL_GetCachedFieldPerimeter()
{
    return _fpl_Field.FieldPerimeter;
}

short FPL_SetImplementGeometry(double width, double lateral, double foreAft, double turnRadius)
{
    _fpl_Field.SwathWidth = 0.0;
    _fpl_Field.SmoothedTurnRadius = 0.0;
    _fpl_Field.AntennaOffsetBearing = kFPLNullDouble;
    _fpl_Field.AntennaOffsetDistance = 0.0;
    if (width > 0.0 && std::isfinite(width))
        _fpl_Field.SwathWidth = width;
    if (turnRadius > 0.0 && std::isfinite(turnRadius))
        _fpl_Field.SmoothedTurnRadius = turnRadius;
    if ((lateral != 0.0 || foreAft != 0.0) && std::isfinite(lateral) && std::isfinite(foreAft)) {
        _fpl_Field.AntennaOffsetBearing = std::atan2(lateral, foreAft);
        _fpl_Field.AntennaOffsetDistance = std::sqrt(lateral * lateral + foreAft * foreAft);
    }
    return 0;
}

double FPL_GetSwathWidth()
{
    return _fpl_Field.SwathWidth;
}

short FPL_SetAntennaLateralOffset(double offset)
{
    _fpl_Field.AntennaLateralOffset = offset;
    return 0;
}

short FPL_SetLookAhead(int32_t mode, double guidance, double test, int16_t swathStep)
{
    short result = 0;
    if (mode == 1 || mode == 4) {
        _fpl_LookAheadMode = mode;
        _fpl_GuidanceLookAhead = guidance;
        _fpl_TestLookAhead = test;
        result = mode == 1 ? 1 : 2;
    }
    _fpl_SwathStep = swathStep > 0 ? swathStep : 1;
    return result;
}

void FPL_SetAccessPaths(double width, int period, int firstGroup, int firstLine)
{
    _fpl_Field.AccessPathWidth = 0.0;
    _fpl_Field.AccessPathPeriod = 0;
    _fpl_AccessPathFirstGroup = 0;
    _fpl_Field.AccessPathFirstLine = 0;
    if (width > 0.0 && period > 0 && firstGroup > 0 && firstLine > 0 && std::isfinite(width)) {
        _fpl_Field.AccessPathWidth = width;
        _fpl_Field.AccessPathPeriod = period;
        _fpl_AccessPathFirstGroup = firstGroup < period ? firstGroup : period;
        _fpl_Field.AccessPathFirstLine = firstLine;
    }
}

void FPL_GetAccessPaths(double* width, int* period, int* firstGroup, int* firstLine)
{
    if (width)
        *width = _fpl_Field.AccessPathWidth;
    if (period)
        *period = _fpl_Field.AccessPathPeriod;
    if (firstGroup)
        *firstGroup = _fpl_AccessPathFirstGroup;
    if (firstLine)
        *firstLine = _fpl_Field.AccessPathFirstLine;
}

void FPL_SetAccessPathGuideTo(unsigned mode)
{
    _fpl_AccessPathGuideTo = 0;
    if (mode == 1)
        _fpl_AccessPathGuideTo = 1;
}

unsigned FPL_GetAccessPathGuideTo()
{
    return static_cast<unsigned>(_fpl_AccessPathGuideTo);
}

void FPL_ResetPatternShift()
{
    _fpl_PatternShift = {0.0, 0.0, 0.0, 0.0};
}

void FPL_SetShiftStep(float metres)
{
    _fpl_ShiftStep = static_cast<double>(metres);
}

void FPL_SetNumberOfHeadlands(int16_t n)
{
    _fpl_Field.NumberOfHeadlands = 0;
    _fpl_Field.HeadlandsInUse = 0;
    _fpl_HeadlandState.VehicleAway = 0;
    _fpl_HeadlandState.Changed = 0;
    if (n > 0 && n <= kFPLHeadlandsInUse)
        _fpl_Field.NumberOfHeadlands = n;
}

void FPL_ClearRecordedPath()
{
    _fpl_Field.RecordedPointCount = 0;
    _fpl_Field.RecordedLength = 0.0;
    _fpl_Field.RecordedTime = -1e30f;
    _fpl_RecordReductionCounter = 0;
    _fpl_RecordAnchor = 0;
}
