/*
 * Drives one steering controller over a serial port from a single periodic task. Each pass sends
 * the heartbeat and checks for silence when due, handles the packets received, then moves
 * initialisation, queued requests, file transfer and engage timers along. Packets are classified
 * first: relayed position sentences go to a separate NMEA thread, the controller's own go on to
 * processKOLPPacket. Position messages carrying this manager's purpose set the pace of the live
 * reads. The senders here share the buffer m_tx, so they belong on the manager's thread, and that
 * thread must stop before the objects it uses are destroyed.
 */
#include "steering/SteerlineManager.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Guidance/GPSData.h"
#include "core/PelvanApp.h"
#include "core/PortThread.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "core/Bus/ReceiverMessages.h"
#include "core/Receiver/TimeSetupDialog.h"
#include "core/System.h"
#include "libs/records/SteeringPacket.h"
#include "steering/SteerlineFaultDialog.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "core/GUI/RootWindow.h"
#include "utilities/ProgramLog.h"

#include <cstring>

CSteerlineManager::CSteerlineManager(int purpose, CPortThread* port, CGPSConfig* config)
    : CKOLPDataProcessingThread(purpose, config), CSteerlineControllerPart(purpose)
{
    CProgramLog::Log(eLogTrace, "CSteerlineManager::CSteerlineManager(QObject*, CNMEAProcessingThread *)");
    // The root window opens the fault form when a manager asks for it.
    CRootWindow::SetSteeringFaultForm(&CSteerlineFaultDialog::Run);
    // Must exist before the task runs: ProcessPacket hands relayed sentences to this thread
    // without a null check. The manager owns it and deletes it in the destructor.
    m_pNMEAThread = new CNMEAProcessingThread(purpose);
    m_pNMEAThread->StartProcessing();
    m_Hardware.m_Options.reserve(256);
    m_Platform.m_CalScreenIds.reserve(kMaxCalScreens);
    m_work.reserve(KOLP::kMaxPacketSize);
    m_Guidance.ROMeasSteeringAngleScaled = 500.0f; // never read
    // A manager can be built without a port. The task then still runs, but SendHeartbeat logs and
    // sends nothing.
    if (port != nullptr) {
        PortSettings settings; // 38400 8N1, no flow control, 0 s and 200 ms
        settings.BaudRate = BAUD38400;
        settings.DataBits = DATA_8;
        settings.Parity = PAR_NONE;
        settings.StopBits = STOP_1;
        settings.FlowControl = FLOW_OFF;
        settings.Timeout_Sec = 0;
        settings.Timeout_Millisec = 200;
        port->SetPortSettings(settings);
    }
    SetPortThread(port);
    m_nConfiguredNetworkId = CGPSConfig::GetRTKNetworkID();
    // Counts from construction only until the first pass of the task, which restarts it.
    m_SilenceTimer.Start();
    m_nSilenceLimit = kSilenceLimitMs;
    Subscribe(kAppStateMessage);
    Subscribe(kTAPValueMessage);
    Subscribe(kGPSDataMessage);
    for (int type : {kCoreUIMessage, kSteeringCommandMessage, kIOPortMessage, kOperationEventMessage,
                     kMessageBoxResultMessage, kSettingChangeMessage, kRemoteScreenMessage, kGPSEventMessage})
        Subscribe(type);
    SetUpFaultLog();
}

CSteerlineManager::~CSteerlineManager()
{
    CProgramLog::Log(eLogTrace, "CSteerlineManager::~CSteerlineManager(void)");
    // The port stops delivering here first (SetDataReceiver waits for a
    // block being handed over), unless it serves someone else by now.
    if (CPortThread* port = GetPortThread()) {
        if (port->GetDataReceiver() == static_cast<CPortDataReceiver*>(this))
            port->SetDataReceiver(nullptr);
    }
    SetPortThread(nullptr);
    // The worker has to be stopped before the NMEA thread is deleted and the request queue emptied
    // below, since it uses both without a lock.
    if (isRunning())
        EndProcessing();
    UnSubAll();
    if (m_pNMEAThread != nullptr) {
        m_pNMEAThread->EndProcessing();
        delete m_pNMEAThread;
        m_pNMEAThread = nullptr;
    }
    m_RequestQueue.clear();
    // Other threads read the queue's length from an atomic copy, so clearing the queue alone would
    // leave them the old count.
    PublishQueueLength();
    CloseFaultLog();
}

