/*
 * Turns display needs into queued requests, thresholds, intervals and value writes on the host,
 * which also keeps the subscription state and the counts and flags read here. SetSubscriptions
 * runs the one state machine and sets or clears the standing reports, while the request methods
 * ask for current values once and PollDiagnostics repeats its requests on a counter. The forms
 * steer that polling through SelectSensorData and SetDiagnosticsMode, which share atomics with it.
 * Counts and settings are mostly gathered first, then a host lock is held while the calls are
 * queued. The flush and calibration commands write values as well as watching them.
 */
#include "plugins/PDControl/KeltoSubscriptions.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoHost.h"
#include "plugins/PDControl/KeltoWorkingSet.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <algorithm>

// The do/while makes the check a single statement, so it can stand under an if without braces. The
// macro has no return of its own, which is why SetRowReporting tests its range again afterwards.
#define KELTO_SUB_CHECK(cond, text)                                          \
    do {                                                                      \
        if (!(cond))                                                          \
            PelvanAssertFailed(text, __FILE__, __LINE__);                    \
    } while (0)

namespace {

// Upper bound for the row loops, applied by Rows(). Row reporting has its own, lower bound in
// kMaxReportedRow.
constexpr int kMaxRows = 214;
// Element types, passed as the first argument of the host's queueing calls. Elements other than
// the system one are numbered from 1, while the host's getters take indexes from 0, so index i is
// addressed as i + 1.
constexpr int kSystem = 0;
constexpr int kMaterial = 1;
constexpr int kChannel = 2;
constexpr int kRow = 3;
constexpr int kModule = 4;
constexpr int kHopper = 5;
constexpr int kRPM = 7;
constexpr int kPressure = 8;
constexpr int kLiquidPressure = 13;
// Capability kinds (CKeltoWorkingSet::kCapabilityDDIs order).
constexpr int kHopperKind = 1;
constexpr int kRPMKind = 3;
constexpr int kPressureKind = 4;

// One value of the system element; the element type is implied and is not part of the pair.
struct SAddress
{
    int subElement;
    int ddi;
};

// The system values watched by change threshold (the master switch pair
// apart), in the order they are set.
constexpr SAddress kSystemThresholds[] = {{1, 0xF000},   {200, 12},    {201, 141},   {204, 0xF201},
                                          {213, 17},     {219, 0xF207}, {218, 0xF207}};
// Kept out of the table above because this pair is set only when the configuration enables the
// master switch, but is cleared on unsubscribing in either case.
constexpr SAddress kMasterSwitchThresholds[] = {{29, 0xF010}, {28, 141}};

// Limits the host's figure so that a negative count gives no loop passes and a large one stops at
// the bound: 230 becomes 214, -1 becomes 0.
int Rows(IKeltoHost& host)
{
    return std::clamp(host.GetRowCount(), 0, kMaxRows);
}

// The upper bound is also the size of the arrays in SetChannelFlushState, so an index below this
// count stays inside them.
int Channels(IKeltoHost& host)
{
    return std::clamp(host.GetChannelCount(), 0, CKeltoConfig::kMaxChannels);
}

} // namespace

int CKeltoSubscriptions::GetSubscriptionState() const
{
    return m_host.GetSubscriptionState();
}

bool CKeltoSubscriptions::IsDiagnosticsMode() const
{
    return m_host.IsDiagnosticsMode();
}

