// The calibration forms' sliders against a real steering manager (on its
// own thread, with its real periods) whose packets go straight to the
// scripted controller's calibration pages.
//
// BM_SliderDrag/<slider>: one second of the operator dragging a slider,
// a move every 10 ms (100 moves), then the release: writes is what reached
// the controller (knee pairs, centre voltages, deadband parameter writes),
// max_queue the deepest the manager's parameter request queue got
// meanwhile (sampled on the manager's thread at every packet it sends).
//
// BM_CentreEcho: 100 polls of the valve steering form against a controller
// that reports back the centre it was last sent: centre_moved_mv is how far
// the controller's centre moved (it must stay 0), centre_writes the centre
// commands that went out.

#include "LoopbackSteeringManager.h"
#include "ScriptedSteeringController.h"
#include "ScriptedTurnRatePages.h"
#include "TempRoot.h"

#include "core/PortThread.h"
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"
#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSlider>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

bool RunUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void RunFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct SController
{
    SController()
    {
        SteeringTest::ScriptFullController(controller);
        controller.values["vti"] = "7";
        steering.pollsPerPhase = 1;
        steering.Install(controller);
        knees.Install(controller);
        manager = std::make_unique<SteeringTest::CLoopbackManager>(1, &port, controller);
        manager->onTransmit = [this](const std::uint8_t*, std::size_t) {
            const std::size_t depth = manager->QueuedRequestCount();
            std::size_t seen = maxQueue.load();
            while (depth > seen && !maxQueue.compare_exchange_weak(seen, depth)) {
            }
        };
        manager->CSubscriberThread::Start(QThread::NormalPriority);
        ready = RunUntil([this] { return manager->IsReady(); }, 30000);
    }
    ~SController()
    {
        manager->CSubscriberThread::Stop(5000);
        manager.reset();
    }
    std::size_t DeadbandWrites() const
    {
        std::size_t n = 0;
        for (const std::string& t : controller.TAPTexts())
            n += t.rfind("dk0: ", 0) == 0 ? 1 : 0;
        return n;
    }
    std::size_t Codes(const SteeringTest::CScriptedTurnPage& page, int code) const
    {
        const std::vector<int> codes = page.CommandCodes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }

    TempRoot root;
    CPortThread port{0};
    SteeringTest::CScriptedSteeringController controller;
    SteeringTest::CScriptedSteeringPage steering{2.5f};
    SteeringTest::CScriptedKneesPage knees;
    std::unique_ptr<SteeringTest::CLoopbackManager> manager;
    std::atomic<std::size_t> maxQueue{0};
    bool ready = false;
};

SController& Controller()
{
    static SController c;
    return c;
}

// Polls until the form reaches the step (the gyro calibration's end comes
// with the controller's answers).
template <class Form> bool PollTo(Form& form, int step)
{
    return RunUntil(
        [&] {
            if (form.Step() < step)
                form.onTimer();
            RunFor(5);
            return form.Step() >= step;
        },
        10000);
}

// The valve form at its turn step, the track form at its deadband step.
template <class Form> bool ToSliders(Form& form, int step)
{
    form.onButtonNext();
    if (!PollTo(form, 2))
        return false;
    while (form.Step() < step)
        form.onButtonNext();
    return form.Step() == step;
}

enum ESlider { eKnee, eCentre, eDeadband };

void BM_SliderDrag(benchmark::State& state)
{
    SController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    const auto slider = static_cast<ESlider>(state.range(0));
    double writes = 0, maxQueue = 0;
    for (auto _ : state) {
        std::unique_ptr<QDialog> form;
        QSlider* s = nullptr;
        std::function<std::size_t()> count;
        if (slider == eKnee) {
            auto* f = new CSteerlineCalHydPumpKneesDialog;
            form.reset(f);
            s = f->findChild<QSlider*>("sliderRightPumpKnee");
            count = [&] { return c.Codes(c.knees, 12); };
        } else if (slider == eCentre) {
            auto* f = new CSteerlineCalJDSteeringDialog;
            f->SetController(1);
            form.reset(f);
            if (!ToSliders(*f, 7)) {
                state.SkipWithError("the valve form did not reach its turns");
                return;
            }
            s = f->findChild<QSlider*>("sliderCenterVoltage");
            count = [&] { return c.Codes(c.steering, 2); };
        } else {
            auto* f = new CSteerlineCalMTSteeringDialog;
            f->SetController(1);
            form.reset(f);
            if (!ToSliders(*f, 7)) {
                state.SkipWithError("the track form did not reach its deadband");
                return;
            }
            s = f->findChild<QSlider*>("sliderDeadband");
            count = [&] { return c.DeadbandWrites(); };
        }
        RunFor(50);
        const std::size_t before = count();
        c.maxQueue = 0;
        s->setSliderDown(true);
        int v = s->minimum(), direction = 1;
        QElapsedTimer drag;
        drag.start();
        for (int move = 0; move < 100; ++move) {
            if (v + direction > s->maximum() || v + direction < s->minimum())
                direction = -direction;
            v += direction;
            s->setValue(v);
            while (drag.elapsed() < 10 * (move + 1))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        s->setSliderDown(false);
        RunFor(300);
        writes += static_cast<double>(count() - before);
        maxQueue = std::max(maxQueue, static_cast<double>(c.maxQueue.load()));
    }
    state.counters["writes"] = writes / static_cast<double>(state.iterations());
    state.counters["max_queue"] = maxQueue;
}
BENCHMARK(BM_SliderDrag)->Arg(eKnee)->Arg(eCentre)->Arg(eDeadband)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CentreEcho(benchmark::State& state)
{
    SController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    double moved = 0, writes = 0;
    for (auto _ : state) {
        c.steering.SetCentre(2.45f);
        CSteerlineCalJDSteeringDialog form;
        form.SetController(1);
        if (!ToSliders(form, 7)) {
            state.SkipWithError("the valve form did not reach its turns");
            return;
        }
        const std::size_t before = c.Codes(c.steering, 2);
        for (int i = 0; i < 100; ++i) {
            const std::size_t polls = c.steering.Polls();
            form.onTimer();
            if (!RunUntil([&] { return c.steering.Polls() > polls; }, 5000)) {
                state.SkipWithError("a poll went unanswered");
                return;
            }
        }
        RunFor(50);
        moved = std::max(moved, std::fabs(c.steering.Centre() - 2.45f) * 1000.0);
        writes += static_cast<double>(c.Codes(c.steering, 2) - before);
    }
    state.counters["centre_moved_mv"] = moved;
    state.counters["centre_writes"] = writes / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CentreEcho)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
