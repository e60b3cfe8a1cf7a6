/*
 * Turns the recorded field loop into headland rings and keeps the working state in step with them.
 * Building, starting and advancing ask FPL_GetHeadlandSwath for rings by index and then set
 * HeadlandsInUse, while swath ids carry the ring index plus one. The inner boundary is made from
 * ring NumberOfHeadlands - 1, so that count has to be final before the boundary is made. Spiral
 * linking comes last: a ring is generated as an offset of its outer neighbour, which must still be
 * whole at that time.
 */
#include "libs/fpl/patterns/FPLHeadlandSequence.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/patterns/FPLPatternActions.h"
#include "libs/fpl/patterns/FPLPatternConstruction.h"
#include "libs/fpl/patterns/FPLPivotArc.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kLastRing = 49; // the highest ring index that can be generated
// Spare points in a linked ring's new block. FPL_BuildHeadlandLink writes k + 2 points with k at
// most count - 1, so a ring of 100 points needs 101 at most and gets 155.
constexpr int kLinkSpare = 55;
constexpr int kLinkFromRing = 25;
// Cap on the transition as a whole, the part taken from the ring included. With the closing point
// a loop link adds at most 51 points to the part it copies.
constexpr int kLinkTotal = 50;
// The host is told the expected point count plus this margin.
constexpr int32_t kGenerationMargin = 200;

// Transition buffer of the loop link: taken from the heap on first use and
// kept for the program's life.
FPL_SwathPoint* _fpl_HeadlandLinkPoints = nullptr;
int32_t _fpl_HeadlandLinkCount = 0;

bool HasPoints(const FPL_Swath& s)
{
    return s.pPoint && s.PointCount > 0;
}

// Narrower than RingsAvailable, which also accepts pattern 17. For pattern 17 the build call can
// return 0 without generating any ring in its own loop.
bool IsHeadlandBuildPattern(int32_t pattern)
{
    return pattern == 2 || pattern == 7;
}

// Rings can be worked once the pattern has headlands and its recorded loop
// (ring 0) is more than a line.
bool RingsAvailable()
{
    return FPL_ActionAvailable(eFPLActionBuildHeadlands);
}

// Moves the loop-start proximity point to where the ring begins. An empty ring leaves the earlier
// proximity point in force.
void SetLoopStartAtFirstPoint(const FPL_Swath& ring)
{
    if (!HasPoints(ring))
        return;
    const ENUPoint first = {ring.pPoint[0].east, ring.pPoint[0].north, ring.pPoint[0].up};
    FPL_SetProximityPoint(&first);
}

// Point capacity of a swath's point array when it is a heap block; -1 when
// it is not one (the caller vouches for the room).
int Capacity(const FPL_Swath* out)
{
    if (!out->pPoint || !FPL_HeapContains(out->pPoint))
        return -1;
    const int size = FPL_HeapBlockSize(out->pPoint);
    if (size < 12)
        return 0;
    return (size - 12) / static_cast<int>(sizeof(FPL_SwathPoint));
}

bool Fits(const FPL_Swath* out, int points)
{
    const int cap = Capacity(out);
    return cap < 0 || points <= cap;
}

// The inner boundary follows the innermost ring in use: a stale one is
// dropped before it is built again.
void RebuildInnerBoundary()
{
    // FPL_MakeInfillBoundary returns at once while the boundary has a point block, so without this
    // call the old outline would stay.
    FPL_EmptySwath(&_fpl_InfillBoundary);
    FPL_MakeInfillBoundary();
}

} // namespace

int32_t FPL_GetHeadlandLinkCount()
{
    return _fpl_HeadlandLinkCount;
}

bool FPL_IsSpiralHeadlandPattern()
{
    return FPL_GetPattern() == 7;
}