// The types listed here are the same ones the constructor subscribes to, so add or remove a type
// in both places.
PELVAN_BEGIN_MESSAGE_MAP(CSteerlineManager)
    PELVAN_ON_MESSAGE(kAppStateMessage, OnAppState)
    PELVAN_ON_MESSAGE(kTAPValueMessage, OnTAPValueRequest)
    PELVAN_ON_MESSAGE(kGPSDataMessage, OnGPSData)
    PELVAN_ON_MESSAGE(kCoreUIMessage, OnCoreUIMessage)
    PELVAN_ON_MESSAGE(kSteeringCommandMessage, OnSteeringCommand)
    PELVAN_ON_MESSAGE(kIOPortMessage, OnFileMessage)
    PELVAN_ON_MESSAGE(kOperationEventMessage, OnOperationEvent)
    PELVAN_ON_MESSAGE(kMessageBoxResultMessage, OnNotificationResult)
    PELVAN_ON_MESSAGE(kSettingChangeMessage, OnSettingChange)
    PELVAN_ON_MESSAGE(kRemoteScreenMessage, OnRemoteScreenRequest)
    PELVAN_ON_MESSAGE(kGPSEventMessage, OnGPSEvent)
PELVAN_END_MESSAGE_MAP()

void CSteerlineManager::StartProcessing()
{
    // The plugin starts the thread itself, at its own priority.
    CProgramLog::Log(eLogError, "CSteerlineManager::StartProcessing() SHOULD NEVER BE BEING CALLED!");
    PELVAN_ASSERT(false);
}

// Stops the worker first, then drops half-received data and forgets that the controller was heard.
// If the task runs again, initialisation waits until the controller is heard anew.
void CSteerlineManager::EndProcessing()
{
    CProgramLog::Log(eLogTraceAll, "CSteerlineManager::EndProcessing(void) ----STOP----");
    CSubscriberThread::Stop(kStopWaitMs);
    m_bFirstHeartbeat = false;
    // Receive lock first, packet lock second, the same order as in ProcessReceivedPackets. Taking
    // them the other way round in one place could deadlock the two.
    QMutexLocker receive(&m_receiveMutex);
    QMutexLocker packet(&m_packetMutex);
    m_assembler.Clear();
    m_bControllerHeard = false;
}

bool CSteerlineManager::IsReady()
{
    // Three separate atomic reads, so any thread may ask, but the answer is not one consistent
    // snapshot. Unlike IsControllerReady, this also demands that initialisation has not failed.
    return m_bLinkUp.load() && !m_bInitialisationEnabled.load() && !m_bInitFailed.load();
}

void CSteerlineManager::Post(const SThreadedMessagePtr& message)
{
    g_Dispatcher.Publish(message);
}

void CSteerlineManager::PublishLink(int id)
{
    Post(MakeSteeringNotice(id, m_purpose));
}

bool CSteerlineManager::DisplayAlarmActive(int alarm) const
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    // Without an application object the alarm counts as off, and so does any state other than 1.
    // RunSilenceCheck then posts it.
    return app != nullptr && app->IsDisplayAlarmActive(alarm) == 1;
}

bool CSteerlineManager::SilenceAlarmHeld() const
{
    return TimeSetupDialog::IsActive() || CSystem::isSuspended();
}

// ---- the task ------------------------------------------------------------------

