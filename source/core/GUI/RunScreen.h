#ifndef CORE_GUI_RUNSCREEN_H
#define CORE_GUI_RUNSCREEN_H

// The run screen: the screen the driver works in while a field is open. A
// lightbar across the top, the large map on the left with a small one in its
// upper right corner, a status area and a tab panel on the right, a tab panel
// under the map and up to three plugin buttons in the lower right corner.
//
// The maps themselves (their widgets, the two views and the message drawn
// over the main map) belong to the map library above this one, which hands
// them over through IRunScreenMap; the screen decides everything else: what
// each navigation record does to the maps and the lightbar, when a request
// is shown on the map instead of a box, the tight-turn notice and the check
// that the vehicle is near the field.

#include "core/GUI/GUIListeners.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageLogFilter.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class CField;
class CGUISubscriber;
class CIconTabPanel;
class CLightbarWidget;
class CMapItem;
class CMapView2D;
class CMapView3D;
class CPosition;
class QFrame;
class QPixmap;

// The coloured message panel drawn over the main map in place of a box.
class IMessageOverlay
{
public:
    virtual ~IMessageOverlay() = default;
    // Qt's message-box icon kinds 0 to 4.
    virtual void SetIcon(int kind) = 0;
    virtual int GetIcon() const = 0;
    virtual void SetHeading(const QString& heading) = 0;
    virtual QString GetHeading() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual QString GetText() const = 0;
    virtual void SetColour(const QColor& colour) = 0;
    virtual QColor GetColour() const = 0;
    virtual void SetRequestId(const QString& idText) = 0;
    virtual QString GetRequestId() const = 0;
    virtual bool IsShown() const = 0;
    virtual bool WasClicked() const = 0;
    virtual void SetClicked(bool clicked) = 0;
    virtual void SetShown(bool shown) = 0;
};

// The two maps as the run screen drives them. View 0 is the top-down view,
// view 1 the perspective one; each is on either the main or the small widget.
class IRunScreenMap
{
public:
    virtual ~IRunScreenMap() = default;
    // Both views show the field (null: none); single chain: the implement
    // chain is drawn from pairs of points.
    virtual void SetField(CField* field, bool singleChain) = 0;
    // Both pictures filled with one colour until the next frame.
    virtual void ClearPictures(const QColor& colour) = 0;
    // Moves the vehicle and the implement to the record's fixes; the view on
    // the main map redraws, the small one only when redrawSmall is set.
    virtual void MoveVehicle(const SNavDataMessage& navData, bool redrawSmall) = 0;
    // The tight-turn marker "?" at a point, or removed.
    virtual void SetTurnMarker(bool shown, double east, double north) = 0;
    virtual bool TopDownOnMain() const = 0;
    // Binds each view to the other widget.
    virtual void SwapViews() = 0;
    virtual int TopDownViewMode() const = 0;
    virtual void SetTopDownViewMode(int mode) = 0;
    virtual int MainViewMode() const = 0;
    virtual void SetMainViewMode(int mode) = 0;
    // The top-down view north-up or heading-up.
    virtual void SetNorthUp(bool northUp) { (void)northUp; }
    // A new top-down picture, whatever changed.
    virtual void RedrawTopDown() = 0;
    // A plugin's item over the main map, before or after the others; the
    // message overlay stays last.
    virtual void AddMapItem(CMapItem* item, bool first) = 0;
    // Takes every plugin item off the main map and clears the markers.
    virtual void RemovePluginItems() = 0;
    virtual IMessageOverlay* MessageOverlay() = 0;
    // The two views, for the plugins' pages that colour them.
    virtual CMapView2D* TopDownView() const = 0;
    virtual CMapView3D* MapView3D() const = 0;
    virtual QWidget* MainWidget() const = 0;
    virtual QWidget* SmallWidget() const = 0;
};

// What the screen asks of the plugins and the field, which sit above it or
// beside it. Each has a safe answer while nothing is installed.
struct SRunScreenServices
{
    // The steering plugin is active.
    std::function<bool()> steeringActive;
    // A levelling plugin drives the lightbar: true with its offset.
    std::function<bool(int* offset)> levellingLightbar;
    // The tandem levelling plugin's mode draws the implement chain from pairs.
    std::function<bool()> singleChainLevelling;
    // The open field's origin; unset: the field's own.
    std::function<bool(const CField* field, CPosition* origin)> fieldOrigin;
};

