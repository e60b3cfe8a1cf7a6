// The subscriber-thread base: the message map, start and stop, the queue of
// a thread that does not run, the loop's timing and its log lines.
#include "core/Bus/SubscriberThread.h"

#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Limit in milliseconds for stops that are expected to succeed. It is well above the longest task
// sleep used here, 800 ms.
const int kStopTimeoutMs = 5000;

// Polls the condition about once per millisecond and handles the calling thread's Qt events in
// between. The condition is tested before the clock, so one that already holds returns true
// without any wait. False means it still did not hold after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Counts matches that do not overlap, since the search goes on behind the whole match: "aa" is
// found once in "aaa". The text searched for must not be empty, or the position would not move on.
int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

enum {
    eRecorded = 3,   // handled: recorded
    eEchoed = 4,     // handled: recorded, then published again as eEcho
    eEcho = 5,
    eUnmapped = 6,   // subscribed, but absent from the map
    eResubscribe = 7 // handled: the handler subscribes to eLate
};
// No test subscribes to this type directly. Only OnResubscribe does, so a recorded message of it
// proves that a subscription made inside a handler took effect.
const int eLate = 8;

// A subscriber whose handlers note what they are given. The tests send their numbers in m_SubType,
// and Record files them under m_Lock, because the handlers run on the worker's thread while the
// test thread reads the lists.
class CWorker : public CSubscriberThread
{
public:
    CWorker(const QString& name = "CWorker", int eventPeriod = 10, int taskPeriod = 10)
        : CSubscriberThread(eventPeriod, taskPeriod), m_Name(name)
    {
    }
    // The loop calls the overrides of this class and uses its members, so the thread must be
    // stopped here, before those members are destroyed. The base destructor would come too late
    // for that.
    ~CWorker() override { Stop(kStopTimeoutMs); }

    QString GetName() override { return m_Name; }
    void DoTask() override
    {
        // The run is counted before the sleep, so a test that sees m_nTasks reach 1 knows the
        // thread is inside its task, where a stop has to wait for it.
        m_nTasks.fetch_add(1);
        const int sleep = m_nTaskSleepMs.load();
        if (sleep > 0)
            QThread::msleep(static_cast<unsigned long>(sleep));
    }

    // Returns a copy made under the lock, so the test can compare it while the worker goes on
    // recording.
    std::vector<int> Values()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Values;
    }
    std::vector<int> Types()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Types;
    }
    int Count()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return static_cast<int>(m_Values.size());
    }

    void ProcessReceived() override
    {
        // The exchange reads and clears the flag in one step, so a hand-over is counted once.
        // Several that arrive before the thread looks count as one.
        if (m_bHanded.exchange(false))
            m_nReceived.fetch_add(1);
    }

    std::atomic<int> m_nTasks{0};
    std::atomic<int> m_nTaskSleepMs{0};
    // Set by the test as "data handed over"; counted when taken.
    std::atomic<bool> m_bHanded{false};
    std::atomic<int> m_nReceived{0};

private:
    // Type and value are appended under the same lock, so equal positions in the two lists belong
    // to the same message.
    void Record(const SThreadedMessagePtr& message)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Types.push_back(message->m_Type);
        m_Values.push_back(message->m_SubType);
    }
    void OnRecorded(SThreadedMessagePtr message) { Record(message); }
    void OnEchoed(SThreadedMessagePtr message)
    {
        Record(message);
        // The echo keeps the sub-type, so message 3 comes back as an eEcho message with value 3.
        Publish(MakeThreadedMessage<SThreadedMessage>(eEcho, message->m_SubType));
    }
    void OnResubscribe(SThreadedMessagePtr message)
    {
        Record(message);
        Subscribe(eLate, true);
    }
    void OnEcho(SThreadedMessagePtr message) { Record(message); }

    QString m_Name;
    std::mutex m_Lock;
    std::vector<int> m_Values;
    std::vector<int> m_Types;

    PELVAN_DECLARE_MESSAGE_MAP()
};

