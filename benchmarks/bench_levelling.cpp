// The levelling controller with an RX650 valve persona on the CAN test hub,
// the display's CAN manager stepped by hand on the fake CAN clock.
//
// BM_SampleToValveFrame: from a new RTK sample handed to the controller
// (NewPosition) until its valve frame has passed through the hub: the
// controller's update, the CAN manager's pass that writes the frame, the
// hub. p50_us and p99_us over the samples; own_p50_us and own_p99_us are the
// display's part alone (NewPosition, Update and the CAN pass). The budget is
// one 10 ms cycle, of which 250 us of own work.
//
// BM_UpdateWithoutSample: one controller cycle between samples (valve module
// served, nothing to control). The budget is 10 us.

#include "CanHub.h"
#include "CanPersonas.h"
#include "TempRoot.h"
#include "ValvePersona.h"

#include "core/Bus/GPSFix.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/CanDevice.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "utilities/Configuration.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Null whenever no rig is up. The port finder lambda captures nothing and reads this pointer, so a
// null here makes each port look-up return null.
CanManager* g_manager = nullptr;

// The controller's time source is the clock that the rig advances by hand, so its time moves only
// when a step or a benchmark moves it.
std::int64_t Clock()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

// Both benchmarks share one rig. The constructor can return early with the controller or module
// still null, so check ready before touching them.
struct SRig {
    TempRoot root;
    std::unique_ptr<CCanHub> hub;
    std::unique_ptr<CanManager> manager;
    std::unique_ptr<CValvePersona> module;
    std::unique_ptr<CGDController> controller;
    ConfigItem node{"Gradeon"};
    std::shared_ptr<CPlaneSurface> plane = std::make_shared<CPlaneSurface>(true);
    bool ready = false;
    int fixes = 0;
    double time = 100.0;

    // One 10 ms cycle. The first CAN pass runs before Update so the controller works on what has
    // arrived; the second writes what Update queued, and the last Settle lets the hub finish with
    // it.
    void Step()
    {
        hub->Settle();
        Platform::CanClock::Advance(10);
        manager->PollOnce();
        hub->Settle();
        controller->Update();
        manager->PollOnce();
        hub->Settle();
    }
    SRig()
    {
        // The fake clock is set before the hub, manager and controller exist, so none of them
        // starts on real time.
        Platform::CanClock::UseFake(5000000);
        FPL_ltp_set_origin({-33.9, 151.2, 40.0});
        hub = std::make_unique<CCanHub>();
        manager = std::make_unique<CanManager>();
        if (!hub->WaitForClients(0, 1) || !hub->WaitForClients(1, 1))
            return;
        g_manager = manager.get();
        CGDController::SetPortFinder([](int bus) { return g_manager ? g_manager->GetPort(bus) : nullptr; });
        controller = std::make_unique<CGDController>(&Clock);
        // Waits at most 60 passes, 600 ms of fake time. Running out is no error here; ready is
        // decided at the end of the constructor.
        for (int i = 0; i < 60 && J1939_GetState(0) != 2; ++i) {
            hub->Settle();
            Platform::CanClock::Advance(10);
            manager->PollOnce();
        }
        module = std::make_unique<CValvePersona>(*hub, 0, 0x80, CValvePersona::Settings());
        module->Claim();
        // The name is stored as base 16 text before Configure and Setup are handed the node.
        node.setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
        controller->SetDefaultValveTable(&node);
        controller->Configure(&node);
        if (!controller->Setup(&node, CGDController::ePrimary, 2, nullptr))
            return;
        // Bounded to 300 steps, 3 s of fake time, so a module that is never found cannot hang the
        // benchmark.
        for (int i = 0; i < 300 && controller->IsDetecting(); ++i)
            Step();
        controller->SetFieldOpen(true);
        plane->SetPlane(0.0, 0.0, 0.0);
        controller->SetDesignSurface(plane);
        controller->SetEngaged(true, false);
        ready = controller->GetValveModuleType() == 2;
    }
    // The explicit resets make everything go while the fake clock and origin still stand; implicit
    // member destruction would come only after this body. The finder is removed before the manager
    // it points to.
    ~SRig()
    {
        controller.reset();
        module.reset();
        CGDController::SetPortFinder(nullptr);
        g_manager = nullptr;
        manager.reset();
        hub.reset();
        FPL_ltp_clear_origin();
        Platform::CanClock::UseReal();
    }
    // Each fix is 0.2 s later and 0.4 m further east than the last: the first has time 100.2 and
    // east 200.4. This time is separate from the CAN clock.
    SGPSData Fix(double up)
    {
        SGPSData fix;
        time += 0.2;
        fix.m_Position = CPosition(FPL_ltp_enu_to_lla({time * 2.0, 0.0, up}), true);
        fix.m_Time = time;
        fix.m_GPSQuality = 2;
        fix.m_FixCounter = ++fixes;
        return fix;
    }
};

std::unique_ptr<SRig> g_rig;

SRig& Rig()
{
    if (!g_rig)
        g_rig = std::make_unique<SRig>();
    return *g_rig;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_SampleToValveFrame(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.ready) {
        state.SkipWithError("no valve module was found");
        return;
    }
    std::vector<double> total;
    std::vector<double> own;
    int i = 0;
    for (auto _ : state) {
        // The height cycles through seven values from -0.1 to 0.1, so successive samples never
        // repeat a height.
        const SGPSData fix = rig.Fix(0.1 * ((i++ % 7) - 3) / 3.0);
        rig.hub->Settle();
        // Taken after Settle, so the search below starts past earlier frames and cannot match an
        // old valve frame.
        const std::size_t from = rig.hub->Frames().size();
        QElapsedTimer timer;
        timer.start();
        rig.controller->NewPosition(fix);
        rig.controller->Update();
        rig.manager->PollOnce();
        // Read before the wait, which keeps the hub's share out of the own figures.
        const qint64 ownNs = timer.nsecsElapsed();
        const int at = rig.hub->WaitFor([](const CanHubFrame& f) { return f.origin == -1 && f.Pgn() == 0xFE31; },
                                        from, 2000);
        const qint64 totalNs = timer.nsecsElapsed();
        if (at < 0) {
            state.SkipWithError("no valve frame");
            return;
        }
        own.push_back(ownNs / 1000.0);
        total.push_back(totalNs / 1000.0);
        state.PauseTiming();
        // Moves the controller to a new cycle outside the timing; without it all samples would
        // fall on the same fake instant.
        Platform::CanClock::Advance(10);
        state.ResumeTiming();
    }
    state.counters["p50_us"] = Percentile(total, 0.5);
    state.counters["p99_us"] = Percentile(total, 0.99);
    state.counters["own_p50_us"] = Percentile(own, 0.5);
    state.counters["own_p99_us"] = Percentile(own, 0.99);
}
BENCHMARK(BM_SampleToValveFrame)->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_UpdateWithoutSample(benchmark::State& state)
{
    SRig& rig = Rig();
    if (!rig.ready) {
        state.SkipWithError("no valve module was found");
        return;
    }
    // The clock is not advanced and no CAN pass is made, so Update alone is measured.
    for (auto _ : state)
        rig.controller->Update();
}
BENCHMARK(BM_UpdateWithoutSample)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunQtBenchmarks(argc, argv);
    // Torn down here rather than at static destruction, because the rig's destructor calls into
    // other units' static state.
    g_rig.reset();
    return result;
}
