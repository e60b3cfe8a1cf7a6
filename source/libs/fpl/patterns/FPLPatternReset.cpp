#include "libs/fpl/patterns/FPLPatternReset.h"

#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <algorithm>
#include <cmath>

char _fpl_ContourSnapBack = 1;
char _fpl_PointBReleased = 0;
FPL_Swath _fpl_LastGuidedSwath = {0, nullptr, 0.0, {0.0, 0.0, 0.0}};

namespace {

// First and last point of the last guided swath: a block can be reused for
// other points under the same address.
FPL_SwathPoint g_lastFirst = {0, 0, 0, 0, 0, 0};
FPL_SwathPoint g_lastLast = {0, 0, 0, 0, 0, 0};

bool SamePlace(const FPL_SwathPoint& a, const FPL_SwathPoint& b)
{
    return a.east == b.east && a.north == b.north && a.up == b.up;
}

} // namespace

void FPL_SetContourSnapBack(char on)
{
    _fpl_ContourSnapBack = on;
}

char FPL_GetContourSnapBack()
{
    return _fpl_ContourSnapBack;
}

void FPL_ResetPatternPieces()
{
    const int32_t p = _fpl_Field.Pattern;
    if (p == 5 || p == 8 || p == 17)
        FPL_ClearContourSwaths();
    _fpl_ContourGuessSide = 0;
    FPL_SetContourSnapBack(1);
}

void FPL_ClearContourSwaths()
{
    int count = _fpl_RecordedSwathCount;
    if (count < 0)
        count = 0;
    const int top = std::min(kFPLMainSwathIndexOfZero + count + 1, kFPLMainSwathsInUse - 1);

    // Every record that may hold a pass, a candidate or a work slot; blocks
    // may be shared between them, so each distinct block is released once.
    constexpr int kMost = 3 + (kFPLMainSwathsInUse - kFPLMainSwathIndexOfZero);
    static FPL_SwathPoint* blocks[kMost];
    int n = 0;
    auto take = [&](FPL_Swath& s) {
        if (s.pPoint && n < kMost)
            blocks[n++] = s.pPoint;
        s = kFPLEmptySwath;
    };
    for (int i = 0; i <= 2; ++i)
        take(_fpl_MainSwath[i]);
    for (int i = kFPLMainSwathIndexOfZero; i <= top; ++i)
        take(_fpl_MainSwath[i]);
    std::sort(blocks, blocks + n);
    const int distinct = static_cast<int>(std::unique(blocks, blocks + n) - blocks);
    for (int i = 0; i < distinct; ++i) {
        FPL_Swath s = kFPLEmptySwath;
        s.pPoint = blocks[i];
        FPL_EmptySwath(&s); // releases only blocks that lie in the heap
    }
    _fpl_RecordedSwathCount = 0;
}

bool FPL_CurrentSwathChanged()
{
    const FPL_Swath* s = FPL_GetCurrentSwathRecord();
    if (!s || !s->pPoint || s->PointCount <= 0)
        return false;
    const FPL_SwathPoint& first = s->pPoint[0];
    const FPL_SwathPoint& last = s->pPoint[s->PointCount - 1];
    if (s->pPoint == _fpl_LastGuidedSwath.pPoint && s->PointCount == _fpl_LastGuidedSwath.PointCount
        && SamePlace(first, g_lastFirst) && SamePlace(last, g_lastLast))
        return false;
    _fpl_LastGuidedSwath = *s;
    g_lastFirst = first;
    g_lastLast = last;
    return true;
}

int FPL_GetRecordedSwathCount()
{
    FPL_Lock();
    const int n = _fpl_RecordedSwathCount;
    FPL_Unlock();
    return n;
}

void FPL_ReleasePointB()
{
    _fpl_Field.PointB = kFPLNullENU;
    _fpl_PointBReleased = 1;
    // Candidates own their points: the record goes with its block, unless
    // the block is a work slot's (then only the record is cleared).
    if (FPL_Swath* s = FPL_ContourRecord(_fpl_RecordedSwathCount + 1)) {
        const FPL_SwathPoint* p = s->pPoint;
        if (p && (p == _fpl_MainSwath[0].pPoint || p == _fpl_MainSwath[1].pPoint || p == _fpl_MainSwath[2].pPoint))
            *s = kFPLEmptySwath;
        else
            FPL_EmptySwath(s);
    }
}

void FPL_ClearPointAKeepSwaths()
{
    if (_fpl_Field.PatternDefined)
        _fpl_PointBReleased = 0;
    FPL_ClearPointA();
    const int number = _fpl_RecordedSwathCount - 4;
    FPL_Swath* s = FPL_ContourRecord(number);
    if (s && s->pPoint && number != 0)
        FPL_EmptySwath(s);
}
