#include "core/Operations/SurveyMesh.h"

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
    return ReadWholeNumber(code.c_str() + at + std::char_traits<char>::length(marker));
}

void WritePoints(tinyxml2::XMLElement* parent, const std::vector<const CSurveyPoint*>& points)
{
    for (const CSurveyPoint* p : points) {
        tinyxml2::XMLElement* pt = parent->InsertNewChildElement("pt");
        CSurveyMesh::WritePoint3D(pt, *p);
    }
}

} // namespace

double NarrowToFloat(double value)
{
    if (std::isnan(value))
        return 0.0;
    const double limit = std::numeric_limits<float>::max();
    return static_cast<double>(static_cast<float>(std::clamp(value, -limit, limit)));
}

int ReadWholeNumber(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

CSurveyPoint::CSurveyPoint(int kind, double x, double y, double z, int number)
    : CPoint3D(x, y, z), m_kind(kind), m_number(number)
{
}

CSurveyPoint::~CSurveyPoint() = default;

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
    const double scale = feet ? kSurveyFeetPerMetre : 1.0;
    // Wide enough for any double printed "%.2f".
    char text[1100];
    int n = std::snprintf(text, sizeof text, "%d\t%.2f\t%.2f\t%.6f", lineNumber, x * scale, y * scale, z * scale);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        n = static_cast<int>(sizeof text) - 1;
    std::string line(text, static_cast<std::size_t>(n));
    switch (m_kind) {
    case eBOUNDARY:
        line += "\tB";
        break;
    case eSECTION_LINE_POINT:
        line += "\tS" + std::to_string(m_number + 1);
        break;
    case eBENCHMARK:
    case eMASTER_BENCHMARK:
        line += "\tBM" + std::to_string(m_number);
        break;
    default:
        break;
    }
    return line;
}

CSurveyPoint* CSurveyPoint::ParseLine(const std::vector<std::string>& fields, bool feet)
{
    if (fields.size() < 4)
        return nullptr;
    double x = std::atof(fields[1].c_str());
    double y = std::atof(fields[2].c_str());
    double z = std::atof(fields[3].c_str());
    if (feet) {
        x *= kSurveyMetresPerFoot;
        y *= kSurveyMetresPerFoot;
        z *= kSurveyMetresPerFoot;
    }
    const std::string code = fields.size() > 4 ? fields[4] : std::string();
    if (code == "B")
        return new CSurveyPoint(eBOUNDARY, x, y, z);
    if (code == "MB")
        return new CSurveyPoint(eMASTER_BENCHMARK, x, y, z);
    if (!code.empty() && code[0] == 'S')
        return new CSurveyPoint(eSECTION_LINE_POINT, x, y, z,
                                std::clamp(NumberAfterLast(code, "S"), 1, kMaxSectionLine + 1) - 1);
    if (!code.empty() && code[0] == 'B')
        return new CSurveyPoint(eBENCHMARK, x, y, z, NumberAfterLast(code, "BM"));
    return new CSurveyPoint(eSURVEY_POINT, x, y, z);
}

CSurveyMesh::CSurveyMesh() = default;

CSurveyMesh::~CSurveyMesh()
{
    Release();
}

void CSurveyMesh::Release()
{
    for (CSurveyPoint* p : m_points) {
        if (p != m_pMaster)
            delete p;
    }
    m_points.clear();
    m_benchmarks.clear();
}

