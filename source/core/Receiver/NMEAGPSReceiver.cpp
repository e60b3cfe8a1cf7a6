#include "NMEAGPSReceiver.h"

#include "NMEAProcessingThread.h"
#include "PreferencesEntry.h"
#include "ProgramLog.h"

#include <QCoreApplication>
#include <QMutexLocker>

CNMEAGPSReceiver::CNMEAGPSReceiver(int purpose, CNMEAProcessingThread* processor)
    : CDataProcessingThread(purpose), m_pNMEAProcessor(processor)
{
}

CNMEAGPSReceiver::~CNMEAGPSReceiver()
{
    CProgramLog::Log(6, "CNMEAGPSReceiver::~CNMEAGPSReceiver(void)");
    if (isRunning())
        EndProcessing();
}

PortSettings CNMEAGPSReceiver::NMEAPortSettings(PortSettings settings)
{
    const int baud = g_pPreferences ? g_pPreferences->m_nmeaBaudRate.Get() : 4;
    const int dataBits = g_pPreferences ? g_pPreferences->m_nmeaDataBits.Get() : 3;
    const int parity = g_pPreferences ? g_pPreferences->m_nmeaParity.Get() : 0;
    const int stopBits = g_pPreferences ? g_pPreferences->m_nmeaStopBits.Get() : 0;
    switch (baud) {
    case 1: settings.BaudRate = BAUD4800; break;
    case 2: settings.BaudRate = BAUD9600; break;
    case 3: settings.BaudRate = BAUD19200; break;
    case 4: settings.BaudRate = BAUD38400; break;
    case 5: settings.BaudRate = BAUD57600; break;
    default: settings.BaudRate = BAUD2400; break;
    }
    settings.DataBits = (dataBits >= 0 && dataBits <= 3) ? static_cast<DataBitsType>(dataBits) : DATA_8;
    settings.Parity = parity == 1 ? PAR_ODD : parity == 2 ? PAR_EVEN : PAR_NONE;
    settings.StopBits = stopBits == 1 ? STOP_1_5 : stopBits == 2 ? STOP_2 : STOP_1;
    return settings;
}

void CNMEAGPSReceiver::SetPortThread(CPortThread* port)
{
    {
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
    CProgramLog::Log(6, "CNMEAGPSReceiver::EndProcessing(void) ----STOP---- ");
    Stop(5000);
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
    if (m_stopFlag.load())
        return;
    if (CPortThread* port = GetPortThread())
        port->SetPortSettings(settings);
}
