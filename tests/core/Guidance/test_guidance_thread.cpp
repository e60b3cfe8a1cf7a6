// The guidance thread driven step by step: its messages handled and its
// task run by the test, on a clock the test moves, with the system object
// (preferences, configuration) behind it and the thread's services replaced
// by the test's own.

#include "GuidanceTestSupport.h"

#include "core/Field/Field.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/NMEASentenceParser.h"
#include "core/System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace GuidanceTest;

namespace {

const LLAPoint kOrigin = {51.5, -1.25, 80.0};

class GuidanceThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        g_pPreferences->m_steerline.Set(false);
        InstallServices();
        FPL_ltp_clear_origin();
        FPL_ltp_set_origin(kOrigin);
        m_thread = std::make_unique<CGuidanceThread>(&m_manager, 10);
        m_thread->SetPublisher([this](const SThreadedMessagePtr& m) { m_sink(m); });
    }
    void TearDown() override
    {
        m_thread.reset();
        GuidanceServices::Uninstall();
        CSystem::destroy();
    }

    void InstallServices()
    {
        SGuidanceServices services;
        services.gpsReceiverCount = [this] { return m_receivers; };
        services.currentImplement = [this] { return m_implement; };
        services.isPluginActive = [](int) { return false; };
        services.field = [this] { return &m_field; };
        GuidanceServices::Install(services);
    }

    // The states a field passes through on its way to guidance.
    void DefineField()
    {
        m_thread->Handle(State(eNoField));
        m_thread->Handle(State(eCreatingField));
        m_thread->Handle(State(eFieldDefined));
    }

    // One fix in, one task step.
    void Step(const SGPSData& fix)
    {
        SGPSData timed = fix;
        if (timed.m_Time == 0.0)
            timed.m_Time = (m_seconds += 1.0);
        m_thread->Handle(Fix(timed));
        m_thread->DoTask();
    }

    std::shared_ptr<const SNavDataMessage> LastNav()
    {
        const auto nav = m_sink.Nav();
        return nav.empty() ? nullptr : nav.back();
    }

    LoggedTempRoot m_root{14};
    CStepClock m_clock;
    CSink m_sink;
    CGuidanceManager m_manager;
    CField m_field;
    CImplement m_implement;
    int m_receivers = 1;
    double m_seconds = 36000.0;
    std::unique_ptr<CGuidanceThread> m_thread;
};

