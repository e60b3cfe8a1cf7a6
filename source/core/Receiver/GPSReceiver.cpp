#include "GPSReceiver.h"

#include "GPSConfig.h"
#include "NMEAProcessingThread.h"
#include "ProgramLog.h"
#include "ReceiverMessages.h"
#include "RemoteScreenMessages.h"

#include <QCoreApplication>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

const char kModeSwitchText[] = "PLAIN SERIAL MODE OPEN";

// A data byte of a reply, 0 where the reply is too short to hold it: the
// last four bytes of a reply are its checksum and DLE ETX, never data.
std::uint8_t At(const std::vector<std::uint8_t>& packet, std::size_t index)
{
    return index + 4 < packet.size() ? packet[index] : 0;
}

// The end of a reply's data (its checksum follows).
std::size_t DataEnd(const std::vector<std::uint8_t>& packet)
{
    return packet.size() >= 4 ? packet.size() - 4 : 0;
}

QElapsedTimer& SharedCycle()
{
    static QElapsedTimer timer;
    return timer;
}

} // namespace

CGPSReceiver::CGPSReceiver(int purpose, CGPSConfig* config, CNMEAProcessingThread* nmea)
    : CKOLPDataProcessingThread(purpose, config), m_pNMEA(nmea)
{
    m_stopwatch.start();
    Subscribe(9);
    Subscribe(10);
    Subscribe(5);
}

CGPSReceiver::~CGPSReceiver()
{
    CProgramLog::Log(6, "CGPSReceiver::~CGPSReceiver(void)");
    if (isRunning())
        EndProcessing();
}

void CGPSReceiver::StartProcessing()
{
    {
        QMutexLocker receive(&m_receiveMutex);
        QMutexLocker packet(&m_packetMutex);
        m_assembler.Clear();
    }
    m_stopFlag = false;
    Start(QThread::NormalPriority);
}

void CGPSReceiver::EndProcessing()
{
    CProgramLog::Log(6, "CGPSReceiver::EndProcessing(void) ----STOP---- ");
    m_stopFlag = true;
    Stop(5000);
    {
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr && m_portSettingsSaved)
            m_pPortThread->SetPortSettings(m_savedPortSettings);
        m_pPortThread = nullptr;
    }
    {
        QMutexLocker receive(&m_receiveMutex);
        m_assembler.Clear();
        m_pNMEA = nullptr;
    }
    CThreadUtils::msleep(3);
}

void CGPSReceiver::SetMode(int mode)
{
    m_mode = mode;
    m_sequenceState = 0;
    if (mode == 1) {
        if (m_pNMEA != nullptr)
            m_pNMEA->SetDataTimeouts(30000, 30000);
        Publish(std::make_shared<SThreadedMessage>(5, 15));
    }
}

void CGPSReceiver::PublishReceiverNotice()
{
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(1, 17));
}

void CGPSReceiver::ClearCurrentPacket()
{
    QMutexLocker packet(&m_packetMutex);
    m_assembler.ClearPacket();
}

void CGPSReceiver::DoTask()
{
    if (!SharedCycle().isValid())
        SharedCycle().start();
    if (m_machineId.load() == 0 && !m_stopFlag.load()) {
        // After a failed attempt the next one waits, so that a port without
        // a receiver is not kept in a break loop.
        if (!m_backoff.isValid() || m_backoff.elapsed() > kRetryBackoffMs) {
            ConnectReceiver();
            SharedCycle().restart();
        }
    }
    if (PendingCount() == 0)
        return;
    switch (m_mode.load()) {
    case 0:
        if (SharedCycle().elapsed() <= 15000) {
            std::vector<std::uint8_t> bytes;
            {
                QMutexLocker receive(&m_receiveMutex);
                m_assembler.TakePending(bytes);
            }
            if (m_pNMEA != nullptr && !bytes.empty())
                m_pNMEA->ReceiveData(bytes);
        } else {
            if (ConfigurationInfo().m_SelectedCorrectionType == 8)
                QueryRTKLink();
            SharedCycle().restart();
        }
        break;
    case 1:
        if (!m_stopFlag.load()) {
            const bool ok = ConnectReceiver();
            CProgramLog::Log(6, ok ? "Break Sequence succeeded" : "Break Sequence failed");
        }
        SetMode(0);
        break;
    case 2:
        EnterRemoteDeviceInterfaceMode();
        break;
    case 3: {
        std::vector<std::uint8_t> bytes;
        {
            QMutexLocker receive(&m_receiveMutex);
            m_assembler.CopyPending(bytes);
        }
        if (m_pNMEA != nullptr && !bytes.empty())
            m_pNMEA->ReceiveData(bytes);
        PollRemoteScreen();
        break;
    }
    case 4:
        FinishRemoteDeviceInterfaceMode();
        break;
    default:
        break;
    }
}

void CGPSReceiver::OnRDIMessage(const SThreadedMessagePtr& message)
{
    CProgramLog::Log(10, "CGPSReceiver::OnRDIMessage(0x%08X)", static_cast<unsigned>(reinterpret_cast<quintptr>(message.get())));
    const int code = message->m_SubType;
    if (code != 0 && code != 1 && code != 3 && code != 4)
        return;
    // Each request is meant for one receiver: the one of its purpose, so that
    // keys never reach a second receiver.
    auto request = std::static_pointer_cast<SSingleIntWithPurposeMessage>(message);
    if (request->m_Purpose != m_purpose)
        return;
    switch (code) {
    case 0: RequestRemoteDeviceInterfaceMode(); break;
    case 1: RefreshRemoteDeviceInterface(); break;
    case 3: RemoteDeviceInterfaceKeyPress(request->m_nValue); break;
    case 4: RequestFinishRemoteDeviceInterfaceMode(); break;
    default: break;
    }
}

void CGPSReceiver::FlushPort()
{
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread != nullptr)
        m_pPortThread->Flush();
}

void CGPSReceiver::RemoteDeviceInterfaceKeyPress(int qtKey)
{
    CProgramLog::Log(6, "CGPSReceiver::RemoteDeviceInterfaceKeyPress (Qt::Key %d)", qtKey);
    FlushPort();
    {
        QMutexLocker receive(&m_receiveMutex);
        QMutexLocker packet(&m_packetMutex);
        m_assembler.Clear();
    }
    FlushPort();
    CKOLPDataProcessingThread::RemoteDeviceInterfaceKeyPress(qtKey);
}

void CGPSReceiver::EnterRemoteDeviceInterfaceMode()
{
    CProgramLog::Log(6, "CGPSReceiver::EnterRemoteDeviceInterfaceMode() START ");
    m_mode = 5;
    bool answered = false;
    // The mode request is sent a bounded number of times; a receiver that
    // never answers leaves the remote screen off and the NMEA road running.
    for (int pass = 0; pass <= kRequestRetries && !answered && !m_stopFlag.load(); ++pass) {
        SendRequest(0x8E, {0x8C, 0x03}, true, nullptr);
        m_stopwatch.restart();
        CThreadUtils::msleep(25);
        answered = WaitForReport(0x8F, 0x8C, kReplyTimeoutMs,
                                 [](const std::vector<std::uint8_t>& r) { return At(r, 3) == 3; }, false);
        if (!answered && !m_stopFlag.load())
            CProgramLog::Log(6, "Packet 0x8F 0x8C 0x03 not received");
    }
    if (m_stopFlag.load())
        return;
    ClearCurrentPacket();
    if (!answered) {
        CProgramLog::Log(3, "GPS receiver did not enter its remote screen mode");
        m_mode = 0;
        return;
    }
    SendRequest(0x8E, {0x8C, 0x03, 0x03, 0x00, 0x00, 0x00, 0x00}, true, nullptr);
    m_mode = 3;
    CProgramLog::Log(6, "CGPSReceiver::EnterRemoteDeviceInterfaceMode() END ");
}

