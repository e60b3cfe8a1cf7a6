/*
 * Runs a boom and flow-rate controller over J1939: commands go out as small byte messages, and
 * readings come back as parameter groups that are filtered and kept for the getters. Update drives
 * the link: it finds the device, steps a five-state handshake, sends the periodic commands and
 * drains received messages. The NalveProtocol functions hold no state and convert between sections
 * and the controller's slots, which also carry the optional fence sections. Readings, modes and
 * rates are shared under m_lock, while the coverage switcher has its own m_switchLock. Methods
 * ending in Locked expect the matching lock to be held already.
 */
#include "ratecontrol/VRNalve.h"

#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Implement.h"
#include "core/Operations/ChannelRateEvent.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "platform/CanDevice.h"
#include "platform/Paths.h"
#include "utilities/FaultLogFile.h"
#include "utilities/InputDebouncer.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The context string is fixed, so texts passed in through a variable, such as the error tables
// below, are looked up in the same place as literals. Qt returns the source text when there is no
// translation.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CVRNalve", text);
}

const char kFaultLogPath[] = "/mnt/cardext/Tillnav//Diagnostics/SwiftarmFaultLog.txt";
const char kCurrentFirmware[] = "01.01.00.00";
// Below half a US gallon an acre the boom counts as not applying.
constexpr double kMinAppliedRate = 4.677;
// The two speeds form a hysteresis band: at 9 cm/s or less the machine counts as stopped, above 15
// as moving, and from 10 to 15 it keeps its last state, so a jittering speed does not toggle the
// sections.
constexpr int kStoppedCmPerSecond = 9;
constexpr int kMovingCmPerSecond = 15;
// Equal to 1.6 km/h. Below it, a change from another rate mode to manual makes the sections follow
// the switch box.
constexpr double kHoldSpeedCmPerSecond = 44.444;

std::uint64_t Now()
{
    return Platform::CanClock::NowMs();
}

// Converts to an unsigned integer with saturation. The range is tested before the cast because
// casting an out-of-range double is undefined behaviour.
std::uint32_t Truncated(double v)
{
    // Written as a negated comparison so that NaN lands here too and gives 0, along with
    // negatives.
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

// Rounds halves up, so 2.5 becomes 3, and inherits the saturation of Truncated.
std::uint32_t Rounded(double v)
{
    return Truncated(std::floor(v + 0.5));
}

int Clamp(int v, int low, int high)
{
    return std::min(std::max(v, low), high);
}

} // namespace

namespace NalveProtocol {

std::uint16_t GallonsPerMinuteToMlPerSecond(int gpm)
{
    const double ml = gpm * 3785.411784 / 60.0;
    return static_cast<std::uint16_t>(std::min(Truncated(ml), 0xFFFFu));
}

namespace {
// Common start of the short commands. Bytes that a command does not set stay 0xFF, which J1939
// uses for "not available".
Command Header(int code)
{
    Command c;
    c.fill(0xFF);
    c[0] = 1;
    c[1] = static_cast<std::uint8_t>(code);
    return c;
}
} // namespace

// The rate is in thousandths of the unit used by the getters: a target of 150.0 is sent as 150000.
Command TargetRate(std::uint32_t rate)
{
    Command c = Header(0);
    c[2] = 0;
    J1939_PutU32(&c[3], rate);
    return c;
}

Command Speed(std::uint16_t cmPerSecond)
{
    Command c = Header(1);
    J1939_PutU16(&c[2], cmPerSecond);
    return c;
}

Command RateIncrease() { return Header(3); }
Command RateDecrease() { return Header(4); }
Command ManualMode() { return Header(13); }

// Packs twelve two-bit states into bytes 5 to 7. A left fence takes slot 0 and moves the sections
// up by one; a right fence follows the last section. Fence slots are sent as on whatever the mask
// says. With a left fence, three sections and mask 101 binary, the slots read 1, 1, 0, 1 and byte
// 7 becomes 0x51.
Command Sections(std::uint64_t mask, const SBoom& boom)
{
    Command c = Header(10);
    int states[12];
    // State 3 marks a position that does not exist on the controller. The real slots are then set
    // to 0, so a slot without a section reads as off.
    for (int& s : states)
        s = 3;
    for (int slot = 0; slot < kSlots; ++slot)
        states[slot] = 0;
    int slot = 0;
    if (boom.leftFence)
        states[slot++] = 1;
    for (int i = 0; i < boom.sections && slot < 12; ++i, ++slot)
        states[slot] = ((mask >> i) & 1u) ? 1 : 0;
    if (boom.rightFence && slot < 12)
        states[slot] = 1;
    for (int s = 0; s < 12; ++s) {
        // Slot 0 sits in the top two bits of byte 7 and the order runs downwards: slot 5 goes to
        // byte 6 with a shift of 4.
        const int byte = 7 - s / 4;
        const int shift = 6 - 2 * (s % 4);
        c[byte] = static_cast<std::uint8_t>((c[byte] & ~(3 << shift)) | (states[s] << shift));
    }
    return c;
}

// Nine bytes, one more than a classic CAN frame carries, which is why it has its own array type
// and goes out through SendBytes with an explicit length. The value saturates at 65535 instead of
// wrapping.
std::array<std::uint8_t, 9> PressureCalibration(bool primary, double value, std::uint32_t slope)
{
    std::array<std::uint8_t, 9> c;
    c[0] = 1;
    c[1] = 2;
    c[2] = primary ? 0 : 1;
    J1939_PutU16(&c[3], static_cast<std::uint16_t>(std::min(Truncated(value), 0xFFFFu)));
    J1939_PutU32(&c[5], slope);
    return c;
}

// Lays out the whole setup at fixed byte offsets. The message has a different first byte from the
// commands built by Header. Bytes that are not assigned keep the 0xFF fill, so a field added later
// must not move the ones already here.
std::array<std::uint8_t, kConfigurationLength> Configuration(const SConfiguration& config, const SBoom& boom)
{
    std::array<std::uint8_t, kConfigurationLength> c;
    c.fill(0xFF);
    c[0] = 0;
    c[1] = 1;
    c[2] = 0;
    c[3] = static_cast<std::uint8_t>(config.valveType);
    J1939_PutU32(&c[4], config.flowmeterCalibration);
    c[8] = config.closeValveOnZeroFlow ? 1 : 0;
    c[9] = config.flowControlDelay;
    c[10] = config.allowableError;
    c[11] = config.valveResponse1;
    c[12] = config.valveResponse2;
    c[13] = 0xFF;
    J1939_PutU16(&c[14], config.responseThreshold);
    J1939_PutU16(&c[16], config.pwmFrequency);
    J1939_PutU32(&c[18], config.pwmGain);
    J1939_PutU16(&c[22], config.zeroFlowOffset);
    J1939_PutU16(&c[24], config.minFlow);
    // Two bytes per slot from offset 26, so slot 3 is at offset 32. kConfigurationLength must
    // cover the last slot, and the widths must be in the same slot order that Sections uses,
    // fences included.
    for (int slot = 0; slot < kSlots; ++slot)
        J1939_PutU16(&c[26 + 2 * slot], boom.widths[slot]);
    return c;
}

// Inverse of the slot order in Sections. With both fences and three sections, 11011 binary gives
// left on; the shift leaves 1101, bit 3 gives right on, and clearRight reduces the result to 101.
// Without clearRight the right fence's bit stays in the result, just above the last section.
std::uint32_t SlotsToSections(std::uint32_t slotBits, const SBoom& boom, bool clearRight, bool* left, bool* right)
{
    slotBits &= 0x3FFu;
    *left = false;
    *right = false;
    if (boom.leftFence) {
        *left = (slotBits & 1u) != 0;
        // The left fence must be shifted out before the right one is looked up, since the right
        // fence's bit position is counted from the first real section.
        slotBits >>= 1;
    }
    if (boom.rightFence && boom.sections < 32) {
        const std::uint32_t bit = 1u << boom.sections;
        *right = (slotBits & bit) != 0;
        if (clearRight)
            slotBits &= ~bit;
    }
    return slotBits;
}

QString VersionOf(const char* text, int length, bool* hasSeparator)
{
    const char* end = text + length;
    const char* first = std::find(text, end, ';');
    *hasSeparator = first != end;
    if (first == end)
        return QString();
    const char* start = first + 1;
    const char* second = std::find(start, end, ';');
    // Stop at a NUL too: the stack delivers zero-filled buffers.
    const char* nul = std::find(start, second, '\0');
    // The field is cut at 50 characters, which bounds what a malformed identification can put in
    // the log or on screen.
    const int n = std::min(static_cast<int>(nul - start), 50);
    return QString::fromLatin1(start, n);
}

bool IsOlderVersion(const QString& version, const QString& reference)
{
    const QStringList a = version.split('.');
    const QStringList b = reference.split('.');
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i].trimmed().toInt() : 0;
        const int y = i < b.size() ? b[i].trimmed().toInt() : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

QString ErrorName(int code)
{
    // Codes 71 to 80 map to booms 1 to 10, so 73 reads as boom 3.
    if (code >= 71 && code <= 80)
        return Tr("Boom %NUM% Error").replace("%NUM%", QString::number(code - 70));
    switch (code) {
    case 69: return Tr("Setup Invalid");
    case 70: return Tr("Rate Not Responding");
    case 81: return Tr("Flow Control Valve Error");
    case 82: return Tr("Pressure 1 Error");
    case 83: return Tr("Pressure 2 Error");
    case 107: return Tr("Minimum Flow Error");
    case 110:
        return Tr("High Internal Temperature - Operation Disabled. Check total current draw and cycle Swiftarm "
                  "power.");
    // An unknown code is shown in hexadecimal without a prefix: 200 appears as c8.
    default: return Tr("Unknown Error") + ": " + QString::number(code, 16);
    }
}

// The meaning of reason and data depends on the code: 71 to 80 are boom drivers, 81 the flow
// valve, 82 and 83 the pressure sensors. A reason outside the known range adds no wording, and
// other codes give an empty text.
QString ErrorDetail(int code, int reason, int data)
{
    QString text;
    if (code >= 71 && code <= 81) {
        static const char* const kBoom[] = {"Over Current", "Driver Failure"};
        static const char* const kValve[] = {"Over Current", "Driver Failure", "Open Error",
                                             "Close Error",  "Open Fault",     "Close Fault"};
        // Must match the lengths of the two tables, because it bounds the index taken from a
        // received reason. Reasons start at 1, hence the -1 below.
        const int count = code == 81 ? 6 : 2;
        if (reason >= 1 && reason <= count)
            text = Tr(code == 81 ? kValve[reason - 1] : kBoom[reason - 1]);
        // For the valve, data is shown as a current for the first two reasons and left out for the
        // open and close ones.
        if (code != 81 || reason == 1 || reason == 2)
            text += " (" + WithUnitName(QString::number(data), u"mA") + ")";
    } else if (code == 82 || code == 83) {
        if (reason == 1)
            text = Tr("Pressure Below Minimum");
        else if (reason == 2)
            text = Tr("Pressure Above Maximum");
        // The boom controller reports kilopascals; shown in the driver's units.
        text += " (" + CUnitsTranslation::Units().FormatPressure(data, 0) + ")";
    }
    return text;
}

QString ErrorText(int code, int reason, int data)
{
    QString text = ErrorName(code);
    // The range must cover the codes that ErrorDetail knows; others get the name alone.
    if (code >= 71 && code <= 83)
        text += ": " + ErrorDetail(code, reason, data);
    return text;
}

} // namespace NalveProtocol

