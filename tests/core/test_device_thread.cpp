/*
 * Runs a real CDeviceThread against a board, mount table, disk and memory whose state the tests
 * set, and reads the outcome from the bus, the log and the thread's static queries. A BusProbe
 * subscribes before the thread starts and gathers what it publishes, while hooks replace the flush
 * and, in some tests, the field and power-down calls. Most tests change one state, wait for the
 * first event or log line, then pause to catch any that should not follow. The simulated state,
 * the bus and the suspended flag are shared by the process, so the fixture resets them.
 */
#include "core/DeviceThread.h"

#include "core/Bus/MessagingProtocol.h"
#include "utilities/ProgramLog.h"
#include "platform/Shell.h"
#include "core/System.h"
#include "platform/SystemInfo.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const std::uint64_t kMB = 1048576;

// A subscriber on the real bus that keeps every message of its types.
class BusProbe
{
public:
    explicit BusProbe(std::initializer_list<int> types)
    {
        // The record must point to its queue and mutex before the first Subscribe, since the
        // dispatcher may deliver from then on.
        m_record.m_pQueue = &m_queue;
        m_record.m_pMutex = &m_mutex;
        if (!g_Dispatcher.IsStarted())
            g_Dispatcher.Start();
        for (int type : types)
            g_Dispatcher.Subscribe(type, &m_record, true);
    }
    // The dispatcher was given the address of m_record, so the record has to be taken off the bus
    // before it and the queue are destroyed.
    ~BusProbe() { g_Dispatcher.UnSubAll(&m_record); }

    // Every message of the type received so far, oldest first.
    std::vector<SThreadedMessagePtr> Messages(int type)
    {
        // New arrivals are first moved into m_seen, which only the test thread uses. The filter
        // can then run without the lock, and messages of other types stay available for later
        // calls.
        Collect();
        std::vector<SThreadedMessagePtr> result;
        for (const SThreadedMessagePtr& message : m_seen) {
            if (message->m_Type == type)
                result.push_back(message);
        }
        return result;
    }

    // The sub-types of the hardware events received so far.
    std::vector<int> Events()
    {
        std::vector<int> result;
        for (const SThreadedMessagePtr& message : Messages(CDeviceThread::eHardwareEventMessage))
            result.push_back(message->m_SubType);
        return result;
    }

    // Waits until at least count hardware events have come.
    bool WaitForEvents(std::size_t count, int timeoutMs = 3000)
    {
        return WaitUntil([&] { return Events().size() >= count; }, timeoutMs);
    }

    void Clear()
    {
        // Messages still waiting in the queue are fetched first, so they are thrown away too and
        // do not turn up after the clear.
        Collect();
        m_seen.clear();
    }

    // Tests the condition before the time, so it succeeds at once when the condition already
    // holds. It sleeps 5 ms between tries.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.hasExpired(timeoutMs))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    void Collect()
    {
        // The dispatcher fills the queue from its own thread, so it is emptied under the mutex
        // that the record names.
        QMutexLocker lock(&m_mutex);
        while (!m_queue.empty()) {
            m_seen.push_back(m_queue.front());
            m_queue.pop_front();
        }
    }

    std::deque<SThreadedMessagePtr> m_queue;
    QMutex m_mutex;
    SSubscriberRecord m_record;
    std::vector<SThreadedMessagePtr> m_seen;
};

// Longer than a few dispatcher passes: what has not come by then is not coming.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

class DeviceThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestroHost::Reset();
        Platform::Shell::ResetHostState();
        Platform::SystemInfo::Host::Reset();
        CSystem::setSuspended(false);
        m_logPath = m_root.logPath();
        // The card is mounted before any thread starts, because a card that is present but not
        // mounted does not count as ready.
        ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
    }
    void TearDown() override
    {
        // The device thread goes first, as it publishes on the bus and calls hooks that use this
        // fixture. The probe then leaves the bus, the dispatcher stops, and the simulated state is
        // reset last, when no thread polls it any more.
        m_thread.reset();
        m_probe.reset();
        g_Dispatcher.Stop(1000);
        Platform::SystemInfo::Host::Reset();
        Platform::Shell::ResetHostState();
        KestroHost::Reset();
    }

    // The hooks count the flushes; the power-down query is the board's.
    CDeviceThread::SHooks CountingHooks()
    {
        CDeviceThread::SHooks hooks;
        // The flush is replaced by a counter that reports success with 0. It runs on the device
        // thread while tests read the count, hence the atomic.
        hooks.sync = [this] {
            ++m_syncs;
            return 0;
        };
        return hooks;
    }

    void StartThread(const CDeviceThread::SHooks& hooks, const CDeviceThread::SPeriods& periods = CDeviceThread::SPeriods())
    {
        // The probe is in place before the thread starts, so events raised by the very first poll
        // are not lost.
        m_probe = std::make_unique<BusProbe>(std::initializer_list<int>{CDeviceThread::eHardwareEventMessage,
                                                                         SMessageBoxDataMessage::eMessageType});
        m_thread = std::make_unique<CDeviceThread>(hooks, periods);
        m_thread->Start();
        // Waits for the thread's first log line, so a test goes on only when the thread is really
        // running.
        ASSERT_TRUE(BusProbe::WaitUntil([this] { return LogText().find("Device Thread") != std::string::npos; }, 3000));
    }

    std::string LogText() const { return TempRoot::ReadFile(m_logPath); }
    std::size_t LogCount(const std::string& text) const
    {
        const std::string log = LogText();
        std::size_t count = 0;
        for (std::size_t pos = log.find(text); pos != std::string::npos; pos = log.find(text, pos + 1))
            ++count;
        return count;
    }
    // Succeeds once the text occurs at least count times. A higher count makes a test wait for
    // several passes of a periodic check.
    bool WaitForLog(const std::string& text, std::size_t count = 1, int timeoutMs = 3000) const
    {
        return BusProbe::WaitUntil([&] { return LogCount(text) >= count; }, timeoutMs);
    }

    LoggedTempRoot m_root{14, 1048576, 8192};
    std::string m_logPath;
    std::atomic<int> m_syncs{0};
    std::unique_ptr<BusProbe> m_probe;
    // Declared last and so destroyed first, before the probe, the flush counter and the log it
    // works with.
    std::unique_ptr<CDeviceThread> m_thread;
};

TEST_F(DeviceThreadTest, NoCardAtStartIsReportedOnceAndTheCardIsNotReady)
{
    KestroHost::SetCardPresent(false);
    StartThread(CountingHooks());
    ASSERT_TRUE(m_probe->WaitForEvents(1));
    // The pause lets more polls go by, so the comparison with a single event shows that the
    // absence is not published again at each poll.
    Settle();
    EXPECT_EQ(m_probe->Events(), std::vector<int>{CDeviceThread::eCardAbsent});
    EXPECT_FALSE(CDeviceThread::IsCardPresent());
    EXPECT_FALSE(CDeviceThread::externalCardReady());
    EXPECT_NE(LogText().find("The external data card is absent."), std::string::npos);
}