// Subscribing works from eInitial or eUnsubscribed, unsubscribing only from eSubscribed. A
// repeated call, or a stop before the first start, leaves the state unchanged and returns before
// anything is queued. New reports need both their set and their clear branch here, or they outlive
// StopSubscriptions.
void CKeltoSubscriptions::SetSubscriptions(bool on)
{
    const int old = m_host.GetSubscriptionState();
    int state = old;
    if (on && (old == eInitial || old == eUnsubscribed))
        state = eSubscribed;
    else if (!on && old == eSubscribed)
        state = eUnsubscribed;
    if (state == old)
        return;
    m_host.SetSubscriptionState(state);
    CProgramLog::Log(eLogDebug, "Subscription state changed from %d to %d", old, state);

    // The counts are read once, so the set or clear loops below work on one set of figures.
    const int rows = Rows(m_host);
    const int channels = Channels(m_host);
    const int rpmSensors = m_host.GetRPMSensorCount();
    const int hoppers = m_host.GetHopperCount();
    const int pressureSensors = m_host.SumModuleCapability(-1, kPressureKind, 0);
    const int modules = m_host.GetModuleCount();
    // The setting matters only when subscribing; clearing does not consult it, so the
    // configuration is not opened for that.
    bool masterSwitch = false;
    if (on) {
        CKeltoConfig config;
        masterSwitch = config.IsMasterSwitchEnabled();
    }

    SKeltoHostLock lock(m_host);
    // System element.
    if (on) {
        // RequestInitialValues reads this flag back to decide whether to ask for the master switch
        // pair, so it has to be set before that call.
        m_host.SetMasterSwitchConnected(masterSwitch);
        if (masterSwitch)
            for (const SAddress& a : kMasterSwitchThresholds)
                m_host.SetChangeThreshold(kSystem, a.subElement, a.ddi, 1);
        for (const SAddress& a : kSystemThresholds)
            m_host.SetChangeThreshold(kSystem, a.subElement, a.ddi, 1);
        m_host.SetTimeInterval(kSystem, 202, 0xF200, 500);
    } else {
        m_host.ClearChangeThreshold(kSystem, 1, 0xF000);
        // Cleared without asking whether the pair was set, since the setting may have changed
        // since the subscription.
        for (const SAddress& a : kMasterSwitchThresholds)
            m_host.ClearChangeThreshold(kSystem, a.subElement, a.ddi);
        // Sub-element 1 was already cleared ahead of the master switch pair, so it is skipped
        // here.
        for (const SAddress& a : kSystemThresholds)
            if (a.subElement != 1)
                m_host.ClearChangeThreshold(kSystem, a.subElement, a.ddi);
        m_host.ClearTimeInterval(kSystem, 202, 0xF200);
    }
    // Modules: supply voltage.
    for (int m = 1; m <= modules; ++m) {
        // The threshold is 500 raw units, against 1 for the states and counts, so small swings of
        // the voltage do not fill the bus with reports.
        if (on)
            m_host.SetChangeThreshold(kModule, m, 0xF202, 500);
        else
            m_host.ClearChangeThreshold(kModule, m, 0xF202);
    }
    // Rows.
    for (int r = 1; r <= rows; ++r) {
        for (int ddi : {0xE300, 0xE302}) {
            if (on)
                m_host.SetChangeThreshold(kRow, r, ddi, 1);
            else
                m_host.ClearChangeThreshold(kRow, r, ddi);
        }
    }
    // Channels.
    for (int ch = 0; ch < channels; ++ch) {
        const int sub = ch + 1;
        // The intervals of all channel types are cleared first, whether subscribing or not. A
        // channel whose type has changed, or which now has type -1, therefore keeps no interval of
        // its former type, and the unsubscribe branch below has only thresholds left to clear.
        for (int ddi : {12, 47, 7, 42, 2, 37, 80, 81, 82})
            m_host.ClearTimeInterval(kChannel, sub, ddi);
        for (int ddi : {72, 75, 78})
            m_host.ClearTimeInterval(kMaterial, sub, ddi);
        const int type = m_host.GetChannelType(ch);
        if (type == -1)
            continue;
        // The third address depends on the channel, so the host supplies it; the first two are the
        // same for all channels.
        const int thresholds[] = {0xE20F, 0xE21E, m_host.GetChannelRateDDI(ch)};
        if (!on) {
            for (int ddi : thresholds)
                m_host.ClearChangeThreshold(kChannel, sub, ddi);
            continue;
        }
        for (int ddi : thresholds)
            m_host.SetChangeThreshold(kChannel, sub, ddi, 1);
        int rate = 0, flow = 0, total = 0, content = 0;
        // The type picks which rate, flow, total and content addresses are reported. For channel
        // index 0 of type 2, channel element 1 reports 2 and 37 every 500 ms and 80 every 2000 ms,
        // and material element 1 reports 72 every 2000 ms. A type outside 0 to 5 keeps its
        // thresholds but gets no intervals.
        switch (type) {
        case 0: rate = 12, flow = 47, total = 82, content = 78; break;
        case 1:
        case 4:
        case 5: rate = 7, flow = 42, total = 81, content = 75; break;
        case 2:
        case 3: rate = 2, flow = 37, total = 80, content = 72; break;
        default: continue;
        }
        m_host.SetTimeInterval(kChannel, sub, rate, 500);
        m_host.SetTimeInterval(kChannel, sub, flow, 500);
        m_host.SetTimeInterval(kChannel, sub, total, 2000);
        m_host.SetTimeInterval(kMaterial, sub, content, 2000);
    }
    // Sensors.
    for (int n = 1; n <= rpmSensors; ++n) {
        if (on)
            m_host.SetTimeInterval(kRPM, n, 0xE212, 1000);
        else
            m_host.ClearTimeInterval(kRPM, n, 0xE212);
    }
    // A position without a sensor takes the clear branch even when subscribing, which removes an
    // interval left from a time when a sensor was there. The loop runs over positions, so gaps
    // between sensors do not shift the numbering.
    for (int n = 1; n <= pressureSensors; ++n) {
        if (on && m_host.IsPressureSensorPresent(n - 1))
            m_host.SetTimeInterval(kPressure, n, 0xE802, 1000);
        else
            m_host.ClearTimeInterval(kPressure, n, 0xE802);
    }
    // The four liquid pressure elements are fixed in number; the installed flag, not a count,
    // decides which of them report.
    for (int n = 1; n <= 4; ++n) {
        if (on && m_host.IsLiquidPressureInstalled(n - 1))
            m_host.SetTimeInterval(kLiquidPressure, n, 0xE802, 1000);
        else
            m_host.ClearTimeInterval(kLiquidPressure, n, 0xE802);
    }
    for (int n = 1; n <= hoppers; ++n) {
        if (on)
            m_host.SetChangeThreshold(kHopper, n, 0xE502, 1);
        else
            m_host.ClearChangeThreshold(kHopper, n, 0xE502);
    }
}

