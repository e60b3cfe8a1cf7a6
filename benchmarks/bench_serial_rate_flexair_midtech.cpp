// The serial rate controller with the Flex-Air and the MID-TECH drivers,
// each against its simulated controller on a pseudo-terminal (the device
// of port P5 under a temporary root is a symlink to the pty's slave side).
// Part of bench_serial_rate (its main is in bench_serial_rate.cpp).
//
// BM_FlexAirStep / BM_MidTechStep: one step of the processor (Update) on an
// enabled link, the port clock moved 10 ms a step, the controller's replies
// handed over as the port thread would (Flex-Air a status every 250 ms,
// MID-TECH a status for every rate frame).
//
// BM_FlexAirLink / BM_MidTechLink: about eight seconds of real time stepped
// every 10 ms as the controller manager steps it: enable, a new target every
// 200 ms (the time from SetTargetRate to its frame at the controller), then
// the controller falls silent: the contact is lost and the enable attempts
// meet a silent peer. Reports the target latency (mean and worst), the
// longest Update over the run and while the peer is silent, and the steps
// the controller manager would have logged as "controller took" (> 50 ms).

#include "FlexAirPersona.h"
#include "MidTechPersona.h"
#include "PtyPeer.h"
#include "TestPortClock.h"

#include "core/PortThread.h"
#include "platform/Paths.h"
#include "ratecontrol/VRFlexAir.h"
#include "ratecontrol/VRMidtech.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The drivers without the GUI: events dropped, the active channel fixed
// (there are no preferences here).
template <class Driver>
class CQuiet : public Driver
{
public:
    CQuiet(CPortThread* port, const char* channel) : Driver(port), m_channel(channel) {}
    void PostEvent(QEvent* event) override { delete event; }
    bool SelectActiveChannels(const QString&) override
    {
        return Driver::SelectActiveChannels(QString::fromLatin1(m_channel));
    }

private:
    const char* m_channel;
};

template <class Driver, class Persona>
struct SRig
{
    explicit SRig(const char* channel)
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
        persona.Start();
        driver = std::make_unique<CQuiet<Driver>>(port.get(), channel);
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
    Persona persona{pty};
    std::unique_ptr<CPortThread> port;
    std::unique_ptr<CQuiet<Driver>> driver;
};

using SFlexAirRig = SRig<CVRFlexAir, FlexAirTest::CFlexAirPersona>;
using SMidTechRig = SRig<CVRMidTech, MidTechTest::CMidTechPersona>;