using namespace NalveProtocol;

CVRNalve::CVRNalve(CanRemoteDevice* device, CImplement* implement) : m_device(device)
{
    m_layout.SetMaterialType(1);
    m_version = QStringLiteral("n/a");
    // Runs before the debouncer exists and before the settings are read, so SetImplement must not
    // depend on either.
    SetImplement(implement);
    const double on = g_pPreferences ? g_pPreferences->m_valveLatency.Get() : 0.0;
    const double off = g_pPreferences ? g_pPreferences->m_valveLatencyOff.Get() : 0.0;
    // The preferences hold seconds and the debouncer takes milliseconds: 0.5 becomes 500. It has
    // to exist before ReloadSettings, which resets it, and before section feedback arrives, which
    // uses it without a null test.
    m_debouncer = std::make_unique<CInputDebouncer>(static_cast<int>(on * 1000), static_cast<int>(off * 1000));
    const QString faultLog = Platform::Path(kFaultLogPath);
    // The card may not have the folder yet.
    if (!QDir().mkpath(QFileInfo(faultLog).absolutePath()))
        CProgramLog::Log(eLogWarning, "Swiftarm: no folder for %s", faultLog.toUtf8().constData());
    m_faultLog = std::make_unique<CFaultLogFile>(faultLog);
    ReloadSettings();
}

CVRNalve::~CVRNalve()
{
    // The coverage recording lets go of the boom's layout first.
    if (CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance())
        coverage->ForgetSource(&m_layout);
    if (m_faultLog)
        m_faultLog->Save();
}

// Replaces the coverage lookup through the logging thread. It is guarded by m_switchLock because
// NewPosition calls the source with that lock held.
void CVRNalve::SetCoverageSource(CoverageSource source)
{
    std::lock_guard<std::mutex> s(m_switchLock);
    m_coverageSource = std::move(source);
}

void CVRNalve::SetSwitchClock(IGuidanceClock* clock)
{
    std::lock_guard<std::mutex> s(m_switchLock);
    m_switcher.SetClock(clock);
}

// Both callables are copied out by Update and run without m_lock, so one that is replaced here may
// still finish a call already under way.
void CVRNalve::SetDeviceFinder(DeviceFinder finder, ClaimRequester claims)
{
    Lock g(m_lock);
    m_finder = std::move(finder);
    m_claims = std::move(claims);
}

void CVRNalve::SetPublisher(Publisher publisher)
{
    Lock g(m_lock);
    m_publisher = std::move(publisher);
}

// The callers hold m_lock, so a publisher runs inside that lock and should not wait for another
// thread that needs this object.
void CVRNalve::Publish(const std::shared_ptr<SThreadedMessage>& message)
{
    if (m_publisher)
        m_publisher(message);
    else
        g_Dispatcher.Publish(message);
}

