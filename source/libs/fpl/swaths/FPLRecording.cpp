/*
 * Records vehicle fixes as a path, thins that path while it grows and turns it into the closed
 * boundary swath; it also keeps the logging limits and the pause point. A fix passes the time and
 * distance limits in FPL_RecordPoint, is appended, and after enough new points FPL_ReducePath
 * drops those that lie on a line. Closing the boundary thins once more, joins the ends, copies the
 * path to a heap swath and clears the recording. The thinning resumes from the global
 * _fpl_reducedUpTo, the index of the last fixed point.
 */
#include "libs/fpl/swaths/FPLRecording.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/swaths/FPLPointReduction.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cmath>

bool _fpl_BoundaryRecorded = false;

// Pattern pieces that live with their own patterns; unset, the recording
// skips them.
bool (*_fpl_FreeformUTurnCheck)() = nullptr;
void (*_fpl_FreeformUTurnHandle)() = nullptr;
bool (*_fpl_ProximityWatch)(FPL_VehicleFix* fix) = nullptr;

namespace {

// Closes the gap by shifting the later points down; k must lie below the count. The slot past the
// new end keeps its old value.
void RemoveAt(ENUPoint* buf, int* count, int k)
{
    for (int i = k; i + 1 < *count; ++i)
        buf[i] = buf[i + 1];
    --*count;
}

bool Outside(const ENUPoint* origin, double heading, const ENUPoint* p, double tol, double along)
{
    // The frame's east part is checked against tol and its north part against along, so a point
    // can be outside merely by being too far from the origin.
    short where = 0;
    const ENUPoint f = FPL_ToSegmentFrame(origin, heading, 0.0, p, &where);
    return std::fabs(f.east) > tol || std::fabs(f.north) > along;
}

// The difference is wrapped: a path heading about north has headings on
// both sides of 0/2pi, which are not a turn back.
bool TurnsBack(double h, double segmentHeading)
{
    // Without a heading there is no direction to compare, so such a segment is not taken for a
    // hook.
    if (FPL_IsNull(h) || FPL_IsNull(segmentHeading))
        return false;
    const double d = FPL_NormalizeAngle(h - segmentHeading);
    return !FPL_IsNull(d) && std::fabs(d) > kFPLHalfPi;
}

// Drops short hooks at both ends: points within 5 m of an end whose
// segment runs against the general direction of the last (first) 10 m.
void TrimHooks(ENUPoint* buf, int* count)
{
    // A pass removes at most one point and then starts afresh, since the indices and the general
    // direction have changed. Northings 0, 20, 23, 22 give a northward direction; the segment 23
    // to 22 runs against it, so 23 goes and 0, 20, 22 remain.
    bool removed = true;
    while (removed && *count > 2) {
        removed = false;
        const int n = *count;
        int j = n - 2;
        while (j > 0 && FPL_Distance2DSquared(&buf[j], &buf[n - 1]) < 100.0)
            --j;
        const double h = FPL_Heading(&buf[j], &buf[n - 1]);
        for (int k = n - 2; k >= j + 1; --k) {
            if (FPL_Distance2DSquared(&buf[k], &buf[n - 1]) >= 25.0)
                break;
            if (TurnsBack(h, FPL_Heading(&buf[k], &buf[k + 1]))) {
                // Removes the start of the offending segment, so the last point of the path stays.
                RemoveAt(buf, count, k);
                removed = true;
                break;
            }
        }
    }
    removed = true;
    while (removed && *count > 2) {
        removed = false;
        const int n = *count;
        int j = 1;
        while (j < n - 1 && FPL_Distance2DSquared(&buf[0], &buf[j]) < 100.0)
            ++j;
        const double h = FPL_Heading(&buf[0], &buf[j]);
        for (int k = 1; k <= j - 1; ++k) {
            if (FPL_Distance2DSquared(&buf[0], &buf[k]) >= 25.0)
                break;
            if (TurnsBack(h, FPL_Heading(&buf[k - 1], &buf[k]))) {
                // Here too the start of the segment goes, so with k = 1 the path loses its first
                // point and begins at the next one.
                RemoveAt(buf, count, k - 1);
                removed = true;
                break;
            }
        }
    }
}

} // namespace

