#ifndef PLUGINS_PDCONTROL_KELTO_H
#define PLUGINS_PDCONTROL_KELTO_H

// Kelto is the code name of the product-control system (this folder, PD).
//
// The manager of the product-control working-set master (WSMT): it keeps the
// model of the working set (system model, modules, rows, channels, sensors),
// runs the connection and configuration sequence with the master, and
// exchanges process data with it: sets confirmed by their echo and resent,
// value requests, measurement intervals and thresholds, the heartbeat and
// the machine speed.
//
// Threads: Update and NewPosition run on the controller-manager thread; the
// windows call the commands on the GUI thread. The manager mutex
// (GetMutex, non-recursive) guards the queues and the model: callers hold
// it around every call that queues messages (SetDDI, RequestDDI,
// SetTimeInterval, ...) or changes the model. The commands of the channel
// and calibration forms take it themselves.
//
// Time: every time of the manager is milliseconds on a monotonic clock
// (given to the constructor; a steady clock when none is given), so nothing
// depends on the time of day.
//
// The bodies of the configuration phases, the subscriptions and the
// calibration-parameter exchange live in their own files (KeltoWorkingSet*,
// KeltoSubscriptions*, KeltoCalibration*); this header declares them.

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/PDController.h"
#include "plugins/PDControl/ProcessData.h"

#include "libs/fpl/base/Position.h"

#include <QString>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CanManager;
class CanMessage;
class CImplement;
class CSectionLayout;

// One channel's section layout as read from its settings.
struct SChannelLayout {
    int sectionCount = 0;
    double sectionWidths[32] = {};
    int rowCount = 0;
    int materialType = 6;
    double targetRate = 0.0;
    double channelWidth = 0.0;
    double singleWidth = 0.0; // the one section of a channel without sections
    double onLatency = 0.0;
    double offLatency = 0.0;
    double onOverlap = 0.0;
    double offOverlap = 0.0;
    double threshold = 99.0;
    bool on = true;
};
class CCoverageStore;
class IGuidanceClock;
class CSectionSwitchController;
class CKeltoManagerHost;
class ConfigItem;
struct SCalibrationParameters;
class CanRemoteDevice;
class QObject;

// One module of the working set.
class CKeltoModule
{
public:
    static constexpr int kMaxRows = 214;

    struct SCapability
    {
        int ddi = 0;
        int count = 0;
        int first = 0;
        int max = 0;
    };

    CKeltoModule() = default;
    virtual ~CKeltoModule() = default;
    CKeltoModule(const CKeltoModule&) = default;
    CKeltoModule& operator=(const CKeltoModule&) = default;

    bool IsPresent() const { return m_type != 255; }
    void SetType(int type) { m_type = type; }
    void SetSerialNumber(int serial) { m_serialNumber = serial; }
    void SetFirmware(int major, int minor)
    {
        m_firmwareMajor = major;
        m_firmwareMinor = minor;
    }
    // At most kMaxRows (a negative count is 0).
    void SetRowCount(int rows);
    void SetStatus(int status) { m_status = status; }
    void SetSecondRowFigure(int value) { m_secondRowFigure = value; }
    void SetSupplyVoltage(double volts) { m_supplyVoltage = volts; }
    void SetRowSensorType(int row, int type);
    int GetRowSensorType(int row) const;
    int CountSensorTypeOneRows() const;

    // Replaces the entry of the DDI or appends one.
    void SetCapability(int ddi, int count, int first, int max);
    // The entry of a capability DDI, each figure clamped to 0 .. the DDI's
    // limit (255, not reported, gives 0); false when there is no entry.
    bool GetCapability(int ddi, int& count, int& first, int& max) const;
    // The limit of a capability DDI (0 for a DDI that is none).
    static int CapabilityLimit(int ddi);

    int m_type = 255;
    int m_firmwareMajor = 0;
    int m_firmwareMinor = 0;
    int m_status = 3;
    int m_serialNumber = 0;
    int m_unnamed = 0;
    int m_rowCount = 0;
    int m_hopperCount = 0;
    int m_rpmSensorCount = 0;
    int m_pressureSensorCount = 0;
    int m_liquidPressureCount = 0;
    int m_secondRowFigure = -1;
    double m_supplyVoltage = 0.0;
    int m_rowSensorTypes[kMaxRows] = {};
    std::vector<SCapability> m_capabilities;
};

struct SKeltoHopper
{
    int m_secondCode = 0;
    int m_thirdCode = 0;
    // The low-level alarm of one episode: counted up while it lasts; above
    // 0 it was shown already.
    void AddAlarm() { ++m_alarmCounter; }
    bool WasAlarmShown() const { return m_alarmCounter > 0; }
    void ResetAlarm() { m_alarmCounter = 0; }

    bool m_present = false;
    bool m_alarm = false;
    int m_levelState = 3;
    int m_alarmCounter = 0;
};

struct SKeltoRpmSensor
{
    bool m_present = false;
    int m_lastE211 = 0;
    int m_rpm = 0;
    int m_lowAlarm = 0;
    int m_highAlarm = 0;
    int m_state = 0;
    double m_value = 0.0;
};

struct SKeltoPressureSensor
{
    bool m_present = false;
    int m_lastE211 = 0;
    int m_lowAlarm = 0;
    int m_highAlarm = 0;
    int m_state = 0;
    double m_value = 0.0;
};

class CLiquidPressureSensor
{
public:
    // Installed while the range code is below 253.
    bool IsPresent() const { return m_range < 253; }
    int m_range = 253;
    int m_lowAlarmDelay = 0;
    int m_highAlarmDelay = 0;
    int m_lowAlarm = 0;
    int m_highAlarm = 0;
    int m_state = 0;
    double m_value = 0.0;
    std::int64_t m_time = 0;
    bool m_assigned = false;
    int m_lastE229 = 0;
    int m_lastF202 = 0;
    bool m_logTimerStarted = false;
};

class CFillDiskDialog;

class CKelto : public CPDController
{
public:
    using Clock = std::function<std::int64_t()>;

