// The binary receiver thread itself: its life, its periodic task, its bus
// messages and the receiver's remote screen.

#include "core/Receiver/GPSReceiver.h"

#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/ReceiverMessages.h"
#include "core/Receiver/RemoteScreenMessages.h"

namespace {

// One cycle for every binary receiver thread: the RTK query of one restarts
// the others' cycle.
CClockStopwatch& SharedCycle()
{
    // Built on first use and shared by the threads, so it may be touched only with
    // SharedCycleLock() held.
    static CClockStopwatch timer;
    return timer;
}
QMutex& SharedCycleLock()
{
    static QMutex lock;
    return lock;
}

// The remote-screen packets (id 0x8E, report 0x8F/0x8C).
const std::uint8_t kRemoteScreenId = 0x8C;
const std::uint8_t kRemoteScreenModeRequest = 0x03;
const std::uint8_t kRemoteScreenLine = 0x01;
const int kRemoteScreenPauseMs = 25;

} // namespace

// The three subscriptions match the three cases of ProcessMessages; a further message type needs
// both a subscription here and a case there.
CGPSReceiver::CGPSReceiver(int purpose, CGPSConfig* config, CNMEAProcessingThread* nmea)
    : CKOLPDataProcessingThread(purpose, config), m_pNMEA(nmea)
{
    m_stopwatch.Start();
    Subscribe(kIOPortMessage);
    Subscribe(kRemoteScreenMessage);
    Subscribe(kGPSEventMessage);
}

CGPSReceiver::~CGPSReceiver()
{
    CProgramLog::Log(eLogDetail, "CGPSReceiver::~CGPSReceiver(void)");
    if (isRunning())
        EndProcessing();
}

// Bytes left from an earlier run are dropped and the stop flag is lowered before the thread
// starts, because the waits and the configuration loop end at once while that flag is up.
void CGPSReceiver::StartProcessing()
{
    ClearBuffers();
    m_stopFlag = false;
    Start(QThread::NormalPriority);
}

// The flag goes up before Stop, so that a wait for a report ends at its next check instead of
// running out its timeout. The port gets its saved settings back after that, and both pointers are
// cleared under their mutexes; from then on FlushPort and ForwardPendingToNMEA have nothing to act
// on.
void CGPSReceiver::EndProcessing()
{
    CProgramLog::Log(eLogDetail, "CGPSReceiver::EndProcessing(void) ----STOP---- ");
    m_stopFlag = true;
    Stop(kStopWaitMs);
    {
        QMutexLocker port(&m_portMutex);
        // The settings go back only if they were saved earlier; otherwise the port is left as it
        // is.
        if (m_pPortThread != nullptr && m_portSettingsSaved)
            m_pPortThread->SetPortSettings(m_savedPortSettings);
        m_pPortThread = nullptr;
    }
    {
        QMutexLocker receive(&m_receiveMutex);
        m_assembler.Clear();
        m_pNMEA = nullptr;
    }
    Pause(3);
}

// Besides the mode, this sets the sequence state to the first break attempt, so
// IsAwaitingFirstBreak() is false afterwards. A reconnection also sets both NMEA data timeouts to
// the first-fix time and tells the bus. Code that must not touch the sequence state assigns m_mode
// directly.
void CGPSReceiver::SetMode(int mode)
{
    m_mode = mode;
    m_sequenceState = eFirstBreakAttempt;
    if (mode == eModeConnectAgain) {
        if (m_pNMEA != nullptr)
            m_pNMEA->SetDataTimeouts(CNMEAProcessingThread::kFirstFixTimeoutMs, CNMEAProcessingThread::kFirstFixTimeoutMs);
        Publish(std::make_shared<SThreadedMessage>(kGPSEventMessage, eGPSReceiverReconnecting));
    }
}

void CGPSReceiver::PublishReceiverNotice()
{
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}

// Drops the assembled packet but not the pending bytes, so a following report that has already
// arrived can still be found.
void CGPSReceiver::ClearCurrentPacket()
{
    QMutexLocker packet(&m_packetMutex);
    m_assembler.ClearPacket();
}

void CGPSReceiver::ClearBuffers()
{
    // The receive mutex is taken before the packet mutex, as in ConfigureReceiver. Taking them in
    // the opposite order elsewhere could deadlock.
    QMutexLocker receive(&m_receiveMutex);
    QMutexLocker packet(&m_packetMutex);
    m_assembler.Clear();
}

