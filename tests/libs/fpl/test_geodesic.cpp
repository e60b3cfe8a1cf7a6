/*
 * Checks the library's geodesic distances, azimuths and destination points in three ways: against
 * fixed figures, against each other, and against the GeodSolve program. Positions go in as radians
 * and distances come back in metres, so degree inputs are converted first and results are scaled
 * to kilometres or nautical miles where the figures use them. The last test has GeodSolve place
 * random end points, measure the same lines back, and serve as the reference for the library's own
 * results.
 */
#include "libs/fpl/FPL.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

LLAPoint Rad(double latDeg, double lonDeg)
{
    return FPL_DegreesToRadians({latDeg, lonDeg, 0.0});
}

} // namespace

TEST(Geodesic, RobbinsDistancesOfTheWorkedCases)
{
    const LLAPoint p1 = Rad(-30, 150);
    const struct
    {
        // Expected kilometres are given to four decimals, so the 6e-5 tolerance below is half a
        // unit of the last digit plus a little slack, or 6 cm.
        double lat, lon, robbinsKm, approxKm;
    } cases[] = {{-31, 150, 110.8609, 112.0019},
                 {-31, 151, 146.6472, 148.1560},
                 {-32, 151, 241.4276, 246.5238},
                 {-35, 151, 562.3759, 594.4869},
                 {-80, 151, 5565.2320, 10027.1484}};
    for (const auto& c : cases) {
        const LLAPoint p2 = Rad(c.lat, c.lon);
        double fwd = 0, rev = 0, d = 0, da = 0;
        FPL_RobbinsReverse(&p1, &p2, &fwd, &rev, &d);
        FPL_RobbinsReverseApproximation(&p1, &p2, &da);
        EXPECT_NEAR(d / 1000.0, c.robbinsKm, 6e-5) << c.lat << " " << c.lon;
        EXPECT_NEAR(da / 1000.0, c.approxKm, 6e-5) << c.lat << " " << c.lon;
    }
    // These are already radians. The latitudes differ by 1.9488e-5, which on a radius of about
    // 6.37e6 m is roughly 124 m, nearly all of it north-south.
    const LLAPoint s1 = {-0.759991308, 3.0122878557, 0};
    const LLAPoint s2 = {-0.75997182, 3.012287849, 0};
    double fwd = 0, rev = 0, d = 0, da = 0, dt = 0;
    FPL_RobbinsReverse(&s1, &s2, &fwd, &rev, &d);
    FPL_RobbinsReverseApproximation(&s1, &s2, &da);
    FPL_ApproximateTrigReverse(&s1, &s2, &dt, kFPLNullDouble);
    EXPECT_NEAR(d, 124.0558, 6e-5);
    EXPECT_NEAR(da, 124.0549, 6e-5);
    EXPECT_NEAR(dt, 124.2971, 6e-5);
    // Both longitudes are west but written as positive. Mirroring both leaves the distance
    // unchanged, though it would mirror the azimuths, which are not checked here.
    const LLAPoint lax = {0.592539, 2.06647, 0};
    const LLAPoint jfk = {0.709186, 1.287762, 0};
    FPL_RobbinsReverse(&lax, &jfk, &fwd, &rev, &d);
    FPL_RobbinsReverseApproximation(&lax, &jfk, &da);
    FPL_ApproximateTrigReverse(&lax, &jfk, &dt, kFPLNullDouble);
    // Dividing by 1852 gives nautical miles. At this range the approximation reads about 11 % long
    // and the trig form about 5 %, so these figures pin each formula's own result, not its
    // accuracy.
    EXPECT_NEAR(d / 1852.0, 2149.89, 0.01);
    EXPECT_NEAR(da / 1852.0, 2385.65, 0.01);
    EXPECT_NEAR(dt / 1852.0, 2260.61, 0.01);
}

