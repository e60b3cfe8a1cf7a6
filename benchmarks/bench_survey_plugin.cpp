// The survey plugin's work per fix on the GUI thread, over a site of 1,000
// benchmarks with every item shown: the benchmark watch (the nearest
// benchmark search) while the vehicle drives or stands, and recording
// interior points through the thinning while it drives. Reports the heap
// blocks the thread takes per fix, and fails on any after the first fixes,
// walking or standing: a text is made only when what it shows changed, and
// then on the stack and over the item's old text in its own buffer. While
// recording, a fix that adds a point to the survey stores it (one block,
// reported per added point); the thinned fixes, which only move the last
// point, take none. Last, the save of a survey of 50,000 points: what the GUI
// thread waits for (the copy a worker thread writes from) and the whole write.

#include "AllocationCounter.h"
#include "FieldBenchRoot.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"

#include <QImage>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kBenchmarks = 1000;

void MakeRoot()
{
    FieldBenchRoot::Make("survey");
}

struct SSurveyRun
{
    SSurveyRun()
    {
        CGradeonDesignerPlugin::SetClockForTest([] { return qint64(0); });
        plugin.setField(&field);
        plugin.setActive(true);
        plugin.start();
        // A field of its own each run: a site saved by an earlier run would
        // bring its benchmarks and points along.
        static int runs = 0;
        field.Open("C", QString("F%1").arg(++runs), "North", "Spring");
        FPL_ltp_set_origin({-34.2, 146.1, 100.0});
        plugin.fieldOpened();
        CGradeonSystem* site = field.GetGradeonSystem();
        FieldBenchRoot::AddBenchmarkGrid(site, kBenchmarks);
        site->SetBenchedFlag(true);
        for (int i = 0; i < plugin.infoItems().Count(); ++i)
            plugin.infoItems().GetItem(i)->SetVisible(true);
        record.m_pVehicleGPSData = fix;
        record.m_pImplementGPSData = fix;
    }
    ~SSurveyRun()
    {
        plugin.fieldClosing();
        field.Close();
        plugin.stop();
        CGradeonDesignerPlugin::SetClockForTest(nullptr);
    }
    void Step(int i, bool standing)
    {
        const double t = standing ? 0.0 : i * 0.01;
        fix->m_Position = CPosition(
            FPL_ltp_enu_to_lla({300.0 + 200.0 * std::sin(t), 300.0 + 200.0 * std::cos(t), 1.0 + 0.1 * std::sin(3 * t)}),
            true);
        fix->m_FixCounter = i + 1;
        fix->m_GPSQuality = 2;
        fix->m_VDOP = 1.0f;
        fix->m_VerticalSigma = 0.02f;
    }

    CField field;
    CGradeonDesignerPlugin plugin;
    std::shared_ptr<SGPSData> fix = std::make_shared<SGPSData>();
    SNavDataMessage record;
};

enum class EMode { eWatchWalking, eWatchStanding, eRecording };

void Run(benchmark::State& state, EMode mode)
{
    SSurveyRun run;
    const bool standing = mode == EMode::eWatchStanding;
    for (int i = 0; i < 6; ++i) {
        run.Step(i, standing);
        run.plugin.OnGuidanceData(&run.record);
    }
    if (mode == EMode::eRecording)
        run.plugin.GetPanel()->findChild<QPushButton*>("gdsRecordButton")->click();
    const CSurveyMesh& mesh = run.field.GetGradeonSystem()->GetSurveyMesh();
    long blocks = 0;
    long fixes = 0;
    // The fixes that added a point, and their blocks.
    long adding = 0;
    long addingBlocks = 0;
    int i = 6;
    for (auto _ : state) {
        state.PauseTiming();
        run.Step(i++, standing);
        const int points = mesh.GetNumPoints();
        state.ResumeTiming();
        const long before = t_heapBlocks;
        run.plugin.OnGuidanceData(&run.record);
        const long took = t_heapBlocks - before;
        state.PauseTiming();
        if (mesh.GetNumPoints() > points) {
            ++adding;
            addingBlocks += took;
        } else {
            blocks += took;
        }
        ++fixes;
        state.ResumeTiming();
    }
    const long other = fixes - adding;
    state.counters["heap_blocks_per_fix"] = static_cast<double>(blocks + addingBlocks) / static_cast<double>(fixes ? fixes : 1);
    state.counters["heap_blocks_per_fix_adding_none"] = static_cast<double>(blocks) / static_cast<double>(other ? other : 1);
    state.counters["heap_blocks_per_added_point"] = static_cast<double>(addingBlocks) / static_cast<double>(adding ? adding : 1);
    state.counters["survey_points"] = mesh.GetNumPoints();
    if (blocks != 0)
        state.SkipWithError(standing ? "a standing vehicle's fix took heap blocks"
                                     : "a fix that added no survey point took heap blocks");
    else if (mode == EMode::eRecording && adding == 0)
        state.SkipWithError("the recording added no point");
}

