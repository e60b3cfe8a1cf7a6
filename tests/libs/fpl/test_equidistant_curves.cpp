// Equidistant curves: each swath one width from its inner neighbour along
// its whole length, built outward on demand, with access paths and the
// failure cases leaving the target empty.
#include "GuidanceFixtures.h"
#include "OffsetFixture.h"

#include "libs/fpl/patterns/FPLEquidistantCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fpltest;

namespace {

class EquidistantTest : public GuidanceTest
{
protected:
    // The spacing of the offset is what these tests measure: the corner
    // smoothing that follows it in the clean-up is off (the generators'
    // turn radius is checked in test_smoothing).
    void SetUp() override
    {
        GuidanceTest::SetUp();
        FPL_SetSmoothCurves(false);
    }
    void Base(const std::vector<ENUPoint>& pts)
    {
        ASSERT_EQ(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), ePTRN_EQUIDISTANT_CURVES);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
        FPL_SetAccessPaths(-1.0, -1, -1, -1);
        ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], pts));
        _fpl_CurrentSwathId = kFPLNullSwathId;
        _fpl_Field.CurrentSwathRecord = nullptr;
    }
    // Swath k, generating the ones between 0 and k first.
    const FPL_Swath* Reach(int k)
    {
        const FPL_Swath* s = nullptr;
        for (int guard = 0; guard < 2100; ++guard) {
            s = FPL_GetSwath({static_cast<int16_t>(k), eSwathCurvedMain});
            const FPL_Swath& want = _fpl_MainSwath[k + kFPLMainSwathIndexOfZero];
            if (!s || &want == s)
                return s;
        }
        return nullptr;
    }
    ScopedHook<decltype(_fpl_OffsetSwath)> offset_{_fpl_OffsetSwath, &MitreOffset};
};

// Every point of `outer` away from its ends lies `spacing` from `inner`.
void ExpectSpacing(const std::vector<ENUPoint>& inner, const std::vector<ENUPoint>& outer, double spacing, int k)
{
    ASSERT_GE(outer.size(), 2u) << k;
    for (size_t i = 0; i < outer.size(); ++i)
        EXPECT_NEAR(PolylineDistance(inner, outer[i]), spacing, 0.02) << "swath " << k << " point " << i;
    // The ends stay level with the inner neighbour's ends.
    EXPECT_NEAR(std::hypot(outer.front().east - inner.front().east, outer.front().north - inner.front().north),
                spacing, 0.05)
        << k;
    EXPECT_NEAR(std::hypot(outer.back().east - inner.back().east, outer.back().north - inner.back().north), spacing,
                0.05)
        << k;
}

TEST_F(EquidistantTest, NeighboursStayOneWidthApartAroundBothBends)
{
    Base(SCurve(60.0, 2.0));
    std::vector<ENUPoint> inner = Points(&_fpl_MainSwath[kFPLMainSwathIndexOfZero]);
    for (int k = 1; k <= 5; ++k) {
        const FPL_Swath* s = Reach(k);
        ASSERT_NE(s, nullptr) << k;
        const std::vector<ENUPoint> outer = Points(s);
        ExpectSpacing(inner, outer, 10.0, k);
        // Higher numbers lie to the right of the base's start heading (north).
        EXPECT_NEAR(outer.front().east, 10.0 * k, 0.1);
        inner = outer;
    }
    inner = Points(&_fpl_MainSwath[kFPLMainSwathIndexOfZero]);
    for (int k = -1; k >= -5; --k) {
        const FPL_Swath* s = Reach(k);
        ASSERT_NE(s, nullptr) << k;
        const std::vector<ENUPoint> outer = Points(s);
        ExpectSpacing(inner, outer, 10.0, k);
        EXPECT_NEAR(outer.front().east, 10.0 * k, 0.1);
        inner = outer;
    }
}

TEST_F(EquidistantTest, OneCallBuildsOnlyTheNextSwathTowardK)
{
    Base(SCurve(60.0, 2.0));
    const FPL_Swath* s = FPL_GenerateEquidistantSwath(4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1]);
    EXPECT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero + 4].pPoint, nullptr);
    EXPECT_EQ(FPL_GenerateEquidistantSwath(0), nullptr);
}

