#ifndef CORE_OPERATIONS_COVERAGEPOLYGON_H
#define CORE_OPERATIONS_COVERAGEPOLYGON_H

// One strip of covered ground: the left and right edge points of the boom,
// pair by pair along the vehicle's path, with the integer rectangle that
// holds them. A stored polygon never changes, so the map drawing reads it
// without a lock.

#include "libs/fpl/base/FPLTypes.h"
#include "utilities/Geometry.h"

#include <vector>

class CCoveragePolygon
{
public:
    CCoveragePolygon() = default;

    // Appends a pair (first: left edge, second: right edge) and grows the
    // rectangle around both points. Non-finite points are refused (false).
    bool AddPair(const ENUPoint& first, const ENUPoint& second);

    int GetNumPairs() const { return static_cast<int>(m_pairs.size()); }
    // The points of pair i; the null point when i is out of range.
    ENUPoint GetFirstPoint(int i) const;
    ENUPoint GetSecondPoint(int i) const;

    const CBoundingRect& GetRect() const { return m_Rect; }
    bool Intersects(const CBoundingRect& rect) const { return m_Rect.Intersects(rect); }

private:
    struct SPair
    {
        ENUPoint first;
        ENUPoint second;
    };

    std::vector<SPair> m_pairs;
    CBoundingRect m_Rect;
};

#endif
