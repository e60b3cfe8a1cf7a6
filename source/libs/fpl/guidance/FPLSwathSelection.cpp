#include "libs/fpl/guidance/FPLSwathSelection.h"

#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/guidance/FPLCrossTrack.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLStraightSwaths.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool (*_fpl_ContourSwathNumberHook)(int16_t* number) = nullptr;
bool (*_fpl_ContourPreviousEnabledHook)() = nullptr;
void (*_fpl_SelectFreeformSwathHook)(FPL_SwathId* result, const ENUPoint* position, double heading) = nullptr;
void (*_fpl_SelectPivotSwathHook)(FPL_SwathId* result, const ENUPoint* position) = nullptr;
bool (*_fpl_SwapFreeformGuessesHook)() = nullptr;

namespace {

constexpr int kLastMainSlot = 2048;
constexpr double kNoDistance = 999999.0;
// Slots of the two contour continuation paths (numbers -1024 and -1022).
constexpr int kContourSourceA = 0;
constexpr int kContourSourceB = 2;
constexpr int kPointBytes = static_cast<int>(sizeof(FPL_SwathPoint));

bool MainSlotValid(int slot)
{
    return slot >= 0 && slot <= kLastMainSlot;
}

int ClampSlot(int number)
{
    return std::clamp(number + kFPLMainSwathIndexOfZero, 0, kLastMainSlot);
}

bool HasList(const FPL_Swath* s)
{
    return s && s->pPoint;
}

bool HasPoints(const FPL_Swath* s, int atLeast)
{
    return s && s->pPoint && s->PointCount >= atLeast;
}

int SignOf(double v)
{
    return v < 0.0 ? -1 : 1;
}

// Nearest segment of the swath to p, starting from `best` (a squared
// distance) and `side`; both come back updated when a nearer one is found.
void NearestSegment(const FPL_Swath* s, const ENUPoint* p, double* best, int* side)
{
    if (!HasPoints(s, 2))
        return;
    for (int i = 0; i + 1 < s->PointCount; ++i) {
        short where = 0;
        double sq = 0.0;
        int sd = 1;
        FPL_DistanceToSegment(FPL_AsPoint(&s->pPoint[i]), FPL_AsPoint(&s->pPoint[i + 1]), p, &where, &sq, &sd);
        if (sq < *best) {
            *best = sq;
            *side = sd;
        }
    }
}

// Distance from p to the path (its nearest segment; the point itself for a
// one-point path); 0 without a list. The nearest vertex alone would put a
// straight pass thinned to its two ends far from a vehicle driving on it.
double NearestPointDistance(const FPL_Swath* s, const ENUPoint* p)
{
    if (!HasPoints(s, 1))
        return 0.0;
    if (s->PointCount == 1)
        return FPL_Distance2D(FPL_AsPoint(&s->pPoint[0]), p);
    double best = 1e300;
    int side = 1;
    NearestSegment(s, p, &best, &side);
    return std::sqrt(best);
}

double NearerEndDistance(const FPL_Swath* s, const ENUPoint* p)
{
    if (!HasPoints(s, 1))
        return kNoDistance;
    const double a = FPL_Distance2D(FPL_AsPoint(&s->pPoint[0]), p);
    const double b = FPL_Distance2D(FPL_AsPoint(&s->pPoint[s->PointCount - 1]), p);
    return std::min(a, b);
}

// Number of whole swath widths from the signed distance s of the nearest
// segment, counting the half width the vehicle may be off its own swath.
int WidthsAway(double s, double w)
{
    s += s < 0.0 ? -w / 2.0 : w / 2.0;
    return static_cast<int>(s / w);
}

// Makes dst an owned copy of src's points. A contour continuation path is
// copied into the slot of the swath that follows it: the copy must own its
// points, or clearing or deleting either slot would free the other's list
// (or leave it dangling). The block is reused when it is large enough.
void CopyIntoSlot(int slot, const FPL_Swath& src)
{
    if (!MainSlotValid(slot) || slot == kContourSourceA || slot == kContourSourceB)
        return; // the continuation paths themselves are never overwritten
    FPL_Swath& dst = _fpl_MainSwath[slot];
    if (&dst == &src || (dst.pPoint && dst.pPoint == src.pPoint))
        return;
    if (!HasPoints(&src, 1)) {
        FPL_EmptySwath(&dst);
        return;
    }
    const int bytes = src.PointCount * kPointBytes;
    const bool fits = dst.pPoint && FPL_HeapContains(dst.pPoint) && FPL_HeapBlockSize(dst.pPoint) - 12 >= bytes;
    if (!fits && !FPL_AllocMainSwathPoints(static_cast<int16_t>(slot), static_cast<unsigned>(bytes))) {
        FPL_EmptySwath(&dst);
        return;
    }
    std::copy(src.pPoint, src.pPoint + src.PointCount, dst.pPoint);
    dst.PointCount = src.PointCount;
    dst.Length = src.Length;
    std::copy(src.EndMid, src.EndMid + 3, dst.EndMid);
}

struct Selection
{
    FPL_SwathId id = kFPLNullSwathId;
    FPL_Swath* record = nullptr;
};

void SelectHeadland(Selection& sel, FPL_VehicleFix* fix, const ENUPoint& P, double w, short* hint)
{
    const FPL_SwathId current = _fpl_CurrentSwathId;
    FPL_Swath* currentRecord = _fpl_Field.CurrentSwathRecord;
    double d = kNoDistance;
    if (current.kind == eSwathHeadland && HasPoints(currentRecord, 2)) {
        *hint = 0;
        const double x = FPL_CrossTrackDistance(fix, currentRecord, hint);
        if (!FPL_IsNull(x))
            d = x;
    }
    if (std::fabs(d) <= w / 2.0) {
        sel.id = current;
        sel.record = currentRecord;
        return;
    }
    const FPL_Swath* outer = &_fpl_HeadlandSwath[0];
    const int16_t count = _fpl_Field.NumberOfHeadlands;
    if (d < kNoDistance && FPL_PointInPolygon(&P, outer)) {
        double best = (50.0 * w) * (50.0 * w);
        int side = 1;
        NearestSegment(outer, &P, &best, &side);
        const int k = static_cast<int>(std::fabs(std::sqrt(best) / w) + 0.5);
        if (k < count || (count == 0 && k <= 49 && HasPoints(&_fpl_HeadlandSwath[k], 2))) {
            sel.id = {static_cast<int16_t>(k + 1), eSwathHeadland};
            sel.record = &_fpl_HeadlandSwath[k];
        } else if (FPL_PointInPolygon(&P, &_fpl_InfillBoundary)) {
            // in the infill: the main swaths decide
        } else if (count > 0) {
            sel.id = {count, eSwathHeadland};
            sel.record = &_fpl_HeadlandSwath[count - 1];
        }
        return;
    }
    sel.id = {1, eSwathHeadland};
    sel.record = &_fpl_HeadlandSwath[0];
}

// Equidistant curves: step sideways from the current curve, or along to a
// neighbour beyond its end; without a usable current curve, count widths
// from the base curve.
void SelectEquidistant(Selection& sel, FPL_VehicleFix* fix, const ENUPoint& P, double w, short* hint)
{
    const FPL_SwathId current = _fpl_CurrentSwathId;
    FPL_Swath* currentRecord = _fpl_Field.CurrentSwathRecord;
    sel.id = {current.number, eSwathCurvedMain};
    sel.record = currentRecord;
    double d = kNoDistance;
    const bool onCurve = current.kind == eSwathCurvedMain && HasPoints(currentRecord, 2);
    if (onCurve) {
        *hint = 0;
        const double x = FPL_CrossTrackDistance(fix, currentRecord, hint);
        if (!FPL_IsNull(x))
            d = x;
    }
    if (onCurve && std::fabs(d) > w / 2.0 && d < kNoDistance) {
        double dEnd = NearerEndDistance(currentRecord, &P);
        const int n = currentRecord->PointCount;
        const int h = std::clamp<int>(*hint, 0, n - 2);
        const FPL_SwathPoint& seg = currentRecord->pPoint[h];
        short where = 0;
        FPL_DistanceToHeadingSegment(FPL_AsPoint(&seg), seg.heading, seg.length, &P, &where);
        if (where < 0 || (h > 0 && h < n - 2)) {
            double best = d * d;
            int side = SignOf(d);
            NearestSegment(currentRecord, &P, &best, &side);
            const double s = std::sqrt(best) * side;
            int m = WidthsAway(s, w);
            if (_fpl_Field.AccessPathWidth > 0.0) {
                const int period = static_cast<int>(_fpl_Field.AccessPathPeriod + _fpl_Field.AccessPathWidth / w);
                const int sg = m < 0 ? -1 : 1;
                m = std::abs(m);
                m = sg > 0 ? _fpl_Field.AccessPathFirstLine + m - 1
                           : m + (_fpl_AccessPathFirstGroup - _fpl_Field.AccessPathFirstLine);
                if (period > 0)
                    m = (m / period) * period;
                if (m <= 0)
                    m = 1;
                m *= sg;
            }
            if (std::abs(m) == 1) {
                const int slot = current.number + m + kFPLMainSwathIndexOfZero;
                if (MainSlotValid(slot) && HasPoints(&_fpl_MainSwath[slot], 2)
                    && 2.0 / 3.0
                               * FPL_Distance2D(FPL_AsPoint(&_fpl_MainSwath[slot].pPoint[0]),
                                                FPL_AsPoint(&currentRecord->pPoint[0]))
                           > std::fabs(s))
                    m = 0;
            }
            int slot = current.number + m + kFPLMainSwathIndexOfZero;
            if (!MainSlotValid(slot) || !HasList(&_fpl_MainSwath[slot])) {
                // not generated yet: one step towards it
                m = m < 0 ? -1 : (m > 0 ? 1 : 0);
                slot = current.number + m + kFPLMainSwathIndexOfZero;
            }
            if (MainSlotValid(slot)) {
                sel.id = {static_cast<int16_t>(current.number + m), eSwathCurvedMain};
                sel.record = &_fpl_MainSwath[slot];
                d = 0.0;
            }
        } else {
            for (int step : {-1, 1}) {
                const int number = current.number + step;
                const int slot = number + kFPLMainSwathIndexOfZero;
                if (!MainSlotValid(slot))
                    continue;
                FPL_Swath* neighbour = &_fpl_MainSwath[slot];
                if (HasPoints(neighbour, 1)) {
                    d = 0.0;
                    const double e = NearerEndDistance(neighbour, &P);
                    if (e < dEnd) {
                        sel.id = {static_cast<int16_t>(number), eSwathCurvedMain};
                        sel.record = neighbour;
                        dEnd = e;
                    }
                } else if (_fpl_SwathGenerators.equidistantCurve) {
                    _fpl_SwathGenerators.equidistantCurve(static_cast<short>(number));
                }
            }
        }
    }
    if (std::fabs(d) > w / 2.0) {
        double best = (1024.0 * w) * (1024.0 * w);
        int side = 1;
        NearestSegment(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], &P, &best, &side);
        const int number = WidthsAway(std::sqrt(best) * side, w);
        const int slot = ClampSlot(number);
        sel.id = {static_cast<int16_t>(slot - kFPLMainSwathIndexOfZero), eSwathCurvedMain};
        sel.record = &_fpl_MainSwath[slot];
    }
}

