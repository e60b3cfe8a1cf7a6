// The working-set master's alarms: decoding the alarm value, the catalogue
// of headings and remedies, the silent acknowledgements and side actions,
// the boxes with their fixed ids, and closing the boxes of a lasting
// condition once no channel or sensor is in it any more.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Looks the text up under the fixed context "CKelto". The catalogue holds plain English literals,
// so translation happens only when an alarm is handled.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKelto", text);
}

struct SAlarmRow
{
    // The alarm id as decoded from the low 12 bits of the raw value, not the message-box id, which
    // has kAlarmBoxIdBase added.
    int id;
    // May contain %NUM%, which HandleAlarm replaces with the numbers taken from the alarm's mask,
    // or with module voltages for alarm 602.
    const char* heading;
    // The remedy shown in the box body. It is passed on without %NUM% replacement, so the
    // placeholder works in headings only.
    const char* text;
};

constexpr const char* kPowerCycle =
    "Cycle system power OFF/ON. If condition persists, contact DICKEY-john Technical Support.";
constexpr const char* kSetupConstants = "Verify correct setup constants on the Channel Configuration screen. Perform a "
                                    "valve calibration. Inspect feedback sensor for damage.";
constexpr const char* kPlanterOperation =
    "Verify proper planter operation. Inspect sensors, harness and modules for damage or replace.";
constexpr const char* kModuleConfiguration = "Verify correct module configuration.  Inspect missing module and harness "
                                         "for damage or replace.  Check Fuses.  Verify correct module configuration.";
constexpr const char* kSensorSetup = "Verify sensor setup configuration.  Inspect sensors, harness and modules for "
                                 "damage or replace.  Check Fuses.  Verify correct row setup configuration.";
constexpr const char* kImplementSetup =
    "Verify proper implement setup and operation.  Inspect sensors, harness and modules for damage or replace.";
constexpr const char* kSequential =
    "Verify sequential sensor connections.  Inspect sensors, harness and modules for damage or replace.";
constexpr const char* kHarness = "Check harness connections.";

