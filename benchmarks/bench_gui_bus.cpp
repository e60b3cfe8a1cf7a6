// The GUI subscriber's road from a worker thread to a listener on the GUI
// thread: the latency of navigation records (type 4) published at a fix rate
// of 20 Hz, alone and inside a burst of 300 messages a second of mixed types
// (median and 99th percentile), and whether the subscriber's queue ran long
// ("Long Queue" lines in the program log). Every run checks that every
// record arrived once.
#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/GUISubscriber.h"
#include "core/Bus/NavDataMessage.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

const int kRecords = 200;           // navigation records per run
const int kRecordPeriodMs = 50;     // 20 Hz
const int kBurstPerSecond = 300;    // all types together in the burst run
const int kDeliveryTimeoutMs = 30000;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Records when each navigation record (numbered in its cross-track error)
// reached the GUI thread.
class CLatencyListener : public IGuidanceListener, public ISettingChangeListener, public IOperationEventListener,
                         public IHardwareEventListener
{
public:
    explicit CLatencyListener(const std::vector<std::atomic<std::int64_t>>& published) : m_published(published)
    {
        m_latenciesMs.reserve(kRecords);
    }

    void OnGuidanceData(const SNavDataMessage* navData) override
    {
        const auto sequence = static_cast<std::size_t>(navData->m_CrossTrackError);
        if (sequence < m_published.size())
            m_latenciesMs.push_back(static_cast<double>(NowNs() - m_published[sequence].load()) / 1e6);
    }
    void OnSettingChange(int) override { ++m_others; }
    void OnOperationEvent(const SOperationEvent&) override { ++m_others; }
    void OnHardwareEvent(const SHardwareEvent&) override { ++m_others; }

    const std::vector<double>& Latencies() const { return m_latenciesMs; }

private:
    const std::vector<std::atomic<std::int64_t>>& m_published;
    std::vector<double> m_latenciesMs;
    int m_others = 0;
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

int CountLines(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!file.atEnd())
        count += file.readLine().contains(text) ? 1 : 0;
    return count;
}

// One run: a worker publishes the records at the fix rate and, with a burst,
// other messages between them; the GUI thread runs its event loop meanwhile.
void RunRoad(benchmark::State& state, bool burst)
{
    QTemporaryDir folder;
    const QString logPath = folder.filePath("ProgramLog.txt");
    CProgramLog::SetLogLevel(8);
    CProgramLog::Init(logPath.toLocal8Bit().constData(), 0, 8192);

    for (auto _ : state) {
        std::vector<std::atomic<std::int64_t>> published(kRecords);
        CLatencyListener listener(published);
        CGUISubscriber subscriber;
        subscriber.AddGuidanceListener(&listener);
        subscriber.AddSettingChangeListener(&listener);
        subscriber.AddOperationEventListener(&listener);
        subscriber.AddHardwareEventListener(&listener);
        subscriber.Start();

        // Between two records: the rest of the second's messages, spread out.
        const int othersPerRecord = burst ? kBurstPerSecond * kRecordPeriodMs / 1000 - 1 : 0;
        const int otherTypes[] = {kSettingChangeMessage, kOperationEventMessage, kHardwareEventMessage,
                                  kAppStateMessage, kCoreUIMessage, kNoticeMessage};
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRecords; ++i) {
                const auto due = start + std::chrono::milliseconds(i * kRecordPeriodMs);
                std::this_thread::sleep_until(due);
                auto record = std::make_shared<SNavDataMessage>();
                record->m_CrossTrackError = i;
                published[static_cast<std::size_t>(i)].store(NowNs());
                g_Dispatcher.Publish(record);
                for (int k = 0; k < othersPerRecord; ++k) {
                    std::this_thread::sleep_until(due + std::chrono::microseconds(
                                                            (k + 1) * kRecordPeriodMs * 1000 / (othersPerRecord + 1)));
                    const int type = otherTypes[(i + k) % 6];
                    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(type, 90 + k));
                }
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeliveryTimeoutMs);
        while (listener.Latencies().size() < static_cast<std::size_t>(kRecords) &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worker.join();
        subscriber.RemoveAllListeners();
        subscriber.Stop(5000);

        if (listener.Latencies().size() != static_cast<std::size_t>(kRecords)) {
            state.SkipWithError("not every navigation record arrived");
            break;
        }
        state.counters["median_ms"] = Percentile(listener.Latencies(), 0.5);
        state.counters["p99_ms"] = Percentile(listener.Latencies(), 0.99);
        state.counters["max_ms"] = Percentile(listener.Latencies(), 1.0);
    }
    CProgramLog::Close();
    state.counters["long_queue_lines"] = CountLines(logPath, "Long Queue");
}

void BM_NavigationRecordsAlone(benchmark::State& state)
{
    RunRoad(state, false);
}

void BM_NavigationRecordsInBurst(benchmark::State& state)
{
    RunRoad(state, true);
}

BENCHMARK(BM_NavigationRecordsAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NavigationRecordsInBurst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
