// One edit of the boom form with 32 sections (every section field is built
// again), and one variety assignment over 214 rows with the summary text.
#include "QtBenchmarkMain.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Forms/ImplementBoomSetup.h"
#include "core/GUI/LineEditX.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/System/VarietySetupDialog.h"
#include "utilities/Configuration.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace {

void BM_BoomSectionEdit(benchmark::State& state)
{
    CImplement implement;
    implement.setSectionCount(CImplement::kMaxSections);
    implement.setSectionWidth(-1, 0.5);
    implement.setWidth(16.0);
    ImplementBoomSetup form;
    form.SetUp(&implement);
    double width = 0.5;
    for (auto _ : state) {
        // The width climbs from 0.51 in steps of 0.01 to just over 0.9, then falls back to 0.5, so
        // each pass enters a value that differs from the last even at two decimals.
        width = width > 0.9 ? 0.5 : width + 0.01;
        // Fetched again on each pass: an edit rebuilds the section fields, so a pointer kept from
        // the pass before could dangle.
        CLineEditX* field = form.SectionField(3);
        field->SetDouble(width, 2);
        emit field->ValueChanged();
        // No event loop runs here, so objects given to deleteLater would pile up; this destroys
        // them within the pass and its measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(form.Edited().getApplicationWidth());
    }
}
BENCHMARK(BM_BoomSectionEdit)->Unit(benchmark::kMillisecond);

void BM_VarietyAssignment(benchmark::State& state)
{
    static ConfigItem configuration("root");
    ConfigStore::SHooks hooks;
    hooks.root = [] { return &configuration; };
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
    CVarietyList varieties;
    for (int i = 0; i < 8; ++i) {
        auto* variety = new CVariety();
        variety->SetName(QStringLiteral("Variety %1").arg(i));
        varieties.Add(variety);
    }
    // The source refers to a local list. The form lives in the inner block so that it is gone
    // before source and hooks are withdrawn below.
    CSystemPlugin::SetVarietySource([&varieties] { return &varieties; });
    CSectionLayout layout;
    layout.SetRowCount(214);
    {
        VarietySetupDialog form;
        form.SetRowLayout(&layout);
        // Eight groups across the rows; each pass gives one variety a range
        // somewhere else, taking rows from its neighbours.
        for (int v = 0; v < 8; ++v)
            form.AssignRows(v, 1 + v * 26, std::min(214, (v + 1) * 26));
        int pass = 0;
        for (auto _ : state) {
            ++pass;
            // Starts stay within 1 to 190, so the 25 rows end at 214 at the latest. Pass 1 gives
            // variety 1 rows 38 to 62: it already holds 27 to 52 and takes 53 to 62 from variety
            // 2.
            const int start = 1 + (pass * 37) % 190;
            form.AssignRows(pass % 8, start, start + 24);
            form.UpdateAssignmentText();
        }
    }
    CSystemPlugin::SetVarietySource(nullptr);
    ConfigStore::Install(ConfigStore::SHooks());
}
BENCHMARK(BM_VarietyAssignment)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
