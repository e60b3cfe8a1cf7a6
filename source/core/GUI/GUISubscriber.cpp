#include "GUISubscriber.h"

CGUISubscriber::CGUISubscriber() : CSubscriberThread(10, 10) {}

CGUISubscriber::~CGUISubscriber()
{
    Stop(5000);
}

void CGUISubscriber::Start()
{
    CSubscriberThread::Start(QThread::NormalPriority);
}

void CGUISubscriber::ClearListeners()
{
    QMutexLocker guard(&m_listenerLock);
    m_guidanceListeners.clear();
}

void CGUISubscriber::AddGuidanceListener(CRunScreen* listener)
{
    if (!listener)
        return;
    QMutexLocker guard(&m_listenerLock);
    m_guidanceListeners.append(listener);
}

int CGUISubscriber::GuidanceListenerCount()
{
    QMutexLocker guard(&m_listenerLock);
    return static_cast<int>(m_guidanceListeners.size());
}
