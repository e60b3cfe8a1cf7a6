/*
 * Produces headland rings on demand, each as a copy of its outer neighbour offset by one swath
 * width. FPL_GetHeadlandSwath finds the nearest ring that exists and has FPL_GenerateHeadlandSwath
 * fill the gap in ascending order. When the field runs out of room, generation lowers
 * NumberOfHeadlands, which then limits later requests. Resampling ring 0 discards the rings
 * derived from it.
 */
#include "libs/fpl/patterns/FPLHeadlands.h"

#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cstring>

namespace {

constexpr int kLastGeneratedRing = 49;

bool HasPoints(const FPL_Swath& s)
{
    return s.pPoint && s.PointCount > 0;
}

} // namespace

FPL_Swath* FPL_GenerateHeadlandSwath(int16_t n)
{
    if (n < 1 || n > kLastGeneratedRing)
        return nullptr;
    FPL_Swath& prev = _fpl_HeadlandSwath[n - 1];
    FPL_Swath& ring = _fpl_HeadlandSwath[n];
    if (!HasPoints(prev))
        return nullptr;
    FPL_AllocHeadlandSwathPoints(n, static_cast<unsigned>(prev.PointCount) * sizeof(FPL_SwathPoint));
    // Room is made by dropping other rings, never the one just inside.
    if (!ring.pPoint || !HasPoints(prev)) {
        FPL_EmptySwath(&ring);
        return nullptr;
    }
    char* resample = &_fpl_ResampleAfterOffset;
    const char keptResample = resample ? *resample : 0;
    // Taken before the offset, to be compared with the new ring's direction afterwards.
    const int16_t a = FPL_SwathTurnDirection(&prev);

    ring.PointCount = prev.PointCount;
    std::memcpy(ring.pPoint, prev.pPoint, static_cast<size_t>(prev.PointCount) * sizeof(FPL_SwathPoint));
    ring.Length = prev.Length;
    std::memcpy(ring.EndMid, prev.EndMid, sizeof ring.EndMid);

    if (resample)
        *resample = 1;
    const short r = _fpl_OffsetSwath ? _fpl_OffsetSwath(&ring, -_fpl_Field.SwathWidth, 1) : -1;
    FPL_Swath* result = nullptr;
    if (r != 0) {
        FPL_EmptySwath(&ring);
        // Ring n can't exist, so rings 0 to n - 1 remain: failing at n = 4 leaves 4 headlands.
        // Other error codes empty the ring but keep the count.
        if (r == -1)
            _fpl_Field.NumberOfHeadlands = n;
    } else {
        FPL_CleanUpSwath(&ring, static_cast<double>(_fpl_minPointSeparation));
        // A reversed turning direction means that the offset turned the ring inside out. The
        // record is emptied but its address is still returned, so callers must check for points.
        if (n > 1 && a * FPL_SwathTurnDirection(&ring) < 0) {
            FPL_EmptySwath(&ring);
            _fpl_Field.NumberOfHeadlands = n;
        }
        result = &ring;
    }
    if (resample)
        *resample = keptResample;
    return result;
}

FPL_Swath* FPL_GetHeadlandSwath(int16_t n)
{
    const int16_t limit = _fpl_Field.NumberOfHeadlands;
    if (!FPL_PatternHasHeadlands() || n <= 0 || (limit != 0 && n >= limit) || n > kLastGeneratedRing
        || !HasPoints(_fpl_HeadlandSwath[0]))
        return nullptr;
    if (!HasPoints(_fpl_HeadlandSwath[n])) {
        // With rings 0 to 2 present and ring 5 wanted, i stops at 2 and rings 3, 4 and 5 are made.
        // Ring 0 is known to have points, so the search has a base.
        int i = n - 1;
        while (i > 0 && !HasPoints(_fpl_HeadlandSwath[i]))
            --i;
        for (int k = i + 1; k <= n; ++k)
            FPL_GenerateHeadlandSwath(static_cast<int16_t>(k));
    }
    return &_fpl_HeadlandSwath[n];
}

short FPL_ResampleHeadlandBase()
{
    // Ring 0 is moved out of the table first, so that clearing the table can't free its block. It
    // is put back even when resampling fails.
    FPL_Swath copy = _fpl_HeadlandSwath[0];
    _fpl_HeadlandSwath[0] = kFPLEmptySwath;
    const bool kept = FPL_ResampleSwath(&copy, static_cast<double>(_fpl_minPointSeparation), 0);
    FPL_ClearHeadlandSwaths();
    _fpl_HeadlandSwath[0] = copy;
    return kept ? 0 : -1;
}
