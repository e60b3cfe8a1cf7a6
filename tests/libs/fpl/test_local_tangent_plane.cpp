#include "libs/fpl/FPL.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

int g_hookCalls = 0;
void CountingHook(const char*, ...)
{
    ++g_hookCalls;
}

class LocalTangentPlane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_ltp_reset();
        g_hookCalls = 0;
    }
};

void ExpectNullENU(const ENUPoint& p)
{
    EXPECT_EQ(p.east, kFPLNullDouble);
    EXPECT_EQ(p.north, kFPLNullDouble);
    EXPECT_EQ(p.up, kFPLNullDouble);
}

} // namespace

TEST_F(LocalTangentPlane, EquatorOriginExamples)
{
    const FPL_Ecef e = FPL_ltp_lla_to_ecef({0, 0, 0});
    EXPECT_DOUBLE_EQ(e.x, 6378137.0);
    EXPECT_NEAR(e.y, 0.0, 1e-9);
    EXPECT_NEAR(e.z, 0.0, 1e-9);

    FPL_ltp_set_origin({0, 0, 0});
    ENUPoint p = FPL_ltp_lla_to_enu({0, 0, 100});
    EXPECT_NEAR(p.east, 0.0, 1e-6);
    EXPECT_NEAR(p.north, 0.0, 1e-6);
    EXPECT_NEAR(p.up, 100.0, 1e-6);

    p = FPL_ltp_lla_to_enu({0, 0.001, 0});
    EXPECT_NEAR(p.east, 111.3195, 1e-4);
    EXPECT_NEAR(p.up, -0.00097, 1e-5);
    p = FPL_ltp_lla_to_enu({0.001, 0, 0});
    EXPECT_NEAR(p.north, 110.5743, 1e-4);
}

TEST_F(LocalTangentPlane, SouthernOriginRoundTrip)
{
    FPL_ltp_set_origin({-30, 150, 0});
    const ENUPoint p = FPL_ltp_lla_to_enu({-31, 150, 0});
    EXPECT_NEAR(p.east, 0.0, 1e-6);
    EXPECT_NEAR(p.north, -110855.297, 1e-3);
    EXPECT_NEAR(p.up, -967.444, 1e-3);
    const LLAPoint back = FPL_ltp_enu_to_lla(p);
    EXPECT_NEAR(back.latitude, -31.0, 1e-8);
    EXPECT_NEAR(back.longitude, 150.0, 1e-8);
    EXPECT_NEAR(back.altitude, 0.0, 1e-6);

    const ENUPoint o = FPL_ltp_lla_to_enu({-30, 150, 0});
    EXPECT_NEAR(o.east, 0.0, 1e-6);
    EXPECT_NEAR(o.north, 0.0, 1e-6);
    EXPECT_NEAR(o.up, 0.0, 1e-6);
    const LLAPoint origin = FPL_ltp_enu_to_lla({0, 0, 0});
    EXPECT_NEAR(origin.latitude, -30.0, 1e-9);
    EXPECT_NEAR(origin.longitude, 150.0, 1e-9);
    EXPECT_NEAR(origin.altitude, 0.0, 1e-6);

    const LLAPoint below = FPL_ltp_enu_to_lla({10, 10, -25});
    EXPECT_LT(below.altitude, 0.0);
}

TEST_F(LocalTangentPlane, NoOriginGivesNullAndClearingForgetsIt)
{
    ExpectNullENU(FPL_ltp_lla_to_enu({45, 7, 0}));
    EXPECT_EQ(FPL_ltp_enu_to_lla({0, 0, 0}).latitude, kFPLNullDouble);
    FPL_ltp_set_origin({45, 7, 0});
    ASSERT_TRUE(FPL_ltp_origin_is_set());
    const ENUPoint a = {0, 0, 0};
    const ENUPoint b = {0, 10, 0};
    FPL_DefineLineFrame(&a, &b);
    FPL_ltp_clear_origin();
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    ExpectNullENU(FPL_ltp_lla_to_enu({45, 7, 0}));
    ExpectNullENU(FPL_ToLineFrame({1, 1, 0}));
}

TEST_F(LocalTangentPlane, NonFiniteOriginIsIgnoredSilently)
{
    FPL_SetMessageHook(&CountingHook);
    FPL_ltp_set_origin({std::nan(""), 0, 0});
    FPL_ltp_set_origin({10, HUGE_VAL, 0});
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    EXPECT_EQ(g_hookCalls, 0);
    FPL_ltp_set_origin({10, 20, 0});
    EXPECT_TRUE(FPL_ltp_origin_is_set());
    EXPECT_EQ(g_hookCalls, 1);
    // A later bad origin keeps the good one.
    FPL_ltp_set_origin({std::nan(""), 0, 0});
    const LLAPoint o = FPL_ltp_enu_to_lla({0, 0, 0});
    EXPECT_NEAR(o.latitude, 10.0, 1e-9);
    FPL_SetMessageHook(nullptr);
}

