// FreeForm passes that continue one another (overlap regions and the
// hand-over between them), and the choice among stored passes and guesses
// by position and heading: line lock, guess rebuilds and the roaming snap.
#include "libs/fpl/freeform/FPLFreeForm.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLStraightSwaths.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kDegree = kFPLPi / 180.0;

// Stored record by table index: null outside 0..2048 or without two points.
const FPL_Swath* Lookup(int32_t index)
{
    // A stored record counts as present only with a point block and at least one segment, so
    // callers that get a non-null result may read pPoint[0] and pPoint[1] without further tests.
    const FPL_Swath* s = FPL_FreeformTableRecord(index);
    return s && s->pPoint && s->PointCount >= 2 ? s : nullptr;
}

bool IsCurveAt(int32_t index)
{
    return FPL_IsCurveSwath(Lookup(index));
}

// Bounding boxes of the table's records, so that the snap skips passes that
// lie beyond its distance limit without searching them point by point. An
// entry is valid for the record it was made from: same block, count, length
// and end points.
struct BoxEntry
{
    // Zero in a fresh entry, which never equals a usable record's pPoint, so the first lookup of
    // an index fills its box.
    const FPL_SwathPoint* block;
    int16_t count;
    double length;
    double firstEast, firstNorth, lastEast, lastNorth;
    double minE, maxE, minN, maxN;
};
BoxEntry g_boxes[kFPLMainSwathTableSize];

// Horizontal distance from p to the record's bounding box (0 inside).
double DistanceToBox(int index, const FPL_Swath& s, const ENUPoint* p)
{
    // The index must lie within the table. The snap skips negative and too large indices before it
    // calls this.
    BoxEntry& b = g_boxes[index];
    const FPL_SwathPoint& first = s.pPoint[0];
    const FPL_SwathPoint& last = s.pPoint[s.PointCount - 1];
    if (b.block != s.pPoint || b.count != s.PointCount || b.length != s.Length || b.firstEast != first.east
        || b.firstNorth != first.north || b.lastEast != last.east || b.lastNorth != last.north) {
        // The box starts as the first point alone, with minimum and maximum equal, and the loop
        // widens it from the second point on.
        b = {s.pPoint, s.PointCount, s.Length, first.east, first.north, last.east, last.north,
             first.east, first.east, first.north, first.north};
        for (int i = 1; i < s.PointCount; ++i) {
            b.minE = std::min(b.minE, s.pPoint[i].east);
            b.maxE = std::max(b.maxE, s.pPoint[i].east);
            b.minN = std::min(b.minN, s.pPoint[i].north);
            b.maxN = std::max(b.maxN, s.pPoint[i].north);
        }
    }
    // Each axis gives 0 while p lies between the box's limits. With a box from east 10 to 20, a
    // point at east 25 and a north inside the box is 5 away.
    const double dE = p->east < b.minE ? b.minE - p->east : (p->east > b.maxE ? p->east - b.maxE : 0.0);
    const double dN = p->north < b.minN ? b.minN - p->north : (p->north > b.maxN ? p->north - b.maxN : 0.0);
    return std::sqrt(dE * dE + dN * dN);
}

// FPL_SwathsOverlap probes with points of its first argument only, so both orders are tried: a
// short overlap may be hit by an inner end point of one pass but not of the other.
bool OverlapEitherOrder(int32_t a, int32_t b)
{
    return FPL_SwathsOverlap(Lookup(a), Lookup(b)) || FPL_SwathsOverlap(Lookup(b), Lookup(a));
}

} // namespace

