// The levelling plugin's work per navigation record on the GUI thread: the
// blade's site coordinates, all 26 information items shown, the near
// benchmark search over a site of 1,000 benchmarks while the bench button is
// released, and the averaging with its drift extent while it is pressed.
// Reports the heap blocks the thread takes per record (the item texts are
// Qt strings).

#include "AllocationCounter.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Guidance/GPSFix.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QPushButton>

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <cmath>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kBenchmarks = 1000;

bool AlwaysReady()
{
    return true;
}

void MakeRoot()
{
    char pattern[] = "/tmp/bench-levelling-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    Platform::SetRoot(dir ? dir : "/tmp");
    FieldFiles::SetCardReadyQuery(&AlwaysReady);
    CProgramLog::SetLogLevel(-1);
    InitDbfFieldDefinitions();
}

struct SLevellingRun
{
    SLevellingRun()
    {
        CGradeonPlugin::SetClockForTest([] { return qint64(0); });
        plugin.setConfiguration(&node);
        plugin.setField(&field);
        plugin.setActive(true);
        plugin.start();
        field.Open("C", "F", "North", "Spring");
        FPL_ltp_set_origin({-34.2, 146.1, 100.0});
        plugin.fieldOpened();
        CGradeonSystem* site = field.GetGradeonSystem();
        // A grid of benchmarks 30 m apart, the master at the plane's origin.
        for (int i = 0; i < kBenchmarks; ++i) {
            CPosition point;
            point.SetENU((i % 40) * 30.0, (i / 40) * 30.0, 0.01 * i);
            site->AddSurveyPoint(point);
        }
        for (int i = 0; i < plugin.infoItems().Count(); ++i)
            plugin.infoItems().GetItem(i)->SetVisible(true);
        record.m_pImplementGPSData = fix;
    }
    ~SLevellingRun()
    {
        plugin.fieldClosing();
        field.Close();
        plugin.stop();
        CGradeonPlugin::SetClockForTest(nullptr);
    }
    // The blade walking between the benchmarks (or standing, for a bench).
    void Step(int i, bool standing)
    {
        const double t = standing ? 0.0 : i * 0.01;
        fix->m_Position = CPosition(FPL_ltp_enu_to_lla({300.0 + 200.0 * std::sin(t), 300.0 + 200.0 * std::cos(t), 1.0}), true);
        fix->m_FixCounter = i + 1;
        fix->m_GPSQuality = 2;
        fix->m_QualityLevel = 3;
        fix->m_NumSatellites = 14;
        fix->m_VDOP = 1.0f;
        fix->m_DataSource = 2;
    }

    ConfigItem node{"Gradeon"};
    CField field;
    CGradeonPlugin plugin{false};
    std::shared_ptr<SGPSData> fix = std::make_shared<SGPSData>();
    SNavDataMessage record;
};

void Run(benchmark::State& state, bool benching)
{
    SLevellingRun run;
    auto* bench = run.plugin.GetControlPanel()->findChild<QPushButton*>("gdBenchButton");
    if (benching && bench)
        bench->click();
    long blocks = 0;
    long records = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.Step(i++, benching);
        state.ResumeTiming();
        const long before = t_heapBlocks;
        run.plugin.OnGuidanceData(&run.record);
        blocks += t_heapBlocks - before;
        ++records;
    }
    state.counters["heap_blocks_per_record"] = static_cast<double>(blocks) / static_cast<double>(records ? records : 1);
    if (benching && bench && !bench->isChecked())
        state.SkipWithError("the averaging stopped");
}

void BM_RecordWithNearSearch(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_RecordWithNearSearch)->Unit(benchmark::kMicrosecond);

void BM_RecordWhileBenching(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_RecordWhileBenching)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &MakeRoot);
}
