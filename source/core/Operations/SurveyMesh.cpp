/*
 * Holds a survey's points and the triangles between them, reads and writes the points as text
 * lines or XML, and computes heights, cut and fill. Adding, moving or removing a point drops the
 * triangles and the cached best-fit plane, because both were computed from the old points;
 * Triangulate has to run again before heights or volumes are asked for. Volumes, areas and heights
 * cover only selected triangles, which SelectSection chooses by the side of a section line. The
 * master benchmark stays through Clear, so a reload keeps it.
 */
#include "core/Operations/SurveyMesh.h"

#include "core/Operations/Delaunay.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>

namespace {

// Section-line indices beyond this are no survey's; held here, the index
// plus one and the count of lines stay within int.
constexpr int kMaxSectionLine = 1 << 30;

// The number after the last occurrence of marker in code (0 when none).
int NumberAfterLast(const std::string& code, const char* marker)
{
    const std::size_t at = code.rfind(marker);
    if (at == std::string::npos)
        return 0;
    // "BM12" with marker "BM" is read from the third character and gives 12; no digits there gives
    // 0.
    return ReadWholeNumber(code.c_str() + at + std::char_traits<char>::length(marker));
}

} // namespace

double NarrowToFloat(double value)
{
    if (std::isnan(value))
        return 0.0;
    const double limit = std::numeric_limits<float>::max();
    // Clamped before the cast, since converting a double beyond float's range is undefined; 1e300
    // becomes about 3.4e38.
    return static_cast<double>(static_cast<float>(std::clamp(value, -limit, limit)));
}

bool IsSiteCoordinate(double x, double y, double z)
{
    // Written so that NaN fails every comparison.
    return std::fabs(x) <= kSiteMaxDistance && std::fabs(y) <= kSiteMaxDistance && std::fabs(z) <= kSiteMaxHeight;
}

double ReadSurveyCoordinate(const char* text, bool feet)
{
    const double value = std::atof(text);
    return feet ? value * kSurveyMetresPerFoot : value;
}

int PrintSurveyCoordinate(char* out, std::size_t size, double metres, bool feet, int decimals, double limit)
{
    const double value = feet ? metres / kSurveyMetresPerFoot : metres;
    const int n = std::snprintf(out, size, "%.*f", decimals, value);
    // The text stands when printing failed or did not fit, when the value was already outside the
    // limit, or when it reads back within it.
    if (n <= 0 || static_cast<std::size_t>(n) >= size || !(std::fabs(metres) <= limit)
        || std::fabs(ReadSurveyCoordinate(out, feet)) <= limit)
        return n;
    // Rounded out of the limit: cut to the decimals instead.
    const double scale = std::pow(10.0, decimals);
    // Cutting goes towards zero: with limit 99.996 and two decimals, 99.996 prints as 100.00 and
    // reads back too large, so 99.99 is written.
    return std::snprintf(out, size, "%.*f", decimals, std::trunc(value * scale) / scale);
}

void AppendSurveyCoordinates(std::string& text, double x, double y, double z, bool feet, int decimals,
                             int heightDecimals)
{
    // Wide enough for any double printed with up to six decimals.
    char number[400];
    const double values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const int n = PrintSurveyCoordinate(number, sizeof number, values[i], feet, i < 2 ? decimals : heightDecimals,
                                            i < 2 ? kSiteMaxDistance : kSiteMaxHeight);
        // Written even if the number is left out, so that later fields keep their column.
        text += '\t';
        if (n > 0 && n < static_cast<int>(sizeof number))
            text.append(number, static_cast<std::size_t>(n));
    }
}