// The position must classify as status 1 on both passes. The passes must then agree there in the
// heading towards the next point, the heading towards the previous one and the distance. The first
// test that fails decides, and report changes only the messages.
bool FPL_InOverlapRegion(const ENUPoint* position, double heading, const FPL_Swath* a, const FPL_Swath* b,
                         bool report)
{
    PositionOnSwath pa;
    PositionOnSwath pb;
    FPL_ClassifyPositionOnSwath(a, position, heading, &pa);
    FPL_ClassifyPositionOnSwath(b, position, heading, &pb);
    if (pa.status != 1) {
        if (report)
            FPL_Message("Not inside [%d -]", pa.status);
        return false;
    }
    if (pb.status != 1) {
        if (report)
            FPL_Message("Not inside [%d %d]", 1, pb.status);
        return false;
    }
    // An unknown heading difference on either pass counts as no overlap, because the angle limits
    // below would have nothing to compare.
    if (FPL_IsNull(pa.headingDiffNext) || FPL_IsNull(pb.headingDiffNext) || FPL_IsNull(pa.headingDiffPrev)
        || FPL_IsNull(pb.headingDiffPrev))
        return false;
    // Both values are relative to the same vehicle heading, so subtracting them leaves the angle
    // between the passes. Normalizing handles the wrap: 175 and -175 degrees differ by 350, which
    // folds to 10 and passes the 20 degree limit.
    const double toNext = std::fabs(FPL_NormalizeAngle(pa.headingDiffNext - pb.headingDiffNext));
    if (toNext > 20.0 * kDegree) {
        if (report)
            FPL_Message("absHdgToNext = %lf", toNext / kDegree);
        return false;
    }
    const double toPrev = std::fabs(FPL_NormalizeAngle(pa.headingDiffPrev - pb.headingDiffPrev));
    if (toPrev > 20.0 * kDegree) {
        if (report)
            FPL_Message("absHdgToPrev = %lf", toPrev / kDegree);
        return false;
    }
    // This limits how far the two distances differ, not how large they are: 3.2 and 3.6 pass with
    // a difference of 0.4, while 0.1 and 0.7 fail.
    const double delDist = std::fabs(pa.distance - pb.distance);
    if (delDist > 0.5) {
        if (report)
            FPL_Message("delDist = %lf", delDist);
        return false;
    }
    if (report)
        FPL_Message("We are in an overlap region....");
    return true;
}

bool FPL_SwathsOverlap(const FPL_Swath* s1, const FPL_Swath* s2)
{
    if (!FPL_IsCurveSwath(s1) || !FPL_IsCurveSwath(s2))
        return false;
    // The probes are the second and the second-last point of s1, each with its own heading in
    // place of a vehicle's. One hit is enough.
    const FPL_SwathPoint& p1 = s1->pPoint[1];
    const FPL_SwathPoint& p2 = s1->pPoint[s1->PointCount - 2];
    return FPL_InOverlapRegion(FPL_AsPoint(&p1), p1.heading, s2, s1, false)
        || FPL_InOverlapRegion(FPL_AsPoint(&p2), p2.heading, s1, s2, false);
}

// The caller puts a table index in entry[2]. Entries 1 and 0 receive the one and two passes before
// it, entries 3 and 4 the one and two after it, and -1 marks a gap. A pass two steps away is
// looked for only when the nearer one was found, so the result is an unbroken chain.
void FPL_FindFreeformNeighbours(FreeformNeighbourRecord* record)
{
    if (!record)
        return;
    int32_t* e = record->entry;
    const int32_t i = e[2];
    // The outer entries are cleared before the tests, so an unusable centre index leaves no
    // neighbours from an earlier call.
    e[0] = e[1] = e[3] = e[4] = -1;
    if (i == -1 || !IsCurveAt(i))
        return;
    // Stored passes occupy 1024 to 1023 + count, and the limits keep guesses out of the chain.
    // With three passes the last is 1026: for i = 1025 both 1024 and 1026 are tested, but nothing
    // beyond them.
    const int32_t lastStored = 1023 + _fpl_RecordedSwathCount;
    if (i > 1024 && IsCurveAt(i - 1) && OverlapEitherOrder(i - 1, i))
        e[1] = i - 1;
    if (e[1] != -1 && e[1] > 1024 && IsCurveAt(e[1] - 1) && OverlapEitherOrder(e[1] - 1, e[1]))
        e[0] = e[1] - 1;
    if (i < lastStored && IsCurveAt(i + 1) && OverlapEitherOrder(i, i + 1))
        e[3] = i + 1;
    if (e[3] != -1 && e[3] < lastStored && IsCurveAt(e[3] + 1) && OverlapEitherOrder(e[3], e[3] + 1))
        e[4] = e[3] + 1;
}

