// The channel and calibration commands the run panels and the setup and
// calibration forms call (GUI thread). Each takes the manager mutex around
// its queueing calls; the conversions happen before the lock.

#include "plugins/PDControl/Kelto.h"

#include "core/Bus/MessagingProtocol.h"
#include "libs/can/CanPort.h"
#include "utilities/ProgramLog.h"

#include <cmath>

namespace {

// Callers count channels, materials and sensors from 0 while the master's sub-elements count from
// 1, hence the "+ 1" in the calls below: channel 0 goes out as sub-element 1. StartFillDisk is
// different: it takes the sub-element itself, where 0 stands for a combined fill.
const int kChannel = SProcessDataMessage::eChannelElement;
const int kMaterial = SProcessDataMessage::eMaterialElement;
const int kSystem = SProcessDataMessage::eSystemElement;

// A non-negative quantity scaled to the wire, to the nearest count: a
// product in binary floating point lands a hair below the integer it stands
// for (0.7 x 1e6), and truncating would send the count below.
std::uint32_t Scaled(double value, double factor)
{
    // The test is written as "not above zero" so that NaN ends up as 0 along with negative input.
    // Products too large for 32 bits are held at the top count instead of wrapping round: at a
    // factor of 10000, a value of 500000 gives 0xFFFFFFFF.
    const double x = value * factor;
    if (!(x > 0.0))
        return 0;
    if (x >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(std::llround(x));
}

// A non-negative quantity scaled to the wire and cut to the whole count
// below (the master takes a spreader constant so); the hair a binary
// product lands below a whole count (0.7 x 1e3) does not cost a count.
std::uint32_t Truncated(double value, double factor)
{
    // Has the same limits as Scaled, but 12.3456 at a factor of 1000 gives 12345 here, where
    // Scaled would give 12346.
    const double x = value * factor;
    if (!(x > 0.0))
        return 0;
    if (x >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(std::floor(x + 1e-6));
}

std::uint32_t SpeedMmPerSecond(double speedKmh)
{
    return static_cast<std::uint32_t>(CKelto::SpeedToWire(speedKmh));
}

} // namespace

// The channel type alone decides the wire unit, so the type must be set before a rate is
// converted. Worked through: 80 kS/ha gives 8000 (8 seeds/m2), 150 kg/ha gives 15000 mg/m2, and
// 100 L/ha gives 1000000 (10000 mm3/m2). For another type it returns false and leaves value
// untouched, and the callers then send nothing.
bool CKelto::RateToWire(int channelType, double rate, std::uint32_t& value)
{
    switch (channelType) {
    case ProductKinds::eChannelSeed:           // kS/ha -> 0.001 seeds/m2
    case ProductKinds::eChannelGranularSeed:   // kg/ha -> mg/m2
    case ProductKinds::eChannelGranularFertiliser:
    case ProductKinds::eChannelAnhydrous:
        value = Scaled(rate, 100.0);
        return true;
    case ProductKinds::eChannelLiquid:         // L/ha -> 0.01 mm3/m2
    case ProductKinds::eChannelVolume:
        value = Scaled(rate, 10000.0);
        return true;
    default:
        return false;
    }
}

void CKelto::SetChannelOn(int channel, bool on)
{
    if (channel < 0 || channel >= kChannelCount) {
        PELVAN_ASSERT(channel >= 0 && channel < (4));
        return;
    }
    // Bit 16 carries the on state, so on is sent as 0xFF010001 and off as 0xFF000001. The low word
    // and the top byte are the same in both.
    std::uint32_t value = 0x00000001;
    if (on)
        value |= 0x00010000;
    if (on && m_allChannelsOffShown) {
        g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(eBoxAllChannelsOff), 0));
        m_allChannelsOffShown = false;
    }
    value |= 0xFF000000;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE21F, value);
    m_channels[channel].m_on = on;
}

