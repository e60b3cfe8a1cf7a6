#ifndef PLUGINS_PDCONTROL_KELTOCALIBRATION_H
#define PLUGINS_PDCONTROL_KELTOCALIBRATION_H

// The thirteen valve-control parameters of a product channel of the
// working-set master: asking the master for them, keeping the master's last
// report, storing a copy in the channel's settings ("calibration_parameters")
// and sending a stored copy back, field by field where it differs from the
// master's report. Also the calibration value of a liquid pressure sensor.
//
// The channel element (2) carries them on DDIs 0xE220..0xE228; 0xE222 packs
// minPWM, maxPWM and the PWM ramp, 0xE226 the three cycle counts. Gains are
// sent as millionths. Settings leaves hold single precision, so a stored
// gain comes back a little off its decimal value: every comparison and every
// value sent works on the rounded wire counts.

#include <array>
#include <cstdint>

class IKeltoHost;

struct SCalibrationParameters
{
    double systemGain = 0.0;
    double offset = 0.0;
    double maxPWM = 0.0;
    double minPWM = 0.0;
    double propGain = 0.0;
    double intGain = 0.0;
    double filterGain = 0.0;
    double pulseGain = 0.0;
    double PWMRamp = 0.0;
    double startCycles = 0.0;
    double startDelay = 0.0;
    double delayCycles = 0.0;
    double timeConstant = 0.0;

    void Clear() { *this = SCalibrationParameters(); }
};

class CKeltoCalibration
{
public:
    static constexpr int kChannels = 4;
    static constexpr int kFirstDDI = 0xE220;
    static constexpr int kLastDDI = 0xE228;

    explicit CKeltoCalibration(IKeltoHost& host) : m_host(host) {}

    // Wire values of the packed and scaled fields.
    static std::uint32_t EncodeGain(double value);
    static std::uint32_t EncodePWM(const SCalibrationParameters& params);
    static std::uint32_t EncodeCycles(const SCalibrationParameters& params);
    // The wire value of one of the nine DDIs.
    static std::uint32_t EncodeDDI(int ddi, const SCalibrationParameters& params);

    // Each command takes the manager lock itself.
    // Clears the channel's received flag and asks for the nine DDIs.
    void RequestCalibrationValues(int channel);
    // Sends the DDIs whose wire value differs from
    // the master's last report.
    void SendCalibrationParameters(int channel, const SCalibrationParameters& params);
    // A value report of one of the nine DDIs (0xE220 marks the channel as
    // received). False for another DDI or channel.
    bool StoreReportedValue(int channel, int ddi, std::uint32_t value);
    SCalibrationParameters GetReported(int channel) const;
    bool IsReceived(int channel) const;
    void ClearReceived(int channel);
    // Every one of the nine DDIs has been reported since the last request.
    bool IsComplete(int channel) const;

    // Settings side (the settings tree's own lock; any thread).
    static void SaveCalibrationParameters(int channel, const SCalibrationParameters& params);
    static bool LoadCalibrationParameters(int channel, SCalibrationParameters& params);
    static bool IsCalibrationParametersEmpty(const SCalibrationParameters& params);

    // Liquid pressure sensor 0..3 (element 13, DDI 0xE229).
    void RequestLiquidPressureCalibration(int sensor);
    void SetLiquidPressureCalibration(int sensor, double value);

private:
    static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannels; }

    IKeltoHost& m_host;
    std::array<SCalibrationParameters, kChannels> m_reported{};
    std::array<bool, kChannels> m_received{};
    // One bit per DDI reported since the last request (bit 0: kFirstDDI).
    std::array<unsigned, kChannels> m_reportedMask{};
};

#endif