TEST_F(GuidanceThreadTest, TwoReceiversMakeAnEpochOfOneFixEachAndAGapFromAnotherSourceStartsANewOne)
{
    m_receivers = 2;
    DefineField();
    ASSERT_EQ(m_thread->PositionsToGather(), 2);
    EXPECT_EQ(m_thread->PositionMode(), CGuidanceThread::ePositionTwoReceivers);

    struct Row {
        const char* what;
        int source;
        qint64 advanceMs;
        size_t navAfter; // navigation messages published so far
    } rows[] = {
        {"vehicle alone waits", 1, 0, 0},
        {"implement 20 ms later completes the epoch", 4, 20, 1},
        {"vehicle of the next epoch waits", 1, 80, 1},
        {"implement 150 ms later starts a new epoch", 4, 150, 1},
        {"vehicle right after completes it", 1, 10, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_clock.Advance(r.advanceMs);
        Step(FixAt(1.0, 2.0, 0.0, 0.0, 5.0, 2, r.source));
        EXPECT_EQ(m_sink.Nav().size(), r.navAfter);
    }
}

TEST_F(GuidanceThreadTest, LevelZeroKeepsTheLastGoodPositionAndOnlyGuidanceInAFieldAfterAGoodFixIsNotNull)
{
    // Before any field: every record null, whatever the fix.
    m_thread->Handle(State(eNoField));
    Step(FixAt(3.0, 4.0, 0.0, 0.0, 5.0, 2));
    ASSERT_NE(LastNav(), nullptr);
    EXPECT_TRUE(AllNull(*LastNav()->m_pNavParam));

    DefineField();
    LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
    // A first fix without a position quality (raw 0): still null guidance.
    Step(FixAt(2.0, 10.0, 0.0, 0.0, 5.0, 0));
    EXPECT_TRUE(AllNull(*LastNav()->m_pNavParam));
    EXPECT_EQ(LastNav()->m_pVehicleGPSData->m_QualityLevel, 0);

    Step(FixAt(2.0, 20.0, 0.0, 0.0, 5.0, 2));
    EXPECT_FALSE(AllNull(*LastNav()->m_pNavParam));
    EXPECT_EQ(LastNav()->m_pVehicleGPSData->m_GPSQuality, eGPSQualityDGPS);

    // A fix of level 0 somewhere else: the published position is the last good one.
    Step(FixAt(40.0, 60.0, 0.0, 0.0, 5.0, 0));
    const ENUPoint shown = LastNav()->m_pVehicleGPSData->m_Position.GetENU();
    EXPECT_NEAR(shown.east, 2.0, 1e-6);
    EXPECT_NEAR(shown.north, 20.0, 1e-6);

    // Leaving the field: null again.
    m_thread->Handle(State(eClosingField));
    Step(FixAt(2.0, 30.0, 0.0, 0.0, 5.0, 2));
    EXPECT_TRUE(AllNull(*LastNav()->m_pNavParam));
}

// A fix without a position quality is published at the last good position
// with the time that position was measured at, and so is the no-GPS record
// of a silent receiver: nothing downstream sees a position with a time it
// was not measured at (the next good fix would look like a jump).
TEST_F(GuidanceThreadTest, AFixWithoutAPositionQualityKeepsTheLastGoodPositionWithItsTime)
{
    DefineField();
    LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
    SGPSData good = FixAt(2.0, 20.0, 0.0, 0.0, 10.0, 2, 1, 36001.0);
    good.m_Date = 20260315;
    Step(good);
    for (double t : {36001.2, 36001.4, 36001.6}) {
        SCOPED_TRACE(t);
        SGPSData bad = FixAt(2.0, 20.0 + (t - 36001.0) * 3.0, 0.0, 0.0, 10.0, 0, 1, t);
        bad.m_Date = 20260316;
        Step(bad);
        const SGPSData& shown = *LastNav()->m_pVehicleGPSData;
        EXPECT_NEAR(shown.m_Position.GetENU().north, 20.0, 1e-6);
        EXPECT_DOUBLE_EQ(shown.m_Time, 36001.0);
        EXPECT_EQ(shown.m_Date, 20260315);
        EXPECT_DOUBLE_EQ(LastNav()->m_pImplementGPSData->m_Time, 36001.0);
    }
    Step(FixAt(2.0, 22.4, 0.0, 0.0, 10.0, 2, 1, 36001.8));
    EXPECT_DOUBLE_EQ(LastNav()->m_pVehicleGPSData->m_Time, 36001.8);
    EXPECT_LT(LastNav()->m_pVehicleGPSData->m_Speed, 12.0) << "3 m/s over the loss, not 2.4 m in 0.2 s";

    Step(FixAt(2.0, 30.0, 0.0, 0.0, 10.0, 0, 1, 36002.0));
    m_clock.Advance(5000);
    m_thread->DoTask();
    const SGPSData& none = *LastNav()->m_pVehicleGPSData;
    EXPECT_EQ(none.m_GPSQuality, eGPSQualityNoGPS);
    EXPECT_NEAR(none.m_Position.GetENU().north, 22.4, 1e-6);
    EXPECT_DOUBLE_EQ(none.m_Time, 36001.8);
}

// The demo drive, parsed as the receiver's port gives it, into the thread
// fix by fix: across the drive's 3 s loss of fix the vehicle keeps the
// speed it drives (8 to 12 km/h), not the 119.64 km/h of a 9.6 m "jump"
// in 0.2 s.
TEST_F(GuidanceThreadTest, TheDemoDrivesLossOfFixKeepsTheVehiclesSpeed)
{
    std::ifstream in(PELVAN_DEMO_DRIVE, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    ASSERT_FALSE(log.empty()) << PELVAN_DEMO_DRIVE;

    class CFeed : public INMEAParserListener
    {
    public:
        explicit CFeed(std::function<void(const SGPSData&)> step) : m_step(std::move(step)) {}
        void OnGGAFix(const SGPSData& fix) override { m_step(fix); }
        void OnZDA(int) override {}

    private:
        std::function<void(const SGPSData&)> m_step;
    };
    FPL_ltp_clear_origin();
    DefineField();
    int fixes = 0, lost = 0;
    CFeed feed([&](const SGPSData& fix) {
        m_clock.Advance(200);
        Step(fix);
        ++fixes;
        const SGPSData& vehicle = *LastNav()->m_pVehicleGPSData;
        if (fix.m_NMEAQuality == kNMEAQualityInvalid) {
            ++lost;
        } else if (fixes > 10) {
            EXPECT_LT(vehicle.m_Speed, 13.0) << "at " << fix.m_Time;
        }
    });
    CNMEASentenceParser parser;
    parser.SetListener(&feed);
    parser.SetPurpose(1);
    parser.Feed(log.data(), static_cast<int>(log.size()));
    EXPECT_GT(fixes, 3000);
    EXPECT_EQ(lost, 15);
}

TEST_F(GuidanceThreadTest, PublishedCrossTrackIsTheNegatedMeanOfTheLastTenAndANullEmptiesTheRing)
{
    DefineField();
    LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
    // Northbound, k metres right of the line: the library gives +k.
    for (int k = 1; k <= 10; ++k)
        Step(FixAt(static_cast<double>(k), 10.0 * k, 0.0, 0.0, 8.0, 2));
    EXPECT_NEAR(LastNav()->m_CrossTrackError, -5.5, 1e-6);
    EXPECT_NEAR(LastNav()->m_pNavParam->LookAheadXTE, -5.5, 1e-6);
    // An eleventh value pushes the first one out.
    Step(FixAt(11.0, 110.0, 0.0, 0.0, 8.0, 2));
    EXPECT_NEAR(LastNav()->m_CrossTrackError, -6.5, 1e-6);

    // No swath to guide along: a null value, and the ring starts afresh.
    FPL_SetCurrentSwathId({0, eSwathNone});
    Step(FixAt(3.0, 120.0, 0.0, 0.0, 8.0, 2));
    EXPECT_GT(LastNav()->m_CrossTrackError, 1e307);
    ASSERT_EQ(FPL_SetCurrentSwath({0, eSwathMain}).kind, eSwathMain);
    Step(FixAt(3.0, 130.0, 0.0, 0.0, 8.0, 2));
    EXPECT_NEAR(LastNav()->m_CrossTrackError, -3.0, 1e-6);
}

TEST_F(GuidanceThreadTest, AnEngagedSteeringControllerGivesItsOwnCrossTrackFromTheNextMessageOn)
{
    DefineField();
    LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
    Step(FixAt(2.0, 10.0, 0.0, 0.0, 8.0, 2));
    EXPECT_NEAR(LastNav()->m_CrossTrackError, -2.0, 1e-6);

    SSX_GuidanceInfo info;
    info.ROXTE = 0.37;
    info.ROMeasSteeringAngleScaled = 4.5f;
    const auto guidance = std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, info);
    m_thread->Handle(guidance); // not engaged yet: the value is not taken
    Step(FixAt(2.0, 20.0, 0.0, 0.0, 8.0, 2));
    EXPECT_NEAR(LastNav()->m_CrossTrackError, -2.0, 1e-6);
    EXPECT_FLOAT_EQ(LastNav()->m_SteeringAngle, 4.5f);

    SSX_StatusInfo status;
    status.m_StatusWord0 = kSX_Steering;
    status.m_StatusWord1 = kSX_Steering;
    m_thread->Handle(std::make_shared<SSX_StatusInfoMessage>(kSteeringInfoMessage, eSX_StatusInfo, 1, status));
    m_thread->Handle(guidance);
    Step(FixAt(2.0, 30.0, 0.0, 0.0, 8.0, 2));
    EXPECT_DOUBLE_EQ(LastNav()->m_CrossTrackError, 0.37);
    EXPECT_TRUE(LastNav()->m_bVehicleGuidanceActive);

    // Disengaged: the display's own value again.
    status.m_StatusWord0 = 1;
    m_thread->Handle(std::make_shared<SSX_StatusInfoMessage>(kSteeringInfoMessage, eSX_StatusInfo, 1, status));
    Step(FixAt(2.0, 40.0, 0.0, 0.0, 8.0, 2));
    EXPECT_LT(LastNav()->m_CrossTrackError, 0.0);
}

TEST_F(GuidanceThreadTest, AtWalkingSpeedWithoutTheSteeringReceiverTheCourseIsKept)
{
    // Outside a field the receiver's course is not filtered by guidance.
    m_thread->Handle(State(eNoField));
    struct Row {
        double kmh, course, published;
    } rows[] = {
        {8.0, 0.5, 0.5},      // moving: the receiver's course
        {1.609344, 2.0, 0.5}, // at 1 mph: the previous course stays
        {0.3, -1.0, 0.5},     //
        {1.7, 1.0, 1.0},      // faster again: the new course
    };
    double north = 0.0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kmh);
        north += 5.0;
        Step(FixAt(0.0, north, 0.0, r.course, r.kmh, 2));
        EXPECT_NEAR(m_thread->VehicleGPS().m_Heading, r.published, 1e-9);
    }
}

