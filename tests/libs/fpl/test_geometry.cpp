/*
 * Checks the plane geometry helpers: null values, angle ranges, headings, distances to segments
 * and lines, point comparison and the line frame. Headings run clockwise from north in radians,
 * and signed offsets are positive to the right of the direction of travel. Several helpers keep
 * state between calls, namely the heading segment, the default point tolerance and the line frame,
 * so the order of calls inside those tests matters.
 */
#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kPi = kFPLPi;
}

TEST(Geometry, NullValuesAndConversions)
{
    // Null is a threshold, not one exact value: 1e38 and above count as null, while large negative
    // numbers and NaN do not.
    EXPECT_TRUE(FPL_IsNull(1e38));
    EXPECT_TRUE(FPL_IsNull(1e308));
    EXPECT_FALSE(FPL_IsNull(9.9e37));
    EXPECT_FALSE(FPL_IsNull(-1e308));
    EXPECT_FALSE(FPL_IsNull(std::nan("")));
    EXPECT_EQ(FPL_DoubleToFloat(kFPLNullDouble), kFPLNullFloat);
    EXPECT_EQ(FPL_FloatToDouble(kFPLNullFloat), kFPLNullDouble);
    EXPECT_EQ(FPL_DoubleToFloat(1e300), kFPLNullFloat); // no overflow to infinity
    // Null has to survive negation, because its negative would no longer be recognised as null.
    double v = kFPLNullDouble;
    FPL_Negate(&v);
    EXPECT_EQ(v, kFPLNullDouble);
    v = 2.5;
    FPL_Negate(&v);
    EXPECT_EQ(v, -2.5);
    // Two nulls are not near each other, even though their difference is 0.
    EXPECT_FALSE(FPL_ValuesNear(kFPLNullDouble, kFPLNullDouble, 1.0));
    EXPECT_TRUE(FPL_ValuesNear(1.0, 1.05, 0.1));
}

