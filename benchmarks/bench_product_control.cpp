// The product-control manager and a working-set master persona that answers
// at once, on the fake CAN clock stepped 10 ms at a time:
//  - from the first update to the master being asked for the first rate
//    (state 9 and the channel's 500 ms rate interval), for 16, 96 and 214
//    rows; the program time it takes is reported beside the processor time;
//  - one set with 10 to 2000 sets already awaiting their echo;
//  - one CKelto::Update in the running state, the rates being reported.
#include "KeltoBenchPersona.h"
#include "KeltoBenchTree.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/Material.h"

#include "CanHub.h"
#include "TempRoot.h"
#include "WsmPersona.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_product_control";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// The stored working set: a master module with up to 16 rows and 18-row
// modules for the rest; a seed channel and a liquid channel.
void BuildSettings(int rows)
{
    ConfigItem* set = InstallKeltoBenchTree(0);
    const char* names[] = {"Corn", "Liquid N"};
    for (int m = 0; m < 2; ++m)
        AddKeltoBenchMaterial(names[m], m)->setDouble("rates.max_rate", 90.0);
    ConfigItem* modules = set->getItem("modules", true);
    int left = rows;
    for (int i = 0; left > 0 && i < 20; ++i) {
        const int here = std::min(left, i == 0 ? 16 : 18);
        auto* module = new ConfigItem("module");
        module->setInt("type", i == 0 ? 0 : 1);
        module->setInt("address", i + 1);
        module->setInt("row_count", here);
        modules->addChild(module);
        left -= here;
    }
    ConfigItem* channels = set->getItem("channels", true);
    for (int c = 0; c < 2; ++c) {
        auto* channel = new ConfigItem("channel");
        channel->setInt("material", c);
        channel->setInt("number_of_rows", c == 0 ? rows : 0);
        channels->addChild(channel);
    }
}

// The hub, the display's CAN manager, the persona and the manager.
class CRig
{
public:
    explicit CRig(int rows)
        : m_clock(), m_persona(m_hub, 1),
          m_kelto(nullptr, [] { return static_cast<std::int64_t>(Platform::CanClock::NowMs()); })
    {
        m_hub.WaitForClients(0, 1);
        m_hub.WaitForClients(1, 1);
        CKelto::SetCanManager(&m_manager);
        m_persona.SetModel(0, 0);
        SetKeltoBenchRowModules(m_persona, rows);
        m_persona.Claim();
        m_kelto.SetChannelMaterial(0, CMaterial(CMaterial::eSeed));
        m_kelto.SetChannelMaterial(1, CMaterial(CMaterial::eLiquid));
    }
    ~CRig() { CKelto::SetCanManager(nullptr); }

    // 10 ms of the program; the processor time of the manager's update is
    // added to updateNs.
    void Step(std::int64_t* updateNs = nullptr)
    {
        Platform::CanClock::Advance(10);
        m_manager.PollOnce();
        m_hub.Settle();
        const auto start = std::chrono::steady_clock::now();
        m_kelto.Update();
        if (updateNs)
            *updateNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                             .count();
        m_manager.PollOnce();
        m_hub.Settle();
    }
    bool RateAsked()
    {
        for (const SWsmMessage& m : m_persona.Received(4))
            if (m.element == 2 && m.subElement == 1 && m.ddi == 12 && m.value == 500)
                return true;
        return false;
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

void BM_ConnectToFirstRate(benchmark::State& state)
{
    EnsureApplication();
    const int rows = static_cast<int>(state.range(0));
    double programMs = 0.0, runningMs = 0.0, updateMs = 0.0;
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoggedTempRoot root(2);
        BuildSettings(rows);
        auto rig = std::make_unique<CRig>(rows);
        state.ResumeTiming();
        int t = 0, running = -1;
        std::int64_t updateNs = 0;
        for (; t < 60000 && !rig->RateAsked(); t += 10) {
            rig->Step(&updateNs);
            if (running < 0 && rig->m_kelto.GetCommsState() == CKelto::eStateRunning)
                running = t;
        }
        state.PauseTiming();
        if (!rig->RateAsked())
            state.SkipWithError("the first rate was never asked for");
        programMs += t;
        runningMs += running;
        updateMs += updateNs / 1e6;
        ++iterations;
        rig.reset();
        ConfigStore::Uninstall();
        state.ResumeTiming();
    }
    if (iterations > 0) {
        state.counters["program_ms_to_first_rate"] = programMs / iterations;
        state.counters["program_ms_to_running"] = runningMs / iterations;
        state.counters["update_cpu_ms_total"] = updateMs / iterations;
    }
}
BENCHMARK(BM_ConnectToFirstRate)->Arg(16)->Arg(96)->Arg(214)->Unit(benchmark::kMillisecond)->Iterations(3);

// One set with n sets already listed (no master, so nothing is sent and
// nothing confirms them).
void BM_SetWithListed(benchmark::State& state)
{
    LoggedTempRoot root(2);
    BuildSettings(16);
    const int listed = static_cast<int>(state.range(0));
    {
        CKelto kelto(nullptr, [] { return std::int64_t(0); });
        CKeltoLocker guard(kelto.GetMutex());
        for (int i = 0; i < listed; ++i)
            kelto.SetDDI(3, 1 + i % 214, 0xE301 + i / 214, 0xFFFF0000u);
        std::uint32_t n = 0;
        for (auto _ : state) {
            // The same target again: found (last in the list), replaced, so
            // the list keeps its length.
            kelto.SetDDI(5, 1, 0x1000, n++);
        }
        state.counters["listed"] = static_cast<double>(kelto.GetCheckListSize());
    }
    ConfigStore::Uninstall();
}
BENCHMARK(BM_SetWithListed)->Arg(10)->Arg(100)->Arg(500)->Arg(2000);

// One update in the running state while the master reports the rates of
// both channels every 500 ms.
void BM_UpdateRunning(benchmark::State& state)
{
    EnsureApplication();
    LoggedTempRoot root(2);
    BuildSettings(214);
    {
        CRig rig(214);
        int steps = 0;
        // The master reports the rates of both channels every 500 ms, as
        // subscribed.
        auto report = [&] {
            if (steps++ % 50 == 0) {
                rig.m_persona.SendValue(2, 1, 12, 25000);
                rig.m_persona.SendValue(2, 2, 2, 1200);
            }
        };
        for (int t = 0; t < 60000 && !rig.RateAsked(); t += 10) {
            report();
            rig.Step();
        }
        for (int t = 0; t < 5000; t += 10) {
            report();
            rig.Step();
        }
        std::int64_t updateNs = 0;
        std::int64_t worstNs = 0;
        int measured = 0;
        for (auto _ : state) {
            state.PauseTiming();
            report();
            state.ResumeTiming();
            const std::int64_t before = updateNs;
            rig.Step(&updateNs);
            worstNs = std::max(worstNs, updateNs - before);
            ++measured;
        }
        if (rig.m_kelto.GetCommsState() != CKelto::eStateRunning)
            state.SkipWithError("the manager left the running state");
        state.counters["update_us_mean"] = measured ? updateNs / 1e3 / measured : 0.0;
        state.counters["update_us_worst"] = worstNs / 1e3;
    }
    ConfigStore::Uninstall();
}
BENCHMARK(BM_UpdateRunning)->Iterations(3000);

} // namespace

BENCHMARK_MAIN();
