#include "core/Bus/MessagingProtocol.h"

#include "utilities/CrossThreadEvent.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>


namespace {

// Hold times above this are logged; so are publisher waits above kPublishWaitLimitMs.
const int kHoldLimitMs = 99;
const int kPublishWaitLimitMs = 50;
// More waiting messages than this wake the dispatcher thread before its period ends.
const std::size_t kWakeThreshold = 5;
// A pass leaves early after this many messages, so that under a flood the
// posted events and a stop request still get their turn.
const int kMaxMessagesPerPass = 1000;
// Used when the program ends.
const int kExitStopTimeoutMs = 5000;

std::atomic<int> g_nextRequestId{0};

// Automatic ids run from 0 to kLastAutomaticRequestId and start again at 0,
// so they never reach the fixed ids that callers give their own boxes.
int TakeRequestId()
{
    int current = g_nextRequestId.load(std::memory_order_relaxed);
    for (;;) {
        const int id = (current < 0 || current > SMessageBoxRequest::kLastAutomaticRequestId) ? 0 : current;
        const int next = id == SMessageBoxRequest::kLastAutomaticRequestId ? 0 : id + 1;
        if (g_nextRequestId.compare_exchange_weak(current, next, std::memory_order_relaxed))
            return id;
    }
}

// The bus thread must be gone before the Qt application object and the
// program log are: stopped when the application object is destroyed, and
// again (for programs without one) by an exit handler registered at the
// first start, which runs before the static objects built before main are
// destroyed.
void StopDispatcherAtExit()
{
    g_Dispatcher.Stop(kExitStopTimeoutMs);
}

std::once_flag g_exitHandlerOnce;

void RegisterExitHandler()
{
    std::call_once(g_exitHandlerOnce, [] { std::atexit(StopDispatcherAtExit); });
}

// Events for windows go from the dispatcher thread to this relay, which
// lives on the GUI thread (it is made during static initialisation, on the
// main thread) and is never destroyed. There, on the thread that owns and
// destroys the windows, it checks that the receiver still exists and hands
// the event on; a receiver gone meanwhile is skipped. The dispatcher thread
// itself never touches a receiver, so a window destroyed at any moment
// cannot be used after it is freed.
class CEventRelay : public QObject
{
public:
    // A Qt event handed over through PostEvent.
    class CRelayedEvent : public QEvent
    {
    public:
        CRelayedEvent(QPointer<QObject> target, QEvent* inner)
            : QEvent(RelayType()), m_pTarget(std::move(target)), m_pInner(inner)
        {
        }
        ~CRelayedEvent() override { delete m_pInner; }
        QPointer<QObject> m_pTarget;
        QEvent* m_pInner;

    private:
        CRelayedEvent(const CRelayedEvent&) = delete;
    };

    static QEvent::Type RelayType()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent* event) override
    {
        const int type = event->type();
        if (type >= QEvent::User && type < QEvent::User + MAX_THREADED_MESSAGES) {
            auto* message = static_cast<CThreadedMessageEvent*>(event);
            QPointer<QObject> target = std::move(message->m_pTarget);
            Forward(target.data(), event, false);
            return true;
        }
        if (type == RelayType()) {
            auto* relayed = static_cast<CRelayedEvent*>(event);
            QEvent* inner = relayed->m_pInner;
            relayed->m_pInner = nullptr;
            Forward(relayed->m_pTarget.data(), inner, true);
            return true;
        }
        return QObject::event(event);
    }

private:
    // owned: the relay deletes the event once handed on (as Qt deletes a
    // posted one); otherwise Qt deletes it after this relay has handled it.
    void Forward(QObject* target, QEvent* event, bool owned)
    {
        if (target && target->thread() == thread()) {
            QCoreApplication::sendEvent(target, event);
        } else if (target) {
            // A receiver on another thread: posted to it there.
            QEvent* copy = owned ? event : event->clone();
            owned = false;
            PostCrossThreadEvent(target, copy);
        }
        if (owned)
            delete event;
    }
};