void CGPSReceiver::PollRemoteScreen()
{
    if (m_stopFlag.load())
        return;
    if (ReceiveKOLPReportPacket(0x8F, 0x8C)) {
        const std::vector<std::uint8_t> r = CurrentPacket();
        if (r.size() > 4) {
            LogPacket(r, "CGPS Receiver RDI Data");
            if (r[3] == 1)
                PublishRemoteScreenLine();
        }
    }
    ClearCurrentPacket();
}

void CGPSReceiver::FinishRemoteDeviceInterfaceMode()
{
    if (m_mode.load() != 4 || m_stopFlag.load())
        return;
    FlushPort();
    {
        QMutexLocker receive(&m_receiveMutex);
        QMutexLocker packet(&m_packetMutex);
        m_assembler.Clear();
    }
    SendRequest(0x8E, {0x8C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}, true, nullptr);
    SetMode(1);
    const bool ok = ConnectReceiver();
    CProgramLog::Log(6, ok ? "Break Sequence succeeded" : "FinishRemoteDeviceInterfaceMode() Break Sequence failed");
    m_mode = 0;
}

void CGPSReceiver::ProcessMessages()
{
    const int count = PendingMessageCount();
    if (count > 20)
        CProgramLog::Log(3, "Long Queue: %3d - %s", count, qPrintable(GetName()));
    for (int i = 0; i < count; ++i) {
        SThreadedMessagePtr message;
        if (!TakeMessage(message))
            break;
        if (message && message->m_Type == 5)
            OnGPSEventMessage(message);
        else if (message && message->m_Type == kRemoteScreenMessage)
            OnRDIMessage(message);
        else if (message && message->m_Type == kIOPortMessage)
            OnIOPortMessage(message);
    }
}

void CGPSReceiver::OnIOPortMessage(const SThreadedMessagePtr& message)
{
    auto request = std::static_pointer_cast<SIOPortMessage>(message);
    if (request->m_Purpose != m_purpose || request->m_SubType != SIOPortMessage::eSetMode)
        return;
    // Only the modes a request may ask for: 5 (entering the remote screen)
    // is this thread's own, and an unknown mode would leave the periodic
    // task with nothing to do for good.
    const int mode = request->m_nValue;
    if (mode < 0 || mode > 4) {
        CProgramLog::Log(3, "CGPSReceiver::OnIOPortMessage() ignored receiver mode %d", mode);
        return;
    }
    SetMode(mode);
}

void CGPSReceiver::OnGPSEventMessage(const SThreadedMessagePtr& message)
{
    const int sub = message->m_SubType;
    if (sub == 7) {
        SetMode(1);
        return;
    }
    if (sub != 3 && sub != 13 && sub != 0)
        return;
    auto info = std::static_pointer_cast<SGPSConfigurationInfoMessage>(message);
    if (!info || !info->m_pInfo) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "boost::static_pointer_cast<SGPSConfigurationInfoMessage>(pEvent) FAILED");
        return;
    }
    const SGPSConfigurationInfo& in = *info->m_pInfo;
    if (sub == 3) {
        if (in.m_Purpose != m_purpose)
            return;
        bool changed = false;
        {
            QMutexLocker receive(&m_receiveMutex);
            SGPSConfigurationInfo& own = *m_pConfigurationInfo;
            if (own.m_SelectedCorrectionType != in.m_SelectedCorrectionType || own.m_OmniSTARAutoSeed != in.m_OmniSTARAutoSeed
                || own.m_RTKNetworkID != in.m_RTKNetworkID) {
                own.m_SelectedCorrectionType = in.m_SelectedCorrectionType;
                own.m_OmniSTARAutoSeed = in.m_OmniSTARAutoSeed;
                own.m_RTKNetworkID = in.m_RTKNetworkID;
                changed = true;
            }
        }
        if (changed) {
            SaveGPSConfigInfoToPreferences();
            SetRequestFlag(1);
            SetMode(1);
        }
    } else if (sub == 13) {
        int correction;
        {
            QMutexLocker receive(&m_receiveMutex);
            m_pConfigurationInfo->m_RTKNetworkID = in.m_RTKNetworkID;
            correction = m_pConfigurationInfo->m_SelectedCorrectionType;
        }
        SaveGPSConfigInfoToPreferences();
        if (correction == 8) {
            SetRequestFlag(1);
            SetMode(1);
        }
    } else if (sub == 0 && in.m_Purpose == m_purpose && message.get() != nullptr) {
        PublishReceiverNotice();
    }
}

void CGPSReceiver::ApplyPortSettings(const PortSettings& settings)
{
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread != nullptr)
        m_pPortThread->SetPortSettings(settings);
}

void CGPSReceiver::SendRequest(std::uint8_t id, std::initializer_list<std::uint8_t> body, bool checksum, const char* label)
{
    std::vector<std::uint8_t> packet;
    if (checksum) {
        KOLP::MakePacket(id, body.begin(), body.size(), packet);
    } else {
        packet.push_back(KOLP::kDLE);
        packet.push_back(id);
        packet.insert(packet.end(), body.begin(), body.end());
        packet.push_back(KOLP::kDLE);
        packet.push_back(KOLP::kETX);
    }
    if (label != nullptr)
        LogPacket(packet, label);
    SendKOLPPacket(packet);
}

bool CGPSReceiver::WaitForReport(std::uint8_t id, std::uint8_t subId, int timeoutMs,
                                 const std::function<bool(const std::vector<std::uint8_t>&)>& accept, bool restart)
{
    if (restart)
        m_stopwatch.restart();
    while (!m_stopFlag.load() && m_stopwatch.elapsed() < timeoutMs) {
        if (ReceiveKOLPReportPacket(id, subId)) {
            if (!accept || accept(CurrentPacket()))
                return true;
            ClearCurrentPacket();
            continue;
        }
        CThreadUtils::msleep(5);
    }
    return false;
}

