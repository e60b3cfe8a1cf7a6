#ifndef CORE_OPERATIONS_COVERAGESTORE_H
#define CORE_OPERATIONS_COVERAGESTORE_H

// The closed coverage polygons of one coverage layer with their 3-D extent
// and area-weighted running sums of their applied rates. Stored polygons
// never change; the store owns them.

#include "utilities/Geometry.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CCoveragePolygon;
class CScanLine;

class CCoverageStore
{
public:
    CCoverageStore();
    virtual ~CCoverageStore();
    CCoverageStore(const CCoverageStore&) = delete;
    CCoverageStore& operator=(const CCoverageStore&) = delete;

    // Takes a polygon of an area above 0 (true); otherwise the caller keeps it.
    bool Add(CCoveragePolygon* polygon);
    // Read under the lock: the drawing thread counts while the coverage
    // thread adds.
    int GetCount() const;
    CCoveragePolygon* Get(int i);
    // The polygons whose rectangle meets rect, in the order added, from the
    // polygon at *resume on (0 when resume is null), at most capacity of
    // them. With resume, it is set to where the next page starts (the count
    // when the walk has ended), so a view with more polygons than one page
    // holds is drawn page by page and nothing newer is left out.
    int Query(const CBoundingRect& rect, CCoveragePolygon** out, int capacity, int* resume = nullptr);
    void Clear();
    CBoundingRect GetRect();
    void GetHeightRange(double& low, double& high);
    // Null (1e308) while no area is stored.
    double GetMeanRate();
    // 0 when the weights leave the deviation undefined (one polygon, or a
    // denominator of 0 or below).
    double GetRateSpread();
    void GetRateRange(double& low, double& high);
    // Marks the line with every stored polygon that can touch it, under the
    // store's lock. Only the polygons filed in the grid cells under the
    // line's bounds are looked at, so the cost follows the coverage near
    // the line, not the size of the field. Gives the number of polygons
    // whose outline was walked.
    int MarkLine(CScanLine& line);
    // Every polygon in order, under the store's lock, to a caller's visitor.
    template <typename F> void ForEach(F visit)
    {
        QMutexLocker guard(m_pMutex);
        for (CCoveragePolygon* polygon : m_Polygons)
            visit(polygon);
    }

    // The side of a grid cell in metres, and the most cells a polygon is
    // filed in (a larger one is looked at for every line).
    static const int kCellSize = 32;
    static const int kMaxCellsPerPolygon = 64;

private:
    double MeanRateLocked() const;
    void FileLocked(int index, const CBoundingRect& rect);
    static std::int64_t CellKey(int cx, int cy);
    static int CellOf(int metres);
    double SpreadLocked() const;

    CBoundingBox3D m_Extent;
    QMutex* m_pMutex;
    std::vector<CCoveragePolygon*> m_Polygons;
    // The polygons' rectangles side by side, so a pass over them for a line
    // reads one small block of memory instead of every polygon.
    std::vector<CBoundingRect> m_Rects;
    double m_SumArea;
    double m_SumRateArea;
    double m_SumRate2Area;
    double m_SumArea2;
    // The grid: polygon indexes by the cells their rectangles meet, and
    // the polygons too large to file.
    std::unordered_map<std::int64_t, std::vector<int>> m_Cells;
    std::vector<int> m_Wide;
    // Per polygon, the number of the last line that looked at it, so a
    // polygon filed in several cells is marked once.
    std::vector<std::uint32_t> m_Seen;
    std::uint32_t m_LineStamp;
};

#endif
