// The levelling plugin's work per navigation record on the GUI thread: the
// blade's site coordinates, all 26 information items shown, the near
// benchmark search over a site of 1,000 benchmarks while the bench button is
// released, and the averaging with its drift extent while it is pressed.
// Reports the heap blocks the thread takes per record, and fails on any
// after the first record, walking or standing: a text is made only when what
// it shows changed, and a changed one is written on the stack and over the
// item's old text in its own buffer. While benching, only the records that
// bring the averaging box up to date (one in five) may take any.

#include "AllocationCounter.h"
#include "FieldBenchRoot.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "utilities/Configuration.h"

#include <QPushButton>

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kBenchmarks = 1000;
// The averaging box is brought up to date every this many records.
constexpr long kProgressEvery = 5;

void MakeRoot()
{
    FieldBenchRoot::Make("levelling");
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
        FieldBenchRoot::AddBenchmarkGrid(site, kBenchmarks);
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

enum class EWalk { eWalking, eStanding };

void Run(benchmark::State& state, bool benching, EWalk walk)
{
    SLevellingRun run;
    auto* bench = run.plugin.GetControlPanel()->findChild<QPushButton*>("gdBenchButton");
    if (benching && bench)
        bench->click();
    const bool standing = benching || walk == EWalk::eStanding;
    // The first record makes every text once.
    run.Step(0, standing);
    run.plugin.OnGuidanceData(&run.record);
    long blocks = 0;
    long records = 0;
    long allocating = 0;
    int i = 1;
    for (auto _ : state) {
        state.PauseTiming();
        run.Step(i++, standing);
        state.ResumeTiming();
        const long before = t_heapBlocks;
        run.plugin.OnGuidanceData(&run.record);
        blocks += t_heapBlocks - before;
        allocating += t_heapBlocks != before ? 1 : 0;
        ++records;
    }
    state.counters["heap_blocks_per_record"] = static_cast<double>(blocks) / static_cast<double>(records ? records : 1);
    state.counters["allocating_records"] = static_cast<double>(allocating) / static_cast<double>(records ? records : 1);
    if (benching && bench && !bench->isChecked())
        state.SkipWithError("the averaging stopped");
    else if (benching && allocating > records / kProgressEvery + 1)
        state.SkipWithError("records between the averaging boxes took heap blocks");
    else if (!benching && blocks != 0)
        state.SkipWithError(standing ? "a record of a standing blade took heap blocks"
                                     : "a record of a walking blade took heap blocks");
}

void BM_RecordWithNearSearch(benchmark::State& state)
{
    Run(state, false, EWalk::eWalking);
}
BENCHMARK(BM_RecordWithNearSearch)->Unit(benchmark::kMicrosecond);

void BM_RecordStandingWithNearSearch(benchmark::State& state)
{
    Run(state, false, EWalk::eStanding);
}
BENCHMARK(BM_RecordStandingWithNearSearch)->Unit(benchmark::kMicrosecond);

void BM_RecordWhileBenching(benchmark::State& state)
{
    Run(state, true, EWalk::eStanding);
}
BENCHMARK(BM_RecordWhileBenching)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &MakeRoot);
}
