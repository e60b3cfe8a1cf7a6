#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

class Vehicle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_ltp_reset();
        FPL_SetMotionParameters(0.4444444f, 2.0, 1.0f);
        FPL_SetImplementGeometry(10, 0, 0, 0);
    }
    // A fix at local (east, north) from the origin (52, 5).
    FPL_VehicleFix Fix(double east, double north, double headingRad, double kmh)
    {
        FPL_VehicleFix f;
        f.position = FPL_ltp_origin_is_set() ? FPL_ltp_enu_to_lla({east, north, 0}) : LLAPoint{52, 5, 0};
        f.heading = headingRad;
        f.speed = kmh;
        f.local = kFPLNullENU;
        f._enu_Nature = eAntennaPos;
        return f;
    }
    void Feed(float t, FPL_VehicleFix f)
    {
        FPL_SetTimeOfDay(t);
        ASSERT_TRUE(FPL_UpdateVehicleState(&f));
    }
};

} // namespace

TEST_F(Vehicle, FirstFixFoundsThePlane)
{
    FPL_VehicleFix f = Fix(0, 0, 10.0, 500.0); // heading and speed out of range
    FPL_SetTimeOfDay(100);
    ASSERT_TRUE(FPL_UpdateVehicleState(&f));
    EXPECT_TRUE(FPL_ltp_origin_is_set());
    EXPECT_EQ(f.local.east, 0.0);
    const FPL_VehicleState s = FPL_GetVehicleState();
    EXPECT_EQ(s.position.north, 0.0);
    EXPECT_EQ(s.heading, 0.0);
    EXPECT_EQ(s.speed, 0.0);
}

TEST_F(Vehicle, UnusableFixesChangeNothing)
{
    Feed(100, Fix(0, 0, 0, 5));
    const FPL_VehicleState before = FPL_GetVehicleState();
    FPL_VehicleFix bad[] = {Fix(1, 1, 0, 5), Fix(1, 1, 0, 5), Fix(1, 1, 0, 5), Fix(1, 1, 0, 5)};
    bad[0].position.longitude = kFPLNullDouble;
    bad[1].position.latitude = std::nan("");
    bad[2].position.latitude = 91;
    bad[3].position.altitude = HUGE_VAL;
    for (FPL_VehicleFix& f : bad)
        EXPECT_FALSE(FPL_UpdateVehicleState(&f));
    EXPECT_FALSE(FPL_UpdateVehicleState(nullptr));
    const FPL_VehicleState after = FPL_GetVehicleState();
    EXPECT_EQ(after.position.east, before.position.east);
    EXPECT_EQ(after.lastAcceptedTime, before.lastAcceptedTime);
}

TEST_F(Vehicle, FilledLocalPositionOnlyTakesHeadingAndSpeed)
{
    Feed(100, Fix(0, 0, 0, 5));
    FPL_VehicleFix f = Fix(50, 50, 1.0, 36.0);
    f.local = {50, 50, 0};
    ASSERT_TRUE(FPL_UpdateVehicleState(&f));
    const FPL_VehicleState s = FPL_GetVehicleState();
    EXPECT_DOUBLE_EQ(s.speed, 10.0); // km/h in, m/s stored
    EXPECT_DOUBLE_EQ(s.heading, 1.0);
    EXPECT_EQ(s.position.east, 0.0);
}

