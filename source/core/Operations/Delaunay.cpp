/*
 * Turns the mesh's points into triangles in one pass over points sorted by x. Triangulate picks
 * and sorts the points, and InsertPoint adds them one by one, keeping triangles that a later point
 * can still change in m_work and moving finished ones to m_output. These lists own the triangles
 * until the last loop hands each one to the mesh or deletes it. The four frame points live on
 * Triangulate's stack, so no triangle using them may outlast the call.
 */
#include "core/Operations/Delaunay.h"

#include "core/Operations/SurveyMesh.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

ISurveyProgress::~ISurveyProgress() = default;

namespace {

bool SameEdge(CSurveyPoint* a, CSurveyPoint* b, CSurveyPoint* c, CSurveyPoint* d)
{
    return (a == c && b == d) || (a == d && b == c);
}

// Leaves out every point within the distance of one kept before it (in x
// order), through a hash of cells as wide as the distance.
class CDuplicateFilter
{
public:
    explicit CDuplicateFilter(double distance) : m_distance(distance) {}

    bool IsRepeat(const CSurveyPoint* p)
    {
        const std::int64_t cx = Cell(p->x), cy = Cell(p->y);
        // A point closer than the distance lies in this cell or one of its eight neighbours. With
        // 0.001, x = 0.0025 falls in cell 2, so cells 1 to 3 are searched.
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
                const auto range = m_cells.equal_range(Key(i, j));
                for (auto it = range.first; it != range.second; ++it) {
                    const double dx = it->second->x - p->x, dy = it->second->y - p->y;
                    if (dx * dx + dy * dy < m_distance * m_distance)
                        return true;
                }
            }
        }
        // Kept points alone are stored, so a point left out never causes another to be left out.
        m_cells.emplace(Key(cx, cy), p);
        return false;
    }

private:
    std::int64_t Cell(double v) const
    {
        return static_cast<std::int64_t>(std::floor(std::clamp(v / m_distance, -1e15, 1e15)));
    }
    static std::uint64_t Key(std::int64_t i, std::int64_t j)
    {
        // Two cells may share a key; that costs extra comparisons but gives no wrong answer, as
        // IsRepeat measures the real distance.
        return static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
    }

    double m_distance;
    std::unordered_multimap<std::uint64_t, const CSurveyPoint*> m_cells;
};

} // namespace

CDelaunay::CDelaunay(int interiorLimit) : m_interiorLimit(interiorLimit) {}

CDelaunay::~CDelaunay()
{
    Release();
}

void CDelaunay::Release()
{
    for (CSurveyTriangle* t : m_work)
        delete t;
    for (CSurveyTriangle* t : m_output)
        delete t;
    m_work.clear();
    m_output.clear();
    m_edges.clear();
}

void CDelaunay::Progress(int percent)
{
    if (m_pProgress)
        m_pProgress->SetProgress(percent);
}

