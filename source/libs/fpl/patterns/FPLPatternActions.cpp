/*
 * Answers which set-up steps the present pattern state allows, and copies that state out and back
 * as one block. The answers are worked out from the live field, pivot and ring 0 records at each
 * call, so restoring a block changes them at once.
 */
#include "libs/fpl/patterns/FPLPatternActions.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/patterns/FPLPivotArc.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cstring>
#include <initializer_list>

namespace {

bool IsSet(const ENUPoint& p)
{
    const ENUPoint null = kFPLNullENU;
    return !FPL_PointsEqual(&p, &null);
}

bool OneOf(int32_t p, std::initializer_list<int32_t> codes)
{
    for (int32_t c : codes)
        if (p == c)
            return true;
    return false;
}

} // namespace

bool FPL_ActionAvailable(int action)
{
    const int32_t P = _fpl_Field.Pattern;
    const bool base = _fpl_Field.PatternDefined;
    const bool aSet = IsSet(_fpl_Field.PointA);
    const bool bSet = IsSet(_fpl_Field.PointB);
    const int marked = _fpl_Pivot.MarkedCount;
    const int recorded = _fpl_Field.RecordedPointCount;

    switch (action) {
    case eFPLActionAlways:
        return true;
    case eFPLActionMarkA:
        // A set B point rules out marking A. Patterns 2, 7 and 17 take A only once the pattern is
        // defined, while 0, 1, 3 and 4 take it only before that.
        if (bSet || P >= 18)
            return false;
        return (OneOf(P, {2, 7, 17}) && base) || (OneOf(P, {0, 1, 3, 4}) && !base) || (P == 6 && !base && marked == 0);
    case eFPLActionMarkB:
        if (P >= 8)
            return false;
        if (OneOf(P, {0, 1, 3, 4}))
            return !base;
        // As with patterns 0, 1, 3 and 4, A need not be set here; only pattern 6 asks for it.
        if (OneOf(P, {2, 7}))
            return base;
        if (P == 6 && aSet) {
            // With no marked points the recorded arc decides; otherwise at least two marks are
            // needed and the pattern must still be undefined.
            if (marked == 0)
                return FPL_ClassifyPivotArc() > 0;
            return marked > 1 && !base;
        }
        return false;
    case eFPLActionMarkPivotC:
        return !base && P == 6 && aSet && !bSet;
    case eFPLActionRecord:
        if (P >= 18)
            return false;
        return OneOf(P, {1, 2, 3, 4, 5, 7, 8, 17}) || (P == 6 && !bSet);
    case eFPLActionDefineFromRecording:
        // Patterns 1, 2 and 7 need three recorded points and the rest two, except pattern 6, which
        // goes by its A, B and centre points instead.
        if (OneOf(P, {1, 2, 7}))
            return recorded > 2;
        if (P == 6)
            return !base && aSet && IsSet(_fpl_Pivot.Centre) && bSet;
        return recorded > 1;
    case eFPLActionBaseDefined:
        return base;
    case eFPLActionBuildHeadlands:
        return OneOf(P, {2, 7, 17}) && _fpl_HeadlandSwath[0].pPoint && _fpl_HeadlandSwath[0].PointCount > 2;
    default:
        return false;
    }
}

void FPL_SavePatternState(FPL_PatternState* dst)
{
    if (!dst) {
        FPL_Log(2, "Pattern state not saved: no buffer");
        return;
    }
    std::memcpy(static_cast<void*>(dst), static_cast<const void*>(&_fpl_Field), sizeof(FPL_PatternState));
}

void FPL_RestorePatternState(const FPL_PatternState* src)
{
    if (!src) {
        FPL_Log(2, "Pattern state not restored: no buffer");
        return;
    }
    // Fetched before the copy overwrites it: the saved pointer may refer to a swath record that
    // has changed since.
    FPL_Swath* const current = _fpl_Field.CurrentSwathRecord;
    std::memcpy(static_cast<void*>(&_fpl_Field), static_cast<const void*>(src), sizeof(FPL_PatternState));
    _fpl_Field.CurrentSwathRecord = current;
    // A count equal to the table size is still valid. The length is cleared along with the count
    // so that the two agree.
    if (_fpl_Field.RecordedPointCount < 0 || _fpl_Field.RecordedPointCount > kFPLRecordedPathSize) {
        FPL_Log(3, "Restored pattern state had %d recorded points; recording cleared",
                static_cast<int>(_fpl_Field.RecordedPointCount));
        _fpl_Field.RecordedPointCount = 0;
        _fpl_Field.RecordedLength = 0.0;
    }
    // Zero is a usable fallback, as FPL_GetHeadlandSwath takes it to mean that no limit is set.
    if (_fpl_Field.NumberOfHeadlands < 0 || _fpl_Field.NumberOfHeadlands > kFPLHeadlandsInUse) {
        FPL_Log(3, "Restored pattern state had %d headlands; none kept",
                static_cast<int>(_fpl_Field.NumberOfHeadlands));
        _fpl_Field.NumberOfHeadlands = 0;
    }
}