void SelectContour(Selection& sel, const ENUPoint& V)
{
    int16_t number = 0;
    if (!_fpl_ContourSwathNumberHook || !_fpl_ContourSwathNumberHook(&number))
        return;
    const int slot = number + kFPLMainSwathIndexOfZero;
    if (slot < 0 || slot > kLastMainSlot)
        return;
    sel.id = {number, eSwathCurvedMain};
    sel.record = &_fpl_MainSwath[slot];
    if (!HasPoints(sel.record, 2) || !FPL_PointIsNull(&_fpl_Field.PointA))
        return;
    const FPL_Swath& a = _fpl_MainSwath[kContourSourceA];
    const FPL_Swath& b = _fpl_MainSwath[kContourSourceB];
    const double d0 = NearestPointDistance(&a, &V);
    const double d2 = NearestPointDistance(&b, &V);
    // The nearer continuation goes into the swath's slot, the other into
    // the next one, each as a copy of its own.
    const FPL_Swath& nearer = d0 < d2 ? a : b;
    const FPL_Swath& farther = d0 < d2 ? b : a;
    CopyIntoSlot(slot, nearer);
    CopyIntoSlot(slot + 1, farther);
    const int previous = slot - 1;
    if (MainSlotValid(previous) && HasList(&_fpl_MainSwath[previous]) && _fpl_ContourPreviousEnabledHook
        && _fpl_ContourPreviousEnabledHook()) {
        const double dp = NearestPointDistance(&_fpl_MainSwath[previous], &V);
        if (dp < d0 && dp < d2) {
            sel.id = {static_cast<int16_t>(number - 1), eSwathCurvedMain};
            sel.record = &_fpl_MainSwath[previous];
        }
    }
}

