#ifndef CORE_GUI_MAP_RUNSCREENMAP_H
#define CORE_GUI_MAP_RUNSCREENMAP_H

// The run screen's two maps: the main map widget over the screen's map area
// with the top-down view on it, the small one in its upper right corner with
// the perspective view, and the message drawn over the main map. The views
// change widgets when the driver taps the small map; the run screen decides
// when (IRunScreenMap).

#include "core/GUI/RunScreen.h"

#include <QObject>

#include <memory>

class CAbstractMap;
class CField;
class CMapView2D;
class CMapView3D;
class CFieldFeatureSource;
class CMapWidget;
class CMessageOverlay;

class CRunScreenMap : public QObject, public IRunScreenMap
{
public:
    // Builds the widgets and the views on the screen's map area, shows the
    // field on them and becomes the screen's maps; a tap on the main map
    // zooms it, one on the small map swaps the views.
    CRunScreenMap(CRunScreen* runScreen, CField* field);
    ~CRunScreenMap() override;

    void SetField(CField* field, bool singleChain) override;
    void ClearPictures(const QColor& colour) override;
    void MoveVehicle(const SNavDataMessage& navData, bool redrawSmall) override;
    void SetTurnMarker(bool shown, double east, double north) override;
    bool TopDownOnMain() const override;
    void SwapViews() override;
    int TopDownViewMode() const override;
    void SetTopDownViewMode(int mode) override;
    int MainViewMode() const override;
    void SetMainViewMode(int mode) override;
    void RedrawTopDown() override;
    void AddMapItem(CMapItem* item, bool first) override;
    void RemovePluginItems() override;
    IMessageOverlay* MessageOverlay() override;
    CMapView2D* TopDownView() const override { return m_pView; }
    void SetNorthUp(bool northUp) override;
    CMapView3D* MapView3D() const override { return m_pPerspective; }
    QWidget* MainWidget() const override;
    QWidget* SmallWidget() const override;

    CMapWidget* Widget() const { return m_pWidget; }
    CMapView2D* View() const { return m_pView; }
    CMapWidget* SmallMapWidget() const { return m_pSmallWidget; }
    CMapView3D* PerspectiveView() const { return m_pPerspective; }
    CMessageOverlay* Overlay() const { return m_pOverlay; }
    // The view on the main widget.
    CAbstractMap* MainView() const;

private:
    CMapWidget* m_pWidget;
    CMapView2D* m_pView;
    CMapWidget* m_pSmallWidget = nullptr;
    CMapView3D* m_pPerspective = nullptr;
    CMessageOverlay* m_pOverlay = nullptr;
    // The field's features, installed for both views while this map lives.
    std::unique_ptr<CFieldFeatureSource> m_pFeatures;
};

#endif
