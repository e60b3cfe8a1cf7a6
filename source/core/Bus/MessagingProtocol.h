#ifndef CORE_BUS_MESSAGINGPROTOCOL_H
#define CORE_BUS_MESSAGINGPROTOCOL_H

// The message bus. Live data passes between the threads as messages on one
// dispatcher, g_Dispatcher. A message is an SThreadedMessage (or a record
// derived from it) that is always held through SThreadedMessagePtr: the bus
// never copies a message, only the pointer, and the message is freed when
// the last queue, event or handler lets go of it.
//
// Publish appends a message to the dispatcher's queue; the dispatcher thread
// hands it, in publication order, to every subscriber of its type within its
// 10 ms pass (at once when more than 5 messages wait). Worker threads receive
// it in their own queue (SubscriberThread.h); windows receive a
// CThreadedMessageEvent of type QEvent::User + m_Type on their own thread.
//
// Lock order: the user lock, then the dispatcher lock, then a subscriber's
// queue lock. A subscriber never publishes, subscribes or unsubscribes while
// it holds its own queue lock.

#include "core/Bus/BusMessageTypes.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Slots of the dispatcher's tables: message types 0 to 127.
const int MAX_THREADED_MESSAGES = 128;
// The system uses the types 0 to eMaxEventType - 1.
const int eMaxEventType = 23;

// A bus message. Plain record without virtual functions: a derived message
// must be created with new as its most derived record and wrapped into an
// SThreadedMessagePtr at once from that pointer (or made with
// MakeThreadedMessage), so that the last release frees it as that record.
struct SThreadedMessage
{
    SThreadedMessage(int type, int subType) : m_Type(type), m_SubType(subType) {}

    int m_Type;    // index into the dispatcher's tables, 0 to 127
    int m_SubType; // meaning fixed per type: a sub-type or a small value
};

typedef std::shared_ptr<SThreadedMessage> SThreadedMessagePtr;

