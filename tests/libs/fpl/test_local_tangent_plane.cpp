/*
 * Checks the local tangent plane conversions, which turn geodetic points into metres east, north
 * and up of an origin, and back. The origin is state kept inside the library, so SetUp resets it
 * and a test sets its own before it expects real results. Worked numbers come first, then missing
 * origins and bad input, which must give the null value. The last tests compare both directions
 * with independent calculations, because matching errors in the two directions would cancel out in
 * a round trip. Those that need GeographicLib or its command line tool are skipped without it.
 */
#include "libs/fpl/FPL.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#ifdef PELVAN_HAVE_GEOGRAPHICLIB
#include <GeographicLib/LocalCartesian.hpp>
#endif

namespace {

int g_hookCalls = 0;
// Counts calls and ignores the text, so tests can check whether a message was sent without
// depending on its wording.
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

// Origins where the conversions are most easily wrong: the equator, both
// hemispheres, beside the poles, both sides of the date line.
const LLAPoint kOrigins[] = {{52.2, 5.6, 12.0},    {-33.9, 151.2, 40.0}, {0.0, 0.0, 0.0},
                             {89.95, 30.0, 100.0}, {-89.9, -120.0, 2800.0}, {45.0, 179.999, 0.0},
                             {-60.0, -179.99, -50.0}, {71.0, -8.0, 1500.0}};

// Plane points around an origin: eight directions at distances from a
// metre to beyond 300 km, at heights from below the origin to above it.
std::vector<ENUPoint> PlanePoints()
{
    // The origin itself comes first, then 8 distances times 8 directions times 4 heights, 257
    // points in all.
    std::vector<ENUPoint> points = {{0.0, 0.0, 0.0}};
    const double distances[] = {1.0, 250.0, 5000.0, 10000.0, 60000.0, 150000.0, 290000.0, 320000.0};
    const double heights[] = {-120.0, 0.0, 35.0, 900.0};
    for (double d : distances)
        for (int k = 0; k < 8; ++k)
            for (double h : heights) {
                // Steps of 45 degrees, turned by 0.1 radian so that no direction lies exactly
                // along an axis, where an error in the other coordinate could stay hidden.
                const double a = 0.785398163397448 * k + 0.1;
                points.push_back({d * std::cos(a), d * std::sin(a), h});
            }
    return points;
}

// Ground distance in metres between two geodetic points close together.
double Apart(const LLAPoint& a, const LLAPoint& b)
{
    const double north = (a.latitude - b.latitude) * 111320.0;
    double east = a.longitude - b.longitude;
    // Points on either side of the date line differ by almost 360 degrees: 179.9995 against
    // -179.9995 gives 359.999, which becomes -0.001.
    if (east > 180.0)
        east -= 360.0;
    else if (east < -180.0)
        east += 360.0;
    east *= 111320.0 * std::cos(a.latitude / kFPLDegreesPerRadian);
    const double up = a.altitude - b.altitude;
    return std::sqrt(north * north + east * east + up * up);
}

double Apart(const ENUPoint& a, double e, double n, double u)
{
    return std::sqrt((a.east - e) * (a.east - e) + (a.north - n) * (a.north - n) + (a.up - u) * (a.up - u));
}

void ExpectNullENU(const ENUPoint& p)
{
    // Exact comparison is meant: the null value is a fixed marker, and all three fields must carry
    // it. It cannot be NaN, which never compares equal.
    EXPECT_EQ(p.east, kFPLNullDouble);
    EXPECT_EQ(p.north, kFPLNullDouble);
    EXPECT_EQ(p.up, kFPLNullDouble);
}

} // namespace

TEST_F(LocalTangentPlane, EquatorOriginExamples)
{
    const FPL_Ecef e = FPL_ltp_lla_to_ecef({0, 0, 0});
    // On the equator at longitude 0 the x axis passes through the point, so x is the equatorial
    // radius of the ellipsoid.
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
    // The plane is flat and the ellipsoid curves away below it: 111.3195 squared over twice the
    // radius of 6378137 is about 0.00097 m.
    EXPECT_NEAR(p.up, -0.00097, 1e-5);
    p = FPL_ltp_lla_to_enu({0.001, 0, 0});
    // A thousandth of a degree is shorter to the north than to the east here, because the
    // flattened ellipsoid curves more tightly along the meridian at the equator.
    EXPECT_NEAR(p.north, 110.5743, 1e-4);
}

TEST_F(LocalTangentPlane, SouthernOriginRoundTrip)
{
    FPL_ltp_set_origin({-30, 150, 0});
    const ENUPoint p = FPL_ltp_lla_to_enu({-31, 150, 0});
    EXPECT_NEAR(p.east, 0.0, 1e-6);
    // South of the origin is negative north. One degree away the ground already lies some 967 m
    // below the plane, although the altitude is 0 at both ends.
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

    // Heights below the ellipsoid are valid and must come back negative, not be cut off at 0.
    const LLAPoint below = FPL_ltp_enu_to_lla({10, 10, -25});
    EXPECT_LT(below.altitude, 0.0);
}