// eUnmapped has no entry here although the first test subscribes to it. eLate shares OnRecorded
// with eRecorded, and the recorded type still tells them apart.
PELVAN_BEGIN_MESSAGE_MAP(CWorker)
    PELVAN_ON_MESSAGE(eRecorded, OnRecorded)
    PELVAN_ON_MESSAGE(eEchoed, OnEchoed)
    PELVAN_ON_MESSAGE(eEcho, OnEcho)
    PELVAN_ON_MESSAGE(eResubscribe, OnResubscribe)
    PELVAN_ON_MESSAGE(eLate, OnRecorded)
    PELVAN_ON_MESSAGE(eRecorded, OnEcho) // a second entry of a type is never used
PELVAN_END_MESSAGE_MAP()

class SubscriberThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logPath = m_root.logPath();
    }
    // Workers local to a test body are destroyed before this runs and have counted themselves out.
    // A count other than 0 therefore means that a start or an AddThreadUser was not matched.
    void TearDown() override
    {
        EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);
        g_Dispatcher.Stop(kStopTimeoutMs);
    }
    std::string Log() const { return TempRoot::ReadFile(m_logPath); }

    // Publishes the values from up to but not including to, so the difference of the two is the
    // number of messages.
    static void PublishValues(int type, int from, int to)
    {
        for (int i = from; i < to; ++i)
            g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(type, i));
    }

    LoggedTempRoot m_root{14, 1048576, 65536};
    std::string m_logPath;
};

TEST_F(SubscriberThreadTest, MessageMapHandlesItsTypesInOrderAndDropsTheRest)
{
    CWorker worker("CWorker");
    CWorker listener("CListener");
    for (int type : {eRecorded, eEchoed, eUnmapped, eResubscribe})
        ASSERT_TRUE(worker.Subscribe(type));
    ASSERT_TRUE(listener.Subscribe(eEcho));
    worker.Start(QThread::NormalPriority);
    listener.Start(QThread::NormalPriority);

    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 1));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eUnmapped, 2));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eEchoed, 3));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eUnmapped, 4));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 5));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eResubscribe, 6));
    // Six messages go out, but 2 and 4 are of the unmapped type and leave no record, so the worker
    // ends at four. The listener sees just the echo of message 3.
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 4 && listener.Count() == 1; }));

    // The first entry of a type is the one used; unmapped types never reach a handler.
    EXPECT_EQ(worker.Types(), (std::vector<int>{eRecorded, eEchoed, eRecorded, eResubscribe}));
    EXPECT_EQ(worker.Values(), (std::vector<int>{1, 3, 5, 6}));
    // The echo published from a handler went out on the bus.
    EXPECT_EQ(listener.Types(), (std::vector<int>{eEcho}));
    EXPECT_EQ(listener.Values(), (std::vector<int>{3}));
    // The unmapped messages must leave the queue as well, although no handler takes them.
    EXPECT_TRUE(WaitUntil([&] { return worker.PendingMessageCount() == 0; }));

    // The subscription made from a handler works.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eLate, 7));
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 5; }));
    EXPECT_EQ(worker.Types().back(), eLate);

    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
    EXPECT_TRUE(listener.Stop(kStopTimeoutMs));
}

TEST_F(SubscriberThreadTest, PublishWorksOnlyWhileStarted)
{
    CWorker sender("CSender");
    CWorker receiver("CReceiver");
    ASSERT_TRUE(receiver.Subscribe(eRecorded));
    receiver.Start(QThread::NormalPriority);
    sender.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 1)); // not started
    sender.Start(QThread::NormalPriority);
    sender.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 2));
    ASSERT_TRUE(WaitUntil([&] { return receiver.Count() >= 1; }));
    sender.Stop(kStopTimeoutMs);
    sender.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 3)); // stopped
    // Message 4 goes straight to the dispatcher and serves as a marker. Had message 3 been let
    // through after the stop, it would stand before 4 in the receiver's list.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 4));
    ASSERT_TRUE(WaitUntil([&] { return receiver.Count() >= 2; }));
    EXPECT_EQ(receiver.Values(), (std::vector<int>{2, 4}));
}

