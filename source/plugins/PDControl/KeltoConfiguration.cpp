// The manager's side of the working-set configuration, the subscriptions and
// the valve-control parameters: CManagerHost lets those parts reach the
// manager's queues, lock and model, and the manager's members below hand
// their work to them.

#include "plugins/PDControl/Kelto.h"

#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoHost.h"
#include "plugins/PDControl/KeltoSubscriptions.h"
#include "plugins/PDControl/KeltoWorkingSet.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QByteArray>

#include <array>
#include <memory>
#include <mutex>

// Owns the calibration, working-set and subscription parts of one CKelto and hands itself to them
// as their IKeltoHost, so their calls come back to the manager through the overrides below.
// Indexes that lead into the manager's arrays are checked here: one out of range gives a fallback
// value or does nothing.
class CKeltoManagerHost final : public IKeltoHost
{
public:
    // The parts receive *this while the host is still under construction. Their constructors may
    // keep the reference, but must not call a host method that relies on a part or member built
    // later.
    explicit CKeltoManagerHost(CKelto& kelto)
        : m_kelto(kelto), m_calibration(*this), m_workingSet(*this, m_calibration), m_subscriptions(*this, m_workingSet)
    {
    }

    CKeltoCalibration& Calibration() { return m_calibration; }
    CKeltoWorkingSet& WorkingSet() { return m_workingSet; }
    CKeltoSubscriptions& Subscriptions() { return m_subscriptions; }

    // ---- Lock and queueing ----
    void LockManager() override { m_kelto.GetMutex().lock(); }
    // Each LockManager needs its UnlockManager on every way out, early returns and exceptions
    // included, because nothing here releases the mutex at the end of a scope.
    void UnlockManager() override { m_kelto.GetMutex().unlock(); }
    void SetDDI(int e, int s, int d, std::uint32_t v) override { m_kelto.SetDDI(e, s, d, v); }
    void RequestDDI(int e, int s, int d) override { m_kelto.RequestDDI(e, s, d); }
    void SetTimeInterval(int e, int s, int d, int rate) override { m_kelto.SetTimeInterval(e, s, d, rate); }
    void ClearTimeInterval(int e, int s, int d) override { m_kelto.ClearTimeInterval(e, s, d); }
    void SetChangeThreshold(int e, int s, int d, int delta) override { m_kelto.SetChangeThreshold(e, s, d, delta); }
    void ClearChangeThreshold(int e, int s, int d) override { m_kelto.ClearChangeThreshold(e, s, d); }

    // ---- Modules and rows ----
    int GetReportedModuleCount() const override { return m_kelto.GetReportedModuleCount(); }
    void SetReportedModuleCount(int count) override { m_kelto.SetReportedModuleCount(count); }
    void ResetModulesReported() override { m_kelto.SetModulesReported(0); }
    int GetModuleCount() const override { return m_kelto.GetModuleCount(); }
    // Null for an index out of range is what lets the getters below give their fallbacks: type
    // 255, serial 0, row count 0, second row figure -1 and sensor type -1.
    const CKeltoModule* Module(int i) const { return i >= 0 && i < CKelto::kModuleCount ? &m_kelto.m_modules[i] : nullptr; }
    int GetModuleType(int i) const override { return Module(i) ? Module(i)->m_type : 255; }
    int GetModuleSerial(int i) const override { return Module(i) ? Module(i)->m_serialNumber : 0; }
    int GetModuleRowCount(int i) const override { return Module(i) ? Module(i)->m_rowCount : 0; }
    int GetModuleSecondRowFigure(int i) const override { return Module(i) ? Module(i)->m_secondRowFigure : -1; }
    void SetModuleStatus(int i, int status) override
    {
        // Module() hands out a const pointer, so here it serves as the range check and the write
        // goes through the array itself.
        if (Module(i))
            m_kelto.m_modules[i].SetStatus(status);
    }
    bool GetModuleCapability(int i, int ddi, int& count, int& first, int& max) const override
    {
        // Cleared first, so an index out of range leaves zeros in the outputs and not the caller's
        // old values.
        count = first = max = 0;
        return Module(i) && Module(i)->GetCapability(ddi, count, first, max);
    }
    int GetModuleRowSensorType(int i, int row) const override { return Module(i) ? Module(i)->GetRowSensorType(row) : -1; }
    void SetModuleRowSensorType(int i, int row, int type) override
    {
        if (Module(i))
            m_kelto.m_modules[i].SetRowSensorType(row, type);
    }
    int GetRowCount() const override { return m_kelto.GetRowCount(); }
    int SumModuleCapability(int module, int kind, int which) const override
    {
        return m_kelto.SumModuleCapability(module, kind, which);
    }
    double GetRowSpacing() const override { return m_kelto.GetRowSpacing(); }