void BM_WatchWalking(benchmark::State& state)
{
    Run(state, EMode::eWatchWalking);
}
BENCHMARK(BM_WatchWalking)->Unit(benchmark::kMicrosecond);

void BM_WatchStanding(benchmark::State& state)
{
    Run(state, EMode::eWatchStanding);
}
BENCHMARK(BM_WatchStanding)->Unit(benchmark::kMicrosecond);

void BM_Recording(benchmark::State& state)
{
    Run(state, EMode::eRecording);
}
BENCHMARK(BM_Recording)->Unit(benchmark::kMicrosecond);

// A survey of 50,000 points in the site of a fresh run.
CGradeonSystem* FillSurvey(SSurveyRun& run)
{
    CGradeonSystem* site = run.field.GetGradeonSystem();
    site->EditSurvey([](CSurveyMesh& mesh) {
        for (int i = 0; i < 50000; ++i)
            mesh.AddPoint(new CSurveyPoint(eSURVEY, (i % 250) * 2.0 + 0.3, (i / 250) * 2.0 + 0.7, 1.0 + 0.001 * (i % 97)));
    });
    // Both maps, at the size the AutoFit form draws them.
    QImage height(500, 200, QImage::Format_RGB32);
    QImage cutFill(500, 200, QImage::Format_RGB32);
    for (int y = 0; y < height.height(); ++y) {
        for (int x = 0; x < height.width(); ++x) {
            height.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
            cutFill.setPixel(x, y, qRgb((x + y) % 256, 0, 255 - y));
        }
    }
    site->SetHeightImage(height);
    site->SetCutFillImage(cutFill);
    return site;
}

// What the GUI thread waits for when the Record button's release saves that
// survey (the survey text, the site file and both maps): the copy of the
// site the worker thread writes from. The survey changes before each save,
// so no copy is reused.
void BM_SaveSurveyGuiWait(benchmark::State& state)
{
    SSurveyRun run;
    CGradeonSystem* site = FillSurvey(run);
    for (auto _ : state) {
        state.PauseTiming();
        site->EditSurvey([](CSurveyMesh&) {});
        state.ResumeTiming();
        site->SaveInBackground();
        state.PauseTiming();
        if (!site->WaitForSave())
            state.SkipWithError("the site file could not be written");
        state.ResumeTiming();
    }
    state.counters["survey_points"] = site->GetSurveyMesh().GetNumPoints();
}
BENCHMARK(BM_SaveSurveyGuiWait)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole save in one go, as the worker thread (or a field's close) takes it.
void BM_SaveSurveyWhole(benchmark::State& state)
{
    SSurveyRun run;
    CGradeonSystem* site = FillSurvey(run);
    for (auto _ : state) {
        if (!site->Save())
            state.SkipWithError("the site file could not be written");
    }
    state.counters["survey_points"] = site->GetSurveyMesh().GetNumPoints();
}
BENCHMARK(BM_SaveSurveyWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &MakeRoot);
}