int CGPSReceiver::SetBreak()
{
    CProgramLog::Log(6, "CGPSReceiver::SetBreak() Start");
    if (m_stopFlag.load())
        return 0;
    int result = 0;
    int attempts = 0;
    m_sequenceState = 0;
    bool done = false;
    const QByteArray modeSwitch = QByteArray(kModeSwitchText) + "\r\n" + QByteArray(16, ' ') + QByteArray(1, '\0');
    while (!done && !m_stopFlag.load()) {
        switch (m_sequenceState.load()) {
        case 0: {
            result = 0;
            ++attempts;
            m_stopwatch.restart();
            if (attempts == 1)
                CProgramLog::Log(6, "eFirstBreakAttempt ");
            PortSettings s;
            s.BaudRate = BAUD9600;
            s.DataBits = DATA_8;
            s.Parity = PAR_NONE;
            s.StopBits = STOP_1;
            s.FlowControl = FLOW_OFF;
            s.Timeout_Sec = m_savedPortSettings.Timeout_Sec;
            s.Timeout_Millisec = m_savedPortSettings.Timeout_Millisec;
            {
                QMutexLocker port(&m_portMutex);
                if (m_pPortThread != nullptr) {
                    m_pPortThread->SetPortSettings(s);
                    m_pPortThread->SendBreak(500);
                }
            }
            m_sequenceState = 1;
            break;
        }
        case 1: {
            bool found = false;
            bool answered = false;
            {
                QMutexLocker receive(&m_receiveMutex);
                std::vector<std::uint8_t> buffer;
                m_assembler.CopyPending(buffer);
                if (!buffer.empty())
                    CProgramLog::Log(6, "eWaitingAfterBreak  (bytes available %d)", static_cast<int>(buffer.size()));
                if (buffer.size() > 10) {
                    std::size_t at = 0;
                    for (; at + 4 <= buffer.size(); ++at) {
                        if (std::memcmp(buffer.data() + at, "PROD", 4) == 0) {
                            found = true;
                            break;
                        }
                    }
                    m_assembler.Consume(at);
                    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
                }
                if (found && buffer.size() > 50) {
                    auto etx = std::find(buffer.begin(), buffer.end(), KOLP::kETX);
                    if (etx != buffer.end()) {
                        m_productText = QString::fromLatin1(reinterpret_cast<const char*>(buffer.data()),
                                                            static_cast<int>(etx - buffer.begin()));
                        m_productText.chop(1);
                        CProgramLog::Log(6, "%s", qPrintable(m_productText));
                        const QStringList fields = m_productText.split(QRegularExpression("[,;]"));
                        for (const QString& f : fields)
                            CProgramLog::Log(6, "%s", qPrintable(f));
                        if (fields.size() > 1 && fields[1] == "Ilvar") {
                            result = 2;
                            m_machineId = -1;
                        } else {
                            answered = true;
                        }
                        m_assembler.Clear();
                    }
                }
            }
            if (result == 2) {
                attempts = 6;
            } else if (answered) {
                {
                    QMutexLocker port(&m_portMutex);
                    if (m_pPortThread != nullptr)
                        m_pPortThread->Write(modeSwitch.constData(), modeSwitch.size());
                }
                CThreadUtils::msleep(100);
                m_stopwatch.restart();
                m_sequenceState = 2;
                ++attempts;
            } else if (m_stopwatch.elapsed() > 1500) {
                m_sequenceState = 0;
                m_stopwatch.restart();
            } else {
                CThreadUtils::msleep(50);
            }
            break;
        }
        case 2: {
            bool found = false;
            {
                QMutexLocker receive(&m_receiveMutex);
                std::vector<std::uint8_t> buffer;
                m_assembler.CopyPending(buffer);
                CProgramLog::Log(6, "eWaitingForEcho START %d", static_cast<int>(buffer.size()));
                if (buffer.size() > 4) {
                    for (std::size_t at = 0; at + 4 <= buffer.size(); ++at) {
                        if (std::memcmp(buffer.data() + at, kModeSwitchText, 4) == 0) {
                            found = true;
                            CProgramLog::Log(6, "eWaitingForEcho echo found");
                            m_sequenceState = 4;
                            if (at > 0)
                                m_assembler.Consume(at - 1);
                            break;
                        }
                    }
                }
                if (!found)
                    m_assembler.Clear();
                CProgramLog::Log(6, "eWaitingForEcho END %d", static_cast<int>(m_assembler.PendingCount()));
            }
            if (found) {
                PortSettings s;
                s.BaudRate = BAUD9600;
                s.DataBits = DATA_8;
                s.Parity = PAR_ODD;
                s.StopBits = STOP_1;
                s.FlowControl = m_savedPortSettings.FlowControl;
                s.Timeout_Sec = m_savedPortSettings.Timeout_Sec;
                s.Timeout_Millisec = m_savedPortSettings.Timeout_Millisec;
                ApplyPortSettings(s);
            } else if (m_stopwatch.elapsed() > 1500) {
                m_sequenceState = 0;
                m_stopwatch.restart();
            } else {
                CThreadUtils::msleep(50);
            }
            break;
        }
        case 4:
            SendRequest(0x1F, {}, true, "Request Receiver Info");
            m_sequenceState = 5;
            break;
        case 5:
            // The request is repeated a bounded number of times: a device that
            // echoes the mode switch but never answers ends as "no device".
            if (ReadReceiverInformation()) {
                PublishReceiverNotice();
                m_sequenceState = 3;
            } else if (!m_stopFlag.load()) {
                ++attempts;
                m_sequenceState = 4;
            }
            break;
        case 3: {
            PortSettings s = m_savedPortSettings;
            {
                QMutexLocker port(&m_portMutex);
                if (m_pPortThread != nullptr)
                    s = m_pPortThread->GetPortSettings();
            }
            s.BaudRate = BAUD38400;
            s.DataBits = DATA_8;
            s.Parity = PAR_NONE;
            s.StopBits = STOP_1;
            SetReceiverPortSettings(s, 2, 2);
            SendRequest(0x7A, {0x07, 0xFF, 0x01}, true, nullptr);
            m_sequenceState = 4;
            done = true;
            result = 1;
            break;
        }
        default:
            CProgramLog::Log(3, "Unknown receiver mode %d (Set Break)", m_sequenceState.load());
            PELVAN_ASSERT(false);
            done = true;
            break;
        }
        if (attempts > 5)
            done = true;
    }
    CProgramLog::Log(6, "CGPSReceiver::SetBreak() End returning %d", result);
    return result;
}

bool CGPSReceiver::HandleReceiverInformation(const std::vector<std::uint8_t>& report)
{
    // The embedded image starts at byte 20 and is byte 21 + 6 bytes long; it
    // must lie inside the report.
    if (report.size() < 22)
        return false;
    const std::size_t length = static_cast<std::size_t>(report[21]) + 6;
    if (20 + length > report.size())
        return false;
    return IsChecksumValid(report.data() + 20, static_cast<int>(length));
}

bool CGPSReceiver::ReadReceiverInformation()
{
    if (!WaitForReport(0x45, 0, kReplyTimeoutMs, [this](const std::vector<std::uint8_t>& r) { return HandleReceiverInformation(r); }))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "Receiver Firmware Information");
    m_firmwareVersion = At(r, 2) + At(r, 3) / 100.0;
    m_machineId = At(r, 20);
    m_positionRateCapability = At(r, 25);
    m_productId = At(r, 30);
    CProgramLog::Log(6, "GPS Receiver MachineID = %d 0x%02X  ProductID = %d 0x%02X firmware version %3.2f max ASAP rate %d 0x%02X",
                     m_machineId.load(), m_machineId.load(), m_productId.load(), m_productId.load(), m_firmwareVersion.load(),
                     m_positionRateCapability, m_positionRateCapability);
    {
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_ReceiverModel = GetModelCode(m_machineId, m_productId);
    }
    ClearCurrentPacket();
    return true;
}

CGPSReceiver::SReceiverCodes CGPSReceiver::ReceiverCodes(PortSettings& s)
{
    SReceiverCodes c{};
    if (s.StopBits == STOP_2) {
        c.stopBits = 1;
    } else {
        c.stopBits = 0;
        if (s.DataBits != DATA_5)
            s.StopBits = STOP_1;
    }
    switch (s.BaudRate) {
    case BAUD110: c.baud = 1; break;
    case BAUD300: c.baud = 2; break;
    case BAUD600: c.baud = 3; break;
    case BAUD1200: c.baud = 4; break;
    case BAUD2400: c.baud = 5; break;
    case BAUD4800: c.baud = 6; break;
    case BAUD9600: c.baud = 7; break;
    case BAUD19200: c.baud = 8; break;
    case BAUD38400: c.baud = 9; break;
    default: c.baud = 7; s.BaudRate = BAUD9600; break;
    }
    switch (s.DataBits) {
    case DATA_5: c.dataBits = 0; break;
    case DATA_6: c.dataBits = 1; break;
    case DATA_7: c.dataBits = 2; break;
    case DATA_8: c.dataBits = 3; break;
    default: c.dataBits = 3; s.DataBits = DATA_8; break;
    }
    switch (s.Parity) {
    case PAR_NONE: c.parity = 0; break;
    case PAR_ODD: c.parity = 1; break;
    case PAR_EVEN: c.parity = 2; break;
    default: c.parity = 0; s.Parity = PAR_NONE; break;
    }
    return c;
}