    static constexpr int kModuleCount = 20;
    static constexpr int kRowCount = CKeltoModule::kMaxRows;
    static constexpr int kHopperCount = 5;
    static constexpr int kRpmSensorCount = 3;
    static constexpr int kPressureSensorCount = 4;
    static constexpr int kLiquidPressureSensorCount = 4;
    // The request queue holds at most this many messages; one request for
    // a value already queued is merged with it.
    static constexpr std::size_t kRequestQueueLimit = 2048;
    static constexpr int kProcessDataPgn = 0xCB00;
    static constexpr int kMachineSpeedPgn = 0xF022;
    static constexpr int kVtAddress = 38;
    static constexpr int kTecuAddress = 240;

    // Connection states.
    enum { eStateReset = 0, eStateIdentify = 1, eStateModuleCount = 2, eStateModuleReports = 3,
           eStateWrite1 = 4, eStateWrite2 = 5, eStateWrite3 = 6, eStateFinish = 7, eStateAutoConfig = 8,
           eStateRunning = 9 };
    // Working-set master hardware types.
    enum { eTypePlanterDrill = 0, eTypeMaterialApplication = 2, eTypeNone = 255 };
    enum { eSubscriptionsInitial = 0, eSubscriptionsActive = 1, eSubscriptionsStopped = 2 };
    // Message boxes with fixed ids.
    enum { eBoxAllChannelsOff = 58434, eBoxMinimumSpeed = 58435, eBoxSetupClose = 58445,
           eBoxDroppedSet = 58446 };
    // The box of master alarm n has the id kAlarmBoxIdBase + n; alarms the
    // master may be told are cleared lie in kFirstAlarmId .. kLastAlarmId.
    static constexpr int kAlarmBoxIdBase = 57437;
    static constexpr int kFirstAlarmId = 200;
    static constexpr int kLastAlarmId = 999;

    // pWSMT may be null (the manager finds the master later); clock gives
    // monotonic milliseconds (a steady clock when empty).
    explicit CKelto(CanRemoteDevice* pWSMT = nullptr, Clock clock = Clock());
    ~CKelto() override;

    // The controller interface.
    void NewPosition(const SGPSData& fix) override;
    void Update() override;
    QString GetName() override { return "Multi-Application Control"; }
    bool IsReady() override;
    int GetConfiguredChannelCount() override;
    void SetChannelTargetRate(int channel, double rate) override;
    virtual bool HasValidConfiguration();
    virtual void SetMaterialTargetRate(int material, double rate);

    // ----- Finding the master ------------------------------------------
    // The working-set master on either bus of the manager, by its NAME:
    // manufacturer 15, function 128, vehicle system 4, then 5, then 6 (bus 1
    // before bus 0); null when none is known.
    static CanRemoteDevice* FindMaster(CanManager* manager);
    // The same on the program's CAN manager (SetCanManager).
    static CanRemoteDevice* FindMaster();
    static CanRemoteDevice* FindMasterDevice() { return FindMaster(); }
    // The program's CAN manager, set by the system while its port manager
    // (which owns it) lives.
    static void SetCanManager(CanManager* manager);
    static CanManager* GetCanManager();

    // ----- State --------------------------------------------------------
    int GetCommsState() const { return m_commsState; }
    // For the value handlers of the configuration phases (under the mutex
    // or on the controller-manager thread).
    void SetCommsState(int state) { m_commsState = state; }
    CanRemoteDevice* GetMaster() const { return m_pWSMT; }
    CanRemoteDevice* GetVTDevice() const { return m_pVTDevice; }
    CanRemoteDevice* GetTECU() const { return m_pTECU; }
    // Reception of the master's messages, shared by the GUI thread and the
    // controller thread: 0 asks for a pause (the manager answers 1, paused),
    // 2 asks to resume (the manager answers 3, running).
    enum { eReceivePauseAsked = 0, eReceivePaused = 1, eReceiveResumeAsked = 2, eReceiveRunning = 3 };
    void SetReceiveMode(int mode) { m_receiveMode.store(mode); }
    int GetReceiveMode() const { return m_receiveMode.load(); }
    // When the manager was made (its clock's milliseconds).
    std::int64_t GetStartTime() const { return m_createdMs; }
    // What the plugin's ready rules ask of the connection.
    bool IsTractorEcuPresent() const { return m_pTECU != nullptr; }
    bool IsSetupPermitted() const { return m_masterHasSetup; }
    bool IsModelUnknown() const { return IsModelUnsupported(); }
    bool HasMasterSwitch() const { return m_masterSwitch.m_connected; }
    // 0 up, 1 down, 2 no implement switch.
    int GetImplementSwitchState() const { return GetWorkState(); }
    bool IsImplementDown() const { return !HasMasterSwitch() && GetImplementSwitchState() == 1; }
    bool IsCommsActive() const { return m_commsActive; }
    std::int64_t Now() const { return m_clock(); }
    bool IsLongCommandPending() const { return m_longCommandPending; }
    int GetCommsTimeout() const { return m_commsTimeout; }
    void SetCommsTimeout(int seconds) { m_commsTimeout = seconds; }
    bool IsMasterReset() const { return m_masterReset; }
    void SetMasterResetFlag(bool reset) { m_masterReset = reset; }
    // The display supplies the master switch (set by the plugin).
    void SetUseDisplayMasterSwitch(bool use) { m_useDisplayMasterSwitch = use; }
    int GetFirmwareCheckState() const { return m_fwCheckState; }
    void SetFirmwareCheckState(int state) { m_fwCheckState = state; }
    bool MasterHasSetup() const { return m_masterHasSetup; }

    void LoadMasterReset();
    void StoreMasterReset(bool reset);

    // The master's firmware upload (the upload window calls these).
    void OnFirmwareUploadStart();
    void OnFirmwareUploadStop();
    void FirmwareUploadStopped();
    // Older names of the two above.
    void StartFirmwareUpload() { OnFirmwareUploadStart(); }
    void StopFirmwareUpload() { OnFirmwareUploadStop(); }
    bool IsFirmwareUploading() const { return m_firmwareUploading; }
    bool IsSubscriptionRenewalDue() const { return m_renewSubscriptions; }
    std::int64_t GetRenewalRequestedMs() const { return m_renewalRequestedMs; }
    int GetSubscriptionState() const { return m_subscriptionState; }
    void SetSubscriptionState(int state) { m_subscriptionState = state; }

    // The connected master's hardware type (eTypeNone until it reports it).
    int GetWorkingSetType() const { return m_hardwareType; }
    void SetWorkingSetType(int type) { m_hardwareType = type; }
    // Cleared when the master's firmware is older than supported.
    void SetFirmwareVersionOk(bool ok) { m_firmwareVersionOk = ok; }
    bool IsFirmwareVersionOk() const { return m_firmwareVersionOk; }