int FPL_BuildHeadlands()
{
    _fpl_HeadlandState.BuildRequest = 0;
    bool ok = FPL_MakePattern();
    if (ok)
        ok = FPL_ResampleHeadlandBase() == 0;
    if (ok)
        ok = RingsAvailable();
    // An existing inner boundary skips the whole block, linking included, and the call still
    // returns 0.
    if (ok && IsHeadlandBuildPattern(FPL_GetPattern()) && !_fpl_InfillBoundary.pPoint) {
        FPL_Lock();
        int i = 1;
        // The limit is read again on each pass because generating a ring may lower
        // NumberOfHeadlands. Rings that already have points are stepped over, and the first one
        // that can't be made ends the loop, since every further ring would need it as its source.
        while (i < _fpl_Field.NumberOfHeadlands && i <= kLastRing) {
            if (!HasPoints(_fpl_HeadlandSwath[i])) {
                FPL_Swath* ring = FPL_GetHeadlandSwath(static_cast<int16_t>(i));
                if (!ring || !HasPoints(*ring))
                    break;
            }
            ++i;
        }
        // Generation lowers the ring count when the field runs out of room.
        _fpl_Field.HeadlandsInUse = _fpl_Field.NumberOfHeadlands;
        FPL_MakeInfillBoundary();
        // Must follow the loop above: a linked ring is cut short near its end and would hand that
        // shape on to any ring offset from it.
        if (FPL_IsSpiralHeadlandPattern())
            FPL_LinkHeadlands();
        FPL_Unlock();
    }
    return ok ? 0 : -1;
}

unsigned char FPL_StartHeadlands()
{
    FPL_SwathId id = FPL_GetCurrentSwath();
    if (!HasPoints(_fpl_HeadlandSwath[0])) {
        // The size is told before generation, while the recorded count is still there;
        // FPL_ClearRecordedPath runs further down.
        FPL_NotifyGeneration(static_cast<int32_t>(_fpl_Field.RecordedPointCount) + kGenerationMargin);
        FPL_MakeHeadlands();
        id = {1, eSwathHeadland}; // headland 1, the loop just recorded
        // Only after FPL_MakeHeadlands, which reads the recorded points to build ring 0.
        FPL_ClearRecordedPath();
        if (_fpl_Field.NumberOfHeadlands != 0)
            FPL_MakeInfillBoundary();
    }
    // Zero means that no ring has been handed out yet. With headland 1 current, next is ring 1,
    // HeadlandsInUse becomes 2 and, if a pattern reset is pending, headland 2 becomes the current
    // swath. A later call finds the count set and leaves the rings alone.
    if (_fpl_Field.HeadlandsInUse == 0) {
        FPL_NotifyGeneration(static_cast<int32_t>(_fpl_HeadlandSwath[0].PointCount) + kGenerationMargin);
        // The ring after headland number h is ring h (headland h + 1).
        const int next = id.kind == eSwathHeadland && id.number > 0 ? id.number : 1;
        _fpl_Field.HeadlandsInUse = static_cast<int16_t>(next + 1);
        FPL_Swath* ring = next <= kLastRing ? FPL_GetHeadlandSwath(static_cast<int16_t>(next)) : nullptr;
        if (ring)
            SetLoopStartAtFirstPoint(*ring);
        if (_fpl_Field.PatternReset)
            FPL_SetCurrentSwath({static_cast<int16_t>(next + 1), eSwathHeadland});
    }
    _fpl_Field.PatternReset = false;
    return _fpl_HeadlandState.VehicleAway;
}