std::uint16_t CGPSReceiver::ComputeBlockChecksum(const std::uint8_t* bytes, int first, int last)
{
    unsigned sum = 0;
    for (int i = first; i <= last; ++i)
        sum += bytes[i];
    return static_cast<std::uint16_t>((0u - sum) & 0xffff);
}

int CGPSReceiver::ReadBigEndianInt32(const std::vector<std::uint8_t>& packet, int offset)
{
    if (offset < 0 || static_cast<int>(packet.size()) <= offset + 4) {
        PELVAN_ASSERT((int)packet.size() > offset + 4);
        return 0;
    }
    const std::size_t o = static_cast<std::size_t>(offset);
    return static_cast<int>((std::uint32_t(packet[o]) << 24) | (std::uint32_t(packet[o + 1]) << 16)
                            | (std::uint32_t(packet[o + 2]) << 8) | std::uint32_t(packet[o + 3]));
}

void CGPSReceiver::SetReceiverPortSettings(PortSettings& settings, int inputCode, int outputCode)
{
    const SReceiverCodes c = ReceiverCodes(settings);
    bool handled = false;
    for (int pass = 0; !handled && !m_stopFlag.load() && pass < kRequestRetries; ++pass) {
        if (m_machineId.load() < 117) {
            SendRequest(0x8E, {0x7B}, true, "Request Rx Config");
            CThreadUtils::msleep(25);
            // The whole report is copied into the new configuration: it must
            // be long enough.
            if (!WaitForReport(0x8F, 0x7B, kReplyTimeoutMs, [](const std::vector<std::uint8_t>& r) { return r.size() >= 159; }))
                continue;
            const std::vector<std::uint8_t> r = CurrentPacket();
            LogPacket(r, "Receiver Config");
            std::uint8_t* p = m_sendBuffer;
            p[0] = KOLP::kDLE;
            p[1] = 0x8E;
            p[2] = 0x7C;
            std::memcpy(p + 3, r.data() + 29, 126);
            const int block = At(r, 3) == 1 ? 51 : 43;
            p[block] = static_cast<std::uint8_t>(inputCode == 2 ? 1 : inputCode);
            p[block + 1] = static_cast<std::uint8_t>(outputCode);
            p[block + 2] = static_cast<std::uint8_t>(c.baud);
            p[block + 3] = static_cast<std::uint8_t>(c.baud);
            p[block + 4] = static_cast<std::uint8_t>(c.parity);
            p[block + 5] = static_cast<std::uint8_t>(c.dataBits);
            p[block + 6] = static_cast<std::uint8_t>(c.stopBits);
            const std::uint16_t block16 = ComputeBlockChecksum(p, 3, 128);
            p[129] = static_cast<std::uint8_t>(block16 >> 8);
            p[130] = static_cast<std::uint8_t>(block16 & 0xff);
            p[133] = KOLP::kDLE;
            p[134] = KOLP::kETX;
            InsertChecksum(p, 135);
            LogBytes(p, 135, "Set Receiver Config");
            SendKOLPPacket(p, 135);
            handled = true;
        } else {
            SendRequest(0xBC, {0xFF}, false, "Request Port Settings (older receivers)");
            CThreadUtils::msleep(25);
            if (!WaitForReport(0xBC, 0, kReplyTimeoutMs))
                continue;
            const std::vector<std::uint8_t> r = CurrentPacket();
            LogPacket(r, "PORT SETTINGS");
            const std::uint8_t cmd[14] = {KOLP::kDLE, 0xBC, At(r, 2), std::uint8_t(c.baud), std::uint8_t(c.baud),
                                          std::uint8_t(c.dataBits), std::uint8_t(c.parity), std::uint8_t(c.stopBits), 0,
                                          std::uint8_t(inputCode), std::uint8_t(outputCode), 0, KOLP::kDLE, KOLP::kETX};
            LogBytes(cmd, 14, "Configure Port");
            SendKOLPPacket(cmd, 14);
            handled = true;
        }
    }
    if (m_stopFlag.load())
        return;
    if (!handled)
        CProgramLog::Log(3, "GPS receiver did not report its port configuration");
    ClearCurrentPacket();
    CThreadUtils::msleep(50);
    ApplyPortSettings(settings);
}

int CGPSReceiver::GetModelCode(int, int productId)
{
    switch (productId) {
    case 5: case 8: case 10: case 15: case 18: case 20: case 28: case 29: return 1;
    case 11: return 4;
    case 26: return 3;
    case 50: case 52: case 53: case 54: case 55: case 56: return 5;
    case 51: return 7;
    case 102: return 6;
    case 110: case 120: return 10;
    default: return 0;
    }
}

int CGPSReceiver::ModelGroup() const
{
    const int model = m_pConfigurationInfo ? m_pConfigurationInfo->m_ReceiverModel : 0;
    if (model == 1 || model == 3 || model == 4 || model == 6)
        return 1;
    if (model == 5 || model == 7 || model == 10)
        return 2;
    return 0;
}

void CGPSReceiver::QueryRTKLink()
{
    SendRequest(0x69, {0x32, 0x08, 0x00}, true, nullptr);
    for (int i = 0; i < 20 && !m_stopFlag.load(); ++i) {
        if (ReceiveKOLPReportPacket(0x89, 0x33)) {
            const std::vector<std::uint8_t> r = CurrentPacket();
            ClearCurrentPacket();
            // Byte 8 must be a data byte of the report, not its checksum or
            // its closing DLE ETX.
            if (r.size() < 8 + 1 + 4) {
                CProgramLog::Log(3, "RTK link report too short (%d bytes)", static_cast<int>(r.size()));
                return;
            }
            if (m_pNMEA != nullptr)
                m_pNMEA->SetRTKLink(r[8]);
            return;
        }
        CThreadUtils::msleep(25);
    }
}

void CGPSReceiver::ShowFailureBox(int result)
{
    QString port;
    {
        QMutexLocker guard(&m_portMutex);
        port = GetPortLabel(m_pPortThread != nullptr ? m_pPortThread->GetPortNumber() : 0);
    }
    QString heading;
    int id;
    if (result == 2) {
        heading = "Incompatible Device is connected to the port " + port;
        id = 57432;
    } else if (result == 0) {
        heading = "No Device is connected to the port " + port;
        id = 57433;
    } else {
        heading = "GPS Configuration failed";
        id = 57433;
    }
    SMessageBoxRequest request(2, heading, QString(), QString(), QString(), QString(), 0, -1);
    request.m_nRequestId = id;
    request.m_IdText = QString::number(id);
    Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

bool CGPSReceiver::ConnectReceiver()
{
    {
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr) {
            m_savedPortSettings = m_pPortThread->GetPortSettings();
            m_portSettingsSaved = true;
        }
    }
    int result = 0;
    for (int n = 0; n < 8 && !m_stopFlag.load(); ++n) {
        CThreadUtils::msleep(static_cast<unsigned long>(n * 50));
        result = SetBreak();
        if (result == 1) {
            if (RunConfigurationSequence()) {
                m_connectionFailures = 0;
                m_backoff.invalidate();
                PublishReceiverNotice();
                return true;
            }
            // A receiver that answers the break but fails its configuration
            // is shown and tried again later, not in a tight loop.
            break;
        }
        if (result == 2)
            break;
    }
    if (m_stopFlag.load())
        return false;
    ++m_connectionFailures;
    if (result == 1)
        m_machineId = 0;
    m_backoff.restart();
    ShowFailureBox(result);
    if (m_portSettingsSaved)
        ApplyPortSettings(m_savedPortSettings);
    return false;
}

