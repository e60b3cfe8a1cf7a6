/*
 * Builds the pair of threads for an NMEA-only receiver and publishes one report about it. Bytes go
 * from the port to the receiver thread and on to the processor, so the processor is created first
 * and handed to the receiver.
 */
#include "core/Receiver/NMEAController.h"

#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/NMEAGPSReceiver.h"
#include "core/Receiver/NMEAProcessingThread.h"

NMEAController::NMEAController(CPortThread* port, int purpose) : CReceiverController(purpose)
{
    auto* processor = new CNMEAProcessingThread(purpose);
    m_pReceiver = new CNMEAGPSReceiver(purpose, processor);
    // Applies the NMEA port settings to the port.
    m_pReceiver->SetPortThread(port);
    m_threads.Bind(port, processor, m_pReceiver);

    // An NMEA receiver takes no configuration: it reports itself autonomous.
    SGPSConfigurationInfo info;
    info.m_SelectedCorrectionType = eCorrectionAuto;
    info.m_Purpose = purpose;
    g_Dispatcher.Publish(MakeThreadedMessage<SGPSConfigurationInfoMessage>(eGPSReceiverReport, info));
}

void NMEAController::SetAntennaHeightOffset(double metres)
{
    if (CNMEAProcessingThread* processor = m_threads.Processor())
        processor->SetAltitudeOffset(metres);
    CReceiverController::SetAntennaHeightOffset(metres);
}

// SetPortThread() reads the preferences anew on each call, so passing the same port again is
// enough to apply changed settings.
void NMEAController::ReconnectPort()
{
    if (m_pReceiver)
        m_pReceiver->SetPortThread(m_threads.Port());
}
