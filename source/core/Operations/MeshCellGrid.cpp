/*
 * Spreads triangles over a square table of cells, so that a point lookup tests one short list
 * instead of the whole mesh. Insert maps a triangle's box to a block of cells through CellOf and
 * appends one node per cell; Find maps the point by the same formula and walks that cell's chain.
 * The chains are indices into the shared m_nodes, with -1 as the end. SetExtent must come before
 * Insert, because filled cells keep the places worked out from the old extent until Clear and a
 * new round of inserts.
 */
#include "core/Operations/MeshCellGrid.h"

#include "core/Operations/SurveyMesh.h"

#include <algorithm>
#include <cmath>

CMeshCellGrid::CMeshCellGrid() : m_heads(kCells * kCells, -1), m_tails(kCells * kCells, -1) {}

CMeshCellGrid::~CMeshCellGrid() = default;

void CMeshCellGrid::SetExtent(const CBoundingBox3D& extent)
{
    m_extent = extent;
}

bool CMeshCellGrid::CellOf(double value, double low, double span, double& cell) const
{
    if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(value))
        return false;
    // With low 0 and span 512, the value 100 gives 100 / 512 * 256 = 50.0, so cell 50.
    cell = (value - low) / span * kCells;
    return std::isfinite(cell);
}

void CMeshCellGrid::Insert(CSurveyTriangle* triangle)
{
    if (!triangle)
        return;
    const double w = m_extent.Width(), h = m_extent.Height();
    // By the triangle's own box, which lies within its circle's square: a
    // sliver's circle is far larger than the sliver, and only the triangle
    // can hold a point.
    double minX = triangle->GetP0()->x, maxX = minX, minY = triangle->GetP0()->y, maxY = minY;
    for (int c = 1; c < 3; ++c) {
        const CSurveyPoint& p = *triangle->GetCorner(c);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    double left, bottom, right, top;
    if (!CellOf(minX, m_extent.GetMinX(), w, left) || !CellOf(minY, m_extent.GetMinY(), h, bottom) ||
        !CellOf(maxX, m_extent.GetMinX(), w, right) || !CellOf(maxY, m_extent.GetMinY(), h, top))
        return;
    // Clamped in double before the conversion, so far circles stay in range.
    const int i0 = static_cast<int>(std::clamp(left, 0.0, kCells - 1.0));
    const int j0 = static_cast<int>(std::clamp(bottom, 0.0, kCells - 1.0));
    // The upper bound is exclusive: left 2.3 and right 4.6 give i0 = 2 and i1 = 5, so columns 2, 3
    // and 4 are filled.
    const int i1 = static_cast<int>(std::clamp(right + 1.0, 0.0, static_cast<double>(kCells)));
    const int j1 = static_cast<int>(std::clamp(top + 1.0, 0.0, static_cast<double>(kCells)));
    for (int i = i0; i < i1; ++i) {
        for (int j = j0; j < j1; ++j) {
            const int cell = i * kCells + j;
            // Links are indices, which stay valid when push_back moves the vector's storage.
            // Appending at the tail keeps insertion order, so Find returns the earliest match.
            const auto index = static_cast<std::int32_t>(m_nodes.size());
            m_nodes.push_back({-1, triangle});
            if (m_tails[cell] < 0)
                m_heads[cell] = index;
            else
                m_nodes[static_cast<std::size_t>(m_tails[cell])].next = index;
            m_tails[cell] = index;
        }
    }
}

CSurveyTriangle* CMeshCellGrid::Find(float x, float y) const
{
    double ci, cj;
    if (!CellOf(x, m_extent.GetMinX(), m_extent.Width(), ci) || !CellOf(y, m_extent.GetMinY(), m_extent.Height(), cj))
        return nullptr;
    // Truncation toward zero: less than a cell west or south is cell 0.
    if (ci <= -1.0 || cj <= -1.0 || ci >= kCells || cj >= kCells)
        return nullptr;
    const int i = static_cast<int>(ci), j = static_cast<int>(cj);
    for (std::int32_t n = m_heads[static_cast<std::size_t>(i * kCells + j)]; n >= 0;
         n = m_nodes[static_cast<std::size_t>(n)].next) {
        CSurveyTriangle* t = m_nodes[static_cast<std::size_t>(n)].triangle;
        if (t->Contains(x, y))
            return t;
    }
    return nullptr;
}

void CMeshCellGrid::Clear()
{
    // Heads and tails must be reset along with the nodes, or they would index into an empty
    // vector.
    std::fill(m_heads.begin(), m_heads.end(), -1);
    std::fill(m_tails.begin(), m_tails.end(), -1);
    m_nodes.clear();
}
