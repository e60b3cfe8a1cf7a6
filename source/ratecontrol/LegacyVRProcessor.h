#ifndef RATECONTROL_LEGACYVRPROCESSOR_H
#define RATECONTROL_LEGACYVRPROCESSOR_H

// VR: variable-rate control, the rate controllers the display drives
// (serial drivers here, the Swiftarm boom controller's Nalve driver beside
// them); their plugins are in plugins/VRControl.
//
// An outside rate controller on a serial port, seen as a rate controller.
// The processor owns the link to the port, the table of product channels,
// the cycle that enables the driver, polls it and disables it again, the
// values the run screen shows, the section-switch report and the error
// boxes. One driver class per make of controller derives from it and
// implements the serial driver interface below.
//
// Threads: Update, NewPosition, Start and Stop run on the controller thread
// and never sleep there: a driver that must wait (for a reply, for a quiet
// line before it closes) answers 30 ("still working") and is called again
// in a later step, each wait being a deadline on the port clock
// (core/PortClock.h, monotonic, replaced by tests). The port thread only
// calls ReceiveData, which queues the bytes in m_rxQueue. The GUI
// thread calls the getters, SetTargetRate, SetRateOffset and GetRateLimits;
// the values they read are atomics or copied under m_controllerLock.
//
// Result codes of the driver interface: 0 success, 2 null out-pointer,
// 3 no such channel, 4 no such section, 8 bad packet, 21 port cannot be
// opened or set up, 23 port not open, 30 nothing yet / still working,
// 31 and 32 contact lost, 40 not supported, 50 channel not configured on the
// controller, 60 units differ, 61 swath width differs, 100 and 101 value not
// available yet, 666 internal error. Out-parameters are written only on
// success.

#include "core/PortThread.h"
#include "plugins/VRControl/LegacyRateDriver.h"
#include "ratecontrol/VRController.h"
#include "utilities/RingBuffer.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct SGPSData;
struct SThreadedMessage;

// Floats held by the processor use this as "no value".
constexpr float kVRNullFloat = 1e38f;

// One product channel as the driver reports it.
struct SVRChannel
{
    QString m_name;
    int m_channel = -1;
    int m_type = 0;
    float m_appliedRate = kVRNullFloat;
    float m_flowRate = kVRNullFloat;
    float m_volume = kVRNullFloat;
    float m_targetRate = kVRNullFloat;
};

// Result codes of the serial driver interface.
enum EVRResult {
    eVROk = 0,
    eVRNullPointer = 2,
    eVRNoChannel = 3,
    eVRNoSection = 4,
    eVRBadPacket = 8,
    eVRPortFailed = 21,
    eVRPortNotOpen = 23,
    eVRBusy = 30,
    eVRContactLost = 31,
    eVRContactLost2 = 32,
    eVRNotSupported = 40,
    eVRChannelNotConfigured = 50,
    eVRUnitsDiffer = 60,
    eVRWidthDiffers = 61,
    eVRNoValue = 100,
    eVRNoValue2 = 101,
    eVRInternal = 666,
};

class CLegacyVRProcessor : public CVRController, public CPortDataReceiver, public ILegacyRateDriver
{
public:
    static constexpr int kMaxChannels = 10;
    static constexpr int kReceiveCapacity = 4096;
    static constexpr int kEnableRetryMs = 1000;
    static constexpr int kLostContactRetryMs = 500;
    static constexpr int kLoggingSwitchHoldMs = 500;
    static constexpr int kDefaultPollMs = 1000;
    // Request id of the serial error box: a newer report replaces an older one.
    static constexpr int kErrorBoxId = 58436;

    // Reads its preferences; becomes the port's data receiver. Nothing talks
    // to the port until the controller manager calls Start and Update.
    explicit CLegacyVRProcessor(CPortThread* port);
    // Detaches from the port and closes it when open.
    ~CLegacyVRProcessor() override;

