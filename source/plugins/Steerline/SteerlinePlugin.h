#ifndef PLUGINS_STEERLINE_STEERLINEPLUGIN_H
#define PLUGINS_STEERLINE_STEERLINEPLUGIN_H

// Steerline: the automatic steering controller. This folder holds its
// plugins and forms; source/steering holds its serial link.
//
// The steering-controller plugin (type 3, the vehicle's controller, purpose
// 1): the only plugin active on a first start. At start it makes the
// steering manager on the configured serial port ("port", 0 unless set) and
// hands it to the controller manager, puts the engage button, the steering
// control panel and a GPS status panel on the run screen and listens on the
// GUI thread for the bus messages it acts on. It turns engage presses and
// the controller's engage reports into Autoguide on and off requests (bus
// type 0), keeps the engaged time of the open field and the run screen's
// steering information items.
//
// It never calls the manager: it publishes requests and hears the manager's
// notices; it only reads the manager's status text and readiness.
//
// The implement-steering plugin (ImplementSteeringPlugin.h) derives from it.

#include "core/GUI/EngageButton.h"
#include "core/GUI/GUIListeners.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Guidance/EndOfRowWarning.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/Steerline/SteerlineControlPanel.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/UnitsConverter.h"

#include <QMetaObject>
#include <QPixmap>
#include <QPointer>

#include <functional>

class CAbstractController;
class CSteerlineControlPanel;
struct SSX_StatusInfo;

// The plugin type of the steering-controller plugin.
enum { eSteerlinePlugin = 3 };

// Makes and registers the steering manager of a steering plugin: reads (and
// writes when missing) the plugin's "port" key, asks the plugin services for
// the manager and hands it to the controller manager; reports the port as
// in use when there is none. Returns the manager or null.
CAbstractController* StartSteeringManager(CPlugin& plugin, int purpose, int defaultPort);

