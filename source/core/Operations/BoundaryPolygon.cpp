/*
 * Collects points in a queue and moves them to the vertex list when a count or a containment test
 * is asked for, so even those queries change the object.
 */
#include "core/Operations/BoundaryPolygon.h"

#include "core/Operations/SurveyMesh.h"

CBoundaryPolygon::CBoundaryPolygon() = default;

CBoundaryPolygon::~CBoundaryPolygon() = default;

void CBoundaryPolygon::AddPoint(const CSurveyPoint* point)
{
    if (point)
        m_pending.push_back(point);
}

void CBoundaryPolygon::Flush()
{
    while (!m_pending.empty()) {
        m_vertices.push_back(m_pending.front());
        m_pending.pop_front();
    }
}

void CBoundaryPolygon::Clear()
{
    m_pending.clear();
    m_vertices.clear();
}

int CBoundaryPolygon::GetNumVertices()
{
    Flush();
    return static_cast<int>(m_vertices.size());
}

bool CBoundaryPolygon::Contains(double x, double y)
{
    Flush();
    if (m_vertices.size() < 3)
        return false;
    bool inside = false;
    const CSurveyPoint* prev = m_vertices.back();
    for (const CSurveyPoint* cur : m_vertices) {
        // Half-open in y: a vertex exactly at y is not counted twice, and a level edge is passed
        // over, so the division below never has a zero divisor.
        if ((prev->y < y && cur->y >= y) || (cur->y < y && prev->y >= y)) {
            const double xi = prev->x + ((y - prev->y) / (cur->y - prev->y)) * (cur->x - prev->x);
            if (xi < x)
                inside = !inside;
        }
        prev = cur;
    }
    return inside;
}