    // ---- System ----
    int GetSystemModel() const override { return m_kelto.GetSystemModel(); }
    int GetChannelCount() const override { return m_kelto.GetChannelCount(); }
    int GetChannelType(int channel) const override
    {
        // The range is tested before the manager is asked, and the record it returns may still be
        // null; either way the type comes out as -1.
        CPDChannel* record = channel >= 0 && channel < CKeltoConfig::kMaxChannels ? m_kelto.GetChannel(channel) : nullptr;
        return record ? record->GetType() : -1;
    }
    int GetChannelRateDDI(int channel) const override { return m_kelto.GetChannelRateDDI(channel); }
    void SetCommsTimeout(int seconds) override { m_kelto.SetCommsTimeout(seconds); }
    bool IsMasterReset() const override { return m_kelto.IsMasterReset(); }
    bool IsFieldOpen() const override
    {
        // Without a coverage thread the field counts as closed.
        CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance();
        return coverage && coverage->IsFieldActive();
    }

    // ---- Sensors ----
    int GetHopperCount() const override { return m_kelto.GetHopperCount(); }
    int GetRPMSensorCount() const override { return m_kelto.GetRPMSensorCount(); }
    bool IsPressureSensorPresent(int s) const override
    {
        // The index is tested before the array is read, so a sensor number out of range counts as
        // absent.
        return s >= 0 && s < CKelto::kPressureSensorCount && m_kelto.m_pressureSensors[s].m_present;
    }
    bool IsLiquidPressureInstalled(int s) const override
    {
        return s >= 0 && s < CKelto::kLiquidPressureSensorCount && m_kelto.m_liquidPressureSensors[s].IsPresent();
    }
    void SetRPMSensorAlarms(int s, int high, int low) override
    {
        // An index out of range is dropped without a message, as in the two alarm setters that
        // follow.
        if (s >= 0 && s < CKelto::kRpmSensorCount) {
            m_rpmAlarms[s] = {high, low};
            m_kelto.m_rpmSensors[s].m_highAlarm = high;
            m_kelto.m_rpmSensors[s].m_lowAlarm = low;
        }
    }
    void SetPressureSensorAlarms(int s, int high, int low) override
    {
        if (s >= 0 && s < CKelto::kPressureSensorCount) {
            m_pressureAlarms[s] = {high, low};
            m_kelto.m_pressureSensors[s].m_highAlarm = high;
            m_kelto.m_pressureSensors[s].m_lowAlarm = low;
        }
    }
    void SetLiquidPressureAlarms(int s, int high, int low) override
    {
        if (s >= 0 && s < CKelto::kLiquidPressureSensorCount) {
            m_kelto.m_liquidPressureSensors[s].m_highAlarm = high;
            m_kelto.m_liquidPressureSensors[s].m_lowAlarm = low;
        }
    }

    // ---- Master switch and external switches ----
    void SetMasterSwitchConnected(bool connected) override
    {
        m_kelto.m_masterSwitch.m_connected = connected;
        // With no master switch connected the state is set to on, so a missing switch does not
        // read as switched off. A switch that has just been connected starts as off.
        m_kelto.m_masterSwitch.m_on = !connected;
    }
    bool IsMasterSwitchConnected() const override { return m_kelto.IsMasterSwitchConnected(); }
    void StoreSwitchStatus(int index, int status) override
    {
        // Two external switches are kept, with index 0 and 1; any other index is ignored.
        if (index >= 0 && index < 2)
            m_kelto.m_externalSwitchStatus[index] = status;
    }

    // ---- Subscription and diagnostics states ----
    int GetSubscriptionState() const override { return m_kelto.GetSubscriptionState(); }
    void SetSubscriptionState(int state) override { m_kelto.SetSubscriptionState(state); }
    bool IsDiagnosticsMode() const override { return m_kelto.m_diagnosticsMode; }
    void SetDiagnosticsModeFlag(bool on) override { m_kelto.m_diagnosticsMode = on; }

    // ---- Channels ----
    int GetChannelSectionCount(int channel) const override
    {
        // A channel out of range or without a record counts as having no sections.
        CPDChannel* record = channel >= 0 && channel < CKeltoConfig::kMaxChannels ? m_kelto.GetChannel(channel) : nullptr;
        return record ? record->GetSectionCount() : 0;
    }
    void SetChannelFlush(int channel, bool flushing, int mask) override
    {
        // Only channels 0 to 3 that have a record are changed. The flag and its section mask are
        // written together, so a call that ends a flush also replaces the mask.
        if (CPDChannel* record = channel >= 0 && channel < 4 ? m_kelto.GetChannel(channel) : nullptr) {
            record->m_flush = flushing;
            record->m_flushSectionMask = mask;
        }
    }

