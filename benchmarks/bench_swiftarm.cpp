// The Swiftarm driver on the controller thread, as the controller manager
// runs it: every step under the manager's lock.
//  - BM_SectionUpdate/N: one fix's section update (NewPosition with speed
//    source 1 and section control on) against a coverage store of N strips;
//    the boom crosses covered and free ground. The figure must not grow
//    with N (the store answers from its grid cells, not from every strip).
//  - BM_CycleHold: 200 ms of the program (20 steps of 10 ms, a fix every
//    100 ms) with the driver connected to the persona on the fake CAN clock;
//    reports the manager's lock hold time per 200 ms cycle (mean and worst),
//    the cycle sending sections, speed and target.
#include "core/Bus/GPSFix.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/can/CanManager.h"
#include "libs/j1939/J1939.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/CanDevice.h"
#include "ratecontrol/VRNalve.h"

#include "CanHub.h"
#include "NalveBenchRig.h"
#include "CanPersonas.h"
#include "NalveCoverage.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

using SteadyClock = std::chrono::steady_clock;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_swiftarm";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// N strips 18 m x 40 m on a square grid, 2 m apart east-west and 10 m
// apart north-south: the boom always finds some of them near.
void Fill(CCoverageStore& store, int count)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    int made = 0;
    for (int row = 0; row < side && made < count; ++row) {
        for (int col = 0; col < side && made < count; ++col, ++made) {
            const double e = col * 20.0;
            const double n = row * 50.0;
            store.Add(NalveCoverage::Covered(e, n, e + 18.0, n + 40.0));
        }
    }
}

struct SBoom
{
    SBoom()
    {
        implement.setSectionCount(6);
        for (int i = 0; i < 6; ++i)
            implement.setSectionWidth(i, 3.0);
        g_pPreferences->m_boomSwitchingEnabled.Set(true);
    }
    CImplement implement;
};

SGPSData FixAt(double east, double north)
{
    SGPSData fix;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Heading = 0.0;
    fix.m_Speed = 12.0;
    fix.m_GPSQuality = 2;
    return fix;
}

void BM_SectionUpdate(benchmark::State& state)
{
    EnsureApplication();
    LoggedTempRoot root(2);
    CPreferences preferences;
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    SBoom boom;
    CCoverageStore store;
    Fill(store, static_cast<int>(state.range(0)));
    CVRNalve driver(nullptr, &boom.implement);
    NalveCoverage::CStepClock clock;
    driver.SetSwitchClock(&clock);
    driver.SetCoverageSource([&store] { return &store; });
    driver.SetSpeedSource(1);
    QMutex managerLock;
    // Up the middle of the covered area, across strips and the gaps between.
    const double side = std::ceil(std::sqrt(static_cast<double>(state.range(0))));
    const double east = std::floor(side / 2) * 20.0 + 15.0;
    double north = 0.0;
    const double top = side * 50.0;
    long changes = 0;
    int last = driver.GetSectionOnMask();
    for (auto _ : state) {
        clock.now += 100;
        north += 0.33;
        if (north > top)
            north = 0.0;
        {
            QMutexLocker guard(&managerLock);
            driver.NewPosition(FixAt(east, north));
        }
        const int mask = driver.GetSectionOnMask();
        changes += mask != last ? 1 : 0;
        last = mask;
    }
    // The sections do switch: the coverage is looked at.
    state.counters["mask_changes"] = static_cast<double>(changes);
    driver.SetSwitchClock(nullptr);
    FPL_ltp_clear_origin();
}
BENCHMARK(BM_SectionUpdate)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_CycleHold(benchmark::State& state)
{
    EnsureApplication();
    LoggedTempRoot root(2);
    CPreferences preferences;
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    Platform::CanClock::UseFake(5000000);
    {
        SBoom boom;
        CCoverageStore store;
        Fill(store, 10000);
        SNalveCanRig rig;
        CCanHub& hub = rig.hub;
        CanManager& manager = rig.manager;
        auto poll = [&rig](int ms) { rig.Poll(ms); };
        CCanGenericNode persona(hub, 1, CanTestName(54, 77, 140), NalveProtocol::kAddress);
        CVRNalve driver(nullptr, &boom.implement);
        driver.SetDeviceFinder([&manager] { return manager.FindDevice(NalveProtocol::kAddress); }, [] {});
        driver.SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
        NalveCoverage::CStepClock clock;
        driver.SetSwitchClock(&clock);
        driver.SetCoverageSource([&store] { return &store; });
        QMutex managerLock;
        persona.Claim();
        const std::vector<std::uint8_t> rate1{0x00};
        for (int t = 0; t < 8000 && !driver.IsConnected(); t += 10) {
            if (t % 500 == 0)
                persona.SendMessage(NalveProtocol::kRateSwitchPgn, 255, rate1);
            poll(10);
            QMutexLocker guard(&managerLock);
            driver.Update();
        }
        if (!driver.IsConnected()) {
            state.SkipWithError("the driver did not connect");
        } else {
            driver.SetSpeedSource(1);
            driver.SetTargetRate(150.0);
        }
        double totalUs = 0.0;
        double worstUs = 0.0;
        long cycles = 0;
        double north = 0.0;
        const double east = 50.0 * 20.0 + 15.0;
        for (auto _ : state) {
            if (!driver.IsConnected())
                break;
            std::int64_t heldNs = 0;
            for (int step = 0; step < 20; ++step) {
                state.PauseTiming();
                poll(10);
                if (step == 0)
                    persona.SendMessage(NalveProtocol::kRateSwitchPgn, 255, rate1);
                clock.now += 10;
                state.ResumeTiming();
                const auto start = SteadyClock::now();
                {
                    QMutexLocker guard(&managerLock);
                    if (step % 10 == 0) {
                        north += 3.3;
                        driver.NewPosition(FixAt(east, north));
                    }
                    driver.Update();
                }
                heldNs += std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count();
            }
            const double us = static_cast<double>(heldNs) / 1000.0;
            totalUs += us;
            worstUs = std::max(worstUs, us);
            ++cycles;
        }
        if (cycles > 0) {
            state.counters["hold_us_per_cycle"] = totalUs / static_cast<double>(cycles);
            state.counters["worst_hold_us"] = worstUs;
        }
        driver.SetSwitchClock(nullptr);
    }
    Platform::CanClock::UseReal();
    FPL_ltp_clear_origin();
}
BENCHMARK(BM_CycleHold)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
