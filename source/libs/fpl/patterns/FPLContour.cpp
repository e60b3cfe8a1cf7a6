/*
 * Turns each driven pass into a stored swath and guides the next pass along a copy of it offset to
 * one side. The pass waits in a work slot, two neighbours are built from it in the slots beside
 * it, and then it moves into the table at the stored count. The count goes up, and owned copies of
 * the neighbours land just behind the new pass. Swapping sides later only recopies from the work
 * slots, so these must keep their points until the next pass replaces them. The spiral generator
 * and the turning sum share the same slots and offset helper.
 */
#include "libs/fpl/patterns/FPLContour.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "libs/fpl/patterns/FPLPatternConstruction.h"
#include "libs/fpl/patterns/FPLPatternReset.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int16_t _fpl_RecordedSwathCount = 0;
int32_t _fpl_ContourGuessSide = 0;

namespace {

constexpr int kPointBytes = static_cast<int>(sizeof(FPL_SwathPoint));
// The last valid index, not the size: the table runs from 0 to 2048 inclusive.
constexpr int kLastIndex = 2048;

bool Usable(const FPL_Swath& s)
{
    return s.pPoint && s.PointCount >= 2;
}

bool ContourPattern(int32_t p)
{
    return p == 5 || p == 8 || p == 17;
}

// Table index of the record `offset` places after the last stored pass. With 3 passes stored,
// offset 0 gives 1027 and offset 1 gives 1028, the two candidates.
int CountIndex(int offset)
{
    return kFPLMainSwathIndexOfZero + _fpl_RecordedSwathCount + offset;
}

bool IndexInTable(int i)
{
    return i >= 0 && i <= kLastIndex;
}

// Offsets through the installed offsetter (which also resamples when the
// generators ask for it), or the library's own one.
short Offset(FPL_Swath* s, double distance)
{
    if (_fpl_OffsetSwath)
        return _fpl_OffsetSwath(s, distance, 1);
    return FPL_OffsetSwath(s, distance, true);
}

// Same points, in the same order: the record shows that slot's candidate.
bool SameContent(const FPL_Swath& a, const FPL_Swath& b)
{
    // Empty records never match, not even each other, so an empty slot is never taken for the
    // candidate being shown.
    if (!a.pPoint || !b.pPoint || a.PointCount != b.PointCount || a.PointCount <= 0)
        return false;
    if (a.pPoint == b.pPoint)
        return true;
    for (int i = 0; i < a.PointCount; ++i) {
        // Exact comparison is enough here, because a candidate record is a byte copy of its slot.
        // Height and heading are not looked at.
        if (a.pPoint[i].east != b.pPoint[i].east || a.pPoint[i].north != b.pPoint[i].north)
            return false;
    }
    return true;
}

// True when the block is one of the work slots' own (a record elsewhere
// that points at it does not own it).
bool SlotBlock(const FPL_SwathPoint* p)
{
    return p
           && (p == _fpl_MainSwath[kFPLContourPlusSlot].pPoint || p == _fpl_MainSwath[kFPLContourPassSlot].pPoint
               || p == _fpl_MainSwath[kFPLContourMinusSlot].pPoint);
}

// Makes table entry `dst` an owned copy of `src` (empty when src has fewer
// than two points or the heap has no room). Never evicts: stored passes
// cannot be generated again.
bool CopyRecord(int dst, const FPL_Swath& src)
{
    if (!IndexInTable(dst))
        return false;
    FPL_Swath& d = _fpl_MainSwath[dst];
    // Copying a record onto itself must stop here, before the steps below can release the points
    // they are about to read.
    if (&d == &src)
        return Usable(d);
    if (dst > kFPLContourMinusSlot && SlotBlock(d.pPoint))
        d = kFPLEmptySwath; // a borrowed block stays with its slot
    const int bytes = src.PointCount * kPointBytes;
    if (!Usable(src)) {
        FPL_EmptySwath(&d);
        return false;
    }
    // The present block is kept when it lies in the library heap, is not the source's own and
    // still has room after 12 bytes are taken off its size. Swapping between candidates of similar
    // length then needs no new allocation.
    const bool fits = d.pPoint && d.pPoint != src.pPoint && FPL_HeapContains(d.pPoint)
                      && FPL_HeapBlockSize(d.pPoint) - 12 >= bytes;
    if (!fits) {
        if (d.pPoint == src.pPoint)
            d = kFPLEmptySwath; // never release the source's own block
        FPL_EmptySwath(&d);
        d.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(bytes));
        if (!d.pPoint) {
            d = kFPLEmptySwath;
            FPL_Log(3, "Contour: no room for a candidate copy (%d bytes)", bytes);
            return false;
        }
    }
    std::memcpy(d.pPoint, src.pPoint, static_cast<size_t>(bytes));
    d.PointCount = src.PointCount;
    d.Length = src.Length;
    std::memcpy(d.EndMid, src.EndMid, sizeof d.EndMid);
    return true;
}