TEST_F(SubscriberThreadTest, StartTwiceCountsOnceAndStopCountsOut)
{
    CWorker worker;
    worker.Start(QThread::NormalPriority);
    worker.Start(QThread::NormalPriority);
    // The dispatcher runs while at least one thread user is counted. Were the second start counted
    // too, the one stop below would leave the count at 1 and the dispatcher running.
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 1);
    EXPECT_TRUE(g_Dispatcher.isRunning());
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);
    EXPECT_FALSE(g_Dispatcher.isRunning());
    EXPECT_FALSE(worker.isRunning());
    // A second stop counts nothing out.
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);
    EXPECT_EQ(CountOccurrences(Log(), "CWorker thread "), 1);
}

TEST_F(SubscriberThreadTest, StopWithoutTimeOutReturnsAtOnceAndARestartStillRuns)
{
    CWorker worker;
    ASSERT_TRUE(worker.Subscribe(eRecorded));
    worker.m_nTaskSleepMs = 300;
    worker.Start(QThread::NormalPriority);
    // Waits until the worker is in its 300 ms sleep, so that the stop meets a busy thread.
    ASSERT_TRUE(WaitUntil([&] { return worker.m_nTasks.load() >= 1; }));
    QElapsedTimer timer;
    timer.start();
    // With a time-out of 0 the stop reports success without waiting for the thread to end, and the
    // user is counted out at once.
    EXPECT_TRUE(worker.Stop(0));
    EXPECT_LT(timer.elapsed(), 200); // did not wait for the 300 ms task
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);

    // Started again while the old loop is still in its task: it must run
    // afterwards, not end under the new start.
    worker.m_nTaskSleepMs = 0;
    worker.Start(QThread::NormalPriority);
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 1);
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 1));
    EXPECT_TRUE(WaitUntil([&] { return worker.Count() == 1; }));
    EXPECT_TRUE(worker.isRunning());
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
}

TEST_F(SubscriberThreadTest, StopThatTimesOutReportsIt)
{
    CWorker worker("CSlowWorker");
    worker.m_nTaskSleepMs = 800;
    worker.Start(QThread::NormalPriority);
    ASSERT_TRUE(WaitUntil([&] { return worker.m_nTasks.load() >= 1; }));
    // The task sleeps for 800 ms, so a wait of 50 ms runs out. The stop then returns false and
    // writes its log line, and the second stop waits for the rest of the task.
    EXPECT_FALSE(worker.Stop(50));
    EXPECT_EQ(CountOccurrences(Log(), "CSlowWorker thread didn't finish"), 1);
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs)); // it does end
    EXPECT_FALSE(worker.isRunning());
}

