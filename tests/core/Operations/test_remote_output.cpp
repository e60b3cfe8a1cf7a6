// The remote output pin as the board layer reports it: distance-based marks
// along a straight A-B line, time-based pulses on the monotonic clock,
// "When Engaged", the writes SetRemoteOutput spares, and the high-VDOP
// warning with the levelling controller's automatic mode.

#include "TrackTestSupport.h"

#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"

#include <cmath>
#include <regex>

using namespace TrackTest;

namespace {

constexpr qint64 kTaskMs = 10;
constexpr qint64 kFixMs = 100;

} // namespace

class RemoteOutputTest : public TrackFixture
{
protected:
    void SetUp() override
    {
        TrackFixture::SetUp();
        // A straight A-B line due north from the plane's origin.
        FPL_ScopedLock lock;
        _fpl_Field.Pattern = 0;
        _fpl_Field.PointA = ENUPoint{0.0, 0.0, 0.0};
        _fpl_Field.PointB = ENUPoint{0.0, 100.0, 0.0};
        _fpl_Field.ABFlags = 3;
    }

    void Configure(int type, double interval = 1.0, double duration = 0.1, double period = 10.0)
    {
        m_preferences->m_remoteOutputType.Set(type);
        m_preferences->m_distanceBasedInterval.Set(interval);
        m_preferences->m_duration.Set(duration);
        m_preferences->m_timeBasedInterval.Set(period);
        CTrackLoggingThread& thread = StartField();
        thread.HandleMessage(std::make_shared<SThreadedMessage>(kOperationEventMessage,
                                                                 CTrackLoggingThread::eEventGuidanceReady));
    }

    // Drives north at speed (m/s) from north0 for the duration, a fix every
    // 100 ms and a task every 10 ms; the clock times (ms from the start) at
    // which the pin went high and low.
    void Drive(double speed, double seconds, double crossTrack = 0.0)
    {
        const int fixes = static_cast<int>(std::lround(seconds * 1000.0 / kFixMs));
        for (int i = 0; i < fixes; ++i) {
            SFixSpec spec;
            spec.north = m_north;
            spec.utc = m_utc;
            spec.speedKmh = std::fabs(speed) * 3.6; // the speed over ground, whichever way
            spec.crossTrack = crossTrack;
            m_thread->HandleMessage(MakeNav(spec));
            for (qint64 t = 0; t < kFixMs; t += kTaskMs) {
                m_thread->RunTask();
                Sample();
                m_clock.Advance(kTaskMs);
                m_elapsed += kTaskMs;
            }
            m_north += speed * kFixMs / 1000.0;
            m_utc += kFixMs / 1000.0;
        }
    }

    // Task periods without fixes.
    void Wait(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += kTaskMs) {
            m_thread->RunTask();
            Sample();
            m_clock.Advance(kTaskMs);
            m_elapsed += kTaskMs;
        }
    }

    void Sample()
    {
        const bool high = KestroHost::IsOut0High();
        if (high != m_high)
            (high ? m_rises : m_falls).push_back(m_elapsed);
        m_high = high;
    }

    double m_north = 0.0;
    double m_utc = 43200.0;
    qint64 m_elapsed = 0;
    bool m_high = false;
    std::vector<qint64> m_rises;
    std::vector<qint64> m_falls;
};

TEST_F(RemoteOutputTest, DistanceMarksPulseEveryIntervalWithConsecutiveIndexes)
{
    Configure(2, 1.0, 0.1);
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
    m_north = 0.3;
    Drive(2.0, 5.0);
    // 10 m in 5 s: a mark at every metre crossed after the first fix.
    ASSERT_GE(m_rises.size(), 9u);
    ASSERT_LE(m_rises.size(), 10u);
    for (std::size_t i = 1; i < m_rises.size(); ++i)
        EXPECT_NEAR(static_cast<double>(m_rises[i] - m_rises[i - 1]), 500.0, 20.0) << i;
    ASSERT_EQ(m_falls.size(), m_rises.size());
    for (std::size_t i = 0; i < m_falls.size(); ++i) {
        EXPECT_GT(m_falls[i] - m_rises[i], 100);
        EXPECT_LE(m_falls[i] - m_rises[i], 100 + 2 * kTaskMs);
    }
    const std::string log = Log();
    const std::regex mark("Marking Point: *(-?[0-9]+)\\( *(-?[0-9]+)\\)");
    std::vector<int> indexes;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), mark); it != std::sregex_iterator(); ++it) {
        const int k = std::stoi((*it)[1]);
        EXPECT_EQ(std::stoi((*it)[2]), k - 1);
        indexes.push_back(k);
    }
    ASSERT_EQ(indexes.size(), m_rises.size());
    for (std::size_t i = 1; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], indexes[i - 1] + 1);
}

