#include "core/GUI/Map/MapView2D.h"

#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLRecording.h"

#include <QMutex>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

const float CMapView2D::kZoomTable[CMapView2D::kNumZooms] = {8.0f, 4.0f, 2.0f, 1.0f};
const QRgb CMapView2D::kBackgroundColour = qRgb(153, 204, 0);

namespace {

const int kWholeFieldMode = 4;
// A vehicle further than this outside the field is left out of the fit.
const int kFitVehicleReach = 500;
// Room kept around the vehicle in the whole-field fit, metres.
const int kVehicleMargin = 10;
const int kPolygonsPerPause = 250;
// Metres added around the visible rectangle before coverage is culled by it.
const int kCullMargin = 2;
// A frame pauses only once it has drawn this long since it began or last
// paused: short frames are never held up, long ones still leave the
// processor to the other threads about once per this many milliseconds.
const qint64 kDrawingBetweenPausesMs = 10;
// Pattern code of FreeForm guidance.
const int kFreeFormPattern = 8;

QMutex s_implementMutex;
std::function<const CImplement*()> s_implementSource;

// trunc toward zero, saturated to the int range; NaN gives 0.
int TruncInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

bool IsNullPoint(const ENUPoint& p)
{
    return p.east == kFPLNullDouble;
}

// A length on the screen in whole pixels, cut toward zero and held to
// what a circle can be drawn with.
int SaturatedPixels(double pixels)
{
    if (!(pixels == pixels))
        return 0;
    return TruncInt(std::max(-1e6, std::min(1e6, pixels)));
}

double ApplicationWidth()
{
    QMutexLocker guard(&s_implementMutex);
    const CImplement* implement = s_implementSource ? s_implementSource() : nullptr;
    return implement ? implement->getApplicationWidth() : 0.0;
}

// The pixels a vector icon covers drawn through a transform.
QRect DrawnIconRect(int icon, const CMapTransform& transform)
{
    QRect drawn;
    const CVectorIcon& shapes = VectorIcon(icon);
    for (const QList<QPolygon>* list : {&shapes.BlackShapes(), &shapes.ColourShapes()})
        for (const QPolygon& shape : *list)
            for (const QPoint& point : shape) {
                int x = 0;
                int y = 0;
                transform.Map(static_cast<float>(point.x()), static_cast<float>(point.y()), x, y);
                drawn |= QRect(x, y, 1, 1);
            }
    // With the outlines' pixel around.
    return drawn.isEmpty() ? drawn : drawn.adjusted(-1, -1, 1, 1);
}

} // namespace

