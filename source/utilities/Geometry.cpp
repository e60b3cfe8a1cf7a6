#include "utilities/Geometry.h"

#include "utilities/ProgramLog.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// Any finite angle in [0, 2π). The remainder is exact for every magnitude
// (a multiple of 2π taken by floor and a product loses all its digits past
// 1e16 and left -1.7e41 of 1.55e57); a value that is no angle gives 0.
double WrapAngle(double angle)
{
    if (!std::isfinite(angle))
        return 0.0;
    const double twoPi = 2.0 * kPi;
    double wrapped = std::fmod(angle, twoPi);
    if (wrapped < 0.0)
        wrapped += twoPi;
    if (!(wrapped < twoPi) || !(wrapped >= 0.0))
        wrapped = 0.0;
    return wrapped;
}

int SaturatedInt(std::int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Truncation toward zero, saturated at the int range (NaN gives 0).
int TruncatedInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

// ---------------------------------------------------------------- CVector2D

float CVector2D::Length() const
{
    return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared())));
}

float CVector2D::DistanceSquared(float px, float py) const
{
    const float dx = x - px;
    const float dy = y - py;
    return dx * dx + dy * dy;
}

float CVector2D::Distance(float px, float py) const
{
    return static_cast<float>(std::sqrt(static_cast<double>(DistanceSquared(px, py))));
}

void CVector2D::Normalise()
{
    Scale(1.0f / Length());
}

void CVector2D::Rotate(double angle)
{
    const float a = static_cast<float>(angle);
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float newX = x * c - y * s;
    const float newY = x * s + y * c;
    x = newX;
    y = newY;
}

// ----------------------------------------------------------------- CPoint3D

void CPoint3D::Cross(const CPoint3D& p, CPoint3D& result) const
{
    // Computed into locals first, so the result may be this point or p.
    const double rx = y * p.z - z * p.y;
    const double ry = z * p.x - x * p.z;
    const double rz = x * p.y - y * p.x;
    result.Set(rx, ry, rz);
}

double CPoint3D::Length() const
{
    return std::sqrt(LengthSquared());
}

double CPoint3D::DistanceSquared(double px, double py, double pz) const
{
    const double dx = x - px;
    const double dy = y - py;
    const double dz = z - pz;
    return dx * dx + dy * dy + dz * dz;
}

double CPoint3D::Distance(double px, double py, double pz) const
{
    return std::sqrt(DistanceSquared(px, py, pz));
}

double CPoint3D::HorizontalDistanceSquared(const CPoint3D& p) const
{
    const double dx = x - p.x;
    const double dy = y - p.y;
    return dx * dx + dy * dy;
}

void CPoint3D::Normalise()
{
    const double length = Length();
    if (length > 0.0)
        Scale(1.0 / length);
}

void CPoint3D::RotateZ(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double newX = x * c - y * s;
    const double newY = x * s + y * c;
    x = newX;
    y = newY;
}

// ------------------------------------------------------------ CBoundingRect

CBoundingRect::CBoundingRect()
    : m_maxY(INT_MIN + 1), m_minY(INT_MAX), m_maxX(INT_MIN + 1), m_minX(INT_MAX)
{
}

void CBoundingRect::Set(int left, int top, int width, int height)
{
    m_minX = left;
    m_minY = top;
    m_maxX = SaturatedInt(static_cast<std::int64_t>(left) + width);
    m_maxY = SaturatedInt(static_cast<std::int64_t>(top) + height);
}

void CBoundingRect::Widen(int minX, int minY, int maxX, int maxY)
{
    m_minX = std::min(m_minX, minX);
    m_minY = std::min(m_minY, minY);
    m_maxX = std::max(m_maxX, maxX);
    m_maxY = std::max(m_maxY, maxY);
}

void CBoundingRect::Extend(int x, int y)
{
    Widen(x, y, x, y);
}

void CBoundingRect::Extend(const CBoundingRect& other)
{
    if (other.IsValid())
        Widen(other.m_minX, other.m_minY, other.m_maxX, other.m_maxY);
}

void CBoundingRect::Extend(const CBoundingBox3D& box)
{
    if (!box.IsValid())
        return;
    Widen(TruncatedInt(box.GetMinX() - 0.5), TruncatedInt(box.GetMinY() - 0.5), TruncatedInt(box.GetMaxX() + 0.5),
          TruncatedInt(box.GetMaxY() + 0.5));
}

void CBoundingRect::Inflate(int margin)
{
    m_maxX = SaturatedInt(static_cast<std::int64_t>(m_maxX) + margin);
    m_maxY = SaturatedInt(static_cast<std::int64_t>(m_maxY) + margin);
    m_minX = SaturatedInt(static_cast<std::int64_t>(m_minX) - margin);
    m_minY = SaturatedInt(static_cast<std::int64_t>(m_minY) - margin);
}

bool CBoundingRect::Contains(int x, int y) const
{
    return m_minX <= x && x <= m_maxX && m_minY <= y && y <= m_maxY;
}

bool CBoundingRect::Intersects(const CBoundingRect& other) const
{
    const int left = m_minX > other.m_minX ? m_minX : other.m_minX;
    const int right = m_maxX < other.m_maxX ? m_maxX : other.m_maxX;
    const int bottom = m_minY > other.m_minY ? m_minY : other.m_minY;
    const int top = m_maxY < other.m_maxY ? m_maxY : other.m_maxY;
    return left <= right && bottom <= top;
}