// Relies on the master switch flag set by SetSubscriptions. The inner block releases the lock
// before the two methods at the end take it for themselves.
void CKeltoSubscriptions::RequestInitialValues()
{
    {
        const int modules = m_host.GetModuleCount();
        SKeltoHostLock lock(m_host);
        m_host.RequestDDI(kSystem, 201, 141);
        if (m_host.IsMasterSwitchConnected()) {
            m_host.RequestDDI(kSystem, 29, 0xF010);
            m_host.RequestDDI(kSystem, 28, 141);
        }
        // Finds the first module of type 0; types 2, 0, 0 give index 1. If its second row figure
        // is still -1, all modules are asked for 0xE406, not just that one. Without a module of
        // type 0 nothing is asked.
        int master = -1;
        for (int m = 0; m < modules && master < 0; ++m)
            if (m_host.GetModuleType(m) == 0)
                master = m;
        if (master >= 0 && m_host.GetModuleSecondRowFigure(master) == -1)
            for (int m = 1; m <= modules; ++m)
                m_host.RequestDDI(kModule, m, 0xE406);
    }
    RequestLiquidPressureStates();
    RequestAllRowStatus();
}

// Asks all four elements without looking at the installed flag, unlike the interval and polling
// loops.
void CKeltoSubscriptions::RequestLiquidPressureStates()
{
    CProgramLog::Log(eLogInfo, "Requesting liquid pressure sensor states");
    SKeltoHostLock lock(m_host);
    for (int n = 1; n <= 4; ++n)
        m_host.RequestDDI(kLiquidPressure, n, 0xE705);
}

// A threshold reports changes, so this fetches the present state of each row within the limit of
// Rows(). CKelto's handling of the work state and master switch asks for row status too when
// either comes on.
void CKeltoSubscriptions::RequestAllRowStatus()
{
    const int rows = Rows(m_host);
    SKeltoHostLock lock(m_host);
    for (int r = 1; r <= rows; ++r)
        m_host.RequestDDI(kRow, r, 0xE300);
}