void CDelaunay::Triangulate(CSurveyMesh& mesh)
{
    Release();
    m_inserted.clear();
    m_peakWork = 0;
    m_duplicates = 0;
    const CBoundingBox3D box = mesh.GetBoundingBox();
    const int n = mesh.GetNumPoints();
    CProgramLog::Log(5, "Delaunay.mesh.count = %d", n);
    if (!box.IsValid()) {
        // No boundary with an area: nothing can be inside it.
        CProgramLog::Log(5, "Delaunay: the boundary encloses no area, no triangles");
        Progress(100);
        return;
    }
    CSurveyPoint frame[4] = {
        CSurveyPoint(eBOUNDARY, box.GetMinX() - 10.0, box.GetMinY() - 10.0, 0.0),
        CSurveyPoint(eBOUNDARY, box.GetMaxX() + 10.0, box.GetMinY() - 10.0, 0.0),
        CSurveyPoint(eBOUNDARY, box.GetMaxX() + 10.0, box.GetMaxY() + 10.0, 0.0),
        CSurveyPoint(eBOUNDARY, box.GetMinX() - 10.0, box.GetMaxY() + 10.0, 0.0),
    };

    // Interior survey points are thinned evenly through the recording order.
    std::vector<CSurveyPoint*> points;
    points.reserve(static_cast<std::size_t>(std::min(n, m_interiorLimit + 64)));
    const float ratio = n > 0 ? static_cast<float>(m_interiorLimit) / static_cast<float>(n) : 0.0f;
    float threshold = 1.0f;
    int taken = 0;
    for (int i = 0; i < n; ++i) {
        CSurveyPoint* p = mesh.GetPoint(i);
        // The threshold grows by limit / n per point, and a survey point is skipped while more
        // have been taken than it allows. With a limit of 10000 and 40000 points it grows by 0.25:
        // points 0, 1, 4 and 8 are taken, then every fourth. Other point types are never skipped
        // but do count as taken.
        if (!(static_cast<float>(taken) > threshold && p->getType() == eSURVEY)) {
            points.push_back(p);
            ++taken;
        }
        threshold += ratio;
    }
    CProgramLog::Log(5, "Delaunay.interior.count = %d", taken);

    // InsertPoint relies on this order: it retires triangles on the promise that no later point
    // has a smaller x.
    std::sort(points.begin(), points.end(), [](const CSurveyPoint* a, const CSurveyPoint* b) {
        return a->x < b->x || (a->x == b->x && a->y < b->y);
    });
    Progress(5);

    m_work.push_back(new CSurveyTriangle(&frame[0], &frame[1], &frame[2]));
    m_work.push_back(new CSurveyTriangle(&frame[0], &frame[2], &frame[3]));
    const int count = static_cast<int>(points.size());
    CProgramLog::Log(5, "Delaunay.points.count = %d", count);
    CDuplicateFilter repeats(kDuplicateDistance);
    int countdown = count / 20;
    for (int k = 0; k < count; ++k) {
        CSurveyPoint* p = points[static_cast<std::size_t>(k)];
        const bool wanted = p->getType() == eBOUNDARY ||
                            mesh.IsInsideBoundary(static_cast<float>(p->x), static_cast<float>(p->y));
        if (wanted) {
            if (repeats.IsRepeat(p)) {
                ++m_duplicates;
            } else {
                InsertPoint(p);
                m_inserted.push_back(p);
            }
        }
        // Reports about 20 times. With 200 points the first report comes at k = 9 and gives 5 +
        // 495 / 200 = 7; below 20 points every point reports.
        if (--countdown < 1) {
            countdown = count / 20;
            Progress(5 + static_cast<int>((55LL * k) / count));
        }
    }
    if (m_duplicates > 0)
        CProgramLog::Log(eLogWarning, "Delaunay: %d repeated points left out", m_duplicates);
    CProgramLog::Log(5, "Delaunay.60");

    m_output.insert(m_output.end(), m_work.begin(), m_work.end());
    m_work.clear();
    mesh.SetBounds(box);
    Progress(65);

    const int total = static_cast<int>(m_output.size());
    CProgramLog::Log(5, "Delaunay.tri.count = %d", total);
    countdown = total / 10;
    for (int k = 0; k < total; ++k) {
        CSurveyTriangle*& t = m_output[static_cast<std::size_t>(k)];
        bool onFrame = false;
        // Frame corners are told by address, because their type is eBOUNDARY just like that of
        // real boundary points.
        for (int c = 0; c < 3; ++c)
            onFrame = onFrame || (t->GetCorner(c) >= &frame[0] && t->GetCorner(c) <= &frame[3]);
        if (!onFrame && t->IsProper() && mesh.IsInsideBoundary(t->GetCentreX(), t->GetCentreY()))
            mesh.AddTriangle(t);
        else
            delete t;
        // The slot is emptied so that a later Release cannot delete a triangle the mesh now holds.
        t = nullptr;
        if (--countdown < 1) {
            countdown = total / 10;
            Progress(65 + static_cast<int>((35LL * k) / total));
        }
    }
    m_output.clear();
    Progress(100);
    CProgramLog::Log(5, "Delaunay.Done");
}

void CDelaunay::InsertPoint(CSurveyPoint* point)
{
    m_edges.clear();
    m_nextWork.clear();
    for (CSurveyTriangle* t : m_work) {
        if (t->InCircumcircle(*point)) {
            for (int e = 0; e < 3; ++e) {
                CSurveyPoint* a = t->GetCorner(e);
                CSurveyPoint* b = t->GetCorner((e + 1) % 3);
                const auto same = std::find_if(m_edges.begin(), m_edges.end(),
                                               [a, b](const SEdge& s) { return SameEdge(s.a, s.b, a, b); });
                // An edge met a second time lies between two removed triangles and is dropped,
                // which leaves the rim of the hole. Two removed triangles with a common edge bring
                // six edges, the common pair cancels, and four rim edges remain to be joined to
                // the point.
                if (same != m_edges.end())
                    m_edges.erase(same);
                else
                    m_edges.push_back({a, b});
            }
            delete t;
        } else if (t->ExtendsBeyond(point->x)) {
            m_nextWork.push_back(t);
        } else {
            // Coming points have an x no smaller than this one's, so a circle that ends before it
            // cannot contain them.
            m_output.push_back(t);
        }
    }
    // After the swap m_nextWork holds the old list, with pointers to deleted triangles; it is
    // cleared before its next use and must not be read or freed before that.
    m_work.swap(m_nextWork);
    for (const SEdge& e : m_edges) {
        // The rim of the hole is seen from the point; an edge in line with
        // it would only give a triangle without area.
        if (Orient2D(e.a->x, e.a->y, e.b->x, e.b->y, point->x, point->y) == 0) {
            CProgramLog::Log(eLogWarning, "Delaunay: no triangle along an edge in line with (%.3f, %.3f)", point->x,
                             point->y);
            continue;
        }
        m_work.push_back(new CSurveyTriangle(e.a, e.b, point));
    }
    m_peakWork = std::max(m_peakWork, m_work.size());
}
