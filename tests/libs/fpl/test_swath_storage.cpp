#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstdint>
#include <vector>

namespace {

constexpr unsigned kPointBytes = sizeof(FPL_SwathPoint);

class SwathStorage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_SetPattern(0);
        FPL_Lock();
    }
    void TearDown() override
    {
        FPL_ClearMainSwaths();
        FPL_ClearHeadlandSwaths();
        FPL_Unlock();
    }
    void Cache(std::initializer_list<int> indices)
    {
        for (int i : indices) {
            ASSERT_NE(FPL_AllocMainSwathPoints(static_cast<int16_t>(i), 10 * kPointBytes), nullptr);
            _fpl_MainSwath[i].PointCount = 10;
        }
    }
    std::vector<int> Cached() const
    {
        std::vector<int> c;
        for (int i = 0; i <= 2048; ++i)
            if (_fpl_MainSwath[i].pPoint)
                c.push_back(i);
        return c;
    }
};

} // namespace

TEST_F(SwathStorage, FarthestGoesFirstTieKeepsLow)
{
    // Asking for more than the heap holds forces the five passes; the order
    // shows in what is left: 1010 (tie 15/15 keeps low), 1040, 1020 (tie
    // 5/5), 1030, 1022 (3 against 1026's 1).
    Cache({1010, 1020, 1022, 1026, 1030, 1040});
    EXPECT_TRUE(FPL_MakeRoomForMainSwath(1025, 1u << 30));
    EXPECT_EQ(Cached(), (std::vector<int>{1026}));
    EXPECT_TRUE(FPL_MakeRoomForMainSwath(1025, 1u << 30));
    EXPECT_TRUE(Cached().empty());
    EXPECT_FALSE(FPL_MakeRoomForMainSwath(1025, 1u << 30));
}

TEST_F(SwathStorage, NothingIsEvictedWhileTheRequestFits)
{
    // Guidance makes room for a copy of the current swath on every fix: with
    // room to spare the cached neighbours must stay.
    Cache({1020, 1024, 1025, 1026, 1030});
    for (int fix = 0; fix < 10; ++fix)
        EXPECT_FALSE(FPL_MakeRoomForMainSwath(1025, 10 * kPointBytes));
    EXPECT_EQ(Cached(), (std::vector<int>{1020, 1024, 1025, 1026, 1030}));
}

TEST_F(SwathStorage, EquidistantCurvesKeepTheThinnerSide)
{
    FPL_Unlock();
    FPL_SetPattern(4);
    FPL_Lock();
    // Three below, one above: the low side goes until it is down to one;
    // then one on each side and nothing more is evicted.
    Cache({1021, 1022, 1023, 1026});
    EXPECT_TRUE(FPL_MakeRoomForMainSwath(1025, 1u << 30));
    EXPECT_EQ(Cached(), (std::vector<int>{1023, 1026}));
    EXPECT_FALSE(FPL_MakeRoomForMainSwath(1025, 1u << 30));
    EXPECT_EQ(Cached(), (std::vector<int>{1023, 1026}));
}

TEST_F(SwathStorage, RecordedPassesAreNeverEvicted)
{
    // Contour, FreeForm and headland contour keep the driver's passes in the
    // table: a full heap must not drop them.
    for (unsigned pattern : {5u, 8u, 17u}) {
        FPL_ClearMainSwaths();
        FPL_Unlock();
        FPL_SetPattern(pattern);
        FPL_Lock();
        Cache({6, 7, 1030, 2000});
        EXPECT_FALSE(FPL_MakeRoomForMainSwath(1025, 1u << 30)) << pattern;
        EXPECT_EQ(FPL_AllocMainSwathPoints(1026, 1u << 30), nullptr) << pattern;
        EXPECT_EQ(Cached(), (std::vector<int>{6, 7, 1030, 2000})) << pattern;
        for (int i : {6, 7, 1030, 2000})
            FPL_EmptySwath(&_fpl_MainSwath[i]);
    }
}

TEST_F(SwathStorage, ReservedEntriesAndTheBaseSwathStay)
{
    Cache({0, 1, 2, 3, 4, 5, 1024, 1500});
    EXPECT_TRUE(FPL_MakeRoomForMainSwath(1000, 1u << 30));
    EXPECT_EQ(Cached(), (std::vector<int>{0, 1, 2, 3, 4, 5, 1024}));
    EXPECT_FALSE(FPL_MakeRoomForMainSwath(1000, 1u << 30));
    EXPECT_FALSE(FPL_MakeRoomForMainSwath(2, 1u << 30));
    EXPECT_FALSE(FPL_MakeRoomForMainSwath(2049, 1u << 30));
    EXPECT_EQ(FPL_AllocMainSwathPoints(-1, 64), nullptr);
    EXPECT_EQ(FPL_AllocMainSwathPoints(2049, 64), nullptr);
}