// The rate is stored in the channel record before it is converted, so the record keeps the
// operator's target even when nothing is sent, be it because the channel's type has no wire unit
// or because the master already has that setpoint. Without a rate DDI for the channel the record
// stays as it was.
void CKelto::SetChannelTargetRate(int channel, double rate)
{
    if (channel < 0 || channel >= kChannelCount) {
        PELVAN_ASSERT(channel >= 0 && channel < (4));
        return;
    }
    const int ddi = GetChannelRateDDI(channel);
    if (ddi == -1)
        return;
    CKeltoLocker guard(m_mutex);
    CPDChannel& record = m_channels[channel];
    record.SetTargetRate(rate);
    std::uint32_t value = 0;
    if (!RateToWire(record.GetType(), rate, value))
        return;
    // While coverage has the channel switched off, the master gets zero although the record keeps
    // the wanted rate.
    if (record.m_coverageOff)
        value = 0;
    // Widened to 64 bits so that counts of 2^31 and more stay positive in the comparison. An
    // unchanged setpoint is not queued again.
    if (static_cast<std::int64_t>(value) == record.m_setpointRaw)
        return;
    SetDDI(kChannel, channel + 1, ddi, value);
}

// The material number doubles as a channel number: the wire unit comes from the type of the
// channel with the same index. The channel record's own target rate is not changed here.
void CKelto::SetMaterialTargetRate(int material, double rate)
{
    if (material < 0 || material >= kChannelCount) {
        PELVAN_ASSERT(material >= 0 && material < (4));
        return;
    }
    const int ddi = GetMaterialRateDDI(material);
    if (ddi == -1)
        return;
    std::uint32_t value = 0;
    if (!RateToWire(m_channels[material].GetType(), rate, value))
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kMaterial, material + 1, ddi, value);
}

// Type and material change under one lock, so SetChannelTargetRate, which converts by the type
// under the same mutex, does not meet a new material with the old type.
void CKelto::SetChannelMaterial(int channel, const CMaterial& material)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    bool known = true;
    const int type = ProductKinds::MaterialToChannelType(material.GetType(), &known);
    if (!known)
        PELVAN_ASSERT(false);
    CKeltoLocker guard(m_mutex);
    m_channels[channel].SetType(type);
    m_channels[channel].SetMaterial(material);
}

void CKelto::SetChannelName(int channel, const QString& name)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CKeltoLocker guard(m_mutex);
    m_channels[channel].SetName(name);
}

void CKelto::SetChannelSectionCount(int channel, int count)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CKeltoLocker guard(m_mutex);
    m_channels[channel].SetSectionCount(count);
}

void CKelto::IncreaseOutput(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE21F, 0xFFFF03EA);
}

void CKelto::DecreaseOutput(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE21F, 0xFFFF03EB);
}

void CKelto::ResetOutputLimit(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE21F, 0xFFFF03EC);
}

void CKelto::StartManualOutputReporting(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetTimeInterval(kChannel, channel + 1, 0xE210, 500);
}

void CKelto::StopManualOutputReporting(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    ClearTimeInterval(kChannel, channel + 1, 0xE210);
}

// The command is always remembered, but the shown switch state follows it only while no physical
// switch is connected; a connected one keeps its own reading. The inner block releases the mutex
// before SendHeartbeat is called.
void CKelto::SetMasterSwitch(bool on)
{
    {
        CKeltoLocker guard(m_mutex);
        m_masterSwitchCommand = on;
        if (!m_masterSwitch.m_connected)
            m_masterSwitch.m_on = on;
    }
    SendHeartbeat();
}

// ----- Calibrations ------------------------------------------------------------

void CKelto::StartValveCalibration(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE20E, 1004);
}

void CKelto::StopCalibration(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE20E, 1000);
}

void CKelto::StartLimitOutput(int channel)
{
    PELVAN_ASSERT(channel >= 0);
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE20E, 1005);
}

// Stops every channel, whichever one was passed. All the stop commands are queued before DDIs 11,
// 6 and 1 are zeroed on each channel, and the three are zeroed whatever the channel's type is.
void CKelto::StopAllCalibrations(int channel)
{
    (void)channel;
    CKeltoLocker guard(m_mutex);
    for (int sub = 1; sub <= kChannelCount; ++sub)
        SetDDI(kChannel, sub, 0xE20E, 1000);
    for (int sub = 1; sub <= kChannelCount; ++sub) {
        SetDDI(kChannel, sub, 11, 0);
        SetDDI(kChannel, sub, 6, 0);
        SetDDI(kChannel, sub, 1, 0);
    }
}