// Builds one candidate in a work slot from the pass.
void BuildCandidate(int slot, const FPL_Swath& pass, double distance)
{
    FPL_Swath& s = _fpl_MainSwath[slot];
    // A slot block that a record at the candidate numbers also points at
    // belongs to that record now: only the slot's record is cleared.
    const int at = CountIndex(0);
    const bool borrowed = s.pPoint && IndexInTable(at + 1)
                          && (s.pPoint == _fpl_MainSwath[at].pPoint || s.pPoint == _fpl_MainSwath[at + 1].pPoint);
    if (borrowed)
        s = kFPLEmptySwath;
    else
        FPL_EmptySwath(&s);
    const int n = pass.PointCount;
    const int bytes = n * kPointBytes;
    s.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(bytes));
    s.Length = 0.0;
    if (!s.pPoint) {
        s = kFPLEmptySwath;
        FPL_Log(3, "Contour: no room for a neighbour of %d points", n);
        return;
    }
    std::memcpy(s.pPoint, pass.pPoint, static_cast<size_t>(bytes));
    s.PointCount = static_cast<int16_t>(n);
    s.Length = pass.Length;
    // The offset works in place on the copy, so the pass itself stays unchanged for the second
    // candidate. Any failure leaves the slot empty, which callers detect through its point count.
    if (Offset(&s, distance) != 0)
        FPL_EmptySwath(&s); // a failed offset may leave a partial block behind
    else if (!Usable(s))
        FPL_EmptySwath(&s);
}

// Index of the point on the new current swath tracking starts from.
int16_t TrackStart(const FPL_Swath& s)
{
    const int m = s.PointCount;
    if (m - 1 < 21)
        return static_cast<int16_t>((m - 1) / 2);
    return static_cast<int16_t>(m - 11);
}

} // namespace

bool FPL_ContourSwathNumber(int16_t* number)
{
    if (!number || _fpl_RecordedSwathCount <= 0)
        return false;
    const int i = CountIndex(0);
    if (!IndexInTable(i) || !Usable(_fpl_MainSwath[i]))
        return false;
    *number = _fpl_RecordedSwathCount;
    return true;
}

FPL_Swath* FPL_ContourRecord(int number)
{
    const int i = number + kFPLMainSwathIndexOfZero;
    return IndexInTable(i) ? &_fpl_MainSwath[i] : nullptr;
}

FPL_SwathId FPL_PlaceContourGuesses(int32_t side)
{
    _fpl_ContourGuessSide = side;
    const FPL_SwathId id = {_fpl_RecordedSwathCount, eSwathCurvedMain};
    const int first = CountIndex(0);
    const int second = CountIndex(1);
    if (!IndexInTable(second))
        return id; // the count is capped below this; nothing is written past the table
    const FPL_Swath& plus = _fpl_MainSwath[kFPLContourPlusSlot];
    const FPL_Swath& minus = _fpl_MainSwath[kFPLContourMinusSlot];
    // The copy results are not checked: the id comes back even if a candidate is empty, and the
    // caller has to test the record before using it.
    CopyRecord(first, side == 0 ? plus : minus);
    CopyRecord(second, side == 0 ? minus : plus);
    return id;
}

FPL_SwathId FPL_SwapContourGuess()
{
    const int at = CountIndex(0);
    if (!IndexInTable(at))
        return kFPLNullSwathId;
    const FPL_Swath& current = _fpl_MainSwath[at];
    const FPL_Swath& plus = _fpl_MainSwath[kFPLContourPlusSlot];
    const FPL_Swath& minus = _fpl_MainSwath[kFPLContourMinusSlot];
    const FPL_SwathId id = {_fpl_RecordedSwathCount, eSwathCurvedMain};
    // The -W candidate is preferred unless it is empty or already shown; then +W gets its turn
    // under the same test. Repeated calls therefore alternate between the sides, and with a single
    // usable neighbour that is already shown the null id comes back and nothing changes.
    if (!Usable(minus) || SameContent(minus, current)) {
        if (Usable(plus) && !SameContent(plus, current)) {
            if (!CopyRecord(at, plus))
                return kFPLNullSwathId;
            _fpl_ContourGuessSide = 0;
            return id;
        }
        return kFPLNullSwathId;
    }
    if (!CopyRecord(at, minus))
        return kFPLNullSwathId;
    _fpl_ContourGuessSide = 1;
    return id;
}

