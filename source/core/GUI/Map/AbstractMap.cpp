/*
 * Holds what a map renderer draws from and lets other threads change it while frames are made.
 * Three locks divide the state: m_pMutex guards tagged markers and image overlays, m_poseMutex
 * positions and headings, and m_stateMutex the field, layer, theme, options and rate range.
 * Drawing code takes copies through TakePose and TakeViewState instead of holding a lock for a
 * whole frame. Redraws are requested here only after the locks are released. Two process-wide
 * sources, for features and prescription channels, have locks of their own.
 */
#include "core/GUI/Map/AbstractMap.h"

#include "core/Field/Field.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "utilities/ProgramLog.h"

#include <cmath>
#include <cstring>

namespace {

// A heading change smaller than this (2 degrees) is not worth a new picture.
const double kHeadingThreshold = 0.03490658503988;

// The prescription rate ramp, lowest rate first.
const QRgb kRateRamp[10] = {
    qRgb(51, 255, 255), qRgb(51, 204, 255), qRgb(51, 153, 255), qRgb(51, 102, 255), qRgb(51, 51, 255),
    qRgb(51, 0, 255),   qRgb(102, 0, 255),  qRgb(153, 0, 255),  qRgb(204, 0, 255),  qRgb(255, 0, 255),
};

bool IsNullValue(double value)
{
    return value == kFPLNullDouble;
}

} // namespace

namespace {

// Held during the whole copy in CopyFeatures, so once SetFeatureSource(nullptr) returns no copy is
// still using the old source. The pointer is not owned.
QMutex s_featureSourceMutex;
const CMapFeatureSource* s_featureSource = nullptr;

// Held while the source answers, so the plugin that installed it can take it
// away without a frame still calling into it.
QMutex s_channelSourceMutex;
std::function<int(int)> s_channelSource;

} // namespace

void CAbstractMap::SetFeatureSource(const CMapFeatureSource* source)
{
    QMutexLocker guard(&s_featureSourceMutex);
    s_featureSource = source;
}

void CAbstractMap::SetPrescriptionChannelSource(std::function<int(int layerIndex)> source)
{
    QMutexLocker guard(&s_channelSourceMutex);
    s_channelSource = std::move(source);
}

// Gives 0 when no source is installed, and -1 when there is a source but the state has no layer.
// The source runs under a non-recursive lock, so it must not call SetPrescriptionChannelSource
// itself.
int CAbstractMap::PrescriptionChannel(const SViewState& state)
{
    QMutexLocker guard(&s_channelSourceMutex);
    if (!s_channelSource)
        return 0;
    return state.layer ? s_channelSource(state.layer->GetIndex()) : -1;
}

void CAbstractMap::CopyFeatures(EFeatureKind kind, std::vector<SMapFeature>& out)
{
    QMutexLocker guard(&s_featureSourceMutex);
    // Clearing out keeps a caller that reuses its vector from drawing the features of a source
    // that has gone.
    if (!s_featureSource) {
        out.clear();
        return;
    }
    switch (kind) {
    case EFeatureKind::ePoint:
        s_featureSource->PointFeatures(out);
        break;
    case EFeatureKind::eLine:
        s_featureSource->LineFeatures(out);
        break;
    case EFeatureKind::eArea:
        s_featureSource->AreaFeatures(out);
        break;
    }
}

CAbstractMap::CAbstractMap(QObject* parent, CMapWidget* mapWidget)
    : QObject(parent), m_pMutex(new QMutex), m_pMapWidget(mapWidget), m_pTheme(DefaultCoverageTheme())
{
    m_taggedMarkers.reserve(5);
    // Null points mark positions not yet known. The view centre starts at the origin instead, so
    // it is a usable point from the start.
    m_pose.vehicle = kFPLNullENU;
    for (ENUPoint& point : m_pose.chain)
        point = kFPLNullENU;
    m_pose.viewCentre = {0.0, 0.0, 0.0};
    m_pose.vehicleHeading = 0.0;
    m_pose.implementHeading = 0.0;
    for (CCoveragePolygon*& entry : m_coverageQuery)
        entry = nullptr;
    if (mapWidget)
        mapWidget->SetRenderer(this);
}

CAbstractMap::~CAbstractMap()
{
    // A widget must not keep drawing through a renderer that is gone.
    CMapWidget* widget = m_pMapWidget.data();
    // The widget may have been given another renderer since; that one must stay.
    if (widget && widget->Renderer() == this)
        widget->SetRenderer(nullptr);
    delete m_pMutex;
}

void CAbstractMap::SetViewMode(int mode)
{
    m_viewMode.store(mode);
    Update();
}

void CAbstractMap::SetMapWidget(CMapWidget* mapWidget)
{
    m_pMapWidget = mapWidget;
    if (mapWidget)
        mapWidget->SetRenderer(this);
}

