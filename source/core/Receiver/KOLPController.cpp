#include "core/Receiver/KOLPController.h"

#include "core/Receiver/GPSReceiver.h"
#include "core/Receiver/NMEAProcessingThread.h"

KOLPController::KOLPController(CPortThread* port, int purpose, CGPSConfig* config) : CReceiverController(purpose)
{
    auto* processor = new CNMEAProcessingThread(purpose);
    m_pReceiver = new CGPSReceiver(purpose, config, processor);
    // The receiver thread keeps the port itself (it changes its settings and
    // writes to it); its processing thread is fed by it, not by the port.
    m_pReceiver->SetPortThread(port);
    m_threads.Bind(port, processor, m_pReceiver);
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
