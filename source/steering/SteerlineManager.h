#ifndef STEERING_STEERLINEMANAGER_H
#define STEERING_STEERLINEMANAGER_H

// Steerline: the automatic steering controller; SX names its bus records,
// TAP its named parameters. The plugin and forms are in plugins/Steerline.
//
// The display's end of the serial link to one automatic-steering controller
// (the vehicle's, purpose 1, or the implement's, purpose 4). A bus worker
// thread and a binary-packet processing thread at once: it sends the
// heartbeat every second, takes the controller's packets from the port,
// raises the communication alarm when the controller falls silent, reads
// and writes the controller's parameters by label through a request queue,
// takes a newly heard controller through its initialisation and publishes
// the controller's information groups. Every member is used on the
// manager's own thread only, except the port's receive buffer (port thread,
// under the receive lock) and the flags the status readers take (atomics).

#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/KOLPDataProcessingThread.h"
#include "core/Receiver/PortSubscriberThread.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/Guidance/SwathRecords.h"
#include "steering/TAPRequest.h"
#include "libs/records/SteeringPathPacket.h"

#include <QFile>
#include <QSaveFile>
#include <QDate>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

class CNMEAProcessingThread;
class CPortThread;

// What the manager shows of one kind of numbered controller message: the
// number, how it is shown and the box that shows it.
struct CSXNotificationTracker
{
    enum { eWarningTracker = 1, eUIMessageTracker = 2 };
    explicit CSXNotificationTracker(int kind)
        : m_nKind(kind), m_nIcon(kind == eWarningTracker ? 2 : 1), m_bShow(kind != eWarningTracker)
    {
    }
    int BoxId() const { return m_pBoxRequest ? m_pBoxRequest->m_nRequestId : -1; }

    int m_nKind;
    int m_nNumber = 0;
    int m_nIcon;
    bool m_bShow;
    std::shared_ptr<SMessageBoxRequest> m_pBoxRequest; // the last box posted; null when none shows
    // Warnings only.
    int m_nLevel = 0;
    bool m_bAckDue = false;
    bool m_bLevelHandled = false;
};

// The controller-manager face of a steering manager: the names its
// thread half also has (GetName, GetStatusText) answer here for the
// controller.
class CSteerlineControllerPart : public CReceiverController
{
public:
    explicit CSteerlineControllerPart(int purpose) : CReceiverController(purpose) {}
    QString GetName() override { return "Pexol"; }
    int GetType() override { return 7; }
    QString GetStatusText() override { return ControllerDescription(); }

protected:
    virtual QString ControllerDescription() = 0;
};

class CSteerlineManager : public CKOLPDataProcessingThread, public CSteerlineControllerPart
{
public:
    static const int kHeartbeatMs = 1000;
    static const int kSilenceLimitMs = 30000;
    static const int kInitSilenceLimitMs = 5000;
    static const int kTAPTimeoutMs = 501;
    static const int kTAPMaxSends = 3;
    // The bytes of parameter requests that may be on their way to the
    // controller, unanswered, at once: about a tenth of a second of the
    // line at 38400 baud. Others wait in the queue, in order, until answers
    // make room, so that no group of reads fills the port's transmit ring.
    static constexpr int kTAPWindowBytes = 384;
    static const int kBusyQueue = 40;
    static const int kInitStepCount = 17;
    // A step that hears no reply for this long is given up; the sequence
    // then starts again, at most kInitRetries times.
    static const int kInitStepTimeoutMs = 10000;
    static const int kInitRetries = 2;
    static const int kRadioRepeats = 20;
    static const int kMaxCalScreens = 64;
    static constexpr float kDisplayVersion = 5.2f;

    CSteerlineManager(int purpose, CPortThread* port, CGPSConfig* config);
    ~CSteerlineManager() override;

    // ---- the thread -------------------------------------------------------
    void DoTask() override { periodicTask(); }
    void periodicTask();
    void StartProcessing() override;
    void EndProcessing() override;
    QString GetStatusText(bool detail) override;
    using CSteerlineControllerPart::GetStatusText;
    void RequestRemoteDeviceInterfaceMode() override;
    void RequestFinishRemoteDeviceInterfaceMode() override;
    bool IsReady() override;
    int GetPurpose() const { return m_purpose; }

    // ---- sending ------------------------------------------------------------
    void SendHeartbeat();
    void SendPagePacket(std::uint8_t sub, std::uint8_t page);
    void SendCommand(std::uint8_t sub, std::uint8_t page, std::uint8_t command);
    void SendFCCommand(std::uint8_t command);
    void SendCommandByte(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint8_t value);
    void SendCommandByte(std::uint8_t command, std::uint8_t value);
    void SendCommandWord(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint16_t value);
    void SendCommandLong(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint32_t value);
    void SendCommandLongPair(std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint32_t a, std::uint32_t b);
    void SendDisplayVersion();
    void SendNMEAOutput(std::uint32_t mask, std::uint32_t intervalMs);

