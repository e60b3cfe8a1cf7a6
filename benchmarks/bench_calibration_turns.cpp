// The steering gain and pump response time forms against a real steering
// manager (on its own thread, with its real periods) whose packets go
// straight to the scripted controller's gain and pump pages.
//
// BM_GainTurnEndToResults, BM_PumpTestEndToResults: from the moment the
// controller's page reports the test ended (its status back to 1) to the
// results on the form. The form sees the change at its next poll (500 ms),
// so the budget is one poll period and a round trip. p50_ms and max_ms over
// the tests.
//
// BM_GainPollRecords, BM_PumpPollRecords: the GUI time of one poll's
// records, the form's page record and a controller status, delivered as
// the bus delivers them (custom events on the GUI thread), while a test
// runs. gui_us_per_poll; the budget is 200 us.

#include "ScriptedGainPages.h"
#include "SteeringLoopbackBench.h"

#include "core/Bus/MessagingProtocol.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalTestDriver.h"
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "core/Bus/SteerlineMessages.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

SteeringTest::CScriptedGainPages& Pages()
{
    static SteeringTest::CScriptedGainPages pages;
    return pages;
}

using SteeringBench::RunUntil;
using SteeringBench::SLoopbackController;

SLoopbackController& Controller()
{
    static SLoopbackController c([](SteeringTest::CScriptedSteeringController& controller) {
        Pages().pollsPerTest = 1;
        Pages().Install(controller);
    });
    return c;
}

double MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void Report(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

// Until the form has a record and the controller's status.
bool Settled(QWidget* form, const char* label)
{
    return RunUntil(
        [&] {
            auto* l = form->findChild<QLabel*>(QString::fromLatin1(label));
            return l && !l->text().isEmpty() && CNoAutoTracker::IsKnown(1);
        },
        10000);
}

void BM_GainTurnEndToResults(benchmark::State& state)
{
    SLoopbackController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    CSteerlineCalPGainDialog form;
    form.SetController(1);
    form.setCurrentGain(20.0f);
    for (int i = 0; i < 4; ++i)
        form.onButtonNext();
    if (!Settled(&form, "textLabelSlewTimeData")) {
        state.SkipWithError("no record or status");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        form.onButtonTurnLeft();
        if (form.Step() != 5 || !RunUntil([&] { return form.Step() == 4; }, 5000)) {
            state.SkipWithError("the turn did not end on the form");
            return;
        }
        ms.push_back(MsSince(Pages().GainEndedAt()));
    }
    form.onButtonCancel();
    Report(state, ms);
}
BENCHMARK(BM_GainTurnEndToResults)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_PumpTestEndToResults(benchmark::State& state)
{
    SLoopbackController& c = Controller();
    if (!c.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    CSteerlineCalHydIntGainDialog form;
    form.SetController(1);
    form.setGains(6.0f, 7.0f);
    form.onButtonNext();
    form.onButtonNext();
    if (!Settled(&form, "textLabelInstructions") || !RunUntil([&] { return form.Step() == 2; }, 5000)) {
        state.SkipWithError("no record or status");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        // The step follows the next record after Next: wait for the form to
        // show the test running, then for its end.
        form.onButtonNext();
        if (form.Step() != 3 || !RunUntil([&] { return form.Step() == 2; }, 5000)) {
            state.SkipWithError("the test did not end on the form");
            return;
        }
        ms.push_back(MsSince(Pages().PumpEndedAt()));
    }
    form.onButtonCancel();
    Report(state, ms);
}
BENCHMARK(BM_PumpTestEndToResults)->Unit(benchmark::kMillisecond)->Iterations(6);

// Delivers each poll's messages to the form as events and reports the time.
template <class Form>
void PollRecords(benchmark::State& state, Form& form, const std::vector<SThreadedMessagePtr>& poll)
{
    std::vector<std::unique_ptr<CThreadedMessageEvent>> events;
    double us = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        events.clear();
        for (const SThreadedMessagePtr& m : poll)
            events.push_back(std::make_unique<CThreadedMessageEvent>(m));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (auto& e : events)
            QCoreApplication::sendEvent(&form, e.get());
        us += static_cast<double>(timer.nsecsElapsed()) / 1e3;
    }
    state.counters["gui_us_per_poll"] = us / static_cast<double>(state.iterations());
}

SThreadedMessagePtr Status()
{
    SSX_StatusInfo status;
    status.m_StatusWord0 = 2;
    status.m_StatusWord1 = 2;
    return std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, eSX_StatusInfo, 1, status);
}

void BM_GainPollRecords(benchmark::State& state)
{
    CSteerlineCalPGainDialog form;
    form.SetController(1);
    form.Driver().StopPolling();
    QCoreApplication::sendPostedEvents();
    CNoAutoTracker::OnStatus(1, 0);
    for (int i = 0; i < 4; ++i)
        form.onButtonNext();
    form.onButtonTurnLeft();
    SSX_CalibrationPGainInfo record;
    record.m_State = 2;
    record.m_Value[3] = 100.0f;
    record.m_Value[4] = 42.0f;
    record.m_Value[5] = 640.0f;
    record.m_Value[6] = 3.5f;
    PollRecords(state, form,
                {std::make_shared<SSX_CalibrationPGainInfoMessage>(kSteeringInfoMessage, eSX_CalibrationPGainInfo, 1,
                                                                   record),
                 Status()});
}
BENCHMARK(BM_GainPollRecords)->Unit(benchmark::kMicrosecond);

void BM_PumpPollRecords(benchmark::State& state)
{
    CSteerlineCalHydIntGainDialog form;
    form.SetController(1);
    form.Driver().StopPolling();
    SSX_CalibrationHydIntGainInfo record;
    record.m_State = 2;
    record.m_Count[0] = 120;
    record.m_Count[1] = 130;
    PollRecords(state, form,
                {std::make_shared<SSX_CalibrationHydIntGainInfoMessage>(kSteeringInfoMessage,
                                                                        eSX_CalibrationHydIntGainInfo, 1, record),
                 Status()});
}
BENCHMARK(BM_PumpPollRecords)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