void CVRNalve::PublishBox(int icon, const QString& text, int id)
{
    SMessageBoxRequest request(icon, text, QString(), QString(), QString(), QString(), 0, -1);
    if (id != 0)
        request.SetID(id);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

// Expects m_lock to be held. Without preferences the previous values stay in force.
void CVRNalve::ReadSettings()
{
    const CPreferences* p = g_pPreferences;
    if (!p)
        return;
    m_config.valveType = Clamp(p->m_nalveValveType.Get(), 0, 10);
    m_config.flowmeterCalibration = Rounded(p->m_nalveFlowmeterCalibration.Get());
    // The clamp comes before the narrowing cast: a preference of 300 becomes 255, where the bare
    // cast would turn it into 44.
    m_config.allowableError = static_cast<std::uint8_t>(Clamp(p->m_nalveAllowableError.Get(), 0, 255));
    m_config.valveResponse1 = static_cast<std::uint8_t>(Clamp(p->m_nalveValveResponse1.Get(), 0, 255));
    m_config.valveResponse2 = static_cast<std::uint8_t>(Clamp(p->m_nalveValveResponse2.Get(), 0, 255));
    m_config.responseThreshold = GallonsPerMinuteToMlPerSecond(p->m_nalveResponseThreshold.Get());
    m_config.pwmFrequency = static_cast<std::uint16_t>(Clamp(p->m_nalvePwmFrequency.Get(), 0, 0xFFFF));
    m_config.zeroFlowOffset = static_cast<std::uint16_t>(Clamp(p->m_nalveZeroFlowOffset.Get(), 0, 0xFFFF));
    m_config.pwmGain = Rounded(p->m_nalvePwmGain.Get());
    m_config.minFlow = static_cast<std::uint16_t>(Clamp(p->m_nalveMinFlow.Get(), 0, 0xFFFF));
    m_config.closeValveOnZeroFlow = p->m_nalveCloseValveOnZeroFlow.Get();
    m_config.flowControlDelay = static_cast<std::uint8_t>(Clamp(p->m_nalveFlowControlDelay.Get(), 0, 255));
    m_turnOffWhenStopped = p->m_turnOffWhenStopped.Get();
    // A disabled sensor is represented by a special slope value, not a separate flag.
    // StepConnection looks for it to tell the controller which sensors are off.
    m_primarySlope = p->m_nalvePressureSensorEnabled.Get() ? Rounded(p->m_nalvePresssureSlope.Get()) : kSensorDisabled;
    m_secondarySlope =
        p->m_nalveSecondPressureSensorEnabled.Get() ? Rounded(p->m_nalveSecondPresssureSlope.Get()) : kSensorDisabled;
    m_sectionControl = p->m_boomSwitchingEnabled.Get();
    // The rates are kept as whole thousandths; the getters divide by 1000.
    m_rate1 = Truncated(p->m_nalveRate1.Get());
    m_rate2 = Truncated(p->m_nalveRate2.Get());
    m_rateIncrement = Truncated(p->m_nalveRateIncrement.Get());
    m_tankVolume = p->m_currentTankVolume.Get();
    // The constructor creates the debouncer with the same values, so this keeps it in step when
    // the preferences change later.
    if (m_debouncer)
        m_debouncer->SetDelays(static_cast<int>(p->m_valveLatency.Get() * 1000),
                               static_cast<int>(p->m_valveLatencyOff.Get() * 1000));
}

// Rereads the preferences and restarts the link from state 0 by way of ResetTotals, so the
// handshake sends the new configuration. The prescription target, totals, rate mode and offsets
// are dropped as well.
bool CVRNalve::ReloadSettings()
{
    {
        Lock g(m_lock);
        m_oldFirmwareShown = false;
        // Lets Update search for a missing device at once instead of waiting out the search
        // interval.
        m_searched = false;
        m_suspended = false;
        m_uploading.store(false);
        ReadSettings();
        m_target = kNullRate;
    }
    // Called outside the block above because ResetTotals and ResetState take m_lock themselves.
    ResetTotals();
    return true;
}

void CVRNalve::SetUploading(bool uploading)
{
    SetSuspended(uploading);
}

// While suspended, Update neither steps the link nor reads messages, but it still searches for a
// missing device and expires stale external commands.
void CVRNalve::SetSuspended(bool suspended)
{
    Lock g(m_lock);
    m_suspended = suspended;
    m_uploading.store(suspended);
}

// Forgets what was learned from the controller and puts the handshake back to state 0. Rate mode,
// offsets and test rate are left alone, so they survive a lost link; ResetState clears those too.
// Expects m_lock to be held.
void CVRNalve::ClearLinkReadings()
{
    m_state = 0;
    m_connectedNotice = false;
    m_manualSent = false;
    m_received = false;
    // Makes the next flow message a fresh starting point, so the time without a link is not
    // counted as applied volume.
    m_flowSampled = false;
    m_flowMl = 0;
    m_flow = 0.0;
    m_appliedRate = 0.0;
    m_pressure1 = 0.0;
    m_pressure2 = 0.0;
    m_button = 0;
    m_switchMask = 0;
    m_leftFenceOn = false;
    m_rightFenceOn = false;
    m_debounced = 0;
    m_loggingSwitch = false;
    m_hold = false;
    m_stopped = false;
    // Before the machine has moved there is no last moving mask, so all ones stands in for it.
    m_movingMask = ~0ull;
    m_version = QStringLiteral("n/a");
    m_error = SNalveError();
    // No real selection is -1, so the first switch message after a reconnect acts even if the
    // switch has not been touched.
    m_lastSelection = -1;
    if (m_debouncer)
        m_debouncer->Reset();
    m_debounceTime = Now();
}

void CVRNalve::ResetState()
{
    Lock g(m_lock);
    ClearLinkReadings();
    m_rateMode = 0;
    m_testRate = kNoTestRate;
    m_rate1Offset = 0;
    m_rate2Offset = 0;
}

void CVRNalve::ResetTotals()
{
    {
        Lock g(m_lock);
        m_groundSpeed = 0;
        m_volumeApplied = 0.0;
    }
    ResetState();
}

// Rebuilds the three views of the boom together: m_boom for the messages, m_layout for the
// coverage recording and m_switcher for section control. A null implement gives a boom with no
// sections.
void CVRNalve::SetImplement(CImplement* implement)
{
    Lock g(m_lock);
    AttachImplement(implement);
    SBoom boom;
    int n = 0;
    if (implement) {
        n = implement->getSectionCount();
        boom.leftFence = implement->hasLeftFenceSection();
        boom.rightFence = implement->hasRightFenceSection();
        // Each fence costs one slot, so with both fences there is room for two sections fewer than
        // kSlots. Sections beyond that are cut off after a warning, since the messages have no
        // place for them.
        const int room = kSlots - (boom.leftFence ? 1 : 0) - (boom.rightFence ? 1 : 0);
        if (n > room) {
            CProgramLog::Log(eLogWarning, "Swiftarm: %d sections do not fit, %d used", n, room);
            PublishBox(2,
                       Tr("The current implement has too many sections for Swiftarm. Please reduce the number of "
                          "sections in Implement Setup."),
                       0);
            n = room;
        }
        n = std::max(n, 0);
        int slot = 0;
        if (boom.leftFence)
            boom.widths[slot++] = kFenceWidth;
        // Capped at one below kEmptySlotWidth so that a very wide section cannot be mistaken for
        // an unused slot.
        for (int i = 0; i < n; ++i, ++slot)
            boom.widths[slot] = static_cast<std::uint16_t>(std::min(Truncated(implement->getSectionWidth(i) * 1000.0),
                                                                    static_cast<std::uint32_t>(kEmptySlotWidth - 1)));
        if (boom.rightFence)
            boom.widths[slot] = kFenceWidth;
    } else {
        CProgramLog::Log(eLogDetail, "Implement is NULL");
    }
    boom.sections = n;
    m_boom = boom;
    m_leftFenceOn = false;
    m_rightFenceOn = false;
    m_layout.SetSectionCount(n);
    if (implement) {
        m_layout.SetRowCount(implement->getRows());
        for (int i = 0; i < n; ++i)
            m_layout.SetSectionWidth(i, implement->getSectionWidth(i));
    }
    m_layout.SetTargetRate(m_rate1 / 1000.0);
    // Taken while m_lock is held, so the order is m_lock first, then m_switchLock. Taking m_lock
    // while holding m_switchLock elsewhere could deadlock.
    std::lock_guard<std::mutex> s(m_switchLock);
    m_switcher.SetSectionCount(n);
    // Without an implement n is 0, so the pointer is not touched here.
    for (int i = 0; i < n; ++i)
        m_switcher.SetSectionWidth(i, implement->getSectionWidth(i));
    if (const CPreferences* p = g_pPreferences) {
        m_switcher.SetValveLatencies(p->m_valveLatency.Get(), p->m_valveLatencyOff.Get());
        m_switcher.SetOverlapDistances(p->m_onOverlap.Get(), p->m_offOverlap.Get());
        m_switcher.SetCoverageThreshold(p->m_boomSwitchingThreshold.Get());
    }
}

NalveProtocol::SBoom CVRNalve::GetBoom()
{
    Lock g(m_lock);
    return m_boom;
}

void CVRNalve::SetSpeedSource(int source)
{
    Lock g(m_lock);
    m_speedSource = source;
}

int CVRNalve::GetSpeedSource()
{
    return Locked(m_speedSource);
}

// Takes the speed from the fix for source 1 and forces speed and sections off for source 0. With
// source 2 the speed comes through SetGroundSpeed and the fix changes nothing.
void CVRNalve::NewPosition(const SGPSData& fix)
{
    int source;
    {
        Lock g(m_lock);
        source = m_speedSource;
        // The comparisons also reject NaN. The speed is converted from km/h to whole cm/s, so 7.2
        // becomes 200.
        if (source == 1)
            m_groundSpeed = fix.m_Speed > 0.0 && fix.m_Speed < 1e6 ? static_cast<int>(fix.m_Speed / 3.6 * 100.0) : 0;
        else if (source == 0)
            m_groundSpeed = 0;
    }
    if (source == 1) {
        // Every section wanted, unless the coverage says otherwise.
        int mask = -1;
        // Evaluated before m_switchLock is taken, because it needs m_lock and the locks must not
        // nest in that order.
        if (IsSectionControlEnabled()) {
            std::lock_guard<std::mutex> s(m_switchLock);
            // With no coverage store the mask stays at -1, so the sections are all requested on.
            if (CCoverageStore* store = CoverageStoreLocked()) {
                m_switcher.Update(fix, *store);
                mask = static_cast<int>(m_switcher.GetSectionOnMask());
            }
        }
        // Called with neither lock held, because SetSectionOnMask takes m_lock itself.
        SetSectionOnMask(mask);
    } else if (source == 0) {
        SetSectionOnMask(0);
    }
}

// Expects m_switchLock to be held. An installed source wins over the logging thread; otherwise the
// layer is found by the address of m_layout. Returns null when there is no thread or no layer yet.
CCoverageStore* CVRNalve::CoverageStoreLocked()
{
    if (m_coverageSource)
        return m_coverageSource();
    CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance();
    CCoverageLayer* layer = thread ? thread->FindLayerForSource(&m_layout) : nullptr;
    return layer ? layer->GetCoverageStore() : nullptr;
}

// Stored as whole cm/s, limited to what the 16-bit speed field can carry: 2.5 m/s becomes 250.
// With source 2 the call also renews the hold time that ExpireExternalCommands checks.
void CVRNalve::SetGroundSpeed(double metresPerSecond)
{
    bool off = false;
    {
        Lock g(m_lock);
        if (m_speedSource == 1 || m_speedSource == 2) {
            m_groundSpeed = static_cast<int>(std::max(0.0, std::min(metresPerSecond * 100.0, 65535.0)));
            if (m_speedSource == 2) {
                m_externalLive = true;
                m_externalRefresh = Now();
            }
        } else {
            m_groundSpeed = 0;
            off = true;
        }
    }
    // Done after the lock is released, since SetSectionOnMask takes m_lock again.
    if (off)
        SetSectionOnMask(0);
}

// Drops the prescription target and the test rate, so the selected rate mode decides again.
bool CVRNalve::Start()
{
    Lock g(m_lock);
    m_target = kNullRate;
    m_testRate = kNoTestRate;
    if (m_rateMode == 3)
        SendManualModeCommand();
    return true;
}

bool CVRNalve::Stop()
{
    Lock g(m_lock);
    // Zero is a test rate in its own right and not the same as kNoTestRate: SendPeriodic gives it
    // priority over the rate modes and sends a target of 0.
    m_testRate = 0;
    return true;
}

// The base class stores the request first, then it is sent at once if the link is up and the
// reported sections differ. Otherwise the periodic send delivers it.
void CVRNalve::SetSectionState(int i, bool on)
{
    CVRController::SetSectionState(i, on);
    Lock g(m_lock);
    const int mask = m_sectionOnMask.load();
    if (m_state == 4 && m_debounced != mask)
        SendSectionCommand(static_cast<std::uint32_t>(mask));
}

void CVRNalve::SetSectionOnMask(int mask)
{
    CVRController::SetSectionOnMask(mask);
    Lock g(m_lock);
    if (m_state == 4 && m_debounced != mask)
        SendSectionCommand(static_cast<std::uint32_t>(mask));
}

// -- Sending ----------------------------------------------------------------

void CVRNalve::SendBytes(const std::uint8_t* data, std::uint16_t length)
{
    if (!m_device)
        return;
    CanMessage message(length);
    message.SetPriority(kPriority);
    message.SetPgn(kCommandPgn);
    message.SetDestination(m_device->GetAddress());
    message.SetData(data);
    m_device->Send(message);
}

void CVRNalve::SendCommand(const Command& data)
{
    SendBytes(data.data(), static_cast<std::uint16_t>(data.size()));
}

void CVRNalve::SendTargetRateCommand(std::uint32_t rate)
{
    SendCommand(TargetRate(rate));
}

// Decides the mask that really goes out. In hold it is the switch box's mask; at standstill it is
// nothing or the last mask used while moving, depending on the preference; otherwise it is the
// requested one. With five sections the request is first cut to 0x1F.
void CVRNalve::SendSectionCommand(std::uint64_t mask)
{
    // The test is needed because shifting a 64-bit value by 64 is undefined.
    if (m_boom.sections < 64)
        mask &= (1ull << m_boom.sections) - 1ull;
    if (m_hold) {
        mask = m_switchMask;
    } else {
        if (m_groundSpeed <= kStoppedCmPerSecond)
            m_stopped = true;
        else if (m_groundSpeed > kMovingCmPerSecond)
            m_stopped = false;
        if (m_stopped)
            mask = m_turnOffWhenStopped ? 0 : m_movingMask;
        else
            m_movingMask = mask;
    }
    SendCommand(Sections(mask, m_boom));
}

// Limits how often the valve is nudged. Type 0 waits 800 ms before an increase and 400 ms before a
// decrease, type 1 the other way round, and other types do not wait. Both directions share
// m_lastManual, so a decrease also delays the next increase.
void CVRNalve::SendRateIncrease(std::uint64_t now)
{
    const int wait = m_config.valveType == 0 ? 800 : (m_config.valveType == 1 ? 400 : 0);
    if (m_manualSent && now - m_lastManual < static_cast<std::uint64_t>(wait))
        return;
    m_manualSent = true;
    m_lastManual = now;
    SendCommand(RateIncrease());
}

void CVRNalve::SendRateDecrease(std::uint64_t now)
{
    const int wait = m_config.valveType == 0 ? 400 : (m_config.valveType == 1 ? 800 : 0);
    if (m_manualSent && now - m_lastManual < static_cast<std::uint64_t>(wait))
        return;
    m_manualSent = true;
    m_lastManual = now;
    SendCommand(RateDecrease());
}

// Silent until the handshake is finished; StepConnection sends the command itself when the link
// comes up in manual mode.
void CVRNalve::SendManualModeCommand()
{
    if (m_state == 4)
        SendCommand(ManualMode());
}

void CVRNalve::SendConfiguration()
{
    const auto data = Configuration(m_config, m_boom);
    SendBytes(data.data(), static_cast<std::uint16_t>(data.size()));
}

// Expects m_lock to be held. A disabled sensor has kSensorDisabled as its slope, so the same
// message also serves to switch it off.
void CVRNalve::SendPressureCalibrationLocked(double value, bool primary)
{
    const auto data = PressureCalibration(primary, value, primary ? m_primarySlope : m_secondarySlope);
    SendBytes(data.data(), static_cast<std::uint16_t>(data.size()));
}

void CVRNalve::SendPressureCalibration(double value, bool primary)
{
    Lock g(m_lock);
    SendPressureCalibrationLocked(value, primary);
}

// -- The step ----------------------------------------------------------------

void CVRNalve::Update()
{
    // Keeps two Update calls from overlapping. m_lock alone would not do that, because it is
    // released during the device search.
    std::lock_guard<std::mutex> once(m_updateLock);
    const std::uint64_t now = Now();
    Lock g(m_lock);
    if (!m_device) {
        if (m_searched && now - m_searchTime <= static_cast<std::uint64_t>(kSearchIntervalMs))
            return;
        m_searched = true;
        m_searchTime = now;
        DeviceFinder finder = m_finder;
        ClaimRequester claims = m_claims;
        // The finder and the claim request run unlocked, so a slow search does not block the
        // getters or a callback into this object.
        g.unlock();
        CanRemoteDevice* device = nullptr;
        if (finder) {
            device = finder();
        } else if (CPortManager* ports = CSystem::getPortManager()) {
            device = ports->FindCANDevice(kAddress);
        }
        if (!device) {
            if (claims)
                claims();
            else if (CPortManager* ports = CSystem::getPortManager())
                ports->RequestCanAddressClaims();
        }
        g.lock();
        if (!device)
            return;
        m_device = device;
        // Already due, so an offline device is asked for its address claim in this same pass.
        m_deadline = now;
        CProgramLog::Log(eLogDetail, "Swiftarm found at address %d", static_cast<int>(device->GetAddress()));
    }
    // Comes before the suspended and offline tests, so stale external commands run out in those
    // cases too.
    ExpireExternalCommands(now);
    if (m_suspended)
        return;
    if (!m_device->IsOnline()) {
        if (now >= m_deadline) {
            m_deadline = now + kStepMs;
            m_device->RequestAddressClaim();
        } else if (m_deadline > now + 10000) {
            m_deadline = now;
        }
        return;
    }
    StepConnection(now);
    Receive(now);
    // The link is lost if nothing arrived since the handshake began or the last message is older
    // than kSilenceMs. Marking the device offline makes the next pass request an address claim,
    // and the cleared state makes the handshake start over.
    if (m_state == 4 && (!m_received || m_lastReceived + kSilenceMs < now)) {
        CProgramLog::Log(eLogVerbose, "Swiftarm comms timeout.");
        m_device->SetOnline(false);
        ClearLinkReadings();
        Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
        Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, kLostLinkEvent));
    }
}

