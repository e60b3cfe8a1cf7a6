#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void SomeMessageHook(const char*, ...) {}

class LibraryState : public ::testing::Test
{
protected:
    void SetUp() override { FPL_Init(); }
    void TearDown() override { FPL_SetPattern(0); }
    // Gives main swath `number` `count` points along north at east = number.
    void MakeMain(int16_t number, int count)
    {
        FPL_Lock();
        FPL_SwathPoint* p = FPL_AllocMainSwathPoints(static_cast<int16_t>(number + 1024),
                                                      static_cast<unsigned>(count) * sizeof(FPL_SwathPoint));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < count; ++i)
            p[i] = {static_cast<double>(number), 10.0 * i, 0, 0, 0, 0};
        _fpl_MainSwath[number + 1024].PointCount = static_cast<int16_t>(count);
        FPL_UpdateSwathGeometry(&_fpl_MainSwath[number + 1024]);
        FPL_Unlock();
    }
};

} // namespace

TEST_F(LibraryState, InitialisationAndSecondCall)
{
    EXPECT_EQ(FPL_Init(), -13);
    EXPECT_EQ(FPL_GetPattern(), 18);
    EXPECT_EQ(FPL_GetABLength(), 100.0);
    EXPECT_EQ(FPL_GetSwathWidth(), 0.0);
    EXPECT_TRUE(FPL_HeapIsReady());
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    EXPECT_STREQ(_fpl_PatternTable[8].name, "FreeForm / Pathkeep");
    EXPECT_EQ(_fpl_PatternTable[19].code, -1);
    EXPECT_EQ(_fpl_PatternTable[17].shape, 2);
    EXPECT_EQ(_fpl_PatternTable[12].name[0], '\0');
    FPL_SetImplementGeometry(12, 0, 0, 0);
    FPL_SetPattern(8);
    EXPECT_EQ(FPL_Init(), -13); // changes nothing
    EXPECT_EQ(FPL_GetPattern(), 8);
    EXPECT_EQ(FPL_GetSwathWidth(), 12.0);
}

// A repeated start-up puts back the null message hook and the first
// swath-builder set (linear density, corner filleting), whatever the
// guidance manager had selected, and changes nothing else.
TEST_F(LibraryState, SecondInitialisationReselectsTheFirstBuilderSet)
{
    FPL_SelectSwathBuilders(1);
    ASSERT_EQ(FPL_GetDensityFunction(), &FPL_GenerateConstantPointDensity2);
    FPL_SetMessageHook(&SomeMessageHook);
    FPL_SetImplementGeometry(12, 0, 0, 20);
    EXPECT_EQ(FPL_Init(), -13);
    EXPECT_EQ(FPL_GetDensityFunction(), &FPL_GeneratePointDensity);
    EXPECT_EQ(_fpl_smoothingFunction, _fpl_FilletCornersStep);
    EXPECT_EQ(FPL_GetMessageHook(), &FPL_NullMessageHook);
    EXPECT_EQ(FPL_GetSwathWidth(), 12.0);
    EXPECT_EQ(_fpl_Field.SmoothedTurnRadius, 20.0);
}

TEST_F(LibraryState, PatternSelection)
{
    const struct
    {
        unsigned code;
        short result;
    } cases[] = {{3, -1}, {18, -1}, {19, -1}, {20, -1}, {7, -7}, {16, -16}, {8, 8}, {0, 0}, {12, 12}, {17, 17}};
    for (const auto& c : cases)
        EXPECT_EQ(FPL_SetPattern(c.code), c.result) << c.code;
    EXPECT_EQ(FPL_GetPattern(), 17);
    EXPECT_EQ(FPL_SetPattern(3), -1);
    EXPECT_EQ(FPL_GetPattern(), 17); // a refused code changes nothing
}

