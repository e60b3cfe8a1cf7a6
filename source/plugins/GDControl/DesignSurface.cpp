/*
 * Gives the design height under a position for several kinds of surface: a slope followed along
 * the driven path, a contour reference, a plane and a grid. Positions come in as east, north and
 * up, and kNoHeight stands for a missing coordinate or result throughout. GetDesignHeight only
 * asks, while UpdateDesignHeight also moves the surface's state on. The surfaces guard that state
 * with their own lock, and the slot at the end hands out the active surface by shared pointer.
 */
#include "plugins/GDControl/DesignSurface.h"

#include "core/Field/Files/DesignGrid.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/Position.h"

#include <QMutexLocker>

#include <cmath>
#include <limits>

CDesignSurfaceSlot g_pDesignSurface;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr ENUPoint kUnset = {CDesignSurface::kNoHeight, CDesignSurface::kNoHeight, CDesignSurface::kNoHeight};

// An exact comparison works because the marker is assigned, never calculated. Arithmetic on an
// unset value would hide it, so check before computing.
bool IsSet(double v)
{
    return v != CDesignSurface::kNoHeight;
}

} // namespace

double CDesignSurface::AltitudeOf(double east, double north, double up)
{
    if (!IsSet(east) || !IsSet(north) || !IsSet(up))
        return kNoHeight;
    const LLAPoint lla = FPL_ltp_enu_to_lla({east, north, up});
    return lla.altitude;
}

// ---- point and slope

CPointSlopeSurface::CPointSlopeSurface(double degrees)
{
    m_Path.current = kUnset;
    m_Path.start = kUnset;
    m_Path.travelled = 0.0;
    m_Path.segment = 0.0;
    m_Tangent = std::tan(degrees * kPi / 180.0);
    Reset(m_Path);
}

void CPointSlopeSurface::StartSegment(SPath& path)
{
    path.start = path.current;
    path.current = kUnset;
    path.segment = 0.0;
}

void CPointSlopeSurface::Reset(SPath& path)
{
    path.travelled = 0.0;
    // The current point is cleared first because StartSegment copies it into the start. Both end
    // up unset.
    path.current = kUnset;
    StartSegment(path);
}

// Moves the path on to a new point and returns the altitude there. The first point only becomes
// current, the next one within the jump distance becomes the segment's start, and from the one
// after that the height follows the slope. The callers hold m_Lock or pass a path of their own.
double CPointSlopeSurface::Step(SPath& path, ENUPoint p, double tangent)
{
    // With no current point the distance is infinite, which sends the first point down the jump
    // branch below.
    const double d = IsSet(path.current.east) ? FPL_Distance2D(&p, &path.current)
                                              : std::numeric_limits<double>::infinity();
    // A shorter move leaves the path alone. Distance is measured from the last accepted point, so
    // slow creeping still adds up to a step.
    if (d > kMinStep) {
        if (d < kJumpDistance) {
            if (IsSet(path.start.up)) {
                path.travelled += d;
                path.segment += d;
                // The measured height is replaced by the slope's: a start at 100 with 20 travelled
                // in the segment and a tangent of 0.01 gives 100.2.
                p.up = path.start.up + path.segment * tangent;
            } else {
                path.start = p;
                path.segment = 0.0;
            }
        } else {
            Reset(path);
        }
        path.current = p;
    }
    return AltitudeOf(path.current.east, path.current.north, path.current.up);
}

double CPointSlopeSurface::GetDesignHeight(double east, double north, double up) const
{
    // What the blade would be given at the point, on a copy of the path.
    QMutexLocker guard(&m_Lock);
    // Working on the copy keeps a query from adding distance or moving the start of the real path.
    SPath path = m_Path;
    return Step(path, {east, north, up}, m_Tangent);
}

double CPointSlopeSurface::UpdateDesignHeight(double east, double north, double up)
{
    QMutexLocker guard(&m_Lock);
    return Step(m_Path, {east, north, up}, m_Tangent);
}

void CPointSlopeSurface::Reset()
{
    QMutexLocker guard(&m_Lock);
    Reset(m_Path);
}

void CPointSlopeSurface::StartSegment()
{
    QMutexLocker guard(&m_Lock);
    StartSegment(m_Path);
}

double CPointSlopeSurface::GetDistanceTravelled() const
{
    QMutexLocker guard(&m_Lock);
    return m_Path.travelled;
}

double CPointSlopeSurface::GetSlope() const
{
    QMutexLocker guard(&m_Lock);
    return m_Tangent;
}

void CPointSlopeSurface::SetSlope(double degrees)
{
    QMutexLocker guard(&m_Lock);
    m_Tangent = std::tan(degrees * kPi / 180.0);
}

