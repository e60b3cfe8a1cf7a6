#ifndef CORE_OPERATIONS_MESHCELLGRID_H
#define CORE_OPERATIONS_MESHCELLGRID_H

// Finds the survey triangle under a point: the mesh's extent cut into
// 256 x 256 cells, each listing the triangles whose bounding box
// overlaps it. The triangles belong to the mesh.

#include "utilities/Geometry.h"

#include <cstdint>
#include <vector>

class CSurveyTriangle;

class CMeshCellGrid
{
public:
    static constexpr int kCells = 256;

    CMeshCellGrid();
    virtual ~CMeshCellGrid();
    CMeshCellGrid(const CMeshCellGrid&) = delete;
    CMeshCellGrid& operator=(const CMeshCellGrid&) = delete;

    // The area covered; cells already filled are not moved.
    void SetExtent(const CBoundingBox3D& extent);
    const CBoundingBox3D& GetExtent() const { return m_extent; }
    void Insert(CSurveyTriangle* triangle);
    // The first triangle of the point's cell that contains it, or null.
    CSurveyTriangle* Find(float x, float y) const;
    // Empties every cell; the extent stays.
    void Clear();
    // List entries held, over all cells.
    std::size_t GetNodeCount() const { return m_nodes.size(); }

private:
    struct SNode {
        std::int32_t next;
        CSurveyTriangle* triangle;
    };
    // The cell column (or row) of a coordinate, unclamped; false when the
    // extent has no width there or the value is not finite.
    bool CellOf(double value, double low, double span, double& cell) const;

    CBoundingBox3D m_extent;
    std::vector<std::int32_t> m_heads;
    std::vector<std::int32_t> m_tails;
    std::vector<SNode> m_nodes;
};

#endif