    // ---- receiving ----------------------------------------------------------
    void ProcessReceivedPackets();
    void ProcessPacket(const std::vector<std::uint8_t>& packet);

    // ---- parameters by label ------------------------------------------------
    void QueueCommand(const char* label, bool immediate);
    void QueueGet(const char* label, std::uint8_t* storage, bool immediate);
    void QueueGet(const char* label, std::uint16_t* storage, bool immediate);
    void QueueGet(const char* label, std::uint32_t* storage, bool immediate);
    void QueueGet(const char* label, std::int32_t* storage, bool immediate);
    void QueueGet(const char* label, float* storage, bool immediate);
    void QueueGet(const char* label, double* storage, bool immediate);
    void QueueGet(const char* label, QString* storage, bool immediate);
    void QueueSet(const char* label, int dataType, std::uint32_t value, void* storage, bool immediate);
    void QueueSet(const char* label, float value, float* storage, bool immediate);
    void QueueSet(const char* label, double value, bool immediate);
    void QueueSet(const char* label, const std::string& value, bool immediate);
    void QueueFormGet(const QString& label);
    void QueueFormSet(const QString& label, const QString& value);
    bool IsRequestQueueBusy() const { return m_RequestQueue.size() > static_cast<std::size_t>(kBusyQueue); }
    // Whether a request of the label waits in the queue (sent or not).
    bool IsQueued(const char* label) const;
    int TAPBytesInFlight() const { return m_nTAPBytesInFlight; }
    void ClearRequestQueue();
    void CheckRequestTimeout();
    void ProcessTAPReply(const std::vector<std::uint8_t>& packet);

    // ---- initialisation -----------------------------------------------------
    void InitialiseSteerlineController();
    void AdvanceInitialisation();
    void AdvanceInitialisationAt(int step);
    void RestartInitialisation();
    void SetInitialisationEnabled(bool enabled);
    void RequestIdentity();
    void RequestOptions(int count);
    void performOperationalInitialization();
    void SendImplementGeometry(double width, double offset);
    void ConfigureInternalNMEA();
    void StopInternalNMEA();
    void ConfigureExternalNMEA();
    void ConfigurePath();
    void ConfigureRemoteOutput();

    // ---- information groups -------------------------------------------------
    void RequestSoftwareInfo();
    void RequestGPSConfig();
    void RequestRadioInfo();
    void RequestOpsConfig();
    void RequestPlatformConfig();
    void RequestSafetyConfig();
    void RequestExternalNMEAConfig();
    void RequestCalibrationConfig();
    // With the fields only the diagnostics guidance and steering pages show.
    void RequestGuidanceInfo(bool pageFields = false);
    void RequestSensorInfo();
    void RequestRawSensorInfo();
    void RequestGPSStatus();
    void RequestEngineSpeed();
    void RequestAutoDeadzone();
    void RequestIMUData();

    // ---- message texts and calibration commands ------------------------------
    static const int kWarningBoxBase = SMessageBoxRequest::kSteeringWarningIdBase;
    static const int kUIMessageBoxBase = SMessageBoxRequest::kSteeringMessageIdBase;
    static const int kMaxTextCount = 1024;
    static const int kMaxTextLength = 1024;
    QString GetWarningText(int number);
    QString GetDiagnosticItemText(int number);
    QString GetUIMessageText(int number);
    void ClearTracker(CSXNotificationTracker& tracker);
    void SetWarning(int number, int level);
    void SetWarningFromHeartbeat(int number, int level, int previousControlState);
    void SetUIMessage(int number);
    void RequestWarningText(int number);
    void RequestUIMessageText(int number);
    void ForgetWarningText(int number);
    void ForgetUIMessageText(int number);
    void ForgetAllTexts();
    void PostWarning(int number);
    void PostUIMessage(int number);
    void CloseWarning(int number);
    const CSXNotificationTracker& WarningTracker() const { return m_WarningTracker; }
    const CSXNotificationTracker& UIMessageTracker() const { return m_UIMessageTracker; }
    QString StoredWarningText(int number) const;
    QString StoredUIMessageText(int number) const;

    void StartPGainCalibration();
    void sendCalibrationPGainCommand(int command);
    void SendPGainCalibrationValue(int command, std::uint32_t value);
    void StartELCManualOverrideCalibration();
    void StartELCSteeringCalibration();
    void StartHydIntGainCalibration();
    void sendCalibrationHydIntGainCommand(int command);
    void SendHydIntGainCalibrationValues(int command, std::uint32_t a, std::uint32_t b);
    void StartHydPumpKneesCalibration();
    void sendCalibrationHydPumpKneesCommand(int command);
    void SendHydPumpKneesCalibrationValues(int command, std::uint32_t a, std::uint32_t b);