CMapWidget* CAbstractMap::MapWidget() const
{
    return m_pMapWidget.data();
}

CField* CAbstractMap::Field() const
{
    QMutexLocker guard(&m_stateMutex);
    return m_pField;
}

// Starts a field afresh: old markers go, and the coverage layer becomes layer 0 of the logging
// thread, or null when there is no such thread.
void CAbstractMap::SetField(CField* field)
{
    ClearMarkers();
    {
        // The field is stored first because SetCoverageLayer reads it for the rate range, and the
        // lock is released because that method takes it again.
        QMutexLocker guard(&m_stateMutex);
        m_pField = field;
    }
    CCoverageLoggingThread* coverage = CCoverageLoggingThread::GetInstance();
    SetCoverageLayer(coverage ? coverage->GetLayer(0) : nullptr);
    RequestRedraw();
}

void CAbstractMap::SetCoverageLayer(CCoverageLayer* layer)
{
    CField* field = nullptr;
    {
        QMutexLocker guard(&m_stateMutex);
        field = m_pField;
    }
    // The rate range asks the plugins for the layer's channel: not under the
    // map's lock, which the plugins' theme lists take in their turn.
    double minimum = 0.0;
    double maximum = 0.0;
    if (layer && field)
        field->GetPrescriptionStore()->GetRateRange(layer->GetIndex(), minimum, maximum);
    // Layer, epoch and range change under one lock, so TakeViewState cannot pair a new layer with
    // the old range. Without a layer or field the range is 0 .. 0, which RateColourIn maps to the
    // lowest colour.
    QMutexLocker guard(&m_stateMutex);
    m_pLayer = layer;
    ++m_coverageEpoch;
    m_rateMinimum = minimum;
    m_rateMaximum = maximum;
}

CCoverageLayer* CAbstractMap::CoverageLayer() const
{
    QMutexLocker guard(&m_stateMutex);
    return m_pLayer;
}

void CAbstractMap::SetTheme(std::shared_ptr<CCoverageTheme> theme)
{
    QMutexLocker guard(&m_stateMutex);
    m_pTheme = std::move(theme);
    // The epoch counts changes of layer or theme, so comparing it with that of an earlier view
    // state tells whether either was set in between.
    ++m_coverageEpoch;
}

std::shared_ptr<CCoverageTheme> CAbstractMap::Theme() const
{
    QMutexLocker guard(&m_stateMutex);
    // The shared pointer keeps the theme alive for the caller even if SetTheme replaces it
    // meanwhile.
    return m_pTheme;
}

void CAbstractMap::SetSingleChain(bool single)
{
    QMutexLocker guard(&m_stateMutex);
    m_singleChain = single;
}

void CAbstractMap::SetOption(std::uint32_t bits, bool on)
{
    QMutexLocker guard(&m_stateMutex);
    if (on)
        m_options |= bits;
    else
        m_options &= ~bits;
}

bool CAbstractMap::TestOption(std::uint32_t bits) const
{
    QMutexLocker guard(&m_stateMutex);
    // True only if all the given bits are on: with options 0x2, asking for 0x6 gives false.
    return (m_options & bits) == bits;
}

void CAbstractMap::ClearMarkers()
{
    {
        QMutexLocker guard(m_pMutex);
        m_taggedMarkers.clear();
        m_imageOverlays.clear();
    }
    // Called after m_pMutex is released, so the marker and pose locks are not nested.
    ClearChain();
}

void CAbstractMap::ClearChain()
{
    QMutexLocker guard(&m_poseMutex);
    // Starts at 1 because chain[0] is the implement's position, which SetVehiclePose keeps up to
    // date.
    for (int k = 1; k < kChainLength; ++k)
        m_pose.chain[k] = kFPLNullENU;
}

void CAbstractMap::ClearTaggedMarkers()
{
    QMutexLocker guard(m_pMutex);
    m_taggedMarkers.clear();
}

void CAbstractMap::AddTaggedMarker(double east, double north, const QString& tag, QRgb colour)
{
    STaggedMarker marker;
    const QByteArray text = tag.toLatin1();
    if (!(static_cast<int>(sizeof(marker.tag) / sizeof(marker.tag[0])) > static_cast<int>(std::strlen(text.constData()))))
        PelvanAssertFailed("((int)(sizeof(marker.tag) / sizeof(marker.tag[0]))) > strlen(tag)", __FILE__, __LINE__);
    // A longer tag keeps its first 8 characters.
    std::memset(marker.tag, 0, sizeof(marker.tag));
    // Copying one byte less than the array, after the memset, leaves a terminating zero for the
    // strcmp in RemoveTaggedMarker.
    std::strncpy(marker.tag, text.constData(), sizeof(marker.tag) - 1);
    marker.east = east;
    marker.north = north;
    marker.colour = colour;
    QMutexLocker guard(m_pMutex);
    m_taggedMarkers.push_back(marker);
}

