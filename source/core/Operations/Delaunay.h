#ifndef CORE_OPERATIONS_DELAUNAY_H
#define CORE_OPERATIONS_DELAUNAY_H

// Triangulates the survey mesh's points: a sweep in x with Bowyer-Watson
// insertion inside a frame around the survey. Triangles whose circle lies
// behind the sweep are set aside as complete; at the end only triangles off
// the frame with their circle's centre inside the boundary go to the mesh.

#include <cstddef>
#include <vector>

class CSurveyMesh;
class CSurveyPoint;
class CSurveyTriangle;

// Where a long survey job shows how far it is (0 to 100). The screen's
// progress box answers it and lets the GUI process pending events.
class ISurveyProgress
{
public:
    virtual ~ISurveyProgress();
    virtual void SetProgress(int percent) = 0;
};

class CDelaunay
{
public:
    static constexpr int kInteriorLimit = 10000;
    // Points closer than this to one already taken are left out.
    static constexpr double kDuplicateDistance = 0.001;

    explicit CDelaunay(int interiorLimit = kInteriorLimit);
    ~CDelaunay();
    CDelaunay(const CDelaunay&) = delete;
    CDelaunay& operator=(const CDelaunay&) = delete;

    void SetProgressDialog(ISurveyProgress* progress) { m_pProgress = progress; }
    // The whole run; the kept triangles go to the mesh.
    void Triangulate(CSurveyMesh& mesh);

    // Of the last run: the points inserted (the frame left out), the most
    // triangles open at once, and duplicates left out.
    const std::vector<CSurveyPoint*>& GetInsertedPoints() const { return m_inserted; }
    std::size_t GetPeakWorkList() const { return m_peakWork; }
    int GetDuplicateCount() const { return m_duplicates; }

private:
    struct SEdge {
        CSurveyPoint* a;
        CSurveyPoint* b;
    };
    void InsertPoint(CSurveyPoint* point);
    void Progress(int percent);
    void Release();

    std::vector<SEdge> m_edges;
    std::vector<CSurveyTriangle*> m_output;
    std::vector<CSurveyTriangle*> m_work;
    std::vector<CSurveyTriangle*> m_nextWork;
    std::vector<CSurveyPoint*> m_inserted;
    ISurveyProgress* m_pProgress = nullptr;
    int m_interiorLimit;
    std::size_t m_peakWork = 0;
    int m_duplicates = 0;
};

#endif