TEST_F(SubscriberThreadTest, QueueOfAThreadThatDoesNotRunKeepsOnlyTheNewestMessages)
{
    const int limit = CSubscriberThread::kStoppedQueueLimit;
    // With a limit of 256 this makes 356 messages, 100 more than an idle queue keeps.
    const int published = limit + 100;
    // This extra user also keeps the dispatcher running through the worker's later stop. It is
    // given back at the end, or the count checked in TearDown would not be 0.
    g_Dispatcher.AddThreadUser(); // the bus runs, the worker does not
    CWorker worker("CIdleWorker");
    CWorker witness("CWitness");
    ASSERT_TRUE(worker.Subscribe(eRecorded));
    ASSERT_TRUE(witness.Subscribe(eRecorded));
    witness.Start(QThread::NormalPriority);

    // Never started yet.
    PublishValues(eRecorded, 0, published);
    // The witness runs and takes every message, so its count tells when the whole batch has gone
    // through the bus. The idle worker's own queue could not show that, as it stays at the limit.
    ASSERT_TRUE(WaitUntil([&] { return witness.Count() == published; }));
    EXPECT_EQ(worker.PendingMessageCount(), limit);
    EXPECT_EQ(CountOccurrences(Log(), "CIdleWorker thread not running: keeping only its newest 256 messages"), 1);

    // Started: it gets the newest ones, in order, and drains them all.
    worker.Start(QThread::NormalPriority);
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == limit; }));
    const std::vector<int> first = worker.Values();
    // The oldest 100 were dropped, so the values run from 356 - 256 = 100 up to 355 without a gap.
    for (int i = 0; i < limit; ++i)
        ASSERT_EQ(first[i], published - limit + i);
    EXPECT_EQ(CountOccurrences(Log(), "Long Queue: 256 - CIdleWorker"), 1);

    // Stopped: its subscriptions stay, the queue is bounded again, and a
    // stop period gives one line, not one per message.
    ASSERT_TRUE(worker.Stop(kStopTimeoutMs));
    PublishValues(eRecorded, published, published + 3 * limit);
    // 768 further messages bring the witness to 356 + 768 = 1124, while the stopped worker again
    // holds 256.
    ASSERT_TRUE(WaitUntil([&] { return witness.Count() == published + 3 * limit; }));
    EXPECT_EQ(worker.PendingMessageCount(), limit);
    EXPECT_EQ(CountOccurrences(Log(), "CIdleWorker thread not running: keeping only its newest 256 messages"), 2);

    worker.Start(QThread::NormalPriority);
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 2 * limit; }));
    const std::vector<int> second = worker.Values();
    // Position 256 is the first value taken after the restart. The batch ran from 356 to 1123 and
    // its newest 256 begin at 356 + 512 = 868.
    EXPECT_EQ(second[limit], published + 2 * limit);
    EXPECT_EQ(second.back(), published + 3 * limit - 1);

    // While it runs, nothing is dropped.
    PublishValues(eRecorded, 0, 2 * limit);
    // Twice the limit arrives at a running worker and all 512 are handled, which takes its count
    // from 512 to 1024. The number of log lines about dropping stays at 2.
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 4 * limit; }));
    EXPECT_EQ(CountOccurrences(Log(), "keeping only its newest"), 2);

    worker.Stop(kStopTimeoutMs);
    witness.Stop(kStopTimeoutMs);
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
}

TEST_F(SubscriberThreadTest, LongQueueLineFromTwentyOneWaitingMessages)
{
    struct Case {
        int waiting;
        int lines;
    };
    // The line appears once more than 20 messages wait. 40 waiting messages still give one line,
    // not one for each message above the limit.
    const Case cases[] = {{20, 0}, {21, 1}, {40, 1}};
    g_Dispatcher.AddThreadUser();
    for (const Case& c : cases) {
        CWorker worker("CQueueWorker");
        ASSERT_TRUE(worker.Subscribe(eRecorded));
        // The log grows over all the cases, so each one counts only the lines added since this
        // point.
        const int before = CountOccurrences(Log(), "Long Queue:");
        PublishValues(eRecorded, 0, c.waiting);
        // All messages must be waiting before the worker starts. Otherwise it could take them in
        // smaller batches and find fewer than the case intends.
        ASSERT_TRUE(WaitUntil([&] { return worker.PendingMessageCount() == c.waiting; }));
        worker.Start(QThread::NormalPriority);
        ASSERT_TRUE(WaitUntil([&] { return worker.Count() == c.waiting; }));
        worker.Stop(kStopTimeoutMs);
        const std::string log = Log();
        EXPECT_EQ(CountOccurrences(log, "Long Queue:") - before, c.lines) << c.waiting;
        if (c.lines > 0) {
            char line[64];
            // The number is padded to three places, so 21 is searched for with an extra space in
            // front. The number also keeps the lines of the cases apart in the shared log.
            std::snprintf(line, sizeof line, "Long Queue: %3d - CQueueWorker", c.waiting);
            EXPECT_EQ(CountOccurrences(log, line), 1) << line;
        }
    }
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
}