// The receiver's speed (km/h) is checked against the distance travelled in
// metres: 10 km/h for 1 s is 2.8 m, so with the 1.5 margin a 3 m move is
// believed and a 20 m move is not.
TEST_F(Vehicle, HeadingCheckComparesInOneUnit)
{
    FPL_EnableHeadingCheck();
    Feed(100, Fix(0, 0, 0, 10));
    Feed(101, Fix(0, 3, 0.3, 10));
    FPL_VehicleState s = FPL_GetVehicleState();
    EXPECT_DOUBLE_EQ(s.heading, 0.3);
    EXPECT_NEAR(s.speed, 10 / 3.6, 1e-12);
    EXPECT_NEAR(s.position.north, 3.0, 1e-5);
    // 20 m in 1 s is not 10 km/h: heading and speed come from the positions.
    FPL_VehicleFix f = Fix(0, 23, 0.3, 10);
    FPL_SetTimeOfDay(102);
    ASSERT_TRUE(FPL_UpdateVehicleState(&f));
    s = FPL_GetVehicleState();
    EXPECT_NEAR(s.heading, 0.3, 1e-12); // 20 m/s is above 10 x min speed: heading kept
    EXPECT_NEAR(s.speed, (10 / 3.6 + 2 * 20.0) / 3.0, 1e-3);
    EXPECT_NEAR(f.speed, s.speed * 3.6, 1e-9); // written back in km/h
    // 4 km/h is above the 0.444 m/s (1.6 km/h) minimum: believed. In the
    // mixed units it would have been compared as 4 against 0.444 m/s.
    Feed(103, Fix(0, 24, 0.2, 4));
    EXPECT_DOUBLE_EQ(FPL_GetVehicleState().heading, 0.2);
    // 1.2 km/h is below the minimum speed: not believed.
    Feed(104, Fix(0, 24.2, 0.9, 1.2));
    EXPECT_NE(FPL_GetVehicleState().heading, 0.9);
}

TEST_F(Vehicle, SlowMovesAccumulateUntilFarEnough)
{
    FPL_EnableHeadingCheck();
    Feed(100, Fix(0, 0, kFPLNullDouble, 0));
    for (int i = 1; i <= 2; ++i) {
        Feed(100.0f + static_cast<float>(i), Fix(0.5 * i, 0, kFPLNullDouble, 0)); // no receiver heading
        EXPECT_EQ(FPL_GetVehicleState().position.east, 0.0) << i; // reference holds
    }
    Feed(103, Fix(1.5, 0, kFPLNullDouble, 0)); // 1.5 x 1.5 >= 2
    FPL_VehicleState s = FPL_GetVehicleState();
    EXPECT_NEAR(s.position.east, 1.5, 1e-5);
    EXPECT_NEAR(s.heading, kFPLHalfPi, 1e-6);
    // No accepted movement for 86 s: stopped.
    Feed(150, Fix(1.6, 0, kFPLNullDouble, 0));
    EXPECT_GT(FPL_GetVehicleState().speed, 0.0);
    Feed(190, Fix(1.6, 0, kFPLNullDouble, 0));
    EXPECT_EQ(FPL_GetVehicleState().speed, 0.0);
}

TEST_F(Vehicle, DirectFixesAndTheCheckSwitchedOff)
{
    Feed(100, Fix(0, 0, 0, 0));
    FPL_VehicleFix f = Fix(30, 0, 2.0, 72);
    f._enu_Nature = eDirectPos;
    FPL_SetTimeOfDay(101);
    ASSERT_TRUE(FPL_UpdateVehicleState(&f));
    EXPECT_DOUBLE_EQ(FPL_GetVehicleState().speed, 20.0);
    EXPECT_DOUBLE_EQ(FPL_GetVehicleState().heading, 2.0);
    FPL_VehicleFix odd = Fix(31, 0, 2.0, 72);
    odd._enu_Nature = -7; // unknown natures count as antenna positions
    ASSERT_TRUE(FPL_UpdateVehicleState(&odd));
    EXPECT_EQ(odd._enu_Nature, eAntennaPos);
}

TEST_F(Vehicle, AntennaOffset)
{
    Feed(100, Fix(0, 0, 0, 0));
    FPL_SetImplementGeometry(10, 0, -2.0, 0); // guidance point 2 m behind
    FPL_VehicleFix f = Fix(0, 10, 0, 5);
    FPL_SetTimeOfDay(101);
    ASSERT_TRUE(FPL_SetVehicleFix(&f));
    EXPECT_EQ(f._enu_Nature, eBoomPos);
    EXPECT_NEAR(f.local.north, 8.0, 1e-5);
    EXPECT_FALSE(FPL_ApplyAntennaOffset(&f)); // already applied
    FPL_SetImplementGeometry(10, 0, -999, 0);
    FPL_VehicleFix g = Fix(0, 10, 0, 5);
    FPL_UpdateVehicleState(&g);
    EXPECT_FALSE(FPL_ApplyAntennaOffset(&g));
}