TEST_F(SwathStorage, ReallocatingFreesTheOldBlock)
{
    const int before = FPL_HeapFreeTotal();
    for (int round = 0; round < 100; ++round)
        ASSERT_NE(FPL_AllocMainSwathPoints(1030, 100 * kPointBytes), nullptr);
    EXPECT_EQ(FPL_HeapFreeTotal(), before - FPL_HeapBlockSize(_fpl_MainSwath[1030].pPoint));
    EXPECT_EQ(_fpl_MainSwath[1030].PointCount, 0);
    EXPECT_EQ(_fpl_MainSwath[1030].Length, 0.0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(_fpl_MainSwath[1030].pPoint) % 8, 0u);
}

// Fill the heap with cached swaths, then keep generating new ones: the far
// ones make room, blocks never overlap and the near ones survive.
TEST_F(SwathStorage, HeapExhaustionEvictsFarSwaths)
{
    const unsigned big = 20000 * kPointBytes; // 960 kB: about five fit
    int evictions = 0;
    for (int n = 1; n <= 40; ++n) {
        const int index = 1024 + (n % 2 ? n : -n);
        const std::vector<int> before = Cached();
        FPL_SwathPoint* p = FPL_AllocMainSwathPoints(static_cast<int16_t>(index), big);
        ASSERT_NE(p, nullptr) << "no room made for swath index " << index;
        p[19999].east = index; // the whole block is usable
        _fpl_MainSwath[index].PointCount = 20000;
        std::vector<int> gone;
        const std::vector<int> after = Cached();
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
        if (gone.size() == 1) {
            // The victim is the farther of the lowest and highest cached
            // swath (a tie keeps the low one).
            ++evictions;
            const int low = before.front();
            const int high = before.back();
            const int expected = std::abs(high - index) > std::abs(index - low) ? high : low;
            EXPECT_EQ(gone[0], expected) << "target " << index;
        }
        std::vector<std::pair<uintptr_t, uintptr_t>> spans;
        for (int i : after)
            spans.push_back({reinterpret_cast<uintptr_t>(_fpl_MainSwath[i].pPoint),
                             reinterpret_cast<uintptr_t>(_fpl_MainSwath[i].pPoint) + big});
        std::sort(spans.begin(), spans.end());
        for (size_t k = 1; k < spans.size(); ++k)
            ASSERT_LE(spans[k - 1].second, spans[k].first);
        EXPECT_TRUE(FPL_HeapVerify());
    }
    EXPECT_GT(evictions, 30);
    EXPECT_NE(_fpl_MainSwath[1024 - 40].pPoint, nullptr); // the newest stays
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
}

TEST_F(SwathStorage, HeadlandRings)
{
    for (int i = 0; i <= 5; ++i) {
        _fpl_HeadlandSwath[i].pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(4 * kPointBytes));
        _fpl_HeadlandSwath[i].PointCount = 4;
    }
    // Allocating ring index 3 keeps index 2 (it is built from it) and 0.
    FPL_AllocHeadlandSwathPoints(3, 1u << 30); // more than the heap holds: evicts all it may
    EXPECT_NE(_fpl_HeadlandSwath[0].pPoint, nullptr);
    EXPECT_NE(_fpl_HeadlandSwath[2].pPoint, nullptr);
    EXPECT_EQ(_fpl_HeadlandSwath[1].pPoint, nullptr);
    EXPECT_EQ(_fpl_HeadlandSwath[4].pPoint, nullptr);
    EXPECT_EQ(_fpl_HeadlandSwath[5].pPoint, nullptr);

    FPL_ClearHeadlandSwaths();
    for (int i = 0; i <= 5; ++i) {
        _fpl_HeadlandSwath[i].pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(4 * kPointBytes));
        _fpl_HeadlandSwath[i].PointCount = 4;
    }
    // Make room around ring number 3 (index 2): index 2 and 0 stay.
    EXPECT_EQ(FPL_AllocHeadlandSwathPoints(-3, 1u << 30), nullptr);
    EXPECT_NE(_fpl_HeadlandSwath[0].pPoint, nullptr);
    EXPECT_NE(_fpl_HeadlandSwath[2].pPoint, nullptr);
    EXPECT_EQ(_fpl_HeadlandSwath[3].pPoint, nullptr);

    EXPECT_EQ(FPL_AllocHeadlandSwathPoints(0, 64), nullptr);
    EXPECT_NE(_fpl_HeadlandSwath[0].pPoint, nullptr);
    EXPECT_EQ(FPL_AllocHeadlandSwathPoints(51, 64), nullptr);
    EXPECT_EQ(FPL_AllocHeadlandSwathPoints(-51, 64), nullptr);
    FPL_SwathPoint* p = FPL_AllocHeadlandSwathPoints(50, 3 * kPointBytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(_fpl_HeadlandSwath[50].pPoint, p);
}
