#ifndef RATECONTROL_VRNALVE_H
#define RATECONTROL_VRNALVE_H

// The Swiftarm boom section and rate controller on CAN (source address
// 228). The display commands it on PGN 0xEF00 (priority 6, addressed to the
// controller; 8-byte commands in one frame, the 9-byte calibration and the
// 50-byte configuration by transport) and reads its proprietary-B
// broadcasts: 0xFFC1 flow, 0xFFC4 pressures and switches, 0xFFC7 rate
// switch, 0xFFD8 applied rate, 0xFFD9 valve states, 0xFFE6 errors, and
// 0xFEDA its software identification.
//
// The controller manager steps the driver every 10 ms: it finds the
// controller (a search a second), walks it through the connection (sections
// off, pressure calibrations, configuration, identification request, a
// second apart), then sends sections, speed and target every 200 ms. Two
// seconds without a message from a connected controller is a lost link.
//
// Every value the GUI thread reads or sets crosses under the driver's own
// lock (never held while calling out of the driver, except the CAN send,
// which only queues). Times come from the CAN clock, which is monotonic
// (and a fake one in tests).

#include "plugins/VRControl/NalveDriver.h"
#include "plugins/VRControl/NalveUpload.h"
#include "ratecontrol/VRController.h"

#include "core/Operations/SectionLayout.h"
#include "core/Operations/Coverage/SectionSwitchController.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CanRemoteDevice;
class CCoverageStore;
class IGuidanceClock;
class CFaultLogFile;
class CInputDebouncer;
struct SThreadedMessage;

struct SNalveError {
    int code = 0;
    int reason = 0;
    int data = 0;
};

// The wire format, without any state.
namespace NalveProtocol {

constexpr std::uint8_t kAddress = 228;
constexpr int kCommandPgn = 0xEF00;
constexpr int kPriority = 6;
constexpr int kFlowPgn = 0xFFC1;
constexpr int kPressureSwitchPgn = 0xFFC4;
constexpr int kRateSwitchPgn = 0xFFC7;
constexpr int kAppliedRatePgn = 0xFFD8;
constexpr int kValveStatePgn = 0xFFD9;
constexpr int kErrorPgn = 0xFFE6;
constexpr int kSoftwareIdPgn = 0xFEDA;
constexpr int kSlots = 10;
constexpr std::uint16_t kEmptySlotWidth = 0xFF00;
constexpr std::uint16_t kFenceWidth = 600;
constexpr std::uint32_t kSensorDisabled = 0xFF000000u;
constexpr int kConfigurationLength = 50;

using Command = std::array<std::uint8_t, 8>;

// The boom as the controller sees it: sections in slotBits, with the fences.
struct SBoom {
    int sections = 0; // at most kSlots minus the fences
    bool leftFence = false;
    bool rightFence = false;
    std::uint16_t widths[kSlots] = {kEmptySlotWidth, kEmptySlotWidth, kEmptySlotWidth, kEmptySlotWidth,
                                    kEmptySlotWidth, kEmptySlotWidth, kEmptySlotWidth, kEmptySlotWidth,
                                    kEmptySlotWidth, kEmptySlotWidth};
};

// The configuration copy the 50-byte message carries.
struct SConfiguration {
    int valveType = 0;
    std::uint32_t flowmeterCalibration = 1082;
    bool closeValveOnZeroFlow = false;
    std::uint8_t flowControlDelay = 1;
    std::uint8_t allowableError = 2;
    std::uint8_t valveResponse1 = 100;
    std::uint8_t valveResponse2 = 24;
    std::uint16_t responseThreshold = 189; // mL/s
    std::uint16_t pwmFrequency = 100;
    std::uint32_t pwmGain = 1585;
    std::uint16_t zeroFlowOffset = 30;
    std::uint16_t minFlow = 0;
};

// US gal/min to mL/s, truncated.
std::uint16_t GallonsPerMinuteToMlPerSecond(int gpm);

Command TargetRate(std::uint32_t rate);
Command Speed(std::uint16_t cmPerSecond);
Command RateIncrease();
Command RateDecrease();
Command ManualMode();
// Sections bit i = section i; fence slotBits are always open.
Command Sections(std::uint64_t mask, const SBoom& boom);
std::array<std::uint8_t, 9> PressureCalibration(bool primary, double value, std::uint32_t slope);
std::array<std::uint8_t, kConfigurationLength> Configuration(const SConfiguration& config, const SBoom& boom);

// J1939 "not available" ranges.
inline bool Valid16(std::uint32_t v) { return v <= 0xFAFFu; }
inline bool Valid32(std::uint32_t v) { return v <= 0xFAFFFFFFu; }

// The ten slot bits as sections: the fence states taken out. clearRight
// also removes the right fence's bit from the result (switches do, valve
// states do not).
std::uint32_t SlotsToSections(std::uint32_t slotBits, const SBoom& boom, bool clearRight, bool* left, bool* right);

// The version field of an identification text (between the first and the
// second ';'), empty when there is no ';'.
QString VersionOf(const char* text, int length, bool* hasSeparator);
// True when version names firmware older than reference ("01.01.00.00"):
// the four dot-separated fields compared as numbers.
bool IsOlderVersion(const QString& version, const QString& reference);

QString ErrorName(int code);
QString ErrorDetail(int code, int reason, int data);
QString ErrorText(int code, int reason, int data);
// Errors that need the controller's power cycled.
inline bool IsCritical(int code, int reason) { return (code == 81 && (reason == 5 || reason == 6)) || code == 110; }

} // namespace NalveProtocol