CMapView2D::CMapView2D(QObject* parent, CMapWidget* mapWidget)
    : CAbstractMap(parent, mapWidget),
      m_scale(kZoomTable[1]),
      m_cullRadius(static_cast<float>(std::sqrt(480.0 * 480.0 + 480.0 * 480.0) / 2.0)),
      m_cullRadiusSquared(m_cullRadius * m_cullRadius)
{
    BuildVectorIconSet();
    SetPoseDirect({0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 0.0);
    SetViewCentre({0.0, 0.0, 0.0});
    ClearChain();
    m_northUp.store(g_pPreferences ? static_cast<bool>(g_pPreferences->m_isNorthUp.Get()) : false);
    SetOption(eFixedSizeVehicle, false);
    m_xs.reserve(64);
    m_ys.reserve(64);
    m_sincePause.start();
}

double CMapView2D::AntennaOffset()
{
    QMutexLocker guard(&s_implementMutex);
    const CImplement* implement = s_implementSource ? s_implementSource() : nullptr;
    return implement ? implement->getAntennaLeftRightOffset() : 0.0;
}

void CMapView2D::SetImplementSource(std::function<const CImplement*()> source)
{
    QMutexLocker guard(&s_implementMutex);
    s_implementSource = std::move(source);
}

void CMapView2D::SetViewMode(int mode)
{
    if (mode == kWholeFieldMode) {
        CField* field = Field();
        CBoundingRect rect = field ? field->GetExtents() : CBoundingRect();
        const ENUPoint vehicle = VehiclePosition();
        if (TestOption(eVehicleShown) && !IsNullPoint(vehicle)) {
            CBoundingRect reach = rect;
            reach.Inflate(kFitVehicleReach);
            const int east = TruncInt(vehicle.east);
            const int north = TruncInt(vehicle.north);
            if (reach.Contains(east, north)) {
                rect.Extend(TruncInt(vehicle.east + kVehicleMargin), TruncInt(vehicle.north + kVehicleMargin));
                rect.Extend(TruncInt(vehicle.east - kVehicleMargin), TruncInt(vehicle.north - kVehicleMargin));
            }
        }
        FitExtent(rect);
    } else {
        if (mode >= 0 && mode < kNumZooms)
            m_scale.store(kZoomTable[mode]);
        SetViewCentre(VehiclePosition());
    }
    CAbstractMap::SetViewMode(mode);
}

void CMapView2D::FitExtent(const CBoundingRect& rect)
{
    CMapWidget* widget = MapWidget();
    if (rect.IsValid() && widget) {
        const int centreEast = static_cast<int>((static_cast<long long>(rect.GetMinX()) + rect.GetMaxX()) / 2);
        const int centreNorth = static_cast<int>((static_cast<long long>(rect.GetMinY()) + rect.GetMaxY()) / 2);
        SetViewCentre({static_cast<double>(centreEast), static_cast<double>(centreNorth), 0.0});
        const double fit = std::min(static_cast<double>(widget->width()) / rect.Width(),
                                    static_cast<double>(widget->height()) / rect.Height());
        m_scale.store(static_cast<float>(fit) * 0.9f);
    } else {
        m_scale.store(1.0f);
    }
}

void CMapView2D::Update()
{
    if (CMapWidget* widget = MapWidget())
        widget->update();
}

void CMapView2D::SetNorthUp(bool northUp)
{
    // The picture must be drawn again in its new orientation.
    if (m_northUp.exchange(northUp) != northUp)
        RequestRedraw();
    if (g_pPreferences) {
        g_pPreferences->m_isNorthUp.Set(northUp);
        m_plotPoints.store(static_cast<bool>(g_pPreferences->m_plotSwathPoints.Get()));
    }
}

float CMapView2D::GetRotation() const
{
    if (m_northUp.load())
        return 0.0f;
    const double heading = VehicleHeading();
    // An unset or damaged heading leaves the picture unturned.
    if (!std::isfinite(heading) || std::fabs(heading) > 1e6)
        return 0.0f;
    return static_cast<float>(heading);
}

void CMapView2D::SetVehicleIcon(int icon, int colour)
{
    icon = std::clamp(icon, 0, kMaxVehicleIcon);
    colour = std::clamp(colour, 0, kMaxVehicleIcon);
    const bool changed = m_vehicleIcon.exchange(icon) != icon;
    const bool colourChanged = m_vehicleColour.exchange(colour) != colour;
    if (changed || colourChanged)
        RequestRedraw();
}

void CMapView2D::MapPoint(double east, double north, int& x, int& y) const
{
    m_transform.WorldToScreen(east, north, x, y);
}

void CMapView2D::FollowVehicleInWholeField(const SPose& pose, int width, int height)
{
    // The centre stays where the fit put it, so the picture must reach the
    // vehicle (with its margin) on the vehicle's own side of the centre.
    const float scale = m_scale.load();
    const double reachEast =
        std::fabs(pose.vehicle.east - pose.viewCentre.east) + kVehicleMargin;
    const double reachNorth =
        std::fabs(pose.vehicle.north - pose.viewCentre.north) + kVehicleMargin;
    if (!(reachEast > 0.0) || !(reachNorth > 0.0))
        return;
    const float candidate = static_cast<float>(std::min((width / 2) / reachEast, (height / 2) / reachNorth));
    if (scale > candidate)
        m_scale.store(candidate);
}

void CMapView2D::Render(CRasterCanvas* canvas)
{
    if (!canvas || !TakeRedraw())
        return;
    int width = canvas->Width();
    int height = canvas->Height();
    if (width <= 0 || height <= 0)
        return;
    const SPose pose = TakePose();
    const SViewState state = TakeViewState();
    const bool northUp = m_northUp.load();
    m_frameMarks = SDrawnMarks();

    if (state.viewMode == kWholeFieldMode && m_scale.load() > 0.001f && (state.options & eVehicleShown) &&
        !IsNullPoint(pose.vehicle))
        FollowVehicleInWholeField(pose, width, height);

    float scale = m_scale.load();
    if (scale > kMaxScale)
        scale = kMaxScale;
    if (!(scale >= kMinScale))
        scale = kMinScale;
    m_scale.store(scale);
    m_frameScale = scale;

    canvas->SetColour(kBackgroundColour);
    canvas->FillRect(0, 0, width, height);

    m_transform.Identity();
    m_transform.Translate(static_cast<float>(width / 2), static_cast<float>(height / 2));
    m_transform.Scale(1.0f, -1.0f);
    m_transform.Scale(scale, scale);

    if (!northUp) {
        // Widen the visible rectangle so the turned picture's corners are
        // covered.
        const int half = width / 2;
        const int halfH = height / 2;
        const int r = static_cast<int>(std::sqrt(static_cast<double>(half * half + halfH * halfH)));
        const int widened = 2 * r;
        width = (width * widened) / height;
        height = widened;
    }

    // The visible rectangle is centred on the view centre: in the whole-field
    // view the centre is the field's, not the vehicle's.
    const int minX = TruncInt(pose.viewCentre.east - static_cast<float>(width) / (2.0f * scale));
    const int maxX = TruncInt(static_cast<float>(minX) + static_cast<float>(width) / scale);
    const int minY = TruncInt(pose.viewCentre.north - static_cast<float>(height) / (2.0f * scale));
    const int maxY = TruncInt(static_cast<float>(minY) + static_cast<float>(height) / scale);
    m_visible = CBoundingRect();
    m_visible.Extend(minX, minY);
    m_visible.Extend(maxX, maxY);

    if (!northUp)
        m_transform.Rotate(-static_cast<float>(pose.vehicleHeading));
    m_transform.Translate(-static_cast<float>(pose.viewCentre.east), -static_cast<float>(pose.viewCentre.north));
    m_frameTransform = m_transform;

    DrawImageOverlays(*canvas);
    if (m_prescriptionVisible.load())
        DrawPrescription(*canvas, state);
    if (m_areaFeaturesVisible.load())
        DrawAreaFeatures(*canvas);
    if ((state.options & eGrid) && state.viewMode != kWholeFieldMode)
        DrawGrid(*canvas, pose);
    // One hold of the site for the frame: the field may let it go meanwhile.
    const std::shared_ptr<CGradeonSystem> site = state.field ? state.field->ShareGradeonSystem() : nullptr;
    if (site)
        DrawDesignImage(*canvas, *site);
    m_coverageDrawn = 0;
    m_sincePause.restart();
    if (m_coverageVisible.load() && state.theme && state.layer)
        DrawCoverage(*canvas, state);
    if (site)
        DrawSurveyPoints(*canvas, *site);
    if (state.options & eTrackPoints)
        DrawTrackPoints(*canvas);
    DrawGuidanceLines(*canvas, pose, state);
    DrawLineFeatures(*canvas);
    DrawPointFeatures(*canvas);
    DrawPauseVehicle(*canvas, state);
    DrawTaggedMarkers(*canvas, state);

    if (state.options & eVehicleShown) {
        DrawImplementChain(*canvas, pose, state);
        DrawVehicle(*canvas, pose, state);
    }
    const std::lock_guard<std::mutex> lock(m_marksMutex);
    m_marks = m_frameMarks;
}

CMapView2D::SDrawnMarks CMapView2D::DrawnMarks() const
{
    const std::lock_guard<std::mutex> lock(m_marksMutex);
    return m_marks;
}

void CMapView2D::DrawImageOverlays(CRasterCanvas& canvas)
{
    QMutexLocker guard(m_pMutex);
    for (const SImageOverlay& overlay : m_imageOverlays) {
        const double halfWidth = overlay.image.width() * overlay.pixelSize / 2.0;
        const double halfHeight = overlay.image.height() * overlay.pixelSize / 2.0;
        const double corners[4][2] = {
            {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
        const double c = std::cos(overlay.rotation);
        const double s = std::sin(overlay.rotation);
        int xs[4];
        int ys[4];
        for (int i = 0; i < 4; ++i) {
            const double east = corners[i][0] * c - corners[i][1] * s + overlay.east;
            const double north = corners[i][0] * s + corners[i][1] * c + overlay.north;
            MapPoint(east, north, xs[i], ys[i]);
        }
        canvas.FillImageQuad(xs, ys, &overlay.image);
    }
}

void CMapView2D::DrawAreaFeatures(CRasterCanvas& canvas)
{
    CopyFeatures(EFeatureKind::eArea, m_features);
    for (const SMapFeature& feature : m_features) {
        const int n = static_cast<int>(feature.points.size());
        if (n < 3)
            continue;
        if (static_cast<int>(m_xs.size()) < n) {
            m_xs.resize(static_cast<size_t>(n));
            m_ys.resize(static_cast<size_t>(n));
        }
        for (int k = 0; k < n; ++k) {
            const ENUPoint& point = feature.points[static_cast<size_t>(k)];
            MapPoint(point.east, point.north, m_xs[k], m_ys[k]);
        }
        canvas.SetColour(feature.colour);
        canvas.FillPolygon(n, m_xs.data(), m_ys.data());
    }
}

// The site's design picture over the survey's extent: a square about its
// centre as wide as the longer side.
void CMapView2D::DrawDesignImage(CRasterCanvas& canvas, const CGradeonSystem& site)
{
    const QImage image = site.GetDesignMapImage();
    if (image.isNull())
        return;
    const std::shared_ptr<const SSurveySnapshot> survey = site.GetSurveySnapshot();
    if (!survey || !survey->m_hasExtent)
        return;
    const CPoint3D centre((survey->m_minX + survey->m_maxX) / 2.0, (survey->m_minY + survey->m_maxY) / 2.0, 0.0);
    const ENUPoint local = site.SiteToPosition(centre).GetENU();
    const double r = std::max(survey->m_maxX - survey->m_minX, survey->m_maxY - survey->m_minY) / 2.0;
    const double corners[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
    int xs[4];
    int ys[4];
    for (int i = 0; i < 4; ++i)
        MapPoint(local.east + corners[i][0], local.north + corners[i][1], xs[i], ys[i]);
    canvas.FillImageQuad(xs, ys, &image);
}

// The site origin (with a 100 m ring until the site is benched), the outline
// in red, section lines in white, benchmarks in orange with their labels and,
// when no picture covers them, the plain survey points.
void CMapView2D::DrawSurveyPoints(CRasterCanvas& canvas, const CGradeonSystem& site)
{
    if (!site.HasOrigin())
        return;
    const std::shared_ptr<const SSurveySnapshot> survey = site.GetSurveySnapshot();
    if (!survey)
        return;
    const ENUPoint offset = site.SiteToPosition(CPoint3D(0.0, 0.0, 0.0)).GetENU();
    const ENUPoint origin = site.GetOrigin().GetENU();
    int x = 0;
    int y = 0;
    MapPoint(origin.east, origin.north, x, y);
    canvas.SetColour(qRgb(255, 0, 0));
    if (!site.GetBenchedFlag())
        canvas.DrawCircle(x, y, SaturatedPixels(m_scale.load() * 100.0));
    canvas.FillCircle(x, y, 6);
    m_frameMarks.benchmark = QRect(x - 6, y - 6, 13, 13);

    const bool smallPoints = site.GetDesignMapImage().isNull() && NumImageOverlays() == 0;
    canvas.SetLineWidth(2);
    bool outline = false;
    int firstX = 0;
    int firstY = 0;
    int previousX = 0;
    int previousY = 0;
    bool section = false;
    int sectionX = 0;
    int sectionY = 0;
    int sectionNumber = -1;
    for (const SSurveySnapshot::SPoint& point : survey->m_points) {
        MapPoint(point.x + offset.east, point.y + offset.north, x, y);
        switch (point.kind) {
        case eBOUNDARY:
            canvas.SetColour(qRgb(255, 0, 0));
            if (!outline) {
                outline = true;
                firstX = x;
                firstY = y;
                canvas.FillCircle(x, y, 4);
            } else {
                canvas.DrawLine(previousX, previousY, x, y);
            }
            previousX = x;
            previousY = y;
            break;
        case eSECTION:
            if (section && point.number == sectionNumber) {
                canvas.SetColour(qRgb(255, 255, 255));
                canvas.DrawLine(sectionX, sectionY, x, y);
            }
            section = true;
            sectionNumber = point.number;
            sectionX = x;
            sectionY = y;
            break;
        case eBENCHMARK:
        case eMASTER_BENCHMARK: {
            char label[6];
            if (point.number == 0)
                std::snprintf(label, sizeof label, "MB");
            else
                std::snprintf(label, sizeof label, "B%d", point.number);
            canvas.SetColour(qRgb(0, 0, 255));
            canvas.DrawText(label, x, y - 8, 32, 16);
            canvas.SetColour(qRgb(255, 128, 0));
            canvas.FillCircle(x, y, 6);
            break;
        }
        case eSURVEY:
            if (smallPoints) {
                canvas.SetColourIndex(0);
                canvas.FillCircle(x, y, 4);
            }
            break;
        default:
            break;
        }
    }
    if (outline) {
        canvas.SetColour(qRgb(255, 0, 0));
        canvas.DrawLine(previousX, previousY, firstX, firstY);
    }
    canvas.SetLineWidth(1);
}

// Lines every 10 m for 200 m around the vehicle, a metre short of each
// multiple of 10 m of the plane; they turn with the map in heading-up mode.
void CMapView2D::DrawGrid(CRasterCanvas& canvas, const SPose& pose)
{
    if (IsNullPoint(pose.vehicle))
        return;
    const int originEast = TruncInt(pose.vehicle.east) / 10 * 10;
    const int originNorth = TruncInt(pose.vehicle.north) / 10 * 10;
    CMapTransform grid = m_transform;
    grid.Translate(static_cast<float>(originEast), static_cast<float>(originNorth));
    canvas.SetColour(qRgb(102, 153, 0));
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    for (int x = -201; x < 200; x += 10) {
        grid.Map(static_cast<float>(x), -199.0f, x0, y0);
        grid.Map(static_cast<float>(x), 199.0f, x1, y1);
        canvas.DrawLine(x0, y0, x1, y1);
    }
    for (int y = -201; y < 200; y += 10) {
        grid.Map(-199.0f, static_cast<float>(y), x0, y0);
        grid.Map(199.0f, static_cast<float>(y), x1, y1);
        canvas.DrawLine(x0, y0, x1, y1);
    }
}

// The newest hundred logged positions, each a small blue diamond.
void CMapView2D::DrawTrackPoints(CRasterCanvas& canvas)
{
    if (CopyNewestTrackPoints(m_trackPoints, kTrackPointsDrawn, 0) < 0)
        return;
    canvas.SetColour(qRgb(0, 0, 255));
    for (const ENUPoint& point : m_trackPoints) {
        int x = 0;
        int y = 0;
        MapPoint(point.east, point.north, x, y);
        canvas.DrawLine(x + 3, y, x, y + 3);
        canvas.DrawLine(x, y + 3, x - 3, y);
        canvas.DrawLine(x - 3, y, x, y - 3);
        canvas.DrawLine(x, y - 3, x + 3, y);
    }
}

void CMapView2D::DrawLineFeatures(CRasterCanvas& canvas)
{
    // Pattern 5 lays the guidance lines along the field's line features,
    // which then show as swaths.
    if (g_pPreferences && g_pPreferences->m_pattern.Get() == 5)
        return;
    CopyFeatures(EFeatureKind::eLine, m_features);
    for (const SMapFeature& feature : m_features) {
        canvas.SetColour(feature.colour);
        int px = 0;
        int py = 0;
        for (size_t j = 0; j < feature.points.size(); ++j) {
            int x = 0;
            int y = 0;
            MapPoint(feature.points[j].east, feature.points[j].north, x, y);
            if (j > 0) {
                canvas.DrawLine(px, py, x, y);
                if (feature.plotPoints)
                    canvas.DrawCircle(x, y, 2);
            }
            px = x;
            py = y;
        }
    }
}

void CMapView2D::DrawPointFeatures(CRasterCanvas& canvas)
{
    CopyFeatures(EFeatureKind::ePoint, m_features);
    const double scale = m_scale.load();
    for (const SMapFeature& feature : m_features) {
        if (!feature.visible || feature.points.empty())
            continue;
        const int warning = SaturatedPixels(feature.warningRadius * scale);
        const int alarm = SaturatedPixels(feature.alarmRadius * scale);
        int x = 0;
        int y = 0;
        MapPoint(feature.points[0].east, feature.points[0].north, x, y);
        if (alarm < warning && warning > 6) {
            canvas.SetColour(qRgb(255, 128, 0));
            canvas.DrawCircle(x, y, warning);
        }
        if (alarm > 6) {
            canvas.SetColour(qRgb(255, 0, 0));
            canvas.FillCircle(x, y, alarm);
        }
        canvas.SetColour(feature.colour);
        canvas.FillCircle(x, y, 6);
        canvas.SetColour(qRgb(0, 0, 0));
        canvas.DrawCircle(x, y, 6);
    }
}

// The vehicle where the work was paused, at its heading then, a quarter of
// the vehicle's own size, in the icon's first colour.
void CMapView2D::DrawPauseVehicle(CRasterCanvas& canvas, const SViewState& state)
{
    ENUPoint pause = kFPLNullENU;
    double heading = 0.0;
    if (!state.field || !FPL_GetPause(&pause, &heading))
        return;
    CMapTransform icon = m_transform;
    icon.Translate(static_cast<float>(pause.east), static_cast<float>(pause.north));
    icon.Rotate(static_cast<float>(heading));
    icon.Scale(0.25f, 0.25f);
    DrawVectorIcon(m_vehicleIcon.load(), canvas, 0, icon);
    m_frameMarks.pause = DrawnIconRect(m_vehicleIcon.load(), icon);
}

void CMapView2D::DrawPrescription(CRasterCanvas& canvas, const SViewState& state)
{
    if (!state.field)
        return;
    const CPrescriptionStore* store = state.field->GetPrescriptionStore();
    const int channel = PrescriptionChannel(state);
    if (channel < 0)
        return;
    const int count = store->GetCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<const SPrescriptionTraits> zone = store->GetPolygon(i);
        if (!zone || !zone->m_pPoints)
            continue;
        const float rate = zone->Rate(channel);
        if (rate == 0.0f || rate == -1.0f)
            continue;
        if (!zone->Overlaps(m_visible.GetMinX(), m_visible.GetMinY(), m_visible.GetMaxX(), m_visible.GetMaxY()))
            continue;
        const ENUPointVector& outline = *zone->m_pPoints;
        const int n = static_cast<int>(outline.size());
        if (n <= 2)
            continue;
        canvas.SetColour(RateColourIn(rate, state.rateMinimum, state.rateMaximum));
        if (static_cast<int>(m_xs.size()) < n) {
            m_xs.resize(static_cast<size_t>(n));
            m_ys.resize(static_cast<size_t>(n));
        }
        for (int k = 0; k < n; ++k)
            MapPoint(outline[static_cast<size_t>(k)].east, outline[static_cast<size_t>(k)].north, m_xs[k], m_ys[k]);
        if (n > 5 || ClassifyPolygon(n - 1, m_xs.data(), m_ys.data()) != 0)
            canvas.FillPolygon(n, m_xs.data(), m_ys.data());
        else
            canvas.FillConvexPolygon(n - 1, m_xs.data(), m_ys.data());
    }
}

void CMapView2D::CountAndPause()
{
    ++m_coverageDrawn;
    if (m_coverageDrawn % kPolygonsPerPause == 0 && m_sincePause.elapsed() >= kDrawingBetweenPausesMs) {
        CDrawThread::Pause();
        m_sincePause.restart();
    }
}

void CMapView2D::SetCoverageColours(CRasterCanvas& canvas, const CCoverageTheme& theme)
{
    if (theme.IsOverlapMode()) {
        canvas.SetColour(COverlapTheme::kCoveredColour);
        canvas.SetOverlapColour(COverlapTheme::kOverlapColour);
    } else {
        canvas.ClearOverlapColour();
    }
    m_stripColourSet = false;
}

void CMapView2D::DrawCoverage(CRasterCanvas& canvas, const SViewState& state)
{
    const CCoverageTheme& theme = *state.theme;
    CCoverageStore* store = state.layer->GetCoverageStore();
    // Every stored polygon that meets the view is drawn, in the order
    // stored, a page of the query buffer at a time. The margin takes in
    // strips whose whole-metre rectangles end just short of an edge.
    CBoundingRect cull = m_visible;
    cull.Inflate(kCullMargin);
    float transform[9];
    for (int i = 0; i < 9; ++i)
        transform[i] = m_transform.Entry(i);
    const CCoverageRaster::SKey key =
        CCoverageRaster::KeyFor(canvas, transform, cull, store, theme, state.coverageEpoch);
    m_coverageRaster.Begin(key, canvas, *store);

    // The stored polygons go into the kept raster: only those stored since
    // the last frame are drawn when the view has not changed.
    SetCoverageColours(canvas, theme);
    canvas.DrawIntoLayer(m_coverageRaster.Pixels());
    int resume = m_coverageRaster.Resume();
    m_coveragePages = 0;
    for (;;) {
        m_coverageQueryCount = store->Query(cull, m_coverageQuery, kCoverageQueryCapacity, &resume);
        ++m_coveragePages;
        for (int i = 0; i < m_coverageQueryCount; ++i) {
            const CCoveragePolygon* polygon = m_coverageQuery[i];
            DrawCoverageStrip(canvas, *polygon, theme);
            m_coverageRaster.Note(*polygon);
            CountAndPause();
        }
        if (m_coverageQueryCount < kCoverageQueryCapacity)
            break;
    }
    m_coverageRaster.End(resume, *store, canvas);
    canvas.DrawIntoLayer(nullptr);
    canvas.DrawLayer(m_coverageRaster.Pixels());

    // The strips still being recorded grow with every fix: onto the picture.
    SetCoverageColours(canvas, theme);
    state.layer->VisitOpenStrips([&](const CCoveragePolygon& polygon) {
        if (polygon.GetPairCount() > 1)
            DrawCoverageStrip(canvas, polygon, theme);
    });
    canvas.ClearOverlapColour();
}

void CMapView2D::DrawCoverageStrip(CRasterCanvas& canvas, const CCoveragePolygon& polygon, const CCoverageTheme& theme)
{
    const int pairs = polygon.GetPairCount();
    if (pairs < 2)
        return;
    const QRgb rgb = theme.GetColour(polygon);
    // The palette look-up once per colour change, not once per polygon.
    if (!m_stripColourSet || rgb != m_stripRgb || canvas.ColourIndex() != m_stripIndex) {
        m_stripIndex = canvas.SetColour(rgb);
        m_stripRgb = rgb;
        m_stripColourSet = true;
    }
    int xs[4];
    int ys[4];
    // A strip that covers a pixel or two on the screen (the whole-field view
    // of a large field) is filled as one quadrilateral from its first pair
    // to its last: the same pixels at a fraction of the work. Its rectangle
    // tells so before any point is mapped: the points lie within a metre of
    // it, and a turn spreads a w by h metre box over at most w + h metres
    // on either screen axis, so under 2 pixels of reach its points land at
    // most 2 whole pixels apart.
    const CBoundingRect& rect = polygon.GetRect();
    const double reach = (static_cast<double>(rect.Width()) + rect.Height() + 4.0) * m_frameScale;
    if (reach <= 1.9) {
        const ENUPoint firstLeft = polygon.GetLeftPoint(0);
        const ENUPoint firstRight = polygon.GetRightPoint(0);
        const ENUPoint lastLeft = polygon.GetLeftPoint(pairs - 1);
        const ENUPoint lastRight = polygon.GetRightPoint(pairs - 1);
        m_transform.WorldToScreen(firstLeft.east, firstLeft.north, xs[0], ys[0]);
        m_transform.WorldToScreen(firstRight.east, firstRight.north, xs[1], ys[1]);
        m_transform.WorldToScreen(lastRight.east, lastRight.north, xs[2], ys[2]);
        m_transform.WorldToScreen(lastLeft.east, lastLeft.north, xs[3], ys[3]);
        if (ClassifyPolygon(4, xs, ys) == 0)
            canvas.FillConvexPolygon(4, xs, ys);
        else
            canvas.FillPolygon(4, xs, ys);
        return;
    }
    // Map every point once: first points at 2j, second points at 2j + 1.
    const size_t points = static_cast<size_t>(2 * pairs);
    if (m_xs.size() < points) {
        m_xs.resize(points);
        m_ys.resize(points);
    }
    int minX = INT_MAX;
    int maxX = INT_MIN;
    int minY = INT_MAX;
    int maxY = INT_MIN;
    for (int j = 0; j < pairs; ++j) {
        const ENUPoint first = polygon.GetLeftPoint(j);
        const ENUPoint second = polygon.GetRightPoint(j);
        m_transform.WorldToScreen(first.east, first.north, m_xs[2 * j], m_ys[2 * j]);
        m_transform.WorldToScreen(second.east, second.north, m_xs[2 * j + 1], m_ys[2 * j + 1]);
        for (int k = 2 * j; k <= 2 * j + 1; ++k) {
            minX = std::min(minX, m_xs[k]);
            maxX = std::max(maxX, m_xs[k]);
            minY = std::min(minY, m_ys[k]);
            maxY = std::max(maxY, m_ys[k]);
        }
    }
    // Small on the screen after all (a turned strip, or one whose rectangle
    // is wider than its points): one quadrilateral as above.
    const bool tiny = maxX - minX <= 2 && maxY - minY <= 2;
    const int step = tiny ? pairs - 1 : 1;
    for (int j = step; j < pairs; j += step) {
        const int previous = j - step;
        xs[0] = m_xs[2 * previous];
        ys[0] = m_ys[2 * previous];
        xs[1] = m_xs[2 * previous + 1];
        ys[1] = m_ys[2 * previous + 1];
        xs[2] = m_xs[2 * j + 1];
        ys[2] = m_ys[2 * j + 1];
        xs[3] = m_xs[2 * j];
        ys[3] = m_ys[2 * j];
        if (ClassifyPolygon(4, xs, ys) == 0)
            canvas.FillConvexPolygon(4, xs, ys);
        else
            canvas.FillPolygon(4, xs, ys);
    }
}

void CMapView2D::DrawTaggedMarkers(CRasterCanvas& canvas, const SViewState& state)
{
    QMutexLocker guard(m_pMutex);
    if (m_taggedMarkers.empty())
        return;
    const bool freeForm = FPL_GetPattern() == kFreeFormPattern;
    const bool wholeField = state.viewMode == kWholeFieldMode;
    for (const STaggedMarker& marker : m_taggedMarkers) {
        const bool warning = marker.tag[0] == '?';
        const bool shown = freeForm ? (warning && !wholeField) : !(warning && wholeField);
        if (!shown)
            continue;
        int x = 0;
        int y = 0;
        MapPoint(marker.east, marker.north, x, y);
        canvas.SetColour(marker.colour);
        canvas.FillCircle(x, y, 4);
        canvas.SetColourIndex(0);
        canvas.DrawCircle(x, y, 4);
        canvas.DrawText(marker.tag, x + 6, y - 6, 16, 12);
    }
}

void CMapView2D::DrawImplementBar(CRasterCanvas& canvas, const CMapTransform& transform, double width)
{
    const float half = static_cast<float>(width / 2.0);
    const float corners[4][2] = {{-half, -0.5f}, {half, -0.5f}, {half, 0.5f}, {-half, 0.5f}};
    int xs[4];
    int ys[4];
    for (int i = 0; i < 4; ++i)
        transform.Map(corners[i][0], corners[i][1], xs[i], ys[i]);
    // Black as the drawbar: palette entry 0 is no colour at all, and a bar
    // filled with it let the field show through where the implement is.
    canvas.SetColour(qRgb(0, 0, 0));
    canvas.FillConvexPolygon(4, xs, ys);
}

void CMapView2D::DrawImplementChain(CRasterCanvas& canvas, const SPose& pose, const SViewState& state)
{
    const ENUPoint& first = pose.chain[0];
    if (!(first.east > -1e9 && first.east < 1e9))
        return;
    const double barWidth = ApplicationWidth();
    const unsigned char black = canvas.SetColour(qRgb(0, 0, 0));
    ENUPoint previous = pose.vehicle;
    const int step = state.singleChain ? 1 : 2;
    for (int k = 0; k < kChainLength; k += step) {
        ENUPoint point = pose.chain[k];
        if (point.east > 9e9)
            break;
        if (!state.singleChain) {
            const ENUPoint& other = pose.chain[k + 1];
            point = {(point.east + other.east) / 2.0, (point.north + other.north) / 2.0,
                     (point.up + other.up) / 2.0};
        }
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        MapPoint(point.east, point.north, x0, y0);
        MapPoint(previous.east, previous.north, x1, y1);
        canvas.SetColourIndex(black);
        canvas.SetLineWidth(3);
        canvas.DrawLine(x0, y0, x1, y1);
        canvas.SetLineWidth(1);
        CMapTransform bar = m_transform;
        bar.Translate(static_cast<float>(point.east), static_cast<float>(point.north));
        bar.Rotate(static_cast<float>(pose.implementHeading));
        DrawImplementBar(canvas, bar, barWidth);
        previous = point;
    }
}

void CMapView2D::DrawVehicle(CRasterCanvas& canvas, const SPose& pose, const SViewState& state)
{
    CMapTransform icon = m_transform;
    icon.Translate(static_cast<float>(pose.vehicle.east), static_cast<float>(pose.vehicle.north));
    icon.Rotate(static_cast<float>(pose.vehicleHeading));
    if (state.options & eFixedSizeVehicle) {
        const float scale = m_scale.load();
        icon.Scale(2.0f / scale, 2.0f / scale);
    }
    icon.Scale(0.25f, 0.25f);
    DrawVectorIcon(m_vehicleIcon.load(), canvas, m_vehicleColour.load(), icon);
    m_frameMarks.vehicle = DrawnIconRect(m_vehicleIcon.load(), icon);
}
