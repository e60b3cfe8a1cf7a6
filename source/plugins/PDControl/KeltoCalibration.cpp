/*
 * Converts calibration values between the doubles of the settings and the packed 32-bit words the
 * master exchanges, one word per DDI. A request clears a channel's report flags and asks for each
 * DDI; the answers come in through StoreReportedValue and build up the reported copy. Sending
 * compares new parameters with that copy and writes only the words that differ. Saving and loading
 * use the configuration alone and do not touch the reported copy. Channels count from 0 here and
 * from 1 in the host calls.
 */
#include "plugins/PDControl/KeltoCalibration.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoHost.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <cmath>
#include <limits>

namespace {

// Gains travel in millionths and the PWM ramp in hundredths. Encoding and StoreReportedValue share
// these scales, so a change affects both directions.
constexpr double kGainScale = 1000000.0;
constexpr double kRampStep = 0.01;
constexpr int kChannelElement = 2;
constexpr int kLiquidPressureElement = 13;
constexpr int kLiquidPressureCalibrationDDI = 0xE229;

// The low 8 bits of a whole-number field, as the master takes it.
std::uint32_t Byte(double value)
{
    // Wraps rather than clamps above 255: 300 becomes 44. Negative and non-finite values have
    // already become 0.
    return KeltoScaleToUnsigned(value, 1.0) & 0xFFu;
}

// One settings key with its field, in the order the settings are written.
struct SField
{
    const char* key;
    double SCalibrationParameters::*field;
};

// Saving and loading both run over this table, so a field added here is covered by both; Sum lists
// the fields by hand and needs it as well.
constexpr SField kSaveOrder[] = {
    {"system_gain", &SCalibrationParameters::systemGain},
    {"offset", &SCalibrationParameters::offset},
    {"min_PWM", &SCalibrationParameters::minPWM},
    {"max_PWM", &SCalibrationParameters::maxPWM},
    {"PWM_ramp", &SCalibrationParameters::PWMRamp},
    {"prop_gain", &SCalibrationParameters::propGain},
    {"int_gain", &SCalibrationParameters::intGain},
    {"filter_gain", &SCalibrationParameters::filterGain},
    {"start_cycles", &SCalibrationParameters::startCycles},
    {"start_delay", &SCalibrationParameters::startDelay},
    {"delay_cycles", &SCalibrationParameters::delayCycles},
    {"pulse_gain", &SCalibrationParameters::pulseGain},
    {"time_constant", &SCalibrationParameters::timeConstant},
};

// The thirteen fields added in field order.
double Sum(const SCalibrationParameters& p)
{
    return p.systemGain + p.offset + p.maxPWM + p.minPWM + p.propGain + p.intGain + p.filterGain + p.pulseGain +
           p.PWMRamp + p.startCycles + p.startDelay + p.delayCycles + p.timeConstant;
}

} // namespace