    // ---- live reads paced by the relayed positions -------------------------
    // One position of this controller: reads the live groups that are due.
    void PaceLiveReads();
    // The vehicle diagnostics form shows one of its pages, or its details.
    // The form's own page flags count as well (DiagnosticsShown).
    void SetDiagnosticsPages(bool anyPage, bool details)
    {
        m_bDiagnosticsOpen = anyPage;
        m_bDiagnosticsDetails = details;
    }
    bool DiagnosticsShown() const;
    bool DiagnosticsDetailsShown() const;

    // ---- field-computer commands, engage and the swath-by-swath path --------
    // (SteerlineFieldComputer.cpp, SteerlinePath.cpp; the manager's thread.)
    static constexpr int kSectionSpacingMs = 238;   // between sends of one packet
    static constexpr int kSectionMaxSends = 4;
    static constexpr int kEngageHoldMs = 1000;      // a parked engage lives this long
    static constexpr int kPathModeSwath = 58;
    static constexpr int kPathModePivot = 60;
    static constexpr int kPathModeReset = 62;
    static constexpr int kLocalLineSwath = -1013;   // may go out without an open field
    struct SQueuedSwathSection
    {
        qint64 timeStamp = 0;  // port clock: the last send, or when it was queued
        bool valid = false;    // every point is a usable position
        SSwathSectionDefinition sectionDef{};
    };
    // A page-1 packet from the controller (its command in byte 4).
    void ProcessFieldComputerCommand(const std::vector<std::uint8_t>& packet);
    void Engage(bool on);
    // The operator's engage request: at once on an acknowledged path, else
    // parked until the next good acknowledgement (for kEngageHoldMs).
    void RequestEngage();
    void ApplyNudge(bool left);
    void SetTotalNudge(float value);
    void RequestNudgeTotal();
    // Type-8 records 58 .. 61 (new swath, section, pivot, re-posted pivot).
    void OnSbySData(const SThreadedMessagePtr& message);
    void SendNewSwath(const SSwathBySwathInit& swath);
    void SendSwathSection(const SQueuedSwathSection& entry);
    void ServiceSectionQueue();
    void SendNewPivot(const SPivotPatternDefinition& pivot);
    void closeFieldWithoutPositionJump();
    void ResetPathMode() { m_nPathMode = kPathModeReset; }
    bool AcceptPivot(const SPivotPatternDefinition* pivot);
    void RepostPendingPivot(const SPivotPatternDefinition* pivot);
    bool IsSwathAllowed(const SSwathBySwathInit* swath) const;
    bool IsSectionAllowed(const SQueuedSwathSection& entry) const;
    void OnPatternAck(const std::vector<std::uint8_t>& packet);
    // The parked and held engages run out here (every task).
    void ServiceEngageTimers();
    // The cross-track bounds check switched off by the steering-angle
    // override: noted when queued, restored on disengage, link loss, field
    // close, the form's close and after kOverrideLimitMs.
    void NoteXTEBoundsOverride(bool on);
    void RestoreXTEBoundsCheck(const char* reason);
    bool IsXTEBoundsOverridden() const { return m_bOverrideActive; }
    int PathMode() const { return m_nPathMode; }
    bool IsPathAccepted() const { return m_bPathAccepted; }
    bool IsEngagePending() const { return m_bEngagePending; }
    bool IsImplementEngageDelayed() const { return m_bImplementEngageDelayed; }
    bool IsEngaged() const { return m_bEngaged; }
    int ControlState() const { return m_nControlState; }
    int CurrentSwath() const { return m_nCurrentSwath; }
    std::size_t QueuedSectionCount() const { return m_SectionQueue.size(); }
    int SectionSends() const { return m_nSectionSends; }
    bool IsNewSwathUnacknowledged() const { return !m_LastNewSwathPacket.empty(); }
    bool IsFieldClosedNoJump() const { return m_bFieldClosedNoJump; }
    bool IsPivotPending() const { return m_bPivotPending; }
    double LastXTE() const { return m_dLastXTE; }
    double GuidanceXTE() const { return m_Guidance.ROXTE; }
    void SetSimOriginSet(bool set) { m_bSimOriginSet = set; }
    void SetControllerVersion(float version) { m_actualSteerlineVersion = version; }

    // ---- state the status readers and tests look at (any thread) ------------
    bool IsLinkUp() const { return m_bLinkUp.load(); }
    bool IsControllerHeard() const { return m_bControllerHeard.load(); }
    bool IsInitialising() const { return m_bInitialisationEnabled.load(); }
    int InitStep() const { return m_nInitStep.load(); }
    bool InitialisationFailed() const { return m_bInitFailed.load(); }

