// From the driver's press on the engage button to the engage command on the
// serial line, through the whole chain of the program: the button's clicked()
// on the GUI thread, the steering plugin's Autoguide on (bus type 0) through
// the dispatcher, the steering manager's handler and the control-state
// packet its port thread writes, read by the scripted controller at the far
// end of the pseudo-terminal. The manager runs on its own thread with its
// real periods (5 ms drain, 10 ms task), on the system's clock.
//
// BM_SteeringEngagePress: posted press (mouse press and release through the
// event queue) to the engage packet's arrival; p50_ms and p99_ms over the
// presses. The budget: one dispatcher pass (10 ms) plus one manager task
// (10 ms) plus scheduling noise. Between presses (not counted) the
// controller disengages by itself and the plugin follows its report, which
// takes a heartbeat reply (one a second) and the 2 s grace after an engage.
//
// BM_SteeringIdleHeartbeat: controller status reports that change nothing
// (the same engaged state, again and again), delivered to the plugin as the
// GUI subscriber does; repaints counts the engage button's repaint requests
// they caused, which must be 0.

#include "GuiHarness.h"
#include "PtyPeer.h"
#include "PtySteeringPeer.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/GUISubscriber.h"
#include "core/Guidance/SwathRecords.h"
#include "libs/fpl/guidance/FPLSwathTransfer.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "platform/SerialLine.h"
#include "steering/SteeringPluginServices.h"
#include "steering/SteerlineManager.h"
#include "core/Bus/SteerlineMessages.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using SteeringTest::Bytes;
using SteeringTest::CScriptedSteeringController;

using GuiHarness::PostClick;
using GuiHarness::ProcessUntil;

// The engage commands (on 1, off 0) the controller got since the last look.
std::vector<int> EngageCommands(CScriptedSteeringController& controller)
{
    std::vector<int> out;
    for (const Bytes& b : controller.FieldComputerSends(0x0B))
        out.push_back(b.size() > 5 && b[5] != 0 ? 1 : 0);
    return out;
}

// The display with its steering plugin on port 0, the controller on the
// pseudo-terminal, the controller ready and a path accepted.
struct SDisplay
{
    SDisplay()
    {
        std::filesystem::create_directories(root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        if (!pty.Open())
            return;
        std::filesystem::create_symlink(pty.SlavePath(), root.path("/dev/ttyS1"));
        CSystem::create();
        ReceiverPluginServices::Install();
        SteeringPluginServices::Install();
        SteeringTest::ScriptFullController(controller);
        controller.systemState = 2;
        peer = std::make_unique<SteeringTest::CPtySteeringPeer>(pty, controller);
        peer->Start();
        subscriber = std::make_unique<CGUISubscriber>();
        subscriber->Start();
        plugin = std::make_unique<CSteerlinePlugin>();
        plugin->setConfiguration(CSystem::getConfigRoot()->getItem("plugins.bench_steerline", true));
        plugin->setGUISubscriber(subscriber.get());
        plugin->start();
        CAbstractController* manager = plugin->manager();
        if (manager == nullptr || !ProcessUntil([manager] { return manager->IsReady(); }, 60000)) {
            std::fprintf(stderr, "no ready manager\n");
            return;
        }
        // A local line (it may go out without a field) of two sections;
        // the controller acknowledges the first, and engaging is allowed.
        const int points = 2 * kFPLSectionPoints;
        SSwathBySwathInit line{};
        line.swathNumber = CSteerlineManager::kLocalLineSwath;
        line.pointCount = points;
        line.shape = eTransferShapeCurve;
        line.firstPoint = LLAPoint{48.1, 11.5, 540.0};
        line.lastPoint = LLAPoint{48.2, 11.6, 540.0};
        SSwathSectionDefinition section{};
        section.swathNumber = line.swathNumber;
        section.pointCount = points;
        section.sectionCount = kFPLSectionPoints;
        section.startIndex = 0;
        for (int i = 0; i < kFPLSectionPoints; ++i)
            section.points[i] = LLAPoint{48.1 + 1e-5 * i, 11.5 + 1e-5 * i, 540.0};
        g_Dispatcher.Publish(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathBySwathInit>(line)));
        g_Dispatcher.Publish(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathSectionDefinition>(section)));
        if (!ProcessUntil([this] { return !controller.PathSends(17).empty(); }, 5000))
            return;
        // The acknowledgement reaches the manager within a task or two.
        ProcessUntil([] { return false; }, 200);
        button = plugin->engageButton();
        button->resize(64, 64);
        button->show();
        button->SetAvailable(true);
        ready = true;
    }
    ~SDisplay()
    {
        if (plugin)
            plugin->stop();
        subscriber.reset();
        if (peer)
            peer->Stop();
        CSystem::stop();
        plugin.reset();
        SteeringPluginServices::Uninstall();
        ReceiverPluginServices::Uninstall();
        CSystem::destroy();
    }

    // Presses and waits for the command (1 engage, 0 disengage); the
    // milliseconds from the post to its arrival, or -1.
    double Press(int expected)
    {
        controller.ClearSent();
        QElapsedTimer timer;
        timer.start();
        PostClick(button);
        double arrived = -1.0;
        ProcessUntil(
            [&] {
                const std::vector<int> commands = EngageCommands(controller);
                if (std::find(commands.begin(), commands.end(), expected) == commands.end())
                    return false;
                arrived = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                return true;
            },
            2000);
        if (arrived < 0.0) {
            std::fprintf(stderr, "no %s command; button state %d, controller state %d, commands:",
                         expected ? "engage" : "disengage", button->GetVehicleState(), controller.systemState);
            for (int c : EngageCommands(controller))
                std::fprintf(stderr, " %d", c);
            std::fprintf(stderr, "\n");
        }
        return arrived;
    }
    // The manager learns the controller's new state from its next heartbeat
    // reply (one a second): waits for a heartbeat after the command and a
    // little for its reply.
    bool SettleOnHeartbeat()
    {
        controller.ClearSent();
        const bool beat = ProcessUntil(
            [this] {
                for (const SteeringTest::SSentPacket& p : controller.Sent())
                    if (p.IsHeartbeat())
                        return true;
                return false;
            },
            3000);
        ProcessUntil([] { return false; }, 50);
        return beat;
    }

    TempRoot root;
    PtyPeer pty;
    CScriptedSteeringController controller;
    std::unique_ptr<SteeringTest::CPtySteeringPeer> peer;
    std::unique_ptr<CGUISubscriber> subscriber;
    std::unique_ptr<CSteerlinePlugin> plugin;
    CEngageButton* button = nullptr;
    bool ready = false;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