int FPL_AdvanceHeadland()
{
    const FPL_SwathId id = FPL_GetCurrentSwath();
    const int current = id.kind == eSwathHeadland ? id.number : 0; // headland number, 0 none
    bool ok = FPL_MakePattern();
    // Resampling ring 0 clears all the other rings, so it is done only while headland 1 or none is
    // current. From headland 2 on it would drop the ring being worked.
    if (ok && current <= 1)
        ok = FPL_ResampleHeadlandBase() == 0;
    // Headland numbers run one ahead of ring indices, so the number needs no change: headland 3 is
    // ring 2, the next ring is 3, and HeadlandsInUse becomes 4.
    const int next = current; // ring index of headland current + 1
    if (ok && IsHeadlandBuildPattern(FPL_GetPattern()) && next <= kLastRing) {
        FPL_Lock();
        if (!HasPoints(_fpl_HeadlandSwath[next]))
            FPL_GetHeadlandSwath(static_cast<int16_t>(next));
        if (_fpl_HeadlandSwath[next].pPoint)
            SetLoopStartAtFirstPoint(_fpl_HeadlandSwath[next]);
        _fpl_Field.HeadlandsInUse = static_cast<int16_t>(next + 1);
        FPL_Unlock();
    }
    return ok ? 0 : -1;
}

bool FPL_TrimHeadlandsToCurrent()
{
    const FPL_SwathId id = FPL_GetCurrentSwath();
    if (id.kind == eSwathNone) {
        _fpl_Field.NumberOfHeadlands = 1;
        _fpl_Field.PointA = kFPLNullENU;
        return false;
    }
    int highest = 0;
    for (int i = kFPLHeadlandsInUse; i >= 1; --i)
        if (_fpl_HeadlandSwath[i].pPoint) {
            highest = i;
            break;
        }
    // Headland number h keeps rings 0 .. h - 1; never more rings than exist.
    int keep = id.kind == eSwathHeadland ? id.number : 1;
    if (keep < 1)
        keep = 1;
    // With headland 5 current but ring 2 the highest that exists, keep falls from 5 to 3, which
    // covers rings 0 to 2.
    if (keep > highest + 1)
        keep = highest + 1;
    // Set before the boundary is rebuilt, because the boundary is taken from the ring this count
    // points at.
    _fpl_Field.NumberOfHeadlands = static_cast<int16_t>(keep);
    if (_fpl_Field.HeadlandsInUse > keep)
        _fpl_Field.HeadlandsInUse = static_cast<int16_t>(keep);
    _fpl_Field.PointA = kFPLNullENU;
    for (int i = keep; i <= kLastRing; ++i)
        FPL_EmptySwath(&_fpl_HeadlandSwath[i]);
    RebuildInnerBoundary();
    return true;
}

bool FPL_SelectHeadlandByPosition(const ENUPoint* point, FPL_SwathId* id, int16_t* segment, double* distance)
{
    if (!point || !id || !segment || !distance)
        return false;
    *id = kFPLNullSwathId;
    if (!_fpl_HeadlandSwath[0].pPoint || _fpl_HeadlandSwath[0].PointCount < 3)
        return false;
    *id = {0, eSwathHeadland};

    // Despite the names, inner is the last ring that contains the point and outer the first one
    // that does not. A point between rings 2 and 3 gives inner 2 and outer 3; a point outside the
    // field gives outer 0 and no inner.
    int outer = -1;
    int inner = -1;
    if (!FPL_PointInPolygon(point, &_fpl_HeadlandSwath[0])) {
        outer = 0;
    } else {
        inner = 0;
        // Every ring built so far is walked, whether or not guidance has
        // asked for it yet (rings built as a whole were never handed out);
        // the first ring missing ends the walk.
        for (int i = 1; i <= kLastRing; ++i) {
            if (!HasPoints(_fpl_HeadlandSwath[i]))
                break;
            if (FPL_PointInPolygon(point, &_fpl_HeadlandSwath[i])) {
                inner = i;
            } else {
                outer = i;
                break;
            }
        }
    }

    double outerDistance = kFPLNullDouble;
    double innerDistance = kFPLNullDouble;
    short outerSegment = -1;
    short innerSegment = -1;
    short nearPoint = 0;
    if (outer >= 0) {
        outerDistance = FPL_NearestSegment(point, &_fpl_HeadlandSwath[outer], &outerSegment, &nearPoint);
        --outerSegment; // comes back as the index + 1
        if (inner >= 0) {
            innerDistance = FPL_NearestSegment(point, &_fpl_HeadlandSwath[inner], &innerSegment, &nearPoint);
            --innerSegment;
        }
    }

    int chosen = outer;
    short seg = outerSegment;
    double dist = outerDistance;
    // No ring walked leaves the point outside, so there is no pair to compare: the innermost ring
    // is reported without segment or distance. Otherwise the smaller absolute distance wins, and a
    // tie goes to the ring that contains the point.
    if (outer < 0) {
        chosen = inner;
        seg = -1;
        dist = kFPLNullDouble;
    } else if (inner >= 0 && std::fabs(outerDistance) >= std::fabs(innerDistance)) {
        chosen = inner;
        seg = innerSegment;
        dist = innerDistance;
    }
    id->number = static_cast<int16_t>(chosen + 1);
    *segment = seg;
    *distance = dist;
    return true;
}