void TakeMainSlot(Selection& sel)
{
    const int slot = sel.id.number + kFPLMainSwathIndexOfZero;
    sel.record = (sel.id.kind != eSwathNone && MainSlotValid(slot)) ? &_fpl_MainSwath[slot] : nullptr;
}

} // namespace

void FPL_SelectSwath(FPL_SwathId* result, FPL_VehicleFix* fix, bool stayOnKind)
{
    if (result)
        *result = kFPLNullSwathId;
    if (!result || !fix)
        return;
    FPL_SetVehicleFix(fix);
    const ENUPoint P = fix->local;
    if (FPL_PointIsNull(&P))
        return;
    const double h = fix->heading;
    const double w = _fpl_Field.SwathWidth;
    if (!(w > 0.0))
        return; // no implement width: nothing to count swaths by
    const FPL_SwathId current = _fpl_CurrentSwathId;
    if (current.kind == eSwathNone)
        stayOnKind = false;
    const int16_t shape = FPL_CurrentShape();
    const int32_t pattern = _fpl_Field.Pattern;
    short hint = 0;
    Selection sel;
    bool found = false;

    // Straight lines: the swath number follows from the offset.
    Selection line;
    bool lineRan = false;
    if (shape == eShapeStraight && _fpl_Field.PatternDefined && !FPL_PointIsNull(&_fpl_Field.ReferencePoint)
        && !FPL_IsNull(_fpl_Field.ABHeading)) {
        lineRan = true;
        short where = 0;
        const ENUPoint inFrame =
            FPL_ToSegmentFrame(&_fpl_Field.ReferencePoint, _fpl_Field.ABHeading, _fpl_Field.ABLength, &P, &where);
        const int slot = ClampSlot(FPL_SwathNumberAtOffset(inFrame.east));
        line.id = {static_cast<int16_t>(slot - kFPLMainSwathIndexOfZero), eSwathMain};
        line.record = &_fpl_MainSwath[slot];
        if (line.record->pPoint && line.record->PointCount == 2 && (current.kind == eSwathMain || !stayOnKind)) {
            double sq = 0.0;
            int side = 1;
            FPL_DistanceToSegment(FPL_AsPoint(&line.record->pPoint[0]), FPL_AsPoint(&line.record->pPoint[1]), &P,
                                  &where, &sq, &side);
            if (where < 0 && sq < (w / 2.0) * (w / 2.0)) {
                sel = line;
                found = true;
            }
        }
    }

    if (!found && FPL_PatternHasHeadlands() && (current.kind == eSwathHeadland || !stayOnKind)) {
        SelectHeadland(sel, fix, P, w, &hint);
        found = sel.id.kind != eSwathNone;
    }

    if (!found && shape != eShapeNone && !(stayOnKind && current.kind == eSwathHeadland)) {
        const FPL_Swath* base = &_fpl_MainSwath[kFPLMainSwathIndexOfZero];
        if (shape == eShapeStraight) {
            if (lineRan)
                sel = line;
        } else if (pattern == ePTRN_EQUIDISTANT_CURVES) {
            if (HasPoints(base, 2))
                SelectEquidistant(sel, fix, P, w, &hint);
        } else if (pattern == 5 || (pattern == 17 && _fpl_Field.NumberOfHeadlands > 0)) {
            SelectContour(sel, P);
        } else if (pattern == ePTRN_FREEFORM) {
            if (_fpl_SelectFreeformSwathHook) {
                _fpl_SelectFreeformSwathHook(&sel.id, &P, h);
                TakeMainSlot(sel);
            }
        } else if (pattern == ePTRN_PIVOT_ACB_AUTO) {
            if (_fpl_SelectPivotSwathHook) {
                _fpl_SelectPivotSwathHook(&sel.id, &P);
                TakeMainSlot(sel);
            }
        } else if (pattern == 16) {
            if (HasPoints(base, 2)) {
                sel.id = {0, base->PointCount == 2 ? eSwathMain : eSwathCurvedMain};
                sel.record = &_fpl_MainSwath[kFPLMainSwathIndexOfZero];
            }
        }
    }

    if (sel.record && sel.record->pPoint && sel.record->PointCount >= 1 && sel.id.kind != eSwathNone) {
        if (!FPL_SwathIdsEqual(sel.id, current)) {
            // A swath of the same kind runs alongside the old one, so the
            // old segment is a good start for the search on the new one.
            short h2 = 0;
            if (sel.id.kind == current.kind) {
                h2 = hint;
                FPL_CrossTrackDistance(fix, sel.record, &h2);
            }
            _fpl_SegmentHint[0] = h2;
            _fpl_SegmentHint[1] = h2;
            _fpl_TravelDirection = 0;
        }
        _fpl_CurrentSwathId = sel.id;
        _fpl_Field.CurrentSwathRecord = sel.record;
        FPL_NoteSwath(sel.id);
        *result = sel.id;
    } else {
        _fpl_RequestedSwathId = sel.id;
    }
}