TEST_F(GuidanceThreadTest, WithoutAnImplementReceiverATowedImplementFollowsTheHitchModel)
{
    m_implement.setMountType(CImplement::eTowedMount);
    m_implement.setAntennaFrontBackOffset(-6.0);
    DefineField();
    // North along east 0, then a right turn to the east.
    double east = 0.0, north = 0.0;
    for (int i = 0; i < 20; ++i) {
        north += 1.0;
        Step(FixAt(east, north, 0.0, 0.0, 8.0, 2));
    }
    ENUPoint implement = LastNav()->m_pImplementGPSData->m_Position.GetENU();
    EXPECT_NEAR(implement.east, 0.0, 0.05);
    EXPECT_NEAR(implement.north, north - 6.0, 0.05);
    EXPECT_NEAR(std::remainder(LastNav()->m_pImplementGPSData->m_Heading, kFPLTwoPi), 0.0, 0.01);

    for (int i = 0; i < 3; ++i) {
        east += 1.0;
        Step(FixAt(east, north, 0.0, kFPLHalfPi, 8.0, 2));
    }
    implement = LastNav()->m_pImplementGPSData->m_Position.GetENU();
    // A towed implement lags behind the turn: it is not yet on the line
    // 6 m west of the vehicle where a rigid one would be...
    EXPECT_GT(std::hypot(implement.east - (east - 6.0), implement.north - north), 1.0);
    // ... but it stays 6 m behind the hitch.
    EXPECT_NEAR(std::hypot(implement.east - east, implement.north - north), 6.0, 0.1);
}

