/*
 * Holds the swath tables, the two boundary records and the state of the current swath, and hands
 * out records by id. Main and headland records act as a cache: FPL_GetSwath looks in the table
 * first, calls an installed generator when the points are missing, and empties a result that is
 * too short. FPL_SetCurrentSwath selects only what is already in the table and otherwise leaves
 * the id as a request, which FPL_GetPendingSwath reports until the points exist. The library lock
 * guards this state, but the plain lookups and accessors do not take it themselves.
 */
#include "libs/fpl/swaths/FPLSwaths.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"

FPL_Swath _fpl_MainSwath[kFPLMainSwathTableSize];
FPL_Swath _fpl_HeadlandSwath[kFPLHeadlandTableSize];
FPL_Swath _fpl_BoundarySwath = kFPLEmptySwath;
FPL_Swath _fpl_InfillBoundary = kFPLEmptySwath;
bool _fpl_BoundaryOutlineSet = false;

FPL_SwathId _fpl_CurrentSwathId = kFPLNullSwathId;
FPL_SwathId _fpl_RequestedSwathId = kFPLNullSwathId;
FPL_SwathRange _fpl_SwathRange = {kFPLNullSwathId, kFPLNullSwathId, kFPLNullSwathId, kFPLNullSwathId};
int16_t _fpl_SegmentHint[2] = {0, 0};
int32_t _fpl_TravelDirection = 0;
long _fpl_DirectionTimer = 0;
FPL_SwathGenerators _fpl_SwathGenerators = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

// With number 0 at index 1024, swath numbers -1024 to 1024 map to indices 0 to 2048.
constexpr int kMaxMainIndex = 2048;
// Headland numbers start at 1, so indices 0 to 49 hold headlands 1 to 50.
constexpr int kMaxHeadlandIndex = 49;

bool MainIndexValid(int i)
{
    return i >= 0 && i <= kMaxMainIndex;
}

bool HeadlandIndexValid(int i)
{
    return i >= 0 && i <= kMaxHeadlandIndex;
}

// The bound is exclusive: a moreThan of 1 asks for at least two points, which is one segment, and
// 2 asks for at least three.
bool HasPoints(const FPL_Swath& s, int moreThan)
{
    return s.pPoint && s.PointCount > moreThan;
}

bool MainPresent(int16_t number)
{
    const int i = number + kFPLMainSwathIndexOfZero;
    return FPL_CurrentShape() != 0 && MainIndexValid(i) && HasPoints(_fpl_MainSwath[i], 1);
}

bool HeadlandPresent(int16_t number)
{
    const int i = number - 1;
    return FPL_PatternHasHeadlands() && HeadlandIndexValid(i) && HasPoints(_fpl_HeadlandSwath[i], 1);
}

// A generated record that came out with too few points is emptied again.
void DropIfTooShort(FPL_Swath* s, int minimumAbove)
{
    if (s && s->pPoint && s->PointCount <= minimumAbove)
        FPL_EmptySwath(s);
}

} // namespace

bool FPL_SwathIdsEqual(FPL_SwathId a, FPL_SwathId b)
{
    return a.number == b.number && a.kind == b.kind;
}

// The record stays in place, so pointers to a table entry remain usable, but a pPoint copied from
// it earlier dangles afterwards. A point block outside the private heap is only detached, not
// freed.
void FPL_EmptySwath(FPL_Swath* s)
{
    if (!s)
        return;
    if (s->pPoint && FPL_HeapContains(s->pPoint))
        FPL_HeapFreeBlock(s->pPoint);
    *s = kFPLEmptySwath;
}

