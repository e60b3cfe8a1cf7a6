// The end-of-row warning: one operation event per engagement, near the end
// of the line travelled or coming back past the spot where steering was
// engaged on the neighbouring swath; never heading away, never on the
// FreeForm pattern, never before steering is engaged.
#include "core/Guidance/EndOfRowWarning.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "libs/fpl/FPL.h"

#include "TempRoot.h"
#include "../../libs/fpl/OwnedSwath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double kNorth = 0.0;
const double kSouth = M_PI;

class EndOfRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        FPL_ltp_set_origin({52.0, 5.0, 0.0});
        m_implement.setWidth(20.0);
        m_warning.Reset(&m_implement);
    }
    void TearDown() override
    {
        FPL_ScopedLock lock; // the swaths' heap belongs to the lock holder
        for (int number : m_filled)
            FPL_EmptySwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero + number]);
    }

    // Swath n of the library: a line north from (east, 0) for length metres.
    void Line(int number, double east, double length)
    {
        ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero + number],
                                       {{east, 0.0, 0.0}, {east, length / 2, 0.0}, {east, length, 0.0}}));
        m_filled.push_back(number);
    }

    void At(double east, double north, double heading, int swath)
    {
        SGPSData fix;
        ASSERT_TRUE(fix.m_Position.SetENU(east, north, 0.0));
        fix.m_Heading = heading;
        m_warning.Update(fix, swath);
    }

    int Warnings() const { return static_cast<int>(m_events.size()); }

    std::vector<SThreadedMessagePtr> m_events;
    CImplement m_implement;
    CEndOfRowWarning m_warning{[this](const SThreadedMessagePtr& message) { m_events.push_back(message); }};
    std::vector<int> m_filled;
};

