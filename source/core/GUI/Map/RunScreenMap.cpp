#include "core/GUI/Map/RunScreenMap.h"

#include "core/GUI/Map/FieldFeatureSource.h"

#include "core/Bus/NavDataMessage.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Guidance/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"

namespace {
const int kViewModes = 5;
}

CRunScreenMap::CRunScreenMap(CRunScreen* runScreen, CField* field) : QObject(runScreen)
{
    QWidget* area = runScreen ? runScreen->GetMapArea() : nullptr;
    m_pWidget = new CMapWidget(area, "mainMap");
    if (area)
        m_pWidget->setGeometry(0, 0, area->width(), area->height());
    m_pView = new CMapView2D(this, m_pWidget);
    if (g_pPreferences)
        m_pView->SetVehicleIcon(g_pPreferences->m_vechicleIcon.Get(), g_pPreferences->m_vechicleColour.Get());
    m_pView->SetField(field);
    // The small perspective map, 96 x 96 in the main map's upper right corner.
    m_pSmallWidget = new CMapWidget(area, "smallMap");
    m_pSmallWidget->setGeometry(area ? area->width() - 96 : 296, 0, 96, 96);
    m_pPerspective = new CMapView3D(this, m_pSmallWidget);
    m_pPerspective->SetField(field);
    m_pFeatures = std::make_unique<CFieldFeatureSource>(field);
    CAbstractMap::SetFeatureSource(m_pFeatures.get());
    QObject::connect(m_pWidget, &QAbstractButton::clicked, this, [this] { ZoomMainMap(); });
    if (runScreen)
        runScreen->SetMainMap(this, this);
}

// The run screen forgets this map by itself once it is gone; it may be
// being destroyed itself (this map is its child), so it is not called here.
CRunScreenMap::~CRunScreenMap()
{
    // After this no frame reads the features of this map's field.
    CAbstractMap::SetFeatureSource(nullptr);
}

void CRunScreenMap::MoveVehicle(const SNavDataMessage& navData)
{
    // A record without the vehicle's fix leaves the map as it is.
    if (!navData.m_pVehicleGPSData)
        return;
    const ENUPoint vehicle = navData.m_pVehicleGPSData->m_Position.GetENU();
    const double vehicleHeading = navData.m_pVehicleGPSData->m_Heading;
    ENUPoint implement = kFPLNullENU;
    double implementHeading = kFPLNullDouble;
    if (navData.m_pImplementGPSData) {
        implement = navData.m_pImplementGPSData->m_Position.GetENU();
        implementHeading = navData.m_pImplementGPSData->m_Heading;
    }
    m_pView->SetVehiclePose(vehicle, implement);
    m_pView->SetHeadings(vehicleHeading, implementHeading);
    if (navData.m_nSecondImplementStatus > 1 && navData.m_pSecondImplementGPSData)
        m_pView->SetMarker(2, navData.m_pSecondImplementGPSData->m_Position.GetENU());
    m_pView->Update();
    m_pPerspective->SetVehiclePose(vehicle, implement);
    m_pPerspective->SetHeadings(vehicleHeading, implementHeading);
    m_pPerspective->Update();
}

void CRunScreenMap::ZoomMainMap()
{
    m_pView->SetViewMode((m_pView->ViewMode() + 1) % kViewModes);
}