TEST_F(DeviceThreadTest, CardDoorAndPresenceChangesArePublished)
{
    StartThread(CountingHooks());
    Settle();
    // A card in place with the door shut raises nothing at start.
    EXPECT_TRUE(m_probe->Events().empty());
    EXPECT_TRUE(CDeviceThread::IsCardPresent());
    EXPECT_FALSE(CDeviceThread::IsCardDoorOpen());
    EXPECT_TRUE(CDeviceThread::externalCardReady());

    // One change made to the board, with the single event it must raise and the door and card
    // state that must follow. The steps build on each other, so their order matters.
    struct Step {
        const char* what;
        std::function<void()> act;
        int event;
        bool doorOpen;
        bool present;
    };
    const Step steps[] = {
        {"door opened", [] { KestroHost::SetCardDoorOpen(true); }, CDeviceThread::eCardDoorOpened, true, true},
        {"card taken out", [] { KestroHost::SetCardPresent(false); }, CDeviceThread::eCardAbsent, true, false},
        // Shut without a card: the stale mount is no card to write to.
        {"door closed empty", [] { KestroHost::SetCardDoorOpen(false); }, CDeviceThread::eCardDoorClosed, false, false},
        {"door opened again", [] { KestroHost::SetCardDoorOpen(true); }, CDeviceThread::eCardDoorOpened, true, false},
        {"card put in", [] { KestroHost::SetCardPresent(true); }, CDeviceThread::eCardPresent, true, true},
        {"door closed", [] { KestroHost::SetCardDoorOpen(false); }, CDeviceThread::eCardDoorClosed, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_probe->Clear();
        // The flush count runs on through all the steps, so each step looks at the difference
        // only.
        const int syncsBefore = m_syncs.load();
        step.act();
        ASSERT_TRUE(m_probe->WaitForEvents(1));
        Settle();
        EXPECT_EQ(m_probe->Events(), std::vector<int>{step.event});
        EXPECT_EQ(CDeviceThread::IsCardDoorOpen(), step.doorOpen);
        EXPECT_EQ(CDeviceThread::IsCardPresent(), step.present);
        // Ready takes both a card and a shut door. With the door open the card is present but not
        // ready, and the door shut on an empty slot is not ready either.
        EXPECT_EQ(CDeviceThread::externalCardReady(), step.present && !step.doorOpen);
        // Opening the door flushes the file systems before the card may go.
        EXPECT_EQ(m_syncs.load() - syncsBefore, step.event == CDeviceThread::eCardDoorOpened ? 1 : 0);
    }
    // The state is logged at the start and at each change, not at every poll.
    EXPECT_EQ(LogCount("The external data card door is "), 1u + std::size(steps));
}

TEST_F(DeviceThreadTest, CardIsNotReadyWhileNotMounted)
{
    StartThread(CountingHooks());
    EXPECT_TRUE(CDeviceThread::externalCardReady());
    // The bare mount point would be the board's own flash.
    ASSERT_EQ(Platform::Shell::Umount("/mnt/cardext", false), 0);
    EXPECT_FALSE(CDeviceThread::IsCardWritable());
    EXPECT_FALSE(CDeviceThread::externalCardReady());
    m_thread.reset();
    // No device thread: answered as for an absent card.
    ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
    EXPECT_FALSE(CDeviceThread::IsCardPresent());
    EXPECT_FALSE(CDeviceThread::externalCardReady());
}

TEST_F(DeviceThreadTest, AFailingStatusQueryKeepsTheLastStateAndLogsOnce)
{
    StartThread(CountingHooks());
    Settle();
    // The error is set before the door opens. In the other order a poll in between could still
    // read the open door and publish it.
    KestroHost::SetStatusError(5);
    KestroHost::SetCardDoorOpen(true);
    ASSERT_TRUE(WaitForLog("ox_kestro_card_door_status returned 5"));
    Settle(); // several more failing polls
    EXPECT_EQ(LogCount("ox_kestro_card_door_status returned 5"), 1u);
    EXPECT_TRUE(m_probe->Events().empty());
    EXPECT_FALSE(CDeviceThread::IsCardDoorOpen());
    EXPECT_TRUE(m_thread->isRunning()); // the failing power query does not end it

    // The door stayed open while the queries failed. The first good reading differs from the kept
    // state, so the event comes now, late but once.
    KestroHost::SetStatusError(0);
    ASSERT_TRUE(m_probe->WaitForEvents(1));
    EXPECT_EQ(m_probe->Events(), std::vector<int>{CDeviceThread::eCardDoorOpened});
}

// The field-active hook runs once per poll just before input 1 is read, so
// it scripts the input poll by poll; after the script the field is no
// longer active and the input is left alone.
TEST_F(DeviceThreadTest, RemoteSwitchIsDebouncedOverFourEqualReadings)
{
    struct Case {
        int type;
        const char* script; // input 1 level per poll: H high, L low
        std::vector<int> events;
    };
    const int on = CDeviceThread::eRemoteLoggingOn;
    const int off = CDeviceThread::eRemoteLoggingOff;
    const Case cases[] = {
        {1, "HHH", {}},                 // three equal readings are not enough
        {1, "HHHH", {on}},              // the fourth one is
        {1, "HHHHHHHHHH", {on}},        // and it is published once
        {1, "HHHLHHHH", {on}},          // a drop starts the count again
        {1, "HHHHLLL", {on}},
        {1, "HHHHLLLL", {on, off}},
        {2, "LLLL", {on}},              // type 2: a low input means logging on
        {2, "LLLLHHHH", {on, off}},
        {1, "LLLLLLLL", {}},            // a switch that stays off raises nothing
        {0, "HHHHHHHH", {}},            // type 0: remote logging off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " " + c.script);
        const std::string script = c.script;
        // The hook belongs to a thread that lives on past this pass of the loop, so the flag and
        // the counter are held by shared pointers and the script is copied.
        auto go = std::make_shared<std::atomic<bool>>(false);
        auto polls = std::make_shared<std::atomic<std::size_t>>(0);
        CDeviceThread::SHooks hooks = CountingHooks();
        hooks.isFieldActive = [script, go, polls] {
            // Until go is set the field counts as inactive, so no step of the script is used up
            // before the logging type is in place.
            if (!go->load())
                return false;
            // The counter goes on rising after the script has ended, which lets the test see that
            // later polls have begun. With "HHHLHHHH" the low reading at the fourth poll restarts
            // the count, and the event comes at the eighth.
            const std::size_t n = polls->fetch_add(1);
            if (n >= script.size())
                return false;
            KestroHost::SetInput1(script[n] == 'H');
            return true;
        };
        // A low input is set before each start, so a high level left by the previous case cannot
        // carry over.
        KestroHost::SetInput1(false);
        m_thread.reset();
        StartThread(hooks);
        m_thread->SetRemoteLoggingType(c.type);
        go->store(true);
        // More calls than the script length plus one mean that at least two polls have begun after
        // the last scripted one, so that reading has been fully handled.
        ASSERT_TRUE(BusProbe::WaitUntil([&] { return polls->load() > script.size() + 1; }, 5000));
        Settle();
        EXPECT_EQ(m_probe->Events(), c.events);
    }
}

TEST_F(DeviceThreadTest, InputOneIsReadOnlyWithAnActiveFieldAndARemoteLoggingType)
{
    struct Case {
        int type;
        bool fieldActive;
        bool read;
    };
    const Case cases[] = {{0, true, false}, {1, false, false}, {2, false, false}, {1, true, true}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.fieldActive ? " active" : " inactive"));
        // The previous thread must be gone before the log is set up again and its file removed.
        // The counts below then cover this case alone.
        m_thread.reset();
        CProgramLog::Init(m_logPath.c_str(), 1048576, 8192);
        std::filesystem::remove(m_logPath);
        // The error left by the previous case is cleared, so the thread starts with a working
        // board.
        KestroHost::SetStatusError(0);
        auto polls = std::make_shared<std::atomic<int>>(0);
        CDeviceThread::SHooks hooks = CountingHooks();
        const bool active = c.fieldActive;
        hooks.isFieldActive = [polls, active] {
            ++*polls;
            return active;
        };
        // Answers the power-down query without the board, which is about to fail.
        hooks.isPowerDownRequested = [] { return false; };
        StartThread(hooks);
        m_thread->SetRemoteLoggingType(c.type);
        // A failing board shows whether the input was asked.
        KestroHost::SetStatusError(7);
        const int seen = polls->load();
        // At least five more polls after the error was set give the input query time to fail, if
        // it is made at all. Without an active field or with type 0 no such line may appear.
        ASSERT_TRUE(BusProbe::WaitUntil([&] { return polls->load() > seen + 4; }, 3000));
        EXPECT_EQ(LogCount("ox_kestro_input_1 returned 7 with value = 0") > 0, c.read);
        // Logged once, not at every poll.
        EXPECT_LE(LogCount("ox_kestro_input_1 returned 7"), 1u);
    }
}

