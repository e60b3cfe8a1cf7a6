/*
 * Exercises CPosition, which holds a place as local east-north-up metres, as latitude, longitude
 * and altitude, or as both, together with the single tangent-plane origin that all positions
 * share. The origin is either set directly or founded by the first valid SetLLA that asks for a
 * local position. Without it the local form isn't available, and places too far from it are kept
 * in geodetic form only. The tests follow a position from its cleared state through conversion,
 * range limits and null checks to distances, projection and text.
 */
#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Position : public ::testing::Test
{
protected:
    // The origin is global and would outlive a test, so it is removed first; several tests depend
    // on starting without one.
    void SetUp() override { FPL_ltp_reset(); }
};

} // namespace

TEST_F(Position, ClearedPositionAndItsText)
{
    CPosition p;
    EXPECT_TRUE(p.IsNull());
    EXPECT_TRUE(p.IsLocal());
    EXPECT_FALSE(p.IsLLAHeld());
    EXPECT_EQ(p.ToENUString(), "ENU: No Field Origin");
    FPL_ltp_set_origin({45, -100, 200});
    EXPECT_EQ(p.ToENUString(), "ENU: NULL");
    EXPECT_EQ(p.ToLLAString(), "LLA: NULL");
    EXPECT_EQ(p.ToDMSString(), "DMS: NULL");
}

TEST_F(Position, FirstMakeLocalPositionFoundsThePlane)
{
    CPosition a;
    EXPECT_TRUE(a.SetLLA(45, -100, 200, true));
    EXPECT_TRUE(FPL_ltp_origin_is_set());
    EXPECT_EQ(a.GetENU().east, 0.0);
    EXPECT_EQ(a.GetENU().up, 0.0);
    EXPECT_TRUE(a.IsLocal());
    EXPECT_TRUE(a.IsLLAHeld());
    CPosition b;
    EXPECT_TRUE(b.SetLLA(45.001, -100, 200, true));
    // 0.001 degrees of latitude is about 111.1 m.
    EXPECT_NEAR(b.GetENU().north, 111.1, 0.2);
    EXPECT_NEAR(a.DistanceTo(b), b.GetENU().north, 1e-3);
    EXPECT_NEAR(a.BearingTo(b), 0.0, 1e-6);
}

TEST_F(Position, InvalidFoundingAndGeodeticPrimary)
{
    CPosition a;
    EXPECT_FALSE(a.SetLLA(90.5, 0, 0, true));
    EXPECT_TRUE(a.IsNull());
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    // Without the request for a local position the latitude isn't range-checked, so 90.5 is
    // stored.
    EXPECT_TRUE(a.SetLLA(90.5, 0, 0, false));
    EXPECT_FALSE(a.IsLocal());
    EXPECT_EQ(a.GetENU().east, kFPLNullDouble);
    EXPECT_FALSE(a.SetLLA(std::nan(""), 0, 0, true));
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    EXPECT_FALSE(a.SetENU(1, 2, 3)); // no origin
    // The 90.5 stored earlier is gone: failed calls don't leave an old value to be read.
    EXPECT_EQ(a.GetLLA().latitude, kFPLNullDouble);
}

TEST_F(Position, BeyondTheLocalRangeBecomesGeodeticPrimary)
{
    FPL_ltp_set_origin({50, 10, 0});
    const struct
    {
        double lat, lon, alt;
        bool local;
    } cases[] = {{50.5, 10, 0, true},       {51.35, 10, 0, false}, {50, 11.5, 0, false},
                 {50, 10, 49000, true},     {50, 10, 50001, false}};
    // SetLLA succeeds in every row; only the form differs. Half a degree north, about 56 km, stays
    // local, while 1.5 degrees east, about 107 km at this latitude, doesn't.
    for (const auto& c : cases) {
        CPosition p;
        EXPECT_TRUE(p.SetLLA(c.lat, c.lon, c.alt, true));
        EXPECT_EQ(p.IsLocal(), c.local) << c.lat << " " << c.lon << " " << c.alt;
        if (!c.local) {
            EXPECT_EQ(p.GetENU().east, kFPLNullDouble);
        }
    }
    CPosition far;
    far.SetLLA(51.35, 10, 0, true); // 150 km north
    CPosition near;
    near.SetLLA(50, 10, 0, true);
    // Measured on the ellipsoid (GeodSolve: 150176.75 m); the normal-section
    // form is good to a few parts in 1000 at this range.
    EXPECT_NEAR(near.DistanceTo(far), 150177, 600);
    EXPECT_NEAR(far.DistanceTo(near), 150177, 600);
    CPosition big;
    EXPECT_TRUE(big.SetENU(1e6, 0, 0)); // no range test on the local form
}

