/*
 * Drives the link to the working-set master and keeps the model its reports fill. Each Update
 * looks for a master while none is known, asks an offline one to claim its address, and otherwise
 * receives messages, runs one step of the connection state machine and, when due, the timeout
 * check. The states go from reset through identification, module reports and three configuration
 * writes to running, and a communication timeout sends them back to reset. The queues, the model
 * and the master pointer are shared with other threads under a non-recursive mutex, so values are
 * copied inside a lock and calls that lock themselves are made after it is released.
 */
#include "plugins/PDControl/Kelto.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/SectionLayout.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>

namespace {

// A borrowed pointer shared by all managers. The atomic protects the pointer itself, not the
// object behind it, so whoever sets it has to set null before the CAN manager goes away.
std::atomic<CanManager*> g_canManager{nullptr};

// Translations are looked up under the context "CKelto", so changing that word detaches every
// string here from its catalogue entry. Qt returns the source text when there is no translation.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKelto", text);
}

// The steady clock counts from an arbitrary origin, so a single value means nothing; compare
// differences only, and do not store one for a later run.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "Connecting to Multi-Application Control..." goes to the log once per run
// from the connection step.
std::atomic<bool> g_connectLogged{false};

} // namespace

// ----- Modules ----------------------------------------------------------

void CKeltoModule::SetRowCount(int rows)
{
    // The cap keeps the count within m_rowSensorTypes: -3 becomes 0 and 300 becomes 214.
    m_rowCount = rows < 0 ? 0 : (rows > kMaxRows ? kMaxRows : rows);
}

// The bound is the array, not m_rowCount, so a type may be stored before the row count is known.
// Rows outside 0..213 are ignored.
void CKeltoModule::SetRowSensorType(int row, int type)
{
    if (row >= 0 && row < kMaxRows)
        m_rowSensorTypes[row] = type;
}

// An invalid row gives 0, which is also the initial value of a valid row, so the caller cannot
// tell the two apart.
int CKeltoModule::GetRowSensorType(int row) const
{
    return row >= 0 && row < kMaxRows ? m_rowSensorTypes[row] : 0;
}

int CKeltoModule::CountSensorTypeOneRows() const
{
    int n = 0;
    // m_rowCount is a public member that can be written without SetRowCount, hence the second
    // bound on the array size.
    for (int i = 0; i < m_rowCount && i < kMaxRows; ++i)
        if (m_rowSensorTypes[i] == 1)
            ++n;
    return n;
}

// Keeps one entry for each DDI by overwriting in place, so repeated reports do not grow the list.
// The figures are stored as given; GetCapability clamps them when they are read.
void CKeltoModule::SetCapability(int ddi, int count, int first, int max)
{
    for (SCapability& c : m_capabilities) {
        if (c.ddi == ddi) {
            c.count = count;
            c.first = first;
            c.max = max;
            return;
        }
    }
    m_capabilities.push_back({ddi, count, first, max});
}

// Also decides what GetCapability lets through: a DDI that is not listed here has the limit 0, so
// all its figures read as 0.
int CKeltoModule::CapabilityLimit(int ddi)
{
    switch (ddi) {
    case 0xE406: return 214;
    case 0xE407: return 5;
    case 0xE408: return 2;
    case 0xE40A: return 3;
    case 0xE40B: return 4;
    case 0xE40C: return 24;
    case 0xE40D: return 6;
    case 0xE40E:
    case 0xE40F: return 7;
    default: return 0;
    }
}

bool CKeltoModule::GetCapability(int ddi, int& count, int& first, int& max) const
{
    count = first = max = 0;
    const int limit = CapabilityLimit(ddi);
    // The test for 255 has to come before the limit. For 0xE406 (limit 214) a stored 230 reads as
    // 214, but 255 reads as 0; with the limit applied first it would have become 214 rows.
    auto clamp = [limit](int v) { return v == 255 || v < 0 ? 0 : (v > limit ? limit : v); };
    for (const SCapability& c : m_capabilities) {
        if (c.ddi == ddi) {
            count = clamp(c.count);
            first = clamp(c.first);
            max = clamp(c.max);
            return true;
        }
    }
    return false;
}

// ----- Construction -------------------------------------------------------