    // CVRController.
    void NewPosition(const SGPSData& fix) override;
    void Update() override;
    QString GetName() override; // "Legacy Serial VR Controller"; each driver its own
    bool IsConnected() override { return m_enabled.load(); }
    bool IsAnySectionOn() override { return m_applying.load() == 1; }
    int GetAppliedSectionMask() override { return m_switchBits.load(); }
    int GetSwitchMask() override { return m_switchBits.load(); }
    bool IsLoggingSwitchOn() override;
    bool IsSectionControlEnabled() override { return true; }
    bool HasRateControl() override { return true; }
    void SetTargetRate(double rate) override;
    double GetTargetRate() override;
    double GetRequestedRate() override;
    double GetFlowRate() override;
    QString GetRateUnitsText() override;
    double GetAppliedRate() override;
    double GetVolumeApplied() override;
    bool HasLoggingSwitch() override { return CVRController::HasLoggingSwitch(); }
    void SetRateOffset(double offset) override { CVRController::SetRateOffset(offset); }

    // ILegacyRateDriver: what the plugin and its panel reach.
    CAbstractController* AsController() override { return this; }

    // The processor's own operations.
    virtual QString GetThreadName() { return GetName(); }
    // On the port thread: queues the bytes.
    void ReceiveData(const char* data, int count) override;
    virtual bool LoadChannels();
    virtual bool SelectActiveChannels(const QString& name);
    virtual void UpdateSections();
    virtual void SendTargetRates() {}
    // True when any value changed.
    virtual bool UpdateChannelValues();
    int SetChannelTarget(int channel, double rate) override;
    // The limits of the +/- buttons; returns the step.
    double GetRateLimits(double* max, double* min) override;
    virtual void SetStepSize(double step) { m_stepSize.store(static_cast<float>(step)); }
    // Reads the driver's application-type preference again (the plugin
    // calls it when a field opens and when the display units change);
    // nothing for a driver without one.
    void ApplyApplicationType() override {}

    // The serial driver interface: every driver implements all of it; what
    // its controller lacks answers 40.
    virtual int ProcessReceivedData() = 0;
    // 0 enabled, 30 still working (call again), 60/61 enabled with a units /
    // swath-width mismatch, anything else failed.
    virtual int EnableVRDriver() = 0;
    // 0 closed (or its close handed to the port thread), 30 not yet (call
    // again); anything else failed.
    virtual int DisableVRDriver() = 0;
    virtual int GetPollRate(int* ms) = 0;
    virtual int GetTimeoutPeriod(int* ms) = 0;
    // 0 fresh data, 30 nothing new, 31/32/666 contact lost, 60/61 mismatch.
    virtual int PollDriver(int ignored) = 0;
    virtual int SetVehicleSpeed(float kmh) = 0;
    virtual int GetNumberChannels(int* n) = 0;
    virtual int GetChannelMode(int channel, int* mode) = 0;
    virtual int GetStandardChannelType(int channel, int* type) = 0;
    virtual int GetChannelName(int channel, const char** name) = 0;
    // 0 " ", 1 "US gal/acre", 2 "L/Ha", 3 "US gal/min", 4 "L/min",
    // 5 "kg/Ha", 6 "lb/acre", 7 "kg/min", 8 "lb/min".
    virtual int GetChannelUnits(int channel, int* code) = 0;
    virtual bool ReportsTargetRate() = 0;
    virtual bool CanSetTargetRate() = 0;
    // The driver adds the rate offset.
    virtual int SetChannelTargetRate(int channel, float rate) = 0;
    // kind 0 applied rate, 1 flow.
    virtual int GetChannelRate(int channel, float* value, int kind) = 0;
    virtual int GetChannelVolumeIncrement(int channel, float* volume) = 0;
    virtual int GetNumberBoomSections(int* n) = 0;
    virtual int GetBoomSectionWidth(int section, float* width) = 0;
    virtual int GetBoomSectionState(int section, int* on) = 0;
    virtual int GetActiveBoomWidth(float implementWidth, float* width) = 0;
    virtual int GetActiveBoomOffset(float implementWidth, float* offset) = 0;
    virtual int GetControllerTargetRate(float* rate) = 0;
    virtual int GetControllerReading(float* value) = 0;
    virtual int GetBaudRate(int* baud) = 0;
    virtual int CheckControllerData() = 0;

    // Publishes the serial error box (code 0 does nothing).
    virtual void ReportError(int code, int extra1 = 0, int extra2 = 0);

    // The port thread exists and its port is open.
    bool IsPortOpen() const;
    // Part of Update: publishes hardware events 20 / 21 when the logging
    // switch changed and held for more than 500 ms.
    void PollLoggingSwitch();