// The speed sits in the low 16 bits and the high word is filled with ones. StartSeedChannelTest
// writes the same DDI with a row number in bits 16 to 23, so each of the two overwrites what the
// other sent.
void CKelto::SetSystemTestSpeed(double speedKmh)
{
    const std::uint32_t value = (SpeedMmPerSecond(speedKmh) & 0xFFFF) | 0xFFFF0000u;
    CKeltoLocker guard(m_mutex);
    SetDDI(kSystem, 19, 0xF00B, value);
}

void CKelto::SetCalibrationMaxRate(int channel, double rateKgHa)
{
    if (channel < 0)
        return;
    const std::uint32_t value = Scaled(rateKgHa, 100.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kMaterial, channel + 1, 10, value);
}

// Rows count from 1. With row 3 the speed word has 0xFF03 in its high half, and with 5 revolutions
// the start command is 1002 + 5 x 65536 = 328682. The rate and speed are queued ahead of the start
// command, so they are in place when the test begins.
void CKelto::StartSeedChannelTest(int channel, int rowToMonitor, double groundSpeed, double targetRate,
                                  int numberOfRevs)
{
    PELVAN_ASSERT((groundSpeed > 0.0) && (groundSpeed <= 65.533));
    PELVAN_ASSERT((rowToMonitor > 0) && (rowToMonitor <= 144));
    PELVAN_ASSERT((numberOfRevs > 0) && (numberOfRevs <= 999));
    if (channel < 0 || channel >= kChannelCount) {
        CProgramLog::Log(eLogWarning, "Seed channel test: no channel %d, nothing started", channel);
        return;
    }
    // Called before the guard is taken, because it locks the manager mutex itself.
    SetChannelTargetRate(channel, targetRate);
    const std::uint32_t speed = SpeedMmPerSecond(groundSpeed) & 0xFFFF;
    CKeltoLocker guard(m_mutex);
    m_seedTestRunning = true;
    SetDDI(SProcessDataMessage::eRowElement, 0, 82, 0);
    SetDDI(kSystem, 19, 0xF00B, speed | ((static_cast<std::uint32_t>(rowToMonitor) & 0xFF) << 16) | 0xFF000000u);
    SetDDI(kChannel, channel + 1, 0xE20E, 1002u + static_cast<std::uint32_t>(numberOfRevs) * 65536u);
}

// The calls before and after the block take the mutex themselves, so it is held here just for the
// flag. The target rate goes to zero last, which also clears the test's rate from the channel
// record.
void CKelto::StopSeedChannelTest(int channel)
{
    StopAllCalibrations(channel);
    {
        CKeltoLocker guard(m_mutex);
        m_seedTestRunning = false;
    }
    SetChannelTargetRate(channel, 0.0);
}

// Density and target speed are queued before the start command that uses them. The revolutions go
// in the high word of that command, as in StartSeedChannelTest.
void CKelto::StartSpreaderCalibration(int channel, double density, int revolutions, double targetRpm)
{
    if (channel < 0)
        return;
    const std::uint32_t densityValue = Scaled(density, 1000000.0);
    const std::uint32_t rpm = Scaled(targetRpm, 100.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kMaterial, channel + 1, 121, densityValue);
    SetDDI(kChannel, channel + 1, 0xE215, rpm);
    SetDDI(kChannel, channel + 1, 0xE20E, 1002u + static_cast<std::uint32_t>(revolutions) * 65536u);
}

void CKelto::SetDispensedAmount(int channel, double amount)
{
    if (channel < 0)
        return;
    const std::uint32_t value = Scaled(amount, 1000.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE21B, value);
    RequestDDI(kChannel, channel + 1, 0xE21A);
}

void CKelto::RequestSpreaderConstant(int material)
{
    if (material < 0)
        return;
    CKeltoLocker guard(m_mutex);
    RequestDDI(kMaterial, material + 1, 0xE102);
}