    // ---- the manager's thread only (and tests that drive it) ----------------
    std::size_t QueuedRequestCount() const { return m_RequestQueue.size(); }
    // The same as it stood after the queue's last change, for any thread.
    std::size_t QueuedRequestCountAnyThread() const { return m_queuedRequests.load(std::memory_order_relaxed); }
    bool IsSequentialPending() const { return m_bSequentialPending; }
    const QString& SerialNumber() const { return m_SerialNumber; }
    float ActualVersion() const { return m_actualSteerlineVersion; }
    bool VersionChanged() const { return m_bVersionChanged; }
    bool VersionFormat() const { return m_bVersionFormat; }
    const SSX_PlatformConfigurationInfo& PlatformRecord() const { return m_Platform; }
    const SSX_HardwareConfigurationInfo& HardwareRecord() const { return m_Hardware; }
    const SSX_OpsConfigurationInfo& OpsRecord() const { return m_Ops; }
    const SSX_CalibrationConfigurationInfo& CalibrationRecord() const { return m_Calibration; }
    const SSX_NMEAConfigurationInfo& InternalNMEARecord() const { return m_InternalNMEA; }
    const SSX_NMEAConfigurationInfo& ExternalNMEARecord() const { return m_ExternalNMEA; }
    int RadioRequests() const { return m_nRadioRequests; }
    int RelayedSatellites() const { return m_nRelayedSatellites; }
    void SetFieldOpen(bool open) { m_bFieldOpen = open; }
    // The NMEA thread that parses the sentences the controller relays.
    CNMEAProcessingThread* NMEAThread() const { return m_pNMEAThread; }

    // The controller's own GPS and radio record, filled by the GPS group.
    struct SGPSRecord
    {
        std::uint8_t m_CorrectionType = 0;   // "gct"
        std::uint8_t m_AutoSeed = 0;         // "HPAutoSeedEnabled"
        std::uint8_t m_AutoConfig = 0;       // "acf"
        std::uint32_t m_ConfigOptions = 0;   // "RORcvrConfigOption"
        double m_AntennaHeight = 0.0;        // "alz"
        std::uint8_t m_ReceiverType = 0;     // "grx"
        float m_ReceiverVersion = 0.0f;      // "ROGPSVersion"
        QString m_ReceiverSerial;            // "RORcvrSerialNumberString"
        QString m_ReceiverTypeName;          // "RORcvrTypeString"
        QString m_OmniSTARId;                // "RORcvrOmniStarIDString"
        std::int32_t m_NetworkId = 0;        // "rnie"
        float m_RadioVersion = 0.0f;         // "RORadioVersion"
        std::uint8_t m_RadioProduct = 0;     // "RORadioProductID"
        std::uint32_t m_MaxRadioChannel = 0; // "ROMaxRadioChanNum"
    };
    const SGPSRecord& GPSRecord() const { return m_GPS; }

    // ---- controller status, diagnostics, fault log and calibration answers --
    static constexpr int kDiagRequestRepeatMs = 5000;
    static constexpr int kOverrideLimitMs = 120000; // the cross-track bounds check comes back after this
    static constexpr int kMaxModelRepeats = 5;
    void processHeartbeatReply(const std::vector<std::uint8_t>& packet);
    void processDiagnosticsPage(const std::vector<std::uint8_t>& packet);
    void processVehicleDatabasePage(const std::vector<std::uint8_t>& packet);
    void processIMUDataPage(const std::vector<std::uint8_t>& packet);
    void processELCSteeringPage(const std::vector<std::uint8_t>& packet);
    void processHydIntGainPage(const std::vector<std::uint8_t>& packet);
    void processPumpKneesPage(const std::vector<std::uint8_t>& packet);
    void processELCManualOverridePage(const std::vector<std::uint8_t>& packet);
    void processSteeringAnglePage(const std::vector<std::uint8_t>& packet);
    void processPGainPage(const std::vector<std::uint8_t>& packet);
    void SendKOLPWarningActionPacket(int command);
    void SendKOLPWarningActionPacket(int command, int item);
    // The vehicle model list: published when complete, otherwise fetched.
    void RequestVehicleModelStringTable();
    void SetUpFaultLog();
    void CloseFaultLog();
    void RestartActiveFaultList();
    // The next step of the walk over the controller's active faults, after
    // "DiagGetNextActiveItem" answered.
    void ContinueActiveFaultList();
    void EnableSteeringAngleOverride(float angle);
    void DisableSteeringAngleOverride();
    // Gives the controller its cross-track bounds check back when an
    // override left it off (form closed, link lost, disengaged, field
    // closed, or the override ran past its limit).
    void RestoreXTEBoundsCheck();
    bool IsSteeringAngleOverridden() const { return m_bOverrideActive; }
    void SoundControllerAlarm();
    void SoundControllerWarning();
    void SilenceController();
    void EnterRemoteScreen();
    void LeaveRemoteScreen();
    bool IsControllerReady() const { return !m_bInitialisationEnabled.load() && m_bLinkUp.load(); }
    // The expiry week of the controller's software as a date.
    static QDate GPSWeekToDate(int week);
    // The status page's words for an RTK radio network id.
    static QString RadioText(int networkId, int purpose);
    // The status page's text from the records the manager thread copied
    // last; any thread. Asks the manager thread for a fresh copy.
    QString BuildStatusText(bool detail);
    // The manager thread's part of a status page request.
    void RefreshStatusSnapshot();
    // Tells the status pages that the controller's information changed,
    // with the snapshot they read brought up to date first (manager thread).
    void PostStatusNotice();
    const SSX_StatusInfo& ControllerStatus() const { return m_ControllerStatus; }
    const SSX_IMUDataInfo& IMURecord() const { return m_IMU; }
    const QStringList& VehicleModels() const { return m_VehicleModels; }
    bool IsModelListLoading() const { return m_bModelListLoading; }
    bool IsDiagnosticRequestPending() const { return m_bDiagRequest; }
    const QString& DiagItemText() const { return m_DiagItemText; }
    // The fault number of the last heartbeat (the fault form reads it);
    // clearing all diagnostics sets it to 0.
    static int CurrentFaultNumber() { return s_nCurrentFaultNumber.load(); }
    static void ResetCurrentFaultNumber() { s_nCurrentFaultNumber = 0; }
    static void SetCurrentFaultNumber(int fault) { s_nCurrentFaultNumber = fault; }
    // The status line of the next heartbeat reply is logged (an engage
    // request waiting for its path, say).
    void LogNextHeartbeat() { m_bLogNextHeartbeat = true; }

private:
    // What the status page shows, copied on the manager thread.
    struct SStatusSnapshot
    {
        bool valid = false;
        SSX_HardwareConfigurationInfo hardware;
        SSX_SoftwareConfigurationInfo software;
        SSX_PlatformConfigurationInfo platform;
        SSX_OpsConfigurationInfo ops;
        SSX_SafetyConfigurationInfo safety;
        SSX_NMEAConfigurationInfo internalNMEA;
        SSX_GPSStatusInfo gpsStatus;
        SSX_GuidanceInfo guidance;
        SGPSRecord gps;
        bool hasSubscription = false;
        SOmniSubscriptionInfo subscription;
        QString serial;
    };
    void RejectCalibrationCommand(int page, int command);
    void processDiagnosticReport(const std::vector<std::uint8_t>& packet, int command);
    // The task's part: the override's time limit, status page requests.
    void CheckStatusRequests();

