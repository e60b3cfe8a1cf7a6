#ifndef CORE_GUI_MAP_RUNSCREENMAP_H
#define CORE_GUI_MAP_RUNSCREENMAP_H

// The run screen's main map: a map widget over the screen's map area with
// the top-down view on it. Each navigation record moves the vehicle and
// asks for a new picture; a press on the map steps through the zooms and
// the whole-field view.

#include "core/GUI/RunScreen.h"

#include <QObject>

#include <memory>

class CField;
class CMapView2D;
class CMapView3D;
class CFieldFeatureSource;
class CMapWidget;

class CRunScreenMap : public QObject, public IRunScreenMap
{
public:
    // Builds the widget and the view on the screen's map area, shows the
    // field on it and becomes the screen's main map.
    CRunScreenMap(CRunScreen* runScreen, CField* field);
    ~CRunScreenMap() override;

    void MoveVehicle(const SNavDataMessage& navData) override;
    // The next view mode: zooms 0 to 3, then the whole field.
    void ZoomMainMap();

    CMapWidget* Widget() const { return m_pWidget; }
    CMapView2D* View() const { return m_pView; }
    // The perspective view on the small map in the main map's upper right corner.
    CMapWidget* SmallWidget() const { return m_pSmallWidget; }
    CMapView3D* PerspectiveView() const { return m_pPerspective; }

private:
    CMapWidget* m_pWidget;
    CMapView2D* m_pView;
    CMapWidget* m_pSmallWidget = nullptr;
    CMapView3D* m_pPerspective = nullptr;
    // The field's features, installed for both views while this map lives.
    std::unique_ptr<CFieldFeatureSource> m_pFeatures;
};

#endif