class CVRNalve : public CVRController, public INalveUpload, public INalveDriver
{
public:
    static constexpr int kSearchIntervalMs = 1000;
    static constexpr int kStepMs = 1000;
    static constexpr int kCycleMs = 200;
    static constexpr int kSilenceMs = 2000;
    static constexpr int kLostLinkEvent = 22;
    static constexpr int kLoggingOnEvent = 20;
    static constexpr int kLoggingOffEvent = 21;
    static constexpr int kOldFirmwareBoxId = 57416;
    static constexpr std::uint32_t kNoTestRate = 0xFF000000u;
    // A form's speed, test rate and sections (speed source 2) stand only
    // this long after the form last refreshed them: a hung or hidden form
    // never keeps the boom spraying.
    static constexpr int kExternalHoldMs = 1000;

    using DeviceFinder = std::function<CanRemoteDevice*()>;
    using ClaimRequester = std::function<void()>;
    using Publisher = std::function<void(const std::shared_ptr<SThreadedMessage>&)>;

    // device may be null (found later); the implement is not owned.
    CVRNalve(CanRemoteDevice* device, CImplement* implement);
    ~CVRNalve() override;

    // Tests: how the controller is found, how claims are asked, where bus
    // messages go (defaults: the port manager and the dispatcher), and the
    // fault log's file.
    void SetDeviceFinder(DeviceFinder finder, ClaimRequester claims);
    // Where the coverage of the boom's layer is (default: the coverage
    // logging thread's layer recording this driver's section layout; null
    // while there is none) and the clock of the automatic section switching
    // (null: the system's monotonic clock). Tests give their own.
    using CoverageSource = std::function<CCoverageStore*()>;
    void SetCoverageSource(CoverageSource source);
    void SetSwitchClock(IGuidanceClock* clock);
    void SetPublisher(Publisher publisher);

