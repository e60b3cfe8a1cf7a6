// The pattern generation side against many stored lines: selection by
// position (FPL_SelectSwathByPosition) over 10, 100 and 1000 stored
// FreeForm passes; how many task slices (0.67 of the 200 ms task period
// each) the stored-line search over the whole table of 2027 lines takes;
// and the longest time the library lock is held while 1000 line features
// load (a second thread takes the lock over and over and keeps its longest
// wait).

#include "core/Guidance/GenerationServices.h"
#include "core/Guidance/GenerationThread.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GPSQuality.h"
#include "libs/fpl/FPL.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

const double kWidth = 12.0;
const LLAPoint kOrigin = {51.5, -1.25, 80.0};

void Init(unsigned pattern)
{
    FPL_Init();
    FPL_ltp_clear_origin();
    FPL_ltp_set_origin(kOrigin);
    FPL_SetPattern(pattern);
    FPL_SetImplementGeometry(kWidth, 0.0, 0.0, 10.0);
}

// Line i: 40 points, 400 m north, i widths east.
void FillLine(FPL_Swath* s, int i)
{
    FPL_ScopedLock lock;
    FPL_EmptySwath(s);
    const int n = 40;
    s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(n * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!s->pPoint)
        return;
    s->PointCount = n;
    for (int k = 0; k < n; ++k)
        s->pPoint[k] = {kWidth * i + 2.0 * std::sin(k * 0.3), 10.0 * k, 0.0, 0.0, 0.0, 0.0};
    FPL_UpdateSwathGeometry(s);
}

FPL_VehicleFix FixAt(double east, double north)
{
    CPosition p;
    p.SetENU(east, north, 0.0);
    p.SetLLAHeld(true);
    FPL_VehicleFix f;
    f.position = p.GetLLA();
    f.heading = 0.0;
    f.speed = 8.0;
    f.local = {east, north, 0.0};
    f._enu_Nature = eBoomPos;
    return f;
}

void BM_SelectAmongStoredLines(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    Init(ePTRN_FREEFORM);
    for (int i = 0; i < lines; ++i)
        FillLine(&_fpl_MainSwath[kFPLMainSwathIndexOfZero + i], i);
    {
        FPL_ScopedLock lock;
        _fpl_RecordedSwathCount = static_cast<int16_t>(lines);
        _fpl_Field.PatternDefined = true;
    }
    int k = 0;
    for (auto _ : state) {
        FPL_VehicleFix fix = FixAt(kWidth * ((k * 7) % lines) + 1.0, 100.0 + (k % 50) * 3.0);
        benchmark::DoNotOptimize(FPL_SelectSwathByPosition(&fix, false));
        ++k;
    }
    FPL_ClearMainSwaths();
}
BENCHMARK(BM_SelectAmongStoredLines)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

SThreadedMessagePtr Nav(double east, double north)
{
    SGPSData fix;
    fix.m_Time = 1.0;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Position.SetLLAHeld(true);
    fix.m_QualityLevel = eGPSLevelGood;
    fix.m_Heading = 0.0;
    fix.m_Speed = 8.0;
    auto nav = std::make_shared<SNavDataMessage>();
    nav->m_pVehicleGPSData = std::make_shared<const SGPSData>(fix);
    auto info = std::make_shared<FPL_GuidanceInfo>();
    FPL_ClearGuidanceInfo(info.get());
    info->LookAheadXTE = 0.0;
    nav->m_pNavParam = info;
    return nav;
}

// The stored-line search over every table entry it covers (11 .. 2037),
// one slice per task: the number of tasks until the nearest line is found.
void BM_StoredLineSearchSlices(benchmark::State& state)
{
    Init(16);
    for (int index = 11; index <= 2037; ++index)
        FillLine(&_fpl_MainSwath[index], index - 1024);
    {
        FPL_ScopedLock lock;
        _fpl_Field.PatternDefined = true;
    }
    double slices = 0;
    double searches = 0;
    for (auto _ : state) {
        CGenerationThread thread(nullptr, 50);
        FPL_SetCurrentSwathId({0, 0});
        thread.Handle(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
        int tasks = 0;
        // The vehicle near line 500: the search has to run the table round.
        while (tasks < 1000) {
            thread.Handle(Nav(kWidth * 500 + 1.0, 150.0));
            thread.DoTask();
            ++tasks;
            if (thread.CurrentSwathId().number == 500)
                break;
        }
        if (tasks >= 1000)
            state.SkipWithError("the search did not end");
        slices += tasks;
        searches += 1;
    }
    state.counters["slices"] = slices / searches;
    FPL_ClearMainSwaths();
}
BENCHMARK(BM_StoredLineSearchSlices)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1000 line features of 80 points loaded; a second thread measures how long
// it waits for the library lock at most; the loader keeps its longest hold.
void BM_LoadThousandLinesLongestLockHold(benchmark::State& state)
{
    Init(0);
    std::vector<SStoredLine> lines(1000);
    for (int i = 0; i < 1000; ++i) {
        lines[i].m_Id = 1;
        for (int k = 0; k < 80; ++k)
            lines[i].m_Points.push_back({kWidth * i, 5.0 * k, 0.0});
    }
    SGenerationServices services;
    services.lineFeatureCount = [&lines] { return static_cast<int>(lines.size()); };
    services.lineFeature = [&lines](int i, SStoredLine& out) {
        out = lines[static_cast<size_t>(i)];
        return true;
    };
    GenerationServices::Install(services);
    double longestMs = 0.0;
    double longestHoldMs = 0.0;
    for (auto _ : state) {
        CGenerationThread thread(nullptr, 50);
        std::atomic<bool> done{false};
        double longest = 0.0;
        std::thread watcher([&] {
            while (!done.load()) {
                const auto t0 = std::chrono::steady_clock::now();
                FPL_Lock();
                const double waited =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                FPL_Unlock();
                longest = std::max(longest, waited);
                std::this_thread::yield();
            }
        });
        thread.Handle(std::make_shared<SSingleIntMessage>(kOperationEventMessage, 5, -1));
        done = true;
        watcher.join();
        longestMs = std::max(longestMs, longest);
        longestHoldMs = std::max(longestHoldMs, thread.LongestLoadLockMs());
    }
    state.counters["longest_lock_wait_ms"] = longestMs;
    state.counters["longest_lock_hold_ms"] = longestHoldMs;
    GenerationServices::Uninstall();
    FPL_ClearMainSwaths();
}
BENCHMARK(BM_LoadThousandLinesLongestLockHold)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
