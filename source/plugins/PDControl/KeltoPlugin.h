#ifndef PLUGINS_PDCONTROL_KELTOPLUGIN_H
#define PLUGINS_PDCONTROL_KELTOPLUGIN_H

// Kelto (PD, product control): the "Multi-Application Control" of planters,
// drills and spreaders through an ISO 11783 working-set master on CAN.
//
// The multi-application product-control plugin. At start it makes the
// product-control manager with the master found on the bus (or none), hands
// it to the controller manager and receives its events; at stop it takes
// the manager back and deletes it. The run screen gets the channel, sensor
// and row pages; while the plugin runs the maps show the prescription rates
// of the channel whose coverage layer is selected.

#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/GUIListeners.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoControlPanel.h"
#include "plugins/PDControl/KeltoBottomPages.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/FaultLogFile.h"

#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <memory>

class CFaultLogFile;
class CImplement;
class CKeltoConfig;
class CSectionLayout;
class CKeltoAlarmAnswers;
class KeltoCalibrationDialog;
class KeltoDiagnosticsDialog;
class KeltoSetupDialog;
class QMutex;

class CKeltoPlugin : public CPlugin,
                     public ISystemPluginListener,
                     public IGuidanceListener,
                     public ISettingChangeListener,
                     public INotifcationListener
{
public:
    // One channel's section layout from its settings.
    static SChannelLayout ReadChannelLayout(CKeltoConfig& config, int channel, bool sectionControl,
                                            bool monitorChannel, const CImplement* implement);
    // Every channel on a layer gets its layout (the layers joined before).
    static void ApplyChannelLayouts(CKelto& kelto, CKeltoConfig& config, const CImplement* implement);
    using Clock = CKelto::Clock;
    static constexpr int kRowRecords = CKelto::kRowCount;
    // Box of the communication notices (each replaces the one before).
    static constexpr int kCommsBoxId = CKelto::kAlarmBoxIdBase;
    // The row alarms, by kind: population high, population low, blockage,
    // failure (the last two share one box).
    enum { eRowHigh = 0, eRowLow = 1, eRowBlocked = 2, eRowFailed = 3, eRowAlarmKinds = 4 };
    // The run screen's information items.
    enum { eInfoPopulation = 0, eInfoSpeed = 1, eInfoSpacing = 2, eInfoLevel = 3 };
    static constexpr const char* kFaultLogPath = "/mnt/cardext/Tillnav//Diagnostics/KeltoFaultLog.txt";

    // clock gives monotonic milliseconds for the ready rules and the
    // managers this plugin makes (a steady clock when empty).
    explicit CKeltoPlugin(Clock clock = Clock());
    ~CKeltoPlugin() override;

    // The configuration screen's buttons and the reason they are off.
    bool CanSetup();
    bool CanCalibrate();
    bool IsManagerReady();
    QString unavailableReason(int page) override;
    bool isReady() override { return IsManagerReady(); }
    QString statusRow() override;

    // The fault log on the data card ("[id] text" entries).
    void AddFaultLogEntry(int id, const QString& text);
    bool ClearFaultLog();
    const CFaultLogFile* GetFaultLog() const { return m_faultLog.get(); }
    // The fault log's entries as the file on the card holds them (oldest
    // first), read under the fault-log lock so that no entry being written
    // meanwhile leaves the reader half a file (KeltoPluginForms.cpp).
    QList<SFaultLogEntry> ReadFaultLogFile() const;

    // The working set a master reported in an auto-config becomes the
    // current one, holding the reported modules.
    void ApplyAutoConfiguration(ConfigItem* results);
    // Asks the manager to pause its reception and waits (at most limitMs)
    // for its answer; false when it did not answer.
    bool WaitForReceivePause(int limitMs);
    static constexpr int kPauseWaitMs = 2000;

    // The rows' last reported flags and the row alarms built from them.
    QString GetRowAlarmText(int kind) const;
    bool HasRowInState(int kind) const;
    void ShowRowAlarm(int kind);
    void CloseClearedRowAlarms();
    static int RowAlarmBoxId(int kind);

    // The section outputs of the modules against the implement's sections
    // (at start), and the rows the clutch outputs' sections hold against the
    // implement's rows (after the implement changed). The current implement
    // when none is given; true when a box was posted.
    bool CheckSectionOutputs(const CImplement* implement = nullptr);
    bool CheckRowsToSections(const CImplement* implement = nullptr);
    // The working set's section switching as the implement forms see it,
    // read from the product-control settings.
    static SProductSectionReport ImplementFormReport();

    // Listeners (GUI subscriber).
    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnNotification(int requestId) override;
    void OnSettingChange(int value) override;
    // Prescription rates at the position reach the channels' targets.
    void ApplyPrescriptionRates(const SGPSData& fix);

    bool hasDiagnostics(int) override { return true; }
    // One setup page: the setup hub.
    int setupPageCount() override { return 1; }
    bool hasSetup(int page) override { return page == 0 && CanSetup(); }
    void runSetup(bool noFieldOpen, int page) override;
    // The calibration menu and the diagnostics form (KeltoPluginForms.cpp).
    bool hasCalibration(int page) override { return page == 0 && CanCalibrate(); }
    void runCalibration(int page) override;
    void runDiagnostics(int page) override;
    KeltoSetupDialog* GetSetupDialog() const { return m_setupDialog; }
    KeltoCalibrationDialog* GetCalibrationDialog() const { return m_calibrationDialog; }
    // Coverage logging changed (System plugin).
    void LoggingChanged(bool logging) override { OnLoggingChanged(logging); }
    void OnLoggingChanged(bool logging);
    bool needsRestart() override { return m_needsRestart; }
    int varietyLayer() override { return m_varietyLayer; }
    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;
    bool IsFieldOpen() const { return m_fieldOpen; }

    // The master's firmware-version-accepted flag, on the plugin's manager.
    void SetFirmwareVersionOk(bool ok) { Kelto().SetFirmwareVersionOk(ok); }
    bool IsFirmwareVersionOk() { return Kelto().IsFirmwareVersionOk(); }
    // The manager (made here, not yet run, when the plugin has not started).
    CKelto& Kelto();
    bool HasManager() const { return m_pKelto != nullptr; }
    // True while the controller manager steps the manager.
    bool IsManagerRunning() const { return m_managerRunning; }

    // Manager events received so far, by number (1001..1019).
    int EventCount(int number) const;
    // Auto-config results taken over from the manager so far.
    int AutoConfigResultCount() const { return m_autoConfigResults; }
    // The leading layer (the first seed layer, else the first granular seed
    // layer, else the first of another product; 0 when none) and its
    // section layout (null without a manager).
    int ChooseMasterLayer();
    static int ChooseLeadingLayer(const int* kinds, int count);
    CSectionLayout* GetMasterLayer();
    // The channel (0..3) whose coverage layer has the given index; -1 when
    // none has. Safe from any thread.
    int FindChannelByLayer(int layerIndex) const;
    // Which coverage layer shows a channel (-1: none).
    void SetChannelLayer(int channel, int layerIndex);
    // The side tab: the row overview and the channels; the bottom tab: the
    // sections, gauges, rows and modes (made at the first start).
    CKeltoControlPanel* GetControlPanel() const { return m_pControlPanel.data(); }
    CKeltoBottomPages* GetBottomPages() const { return m_pBottomPages.data(); }

protected:
    void customEvent(QEvent* event) override;
    // Makes the run-screen pages once, binds them to the manager and hands
    // them to the run screen.
    void StartPages();

    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
    int m_varietyLayer = -1;

private:
    void AttachChannelLayers(CKeltoConfig& config);
    static bool WantsOwnLayer(CKeltoConfig& config, int channel);
    // The new manager's stored modules (rows, sensors) from the settings.
    void LoadModules(CKeltoConfig& config);
    // Which channel the new manager only monitors and whether it controls
    // any other.
    void LoadChannelRoles(CKeltoConfig& config);
    // The new manager's channels from the settings.
    void LoadChannels(CKeltoConfig& config);
    void TakeAutoConfigResults(CAutoConfigEvent* event);
    std::int64_t Now() const { return m_clock(); }
    void OpenFaultLog();
    void CloseFaultLog();
    void LoadRowSensorKinds();
    void LoadManagerRowSensors(CKeltoConfig& config);
    void OnCommsState(int state);
    void OnStateChanged();
    void OnMasterSwitchReport(const CMasterSwitchEvent& report);
    void OnAlarmEvent(const CNotificationEvent& alarm);
    void OnRowFlags(const CRowFlagsEvent& flags);
    void OnWorkState(const CWorkStateEvent& state);
    void UpdateInfoItems(QEvent* event, int number);
    void SetInfoValue(int item, const QString& value);
    // An item that shows a quantity: its text follows the display units.
    void SetInfoQuantity(int item, double value, CInfoItem::QuantityWriter write, int detail = 0);
    void PostWarningBox(const QString& heading, const QString& text, int id);
    void RegisterListeners();
    // The setup hub, made at the first setup and reused; true when the
    // operator stored a new row sensor pattern.
    bool RunSetupHub();
    void ReloadSetupHub();
    void ForwardToCalibrationMenu(QEvent* event, int number);
    void ForwardPositionToCalibrationMenu(const SGPSData& fix);
    void DestroyForms();
    // While the plugin runs, the implement forms' section check asks the
    // setup hub's question.
    void BindImplementCheck(bool bind);
    // The manager is going: the forms kept let go of it.
    void UnbindForms();

    Clock m_clock;
    std::int64_t m_startMs = 0;
    bool m_fieldOpen = false;
    // Between start and stop.
    bool m_started = false;
    bool m_tabsAdded = false;
    bool m_commsNoticePending = false;
    bool m_tecuNoticeShown = false;
    bool m_masterSwitchEnabled = false;
    bool m_switchesConfigured = false;
    std::unique_ptr<QMutex> m_faultLogMutex;
    std::unique_ptr<CFaultLogFile> m_faultLog;
    CRowFlagsEvent m_rowRecords[kRowRecords];
    // Each row's sensor kind (0 none, 1 population, 2 blockage, -1 no
    // row), read from the settings at each start.
    int m_rowSensorKinds[kRowRecords] = {};
    int m_rowCount = 0;
    // The row alarm boxes this plugin has up, by kind.
    unsigned m_rowBoxesOpen = 0;

    std::unique_ptr<CKelto> m_pKelto;
    // The driver's answers to the manager's alarm boxes (while started).
    std::unique_ptr<CKeltoAlarmAnswers> m_pAlarmAnswers;
    bool m_managerRunning = false;
    static constexpr int kChannels = 4;
    std::atomic<int> m_channelLayers[kChannels] = {{-1}, {-1}, {-1}, {-1}};
    // Each channel's last prescription rate (-1: none yet).
    double m_prescriptionRates[kChannels] = {-1.0, -1.0, -1.0, -1.0};
    QPointer<CKeltoControlPanel> m_pControlPanel;
    QPointer<CKeltoBottomPages> m_pBottomPages;
    QPixmap m_pageIcon;
    int m_eventCounts[eKeltoLastEvent - eKeltoFirstEvent + 1] = {};
    int m_autoConfigResults = 0;
    KeltoSetupDialog* m_setupDialog = nullptr;
    KeltoCalibrationDialog* m_calibrationDialog = nullptr;
    // The diagnostics form while it runs (it lets go of the manager when
    // the manager goes).
    KeltoDiagnosticsDialog* m_diagnosticsDialog = nullptr;
};

#endif