// Ordered by id; a row with an empty heading shows no box of its own.
constexpr SAlarmRow kAlarms[] = {
    {1, "WSMT firmware error!", kPowerCycle},
    {2, "WSMT firmware error!", kPowerCycle},
    {200, "Master Switch Timeout - toggle Master to clear", "You need to toggle the Master Switch off to re-enable it."},
    {201, "Invalid Master Switch Assignment", "Master Switch is now disabled, check switch and re-enable in setup."},
    {202, "Ground Speed Failure", "Verify correct speed source setting and speed calibration."},
    {203, "Continuous Test Failure", "Control conditions exceed the disk rpm limits."},
    {204, "Continuous Test Failure", "Control conditions exceed the disk rpm limits."},
    {205, "Control Channel %NUM% Failure", "Inspect control hardware for damage or replace.<br>Check hydraulics."},
    {206, "Control Channel %NUM% Unable to Control", kSetupConstants},
    {207, "Control Channel %NUM% Unstable", kSetupConstants},
    {208, "Control Channel %NUM% Saturation Exceeded",
     "Reduce speed. Verify correct setup constants on the Channel Configuration screen. Perform a valve "
     "calibration."},
    {209, "Control Channel %NUM% High Limit Exceeded",
     "Check and/or reduce speed.  Verify Control Channel setup (high RPM).  Perform new valve calibration.  "
     "Check and/or reduce target rate.  Inspect hardware for damage."},
    {210, "Control Channel %NUM% Low Limit Exceeded",
     "Check and/or increase speed.  Verify Control Channel setup (low RPM).  Perform new valve calibration.  "
     "Check and/or increase target rate.  Inspect hardware for damage."},
    {211, "All Rows Failed",
     "Check seeding drive(s). Assign rows to channels.<br>Check hydraulics. Check seed level."},
    {212, "", ""},
    {213, "", ""},
    {214, "", ""},
    {215, "Pressure Sensor %NUM% High Limit Exceeded", kPlanterOperation},
    {216, "Pressure Sensor %NUM% Low Limit Exceeded", kPlanterOperation},
    {217, "Member module Detection", kModuleConfiguration},
    {218, "Pressure Sensor Detection", kSensorSetup},
    {219, "Row Sensor Detection",
     "Verify correct row setup configuration.  Inspect sensors, harness and modules for damage or replace.  "
     "Check Fuses.  Verify correct row setup configuration."},
    {220, "Row Sensors Installed Incorrectly",
     "Verify sequential sensor connections. Inspect sensors, harness and modules for damage or replace.  Check "
     "Fuses.  Verify correct row setup configuration."},
    {221, "Control Channel Invalid State", kPowerCycle},
    {222, "Control Channel Setup Height Error",
     "Verify implement hydraulic system operation.  Inspect control valve for damage or replace.  Verify correct "
     "installation of the feedback sensor - inspect for damage or replace.  Set Limit Max Output higher.  "
     "Perform a new valve calibration."},
    {223, "Control Channel Max Feedback Unreachable",
     "Set Limit Max Output higher.  Perform a new valve calibration.  Verify correct installation of the feedback "
     "sensor - inspect for damage or replace."},
    {224, "No Control Channel Gain Steps Calculated",
     "Verify implement hydraulic system operation.  Inspect control valve for damage or replace.  Verify correct "
     "installation of the feedback sensor - inspect for damage or replace."},
    {225, "Hopper Sensor %NUM% Low",
     "Verify correct logic level setting in sensor configuration. Inspect sensors, harness and modules for damage "
     "or replace. Fill Hopper."},
    {226, "RPM Sensor %NUM% High Limit Exceeded", kImplementSetup},
    {227, "RPM Sensor %NUM% Low Limit Exceeded", kImplementSetup},
    {228, "Hopper Sensor Detection",
     "Inspect sensors, harness and modules for damage or replace.  Verify correct configuration settings for each "
     "module."},
    {229, "Hopper Sensors Installed Incorrectly", kSequential},
    {230, "Pressure Sensors Installed Incorrectly", kSequential},
    {232, "RPM Sensor %NUM% Low Limit Exceeded With Control Channel Shutdown",
     "Inspect sensors, harness and modules for damage or replace. Increase RPM."},
    {233, "Channel %NUM% Delay or Precharge Enabled",
     "With these activation settings control channels will run without ground speed or without the implement "
     "down."},
    {234, "Control Channel %NUM% Precharge Activation Timeout", "Increase ground speed.<br>Check hydraulics."},
    {235, "New Member Module Detected",
     "Assign sensors and position to the new module in the Module Setup screen.<br>Hint: You may need to do an "
     "Auto-Config first to detect the new module."},
    {236, "Intermittent Member Module Detected", "Inspect harness and modules for damage or replace."},
    {237, "Control Channel %NUM% Product Level Low",
     "Fill product bin and reset level using the Product Refill button."},
    {240, "Seeding Detected on a Control Off Row", "Check seed dispensing unit for proper shut off."},
    {241, "Control Not Active With Implement Lowered and Speed",
     "Exit Setup and Open a Field.  Raise implement and stop forward speed to clear alarm."},
    {245, "Seeding Detected on a Clutch Off Row",
     "Check clutch air lines and if clutch compressor is running.<br>Check seed dispensing unit for proper shut "
     "off.<br>Check for dragging air clutches."},
    {246, "Master Switch Softkey Press", "Press Control Start key to activate control."},
    {247, "Switch Module Communication Failed", kHarness},
    {248, "Switch Module Communication Failed Foot Switch", kHarness},
    {249, "Channel %NUM% Manual or Precharge Mode Confirm",
     "Acknowledge alarm and disable Manual or Precharge to stop control."},
    {251, "New Hardware Detected", "Cycle System power to complete hardware install."},
    {252, "Master Switch Off", "Implement is in the ground or there is no implement switch"},
    {253, "Monitor Channel %NUM% High Limit Exceeded",
     "Check drive setup. Verify high limit. Inspect feedback sensor for damage Inspect harness/module for "
     "damage.."},
    {254, "Monitor Channel %NUM% Low Limit Exceeded",
     "Check drive setup. Verify low limit. Inspect feedback sensor for damage Inspect harness/module for damage."},
    {255, "", ""},
    {256, "Liquid Pressure Sensor Detection", kSensorSetup},
    {257, "Liquid Pressure Sensor %NUM% High Limit Exceeded", kPlanterOperation},
    {258, "Liquid Pressure Sensor %NUM% Low Limit Exceeded", kPlanterOperation},
    {602, "8 Volt Supply Failure %NUM%",
     "Inspect sensors, harness and modules for damage or replace.  Check Fuses."},
    {603, "Member Module Communication Failed", kModuleConfiguration},
    {604, "ECU Voltage Out of Range", "Inspect modules for damage or replace.  Check Fuses."},
    {605, "Solenoid Voltage Out of Range", "Inspect harness and modules for damage or replace.  Check Fuses."},
    {606, "Ground Offset Voltage Out of Range",
     "Inspect Actuator Harness around the WPM and Servo valve connections for damage or replace.  Check Valve "
     "Drivers."},
    {607, "Task Control Task Stopped", "Acknowledge to resume normal operations"},
};