// Subtracts segment lengths from d, starting at the last point, and returns the upper index of the
// segment that takes it below zero. With points 0 to 10 set 1 m apart and d = 3.1, what is left is
// 2.1, 1.1, 0.1 and then -0.9 on the segment from 7 to 6, so the result is 7. A negative limit
// gives 0.
int16_t FPL_IndexBeforeEnd(const FPL_Swath* swath, double d, int limit)
{
    if (limit < 0 || !swath || !swath->pPoint)
        return 0;
    for (int i = swath->PointCount - 1; i >= 1; --i) {
        d -= FPL_Distance2D(FPL_AsPoint(&swath->pPoint[i]), FPL_AsPoint(&swath->pPoint[i - 1]));
        if (d < 0.0)
            return static_cast<int16_t>(i);
    }
    return 0;
}

// Searches backward from the end, so on a closed ring it skips the stretch that returns to the
// start. The radius is twice d: a caller passing 3.0 * W gets a point at least 6 W from the start.
// Zero means that no such point was found.
int16_t FPL_LastIndexAwayFromStart(const FPL_Swath* swath, double d, int limit)
{
    if (limit < 0 || !swath || !swath->pPoint)
        return 0;
    const ENUPoint* start = FPL_AsPoint(&swath->pPoint[0]);
    for (int i = swath->PointCount - 1; i >= 1; --i)
        if (!FPL_PointsWithin(FPL_AsPoint(&swath->pPoint[i]), start, 2.0 * d))
            return static_cast<int16_t>(i);
    return 0;
}

int16_t FPL_BuildHeadlandLink(const FPL_Swath* ring, const FPL_Swath* next, FPL_Swath* out, double W)
{
    if (!out)
        return 0;
    out->PointCount = 0;
    if (!ring || !ring->pPoint || !next || !HasPoints(*next) || !out->pPoint)
        return 0;
    // k is both the cut index and the number of points copied, so point k itself is left out. With
    // k = 7 the result is points 0 to 6, the next ring's first point and a copy of point 0, 9 in
    // all. With k = 0 out stays empty.
    const int k = FPL_IndexBeforeEnd(ring, 3.1 * W, 0);
    if (k != 0 && Fits(out, k + 2)) {
        std::memcpy(out->pPoint, ring->pPoint, static_cast<size_t>(k) * sizeof(FPL_SwathPoint));
        out->pPoint[k] = next->pPoint[0];
        out->pPoint[k + 1] = out->pPoint[0];
        out->PointCount = static_cast<int16_t>(k + 2);
    }
    FPL_UpdateSwathGeometry(out);
    return out->PointCount;
}