// Removes the first marker with this tag; later ones with the same tag stay. Returning straight
// after erase matters, as the iterator is no longer valid. An unknown tag changes nothing.
void CAbstractMap::RemoveTaggedMarker(const QString& tag)
{
    const QByteArray text = tag.toLatin1();
    QMutexLocker guard(m_pMutex);
    for (auto it = m_taggedMarkers.begin(); it != m_taggedMarkers.end(); ++it) {
        if (std::strcmp(it->tag, text.constData()) == 0) {
            m_taggedMarkers.erase(it);
            return;
        }
    }
}

void CAbstractMap::RemoveTaggedMarkerAt(double east, double north)
{
    QMutexLocker guard(m_pMutex);
    for (auto it = m_taggedMarkers.begin(); it != m_taggedMarkers.end(); ++it) {
        // Exact comparison: the caller must pass the very coordinates given to AddTaggedMarker,
        // not recomputed ones.
        if (it->east == east && it->north == north) {
            m_taggedMarkers.erase(it);
            return;
        }
    }
}

void CAbstractMap::AddImageOverlay(double east, double north, double pixelSize, double rotation, const QImage& image)
{
    QMutexLocker guard(m_pMutex);
    m_imageOverlays.push_back({east, north, pixelSize, rotation, image});
}

std::vector<STaggedMarker> CAbstractMap::TaggedMarkers() const
{
    QMutexLocker guard(m_pMutex);
    return m_taggedMarkers;
}

int CAbstractMap::NumImageOverlays() const
{
    QMutexLocker guard(m_pMutex);
    return static_cast<int>(m_imageOverlays.size());
}

void CAbstractMap::SetVehiclePose(ENUPoint vehicle, ENUPoint implement)
{
    // In view mode 4 the centre does not follow the vehicle and stays where SetViewCentre or an
    // earlier pose put it.
    const bool follow = m_viewMode.load() != 4;
    {
        QMutexLocker guard(&m_poseMutex);
        m_pose.vehicle = vehicle;
        m_pose.chain[0] = implement;
        if (follow)
            m_pose.viewCentre = vehicle;
    }
    RequestRedraw();
}

void CAbstractMap::SetHeadings(double vehicleHeading, double implementHeading)
{
    bool taken = false;
    {
        QMutexLocker guard(&m_poseMutex);
        // Measured against the last heading taken, not the last one offered, so a slow turn still
        // gets through: of two steps of 1.5 degrees the first is dropped and the second, now 3
        // degrees off, is taken. A null heading leaves the stored one alone. Nothing is wrapped,
        // so a jump from 6.28 to 0.01 counts as a large change.
        if (!IsNullValue(vehicleHeading) && std::fabs(vehicleHeading - m_pose.vehicleHeading) > kHeadingThreshold) {
            m_pose.vehicleHeading = vehicleHeading;
            taken = true;
        }
        if (!IsNullValue(implementHeading) &&
            std::fabs(implementHeading - m_pose.implementHeading) > kHeadingThreshold) {
            m_pose.implementHeading = implementHeading;
            taken = true;
        }
    }
    if (taken)
        RequestRedraw();
}

// Markers are numbered from 1 and stored from 0, so marker 1 shares chain[0] with the implement
// position of SetVehiclePose.
void CAbstractMap::SetMarker(int number, ENUPoint point)
{
    if (!((number > 0) && (number < 10))) {
        PelvanAssertFailed("(number > 0) && (number < 10)", __FILE__, __LINE__);
        return;
    }
    {
        QMutexLocker guard(&m_poseMutex);
        m_pose.chain[number - 1] = point;
    }
    RequestRedraw();
}

// Takes m_stateMutex through RateRange; code that already has a range can call RateColourIn, which
// takes no lock.
QRgb CAbstractMap::RateColour(double rate) const
{
    double minimum = 0.0;
    double maximum = 0.0;
    RateRange(minimum, maximum);
    return RateColourIn(rate, minimum, maximum);
}

QRgb CAbstractMap::RateColourIn(double rate, double minimum, double maximum)
{
    const double span = maximum - minimum;
    // An empty or non-finite range gives t = 0, which also avoids dividing by zero.
    double t = (span != 0.0 && std::isfinite(span)) ? (rate - minimum) / span : 0.0;
    if (!(t >= 0.0)) // below the range or not a number
        t = 0.0;
    if (t > 1.0)
        t = 1.0;
    // Rounds to the nearest of the ten colours: in a range 0 .. 200 a rate of 50 gives t = 0.25
    // and 2.75, so index 2; 200 gives 9.5, so index 9. The limits on t above keep the index inside
    // the ramp.
    const int index = static_cast<int>(9.0 * t + 0.5);
    return kRateRamp[index];
}

