/*
 * Turns the vehicle's pose into a smoothly moving camera and paints the map through it in
 * perspective. Update eases position and yaw and has LookAt rebuild the view matrix; Combine
 * multiplies it with the projection into m_combined, through which Project maps world points to a
 * pixel and a depth. The drawing helpers clip on that depth, gather pixels in the shared m_xs and
 * m_ys, and send them to m_canvas, which Render has to set first. Because those buffers are
 * reused, a polygon must be filled before the next one is built.
 */
#include "core/GUI/Map/MapView3D.h"

#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "utilities/Geometry.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

const float CMapView3D::kViewModeZoom[CMapView3D::kNumViewModes] = {0.8f, 1.0f, 2.0f, 4.0f, 8.0f};
const QRgb CMapView3D::kSkyColour = qRgb(192, 208, 255);
const QRgb CMapView3D::kGroundColour = qRgb(153, 204, 0);
const QRgb CMapView3D::kArrowColours[3][3] = {
    {qRgb(255, 0, 0), qRgb(204, 0, 0), qRgb(102, 0, 0)},
    {qRgb(255, 153, 0), qRgb(204, 102, 0), qRgb(102, 51, 0)},
    {qRgb(0, 255, 0), qRgb(0, 204, 0), qRgb(0, 102, 0)},
};

namespace {

const float kPi = 3.14159265358979f;
const float kLead = 30.0f;
const float kBehind = 50.0f;
const float kAbove = 20.0f;
// Compared with the sum of the absolute errors on the three axes, not with a straight-line
// distance.
const float kSnapDistance = 1000.0f;
// The share of the remaining error that is closed per Update call, not per second, so the camera's
// speed depends on how often Update runs.
const float kEase = 0.3f;
const int kRingPoints = 20;
const std::int32_t kSolid = -1;
const double kUnsetLimit = 1e9;

// Guards s_implementSource, which is shared by all views.
QMutex s_sourceMutex;
std::function<const CImplement*()> s_implementSource;

// Sine and cosine of 20 directions 18 degrees apart, worked out once at start-up so that discs
// need no trigonometry while drawing.
struct SRingTable
{
    float sine[kRingPoints];
    float cosine[kRingPoints];
    SRingTable()
    {
        for (int i = 0; i < kRingPoints; ++i) {
            sine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kRingPoints));
            cosine[i] = static_cast<float>(std::cos(2.0 * M_PI * i / kRingPoints));
        }
    }
};
const SRingTable s_ring;

// Truncation toward zero, saturated; NaN gives 0.
int Trunc(float v)
{
    // NaN is the one value unequal to itself. It and the out-of-range values are handled before
    // the cast, because converting them to int is undefined.
    if (!(v == v))
        return 0;
    if (v >= static_cast<float>(CMapTransform::kScreenLimit))
        return CMapTransform::kScreenLimit;
    if (v <= -static_cast<float>(CMapTransform::kScreenLimit))
        return -CMapTransform::kScreenLimit;
    return static_cast<int>(v);
}

int Round(float v)
{
    return CMapTransform::RoundToPixel(v);
}

bool ValidEast(double east)
{
    // Both comparisons are false for NaN, so NaN counts as unset too.
    return east > -kUnsetLimit && east < kUnsetLimit;
}

void Identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Matrices are stored by rows, with element (i, j) at 4 * i + j. The result is built in a local
// array, so out may be the same matrix as a or b.
void Product(const float a[16], const float b[16], float out[16])
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::memcpy(out, r, sizeof(r));
}

// Multiplies m by a translation on the right, which changes just the last column. The shift
// therefore applies to a point before the rotation already in m.
void Translate(float m[16], float tx, float ty, float tz)
{
    for (int i = 0; i < 4; ++i)
        m[4 * i + 3] += m[4 * i] * tx + m[4 * i + 1] * ty + m[4 * i + 2] * tz;
}

// A zero or non-finite vector is left as it is. Otherwise the length comes out close to 1 rather
// than exact, because the inverse root is an estimate.
void Normalise(float v[3])
{
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(q > 0.0f) || !std::isfinite(q))
        return;
    const float k = CMapView3D::FastInverseSqrt(q);
    v[0] *= k;
    v[1] *= k;
    v[2] *= k;
}

