// Guidance library geometry: plane conversions, point in polygon against
// rings of field size, and private-heap allocate/free pairs.
#include "libs/fpl/FPL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void Origin()
{
    FPL_ltp_set_origin({-30.0, 150.0, 50.0});
}

void BM_GeodeticToLocal(benchmark::State& state)
{
    Origin();
    LLAPoint p = {-30.01, 150.02, 60.0};
    for (auto _ : state) {
        p.longitude += 1e-9;
        benchmark::DoNotOptimize(FPL_ltp_lla_to_enu(p));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeodeticToLocal);

void BM_LocalToGeodetic(benchmark::State& state)
{
    Origin();
    ENUPoint p = {1234.5, -2345.6, 12.0};
    for (auto _ : state) {
        p.east += 1e-4;
        benchmark::DoNotOptimize(FPL_ltp_enu_to_lla(p));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalToGeodetic);

// A wavy closed ring (concave in places) of n points around a 1 km field.
std::vector<FPL_SwathPoint> Ring(int n)
{
    std::vector<FPL_SwathPoint> pts(static_cast<size_t>(n));
    for (int i = 0; i < n - 1; ++i) {
        const double a = kFPLTwoPi * i / (n - 1);
        const double r = 500.0 + 40.0 * std::sin(7.0 * a);
        pts[static_cast<size_t>(i)] = {r * std::sin(a), r * std::cos(a), 0, 0, 0, 0};
    }
    pts[static_cast<size_t>(n - 1)] = pts[0];
    return pts;
}

void BM_PointInPolygon(benchmark::State& state)
{
    FPL_Init();
    const int n = static_cast<int>(state.range(0));
    std::vector<FPL_SwathPoint> pts = Ring(n);
    FPL_Swath ring = kFPLEmptySwath;
    ring.pPoint = pts.data();
    ring.PointCount = static_cast<int16_t>(n);
    ENUPoint p = {-400.0, -400.0, 0.0};
    for (auto _ : state) {
        p.east += 0.01;
        if (p.east > 400.0)
            p.east = -400.0;
        benchmark::DoNotOptimize(FPL_PointInPolygon(&p, &ring));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointInPolygon)->Arg(100)->Arg(2600)->Arg(20000);

void BM_HeapAllocFree(benchmark::State& state)
{
    FPL_Init();
    FPL_Lock();
    // A heap in use: some live blocks in front of the free space.
    std::vector<void*> live;
    for (int i = 0; i < 200; ++i)
        live.push_back(FPL_HeapAlloc(100 + 37 * i));
    for (size_t i = 0; i < live.size(); i += 2)
        FPL_HeapFree(&live[i]);
    int size = 48;
    for (auto _ : state) {
        void* p = FPL_HeapAlloc(size);
        benchmark::DoNotOptimize(p);
        FPL_HeapFree(&p);
        size = size == 48 * 128 ? 48 : size * 2;
    }
    state.SetItemsProcessed(state.iterations());
    FPL_Unlock();
}
BENCHMARK(BM_HeapAllocFree);

} // namespace

BENCHMARK_MAIN();
