// The NMEA processing thread on the bus: fixes published from handed-over
// bytes, the no-positions alarm with its suppressions (on the test clock),
// and the stop.

#include "core/Receiver/NMEAProcessingThread.h"

#include "core/Receiver/PortSubscriberThread.h"
#include "core/Bus/ReceiverMessages.h"
#include "ReceiverTestSupport.h"
#include "TestPortClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>

using ReceiverTest::RecordingSubscriber;
using ReceiverTest::WaitFor;
using ReceiverTest::WithChecksum;

namespace {

const std::string kGGA = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n";

// The display alarms and the time setup form as the test sets them.
class TestProcessor : public CNMEAProcessingThread
{
public:
    explicit TestProcessor(int purpose) : CNMEAProcessingThread(purpose) {}
    ~TestProcessor() override { EndProcessing(); }
    std::atomic<int> activeAlarm{0};
    std::atomic<bool> timeSetupOpen{false};

protected:
    int DisplayAlarmState(int alarm) const override { return alarm == activeAlarm.load() ? 1 : 0; }
    bool TimeSetupOpen() const override { return timeSetupOpen.load(); }
};

int AlarmOf(const SThreadedMessagePtr& m)
{
    return m->m_SubType == 1 ? static_cast<SSetAlarmOnMessage*>(m.get())->m_Alarm
                             : static_cast<SSetAlarmOffMessage*>(m.get())->m_Alarm;
}

class ProcessingThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        subscriber.Subscribe(kGPSDataMessage);
        subscriber.Subscribe(kDisplayAlarmMessage);
        subscriber.Start(QThread::NormalPriority);
    }
    // Publishes a marker behind everything a stopped thread published and
    // waits until it has come: the bus delivers in order, so nothing of the
    // thread is still on its way. The marker is no real alarm.
    bool Drain()
    {
        g_Dispatcher.Publish(std::make_shared<SSetAlarmOffMessage>(kMarkerAlarm));
        return WaitFor([&] {
            for (const SThreadedMessagePtr& m : subscriber.Messages())
                if (IsMarker(m))
                    return true;
            return false;
        }, 5000);
    }
    static bool IsMarker(const SThreadedMessagePtr& m)
    {
        return m->m_Type == kDisplayAlarmMessage && m->m_SubType == eDisplayAlarmOff && AlarmOf(m) == kMarkerAlarm;
    }
    static constexpr int kMarkerAlarm = -77;

    // Waits until the thread has run its task count more times.
    static bool TaskRunsPass(const CNMEAProcessingThread& processor, int count)
    {
        const long long until = processor.GetTaskRuns() + count;
        return WaitFor([&] { return processor.GetTaskRuns() >= until; }, 5000);
    }
    CTestPortClock clock;
    RecordingSubscriber subscriber;
};

TEST_F(ProcessingThreadTest, BytesHandedOverInAnyPiecesArePublishedAsFixes)
{
    TestProcessor processor(4);
    processor.StartProcessing();
    const std::string text = kGGA + kGGA + kGGA;
    for (char c : text)
        processor.ReceiveData(&c, 1);
    std::vector<unsigned char> forwarded(kGGA.begin(), kGGA.end());
    processor.ReceiveData(forwarded);
    ASSERT_TRUE(WaitFor([&] { return subscriber.Fixes().size() == 4; }, 3000));
    for (const SGPSData& fix : subscriber.Fixes())
        EXPECT_EQ(fix.m_DataSource, 4);
    EXPECT_EQ(processor.GetName(), "CNMEAProcessingThread");
    EXPECT_EQ(processor.GetDescription(), "NMEA data processing component");
}

TEST_F(ProcessingThreadTest, NoDataRaisesTheNoPositionsAlarmUnlessSuppressed)
{
    struct Case { bool viaSteering; bool timeSetup; int active; bool raised; };
    const Case cases[] = {
        {false, false, 0, true},  // raised
        {false, true, 0, false},  // the time setup form is open
        {false, false, 1, false}, // already active
        {true, false, 0, false},  // positions come through the steering controller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.viaSteering << c.timeSetup << c.active);
        subscriber.Clear();
        TestProcessor processor(1);
        processor.SetPositionsViaSteeringController(c.viaSteering);
        processor.timeSetupOpen = c.timeSetup;
        processor.activeAlarm = c.active;
        processor.SetDataTimeouts(60, 40);
        processor.StartProcessing();
        ASSERT_TRUE(TaskRunsPass(processor, 2));
        EXPECT_EQ(subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn), 0u); // not yet
        clock.Advance(61);
        ASSERT_TRUE(TaskRunsPass(processor, 2));
        if (c.raised) {
            EXPECT_TRUE(WaitFor([&] { return subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn) > 0; }, 2000));
        }
        processor.EndProcessing();
        ASSERT_TRUE(Drain());
        const std::size_t raised = subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn);
        if (c.raised) {
            EXPECT_GE(raised, 1u);
            for (const SThreadedMessagePtr& m : subscriber.Messages()) {
                if (!IsMarker(m)) {
                    EXPECT_EQ(AlarmOf(m), 1);
                }
            }
        } else {
            EXPECT_EQ(raised, 0u);
        }
    }
}

