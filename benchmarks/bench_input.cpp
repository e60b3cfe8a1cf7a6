// The input path of the display.
//
// BM_TouchPacketToEvent: one 4-byte packet written to a stand-in touch
// device (a FIFO under a temporary root) until the mouse event it becomes
// reaches the widget under the point; the counters give the 50th and 99th
// percentile in milliseconds.
// BM_FormatValue: the text of one value per item and fix, for a mix of
// kinds in imperial units.

#include "core/GUI/DialogEntryUnits.h"
#include "platform/Paths.h"
#include "core/GUI/TouchScreenHandler.h"
#include "utilities/UnitsConverter.h"
#include "core/GUI/UnitsTranslation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Packs the low 12 bits of two readings into four bytes. Only the first byte has its top bit set,
// which tells it from the other three; its bit 6 is the touch flag. For r1 = 101, r2 = 240 and
// touched, the bytes are 0xC0, 0x3C, 0x19, 0x01.
std::array<std::uint8_t, 4> Encode(int r1, int r2, bool touched)
{
    std::array<std::uint8_t, 4> b;
    b[0] = static_cast<std::uint8_t>(0x80 | (touched ? 0x40 : 0) | (((r2 >> 9) & 7) << 3) | ((r1 >> 9) & 7));
    b[1] = static_cast<std::uint8_t>((((r2 >> 8) & 1) << 6) | ((r2 >> 2) & 0x3F));
    b[2] = static_cast<std::uint8_t>((((r1 >> 8) & 1) << 6) | ((r1 >> 2) & 0x3F));
    b[3] = static_cast<std::uint8_t>(((r2 & 3) << 2) | (r1 & 3));
    return b;
}

// A full-screen window that notes when a mouse event reaches it.
class CTarget : public QWidget
{
public:
    // Set by press, move and release alike, and cleared only by the benchmark before each packet.
    bool arrived = false;

protected:
    void mousePressEvent(QMouseEvent*) override { arrived = true; }
    void mouseMoveEvent(QMouseEvent*) override { arrived = true; }
    void mouseReleaseEvent(QMouseEvent*) override { arrived = true; }
};

void BM_TouchPacketToEvent(benchmark::State& state)
{
    std::string dir = (std::filesystem::temp_directory_path() / "pelvan-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The handler below is given plain /dev/ts, which has to resolve to the FIFO in the temporary
    // folder, so the root is set before the handler is made.
    Platform::SetRoot(dir);
    std::filesystem::create_directories(dir + "/dev");
    std::filesystem::create_directories(dir + "/etc");
    std::ofstream(dir + "/etc/pointercal") << "1 0 0 0 1 0 1\n";
    ::mkfifo((dir + "/dev/ts").c_str(), 0600);
    {
        CTarget target;
        target.setWindowFlags(Qt::FramelessWindowHint);
        target.setGeometry(0, 0, 640, 480);
        target.show();
        QApplication::processEvents();
        QWSOXTSHandler handler(QStringLiteral("OXTS"), QStringLiteral("/dev/ts"));
        // Opening a FIFO for writing with O_NONBLOCK fails while nobody has it open for reading,
        // so the handler has to exist first.
        const int writer = ::open((dir + "/dev/ts").c_str(), O_WRONLY | O_NONBLOCK);
        std::vector<double> ms;
        bool touched = false;
        int x = 100;
        for (auto _ : state) {
            // Presses and releases alternate while x cycles through 100 to 600, so no packet
            // equals the one before and each raw point lies within 640 by 480.
            touched = !touched;
            x = x >= 600 ? 100 : x + 1;
            const auto packet = Encode(x, 240, touched);
            target.arrived = false;
            QElapsedTimer clock;
            clock.start();
            if (::write(writer, packet.data(), packet.size()) != 4) {
                state.SkipWithError("write failed");
                break;
            }
            // With AllEvents the call returns when nothing is pending, so the time limit gets
            // checked; a packet that brings no event becomes a sample of about 1000 ms instead of
            // hanging the run.
            while (!target.arrived && clock.elapsed() < 1000)
                QApplication::processEvents(QEventLoop::AllEvents);
            ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        ::close(writer);
        if (!ms.empty()) {
            std::sort(ms.begin(), ms.end());
            // With 2000 samples these are the sorted entries at index 1000 and 1980.
            state.counters["p50_ms"] = ms[ms.size() / 2];
            state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        }
    }
    // The block above has closed by now, so handler and window are destroyed before the root
    // changes and the folder goes.
    Platform::SetRoot(std::string());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TouchPacketToEvent)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_FormatValue(benchmark::State& state)
{
    CUnitsConverter imperial(1);
    const CUnitsTranslation translation(&imperial);
    const int kinds[] = {eDistance, eSpeed, eVolumePerArea, eArea, ePressure, eIntegerOnly, eRpm, ePulsesPerVolume};
    double value = 12.345;
    size_t i = 0;
    for (auto _ : state) {
        // Kind and value both move on with each call, so the eight kinds get equal shares and no
        // two calls in a row format the same input.
        const QString text = translation.FormatValue(value, kinds[i % std::size(kinds)], 2);
        benchmark::DoNotOptimize(text.constData());
        ++i;
        value += 0.01;
    }
}
BENCHMARK(BM_FormatValue);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