TEST_F(RemoteOutputTest, EveryMarkCrossedGetsItsPulseFastOrBackwards)
{
    struct SCase { const char* name; double speed; double start; int marks; };
    // 25 m/s crosses two or three 1 m marks between two fixes; backwards
    // the index falls.
    const SCase cases[] = {{"fast", 25.0, 0.3, 25}, {"backwards", -2.0, 9.7, 10}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_rises.clear();
        m_falls.clear();
        Configure(2, 1.0, 0.01);
        m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
        m_north = c.start;
        Drive(c.speed, c.speed > 5.0 ? 1.0 : 5.0);
        // Logging off: the pulse under way still ends; marks still waiting
        // (two at most at 25 m/s) are dropped.
        m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOff));
        Wait(100);
        EXPECT_GE(static_cast<int>(m_rises.size()), c.marks - 3);
        EXPECT_LE(static_cast<int>(m_rises.size()), c.marks + 2);
        EXPECT_EQ(m_falls.size(), m_rises.size());
        EndField();
    }
}

TEST_F(RemoteOutputTest, ALostFixDoesNotCarryTheLookAheadOnAndOn)
{
    Configure(2, 1.0, 0.01);
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
    m_north = 0.3;
    Drive(2.0, 1.0);
    const std::size_t before = m_rises.size();
    Wait(20000); // no fix for 20 s at 2 m/s: 40 marks if the age were not bounded
    EXPECT_LE(m_rises.size(), before + 2);
}

TEST_F(RemoteOutputTest, NoMarksOffTheLineAndNoneForTheFirstIndexBack)
{
    Configure(2, 1.0, 0.1);
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
    m_north = 0.3;
    Drive(2.0, 2.0, 0.6); // beyond "Within Distance" (0.5 m)
    EXPECT_TRUE(m_rises.empty());
    m_north = 4.6; // back on the line 0.4 m before the 5 m mark
    const qint64 back = m_elapsed;
    Drive(2.0, 1.0);
    ASSERT_FALSE(m_rises.empty());
    // The first pulse is the crossing of 5 m (about 0.2 s on), not the return.
    EXPECT_GE(m_rises.front() - back, 150);
    EXPECT_LE(m_rises.front() - back, 300);
}

TEST_F(RemoteOutputTest, NoDistanceMarksWithoutLoggingOrOnACurve)
{
    Configure(2, 1.0, 0.1);
    Drive(2.0, 2.0); // logging off
    EXPECT_TRUE(m_rises.empty());
    {
        FPL_ScopedLock lock;
        _fpl_Field.Pattern = 1;
    }
    m_thread->HandleMessage(std::make_shared<SThreadedMessage>(kOperationEventMessage,
                                                             CTrackLoggingThread::eEventGuidanceReady));
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
    Drive(2.0, 2.0);
    EXPECT_TRUE(m_rises.empty());
}

TEST_F(RemoteOutputTest, TimePulsesRepeatAfterTheirIntervalAcrossMidnight)
{
    // The wall clock passes midnight during the drive: pulses run on the
    // monotonic clock and neither stick nor fire early.
    SetWallClock(QDateTime(QDate(2026, 12, 27), QTime(23, 59, 55), Qt::OffsetFromUTC, 0));
    Configure(1, 1.0, 0.1, 10.0);
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
    Wait(31000);
    ASSERT_EQ(m_rises.size(), 4u);
    EXPECT_LE(m_rises[0], 2 * kTaskMs); // at once
    for (std::size_t i = 1; i < m_rises.size(); ++i)
        EXPECT_NEAR(static_cast<double>(m_rises[i] - m_rises[i - 1]), 10100.0, 3.0 * kTaskMs) << i;
    for (std::size_t i = 0; i < m_falls.size(); ++i)
        EXPECT_NEAR(static_cast<double>(m_falls[i] - m_rises[i]), 100.0, 2.0 * kTaskMs) << i;
}

TEST_F(RemoteOutputTest, LoggingOffMidPulseStillEndsThePulseOnTime)
{
    Configure(1, 1.0, 0.1, 10.0);
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOn));
    Wait(50);
    ASSERT_EQ(m_rises.size(), 1u);
    m_thread->HandleMessage(Command(CTrackLoggingThread::eCmdLoggingOff));
    Wait(200);
    ASSERT_EQ(m_falls.size(), 1u);
    EXPECT_NEAR(static_cast<double>(m_falls[0] - m_rises[0]), 100.0, 2.0 * kTaskMs);
    Wait(15000);
    EXPECT_EQ(m_rises.size(), 1u); // logging off: no further pulse
}