    SSX_StatusInfo m_ControllerStatus;
    bool m_bControlStateChanged = false;
    bool m_bLogNextHeartbeat = false;
    bool m_bDiagRequest = false;
    CClockStopwatch m_DiagRequestTimer;
    QString m_DiagItemText;
    SSX_IMUDataInfo m_IMU;
    SSX_CalibrationELCSteeringInfo m_CalELCSteering;
    SSX_CalibrationPGainInfo m_CalPGain;
    QStringList m_VehicleModels;
    bool m_bModelListLoading = false;
    int m_nModelRepeats = 0;
    bool m_bOverrideActive = false;
    CClockStopwatch m_OverrideTimer;
    bool m_bFaultLogUser = false;
    std::atomic<bool> m_bStatusLogged{false};
    std::atomic<bool> m_bStatusRefreshWanted{false};
    mutable QMutex m_StatusLock; // the snapshot
    SStatusSnapshot m_StatusSnapshot;
    static std::atomic<int> s_nCurrentFaultNumber;

protected:
    // Frames and writes one packet to the port (tests may watch it).
    virtual void Transmit(const std::uint8_t* packet, std::size_t size);
    // The display alarm's state and the conditions that hold the silence
    // alarm back (the program's objects; tests may replace them).
    virtual bool DisplayAlarmActive(int alarm) const;
    virtual bool SilenceAlarmHeld() const;
    // Publishes on the bus (the dispatcher, whether or not the thread runs).
    void Post(const SThreadedMessagePtr& message);
    QString ControllerDescription() override { return GetStatusText(false); }

private:
    void OnAppState(SThreadedMessagePtr message);
    void OnTAPValueRequest(SThreadedMessagePtr message);
    void OnGPSData(SThreadedMessagePtr message);
    PELVAN_DECLARE_MESSAGE_MAP()

    void RunSilenceCheck();
    void PublishLink(int id);
    void EnqueueRequest(std::unique_ptr<CTAPRequest> request);
    void SendRequest(CTAPRequest& request);
    void SendQueuedRequests();
    static int PacketBytes(const CTAPRequest& request);
    bool HasRoomFor(const CTAPRequest& request) const;
    // The request leaves the queue: its bytes no longer wait for a reply.
    void Forget(const CTAPRequest& request);
    void QueueItem(const char* label, int mode, int dataType, void* storage, bool immediate);
    void SendTAPGet(const std::string& label);
    void SendTAPSetText(const std::string& label, const std::string& text);
    bool RunFollowUp(const std::string& label, const std::string& value, bool error);
    void OnGPSConfigComplete();
    void OnSoftwareVersion();
    void PublishPlatform();
    void PublishGPSConfiguration();
    void CheckInitStepTimeout();
    void QueueWanted(const char* label, std::uint32_t reported, bool wanted);

