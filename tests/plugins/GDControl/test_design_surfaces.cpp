// The levelling design surfaces: point and slope along a driven path, the
// GPS and laser planes (checked against CartConvert), contour, multiplane
// over a design grid, and the shared hold that outlives a field close.

#include "plugins/GDControl/DesignSurface.h"

#include "../../common/ShellCommand.h"
#include "../../common/TestTime.h"

#include "core/Field/Files/DesignGrid.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/Position.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace {

constexpr double kLat = -34.2;
constexpr double kLon = 146.1;
constexpr double kHeight = 100.0;
constexpr double kNone = 1e308;

class DesignSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override { FPL_ltp_set_origin({kLat, kLon, kHeight}); }
    void TearDown() override
    {
        FPL_ltp_clear_origin();
        g_pDesignSurface.Reset();
    }
    static double Alt(double e, double n, double u) { return CDesignSurface::AltitudeOf(e, n, u); }
};

// Drives the blade along a winding path of total length metres from (e, n),
// every step between 0.5 and 9 m; the last design altitude and the end.
double Drive(CPointSlopeSurface& s, double& e, double& n, double length, const CLevellingDesign* asker = nullptr)
{
    double driven = 0.0;
    double heading = 0.3;
    double last = kNone;
    int i = 0;
    while (driven < length - 1e-9) {
        const double step = std::min(0.5 + (i % 7) * 1.2, length - driven);
        heading += 0.4 * std::sin(i * 0.7);
        e += step * std::sin(heading);
        n += step * std::cos(heading);
        driven += step;
        // The measured height wanders: only the start height counts.
        last = s.UpdateDesignHeight(e, n, 3.0 * std::sin(i * 0.9));
        if (asker) {
            // The map asks at coverage points near and far between fixes.
            asker->GetDesignHeight(e + 3.0, n - 2.0, 0.0);
            asker->GetDesignHeight(e + 500.0, n, 0.0);
        }
        ++i;
    }
    return last;
}

TEST_F(DesignSurfaceTest, PointAndSlopeRisesAlongTheDrivenPathAndQueriesMoveNothing)
{
    CPointSlopeSurface alone(0.5);
    CPointSlopeSurface asked(0.5);
    for (CPointSlopeSurface* s : {&alone, &asked}) {
        EXPECT_EQ(0, s->GetType());
        EXPECT_TRUE(s->IsAvailable());
        // The first fix is only taken; the next move is the start point.
        EXPECT_DOUBLE_EQ(Alt(10.0, 20.0, 1.5), s->UpdateDesignHeight(10.0, 20.0, 1.5));
        EXPECT_DOUBLE_EQ(Alt(11.0, 20.0, 2.0), s->UpdateDesignHeight(11.0, 20.0, 2.0));
    }
    double e1 = 11.0, n1 = 20.0, e2 = 11.0, n2 = 20.0;
    const double h1 = Drive(alone, e1, n1, 100.0);
    const double h2 = Drive(asked, e2, n2, 100.0, &asked);
    // 100 m at 0.5 degrees above the start height 2.0 at the end point.
    EXPECT_NEAR(0.87269, h1 - Alt(e1, n1, 2.0), 1e-5);
    EXPECT_NEAR(100.0 * std::tan(0.5 * M_PI / 180.0), h1 - Alt(e1, n1, 2.0), 1e-7);
    EXPECT_NEAR(100.0, alone.GetDistanceTravelled(), 1e-9);
    // The queries between fixes changed neither the path nor the heights.
    EXPECT_DOUBLE_EQ(h1, h2);
    EXPECT_DOUBLE_EQ(alone.GetDistanceTravelled(), asked.GetDistanceTravelled());
}

