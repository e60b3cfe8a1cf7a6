// FreeForm swath store, the two guess swaths, the state record and the
// classification of a position against a swath.
#include "libs/fpl/freeform/FPLFreeForm.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cmath>

// Turns a finished recording into a stored pass, or offsets a stored pass by one swath width to
// both sides to make two guesses. FPL_MakeFreeformGuidance chooses by the middle table index: 1
// goes to StoreRecording, another accepted index to BuildGuesses, which builds in work slots 0 and
// 2 and moves the results above the stored passes. Records are copied shallowly, so a move hands
// over the point array and the old record must be forgotten, not emptied. The other functions
// classify a position against a swath and keep small pieces of state in _fpl_Freeform, which
// starts zeroed.
FPL_FreeformState _fpl_Freeform = {};
// Starts above the limit of 500 in FPL_SetFreeformSnapDistance, so once changed, this value cannot
// be restored through the setter.
double _fpl_FreeformSnapDistance = 10000.0;
// A quarter turn, while the setter accepts at most 45 degrees; it too cannot be restored that way.
double _fpl_FreeformSnapHeading = kFPLHalfPi;
int16_t _fpl_OverlapSwath = -1;
int16_t _fpl_FreeformLockIndex = -1;

namespace {

constexpr double kDegree = kFPLPi / 180.0;
constexpr int kPointBytes = static_cast<int>(sizeof(FPL_SwathPoint));

// The record is moved elsewhere: forget it without freeing its points.
void Forget(FPL_Swath* s)
{
    *s = kFPLEmptySwath;
}

// Adds or takes off at most one turn, so the input must lie within three pi of zero, as a
// difference of two normalised headings does. Headings 3.0 and -3.0 give 6.0, which becomes about
// -0.283.
double WrapOnce(double d)
{
    if (d < -kFPLPi)
        d += kFPLTwoPi;
    else if (d > kFPLPi)
        d -= kFPLTwoPi;
    return d;
}

// Chain entries the point count and the copy both use: present, inside the
// table, and a curve swath.
const FPL_Swath* ChainSwath(const FreeformNeighbourRecord* chain, int k)
{
    // An entry of -1 comes back as null and fails the curve test, so absent neighbours need no
    // check of their own.
    const FPL_Swath* s = FPL_FreeformTableRecord(chain->entry[k]);
    return FPL_IsCurveSwath(s) ? s : nullptr;
}

void SetNullPoint(FPL_SwathPoint* p)
{
    *p = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
}

// Lengthens the open ends of the copied chain by 3 W along the direction in
// which the chain leaves them, so that the offset of a bent end does not fall
// short. The chain sits in points 1 .. n-2; points 0 and n-1 get the new
// ends. False when no direction can be found.
bool ExtendEnds(FPL_Swath* slot, double W)
{
    // BuildGuesses demands four chain points, so n is at least 6 and the fallback points p[2] and
    // p[n - 3] lie inside the chain.
    const int n = slot->PointCount;
    FPL_SwathPoint* p = slot->pPoint;
    // The end heading is measured over at least W / 2, because between two close points a small
    // position error would swing it widely. With W = 12 the search wants 6 m, so r2 is 36. If no
    // point is that far away, the one at the far side of the chain serves.
    const double r2 = (W / 2.0) * (W / 2.0);
    int j = n - 3;
    for (int k = 2; k <= n - 4; ++k) {
        if (FPL_Distance2DSquared(FPL_AsPoint(&p[1]), FPL_AsPoint(&p[k])) >= r2) {
            j = k;
            break;
        }
    }
    // Measured from the inner point to the end, so it points out of the chain; with the arguments
    // swapped the extension would fold back over the swath.
    const double hStart = FPL_Heading(FPL_AsPoint(&p[j]), FPL_AsPoint(&p[1]));
    int m = 2;
    for (int k = n - 3; k >= 3; --k) {
        if (FPL_Distance2DSquared(FPL_AsPoint(&p[n - 2]), FPL_AsPoint(&p[k])) >= r2) {
            m = k;
            break;
        }
    }
    const double hEnd = FPL_Heading(FPL_AsPoint(&p[m]), FPL_AsPoint(&p[n - 2]));
    if (FPL_IsNull(hStart) || FPL_IsNull(hEnd))
        return false;
    SetNullPoint(&p[0]);
    SetNullPoint(&p[n - 1]);
    FPL_ProjectPoint(FPL_AsPoint(&p[1]), hStart, 3.0 * W, FPL_AsPoint(&p[0]));
    FPL_ProjectPoint(FPL_AsPoint(&p[n - 2]), hEnd, 3.0 * W, FPL_AsPoint(&p[n - 1]));
    FPL_UpdateSwathGeometry(slot);
    return true;
}

// Shifts the points within the same array. Each keeps its length to the next point, which TrimEnds
// still reads before the geometry is refreshed.
void DropFirstPoint(FPL_Swath* s)
{
    for (int k = 0; k + 1 < s->PointCount; ++k)
        s->pPoint[k] = s->pPoint[k + 1];
    --s->PointCount;
}

// Takes the 3 W extensions back off an offset guess.
void TrimEnds(FPL_Swath* s, double W)
{
    const double ext = 3.0 * W;
    // The slack decides whether an end segment is extension alone. With W = 10, ext is 30 and the
    // limit 33: a segment of 31 loses its end point, while one of 80 also covers real track and is
    // shortened to 50.
    const double dropBelow = ext * 1.1;
    if (s->PointCount == 2) {
        // A straight guess the offset thinned to its two ends: both
        // extensions lie on the one segment.
        FPL_SwathPoint* p = s->pPoint;
        // Both extensions must fit with their slack, more than 66 m at W = 10; otherwise the ends
        // stay where they are.
        if (p[0].length > 2.0 * dropBelow && !FPL_IsNull(p[0].heading)) {
            const double h = p[0].heading;
            FPL_ProjectPoint(FPL_AsPoint(&p[0]), h, ext, FPL_AsPoint(&p[0]));
            FPL_ProjectPoint(FPL_AsPoint(&p[1]), h, -ext, FPL_AsPoint(&p[1]));
        }
        FPL_UpdateSwathGeometry(s);
        return;
    }
    if (s->PointCount < 3)
        return;
    FPL_SwathPoint* p = s->pPoint;
    if (p[0].length <= dropBelow) {
        DropFirstPoint(s);
    } else {
        FPL_ProjectPoint(FPL_AsPoint(&p[0]), p[0].heading, ext, FPL_AsPoint(&p[0]));
        p[0].length -= ext;
    }
    // The count is read afresh, since dropping the first point moved the last one down an index.
    if (s->PointCount >= 2) {
        const int last = s->PointCount - 1;
        if (p[last - 1].length <= dropBelow) {
            --s->PointCount;
        } else {
            p[last - 1].length -= ext;
            // backHeading leads from the last point to the one before it, so a positive distance
            // moves the end inwards.
            FPL_ProjectPoint(FPL_AsPoint(&p[last]), p[last].backHeading, ext, FPL_AsPoint(&p[last]));
        }
    }
    FPL_UpdateSwathGeometry(s);
}

bool ResampleAfterOffset()
{
    return _fpl_ResampleAfterOffset != 0;
}

double MinSeparation()
{
    return static_cast<double>(_fpl_minPointSeparation);
}

void StoreRecording()
{
    const int count = _fpl_RecordedSwathCount;
    if (count >= kFPLMaxFreeformSwaths || count < 0)
        return; // refused: the recording stays in its slot
    FPL_Swath* rec = &_fpl_MainSwath[1];
    FPL_StopwatchStart();
    // A recording that has two points after the clean-up can be raised to four by the densifying
    // step, the minimum BuildGuesses needs; the clean-up must therefore run first.
    if (ResampleAfterOffset()) {
        FPL_CleanUpSwath(rec, MinSeparation());
        FPL_DensifyTwoPointSwath(rec);
        FPL_UpdateSwathGeometry(rec);
    }
    FPL_StopwatchReport("FF make1");
    FPL_StopwatchStart();

    // With 5 passes stored, g0 is 1029: the guesses at 1029 and 1030 move to 1030 and 1031, the
    // recording takes 1029 and the count becomes 6, so the guesses again sit directly above the
    // passes.
    const int g0 = kFPLMainSwathIndexOfZero + count;
    FPL_Swath* current = FPL_GetCurrentSwathRecord();
    if (current == &_fpl_MainSwath[g0] || current == &_fpl_MainSwath[g0 + 1]) {
        // The guesses move up one entry below; the vehicle keeps its guess.
        FPL_SetCurrentSwathRecord(current + 1);
        // The record pointer and the id number name the same table entry and have to advance
        // together.
        FPL_SwathId id = FPL_GetCurrentSwath();
        ++id.number;
        FPL_SetCurrentSwathId(id);
    }
    FPL_StopwatchReport("FF make2");
    FPL_StopwatchStart();

    FPL_ScopedLock lock;
    FPL_EmptySwath(&_fpl_MainSwath[g0 + 2]); // nothing lives above the guesses
    // Copied from the top down; the other order would overwrite the second guess before it had
    // moved.
    _fpl_MainSwath[g0 + 2] = _fpl_MainSwath[g0 + 1];
    _fpl_MainSwath[g0 + 1] = _fpl_MainSwath[g0];
    _fpl_MainSwath[g0] = *rec;
    // The stored pass owns the points now. Without this, the next FPL_EmptySwath on slot 1 would
    // release them under it.
    Forget(rec);
    ++_fpl_RecordedSwathCount;
    // The moved guesses belong to an earlier source, so the flag stays down until BuildGuesses
    // delivers again.
    _fpl_Freeform.GuessesPresent = 0;
}

// Builds one guess into the slot: the chain copied, extended, offset by d and
// trimmed. False leaves the slot empty.
bool BuildGuess(FPL_Swath* slot, int32_t source, const FreeformNeighbourRecord* chain, int n, double d, int k)
{
    const double W = _fpl_Field.SwathWidth;
    {
        FPL_ScopedLock lock;
        const FPL_Swath* src = FPL_FreeformTableRecord(source);
        // If the slot shares its array with the source swath, releasing it would destroy the
        // points about to be copied.
        if (slot->pPoint && !(src && src->pPoint == slot->pPoint))
            FPL_EmptySwath(slot);
        else
            Forget(slot);
        // Stored passes are field data, not a cache of generated swaths, so
        // nothing is evicted to make room: a guess that does not fit is
        // simply not built.
    }
    auto* points = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(n * kPointBytes));
    if (!points) {
        FPL_Message("FPL_MakeFreeformGuidance memory allocation failed [%d - %d] !!!", k, n * kPointBytes);
        return false;
    }
    // PointCount has to hold n before the copy, because FPL_CopyChainPoints uses it as the bound
    // of the array.
    slot->pPoint = points;
    slot->PointCount = static_cast<int16_t>(n);
    slot->Length = 0.0;
    for (int m = 0; m < n; ++m)
        SetNullPoint(&points[m]);
    FPL_CopyChainPoints(slot, chain);
    // When the chain was cut at 32000 points, the copy runs on into place n - 1, so the places
    // reserved for the ends are cleared after it.
    SetNullPoint(&points[0]);
    SetNullPoint(&points[n - 1]);
    const int16_t turnBefore = FPL_SwathTurnDirection(slot);
    if (!ExtendEnds(slot, W)) {
        FPL_EmptySwath(slot);
        FPL_Message("FPL_MakeFreeformGuidance Failed #1 [%d] !!!", k);
        return false;
    }
    if (FPL_OffsetSwath(slot, d, false) != 0) {
        FPL_EmptySwath(slot);
        FPL_Message("FPL_MakeFreeformGuidance Failed #1 [%d] !!!", k);
        return false;
    }
    TrimEnds(slot, W);
    // Measured after trimming, so the extensions cannot make a stub look long enough.
    if (slot->Length < W) {
        const double length = slot->Length;
        FPL_EmptySwath(slot);
        FPL_Message("FPL_MakeFreeformGuidance Failed #2 [%d - %lf] !!!", k, length);
        return false;
    }
    // Opposite signs mean the offset reversed the sense of turn. This is reported but the guess is
    // kept.
    const int product = turnBefore * FPL_SwathTurnDirection(slot);
    if (product < 0)
        FPL_Message("FPL_MakeFreeformGuidance Failed #3 [%d - %d] !!!", k, product);
    return true;
}

