#ifndef PLUGINS_PDCONTROL_KELTOSUBSCRIPTIONS_H
#define PLUGINS_PDCONTROL_KELTOSUBSCRIPTIONS_H

// What the display asks the working-set master to report, and how often:
// change thresholds for states and counts, time intervals for rates (500 ms),
// sensors (1000 ms) and totals (2000 ms). Also the one-off requests at the
// end of the configuration, the diagnostics polling and the small commands of
// the setup and calibration forms (auto-config, check setup, flush, module
// status, calibration and row reporting).
//
// Every operation takes the manager lock itself around its queueing calls.

#include <atomic>

class CKeltoWorkingSet;
class IKeltoHost;

class CKeltoSubscriptions
{
public:
    enum ESubscriptionState { eInitial = 0, eSubscribed = 1, eUnsubscribed = 2 };
    enum ERunStatus { eInactiveOrOff = 0, eActiveOrRunning = 1 };
    enum EFlushState { eFlushStateDisabledOrOff = 0, eFlushStateEnabledOrOn = 1 };
    enum ESensorElement {
        eNoSensorElement = 0,
        eHopperDataElement = 5,
        eRPMDataElement = 7,
        ePressureDataElement = 8,
        eLiquidPressureDataElement = 13
    };
    static constexpr int kMaxReportedRow = 148;

    CKeltoSubscriptions(IKeltoHost& host, CKeltoWorkingSet& workingSet) : m_host(host), m_workingSet(workingSet) {}

    void StartSubscriptions() { SetSubscriptions(true); }
    void StopSubscriptions() { SetSubscriptions(false); }
    void SetSubscriptions(bool on);
    // Kept by the manager; its connection reset sets it back to eInitial
    // so that the next configuration end subscribes again.
    int GetSubscriptionState() const;

    void RequestInitialValues();
    void RequestLiquidPressureStates();
    void RequestAllRowStatus();

    void SetDiagnosticsMode(bool on);
    bool IsDiagnosticsMode() const;
    void SelectSensorData(int element);
    int GetSensorSelected() const { return m_sensorSelected; }
    void PollDiagnostics();

    void AutoConfig(int mode);
    void CheckSetup();
    void StartFlushStateSubscription();
    void StopFlushStateSubscription();
    void SetFlushStatus(int channel, int status);
    int GetFlushStatus() const { return m_flushState; }
    void SetChannelFlushState(int channel, int flushState);
    void SetModuleSetupOpen(bool open) { m_moduleSetupOpen = open; }
    bool IsModuleSetupOpen() const { return m_moduleSetupOpen; }
    void StartModuleStatusSubscription();
    void StopModuleStatusSubscription();
    bool IsModuleStatusSubscribed() const { return m_moduleStatusSubscribed; }
    void RequestModuleInfo();
    void SetCalibrationReporting(int channel, bool on);
    void SetRowReporting(int rowNumber, bool on);

private:
    IKeltoHost& m_host;
    CKeltoWorkingSet& m_workingSet;
    // Set by the forms on the GUI thread, read by the polling on the
    // controller thread.
    std::atomic<int> m_sensorSelected{0};
    std::atomic<int> m_pollCount{0};
    std::atomic<int> m_flushState{255};
    std::atomic<bool> m_moduleSetupOpen{false};
    std::atomic<bool> m_moduleStatusSubscribed{false};
};

#endif
