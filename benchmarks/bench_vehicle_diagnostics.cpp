// The vehicle diagnostics form against a real steering manager (on its own
// thread, with its real periods) whose packets go straight to the scripted
// controller, which relays GGA at 5 Hz; and the steering faults form over a
// full fault log.
//
// BM_DiagnosticsLinkLoad/<n>: with page n shown (0 guidance, 1 steering,
// 2 details; 3 the form closed, the link's own load) for six seconds: the
// busier direction's bytes a second against the 3,840 of 38400 baud (budget
// 60 %), and the parameter queue at the start and the end of the window (it
// must not grow).
//
// BM_FaultFormOpening: the faults form opened for one controller over a
// fault log of 1 MiB (history lines of two controllers and active ones):
// the GUI thread's time from construction to the lists filled, p50_ms and
// max_ms (budget: no block over 50 ms).

#include "SteeringLoopbackBench.h"

#include "steering/SteerlineFaultDialog.h"
#include "steering/SteerlineFaultLog.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using SteeringBench::GGA;
using SteeringBench::RunFor;

struct SController
{
    SController()
        : link([](SteeringTest::CScriptedSteeringController& c) {
              c.status.steering = kSX_Steering;
              c.values["vtt"] = "2";
              c.values["ei1"] = "5";
              c.values["ei2"] = "12";
              c.values["ei3"] = "24";
              c.values["ROXTE"] = "0.05";
          })
    {
        QObject::connect(&relay, &QTimer::timeout, [this] { link.controller.RelaySentence(GGA(++fixes)); });
        relay.start(200);
    }
    ~SController() { relay.stop(); }
    SteeringBench::SLoopbackController link;
    QTimer relay;
    int fixes = 0;
};

SController& Controller()
{
    static SController c;
    return c;
}

void BM_DiagnosticsLinkLoad(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    SController& c = Controller();
    if (!c.link.ready) {
        state.SkipWithError("the manager did not get ready");
        return;
    }
    const int kWindowMs = 6000;
    const int page = static_cast<int>(state.range(0));
    SteeringBench::SLinkLoad load;
    for (auto _ : state) {
        std::unique_ptr<CVehicleDiagnosticsDialog> form;
        if (page < 3) {
            form = std::make_unique<CVehicleDiagnosticsDialog>();
            form->SetController(1);
            form->show();
            const char* const buttons[] = {"pushButtonGuidance", "pushButtonSteering", "pushButtonDetails"};
            form->findChild<QPushButton*>(QString::fromLatin1(buttons[page]))->click();
        }
        RunFor(600); // the first reads under way
        load = SteeringBench::MeasureLinkLoad(*c.link.manager, kWindowMs);
        SteeringBench::PrintLinkLoad("page", page, load);
        form.reset();
        RunFor(300);
    }
    SteeringBench::ReportLinkLoad(state, load, "the diagnostics reads need more than 60 % of the line");
}
BENCHMARK(BM_DiagnosticsLinkLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// A log of 1 MiB: history of both controllers, then active lines.
bool FillFaultLog(const QString& path, const QString& realPath)
{
    CSXFaultLog::Init(path, 4 * 1048576, 8192);
    int n = 0;
    for (int round = 0; QFileInfo(realPath).size() < 1048576 - 4096; ++round) {
        if (round > 1000)
            return false;
        for (int i = 0; i < 200; ++i, ++n)
            if (!CSXFaultLog::Log("%s F#%d, valve drive %d out of range, %s", n % 2 ? "Vehicle SN100" : "Implement SN200",
                                  n % 40, n, "sensor reading 2.45 V against 0.50 .. 4.50 V"))
                return false;
        CSXFaultLog::Close();
        CSXFaultLog::Init(path, 4 * 1048576, 8192);
    }
    if (!CSXFaultLog::ClearActiveFaultsInLog())
        return false;
    for (int i = 0; i < 100; ++i)
        CSXFaultLog::Log("Vehicle SN100 F#%d, active fault %d", i % 40, i);
    return true;
}

void BM_FaultFormOpening(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    TempRoot root;
    const QString path = QStringLiteral("/var/log/FaultLog.txt");
    std::filesystem::create_directories(root.path("/var/log"));
    if (!FillFaultLog(path, QString::fromStdString(root.path(path.toStdString())))) {
        state.SkipWithError("the fault log could not be written");
        return;
    }
    std::vector<double> ms;
    std::size_t rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CSteerlineFaultDialog form;
        form.SetControllerSerialNumberString(QStringLiteral("SN100"));
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        rows = 0;
        for (QListWidget* list : form.findChildren<QListWidget*>())
            rows += static_cast<std::size_t>(list->count());
    }
    CSXFaultLog::Close();
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["rows"] = static_cast<double>(rows);
    std::fprintf(stderr, "fault form over 1 MiB: p50 %.1f ms, max %.1f ms, %zu rows\n", ms[ms.size() / 2], ms.back(),
                 rows);
}
BENCHMARK(BM_FaultFormOpening)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
