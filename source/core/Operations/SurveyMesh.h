#ifndef CORE_OPERATIONS_SURVEYMESH_H
#define CORE_OPERATIONS_SURVEYMESH_H

// The levelling survey: the points a site is measured by (boundary,
// section lines, plain survey points and benchmarks), in site metres. The
// mesh keeps every point in the order added and the benchmarks, the master
// first, in a second list. It owns every point but the master benchmark,
// which the site holds itself.

#include "core/Operations/BoundaryPolygon.h"
#include "core/Operations/MeshCellGrid.h"
#include "core/Operations/SurveyGeometry.h"
#include "utilities/Geometry.h"
#include "utilities/Unit.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
} // namespace tinyxml2

// The survey text's feet: the foot of the units table, one factor both ways
// (a foot read is this many metres, metres written are divided by it), so a
// value written and read again is the value written.
constexpr double kSurveyMetresPerFoot = kUnitFeet.Factor();

// A number read from a file narrowed to float as the site file's precision
// is; values beyond float's range are held at its limits, NaN reads as 0.
double NarrowToFloat(double value);
// A whole number of a file's text as atoi reads it, held to the int range.
int ReadWholeNumber(const char* text);

// What a levelling site holds: site x and y within 1000 km of the site
// frame's zero, heights within 10 km of it. The site file's numbers (15
// characters of "%f") keep every such value whole.
constexpr double kSiteMaxDistance = 1.0e6;
constexpr double kSiteMaxHeight = 1.0e4;
// x, y, z finite and within those limits.
bool IsSiteCoordinate(double x, double y, double z);

// A number field of the survey text in site metres: atof, times the survey
// foot when the text is in feet.
double ReadSurveyCoordinate(const char* text, bool feet);
// A site coordinate (metres) as the survey text writes it, "%.*f" with the
// given decimals, in feet when asked; the characters written, as snprintf.
// A value within the limit is written so that it reads back within it: the
// limit in feet is no whole number of hundredths, and a value just inside
// it, rounded to the nearest, would read back outside; it is written one
// last decimal nearer zero instead.
int PrintSurveyCoordinate(char* out, std::size_t size, double metres, bool feet, int decimals, double limit);
// x, y and z as the survey text writes them, each after a tab: x and y with
// decimals, z with heightDecimals.
void AppendSurveyCoordinates(std::string& text, double x, double y, double z, bool feet, int decimals,
                             int heightDecimals);

enum ESurveyPointKind {
    eBOUNDARY = 0,
    eSURVEY = 1,
    eSECTION = 2,
    eBENCHMARK = 3,
    eMASTER_BENCHMARK = 4,
};

// A survey point by value: what the site's files hold of it, so they can be
// written from a copy taken under the site's lock.
struct SSurveyPointValue
{
    double x;
    double y;
    double z;
    int kind;
    int number;
};

class CSurveyPoint : public CPoint3D
{
public:
    CSurveyPoint(int kind, double x, double y, double z, int number = 0);
    ~CSurveyPoint() override;
    CSurveyPoint(const CSurveyPoint&) = default;
    CSurveyPoint& operator=(const CSurveyPoint&) = default;

    int getType() const { return m_kind; }
    bool IsBenchmark() const { return m_kind == eBENCHMARK || m_kind == eMASTER_BENCHMARK; }
    // A benchmark's number (the master is 0) or a section-line point's index.
    int GetNumber() const { return m_number; }
    int GetSectionIndex() const { return m_number; }
    // z strictly above the plane's height at x, y.
    bool IsAbove(const CPlane& plane) const;
    // Area of the triangle (this, q, r), positive counter-clockwise.
    float SignedArea(const CPoint3D& q, const CPoint3D& r) const;
    void SetNumber(int number) { m_number = number; }
    // "Master Benchmark", "Benchmark <n>"; empty for the other kinds.
    QString GetLabel() const;

    // The survey text line of the point: number, x, y (two decimals), z (six
    // decimals) and its code, tab separated (PrintSurveyCoordinate); feet
    // writes them in feet of kSurveyMetresPerFoot.
    std::string FormatLine(int lineNumber, bool feet) const;
    // The same line, without its end, appended to the text.
    static void AppendLine(std::string& text, const SSurveyPointValue& point, int lineNumber, bool feet);
    SSurveyPointValue Value() const { return {x, y, z, m_kind, m_number}; }
    // A point from a survey text line's fields (field 0 the line number);
    // null when there are fewer than four fields or a coordinate (in
    // metres) is no site coordinate (IsSiteCoordinate). fields[4] "MB"
    // gives a master benchmark, which the caller must not add to a mesh as is.
    static CSurveyPoint* ParseLine(const std::vector<std::string>& fields, bool feet);

private:
    int m_kind;
    int m_number;
};

// A point of a numbered section line (index from 0).
class CSectionPoint : public CSurveyPoint
{
public:
    CSectionPoint(int index, double x, double y, double z) : CSurveyPoint(eSECTION, x, y, z, index) {}
};

// A benchmark: number 0 is the master, the others count from 1.
class CBenchmark : public CSurveyPoint
{
public:
    CBenchmark(int number, double x, double y, double z)
        : CSurveyPoint(number == 0 ? eMASTER_BENCHMARK : eBENCHMARK, x, y, z, number)
    {
    }
    explicit CBenchmark(bool master) : CSurveyPoint(master ? eMASTER_BENCHMARK : eBENCHMARK, 0, 0, 0, master ? 0 : 1) {}
};

