// The vehicle calibration hub against a real steering manager (on its own
// thread, with its real periods) whose packets go straight to the scripted
// controller.
//
// BM_CalibrationHubOpen: from the hub's construction (and SetController)
// to its list enabled: the three requests through the dispatcher, the
// manager's answers, the list built. p50_ms and max_ms over the openings;
// the budget is 1 s.
//
// BM_CalibrationHubGuidanceSecond: one second of a controller at 5 Hz
// guidance as the hub receives it: five status notices (7, 0) and five
// guidance records (6, 12) of its own controller, five of each of the other
// controller's, delivered as the bus delivers them (custom events on the GUI
// thread). gui_us_per_s is the GUI time they take; the budget is 1 ms.

#include "SteeringLoopbackBench.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using SteeringBench::RunUntil;
using SteeringBench::SLoopbackController;

SLoopbackController& Controller()
{
    static SLoopbackController c([](SteeringTest::CScriptedSteeringController& controller) {
        controller.values["ROCalMaxScreens"] = "3";
        controller.sequences["ROCalActiveScreenID"] = {"3", "5", "21"};
    });
    return c;
}

void BM_CalibrationHubOpen(benchmark::State& state)
{
    if (!Controller().ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CSteerlineCalibrationDialog hub;
        hub.SetController(1);
        if (!RunUntil([&] { return hub.GetList()->isEnabled(); }, 5000)) {
            state.SkipWithError("the list stayed disabled");
            return;
        }
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_CalibrationHubOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CalibrationHubGuidanceSecond(benchmark::State& state)
{
    CSteerlineCalibrationDialog hub;
    hub.SetController(1);
    std::vector<SThreadedMessagePtr> second;
    for (int purpose : {1, 4}) {
        for (int i = 0; i < 5; ++i) {
            SSX_StatusInfo status;
            status.m_StatusWord0 = 2;
            status.m_StatusWord1 = 3;
            status.m_NoAutoReason = i;
            second.push_back(
                std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, eSX_StatusInfo, purpose, status));
            SSX_GuidanceInfo guidance;
            guidance.ROXTE = 0.01 * i;
            second.push_back(
                std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, purpose, guidance));
        }
    }
    // The bus makes one event per message and window.
    std::vector<std::unique_ptr<CThreadedMessageEvent>> events;
    double us = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        events.clear();
        for (const SThreadedMessagePtr& m : second)
            events.push_back(std::make_unique<CThreadedMessageEvent>(m));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (auto& e : events)
            QCoreApplication::sendEvent(&hub, e.get());
        us += static_cast<double>(timer.nsecsElapsed()) / 1e3;
    }
    state.counters["gui_us_per_s"] = us / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CalibrationHubGuidanceSecond)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
