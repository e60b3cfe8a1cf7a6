#ifndef PLUGINS_MANUALGUIDANCE_MANUALGUIDANCEPLUGIN_H
#define PLUGINS_MANUALGUIDANCE_MANUALGUIDANCEPLUGIN_H

// Manual guidance (type 2, the vehicle's receiver) and implement guidance
// (type 4, an implement-mounted receiver): one class, two plugins. Each owns
// the receiver component on the port its "gps" settings name; the component
// goes to the controller manager, and its fixes reach the guidance thread on
// the bus. Start puts the receiver's status panel on the run screen and
// registers the plugin for guidance records, receiver events and setting
// changes, from which it keeps its seventeen GPS information items.

#include "core/GUI/GUIListeners.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "plugins/PluginManager/Plugin.h"
#include "utilities/GPSStatusAssociation.h"

#include <QPixmap>
#include <QPointer>

#include <atomic>

class CAbstractController;
struct SGPSData;

class ManualGuidancePlugin : public CPlugin,
                             public IGPSEventListener,
                             public IGuidanceListener,
                             public ISettingChangeListener
{
public:
    // The items in list order (their index in infoItems()).
    enum EItem
    {
        eAltitude = 0,
        eCMRPercent,
        eCorrectionAge,
        eCorrectionType,
        eEast,
        eGPSStatus,
        eHDOP,
        eHeading,
        eHError,
        eLatitude,
        eLongitude,
        eNetworkID,
        eNorth,
        eSatellites,
        eSpeed,
        eUp,
        eOfflineDist,
        eItemCount
    };
    // Local coordinates from this magnitude on read "n/a" (m).
    static constexpr double kPlaneLimit = 100000.0;
    // Cross-track values from this magnitude on are no guidance (m).
    static constexpr double kCrossTrackLimit = 99999.0;
    // An off-line distance up to this magnitude is on the line: no arrow (m).
    static constexpr double kOnLine = 0.0009;

    // Type 2 makes the vehicle's plugin (kind 1), type 4 the implement's
    // (kind 4).
    explicit ManualGuidancePlugin(int type);
    ~ManualGuidancePlugin() override;

    void setConfiguration(ConfigItem* node) override;
    bool usesSerialPort() override { return true; }
    int setupPageCount() override { return 1; }
    bool hasSetup(int page) override { return page == 1 || (page == 0 && m_Kind == 1); }
    // Page 0 of the vehicle's plugin: the edit vehicle form (the map icon,
    // colour and smoothing radius when no steering controller is fitted).
    void runSetup(bool noFieldOpen, int page) override;
    bool hasDiagnostics(int page) override { return page == 1; }
    // Page 1: the GPS status form of the plugin's receiver.
    void runDiagnostics(int page) override;
    // The receiver settings form (setup page 1); a new port or receiver type
    // makes the next start build a new receiver component.
    void runReceiverSettings();
    QString name(int page) override;
    QPixmap& icon(int page) override;
    QString statusRow() override;
    void fieldOpened() override;
    void start() override;
    void stop() override;
    bool needsRestart() override { return m_bReceiverChanged; }

    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnGPSEvent(const SGPSEvent& event) override;
    void OnSettingChange(int id) override;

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
    // The RTK network id the last receiver configuration reported.
    int rtkNetworkId() const { return m_RTKNetworkID.load(); }
    // The off-line arrow points towards the line ("Lightbar.Correction
    // Mode" 0) or away from it.
    bool arrowTowardsLine() const { return m_bArrowTowardsLine.load(); }

    // A receiver's rich-text description made safe for a status row: its
    // line breaks kept, any other markup shown as text.
    static QString SafeRichText(const QString& text);

private:
    // The plugin's icon in the image folder (its status row and panel tab).
    QString IconName() const;
    void UpdateFixItems(const SGPSData& fix);
    void UpdateOfflineItem(const SNavDataMessage& navData);

    int m_Kind;
    ConfigItem* m_pGPSNode = nullptr;
    CAbstractController* m_pReceiver = nullptr;
    bool m_bReceiverChanged = true;
    // Read by the settings forms and the status panel from other call
    // paths; written on the GUI thread.
    std::atomic<int> m_RTKNetworkID{250};
    std::atomic<bool> m_bArrowTowardsLine{true};
    QPixmap m_gpsIcon;
    QPixmap m_gpsStaleIcon;
    QPointer<CGPSStatusPanel> m_pStatusPanel;
    CGPSStatusAssociation m_StatusAssociation;
};

#endif