// Its id of 0 is never displayed: the box is built from the decoded id, so an alarm 231, which has
// no row, appears as "Unknown WSMT Alarm [231]".
constexpr SAlarmRow kUnknownAlarm = {0, "Unknown WSMT Alarm", "Please report this alarm code to testing/support"};

// Linear search that always yields a usable row, falling back to kUnknownAlarm. Both sources have
// static storage, so the caller may keep the reference.
const SAlarmRow& FindAlarm(int id)
{
    for (const SAlarmRow& row : kAlarms)
        if (row.id == id)
            return row;
    return kUnknownAlarm;
}

// With no coverage thread instance the field counts as closed.
bool IsFieldOpen()
{
    CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance();
    return coverage && coverage->IsFieldActive();
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: 1010 becomes 1000, then
// 0, giving 2. A zero mask gives 0.
int SetBitCount(std::uint32_t mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

constexpr int kSystem = SProcessDataMessage::eSystemElement;

// How many of the first count sensors are above their high limit (state 3,
// for the box highBox) or below their low limit (state 2, lowBox); another
// box id is reported and counts none.
template <class TSensor>
int ActiveSensors(const TSensor* sensors, int count, int warningID, int highBox, int lowBox, const char* operation)
{
    // The box id selects the sensor state to look for. With highBox 57663 and lowBox 57664, a
    // warningID of 57664 counts the sensors in state 2; -1 marks an id that is neither.
    const int state = warningID == highBox ? 3 : warningID == lowBox ? 2 : -1;
    if (state < 0) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s(): Unexpected warning ID", operation);
        return 0;
    }
    int active = 0;
    for (int i = 0; i < count; ++i)
        active += sensors[i].m_state == state ? 1 : 0;
    return active;
}

} // namespace

// Tells whether the box belongs to an alarm still waiting for an answer. It only looks;
// AcknowledgeAlarmBox is the one that consumes the entry.
bool CKelto::IsAlarmBox(int boxId)
{
    const int id = boxId - kAlarmBoxIdBase;
    // The range check must precede the cast to size_t below, because a negative offset would wrap
    // to a huge bit index.
    if (id < kFirstAlarmId || id > kLastAlarmId)
        return false;
    CKeltoLocker guard(m_mutex);
    return m_alarmBoxes.test(static_cast<std::size_t>(id - kFirstAlarmId));
}

// Returns true only for the first answer to a tracked alarm box. Boxes outside the alarm range,
// and alarms already answered or closed, return false and send nothing to the master.
bool CKelto::AcknowledgeAlarmBox(int boxId)
{
    const int id = boxId - kAlarmBoxIdBase;
    if (id < kFirstAlarmId || id > kLastAlarmId)
        return false;
    {
        CKeltoLocker guard(m_mutex);
        const std::size_t bit = static_cast<std::size_t>(id - kFirstAlarmId);
        // Test and reset share one lock, so two answers to the same box cannot both get through to
        // ClearAlarm.
        if (!m_alarmBoxes.test(bit))
            return false;
        m_alarmBoxes.reset(bit);
    }
    // Called after the inner scope has released the mutex; keep it outside that scope.
    ClearAlarm(id);
    return true;
}

