#ifndef CORE_OPERATIONS_BOUNDARYPOLYGON_H
#define CORE_OPERATIONS_BOUNDARYPOLYGON_H

// The field's boundary as recorded: every boundary point a vertex, in the
// order driven, the last joined back to the first. The points belong to the
// survey mesh; the polygon only refers to them.

#include <deque>
#include <vector>

class CSurveyPoint;

class CBoundaryPolygon
{
public:
    CBoundaryPolygon();
    virtual ~CBoundaryPolygon();

    void AddPoint(const CSurveyPoint* point);
    // Moves the points added since into the vertex list.
    void Flush();
    void Clear();
    // Even-odd rule; fewer than three vertices contain nothing.
    bool Contains(double x, double y);
    int GetNumVertices();

private:
    std::deque<const CSurveyPoint*> m_pending;
    std::vector<const CSurveyPoint*> m_vertices;
};

#endif