TEST_F(EquidistantTest, AccessPathGroupsAreSeparatedByThePathWidth)
{
    Base(fpltest::Line({0.0, 0.0, 0.0}, 0.3, 5.0, 40));
    FPL_SetAccessPaths(3.0, 4, 2, 1);
    std::vector<ENUPoint> inner = Points(&_fpl_MainSwath[kFPLMainSwathIndexOfZero]);
    for (int k = 1; k <= 11; ++k) {
        const FPL_Swath* s = Reach(k);
        ASSERT_NE(s, nullptr) << k;
        const std::vector<ENUPoint> outer = Points(s);
        const bool gap = k == 2 || k == 6 || k == 10;
        ExpectSpacing(inner, outer, gap ? 13.0 : 10.0, k);
        inner = outer;
    }
    inner = Points(&_fpl_MainSwath[kFPLMainSwathIndexOfZero]);
    for (int k = -1; k >= -6; --k) {
        const FPL_Swath* s = Reach(k);
        ASSERT_NE(s, nullptr) << k;
        const std::vector<ENUPoint> outer = Points(s);
        const bool gap = k == -1 || k == -5;
        ExpectSpacing(inner, outer, gap ? 13.0 : 10.0, k);
        inner = outer;
    }
}

TEST_F(EquidistantTest, FailedOffsetLeavesTargetEmptyAndMakesSourceCurrent)
{
    // A circle of radius 25 m: five swaths in, the bend is too tight.
    std::vector<ENUPoint> arc;
    for (int i = 0; i <= 30; ++i) {
        const double a = kFPLPi * i / 30.0;
        arc.push_back({25.0 - 25.0 * std::cos(a), 25.0 * std::sin(a), 0.0});
    }
    Base(arc);
    int built = 0;
    for (int k = 1; k <= 4; ++k)
        if (Reach(k))
            ++built;
    EXPECT_GE(built, 1);
    const int failing = built + 1;
    EXPECT_EQ(FPL_GenerateEquidistantSwath(static_cast<short>(failing)), nullptr);
    const FPL_Swath& target = _fpl_MainSwath[kFPLMainSwathIndexOfZero + failing];
    EXPECT_EQ(target.pPoint, nullptr);
    EXPECT_EQ(target.PointCount, 0);
    EXPECT_EQ(_fpl_CurrentSwathId.kind, eSwathCurvedMain);
    EXPECT_EQ(_fpl_CurrentSwathId.number, built);
    EXPECT_EQ(_fpl_Field.CurrentSwathRecord, &_fpl_MainSwath[kFPLMainSwathIndexOfZero + built]);
}

TEST_F(EquidistantTest, TooShortOrTooFewPointsGiveNothing)
{
    Base({{0, 0, 0}, {0, 5, 0}}); // 5 m, shorter than the 10 m width
    FPL_SwathId current = {7, eSwathCurvedMain};
    _fpl_CurrentSwathId = current;
    EXPECT_EQ(FPL_GenerateEquidistantSwath(1), nullptr);
    EXPECT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1].pPoint, nullptr);
    EXPECT_TRUE(FPL_SwathIdsEqual(_fpl_CurrentSwathId, current));

    Base({{0, 0, 0}});
    EXPECT_EQ(FPL_GenerateEquidistantSwath(1), nullptr);
    Base(SCurve(60.0, 2.0));
    EXPECT_EQ(FPL_GenerateEquidistantSwath(1025), nullptr);
    _fpl_Field.Pattern = ePTRN_PARALLEL_AB;
    EXPECT_EQ(FPL_GenerateEquidistantSwath(1), nullptr);
}

TEST_F(EquidistantTest, FarSwathsOfAGentleCurveThroughTheWholeTable)
{
    // A gentle arc (radius 40 km) so that even 1023 widths in it keeps its shape.
    std::vector<ENUPoint> arc;
    for (int i = 0; i <= 20; ++i) {
        const double a = 0.005 * i;
        arc.push_back({40000.0 - 40000.0 * std::cos(a), 40000.0 * std::sin(a), 0.0});
    }
    Base(arc);
    for (int k : {1023, -1023}) {
        const FPL_Swath* s = Reach(k);
        ASSERT_NE(s, nullptr) << k;
        const std::vector<ENUPoint> pts = Points(s);
        // Concentric with the base: every point lies 40000 - 10 k from the centre.
        for (const ENUPoint& p : pts)
            EXPECT_NEAR(std::hypot(p.east - 40000.0, p.north), 40000.0 - 10.0 * k, 0.05) << k;
    }
}

} // namespace