    // ----- Process data (callers hold the mutex) -------------------------
    // Sets a value on the master: sent at once in states 8 and 9 (DDI 0xF008
    // only through the check list), then kept on the check list until its
    // echo confirms it, resent and asked for, and given up after ten time-outs.
    void SetDDI(int element, int subElement, int ddi, std::uint32_t value);
    void RequestDDI(int element, int subElement, int ddi);
    void SetTimeInterval(int element, int subElement, int ddi, int rateMs);
    void ClearTimeInterval(int element, int subElement, int ddi);
    void SetChangeThreshold(int element, int subElement, int ddi, int delta);
    void ClearChangeThreshold(int element, int subElement, int ddi);
    // Transmits one message now (nothing without a master).
    void SendMessage(const SProcessDataMessage& message);
    // Machine Selected Speed (mm/s, mm), broadcast.
    void SendMachineSpeed(std::uint16_t speed, std::uint32_t distance);
    // Take the mutex themselves.
    void SendHeartbeat();
    void SendGPSSpeed(double speedKmh, double distanceMetres);
    void SendGroundSpeedSettings(int source);
    void SendConfigCommand();
    // The wire value of a speed in km/h (mm/s), 0 outside 0 < v < 99.9.
    static std::uint16_t SpeedToWire(double speedKmh);
    // The wire value of a distance in metres (mm), wrapped below 0xFB000000.
    static std::uint32_t DistanceToWire(double distanceMetres);

    // The queues, for the configuration phases and the tests (mutex held).
    std::size_t GetCheckListSize() const { return m_checkList.size(); }
    std::size_t GetRequestQueueSize() const { return m_requestQueue.size(); }
    // A copy of the listed sets, oldest first.
    std::vector<SProcessDataMessage> GetCheckList() const
    {
        return std::vector<SProcessDataMessage>(m_checkList.begin(), m_checkList.end());
    }
    std::vector<SProcessDataMessage> GetQueuedRequests() const;
    // Restarts the resend timers of every listed set (after a bulk write).
    void RestartCheckListTimers();
    // Sets given up after their attempts so far (each also raises a notice).
    int GetDroppedSetCount() const { return m_droppedSets; }

    // ----- Connection steps (controller-manager thread) ----------------
    void Connect();
    void ReceiveMessages();
    void ResumeReceiving();
    void UpdateCheckList(const SProcessDataMessage& received);
    void CheckTimeouts();
    // One received Process Data message, after UpdateCheckList.
    void HandleProcessData(const SProcessDataMessage& message);
    void HandleSystemData(const SProcessDataMessage& message);
    void HandleModuleData(const SProcessDataMessage& message);

    // ----- Phases and subscriptions, defined with the working-set
    // configuration (KeltoWorkingSet*, KeltoSubscriptions*) --------------
    void BeginConfiguration();
    void RequestModuleCapabilities();
    void ConfigWriteModules();
    void ConfigWriteChannels();
    void ConfigWriteSystem();
    void ConfigEnd();
    void RequestConfigurationReadback();
    void StartSubscriptions();
    void StopSubscriptions();
    void RequestInitialValues();
    void PollDiagnostics();
    // A capability report of a module (DDIs 0xE406..0xE40F) for the
    // settings side, after the manager stored it in the module record.
    void OnModuleCapabilityReport(int moduleIndex, int ddi, std::uint32_t value);
    // Any other Process Data value the manager's own handlers leave.
    void HandleOtherData(const SProcessDataMessage& message);

    // ----- Working-set configuration, subscriptions and valve-control
    // parameters (KeltoConfiguration.cpp); each takes the mutex itself ----
    void SetSubscriptions(bool on);
    void RequestLiquidPressureStates();
    void SetDiagnosticsMode(bool on);
    void SelectSensorData(int element);
    void AutoConfig(int mode);
    void CheckSetup();
    void StartFlushStateSubscription();
    void StopFlushStateSubscription();
    void SetFlushStatus(int channel, int status);
    void SetChannelFlushState(int channel, int flushState);
    void SetModuleSetupOpen(bool open);
    void StartModuleStatusSubscription();
    void StopModuleStatusSubscription();
    void RequestModuleInfo();
    void SetCalibrationReporting(int channel, bool on);
    void SetRowReporting(int rowNumber, bool on);
    static void StoreModuleCapability(ConfigItem* module, int address, int ddi, int first, int max, int count);
    void SendModuleConfiguration(bool configWrite);
    int GetRowSensorType(int row);
    void SetRowSensorType(int row, int type);
    void SetSwitchStatus(int index, int status);
    static int EncodeSelection(int code);
    void RequestCalibrationValues(int channel);
    void SendCalibrationParameters(int channel, const SCalibrationParameters& params);
    static void SaveCalibrationParameters(int channel, const SCalibrationParameters& params);
    static bool LoadCalibrationParameters(int channel, SCalibrationParameters& params);
    static bool IsCalibrationParametersEmpty(const SCalibrationParameters& params);
    // The master's last report of a channel's parameters; true once received.
    bool GetReportedCalibration(int channel, SCalibrationParameters& params);
    // All nine values of the channel have come in since the last request.
    bool AreCalibrationValuesReceived(int channel);
    void SetLiquidPressureCalibration(int sensor, double value);

    // ----- Model (no lock taken; other threads hold the mutex) ----------
    int GetModuleCount() const;
    bool GetModule(int index, CKeltoModule& out) const;
    CKeltoModule* GetModuleRecord(int index);
    const CKeltoModule* GetMasterModule() const;
    int GetRowCount() const;
    int GetSensorTypeOneRowCount() const;
    int GetHopperCount() const;
    const SKeltoHopper& GetHopper(int index) const;
    int GetRPMSensorCount() const;
    const SKeltoRpmSensor& GetRPMSensor(int index) const;
    int GetPressureSensorCount() const;
    const SKeltoPressureSensor& GetPressureSensor(int index) const;
    int GetLiquidPressureCount() const;
    const CLiquidPressureSensor& GetLiquidPressureSensor(int index) const;
    int GetLiquidPressureOrdinal(int sensorIndex) const;
    int SumModuleCapability(int module, int kind, int which) const;
    const SKeltoRow& GetRow(int index) const;
    int GetReportedModuleCount() const { return m_moduleCount; }
    void SetReportedModuleCount(int count);
    int GetModulesReported() const { return m_modulesReported; }
    void SetModulesReported(int count) { m_modulesReported = count; }
    int GetCurrentModule() const { return m_currentModule; }
    int GetSystemModel() const { return m_systemModel; }
    void SetSystemModel(int model) { m_systemModel = model; }