// The constant is requested straight after it is written, so the answer shows what the master
// holds rather than what was typed. SetKFactor works the same way.
void CKelto::SetSpreaderConstant(int material, double constant)
{
    if (material < 0)
        return;
    const std::uint32_t value = Truncated(constant, 1000.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kMaterial, material + 1, 0xE102, value);
    RequestDDI(kMaterial, material + 1, 0xE102);
}

void CKelto::StartLiquidFlowCalibration(int channel)
{
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE20E, 1001);
}

// Ground speed and flow are requested as a pair after either of them is set, here and in
// SetCalibrationFlowRate, so that the form gets fresh values of both.
void CKelto::SetCalibrationGroundSpeed(int channel, double speedKmh)
{
    if (channel < 0)
        return;
    const std::uint32_t value = (SpeedMmPerSecond(speedKmh) & 0xFFFF) | 0xFFFF0000u;
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE217, value);
    RequestDDI(kChannel, channel + 1, 0xE217);
    RequestDDI(kChannel, channel + 1, 0xE216);
}

void CKelto::SetCalibrationFlowRate(int channel, double flowLitresPerMinute)
{
    if (channel < 0)
        return;
    // L/min -> mm3/s.
    const std::uint32_t value = Scaled(flowLitresPerMinute, 1000000.0 / 60.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE216, value);
    RequestDDI(kChannel, channel + 1, 0xE216);
    RequestDDI(kChannel, channel + 1, 0xE217);
}

void CKelto::RequestCalibrationSpeed(int channel)
{
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    RequestDDI(kChannel, channel + 1, 0xE217);
}

void CKelto::RequestCalibrationFlow(int channel)
{
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    RequestDDI(kChannel, channel + 1, 0xE216);
}

void CKelto::RequestKFactor(int channel)
{
    if (channel < 0)
        return;
    CKeltoLocker guard(m_mutex);
    RequestDDI(kChannel, channel + 1, 0xE207);
}

void CKelto::SetCollectedVolume(int channel, double volume)
{
    if (channel < 0)
        return;
    const std::uint32_t value = Scaled(volume, 1000.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE21C, value);
    RequestDDI(kChannel, channel + 1, 0xE21A);
}

void CKelto::SetKFactor(int channel, double kFactor)
{
    if (channel < 0)
        return;
    const std::uint32_t value = Scaled(kFactor, 1000.0);
    CKeltoLocker guard(m_mutex);
    SetDDI(kChannel, channel + 1, 0xE207, value);
    RequestDDI(kChannel, channel + 1, 0xE207);
}

// Switches two reports together, the one on sub-element 22 and the one on 20. The value on 22 is
// written to zero in both directions, after the interval has been set or cleared.
void CKelto::SetSpeedPulseReporting(bool on)
{
    CKeltoLocker guard(m_mutex);
    if (on) {
        SetTimeInterval(kSystem, 22, 0xE213, 500);
        SetTimeInterval(kSystem, 20, 0xF00C, 500);
    } else {
        ClearTimeInterval(kSystem, 22, 0xE213);
        ClearTimeInterval(kSystem, 20, 0xF00C);
    }
    SetDDI(kSystem, 22, 0xE213, 0);
}

void CKelto::StartGroundSpeedCalibration()
{
    CKeltoLocker guard(m_mutex);
    // A new run counts from zero: the last run's count is not this one's.
    m_speedPulseCount = 0;
    SetDDI(kSystem, 14, 0xF008, 1001);
}

void CKelto::StopGroundSpeedCalibration()
{
    CKeltoLocker guard(m_mutex);
    SetDDI(kSystem, 14, 0xF008, 1002);
}

// The settings are kept in any case but sent only when the master is online. The source and the
// online state are copied under the lock, and the sending happens after it is released.
void CKelto::SetGroundSpeedSettings(const SGroundSpeedSettings& settings)
{
    int source = 1;
    bool online = false;
    {
        CKeltoLocker guard(m_mutex);
        m_groundSpeedSources = settings;
        source = m_activeSpeedSource;
        online = m_pWSMT && m_pWSMT->IsOnline();
    }
    if (online)
        SendGroundSpeedSettings(source);
}