// out must not be a or b, since its components are written while the inputs are still being read.
// North crossed with up gives east, which is how LookAt finds the camera's right.
void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

QMutex& CMapView3D::SourceMutex()
{
    return s_sourceMutex;
}

const CImplement* CMapView3D::Implement()
{
    // Calling an empty std::function throws, so an unset source is answered with null, which
    // callers have to expect.
    return s_implementSource ? s_implementSource() : nullptr;
}

// Brings an angle into one turn from 0 to 2 pi. For -pi/2, turns is -0.25 and its floor -1,
// leaving 0.75 of a turn, or 3 pi/2. NaN and infinity give 0.
float CMapView3D::WrapRadians(float a)
{
    const double turns = a / (2.0 * M_PI);
    const double wrapped = (turns - std::floor(turns)) * 2.0 * M_PI;
    return std::isfinite(wrapped) ? static_cast<float>(wrapped) : 0.0f;
}

// The signed shorter turn from a to b. From 350 to 10 degrees the plain difference is -340, which
// becomes +20, so the camera does not swing the long way round.
float CMapView3D::AngleDifference(float a, float b)
{
    float d = WrapRadians(b) - WrapRadians(a);
    if (d > kPi)
        d -= 2.0f * kPi;
    else if (d < -kPi)
        d += 2.0f * kPi;
    return d;
}

float CMapView3D::SanitiseCoordinate(float v)
{
    if (!(v == v) || std::fabs(v) > 1e9f)
        return 0.0f;
    return v;
}

// One Newton step refines a first guess taken from the float's bits; for 4 it returns about 0.499.
// x must be positive and finite, as Normalise ensures.
float CMapView3D::FastInverseSqrt(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = 1597463007u - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - 0.5f * x * y * y);
}

