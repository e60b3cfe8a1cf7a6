#ifndef PLUGINS_MANUALGUIDANCE_MANUALGUIDANCEPLUGIN_H
#define PLUGINS_MANUALGUIDANCE_MANUALGUIDANCEPLUGIN_H

// Manual guidance (type 2, the vehicle's receiver) and implement guidance
// (type 4, an implement-mounted receiver): one class, two plugins. Each owns
// the receiver component on the port its "gps" settings name; the component
// goes to the controller manager, and its fixes reach the guidance thread on
// the bus. The run-screen panel, the information items and the forms come
// with the guidance run screen.

#include "core/GUI/Panels/GPSStatusPanel.h"
#include "plugins/PluginManager/Plugin.h"

#include <QPixmap>
#include <QPointer>

class CAbstractController;

class ManualGuidancePlugin : public CPlugin
{
public:
    // Type 2 makes the vehicle's plugin (kind 1), type 4 the implement's
    // (kind 4).
    explicit ManualGuidancePlugin(int type);
    ~ManualGuidancePlugin() override;

    void setConfiguration(ConfigItem* node) override;
    bool usesSerialPort() override { return true; }
    QString statusRow() override;
    void start() override;
    void stop() override;
    bool needsRestart() override { return m_bReceiverChanged; }

    // The plugin's "gps" node (created with the configuration).
    ConfigItem* gpsConfiguration() const { return m_pGPSNode; }
    // 1 vehicle receiver, 4 implement receiver: the port purpose.
    int kind() const { return m_Kind; }
    // The receiver component made by the last start; null before, after a
    // stop and when none could be made.
    CAbstractController* receiver() const { return m_pReceiver; }
    // The GPS status panel of the plugin's receiver for the run screen: made
    // by the first start with a run screen, kept for the plugin's life
    // (the run screen may take it as a child; it then goes with the screen).
    CGPSStatusPanel* statusPanel() const { return m_pStatusPanel.data(); }
    // The receiver's configured correction type (its "gps" settings).
    int selectedCorrectionType() const;

private:
    int m_Kind;
    ConfigItem* m_pGPSNode = nullptr;
    CAbstractController* m_pReceiver = nullptr;
    bool m_bReceiverChanged = true;
    QPixmap m_gpsIcon;
    QPixmap m_gpsStaleIcon;
    QPointer<CGPSStatusPanel> m_pStatusPanel;
};

#endif