TEST_F(LocalTangentPlane, NoOriginGivesNullAndClearingForgetsIt)
{
    // Relies on the reset in SetUp: nothing has set an origin yet.
    ExpectNullENU(FPL_ltp_lla_to_enu({45, 7, 0}));
    EXPECT_EQ(FPL_ltp_enu_to_lla({0, 0, 0}).latitude, kFPLNullDouble);
    FPL_ltp_set_origin({45, 7, 0});
    ASSERT_TRUE(FPL_ltp_origin_is_set());
    const ENUPoint a = {0, 0, 0};
    const ENUPoint b = {0, 10, 0};
    // The frame is built from plane coordinates, which mean nothing once their origin is gone, so
    // clearing the origin must drop the frame as well.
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
    // Both rejected origins send no message; the accepted one below sends exactly one.
    EXPECT_EQ(g_hookCalls, 0);
    FPL_ltp_set_origin({10, 20, 0});
    EXPECT_TRUE(FPL_ltp_origin_is_set());
    EXPECT_EQ(g_hookCalls, 1);
    // A later bad origin keeps the good one.
    FPL_ltp_set_origin({std::nan(""), 0, 0});
    // The plane's zero point converts back to the origin itself, which makes this a way to read
    // which origin is in force.
    const LLAPoint o = FPL_ltp_enu_to_lla({0, 0, 0});
    EXPECT_NEAR(o.latitude, 10.0, 1e-9);
    // SetUp does not touch the message hook, so it has to be removed here or it would stay on for
    // later tests.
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
    // These values are finite, so a check of the input for NaN or infinity alone would let them
    // through. Their squares, around 1e600, exceed the range of a double.
    EXPECT_EQ(FPL_ltp_enu_to_lla({1e300, -1e300, 1e300}).latitude, kFPLNullDouble);
}

TEST_F(LocalTangentPlane, EcefIterationIsBounded)
{
    // Points the iteration cannot settle on must end, as non-finite values.
    const double cases[][3] = {{std::nan(""), 0, 0}, {1e200, 1e200, 1e200}, {HUGE_VAL, 0, 0}, {0, 0, -1e300}};
    for (const auto& c : cases) {
        // Unlike FPL_ltp_enu_to_lla, this function is not expected to return the null value for
        // bad input. One non-finite field is enough to mark the result as unusable.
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
            // The two offsets are drawn from a square whose corners lie 141 km out. Scaling both
            // by the same factor keeps the direction: 100000 and 100000 become about 70711 each.
            if (r > 100000.0) {
                e *= 100000.0 / r;
                n *= 100000.0 / r;
            }
            const ENUPoint l = {e, n, height(rng)};
            // The geodetic test points come from the library's own conversion. An error in it only
            // moves the point, since the tool and the library then both convert that same point
            // forward.
            const LLAPoint g = FPL_ltp_enu_to_lla(l);
            ASSERT_NE(g.latitude, kFPLNullDouble);
            local.push_back(l);
            geodetic.push_back(g);
            char line[160];
            // Twelve decimals of a degree are about 0.1 micrometre on the ground and six decimals
            // of a metre are 1 micrometre, so rounding in the text stays far below the 1 mm limit.
            // The semicolon ends one point in the input string.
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
        // The tool gives three numbers per point. With any other count the indices 3 * i below
        // would pair wrong values or run past the end.
        ASSERT_EQ(ref.size(), geodetic.size() * 3);
        for (size_t i = 0; i < geodetic.size(); ++i) {
            const ENUPoint mine = FPL_ltp_lla_to_enu(geodetic[i]);
            EXPECT_NEAR(mine.east, ref[3 * i], 1e-3) << "origin " << lat << " " << lon;
            EXPECT_NEAR(mine.north, ref[3 * i + 1], 1e-3);
            EXPECT_NEAR(mine.up, ref[3 * i + 2], 1e-3);
        }

        // With -r the tool goes from local coordinates back to latitude, longitude and height.
        ASSERT_TRUE(fpltest::RunTool(
            {"CartConvert", "-r", "-l", lat, lon, h, "-p", "9", "--input-string", reverseInput}, &out));
        ref = fpltest::ParseNumbers(out);
        ASSERT_EQ(ref.size(), local.size() * 3);
        for (size_t i = 0; i < local.size(); ++i) {
            const LLAPoint mine = FPL_ltp_enu_to_lla(local[i]);
            // 1 mm on the ground: about 9e-9 degrees of latitude.
            EXPECT_NEAR(mine.latitude, ref[3 * i], 9e-9);
            // A degree of longitude shrinks towards the poles. Multiplying by the cosine of the
            // latitude turns the limit into the same 1 mm on the ground as for latitude.
            EXPECT_NEAR(mine.longitude * std::cos(mine.latitude / kFPLDegreesPerRadian),
                        ref[3 * i + 1] * std::cos(ref[3 * i] / kFPLDegreesPerRadian), 9e-9);
            EXPECT_NEAR(mine.altitude, ref[3 * i + 2], 1e-3);
        }
    }
}