CEventRelay* const g_pEventRelay = new CEventRelay;

} // namespace

int CurrentThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

void LockWithWarning(QMutex* lock, const QString& name, int limitMs)
{
    if (lock->tryLock())
        return;
    QElapsedTimer waited;
    waited.start();
    lock->lock();
    const qint64 ms = waited.elapsed();
    if (ms > limitMs) {
        CProgramLog::Log(eLogError, "Thread (%d) blocked for too long (%i): %s", CurrentThreadId(),
                         static_cast<int>(ms), name.toLocal8Bit().constData());
    }
}

// ---------------------------------------------------------------------------
// Message-box records

SMessageBoxRequest::SMessageBoxRequest(int iconKind, const QString& heading, const QString& text,
                                       const QString& button0Label, const QString& button1Label,
                                       const QString& button2Label, int value1, int value2)
    // QString is implicitly shared with an atomic count: a copy is as safe
    // to hand to another thread as a deep copy.
    : m_IconKind(iconKind), m_Heading(heading), m_Text(text), m_Button0Label(button0Label),
      m_Button1Label(button1Label), m_Button2Label(button2Label), m_nValue1(value1),
      m_nValue2(value2), m_pBox(nullptr), m_nRequestId(TakeRequestId()),
      m_IdText(QString::number(m_nRequestId)), m_bKeep(false)
{
}

void SMessageBoxRequest::SetID(int id)
{
    m_nRequestId = id;
    m_IdText = QString::number(id);
}

SMessageBoxDataMessage::SMessageBoxDataMessage(const SMessageBoxRequest& request)
    : SThreadedMessage(eMessageType, eShow), m_pRequest(std::make_shared<SMessageBoxRequest>(request))
{
}

SMessageBoxDataMessage::SMessageBoxDataMessage(std::shared_ptr<const SMessageBoxCloseRequest> closeRequest)
    : SThreadedMessage(eMessageType, eClose), m_pCloseRequest(std::move(closeRequest))
{
}

SThreadedMessagePtr SMessageBoxDataMessage::Close(const QString& idText, int value)
{
    return MakeThreadedMessage<SMessageBoxDataMessage>(std::make_shared<const SMessageBoxCloseRequest>(idText, value));
}

SMessageBoxResultMessage::SMessageBoxResultMessage(int requestId, int result)
    : SThreadedMessage(eMessageType, 0), m_pResult(std::make_shared<const SMessageBoxResult>(requestId, result))
{
}

// ---------------------------------------------------------------------------
// CThreadedMessageEvent

CThreadedMessageEvent::CThreadedMessageEvent(const SThreadedMessagePtr& message)
    : QEvent(static_cast<QEvent::Type>(QEvent::User + (message ? message->m_Type : 0))),
      m_pMessage(message)
{
}

CThreadedMessageEvent::~CThreadedMessageEvent() = default;

// ---------------------------------------------------------------------------
// CDispatcher

QMutex CDispatcher::s_UserLock;
int CDispatcher::s_nThreadUsers = 0;

CDispatcher::CDispatcher(int periodMs)
    : m_bRun(false), m_nPeriod(periodMs), m_Priority(QThread::HighPriority),
      m_bWakeRequested(false), m_bPostedAccepting(false), m_bEnded(false)
{
    for (int i = 0; i < MAX_THREADED_MESSAGES; ++i) {
        m_bListCreated[i] = false;
        m_bQueued[i] = true;
        m_bPrompt[i] = false;
        m_nSubscriberCount[i].store(0, std::memory_order_relaxed);
    }
}