TEST_F(DesignSurfaceTest, PointAndSlopeStepsSmallJumpsAndResets)
{
    CPointSlopeSurface s(45.0);
    EXPECT_NEAR(1.0, s.GetSlope(), 1e-12);
    struct Case {
        const char* what;
        double e, n, up;
        double expectUp; // of the returned design point at (e, n)
    };
    // After a reset: own height, start point, then 1 m per metre travelled.
    const Case cases[] = {
        {"first fix taken", 0.0, 0.0, 5.0, 5.0},
        {"next move starts", 2.0, 0.0, 7.0, 7.0},
        {"3 m on rises 3 m", 5.0, 0.0, 0.0, 10.0},
        {"a step of exactly 0.1 m changes nothing", 5.1, 0.0, -4.0, 10.0},
        {"4 m on from the last design point", 9.0, 0.0, 0.0, 14.0},
        {"a jump of 10 m starts again at the fix", 19.0, 0.0, 1.0, 1.0},
        {"then the next move is the start", 20.0, 0.0, 2.0, 2.0},
        {"and slopes from there", 21.0, 0.0, 9.0, 3.0},
    };
    for (const Case& c : cases) {
        const double h = s.UpdateDesignHeight(c.e, c.n, c.up);
        const double e = c.e == 5.1 ? 5.0 : c.e; // the ignored step keeps the last point
        EXPECT_NEAR(Alt(e, c.n, c.expectUp), h, 1e-9) << c.what;
    }
    // A query at an arbitrary point answers without moving the path.
    const double travelled = s.GetDistanceTravelled();
    EXPECT_NEAR(Alt(23.0, 0.0, 5.0), s.GetDesignHeight(23.0, 0.0, 0.0), 1e-9);
    EXPECT_NEAR(Alt(60.0, 0.0, -3.0), s.GetDesignHeight(60.0, 0.0, -3.0), 1e-9);
    EXPECT_EQ(travelled, s.GetDistanceTravelled());
    EXPECT_NEAR(Alt(22.0, 0.0, 4.0), s.UpdateDesignHeight(22.0, 0.0, 0.0), 1e-9);

    // Reset, StartSegment and SetSlope each start again from the next fixes.
    s.SetSlope(0.0);
    EXPECT_NEAR(0.0, s.GetSlope(), 1e-15);
    s.Reset();
    EXPECT_EQ(0.0, s.GetDistanceTravelled());
    EXPECT_NEAR(Alt(22.5, 0.0, 8.0), s.UpdateDesignHeight(22.5, 0.0, 8.0), 1e-9);
    s.StartSegment();
    EXPECT_NEAR(Alt(23.0, 0.0, 6.0), s.UpdateDesignHeight(23.0, 0.0, 6.0), 1e-9);
    EXPECT_NEAR(Alt(24.0, 0.0, 6.0), s.UpdateDesignHeight(24.0, 0.0, 6.0), 1e-9);
    EXPECT_NEAR(Alt(26.0, 0.0, 6.0), s.UpdateDesignHeight(26.0, 0.0, 1.0), 1e-9);
}

TEST_F(DesignSurfaceTest, SlopePercentAndDegrees)
{
    EXPECT_DOUBLE_EQ(26.56505117707799, CPointSlopeSurface::PercentToDegrees(50.0));
    EXPECT_DOUBLE_EQ(-45.0, CPointSlopeSurface::PercentToDegrees(-100.0));
    EXPECT_NEAR(50.0, CPointSlopeSurface::DegreesToPercent(26.56505117707799), 1e-12);
    EXPECT_NEAR(0.8726867790758598, CPointSlopeSurface::DegreesToPercent(0.5), 1e-12);
}

// The altitude CartConvert gives for a point of the tangent plane at the
// test's origin; NaN when the tool is missing.
double OracleAltitude(double e, double n, double u)
{
    char command[256];
    std::snprintf(command, sizeof command, "echo '%.6f %.6f %.6f' | CartConvert -r -l %.6f %.6f %.6f -p 9", e, n, u,
                  kLat, kLon, kHeight);
    std::istringstream in(testtools::RunCommand(command));
    double lat = NAN, lon = NAN, h = NAN;
    in >> lat >> lon >> h;
    return h;
}

