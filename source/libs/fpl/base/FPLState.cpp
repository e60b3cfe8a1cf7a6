/*
 * Defines the guidance state that the library shares as globals (the pattern table, the field
 * record, the recorded path, headland flags and loose settings) and the small functions that read
 * and change it. Pattern queries use the field's pattern code as an index into the table, so
 * FPL_FillPatternTable has to run before they give useful answers. The setters for the implement,
 * the access paths and the headland count clear their fields first and store only values that pass
 * a check, so a rejected value leaves zero or null rather than the previous setting. Only
 * FPL_GetPattern takes the library lock; the other functions access the globals directly.
 */
#include "libs/fpl/base/FPLState.h"

#include "libs/fpl/base/FPLLock.h"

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
int16_t _fpl_reducedUpTo = 0;
int16_t _fpl_RecordReductionCounter = 0;
int16_t _fpl_RecordAnchor = 0;
int16_t _fpl_minPointSeparation = 6; // whole metres; set with the data-reduction settings
bool _fpl_useMinPointSeparation = false;
int _fpl_smoothCurves = 1;
FPL_HeadlandStateRecord _fpl_HeadlandState = {0, 0, 0, 0, nullptr};

namespace {

// The row index defaults to the code itself. A negative code needs an explicit row: code -1 is
// stored in row 19, since index -1 would lie before the table.
void SetRow(int16_t code, const char* name, int16_t headlands, int16_t shape, int16_t spare, int row = -1)
{
    FPL_PatternRow& r = _fpl_PatternTable[row < 0 ? code : row];
    r.code = code;
    std::memset(r.name, 0, sizeof r.name);
    // Copies at most one byte less than the field holds; with the memset above, even a name that
    // is cut short stays terminated.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.headlands = headlands;
    r.shape = shape;
    r.spare = spare;
}

} // namespace

// Rows without an entry, such as 9 to 15 and 18, stay zeroed: empty name, no headlands, shape 0.
// Their code also reads 0, the same as row 0's.
void FPL_FillPatternTable()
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

int32_t FPL_GetPattern()
{
    // The map's draw threads ask without the lock; setting a pattern passes
    // through other codes before it stores the new one.
    FPL_ScopedLock lock;
    return _fpl_Field.Pattern;
}

// Gives null when the pattern is outside the table, so callers must test the result. Pattern -1
// gives null too, although a row with that code sits at index 19.
const FPL_PatternRow* FPL_CurrentPatternRow()
{
    const int32_t p = _fpl_Field.Pattern;
    if (p < 0 || p >= kFPLPatternTableSize)
        return nullptr;
    return &_fpl_PatternTable[p];
}

// Shape 0 covers both a pattern outside the table and a row that was never filled.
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
    // NaN compares unequal to 0, so it gets past the first test and is stopped by isfinite. With
    // both offsets 0 the bearing stays null, as there is no direction.
    if ((lateral != 0.0 || foreAft != 0.0) && std::isfinite(lateral) && std::isfinite(foreAft)) {
        // The bearing is in radians from the fore-aft axis towards positive lateral. Lateral 3 and
        // foreAft 4 give about 0.6435 and a distance of 5.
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

// A mode other than 1 or 4 returns 0 and keeps the stored mode and distances, but the swath step
// is still replaced. Modes 1 and 4 return 1 and 2.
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

// All or nothing: one value that is not positive, or an infinite width, leaves all four settings
// at zero.
void FPL_SetAccessPaths(double width, int period, int firstGroup, int firstLine)
{
    _fpl_Field.AccessPathWidth = 0.0;
    _fpl_Field.AccessPathPeriod = 0;
    _fpl_AccessPathFirstGroup = 0;
    _fpl_Field.AccessPathFirstLine = 0;
    if (width > 0.0 && period > 0 && firstGroup > 0 && firstLine > 0 && std::isfinite(width)) {
        _fpl_Field.AccessPathWidth = width;
        _fpl_Field.AccessPathPeriod = period;
        // The first group is capped at the period: period 4 with firstGroup 6 stores 4.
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

// A count outside 1 to kFPLHeadlandsInUse becomes 0 and is not clamped. The flags cleared here are
// reset even when the count is unchanged; BuildRequest and LoopReturned are left alone.
void FPL_SetNumberOfHeadlands(int16_t n)
{
    _fpl_Field.NumberOfHeadlands = 0;
    _fpl_Field.HeadlandsInUse = 0;
    _fpl_HeadlandState.VehicleAway = 0;
    _fpl_HeadlandState.Changed = 0;
    if (n > 0 && n <= kFPLHeadlandsInUse)
        _fpl_Field.NumberOfHeadlands = n;
}

// The points themselves stay in _fpl_RecordedPath; the zero count is what marks the path as empty.
void FPL_ClearRecordedPath()
{
    _fpl_Field.RecordedPointCount = 0;
    _fpl_Field.RecordedLength = 0.0;
    _fpl_Field.RecordedTime = -1e30f;
    _fpl_RecordReductionCounter = 0;
    _fpl_RecordAnchor = 0;
}

void FPL_SetSmoothCurves(bool on)
{
    _fpl_smoothCurves = on ? 1 : 0;
}

int16_t FPL_GetNumberOfHeadlands()
{
    return _fpl_Field.NumberOfHeadlands;
}

// Clears the four flags but keeps UserData, and hands x back unchanged.
int FPL_ResetHeadlandFlags(int x)
{
    _fpl_HeadlandState.VehicleAway = 0;
    _fpl_HeadlandState.Changed = 0;
    _fpl_HeadlandState.BuildRequest = 0;
    _fpl_HeadlandState.LoopReturned = 0;
    return x;
}

void FPL_SetHeadlandChanged(bool on)
{
    _fpl_HeadlandState.Changed = on ? 1 : 0;
}

bool FPL_GetHeadlandChanged()
{
    return _fpl_HeadlandState.Changed != 0;
}

void FPL_SetHeadlandBuildRequest(bool on)
{
    _fpl_HeadlandState.BuildRequest = on ? 1 : 0;
}

bool FPL_GetHeadlandBuildRequest()
{
    return _fpl_HeadlandState.BuildRequest != 0;
}

// Reading consumes the flag: a second call returns 0 until it is set again.
unsigned char FPL_TakeLoopReturned()
{
    const unsigned char r = _fpl_HeadlandState.LoopReturned;
    _fpl_HeadlandState.LoopReturned = 0;
    return r;
}

// Stores just the pointer; an earlier one is overwritten without being released.
void* FPL_SetHeadlandUserData(void* p)
{
    _fpl_HeadlandState.UserData = p;
    return p;
}