bool FPL_StepContourGuess()
{
    // The lock is taken, and later released, only if it was not already held, so a caller's own
    // lock survives this call.
    const bool takeLock = !FPL_IsLocked();
    if (takeLock)
        FPL_Lock();
    const FPL_SwathId id = FPL_SwapContourGuess();
    bool ok = false;
    if (id.kind != eSwathNone) {
        // The record at this number changed under the same id: make the
        // guidance start over on it.
        _fpl_CurrentSwathId = kFPLNullSwathId;
        ok = FPL_SwathIdsEqual(FPL_SetCurrentSwath(id), id);
    }
    if (takeLock)
        FPL_Unlock();
    return ok;
}

int FPL_MakeContourNeighbours()
{
    const FPL_PatternRow* row = FPL_CurrentPatternRow();
    FPL_Swath& pass = _fpl_MainSwath[kFPLContourPassSlot];
    if (!ContourPattern(_fpl_Field.Pattern) || !row || row->shape != eShapeContour || !pass.pPoint
        || pass.PointCount <= 1)
        return 0;
    if (_fpl_RecordedSwathCount < 0)
        _fpl_RecordedSwathCount = 0;
    // Checked before anything is built, so a refused pass leaves the existing candidates and the
    // guidance as they were.
    if (_fpl_RecordedSwathCount >= kFPLMaxContourSwaths) {
        FPL_Log(3, "Contour: %d passes stored, the table is full; pass not stored", _fpl_RecordedSwathCount);
        return 0;
    }

    const double w = _fpl_Field.SwathWidth;
    BuildCandidate(kFPLContourPlusSlot, pass, w);
    BuildCandidate(kFPLContourMinusSlot, pass, -w);

    // Cleaning must come before the records are filled, since the stored pass and both candidate
    // copies take their points from these slots.
    if (_fpl_ResampleAfterOffset) {
        const double spacing = static_cast<double>(_fpl_minPointSeparation);
        FPL_CleanUpSwath(&_fpl_MainSwath[kFPLContourPlusSlot], spacing);
        FPL_CleanUpSwath(&pass, spacing);
        FPL_CleanUpSwath(&_fpl_MainSwath[kFPLContourMinusSlot], spacing);
    }

    // One usable neighbour is enough to store the pass.
    if (_fpl_MainSwath[kFPLContourPlusSlot].PointCount <= 1 && _fpl_MainSwath[kFPLContourMinusSlot].PointCount <= 1)
        return 0; // no neighbour: the pass stays in its slot

    const FPL_SwathPoint& a = pass.pPoint[0];
    const FPL_SwathPoint& b = pass.pPoint[pass.PointCount - 1];
    const double h = FPL_Heading(FPL_AsPoint(&a), FPL_AsPoint(&b));
    // Heading and length describe the straight line from the first to the last point of the pass,
    // not the path driven. A null heading leaves the previous one in place.
    if (!FPL_IsNull(h))
        _fpl_Field.ABHeading = h;
    _fpl_Field.ABLength = FPL_Distance2D(FPL_AsPoint(&a), FPL_AsPoint(&b));

    // The old candidates at count and count + 1 are owned copies: the pass
    // takes the first place, the new candidates the next two.
    FPL_Swath& stored = _fpl_MainSwath[CountIndex(0)];
    // The old candidate's block is released first, because the assignment below would overwrite
    // the only pointer to it.
    FPL_EmptySwath(&stored);
    stored = pass;
    // The points change owner without being copied. Clearing the slot keeps two records from
    // owning one block, which the next pass would otherwise release under the stored swath.
    pass = kFPLEmptySwath;
    // Must precede the placing of the candidates, which is relative to the count. With 4 passes
    // stored, the new one becomes number 4 and the candidates go to 5 and 6; without the step the
    // first candidate would overwrite the pass.
    ++_fpl_RecordedSwathCount;

    const FPL_SwathId id = FPL_PlaceContourGuesses(_fpl_ContourGuessSide);
    _fpl_CurrentSwathId = kFPLNullSwathId; // same number, new swath: tracking starts over
    const FPL_SwathId made = FPL_SetCurrentSwath(id);
    FPL_Swath* current = FPL_ContourRecord(made.number);
    if (made.kind != eSwathNone && current && Usable(*current)) {
        // A default start near the end of the array, replaced when the vehicle position is known
        // and its nearest segment is above 0.
        short hint = TrackStart(*current);
        const ENUPoint v = FPL_GetVehiclePosition();
        if (!FPL_PointIsNull(&v)) {
            short segment = 0;
            short nearPoint = 0;
            if (!FPL_IsNull(FPL_NearestSegment(&v, current, &segment, &nearPoint)) && segment > 0)
                hint = static_cast<short>(segment - 1);
        }
        FPL_SetSegmentHint(hint);
    }
    return 0;
}

