// The row sensor form on a 214-row implement whose modules report 360 row
// sensors (twelve pages of 32): building and loading the form, a tap on a
// page with the page drawn again, and the row string OK stores.
#include "QtBenchmarkMain.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "plugins/PDControl/RowSensorConfigPanel.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "utilities/Configuration.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kRows = 214;
constexpr int kModules = 12;
// More sensors than the 214 rows, so 146 of them have no row of their own.
constexpr int kSensorsPerModule = 30; // 360 in all

// Both objects live at file level because the hooks installed by BuildTree keep handing out their
// addresses while the benchmarks run.
std::unique_ptr<ConfigItem> g_root;
CImplement g_implement;

void BuildTree()
{
    g_root = std::make_unique<ConfigItem>("root");
    ConfigItem* plugin = g_root->getItem("plugins.Multi-Application Control", true);
    // The working set below carries the same serial and model, 77 and 0, so the current set named
    // here has a matching entry.
    plugin->setInt("current_WSMT_serial", 77);
    plugin->setInt("current_WSMT_model", 0);
    auto* set = new ConfigItem("workingSet");
    set->setInt("WSMT_serial", 77);
    set->setInt("WSMT_model", 0);
    for (int m = 0; m < kModules; ++m) {
        auto* module = new ConfigItem("module");
        module->setInt("type", 0);
        module->setInt("address", m + 1);
        module->setInt("row_count", kSensorsPerModule);
        set->getItem("modules", true)->addChild(module);
    }
    std::string pattern;
    // Every seventh row from index 3 gets a D (3, 10, up to 213), which makes 31 D and 183 P, one
    // letter per row.
    for (int row = 0; row < kRows; ++row)
        pattern += row % 7 == 3 ? 'D' : 'P';
    set->setString("sensors.row_sensors.boom_pattern", pattern);
    set->setDouble("sensors.seed_spacing", 0.8);
    g_root->getItem("VRWorkingSets", true)->addChild(set);
    ConfigStore::SHooks hooks;
    hooks.root = [] { return g_root.get(); };
    ConfigStore::Install(hooks);
    g_implement.setRows(kRows);
    g_implement.setWidth(kRows * 0.76);
    COperationsManager::SetImplementSource([] { return &g_implement; });
}

// The form is made inside the loop, so its construction, loading and destruction all count in the
// time.
void BM_OpenForm(benchmark::State& state)
{
    for (auto _ : state) {
        CRowSensorSetupDialog form;
        form.setConfig(g_root->getItem("plugins.Multi-Application Control", true));
        benchmark::DoNotOptimize(form.BoomSensors());
    }
}
BENCHMARK(BM_OpenForm)->Unit(benchmark::kMillisecond);

void BM_TapAndRepaint(benchmark::State& state)
{
    CRowSensorSetupDialog form;
    form.setConfig(g_root->getItem("plugins.Multi-Application Control", true));
    CRowSensorConfigPanel* page = form.getPanelForRow(100);
    // The form is never shown, so the page gets its size by hand; the image and the tapped cell's
    // position are both taken from it afterwards.
    page->resize(580, 140);
    QImage image(page->size(), QImage::Format_RGB32);
    // Turns the row into an index within its page by taking off the rows before it: on a page
    // whose first number is 97, the index is 100 - 96 = 4.
    const QPointF at = page->CellRect(100 - (page->GetFirstRowNumber() - 1)).center();
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, at, page->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent returns only after the page has handled the press, so the render that follows
        // draws the result of this tap.
        QCoreApplication::sendEvent(page, &press);
        page->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TapAndRepaint)->Unit(benchmark::kMillisecond);

void BM_RowString(benchmark::State& state)
{
    CRowSensorSetupDialog form;
    form.setConfig(g_root->getItem("plugins.Multi-Application Control", true));
    // The form is loaded once beforehand, so only the making of the string is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(form.RowString());
}
BENCHMARK(BM_RowString)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // BuildTree is handed over as the setup step; the benchmarks read the tree through g_root and
    // cannot run before it is filled.
    return RunQtBenchmarks(argc, argv, &BuildTree);
}