TEST_F(DeviceThreadTest, PowerDownClosesTheFieldThenFlushesTheCardAndEnds)
{
    CDeviceThread::SHooks hooks = CountingHooks();
    std::vector<std::string> order;
    std::mutex orderLock;
    int closeTimeout = -1;
    // Both hooks run on the device thread and write to the same list, so they share a lock. The
    // list then gives the order of the two calls.
    hooks.closeForPowerDown = [&](int timeoutMs) {
        std::lock_guard<std::mutex> guard(orderLock);
        closeTimeout = timeoutMs;
        order.push_back("close");
    };
    hooks.sync = [&] {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back("sync");
        ++m_syncs;
        return 0;
    };
    StartThread(hooks);
    Settle();
    KestroHost::SetPowerDownRequested(true);
    // Nothing calls Stop here. The thread has to end by itself within 3 seconds of the request.
    ASSERT_TRUE(m_thread->wait(QDeadlineTimer(3000)));
    std::lock_guard<std::mutex> guard(orderLock);
    EXPECT_EQ(order, (std::vector<std::string>{"close", "sync"}));
    EXPECT_EQ(closeTimeout, CDeviceThread::SPeriods().powerDownCloseMs);
    EXPECT_NE(LogText().find("Power-down: field closed and card flushed in "), std::string::npos);
    EXPECT_NE(LogText().find("Device Thread exited: powerdown requested"), std::string::npos);
}

