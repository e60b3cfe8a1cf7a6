// Straight A-B swaths: geometry of swath n, access paths, line ends that
// follow the vehicle, the U-turn test and the swath cache under pressure.
#include "GuidanceFixtures.h"

#include "libs/fpl/patterns/FPLStraightSwaths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fpltest;

namespace {

class StraightSwathTest : public GuidanceTest
{
protected:
    // A at (100, 200), B 100 m away on heading h; swath width 10 m.
    void DefineLine(double h = 0.0, double length = 100.0)
    {
        // The pattern is selected before the points are written and the base line is defined last,
        // since it is built from PointA and PointB. The access path calls switch the gaps off, so
        // swath n lies at exactly 10 * n until a test sets its own paths.
        ASSERT_EQ(FPL_SetPattern(ePTRN_PARALLEL_AB), 0);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
        FPL_SetAccessPaths(-1.0, -1, -1, -1);
        FPL_SetAccessPathGuideTo(0);
        a_ = {100.0, 200.0, 5.0};
        // Headings count clockwise from north, hence sin for east and cos for north: h = 0 puts B
        // at (100, 300), h = pi/2 at (200, 200).
        b_ = {a_.east + length * std::sin(h), a_.north + length * std::cos(h), 5.0};
        _fpl_Field.PointA = a_;
        _fpl_Field.PointB = b_;
        h_ = h;
        ASSERT_TRUE(FPL_DefineStraightBaseLine());
    }
    // Asks through FPL_GetSwath, whereas tests that call FPL_GenerateStraightSwath build the swath
    // directly. The number is narrowed to 16 bits, so n has to fit; 1025 does and still arrives as
    // an out-of-range number.
    FPL_Swath* Swath(int n) { return FPL_GetSwath({static_cast<int16_t>(n), eSwathMain}); }
    ENUPoint a_{}, b_{};
    double h_ = 0.0;
};

TEST_F(StraightSwathTest, SwathsLieAtMultiplesOfTheWidthAcrossTheWholeTable)
{
    // A slanted heading makes east and north both depend on n, so swapped axes or a wrong sign
    // would show up.
    DefineLine(0.7);
    FPL_Swath* zero = Swath(0);
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(zero->PointCount, 2);
    EXPECT_NEAR(zero->pPoint[0].east, a_.east, 1e-9);
    EXPECT_NEAR(zero->pPoint[0].north, a_.north, 1e-9);
    EXPECT_NEAR(zero->pPoint[1].east, b_.east, 1e-9);
    EXPECT_NEAR(zero->pPoint[1].north, b_.north, 1e-9);

    for (int n = -1024; n <= 1024; n += (n > -1020 && n < 1020) ? 37 : 1) {
        FPL_Swath* s = Swath(n);
        ASSERT_NE(s, nullptr) << n;
        ASSERT_EQ(s->PointCount, 2) << n;
        for (int k = 0; k < 2; ++k) {
            const ENUPoint p = {s->pPoint[k].east, s->pPoint[k].north, 0.0};
            // Positive numbers lie to the right of A towards B and negative ones to the left:
            // swath -3 must measure -30.
            EXPECT_NEAR(RightOfLine(a_, h_, p), 10.0 * n, 1e-6) << n;
        }
        // Same ends as A and B moved sideways: the swath stays 100 m long
        // and parallel.
        EXPECT_NEAR(s->Length, 100.0, 1e-6) << n;
        // Projects the start onto the line's direction (sin h, cos h). Zero means it moved purely
        // sideways from A, which the distance check above cannot tell.
        const double along0 = (s->pPoint[0].east - a_.east) * std::sin(h_) + (s->pPoint[0].north - a_.north) * std::cos(h_);
        EXPECT_NEAR(along0, 0.0, 1e-6) << n;
        EXPECT_NEAR(s->pPoint[0].up, 5.0, 1e-12);
    }
    // Numbers stop at 1024 on either side, and both the lookup and the generator must answer null
    // beyond that.
    EXPECT_EQ(Swath(1025), nullptr);
    EXPECT_EQ(Swath(-1025), nullptr);
    EXPECT_EQ(FPL_GenerateStraightSwath(1025), nullptr);
    EXPECT_EQ(FPL_GenerateStraightSwath(-1025), nullptr);
}

TEST_F(StraightSwathTest, NoSwathWithoutDefinedLineOrInOtherPatterns)
{
    DefineLine();
    // The points are still there; clearing this flag alone has to be enough to stop the generator.
    _fpl_Field.PatternDefined = false;
    EXPECT_EQ(FPL_GenerateStraightSwath(3), nullptr);
    ASSERT_GE(FPL_SetPattern(ePTRN_EQUIDISTANT_CURVES), 0);
    _fpl_Field.PointA = a_;
    _fpl_Field.PointB = b_;
    // The base line is accepted in the curve pattern too, so the null swath below comes from the
    // pattern and not from a missing line.
    ASSERT_TRUE(FPL_DefineStraightBaseLine());
    EXPECT_EQ(FPL_GenerateStraightSwath(3), nullptr);
}

// One expected offset in metres from the base line; guideTo 0 asks for the centre of swath n,
// guideTo 1 for the centre of an access path.
struct OffsetCase
{
    int guideTo;
    int n;
    double offset;
};

TEST_F(StraightSwathTest, AccessPathsShiftTheGroupsApart)
{
    DefineLine();
    // W 10, path 4 m every 5 swaths, first group of 5 with the base line third.
    FPL_SetAccessPaths(4.0, 5, 5, 3);
    // The base group holds swaths -2 to 2 and ends at 25 m. One path lies before swath 3, giving
    // 30 + 4 = 34, and two before swath 8, giving 80 + 8 = 88. With guideTo 1 the first path spans
    // 25 to 29, centre 27, and the next 79 to 83, centre 81; numbers 0 and 1 both give 27.
    const OffsetCase cases[] = {
        {0, 0, 0.0},   {0, 1, 10.0},  {0, 2, 20.0},  {0, 3, 34.0},   {0, 7, 74.0},
        {0, 8, 88.0},  {0, -1, -10.0}, {0, -2, -20.0}, {0, -3, -34.0}, {1, 1, 27.0},
        {1, 2, 81.0},  {1, 0, 27.0},  {1, -1, -27.0},
    };
    for (const OffsetCase& c : cases) {
        FPL_SetAccessPathGuideTo(static_cast<unsigned>(c.guideTo));
        EXPECT_NEAR(FPL_SwathOffset(c.n), c.offset, 1e-9) << c.guideTo << " " << c.n;
    }
    // The last case left path guidance on. The round trip below needs swath centres, because path
    // centres are not unique per number.
    FPL_SetAccessPathGuideTo(0);
    EXPECT_EQ(FPL_SwathNumberAtOffset(34.0), 3);
    // 26 m falls inside the path, 1 m past the edge of swath 2 and 3 m short of swath 3, so the
    // nearer swath takes it.
    EXPECT_EQ(FPL_SwathNumberAtOffset(26.0), 2);
    EXPECT_EQ(FPL_SwathNumberAtOffset(0.0), 0);
    // Every swath centre maps back to its own number, and a point a little
    // to either side of it still does.
    for (int n = -300; n <= 300; ++n) {
        const double d = FPL_SwathOffset(n);
        EXPECT_EQ(FPL_SwathNumberAtOffset(d), n) << n;
        // 3 m stays within the half width of 5 m, so the neighbouring swath or path cannot claim
        // the point.
        EXPECT_EQ(FPL_SwathNumberAtOffset(d + 3.0), n) << n;
        EXPECT_EQ(FPL_SwathNumberAtOffset(d - 3.0), n) << n;
    }
    // The swaths on the ground: swath 3 is 14 m beyond swath 2.
    FPL_Swath* s2 = Swath(2);
    ASSERT_NE(s2, nullptr);
    // The offset is worked out before swath 3 is requested, so the comparison does not rest on s2
    // staying valid after another lookup.
    const double x2 = RightOfLine(a_, h_, {s2->pPoint[0].east, s2->pPoint[0].north, 0});
    FPL_Swath* s3 = Swath(3);
    ASSERT_NE(s3, nullptr);
    const double x3 = RightOfLine(a_, h_, {s3->pPoint[0].east, s3->pPoint[0].north, 0});
    EXPECT_NEAR(x3 - x2, 14.0, 1e-9);
}

TEST_F(StraightSwathTest, BoundedPatternsIgnoreAccessPathsWhenNumbering)
{
    DefineLine();
    FPL_SetAccessPaths(4.0, 5, 5, 3);
    // Written straight into the field so that no pattern change runs and the line and access paths
    // stay as set. Plain rounding then applies: -26 / 10 gives -3, while pattern 0 counts the path
    // and gives -2.
    _fpl_Field.Pattern = 1;
    EXPECT_EQ(FPL_SwathNumberAtOffset(34.0), 3);
    EXPECT_EQ(FPL_SwathNumberAtOffset(-26.0), -3);
    _fpl_Field.Pattern = 0;
    EXPECT_EQ(FPL_SwathNumberAtOffset(-26.0), -2);
}

// The heading picks the end that moves: driving along the line moves the B end, driving against it
// moves the A end. An extension may be negative, which shortens the line.
TEST_F(StraightSwathTest, StretchFollowsTheVehicleAndRefusesADegenerateLine)
{
    DefineLine(0.0); // A (100,200) to B (100,300), heading north
    FPL_VehicleFix past = Fix(100.0, 330.0, 0.0, 8.0);
    EXPECT_TRUE(FPL_StretchLineToVehicle(&past));
    // The vehicle is 30 m past B at 300, so the length grows from 100 to 130.
    EXPECT_NEAR(_fpl_LineExtensionAhead, 30.0, 1e-9);
    EXPECT_NEAR(_fpl_Field.ABLength, 130.0, 1e-9);
    FPL_Swath* s = FPL_GenerateStraightSwath(0);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->pPoint[1].north, 330.0, 1e-9);