    // Where the processor's bus messages (error boxes, logging-switch
    // events, the status notice when the driver connects or loses contact)
    // go: the dispatcher unless a test takes them. Set before the controller
    // thread runs.
    using Publisher = std::function<void(const std::shared_ptr<SThreadedMessage>&)>;
    void SetPublisher(Publisher publisher) { m_publisher = std::move(publisher); }

    // The text of a unit code of GetChannelUnits; empty for an unknown one.
    static QString UnitText(int code);
    // The box text of an error code, translated.
    static QString ErrorText(int code);

    // Read-outs for the run screen, the forms and the tests (any thread).
    int GetEnableState() const { return m_enableState.load(); }
    bool HasLostContact() const { return m_lostContact.load(); }
    bool IsRunning() const { return m_running.load(); }
    int GetChannelCount() const { return m_channelCount.load(); }
    // A copy of channel i (a default record outside the table).
    SVRChannel GetChannel(int i);
    // The index of the active channel in the table, -1 when none.
    int GetActiveChannelIndex() const { return m_activeIndex.load(); }
    int GetPollPeriod() const { return m_pollPeriod.load(); }
    double GetDisplayTarget() const;
    bool IsLoggingOn() const override { return m_loggingOn.load(); }

protected:
    // The port's thread, read under m_portMutex.
    CPortThread* PortThread() const;
    // Detaches from the port (no more ReceiveData once it returns).
    void DetachPort();
    // Takes at most max queued bytes into out; the count.
    int TakeReceived(char* out, int max);
    // The driver's Start and Stop call these for the processor's part.
    void StartCycle();
    void StopCycle();
    // After a successful enable: channels loaded, the active one chosen, the
    // poll period read (a bad channel name stops the driver).
    void CompleteEnable();
    // Reports a units or width mismatch (60, 61) and takes it as success.
    int ReportMismatch(int r);
    // Runs a disable to its end without waiting on anything (used when the
    // controller thread ends); a driver's DisableVRDriver honours it.
    bool m_disableAtOnce = false;

    static double Widen(float v) { return v >= kVRNullFloat ? kNullRate : static_cast<double>(v); }
    static float Narrow(double v) { return v >= 1e38 ? kVRNullFloat : static_cast<float>(v); }

    mutable QMutex m_portMutex;
    CPortThread* m_pPortThread = nullptr;

    // Channel table; values guarded by m_controllerLock (the GUI reads them).
    std::atomic<int> m_channelCount{0};
    int m_activeCount = 0;
    SVRChannel m_channels[kMaxChannels];
    std::atomic<int> m_activeIndex{-1};

    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_retryNow{true};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_lostContact{false};
    bool m_channelReported = false;
    std::atomic<int> m_enableState{0}; // 0 not tried, 1 enabled, 2 first failure seen, 3 failure reported
    // A disable has been begun and answered 30: it is finished first.
    bool m_disabling = false;
    float m_implementWidth = kVRNullFloat;
    float m_activeWidth = kVRNullFloat;
    std::atomic<float> m_appliedRate{kVRNullFloat};
    std::atomic<int> m_applying{-1};
    std::atomic<int> m_switchBits{0};
    QString m_activeChannelName;
    float m_defaultRate = kVRNullFloat;
    float m_controllerReading = kVRNullFloat;
    std::atomic<float> m_displayTarget{kVRNullFloat};
    std::atomic<float> m_stepSize{1.0f};
    std::atomic<float> m_maxRate{kVRNullFloat};
    std::atomic<float> m_minRate{kVRNullFloat};
    bool m_metricUnits = false;
    std::atomic<int> m_pollPeriod{0};
    CClockStopwatch m_pollTimer;
    CClockStopwatch m_lastSendTime;
    // Earliest port-clock time of the next enable attempt.
    qint64 m_retryTime = 0;
    // Bytes from the port not yet parsed (the ring has its own lock; a
    // full ring drops the oldest bytes).
    CRingBuffer m_rxQueue{kReceiveCapacity};
    std::atomic<bool> m_loggingOn{false};
    CClockStopwatch m_loggingTimer;
    std::atomic<int> m_targetChannel{0};

private:
    // One step of the enable / poll / disable cycle (Update without the
    // status notice).
    void UpdateCycle();
    void Publish(const std::shared_ptr<SThreadedMessage>& message);
    Publisher m_publisher;
};

#endif
