// The message bus from Publish to the handlers of subscriber threads:
// messages per second in bursts, and the latency Publish -> handler
// (median and 99th percentile) in bursts and at a steady pace, with 1, 4
// and 16 subscriber threads. Every run checks that each subscriber got every
// message once, in publication order.
#include "core/Bus/SubscriberThread.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Publishes numbered, time-stamped messages through g_Dispatcher and measures how they reach the
// handler threads. The benchmark's thread resets the subscribers, publishes from sequence 0, waits
// for all of them and then collects their latencies; this order must hold in each pass, as a reset
// while messages are still under way would upset the sequence check. On the other side OnTimed
// checks the sequence, stores the latency and raises the count that WaitForAll polls.
const int kBenchType = 4;
const int kPacedMessages = 200;
const int kPaceMicroseconds = 1000;
const int kDeliveryTimeoutMs = 20000;

// The steady clock does not jump when the system time is set, and its readings on the publishing
// and handling threads can be subtracted from each other.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct STimedMessage : public SThreadedMessage
{
    STimedMessage(int sequence, std::int64_t publishedNs)
        : SThreadedMessage(kBenchType, 0), m_nSequence(sequence), m_nPublishedNs(publishedNs)
    {
    }
    int m_nSequence;
    std::int64_t m_nPublishedNs;
};

class CBenchSubscriber : public CSubscriberThread
{
public:
    // The periods most of the system's threads use.
    CBenchSubscriber() : CSubscriberThread(10, 10) { Subscribe(kBenchType, true); }
    // Stops the thread here, while the members OnTimed uses still exist; they are destroyed as
    // soon as this body ends.
    ~CBenchSubscriber() override { Stop(5000); }
    QString GetName() override { return "CBenchSubscriber"; }

    void Reset(int expected)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_nNext = 0;
        m_bOutOfOrder = false;
        m_Latencies.clear();
        // Room for the whole pass is taken in advance, so push_back in the handler does not
        // reallocate while latencies are measured.
        m_Latencies.reserve(static_cast<std::size_t>(expected));
        m_nReceived.store(0, std::memory_order_release);
    }
    int Received() const { return m_nReceived.load(std::memory_order_acquire); }
    bool OutOfOrder()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_bOutOfOrder;
    }
    // Appends a copy and leaves the subscriber's own list as it is; only Reset empties it, so a
    // second call in one pass would count the same latencies twice.
    void TakeLatencies(std::vector<std::int64_t>& into)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        into.insert(into.end(), m_Latencies.begin(), m_Latencies.end());
    }

private:
    void OnTimed(SThreadedMessagePtr message)
    {
        // Read before the lock is taken, so a wait for the lock does not add to the latency.
        const std::int64_t now = NowNs();
        // The cast is unchecked: whatever is published as kBenchType must be an STimedMessage.
        auto timed = std::static_pointer_cast<STimedMessage>(message);
        std::lock_guard<std::mutex> guard(m_Lock);
        if (timed->m_nSequence != m_nNext)
            m_bOutOfOrder = true;
        // Follows the number just received, so one gap is flagged once: after 0, 1, 3 the flag is
        // set at 3 and 4 is expected next. The flag stays set until Reset.
        m_nNext = timed->m_nSequence + 1;
        m_Latencies.push_back(now - timed->m_nPublishedNs);
        // Raised last, so a waiter that sees the full count also finds the last latency stored.
        m_nReceived.fetch_add(1, std::memory_order_release);
    }

    // Guards the three members below it; the count is atomic so that polling it does not hold up
    // the handler.
    std::mutex m_Lock;
    int m_nNext = 0;
    bool m_bOutOfOrder = false;
    std::vector<std::int64_t> m_Latencies;
    std::atomic<int> m_nReceived{0};

    PELVAN_DECLARE_MESSAGE_MAP()
};

PELVAN_BEGIN_MESSAGE_MAP(CBenchSubscriber)
    PELVAN_ON_MESSAGE(kBenchType, OnTimed)
PELVAN_END_MESSAGE_MAP()

