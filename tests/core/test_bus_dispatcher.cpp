// The message dispatcher: subscriptions, delivery to threads and windows,
// ordering, message lifetime, the thread-user count and the exit path.
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"

#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Upper bound in milliseconds for the stops that wait. A test also compares a measured stop
// against it, so it must stay well above the time a normal stop takes.
const int kStopTimeoutMs = 5000;

// Runs the GUI thread's events until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events. It is evaluated on the calling thread between event rounds, so it may
    // read window counters without a lock.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Events posted to a window are handled when its own thread processes events. A plain
        // sleep here would leave m_nReceived unchanged until the timeout.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Gives the dispatcher and worker threads processor time instead of spinning.
        QThread::msleep(1);
    }
    return true;
}

// Lets the dispatcher make a few passes while the GUI thread runs its events.
void RunEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Runs for the full time, with no early way out. Tests use it to show that something does not
    // happen: a counter that reads the same afterwards got no further delivery in that time.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

int CountOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes behind the end of the last match, so overlapping matches are not counted:
    // "aa" in "aaaa" gives 2, at 0 and 2. The searched text must not be empty, because the
    // position would then never advance.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A message that knows who published it and in which order.
struct SSequenceMessage : public SThreadedMessage
{
    // The publisher is an index from 0, and the sequence counts from 0 separately for each
    // publisher. Order can therefore be checked per publisher without knowing how the threads
    // interleaved.
    SSequenceMessage(int type, int publisher, int sequence)
        : SThreadedMessage(type, 0), m_nPublisher(publisher), m_nSequence(sequence)
    {
    }
    int m_nPublisher;
    int m_nSequence;
};

// A message that counts its destructions.
struct SCountedMessage : public SThreadedMessage
{
    explicit SCountedMessage(int type) : SThreadedMessage(type, 0) {}
    // Runs on whichever thread drops the last reference, which is why the counter is atomic.
    ~SCountedMessage() { s_nDestroyed.fetch_add(1); }
    std::string m_Payload = std::string(64, 'x'); // freed as this record or leaked
    static std::atomic<int> s_nDestroyed;
};
// Shared by all tests in the process, so a test sets it to 0 before it creates its first counted
// message.
std::atomic<int> SCountedMessage::s_nDestroyed{0};

// A window as the bus sees one: counted in as a user while it exists,
// receiving each subscribed message as a custom event.
class CTestWindow : public QObject
{
public:
    // With countAsUser false the window can subscribe but does not keep the dispatcher running.
    // Tests that manage the user count by hand rely on this.
    explicit CTestWindow(bool countAsUser = true) : m_bUser(countAsUser)
    {
        if (m_bUser)
            g_Dispatcher.AddThreadUser();
        m_Record.m_pReceiver = this;
    }
    ~CTestWindow() override
    {
        // The bus was given the address of m_Record, so the record has to be taken out before the
        // members are destroyed. Leaving the user count comes second, since the last user to leave
        // ends the dispatcher thread.
        g_Dispatcher.UnSubAll(&m_Record);
        if (m_bUser)
            g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    }
    bool Subscribe(int type) { return g_Dispatcher.Subscribe(type, &m_Record, true); }

    SSubscriberRecord m_Record;
    std::vector<SThreadedMessagePtr> m_Messages;
    std::vector<int> m_EventTypes;
    // Starts true and is cleared by the first event handled on another thread, so it also reads
    // true when nothing has arrived.
    bool m_bAlwaysOnGuiThread = true;
    // Switched off by the lifetime test, so that the window does not hold a reference to what it
    // receives.
    bool m_bKeepMessages = true;
    int m_nReceived = 0;

protected:
    void customEvent(QEvent* event) override
    {
        // Accepts User up to User + MAX_THREADED_MESSAGES - 1. With QEvent::User at 1000 and 127
        // the highest type the bus takes, that is 1000 to 1127. The unchecked cast below depends
        // on this range holding nothing but message events.
        if (event->type() < QEvent::User || event->type() >= QEvent::User + MAX_THREADED_MESSAGES)
            return;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_bAlwaysOnGuiThread = false;
        auto* message = static_cast<CThreadedMessageEvent*>(event);
        ++m_nReceived;
        m_EventTypes.push_back(event->type());
        // Copying the pointer keeps the message alive after Qt has deleted the event that carried
        // it. The counter above goes up whether or not the message is kept.
        if (m_bKeepMessages)
            m_Messages.push_back(message->Message());
    }

private:
    bool m_bUser;
};