// Dispatches on the pattern without looking for an existing main swath and without taking the
// lock; FPL_GetSwath does both first. The result may be an entry that still has no points, which
// FPL_GetSwath turns into null.
FPL_Swath* FPL_GenerateMainSwath(int16_t number)
{
    const int i = number + kFPLMainSwathIndexOfZero;
    switch (_fpl_Field.Pattern) {
    case 0:
        if (_fpl_Field.PatternDefined && _fpl_SwathGenerators.parallelLine)
            return _fpl_SwathGenerators.parallelLine(number);
        return nullptr;
    case 1:
    case 2:
    case 7:
    case 17: {
        // The last ring must have points before anything is built: with 3 headlands that is index
        // 2. Otherwise the result is null and no generator runs.
        const int inner = _fpl_Field.NumberOfHeadlands - 1;
        if (!FPL_PatternHasHeadlands() || _fpl_Field.NumberOfHeadlands <= 0 || !HeadlandIndexValid(inner)
            || _fpl_HeadlandSwath[inner].PointCount <= 0)
            return nullptr;
        FPL_Swath* result = nullptr;
        if (FPL_CurrentShape() == eShapeStraight) {
            if (_fpl_SwathGenerators.boundedSwaths)
                _fpl_SwathGenerators.boundedSwaths();
            if (MainIndexValid(i))
                result = &_fpl_MainSwath[i]; // the whole set is built at once
        } else if (FPL_CurrentShape() == eShapeContour && MainIndexValid(i)) {
            result = &_fpl_MainSwath[i];
        }
        // Runs after the swaths, for either shape, and also when the number was out of range and
        // the result is null.
        if (_fpl_SwathGenerators.buildInfillBoundary)
            _fpl_SwathGenerators.buildInfillBoundary();
        return result;
    }
    case 4:
        if (_fpl_PatternTable[4].shape == eShapeCurves && HasPoints(_fpl_MainSwath[kFPLMainSwathIndexOfZero], 1)
            && _fpl_SwathGenerators.equidistantCurve)
            return _fpl_SwathGenerators.equidistantCurve(number);
        return nullptr;
    case 5:
    case 8:
        // Nothing is generated for these patterns: the entry is returned as it stands, filled or
        // empty.
        return MainIndexValid(i) ? &_fpl_MainSwath[i] : nullptr;
    case 6:
        return _fpl_SwathGenerators.pivotSwath ? _fpl_SwathGenerators.pivotSwath(number) : nullptr;
    default:
        return nullptr;
    }
}

// The boundary record comes back at once, without the lock and even when it has no points; for the
// other kinds an empty record becomes null. The points last only until something empties the
// entry, such as an eviction while another swath is allocated, so hold the lock around both the
// call and the use of the result.
FPL_Swath* FPL_GetSwath(FPL_SwathId id)
{
    if (id.kind == eSwathBoundary)
        return &_fpl_BoundarySwath;
    // A caller that holds the lock already (to use the record it gets) is
    // not made to take it twice.
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    FPL_Swath* result = nullptr;
    if (id.kind == eSwathHeadland && FPL_PatternHasHeadlands()) {
        const int i = id.number - 1;
        if (HeadlandIndexValid(i) && HasPoints(_fpl_HeadlandSwath[i], 2)) {
            result = &_fpl_HeadlandSwath[i];
        } else if (HeadlandIndexValid(i) && _fpl_SwathGenerators.headlandSwath) {
            // The generator takes the table index, not the headland number: headland 3 is asked
            // for as index 2. A ring needs three points to be kept, a main swath only two.
            result = _fpl_SwathGenerators.headlandSwath(static_cast<int16_t>(i));
            DropIfTooShort(result, 2);
        }
    } else if ((id.kind == eSwathMain || id.kind == eSwathCurvedMain) && FPL_CurrentShape() != 0) {
        const int i = id.number + kFPLMainSwathIndexOfZero;
        if (MainIndexValid(i) && HasPoints(_fpl_MainSwath[i], 1)) {
            result = &_fpl_MainSwath[i];
        } else if (MainIndexValid(i)) {
            result = FPL_GenerateMainSwath(id.number);
            DropIfTooShort(result, 1);
        }
    }
    if (takeLock)
        FPL_Unlock();
    if (result && !result->pPoint)
        result = nullptr;
    if (result)
        FPL_NoteSwath(id);
    return result;
}

// Looks without generating, so a swath that FPL_GetSwath could make counts as absent until its
// points are in the table.
bool FPL_SwathExists(FPL_SwathId id)
{
    switch (id.kind) {
    case eSwathBoundary:
        return HasPoints(_fpl_BoundarySwath, 2);
    case eSwathHeadland:
        return HeadlandPresent(id.number);
    case eSwathMain:
    case eSwathCurvedMain:
        return MainPresent(id.number);
    default:
        return false;
    }
}

// Pure table lookup by swath number: no generating, no lock and no check of the pattern's shape.
FPL_Swath* FPL_GetMainSwathRecord(int16_t number)
{
    const int i = number + kFPLMainSwathIndexOfZero;
    if (!MainIndexValid(i) || !HasPoints(_fpl_MainSwath[i], 1))
        return nullptr;
    return &_fpl_MainSwath[i];
}

// Takes the table index, one below the headland number, whereas the main swath lookup takes the
// number.
FPL_Swath* FPL_GetHeadlandSwathRecord(int16_t index)
{
    if (!HeadlandIndexValid(index) || !HasPoints(_fpl_HeadlandSwath[index], 2))
        return nullptr;
    return &_fpl_HeadlandSwath[index];
}

