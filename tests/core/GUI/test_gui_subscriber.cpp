// The GUI subscriber: which listener hears which bus type and with what, the
// two wake-ups (a navigation record at once, anything else with the
// heartbeat or a queue of four), the shared navigation copy, the statistics
// line and emptying the lists.
#include "core/GUI/GUISubscriber.h"

#include "core/Bus/BusMessageTypes.h"
#include "GuiHarness.h"
#include "core/Bus/NavDataMessage.h"
#include "TempRoot.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

// Publishes messages on the global dispatcher and checks what a started CGUISubscriber hands to
// its listeners. The fixture registers one recording listener for every interface before Start();
// a test then publishes, runs the event loop until an expected call has been recorded, and
// inspects the record. Where timing does not matter, FlushWithQueue() pushes four more core
// messages behind the tested ones, so those four end up at the tail of the call list. The timing
// tests instead let a message wait and compare the delay with the heartbeat.
struct SCall
{
    std::string listener;
    int value;
    qint64 atMs;
};

// One object behind every interface, recording each call.
class CAllListener : public ICoreUIListener,
                     public IViewControlListener,
                     public IStateChangeListener,
                     public IGuidanceListener,
                     public IGPSEventListener,
                     public ISteerlineEventListener,
                     public IOperationEventListener,
                     public IHardwareEventListener,
                     public INotifcationListener,
                     public ISettingChangeListener
{
public:
    // Each listener has its own clock, so atMs values can be compared only within one listener.
    CAllListener() { clock.start(); }

    void OnCoreUIEvent(int value) override { Record("core", value); }
    void OnViewControlEvent(int value) override { Record("view", value); }
    void OnStateChange(const SStateChangeEvent& event) override { Record("state", event.m_nState); }
    void OnGuidanceData(const SNavDataMessage* navData) override
    {
        // The pointer is kept for comparing addresses only. The cross-track value is copied out
        // during the call, so later checks need not read through the pointer.
        navRecords.push_back(navData);
        crossTrack.push_back(navData->m_CrossTrackError);
        // A navigation record is logged with value 0; its content is found in crossTrack at the
        // same position as in navRecords.
        Record("guidance", 0);
    }
    void OnGPSEvent(const SGPSEvent& event) override
    {
        gpsWithConfiguration.push_back(event.HasConfiguration());
        // Stored as a raw pointer, null when the event has no configuration; a test that compares
        // it must keep the message alive itself.
        gpsMessages.push_back(event.GetConfigurationMessage<SThreadedMessage>());
        Record("gps", event.GetType());
    }
    void OnSteerlineEvent(SThreadedMessagePtr message) override
    {
        // Holding the shared pointer keeps the message alive, so its identity can be checked after
        // delivery.
        steerMessages.push_back(message);
        Record("steer", message->m_SubType);
    }
    void OnOperationEvent(const SOperationEvent& event) override
    {
        EXPECT_EQ(event.m_nArgument, 0);
        Record("operation", event.m_nEvent);
    }
    void OnHardwareEvent(const SHardwareEvent& event) override { Record("hardware", event.m_nEvent); }
    void OnNotification(int requestId) override { Record("notification", requestId); }
    void OnSettingChange(int value) override { Record("setting", value); }

    void Record(const char* listener, int value)
    {
        calls.push_back({listener, value, clock.elapsed()});
        // Several listeners can write to one shared list, which gives the order of calls across
        // them; the tag tells them apart.
        if (order)
            order->push_back(tag + ":" + listener);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SCall& call : calls)
            names.push_back(call.listener);
        return names;
    }

    QElapsedTimer clock;
    std::vector<SCall> calls;
    std::string tag;
    // Not owned; while it is null only the listener's own calls are recorded.
    std::vector<std::string>* order = nullptr;
    std::vector<const SNavDataMessage*> navRecords;
    std::vector<double> crossTrack;
    std::vector<bool> gpsWithConfiguration;
    std::vector<const SThreadedMessage*> gpsMessages;
    std::vector<SThreadedMessagePtr> steerMessages;
};

class GUISubscriberTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Registered before Start(), so the listener is in place when the first message can
        // arrive.
        Register(first);
        subscriber.Start();
    }

    // One object goes into all ten lists, so a message that reached two kinds of listener would
    // show up as two calls.
    void Register(CAllListener& listener)
    {
        subscriber.AddCoreUIListener(&listener);
        subscriber.AddViewControlListener(&listener);
        subscriber.AddStateChangeListener(&listener);
        subscriber.AddGuidanceListener(&listener);
        subscriber.AddGPSEventListener(&listener);
        subscriber.AddSteerlineEventListener(&listener);
        subscriber.AddOperationEventListener(&listener);
        subscriber.AddHardwareEventListener(&listener);
        subscriber.AddNotificationListener(&listener);
        subscriber.AddSettingChangeListener(&listener);
    }

    static void Publish(int type, int value)
    {
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(type, value));
    }

    static SThreadedMessagePtr NavRecord(double crossTrack)
    {
        auto record = std::make_shared<SNavDataMessage>();
        record->m_CrossTrackError = crossTrack;
        return record;
    }

    // Four more messages wake the GUI thread at once; messages are delivered
    // in order, so once the last has come every earlier one has.
    void FlushWithQueue()
    {
        // The values run from 1000 to 1003, above the plain values the flushing tests publish, so
        // the last one marks the end of the flush.
        for (int i = 0; i < 4; ++i)
            Publish(kCoreUIMessage, kFlushValue + i);
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(ProcessUntil(
            [this] { return !first.calls.empty() && first.calls.back().value == kFlushValue + 3; }, 5000));
    }

    static const int kFlushValue = 1000;

    int CountOf(const std::string& listener) const
    {
        // The comparison adds 1 or 0.
        int count = 0;
        for (const SCall& call : first.calls)
            count += call.listener == listener;
        return count;
    }

    // Declared before the subscriber and therefore destroyed after it, so the subscriber never
    // outlives this registered listener.
    CAllListener first;
    CGUISubscriber subscriber;
};

} // namespace

