#ifndef PLUGINS_GDCONTROL_GDCONTROLLER_H
#define PLUGINS_GDCONTROL_GDCONTROLLER_H

// The levelling controller of one blade. The controller manager hands it
// each new fix of the blade's receiver and calls its update every 10 ms on
// its own thread; there it finds the valve module (in short steps, never
// blocking the cycle), compares the blade's RTK height with the design
// surface plus the operator's offset and sends the compensator's valve
// output for every new sample, raises the blade for a set number of
// samples after a disengage, warns when the blade stays out of the allowed
// cut/fill range and writes the diagnostics records.
//
// Plugins sit below the core runtime: the core steps the controller through
// a link it makes when the plugin hands it over (PluginServices).
//
// Threads: NewPosition and Update on the controller thread; SetEngaged, the
// offsets, Configure and the getters on the GUI thread. What both touch is
// atomic, and new settings are taken over by the next update.

#include "plugins/GDControl/GDCompensator.h"
#include "plugins/GDControl/GDLogFile.h"
#include "plugins/GDControl/ValveModule.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/Position.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>

class CanPort;
class CGDCalibration;
struct SGDCalibrationResults;
class CDesignSurface;
class ConfigItem;
class CMovingAverageFilter;

struct SGDSample {
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
    float vdop = 0.0f;
    int satellites = 0;
    double altitude = 0.0;
    double time = 0.0;
    CPosition position;
    int quality = 0;
};

// The blade receiver's last two samples and the velocities they give.
class CGDGpsState
{
public:
    static constexpr int kFilterLength = 10;
    static constexpr int kStaleCycles = 10;
    // Two samples at most this far apart (s) give the velocities over the
    // time between them, a 1 Hz receiver's included; further apart the
    // blade moved unseen and the velocities are 0.
    static constexpr double kLongestInterval = 1.5;

    CGDGpsState();
    ~CGDGpsState();
    CGDGpsState(const CGDGpsState&) = delete;
    CGDGpsState& operator=(const CGDGpsState&) = delete;

    void AddSample(const SGPSData& fix);
    bool IsRtkFixed() const { return m_current.quality == 2; }
    bool IsMoving() const { return std::fabs(m_horizontalSpeed) > 0.05; }
    bool IsBladeMoving() const { return std::fabs(m_averagedVerticalVelocity) > 0.01; }
    // One control cycle: true when a sample came since the flag was cleared.
    bool CountCycle()
    {
        ++m_staleCounter;
        return m_newSample.load();
    }
    void ClearNewSample() { m_newSample.store(false); }
    // Each consumer of the samples keeps the number of the last one it
    // took: true (and seen moved on) when a newer one came.
    bool TakeSample(std::uint64_t& seen) const
    {
        const std::uint64_t now = m_sequence.load();
        if (now == seen)
            return false;
        seen = now;
        return true;
    }
    std::uint64_t Sequence() const { return m_sequence.load(); }
    bool IsStale() const { return m_staleCounter == kStaleCycles; }

    const SGDSample& Current() const { return m_current; }
    const SGDSample& Previous() const { return m_previous; }
    double GetEast() const { return m_current.east; }
    double GetNorth() const { return m_current.north; }
    double GetUp() const { return m_current.up; }
    double GetAltitude() const { return m_current.altitude; }
    double GetVerticalVelocity() const { return m_verticalVelocity; }
    double GetAveragedVerticalVelocity() const { return m_averagedVerticalVelocity; }
    double GetHorizontalSpeed() const { return m_horizontalSpeed; }
    double GetDt() const { return m_dt; }
    // True when the newest sample has one before it to measure from (not
    // the first sample, nor the first after ForgetPrevious).
    bool HasPrevious() const { return m_hasPrevious; }
    // The next sample starts anew: it has none before it.
    void ForgetPrevious() { m_hasCurrent = false; }
    double GetHeightOffset() const { return m_heightOffset.load(); }
    void SetHeightOffset(double offset) { m_heightOffset.store(offset); }
    // The newest sample's place and height, for other threads than the one
    // that adds the samples (the run screen's readouts).
    struct SPlace
    {
        double east = 0.0;
        double north = 0.0;
        double up = 0.0;
        double altitude = 0.0;
    };
    SPlace Place() const
    {
        QMutexLocker guard(&m_placeLock);
        return m_place;
    }

private:
    SGDSample m_current;
    mutable QMutex m_placeLock;
    SPlace m_place;
    std::atomic<double> m_heightOffset{0.0};
    double m_verticalVelocity = 0.0;
    double m_horizontalSpeed = 0.0;
    SGDSample m_previous;
    double m_dt = 0.0;
    bool m_hasCurrent = false;
    bool m_hasPrevious = false;
    double m_averagedVerticalVelocity = 0.0;
    std::unique_ptr<CMovingAverageFilter> m_filter;
    std::atomic<bool> m_newSample{false};
    int m_staleCounter = 0;
    std::atomic<std::uint64_t> m_sequence{0};
};

