// The valve-module calibration form ticked on the GUI thread every 10 ms
// of the fake CAN clock through a whole AutoCal: the blade plant, a valve
// persona on the CAN test hub, the levelling controller stepped between
// the ticks. Only the form's tick is timed.
//
// Counters: ticks (all of the run; none is skipped), p50_us, p99_us and
// max_us of one tick, over_1ms (ticks over the 1 ms budget) and
// over_20ms (ticks that would have blocked the screen). The run fails when
// the calibration does not complete.

#include "BladePlant.h"
#include "CanHub.h"
#include "TempRoot.h"
#include "ValvePersona.h"

#include "core/Bus/GPSFix.h"
#include "libs/can/CanManager.h"
#include "libs/j1939/J1939.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/CanDevice.h"
#include "plugins/GDControl/GDCalibration.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDVMCalibrationDialog.h"
#include "utilities/Configuration.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The port finder lambda captures nothing, so it reaches the current rig's manager through this
// pointer; while it is null the finder returns no port.
CanManager* s_manager = nullptr;

// Given to the controller as its clock, so controller time follows the fake CAN clock that Step
// advances, not real time.
std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

// Members are destroyed in reverse order: the controller goes before the node it was configured
// with, and the persona before the hub it was built on.
struct SRig {
    CCanHub hub;
    CanManager manager;
    ConfigItem node{"Gradeon"};
    std::unique_ptr<CValvePersona> persona;
    std::unique_ptr<CGDController> controller;
    SBladePlant plant;
    double time = 100.0;
    int fixes = 0;

    // Time advances once per step. The second poll, after the controller's update, runs at the
    // same fake time, with the hub settled around it.
    void Step(int ms)
    {
        hub.Settle();
        Platform::CanClock::Advance(static_cast<std::uint64_t>(ms));
        manager.PollOnce();
        hub.Settle();
        // Null during the first wait in Ready, which steps the buses before the controller exists.
        if (controller)
            controller->Update();
        manager.PollOnce();
        hub.Settle();
    }
    // Checks before each 10 ms step and once more at the end: a limit of 400 allows 41 steps, 410
    // ms of fake time.
    bool StepUntil(bool (*done)(SRig&), int limitMs)
    {
        for (int t = 0; t <= limitMs; t += 10) {
            if (done(*this))
                return true;
            Step(10);
        }
        return done(*this);
    }
    bool Ready()
    {
        if (!hub.IsListening() || !hub.WaitForClients(0, 1) || !hub.WaitForClients(1, 1))
            return false;
        s_manager = &manager;
        CGDController::SetPortFinder([](int bus) { return s_manager ? s_manager->GetPort(bus) : nullptr; });
        // Both buses must reach state 2 before the persona claims its address.
        if (!StepUntil([](SRig&) { return J1939_GetState(0) == 2 && J1939_GetState(1) == 2; }, 400))
            return false;
        persona = std::make_unique<CValvePersona>(hub, 0, 0x80, CValvePersona::Settings());
        persona->Claim();
        // The operator accepted this module before.
        node.setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
        controller = std::make_unique<CGDController>(&CanMs);
        controller->Configure(&node);
        if (!controller->Setup(&node, CGDController::ePrimary, 2, nullptr))
            return false;
        if (!StepUntil([](SRig& r) { return !r.controller->IsDetecting(); }, 3000))
            return false;
        controller->SetFieldOpen(true);
        plant.lag = 0.2;
        // The end of detection alone is not success: a module type of 0 still fails the setup.
        return controller->GetValveModuleType() != 0;
    }
    // The plant's measured height becomes the fix's up coordinate, converted through the local
    // tangent plane, so the origin must be set first.
    void Fix()
    {
        time += 0.2;
        SGPSData fix;
        fix.m_Position = CPosition(FPL_ltp_enu_to_lla({0.0, 0.0, plant.Measured()}), true);
        fix.m_Time = time;
        fix.m_GPSQuality = 2;
        fix.m_NumSatellites = 12;
        fix.m_VDOP = 1.0f;
        fix.m_FixCounter = ++fixes;
        controller->NewPosition(fix);
    }
    void MovePlant()
    {
        CValvePersona::Command c{};
        // Until the persona has received a command the plant is moved with zero drive.
        const double percent = persona->LastCommand(0, c) ? SBladePlant::Percent(c.magnitude, c.code) : 0.0;
        plant.Move(percent, 0.2);
    }
};

void BM_ValveCalibrationFormTick(benchmark::State& state)
{
    Platform::CanClock::UseFake(5000000);
    FPL_ltp_set_origin({-33.9, 151.2, 40.0});
    std::vector<double> costs;
    // Room for 240000 samples. At 20 ticks a fix and 5 fixes a second that is 40 minutes of fake
    // time.
    costs.reserve(40 * 60 * 5 * 20);
    bool complete = false;
    for (auto _ : state) {
        auto rig = std::make_unique<SRig>();
        if (!rig->Ready()) {
            state.SkipWithError("no valve module was found");
            break;
        }
        CGDVMCalibrationDialog form;
        form.setGDController(rig->controller.get(), &rig->node);
        form.onStartStopCal();
        // The reserved capacity also bounds the run, so a calibration that does not finish still
        // ends the loop.
        while (form.IsRunning() && costs.size() < costs.capacity()) {
            rig->Fix();
            // These 200 ms match the 0.2 s that Fix and MovePlant advance by; change them
            // together.
            for (int t = 0; t < 200; t += CGDVMCalibrationDialog::kTickMs) {
                rig->Step(CGDVMCalibrationDialog::kTickMs);
                // Started after Step, so the hub, manager and controller work stays out of the
                // sample.
                const Clock::time_point start = Clock::now();
                form.onTimerTick();
                costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            rig->MovePlant();
        }
        // Read before the reset below destroys the controller that holds the calibration.
        complete = rig->controller->GetCalibration() && rig->controller->GetCalibration()->isComplete();
        // The form holds raw pointers to the controller and node, so it is cancelled while the rig
        // still exists.
        form.onCancelClick();
        rig.reset();
    }
    CGDController::SetPortFinder(nullptr);
    s_manager = nullptr;
    FPL_ltp_clear_origin();
    Platform::CanClock::UseReal();
    if (!complete)
        state.SkipWithError("the calibration did not complete");
    // With no samples the percentile indexing and back() below would be invalid.
    if (costs.empty())
        return;
    const double over1 = static_cast<double>(std::count_if(costs.begin(), costs.end(), [](double us) { return us > 1000.0; }));
    const double over20 = static_cast<double>(std::count_if(costs.begin(), costs.end(), [](double us) { return us > 20000.0; }));
    std::sort(costs.begin(), costs.end());
    state.counters["ticks"] = static_cast<double>(costs.size());
    state.counters["p50_us"] = costs[costs.size() / 2];
    // Multiplying first keeps the integer index exact and below the size: 1000 samples give index
    // 990.
    state.counters["p99_us"] = costs[costs.size() * 99 / 100];
    state.counters["max_us"] = costs.back();
    state.counters["over_1ms"] = over1;
    state.counters["over_20ms"] = over20;
}
// One iteration is a whole calibration, simulation included, so the tick cost is in the counters,
// not the reported time.
BENCHMARK(BM_ValveCalibrationFormTick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The calibration logs its lines (to a file in a temporary root).
    static std::unique_ptr<LoggedTempRoot> root;
    // Being static, root is usable in a lambda without captures and lives until the process exits.
    return RunQtBenchmarks(argc, argv, [] { root = std::make_unique<LoggedTempRoot>(5); });
}