TEST(Geodesic, CoincidentPointsAndPoles)
{
    const LLAPoint p = Rad(-30, 150);
    // Non-zero starting values show that the call really writes its outputs.
    double fwd = 1, rev = 1, d = 5;
    // Coincident points have a known distance, 0, but no direction, so the return value and both
    // azimuths are null.
    EXPECT_EQ(FPL_RobbinsReverse(&p, &p, &fwd, &rev, &d), kFPLNullDouble);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(fwd, kFPLNullDouble);
    EXPECT_EQ(rev, kFPLNullDouble);
    // Set again so that the 0 left by the previous call cannot satisfy the next check.
    d = 5;
    EXPECT_EQ(FPL_RobbinsReverseApproximation(&p, &p, &d), kFPLNullDouble);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(FPL_ApproximateTrigReverse(&p, &p, &d, kFPLNullDouble), kFPLNullDouble);
    EXPECT_EQ(d, 0.0);
    const LLAPoint pole = {kFPLHalfPi, 0.3, 0};
    d = 7;
    // Towards the pole either null or a finite azimuth is accepted; NaN or infinity fails.
    EXPECT_EQ(FPL_RobbinsAzimuthApproximation(&p, &pole) == kFPLNullDouble
                  || std::isfinite(FPL_RobbinsAzimuthApproximation(&p, &pole)),
              true);
    LLAPoint out = {};
    FPL_ApproximateTrigForward(&out, &pole, 1.0, 100.0, 0.0);
    EXPECT_EQ(out.latitude, pole.latitude); // cosine 0: unchanged
    const LLAPoint bad = {kFPLNullDouble, 0, 0};
    EXPECT_EQ(FPL_RobbinsReverse(&p, &bad, &fwd, &rev, &d), kFPLNullDouble);
}

TEST(Geodesic, ForwardReturnsToTheReversePoint)
{
    const LLAPoint p1 = Rad(-30, 150);
    const LLAPoint p2 = Rad(-31, 151);
    double fwd = 0, rev = 0, d = 0;
    FPL_RobbinsReverse(&p1, &p2, &fwd, &rev, &d);
    LLAPoint out = {};
    FPL_RobbinsForward(&out, &p1, fwd, d);
    // 1e-9 radians is about 6 mm on the ground, at the end of a line of some 147 km.
    EXPECT_NEAR(out.latitude, p2.latitude, 1e-9);
    EXPECT_NEAR(out.longitude, p2.longitude, 1e-9);
    LLAPoint same = {};
    // A zero distance must give back the starting latitude exactly, whatever the azimuth.
    FPL_RobbinsForward(&same, &p1, fwd, 0.0);
    EXPECT_EQ(same.latitude, p1.latitude);
    LLAPoint approx = {};
    // 1e-12 m is below 1e-18 radians, far less than a double can resolve near 2.6, so the
    // longitude has to compare exactly equal.
    FPL_RobbinsForwardApproximation(&approx, &p1, fwd, 1e-12);
    EXPECT_EQ(approx.altitude, 0.0);
    EXPECT_EQ(approx.longitude, p1.longitude);
}