// A worker thread that records what it is handed.
class CRecordingThread : public CSubscriberThread
{
public:
    explicit CRecordingThread(const QString& name = "CRecordingThread") : CSubscriberThread(10, 10), m_Name(name) {}
    // The thread must be ended here, in the derived destructor: once it returns, the lock and the
    // vector that OnMessage uses are gone.
    ~CRecordingThread() override { Stop(kStopTimeoutMs); }
    QString GetName() override { return m_Name; }

    std::vector<SThreadedMessagePtr> Received()
    {
        // Returns a copy taken under the lock, so a test can walk the result while the worker goes
        // on appending.
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Received;
    }
    int ReceivedCount()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_nCount;
    }
    // Read on the worker thread, so it is to be set before Start.
    bool m_bKeepMessages = true;

private:
    // Runs on the worker thread. The count and the vector change under one lock, so when
    // ReceivedCount has returned n, a following Received holds at least n messages, provided they
    // are kept.
    void OnMessage(SThreadedMessagePtr message)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        ++m_nCount;
        if (m_bKeepMessages)
            m_Received.push_back(message);
    }

    QString m_Name;
    std::mutex m_Lock;
    std::vector<SThreadedMessagePtr> m_Received;
    int m_nCount = 0;

    PELVAN_DECLARE_MESSAGE_MAP()
};

// Four types share one handler. A test that wants this thread to record another type needs an
// entry here as well as a subscription.
PELVAN_BEGIN_MESSAGE_MAP(CRecordingThread)
    PELVAN_ON_MESSAGE(3, OnMessage)
    PELVAN_ON_MESSAGE(5, OnMessage)
    PELVAN_ON_MESSAGE(14, OnMessage)
    PELVAN_ON_MESSAGE(30, OnMessage)
PELVAN_END_MESSAGE_MAP()

class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logPath = m_root.logPath();
    }
    void TearDown() override
    {
        // Nothing of one test may run on into the next.
        EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);
        // The dispatcher is one global object for all tests, so it is stopped even when the check
        // above has failed. The check runs after the test body, when the body's windows have been
        // destroyed and have left the count.
        g_Dispatcher.Stop(kStopTimeoutMs);
    }
    std::string Log() const { return TempRoot::ReadFile(m_logPath); }

    // gtest builds a new fixture for each test, so the root is set up anew each time. Checks for
    // an exact number of log lines depend on the log holding that test's lines alone. The child in
    // the exit test repeats these three numbers when it opens its log.
    LoggedTempRoot m_root{14, 1048576, 8192};
    std::string m_logPath;
};