TEST_F(GUISubscriberTest, EachTypeReachesItsListeners)
{
    struct SCase
    {
        int type;
        int value;
        const char* listener; // nullptr: nobody
        int heard;
    };
    // Types 6, 7 and 8 all end at the steering listener. For GPS events the value decides too: 7
    // is passed on, while 4 and 12 reach nobody.
    const SCase cases[] = {
        {kCoreUIMessage, 3, "core", 3},
        {kNoticeMessage, 17, "view", 17},
        {kAppStateMessage, eFieldDefined, "state", eFieldDefined},
        {kOperationEventMessage, 16, "operation", 16},
        {kHardwareEventMessage, eHardwareCardDoorOpened, "hardware", eHardwareCardDoorOpened},
        {kSettingChangeMessage, 5, "setting", 5},
        {6, 13, "steer", 13},
        {7, 3, "steer", 3},
        {8, 40, "steer", 40},
        {kGPSEventMessage, 7, "gps", 7},
        {kGPSEventMessage, 4, nullptr, 0},
        {kGPSEventMessage, 12, nullptr, 0},
        {3, 0, nullptr, 0},
        {kKeyCommandMessage, 1, nullptr, 0},
        {kMessageBoxMessage, 2, nullptr, 0},
        {18, 1, nullptr, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        // Needed for the flush as well as for the counts: with the last round's calls left in
        // place, the final value would still be 1003 and the wait would end at once.
        first.calls.clear();
        Publish(c.type, c.value);
        FlushWithQueue();
        // Four calls come from the flush and a fifth from the message under test. When nobody
        // listens only the four remain, and a stray call to any listener would make five.
        ASSERT_EQ(first.calls.size(), c.listener ? 5u : 4u);
        if (c.listener) {
            EXPECT_EQ(first.calls[0].listener, c.listener);
            EXPECT_EQ(first.calls[0].value, c.heard);
        }
    }
}

TEST_F(GUISubscriberTest, ListenersAreCalledInOrderOfRegistrationTwiceWhenTwice)
{
    std::vector<std::string> order;
    CAllListener second;
    first.tag = "first";
    second.tag = "second";
    first.order = &order;
    second.order = &order;
    // The fixture has already registered the first listener, so the list now reads first, second,
    // first.
    subscriber.AddSettingChangeListener(&second);
    subscriber.AddSettingChangeListener(&first);
    Publish(kSettingChangeMessage, 9);
    FlushWithQueue();
    // The flush appends the first listener's core calls to the same list, so only the first three
    // entries are compared.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string> {"first:setting", "second:setting", "first:setting"}));
}

TEST_F(GUISubscriberTest, SettingAloneArrivesWithTheHeartbeat)
{
    // A navigation record goes across at once and restarts the delivery time.
    g_Dispatcher.Publish(NavRecord(0.5));
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("guidance") == 1; }, 2000));
    // Both times are read from the first listener's clock, which makes the difference meaningful.
    const qint64 navAt = first.calls.back().atMs;
    // A single message stays below the queue of four that would wake the GUI thread early.
    Publish(kSettingChangeMessage, 4);
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("setting") == 1; }, 3000));
    const qint64 waited = first.calls.back().atMs - navAt;
    EXPECT_GE(waited, 900) << "not at once";
    EXPECT_LE(waited, CGUISubscriber::kHeartbeatMs + 10 + 400) << "within the heartbeat and a task period";
}

TEST_F(GUISubscriberTest, NavigationRecordGoesAcrossAtOnceAsOneSharedCopy)
{
    CAllListener second;
    subscriber.AddGuidanceListener(&second);
    // Right after a heartbeat-free delivery the next heartbeat is far away.
    g_Dispatcher.Publish(NavRecord(0.25));
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("guidance") == 1; }, 2000));
    // Kept alive through the comparison below; otherwise its memory could be reused and the
    // address check would prove nothing.
    const SThreadedMessagePtr record = NavRecord(1.5);
    QElapsedTimer sent;
    sent.start();
    g_Dispatcher.Publish(record);
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("guidance") == 2; }, 2000));
    EXPECT_LT(sent.elapsed(), 500) << "well before the heartbeat";
    ASSERT_EQ(second.navRecords.size(), 2u);
    // Index 1 is the second record, the one whose delay was measured; index 0 belongs to the
    // record that restarted the delivery time.
    EXPECT_EQ(first.navRecords[1], second.navRecords[1]) << "one copy for all listeners";
    EXPECT_NE(first.navRecords[1], record.get()) << "a private copy, not the bus message";
    EXPECT_EQ(first.crossTrack[1], 1.5);
    EXPECT_EQ(second.crossTrack[1], 1.5);
}

TEST_F(GUISubscriberTest, NavigationRecordFollowedByAnotherMessageStillGoesAcrossAtOnce)
{
    g_Dispatcher.Publish(NavRecord(0.25));
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("guidance") == 1; }, 2000));
    // Published together, the two reach the subscriber in one drain as a rule.
    QElapsedTimer sent;
    sent.start();
    g_Dispatcher.Publish(NavRecord(2.0));
    // With the setting message last, a wake-up decided only by the newest message would leave the
    // record waiting.
    Publish(kSettingChangeMessage, 3);
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("guidance") == 2; }, 2000));
    EXPECT_LT(sent.elapsed(), 500) << "a record never waits for the heartbeat";
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("setting") == 1; }, 2000));
}