// One allocation for the message and its reference count; freed as T.
template <class T, class... Args>
SThreadedMessagePtr MakeThreadedMessage(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// A request for a notification box, shown by the windows (the root window
// keeps the requests and shows one box at a time; the answer comes back as
// an SMessageBoxResultMessage of type 15).
struct SMessageBoxRequest
{
    // Automatic ids are 0 to this; fixed ids, chosen by callers with SetID so
    // that a later request or close with the same id reaches their box, lie
    // above it.
    static constexpr int kLastAutomaticRequestId = 43980;
    // The steering controller's boxes have fixed ids from these bases: its
    // warning number n is box kSteeringWarningIdBase + n, its operator
    // message n box kSteeringMessageIdBase + n.
    static constexpr int kSteeringWarningIdBase = 43981;  // 0xABCD
    static constexpr int kSteeringMessageIdBase = 56506;  // 0xDCBA

    // Takes the next automatic id from the program-wide counter (safe from
    // any thread).
    SMessageBoxRequest(int iconKind, const QString& heading, const QString& text,
                       const QString& button0Label, const QString& button1Label,
                       const QString& button2Label, int value1, int value2);

    // A fixed request id, so that a later request or close with the same id
    // replaces or closes the box already shown.
    void SetID(int id);
    // A box shown with the keep flag is never pushed aside by another one.
    void SetKeep(bool keep) { m_bKeep = keep; }

    int m_IconKind;         // 0 none, 1 information, 2 warning, 3 critical, 4 question
    QString m_Heading;
    QString m_Text;
    QString m_Button0Label; // empty for a box with the single default button
    QString m_Button1Label; // only with a first label
    QString m_Button2Label; // only with a second label
    int m_nValue1;
    int m_nValue2;
    QObject* m_pBox;        // the box the windows made for the request, or null
    int m_nRequestId;
    QString m_IdText;       // m_nRequestId in decimal
    bool m_bKeep;
};

// Closes a box by its id text; value is the answer reported when the box
// was never shown.
struct SMessageBoxCloseRequest
{
    SMessageBoxCloseRequest(const QString& idText, int value) : m_IdText(idText), m_nValue(value) {}

    QString m_IdText;
    int m_nValue;
};

// Bus type 14: sub-type 0 shows a box (its own copy of the request),
// sub-type 1 closes one (the close request); the windows publish sub-type 2
// (an SSingleIntMessage with the request id) when a box has ended.
struct SMessageBoxDataMessage : public SThreadedMessage
{
    enum { eMessageType = kMessageBoxMessage, eShow = 0, eClose = 1, eEnded = 2 };

    explicit SMessageBoxDataMessage(const SMessageBoxRequest& request);
    explicit SMessageBoxDataMessage(std::shared_ptr<const SMessageBoxCloseRequest> closeRequest);

    // The close message for a box.
    static SThreadedMessagePtr Close(const QString& idText, int value);

    std::shared_ptr<SMessageBoxRequest> m_pRequest;                   // null when closing
    std::shared_ptr<const SMessageBoxCloseRequest> m_pCloseRequest; // null when showing
};

// The answer to a request: the 0-based index of the button pressed, or -1
// when the box ended without one.
struct SMessageBoxResult
{
    SMessageBoxResult(int requestId, int result) : m_nRequestId(requestId), m_nResult(result) {}

    int m_nRequestId;
    int m_nResult;
};

// Bus type 15, sub-type 0.
struct SMessageBoxResultMessage : public SThreadedMessage
{
    enum { eMessageType = kMessageBoxResultMessage };

    SMessageBoxResultMessage(int requestId, int result);

    std::shared_ptr<const SMessageBoxResult> m_pResult; // null in a message without an answer
};

// A bus message with one int beside its type and sub-type.
struct SSingleIntMessage : public SThreadedMessage
{
    SSingleIntMessage(int type, int subType, int value) : SThreadedMessage(type, subType), m_nValue(value) {}

    int m_nValue;
};

// Commands to a controller travel in the same record.
typedef SSingleIntMessage SSingleIntCommandMessage;

// Ties one subscriber to the dispatcher. Either a receiver (windows: queue
// and mutex null) or a queue with its lock (subscriber threads: receiver
// null). The subscriber owns the record and removes it from every type
// (CDispatcher::UnSubAll) before it is destroyed; the dispatcher keeps only
// its address. A receiver destroyed while still subscribed is skipped: the
// dispatcher thread never touches the receiver itself, it hands the event to
// a relay on the receiver's thread, which checks that the receiver still
// exists before delivering.
// Wakes a thread that sleeps between its cycles before its time is up.
// Notify may be called from any thread; a notice that comes while the
// thread is busy is kept, so that its next sleep ends at once.
class CWakeSignal
{
public:
    void Notify()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_notified)
                return;
            m_notified = true;
        }
        m_condition.notify_one();
    }
    // Sleeps up to ms milliseconds; true when a notice ended the sleep (it
    // is used up), false when the time ran out.
    bool WaitFor(qint64 ms)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        const bool notified =
            m_condition.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_notified; });
        m_notified = false;
        return notified;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_notified = false;
};

struct SSubscriberRecord
{
    SSubscriberRecord() = default;
    SSubscriberRecord(const SSubscriberRecord&) = delete;
    SSubscriberRecord& operator=(const SSubscriberRecord&) = delete;

    std::deque<SThreadedMessagePtr>* m_pQueue = nullptr;
    QMutex* m_pMutex = nullptr;
    QPointer<QObject> m_pReceiver;

    // Guarded by *m_pMutex. While nobody drains the queue (its thread is not
    // running) m_nQueueLimit is above 0: the queue then keeps only the
    // newest m_nQueueLimit messages, and the first message dropped in such a
    // period is logged once with m_Name.
    int m_nQueueLimit = 0;
    bool m_bDropLogged = false;
    QString m_Name;

    // Set by the owner before it subscribes: notified after a message of a
    // type in m_WakeOn was queued (guarded by the dispatcher's lock).
    CWakeSignal* m_pWake = nullptr;
    std::bitset<MAX_THREADED_MESSAGES> m_WakeOn;
};

// The Qt event that carries a message to a window: type QEvent::User (1000)
// + m_Type. It holds the message until the event is deleted (Qt deletes a
// posted event after delivering it).
class CThreadedMessageEvent : public QEvent
{
public:
    explicit CThreadedMessageEvent(const SThreadedMessagePtr& message);
    ~CThreadedMessageEvent() override;

    CThreadedMessageEvent* clone() const override { return new CThreadedMessageEvent(*this); }

    const SThreadedMessagePtr& Message() const { return m_pMessage; }

