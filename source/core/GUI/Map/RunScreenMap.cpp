/*
 * Keeps two map views and two widgets in step. Field, vehicle pose, headings and turn marker go to
 * both views, while redraws and mode changes go to a view picked either by kind or by the widget
 * it is on. Which view is the main one is not stored: it follows from the widget each view holds,
 * so a swap only has to exchange those. The constructor also installs the feature source that the
 * views share, and the destructor withdraws it.
 */
#include "core/GUI/Map/RunScreenMap.h"

#include "core/GUI/Map/FieldFeatureSource.h"

#include "core/Bus/NavDataMessage.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"

namespace {
// Passed both when removing and when adding, so the two calls must use the same tag for the old
// marker to be found.
const char* const kTurnMarker = "?";
const QRgb kTurnMarkerColour = qRgb(204, 0, 0);
const int kSmallMapSize = 96;
} // namespace

CRunScreenMap::CRunScreenMap(CRunScreen* runScreen, CField* field) : QObject(runScreen)
{
    // With a null run screen the widgets get no parent, the small one falls back to x = 296 and no
    // taps are connected.
    QWidget* area = runScreen ? runScreen->GetMapArea() : nullptr;
    m_pWidget = new CMapWidget(area, "mainMap");
    if (area)
        m_pWidget->setGeometry(0, 0, area->width(), area->height());
    m_pView = new CMapView2D(this, m_pWidget);
    if (g_pPreferences)
        m_pView->SetVehicleIcon(g_pPreferences->m_vechicleIcon.Get(), g_pPreferences->m_vechicleColour.Get());
    m_pView->SetField(field);
    m_pSmallWidget = new CMapWidget(area, "smallMap");
    // Flush with the area's right edge: a width of 480 gives x = 480 - 96 = 384.
    m_pSmallWidget->setGeometry(area ? area->width() - kSmallMapSize : 296, 0, kSmallMapSize, kSmallMapSize);
    m_pPerspective = new CMapView3D(this, m_pSmallWidget);
    m_pPerspective->SetField(field);
    m_pOverlay = new CMessageOverlay(m_pWidget);
    m_pFeatures = std::make_unique<CFieldFeatureSource>(field);
    // Set through a static call, not per view; m_pFeatures keeps the ownership.
    CAbstractMap::SetFeatureSource(m_pFeatures.get());
    if (runScreen) {
        QObject::connect(m_pWidget, &QAbstractButton::clicked, runScreen, &CRunScreen::zoomMainMap);
        QObject::connect(m_pSmallWidget, &QAbstractButton::clicked, runScreen, &CRunScreen::swapMaps);
        // Comes last, so that the screen is handed a map whose views, overlay and features all
        // exist.
        runScreen->SetMainMap(this, this);
    }
}

// The run screen forgets this map by itself once it is gone; it may be
// being destroyed itself (this map is its child), so it is not called here.
CRunScreenMap::~CRunScreenMap()
{
    // After this no frame reads the features of this map's field.
    CAbstractMap::SetFeatureSource(nullptr);
}

void CRunScreenMap::SetField(CField* field, bool singleChain)
{
    for (CAbstractMap* view : {static_cast<CAbstractMap*>(m_pView), static_cast<CAbstractMap*>(m_pPerspective)}) {
        view->SetField(field);
        view->SetSingleChain(singleChain);
    }
}

void CRunScreenMap::ClearPictures(const QColor& colour)
{
    m_pWidget->Clear(colour);
    m_pSmallWidget->Clear(colour);
}

// Both views take the new pose even when the small one is not redrawn, so a later redraw or swap
// starts from the current position. Without an implement fix the null point and null heading are
// passed on.
void CRunScreenMap::MoveVehicle(const SNavDataMessage& navData, bool redrawSmall)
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
    // A status of 0 or 1 counts as no second implement even if a fix is present; marker 2 is then
    // left untouched, not removed.
    const bool secondImplement = navData.m_nSecondImplementStatus > 1 && navData.m_pSecondImplementGPSData;
    for (CAbstractMap* view : {static_cast<CAbstractMap*>(m_pView), static_cast<CAbstractMap*>(m_pPerspective)}) {
        view->SetVehiclePose(vehicle, implement);
        view->SetHeadings(vehicleHeading, implementHeading);
        if (secondImplement)
            view->SetMarker(2, navData.m_pSecondImplementGPSData->m_Position.GetENU());
        // Compares widgets, not views: after a swap it is the perspective view that redraws on
        // each call.
        if (view->MapWidget() == m_pWidget || redrawSmall)
            view->Update();
    }
}

void CRunScreenMap::SetTurnMarker(bool shown, double east, double north)
{
    for (CAbstractMap* view : {static_cast<CAbstractMap*>(m_pView), static_cast<CAbstractMap*>(m_pPerspective)}) {
        // Removed in either case, so repeated calls move the marker instead of adding another.
        view->RemoveTaggedMarker(kTurnMarker);
        if (shown)
            view->AddTaggedMarker(east, north, kTurnMarker, kTurnMarkerColour);
    }
}

bool CRunScreenMap::TopDownOnMain() const
{
    return m_pView->MapWidget() == m_pWidget;
}

CAbstractMap* CRunScreenMap::MainView() const
{
    if (TopDownOnMain())
        return m_pView;
    return m_pPerspective;
}

void CRunScreenMap::SwapViews()
{
    // Read once before anything moves. Asked again after the next line, TopDownOnMain() would give
    // the opposite answer and both views would end up on the same widget.
    const bool topDownOnMain = TopDownOnMain();
    m_pView->SetMapWidget(topDownOnMain ? m_pSmallWidget : m_pWidget);
    m_pPerspective->SetMapWidget(topDownOnMain ? m_pWidget : m_pSmallWidget);
    m_pView->Update();
    m_pPerspective->Update();
}

int CRunScreenMap::TopDownViewMode() const
{
    return m_pView->ViewMode();
}

void CRunScreenMap::SetTopDownViewMode(int mode)
{
    m_pView->SetViewMode(mode);
}

void CRunScreenMap::SetNorthUp(bool northUp)
{
    m_pView->SetNorthUp(northUp);
    m_pView->Update();
}

int CRunScreenMap::MainViewMode() const
{
    return MainView()->ViewMode();
}

void CRunScreenMap::SetMainViewMode(int mode)
{
    // Reaches whichever view is on the main widget now, whereas SetTopDownViewMode stays with the
    // top-down view across swaps.
    MainView()->SetViewMode(mode);
}

void CRunScreenMap::RedrawTopDown()
{
    m_pView->Update();
}

void CRunScreenMap::AddMapItem(CMapItem* item, bool first)
{
    if (!item || item == m_pOverlay)
        return;
    m_pWidget->AddItem(item, !first);
    // The message stays over every plugin item.
    m_pWidget->RemoveItem(m_pOverlay);
    m_pWidget->AddItem(m_pOverlay, true);
}

void CRunScreenMap::RemovePluginItems()
{
    // A local copy, so removing items does not disturb the loop.
    const QList<CMapItem*> items = m_pWidget->Items();
    for (CMapItem* item : items) {
        if (item != m_pOverlay)
            m_pWidget->RemoveItem(item);
    }
    m_pView->ClearMarkers();
    m_pPerspective->ClearMarkers();
}

IMessageOverlay* CRunScreenMap::MessageOverlay()
{
    return m_pOverlay;
}

QWidget* CRunScreenMap::MainWidget() const
{
    return m_pWidget;
}

QWidget* CRunScreenMap::SmallWidget() const
{
    return m_pSmallWidget;
}