void CSteerlineManager::periodicTask()
{
    // The comparison is strict: at 1000 ms nothing goes out, at 1001 ms the heartbeat does. The
    // first pass sends one at once.
    if (m_bFirstHeartbeat || !m_HeartbeatTimer.IsValid() || m_HeartbeatTimer.Elapsed() > kHeartbeatMs) {
        SendHeartbeat();
        m_HeartbeatTimer.Restart();
        if (m_bFirstHeartbeat) {
            m_bFirstHeartbeat = false;
            // Time spent between construction and the first pass must not count as silence of the
            // controller.
            m_SilenceTimer.Restart();
            PublishLink(eSX_InitialisationStarted);
        }
        // Checked only along with a heartbeat, so the alarm may come about a second after the
        // limit has passed.
        RunSilenceCheck();
    }
    // Received packets come before the timeout checks below, so that a reply already waiting is
    // handled before its request can be judged overdue.
    ProcessReceivedPackets();
    if (m_bInitialisationEnabled.load() && m_bControllerHeard.load()) {
        InitialiseSteerlineController();
        // The shorter limit applies only once the controller has been heard; until then
        // initialisation waits under the 30 s limit. A change made here is first used by the
        // silence check of the next heartbeat.
        m_nSilenceLimit = kInitSilenceLimitMs;
        CheckInitStepTimeout();
    } else {
        m_nSilenceLimit = kSilenceLimitMs;
    }
    CheckRequestTimeout();
    RunConfigTransferTask();
    CheckStatusRequests();
    ServiceEngageTimers();
}

// Raises the alarm that fits the purpose and declares the link lost once the controller has been
// silent beyond the current limit. Purposes 1 and 2 share one alarm, the implement has its own,
// and any other purpose is logged and not monitored.
void CSteerlineManager::RunSilenceCheck()
{
    int alarm;
    if (m_purpose == 1 || m_purpose == 2) {
        alarm = eAlarmNoSteeringControllerComms;
    } else if (m_purpose == eSteeringPurposeImplement) {
        alarm = eAlarmNoImplementControllerComms;
    } else {
        CProgramLog::Log(eLogDebug, "CSteerlineManager::periodicTask() unknown port purpose %d", m_purpose);
        return;
    }
    if (m_SilenceTimer.Elapsed() <= m_nSilenceLimit)
        return;
    if (SilenceAlarmHeld()) {
        // While the alarm is held back the count keeps starting over, so the controller gets a
        // full limit to answer after the hold ends.
        m_SilenceTimer.Restart();
        return;
    }
    // Only the alarm is guarded against repetition. If silence lasts, the link-lost notice and the
    // resets below run again each time the limit expires, because the timer restarts at the end.
    if (!DisplayAlarmActive(alarm)) {
        CProgramLog::Log(eLogDebug, "CSteerlineManager::periodicTask() set alarm %d on", alarm);
        Post(std::make_shared<SSetAlarmOnMessage>(alarm));
    }
    m_bLinkUp = false;
    PublishLink(eSX_LinkLost);
    ResetPathMode();
    RestoreXTEBoundsCheck("link loss");
    m_SilenceTimer.Restart();
}

void CSteerlineManager::SendHeartbeat()
{
    if (GetPortThread() == nullptr) {
        CProgramLog::Log(eLogTraceAll, "CSteerlineManager::SendHeartbeat() PORT THREAD IS NULL");
        return;
    }
    const std::size_t n = Steering::MakeHeartbeat(m_tx, m_bFieldOpen);
    Transmit(m_tx, n);
}

// ---- sending -------------------------------------------------------------------

void CSteerlineManager::Transmit(const std::uint8_t* packet, std::size_t size)
{
    // The senders in this file all leave through here, which lets a test subclass override one
    // method and see their packets.
    SendKOLPPacket(packet, static_cast<int>(size));
}

void CSteerlineManager::SendPagePacket(std::uint8_t sub, std::uint8_t page)
{
    // The packet is built in m_tx and its length returned before Transmit is entered. The next
    // send overwrites the buffer, so two threads must not send at once.
    Transmit(m_tx, Steering::MakePagePacket(m_tx, sub, page));
}

void CSteerlineManager::SendCommand(std::uint8_t sub, std::uint8_t page, std::uint8_t command)
{
    Transmit(m_tx, Steering::MakeCommand(m_tx, sub, page, command));
}

void CSteerlineManager::SendFCCommand(std::uint8_t command)
{
    SendCommand(Steering::kSubFieldComputer, Steering::kPageFieldComputer, command);
}