TEST_F(EndOfRowTest, ResetTakesTheDistancesAndWaitsForEngagement)
{
    EXPECT_TRUE(m_warning.IsRaised());
    EXPECT_TRUE(m_warning.IsEnabled());
    EXPECT_EQ(m_warning.GetWarningDistance(), 50.0);
    EXPECT_DOUBLE_EQ(m_warning.GetEngagePointDistance(), std::sqrt(20.0 * 20.0 + 50.0 * 50.0));
    CEndOfRowWarning bare{[](const SThreadedMessagePtr&) {}};
    bare.Reset(nullptr);
    EXPECT_EQ(bare.GetEngagePointDistance(), 50.0);

    // Raised until steering is engaged: nothing even at the very end.
    Line(1, 0.0, 400.0);
    At(0.0, 399.0, kNorth, 1);
    EXPECT_EQ(Warnings(), 0);
    m_warning.OnEngage();
    EXPECT_FALSE(m_warning.IsRaised());
    At(0.0, 399.0, kNorth, 1);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, EndOfTheLineOncePerEngagement)
{
    Line(1, 0.0, 400.0);
    At(0.0, 10.0, kNorth, 1);
    m_warning.OnEngage();
    At(0.0, 200.0, kNorth, 1);
    At(0.0, 349.0, kNorth, 1); // 51 m from the end
    EXPECT_EQ(Warnings(), 0);
    At(0.0, 351.0, kNorth, 1);
    ASSERT_EQ(Warnings(), 1);
    EXPECT_EQ(m_events[0]->m_Type, kOperationEventMessage);
    EXPECT_EQ(m_events[0]->m_SubType, 45);
    EXPECT_TRUE(m_warning.IsRaised());
    At(0.0, 380.0, kNorth, 1);
    At(0.0, 399.0, kNorth, 1);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, HeadingAwayNeverWarns)
{
    Line(1, 0.0, 400.0);
    At(0.0, 390.0, kNorth, 1);
    m_warning.OnEngage();
    // Close to the end but not heading for it (the direction of travel is
    // the library's: with the points).
    for (double heading : {M_PI / 2, M_PI / 2 + 0.01, kSouth, 3 * M_PI / 2, -M_PI / 2}) {
        At(0.0, 390.0, heading, 1);
        EXPECT_EQ(Warnings(), 0) << heading;
    }
    At(0.0, 390.0, M_PI / 2 - 0.01, 1);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, AgainstThePointOrderTheFirstPointIsTheEnd)
{
    Line(1, 0.0, 400.0);
    _fpl_TravelDirection = 2;
    At(0.0, 300.0, kSouth, 1);
    m_warning.OnEngage();
    At(0.0, 351.0, kSouth, 1); // near the last point, but it is behind
    At(0.0, 60.0, kSouth, 1);
    EXPECT_EQ(Warnings(), 0);
    At(0.0, 45.0, kSouth, 1);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, NoSwathOrTooShortMeansNoCheck)
{
    ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero + 2], {{0.0, 0.0, 0.0}}));
    m_filled.push_back(2);
    At(0.0, 0.0, kNorth, 2);
    m_warning.OnEngage();
    At(0.0, 0.0, kNorth, 2);     // one point
    At(0.0, 0.0, kNorth, 7);     // no swath 7
    At(0.0, 0.0, kNorth, 2000);  // outside the table
    At(0.0, 0.0, kNorth, -2000);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(EndOfRowTest, ReEngagedOnTheSameSwathKeepsTheEngagePoint)
{
    Line(3, 0.0, 1000.0);
    At(0.0, 10.0, kNorth, 3);
    m_warning.OnEngage();
    const SEndOfRowPoint engaged = m_warning.GetEngagePoint();
    ASSERT_TRUE(engaged.m_bValid);
    EXPECT_EQ(engaged.m_SwathNumber, 3);
    EXPECT_DOUBLE_EQ(engaged.m_Heading, kSouth); // the way back
    At(0.0, 100.0, kNorth, 3);
    m_warning.OnDisengage();
    EXPECT_TRUE(m_warning.GetDisengagePoint().m_bValid);
    EXPECT_EQ(m_warning.GetDisengagePoint().m_North, 100.0);

    At(0.0, 120.0, kNorth, 3);
    m_warning.OnEngage();
    EXPECT_FALSE(m_warning.GetDisengagePoint().m_bValid);
    EXPECT_EQ(m_warning.GetEngagePoint().m_North, 10.0);
    EXPECT_FALSE(m_warning.GetPreviousEngagePoint().m_bValid);
    EXPECT_FALSE(m_warning.IsRaised());

    // Once warned, re-engaging on the same swath does not re-arm it.
    At(0.0, 960.0, kNorth, 3);
    ASSERT_EQ(Warnings(), 1);
    m_warning.OnDisengage();
    m_warning.OnEngage();
    EXPECT_TRUE(m_warning.IsRaised());
    At(0.0, 990.0, kNorth, 3);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, ComingBackPastTheNeighbouringEngagePoint)
{
    // Swath 4 runs north at east 0, swath 5 back south at east 20.
    Line(4, 0.0, 1000.0);
    Line(5, 20.0, 1000.0);
    At(0.0, 100.0, kNorth, 4);
    m_warning.OnEngage();
    At(0.0, 600.0, kNorth, 4);
    m_warning.OnDisengage();
    At(20.0, 600.0, kSouth, 5);
    m_warning.OnEngage();
    EXPECT_TRUE(m_warning.GetPreviousEngagePoint().m_bValid);
    EXPECT_EQ(m_warning.GetPreviousEngagePoint().m_SwathNumber, 4);
    EXPECT_TRUE(m_warning.GetPreviousDisengagePoint().m_bValid);

    // The disengage point of swath 4 lies behind: heading away from it.
    // The engage point at north 100 is approached: within sqrt(20^2 + 50^2)
    // = 53.85 m of it (20 m across, 49.9 m along) the warning comes, once.
    At(20.0, 300.0, kSouth, 5);
    At(20.0, 151.0, kSouth, 5); // 54.3 m
    EXPECT_EQ(Warnings(), 0);
    At(20.0, 149.0, kSouth, 5); // 52.9 m
    EXPECT_EQ(Warnings(), 1);
    At(20.0, 120.0, kSouth, 5);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, BothEarlierPointsMayWarnInOneUpdate)
{
    Line(4, 0.0, 1000.0);
    // Engaged heading north at 100, disengaged heading south at 100 (the
    // driver turned round on the spot), then re-engaged on swath 5.
    At(0.0, 100.0, kNorth, 4);
    m_warning.OnEngage();
    At(0.0, 100.0, kSouth, 4);
    m_warning.OnDisengage();
    At(20.0, 400.0, kSouth, 5);
    m_warning.OnEngage();
    At(20.0, 120.0, kSouth, 5);
    EXPECT_EQ(Warnings(), 2);
    EXPECT_TRUE(m_warning.IsRaised());
}

