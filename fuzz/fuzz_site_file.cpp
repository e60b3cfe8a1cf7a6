// Bad input for the levelling site file reader: the bytes are a field's
// "Gradeon.xml". The site either takes the file whole (an origin, the master
// benchmark first in both lists, only points a site holds) or leaves it
// unread and unchanged; a site that took it saves and reads back to the
// same survey.

#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "FuzzSupport.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Setup {
    Setup() : folder(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-site-file")))
    {
        FuzzSupport::Silence();
    }
    QString folder;
};

void CheckMaster(const CGradeonSystem& site)
{
    const CSurveyMesh& mesh = site.GetSurveyMesh();
    if (mesh.GetNumPoints() < 1 || mesh.GetNumBenchmarks() < 1)
        std::abort(); // the master went missing
    if (mesh.GetPoint(0)->getType() != eMASTER_BENCHMARK || mesh.GetBenchmark(0) != mesh.GetPoint(0))
        std::abort(); // the master is not first
    for (int i = 1; i < mesh.GetNumBenchmarks(); ++i) {
        if (mesh.GetBenchmark(i)->getType() != eBENCHMARK)
            std::abort(); // a second master
    }
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CSurveyPoint& p = *mesh.GetPoint(i);
        // Finite checked on its own: the site's limit check is under test.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !IsSiteCoordinate(p.x, p.y, p.z))
            std::abort(); // a point no site holds
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    FPL_ltp_set_origin({-34.2, 146.1, 0.0});
    CBenchmarkOffset::Clear();
    const QString path = setup.folder + "/Gradeon.xml";
    QFile::remove(setup.folder + "/MultiPlane.txt");
    FuzzSupport::WriteFile(path, data, size);
    int points = 0;
    {
        CGradeonSystem site{QFileInfo(path)};
        CheckMaster(site);
        if (!site.HasOrigin()) {
            if (site.GetSurveyMesh().GetNumPoints() != 1)
                std::abort(); // an unread file left points behind
            return 0;
        }
        points = site.GetSurveyMesh().GetNumPoints();
        if (static_cast<std::size_t>(points - 1) * 4 > size)
            std::abort(); // more points than the file has bytes for
        if (!site.Save())
            return 0;
    }
    CGradeonSystem back{QFileInfo(path)};
    CheckMaster(back);
    if (!back.HasOrigin() || back.GetSurveyMesh().GetNumPoints() != points)
        std::abort(); // a saved site does not read back
    return 0;
}
