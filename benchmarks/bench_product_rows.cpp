// A burst of 214 row reports, as the product-control manager posts them,
// through the run pages to the row displays and their one repaint each.
// Reports the time of a burst and the repaints it caused.
#include "KeltoRowPages.h"
#include "QtBenchmarkMain.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PDControl/RowStatusDisplay.h"

#include "utilities/Configuration.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_RowBurstToThePanels(benchmark::State& state)
{
    CKelto kelto(nullptr, [] { return std::int64_t(0); });
    SKeltoRowPages pages(kelto, CKelto::kRowCount);
    CKeltoRunPage& runPage = pages.runPage;
    CKeltoRowPage& rowPage = pages.rowPage;
    pages.top.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    CRowStatusDisplay* strip = runPage.GetRowStrip();
    CRowStatusDisplay* bars = rowPage.GetDisplay(0);
    const int stripBefore = strip->GetPaintCount();
    const int barsBefore = bars->GetPaintCount();
    std::uint32_t phase = 0;
    for (auto _ : state) {
        ++phase;
        for (int row = 0; row < CKelto::kRowCount; ++row) {
            SKeltoRow record;
            record.m_values[0] = 1 + (row + phase) % 3;
            record.m_values[1] = 1 + row / 54;
            record.m_values[4] = (row + phase) % 200;
            CRowDataEvent event(row, record);
            runPage.HandleEvent(&event);
            rowPage.HandleEvent(&event);
        }
        QCoreApplication::processEvents();
    }
    state.counters["strip_paints_per_burst"] =
        benchmark::Counter(strip->GetPaintCount() - stripBefore, benchmark::Counter::kAvgIterations);
    state.counters["bar_paints_per_burst"] =
        benchmark::Counter(bars->GetPaintCount() - barsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RowBurstToThePanels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A settings tree of its own (nothing saved), so the pages find their
    // settings nodes.
    static ConfigItem root("root");
    ConfigStore::SHooks hooks;
    hooks.root = [] { return &root; };
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
    return RunQtBenchmarks(argc, argv);
}