void CSteerlineManager::SendCommandByte(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint8_t value)
{
    Transmit(m_tx, Steering::MakeCommandByte(m_tx, sub, page, command, value));
}

// Shorthand for the four-argument form with the field computer's sub-id and page filled in.
void CSteerlineManager::SendCommandByte(std::uint8_t command, std::uint8_t value)
{
    SendCommandByte(Steering::kSubFieldComputer, Steering::kPageFieldComputer, command, value);
}

void CSteerlineManager::SendCommandWord(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint16_t value)
{
    Transmit(m_tx, Steering::MakeCommandWord(m_tx, sub, page, command, value));
}

void CSteerlineManager::SendCommandLong(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint32_t value)
{
    Transmit(m_tx, Steering::MakeCommandLong(m_tx, sub, page, command, value));
}

void CSteerlineManager::SendCommandLongPair(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint32_t a,
                                            std::uint32_t b)
{
    Transmit(m_tx, Steering::MakeCommandLongPair(m_tx, sub, page, command, a, b));
}

void CSteerlineManager::SendDisplayVersion()
{
    Transmit(m_tx, Steering::MakeDisplayVersion(m_tx, kDisplayVersion));
}

void CSteerlineManager::SendNMEAOutput(std::uint32_t mask, std::uint32_t intervalMs)
{
    Transmit(m_tx, Steering::MakeNMEAOutput(m_tx, mask, intervalMs));
}

// ---- receiving -----------------------------------------------------------------

void CSteerlineManager::ProcessReceivedPackets()
{
    // Empties the backlog in one pass, ending when the assembler has no further complete packet.
    for (;;) {
        {
            QMutexLocker receive(&m_receiveMutex);
            QMutexLocker packet(&m_packetMutex);
            if (!m_assembler.Assemble())
                return;
            // Copied out under the locks and processed after they are released, so the port thread
            // is not held up by slow handlers. A handler must not call ProcessReceivedPackets
            // itself: that would overwrite the packet it is still reading.
            m_work = m_assembler.Packet();
            m_assembler.ClearPacket();
        }
        ProcessPacket(m_work);
    }
}

void CSteerlineManager::ProcessPacket(const std::vector<std::uint8_t>& packet)
{
    const std::uint8_t* p = packet.data();
    const std::size_t n = packet.size();
    switch (Steering::ClassifyPacket(p, n)) {
    case Steering::ePacketDrop:
    case Steering::ePacketReceiverOther:
        return;
    case Steering::ePacketBadChecksum:
        IsChecksumValid(packet); // logs the packet and both sums
        return;
    case Steering::ePacketRemoteScreen:
        // The relayed receiver's screen lines have no form of their own
        // behind a steering controller yet; they are logged.
        CProgramLog::Log(eLogTrace3, "%d Steerline relayed remote screen report", m_purpose);
        return;
    case Steering::ePacketRelayedNMEA: {
        // The sentence runs from byte 5 up to the length byte.
        m_pNMEAThread->ReceiveData(reinterpret_cast<const char*>(p + 5), static_cast<int>(n - 10));
        if (n < 12 || p[n - 7] != '\n')
            m_pNMEAThread->ReceiveData("\r\n", 2);
        int satellites = 0;
        // Acts on changes only. With counts 9, -1, -1 the four origin commands are queued once, at
        // the first -1; a later return to 9 just updates the stored count.
        if (Steering::RelayedGGASatellites(p, n, satellites) && satellites != m_nRelayedSatellites) {
            m_nRelayedSatellites = satellites;
            if (satellites < 0) {
                QueueCommand("APIGetSetLTPOrigin", false);
                QueueCommand("APILTPOriginLat", false);
                QueueCommand("APILTPOriginLon", false);
                QueueCommand("APILTPOriginAlt", false);
            }
        }
        return;
    }
    case Steering::ePacketController:
        break;
    }
    // The other kinds named in the switch have returned by now, so routing by sub-id and page sees
    // the controller's own packets.
    processKOLPPacket(packet);
}