void CKelto::ZeroLiquidPressureSensor(int sensor)
{
    if (sensor < 0 || sensor >= kLiquidPressureSensorCount)
        return;
    {
        CKeltoLocker guard(m_mutex);
        SetDDI(SProcessDataMessage::eLiquidPressureElement, sensor + 1, 0xE802, 0);
    }
    RequestLiquidPressureCalibration(sensor);
}

void CKelto::RequestLiquidPressureZero(int sensor)
{
    if (sensor < 0 || sensor >= kLiquidPressureSensorCount)
        return;
    CKeltoLocker guard(m_mutex);
    RequestDDI(SProcessDataMessage::eLiquidPressureElement, sensor + 1, 0xE802);
}

// With a dialog this registers the fill, starts it and asks for regular reports. With null it
// repeats the start command for the sub-element already registered, and sends nothing if there is
// none. The range check applies only with a dialog, since subElement is ignored otherwise.
void CKelto::StartFillDisk(int subElement, CFillDiskDialog* dialog)
{
    if (dialog && (subElement < 0 || subElement > kChannelCount)) {
        CProgramLog::Log(eLogWarning, "FillDisk: sub-element %d is no channel, nothing sent", subElement);
        return;
    }
    int logged = 0;
    {
        CKeltoLocker guard(m_mutex);
        if (dialog) {
            m_fillDiskDialog = dialog;
            m_fillDiskSubElement = subElement;
            SetDDI(kChannel, subElement, 0xE20E, 1003);
            SetTimeInterval(kChannel, subElement, 0xE20E, 500);
        } else if (m_fillDiskDialog) {
            SetDDI(kChannel, m_fillDiskSubElement, 0xE20E, 1003);
        }
        logged = m_fillDiskSubElement;
    }
    CProgramLog::Log(eLogDebug, "FillDisk (ch=%d)", logged);
}

// With forget false the dialog and sub-element stay registered, so a later StartFillDisk with a
// null dialog can start the same fill again. When nothing is registered, no stop is sent.
void CKelto::StopFillDisk(bool forget)
{
    CKeltoLocker guard(m_mutex);
    // A combined fill (every channel of one material) runs at sub-element
    // 0: its stop goes there too, or the master would fill on.
    const bool registered = m_fillDiskDialog != nullptr || m_fillDiskSubElement != 0;
    if (registered && m_fillDiskSubElement >= 0 && m_fillDiskSubElement <= 4) {
        SetDDI(kChannel, m_fillDiskSubElement, 0xE20E, 1000);
        ClearTimeInterval(kChannel, m_fillDiskSubElement, 0xE20E);
    }
    if (forget) {
        m_fillDiskDialog = nullptr;
        m_fillDiskSubElement = 0;
    }
}

void CKelto::ClearAlarm(int alarm)
{
    const int alarmID = alarm;
    LOG_ASSERT((alarmID >= 200) && (alarmID <= 999));
    CKeltoLocker guard(m_mutex);
    SetDDI(kSystem, 1, 0xF000, static_cast<std::uint32_t>(alarm));
}

// The pending state and start time are set under the same lock as the command is queued, so other
// code holding the mutex sees either no reset or a complete one. The command shares its DDI with
// the ground speed calibration's start and stop.
void CKelto::StartMasterReset()
{
    CKeltoLocker guard(m_mutex);
    m_masterResetPending = true;
    m_masterResetJustSent = true;
    m_masterResetCounter = 0;
    m_masterResetResult = false;
    m_masterResetTime = m_clock();
    SetDDI(kSystem, 14, 0xF008, 4321);
}

// Ends the wait and keeps flag as the result, which stays readable until the next StartMasterReset
// clears it.
void CKelto::EndMasterReset(bool flag)
{
    CKeltoLocker guard(m_mutex);
    m_masterResetPending = false;
    ClearTimeInterval(kSystem, 14, 0xF008);
    m_masterResetTime = 0;
    m_masterResetCounter = 0;
    m_masterResetResult = flag;
}