// The bytes are taken or copied under the receive mutex and handed on after it is released, so the
// mutex is not held during ReceiveData. With consume false they stay pending, which lets
// PollRemoteScreen search the same bytes for its packets.
void CGPSReceiver::ForwardPendingToNMEA(bool consume)
{
    std::vector<std::uint8_t> bytes;
    {
        QMutexLocker receive(&m_receiveMutex);
        if (consume)
            m_assembler.TakePending(bytes);
        else
            m_assembler.CopyPending(bytes);
    }
    if (m_pNMEA != nullptr && !bytes.empty())
        m_pNMEA->ReceiveData(bytes);
}

// One periodic run: connect if no receiver is known yet, then act on the mode. The mode step is
// reached only when bytes are pending, so on a silent port a requested mode waits.
void CGPSReceiver::DoTask()
{
    ++m_taskRuns;
    {
        QMutexLocker cycle(&SharedCycleLock());
        if (!SharedCycle().IsValid())
            SharedCycle().Start();
    }
    // Id 0 means that nothing has been identified. An incompatible device has id -1 and is
    // therefore not tried again by this branch.
    if (m_machineId.load() == 0 && !m_stopFlag.load()) {
        // After a failed attempt the next one waits, so that a port without
        // a receiver is not kept in a break loop.
        if (!m_backoff.IsValid() || m_backoff.Elapsed() > kRetryBackoffMs) {
            ConnectReceiver();
            QMutexLocker cycle(&SharedCycleLock());
            // The connection may have taken long, so the cycle starts afresh and the RTK query
            // does not follow at once.
            SharedCycle().Restart();
        }
    }
    if (PendingCount() == 0)
        return;
    switch (m_mode.load()) {
    case eModeNormal: {
        bool query = false;
        {
            // The test and the restart share one lock, so a single thread wins each cycle. If two
            // threads come by at 15001 ms, the first restarts the clock and queries, and the
            // second reads almost 0 and forwards its bytes.
            QMutexLocker cycle(&SharedCycleLock());
            query = SharedCycle().Elapsed() > kRTKLinkCycleMs;
            if (query)
                SharedCycle().Restart();
        }
        if (!query)
            ForwardPendingToNMEA(true);
        else if (ConfigurationInfo().m_SelectedCorrectionType == eCorrectionRTK)
            QueryRTKLink(); // the bytes stay for the next run
        break;
    }
    case eModeConnectAgain:
        if (!m_stopFlag.load()) {
            const bool ok = ConnectReceiver();
            CProgramLog::Log(eLogDetail, ok ? "Break Sequence succeeded" : "Break Sequence failed");
        }
        // The mode returns to normal after a failed attempt too; if the machine id is then 0, the
        // back-off branch above makes the next attempt.
        SetMode(eModeNormal);
        break;
    case eModeEnterRemoteScreen:
        EnterRemoteDeviceInterfaceMode();
        break;
    case eModeRemoteScreen:
        // Copied, not consumed, since PollRemoteScreen still has to find its packets in these
        // bytes.
        ForwardPendingToNMEA(false);
        PollRemoteScreen();
        break;
    case eModeLeaveRemoteScreen:
        FinishRemoteDeviceInterfaceMode();
        break;
    default:
        break;
    }
}

// The count is taken once, so messages that arrive during the loop wait for the next call and a
// busy bus cannot keep the thread here. With 3 waiting and 2 arriving meanwhile, 3 are handled.
void CGPSReceiver::ProcessMessages()
{
    const int count = PendingMessageCount();
    if (count > 20)
        CProgramLog::Log(eLogWarning, "Long Queue: %3d - %s", count, qPrintable(GetName()));
    for (int i = 0; i < count; ++i) {
        SThreadedMessagePtr message;
        if (!TakeMessage(message))
            break;
        if (!message)
            continue;
        switch (message->m_Type) {
        case kIOPortMessage: OnIOPortMessage(message); break;
        case kRemoteScreenMessage: OnRDIMessage(message); break;
        case kGPSEventMessage: OnGPSEventMessage(message); break;
        default: break;
        }
    }
}

void CGPSReceiver::OnIOPortMessage(const SThreadedMessagePtr& message)
{
    auto request = std::static_pointer_cast<SIOPortMessage>(message);
    if (request->m_Purpose != m_purpose || request->m_SubType != SIOPortMessage::eSetMode)
        return;
    // Only the modes a request may ask for: entering the remote screen is
    // this thread's own, and an unknown mode would leave the periodic task
    // with nothing to do for good.
    const int mode = request->m_nValue;
    // 0 to 4 pass; 5, the state of waiting for the remote screen to open, is refused.
    if (mode < eModeNormal || mode > eModeLeaveRemoteScreen) {
        CProgramLog::Log(eLogWarning, "CGPSReceiver::OnIOPortMessage() ignored receiver mode %d", mode);
        return;
    }
    SetMode(mode);
}

