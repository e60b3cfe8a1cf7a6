// Bad input for the survey text reader: the bytes are a "MultiPlane.txt".
// The survey keeps exactly one master benchmark, first, and only points a
// site holds (finite, within its limits); an export of it imports again
// with the master's own line added as benchmark 0, and exported again it
// writes every point line as the first export did.

#include "core/Operations/LevellingDesign.h"
#include "FuzzSupport.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QFile>
#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Setup {
    Setup() : folder(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-survey-text")))
    {
        FuzzSupport::Silence();
    }
    QString folder;
};

void CheckSurvey(const CGradeonSystem& site)
{
    const CSurveyMesh& mesh = site.GetSurveyMesh();
    if (mesh.GetNumPoints() < 1 || mesh.GetPoint(0)->getType() != eMASTER_BENCHMARK)
        std::abort(); // the master is not first
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CSurveyPoint& p = *mesh.GetPoint(i);
        if (i > 0 && p.getType() == eMASTER_BENCHMARK)
            std::abort(); // a second master
        // Finite checked on its own: the site's limit check is under test.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !IsSiteCoordinate(p.x, p.y, p.z))
            std::abort(); // a point no site holds
    }
}

// A point line of an exported text: its three numbers as read and the rest.
struct SLine
{
    double x;
    double y;
    double z;
    QByteArray code;
    // Numbers compared as numbers: "-0.00" and "0.00" are one place.
    bool operator==(const SLine& other) const
    {
        return x == other.x && y == other.y && z == other.z && code == other.code;
    }
};

// The point lines of an exported text from the given one on (the header is
// line 0).
std::vector<SLine> PointLines(const QString& path, int first)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort(); // an export that reported success wrote nothing
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::vector<SLine> points;
    for (int i = first; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split('\t');
        if (fields.size() < 4)
            continue;
        points.push_back({fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(),
                          fields.size() > 4 ? fields[4] : QByteArray()});
    }
    return points;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FPL_ltp_set_origin({-34.2, 146.1, 0.0});
    const QString input = setup.folder + "/input.txt";
    const QString output = setup.folder + "/MultiPlane.txt";
    FuzzSupport::WriteFile(input, data, size);
    CGradeonSystem site;
    site.ImportMultiPlane(input);
    CheckSurvey(site);
    const int points = site.GetSurveyMesh().GetNumPoints();
    // A point needs four fields and a line end: at least eight bytes.
    const std::size_t lines = static_cast<std::size_t>(std::count(data, data + size, '\n')) + 1;
    if (static_cast<std::size_t>(points - 1) > lines)
        std::abort(); // more points than lines
    if (!site.ExportBenchmarks(output))
        return 0;
    CGradeonSystem back;
    back.ImportMultiPlane(output);
    CheckSurvey(back);
    if (back.GetSurveyMesh().GetNumPoints() != points + 1)
        std::abort(); // the export does not import again
    // Exported again: the master's line (from the header) first, then the
    // first export's point lines, each written as before.
    const QString again = setup.folder + "/again.txt";
    if (!back.ExportBenchmarks(again))
        return 0;
    if (PointLines(again, 2) != PointLines(output, 1))
        std::abort(); // a point moved on its way through the text
    return 0;
}