TEST_F(DispatcherTest, ManyPublishersReachEverySubscriberInPublicationOrder)
{
    const int kPublishers = 4;
    const int kPerPublisher = 400;
    CTestWindow window;
    ASSERT_TRUE(window.Subscribe(3));
    CRecordingThread first("CFirstThread"), second("CSecondThread"), third("CThirdThread");
    // Everybody subscribes before the first publisher starts; a later subscriber could miss
    // messages and never reach the total.
    for (CRecordingThread* thread : {&first, &second, &third}) {
        ASSERT_TRUE(thread->Subscribe(3));
        thread->Start(QThread::NormalPriority);
    }

    std::vector<std::thread> publishers;
    for (int p = 0; p < kPublishers; ++p) {
        // p is captured by value because the loop variable changes while the threads run.
        publishers.emplace_back([p] {
            for (int i = 0; i < kPerPublisher; ++i)
                g_Dispatcher.Publish(MakeThreadedMessage<SSequenceMessage>(3, p, i));
        });
    }
    // 4 publishers with 400 messages make 1600 for each receiver.
    const int total = kPublishers * kPerPublisher;
    // The result is stored and asserted after the joins. An ASSERT here would return from the test
    // with joinable threads, and destroying those ends the program.
    const bool allArrived = WaitUntil([&] {
        // Compares with >= so that a surplus delivery ends the wait too; the exact size check in
        // checkOrder then reports it.
        return window.m_nReceived >= total && first.ReceivedCount() >= total &&
               second.ReceivedCount() >= total && third.ReceivedCount() >= total;
    }, 60000);
    for (std::thread& t : publishers)
        t.join();
    ASSERT_TRUE(allArrived);
    RunEventsFor(30); // nothing more may come

    auto checkOrder = [&](const std::vector<SThreadedMessagePtr>& received, const char* who) {
        ASSERT_EQ(static_cast<int>(received.size()), total) << who;
        // next[p] is the sequence number due from publisher p. After (0,0), (2,0), (0,1) it holds
        // {2, 0, 1, 0}, so the next message from publisher 0 must carry 2. A lost, doubled or
        // swapped message breaks the match.
        std::vector<int> next(kPublishers, 0);
        for (const SThreadedMessagePtr& message : received) {
            ASSERT_EQ(message->m_Type, 3) << who;
            // The cast is unchecked. It holds because this test publishes nothing but
            // SSequenceMessage.
            auto seq = std::static_pointer_cast<SSequenceMessage>(message);
            ASSERT_GE(seq->m_nPublisher, 0);
            ASSERT_LT(seq->m_nPublisher, kPublishers);
            ASSERT_EQ(seq->m_nSequence, next[seq->m_nPublisher]) << who << " publisher " << seq->m_nPublisher;
            ++next[seq->m_nPublisher];
        }
    };
    checkOrder(window.m_Messages, "window");
    checkOrder(first.Received(), "first");
    checkOrder(second.Received(), "second");
    checkOrder(third.Received(), "third");
    // Every receiver saw the very same messages in the very same order.
    const auto a = first.Received();
    const auto b = second.Received();
    for (int i = 0; i < total; ++i) {
        // Compares addresses, not contents: the receivers share one object, and no copy is made
        // per subscriber.
        ASSERT_EQ(a[i].get(), b[i].get());
        ASSERT_EQ(a[i].get(), window.m_Messages[i].get());
    }
    EXPECT_TRUE(window.m_bAlwaysOnGuiThread);
}

TEST_F(DispatcherTest, WindowGetsCustomEventOfUserPlusTypeHoldingThePublishedMessage)
{
    CTestWindow window;
    ASSERT_TRUE(window.Subscribe(14));
    SMessageBoxRequest request(2, "Heading", "Text", "OK", QString(), QString(), 0, -1);
    SThreadedMessagePtr published = MakeThreadedMessage<SMessageBoxDataMessage>(request);
    g_Dispatcher.Publish(published);
    ASSERT_TRUE(WaitUntil([&] { return window.m_nReceived == 1; }));
    ASSERT_EQ(window.m_EventTypes.size(), 1u);
    // QEvent::User is 1000, and the type is 14.
    EXPECT_EQ(window.m_EventTypes[0], 1014);
    EXPECT_EQ(window.m_Messages[0].get(), published.get());
    EXPECT_TRUE(window.m_bAlwaysOnGuiThread);
    auto box = std::static_pointer_cast<SMessageBoxDataMessage>(window.m_Messages[0]);
    ASSERT_TRUE(box->m_pRequest);
    EXPECT_EQ(box->m_SubType, 0);
    EXPECT_EQ(box->m_pRequest->m_Heading, "Heading");
    // The text form of the id is compared with the original request, so the copy has to carry the
    // same number and not draw a new one.
    EXPECT_EQ(box->m_pRequest->m_IdText, QString::number(request.m_nRequestId));
    // The message carries its own copy of the request.
    EXPECT_NE(box->m_pRequest.get(), &request);
}