TEST_F(SubscriberThreadTest, RestartKeepsSubscriptions)
{
    CWorker worker;
    ASSERT_TRUE(worker.Subscribe(eRecorded));
    worker.Start(QThread::NormalPriority);
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 1));
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 1; }));
    ASSERT_TRUE(worker.Stop(kStopTimeoutMs));
    // The worker was the only thread user, so its stop ended the dispatcher too. The subscription
    // must outlast both of them.
    EXPECT_FALSE(g_Dispatcher.isRunning());
    worker.Start(QThread::NormalPriority);
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 2));
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 2; }));
    EXPECT_TRUE(worker.UnSub(eRecorded));
    // The type was removed one line earlier, so a second removal reports false, and with no
    // subscription left UnSubAll does the same.
    EXPECT_FALSE(worker.UnSub(eRecorded));
    EXPECT_FALSE(worker.UnSubAll());
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 3));
    // A message that must not come cannot be waited for. 60 ms covers several of the worker's 10
    // ms cycles.
    QThread::msleep(60);
    EXPECT_EQ(worker.Count(), 2);
}

TEST_F(SubscriberThreadTest, StartLineCarriesTheThreadsOwnId)
{
    CWorker worker("CIdentifiedWorker");
    worker.Start(QThread::NormalPriority);
    const std::string marker = "CIdentifiedWorker thread ";
    ASSERT_TRUE(WaitUntil([&] { return Log().find(marker) != std::string::npos; }));
    worker.Stop(kStopTimeoutMs);
    const std::string log = Log();
    // The number follows the marker directly, and atoi stops at the blank before "starting".
    const int id = std::atoi(log.c_str() + log.find(marker) + marker.size());
    EXPECT_GT(id, 0);
    // On Linux the main thread's id equals the process id. A different number shows that the line
    // was written with the id of the worker's own thread.
    EXPECT_NE(id, static_cast<int>(::getpid()));
    EXPECT_NE(log.find(marker + std::to_string(id) + " starting"), std::string::npos);
}

struct PeriodCase {
    int eventPeriod;
    int taskPeriod;
    int minTasks; // in 600 ms, generous for a loaded machine
    int maxTasks;
};

TEST_F(SubscriberThreadTest, TaskRunsAtItsOwnPeriod)
{
    const PeriodCase cases[] = {
        {10, 100, 2, 8},  // every 100 ms: about 6
        {10, 10, 10, 70}, // every cycle: about 60
    };
    // Both cases use an event period of 10 ms, so only the task period makes the difference
    // between about 6 and about 60 runs.
    for (const PeriodCase& c : cases) {
        CWorker worker("CPeriodWorker", c.eventPeriod, c.taskPeriod);
        worker.Start(QThread::NormalPriority);
        QThread::msleep(600);
        worker.Stop(kStopTimeoutMs);
        const int tasks = worker.m_nTasks.load();
        EXPECT_GE(tasks, c.minTasks) << c.eventPeriod << "/" << c.taskPeriod;
        EXPECT_LE(tasks, c.maxTasks) << c.eventPeriod << "/" << c.taskPeriod;
    }
}

