// Firmware files and the boom-controller upload:
// - image-mode load of the largest S-record sample (given a header line) and
//   of a generated 2 MB image: time, and the bytes the reader holds;
// - a 256 KiB ".fw2" file cut into blocks;
// - an upload of that file through the display's CAN stack and the test hub
//   to the boom-controller persona: blocks a second of real time (what the
//   display and the stack can do) against the pacing of one block per
//   20 ms (50 blocks, 12.8 KB a second), and the CAN-clock time per block.
#include "core/FWUpload/NalveFile.h"
#include "core/FWUpload/SRecordFile.h"

#include "CanHub.h"
#include "FirmwareTools.h"
#include "NalvePersona.h"
#include "TempRoot.h"
#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "platform/CanDevice.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace FirmwareTools;

namespace {

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

std::string g_dir;

const std::string& Folder()
{
    if (g_dir.empty()) {
        std::string pattern = "/tmp/bench-firmware-XXXXXX";
        g_dir = ::mkdtemp(&pattern[0]) ? pattern : "/tmp";
    }
    return g_dir;
}

void LoadImage(benchmark::State& state, const std::string& path, std::size_t textBytes)
{
    std::size_t held = 0;
    int blocks = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto file = std::make_unique<CSRecordFile>(QString::fromStdString(path), true);
        held = HeapInUse() - before;
        blocks = file->GetBlockCount();
        if (file->HasError()) {
            state.SkipWithError(file->GetErrorText().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(file->SelectBlock(0));
    }
    state.counters["blocks"] = blocks;
    state.counters["held_KiB"] = static_cast<double>(held) / 1024.0;
    state.counters["text_MB_per_s"] =
        benchmark::Counter(static_cast<double>(textBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SRecordLargestSample(benchmark::State& state)
{
    const std::string dir = std::string(PELVAN_SHARED_DATA_DIR) + "/srecord";
    std::error_code ec;
    std::string largest;
    std::uintmax_t size = 0;
    if (std::filesystem::is_directory(dir, ec))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() != ".md" && e.file_size() > size) {
                size = e.file_size();
                largest = e.path().string();
            }
    if (largest.empty()) {
        state.SkipWithError("no S-record samples");
        for (auto _ : state) {
        }
        return;
    }
    // The samples carry no "HWID=": the same lines after a header line.
    const std::string path = Folder() + "/largest.s28";
    WriteBytes(path, Record(0, 0, {'H', 'W', 'I', 'D', '=', '1'}) + "\n" + ReadBytes(largest));
    state.SetLabel(std::filesystem::path(largest).filename().string());
    LoadImage(state, path, size);
}
BENCHMARK(BM_SRecordLargestSample)->Unit(benchmark::kMillisecond);

void BM_SRecordTwoMegabytes(benchmark::State& state)
{
    const std::string path = Folder() + "/two.s28";
    std::string text = Record(0, 0, {'H', 'W', 'I', 'D', '=', '1'}) + "\n";
    const auto row = Pattern(32, 3);
    for (std::uint32_t a = 0; a < 2048u * 1024u; a += 32)
        text += Record(3, 0x08000000u + a, row) + "\r\n";
    text += "S70508000000F2\r\n";
    WriteBytes(path, text);
    LoadImage(state, path, text.size());
}
BENCHMARK(BM_SRecordTwoMegabytes)->Unit(benchmark::kMillisecond);

std::string Fw2Path()
{
    const std::string path = Folder() + "/boom.fw2";
    if (!std::filesystem::exists(path)) {
        std::string image = Record(0, 0, {'b'}) + "\n";
        for (std::uint32_t a = 0; a < 256u * 1024u; a += 32)
            image += Record(3, 0x00400000u + a, Pattern(32, static_cast<int>(a >> 5))) + "\r\n";
        image += "S70500400000BA\r\n";
        WriteBytes(path, Fw2(image));
    }
    return path;
}

void BM_Fw2Blocks(benchmark::State& state)
{
    const std::string path = Fw2Path();
    int blocks = 0;
    for (auto _ : state) {
        CNalveFile file(QString::fromStdString(path));
        file.Load();
        blocks = file.GetBlockCount();
        if (file.GetState() != CNalveFile::ePreparing) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_Fw2Blocks)->Unit(benchmark::kMillisecond);

std::uint8_t BenchKey(std::uint8_t seed)
{
    return static_cast<std::uint8_t>(seed ^ 0xA5);
}

void BM_UploadThroughTheHub(benchmark::State& state)
{
    const std::string path = Fw2Path();
    double wallSeconds = 0;
    double canMs = 0;
    int blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoggedTempRoot root(3);
        Platform::CanClock::UseFake(5000000);
        auto hub = std::make_unique<CCanHub>();
        const std::array<std::uint8_t, 8> print = {'B', 'E', 'N', 'C', 'H', 'F', 'P', '1'};
        auto persona = std::make_unique<CNalvePersona>(*hub, 0, BenchKey, print, 0x42);
        auto manager = std::make_unique<CanManager>();
        hub->WaitForClients(0, 1);
        hub->WaitForClients(1, 1);
        auto pass = [&] {
            hub->Settle();
            Platform::CanClock::Advance(10);
            manager->PollOnce();
            hub->Settle();
        };
        for (int i = 0; i < 40 && !(J1939_GetState(0) == 2 && J1939_GetState(1) == 2); ++i)
            pass();
        persona->Claim();
        pass();
        CanRemoteDevice* device = manager->FindDevice(0xE4);
        CNalveFile file(QString::fromStdString(path));
        bool ended = false;
        bool completed = false;
        std::uint64_t firstBlockMs = 0;
        file.SetStatusCallback([&](const SNalveStatusEvent& e) {
            if (e.kind == 10 && e.value == 1)
                firstBlockMs = Platform::CanClock::NowMs();
            if (e.kind == 11) {
                ended = true;
                completed = e.value == 0;
            }
        });
        SNalveSecurity security;
        security.key = BenchKey;
        security.fingerprint = print;
        security.hasFingerprint = true;
        file.SetSecurity(security);
        file.SetDevice(device);
        file.Load();
        // Up to the first block (the 3 s reset wait) untimed.
        while (!ended && firstBlockMs == 0) {
            file.TakeReplies();
            file.Step();
            pass();
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200000 && !ended; ++i) {
            file.TakeReplies();
            file.Step();
            pass();
        }
        const auto stop = std::chrono::steady_clock::now();
        state.PauseTiming();
        if (!completed) {
            state.SkipWithError("the upload did not complete");
            state.ResumeTiming();
            break;
        }
        wallSeconds += std::chrono::duration<double>(stop - start).count();
        canMs += static_cast<double>(Platform::CanClock::NowMs() - firstBlockMs);
        blocks += file.GetBlockCount();
        manager.reset();
        persona.reset();
        hub.reset();
        Platform::CanClock::UseReal();
        state.ResumeTiming();
    }
    if (blocks > 0) {
        state.counters["blocks"] = blocks / static_cast<double>(state.iterations());
        state.counters["blocks_per_s_wall"] = blocks / wallSeconds;
        state.counters["can_ms_per_block"] = canMs / blocks;
        state.counters["pacing_blocks_per_s"] = 50;
    }
}
BENCHMARK(BM_UploadThroughTheHub)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