bool CSurveyMesh::AddPoint(CSurveyPoint* point)
{
    if (!point)
        return false;
    if (point->GetKind() == eMASTER_BENCHMARK) {
        if (m_pMaster && m_pMaster != point) {
            CProgramLog::Log(eLogWarning, "Survey: a second master benchmark is ignored");
            delete point;
            return false;
        }
        m_pMaster = point;
        m_points.insert(m_points.begin(), point);
        m_benchmarks.insert(m_benchmarks.begin(), point);
        return true;
    }
    m_points.push_back(point);
    if (point->GetKind() == eBENCHMARK)
        m_benchmarks.push_back(point);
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

void CSurveyMesh::RemovePoint(CSurveyPoint* point)
{
    if (!point || point == m_pMaster)
        return;
    const auto it = std::find(m_points.begin(), m_points.end(), point);
    if (it == m_points.end())
        return;
    m_points.erase(it);
    m_benchmarks.erase(std::remove(m_benchmarks.begin(), m_benchmarks.end(), point), m_benchmarks.end());
    delete point;
    int number = 1;
    for (CSurveyPoint* b : m_benchmarks) {
        if (b != m_pMaster)
            b->SetNumber(number++);
    }
}

void CSurveyMesh::ReadXml(const tinyxml2::XMLElement* survey)
{
    Clear();
    if (!survey)
        return;
    auto readList = [this](const tinyxml2::XMLElement* list, int kind, int number) {
        for (const tinyxml2::XMLElement* pt = list ? list->FirstChildElement("pt") : nullptr; pt;
             pt = pt->NextSiblingElement("pt")) {
            const CPoint3D p = ReadPoint3D(pt);
            const int n = kind == eBENCHMARK ? GetNumBenchmarks() : number;
            AddPoint(new CSurveyPoint(kind, p.x, p.y, p.z, n));
        }
    };
    readList(survey->FirstChildElement("benchmarks"), eBENCHMARK, 0);
    readList(survey->FirstChildElement("boundary"), eBOUNDARY, 0);
    const tinyxml2::XMLElement* lines = survey->FirstChildElement("section_lines");
    for (const tinyxml2::XMLElement* line = lines ? lines->FirstChildElement("section_line") : nullptr; line;
         line = line->NextSiblingElement("section_line")) {
        const int index = std::clamp(line->IntAttribute("index", 0), 0, kMaxSectionLine);
        readList(line, eSECTION_LINE_POINT, index);
    }
    readList(survey->FirstChildElement("survey_points"), eSURVEY_POINT, 0);
}

void CSurveyMesh::WriteXml(tinyxml2::XMLElement* survey) const
{
    std::vector<const CSurveyPoint*> benchmarks, boundary, plain;
    // Section lines in the order their first point was recorded.
    std::vector<std::pair<int, std::vector<const CSurveyPoint*>>> lines;
    for (const CSurveyPoint* p : m_points) {
        switch (p->GetKind()) {
        case eBENCHMARK:
            benchmarks.push_back(p);
            break;
        case eBOUNDARY:
            boundary.push_back(p);
            break;
        case eSECTION_LINE_POINT: {
            auto it = std::find_if(lines.begin(), lines.end(),
                                   [p](const auto& line) { return line.first == p->GetNumber(); });
            if (it == lines.end()) {
                lines.emplace_back(p->GetNumber(), std::vector<const CSurveyPoint*>());
                it = lines.end() - 1;
            }
            it->second.push_back(p);
            break;
        }
        case eSURVEY_POINT:
            plain.push_back(p);
            break;
        default:
            break;
        }
    }
    WritePoints(survey->InsertNewChildElement("benchmarks"), benchmarks);
    WritePoints(survey->InsertNewChildElement("boundary"), boundary);
    tinyxml2::XMLElement* sections = survey->InsertNewChildElement("section_lines");
    for (const auto& line : lines) {
        tinyxml2::XMLElement* element = sections->InsertNewChildElement("section_line");
        element->SetAttribute("index", line.first);
        WritePoints(element, line.second);
    }
    WritePoints(survey->InsertNewChildElement("survey_points"), plain);
}

CSurveyPoint* CSurveyMesh::GetPoint(int index) const
{
    return index >= 0 && index < GetNumPoints() ? m_points[static_cast<std::size_t>(index)] : nullptr;
}

CSurveyPoint* CSurveyMesh::GetBenchmark(int index) const
{
    return index >= 0 && index < GetNumBenchmarks() ? m_benchmarks[static_cast<std::size_t>(index)] : nullptr;
}

int CSurveyMesh::GetNumSectionLines() const
{
    int highest = -1;
    for (const CSurveyPoint* p : m_points) {
        if (p->GetKind() == eSECTION_LINE_POINT)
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
        std::snprintf(text, sizeof text, "%f", values[i]);
        parent->InsertNewChildElement(names[i])->SetText(text);
    }
}

CPoint3D CSurveyMesh::ReadPoint3D(const tinyxml2::XMLElement* parent)
{
    double values[3] = {0.0, 0.0, 0.0};
    const char* const names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const tinyxml2::XMLElement* e = parent ? parent->FirstChildElement(names[i]) : nullptr;
        const char* text = e ? e->GetText() : nullptr;
        values[i] = NarrowToFloat(text ? std::atof(text) : 0.0);
    }
    return CPoint3D(values[0], values[1], values[2]);
}