void BuildGuesses(FreeformNeighbourRecord* chain, int32_t i)
{
    FPL_EmptySwath(&_fpl_MainSwath[1]);
    FPL_StopwatchStart();
    // Rewrites the caller's record, and must come before the count: the count sizes the array that
    // the copy then fills from the same entries.
    FPL_PruneFreeformNeighbours(chain);
    const double W = _fpl_Field.SwathWidth;
    const int chainPoints = FPL_CountChainPoints(chain);
    // A chain of fewer than four copied points (a straight two-point pass)
    // gives nothing to offset: no guesses are built from it.
    if (_fpl_Freeform.PassEnd != 2 && _fpl_Freeform.PassEnd != 3 && chainPoints >= 4 && W > 0.0) {
        const int n = chainPoints + 2;
        for (int k = 0; k <= 2; k += 2) {
            const double d = k == 0 ? W : -W;
            // The side given to a slot alternates with the parity of the source. For 1028, +W goes
            // to slot 2 and -W to slot 0; for 1029 they change places.
            const bool even = (i % 2) == 0;
            const int slotIndex = (k == 0) == even ? 2 : 0;
            BuildGuess(&_fpl_MainSwath[slotIndex], i, chain, n, d, k);
        }
        FPL_StopwatchReport("FF make3");
        FPL_StopwatchStart();
        if (ResampleAfterOffset()) {
            if (_fpl_MainSwath[0].PointCount > 1)
                FPL_CleanUpSwath(&_fpl_MainSwath[0], MinSeparation());
            FPL_StopwatchReport("FF make4");
            FPL_StopwatchStart();
            if (_fpl_MainSwath[2].PointCount > 1)
                FPL_CleanUpSwath(&_fpl_MainSwath[2], MinSeparation());
        }
        FPL_StopwatchReport("FF make5");
        FPL_StopwatchStart();
        // One guess is enough; the entry for the other is then left empty. If neither was built,
        // the entries above the passes, the flag and GuessSource keep what they had.
        if (_fpl_MainSwath[0].PointCount > 1 || _fpl_MainSwath[2].PointCount > 1) {
            _fpl_Freeform.GuessesPresent = 1;
            FPL_ScopedLock lock;
            const int g0 = kFPLMainSwathIndexOfZero + _fpl_RecordedSwathCount;
            FPL_EmptySwath(&_fpl_MainSwath[g0]);
            FPL_EmptySwath(&_fpl_MainSwath[g0 + 1]);
            _fpl_MainSwath[g0] = _fpl_MainSwath[0];
            _fpl_MainSwath[g0 + 1] = _fpl_MainSwath[2];
            Forget(&_fpl_MainSwath[0]);
            Forget(&_fpl_MainSwath[2]);
            _fpl_Freeform.GuessSource = i;
        }
    }
    FPL_StopwatchReport("FF make6");
    // Cleared whether or not a guess came out, so a request that cannot be met is not left
    // pending.
    _fpl_Freeform.Request.entry[2] = 0;
}

} // namespace