// Does not generate: when the swath is not in the table, the old selection stays, the null id is
// returned and the id is kept as the request. On success the id and the record pointer change
// together under the lock. The returned id can differ in kind from the one passed in.
FPL_SwathId FPL_SetCurrentSwath(FPL_SwathId id)
{
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    FPL_SwathId result = kFPLNullSwathId;
    // Stored before the lookup so that a miss leaves the request standing; FPL_NoteSwath clears it
    // again on success.
    _fpl_RequestedSwathId = id;
    FPL_Swath* record = nullptr;
    if (id.kind == eSwathHeadland && FPL_PatternHasHeadlands()) {
        const int i = id.number - 1;
        if (HeadlandIndexValid(i) && HasPoints(_fpl_HeadlandSwath[i], 1))
            record = &_fpl_HeadlandSwath[i];
    } else if ((id.kind == eSwathMain || id.kind == eSwathCurvedMain) && FPL_CurrentShape() != 0) {
        const int i = id.number + kFPLMainSwathIndexOfZero;
        if (MainIndexValid(i) && HasPoints(_fpl_MainSwath[i], 1)) {
            record = &_fpl_MainSwath[i];
            // Two points make a straight line whatever the shape, so only a swath of three or more
            // points is marked as curved.
            if (FPL_CurrentShape() != eShapeStraight && record->PointCount > 2)
                id.kind = eSwathCurvedMain;
        }
    }
    if (record && record->PointCount >= 1) {
        // Hints and travel direction belong to one swath and would mislead the search on another.
        // The comparison comes after the kind was adjusted; otherwise selecting the same curve
        // again by its plain main id would reset the tracking every time.
        if (!FPL_SwathIdsEqual(id, _fpl_CurrentSwathId)) {
            _fpl_SegmentHint[0] = 0;
            _fpl_SegmentHint[1] = 0;
            _fpl_TravelDirection = 0;
        }
        _fpl_CurrentSwathId = id;
        result = id;
        _fpl_Field.CurrentSwathRecord = record;
        FPL_NoteSwath(id);
    }
    if (takeLock)
        FPL_Unlock();
    return result;
}

// The current swath is read by the guidance and drawing threads while the
// selecting thread changes it: every access outside the library's own
// locked paths takes the library lock (a no-op for its holder).
FPL_SwathId FPL_GetCurrentSwath()
{
    FPL_ScopedLock lock;
    return _fpl_CurrentSwathId;
}

// Changes the id alone: the record pointer, the hints and the travel direction stay as they were,
// unlike in FPL_SetCurrentSwath.
void FPL_SetCurrentSwathId(FPL_SwathId id)
{
    FPL_ScopedLock lock;
    _fpl_CurrentSwathId = id;
}

// Meant for polling: a headland or main request is returned while its points are missing. Once
// they are there, the request is cleared and the null id comes back.
FPL_SwathId FPL_GetPendingSwath()
{
    const FPL_SwathId r = _fpl_RequestedSwathId;
    bool present = false;
    if (r.kind == eSwathHeadland)
        present = HeadlandPresent(r.number);
    else if (r.kind == eSwathMain || r.kind == eSwathCurvedMain)
        present = MainPresent(r.number);
    if (present)
        _fpl_RequestedSwathId = kFPLNullSwathId;
    return _fpl_RequestedSwathId;
}

void FPL_NoteSwath(FPL_SwathId id)
{
    FPL_SwathId* low = nullptr;
    FPL_SwathId* high = nullptr;
    if (id.kind == eSwathHeadland) {
        low = &_fpl_SwathRange.lowHeadland;
        high = &_fpl_SwathRange.highHeadland;
    } else if (id.kind == eSwathMain || id.kind == eSwathCurvedMain) {
        low = &_fpl_SwathRange.lowMain;
        high = &_fpl_SwathRange.highMain;
    }
    if (low) {
        if (id.number <= low->number || low->number == 0)
            *low = id;
        if (id.number >= high->number)
            *high = id;
    }
    // Noting a swath ends the outstanding request, whichever swath was asked for.
    _fpl_RequestedSwathId = kFPLNullSwathId;
}

void FPL_ClearMainSwaths()
{
    // In the contour shape the entries above 2 hold recorded passes that cannot be generated
    // again, so only entries 0 to 2 are emptied.
    const int last = FPL_CurrentShape() == eShapeContour ? 2 : kMaxMainIndex;
    for (int i = 0; i <= last; ++i)
        FPL_EmptySwath(&_fpl_MainSwath[i]);
}