// Rounds to the nearest whole number, halves away from zero (-2.5 gives -3). The limits are tested
// before the cast, because casting a double outside the integer's range is undefined. NaN and
// infinity give 0, not a limit.
std::int32_t KeltoScaleToCount(double value, double factor)
{
    const double scaled = value * factor;
    if (!std::isfinite(scaled))
        return 0;
    const double rounded = std::round(scaled);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// Like KeltoScaleToCount, but anything at or below zero gives 0 and the upper limit is the full 32
// bits.
std::uint32_t KeltoScaleToUnsigned(double value, double factor)
{
    const double scaled = value * factor;
    if (!std::isfinite(scaled) || scaled <= 0.0)
        return 0;
    const double rounded = std::round(scaled);
    if (rounded >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(rounded);
}

// Drops the fraction towards zero instead of rounding: 2.9 gives 2 and -2.9 gives -2. The limits
// and non-finite values are handled as in KeltoScaleToCount.
std::int32_t KeltoTruncate(double value, double factor)
{
    const double scaled = value * factor;
    if (!std::isfinite(scaled))
        return 0;
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

// 0.25 becomes 250000. Values from about 4294.97 up reach the 32-bit limit, and those under half a
// millionth become 0.
std::uint32_t CKeltoCalibration::EncodeGain(double value)
{
    return KeltoScaleToUnsigned(value, kGainScale);
}

// Packs minimum, maximum and ramp from the low bits up. Minimum 10, maximum 200 and ramp 0.5 (50
// steps) give 0x0032C80A.
std::uint32_t CKeltoCalibration::EncodePWM(const SCalibrationParameters& params)
{
    const std::uint32_t ramp = KeltoScaleToUnsigned(params.PWMRamp, 1.0 / kRampStep) & 0xFFFFu;
    return Byte(params.minPWM) | (Byte(params.maxPWM) << 8) | (ramp << 16);
}

// Start cycles 3, start delay 5 and delay cycles 2 give 0xFF020503. The top byte is constant and
// StoreReportedValue ignores it, so it never makes two words differ.
std::uint32_t CKeltoCalibration::EncodeCycles(const SCalibrationParameters& params)
{
    return Byte(params.startCycles) | (Byte(params.startDelay) << 8) | (Byte(params.delayCycles) << 16) |
           0xFF000000u;
}

// The inverse of the switch in StoreReportedValue; the two must keep the same DDI for the same
// fields, or an unchanged value would look changed when sent.
std::uint32_t CKeltoCalibration::EncodeDDI(int ddi, const SCalibrationParameters& params)
{
    switch (ddi) {
    case 0xE220: return EncodeGain(params.systemGain);
    case 0xE221: return EncodeGain(params.offset);
    case 0xE222: return EncodePWM(params);
    case 0xE223: return EncodeGain(params.propGain);
    case 0xE224: return EncodeGain(params.intGain);
    case 0xE225: return EncodeGain(params.filterGain);
    case 0xE226: return EncodeCycles(params);
    case 0xE227: return EncodeGain(params.pulseGain);
    case 0xE228: return EncodeGain(params.timeConstant);
    default: return 0;
    }
}

void CKeltoCalibration::RequestCalibrationValues(int channel)
{
    if (!ValidChannel(channel))
        return;
    SKeltoHostLock lock(m_host);
    // The flags are cleared before the requests go out, so they count answers from this round. The
    // values in m_reported stay until new ones overwrite them.
    m_received[channel] = false;
    m_reportedMask[channel] = 0;
    for (int ddi = kFirstDDI; ddi <= kLastDDI; ++ddi)
        m_host.RequestDDI(kChannelElement, channel + 1, ddi);
}

// Sends whole words, so a change of minPWM alone also sends maxPWM and the ramp, and params has to
// hold all of them. The reported copy is not updated here: until the master reports the new
// values, a second call sends the same words again.
void CKeltoCalibration::SendCalibrationParameters(int channel, const SCalibrationParameters& params)
{
    if (!ValidChannel(channel))
        return;
    SKeltoHostLock lock(m_host);
    const SCalibrationParameters& reported = m_reported[channel];
    // A field has changed when its wire form has: the stored copy went
    // through single precision, the report through millionths.
    for (int ddi = kFirstDDI; ddi <= kLastDDI; ++ddi) {
        const std::uint32_t value = EncodeDDI(ddi, params);
        if (value != EncodeDDI(ddi, reported))
            m_host.SetDDI(kChannelElement, channel + 1, ddi, value);
    }
}

// Unpacks one reported word into the channel's copy. It returns false, with nothing stored or
// marked, for a channel or DDI outside the range.
bool CKeltoCalibration::StoreReportedValue(int channel, int ddi, std::uint32_t value)
{
    if (!ValidChannel(channel) || ddi < kFirstDDI || ddi > kLastDDI)
        return false;
    SCalibrationParameters& p = m_reported[channel];
    const double gain = static_cast<double>(value) / kGainScale;
    switch (ddi) {
    case 0xE220:
        p.systemGain = gain;
        // Only the system gain sets this flag, so IsReceived can be true while other DDIs are
        // still missing; IsComplete waits for all of them.
        m_received[channel] = true;
        break;
    case 0xE221: p.offset = gain; break;
    case 0xE222:
        p.minPWM = value & 0xFFu;
        p.maxPWM = (value >> 8) & 0xFFu;
        p.PWMRamp = ((value >> 16) & 0xFFFFu) * kRampStep;
        break;
    case 0xE223: p.propGain = gain; break;
    case 0xE224: p.intGain = gain; break;
    case 0xE225: p.filterGain = gain; break;
    case 0xE226:
        p.startCycles = value & 0xFFu;
        p.startDelay = (value >> 8) & 0xFFu;
        p.delayCycles = (value >> 16) & 0xFFu;
        break;
    case 0xE227: p.pulseGain = gain; break;
    case 0xE228: p.timeConstant = gain; break;
    default: return false;
    }
    // One bit per DDI, so a value reported twice does not count as two.
    m_reportedMask[channel] |= 1u << (ddi - kFirstDDI);
    return true;
}

SCalibrationParameters CKeltoCalibration::GetReported(int channel) const
{
    return ValidChannel(channel) ? m_reported[channel] : SCalibrationParameters();
}

bool CKeltoCalibration::IsReceived(int channel) const
{
    return ValidChannel(channel) && m_received[channel];
}

void CKeltoCalibration::ClearReceived(int channel)
{
    if (ValidChannel(channel)) {
        m_received[channel] = false;
        m_reportedMask[channel] = 0;
    }
}

bool CKeltoCalibration::IsComplete(int channel) const
{
    // A mask with one bit for each DDI in the range: nine DDIs give (1 << 9) - 1 = 511.
    constexpr unsigned kAll = (1u << (kLastDDI - kFirstDDI + 1)) - 1u;
    return ValidChannel(channel) && m_reportedMask[channel] == kAll;
}

void CKeltoCalibration::SaveCalibrationParameters(int channel, const SCalibrationParameters& params)
{
    CKeltoConfig config;
    ConfigItem* node = config.GetChannelNode(channel);
    if (!node)
        return;
    // Created on the first save; a channel without a node is left out silently.
    ConfigItem* stored = node->getItem("calibration_parameters", true);
    for (const SField& f : kSaveOrder)
        stored->setDouble(f.key, params.*(f.field));
}

// Leaves params alone when the channel has no stored set. Otherwise it overwrites all thirteen
// fields, with 0.0 for a missing key, even if it then returns false because their sum is not above
// zero.
bool CKeltoCalibration::LoadCalibrationParameters(int channel, SCalibrationParameters& params)
{
    CKeltoConfig config;
    ConfigItem* node = config.GetChannelNode(channel);
    if (!node)
        return false;
    ConfigItem* stored = node->getItem("calibration_parameters", false);
    if (!stored)
        return false;
    for (const SField& f : kSaveOrder)
        params.*(f.field) = stored->getDouble(f.key, 0.0);
    return Sum(params) > 0.0;
}

bool CKeltoCalibration::IsCalibrationParametersEmpty(const SCalibrationParameters& params)
{
    return Sum(params) == 0.0;
}

void CKeltoCalibration::RequestLiquidPressureCalibration(int sensor)
{
    if (sensor < 0 || sensor > 3)
        return;
    SKeltoHostLock lock(m_host);
    m_host.RequestDDI(kLiquidPressureElement, sensor + 1, kLiquidPressureCalibrationDDI);
}

void CKeltoCalibration::SetLiquidPressureCalibration(int sensor, double value)
{
    if (sensor < 0 || sensor > 3)
        return;
    SKeltoHostLock lock(m_host);
    // The signed conversion keeps negative values, which go out in two's complement: -1.5 becomes
    // -1500, sent as 0xFFFFFA24. KeltoScaleToUnsigned would turn them into 0.
    m_host.SetDDI(kLiquidPressureElement, sensor + 1, kLiquidPressureCalibrationDDI,
                  static_cast<std::uint32_t>(KeltoScaleToCount(value, 1000.0)));
}
