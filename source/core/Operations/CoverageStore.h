#ifndef CORE_OPERATIONS_COVERAGESTORE_H
#define CORE_OPERATIONS_COVERAGESTORE_H

// The closed coverage polygons of one layer, in the order they were
// recorded, under the store's mutex. Stored polygons never change and stay
// until the store is cleared (only while no map is being drawn), so a
// reader may use a polygon it obtained after the mutex is released.

#include "core/Operations/CoveragePolygon.h"
#include "utilities/Geometry.h"

#include <QMutex>

#include <memory>
#include <vector>

class CCoverageStore
{
public:
    CCoverageStore() = default;
    CCoverageStore(const CCoverageStore&) = delete;
    CCoverageStore& operator=(const CCoverageStore&) = delete;

    // Takes a polygon of at least two pairs and returns true; refuses (false,
    // nothing stored) a null or shorter one.
    bool Add(std::unique_ptr<CCoveragePolygon> polygon);
    void Clear();

    int GetNumPolygons() const;
    // Polygon i, or null when i is out of range.
    const CCoveragePolygon* GetPolygon(int i) const;
    // Writes, in store order, each polygon whose rectangle overlaps rect into
    // buffer, stopping at capacity; returns the number written.
    int Query(const CBoundingRect& rect, const CCoveragePolygon** buffer, int capacity) const;
    // The rectangle of every stored polygon (invalid when empty).
    CBoundingRect GetExtent() const;

private:
    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<CCoveragePolygon>> m_polygons;
    CBoundingRect m_extent;
};

#endif