bool CGPSReceiver::SetPositionFixMode()
{
    if (!WaitForReport(0xBB, 0, kReplyTimeoutMs, [](const std::vector<std::uint8_t>& r) { return r.size() >= 8 && r.size() <= 256; }))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "Receiver Config Information");
    ClearCurrentPacket();
    std::memcpy(m_sendBuffer, r.data(), r.size());
    m_sendBuffer[3] = 4;
    m_sendBuffer[4] = (m_pGPSConfig != nullptr && m_pGPSConfig->GetSelectedCorrectionType() == 1) ? 0 : 3;
    LogBytes(m_sendBuffer, static_cast<int>(r.size()), "Position Fix Mode Command");
    SendKOLPPacket(m_sendBuffer, static_cast<int>(r.size()));
    if (WaitForReport(0xBB, 0, kReplyTimeoutMs, {}, false)) {
        LogPacket(CurrentPacket(), "Receiver Config Information 2");
        ClearCurrentPacket();
    }
    return true;
}

bool CGPSReceiver::ConfigureReceiver()
{
    if (!WaitForReport(0x8F, 0x7F, kReplyTimeoutMs))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    const int layout = At(r, 30);
    int beaconAt, omniAt, waasAt, rtkAt = -1, nameAt = -1, serialAt = -1, idAt = -1;
    if (layout == 3 || layout == 4) {
        beaconAt = 95; omniAt = 101; waasAt = 108; rtkAt = 121; nameAt = 64; serialAt = 32; idAt = 50;
    } else if (layout == 2) {
        beaconAt = 94; omniAt = 100; waasAt = 107; nameAt = 63;
    } else {
        beaconAt = 94; omniAt = 106; waasAt = 117;
    }
    const int beacon = At(r, beaconAt), waas = At(r, waasAt);
    // A report too short to hold the OmniSTAR byte offers no OmniSTAR.
    const int omni = static_cast<std::size_t>(omniAt) < DataEnd(r) ? r[omniAt] : 0xFF;
    const int rtk = rtkAt >= 0 ? At(r, rtkAt) : 0;
    std::memset(m_receiverName, 0, sizeof m_receiverName);
    if (nameAt >= 0) {
        for (int i = 0; i < 17 && static_cast<std::size_t>(nameAt + i) < DataEnd(r) && r[nameAt + i] != 0; ++i)
            m_receiverName[i] = static_cast<char>(r[nameAt + i]);
    }
    if (m_receiverName[0] == '\0') {
        const QByteArray model = GetModelName(m_machineId.load(), m_productId.load()).toLatin1().left(31);
        std::memcpy(m_receiverName, model.constData(), static_cast<std::size_t>(model.size()));
    }
    QMutexLocker receive(&m_receiveMutex);
    SGPSConfigurationInfo& info = *m_pConfigurationInfo;
    bool vbs = false, hp = false, xp = false;
    if (!CGPSConfig::IsHPXPCapableModel(info.m_ReceiverModel)) {
        vbs = omni == 0 || omni == 2;
    } else if (omni != 0xFF && (omni & 1) == 0) {
        vbs = (omni & 4) == 0;
        hp = (omni & 8) == 0;
        xp = (omni & 16) == 0;
        if (serialAt >= 0 && static_cast<std::size_t>(serialAt) < DataEnd(r)) {
            // Zero-terminated, and never past the report's data.
            std::string serial;
            for (std::size_t i = static_cast<std::size_t>(serialAt); i < DataEnd(r) && r[i] != 0 && serial.size() < 32; ++i)
                serial.push_back(static_cast<char>(r[i]));
            info.m_SerialNumber = serial;
        }
        if (idAt >= 0 && At(r, idAt - 2) == 0x00 && At(r, idAt - 1) == 0xC5 && DataEnd(r) >= static_cast<std::size_t>(idAt + 4))
            info.m_OmniSTARID = ReadBigEndianInt32(r, idAt);
    }
    const int options = (beacon << 1) | ((hp || xp) ? 4 : 0) | (vbs ? 16 : 0) | (waas << 3) | rtk;
    CProgramLog::Log(8, "CGPSReceiver::ConfigureReceiver() receiver options %d beacon %d Omnistar %d WAAS %d RTK %d",
                     options, beacon, omni, waas, rtk);
    info.m_AvailableCorrectionTypes = options;
    info.m_ReceiverName = m_receiverName;
    {
        QMutexLocker packet(&m_packetMutex);
        m_assembler.ClearPacket();
    }
    receive.unlock();
    PublishReceiverNotice();
    return true;
}

bool CGPSReceiver::ReadCorrectionConfiguration(bool adopt, int& next)
{
    CProgramLog::Log(8, "eWaitingForCorrectionConfiguration");
    const int group = ModelGroup();
    if (group == 0)
        return false;
    int correction;
    if (group == 1) {
        if (!WaitForReport(0x8F, 0x89, kReplyTimeoutMs))
            return false;
        const std::vector<std::uint8_t> r = CurrentPacket();
        switch (At(r, 3)) {
        case 0: correction = 3; break;
        case 1: correction = 4; break;
        case 3: correction = 2; break;
        case 4: correction = 6; break;
        case 6: correction = 8; break;
        default: correction = 1; break;
        }
        LogPacket(r, "Receiver Correction Configuration");
    } else {
        if (!WaitForReport(0x8F, 0x9E, kReplyTimeoutMs))
            return false;
        const std::vector<std::uint8_t> r = CurrentPacket();
        switch (At(r, 7)) {
        case 0: correction = 3; break;
        case 1: correction = 4; break;
        case 3: correction = 2; break;
        case 4: correction = 6; break;
        case 5: correction = 7; break;
        case 6: correction = 8; break;
        default: correction = 1; break;
        }
        if (correction == 4 && ConfigurationInfo().m_SelectedCorrectionType == 1)
            correction = 1;
        if (correction == 7 && At(r, 3) == 2 && At(r, 10) == 1)
            correction = 9;
        CProgramLog::Log(8, "Receiver Correction Source %d", correction);
        LogPacket(r, "Receiver Correction Configuration");
    }
    {
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_RTKNetworkID = 0;
    }
    if (correction == 4 || (group == 2 && correction == 7)) {
        next = 12;
    } else {
        if (correction == 8)
            RequestDCXNetworkID();
        next = 18;
    }
    ClearCurrentPacket();
    if (adopt) {
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_SelectedCorrectionType = static_cast<std::uint8_t>(correction);
    }
    return true;
}