// Handles a reconnection request, a new choice from the settings form, a new network id and a
// receiver report. The last three carry a configuration record, and only the form's choice and the
// report are matched against this thread's purpose.
void CGPSReceiver::OnGPSEventMessage(const SThreadedMessagePtr& message)
{
    const int sub = message->m_SubType;
    if (sub == eGPSRequestReports) {
        SetMode(eModeConnectAgain);
        return;
    }
    // This filter must come before the cast: other sub-types of the same message type carry other
    // records, such as the OmniSTAR subscriptions, and the static cast does not check the type.
    if (sub != eGPSSettingsFormChoice && sub != eGPSRootWindowNetworkId && sub != eGPSReceiverReport)
        return;
    auto info = std::static_pointer_cast<SGPSConfigurationInfoMessage>(message);
    if (!info || !info->m_pInfo) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "boost::static_pointer_cast<SGPSConfigurationInfoMessage>(pEvent) FAILED");
        return;
    }
    const SGPSConfigurationInfo& in = *info->m_pInfo;
    if (sub == eGPSSettingsFormChoice) {
        if (in.m_Purpose != m_purpose)
            return;
        // An unchanged choice does nothing, which spares the user a new break and configuration
        // that would interrupt the NMEA data.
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
            // The flag is raised before the mode. RunConfigurationSequence reads it at its start:
            // when raised, the receiver's own correction values are not adopted over the new
            // choice, and ApplyDisplaySettings sends that choice at the end.
            SetRequestFlag(1);
            SetMode(eModeConnectAgain);
        }
    } else if (sub == eGPSRootWindowNetworkId) {
        // The id is stored whatever the correction source, but a reconnection is worth its time
        // only when RTK is selected. The source is copied under the lock so that it can be tested
        // after release.
        int correction;
        {
            QMutexLocker receive(&m_receiveMutex);
            m_pConfigurationInfo->m_RTKNetworkID = in.m_RTKNetworkID;
            correction = m_pConfigurationInfo->m_SelectedCorrectionType;
        }
        SaveGPSConfigInfoToPreferences();
        if (correction == eCorrectionRTK) {
            SetRequestFlag(1);
            SetMode(eModeConnectAgain);
        }
    } else if (in.m_Purpose == m_purpose) {
        PublishReceiverNotice();
    }
}

// Without a checksum the frame is built here and the body goes in as given: id 0xBB with body 00
// becomes DLE BB 00 DLE ETX. With one, KOLP::MakePacket builds the frame.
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

// On true the report is still the current packet, and the caller reads it and then clears it.
// False means a timeout or a stop request, so a caller that must tell them apart checks
// m_stopFlag. With restart false the time already on the stopwatch counts towards timeoutMs.
bool CGPSReceiver::WaitForReport(std::uint8_t id, std::uint8_t subId, int timeoutMs, const ReportTest& accept, bool restart)
{
    if (restart)
        m_stopwatch.Restart();
    ++m_reportWaits;
    while (!m_stopFlag.load() && m_stopwatch.Elapsed() < timeoutMs) {
        if (ReceiveKOLPReportPacket(id, subId)) {
            if (!accept || accept(CurrentPacket()))
                return true;
            // A refused report is dropped and the wait goes on within the same time limit, so a
            // stream of wrong reports cannot prolong it.
            NoteRefusedReport();
            ClearCurrentPacket();
            continue;
        }
        Pause(5);
    }
    return false;
}

// ---------------------------------------------------------------------------
// The remote screen

void CGPSReceiver::OnRDIMessage(const SThreadedMessagePtr& message)
{
    CProgramLog::Log(eLogTrace2, "CGPSReceiver::OnRDIMessage(0x%08X)", static_cast<unsigned>(reinterpret_cast<quintptr>(message.get())));
    const int code = message->m_SubType;
    if (code != SSingleIntWithPurposeMessage::eEnter && code != SSingleIntWithPurposeMessage::eRefresh
        && code != SSingleIntWithPurposeMessage::eKey && code != SSingleIntWithPurposeMessage::eLeave)
        return;
    // Each request is meant for one receiver: the one of its purpose, so that
    // keys never reach a second receiver.
    auto request = std::static_pointer_cast<SSingleIntWithPurposeMessage>(message);
    if (request->m_Purpose != m_purpose)
        return;
    switch (code) {
    case SSingleIntWithPurposeMessage::eEnter: RequestRemoteDeviceInterfaceMode(); break;
    case SSingleIntWithPurposeMessage::eRefresh: RefreshRemoteDeviceInterface(); break;
    case SSingleIntWithPurposeMessage::eKey: RemoteDeviceInterfaceKeyPress(request->m_nValue); break;
    case SSingleIntWithPurposeMessage::eLeave: RequestFinishRemoteDeviceInterfaceMode(); break;
    default: break;
    }
}