    void SetModuleRowCount(int module, int rows);
    void SetHopperCount(int count);
    void SetRPMSensorCount(int count);
    void SetPressureSensorCount(int count);
    void SetLiquidPressureAssigned(int sensor, bool assigned);
    void SetLiquidPressureValues(int sensor, const SLiquidPressureSensorSettings& settings);
    void SetAppliedRateChannel(bool enabled, int channel);
    void MoveModule(int from, int to);
    void SetRowSpacing(double metres) { m_rowSpacing = metres; }
    double GetRowSpacing() const { return m_rowSpacing; }

    // A channel with a product that the master only monitors.
    bool HasMonitorChannel();
    // The monitored channel and whether another channel is controlled, fixed
    // for this manager at start (until then both follow the settings).
    void SetMonitorChannel(bool has, int channel, bool valid);
    void SetHasControlChannels(bool has);
    int GetMonitorChannel() const { return m_monitorChannel; }
    // The driver was asked about a mismatch of section outputs and implement
    // sections already (a new manager has not).
    void SetSectionOutputCheckDone(bool done) { m_sectionOutputCheckDone = done; }
    bool IsSectionOutputCheckDone() const { return m_sectionOutputCheckDone; }
    bool HasControlledChannel();
    int GetWorkState() const;
    bool IsMasterSwitchMissing() const;
    bool AllChannelsOff();
    void ShowAllChannelsOff();
    static QString FormatBitList(std::uint32_t mask);

    // ----- Models, module types and rate units ----------------------------
    static QString GetSystemModelName(int code);
    static QString GetModuleShortName(int moduleType, int systemModel);
    static int GetModelChannelCount(int code);
    static int GetChannelCountForModel(int code) { return GetModelChannelCount(code); }
    static bool IsSupportedModel(int code);
    static bool IsSupportedModuleType(int type);
    int GetChannelCount() const { return GetModelChannelCount(m_systemModel); }
    bool IsModelUnsupported() const { return !IsSupportedModel(m_systemModel); }
    int GetChannelRateDDI(int channel);
    int GetMaterialRateDDI(int material);
    static int GetRateDDIForType(int channelType);
    static CUnit GetRateUnit(int channelType);
    static CUnit GetDisplayRateUnit(int channelType);
    void CheckSupported(const SProcessDataMessage& received);

    // ----- Channel and calibration commands (GUI thread; they lock) -----
    void SetChannelOn(int channel, bool on);
    void SetChannelMaterial(int channel, const CMaterial& material);
    void SetChannelName(int channel, const QString& name);
    void SetChannelSectionCount(int channel, int count);
    void IncreaseOutput(int channel);
    void DecreaseOutput(int channel);
    void ResetOutputLimit(int channel);
    void StartManualOutputReporting(int channel);
    void StopManualOutputReporting(int channel);
    // The wire value of a rate in the channel type's base unit (rounded to
    // the nearest count); false for a type without a rate.
    static bool RateToWire(int channelType, double rate, std::uint32_t& value);

    bool IsMasterSwitchConnected() const { return m_masterSwitch.m_connected; }
    bool IsMasterSwitchOn() const { return m_masterSwitch.m_on; }
    void SetMasterSwitch(bool on);

    void StartValveCalibration(int channel);
    void StopCalibration(int channel);
    void StartLimitOutput(int channel);
    void StopAllCalibrations(int channel = 0);
    void StopValveCalibration(int channel) { StopAllCalibrations(channel); }
    void StopLiquidFlowCalibration(int channel) { StopAllCalibrations(channel); }
    void StopSpreaderCalibration(int channel) { StopAllCalibrations(channel); }
    void SetSystemTestSpeed(double speedKmh);
    void SetCalibrationMaxRate(int channel, double rateKgHa);
    void StartSeedChannelTest(int channel, int rowToMonitor, double groundSpeedKmh, double targetRate,
                              int numberOfRevs);
    void StopSeedChannelTest(int channel);
    bool IsSeedTestRunning() const { return m_seedTestRunning; }
    void StartSpreaderCalibration(int channel, double density, int revolutions, double targetRpm);
    void SetDispensedAmount(int channel, double amount);
    void RequestSpreaderConstant(int material);
    void SetSpreaderConstant(int material, double constant);
    void StartLiquidFlowCalibration(int channel);
    void SetCalibrationGroundSpeed(int channel, double speedKmh);
    void SetCalibrationFlowRate(int channel, double flowLitresPerMinute);
    void RequestCalibrationSpeed(int channel);
    void RequestCalibrationFlow(int channel);
    void RequestKFactor(int channel);
    void SetCollectedVolume(int channel, double volume);
    void SetKFactor(int channel, double kFactor);
    void SetSpeedPulseReporting(bool on);
    void StartGroundSpeedCalibration();
    void StopGroundSpeedCalibration();
    void SetGroundSpeedSettings(const SGroundSpeedSettings& settings);
    const SGroundSpeedSettings& GetGroundSpeedSettings() const { return m_groundSpeedSources; }
    void ZeroLiquidPressureSensor(int sensor);
    void RequestLiquidPressureZero(int sensor);
    // Defined with the calibration parameters (KeltoCalibration*).
    void RequestLiquidPressureCalibration(int sensor);
    // What a calibration form reads of a channel record, copied under the
    // mutex (the pump thread writes the records as reports arrive).
    struct SCalibrationChannel
    {
        int type = -1;
        int driveType = 0;
        int sectionCount = 0;
        int sectionOnMask = 0;
        double actualFlow = 0.0;
        int resultReports = 0;
        // A servo drive reports no PWM duty worth showing.
        bool pwmHidden = false;
    };
    SCalibrationChannel GetCalibrationChannel(int channel);
    // A copy of a liquid pressure sensor record (index 0..3) under the mutex.
    CLiquidPressureSensor GetLiquidPressureCopy(int sensor);
    // The highest ground speed of an anhydrous valve calibration.
    void SetCalibrationMaxSpeed(double speedKmh) { SetSystemTestSpeed(speedKmh); }
    void StartFillDisk(int subElement, CFillDiskDialog* dialog);
    void StopFillDisk(bool forget);
    CFillDiskDialog* GetFillDiskDialog() const { return m_fillDiskDialog; }
    int GetFillDiskSubElement() const { return m_fillDiskSubElement; }
    // Clears an alarm of the master (DDI 0xF000 set to its number); takes
    // the mutex, so never call it with the mutex held.
    void ClearAlarm(int alarm);