    // Driving back, 10 m beyond A towards B: the line begins level with it.
    FPL_VehicleFix back = Fix(100.0, 210.0, kFPLPi, 8.0);
    EXPECT_TRUE(FPL_StretchLineToVehicle(&back));
    EXPECT_NEAR(_fpl_LineExtensionBehind, -10.0, 1e-9);
    // The earlier 30 m ahead is kept: 100 + 30 - 10 = 120.
    EXPECT_NEAR(_fpl_Field.ABLength, 120.0, 1e-9);
    s = FPL_GenerateStraightSwath(0);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->pPoint[0].north, 210.0, 1e-9);

    // A start that would leave less than a metre of line is undone.
    FPL_VehicleFix tooFar = Fix(100.0, 329.5, kFPLPi, 8.0);
    EXPECT_FALSE(FPL_StretchLineToVehicle(&tooFar));
    EXPECT_NEAR(_fpl_LineExtensionBehind, -10.0, 1e-9);
    EXPECT_NEAR(_fpl_Field.ABLength, 120.0, 1e-9);

    // The position alone would be usable; without a heading there is no telling which end to move.
    FPL_VehicleFix noHeading = Fix(100.0, 400.0, kFPLNullDouble, 8.0);
    EXPECT_FALSE(FPL_StretchLineToVehicle(&noHeading));

    // A pattern change drops the extensions.
    FPL_SetPattern(ePTRN_PARALLEL_AB);
    EXPECT_EQ(_fpl_LineExtensionAhead, 0.0);
    EXPECT_EQ(_fpl_LineExtensionBehind, 0.0);
}

