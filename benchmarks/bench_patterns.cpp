// Pattern generation on demand: straight swath n from the A-B line (one
// step whatever n), equidistant curve swath n and headland ring n (each
// built outward through every swath before it, which their method needs),
// measured from an empty cache. Regeneration churn: fetching the swaths
// around the one in use over and over, as guidance does.
#include "libs/fpl/FPL.h"
#include "libs/fpl/patterns/FPLEquidistantCurves.h"
#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/patterns/FPLStraightSwaths.h"
#include "libs/fpl/patterns/FPLBoundedSwaths.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/patterns/FPLPatternReset.h"
#include "libs/fpl/patterns/FPLPivotFit.h"
#include "libs/fpl/patterns/FPLPivotRings.h"
#include "libs/fpl/swaths/FPLRecording.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void Init(unsigned pattern)
{
    FPL_Init();
    FPL_SetPattern(pattern);
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
}

void Fill(FPL_Swath* s, int count, double (*east)(int), double (*north)(int))
{
    FPL_EmptySwath(s);
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(count * static_cast<int>(sizeof(FPL_SwathPoint))));
    s->PointCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i)
        s->pPoint[i] = {east(i), north(i), 0.0, 0.0, 0.0, 0.0};
    FPL_UpdateSwathGeometry(s);
}

void BM_StraightSwathN(benchmark::State& state)
{
    Init(ePTRN_PARALLEL_AB);
    _fpl_Field.PointA = {0.0, 0.0, 0.0};
    _fpl_Field.PointB = {30.0, 400.0, 0.0};
    FPL_DefineStraightBaseLine();
    const auto n = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        FPL_DeleteMainSwath(n);
        benchmark::DoNotOptimize(FPL_GetSwath({n, eSwathMain}));
    }
}
BENCHMARK(BM_StraightSwathN)->Arg(1)->Arg(100)->Arg(1000);

// Swaths n-1, n, n+1 in turn with everything else cached, as guidance
// asks for them; counts how many had to be built again.
void BM_StraightNeighbourChurn(benchmark::State& state)
{
    Init(ePTRN_PARALLEL_AB);
    _fpl_Field.PointA = {0.0, 0.0, 0.0};
    _fpl_Field.PointB = {30.0, 400.0, 0.0};
    FPL_DefineStraightBaseLine();
    for (int16_t n = -1024; n <= 1024; ++n)
        FPL_GetSwath({n, eSwathMain});
    long rebuilt = 0;
    int16_t n = 0;
    for (auto _ : state) {
        for (int16_t k = static_cast<int16_t>(n - 1); k <= n + 1; ++k) {
            if (!_fpl_MainSwath[k + kFPLMainSwathIndexOfZero].pPoint)
                ++rebuilt;
            benchmark::DoNotOptimize(FPL_GetSwath({k, eSwathMain}));
        }
        n = static_cast<int16_t>(n >= 1000 ? -1000 : n + 1);
    }
    state.counters["rebuilt"] = benchmark::Counter(static_cast<double>(rebuilt), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StraightNeighbourChurn);

double ArcEast(int i) { return 40000.0 - 40000.0 * std::cos(0.0005 * i); }
double ArcNorth(int i) { return 40000.0 * std::sin(0.0005 * i); }

void BM_EquidistantSwathN(benchmark::State& state)
{
    Init(ePTRN_EQUIDISTANT_CURVES);
    if (!_fpl_OffsetSwath) {
        state.SkipWithError("no swath offsetter installed");
        return;
    }
    const auto n = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FPL_ClearMainSwaths();
        Fill(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], 200, &ArcEast, &ArcNorth);
        state.ResumeTiming();
        const FPL_Swath* s = nullptr;
        for (int guard = 0; guard <= n; ++guard) {
            s = FPL_GetSwath({n, eSwathCurvedMain});
            if (!s || s == &_fpl_MainSwath[n + kFPLMainSwathIndexOfZero])
                break;
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_EquidistantSwathN)->Arg(1)->Arg(100)->Arg(1000);

double SquareEast(int i)
{
    const int side = i / 50, k = i % 50;
    const double e[] = {0.0, 20.0 * k, 1000.0, 1000.0 - 20.0 * k, 0.0};
    return side < 4 ? e[side] : 0.0;
}
double SquareNorth(int i)
{
    const int side = i / 50, k = i % 50;
    const double n[] = {20.0 * k, 1000.0, 1000.0 - 20.0 * k, 0.0, 0.0};
    return side < 4 ? n[side] : 0.0;
}

void BM_HeadlandRingN(benchmark::State& state)
{
    Init(ePTRN_HEADLAND_AB_AUTO);
    if (!_fpl_OffsetSwath) {
        state.SkipWithError("no swath offsetter installed");
        return;
    }
    const auto n = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FPL_ClearHeadlandSwaths();
        Fill(&_fpl_HeadlandSwath[0], 201, &SquareEast, &SquareNorth);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FPL_GetHeadlandSwath(n));
    }
}
BENCHMARK(BM_HeadlandRingN)->Arg(1)->Arg(10)->Arg(49);

