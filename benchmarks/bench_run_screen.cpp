// The run screen fed navigation records over the bus at 10 and 20 Hz (and at
// 50 Hz, faster than it draws): each record moves the vehicle on both maps
// (the main one redrawn for every record, the small one for every fourth),
// sets the lightbar and reaches a status panel. With plugins=1 (at 20 Hz)
// the System, Mapping and Manual Guidance plugins run on the screen as well,
// every one of their information items shown and computed for each record,
// the System plugin's bar and overlay drawn over the main map. Reported per
// rate:
//   p50_ms, p99_ms  from a record's publication to the first main-map
//                   picture put on the screen after the screen took it;
//   gui_busy        the GUI thread's processor time over the run's length;
//   pictures_per_record  main-map pictures put on the screen per record;
//   newest_drawn    1 when the last picture shows the last record's place
//                   (a screen that falls behind skips records, never draws
//                   an old one last).
// The field holds 10k coverage polygons, the main map at its second zoom.
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/GUI/RunScreen.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/System/SystemPlugin.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>
#include <vector>

namespace {

const int kPassWidthM = 12;
const int kPolygons = 10000;
const int kStripsPerPass = 50;
const double kStripLength = 20.0;
const double kStepM = 0.5; // vehicle travel between records

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor time the calling (GUI) thread has used.
std::int64_t ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())) - 1);
    return values[std::min(index, values.size() - 1)];
}

// Runs the event loop for a while, sleeping between events.
void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same colours at every pixel.
bool SamePicture(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    }
    return differ == 0;
}

void FillCoverage(CField& field, CCoverageLayer& layer)
{
    layer.SetIndex(0);
    CBoundingRect extent;
    for (int n = 0; n < kPolygons; ++n) {
        const double west = (n / kStripsPerPass) * kPassWidthM;
        const double south = (n % kStripsPerPass) * kStripLength;
        auto polygon = std::make_unique<CCoveragePolygon>();
        for (int k = 0; k < 6; ++k) {
            SCoverageEdgePair pair;
            pair.m_LeftEast = west;
            pair.m_LeftNorth = south + k * 4.0;
            pair.m_RightEast = west + kPassWidthM;
            pair.m_RightNorth = south + k * 4.0;
            polygon->AddPair(pair, false);
        }
        extent.Extend(polygon->GetRect());
        if (layer.GetCoverageStore()->Add(polygon.get()))
            polygon.release();
    }
    field.ExtendExtents(extent);
}

// A status panel: a label showing the last cross-track error.
class CPanel : public QLabel, public IGuidanceListener, public IGPSEventListener
{
public:
    void OnGuidanceData(const SNavDataMessage* navData) override
    {
        setText(QString::number(navData->m_CrossTrackError, 'f', 2));
    }
    void OnGPSEvent(const SGPSEvent&) override {}
};

// Drawn last over the main map: notes when a picture reaches the screen.
class CPresentProbe : public CMapItem
{
public:
    explicit CPresentProbe(CMapWidget* widget) : CMapItem(nullptr) { (void)widget; }
    void draw(QPainter*) override
    {
        const std::int64_t now = NowNs();
        // Every record taken since the last picture is on screen now.
        for (; m_drawnUpTo < m_taken; ++m_drawnUpTo) {
            const auto i = static_cast<std::size_t>(m_drawnUpTo);
            if (i < latenciesMs.size())
                latenciesMs[i] = static_cast<double>(now - published[i]) / 1e6;
        }
        ++pictures;
    }
    bool hitTest(int, int) override { return false; }
    void Took(int count) { m_taken = count; }

    std::vector<std::int64_t> published;
    std::vector<double> latenciesMs;
    int pictures = 0;

private:
    int m_taken = 0;
    int m_drawnUpTo = 0;
};

// Counts the records the screen took (registered after it).
class CTakenCounter : public IGuidanceListener
{
public:
    explicit CTakenCounter(CPresentProbe* probe) : m_probe(probe) {}
    void OnGuidanceData(const SNavDataMessage*) override { m_probe->Took(++taken); }
    int taken = 0;

private:
    CPresentProbe* m_probe;
};

