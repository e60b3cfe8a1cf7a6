// Guidance steps per second with the vehicle moving along a swath: a
// straight A-B line, a curve of up to 2600 points (near the line and off
// it), a wavy line with bends of 20 m driven well off it, and a pivot ring;
// and the first step on a swath, which has no segment hint yet.
#include "libs/fpl/FPL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void Fill(FPL_Swath* s, const std::vector<ENUPoint>& pts)
{
    FPL_Lock();
    FPL_EmptySwath(s);
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(pts.size() * sizeof(FPL_SwathPoint))));
    s->PointCount = static_cast<int16_t>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        s->pPoint[i] = {pts[i].east, pts[i].north, 0, 0, 0, 0};
    FPL_UpdateSwathGeometry(s);
    FPL_Unlock();
}

// A meandering curve, 2 m between points.
std::vector<ENUPoint> Curve(int n)
{
    std::vector<ENUPoint> pts;
    ENUPoint p = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        pts.push_back(p);
        const double h = 0.6 * std::sin(i * 0.01);
        p.east += 2.0 * std::sin(h);
        p.north += 2.0 * std::cos(h);
    }
    return pts;
}

// A wavy line, 2 m between points, whose bends have a radius of 20 m.
std::vector<ENUPoint> Wavy(int n)
{
    std::vector<ENUPoint> pts;
    ENUPoint p = {0, 0, 0};
    const double amplitude = 0.6;
    const double length = 20.0 * amplitude;
    for (int i = 0; i < n; ++i) {
        pts.push_back(p);
        const double h = amplitude * std::sin(2.0 * i / length);
        p.east += 2.0 * std::sin(h);
        p.north += 2.0 * std::cos(h);
    }
    return pts;
}

std::vector<ENUPoint> Ring(double r, int n)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({r * std::sin(kFPLTwoPi * i / n), r * std::cos(kFPLTwoPi * i / n), 0});
    pts.push_back(pts.front());
    return pts;
}

void Setup(unsigned pattern, const std::vector<ENUPoint>& pts)
{
    FPL_Init();
    FPL_SetImplementGeometry(12.0, 0, 0, 0);
    FPL_SetPattern(pattern);
    Fill(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], pts);
    FPL_ResetGuidanceState();
    FPL_SetLookAhead(4, 2.0, 7.0, 1);
    FPL_SetCurrentSwath({0, pattern == ePTRN_PARALLEL_AB ? eSwathMain : eSwathCurvedMain});
}

FPL_VehicleFix Fix(const ENUPoint& p, double heading)
{
    FPL_VehicleFix f;
    f.position = {52.0, 5.0, 0.0};
    f.heading = heading;
    f.speed = 12.0;
    f.local = {p.east, p.north, 0.0};
    f._enu_Nature = eDirectPos;
    return f;
}

// Drives along pts `offset` metres right of them, one point (2 m) per fix,
// wrapping.
void Drive(benchmark::State& state, const std::vector<ENUPoint>& pts, double offset = 0.8)
{
    const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
    size_t i = 0;
    FPL_GuidanceInfo g;
    for (auto _ : state) {
        const FPL_SwathPoint& a = s->pPoint[i];
        const ENUPoint p = {a.east + offset * std::cos(a.heading), a.north - offset * std::sin(a.heading), 0};
        FPL_VehicleFix f = Fix(p, a.heading);
        FPL_GetGuidance(&f, &g);
        benchmark::DoNotOptimize(g);
        if (++i >= pts.size() - 1) {
            i = 0;
            FPL_SetSegmentHint(0);
            FPL_SetAntennaSegmentHint(0);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StepStraight(benchmark::State& state)
{
    const std::vector<ENUPoint> pts = {{0, 0, 0}, {0, 2000, 0}};
    Setup(ePTRN_PARALLEL_AB, pts);
    FPL_GuidanceInfo g;
    double north = 0.0;
    for (auto _ : state) {
        FPL_VehicleFix f = Fix({0.8, north, 0}, 0.0);
        FPL_GetGuidance(&f, &g);
        benchmark::DoNotOptimize(g);
        north = north > 1990 ? 0.0 : north + 2.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepStraight);

void BM_StepCurve(benchmark::State& state)
{
    const std::vector<ENUPoint> pts = Curve(static_cast<int>(state.range(0)));
    Setup(ePTRN_EQUIDISTANT_CURVES, pts);
    Drive(state, pts);
}
BENCHMARK(BM_StepCurve)->Arg(100)->Arg(1000)->Arg(2600);

// The same drive off the line: at 0.3 W (3.6 m with the 12 m swaths) and
// 1.2 W (14.4 m); the second argument is the offset in tenths of W.
void BM_StepCurveOffLine(benchmark::State& state)
{
    const std::vector<ENUPoint> pts = Curve(static_cast<int>(state.range(0)));
    Setup(ePTRN_EQUIDISTANT_CURVES, pts);
    Drive(state, pts, 0.1 * static_cast<double>(state.range(1)) * FPL_GetSwathWidth());
}
BENCHMARK(BM_StepCurveOffLine)->ArgsProduct({{100, 1000, 2600}, {3, 12}});

// 1.2 W (14.4 m) off the wavy line: inside each bend the nearest point
// runs ahead of the vehicle, and the search goes beyond the hint.
void BM_StepWavyOffLine(benchmark::State& state)
{
    const std::vector<ENUPoint> pts = Wavy(static_cast<int>(state.range(0)));
    Setup(ePTRN_EQUIDISTANT_CURVES, pts);
    Drive(state, pts, 1.2 * FPL_GetSwathWidth());
}
BENCHMARK(BM_StepWavyOffLine)->Arg(100)->Arg(1000)->Arg(2600);

void BM_StepPivotRing(benchmark::State& state)
{
    const std::vector<ENUPoint> pts = Ring(400.0, 1256);
    Setup(ePTRN_PIVOT_ACB_AUTO, pts);
    _fpl_Pivot.Centre = {0, 0, 0};
    _fpl_Pivot.RingRadius = 400.0;
    Drive(state, pts);
}
BENCHMARK(BM_StepPivotRing);

// The first step on a swath: the hint says nothing and the whole swath is
// searched once.
void BM_FirstStepWithoutHint(benchmark::State& state)
{
    const std::vector<ENUPoint> pts = Curve(static_cast<int>(state.range(0)));
    Setup(ePTRN_EQUIDISTANT_CURVES, pts);
    const FPL_Swath* s = _fpl_Field.CurrentSwathRecord;
    const FPL_SwathPoint& a = s->pPoint[s->PointCount * 3 / 4];
    const ENUPoint p = {a.east + 0.8 * std::cos(a.heading), a.north - 0.8 * std::sin(a.heading), 0};
    FPL_GuidanceInfo g;
    for (auto _ : state) {
        FPL_SetSegmentHint(0);
        FPL_SetAntennaSegmentHint(0);
        FPL_VehicleFix f = Fix(p, a.heading);
        FPL_GetGuidance(&f, &g);
        benchmark::DoNotOptimize(g);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstStepWithoutHint)->Arg(100)->Arg(1000)->Arg(2600);

} // namespace

BENCHMARK_MAIN();