// Builds the link in up to three parts: the ring up to its last point 6 W from the start, a
// transition gathered in the shared buffer, and a copy of the first point to close it. Without a
// next ring only the first part is placed. The buffer is shared by all calls, so they must not
// overlap.
int16_t FPL_BuildHeadlandLoopLink(const FPL_Swath* ring, const FPL_Swath* next, FPL_Swath* out, double W)
{
    if (!out)
        return 0;
    out->PointCount = 0;
    if (!ring || !ring->pPoint || !out->pPoint)
        return 0;
    const int i = FPL_LastIndexAwayFromStart(ring, 3.0 * W, 0);
    if (i != 0 && Fits(out, i)) {
        std::memcpy(out->pPoint, ring->pPoint, static_cast<size_t>(i) * sizeof(FPL_SwathPoint));
        int count = i;
        if (next && HasPoints(*next)) {
            if (!_fpl_HeadlandLinkPoints)
                _fpl_HeadlandLinkPoints = static_cast<FPL_SwathPoint*>(
                    FPL_HeapAlloc(kFPLHeadlandLinkPoints * static_cast<int>(sizeof(FPL_SwathPoint))));
            int j = 0;
            if (_fpl_HeadlandLinkPoints) {
                const ENUPoint* start = FPL_AsPoint(&ring->pPoint[0]);
                // Carries on along the ring from the cut until it comes within 2.5 W of the start,
                // for 25 points at most, which leaves at least 25 places for the next ring.
                for (int r = i; r < ring->PointCount && j < kLinkFromRing; ++r) {
                    if (FPL_PointsWithin(FPL_AsPoint(&ring->pPoint[r]), start, 2.5 * W))
                        break;
                    _fpl_HeadlandLinkPoints[j++] = ring->pPoint[r];
                }
                // Enters the next ring at its last point at least one width from its own start and
                // follows it to its end.
                for (int s = FPL_LastIndexAwayFromStart(next, 0.5 * W, kLinkFromRing);
                     s < next->PointCount && j < kLinkTotal; ++s)
                    _fpl_HeadlandLinkPoints[j++] = next->pPoint[s];
            }
            _fpl_HeadlandLinkCount = j;
            if (Fits(out, count + j + 1)) {
                std::memcpy(out->pPoint + count, _fpl_HeadlandLinkPoints, static_cast<size_t>(j) * sizeof(FPL_SwathPoint));
                count += j;
                out->pPoint[count++] = out->pPoint[0];
            }
        }
        out->PointCount = static_cast<int16_t>(count);
    }
    FPL_UpdateSwathGeometry(out);
    return out->PointCount;
}

// Replaces each ring that has a successor by its linked form. Every call cuts the rings it finds,
// so a second call on linked rings would shorten them again.
void FPL_LinkHeadlands()
{
    const double W = _fpl_Field.SwathWidth;
    // Going outward to inward, ring i + 1 is still unlinked when ring i joins it. Its first point
    // would survive linking anyway, as the copy starts at index 0.
    for (int i = 0; i + 1 < _fpl_Field.NumberOfHeadlands && i + 1 < kFPLHeadlandTableSize; ++i) {
        FPL_Swath& ring = _fpl_HeadlandSwath[i];
        const FPL_Swath& next = _fpl_HeadlandSwath[i + 1];
        if (!HasPoints(ring) || !HasPoints(next))
            continue;
        FPL_Swath linked = kFPLEmptySwath;
        linked.pPoint = static_cast<FPL_SwathPoint*>(
            FPL_HeapAlloc((ring.PointCount + kLinkSpare) * static_cast<int>(sizeof(FPL_SwathPoint))));
        if (!linked.pPoint)
            continue;
        // A ring too short to stop 3.1 widths before its end keeps its form.
        if (FPL_BuildHeadlandLink(&ring, &next, &linked, W) < 2) {
            FPL_HeapFreeBlock(linked.pPoint);
            continue;
        }
        // The old block is freed only once the link has succeeded; the ring then owns the new
        // block, and linked must not free it.
        FPL_HeapFreeBlock(ring.pPoint);
        ring.pPoint = linked.pPoint;
        ring.PointCount = linked.PointCount;
        ring.Length = linked.Length;
        // The stored end values belonged to the ring's former end, so they are set to null.
        ring.EndMid[0] = ring.EndMid[1] = ring.EndMid[2] = kFPLNullDouble;
    }
}