// The valve module one rig's blades share: made by the primary's detection,
// used by a second blade as soon as it exists.
class CValveModuleSlot
{
public:
    std::shared_ptr<CValveModule> Get() const { return std::atomic_load(&m_module); }
    void Set(std::shared_ptr<CValveModule> module) { std::atomic_store(&m_module, std::move(module)); }

private:
    std::shared_ptr<CValveModule> m_module;
};

class CGDController : public CGDControllerBase
{
public:
    enum ERole { ePrimary = 0, eTandemBack = 1, eDualRight = 2 };
    enum EState { eManual = 0, eAutomatic = 1, eAutoRaise = 2 };
    static constexpr int kType = 2;
    static constexpr double kNoHeight = 1e308;
    static constexpr double kAutoRaiseOutput = 80.0;
    static constexpr double kStandingDeadBand = 0.1;
    static constexpr std::int64_t kCutFillWarningMs = 3000;
    // Fixed box ids.
    static constexpr int kBoxCutFill = 57426;
    static constexpr int kBoxDegradedGps = 57427;
    static constexpr int kBoxNotCalibrated = 57429;
    static constexpr int kBoxValveModuleLost = 57430;
    static constexpr int kBoxOffGrid = 57434;
    // The question whether to use the valve module found (Yes, No).
    static constexpr int kBoxConfirmModule = 57423;
    // The NAME (hex) of the valve module the operator accepted.
    static constexpr const char* kConfirmedNameKey = "ValveModuleName";
    // The module's NAME function, and the tractor interface's address.
    static constexpr std::uint32_t kValveModuleFunction = 129;
    static constexpr std::uint8_t kCatMtAddress = 240;
    // Detection: listening, probes and queries (counts and waits).
    static constexpr int kListenCount = 8;
    static constexpr int kListenMs = 25;
    static constexpr int kProbeCount = 7;
    static constexpr int kProbeMs = 50;
    // The request for every node's claim waits for the display's own
    // address (at most this long), and goes out again after each listening
    // round that heard no module, this many times in all.
    static constexpr int kOwnClaimWaitMs = 10000;
    static constexpr int kClaimRequests = 5;

    using Clock = CValveModule::Clock;
    // The CAN port of a bus (the system's unless a test gives its own).
    using PortFinder = CanPort* (*)(int bus);

    explicit CGDController(Clock clock = nullptr);
    ~CGDController() override;
    CGDController(const CGDController&) = delete;
    CGDController& operator=(const CGDController&) = delete;

    // The stepping interface.
    virtual int GetType() { return kType; }
    virtual void NewPosition(const SGPSData& fix);
    virtual bool Init() { return true; }
    virtual bool Start() { return true; }
    virtual bool Stop() { return true; }
    virtual void Update();
    virtual QString GetName() { return "Gradeon II"; }
    virtual QString GetStatusText();
    virtual bool IsReady() { return true; }
    int GetKind() const { return m_kind.load(); }

    // The primary starts looking for its valve module (the steps run in
    // the updates); a second blade shares the primary's. False when there
    // is no CAN port to look on or, for a second blade, no module slot.
    bool Setup(ConfigItem* node, int role, int kind, std::shared_ptr<CValveModuleSlot> shared);
    void Configure(ConfigItem* node);