void CGPSReceiver::FlushPort()
{
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread != nullptr)
        m_pPortThread->Flush();
}

// Clearing the assembler before the key is handed to the base class keeps a packet held from
// before the key from being taken for its result.
void CGPSReceiver::RemoteDeviceInterfaceKeyPress(int qtKey)
{
    CProgramLog::Log(eLogDetail, "CGPSReceiver::RemoteDeviceInterfaceKeyPress (Qt::Key %d)", qtKey);
    FlushPort();
    ClearBuffers();
    FlushPort();
    CKOLPDataProcessingThread::RemoteDeviceInterfaceKeyPress(qtKey);
}

void CGPSReceiver::EnterRemoteDeviceInterfaceMode()
{
    CProgramLog::Log(eLogDetail, "CGPSReceiver::EnterRemoteDeviceInterfaceMode() START ");
    m_mode = eModeEnteringRemoteScreen;
    bool answered = false;
    // The mode request is sent a bounded number of times; a receiver that
    // never answers leaves the remote screen off and the NMEA road running.
    for (int pass = 0; pass <= kRequestRetries && !answered && !m_stopFlag.load(); ++pass) {
        SendRequest(0x8E, {kRemoteScreenId, kRemoteScreenModeRequest}, true, nullptr);
        // Restarted before the pause and not again in the wait, so the 25 ms pause is part of the
        // 5000 ms.
        m_stopwatch.Restart();
        Pause(kRemoteScreenPauseMs);
        answered = WaitForReport(
            0x8F, kRemoteScreenId, kReplyTimeoutMs,
            [](const std::vector<std::uint8_t>& r) { return KOLP::DataByte(r, 3) == kRemoteScreenModeRequest; }, false);
        if (!answered && !m_stopFlag.load())
            CProgramLog::Log(eLogDetail, "Packet 0x8F 0x8C 0x03 not received");
    }
    if (m_stopFlag.load())
        return;
    ClearCurrentPacket();
    if (!answered) {
        CProgramLog::Log(eLogWarning, "GPS receiver did not enter its remote screen mode");
        m_mode = eModeNormal;
        return;
    }
    // The fourth byte, 0x03 here, is 0x00 in the request that FinishRemoteDeviceInterfaceMode
    // sends to close the screen.
    SendRequest(0x8E, {kRemoteScreenId, kRemoteScreenModeRequest, 0x03, 0x00, 0x00, 0x00, 0x00}, true, nullptr);
    m_mode = eModeRemoteScreen;
    CProgramLog::Log(eLogDetail, "CGPSReceiver::EnterRemoteDeviceInterfaceMode() END ");
}

void CGPSReceiver::PollRemoteScreen()
{
    if (m_stopFlag.load())
        return;
    if (ReceiveKOLPReportPacket(0x8F, kRemoteScreenId)) {
        const std::vector<std::uint8_t> r = CurrentPacket();
        // More than 4 bytes are required before r[3] is read directly. Whatever the packet was, it
        // is cleared below so that the next one can be assembled.
        if (r.size() > 4) {
            LogPacket(r, "CGPS Receiver RDI Data");
            if (r[3] == kRemoteScreenLine)
                PublishRemoteScreenLine();
        }
    }
    ClearCurrentPacket();
}

void CGPSReceiver::FinishRemoteDeviceInterfaceMode()
{
    // A mode set by another request in the meantime wins, and then nothing is sent.
    if (m_mode.load() != eModeLeaveRemoteScreen || m_stopFlag.load())
        return;
    FlushPort();
    ClearBuffers();
    SendRequest(0x8E, {kRemoteScreenId, kRemoteScreenModeRequest, 0x00, 0x00, 0x00, 0x00, 0x00}, true, nullptr);
    // Called for its side effects: the longer NMEA timeouts, the reset sequence state and the
    // reconnecting message. The connection is made right here, not by the next DoTask, and the
    // mode then goes to normal whatever its outcome.
    SetMode(eModeConnectAgain);
    const bool ok = ConnectReceiver();
    CProgramLog::Log(eLogDetail, ok ? "Break Sequence succeeded" : "FinishRemoteDeviceInterfaceMode() Break Sequence failed");
    m_mode = eModeNormal;
}
