// The display's CAN stack on the host form of the devices (a sequenced-packet
// socket with this program as the peer):
// - frames a second from the socket through J1939_Poll into the queues of
//   20 nodes a bus (a full 250 kbit/s bus carries about 1,900 a second);
// - a 1785-byte RTS/CTS transfer each way and a broadcast, in poll steps;
// - the longest wait on the stack lock while a broadcast is paced out;
// - with a dead peer, the sender's CPU time and log lines a second.
#include "platform/CanDevice.h"
#include "libs/j1939/CanFrame.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The nodes take the addresses 0x40 to 0x53 (0x40 + 19). BM_FramesIntoQueues spreads its 100
// frames a bus over them, so each node gets 5 a round.
constexpr int kNodes = 20;

// Set by main before the benchmarks run; BM_DeadPeer writes its log here.
std::string g_dir;

// The far end of both buses, indexed by bus: the listening socket and the connection accepted from
// it. -1 marks a closed descriptor, which ClosePeer skips.
struct Peer {
    int listener[2] = {-1, -1};
    int fd[2] = {-1, -1};
};

// Fills the 26-byte record both directions use: the identifier in bytes 6 to 9, lowest byte first,
// the length in byte 14, the data from byte 18. That leaves 8 bytes for data, so length must not
// exceed 8; 0x18ECBB40 is stored as 40 BB EC 18.
void Record(std::uint8_t* r, std::uint32_t id, const std::uint8_t* data, int length)
{
    std::memset(r, 0, 26);
    r[0] = 4;
    for (int i = 0; i < 4; ++i)
        r[6 + i] = static_cast<std::uint8_t>(id >> (8 * i));
    r[14] = static_cast<std::uint8_t>(length);
    std::memcpy(r + 18, data, static_cast<std::size_t>(length));
}

// The socket keeps record boundaries, so one send is one frame. MSG_DONTWAIT turns a full queue
// into false instead of a hang, which matters because the peer often runs on the thread that also
// polls; MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE.
bool SendRecord(int fd, std::uint32_t id, const std::uint8_t* data, int length)
{
    std::uint8_t r[26];
    Record(r, id, data, length);
    return ::send(fd, r, 26, MSG_DONTWAIT | MSG_NOSIGNAL) == 26;
}

// Reads one record; false when none waits.
bool ReadRecord(int fd, std::uint32_t* id, std::uint8_t* data)
{
    // Larger than a record, so that an overlong one does not pass the size check by being cut to
    // 26 bytes. A closed connection (0) and an empty queue (-1) fail the same check.
    std::uint8_t r[32];
    if (::recv(fd, r, sizeof(r), MSG_DONTWAIT) != 26)
        return false;
    *id = r[6] | (r[7] << 8) | (r[8] << 16) | (static_cast<std::uint32_t>(r[9]) << 24);
    // Copies 8 bytes whatever length the record carries, so the caller's buffer must hold 8.
    std::memcpy(data, r + 18, 8);
    return true;
}

void Drain(int fd)
{
    std::uint32_t id;
    std::uint8_t d[8];
    while (ReadRecord(fd, &id, d)) {
    }
}

