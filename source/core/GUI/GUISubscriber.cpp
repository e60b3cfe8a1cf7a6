/*
 * Brings bus messages to listeners on the GUI thread. ProcessMessages() moves waiting messages
 * into m_guiQueue and posts a deliver event when they should not wait; DoTask() posts a heartbeat
 * event when kHeartbeatMs has passed without a delivery. event() treats both alike, taking
 * messages off one by one for Deliver(), which calls the listeners of that type in the order they
 * were added. m_guiQueueLock guards the queue, but the listener lists are walked and added to
 * without it, so they belong to the GUI thread.
 */
#include "core/GUI/GUISubscriber.h"

#include "utilities/CrossThreadEvent.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "utilities/CrossThreadEvent.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace {

const int kEventPeriodMs = 10;
const int kTaskPeriodMs = 10;
// A drain that finds more waiting is logged.
const int kLongQueue = 20;
// "300 GUI subscriber events" after every 300 and a five-minute count.
const int kCountLine = 300;
const qint64 kCountWindowMs = 300000;

// The types the subscriber collects, in the order it subscribes (type 7
// twice, as the steering notices and as the implement's steering records:
// the dispatcher keeps one record per type).
const int kListenedTypes[] = {kAppStateMessage, kHardwareEventMessage, kGPSEventMessage, kNavDataMessage,
                              kOperationEventMessage, kSteeringNoticeMessage, kNoticeMessage, kSettingChangeMessage,
                              kSteeringInfoMessage, kImplementSteeringInfoMessage, kSteeringCommandMessage,
                              kCoreUIMessage, kMessageBoxResultMessage};

// Type-5 events that carry the receiver configuration, and the one without.
bool CarriesConfiguration(int value)
{
    return (value >= 0 && value <= 3) || value == 13;
}
const int kGPSEventWithoutConfiguration = 7;

// A null listener is ignored. Duplicates are not looked for: one added twice is called twice for
// each message. Only the pointer is kept, so the listener must outlive its entry.
template <class T>
void Append(std::vector<T*>& list, T* listener)
{
    if (listener)
        list.push_back(listener);
}

} // namespace

CGUISubscriber::CGUISubscriber() : CSubscriberThread(kEventPeriodMs, kTaskPeriodMs)
{
    // The clock has to run before RemoveAllListeners(), which ends by reading it in
    // RestartDeliveryTimer().
    m_clock.start();
    RemoveAllListeners();
    m_statisticsTimer.start();
}

CGUISubscriber::~CGUISubscriber()
{
    // With the lists emptied first, a message handled while the thread is stopping reaches no
    // listener. Stop() belongs here and not in the base's destructor, because the queue and its
    // lock are gone by then.
    RemoveAllListeners();
    Stop(5000);
}

void CGUISubscriber::Start()
{
    for (int type : kListenedTypes)
        Subscribe(type, true);
    // Otherwise the time since construction would count, and the first DoTask() could post a
    // heartbeat at once.
    RestartDeliveryTimer();
    CSubscriberThread::Start(QThread::NormalPriority);
}

void CGUISubscriber::RemoveAllListeners()
{
    QMutexLocker guard(&m_guiQueueLock);
    m_guidanceListeners.clear();
    m_viewControlListeners.clear();
    m_gpsEventListeners.clear();
    m_operationEventListeners.clear();
    m_stateChangeListeners.clear();
    m_settingChangeListeners.clear();
    m_steerlineEventListeners.clear();
    m_hardwareEventListeners.clear();
    m_coreUIListeners.clear();
    m_notificationListeners.clear();
    // Waiting messages go with the lists, so listeners added later do not hear what was queued
    // before them.
    m_guiQueue.clear();
    guard.unlock();
    RestartDeliveryTimer();
}

