/*
 * Runs the blade control of one levelling blade: it finds the CAN valve module and has the
 * operator confirm it, compares GPS height with the design surface and sends the valve a
 * percentage. NewPosition brings in fixes, and Update is the cycle that advances the module
 * search, services the module and acts on new samples. The primary controller makes the module
 * slot and runs the search; a further blade is handed that slot and commands valve 1 of the same
 * module. Setup comes first, and Configure only parks settings that a later Update takes over. A
 * calibration goes through create, start, repeated steps and delete, and while m_calibrating is
 * set Update gives no blade commands.
 */
#include "plugins/GDControl/GDController.h"

#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDCalibration.h"
#include "plugins/GDControl/VMCATMT.h"
#include "plugins/GDControl/VMRX650.h"
#include "plugins/GDControl/VMRX655.h"
#include "plugins/GDControl/VMRX660.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "utilities/Configuration.h"
#include "utilities/Filter.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The finder in force until SetPortFinder installs another; with it the primary's Setup finds no
// port and returns false.
CanPort* NoPort(int)
{
    return nullptr;
}

// Never holds null, because SetPortFinder puts NoPort in its place. Setup can therefore call the
// loaded pointer without a test.
std::atomic<CGDController::PortFinder> g_portFinder{&NoPort};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGDController", text);
}

// NaN, infinity, kNoHeight and anything above it are no height. There is no lower limit, so a
// caller with a signed value that may be hugely negative must pass its magnitude, as
// GetHeightError does.
bool IsHeight(double value)
{
    return std::isfinite(value) && value < CGDController::kNoHeight;
}

} // namespace

// ---- GPS state

// What the calibration takes for a gap is what gives no velocities here.
static_assert(CGDGpsState::kLongestInterval == CGDCalibrationBase::kGapSeconds);

CGDGpsState::CGDGpsState() : m_filter(std::make_unique<CMovingAverageFilter>(kFilterLength))
{
    m_filter->Fill(0.0f);
}

CGDGpsState::~CGDGpsState() = default;

// Moves the current sample to the previous one and derives the speeds from the pair. An altitude
// gain of 0.02 over 0.1 s gives a vertical velocity of 0.2. The first sample, a repeated or
// backward time stamp, and a gap beyond kLongestInterval have no usable interval and give zero
// speeds.
void CGDGpsState::AddSample(const SGPSData& fix)
{
    m_previous = m_current;
    m_hasPrevious = m_hasCurrent;
    m_hasCurrent = true;
    const ENUPoint enu = fix.m_Position.GetENU();
    m_current.east = enu.east;
    m_current.north = enu.north;
    m_current.up = enu.up;
    m_current.vdop = fix.m_VDOP;
    m_current.satellites = fix.m_NumSatellites;
    m_current.altitude = fix.m_Position.GetLLA().altitude;
    // A local fix without its geodetic form: its height from the plane.
    if (!IsHeight(m_current.altitude))
        m_current.altitude = CDesignSurface::AltitudeOf(enu.east, enu.north, enu.up);
    m_current.time = fix.m_Time;
    m_current.position = fix.m_Position;
    m_current.quality = fix.m_GPSQuality;
    // On the first sample this subtracts an unset previous time; the result has no effect on the
    // speeds because m_hasPrevious is tested along with it.
    m_dt = m_current.time - m_previous.time;
    if (m_hasPrevious && m_dt > 0.0 && m_dt <= kLongestInterval) {
        m_verticalVelocity = (m_current.altitude - m_previous.altitude) / m_dt;
        m_averagedVerticalVelocity = m_filter->Apply(static_cast<float>(m_verticalVelocity));
        m_horizontalSpeed = m_current.position.DistanceTo(m_previous.position) / m_dt;
        // A distance that cannot be computed counts as standing still, so NaN does not spread into
        // later decisions about movement.
        if (!std::isfinite(m_horizontalSpeed))
            m_horizontalSpeed = 0.0;
    } else {
        m_verticalVelocity = 0.0;
        m_averagedVerticalVelocity = 0.0;
        m_horizontalSpeed = 0.0;
        // Speeds from before the gap must not weigh on the average after it, so the whole window
        // goes back to zero.
        m_filter->Fill(0.0f);
    }
    {
        // The four coordinates change together under the lock. A reader on another thread that
        // copies the place gets the values of one sample, not the east of one fix with the
        // altitude of the next.
        QMutexLocker guard(&m_placeLock);
        m_place = {m_current.east, m_current.north, m_current.up, m_current.altitude};
    }
    // The flag and the sequence number change after the place is stored, so whoever notices them
    // finds the place of this sample or a newer one.
    m_newSample.store(true);
    m_staleCounter = 0;
    m_sequence.fetch_add(1);
}

// ---- controller

CGDController::CGDController(Clock clock)
    : m_clock(clock ? clock : &CValveModule::DefaultClock), m_gpsState(std::make_unique<CGDGpsState>())
{
    // Box answers are queued here under m_answerLock by the dispatcher, and TakeAnswer drains the
    // queue during the updates. Both pointers refer to members, so the subscription must end
    // before this object does.
    m_answers.m_pQueue = &m_answerQueue;
    m_answers.m_pMutex = &m_answerLock;
    // Answers to every box come in; only the newest few are kept.
    m_answers.m_nQueueLimit = 32;
    m_answers.m_Name = "GDController";
}

// The order matters: the subscription ends while the queue and its lock still exist, and the
// calibration goes before the GPS state and the module it was given as plain pointers.
CGDController::~CGDController()
{
    StopListening();
    m_cal.reset();
    m_calGps.reset();
    m_calModule.reset();
    // The module goes with the last blade that holds it.
    m_probeModule.reset();
    m_madeModule.reset();
    m_moduleSlot.reset();
    m_gpsState.reset();
    m_logFile.reset(); // closes the files
    m_compensator.reset();
}