TEST_F(ProcessingThreadTest, DataClearsTheMatchingAlarmWhichStaysThroughSilenceUntilDataComesAgain)
{
    // The alarm is raised while no data comes (by this thread, or by the
    // steering controller's manager for its link): data clears it, a
    // minute of silence must never, the next GGA again does.
    struct Case { bool viaSteering; int purpose; int alarm; };
    const Case cases[] = {{false, 1, 1}, {true, 1, 2}, {true, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alarm);
        subscriber.Clear();
        TestProcessor processor(c.purpose);
        processor.SetPositionsViaSteeringController(c.viaSteering);
        processor.activeAlarm = c.alarm;
        processor.StartProcessing();
        processor.ReceiveData(kGGA.data(), static_cast<int>(kGGA.size()));
        ASSERT_TRUE(WaitFor([&] { return subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOff) > 0; }, 2000));

        // The data stops; past the time-out the alarm is up again.
        processor.activeAlarm = 0;
        clock.Advance(CNMEAProcessingThread::kFixTimeoutMs + 1);
        ASSERT_TRUE(TaskRunsPass(processor, 2));
        processor.activeAlarm = c.alarm;
        const std::size_t cleared = subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOff);
        for (int ms = 0; ms < 60000; ms += 1000) {
            clock.Advance(1000);
            ASSERT_TRUE(TaskRunsPass(processor, 1));
        }
        ASSERT_TRUE(TaskRunsPass(processor, 2));
        EXPECT_EQ(subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOff), cleared);

        processor.ReceiveData(kGGA.data(), static_cast<int>(kGGA.size()));
        ASSERT_TRUE(WaitFor([&] { return subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOff) > cleared; }, 2000));
        processor.EndProcessing();
        ASSERT_TRUE(Drain());
        for (const SThreadedMessagePtr& m : subscriber.Messages())
            if (m->m_Type == kDisplayAlarmMessage && !IsMarker(m)) {
                // Only this thread's own alarm is ever raised (when not via
                // steering); only the matching one is cleared.
                EXPECT_EQ(AlarmOf(m), m->m_SubType == eDisplayAlarmOn ? 1 : c.alarm);
            }
    }
}

TEST_F(ProcessingThreadTest, AGGAShortensTheTimeOutAndStoppingRestoresIt)
{
    TestProcessor processor(1);
    processor.SetPositionsViaSteeringController(false);
    processor.SetDataTimeouts(400, 60);
    processor.StartProcessing();
    // Before any GGA the long time-out holds.
    clock.Advance(150);
    ASSERT_TRUE(TaskRunsPass(processor, 2));
    EXPECT_EQ(subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn), 0u);
    processor.ReceiveData(kGGA.data(), static_cast<int>(kGGA.size()));
    ASSERT_TRUE(WaitFor([&] { return subscriber.Fixes().size() == 1; }, 2000));
    // After it, the short one.
    clock.Advance(61);
    EXPECT_TRUE(WaitFor([&] { return subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn) > 0; }, 2000));
    processor.EndProcessing();
    EXPECT_TRUE(processor.IsStopped());

    // Bytes left in the buffer at the stop are gone; the long time-out is back.
    subscriber.Clear();
    processor.ReceiveData(kGGA.data(), static_cast<int>(kGGA.size()));
    processor.EndProcessing();
    processor.StartProcessing();
    clock.Advance(150);
    ASSERT_TRUE(TaskRunsPass(processor, 2));
    EXPECT_TRUE(subscriber.Fixes().empty());
    EXPECT_EQ(subscriber.Count(kDisplayAlarmMessage, eDisplayAlarmOn), 0u);
}