TEST_F(LibraryState, SelectionClearsPatternStateButKeepsSettings)
{
    FPL_SetPattern(0);
    _fpl_Field.ABHeading = 1.25;
    _fpl_Field.ABLength = 250;
    FPL_SetImplementGeometry(9, 0, 0, 0);
    FPL_SetAccessPaths(4.5, 6, 3, 2);
    _fpl_Field.PointA = {1, 2, 3};
    _fpl_Field.PausePoint = {4, 5, 6};
    _fpl_Field.FieldArea = 77;
    MakeMain(3, 5);
    EXPECT_EQ(FPL_SetPattern(2), 2);
    EXPECT_EQ(_fpl_Field.ABHeading, 1.25);
    EXPECT_EQ(_fpl_Field.ABLength, 250.0);
    EXPECT_EQ(FPL_GetSwathWidth(), 9.0);
    int period = 0;
    FPL_GetAccessPaths(nullptr, &period, nullptr, nullptr);
    EXPECT_EQ(period, 6);
    EXPECT_EQ(_fpl_Field.PointA.east, kFPLNullDouble);
    EXPECT_EQ(_fpl_Field.PausePoint.east, kFPLNullDouble);
    EXPECT_EQ(_fpl_Field.FieldArea, 0.0);
    EXPECT_EQ(_fpl_MainSwath[1027].pPoint, nullptr);
    EXPECT_TRUE(_fpl_Field.PatternReset);
}

TEST_F(LibraryState, Setters)
{
    FPL_SetImplementGeometry(12, 0.5, 0, 0);
    EXPECT_EQ(_fpl_Field.SwathWidth, 12.0);
    EXPECT_EQ(_fpl_Field.SmoothedTurnRadius, 0.0);
    EXPECT_DOUBLE_EQ(_fpl_Field.AntennaOffsetBearing, kFPLHalfPi);
    EXPECT_DOUBLE_EQ(_fpl_Field.AntennaOffsetDistance, 0.5);
    FPL_SetImplementGeometry(std::nan(""), std::nan(""), 0, HUGE_VAL);
    EXPECT_EQ(_fpl_Field.SwathWidth, 0.0);
    EXPECT_EQ(_fpl_Field.AntennaOffsetBearing, kFPLNullDouble);

    double w = 0;
    int period = 0, first = 0, line = 0;
    FPL_SetAccessPaths(4.5, 6, 8, 2);
    FPL_GetAccessPaths(&w, &period, &first, &line);
    EXPECT_EQ(first, 6);
    FPL_SetAccessPaths(4.5, 6, 0, 2);
    FPL_GetAccessPaths(&w, &period, &first, &line);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(period + first + line, 0);

    EXPECT_EQ(FPL_SetLookAhead(4, 3, 7, 2), 2);
    EXPECT_EQ(FPL_SetLookAhead(2, 1, 1, 0), 0);
    EXPECT_EQ(_fpl_LookAheadMode, 4);
    EXPECT_EQ(_fpl_GuidanceLookAhead, 3.0);
    EXPECT_EQ(_fpl_SwathStep, 1);
    FPL_SetAccessPathGuideTo(5);
    EXPECT_EQ(FPL_GetAccessPathGuideTo(), 0u);
    FPL_SetAccessPathGuideTo(1);
    EXPECT_EQ(FPL_GetAccessPathGuideTo(), 1u);
    FPL_SetNumberOfHeadlands(51);
    EXPECT_EQ(_fpl_Field.NumberOfHeadlands, 0);
    FPL_SetNumberOfHeadlands(50);
    EXPECT_EQ(_fpl_Field.NumberOfHeadlands, 50);
}

TEST_F(LibraryState, SwathAccessByIdAndCurrentSwath)
{
    FPL_SetPattern(8); // contour shape: stored swaths are returned unchanged
    MakeMain(3, 20);
    EXPECT_TRUE(FPL_SwathExists({3, 1}));
    FPL_Swath* s = FPL_GetSwath({3, 1});
    ASSERT_EQ(s, &_fpl_MainSwath[1027]);
    EXPECT_EQ(FPL_GetSwath({4, eSwathBoundary}), &_fpl_BoundarySwath); // even empty
    EXPECT_EQ(FPL_GetSwath({5, 1}), nullptr);
    EXPECT_EQ(FPL_GetSwath({2000, 1}), nullptr); // out of range: no write
    EXPECT_EQ(FPL_GetSwath({-2000, 1}), nullptr);
    EXPECT_EQ(FPL_GetSwath({1, 3}), nullptr); // no headlands in this pattern
    EXPECT_EQ(FPL_GetSwath({1, 99}), nullptr);

    const FPL_SwathId got = FPL_SetCurrentSwath({3, 1});
    EXPECT_EQ(got.number, 3);
    EXPECT_EQ(got.kind, 2); // curved pattern, more than 2 points
    EXPECT_EQ(_fpl_Field.CurrentSwathRecord, s);
    const FPL_SwathId none = FPL_SetCurrentSwath({6, 1});
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 3);
    EXPECT_EQ(FPL_GetPendingSwath().number, 6);
    MakeMain(6, 4);
    EXPECT_EQ(FPL_GetPendingSwath().kind, 0); // exists now: request dropped

    // A generated swath with one point is emptied again.
    MakeMain(7, 1);
    EXPECT_EQ(FPL_GetSwath({7, 1}), nullptr);
    EXPECT_EQ(_fpl_MainSwath[1031].pPoint, nullptr);
}