// Diagnostics replaces the threshold on row value 0xE300 while it is on and puts it back when it
// goes off; 0xE302 is left alone. With a field open the row thresholds are not touched at all.
void CKeltoSubscriptions::SetDiagnosticsMode(bool on)
{
    m_host.SetDiagnosticsModeFlag(on);
    // Starting from 0 makes the first poll ask for all its groups, because 0 is divisible by 4, 3
    // and 2.
    m_pollCount = 0;
    const int rows = Rows(m_host);
    const int modules = m_host.GetModuleCount();
    const bool fieldOpen = m_host.IsFieldOpen();
    if (on)
        m_host.RequestSoftwareIdentification();
    SKeltoHostLock lock(m_host);
    if (on)
        for (int m = 1; m <= modules; ++m)
            m_host.RequestDDI(kModule, m, 0xE400);
    if (fieldOpen)
        return;
    for (int r = 1; r <= rows; ++r) {
        if (on)
            m_host.ClearChangeThreshold(kRow, r, 0xE300);
        else
            m_host.SetChangeThreshold(kRow, r, 0xE300, 1);
    }
}

// The value is both the form's choice and the element type polled; 0 means that no sensor group is
// polled.
void CKeltoSubscriptions::SelectSensorData(int element)
{
    KELTO_SUB_CHECK(element == 0 || element == eHopperDataElement || element == ePressureDataElement ||
                        element == eLiquidPressureDataElement || element == eRPMDataElement,
                    "sensorSelected == 0 || sensorSelected == eHopperDataElement || sensorSelected == "
                    "ePressureDataElement || sensorSelected == eLiquidPressureDataElement || sensorSelected == "
                    "eRPMDataElement");
    m_sensorSelected = element;
}

// Spreads the requests over successive calls to limit bus load. Count 0 asks for all groups, 1 for
// none, 2 for sensors, 3 for channels, 4 for voltages and sensors; at 12 all groups fall together
// again.
void CKeltoSubscriptions::PollDiagnostics()
{
    const int channels = Channels(m_host);
    SKeltoHostLock lock(m_host);
    const int count = m_pollCount;
    // CKelto::HandleSystemValue stores the answers for 208 to 211 as supply voltages 0 to 3.
    if (count % 4 == 0)
        for (int sub = 208; sub <= 211; ++sub)
            m_host.RequestDDI(kSystem, sub, 0xF202);
    if (count % 3 == 0)
        for (int ch = 0; ch < channels; ++ch)
            if (m_host.GetChannelType(ch) != -1)
                for (int ddi = 0xE210; ddi <= 0xE214; ++ddi)
                    m_host.RequestDDI(kChannel, ch + 1, ddi);
    if (count % 2 == 0) {
        switch (m_sensorSelected) {
        case eHopperDataElement:
            for (int n = 1; n <= m_host.SumModuleCapability(-1, kHopperKind, 0); ++n)
                m_host.RequestDDI(kHopper, n, 0xE502);
            break;
        case ePressureDataElement:
            for (int n = 1; n <= m_host.SumModuleCapability(-1, kPressureKind, 0); ++n)
                if (m_host.IsPressureSensorPresent(n - 1)) {
                    m_host.RequestDDI(kPressure, n, 0xE802);
                    m_host.RequestDDI(kPressure, n, 0xE211);
                }
            break;
        case eLiquidPressureDataElement:
            for (int n = 1; n <= 4; ++n)
                if (m_host.IsLiquidPressureInstalled(n - 1)) {
                    m_host.RequestDDI(kLiquidPressure, n, 0xF202);
                    m_host.RequestDDI(kLiquidPressure, n, 0xE802);
                }
            break;
        case eRPMDataElement:
            for (int n = 1; n <= m_host.SumModuleCapability(-1, kRPMKind, 0); ++n) {
                m_host.RequestDDI(kRPM, n, 0xE212);
                m_host.RequestDDI(kRPM, n, 0xE211);
            }
            break;
        default: break;
        }
    }
    m_pollCount = count + 1;
}

