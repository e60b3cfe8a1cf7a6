#ifndef CORE_BUS_SUBSCRIBERTHREAD_H
#define CORE_BUS_SUBSCRIBERTHREAD_H

// The base of every worker thread on the message bus. It owns a message
// queue that the dispatcher fills and runs a loop that handles the waiting
// messages every m_EventPeriod ms and its periodic task (DoTask) every
// m_TaskPeriod ms. A derived thread supplies GetName, DoTask and its message
// handling, as a rule through a message map:
//
//   class CMyThread : public CSubscriberThread
//   {
//       ...
//       void OnGpsData(SThreadedMessagePtr message);
//       PELVAN_DECLARE_MESSAGE_MAP()
//   };
//
//   PELVAN_BEGIN_MESSAGE_MAP(CMyThread)
//       PELVAN_ON_MESSAGE(kGPSDataMessage, OnGpsData)
//   PELVAN_END_MESSAGE_MAP()
//
// The handlers run on this thread with the queue lock released, so they may
// publish, subscribe and unsubscribe. Types without an entry are dropped.
//
// A thread that must act on some messages or data at once (a fix on its way
// to guidance) subscribes to those types with wake, or has Wake called when
// another thread hands it data: its sleep between cycles then ends at once
// for ProcessMessages and ProcessReceived, and its periodic task keeps its pace.
// Threads that ask for neither sleep as before.
//
// While the thread is not running nobody drains its queue: the queue then
// keeps only the newest kStoppedQueueLimit messages (its subscriptions stay),
// and the thread handles those when it is started again.

#include "core/Bus/MessagingProtocol.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>

class CSubscriberThread;

// One entry of a message map: a message type and the member handler of the
// derived thread that takes it.
struct SMessageMapEntry
{
    typedef void (CSubscriberThread::*Handler)(SThreadedMessagePtr);

    int m_Type;
    Handler m_pHandler;
};

class CSubscriberThread : public QThread
{
public:
    // Messages kept while the thread does not run.
    static const int kStoppedQueueLimit = 256;

    CSubscriberThread(int eventPeriodMs, int taskPeriodMs);
    ~CSubscriberThread() override;

    CSubscriberThread(const CSubscriberThread&) = delete;
    CSubscriberThread& operator=(const CSubscriberThread&) = delete;

    void Start(QThread::Priority priority);
    // True when the thread ended within the time-out (or none was asked).
    bool Stop(int timeoutMs);

    // Starts g_Dispatcher first when it does not run. wake: every message of
    // the type ends the thread's sleep at once (and goes through the
    // dispatcher without waiting for its period).
    bool Subscribe(int messageType, bool queued = true, bool wake = false);
    bool UnSub(int messageType);
    bool UnSubAll();
    // Only while started.
    void Publish(const SThreadedMessagePtr& message);

    virtual QString GetName() = 0;
    virtual void DoTask() {}
    virtual void ProcessMessages() {}
    // Work on what other threads handed over (see Wake): every cycle, and at
    // once when the thread is woken.
    virtual void ProcessReceived() {}
    // Ends the thread's current sleep (any thread); one that is busy goes
    // round once more without sleeping.
    void Wake() { m_Wake.Notify(); }

    // The number of messages waiting in the queue.
    int PendingMessageCount();

protected:
    void run() override;

    // Handles the messages waiting at the start of the call through the map:
    // the first entry of a message's type gets it; others are dropped.
    void ProcessMessageMap(const SMessageMapEntry* map, int count);
    // Takes the message at the head of the queue; false when it is empty.
    bool TakeMessage(SThreadedMessagePtr& message);
    // Discards every waiting message.
    void DiscardMessages();

    const int m_EventPeriod;
    const int m_TaskPeriod;

private:
    void SetQueueLimit(int limit);
    // Sleeps ms milliseconds, handling messages and data whenever woken
    // meanwhile; 0 or less only yields.
    void Rest(int ms);
    bool WaitEnded(QDeadlineTimer deadline);

    std::atomic<bool> m_bRun;
    std::atomic<bool> m_bStarted;
    std::deque<SThreadedMessagePtr> m_Queue;
    QMutex m_QueueLock;
    SSubscriberRecord m_Subscriber;
    CWakeSignal m_Wake;
    // Set at the end of run(): a release/acquire pair with the waits, so
    // that the owner sees everything the ended thread wrote.
    std::atomic<bool> m_bEnded;
    // GetName as it was at the last start: the destructor's lines are
    // written when the derived part is already gone.
    QString m_Name;
};

#define PELVAN_DECLARE_MESSAGE_MAP()                                          \
protected:                                                                    \
    void ProcessMessages() override;                                          \
                                                                              \
private:

#define PELVAN_BEGIN_MESSAGE_MAP(Class)                                       \
    void Class::ProcessMessages()                                             \
    {                                                                         \
        typedef Class ThisMessageMapClass;                                    \
        static const SMessageMapEntry kMessageMap[] = {

#define PELVAN_ON_MESSAGE(type, handler)                                      \
    {(type), static_cast<SMessageMapEntry::Handler>(&ThisMessageMapClass::handler)},

#define PELVAN_END_MESSAGE_MAP()                                              \
        };                                                                    \
        ProcessMessageMap(kMessageMap,                                        \
                          static_cast<int>(sizeof kMessageMap / sizeof kMessageMap[0])); \
    }

#endif