TEST_F(DispatcherTest, MessageIsFreedAsItsOwnRecordWhenTheLastHolderLetsGo)
{
    CTestWindow window;
    // Neither receiver keeps messages in this test, so that keep can end up as the sole holder.
    window.m_bKeepMessages = false;
    ASSERT_TRUE(window.Subscribe(5));
    CRecordingThread thread;
    thread.m_bKeepMessages = false;
    ASSERT_TRUE(thread.Subscribe(5));
    thread.Start(QThread::NormalPriority);

    SCountedMessage::s_nDestroyed = 0;
    SThreadedMessagePtr keep(new SCountedMessage(5));
    g_Dispatcher.Publish(keep);
    ASSERT_TRUE(WaitUntil([&] { return window.m_nReceived == 1 && thread.ReceivedCount() == 1; }));
    // A receiver counts a message while its event or the dispatcher may still hold a reference.
    // These rounds give them time to let go before use_count is read.
    RunEventsFor(30);
    EXPECT_EQ(SCountedMessage::s_nDestroyed.load(), 0); // still held here
    EXPECT_EQ(keep.use_count(), 1);                      // by nobody else
    keep.reset();
    EXPECT_EQ(SCountedMessage::s_nDestroyed.load(), 1);

    // A message posted to a window that goes before handling it is freed with the event.
    {
        CTestWindow leaving;
        ASSERT_TRUE(leaving.Subscribe(5));
        g_Dispatcher.Publish(SThreadedMessagePtr(new SCountedMessage(5)));
        // Waits on the other window's count, which goes from 1 to 2. That shows the message went
        // through the bus without requiring that the leaving window has handled it.
        ASSERT_TRUE(WaitUntil([&] { return window.m_nReceived == 2; }));
    }
    // Needs a wait, because the worker thread is subscribed to type 5 as well and may be the last
    // to drop its reference.
    EXPECT_TRUE(WaitUntil([&] { return SCountedMessage::s_nDestroyed.load() == 2; }));
}

TEST_F(DispatcherTest, WindowDestroyedWhileSubscribedIsSkipped)
{
    CTestWindow survivor;
    ASSERT_TRUE(survivor.Subscribe(5));
    // A record that outlives its window (the window forgot to unsubscribe).
    SSubscriberRecord orphan;
    auto* gone = new QObject;
    // The receiver is set by hand on a bare QObject, so nothing unsubscribes the record when the
    // object is deleted. The record's pointer turns null by itself, as checked below.
    orphan.m_pReceiver = gone;
    ASSERT_TRUE(g_Dispatcher.Subscribe(5, &orphan, true));
    delete gone;
    EXPECT_TRUE(orphan.m_pReceiver.isNull());

    for (int i = 0; i < 3; ++i)
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, i));
    ASSERT_TRUE(WaitUntil([&] { return survivor.m_nReceived == 3; }));
    // No retry storm: the skipped record does not hold the queue up.
    EXPECT_EQ(CountOccurrences(Log(), "Message failed to dispatch"), 0);

    // Deleted between the publication and the pass, posted events and all.
    auto* late = new CTestWindow(false);
    // This window does unsubscribe in its destructor, and Qt discards the events still posted to a
    // deleted object. What is tested is that the survivor still gets all 50.
    ASSERT_TRUE(late->Subscribe(5));
    for (int i = 0; i < 50; ++i)
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, i));
    delete late;
    // 3 messages from the first round and 50 from this one.
    ASSERT_TRUE(WaitUntil([&] { return survivor.m_nReceived == 53; }));
    EXPECT_TRUE(g_Dispatcher.UnSubAll(&orphan));

    // Windows going away while the dispatcher thread is in the middle of
    // serving them, again and again, without unsubscribing.
    const int kRounds = 100;
    // The bus refers to the records by address, so they are allocated one by one. The vector may
    // move its pointers as it grows, but the records stay where they are.
    std::vector<std::unique_ptr<SSubscriberRecord>> records;
    std::thread publisher([] {
        for (int i = 0; i < kRounds * 20; ++i)
            g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, i));
    });
    for (int round = 0; round < kRounds; ++round) {
        records.push_back(std::make_unique<SSubscriberRecord>());
        auto* window = new QObject;
        records.back()->m_pReceiver = window;
        g_Dispatcher.Subscribe(5, records.back().get(), true);
        // Handles a few events between subscribing and deleting, so deletions fall at varying
        // points of the dispatcher's work.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        delete window;
    }
    publisher.join();
    // 53 from before plus 100 * 20, so 2053 in all.
    ASSERT_TRUE(WaitUntil([&] { return survivor.m_nReceived == 53 + kRounds * 20; }));
    // The records are destroyed before the survivor, while the dispatcher still runs, so they must
    // be off the lists by then. A true result also shows that a record whose receiver is gone
    // stays listed until it is removed.
    for (auto& record : records)
        EXPECT_TRUE(g_Dispatcher.UnSubAll(record.get()));
}

