#ifndef PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYMONITORINGPLUGIN_H
#define PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYMONITORINGPLUGIN_H

// The productivity monitoring plugin: owns the link to the outside
// productivity data logger on a serial port, feeds it the GPS messages, the
// machine state and the current field and operator, and tells the operator
// when the logger falls silent. A timer services the link between GPS
// messages, so sentences are answered without a fix as well.

#include "core/GUI/GUIListeners.h"
#include "plugins/PluginManager/AccessoryServices.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"

#include <QEvent>
#include <QPushButton>
#include <QWidget>
#include <QTimer>

#include <memory>

class CProductivityMonitoringPlugin;

// The run screen's side tab: one button that records an event at any time.
class CProductivityMonitoringControlPanel : public QWidget
{
public:
    explicit CProductivityMonitoringControlPanel(CProductivityMonitoringPlugin* plugin, QWidget* parent = nullptr);
    void buttonRecordEvent_clicked();
    QPushButton* RecordButton() const { return m_pButton; }

private:
    CProductivityMonitoringPlugin* m_pPlugin;
    QPushButton* m_pButton;
};

class CProductivityMonitoringPlugin : public CPlugin,
                                      public IGuidanceListener,
                                      public ICoreUIListener,
                                      public IStateChangeListener
{
public:
    static constexpr int kPluginType = 13;
    static constexpr int kDefaultPort = 1;
    static constexpr int kStateEvery = 6;
    static constexpr int kServiceIntervalMs = 100;
    // Posted to the plugin; the "Productive When" value, or this for a
    // silent logger.
    static constexpr int kPromptEvent = QEvent::User + 613;

    CProductivityMonitoringPlugin();
    ~CProductivityMonitoringPlugin() override;

    void start() override;
    void stop() override;
    bool usesSerialPort() override { return true; }
    bool isReady() override { return true; }
    bool hasSetup(int) override { return true; }
    void runSetup(bool noFieldOpen, int page) override;
    bool needsRestart() override { return m_setupChanged; }
    QString statusRow() override;
    void fieldOpened() override;
    void fieldClosing() override;

    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnCoreUIEvent(int value) override;
    void OnStateChange(const SStateChangeEvent& event) override;
    bool event(QEvent* e) override;

    // Tests: the clocks of the next link made.
    void SetLinkClocks(CProductivityLink::MonotonicClock monotonic, CProductivityLink::LocalClock local);
    CProductivityLink* Link() const { return m_pLink.get(); }
    bool IsPromptPending() const { return m_promptPending; }
    // The stoppage-reason keypad; on OK the operator is stored and the
    // operator and reason are sent. False when it closed without a choice.
    bool RecordEvent();
    CProductivityMonitoringControlPanel* ControlPanel() const { return m_pPanel; }
    // Sends the five field sentences with the current field and operator.
    void SendFieldData();

protected:
    // The warning that the logger is silent (a modal box).
    virtual void ShowConnectionLost();

private:
    void ServiceLink();
    void AfterStep(bool trigger);
    QString OperatorId() const;

    std::unique_ptr<IAccessoryPort> m_pPort;
    std::unique_ptr<CProductivityLink> m_pLink;
    CProductivityLink::MonotonicClock m_monotonic;
    CProductivityLink::LocalClock m_local;
    QTimer m_serviceTimer;
    CProductivityMonitoringControlPanel* m_pPanel = nullptr;
    bool m_cct = true;
    int m_productiveWhen = 1;
    double m_minimumSpeed = 1.4;
    bool m_logging = false;
    bool m_previousLogging = false;
    bool m_previousEngaged = false;
    bool m_previousMoving = false;
    bool m_fieldOpen = false;
    bool m_promptPending = false;
    bool m_connectionLost = false;
    bool m_setupChanged = false;
};

#endif
