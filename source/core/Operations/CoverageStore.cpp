/*
 * Owns the closed polygons and keeps a rectangle and a last-seen stamp for each under the same
 * index. Add files the index in a hash grid, or in a separate list when the rectangle spans too
 * many cells, and updates the running sums that give the mean rate and its spread without another
 * walk. MarkLine finds polygons near a scan line through the grid, while Query goes through the
 * rectangles in order. One mutex guards this state, and the methods ending in Locked expect their
 * caller to hold it.
 */
#include "core/Operations/CoverageStore.h"

#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/ScanLine.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

const int CCoverageStore::kCellSize;
const int CCoverageStore::kMaxCellsPerPolygon;

namespace {

const double kSingleMax = static_cast<double>(1e38f);

} // namespace

CCoverageStore::CCoverageStore()
    : m_pMutex(new QMutex()), m_SumArea(0.0), m_SumRateArea(0.0), m_SumRate2Area(0.0), m_SumArea2(0.0),
      m_LineStamp(0)
{
}

CCoverageStore::~CCoverageStore()
{
    Clear();
    delete m_pMutex;
}

bool CCoverageStore::Add(CCoveragePolygon* polygon)
{
    if (!polygon)
        return false;
    const double a = polygon->GetArea();
    // Negated so that a NaN area is refused along with 0.
    if (!(a > 0.0))
        return false;
    const double r = polygon->GetRate();
    QMutexLocker guard(m_pMutex);
    m_Polygons.push_back(polygon);
    m_Rects.push_back(polygon->GetRect());
    m_Seen.push_back(0);
    FileLocked(static_cast<int>(m_Polygons.size()) - 1, polygon->GetRect());
    // An infinite or enormous area would swamp the sums until the next Clear, so such a polygon is
    // stored and filed but stays out of the sums and the extent.
    if (a < kSingleMax) {
        m_SumRateArea += r * a;
        m_SumRate2Area += r * r * a;
        m_SumArea += a;
        m_SumArea2 += a * a;
        const int n = polygon->GetVertexCount();
        for (int i = 0; i < n; ++i) {
            const ENUPoint v = polygon->GetVertex(i);
            m_Extent.Extend(v.east, v.north, v.up);
        }
    }
    return true;
}

int CCoverageStore::GetCount() const
{
    QMutexLocker guard(m_pMutex);
    return static_cast<int>(m_Polygons.size());
}

CCoveragePolygon* CCoverageStore::Get(int i)
{
    QMutexLocker guard(m_pMutex);
    if (i < 0 || i >= static_cast<int>(m_Polygons.size()))
        return nullptr;
    return m_Polygons[static_cast<size_t>(i)];
}

int CCoverageStore::Query(const CBoundingRect& rect, CCoveragePolygon** out, int capacity, int* resume)
{
    QMutexLocker guard(m_pMutex);
    const int count = static_cast<int>(m_Polygons.size());
    int i = resume && *resume > 0 ? *resume : 0;
    int found = 0;
    if (out && capacity > 0) {
        // The rectangles side by side: a page over a large store reads one
        // block of memory, not every polygon.
        for (; i < count && found < capacity; ++i) {
            if (m_Rects[static_cast<size_t>(i)].Intersects(rect))
                out[found++] = m_Polygons[static_cast<size_t>(i)];
        }
    }
    // i stands one past the last polygon examined, so the next page neither repeats nor skips one.
    // A full page may be followed by an empty one.
    if (resume)
        *resume = i < count ? i : count;
    return found;
}

// With 32 m cells, 31 falls in cell 0, -1 and -32 in cell -1, and -33 in cell -2. Adding 1 before
// negating keeps the lowest int from overflowing.
int CCoverageStore::CellOf(int metres)
{
    // Rounded toward minus infinity, so the cells left of 0 are as wide.
    return metres >= 0 ? metres / kCellSize : -((-(metres + 1)) / kCellSize) - 1;
}

std::int64_t CCoverageStore::CellKey(int cx, int cy)
{
    // The casts through 32 unsigned bits stop a negative cy from spreading its sign over the half
    // that holds cx, so no two cells share a key.
    const std::uint64_t high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32;
    return static_cast<std::int64_t>(high | static_cast<std::uint32_t>(cy));
}

void CCoverageStore::FileLocked(int index, const CBoundingRect& rect)
{
    if (!rect.IsValid()) {
        m_Wide.push_back(index);
        return;
    }
    const std::int64_t x0 = CellOf(rect.GetMinX());
    const std::int64_t x1 = CellOf(rect.GetMaxX());
    const std::int64_t y0 = CellOf(rect.GetMinY());
    const std::int64_t y1 = CellOf(rect.GetMaxY());
    // 8 by 8 cells are still filed, 9 by 8 go to m_Wide. The product is taken in 64 bits because a
    // very large rectangle would overflow an int.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerPolygon) {
        m_Wide.push_back(index);
        return;
    }
    for (std::int64_t cx = x0; cx <= x1; ++cx)
        for (std::int64_t cy = y0; cy <= y1; ++cy)
            m_Cells[CellKey(static_cast<int>(cx), static_cast<int>(cy))].push_back(index);
}