    // ----- Alarms of the master (KeltoAlarms.cpp) ------------------------
    // One alarm value (DDI 0xF000 of the system element): shown as a box,
    // acknowledged silently, or ignored (0 or less, 0xFFFF). Controller-
    // manager thread, mutex not held.
    void HandleAlarm(std::uint32_t value);
    // True for the id of an alarm box this manager opened and that is still
    // open (the other fixed boxes, such as 58434 and 58435, never are).
    bool IsAlarmBox(int boxId);
    // The driver confirmed box boxId: for an alarm box this manager opened
    // the alarm is cleared at the master and true returned. Any thread,
    // mutex not held.
    bool AcknowledgeAlarmBox(int boxId);
    // Close the box warningID when no element is in its condition any more.
    void closeChannelWarningIfInactive(int warningID);
    void closeHopperWarningIfInactive(int warningID);
    void closeRPMWarningIfInactive(int warningID);
    void closePressureWarningIfInactive(int warningID);
    void closeLiquidPressureWarningIfInactive(int warningID);
    // All seven channel-condition boxes, after a channel state word.
    void CloseChannelWarnings();
    bool IsMasterSwitchOffSilenced() const { return m_masterSwitchOffSilenced; }
    void StartMasterReset();
    void EndMasterReset(bool flag);
    bool IsMasterResetPending() const { return m_masterResetPending; }
    bool IsMasterResetJustSent() const { return m_masterResetJustSent; }

    // ----- Reports of the master (KeltoValues.cpp) ------------------------
    // Controller-manager thread, mutex not held: each takes it around what
    // it writes and releases it before posting an event or showing a box.
    void HandleNack(const SProcessDataMessage& message);
    // The system values other than the model, the module count and the
    // alarms; false for a pair it does not know.
    bool HandleSystemValue(const SProcessDataMessage& message);
    // The master reported its identity while being identified: matched
    // against the stored working sets (boxes for an old, moved, changed or
    // new master); false while its system model is still unknown.
    bool IdentifyMaster(int index, int serial);
    // The firmware of the master's module (a box once when too old).
    void CheckMasterFirmware(int major, int minor);
    // During an auto-config: a module's identity asks for its capabilities;
    // the last module's also for the liquid pressure sensors, and ends it.
    void RequestAutoConfigCapabilities(int index);
    // The modules an auto-config expects: the reported count, at most 20.
    int AutoConfigModuleCount() const;
    // While an auto-config collects results: what a module reports goes
    // into its node of the results; the last module's pressure-sensor
    // capability hands the results to the plugin.
    void StoreAutoConfigResult(int index, int ddi, std::uint32_t value);
    // While the module setup form is open: the module's identity and row
    // count go into its stored module node.
    void StoreModuleSetup(int index, int ddi, std::uint32_t value);
    // The n-th "module" child of a modules node, null when there is none.
    static ConfigItem* ModuleNodeAt(ConfigItem* modules, int n);
    // Gives up the auto-config results node; the caller owns it.
    ConfigItem* TakeAutoConfigNode();
    void RequestAllRowStatus();
    // A calibration parameter the master reported for a channel (mutex held).
    void StoreReportedCalibration(int channel, int ddi, std::uint32_t value);
    // Whether a field is open (the coverage recording's; tests replace it).
    bool IsFieldOpenNow() const;
    void SetFieldOpenQuery(std::function<bool()> query) { m_fieldOpenQuery = std::move(query); }
    // The coverage the sections are switched over in place of the coverage
    // recording's layers (a bench or simulation; null: the layers').
    void SetCoverageStore(CCoverageStore* store) { m_coverageStoreOverride = store; }
    // The clock the section switching measures its waits on (null: the
    // system's).
    void SetSectionClock(IGuidanceClock* clock);
    void HandleChannelData(const SProcessDataMessage& message);
    void HandleMaterialData(const SProcessDataMessage& message);
    void HandleRowData(const SProcessDataMessage& message);
    void HandleHopperData(const SProcessDataMessage& message);
    void HandleRPMData(const SProcessDataMessage& message);
    void HandlePressureData(const SProcessDataMessage& message);
    void HandleLiquidPressureData(const SProcessDataMessage& message);
    // Take the mutex themselves.
    void RequestPresentSensors(int element, int ddi);
    void RequestTargetRate(int channel);
    void RequestSoftwareIdentification();
    // The tractor ECU's Software Identification: "xx.yy" after the first
    // blank (bounded by the message's length).
    void ParseSoftwareIdentification(const CanMessage& msg);
    // The master's firmware version as it is compared (major + minor / 100).
    static float FirmwareVersion(int major, int minor);
    static constexpr float kWSMTFirmwareMinimum = 3.795f;

    // Values of the system element and the tractor ECU, for the panels and
    // forms (read under the mutex).
    double GetSupplyVoltage(int index) const;
    int GetSpeedSourceInUse() const { return m_speedSourceInUse; }
    double GetGroundSpeed() const { return m_groundSpeed; }
    int GetFlushState() const { return m_flushState; }
    int GetSpeedCalibration() const { return m_speedCalibration; }
    int GetSpeedPulseCount() const { return m_speedPulseCount; }
    bool IsAutoConfigActive() const { return m_autoConfigActive; }
    bool IsAutoConfigCollecting() const { return m_pAutoConfigNode.load() != nullptr; }
    bool IsSpeedNoticeShown() const { return m_speedNoticeShown; }
    int GetRowToMonitor() const { return m_rowToMonitor; }
    void SetRowToMonitor(int row) { m_rowToMonitor = row; }
    bool IsSoftwareVersionPending() const { return m_softwareVersionPending; }
    int GetSoftwareVersionMajor() const { return m_softwareVersionMajor; }
    int GetSoftwareVersionMinor() const { return m_softwareVersionMinor; }
    QString GetSoftwareVersionText() const { return m_softwareVersionText; }
    bool IsRowRecheckPending() const { return m_rowRecheck; }
    int GetMasterResetCounter() const { return m_masterResetCounter; }

