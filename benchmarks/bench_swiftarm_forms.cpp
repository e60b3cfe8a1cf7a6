// The Swiftarm forms that step the driver from their own timers, each on a
// driver connected to the controller persona (fake CAN clock):
//  - BM_FormTick/<form>: one tick of the flush form (20 ms), the flow test
//    (10 ms, flowing), the pressure calibration (20 ms) or the diagnostics
//    form (100 ms). Reports the tick's time under the controller lock
//    (mean and worst) and the longest wait of a stand-in controller thread
//    that takes the same lock every 10 ms, as the controller manager does.
#include "core/Operations/Implement.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/can/CanManager.h"
#include "libs/j1939/J1939.h"
#include "platform/CanDevice.h"
#include "plugins/PluginManager/PluginServices.h"
#include "ratecontrol/FlowCalibrationWizard.h"
#include "ratecontrol/NalveFlushDialog.h"
#include "ratecontrol/NalveForms.h"
#include "ratecontrol/NalveTestDialog.h"
#include "ratecontrol/VRNalve.h"
#include "ratecontrol/VRNalvePressureCalibration.h"

#include "CanHub.h"
#include "NalveBenchRig.h"
#include "CanPersonas.h"
#include "QtBenchmarkMain.h"
#include "TempRoot.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

std::int64_t NanosSince(SteadyClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count();
}

enum EForm { eFlush, eFlowTest, ePressure, eDiagnostics };

void BM_FormTick(benchmark::State& state)
{
    LoggedTempRoot root(2);
    CPreferences preferences;
    Platform::CanClock::UseFake(5000000);
    {
        CImplement implement;
        implement.setSectionCount(6);
        for (int i = 0; i < 6; ++i)
            implement.setSectionWidth(i, 3.0);
        COperationsManager::SetImplementSource([&implement] { return &implement; });
        SNalveCanRig rig;
        CCanHub& hub = rig.hub;
        CanManager& manager = rig.manager;
        auto poll = [&rig](int ms) { rig.Poll(ms); };
        CCanGenericNode persona(hub, 1, CanTestName(54, 77, 140), NalveProtocol::kAddress);
        CVRNalve driver(nullptr, &implement);
        driver.SetDeviceFinder([&manager] { return manager.FindDevice(NalveProtocol::kAddress); }, [] {});
        driver.SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
        NalveForms::SetDriverFinder([&driver] { return &driver; });
        driver.SetSpeedSource(2);

        // The controller manager's lock, taken every 10 ms by a stand-in
        // controller thread that records its longest wait; the forms' steps
        // take it through the runner and record how long they hold it.
        QMutex managerLock;
        std::atomic<bool> running{true};
        std::atomic<std::int64_t> worstWaitNs{0};
        std::int64_t heldNs = 0;
        std::int64_t worstHeldNs = 0;
        long steps = 0;
        PluginServices::SetControllersLockRunner([&](const std::function<void()>& call) {
            QMutexLocker guard(&managerLock);
            const auto start = SteadyClock::now();
            call();
            const std::int64_t ns = NanosSince(start);
            heldNs += ns;
            worstHeldNs = std::max(worstHeldNs, ns);
            ++steps;
        });
        std::thread controller([&] {
            while (running) {
                const auto start = SteadyClock::now();
                {
                    QMutexLocker guard(&managerLock);
                    const std::int64_t waited = NanosSince(start);
                    if (waited > worstWaitNs)
                        worstWaitNs = waited;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        const int kind = static_cast<int>(state.range(0));
        std::unique_ptr<QDialog> form;
        std::function<void()> tick;
        int tickMs = 20;
        if (kind == eFlush) {
            auto* flush = new CNalveFlushDialog;
            flush->setVRController(&driver);
            tick = [flush] { flush->onTimerTick(); };
            form.reset(flush);
        } else if (kind == eFlowTest) {
            auto* test = new CFlowCalibrationTestDialog;
            test->setVRController(&driver);
            tick = [test] { test->TimerTick(); };
            tickMs = CFlowCalibrationTestDialog::kTickMs;
            form.reset(test);
        } else if (kind == ePressure) {
            auto* pressure = new NalvePressureCalibrateDialog;
            tick = [pressure] { pressure->onTimerTick(); };
            form.reset(pressure);
        } else {
            auto* diagnostics = new CNalveTestDialog;
            diagnostics->setImplement(&implement);
            diagnostics->setVRController(&driver, false);
            tick = [diagnostics] { diagnostics->onTimerTick(); };
            tickMs = CNalveTestDialog::kTickMs;
            form.reset(diagnostics);
        }
        const std::vector<std::uint8_t> rate1{0x00};
        persona.Claim();
        int t = 0;
        for (; t < 8000 && !driver.IsConnected(); t += tickMs) {
            if (t % 500 < tickMs)
                persona.SendMessage(NalveProtocol::kRateSwitchPgn, 255, rate1);
            poll(tickMs);
            tick();
        }
        if (!driver.IsConnected())
            state.SkipWithError("the driver did not connect");
        if (kind == eFlowTest && driver.IsConnected())
            form->findChild<QPushButton*>("buttonStartFlow")->click();
        heldNs = 0;
        worstHeldNs = 0;
        steps = 0;
        worstWaitNs = 0;
        const std::vector<std::uint8_t> flow{0xFF, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
        for (auto _ : state) {
            state.PauseTiming();
            t += tickMs;
            if (t % 500 < tickMs)
                persona.SendMessage(NalveProtocol::kRateSwitchPgn, 255, rate1);
            persona.SendMessage(NalveProtocol::kFlowPgn, 255, flow);
            poll(tickMs);
            state.ResumeTiming();
            tick();
        }
        running = false;
        controller.join();
        PluginServices::SetControllersLockRunner(nullptr);
        if (steps > 0) {
            state.counters["held_us_mean"] = static_cast<double>(heldNs) / static_cast<double>(steps) / 1000.0;
            state.counters["held_us_worst"] = static_cast<double>(worstHeldNs) / 1000.0;
        }
        state.counters["controller_wait_us_worst"] = static_cast<double>(worstWaitNs.load()) / 1000.0;
        form.reset();
        NalveForms::SetDriverFinder(nullptr);
        COperationsManager::SetImplementSource(nullptr);
    }
    Platform::CanClock::UseReal();
}
BENCHMARK(BM_FormTick)
    ->ArgName("form")
    ->Arg(eFlush)
    ->Arg(eFlowTest)
    ->Arg(ePressure)
    ->Arg(eDiagnostics)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
