// Pattern changes release every contour pass and candidate exactly once
// and reset the small pattern state; the guided-swath change detector and
// the B-point operations.
#include "GuidanceFixtures.h"
#include "OffsetFixture.h"

#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/patterns/FPLPatternReset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fpltest;

namespace {

constexpr double kW = 10.0;

class PatternResetTest : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
        baseline_ = FPL_HeapFreeTotal();
    }

    // Drives `passes` passes in the current pattern, each along the
    // candidate offered after the one before.
    void DrivePasses(int passes)
    {
        std::vector<ENUPoint> next = Line({0, 0, 0}, 0.0, 10.0, 11);
        for (int i = 0; i < passes; ++i) {
            FPL_Lock();
            FPL_ClearMainSwaths();
            ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourPassSlot], next));
            FPL_MakeContourNeighbours();
            FPL_Unlock();
            ASSERT_EQ(_fpl_RecordedSwathCount, i + 1);
            next = Points(FPL_ContourRecord(_fpl_RecordedSwathCount));
        }
    }

    static bool AnyContourRecord()
    {
        for (int i = 0; i < kFPLMainSwathTableSize; ++i) {
            if (_fpl_MainSwath[i].pPoint)
                return true;
        }
        return false;
    }

    int baseline_ = 0;
};

TEST_F(PatternResetTest, PatternChangeReleasesStoredPassesAndCandidatesOnce)
{
    for (unsigned from : {5u, 8u, 17u}) {
        for (unsigned to : {0u, 4u, 5u}) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            ASSERT_GE(FPL_SetPattern(from), 0);
            baseline_ = FPL_HeapFreeTotal();
            DrivePasses(5);
            FPL_Lock();
            FPL_SwapContourGuess(); // the driver's choice is forgotten too
            FPL_Unlock();
            ASSERT_EQ(_fpl_ContourGuessSide, 1);
            FPL_SetContourSnapBack(0);

            ASSERT_GE(FPL_SetPattern(to), 0);
            EXPECT_EQ(_fpl_RecordedSwathCount, 0);
            EXPECT_EQ(FPL_GetRecordedSwathCount(), 0);
            EXPECT_EQ(_fpl_ContourGuessSide, 0);
            EXPECT_EQ(FPL_GetContourSnapBack(), 1);
            EXPECT_FALSE(AnyContourRecord());
            EXPECT_EQ(FPL_HeapFreeTotal(), baseline_);
            EXPECT_EQ(FPL_HeapFatalCode(), 0);
        }
    }
}

TEST_F(PatternResetTest, SharedBlocksAreReleasedOnce)
{
    // The layout where candidates share their blocks with the work slots and
    // swath 0 with the finished-recording slot: each block goes back once.
    ASSERT_EQ(FPL_SetPattern(ePTRN_FREEFORM), ePTRN_FREEFORM);
    baseline_ = FPL_HeapFreeTotal();
    FPL_Lock();
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(FillSwath(FPL_ContourRecord(n), Line({-kW * n, 0, 0}, 0.0, 10.0, 6)));
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourPlusSlot], Line({-50, 0, 0}, 0.0, 10.0, 6)));
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourMinusSlot], Line({-30, 0, 0}, 0.0, 10.0, 6)));
    _fpl_MainSwath[kFPLContourPassSlot] = *FPL_ContourRecord(0);
    *FPL_ContourRecord(5) = _fpl_MainSwath[kFPLContourPlusSlot];
    *FPL_ContourRecord(6) = _fpl_MainSwath[kFPLContourMinusSlot];
    _fpl_RecordedSwathCount = 5;
    FPL_ClearContourSwaths();
    FPL_Unlock();
    EXPECT_EQ(_fpl_RecordedSwathCount, 0);
    EXPECT_FALSE(AnyContourRecord());
    EXPECT_EQ(FPL_HeapFreeTotal(), baseline_);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);

    // Both candidate records pointing at the same block (a swapped pair).
    FPL_Lock();
    ASSERT_TRUE(FillSwath(FPL_ContourRecord(0), Line({0, 0, 0}, 0.0, 10.0, 6)));
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourMinusSlot], Line({10, 0, 0}, 0.0, 10.0, 6)));
    *FPL_ContourRecord(1) = _fpl_MainSwath[kFPLContourMinusSlot];
    *FPL_ContourRecord(2) = _fpl_MainSwath[kFPLContourMinusSlot];
    _fpl_RecordedSwathCount = 1;
    FPL_ClearContourSwaths();
    FPL_Unlock();
    EXPECT_FALSE(AnyContourRecord());
    EXPECT_EQ(FPL_HeapFreeTotal(), baseline_);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
}