TEST_F(DeviceThreadTest, PowerDownEndsTheThreadEvenWhileSuspended)
{
    StartThread(CountingHooks());
    CSystem::setSuspended(true);
    // A poll already running gets time to finish before the door opens, as it could still report
    // the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    KestroHost::SetCardDoorOpen(true); // not polled while suspended
    Settle();
    EXPECT_TRUE(m_probe->Events().empty());
    EXPECT_FALSE(CDeviceThread::IsCardDoorOpen());

    KestroHost::SetPowerDownRequested(true);
    ASSERT_TRUE(m_thread->wait(QDeadlineTimer(3000)));
    EXPECT_NE(LogText().find("Device Thread exited: powerdown requested"), std::string::npos);
    // An opened door would normally cause a flush of its own. It was not polled while suspended,
    // so the power-down's flush is the only one.
    EXPECT_EQ(m_syncs.load(), 1) << "only the power-down's flush";
    m_thread->Stop(); // an ended thread stops at once
    EXPECT_TRUE(m_thread->isFinished());
}

TEST_F(DeviceThreadTest, StopWakesTheThreadAndJoinsIt)
{
    CDeviceThread::SPeriods periods;
    periods.pollMs = 60000; // only a wake-up can end the wait
    StartThread(CountingHooks(), periods);
    QElapsedTimer timer;
    timer.start();
    m_thread->Stop();
    EXPECT_TRUE(m_thread->isFinished());
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_NE(LogText().find("Device Thread exited: stop requested"), std::string::npos);
    // A second stop on a thread that has ended must return as well.
    m_thread->Stop();

    // Never started: nothing to join.
    CDeviceThread idle;
    idle.Stop();
    EXPECT_FALSE(idle.isRunning());
}

