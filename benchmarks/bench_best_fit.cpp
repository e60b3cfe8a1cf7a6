// AutoFit speed over a survey of about 20,000 triangles: one best fit (its
// evaluations and the longest gap between progress reports, where the form
// processes events), one slope entry (ratio solve, statistics and a cut/fill
// render) and both maps after a section change.

#include "core/Operations/SurveyMesh.h"
#include "plugins/GDDesign/AutoFitMaps.h"
#include "plugins/GDDesign/BestFitPlane.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

// Lays out one synthetic survey on a square of side 500 and times plane fits, slope entries and
// map renders over it. Survey builds the mesh on first use through Fill, and the benchmarks fetch
// it before their loops, so triangulation stays out of the timings. They share that one mesh, so a
// benchmark that selects a section sets the selection back to -1 once its loop ends. COwner
// collects the progress figures of a fit.
constexpr double kSide = 500.0;

double Ground(double x, double y)
{
    return 100.0 + 0.002 * x - 0.001 * y + 0.3 * std::sin(x / 17.0) * std::cos(y / 13.0);
}

void Fill(CSurveyMesh& mesh)
{
    // A mesh never owns its master: one for every mesh of the run.
    static CBenchmark master(0, kSide / 2 + 0.3, kSide / 2 + 0.7, Ground(kSide / 2, kSide / 2));
    mesh.AddPoint(&master);
    // The four loops walk the boundary as one ring, (0,0) to (500,0) to (500,500) to (0,500) and
    // back. Each stops short of the next corner, so no corner is added twice: 100 points a side,
    // 400 in all.
    for (double s = 0; s < kSide; s += 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, s, 0, Ground(s, 0)));
    for (double s = 0; s < kSide; s += 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, kSide, s, Ground(kSide, s)));
    for (double s = kSide; s > 0; s -= 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, s, kSide, Ground(s, kSide)));
    for (double s = kSide; s > 0; s -= 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, 0, s, Ground(0, s)));
    for (double y = 10.0; y < kSide - 5.0; y += 49.0)
        mesh.AddPoint(new CSectionPoint(0, kSide / 2 + 0.11, y, Ground(kSide / 2, y)));
    // The fixed seed repeats the layout from run to run, and places from 1 to 499 stay inside the
    // ring. With the boundary, ten section points and the master that makes 10,411 points; if all
    // are distinct, a full triangulation has 2 x 10,411 - 400 - 2 = 20,420 triangles.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(1.0, kSide - 1.0);
    for (int k = 0; k < 10000; ++k) {
        const double x = place(random), y = place(random);
        mesh.AddPoint(new CSurveyPoint(eSURVEY, x, y, Ground(x, y)));
    }
    mesh.Triangulate(nullptr);
}

using Clock = std::chrono::steady_clock;

class COwner : public IBestFitOwner
{
public:
    void solutionUpdate(double, double, double) override {}
    void solutionStepUpdate(int) override
    {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++steps;
    }
    Clock::time_point last = Clock::now();
    double longest = 0.0;
    int steps = 0;
};

CSurveyMesh& Survey()
{
    static CSurveyMesh* mesh = [] {
        auto* m = new CSurveyMesh;
        Fill(*m);
        return m;
    }();
    return *mesh;
}

void BM_BestFit(benchmark::State& state)
{
    CSurveyMesh& mesh = Survey();
    for (auto _ : state) {
        COwner owner;
        CBestFitPlane fit(&owner, 0.0001, 0.00001);
        // Restarts the clock just before Run, so the first gap counts from the start of the fit
        // and not from the owner's construction.
        owner.last = Clock::now();
        const CPlane plane = fit.Run(&mesh, 1.2);
        benchmark::DoNotOptimize(plane);
        state.counters["triangles"] = mesh.GetNumTriangles();
        state.counters["progress_reports"] = owner.steps;
        state.counters["longest_gap_ms"] = owner.longest;
    }
}
BENCHMARK(BM_BestFit)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SlopeEntry(benchmark::State& state)
{
    CSurveyMesh& mesh = Survey();
    QImage image = AutoFitMaps::CreateImage();
    for (auto _ : state) {
        // Built anew in the loop, so each pass solves from the same slopes and a zero offset.
        CPlane plane(0.0021f, -0.0012f, 0.0f);
        mesh.FitCutFillRatio(plane, 1.2f, 0.01f);
        benchmark::DoNotOptimize(mesh.TotalCut(plane) + mesh.TotalFill(plane) + mesh.TotalArea());
        AutoFitMaps::RenderCutFill(mesh, plane, image);
    }
}
BENCHMARK(BM_SlopeEntry)->Unit(benchmark::kMillisecond);

void BM_SectionMaps(benchmark::State& state)
{
    CSurveyMesh& mesh = Survey();
    QImage height = AutoFitMaps::CreateImage(), cutFill = AutoFitMaps::CreateImage();
    int side = 0;
    for (auto _ : state) {
        mesh.SelectSection(0, side);
        // Alternates 0 and 1, so no pass repeats the side selected by the pass before.
        side ^= 1;
        AutoFitMaps::RenderHeight(mesh, height);
        // The plane is the linear part of Ground, so cut and fill come from its ripple alone, at
        // most 0.3 either way.
        AutoFitMaps::RenderCutFill(mesh, CPlane(0.002f, -0.001f, 100.0f), cutFill);
    }
    mesh.SelectSection(-1, 0);
}
BENCHMARK(BM_SectionMaps)->Unit(benchmark::kMillisecond);

// The two parts apart: the section choice itself and the two renders.
void BM_SectionSelect(benchmark::State& state)
{
    CSurveyMesh& mesh = Survey();
    int side = 0;
    for (auto _ : state) {
        mesh.SelectSection(0, side);
        side ^= 1;
    }
    mesh.SelectSection(-1, 0);
}
BENCHMARK(BM_SectionSelect)->Unit(benchmark::kMillisecond);

void BM_BothMaps(benchmark::State& state)
{
    CSurveyMesh& mesh = Survey();
    QImage height = AutoFitMaps::CreateImage(), cutFill = AutoFitMaps::CreateImage();
    for (auto _ : state) {
        AutoFitMaps::RenderHeight(mesh, height);
        AutoFitMaps::RenderCutFill(mesh, CPlane(0.002f, -0.001f, 100.0f), cutFill);
    }
}
BENCHMARK(BM_BothMaps)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
