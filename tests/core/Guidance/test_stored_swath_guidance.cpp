// The guidance library's pattern made from a stored swath the field hands
// over: A-B lines, curves, headlands with their infill line, pivots (and
// the fall-back to a curve when no circle fits), free-form lines.

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Guidance/StoredSwathGuidance.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/Configuration.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Hands out a reference to one static pointer, so the fixture can assign through it. The store's
// hook is a plain function with no fixture to look in, which is why the root has to be reachable
// from here.
ConfigItem*& ConfigRoot()
{
    static ConfigItem* root = nullptr;
    return root;
}
ConfigItem* GetConfigRoot()
{
    return ConfigRoot();
}

const double kLat = 36.5;
const double kLon = -97.25;

// Goes through the tangent plane, so an origin must be set first. The result takes longitude
// before latitude and drops the height.
C2DPosition At(double east, double north)
{
    CPosition p;
    p.SetENU(east, north, 0.0);
    p.UpdateLLA();
    const LLAPoint lla = p.GetLLA();
    return C2DPosition(lla.longitude, lla.latitude);
}

class StoredSwathGuidanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root comes first, then the hooks, then the preferences, so whatever asks the hook
        // for the root finds m_root and not null.
        ConfigRoot() = &m_root;
        ConfigStore::SHooks hooks;
        hooks.root = &GetConfigRoot;
        ConfigStore::Install(hooks);
        m_preferences = std::make_unique<CPreferences>();
        FPL_Init();
        FPL_ltp_set_origin(LLAPoint{kLat, kLon, 300.0});
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
    }
    void TearDown() override
    {
        // Pattern and plane origin are the library's global state and would otherwise carry over
        // into the next test.
        FPL_SetPattern(0);
        FPL_ltp_clear_origin();
        // The preferences go while the store and its root are still in place, the reverse of
        // SetUp.
        m_preferences.reset();
        ConfigStore::Uninstall();
        ConfigRoot() = nullptr;
    }
    // Both ends are included, so n must be at least 2. Angles run clockwise from north: 40 points
    // from -20 to 20 degrees are 40 / 39 = 1.03 degrees apart.
    static C2DPositionVector Arc(double radius, double fromDegrees, double toDegrees, int n, double cx = 0.0,
                                 double cy = 0.0)
    {
        C2DPositionVector points;
        for (int i = 0; i < n; ++i) {
            const double a = (fromDegrees + (toDegrees - fromDegrees) * i / (n - 1)) * M_PI / 180.0;
            points.push_back(At(cx + radius * std::sin(a), cy + radius * std::cos(a)));
        }
        return points;
    }

    LoggedTempRoot m_log;
    ConfigItem m_root{"root"};
    std::unique_ptr<CPreferences> m_preferences;
};

TEST_F(StoredSwathGuidanceTest, AStraightLineMakesParallelLinesFromItsEnds)
{
    const C2DPositionVector line = {At(0, 0), At(0, 100), At(0, 250)};
    ASSERT_TRUE(BuildGuidanceFromStoredSwath(line, 0, 0.0));
    EXPECT_EQ(0, FPL_GetPattern());
    EXPECT_TRUE(FPL_IsPatternDefined());
    const ENUPoint a = FPL_GetPointA(), b = FPL_GetPointB();
    EXPECT_NEAR(0.0, a.north, 0.01);
    // A point taken at height 0 instead of the origin's 300 m would come out nearer by 250 x 300 /
    // 6371 km = 0.012 m, within this tolerance.
    EXPECT_NEAR(250.0, b.north, 0.05); // the list has no heights
    EXPECT_NEAR(0.0, _fpl_Field.ABHeading, 1e-3);
}

TEST_F(StoredSwathGuidanceTest, ACurveMakesEquidistantCurves)
{
    ASSERT_TRUE(BuildGuidanceFromStoredSwath(Arc(300.0, -20.0, 20.0, 40, -300.0), 1, 0.0));
    // The swath's kind and the library's pattern are numbered differently: kind 0 gives pattern 0,
    // kind 1 gives 4 and kind 3 gives 2.
    EXPECT_EQ(4, FPL_GetPattern());
    EXPECT_TRUE(FPL_IsPatternDefined());
}

TEST_F(StoredSwathGuidanceTest, AHeadlandLoopKeepsItsInfillLine)
{
    // From 0 to 360 degrees with both ends included, the last point falls on the first and closes
    // the loop. The two points added after it are the infill line, whose start becomes point A.
    C2DPositionVector loop = Arc(150.0, 0.0, 360.0, 60);
    loop.push_back(At(-50, -50));
    loop.push_back(At(-50, 50));
    ASSERT_TRUE(BuildGuidanceFromStoredSwath(loop, 3, 0.0));
    EXPECT_EQ(2, FPL_GetPattern());
    const ENUPoint a = FPL_GetPointA();
    EXPECT_NEAR(-50.0, a.east, 0.01);
    EXPECT_NEAR(-50.0, a.north, 0.01);
}

TEST_F(StoredSwathGuidanceTest, APivotThatCannotBeFittedBecomesACurve)
{
    // Starts at the pivot's kind, so reading back 1 below proves that the call itself changed the
    // preference.
    m_preferences->m_pattern.Set(2);
    int used = -1;
    const C2DPositionVector straight = {At(0, 0), At(0, 50), At(0, 100), At(0, 150)};
    BuildGuidanceFromStoredSwath(straight, 2, 500.0, &used);
    EXPECT_EQ(1, used);
    EXPECT_EQ(1, m_preferences->m_pattern.Get());
    EXPECT_NE(std::string::npos, m_log.logText().find("Changing possible Pivot pattern swath to Curve swath."));
}

TEST_F(StoredSwathGuidanceTest, ListsThatMakeNothing)
{
    EXPECT_FALSE(BuildGuidanceFromStoredSwath({}, 0, 0.0));
    EXPECT_FALSE(BuildGuidanceFromStoredSwath({At(0, 0), C2DPosition(1e308, 1e308)}, 0, 0.0));
    EXPECT_FALSE(BuildGuidanceFromStoredSwath({At(0, 0), At(0, 100)}, 7, 0.0));
    // The next list is written in degrees because At() could not convert without an origin.
    FPL_ltp_clear_origin();
    EXPECT_FALSE(BuildGuidanceFromStoredSwath({C2DPosition(kLon, kLat), C2DPosition(kLon, kLat + 0.01)}, 0, 0.0));
}

} // namespace
