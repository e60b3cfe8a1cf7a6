// An ECU upload of 2048 blocks (2 MB, about 300,000 frames) on its own
// thread, on the real clock, through the test hub to the working-set master
// persona: frames a second on the bus, the upload thread's processor time
// (it sleeps while it waits for the unit), and how late a 10 ms timer of
// the GUI thread fires while the upload runs.
#include "core/FWUpload/EcuUploadThread.h"
#include "core/FWUpload/SRecordFile.h"

#include "CanHub.h"
#include "EcuPersona.h"
#include "FirmwareTools.h"
#include "TempRoot.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace FirmwareTools;

namespace {

std::uint16_t BenchKey(std::uint16_t seed)
{
    return static_cast<std::uint16_t>(seed * 5 + 0x1111);
}

class CDone : public QObject
{
public:
    bool done = false;
    bool event(QEvent* e) override
    {
        if (e->type() == static_cast<QEvent::Type>(eUploadFinishedEvent))
            done = true;
        return e->type() >= 2000 && e->type() <= 2006 ? true : QObject::event(e);
    }
};

void BM_EcuUpload2048Blocks(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_ecu_upload";
    char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    for (auto _ : state) {
        state.PauseTiming();
        LoggedTempRoot root(3);
        Platform::CanClock::UseReal();
        CCanHub hub;
        CanManager manager; // not started: the upload owns the bus
        hub.WaitForClients(0, 1);
        CEcuPersona::Settings s;
        s.keyRule = BenchKey;
        s.address = 0x81;
        CEcuPersona ecu(hub, 0, s);
        std::string text = Record(0, 0, {'H', 'W', 'I', 'D', '=', '0', '1', '1', '2'}) + "\n";
        const auto data = Pattern(2048 * 1024, 9);
        for (std::size_t i = 0; i < data.size(); i += 32)
            text += Record(2, 0x100000 + static_cast<std::uint32_t>(i),
                           std::vector<std::uint8_t>(data.begin() + i, data.begin() + i + 32)) + "\n";
        text += "S804000000FB\n";
        const std::string path = root.dir() + "/big.s28";
        WriteBytes(path, text);
        CSRecordFile file(QString::fromStdString(path), true);
        CDone done;
        CEcuUploadThread thread(&done, 0, &file, BenchKey);
        double worstLateMs = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstLateMs = std::max(worstLateMs, static_cast<double>(sinceTick.elapsed()) - 10.0);
            sinceTick.restart();
        });
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sinceTick.start();
        tick.start();
        thread.start();
        while (!done.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        tick.stop();
        if (!thread.IsSuccessful())
            state.SkipWithError(thread.GetErrorText().toStdString().c_str());
        const double frames = static_cast<double>(hub.Frames().size());
        state.counters["blocks"] = file.GetBlockCount();
        state.counters["frames"] = frames;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["thread_cpu_pct"] = 100.0 * thread.CpuMs() / (seconds * 1000.0);
        state.counters["gui_worst_late_ms"] = worstLateMs;
        state.counters["image_ok"] = ecu.Image() == data ? 1 : 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EcuUpload2048Blocks)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
