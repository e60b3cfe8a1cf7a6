// The ground speed calibration against a sensor of a known constant: scripted
// drives at 5, 10 and 20 km/h with a fix every 100 ms and the master's pulse
// count every 500 ms (so the count the run ends on is up to 500 ms old), and
// the last fix overshooting the distance. Reports the constant found against
// the true one as a per-cent error (counter "error_pct"), and times a run.
//
// Second figure: the CAN frames the working-set master persona receives in
// one second (of the fake CAN clock, stepped 10 ms at a time) of a running
// valve calibration on a granular channel, opened and started as the
// operator does (limit the output, raise it once, Start), by kind; beside
// them the frames the master sent in that second (its reports).
#include "QtBenchmarkMain.h"

#include "CanHub.h"
#include "KeltoBenchTree.h"
#include "KeltoCanSteps.h"
#include "TempRoot.h"
#include "WsmPersona.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Bus/GPSFix.h"
#include "libs/can/CanManager.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoValveCalibrationDialog.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/Configuration.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int kTrueConstant = 3000; // pulses per 100 m
constexpr int kFixPeriodMs = 100;
constexpr int kCountPeriodMs = 500;

// One drive; the constant the form found.
int Drive(double speedKmh)
{
    qint64 now = 0;
    CGroundSpeedCalibrationDialog form;
    form.SetClock([&now] { return now; });
    const double metresPerFix = speedKmh / 3.6 * kFixPeriodMs / 1000.0;
    SGPSData fix;
    fix.m_Speed = speedKmh;
    fix.m_QualityLevel = 3;
    fix.m_Position.SetENU(0.0, 0.0, 0.0);
    form.OnPosition(fix);
    form.StartCalibration();
    double east = 0.0;
    for (int step = 1; form.IsCalibrating() && step < 100000; ++step) {
        now += kFixPeriodMs;
        if (now % kCountPeriodMs == 0) {
            const int pulses = static_cast<int>(kTrueConstant * east / 100.0);
            CPulseValuesEvent count(10000, pulses);
            form.HandleEvent(&count);
        }
        east += metresPerFix;
        fix.m_Position.SetENU(east, 0.0, 0.0);
        form.OnPosition(fix);
    }
    return form.NewConstant();
}

void BM_GroundSpeedCalibration(benchmark::State& state)
{
    const double speed = static_cast<double>(state.range(0));
    int found = 0;
    for (auto _ : state) {
        found = Drive(speed);
        benchmark::DoNotOptimize(found);
    }
    state.counters["constant"] = found;
    state.counters["error_pct"] = 100.0 * (found - kTrueConstant) / kTrueConstant;
}
BENCHMARK(BM_GroundSpeedCalibration)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// ---- CAN traffic of a running valve calibration ------------------------------

// A 4-channel granular master with one fertiliser channel, set up.
void BuildValveSettings()
{
    ConfigItem* set = InstallKeltoBenchTree(8);
    AddKeltoBenchMaterial("Potash", 3);
    auto* module = new ConfigItem("module");
    module->setInt("type", 0);
    module->setInt("address", 1);
    module->setInt("row_count", 8);
    set->getItem("modules", true)->addChild(module);
    auto* channel = new ConfigItem("channel");
    channel->setInt("material", 0);
    channel->setInt("control_mode", 0);
    channel->setBool("config_complete", true);
    set->getItem("channels", true)->addChild(channel);
}