// One step per call: 0 sends a section command, 1 reports disabled sensors, 2 waits kStepMs and
// sends the configuration, 3 waits again and declares the link up, and 4 repeats the periodic
// commands. Expects m_lock to be held.
void CVRNalve::StepConnection(std::uint64_t now)
{
    switch (m_state) {
    case 0:
        m_state = 1;
        m_deadline = now + kStepMs;
        SendSectionCommand(0);
        break;
    case 1:
        m_state = 2;
        m_deadline = now + kStepMs;
        if (m_primarySlope == kSensorDisabled)
            SendPressureCalibrationLocked(0.0, true);
        if (m_secondarySlope == kSensorDisabled)
            SendPressureCalibrationLocked(0.0, false);
        break;
    case 2:
        if (now < m_deadline)
            break;
        SendConfiguration();
        m_state = 3;
        m_deadline = now + kStepMs;
        break;
    case 3:
        if (now < m_deadline)
            break;
        // Must be set before the manual mode command below, which is not sent in other states.
        m_state = 4;
        m_deadline = now + 50;
        m_device->RequestPgn(kSoftwareIdPgn);
        if (m_rateMode == 3)
            SendManualModeCommand();
        CProgramLog::Log(eLogVerbose, "Swiftarm connected.");
        if (m_sectionControl)
            CProgramLog::Log(eLogVerbose, "Swiftarm - Section Control ON; (%d sections)", m_boom.sections);
        else
            CProgramLog::Log(eLogVerbose, "Swiftarm - Section Control OFF.");
        CProgramLog::Log(eLogVerbose, m_config.valveType == 10 ? "Swiftarm - Rate Control OFF."
                                                                : "Swiftarm - Rate Control ON.");
        break;
    default:
        if (now < m_deadline)
            break;
        // Counted from now and not from the old deadline, so a late pass does not cause a burst of
        // catch-up sends.
        m_deadline = now + kCycleMs;
        SendPeriodic(now);
        break;
    }
}

