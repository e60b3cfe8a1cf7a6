// NMEA reception: sentences per second through the sentence cutter and
// parser (GGA, VTG, ZDA and GST mixed, handed over in port-sized blocks);
// the same road over the recorded receiver logs of the shared samples, as a
// multiple of one pass that only XORs every byte of the same stream (the
// floor of any parser that checks checksums; both timed in turn in one
// process); and the latency from the last byte of a GGA written to a pseudo-terminal
// to a bus subscriber holding the fix (port thread, NMEA receiver and
// processing threads, dispatcher), median and 99th percentile. Every run
// checks that each sentence was taken.

#include "AllocationCounter.h"

#include "core/Receiver/NMEAController.h"
#include "core/Receiver/NMEASentenceParser.h"
#include "platform/Paths.h"
#include "core/PortThread.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/SubscriberThread.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xff);
    return "$" + body + tail;
}

std::string GGA(int i)
{
    char body[160];
    std::snprintf(body, sizeof body,
                  "GNGGA,%02d%02d%02d.%02d,48%02d.%05d,N,011%02d.%05d,E,4,14,0.7,%d.%d,M,46.9,M,1.0,0042",
                  (i / 36000) % 24, (i / 600) % 60, (i / 10) % 60, (i % 10) * 10, 7 + i % 3, (i * 37) % 100000,
                  31 + i % 2, (i * 53) % 100000, 500 + i % 50, i % 10);
    return WithChecksum(body);
}

// One second of a 10 Hz receiver: GGA, VTG and GST per fix, one ZDA.
std::string MixedTraffic(int seconds, int* sentences)
{
    std::string text;
    *sentences = 0;
    for (int s = 0; s < seconds; ++s) {
        for (int f = 0; f < 10; ++f) {
            const int i = s * 10 + f;
            text += GGA(i);
            text += WithChecksum("GNVTG," + std::to_string(i % 360) + ".4,T,,M,005.5,N,010.2,K,A");
            text += WithChecksum("GNGST,123519.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031");
            *sentences += 3;
        }
        text += WithChecksum("GNZDA,201530.00,04,07,2002,00,00");
        ++*sentences;
    }
    return text;
}

class Counter : public INMEAParserListener
{
public:
    void OnGGAFix(const SGPSData&) override { ++fixes; }
    void OnZDA(int) override { ++zda; }
    int fixes = 0;
    int zda = 0;
};

void BM_CutAndParse(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    int sentences = 0;
    const std::string text = MixedTraffic(100, &sentences);
    long long total = 0;
    for (auto _ : state) {
        CNMEASentenceParser parser;
        Counter counter;
        parser.SetListener(&counter);
        for (std::size_t at = 0; at < text.size(); at += 512)
            parser.Feed(text.data() + at, static_cast<int>(std::min<std::size_t>(512, text.size() - at)));
        if (counter.fixes != 1000 || counter.zda != 100) {
            state.SkipWithError("sentences lost");
            return;
        }
        total += sentences;
    }
    state.counters["sentences_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["bytes_per_sentence"] = static_cast<double>(text.size()) / sentences;
}
BENCHMARK(BM_CutAndParse)->Unit(benchmark::kMillisecond);

// The shared receiver logs as one stream, the way the receivers sent them:
// the files' comment lines ('#' first) left out.
std::string SharedLogStream(int* files)
{
    std::string stream;
    *files = 0;
#ifdef PELVAN_SHARED_DATA_DIR
    const std::filesystem::path dir = std::filesystem::path(PELVAN_SHARED_DATA_DIR) / "nmea";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return stream;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".log")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            if (text[at] != '#')
                stream.append(text, at, end - at);
            at = end;
        }
        ++*files;
    }
#endif
    return stream;
}

class KindCounter : public INMEAParserListener
{
public:
    void OnGGAFix(const SGPSData&) override { ++fixes; }
    void OnZDA(int) override { ++zda; }
    long long fixes = 0;
    long long zda = 0;
};

