#include "core/Bus/SubscriberThread.h"

#include "utilities/ProgramLog.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

const int kDestructorWaitMs = 5000;
// More waiting messages than this at the start of a cycle are logged.
const int kLongQueue = 20;

} // namespace

CSubscriberThread::CSubscriberThread(int eventPeriodMs, int taskPeriodMs)
    : m_EventPeriod(eventPeriodMs), m_TaskPeriod(taskPeriodMs), m_bRun(false), m_bStarted(false),
      m_bEnded(false)
{
    PELVAN_ASSERT(m_EventPeriod <= m_TaskPeriod);
    m_Subscriber.m_pQueue = &m_Queue;
    m_Subscriber.m_pMutex = &m_QueueLock;
    m_Subscriber.m_pWake = &m_Wake;
    // Not running yet: nobody drains the queue.
    m_Subscriber.m_nQueueLimit = kStoppedQueueLimit;
    m_Subscriber.m_bDropLogged = false;
}

CSubscriberThread::~CSubscriberThread()
{
    UnSubAll();
    if (m_bRun.load())
        Stop(kDestructorWaitMs);
    if (!WaitEnded(QDeadlineTimer(kDestructorWaitMs)))
        CProgramLog::Log(eLogWarning, "Subscriber thread hasn't finished at destructor yet");
    if (isRunning()) {
        CProgramLog::Log(eLogError, "%s thread still running at end of destructor!", m_Name.toLocal8Bit().constData());
        // Destroying a running QThread aborts the program: wait for the
        // thread, which ends after its current cycle.
        WaitEnded(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    DiscardMessages();
}

void CSubscriberThread::SetQueueLimit(int limit)
{
    m_QueueLock.lock();
    m_Subscriber.m_nQueueLimit = limit;
    m_Subscriber.m_bDropLogged = false;
    if (limit > 0) {
        if (!m_Name.isEmpty())
            m_Subscriber.m_Name = m_Name;
        // What is already waiting may go over the limit too.
        while (static_cast<int>(m_Queue.size()) > limit)
            m_Queue.pop_front();
    }
    m_QueueLock.unlock();
}

void CSubscriberThread::Start(QThread::Priority priority)
{
    if (isRunning() && !m_bRun.load()) {
        // Stopped without waiting and its last cycle has not ended yet: it
        // would end under the new run flag, leaving a started thread that
        // does not run. It ends within one cycle.
        WaitEnded(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    m_bRun.store(true);
    if (!isRunning()) {
        // A thread that ended earlier: see what it wrote before reusing it.
        (void)m_bEnded.load(std::memory_order_acquire);
        m_bEnded.store(false, std::memory_order_relaxed);
        m_Name = GetName();
        SetQueueLimit(0);
        g_Dispatcher.AddThreadUser();
        start(priority);
    }
    m_bStarted.store(true);
}

bool CSubscriberThread::Stop(int timeoutMs)
{
    m_bRun.store(false);
    m_Wake.Notify(); // out of its sleep at once
    if (m_bStarted.load())
        g_Dispatcher.RemoveThreadUser(timeoutMs);
    m_bStarted.store(false);
    // From here nobody drains the queue until the next start.
    SetQueueLimit(kStoppedQueueLimit);
    if (timeoutMs <= 0 || QThread::currentThread() == this)
        return true;
    if (!WaitEnded(QDeadlineTimer(timeoutMs))) {
        CProgramLog::Log(eLogWarning, "%s thread didn't finish", m_Name.toLocal8Bit().constData());
        return false;
    }
    return true;
}

bool CSubscriberThread::WaitEnded(QDeadlineTimer deadline)
{
    if (!wait(deadline))
        return false;
    // Pairs with the store at the end of run().
    (void)m_bEnded.load(std::memory_order_acquire);
    return true;
}

bool CSubscriberThread::Subscribe(int messageType, bool queued, bool wake)
{
    // The name for the dispatcher's line about a queue nobody drains; a
    // derived constructor that subscribes is already its own class here.
    m_QueueLock.lock();
    const bool named = !m_Subscriber.m_Name.isEmpty();
    m_QueueLock.unlock();
    if (!named) {
        const QString name = GetName();
        m_QueueLock.lock();
        m_Subscriber.m_Name = name;
        m_QueueLock.unlock();
    }
    if (!g_Dispatcher.IsStarted())
        g_Dispatcher.Start();
    return g_Dispatcher.Subscribe(messageType, &m_Subscriber, queued, wake);
}

bool CSubscriberThread::UnSub(int messageType)
{
    return g_Dispatcher.UnSub(messageType, &m_Subscriber);
}

bool CSubscriberThread::UnSubAll()
{
    return g_Dispatcher.UnSubAll(&m_Subscriber);
}

void CSubscriberThread::Publish(const SThreadedMessagePtr& message)
{
    if (m_bStarted.load())
        g_Dispatcher.Publish(message);
}

int CSubscriberThread::PendingMessageCount()
{
    m_QueueLock.lock();
    const int count = static_cast<int>(m_Queue.size());
    m_QueueLock.unlock();
    return count;
}

bool CSubscriberThread::TakeMessage(SThreadedMessagePtr& message)
{
    m_QueueLock.lock();
    if (m_Queue.empty()) {
        m_QueueLock.unlock();
        return false;
    }
    message = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_QueueLock.unlock();
    return true;
}

void CSubscriberThread::DiscardMessages()
{
    // Freed outside the lock: a message's payload may take its time to go.
    std::deque<SThreadedMessagePtr> discarded;
    m_QueueLock.lock();
    discarded.swap(m_Queue);
    m_QueueLock.unlock();
}

void CSubscriberThread::ProcessMessageMap(const SMessageMapEntry* map, int count)
{
    const int waiting = PendingMessageCount();
    if (waiting < 1)
        return;
    if (waiting > kLongQueue)
        CProgramLog::Log(eLogWarning, "Long Queue: %3d - %s", waiting, m_Name.toLocal8Bit().constData());
    // Messages that arrive meanwhile wait for the next cycle.
    for (int i = 0; i < waiting; ++i) {
        SThreadedMessagePtr message;
        if (!TakeMessage(message))
            break;
        for (int e = 0; e < count; ++e) {
            if (map[e].m_Type == message->m_Type) {
                (this->*map[e].m_pHandler)(std::move(message));
                break;
            }
        }
    }
}

void CSubscriberThread::Rest(int ms)
{
    if (ms <= 0) {
        CThreadUtils::msleep(0);
        return;
    }
    QElapsedTimer slept;
    slept.start();
    while (m_bRun.load()) {
        const qint64 left = ms - slept.elapsed();
        if (left <= 0 || !m_Wake.WaitFor(left) || !m_bRun.load())
            return;
        ProcessMessages();
        if (m_bRun.load())
            ProcessReceived();
    }
}

void CSubscriberThread::run()
{
    CProgramLog::Log(eLogDebug, "%s thread %d starting", m_Name.toLocal8Bit().constData(), CurrentThreadId());
    const int E = m_EventPeriod;
    const int T = m_TaskPeriod;
    QElapsedTimer task;
    task.start();
    while (m_bRun.load()) {
        QElapsedTimer cycle;
        cycle.start();
        ProcessMessages();
        if (!m_bRun.load())
            break;
        ProcessReceived();
        const int R = E - static_cast<int>(cycle.elapsed());
        bool due = false;
        if (E < T) {
            const int Q = T - static_cast<int>(task.elapsed());
            if (Q < R || Q <= 0) {
                // The task falls due within this cycle.
                if (Q > 2)
                    Rest(Q);
                due = m_bRun.load();
                task.restart();
            }
        } else {
            if (R > 2)
                Rest(R / 3);
            due = m_bRun.load();
        }
        if (due)
            DoTask();
        if (m_bRun.load()) {
            // A cycle that overran still leaves 5 % of the period to others.
            const int rest = std::max(static_cast<int>(E * 0.05), E - static_cast<int>(cycle.elapsed()));
            Rest(rest);
        }
    }
    DiscardMessages();
    m_bEnded.store(true, std::memory_order_release);
}