TEST_F(DesignSurfaceTest, PlanesLevelWithTheEllipsoidOrStraightAsALaser)
{
    CPlaneSurface gps(false);
    CPlaneSurface laser(true);
    EXPECT_FALSE(gps.IsAvailable());
    EXPECT_EQ(1, gps.GetType());
    EXPECT_FALSE(gps.IsLaser());
    EXPECT_TRUE(laser.IsLaser());
    gps.SetPlane(0.0, 0.0, 0.0);
    laser.SetPlane(0.0, 0.0, 0.0);
    EXPECT_TRUE(gps.IsAvailable());
    // GPS: the origin's altitude wherever the point lies.
    for (double e : {0.0, 1000.0, -2500.0})
        EXPECT_NEAR(kHeight, gps.GetDesignHeight(e, 700.0, 55.0), 1e-6);
    // Laser: straight, so 1 km out it stands above the curving ellipsoid.
    const double east = laser.GetDesignHeight(1000.0, 0.0, 0.0);
    EXPECT_NEAR(kHeight + 0.0783, east, 1e-4);
    EXPECT_GT(laser.GetDesignHeight(2000.0, 0.0, 0.0) - kHeight, 0.3);
    if (!testtools::HaveTool("CartConvert"))
        GTEST_SKIP() << "CartConvert (geographiclib-tools) is not installed";
    EXPECT_NEAR(OracleAltitude(1000.0, 0.0, 0.0), east, 1e-6);
    // Slopes and offset: z = 0.01 e - 0.002 n + 1.5 on the local plane.
    laser.SetPlane(0.01, -0.002, 1.5);
    gps.SetPlane(0.01, -0.002, 1.5);
    EXPECT_NEAR(OracleAltitude(350.0, -420.0, 5.84), laser.GetDesignHeight(350.0, -420.0, 9.0), 1e-6);
    EXPECT_NEAR(kHeight + 5.84, gps.GetDesignHeight(350.0, -420.0, 9.0), 1e-6);
}

TEST_F(DesignSurfaceTest, ContourHoldsOneReferenceAltitude)
{
    CContourSurface s;
    EXPECT_EQ(2, s.GetType());
    EXPECT_TRUE(s.IsAvailable());
    EXPECT_EQ(0.0, s.GetSlope());
    EXPECT_EQ(kNone, s.GetDesignHeight(0.0, 0.0, 0.0));
    EXPECT_EQ(kNone, s.UpdateDesignHeight(5.0, 5.0, 0.0));
    s.SetSlope(30.0);
    s.SetHeight(97.25);
    for (double e : {0.0, 80.0, -3000.0}) {
        EXPECT_EQ(97.25, s.GetDesignHeight(e, e, 1.0));
        EXPECT_EQ(97.25, s.UpdateDesignHeight(e, -e, 1.0));
    }
    EXPECT_EQ(0.0, s.GetSlope());
}

class MultiplaneTest : public DesignSurfaceTest
{
protected:
    void SetUp() override
    {
        DesignSurfaceTest::SetUp();
        Platform::SystemInfo::Host::SetMemory(1ull << 32, 1ull << 31);
        // 10 x 10 cells of 1 m from (100, 200); the height rises 0.1 m a column.
        ASSERT_EQ(0, m_grid.Init(CPosition(ENUPoint{100.0, 200.0, 0.0}), 10, 10, 1.0, 0.0));
        m_grid.SetHeightScale(0.01f);
        for (unsigned c = 0; c < 10; ++c)
            for (unsigned r = 0; r < 10; ++r)
                m_grid.SetHeight(c, r, static_cast<std::int16_t>(1000 + 10 * c));
    }
    void TearDown() override
    {
        Platform::SystemInfo::Host::Reset();
        DesignSurfaceTest::TearDown();
    }
    CDesignGrid m_grid;
};