struct TypeCase {
    int type;
    const char* text;
};

TEST_F(DispatcherTest, TypesOutsideTheTablesAreRefusedWithTheirReports)
{
    const TypeCase cases[] = {
        {-1, "CDispatcher::Subscribe() MessageId is NEGATIVE!"},
        {-1000, "CDispatcher::Subscribe() MessageId is NEGATIVE!"},
        {128, "CDispatcher::Subscribe() MessageId >=  MAX_THREADED_MESSAGES"},
        {5000, "CDispatcher::Subscribe() MessageId >=  MAX_THREADED_MESSAGES"},
    };
    CTestWindow window;
    for (const TypeCase& c : cases) {
        // Two cases share each text, so the count is taken before the call. For -1000 it is
        // already 1 and has to become 2.
        const int before = CountOccurrences(Log(), c.text);
        EXPECT_FALSE(g_Dispatcher.Subscribe(c.type, &window.m_Record, true)) << c.type;
        EXPECT_EQ(CountOccurrences(Log(), c.text), before + 1) << c.type;
        EXPECT_FALSE(g_Dispatcher.UnSub(c.type, &window.m_Record)) << c.type;
        // The parameter is unsigned: -1 arrives as 4294967295, so a negative type is tested here
        // as a very large one.
        EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(static_cast<unsigned int>(c.type))) << c.type;
    }
    EXPECT_FALSE(g_Dispatcher.UnSubAll(&window.m_Record)); // nothing went in
    // 0 and 127 are the two ends of the accepted range.
    EXPECT_TRUE(g_Dispatcher.Subscribe(127, &window.m_Record, true));
    EXPECT_TRUE(g_Dispatcher.Subscribe(0, &window.m_Record, true));

    // Published anyway: reported by the dispatcher thread and discarded,
    // without holding up what comes behind.
    ASSERT_TRUE(window.Subscribe(3));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(128, 0));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(-7, 0));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(3, 0));
    // Messages are handled in publication order, so the arrival of the third shows that the two
    // refused ones are done with and their log lines can be counted.
    ASSERT_TRUE(WaitUntil([&] { return window.m_nReceived == 1; }));
    EXPECT_EQ(window.m_EventTypes[0], 1003);
    // One line each for 128 and -7; the negative type is reported with the same text as the one
    // that is too large.
    EXPECT_EQ(CountOccurrences(Log(), "pMessage->m_Type >= MAX_THREADED_MESSAGES"), 2);
}

TEST_F(DispatcherTest, TypeAboveTheSystemsRangeIsReportedAndDelivered)
{
    CTestWindow window;
    ASSERT_TRUE(window.Subscribe(30));
    CRecordingThread thread;
    ASSERT_TRUE(thread.Subscribe(30));
    thread.Start(QThread::NormalPriority);
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(30, 9));
    ASSERT_TRUE(WaitUntil([&] { return window.m_nReceived == 1 && thread.ReceivedCount() == 1; }));
    EXPECT_EQ(window.m_EventTypes[0], 1030);
    EXPECT_EQ(thread.Received()[0]->m_SubType, 9);
    // One line for the message, although two receivers get it.
    EXPECT_EQ(CountOccurrences(Log(), "CDispatcher::DispatchThreadedMessage(SThreadedMessagePtr) "
                                      "pMessage->m_Type >= eMaxEventType"), 1);
    EXPECT_TRUE(g_Dispatcher.HasSubscribersFor(30));
    // The query logs a line of its own for such a type and still answers true.
    EXPECT_EQ(CountOccurrences(Log(), "HasSubscribersFor >= eMaxEventType"), 1);
}