CKelto::CKelto(CanRemoteDevice* pWSMT, Clock clock)
    : CPDController(3), m_clock(clock ? std::move(clock) : Clock(&SteadyMs)), m_pWSMT(pWSMT)
{
    // One reading seeds all the timers, so the elapsed-time tests start from the moment of
    // construction and not from 0, which would make every interval look long expired.
    const std::int64_t now = m_clock();
    m_createdMs = now;
    m_nextActionTime = now;
    m_timeoutCheckTime = now;
    m_heartbeatTime = now;
    m_lastCanTime = now;
    m_lastCommsTime = now;
    m_configEndTime = now;
    m_gpsCycleTime = now;
    m_fixTime = now;
    m_addressClaimTime = now;

    CKeltoConfig config;
    for (int i = 0; i < kChannelCount; ++i) {
        m_channels[i].m_channelIndex = i;
        m_channels[i].SetName(config.IsChannelMonitorOnly(i) ? Tr("MONITOR") : QString("CH %1").arg(i + 1));
    }
    for (int i = 0; i < kChannelCount; ++i) {
        m_layerSources[i] = std::make_unique<CSectionLayout>();
        m_switchControllers[i] = std::make_unique<CSectionSwitchController>();
    }
    // Has to run before the first configuration pass, because the flag decides whether that pass
    // writes to the master at all.
    LoadMasterReset();
    m_masterSwitch.m_connected = config.IsMasterSwitchEnabled();
    CProgramLog::Log(eLogInfo, "Connecting to Multi-Application Control...");
    CProgramLog::Log(eLogInfo, "In flight size:%d", 5);
}

// The layouts are owned by unique_ptr members, which are destroyed after this body has run, so the
// pointers given to ForgetSource still refer to living objects. The reset flag is then saved for
// the next manager to load.
CKelto::~CKelto()
{
    // The coverage recording lets go of the channels' layouts first.
    if (CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance())
        for (auto& layout : m_layerSources)
            coverage->ForgetSource(layout.get());
    StoreMasterReset(m_masterReset);
}

// Without a working-sets node in the settings the flag keeps its present value.
void CKelto::LoadMasterReset()
{
    CKeltoConfig config;
    if (ConfigItem* node = config.GetWorkingSetsNode())
        m_masterReset = node->getBool("master_reset", false);
}

void CKelto::StoreMasterReset(bool reset)
{
    CKeltoConfig config;
    if (ConfigItem* node = config.GetWorkingSetsNode())
        node->setBool("master_reset", reset);
}

// ----- Finding the master ---------------------------------------------------

CanRemoteDevice* CKelto::FindMaster(CanManager* manager)
{
    if (!manager)
        return nullptr;
    // The vehicle system is the outer loop, so it outweighs the bus: a device of system 4 on bus 0
    // is chosen before one of system 5 on bus 1. The bus order only decides between devices of the
    // same system.
    for (std::uint32_t system : {4u, 5u, 6u}) {
        for (int bus = CanManager::kBusCount - 1; bus >= 0; --bus) {
            CanPort* port = manager->GetPort(bus);
            if (!port)
                continue;
            for (CanRemoteDevice* device : port->GetDevices())
                if (device && device->GetManufacturer() == 15 && device->GetFunction() == 128 &&
                    device->GetVehicleSystem() == system)
                    return device;
        }
    }
    return nullptr;
}

CanRemoteDevice* CKelto::FindMaster()
{
    return FindMaster(GetCanManager());
}

void CKelto::SetCanManager(CanManager* manager)
{
    g_canManager.store(manager);
}

CanManager* CKelto::GetCanManager()
{
    return g_canManager.load();
}

// ----- Controller interface --------------------------------------------------

bool CKelto::IsReady()
{
    return m_pWSMT && m_pWSMT->IsOnline();
}

int CKelto::GetConfiguredChannelCount()
{
    int n = 0;
    const int count = GetChannelCount();
    // The model gives the channel count; the second bound keeps the index inside m_channels
    // whatever the model says.
    for (int i = 0; i < count && i < kChannelCount; ++i)
        if (m_channels[i].GetType() != ProductKinds::eChannelNone)
            ++n;
    return n;
}

// The detailed flags are dropped here; callers learn only whether the check passed.
bool CKelto::HasValidConfiguration()
{
    CKeltoConfig config;
    unsigned short flags = 0;
    return config.CheckConfiguration(flags);
}

// Starts the period of 20 seconds in which CheckTimeouts keeps a lost connection quiet.
void CKelto::FirmwareUploadStopped()
{
    m_fwUploadStopped = true;
    m_fwUploadStopTime = m_clock();
}

// The renewal flag is cleared so that a renewal left over from an earlier upload does not stay due
// during this one.
void CKelto::OnFirmwareUploadStart()
{
    StopSubscriptions();
    m_renewSubscriptions = false;
    m_firmwareUploading = true;
    CProgramLog::Log(eLogDebug, "Kelto: start firmware upload.");
}

