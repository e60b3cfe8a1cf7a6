// The productivity link's GUI-thread step per GPS message (a service step
// with a logger sentence waiting, GGA and VTG formatting and sending, their
// traffic log lines) at 10 Hz, with a card that takes 50 ms for every write.
// Counters: the worst and the median step in ms (the worst must stay under
// 5 ms: the appends wait on the appender's thread, never on the GUI's), and
// the traffic log bytes the card still had to write when the run ended.

#include "core/Bus/GPSFix.h"
#include "platform/Paths.h"
#include "plugins/ProductivityMonitoring/ProductivityLink.h"
#include "utilities/ProgramLog.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSlowWriteMs = 50;
constexpr auto kPeriod = std::chrono::milliseconds(100);

void UseTemporaryRoot()
{
    static const bool done = [] {
        char pattern[] = "/tmp/bench-productivity-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        Platform::SetRoot(dir ? dir : "/tmp");
        CProgramLog::SetLogLevel(-1);
        return true;
    }();
    (void)done;
}

bool SlowCard(QFile& file, const char* data, qint64 length)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kSlowWriteMs));
    return file.write(data, length) == length && file.flush();
}

SGPSData Fix(int i)
{
    SGPSData fix;
    fix.m_Time = 3725.678 + i * 0.1;
    fix.m_Position.SetLLA(-27.5 + i * 1e-6, 153.021, 45.123, false);
    fix.m_NMEAQuality = 4;
    fix.m_NumSatellites = 12;
    fix.m_HDOP = 0.9f;
    fix.m_GeoidSeparation = 0.0;
    fix.m_CorrectionAge = 1.0;
    fix.m_StationID = 2;
    fix.m_Heading = M_PI / 2;
    fix.m_Speed = 18.0;
    return fix;
}

void BM_GpsMessageWithSlowCard(benchmark::State& state)
{
    UseTemporaryRoot();
    const int messages = static_cast<int>(state.range(0));
    const std::string clock = CProductivityLink::Frame("CDCLOCK");
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(messages));
    double behindBytes = 0.0;
    for (auto _ : state) {
        steps.clear();
        CProductivityLink link(nullptr, true, true);
        link.SetWriteFunction(SlowCard);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < messages; ++i) {
            std::this_thread::sleep_until(next);
            next += kPeriod;
            const SGPSData fix = Fix(i);
            // Every fifth message the logger's own sentence waits in the ring.
            if (i % 5 == 0)
                link.ReceiveData(clock.data(), static_cast<int>(clock.size()));
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(link.Process(&fix));
            const auto end = std::chrono::steady_clock::now();
            steps.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        const QString path = Platform::Path("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt");
        const qint64 written = QFile(path).size();
        link.FlushFiles();
        behindBytes = static_cast<double>(QFile(path).size() - written);
    }
    std::sort(steps.begin(), steps.end());
    state.counters["worst_ms"] = steps.back();
    state.counters["median_ms"] = steps[steps.size() / 2];
    state.counters["card_behind_bytes"] = behindBytes;
    if (steps.back() > 5.0)
        state.SkipWithError("the GUI thread was held over 5 ms by a GPS message");
}
BENCHMARK(BM_GpsMessageWithSlowCard)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