// One step benchmark: feed(step) hands over what the controller would have sent.
template <class Rig>
void RunStep(benchmark::State& state, const char* channel, const std::function<void(Rig&, long)>& feed)
{
    CProgramLog::SetLogLevel(-1);
    CTestPortClock clock;
    Rig rig(channel);
    if (!rig.ok || !rig.Connect(clock)) {
        state.SkipWithError("no link to the simulated controller");
        return;
    }
    rig.persona.silent = true;
    long step = 0;
    for (auto _ : state) {
        clock.Advance(10);
        feed(rig, ++step);
        rig.driver->Update();
        if (step % 25 == 0) {
            // The port clock runs far ahead of the line here: the port
            // thread is given the real time to send what was queued, so
            // that no write is refused for a full ring.
            state.PauseTiming();
            const auto end = Clock::now() + std::chrono::milliseconds(200);
            while (rig.port->GetTransmitCount() > 0 && Clock::now() < end)
                std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    if (!rig.driver->IsConnected())
        state.SkipWithError("the contact was lost");
}

void BM_FlexAirStep(benchmark::State& state)
{
    const std::string status = "$24,11,3,0,0,0,100,100,15,1,0,0,254\r";
    RunStep<SFlexAirRig>(state, "m", [&](SFlexAirRig& rig, long step) {
        if (step % 25 == 0)
            rig.driver->ReceiveData(status.data(), static_cast<int>(status.size()));
    });
}
BENCHMARK(BM_FlexAirStep)->Unit(benchmark::kMicrosecond);

void BM_MidTechStep(benchmark::State& state)
{
    const std::string status = MidTechTest::Frame(2, MidTechTest::SStatus().Payload());
    RunStep<SMidTechRig>(state, "1", [&](SMidTechRig& rig, long) {
        if (rig.driver->IsAwaitingReply())
            rig.driver->ReceiveData(status.data(), static_cast<int>(status.size()));
    });
}
BENCHMARK(BM_MidTechStep)->Unit(benchmark::kMicrosecond);

// The frames at the controller whose target (key) differs from the one
// before, and the arrival time of the last of them.
struct SChanges
{
    std::size_t count = 0;
    long long lastUs = 0;
};

SChanges CountChanges(const std::vector<RateTest::SFrame>& frames,
                      const std::function<bool(const std::string&, std::string*)>& key)
{
    SChanges out;
    std::string last;
    for (const RateTest::SFrame& f : frames) {
        std::string k;
        if (!key(f.bytes, &k) || k == last)
            continue;
        last = k;
        ++out.count;
        out.lastUs = f.atUs;
    }
    return out;
}

// The link run; sent(rig) gives the changes of target seen at the controller.
template <class Rig>
void RunLink(benchmark::State& state, const char* name, const char* channel, const std::function<SChanges(Rig&)>& sent)
{
    CProgramLog::SetLogLevel(-1);
    double worstUpdateUs = 0.0, worstSilentUs = 0.0, worstLatencyMs = 0.0, meanLatencyMs = 0.0;
    int targets = 0, over50 = 0;
    bool lost = false;
    for (auto _ : state) {
        CTestPortClock clock;
        Rig rig(channel);
        if (!rig.ok) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        rig.driver->Start();
        double latencySum = 0.0;
        std::size_t seen = 0;
        bool waiting = false;
        long long sentAtUs = 0;
        const int kSteps = 800;
        for (int step = 0; step < kSteps; ++step) {
            const auto stepStart = Clock::now();
            // Silent from step 400, the port clock 10x faster there, so the
            // contact is lost and the enable retried within the run.
            const bool silent = step >= 400;
            rig.persona.silent = silent;
            clock.Advance(silent ? 100 : 10);
            if (!waiting && rig.driver->IsConnected() && step < 400 && step % 20 == 0) {
                seen = sent(rig).count;
                rig.driver->SetTargetRate(100.0 + step / 10);
                sentAtUs = rig.persona.NowUs();
                waiting = true;
            }
            const auto updateStart = Clock::now();
            rig.driver->Update();
            const double updateUs = std::chrono::duration<double, std::micro>(Clock::now() - updateStart).count();
            worstUpdateUs = std::max(worstUpdateUs, updateUs);
            if (silent)
                worstSilentUs = std::max(worstSilentUs, updateUs);
            if (updateUs > 50000.0)
                ++over50;
            const SChanges changes = waiting ? sent(rig) : SChanges();
            if (waiting && changes.count > seen) {
                const double ms = static_cast<double>(changes.lastUs - sentAtUs) / 1000.0;
                worstLatencyMs = std::max(worstLatencyMs, ms);
                latencySum += ms;
                ++targets;
                waiting = false;
            }
            if (rig.driver->HasLostContact())
                lost = true;
            std::this_thread::sleep_until(stepStart + std::chrono::milliseconds(10));
        }
        meanLatencyMs = targets > 0 ? latencySum / targets : 0.0;
    }
    std::fprintf(stderr,
                 "%s link: %d targets, latency mean %.2f ms worst %.2f ms; longest Update %.0f us, "
                 "%.0f us with a silent peer; steps over 50 ms: %d; contact lost: %s\n",
                 name, targets, meanLatencyMs, worstLatencyMs, worstUpdateUs, worstSilentUs, over50,
                 lost ? "yes" : "no");
    state.counters["latency_mean_ms"] = meanLatencyMs;
    state.counters["latency_worst_ms"] = worstLatencyMs;
    state.counters["longest_update_us"] = worstUpdateUs;
    state.counters["longest_silent_update_us"] = worstSilentUs;
    if (targets == 0)
        state.SkipWithError("no target reached the controller");
    if (!lost)
        state.SkipWithError("the silent controller was not noticed");
}

void BM_FlexAirLink(benchmark::State& state)
{
    // A target goes out with the next rate tick (every 500 ms, 250 ms apart
    // from the status requests).
    RunLink<SFlexAirRig>(state, "Flex-Air", "m", [](SFlexAirRig& rig) {
        return CountChanges(rig.persona.Received(), [](const std::string& f, std::string* key) {
            *key = f;
            return f.compare(0, 4, "$27,") == 0;
        });
    });
}
BENCHMARK(BM_FlexAirLink)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MidTechLink(benchmark::State& state)
{
    RunLink<SMidTechRig>(state, "MID-TECH", "c", [](SMidTechRig& rig) {
        return CountChanges(rig.persona.Received(), [](const std::string& f, std::string* key) {
            if (f.size() != CVRMidTech::kRateFrameSize || f[1] != 1)
                return false;
            *key = f.substr(6, 3); // the Carrier's target
            return true;
        });
    });
}
BENCHMARK(BM_MidTechLink)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