FPL_SwathId FPL_SelectSwathByPosition(FPL_VehicleFix* fix, bool stayOnKind)
{
    FPL_Lock();
    FPL_SwathId result = kFPLNullSwathId;
    FPL_SelectSwath(&result, fix, stayOnKind);
    FPL_Unlock();
    return result;
}

FPL_SwathId FPL_InstallSwath(FPL_SwathId id, const FPL_Swath* source)
{
    if (!source || !source->pPoint || source->PointCount < 2)
        return kFPLNullSwathId;
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    FPL_Swath* slot = nullptr;
    if ((id.kind == eSwathMain || id.kind == eSwathCurvedMain) && FPL_CurrentShape() != eShapeNone) {
        const int i = id.number + kFPLMainSwathIndexOfZero;
        if (MainSlotValid(i))
            slot = &_fpl_MainSwath[i];
    } else if (id.kind == eSwathHeadland && FPL_PatternHasHeadlands() && id.number >= 1
               && id.number <= kFPLHeadlandsInUse) {
        slot = &_fpl_HeadlandSwath[id.number - 1];
    }
    FPL_SwathId result = kFPLNullSwathId;
    if (slot) {
        // The source may be a table record that making room would drop (or
        // the slot itself), so its points are taken aside first.
        const std::vector<FPL_SwathPoint> points(source->pPoint, source->pPoint + source->PointCount);
        const unsigned bytes = static_cast<unsigned>(points.size() * sizeof(FPL_SwathPoint));
        FPL_SwathPoint* block = nullptr;
        if (id.kind == eSwathHeadland) {
            const int index = id.number - 1;
            if (index > 0) {
                block = FPL_AllocHeadlandSwathPoints(static_cast<int16_t>(index), bytes);
            } else {
                FPL_EmptySwath(slot);
                block = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(bytes)));
                slot->pPoint = block;
            }
        } else {
            block = FPL_AllocMainSwathPoints(static_cast<int16_t>(id.number + kFPLMainSwathIndexOfZero), bytes);
        }
        if (block) {
            std::copy(points.begin(), points.end(), block);
            slot->PointCount = static_cast<int16_t>(points.size());
            slot->Length = 0.0;
            FPL_UpdateSwathGeometry(slot);
            FPL_SwathEndMidpoint(slot);
            _fpl_CurrentSwathId = id;
            _fpl_Field.CurrentSwathRecord = slot;
            FPL_NoteSwath(id);
            result = id;
        } else {
            FPL_EmptySwath(slot);
        }
    }
    if (takeLock)
        FPL_Unlock();
    return result;
}