// Subscriptions are not restarted here. The flag and its time stamp only mark a renewal as due,
// for whoever polls IsSubscriptionRenewalDue.
void CKelto::OnFirmwareUploadStop()
{
    FirmwareUploadStopped();
    m_renewSubscriptions = true;
    m_renewalRequestedMs = m_clock();
    m_firmwareUploading = false;
    CProgramLog::Log(eLogDebug, "Kelto: stop firmware upload.");
}

// ----- Connection -----------------------------------------------------------

void CKelto::Connect()
{
    const std::int64_t now = m_clock();
    // Update calls this on every pass while there is no master; this test limits the search to one
    // try in 2000 ms.
    if (now < m_nextActionTime)
        return;
    CanRemoteDevice* master = FindMaster();
    {
        // Other threads may read the master pointer under the mutex, so it is changed under it.
        // The device calls below are made after the lock is released.
        CKeltoLocker guard(m_mutex);
        m_pWSMT = master;
    }
    if (master) {
        master->RequestAddressClaim();
        if (!g_connectLogged.exchange(true))
            CProgramLog::Log(eLogInfo, "Connecting to Multi-Application Control...");
        if (!m_pVTDevice && master->GetPort())
            m_pVTDevice = master->GetPort()->FindDevice(kVtAddress);
    } else if (CanManager* manager = GetCanManager()) {
        manager->RequestAddressClaims();
    }
    ResumeReceiving();
    // Whatever was exchanged before is void for a newly found master, so the whole sequence starts
    // again from reset.
    m_commsState = eStateReset;
    m_nextActionTime = now + 2000;
}

void CKelto::ResumeReceiving()
{
    // A (re)connection takes messages again, unless the plugin holds a
    // pause: that one ends only with the plugin's resume request.
    int mode = eReceiveResumeAsked;
    // Only the value 2 (resume asked) is turned into 3 (running). With 0 or 1 the exchange fails
    // and the pause stays; the value it then writes into mode is not used. A plain store would end
    // a pause the plugin still holds.
    m_receiveMode.compare_exchange_strong(mode, eReceiveRunning);
}

// The order matters: messages are received before the state machine and the timeout check, so both
// judge by what has just arrived.
void CKelto::Update()
{
    const std::int64_t start = m_clock();
    if (!m_pWSMT) {
        Connect();
        return;
    }
    // The pointer is kept while the master is offline, so Connect is not used again for it. One
    // address claim is requested each second until the device is online, and the state machine
    // stands still meanwhile.
    if (!m_pWSMT->IsOnline()) {
        if (start >= m_nextActionTime) {
            m_pWSMT->RequestAddressClaim();
            m_nextActionTime = start + 1000;
        }
        return;
    }
    const std::int64_t t0 = m_clock();
    ReceiveMessages();
    const std::int64_t t1 = m_clock();
    RunStateMachine(t0, t1);
    const std::int64_t t2 = m_clock();
    // CheckTimeouts moves this stamp only in states above eStateIdentify. Before that, once 500 ms
    // have passed, the check runs on every pass.
    if (t2 - m_timeoutCheckTime > 500)
        CheckTimeouts();
    // The three figures logged are the time before reception, the reception itself, and the state
    // machine together with the timeout check.
    const std::int64_t end = m_clock();
    if (end - start > 50)
        CProgramLog::Log(eLogDebug, "long Kelto update %dms!! (%d+%d+%d)", static_cast<int>(end - start),
                         static_cast<int>(t0 - start), static_cast<int>(t1 - t0), static_cast<int>(end - t1));
}