class CSubscriberSet
{
public:
    explicit CSubscriberSet(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_Threads.push_back(std::make_unique<CBenchSubscriber>());
            m_Threads.back()->Start(QThread::NormalPriority);
        }
    }
    void Reset(int expected)
    {
        for (auto& thread : m_Threads)
            thread->Reset(expected);
    }
    // False when a message was lost (not all arrived in time) or reordered.
    bool WaitForAll(int expected, std::string& error)
    {
        // One deadline covers all subscribers together. It is checked only while a count is short,
        // so a subscriber that is already complete passes even after it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeliveryTimeoutMs);
        for (auto& thread : m_Threads) {
            while (thread->Received() < expected) {
                if (std::chrono::steady_clock::now() > deadline) {
                    error = "message lost: " + std::to_string(thread->Received()) + " of " +
                            std::to_string(expected);
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            if (thread->Received() != expected) {
                error = "message delivered twice";
                return false;
            }
            // A matching count is not enough: 0, 1, 1 has the three messages expected, but one is
            // lost and one doubled, and only the sequence check shows it.
            if (thread->OutOfOrder()) {
                error = "messages reordered";
                return false;
            }
        }
        return true;
    }
    void TakeLatencies(std::vector<std::int64_t>& into)
    {
        for (auto& thread : m_Threads)
            thread->TakeLatencies(into);
    }

private:
    std::vector<std::unique_ptr<CBenchSubscriber>> m_Threads;
};

void SetLatencyCounters(benchmark::State& state, std::vector<std::int64_t>& latencies)
{
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        // Truncates to an index into the sorted list and keeps it within the last element: of
        // 1,000 latencies the median is element 500 and the 99th percentile element 990. Dividing
        // by 1e6 turns nanoseconds into milliseconds.
        const std::size_t i = std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()));
        return static_cast<double>(latencies[i]) / 1e6;
    };
    state.counters["latency_median_ms"] = at(0.5);
    state.counters["latency_p99_ms"] = at(0.99);
}

// Bursts of messages published as fast as Publish goes; each iteration ends
// when every subscriber has handled the whole burst. A short burst is bound
// by the threads' 10 ms periods, a long one by the work per message.
void BM_PublishBurstToHandlers(benchmark::State& state)
{
    const int subscribers = static_cast<int>(state.range(0));
    const int burst = static_cast<int>(state.range(1));
    CSubscriberSet set(subscribers);
    std::vector<std::int64_t> latencies;
    for (auto _ : state) {
        set.Reset(burst);
        // The time is taken before the message is made, so the latency includes building it and
        // the Publish call.
        for (int i = 0; i < burst; ++i)
            g_Dispatcher.Publish(MakeThreadedMessage<STimedMessage>(i, NowNs()));
        std::string error;
        if (!set.WaitForAll(burst, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        set.TakeLatencies(latencies);
    }
    state.SetItemsProcessed(state.iterations() * burst);
    // Counts each message once per subscriber, where the items processed count it once: a burst of
    // 1,000 to 16 subscribers is 16,000 deliveries.
    state.counters["deliveries_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * burst * subscribers, benchmark::Counter::kIsRate);
    SetLatencyCounters(state, latencies);
}

// One message every kPaceMicroseconds, the way live data arrives.
void BM_PacedPublishLatency(benchmark::State& state)
{
    const int subscribers = static_cast<int>(state.range(0));
    CSubscriberSet set(subscribers);
    std::vector<std::int64_t> latencies;
    for (auto _ : state) {
        set.Reset(kPacedMessages);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kPacedMessages; ++i) {
            g_Dispatcher.Publish(MakeThreadedMessage<STimedMessage>(i, NowNs()));
            // Steps from the planned time and not from the actual wake-up, so a late wake-up
            // shortens the next sleep and the pace does not drift.
            next += std::chrono::microseconds(kPaceMicroseconds);
            std::this_thread::sleep_until(next);
        }
        std::string error;
        if (!set.WaitForAll(kPacedMessages, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        set.TakeLatencies(latencies);
    }
    state.SetItemsProcessed(state.iterations() * kPacedMessages);
    SetLatencyCounters(state, latencies);
}

// Wall time is used because the benchmark's thread mostly sleeps while it waits, and its CPU time
// would leave out the subscribers' work.
BENCHMARK(BM_PublishBurstToHandlers)
    ->ArgsProduct({{1, 4, 16}, {1000, 20000}})
    ->ArgNames({"subscribers", "burst"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// Five passes of 200 messages, 1 ms apart, give 1,000 latencies per subscriber in about a second.
BENCHMARK(BM_PacedPublishLatency)->ArgName("subscribers")->Arg(1)->Arg(4)->Arg(16)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks start any subscriber thread, and outlives them all.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