// m_viewRadiusSquared is computed from m_viewRadius. Members are initialised in the order of their
// declaration, so the radius must stay declared first.
CMapView3D::CMapView3D(QObject* parent, CMapWidget* mapWidget)
    : CAbstractMap(parent, mapWidget),
      m_zoom(kViewModeZoom[1]),
      m_viewRadius(static_cast<float>(std::sqrt(480.0 * 480.0 + 480.0 * 480.0) / 2.0)),
      m_viewRadiusSquared(m_viewRadius * m_viewRadius)
{
    SetPoseDirect({0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 0.0);
    std::memset(m_screenMarkers, 0, sizeof(m_screenMarkers));
    // SetPerspective ends in Combine, which reads m_view, so the view matrix needs a defined value
    // before that call.
    Identity(m_view);
    SetPerspective(70.0, 1.0, 10.0, 100000.0);
    const float eye[3] = {m_camera[0], m_camera[1] - kBehind * m_zoom, kAbove * m_zoom};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    LookAt(eye, centre);
    m_xs.reserve(1000);
    m_ys.reserve(1000);
    m_projected.reserve(1000);
    if (mapWidget)
        SetViewport(mapWidget->width(), mapWidget->height());
}

CMapView3D::~CMapView3D() = default;

void CMapView3D::SetImplementSource(std::function<const CImplement*()> source)
{
    QMutexLocker guard(&s_sourceMutex);
    s_implementSource = std::move(source);
}

void CMapView3D::SetViewport(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
}

// Copies the three values under the lock, so they belong to the same camera step. The mutex is not
// recursive: a caller that already holds it would block for ever.
void CMapView3D::Camera(float out[3]) const
{
    QMutexLocker guard(&m_cameraMutex);
    out[0] = m_camera[0];
    out[1] = m_camera[1];
    out[2] = m_camera[2];
}

void CMapView3D::SetPerspective(double fov, double aspect, double nearPlane, double farPlane)
{
    Identity(m_projection);
    const double a = fov / 2.0 * M_PI / 180.0;
    const double s = std::sin(a);
    // These inputs would divide by zero. The projection then stays the identity and m_combined is
    // not rebuilt.
    if (farPlane - nearPlane == 0.0 || s == 0.0 || aspect == 0.0)
        return;
    const double c = std::cos(a) / s;
    m_projection[0] = static_cast<float>(c / aspect);
    m_projection[5] = static_cast<float>(c);
    // Maps the near plane to -1 and the far plane to 1 after the division by W. The -1 in the last
    // row makes W the distance ahead of the camera, so W is negative behind it.
    m_projection[10] = static_cast<float>(-(farPlane + nearPlane) / (farPlane - nearPlane));
    m_projection[11] = static_cast<float>(-2.0 * nearPlane * farPlane / (farPlane - nearPlane));
    m_projection[14] = -1.0f;
    m_projection[15] = 0.0f;
    Combine();
}

// Builds the camera's axes as right, up and backward. The eye must not stand straight above the
// centre: the view direction would be parallel to up, and the cross product would give no right
// axis.
void CMapView3D::LookAt(const float eye[3], const float centre[3])
{
    float f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    Normalise(f);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float s[3];
    Cross(f, up, s);
    Normalise(s);
    float u[3];
    Cross(s, f, u);
    Identity(m_view);
    for (int j = 0; j < 3; ++j) {
        m_view[j] = s[j];
        m_view[4 + j] = u[j];
        m_view[8 + j] = -f[j];
    }
    // The shift follows the rotation because Translate multiplies on the right; world points are
    // thus moved to the eye first and then turned.
    Translate(m_view, -eye[0], -eye[1], -eye[2]);
    Combine();
}

void CMapView3D::Combine()
{
    Product(m_projection, m_view, m_combined);
}

void CMapView3D::SetViewMode(int mode)
{
    // An unknown mode keeps the present zoom but is still passed to the base class. The camera
    // does not jump to a new zoom here, as Update eases towards it.
    if (mode >= 0 && mode < kNumViewModes)
        m_zoom = kViewModeZoom[mode];
    CAbstractMap::SetViewMode(mode);
}

void CMapView3D::SetCoverageVisible(bool visible)
{
    m_coverageVisible = visible;
    RequestRedraw();
}

void CMapView3D::SetSteeringState(int state)
{
    // Clamped before the comparison, so a state of 5 after 2 counts as no change, and the stored
    // value is a valid row of kArrowColours.
    const int row = std::clamp(state, 0, 2);
    // A report that changes nothing (the controller repeats its state several
    // times a second) draws nothing; a change shows at once, also while no
    // fix moves the map.
    if (m_steeringState.exchange(row) == row)
        return;
    RequestRedraw();
    if (CMapWidget* widget = MapWidget())
        widget->update();
}

void CMapView3D::Update()
{
    // Waiting here would stall the caller for the rest of a frame. The lock is released by hand
    // further down, so an early return added in between must unlock it as well.
    if (!m_cameraMutex.tryLock())
        return;
    const SPose pose = TakePose();
    // The first chain point is followed when it is set, otherwise the vehicle; the heading comes
    // from the vehicle in both cases.
    const ENUPoint& followed = ValidEast(pose.chain[0].east) ? pose.chain[0] : pose.vehicle;
    const float fe = SanitiseCoordinate(static_cast<float>(followed.east));
    const float fn = SanitiseCoordinate(static_cast<float>(followed.north));
    const float h = static_cast<float>(std::isfinite(pose.vehicleHeading) ? pose.vehicleHeading : 0.0);

    m_camera[0] = SanitiseCoordinate(m_camera[0]);
    m_camera[1] = SanitiseCoordinate(m_camera[1]);
    m_cameraVelocity[0] = SanitiseCoordinate(m_cameraVelocity[0]);
    m_cameraVelocity[1] = SanitiseCoordinate(m_cameraVelocity[1]);
    // Height and turn are never fed from outside, but a damaged value must
    // not stay for ever either.
    m_camera[2] = SanitiseCoordinate(m_camera[2]);
    m_cameraVelocity[2] = SanitiseCoordinate(m_cameraVelocity[2]);
    if (!std::isfinite(m_yawRate))
        m_yawRate = 0.0f;
    // Applies the velocity found by the previous call; the one computed below takes effect on the
    // next.
    for (int k = 0; k < 3; ++k)
        m_camera[k] += m_cameraVelocity[k];
    m_yaw = WrapRadians(m_yaw + m_yawRate);

    const float leadEast = kLead * std::sin(h);
    const float leadNorth = kLead * std::cos(h);
    // The wanted place is kBehind times the zoom back along the camera's own yaw, not the
    // vehicle's heading, so in a turn the camera swings round as the yaw catches up.
    float error[3] = {fe - kBehind * m_zoom * std::cos(m_yaw) - m_camera[0],
                      fn - kBehind * m_zoom * std::sin(m_yaw) - m_camera[1], kAbove * m_zoom - m_camera[2]};
    // After a large jump in position the camera is put right above the followed point instead of
    // flying there. With the errors cleared, the lead alone starts it moving again.
    if (std::fabs(error[0]) + std::fabs(error[1]) + std::fabs(error[2]) > kSnapDistance) {
        m_camera[0] = fe;
        m_camera[1] = fn;
        m_camera[2] = kAbove * m_zoom;
        error[0] = error[1] = error[2] = 0.0f;
        m_cameraVelocity[0] = m_cameraVelocity[1] = m_cameraVelocity[2] = 0.0f;
        m_yawRate = 0.0f;
    }
    // The lead shifts the point of rest forward by 30 m. At zoom 1 a standing vehicle ends up 20 m
    // ahead of the camera; at a steady 3 m per step the camera lags another 10 m, making 30 m.
    error[0] += leadEast;
    error[1] += leadNorth;
    for (int k = 0; k < 3; ++k)
        m_cameraVelocity[k] = kEase * error[k];
    // Yaw runs counterclockwise from east and heading clockwise from north, hence pi/2 - h:
    // heading east, h = pi/2, gives yaw 0.
    m_yawRate = kEase * AngleDifference(m_yaw, kPi / 2.0f - h);
    const float centre[3] = {fe + leadEast, fn + leadNorth, 0.0f};
    LookAt(m_camera, centre);
    // The request comes before the widget update because Render returns at once when no redraw is
    // pending.
    RequestRedraw();
    m_cameraMutex.unlock();
    if (CMapWidget* widget = MapWidget())
        widget->update();
}

// Applies m_combined, divides by W and maps -1..1 to the viewport; y is negated because screen
// rows grow downwards. With a width of 480, X / W = 0 lands at 240.
bool CMapView3D::Project(float x, float y, float z, SProjected& out) const
{
    const float* m = m_combined;
    const float X = m[0] * x + m[1] * y + m[2] * z + m[3];
    const float Y = m[4] * x + m[5] * y + m[6] * z + m[7];
    const float Z = m[8] * x + m[9] * y + m[10] * z + m[11];
    const float W = m[12] * x + m[13] * y + m[14] * z + m[15];
    if (W == 0.0f || !(W == W))
        return false;
    out.x = (X / W * 0.5f + 0.5f) * static_cast<float>(m_width);
    out.y = (-0.5f * Y / W + 0.5f) * static_cast<float>(m_height);
    out.depth = Z / W * 0.5f + 0.5f;
    // NaN would fail the depth comparisons in either direction, so it is turned into a depth that
    // counts as hidden.
    if (!(out.depth == out.depth))
        out.depth = 2.0f;
    return true;
}

namespace {
// A point with no projection counts as behind the camera.
SProjected Behind()
{
    return {0.0f, 0.0f, 2.0f};
}
} // namespace

// Behind the camera the projection is mirrored, so the hidden end is carried past the visible one
// along the same screen line to depth -1, about 5 m ahead with the planes set here. With depths
// 1.5 and 0.5 and x of 60 and 100, t is -1.5 and the hidden end moves to x = 160.
bool CMapView3D::ClipToDepth(SProjected& p1, SProjected& p2)
{
    if (p1.depth > 1.0f && p2.depth < 1.0f) {
        const float t = (p2.depth + 1.0f) / (p2.depth - p1.depth);
        p1 = {p2.x + (p1.x - p2.x) * t, p2.y + (p1.y - p2.y) * t, p2.depth + (p1.depth - p2.depth) * t};
    } else if (p1.depth < 1.0f && p2.depth > 1.0f) {
        const float t = (p1.depth + 1.0f) / (p1.depth - p2.depth);
        p2 = {p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t, p1.depth + (p2.depth - p1.depth) * t};
    }
    // A mixed pair has been clipped by now, so this rejects the segments with both ends hidden.
    return p1.depth <= 1.0f;
}

// Measured on the ground, without the camera's height. It stays squared, so compare it with
// squared limits.
float CMapView3D::CameraDistanceSquared(float x, float y) const
{
    const float dx = m_camera[0] - x;
    const float dy = m_camera[1] - y;
    return dx * dx + dy * dy;
}

// Takes a ground point 10 km ahead as the horizon. The row may lie outside the picture, so the
// caller clamps it.
int CMapView3D::HorizonRow() const
{
    SProjected p;
    if (!Project(m_camera[0] + 10000.0f * std::cos(m_yaw), m_camera[1] + 10000.0f * std::sin(m_yaw), 0.0f, p))
        return 0;
    return Trunc(p.y);
}

void CMapView3D::DrawLine3D(float ax, float ay, float az, float bx, float by, float bz)
{
    SProjected a;
    SProjected b;
    if (!Project(ax, ay, az, a))
        a = Behind();
    if (!Project(bx, by, bz, b))
        b = Behind();
    if (ClipToDepth(a, b))
        m_canvas->DrawLine(Round(a.x), Round(a.y), Round(b.x), Round(b.y));
}

// Fills the first n points of m_xs and m_ys in the canvas's present colour. With classify the
// outline's shape picks the fill; without it, five points or fewer are taken as convex, so such
// outlines must be convex when passed.
void CMapView3D::FillScreenPolygon(int n, bool classify)
{
    if (n < 3)
        return;
    if (classify) {
        if (ClassifyPolygon(n, m_xs.data(), m_ys.data()) == 0)
            m_canvas->FillConvexPolygon(n, m_xs.data(), m_ys.data());
        else
            m_canvas->FillPolygon(n, m_xs.data(), m_ys.data());
    } else if (n <= 5) {
        m_canvas->FillConvexPolygon(n, m_xs.data(), m_ys.data());
    } else {
        m_canvas->FillPolygon(n, m_xs.data(), m_ys.data());
    }
}

// The depth walk: vertices behind the camera are replaced by the crossings
// of their edges. The output has no fixed limit; it grows with the input
// (at most twice the input's vertex count).
void CMapView3D::DrawPolygonWalk(const SProjected* projected, int n)
{
    m_xs.clear();
    m_ys.clear();
    // Starting from the last vertex covers the closing edge too; n must be at least 1.
    SProjected previous = projected[n - 1];
    bool previousInside = previous.depth < 1.0f;
    for (int i = 0; i < n; ++i) {
        const SProjected current = projected[i];
        const bool inside = current.depth < 1.0f;
        if (inside) {
            // An edge coming into view adds its crossing before the vertex, and one leaving view
            // adds just the crossing, which keeps the outline in order. A triangle with one hidden
            // corner becomes four points.
            if (!previousInside) {
                SProjected a = previous;
                SProjected b = current;
                ClipToDepth(a, b);
                m_xs.push_back(Round(a.x));
                m_ys.push_back(Round(a.y));
            }
            m_xs.push_back(Round(current.x));
            m_ys.push_back(Round(current.y));
        } else if (previousInside) {
            SProjected a = previous;
            SProjected b = current;
            ClipToDepth(a, b);
            m_xs.push_back(Round(b.x));
            m_ys.push_back(Round(b.y));
        }
        previousInside = inside;
        previous = current;
    }
}

// Draws a polygon lying on the ground, at height 0. Fewer than three points or a null pointer draw
// nothing.
void CMapView3D::DrawPolygon3D(const ENUPoint* points, int n)
{
    if (!points || n < 3)
        return;
    m_projected.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (!Project(static_cast<float>(points[i].east), static_cast<float>(points[i].north), 0.0f, m_projected[i]))
            m_projected[i] = Behind();
    }
    DrawPolygonWalk(m_projected.data(), n);
    FillScreenPolygon(static_cast<int>(m_xs.size()), false);
}