CDispatcher::~CDispatcher()
{
    PELVAN_ASSERT(!isRunning());
    // The thread walks the lists: it is stopped before they go. Nothing here
    // posts an event or needs the application object.
    Stop(kExitStopTimeoutMs);
    // Destroying a running QThread aborts the program; the thread ends
    // within one pass once its run flag is clear.
    WaitEnded(QDeadlineTimer(QDeadlineTimer::Forever));
    m_Lock.lock();
    for (int i = 0; i < MAX_THREADED_MESSAGES; ++i) {
        m_Subscribers[i].clear();
        m_bListCreated[i] = false;
        m_nSubscriberCount[i].store(0, std::memory_order_relaxed);
    }
    m_Queue.clear();
    m_Lock.unlock();
    // Events that never got to be posted (the thread ended under them).
    m_PostedLock.lock();
    for (auto& pending : m_PostedEvents)
        delete pending.second;
    m_PostedEvents.clear();
    m_PostedLock.unlock();
}

bool CDispatcher::CheckType(int messageType, const char* operation) const
{
    if (messageType < 0) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::%s() MessageId is NEGATIVE!", operation);
        return false;
    }
    if (messageType >= MAX_THREADED_MESSAGES) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::%s() MessageId >=  MAX_THREADED_MESSAGES",
                                                     operation);
        return false;
    }
    return true;
}

void CDispatcher::CheckHoldTime(const QElapsedTimer& held, const char* where) const
{
    const qint64 ms = held.elapsed();
    if (ms > kHoldLimitMs)
        CProgramLog::Log(eLogError, "Too long inside %s lock (%i)", where, static_cast<int>(ms));
}

void CDispatcher::UpdatePrompt(int messageType)
{
    bool prompt = false;
    for (const SSubscriberRecord* record : m_Subscribers[messageType])
        prompt = prompt || (record->m_pWake && record->m_WakeOn.test(static_cast<std::size_t>(messageType)));
    m_bPrompt[messageType] = prompt;
}

bool CDispatcher::Subscribe(int messageType, SSubscriberRecord* subscriber, bool queued, bool wake)
{
    const bool typeOk = CheckType(messageType, "Subscribe");
    if (!subscriber) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::Subscribe() pSubscriber is NULL");
        return false;
    }
    const bool hasQueue = subscriber->m_pQueue && subscriber->m_pMutex;
    if (subscriber->m_pReceiver.isNull() && !hasQueue) {
        // Nothing could ever be delivered to it.
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::Subscribe() pSubscriber has no receiver and no queue");
        return false;
    }
    if (subscriber->m_pReceiver.isNull() && !m_bRun.load())
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::Subscribe() thread is not running()");
    if (!typeOk)
        return false;

    m_Lock.lock();
    QElapsedTimer held;
    held.start();
    SubscriberList& list = m_Subscribers[messageType];
    if (!m_bListCreated[messageType]) {
        m_bListCreated[messageType] = true;
        list.push_back(subscriber);
        m_bQueued[messageType] = queued;
    } else {
        bool present = false;
        for (SSubscriberRecord* record : list) {
            if (record == subscriber) {
                present = true;
                break;
            }
        }
        if (!present)
            list.push_back(subscriber);
        if (queued)
            m_bQueued[messageType] = true;
    }
    subscriber->m_WakeOn.set(static_cast<std::size_t>(messageType), wake && subscriber->m_pWake);
    UpdatePrompt(messageType);
    m_nSubscriberCount[messageType].store(static_cast<int>(list.size()), std::memory_order_release);
    CheckHoldTime(held, "Subscribe");
    m_Lock.unlock();
    return true;
}

bool CDispatcher::UnSub(int messageType, SSubscriberRecord* subscriber)
{
    if (!CheckType(messageType, "UnSub"))
        return false;
    bool removed = false;
    m_Lock.lock();
    QElapsedTimer held;
    held.start();
    SubscriberList& list = m_Subscribers[messageType];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == subscriber) {
            list.erase(it);
            removed = true;
            break;
        }
    }
    subscriber->m_WakeOn.reset(static_cast<std::size_t>(messageType));
    UpdatePrompt(messageType);
    m_nSubscriberCount[messageType].store(static_cast<int>(list.size()), std::memory_order_release);
    CheckHoldTime(held, "UnSub");
    m_Lock.unlock();
    return removed;
}