// ---- bus -----------------------------------------------------------------------

void CSteerlineManager::OnAppState(SThreadedMessagePtr message)
{
    OnApplicationState(message->m_SubType);
}

void CSteerlineManager::OnTAPValueRequest(SThreadedMessagePtr message)
{
    // Type 16 carries STAPValueRequestMessage only; the replies (id 2, ours
    // among them) are for the forms.
    if (message->m_SubType != eTAPRequestGet && message->m_SubType != eTAPRequestSet)
        return;
    auto* request = static_cast<STAPValueRequestMessage*>(message.get());
    // For these requests m_nValue carries the purpose of the manager addressed. Managers for other
    // purposes see the same bus message and must ignore it.
    if (request->m_nValue != m_purpose || !request->m_pData)
        return;
    if (request->m_SubType == eTAPRequestGet)
        QueueFormGet(request->m_pData->m_Label);
    else if (request->m_SubType == eTAPRequestSet)
        QueueFormSet(request->m_pData->m_Label, request->m_pData->m_Value);
}

void CSteerlineManager::OnGPSData(SThreadedMessagePtr message)
{
    auto* fix = static_cast<SGPSDataMessage*>(message.get());
    // Only fixes from this controller count as ticks. When they stop coming, the live reads stop
    // too.
    if (!fix->m_pGPSData || fix->m_pGPSData->m_DataSource != m_purpose)
        return;
    PaceLiveReads();
}

bool CSteerlineManager::DiagnosticsShown() const
{
    return m_bDiagnosticsOpen.load() || CVehicleDiagnosticsDialog::IsAnyPageShown();
}

bool CSteerlineManager::DiagnosticsDetailsShown() const
{
    return m_bDiagnosticsDetails.load() || CVehicleDiagnosticsDialog::IsDetailsPageShown();
}

void CSteerlineManager::PaceLiveReads()
{
    // The interval between relayed GGA positions in milliseconds. Zero means none are relayed, and
    // the return below also keeps it from being used as a divisor.
    const unsigned g = m_InternalNMEA.m_Interval[eNMEAGGA];
    if (m_bInitialisationEnabled.load() || g == 0)
        return;
    // True on the first call and then on every period-th one. With period 5 the counter goes from
    // 0 to 1 at once, climbs to 5 over the next four calls, and the sixth call is due again. A
    // period of 0, as from 200 / 1000, is raised to 1, since a remainder by zero is undefined.
    auto due = [](unsigned& counter, unsigned period) {
        if (period == 0)
            period = 1;
        if (counter % period == 0) {
            counter = 1;
            return true;
        }
        ++counter;
        return false;
    };
    if (due(m_nGuidancePace, 200 / g)) {
        // The diagnostics pages' guidance fields once a second: every fix
        // would take a third of the line at 38400 baud.
        const bool pageFields =
            (CVehicleDiagnosticsDialog::IsGuidancePageShown() || CVehicleDiagnosticsDialog::IsSteeringPageShown()) &&
            due(m_nGuidanceFieldsPace, 1000 / g);
        RequestGuidanceInfo(pageFields);
    }
    // At an interval of 200 ms this is every fifth position.
    if (due(m_nGPSStatusPace, 1000 / g))
        RequestGPSStatus();
    // The page test must stay first: while no diagnostics are shown, the counter then stands
    // still.
    if (DiagnosticsShown() && due(m_nSensorPace, 600 / g)) {
        RequestSensorInfo();
        // The raw sensors, the inertial sensor and a rest take turns, so
        // that the details page keeps within the line's budget.
        if (DiagnosticsDetailsShown()) {
            if (m_nDetailsTurn == 0)
                RequestRawSensorInfo();
            else if (m_nDetailsTurn == 1)
                RequestIMUData();
            // Turn 2 reads nothing extra. At 200 ms the sensor block runs every third position, so
            // raw sensors and inertial data each come once in nine positions, or 1.8 s.
            m_nDetailsTurn = (m_nDetailsTurn + 1) % 3;
        }
    }
    PaceSubscriptionRead(g);
}
