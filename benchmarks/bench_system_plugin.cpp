// The System plugin on the GUI thread: one refresh tick with all eighteen
// status items shown while a field is open (memory and card readings from
// fixtures, the field area of a bounded pattern read under the guidance
// library's lock, the coverage of layer 0), counting the allocations and
// the heap blocks (malloc included) a tick makes once the first has run;
// and a press of the logging button until its core UI command arrives on
// the bus. Offscreen, in a temporary root.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Field.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/WindowSubscription.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "platform/Card.h"
#include "platform/SystemInfo.h"
#include "plugins/System/LoggingButton.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "QtBenchmarkMain.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace {

std::string g_root;

void MakeRoot()
{
    CProgramLog::SetLogLevel(-1);
    char pattern[] = "/tmp/bench-system-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    g_root = dir ? dir : "/tmp";
    ::setenv("PELVAN_ROOT", g_root.c_str(), 1);
    std::ofstream(g_root + "/meminfo") << "MemTotal: 8000000 kB\nMemFree: 100000 kB\nMemAvailable: 6000000 kB\n";
    Platform::SystemInfo::Host::SetMemInfoFile(g_root + "/meminfo");
    QDir().mkpath(QString::fromStdString(Platform::Card::MountPoint()));
    g_Dispatcher.Start();
}

// A field open on the plugin's own layer with every item shown.
struct SOpenField
{
    SOpenField()
    {
        implement.setName("Bench Bar");
        implement.setWidth(12.0);
        implement.setSectionCount(1);
        CImplement* current = &implement;
        COperationsManager::SetImplementSource([current] { return current; });
        plugin.refreshTimer()->stop();
        plugin.setField(&field);
        plugin.AttachCoverageLayers(&thread, nullptr);
        plugin.fieldOpened();
        for (int i = 0; i < CSystemPlugin::eStatusItemCount; ++i)
            plugin.infoItems().GetItem(i)->SetVisible(true);
        _fpl_Field.Pattern = 2;
        _fpl_Field.FieldArea = 250000.0;
        _fpl_BoundarySwath.PointCount = 5;
    }
    ~SOpenField()
    {
        _fpl_BoundarySwath.PointCount = 0;
        _fpl_Field.FieldArea = 0.0;
        _fpl_Field.Pattern = 0;
        thread.ForgetSource(plugin.GetOwnLayout());
        COperationsManager::SetImplementSource(nullptr);
    }

    CPreferences preferences;
    CField field;
    CImplement implement;
    CCoverageLoggingThread thread{nullptr};
    CSystemPlugin plugin;
};

void BM_TickAllItemsFieldOpen(benchmark::State& state)
{
    SOpenField open;
    open.plugin.onTimerTick();
    long allocations = 0;
    long blocks = 0;
    long ticks = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        const long blocksBefore = t_heapBlocks;
        open.plugin.onTimerTick();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        blocks += t_heapBlocks - blocksBefore;
        ++ticks;
    }
    const double count = static_cast<double>(ticks ? ticks : 1);
    state.counters["allocs_per_tick"] = static_cast<double>(allocations) / count;
    // Every heap block the tick's thread takes, Qt's text buffers among them.
    state.counters["heap_blocks_per_tick"] = static_cast<double>(blocks) / count;
}
BENCHMARK(BM_TickAllItemsFieldOpen)->Unit(benchmark::kMicrosecond);

// Counts the core UI commands that reach the GUI thread.
class CCommandCounter : public QObject
{
public:
    CCommandCounter() { m_subscription.Subscribe(kCoreUIMessage); }
    int count = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == QEvent::User + kCoreUIMessage)
            ++count;
    }

private:
    CWindowSubscription m_subscription{this};
};

void BM_PressToCommandOnTheBus(benchmark::State& state)
{
    CPreferences preferences;
    CSystemPlugin plugin;
    plugin.refreshTimer()->stop();
    CCommandCounter counter;
    CLoggingButton* button = plugin.loggingButton();
    for (auto _ : state) {
        const int before = counter.count;
        button->click();
        QElapsedTimer limit;
        limit.start();
        while (counter.count == before && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (counter.count == before) {
            state.SkipWithError("the command did not arrive");
            break;
        }
    }
}
BENCHMARK(BM_PressToCommandOnTheBus)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &MakeRoot);
}