bool CGPSReceiver::ReadVBSSubscription(int& next)
{
    if (!WaitForReport(0x8F, 0x8B, kReplyTimeoutMs))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    LogPacket(r, "VBS Subscription Data");
    if (At(r, 3) != 0x04)
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "m_acProcessedKOLPData[3] != 0x04 /* omnistar */");
    SOmniSubscriptionEntry entry;
    entry.m_Month = At(r, 31);
    entry.m_Day = At(r, 32);
    entry.m_Year = static_cast<std::int16_t>(At(r, 33) + 1900);
    const QDate date(entry.m_Year, entry.m_Month, entry.m_Day);
    entry.m_SecondsUntilExpiry = date.isValid() ? static_cast<std::int32_t>(QDateTime::currentDateTime().secsTo(date.startOfDay())) : -1;
    CProgramLog::Log(8, "OmniSTAR VBS Activation   %02d/%02d/%04d", At(r, 28), At(r, 29), At(r, 30) + 1900);
    CProgramLog::Log(8, "OmniSTAR VBS Deactivation %02d/%02d/%04d", At(r, 31), At(r, 32), At(r, 33) + 1900);
    int correction, model;
    {
        QMutexLocker receive(&m_receiveMutex);
        m_pSubscriptionInfo->m_Entry[SOmniSubscriptionInfo::eVBS] = entry;
        correction = m_pConfigurationInfo->m_SelectedCorrectionType;
        model = m_pConfigurationInfo->m_ReceiverModel;
    }
    if ((correction == 7 || correction == 9) && CGPSConfig::IsHPXPCapableModel(model)) {
        next = 14;
    } else {
        PublishOmniSubscriptionInfo(4);
        next = 18;
    }
    ClearCurrentPacket();
    return true;
}

bool CGPSReceiver::ReadHPXPSubscription()
{
    auto accept = [](const std::vector<std::uint8_t>& r) {
        LogPacket(r, "HP/XP Subscription Data");
        CProgramLog::Log(8, "OmniSTART HP/XP Subscription packet 0x%02X", At(r, 3));
        return At(r, 3) == 1 && r.size() > 24;
    };
    if (!WaitForReport(0x8F, 0xA3, kReplyTimeoutMs, accept))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    const int start = ReadBigEndianInt32(r, 4);
    const int end = ReadBigEndianInt32(r, 8);
    const int type = ReadBigEndianInt32(r, 20);
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m_gpsEpochOffset) + static_cast<std::uint32_t>(end));
    const qint64 left = QDateTime::currentDateTime().secsTo(expiry);
    const QDate d = expiry.date();
    const QTime t = expiry.time();
    CProgramLog::Log(8, "%s", "");
    CProgramLog::Log(8, "HP/XP Subscription Data type %d, start %d, end %d %d/%02d/%d %02d:%02d:%02d.%03d, seconds left %d",
                     type, start, end, d.month(), d.day(), d.year(), t.hour(), t.minute(), t.second(), t.msec(),
                     static_cast<int>(left));
    CProgramLog::Log(8, "%s", "");
    if (type == 0 || type == 1) {
        QMutexLocker receive(&m_receiveMutex);
        SOmniSubscriptionEntry& e = m_pSubscriptionInfo->m_Entry[type == 0 ? SOmniSubscriptionInfo::eHP : SOmniSubscriptionInfo::eXP];
        e.m_Month = static_cast<std::uint8_t>(d.month());
        e.m_Day = static_cast<std::uint8_t>(d.day());
        e.m_Year = static_cast<std::int16_t>(d.year());
        e.m_SecondsUntilExpiry = static_cast<std::int32_t>(left);
    }
    PublishOmniSubscriptionInfo(4);
    ClearCurrentPacket();
    return true;
}

bool CGPSReceiver::ReadHPXPControl(bool adopt)
{
    auto accept = [](const std::vector<std::uint8_t>& r) {
        LogPacket(r, "HP/XP Information Packet");
        CProgramLog::Log(8, "OmniSTART HP/XP information packet 0x%02X", At(r, 3));
        return At(r, 3) == 5;
    };
    if (!WaitForReport(0x8F, 0xA3, kReplyTimeoutMs, accept))
        return false;
    const std::vector<std::uint8_t> r = CurrentPacket();
    if (adopt) {
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_OmniSTARAutoSeed = At(r, 6) == 1 ? 1 : 0;
        CProgramLog::Log(8, "OmniSTAR Autoseed enabled == %d", m_pConfigurationInfo->m_OmniSTARAutoSeed);
    }
    ClearCurrentPacket();
    return true;
}

bool CGPSReceiver::SetCorrectionType(int correction, bool autoseed, int networkId)
{
    const int group = ModelGroup();
    if (group == 0) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "CAN'T CHANGE CORRECTIONS FOR THIS RECEIVER TYPE");
        return false;
    }
    if (group == 1) {
        SendRequest(0x8E, {0x89}, true, nullptr);
        CThreadUtils::msleep(50);
        if (!WaitForReport(0x8F, 0x89, 1000))
            return false;
        std::vector<std::uint8_t> r = CurrentPacket();
        LogPacket(r, "DGPS Report");
        int source;
        switch (correction) {
        case 1: case 4: source = 1; break;
        case 2: source = 3; break;
        case 3: source = 0; break;
        default: return false;
        }
        if (r.size() < 6 || r.size() > sizeof m_sendBuffer)
            return false;
        r[1] = 0x8E;
        r[3] = static_cast<std::uint8_t>(source);
        std::memcpy(m_sendBuffer, r.data(), r.size());
        ClearCurrentPacket();
        InsertChecksum(m_sendBuffer, static_cast<int>(r.size()));
        LogBytes(m_sendBuffer, static_cast<int>(r.size()), "Request Corrections (older)");
        SendKOLPPacket(m_sendBuffer, static_cast<int>(r.size()));
        CThreadUtils::msleep(50);
        if (WaitForReport(0x8F, 0x89, 1000))
            LogPacket(CurrentPacket(), "DGPS Report");
        return false;
    }
    bool result = false;
    SendRequest(0x8E, {0x9E}, true, "Request Receiver Correction Config");
    CThreadUtils::msleep(50);
    if (WaitForReport(0x8F, 0x9E, 1000))
        LogPacket(CurrentPacket(), "Receiver Correction Config Report");
    ClearCurrentPacket();
    int source = -1;
    switch (correction) {
    case 1: case 4: source = 1; break;
    case 2: source = 3; break;
    case 3: source = 0; break;
    case 6: source = 4; break;
    case 7: source = 5; break;
    case 8: source = 6; break;
    default: break;
    }
    std::vector<std::uint8_t> command;
    if (correction == 9) {
        const std::uint8_t body[] = {0x9E, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00};
        KOLP::MakePacket(0x8E, body, sizeof body, command);
    } else if (source >= 0) {
        const std::uint8_t body[] = {0x9E, 0x01, 0x00, 0x00, 0x00, std::uint8_t(source), 0x00, 0x00};
        KOLP::MakePacket(0x8E, body, sizeof body, command);
    }
    if (!command.empty()) {
        LogPacket(command, "Set Receiver Correction Config");
        SendKOLPPacket(command);
        result = true;
        CThreadUtils::msleep(50);
        SendRequest(0x8E, {0x9E}, true, "Request Receiver Correction Config");
        CThreadUtils::msleep(50);
        if (WaitForReport(0x8F, 0x9E, 1000))
            LogPacket(CurrentPacket(), "Receiver Correction Config Report");
        ClearCurrentPacket();
    }
    if (correction == 7 || correction == 9) {
        SendRequest(0x8E, {0xA3, 0x05}, true, "Request HP/XP Control Data before setting Autoseed state");
        auto accept = [](const std::vector<std::uint8_t>& r) { return At(r, 3) == 5 && r.size() >= 38; };
        if (WaitForReport(0x8F, 0xA3, 1000, accept)) {
            const std::vector<std::uint8_t> r = CurrentPacket();
            std::memcpy(m_sendBuffer, r.data(), 34);
            m_sendBuffer[1] = 0x8E;
            m_sendBuffer[6] = autoseed ? 1 : 0;
            m_sendBuffer[36] = KOLP::kDLE;
            m_sendBuffer[37] = KOLP::kETX;
            InsertChecksum(m_sendBuffer, 38);
            CProgramLog::Log(8, "Set OmniSTAR Autoseed enabled == %d", autoseed ? 1 : 0);
            LogBytes(m_sendBuffer, 38, "Set HP/XP Control Data Autoseed state");
            SendKOLPPacket(m_sendBuffer, 38);
            QMutexLocker receive(&m_receiveMutex);
            m_pConfigurationInfo->m_OmniSTARAutoSeed = autoseed ? 1 : 0;
        }
        ClearCurrentPacket();
    }
    if (correction == 8 && networkId >= 1 && networkId <= 250 && networkId != ConfigurationInfo().m_RTKNetworkID)
        SetDCXNetworkID(networkId);
    return result;
}