void BM_RunScreenRecords(benchmark::State& state)
{
    const int hz = static_cast<int>(state.range(0));
    const bool withPlugins = state.range(1) != 0;
    const int records = hz * 8; // eight seconds
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    CField field;
    CCoverageLayer layer;
    FillCoverage(field, layer);
    CGUISubscriber subscriber;
    auto* screen = new CRunScreen(nullptr, &subscriber);
    screen->setWindowFlags(Qt::FramelessWindowHint);
    screen->resize(640, 480);
    auto* map = new CRunScreenMap(screen, &field);
    auto* panel = new CPanel;
    screen->AddStatusPanel(panel);
    CPresentProbe probe(map->Widget());
    probe.published.assign(static_cast<std::size_t>(records), 0);
    probe.latenciesMs.assign(static_cast<std::size_t>(records), -1.0);
    screen->AddMapItem(&probe, false);
    CTakenCounter counter(&probe);
    subscriber.AddGuidanceListener(screen);
    // The plugins as the plugin manager starts them; their listeners come
    // before the counter, so a record counts as taken once they had it.
    CSystemPlugin systemPlugin;
    CMappingPlugin mappingPlugin;
    ManualGuidancePlugin guidancePlugin(2);
    std::vector<CPlugin*> plugins;
    if (withPlugins) {
        SPluginServices services;
        services.makeReceiver = [](const SReceiverRequest&) {
            SReceiverResult result;
            result.m_bPortAvailable = true;
            return result;
        };
        services.addController = [](CAbstractController*) {};
        PluginServices::Install(services);
        plugins = {&systemPlugin, &mappingPlugin, &guidancePlugin};
        CSystemPlugin::SetInfoItemFinder([&plugins](int id) -> CInfoItem* {
            for (CPlugin* plugin : plugins)
                if (plugin->type() == (id >> 16))
                    return plugin->infoItems().GetItem(id & 0xffff);
            return nullptr;
        });
        for (CPlugin* plugin : plugins) {
            plugin->setField(&field);
            plugin->setRunScreen(screen);
            plugin->setGUISubscriber(&subscriber);
            plugin->start();
            for (int i = 0; i < plugin->infoItems().Count(); ++i)
                plugin->infoItems().GetItem(i)->SetVisible(true);
        }
    }
    subscriber.AddGuidanceListener(&counter);
    screen->show();
    CDrawThread::Instance()->Start();
    screen->SetField(&field);
    // The field's coverage (a field given to the views shows the logging
    // thread's layer, none here).
    map->View()->SetCoverageLayer(&layer);
    map->PerspectiveView()->SetCoverageLayer(&layer);
    subscriber.Start();


    // With no record coming, no picture is drawn (after the first).
    {
        RunEventsFor(500);
        const int mainBefore = map->Widget()->PicturesPresented();
        const int smallBefore = map->SmallMapWidget()->PicturesPresented();
        RunEventsFor(1000);
        state.counters["idle_pictures_per_s"] = map->Widget()->PicturesPresented() - mainBefore +
                                                map->SmallMapWidget()->PicturesPresented() - smallBefore;
    }
    const double centreEast = 300.0;
    const double startNorth = 100.0;
    for (auto _ : state) {
        const std::int64_t begin = NowNs();
        const std::int64_t busyBegin = ThreadCpuNs();
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < records; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / hz));
                auto fix = std::make_shared<SGPSData>();
                fix->m_Position.SetENU(centreEast, startNorth + kStepM * i, 0.0);
                fix->m_NMEAQuality = 4;
                fix->m_Heading = 0.0;
                auto record = std::make_shared<SNavDataMessage>();
                record->m_pVehicleGPSData = fix;
                record->m_pImplementGPSData = fix;
                record->m_pSecondImplementGPSData = std::make_shared<SGPSData>();
                record->m_CrossTrackError = 0.3 * std::sin(i / 10.0);
                record->m_ImplementCrossTrackError = 1e308;
                auto nav = std::make_shared<FPL_GuidanceInfo>();
                *nav = FPL_GuidanceInfo{};
                nav->LookAheadXTE = record->m_CrossTrackError;
                nav->Spare0 = 1e308;
                nav->PathHeading = 0.0;
                record->m_pNavParam = nav;
                fix->m_DataSource = 1;
                fix->m_QualityLevel = 3;
                probe.published[static_cast<std::size_t>(i)] = NowNs();
                g_Dispatcher.Publish(record);
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for events (the screen's 200 ms timer wakes it at the latest).
        while ((counter.taken < records || probe.latenciesMs.back() < 0) &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worker.join();
        const std::int64_t end = NowNs();
        const std::int64_t busyNs = ThreadCpuNs() - busyBegin;
        if (counter.taken != records) {
            state.SkipWithError("not every record reached the screen");
            break;
        }
        std::vector<double> latencies;
        for (double l : probe.latenciesMs) {
            if (l >= 0)
                latencies.push_back(l);
        }
        // Let the last picture settle, then see where it put the vehicle.
        RunEventsFor(300);
        // The picture on the screen against one drawn here from the newest
        // record's state.
        const QImage shown = map->Widget()->Picture();
        QImage fresh(shown.size(), QImage::Format_Indexed8);
        fresh.setColorCount(CMapWidget::kPaletteSize);
        for (int c = 0; c < CMapWidget::kPaletteSize; ++c)
            fresh.setColor(c, c <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[c] : 0);
        // A second view, set up as the main one and given only the newest
        // record, draws the reference.
        CMapView2D reference(nullptr, nullptr);
        reference.SetField(&field);
        reference.SetSingleChain(true);
        reference.SetCoverageLayer(&layer);
        reference.SetViewMode(map->View()->ViewMode());
        const ENUPoint last{centreEast, startNorth + kStepM * (records - 1), 0.0};
        reference.SetVehiclePose(last, last);
        reference.SetHeadings(0.0, 0.0);
        CRasterCanvas canvas;
        canvas.Attach(&fresh);
        reference.Render(&canvas);
        const bool newest = SamePicture(shown, fresh);
        state.counters["p50_ms"] = Percentile(latencies, 0.5);
        state.counters["p99_ms"] = Percentile(latencies, 0.99);
        state.counters["gui_busy"] = static_cast<double>(busyNs) / static_cast<double>(end - begin);
        state.counters["pictures_per_record"] = static_cast<double>(probe.pictures) / records;
        state.counters["newest_drawn"] = newest ? 1.0 : 0.0;
    }
    subscriber.RemoveAllListeners();
    subscriber.Stop(5000);
    CDrawThread::Instance()->Stop();
    screen->RemovePluginItems();
    if (withPlugins) {
        CSystemPlugin::SetInfoItemFinder(nullptr);
        PluginServices::Uninstall();
    }
    delete panel;
    delete screen;
    FPL_ltp_clear_origin();
}
BENCHMARK(BM_RunScreenRecords)
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({50, 0})
    ->Args({20, 1})
    ->ArgNames({"hz", "plugins"})
    ->Iterations(1)->UseRealTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &BuildVectorIconSet);
}