    SThreadedMessagePtr m_pMessage;
    // The window it is for, while the event travels through the bus's relay
    // on the GUI thread (see MessagingProtocol.cpp).
    QPointer<QObject> m_pTarget;

protected:
    CThreadedMessageEvent(const CThreadedMessageEvent&) = default;
};

class CDispatcher : public QThread
{
public:
    explicit CDispatcher(int periodMs);
    ~CDispatcher() override;

    CDispatcher(const CDispatcher&) = delete;
    CDispatcher& operator=(const CDispatcher&) = delete;

    // wake: the subscriber's wake signal is notified for every message of
    // the type, and a message of the type wakes the dispatcher thread at
    // once instead of waiting for its period (for the fixes on their way to
    // guidance, where every millisecond is travel).
    bool Subscribe(int messageType, SSubscriberRecord* subscriber, bool queued, bool wake = false);
    bool UnSub(int messageType, SSubscriberRecord* subscriber);
    bool UnSubAll(SSubscriberRecord* subscriber);

    // Dropped while the dispatcher thread does not run.
    void Publish(const SThreadedMessagePtr& message);

    // Posts a Qt event from the dispatcher thread (after the messages of its
    // next pass), or at once while it does not run. Qt owns the event.
    void PostEvent(QObject* receiver, QEvent* event);

    // True when the type has a subscriber and the dispatcher runs. Lock-free.
    bool HasSubscribersFor(unsigned int messageType) const;

    void Start();
    // The run flag: set by Start, cleared by Stop.
    bool IsStarted() const { return m_bRun.load(std::memory_order_acquire); }
    // Safe to call when not running. A time-out of 0 or less does not wait.
    void Stop(int timeoutMs);

    void AddThreadUser();
    void RemoveThreadUser(int timeoutMs);

    // Delivers one message to the subscribers of its type; called with the
    // dispatcher lock held. False only when no subscriber could take it.
    bool DispatchThreadedMessage(const SThreadedMessagePtr& message);

    // The number of subscriber threads and windows that use the bus.
    static int ThreadUserCount();

protected:
    void run() override;

private:
    typedef std::vector<SSubscriberRecord*> SubscriberList;

    void WakeUp();
    bool WaitEnded(QDeadlineTimer deadline);
    void CheckHoldTime(const QElapsedTimer& held, const char* where) const;
    bool CheckType(int messageType, const char* operation) const;
    void FlushPostedEvents();
    // Under m_Lock, after the list of the type changed.
    void UpdatePrompt(int messageType);

    // Guarded by m_Lock.
    SubscriberList m_Subscribers[MAX_THREADED_MESSAGES];
    bool m_bListCreated[MAX_THREADED_MESSAGES];
    bool m_bQueued[MAX_THREADED_MESSAGES];
    // A subscriber of the type asked to be woken.
    bool m_bPrompt[MAX_THREADED_MESSAGES];
    std::deque<SThreadedMessagePtr> m_Queue;
    // Written under m_Lock, read without it by HasSubscribersFor.
    std::atomic<int> m_nSubscriberCount[MAX_THREADED_MESSAGES];

    std::atomic<bool> m_bRun;
    const int m_nPeriod;
    QMutex m_Lock;
    QThread::Priority m_Priority;

    // The wake-up of the dispatcher thread's wait between passes.
    std::mutex m_WakeLock;
    std::condition_variable m_WakeCondition;
    bool m_bWakeRequested;

    // Events waiting to be posted; guarded by m_PostedLock, taken alone.
    QMutex m_PostedLock;
    std::deque<std::pair<QPointer<QObject>, QEvent*>> m_PostedEvents;
    bool m_bPostedAccepting;

    // Set at the end of run(): a release/acquire pair with Stop, so that the
    // waiting thread sees everything the ended thread wrote.
    std::atomic<bool> m_bEnded;

    static QMutex s_UserLock;
    static int s_nThreadUsers;
};

// Takes the lock, waiting as long as it takes; a wait over limitMs logs
// "Thread (%d) blocked for too long (%i): %s" with the thread id.
void LockWithWarning(QMutex* lock, const QString& name, int limitMs);

// The kernel's id of the calling thread (each thread its own, unlike getpid).
int CurrentThreadId();

extern CDispatcher g_Dispatcher;

#endif