// Returns the table index of the pass to follow: the active one, or a neighbour that takes over
// inside an overlap region. ActiveSwath is not written here; the snap sets it later from the
// candidate it picks.
int32_t FPL_CheckFreeformOverlap(const ENUPoint* position, double heading, bool* inOverlap)
{
    const int32_t active = _fpl_Freeform.ActiveSwath;
    int32_t result = active;
    bool handed = false;
    FreeformNeighbourRecord rec = {{-1, -1, active, -1, -1}};
    FPL_FindFreeformNeighbours(&rec);
    const bool usable = position && !FPL_PointIsNull(position);
    if (usable && active >= 1024 && active <= 1024 + _fpl_RecordedSwathCount && IsCurveAt(active)) {
        const FPL_Swath* self = Lookup(active);
        const FPL_Swath* before = rec.entry[1] != -1 ? Lookup(rec.entry[1]) : nullptr;
        const FPL_Swath* after = rec.entry[3] != -1 ? Lookup(rec.entry[3]) : nullptr;
        // The preceding pass is tested first, so it wins where the position lies in the overlap
        // with both neighbours.
        if (FPL_IsCurveSwath(before) && FPL_InOverlapRegion(position, heading, before, self, false)) {
            handed = true;
            // Going over to the preceding pass means driving it from its end towards its start, so
            // the vehicle heading is compared with backHeading near that end.
            const double d =
                std::fabs(FPL_NormalizeAngle(before->pPoint[before->PointCount - 2].backHeading - heading));
            if (!FPL_IsNull(d) && d <= 45.0 * kDegree) {
                result = rec.entry[1];
                // The neighbour chain is found anew around the pass that takes over, before
                // guidance is made from it; the old record is still centred on the active pass.
                FreeformNeighbourRecord next = {{-1, -1, result, -1, -1}};
                FPL_FindFreeformNeighbours(&next);
                FPL_MakeFreeformGuidance(&next);
            }
        } else if (FPL_IsCurveSwath(after) && FPL_InOverlapRegion(position, heading, self, after, false)) {
            handed = true;
            // The following pass is entered at its start, so its forward heading there must be
            // within 45 degrees of the vehicle's.
            const double d = std::fabs(FPL_NormalizeAngle(after->pPoint[1].heading - heading));
            if (!FPL_IsNull(d) && d <= 45.0 * kDegree) {
                result = rec.entry[3];
                FreeformNeighbourRecord next = {{-1, -1, result, -1, -1}};
                FPL_FindFreeformNeighbours(&next);
                FPL_MakeFreeformGuidance(&next);
            }
        }
    }
    // True means the position lies in an overlap region, even when the heading test kept the
    // active pass. Compare the returned index with ActiveSwath to learn whether a hand-over took
    // place.
    if (inOverlap)
        *inOverlap = handed;
    return result;
}

// A line lock comes first, then a pending request for a stored pass, and only then the search by
// position. The snap posts such a request when it enters another pass, so the guidance for that
// pass is made on a following call.
FPL_SwathId FPL_SelectFreeformSwath(const ENUPoint* position, double heading)
{
    if (_fpl_Freeform.LineLock)
        return FPL_SelectLockedFreeformOffset(position, heading);
    const int32_t r = _fpl_Freeform.Request.entry[2];
    if (r >= kFPLMainSwathIndexOfZero && r < kFPLMainSwathIndexOfZero + _fpl_RecordedSwathCount) {
        FPL_SwathId id = {static_cast<int16_t>(r - kFPLMainSwathIndexOfZero), eSwathCurvedMain};
        // The request is reduced to its centre index so that the neighbour search starts from a
        // clean record.
        _fpl_Freeform.Request = {{-1, -1, r, -1, -1}};
        FPL_FindFreeformNeighbours(&_fpl_Freeform.Request);
        FPL_MakeFreeformGuidance(&_fpl_Freeform.Request);
        _fpl_Freeform.ActiveSwath = r;
        _fpl_Freeform.NextGuessRequested = 0;
        if (FPL_IsStraightFreeformSwath(id.number))
            id.kind = eSwathMain;
        // Zero lies below the range of stored passes and so means no request; without this the
        // same request would be served on each call.
        _fpl_Freeform.Request.entry[2] = 0;
        return id;
    }
    _fpl_Freeform.Request.entry[2] = 0; // a request for a swath that no longer exists
    return FPL_SnapFreeformSwath(position, heading);
}