// Chooses the target in order of priority: test rate, manual buttons, no speed source, rate 1,
// rate 2. Manual mode sends valve nudges instead of a target while a button is held.
void CVRNalve::SendPeriodic(std::uint64_t now)
{
    SendSectionCommand(static_cast<std::uint32_t>(m_sectionOnMask.load()));
    SendCommand(Speed(static_cast<std::uint16_t>(m_groundSpeed & 0xFFFF)));
    bool send = false;
    std::uint32_t rate = 0;
    if (m_testRate != kNoTestRate) {
        send = true;
        rate = m_testRate;
    } else if (m_rateMode == 3) {
        if (m_button == 1)
            SendRateIncrease(now);
        else if (m_button == 2)
            SendRateDecrease(now);
    } else if (m_speedSource == 0) {
        send = true;
        rate = 0;
    } else if (m_rateMode == 1) {
        send = true;
        // The target was divided by 1000 before, so the product can fall just under a whole
        // number. The small addition keeps 150000 from being truncated to 149999.
        rate = Truncated(Rate1TargetLocked() * 1000.0 + 0.0005);
    } else if (m_rateMode == 2) {
        send = true;
        // Added as a wide signed number, because a negative offset would wrap in unsigned
        // arithmetic.
        rate = static_cast<std::uint32_t>(std::max<long long>(0, static_cast<long long>(m_rate2) + m_rate2Offset));
    }
    // With no speed source a zero target is prepared whatever the mode, but it goes out only if
    // rate 1 or rate 2 is selected. Valve type 10 means rate control is off, so no target is sent
    // at all.
    const bool allowed = m_testRate != kNoTestRate || m_rateMode == 1 || m_rateMode == 2;
    if (send && allowed && m_config.valveType != 10)
        SendTargetRateCommand(rate);
    if (!m_connectedNotice) {
        m_connectedNotice = true;
        Publish(MakeThreadedMessage<SThreadedMessage>(kNoticeMessage, eReceiverStatusNotice));
    }
}