TEST_F(DispatcherTest, SubscriptionResults)
{
    CTestWindow window;
    CTestWindow other;
    // Twice to one type: one entry, one delivery.
    EXPECT_TRUE(window.Subscribe(5));
    EXPECT_TRUE(window.Subscribe(5));
    EXPECT_TRUE(g_Dispatcher.HasSubscribersFor(5));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, 1));
    ASSERT_TRUE(WaitUntil([&] { return window.m_nReceived >= 1; }));
    RunEventsFor(40);
    // Had the second Subscribe made another entry, the same message would have arrived twice and
    // this would read 2.
    EXPECT_EQ(window.m_nReceived, 1);

    EXPECT_TRUE(g_Dispatcher.UnSub(5, &window.m_Record));
    EXPECT_FALSE(g_Dispatcher.UnSub(5, &window.m_Record));
    EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(5)); // the list stays, empty
    EXPECT_FALSE(g_Dispatcher.UnSub(6, &window.m_Record)); // a type never subscribed

    EXPECT_FALSE(g_Dispatcher.UnSubAll(&other.m_Record));
    EXPECT_TRUE(other.Subscribe(3));
    EXPECT_TRUE(other.Subscribe(14));
    EXPECT_TRUE(g_Dispatcher.UnSubAll(&other.m_Record));
    // The first UnSubAll removed both entries, so there is nothing left to find. The result tells
    // whether something was removed, not whether the call was valid.
    EXPECT_FALSE(g_Dispatcher.UnSubAll(&other.m_Record));
    EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(3));
    EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(14));

    // A record that could never be served is refused.
    SSubscriberRecord empty;
    EXPECT_FALSE(g_Dispatcher.Subscribe(3, &empty, true));
    EXPECT_FALSE(g_Dispatcher.Subscribe(3, nullptr, true));
    EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(3));

    // Removed subscribers get nothing more.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, 2));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(3, 2));
    RunEventsFor(50);
    // Still 1 from the delivery before the removal. Both windows count as users, so the dispatcher
    // was running and could have delivered.
    EXPECT_EQ(window.m_nReceived, 1);
    EXPECT_EQ(other.m_nReceived, 0);
}

TEST_F(DispatcherTest, MessagesPublishedWhileNobodyUsesTheBusAreDropped)
{
    ASSERT_FALSE(g_Dispatcher.isRunning());
    CTestWindow window(false); // subscribed, but not counted in
    ASSERT_TRUE(window.Subscribe(5));
    // The subscription is in place, but without a thread user the answer is false. The same
    // subscription answers true below, once a user has been added.
    EXPECT_FALSE(g_Dispatcher.HasSubscribersFor(5));
    SCountedMessage::s_nDestroyed = 0;
    g_Dispatcher.Publish(SThreadedMessagePtr(new SCountedMessage(5)));
    // Read straight after Publish with no wait: the temporary pointer was the one reference left,
    // so the message was freed by the time the call had ended.
    EXPECT_EQ(SCountedMessage::s_nDestroyed.load(), 1); // not kept anywhere

    g_Dispatcher.AddThreadUser();
    RunEventsFor(50);
    // Starting the bus must not bring up the message published before it ran.
    EXPECT_EQ(window.m_nReceived, 0);
    EXPECT_TRUE(g_Dispatcher.HasSubscribersFor(5));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, 1));
    EXPECT_TRUE(WaitUntil([&] { return window.m_nReceived == 1; }));
    // Balances AddThreadUser by hand, since this window does not count itself in or out.
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);

    // Published after the last user left: gone, and nothing left queued for
    // the next start.
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(5, 2));
    g_Dispatcher.AddThreadUser();
    RunEventsFor(50);
    EXPECT_EQ(window.m_nReceived, 1);
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
}

TEST_F(DispatcherTest, ThreadUsersStartAndStopTheDispatcherKeepingSubscriptions)
{
    CTestWindow window(false);
    ASSERT_TRUE(window.Subscribe(3));
    g_Dispatcher.AddThreadUser();
    g_Dispatcher.AddThreadUser();
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 2);
    EXPECT_TRUE(g_Dispatcher.isRunning());
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    // One of two users is left, so the dispatcher keeps running.
    EXPECT_TRUE(g_Dispatcher.isRunning());

    QElapsedTimer stopping;
    stopping.start();
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    EXPECT_FALSE(g_Dispatcher.isRunning());
    // Tells a thread that ended by itself from a wait that ran out.
    EXPECT_LT(stopping.elapsed(), kStopTimeoutMs);
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);

    // A stray extra removal does not drive the count below zero.
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 0);
    g_Dispatcher.AddThreadUser();
    // Had the extra removal taken the count to -1, this addition would give 0 and not 1.
    EXPECT_EQ(CDispatcher::ThreadUserCount(), 1);
    EXPECT_TRUE(g_Dispatcher.isRunning());
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(3, 4));
    // The window subscribed before the first start, so the entry has survived a stop and a second
    // start.
    EXPECT_TRUE(WaitUntil([&] { return window.m_nReceived == 1; }));
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    EXPECT_FALSE(g_Dispatcher.isRunning());

    const std::string log = Log();
    // Three additions but two starts: the second user joined a dispatcher that was already
    // running.
    EXPECT_EQ(CountOccurrences(log, "Dispatcher started"), 2);
    EXPECT_EQ(CountOccurrences(log, "Dispatcher ended"), 2);
}

