#include "libs/fpl/patterns/FPLSkip.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/patterns/FPLPivotRings.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLPointReduction.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSpiralPattern = 7; // the spiral row of the pattern table

bool HasBlock(const FPL_Swath& s)
{
    return s.pPoint && s.PointCount > 0;
}

FPL_Swath& MainSwathZero()
{
    return _fpl_MainSwath[kFPLMainSwathIndexOfZero];
}

void CopyPosition(ENUPoint* to, const FPL_SwathPoint& from)
{
    to->east = from.east;
    to->north = from.north;
    to->up = from.up;
}

// Base line (main swath 0) moved sideways; false when it could not be.
bool SkipMainSwath(double d)
{
    const int32_t pattern = _fpl_Field.Pattern;
    if (pattern == ePTRN_PIVOT_ACB_AUTO) {
        const double radius = FPL_GetPivotRadius();
        if (FPL_IsNull(radius))
            return false;
        // Through the setter, so the inner radius (and with it every ring)
        // moves with the pivot radius.
        if (!FPL_SetPivotRadius(radius + d))
            return false;
        FPL_ClearMainSwaths();
        return true;
    }
    const bool headlandPattern = pattern == ePTRN_HEADLAND_AB_AUTO || pattern == kSpiralPattern;
    FPL_Swath& zero = MainSwathZero();
    if (headlandPattern && !HasBlock(zero)) {
        auto* pts = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(2 * static_cast<int>(sizeof(FPL_SwathPoint))));
        if (!pts)
            return false;
        const ENUPoint& a = _fpl_Field.PointA;
        const ENUPoint& b = _fpl_Field.PointB;
        pts[0] = {a.east, a.north, a.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        pts[1] = {b.east, b.north, b.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        FPL_EmptySwath(&zero);
        zero.pPoint = pts;
        zero.PointCount = 2;
        zero.Length = _fpl_Field.ABLength;
        FPL_UpdateSwathGeometry(&zero);
    }
    if (!HasBlock(zero))
        return false;

    FPL_Swath copy = zero;
    const int bytes = zero.PointCount * static_cast<int>(sizeof(FPL_SwathPoint));
    copy.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(bytes));
    if (!copy.pPoint)
        return false;
    std::memcpy(copy.pPoint, zero.pPoint, static_cast<size_t>(bytes));
    if (FPL_OffsetSwath(&copy, d, true) != 0) {
        FPL_EmptySwath(&copy); // the offset has released the points already
        return false;
    }
    FPL_ClearMainSwaths();
    FPL_EmptySwath(&zero);
    zero = copy;
    if ((pattern == ePTRN_PARALLEL_AB || headlandPattern) && zero.PointCount >= 2) {
        // Keep A before B along the line: the headings are compared as
        // angles, so a line heading just east of north is not taken for a
        // reversed one.
        const double forward = FPL_Heading(FPL_AsPoint(&zero.pPoint[0]), FPL_AsPoint(&zero.pPoint[1]));
        const double diff = FPL_IsNull(forward) || FPL_IsNull(_fpl_Field.ABHeading)
                                ? 0.0
                                : FPL_NormalizeAngle(_fpl_Field.ABHeading - forward);
        const bool sameWay = !FPL_IsNull(diff) && std::fabs(diff) < 1.0;
        CopyPosition(&_fpl_Field.PointA, zero.pPoint[sameWay ? 0 : 1]);
        CopyPosition(&_fpl_Field.PointB, zero.pPoint[sameWay ? 1 : 0]);
        _fpl_Field.ReferencePoint = _fpl_Field.PointA;
        if (headlandPattern) {
            // The headland pattern's straight swaths are bounded by its
            // headlands: they are all rebuilt from the new A and B.
            FPL_ClearMainSwaths();
            if (_fpl_SwathGenerators.boundedSwaths)
                _fpl_SwathGenerators.boundedSwaths();
        }
    }
    return true;
}

// First headland rebuilt half a swath width minus d inside the boundary.
bool SkipHeadland(double d)
{
    const int n = _fpl_BoundarySwath.PointCount;
    if (!_fpl_BoundarySwath.pPoint || n < 3) // nothing to build the ring from
        return false;
    FPL_ClearHeadlandSwaths();
    FPL_Swath& first = _fpl_HeadlandSwath[0];
    const int bytes = n * static_cast<int>(sizeof(FPL_SwathPoint));
    first.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(bytes));
    if (!first.pPoint) {
        first.PointCount = 0;
        return false;
    }
    std::memcpy(first.pPoint, _fpl_BoundarySwath.pPoint, static_cast<size_t>(bytes));
    first.PointCount = static_cast<int16_t>(n);
    first.Length = _fpl_BoundarySwath.Length;
    const short rc = FPL_OffsetSwath(&first, -(_fpl_Field.SwathWidth / 2.0 - d), true);
    if (rc != 0) {
        FPL_EmptySwath(&first);
        if (rc == -1)
            _fpl_Field.NumberOfHeadlands = 0;
        return false;
    }
    FPL_Swath ring = first;
    first.pPoint = nullptr;
    first.PointCount = 0;
    FPL_PrepareSwath(&ring, _fpl_minPointSeparation, false);
    FPL_ClearHeadlandSwaths();
    _fpl_HeadlandSwath[0] = ring;
    return true;
}

} // namespace

bool FPL_SkipPattern(double distance)
{
    if (FPL_IsNull(distance) || !std::isfinite(distance))
        return false;
    FPL_Lock();
    bool moved = false;
    const FPL_Swath* current = _fpl_Field.CurrentSwathRecord;
    if (_fpl_Field.PatternDefined && current && current->pPoint) {
        const int32_t kind = _fpl_CurrentSwathId.kind;
        if (kind == eSwathMain || kind == eSwathCurvedMain)
            moved = SkipMainSwath(distance);
        else if (kind == eSwathHeadland)
            moved = SkipHeadland(distance);
    }
    if (moved) {
        // The old current record may have been freed: nobody may read it,
        // not even between the unlock and the reset below.
        _fpl_CurrentSwathId = kFPLNullSwathId;
        _fpl_Field.CurrentSwathRecord = nullptr;
    }
    FPL_Unlock();
    if (moved) {
        _fpl_CurrentSwathId = kFPLNullSwathId;
        _fpl_Field.CurrentSwathRecord = nullptr;
    }
    return moved;
}