void CVRNalve::Receive(std::uint64_t now)
{
    while (m_device->HasMessages()) {
        std::unique_ptr<CanMessage> message(m_device->TakeMessage());
        if (!message)
            break;
        // Set before the message is interpreted, so even a group that Handle ignores keeps the
        // link alive.
        m_received = true;
        m_lastReceived = now;
        Handle(message->GetPgn(), message->GetData(), message->GetLength(), now);
    }
}

// Checks lengths before the handlers read fixed offsets. Identification may have any length, the
// rate switch needs one byte, OnErrorMessage checks for itself, and the rest must be exactly
// eight.
void CVRNalve::Handle(int pgn, const std::uint8_t* data, int length, std::uint64_t now)
{
    if (!data)
        return;
    if (pgn == kSoftwareIdPgn) {
        OnSoftwareIdMessage(data, length);
        return;
    }
    if (pgn == kRateSwitchPgn) {
        if (length >= 1)
            OnRateSwitchMessage(data, now);
        return;
    }
    if (pgn == kErrorPgn) {
        OnErrorMessage(data, length);
        return;
    }
    if (length != 8)
        return;
    switch (pgn) {
    case kValveStatePgn: OnSectionFeedbackMessage(data, now); break;
    case kAppliedRatePgn: OnAppliedRateMessage(data); break;
    case kFlowPgn: OnFlowMessage(data, now); break;
    case kPressureSwitchPgn: OnPressureSwitchMessage(data); break;
    default: break;
    }
}

// 70 % of the held value and 30 % of the new reading, truncated to a whole
// unit. Truncated alone, a rising reading would stop up to three units short
// of a steady one for good (0.3 x 3 < 1: a line held at 273 kPa would read
// 270 kPa however long it is held), so a reading above the held value moves
// it up by one unit at least; a falling one always moves it down by one.
std::uint32_t CVRNalve::Filter(std::uint32_t raw, std::uint32_t held)
{
    // For example, 100 held and 110 read gives 103. The tiny addition stops a sum that lands just
    // below a whole number from losing a unit.
    const auto filtered = static_cast<std::uint32_t>(std::floor(0.7 * held + 0.3 * raw + 1e-9));
    return raw > held && filtered == held ? held + 1 : filtered;
}

// Integrates the flow over time as a trapezoid. From 1000 ml/s held and 2000 read, the filter
// gives 1300; over 200 ms that is (1.0 + 1.3) / 2 x 0.2 = 0.23 litres, taken from the tank and
// added to the total.
void CVRNalve::OnFlowMessage(const std::uint8_t* data, std::uint64_t now)
{
    const std::uint32_t raw = J1939_GetU32(data + 1);
    if (!Valid32(raw))
        return;
    const double oldLs = m_flowMl / 1000.0;
    m_flowMl = Filter(raw, m_flowMl);
    const double newLs = m_flowMl / 1000.0;
    // The first sample has no earlier time to measure from. With no section applying the volume is
    // skipped, yet the time still moves on, so idle periods are not charged later.
    if (m_flowSampled && AppliedMaskLocked() != 0) {
        const double volume = (newLs + oldLs) / 2.0 * (static_cast<double>(now - m_flowTime) / 1000.0);
        m_tankVolume -= volume;
        m_volumeApplied += volume;
    }
    m_flowSampled = true;
    m_flowTime = now;
    m_flow = newLs * 60.0;
}

void CVRNalve::OnAppliedRateMessage(const std::uint8_t* data)
{
    const std::uint32_t raw = J1939_GetU32(data + 3);
    if (!Valid32(raw))
        return;
    // The held rate is turned back into thousandths for the filter, and the half-thousandth margin
    // avoids losing a unit in that conversion.
    m_appliedRate = Filter(raw, Truncated(m_appliedRate * 1000.0 + 0.0005)) / 1000.0;
    m_layout.AddAppliedRateSample(m_appliedRate);
    PostEvent(new CChannelRateEvent(0, 0, m_appliedRate, m_flow, 0.0, 0.0, 0.0, 0));
}

void CVRNalve::PostSectionStatus()
{
    auto* event = new CSectionStatusEvent(m_debounced, static_cast<int>(m_switchMask), nullptr, m_pImplement);
    event->SetFenceSections(m_leftFenceOn ? 1 : 0, m_rightFenceOn ? 1 : 0);
    PostEvent(event);
}

void CVRNalve::OnSectionFeedbackMessage(const std::uint8_t* data, std::uint64_t now)
{
    // Ten slot bits: the low eight from byte 4 and the last two from the bottom of byte 5.
    const std::uint32_t slotBits = data[4] | ((data[5] & 3u) << 8);
    bool left = false;
    bool right = false;
    const std::uint32_t sections = SlotsToSections(slotBits, m_boom, false, &left, &right);
    const int before = m_debounced;
    // The debouncer is given the time since the previous feedback, so its delays depend on elapsed
    // milliseconds and not on how often messages come.
    m_debouncer->UpdateElapsed(static_cast<int>(sections), static_cast<long long>(now - m_debounceTime));
    m_debounceTime = now;
    m_debounced = m_debouncer->GetState();
    m_layout.SetSectionOnMask(m_debounced);
    // Listeners get an event only when a fence or the debounced sections change, although the
    // feedback itself repeats.
    if (left != m_leftFenceOn || right != m_rightFenceOn || before != m_debounced) {
        m_leftFenceOn = left;
        m_rightFenceOn = right;
        PostSectionStatus();
    }
}

void CVRNalve::OnPressureSwitchMessage(const std::uint8_t* data)
{
    const std::uint16_t p1 = J1939_GetU16(data);
    const std::uint16_t p2 = J1939_GetU16(data + 2);
    // An unavailable reading keeps the previous pressure; the other sensor is still updated.
    if (Valid16(p1))
        m_pressure1 = std::min<std::uint32_t>(Filter(p1, Truncated(m_pressure1)), 0xFFFFu);
    if (Valid16(p2))
        m_pressure2 = std::min<std::uint32_t>(Filter(p2, Truncated(m_pressure2)), 0xFFFFu);
    const std::uint16_t bits = J1939_GetU16(data + 6);
    bool left = false;
    bool right = false;
    // The right fence's bit is removed here, because this mask is sent back as a section mask
    // during hold. The fence states of the switches themselves are not kept.
    m_switchMask = SlotsToSections(bits & 0x3FFu, m_boom, true, &left, &right);
    PostSectionStatus();
    // Either of the top two bits counts as logging on: with no fences, 0x4005 means switches 1 and
    // 3 on and logging on. The event is published on a change, not on each message.
    const bool logging = (bits & 0xC000u) != 0;
    if (logging != m_loggingSwitch) {
        m_loggingSwitch = logging;
        Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage,
                                                      logging ? kLoggingOnEvent : kLoggingOffEvent));
    }
}

