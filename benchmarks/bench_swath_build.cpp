// Swath building over growing point counts: the next neighbour of a curve
// (through the equidistant-curve generator and its offset), the next ring
// inside a headland ring, loop removal on a path that crosses itself many
// times, and point reduction (the track log's 30 points and whole paths).
// Each reports its growth against the point count.
#include "libs/fpl/FPL.h"
#include "libs/fpl/patterns/FPLEquidistantCurves.h"
#include "libs/fpl/patterns/FPLHeadlands.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kSpacing = 5.0; // metres between input points

void Init(unsigned pattern)
{
    FPL_Init();
    FPL_SetPattern(pattern);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
}

bool Fill(FPL_Swath* s, const std::vector<ENUPoint>& pts)
{
    FPL_Lock();
    FPL_EmptySwath(s);
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(pts.size() * sizeof(FPL_SwathPoint))));
    if (s->pPoint) {
        s->PointCount = static_cast<int16_t>(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            s->pPoint[i] = {pts[i].east, pts[i].north, pts[i].up, 0.0, 0.0, 0.0};
        FPL_UpdateSwathGeometry(s);
    }
    FPL_Unlock();
    return s->pPoint != nullptr;
}

// A gentle S-shaped field edge, points kSpacing apart.
std::vector<ENUPoint> Curve(int n)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double along = kSpacing * i;
        pts.push_back({200.0 * std::sin(along / 1500.0), along, 0.0});
    }
    return pts;
}

// A closed ring, points kSpacing apart (the last repeats the first).
std::vector<ENUPoint> Ring(int n)
{
    const double r = (n - 1) * kSpacing / kFPLTwoPi;
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n - 1; ++i) {
        const double a = kFPLTwoPi * i / (n - 1);
        pts.push_back({r * std::sin(a), r * std::cos(a), 0.0});
    }
    pts.push_back(pts.front());
    return pts;
}

// A path curling over itself once every 20 points (a looped trochoid).
std::vector<ENUPoint> Loops(int n)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n; ++i) {
        const double t = kFPLTwoPi * i / 20.0;
        pts.push_back({4.0 * t - 12.0 * std::sin(t), 12.0 * std::cos(t), 0.0});
    }
    return pts;
}

// A wavy track log, 1 m apart: most points lie near the line of their
// neighbours.
std::vector<ENUPoint> Track(int n)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({3.0 * std::sin(i / 40.0), static_cast<double>(i), 0.0});
    return pts;
}

void BM_NextCurveSwath(benchmark::State& state)
{
    Init(ePTRN_EQUIDISTANT_CURVES);
    if (!_fpl_OffsetSwath) {
        state.SkipWithError("no swath offsetter installed");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    if (!Fill(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], Curve(n))) {
        state.SkipWithError("no heap room");
        return;
    }
    long points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FPL_DeleteMainSwath(1);
        state.ResumeTiming();
        const FPL_Swath* s = FPL_GetSwath({1, eSwathCurvedMain});
        benchmark::DoNotOptimize(s);
        points = s ? s->PointCount : 0;
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetComplexityN(n);
}
BENCHMARK(BM_NextCurveSwath)->RangeMultiplier(2)->Range(100, 2600)->Complexity();

void BM_NextHeadlandRing(benchmark::State& state)
{
    Init(ePTRN_HEADLAND_AB_AUTO);
    if (!_fpl_OffsetSwath) {
        state.SkipWithError("no swath offsetter installed");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    if (!Fill(&_fpl_HeadlandSwath[0], Ring(n))) {
        state.SkipWithError("no heap room");
        return;
    }
    long points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FPL_Lock();
        FPL_EmptySwath(&_fpl_HeadlandSwath[1]);
        FPL_Unlock();
        state.ResumeTiming();
        const FPL_Swath* s = FPL_GetHeadlandSwath(1);
        benchmark::DoNotOptimize(s);
        points = s ? s->PointCount : 0;
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetComplexityN(n);
}
BENCHMARK(BM_NextHeadlandRing)->RangeMultiplier(2)->Range(100, 2600)->Complexity();

// Runs `op` on a fresh copy of `pts` per iteration (the copy is not timed)
// and reports the points left.
template <typename Op>
void RunOnCopies(benchmark::State& state, const std::vector<ENUPoint>& pts, Op op)
{
    FPL_Swath path = kFPLEmptySwath;
    long left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(&path, pts);
        state.ResumeTiming();
        FPL_Lock();
        op(&path);
        FPL_Unlock();
        left = path.PointCount;
    }
    FPL_Lock();
    FPL_EmptySwath(&path);
    FPL_Unlock();
    state.counters["left"] = static_cast<double>(left);
    state.SetComplexityN(state.range(0));
}

void BM_RemoveLoops(benchmark::State& state)
{
    Init(ePTRN_EQUIDISTANT_CURVES);
    RunOnCopies(state, Loops(static_cast<int>(state.range(0))),
                [](FPL_Swath* path) { FPL_RemoveLoops(path, 20.0); });
}
BENCHMARK(BM_RemoveLoops)->RangeMultiplier(2)->Range(100, 2600)->Complexity();

void BM_ReducePoints(benchmark::State& state)
{
    Init(ePTRN_EQUIDISTANT_CURVES);
    RunOnCopies(state, Track(static_cast<int>(state.range(0))),
                [](FPL_Swath* path) { benchmark::DoNotOptimize(FPL_ReduceSwathPoints(path, false)); });
}
// 30: the track log's batch; 100..2600: whole paths.
BENCHMARK(BM_ReducePoints)->Arg(30);
BENCHMARK(BM_ReducePoints)->RangeMultiplier(2)->Range(100, 2600)->Complexity();

} // namespace

BENCHMARK_MAIN();
