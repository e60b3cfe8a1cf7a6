// Levelling design surface speed: one GetDesignHeight of each surface kind
// (the controller asks one per fix, the cut/fill theme one per coverage
// strip), the blade's update of point and slope, and the cut/fill theme's
// colours for 50,000 coverage strips of one map frame. Saving a site of
// 100,000 survey points is timed by bench_levelling_site.

#include "core/Field/Files/DesignGrid.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/SystemInfo.h"
#include "plugins/GDControl/DesignSurface.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kCoverageStrips = 50000;
constexpr unsigned kGridCells = 1000;

void SetOrigin()
{
    FPL_ltp_set_origin({-34.2, 146.1, 100.0});
}

// A walk of points within a 1 km square, each 1.3 m from the last.
ENUPoint WalkPoint(int i)
{
    const double t = i * 0.0013;
    return {400.0 * std::sin(t * 1.7) + 450.0, 400.0 * std::cos(t) + 450.0, 0.1 * std::sin(t * 5.0)};
}

void QueryLoop(benchmark::State& state, const CDesignSurface& surface)
{
    SetOrigin();
    int i = 0;
    for (auto _ : state) {
        const ENUPoint p = WalkPoint(i++);
        benchmark::DoNotOptimize(surface.GetDesignHeight(p.east, p.north, p.up));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PointSlopeQuery(benchmark::State& state)
{
    SetOrigin();
    CPointSlopeSurface surface(0.5);
    surface.UpdateDesignHeight(0.0, 0.0, 0.0);
    surface.UpdateDesignHeight(1.0, 0.0, 0.0);
    QueryLoop(state, surface);
}
BENCHMARK(BM_PointSlopeQuery);

void BM_PointSlopeBladeUpdate(benchmark::State& state)
{
    SetOrigin();
    CPointSlopeSurface surface(0.5);
    int i = 0;
    for (auto _ : state) {
        const ENUPoint p = WalkPoint(i++ * 1000);
        benchmark::DoNotOptimize(surface.UpdateDesignHeight(p.east, p.north, p.up));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointSlopeBladeUpdate);

void BM_PlaneQuery(benchmark::State& state)
{
    SetOrigin();
    CPlaneSurface surface(state.range(0) != 0);
    surface.SetPlane(0.001, -0.002, 0.5);
    QueryLoop(state, surface);
}
BENCHMARK(BM_PlaneQuery)->ArgName("laser")->Arg(0)->Arg(1);

void BM_ContourQuery(benchmark::State& state)
{
    CContourSurface surface;
    surface.SetHeight(101.5);
    QueryLoop(state, surface);
}
BENCHMARK(BM_ContourQuery);

// A 1000 x 1000 design grid of 1 m cells under the walk.
struct SGrid {
    SGrid()
    {
        SetOrigin();
        Platform::SystemInfo::Host::SetMemory(1ull << 33, 1ull << 32);
        grid.Init(CPosition(ENUPoint{0.0, 0.0, 0.0}), kGridCells, kGridCells, 1.0, 0.2);
        grid.SetHeightScale(0.001f);
        for (unsigned r = 0; r < kGridCells; ++r)
            for (unsigned c = 0; c < kGridCells; ++c)
                grid.SetHeight(c, r, static_cast<std::int16_t>((c * 7 + r * 3) % 20000));
        grid.SetValid(true);
    }
    ~SGrid() { Platform::SystemInfo::Host::Reset(); }
    CDesignGrid grid;
};

void BM_MultiplaneQuery(benchmark::State& state)
{
    SGrid grid;
    CMultiplaneSurface surface(&grid.grid);
    QueryLoop(state, surface);
}
BENCHMARK(BM_MultiplaneQuery);

// One frame's colours: 50,000 strips of 3 m x 10 m over the design.
void BM_CutFillThemeFrame(benchmark::State& state)
{
    SGrid grid;
    std::vector<std::unique_ptr<CCoveragePolygon>> strips;
    strips.reserve(kCoverageStrips);
    for (int n = 0; n < kCoverageStrips; ++n) {
        const double west = (n / 100) * 2.0;
        const double south = (n % 100) * 10.0;
        auto polygon = std::make_unique<CCoveragePolygon>();
        for (int k = 0; k < 2; ++k) {
            SCoverageEdgePair pair;
            pair.m_LeftEast = west;
            pair.m_RightEast = west + 3.0;
            pair.m_LeftNorth = pair.m_RightNorth = south + k * 10.0;
            polygon->AddPair(pair, false);
        }
        strips.push_back(std::move(polygon));
    }
    std::shared_ptr<CDesignSurface> surface;
    switch (state.range(0)) {
    case 0:
        surface = std::make_shared<CMultiplaneSurface>(&grid.grid);
        break;
    case 1: {
        auto plane = std::make_shared<CPlaneSurface>(true);
        plane->SetPlane(0.001, 0.0, 0.0);
        surface = plane;
        break;
    }
    default:
        surface = std::make_shared<CPointSlopeSurface>(0.5);
        surface->UpdateDesignHeight(500.0, 500.0, 0.0);
        surface->UpdateDesignHeight(501.0, 500.0, 0.0);
        break;
    }
    CCutFillTheme theme;
    theme.SetDesign(surface);
    for (auto _ : state) {
        QRgb sum = 0;
        for (const auto& strip : strips)
            sum ^= theme.GetColour(*strip);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCoverageStrips);
}
BENCHMARK(BM_CutFillThemeFrame)->ArgName("multiplane0_laser1_slope2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