// Does at most one step per call and does not wait; t0 and t1 are the times just before and after
// reception. Identification and the module states have no exit here: they are left when a value
// handler sets the next state through SetCommsState.
void CKelto::RunStateMachine(std::int64_t t0, std::int64_t t1)
{
    switch (m_commsState) {
    case eStateReset:
        m_commsTimeout = 6;
        // Restarts both silence timers, so that the time spent offline is not counted against the
        // new connection.
        m_lastCommsTime = t0;
        m_lastCanTime = t0;
        ResumeReceiving();
        m_lastPhase = 0;
        m_subscriptionState = eSubscriptionsInitial;
        {
            // Requests and a pending long command belong to the connection that ended; left in
            // place, they would mix with the new exchange.
            CKeltoLocker guard(m_mutex);
            ClearRequestQueue();
            m_longCommandPending = false;
        }
        // A time 10 s in the past makes the identification below send its first request in this
        // same pass. Later ones follow every 3000 ms.
        m_nextActionTime = t0 - 10000;
        m_commsState = eStateIdentify;
        [[fallthrough]];
    case eStateIdentify:
        if (m_clock() >= m_nextActionTime) {
            if (m_commsState == eStateIdentify)
                if (CanManager* manager = GetCanManager())
                    manager->RequestAddressClaims();
            {
                CKeltoLocker guard(m_mutex);
                RequestDDI(SProcessDataMessage::eSystemElement, 216, 0xF206);
            }
            m_nextActionTime = t1 + 3000;
        }
        break;
    case eStateModuleCount:
        // m_lastPhase makes the entry steps run once, although the state is visited on every pass
        // until the reports have come in.
        if (m_lastPhase != eStateModuleCount) {
            {
                CKeltoLocker guard(m_mutex);
                if (!m_checkList.empty())
                    CProgramLog::Log(eLogDebug, "Clearing check list of %d entries.",
                                     static_cast<int>(m_checkList.size()));
                ClearCheckList();
                DropFrontRequest();
            }
            m_lastPhase = eStateModuleCount;
            BeginConfiguration();
        }
        break;
    case eStateModuleReports:
        if (m_lastPhase != eStateModuleReports) {
            m_lastPhase = eStateModuleReports;
            RequestModuleCapabilities();
        }
        break;
    case eStateWrite1: {
        // Forgetting the phase lets the module states run their entry steps again if the sequence
        // returns to them.
        m_lastPhase = 0;
        // After a master reset the three writes are skipped but their states are still passed
        // through, so the sequence ends in FinishConfiguration all the same.
        if (!m_masterReset) {
            const std::int64_t before = m_clock();
            ConfigWriteModules();
            m_phaseTimes[0] = m_clock() - before;
            CKeltoLocker guard(m_mutex);
            CProgramLog::Log(eLogDebug, "Kelto config write1 %d, %d", static_cast<int>(m_phaseTimes[0]),
                             static_cast<int>(m_checkList.size()));
            RestartCheckListTimers();
        } else {
            CProgramLog::Log(eLogDebug, "Master has been reset. Kelto config will not be sent.");
        }
        m_commsState = eStateWrite2;
        m_nextActionTime = t0;
        m_lastLoggedCheckListSize = 0;
        break;
    }
    case eStateWrite2:
    case eStateWrite3:
    case eStateFinish: {
        int listed = 0;
        {
            // The size is copied under the lock and used after it; the write functions below are
            // called without the mutex held.
            CKeltoLocker guard(m_mutex);
            listed = static_cast<int>(m_checkList.size());
        }
        // Holds the next phase back until the sets of the previous one are nearly all confirmed or
        // given up. With 12 sets listed the state waits; with 9 it goes on. The count is logged
        // only when it changes.
        if (listed > 9) {
            if (listed != m_lastLoggedCheckListSize) {
                CProgramLog::Log(eLogDebug, "sending Config %d left", listed);
                m_lastLoggedCheckListSize = listed;
            }
            m_nextActionTime = t0;
            break;
        }
        if (m_commsState == eStateFinish) {
            FinishConfiguration(t0);
            break;
        }
        // Write2 and Write3 share this code: the first sends the channels and leads to Write3, the
        // second sends the system settings and leads to eStateFinish.
        const bool channels = m_commsState == eStateWrite2;
        if (!m_masterReset) {
            const std::int64_t before = m_clock();
            if (channels)
                ConfigWriteChannels();
            else
                ConfigWriteSystem();
            const std::int64_t took = m_clock() - before;
            m_phaseTimes[channels ? 1 : 2] = took;
            CKeltoLocker guard(m_mutex);
            CProgramLog::Log(eLogDebug, channels ? "Kelto config write2 %d, %d" : "Kelto config write3 %d, %d",
                             static_cast<int>(took), static_cast<int>(m_checkList.size()));
            RestartCheckListTimers();
        }
        m_commsState = channels ? eStateWrite3 : eStateFinish;
        m_nextActionTime = t0;
        break;
    }
    case eStateAutoConfig:
        break;
    case eStateRunning:
        m_nextActionTime = t0;
        {
            int code = 255;
            double speed = 0.0;
            double distance = 0.0;
            {
                // The values are copied here because SendGPSSpeed takes the mutex itself; calling
                // it inside this scope would deadlock.
                CKeltoLocker guard(m_mutex);
                code = m_activeSpeedSource == 1 ? m_groundSpeedSources.primary.speedSource
                                                : m_groundSpeedSources.secondary.speedSource;
                speed = m_gpsSpeed;
                distance = m_gpsDistance;
            }
            if (code == 5)
                SendGPSSpeed(speed, distance);
        }
        // A burst of row states that stopped short (100 ms of silence) or
        // keeps coming (1 s after its first): the last row is asked again.
        if (m_rowRecheck && (t0 - m_rowRecheckTime > 100 || t0 - m_rowRecheckStart > 1000)) {
            CKeltoLocker guard(m_mutex);
            // Rows are numbered from 1 in the request, so the row count names the last row.
            RequestDDI(SProcessDataMessage::eRowElement, GetRowCount(), 0xE300);
            m_rowRecheck = false;
        }
        break;
    default:
        break;
    }
}

