#include "libs/fpl/patterns/FPLPatternConstruction.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLLoopRemoval.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cmath>

void (*_fpl_MakeContourSwathsHook)() = nullptr;
void (*_fpl_MakeSpiralHook)() = nullptr;
void (*_fpl_MakeFreeformFromRecordingHook)(short mainSlot) = nullptr;

namespace {

constexpr int kPointBytes = static_cast<int>(sizeof(FPL_SwathPoint));

bool HasPoints(const FPL_Swath& s)
{
    return s.pPoint && s.PointCount > 0;
}

// True when the record's block can hold `count` points. Block sizes carry a
// 12-byte header.
bool BlockHolds(const FPL_Swath& s, int count)
{
    if (!s.pPoint || !FPL_HeapContains(s.pPoint))
        return false;
    return FPL_HeapBlockSize(s.pPoint) - 12 >= count * kPointBytes;
}

// Gives the record a fresh block for `count` points (count 0, length 0);
// false when the heap has no room, the record then being empty.
bool GiveBlock(FPL_Swath* s, int count)
{
    FPL_EmptySwath(s);
    if (count < 1)
        return false;
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * kPointBytes));
    s->PointCount = 0;
    s->Length = 0.0;
    return s->pPoint != nullptr;
}

FPL_SwathPoint PlainPoint(const ENUPoint& p)
{
    return {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
}

// Copies every point field of src into dst, whose block must be large
// enough.
void CopyPoints(FPL_Swath* dst, const FPL_Swath& src)
{
    for (int i = 0; i < src.PointCount; ++i)
        dst->pPoint[i] = src.pPoint[i];
    dst->PointCount = src.PointCount;
    dst->Length = src.Length;
}

// Positions only; headings and lengths are left for a geometry update.
void CopyPositions(FPL_Swath* dst, const FPL_Swath& src)
{
    for (int i = 0; i < src.PointCount; ++i) {
        const FPL_SwathPoint& p = src.pPoint[i];
        dst->pPoint[i] = {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    }
    dst->PointCount = src.PointCount;
    dst->Length = 0.0;
}

int16_t RecordedCount()
{
    const int16_t n = _fpl_Field.RecordedPointCount;
    if (n < 0)
        return 0;
    return n > kFPLRecordedPathSize ? static_cast<int16_t>(kFPLRecordedPathSize) : n;
}

bool BothABSet()
{
    return !FPL_PointIsNull(&_fpl_Field.PointA) && !FPL_PointIsNull(&_fpl_Field.PointB);
}

void SetABFromPoints()
{
    const double h = FPL_Heading(&_fpl_Field.PointA, &_fpl_Field.PointB);
    if (FPL_IsNull(h))
        return; // A and B coincide: no direction to take
    _fpl_Field.ABHeading = h;
    _fpl_Field.ABLength = FPL_Distance2D(&_fpl_Field.PointA, &_fpl_Field.PointB);
}

// The A-B line as main swath 0 (and its cross heading). False when there
// is no A point.
bool BuildStraightLine()
{
    FPL_Field& f = _fpl_Field;
    if (FPL_PointIsNull(&f.PointA))
        return false;
    if (!FPL_PointIsNull(&f.PointB)) {
        SetABFromPoints();
    } else {
        // A and a heading: the line is laid the way the vehicle is driving.
        double vehicle = FPL_GetVehicleHeading();
        if (!FPL_IsNull(vehicle)) {
            vehicle = FPL_NormalizeHeading(vehicle);
            const double ab = FPL_NormalizeHeading(f.ABHeading);
            if (!FPL_IsNull(ab) && !FPL_IsNull(vehicle)) {
                f.ABHeading = ab;
                const double diff = FPL_NormalizeAngle(f.ABHeading - vehicle);
                if (!FPL_IsNull(diff) && std::fabs(diff) > kFPLHalfPi)
                    f.ABHeading = FPL_NormalizeHeading(f.ABHeading + kFPLPi);
            }
        }
        if (FPL_IsNull(f.ABHeading) || FPL_IsNull(f.ABLength) || !(f.ABLength > 0.0))
            return false; // no heading to lay the line along
        FPL_ProjectPoint(&f.PointA, f.ABHeading, f.ABLength, &f.PointB);
        f.PatternReset = false;
        f.ABFlags = 3;
    }
    f.CrossHeading = FPL_IsNull(f.ABHeading) ? kFPLNullDouble : FPL_NormalizeHeading(f.ABHeading + kFPLHalfPi);

    FPL_Swath& base = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
    if (!BlockHolds(base, 2) && !GiveBlock(&base, 2))
        return true; // the pattern stands without swath 0; users check its block
    base.pPoint[0] = PlainPoint(f.PointA);
    base.pPoint[1] = PlainPoint(f.PointB);
    base.PointCount = 2;
    FPL_UpdateSwathGeometry(&base);
    FPL_NoteSwath({0, eSwathMain});
    f.ReferencePoint = {base.pPoint[0].east, base.pPoint[0].north, base.pPoint[0].up};
    return true;
}

} // namespace

short FPL_RingTurningSense(const FPL_Swath* ring)
{
    if (!ring || !ring->pPoint || ring->PointCount < 3)
        return 0;
    // Shoelace sum with east as x and north as y: negative for a ring that
    // runs clockwise seen from above. Taken relative to the first point so
    // that large coordinates keep their precision.
    const FPL_SwathPoint& o = ring->pPoint[0];
    double area = 0.0;
    const int n = ring->PointCount;
    for (int i = 0; i < n; ++i) {
        const FPL_SwathPoint& a = ring->pPoint[i];
        const FPL_SwathPoint& b = ring->pPoint[(i + 1) % n];
        area += (a.east - o.east) * (b.north - o.north) - (b.east - o.east) * (a.north - o.north);
    }
    if (area < 0.0)
        return 1;
    if (area > 0.0)
        return -1;
    return 0;
}

void FPL_MakeInfillBoundary()
{
    const int16_t count = _fpl_Field.NumberOfHeadlands;
    if (_fpl_InfillBoundary.pPoint || count <= 0 || count > kFPLHeadlandsInUse)
        return;
    const FPL_Swath& inner = _fpl_HeadlandSwath[count - 1];
    if (!HasPoints(inner))
        return;
    _fpl_BoundaryOutlineSet = true;
    if (!GiveBlock(&_fpl_InfillBoundary, inner.PointCount))
        return;
    const short before = FPL_RingTurningSense(&inner);
    CopyPoints(&_fpl_InfillBoundary, inner);
    FPL_OffsetClosedSwath(&_fpl_InfillBoundary, -_fpl_Field.SwathWidth / 2.0);
    if (HasPoints(_fpl_InfillBoundary) && before * FPL_RingTurningSense(&_fpl_InfillBoundary) < 0)
        _fpl_InfillBoundary.PointCount = 1; // turned inside out: unusable
}

bool FPL_MakeHeadlands()
{
    const double w = _fpl_Field.SwathWidth;
    FPL_ClearHeadlandSwaths();
    const int recorded = RecordedCount();
    if (recorded < 2)
        return false;
    // A ring that does not end where it started is closed with a copy of
    // its first point (a full recording has no room for one more).
    const bool close = recorded <= kFPLRecordedPathSize - 1
        && !FPL_PointsNear(&_fpl_RecordedPath[recorded - 1], &_fpl_RecordedPath[0], 0.0);
    const int n = close ? recorded + 1 : recorded;

    FPL_Swath& first = _fpl_HeadlandSwath[0];
    if (!GiveBlock(&first, n))
        return false;
    for (int i = 0; i < recorded; ++i)
        first.pPoint[i] = PlainPoint(_fpl_RecordedPath[i]);
    if (close)
        first.pPoint[recorded] = PlainPoint(_fpl_RecordedPath[0]);
    first.PointCount = static_cast<int16_t>(n);
    FPL_RemoveRingLoops(&first, &first, w, 0);
    FPL_UpdateSwathGeometry(&first);
    FPL_NoteSwath({1, eSwathHeadland});
    bool result = HasPoints(first);

    const int32_t pattern = _fpl_Field.Pattern;
    if ((pattern == 1 || pattern == 7) && FPL_PointIsNull(&_fpl_Field.PointA)) {
        if (FPL_PointIsNull(&_fpl_Field.PointB)) {
            _fpl_Field.PointA = _fpl_RecordedPath[0];
        } else {
            _fpl_Field.PointA = _fpl_Field.PointB;
            _fpl_Field.PointB = kFPLNullENU;
        }
        _fpl_Field.ABFlags = 1;
    }

    if (_fpl_BoundarySwath.pPoint || !HasPoints(first))
        return result;

    // The boundary is the driven edge moved out by half a swath; headland 1
    // is the boundary moved back in, so that its points come evenly spaced
    // and free of the recording's jitter.
    _fpl_BoundaryOutlineSet = true;
    if (!GiveBlock(&_fpl_BoundarySwath, first.PointCount))
        return HasPoints(first);
    CopyPoints(&_fpl_BoundarySwath, first);
    FPL_OffsetClosedSwath(&_fpl_BoundarySwath, w / 2.0);
    FPL_GeneratePointDensity(&_fpl_BoundarySwath, static_cast<double>(_fpl_minPointSeparation), false);
    FPL_UpdateSwathGeometry(&_fpl_BoundarySwath);
    if (!HasPoints(_fpl_BoundarySwath))
        return HasPoints(first);

    FPL_ClearHeadlandSwaths();
    // Without room for the new ring there is no headland 1 at all: that is
    // a failure, not a built pattern.
    if (!GiveBlock(&first, _fpl_BoundarySwath.PointCount))
        return false;
    CopyPositions(&first, _fpl_BoundarySwath);
    FPL_UpdateSwathGeometry(&first);

    const FPL_DensityFunction kept = FPL_GetDensityFunction();
    FPL_SetDensityFunction(&FPL_GeneratePointDensity);
    if (FPL_OffsetSwath(&first, -w / 2.0, false) == 0) {
        FPL_RemoveRingLoops(&first, &first, w, 0);
        FPL_UpdateSwathGeometry(&first);
        FPL_NoteSwath({1, eSwathHeadland});
        result = HasPoints(first);
        if (!result)
            FPL_EmptySwath(&first);
    } else {
        FPL_EmptySwath(&first);
        result = false;
    }
    FPL_SetDensityFunction(kept);
    return result;
}

bool FPL_MakeMainCurve()
{
    const int16_t shape = FPL_CurrentShape();
    const int slot = shape == eShapeCurves ? kFPLMainSwathIndexOfZero : 1;
    const int n = RecordedCount();
    FPL_ClearMainSwaths();
    FPL_Swath& target = _fpl_MainSwath[slot];
    if (n < 1 || !GiveBlock(&target, n))
        return false;
    for (int i = 0; i < n; ++i)
        target.pPoint[i] = PlainPoint(_fpl_RecordedPath[i]);
    target.PointCount = static_cast<int16_t>(n);
    FPL_UpdateSwathGeometry(&target);
    bool ok = true;

    const int32_t pattern = _fpl_Field.Pattern;
    switch (pattern) {
    case 4:
    case 16:
        FPL_RemoveLoops(&target, 2.0 * _fpl_Field.SwathWidth);
        if (target.pPoint && target.PointCount > 1)
            FPL_UpdateSwathGeometry(&target);
        else
            ok = false;
        if (ok && pattern == 4) {
            FPL_Swath* (*make)(short) = _fpl_SwathGenerators.equidistantCurve;
            const bool right = make && make(1) != nullptr;
            const bool left = right || (make && make(-1) != nullptr);
            ok = right || left;
        }
        break;
    case 5:
    case 17:
        if (_fpl_MakeContourSwathsHook)
            _fpl_MakeContourSwathsHook();
        break;
    case 6:
        ok = _fpl_DefinePivot && _fpl_DefinePivot();
        break;
    case 7:
        if (_fpl_MakeSpiralHook)
            _fpl_MakeSpiralHook();
        break;
    case 8:
        if (_fpl_MakeFreeformFromRecordingHook)
            _fpl_MakeFreeformFromRecordingHook(static_cast<short>(slot));
        break;
    default:
        ok = false;
        FPL_EmptySwath(&target);
        break;
    }
    if (ok && pattern != 6 && BothABSet())
        SetABFromPoints();
    return ok;
}

bool FPL_MakePattern()
{
    FPL_Lock();
    FPL_Field& f = _fpl_Field;
    f.PatternBuilt = false;
    const int32_t pattern = f.Pattern;
    const bool keepsReset = pattern == 5 || pattern == 8 || (pattern == 17 && f.NumberOfHeadlands != 0);
    if (!keepsReset)
        f.PatternReset = false;
    bool straight = true;
    bool ok = true;
    const bool headlands = FPL_PatternHasHeadlands();
    const int16_t shape = FPL_CurrentShape();

    if (RecordedCount() >= 2) {
        if (_fpl_Config.ReductionInterval > 0 && _fpl_RecordReductionCounter > 0) {
            FPL_ReduceRecordedPath();
            _fpl_RecordReductionCounter = 0;
        }
        if (headlands && !HasPoints(_fpl_HeadlandSwath[0])) {
            if (FPL_MakeHeadlands())
                straight = false;
        } else {
            if (headlands)
                FPL_MakeInfillBoundary();
            if (shape > eShapeStraight) {
                straight = false;
                ok = FPL_MakeMainCurve();
            }
        }
    } else if (!headlands && shape == eShapeStraight && (f.ABFlags & 1)) {
        // straight stays set: the line comes from A and B (or A and a heading)
    } else {
        straight = false;
        if (pattern == 2 || pattern == 7) {
            FPL_GenerateMainSwath(1);
            if (BothABSet())
                SetABFromPoints();
            // These patterns are laid inside their headlands: without a
            // field edge there is nothing built to report.
            ok = HasPoints(_fpl_HeadlandSwath[0]);
        } else {
            ok = false;
        }
    }

    if (straight && !BuildStraightLine())
        ok = false;

    _fpl_RecordAnchor = 0;
    _fpl_RecordReductionCounter = 0;
    if (ok) {
        f.PatternBuilt = true;
        f.PatternDefined = true;
        f.RecordedPointCount = 0;
        f.RecordedLength = 0.0;
    }
    const bool built = f.PatternBuilt;
    FPL_Unlock();
    return built;
}