class ISurveyProgress;

// "Master Benchmark" or "Benchmark <n>".
QString GetBenchmarkName(const CSurveyPoint& point);

class CSurveyMesh
{
public:
    CSurveyMesh();
    virtual ~CSurveyMesh();
    CSurveyMesh(const CSurveyMesh&) = delete;
    CSurveyMesh& operator=(const CSurveyMesh&) = delete;

    // Takes the point (all but a master benchmark pass to the mesh). A
    // benchmark joins the benchmark list too: one before the master is
    // reported and added, a second master is reported and refused (false,
    // the point deleted), as is a point with a coordinate that is not finite.
    bool AddPoint(CSurveyPoint* point);
    // Deletes every point but the master, which stays as the only point.
    void Clear();
    void Reset() { Clear(); }
    // Removes and deletes the point (never the master) and numbers the
    // remaining benchmarks from 1.
    void RemovePoint(CSurveyPoint* point);
    // Moves a point of the mesh; the triangles and the cached plane go.
    bool MovePoint(CSurveyPoint* point, double x, double y, double z);

    // Triangulates the points (the mesh must hold no triangles).
    void Triangulate(ISurveyProgress* progress);
    // Takes the triangle and registers it in the cell grid.
    void AddTriangle(CSurveyTriangle* triangle);
    // The extent of the mesh and of its cell grid.
    void SetBounds(const CBoundingBox3D& box);
    bool IsTriangulated() const { return !m_triangles.empty(); }
    int GetNumTriangles() const { return static_cast<int>(m_triangles.size()); }
    CSurveyTriangle* GetTriangle(int index) const;
    const CMeshCellGrid& GetCellGrid() const { return m_cellGrid; }

    // The extent of the boundary points.
    CBoundingBox3D GetBoundingBox() const { return m_boundingBox; }
    bool IsInsideBoundary(float x, float y) const;

    // The least-squares plane through the boundary and the points inside it,
    // cached until the points change; (0, 0, 0) when it has no solution.
    CPlane GetBestFitPlane();
    // Cut over fill of the selected triangles: 1e38 with neither, 0 without
    // cut, 10000 without fill.
    float CutFillRatio(const CPlane& plane) const;
    // Moves the plane's offset to the target ratio within the tolerance
    // (at most 20 halvings); unchanged when the target cannot be reached.
    void FitCutFillRatio(CPlane& plane, float target, float tolerance) const;
    float TotalCut(const CPlane& plane) const;
    float TotalFill(const CPlane& plane) const;
    float TotalArea() const;
    // The surveyed height under a point; 0 off the selected triangles.
    float HeightAt(float x, float y) const;
    // The same with a found flag: false off the selected triangles, so
    // ground surveyed at 0 m reads as covered.
    bool HeightAt(float x, float y, float& z) const;
    // Selects the triangles on one side (0 or 1) of a section line; -1 all.
    void SelectSection(int section, int side);
    int SectionSide(int section, float x, float y) const;

    // Clears, then reads the elements WriteXml writes.
    void ReadXml(const tinyxml2::XMLElement* survey);
    // "benchmarks", "boundary", "section_lines" and "survey_points" into the
    // element, the master left out.
    void WriteXml(tinyxml2::XMLElement* survey) const;
    // The same from the points' values, in survey order.
    static void WriteXml(tinyxml2::XMLElement* survey, const std::vector<SSurveyPointValue>& points);

    CSurveyPoint* GetPoint(int index) const;
    int GetNumPoints() const { return static_cast<int>(m_points.size()); }
    CSurveyPoint* GetBenchmark(int index) const;
    int GetNumBenchmarks() const { return static_cast<int>(m_benchmarks.size()); }
    CSurveyPoint* GetMaster() const { return m_pMaster; }
    // The highest section-line index plus 1; 0 when there is none.
    int GetSectionCount() const;
    const std::vector<CSurveyPoint*>& GetPointList() const { return m_points; }

    // The three elements "x", "y", "z" of a point, each "%f" cut to 15
    // characters; read back through float. Partial when one is missing or
    // holds no number (read as 0); out of the site when a number is not
    // finite or the three are no site coordinate (IsSiteCoordinate).
    enum EPointText { ePointWhole, ePointPartial, ePointOutOfSite };
    static void WritePoint3D(tinyxml2::XMLElement* parent, const CPoint3D& point);
    static EPointText ReadPoint3D(const tinyxml2::XMLElement* parent, CPoint3D& point);

private:
    // The points of one section line in their recorded order, and the side
    // of a point against the two of them nearest to it.
    std::vector<const CSurveyPoint*> SectionPoints(int section) const;
    static int SideOf(const std::vector<const CSurveyPoint*>& line, float x, float y);

    void Release();
    void DiscardTriangles();
    // After a boundary point went or moved: the box and the polygon anew.
    void RebuildBoundary();

    CMeshCellGrid m_cellGrid;
    CBoundingBox3D m_boundingBox;
    mutable CBoundaryPolygon m_boundary;
    std::unique_ptr<CPlane> m_pBestFit;
    std::vector<CSurveyPoint*> m_points;
    std::vector<CSurveyTriangle*> m_triangles;
    std::vector<CSurveyPoint*> m_benchmarks;
    CSurveyPoint* m_pMaster = nullptr;
};

#endif