void FPL_SetDataReduction(double limit, int16_t interval, int16_t separation)
{
    _fpl_minPointSeparation = separation;
    // The defaults go in first, so a value out of range falls back to them and not to the earlier
    // setting.
    _fpl_Config.DataReductionLimit = 0.01;
    _fpl_Config.ReductionInterval = 100;
    if (limit >= 0.0 && limit < 9.0) {
        _fpl_Config.DataReductionLimit = limit;
        // Fixes closer together than the reduction limit are not worth logging: a limit of 0.8
        // raises a LogDistMin of 0.5 to 0.8.
        if (_fpl_Config.LogDistMin < limit)
            _fpl_Config.LogDistMin = limit;
    }
    // Zero is accepted and switches off both the periodic thinning and the one before a boundary
    // is closed.
    if (interval >= 0 && interval <= 2599)
        _fpl_Config.ReductionInterval = interval;
}

void FPL_SetLoggingLimits(float minimumTime, double minimumDistance)
{
    _fpl_Config.LogTimeMin = 1.0f;
    _fpl_Config.LogDistMin = 0.5;
    if (minimumTime >= 0.0f && minimumTime < 180.0f)
        _fpl_Config.LogTimeMin = minimumTime;
    // A distance below the reduction limit is raised to it: 0.3 asked for with a limit of 0.8
    // gives 0.8.
    if (minimumDistance > 0.0 && minimumDistance < 1000.0)
        _fpl_Config.LogDistMin =
            minimumDistance < _fpl_Config.DataReductionLimit ? _fpl_Config.DataReductionLimit : minimumDistance;
}

float FPL_GetLogTimeMin()
{
    return _fpl_Config.LogTimeMin;
}

void FPL_UseMinPointSeparation(bool on)
{
    _fpl_useMinPointSeparation = on;
}

bool FPL_RecordPathPoint(FPL_VehicleFix* fix)
{
    return FPL_RecordPoint(&_fpl_Field.RecordedPointCount, _fpl_RecordedPath, &_fpl_RecordAnchor,
                           &_fpl_RecordReductionCounter, &_fpl_Field.RecordedTime, fix, &_fpl_Field.RecordedLength);
}

// Returns true when the fix was stored. The first point skips the time and distance limits; later
// ones must pass both.
bool FPL_RecordPoint(int16_t* count, ENUPoint* buffer, int16_t* anchor, int16_t* counter, float* lastTime,
                     FPL_VehicleFix* fix, double* length)
{
    if (!count || !buffer || !anchor || !counter || !lastTime || !fix || !length)
        return false;
    if (*count < 0 || *count > kFPLRecordedPathSize)
        *count = 0; // a damaged count must never index outside the buffer
    const bool first = *count == 0;
    // Runs before the limits are checked, so a fix that is then refused has still been handed to
    // the vehicle state.
    if (!FPL_SetVehicleFix(fix))
        return false;
    if (FPL_PointIsNull(&fix->local))
        return false;
    if (!first) {
        const float now = FPL_GetVehicleState().timeOfDay;
        // The absolute difference keeps recording alive when the time of day starts again from a
        // small value, and the negated test refuses NaN.
        if (!(std::fabs(now - *lastTime) >= _fpl_Config.LogTimeMin))
            return false;
        if (FPL_PointsNear(&fix->local, &buffer[*count - 1], _fpl_Config.LogDistMin))
            return false;
    }
    if (*count > kFPLRecordedPathSize - 1) {
        // Full: one last thinning may make room for later fixes; this one
        // is refused.
        if (*counter > 0) {
            FPL_ReducePath(count, buffer, anchor, counter);
            *counter = 0;
        }
        return false;
    }
    buffer[*count] = fix->local;
    ++*count;
    *lastTime = FPL_GetVehicleState().timeOfDay;
    // Adds up the points as logged; later thinning does not change the sum.
    if (*count > 1)
        *length += FPL_Distance2D(&buffer[*count - 2], &buffer[*count - 1]);
    else
        *length = 0.0;
    if (_fpl_Field.Pattern == ePTRN_FREEFORM && *count > 3 && _fpl_FreeformUTurnCheck && _fpl_FreeformUTurnCheck()
        && _fpl_FreeformUTurnHandle)
        _fpl_FreeformUTurnHandle();
    ++*counter;
    if (_fpl_Config.ReductionInterval > 0 && *counter > _fpl_Config.ReductionInterval) {
        // The counter is cleared after the call because FPL_ReducePath reads it.
        FPL_ReducePath(count, buffer, anchor, counter);
        *counter = 0;
    } else if (*count == 2 && _fpl_Field.AntennaOffsetDistance > 0.0 && !FPL_IsNull(fix->heading)
               && buffer[0].east == 0.0 && buffer[0].north == 0.0 && !FPL_IsNull(_fpl_Field.AntennaOffsetBearing)) {
        // The first point was the field origin, taken at the antenna.
        const double a = _fpl_Field.AntennaOffsetBearing + fix->heading;
        // The angle runs clockwise from north, so sine goes to east and cosine to north. A sum of
        // a quarter turn and a distance of 2 moves (0,0) to (2,0).
        buffer[0].east += std::sin(a) * _fpl_Field.AntennaOffsetDistance;
        buffer[0].north += std::cos(a) * _fpl_Field.AntennaOffsetDistance;
    }
    _fpl_Field.PatternBuilt = false;
    const int32_t p = _fpl_Field.Pattern;
    if ((p == 2 || p == 7 || p == 17) && _fpl_ProximityWatch)
        _fpl_ProximityWatch(fix);
    return true;
}