// A non-null result means the index is in range; the record may still be empty.
FPL_Swath* FPL_FreeformTableRecord(int32_t tableIndex)
{
    if (tableIndex < 0 || tableIndex > 2048)
        return nullptr;
    return &_fpl_MainSwath[tableIndex];
}

// Four is also the overlap at a join, so a later chain entry never adds a negative count. A
// three-point swath fails both this test and the two-point one, and FPL_MakeFreeformGuidance
// passes over it.
bool FPL_IsCurveSwath(const FPL_Swath* swath)
{
    return swath && swath->pPoint && swath->PointCount >= 4;
}

bool FPL_IsTwoPointSwath(const FPL_Swath* swath)
{
    return swath && swath->pPoint && swath->PointCount == 2;
}

// Works outwards from entry[2] and cuts each side at its first gap. {1025, 1027, 1028, 1029, 1031}
// becomes {-1, 1027, 1028, 1029, -1}.
void FPL_PruneFreeformNeighbours(FreeformNeighbourRecord* chain)
{
    if (!chain)
        return;
    int32_t* e = chain->entry;
    if (e[3] != -1 && e[3] - e[2] == 1) {
        if (e[4] != -1 && e[4] - e[3] != 1)
            e[4] = -1;
    } else {
        e[3] = -1;
        e[4] = -1;
    }
    if (e[1] != -1 && e[2] - e[1] == 1) {
        if (e[0] != -1 && e[1] - e[0] != 1)
            e[0] = -1;
    } else {
        e[1] = -1;
        e[0] = -1;
    }
}

