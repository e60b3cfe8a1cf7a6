#ifndef PLUGINS_VRCONTROL_LEGACYVRPLUGIN_H
#define PLUGINS_VRCONTROL_LEGACYVRPLUGIN_H

// The serial rate-control plugin ("Serial Rate Control", type 6). It drives
// one outside rate controller on one of the two serial ports: it has the
// driver of "Controllers.AuxController" made on the port of its "port" key
// (P5 unless set), hands it to the controller manager, feeds it the
// prescription rate (or "VRController.DefaultRate" off the prescription)
// with the guidance records, shows target rate, applied rate, volume and
// flow as run-screen items, puts the rate panel on the run screen's side
// tabs and a boom-section bar on its bottom tabs, registers a product layer
// for the coverage and couples the controller's logging switch to the
// coverage logging, holding lock bit 2 while a field is open.
//
// Everything here runs on the GUI thread; the driver runs on the
// controller thread and is reached only through its virtual operations
// (it lives in a library above this one). The controller manager owns the
// driver once it has it.

#include "core/GUI/GUIListeners.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/Operations/SectionLayout.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/VRControl/VRLegacyControlPanel.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class ILegacyRateDriver;
class QTimer;
class QWidget;

class CLegacyVRPlugin : public CPlugin,
                        public IGuidanceListener,
                        public ISettingChangeListener,
                        public IHardwareEventListener
{
public:
    static constexpr int kPluginType = 6;
    // "port": 0 P4, 1 P5.
    static constexpr int kDefaultPort = 1;
    static constexpr int kUpdateMs = 1000;
    // An unchanged (or default) rate goes to the driver again this often.
    static constexpr int kRateRepeatMs = 500;
    static constexpr int kLoggingLockBit = 2;
    static constexpr int kRateThemeKind = 3;
    // Hardware events: the display's remote logging input, and a rate
    // controller's logging switch.
    static constexpr int kRemoteLoggingOn = 18;
    static constexpr int kRemoteLoggingOff = 19;
    static constexpr int kSwitchLoggingOn = 20;
    static constexpr int kSwitchLoggingOff = 21;
    // Setting changes: display units, the implement list, prescription rate
    // settings.
    static constexpr int kUnitsChanged = 3;
    static constexpr int kImplementChanged = 7;
    static constexpr int kPrescriptionSettingsChanged = 9;
    // The section event of the rate controllers.
    static constexpr int kSectionStatusEvent = 1013;
    // Material types of the product layer.
    static constexpr int kMaterialLiquid = 1;
    static constexpr int kMaterialGranular = 3;
    static constexpr int kMaterialAnhydrous = 4;
    static constexpr int kMaterialNone = 5;

    // The driver names, as stored in "Controllers.AuxController".
    static constexpr const char* kFlexAir = "Flex Air";
    static constexpr const char* kRaven = "Raven";
    static constexpr const char* kRawson = "Rawson";
    static constexpr const char* kNewLeader = "New Leader";
    static constexpr const char* kMidTech = "MID-TECH, New Protocol";
    static constexpr const char* kDickeyJohn = "Dickey John";

    CLegacyVRPlugin();
    ~CLegacyVRPlugin() override;

    // The names the selection form offers, in its order.
    static QStringList GetDriverNames();
    // The driver channel that gets the target rate for a driver name and an
    // active channel name ("VRController.ActiveChannelName").
    static int ChannelIndexFor(const QString& driverName, const QString& activeChannelName);

    // CPlugin.
    bool event(QEvent* event) override;
    bool hasSetup(int) override { return true; }
    void runSetup(bool noFieldOpen, int page) override;
    bool needsRestart() override { return m_setupAccepted; }
    bool usesSerialPort() override { return true; }
    QString statusRow() override;
    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;

    // Listeners.
    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnSettingChange(int value) override;
    void OnHardwareEvent(const SHardwareEvent& event) override;

    // Makes the driver of the name on the configured port (null for none);
    // sets the channel index, the application type and the layer's material.
    ILegacyRateDriver* CreateDriver(const QString& name);
    QString FormatRate(double value) const;
    // Every 1000 ms while a field is open: the four run-screen items.
    void onUpdateTimeout();

    // Read-outs (the run screen's owners and the tests).
    ILegacyRateDriver* Driver() const { return m_pDriver; }
    CVRLegacyControlPanel* Panel() const { return m_pPanel; }
    CSectionStatusBar* SectionBar() const { return m_pSectionBar; }
    QWidget* SectionBarPage() const { return m_pSectionBarPage; }
    CSectionLayout* Layer() { return &m_layer; }
    int ChannelIndex() const { return m_channelIndex; }
    bool IsRunning() const { return m_running; }
    QTimer* UpdateTimer() const { return m_pUpdateTimer; }
    // The form run by runSetup: a test may put a stand-in for the modal run
    // (returns whether it was accepted).
    void SetSetupRunner(std::function<bool(QWidget* form)> runner) { m_setupRunner = std::move(runner); }

private:
    void RegisterListeners();
    void ApplyApplicationType();
    // The product layer's sections and rows from the implement.
    void ApplyImplementToLayer(const CImplement* implement);
    // Logging on or off from the controller's switch.
    void SwitchLogging(bool on);

    ILegacyRateDriver* m_pDriver = nullptr;
    QPointer<CVRLegacyControlPanel> m_pPanel;
    QTimer* m_pUpdateTimer = nullptr;
    bool m_running = false;
    bool m_setupAccepted = false;
    CSectionLayout m_layer;
    QPointer<CSectionStatusBar> m_pSectionBar;
    QPointer<QWidget> m_pSectionBarPage;
    bool m_isDickeyJohn = false;
    int m_channelIndex = 0;
    int m_applicationType = 0;
    // The last rate sent (null before the first) and when (guidance clock).
    double m_lastRate;
    qint64 m_lastSendMs = 0;
    bool m_sentOnce = false;
    std::function<bool(QWidget*)> m_setupRunner;
};

#endif