bool CGPSReceiver::OpenDCX()
{
    SendRequest(0x1A, {0x02, 0x00, 0x02, 0x77, 0x99}, false, "First DCX Packet Request");
    return WaitForReport(0x1A, 0x02, kReplyTimeoutMs) && !m_stopFlag.load();
}

bool CGPSReceiver::SetDCXNetworkID(int id)
{
    if (!OpenDCX())
        return false;
    ClearCurrentPacket();
    const std::uint8_t idByte = static_cast<std::uint8_t>(id);
    const std::uint8_t sum = static_cast<std::uint8_t>(0x00 + 0x77 + 0x03 + 0x34 + idByte + 0x01);
    SendRequest(0x1A, {0x02, 0x01, 0x09, 0x02, 0x00, 0x77, 0x03, 0x34, idByte, 0x01, sum, 0x03}, false,
                "Send DCX Packet ID 34");
    {
        QMutexLocker receive(&m_receiveMutex);
        m_pConfigurationInfo->m_RTKNetworkID = -4;
    }
    PublishConfigurationInfo(0);
    SendRequest(0x1A, {0x02, 0x01, 0x07, 0x02, 0x00, 0x77, 0x01, 0x09, 0x81, 0x03}, false,
                "DCX Packet to reset the receiver");
    return true;
}

bool CGPSReceiver::RequestDCXNetworkID()
{
    if (!OpenDCX())
        return false;
    LogPacket(CurrentPacket(), "First DCX reply");
    ClearCurrentPacket();
    SendRequest(0x1A, {0x02, 0x01, 0x07, 0x02, 0x00, 0x77, 0x01, 0x35, 0xAD, 0x03}, false,
                "Second DCX Request Network ID");
    // The reply's DCX frame holds a leading byte, the command 0x35 and the
    // network id as its first three data bytes (bytes 9, 10, 11). Byte 11
    // must be a data byte of a well-formed frame (not its sum, its ETX or the
    // packet's closing DLE ETX), and the id one a network can have, before it
    // is kept and saved.
    auto accept = [](const std::vector<std::uint8_t>& r) {
        std::size_t dataAt = 0;
        std::size_t dataLength = 0;
        if (!KOLP::FindDCXFrame(r.data(), r.size(), dataAt, dataLength) || dataAt + dataLength <= 11)
            return false;
        return r[10] == 0x35 && r[11] >= 1 && r[11] <= 250;
    };
    const bool ok = WaitForReport(0x1A, 0x02, kReplyTimeoutMs, accept);
    if (ok) {
        const std::vector<std::uint8_t> r = CurrentPacket();
        LogPacket(r, "Second DCX Request Network ID");
        {
            QMutexLocker receive(&m_receiveMutex);
            m_pConfigurationInfo->m_RTKNetworkID = r[11];
        }
        m_receiverNetworkId = r[11];
        CProgramLog::Log(6, "RTK Network ID %d", m_receiverNetworkId);
        PublishConfigurationInfo(0);
    }
    ClearCurrentPacket();
    return ok;
}

bool CGPSReceiver::RunConfigurationSequence()
{
    const bool flag = GetRequestFlag() != 0;
    if (m_stopFlag.load())
        return false;
    m_sequenceState = 4;
    int attempts = 0;
    int retries = 0; // misses of the current request
    int lastState = 4;
    bool done = false;
    bool result = false;
    while (!done && !m_stopFlag.load()) {
        const int state = m_sequenceState.load();
        int next = state;
        switch (state) {
        case 4: ++attempts; SendRequest(0x1F, {}, true, "Request Receiver Info"); next = 5; break;
        case 5: next = ReadReceiverInformation() ? 6 : 4; break;
        case 6: SendRequest(0xBB, {0x00}, false, "Request Receiver Config"); next = 7; break;
        case 7: next = SetPositionFixMode() ? 8 : 6; break;
        case 8: SendRequest(0x8E, {0x7F}, true, "Request Receiver Config 0x8f 0x7F"); next = 9; break;
        case 9: next = ConfigureReceiver() ? 10 : 8; break;
        case 10: {
            const int group = ModelGroup();
            if (group == 1) {
                SendRequest(0x8E, {0x89}, true, nullptr);
                next = 11;
            } else if (group == 2) {
                SendRequest(0x8E, {0x9E}, true, "Request Receiver Correction Config");
                next = 11;
            } else {
                // No correction configuration on this receiver: straight on
                // to the position rate.
                next = 18;
            }
            break;
        }
        case 11: { int chosen = 18; next = ReadCorrectionConfiguration(!flag, chosen) ? chosen : 10; break; }
        case 12: SendRequest(0x8E, {0x8B, 0x04, 0x00, 0x00}, true, "Request VBS Subscription Data"); next = 13; break;
        case 13: { int chosen = 18; next = ReadVBSSubscription(chosen) ? chosen : 12; break; }
        case 14: SendRequest(0x8E, {0xA3, 0x01}, true, "Request HP/XP Subscription Data"); next = 15; break;
        case 15: next = ReadHPXPSubscription() ? 16 : 14; break;
        case 16: SendRequest(0x8E, {0xA3, 0x05}, true, "Request HP/XP Control Data"); next = 17; break;
        case 17: next = ReadHPXPControl(!flag) ? 18 : 16; break;
        case 18: {
            const std::uint8_t rate = (m_positionRateCapability == 4 || m_positionRateCapability == 9) ? 5
                                      : m_positionRateCapability == 1 ? 2 : 1;
            m_stopwatch.restart();
            SendRequest(0x7C, {0x00, rate}, false, "Set Receiver Position Rate");
            if (WaitForReport(0x7D, 0, kReplyTimeoutMs, {}, false)) {
                LogPacket(CurrentPacket(), "Set Receiver Position Rate");
                next = 19;
            }
            ClearCurrentPacket();
            break;
        }
        case 19:
            m_stopwatch.restart();
            SendRequest(0x7A, {0x80, 0x00, 0x00, 0x00, 0x04, 0x35}, false, "Set NMEA Mask and Rate");
            if (WaitForReport(0x7B, 0x80, kReplyTimeoutMs, {}, false)) {
                LogPacket(CurrentPacket(), "Set NMEA Mask and Rate");
                next = 21;
            }
            ClearCurrentPacket();
            break;
        case 21:
            if (GetRequestFlag() != 0) {
                if (m_pGPSConfig != nullptr)
                    SetCorrectionType(m_pGPSConfig->GetSelectedCorrectionType(), m_pGPSConfig->GetOmniSTARAutoSeedEnabled(),
                                      CGPSConfig::GetRTKNetworkID());
                SetRequestFlag(0);
                SetMode(1);
            }
            done = true;
            result = true;
            break;
        default:
            CProgramLog::Log(3, "Unknown receiver mode %d (Configure Receiver)", state);
            PELVAN_ASSERT(false);
            done = true;
            break;
        }
        if (done)
            break;
        // A request that goes unanswered is sent again a bounded number of
        // times; then the sequence gives up.
        const bool retry = next < state || (next == state && (state == 18 || state == 19));
        if (retry) {
            if (++retries > kRequestRetries) {
                CProgramLog::Log(3, "GPS receiver configuration: no reply in state %d after %d requests", lastState, retries);
                done = true;
            }
        } else if (next > state) {
            if (state % 2 == 1 || state >= 18)
                retries = 0;
        }
        lastState = state;
        m_sequenceState = next;
        if (attempts > 10)
            done = true;
    }
    CProgramLog::Log(6, "Configure Receiver() number of attempts %d", attempts);
    PublishConfigurationInfo(0);
    return result;
}