TEST_F(GuidanceThreadTest, AFixedImplementSitsRigidlyAtItsOffset)
{
    m_implement.setMountType(CImplement::eFixedMount);
    m_implement.setAntennaFrontBackOffset(-3.0);
    DefineField();
    Step(FixAt(0.0, 10.0, 0.0, 0.0, 8.0, 2));
    Step(FixAt(1.0, 10.0, 0.0, kFPLHalfPi, 8.0, 2));
    const ENUPoint implement = LastNav()->m_pImplementGPSData->m_Position.GetENU();
    EXPECT_NEAR(implement.east, -2.0, 0.01);
    EXPECT_NEAR(implement.north, 10.0, 0.01);
}

TEST_F(GuidanceThreadTest, ASilentReceiverShowsNoGPSOnTimeWithoutWaitingForAFix)
{
    DefineField();
    Step(FixAt(2.0, 10.0, 0.0, 0.0, 8.0, 2));
    const size_t before = m_sink.Nav().size();
    m_clock.Advance(1500);
    m_thread->DoTask();
    EXPECT_EQ(m_sink.Nav().size(), before) << "1500 ms is not yet a time-out";
    m_clock.Advance(1);
    m_thread->DoTask();
    ASSERT_EQ(m_sink.Nav().size(), before + 1);
    const SGPSData& v = *LastNav()->m_pVehicleGPSData;
    EXPECT_EQ(v.m_GPSQuality, eGPSQualityNoGPS);
    EXPECT_EQ(v.m_QualityLevel, 0);
    EXPECT_EQ(v.m_Speed, 0.0);
    EXPECT_EQ(v.m_CorrectionAge, 999.0);
    EXPECT_EQ(v.m_NumSatellites, 0);
    EXPECT_NEAR(v.m_Position.GetENU().north, 10.0, 1e-6) << "at the last good position";
    // The controllers see it too (a new sequence number, no GPS).
    const SGPSData controllers = CGuidanceThread::GetImplementGPSData();
    EXPECT_EQ(controllers.m_GPSQuality, eGPSQualityNoGPS);
    // Once, not on every step.
    m_clock.Advance(500);
    m_thread->DoTask();
    EXPECT_EQ(m_sink.Nav().size(), before + 1);
    // The next fix ends it.
    Step(FixAt(2.0, 12.0, 0.0, 0.0, 8.0, 2));
    EXPECT_EQ(LastNav()->m_pVehicleGPSData->m_GPSQuality, eGPSQualityDGPS);
}