// Gives a point on the curve between points 1 and 2: t = 0 is point 1 and t = 1 is point 2. Points
// 0 and 3 only shape the slopes, each half the difference of the neighbours on either side. For xs
// = 0, 0, 1, 0 and t = 0.5, x is 0.5 + 0.125 * 0.5 = 0.5625.
void CAbstractMap::CatmullRom(float t, const float xs[4], const float ys[4], float& x, float& y)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h01 = -2.0f * t3 + 3.0f * t2;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h11 = t3 - t2;
    x = xs[1] * h00 + xs[2] * h01 + h10 * (xs[2] - xs[0]) * 0.5f + h11 * (xs[3] - xs[1]) * 0.5f;
    y = ys[1] * h00 + ys[2] * h01 + h10 * (ys[2] - ys[0]) * 0.5f + h11 * (ys[3] - ys[1]) * 0.5f;
}

ENUPoint CAbstractMap::VehiclePosition() const
{
    QMutexLocker guard(&m_poseMutex);
    return m_pose.vehicle;
}

ENUPoint CAbstractMap::ChainPoint(int k) const
{
    // An index outside the chain gives the same null point as an unset entry, so callers need one
    // test for both.
    if (k < 0 || k >= kChainLength)
        return kFPLNullENU;
    QMutexLocker guard(&m_poseMutex);
    return m_pose.chain[k];
}

ENUPoint CAbstractMap::ViewCentre() const
{
    QMutexLocker guard(&m_poseMutex);
    return m_pose.viewCentre;
}

double CAbstractMap::VehicleHeading() const
{
    QMutexLocker guard(&m_poseMutex);
    return m_pose.vehicleHeading;
}

double CAbstractMap::ImplementHeading() const
{
    QMutexLocker guard(&m_poseMutex);
    return m_pose.implementHeading;
}

void CAbstractMap::RateRange(double& minimum, double& maximum) const
{
    QMutexLocker guard(&m_stateMutex);
    minimum = m_rateMinimum;
    maximum = m_rateMaximum;
}

// One copy under one lock: reading position and heading through separate getters could mix values
// from before and after a SetPoseDirect.
CAbstractMap::SPose CAbstractMap::TakePose() const
{
    QMutexLocker guard(&m_poseMutex);
    return m_pose;
}

CAbstractMap::SViewState CAbstractMap::TakeViewState() const
{
    QMutexLocker guard(&m_stateMutex);
    // The values fill SViewState by position, so their order must match its members.
    return {m_viewMode.load(), m_options,      m_singleChain,  m_pField,       m_pLayer,
            m_pTheme,          m_rateMinimum, m_rateMaximum, m_coverageEpoch};
}

void CAbstractMap::SetViewCentre(const ENUPoint& centre)
{
    QMutexLocker guard(&m_poseMutex);
    m_pose.viewCentre = centre;
}

// Sets the pose without the heading threshold or null checks of SetHeadings. It neither moves the
// view centre nor asks for a redraw.
void CAbstractMap::SetPoseDirect(const ENUPoint& vehicle, const ENUPoint& implement, double vehicleHeading,
                                 double implementHeading)
{
    QMutexLocker guard(&m_poseMutex);
    m_pose.vehicle = vehicle;
    m_pose.chain[0] = implement;
    m_pose.vehicleHeading = vehicleHeading;
    m_pose.implementHeading = implementHeading;
}

// Fills out newest first, with at most max points. Returns how many buffer entries were passed,
// counted from the end and including skip and null points, or -1 when there is no buffer. With 10
// entries, the last 3 null, max 2 and skip 0, it passes 5 and returns 5; given as the next skip, 5
// continues with older points as long as the buffer has not changed.
int CAbstractMap::CopyNewestTrackPoints(std::vector<ENUPoint>& out, int max, int skip)
{
    out.clear();
    QMutexLocker guard(&g_TrackLock);
    if (!g_pTrackPoints)
        return -1;
    const std::vector<ENUPoint>& points = *g_pTrackPoints;
    const int count = static_cast<int>(points.size());
    // A negative skip counts as 0. A skip at or past the count leaves out empty and is returned as
    // it is.
    int walked = std::max(skip, 0);
    // The buffer grows in steps and its unfilled tail holds null points, so
    // the walk from the end passes those first.
    while (walked < count && static_cast<int>(out.size()) < max) {
        const ENUPoint& point = points[static_cast<size_t>(count - 1 - walked)];
        ++walked;
        if (point.east == kFPLNullDouble || point.north == kFPLNullDouble)
            continue;
        out.push_back(point);
    }
    return walked;
}