TEST_F(MultiplaneTest, HeightsOfTheGridHeldOffItOnlyForTheBlade)
{
    CMultiplaneSurface s(&m_grid);
    EXPECT_EQ(3, s.GetType());
    // Not available until the import marks the grid loaded.
    EXPECT_FALSE(s.IsAvailable());
    EXPECT_EQ(kNone, s.GetDesignHeight(102.5, 203.5, 0.0));
    m_grid.SetValid(true);
    EXPECT_TRUE(s.IsAvailable());
    EXPECT_NEAR(10.25, s.GetDesignHeight(102.5, 203.5, 0.0), 1e-5);
    EXPECT_NEAR(10.25, s.UpdateDesignHeight(102.5, 203.5, 0.0), 1e-5);
    // Off the grid: the blade holds the last height, the map gets none.
    EXPECT_NEAR(10.25, s.UpdateDesignHeight(50.0, 203.5, 0.0), 1e-5);
    EXPECT_EQ(kNone, s.GetDesignHeight(50.0, 203.5, 0.0));
    EXPECT_EQ(kNone, s.GetRawDesignHeight(50.0, 203.5, 0.0));
    EXPECT_NEAR(10.55, s.UpdateDesignHeight(105.5, 201.0, 0.0), 1e-5);
    s.Reset();
    EXPECT_EQ(kNone, s.UpdateDesignHeight(50.0, 203.5, 0.0));
    // The field closes: the grid is let go before it is cleared.
    s.DetachGrid();
    m_grid.Clear();
    EXPECT_FALSE(s.IsAvailable());
    EXPECT_EQ(kNone, s.UpdateDesignHeight(102.5, 203.5, 0.0));
    CMultiplaneSurface none(nullptr);
    EXPECT_FALSE(none.IsAvailable());
    EXPECT_EQ(kNone, none.GetDesignHeight(102.5, 203.5, 0.0));
}

TEST_F(DesignSurfaceTest, WithoutALocalPlaneThereIsNoHeight)
{
    FPL_ltp_clear_origin();
    CPlaneSurface laser(true);
    laser.SetPlane(0.0, 0.0, 0.0);
    CPointSlopeSurface slope(1.0);
    EXPECT_EQ(kNone, laser.GetDesignHeight(1.0, 1.0, 0.0));
    EXPECT_EQ(kNone, slope.UpdateDesignHeight(1.0, 1.0, 0.0));
}

TEST_F(DesignSurfaceTest, TheActiveSurfaceLivesWhileAHolderStillAsks)
{
    auto surface = std::make_shared<CPointSlopeSurface>(0.5);
    std::weak_ptr<CDesignSurface> watch = surface;
    g_pDesignSurface.Set(surface);
    surface.reset();
    EXPECT_TRUE(static_cast<bool>(g_pDesignSurface));

    // The controller's cycle and the map drawing hold it while the GUI
    // thread changes the slope and then drops the surface (field close).
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::atomic<long> answers{0};
    auto controller = [&] {
        double e = 0.0;
        while (!stop.load()) {
            if (std::shared_ptr<CDesignSurface> held = g_pDesignSurface.Get()) {
                started.store(true);
                e += 0.5;
                if (held->UpdateDesignHeight(e, 0.0, 1.0) != kNone)
                    ++answers;
                held->GetDesignHeight(e + 4.0, 2.0, 0.0);
            }
            std::this_thread::yield();
        }
    };
    std::thread worker(controller);
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }, 5000));
    auto* slope = static_cast<CPointSlopeSurface*>(g_pDesignSurface.Get().get());
    for (int i = 0; i < 200; ++i) {
        slope->SetSlope(i % 10);
        if (i % 50 == 0)
            slope->Reset();
    }
    const long before = answers.load();
    ASSERT_TRUE(WaitUntil([&] { return answers.load() > before + 10; }, 5000));
    g_pDesignSurface.Reset();
    EXPECT_FALSE(static_cast<bool>(g_pDesignSurface));
    stop.store(true);
    worker.join();
    EXPECT_TRUE(watch.expired());
}

} // namespace