TEST_F(RemoteOutputTest, WhenEngagedFollowsEitherSteering)
{
    Configure(4);
    struct Row {
        bool vehicle;
        bool implement;
        bool high;
    };
    const Row rows[] = {{false, false, false}, {true, false, true}, {true, true, true},
                        {false, true, true},   {false, false, false}, {false, true, true}};
    double north = 0.0;
    for (const Row& row : rows) {
        SFixSpec spec;
        spec.north = north;
        spec.utc = 1000.0 + north;
        spec.vehicleSteer = row.vehicle;
        spec.implementSteer = row.implement;
        m_thread->HandleMessage(MakeNav(spec));
        EXPECT_EQ(KestroHost::IsOut0High(), row.high) << row.vehicle << row.implement;
        north += 1.0;
    }
    EndField();
    EXPECT_FALSE(KestroHost::IsOut0High()); // ending the field switches it off
}

TEST(RemoteOutputPin, WritesOnlyChanges)
{
    CTrackLoggingThread::SetRemoteOutput(false);
    KestroHost::Reset();
    struct Row {
        bool value;
        int writes; // board calls made so far
        bool high;
    };
    const Row rows[] = {{false, 0, false}, {true, 1, true}, {true, 1, true}, {false, 2, false}, {false, 2, false}};
    for (const Row& row : rows) {
        CTrackLoggingThread::SetRemoteOutput(row.value);
        EXPECT_EQ(KestroHost::GetOut0WriteCount(), row.writes) << row.value;
        EXPECT_EQ(KestroHost::IsOut0High(), row.high);
        EXPECT_EQ(CTrackLoggingThread::GetRemoteOutput(), row.high);
    }
}

// ---------------------------------------------------------------------------

class HighVdopTest : public TrackFixture
{
protected:
    void SetUp() override
    {
        TrackFixture::SetUp();
        m_levelling.SetCalibrated(true);
        m_levelling.SetDesignLoaded(true);
        CTrackLoggingThread::SServices services;
        services.levellingController = [this]() -> CGDControllerBase* { return m_present ? &m_levelling : nullptr; };
        CTrackLoggingThread::SetServices(services);
    }
    void TearDown() override
    {
        CTrackLoggingThread::SetServices(CTrackLoggingThread::SServices());
        TrackFixture::TearDown();
    }

    CGDControllerBase m_levelling;
    bool m_present = true;
};

TEST_F(HighVdopTest, WarnsOnceARiseAboveTheLevelAndTakesLevellingOutOfAutomatic)
{
    m_preferences->m_vdopWarningLevel.Set(3.0);
    CTrackLoggingThread& thread = StartField();
    struct Row {
        float vdop;
        bool high;
        const char* warning; // empty: none
    };
    const Row rows[] = {{2.5f, false, ""},  {3.5f, true, "High VDOP (3.5)"}, {3.6f, true, ""},
                        {2.0f, false, ""},  {3.2f, true, "High VDOP (3.2)"}, {99.9f, false, ""},
                        {4.23f, true, "High VDOP (4.2)"}};
    double utc = 100.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vdop);
        m_levelling.SetAutoMode(true, 0);
        ASSERT_TRUE(m_levelling.IsAutoMode());
        m_published.clear();
        SFixSpec spec;
        spec.vdop = row.vdop;
        spec.utc = utc;
        utc += 0.1;
        Feed(spec);
        EXPECT_EQ(thread.IsHighVdop(), row.high);
        const auto boxes = Boxes();
        if (*row.warning) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].first, CTrackLoggingThread::eBoxHighVdop);
            EXPECT_EQ(boxes[0].second.toStdString(), row.warning);
            EXPECT_FALSE(m_levelling.IsAutoMode());
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(m_levelling.IsAutoMode());
        }
    }
}

TEST_F(HighVdopTest, NoLevellingControllerNoCheckAndAZeroLevelSwitchesItOff)
{
    m_present = false;
    m_preferences->m_vdopWarningLevel.Set(3.0);
    CTrackLoggingThread& thread = StartField();
    SFixSpec spec;
    spec.vdop = 5.0f;
    spec.utc = 10.0;
    Feed(spec);
    EXPECT_FALSE(thread.IsHighVdop());
    EXPECT_TRUE(Boxes().empty());
    m_present = true;
    m_preferences->m_vdopWarningLevel.Set(0.0);
    spec.utc = 10.1;
    Feed(spec);
    EXPECT_FALSE(thread.IsHighVdop());
    EXPECT_TRUE(Boxes().empty());
}