// What guidance does on every fix: make room for a copy of the current
// swath, then fetch the current swath and its two neighbours. Counts the
// swaths that had to be generated again per fix.
template <unsigned Pattern>
void BM_CopyRoomChurn(benchmark::State& state)
{
    Init(Pattern);
    if (Pattern == ePTRN_EQUIDISTANT_CURVES) {
        if (!_fpl_OffsetSwath) {
            state.SkipWithError("no swath offsetter installed");
            return;
        }
        Fill(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], 200, &ArcEast, &ArcNorth);
    } else {
        _fpl_Field.PointA = {0.0, 0.0, 0.0};
        _fpl_Field.PointB = {30.0, 400.0, 0.0};
        FPL_DefineStraightBaseLine();
    }
    const int16_t n = 5;
    const unsigned kind = Pattern == ePTRN_EQUIDISTANT_CURVES ? eSwathCurvedMain : eSwathMain;
    for (int16_t k = 0; k <= n + 1; ++k)
        FPL_GetSwath({k, kind});
    long rebuilt = 0;
    for (auto _ : state) {
        FPL_Lock();
        const FPL_Swath& current = _fpl_MainSwath[n + kFPLMainSwathIndexOfZero];
        FPL_MakeRoomForMainSwath(static_cast<int16_t>(n + kFPLMainSwathIndexOfZero),
                                 static_cast<unsigned>(current.PointCount) * sizeof(FPL_SwathPoint));
        FPL_Unlock();
        for (int16_t k = static_cast<int16_t>(n - 1); k <= n + 1; ++k) {
            if (!_fpl_MainSwath[k + kFPLMainSwathIndexOfZero].pPoint)
                ++rebuilt;
            benchmark::DoNotOptimize(FPL_GetSwath({k, kind}));
        }
    }
    state.counters["rebuilt"] = benchmark::Counter(static_cast<double>(rebuilt), benchmark::Counter::kAvgIterations);
}
BENCHMARK_TEMPLATE(BM_CopyRoomChurn, ePTRN_PARALLEL_AB);
BENCHMARK_TEMPLATE(BM_CopyRoomChurn, ePTRN_EQUIDISTANT_CURVES);

// Pivot ring n of a full circle: one ring, whatever n (more points for a
// larger ring: at least 72 per turn, growing with the square root of the
// radius).
void BM_PivotRingN(benchmark::State& state)
{
    Init(ePTRN_PIVOT_ACB_AUTO);
    _fpl_Pivot.Centre = {0.0, 0.0, 0.0};
    if (!FPL_SetPivotRadius(100.0)) {
        state.SkipWithError("pivot not defined");
        return;
    }
    const auto n = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        FPL_DeleteMainSwath(n);
        benchmark::DoNotOptimize(FPL_GetSwath({n, eSwathCurvedMain}));
    }
    state.counters["points"] = _fpl_MainSwath[n + kFPLMainSwathIndexOfZero].PointCount;
}
BENCHMARK(BM_PivotRingN)->Arg(1)->Arg(100)->Arg(1000);

// Circle fit of a recorded pivot pass of 2600 noisy points.
void BM_PivotCircleFit(benchmark::State& state)
{
    Init(ePTRN_PIVOT_ACB_AUTO);
    const int count = static_cast<int>(std::min<int64_t>(state.range(0), kFPLRecordedPathSize));
    unsigned seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) & 0x7fff) / 32767.0 - 0.5; // +-0.5 m
    };
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * kFPLPi * i / count;
        _fpl_RecordedPath[i] = {400.0 * std::sin(a) + noise(), 400.0 * std::cos(a) + noise(), 0.0};
    }
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(FPL_FitPivotCircle());
    state.counters["radius"] = _fpl_Pivot.Radius;
}
BENCHMARK(BM_PivotCircleFit)->Arg(2600);

// Straight swaths inside the headland: the whole set is scanned at once, so
// swath n costs the same for every n (a 10 km x 2 km field: 200 lines of
// up to 10 km at 10 m).
void BM_BoundedStraightSet(benchmark::State& state)
{
    Init(ePTRN_HEADLAND_AB_AUTO);
    FPL_SetNumberOfHeadlands(1);
    const double w = static_cast<double>(state.range(0));
    const std::vector<ENUPoint> ring = {{0, 0, 0}, {0, 2000, 0}, {w, 2000, 0}, {w, 0, 0}, {0, 0, 0}};
    FPL_Swath& r = _fpl_HeadlandSwath[0];
    r.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(ring.size() * sizeof(FPL_SwathPoint))));
    r.PointCount = static_cast<int16_t>(ring.size());
    for (size_t i = 0; i < ring.size(); ++i)
        r.pPoint[i] = {ring[i].east, ring[i].north, 0.0, 0.0, 0.0, 0.0};
    FPL_UpdateSwathGeometry(&r);
    _fpl_Field.PointA = {5.0, 5.0, 0.0};
    _fpl_Field.PointB = {5.0, 1995.0, 0.0};
    _fpl_Field.ABFlags = 3;
    _fpl_Field.PatternDefined = true;
    for (auto _ : state) {
        FPL_Lock();
        FPL_ClearMainSwaths();
        benchmark::DoNotOptimize(FPL_GenerateBoundedStraightSwaths());
        FPL_Unlock();
    }
}
BENCHMARK(BM_BoundedStraightSet)->Arg(1000)->Arg(10000);

// A contour pass of n points stored with its two neighbours one width to
// either side (the same work for the first pass as for the thousandth).
void BM_ContourPass(benchmark::State& state)
{
    Init(5);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FPL_Lock();
        FPL_ClearContourSwaths();
        Fill(&_fpl_MainSwath[kFPLContourPassSlot], count, &ArcEast, &ArcNorth);
        FPL_Unlock();
        state.ResumeTiming();
        FPL_Lock();
        benchmark::DoNotOptimize(FPL_MakeContourNeighbours());
        FPL_Unlock();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ContourPass)->RangeMultiplier(4)->Range(100, 2600)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