    CNMEAProcessingThread* m_pNMEAThread = nullptr;
    CClockStopwatch m_HeartbeatTimer;
    CClockStopwatch m_SilenceTimer;
    int m_nSilenceLimit = kSilenceLimitMs;
    bool m_bFirstHeartbeat = true;
    std::atomic<bool> m_bControllerHeard{false};
    std::atomic<bool> m_bLinkUp{false};
    bool m_bFieldOpen = false;

    std::atomic<bool> m_bInitialisationEnabled{true};
    std::atomic<int> m_nInitStep{0};
    int m_nLastInitStep = kInitStepCount;
    CClockStopwatch m_InitProgressTimer; // since the last reply or step
    int m_nInitRestarts = 0;
    std::atomic<bool> m_bInitFailed{false};

    std::deque<std::unique_ptr<CTAPRequest>> m_RequestQueue;
    // m_RequestQueue's length, published after each change.
    std::atomic<std::size_t> m_queuedRequests{0};
    void PublishQueueLength() { m_queuedRequests.store(m_RequestQueue.size(), std::memory_order_relaxed); }
    bool m_bSequentialPending = false;
    bool m_bRequestsHeld = false; // a request waits for room in the window
    int m_nTAPBytesInFlight = 0;
    CClockStopwatch m_RequestClock;

    QString m_SerialNumber;
    float m_actualSteerlineVersion = -99.0f;
    int m_nAppMajor = 0;
    int m_nAppMinor = 0;
    bool m_bVersionFormat = false;
    bool m_bVersionChanged = false;
    std::uint8_t m_bControllerSimulation = 0;

    SSX_HardwareConfigurationInfo m_Hardware;
    SSX_SoftwareConfigurationInfo m_Software;
    SSX_OpsConfigurationInfo m_Ops;
    SSX_PlatformConfigurationInfo m_Platform;
    SSX_SafetyConfigurationInfo m_Safety;
    SSX_NMEAConfigurationInfo m_InternalNMEA;
    SSX_NMEAConfigurationInfo m_ExternalNMEA;
    SSX_CalibrationConfigurationInfo m_Calibration;
    SSX_GPSStatusInfo m_GPSStatus;   // the shared record (core/Bus/SteeringInfo.h)
    SSX_GuidanceInfo m_Guidance;
    SSX_SensorHydraulicsInfo m_Sensors;
    SSX_RawSensorInfo m_RawSensors;
    // One round of raw sensor reads serves every form that asks meanwhile:
    // while a round is queued (for up to kRawSensorStaleMs) and for
    // kRawSensorFreshMs after its answer, further requests are answered by
    // it (port clock, ms; -1 none queued).
    static constexpr qint64 kRawSensorStaleMs = 2000;
    static constexpr qint64 kRawSensorFreshMs = 250;
    qint64 m_RawSensorQueuedMs = -1;
    qint64 m_RawSensorPublishedMs = -kRawSensorFreshMs;
    SSX_CalibrationEngineSpeedInfo m_EngineSpeed;
    SSX_CalibrationAutoDeadzoneInfo m_AutoDeadzone;
    SSX_CalibrationImplSteeringAngleInfo m_ImplSteeringAngle;
    SSX_CalibrationJDxx30TInterfaceInfo m_JDxx30TInterface;
    SGPSRecord m_GPS;

    unsigned m_nGuidancePace = 0, m_nGPSStatusPace = 0, m_nSensorPace = 0;
    unsigned m_nGuidanceFieldsPace = 0;
    unsigned m_nDetailsTurn = 0; // the details page's reads take turns
    std::atomic<bool> m_bDiagnosticsOpen{false};
    std::atomic<bool> m_bDiagnosticsDetails{false};
    int m_nCalScreen = 0;
    int m_nRadioRequests = 0;
    bool m_bNetworkIdWritten = false; // "rnie" written in this pass
    int m_nRelayedSatellites = 0;
    // Packet kinds already logged as not read: sub-ids by bit, and the
    // relayed sentence kinds (talker and type, five characters each, a few).
    std::uint64_t m_LoggedUnknownSubs[4] = {};
    static constexpr std::size_t kLoggedSentenceKinds = 16;
    char m_LoggedSentenceKinds[kLoggedSentenceKinds][6] = {};
    std::size_t m_nLoggedSentenceKinds = 0;
    int m_nConfiguredNetworkId = 1;
    std::uint32_t m_nNextActiveDiagItem = 0;
    bool m_bSimOriginSet = false;