// Unlike stretching, a vehicle between the current ends changes nothing, and an extension already
// gained is not taken back.
TEST_F(StraightSwathTest, ExtendOnlyEverLengthensTheLine)
{
    DefineLine(0.0);
    FPL_VehicleFix inside = Fix(100.0, 250.0, 0.0, 8.0);
    EXPECT_FALSE(FPL_ExtendLineToVehicle(&inside));
    EXPECT_NEAR(_fpl_Field.ABLength, 100.0, 1e-9);
    FPL_VehicleFix behind = Fix(100.0, 180.0, kFPLPi, 8.0);
    EXPECT_TRUE(FPL_ExtendLineToVehicle(&behind));
    EXPECT_NEAR(_fpl_LineExtensionBehind, 20.0, 1e-9);
    // 10 m behind A is less than the 20 m already held, so the call reports no change.
    FPL_VehicleFix lessBehind = Fix(100.0, 190.0, kFPLPi, 8.0);
    EXPECT_FALSE(FPL_ExtendLineToVehicle(&lessBehind));
    FPL_VehicleFix ahead = Fix(100.0, 340.0, 0.0, 8.0);
    EXPECT_TRUE(FPL_ExtendLineToVehicle(&ahead));
    // Both extensions add up: 20 + 100 + 40. Swath -2 below must take over the moved ends as well
    // as its own sideways offset.
    EXPECT_NEAR(_fpl_Field.ABLength, 160.0, 1e-9);
    FPL_Swath* s = FPL_GenerateStraightSwath(-2);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->pPoint[0].north, 180.0, 1e-9);
    EXPECT_NEAR(s->pPoint[1].north, 340.0, 1e-9);
    EXPECT_NEAR(s->pPoint[0].east, 80.0, 1e-9);
}

