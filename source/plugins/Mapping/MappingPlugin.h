#ifndef PLUGINS_MAPPING_MAPPINGPLUGIN_H
#define PLUGINS_MAPPING_MAPPINGPLUGIN_H

// The Mapping plugin (type 1): the run-screen face of guidance, always
// active and never offered in the plugin selection. It owns one page of the
// run screen's side tab (the feature buttons over the guidance toolbar),
// eight information items (distance and heading to the pause position and
// to the nearest point feature, the current swath's length, points and
// number) and the "PP", "A" and "B" markers on both maps. It hears guidance
// records, notices, application states, operation events and operator
// commands on the GUI thread.
//
// The buttons on the page are parts of their own (CMappingPagePart): the
// plugin tells every part it holds when its state changes, and the parts
// read and set that state through the plugin.

#include "core/GUI/GUIListeners.h"
#include "libs/fpl/base/FPLTypes.h"
#include "libs/fpl/base/Position.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginHooks.h"

#include <QButtonGroup>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>

#include <atomic>
#include <functional>
#include <vector>

class CAbstractMap;
class QWidget;
struct SNearestPointFeature;

class CMappingPlugin;

// A group of controls on the plugin's page (toolbar, pause and skip,
// feature buttons). Each call comes on the GUI thread; a part does
// nothing for a call it has no use for.
class CMappingPagePart
{
public:
    virtual ~CMappingPagePart() = default;
    // The enabled state and captions of the buttons may have changed.
    virtual void Refresh() {}
    // A guidance record was taken (the plugin's vehicle values are new).
    virtual void GuidanceTaken() {}
    // A field was opened, or is about to be closed.
    virtual void FieldOpened() {}
    virtual void FieldClosing() {}
    // An operation event (bus type 11) or operator command (bus type 0).
    virtual void OperationEvent(int id) { Q_UNUSED(id); }
    virtual void CoreUIEvent(int id) { Q_UNUSED(id); }
    // A notice (bus type 1), after the plugin has taken it.
    virtual void ViewControlEvent(int id) { Q_UNUSED(id); }
};

class CMappingPlugin : public CPlugin,
                       public IGuidanceListener,
                       public IViewControlListener,
                       public IStateChangeListener,
                       public IOperationEventListener,
                       public ICoreUIListener
{
public:
    // The information items in list order.
    enum EItem
    {
        eDistToPause = PluginHooks::kMappingDistToPauseItem,
        eHeadingToPause = PluginHooks::kMappingHeadingToPauseItem,
        eDistToFeature,
        eHeadingToFeature,
        eNearestPointName,
        eSwathLength,
        eSwathPoints,
        eSwathNumber,
        eItemCount
    };
    static constexpr int kToolbarPages = 8;
    static constexpr int kButtonKinds = 9;
    static constexpr int kFeatureButtons = 4;
    // The markers' colour.
    static constexpr QRgb kMarkerColour = 0xff33cc00;

    CMappingPlugin();
    ~CMappingPlugin() override;

    bool hasSetup(int) override { return true; }
    void runSetup(bool noFieldOpen, int page) override;
    bool hiddenFromSelection() override { return true; }
    bool isActive() override { return true; }
    bool needsRestart() override { return false; }
    void fieldOpened() override;
    void fieldClosing() override;
    void start() override;

    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnOperationEvent(const SOperationEvent& event) override;
    void OnStateChange(const SStateChangeEvent& event) override;
    void OnViewControlEvent(int id) override;
    void OnCoreUIEvent(int id) override;
    // True while a line, area or point feature is being recorded.
    virtual bool IsRecordingFeature() const;

    // The page parts: the plugin owns them from here on.
    void AddPagePart(CMappingPagePart* part);
    const std::vector<CMappingPagePart*>& PageParts() const { return m_Parts; }
    // Tells every part to refresh its buttons.
    void RefreshToolbar();

    // Redraws the "PP", "A" and "B" markers on both maps.
    void RedrawMarkers();
    // Recomputes every visible item as a guidance record does.
    void UpdateItems();

    // The side-tab page and its two groups.
    QWidget* Page() const { return m_pPage; }
    QButtonGroup* FeatureGroup() const { return m_pFeatureGroup; }
    QStackedWidget* Toolbar() const { return m_pToolbar; }
    int ButtonId(int page, int kind) const;
    void SetButtonId(int page, int kind, int id);
    int FeatureKind(int button) const;
    void SetFeatureKind(int button, int kind);

    // The open field's object (null before the plugin manager sets it).
    CField* Field() const { return m_pField; }

    // Values of the last guidance record (GUI thread).
    const LLAPoint& GetVehicleLLA() const { return m_VehicleLLA; }
    const ENUPoint& GetVehicleENU() const { return m_VehicleENU; }
    double GetHeading() const { return m_Heading; }
    double GetCrossTrack() const { return m_CrossTrack; }
    double GetLineHeading() const { return m_LineHeading; }
    const ENUPoint& GetPointA() const { return m_PointA; }
    const ENUPoint& GetPointB() const { return m_PointB; }
    void SetPointA(const ENUPoint& point) { m_PointA = point; }
    void SetPointB(const ENUPoint& point) { m_PointB = point; }

    // The state the page parts and the guidance side share. Atomic: the
    // pattern and guidance threads read some of it while the GUI thread
    // changes it.
    std::atomic<bool> m_bDefining{false};
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_bBAllowed{false};
    std::atomic<bool> m_bSetAAllowed{false};
    std::atomic<bool> m_bFieldOpen{false};
    std::atomic<bool> m_bAutoguide{false};
    std::atomic<bool> m_bGpsGood{false};
    std::atomic<bool> m_bAlongLine{false};
    std::atomic<double> m_HeadlandShift{0.0};
    std::atomic<int> m_Pattern{0};
    std::atomic<bool> m_bLineRecording{false};
    std::atomic<bool> m_bAreaRecording{false};
    std::atomic<bool> m_bPointRecording{false};

    // Asks the current field's track-logging thread for the nearest point
    // feature; false while there is no such thread (the system object
    // installs it; null clears it).
    typedef std::function<bool(SNearestPointFeature&)> NearestPointSource;
    static void SetNearestPointSource(NearestPointSource source);
    // Looks at the field's pause position and tells the other plugins of a
    // change (PluginHooks::PauseChanged).
    void CheckPauseChange();

private:
    void UpdatePauseItems();
    void UpdateFeatureItems();
    void UpdateSwathItems();
    void TakeLibraryPoints();
    std::vector<CAbstractMap*> Maps() const;

    // The run screen's side tab takes the page as its child: it may go with
    // the screen before the plugin.
    QPointer<QWidget> m_pPage;
    QPointer<QButtonGroup> m_pFeatureGroup;
    int m_FeatureKind[kFeatureButtons] = {255, 255, 255, 255};
    QPointer<QStackedWidget> m_pToolbar;
    int m_ButtonId[kToolbarPages][kButtonKinds];
    std::vector<CMappingPagePart*> m_Parts;
    bool m_bPaused = false;

    LLAPoint m_VehicleLLA{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    ENUPoint m_VehicleENU{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    double m_Heading = 0.0;
    double m_CrossTrack = kFPLNullDouble;
    double m_LineHeading = kFPLNullDouble;
    ENUPoint m_PointA{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    ENUPoint m_PointB{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
};

#endif
