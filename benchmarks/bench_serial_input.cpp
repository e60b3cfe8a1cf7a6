// Serial data input and remote output speed.
//   CutterBytesPerSecond: records of 40 bytes framed by a 256-byte prefix and
//     a 256-byte suffix, fed in the port's 512-byte blocks; the counter
//     line_rate_multiple is the rate over 115200 baud (11520 bytes a second).
//   PulseEdgeJitter: time-based pulses (0.1 s, then a 1 s pause) of the
//     track thread stepped in its 10 ms task on its own clock; the counter
//     is the largest distance in ms of an edge from the time it fell due
//     (the fall after its rise, the next rise after that fall).

#include "core/Bus/BusMessageTypes.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/RecordCutter.h"
#include "platform/kestro_util.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kLineBytesPerSecond = 115200.0 / 10.0;
// The port thread hands over at most this many bytes a call.
constexpr std::size_t kBlock = 512;

struct SCount : CRecordCutter::ISink
{
    void OnRecord(const char*, int length) override { bytes += length; ++records; }
    long long bytes = 0;
    long long records = 0;
};

void CutterBytesPerSecond(benchmark::State& state)
{
    std::string prefix(256, '\0');
    std::string suffix(256, '\0');
    for (int i = 0; i < 256; ++i) {
        // Delimiters that start like the data, so the search restarts often.
        prefix[static_cast<std::size_t>(i)] = static_cast<char>('<' + (i % 3));
        suffix[static_cast<std::size_t>(i)] = static_cast<char>('>' + (i % 3));
    }
    std::string stream;
    for (int r = 0; r < 64; ++r)
        stream += prefix + std::string("12.5 kg <<> >>? ") + std::to_string(r) + std::string(20, ' ') + suffix;
    CRecordCutter cutter;
    cutter.SetDelimiters(reinterpret_cast<const std::uint8_t*>(prefix.data()), 256,
                         reinterpret_cast<const std::uint8_t*>(suffix.data()), 256);
    SCount sink;
    long long fed = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kBlock) {
            const int count = static_cast<int>(std::min<std::size_t>(kBlock, stream.size() - at));
            cutter.Feed(stream.data() + at, count, sink);
            fed += count;
        }
    }
    benchmark::DoNotOptimize(sink.records);
    state.SetBytesProcessed(fed);
    state.counters["line_rate_multiple"] =
        benchmark::Counter(static_cast<double>(fed) / kLineBytesPerSecond, benchmark::Counter::kIsRate);
    state.counters["records"] = static_cast<double>(sink.records);
}
BENCHMARK(CutterBytesPerSecond);

class CStepClock : public IGuidanceClock
{
public:
    CStepClock() { SetGuidanceClock(this); }
    ~CStepClock() override { SetGuidanceClock(nullptr); }
    qint64 NowMs() override { return now; }
    qint64 now = 1000;
};

void PulseEdgeJitter(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    static CPreferences preferences;
    preferences.m_remoteOutputType.Set(1);
    preferences.m_duration.Set(0.1);
    preferences.m_timeBasedInterval.Set(1.0);
    CStepClock clock;
    double worst = 0.0;
    long long edges = 0;
    for (auto _ : state) {
        auto thread = std::make_unique<CTrackLoggingThread>(nullptr, 10);
        thread->HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
        thread->HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
        thread->HandleMessage(std::make_shared<SThreadedMessage>(kCoreUIMessage, CTrackLoggingThread::eCmdLoggingOn));
        bool high = KestroHost::IsOut0High();
        std::vector<qint64> rises;
        std::vector<qint64> falls;
        const qint64 start = clock.now;
        for (int step = 0; step < 1000; ++step) { // 10 s
            thread->RunTask();
            const bool now = KestroHost::IsOut0High();
            if (now != high)
                (now ? rises : falls).push_back(clock.now - start);
            high = now;
            clock.now += 10;
        }
        // Each edge against the time it fell due: a fall 100 ms after its
        // rise, the next rise 1 s after that fall.
        for (std::size_t i = 0; i < rises.size(); ++i) {
            if (i > 0 && i - 1 < falls.size())
                worst = std::max(worst, std::fabs(static_cast<double>(rises[i] - falls[i - 1]) - 1000.0));
            if (i < falls.size())
                worst = std::max(worst, std::fabs(static_cast<double>(falls[i] - rises[i]) - 100.0));
        }
        edges += static_cast<long long>(rises.size() + falls.size());
        thread->HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eClosingField));
        thread->HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eNoField));
    }
    state.counters["worst_edge_ms"] = worst;
    state.counters["task_ms"] = 10;
    state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(PulseEdgeJitter)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