    double GetHeightError();
    double GetTargetHeight();
    double GetOffset() { return m_gpsState->GetHeightOffset(); }
    double GetDesignHeight();
    void SetDesignSurface(std::shared_ptr<CDesignSurface> surface);
    std::shared_ptr<CDesignSurface> GetDesignSurface() const;
    void RaiseOffset(bool coarse);
    void LowerOffset(bool coarse);
    void SetOffset(double offset) { m_gpsState->SetHeightOffset(offset); }
    void SetEngaged(bool engage, bool autoRaise);
    int GetState() const { return m_state.load(); }
    // The operations side's switch (high VDOP): off disengages; on engages
    // a calibrated blade from manual.
    void SetAutoMode(bool on, int value) override;
    bool IsAutoMode() const override { return GetState() == eAutomatic; }
    double GetDistance() const { return m_distance.load(); }

    std::shared_ptr<CValveModuleSlot> GetValveModuleSlot() const { return m_moduleSlot; }
    std::shared_ptr<CValveModule> GetValveModule() const { return m_moduleSlot ? m_moduleSlot->Get() : nullptr; }
    int GetValveModuleType() const;
    QStringList GetInterfaceTypeNames() const;
    void SetDefaultValveTable(ConfigItem* node);
    // True while the valve module is still being looked for.
    bool IsDetecting() const { return m_detecting.load(); }
    // True while the module found waits for the operator's answer (no
    // command goes to it meanwhile).
    bool IsAwaitingConfirmation() const { return m_awaitingAnswer.load(); }
    // What was found: 0 none, 1 RX655, 2 RX650, 3 RX660, 4 CAT MT, 5 shared.
    int GetDetectedType() const { return m_vmType.load(); }

    CGDGpsState& GetGpsState() { return *m_gpsState; }
    // Whether a field is open (the plugin keeps it).
    void SetFieldOpen(bool open) { m_fieldOpen.store(open); }
    // Where the CAN ports are found (installed by the program; none
    // while nothing is installed).
    static void SetPortFinder(PortFinder finder);

    // The levelling calibration of this blade, run by the calibration
    // form on the GUI thread: made, started, stepped once per new sample
    // (StepCalibration from the form's timer), stopped and saved here.
    bool CreateCalibration();
    void DeleteCalibration();
    void StartCalibration();
    void StopCalibration();
    // False once the calibration has ended (or without one).
    bool StepCalibration();
    int GetCalibrationProgress() const;
    QString GetCalibrationStatus() const;
    // Writes the valve table and both gains of a succeeded calibration.
    bool SaveCalibration(ConfigItem* node);
    bool IsCalibrating() const { return m_calibrating.load(); }
    CGDCalibration* GetCalibration() const { return m_cal.get(); }

    // Writes one diagnostics record (operating or calibration).
    void WriteLogRecord(bool operating);

private:
    double DesignHeightAt(const CGDGpsState::SPlace& place) const;
    double TargetHeightAt(const CGDGpsState::SPlace& place) const;
    struct SSettings {
        int interfaceType = 0;
        bool valveInverted = false;
        double deadBand = 0.0;
        double gainRaise = 1.0;
        double gainLower = 1.0;
        int autoRaiseTimeCount = 0;
        CValveTable table;
    };
    enum EDetect { eDetectListen, eDetectProbe, eDetectQuery, eDetectConfirm, eDetectSetup, eDetectRejected, eDetectDone };

    void SetState(bool engage, bool autoRaise);
    void StepDetection();
    void FinishDetection(int type, CanRemoteDevice* device);
    // At the start of a listening round: the request for every node's
    // claim, once the display holds its address. False while the round
    // must wait (or the search ended for want of an address).
    bool RequestClaimsForDetection(std::int64_t now);
    // Tells the screens that the status text changed.
    void AnnounceStatus();
    // The module made for what was found: used at once when its NAME is the
    // accepted one, else the operator is asked first.
    void ConfirmModule(std::shared_ptr<CValveModule> module);
    void AskOperator(std::uint64_t name);
    // The operator's answer, if one came: 1 yes, 0 no, -1 none yet.
    int TakeAnswer();
    void StopListening();
    void BeginModuleSetup();
    // The module in use answers with another NAME (replaced): it is asked for again.
    void CheckModuleName(const std::shared_ptr<CValveModule>& module);
    void ApplySettings();
    void ServiceModule(CValveModule* module);
    // Judges one controlled sample (e metres) or, with reset, drops the
    // pending warning.
    void CheckCutFillRange(bool reset, double e);
    void Send(CValveModule* module, double percent);
    // Keeps the module's command alive while the samples pause.
    void RefreshValveOutput();
    void EndCalibration();
    static void ShowBox(int id, int icon, const QString& heading);
    static bool AcceptableName(std::uint64_t name);