// Must skip and overlap exactly as FPL_CopyChainPoints does. Passes of 50, 40 and 30 points count
// as 50 + 36 + 26 = 112.
int16_t FPL_CountChainPoints(const FreeformNeighbourRecord* chain)
{
    if (!chain)
        return 0;
    int total = 0;
    bool first = true;
    for (int k = 0; k < 5; ++k) {
        const FPL_Swath* s = ChainSwath(chain, k);
        if (!s)
            continue;
        total += first ? s->PointCount : s->PointCount - 4;
        first = false;
    }
    if (total > 32000)
        total = 32000; // the guess needs two more points and a 16-bit count
    return static_cast<int16_t>(total);
}

void FPL_CopyChainPoints(FPL_Swath* destination, const FreeformNeighbourRecord* chain)
{
    if (!destination || !destination->pPoint || !chain)
        return;
    // Place 0 is left free for the start extension.
    int w = 1;
    bool first = true;
    for (int k = 0; k < 5; ++k) {
        const FPL_Swath* s = ChainSwath(chain, k);
        if (!s)
            continue;
        // Consecutive passes share four points at the join.
        for (int m = first ? 0 : 4; m < s->PointCount; ++m) {
            if (w >= destination->PointCount)
                return;
            destination->pPoint[w++] = s->pPoint[m];
        }
        first = false;
    }
}

