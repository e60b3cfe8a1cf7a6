#ifndef PLUGINS_GDCONTROL_GRADEONPLUGIN_H
#define PLUGINS_GDCONTROL_GRADEONPLUGIN_H

// Gradeon (GD): land levelling. This folder drives the blades; GDDesign
// makes the surfaces they follow.
//
// The land-levelling plugins: one for a single blade (type 8), one for tandem or
// dual blades (type 9). The levelling controller and its panels come with land levelling.
//
// While a field is open the plugin keeps the field's levelling site and the
// active design surface (g_pDesignSurface), made for the levelling model
// when the field opens and handed to the map's cut/fill theme; at field close
// the theme lets go and the surface is dropped.

#include "core/GUI/GUIListeners.h"
#include "plugins/GDControl/GDControlPanel.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/PluginManager/Plugin.h"
#include "utilities/Geometry.h"

#include <QPixmap>
#include <QPushButton>
#include <QPointer>

#include <functional>
#include <memory>

class CAbstractController;
class CDesignSurface;
class CGDController;
class CGDGradeIndicator;
class CGPSStatusPanel;
class CGradeonSystem;
class CNumberFormat;
class CSurveyPoint;
struct SGPSData;

// The fixes of one bench: their running sum and horizontal extent over the
// whole averaging time, without storing them.
class CBenchAverage
{
public:
    void Clear();
    void Add(const CPoint3D& local);
    int GetCount() const { return m_count; }
    // The mean of the added points; (0, 0, 0) with none.
    CPoint3D GetAverage() const;
    // The larger side of the horizontal box around the added points; 0
    // with none.
    double GetExtent() const;

private:
    int m_count = 0;
    double m_sum[3] = {0.0, 0.0, 0.0};
    double m_minEast = 0.0;
    double m_maxEast = 0.0;
    double m_minNorth = 0.0;
    double m_maxNorth = 0.0;
};