bool CDispatcher::UnSubAll(SSubscriberRecord* subscriber)
{
    bool removed = false;
    m_Lock.lock();
    QElapsedTimer held;
    held.start();
    for (int type = 0; type < MAX_THREADED_MESSAGES; ++type) {
        SubscriberList& list = m_Subscribers[type];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == subscriber) {
                list.erase(it);
                removed = true;
                subscriber->m_WakeOn.reset(static_cast<std::size_t>(type));
                UpdatePrompt(type);
                m_nSubscriberCount[type].store(static_cast<int>(list.size()), std::memory_order_release);
                break;
            }
        }
    }
    CheckHoldTime(held, "UnSubAll");
    m_Lock.unlock();
    return removed;
}

void CDispatcher::WakeUp()
{
    {
        std::lock_guard<std::mutex> guard(m_WakeLock);
        if (m_bWakeRequested)
            return;
        m_bWakeRequested = true;
    }
    m_WakeCondition.notify_all();
}

void CDispatcher::Publish(const SThreadedMessagePtr& message)
{
    if (!m_bRun.load(std::memory_order_acquire))
        return;
    if (!message) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::Publish() pMessage is NULL");
        return;
    }
    static const QString kName = QStringLiteral("CDispatcher::Publish");
    LockWithWarning(&m_Lock, kName, kPublishWaitLimitMs);
    QElapsedTimer held;
    held.start();
    // Checked again under the lock: a stopping thread empties the queue
    // under it, and nothing may be left behind for its next start.
    bool wake = false;
    if (m_bRun.load(std::memory_order_relaxed)) {
        const unsigned int type = static_cast<unsigned int>(message->m_Type);
        bool append = true;
        if (type < static_cast<unsigned int>(MAX_THREADED_MESSAGES) && !m_bQueued[type])
            append = !DispatchThreadedMessage(message);
        if (append) {
            m_Queue.push_back(message);
            wake = m_Queue.size() > kWakeThreshold ||
                   (type < static_cast<unsigned int>(MAX_THREADED_MESSAGES) && m_bPrompt[type]);
        }
    }
    CheckHoldTime(held, "Publish");
    m_Lock.unlock();
    if (wake)
        WakeUp();
    CThreadUtils::msleep(0);
}

bool CDispatcher::DispatchThreadedMessage(const SThreadedMessagePtr& message)
{
    const unsigned int type = static_cast<unsigned int>(message->m_Type);
    if (type >= static_cast<unsigned int>(MAX_THREADED_MESSAGES)) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert(
            "CDispatcher::DispatchThreadedMessage(SThreadedMessagePtr) pMessage->m_Type >= MAX_THREADED_MESSAGES");
        return true;
    }
    if (type >= static_cast<unsigned int>(eMaxEventType)) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert(
            "CDispatcher::DispatchThreadedMessage(SThreadedMessagePtr) pMessage->m_Type >= eMaxEventType");
    }
    const SubscriberList& list = m_Subscribers[type];
    if (list.empty())
        return true;

    bool served = false;
    for (SSubscriberRecord* record : list) {
        if (!record->m_pQueue || !record->m_pMutex) {
            // A window: through the relay on its own thread. One destroyed
            // while still subscribed is skipped (nothing to retry).
            if (!record->m_pReceiver.isNull()) {
                auto* event = new CThreadedMessageEvent(message);
                event->m_pTarget = record->m_pReceiver;
                PostCrossThreadEvent(g_pEventRelay, event);
            }
            served = true;
            continue;
        }
        // The queue lock is held by its owner only for single queue
        // operations, so waiting for it is brief; a direct (not queued)
        // delivery waits as well, so that no subscriber misses a message.
        SThreadedMessagePtr dropped;
        bool logDrop = false;
        int limit = 0;
        QString name;
        record->m_pMutex->lock();
        std::deque<SThreadedMessagePtr>& queue = *record->m_pQueue;
        if (record->m_nQueueLimit > 0 && static_cast<int>(queue.size()) >= record->m_nQueueLimit) {
            // Nobody drains this queue now: keep the newest messages.
            dropped = std::move(queue.front());
            queue.pop_front();
            if (!record->m_bDropLogged) {
                record->m_bDropLogged = true;
                logDrop = true;
                limit = record->m_nQueueLimit;
                name = record->m_Name;
            }
        }
        queue.push_back(message);
        record->m_pMutex->unlock();
        served = true;
        if (record->m_pWake && record->m_WakeOn.test(type))
            record->m_pWake->Notify();
        if (logDrop) {
            CProgramLog::Log(eLogWarning, "%s thread not running: keeping only its newest %d messages",
                             name.toLocal8Bit().constData(), limit);
        }
    }
    return served;
}

