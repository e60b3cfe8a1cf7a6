#include "NMEAController.h"

#include "GPSConfigurationInfo.h"
#include "NMEAGPSReceiver.h"
#include "NMEAProcessingThread.h"

#include <QCoreApplication>

NMEAController::NMEAController(CPortThread* port, int purpose)
    : CReceiverController(purpose), m_pPortThread(port)
{
    m_pProcessor = new CNMEAProcessingThread(purpose);
    m_pReceiver = new CNMEAGPSReceiver(purpose, m_pProcessor);
    m_pReceiver->SetPortThread(port);
    if (port)
        port->SetDataReceiver(m_pReceiver);
    m_pProcessor->StartProcessing();
    m_pReceiver->StartProcessing();

    SGPSConfigurationInfo info;
    info.m_SelectedCorrectionType = 1;
    info.m_Purpose = purpose;
    g_Dispatcher.Publish(MakeThreadedMessage<SGPSConfigurationInfoMessage>(0, info));
}

NMEAController::~NMEAController()
{
    // The port lets go of the receiver first: once SetDataReceiver has
    // returned no block reaches a thread that is being stopped.
    // A port handed on to another receiver meanwhile is left alone.
    if (m_pPortThread && m_pPortThread->GetDataReceiver() == m_pReceiver)
        m_pPortThread->SetDataReceiver(nullptr);
    if (m_pReceiver)
        m_pReceiver->EndProcessing();
    if (m_pProcessor)
        m_pProcessor->EndProcessing();
    delete m_pReceiver;
    delete m_pProcessor;
}

QString NMEAController::GetStatusText()
{
    if (!m_pReceiver)
        return QCoreApplication::translate("NMEAController", "GPS Receiver: Not Started");
    return m_pReceiver->GetStatusText(false);
}

void NMEAController::SetAntennaHeightOffset(double metres)
{
    if (m_pProcessor)
        m_pProcessor->SetAltitudeOffset(metres);
    CReceiverController::SetAntennaHeightOffset(metres);
}

void NMEAController::ReconnectPort()
{
    if (m_pReceiver)
        m_pReceiver->SetPortThread(m_pPortThread);
}