double CPointSlopeSurface::PercentToDegrees(double percent)
{
    // The inverse of DegreesToPercent: 100 percent is 45 degrees, and 2 percent about 1.15.
    return std::atan(percent / 100.0) * kDegreesPerRadian;
}

double CPointSlopeSurface::DegreesToPercent(double degrees)
{
    return std::tan(degrees * kPi / 180.0) * 100.0;
}

// ---- contour

CContourSurface::CContourSurface() : CPointSlopeSurface(0.0), m_Reference(kNoHeight) {}

double CContourSurface::GetDesignHeight(double, double, double) const
{
    return m_Reference.load();
}

// ---- plane

CPlaneSurface::CPlaneSurface(bool laser) : m_Laser(laser ? 1 : 0) {}

void CPlaneSurface::SetPlane(double xSlope, double ySlope, double offset)
{
    QMutexLocker guard(&m_Lock);
    m_XSlope = xSlope;
    m_YSlope = ySlope;
    m_Offset = offset;
    m_bPlaneSet = true;
}

bool CPlaneSurface::IsAvailable() const
{
    QMutexLocker guard(&m_Lock);
    return m_bPlaneSet;
}

double CPlaneSurface::GetDesignHeight(double east, double north, double) const
{
    if (!IsSet(east) || !IsSet(north))
        return kNoHeight;
    double z;
    {
        // The three coefficients are read under one lock, so SetPlane cannot mix an old slope with
        // a new offset. The conversion needs no lock.
        QMutexLocker guard(&m_Lock);
        z = m_XSlope * east + m_YSlope * north + m_Offset;
    }
    // A laser plane is straight in the local tangent plane, so even a level one gains altitude
    // away from the origin as the earth curves off. The other kind adds z to the origin's
    // altitude: slopes 0.01 and 0.02 with offset 1 at east 100, north 50 give z = 3.
    if (m_Laser)
        return AltitudeOf(east, north, z);
    const double origin = AltitudeOf(0.0, 0.0, 0.0);
    return IsSet(origin) ? origin + z : kNoHeight;
}

// ---- multiplane

CMultiplaneSurface::CMultiplaneSurface(const CDesignGrid* grid) : m_pGrid(grid) {}

bool CMultiplaneSurface::IsAvailable() const
{
    QMutexLocker guard(&m_Lock);
    return m_pGrid && m_pGrid->IsValid();
}

double CMultiplaneSurface::GetRawDesignHeight(double east, double north, double up) const
{
    // Held through the grid lookup, so DetachGrid waits for a lookup in progress and the grid is
    // not used after it returns.
    QMutexLocker guard(&m_Lock);
    if (!m_pGrid || !m_pGrid->IsValid())
        return kNoHeight;
    CPosition p;
    if (!p.SetENU(east, north, up))
        return kNoHeight;
    return m_pGrid->HeightAt(p);
}

double CMultiplaneSurface::GetDesignHeight(double east, double north, double up) const
{
    return GetRawDesignHeight(east, north, up);
}

double CMultiplaneSurface::UpdateDesignHeight(double east, double north, double up)
{
    const double height = GetRawDesignHeight(east, north, up);
    // Taken only now because GetRawDesignHeight takes the same lock itself.
    QMutexLocker guard(&m_Lock);
    if (IsSet(height))
        m_LastValidHeight = height;
    // Where the grid has no height the last valid one is held. Before any valid height, or after
    // Reset, the result is kNoHeight.
    m_LastHeight = IsSet(height) ? height : m_LastValidHeight;
    return m_LastHeight;
}

void CMultiplaneSurface::Reset()
{
    QMutexLocker guard(&m_Lock);
    m_LastHeight = kNoHeight;
    m_LastValidHeight = kNoHeight;
}

void CMultiplaneSurface::DetachGrid()
{
    QMutexLocker guard(&m_Lock);
    m_pGrid = nullptr;
    m_LastHeight = kNoHeight;
    m_LastValidHeight = kNoHeight;
}

// ---- the active surface

std::shared_ptr<CDesignSurface> CDesignSurfaceSlot::Get() const
{
    QMutexLocker guard(&m_Lock);
    // The returned pointer shares ownership, so a caller can finish with a surface that Set
    // replaces meanwhile.
    return m_pSurface;
}

void CDesignSurfaceSlot::Set(std::shared_ptr<CDesignSurface> surface)
{
    // Declared outside the inner block so that it outlives the guard, and a surface's destructor
    // never runs with the slot locked.
    std::shared_ptr<CDesignSurface> previous;
    {
        QMutexLocker guard(&m_Lock);
        previous.swap(m_pSurface);
        m_pSurface = std::move(surface);
    }
    // The previous surface goes (if nobody else holds it) outside the lock.
}