// Opens the box under an id computed from the alarm id, records it as pending and posts a
// notification with the same heading. Since the id is fixed, CloseAlarmBox can address the box
// later without any stored handle.
void CKelto::ShowAlarmBox(int id, const QString& heading, const QString& text)
{
    // The alarm id is appended to the heading, for example "All Rows Failed [211]", and is not
    // part of the translated text.
    const QString suffixed = heading + " [" + QString::number(id) + "]";
    SMessageBoxRequest request(3, suffixed, text, QString(), QString(), QString(), 0, -1);
    request.SetID(kAlarmBoxIdBase + id);
    // An id outside the range still gets its box but is not recorded, so AcknowledgeAlarmBox
    // returns false for its answer.
    if (id >= kFirstAlarmId && id <= kLastAlarmId) {
        CKeltoLocker guard(m_mutex);
        // The bit is set before the request is published. The other way round, a quick answer
        // could find no pending alarm and be ignored.
        m_alarmBoxes.set(static_cast<std::size_t>(id - kFirstAlarmId));
    }
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
    PostNotification(id, suffixed);
}

// Takes a box id, not an alarm id. The close request is published whether or not the alarm was
// recorded as pending, so callers need not check first.
void CKelto::CloseAlarmBox(int boxId)
{
    const int id = boxId - kAlarmBoxIdBase;
    if (id >= kFirstAlarmId && id <= kLastAlarmId) {
        CKeltoLocker guard(m_mutex);
        // Forgetting the alarm before the close goes out means that an answer arriving afterwards
        // no longer acknowledges it.
        m_alarmBoxes.reset(static_cast<std::size_t>(id - kFirstAlarmId));
    }
    g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(boxId), -1));
}

// Lists the supply voltage of each module whose bit is set, separated by commas. Bit 0 is module
// 1, so mask 5 names modules 1 and 3, provided at least three modules exist.
QString CKelto::FormatModuleVoltages(std::uint32_t mask) const
{
    QString text;
    const int count = GetModuleCount();
    // The limit of 32 keeps the shift within the width of the mask, whatever the module count is.
    for (int i = 0; i < count && i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        if (!text.isEmpty())
            text += ", ";
        text += QString::asprintf("Module %d ", i + 1) +
                WithUnitName(QString::asprintf("%.1f", m_modules[i].m_supplyVoltage), u"V");
    }
    return text;
}

// Decides whether alarm 202 gets a box. Unless the primary speed source is 5 it is always shown;
// with source 5 it also takes active source 2, the master switch on and an open field.
bool CKelto::IsGroundSpeedAlarmShown() const
{
    if (m_groundSpeedSources.primary.speedSource != 5)
        return true;
    return m_activeSpeedSource == 2 && IsMasterSwitchOn() && IsFieldOpen();
}