    // ----- Boom sections and clutch outputs (KeltoSections.cpp) ----------
    // Counting the switched outputs (configuration write 1; sends the
    // modules' output counts) and assigning switches, rows, channels and
    // widths to them (end of configuration write 3). Mutex not held.
    void CheckBoomSwitching(CKeltoConfig& cfg);
    void ConfigureSections(CKeltoConfig& cfg);
    // Send the on-mask of the clutch outputs / boom sections when it
    // differs from the last report (or when forced). Mutex not held.
    void SetDrySectionStates(int mask, bool force = false);
    void SetWetSectionStates(int mask, bool force = false);
    // 0 operating, 1 diagnostics, 2 calibration menu, 3 setup and
    // configuration, 4 calibration runs. Mutex not held.
    void SetOperatingMode(int mode);
    // The display's coverage logging state (without a master switch it
    // also stands for the master switch).
    void SetLoggingState(bool on) { m_loggingState.store(on); }
    bool GetLoggingState() const { return m_loggingState.load(); }
    int GetOperatingMode() const { return m_operatingMode; }
    // Every fix: the channels' masks from their coverage. Mutex not held.
    void UpdateSectionControl(const SGPSData& fix);
    // One bit of a reported section mask. Mutex not held.
    void ApplyDrySectionState(int section, bool on);
    void ApplyWetSectionState(int section, bool on);
    // Attaches the channel's section layout to the next free layer source
    // (at most four); the plugin adds that layout to the coverage layers.
    void RegisterChannelLayer(int channel);
    int GetChannelLayer(int channel) const;
    int GetLayerCount() const { return m_layersUsed; }
    // The layer holding channels of the material type (the last such), or
    // the next free one, made of that type, when none does or ownLayer.
    void JoinChannelLayer(int channel, int materialType, bool ownLayer);
    // The material type of a layer (6 when unused).
    int GetLayerMaterialType(int layer);
    // The section layout of a layer source / of a channel (null: none).
    CSectionLayout* GetLayerSource(int layer);
    CSectionLayout* GetChannelLayout(int channel);
    CSectionSwitchController* GetLayerSwitchController(int layer);
    // Empties every layer's sections before the channels' layouts are applied.
    void ClearLayerLayouts();
    // Appends the channel's sections to its layer (the layer's first channel
    // also sets kind, rows, rate and switching) and records its on state.
    void ApplyChannelLayout(int channel, const SChannelLayout& layout);
    bool IsChannelOn(int channel);
    // Sections and widths of the layer sources and their switching from
    // the implement (the current one when null).
    void ApplyImplement(const CImplement* implement = nullptr);
    void SetDrySectionControlMode(int mode) { m_drySectionControlMode = mode; }
    void SetWetSectionControlMode(int mode) { m_wetSectionControlMode = mode; }
    int GetDrySectionControlMode() const { return m_drySectionControlMode; }
    int GetWetSectionControlMode() const { return m_wetSectionControlMode; }
    int GetDrySectionCount() const { return m_drySectionCount; }
    int GetWetSectionCount() const { return m_wetSectionCount; }
    int GetDrySectionStates() const { return m_drySectionStates; }
    int GetWetSectionStates() const { return m_wetSectionStates; }
    int GetWetSectionCommand() const { return m_wetSectionCommand; }
    double GetOdometer() const { return m_odometer; }
    double GetGPSSpeed() const { return m_gpsSpeed; }
    int GetActiveSpeedSource() const { return m_activeSpeedSource; }
    bool IsSpeedSourceLocked() const { return m_speedSourceIsLocked; }
    void SetMonitoredPopulation(double population) { m_monitoredPopulation = population; }
    // The switch each of count outputs is given when S switches share them
    // (1-based; 0 for none), as the master is told.
    static std::vector<int> DistributeOutputs(int count, int switches);
    // Sends each output's switch (under the manager's lock); the last one.
    int SendSwitchOwners(int element, int outputs, int switches);

    // ----- Totals, levels, tank pressure and speed source ----------------
    void SetAccumulator(int channel, double value);
    void ResetAccumulator(int channel) { SetAccumulator(channel, 0.0); }
    void ResetAllAccumulators();
    void SetProductLevel(int channel, double level);
    void ResetProductLevel(int channel);
    void ResetAllProductLevels();
    // The amount applied since the accumulator was zeroed (seeds, L or kg)
    // and the container's level (seeds, ml or g); 0.0 outside the channels.
    double GetChannelAccumulator(int channel);
    double GetChannelProductLevel(int channel);
    void SetChannelProductLevel(int channel, double level) { SetProductLevel(channel, level); }
    void ResetChannelAccumulator(int channel) { ResetAccumulator(channel); }
    double GetTankPressure(int channel);
    void SetTankPressure(int channel, double pressure);
    // Mutex not held (they take it).
    void SelectSpeedSource(int slot);
    void LockSpeedSource(int slot);
    void UnlockSpeedSource();

    // ----- The module setup form's calls (KeltoModuleSetupOps.cpp) --------
    // Each takes the mutex itself; GUI thread.
    // Every module's status becomes 255 (no response) until the master
    // reports it; the master is asked to report each module's status.
    void StartModuleStatusReporting();
    void StopModuleStatusReporting();
    // The module's last reported status (0 OK, 1 offline, 2 failed, 3 not
    // installed); 255 for a module the manager does not hold.
    int GetModuleStatus(int module);
    // A copy of the module's record; false when there is none.
    bool GetModuleRecord(int module, CKeltoModule& out);
    // A count the modules reported (kind as SumModuleCapability; module -1
    // for all), their maxima when maximum is set.
    int GetModuleCapacity(int module, int kind, bool maximum);
    void StartAutoConfig(int mode) { AutoConfig(mode); }
    void StartCheckSetup() { CheckSetup(); }
    // Asks the master to reset its stored settings (NOVRAM).
    void ResetMaster();
    // True while the reset command waits for the master's answer.
    bool IsResetPending();
    // The reset watch is over: wasReset becomes the master-reset flag.
    void EndReset(bool wasReset);
    // Swaps the modules at positions a and b (from 1) here and at the master.
    void SwapModules(int a, int b) { MoveModule(a, b); }
    // While paused, the module status reports are not taken (the module
    // order is being read again).
    void PauseModuleStatus() { m_moduleStatusPaused = true; }
    void ResumeModuleStatus() { m_moduleStatusPaused = false; }
    void RequestModuleOrder() { RequestModuleInfo(); }
    // The master is connected and talking.
    bool IsWSMTOnline();