void CGUISubscriber::AddCoreUIListener(ICoreUIListener* listener) { Append(m_coreUIListeners, listener); }
void CGUISubscriber::AddViewControlListener(IViewControlListener* listener) { Append(m_viewControlListeners, listener); }
void CGUISubscriber::AddStateChangeListener(IStateChangeListener* listener) { Append(m_stateChangeListeners, listener); }
void CGUISubscriber::AddGuidanceListener(IGuidanceListener* listener) { Append(m_guidanceListeners, listener); }
void CGUISubscriber::RemoveGuidanceListener(IGuidanceListener* listener)
{
    // Takes out every entry of this listener; one that was never added changes nothing.
    m_guidanceListeners.erase(std::remove(m_guidanceListeners.begin(), m_guidanceListeners.end(), listener),
                              m_guidanceListeners.end());
}
void CGUISubscriber::AddGPSEventListener(IGPSEventListener* listener) { Append(m_gpsEventListeners, listener); }
void CGUISubscriber::AddSteerlineEventListener(ISteerlineEventListener* listener)
{
    Append(m_steerlineEventListeners, listener);
}
void CGUISubscriber::AddOperationEventListener(IOperationEventListener* listener)
{
    Append(m_operationEventListeners, listener);
}
void CGUISubscriber::AddHardwareEventListener(IHardwareEventListener* listener)
{
    Append(m_hardwareEventListeners, listener);
}
void CGUISubscriber::AddNotificationListener(INotifcationListener* listener)
{
    Append(m_notificationListeners, listener);
}
void CGUISubscriber::AddSettingChangeListener(ISettingChangeListener* listener)
{
    Append(m_settingChangeListeners, listener);
}

bool CGUISubscriber::HasGuidanceListener(const IGuidanceListener* listener) const
{
    return std::find(m_guidanceListeners.begin(), m_guidanceListeners.end(), listener) != m_guidanceListeners.end();
}

int CGUISubscriber::QueuedForGUI()
{
    QMutexLocker guard(&m_guiQueueLock);
    return static_cast<int>(m_guiQueue.size());
}

void CGUISubscriber::RestartDeliveryTimer()
{
    // Relaxed order is enough: the number stands alone and no other data is published through it.
    m_lastDelivery.store(m_clock.elapsed(), std::memory_order_relaxed);
}

qint64 CGUISubscriber::SinceDelivery() const
{
    return m_clock.elapsed() - m_lastDelivery.load(std::memory_order_relaxed);
}

void CGUISubscriber::ProcessMessages()
{
    // Counted once, so the loop below is bounded; messages that arrive during it wait for the next
    // call.
    const int waiting = PendingMessageCount();
    if (waiting == 0)
        return;
    if (waiting > kLongQueue)
        CProgramLog::Log(eLogWarning, "Long Queue: %3d - %s", waiting, GetName().toLocal8Bit().constData());
    // Any navigation record among the moved messages wakes the GUI thread:
    // a record followed by another message in the same drain must not wait
    // for the heartbeat.
    bool movedNavData = false;
    for (int i = 0; i < waiting; ++i) {
        SThreadedMessagePtr message;
        if (!TakeMessage(message))
            break;
        // Read before the move below, which leaves the pointer empty.
        movedNavData = movedNavData || message->m_Type == kNavDataMessage;
        // Locked for one message at a time, so event() can take messages out between two of them.
        QMutexLocker guard(&m_guiQueueLock);
        m_guiQueue.push_back(std::move(message));
    }
    m_guiQueueLock.lock();
    // Measured afresh: the queue may still hold messages from earlier calls, and event() may
    // already have taken some of these.
    const std::size_t queued = m_guiQueue.size();
    m_guiQueueLock.unlock();
    // A queue of exactly kWakeQueueLength does not wake the GUI thread; one more does. Shorter
    // queues without a navigation record wait for the heartbeat.
    if (movedNavData || queued > static_cast<std::size_t>(kWakeQueueLength)) {
        PostCrossThreadEvent(this, new QEvent(static_cast<QEvent::Type>(kDeliverEvent)));
        // Posting already counts as a delivery, so DoTask() does not soon add a heartbeat for the
        // same messages.
        RestartDeliveryTimer();
    }
}

void CGUISubscriber::DoTask()
{
    // The heartbeat is posted even when the queue is empty. Without the restart, each further call
    // would post another until the GUI thread got round to the first.
    if (SinceDelivery() >= kHeartbeatMs) {
        PostCrossThreadEvent(this, new QEvent(static_cast<QEvent::Type>(kHeartbeatEvent)));
        RestartDeliveryTimer();
    }
}

bool CGUISubscriber::event(QEvent* event)
{
    const int type = event->type();
    if (type != kDeliverEvent && type != kHeartbeatEvent)
        return CSubscriberThread::event(event);
    m_guiQueueLock.lock();
    std::size_t left = m_guiQueue.size();
    m_guiQueueLock.unlock();
    // Only what waited when the event came: later messages wait for the next one.
    while (left > 0) {
        m_guiQueueLock.lock();
        // The queue can be shorter than the count says: a listener that calls RemoveAllListeners()
        // empties it in the middle of this loop.
        if (m_guiQueue.empty()) {
            m_guiQueueLock.unlock();
            break;
        }
        SThreadedMessagePtr message = std::move(m_guiQueue.front());
        m_guiQueue.pop_front();
        // Unlocked before Deliver(), so that a slow listener does not hold up ProcessMessages(),
        // and because methods a listener may call, such as QueuedForGUI(), take the lock
        // themselves.
        m_guiQueueLock.unlock();
        --left;
        Deliver(message);
        CountDelivered();
    }
    // Restarted once more at the end, so the time spent in the listeners does not count towards
    // the next heartbeat.
    RestartDeliveryTimer();
    return true;
}