void FPL_DensifyTwoPointSwath(FPL_Swath* swath)
{
    if (!swath || !swath->pPoint || swath->PointCount != 2 || FPL_PointBIsSet())
        return;
    // Allocated before the old array is released, so a full heap leaves the swath as it was.
    auto* points = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(4 * kPointBytes));
    if (!points)
        return;
    const ENUPoint p0 = *FPL_AsPoint(&swath->pPoint[0]);
    const ENUPoint p1 = *FPL_AsPoint(&swath->pPoint[1]);
    FPL_HeapFreeBlock(swath->pPoint);
    swath->pPoint = points;
    for (int k = 0; k < 4; ++k)
        SetNullPoint(&points[k]);
    const double h = FPL_Heading(&p0, &p1);
    // Thirds of the length: a 30 m line gets points at 0, 10, 20 and 30 m.
    const double s = FPL_Distance3D(&p0, &p1) / 3.0;
    *FPL_AsPoint(&points[0]) = p0;
    if (FPL_IsNull(h)) {
        *FPL_AsPoint(&points[1]) = p0;
        *FPL_AsPoint(&points[2]) = p0;
    } else {
        FPL_ProjectPoint(&p0, h, s, FPL_AsPoint(&points[1]));
        FPL_ProjectPoint(&p0, h, 2.0 * s, FPL_AsPoint(&points[2]));
    }
    *FPL_AsPoint(&points[3]) = p1;
    swath->PointCount = 4;
    FPL_UpdateSwathGeometry(swath);
}

