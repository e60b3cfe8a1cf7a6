// The product-control diagnostics form.
//
// BM_DiagnosticsRefresh: one refresh of the open form (GUI thread time) with
// a four-channel master, 214 rows and four pressure sensors: the copy of the
// manager's records, the labels, and both lists rebuilt. Budget 5 ms.
//
// BM_DiagnosticsBusLoad: the frames a second the form's reporting causes on
// a 250 kbit/s bus, against the working-set master persona on the CAN test
// hub, measured over ten seconds of the fake CAN clock once the manager
// runs: what the display asks (voltages, channel values, the pressure
// group), what the master answers, and the row-state reports that change
// threshold 0 on 0xE300 allows for each of the 214 rows, counted at one
// state change per row per second (the master reports every change; how
// often a row changes is the field's). A frame is an extended data frame
// of 8 bytes: 131 bits before bit stuffing.
#include "KeltoBenchPersona.h"
#include "KeltoBenchTree.h"
#include "QtBenchmarkMain.h"

#include "CanHub.h"
#include "TempRoot.h"
#include "WsmPersona.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"
#include "plugins/PDControl/KeltoSubscriptions.h"
#include "plugins/PDControl/Material.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 214;
constexpr double kBitsPerFrame = 131.0;
constexpr double kBusBitsPerSecond = 250000.0;

// The stored working set: a master module of 16 rows, 18-row modules for
// the rest, four pressure sensors, four channels with products.
void BuildSettings()
{
    ConfigItem* set = InstallKeltoBenchTree(0);
    const char* names[] = {"Corn", "Liquid N", "Wheat", "Potash"};
    const int types[] = {0, 1, 2, 3};
    ConfigItem* channels = set->getItem("channels", true);
    for (int c = 0; c < 4; ++c) {
        AddKeltoBenchMaterial(names[c], types[c]);
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", c);
        channels->addChild(channel);
    }
    ConfigItem* modules = set->getItem("modules", true);
    int left = kRows;
    for (int i = 0; left > 0 && i < 20; ++i) {
        const int here = std::min(left, i == 0 ? 16 : 18);
        auto* module = new ConfigItem("module");
        module->setInt("type", i == 0 ? 0 : 1);
        module->setInt("address", i + 1);
        module->setInt("row_count", here);
        if (i == 0)
            module->setInt("pressure_count", 4);
        modules->addChild(module);
        left -= here;
    }
}

void SetChannels(CKelto& kelto)
{
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eSeed));
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelMaterial(2, CMaterial(CMaterial::eGranularSeed));
    kelto.SetChannelMaterial(3, CMaterial(CMaterial::eGranularFertilizer));
}