TEST(Geodesic, SelfTestPrintsItsComparisons)
{
    // Capture has to start before the call that prints; fetching the text also ends the capture.
    testing::internal::CaptureStdout();
    FPL_RobbinsReverseTest();
    const std::string out = testing::internal::GetCapturedStdout();
    // Pieces of the output in the order they must appear. Text between them is not checked, such
    // as the approximate figure of the 5565 km case.
    const char* expected[] = {
        "\n\nFPL_RobbinsReverseTest...\n",
        "Separation should          ~=    0.000\nRobbinsReverseApproximation =    0.0000\n"
        "RobbinsReverse              =    0.0000\n",
        "Separation should          ~=  110.861km\nRobbinsReverseApproximation =  112.0019\n"
        "RobbinsReverse              =  110.8609\n",
        "Separation should          ~= 5565.252km\n",
        "RobbinsReverse              = 5565.2320\n",
        "Separation should          ~=  124.05m\nApproximateTrigReverse      =  124.2971\n"
        "RobbinsReverseApproximation =  124.0549\nRobbinsReverse              =  124.0558\n",
        "\nLAX/JFK worked example\nSeparation should          ~= 2144nm\nApproximateTrigReverse      = ",
    };
    size_t at = 0;
    for (const char* e : expected) {
        const size_t found = out.find(e, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << e << "\nin:\n" << out;
        // The next search starts from this match, so a piece that is printed too early is not
        // found.
        at = found;
    }
}

// Robbins' normal-section formula with its series term is good to a few
// millimetres over field and regional distances; the flat-earth and
// short-line forms only to the order of e^2 over a few kilometres.
// Reference: GeodSolve.
TEST(Geodesic, AgreesWithGeodSolveWithinTheMethodsReach)
{
    if (!fpltest::ToolAvailable("GeodSolve"))
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    // The fixed seed repeats the same lines on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(99u);
    std::uniform_real_distribution<double> lat(-80.0, 80.0);
    std::uniform_real_distribution<double> lon(-180.0, 180.0);
    std::uniform_real_distribution<double> az(0.0, 360.0);
    const double ranges[] = {100.0, 5000.0, 50000.0, 200000.0};
    for (double range : ranges) {
        // Lengths run from a tenth of the range up to the range, for example 10 to 100 m in the
        // first round.
        std::uniform_real_distribution<double> dist(range / 10.0, range);
        std::string input;
        std::vector<std::pair<LLAPoint, LLAPoint>> pairs;
        // Points generated by GeodSolve's direct problem, then measured back.
        std::string directInput;
        std::vector<LLAPoint> starts;
        for (int i = 0; i < 25; ++i) {
            const LLAPoint s = {lat(rng), lon(rng), 0};
            char line[128];
            // Latitude, longitude and azimuth in degrees, then metres. The semicolon ends one
            // input line for GeodSolve, so a single string carries the whole batch.
            std::snprintf(line, sizeof line, "%.12f %.12f %.9f %.6f;", s.latitude, s.longitude, az(rng), dist(rng));
            directInput += line;
            starts.push_back(s);
        }
        std::string out;
        ASSERT_TRUE(fpltest::RunTool({"GeodSolve", "-p", "9", "--input-string", directInput}, &out));
        const std::vector<double> ends = fpltest::ParseNumbers(out); // lat2 lon2 azi2
        // Three numbers per line are expected; this must hold before the 3 * i indexing below.
        ASSERT_EQ(ends.size(), starts.size() * 3);
        for (size_t i = 0; i < starts.size(); ++i) {
            char line[128];
            std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f;", starts[i].latitude, starts[i].longitude,
                          ends[3 * i], ends[3 * i + 1]);
            input += line;
            pairs.push_back({starts[i], {ends[3 * i], ends[3 * i + 1], 0}});
        }
        // The inverse problem is solved on the same printed coordinates the library gets, so
        // rounding of the end points does not count as an error of the library.
        ASSERT_TRUE(fpltest::RunTool({"GeodSolve", "-i", "-p", "9", "--input-string", input}, &out));
        const std::vector<double> ref = fpltest::ParseNumbers(out); // azi1 azi2 s12
        ASSERT_EQ(ref.size(), pairs.size() * 3);
        for (size_t i = 0; i < pairs.size(); ++i) {
            const LLAPoint p1 = FPL_DegreesToRadians(pairs[i].first);
            const LLAPoint p2 = FPL_DegreesToRadians(pairs[i].second);
            double fwd = 0, rev = 0, d = 0;
            FPL_RobbinsReverse(&p1, &p2, &fwd, &rev, &d);
            const double s12 = ref[3 * i + 2];
            // A few parts in 10^8 of the distance (a couple of mm at 100 km).
            EXPECT_NEAR(d, s12, 5e-3 + 5e-8 * s12) << "range " << range << " pair " << i;
            // GeodSolve reports azimuths from -180 to 180 degrees; negative ones are moved up a
            // full turn, so -90 becomes 270 degrees, in radians.
            double refAz = ref[3 * i] / kFPLDegreesPerRadian;
            if (refAz < 0)
                refAz += kFPLTwoPi;
            double dAz = std::fabs(fwd - refAz);
            // Takes the short way round north: 0.001 against 6.282 differs by 6.281 at first, but
            // by about 0.002 after this.
            dAz = std::fmin(dAz, kFPLTwoPi - dAz);
            // Angle times distance is the sideways miss at the far end in metres. The limit is
            // about 5 cm on short lines and 0.45 m at 200 km.
            EXPECT_LT(dAz * s12, 0.05 + 2e-6 * s12) << "azimuth, range " << range;
            // The simpler forms are compared on the two shorter ranges; at 5 km their tolerance is
            // 40 m.
            if (range <= 5000.0) {
                double da = 0, dt = 0;
                FPL_RobbinsReverseApproximation(&p1, &p2, &da);
                FPL_ApproximateTrigReverse(&p1, &p2, &dt, kFPLNullDouble);
                // Both measure with one radius of curvature in every
                // direction: errors of the order of e^2 (0.7 %).
                EXPECT_NEAR(da, s12, 8e-3 * s12);
                EXPECT_NEAR(dt, s12, 8e-3 * s12);
            }
        }
    }
}