TEST_F(LocalTangentPlane, BadInputGivesNullNotGarbage)
{
    FPL_ltp_set_origin({52, 5, 10});
    ExpectNullENU(FPL_ltp_lla_to_enu({kFPLNullDouble, 5, 0}));
    ExpectNullENU(FPL_ltp_lla_to_enu({52, 5, std::nan("")}));
    ExpectNullENU(FPL_ltp_lla_to_enu({52, HUGE_VAL, 0}));
    EXPECT_EQ(FPL_ltp_enu_to_lla({kFPLNullDouble, 0, 0}).latitude, kFPLNullDouble);
    EXPECT_EQ(FPL_ltp_enu_to_lla({std::nan(""), 0, 0}).longitude, kFPLNullDouble);
    EXPECT_EQ(FPL_ltp_enu_to_lla({1e300, -1e300, 1e300}).latitude, kFPLNullDouble);
}

TEST_F(LocalTangentPlane, EcefIterationIsBounded)
{
    // Points the iteration cannot settle on must end, as non-finite values.
    const double cases[][3] = {{std::nan(""), 0, 0}, {1e200, 1e200, 1e200}, {HUGE_VAL, 0, 0}, {0, 0, -1e300}};
    for (const auto& c : cases) {
        const LLAPoint r = FPL_ltp_ecef_to_lla({c[0], c[1], c[2]});
        EXPECT_FALSE(std::isfinite(r.latitude) && std::isfinite(r.longitude) && std::isfinite(r.altitude))
            << c[0] << " " << c[1] << " " << c[2];
    }
    // The earth's centre and the poles still come out.
    const LLAPoint pole = FPL_ltp_ecef_to_lla({0, 0, 6356752.3142});
    EXPECT_NEAR(pole.latitude, 90.0, 1e-9);
    EXPECT_NEAR(pole.altitude, 0.0, 1e-6);
}

// Against GeographicLib's local cartesian conversion, both directions,
// origins from -85 to 85 degrees and points up to 100 km away.
TEST_F(LocalTangentPlane, AgreesWithCartConvertToOneMillimetre)
{
    if (!fpltest::ToolAvailable("CartConvert"))
        GTEST_SKIP() << "CartConvert (geographiclib-tools) is not installed";
    std::mt19937 rng(20240511u);
    std::uniform_real_distribution<double> lat0(-85.0, 85.0);
    std::uniform_real_distribution<double> lon0(-180.0, 180.0);
    std::uniform_real_distribution<double> h0(-100.0, 3000.0);
    std::uniform_real_distribution<double> offset(-100000.0, 100000.0);
    std::uniform_real_distribution<double> height(-500.0, 3000.0);
    for (int origin = 0; origin < 12; ++origin) {
        const LLAPoint o = {lat0(rng), lon0(rng), h0(rng)};
        FPL_ltp_set_origin(o);
        std::string forwardInput;
        std::string reverseInput;
        std::vector<LLAPoint> geodetic;
        std::vector<ENUPoint> local;
        for (int i = 0; i < 20; ++i) {
            // Keep each point within 100 km of the origin.
            double e = offset(rng);
            double n = offset(rng);
            const double r = std::hypot(e, n);
            if (r > 100000.0) {
                e *= 100000.0 / r;
                n *= 100000.0 / r;
            }
            const ENUPoint l = {e, n, height(rng)};
            const LLAPoint g = FPL_ltp_enu_to_lla(l);
            ASSERT_NE(g.latitude, kFPLNullDouble);
            local.push_back(l);
            geodetic.push_back(g);
            char line[160];
            std::snprintf(line, sizeof line, "%.12f %.12f %.6f;", g.latitude, g.longitude, g.altitude);
            forwardInput += line;
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f;", l.east, l.north, l.up);
            reverseInput += line;
        }
        char lat[32], lon[32], h[32];
        std::snprintf(lat, sizeof lat, "%.12f", o.latitude);
        std::snprintf(lon, sizeof lon, "%.12f", o.longitude);
        std::snprintf(h, sizeof h, "%.6f", o.altitude);

        std::string out;
        ASSERT_TRUE(fpltest::RunTool({"CartConvert", "-l", lat, lon, h, "-p", "9", "--input-string", forwardInput},
                                     &out));
        std::vector<double> ref = fpltest::ParseNumbers(out);
        ASSERT_EQ(ref.size(), geodetic.size() * 3);
        for (size_t i = 0; i < geodetic.size(); ++i) {
            const ENUPoint mine = FPL_ltp_lla_to_enu(geodetic[i]);
            EXPECT_NEAR(mine.east, ref[3 * i], 1e-3) << "origin " << lat << " " << lon;
            EXPECT_NEAR(mine.north, ref[3 * i + 1], 1e-3);
            EXPECT_NEAR(mine.up, ref[3 * i + 2], 1e-3);
        }

        ASSERT_TRUE(fpltest::RunTool(
            {"CartConvert", "-r", "-l", lat, lon, h, "-p", "9", "--input-string", reverseInput}, &out));
        ref = fpltest::ParseNumbers(out);
        ASSERT_EQ(ref.size(), local.size() * 3);
        for (size_t i = 0; i < local.size(); ++i) {
            const LLAPoint mine = FPL_ltp_enu_to_lla(local[i]);
            // 1 mm on the ground: about 9e-9 degrees of latitude.
            EXPECT_NEAR(mine.latitude, ref[3 * i], 9e-9);
            EXPECT_NEAR(mine.longitude * std::cos(mine.latitude / kFPLDegreesPerRadian),
                        ref[3 * i + 1] * std::cos(ref[3 * i] / kFPLDegreesPerRadian), 9e-9);
            EXPECT_NEAR(mine.altitude, ref[3 * i + 2], 1e-3);
        }
    }
}