void BM_DiagnosticsRefresh(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    TempRoot root;
    BuildSettings();
    CKelto kelto(nullptr, [] { return std::int64_t(0); });
    kelto.SetSystemModel(0);
    SetChannels(kelto);
    KeltoDiagnosticsDialog form;
    form.setKeltoController(&kelto);
    form.refreshTimer()->stop(); // refreshed by hand below
    // The pressure group: four rows in the sensor list.
    auto* group = form.findChild<QComboBox*>("comboSensor");
    group->setCurrentIndex(1);
    emit group->textActivated(group->currentText());
    form.show();
    // The first refresh also reads the icons from their files.
    form.updateDiagnosticValues();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.updateDiagnosticValues();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // The lists drawn as the screen would draw them, outside the timing.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    const double p50 = ms.empty() ? 0.0 : ms[ms.size() / 2];
    const double worst = ms.empty() ? 0.0 : ms.back();
    state.counters["p50_ms"] = p50;
    state.counters["max_ms"] = worst;
    std::printf("refresh (%d channel rows, %d sensor rows, %d rows in the working set): p50 %.3f ms, max %.3f ms "
                "(budget 5 ms)\n",
                form.findChild<QTreeWidget*>("listChannels")->topLevelItemCount(),
                form.findChild<QTreeWidget*>("listSensor")->topLevelItemCount(), kRows, p50, worst);
    if (p50 >= 5.0)
        state.SkipWithError("a refresh takes 5 ms or more");
}
BENCHMARK(BM_DiagnosticsRefresh)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The hub, the display's CAN manager, the persona and the manager, on the
// fake CAN clock.
class CRig
{
public:
    CRig() : m_persona(m_hub, 1), m_kelto(nullptr, [] { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); })
    {
        m_hub.WaitForClients(0, 1);
        m_hub.WaitForClients(1, 1);
        CKelto::SetCanManager(&m_manager);
        m_persona.SetModel(0, 0);
        SetKeltoBenchRowModules(m_persona, kRows);
        m_persona.SetCapability(1, 0xE40B, 4u | (1u << 8) | (4u << 24)); // four pressure sensors
        for (int s = 1; s <= 4; ++s) {
            m_persona.SetValue(8, s, 0xE802, 250000);
            m_persona.SetValue(8, s, 0xE211, 40);
        }
        m_persona.Claim();
        SetChannels(m_kelto);
    }
    ~CRig() { CKelto::SetCanManager(nullptr); }

    void Step()
    {
        Platform::CanClock::Advance(10);
        m_persona.Tick();
        m_manager.PollOnce();
        m_hub.Settle();
        m_kelto.Update();
        m_manager.PollOnce();
        m_hub.Settle();
    }
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            Step();
    }

    struct SFakeClock
    {
        SFakeClock() { Platform::CanClock::UseFake(5000000); }
        ~SFakeClock() { Platform::CanClock::UseReal(); }
    } m_clock;
    CCanHub m_hub;
    CanManager m_manager;
    CWsmPersona m_persona;
    CKelto m_kelto;
};

void BM_DiagnosticsBusLoad(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const int kWindowMs = 10000;
    double askedPerSecond = 0.0, answeredPerSecond = 0.0;
    for (auto _ : state) {
        LoggedTempRoot root(2);
        BuildSettings();
        CRig rig;
        for (int t = 0; t < 60000 && rig.m_kelto.GetCommsState() != CKelto::eStateRunning; t += 10)
            rig.Step();
        if (rig.m_kelto.GetCommsState() != CKelto::eStateRunning) {
            state.SkipWithError("the manager did not reach its running state");
            return;
        }
        rig.Run(3000); // the start-up traffic over
        // Without the form: the manager's own traffic.
        rig.m_persona.ClearRecords();
        rig.Run(kWindowMs);
        const double idleAsked = rig.m_persona.FrameCount();
        const double idleAnswered = rig.m_persona.SentFrameCount();
        // With the form's reporting on (what setKeltoController asks).
        rig.m_kelto.SetDiagnosticsMode(true);
        rig.m_kelto.SelectSensorData(CKeltoSubscriptions::ePressureDataElement);
        rig.Run(1000); // the one-off requests and thresholds
        rig.m_persona.ClearRecords();
        rig.Run(kWindowMs);
        askedPerSecond = (rig.m_persona.FrameCount() - idleAsked) * 1000.0 / kWindowMs;
        answeredPerSecond = (rig.m_persona.SentFrameCount() - idleAnswered) * 1000.0 / kWindowMs;
        rig.m_kelto.SetDiagnosticsMode(false);
        rig.m_kelto.SelectSensorData(0);
    }
    const double rowReports = kRows; // one change per row per second
    const double total = askedPerSecond + answeredPerSecond + rowReports;
    const double load = 100.0 * total * kBitsPerFrame / kBusBitsPerSecond;
    state.counters["asked_frames_s"] = askedPerSecond;
    state.counters["answer_frames_s"] = answeredPerSecond;
    state.counters["row_frames_s"] = rowReports;
    state.counters["frames_s"] = total;
    state.counters["bus_load_pct"] = load;
    std::printf("diagnostics on the bus: %.1f frames/s asked, %.1f answered, %.0f row reports, "
                "%.1f frames/s in all, %.1f %% of 250 kbit/s\n",
                askedPerSecond, answeredPerSecond, rowReports, total, load);
}
BENCHMARK(BM_DiagnosticsBusLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