class CRunScreen : public CMainWindow, public IGuidanceListener
{
    Q_OBJECT

public:
    static constexpr int kRunButtons = 3;
    static constexpr int kStatusPanels = 2;
    static constexpr int kViewModes = 5;
    static constexpr int kWholeFieldMode = 4;
    static constexpr int kOffFieldFixes = 50;
    static constexpr double kTooFarMetres = 10000.0;
    static constexpr int kTightTurnRequestId = 58443;
    static constexpr int kOverlayTimerMs = 200;
    // The request ids the steering command follows when the overlay is tapped.
    static constexpr int kSteeringAlarmId = 43992;
    static constexpr int kDisplayAlarmId = 56517;
    // The steering command a tapped steering alarm sends (1 vehicle, 4 implement).
    static constexpr int kSteeringAcknowledge = 44;

    CRunScreen(QWidget* parent, CGUISubscriber* subscriber);
    ~CRunScreen() override;

    static void SetServices(const SRunScreenServices& services);

    void SetField(CField* field);
    CField* GetField() const { return m_pField; }
    void ReadLightbarSettings();
    void ResetOffFieldCheck();

    void AddRunButton(QWidget* button);
    void AddStatusPanel(QWidget* panel);
    void AddBottomTab(const QPixmap* icon, QWidget* page);
    void ShowBottomTab(const QPixmap* icon, QWidget* page);
    void HideBottomTab(QWidget* page);
    void AddSideTab(const QPixmap* icon, QWidget* page);
    void AddMapItem(CMapItem* item, bool first);
    void RemovePluginItems();
    // Stops the screen's use of the plugins (system stop).
    void Stop() { RemovePluginItems(); }

    QWidget* GetRunButton(int index) const;
    QWidget* GetStatusPanel(int index) const;
    CLightbarWidget* GetLightbar() const { return m_pLightbar; }
    CIconTabPanel* GetSideTabPanel() const { return m_pSideTabs; }
    CIconTabPanel* GetBottomTabPanel() const { return m_pBottomTabs; }
    QFrame* GetRunButtonFrame() const { return m_pRunButtonFrame; }
    QFrame* GetStatusFrame() const { return m_pStatusFrame; }
    float GetLedScale() const { return m_ledScale; }
    bool IsFarFromField() const { return m_bFarFromField; }
    int GetMainViewMode() const { return m_nMainViewMode; }

    bool DisplayMessageRequest(std::shared_ptr<SMessageBoxRequest> request) override;
    bool RemoveMessageRequest(std::shared_ptr<const SMessageBoxCloseRequest> request) override;

    void OnGuidanceData(const SNavDataMessage* navData) override;

    // The area the main map covers: (0, 32), 392 x 336.
    QWidget* GetMapArea() const { return m_pMapArea; }
    // The maps (not owned), forgotten when the object that lives as long as
    // them (lifetime) goes; null clears them.
    void SetMainMap(IRunScreenMap* map, QObject* lifetime);
    IRunScreenMap* GetMainMap() const { return m_pMainMapLifetime ? m_pMainMap : nullptr; }
    // The top-down and the perspective view; null while no map is given.
    CMapView2D* GetTopDownView() const;
    CMapView3D* GetMapView3D() const;

public slots:
    void swapMaps();
    void zoomMainMap();
    void onMessageOverlayTimer();

private:
    void CheckOffField(const SNavDataMessage& navData);
    void UpdateLightbar(const SNavDataMessage& navData);
    void UpdateTightTurn(const SNavDataMessage& navData);
    // The "too far" box, run once the guidance call has returned.
    void ShowTooFarBox();

    int m_nMainViewMode = 1;
    QWidget* m_pMapArea = nullptr;
    IRunScreenMap* m_pMainMap = nullptr;
    QPointer<QObject> m_pMainMapLifetime;
    int m_nRedrawCount = 0;
    CLightbarWidget* m_pLightbar = nullptr;
    CIconTabPanel* m_pSideTabs = nullptr;
    CIconTabPanel* m_pBottomTabs = nullptr;
    QFrame* m_pRunButtonFrame = nullptr;
    QPointer<QWidget> m_runButtons[kRunButtons];
    CGUISubscriber* m_pGUISubscriber;
    CField* m_pField = nullptr;
    QPointer<QWidget> m_statusPanels[kStatusPanels];
    QFrame* m_pStatusFrame = nullptr;
    float m_ledScale = 3.0f;
    bool m_bSameDirection = true;
    bool m_bOffFieldCheckPending = true;
    bool m_bFarFromField = false;
    // The overlay's messages in the program log.
    CMessageLogFilter m_messageLog;
    bool m_bTightTurn = false;
    int m_nOffFieldCountdown = kOffFieldFixes;
    QTimer m_messageOverlayTimer;
};

#endif