TEST_F(Position, LazyGeodeticForm)
{
    FPL_ltp_set_origin({-30, 150, 0});
    CPosition p;
    // One degree south of the origin. Up is negative because the ellipsoid curves away beneath the
    // tangent plane.
    ASSERT_TRUE(p.SetENU(0, -110855.297, -967.444));
    EXPECT_EQ(p.GetLLA().latitude, kFPLNullDouble); // not held yet
    EXPECT_TRUE(p.SetLLAHeld(true));
    EXPECT_NEAR(p.GetLLA().latitude, -31.0, 1e-7);
    EXPECT_NEAR(p.GetLLA().longitude, 150.0, 1e-7);
    p.SetENU(0, 0, 0); // held: kept in step
    EXPECT_NEAR(p.GetLLA().latitude, -30.0, 1e-9);
    EXPECT_FALSE(p.SetLLAHeld(false));
    EXPECT_EQ(p.GetLLA().latitude, kFPLNullDouble);
    EXPECT_TRUE(p.IsLocal());
}

TEST_F(Position, NullChecks)
{
    FPL_ltp_set_origin({0, 0, 0});
    CPosition p;
    p.SetENU(0, 0, 50000);
    EXPECT_FALSE(p.IsNull());
    // The height limit of 50000 m is itself still valid.
    p.SetENU(0, 0, 50000.1);
    EXPECT_TRUE(p.IsNull());
    CPosition g;
    g.SetLLA(10, 200, 0, false);
    EXPECT_FALSE(g.IsNull());
}

// Both forms compare in metres: a 1 m tolerance means 1 m.
TEST_F(Position, IsNearUsesMetresInBothForms)
{
    FPL_ltp_set_origin({0, 0, 0});
    CPosition a(ENUPoint{0, 0, 0});
    CPosition b(ENUPoint{0.04, 0, 0});
    EXPECT_TRUE(a.IsNear(b, 0.05));
    // The comparison is strict, so a distance equal to the tolerance isn't near.
    EXPECT_FALSE(a.IsNear(b, 0.04));
    CPosition g1;
    CPosition g2;
    g1.SetLLA(0, 10, 0, false);
    g2.SetLLA(0, 10.000001, 0, false); // 0.11 m east
    EXPECT_FALSE(g1.IsNear(g2, 0.05));
    EXPECT_TRUE(g1.IsNear(g2, 1.0));
    CPosition g3;
    g3.SetLLA(0.000005, 10, 0, false); // 0.55 m north
    EXPECT_TRUE(g1.IsNear(g3, 1.0));
    EXPECT_FALSE(g1.IsNear(g3, 0.5));
    CPosition g4;
    g4.SetLLA(60, 10, 0, false);
    CPosition g5;
    // Longitude is scaled by the cosine of the latitude; unscaled, this would be 1.78 m and fail
    // the 1 m test.
    g5.SetLLA(60, 10.000016, 0, false); // 0.89 m east at 60 degrees
    EXPECT_TRUE(g4.IsNear(g5, 1.0));
    EXPECT_FALSE(g4.IsNear(g5, 0.8));
}

TEST_F(Position, GeodesicRoutesAndProjection)
{
    CPosition a;
    a.SetLLA(-30, 150, 0, false);
    double d = 1, az = 1;
    CPosition::GeodesicInverse(a, a, d, az);
    EXPECT_EQ(d, 0.0);
    // Coinciding points have no direction, so the azimuth is null and not 0, which would mean
    // north.
    EXPECT_EQ(az, kFPLNullDouble);
    CPosition moved = a.Projected(kFPLHalfPi, 1000.0);
    EXPECT_FALSE(moved.IsLocal());
    EXPECT_NEAR(a.DistanceTo(moved), 1000.0, 0.5);
    EXPECT_NEAR(a.BearingTo(moved), kFPLHalfPi, 1e-3);
    FPL_ltp_set_origin({-30, 150, 0});
    CPosition l(ENUPoint{10, 10, 0});
    l.Project(0.0, 5.0);
    EXPECT_NEAR(l.GetENU().north, 15.0, 1e-12);
    CPosition nowhere;
    nowhere.Project(1.0, 5.0); // null stays null, nothing breaks
    EXPECT_TRUE(nowhere.IsNull());
}

TEST_F(Position, TextForms)
{
    FPL_ltp_set_origin({0, 0, 0});
    CPosition p(ENUPoint{1.5, -2.25, 0.125});
    EXPECT_EQ(p.ToENUString(), "ENU:  1.50000m, -2.25000m, 0.12500m");
    CPosition g;
    g.SetLLA(-33.9999999, 151.5, 12.5, false);
    // Seconds are cut, not rounded: 59.9996 would otherwise print as 60.00. The literals are split
    // because a hex escape would take in the digits that follow it.
    EXPECT_EQ(g.ToDMSString(), "DMS: 33\xC2\xB0" "59'59.99\"S, 151\xC2\xB0" "30'0.00\"E, 12.500m");
    EXPECT_EQ(g.ToLLAString().substr(0, 22), "LLA: -33.99999990000\xC2\xB0");
}
