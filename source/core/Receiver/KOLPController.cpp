#include "KOLPController.h"

#include "GPSReceiver.h"
#include "NMEAProcessingThread.h"

#include <QCoreApplication>

KOLPController::KOLPController(CPortThread* port, int purpose, CGPSConfig* config)
    : CReceiverController(purpose), m_pPortThread(port)
{
    m_pProcessor = new CNMEAProcessingThread(purpose);
    m_pReceiver = new CGPSReceiver(purpose, config, m_pProcessor);
    m_pReceiver->SetPortThread(port);
    if (port)
        port->SetDataReceiver(m_pReceiver);
    m_pProcessor->StartProcessing();
    m_pReceiver->StartProcessing();
}

KOLPController::~KOLPController()
{
    // The port lets go of the receiver first, so that no block reaches a
    // thread that is being stopped; a port handed on meanwhile is left alone.
    if (m_pPortThread && m_pPortThread->GetDataReceiver() == m_pReceiver)
        m_pPortThread->SetDataReceiver(nullptr);
    if (m_pReceiver)
        m_pReceiver->EndProcessing();
    if (m_pProcessor)
        m_pProcessor->EndProcessing();
    delete m_pReceiver;
    delete m_pProcessor;
}

QString KOLPController::GetStatusText()
{
    if (!m_pReceiver)
        return QCoreApplication::translate("KOLPController", "GPS Receiver: Not Started");
    return m_pReceiver->GetStatusText(false);
}

bool KOLPController::IsReady()
{
    return m_pReceiver != nullptr && m_pReceiver->IsAwaitingFirstBreak();
}

void KOLPController::SetReceiverRequestFlag(bool flag)
{
    if (m_pReceiver)
        m_pReceiver->SetRequestFlag(flag ? 1 : 0);
}