void CDispatcher::FlushPostedEvents()
{
    for (;;) {
        m_PostedLock.lock();
        if (m_PostedEvents.empty()) {
            m_PostedLock.unlock();
            return;
        }
        std::pair<QPointer<QObject>, QEvent*> pending = std::move(m_PostedEvents.front());
        m_PostedEvents.pop_front();
        m_PostedLock.unlock();
        auto* relayed = new CEventRelay::CRelayedEvent(std::move(pending.first), pending.second);
        PostCrossThreadEvent(g_pEventRelay, relayed);
    }
}

void CDispatcher::run()
{
    CProgramLog::Log(eLogDebug, "CDispatcher thread %d starting", CurrentThreadId());
    while (m_bRun.load(std::memory_order_acquire)) {
        QElapsedTimer pass;
        pass.start();

        m_Lock.lock();
        QElapsedTimer held;
        held.start();
        bool waiting = !m_Queue.empty();
        CheckHoldTime(held, "Run1");
        m_Lock.unlock();

        bool floodLeft = false;
        int delivered = 0;
        while (waiting) {
            m_Lock.lock();
            held.restart();
            if (m_Queue.empty()) {
                m_Lock.unlock();
                break;
            }
            // The message stays at the head until it has gone out.
            const bool ok = DispatchThreadedMessage(m_Queue.front());
            int failedType = 0;
            if (ok)
                m_Queue.pop_front();
            else
                failedType = m_Queue.front()->m_Type;
            CheckHoldTime(held, "Run2");
            m_Lock.unlock();
            if (!ok) {
                CProgramLog::Log(eLogWarning, "Message failed to dispatch: %d", failedType);
                break;
            }
            if (!m_bRun.load(std::memory_order_acquire))
                break;
            if (++delivered >= kMaxMessagesPerPass) {
                floodLeft = true;
                break;
            }
            CThreadUtils::msleep(0);
        }

        FlushPostedEvents();

        const qint64 left = m_nPeriod - pass.elapsed();
        if (left > 0 && !floodLeft) {
            std::unique_lock<std::mutex> guard(m_WakeLock);
            m_WakeCondition.wait_for(guard, std::chrono::milliseconds(left), [this] {
                return m_bWakeRequested || !m_bRun.load(std::memory_order_acquire);
            });
            m_bWakeRequested = false;
        } else {
            CThreadUtils::msleep(0);
        }
    }

    m_Lock.lock();
    m_Queue.clear();
    m_Lock.unlock();

    // Events handed over while the thread was ending are posted, not lost.
    m_PostedLock.lock();
    m_bPostedAccepting = false;
    m_PostedLock.unlock();
    FlushPostedEvents();

    CProgramLog::Log(eLogTraceAll, "Dispatcher ended");
    m_bEnded.store(true, std::memory_order_release);
}

void CDispatcher::PostEvent(QObject* receiver, QEvent* event)
{
    if (!event)
        return;
    if (!receiver) {
        delete event;
        return;
    }
    m_PostedLock.lock();
    if (m_bPostedAccepting) {
        m_PostedEvents.emplace_back(QPointer<QObject>(receiver), event);
        m_PostedLock.unlock();
        WakeUp();
        return;
    }
    m_PostedLock.unlock();
    PostCrossThreadEvent(receiver, event);
}

