// Levelling site speed: saving a site of 100,000 survey points (site file
// and survey text), reading it back, and the local-to-site conversion that
// each blade fix and each drawn point goes through.

#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSurveyPoints = 100000;

// Sets the shared plane origin and then gives the site the same latitude, longitude and height as
// its own origin, so the plane and the site start from one place. The site is returned unsaved,
// and the caller owns it.
std::unique_ptr<CGradeonSystem> MakeSite(const QString& folder)
{
    FPL_ltp_set_origin({-34.2, 146.1, 120.0});
    auto site = std::make_unique<CGradeonSystem>(QFileInfo(folder + "/Gradeon.xml"));
    CPosition origin;
    origin.SetLLA(-34.2, 146.1, 120.0, true);
    site->SetOrigin(origin);
    site->SetTransform(CPoint3D(1000.0, 2000.0, 100.0));
    // The points form a grid 400 wide and 250 deep at 2.5 m spacing. The last one, i = 99999, is
    // column 399 of row 249, at 1997.5 and 2622.5. One point in 50 is a boundary point, 2,000 in
    // all.
    site->EditSurvey([](CSurveyMesh& mesh) {
        for (int i = 0; i < kSurveyPoints; ++i)
            mesh.AddPoint(new CSurveyPoint(i % 50 == 0 ? eBOUNDARY : eSURVEY, 1000.0 + (i % 400) * 2.5,
                                           2000.0 + (i / 400) * 2.5, 100.0 + (i % 13) * 0.01));
    });
    return site;
}

void BM_SaveSite(benchmark::State& state)
{
    QTemporaryDir dir;
    auto site = MakeSite(dir.path());
    for (auto _ : state) {
        if (!site->Save())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kSurveyPoints);
}
BENCHMARK(BM_SaveSite)->Unit(benchmark::kMillisecond);

void BM_LoadSite(benchmark::State& state)
{
    QTemporaryDir dir;
    // The temporary site is destroyed at the end of this statement, so the loop starts from what
    // was saved in the folder.
    MakeSite(dir.path())->Save();
    for (auto _ : state) {
        // Declared inside the loop, so building and destroying the site both count in the time.
        CGradeonSystem site{QFileInfo(dir.path() + "/Gradeon.xml")};
        benchmark::DoNotOptimize(site.GetSurveyMesh().GetNumPoints());
    }
    state.SetItemsProcessed(state.iterations() * kSurveyPoints);
}
BENCHMARK(BM_LoadSite)->Unit(benchmark::kMillisecond);

void BM_PositionToSite(benchmark::State& state)
{
    QTemporaryDir dir;
    auto site = MakeSite(dir.path());
    CPosition fix;
    fix.SetENU(12.5, -40.25, 1.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(site->PositionToSite(fix));
}
BENCHMARK(BM_PositionToSite);

} // namespace

int main(int argc, char** argv)
{
    CProgramLog::SetLogLevel(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