void FPL_ClearHeadlandSwaths()
{
    for (int i = 0; i <= kMaxHeadlandIndex; ++i)
        FPL_EmptySwath(&_fpl_HeadlandSwath[i]);
}

// Has none of the guards of FPL_DeleteSwath, so it can also empty the base curve and the contour
// sources.
void FPL_DeleteMainSwath(int16_t number)
{
    const int i = number + kFPLMainSwathIndexOfZero;
    if (i >= 0 && i <= kMaxMainIndex + 1)
        FPL_EmptySwath(&_fpl_MainSwath[i]);
}

// Returns 1 for a deleted headland, 2 for a deleted main swath and 0 when nothing was deleted. The
// current selection and the swath range are not adjusted.
short FPL_DeleteSwath(FPL_SwathId id)
{
    if (id.kind == eSwathHeadland) {
        const int i = id.number - 1;
        if (HeadlandIndexValid(i) && HasPoints(_fpl_HeadlandSwath[i], 1)) {
            FPL_EmptySwath(&_fpl_HeadlandSwath[i]);
            return 1;
        }
        return 0;
    }
    if (id.kind == eSwathMain || id.kind == eSwathCurvedMain) {
        const int i = id.number + kFPLMainSwathIndexOfZero;
        if (!MainIndexValid(i) || !HasPoints(_fpl_MainSwath[i], 1))
            return 0;
        const int16_t shape = FPL_CurrentShape();
        if ((shape == eShapeCurves && id.number == 0) || (shape == eShapeContour && i <= 2))
            return 0; // the base curve and the contour sources stay
        FPL_EmptySwath(&_fpl_MainSwath[i]);
        return 2;
    }
    return 0;
}

FPL_Swath* FPL_GetBoundarySwath()
{
    return &_fpl_BoundarySwath;
}

// Any point block counts here, while FPL_SwathExists asks for at least three boundary points.
bool FPL_HasBoundary()
{
    return _fpl_BoundarySwath.pPoint != nullptr;
}

int16_t FPL_GetBoundaryPointCount()
{
    return _fpl_BoundarySwath.PointCount;
}

ENUPoint FPL_GetBoundaryPoint(int16_t index)
{
    if (!_fpl_BoundarySwath.pPoint || index < 0 || index >= _fpl_BoundarySwath.PointCount)
        return kFPLNullENU;
    const FPL_SwathPoint& p = _fpl_BoundarySwath.pPoint[index];
    return {p.east, p.north, p.up};
}

FPL_Swath* FPL_GetInfillBoundary()
{
    return &_fpl_InfillBoundary;
}

bool FPL_HasInfillBoundary()
{
    return _fpl_InfillBoundary.pPoint != nullptr;
}

void FPL_ClearBoundaries()
{
    FPL_EmptySwath(&_fpl_BoundarySwath);
    FPL_EmptySwath(&_fpl_InfillBoundary);
    _fpl_BoundaryOutlineSet = false;
}

void FPL_ResetSwathTracking()
{
    FPL_ScopedLock lock;
    _fpl_CurrentSwathId = kFPLNullSwathId;
    _fpl_Field.CurrentSwathRecord = nullptr;

    _fpl_SwathRange.lowHeadland = kFPLNullSwathId;
    _fpl_SwathRange.highHeadland = kFPLNullSwathId;
    if (_fpl_HeadlandSwath[0].pPoint) {
        int16_t h = 0;
        for (int16_t i = 1; i <= kMaxHeadlandIndex; ++i)
            if (_fpl_HeadlandSwath[i].pPoint)
                h = i;
        _fpl_SwathRange.lowHeadland = {0, eSwathHeadland};
        _fpl_SwathRange.highHeadland = {h, eSwathHeadland};
    }

    _fpl_SwathRange.lowMain = kFPLNullSwathId;
    _fpl_SwathRange.highMain = kFPLNullSwathId;
    if (_fpl_MainSwath[kFPLMainSwathIndexOfZero].pPoint) {
        // Starting from the opposite extremes lets the first filled entry set the ends: with
        // entries 1022 to 1027 filled, low ends at -2 and high at 3. The base entry is filled
        // here, so low never ends above 0 nor high below it.
        _fpl_SwathRange.lowMain = {1024, eSwathMain};
        _fpl_SwathRange.highMain = {-1024, eSwathMain};
        for (int i = 0; i <= kMaxMainIndex; ++i) {
            if (!_fpl_MainSwath[i].pPoint)
                continue;
            const int16_t n = static_cast<int16_t>(i - kFPLMainSwathIndexOfZero);
            if (n < _fpl_SwathRange.lowMain.number)
                _fpl_SwathRange.lowMain.number = n;
            if (n > _fpl_SwathRange.highMain.number)
                _fpl_SwathRange.highMain.number = n;
        }
    }

    _fpl_TravelDirection = 0;
    _fpl_DirectionTimer = 0;
    _fpl_SegmentHint[0] = 0;
    _fpl_SegmentHint[1] = 0;
    _fpl_RequestedSwathId = kFPLNullSwathId;
}