// The threshold goes out before the mode so that the progress on the same address is reported.
// HandleSystemValue ignores that progress outside the auto-config state, so the state is entered
// before either is queued.
void CKeltoSubscriptions::AutoConfig(int mode)
{
    CProgramLog::Log(eLogVerbose, "Kelto Auto-Config...");
    SKeltoHostLock lock(m_host);
    m_host.BeginAutoConfig(new ConfigItem("Multi-Application Control"));
    m_host.EnterAutoConfigState();
    m_host.SetChangeThreshold(kSystem, 2, 0xF001, 1);
    m_host.SetDDI(kSystem, 2, 0xF001, static_cast<std::uint32_t>(mode));
}

// Writes to the same address as AutoConfig, with a fixed value in place of the mode. The module
// configuration is sent first, before the lock is taken.
void CKeltoSubscriptions::CheckSetup()
{
    CProgramLog::Log(eLogVerbose, "Kelto Check Setup...");
    m_workingSet.SendModuleConfiguration(false);
    SKeltoHostLock lock(m_host);
    m_host.SetDDI(kSystem, 2, 0xF001, 1005);
}

void CKeltoSubscriptions::StartFlushStateSubscription()
{
    CProgramLog::Log(eLogTrace2, "Starting flush state subscription.");
    SKeltoHostLock lock(m_host);
    m_host.SetChangeThreshold(kSystem, 23, 0xF012, 1);
}

void CKeltoSubscriptions::StopFlushStateSubscription()
{
    CProgramLog::Log(eLogTrace2, "Stopping flush state subscription.");
    SKeltoHostLock lock(m_host);
    m_host.ClearChangeThreshold(kSystem, 23, 0xF012);
}

// Sends the status for the whole system, then brings the host's per-channel flush state into line
// with it.
void CKeltoSubscriptions::SetFlushStatus(int channel, int status)
{
    KELTO_SUB_CHECK(status == eActiveOrRunning || status == eInactiveOrOff,
                    "status == eActiveOrRunning || status == eInactiveOrOff");
    m_flushState = status;
    {
        SKeltoHostLock lock(m_host);
        m_host.SetDDI(kSystem, 23, 0xF012, static_cast<std::uint32_t>(status));
    }
    // The system status has already gone out, so a channel such as -1 changes the system alone and
    // leaves the channel states as they were.
    if (channel < 0 || channel >= CKeltoConfig::kMaxChannels)
        return;
    const bool running = status == eActiveOrRunning;
    m_host.SetChannelFlush(channel, running, running && m_host.GetChannelSectionCount(channel) > 0 ? -1 : 0);
    CKeltoConfig config;
    const bool virtualChannels = config.GetUseVirtualChannels();
    const int type = config.GetChannelMaterialType(channel);
    const QString name = config.GetChannelMaterialName(channel);
    const int channels = Channels(m_host);
    for (int other = 0; other < channels; ++other) {
        if (other == channel)
            continue;
        // Without virtual channels just one channel can flush, so the others are switched off.
        // With them, channels of the same material type and name follow the chosen one, and those
        // of another material are left unchanged.
        if (!virtualChannels)
            m_host.SetChannelFlush(other, false, 0);
        else if (config.GetChannelMaterialType(other) == type && config.GetChannelMaterialName(other) == name)
            m_host.SetChannelFlush(other, running, running ? -1 : 0);
    }
}