    // ---- Auto-configuration ----
    void BeginAutoConfig(ConfigItem* results) override
    {
        // The manager thread may be filling the node of an auto-config still
        // collecting: that node is kept (never freed under it) and the new
        // run's results go on into it.
        if (m_kelto.m_pAutoConfigNode.load()) {
            CProgramLog::Log(eLogWarning, "Kelto Auto-Config: one is still collecting, its results node is kept");
            // The results node belongs to this method from the call on. On this path it is freed
            // at once, so a caller must not go on using the pointer it passed in.
            delete results;
        } else {
            // The owner takes the node before the manager's pointer shows it to others. The reset
            // also frees a node still held from an earlier run, which is acceptable only because
            // the manager's pointer is null on this path.
            m_autoConfigNode.reset(results);
            m_kelto.m_pAutoConfigNode.store(results);
        }
        // Done on both paths, so the module position and the retry counts start over even when the
        // older node is kept.
        m_kelto.m_autoConfigActive = false;
        m_kelto.m_currentModule = -1;
        for (int& retries : m_kelto.m_liquidPressureRetries)
            retries = 0;
    }
    // The results node leaves the manager: the caller owns it from here.
    ConfigItem* ReleaseAutoConfig()
    {
        // The manager's pointer is cleared before ownership goes, so it does not keep pointing at
        // a node the caller may delete. The result is null when no node is held.
        m_kelto.m_pAutoConfigNode = nullptr;
        return m_autoConfigNode.release();
    }
    void EnterAutoConfigState() override
    {
        m_kelto.m_commsState = CKelto::eStateAutoConfig;
        // The next action falls due 15000 after the current Now(): with Now() at 2000, that is
        // 17000.
        m_kelto.m_nextActionTime = m_kelto.Now() + 15000;
    }

    // ---- Neighbouring work ----
    void SendConfigCommand() override { m_kelto.SendConfigCommand(); }
    void SetOperatingMode(int mode) override { m_kelto.SetOperatingMode(mode); }
    void CheckBoomSwitching() override
    {
        // The manager's method takes a settings object from its caller, so one is made for the
        // length of this call.
        CKeltoConfig config;
        m_kelto.CheckBoomSwitching(config);
    }
    void ConfigureSections() override
    {
        CKeltoConfig config;
        m_kelto.ConfigureSections(config);
    }
    void SendGroundSpeedSettingsOfActiveSource() override { m_kelto.SendGroundSpeedSettings(m_kelto.m_activeSpeedSource); }
    void SetMaterialTargetRate(int channel, double rate) override { m_kelto.SetMaterialTargetRate(channel, rate); }
    void SetChannelTargetRate(int channel, double rate) override { m_kelto.SetChannelTargetRate(channel, rate); }
    const char* GetModuleShortName(int type, int model) const override
    {
        // The converted name is kept in a member because a pointer into a local buffer would
        // dangle after the return. It stays valid until the next call refills the buffer, so a
        // caller that needs two names at once must copy the first.
        m_shortName = CKelto::GetModuleShortName(type, model).toLatin1();
        return m_shortName.constData();
    }
    // The tractor ECU's software identification is asked for by the row and
    // sensor reports; here only the query is marked.
    void RequestSoftwareIdentification() override { m_kelto.RequestSoftwareIdentification(); }

private:
    // A reference, not an owner: the manager holds this host and has to outlive it.
    CKelto& m_kelto;
    // These three are built in the order they are declared, whatever the initialiser list says.
    // The working set takes the calibration and the subscriptions take the working set, so moving
    // a line would hand out a part that is not built yet. Destruction runs in reverse.
    CKeltoCalibration m_calibration;
    CKeltoWorkingSet m_workingSet;
    CKeltoSubscriptions m_subscriptions;
    // Owns the node, while the manager's m_pAutoConfigNode only points to it. BeginAutoConfig sets
    // both and ReleaseAutoConfig clears both; changing one alone risks a leak or a dangling
    // pointer.
    std::unique_ptr<ConfigItem> m_autoConfigNode;
    std::array<std::pair<int, int>, CKelto::kRpmSensorCount> m_rpmAlarms{};
    std::array<std::pair<int, int>, CKelto::kPressureSensorCount> m_pressureAlarms{};
    // Mutable because GetModuleShortName is const and still has to refill it.
    mutable QByteArray m_shortName;
};