TEST_F(GuidanceThreadTest, TheFieldFlagGoesOnEveryStateButFieldDefinedSoThatAClosingNeverHangs)
{
    for (int state : {int(eClosingField), int(eNoField), int(eStartingUp), int(eShuttingDown)}) {
        SCOPED_TRACE(state);
        DefineField();
        ASSERT_TRUE(m_thread->IsFieldDefined());
        m_thread->Handle(State(state));
        EXPECT_FALSE(m_thread->IsFieldDefined());
    }
}

// A value the state machine never enters (5, or one out of range) arriving
// in a defined field leaves it defined, with its pattern.
TEST_F(GuidanceThreadTest, AValueThatIsNoStateLeavesTheDefinedFieldAndItsPatternAlone)
{
    for (int value : {5, 7, -1}) {
        SCOPED_TRACE(value);
        DefineField();
        LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
        m_thread->Handle(State(value));
        EXPECT_TRUE(m_thread->IsFieldDefined());
        EXPECT_TRUE(_fpl_Field.PatternDefined);
        EXPECT_NE(FPL_GetPattern(), 19);
    }
}

TEST_F(GuidanceThreadTest, SteeringResyncAtMostEveryNineSecondsHeadlandsAsTenThousandPlusNoneWhileDefining)
{
    DefineField();
    LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
    SSX_StatusInfo idle;
    idle.m_StatusWord0 = 1; // present, not steering
    const auto status = std::make_shared<SSX_StatusInfoMessage>(kSteeringInfoMessage, eSX_StatusInfo, 1, idle);
    auto resyncs = [this] { return m_sink.Of(kOperationEventMessage, eOpSelectSwath); };

    m_thread->Handle(status);
    ASSERT_EQ(resyncs().size(), 1u) << "the first status asks at once";
    EXPECT_EQ(std::static_pointer_cast<SSingleIntMessage>(resyncs()[0])->m_nValue, 0);
    m_clock.Advance(9000);
    m_thread->Handle(status);
    EXPECT_EQ(resyncs().size(), 1u) << "not within 9 s";
    m_clock.Advance(1);
    FPL_SetCurrentSwathId({2, eSwathHeadland});
    m_thread->Handle(status);
    ASSERT_EQ(resyncs().size(), 2u);
    EXPECT_EQ(std::static_pointer_cast<SSingleIntMessage>(resyncs()[1])->m_nValue, 10002);

    m_manager.SetDefiningPattern(true);
    m_clock.Advance(20000);
    m_thread->Handle(status);
    EXPECT_EQ(resyncs().size(), 2u) << "never while a line is being defined";
    m_manager.SetDefiningPattern(false);
    idle.m_StatusWord0 = kSX_NoState;
    m_thread->Handle(std::make_shared<SSX_StatusInfoMessage>(kSteeringInfoMessage, eSX_StatusInfo, 1, idle));
    EXPECT_EQ(resyncs().size(), 2u) << "nor without a controller state";
}

