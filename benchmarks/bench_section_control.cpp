// Section switching speed over a field of stored coverage.
//   FourProducts/N: one fix's decision for four products, each with its own
//     store of N strips (20 m by 12 m, laid pass by pass), the vehicle
//     driving north across the covered field.
//   StoreHold/N: the time one product's line marking holds its store's lock
//     (the recording and the map drawing wait on it); the counters give the
//     mean and the longest hold in microseconds.

#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/ScanLine.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Patch, Fix and both benchmarks' wrap distance work from this count, so the strips, the vehicle's
// easting and the length driven stay matched when it changes.
const int kColumns = 200;

// Time moves only when it is read, 100 ms a reading, so the decisions don't depend on how fast the
// machine runs the loop.
class CStepClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now += 100; }

private:
    qint64 m_now = 0;
};

// Strips fill a row eastwards before the next row starts 20 m further north. Strip 201 has column
// 1 and row 1, so it covers 6 to 18 m east and 20 to 40 m north. The caller takes over the
// returned polygon.
CCoveragePolygon* Patch(int n)
{
    CCoveragePolygon* strip = new CCoveragePolygon();
    const double east = (n % kColumns) * 12.0;
    const double north = (n / kColumns) * 20.0;
    for (int k = 0; k < 2; ++k) {
        SCoverageEdgePair p;
        p.m_CentreEast = east;
        p.m_CentreNorth = north + 20.0 * k;
        p.m_CentreUp = 0.0;
        p.m_LeftEast = east - 6.0;
        p.m_LeftNorth = p.m_CentreNorth;
        p.m_RightEast = east + 6.0;
        p.m_RightNorth = p.m_CentreNorth;
        strip->AddPair(p, false);
    }
    return strip;
}

void Fill(CCoverageStore& store, int count)
{
    for (int i = 0; i < count; ++i)
        store.Add(Patch(i));
}

// East is 200 * 6 + 3 = 1203 m, which is 3 m off the centre of column 100 (1194 to 1206 m). A 12 m
// boom centred there reaches into column 101 too.
SGPSData Fix(double north)
{
    SGPSData fix;
    fix.m_Position.SetENU(kColumns * 6.0 + 3.0, north, 0.0);
    fix.m_Heading = 0.0;
    fix.m_Speed = 10.0;
    return fix;
}

// The origin and the boundary query belong to no single controller, so repeated calls just set the
// same values again.
void Configure(CSectionSwitchController& controller, CStepClock& clock)
{
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    controller.SetClock(&clock);
    controller.SetSectionCount(12);
    for (int i = 0; i < 12; ++i)
        controller.SetSectionWidth(i, 1.0);
    controller.SetValveLatencies(0.8, 0.4);
    controller.SetOverlapDistances(0.3, 0.3);
    CSectionSwitchController::SetBoundarySwitchQuery([] { return false; });
}

void FourProducts(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const int count = static_cast<int>(state.range(0));
    CCoverageStore stores[4];
    CSectionSwitchController controllers[4];
    // One clock per controller: a shared one would be moved on by the other three products'
    // readings as well.
    CStepClock clocks[4];
    for (int p = 0; p < 4; ++p) {
        Fill(stores[p], count);
        Configure(controllers[p], clocks[p]);
    }
    // 1000 strips make 5 rows, so 100 m; the vehicle starts again from 0 after 358 fixes.
    const double length = (count / kColumns) * 20.0;
    double north = 0.0;
    quint32 masks = 0;
    for (auto _ : state) {
        const SGPSData fix = Fix(north);
        for (int p = 0; p < 4; ++p) {
            controllers[p].Update(fix, stores[p]);
            masks ^= controllers[p].GetSectionOnMask();
        }
        north += 0.28;
        if (north > length)
            north = 0.0;
    }
    benchmark::DoNotOptimize(masks);
    // An item is one fix decided for all four products, not one product's decision.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FourProducts)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void StoreHold(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CCoverageStore store;
    Fill(store, count);
    CSectionSwitchController controller;
    CStepClock clock;
    Configure(controller, clock);
    const double length = (count / kColumns) * 20.0;
    double north = 0.0;
    double longest = 0.0;
    double total = 0.0;
    std::int64_t holds = 0;
    CScanLine line;
    for (auto _ : state) {
        ENUPoint left{};
        ENUPoint right{};
        // The line lies 4 m ahead of the vehicle, so near the end of a lap it passes beyond the
        // last row.
        controller.GetLineEnds(ENUPoint{kColumns * 6.0 + 3.0, north + 4.0, 0.0}, 0.0, left, right);
        line.Reset();
        line.SetSegment(left, right);
        // Only MarkLine lies between the two clock readings. The benchmark's own time per
        // iteration also includes finding the line's ends and setting the segment.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.MarkLine(line));
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        longest = us > longest ? us : longest;
        total += us;
        ++holds;
        north += 0.28;
        if (north > length)
            north = 0.0;
    }
    state.counters["mean_hold_us"] = holds ? total / holds : 0.0;
    state.counters["longest_hold_us"] = longest;
}
// More strips only add rows to the north, so the line spans the same columns at each size.
BENCHMARK(StoreHold)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