// A receiver that sends its VTG after the GGA: the thread publishes each
// GGA with its own epoch's course once the VTG came; a GGA whose VTG does
// not come goes out after the parser's wait on the port clock, by the task.
TEST_F(ProcessingThreadTest, AGGAGoesOutWithItsOwnVTGOrAfterTheWait)
{
    TestProcessor processor(1);
    processor.StartProcessing();
    auto epoch = [](int second, bool withVTG) {
        char gga[96], vtg[64];
        std::snprintf(gga, sizeof gga, "GPGGA,1000%02d.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", second);
        std::snprintf(vtg, sizeof vtg, "GPVTG,%d.0,T,,M,1.0,N,%d.0,K,A", 10 * second, second);
        return WithChecksum(gga) + "\r\n" + (withVTG ? WithChecksum(vtg) + "\r\n" : std::string());
    };
    for (int s = 1; s <= 4; ++s) {
        const std::string text = epoch(s, true);
        processor.ReceiveData(text.data(), static_cast<int>(text.size()));
        ASSERT_TRUE(WaitFor([&] { return subscriber.Fixes().size() == static_cast<std::size_t>(s); }, 3000));
    }
    // Learned from the first two: the third and fourth carry their own VTG.
    EXPECT_NEAR(subscriber.Fixes()[2].m_Heading, 30.0 * M_PI / 180.0, 1e-9);
    EXPECT_NEAR(subscriber.Fixes()[3].m_Heading, 40.0 * M_PI / 180.0, 1e-9);
    EXPECT_DOUBLE_EQ(subscriber.Fixes()[3].m_Speed, 4.0);

    const std::string alone = epoch(5, false);
    processor.ReceiveData(alone.data(), static_cast<int>(alone.size()));
    ASSERT_TRUE(TaskRunsPass(processor, 3));
    EXPECT_EQ(subscriber.Fixes().size(), 4u) << "waiting for its VTG";
    clock.Advance(CNMEASentenceParser::kVTGWaitMs);
    ASSERT_TRUE(WaitFor([&] { return subscriber.Fixes().size() == 5; }, 3000));
    EXPECT_DOUBLE_EQ(subscriber.Fixes()[4].m_Time, 10 * 3600 + 5.0);
}

TEST_F(ProcessingThreadTest, AStalledTaskBoundsTheReceiveBuffer)
{
    TestProcessor processor(1);
    // Not started: nobody drains the buffer.
    const std::string block(4096, 'x');
    for (int i = 0; i < 100; ++i)
        processor.ReceiveData(block.data(), static_cast<int>(block.size()));
    processor.ReceiveData(kGGA.data(), static_cast<int>(kGGA.size()));
    // The GGA came after the buffer was full: it was dropped, not kept.
    processor.DoTask();
    EXPECT_EQ(processor.CurrentFix().m_FixCounter, 0);
    // Taken out by the task, the buffer has room again.
    processor.ReceiveData(kGGA.data(), static_cast<int>(kGGA.size()));
    processor.DoTask();
    EXPECT_NE(processor.CurrentFix().m_FixCounter, 0);
    EXPECT_EQ(processor.CurrentFix().m_NMEAQuality, 1);
}

class RecordingReceiver : public CPortDataReceiver
{
public:
    void ReceiveData(const char* data, int count) override { got.append(data, static_cast<std::size_t>(count)); }
    std::string got;
};

TEST(PortDataPairForwarder, PassesEachBlockToTheConsumersThatAreSet)
{
    CPortDataPairForwarder forwarder;
    forwarder.ReceiveData("dropped", 7);
    RecordingReceiver first, second;
    forwarder.SetReceivers(&first, nullptr);
    forwarder.ReceiveData("ab", 2);
    forwarder.SetReceivers(nullptr, &second);
    forwarder.ReceiveData("cd", 2);
    forwarder.SetReceivers(&first, &second);
    forwarder.ReceiveData("ef", 2);
    EXPECT_EQ(first.got, "abef");
    EXPECT_EQ(second.got, "cdef");
}

class SomeReceiver : public CReceiverController
{
public:
    SomeReceiver() : CReceiverController(8) {}
    QString GetName() override { return "SomeReceiver"; }
    bool IsReady() override { return true; }
};

TEST(ReceiverController, TypeKindAndTheBaseBehaviour)
{
    SomeReceiver receiver;
    EXPECT_EQ(receiver.GetType(), 3);
    EXPECT_EQ(receiver.GetKind(), 8);
    EXPECT_TRUE(receiver.Start());
    EXPECT_TRUE(receiver.Stop());
    EXPECT_EQ(receiver.GetStatusText(), "Some Controller");
    EXPECT_DOUBLE_EQ(receiver.GetAntennaHeightOffset(), 0.0);
}

} // namespace