// Offers the parallel of the locked straight line nearest to the vehicle, built in the table entry
// above the first guess. Whenever no parallel can be made, or the vehicle is on the locked line
// itself, the locked line is returned.
FPL_SwathId FPL_SelectLockedFreeformOffset(const ENUPoint* position, double heading)
{
    (void)heading;
    FPL_SwathId result = {static_cast<int16_t>(_fpl_Freeform.LockedSwath), eSwathMain};
    const int g1 = kFPLMainSwathIndexOfZero + _fpl_RecordedSwathCount + 1;
    const FPL_Swath* locked = Lookup(_fpl_Freeform.LockedSwath + kFPLMainSwathIndexOfZero);
    if (g1 > 2048 || !position)
        return result;
    // Emptied before the remaining tests, so an early return leaves no offset line from a previous
    // position, and before the record assignment further down overwrites pPoint.
    FPL_EmptySwath(&_fpl_MainSwath[g1]);
    if (!locked || locked->PointCount != 2)
        return result;
    const FPL_SwathPoint p0 = locked->pPoint[0];
    const FPL_SwathPoint p1 = locked->pPoint[1];
    const double h = p0.heading;
    if (FPL_IsNull(h))
        return result;
    const double dE = position->east - p0.east;
    const double dN = position->north - p0.north;
    // Signed distance from the line, positive to the right of its heading. For a line heading
    // north (h = 0) it is simply the easting difference.
    const double cross = dE * std::cos(h) - dN * std::sin(h);
    const int n = FPL_SwathNumberAtOffset(cross);
    if (n == 0 || n <= -999 || n >= 999)
        return result;
    auto* points = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(2 * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!points)
        return result;
    FPL_Swath& line = _fpl_MainSwath[g1];
    // The assignment also copies the locked line's point pointer, so the new block must replace it
    // at once. Otherwise both entries would share one block and moving the parallel would move the
    // locked line.
    line = *locked;
    line.pPoint = points;
    _fpl_Field.CrossHeading = FPL_WrapAngle(h + kFPLHalfPi);
    // A negative number shifts to the left: with a width of 6 and n = -2 the line moves by -12
    // along the heading that points right.
    const double shift = n * _fpl_Field.SwathWidth;
    // The points are copied whole first, because the projection below replaces just their
    // position.
    points[0] = p0;
    points[1] = p1;
    FPL_ProjectPoint(FPL_AsPoint(&p0), _fpl_Field.CrossHeading, shift, FPL_AsPoint(&points[0]));
    FPL_ProjectPoint(FPL_AsPoint(&p1), _fpl_Field.CrossHeading, shift, FPL_AsPoint(&points[1]));
    line.PointCount = 2;
    FPL_UpdateSwathGeometry(&line);
    _fpl_Freeform.LockedOffset = static_cast<int16_t>(n);
    result = {static_cast<int16_t>(g1 - kFPLMainSwathIndexOfZero), eSwathMain};
    return result;
}