// ===========================================================================
// The manager's members

CKeltoManagerHost& CKelto::Configuration()
{
    // The host is built on first use. With call_once, threads that arrive together wait for one
    // construction and then share the same host. A part's constructor must not call
    // Configuration() itself, because entering the same once flag again can deadlock.
    std::call_once(m_configurationOnce, [this] { m_pConfiguration = std::make_shared<CKeltoManagerHost>(*this); });
    return *m_pConfiguration;
}

// The configuration steps are separate entry points, but they all reach the same working set
// through Configuration(), so whatever it keeps from one step is there for the next.
void CKelto::BeginConfiguration()
{
    Configuration().WorkingSet().BeginConfiguration();
}

void CKelto::RequestModuleCapabilities()
{
    Configuration().WorkingSet().RequestModuleCapabilities();
}

void CKelto::ConfigWriteModules()
{
    Configuration().WorkingSet().ConfigWriteModules();
}

void CKelto::ConfigWriteChannels()
{
    Configuration().WorkingSet().ConfigWriteChannels();
}

void CKelto::ConfigWriteSystem()
{
    Configuration().WorkingSet().ConfigWriteSystem();
}

void CKelto::ConfigEnd()
{
    Configuration().WorkingSet().ConfigEnd();
}

void CKelto::RequestConfigurationReadback()
{
    Configuration().WorkingSet().RequestConfigurationReadback();
}

// The members that forward to the subscriptions take no lock themselves. The subscriptions can
// reach the manager's mutex through the host's LockManager and UnlockManager, so a lock added here
// could be taken twice.
void CKelto::StartSubscriptions()
{
    Configuration().Subscriptions().StartSubscriptions();
}

void CKelto::StopSubscriptions()
{
    Configuration().Subscriptions().StopSubscriptions();
}

void CKelto::SetSubscriptions(bool on)
{
    Configuration().Subscriptions().SetSubscriptions(on);
}

void CKelto::RequestInitialValues()
{
    Configuration().Subscriptions().RequestInitialValues();
}

void CKelto::RequestLiquidPressureStates()
{
    Configuration().Subscriptions().RequestLiquidPressureStates();
}

void CKelto::PollDiagnostics()
{
    Configuration().Subscriptions().PollDiagnostics();
}

void CKelto::SetDiagnosticsMode(bool on)
{
    Configuration().Subscriptions().SetDiagnosticsMode(on);
}

void CKelto::SelectSensorData(int element)
{
    Configuration().Subscriptions().SelectSensorData(element);
}

void CKelto::AutoConfig(int mode)
{
    Configuration().Subscriptions().AutoConfig(mode);
}

void CKelto::CheckSetup()
{
    Configuration().Subscriptions().CheckSetup();
}

void CKelto::StartFlushStateSubscription()
{
    Configuration().Subscriptions().StartFlushStateSubscription();
}

void CKelto::StopFlushStateSubscription()
{
    Configuration().Subscriptions().StopFlushStateSubscription();
}

// The manager keeps one m_flushState, not one per channel: the status of the latest call stays,
// whichever channel it named. It is set after the subscriptions have been called, so during that
// call it still holds the previous value.
void CKelto::SetFlushStatus(int channel, int status)
{
    Configuration().Subscriptions().SetFlushStatus(channel, status);
    m_flushState = status;
}

void CKelto::SetChannelFlushState(int channel, int flushState)
{
    Configuration().Subscriptions().SetChannelFlushState(channel, flushState);
}

// The open state is passed to the subscriptions, which OnModuleCapabilityReport asks, and is also
// kept in the manager's own flag. A change made in only one place would let the two disagree.
void CKelto::SetModuleSetupOpen(bool open)
{
    Configuration().Subscriptions().SetModuleSetupOpen(open);
    m_moduleSetupOpen = open;
}

void CKelto::StartModuleStatusSubscription()
{
    Configuration().Subscriptions().StartModuleStatusSubscription();
}

void CKelto::StopModuleStatusSubscription()
{
    Configuration().Subscriptions().StopModuleStatusSubscription();
}

void CKelto::RequestModuleInfo()
{
    Configuration().Subscriptions().RequestModuleInfo();
}

void CKelto::SetCalibrationReporting(int channel, bool on)
{
    Configuration().Subscriptions().SetCalibrationReporting(channel, on);
}

void CKelto::SetRowReporting(int rowNumber, bool on)
{
    Configuration().Subscriptions().SetRowReporting(rowNumber, on);
}