TEST_F(PatternResetTest, CurrentSwathChangedReportsEachChangeOnce)
{
    ASSERT_EQ(FPL_SetPattern(5), 5);
    EXPECT_FALSE(FPL_CurrentSwathChanged()); // nothing guided on
    DrivePasses(1);
    ASSERT_EQ(FPL_GetCurrentSwath().number, 1);
    EXPECT_TRUE(FPL_CurrentSwathChanged());
    EXPECT_FALSE(FPL_CurrentSwathChanged());
    EXPECT_FALSE(FPL_CurrentSwathChanged());

    // Guidance moves to the other candidate at the same number.
    ASSERT_TRUE(FPL_SelectNextSwath());
    EXPECT_TRUE(FPL_CurrentSwathChanged());
    EXPECT_FALSE(FPL_CurrentSwathChanged());

    // And to the stored pass.
    ASSERT_EQ(FPL_SetCurrentSwath({0, eSwathCurvedMain}).number, 0);
    EXPECT_TRUE(FPL_CurrentSwathChanged());
    EXPECT_FALSE(FPL_CurrentSwathChanged());
}

TEST_F(PatternResetTest, PastPointB)
{
    ASSERT_EQ(FPL_SetPattern(0), 0);
    _fpl_Field.PointB = {100, 100, 0};
    _fpl_Field.ABFlags = 3;
    FPL_GuidanceInfo on;
    FPL_ClearGuidanceInfo(&on);
    on.OnSwath = true;
    on.XTE = 0.3 * kW;
    on.LookAheadXTE = -5.0 * kW;
    FPL_GuidanceInfo off = on;
    off.OnSwath = false;
    FPL_GuidanceInfo wide = on;
    wide.XTE = -0.5 * kW;

    struct Case
    {
        double widthsFromB;
        const FPL_GuidanceInfo* g;
        char quick;
        char expected;
    };
    const std::vector<Case> cases = {
        {0.3, &on, 1, 0}, {0.5, &on, 1, 1}, {0.5, &on, 0, 0},  {1.0, &on, 0, 1},
        {1.0, &off, 0, 0}, {1.0, &wide, 0, 0}, {5.0, &off, 1, 1},
    };
    for (const Case& c : cases) {
        // The vehicle lies beyond B in the direction 30 degrees east of north.
        const double d = c.widthsFromB * kW;
        const FPL_VehicleFix v = Fix(100 + d * std::sin(0.5236), 100 + d * std::cos(0.5236), 0.0, 8.0);
        EXPECT_EQ(FPL_PastPointB(&v, c.g, c.quick), c.expected)
            << c.widthsFromB << " quick " << int(c.quick) << " on " << c.g->OnSwath;
    }
    // B not marked.
    _fpl_Field.ABFlags = 1;
    const FPL_VehicleFix far = Fix(300, 300, 0.0, 8.0);
    EXPECT_EQ(FPL_PastPointB(&far, &on, 1), 0);
}

TEST_F(PatternResetTest, ReleasedBStaysReleasedUntilAIsCleared)
{
    ASSERT_EQ(FPL_SetPattern(5), 5);
    DrivePasses(5);
    _fpl_Field.PatternDefined = true;
    _fpl_Field.PointB = {0, 100, 0};
    _fpl_Field.ABFlags = 3;
    FPL_GuidanceInfo g;
    FPL_ClearGuidanceInfo(&g);
    const FPL_VehicleFix v = Fix(0, 120, 0.0, 8.0);
    ASSERT_EQ(FPL_PastPointB(&v, &g, 1), 1);

    const int before = FPL_HeapFreeTotal();
    FPL_ReleasePointB();
    EXPECT_TRUE(FPL_PointIsNull(&_fpl_Field.PointB));
    EXPECT_EQ(FPL_ContourRecord(6)->pPoint, nullptr); // candidate count + 1 went with it
    EXPECT_GT(FPL_HeapFreeTotal(), before);
    _fpl_Field.PointB = {0, 100, 0}; // marked again
    EXPECT_EQ(FPL_PastPointB(&v, &g, 1), 0);

    // Clearing A with the line defined ends the release, and the pass four
    // back from the count goes.
    ASSERT_NE(FPL_ContourRecord(1)->pPoint, nullptr);
    FPL_ClearPointAKeepSwaths();
    EXPECT_EQ(FPL_ContourRecord(1)->pPoint, nullptr);
    EXPECT_NE(FPL_ContourRecord(0)->pPoint, nullptr);
    EXPECT_EQ(FPL_PastPointB(&v, &g, 1), 1);

    // With the line not defined the release stays.
    FPL_ReleasePointB();
    _fpl_Field.PointB = {0, 100, 0};
    _fpl_Field.PatternDefined = false;
    FPL_ClearPointAKeepSwaths();
    EXPECT_EQ(FPL_PastPointB(&v, &g, 1), 0);

    ASSERT_EQ(FPL_SetPattern(0), 0);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
    EXPECT_EQ(FPL_HeapFreeTotal(), baseline_);
}

TEST_F(PatternResetTest, ClearPointAKeepsSwathZero)
{
    ASSERT_EQ(FPL_SetPattern(5), 5);
    DrivePasses(4);
    FPL_ClearPointAKeepSwaths();
    EXPECT_NE(FPL_ContourRecord(0)->pPoint, nullptr);
    for (int n = 1; n <= 5; ++n)
        EXPECT_NE(FPL_ContourRecord(n)->pPoint, nullptr) << n;
}

} // namespace