// Passing null restores NoPort. A change affects later calls of Setup; a port already found stays
// in use.
void CGDController::SetPortFinder(PortFinder finder)
{
    g_portFinder.store(finder ? finder : &NoPort);
}

// The primary passes no slot and makes one; other roles must hand in the primary's slot. True
// means that the search has started, or that the shared slot was taken over, and not that a module
// was found. The primary gets false when there is no CAN port.
bool CGDController::Setup(ConfigItem* node, int role, int kind, std::shared_ptr<CValveModuleSlot> shared)
{
    LOG_ASSERT(m_compensator == nullptr);
    m_type = role;
    m_kind.store(kind);
    if (!m_compensator)
        m_compensator = std::make_unique<CGDCompensator>(0.2);
    LOG_ASSERT(((m_type == ePrimary) && (shared == nullptr)) || ((m_type != ePrimary) && (shared != nullptr)));
    if (!shared) {
        m_valveID = 0;
        m_moduleSlot = std::make_shared<CValveModuleSlot>();
        if (m_type != ePrimary)
            return false; // only the primary looks for a module
        const int bus = node ? node->getInt("CanBus", 0) : 0;
        m_port = g_portFinder.load()(bus);
        // Kept as a plain pointer: the node must outlive the search, because StepDetection writes
        // the confirmed NAME to it once the operator has answered.
        m_node = node;
        if (node) {
            bool ok = false;
            // The NAME is kept as hexadecimal text, matching what StepDetection writes. Text that
            // does not parse counts as 0, and ConfirmModule does not let 0 match, so the operator
            // is asked.
            m_confirmedName = QString::fromStdString(node->getString(kConfirmedNameKey, "")).toULongLong(&ok, 16);
            if (!ok)
                m_confirmedName = 0;
        }
        m_vmType.store(0);
        if (!m_port) {
            CProgramLog::Log(eLogError, "GD VM returned Type of %d", 0);
            return false;
        }
        // The search runs in the updates, in steps (about 200 ms of
        // listening, then the probes): nothing waits for it. The nodes are
        // asked for their claims from the first update on which the
        // display holds an address: a plugin starts before the display's
        // own claim is through, and the stack sends nothing before that.
        CProgramLog::Log(eLogInfo, "Sniffing for VM");
        m_detect = eDetectListen;
        m_detectCount = 0;
        m_claimRequests = 0;
        m_claimWaitLogged = false;
        m_detectStartMs = m_clock();
        m_detectDueMs = m_detectStartMs;
        m_detecting.store(true);
        return true;
    }
    m_vmType.store(5);
    m_moduleSlot = std::move(shared);
    // The valve number passed with each command. The primary has 0, so two blades on one module do
    // not overwrite each other's output.
    m_valveID = 1;
    return true;
}

// Bits 60 to 62 of a J1939 NAME hold the industry group, where 2 is agriculture. A NAME whose top
// four bits are 1010 gives 1010 and 0111 = 010, so it passes; the mask removes the top bit, which
// belongs to another field.
bool CGDController::AcceptableName(std::uint64_t name)
{
    // A node that claimed an address with an agricultural NAME; an empty
    // NAME (a device the port made up for a probe) is no module.
    return name != 0 && ((name >> 60) & 0x7) == 2;
}

