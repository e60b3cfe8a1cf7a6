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
//
// BM_RavenStep, BM_RawsonStep: the same step for the Raven and the Rawson
// driver, their replies handed over as the port thread would.
//
// BM_RavenLink, BM_RawsonLink: real time stepped every 10 ms: connect, then
// a new target every 200 ms, the time from SetTargetRate to its command at
// the controller (mean and worst).
//
// BM_RavenSilentEnable, BM_RawsonSilentEnable: the controller never
// answers; three seconds of real time stepped every 10 ms through the
// enable attempts, their time-outs and retries. Reports the longest Update
// and how many steps the controller manager would have logged as "controller
// took" (over 50 ms).

#include "DickeyJohnPersona.h"
#include "RavenPersona.h"
#include "RawsonPersona.h"
#include "PtyPeer.h"
#include "TestPortClock.h"

#include "core/PortThread.h"
#include "platform/Paths.h"
#include "ratecontrol/VRDickeyJohn.h"
#include "ratecontrol/VRRaven.h"
#include "ratecontrol/VRRawson.h"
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

template <class Driver>
class CQuiet : public Driver
{
public:
    using Driver::Driver;
    void PostEvent(QEvent* event) override { delete event; }
};

// The driver, its simulated controller and how that answers, for each run.
struct SDickeyJohnKind
{
    using Persona = CDickeyJohnPersona;
    using Driver = CQuiet<CVRDickeyJohn>;
    static void Prepare(Persona& persona) { persona.AnswerLikeAController(); }
};

// A temporary root with the pty as P5's device, the port thread running,
// the kind's persona answering and its driver made.
template <class Kind>
struct SLineRig
{
    SLineRig()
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
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!port->OpenPort() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        port->ClosePort();
        Kind::Prepare(persona);
        persona.Start();
        driver = std::make_unique<typename Kind::Driver>(port.get());
        driver->SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
    }
    ~SLineRig()
    {
        driver.reset();
        port.reset();
        persona.Stop();
        pty.Close();
        Platform::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Steps every 10 ms of real time (the port clock with it) until connected.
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
    typename Kind::Persona persona{pty};
    std::unique_ptr<CPortThread> port;
    std::unique_ptr<typename Kind::Driver> driver;
};

using SRig = SLineRig<SDickeyJohnKind>;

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

// The Raven and Rawson drivers on the same kind of line.
struct SRavenKind
{
    using Persona = RavenTest::CRavenPersona;
    using Driver = CQuiet<CVRRaven>;
    static void Prepare(Persona& persona) { persona.SetReport({kRates, kStatus}); }
    static std::string Replies() { return kRates + kStatus; }
    // Commands seen at the controller so far.
    static std::size_t Commands(Persona& persona) { return persona.Starting("$R,RC").size(); }
    static long long LastCommandAtUs(Persona& persona)
    {
        long long at = 0;
        for (const auto& line : persona.Received()) {
            if (line.bytes.compare(0, 5, "$R,RC") == 0)
                at = line.atUs;
        }
        return at;
    }
    static const std::string kRates;
    static const std::string kStatus;
};
const std::string SRavenKind::kRates = "$R035x,AR,13.0\r\n";
const std::string SRavenKind::kStatus = std::string("$R035x,C1,\x85,\x80,") + "100,100,0,\r\n";

struct SRawsonKind
{
    using Persona = RawsonTest::CRawsonPersona;
    using Driver = CQuiet<CVRRawson>;
    static void Prepare(Persona&) {}
    static std::string Replies() { return std::string("\x10", 1); }
    static std::size_t Commands(Persona& persona) { return persona.Received().size(); }
    static long long LastCommandAtUs(Persona& persona)
    {
        const auto bytes = persona.Received();
        return bytes.empty() ? 0 : bytes.back().atUs;
    }
};

template <class Kind>
void StepBenchmark(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    CTestPortClock clock;
    SLineRig<Kind> rig;
    if (!rig.ok || !rig.Connect(clock)) {
        state.SkipWithError("no link to the simulated controller");
        return;
    }
    rig.persona.silent = true;
    rig.driver->SetTargetRate(150.0);
    const std::string replies = Kind::Replies();
    long step = 0;
    for (auto _ : state) {
        clock.Advance(10);
        if (++step % 20 == 0)
            rig.driver->ReceiveData(replies.data(), static_cast<int>(replies.size()));
        rig.driver->Update();
    }
    if (!rig.driver->IsConnected())
        state.SkipWithError("the contact was lost");
}

void BM_RavenStep(benchmark::State& state)
{
    StepBenchmark<SRavenKind>(state);
}
BENCHMARK(BM_RavenStep)->Unit(benchmark::kMicrosecond);