// Gathers the passes and guesses that fit the position and heading, picks one, and updates
// ActiveSwath to match. Outside logging the result is null when nothing fits; during logging the
// current swath is kept.
FPL_SwathId FPL_SnapFreeformSwath(const ENUPoint* position, double heading)
{
    FPL_SwathId cur = FPL_GetCurrentSwath();
    if (!position || FPL_PointIsNull(position))
        return _fpl_Freeform.Logging ? cur : kFPLNullSwathId;
    const double L = _fpl_FreeformSnapDistance;
    const double L5 = 5.0 * L;
    const int count = _fpl_RecordedSwathCount;
    const int g0 = kFPLMainSwathIndexOfZero + count;
    FPL_ClearSwathCandidates();
    FPL_StopwatchStart();

    FPL_FreeformState& ff = _fpl_Freeform;
    // Acts once at each change of logging. Whether logging began on a stored pass or on a guess is
    // remembered until it ends, and it narrows the candidate list below. With four stored passes,
    // number 3 is a pass, while 4 and 5 are the two guesses.
    if (ff.Logging != ff.LoggingSeen) {
        ff.LoggingSeen = ff.Logging;
        if (!ff.Logging) {
            ff.LoggingOnSwath = 0;
            ff.LoggingOnGuess = 0;
        } else if (!FPL_SwathIdsEqual(cur, kFPLNullSwathId)) {
            const bool onSwath = cur.number < count;
            ff.LoggingOnSwath = onSwath ? 1 : 0;
            ff.LoggingOnGuess = onSwath ? 0 : 1;
        }
    }
    if (!ff.Logging)
        cur = kFPLNullSwathId;

    // Candidates: either the range of table indices first..last, or the short
    // list the overlap and logging rules leave.
    int first = kFPLMainSwathIndexOfZero;
    // The two guesses at g0 and g0 + 1 take part only while a swath is active. A request for the
    // next guess ranks stored passes alone.
    int last = (!ff.NextGuessRequested && ff.ActiveSwath != -1) ? g0 + 1 : g0 - 1;
    int list[3];
    int listCount = -1;
    bool inOverlap = false;
    if (ff.ActiveSwath >= kFPLMainSwathIndexOfZero && ff.ActiveSwath < g0) {
        _fpl_OverlapSwath = static_cast<int16_t>(FPL_CheckFreeformOverlap(position, heading, &inOverlap));
        // An explicit request for another guess outranks the overlap, so the full search runs
        // unless logging is on.
        if (ff.NextGuessRequested)
            inOverlap = false;
        if (inOverlap || ff.Logging) {
            ff.NextGuessRequested = 0;
            if (ff.LoggingOnSwath) {
                list[0] = _fpl_OverlapSwath;
                listCount = 1;
            } else if (ff.LoggingOnGuess) {
                list[0] = g0;
                list[1] = g0 + 1;
                listCount = 2;
            } else {
                list[0] = _fpl_OverlapSwath;
                list[1] = g0;
                list[2] = g0 + 1;
                listCount = 3;
            }
        }
    }
    const double W = _fpl_Field.SwathWidth;
    const double B = L + _fpl_Config.ReductionInterval * static_cast<double>(_fpl_minPointSeparation) / 2.0;
    FPL_StopwatchReport("FF snap1");
    FPL_StopwatchStart();

    const int total = listCount >= 0 ? listCount : (last >= first ? last - first + 1 : 0);
    for (int k = 0; k < total; ++k) {
        const int x = listCount >= 0 ? list[k] : first + k;
        if (x > 2036 || x < 0)
            continue;
        const FPL_Swath& s = _fpl_MainSwath[x];
        if (s.PointCount < 2 || !s.pPoint)
            continue;
        if (!ff.Logging && !FPL_IsNull(s.EndMid[0])) {
            // Cheap range check on the end midpoint first, so that only the
            // passes near the vehicle are searched point by point.
            double R = s.Length / 2.0 > B ? s.Length / 2.0 + W : B;
            if (x >= g0)
                R *= 100.0;
            const double dE = position->east - s.EndMid[0];
            const double dN = position->north - s.EndMid[1];
            if (dE * dE + dN * dN > R * R)
                continue;
        }
        // No point of the record is nearer than its box: beyond the larger
        // limit it cannot be accepted.
        if (!ff.Logging && DistanceToBox(x, s, position) >= L5)
            continue;
        PositionOnSwath where;
        FPL_ClassifyPositionOnSwath(&s, position, heading, &where);
        const double limit = where.status == 0 ? L5 : L;
        // During logging the short list has already made the choice, so neither distance nor
        // heading can drop a candidate.
        const bool accepted = ff.Logging
            || (where.distance < limit && !FPL_IsNull(where.headingDiff)
                && std::fabs(where.headingDiff) < _fpl_FreeformSnapHeading);
        if (!accepted)
            continue;
        double score = where.distance;
        // With an active swath, a status 2 match is set far behind the others: at distance 3 it
        // scores 10002, against 8 for another match at distance 8. Without an active swath each
        // candidate gets the same addition, which leaves their order to distance.
        if (ff.ActiveSwath < 0 || where.status == 2)
            score += 9999.0;
        FPL_AddSwathCandidate({static_cast<int16_t>(x - kFPLMainSwathIndexOfZero), eSwathCurvedMain}, score);
    }
    FPL_StopwatchReport("FF snap2");
    FPL_StopwatchStart();

    FPL_SwathId pick;
    if (ff.NextGuessRequested) {
        FPL_Message("NEXT GUESS: Trying %d", ff.GuessIndex);
        pick = FPL_GetSwathCandidate(ff.GuessIndex);
    } else {
        pick = FPL_GetSwathCandidate(0);
    }
    if (!FPL_SwathIdsEqual(pick, kFPLNullSwathId)) {
        cur = pick;
    } else if (ff.NextGuessRequested) {
        FPL_Message("No more roaming Mode swaths %d", ff.GuessIndex);
        // The candidates have run out. Starting from 3, the call below steps past its limit and
        // goes straight on to the locked straight lines.
        ff.GuessIndex = 3;
        FPL_FreeformNextGuess();
    }
    ff.NextGuessRequested = 0;
    FPL_StopwatchReport("FF snap3");
    FPL_StopwatchStart();

    if (cur.kind == eSwathCurvedMain) {
        const int32_t index = cur.number + kFPLMainSwathIndexOfZero;
        if (cur.number < count) {
            // Entering another stored pass posts a request that FPL_SelectFreeformSwath serves on
            // a later call. In an overlap region the hand-over has already made the guidance, and
            // during logging no request is posted.
            if (index != ff.ActiveSwath && !inOverlap && !ff.Logging) {
                ff.Request.entry[2] = index;
                FPL_StopwatchReport("FF snap4");
                FPL_StopwatchStart();
            }
            ff.ActiveSwath = index;
        } else {
            // On a guess, ActiveSwath takes GuessSource rather than the guess's own index.
            ff.ActiveSwath = ff.GuessSource;
        }
    } else {
        // With -1, the next snap skips the overlap check and leaves the guesses out of its range.
        ff.ActiveSwath = -1;
    }
    FPL_StopwatchReport("FF snap5");
    FPL_StopwatchStart();
    ff.NextGuessRequested = 0;
    // This must come after ActiveSwath is settled, because the branch above recognizes passes by
    // the curved kind that candidates carry.
    if (cur.kind != 0 && FPL_IsStraightFreeformSwath(cur.number))
        cur.kind = eSwathMain;
    FPL_StopwatchReport("FF snap6");
    return cur;
}