// Runs once per configuration, when the check list has drained to 9 or fewer. The readback is left
// out after a master reset, since nothing was written that could be compared.
void CKelto::FinishConfiguration(std::int64_t t0)
{
    const std::int64_t before = m_clock();
    ConfigEnd();
    if (!m_masterReset)
        RequestConfigurationReadback();
    StartSubscriptions();
    RequestInitialValues();
    m_phaseTimes[3] = m_clock() - before;
    CProgramLog::Log(eLogDebug, "Kelto config end %d+%d+%d+%d", static_cast<int>(m_phaseTimes[0]),
                     static_cast<int>(m_phaseTimes[1]), static_cast<int>(m_phaseTimes[2]),
                     static_cast<int>(m_phaseTimes[3]));
    m_commsState = eStateRunning;
    if (m_masterReset) {
        PublishBox(2, Tr("Master Was Reset!"),
                   Tr("The WSMT has been reset and the current working set configuration cleared.") + "<br><br>"
                       + Tr("Please select the Setup option to reconfigure ") + " " + "Multi-Application Control"
                       + ". " + Tr("Be sure to do an Auto-Config to detect the attached modules."));
        // Clears only the stored flag. The one in memory stays set until CheckTimeouts drops it 15
        // s after this configuration has ended.
        StoreMasterReset(false);
    }
    g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(eBoxSetupClose), 0));
    PublishRefresh();
    {
        // The lock covers just the time stamp, because SendHeartbeat takes the same mutex.
        CKeltoLocker guard(m_mutex);
        m_heartbeatTime = t0;
    }
    SendHeartbeat();
    m_configEndTime = m_clock();
    m_nextActionTime = t0;
}

// Three jobs in one: the periodic work of a live connection, the detection of a dead one, and a
// late search for the tractor ECU and the VT display while all is well.
void CKelto::CheckTimeouts()
{
    const std::int64_t now = m_clock();
    if (m_commsState > eStateIdentify) {
        m_timeoutCheckTime = now;
        SendHeartbeat();
        if (m_commsState == eStateRunning) {
            if (m_diagnosticsMode)
                PollDiagnostics();
            // Until this flag falls, another pass through the configuration would skip its writes.
            if (m_masterReset && now - m_configEndTime > 15000)
                m_masterReset = false;
        }
    }
    // Needs an active connection, so one loss is reported once: m_commsActive is cleared below.
    // The limit is in seconds; reset sets it to 6, so more than 6000 ms of silence counts as lost.
    if (m_commsActive && m_commsState != eStateReset && now - m_lastCommsTime > m_commsTimeout * 1000) {
        CProgramLog::Log(eLogError, "*** WSMT comms timeout *** (last comms %ds ago)",
                         static_cast<int>((now - m_lastCommsTime) / 1000));
        m_commsState = eStateReset;
        int kind = CCommsStateEvent::eMasterSilent;
        // Tells two failures apart: the master alone is silent, or no CAN traffic has been seen
        // for the same time either.
        if (now - m_lastCanTime > m_commsTimeout * 1000) {
            CProgramLog::Log(eLogError, "*** WSMT CAN timeout ***");
            kind = CCommsStateEvent::eNoCan;
        }
        // Marking the device offline sends the next Update into its address-claim branch, and
        // setting m_nextActionTime to now lets the first claim go out without delay.
        if (m_pWSMT)
            m_pWSMT->SetOnline(false);
        m_nextActionTime = now;
        m_commsActive = false;
        CMasterSwitchEvent* masterSwitch = nullptr;
        {
            // Rates, flow and the master switch go to zero or off so the last values do not stay
            // on display as if current. The event copies the switch under the lock and is posted
            // after it.
            CKeltoLocker guard(m_mutex);
            const int count = GetChannelCount();
            for (int i = 0; i < count && i < kChannelCount; ++i) {
                if (m_channels[i].GetType() == ProductKinds::eChannelNone)
                    continue;
                m_channels[i].SetTargetRate(0.0);
                m_channels[i].SetActualRate(0.0);
                m_channels[i].SetActualFlow(0.0);
            }
            m_masterSwitch.m_on = false;
            masterSwitch = new CMasterSwitchEvent(m_masterSwitch);
        }
        PostEvent(masterSwitch);
        // Silence is expected after a firmware upload. If the upload stopped 10 s ago no event is
        // posted; after more than 20 s the exception ends, the firmware check state returns to -1
        // and the loss is reported as usual.
        if (m_fwUploadStopped && now - m_fwUploadStopTime > 20000) {
            m_fwUploadStopped = false;
            m_fwCheckState = -1;
        }
        if (!m_fwUploadStopped) {
            PostEvent(new CCommsStateEvent(kind));
            PostEvent(new CKeltoEvent(eKeltoStateChanged));
        }
    } else if (m_pWSMT) {
        // These devices may appear on the bus later than the master, so the search is repeated
        // until each is found. The VT warning is shown once per manager.
        CanPort* port = m_pWSMT->GetPort();
        if (!m_pTECU && port)
            m_pTECU = port->FindDevice(kTecuAddress);
        if (!m_pVTDevice && port)
            m_pVTDevice = port->FindDevice(kVtAddress);
        if (m_pVTDevice && !m_vtWarningShown) {
            PublishBox(3, Tr("Intelli-Ag VT Display detected!"),
                       Tr("This can interfere with KVD operation and is not supported."));
            m_vtWarningShown = true;
        }
    }
    CKeltoLocker guard(m_mutex);
    if (m_masterResetPending && m_masterResetJustSent && now - m_masterResetTime > 1500) {
        m_masterResetJustSent = false;
        m_masterResetTime = 0;
    }
}