TEST_F(EndOfRowTest, TwoSwathsAwayTheEndOfTheLineCounts)
{
    Line(6, 40.0, 300.0);
    Line(4, 0.0, 1000.0);
    At(0.0, 100.0, kNorth, 4);
    m_warning.OnEngage();
    m_warning.OnDisengage();
    At(40.0, 0.0, kNorth, 6);
    m_warning.OnEngage();
    At(40.0, 200.0, kNorth, 6);
    EXPECT_EQ(Warnings(), 0);
    At(40.0, 260.0, kNorth, 6);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowTest, WithoutAPositionEngagingDoesNothing)
{
    m_warning.OnEngage();
    m_warning.OnDisengage();
    EXPECT_TRUE(m_warning.IsRaised());
    EXPECT_FALSE(m_warning.GetEngagePoint().m_bValid);
    EXPECT_FALSE(m_warning.GetDisengagePoint().m_bValid);
}

// With the system's preferences: the distance setting and the FreeForm
// pattern.
class EndOfRowPreferencesTest : public EndOfRowTest
{
protected:
    void SetUp() override
    {
        CSystem::create();
        ASSERT_NE(g_pPreferences, nullptr);
        EndOfRowTest::SetUp();
    }
    void TearDown() override
    {
        EndOfRowTest::TearDown();
        CSystem::destroy();
    }

    LoggedTempRoot m_root;
};

TEST_F(EndOfRowPreferencesTest, DistanceComesFromTheSetting)
{
    g_pPreferences->m_endOfRowDist.Store(20.0);
    m_warning.Reset(&m_implement);
    EXPECT_EQ(m_warning.GetWarningDistance(), 20.0);
    EXPECT_DOUBLE_EQ(m_warning.GetEngagePointDistance(), std::sqrt(800.0));
    Line(1, 0.0, 400.0);
    At(0.0, 10.0, kNorth, 1);
    m_warning.OnEngage();
    At(0.0, 379.0, kNorth, 1);
    EXPECT_EQ(Warnings(), 0);
    At(0.0, 381.0, kNorth, 1);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(EndOfRowPreferencesTest, FreeFormPatternNeverWarns)
{
    Line(1, 0.0, 400.0);
    Line(4, 0.0, 1000.0);
    for (int pattern : {4, 0}) {
        SCOPED_TRACE(pattern);
        g_pPreferences->m_pattern.Store(pattern);
        m_events.clear();
        m_warning.Reset(&m_implement);
        At(0.0, 10.0, kNorth, 1);
        m_warning.OnEngage();
        At(0.0, 399.0, kNorth, 1); // end of the line
        // Coming back past the engage point on swath 1's neighbour.
        At(0.0, 150.0, kNorth, 4);
        m_warning.OnEngage();
        At(20.0, 30.0, kSouth, 2);
        EXPECT_EQ(Warnings(), pattern == 4 ? 0 : 2);
    }
}

} // namespace