TEST_F(DispatcherTest, ThreadStartLinesCarryTheThreadsOwnId)
{
    g_Dispatcher.AddThreadUser();
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    const std::string log = Log();
    const std::string marker = "CDispatcher thread ";
    const std::size_t at = log.find(marker);
    ASSERT_NE(at, std::string::npos);
    // atoi reads the digits behind the marker and stops at the first other character, so
    // "CDispatcher thread 4242 starting" gives 4242. It gives 0 when no digits follow, which the
    // next check catches.
    const int id = std::atoi(log.c_str() + at + marker.size());
    EXPECT_GT(id, 0);
    // On Linux the main thread's id equals the process id, so a worker thread's own id has to
    // differ from it.
    EXPECT_NE(id, static_cast<int>(::getpid())); // not the process id
    EXPECT_NE(log.find(marker + std::to_string(id) + " starting"), std::string::npos);
}

TEST_F(DispatcherTest, StopAndStartAreSafeInAnyState)
{
    g_Dispatcher.Stop(kStopTimeoutMs); // not running: nothing happens
    g_Dispatcher.Stop(0);
    EXPECT_FALSE(g_Dispatcher.isRunning());

    g_Dispatcher.AddThreadUser();
    QElapsedTimer timer;
    timer.start();
    g_Dispatcher.Stop(0); // does not wait ...
    g_Dispatcher.Start(); // ... and a start right after still leaves it running
    EXPECT_TRUE(g_Dispatcher.isRunning());
    CTestWindow window(false);
    ASSERT_TRUE(window.Subscribe(3));
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(3, 1));
    EXPECT_TRUE(WaitUntil([&] { return window.m_nReceived == 1; }));
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    EXPECT_FALSE(g_Dispatcher.isRunning());
    // The log must not show a stop that gave up waiting, not even for the Stop(0) above.
    EXPECT_EQ(CountOccurrences(Log(), "Dispatcher thread couldn't finish"), 0);
}

class CEventCounter : public QObject
{
public:
    int m_nEvents = 0;
    bool m_bOnGuiThread = true;

protected:
    void customEvent(QEvent* event) override
    {
        // User + 500 is 1500, outside the 1000 to 1127 that bus messages use, so these events
        // can't be mistaken for messages.
        if (event->type() == QEvent::User + 500) {
            ++m_nEvents;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                m_bOnGuiThread = false;
        }
    }
};

TEST_F(DispatcherTest, PostEventPostsAtOnceWhenStoppedAndFromThePassWhenRunning)
{
    CEventCounter counter;
    ASSERT_FALSE(g_Dispatcher.isRunning());
    g_Dispatcher.PostEvent(&counter, new QEvent(static_cast<QEvent::Type>(QEvent::User + 500)));
    QCoreApplication::processEvents();
    // A single processEvents is enough, because with the dispatcher stopped the event is in Qt's
    // queue when PostEvent returns. The running case below needs a wait.
    EXPECT_EQ(counter.m_nEvents, 1);

    g_Dispatcher.AddThreadUser();
    g_Dispatcher.PostEvent(&counter, new QEvent(static_cast<QEvent::Type>(QEvent::User + 500)));
    EXPECT_TRUE(WaitUntil([&] { return counter.m_nEvents == 2; }));

    // A receiver that goes before the pass: its event is dropped, not posted.
    for (int i = 0; i < 20; ++i) {
        auto* gone = new CEventCounter;
        g_Dispatcher.PostEvent(gone, new QEvent(static_cast<QEvent::Type>(QEvent::User + 500)));
        delete gone;
    }
    g_Dispatcher.PostEvent(nullptr, new QEvent(static_cast<QEvent::Type>(QEvent::User + 500)));
    // Leaves time for passes that meet the deleted receivers and the null one; the dispatcher has
    // to get through them without touching a dead object.
    RunEventsFor(40);
    g_Dispatcher.RemoveThreadUser(kStopTimeoutMs);
    EXPECT_TRUE(counter.m_bOnGuiThread);
}

