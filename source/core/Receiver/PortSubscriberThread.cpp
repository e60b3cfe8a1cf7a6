/*
 * Passes a port's bytes to the threads that work on them and runs the life of a receiver's pair of
 * threads. A port delivers to the one receiver set with SetDataReceiver: a CPortSubscriberThread
 * enters itself there, and CPortDataPairForwarder passes each block on to two. CReceiverThreads
 * starts the processing thread before the receiver thread that feeds it, and stops them in the
 * opposite order.
 */
#include "core/Receiver/PortSubscriberThread.h"

#include "core/Receiver/NMEAProcessingThread.h"

#include <QCoreApplication>
#include <QMutexLocker>

void CPortDataPairForwarder::SetReceivers(CPortDataReceiver* first, CPortDataReceiver* second)
{
    m_pFirst = first;
    m_pSecond = second;
}

void CPortDataPairForwarder::ReceiveData(const char* data, int count)
{
    // Each pointer is loaded once into a local, so that a SetReceivers on another thread cannot
    // turn it null between the test and the call.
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
    Stop(kStopWaitMs);
}

void CReceiverThreads::Bind(CPortThread* port, CNMEAProcessingThread* processor, CDataProcessingThread* receiver)
{
    m_pPortThread = port;
    m_pProcessor = processor;
    m_pReceiver = receiver;
    if (port && receiver)
        port->SetDataReceiver(receiver);
    if (m_pProcessor)
        m_pProcessor->StartProcessing();
    if (m_pReceiver)
        m_pReceiver->StartProcessing();
}

void CReceiverThreads::Release()
{
    if (m_pPortThread && m_pReceiver && m_pPortThread->GetDataReceiver() == m_pReceiver)
        m_pPortThread->SetDataReceiver(nullptr);
    if (m_pReceiver)
        m_pReceiver->EndProcessing();
    if (m_pProcessor)
        m_pProcessor->EndProcessing();
    delete m_pReceiver;
    delete m_pProcessor;
    // Cleared so that a second Release, such as the destructor's after an explicit one, finds
    // nothing to do, and StatusText falls back to "Not Started".
    m_pReceiver = nullptr;
    m_pProcessor = nullptr;
    m_pPortThread = nullptr;
}

QString CReceiverThreads::StatusText(const char* context) const
{
    if (!m_pReceiver)
        return QCoreApplication::translate(context, "GPS Receiver: Not Started");
    return m_pReceiver->GetStatusText(false);
}
