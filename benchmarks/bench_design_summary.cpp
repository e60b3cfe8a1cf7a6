// The event summary that the driver waits for when a field closes: four
// product layers, each covered by 2000 strips, with the overlap, GPS
// quality and applied-rate themes, written as the event folder with seven
// pictures written per layer (three maps, three legends and the title
// picture copied again) plus the pages. Run on the offscreen platform in a temporary root.
#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/EventSummaryWriter.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// The summary draws widgets: the benchmarks run under an application object.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BuildVectorIconSet();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
