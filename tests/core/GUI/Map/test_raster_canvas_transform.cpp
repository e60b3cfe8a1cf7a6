// The map transform: its matrix operations, the half-up rounding cut toward
// zero, saturation of far and damaged coordinates, and the top-down frame in
// north-up and heading-up orientation.

#include "core/GUI/Map/MapTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Entries run row by row, so 2 and 5 hold the translation. The tolerance absorbs float residue,
// such as the cosine of a quarter turn not being exactly zero.
void ExpectEntries(const CMapTransform& t, const float (&expected)[9])
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(t.Entry(i), expected[i], 1e-6f) << "entry " << i;
}

TEST(MapTransform, OperationsMultiplyOnTheRight)
{
    CMapTransform t;
    ExpectEntries(t, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    t.Translate(3, 4);
    ExpectEntries(t, {1, 0, 3, 0, 1, 4, 0, 0, 1});
    t.Scale(2, -3);
    ExpectEntries(t, {2, 0, 3, 0, -3, 4, 0, 0, 1});
    // The translation now acts on scaled units.
    t.Translate(1, 1);
    // The step goes through the scale already in the matrix: 3 + 2 * 1 = 5 and 4 - 3 * 1 = 1.
    // Multiplied on the left it would give 4 and 5.
    ExpectEntries(t, {2, 0, 5, 0, -3, 1, 0, 0, 1});
    t.Rotate(static_cast<float>(M_PI / 2));
    // A positive angle turns clockwise with y up: (0, 1) goes to (1, 0) before the scale, hence
    // the 2 in entry 1.
    ExpectEntries(t, {0, 2, 5, 3, 0, 1, 0, 0, 1});

    CMapTransform copy;
    copy.Copy(t);
    ExpectEntries(copy, {0, 2, 5, 3, 0, 1, 0, 0, 1});
    t.Identity();
    ExpectEntries(t, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(MapTransform, PointsRoundHalfUpThenCutTowardZero)
{
    struct SCase
    {
        float value;
        int pixel;
    };
    // Half is added and the fraction then dropped: -1.2 becomes -0.7 and gives 0, -1.6 becomes
    // -1.1 and gives -1.
    const SCase cases[] = {
        {-0.7f, 0}, {-1.2f, 0}, {-1.6f, -1}, {-0.4f, 0}, {0.49f, 0}, {0.5f, 1},
        {2.5f, 3},  {-2.5f, -2}, {99.6f, 100}, {-1e9f, -CMapTransform::kScreenLimit},
    };
    const CMapTransform identity;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        int x = 1234, y = 1234;
        // y gets the opposite sign, so an x taken from the wrong argument shows: 1.6 would give 2,
        // not -1.
        identity.Map(c.value, -c.value, x, y);
        EXPECT_EQ(x, c.pixel);
        EXPECT_EQ(CMapTransform::RoundToPixel(c.value), c.pixel);
    }
}

TEST(MapTransform, FarAndDamagedCoordinatesSaturate)
{
    const CMapTransform t = CMapTransform::TopDown(640, 480, 10.0f, true, 0.0, 0.0, 0.0);
    struct SCase
    {
        double east, north;
        int x, y;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int limit = CMapTransform::kScreenLimit;
    // Ten pixels a metre around (320, 240), y growing downward. A NaN puts only its own axis at
    // the centre: north 10 still gives 240 - 100 = 140. The last row is far outside the picture
    // but below the limit, so it must come out unclamped.
    const SCase cases[] = {
        {1e308, 1e308, limit, -limit},
        {-1e308, -1e308, -limit, limit},
        {inf, -inf, limit, limit},
        {nan, 10.0, 320, 140},
        {10.0, nan, 420, 240},
        {3e8, -3e8, limit, limit},
        {1e7, 0.0, 100000320, 240},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.east << " " << c.north);
        int x = 0, y = 0;
        t.WorldToScreen(c.east, c.north, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(MapTransform, TopDownFramePutsTheCentreMidPictureWithNorthUpOrTheHeadingUp)
{
    const double ce = 5000.25, cn = -1200.5;
    const float scale = 4.0f;
    struct SCase
    {
        const char* name;
        bool northUp;
        double heading;
        double east, north; // offset from the centre, metres
        int x, y;
    };
    // The north-up rows with a heading of 90 degrees show that it is ignored there.
    const SCase cases[] = {
        {"centre", true, 0.0, 0, 0, 100, 50},
        {"north-up, east is right", true, M_PI / 2, 10, 0, 140, 50},
        {"north-up, north is up", true, M_PI / 2, 0, 10, 100, 10},
        {"heading-up at 90 degrees, east is up", false, M_PI / 2, 10, 0, 100, 10},
        {"heading-up at 90 degrees, north is left", false, M_PI / 2, 0, 10, 60, 50},
        {"heading-up at 0 is north-up", false, 0.0, 10, 0, 140, 50},
        {"heading-up at 180 degrees, north is down", false, M_PI, 0, 10, 100, 90},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The odd height puts the centre on row 50: its half is cut first, as 50.5 would round up
        // to 51.
        const CMapTransform t = CMapTransform::TopDown(200, 101, scale, c.northUp, c.heading, ce, cn);
        int x = 0, y = 0;
        t.WorldToScreen(ce + c.east, cn + c.north, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(MapTransform, IconsTurnWithTheHeading)
{
    // The vehicle's frame as the top-down view builds it: to the vehicle,
    // turned by its heading, a quarter metre an icon unit. An icon point 40
    // units ahead is 10 m along the heading.
    const double ve = 100.0, vn = 200.0;
    for (double heading : {0.0, M_PI / 2, M_PI, -M_PI / 4}) {
        SCOPED_TRACE(heading);
        CMapTransform t = CMapTransform::TopDown(400, 400, 2.0f, true, 0.0, ve, vn);
        // The last call meets the icon point first: at 90 degrees (0, 40) is scaled to (0, 10),
        // turned to (10, 0), then moved to the vehicle and mapped to (220, 200). In another order
        // the scale or turn would also act on the vehicle's position.
        t.Translate(static_cast<float>(ve), static_cast<float>(vn));
        t.Rotate(static_cast<float>(heading));
        t.Scale(0.25f, 0.25f);
        int x = 0, y = 0, ex = 0, ey = 0;
        t.Map(0.0f, 40.0f, x, y);
        // The calls above changed t, so the expected point needs a fresh world transform.
        const CMapTransform world = CMapTransform::TopDown(400, 400, 2.0f, true, 0.0, ve, vn);
        world.WorldToScreen(ve + 10 * std::sin(heading), vn + 10 * std::cos(heading), ex, ey);
        EXPECT_EQ(x, ex);
        EXPECT_EQ(y, ey);
    }
}

} // namespace