TEST_F(StraightSwathTest, SetLineHeadingAndLengthWrapsAndKeepsAMinimum)
{
    // 7.0 rad is more than a full turn and wraps to about 0.717; a length of 5 m is raised to 100
    // m.
    FPL_SetLineHeadingAndLength(7.0, 5.0);
    EXPECT_NEAR(_fpl_Field.ABHeading, 7.0 - kFPLTwoPi, 1e-12);
    EXPECT_EQ(_fpl_Field.ABLength, 100.0);
    FPL_SetLineHeadingAndLength(-1.0, 500.0);
    EXPECT_NEAR(_fpl_Field.ABHeading, kFPLTwoPi - 1.0, 1e-12);
    EXPECT_EQ(_fpl_Field.ABLength, 500.0);
}

// Stands in for driving: it fills the recorded path directly. Older points beyond the new count
// stay in the array, so the count alone marks the end. The points must fit the array and a 16-bit
// count.
void Record(const std::vector<ENUPoint>& pts)
{
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        _fpl_RecordedPath[i] = pts[i];
}

TEST_F(StraightSwathTest, UTurnEndsTheRecordingAndSetsB)
{
    ASSERT_EQ(FPL_SetPattern(ePTRN_PARALLEL_AB), 0);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    // North for 200 m, a half circle of radius 5 m to the right, then back
    // south for 30 m.
    std::vector<ENUPoint> pts;
    for (int i = 0; i <= 100; ++i)
        pts.push_back({0.0, 2.0 * i, 0.0});
    // Starts at 1 because angle 0 would repeat (0, 200), the last point of the run north. The turn
    // ends at (10, 200), so the way back runs one swath width beside the way out.
    for (int i = 1; i <= 12; ++i) {
        const double a = kFPLPi * i / 12.0;
        pts.push_back({5.0 - 5.0 * std::cos(a), 200.0 + 5.0 * std::sin(a), 0.0});
    }
    for (int i = 1; i <= 15; ++i)
        pts.push_back({10.0, 200.0 - 2.0 * i, 0.0});
    Record(pts);
    _fpl_Field.PointA = {0.0, 0.0, 0.0};
    ASSERT_TRUE(FPL_DetectLineUTurn(true));
    const int kept = _fpl_Field.RecordedPointCount;
    // The kept recording ends before the turn, near the top of the run north.
    ASSERT_GT(kept, 2);
    EXPECT_LT(kept, 101 + 12);
    const ENUPoint last = _fpl_RecordedPath[kept - 1];
    // The first point of the arc already lies 0.17 m east, so this proves the cut came before the
    // turn. The next check allows at most four widths, 40 m, to be lost from the run.
    EXPECT_NEAR(last.east, 0.0, 1e-9);
    EXPECT_GT(last.north, 200.0 - 4.0 * 10.0);
    const ENUPoint b = FPL_GetPointB();
    EXPECT_NEAR(b.east, last.east, 1e-9);
    EXPECT_NEAR(b.north, last.north, 1e-9);
    EXPECT_TRUE(_fpl_Field.PatternDefined);
    EXPECT_NEAR(_fpl_Field.ABHeading, 0.0, 1e-9);
}

TEST_F(StraightSwathTest, ShortOrStraightRecordingsAreNoUTurn)
{
    ASSERT_EQ(FPL_SetPattern(ePTRN_PARALLEL_AB), 0);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    Record({{0, 0, 0}, {0, 50, 0}});
    EXPECT_FALSE(FPL_DetectLineUTurn(true));
    // 39 m between the ends stays below the limit of 4 * 10 = 40 m.
    Record({{0, 0, 0}, {0, 20, 0}, {0, 39, 0}}); // ends not more than 4 W apart
    EXPECT_FALSE(FPL_DetectLineUTurn(true));
    std::vector<ENUPoint> straight;
    for (int i = 0; i < 60; ++i)
        straight.push_back({0.0, 2.0 * i, 0.0});
    Record(straight);
    EXPECT_FALSE(FPL_DetectLineUTurn(true));
    // A negative answer must leave the recording uncut and B unset, so that recording can go on.
    EXPECT_EQ(_fpl_Field.RecordedPointCount, 60);
    EXPECT_TRUE(FPL_PointIsNull(&_fpl_Field.PointB));
}

} // namespace