namespace {
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGPSReceiver", text);
}
const char kIndent[] = "<br>      ";
}

namespace {

// The receiver models by the product id they report; a row with a machine id
// other than -1 names the variant of that product with that machine id and
// comes before the product's general row. The names are the maker's own and
// are shown as they are, untranslated.
struct SModelNameRow
{
    int productId;
    int machineId;
    const char* name;
};

const SModelNameRow kModelNames[] = {
    {1, -1, "Dravolt SR-1 Sensor"},
    {2, -1, "Dravolt SR-2 Sensor"},
    {3, -1, "Dravolt SR-3 Sensor"},
    {5, -1, "Dravolt DG-12"},
    {7, 65, "Dravolt DG-14 Marine"},
    {7, -1, "Dravolt DG-14"},
    {8, -1, "Dravolt DG-16"},
    {10, -1, "Dravolt DG-16"},
    {11, -1, "Dravolt Terra 10"},
    {15, -1, "Dravolt DG-20 Beacon"},
    {18, -1, "Dravolt DG-20 Beacon"},
    {20, -1, "Dravolt DG-22"},
    {26, -1, "Dravolt Terra 30"},
    {28, -1, "Dravolt DG-24"},
    {29, -1, "Dravolt DG-24"},
    {30, -1, "Dravolt Terra 32"},
    {31, -1, "Dravolt Terra 34"},
    {50, -1, "Dravolt AgStar 100"},
    {51, -1, "Dravolt AgStar 150"},
    {52, -1, "Dravolt AgStar 110"},
    {53, -1, "Dravolt AgStar 120"},
    {54, -1, "Dravolt AgStar 120"},
    {55, -1, "Dravolt AgStar 130"},
    {56, -1, "Dravolt AgStar 130"},
    {57, -1, "Dravolt AgStar 160"},
    {60, -1, "Dravolt Velcora Dome"},
    {100, -1, "Dravolt Field Base 1"},
    {102, -1, "Dravolt Field Base 2"},
    {110, -1, "Dravolt AgStar 200"},
    {120, -1, "Dravolt AgStar 200"},
};

} // namespace

QString CGPSReceiver::GetModelName(int machineId, int productId)
{
    for (const SModelNameRow& row : kModelNames) {
        if (row.productId == productId && (row.machineId == -1 || row.machineId == machineId))
            return QString::fromLatin1(row.name);
    }
    return Tr("Unknown GPS Receiver") + " mID " + QString::number(machineId) + " pID " + QString::number(productId);
}

QString CGPSReceiver::CorrectionSourceName(int code)
{
    switch (code) {
    case -2: return Tr("No Correction");
    case -1: return Tr("not yet known");
    case 0: return Tr("Beacon Channel 0");
    case 1: return Tr("Beacon Channel 1");
    case 2: return Tr("External RTCM");
    case 3: return Tr("Racal Landstar satellite service");
    case 4: return Tr("OmniSTAR satellite service (VBS)");
    case 5: return Tr("WAAS");
    case 6: return Tr("OmniSTAR HP/XP");
    case 7: return Tr("RTK");
    case 8: return Tr("OmniSTAR HP/XP");
    case 65535: return Tr("not yet known");
    default:
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "UNKNOWN GPS CORRECTION TYPE");
        return Tr("not yet known");
    }
}

QString CGPSReceiver::GetStatusText(bool identification)
{
    const int machine = m_machineId.load();
    const int product = m_productId.load();
    QString text = Tr("GPS Receiver") + ": ";
    const SGPSConfigurationInfo info = ConfigurationInfo();
    const SOmniSubscriptionInfo omni = SubscriptionInfo();
    if (identification) {
        if (machine > 0)
            text += " " + GetModelName(machine, product) + " (" + Tr("Machine ID") + " " + QString::number(machine) + " "
                    + Tr("Product") + " " + QString::number(product) + ")";
        text += "<br>" + Tr("Corrections") + ": " + ReceiverRecords::CorrectionTypeName(info.m_SelectedCorrectionType);
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr)
            text += "<br>" + Tr("Port") + ": " + GetPortLabel(m_pPortThread->GetPortNumber()) + " "
                    + DescribePortSettings(m_pPortThread->GetPortSettings());
        return text;
    }
    if (machine < 1)
        return Tr("Connecting to Receiver ...");
    text += GetModelName(machine, product);
    text += kIndent + Tr("Version") + ": " + QString::asprintf("%5.2f", m_firmwareVersion.load());
    if (info.m_SerialNumber.size() > 5)
        text += kIndent + Tr("Serial Number") + ": " + QString::fromStdString(info.m_SerialNumber);
    text += kIndent + Tr("Corrections") + ": " + ReceiverRecords::CorrectionTypeName(info.m_SelectedCorrectionType);
    if (info.m_SelectedCorrectionType == 8) {
        if (info.m_RTKNetworkID >= 1 && info.m_RTKNetworkID <= 250)
            text += QString::asprintf(" (Network ID:%ld)", static_cast<long>(info.m_RTKNetworkID));
        else if (m_receiverNetworkId >= 1 && m_receiverNetworkId <= 250)
            text += QString::asprintf(" (Network ID:%d)", m_receiverNetworkId);
        else
            text += " (" + Tr("n/a") + ")";
    }
    if (info.m_OmniSTARID != 0)
        text += kIndent + Tr("Omni* ID") + ": " + QString::number(info.m_OmniSTARID);
    const SOmniSubscriptionEntry* entry = nullptr;
    if (info.m_SelectedCorrectionType == 4 && omni.m_Entry[SOmniSubscriptionInfo::eVBS].IsSet())
        entry = &omni.m_Entry[SOmniSubscriptionInfo::eVBS];
    else if (info.m_SelectedCorrectionType == 7 && omni.m_Entry[SOmniSubscriptionInfo::eHP].IsSet())
        entry = &omni.m_Entry[SOmniSubscriptionInfo::eHP];
    else if (info.m_SelectedCorrectionType == 7 && omni.m_Entry[SOmniSubscriptionInfo::eXP].IsSet())
        entry = &omni.m_Entry[SOmniSubscriptionInfo::eXP];
    if (entry != nullptr)
        text += kIndent + Tr("Expires") + ": " + QString::asprintf("%02d/%02d/%d", entry->m_Month, entry->m_Day, entry->m_Year);
    return text;
}