    // CAbstractController / CVRController.
    void NewPosition(const SGPSData& fix) override;
    bool Init() override { return ReloadSettings(); }
    bool Start() override;
    bool Stop() override;
    void Update() override;
    QString GetName() override { return QStringLiteral("Swiftarm"); }
    bool IsConnected() override;
    int GetAppliedSectionMask() override;
    bool IsLeftFenceSectionOn() override;
    bool IsRightFenceSectionOn() override;
    int GetSwitchMask() override;
    void SetSectionState(int i, bool on) override;
    void SetSectionOnMask(int mask) override;
    bool HasLoggingSwitch() override { return true; }
    bool IsLoggingSwitchOn() override;
    bool IsApplying() override;
    bool IsSectionControlEnabled() override;
    bool HasRateControl() override { return true; }
    void SetTargetRate(double rate) override;
    double GetTargetRate() override;
    double GetRequestedRate() override;
    double GetFlowRate() override;
    double GetAppliedRate() override;
    double GetTankVolume() override;
    double GetTankReserve() override { return 0.0; }
    double GetVolumeApplied() override;
    double GetPressure1() override;
    double GetPressure2() override;
    void SetGroundSpeed(double metresPerSecond) override;
    void SetUploading(bool uploading) override;

    // INalveDriver.
    CAbstractController* AsController() override { return this; }
    bool IsDriverConnected() override { return IsConnected(); }
    bool ReloadSettings() override;
    void SetImplement(CImplement* implement) override;
    void SetSpeedSource(int source) override;
    int GetSpeedSource() override;
    CSectionLayout* GetSectionLayout() override { return &m_layout; }
    void SetSuspended(bool suspended);

    void SetTestRate(double rate);
    // A form that commands the boom (speed source 2) calls this on each of
    // its ticks; SetGroundSpeed and SetTestRate count as a refresh too.
    void RefreshExternalCommands();
    // True while the form's commands stand (refreshed and not expired).
    bool AreExternalCommandsLive();
    void SetTankVolume(double litres);
    void IncrementRate() override;
    void DecrementRate() override;
    void ResetTotals() override;
    void ResetState();
    void SendPressureCalibration(double value, bool primary);

    int GetCommsState() override;
    int GetRateMode() override;
    double GetRateOffset() override;
    QString GetFirmwareVersion() override;
    double GetGroundSpeed();
    double GetRate1Target() override;
    double GetRate2Target() override;
    double GetAreaRemaining() override;
    SNalveError TakeLastError();
    void TakeLastErrorParts(int* code, int* reason, int* data) override
    {
        const SNalveError e = TakeLastError();
        *code = e.code;
        *reason = e.reason;
        *data = e.data;
    }
    QString ErrorTextOf(int code, int reason, int data) override { return GetErrorText(code, reason, data); }
    static QString GetErrorText(int code, int reason, int data) { return NalveProtocol::ErrorText(code, reason, data); }
    static QString GetErrorName(int code) { return NalveProtocol::ErrorName(code); }
    static QString GetErrorDetail(int code, int reason, int data)
    {
        return NalveProtocol::ErrorDetail(code, reason, data);
    }
    NalveProtocol::SBoom GetBoom();
    // The controller's fault log on the data card.
    static QString FaultLogPath();

private:
    using Lock = std::unique_lock<std::mutex>;
    // One value read under the lock.
    template <typename T> T Locked(const T& value)
    {
        Lock g(m_lock);
        return value;
    }
    // Everything below runs with m_lock held.
    void ReadSettings();
    void ClearLinkReadings();
    void SendCommand(const NalveProtocol::Command& data);
    void SendBytes(const std::uint8_t* data, std::uint16_t length);
    void SendSectionCommand(std::uint64_t mask);
    void SendTargetRateCommand(std::uint32_t rate);
    void SendRateIncrease(std::uint64_t now);
    void SendRateDecrease(std::uint64_t now);
    void SendManualModeCommand();
    void SendConfiguration();
    void SendPressureCalibrationLocked(double value, bool primary);
    void StepConnection(std::uint64_t now);
    void SendPeriodic(std::uint64_t now);
    void ExpireExternalCommands(std::uint64_t now);
    void Receive(std::uint64_t now);
    void Handle(int pgn, const std::uint8_t* data, int length, std::uint64_t now);
    void OnFlowMessage(const std::uint8_t* data, std::uint64_t now);
    void OnPressureSwitchMessage(const std::uint8_t* data);
    void OnRateSwitchMessage(const std::uint8_t* data, std::uint64_t now);
    void OnAppliedRateMessage(const std::uint8_t* data);
    void OnSectionFeedbackMessage(const std::uint8_t* data, std::uint64_t now);
    void OnErrorMessage(const std::uint8_t* data, int length);
    void OnSoftwareIdMessage(const std::uint8_t* data, int length);
    void IncrementLocked(bool up, std::uint64_t now);
    double Rate1TargetLocked() const;
    double TargetLocked() const;
    int AppliedMaskLocked() const;
    // The coverage the sections are switched against; m_switchLock held.
    CCoverageStore* CoverageStoreLocked();
    void PostSectionStatus();
    void Publish(const std::shared_ptr<SThreadedMessage>& message);
    void PublishBox(int icon, const QString& text, int id);
    static std::uint32_t Filter(std::uint32_t raw, std::uint32_t held);