// Must run before a CanManager is built, so that its devices find something to connect to. Every
// benchmark binds the same two paths again, hence the unlink: bind fails on a path that already
// exists.
Peer Listen()
{
    Peer p;
    for (int bus = 0; bus < 2; ++bus) {
        const std::string path = Platform::Path(Platform::CanDevice::FixedPath(bus));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ::unlink(path.c_str());
        sockaddr_un a;
        // Zeroing first keeps the path terminated, as strncpy is given one byte less than the
        // field holds.
        std::memset(&a, 0, sizeof(a));
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
        p.listener[bus] = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        ::bind(p.listener[bus], reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(p.listener[bus], 2);
    }
    return p;
}

// The listeners are blocking, so this waits until both devices have connected; SOCK_NONBLOCK
// applies to the accepted descriptors only. The backlog lets a connect finish before this call,
// which is why one thread can build the manager and then accept.
void Accept(Peer& p)
{
    for (int bus = 0; bus < 2; ++bus)
        p.fd[bus] = ::accept4(p.listener[bus], nullptr, nullptr, SOCK_NONBLOCK);
}

void ClosePeer(Peer& p)
{
    for (int bus = 0; bus < 2; ++bus) {
        if (p.fd[bus] >= 0)
            ::close(p.fd[bus]);
        if (p.listener[bus] >= 0)
            ::close(p.listener[bus]);
        p.fd[bus] = p.listener[bus] = -1;
    }
}

// A manager whose buses have claimed, with kNodes claimed nodes on each.
struct Bench {
    Peer peer;
    CanManager* manager = nullptr;
    Bench()
    {
        Platform::CanClock::UseFake(100000);
        peer = Listen();
        manager = new CanManager();
        Accept(peer);
        // 30 steps of 10 move the fake clock on by 300 ms, past the 250 ms J1939 allows for
        // contesting an address claim, without waiting in real time.
        for (int i = 0; i < 30; ++i) {
            Platform::CanClock::Advance(10);
            manager->PollOnce();
        }
        for (int bus = 0; bus < 2; ++bus) {
            for (int n = 0; n < kNodes; ++n) {
                // The first byte makes each NAME on a bus different; two equal NAMEs would not
                // stand for two nodes.
                std::uint8_t name[8] = {static_cast<std::uint8_t>(n), 0, 0, 0, 0, 0x80, 0, 0x20};
                SendRecord(peer.fd[bus], 0x18EEFF00u | static_cast<std::uint32_t>(0x40 + n), name, 8);
            }
            // Discards what the display sent while claiming. The poll below then takes in the
            // nodes' claims, and the drains after it remove any replies, so a benchmark starts
            // with empty sockets.
            Drain(peer.fd[bus]);
        }
        manager->PollOnce();
        Drain(peer.fd[0]);
        Drain(peer.fd[1]);
    }
    ~Bench()
    {
        delete manager;
        ClosePeer(peer);
        Platform::CanClock::UseReal();
    }
    // Takes and frees everything queued at the nodes, as a taken message belongs to the caller;
    // null ends each queue. Run between rounds so that messages do not pile up from one iteration
    // to the next.
    void Empty()
    {
        for (int bus = 0; bus < 2; ++bus)
            for (CanRemoteDevice* d : manager->GetPort(bus)->GetDevices())
                while (CanMessage* m = d->TakeMessage())
                    delete m;
    }
};

void BM_FramesIntoQueues(benchmark::State& state)
{
    Bench bench;
    const int batch = 100; // per bus, well inside the socket's queue
    std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    long long frames = 0;
    for (auto _ : state) {
        for (int bus = 0; bus < 2; ++bus)
            for (int i = 0; i < batch; ++i) {
                data[0] = static_cast<std::uint8_t>(i);
                SendRecord(bench.peer.fd[bus], 0x18FF0000u | static_cast<std::uint32_t>(0x40 + i % kNodes), data, 8);
            }
        bench.manager->PollOnce();
        frames += 2 * batch;
        // Emptying the queues is left out of the time; the peer's own sends are in it, along with
        // the poll.
        state.PauseTiming();
        bench.Empty();
        state.ResumeTiming();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // A multiple of a full bus's load: 190,000 frames a second reads as 100.
    state.counters["full_bus_multiple"] =
        benchmark::Counter(static_cast<double>(frames) / 1900.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesIntoQueues)->UseRealTime();

// A 1785-byte RTS/CTS transfer each way; the counter is poll steps.
void BM_Transfer1785(benchmark::State& state)
{
    Bench bench;
    std::uint8_t payload[1785];
    for (int i = 0; i < 1785; ++i)
        payload[i] = static_cast<std::uint8_t>(i);
    const int fd = bench.peer.fd[0];
    long long polls = 0;
    long long runs = 0;
    for (auto _ : state) {
        // The node (0x40) sends to the display.
        const std::uint8_t rts[8] = {16, 0xF9, 0x06, 255, 255, 0x00, 0xEF, 0x00};
        SendRecord(fd, 0x18ECBB40, rts, 8);
        int steps = 0;
        bool done = false;
        // The limit ends a transfer that stalls. The count runs on into the second direction,
        // whose limit of 40 therefore covers both.
        while (!done && steps < 20) {
            Platform::CanClock::Advance(10);
            bench.manager->PollOnce();
            ++steps;
            std::uint32_t id;
            std::uint8_t d[8];
            while (ReadRecord(fd, &id, d)) {
                if (id == 0x18EC40BB && d[0] == 17) {
                    // A clear to send names the packet count in d[1] and the first packet in d[2].
                    // Packets count from 1, so packet 255 starts at byte 254 * 7 = 1778 and
                    // carries the last 7. p is an int because a byte would wrap after 255.
                    for (int p = d[2]; p < d[2] + d[1]; ++p) {
                        std::uint8_t dt[8];
                        std::memset(dt, 0xFF, 8);
                        dt[0] = static_cast<std::uint8_t>(p);
                        std::memcpy(dt + 1, payload + (p - 1) * 7, std::min(7, 1785 - (p - 1) * 7));
                        SendRecord(fd, 0x18EBBB40, dt, 8);
                    }
                } else if (id == 0x18EC40BB && d[0] == 19) {
                    done = true;
                }
            }
        }
        // The display sends to the node.
        J1939_Send(0, 0xEF40, 6, payload, 1785);
        done = false;
        while (!done && steps < 40) {
            std::uint32_t id;
            std::uint8_t d[8];
            while (ReadRecord(fd, &id, d)) {
                if (id == 0x18EC40BB && d[0] == 16) {
                    const std::uint8_t cts[8] = {17, 255, 1, 255, 255, 0x00, 0xEF, 0x00};
                    // Only the last data packet has sequence number 255, so it alone triggers the
                    // acknowledgement.
                    SendRecord(fd, 0x18ECBB40, cts, 8);
                } else if (id == 0x18EB40BB && d[0] == 255) {
                    const std::uint8_t ack[8] = {19, 0xF9, 0x06, 255, 255, 0x00, 0xEF, 0x00};
                    SendRecord(fd, 0x18ECBB40, ack, 8);
                    done = true;
                }
            }
            // Polling comes after reading, so the peer's answer is taken in the same step; the
            // acknowledgement still gets its poll after done is set.
            Platform::CanClock::Advance(10);
            bench.manager->PollOnce();
            ++steps;
        }
        polls += steps;
        ++runs;
        bench.Empty();
    }
    state.counters["poll_steps_both_ways"] = static_cast<double>(polls) / static_cast<double>(runs);
}
BENCHMARK(BM_Transfer1785)->UseRealTime();

// A 1785-byte broadcast paced on the real clock while the poll runs every
// 10 ms: the broadcast's time and the longest wait on the stack lock.
void BM_BroadcastAndLock(benchmark::State& state)
{
    Bench bench;
    // Bench leaves the fake clock on, and nothing advances it here, so pacing needs the real one.
    Platform::CanClock::UseReal();
    static std::uint8_t payload[1785];
    double longestUs = 0;
    double broadcastMs = 0;
    for (auto _ : state) {
        // Makes the longest wait that of this iteration; the maximum over the iterations is kept
        // below, while broadcastMs keeps the last one.
        J1939_ResetLockStatistics();
        std::atomic<bool> stop{false};
        std::thread poller([&] {
            while (!stop.load()) {
                bench.manager->PollOnce();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        // Reads bus 0 all the while, so that the 255 data packets do not fill the socket's queue.
        std::thread drainer([&] {
            while (!stop.load()) {
                Drain(bench.peer.fd[0]);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        // PGN 0xFECA has no destination byte, so 1785 bytes go out as a broadcast. The time
        // measured ends when the call returns.
        J1939_Send(0, 0xFECA, 6, payload, 1785);
        broadcastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Senders on another thread meanwhile would wait this long at most.
        for (int i = 0; i < 50; ++i) {
            const std::uint8_t d[8] = {};
            J1939_Send(1, 0xFF10, 6, d, 8);
        }
        stop = true;
        // Both threads use stop, the manager and the peer by reference, so they must end before
        // any of these goes away.
        poller.join();
        drainer.join();
        longestUs = std::max(longestUs, static_cast<double>(J1939_LongestLockWaitUs()));
    }
    state.counters["broadcast_ms"] = broadcastMs;
    state.counters["longest_lock_wait_us"] = longestUs;
}
BENCHMARK(BM_BroadcastAndLock)->UseRealTime()->Iterations(3);

// The peer is gone: a sender that writes as fast as it can.
void BM_DeadPeer(benchmark::State& state)
{
    const std::string log = g_dir + "/ProgramLog.txt";
    CProgramLog::Init(log.c_str(), 0, 8192);
    Platform::CanClock::UseReal();
    Peer peer = Listen();
    CanManager* manager = new CanManager();
    Accept(peer);
    // Closes the listeners as well as the connections, so an attempt to connect again finds
    // nobody.
    ClosePeer(peer);
    CanData frame;
    frame.bus = 0;
    frame.identifier = 0x18FF10BB;
    frame.length = 8;
    double cpuPerS = 0;
    double writesPerS = 0;
    for (auto _ : state) {
        timespec c0, c1;
        // Counts this thread's CPU time only, so the sleeps between writes cost nothing.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        const auto start = std::chrono::steady_clock::now();
        long long writes = 0;
        // As a sender paced like the stack's users (one frame a millisecond).
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            CanWriteFrame(&frame);
            ++writes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        // Milliseconds of CPU over the one-second loop. From 1.99 s to 2.01 s gives 1000 - 980 =
        // 20.
        cpuPerS = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
        writesPerS = static_cast<double>(writes);
    }
    delete manager;
    // Closed before reading, so that the count sees the finished log. It covers all iterations and
    // is not divided by time.
    CProgramLog::Close();
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        if (line.find("can write error") != std::string::npos)
            ++lines;
    state.counters["sender_cpu_ms_per_s"] = cpuPerS;
    state.counters["writes_per_s"] = writesPerS;
    state.counters["log_lines_total"] = lines;
}
BENCHMARK(BM_DeadPeer)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/pelvan-bench-can-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    g_dir = dir ? dir : "/tmp";
    // Must come before the benchmarks run, as Listen builds its socket paths with Platform::Path.
    Platform::SetRoot(g_dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_dir);
    return 0;
}