// Both directions against the plain earth-centred route built from the
// library's other public functions (origin and point through earth-centred
// coordinates and the plane's rotation), which shares nothing with the
// conversions' way near the origin. That route's iteration stops some 10
// micrometres short, so points up to 10 km out agree to 30 micrometres,
// points farther (some taking the general way themselves) to 0.1 mm; a point
// is taken back where it came from as closely.
TEST_F(LocalTangentPlane, AgreesWithTheEarthCentredRoute)
{
    const std::vector<ENUPoint> points = PlanePoints();
    for (const LLAPoint& o : kOrigins) {
        FPL_ltp_set_origin(o);
        double m[3][3];
        FPL_ltp_rotation(o.latitude, o.longitude, m);
        const FPL_Ecef e0 = FPL_ltp_lla_to_ecef(o);
        for (const ENUPoint& l : points) {
            const double v[3] = {l.east, l.north, l.up};
            double d[3];
            // Takes the plane vector v to an earth-centred offset d, which is then added to the
            // origin's earth-centred position.
            FPL_ltp_rotate_back(v, d, m);
            const LLAPoint g = FPL_ltp_ecef_to_lla({e0.x + d[0], e0.y + d[1], e0.z + d[2]});
            const double limit = std::hypot(l.east, l.north) <= 10000.0 ? 3e-5 : 1e-4;
            const LLAPoint back = FPL_ltp_enu_to_lla(l);
            EXPECT_LT(Apart(back, g), limit) << "origin " << o.latitude << " " << o.longitude << ", point "
                                            << l.east << " " << l.north << " " << l.up;
            // Starts from g, the point of the independent route, so the forward direction is
            // judged apart from any error in the reverse one.
            const ENUPoint there = FPL_ltp_lla_to_enu(g);
            EXPECT_LT(Apart(there, l.east, l.north, l.up), limit)
                << "origin " << o.latitude << " " << o.longitude << ", point " << l.east << " " << l.north;
            // Starts from the library's own reverse result and so checks that its two directions
            // undo each other.
            const ENUPoint round = FPL_ltp_lla_to_enu(back);
            EXPECT_LT(Apart(round, l.east, l.north, l.up), limit);
        }
    }
}

#ifdef PELVAN_HAVE_GEOGRAPHICLIB
// Against GeographicLib's LocalCartesian in the same process, over random
// points in a 10 km disc of each origin and the fixed points farther out:
// within 10 km the two stay a few micrometres apart (the goal is 1 mm).
TEST_F(LocalTangentPlane, AgreesWithGeographicLibLocalCartesian)
{
    std::mt19937 rng(8901u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ENUPoint> points = PlanePoints();
    for (int i = 0; i < 2000; ++i) {
        // The square root spreads the points evenly over the area of the disc. A draw of 0.25
        // gives 5000 m, and the inner half of the radius covers a quarter of the area; without the
        // root half the points would fall there.
        const double r = 10000.0 * std::sqrt(unit(rng));
        const double a = 6.283185307179586 * unit(rng);
        points.push_back({r * std::cos(a), r * std::sin(a), -200.0 + 1200.0 * unit(rng)});
    }
    double worstNear = 0.0;
    for (const LLAPoint& o : kOrigins) {
        FPL_ltp_set_origin(o);
        const GeographicLib::LocalCartesian reference(o.latitude, o.longitude, o.altitude);
        for (const ENUPoint& l : points) {
            const bool near = std::hypot(l.east, l.north) <= 10000.0;
            LLAPoint g;
            // The reference turns the plane point into g, which is compared with the library's
            // reverse result and then serves as input for both forward conversions.
            reference.Reverse(l.east, l.north, l.up, g.latitude, g.longitude, g.altitude);
            const double reverse = Apart(FPL_ltp_enu_to_lla(l), g);
            double e, n, u;
            reference.Forward(g.latitude, g.longitude, g.altitude, e, n, u);
            const double forward = Apart(FPL_ltp_lla_to_enu(g), e, n, u);
            EXPECT_LT(std::max(forward, reverse), near ? 1e-5 : 1e-4)
                << "origin " << o.latitude << " " << o.longitude << ", point " << l.east << " " << l.north << " "
                << l.up << ": forward " << forward << " m, reverse " << reverse << " m";
            if (near)
                worstNear = std::max({worstNear, forward, reverse});
        }
    }
    // Stored in micrometres with the test result, so a slow loss of accuracy can be seen while the
    // limit still holds.
    RecordProperty("worst_within_10km_um", std::to_string(worstNear * 1e6));
}
#else
// Keeps the same test name in builds without the library, so it is listed as skipped instead of
// vanishing.
TEST_F(LocalTangentPlane, AgreesWithGeographicLibLocalCartesian)
{
    GTEST_SKIP() << "GeographicLib (libgeographiclib-dev) was not found at configure time";
}
#endif