class CTextBuilder;
class CGradeonPlugin : public CPlugin,
                       public IGuidanceListener,
                       public IGPSEventListener,
                       public ISettingChangeListener,
                       public IHardwareEventListener
{
public:
    // The run screen's information items, in order.
    enum EInfoItem {
        eAltitude = 0, eCMRPercent, eCorrectionAge, eCorrectionType, eEast, eGPSStatus, eHDOP, eHeading,
        eHError, eLatitude, eLongitude, eNetworkID, eNorth, eSatellites, eSpeed, eUp, eBladeHeight,
        eDesignHeight, eTargetHeight, eCutFill, eDistanceTraveled, eOffset, eOffsetX, eOffsetY, eVDOP,
        eVerticalErrorEstimate, eInfoItemCount
    };
    // Fixed box ids of the benchmark flow.
    static constexpr int kBoxNearBenchmark = 57409;
    static constexpr int kBoxAveraging = 57418;
    static constexpr int kBoxBenchResult = 57419;
    // Averaging time, its least, and the drift that aborts it.
    static constexpr int kBenchSeconds = 30;
    static constexpr qint64 kLeastBenchMs = 1000;
    static constexpr double kDriftLimit = 0.5;
    static constexpr double kNearRadiusBenched = 1.0;
    static constexpr double kNearRadiusUnbenched = 100.0;
    // Remote switch hardware events.
    static constexpr int kRemoteSwitchOn = 18;
    static constexpr int kRemoteSwitchOff = 19;
    static constexpr int kStatusTypeLink = 3;
    // The map theme kind of cut/fill coverage.
    static constexpr int kCutFillThemeKind = 4;
    static constexpr int kMappingPluginType = 1;

    explicit CGradeonPlugin(bool tandemOrDual);
    ~CGradeonPlugin() override;

    QString name(int page) override;
    QPixmap& icon(int page) override;
    void setConfiguration(ConfigItem* node) override;
    QString statusRow() override;
    bool hasDiagnostics(int page) override { return page == 1; }
    // Page 0: the levelling setup (the single blade's or the tandem/dual
    // one), after which the controller takes the settings again; page 1:
    // the blade receiver's settings and status forms.
    void runSetup(bool noFieldOpen, int page) override;
    // Page 0: the valve-module calibration of the running blade.
    bool hasCalibration(int page) override { return page == 0; }
    void runCalibration(int page) override;
    void runDiagnostics(int page) override;

    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnGPSEvent(const SGPSEvent& event) override;
    void OnSettingChange(int value) override;
    // The items and the panel's offsets in the new display units at once.
    void displayUnitsChanged() override;
    void OnHardwareEvent(const SHardwareEvent& event) override;

    // Keeps the engage button in step with the controller and the GPS.
    virtual void UpdateEngageButton();
    // The engage button's clicked() (after the toggle flipped).
    void onAutoClick();
    // The bench and delete-benchmark buttons' clicked().
    void onBenchClick();
    void onDeleteBenchClick();
    void onPlaneEditClick();
    // The controller's height error as cut/fill text, "n/a" when unset.
    QString CutFillText();
    void WriteCutFill(CTextBuilder& out);

    CGDEngageButton* GetEngageButton() const { return m_pEngageButton.data(); }
    CGDRunPanel* GetControlPanel() const { return m_pControlPanel.data(); }
    CGDGradeIndicator* GetGradeIndicator() const { return m_pGradeIndicator; }
    CAbstractController* GetReceiver() const { return m_pReceiver; }
    bool IsGpsOk() const { return m_gpsOk; }
    int GetKind() const { return m_kind; }
    const CPoint3D& GetBladePoint() const { return m_bladePoint; }
    CSurveyPoint* GetNearBenchmark() const { return m_pNearBenchmark; }
    const CBenchAverage& GetBenchAverage() const { return m_benchAverage; }

    // The levelling number formats in the display units: site X and Y, and
    // heights and distances.
    static const CNumberFormat& CoordinateFormat();
    static const CNumberFormat& HeightFormat();

    // The millisecond clock of the bench timer (null: the system's).
    using Clock = std::function<qint64()>;
    static void SetClockForTest(Clock clock);

    int setupPageCount() override { return 1; }
    bool hasSetup(int) override { return true; }
    bool usesSerialPort() override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    // Makes the blade's levelling controller (the primary's looks for the
    // valve module; a second blade's shares it) and hands it to the
    // controller manager.
    void start() override;
    void stop() override;
    // Both levelling plugins share the open field's site.
    void fieldOpened() override;
    void fieldClosing() override;

    // What the run screen asks of a levelling plugin: the contour model
    // guides on the lightbar while engaged; the mode is the blade's kind
    // (0 until its controller is made).
    virtual bool IsLightbarGuiding();
    virtual int GetLightbarLeds();
    virtual int GetMode() { return m_pController ? m_kind : 0; }

    // Makes the surface of the levelling model (preference "Model"; other
    // values count as point and slope) and makes it the active one. The
    // multiplane model first lets the driver choose a design of the card and
    // puts its picture on the map.
    std::shared_ptr<CDesignSurface> CreateDesignSurface();

    // The blade's controller (null before start or after stop).
    CGDController* GetController() const { return m_pController.get(); }
    // The blade's role: 0 primary, 1 tandem back, 2 dual right.
    int GetRole() const { return m_role; }

protected:
    // The open field's levelling site (the field owns it); null while closed.
    CGradeonSystem* m_pGradeonSystem = nullptr;
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
    std::unique_ptr<CGDController> m_pController;
    int m_role = 0;
    int m_kind = 2;
    ConfigItem* m_pGPSNode = nullptr;
    CAbstractController* m_pReceiver = nullptr; // the controller manager's
    QPointer<CGDRunPanel> m_pControlPanel;
    CGDGradeIndicator* m_pGradeIndicator = nullptr;
    QPointer<CGPSStatusPanel> m_pGPSStatusPanel;
    QPixmap m_gpsIcon;
    QPixmap m_gpsPoorIcon;
    QPixmap m_gpsPageIcon;
    bool m_gpsOk = true;
    bool m_forceRebench = false;
    CPoint3D m_bladePoint;
    // Qt may delete these with the run screen before the plugin goes.
    QPointer<CGDEngageButton> m_pEngageButton;
    QPointer<QPushButton> m_pBenchButton;
    QPointer<QPushButton> m_pDeleteBenchButton;
    QPointer<QPushButton> m_pPlaneEditButton;
    CBenchAverage m_benchAverage;
    qint64 m_benchStartMs = 0;
    // When the first and the newest averaged fix came (-1: none yet).
    qint64 m_benchFirstMs = -1;
    qint64 m_benchLastMs = -1;
    CSurveyPoint* m_pNearBenchmark = nullptr;
    // The design height (site coordinates, kUnset for none) the shown
    // near-benchmark notice gives; the notice is made again when it changes.
    double m_nearNoticeDesign = 1e308;
    int m_nearNoticeCheck = 0;

private:
    void RunLevellingSetup();
    // What an item's text was last made from: a text is formatted again
    // only when one of these changed, so a record that moves nothing shown
    // makes no new strings.
    struct SItemInputs {
        double values[4] = {0.0, 0.0, 0.0, 0.0};
        bool valid = false;
        bool operator==(const SItemInputs& other) const;
    };
    // Whether a visible item's inputs differ from those of its last text;
    // they are kept as the shown ones then.
    bool TakeShownInputs(int item, const SItemInputs& inputs);
    // write(CTextBuilder&) makes the text when the inputs changed.
    template <class Write>
    void ShowItem(int item, const SItemInputs& inputs, Write&& write);
    // The same for the text of a quantity: value() gives it when the inputs
    // changed (kUnset: "n/a"), and the writer makes its text (this plugin
    // the owner), again when the display units change.
    template <class Value>
    void ShowQuantity(int item, const SItemInputs& inputs, Value&& value, CInfoItem::QuantityWriter write);
    // The writer of the cut or fill item: the height error's size in the
    // heights' precision and its side's word.
    static void WriteCutFillQuantity(CTextBuilder& out, double error, int detail, const void* owner);
    // Every text is made again at the next record (a setting changed).
    void ForgetShownItems();

    SItemInputs m_shownInputs[eInfoItemCount];
    int m_shownUnits = -1;
    // The fixed item texts, translated once.
    QString m_notAvailableText;
    QString m_rebenchText;
    QString m_cutText;
    QString m_fillText;
    QString m_gradeText;

    void CreateInfoItems();
    void SetAllItems(const QString& text);
    void FillInfoItems(const SGPSData* fix, bool hasFix);
    bool JudgeGps(const SGPSData& fix) const;
    void StartRunScreenItems();
    void StartReceiver();
    void BenchStep(const SGPSData* fix, bool hasFix);
    void FinishBench();
    void AbortBench(const QString& text);
    void SetNearBenchmark(CSurveyPoint* point);
    void ShowAveragingProgress();
    void CloseAveragingProgress();
    void ShowBenchmarkNearNotice();
    // The design height over the near benchmark in site coordinates, or
    // kUnset without a near benchmark or a design there.
    double NearBenchmarkDesignHeight() const;
    bool NearDesignChanged() const;
    // The notice and the bench result no longer hold (the machine left the
    // benchmark, the field closes).
    void CloseBenchmarkBoxes();
    static void CloseBox(int id);
    static void ShowBox(int id, const QString& text);
    qint64 BenchElapsedMs() const;
    std::shared_ptr<CDesignSurface> Surface() const;
    bool TandemActive() const;
    void StartController();
    void GiveThemeDesign(const std::shared_ptr<CDesignSurface>& surface);
    void AddDesignOverlay();
};

#endif