TEST_F(Vehicle, MidnightAndMotionParameters)
{
    Feed(86395, Fix(0, 0, 0, 0));
    FPL_SetTimeOfDay(10);
    EXPECT_EQ(FPL_GetVehicleState().lastAcceptedTime, -5.0f);
    Feed(43300, Fix(0, 0, 0, 0));
    FPL_SetTimeOfDay(43200);
    EXPECT_EQ(FPL_GetVehicleState().lastAcceptedTime, kFPLNullFloat);

    float v = 0, t = 0;
    double d = 0;
    FPL_SetMotionParameters(9.0f, 9.0, 9.0f);
    FPL_GetMotionParameters(&v, &d, &t);
    EXPECT_FLOAT_EQ(v, 0.4444444f);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(t, 1.0f);
    FPL_SetMotionParameters(0.1f, std::nan(""), 0.5f);
    FPL_GetMotionParameters(&v, &d, &t);
    EXPECT_FLOAT_EQ(v, 0.1f);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(FPL_CheckVersion(1, 3), 0);
    EXPECT_EQ(FPL_CheckVersion(2, 3), 1);
    EXPECT_EQ(FPL_CheckVersion(1, 4), 2);
}

// The guidance thread writes fixes while another thread reads: every copy
// a reader gets is one whole fix (east and north of the same fix).
TEST_F(Vehicle, NoTornReadsAcrossThreads)
{
    Feed(0, Fix(0, 0, 0, 0));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const FPL_VehicleState s = FPL_GetVehicleState();
            if (std::fabs(s.position.east - 2.0 * s.position.north) > 1e-3)
                ++torn;
        }
    });
    for (int i = 1; i < 3000; ++i) {
        FPL_VehicleFix f = Fix(2.0 * i, 1.0 * i, kFPLNullDouble, 0);
        FPL_SetTimeOfDay(static_cast<float>(i));
        FPL_UpdateVehicleState(&f);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(Vehicle, ProximityRadii)
{
    const struct
    {
        double in, out, inner, outer;
    } cases[] = {{-1, -1, 20, 50}, {5, 8, 10, 20}, {24, 36, 24, 36}, {60, -1, 60, 70}, {-1, 30, 20, 30}};
    for (const auto& c : cases) {
        FPL_SetProximityRadii(c.in, c.out);
        const ENUPoint p = {0, 0, 0};
        FPL_SetProximityPoint(&p);
        EXPECT_EQ(FPL_GetProximityRadius(), c.outer) << c.in << " " << c.out;
        const ENUPoint far = {1000, 0, 0};
        FPL_IsNearProximityPoint(&far);
        EXPECT_EQ(FPL_GetProximityRadius(), c.inner) << c.in << " " << c.out;
    }
}

TEST_F(Vehicle, ReturnToTheMarkedPointWithHysteresis)
{
    FPL_SetProximityRadii(-1, -1);
    const ENUPoint any = {30, 0, 0};
    EXPECT_FALSE(FPL_IsNearProximityPoint(&any)); // nothing marked
    Feed(100, Fix(0, 0, 0, 0));
    FPL_VehicleFix start = Fix(0, 0, 0, 0);
    FPL_SetTimeOfDay(101);
    ASSERT_TRUE(FPL_SetVehicleFixAndMark(&start));
    const ENUPoint at30 = {30, 0, 0};
    const ENUPoint at60 = {60, 0, 0};
    const ENUPoint at15 = {15, 0, 0};
    EXPECT_TRUE(FPL_IsNearProximityPoint(&at30));
    EXPECT_FALSE(FPL_IsNearProximityPoint(&at60));
    EXPECT_FALSE(FPL_IsNearProximityPoint(&at30)); // inner radius now
    EXPECT_TRUE(FPL_IsNearProximityPoint(&at15)); // back: noticed
    EXPECT_TRUE(FPL_IsNearProximityPoint(&at30));
    FPL_SetPattern(0); // a selection unmarks it
    EXPECT_FALSE(FPL_IsNearProximityPoint(&at15));
    FPL_VehicleFix bad = Fix(0, 0, 0, 0);
    bad.position.longitude = kFPLNullDouble;
    EXPECT_FALSE(FPL_SetVehicleFixAndMark(&bad));
    EXPECT_EQ(FPL_GetProximityPoint().east, kFPLNullDouble);
}