// Advances the search by one step and returns at once, whatever it waits for. The way runs from
// listening through probe and type query to the operator's answer, module setup and done; a CatMT
// skips the type query. Answer, refusal and setup are looked at in each update, while the other
// states wait until m_detectDueMs.
void CGDController::StepDetection()
{
    const std::int64_t now = m_clock();
    if (m_detect == eDetectConfirm) {
        // No answer yet is negative, and the state stays as it is; the log line is written once
        // per question, not once per update.
        const int answer = TakeAnswer();
        if (answer < 0) {
            if (!m_waitLogged)
                CProgramLog::Log(eLogInfo, "Valve module found: waiting for the operator to confirm it");
            m_waitLogged = true;
            return;
        }
        StopListening();
        m_awaitingAnswer.store(false);
        if (answer == 1) {
            m_confirmedName = m_askedName;
            if (m_node)
                m_node->setString(kConfirmedNameKey, QString::number(m_confirmedName, 16));
            CProgramLog::Log(eLogInfo, "Valve module %016llx confirmed by the operator",
                             static_cast<unsigned long long>(m_confirmedName));
            BeginModuleSetup();
            return;
        }
        // The refused module stays in m_madeModule, since the rejected state needs its device to
        // notice when a different NAME appears there. It is not put in the slot, so no blade can
        // use it.
        m_rejectedName = m_askedName;
        CProgramLog::Log(eLogWarning, "Valve module %016llx refused by the operator: not used",
                         static_cast<unsigned long long>(m_rejectedName));
        m_vmType.store(0);
        m_detect = eDetectRejected;
        m_detecting.store(false);
        AnnounceStatus();
        return;
    }
    if (m_detect == eDetectRejected) {
        // Another module at the same place is asked for.
        const std::uint64_t name = m_madeModule->getDevice()->GetName();
        if (name != m_rejectedName && AcceptableName(name)) {
            m_detecting.store(true);
            AskOperator(name);
        }
        return;
    }
    if (m_detect == eDetectSetup) {
        if (m_madeModule->PollSetup() == CValveModule::eSetupRunning)
            return;
        // The module enters the shared slot only now, after confirmation and setup. Until then
        // GetValveModule gives the blades nothing to command.
        m_moduleSlot->Set(std::move(m_madeModule));
        m_madeModule.reset();
        m_detect = eDetectDone;
        m_detecting.store(false);
        AnnounceStatus();
        return;
    }
    if (now < m_detectDueMs)
        return;
    switch (m_detect) {
    case eDetectListen: {
        // Claims are asked for at the start of a listening round. On false the helper has either
        // set a later due time or ended the search, so this step must not go on.
        if (m_detectCount == 0 && !RequestClaimsForDetection(now))
            return;
        const bool catMt = m_port->FindDevice(kCatMtAddress) != nullptr;
        const bool module = m_port->FindDeviceByFunction(kValveModuleFunction) != nullptr;
        if (catMt)
            CProgramLog::Log(eLogInfo, "CatMT detected");
        if (module)
            CProgramLog::Log(eLogInfo, "J1939 VM detected");
        // A round looks kListenCount times, kListenMs apart, and runs to its end even when a
        // module shows up early, which leaves slower nodes time to claim.
        if (++m_detectCount < kListenCount) {
            m_detectDueMs = now + kListenMs;
            return;
        }
        // Nobody answered: ask again (a module may still be starting),
        // a bounded number of times, before the probes.
        if (!catMt && !module && m_claimRequests < kClaimRequests) {
            m_detectCount = 0;
            m_detectDueMs = now;
            return;
        }
        // This gives a device object even when nobody sits at the address, which is why the probe
        // state checks that it is online and has an acceptable NAME.
        m_canDevice = m_port->GetOrCreateDevice(kCatMtAddress);
        m_canDevice->RequestAddressClaim();
        m_detect = eDetectProbe;
        m_detectCount = 0;
        m_detectDueMs = now + kProbeMs;
        return;
    }
    case eDetectProbe: {
        // The fixed CatMT address has priority: other modules are looked at after all kProbeCount
        // probes of it have failed.
        if (m_canDevice && m_canDevice->IsOnline() && AcceptableName(m_canDevice->GetName())) {
            FinishDetection(4, m_canDevice);
            return;
        }
        if (++m_detectCount < kProbeCount) {
            m_canDevice->RequestAddressClaim();
            m_detectDueMs = now + kProbeMs;
            return;
        }
        m_canDevice = nullptr;
        // The first device with the valve module function and an acceptable NAME is taken; further
        // ones are not considered.
        for (CanRemoteDevice* device : m_port->GetDevices()) {
            if (device->GetFunction() == kValveModuleFunction && AcceptableName(device->GetName())) {
                m_canDevice = device;
                break;
            }
        }
        if (!m_canDevice) {
            FinishDetection(0, nullptr);
            return;
        }
        // A plain module that serves to ask for the type. FinishDetection then makes an object of
        // the class that fits the answer.
        m_probeModule = std::make_unique<CValveModule>(m_canDevice, m_clock);
        m_probeModule->sendTypeQuery();
        m_detect = eDetectQuery;
        m_detectCount = 0;
        m_detectDueMs = now + kProbeMs;
        return;
    }
    case eDetectQuery: {
        m_probeModule->service();
        const int type = m_probeModule->getReportedType();
        // A type other than 0 ends the query at once. After kProbeCount steps without one the type
        // is still 0, which FinishDetection treats as no module found.
        if (type != 0 || ++m_detectCount >= kProbeCount) {
            m_probeModule.reset();
            FinishDetection(type, m_canDevice);
            return;
        }
        m_probeModule->sendTypeQuery();
        m_detectDueMs = now + kProbeMs;
        return;
    }
    default:
        return;
    }
}

// True lets the listening begin. False means that the step was put off by kListenMs, or that the
// search ended because the display held no address within kOwnClaimWaitMs of its start.
bool CGDController::RequestClaimsForDetection(std::int64_t now)
{
    if (!m_port->IsAddressClaimed()) {
        if (now - m_detectStartMs > kOwnClaimWaitMs) {
            CProgramLog::Log(eLogError, "The display has no address on CAN %d: no valve module can be looked for",
                             m_port->GetBus());
            FinishDetection(0, nullptr);
            return false;
        }
        if (!m_claimWaitLogged)
            CProgramLog::Log(eLogInfo, "Looking for the valve module once the display holds its CAN address");
        m_claimWaitLogged = true;
        m_detectDueMs = now + kListenMs;
        return false;
    }
    // Refused requests count too. The last permitted one returns true even when refused, so the
    // search moves on to listening instead of retrying without end.
    ++m_claimRequests;
    if (!m_port->RequestAddressClaims() && m_claimRequests < kClaimRequests) {
        // The stack refused it after all (its address lost again): later.
        m_detectDueMs = now + kListenMs;
        return false;
    }
    return true;
}

// Turns the detected type into a module object: 1 is the RX655, 2 the RX650, 3 the RX660 and 4 the
// CatMT, so the numbers do not follow the model names. Another type, 0 included, ends the search
// without a module. A module that was made still has to pass ConfirmModule.
void CGDController::FinishDetection(int type, CanRemoteDevice* device)
{
    m_vmType.store(type);
    std::shared_ptr<CValveModule> module;
    switch (type) {
    case 1:
        module = std::make_shared<CVMRX655>(device, m_clock);
        break;
    case 2:
        module = std::make_shared<CVMRX650>(device, m_clock);
        break;
    case 3:
        module = std::make_shared<CVMRX660>(device, m_clock);
        break;
    case 4:
        module = std::make_shared<CVMCATMT>(device, m_clock);
        break;
    default:
        break;
    }
    if (!module) {
        CProgramLog::Log(eLogError, "GD VM returned Type of %d", type);
        m_vmType.store(0);
        m_detect = eDetectDone;
        m_detecting.store(false);
        AnnounceStatus();
        return;
    }
    CProgramLog::Log(eLogInfo, "Made VM of type %d (%s)", type, module->getModelName().toLocal8Bit().constData());
    ConfirmModule(std::move(module));
}