// Steps through the choices. Up to index 2 it only sets a flag for the next snap and returns
// false; after that it locks onto the stored straight lines one by one. True means that a line is
// now locked.
bool FPL_FreeformNextGuess()
{
    FPL_FreeformState& ff = _fpl_Freeform;
    if (!ff.LineLock) {
        ++ff.GuessIndex;
        if (ff.GuessIndex < 3) {
            ff.NextGuessRequested = 1;
            return false;
        }
    }
    // The index advances before the test, so a start at -1 examines number 0 first. With five
    // passes of which 1 and 3 are straight, successive calls lock 1, then 3, then reach 5 and
    // release the lock.
    do {
        ++_fpl_FreeformLockIndex;
    } while (_fpl_FreeformLockIndex < _fpl_RecordedSwathCount && !FPL_IsStraightFreeformSwath(_fpl_FreeformLockIndex));
    if (_fpl_FreeformLockIndex >= _fpl_RecordedSwathCount) {
        // Both counters return to -1, so the next call begins again with candidate 0.
        ff.GuessIndex = -1;
        _fpl_FreeformLockIndex = -1;
        FPL_SetFreeformLineLock(0);
        return false;
    }
    FPL_SetCurrentSwath({_fpl_FreeformLockIndex, eSwathMain});
    FPL_SetFreeformLineLock(1);
    return true;
}

bool FPL_SwapFreeformGuesses()
{
    FPL_ScopedLock lock;
    const FPL_FreeformState& ff = _fpl_Freeform;
    const int count = _fpl_RecordedSwathCount;
    const int g0 = kFPLMainSwathIndexOfZero + count;
    // While the line is locked the entry above the first guess holds the
    // locked offset line, not a guess.
    if (ff.LineLock || !ff.GuessesPresent || count <= 0 || g0 + 1 > 2048)
        return false;
    FPL_Swath& first = _fpl_MainSwath[g0];
    FPL_Swath& second = _fpl_MainSwath[g0 + 1];
    if (!first.pPoint || first.PointCount < 2 || !second.pPoint || second.PointCount < 2)
        return false;
    // The records trade places whole, point blocks included. The cached boxes notice the changed
    // block pointer and are rebuilt on their next use.
    std::swap(first, second);
    _fpl_CurrentSwathId = kFPLNullSwathId; // the same number, another swath: tracking starts over
    const FPL_SwathId made = FPL_SetCurrentSwath({static_cast<int16_t>(count), eSwathCurvedMain});
    // False here means the first guess did not become the current swath; the two records stay
    // swapped all the same.
    return made.kind != eSwathNone && made.number == count;
}
