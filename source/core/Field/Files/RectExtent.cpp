/*
 * Holds a box of four bounds in local metres that grows as points and other boxes are added. A
 * null box takes over the first point or box whole, so the null value never enters a minimum or
 * maximum. Intersects and Contains answer false for a null box, and Expand, Scale and Orient leave
 * it as it is. Both tests expect minima no larger than maxima, an order that Orient can reverse.
 */
#include "core/Field/Files/RectExtent.h"

#include "utilities/ProgramLog.h"

#include <algorithm>

namespace {
const double kNull = 1e308;
}

CRectExtent::CRectExtent(int kind)
{
    // The zero box is not null: it is a point at the origin, and a later Include stretches it from
    // there.
    const double v = kind == 1 ? kNull : 0.0;
    m_MinEast = m_MinNorth = m_MaxEast = m_MaxNorth = v;
}

CRectExtent::CRectExtent(const CPosition& minCorner, const CPosition& maxCorner)
{
    const ENUPoint a = minCorner.GetENU();
    const ENUPoint b = maxCorner.GetENU();
    m_MinEast = a.east;
    m_MinNorth = a.north;
    m_MaxEast = b.east;
    m_MaxNorth = b.north;
}

CRectExtent::CRectExtent(double minEast, double minNorth, double maxEast, double maxNorth)
    : m_MinEast(minEast), m_MinNorth(minNorth), m_MaxEast(maxEast), m_MaxNorth(maxNorth)
{
}

void CRectExtent::SetMinCorner(const CPosition& p)
{
    const ENUPoint e = p.GetENU();
    m_MinEast = e.east;
    m_MinNorth = e.north;
}

void CRectExtent::SetMaxCorner(const CPosition& p)
{
    const ENUPoint e = p.GetENU();
    m_MaxEast = e.east;
    m_MaxNorth = e.north;
}

bool CRectExtent::IsNull() const
{
    // One null bound is enough, so setting a single corner leaves a null box null.
    return m_MinEast == kNull || m_MinNorth == kNull || m_MaxEast == kNull || m_MaxNorth == kNull;
}

void CRectExtent::Include(const CPosition& p)
{
    const ENUPoint e = p.GetENU();
    if (IsNull()) {
        m_MinEast = m_MaxEast = e.east;
        m_MinNorth = m_MaxNorth = e.north;
        return;
    }
    m_MinEast = std::min(m_MinEast, e.east);
    m_MinNorth = std::min(m_MinNorth, e.north);
    m_MaxEast = std::max(m_MaxEast, e.east);
    m_MaxNorth = std::max(m_MaxNorth, e.north);
}

void CRectExtent::Union(const CRectExtent& other)
{
    if (other.IsNull())
        return;
    if (IsNull()) {
        *this = other;
        return;
    }
    m_MinEast = std::min(m_MinEast, other.m_MinEast);
    m_MinNorth = std::min(m_MinNorth, other.m_MinNorth);
    m_MaxEast = std::max(m_MaxEast, other.m_MaxEast);
    m_MaxNorth = std::max(m_MaxNorth, other.m_MaxNorth);
}

bool CRectExtent::Intersects(const CRectExtent& other) const
{
    if (IsNull() || other.IsNull())
        return false;
    // Touching edges count: 0 to 10 and 10 to 20 compare 10 <= 10.
    return std::max(m_MinEast, other.m_MinEast) <= std::min(m_MaxEast, other.m_MaxEast) &&
           std::max(m_MinNorth, other.m_MinNorth) <= std::min(m_MaxNorth, other.m_MaxNorth);
}

bool CRectExtent::Contains(const CPosition& p) const
{
    if (IsNull())
        return false;
    const ENUPoint e = p.GetENU();
    return m_MinEast <= e.east && e.east <= m_MaxEast && m_MinNorth <= e.north && e.north <= m_MaxNorth;
}

void CRectExtent::Expand(double margin)
{
    if (IsNull())
        return;
    m_MinEast -= margin;
    m_MinNorth -= margin;
    m_MaxEast += margin;
    m_MaxNorth += margin;
}

void CRectExtent::Scale(double factor)
{
    // Written as a negation so that NaN is caught as well as negative factors.
    if (!(0.0 <= factor))
        PelvanAssertFailed("0.0 <= Factor", __FILE__, __LINE__);
    if (IsNull())
        return;
    // Half the change goes to each side, which keeps the centre: 0 to 10 scaled by 1.5 gives 2.5 a
    // side, so -2.5 to 12.5.
    const double dx = (factor - 1.0) * GetWidth() / 2.0;
    const double dy = (factor - 1.0) * GetHeight() / 2.0;
    m_MinEast -= dx;
    m_MinNorth -= dy;
    m_MaxEast += dx;
    m_MaxNorth += dy;
}

void CRectExtent::Orient(int mode)
{
    if (IsNull())
        return;
    const bool wantEastAscending = mode == 0 || mode == 3;
    const bool wantNorthAscending = mode == 0 || mode == 1;
    // Mode 1 turns east 0 to 10 into 10 to 0, after which GetWidth is negative.
    if ((m_MaxEast > m_MinEast) != wantEastAscending)
        std::swap(m_MinEast, m_MaxEast);
    if ((m_MaxNorth > m_MinNorth) != wantNorthAscending)
        std::swap(m_MinNorth, m_MaxNorth);
}

CPosition CRectExtent::GetCentre() const
{
    ENUPoint e;
    e.east = (m_MinEast + m_MaxEast) / 2.0;
    e.north = (m_MinNorth + m_MaxNorth) / 2.0;
    e.up = 0.0;
    return CPosition(e);
}