// The corners come already projected, so one without a projection must carry a depth above 1 for
// the walk to cut it off.
void CMapView3D::FillQuad3D(const SProjected corners[4])
{
    DrawPolygonWalk(corners, 4);
    FillScreenPolygon(static_cast<int>(m_xs.size()), true);
}

void CMapView3D::DrawTriangle3D(const float a[3], const float b[3], const float c[3], bool fill)
{
    if (fill) {
        const float* corners[3] = {a, b, c};
        m_xs.resize(3);
        m_ys.resize(3);
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            SProjected p;
            if (!Project(corners[i][0], corners[i][1], corners[i][2], p)) {
                ok = false;
                break;
            }
            m_xs[i] = Round(p.x);
            m_ys[i] = Round(p.y);
        }
        // A corner that cannot be projected drops the fill but not the outline, whose edges are
        // clipped one by one.
        if (ok)
            FillScreenPolygon(3, true);
    }
    // The fill uses the caller's colour and the outline index 0, which stays selected afterwards;
    // set the colour again before the next shape.
    m_canvas->SetColourIndex(0);
    DrawLine3D(a[0], a[1], a[2], b[0], b[1], b[2]);
    DrawLine3D(b[0], b[1], b[2], c[0], c[1], c[2]);
    DrawLine3D(c[0], c[1], c[2], a[0], a[1], a[2]);
}