    // The texts the controller gives for its warnings and UI messages.
    struct STextList
    {
        std::vector<QString> texts; // "-1" while unknown
        int fetchId = 0;            // number whose text is being fetched
        QString chunk;                // the last chunk received
        QString accumulated;        // the text gathered so far
    };
    enum ETextKind { eWarningTexts, eUIMessageTexts };
    bool RunTextFollowUp(const std::string& label, const std::string& value);
    void SizeTextList(ETextKind kind, std::uint32_t count);
    void RequestText(ETextKind kind, int number);
    void OnTextChunk(ETextKind kind);
    bool PrepareBoxText(ETextKind kind, int number, QString& text);
    void CloseBox(CSXNotificationTracker& tracker);
    void PostBox(CSXNotificationTracker& tracker, const QString& text, const QString& button0, const QString& button1,
                 int id);
    int Language() const;
    STextList m_Texts[2];
    CSXNotificationTracker m_WarningTracker{CSXNotificationTracker::eWarningTracker};
    CSXNotificationTracker m_UIMessageTracker{CSXNotificationTracker::eUIMessageTracker};

    // Field-computer commands, engage and the swath-by-swath path.
    bool IsPathFreeForm() const;
    void HeartbeatReport(const std::vector<std::uint8_t>& packet);
    void ControlStateReport(const std::vector<std::uint8_t>& packet);
    void CrossTrackReport(const std::vector<std::uint8_t>& packet);
    void NudgeReport(const std::vector<std::uint8_t>& packet);
    void OnNewSwathRecord(const SSwathBySwathInit& swath);
    void OnSectionRecord(const SSwathSectionDefinition& section);
    void OnPivotRecord(const SPivotPatternDefinition& pivot);
    void TransmitPath(const std::uint8_t* packet, std::size_t size);
    int m_nFCControlState = -13;
    bool m_bEngaged = false;
    // The engage command (1) or disengage (0) sent and not yet answered by a
    // control-state report; -1 none.
    int m_nEngageAsked = -1;
    int m_nControlState = 0;       // the decoded system state (2 ready, 3 engaged), 5 while held
    bool m_bImplementEngageDelayed = false;
    qint64 m_ImplementEngageSince = 0;
    double m_dLastXTE = -10000.0;
    float m_fLastXTE = 0.0f;
    int m_nPathMode = kPathModeReset;
    bool m_bPathAccepted = false;
    bool m_bEngagePending = false;
    qint64 m_EngagePendingSince = 0;
    int m_nCurrentSwath = 9999;
    int m_nLastSentSwath = 9999;
    qint64 m_NewSwathTime = 0;
    std::vector<std::uint8_t> m_LastNewSwathPacket;
    std::deque<SQueuedSwathSection> m_SectionQueue;
    int m_nSectionSends = 0;
    bool m_bFieldClosedNoJump = true;
    bool m_bPivotPending = false;
    SPivotPatternDefinition m_PivotDefinition{};
    std::uint8_t m_pathTx[300] = {}; // the path packet being sent
    static_assert(Steering::kSectionPacketMax <= 300 && Steering::kNewPivotPacketSize <= 300, "path packets fit");

    std::vector<std::uint8_t> m_work; // the packet being processed
    std::uint8_t m_tx[320] = {};     // the packet being sent

    // ---- configuration files, packet routing, bus and command handlers ------
public:
    static constexpr std::size_t kConfigPartBytes = kSteeringConfigPartBytes;
    static constexpr std::uint16_t kConfigLastPart = 0xFFFF;
    // A transfer that hears nothing from the controller for this long fails.
    static constexpr int kConfigTimeoutMs = 5000;
    // The most the part numbers can carry (14,941,752 bytes): a larger file
    // is not uploaded, and a download announcing more is refused.
    static constexpr std::uint32_t kConfigMaxBytes = kSteeringConfigFileMaxBytes;
    static_assert(kConfigMaxBytes == (kConfigLastPart - 1u) * kConfigPartBytes, "one limit for both directions");
    static constexpr std::uint8_t kConfigCommandCancel = 4;
    static constexpr int kResetAfterUploadMs = 1000;
    static constexpr int kResetStepMs = 50;
    static constexpr int kResetSilenceLimitMs = 30000;
    static constexpr int kBackupNamePartMax = 32;
    static constexpr int kConfigPageConfiguration = 5;
    static constexpr int kConfigPageAdvanced = 6;
    static constexpr int kConfigPageCalibrationReport = 8;
    static constexpr std::uint8_t kSubConfigFile = 0x41;
    static constexpr std::uint8_t kSubBootMonitor = 0x46;
    // Between the disengage of a field close and the close-field command
    // (the manager's thread holds for it).
    static constexpr int kCloseFieldPauseMs = 100;