void BM_SteeringEngagePress(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    SDisplay display;
    if (!display.ready) {
        state.SkipWithError("the controller did not become ready");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = display.Press(1);
        if (ms < 0.0) {
            state.SkipWithError("no engage command on the line");
            break;
        }
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // Undone, not counted: the controller disengages by itself, the
        // manager hears it in a heartbeat reply and, once the grace after
        // the engage is over, the plugin turns the button grey again.
        display.SettleOnHeartbeat();
        display.controller.systemState = 2;
        if (!ProcessUntil([&] { return display.button->GetVehicleState() == CEngageButton::NOT_ENGAGED; }, 6000)) {
            state.SkipWithError("the button did not follow the controller's disengage");
            break;
        }
        display.SettleOnHeartbeat();
    }
    const double p50 = Percentile(samples, 0.5);
    const double p99 = Percentile(samples, 0.99);
    std::fprintf(stderr, "engage press to packet: p50 %.2f ms, p99 %.2f ms over %zu presses\n", p50, p99,
                 samples.size());
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
}
BENCHMARK(BM_SteeringEngagePress)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SteeringIdleHeartbeat(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    CSteerlinePlugin plugin;
    plugin.start();
    CEngageButton* button = plugin.engageButton();
    button->SetAvailable(true);
    SSX_StatusInfo status;
    status.m_StatusWord0 = 2;
    status.m_StatusWord1 = 3;
    const SThreadedMessagePtr report =
        std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, eSX_StatusInfo, 1, status);
    plugin.OnSteerlineEvent(report); // the first report engages the button
    const int before = button->RepaintRequests();
    long long reports = 0;
    for (auto _ : state) {
        plugin.OnSteerlineEvent(report);
        ++reports;
    }
    const int repaints = button->RepaintRequests() - before;
    std::fprintf(stderr, "idle heartbeat: %d repaint requests over %lld unchanged reports\n", repaints, reports);
    state.counters["repaints"] = repaints;
    if (repaints != 0)
        state.SkipWithError("an unchanged report repainted the button");
}
BENCHMARK(BM_SteeringIdleHeartbeat)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