void CGUISubscriber::CountDelivered()
{
    if (++m_nDelivered > kCountLine) {
        m_nDelivered = 0;
        CProgramLog::Log(eLogTrace, "300 GUI subscriber events");
    }
    ++m_nDeliveredInWindow;
    // Checked only as a message is delivered: the first one after the window has run out closes it
    // and is still counted in it.
    if (m_statisticsTimer.elapsed() > kCountWindowMs) {
        CProgramLog::Log(eLogTrace, "%4d GUI subscriber events in 5 mins", m_nDeliveredInWindow);
        m_nDeliveredInWindow = 0;
        m_statisticsTimer.restart();
    }
}

// Listeners may register others while they run, so the lists are walked by index.
void CGUISubscriber::Deliver(const SThreadedMessagePtr& message)
{
    // The type number alone decides which record the message is cast to below, so a publisher must
    // pair each number with its own struct.
    const int value = message->m_SubType;
    switch (message->m_Type) {
    case kCoreUIMessage:
        for (std::size_t i = 0; i < m_coreUIListeners.size(); ++i)
            m_coreUIListeners[i]->OnCoreUIEvent(value);
        break;
    case kNoticeMessage:
        for (std::size_t i = 0; i < m_viewControlListeners.size(); ++i)
            m_viewControlListeners[i]->OnViewControlEvent(value);
        break;
    case kAppStateMessage: {
        const SStateChangeEvent change {value};
        for (std::size_t i = 0; i < m_stateChangeListeners.size(); ++i)
            m_stateChangeListeners[i]->OnStateChange(change);
        break;
    }
    case kNavDataMessage: {
        // One private copy for all the listeners of this record.
        const SNavDataMessage copy(*static_cast<const SNavDataMessage*>(message.get()));
        for (std::size_t i = 0; i < m_guidanceListeners.size(); ++i)
            m_guidanceListeners[i]->OnGuidanceData(&copy);
        break;
    }
    case kGPSEventMessage: {
        // Of the receiver events, 13 passes its message on, 7 goes out with a null one, and 4, for
        // instance, reaches no listener.
        if (!CarriesConfiguration(value) && value != kGPSEventWithoutConfiguration)
            break;
        const SGPSEvent gpsEvent(value, CarriesConfiguration(value) ? message : SThreadedMessagePtr());
        for (std::size_t i = 0; i < m_gpsEventListeners.size(); ++i)
            m_gpsEventListeners[i]->OnGPSEvent(gpsEvent);
        break;
    }
    // These types share one list of listeners, who get the whole message and tell them apart by
    // its type.
    case kSteeringInfoMessage:
    case kImplementSteeringInfoMessage:
    case kSteeringCommandMessage:
        for (std::size_t i = 0; i < m_steerlineEventListeners.size(); ++i)
            m_steerlineEventListeners[i]->OnSteerlineEvent(message);
        break;
    case kOperationEventMessage: {
        const SOperationEvent operation {value, 0};
        for (std::size_t i = 0; i < m_operationEventListeners.size(); ++i)
            m_operationEventListeners[i]->OnOperationEvent(operation);
        break;
    }
    case kHardwareEventMessage: {
        const SHardwareEvent hardware {value};
        for (std::size_t i = 0; i < m_hardwareEventListeners.size(); ++i)
            m_hardwareEventListeners[i]->OnHardwareEvent(hardware);
        break;
    }
    case kMessageBoxResultMessage: {
        const auto* result = static_cast<const SMessageBoxResultMessage*>(message.get());
        // Without a result there is no request id to report, so the listeners are not called.
        if (!result->m_pResult)
            break;
        const int requestId = result->m_pResult->m_nRequestId;
        for (std::size_t i = 0; i < m_notificationListeners.size(); ++i)
            m_notificationListeners[i]->OnNotification(requestId);
        break;
    }
    case kSettingChangeMessage:
        for (std::size_t i = 0; i < m_settingChangeListeners.size(); ++i)
            m_settingChangeListeners[i]->OnSettingChange(value);
        break;
    default:
        // Never subscribed: a consistency failure.
        LOG_ASSERT(message->m_Type <= 21);
        break;
    }
}