// Draws a line from an anchor through the next point and scans for the first point off it. If the
// chord to that point covers everything between, it becomes the new line; otherwise the point
// before it is kept and becomes the anchor. With a tolerance of 0.01, the points (0,0), (0,10),
// (0,20), (5,30) lose (0,10). Returns 0 for points dropped or nothing to do, -2 for an unchanged
// count and -3 when two near points became one.
short FPL_ReducePath(int16_t* count, ENUPoint* buf, int16_t* anchor, int16_t* counter)
{
    if (!count || !buf)
        return 0;
    int N = *count;
    if (N > kFPLRecordedPathSize)
        N = kFPLRecordedPathSize;
    // FPL_ReduceSwathPoints writes this global too, so an index outside this path is moved to the
    // last point but one.
    if (_fpl_reducedUpTo < 0 || _fpl_reducedUpTo > N - 1)
        _fpl_reducedUpTo = static_cast<int16_t>(N > 1 ? N - 2 : 0);
    if (N <= 1 || N <= _fpl_reducedUpTo)
        return 0;
    const int oldCount = N;
    const int counterBefore = counter ? *counter : 0;
    // Saved now because the scan overwrites the global with each point it keeps.
    const int reducedBefore = _fpl_reducedUpTo;
    const double tol = _fpl_Config.DataReductionLimit;
    double along = 1000.0;
    // The minimum separation shortens kept segments while no pattern is defined, or for pattern 5
    // and freeform.
    if (_fpl_useMinPointSeparation && (!_fpl_Field.PatternDefined || _fpl_Field.Pattern == 5
                                       || _fpl_Field.Pattern == ePTRN_FREEFORM)
        && _fpl_minPointSeparation > 0 && _fpl_minPointSeparation < along)
        along = _fpl_minPointSeparation;

    // Points up to the last fixed one stay as they are; the scan anchors
    // there and writes the kept points right after it.
    int w = _fpl_reducedUpTo + 1;
    int k = w - 1;
    if (anchor)
        *anchor = static_cast<int16_t>(k);
    while (k + 1 < N) {
        int j = k + 2;
        double h = FPL_Heading(&buf[k], &buf[k + 1]);
        if (FPL_IsNull(h)) {
            // k + 1 lies on k: measure along the first real direction.
            int m = k + 2;
            while (m < N && FPL_IsNull(FPL_Heading(&buf[k], &buf[m])))
                ++m;
            // When all remaining points lie on the anchor, any heading finds them inside, so 0
            // will do.
            h = m < N ? FPL_Heading(&buf[k], &buf[m]) : 0.0;
        }
        bool kept = false;
        for (;;) {
            bool out = false;
            while (j < N) {
                // Points within the tolerance of k + 1 are passed over without testing them
                // against the line.
                if (!FPL_PointsNear(&buf[j], &buf[k + 1], tol) && Outside(&buf[k], h, &buf[j], tol, along)) {
                    out = true;
                    break;
                }
                ++j;
            }
            if (!out) {
                k = N; // everything after the anchor lies on its line
                break;
            }
            const double chord = FPL_Heading(&buf[k], &buf[j]);
            bool chordOut = false;
            // A null chord means the path came back to its anchor. Counting it as out keeps the
            // point before, so the excursion is not flattened.
            for (int m = j - 1; m >= k + 1 && !chordOut; --m)
                chordOut = FPL_IsNull(chord) || Outside(&buf[k], chord, &buf[m], tol, along);
            if (chordOut) {
                // j was at least k + 2, so the new anchor lies beyond the old one and the scan
                // moves on.
                --j;
                _fpl_reducedUpTo = static_cast<int16_t>(w);
                // Writing in place is possible because w does not pass j.
                buf[w] = buf[j];
                ++w;
                k = j;
                kept = true;
                break;
            }
            h = chord;
            ++j;
        }
        if (!kept)
            break;
    }
    // The scan leaves the end point unwritten, so it is added after the kept ones.
    buf[w] = buf[N - 1];
    N = w + 1;

    const int p = counterBefore - reducedBefore;
    if (p > 1 && N > p)
        _fpl_reducedUpTo = static_cast<int16_t>(p - 1);
    short result = 0;
    if (N == oldCount) {
        result = -2;
    } else if (N == 2 && FPL_PointsNear(&buf[0], &buf[1], -1.0)) {
        buf[1] = kFPLNullENU;
        N = 1;
        result = -3;
    }
    // Runs after the result is settled, so hooks removed here do not show in it; the count is what
    // tells how many points are left.
    if (N > 2)
        TrimHooks(buf, &N);
    // Trimming may have shortened the path. The index stays below the last point, which the next
    // scan may still drop.
    if (_fpl_reducedUpTo > N - 2)
        _fpl_reducedUpTo = static_cast<int16_t>(N >= 2 ? N - 2 : 0);
    if (anchor)
        *anchor = _fpl_reducedUpTo;
    *count = static_cast<int16_t>(N);
    return result;
}