void CGDController::AnnounceStatus()
{
    // The home screen shows the status text and reads it again on this
    // notice (the search ends long after the screen was drawn).
    if (g_Dispatcher.IsStarted())
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
}

// A module whose NAME equals the stored one goes straight to setup; an unknown NAME leads to a
// question. The test for 0 is needed because 0 also stands for nothing confirmed yet, and the two
// would otherwise match.
void CGDController::ConfirmModule(std::shared_ptr<CValveModule> module)
{
    m_madeModule = std::move(module);
    const CanRemoteDevice* device = m_madeModule->getDevice();
    const std::uint64_t name = device ? device->GetName() : 0;
    if (!device || (name != 0 && name == m_confirmedName)) {
        BeginModuleSetup();
        return;
    }
    AskOperator(name);
}

// Needs m_madeModule with a device. It only puts the question and returns; the answer is picked up
// by TakeAnswer in a later update. The steps must keep their order: old answers cleared,
// subscription made, box published, flag set.
void CGDController::AskOperator(std::uint64_t name)
{
    m_askedName = name;
    m_waitLogged = false;
    m_detect = eDetectConfirm;
    {
        // An answer to an earlier question is no answer to this one.
        QMutexLocker guard(&m_answerLock);
        m_answerQueue.clear();
    }
    // A subscription left from an earlier question is used again, so answers are not delivered
    // twice.
    if (!m_listening && g_Dispatcher.IsStarted())
        m_listening = g_Dispatcher.Subscribe(SMessageBoxResultMessage::eMessageType, &m_answers, true);
    if (!m_listening)
        CProgramLog::Log(eLogError, "No message-box answers: the valve module found cannot be confirmed");
    const CanRemoteDevice* device = m_madeModule->getDevice();
    const QString text = Tr("Address %1, manufacturer code %2, function %3 (instance %4), "
                            "vehicle system %5, identity number %6.\nUse it for levelling?")
                             .arg(device->GetAddress())
                             .arg(J1939_NameGetManufacturer(name))
                             .arg(J1939_NameGetFunction(name))
                             .arg(J1939_NameGetFunctionInstance(name))
                             .arg(J1939_NameGetVehicleSystem(name))
                             .arg(J1939_NameGetIdentity(name));
    SMessageBoxRequest request(4, Tr("Valve module found: %1").arg(m_madeModule->getModelName()), text, Tr("Yes"),
                               Tr("No"), QString(), 0, 0);
    request.SetID(kBoxConfirmModule);
    request.SetKeep(true);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
    // Only now is there a question to answer: an answer that comes once
    // this shows is queued, never cleared above nor missed for want of
    // the subscription.
    m_awaitingAnswer.store(true);
    AnnounceStatus();
}

// Returns 1 for yes, 0 for no and -1 while there is no answer. Answers to other boxes are dropped
// on the way to the first one carrying this box's id. The cast relies on AskOperator subscribing
// to this one message type.
int CGDController::TakeAnswer()
{
    QMutexLocker guard(&m_answerLock);
    while (!m_answerQueue.empty()) {
        const SThreadedMessagePtr message = std::move(m_answerQueue.front());
        m_answerQueue.pop_front();
        const auto* answer = static_cast<const SMessageBoxResultMessage*>(message.get());
        if (answer && answer->m_pResult && answer->m_pResult->m_nRequestId == kBoxConfirmModule)
            return answer->m_pResult->m_nResult == 0 ? 1 : 0; // a box ended without Yes is a no
    }
    return -1;
}

// Unsubscribes before it clears, so an answer that slips in between is removed as well. Calling it
// without a subscription just empties the queue.
void CGDController::StopListening()
{
    if (m_listening)
        g_Dispatcher.UnSubAll(&m_answers);
    m_listening = false;
    QMutexLocker guard(&m_answerLock);
    m_answerQueue.clear();
}

// Copies the two settings under the lock and talks to the module after releasing it, so Configure
// is not held up by module calls.
void CGDController::BeginModuleSetup()
{
    std::shared_ptr<CValveModule> module = m_madeModule;
    int interfaceType = 0;
    bool inverted = false;
    {
        std::lock_guard<std::mutex> guard(m_settingsLock);
        interfaceType = m_settings.interfaceType;
        inverted = m_settings.valveInverted;
    }
    module->BeginSetup(interfaceType);
    module->setValveInverted(inverted);
    m_detect = eDetectSetup;
    m_detecting.store(true);
    // Runs the first setup step at once, so a setup that needs no waiting is finished in the same
    // update. The state is already eDetectSetup, so this call does not come back here.
    StepDetection();
}

// Notices when another unit answers in place of the confirmed module. An unacceptable NAME, such
// as 0, is passed over and does not count as a change. On a real change the shared slot is emptied
// first, which takes the module from both blades, and the same object then goes through question
// and setup again.
void CGDController::CheckModuleName(const std::shared_ptr<CValveModule>& module)
{
    const CanRemoteDevice* device = module->getDevice();
    const std::uint64_t name = device ? device->GetName() : m_confirmedName;
    if (name == m_confirmedName || !AcceptableName(name))
        return;
    CProgramLog::Log(eLogWarning, "The valve module's NAME changed to %016llx: not used until confirmed",
                     static_cast<unsigned long long>(name));
    m_moduleSlot->Set(nullptr);
    m_madeModule = module;
    m_detecting.store(true);
    AskOperator(name);
}