void CKeltoSubscriptions::SetChannelFlushState(int channel, int flushState)
{
    KELTO_SUB_CHECK(flushState == eFlushStateDisabledOrOff || flushState == eFlushStateEnabledOrOn,
                    "flushState == eFlushStateDisabledOrOff || flushState == eFlushStateEnabledOrOn");
    if (channel < 0 || channel >= CKeltoConfig::kMaxChannels)
        return;
    CKeltoConfig config;
    const int channels = Channels(m_host);
    const bool virtualChannels = config.GetUseVirtualChannels();
    const int type = config.GetChannelMaterialType(channel);
    const QString name = config.GetChannelMaterialName(channel);
    // Settings are gathered before the lock. Entries beyond the channel count stay false.
    bool flushEnabled[CKeltoConfig::kMaxChannels] = {};
    bool sameMaterial[CKeltoConfig::kMaxChannels] = {};
    for (int i = 0; i < channels; ++i) {
        ConfigItem* node = config.GetChannelNode(i);
        flushEnabled[i] = node && node->getInt("flush_enable", 0) == 1;
        sameMaterial[i] = config.GetChannelMaterialType(i) == type && config.GetChannelMaterialName(i) == name;
    }
    SKeltoHostLock lock(m_host);
    // The order matters: other channels are switched off first, then the chosen one and its
    // partners get the new state. If channels 0 and 2 share a material, both are flush-enabled and
    // of type 2, and virtual channels are in use, enabling 0 sends 0 to element 3, then 1 to
    // element 1 and 1 to element 3.
    if (flushState == eFlushStateEnabledOrOn)
        for (int i = 0; i < channels; ++i) {
            const int other = m_host.GetChannelType(i);
            if (i != channel && (other == 1 || other == 2 || other == 4))
                m_host.SetDDI(kChannel, i + 1, 0xE20D, 0);
        }
    if (channel < channels && flushEnabled[channel])
        m_host.SetDDI(kChannel, channel + 1, 0xE20D, static_cast<std::uint32_t>(flushState));
    if (virtualChannels)
        for (int i = 0; i < channels; ++i)
            if (i != channel && sameMaterial[i] && flushEnabled[i])
                m_host.SetDDI(kChannel, i + 1, 0xE20D, static_cast<std::uint32_t>(flushState));
}

void CKeltoSubscriptions::StartModuleStatusSubscription()
{
    m_moduleStatusSubscribed = true;
    const int modules = m_host.GetModuleCount();
    SKeltoHostLock lock(m_host);
    for (int m = 0; m < modules; ++m) {
        // Resetting to 255 before subscribing keeps a status from an earlier subscription from
        // passing for a fresh one.
        m_host.SetModuleStatus(m, 255);
        m_host.SetChangeThreshold(kModule, m + 1, 0xE409, 1);
    }
}

void CKeltoSubscriptions::StopModuleStatusSubscription()
{
    m_moduleStatusSubscribed = false;
    const int modules = m_host.GetModuleCount();
    SKeltoHostLock lock(m_host);
    for (int m = 1; m <= modules; ++m)
        m_host.ClearChangeThreshold(kModule, m, 0xE409);
}

void CKeltoSubscriptions::RequestModuleInfo()
{
    const int modules = m_host.GetModuleCount();
    SKeltoHostLock lock(m_host);
    for (int m = 1; m <= modules; ++m) {
        m_host.RequestDDI(kModule, m, 0xE406);
        m_host.RequestDDI(kModule, m, 0xE403);
    }
}

void CKeltoSubscriptions::SetCalibrationReporting(int channel, bool on)
{
    if (channel < 0 || channel >= CKeltoConfig::kMaxChannels)
        return;
    SKeltoHostLock lock(m_host);
    for (int ddi : {0xE20E, 0xE210, 0xE211, 0xE212, 0xE218}) {
        if (on)
            m_host.SetTimeInterval(kChannel, channel + 1, ddi, 500);
        else
            m_host.ClearTimeInterval(kChannel, channel + 1, ddi);
    }
    // The value is written back to 0 both when reporting starts and when it stops, so each run
    // counts from 0.
    m_host.SetDDI(kChannel, channel + 1, 0xE218, 0);
}

void CKeltoSubscriptions::SetRowReporting(int rowNumber, bool on)
{
    // The bound is lower than that of the row thresholds: row 149 can be watched for changes but
    // gets no interval here. The number is already counted from 1, so it is used as the element
    // unchanged.
    KELTO_SUB_CHECK(rowNumber > 0 && rowNumber <= kMaxReportedRow, "(rowNumber > 0) && (rowNumber <= 148)");
    if (rowNumber <= 0 || rowNumber > kMaxReportedRow)
        return;
    SKeltoHostLock lock(m_host);
    if (on)
        m_host.SetTimeInterval(kRow, rowNumber, 82, 500);
    else
        m_host.ClearTimeInterval(kRow, rowNumber, 82);
}