void BM_RawsonStep(benchmark::State& state)
{
    StepBenchmark<SRawsonKind>(state);
}
BENCHMARK(BM_RawsonStep)->Unit(benchmark::kMicrosecond);

template <class Kind>
void LinkBenchmark(benchmark::State& state, const char* name)
{
    CProgramLog::SetLogLevel(-1);
    double worstLatencyMs = 0.0, latencySum = 0.0, worstUpdateUs = 0.0;
    int targets = 0;
    for (auto _ : state) {
        CTestPortClock clock;
        SLineRig<Kind> rig;
        if (!rig.ok || !rig.Connect(clock)) {
            state.SkipWithError("no link to the simulated controller");
            return;
        }
        bool waiting = false;
        std::size_t seen = 0;
        long long sentAtUs = 0;
        for (int step = 0; step < 400; ++step) {
            const auto stepStart = Clock::now();
            clock.Advance(10);
            if (!waiting && step % 20 == 0) {
                seen = Kind::Commands(rig.persona);
                // Steps apart, so that every target is a new command.
                rig.driver->SetTargetRate(step % 40 == 0 ? 100.0 : 150.0);
                sentAtUs = rig.persona.NowUs();
                waiting = true;
            }
            const auto updateStart = Clock::now();
            rig.driver->Update();
            worstUpdateUs = std::max(
                worstUpdateUs, std::chrono::duration<double, std::micro>(Clock::now() - updateStart).count());
            if (waiting && Kind::Commands(rig.persona) > seen) {
                const double ms = static_cast<double>(Kind::LastCommandAtUs(rig.persona) - sentAtUs) / 1000.0;
                worstLatencyMs = std::max(worstLatencyMs, ms);
                latencySum += ms;
                ++targets;
                waiting = false;
            }
            std::this_thread::sleep_until(stepStart + std::chrono::milliseconds(10));
        }
        if (!rig.driver->IsConnected())
            state.SkipWithError("the contact was lost");
    }
    const double meanLatencyMs = targets > 0 ? latencySum / targets : 0.0;
    std::fprintf(stderr, "%s link: %d targets, latency mean %.2f ms worst %.2f ms; longest Update %.0f us\n", name,
                 targets, meanLatencyMs, worstLatencyMs, worstUpdateUs);
    state.counters["latency_mean_ms"] = meanLatencyMs;
    state.counters["latency_worst_ms"] = worstLatencyMs;
    state.counters["longest_update_us"] = worstUpdateUs;
    if (targets == 0)
        state.SkipWithError("no target reached the controller");
}

void BM_RavenLink(benchmark::State& state)
{
    LinkBenchmark<SRavenKind>(state, "Raven");
}
BENCHMARK(BM_RavenLink)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawsonLink(benchmark::State& state)
{
    LinkBenchmark<SRawsonKind>(state, "Rawson");
}
BENCHMARK(BM_RawsonLink)->Unit(benchmark::kMillisecond)->Iterations(1);

template <class Kind>
void SilentEnableBenchmark(benchmark::State& state, const char* name)
{
    CProgramLog::SetLogLevel(-1);
    double worstUpdateUs = 0.0;
    int slowSteps = 0;
    int attempts = 0;
    for (auto _ : state) {
        CTestPortClock clock;
        SLineRig<Kind> rig;
        if (!rig.ok) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        rig.persona.silent = true;
        rig.driver->Start();
        for (int step = 0; step < 300; ++step) {
            const auto stepStart = Clock::now();
            clock.Advance(10);
            const auto updateStart = Clock::now();
            rig.driver->Update();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - updateStart).count();
            worstUpdateUs = std::max(worstUpdateUs, us);
            if (us > 50000.0)
                ++slowSteps; // the controller manager logs "controller took" past 50 ms
            std::this_thread::sleep_until(stepStart + std::chrono::milliseconds(10));
        }
        attempts = static_cast<int>(rig.persona.Received().size());
        if (rig.driver->IsConnected())
            state.SkipWithError("connected to a silent controller");
    }
    std::fprintf(stderr, "%s silent enable: %d lines or bytes sent in 3 s; longest Update %.0f us; "
                 "\"controller took\" steps: %d\n", name, attempts, worstUpdateUs, slowSteps);
    state.counters["longest_update_us"] = worstUpdateUs;
    state.counters["controller_took_steps"] = slowSteps;
}

void BM_RavenSilentEnable(benchmark::State& state)
{
    SilentEnableBenchmark<SRavenKind>(state, "Raven");
}
BENCHMARK(BM_RavenSilentEnable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawsonSilentEnable(benchmark::State& state)
{
    SilentEnableBenchmark<SRawsonKind>(state, "Rawson");
}
BENCHMARK(BM_RawsonSilentEnable)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
