// The system diagnostics form's GUI-thread work: one refresh (both CAN
// buses with 20 devices each, memory and storage) and the label updates of
// serial traffic arriving from two port threads at 115200 baud.
#include "plugins/System/SystemDiagnosticsDialog.h"

#include "libs/can/CanPort.h"

#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int kDevicesPerBus = 20;
// 115200 baud, 10 bits a byte: 11520 bytes a second, here in 64-byte blocks.
constexpr int kBytesPerSecond = 11520;
constexpr int kBlock = 64;

struct SBuses
{
    std::unique_ptr<CanPort> ports[SystemDiagnosticsDialog::kBuses];
    SBuses()
    {
        for (int bus = 0; bus < SystemDiagnosticsDialog::kBuses; ++bus) {
            ports[bus] = std::make_unique<CanPort>(0xBC, bus);
            for (int i = 0; i < kDevicesPerBus; ++i) {
                CanRemoteDevice* device = ports[bus]->GetOrCreateDevice(static_cast<std::uint8_t>(0x80 + i));
                device->OnMessage(CanMessage(8));
                device->SetOnline(true);
            }
        }
        SystemDiagnosticsDialog::SCalls calls;
        calls.canPort = [this](int bus) { return bus >= 0 && bus < SystemDiagnosticsDialog::kBuses ? ports[bus].get() : nullptr; };
        SystemDiagnosticsDialog::SetCalls(calls);
    }
    ~SBuses() { SystemDiagnosticsDialog::SetCalls(SystemDiagnosticsDialog::SCalls()); }
};

void BM_Refresh(benchmark::State& state)
{
    SBuses buses;
    SystemDiagnosticsDialog form;
    for (auto _ : state)
        form.timerHandler();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMicrosecond);

// One second of traffic on both ports in both directions from two threads,
// the GUI thread turning the events over meanwhile: label updates made per
// second, and the GUI time they took.
void BM_TrafficOneSecond(benchmark::State& state)
{
    SBuses buses;
    SystemDiagnosticsDialog form;
    long long updates = 0;
    double guiMs = 0.0;
    for (auto _ : state) {
        const int before = form.TrafficUpdates();
        std::atomic<bool> done{false};
        auto feed = [&form](int port) {
            const char block[kBlock] = {};
            const auto gap = std::chrono::microseconds(1000000LL * kBlock / kBytesPerSecond);
            auto next = std::chrono::steady_clock::now();
            for (int sent = 0; sent < kBytesPerSecond; sent += kBlock) {
                form.DataReceived(block, kBlock, port);
                form.DataSent(block, kBlock, port);
                next += gap;
                std::this_thread::sleep_until(next);
            }
        };
        std::thread p4(feed, 0);
        std::thread p5(feed, 1);
        std::thread waiter([&] {
            p4.join();
            p5.join();
            done.store(true);
        });
        QElapsedTimer busy;
        while (!done.load()) {
            busy.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            guiMs += busy.nsecsElapsed() / 1e6;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        waiter.join();
        QCoreApplication::processEvents();
        updates += form.TrafficUpdates() - before;
    }
    state.counters["updates_per_s"] = benchmark::Counter(static_cast<double>(updates) / state.iterations());
    state.counters["gui_ms_per_s"] = benchmark::Counter(guiMs / state.iterations());
}
BENCHMARK(BM_TrafficOneSecond)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
