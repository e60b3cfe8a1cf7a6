// A port at 115200 baud (11520 bytes a second) watched by the comms
// diagnostics form in hex. PortThreadBlock: what the monitor adds to the port
// thread for one 512-byte block read (the bytes copied into the received
// ring). GuiTick100ms: the GUI thread's work for 100 ms of that traffic:
// ten display ticks of 115 bytes each, made into hex lines and appended to
// the view. Every run checks that the partial line holds whole bytes.

#include "QtBenchmarkMain.h"

#include "core/Receiver/RawSerialDataDialog.h"
#include "utilities/ProgramLog.h"

#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kBytesPerSecond = 11520;
constexpr int kBytesPerTick = kBytesPerSecond / 100; // a 10 ms display tick

std::unique_ptr<CRawSerialDataDialog> WatchingForm()
{
    auto form = std::make_unique<CRawSerialDataDialog>();
    form->monitorPort(0); // no system: port 0 is watched without a port thread
    form->findChild<QPushButton*>("hexMode")->setChecked(true);
    return form;
}

void Restart(CRawSerialDataDialog& form)
{
    form.findChild<QPushButton*>("p4Capture")->setChecked(true);
    form.captureP4();
}

void PortThreadBlock(benchmark::State& state)
{
    auto form = WatchingForm();
    const std::string block(512, 'N');
    // The ring fills and then drops its oldest bytes, as it does when the
    // GUI thread falls behind: the copy is the same either way.
    for (auto _ : state)
        form->DataReceived(block.data(), static_cast<int>(block.size()), 0);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * 512);
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 512, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PortThreadBlock);

void GuiTick100ms(benchmark::State& state)
{
    auto form = WatchingForm();
    std::string tick(kBytesPerTick, '\0');
    for (int i = 0; i < kBytesPerTick; ++i)
        tick[i] = static_cast<char>('A' + i % 26);
    for (auto _ : state) {
        state.PauseTiming();
        Restart(*form);
        state.ResumeTiming();
        for (int t = 0; t < 10; ++t) {
            form->DataReceived(tick.data(), kBytesPerTick, 0);
            form->update();
        }
        // 1150 bytes: 42 lines of 27 and 16 waiting.
        if (form->receivedLine().size() % 3 != 0)
            state.SkipWithError("a partial byte in the line");
    }
}
BENCHMARK(GuiTick100ms)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
    CProgramLog::SetLogLevel(-1);
    return RunQtBenchmarks(argc, argv);
}