// The reset value 0, where no direction is known yet, counts as travelling along the point order.
bool FPL_TravelsWithPoints()
{
    return _fpl_TravelDirection != 2;
}

namespace {

// The range can name a swath whose points have been evicted since; selecting does not generate
// them again.
bool SelectRangeId(FPL_SwathId id)
{
    return FPL_SwathIdsEqual(FPL_SetCurrentSwath(id), id);
}

} // namespace

bool FPL_SelectFirstHeadland()
{
    return SelectRangeId(_fpl_SwathRange.lowHeadland);
}

bool FPL_SelectLastHeadland()
{
    return SelectRangeId(_fpl_SwathRange.highHeadland);
}

bool FPL_SelectFirstMainSwath()
{
    return SelectRangeId(_fpl_SwathRange.lowMain);
}

bool FPL_SelectLastMainSwath()
{
    return SelectRangeId(_fpl_SwathRange.highMain);
}

// Copies the part of the current swath that lies ahead, beginning with the hinted segment and
// ordered in the direction of travel. With 10 points and hint 3, travelling with the points gives
// points 3 to 9, against them points 4 down to 0. The copy has its own heap blocks, which the
// caller releases with FPL_FreeSwath. Null means no usable swath, hint or memory.
FPL_Swath* FPL_CopyRemainingSwath()
{
    const FPL_Swath* src = _fpl_Field.CurrentSwathRecord;
    if (!src || !src->pPoint || src->PointCount < 2)
        return nullptr;
    const int hint = _fpl_SegmentHint[0];
    // Segment i joins points i and i + 1, so the last valid hint is PointCount - 2.
    if (hint < 0 || hint > src->PointCount - 2)
        return nullptr;
    const bool withOrder = FPL_TravelsWithPoints();
    const int n = withOrder ? src->PointCount - hint - 1 : hint + 1;
    const int count = n + 1;
    if (count <= 1)
        return nullptr;
    auto* copy = static_cast<FPL_Swath*>(FPL_HeapAlloc(static_cast<int>(sizeof(FPL_Swath))));
    if (!copy)
        return nullptr;
    *copy = kFPLEmptySwath;
    copy->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!copy->pPoint) {
        FPL_HeapFreeBlock(copy);
        return nullptr;
    }
    copy->PointCount = static_cast<int16_t>(count);
    if (withOrder) {
        for (int k = 0; k < count; ++k)
            copy->pPoint[k] = src->pPoint[hint + k];
        copy->pPoint[0].backHeading = kFPLNullDouble;
    } else {
        for (int k = 0; k < count; ++k) {
            const int s = hint + 1 - k;
            FPL_SwathPoint p = src->pPoint[s];
            // In reverse, the way on from a point is the former way back, so the two headings
            // change places. A length belongs to the segment after its point, so the copy takes it
            // from the source point before: going from point 4 to point 3 uses the length stored
            // at point 3.
            const double h = p.heading;
            p.heading = p.backHeading;
            p.backHeading = h;
            p.length = s > 0 ? src->pPoint[s - 1].length : kFPLNullDouble;
            copy->pPoint[k] = p;
        }
        copy->pPoint[count - 1].length = kFPLNullDouble;
    }
    FPL_UpdateSwathGeometry(copy);
    return copy;
}

short FPL_GetSegmentHint()
{
    return _fpl_SegmentHint[0];
}

// Stored unchecked; FPL_CopyRemainingSwath tests the range before it indexes with it.
void FPL_SetSegmentHint(short hint)
{
    _fpl_SegmentHint[0] = hint;
}

short FPL_GetAntennaSegmentHint()
{
    return _fpl_SegmentHint[1];
}

void FPL_SetAntennaSegmentHint(short hint)
{
    _fpl_SegmentHint[1] = hint;
}

FPL_Swath* FPL_GetCurrentSwathRecord()
{
    return _fpl_Field.CurrentSwathRecord;
}

// Sets the pointer alone, so the caller has to keep it in step with the current id and the hints.
void FPL_SetCurrentSwathRecord(FPL_Swath* swath)
{
    _fpl_Field.CurrentSwathRecord = swath;
}