    Clock m_clock;
    std::shared_ptr<CDesignSurface> m_designSurface;
    std::unique_ptr<CGDGpsState> m_gpsState;
    std::atomic<int> m_state{eManual};
    std::atomic<int> m_autoRaiseCounter{0};
    std::atomic<int> m_autoRaiseTimeCount{0};
    int m_type = ePrimary;
    std::atomic<int> m_kind{2};
    std::unique_ptr<CGDLogFile> m_logFile;
    CanRemoteDevice* m_canDevice = nullptr;
    std::shared_ptr<CValveModuleSlot> m_moduleSlot;
    std::atomic<int> m_vmType{0};
    int m_valveID = 0;
    std::atomic<double> m_distance{0.0};
    std::unique_ptr<CGDCompensator> m_compensator;
    std::atomic<double> m_deadBand{0.0};
    CPosition m_lastPosition;
    bool m_hasLastPosition = false;
    std::atomic<bool> m_fieldOpen{false};

    // New settings from the GUI thread, taken over by the next update.
    std::mutex m_settingsLock;
    SSettings m_settings;
    bool m_settingsPending = false;
    std::atomic<bool> m_tableValid{false};

    // Detection, stepped by the updates.
    std::atomic<bool> m_detecting{false};
    EDetect m_detect = eDetectDone;
    CanPort* m_port = nullptr;
    int m_detectCount = 0;
    std::int64_t m_detectDueMs = 0;
    std::int64_t m_detectStartMs = 0;
    int m_claimRequests = 0;  // requests for every node's claim sent
    bool m_claimWaitLogged = false;
    std::unique_ptr<CValveModule> m_probeModule;
    std::shared_ptr<CValveModule> m_madeModule;

    // The operator's confirmation of the module found.
    ConfigItem* m_node = nullptr;
    std::uint64_t m_confirmedName = 0;
    std::uint64_t m_askedName = 0;
    std::uint64_t m_rejectedName = 0;
    std::atomic<bool> m_awaitingAnswer{false};
    bool m_waitLogged = false;
    SSubscriberRecord m_answers;
    std::deque<SThreadedMessagePtr> m_answerQueue;
    QMutex m_answerLock;
    bool m_listening = false;

    // Module silence (for the "lost" box).
    bool m_moduleWasConnected = false;
    bool m_lostShown = false;
    // A non-zero command went since the blade was last stopped.
    bool m_sentSinceManual = false;

    // Cut/fill warning of this blade.
    bool m_cutFillPending = false;
    std::int64_t m_cutFillSinceMs = 0;

    // The calibration, the module it drives (kept while it exists) and
    // its own count of samples and of cycles without one. It reads a GPS
    // state of its own on the GUI thread, fed from the newest fix, which
    // the controller thread hands over under the lock while it runs.
    std::unique_ptr<CGDCalibration> m_cal;
    std::unique_ptr<CGDGpsState> m_calGps;
    std::shared_ptr<CValveModule> m_calModule;
    std::mutex m_calFixLock;
    SGPSData m_calFix;
    std::uint64_t m_calFixCount = 0;
    std::uint64_t m_calSeen = 0;
    int m_calStaleCycles = 0;
    std::int64_t m_calSampleMs = 0; // when the calibration's last sample came
    double m_calLastOutput = 0.0;
    std::atomic<bool> m_calibrating{false};
    // The control cycle's count of samples.
    std::uint64_t m_controlSeen = 0;

    // Diagnostics record time.
    bool m_recordTimerStarted = false;
    std::int64_t m_lastRecordMs = 0;
};

#endif