// ----- Messages to the windows ---------------------------------------------

void CKelto::PublishBox(int icon, const QString& heading, const QString& text, int id)
{
    // A negative id leaves the request's own id untouched; pass one when the box has to be
    // recognised or closed later.
    SMessageBoxRequest request(icon, heading, text, QString(), QString(), QString(), 0, 0);
    if (id >= 0)
        request.SetID(id);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

void CKelto::PublishRefresh()
{
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}

void CKelto::PostNotification(int id, const QString& text)
{
    PostEvent(new CNotificationEvent(id, QString(text)));
}

// ----- Model ---------------------------------------------------------------

int CKelto::GetModuleCount() const
{
    int n = 0;
    // Counts the unbroken run from index 0: with modules 0, 1 and 3 present the result is 2. Code
    // that loops up to this count therefore does not reach a module behind a gap.
    while (n < kModuleCount && m_modules[n].IsPresent())
        ++n;
    return n;
}

// On false, out is left as it was. GetModuleRecord below differs: it also returns the record of a
// module that is not present.
bool CKelto::GetModule(int index, CKeltoModule& out) const
{
    if (index < 0 || index >= kModuleCount || !m_modules[index].IsPresent())
        return false;
    out = m_modules[index];
    return true;
}

CKeltoModule* CKelto::GetModuleRecord(int index)
{
    return index >= 0 && index < kModuleCount ? &m_modules[index] : nullptr;
}

// Searches the whole array, so the master module is found even behind a gap that ends
// GetModuleCount.
const CKeltoModule* CKelto::GetMasterModule() const
{
    for (const CKeltoModule& m : m_modules)
        if (m.m_type == 0)
            return &m;
    return nullptr;
}

int CKelto::GetRowCount() const
{
    // Every row path shares this one cap: the manager holds kRowCount rows.
    int rows = 0;
    const int modules = GetModuleCount();
    for (int i = 0; i < modules; ++i)
        rows += m_modules[i].m_rowCount;
    // Two modules of 120 rows each give 240, which is returned as 214.
    return rows > kRowCount ? kRowCount : rows;
}

int CKelto::GetSensorTypeOneRowCount() const
{
    int rows = 0;
    const int modules = GetModuleCount();
    for (int i = 0; i < modules; ++i)
        rows += m_modules[i].CountSensorTypeOneRows();
    return rows;
}

int CKelto::GetHopperCount() const
{
    int n = 0;
    for (const SKeltoHopper& h : m_hoppers)
        if (h.m_present)
            ++n;
    return n;
}

// A wrong index falls back to entry 0 so that a reference can be returned at all; check the index
// first where the difference matters. The same holds for the other getters that return a
// reference. It refers to the live record, not to a copy.
const SKeltoHopper& CKelto::GetHopper(int index) const
{
    return index >= 0 && index < kHopperCount ? m_hoppers[index] : m_hoppers[0];
}

int CKelto::GetRPMSensorCount() const
{
    int n = 0;
    for (const SKeltoRpmSensor& s : m_rpmSensors)
        if (s.m_present)
            ++n;
    return n;
}

const SKeltoRpmSensor& CKelto::GetRPMSensor(int index) const
{
    return index >= 0 && index < kRpmSensorCount ? m_rpmSensors[index] : m_rpmSensors[0];
}

int CKelto::GetPressureSensorCount() const
{
    int n = 0;
    for (const SKeltoPressureSensor& s : m_pressureSensors)
        if (s.m_present)
            ++n;
    return n;
}

const SKeltoPressureSensor& CKelto::GetPressureSensor(int index) const
{
    return index >= 0 && index < kPressureSensorCount ? m_pressureSensors[index] : m_pressureSensors[0];
}

int CKelto::GetLiquidPressureCount() const
{
    int n = 0;
    for (const CLiquidPressureSensor& s : m_liquidPressureSensors)
        if (s.IsPresent())
            ++n;
    return n;
}

const CLiquidPressureSensor& CKelto::GetLiquidPressureSensor(int index) const
{
    return index >= 0 && index < kLiquidPressureSensorCount ? m_liquidPressureSensors[index]
                                                            : m_liquidPressureSensors[0];
}

// Turns a sensor index into its position among the installed sensors. With sensors 0 and 2
// installed, index 2 gives 1 and index 1 gives -1.
int CKelto::GetLiquidPressureOrdinal(int sensorIndex) const
{
    PELVAN_ASSERT(sensorIndex < (4));
    if (sensorIndex < 0 || sensorIndex >= kLiquidPressureSensorCount
        || !m_liquidPressureSensors[sensorIndex].IsPresent())
        return -1;
    int ordinal = 0;
    for (int i = 0; i < sensorIndex; ++i)
        if (m_liquidPressureSensors[i].IsPresent())
            ++ordinal;
    return ordinal;
}

// Adds one figure over a single module, or over all reported modules when module is -1. which
// selects the count (0) or the maximum (1); any other value gives 0, as do an unknown kind and an
// invalid module.
int CKelto::SumModuleCapability(int module, int kind, int which) const
{
    static const int kDdis[9] = {0xE406, 0xE407, 0xE408, 0xE40A, 0xE40B, 0xE40C, 0xE40D, 0xE40E, 0xE40F};
    if (kind < 0 || kind > 8)
        return 0;
    int first = module;
    int last = module;
    if (module == -1) {
        first = 0;
        // m_moduleCount starts at 255 until a count is set, so it is limited here again;
        // unlimited, the loop would run past the array. With a count of 0, last is -1 and the sum
        // is 0.
        last = (m_moduleCount > kModuleCount ? kModuleCount : m_moduleCount) - 1;
    }
    if (first < 0 || last >= kModuleCount)
        return 0;
    int sum = 0;
    for (int i = first; i <= last; ++i) {
        int count = 0, firstItem = 0, max = 0;
        m_modules[i].GetCapability(kDdis[kind], count, firstItem, max);
        sum += which == 0 ? count : (which == 1 ? max : 0);
    }
    return sum;
}

const SKeltoRow& CKelto::GetRow(int index) const
{
    return index >= 0 && index < kRowCount ? m_rows[index] : m_rows[0];
}

void CKelto::SetReportedModuleCount(int count)
{
    m_moduleCount = count < 0 ? 0 : (count > kModuleCount ? kModuleCount : count);
}

void CKelto::SetModuleRowCount(int module, int rows)
{
    if (module >= 0 && module < kModuleCount)
        m_modules[module].SetRowCount(rows);
}

// The count goes into the current module's record as given, while the hoppers are marked from the
// front: 3 marks hoppers 0 to 2, and anything above 5 marks all five. With no current module (-1)
// only the marks change. The two setters below work the same way.
void CKelto::SetHopperCount(int count)
{
    if (CKeltoModule* m = GetModuleRecord(m_currentModule))
        m->m_hopperCount = count;
    for (int i = 0; i < kHopperCount; ++i)
        m_hoppers[i].m_present = i < count;
}

void CKelto::SetRPMSensorCount(int count)
{
    if (CKeltoModule* m = GetModuleRecord(m_currentModule))
        m->m_rpmSensorCount = count;
    for (int i = 0; i < kRpmSensorCount; ++i)
        m_rpmSensors[i].m_present = i < count;
}

void CKelto::SetPressureSensorCount(int count)
{
    if (CKeltoModule* m = GetModuleRecord(m_currentModule))
        m->m_pressureSensorCount = count;
    for (int i = 0; i < kPressureSensorCount; ++i)
        m_pressureSensors[i].m_present = i < count;
}

void CKelto::SetLiquidPressureAssigned(int sensor, bool assigned)
{
    if (sensor < 0 || sensor >= kLiquidPressureSensorCount)
        return;
    m_liquidPressureSensors[sensor].m_assigned = assigned;
    // Counting afresh, instead of adding or subtracting one, keeps the total right when the same
    // sensor is assigned twice.
    int n = 0;
    for (const CLiquidPressureSensor& s : m_liquidPressureSensors)
        if (s.m_assigned)
            ++n;
    if (CKeltoModule* m = GetModuleRecord(m_currentModule))
        m->m_liquidPressureCount = n;
}

// The range code decides whether the sensor counts as installed; the assigned mark is not touched.
// The casts cut off any fraction, so an alarm of 12.9 is kept as 12.
void CKelto::SetLiquidPressureValues(int sensor, const SLiquidPressureSensorSettings& settings)
{
    if (sensor < 0 || sensor >= kLiquidPressureSensorCount)
        return;
    CLiquidPressureSensor& s = m_liquidPressureSensors[sensor];
    s.m_range = settings.range;
    s.m_highAlarm = static_cast<int>(settings.highAlarm);
    s.m_lowAlarm = static_cast<int>(settings.lowAlarm);
    s.m_highAlarmDelay = static_cast<int>(settings.highAlarmDelay);
    s.m_lowAlarmDelay = static_cast<int>(settings.lowAlarmDelay);
}

void CKelto::SetAppliedRateChannel(bool enabled, int channel)
{
    m_appliedRateEnabled = enabled;
    // Switching off forgets the channel, so -1 goes with the disabled state whatever the caller
    // passed.
    m_appliedRateChannel = enabled ? channel : -1;
}

// Positions count from 1, array entries from 0. The lock spans the swap and SetDDI, which expects
// its caller to hold it, so the caller of MoveModule must not.
void CKelto::MoveModule(int from, int to)
{
    if (from == to || from < 1 || to < 1 || from > kModuleCount || to > kModuleCount)
        return;
    CKeltoLocker guard(m_mutex);
    std::swap(m_modules[from - 1], m_modules[to - 1]);
    if (m_currentModule == from - 1)
        m_currentModule = to - 1;
    else if (m_currentModule == to - 1)
        m_currentModule += to < from ? 1 : -1;
    SetDDI(SProcessDataMessage::eModuleElement, from, 0xE405, static_cast<std::uint32_t>(to));
}

// Once the roles are fixed for this manager their stored value is returned; before that the
// settings are read on each call, so the answer follows edits. HasMonitorChannel does the same.
bool CKelto::HasControlledChannel()
{
    if (m_channelRolesSet)
        return m_hasControlChannels;
    CKeltoConfig config;
    for (int i = 0; i < kChannelCount; ++i) {
        const int type = config.GetChannelMaterialType(i);
        if (!config.IsChannelMonitorOnly(i) && type >= 0 && type <= 5)
            return true;
    }
    return false;
}

bool CKelto::HasMonitorChannel()
{
    if (m_channelRolesSet)
        return m_validMonitorChannel;
    CKeltoConfig config;
    for (int i = 0; i < kChannelCount; ++i)
        if (config.IsChannelMonitorOnly(i) && config.GetChannelMaterialType(i) >= 0)
            return true;
    return false;
}

int CKelto::GetWorkState() const
{
    // The reported work state counts only while the first external switch has status 1; otherwise
    // the result is 2, whatever m_workState last held.
    return m_externalSwitchStatus[0] == 1 ? m_workState : 2;
}

bool CKelto::IsMasterSwitchMissing() const
{
    return !m_masterSwitch.m_connected && m_workState == 1;
}

bool CKelto::AllChannelsOff()
{
    // The channels that have a product, wherever they sit among the four
    // (not simply the first so many of them).
    int configured = 0;
    const int count = GetChannelCount();
    for (int i = 0; i < count && i < kChannelCount; ++i) {
        if (m_channels[i].GetType() == ProductKinds::eChannelNone)
            continue;
        ++configured;
        if (m_channels[i].m_on)
            return false;
    }
    // Without a single configured channel the answer is false, so an empty setup is not taken for
    // one that is switched off.
    return configured > 0;
}

void CKelto::ShowAllChannelsOff()
{
    PublishBox(2, Tr("All available channel(s) are turned Off. Please turn on channel(s)"), QString(),
               eBoxAllChannelsOff);
    m_allChannelsOffShown = true;
}

// Lists the set bits counted from 1: the mask 0x15 gives "1, 3, 5", and 0 gives an empty string.
QString CKelto::FormatBitList(std::uint32_t mask)
{
    QString text;
    for (int bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            if (!text.isEmpty())
                text += ", ";
            text += QString::number(bit + 1);
        }
    }
    return text;
}