// Reads the node into a local copy and hands it over in one piece, so the control cycle does not
// see half of a new set. A null node leaves the settings as they are. The compensator is left
// alone here, since ApplySettings changes it within the update.
void CGDController::Configure(ConfigItem* node)
{
    if (!node)
        return;
    SSettings settings;
    settings.interfaceType = node->getInt("InterfaceType", 0);
    settings.valveInverted = node->getInt("ValveInverted", 0) != 0;
    settings.deadBand = node->getDouble("DeadBand", 0.0);
    settings.gainRaise = node->getDouble("PGainRaise", 1.0);
    settings.gainLower = node->getDouble("PGainLower", 1.0);
    settings.autoRaiseTimeCount = node->getInt("AutoRaiseTimeCount", 0);
    settings.table.Load(node);
    // These three are read without the settings lock, so they are kept as atomics beside the
    // parked copy and take effect at once.
    m_deadBand.store(settings.deadBand);
    m_autoRaiseTimeCount.store(settings.autoRaiseTimeCount);
    m_tableValid.store(settings.table.IsValid());
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_settings = settings;
    m_settingsPending = true;
}

// Only tries the lock, so the control cycle does not wait for a thread that is writing settings.
// If the lock is taken, m_settingsPending stays set and the next update tries again.
void CGDController::ApplySettings()
{
    std::unique_lock<std::mutex> guard(m_settingsLock, std::try_to_lock);
    if (!guard.owns_lock() || !m_settingsPending || !m_compensator)
        return; // taken over by a later cycle
    m_compensator->DeadBand().SetWidth(m_settings.deadBand);
    m_compensator->Raise().Init(m_settings.gainRaise, 0.0, 0.0, 0.0);
    m_compensator->Lower().Init(m_settings.gainLower, 0.0, 0.0, 0.0);
    m_compensator->Valve().SetTable(m_settings.table);
    m_settingsPending = false;
}

// Replaces the valve table alone; gains and dead band keep their values. The table goes both to
// the node, when there is one, and to the parked settings, so no call of Configure is needed for
// it.
void CGDController::SetDefaultValveTable(ConfigItem* node)
{
    CValveTable table;
    table.SetDefault();
    if (node)
        table.Save(node);
    m_tableValid.store(table.IsValid());
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_settings.table = table;
    m_settingsPending = true;
}

// Takes in each fix: adds up the distance driven in automatic, updates the GPS state and leaves a
// copy for a running calibration.
void CGDController::NewPosition(const SGPSData& fix)
{
    if (GetState() == eAutomatic) {
        if (!m_hasLastPosition) {
            // The distance restarts with the first fix in automatic. Leaving automatic clears only
            // the start point, so the last distance can still be read afterwards.
            m_distance.store(0.0);
            m_lastPosition = fix.m_Position;
            m_hasLastPosition = true;
        } else {
            const double d = fix.m_Position.DistanceTo(m_lastPosition);
            // Short moves leave m_lastPosition where it was, so slow driving still adds up while
            // small jitter at standstill does not. With fixes 0.06 apart in a line, the first is
            // passed over and the second counts 0.12.
            if (std::isfinite(d) && d > 0.1) {
                m_distance.store(m_distance.load() + d);
                m_lastPosition = fix.m_Position;
            }
        }
    } else {
        m_hasLastPosition = false;
    }
    m_gpsState->AddSample(fix);
    if (m_calibrating.load()) {
        std::lock_guard<std::mutex> guard(m_calFixLock);
        // Only the newest fix is kept. The counter tells StepCalibration that there is one it has
        // not used; of two fixes between steps it sees the later.
        m_calFix = fix;
        ++m_calFixCount;
    }
}

// A surface set on this controller goes before the global one. The returned pointer keeps the
// surface alive for the caller even when SetDesignSurface swaps it meanwhile.
std::shared_ptr<CDesignSurface> CGDController::GetDesignSurface() const
{
    std::shared_ptr<CDesignSurface> surface = std::atomic_load(&m_designSurface);
    return surface ? surface : g_pDesignSurface.Get();
}

void CGDController::SetDesignSurface(std::shared_ptr<CDesignSurface> surface)
{
    std::atomic_store(&m_designSurface, std::move(surface));
}

// Turns each kind of failure, be it no surface, an unavailable one or an unusable height, into
// exactly kNoHeight, so callers can test for it with ==.
double CGDController::DesignHeightAt(const CGDGpsState::SPlace& place) const
{
    const std::shared_ptr<CDesignSurface> surface = GetDesignSurface();
    if (!surface || !surface->IsAvailable())
        return kNoHeight;
    const double h = surface->GetDesignHeight(place.east, place.north, place.up);
    return IsHeight(h) ? h : kNoHeight;
}

double CGDController::TargetHeightAt(const CGDGpsState::SPlace& place) const
{
    const double design = DesignHeightAt(place);
    // The offset must not be added to kNoHeight: the sum would no longer compare equal to it and
    // would pass for a real target.
    return design == kNoHeight ? kNoHeight : design + m_gpsState->GetHeightOffset();
}

// These three are read by the run screen too, from the GUI thread: each
// works on one copy of the newest sample's place.
double CGDController::GetDesignHeight()
{
    return DesignHeightAt(m_gpsState->Place());
}

double CGDController::GetTargetHeight()
{
    return TargetHeightAt(m_gpsState->Place());
}

double CGDController::GetHeightError()
{
    const CGDGpsState::SPlace place = m_gpsState->Place();
    const double target = TargetHeightAt(place);
    if (target == kNoHeight)
        return kNoHeight;
    const double e = place.altitude - target;
    return IsHeight(std::fabs(e)) ? e : kNoHeight;
}

