// The guidance path to the steering controller, against the scripted
// controller on the manager's own task (10 ms of a stepped clock a task).
//
// BM_SteeringPathEngage: a new swath and its first section with the
// operator's engage request right behind them: the time on the clock from
// the swath to the first section's acknowledgement (when the operator
// presses engage) and to the engage command, and the processor time of
// the path work (the manager's setup is not timed).
//
// BM_SteeringPathWholeSwath/<drop>: a swath of 100 sections of 9 points
// queued at once and sent one at a time until the last is acknowledged;
// drop 0: the controller acknowledges every section at once, and each
// section must follow its predecessor's acknowledgement within one task;
// drop 5: it drops every fifth section, which goes again when a later
// controller packet drives the queue. Reports the clock time, the
// transmissions and the widest gap between two sends.

#include "LoopbackSteeringManager.h"

#include "core/PortClock.h"
#include "core/PortThread.h"
#include "libs/records/KOLPPacket.h"
#include "steering/SteerlineManager.h"
#include "libs/records/KOLPPacket.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using SteeringTest::Bytes;
using SteeringTest::CScriptedSteeringController;

constexpr int kSections = 100;
constexpr int kTaskMs = 10;

// A ready controller on a ready manager with a field open.
struct SRun
{
    explicit SRun(int dropEvery) : port(0)
    {
        SetPortClock(&clock);
        controller.systemState = 2;
        controller.dropEvery = dropEvery;
        controller.clock = [this] { return static_cast<long long>(clock.m_now); };
        manager = std::make_unique<SteeringTest::CLoopbackManager>(1, &port, controller);
        manager->onTransmit = [this](const std::uint8_t* packet, std::size_t size) {
            if (engageAt < 0 && size == 11 && packet[2] == 0x4C && packet[4] == 0x0B && packet[5] == 1)
                engageAt = clock.m_now;
        };
        manager->SetInitialisationEnabled(false);
        manager->SetFieldOpen(true);
        for (int i = 0; i < 200 && manager->ControlState() != 2; ++i)
            Task();
        controller.ClearPathSends();
    }
    ~SRun()
    {
        manager.reset();
        SetPortClock(nullptr);
    }
    void Task()
    {
        clock.m_now += kTaskMs;
        manager->DoTask();
    }
    void Give(const SSwathBySwathInit& s)
    {
        manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathBySwathInit>(s)));
    }
    void Give(const SSwathSectionDefinition& s)
    {
        manager->OnSbySData(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathSectionDefinition>(s)));
    }

    SteeringTest::CSteppedClock clock;
    CScriptedSteeringController controller;
    CPortThread port;
    std::unique_ptr<SteeringTest::CLoopbackManager> manager;
    qint64 engageAt = -1; // the clock when the engage command went out
};

SSwathBySwathInit NewSwath(int points)
{
    SSwathBySwathInit s{};
    s.swathNumber = 7;
    s.pointCount = points;
    s.shape = eTransferShapeCurve;
    s.firstPoint = LLAPoint{48.1, 11.5, 540.0};
    s.lastPoint = LLAPoint{48.2, 11.6, 540.0};
    return s;
}

SSwathSectionDefinition SectionOf(int index, int points)
{
    SSwathSectionDefinition s{};
    s.swathNumber = 7;
    s.pointCount = points;
    s.sectionCount = kFPLSectionPoints;
    s.startIndex = index * kFPLSectionPoints;
    for (int i = 0; i < kFPLSectionPoints; ++i) {
        const double step = 1e-5 * (s.startIndex + i);
        s.points[i] = LLAPoint{48.1 + step, 11.5 + step, 540.0};
    }
    return s;
}

void BM_SteeringPathEngage(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    qint64 toAck = -1, toEngage = -1;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<SRun>(0);
        state.ResumeTiming();
        const qint64 start = run->clock.m_now;
        run->Give(NewSwath(2 * kFPLSectionPoints));
        run->Give(SectionOf(0, 2 * kFPLSectionPoints));
        // The operator engages once the controller has taken the path.
        for (int i = 0; i < 200 && !run->manager->IsPathAccepted(); ++i)
            run->Task();
        toAck = run->clock.m_now - start;
        run->manager->RequestEngage();
        const bool engaged = run->engageAt >= 0;
        toEngage = engaged ? run->engageAt - start : -1;
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
        if (!engaged) {
            state.SkipWithError("no engage on the acknowledged path");
            break;
        }
    }
    std::fprintf(stderr, "steering path: new swath to first section acknowledgement %lld ms, to engage %lld ms (clock)\n",
                 static_cast<long long>(toAck), static_cast<long long>(toEngage));
    state.counters["clock_ms_to_ack"] = static_cast<double>(toAck);
    state.counters["clock_ms_to_engage"] = static_cast<double>(toEngage);
}
BENCHMARK(BM_SteeringPathEngage)->Unit(benchmark::kMicrosecond);

void BM_SteeringPathWholeSwath(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const int drop = static_cast<int>(state.range(0));
    const int points = kSections * kFPLSectionPoints;
    qint64 took = 0, widest = 0;
    std::size_t sends = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto owned = std::make_unique<SRun>(drop);
        SRun& run = *owned;
        run.Give(NewSwath(points));
        run.Task(); // the swath's acknowledgement
        state.ResumeTiming();
        const qint64 start = run.clock.m_now;
        for (int i = 0; i < kSections; ++i)
            run.Give(SectionOf(i, points));
        for (int i = 0; i < 20000 && run.manager->QueuedSectionCount() > 0; ++i)
            run.Task();
        took = run.clock.m_now - start;
        const auto sent = run.controller.PathSends(17);
        sends = sent.size();
        widest = 0;
        for (std::size_t i = 1; i < sent.size(); ++i)
            widest = std::max<qint64>(widest, sent[i].atMs - sent[i - 1].atMs);
        const bool inOrder = !sent.empty() && sent.back().sectionIndex() == (kSections - 1) * kFPLSectionPoints;
        const std::size_t left = run.manager->QueuedSectionCount();
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
        if (left > 0 || !inOrder) {
            state.SkipWithError("the swath did not get through");
            break;
        }
        if (drop == 0 && (sends != static_cast<std::size_t>(kSections) || widest > kTaskMs)) {
            state.SkipWithError("a section waited longer than one task after its predecessor's acknowledgement");
            break;
        }
    }
    std::fprintf(stderr, "steering path: %d sections, drop every %d: %lld ms (clock), %zu sends, widest gap %lld ms\n",
                 kSections, drop, static_cast<long long>(took), sends, static_cast<long long>(widest));
    state.counters["clock_ms"] = static_cast<double>(took);
    state.counters["sends"] = static_cast<double>(sends);
    state.counters["widest_gap_ms"] = static_cast<double>(widest);
}
BENCHMARK(BM_SteeringPathWholeSwath)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
