/*
 * Checks the vector, point, rectangle, box and quad types with small hand-worked figures, then the
 * model of an implement behind a vehicle. The shapes start out empty and grow by Extend, and empty
 * or out-of-range input has to leave a defined result. For the implement, a test sets the offset
 * and the vehicle pose, calls Update, and reads back position and heading; in towed mode the
 * result also depends on earlier updates. Positions are east and north, and headings must come
 * back within one turn.
 */
#include "utilities/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

TEST(Vector2D, ArithmeticAndRotation)
{
    CVector2D v(3, 4);
    EXPECT_FLOAT_EQ(v.Length(), 5.0f);
    EXPECT_FLOAT_EQ(v.LengthSquared(), 25.0f);
    // 3 × 2 + 4 × -1 = 2.
    EXPECT_FLOAT_EQ(v.Dot(CVector2D(2, -1)), 2.0f);
    // 3 × 0 - 4 × 1 = -4. The sign depends on the order of the operands.
    EXPECT_FLOAT_EQ(v.Cross(CVector2D(1, 0)), -4.0f);
    EXPECT_FLOAT_EQ(v.Distance(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(v.DistanceSquared(CVector2D(3, 1)), 9.0f);
    // Add and Subtract cancel out, so Scale works on (3, 4) again and gives (6, 8).
    v.Add(1, 1);
    v.Subtract(CVector2D(1, 1));
    v.Scale(2);
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_FLOAT_EQ(v.y, 8.0f);
    v.Normalise();
    EXPECT_NEAR(v.Length(), 1.0f, 1e-6f);

    CVector2D r(1, 0);
    // A positive angle turns counter-clockwise, from the x axis to the y axis.
    r.Rotate(kPi / 2);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
}

TEST(Point3D, CrossNormaliseRotate)
{
    CPoint3D result;
    CPoint3D(1, 0, 0).Cross(CPoint3D(0, 1, 0), result);
    EXPECT_DOUBLE_EQ(result.x, 0);
    EXPECT_DOUBLE_EQ(result.y, 0);
    EXPECT_DOUBLE_EQ(result.z, 1);
    CPoint3D(0, 1, 0).Cross(CPoint3D(0, 0, 1), result);
    EXPECT_DOUBLE_EQ(result.x, 1);
    EXPECT_DOUBLE_EQ(result.y, 0);
    EXPECT_DOUBLE_EQ(result.z, 0);
    // The result may be one of the operands.
    CPoint3D a(1, 2, 3);
    // Expected: (2×6 - 3×5, 3×4 - 1×6, 1×5 - 2×4) = (-3, 6, -3). If x were stored before the rest
    // was worked out, y would become 3×4 + 3×6 = 30.
    a.Cross(CPoint3D(4, 5, 6), a);
    EXPECT_DOUBLE_EQ(a.x, -3);
    EXPECT_DOUBLE_EQ(a.y, 6);
    EXPECT_DOUBLE_EQ(a.z, -3);

    CPoint3D zero;
    // A zero vector has no direction; it must stay zero instead of being divided by its length.
    zero.Normalise();
    EXPECT_DOUBLE_EQ(zero.Length(), 0.0);
    CPoint3D p(0, 3, 4);
    p.Normalise();
    EXPECT_DOUBLE_EQ(p.Length(), 1.0);

    CPoint3D q(2, 0, 7);
    q.RotateZ(kPi);
    EXPECT_NEAR(q.x, -2, 1e-12);
    EXPECT_NEAR(q.y, 0, 1e-12);
    EXPECT_DOUBLE_EQ(q.z, 7);
    // 3² + 4² = 25; the heights, 14 apart, are left out.
    EXPECT_DOUBLE_EQ(CPoint3D(1, 1, 5).HorizontalDistanceSquared(CPoint3D(4, 5, -9)), 25.0);
    EXPECT_DOUBLE_EQ(CPoint3D(1, 2, 3).Distance(1, 2, 5), 2.0);
}

TEST(BoundingRect, GrowsAroundPointsAndRectangles)
{
    CBoundingRect empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Area(), 0);

    CBoundingRect single;
    single.Extend(5, 5);
    EXPECT_FALSE(single.IsValid()); // zero width and height

    CBoundingRect r;
    r.Set(0, 0, 10, 4);
    r.Extend(single); // an invalid rectangle changes nothing
    EXPECT_EQ(r.GetMaxX(), 10);
    EXPECT_EQ(r.GetMaxY(), 4);
    CBoundingRect other;
    // Set takes a corner, then width and height: this one covers x from -3 to 2 and y from 2 to
    // 12, which is where the maximum y of 12 below comes from.
    other.Set(-3, 2, 5, 10);
    r.Extend(other);
    EXPECT_EQ(r.GetMinX(), -3);
    EXPECT_EQ(r.GetMaxY(), 12);
    EXPECT_EQ(r.Width(), 13);
    EXPECT_EQ(r.Height(), 12);
    EXPECT_EQ(r.Area(), 156);

    // Edges count as inside.
    EXPECT_TRUE(r.Contains(-3, 0));
    EXPECT_TRUE(r.Contains(10, 12));
    EXPECT_FALSE(r.Contains(11, 0));
    CBoundingRect touching;
    // Shares just the corner (10, 12) with r, and that is enough to intersect.
    touching.Set(10, 12, 5, 5);
    EXPECT_TRUE(r.Intersects(touching));
    CBoundingRect apart;
    apart.Set(11, 0, 5, 5);
    EXPECT_FALSE(r.Intersects(apart));

    // The margin is added on every side, so the width grows by twice the amount.
    r.Inflate(2);
    EXPECT_EQ(r.GetMinX(), -5);
    EXPECT_EQ(r.GetMaxX(), 12);
}

TEST(BoundingRect, ExtendByABoxRoundsOutward)
{
    struct Case {
        double minX, maxX;
        int expectedMin, expectedMax;
    };
    // The expected edges are not a plain floor and ceiling: 2.4 gives 2, 8.2 gives 8 and -0.2
    // gives 0. They agree with moving each edge out by 0.5 and cutting toward zero: -2.7 - 0.5 =
    // -3.2 gives -3, and 1.7 - 0.5 = 1.2 gives 1.
    const Case cases[] = {{-2.7, 2.4, -3, 2}, {1.7, 8.2, 1, 8}, {-0.2, 0.2, 0, 0}};
    for (const Case& c : cases) {
        CBoundingBox3D box;
        box.Extend(c.minX, 0, 0);
        // The y of 1 gives the box a height; a box without extent would be ignored, as the single
        // point below is.
        box.Extend(c.maxX, 1, 0);
        CBoundingRect r;
        r.Extend(box);
        EXPECT_EQ(r.GetMinX(), c.expectedMin) << c.minX;
        EXPECT_EQ(r.GetMaxX(), c.expectedMax) << c.maxX;
    }
    CBoundingBox3D invalid;
    invalid.Extend(1, 1, 1);
    CBoundingRect untouched;
    untouched.Extend(invalid);
    EXPECT_FALSE(untouched.IsValid());
    // The minimum still has its starting value, so the invalid box was not merged at all.
    EXPECT_EQ(untouched.GetMinX(), INT_MAX);

    // Coordinates beyond the int range saturate instead of overflowing.
    CBoundingBox3D huge;
    huge.Extend(-1e12, -1e12, 0);
    huge.Extend(1e12, 1e12, 0);
    CBoundingRect big;
    big.Extend(huge);
    EXPECT_EQ(big.GetMaxX(), INT_MAX);
    EXPECT_EQ(big.GetMinX(), INT_MIN);
    // The true width would be about twice INT_MAX, so it is capped as well; Inflate must not wrap
    // past the limit either.
    EXPECT_EQ(big.Width(), INT_MAX);
    big.Inflate(10);
    EXPECT_EQ(big.GetMaxY(), INT_MAX);
}

TEST(BoundingBox3D, EmptyAndExtended)
{
    CBoundingBox3D box;
    EXPECT_FALSE(box.IsValid());
    // An empty box has its minimum 2e10 above its maximum, so the first point replaces both. Its
    // width is therefore negative, unlike the 0 of an empty CBoundingRect; ask IsValid first.
    EXPECT_DOUBLE_EQ(box.Width(), -2e10);
    box.Extend(1, 2, 3);
    box.Extend(-1, 5, -3);
    EXPECT_TRUE(box.IsValid());
    EXPECT_DOUBLE_EQ(box.Width(), 2);
    EXPECT_DOUBLE_EQ(box.Height(), 3);
    EXPECT_DOUBLE_EQ(box.GetMaxZ(), 3);
    EXPECT_DOUBLE_EQ(box.GetMinZ(), -3);
}

TEST(Quad, RectTranslateRotate)
{
    CQuad quad(0, 0, 2, 1);
    quad.Rotate(static_cast<float>(kPi / 2));
    // Corner 1 starts at (2, 0), the end of the width, and a quarter turn takes it to (0, 2).
    const CVector2D corner = quad.GetCorner(1);
    EXPECT_NEAR(corner.x, 0.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 2.0f, 1e-6f);
    quad.SetRect(1, 1, 3, 2);
    quad.Translate(CVector2D(-1, 1));
    // Corner 2 is the far one: (1 + 3, 1 + 2) = (4, 3), moved by (-1, 1) to (3, 4).
    EXPECT_FLOAT_EQ(quad.GetCorner(2).x, 3.0f);
    EXPECT_FLOAT_EQ(quad.GetCorner(2).y, 4.0f);
    EXPECT_FLOAT_EQ(quad.GetCorner(3).x, 0.0f);
    EXPECT_FLOAT_EQ(quad.GetCorner(4).x, 0.0f); // out of range: reported, (0, 0)
    EXPECT_FLOAT_EQ(quad.GetCorner(-1).y, 0.0f);
}

// Heading in radians clockwise from north.
const double kEast = kPi / 2;
const double kNorth = 0.0;

TEST(TowedImplement, RigidImplementKeepsItsOffsetAndTheVehicleHeading)
{
    // The first argument chooses the mode: 0 is rigid, 1 is towed.
    CTowedImplement implement(0, CVector2D(0, 0));
    implement.SetOffset(CVector2D(1, -3)); // 1 m right, 3 m back
    implement.SetVehiclePose(100, 200, kNorth);
    implement.Update();
    EXPECT_NEAR(implement.GetImplementEast(), 101, 1e-4);
    EXPECT_NEAR(implement.GetImplementNorth(), 197, 1e-4);
    EXPECT_NEAR(implement.GetImplementHeading(), 0.0, 1e-6);
    implement.SetVehiclePose(100, 200, kEast);
    implement.Update();
    // Facing east, right is south and back is west, so the offset gives (100 - 3, 200 - 1).
    EXPECT_NEAR(implement.GetImplementEast(), 97, 1e-4);
    EXPECT_NEAR(implement.GetImplementNorth(), 199, 1e-4);
    EXPECT_NEAR(implement.GetImplementHeading(), kEast, 1e-5);
}

TEST(TowedImplement, TrailsTheHitchAndFollowsATurn)
{
    CTowedImplement implement(1, CVector2D(0, 0));
    implement.SetVehiclePose(0, 0, kEast);
    implement.SetOffset(CVector2D(0, -5));
    // Half-metre steps up to 25 m, small enough to be taken as driving and not as a jump.
    for (int step = 1; step <= 50; ++step) {
        implement.SetVehiclePose(step * 0.5, 0, kEast);
        implement.Update();
    }
    EXPECT_NEAR(implement.GetImplementEast(), 25 - 5, 1e-3);
    EXPECT_NEAR(implement.GetImplementNorth(), 0, 1e-3);
    EXPECT_NEAR(implement.GetImplementHeading(), kEast, 1e-4);

    // Turn north at (25, 0): the implement cuts the corner toward the hitch,
    // staying at the towing length, instead of swinging rigidly behind.
    double x = 25;
    double y = 0;
    for (int step = 1; step <= 4; ++step) {
        y += 0.5;
        implement.SetVehiclePose(x, y, kNorth);
        implement.Update();
        const double dx = implement.GetImplementEast() - x;
        const double dy = implement.GetImplementNorth() - y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 5.0, 1e-3);
        EXPECT_LT(implement.GetImplementEast(), x - 0.5); // not yet behind
    }
    // Another 100 m, twenty times the towing length, lets the sideways remainder die away.
    for (int step = 0; step < 200; ++step) {
        y += 0.5;
        implement.SetVehiclePose(x, y, kNorth);
        implement.Update();
    }
    EXPECT_NEAR(implement.GetImplementEast(), x, 1e-2);
    EXPECT_NEAR(implement.GetImplementNorth(), y - 5, 1e-2);
    const double heading = implement.GetImplementHeading();
    // The heading may end up just below a full turn, so the shorter way round to north is
    // measured.
    EXPECT_LT(std::min(heading, 2 * kPi - heading), 1e-2);
}