TEST_F(DispatcherTest, MessageBoxRequestIdsCountUpAndCopiesKeepThem)
{
    SMessageBoxRequest first(1, "a", "b", QString(), QString(), QString(), 0, -1);
    SMessageBoxRequest second(3, "c", "d", "OK", "Cancel", QString(), 7, 8);
    // Holds as long as no other request is built between the two.
    EXPECT_EQ(second.m_nRequestId, first.m_nRequestId + 1);
    EXPECT_EQ(second.m_IdText, QString::number(second.m_nRequestId));
    EXPECT_EQ(second.m_pBox, nullptr);
    EXPECT_FALSE(second.m_bKeep);
    SMessageBoxRequest copy(second);
    // Copying takes over the number, so the ids keep identifying one request however often it is
    // copied.
    EXPECT_EQ(copy.m_nRequestId, second.m_nRequestId);
    EXPECT_EQ(copy.m_Button1Label, "Cancel");
    EXPECT_EQ(copy.m_nValue1, 7);
    EXPECT_EQ(copy.m_nValue2, 8);
    copy.SetID(57431);
    EXPECT_EQ(copy.m_IdText, "57431");
    // SetID on the copy must leave the original as it was.
    EXPECT_EQ(second.m_nRequestId, first.m_nRequestId + 1);

    SMessageBoxDataMessage show(second);
    EXPECT_EQ(show.m_Type, 14);
    EXPECT_EQ(show.m_SubType, 0);
    EXPECT_EQ(show.m_pRequest->m_IdText, second.m_IdText);
    // A message built from a request asks for a box to be shown, so its close request stays empty.
    EXPECT_FALSE(show.m_pCloseRequest);
}

// The program ending with the bus running: the dispatcher thread is ended
// while the log still works, and the exit neither hangs nor aborts.
TEST_F(DispatcherTest, ProgramExitWithTheBusRunningEndsTheDispatcherFirst)
{
    // In this style gtest starts the test program afresh for the child instead of continuing a
    // forked copy, so the child does not depend on threads that a fork would not carry over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start, in a root of its own:
    // it is told where the parent's log is.
    ::setenv("PELVAN_BUS_EXIT_LOG", m_logPath.c_str(), 0);
    // The block runs in the child alone. The setenv above does not overwrite, so when the child
    // repeats that line the inherited path stays and its output lands in the parent's log. The
    // child removes its own root by hand because std::exit does not destroy the fixture. It also
    // leaves AddThreadUser unbalanced, so the bus is still in use at the exit.
    EXPECT_EXIT(
        {
            const char* logPath = std::getenv("PELVAN_BUS_EXIT_LOG");
            std::error_code ec;
            std::filesystem::remove_all(m_root.dir(), ec);
            CProgramLog::Init(logPath ? logPath : "", 1048576, 8192);
            CProgramLog::SetLogLevel(14);
            g_Dispatcher.AddThreadUser();
            CRecordingThread* thread = new CRecordingThread;
            thread->Subscribe(3);
            for (int i = 0; i < 100; ++i)
                g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(3, i));
            thread->Start(QThread::NormalPriority);
            thread->Stop(kStopTimeoutMs);
            delete thread;
            CProgramLog::Log(eLogInfo, "about to exit");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string log = Log();
    const std::size_t exitLine = log.find("about to exit");
    ASSERT_NE(exitLine, std::string::npos);
    // The search starts at the exit line, so an earlier end of the dispatcher would not satisfy
    // it. The line also proves that the log could still be written during the exit.
    EXPECT_NE(log.find("Dispatcher ended", exitLine), std::string::npos);
}

} // namespace
