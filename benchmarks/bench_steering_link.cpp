// The steering controller's link.
//
// BM_SteeringAssembler: packets a second through the packet assembler and
// the sorting by id and sum, with the parameter replies read: a mix of
// heartbeat reports, parameter replies and relayed GGA sentences handed
// over in port-sized blocks.
//
// BM_SteeringLinkLoad: one simulated minute of a ready link with the
// scripted controller relaying GGA at 5 Hz: heartbeats, the relays, the
// live reads the positions pace (guidance every fix, GPS status every
// second) with the vehicle diagnostics form showing its details page
// (sensors; with argument 1 its details page too: raw sensors and the IMU
// page), all the controller's answers.
// Reports the bytes a second on the line (both directions) against the
// 3,840 bytes a second of 38400 baud, and the request queue at the end.

#include "LoopbackSteeringManager.h"
#include "SteeringBenchSupport.h"

#include "core/PortClock.h"
#include "core/PortThread.h"
#include "libs/records/KOLPPacket.h"
#include "libs/records/SteeringPacket.h"
#include "steering/SteerlineManager.h"
#include "libs/records/KOLPPacket.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using SteeringTest::Bytes;
using SteeringTest::CScriptedSteeringController;
using SteeringBench::GGA;

const int kPackets = 1000;
const std::size_t kBlock = 512;

Bytes Stream()
{
    Bytes stream;
    for (int i = 0; i < kPackets; ++i) {
        Bytes packet;
        switch (i % 3) {
        case 0:
            packet = SteeringTest::ControllerPacket(0xBF, {0x4C, 0x01, 0x01, 0x02, 0x02, 0x00, 0x10, 0x00, 0x04});
            break;
        case 1:
            packet = SteeringTest::TAPReply("ROMeasSteeringAngleScaled: " + std::to_string(i) + ".25");
            break;
        default: {
            const std::string s = GGA(i);
            Bytes body{0x1A, 0x01, 0x00};
            body.insert(body.end(), s.begin(), s.end());
            packet = SteeringTest::ControllerPacket(0xBF, body);
            break;
        }
        }
        const Bytes wire = SteeringTest::StuffPacket(packet);
        stream.insert(stream.end(), wire.begin(), wire.end());
    }
    return stream;
}

void BM_SteeringAssembler(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const Bytes stream = Stream();
    long packets = 0;
    for (auto _ : state) {
        KOLP::CPacketAssembler assembler;
        int count = 0;
        std::size_t labels = 0;
        for (std::size_t at = 0; at < stream.size(); at += kBlock) {
            assembler.Append(stream.data() + at, std::min(kBlock, stream.size() - at));
            while (assembler.Assemble()) {
                const std::vector<std::uint8_t>& p = assembler.Packet();
                const Steering::EPacketKind kind = Steering::ClassifyPacket(p.data(), p.size());
                if (kind == Steering::ePacketController || kind == Steering::ePacketRelayedNMEA)
                    ++count;
                Steering::STAPReply reply;
                if (Steering::IsTAPPacket(p.data(), p.size()) && Steering::ParseTAPReply(p.data(), p.size(), reply))
                    labels += reply.m_Label.size();
                assembler.ClearPacket();
            }
        }
        if (count != kPackets)
            state.SkipWithError("steering packets lost");
        packets += count;
        benchmark::DoNotOptimize(labels);
    }
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_SteeringAssembler)->Unit(benchmark::kMillisecond);

using SteeringTest::CSteppedClock;

// The vehicle's controller on the loopback.
class CCountingManager : public SteeringTest::CLoopbackManager
{
public:
    CCountingManager(CPortThread* port, CScriptedSteeringController& controller)
        : CLoopbackManager(1, port, controller)
    {
    }
};

void BM_SteeringLinkLoad(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    const int kSeconds = 60;
    double share = 0;
    double bytesPerSecond = 0;
    std::size_t queued = 0;
    for (auto _ : state) {
        CSteppedClock clock;
        SetPortClock(&clock);
        {
            CScriptedSteeringController controller;
            controller.values["OptionsSerialNum"] = "\"SN1\"";
            controller.values["ROXTE"] = "0.023";
            CPortThread port(0);
            CCountingManager manager(&port, controller);
            // Up to ready first; the load is measured on the ready link.
            for (int i = 0; i < 3000 && !manager.IsReady(); ++i) {
                clock.m_now += 10;
                manager.DoTask();
            }
            if (!manager.IsReady()) {
                state.SkipWithError("the link did not get ready");
                SetPortClock(nullptr);
                break;
            }
            manager.SetDiagnosticsPages(true, state.range(0) != 0);
            const std::size_t sent0 = manager.sent, received0 = manager.received;
            for (int tick = 0; tick < kSeconds * 100; ++tick) {
                clock.m_now += 10;
                if (tick % 20 == 0) { // 5 Hz
                    controller.RelaySentence(GGA(tick / 20));
                    manager.PaceLiveReads();
                }
                manager.DoTask();
            }
            // The line is full duplex: each direction has its 3,840 bytes a
            // second; the busier one decides.
            const double out = static_cast<double>(manager.sent - sent0) / kSeconds;
            const double in = static_cast<double>(manager.received - received0) / kSeconds;
            std::fprintf(stderr, "steering link: display to controller %.0f bytes/s, controller to display %.0f bytes/s\n",
                         out, in);
            bytesPerSecond = std::max(out, in);
            share = bytesPerSecond / 3840.0;
            queued = manager.QueuedRequestCount();
        }
        SetPortClock(nullptr);
    }
    std::fprintf(stderr, "steering link: busier direction %.0f bytes/s (%.1f %% of 38400 baud), %zu requests queued at the end\n",
                 bytesPerSecond, share * 100.0, queued);
    state.counters["line_bytes_per_s"] = bytesPerSecond;
    state.counters["line_share_pct"] = share * 100.0;
    state.counters["queue_at_end"] = static_cast<double>(queued);
    // The budget holds for the diagnostics form's pages; its details page
    // (raw sensors and the IMU page on top) is reported, not held to it.
    if (share > 0.6 && state.range(0) == 0)
        state.SkipWithError("the link needs more than 60 % of the line");
    if (queued > 40)
        state.SkipWithError("the request queue grows");
}
BENCHMARK(BM_SteeringLinkLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