// The offset is added to the design height, so a larger one lifts the target: 100.00 with an
// offset of 0.10 aims at 100.10. Without preferences the step is 0.1 coarse or 0.005 fine.
void CGDController::RaiseOffset(bool coarse)
{
    const double step = g_pPreferences ? (coarse ? g_pPreferences->m_coarseBladeStepSize.Get()
                                                 : g_pPreferences->m_bladeStepSize.Get())
                                       : (coarse ? 0.1 : 0.005);
    m_gpsState->SetHeightOffset(m_gpsState->GetHeightOffset() + step);
}

void CGDController::LowerOffset(bool coarse)
{
    const double step = g_pPreferences ? (coarse ? g_pPreferences->m_coarseBladeStepSize.Get()
                                                 : g_pPreferences->m_bladeStepSize.Get())
                                       : (coarse ? 0.1 : 0.005);
    m_gpsState->SetHeightOffset(m_gpsState->GetHeightOffset() - step);
}

void CGDController::ShowBox(int id, int icon, const QString& heading)
{
    SMessageBoxRequest request(icon, heading, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(id);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

void CGDController::SetEngaged(bool engage, bool autoRaise)
{
    if (engage) {
        if (!m_tableValid.load())
            ShowBox(kBoxNotCalibrated, 3,
                    Tr("Auto Not Allowed Because: Not Calibrated - Please Run Gradeon Calibration"));
        const std::shared_ptr<CDesignSurface> surface = GetDesignSurface();
        if (surface && surface->GetType() == CDesignSurface::eMultiplaneLeveling) {
            // The type tested just above is what makes this cast valid.
            auto* multiplane = static_cast<CMultiplaneSurface*>(surface.get());
            if (multiplane->GetRawDesignHeight(m_gpsState->GetEast(), m_gpsState->GetNorth(), m_gpsState->GetUp())
                == kNoHeight)
                ShowBox(kBoxOffGrid, 3, Tr("Auto Not Allowed Because: Off the design grid"));
        }
    }
    SetState(engage, autoRaise);
}

// Can be called repeatedly with the same value: on acts only from manual and with a valid valve
// table, and off goes to manual without an automatic raise.
void CGDController::SetAutoMode(bool on, int value)
{
    (void)value;
    if (!on) {
        if (GetState() != eManual)
            SetState(false, false);
        return;
    }
    if (GetState() == eManual && m_tableValid.load())
        SetEngaged(true, false);
}

// Engaging works from manual only; the same call in automatic ends in manual, so a caller that
// means on must check the state first. Disengaging from automatic goes through the raise when it
// was asked for and its count is above zero. Each remaining case ends in manual.
void CGDController::SetState(bool engage, bool autoRaise)
{
    const int state = m_state.load();
    if (engage && state == eManual) {
        m_state.store(eAutomatic);
    } else if (state == eAutomatic && !engage && autoRaise && m_autoRaiseTimeCount.load() > 0) {
        m_autoRaiseCounter = m_autoRaiseTimeCount.load();
        m_state.store(eAutoRaise);
    } else {
        m_state.store(eManual);
    }
}

// Remembers whether the last command was other than zero. Update uses this to send one stop after
// the blade has gone to manual; that zero clears the mark, and no more follow.
void CGDController::Send(CValveModule* module, double percent)
{
    module->setValveOutput(percent, m_valveID, false);
    m_sentSinceManual = percent != 0.0;
}

// Reacts to changes, not to the state: the box appears when a connected module drops out and is
// closed when it returns. A module that has not connected yet raises no box.
void CGDController::ServiceModule(CValveModule* module)
{
    module->service();
    const bool connected = module->isConnected();
    if (m_moduleWasConnected && !connected) {
        ShowBox(kBoxValveModuleLost, 3, Tr("VM lost"));
        m_lostShown = true;
    } else if (connected && m_lostShown) {
        g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(kBoxValveModuleLost), 0));
        m_lostShown = false;
    }
    m_moduleWasConnected = connected;
}

// Warns when the error stays out of range for longer than kCutFillWarningMs. With a range of 0.5,
// an error of -0.6 starts the time and one of 0.4 clears it. A range of 0.001 or less turns the
// check off.
void CGDController::CheckCutFillRange(bool reset, double e)
{
    if (reset) {
        m_cutFillPending = false;
        return;
    }
    const double range = g_pPreferences ? g_pPreferences->m_allowableCutFillRange.Get() : 0.6096012192024384;
    const double magnitude = std::fabs(e);
    if (magnitude > 0.001 && range > 0.001 && magnitude > range) {
        const std::int64_t now = m_clock();
        if (!m_cutFillPending) {
            m_cutFillSinceMs = now;
            m_cutFillPending = true;
        } else if (now - m_cutFillSinceMs > kCutFillWarningMs) {
            ShowBox(kBoxCutFill, 2, Tr("Cut/Fill out of range"));
            // The time starts anew after the box, so the warning repeats while the error stays out
            // of range.
            m_cutFillPending = false;
        }
        return;
    }
    m_cutFillPending = false;
}

