#include "PortSubscriberThread.h"

#include <QMutexLocker>

void CPortDataPairForwarder::SetReceivers(CPortDataReceiver* first, CPortDataReceiver* second)
{
    m_pFirst = first;
    m_pSecond = second;
}

void CPortDataPairForwarder::ReceiveData(const char* data, int count)
{
    if (CPortDataReceiver* first = m_pFirst.load())
        first->ReceiveData(data, count);
    if (CPortDataReceiver* second = m_pSecond.load())
        second->ReceiveData(data, count);
}

CPortSubscriberThread::CPortSubscriberThread(int purpose)
    : CSubscriberThread(kEventPeriod, kTaskPeriod), m_purpose(purpose)
{
}

CPortSubscriberThread::~CPortSubscriberThread() = default;

void CPortSubscriberThread::SetPortThread(CPortThread* port)
{
    QMutexLocker guard(&m_portMutex);
    m_pPortThread = port;
    if (port)
        port->SetDataReceiver(this);
}

CPortThread* CPortSubscriberThread::GetPortThread() const
{
    QMutexLocker guard(&m_portMutex);
    return m_pPortThread;
}

CDataProcessingThread::CDataProcessingThread(int purpose) : CPortSubscriberThread(purpose) {}

void CDataProcessingThread::StartProcessing()
{
    Start(QThread::NormalPriority);
}

void CDataProcessingThread::EndProcessing()
{
    Stop(5000);
}
