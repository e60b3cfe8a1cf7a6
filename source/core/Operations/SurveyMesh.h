#ifndef CORE_OPERATIONS_SURVEYMESH_H
#define CORE_OPERATIONS_SURVEYMESH_H

// The levelling survey: the points a site is measured by (boundary,
// section lines, plain survey points and benchmarks), in site metres. The
// mesh keeps every point in the order added and the benchmarks, the master
// first, in a second list. It owns every point but the master benchmark,
// which the site holds itself.

#include "utilities/Geometry.h"

#include <QString>

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
} // namespace tinyxml2

// The survey text's feet: the survey foot out, its single-precision inverse in.
constexpr double kSurveyFeetPerMetre = 3.280839895013123;
constexpr float kSurveyMetresPerFoot = 0.3048f;

// A number read from a file narrowed to float as the site file's precision
// is; values beyond float's range are held at its limits, NaN reads as 0.
double NarrowToFloat(double value);
// A whole number of a file's text as atoi reads it, held to the int range.
int ReadWholeNumber(const char* text);

enum ESurveyPointKind {
    eBOUNDARY = 0,
    eSURVEY_POINT = 1,
    eSECTION_LINE_POINT = 2,
    eBENCHMARK = 3,
    eMASTER_BENCHMARK = 4,
};

class CSurveyPoint : public CPoint3D
{
public:
    CSurveyPoint(int kind, double x, double y, double z, int number = 0);
    ~CSurveyPoint() override;
    CSurveyPoint(const CSurveyPoint&) = default;
    CSurveyPoint& operator=(const CSurveyPoint&) = default;

    int GetKind() const { return m_kind; }
    bool IsBenchmark() const { return m_kind == eBENCHMARK || m_kind == eMASTER_BENCHMARK; }
    // A benchmark's number (the master is 0) or a section-line point's index.
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    // "Master Benchmark", "Benchmark <n>"; empty for the other kinds.
    QString GetLabel() const;

    // The survey text line of the point: number, x, y (two decimals), z (six
    // decimals) and its code, tab separated; feet multiplies by the survey foot.
    std::string FormatLine(int lineNumber, bool feet) const;
    // A point from a survey text line's fields (field 0 the line number);
    // null when there are fewer than four fields. fields[4] "MB" gives a
    // master benchmark, which the caller must not add to a mesh as is.
    static CSurveyPoint* ParseLine(const std::vector<std::string>& fields, bool feet);

private:
    int m_kind;
    int m_number;
};

class CSurveyMesh
{
public:
    CSurveyMesh();
    ~CSurveyMesh();
    CSurveyMesh(const CSurveyMesh&) = delete;
    CSurveyMesh& operator=(const CSurveyMesh&) = delete;

    // Takes the point (all but a master benchmark pass to the mesh). A
    // benchmark joins the benchmark list too; a second master is refused
    // (false, the point deleted).
    bool AddPoint(CSurveyPoint* point);
    // Deletes every point but the master, which stays as the only point.
    void Clear();
    // Removes and deletes the point (never the master) and numbers the
    // remaining benchmarks from 1.
    void RemovePoint(CSurveyPoint* point);

    // Clears, then reads the elements WriteXml writes.
    void ReadXml(const tinyxml2::XMLElement* survey);
    // "benchmarks", "boundary", "section_lines" and "survey_points" into the
    // element, the master left out.
    void WriteXml(tinyxml2::XMLElement* survey) const;

    CSurveyPoint* GetPoint(int index) const;
    int GetNumPoints() const { return static_cast<int>(m_points.size()); }
    CSurveyPoint* GetBenchmark(int index) const;
    int GetNumBenchmarks() const { return static_cast<int>(m_benchmarks.size()); }
    CSurveyPoint* GetMaster() const { return m_pMaster; }
    // The highest section-line index plus 1; 0 when there is none.
    int GetNumSectionLines() const;
    const std::vector<CSurveyPoint*>& GetPointList() const { return m_points; }

    // The three elements "x", "y", "z" of a point, each "%f" cut to 15
    // characters; read back through float.
    static void WritePoint3D(tinyxml2::XMLElement* parent, const CPoint3D& point);
    static CPoint3D ReadPoint3D(const tinyxml2::XMLElement* parent);

private:
    void Release();

    std::vector<CSurveyPoint*> m_points;
    std::vector<CSurveyPoint*> m_benchmarks;
    CSurveyPoint* m_pMaster = nullptr;
};

#endif