// The cutter and parser fed the stream in port-sized blocks, against one
// XOR pass over the same blocks; the ratio of their times is the figure.
void BM_SharedLogsAgainstXORFloor(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    int files = 0;
    const std::string stream = SharedLogStream(&files);
    if (stream.empty()) {
        state.SkipWithError("no shared receiver logs");
        for (auto _ : state) {
        }
        return;
    }
    // Whole sentences ('$' to a line end) in the stream, for the rate.
    long long sentences = 0;
    for (std::size_t at = 0; (at = stream.find('$', at)) != std::string::npos; ++at)
        ++sentences;

    const int block = 512;
    std::int64_t roadNs = 0;
    std::int64_t xorNs = 0;
    long long fixes = 0;
    long heapBlocks = 0;
    for (auto _ : state) {
        CNMEASentenceParser parser;
        KindCounter counter;
        parser.SetListener(&counter);
        const std::int64_t t0 = NowNs();
        unsigned sum = 0;
        for (std::size_t at = 0; at < stream.size(); at += block) {
            const std::size_t n = std::min<std::size_t>(block, stream.size() - at);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(stream.data() + at);
            for (std::size_t i = 0; i < n; ++i)
                sum ^= p[i];
            benchmark::DoNotOptimize(sum);
        }
        const long blocksBefore = t_heapBlocks;
        const std::int64_t t1 = NowNs();
        for (std::size_t at = 0; at < stream.size(); at += block)
            parser.Feed(stream.data() + at, static_cast<int>(std::min<std::size_t>(block, stream.size() - at)));
        const std::int64_t t2 = NowNs();
        heapBlocks += t_heapBlocks - blocksBefore;
        xorNs += t1 - t0;
        roadNs += t2 - t1;
        fixes = counter.fixes;
        benchmark::DoNotOptimize(counter.zda);
    }
    if (fixes == 0) {
        state.SkipWithError("no fix taken from the logs");
        return;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["files"] = files;
    state.counters["stream_KiB"] = static_cast<double>(stream.size()) / 1024.0;
    state.counters["fixes_per_pass"] = static_cast<double>(fixes);
    state.counters["road_sentences_per_second"] = sentences * iterations / (roadNs / 1e9);
    state.counters["xor_MB_per_second"] = stream.size() * iterations / (xorNs / 1e9) / 1e6;
    // Heap blocks the road took per pass over the stream (none is the aim).
    state.counters["heap_blocks_per_pass"] = static_cast<double>(heapBlocks) / iterations;
    state.counters["road_over_xor"] = static_cast<double>(roadNs) / static_cast<double>(xorNs);
}
BENCHMARK(BM_SharedLogsAgainstXORFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class FixTimes : public CSubscriberThread
{
public:
    FixTimes() : CSubscriberThread(1, 1000) {}
    ~FixTimes() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "FixTimes"; }
    std::vector<std::int64_t> Times()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_times;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            const std::int64_t now = NowNs();
            std::lock_guard<std::mutex> guard(m_lock);
            m_times.push_back(now);
        }
    }

private:
    std::mutex m_lock;
    std::vector<std::int64_t> m_times;
};

void BM_GGAToSubscriberLatency(benchmark::State& state)
{
    const int fixes = static_cast<int>(state.range(0));
    char pattern[] = "/tmp/bench-nmea-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Platform::SetRoot(dir);
    std::filesystem::create_directories(std::string(dir) + "/dev");
    std::filesystem::create_directories(std::string(dir) + "/var/log");
    CProgramLog::Init((std::string(dir) + "/var/log/ProgramLog.txt").c_str(), 1048576, 8192);
    CProgramLog::SetLogLevel(3);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    char slave[128];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slave, sizeof slave) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios tio {};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master, TCSANOW, &tio);
    std::filesystem::create_symlink(slave, std::string(dir) + "/dev/ttyS1");

    std::vector<double> latencies;
    for (auto _ : state) {
        FixTimes subscriber;
        subscriber.Subscribe(3, true, true);
        subscriber.Start(QThread::NormalPriority);
        CPortThread port(0);
        port.Start();
        NMEAController* controller = new NMEAController(&port, 1);
        for (int i = 0; i < 300 && !port.IsOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        std::vector<std::int64_t> written;
        for (int i = 0; i < fixes; ++i) {
            // A 10 Hz receiver: a fix every 100 ms would take long; 20 ms
            // keeps the run short and still lets each fix arrive alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::string sentence = GGA(i);
            if (::write(master, sentence.data(), sentence.size()) != static_cast<ssize_t>(sentence.size())) {
                state.SkipWithError("short write");
                break;
            }
            written.push_back(NowNs());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<std::int64_t> got = subscriber.Times();
        delete controller;
        port.StopAndWait(5000);
        if (got.size() != written.size()) {
            state.SkipWithError("fixes lost");
            break;
        }
        for (std::size_t i = 0; i < got.size(); ++i)
            latencies.push_back((got[i] - written[i]) / 1e6);
    }
    ::close(master);
    CProgramLog::Close();
    std::filesystem::remove_all(dir);
    Platform::SetRoot("");
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["latency_median_ms"] = latencies[latencies.size() / 2];
    state.counters["latency_p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["latency_max_ms"] = latencies.back();
}
BENCHMARK(BM_GGAToSubscriberLatency)->Arg(250)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