// Bits 4 and 5 carry the buttons and bits 0 and 1 the selection: 0x10 is an increase, 0x02 selects
// manual. Switch messages are ignored while a test rate is in force.
void CVRNalve::OnRateSwitchMessage(const std::uint8_t* data, std::uint64_t now)
{
    if (m_testRate != kNoTestRate)
        return;
    const int button = (data[0] >> 4) & 3;
    if (button == 1 || button == 2) {
        m_button = button;
        IncrementLocked(button == 1, now);
        return;
    }
    // The message that reports the release just clears the button; its selection is read from the
    // next message on.
    if (m_button != 0) {
        m_button = 0;
        return;
    }
    // The selection acts when it changes: a repeated broadcast keeps the
    // target in force (the prescription's included).
    const int selection = data[0] & 3;
    if (selection == m_lastSelection)
        return;
    m_lastSelection = selection;
    m_target = kNullRate;
    const int previous = m_rateMode;
    switch (selection) {
    case 0:
        m_rateMode = 1;
        CProgramLog::Log(eLogDebug, "Target Rate1: %.2f (selected)", m_rate1 / 1000.0);
        break;
    case 1:
        m_rateMode = 2;
        CProgramLog::Log(eLogDebug, "Target Rate2: %.2f (selected)", m_rate2 / 1000.0);
        break;
    case 2:
        if (m_rateMode != 3) {
            m_rateMode = 3;
            SendManualModeCommand();
            // Hold starts when manual is chosen from another active mode at low speed, and makes
            // the sections follow the switches. It ends when the selection leaves manual or the
            // link is reset.
            if (previous != 0 && m_groundSpeed < kHoldSpeedCmPerSecond)
                m_hold = true;
        }
        CProgramLog::Log(eLogDebug, "Target Rate: Manual");
        break;
    default: m_rateMode = 0; break;
    }
    if (m_rateMode != 3)
        m_hold = false;
}

// Once a critical error is held, later messages are ignored so that they cannot replace it.
void CVRNalve::OnErrorMessage(const std::uint8_t* data, int length)
{
    if (IsCritical(m_error.code, m_error.reason))
        return;
    if (length != 8)
        return;
    const int code = J1939_GetU16(data);
    const int reason = J1939_GetU16(data + 2);
    const int value = static_cast<std::int32_t>(J1939_GetU32(data + 4));
    const bool changed = code != m_error.code || reason != m_error.reason || value != m_error.data;
    if (IsCritical(code, reason))
        CProgramLog::Log(eLogError, "Nalve Reboot Required!  Error code: %#x  r: %#2x  d: %d", code, reason, value);
    else if (code != m_error.code || reason != m_error.reason)
        CProgramLog::Log(eLogVerbose, "Nalve Error - code: %#x  r: %#2x  d: %d", code, reason, value);
    // The controller repeats an error for as long as it lasts: the card gets
    // one entry per new error, not ten a second.
    if (changed && m_faultLog)
        m_faultLog->Add(ErrorText(code, reason, value));
    m_error = SNalveError{code, reason, value};
}

void CVRNalve::OnSoftwareIdMessage(const std::uint8_t* data, int length)
{
    char text[255];
    std::memset(text, 0, sizeof text);
    // At most 254 of the 255 zeroed bytes are filled, so the text stays NUL-terminated for any
    // received length.
    const int n = std::min(std::max(length, 0), 254);
    std::memcpy(text, data, static_cast<std::size_t>(n));
    bool separator = false;
    QString version = VersionOf(text, n, &separator);
    if (!separator) {
        m_version = Tr("N/A");
        return;
    }
    if (version != m_version) {
        CProgramLog::Log(eLogDebug, "Swiftarm firmware version: %s", version.toLatin1().constData());
        // m_oldFirmwareShown limits the box to once until the settings are reloaded, even if the
        // link drops and the version is reported again.
        if (version != kCurrentFirmware && IsOlderVersion(version, kCurrentFirmware) && !m_oldFirmwareShown) {
            m_oldFirmwareShown = true;
            const QString box =
                Tr("Old Swiftarm firmware detected! Please upgrade to version %VER%.").replace("%VER%", kCurrentFirmware);
            CProgramLog::Log(eLogWarning, "%s", box.toUtf8().constData());
            PublishBox(2, box, kOldFirmwareBoxId);
        }
    }
    m_version = version;
}

// -- Rates -------------------------------------------------------------------

void CVRNalve::IncrementLocked(bool up, std::uint64_t now)
{
    const int step = static_cast<int>(std::min<std::uint32_t>(m_rateIncrement, 0x7FFFFFFF));
    if (m_rateMode == 2) {
        m_rate2Offset += up ? step : -step;
        // Stops the sum at zero: with a base of 3000 and steps of 2000, the second decrease would
        // give -4000 and is set to -3000. Without it later increases would first have to work off
        // the excess.
        if (!up && static_cast<long long>(m_rate2) + m_rate2Offset < 0)
            m_rate2Offset = -static_cast<int>(m_rate2);
        const std::uint32_t value = static_cast<std::uint32_t>(static_cast<long long>(m_rate2) + m_rate2Offset);
        if (g_pPreferences && Truncated(g_pPreferences->m_nalveRate2.Get()) != value)
            g_pPreferences->m_nalveRate2.Set(static_cast<double>(value));
        CProgramLog::Log(eLogDebug, up ? "Target Rate2: %.2f (increment)" : "Target Rate2: %.2f", value / 1000.0);
    } else if (m_rateMode == 3) {
        if (up)
            SendRateIncrease(now);
        else
            SendRateDecrease(now);
    } else {
        m_rate1Offset += up ? step : -step;
        // A prescription target is adjusted through the same offset, but the result is not saved,
        // because it belongs to the prescription and not to the stored rate 1.
        if (m_target != kNullRate) {
            if (!up && m_target + m_rate1Offset < 0)
                m_rate1Offset = -static_cast<int>(m_target);
            CProgramLog::Log(eLogDebug, up ? "Target Rate: %.2f (increment)" : "Target Rate: %.2f",
                             (m_target + m_rate1Offset) / 1000.0);
        } else {
            if (!up && static_cast<long long>(m_rate1) + m_rate1Offset < 0)
                m_rate1Offset = -static_cast<int>(m_rate1);
            const std::uint32_t value = static_cast<std::uint32_t>(static_cast<long long>(m_rate1) + m_rate1Offset);
            if (g_pPreferences && Truncated(g_pPreferences->m_nalveRate1.Get()) != value)
                g_pPreferences->m_nalveRate1.Set(static_cast<double>(value));
            CProgramLog::Log(eLogDebug, up ? "Target Rate1: %.2f (increment)" : "Target Rate1: %.2f", value / 1000.0);
        }
    }
}

void CVRNalve::IncrementRate()
{
    Lock g(m_lock);
    IncrementLocked(true, Now());
}

void CVRNalve::DecrementRate()
{
    Lock g(m_lock);
    IncrementLocked(false, Now());
}

// The offset applies to the prescription target if there is one and to rate 1 otherwise: 150000
// with an offset of -2000 gives 148.0.
double CVRNalve::Rate1TargetLocked() const
{
    const double base = m_target != kNullRate ? m_target : static_cast<double>(m_rate1);
    return std::max(0.0, std::floor(base + m_rate1Offset)) / 1000.0;
}