double FPL_SwathNetTurning(const FPL_Swath* swath, int* terms)
{
    int n = 0;
    double sum = 0.0;
    if (swath && swath->pPoint) {
        for (int i = 0; i + 1 < swath->PointCount; ++i) {
            const double h0 = swath->pPoint[i].heading;
            const double h1 = swath->pPoint[i + 1].heading;
            // A null heading ends the sum, so a last point without one adds nothing. Only the
            // first point's heading can be null at the test below, since a later one has already
            // stopped the loop.
            if (FPL_IsNull(h1))
                break;
            if (FPL_IsNull(h0))
                continue;
            // Headings grow clockwise, so old minus new is positive for a left turn. The wrap
            // keeps each step within half a turn: from 0.1 to 6.2 gives -6.1, which becomes about
            // +0.18, a slight left turn across north.
            double d = h0 - h1;
            if (d > kFPLPi)
                d -= kFPLTwoPi;
            else if (d < -kFPLPi)
                d += kFPLTwoPi;
            sum += d;
            ++n;
        }
    }
    if (terms)
        *terms = n;
    return sum;
}

int FPL_MakeSpiralSwath()
{
    const FPL_PatternRow& row = _fpl_PatternTable[7];
    FPL_Swath& pass = _fpl_MainSwath[kFPLContourPassSlot];
    if (_fpl_Field.Pattern != 7 || row.headlands != 0 || row.shape != eShapeContour || !pass.pPoint
        || pass.PointCount <= 2)
        return 0;
    // Refreshes the per-point headings that the turning sum reads.
    FPL_UpdateSwathGeometry(&pass);
    int terms = 0;
    double turn = FPL_SwathNetTurning(&pass, &terms);
    std::fprintf(stderr, "\nInput Swath... %d\t%.3f\n", terms, turn);
    std::fprintf(stdout, turn <= 0.0 ? ">>> Spiralling clockwise / right\n" : ">>> Spiralling anticlockwise / left\n");

    FPL_Swath& ring = _fpl_MainSwath[kFPLContourMinusSlot];
    FPL_EmptySwath(&ring);
    const int n = pass.PointCount;
    // Leaves room for two points beyond the pass; closing the ring takes at most one of them.
    const int bytes = n * kPointBytes + 2 * kPointBytes;
    ring.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(bytes));
    if (!ring.pPoint) {
        ring = kFPLEmptySwath;
        return 0;
    }
    std::memcpy(ring.pPoint, pass.pPoint, static_cast<size_t>(n) * sizeof(FPL_SwathPoint));
    ring.PointCount = static_cast<int16_t>(n);
    // The first point is repeated at the end only when the ends differ, so a pass that already
    // closes gets no zero-length segment.
    if (!FPL_PointsEqual(FPL_AsPoint(&ring.pPoint[0]), FPL_AsPoint(&ring.pPoint[n - 1])))
        ring.pPoint[ring.PointCount++] = ring.pPoint[0];
    // The closing segment is new, so the geometry copied from the pass no longer fits and is
    // rebuilt before the offset.
    FPL_UpdateSwathGeometry(&ring);
    if (Offset(&ring, -_fpl_Field.SwathWidth) != 0) {
        FPL_EmptySwath(&ring);
        return 0;
    }
    if (ring.PointCount > 2) {
        turn = FPL_SwathNetTurning(&ring, &terms);
        std::fprintf(stderr, "\nOutput Swath... %d\t%.3f\n", terms, turn);
        std::fprintf(stdout,
                     turn <= 0.0 ? ">>> Spiraling clockwise / right\n" : ">>> Spiraling anticlockwise / left\n");
    }
    if (ring.PointCount > 1 && _fpl_RecordedSwathCount < kFPLMaxContourSwaths)
        ++_fpl_RecordedSwathCount;
    return 0;
}


