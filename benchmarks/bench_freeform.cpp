// Per-point costs of the FreeForm and streaming-curve work: feeding a long
// path into the 36-point curve window (slide and spline refit per fed
// point), one point at a time and in pieces of 12.
#include "libs/fpl/FPL.h"
#include "libs/fpl/swaths/FPLStreamWindow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<ENUPoint> WavyPath(int count)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < count; ++i) {
        const double s = 2.0 * i;
        pts.push_back({1000.0 + s, -500.0 + 20.0 * std::sin(s / 30.0), 0.0});
    }
    return pts;
}

void BM_CurveWindowFeed(benchmark::State& state)
{
    FPL_Init();
    const int piece = static_cast<int>(state.range(0));
    const std::vector<ENUPoint> path = WavyPath(kFPLCurveWindowMaxPath);
    FPL_Lock();
    FPL_InitCurveWindow(0, kFPLCurveWindowMaxPath, 0, 0);
    int k = 0;
    for (auto _ : state) {
        if (k + piece > kFPLCurveWindowMaxPath)
            k = 0;
        benchmark::DoNotOptimize(FPL_FeedCurveWindow(k, &path[k], piece));
        k += piece;
    }
    FPL_ClearCurveWindow();
    FPL_Unlock();
    state.SetItemsProcessed(state.iterations() * piece);
}
BENCHMARK(BM_CurveWindowFeed)->Arg(1)->Arg(12);

// FreeForm guidance per fix with many stored passes: swath selection among
// the stored passes and the guesses, then the guidance step on the chosen
// swath. Pass k is a gently waving line 11 m east of pass k-1, 200 m long,
// 2 m between points, driven north on even and south on odd passes.
void StorePass(int k)
{
    constexpr int kPoints = 101;
    FPL_Swath& slot = _fpl_MainSwath[1];
    FPL_EmptySwath(&slot);
    slot.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(kPoints * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!slot.pPoint)
        return;
    slot.PointCount = kPoints;
    for (int i = 0; i < kPoints; ++i) {
        const int j = (k % 2 == 0) ? i : kPoints - 1 - i;
        const double north = 2.0 * j;
        slot.pPoint[i] = {11.0 * k + 1.5 * std::sin(north / 40.0), north, 0.0, 0.0, 0.0, 0.0};
    }
    FPL_UpdateSwathGeometry(&slot);
    FPL_MakeFreeformGuidanceFor(1);
}

void BM_FreeformGuidancePerFix(benchmark::State& state)
{
    const int passes = static_cast<int>(state.range(0));
    FPL_Init();
    FPL_SetPattern(ePTRN_FREEFORM);
    FPL_ResetGuidanceState();
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 5.0);
    FPL_SetFreeformSnapDistance(15.0);
    FPL_SetLookAhead(1, 0.0, 0.0, 1);
    for (int k = 0; k < passes; ++k)
        StorePass(k);
    // The vehicle drives north 0.3 m right of the middle pass (an even one).
    const int followed = (passes / 2) & ~1;
    const double east = 11.0 * followed + 0.3;
    double north = 10.0;
    float time = 1000.0f;
    FPL_GuidanceInfo g;
    // Largest cross-track error of the vehicle off its 0.3 m, once guidance
    // has settled (4 s) after the start and after each jump back.
    double worst = 0.0;
    int settled = 0;
    for (auto _ : state) {
        time += 0.1f; // 10 fixes a second at 9 km/h
        FPL_SetTimeOfDay(time);
        north += 0.25;
        const bool wrapped = north > 190.0; // back to the start: one fix with a 180 m jump
        if (wrapped)
            north = 10.0;
        const ENUPoint p = {east + 1.5 * std::sin(north / 40.0), north, 0.0};
        const double heading = FPL_WrapAngle(std::atan2(1.5 / 40.0 * std::cos(north / 40.0), 1.0));
        FPL_Lock();
        const FPL_SwathId id = FPL_SelectFreeformSwath(&p, heading);
        FPL_Unlock();
        if (id.kind != eSwathNone && !FPL_SwathIdsEqual(id, FPL_GetCurrentSwath()))
            FPL_SetCurrentSwath(id);
        FPL_VehicleFix fix{};
        fix.position = {52.0, 5.0, 0.0};
        fix.heading = heading;
        fix.speed = 8.0;
        fix.local = p;
        fix._enu_Nature = eDirectPos;
        FPL_GetGuidance(&fix, &g);
        // Keep the record alive through a read-only copy: with GCC 12 the
        // read-write form of DoNotOptimize on a double lvalue ("+m,r") may
        // write another live value (here the heading) back into g.XTE.
        const double xte = g.XTE;
        benchmark::DoNotOptimize(xte);
        settled = wrapped ? 0 : settled + 1;
        if (settled > 40)
            worst = std::max(worst, std::fabs(g.XTE - 0.3));
    }
    state.counters["followed"] = FPL_GetCurrentSwath().number;
    state.counters["antenna_xte"] = g.AntennaXTE; // 0.3 m right of the followed pass
    state.counters["worst_xte_error"] = worst;
    FPL_SetPattern(ePTRN_PARALLEL_AB);
}
BENCHMARK(BM_FreeformGuidancePerFix)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