int CCoverageStore::MarkLine(CScanLine& line)
{
    const CBoundingRect bounds = line.GetBounds();
    if (!bounds.IsValid())
        return 0;
    QMutexLocker guard(m_pMutex);
    int walked = 0;
    auto visit = [&](int i) {
        const size_t k = static_cast<size_t>(i);
        if (m_Seen[k] == m_LineStamp)
            return;
        m_Seen[k] = m_LineStamp;
        if (!m_Rects[k].Intersects(bounds))
            return;
        line.AddCoveragePolygon(*m_Polygons[k]);
        ++walked;
    };
    // Stamp 0 means not looked at yet, as Add sets it. When the counter wraps, the old stamps are
    // wiped so that none matches a new line by chance.
    if (++m_LineStamp == 0) {
        std::fill(m_Seen.begin(), m_Seen.end(), 0u);
        m_LineStamp = 1;
    }
    const std::int64_t x0 = CellOf(bounds.GetMinX());
    const std::int64_t x1 = CellOf(bounds.GetMaxX());
    const std::int64_t y0 = CellOf(bounds.GetMinY());
    const std::int64_t y1 = CellOf(bounds.GetMaxY());
    const std::int64_t cells = (x1 - x0 + 1) * (y1 - y0 + 1);
    // If the bounds span 200 cells and only 50 are filled, at least 150 lookups would find
    // nothing, so the polygons are walked directly.
    if (cells > static_cast<std::int64_t>(m_Cells.size())) {
        // A line longer than the grid is full: every polygon once.
        for (size_t i = 0; i < m_Polygons.size(); ++i)
            visit(static_cast<int>(i));
        return walked;
    }
    // On this route polygons reach the line wide ones first, then cell by cell, not in the order
    // added.
    for (int i : m_Wide)
        visit(i);
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            const auto cell = m_Cells.find(CellKey(static_cast<int>(cx), static_cast<int>(cy)));
            if (cell == m_Cells.end())
                continue;
            for (int i : cell->second)
                visit(i);
        }
    }
    return walked;
}

// Pointers handed out by Get or Query are valid only until this runs. m_LineStamp can run on,
// since polygons added later start at stamp 0.
void CCoverageStore::Clear()
{
    QMutexLocker guard(m_pMutex);
    for (CCoveragePolygon* polygon : m_Polygons)
        delete polygon;
    m_Polygons.clear();
    m_Rects.clear();
    m_Cells.clear();
    m_Wide.clear();
    m_Seen.clear();
    m_SumArea = m_SumRateArea = m_SumRate2Area = m_SumArea2 = 0.0;
    m_Extent = CBoundingBox3D();
}

CBoundingRect CCoverageStore::GetRect()
{
    QMutexLocker guard(m_pMutex);
    CBoundingRect rect;
    if (m_Extent.IsValid()) {
        const int east = static_cast<int>(m_Extent.GetMinX());
        const int north = static_cast<int>(m_Extent.GetMinY());
        rect.Extend(east, north);
        rect.Extend(east + static_cast<int>(m_Extent.Width()), north + static_cast<int>(m_Extent.Height()));
    }
    return rect;
}

void CCoverageStore::GetHeightRange(double& low, double& high)
{
    QMutexLocker guard(m_pMutex);
    low = m_Extent.GetMinZ();
    high = m_Extent.GetMaxZ();
}

double CCoverageStore::MeanRateLocked() const
{
    return m_SumArea > 0.0 ? m_SumRateArea / m_SumArea : 1e308;
}

// The area-weighted sample deviation, from the sums alone. Two polygons of area 1 with rates 100
// and 200 give a denominator of 4 - 2 = 2 and a numerator of 50000 * 2 - 300 * 300 = 10000, so the
// spread is about 70.7.
double CCoverageStore::SpreadLocked() const
{
    const double denominator = m_SumArea * m_SumArea - m_SumArea2;
    if (!(denominator > 0.0))
        return 0.0;
    const double numerator = m_SumRate2Area * m_SumArea - m_SumRateArea * m_SumRateArea;
    // With equal rates, rounding can leave this slightly below 0, where the root would be NaN.
    if (!(numerator > 0.0))
        return 0.0;
    const double spread = std::sqrt(numerator / denominator);
    return std::isfinite(spread) ? spread : 0.0;
}

double CCoverageStore::GetMeanRate()
{
    QMutexLocker guard(m_pMutex);
    return MeanRateLocked();
}

double CCoverageStore::GetRateSpread()
{
    QMutexLocker guard(m_pMutex);
    return SpreadLocked();
}

void CCoverageStore::GetRateRange(double& low, double& high)
{
    QMutexLocker guard(m_pMutex);
    const double m = MeanRateLocked();
    // With no area summed, low and high keep the caller's values.
    if (m == 1e308)
        return;
    double s = SpreadLocked();
    // Keeps low from falling below 0 for a positive mean: equal areas at rates 0 and 100 have mean
    // 50 and spread 70.7, and give 0 to 100.
    if (s > m)
        s = m;
    low = m - s;
    high = m + s;
}