// The result does not tell whether anything was stored, which is why FPL_CloseFreeformPass
// compares the pass count. StoreRecording and BuildGuesses take the lock again inside this one, so
// it has to allow re-entry by its holder.
int FPL_MakeFreeformGuidance(FreeformNeighbourRecord* chain)
{
    if (!chain)
        return 0;
    // The private heap has no lock of its own: allocation and offsetting
    // run under the library lock too, whichever thread calls.
    FPL_ScopedLock lock;
    const int32_t i = chain->entry[2];
    const FPL_PatternRow* row = FPL_CurrentPatternRow();
    if (_fpl_Field.Pattern != ePTRN_FREEFORM || !row || row->shape != eShapeContour)
        return 0;
    // With 6 passes stored the highest source is 1029; the guesses at 1030 and 1031 are refused.
    if (i < 0 || i >= _fpl_RecordedSwathCount + kFPLMainSwathIndexOfZero)
        return 0;
    FPL_Swath* s = FPL_FreeformTableRecord(i);
    if (!FPL_IsCurveSwath(s) && !FPL_IsTwoPointSwath(s))
        return 0;
    const FPL_SwathPoint& a = s->pPoint[0];
    const FPL_SwathPoint& b = s->pPoint[s->PointCount - 1];
    // Taken before StoreRecording, which may replace the array that a and b refer to. The field's
    // line changes even when no guess results.
    _fpl_Field.PointA = {a.east, a.north, a.up};
    _fpl_Field.PointB = {b.east, b.north, b.up};
    _fpl_Field.ABHeading = FPL_Heading(&_fpl_Field.PointA, &_fpl_Field.PointB);
    _fpl_Field.ABLength = FPL_Distance2D(&_fpl_Field.PointA, &_fpl_Field.PointB);
    if (i == 1)
        StoreRecording();
    else
        BuildGuesses(chain, i);
    return 0;
}

// Without neighbours the guesses follow this swath alone. Index 1 needs none, since storing
// ignores the other entries.
void FPL_MakeFreeformGuidanceFor(int32_t tableIndex)
{
    FreeformNeighbourRecord chain = {{-1, -1, tableIndex, -1, -1}};
    FPL_MakeFreeformGuidance(&chain);
}

// --- state record -----------------------------------------------------------

void FPL_ClassifyPositionOnSwath(const FPL_Swath* swath, const ENUPoint* position, double heading,
                                 PositionOnSwath* result)
{
    if (!result)
        return;
    *result = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, 0, 0, 2};
    // Unusable input leaves the nulls and status 2 set above.
    if (!swath || !swath->pPoint || swath->PointCount < 2 || !position)
        return;
    const FPL_SwathPoint* p = swath->pPoint;
    // Relies on the null marker being larger than a real squared distance. The strict comparison
    // below keeps the earlier segment when a shared vertex is nearest to both.
    double best = kFPLNullDouble;
    int bestSegment = 0;
    short bestWhere = 0;
    for (int i = 0; i + 1 < swath->PointCount; ++i) {
        short where = 0;
        double sq = kFPLNullDouble;
        int side = 0;
        FPL_DistanceToSegment(FPL_AsPoint(&p[i]), FPL_AsPoint(&p[i + 1]), position, &where, &sq, &side);
        if (sq < best) {
            best = sq;
            bestSegment = i;
            bestWhere = where;
        }
    }
    result->distance = std::sqrt(best);
    result->where = bestWhere;
    result->segment = static_cast<int16_t>(bestSegment);
    const FPL_SwathPoint& s = p[bestSegment];
    // Both differences use the start point of the nearest segment, even when the position is
    // closer to its end.
    const double d1 = FPL_IsNull(s.heading) ? kFPLNullDouble : WrapOnce(heading - s.heading);
    const double d2 = FPL_IsNull(s.backHeading) ? kFPLNullDouble : WrapOnce(heading - s.backHeading);
    result->headingDiffNext = d1;
    result->headingDiffPrev = d2;
    // Taking the smaller size lets a swath be followed in either direction: 0.1 against -3.0 gives
    // 0.1.
    if (FPL_IsNull(d2))
        result->headingDiff = d1;
    else if (FPL_IsNull(d1))
        result->headingDiff = d2;
    else
        result->headingDiff = std::fabs(d1) < std::fabs(d2) ? d1 : d2;
    result->status = 1;
    // Only beyond the swath's own ends: off the end of an inner segment
    // (abreast of a vertex on the outside of a bend) is still alongside.
    const bool beforeStart = bestWhere == 1 && bestSegment == 0;
    const bool pastEnd = bestWhere == 2 && bestSegment == swath->PointCount - 2;
    if (beforeStart || pastEnd) {
        const double a1 =
            std::fabs(FPL_NormalizeAngle(heading - FPL_Heading(position, FPL_AsPoint(&p[0]))));
        const double a2 =
            std::fabs(FPL_NormalizeAngle(heading - FPL_Heading(position, FPL_AsPoint(&p[swath->PointCount - 1]))));
        const double quarter = 90.0 * kDegree;
        // Both ends within 90 degrees of the heading mean the swath lies ahead, both beyond 90
        // that it is behind. In a mixed case 140 and 60 degrees give 2, while 100 and 60 keep
        // status 1.
        if (a1 < quarter && a2 < quarter)
            result->status = 0;
        else if (a1 > quarter && a2 > quarter)
            result->status = 2;
        else if (a1 > 135.0 * kDegree || a2 > 135.0 * kDegree)
            result->status = 2;
    }
}

