#ifndef CORE_GUI_GUISUBSCRIBER_H
#define CORE_GUI_GUISUBSCRIBER_H

// The one bus subscriber that serves the plugins' and widgets' listener
// interfaces (GUIListeners.h). Its thread collects the messages of the
// listened types into a GUI queue and wakes the GUI thread with event 9999
// when a drain moved a navigation record or more than 3 messages wait, and with the
// heartbeat 9998 once 951 ms passed without a delivery. On the GUI thread
// the queue is emptied and every listener of a message's type is called, in
// the order they registered.
//
// Registration and RemoveAllListeners run on the GUI thread; the lists do not
// own the listeners, which must be removed (RemoveAllListeners) or outlive
// the subscriber.

#include "core/GUI/GUIListeners.h"
#include "core/Bus/SubscriberThread.h"

#include <QElapsedTimer>
#include <QMutex>

#include <atomic>
#include <deque>
#include <vector>

class CGUISubscriber : public CSubscriberThread
{
public:
    // The two events that carry the GUI queue across to the GUI thread.
    static constexpr int kDeliverEvent = 9999;
    static constexpr int kHeartbeatEvent = 9998;
    // The heartbeat's period (ms) and the queue length that wakes at once.
    static constexpr int kHeartbeatMs = 951;
    static constexpr int kWakeQueueLength = 3;

    CGUISubscriber();
    ~CGUISubscriber() override;

    QString GetName() override { return "GUI Subscriber"; }

    // Subscribes to the listened types and starts the thread (once, when the
    // system object is made).
    void Start();

    // Empties every listener list and the GUI queue.
    void RemoveAllListeners();
    // The plugin manager's name for it.
    void ClearListeners() { RemoveAllListeners(); }

    void AddCoreUIListener(ICoreUIListener* listener);
    void AddViewControlListener(IViewControlListener* listener);
    void AddStateChangeListener(IStateChangeListener* listener);
    void AddGuidanceListener(IGuidanceListener* listener);
    // Drops the listener from the navigation list (nothing when absent).
    void RemoveGuidanceListener(IGuidanceListener* listener);
    void AddGPSEventListener(IGPSEventListener* listener);
    void AddSteerlineEventListener(ISteerlineEventListener* listener);
    void AddOperationEventListener(IOperationEventListener* listener);
    void AddHardwareEventListener(IHardwareEventListener* listener);
    void AddNotificationListener(INotifcationListener* listener);
    void AddSettingChangeListener(ISettingChangeListener* listener);
    int GuidanceListenerCount() const { return static_cast<int>(m_guidanceListeners.size()); }
    // The listener is on the navigation list (a plugin started again while
    // its listeners are still registered adds none of them twice).
    bool HasGuidanceListener(const IGuidanceListener* listener) const;
    // Messages waiting for the GUI thread.
    int QueuedForGUI();

protected:
    // The drain (subscriber thread, every 10 ms).
    void ProcessMessages() override;
    // The heartbeat (subscriber thread, every 10 ms).
    void DoTask() override;
    // Delivery (GUI thread).
    bool event(QEvent* event) override;

private:
    void Deliver(const SThreadedMessagePtr& message);
    void CountDelivered();
    void RestartDeliveryTimer();
    qint64 SinceDelivery() const;

    std::deque<SThreadedMessagePtr> m_guiQueue;
    QMutex m_guiQueueLock;
    // Milliseconds on m_clock of the last wake-up or delivery: written on
    // both threads.
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastDelivery{0};

    std::vector<IGuidanceListener*> m_guidanceListeners;
    std::vector<IViewControlListener*> m_viewControlListeners;
    std::vector<IGPSEventListener*> m_gpsEventListeners;
    std::vector<IOperationEventListener*> m_operationEventListeners;
    std::vector<IStateChangeListener*> m_stateChangeListeners;
    std::vector<ISettingChangeListener*> m_settingChangeListeners;
    std::vector<ISteerlineEventListener*> m_steerlineEventListeners;
    std::vector<IHardwareEventListener*> m_hardwareEventListeners;
    std::vector<ICoreUIListener*> m_coreUIListeners;
    std::vector<INotifcationListener*> m_notificationListeners;

    // Statistics (GUI thread).
    QElapsedTimer m_statisticsTimer;
    int m_nDelivered = 0;
    int m_nDeliveredInWindow = 0;
};

#endif