// The hub, the display's CAN manager, the master persona and the manager.
struct SValveRig
{
    SFakeCanClock clock;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona{hub, 1};
    CKelto kelto{nullptr, [] { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); }};

    SValveRig()
    {
        hub.WaitForClients(0, 1);
        hub.WaitForClients(1, 1);
        CKelto::SetCanManager(&manager);
        PluginServices::SetProductControllerFinder(
            [this](int type) -> CPDController* { return type == 6 ? &kelto : nullptr; });
        persona.SetModel(8, 0);
        persona.SetModuleCount(1);
        persona.SetModule(1, 0, 0x012345, 8);
        // The control-loop parameters the master reports.
        persona.SetValue(2, 1, 0xE220, 1000000);
        persona.SetValue(2, 1, 0xE222, 10u | (90u << 8) | (100u << 16));
        persona.SetValue(2, 1, 0xE226, 0xFF010101u);
        persona.Claim();
        kelto.SetChannelMaterial(0, CMaterial(CMaterial::eGranularFertilizer));
    }
    ~SValveRig()
    {
        PluginServices::SetProductControllerFinder(nullptr);
        CKelto::SetCanManager(nullptr);
    }
    // 10 ms of the program: bus, manager, the master's timed reports, and
    // the GUI thread's events.
    void Step()
    {
        KeltoStep(manager, hub, kelto);
        persona.Tick();
        QCoreApplication::processEvents();
    }
    bool StepUntil(const std::function<bool()>& done, int limitMs)
    {
        return KeltoStepUntil([this] { Step(); }, done, limitMs);
    }
};

void BM_ValveCalibrationCanTraffic(benchmark::State& state)
{
    LoggedTempRoot root(2);
    BuildValveSettings();
    {
        SValveRig rig;
        if (!rig.StepUntil([&] { return rig.kelto.GetCommsState() == CKelto::eStateRunning; }, 60000)) {
            state.SkipWithError("the master never came to the running state");
            return;
        }
        CKeltoValveCalibrationDialog form;
        form.SetChannel(0);
        for (int i = 0; i < 100; ++i)
            rig.Step();
        form.onLimitOutputClick();
        form.onIncrementMaxPWMClick();
        form.onStartClick();
        if (!rig.StepUntil(
                [&] {
                    const auto sets = rig.persona.SetsOf(2, 1, 0xE20E);
                    return std::find(sets.begin(), sets.end(), 1004u) != sets.end();
                },
                5000)) {
            state.SkipWithError("the calibration was never started");
            return;
        }
        // The master runs its sequence: a step status, then its reports.
        rig.persona.SendValue(2, 1, 0xE20E, 7);
        rig.persona.SetValue(2, 1, 0xE20E, 7);
        for (int i = 0; i < 100; ++i)
            rig.Step();
        if (!form.IsStarted()) {
            state.SkipWithError("the run ended before it was measured");
            return;
        }
        int frames = 0, sent = 0, sets = 0, requests = 0, intervals = 0, heartbeats = 0, speed = 0, otherData = 0;
        for (auto _ : state) {
            rig.persona.ClearRecords();
            for (int i = 0; i < 100; ++i)
                rig.Step();
            state.PauseTiming();
            frames = rig.persona.FrameCount();
            sent = rig.persona.SentFrameCount();
            const std::vector<SWsmMessage> seen = rig.persona.Received();
            sets = requests = intervals = otherData = 0;
            for (const SWsmMessage& m : seen) {
                if (m.command == 3)
                    ++sets;
                else if (m.command == 2)
                    ++requests;
                else if (m.command >= 4 && m.command <= 8)
                    ++intervals;
                else if (m.command != 14)
                    ++otherData;
            }
            heartbeats = rig.persona.HeartbeatCount();
            speed = static_cast<int>(rig.persona.SpeedMessages().size());
            state.ResumeTiming();
        }
        state.counters["frames_per_s"] = frames;
    state.counters["master_sent_per_s"] = sent;
        state.counters["sets"] = sets;
        state.counters["requests"] = requests;
        state.counters["measurement_cmds"] = intervals;
        state.counters["heartbeats"] = heartbeats;
        state.counters["machine_speed"] = speed;
        state.counters["other_process_data"] = otherData;
        state.counters["other_frames"] = frames - static_cast<int>(rig.persona.Received().size()) - speed;
        form.onOKClick();
    }
    ConfigStore::Uninstall();
    KeltoBenchRoot().reset();
}
BENCHMARK(BM_ValveCalibrationCanTraffic)->Unit(benchmark::kMillisecond)->Iterations(3);

void SetUp()
{
    FPL_ltp_set_origin({-33.5, 147.2, 200.0});
}

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &SetUp);
}