short FPL_ReduceRecordedPath()
{
    return FPL_ReducePath(&_fpl_Field.RecordedPointCount, _fpl_RecordedPath, &_fpl_RecordAnchor,
                          &_fpl_RecordReductionCounter);
}

bool FPL_RemoveLastRecordedPoint()
{
    // Lowers just the count; the recorded length stays as it was.
    if (_fpl_Field.RecordedPointCount <= 0)
        return false;
    --_fpl_Field.RecordedPointCount;
    return true;
}

int16_t FPL_GetRecordedPointCount()
{
    return _fpl_Field.RecordedPointCount;
}

double FPL_GetRecordedLength()
{
    return _fpl_Field.RecordedLength;
}

ENUPoint FPL_GetRecordedPoint(int16_t index)
{
    // Checked against the buffer size, not the recorded count, so an index past the recording
    // returns whatever that slot holds. Outside the buffer the answer is the origin, not a null
    // point.
    if (index < 0 || index >= kFPLRecordedPathSize)
        return {0.0, 0.0, 0.0};
    return _fpl_RecordedPath[index];
}

// The boundary records are swath data the guidance step reads under the
// library lock, so they are replaced under it too.
void FPL_ClearBoundary()
{
    // Takes the lock if it is not held yet, and releases it below only if it was taken here.
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    FPL_EmptySwath(&_fpl_BoundarySwath);
    FPL_EmptySwath(&_fpl_InfillBoundary);
    _fpl_BoundaryRecorded = false;
    if (takeLock)
        FPL_Unlock();
}

namespace {

bool CloseBoundaryLocked();

} // namespace

bool FPL_CloseBoundary()
{
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    // The work has its own function so that its early returns all come back here, where the lock
    // is released.
    const bool ok = CloseBoundaryLocked();
    if (takeLock)
        FPL_Unlock();
    return ok;
}

