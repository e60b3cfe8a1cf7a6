// The calibration wizards that run with the controller, against a real
// steering manager (on its own thread, with its real periods: heartbeat,
// parameter queue) whose packets go straight to the scripted controller,
// which relays GGA at 5 Hz.
//
// BM_WizardLinkLoad/<n>: with wizard n open (0 steering angle sensor, 1
// automated deadzone, 2 implement steering sensor, 3 manual override bias,
// 4 steering interface, running; 5 none, the link's own load) for three
// seconds: the busier direction's bytes a second against the 3,840 of
// 38400 baud (budget 60 %), and the parameter queue at the start and the
// end of the window (it must not grow).
//
// BM_NextToStepShown/<n>: from a Next press to the step it leads to shown:
// 0 the steering angle sensor's point accepted (one round trip), 1 the
// bias wizard's step, shown with its next poll's answer (a poll and a round
// trip). p50_ms and max_ms.
//
// BM_QueueCheckSeesGrowth: the queue check of the first, on a queue that
// grows (labels the controller never answers); it must see the growth.

#include "LoopbackSteeringManager.h"
#include "SteeringLoopbackBench.h"
#include "ScriptedSensorWizardPages.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SteerlineMessages.h"
#include "core/PortThread.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"
#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"
#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using SteeringBench::GGA;
using SteeringBench::RunFor;
using SteeringBench::RunUntil;

struct SController
{
    SController()
    {
        CProgramLog::SetLogLevel(-1);
        SteeringTest::ScriptFullController(controller);
        angle = SteeringTest::AddPage<SteeringTest::SSteeringAnglePage>(controller);
        bias = SteeringTest::AddPage<SteeringTest::SBiasPage>(controller);
        controller.values["DZSwpCmd"] = "3";
        controller.values["DZSwpPercComplete"] = "42.0";
        controller.values["ROCalState"] = "2";
        controller.values["JD30TCalStatus"] = "1";
        controller.values["JD30TCalStatusStr"] = "\"Turn the wheel\"";
        manager = std::make_unique<SteeringTest::CLoopbackManager>(1, &port, controller);
        manager->CSubscriberThread::Start(QThread::NormalPriority);
        ready = RunUntil([this] { return manager->IsReady(); }, 30000);
        QObject::connect(&relay, &QTimer::timeout, [this] { controller.RelaySentence(GGA(++fixes)); });
        relay.start(200);
    }
    ~SController()
    {
        relay.stop();
        manager->CSubscriberThread::Stop(5000);
        manager.reset();
    }
    TempRoot root;
    CPortThread port{0};
    SteeringTest::CScriptedSteeringController controller;
    std::shared_ptr<SteeringTest::SSteeringAnglePage> angle;
    std::shared_ptr<SteeringTest::SBiasPage> bias;
    std::unique_ptr<SteeringTest::CLoopbackManager> manager;
    QTimer relay;
    int fixes = 0;
    bool ready = false;
};

SController& Controller()
{
    static SController c;
    return c;
}

std::unique_ptr<QDialog> OpenWizard(int n)
{
    std::unique_ptr<QDialog> form;
    switch (n) {
    case 0: {
        auto f = std::make_unique<CSteerlineCalSteeringAngleSensorDialog>();
        f->SetController(1);
        form = std::move(f);
        break;
    }
    case 1: {
        auto f = std::make_unique<CSteerlineCalAutoDeadzoneDialog>();
        f->SetController(1);
        form = std::move(f);
        break;
    }
    case 2: {
        auto f = std::make_unique<CSteerlineCalImplSteeringAngleSensorDialog>();
        f->SetController(1);
        form = std::move(f);
        break;
    }
    case 3: {
        auto f = std::make_unique<CSteerlineCalELCManualOverrideDialog>();
        f->SetController(1);
        form = std::move(f);
        break;
    }
    case 5:
        return nullptr; // the link without a wizard
    default: {
        auto f = std::make_unique<cSteerlineCalJDxx30TInterfaceDialog>();
        f->SetController(1);
        f->onButtonBeginCancel(); // running: polled four times a second
        form = std::move(f);
        break;
    }
    }
    form->show();
    return form;
}

void BM_WizardLinkLoad(benchmark::State& state)
{
    SController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    const int kWindowMs = 3000;
    SteeringBench::SLinkLoad load;
    for (auto _ : state) {
        auto form = OpenWizard(static_cast<int>(state.range(0)));
        RunFor(600); // the first polls under way
        load = SteeringBench::MeasureLinkLoad(*c.manager, kWindowMs);
        SteeringBench::PrintLinkLoad("wizard", static_cast<int>(state.range(0)), load);
        form.reset();
        RunFor(300);
    }
    SteeringBench::ReportLinkLoad(state, load, "the wizard's polls need more than 60 % of the line");
}
BENCHMARK(BM_WizardLinkLoad)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NextToStepShown(benchmark::State& state)
{
    SController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    std::vector<double> ms;
    const bool bias = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QDialog> form = OpenWizard(bias ? 3 : 0);
        auto* next = form->findChild<QPushButton*>(QStringLiteral("pushButtonNext"));
        std::function<bool()> shown;
        if (bias) {
            auto* f = static_cast<CSteerlineCalELCManualOverrideDialog*>(form.get());
            c.bias->state = 1;
            RunFor(600);
            // Step 0 to 1: shown with the next answer.
            shown = [f] {
                return f->findChild<QLabel*>(QStringLiteral("textLabelInstructions"))->text().startsWith("Release");
            };
        } else {
            auto* f = static_cast<CSteerlineCalSteeringAngleSensorDialog*>(form.get());
            next->click();
            next->click(); // step 2: the left point
            shown = [f] { return f->Step() == 3; };
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        next->click();
        if (!RunUntil(shown, 5000)) {
            state.SkipWithError("the step was not shown");
            return;
        }
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        form.reset();
        RunFor(100);
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_NextToStepShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The queue check itself, against a queue that does grow: four reads a
// second of a label the controller never answers, each of which waits out
// its three sends (1.5 s) before the next goes out. Fails when the check
// does not see it.
void BM_QueueCheckSeesGrowth(benchmark::State& state)
{
    SController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    const std::string label = "NoSuchLabel";
    SteeringBench::SLinkLoad load;
    for (auto _ : state) {
        c.controller.neverAnswered = {label};
        QTimer reads;
        QObject::connect(&reads, &QTimer::timeout, [&label] {
            g_Dispatcher.Publish(std::make_shared<STAPValueRequestMessage>(
                STAPValueRequest(QString::fromStdString(label), "", eTAPRequestGet), 1));
        });
        reads.start(250);
        RunFor(600);
        load = SteeringBench::MeasureLinkLoad(*c.manager, 3000);
        SteeringBench::PrintLinkLoad("unanswered reads", 0, load);
        reads.stop();
        // What is left is answered before the next benchmark.
        c.controller.neverAnswered.clear();
        c.controller.values[label] = "0";
        RunUntil([&c] { return c.manager->QueuedRequestCountAnyThread() == 0; }, 120000);
    }
    state.counters["queue_least_first_s"] = static_cast<double>(load.floorStart);
    state.counters["queue_least_last_s"] = static_cast<double>(load.floorEnd);
    if (!SteeringBench::QueueGrows(load))
        state.SkipWithError("the queue check missed a queue that grows");
}
BENCHMARK(BM_QueueCheckSeesGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