TEST_F(DeviceThreadTest, LowCardSpaceIsReportedAtEveryDiskCheck)
{
    CDeviceThread::SPeriods periods;
    periods.diskCheckMs = 150;
    // Nine tenths of a megabyte is below the one whole megabyte needed, and the log shows it as
    // 0.9 MB.
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMB, kMB * 9 / 10);
    StartThread(CountingHooks(), periods);
    // Two events show that the warning comes again at the next check, not only when the space
    // first runs low.
    ASSERT_TRUE(m_probe->WaitForEvents(2));
    for (int event : m_probe->Events())
        EXPECT_EQ(event, CDeviceThread::eCardSpaceLow);
    EXPECT_TRUE(WaitForLog("  /mnt/cardext/ disk space total  64.0 MB, free   0.9 MB"));

    // One whole megabyte is enough.
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMB, kMB);
    // A check that still used the old figure can finish during the pause. Its event is then
    // removed by the clear.
    Settle();
    m_probe->Clear();
    ASSERT_TRUE(WaitForLog("free   1.0 MB", 2));
    EXPECT_TRUE(m_probe->Events().empty());

    // No check while the card is not ready.
    KestroHost::SetCardDoorOpen(true);
    // The door event is waited for and cleared, so anything that arrives after it could only come
    // from a disk check.
    ASSERT_TRUE(m_probe->WaitForEvents(1));
    EXPECT_EQ(m_probe->Events(), std::vector<int>{CDeviceThread::eCardDoorOpened});
    m_probe->Clear();
    Platform::SystemInfo::Host::SetDiskSpace(64 * kMB, 0);
    // Two pauses make 400 ms, more than two periods of 150 ms. With no free space at all, any
    // check would have raised the event.
    Settle();
    Settle();
    EXPECT_TRUE(m_probe->Events().empty());
}

TEST_F(DeviceThreadTest, TheFirstPeriodicChecksComeOnePeriodAfterTheStart)
{
    CDeviceThread::SPeriods periods;
    periods.diskCheckMs = 600;
    periods.memoryCheckMs = 600;
    periods.syncMs = 600;
    Platform::SystemInfo::Host::SetMemory(256 * kMB, 100 * kMB);
    StartThread(CountingHooks(), periods);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitForLog("Memory usage logging started"));
    // The clock starts only after StartThread has seen the first log line, a little later than the
    // thread itself. The bound is therefore 400 ms and not the full 600.
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_TRUE(WaitForLog("disk space total"));
    // The second flush is due two periods after the start, at about 1200 ms. If the first one came
    // at once, the second would arrive near 600 ms and miss the bound of 900.
    ASSERT_TRUE(BusProbe::WaitUntil([this] { return m_syncs.load() >= 2; }, 5000));
    EXPECT_GE(timer.elapsed(), 900);
}

TEST_F(DeviceThreadTest, MemoryChangesAreLoggedInStepsOfMoreThanFourMegabytes)
{
    CDeviceThread::SPeriods periods;
    periods.memoryCheckMs = 50;
    Platform::SystemInfo::Host::SetMemory(256 * kMB, 60 * kMB);
    StartThread(CountingHooks(), periods);
    ASSERT_TRUE(WaitForLog("Memory usage logging started; current available: 60.0MB (from 256.0MB)"));

    // 54 MB is 6 below the first figure of 60, more than the step of 4, so it is logged and
    // becomes the new baseline.
    Platform::SystemInfo::Host::SetMemory(256 * kMB, 54 * kMB);
    ASSERT_TRUE(WaitForLog("Available memory down by 6 MB; current available: 54 MB"));

    // 3 MB below the new baseline: not logged.
    Platform::SystemInfo::Host::SetMemory(256 * kMB, 51 * kMB);
    // Three lines with the new figure prove that several checks saw 51 MB and let the difference
    // of 3 pass.
    ASSERT_TRUE(WaitForLog("Memory  Total 256.0MB, Free 51.0MB", 3));
    EXPECT_EQ(LogCount("Available memory down by"), 1u);

    Platform::SystemInfo::Host::SetMemory(256 * kMB, 60 * kMB);
    // The rise is counted from 54, the last figure logged. Had 51 become the baseline, the line
    // would say 9 MB.
    ASSERT_TRUE(WaitForLog("Available memory up by 6 MB; current available: 60 MB"));
    EXPECT_EQ(LogCount("Memory usage logging started"), 1u);
    EXPECT_TRUE(m_probe->Messages(SMessageBoxDataMessage::eMessageType).empty());
}