void CMapView3D::FillDisc3D(float x, float y, float r)
{
    m_xs.resize(kRingPoints);
    m_ys.resize(kRingPoints);
    for (int i = 0; i < kRingPoints; ++i) {
        SProjected p;
        // One hidden ring point drops the whole disc; discs are not clipped.
        if (!Project(x + r * s_ring.sine[i], y + r * s_ring.cosine[i], 0.0f, p) || p.depth > 1.0f)
            return;
        m_xs[i] = Round(p.x);
        m_ys[i] = Round(p.y);
    }
    // Clockwise on the screen: the fill is chosen by the winding.
    FillScreenPolygon(kRingPoints, true);
}

void CMapView3D::Render(CRasterCanvas* canvas)
{
    // The canvas is tested first, so a call without one leaves the pending redraw request
    // untouched.
    if (!canvas || !TakeRedraw())
        return;
    // Held to the end of the frame, so the layers are drawn with one camera position and matrix.
    QMutexLocker cameraGuard(&m_cameraMutex);
    m_canvas = canvas;
    SetViewport(canvas->Width(), canvas->Height());
    const int w = m_width;
    const int h = m_height;
    if (w <= 0 || h <= 0)
        return;
    Combine();
    const SPose pose = TakePose();
    const SViewState state = TakeViewState();
    // Needs the viewport and m_combined from above, since it goes through Project.
    const int r = HorizonRow();
    canvas->SetLinePattern(kSolid);
    canvas->SetLineWidth(1);
    canvas->ClearOverlapColour();
    canvas->SetColour(kSkyColour);
    // Clamping lets a horizon outside the picture give all ground or all sky. At height 480, row
    // 150 leaves 330 rows of ground, and row -20 leaves 480.
    canvas->FillRect(0, 0, w, std::clamp(r, 0, h));
    canvas->SetColour(kGroundColour);
    const int groundTop = std::clamp(r, 0, h);
    canvas->FillRect(0, groundTop, w, h - groundTop);
    // These totals describe a single frame and would otherwise run on from the last one.
    m_screenMarkerCount = 0;
    m_coverageDrawn = 0;
    m_coverageQueries = 0;
    m_coverageOutOfView = 0;
    m_sincePause.start();

    // The canvas calls carry no depth, so the order decides what covers what: areas first, then
    // lines, the vehicle, point features and markers.
    DrawPrescriptions(state, pose);
    DrawAreaFeatures();
    if (state.options & eGrid)
        DrawGrid(pose);
    if (m_coverageVisible && state.layer)
        DrawCoverage(state, pose);
    DrawLevellingSite(state);
    if (state.options & eTrackPoints)
        DrawTrackPoints();
    if (m_recordedPathVisible)
        DrawRecordedPath(pose);
    DrawBoundaries(state, pose);
    // The swath budget follows the picture's width: 480 pixels allow 15.
    DrawSwaths(w / 32, pose);
    DrawLineFeatures();
    if ((state.options & eVehicleShown) == eVehicleShown) {
        canvas->SetColour(qRgb(255, 0, 0));
        DrawVehicle(true, pose.vehicle, pose.vehicleHeading, pose);
    }
    DrawPointFeatures();
    if ((state.options & eMarkers) == eMarkers)
        DrawMarkers();
    canvas->SetLinePattern(kSolid);
    canvas->SetLineWidth(1);
    // The canvas belongs to the caller, so the pointer is dropped once the frame is done.
    m_canvas = nullptr;
}