// The caller owns the returned node and has to delete it. The result is null when there is nothing
// to take, for instance on a second call with no new run in between.
ConfigItem* CKelto::TakeAutoConfigNode()
{
    // Under the manager's lock, as an auto-config's start sets the node.
    CKeltoLocker guard(m_mutex);
    return Configuration().ReleaseAutoConfig();
}

void CKelto::StoreModuleCapability(ConfigItem* module, int address, int ddi, int first, int max, int count)
{
    // A static call: storing into the given node needs no host and does not cause one to be built.
    CKeltoWorkingSet::StoreModuleCapability(module, address, ddi, first, max, count);
}

void CKelto::SendModuleConfiguration(bool configWrite)
{
    Configuration().WorkingSet().SendModuleConfiguration(configWrite);
}

int CKelto::GetRowSensorType(int row)
{
    return Configuration().WorkingSet().GetRowSensorType(row);
}

void CKelto::SetRowSensorType(int row, int type)
{
    Configuration().WorkingSet().SetRowSensorType(row, type);
}

void CKelto::SetSwitchStatus(int index, int status)
{
    Configuration().WorkingSet().SetSwitchStatus(index, status);
}

int CKelto::EncodeSelection(int code)
{
    return CKeltoWorkingSet::EncodeSelection(code);
}

void CKelto::RequestCalibrationValues(int channel)
{
    Configuration().Calibration().RequestCalibrationValues(channel);
}

void CKelto::SendCalibrationParameters(int channel, const SCalibrationParameters& params)
{
    Configuration().Calibration().SendCalibrationParameters(channel, params);
}

void CKelto::SaveCalibrationParameters(int channel, const SCalibrationParameters& params)
{
    // Saving, loading and the test for empty parameters are static and work without the host,
    // whereas requesting and sending go through its calibration object.
    CKeltoCalibration::SaveCalibrationParameters(channel, params);
}

bool CKelto::LoadCalibrationParameters(int channel, SCalibrationParameters& params)
{
    return CKeltoCalibration::LoadCalibrationParameters(channel, params);
}

bool CKelto::IsCalibrationParametersEmpty(const SCalibrationParameters& params)
{
    return CKeltoCalibration::IsCalibrationParametersEmpty(params);
}

bool CKelto::GetReportedCalibration(int channel, SCalibrationParameters& params)
{
    // One lock covers both reads, so the values and the received flag belong to the same moment.
    CKeltoLocker guard(m_mutex);
    // The output is overwritten even when the result is false, so a caller has to look at the
    // return value before using it.
    params = Configuration().Calibration().GetReported(channel);
    return Configuration().Calibration().IsReceived(channel);
}

bool CKelto::AreCalibrationValuesReceived(int channel)
{
    CKeltoLocker guard(m_mutex);
    return Configuration().Calibration().IsComplete(channel);
}

void CKelto::RequestLiquidPressureCalibration(int sensor)
{
    Configuration().Calibration().RequestLiquidPressureCalibration(sensor);
}

void CKelto::SetLiquidPressureCalibration(int sensor, double value)
{
    Configuration().Calibration().SetLiquidPressureCalibration(sensor, value);
}

// One report packs several figures: byte 0 is the count, byte 1 the first and byte 3 the maximum,
// while byte 2 is not stored. For 0x0800FF04 the count is 4, the first is 0 because a byte of 0xFF
// is stored as 0, and the maximum is 8.
void CKelto::OnModuleCapabilityReport(int moduleIndex, int ddi, std::uint32_t value)
{
    // While the module setup form has the modules open, what a module
    // reports goes into its settings.
    if (!Configuration().Subscriptions().IsModuleSetupOpen())
        return;
    auto byteOf = [value](int b) {
        const int x = static_cast<int>((value >> (8 * b)) & 0xFF);
        return x == 0xFF ? 0 : x;
    };
    CKeltoConfig config;
    // The node is looked up with the index counted from 0, but the address passed on counts from
    // 1: module index 0 goes with address 1.
    ConfigItem* node = ModuleNodeAt(config.GetModulesNode(false), moduleIndex);
    CKeltoWorkingSet::StoreModuleCapability(node, moduleIndex + 1, ddi, byteOf(1), byteOf(3), byteOf(0));
}

void CKelto::HandleOtherData(const SProcessDataMessage& message)
{
    // Elements the manager keeps no record of (accessory sensors, the
    // section elements' echoes): nothing is stored.
    (void)message;
}

void CKelto::RequestAllRowStatus()
{
    Configuration().Subscriptions().RequestAllRowStatus();
}

void CKelto::StoreReportedCalibration(int channel, int ddi, std::uint32_t value)
{
    Configuration().Calibration().StoreReportedValue(channel, ddi, value);
}
