// A position's road from the serial line to guidance: GGA sentences of a
// receiver driving a straight line are written to a pseudo-terminal at 10
// and 20 Hz; the port thread, the NMEA receiver and processing threads, the
// dispatcher and the guidance thread (in a defined field, with an A-B line)
// carry each to a navigation record (bus type 4). Reported: the median, the
// 99th percentile and the largest time from a sentence's last byte to its
// record at a bus subscriber, and the fixes lost (each record is matched to
// its sentence by the fix time). The run lasts PELVAN_BENCH_ROAD_SECONDS
// seconds at each rate (600 by default).

#include "core/Bus/NavDataMessage.h"
#include "core/Bus/SubscriberThread.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/PortThread.h"
#include "core/Receiver/NMEAController.h"
#include "libs/fpl/FPL.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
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

// Fix i of a receiver at rate hz driving north-east at 3 m/s; its UTC time
// in hundredths tells the records apart.
std::string GGA(int i, int hz, double* utc)
{
    const double t = 3600.0 + static_cast<double>(i) / hz;
    *utc = t;
    const double metres = 3.0 * i / hz;
    const double lat = 48.1 + metres * 0.7071 / 111200.0;
    const double lon = 11.5 + metres * 0.7071 / (111200.0 * std::cos(48.1 * 3.14159265358979 / 180.0));
    const int hh = static_cast<int>(t / 3600), mm = static_cast<int>(std::fmod(t, 3600) / 60);
    const double ss = std::fmod(t, 60.0);
    const double latMin = (lat - std::floor(lat)) * 60.0, lonMin = (lon - std::floor(lon)) * 60.0;
    char body[200];
    std::snprintf(body, sizeof body, "GPGGA,%02d%02d%05.2f,%02d%08.5f,N,%03d%08.5f,E,2,12,0.8,520.0,M,46.9,M,1.0,0042",
                  hh, mm, ss, static_cast<int>(lat), latMin, static_cast<int>(lon), lonMin);
    return WithChecksum(body);
}

class NavTimes : public CSubscriberThread
{
public:
    NavTimes() : CSubscriberThread(1, 1000) {}
    ~NavTimes() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "NavTimes"; }
    // Arrival time by the fix's UTC time in hundredths.
    std::map<long long, std::int64_t> Arrivals()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_arrivals;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            const std::int64_t now = NowNs();
            if (message->m_Type != kNavDataMessage)
                continue;
            const auto* nav = static_cast<const SNavDataMessage*>(message.get());
            if (!nav->m_pVehicleGPSData)
                continue;
            std::lock_guard<std::mutex> guard(m_lock);
            m_arrivals.emplace(std::llround(nav->m_pVehicleGPSData->m_Time * 100.0), now);
        }
    }

private:
    std::mutex m_lock;
    std::map<long long, std::int64_t> m_arrivals;
};

int RunSeconds()
{
    const char* text = std::getenv("PELVAN_BENCH_ROAD_SECONDS");
    const int seconds = text ? std::atoi(text) : 600;
    return seconds > 0 ? seconds : 600;
}

void BM_GGAToNavigationRecord(benchmark::State& state)
{
    const int hz = static_cast<int>(state.range(0));
    const int fixes = RunSeconds() * hz;
    char pattern[] = "/tmp/bench-road-XXXXXX";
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
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, slave, sizeof slave) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios tio {};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master, TCSANOW, &tio);
    std::filesystem::create_symlink(slave, std::string(dir) + "/dev/ttyS1");

    std::vector<double> latencies;
    long long lost = 0;
    for (auto _ : state) {
        FPL_ltp_clear_origin();
        CGuidanceManager manager;
        manager.StartMain();
        NavTimes subscriber;
        // Woken by every record, as a thread that acts on it at once (section
        // control) subscribes.
        subscriber.Subscribe(kNavDataMessage, true, true);
        subscriber.Start(QThread::NormalPriority);
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
        for (int i = 0; i < 300 && !manager.GetGuidanceThread()->IsFieldDefined(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        CPortThread port(0);
        port.Start();
        NMEAController* controller = new NMEAController(&port, 1);
        for (int i = 0; i < 300 && !port.IsOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        std::map<long long, std::int64_t> written;
        const auto start = Clock::now();
        bool laid = false;
        for (int i = 0; i < fixes; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / hz));
            double utc = 0;
            const std::string sentence = GGA(i, hz, &utc);
            if (::write(master, sentence.data(), sentence.size()) != static_cast<ssize_t>(sentence.size())) {
                state.SkipWithError("short write");
                break;
            }
            written.emplace(std::llround(utc * 100.0), NowNs());
            // Once the first fix founded the plane: a line along the drive.
            if (!laid && FPL_ltp_origin_is_set() && i > 2) {
                FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero];
                FPL_Lock();
                FPL_EmptySwath(s);
                s->pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(static_cast<int>(2 * sizeof(FPL_SwathPoint))));
                if (s->pPoint) {
                    s->PointCount = 2;
                    s->pPoint[0] = {-20000.0, -20000.0, 0.0, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
                    s->pPoint[1] = {20000.0, 20000.0, 0.0, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
                    FPL_UpdateSwathGeometry(s);
                    _fpl_Field.PatternDefined = true;
                }
                FPL_Unlock();
                FPL_SetCurrentSwath({0, eSwathMain});
                laid = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::map<long long, std::int64_t> got = subscriber.Arrivals();
        delete controller;
        port.StopAndWait(5000);
        manager.StopAll();
        for (const auto& w : written) {
            const auto it = got.find(w.first);
            if (it == got.end())
                ++lost;
            else
                latencies.push_back((it->second - w.second) / 1e6);
        }
    }
    ::close(master);
    CProgramLog::Close();
    std::filesystem::remove_all(dir);
    Platform::SetRoot("");
    state.counters["fixes_lost"] = static_cast<double>(lost);
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["fixes"] = static_cast<double>(latencies.size());
    state.counters["latency_median_ms"] = latencies[latencies.size() / 2];
    state.counters["latency_p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["latency_max_ms"] = latencies.back();
}
BENCHMARK(BM_GGAToNavigationRecord)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