bool FPL_GetFreeformLineLock()
{
    return _fpl_Freeform.LineLock != 0;
}

bool FPL_IsStraightFreeformSwath(int32_t number)
{
    const int32_t i = number + kFPLMainSwathIndexOfZero;
    return i >= 0 && i <= 2049 && _fpl_MainSwath[i].PointCount == 2;
}

// The sign is dropped; a value out of range or not finite leaves the earlier setting in place.
void FPL_SetFreeformSnapHeading(double radians)
{
    if (std::isfinite(radians) && std::fabs(radians) <= 45.0 * kDegree)
        _fpl_FreeformSnapHeading = std::fabs(radians);
}

double FPL_GetFreeformSnapHeading()
{
    return _fpl_FreeformSnapHeading;
}

void FPL_SetFreeformSnapDistance(double metres)
{
    if (std::isfinite(metres) && std::fabs(metres) < 500.0)
        _fpl_FreeformSnapDistance = std::fabs(metres);
}

double FPL_GetFreeformSnapDistance()
{
    return _fpl_FreeformSnapDistance;
}

void FPL_SetFreeformLogging()
{
    _fpl_Freeform.Logging = 1;
}

void FPL_ClearFreeformLogging()
{
    _fpl_Freeform.Logging = 0;
}

bool FPL_GetFreeformLogging()
{
    return _fpl_Freeform.Logging != 0;
}

// Reading consumes the change: a second call returns false until the offset moves again. While the
// line is unlocked nothing is consumed, so a change waits for the next lock.
bool FPL_LockedOffsetChanged()
{
    if (!_fpl_Freeform.LineLock || _fpl_Freeform.LockedOffset == _fpl_Freeform.ReportedLockedOffset)
        return false;
    _fpl_Freeform.ReportedLockedOffset = _fpl_Freeform.LockedOffset;
    return true;
}

// The counterpart for an unlocked line. The reported value starts at 0 and the overlap swath at
// -1, so the first unlocked call reports a change.
bool FPL_OverlapSwathChanged()
{
    if (_fpl_Freeform.LineLock || _fpl_OverlapSwath == _fpl_Freeform.ReportedOverlapSwath)
        return false;
    _fpl_Freeform.ReportedOverlapSwath = _fpl_OverlapSwath;
    return true;
}

int32_t FPL_GetFreeformGuessSource()
{
    return _fpl_Freeform.GuessSource;
}

// Has to run before candidates are added: the null score stands for a free place that a real score
// beats, whereas the zeroed start state would turn away scores of 0 and above.
void FPL_ClearSwathCandidates()
{
    for (auto& c : _fpl_Freeform.Candidates)
        c = {kFPLNullSwathId, kFPLNullDouble};
}

// Keeps the three lowest scores in ascending order. Adding 4 to 2, 5, 9 gives 2, 4, 5. On a tie
// the earlier candidate stays in front, and an id added twice takes two places.
void FPL_AddSwathCandidate(FPL_SwathId id, double score)
{
    SwathCandidate* c = _fpl_Freeform.Candidates;
    for (int k = 0; k < 3; ++k) {
        if (c[k].score > score) {
            for (int m = 2; m > k; --m)
                c[m] = c[m - 1];
            c[k] = {id, score};
            return;
        }
    }
}

// After a clear, an unfilled place also yields the null id, but without the message.
FPL_SwathId FPL_GetSwathCandidate(int k)
{
    if (k >= 0 && k <= 2)
        return _fpl_Freeform.Candidates[k].id;
    FPL_Message("Requested out of bounds swath %d", k);
    return kFPLNullSwathId;
}