bool CDispatcher::HasSubscribersFor(unsigned int messageType) const
{
    if (messageType >= static_cast<unsigned int>(MAX_THREADED_MESSAGES)) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert(
            "CDispatcher::HasSubscribersFor(uint nMessageType) nMessageType >= MAX_THREADED_MESSAGES");
        return false;
    }
    if (messageType >= static_cast<unsigned int>(eMaxEventType))
        CProgramLog(__LINE__, __FILE__).LogAndAssert("HasSubscribersFor >= eMaxEventType");
    if (!m_bRun.load(std::memory_order_acquire))
        return false;
    return m_nSubscriberCount[messageType].load(std::memory_order_acquire) > 0;
}

void CDispatcher::Start()
{
    if (isRunning() && m_bRun.load(std::memory_order_acquire)) {
        PELVAN_ASSERT(!isRunning());
        return;
    }
    m_Lock.lock();
    if (isRunning() && !m_bRun.load(std::memory_order_acquire)) {
        // Stopped, but its last pass has not ended yet (a stop that timed
        // out): it would end under the new run flag. Let it end first; it
        // sees the cleared flag within one pass.
        m_Lock.unlock();
        WaitEnded(QDeadlineTimer(QDeadlineTimer::Forever));
        m_Lock.lock();
    }
    if (!isRunning()) {
        // A thread that ended on its own earlier: see what it wrote.
        (void)m_bEnded.load(std::memory_order_acquire);
        m_bEnded.store(false, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> guard(m_WakeLock);
            m_bWakeRequested = false;
        }
        m_PostedLock.lock();
        m_bPostedAccepting = true;
        m_PostedLock.unlock();
        m_bRun.store(true, std::memory_order_release);
        RegisterExitHandler();
        start(m_Priority);
        CProgramLog::Log(eLogTraceAll, "Dispatcher started");
    }
    m_Lock.unlock();
}

void CDispatcher::Stop(int timeoutMs)
{
    if (!isRunning()) {
        m_bRun.store(false, std::memory_order_release);
        return;
    }
    m_bRun.store(false, std::memory_order_release);
    // Woken so that it ends now rather than at the end of its period.
    {
        std::lock_guard<std::mutex> guard(m_WakeLock);
        m_bWakeRequested = true;
    }
    m_WakeCondition.notify_all();
    if (timeoutMs <= 0 || QThread::currentThread() == this)
        return;
    if (!WaitEnded(QDeadlineTimer(timeoutMs)))
        CProgramLog::Log(eLogWarning, "Dispatcher thread couldn't finish");
}

bool CDispatcher::WaitEnded(QDeadlineTimer deadline)
{
    if (!wait(deadline))
        return false;
    // Pairs with the store at the end of run().
    (void)m_bEnded.load(std::memory_order_acquire);
    return true;
}

void CDispatcher::AddThreadUser()
{
    s_UserLock.lock();
    ++s_nThreadUsers;
    if (!isRunning() || !IsStarted())
        Start();
    s_UserLock.unlock();
}

void CDispatcher::RemoveThreadUser(int timeoutMs)
{
    s_UserLock.lock();
    if (s_nThreadUsers <= 0) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("CDispatcher::RemoveThreadUser() no thread user left");
        s_nThreadUsers = 0;
    } else {
        --s_nThreadUsers;
    }
    if (s_nThreadUsers == 0)
        Stop(timeoutMs);
    s_UserLock.unlock();
}

int CDispatcher::ThreadUserCount()
{
    s_UserLock.lock();
    const int count = s_nThreadUsers;
    s_UserLock.unlock();
    return count;
}

CDispatcher g_Dispatcher(10);

namespace {

// Registered right after g_Dispatcher is built (same file, so in order).
struct SAppExitHook
{
    SAppExitHook()
    {
        qAddPostRoutine(StopDispatcherAtExit);
    }
} g_appExitHook;

} // namespace