    // ----- Events ---------------------------------------------------------
    void PostNotification(int id, const QString& text);
    const CMasterSwitchEvent& GetMasterSwitch() const { return m_masterSwitch; }
    CPopulationEvent& Population() { return m_population; }
    CSpacingEvent& Spacing() { return m_spacing; }

    // ----- Diagnostics view (KeltoDiagnosticsSnapshot.cpp) -------------------
    // What the diagnostics form shows, copied in one go under the mutex so
    // that one refresh never mixes the manager's records with a half-written
    // report. Takes the mutex; never call it with the mutex held.
    struct SDiagnosticsChannel
    {
        int type = -1;
        int index = 0;
        // This channel is the one the master only monitors.
        bool monitorOnly = false;
        CUnit rateUnit = kUnitNone;
        double targetRate = 0.0;
        double actualRate = 0.0;
        double rawRate = 0.0;
        double rpm = 0.0;
        double pwm = 0.0;
        double frequency = 0.0;
        int pulseCount = 0;
    };
    struct SDiagnosticsSnapshot
    {
        int systemModel = eTypeNone;
        bool hasMasterModule = false;
        int firmwareMajor = 0;
        int firmwareMinor = 0;
        int softwareMajor = 0;
        int softwareMinor = 0;
        double groundSpeed = 0.0; // km/h
        int speedSource = 255;
        int workState = 2; // 0 raised, 1 down, 2 unknown
        double solenoidVoltage = 0.0;
        double ecuVoltage = 0.0;
        double sensorVoltage = 0.0;
        double groundVoltage = 0.0;
        int channelCount = 0;
        SDiagnosticsChannel channels[kChannelCount];
        struct { int levelState = 3; int secondCode = 0; } hoppers[kHopperCount];
        struct { int pressure = 0; int frequency = 0; } pressures[kPressureSensorCount]; // Pa, Hz
        struct { int rpm = 0; int frequency = 0; } rpms[kRpmSensorCount];
        struct { bool enabled = false; int pressure = 0; int millivolts = 0; } liquidPressures[kLiquidPressureSensorCount];
    };
    SDiagnosticsSnapshot GetDiagnosticsSnapshot();

private:
    // The working-set configuration's parts, made on first use.
    friend class CKeltoManagerHost;
    CKeltoManagerHost& Configuration();
    std::once_flag m_configurationOnce;
    std::shared_ptr<CKeltoManagerHost> m_pConfiguration;