TEST(TowedImplement, AJumpResetsToTheRigidPlaceAlongTheRealHeading)
{
    CTowedImplement implement(1, CVector2D(0, 0));
    implement.SetVehiclePose(0, 0, kEast);
    implement.SetOffset(CVector2D(0, -5));
    implement.Update();
    // Trailing from the old place would leave the implement south-west of the vehicle. After a
    // jump this long it has to sit straight behind, 5 m south.
    implement.SetVehiclePose(1000, 1000, kNorth);
    implement.Update();
    EXPECT_NEAR(implement.GetImplementEast(), 1000, 1e-3);
    EXPECT_NEAR(implement.GetImplementNorth(), 995, 1e-3);
    const double heading = implement.GetImplementHeading();
    EXPECT_LT(std::min(heading, 2 * kPi - heading), 1e-4);
}

TEST(TowedImplement, AnImplementAheadOfTheVehicleIsPushedBack)
{
    CTowedImplement implement(1, CVector2D(0, 0));
    implement.SetVehiclePose(0, 0, kEast);
    implement.SetOffset(CVector2D(0, -4));
    // Reverse 10 m: the implement would end up ahead; it is kept behind.
    implement.SetVehiclePose(-10, 0, kEast);
    implement.Update();
    // The two checks belong together: this one gives the side and the next the length, which puts
    // the implement at -14. With the vehicle at 0, its rigid place was -4, 6 m ahead of where the
    // vehicle is now.
    EXPECT_LE(implement.GetImplementEast(), -10 + 1e-3);
    const double dx = implement.GetImplementEast() + 10;
    EXPECT_NEAR(std::fabs(dx), 4.0, 1e-3);
}

} // namespace