TEST_F(LibraryState, StraightPatternDoesNotGenerateWithoutItsGenerator)
{
    FPL_SetPattern(0);
    EXPECT_EQ(FPL_GetSwath({5, 1}), nullptr);
    FPL_SetPattern(12); // empty row: shape 0
    MakeMain(5, 3);
    EXPECT_EQ(FPL_GetSwath({5, 1}), nullptr);
}

TEST_F(LibraryState, DeletingAndClearing)
{
    FPL_SetPattern(4);
    MakeMain(0, 5);
    MakeMain(2, 5);
    EXPECT_EQ(FPL_DeleteSwath({0, 2}), 0); // the base curve stays
    EXPECT_EQ(FPL_DeleteSwath({2, 2}), 2);
    EXPECT_EQ(FPL_DeleteSwath({2, 2}), 0);
    EXPECT_EQ(FPL_DeleteSwath({30000, 1}), 0);
    FPL_DeleteMainSwath(30000); // ignored
    FPL_SetPattern(8);
    MakeMain(-1024, 5);
    MakeMain(10, 5);
    FPL_Lock();
    FPL_ClearMainSwaths(); // contour shape: only the first three
    FPL_Unlock();
    EXPECT_EQ(_fpl_MainSwath[0].pPoint, nullptr);
    EXPECT_NE(_fpl_MainSwath[1034].pPoint, nullptr);
    const ENUPoint none = FPL_GetBoundaryPoint(-1);
    EXPECT_EQ(none.east, kFPLNullDouble);
    EXPECT_EQ(FPL_GetBoundaryPoint(FPL_GetBoundaryPointCount()).north, kFPLNullDouble);
}

TEST_F(LibraryState, ResetGuidanceStateAndStepping)
{
    FPL_SetPattern(0);
    MakeMain(0, 3);
    MakeMain(-2, 3);
    MakeMain(4, 3);
    EXPECT_EQ(FPL_ResetGuidanceState(), 0);
    EXPECT_EQ(_fpl_SwathRange.lowMain.number, -2);
    EXPECT_EQ(_fpl_SwathRange.highMain.number, 4);
    EXPECT_EQ(_fpl_LookAheadMode, 4);
    EXPECT_TRUE(FPL_SelectFirstMainSwath());
    EXPECT_EQ(FPL_GetCurrentSwath().number, -2);
    EXPECT_FALSE(FPL_SelectPreviousSwath()); // already the lowest
    EXPECT_TRUE(FPL_SelectLastMainSwath());
    EXPECT_EQ(FPL_GetCurrentSwath().number, 4);
    EXPECT_FALSE(FPL_SelectNextSwath());
}

TEST_F(LibraryState, CopyRemainingSwathBothDirections)
{
    FPL_SetPattern(8);
    MakeMain(1, 6); // points at north 0, 10, .. 50
    FPL_SetCurrentSwath({1, 1});
    _fpl_SegmentHint[0] = 2;
    _fpl_TravelDirection = 1;
    FPL_Lock();
    FPL_Swath* with = FPL_CopyRemainingSwath();
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->PointCount, 4);
    EXPECT_EQ(with->pPoint[0].north, 20.0);
    EXPECT_DOUBLE_EQ(with->Length, 30.0);
    FPL_FreeSwath(with);
    _fpl_TravelDirection = 2;
    FPL_Swath* against = FPL_CopyRemainingSwath();
    ASSERT_NE(against, nullptr);
    EXPECT_EQ(against->PointCount, 4);
    EXPECT_EQ(against->pPoint[0].north, 30.0);
    EXPECT_EQ(against->pPoint[3].north, 0.0);
    EXPECT_DOUBLE_EQ(against->pPoint[0].heading, kFPLPi);
    FPL_FreeSwath(against);
    _fpl_SegmentHint[0] = 99; // a stale hint must not read past the swath
    EXPECT_EQ(FPL_CopyRemainingSwath(), nullptr);
    FPL_Unlock();
}