// Five minutes of a controller that does not steer: the swath is handed
// to it every 9 s, the log says so once when that starts and once when it
// ends (the controller steers), and again when it starts anew.
TEST_F(GuidanceThreadTest, TheSteeringResyncIsLoggedOnceWhenItStartsAndOnceWhenItEnds)
{
    DefineField();
    LayLine({0.0, 0.0, 0.0}, 0.0, 500.0);
    auto status = [](int word0) {
        SSX_StatusInfo record;
        record.m_StatusWord0 = word0;
        return std::make_shared<SSX_StatusInfoMessage>(kSteeringInfoMessage, eSX_StatusInfo, 1, record);
    };
    auto count = [this](const std::string& text) {
        const std::string log = m_root.logText();
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    const std::string started = "Attempting to re-sync swath guidance with Rudmar.";
    const std::string ended = "Swath guidance re-sync with Rudmar ended: the controller steers.";
    struct Row {
        const char* what;
        int word0;     // the status the controller reports, once a second
        int seconds;
        std::size_t resyncs, starts, ends; // totals after the row
    } rows[] = {
        // More than 9 s apart: every tenth status.
        {"five minutes not steering", 1, 300, 30, 1, 0},
        {"steering", kSX_Steering, 60, 30, 1, 1},
        {"not steering again", 1, 20, 32, 2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < r.seconds; ++i) {
            m_thread->Handle(status(r.word0));
            m_clock.Advance(1000);
        }
        EXPECT_EQ(m_sink.Of(kOperationEventMessage, eOpSelectSwath).size(), r.resyncs);
        EXPECT_EQ(count(started), r.starts);
        EXPECT_EQ(count(ended), r.ends);
    }
}

TEST_F(GuidanceThreadTest, TheQualityFollowsTheReceiversCorrectionTypeAndTheTextsAreServed)
{
    DefineField();
    SGPSConfigurationInfo info;
    info.m_SelectedCorrectionType = 1; // Auto
    m_thread->Handle(std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, info));
    Step(FixAt(2.0, 10.0, 0.0, 0.0, 8.0, 1));
    EXPECT_EQ(LastNav()->m_pVehicleGPSData->m_GPSQuality, eGPSQualityNoCorrections);
    EXPECT_EQ(LastNav()->m_pVehicleGPSData->m_QualityLevel, 3);
    EXPECT_GT(LastNav()->m_pVehicleGPSData->m_CorrectionAge, 1e307);

    QString text;
    CGPSStatusAssociation().GetQualityText(eGPSQualityDGPS, text);
    EXPECT_EQ(text, "DGPS");
}

} // namespace

namespace {

TEST_F(GuidanceThreadTest, ADropFromRTKFixedToFloatShowsTheDegradedNoticeAndTheReturnClosesIt)
{
    DefineField();
    auto boxes = [this](int subType) { return m_sink.Of(kMessageBoxMessage, subType); };
    struct Row {
        int raw;
        size_t shown, closed;
    } rows[] = {
        {4, 0, 0}, // RTK fixed: the first fix, nothing, and the notice is armed
        {5, 1, 0}, // float: the first drop is shown like every later one
        {4, 1, 1}, // fixed again: the box is closed
        {5, 2, 1}, // float: shown
        {4, 2, 2}, // fixed: closed
    };
    double north = 0.0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.raw);
        north += 2.0;
        Step(FixAt(0.0, north, 0.0, 0.0, 8.0, r.raw));
        EXPECT_EQ(boxes(0).size(), r.shown);
        EXPECT_EQ(boxes(1).size(), r.closed);
    }
    auto shown = std::static_pointer_cast<SMessageBoxDataMessage>(boxes(0)[0]);
    ASSERT_TRUE(shown->m_pRequest);
    EXPECT_EQ(shown->m_pRequest->m_Heading, "Degraded GPS: RTK Float");
    EXPECT_EQ(shown->m_pRequest->m_nRequestId, 57425);
}

} // namespace
