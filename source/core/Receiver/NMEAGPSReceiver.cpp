/*
 * Links the port to the NMEA processor: it configures the port from the preferences and forwards
 * incoming bytes without keeping any. ReceiveData() runs on the caller's thread, and the processor
 * only queues the bytes there and wakes its own thread to parse them.
 */
#include "core/Receiver/NMEAGPSReceiver.h"

#include "core/Receiver/NMEAProcessingThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QMutexLocker>

CNMEAGPSReceiver::CNMEAGPSReceiver(int purpose, CNMEAProcessingThread* processor)
    : CDataProcessingThread(purpose), m_pNMEAProcessor(processor)
{
}

CNMEAGPSReceiver::~CNMEAGPSReceiver()
{
    CProgramLog::Log(eLogDetail, "CNMEAGPSReceiver::~CNMEAGPSReceiver(void)");
    // Inside a destructor the call resolves to this class's own EndProcessing(), so the thread is
    // asked to stop while the members still exist.
    if (isRunning())
        EndProcessing();
}

// Works on its own copy of the record, so the caller's settings change only when the result is
// applied. The fallback values serve when no preferences exist.
PortSettings CNMEAGPSReceiver::NMEAPortSettings(PortSettings settings)
{
    const int baud = g_pPreferences ? g_pPreferences->m_nmeaBaudRate.Get() : 4;
    const int dataBits = g_pPreferences ? g_pPreferences->m_nmeaDataBits.Get() : 3;
    const int parity = g_pPreferences ? g_pPreferences->m_nmeaParity.Get() : 0;
    const int stopBits = g_pPreferences ? g_pPreferences->m_nmeaStopBits.Get() : 0;
    // The preference offers none, odd and even parity only: a stored mark or
    // space is none, as any other value outside its range.
    ApplySerialParameters(settings, baud, dataBits, parity <= PAR_EVEN ? parity : PAR_NONE, stopBits);
    return settings;
}

void CNMEAGPSReceiver::SetPortThread(CPortThread* port)
{
    {
        // The mutex covers only the pointer; the port's settings are read and written after its
        // release. A null port is stored too, which detaches this thread from the port.
        QMutexLocker guard(&m_portMutex);
        m_pPortThread = port;
    }
    if (port)
        port->SetPortSettings(NMEAPortSettings(port->GetPortSettings()));
}

void CNMEAGPSReceiver::ReceiveData(const char* data, int count)
{
    if (!m_pNMEAProcessor) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("m_pNMEAProcessor == NULL");
        return;
    }
    m_pNMEAProcessor->ReceiveData(data, count);
}

void CNMEAGPSReceiver::EndProcessing()
{
    CProgramLog::Log(eLogDetail, "CNMEAGPSReceiver::EndProcessing(void) ----STOP---- ");
    Stop(kStopWaitMs);
}

QString CNMEAGPSReceiver::GetStatusText(bool)
{
    QString text = QCoreApplication::translate("CNMEAGPSReceiver", "NMEA GPS Receiver");
    if (CPortThread* port = GetPortThread())
        text += "<br>" + GetPortLabel(port->GetPortNumber()) + " " +
                DescribePortSettings(port->GetPortSettings());
    return text;
}

void CNMEAGPSReceiver::ApplyPortSettings(const PortSettings& settings)
{
    // Once stopping has begun the port is left as it is.
    if (m_stopFlag.load())
        return;
    if (CPortThread* port = GetPortThread())
        port->SetPortSettings(settings);
}
