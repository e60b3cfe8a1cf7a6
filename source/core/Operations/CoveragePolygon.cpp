#include "core/Operations/CoveragePolygon.h"

#include <cmath>

namespace {

bool IsFinitePoint(const ENUPoint& p)
{
    return std::isfinite(p.east) && std::isfinite(p.north) && std::fabs(p.east) < 1e9 && std::fabs(p.north) < 1e9;
}

// The integer rectangle grows by the points rounded outward, so a point on
// a metre line still lies inside.
void ExtendRect(CBoundingRect& rect, const ENUPoint& p)
{
    rect.Extend(static_cast<int>(std::floor(p.east)), static_cast<int>(std::floor(p.north)));
    rect.Extend(static_cast<int>(std::ceil(p.east)), static_cast<int>(std::ceil(p.north)));
}

} // namespace

bool CCoveragePolygon::AddPair(const ENUPoint& first, const ENUPoint& second)
{
    if (!IsFinitePoint(first) || !IsFinitePoint(second))
        return false;
    m_pairs.push_back({first, second});
    ExtendRect(m_Rect, first);
    ExtendRect(m_Rect, second);
    return true;
}

ENUPoint CCoveragePolygon::GetFirstPoint(int i) const
{
    if (i < 0 || i >= GetNumPairs())
        return kFPLNullENU;
    return m_pairs[static_cast<size_t>(i)].first;
}

ENUPoint CCoveragePolygon::GetSecondPoint(int i) const
{
    if (i < 0 || i >= GetNumPairs())
        return kFPLNullENU;
    return m_pairs[static_cast<size_t>(i)].second;
}