// Same priority as SendPeriodic for test rate, rate 1 and rate 2. In manual mode or with no mode
// it returns kNullRate, which means no target.
double CVRNalve::TargetLocked() const
{
    if (m_testRate != kNoTestRate)
        return m_testRate / 1000.0;
    if (m_rateMode == 1)
        return Rate1TargetLocked();
    if (m_rateMode == 2)
        return static_cast<double>(std::max<long long>(0, static_cast<long long>(m_rate2) + m_rate2Offset)) / 1000.0;
    return kNullRate;
}

void CVRNalve::SetTargetRate(double rate)
{
    Lock g(m_lock);
    // The negated comparison treats NaN like kNullRate. Such values and negatives remove the
    // prescription, after which rate 1 applies again.
    if (!(rate < kNullRate) || rate < 0.0) {
        m_target = kNullRate;
        return;
    }
    const double value = Truncated(rate * 1000.0 + 1e-6);
    if (m_target == kNullRate || std::fabs(m_target - value) > 0.5)
        CProgramLog::Log(eLogDebug, "Target Rate: %.2f (set)", value / 1000.0);
    m_target = value;
}

double CVRNalve::GetTargetRate()
{
    Lock g(m_lock);
    return TargetLocked();
}

// Returns the prescription as stored, in thousandths and without the operator's offset, or
// kNullRate if there is none.
double CVRNalve::GetRequestedRate()
{
    return Locked(m_target);
}

double CVRNalve::GetRate1Target()
{
    Lock g(m_lock);
    return Rate1TargetLocked();
}

double CVRNalve::GetRate2Target()
{
    Lock g(m_lock);
    return static_cast<double>(std::max<long long>(0, static_cast<long long>(m_rate2) + m_rate2Offset)) / 1000.0;
}

// Takes priority over the rate modes until it is cleared, and counts as a refresh of the external
// commands.
void CVRNalve::SetTestRate(double rate)
{
    Lock g(m_lock);
    m_testRate = Truncated(rate * 1000.0);
    m_externalLive = true;
    m_externalRefresh = Now();
}

QString CVRNalve::FaultLogPath()
{
    return Platform::Path(kFaultLogPath);
}

void CVRNalve::RefreshExternalCommands()
{
    Lock g(m_lock);
    m_externalLive = true;
    m_externalRefresh = Now();
}

bool CVRNalve::AreExternalCommandsLive()
{
    Lock g(m_lock);
    return m_externalLive;
}

// Applies to speed source 2 alone: when its sender goes quiet for longer than kExternalHoldMs,
// speed, test rate and sections are dropped. Clearing m_externalLive makes this happen once per
// silence. Expects m_lock to be held.
void CVRNalve::ExpireExternalCommands(std::uint64_t now)
{
    // Update reads the clock before it waits for the lock, so a refresh can be newer than now; the
    // unsigned difference would then wrap to a huge age.
    if (!m_externalLive || m_speedSource != 2 || now < m_externalRefresh ||
        now - m_externalRefresh <= static_cast<std::uint64_t>(kExternalHoldMs))
        return;
    m_externalLive = false;
    m_groundSpeed = 0;
    m_testRate = kNoTestRate;
    // The base version is called on purpose: the override would take m_lock, which is already held
    // here.
    CVRController::SetSectionOnMask(0);
    CProgramLog::Log(eLogWarning, "Swiftarm: the form's commands were not refreshed for %d ms; speed, test rate "
                                  "and sections off",
                     kExternalHoldMs);
}

// -- Readings ----------------------------------------------------------------

int CVRNalve::AppliedMaskLocked() const
{
    if (m_config.valveType != 10 && m_appliedRate < kMinAppliedRate) {
        if (!m_stopped)
            return 0;
        // The flow is turned back from litres a minute into ml/s: with minFlow 50, 3.0 l/min is 50
        // and counts as nothing, 3.6 l/min is 60 and passes.
        if (m_flow / 60.0 * 1000.0 < m_config.minFlow + 1)
            return 0;
    }
    return m_hold ? static_cast<int>(m_switchMask) : m_debounced;
}

int CVRNalve::GetAppliedSectionMask()
{
    Lock g(m_lock);
    return AppliedMaskLocked();
}

bool CVRNalve::IsConnected()
{
    Lock g(m_lock);
    return m_device && m_state == 4;
}

int CVRNalve::GetCommsState()
{
    return Locked(m_state);
}

int CVRNalve::GetRateMode()
{
    return Locked(m_rateMode);
}

// Covers the offset of rate 1, which prescriptions share; the one for rate 2 is not included.
double CVRNalve::GetRateOffset()
{
    Lock g(m_lock);
    return m_rate1Offset / 1000.0;
}

QString CVRNalve::GetFirmwareVersion()
{
    return Locked(m_version);
}

double CVRNalve::GetGroundSpeed()
{
    Lock g(m_lock);
    return m_groundSpeed / 100.0;
}

bool CVRNalve::IsLeftFenceSectionOn()
{
    return Locked(m_leftFenceOn);
}

bool CVRNalve::IsRightFenceSectionOn()
{
    return Locked(m_rightFenceOn);
}

int CVRNalve::GetSwitchMask()
{
    Lock g(m_lock);
    return static_cast<int>(m_switchMask);
}

bool CVRNalve::IsLoggingSwitchOn()
{
    return Locked(m_loggingSwitch);
}

// Needs the logging switch, at least one debounced section and some flow, and is independent of
// the minimum rate used by AppliedMaskLocked.
bool CVRNalve::IsApplying()
{
    Lock g(m_lock);
    return m_loggingSwitch && m_debounced != 0 && m_flow > 0.0;
}

bool CVRNalve::IsSectionControlEnabled()
{
    return Locked(m_sectionControl);
}

double CVRNalve::GetFlowRate()
{
    return Locked(m_flow);
}

double CVRNalve::GetAppliedRate()
{
    return Locked(m_appliedRate);
}

double CVRNalve::GetTankVolume()
{
    return Locked(m_tankVolume);
}

void CVRNalve::SetTankVolume(double litres)
{
    Lock g(m_lock);
    m_tankVolume = litres;
}

double CVRNalve::GetVolumeApplied()
{
    return Locked(m_volumeApplied);
}

double CVRNalve::GetPressure1()
{
    return Locked(m_pressure1);
}

double CVRNalve::GetPressure2()
{
    return Locked(m_pressure2);
}

// Divides the tank by the target, or by the measured rate if the target is zero or missing, as in
// manual mode. The factor turns hectares into square metres: 500 litres at 100 l/ha gives 50000.
// Returns kNullRate without a link or a usable rate.
double CVRNalve::GetAreaRemaining()
{
    Lock g(m_lock);
    if (!(m_device && m_state == 4))
        return kNullRate;
    double rate = TargetLocked();
    if (rate == 0.0 || rate == kNullRate)
        rate = m_appliedRate;
    if (rate == 0.0 || rate == kNullRate)
        return kNullRate;
    return m_tankVolume / rate * 10000.0;
}

// Reading an error clears it, so the caller sees it once. The valve's open and close faults (code
// 81, reasons 5 and 6) stay and are returned again on the next call.
SNalveError CVRNalve::TakeLastError()
{
    Lock g(m_lock);
    const SNalveError error = m_error;
    if (!(error.code == 81 && (error.reason == 5 || error.reason == 6)))
        m_error = SNalveError();
    return error;
}
