// Survey mesh speed: triangulating 10,000 points (random, east-west passes,
// north-south passes) with the peak open work list, the cell grid's entries
// and the longest gap between progress steps; a height lookup; cut, fill and
// area over 20,000 triangles.

#include "core/Operations/Delaunay.h"
#include "core/Operations/SurveyMesh.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

constexpr double kSide = 500.0;

double Ground(double x, double y)
{
    return 100.0 + 0.002 * x - 0.001 * y + 0.3 * std::sin(x / 17.0) * std::cos(y / 13.0);
}

enum EShape { eRandom, eEastWest, eNorthSouth };

// A square field of kSide metres: a boundary every 5 m and 10,000 interior
// points in the given shape.
void Fill(CSurveyMesh& mesh, CSurveyPoint& master, EShape shape, int count)
{
    mesh.AddPoint(&master);
    for (double s = 0; s < kSide; s += 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, s, 0, Ground(s, 0)));
    for (double s = 0; s < kSide; s += 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, kSide, s, Ground(kSide, s)));
    for (double s = kSide; s > 0; s -= 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, s, kSide, Ground(s, kSide)));
    for (double s = kSide; s > 0; s -= 5.0)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, 0, s, Ground(0, s)));
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(1.0, kSide - 1.0);
    const int passes = 20;
    const int perPass = count / passes;
    for (int k = 0; k < count; ++k) {
        double x, y;
        if (shape == eRandom) {
            x = place(random);
            y = place(random);
        } else {
            const double across = 10.0 + (kSide - 20.0) * (k / perPass) / (passes - 1);
            const double along = 1.0 + (kSide - 2.0) * (k % perPass) / perPass;
            x = shape == eEastWest ? along : across;
            y = shape == eEastWest ? across : along;
        }
        mesh.AddPoint(new CSurveyPoint(eSURVEY, x, y, Ground(x, y)));
    }
}

class CTimedProgress : public ISurveyProgress
{
public:
    void SetProgress(int) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_started)
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_started = true;
        m_last = now;
    }
    double Longest() const { return m_longest; }

private:
    bool m_started = false;
    std::chrono::steady_clock::time_point m_last;
    double m_longest = 0.0;
};

void BM_Triangulate(benchmark::State& state)
{
    CProgramLog::SetLogLevel(2);
    const auto shape = static_cast<EShape>(state.range(0));
    double peak = 0, nodes = 0, triangles = 0, gap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CSurveyPoint master(eMASTER_BENCHMARK, 0, 0, 0);
        auto mesh = std::make_unique<CSurveyMesh>();
        Fill(*mesh, master, shape, 10000);
        CTimedProgress progress;
        CDelaunay run;
        run.SetProgressDialog(&progress);
        state.ResumeTiming();
        run.Triangulate(*mesh);
        state.PauseTiming();
        peak = static_cast<double>(run.GetPeakWorkList());
        nodes = static_cast<double>(mesh->GetCellGrid().GetNodeCount());
        triangles = mesh->GetNumTriangles();
        gap = std::max(gap, progress.Longest());
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["peak_work_list"] = peak;
    state.counters["grid_nodes"] = nodes;
    state.counters["triangles"] = triangles;
    state.counters["longest_progress_gap_ms"] = gap;
}
BENCHMARK(BM_Triangulate)->Arg(eRandom)->Arg(eEastWest)->Arg(eNorthSouth)->Unit(benchmark::kMillisecond);

struct SMeshOfTwentyThousand {
    SMeshOfTwentyThousand()
    {
        CProgramLog::SetLogLevel(2);
        Fill(mesh, master, eRandom, 10100);
        CDelaunay run;
        run.Triangulate(mesh);
    }
    CSurveyPoint master{eMASTER_BENCHMARK, 0, 0, 0};
    CSurveyMesh mesh;
};

SMeshOfTwentyThousand& Shared()
{
    static SMeshOfTwentyThousand s;
    return s;
}

void BM_HeightAt(benchmark::State& state)
{
    const CSurveyMesh& mesh = Shared().mesh;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> place(1.0f, float(kSide) - 1.0f);
    float sum = 0;
    for (auto _ : state) {
        sum += mesh.HeightAt(place(random), place(random));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HeightAt);

void BM_Totals(benchmark::State& state)
{
    const CSurveyMesh& mesh = Shared().mesh;
    const CPlane plane(0.002f, -0.001f, 100.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mesh.TotalCut(plane));
        benchmark::DoNotOptimize(mesh.TotalFill(plane));
        benchmark::DoNotOptimize(mesh.TotalArea());
        benchmark::DoNotOptimize(mesh.CutFillRatio(plane));
    }
    state.counters["triangles"] = mesh.GetNumTriangles();
}
BENCHMARK(BM_Totals)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