    std::mutex m_lock;
    // Only one Update at a time (the forms call it on the GUI thread too).
    std::mutex m_updateLock;
    CanRemoteDevice* m_device = nullptr;
    DeviceFinder m_finder;
    ClaimRequester m_claims;
    Publisher m_publisher;
    CSectionLayout m_layout;
    std::unique_ptr<CInputDebouncer> m_debouncer;
    // Automatic section switching from coverage: configured with the
    // implement, updated on each fix on the controller thread; its own lock,
    // so the readings stay free while it looks at the coverage.
    std::mutex m_switchLock;
    CSectionSwitchController m_switcher;
    CoverageSource m_coverageSource;
    std::unique_ptr<CFaultLogFile> m_faultLog;

    int m_speedSource = 0;
    NalveProtocol::SBoom m_boom;
    NalveProtocol::SConfiguration m_config;
    std::uint32_t m_primarySlope = NalveProtocol::kSensorDisabled;
    std::uint32_t m_secondarySlope = NalveProtocol::kSensorDisabled;
    bool m_turnOffWhenStopped = true;
    bool m_sectionControl = true;
    std::uint32_t m_rate1 = 187080;
    std::uint32_t m_rate2 = 168370;
    std::uint32_t m_rateIncrement = 3790;

    // Connection.
    int m_state = 0;
    bool m_connectedNotice = false;
    bool m_suspended = false;
    bool m_oldFirmwareShown = false;
    bool m_searched = false;
    std::uint64_t m_searchTime = 0;
    std::uint64_t m_deadline = 0;
    bool m_manualSent = false;
    std::uint64_t m_lastManual = 0;
    bool m_received = false;
    std::uint64_t m_lastReceived = 0;

    // Live values.
    int m_groundSpeed = 0; // cm/s
    bool m_stopped = false;
    std::uint32_t m_flowMl = 0; // mL/s, the filtered value
    bool m_flowSampled = false;
    std::uint64_t m_flowTime = 0;
    double m_flow = 0.0;        // L/min
    double m_appliedRate = 0.0; // L/ha
    double m_pressure1 = 0.0;
    double m_pressure2 = 0.0;
    double m_volumeApplied = 0.0;
    double m_tankVolume = 0.0;
    double m_target = kNullRate; // 0.001 L/ha, the prescription's
    int m_rateMode = 0;
    int m_lastSelection = -1;
    std::uint32_t m_testRate = kNoTestRate;
    bool m_externalLive = false;
    std::uint64_t m_externalRefresh = 0;
    int m_button = 0;
    int m_rate1Offset = 0;
    int m_rate2Offset = 0;
    std::uint32_t m_switchMask = 0;
    std::uint64_t m_movingMask = ~0ull;
    bool m_leftFenceOn = false;
    bool m_rightFenceOn = false;
    int m_debounced = 0;
    bool m_loggingSwitch = false;
    bool m_hold = false;
    std::uint64_t m_debounceTime = 0;
    QString m_version;
    SNalveError m_error;
};

#endif