// One control cycle, a chain of stages that each return early when the next must not run. The
// search and the module's service come before the checks for calibration, field and GPS, so the
// module stays served while the blade is idle.
void CGDController::Update()
{
    ApplySettings();
    if (m_detect != eDetectDone)
        StepDetection();
    std::shared_ptr<CValveModule> shared = GetValveModule();
    if (shared && m_type == ePrimary && m_detect == eDetectDone && m_canDevice) {
        CheckModuleName(shared);
        // Read again, because the check may have emptied the slot, and the first copy would still
        // let this cycle command the module.
        shared = GetValveModule();
    }
    CValveModule* module = shared.get();
    if (!module)
        return;
    // The primary serves the shared module's receive queue.
    if (m_type == ePrimary)
        ServiceModule(module);
    // While a calibration runs it alone drives the blade.
    if (m_calibrating.load())
        return;
    // A blade that left automatic control (also at a field's close) is
    // stopped once.
    if (GetState() == eManual && m_sentSinceManual)
        Send(module, 0.0);
    if (!m_fieldOpen.load())
        return;
    if (!m_gpsState->IsRtkFixed()) {
        // Losing the RTK fix ends automatic for good. The state is manual from then on, so stop
        // and box come once, and the operator has to engage again when the fix is back.
        if (GetState() == eAutomatic) {
            SetEngaged(false, false);
            Send(module, 0.0);
            ShowBox(kBoxDegradedGps, 3, Tr("Auto not allowed due to degraded GPS"));
        }
        CheckCutFillRange(true, 0.0);
        return;
    }
    // Between samples nothing is judged: the cut/fill warning keeps its time.
    m_gpsState->CountCycle();
    if (!m_gpsState->TakeSample(m_controlSeen))
        return;
    m_gpsState->ClearNewSample();
    const int state = GetState();
    if (state == eManual) {
        CheckCutFillRange(true, 0.0);
        return;
    }
    const double e = GetHeightError();
    if (e == kNoHeight) {
        Send(module, 0.0); // no target: the blade holds still
        return;
    }
    const double deadBand = m_deadBand.load();
    // At standstill the dead band is at least kStandingDeadBand, so height noise does not keep the
    // valve working. A wider configured band stays as it is, and while moving the configured value
    // applies.
    m_compensator->DeadBand().SetWidth(!m_gpsState->IsMoving() && deadBand < kStandingDeadBand ? kStandingDeadBand
                                                                                              : deadBand);
    if (state == eAutoRaise) {
        // Counts samples with a valid height error, not update cycles. A count of 3 sends the
        // raise output on three samples; the fourth sends zero and returns to manual.
        if (m_autoRaiseCounter > 0) {
            Send(module, kAutoRaiseOutput);
            --m_autoRaiseCounter;
        } else {
            SetState(false, false);
            Send(module, 0.0);
        }
        return;
    }
    // The compensator takes the correction wanted, not the error: a blade 0.03 too high enters as
    // -0.03.
    const double output = m_compensator->Compute(-e);
    Send(module, output);
    CheckCutFillRange(false, e);
    WriteLogRecord(true);
}

// Writes one record for control or calibration. The first field is the time since the previous
// record in milliseconds, 0 for the first one. The log file is made with the first record, so a
// controller that logs nothing creates none.
void CGDController::WriteLogRecord(bool operating)
{
    const std::int64_t now = m_clock();
    if (!m_recordTimerStarted) {
        m_recordTimerStarted = true;
        m_lastRecordMs = now;
    }
    if (!m_logFile)
        m_logFile = std::make_unique<CGDLogFile>(m_type == ePrimary ? QString() : QString::number(m_type));
    const std::shared_ptr<CValveModule> module = GetValveModule();
    float fields[CGDLogFile::kOperatingFields];
    fields[0] = static_cast<float>(now - m_lastRecordMs);
    fields[1] = static_cast<float>(m_gpsState->GetEast());
    fields[2] = static_cast<float>(m_gpsState->GetNorth());
    fields[3] = static_cast<float>(m_gpsState->GetAltitude());
    // Passing true takes the command away from the module, so code that still needs it must read
    // it with false before the record is written.
    fields[4] = module ? static_cast<float>(module->getLastCommand(m_valveID, true)) : 0.0f;
    fields[5] = operating ? static_cast<float>(GetTargetHeight()) : 0.0f;
    m_logFile->Write(operating, fields, now);
    m_lastRecordMs = now;
}

// The order decides the text: a question to the operator is open while m_detecting is still set,
// so it has to be tested before the search.
QString CGDController::GetStatusText()
{
    const std::shared_ptr<CValveModule> module = GetValveModule();
    if (module && module->getType() != 0)
        return module->getModelName();
    if (m_awaitingAnswer.load())
        return Tr("Valve module not confirmed");
    if (m_detecting.load())
        return Tr("Looking for valve module");
    return Tr("No valve module");
}

int CGDController::GetValveModuleType() const
{
    const std::shared_ptr<CValveModule> module = GetValveModule();
    return module ? module->getType() : 0;
}

QStringList CGDController::GetInterfaceTypeNames() const
{
    const std::shared_ptr<CValveModule> module = GetValveModule();
    return module ? module->getInterfaceNames() : QStringList() << Tr("N/A");
}

// ---- calibration

bool CGDController::CreateCalibration()
{
    LOG_ASSERT(m_cal == nullptr);
    if (m_cal)
        return true;
    // The calibration receives plain pointers, so these members hold what it works on. The module
    // stays alive through m_calModule even when the slot is emptied meanwhile.
    m_calModule = GetValveModule();
    // The calibration has a GPS state of its own, filled by StepCalibration, so its speeds come
    // from the fixes it has really processed.
    m_calGps = std::make_unique<CGDGpsState>();
    m_cal = std::make_unique<CGDCalibration>(m_calGps.get(), m_calModule.get(), m_valveID, "");
    m_calStaleCycles = 0;
    return true;
}