TEST_F(GUISubscriberTest, GPSEventsCarryTheirConfigurationMessage)
{
    // The variable keeps the message alive, so the address recorded by the listener can be
    // compared after delivery.
    const SThreadedMessagePtr report = MakeThreadedMessage<SThreadedMessage>(kGPSEventMessage, 0);
    g_Dispatcher.Publish(report);
    Publish(kGPSEventMessage, 13);
    Publish(kGPSEventMessage, 7);
    FlushWithQueue();
    // This also fixes the number of events at three before the lines below index into the list.
    // Events 0 and 13 carry a configuration, event 7 does not.
    ASSERT_EQ(first.gpsWithConfiguration, (std::vector<bool> {true, true, false}));
    EXPECT_EQ(first.gpsMessages[0], report.get());
    EXPECT_EQ(first.gpsMessages[2], nullptr) << "event 7: an empty configuration";
}

TEST_F(GUISubscriberTest, NotificationNeedsAResultRecord)
{
    auto withResult = std::make_shared<SMessageBoxResultMessage>(57435, 1);
    auto without = std::make_shared<SMessageBoxResultMessage>(12, 0);
    without->m_pResult.reset();
    // The message without a result goes first. Since delivery keeps the order, hearing the second
    // one proves that the first was passed over and is not merely late.
    g_Dispatcher.Publish(without);
    g_Dispatcher.Publish(withResult);
    FlushWithQueue();
    ASSERT_EQ(CountOf("notification"), 1);
    // The listener gets the request id, the first constructor argument, and not the result 1.
    EXPECT_EQ(first.calls[0].value, 57435);
}

TEST_F(GUISubscriberTest, SteeringListenersGetTheMessageItself)
{
    const SThreadedMessagePtr message = MakeThreadedMessage<SThreadedMessage>(7, 4);
    g_Dispatcher.Publish(message);
    FlushWithQueue();
    ASSERT_EQ(first.steerMessages.size(), 1u);
    // Equal shared pointers mean the same object: steering messages are handed on as they are,
    // while navigation records are copied.
    EXPECT_EQ(first.steerMessages[0], message);
}

TEST_F(GUISubscriberTest, EveryThreeHundredDeliveriesAreCounted)
{
    LoggedTempRoot log(9);
    // One more than 300, so the counter passes its mark once; a second line would be due only at
    // 600.
    for (int i = 0; i < 301; ++i)
        Publish(kCoreUIMessage, i);
    ASSERT_TRUE(ProcessUntil([this] { return CountOf("core") == 301; }, 10000));
    const std::string text = log.logText();
    const std::string line = "300 GUI subscriber events";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "one line for 301 messages";
}

TEST_F(GUISubscriberTest, RemovedListenersHearNothingAndTheQueueIsEmptied)
{
    Publish(kSettingChangeMessage, 1); // waits for the heartbeat in the GUI queue
    // Waits until the message really sits in the GUI queue, so that the removal below has
    // something to empty.
    ASSERT_TRUE(ProcessUntil([this] { return subscriber.QueuedForGUI() == 1; }, 2000));
    subscriber.RemoveAllListeners();
    EXPECT_EQ(subscriber.QueuedForGUI(), 0);
    EXPECT_EQ(subscriber.GuidanceListenerCount(), 0);
    CAllListener later;
    // Only the core list gets a listener again, so the setting message published below has nobody
    // to hear it.
    subscriber.AddCoreUIListener(&later);
    for (int i = 0; i < 4; ++i)
        Publish(kCoreUIMessage, i);
    Publish(kSettingChangeMessage, 2);
    ASSERT_TRUE(ProcessUntil([&later] { return later.calls.size() >= 4; }, 5000));
    ProcessEvents(1200); // a heartbeat passes
    // The setting message queued before the removal must not turn up with the heartbeat either.
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(later.Names(), (std::vector<std::string> {"core", "core", "core", "core"}));
}

TEST_F(GUISubscriberTest, ItsNameIsTheBusName)
{
    EXPECT_EQ(subscriber.GetName(), "GUI Subscriber");
}
