#ifndef PLUGINS_VRCONTROL_NALVEPLUGIN_H
#define PLUGINS_VRCONTROL_NALVEPLUGIN_H

// VR: variable-rate control. Swiftarm is the CAN boom controller, Nalve its
// driver and firmware; the serial rate-controller drivers are in
// source/ratecontrol.
//
// The Swiftarm boom-controller plugin (type 7): makes the driver when it
// starts, hands it to the controller manager, gives it the current
// implement and the speed source, receives its events, and shows its
// status row.

#include "core/GUI/GUIListeners.h"
#include "plugins/PluginManager/Plugin.h"

#include <QElapsedTimer>
#include <memory>
#include <functional>

#include <QPointer>

class INalveDriver;
class CVRNalveControlPanel;
class CImplement;
class CCoverageLayer;
class CSectionStatusBar;
#include <QDialog>
class QWidget;

struct SThreadedMessage;

class CNalvePlugin : public CPlugin,
                     public IGuidanceListener,
                     public ISettingChangeListener,
                     public IHardwareEventListener
{
public:
    static constexpr int kType = 7;
    // Makes the driver (null when there is none); installed by the rate
    // control services, which sit above the plugins.
    using DriverMaker = INalveDriver* (*)(CImplement* implement);
    static void SetDriverMaker(DriverMaker maker);
    // The setup and diagnostics forms live with the driver, above the
    // plugins; the rate control services install how to run and make them.
    // The setup runner runs its form modally; the diagnostics maker makes
    // the form (without a parent) that the plugin runs modally and deletes.
    using SetupRunner = void (*)(INalveDriver* driver);
    using DiagnosticsMaker = QDialog* (*)(INalveDriver* driver, CImplement* implement, bool fieldOpened);
    static void SetFormMakers(SetupRunner setup, DiagnosticsMaker diagnostics);

    CNalvePlugin();
    ~CNalvePlugin() override;

    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;
    QString statusRow() override;
    QString unavailableReason(int page) override;
    bool hasSetup(int page) override;
    bool hasCalibration(int page) override;
    // The implement calibration menu, the controller on external speed meanwhile.
    void runCalibration(int page) override;
    bool hasDiagnostics(int page) override;
    void runSetup(bool noFieldOpen, int page) override;
    // The diagnostics form, the controller on external speed meanwhile; it
    // gets the driver's section states while it is open.
    void runDiagnostics(int page) override;
    QDialog* GetDiagnosticsForm() const { return m_testDialog; }
    bool isReady() override;

    bool event(QEvent* event) override;

    // Listeners (GUI thread).
    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnSettingChange(int value) override;
    void OnHardwareEvent(const SHardwareEvent& event) override;

    // Sections and fence sections: above 4 the solenoids may draw over 16 A.
    static int OutputCount(const CImplement* implement);
    static constexpr int kMaxSolenoidOutputs = 4;
    static constexpr int kLoggingLockBit = 2;
    static constexpr int kCommsLostBoxId = 57413;
    static constexpr int kLinkSettleMs = 3000;
    static constexpr int kRateThemeKind = 3;
    static constexpr int kInfoItemCount = 8;
    static constexpr int kItemDecimals = 2;
    static constexpr int kExternalSpeedSource = 2;
    // Tests: where the plugin's notices go (default: the GUI subscriber, else the dispatcher).
    void SetPublisher(std::function<void(const std::shared_ptr<SThreadedMessage>&)> publisher)
    {
        m_publisher = std::move(publisher);
    }

    // "Swiftarm (CAN VRC)" only; null for any other name or without a maker.
    INalveDriver* CreateController(const QString& name);
    INalveDriver* GetDriver() const { return m_driver; }
    CVRNalveControlPanel* GetControlPanel() const { return m_controlPanel; }
    QWidget* GetSectionPage() const { return m_sectionPage; }
    CSectionStatusBar* GetSectionBar() const { return m_sectionBar; }
    // The run screen's eight values, formatted for the items shown.
    void UpdateInfoItems();

private:
    void Publish(const std::shared_ptr<SThreadedMessage>& message);
    void Notify(int icon, const QString& heading, int id);
    void SwitchLogging(bool on);
    // The link counts as settled this long after a field was opened.
    bool LinkEstablished() const;

    std::function<void(const std::shared_ptr<SThreadedMessage>&)> m_publisher;
    QElapsedTimer m_linkTimer;
    INalveDriver* m_driver = nullptr;
    CVRNalveControlPanel* m_controlPanel = nullptr; // made at the first start, kept
    QWidget* m_sectionPage = nullptr;               // the bottom tab's page, likewise
    CSectionStatusBar* m_sectionBar = nullptr;      // child of the page
    CCoverageLayer* m_coverageLayer = nullptr;      // the boom's layer, found at field opening
    QPointer<QDialog> m_testDialog;                 // the diagnostics form while it runs
    bool m_fieldOpened = false;
};

#endif