// The valve is stopped while Update is still kept off it. The calibration is freed before the GPS
// state and the module it points to.
void CGDController::DeleteCalibration()
{
    LOG_ASSERT(m_cal != nullptr);
    if (m_cal && m_cal->isRunning())
        m_cal->stopValve();
    m_calibrating.store(false);
    m_cal.reset();
    m_calGps.reset();
    m_calModule.reset();
}

// Needs CreateCalibration first. Automatic control is left before anything else, and m_calibrating
// is set last, so Update gives way and fixes are handed over once all is prepared.
void CGDController::StartCalibration()
{
    LOG_ASSERT(m_cal != nullptr);
    if (!m_cal)
        return;
    if (GetState() != eManual)
        SetState(false, false);
    m_cal->reset();
    m_cal->initialize();
    {
        // Fixes from before the start are not the calibration's, nor is
        // the time since the last of them.
        std::lock_guard<std::mutex> guard(m_calFixLock);
        m_calSeen = m_calFixCount;
    }
    m_calGps->ForgetPrevious();
    // The quiet time counts from the start, so a receiver that sends nothing at all also ends the
    // run after the gap limit.
    m_calSampleMs = m_clock();
    m_calStaleCycles = 0;
    m_calibrating.store(true);
}

// Stops the valve before it clears m_calibrating; the other way round, Update could command the
// blade in between and have its command overwritten.
void CGDController::EndCalibration()
{
    // Every end stops the blade, a stop by the operator too.
    m_cal->stopValve();
    m_calibrating.store(false);
}

void CGDController::StopCalibration()
{
    LOG_ASSERT(m_cal != nullptr);
    if (!m_cal)
        return;
    m_cal->reset();
    EndCalibration();
}

// Returns false when the run has ended, or when no calibration exists, and true otherwise, also
// for one that is not running. A new fix advances the calibration; without one, the step watches
// the length of the gap and may repeat the last output.
bool CGDController::StepCalibration()
{
    if (!m_cal) {
        LOG_ASSERT(0);
        return false;
    }
    bool fresh = false;
    SGPSData fix;
    {
        // The fix is copied under the lock and worked on outside it, so NewPosition does not wait
        // for a calibration step.
        std::lock_guard<std::mutex> guard(m_calFixLock);
        if (m_calFixCount != m_calSeen) {
            fix = m_calFix;
            m_calSeen = m_calFixCount;
            fresh = true;
        }
    }
    if (fresh) {
        m_calGps->AddSample(fix);
        m_calSampleMs = m_clock();
        m_calStaleCycles = 0;
        if (!m_cal->isRunning())
            return true;
        m_cal->update();
        const bool running = m_cal->isRunning();
        // The diagnostics record takes the module's last command away:
        // the refresh keeps its own copy.
        m_calLastOutput = m_calModule ? m_calModule->getLastCommand(m_valveID, false) : 0.0;
        // Written before the end is handled, so the last record holds the step's own command and
        // not the stop that follows.
        WriteLogRecord(false);
        if (!running)
            EndCalibration();
        return running;
    }
    ++m_calStaleCycles;
    if (!m_cal->isRunning())
        return true;
    // The receiver went quiet: the blade is not driven on unseen.
    if (m_clock() - m_calSampleMs > static_cast<std::int64_t>(CGDCalibrationBase::kGapSeconds * 1000.0)) {
        // The failure is set and recorded first, then the blade is stopped. GetCalibrationStatus
        // can show the reason afterwards.
        m_cal->failWorkingStep(CGDCalibrationBase::kGapText);
        WriteLogRecord(false);
        EndCalibration();
        return false;
    }
    RefreshValveOutput();
    return true;
}

// Repeats the last output once per quiet spell: the count must equal kStaleCycles exactly, and a
// new fix sets it back to 0. Outputs of 0.2 or less in magnitude are not repeated.
void CGDController::RefreshValveOutput()
{
    if (m_calStaleCycles != CGDGpsState::kStaleCycles || !m_calModule)
        return;
    if (std::fabs(m_calLastOutput) > 0.2)
        m_calModule->setValveOutput(m_calLastOutput, m_valveID, true);
}

int CGDController::GetCalibrationProgress() const
{
    LOG_ASSERT(m_cal != nullptr);
    return m_cal ? m_cal->getProgress() : 0;
}

// The first condition that holds decides the text. A missing module comes before the calibration's
// own state, and a failure is tested before completion, so its message is not hidden by the
// finished text.
QString CGDController::GetCalibrationStatus() const
{
    if (!GetValveModule())
        return Tr("No Valve Module to calibrate!");
    if (!m_cal) {
        LOG_ASSERT(m_cal != nullptr);
        return Tr("No Calibration Table loaded!");
    }
    if (m_cal->isFailed())
        return QStringLiteral("Error: ") + QString::fromStdString(m_cal->getFailureMessage());
    if (m_cal->isComplete())
        return Tr("Finished");
    if (m_cal->isRunning())
        return QString::fromStdString(m_cal->getName());
    if (GetValveModuleType() == 3)
        return Tr("Lower implement, set throttle to 100 % and press Start");
    return Tr("Set throttle to 100 % and press Start");
}

// Writes nothing and returns false unless the run succeeded with a valid table, so earlier values
// in the node survive a failed run. The gains go under the keys that Configure reads; the
// controller works with the new results once Configure is called with this node.
bool CGDController::SaveCalibration(ConfigItem* node)
{
    if (!node || !m_cal)
        return false;
    const SGDCalibrationResults& results = m_cal->results();
    if (!results.succeeded || !results.valveTable.IsValid())
        return false;
    results.valveTable.Save(node);
    node->setDouble("PGainRaise", results.raisePGain);
    node->setDouble("PGainLower", results.lowerPGain);
    return true;
}