namespace {

bool CloseBoundaryLocked()
{
    // A reference, so the second size check below sees the count as the thinning left it.
    int16_t& count = _fpl_Field.RecordedPointCount;
    if (count <= 2)
        return false;
    if (_fpl_Config.ReductionInterval > 0 && _fpl_RecordReductionCounter > 0) {
        FPL_ReduceRecordedPath();
        _fpl_RecordReductionCounter = 0;
        if (count <= 2)
            return false;
    }
    // The ring closes on its first point: appended when the recording ended
    // away from it, put in place of the last point when it ended within the
    // point tolerance of it (a ring that does not close exactly would not
    // be offset as a ring).
    if (!FPL_PointsNear(&_fpl_RecordedPath[count - 1], &_fpl_RecordedPath[0], -1.0)) {
        if (count <= kFPLRecordedPathSize - 1) {
            _fpl_RecordedPath[count] = _fpl_RecordedPath[0];
            ++count;
        }
    } else {
        _fpl_RecordedPath[count - 1] = _fpl_RecordedPath[0];
    }
    FPL_EmptySwath(&_fpl_BoundarySwath);
    FPL_EmptySwath(&_fpl_InfillBoundary);
    auto* pts = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * static_cast<int>(sizeof(FPL_SwathPoint))));
    // The old boundary is already emptied, but the recorded path is still there, so closing can be
    // tried again. Its last point then equals the first and is replaced, not doubled.
    if (!pts)
        return false;
    FPL_Swath& b = _fpl_BoundarySwath;
    b.pPoint = pts;
    b.Length = 0.0;
    b.PointCount = count;
    for (int i = 0; i < count; ++i)
        b.pPoint[i] = {_fpl_RecordedPath[i].east, _fpl_RecordedPath[i].north, _fpl_RecordedPath[i].up,
                       kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    // The points were just written with null in their last three fields, so the geometry is
    // updated before the offset works on them.
    FPL_UpdateSwathGeometry(&b);
    // Half a swath width outward, by the offset of rings: thinned first, and
    // not resampled, whatever the generators' resample switch says.
    if (_fpl_Field.SwathWidth > 0.0)
        FPL_OffsetClosedSwath(&b, _fpl_Field.SwathWidth / 2.0);
    else if (FPL_ReduceSwathPoints(&b, true) != 0)
        FPL_UpdateSwathGeometry(&b);
    // Comes last because the path and its count are read up to the copy above.
    FPL_ClearRecordedPath();
    return true;
}

} // namespace

// The pause point is set on the GUI thread and read by the drawing thread:
// every access holds the library lock.
bool FPL_SetPausePosition(FPL_VehicleFix* fix)
{
    FPL_ScopedLock lock;
    if (!fix || !FPL_SetVehicleFix(fix))
        return false;
    // Stored before the position is checked, so a fix with a null position overwrites the earlier
    // pause and the call returns false.
    _fpl_Field.PausePoint = fix->local;
    _fpl_Field.PauseHeading = fix->heading;
    _fpl_Field.PauseSwath = FPL_GetCurrentSwath();
    const ENUPoint null = kFPLNullENU;
    if (FPL_PointsEqual(&_fpl_Field.PausePoint, &null))
        return false;
    // A null heading marks the pause as unset, so a pause without a heading gets -13.0 instead;
    // FPL_GetPause hands that value on to its callers.
    if (FPL_IsNull(_fpl_Field.PauseHeading))
        _fpl_Field.PauseHeading = -13.0;
    return true;
}

ENUPoint FPL_GetPausePosition()
{
    FPL_ScopedLock lock;
    return _fpl_Field.PausePoint;
}

bool FPL_GetPause(ENUPoint* point, double* heading)
{
    FPL_ScopedLock lock;
    // Asks for a position as well as a heading, while FPL_PausePositionIsSet looks at the heading
    // alone. Either output pointer may be null.
    if (FPL_IsNull(_fpl_Field.PauseHeading) || FPL_IsNull(_fpl_Field.PausePoint.east) ||
        FPL_IsNull(_fpl_Field.PausePoint.north))
        return false;
    if (point)
        *point = _fpl_Field.PausePoint;
    if (heading)
        *heading = _fpl_Field.PauseHeading;
    return true;
}

bool FPL_PausePositionIsSet()
{
    FPL_ScopedLock lock;
    return !FPL_IsNull(_fpl_Field.PauseHeading);
}

short FPL_ClearPausePosition()
{
    FPL_ScopedLock lock;
    _fpl_Field.PausePoint = kFPLNullENU;
    // This null is what makes FPL_GetPause and FPL_PausePositionIsSet report no pause.
    _fpl_Field.PauseHeading = kFPLNullDouble;
    _fpl_Field.PauseSwath = kFPLNullSwathId;
    return 0;
}