    // Starts a transfer of the file at the path (a real path): a download
    // writes what the controller holds into it, an upload sends it. A quiet
    // transfer shows no box when it ends. False when the file cannot be
    // opened or the card is not ready (the failure is shown).
    bool InitiateSteerlineConfigFileTransfer(int page, const QString& path, bool download, bool resetAfter,
                                             bool quiet = false);
    // One controller packet on the configuration-file sub-id; false on a
    // protocol or file error.
    bool OnConfigFilePacket(const std::vector<std::uint8_t>& packet);
    void completeConfigFileDownload(bool remove);
    void completeConfigFileUpload();
    // Resets the controller after delayMs (0: the first reset packet at once).
    void ResetController(int delayMs = 0);
    // Keeps a time-stamped backup of the controller's advanced configuration.
    void SaveAdvancedConfigFile();
    bool IsConfigTransferActive() const { return m_pConfigUpload != nullptr || m_pConfigDownload != nullptr; }
    bool IsResetPending() const { return m_nResetStage != 0; }
    // The backup's file name: serial and model cut to [A-Za-z0-9_-] and
    // kBackupNamePartMax characters.
    static QString AdvancedConfigBackupName(const QString& serial, const QString& model, const QString& stamp,
                                            bool implement);
    // True when the name is a backup of this serial and controller kind
    // (with the ".old" suffix when old is set).
    static bool IsOwnAdvancedConfigBackup(const QString& name, const QString& serial, bool implement, bool old);

    // Packet routing by sub-id and page.
    void processKOLPPacket(const std::vector<std::uint8_t>& packet);
    void processDebugPacket(const std::vector<std::uint8_t>& packet);
    void processCalibrationPacket(const std::vector<std::uint8_t>& packet);
    void processFieldComputerPacket(const std::vector<std::uint8_t>& packet);
    // A relayed sentence the display does not read (another talker than a
    // GNSS one, say "$BDGSV"): logged once per sentence kind, then dropped.
    void NoteUnusedRelayedSentence(const std::vector<std::uint8_t>& packet);

    // Bus handlers (the manager's thread).
    void OnCoreUIMessage(SThreadedMessagePtr message);
    void OnApplicationState(int state);
    void OnRemoteScreenRequest(SThreadedMessagePtr message);
    void OnGPSEvent(SThreadedMessagePtr message);
    void OnFileMessage(SThreadedMessagePtr message);
    void OnSteeringCommand(SThreadedMessagePtr message);
    void OnTrainingModeEvent(SThreadedMessagePtr message);
    void OnNotificationResult(SThreadedMessagePtr message);
    void OnSettingChange(SThreadedMessagePtr message);
    void OnOperationEvent(SThreadedMessagePtr message);
    void WriteLightbarSettings(bool changedOnly);
    // Copies the record and writes every calibration label from it.
    void WriteCalibrationConfig(const SSX_CalibrationConfigurationInfo& record);
    // The subscription read period in positions for the GGA interval g
    // (never below 1).
    static unsigned SubscriptionPeriod(unsigned intervalMs, int correctionType, const SOmniSubscriptionInfo* info);
    bool IsFieldOpen() const { return m_bFieldOpen; }

protected:
    // Whether the data card can be read and written (tests replace it).
    virtual bool ConfigCardReady() const;

private:
    struct SConfigTransfer
    {
        int page = 0;
        bool download = false;
        bool reset = false;
        bool quiet = false;
        bool started = false;    // the controller answered the request
        bool lastSent = false;   // upload: the final part went out
        std::uint32_t size = 0;
        std::uint32_t done = 0;
        std::uint16_t part = 0;  // download: the part expected; upload: the part sent last
        CClockStopwatch quietFor; // since the controller last spoke
    };
    void RunConfigTransferTask();
    // Ends the transfer held as failed: the file is let go, the failure
    // shown (unless quiet) and told to the form; unless the controller
    // itself cancelled, it is sent the protocol's cancel.
    void FailConfigTransfer(const QString& reason, bool tellController = true);
    // Tells the form that asked for the transfer how it ended.
    void PostTransferResult(int page, bool download, bool done);
    void ShowTransferBox(int icon, const QString& heading, const QString& text);
    bool SendUploadPart(std::uint16_t part, std::size_t count);
    bool OnConfigDownloadPart(const std::uint8_t* p, std::size_t n);
    bool OnConfigUploadAck(std::uint16_t acked, int status);
    void SendResetPacket(std::uint8_t command);
    void SetSimulationOrigin();
    void PaceSubscriptionRead(unsigned g);
    void RequestSubscriptionInfo();
    void TakeSubscriptionRecord();
    std::unique_ptr<QFile> m_pConfigUpload;
    std::unique_ptr<QSaveFile> m_pConfigDownload;
    SConfigTransfer m_Transfer;
    std::uint8_t m_ConfigPart[kConfigPartBytes] = {};
    int m_nResetStage = 0; // 1: first packet due, 2: second packet due
    int m_nResetDelay = 0;
    CClockStopwatch m_ResetTimer;
    CClockStopwatch m_ResetGrace; // since the last reset: the silence limit stays long
    unsigned m_nSubscriptionPace = 0;
    SOmniSubscriptionInfo m_Subscription; // filled by the subscription read
    bool m_bSubscriptionRead = false;
    bool m_bFreeFormWarningShown = false;
    struct SLightbarRecord
    {
        float m_Spacing = 0.0f;
        std::uint8_t m_Units = 0, m_Brightness = 0, m_CorrectionMode = 0, m_TextMessage = 0, m_MountMode = 0;
    };
    SLightbarRecord m_Lightbar;
};

#endif