    // A queued request's identity (command, element, sub-element, DDI).
    static std::uint64_t RequestKey(const SProcessDataMessage& m);
    void QueueRequest(const SProcessDataMessage& message);
    // A listed set's target (element, sub-element, DDI): a set of the same
    // target replaces it.
    struct SSetTarget
    {
        int element;
        int subElement;
        int ddi;
        bool operator==(const SSetTarget& other) const
        {
            return element == other.element && subElement == other.subElement && ddi == other.ddi;
        }
    };
    struct SSetTargetHash
    {
        std::size_t operator()(const SSetTarget& t) const
        {
            const std::uint64_t packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.element)) << 32)
                                         ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.subElement)) << 16)
                                         ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.ddi));
            return std::hash<std::uint64_t>()(packed);
        }
    };
    using CheckList = std::list<SProcessDataMessage>;
    static SSetTarget TargetOf(const SProcessDataMessage& m) { return {m.m_element, m.m_subElement, m.m_ddi}; }
    // Removes a listed set (and its index entry); the entry after it.
    CheckList::iterator EraseCheck(CheckList::iterator it);
    void ClearCheckList();
    // The lock rule of the queueing calls: true when the caller holds the
    // mutex; otherwise it is reported and the mutex is taken here.
    bool AcquireIfNotHeld();
    void ClearRequestQueue();
    void DropFrontRequest();
    bool PopRequest(SProcessDataMessage& out);
    void GiveUp(const SProcessDataMessage& message);
    void PublishBox(int icon, const QString& heading, const QString& text, int id = -1);
    void ShowAlarmBox(int id, const QString& heading, const QString& text);
    void CloseAlarmBox(int boxId);
    QString FormatModuleVoltages(std::uint32_t mask) const;
    bool IsGroundSpeedAlarmShown() const;
    // The hopper-low rule: false when nothing at all is to be done.
    bool HandleHopperAlarm(std::uint32_t mask, bool& silent);
    void PublishRefresh();
    void RunStateMachine(std::int64_t t0, std::int64_t t1);
    void FinishConfiguration(std::int64_t t0);
    static bool IsLongCommand(const SProcessDataMessage& m);
    bool Elapsed(std::int64_t since, std::int64_t ms) const { return m_clock() - since > ms; }

    Clock m_clock;

    // Connection.
    CanRemoteDevice* m_pWSMT = nullptr;
    CanRemoteDevice* m_pTECU = nullptr;
    CanRemoteDevice* m_pVTDevice = nullptr;
    std::atomic<int> m_commsState{eStateReset};
    std::atomic<bool> m_loggingState{false};
    int m_lastPhase = 0;
    std::int64_t m_nextActionTime = 0;
    std::int64_t m_timeoutCheckTime = 0;
    std::int64_t m_heartbeatTime = 0;
    std::int64_t m_lastCanTime = 0;
    std::int64_t m_lastCommsTime = 0;
    std::int64_t m_configEndTime = 0;
    std::int64_t m_addressClaimTime = 0;
    std::atomic<bool> m_commsActive{false};
    int m_commsTimeout = 3;
    int m_fwCheckState = -1;
    std::atomic<int> m_receiveMode{eReceiveRunning};
    std::int64_t m_createdMs = 0;
    bool m_sectionOutputCheckDone = false;
    bool m_longCommandPending = false;
    bool m_connectLogged = false;

    // Exchange.
    std::list<SProcessDataMessage> m_requestQueue;
    std::unordered_map<std::uint64_t, std::list<SProcessDataMessage>::iterator> m_requestIndex;
    // The sets awaiting their echo, oldest first, and where each target's
    // set stands in that order, so that a new set finds its predecessor at
    // once whatever the list's length.
    CheckList m_checkList;
    std::unordered_map<SSetTarget, CheckList::iterator, SSetTargetHash> m_checkIndex;
    int m_droppedSets = 0;
    bool m_queueFullLogged = false;

    // Auto-configuration.
    // Set on the GUI thread by an auto-config, filled and handed on by the
    // manager thread.
    std::atomic<void*> m_pAutoConfigNode{nullptr};
    bool m_autoConfigActive = false;

    // Working set.
    SKeltoRow m_rows[kRowCount];
    CKeltoModule m_modules[kModuleCount];
    std::atomic<bool> m_channelRolesSet{false};
    std::atomic<int> m_monitorChannel{-1};
    std::atomic<bool> m_validMonitorChannel{false};
    std::atomic<bool> m_hasControlChannels{false};
    int m_currentModule = -1;
    int m_systemModel = 255;
    int m_hardwareType = 255;
    int m_modelRetries = 0;
    int m_moduleCount = 255;
    int m_modulesReported = 0;
    SKeltoHopper m_hoppers[kHopperCount];
    SKeltoRpmSensor m_rpmSensors[kRpmSensorCount];
    SKeltoPressureSensor m_pressureSensors[kPressureSensorCount];
    CLiquidPressureSensor m_liquidPressureSensors[kLiquidPressureSensorCount];
    double m_rowSpacing = 0.0;
    bool m_unsupportedWarningShown = false;

    // Speed.
    SGroundSpeedSettings m_groundSpeedSources;
    int m_activeSpeedSource = 1;
    bool m_speedSourceIsLocked = false;
    double m_gpsSpeed = 0.0;
    double m_gpsDistance = 0.0;
    CPosition m_lastPosition;
    bool m_hasPosition = false;
    bool m_newFix = false;
    std::int64_t m_gpsCycleTime = 0;
    int m_speedSourceInUse = 255;
    double m_groundSpeed = 0.0;
    int m_speedCalibration = -1;
    int m_speedPulseCount = 0;

    // Master switch and work state.
    CMasterSwitchEvent m_masterSwitch;
    bool m_masterSwitchCommand = false;
    bool m_useDisplayMasterSwitch = false;
    int m_workState = 0;
    int m_externalSwitchStatus[2] = {0, 0};
    bool m_masterHasSetup = true;
    int m_flushState = 255;
    double m_supplyVoltages[4] = {0.0, 0.0, 0.0, 0.0};
    bool m_speedNoticeShown = false;
    std::int64_t m_speedNoticeTime = -1;
    int m_rowToMonitor = -1;

    // Sections.
    int m_operatingMode = 255;
    int m_drySectionCount = 0;
    int m_wetSectionCount = 0;
    int m_drySwitchCount = 0;
    int m_wetSwitchCount = 0;
    int m_wetSectionCommand = 0;
    int m_drySectionStates = 0;
    int m_wetSectionStates = 0;
    std::atomic<int> m_drySectionControlMode{1};
    std::atomic<int> m_wetSectionControlMode{1};
    double m_distanceStep = 0.0;
    double m_odometer = 0.0;
    std::int64_t m_fixTime = 0;
    bool m_monitorOnly = false;
    double m_monitoredPopulation = 0.0;
    // One section layout and one switching controller per layer source;
    // the layer of each channel (-1: none).
    std::unique_ptr<CSectionLayout> m_layerSources[kChannelCount];
    std::unique_ptr<CSectionSwitchController> m_switchControllers[kChannelCount];
    int m_layerChannels[kChannelCount] = {};
    int m_channelLayer[kChannelCount] = {-1, -1, -1, -1};
    int m_layersUsed = 0;
    std::function<bool()> m_fieldOpenQuery;
    CCoverageStore* m_coverageStoreOverride = nullptr;

    // Rows and tractor ECU.
    bool m_rowRecheck = false;
    std::int64_t m_rowRecheckTime = 0;
    std::int64_t m_rowRecheckStart = 0;
    // Re-requests of a liquid pressure detection while the auto-config has
    // no master module yet, per sensor.
    static constexpr int kLiquidPressureRetryLimit = 5;
    int m_liquidPressureRetries[kLiquidPressureSensorCount] = {0, 0, 0, 0};
    bool m_softwareVersionPending = false;
    int m_softwareVersionMajor = 0;
    int m_softwareVersionMinor = 0;
    QString m_softwareVersionText;
    bool m_softwareIdQuery = false;
    int m_tecuVersion[2] = {0, 0};

    // Diagnostics.
    bool m_diagnosticsMode = false;
    int m_sensorSelected = 0;
    int m_pollCount = 0;

    // Flags.
    std::atomic<bool> m_masterReset{false};
    bool m_fwUploadStopped = false;
    std::int64_t m_fwUploadStopTime = 0;
    bool m_firmwareUploading = false;
    bool m_renewSubscriptions = false;
    std::int64_t m_renewalRequestedMs = 0;
    bool m_firmwareVersionOk = true;
    int m_subscriptionState = eSubscriptionsInitial;
    bool m_vtWarningShown = false;
    std::atomic<bool> m_moduleSetupOpen{false};
    std::atomic<bool> m_moduleStatusPaused{false};
    bool m_masterResetPending = false;
    bool m_masterResetJustSent = false;
    int m_masterResetCounter = 0;
    bool m_masterResetResult = false;
    std::int64_t m_masterResetTime = 0;
    bool m_seedTestRunning = false;
    bool m_allChannelsOffShown = false;
    CFillDiskDialog* m_fillDiskDialog = nullptr;
    int m_fillDiskSubElement = 0;
    bool m_appliedRateEnabled = false;
    int m_appliedRateChannel = -1;
    int m_lastLoggedCheckListSize = -1;
    std::int64_t m_phaseTimes[4] = {0, 0, 0, 0};

    // Alarms: the alarm boxes opened and not yet confirmed or closed (bit
    // n for alarm kFirstAlarmId + n; under the mutex).
    std::bitset<kLastAlarmId - kFirstAlarmId + 1> m_alarmBoxes;
    bool m_masterSwitchOffSilenced = false;

    // GUI event values.
    CPopulationEvent m_population;
    CSpacingEvent m_spacing;
};

#endif
