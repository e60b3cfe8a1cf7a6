// Levelling design speed: the design height the levelling design surface
// asks for on every fix (no allocation), and the import of a design file of
// 1000 x 1000 cells with a display grid into the design grid.
//
// The event summary that the driver waits for when a field closes: four
// product layers, each covered by 2000 strips, with the overlap, GPS
// quality and applied-rate themes, written as the event folder with seven
// pictures written per layer (three maps, three legends and the title
// picture copied again) plus the pages. Run on the offscreen platform in a temporary root.

#include "core/Field/Field.h"
#include "core/Field/Files/DesignGrid.h"
#include "core/Field/Files/GpsDesignFile.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/EventSummaryWriter.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "QtBenchmarkMain.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kDesignLat = -34.2;
constexpr double kDesignLon = 146.1;
constexpr int kDesignCells = 1000;

void PutBE(std::string& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// A metric design of n x n cells of 1 m (step 4 units), turned 12 degrees,
// heights sloping both ways, with a display grid.
const std::string& DesignFilePath()
{
    static const std::string path = [] {
        CProgramLog::SetLogLevel(-1);
        char pattern[] = "/tmp/bench-design-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        const std::string file = std::string(dir ? dir : "/tmp") + "/design.gps";
        const std::size_t cells = static_cast<std::size_t>(kDesignCells) * kDesignCells;
        const std::size_t grid = 212;
        const std::size_t display = grid + 48 + 2 * cells;
        std::string bytes(display + 48 + 2 * cells, '\0');
        PutBE(bytes, 124, static_cast<std::uint32_t>(grid), 4);
        PutBE(bytes, 128, static_cast<std::uint32_t>(display), 4);
        PutBE(bytes, 170, 120000000u, 4);
        PutBE(bytes, 194, static_cast<std::uint32_t>(static_cast<std::int32_t>(kDesignLat * 3600000.0)), 4);
        PutBE(bytes, 198, static_cast<std::uint32_t>(static_cast<std::int32_t>(kDesignLon * 3600000.0)), 4);
        PutBE(bytes, grid + 28, (kDesignCells - 1) * 4, 2);
        PutBE(bytes, grid + 30, (kDesignCells - 1) * 4, 2);
        PutBE(bytes, grid + 32, 4, 2);
        PutBE(bytes, grid + 38, static_cast<std::uint32_t>(cells), 4);
        for (int r = 0; r < kDesignCells; ++r)
            for (int c = 0; c < kDesignCells; ++c) {
                const std::size_t at = 2 * (static_cast<std::size_t>(r) * kDesignCells + c);
                const auto h = static_cast<std::uint16_t>(static_cast<std::int16_t>(c - r + 3 * (c % 7)));
                PutBE(bytes, grid + 48 + at, h, 2);
                PutBE(bytes, display + 48 + at, h, 2);
            }
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

void SetDesignPlane()
{
    FPL_ltp_set_origin({kDesignLat, kDesignLon, 0.0});
}

void BM_DesignHeightAt(benchmark::State& state)
{
    SetDesignPlane();
    CDesignGrid grid;
    CGpsDesignFile file(QString::fromStdString(DesignFilePath()));
    if (file.LoadDesign(grid, nullptr) != 0) {
        state.SkipWithError("design did not load");
        return;
    }
    // Positions along a pass inside the turned grid, precomputed.
    std::vector<CPosition> fixes(4096);
    for (std::size_t i = 0; i < fixes.size(); ++i)
        fixes[i].SetENU(100.0 + 0.23 * i, 50.0 + 0.11 * i, 0.0);
    for (const CPosition& p : fixes)
        if (grid.HeightAt(p) == 1e308) {
            state.SkipWithError("a fix fell outside the design");
            return;
        }
    std::size_t i = 0;
    double sum = 0.0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        sum += grid.HeightAt(fixes[i]);
        i = (i + 1) & (fixes.size() - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DesignHeightAt);

void BM_DesignImport1000x1000(benchmark::State& state)
{
    SetDesignPlane();
    const QString path = QString::fromStdString(DesignFilePath());
    CDesignGrid grid;
    for (auto _ : state) {
        CGpsDesignFile file(path);
        if (file.LoadDesign(grid, nullptr) != 0) {
            state.SkipWithError("design did not load");
            return;
        }
        grid.BuildImage();
        benchmark::DoNotOptimize(grid.GetImagePointer());
    }
}
BENCHMARK(BM_DesignImport1000x1000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

const int kSummaryLayers = 4;
const int kSummaryStripsPerLayer = 2000;
const double kSummaryPassWidth = 12.0;
const double kSummaryStripLength = 20.0;

struct SSummaryBenchLayer
{
    CSectionLayout layout;
    CCoverageLayer layer;
    std::vector<std::shared_ptr<CCoverageTheme>> themes;
};

// Passes 12 m apart, 1 km long, each layer offset by half a pass.
void FillSummaryLayer(SSummaryBenchLayer& entry, int index, CBoundingRect& extent)
{
    entry.layout.SetMaterialType(index % 5);
    entry.layout.SetTargetRate(100.0);
    entry.layer.SetIndex(index);
    entry.layer.SetSource(&entry.layout);
    for (int n = 0; n < kSummaryStripsPerLayer; ++n) {
        const double west = (n / 50) * kSummaryPassWidth + index * kSummaryPassWidth / 2.0;
        const double south = (n % 50) * kSummaryStripLength;
        auto polygon = std::make_unique<CCoveragePolygon>();
        for (int k = 0; k < 2; ++k) {
            SCoverageEdgePair pair;
            pair.m_LeftEast = west;
            pair.m_RightEast = west + kSummaryPassWidth;
            pair.m_LeftNorth = pair.m_RightNorth = south + k * kSummaryStripLength;
            polygon->AddPair(pair, false);
        }
        extent.Extend(polygon->GetRect());
        if (entry.layer.GetCoverageStore()->Add(polygon.get()))
            polygon.release();
    }
    entry.themes.push_back(std::make_shared<COverlapTheme>());
    entry.themes.push_back(std::make_shared<CGPSQualityTheme>());
    entry.themes.push_back(std::make_shared<CAppliedRateTheme>());
}

void BM_EventSummaryFourLayers(benchmark::State& state)
{
    QTemporaryDir root;
    Platform::SetRoot(root.path().toStdString());
    QDir().mkpath(CEventSummaryWriter::SummariesRoot());
    const QString title = Platform::Path(QStringLiteral("/opt/Dravolt/Velcora/bin/images/event_summary_title.jpeg"));
    QDir().mkpath(QFileInfo(title).path());
    QImage picture(400, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    picture.save(title, "JPEG");

    CField field;
    CEventRecord& record = field.GetEventRecord();
    record.m_Client = "Client";
    record.m_Farm = "Farm";
    record.m_Field = "Field";
    record.m_Event = "Event";
    CImplement implement;
    implement.setSectionCount(1);
    implement.setSectionWidth(0, kSummaryPassWidth);
    CBoundingRect extent;
    std::vector<std::unique_ptr<SSummaryBenchLayer>> layers;
    for (int i = 0; i < kSummaryLayers; ++i) {
        layers.push_back(std::make_unique<SSummaryBenchLayer>());
        FillSummaryLayer(*layers.back(), i, extent);
    }
    field.ExtendExtents(extent);

    CEventSummaryWriter::SServices services;
    services.layerCount = [] { return kSummaryLayers; };
    services.themeCount = [&](int n) { return static_cast<int>(layers[static_cast<size_t>(n)]->themes.size()); };
    services.themeAt = [&](int n, int slot) { return layers[static_cast<size_t>(n)]->themes[static_cast<size_t>(slot)]; };
    services.layer = [&](int n) { return &layers[static_cast<size_t>(n)]->layer; };
    services.implement = [&]() -> const CImplement* { return &implement; };
    CEventSummaryWriter::InstallServices(services);
    CEventSummaryWriter writer;
    // As at a field close: the map drawing thread runs.
    CDrawThread::Instance()->Start();
    for (auto _ : state)
        writer.Write(&field);
    CDrawThread::Instance()->Stop();
    CEventSummaryWriter::InstallServices(CEventSummaryWriter::SServices());
    state.counters["pictures"] = static_cast<double>(
        QDir(CEventSummaryWriter::SummariesRoot() + "/Client_Farm_Field_Event/images").entryList(QDir::Files).size());
}
BENCHMARK(BM_EventSummaryFourLayers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildVectorIconSet);
}