TEST_F(DeviceThreadTest, LowMemoryWarningFiresFromWhatCurrentKernelsWrite)
{
    // The kernel's own estimate says 2.5 MB are left, although MemFree and
    // the caches together look far larger.
    const std::string memInfo = m_root.path("/meminfo");
    TempRoot::WriteFile(memInfo, "MemTotal:         262144 kB\n"
                                 "MemFree:           90000 kB\n"
                                 "MemAvailable:       2560 kB\n"
                                 "Buffers:            1000 kB\n"
                                 "Cached:            50000 kB\n");
    Platform::SystemInfo::Host::SetMemInfoFile(memInfo);
    CDeviceThread::SPeriods periods;
    periods.memoryCheckMs = 50;
    StartThread(CountingHooks(), periods);

    const int type = SMessageBoxDataMessage::eMessageType;
    // A second box shows that the warning is repeated while memory stays low.
    ASSERT_TRUE(BusProbe::WaitUntil([&] { return m_probe->Messages(type).size() >= 2; }, 3000));
    const std::vector<SThreadedMessagePtr> boxes = m_probe->Messages(type);
    for (const SThreadedMessagePtr& message : boxes) {
        EXPECT_EQ(message->m_SubType, SMessageBoxDataMessage::eShow);
        const auto* box = static_cast<const SMessageBoxDataMessage*>(message.get());
        ASSERT_TRUE(box->m_pRequest);
        EXPECT_EQ(box->m_pRequest->m_IconKind, 3);
        // The box carries a fixed id above the automatic band, the same in each repeat, where
        // automatic ids would differ.
        EXPECT_EQ(box->m_pRequest->m_nRequestId, 57431);
        EXPECT_EQ(box->m_pRequest->m_IdText, QString("57431"));
        EXPECT_EQ(box->m_pRequest->m_nValue1, 0);
        EXPECT_EQ(box->m_pRequest->m_nValue2, -1);
        // 2560 kB are 2.5 MB, and the heading gives only the whole megabytes, hence 2MB.
        EXPECT_EQ(box->m_pRequest->m_Heading,
                  QString("2MB available Warning Critical System Memory - Please Close the Field and Restart the "
                          "System Immediately to avoid System Instability"));
    }

    // Three whole megabytes are not critical.
    TempRoot::WriteFile(memInfo + ".new", "MemTotal: 262144 kB\nMemAvailable: 3072 kB\n");
    // The new text is written beside the old file and renamed over it, so the thread reads either
    // the old or the new content and not a half-written file.
    std::filesystem::rename(memInfo + ".new", memInfo);
    // After the first line with 3.0MB the checks work with the new figure. The boxes are counted
    // from there, and two further checks must add none.
    ASSERT_TRUE(WaitForLog("Free 3.0MB"));
    const std::size_t shown = m_probe->Messages(type).size();
    ASSERT_TRUE(WaitForLog("Free 3.0MB", 3));
    EXPECT_EQ(m_probe->Messages(type).size(), shown);

    // An unreadable memory file gives no figures and no warning.
    std::filesystem::remove(memInfo);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a check under way
    const std::size_t checks = LogCount("Memory  Total");
    // The pause covers about four periods of 50 ms, and the number of memory lines must not grow
    // in that time.
    Settle();
    EXPECT_EQ(LogCount("Memory  Total"), checks);
    EXPECT_EQ(m_probe->Messages(type).size(), shown);
}

} // namespace