// Decodes one alarm value and settles what becomes of it: a box, a bare notification, or a silent
// ClearAlarm. The switch performs the side actions and may set silent; the code after it then
// either clears the alarm or shows the catalogue row.
void CKelto::HandleAlarm(std::uint32_t raw)
{
    // Zero, values with the top bit set and 0xFFFF are no alarms. Without the last test 0xFFFF
    // would decode as alarm 4095 with mask 15.
    if (static_cast<std::int32_t>(raw) <= 0 || raw == 0xFFFFu)
        return;
    // The low 12 bits are the id and the bits above them the mask of affected items. For example
    // 0x30CD gives id 0xCD = 205 and mask 3, that is bits 0 and 1. As the top bit was ruled out
    // above, bit 19 of the mask is never set here.
    const int id = static_cast<int>(raw & 0xFFF);
    const std::uint32_t mask = (raw >> 12) & 0xFFFFF;
    CProgramLog::Log(eLogError, "Kelto Alarm: %d", id);

    const SAlarmRow& row = FindAlarm(id);
    // The default numbers for %NUM%; case 602 replaces them.
    QString numbers = FormatBitList(mask);
    // Set when the alarm should be answered for the driver: it is then cleared at the master and
    // no box appears.
    bool silent = false;
    switch (id) {
    case 1:
    case 2: {
        // The requests in this switch are all made with the mutex held, in a scope that ends
        // before ShowAlarmBox or ClearAlarm is reached.
        CKeltoLocker guard(m_mutex);
        RequestDDI(kSystem, 215, 0xF205);
        break;
    }
    case 200: {
        CKeltoLocker guard(m_mutex);
        RequestDDI(kSystem, 28, 141);
        break;
    }
    case 201: {
        // The master switch is marked disconnected and off under the lock, and a copy is taken
        // there, so the event posted after unlocking carries a consistent state.
        CMasterSwitchEvent copy;
        {
            CKeltoLocker guard(m_mutex);
            m_masterSwitch.m_connected = false;
            m_masterSwitch.m_on = false;
            copy = m_masterSwitch;
        }
        PostEvent(new CMasterSwitchEvent(copy));
        break;
    }
    case 202:
        // The side effect of a false result is an immediate acknowledgement, not just a missing
        // box.
        silent = !IsGroundSpeedAlarmShown();
        break;
    case 212:
    case 213:
    case 214:
        // These three only raise a notification with an empty text. Returning here skips both the
        // box and ClearAlarm.
        PostNotification(id, QString());
        return;
    case 217:
        // While m_masterReset is set, the detection alarms here and in the cases below are cleared
        // without a box, and no follow-up request is sent.
        silent = m_masterReset;
        if (!silent) {
            CKeltoLocker guard(m_mutex);
            RequestDDI(kSystem, 214, 0xF204);
        }
        break;
    case 218:
    case 256:
        silent = m_masterReset;
        if (!silent) {
            CKeltoLocker guard(m_mutex);
            for (int i = 0; i < 4; ++i) {
                // For alarm 218 the index is checked against kPressureSensorCount before the array
                // is read. Only sensors that are present are queried.
                const bool present = id == 218 ? i < kPressureSensorCount && m_pressureSensors[i].m_present
                                               : m_liquidPressureSensors[i].IsPresent();
                if (present)
                    RequestDDI(id == 218 ? SProcessDataMessage::ePressureElement
                                         : SProcessDataMessage::eLiquidPressureElement,
                               i + 1, 0xE705);
            }
        }
        break;
    case 219:
    case 220:
    case 228:
    case 235:
    case 251:
        silent = m_masterReset;
        break;
    case 225:
        // A false result means the mask names no usable hopper, and the alarm is dropped with
        // neither box nor ClearAlarm.
        if (!HandleHopperAlarm(mask, silent))
            return;
        break;
    case 252:
        silent = m_masterSwitchOffSilenced;
        // The flag is set after silent was read, so this alarm is still shown and later ones are
        // cleared silently while the flag stays set. With any other switch status, every such
        // alarm gets its box.
        if (!silent && CKeltoConfig().GetSwitchStatus(0) == 0)
            m_masterSwitchOffSilenced = true;
        break;
    case 255:
        silent = true;
        break;
    case 602:
        // The heading of this alarm shows module names with their voltages in place of bit
        // numbers.
        numbers = FormatModuleVoltages(mask);
        break;
    case 607:
        // Without an open field the stopped task needs no confirmation by the driver, so the alarm
        // is cleared at once.
        silent = !IsFieldOpen();
        break;
    default:
        break;
    }
    // This must come before the heading test: alarm 255 has an empty heading, and would otherwise
    // return without being cleared.
    if (silent) {
        ClearAlarm(id);
        return;
    }
    QString heading = Tr(row.heading);
    if (heading.isEmpty())
        return;
    // Headings without the placeholder pass through unchanged.
    heading.replace("%NUM%", numbers);
    ShowAlarmBox(id, heading, Tr(row.text));
}