// Any finite heading is an angle: the vehicle's is taken into [0, 2 pi)
// exactly as its remainder, and the implement's position and heading stay
// numbers. Found by fuzzing the position road: a course of 1.55e57 rad
// wrapped to -1.74e41 and turned the implement's place into infinity and
// NaN.
TEST(TowedImplement, AnyFiniteHeadingWrapsIntoOneTurn)
{
    const double twoPi = 2.0 * 3.14159265358979323846;
    struct SCase {
        const char* name;
        double heading;
    };
    // The tiny negative value is an edge of its own: -1e-300 plus one turn rounds to exactly 2 pi,
    // which is outside the half-open range. Minus one turn likewise has to give 0 and not 2 pi.
    const SCase cases[] = {
        {"a 60-digit course", 8.88e59 * 0.017453292519943295},
        {"1.55e57 rad", 1.55e57},
        {"minus 1.55e57 rad", -1.55e57},
        {"the largest double", 1.7976931348623157e308},
        {"just below zero", -1e-300},
        {"minus one turn", -twoPi},
        {"ten turns and a quarter", 10.25 * twoPi},
        {"2^53 rad", 9007199254740992.0},
        // A quotient and product of 2 pi leave 1.4e39 of this one: past
        // the float range of the rotation, which then gave NaN.
        {"-1.0275876900000001e55 rad", -1.0275876900000001e55},
        {"-2.1425403206404181e55 rad", -2.1425403206404181e55},
        {"2.7146830656805121e26 rad", -2.7146830656805121e26},
    };
    // Both modes run through the same headings, as each has to turn the offset by the wrapped
    // angle.
    for (int towed = 0; towed < 2; ++towed) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (towed ? ", towed" : ", rigid"));
            CTowedImplement implement(towed, CVector2D(0, 0));
            implement.SetOffset(CVector2D(1, -3));
            implement.SetVehiclePose(100, 200, c.heading);
            implement.Update();
            const double heading = implement.GetImplementHeading();
            // A NaN fails this as well, since both comparisons are false for it.
            EXPECT_TRUE(heading >= 0.0 && heading < twoPi) << heading;
            EXPECT_TRUE(std::isfinite(implement.GetImplementEast()));
            EXPECT_TRUE(std::isfinite(implement.GetImplementNorth()));
            // The rigid implement sits 1 m right and 3 m back of the vehicle
            // whatever the turn: its distance shows the rotation stayed one.
            if (!towed) {
                // sqrt(1² + 3²) = sqrt(10).
                EXPECT_NEAR(std::hypot(implement.GetImplementEast() - 100, implement.GetImplementNorth() - 200),
                            std::sqrt(10.0), 1e-3);
            }
        }
    }
    // The heading of a whole number of turns is the heading itself.
    CTowedImplement implement(0, CVector2D(0, 0));
    implement.SetVehiclePose(0, 0, 0.5 + 4.0 * twoPi);
    implement.Update();
    // Four turns are taken off again, leaving 0.5; the tolerance covers the digits lost by adding
    // them.
    EXPECT_NEAR(implement.GetImplementHeading(), 0.5, 1e-9);
}
