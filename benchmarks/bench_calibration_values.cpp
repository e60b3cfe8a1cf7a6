// The calibration value forms where speed shows.
//
// BM_OrientationPress: one press of a rotation button of the orientation
// form, shown on the offscreen platform, to its picture repainted (the
// repaint is forced at once). p50_ms and max_ms over the presses; the
// budget is 20 ms.
//
// BM_RawSensorPollLoad: the manual override and the line acquisition forms
// open together on the vehicle's controller, each polling (8, 46) every
// 500 ms, against a real steering manager (own thread, real periods) whose
// packets go straight to the scripted controller; the heartbeat runs beside
// them. Over a few seconds: link_percent is the bytes both ways as a share of
// 38400 baud (10 bits a byte), the budget 60 %; polls and answers count the
// (8, 46) requests and the raw sensor records published (one round of reads
// answers the requests that come while it runs), max_gap_ms is the longest
// time between two answers: a request queue that keeps growing shows as
// answers that come ever later.

#include "GuiHarness.h"
#include "LoopbackSteeringManager.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/Pictures.h"
#include "core/PortThread.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalManualOverride.h"
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"
#include "SteeringBenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using SteeringBench::RunUntil;

void BM_OrientationPress(benchmark::State& state)
{
    TempRoot root;
    QStringList names;
    for (int y = 0; y < 4; ++y)
        for (int p = 0; p < 4; ++p)
            for (int r = 0; r < 4; ++r)
                names << QString("ilvar_%1_%2_%3.png").arg(y).arg(p).arg(r);
    names << "non_orthogonal.png" << "camera_1.png";
    if (!GuiHarness::InstallPictures(names)) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    CSteerlineCalOrientationDialog form;
    GuiHarness::ShowFrameless(&form);
    const char* buttons[] = {"pushButtonClockwise", "pushButtonDown", "pushButtonRight", "pushButtonUp"};
    std::vector<double> ms;
    std::size_t i = 0;
    for (auto _ : state) {
        QPushButton* button = form.findChild<QPushButton*>(buttons[i++ % 4]);
        QElapsedTimer timer;
        timer.start();
        button->click();
        form.repaint();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_OrientationPress)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_RawSensorPollLoad(benchmark::State& state)
{
    TempRoot root;
    CPortThread port{0};
    SteeringTest::CScriptedSteeringController controller;
    SteeringTest::ScriptFullController(controller);
    auto manager = std::make_unique<SteeringTest::CLoopbackManager>(1, &port, controller);
    manager->CSubscriberThread::Start(QThread::NormalPriority);
    if (!RunUntil([&] { return manager->IsReady(); }, 30000)) {
        state.SkipWithError("the manager did not get ready");
        manager->CSubscriberThread::Stop(5000);
        return;
    }
    constexpr int kRunMs = 5000;
    for (auto _ : state) {
        GuiHarness::BusProbe probe({kSteeringCommandMessage, kSteeringInfoMessage});
        CSteerlineCalManualOverride overrideForm;
        overrideForm.SetController(1);
        overrideForm.setThreshold(1.5f);
        CSteerlineCalLineAcquisition lineForm;
        lineForm.SetController(1);
        lineForm.setLineAcquisition(2.5f);
        const std::size_t sent = manager->sent, received = manager->received;
        QElapsedTimer timer;
        timer.start();
        RunUntil([&] { return timer.elapsed() >= kRunMs; }, kRunMs + 1000);
        const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
        const double bytes = static_cast<double>(manager->sent - sent + manager->received - received);
        const int polls = probe.Count(kSteeringCommandMessage, eSX_ReadRawSensorInfo);
        const int answers = probe.Count(kSteeringInfoMessage, eSX_RawSensorInfo);
        state.counters["link_percent"] = 100.0 * bytes * 10.0 / seconds / 38400.0;
        state.counters["polls"] = polls;
        state.counters["answers"] = answers;
        const auto records = probe.Of(kSteeringInfoMessage, eSX_RawSensorInfo);
        qint64 gap = records.empty() ? kRunMs : 0;
        for (std::size_t i = 1; i < records.size(); ++i)
            gap = std::max(gap, records[i].atMs - records[i - 1].atMs);
        state.counters["max_gap_ms"] = static_cast<double>(gap);
    }
    manager->CSubscriberThread::Stop(5000);
}
BENCHMARK(BM_RawSensorPollLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, [] { GuiHarness::Init(); });
}