TEST_F(SubscriberThreadTest, AWakeEndsTheSleepForItsMessagesAndHandedDataAndAStopEndsItToo)
{
    // Two-second cycles: nothing of this would be seen for a second or more
    // without the wake.
    CWorker worker("CSleepyWorker", 2000, 2000);
    // The third argument is set here and in no other test of the file. The timing below relies on
    // such a message ending the worker's sleep.
    worker.Subscribe(eRecorded, true, true);
    worker.Start(QThread::NormalPriority);
    ASSERT_TRUE(WaitUntil([&] { return g_Dispatcher.IsStarted(); }));
    QThread::msleep(100); // in its first sleep

    QElapsedTimer timer;
    timer.start();
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 1));
    // The limit of 1500 ms is shorter than the 2000 ms cycle, and the check for 700 ms after it
    // leaves room for a slow machine. A message picked up only at the end of the sleep would miss
    // both.
    ASSERT_TRUE(WaitUntil([&] { return worker.Count() == 1; }, 1500));
    EXPECT_LT(timer.elapsed(), 700);

    timer.restart();
    // The flag must be set before the wake. In the other order the thread could wake, find nothing
    // handed over and go back to sleep for up to two seconds.
    worker.m_bHanded = true;
    worker.Wake();
    ASSERT_TRUE(WaitUntil([&] { return worker.m_nReceived.load() == 1; }, 1500));
    EXPECT_LT(timer.elapsed(), 700);

    timer.restart();
    EXPECT_TRUE(worker.Stop(kStopTimeoutMs));
    EXPECT_LT(timer.elapsed(), 700);
}

TEST_F(SubscriberThreadTest, WakesLeaveTheTaskAtItsOwnPeriod)
{
    // Woken every 2 ms for 600 ms, a task of 100 ms runs about 6 times.
    CWorker worker("CWokenWorker", 10, 100);
    worker.Start(QThread::NormalPriority);
    QElapsedTimer timer;
    timer.start();
    // A pause of 2 ms gives at most about 300 wakes in 600 ms. If each wake ran the task, its
    // count would be far above the allowed 8, while more than 100 hand-overs must still be taken.
    while (timer.elapsed() < 600) {
        worker.m_bHanded = true;
        worker.Wake();
        QThread::msleep(2);
    }
    worker.Stop(kStopTimeoutMs);
    EXPECT_GE(worker.m_nTasks.load(), 2);
    EXPECT_LE(worker.m_nTasks.load(), 8);
    EXPECT_GT(worker.m_nReceived.load(), 100); // the handed data was taken at once
}

TEST_F(SubscriberThreadTest, EventPeriodLongerThanTaskPeriodIsReported)
{
    // The Qt message handler is a plain function pointer, so the lambda cannot capture anything
    // and reaches the list and its lock as statics. They outlive the test, hence the clear before
    // use.
    static std::mutex lock;
    static std::vector<std::string> warnings;
    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        std::lock_guard<std::mutex> guard(lock);
        warnings.push_back(text.toStdString());
    });
    {
        // The worker lives in its own block, so it is stopped and gone before the old handler is
        // put back and the list is read without the lock.
        CWorker worker("CBackwards", 20, 10);
        worker.Start(QThread::NormalPriority);
        ASSERT_TRUE(WaitUntil([&] { return worker.m_nTasks.load() >= 3; }));
        worker.Stop(kStopTimeoutMs);
    }
    qInstallMessageHandler(previous);
    int reports = 0;
    for (const std::string& text : warnings) {
        if (text.find("ASSERT: \"m_EventPeriod <= m_TaskPeriod\"") != std::string::npos)
            ++reports;
    }
    // At least three task runs took place, so a single report means the mismatch is not reported
    // again in each cycle.
    EXPECT_EQ(reports, 1);
}

TEST_F(SubscriberThreadTest, DestroyingAThreadStopsItAndLeavesTheBus)
{
    {
        CWorker worker;
        ASSERT_TRUE(worker.Subscribe(eRecorded));
        worker.Start(QThread::NormalPriority);
        EXPECT_TRUE(g_Dispatcher.HasSubscribersFor(eRecorded));
    }
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);
    EXPECT_FALSE(g_Dispatcher.isRunning());
    // The worker was the last user and took the dispatcher down with it. Adding a user brings the
    // bus back, so the lookup and the publish meet a running dispatcher without the worker's
    // subscription.
    g_Dispatcher.AddThreadUser();
    EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(eRecorded));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(eRecorded, 1)); // nobody to reach
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
}

} // namespace
