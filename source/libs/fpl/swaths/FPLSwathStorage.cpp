#include "libs/fpl/swaths/FPLSwathStorage.h"

#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int kLastMain = 2048;
constexpr int kLastReserved = 5; // table entries 0..5 are never evicted
constexpr int kLastHeadland = 50;

// The base swath and the reserved low entries are never victims, so the
// cursors pass over them as if they held nothing. In the contour-shaped
// patterns (contour, FreeForm, headland contour) the table holds the passes
// the driver recorded: field data that cannot be generated again, so
// nothing there is a victim.
bool Evictable(int i)
{
    return i > kLastReserved && i != kFPLMainSwathIndexOfZero && i <= kLastMain && _fpl_MainSwath[i].pPoint
           && FPL_CurrentShape() != eShapeContour;
}

struct Cursors
{
    int low = kLastReserved;
    int high = kLastMain;
};

// One eviction pass for target n. `split` keeps low below n and high above
// n; otherwise both run until they meet.
bool EvictOne(Cursors& c, int n, bool split)
{
    bool lowFound;
    bool highFound;
    if (split) {
        while (c.low < n && !Evictable(c.low))
            ++c.low;
        lowFound = c.low < n && Evictable(c.low);
        while (c.high > n && !Evictable(c.high))
            --c.high;
        highFound = c.high > n && Evictable(c.high);
    } else {
        while (c.low < c.high && !Evictable(c.low))
            ++c.low;
        lowFound = Evictable(c.low);
        while (c.high > c.low && !Evictable(c.high))
            --c.high;
        highFound = Evictable(c.high);
    }

    int victim = -1;
    if (lowFound)
        victim = c.low;
    if (highFound && (!lowFound || std::abs(c.high - n) > std::abs(n - c.low)))
        victim = c.high;

    if (_fpl_Field.Pattern == ePTRN_EQUIDISTANT_CURVES && lowFound && highFound && c.low != c.high) {
        // Curves are built outward from their neighbour: keep the side
        // that has fewer cached swaths.
        int upper = 0;
        int lower = 0;
        for (int i = c.low; i <= c.high; ++i) {
            if (!Evictable(i))
                continue;
            if (i >= n)
                ++upper;
            else
                ++lower;
        }
        if (lower < upper)
            victim = c.high;
        else if (lower > upper)
            victim = lower > 1 ? c.low : -1;
        else if (lower > 1)
            victim = _fpl_MainSwath[c.low].PointCount < _fpl_MainSwath[c.high].PointCount ? c.high : c.low;
        else
            victim = -1;
    }
    if (victim <= kLastReserved)
        return false;
    FPL_EmptySwath(&_fpl_MainSwath[victim]);
    return true;
}

bool TooSmall(unsigned bytes)
{
    return static_cast<unsigned>(FPL_HeapLargestFree()) < bytes;
}

FPL_SwathPoint* AllocInto(FPL_Swath& s, unsigned bytes)
{
    if (bytes == 0 || bytes > static_cast<unsigned>(INT_MAX))
        return nullptr;
    auto* block = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(bytes)));
    s.pPoint = block;
    s.PointCount = 0;
    s.Length = 0.0;
    return block;
}

} // namespace

bool FPL_MakeRoomForMainSwath(int16_t n, unsigned bytes)
{
    if (n < 3 || n > kLastMain)
        return false;
    // Only while the heap lacks room: evicting on every call would drop a
    // neighbour of the swath in use on every fix, which guidance then has to
    // generate again straight away.
    Cursors c;
    bool any = false;
    for (int passes = 0; passes < 5 && TooSmall(bytes); ++passes)
        any = EvictOne(c, n, true) || any;
    return any;
}

FPL_SwathPoint* FPL_AllocMainSwathPoints(int16_t n, unsigned bytes)
{
    if (n < 0 || n > kLastMain)
        return nullptr;
    FPL_Swath& entry = _fpl_MainSwath[n];
    if (entry.pPoint)
        FPL_EmptySwath(&entry);
    if (n > 2) {
        Cursors c;
        bool evicted = true;
        while (evicted && TooSmall(bytes))
            evicted = EvictOne(c, n, false);
    }
    return AllocInto(entry, bytes);
}

FPL_SwathPoint* FPL_AllocHeadlandSwathPoints(int16_t k, unsigned bytes)
{
    const bool allocate = k > 0;
    const int m = k < 0 ? -k : k;
    if (m > kLastHeadland || m == 0)
        return nullptr;
    if (allocate && _fpl_HeadlandSwath[m].pPoint)
        FPL_EmptySwath(&_fpl_HeadlandSwath[m]);
    int i = 1;
    bool evicted = true;
    while (evicted && TooSmall(bytes)) {
        while (i <= kLastHeadland && (i == m - 1 || !_fpl_HeadlandSwath[i].pPoint))
            ++i;
        evicted = i <= kLastHeadland;
        if (evicted)
            FPL_EmptySwath(&_fpl_HeadlandSwath[i]);
    }
    if (!allocate)
        return nullptr;
    return AllocInto(_fpl_HeadlandSwath[m], bytes);
}
