// FreeForm pass closing while recording goes on, the line lock, and the
// FreeForm state reset.
#include "libs/fpl/freeform/FPLFreeForm.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/guidance/FPLSwathSelection.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/freeform/FPLUTurn.h"
#include "libs/fpl/swaths/FPLVehicle.h"
#include "libs/fpl/patterns/FPLPatternConstruction.h"

#include <algorithm>
#include <cmath>

namespace {

// Decides when the pass being recorded has ended, hands it over for storing and manages the line
// lock. FPL_DetectFreeformPassEnd leaves the kind of ending in PassEnd, which
// FPL_CloseFreeformPass reads after copying the recorded path into table index 1 and having it
// stored. Depending on that kind, the next recording starts empty or with the last four points of
// the stored pass. Locking and unlocking discard the guesses, and the two reset functions return
// the shared state to its idle values.
constexpr double kDegree = kFPLPi / 180.0;

bool UTurnDetected()
{
    return FPL_AutoDetectUTurnEnabled() && FPL_DetectUTurn();
}

// Resets the counters alone; the points in _fpl_RecordedPath stay until they are overwritten or
// cleared.
void EmptyRecording()
{
    _fpl_Field.RecordedPointCount = 0;
    _fpl_Field.RecordedLength = 0.0;
}

// Copies the recording into the slot that waits for storing. False when the
// heap has no room (the recording is then kept).
bool CopyRecordingToSlot()
{
    const int n = _fpl_Field.RecordedPointCount;
    FPL_ScopedLock lock;
    // The three work slots are emptied first, so their points do not take up heap room this copy
    // may need.
    for (int i = 0; i <= 2; ++i)
        FPL_EmptySwath(&_fpl_MainSwath[i]);
    auto* points = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(n * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!points) {
        FPL_Log(2, "FreeForm pass of %d points not stored: no room on the library heap", n);
        return false;
    }
    FPL_Swath& slot = _fpl_MainSwath[1];
    slot.pPoint = points;
    slot.PointCount = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        points[i] = {_fpl_RecordedPath[i].east, _fpl_RecordedPath[i].north, _fpl_RecordedPath[i].up,
                     kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    FPL_UpdateSwathGeometry(&slot);
    return true;
}

} // namespace

void FPL_SetFreeformPassCallback(FPL_FreeformPassCallbackFn callback)
{
    _fpl_Freeform.PassCallback = callback;
}

bool FPL_DetectFreeformPassEnd()
{
    _fpl_Freeform.PassEnd = 0;
    bool ended = false;
    const int n = _fpl_Field.RecordedPointCount;
    const ENUPoint* rec = _fpl_RecordedPath;
    if (UTurnDetected()) {
        _fpl_Freeform.PassEnd = 1;
        ended = true;
    } else if (n >= 10 && n <= kFPLRecordedPathSize) {
        // Kind 3, a last segment turned more than 85.5 degrees from the first, takes precedence
        // over kind 2. Either is just a candidate until the scan below confirms it.
        int kind = n > _fpl_RecordReductionCounter + 2 ? 2 : 0;
        bool candidate = kind == 2;
        const double turn =
            std::fabs(FPL_NormalizeAngle(FPL_Heading(&rec[n - 2], &rec[n - 1]) - FPL_Heading(&rec[0], &rec[1])));
        if (!FPL_IsNull(turn) && turn > 85.5 * kDegree) {
            kind = 3;
            candidate = true;
        }
        if (candidate) {
            const double back = FPL_Heading(&rec[n - 1], &rec[n - 2]);
            int i = n - 3;
            ended = !FPL_IsNull(back);
            const double W = _fpl_Field.SwathWidth;
            const double v = FPL_GetVehicleSpeed() * 3.6; // the fix's km/h figure
            const double tau = _fpl_Config.LogTimeMin;
            const double N = _fpl_Config.ReductionInterval;
            // The length of straight tail to look for, never under 20. With W = 12, separation 2,
            // tau = 1, v = 10 and N = 20 it is max(20, min(max(24, 10, 30), 100)) = 30. At
            // standstill the inner minimum is 0 and 20 applies.
            const double R = std::max(
                20.0, std::min(std::max({2.0 * W, 5.0 * _fpl_minPointSeparation, 3.0 * tau * v}), N * v * tau / 2.0));
            // Walks back from the newest point. One point within R whose bearing strays more than
            // 10 degrees from the last segment means the tail is still bending, and the pass goes
            // on.
            while (ended && i >= 1 && FPL_Distance2DSquared(&rec[n - 1], &rec[i]) < R * R) {
                const double d = FPL_NormalizeAngle(FPL_Heading(&rec[n - 1], &rec[i]) - back);
                if (FPL_IsNull(d) || std::fabs(d) > 10.0 * kDegree) {
                    ended = false;
                    break;
                }
                --i;
            }
            if (ended) {
                // i is the first point not tested. Fewer than four points after and including it
                // are too few to judge, and four are what the next pass takes over.
                if (n - i < 4)
                    ended = false;
                else
                    _fpl_Freeform.PassEnd = kind;
            }
        }
    }
    // Kind 2 leaves the lock alone, as the vehicle has not turned round.
    if (ended && (_fpl_Freeform.PassEnd == 1 || _fpl_Freeform.PassEnd == 3) && _fpl_Freeform.LineLock)
        FPL_SetFreeformLineLock(0);
    return ended;
}

void FPL_CloseFreeformPass()
{
    const int n = _fpl_Field.RecordedPointCount;
    // Also bounds n before it is used to index the recorded path and narrowed to 16 bits.
    if (n <= 2 || n > kFPLRecordedPathSize || _fpl_Field.RecordedLength < _fpl_minPointSeparation) {
        EmptyRecording();
        return;
    }
    // On a full heap the recording is kept, so a later close can try again.
    if (!CopyRecordingToSlot())
        return;
    const int before = _fpl_RecordedSwathCount;
    FPL_MakeFreeformGuidanceFor(1);
    EmptyRecording();
    const bool stored = _fpl_RecordedSwathCount > before;
    if (!stored) {
        // Not stored (the store is full): the copy is not left waiting.
        FPL_ScopedLock lock;
        FPL_EmptySwath(&_fpl_MainSwath[1]);
        FPL_Log(3, "FreeForm pass not stored: %d passes are stored already", before);
    }
    // Runs while PassEnd is still set, so guidance requested from the callback builds no guesses
    // after kinds 2 and 3. With 6 passes the index handed over is 1029, the newest one.
    if (stored && _fpl_Freeform.PassCallback)
        _fpl_Freeform.PassCallback(_fpl_RecordedSwathCount + 1023);
    const FPL_Swath* last = stored ? &_fpl_MainSwath[_fpl_RecordedSwathCount + 1023] : nullptr;
    if ((_fpl_Freeform.PassEnd == 2 || _fpl_Freeform.PassEnd == 3) && last && last->pPoint
        && last->PointCount >= 4) {
        // The next pass starts where this one ended, sharing its last four
        // points, so that the two are found to continue one another.
        FPL_ClearRecordedPath();
        // With m = 120, points 116 to 119 are taken over. Four points span three segments, so the
        // length of the last one is left out. The path is cleared beforehand, as clearing it later
        // would wipe these points.
        const int m = last->PointCount;
        double length = 0.0;
        for (int k = 0; k < 4; ++k) {
            const FPL_SwathPoint& p = last->pPoint[m - 4 + k];
            _fpl_RecordedPath[k] = {p.east, p.north, p.up};
            if (k < 3)
                length += p.length;
        }
        _fpl_Field.RecordedPointCount = 4;
        _fpl_Field.RecordedLength = length;
        _fpl_RecordReductionCounter = 4;
        _fpl_reducedUpTo = 0;
    } else {
        EmptyRecording();
    }
    _fpl_Freeform.PassEnd = 0;
}

void FPL_SetFreeformLineLock(unsigned char on)
{
    const unsigned char previous = _fpl_Freeform.LineLock;
    _fpl_Freeform.LineLock = on ? 1 : 0;
    if (_fpl_Freeform.LineLock) {
        const int32_t number = FPL_GetCurrentSwath().number;
        _fpl_Freeform.LockedSwath = number;
        const FPL_Swath* s = FPL_FreeformTableRecord(number + kFPLMainSwathIndexOfZero);
        // The lock is refused unless the current swath is a two-point one whose number lies
        // between 0 and the pass count.
        if (number < 0 || _fpl_RecordedSwathCount < number || !s || s->PointCount != 2)
            _fpl_Freeform.LineLock = 0;
    }
    // A refused request on an unlocked line changes nothing here, so the guesses survive it.
    if (_fpl_Freeform.LineLock != previous) {
        FPL_ScopedLock lock;
        const int g0 = kFPLMainSwathIndexOfZero + _fpl_RecordedSwathCount;
        for (int i = g0; i <= g0 + 1 && i <= 2048; ++i)
            FPL_EmptySwath(&_fpl_MainSwath[i]);
        _fpl_Freeform.Request.entry[2] = 0;
    }
    if (_fpl_Freeform.LineLock) {
        _fpl_Freeform.ActiveSwath = _fpl_Freeform.LockedSwath + kFPLMainSwathIndexOfZero;
        _fpl_Freeform.GuessSource = _fpl_Freeform.ActiveSwath;
        _fpl_FreeformLockIndex = static_cast<int16_t>(_fpl_Freeform.LockedSwath);
    } else {
        // Reached on a refused lock and a repeated unlock too, so such calls also select swath 0.
        FPL_SetCurrentSwath({0, eSwathCurvedMain});
        _fpl_Freeform.LockedSwath = -1;
    }
}

// Leaves the stored passes, their count and the callback untouched, and returns x unchanged.
int FPL_ResetFreeformPassState(int x)
{
    _fpl_Freeform.PassEnd = 0;
    _fpl_Freeform.LineLock = 0;
    _fpl_Freeform.LockedSwath = -1;
    _fpl_Freeform.GuessSource = -1;
    _fpl_Freeform.ActiveSwath = -1;
    _fpl_Freeform.GuessesPresent = 0;
    _fpl_Freeform.Request.entry[2] = 0;
    _fpl_Freeform.Logging = 0;
    _fpl_Freeform.LoggingOnSwath = 0;
    _fpl_Freeform.LoggingOnGuess = 0;
    return x;
}

void FPL_ClearFreeformSwaths()
{
    {
        FPL_ScopedLock lock;
        // Worked out before the count is zeroed. With 6 passes it is 1032, which covers the
        // passes, both guesses and one entry above.
        const int last = std::min(2048, kFPLMainSwathIndexOfZero + _fpl_RecordedSwathCount + 2);
        for (int i = 0; i <= 2; ++i)
            FPL_EmptySwath(&_fpl_MainSwath[i]);
        for (int i = kFPLMainSwathIndexOfZero; i <= last; ++i)
            FPL_EmptySwath(&_fpl_MainSwath[i]);
        _fpl_RecordedSwathCount = 0;
    }
    FPL_ResetFreeformPassState(0);
    _fpl_OverlapSwath = -1;
    _fpl_FreeformLockIndex = -1;
    _fpl_Freeform.GuessIndex = 0;
    _fpl_Freeform.NextGuessRequested = 0;
    FPL_ClearSwathCandidates();
}

