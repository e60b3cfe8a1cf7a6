// The driver's road through a field, on the offscreen platform:
//   RunToTheRunScreen: Run from the home screen opens a field whose folder
//     holds 1000 stored lines (the full load and the hand-over of the active
//     one), after the 1040 close requests of the fixed boxes, and shows the
//     run screen; the field is closed again between the runs.
//   LongestGuiBlockDuringCardRemoval: the card removal with its real waits
//     (2 s, 500 ms, the flush, the unmount and the eject); the counter is the
//     longest gap between the ticks of a 1 ms timer on the GUI thread.
//   LongestGuiBlockDuringScreenshot: the same counter around a screenshot.
#include "QtBenchmarkMain.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/RunScreen.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

bool AlwaysReady()
{
    return true;
}

const double kLat = 36.5;
const double kLon = -97.25;
const double kMetresPerDegree = 111319.49;

struct SWorld
{
    CField field;
    int state = eNoField;
    qint64 now = 10000000;
    std::unique_ptr<CRootWindow> root;
};

SWorld& World()
{
    static SWorld* world = [] {
        char pattern[] = "/tmp/bench-field-life-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        Platform::SetRoot(dir ? dir : "/tmp");
        QDir().mkpath(QString::fromStdString(Platform::Path(std::string("/mnt/cardext"))));
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        InitDbfFieldDefinitions();
        auto* made = new SWorld;
        SGuiServices services;
        services.appState = [made] { return made->state; };
        services.stateChange = [made](int state) { made->state = state; };
        services.isCardPresent = [] { return true; };
        services.isCardWritable = [] { return Platform::Shell::IsCardMounted(); };
        services.externalCardReady = [] { return Platform::Shell::IsCardMounted(); };
        services.selectAndOpenField = [made] { return made->field.Open("C", "F", "North", "Spring"); };
        services.loadStoredSwaths = [made] { made->field.OpenStoredSwaths(); };
        services.fieldHasOriginFile = [] { return true; };
        services.field = [made] { return &made->field; };
        GuiServices::Install(services);
        CRootWindow::SetClock([made] { return made->now; });
        return made;
    }();
    return *world;
}

// 1000 lines 3 m apart, every other one a 60-point curve, stored through the
// field as the driver would record them.
void StoreLines(SWorld& world, int lines)
{
    world.field.Open("C", "F", "North", "Spring");
    if (static_cast<int>(world.field.GetSwathList().size()) < lines) {
        const double metresPerLon = kMetresPerDegree * std::cos(kLat * M_PI / 180.0);
        for (int i = static_cast<int>(world.field.GetSwathList().size()); i < lines; ++i) {
            SSwathLine line;
            const int points = i % 2 ? 60 : 2;
            for (int p = 0; p < points; ++p) {
                const double east = 3.0 * i + (points > 2 ? 5.0 * std::sin(p / 10.0) : 0.0);
                const double north = points > 2 ? p * 5.0 : p * 300.0;
                CPosition position;
                position.SetLLA(kLat + north / kMetresPerDegree, kLon + east / metresPerLon, 0.0, true);
                line.lineData.push_back(position);
            }
            line.length = 300.0;
            QString name = QString("Line %1").arg(i + 1);
            world.field.StoreSwath(line, name, false, i % 2 ? eSwathKind_Curve : eSwathKind_AB);
        }
    }
    world.field.Close();
}

CRootWindow& Root(SWorld& world)
{
    if (!world.root) {
        world.root = std::make_unique<CRootWindow>();
        world.root->show();
        world.root->CreateWindows(nullptr);
        world.root->onHomeClick();
        QCoreApplication::processEvents();
    }
    return *world.root;
}

void CloseField(SWorld& world)
{
    world.root->CloseField(false);
    world.field.Close();
    world.state = eNoField;
    world.root->onHomeClick();
}

// The longest gap between the ticks of a 1 ms timer while work runs until
// done() holds.
qint64 LongestBlock(const std::function<void()>& work, const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 at = clock.elapsed();
        longest = std::max(longest, at - last);
        last = at;
    });
    ticks.start(1);
    QTimer::singleShot(0, work);
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 at = clock.elapsed();
    return std::max(longest, at - last);
}

void BM_RunToTheRunScreen(benchmark::State& state)
{
    SWorld& world = World();
    StoreLines(world, 1000);
    CRootWindow& root = Root(world);
    std::size_t listed = 0;
    for (auto _ : state) {
        world.now += 3000;
        root.onRunClick();
        // The close requests reach the root window.
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (root.GetCurrentWindow() != root.GetRunScreen())
            state.SkipWithError("the run screen is not shown");
        listed = world.field.GetSwathList().size();
        CloseField(world);
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(listed);
}
BENCHMARK(BM_RunToTheRunScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LongestGuiBlockDuringCardRemoval(benchmark::State& state)
{
    SWorld& world = World();
    CRootWindow& root = Root(world);
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!Platform::Shell::IsCardMounted())
            Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        world.now += 3000;
        root.onRunClick();
        Platform::Shell::Host::ClearCommands();
        state.ResumeTiming();
        longest = std::max(
            longest,
            LongestBlock(
                [&root] {
                    root.Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage,
                                                                        eHardwareCardRemoveRequest));
                },
                [] {
                    const auto commands = Platform::Shell::Host::Commands();
                    return !commands.empty() && commands.back() == "cardctl eject 1";
                },
                10000));
        state.PauseTiming();
        world.field.Close();
        world.state = eNoField;
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_LongestGuiBlockDuringCardRemoval)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LongestGuiBlockDuringScreenshot(benchmark::State& state)
{
    SWorld& world = World();
    CRootWindow& root = Root(world);
    if (!Platform::Shell::IsCardMounted())
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    qint64 longest = 0;
    for (auto _ : state) {
        world.now += 3000;
        bool taken = false;
        longest = std::max(longest, LongestBlock(
                                        [&root, &taken] {
                                            root.TakeScreenshot();
                                            taken = true;
                                        },
                                        [&taken] { return taken; }, 5000));
    }
    state.counters["longest_block_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_LongestGuiBlockDuringScreenshot)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