// Limits the hopper alarm to one showing per hopper, using the shown mark kept in each hopper.
// Returns false if there is nothing to handle; otherwise silent tells the caller whether to clear
// the alarm or show it.
bool CKelto::HandleHopperAlarm(std::uint32_t mask, bool& silent)
{
    // One hopper is the usual case. A mask naming several still gets one
    // box naming them all (unless every one of them was shown already), so
    // the master's alarm is never left without an answer.
    if (SetBitCount(mask) == 1) {
        int index = 0;
        // Ends because exactly one bit is known to be set. Mask 4 gives index 2.
        while (!(mask & (1u << index)))
            ++index;
        if (index >= kHopperCount)
            return false;
        if (m_hoppers[index].WasAlarmShown()) {
            silent = true;
            return true;
        }
        // Marks the hopper as shown, so a repeat of the alarm takes the silent branch above for as
        // long as WasAlarmShown holds.
        m_hoppers[index].AddAlarm();
        return true;
    }
    if (mask == 0)
        return false;
    bool fresh = false;
    for (int index = 0; index < kHopperCount; ++index) {
        // Hoppers already shown are skipped, but one new hopper is enough for a box. With mask 5
        // and hopper 0 already shown, hopper 2 is marked and the heading still lists both, because
        // it is built from the whole mask.
        if (!(mask & (1u << index)) || m_hoppers[index].WasAlarmShown())
            continue;
        m_hoppers[index].AddAlarm();
        fresh = true;
    }
    silent = !fresh;
    return true;
}

// ----- Closing boxes of conditions that ended --------------------------------

void CKelto::closeChannelWarningIfInactive(int warningID)
{
    int shift = -1;
    switch (warningID) {
    case 57642: shift = 20; break;
    case 57643: shift = 6; break;
    case 57644: shift = 8; break;
    case 57645: shift = 10; break;
    // These three boxes share one field, so a channel active there keeps all of them from being
    // closed.
    case 57646: case 57647: case 57674: shift = 22; break;
    default:
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "closeChannelWarningIfInactive(): Unexpected warning ID");
        break;
    }
    // An unexpected id leaves shift at -1 and skips the count, so after the report its box is
    // closed as well.
    int active = 0;
    if (shift >= 0)
        for (const CPDChannel& channel : m_channels)
            active += ((static_cast<std::uint32_t>(channel.m_stateWord) >> shift) & 3u) == 1u ? 1 : 0;
    if (active == 0)
        CloseAlarmBox(warningID);
}

void CKelto::closeHopperWarningIfInactive(int warningID)
{
    int active = 0;
    if (warningID == 57662) {
        const int n = GetHopperCount();
        // Any nonzero level state keeps the box open. The loop is bounded by the array size as
        // well as by the reported hopper count.
        for (int i = 0; i < n && i < kHopperCount; ++i)
            active += m_hoppers[i].m_levelState != 0 ? 1 : 0;
    } else {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "closeHopperWarningIfInactive(): Unexpected warning ID");
    }
    if (active == 0)
        CloseAlarmBox(warningID);
}

void CKelto::closeRPMWarningIfInactive(int warningID)
{
    // The reported count is capped at the array size, so a larger value cannot lead to reading
    // past the last sensor. High and low boxes are judged separately: a sensor in state 2 does not
    // hold the high-limit box open.
    if (ActiveSensors(m_rpmSensors, std::min(GetRPMSensorCount(), int(kRpmSensorCount)), warningID, 57663, 57664,
                      "closeRPMWarningIfInactive") == 0)
        CloseAlarmBox(warningID);
}

void CKelto::closePressureWarningIfInactive(int warningID)
{
    // Same scheme as for the RPM sensors, with this sensor type's own pair of box ids.
    if (ActiveSensors(m_pressureSensors, std::min(GetPressureSensorCount(), int(kPressureSensorCount)), warningID,
                      57652, 57653, "closePressureWarningIfInactive") == 0)
        CloseAlarmBox(warningID);
}

void CKelto::closeLiquidPressureWarningIfInactive(int warningID)
{
    // No reported count is consulted here; every slot of the array is examined.
    if (ActiveSensors(m_liquidPressureSensors, int(kLiquidPressureSensorCount), warningID, 57694, 57695,
                      "closeLiquidPressureWarningIfInactive") == 0)
        CloseAlarmBox(warningID);
}

// Runs the check for every box id that closeChannelWarningIfInactive knows. A new case there needs
// its id in this list too, or this sweep will not close its box.
void CKelto::CloseChannelWarnings()
{
    for (int box : {57642, 57643, 57644, 57645, 57646, 57647, 57674})
        closeChannelWarningIfInactive(box);
}