class CSteerlinePlugin : public CPlugin,
                         public IGPSEventListener,
                         public IOperationEventListener,
                         public IGuidanceListener,
                         public ISteerlineEventListener,
                         public ISettingChangeListener,
                         public ICoreUIListener
{
    Q_OBJECT

public:
    // The indexes of the information items (their identity in the plugin;
    // "Heading" exists for the vehicle's controller only).
    enum EInfoItem {
        eAltitude = 0,
        eCMRPercent,
        eCorrectionAge,
        eCorrectionType,
        eEast,
        eGPSStatus,
        eHDOP,
        eHError,
        eLatitude,
        eLongitude,
        eNetworkID,
        eNorth,
        eSatellites,
        eSpeed,
        eUp,
        eOfflineDist,
        eNudgeTrim,
        eVehicleModel,
        eEngagedTime,
        eSteeringAngle,
        eHeading,
        eInfoItemCount
    };

    // Engage requests on the bus (type 0).
    enum ECoreUIValue { eAutoGuideOn = 3, eAutoGuideImplementOn = 4, eAutoGuideOff = 5 };

    // The lock bit of the System plugin's manual logging this plugin holds
    // while the engaged state drives coverage logging.
    static constexpr int kLoggingLockBit = 3;
    // After an engage the controller's reports are not taken as the
    // driver's wish for this long.
    static constexpr qint64 kEngageGraceMs = 1999;
    // While engaged, the running engaged time is written into the open
    // visit's record once it has grown this much, so that a power cut in a
    // long engaged pass loses at most this much of it.
    static constexpr double kEngagedKeepSeconds = 10.0;
    // The button becomes available this long after the last start or new
    // pattern, once guidance data flows.
    static constexpr qint64 kAvailabilityDelayMs = 5000;

    CSteerlinePlugin();
    ~CSteerlinePlugin() override;

    int type() override { return m_type; }
    QString name(int page) override;
    QPixmap& icon(int page) override;
    void setConfiguration(ConfigItem* node) override;
    int setupPageCount() override { return 1; }
    // Page 1 (the controller's GPS receiver) has no forms yet.
    // Page 1: the GPS receiver settings (setup) and status (diagnostics).
    bool hasSetup(int page) override { return page == 0 || page == 1; }
    void runSetup(bool noFieldOpen, int page) override;
    bool hasCalibration(int page) override { return page == 0; }
    void runCalibration(int page) override;
    bool hasDiagnostics(int page) override { return page == 0 || page == 1; }
    void runDiagnostics(int page) override;
    bool usesSerialPort() override { return true; }
    bool isReady() override { return IsControllerReady(); }
    QString statusRow() override;
    void fieldClosing() override;
    void fieldOpened() override;
    void start() override;
    void stop() override;
    bool needsRestart() override { return m_bRestartNeeded; }

    // Whether the calibration may start now: the manager's link is up and
    // its initialisation finished; false without a manager.
    virtual bool IsControllerReady();
    // Whether the controller allows its calibration now (the configuration
    // screen asks), and whether its link reports it connected (the vehicle
    // setup page polls it); both false without a manager.
    virtual bool IsCalibrationAllowed() { return IsControllerReady(); }
    virtual bool IsConnected() { return IsControllerReady(); }

    // Listeners (GUI thread).
    void OnGPSEvent(const SGPSEvent& event) override;
    void OnOperationEvent(const SOperationEvent& event) override;
    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnSteerlineEvent(SThreadedMessagePtr message) override;
    void OnSettingChange(int value) override;
    void OnCoreUIEvent(int value) override;

    int purpose() const { return m_nPurpose; }
    // The engage button this plugin drives (its own, or for the implement
    // plugin the steering plugin's); null before the first start.
    CEngageButton* engageButton() const { return m_pEngageButton.data(); }
    CSteerlineControlPanel* controlPanel() const { return m_pControlPanel.data(); }
    CGPSStatusPanel* gpsStatusPanel() const { return m_pGPSStatusPanel.data(); }
    CAbstractController* manager() const { return m_pManager; }
    ConfigItem* gpsConfiguration() const { return m_pGPSNode; }
    // The engaged time of the open field, "h:mm:ss".
    QString EngagedTimeText() const;
    double engagedSeconds() const { return m_dEngagedSeconds; }
    bool isEngageRequestPending() const { return m_bEngageRequestPending; }
    bool controlsCoverageLog() const { return m_bCoverageLogControl; }
    // Warns of the end of the row while this plugin's steering is engaged
    // (operation event 11/45, which the steering manager turns into its
    // controller's warning).
    const CEndOfRowWarning& endOfRowWarning() const { return m_endOfRow; }

    // Detaches the button from this plugin's slot and returns it (null when
    // there is none); the implement plugin borrows it this way.
    virtual CEngageButton* DetachEngageButton();

    // The button state of a controller status record: ENGAGED, NOT_ENGAGED
    // or CANNOT_ENGAGE.
    static int StatusToEngageState(const SSX_StatusInfo& status);

    // The monotonic millisecond clock of the engaged time and of the grace
    // and availability delays; tests put in their own (null: the system's).
    using MonotonicClock = std::function<qint64()>;
    static void SetClockForTest(MonotonicClock clock);

protected:
    // Construction of a steering plugin of another kind (the implement's).
    CSteerlinePlugin(const QString& name, int type, const QString& iconName);
    void InitPlugin(int purpose, int captionCode, const QString& prefix);
    virtual void CreateEngageButton();
    virtual void CreateInfoItems(const QString& prefix);
    // The default "port" of this plugin's controller.
    virtual int DefaultPort() const { return m_nPurpose == 1 ? 0 : 1; }
    virtual QString StatusPictureName() const;
    // Publishes an engage request (type 0) through the GUI subscriber.
    void PublishCoreUI(int value);
    void SetInfoItem(int index, const QString& text);
    // An item that shows a quantity: its text follows the display units.
    void SetInfoQuantity(int index, double value, CInfoItem::QuantityWriter write, int detail = 0);
    CInfoItem* Item(int index) const;
    bool ItemVisible(int index) const;
    // The end-of-row warning starts afresh: raised until the next engage,
    // its distances from the current implement.
    void ResetEndOfRowWarning();
    // The engaged clock: started (monotonic ms) or not.
    void StartEngagedClock();
    qint64 EngagedClockElapsedMs() const;
    // The engaged time into the open visit's record: always with `now`,
    // else once it has grown by kEngagedKeepSeconds.
    void KeepEngagedTime(bool now);
    // Since the last Autoguide on or off came back; long past before any.
    qint64 SinceAutoguideChangeMs() const;
    // Adds the running engaged period to the engaged seconds and stops
    // timing.
    void StopTiming();
    void ConnectEngageButton();
    void DisconnectEngageButton();
    void UpdateCoverageLogControl(bool fromSettingChange);
    CPlugin* SystemPlugin() const;
    void CreateControlPanel();
    void SetControlPanelNudgeTotal(double metres);
    double ControlPanelNudgeTotal() const;
    void SetControlPanelTrimMode(bool trim);
    void ReloadControlPanelAggressiveness();
    void UpdateControlPanelNudgeControls();
    // The perspective map's engage indicator.
    void ShowEngageIndicator(int state);
    int SelectedCorrectionType() const;
    static qint64 NowMs();

    int m_nPurpose = 1;
    int m_nCaptionCode = 2;
    QString m_prefix;
    QPointer<CEngageButton> m_pEngageButton;
    bool m_bOwnsButton = false;
    QMetaObject::Connection m_buttonConnection;
    QPointer<CSteerlineControlPanel> m_pControlPanel;
    QPointer<CGPSStatusPanel> m_pGPSStatusPanel;
    CAbstractController* m_pManager = nullptr; // the controller manager's
    bool m_bStarted = false;
    ConfigItem* m_pGPSNode = nullptr;
    QPixmap m_gpsIcon;
    QPixmap m_gpsPoorIcon;
    bool m_bArrowsNormal = true;
    bool m_bRestartNeeded = false;
    bool m_bEngageEnabledOnce = false;
    qint64 m_availabilityStartMs = 0;
    bool m_bEngagedClockStarted = false;
    qint64 m_engagedStartMs = 0;
    // When the last Autoguide on or off came back (monotonic ms): the
    // controller's reports wait out the grace after either.
    bool m_bAutoguideChangeSeen = false;
    qint64 m_autoguideChangeMs = 0;
    double m_dEngagedSeconds = 0.0;
    // The engaged time last written into the open visit's record.
    double m_dEngagedKeptSeconds = 0.0;
    bool m_bTiming = false;
    bool m_bEngageRequestPending = false;
    CGPSStatusAssociation m_gpsTexts;
    quint32 m_nGuidanceMessages = 0;
    bool m_bCoverageLogControl = false;
    CEndOfRowWarning m_endOfRow;

protected slots:
    // The button's clicked(), heard after the button changed its states.
    virtual void onEngageClick();

private:
    void RefreshGPSItems(const struct SGPSData& gps);
};

#endif