int CBoundingRect::Width() const
{
    if (m_maxX <= m_minX)
        return 0;
    return SaturatedInt(static_cast<std::int64_t>(m_maxX) - m_minX);
}

int CBoundingRect::Height() const
{
    if (m_maxY <= m_minY)
        return 0;
    return SaturatedInt(static_cast<std::int64_t>(m_maxY) - m_minY);
}

std::int64_t CBoundingRect::Area() const
{
    return static_cast<std::int64_t>(Width()) * Height();
}

bool CBoundingRect::IsValid() const
{
    return m_minY < m_maxY && m_minX < m_maxX;
}

// ----------------------------------------------------------- CBoundingBox3D

CBoundingBox3D::CBoundingBox3D()
    : m_maxY(-1e10), m_minY(1e10), m_maxX(-1e10), m_minX(1e10), m_maxZ(-1e10), m_minZ(1e10)
{
}

void CBoundingBox3D::Extend(double x, double y, double z)
{
    if (x > m_maxX)
        m_maxX = x;
    if (x < m_minX)
        m_minX = x;
    if (y > m_maxY)
        m_maxY = y;
    if (y < m_minY)
        m_minY = y;
    if (z > m_maxZ)
        m_maxZ = z;
    if (z < m_minZ)
        m_minZ = z;
}

// -------------------------------------------------------------------- CQuad

CQuad::CQuad(float x, float y, float width, float height)
{
    SetRect(x, y, width, height);
}

void CQuad::SetRect(float x, float y, float width, float height)
{
    m_corners[0].Set(x, y);
    m_corners[1].Set(x + width, y);
    m_corners[2].Set(x + width, y + height);
    m_corners[3].Set(x, y + height);
}

void CQuad::Translate(float dx, float dy)
{
    for (CVector2D& corner : m_corners)
        corner.Add(dx, dy);
}

void CQuad::Rotate(float angle)
{
    for (CVector2D& corner : m_corners)
        corner.Rotate(angle);
}

CVector2D CQuad::GetCorner(int index) const
{
    PELVAN_ASSERT(index >= 0 && index < 4);
    if (index < 0 || index >= 4)
        return CVector2D();
    return m_corners[index];
}

// ---------------------------------------------------------- CTowedImplement

CTowedImplement::CTowedImplement(int towed, const CVector2D& initialOffset)
    : m_towed(towed), m_offset(initialOffset.y, -initialOffset.x)
{
}

void CTowedImplement::SetOffset(const CVector2D& offset)
{
    m_offset.Set(offset.y, -offset.x);
    Reset();
}

void CTowedImplement::SetVehiclePose(double east, double north, double heading)
{
    m_vehiclePosition.Set(static_cast<float>(east), static_cast<float>(north));
    m_vehicleAngle = WrapAngle(kPi / 2.0 - heading);
}

CVector2D CTowedImplement::RigidPosition() const
{
    CVector2D turned(m_offset);
    turned.Rotate(m_vehicleAngle);
    CVector2D position(m_vehiclePosition);
    position.Add(turned);
    return position;
}

void CTowedImplement::Reset()
{
    // The vehicle's heading is kept: an Update that resets after a jump goes
    // on to place the implement along the vehicle's real heading.
    m_implementPosition = RigidPosition();
    m_implementAngle = m_vehicleAngle;
}

void CTowedImplement::Update()
{
    const float towingLength = std::fabs(m_offset.x);
    if (m_towed != 0 && towingLength >= 0.1f) {
        if (m_implementPosition.DistanceSquared(m_vehiclePosition) > 10000.0f)
            Reset();

        // The hitch lies beside the vehicle's position by the lateral offset.
        CVector2D hitch(0.0f, m_offset.y);
        hitch.Rotate(m_vehicleAngle);
        hitch.Add(m_vehiclePosition);

        const CVector2D heading(static_cast<float>(std::cos(m_vehicleAngle)),
                                static_cast<float>(std::sin(m_vehicleAngle)));
        CVector2D relative(m_implementPosition);
        relative.Subtract(m_vehiclePosition);
        const float ahead = relative.Dot(heading);
        if (ahead > 0.0f) {
            CVector2D back(heading);
            back.Scale(ahead);
            m_implementPosition.Subtract(back);
        }

        // The distance is taken after the push back: measured before it, an
        // implement pushed onto the hitch would be drawn on past the vehicle.
        const float distance = hitch.Distance(m_implementPosition);
        CVector2D direction(hitch);
        direction.Subtract(m_implementPosition);
        const float excess = distance - towingLength;
        if (excess < 0.0f || direction.LengthSquared() <= 0.0f)
            direction = heading;
        else
            direction.Normalise();
        direction.Scale(excess);
        m_implementPosition.Add(direction);
    } else {
        m_implementPosition = RigidPosition();
    }

    CVector2D arm(m_implementPosition);
    arm.Subtract(m_vehiclePosition);
    if (arm.LengthSquared() < 0.1f) {
        m_implementAngle = m_vehicleAngle;
    } else {
        m_implementAngle = WrapAngle(std::atan2(static_cast<double>(arm.y), static_cast<double>(arm.x)) -
                                     std::atan2(static_cast<double>(m_offset.y), static_cast<double>(m_offset.x)));
    }
}

double CTowedImplement::GetImplementHeading() const
{
    return WrapAngle(kPi / 2.0 - m_implementAngle);
}