int ReadWholeNumber(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    // strtoll stops at long long's ends and this at int's: "99999999999" gives 2147483647.
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

CSurveyPoint::CSurveyPoint(int kind, double x, double y, double z, int number)
    : CPoint3D(x, y, z), m_kind(kind), m_number(number)
{
}

CSurveyPoint::~CSurveyPoint() = default;

bool CSurveyPoint::IsAbove(const CPlane& plane) const
{
    return z > static_cast<double>(plane.HeightAt(static_cast<float>(x), static_cast<float>(y)));
}

float CSurveyPoint::SignedArea(const CPoint3D& q, const CPoint3D& r) const
{
    // One bracket per edge, positive counter-clockwise: from (0,0) with q (4,0) and r (0,3) the
    // sum is 12 and the area 6.
    const double sum = ((x * q.y - q.x * y) + (q.x * r.y - r.x * q.y)) + (r.x * y - x * r.y);
    return static_cast<float>(sum / 2.0);
}

QString GetBenchmarkName(const CSurveyPoint& point)
{
    return point.GetLabel();
}

QString CSurveyPoint::GetLabel() const
{
    if (m_kind == eMASTER_BENCHMARK)
        return QCoreApplication::translate("CSurveyPoint", "Master Benchmark");
    if (m_kind == eBENCHMARK)
        return QCoreApplication::translate("CSurveyPoint", "Benchmark") + QLatin1Char(' ') + QString::number(m_number);
    return QString();
}

std::string CSurveyPoint::FormatLine(int lineNumber, bool feet) const
{
    std::string line;
    AppendLine(line, Value(), lineNumber, feet);
    return line;
}

void CSurveyPoint::AppendLine(std::string& text, const SSurveyPointValue& point, int lineNumber, bool feet)
{
    // Wide enough for any int, or a code and its number.
    char number[24];
    const int n = std::snprintf(number, sizeof number, "%d", lineNumber);
    if (n > 0 && n < static_cast<int>(sizeof number))
        text.append(number, static_cast<std::size_t>(n));
    AppendSurveyCoordinates(text, point.x, point.y, point.z, feet, 2, 6);
    int code = 0;
    const char* prefix = nullptr;
    switch (point.kind) {
    case eBOUNDARY:
        text += "\tB";
        return;
    case eSECTION:
        prefix = "\tS";
        // Section indexes count from 0 but are written from 1: index 2 becomes S3, and ParseLine
        // takes the one off again.
        code = point.number + 1;
        break;
    case eBENCHMARK:
    case eMASTER_BENCHMARK:
        prefix = "\tBM";
        code = point.number;
        break;
    default:
        return;
    }
    const int written = std::snprintf(number, sizeof number, "%s%d", prefix, code);
    if (written > 0 && written < static_cast<int>(sizeof number))
        text.append(number, static_cast<std::size_t>(written));
}

CSurveyPoint* CSurveyPoint::ParseLine(const std::vector<std::string>& fields, bool feet)
{
    // The first field, the line number, is not read. The caller owns the returned point; null
    // means too few fields or a position off the site.
    if (fields.size() < 4)
        return nullptr;
    const double x = ReadSurveyCoordinate(fields[1].c_str(), feet);
    const double y = ReadSurveyCoordinate(fields[2].c_str(), feet);
    const double z = ReadSurveyCoordinate(fields[3].c_str(), feet);
    if (!IsSiteCoordinate(x, y, z))
        return nullptr;
    const std::string code = fields.size() > 4 ? fields[4] : std::string();
    // Must come before the test for a leading B below, which would make it a benchmark.
    if (code == "B")
        return new CSurveyPoint(eBOUNDARY, x, y, z);
    if (code == "MB")
        return new CSurveyPoint(eMASTER_BENCHMARK, x, y, z);
    // S5 gives index 4; S0 or a bare S is held at 1 and gives index 0.
    if (!code.empty() && code[0] == 'S')
        return new CSectionPoint(std::clamp(NumberAfterLast(code, "S"), 1, kMaxSectionLine + 1) - 1, x, y, z);
    if (!code.empty() && code[0] == 'B')
        return new CSurveyPoint(eBENCHMARK, x, y, z, NumberAfterLast(code, "BM"));
    return new CSurveyPoint(eSURVEY, x, y, z);
}

namespace {

// Where the benchmark rule is reported: the mesh's own check positions.
constexpr const char* kCheckFile = "SurveyMesh.cpp";
constexpr int kBenchmarkOrderLine = 231;
constexpr int kNoBenchmarkLine = 234;

bool IsFinitePoint(const CPoint3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

CSurveyMesh::CSurveyMesh() = default;

CSurveyMesh::~CSurveyMesh()
{
    Release();
}

void CSurveyMesh::DiscardTriangles()
{
    if (m_triangles.empty() && m_cellGrid.GetNodeCount() == 0)
        return;
    for (CSurveyTriangle* t : m_triangles)
        delete t;
    m_triangles.clear();
    // The grid was given the same triangle pointers, so it is emptied with the list.
    m_cellGrid.Clear();
}

void CSurveyMesh::Release()
{
    DiscardTriangles();
    m_boundary.Clear();
    for (CSurveyPoint* p : m_points) {
        // The master benchmark is spared: Clear puts it back into both lists.
        if (p != m_pMaster)
            delete p;
    }
    m_points.clear();
    m_benchmarks.clear();
    m_pBestFit.reset();
    m_boundingBox = CBoundingBox3D();
}

// Takes over the point. After false the caller must not use it: it has been deleted, unless it was
// null or already this mesh's master.
bool CSurveyMesh::AddPoint(CSurveyPoint* point)
{
    if (!point)
        return false;
    if (!IsFinitePoint(*point)) {
        CProgramLog::Log(eLogWarning, "Survey: a point with a coordinate that is not a number is ignored");
        if (point != m_pMaster)
            delete point;
        return false;
    }
    const int kind = point->getType();
    if (kind == eMASTER_BENCHMARK || kind == eBENCHMARK) {
        // The order is only reported: once the assertion call returns, the point is added all the
        // same.
        const bool inOrder = (kind == eMASTER_BENCHMARK && m_benchmarks.empty()) ||
                             (kind == eBENCHMARK && !m_benchmarks.empty());
        if (!inOrder)
            PelvanAssertFailed("((pt->getType() == eMASTER_BENCHMARK) && (m_benchmarks.count() == 0)) || "
                               "((pt->getType() == eBENCHMARK) && (m_benchmarks.count() > 0))",
                               kCheckFile, kBenchmarkOrderLine);
        if (kind == eMASTER_BENCHMARK) {
            if (m_pMaster && m_pMaster != point) {
                // Two site origins cannot both hold: the first one stays.
                CProgramLog::Log(eLogWarning, "Survey: a second master benchmark is ignored");
                delete point;
                return false;
            }
            m_pMaster = point;
            DiscardTriangles();
            m_pBestFit.reset();
            // Put in front, so the master is first in both lists even when other points came
            // before it.
            m_points.insert(m_points.begin(), point);
            m_benchmarks.insert(m_benchmarks.begin(), point);
            return true;
        }
        m_benchmarks.push_back(point);
    } else if (m_benchmarks.empty()) {
        PelvanAssertFailed("m_benchmarks.count() > 0", kCheckFile, kNoBenchmarkLine);
    }
    m_points.push_back(point);
    if (kind == eBOUNDARY) {
        m_boundingBox.Extend(point->x, point->y, point->z);
        m_boundary.AddPoint(point);
    }
    DiscardTriangles();
    m_pBestFit.reset();
    return true;
}

void CSurveyMesh::Clear()
{
    Release();
    if (m_pMaster) {
        m_points.push_back(m_pMaster);
        m_benchmarks.push_back(m_pMaster);
    }
}

void CSurveyMesh::RebuildBoundary()
{
    // Extend and AddPoint only add, so a removed or moved corner needs both box and outline built
    // anew, in the order of m_points.
    m_boundary.Clear();
    m_boundingBox = CBoundingBox3D();
    for (CSurveyPoint* p : m_points) {
        if (p->getType() == eBOUNDARY) {
            m_boundingBox.Extend(p->x, p->y, p->z);
            m_boundary.AddPoint(p);
        }
    }
}

void CSurveyMesh::RemovePoint(CSurveyPoint* point)
{
    if (!point || point == m_pMaster)
        return;
    // Searched by address only, so a pointer this mesh does not hold is refused without being
    // read.
    const auto it = std::find(m_points.begin(), m_points.end(), point);
    if (it == m_points.end())
        return;
    // Triangles point at their corners and have to go before a corner does.
    DiscardTriangles();
    m_pBestFit.reset();
    m_points.erase(it);
    m_benchmarks.erase(std::remove(m_benchmarks.begin(), m_benchmarks.end(), point), m_benchmarks.end());
    const bool boundary = point->getType() == eBOUNDARY;
    delete point;
    if (boundary)
        RebuildBoundary();
    // Closes the gap: after removing 2 from 1, 2, 3, the old 3 becomes 2. The master keeps its
    // number.
    int number = 1;
    for (CSurveyPoint* b : m_benchmarks) {
        if (b != m_pMaster)
            b->SetNumber(number++);
    }
}

bool CSurveyMesh::MovePoint(CSurveyPoint* point, double x, double y, double z)
{
    if (!point || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    if (std::find(m_points.begin(), m_points.end(), point) == m_points.end())
        return false;
    // Dropped before the move because a triangle stores area and circle from its corners' old
    // positions.
    DiscardTriangles();
    m_pBestFit.reset();
    point->Set(x, y, z);
    if (point->getType() == eBOUNDARY)
        RebuildBoundary();
    return true;
}

void CSurveyMesh::Triangulate(ISurveyProgress* progress)
{
    // The old mesh goes first, so an early end leaves no mixture of old and new triangles.
    // Triangles are built selected, so a choice made with SelectSection has to be made again.
    DiscardTriangles();
    CDelaunay run(CDelaunay::kInteriorLimit);
    run.SetProgressDialog(progress);
    run.Triangulate(*this);
}

void CSurveyMesh::AddTriangle(CSurveyTriangle* triangle)
{
    if (!triangle)
        return;
    // The mesh owns the triangle from here on; list and grid must hold the same ones, as HeightAt
    // looks only in the grid and the sums only in the list.
    m_triangles.push_back(triangle);
    m_cellGrid.Insert(triangle);
}

void CSurveyMesh::SetBounds(const CBoundingBox3D& box)
{
    m_boundingBox = box;
    m_cellGrid.SetExtent(box);
}

CSurveyTriangle* CSurveyMesh::GetTriangle(int index) const
{
    return index >= 0 && index < GetNumTriangles() ? m_triangles[static_cast<std::size_t>(index)] : nullptr;
}

bool CSurveyMesh::IsInsideBoundary(float x, float y) const
{
    return m_boundary.Contains(x, y);
}

CPlane CSurveyMesh::GetBestFitPlane()
{
    // Computed once and kept until a point changes; a site that gives no plane is remembered too,
    // so its warning is not repeated on every call.
    if (m_pBestFit)
        return *m_pBestFit;
    // Least squares in double about the centroid, so that a site far from
    // its origin keeps its digits.
    std::vector<const CSurveyPoint*> used;
    used.reserve(m_points.size());
    double cx = 0.0, cy = 0.0, cz = 0.0;
    for (const CSurveyPoint* p : m_points) {
        // Boundary points count outright, as a corner lying on the outline need not pass the
        // polygon test; other points count only inside.
        if (p->getType() == eBOUNDARY || IsInsideBoundary(static_cast<float>(p->x), static_cast<float>(p->y))) {
            used.push_back(p);
            cx += p->x;
            cy += p->y;
            cz += p->z;
        }
    }
    CPlane plane;
    if (!used.empty()) {
        const double n = static_cast<double>(used.size());
        cx /= n;
        cy /= n;
        cz /= n;
        double sxx = 0.0, sxy = 0.0, syy = 0.0, sxz = 0.0, syz = 0.0;
        for (const CSurveyPoint* p : used) {
            const double dx = p->x - cx, dy = p->y - cy, dz = p->z - cz;
            sxx += dx * dx;
            sxy += dx * dy;
            syy += dy * dy;
            sxz += dx * dz;
            syz += dy * dz;
        }
        const double det = sxx * syy - sxy * sxy;
        // Points on one line, or too few of them, bring the determinant down to about 0. The
        // threshold grows with the spread of the points; at or below it the plane stays level at
        // height 0.
        if (det > 1e-12 * std::max(1.0, sxx * syy)) {
            const double a = (sxz * syy - syz * sxy) / det;
            const double b = (syz * sxx - sxz * sxy) / det;
            // The offset takes the plane through the centroid. Heights 1, 3, 1, 3 at (0,0), (2,0),
            // (0,2), (2,2) give sxx, syy and sxz 4 and sxy and syz 0, so a = 1, b = 0 and the
            // offset is 2 - 1 = 1.
            plane = CPlane(static_cast<float>(a), static_cast<float>(b), static_cast<float>(cz - a * cx - b * cy));
        } else {
            CProgramLog::Log(eLogWarning, "Survey: the points give no plane (%d used)", static_cast<int>(used.size()));
        }
    }
    m_pBestFit = std::make_unique<CPlane>(plane);
    return plane;
}

float CSurveyMesh::CutFillRatio(const CPlane& plane) const
{
    float cut = 0.0f, fill = 0.0f;
    for (const CSurveyTriangle* t : m_triangles) {
        if (!t->IsSelected())
            continue;
        float c, f;
        t->SplitCutFill(plane, c, f);
        cut += c;
        fill += f;
    }
    // Fixed values are returned where no division is possible: 1e38 with neither cut nor fill, as
    // when no triangle is selected, 0 without cut and 10000 without fill.
    if (cut == 0.0f && fill == 0.0f)
        return 1e38f;
    if (cut == 0.0f)
        return 0.0f;
    if (fill == 0.0f)
        return 10000.0f;
    return std::fabs(cut / fill);
}

void CSurveyMesh::FitCutFillRatio(CPlane& plane, float target, float tolerance) const
{
    // Same slopes, two heights: upper ends at or above the highest point, where nothing is cut,
    // and lower at or below the lowest, where nothing is filled.
    CPlane upper = plane, lower = plane;
    for (const CSurveyPoint* p : m_points) {
        if (p->IsAbove(upper))
            upper.PassThrough(*p);
        if (!p->IsAbove(lower))
            lower.PassThrough(*p);
    }
    // The ratio falls as the plane rises, so a target outside the two ends cannot be reached and
    // the plane stays as it was. A mesh without selected triangles also ends here for any target
    // below its ratio of 1e38.
    if (CutFillRatio(upper) > target || CutFillRatio(lower) < target)
        return;
    CPlane mid = plane;
    float last = 0.0f;
    // At most 20 halvings: a span of 2 m shrinks to about 0.000002 m. last starts at 0, so a
    // target within the tolerance of 0 leaves the plane unchanged.
    for (int tries = 0; std::fabs(last - target) > tolerance && tries < 20; ++tries) {
        mid.SetOffset((lower.GetOffset() + upper.GetOffset()) / 2.0f);
        const float r = CutFillRatio(mid);
        if (r < target) {
            upper.SetOffset(mid.GetOffset());
            last = r;
        } else if (r > target) {
            lower.SetOffset(mid.GetOffset());
            last = r;
        } else {
            break;
        }
    }
    plane = mid;
}

namespace {

// The single-precision sum of a value over the selected triangles.
template <typename Value>
float SumOverSelected(const std::vector<CSurveyTriangle*>& triangles, Value value)
{
    float sum = 0.0f;
    for (const CSurveyTriangle* t : triangles) {
        if (t->IsSelected())
            sum += value(*t);
    }
    return sum;
}

} // namespace

float CSurveyMesh::TotalCut(const CPlane& plane) const
{
    return SumOverSelected(m_triangles, [&plane](const CSurveyTriangle& t) { return t.CutVolume(plane); });
}

float CSurveyMesh::TotalFill(const CPlane& plane) const
{
    return SumOverSelected(m_triangles, [&plane](const CSurveyTriangle& t) { return t.FillVolume(plane); });
}

float CSurveyMesh::TotalArea() const
{
    return SumOverSelected(m_triangles, [](const CSurveyTriangle& t) { return t.GetArea(); });
}

float CSurveyMesh::HeightAt(float x, float y) const
{
    const CSurveyTriangle* t = m_cellGrid.Find(x, y);
    // 0 also stands for a position outside the mesh or in an unselected triangle; the overload
    // below tells these from a true height of 0.
    return t && t->IsSelected() ? t->HeightAt(x, y) : 0.0f;
}

bool CSurveyMesh::HeightAt(float x, float y, float& z) const
{
    const CSurveyTriangle* t = m_cellGrid.Find(x, y);
    if (!t || !t->IsSelected())
        return false;
    z = t->HeightAt(x, y);
    return true;
}

std::vector<const CSurveyPoint*> CSurveyMesh::SectionPoints(int section) const
{
    // Kept in recorded order, which SideOf needs to give the line a direction.
    std::vector<const CSurveyPoint*> line;
    for (const CSurveyPoint* p : m_points) {
        if (p->getType() == eSECTION && p->GetSectionIndex() == section)
            line.push_back(p);
    }
    return line;
}

// Returns 1 when the position lies to the right of the line walked in recorded order, or on it,
// and 0 when it lies to the left. Only the two points nearest to the position define the line.
int CSurveyMesh::SideOf(const std::vector<const CSurveyPoint*>& line, float x, float y)
{
    // Positions in the line's recorded order.
    std::size_t nearest = line.size(), second = line.size();
    float nearestD = 0.0f, secondD = 0.0f;
    const CPoint3D q(x, y, 0.0);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Across the ground: the heights do not enter the distance.
        const auto d = static_cast<float>(line[i]->HorizontalDistanceSquared(q));
        if (nearest == line.size() || d < nearestD) {
            second = nearest;
            secondD = nearestD;
            nearest = i;
            nearestD = d;
        } else if (second == line.size() || d < secondD) {
            second = i;
            secondD = d;
        }
    }
    // Fewer than two points make no line, and every position is on side 0.
    if (second == line.size())
        return 0;
    // The one recorded first of the two is L.
    const CSurveyPoint* l = line[std::min(nearest, second)];
    const CSurveyPoint* h = line[std::max(nearest, second)];
    const double ux = l->x - h->x, uy = l->y - h->y;
    const double wx = q.x - h->x, wy = q.y - h->y;
    // With L (0,0), H (10,0) and the position (5,-3), u is (-10,0), w is (-5,-3), the product is
    // 30 and the side 1; at (5,3) it is -30 and the side 0.
    return ux * wy - uy * wx >= 0.0 ? 1 : 0;
}

int CSurveyMesh::SectionSide(int section, float x, float y) const
{
    return SideOf(SectionPoints(section), x, y);
}

// The section's points are gathered once, not for every triangle.
void CSurveyMesh::SelectSection(int section, int side)
{
    const std::vector<const CSurveyPoint*> line = section == -1 ? std::vector<const CSurveyPoint*>()
                                                                : SectionPoints(section);
    // A triangle is judged by its circle's centre alone, so one that crosses the line belongs
    // wholly to one side.
    for (CSurveyTriangle* t : m_triangles)
        t->SetSelected(section == -1 || SideOf(line, t->GetCentreX(), t->GetCentreY()) == side);
}

void CSurveyMesh::ReadXml(const tinyxml2::XMLElement* survey)
{
    Clear();
    if (!survey)
        return;
    int skipped = 0;
    auto readList = [this, &skipped](const tinyxml2::XMLElement* list, int kind, int number) {
        for (const tinyxml2::XMLElement* pt = list ? list->FirstChildElement("pt") : nullptr; pt;
             pt = pt->NextSiblingElement("pt")) {
            CPoint3D p;
            // Only a point with all three numbers and inside the site is taken; others are counted
            // for the one warning at the end.
            if (ReadPoint3D(pt, p) != ePointWhole) {
                ++skipped;
                continue;
            }
            if (kind == eSECTION)
                AddPoint(new CSectionPoint(number, p.x, p.y, p.z));
            else
                AddPoint(new CSurveyPoint(kind, p.x, p.y, p.z, kind == eBENCHMARK ? GetNumBenchmarks() : number));
        }
    };
    // Benchmarks come first because AddPoint reports other points added before any. Each takes the
    // count so far as its number: with only the master in place the first gets 1.
    readList(survey->FirstChildElement("benchmarks"), eBENCHMARK, 0);
    readList(survey->FirstChildElement("boundary"), eBOUNDARY, 0);
    const tinyxml2::XMLElement* lines = survey->FirstChildElement("section_lines");
    for (const tinyxml2::XMLElement* line = lines ? lines->FirstChildElement("section_line") : nullptr; line;
         line = line->NextSiblingElement("section_line")) {
        int index = 0;
        if (line->QueryIntAttribute("index", &index) != tinyxml2::XML_SUCCESS || index < 0) {
            ++skipped;
            continue;
        }
        readList(line, eSECTION, std::min(index, kMaxSectionLine));
    }
    readList(survey->FirstChildElement("survey_points"), eSURVEY, 0);
    if (skipped > 0)
        CProgramLog::Log(eLogWarning, "Survey: %d unreadable points or section lines left out", skipped);
}

void CSurveyMesh::WriteXml(tinyxml2::XMLElement* survey) const
{
    std::vector<SSurveyPointValue> points;
    points.reserve(m_points.size());
    for (const CSurveyPoint* p : m_points)
        points.push_back(p->Value());
    WriteXml(survey, points);
}

void CSurveyMesh::WriteXml(tinyxml2::XMLElement* survey, const std::vector<SSurveyPointValue>& points)
{
    tinyxml2::XMLElement* benchmarks = survey->InsertNewChildElement("benchmarks");
    tinyxml2::XMLElement* boundary = survey->InsertNewChildElement("boundary");
    tinyxml2::XMLElement* sections = survey->InsertNewChildElement("section_lines");
    tinyxml2::XMLElement* plain = survey->InsertNewChildElement("survey_points");
    // A section line's element runs while its points follow each other.
    tinyxml2::XMLElement* line = nullptr;
    int lineIndex = 0;
    for (const SSurveyPointValue& p : points) {
        tinyxml2::XMLElement* parent = nullptr;
        switch (p.kind) {
        case eBENCHMARK:
            parent = benchmarks;
            break;
        case eBOUNDARY:
            parent = boundary;
            break;
        case eSECTION:
            // Indexes 0, 0, 1, 0 make three elements; reading joins them again, because each point
            // carries its line's index.
            if (!line || lineIndex != p.number) {
                line = sections->InsertNewChildElement("section_line");
                lineIndex = p.number;
                line->SetAttribute("index", lineIndex);
            }
            parent = line;
            break;
        case eSURVEY:
            parent = plain;
            break;
        // The master benchmark is not written; a mesh that reads the element keeps the master it
        // already holds.
        default:
            break;
        }
        if (parent)
            WritePoint3D(parent->InsertNewChildElement("pt"), CPoint3D(p.x, p.y, p.z));
    }
}

CSurveyPoint* CSurveyMesh::GetPoint(int index) const
{
    return index >= 0 && index < GetNumPoints() ? m_points[static_cast<std::size_t>(index)] : nullptr;
}

CSurveyPoint* CSurveyMesh::GetBenchmark(int index) const
{
    return index >= 0 && index < GetNumBenchmarks() ? m_benchmarks[static_cast<std::size_t>(index)] : nullptr;
}

int CSurveyMesh::GetSectionCount() const
{
    int highest = -1;
    for (const CSurveyPoint* p : m_points) {
        if (p->getType() == eSECTION)
            highest = std::max(highest, p->GetNumber());
    }
    return highest + 1;
}

void CSurveyMesh::WritePoint3D(tinyxml2::XMLElement* parent, const CPoint3D& point)
{
    const double values[3] = {point.x, point.y, point.z};
    const char* const names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // The stored format keeps at most 15 characters of each number.
        char text[16];
        // The text is cut at its end: 1234567890.123456 is stored as 1234567890.1234.
        std::snprintf(text, sizeof text, "%f", values[i]);
        parent->InsertNewChildElement(names[i])->SetText(text);
    }
}

CSurveyMesh::EPointText CSurveyMesh::ReadPoint3D(const tinyxml2::XMLElement* parent, CPoint3D& point)
{
    double read[3] = {0.0, 0.0, 0.0};
    const char* const names[3] = {"x", "y", "z"};
    bool whole = parent != nullptr;
    for (int i = 0; i < 3; ++i) {
        const tinyxml2::XMLElement* e = parent ? parent->FirstChildElement(names[i]) : nullptr;
        const char* text = e ? e->GetText() : nullptr;
        char* end = nullptr;
        // A missing or unreadable number becomes 0 and makes the point partial, while the other
        // coordinates are still read.
        read[i] = text ? std::strtod(text, &end) : 0.0;
        if (!text || end == text)
            whole = false;
    }
    // Set in every outcome, so a caller that accepts a partial point finds its values here.
    point.Set(NarrowToFloat(read[0]), NarrowToFloat(read[1]), NarrowToFloat(read[2]));
    // Checked as read: the narrowing would make NaN 0 and hold infinities
    // at float's limits.
    if (!IsSiteCoordinate(read[0], read[1], read[2]))
        return ePointOutOfSite;
    return whole ? ePointWhole : ePointPartial;
}