TEST(Geometry, AngleRanges)
{
    struct Case
    {
        // One table serves three functions with the same signature. The heading form gives 0 up to
        // 2 pi, the angle form keeps both -pi and pi, and the line form treats opposite directions
        // as equal, so 3 pi / 4 becomes -pi / 4.
        double (*fn)(double);
        double in;
        double out;
    } cases[] = {
        {FPL_NormalizeHeading, -0.1, 2 * kPi - 0.1},
        {FPL_NormalizeHeading, 2 * kPi, 0.0},
        {FPL_NormalizeHeading, -99.0, FPL_WrapAngle(-99.0, 0.0)},
        {FPL_NormalizeAngle, kPi, kPi},
        {FPL_NormalizeAngle, -kPi, -kPi},
        {FPL_NormalizeAngle, 3 * kPi / 2, -kPi / 2},
        {FPL_NormalizeLineAngle, 3 * kPi / 4, -kPi / 4},
        {FPL_NormalizeLineAngle, -3 * kPi / 4, kPi / 4},
        {FPL_NormalizeLineAngle, kPi, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.fn(c.in), c.out, 1e-12) << c.in;
    // -99 is still an accepted input: adding 16 turns (100.531) gives about 1.531. The list below
    // holds values that are refused.
    EXPECT_NE(FPL_NormalizeHeading(-99.0), kFPLNullDouble);
    const double bad[] = {100.0, -99.5, kFPLNullDouble, std::nan(""), HUGE_VAL};
    for (double b : bad) {
        EXPECT_EQ(FPL_NormalizeHeading(b), kFPLNullDouble) << b;
        EXPECT_EQ(FPL_NormalizeAngle(b), kFPLNullDouble) << b;
    }
    EXPECT_EQ(FPL_NormalizeLineAngle(kFPLNullDouble), kFPLNullDouble);
    // Outside the range the result lands on the lower end, so 3 pi gives -pi although pi itself is
    // kept.
    EXPECT_NEAR(FPL_NormalizeAngle(3 * kPi), -kPi, 1e-9);
    // The flag picks the sense of the turn. From 0.1 up to 6.2 is 6.1; the other way round is the
    // rest of the circle, about 0.183.
    EXPECT_NEAR(FPL_TurnAngle(0.1, 6.2, true), 6.1, 1e-12);
    EXPECT_NEAR(FPL_TurnAngle(0.1, 6.2, false), 2 * kPi - 6.1, 1e-12);
    EXPECT_EQ(FPL_TurnAngle(kFPLNullDouble, 1.0, true), kFPLNullDouble);
    // The second argument is the lower end of the wanted turn: 7 wraps to about 0.717.
    EXPECT_NEAR(FPL_WrapAngle(7.0, -kPi), 7.0 - 2 * kPi, 1e-12);
}

TEST(Geometry, Headings)
{
    const ENUPoint o = {0, 0, 0};
    // The last two rows have a tiny north difference that counts as 0, leaving the sign of east to
    // decide between pi / 2 and 3 pi / 2. A plain arctangent would miss the last one by 5e-10,
    // well over the tolerance.
    const struct
    {
        double e, n, h;
    } cases[] = {{1, 0, kPi / 2},      {0, 1, 0},           {0, -1, kPi},         {-1, 0, 3 * kPi / 2},
                 {1, 1, kPi / 4},      {1, -1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4}, {-1, 1, 7 * kPi / 4},
                 {0, 1e-10, 3 * kPi / 2}, {1, 5e-10, kPi / 2}};
    for (const auto& c : cases) {
        const ENUPoint p = {c.e, c.n, 0};
        EXPECT_NEAR(FPL_Heading(&o, &p), c.h, 1e-12) << c.e << "," << c.n;
    }
    EXPECT_EQ(FPL_Heading(&o, &o), kFPLNullDouble);
    const ENUPoint bad = {std::nan(""), 0, 0};
    EXPECT_EQ(FPL_Heading(&o, &bad), kFPLNullDouble);
    // The differences are 3, 4 and 12, giving 5 in the plane and 13 with height.
    const ENUPoint a = {1, 2, 3};
    const ENUPoint b = {4, 6, 15};
    EXPECT_DOUBLE_EQ(FPL_Distance2D(&a, &b), 5.0);
    EXPECT_DOUBLE_EQ(FPL_Distance2DSquared(&a, &b), 25.0);
    EXPECT_DOUBLE_EQ(FPL_Distance3D(&a, &b), 13.0);
}

TEST(Geometry, HeadingSegment)
{
    const ENUPoint o = {10, 10, 0};
    short where = 99;
    const ENUPoint atStart = o;
    EXPECT_NEAR(FPL_DistanceToHeadingSegment(&o, 0.0, 20.0, &atStart, &where), 0.0, 1e-12);
    // Codes for the position along the segment: 1 is before the start, -1 alongside in the first
    // half, -2 alongside in the second half, 2 beyond the end, and 0 when there is no point.
    EXPECT_EQ(where, -1);
    const ENUPoint atEnd = {10, 30, 0};
    FPL_DistanceToHeadingSegment(&o, 0.0, 20.0, &atEnd, &where);
    EXPECT_EQ(where, -2);
    const ENUPoint beyond = {10, 33, 0};
    // A null start reuses the one from an earlier call, here (10, 10). The point is 23 m along a
    // 20 m segment, so 3 m past its end.
    EXPECT_NEAR(FPL_DistanceToHeadingSegment(nullptr, 0.0, 20.0, &beyond, &where), 3.0, 1e-12);
    EXPECT_EQ(where, 2);
    const ENUPoint leftBehind = {7, 6, 0}; // 3 left, 4 behind: -5
    EXPECT_NEAR(FPL_DistanceToHeadingSegment(nullptr, 0.0, 20.0, &leftBehind, &where), -5.0, 1e-12);
    EXPECT_EQ(where, 1);
    const ENUPoint right = {12, 25, 0};
    EXPECT_NEAR(FPL_DistanceToHeadingSegment(nullptr, 0.0, 20.0, &right, &where), 2.0, 1e-12);
    EXPECT_EQ(FPL_DistanceToHeadingSegment(nullptr, 0.0, 20.0, nullptr, &where), kFPLNullDouble);
    EXPECT_EQ(where, 0);

    // Called without a point, this still stores the new start for the call with a null start
    // below.
    const ENUPoint f = FPL_ToSegmentFrame(&o, kPi / 2, 10.0, nullptr, &where);
    EXPECT_EQ(where, 0);
    EXPECT_EQ(f.east, 0.0);
    const ENUPoint q = {15, 8, 0}; // heading east: 2 m to the right, 5 along
    const ENUPoint g = FPL_ToSegmentFrame(nullptr, kPi / 2, 10.0, &q, &where);
    EXPECT_NEAR(g.east, 2.0, 1e-12);
    EXPECT_NEAR(g.north, 5.0, 1e-12);
    // 5 m along a 10 m segment is exactly half way, which counts as the second half.
    EXPECT_EQ(where, -2);
}

TEST(Geometry, TwoPointSegments)
{
    const ENUPoint a = {0, 0, 0};
    const ENUPoint b = {0, 10, 0};
    short where = 0;
    double d2 = 0;
    int side = 0;
    const ENUPoint right = {3, 4, 0};
    FPL_DistanceToSegment(&a, &b, &right, &where, &d2, &side);
    EXPECT_EQ(where, -1);
    // The distance comes back squared and without a sign; the side is reported separately, 1 for
    // right and -1 for left.
    EXPECT_DOUBLE_EQ(d2, 9.0);
    EXPECT_EQ(side, 1);
    const ENUPoint left = {-3, 6, 0};
    FPL_DistanceToSegment(&a, &b, &left, &where, &d2, &side);
    EXPECT_EQ(where, -2);
    EXPECT_EQ(side, -1);
    const ENUPoint after = {0, 13, 0};
    FPL_DistanceToSegment(&a, &b, &after, &where, &d2, &side);
    EXPECT_EQ(where, 2);
    EXPECT_DOUBLE_EQ(d2, 9.0);
    // A zero-length segment measures from its point instead of dividing by 0.
    FPL_DistanceToSegment(&a, &a, &right, &where, &d2, &side);
    EXPECT_DOUBLE_EQ(d2, 25.0);
    double sd = 0;
    // The line form returns a signed distance that is not squared. The same point was 3 m past the
    // segment's end but lies on the line itself, while the position code still refers to the
    // segment.
    FPL_DistanceToLine(&a, &b, &after, &where, &sd);
    EXPECT_EQ(where, 2);
    EXPECT_NEAR(sd, 0.0, 1e-12); // on the unbounded line
    FPL_DistanceToLine(&a, &b, &left, &where, &sd);
    EXPECT_NEAR(sd, -3.0, 1e-12);
}

TEST(Geometry, PointComparison)
{
    // Loads the default settings that the tolerance checks below rely on.
    FPL_Init();
    const ENUPoint a = {1, 1, 0};
    const ENUPoint b = {1.005, 1, 0};
    EXPECT_FALSE(FPL_PointsEqual(&a, &b));
    // The points are 5 mm apart. A tolerance of zero, null or less than zero means the configured
    // limit.
    EXPECT_TRUE(FPL_PointsNear(&a, &b, 0)); // default 0.01 m
    EXPECT_TRUE(FPL_PointsNear(&a, &b, kFPLNullDouble));
    EXPECT_FALSE(FPL_PointsNear(&a, &b, 0.001));
    _fpl_Config.DataReductionLimit = 0.0; // a default of 0 falls back to equality
    EXPECT_FALSE(FPL_PointsNear(&a, &b, -1));
    EXPECT_TRUE(FPL_PointsNear(&a, &a, -1));
    // The setting is shared by the whole program, so it is put back for code that runs later.
    _fpl_Config.DataReductionLimit = 0.01;
    // Differs in height alone: equality ignores height, but the distance test counts it, and 5 m
    // is more than 4.9.
    const ENUPoint c = {1, 1, 5};
    EXPECT_TRUE(FPL_PointsEqual(&a, &c));
    EXPECT_FALSE(FPL_PointsWithin(&a, &c, 4.9));
    ENUPoint moved;
    FPL_ProjectPoint(&a, kPi / 2, 3.0, &moved);
    EXPECT_NEAR(moved.east, 4.0, 1e-12);
    EXPECT_NEAR(moved.north, 1.0, 1e-12);
}

TEST(Geometry, LineFrame)
{
    // With no line defined, each query has its own answer: null coordinates, a cross-track of 0,
    // or a distance of -1 with code 0.
    FPL_ltp_reset();
    EXPECT_EQ(FPL_ToLineFrame({1, 2, 3}).east, kFPLNullDouble);
    EXPECT_EQ(FPL_LineFrameCrossTrack({1, 2, 3}), 0.0);
    short code = 9;
    EXPECT_EQ(FPL_LineFrameSegmentDistance({1, 1, 0}, &code), -1.0);
    EXPECT_EQ(code, 0);

    const ENUPoint a = {0, 0, 0};
    const ENUPoint east = {100, 0, 0};
    FPL_DefineLineFrame(&a, &east);
    // In the frame, east is the offset to the right of the line and north the distance along it.
    // Travelling east, a point 10 m south is 10 m to the right.
    const ENUPoint f = FPL_ToLineFrame({50, -10, 2});
    EXPECT_NEAR(f.east, 10.0, 1e-5);
    EXPECT_NEAR(f.north, 50.0, 1e-5);
    EXPECT_NEAR(f.up, 2.0, 1e-12);
    const ENUPoint back = FPL_FromLineFrame({10, 50, 2});
    EXPECT_NEAR(back.east, 50.0, 1e-5);
    EXPECT_NEAR(back.north, -10.0, 1e-5);
    FPL_SetLineFrameMode(7);
    // A mode above the range is held at 6.
    EXPECT_EQ(_fpl_LineFrame.mode, 6);

    const ENUPoint north = {0, 100, 0};
    FPL_DefineLineFrame(&a, &north);
    const struct
    {
        ENUPoint p;
        double d;
        short code;
    } cases[] = {{{3, -4, 0}, 5.0, 1}, {{3, 110, 0}, std::sqrt(109.0), 2}, {{3, 60, 0}, 3.0, -2}, {{3, 20, 0}, 3.0, -1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(FPL_LineFrameSegmentDistance(c.p, &code), c.d, 1e-9);
        EXPECT_EQ(code, c.code);
    }
    // Coincident points give no direction: the frame is not defined.
    FPL_DefineLineFrame(&a, &a);
    // The valid northward frame from before is dropped too, not kept in use.
    EXPECT_EQ(FPL_ToLineFrame({1, 1, 0}).east, kFPLNullDouble);
}