namespace {

// Next or previous in a pattern that is not straight: the other candidate
// for the next pass takes the first candidate's number (the stored count)
// and becomes current. Only where passes are stored, so that the number is
// never swath 0: the curve, pivot and single-spline patterns store none,
// and there number 0 is the base curve, the first ring or the spline's
// source, which a swap would overwrite.
bool SwapCandidate()
{
    if (FPL_CurrentShape() != eShapeContour || _fpl_RecordedSwathCount <= 0)
        return false;
    if (_fpl_Field.Pattern == ePTRN_FREEFORM) // FreeForm keeps its guesses in the table itself
        return _fpl_SwapFreeformGuessesHook && _fpl_SwapFreeformGuessesHook();
    return FPL_StepContourGuess();
}

bool StepSwath(bool forward)
{
    const int16_t shape = FPL_CurrentShape();
    if (shape != eShapeNone && shape != eShapeStraight)
        return SwapCandidate(); // previous and next alike: the other one of the pair
    const FPL_SwathId current = _fpl_CurrentSwathId;
    FPL_SwathId stepped = current;
    if (current.kind == eSwathHeadland) {
        if (forward && current.number < _fpl_SwathRange.highHeadland.number)
            ++stepped.number;
        else if (!forward && current.number > 1)
            --stepped.number;
    } else if (current.kind == eSwathMain || current.kind == eSwathCurvedMain) {
        const int step = _fpl_SwathStep > 0 ? _fpl_SwathStep : 1;
        if (forward && current.number < _fpl_SwathRange.highMain.number)
            stepped.number = static_cast<int16_t>(current.number + step);
        else if (!forward && current.number > _fpl_SwathRange.lowMain.number)
            stepped.number = static_cast<int16_t>(current.number - step);
    }
    _fpl_RequestedSwathId = stepped;
    const bool changed = !FPL_SwathIdsEqual(current, stepped);
    const FPL_SwathId got = FPL_SetCurrentSwath(stepped);
    return changed && FPL_SwathIdsEqual(got, stepped);
}

} // namespace

bool FPL_SelectNextSwath()
{
    return StepSwath(true);
}

bool FPL_SelectPreviousSwath()
{
    return StepSwath(false);
}
