// The serial rate controller with the DICKEY-john driver, against the
// simulated controller on a pseudo-terminal (the device of port P5 under a
// temporary root is a symlink to the pty's slave side).
//
// BM_DickeyJohnStep: one step of the processor (Update) on an enabled link,
// the port clock moved 10 ms a step, the controller's replies handed over
// every 500 ms as the port thread would: the requests, the replies parsed,
// the channel values and the section event.
//
// BM_DickeyJohnLink: about eight seconds of real time stepped every 10 ms
// as the controller manager steps it: connect, a new target every 200 ms
// (the time from SetTargetRate to its packet at the controller), then the
// controller falls silent until the contact is lost and made again. Reports
// the target latency (mean and worst) and the longest single Update over
// the whole run, enabling and the lost contact included.

#include "DickeyJohnPersona.h"
#include "PtyPeer.h"
#include "TestPortClock.h"

#include "core/PortThread.h"
#include "platform/Paths.h"
#include "plugins/VRControl/VRDickeyJohn.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using DickeyJohnTest::CDickeyJohnPersona;

class CQuietDickeyJohn : public CVRDickeyJohn
{
public:
    using CVRDickeyJohn::CVRDickeyJohn;
    void PostEvent(QEvent* event) override { delete event; }
};

// A temporary root with the pty as P5's device; the port thread running.
struct SRig
{
    SRig()
    {
        char pattern[] = "/tmp/bench-serial-rate-XXXXXX";
        dir = ::mkdtemp(pattern);
        Platform::SetRoot(dir);
        std::filesystem::create_directories(dir + "/dev");
        ok = pty.Open();
        if (!ok)
            return;
        std::filesystem::create_symlink(pty.SlavePath(), dir + "/dev/ttyS0");
        port = std::make_unique<CPortThread>(1);
        port->Start();
        // Requests reach the port thread once it runs.
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!port->OpenPort() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        port->ClosePort();
        persona.AnswerLikeAController();
        persona.Start();
        driver = std::make_unique<CQuietDickeyJohn>(port.get());
        driver->SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
    }
    ~SRig()
    {
        driver.reset();
        port.reset();
        persona.Stop();
        pty.Close();
        Platform::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool Connect(CTestPortClock& clock)
    {
        driver->Start();
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!driver->IsConnected() && Clock::now() < end) {
            clock.Advance(10);
            driver->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return driver->IsConnected();
    }

    std::string dir;
    bool ok = false;
    PtyPeer pty;
    CDickeyJohnPersona persona{pty};
    std::unique_ptr<CPortThread> port;
    std::unique_ptr<CQuietDickeyJohn> driver;
};

void BM_DickeyJohnStep(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    CTestPortClock clock;
    SRig rig;
    if (!rig.ok || !rig.Connect(clock)) {
        state.SkipWithError("no link to the simulated controller");
        return;
    }
    // From here the replies come in as the port thread hands them over,
    // paced by the port clock (the real line could not keep up with it).
    rig.persona.silent = true;
    const std::string replies = DickeyJohnTest::Packet(0xF1, std::string("\x02", 1) + "0.000245") +
                                DickeyJohnTest::Packet(0xF0, DickeyJohnTest::Hex({0x07, 0x01}));
    long step = 0;
    for (auto _ : state) {
        clock.Advance(10);
        if (++step % 50 == 0)
            rig.driver->ReceiveData(replies.data(), static_cast<int>(replies.size()));
        rig.driver->Update();
    }
    if (!rig.driver->IsConnected())
        state.SkipWithError("the contact was lost");
}
BENCHMARK(BM_DickeyJohnStep)->Unit(benchmark::kMicrosecond);

void BM_DickeyJohnLink(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    double worstUpdateUs = 0.0, worstLatencyMs = 0.0, meanLatencyMs = 0.0;
    int targets = 0;
    bool reconnected = false;
    for (auto _ : state) {
        CTestPortClock clock;
        SRig rig;
        if (!rig.ok) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        rig.driver->Start();
        double latencySum = 0.0;
        std::size_t seen = rig.persona.Of(0xF1, "\x01").size();
        bool waiting = false;
        long long sentAtUs = 0;
        int worstStep = -1;
        bool lost = false;
        const int kSteps = 800;
        for (int step = 0; step < kSteps; ++step) {
            const auto stepStart = Clock::now();
            // Silence from step 400: the port clock runs 10x faster there,
            // so that the contact is lost within the run.
            const bool silent = step >= 400 && step < 500;
            rig.persona.silent = silent;
            clock.Advance(silent ? 100 : 10);
            if (!waiting && rig.driver->IsConnected() && step < 400 && step % 20 == 0) {
                seen = rig.persona.Of(0xF1, "\x01").size();
                rig.driver->SetTargetRate(100.0 + step);
                sentAtUs = rig.persona.NowUs();
                waiting = true;
            }
            const auto updateStart = Clock::now();
            rig.driver->Update();
            const double updateUs =
                std::chrono::duration<double, std::micro>(Clock::now() - updateStart).count();
            if (updateUs > worstUpdateUs) {
                worstUpdateUs = updateUs;
                worstStep = step;
            }
            if (waiting && rig.persona.Of(0xF1, "\x01").size() > seen) {
                // From the call to the packet's arrival at the controller.
                const auto packets = rig.persona.Of(0xF1, "\x01");
                long long arrivedUs = 0;
                for (const auto& r : rig.persona.Received()) {
                    if (r.packet == packets.back())
                        arrivedUs = r.atUs;
                }
                const double ms = static_cast<double>(arrivedUs - sentAtUs) / 1000.0;
                worstLatencyMs = std::max(worstLatencyMs, ms);
                latencySum += ms;
                ++targets;
                waiting = false;
            }
            if (rig.driver->HasLostContact())
                lost = true;
            if (lost && rig.driver->IsConnected())
                reconnected = true;
            std::this_thread::sleep_until(stepStart + std::chrono::milliseconds(10));
        }
        meanLatencyMs = targets > 0 ? latencySum / targets : 0.0;
        std::fprintf(stderr, "serial rate link: longest Update at step %d\n", worstStep);
    }
    std::fprintf(stderr,
                 "serial rate link: %d targets, latency mean %.2f ms worst %.2f ms; longest Update %.0f us; "
                 "contact lost and made again: %s\n",
                 targets, meanLatencyMs, worstLatencyMs, worstUpdateUs, reconnected ? "yes" : "no");
    state.counters["latency_mean_ms"] = meanLatencyMs;
    state.counters["latency_worst_ms"] = worstLatencyMs;
    state.counters["longest_update_us"] = worstUpdateUs;
    if (targets == 0)
        state.SkipWithError("no target reached the controller");
    if (!reconnected)
        state.SkipWithError("the lost contact was not made again");
}
BENCHMARK(BM_DickeyJohnLink)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
