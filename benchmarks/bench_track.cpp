// Track logging speed.
//   PerPoint: one navigation message that writes a track point (a steering
//     change each message), with the three headers rewritten and flushed.
//   LongestStepWhileCoverageWrites/N: fixes handled and task periods run on
//     one thread while another appends a coverage strip to a coverage
//     shapefile in the same folder every N ms (0: back to back); both share
//     the flush bracket. The counter is the longest single step in ms.
//   CardBytesPerHour: 10 minutes at 10 Hz, a point on every fix; the counter
//     is the bytes of an hour (x 6).
//   ProximityCheck: see the feature proximity cases below.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Operations/CoveragePolygon.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

bool AlwaysReady()
{
    return true;
}

void Prepare()
{
    static bool done = [] {
        CProgramLog::SetLogLevel(-1);
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        InitDbfFieldDefinitions();
        FPL_HeapInit();
        FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
        return true;
    }();
    (void)done;
}

// A temporary event folder for the track log (and the coverage file).
class CEventFolder
{
public:
    CEventFolder()
    {
        char pattern[] = "/tmp/bench-track-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_folder = QString::fromLatin1(dir ? dir : "/tmp/bench-track");
        QDir().mkpath(m_folder);
        CCoverageLayer::SEventAccess access;
        const QString folder = m_folder;
        access.eventFolder = [folder] { return folder; };
        CCoverageLayer::SetEventAccess(access);
    }
    ~CEventFolder()
    {
        CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
        QDir(m_folder).removeRecursively();
    }
    qint64 Bytes(const QString& prefix) const
    {
        qint64 bytes = 0;
        for (const QFileInfo& info : QDir(m_folder).entryInfoList(QStringList() << prefix + "*", QDir::Files))
            bytes += info.size();
        return bytes;
    }
    const QString& Path() const { return m_folder; }

private:
    QString m_folder;
};

// The navigation records of a drive north at 10 Hz, the steering switched
// on every other fix so that each fix writes a point.
std::vector<SThreadedMessagePtr> Drive(int count)
{
    std::vector<SThreadedMessagePtr> messages;
    messages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto fix = std::make_shared<SGPSData>();
        fix->m_Time = 36000.0 + i * 0.1;
        fix->m_Position.SetENU(0.0, i * 0.5, 0.0);
        fix->m_Position.UpdateLLA();
        fix->m_NMEAQuality = 4;
        fix->m_GPSQuality = 2;
        fix->m_NumSatellites = 12;
        fix->m_Speed = 18.0;
        fix->m_Heading = 0.0;
        auto nav = std::make_shared<SNavDataMessage>();
        nav->m_pVehicleGPSData = fix;
        nav->m_pImplementGPSData = fix;
        nav->m_pSecondImplementGPSData = fix;
        nav->m_bVehicleGuidanceActive = (i % 2) == 0;
        messages.push_back(nav);
    }
    return messages;
}

std::unique_ptr<CTrackLoggingThread> OpenField()
{
    auto thread = std::make_unique<CTrackLoggingThread>(nullptr, 10);
    thread->HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
    thread->HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
    return thread;
}

void CloseField(CTrackLoggingThread& thread)
{
    thread.HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eClosingField));
    thread.HandleMessage(std::make_shared<SThreadedMessage>(kAppStateMessage, eNoField));
}

void PerPoint(benchmark::State& state)
{
    Prepare();
    CEventFolder folder;
    const std::vector<SThreadedMessagePtr> drive = Drive(2000);
    std::unique_ptr<CTrackLoggingThread> thread = OpenField();
    std::size_t i = 0;
    for (auto _ : state) {
        thread->HandleMessage(drive[i]);
        thread->RunTask();
        if (++i == drive.size()) {
            state.PauseTiming();
            CloseField(*thread);
            thread = OpenField();
            i = 0;
            state.ResumeTiming();
        }
    }
    CloseField(*thread);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PerPoint)->Unit(benchmark::kMicrosecond);

CCoveragePolygon* Strip(int n)
{
    CCoveragePolygon* strip = new CCoveragePolygon();
    for (int k = 0; k < 40; ++k) {
        SCoverageEdgePair p;
        p.m_CentreEast = 100.0 + (n % 50) * 12.0;
        p.m_CentreNorth = k * 0.5;
        p.m_CentreUp = 0.0;
        p.m_LeftEast = p.m_CentreEast - 6.0;
        p.m_LeftNorth = p.m_CentreNorth;
        p.m_RightEast = p.m_CentreEast + 6.0;
        p.m_RightNorth = p.m_CentreNorth;
        strip->AddPair(p, false);
    }
    return strip;
}

void LongestStepWhileCoverageWrites(benchmark::State& state)
{
    Prepare();
    CEventFolder folder;
    const std::vector<SThreadedMessagePtr> drive = Drive(1000);
    double longestMs = 0.0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread coverage([&] {
            const QFileInfo file(QDir(folder.Path()).filePath("Coverage.shp"));
            for (int n = 0; !stop.load(); ++n) {
                std::unique_ptr<CCoveragePolygon> strip(Strip(n));
                WriteCoveragePolygon(strip.get(), file);
                if (state.range(0) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
            }
        });
        std::unique_ptr<CTrackLoggingThread> thread = OpenField();
        for (const SThreadedMessagePtr& message : drive) {
            QElapsedTimer step;
            step.start();
            thread->HandleMessage(message);
            thread->RunTask();
            const double ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
            if (ms > longestMs)
                longestMs = ms;
        }
        CloseField(*thread);
        stop.store(true);
        coverage.join();
    }
    state.counters["longest_step_ms"] = longestMs;
}
BENCHMARK(LongestStepWhileCoverageWrites)->Arg(0)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

void CardBytesPerHour(benchmark::State& state)
{
    Prepare();
    const std::vector<SThreadedMessagePtr> drive = Drive(6000);
    qint64 bytes = 0;
    for (auto _ : state) {
        CEventFolder folder;
        std::unique_ptr<CTrackLoggingThread> thread = OpenField();
        for (const SThreadedMessagePtr& message : drive) {
            thread->HandleMessage(message);
            thread->RunTask();
        }
        CloseField(*thread);
        bytes = folder.Bytes("Track3D_");
    }
    state.counters["bytes_per_hour"] = static_cast<double>(bytes * 6);
}
BENCHMARK(CardBytesPerHour)->Iterations(1)->Unit(benchmark::kMillisecond);

// Feature proximity cases.
//   ProximityCheck: the nearest-point search over 1000 point features and
//     the state of 100 area features (all with a warning mode) for one fix,
//     the vehicle driving across the field; the time is that of one fix.

// A field open on a temporary card, its origin that of the track cases.
class CFeatureField
{
public:
    CFeatureField()
    {
        char pattern[] = "/tmp/bench-track-field-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_root = dir ? dir : "/tmp/bench-track-field";
        Platform::SetRoot(m_root);
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        m_field.Open("Client", "Farm", "Field", "Event");
        CPosition origin;
        origin.SetLLA(-33.86, 151.20, 40.0, true);
        m_field.SetFieldOrigin(origin);
        CField* field = &m_field;
        CTrackLoggingThread::SServices services;
        services.field = [field] { return field; };
        CTrackLoggingThread::SetServices(services);
    }
    ~CFeatureField()
    {
        CTrackLoggingThread::SetServices(CTrackLoggingThread::SServices());
        m_field.Close();
        FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
        QDir(QString::fromStdString(m_root)).removeRecursively();
    }
    CField& Field() { return m_field; }

private:
    std::string m_root;
    CField m_field;
};

CPosition LocalPoint(double east, double north)
{
    CPosition p;
    p.SetENU(east, north, 0.0);
    p.SetLLAHeld(true);
    return p;
}

void ProximityCheck(benchmark::State& state)
{
    Prepare();
    CreateFeatureDictionaries();
    for (int id = 0; id < 10; ++id) {
        SPointFeatureEntry point;
        point.m_id = 3001 + id;
        point.m_name = QString("Point %1").arg(id);
        point.m_alarmRadius = 5.0;
        point.m_warningRadius = 20.0;
        g_pPointDictionary->AppendEntry(point);
        SAreaFeatureEntry area;
        area.m_id = 2001 + id;
        area.m_name = QString("Area %1").arg(id);
        area.m_triggerWarning = 1 + id % 2;
        area.m_remoteOutput = id % 3 == 0;
        g_pAreaDictionary->AppendEntry(area);
    }
    {
        CFeatureField field;
        // Field creation reloads the areas from the card: they come after.
        std::unique_ptr<CTrackLoggingThread> thread = OpenField();
        // 1000 points over 500 m by 500 m, 100 areas of 20 m squares on a
        // 50 m grid.
        for (int i = 0; i < 1000; ++i) {
            CPointFeature* point = new CPointFeature();
            point->SetId(3001 + i % 10);
            point->AddPoint(LocalPoint((i % 40) * 12.5, (i / 40) * 20.0));
            field.Field().GetPointFeatureSet()->AddFeature(point);
        }
        for (int i = 0; i < 100; ++i) {
            CAreaFeature* area = new CAreaFeature();
            area->SetId(2001 + i % 10);
            const double west = (i % 10) * 50.0;
            const double south = (i / 10) * 50.0;
            const double corners[][2] = {{west, south}, {west + 20, south}, {west + 20, south + 20},
                                         {west, south + 20}, {west, south}};
            for (const auto& c : corners)
                area->AddPoint(LocalPoint(c[0], c[1]));
            area->UpdateExtent();
            field.Field().GetAreaFeatureSet()->AddFeature(area);
        }
        // A diagonal drive through the field, 0.5 m a fix.
        std::vector<SThreadedMessagePtr> drive = Drive(1400);
        for (std::size_t i = 0; i < drive.size(); ++i) {
            auto fix = std::make_shared<SGPSData>(*static_cast<SNavDataMessage*>(drive[i].get())->m_pVehicleGPSData);
            fix->m_Position = LocalPoint(i * 0.35, i * 0.35);
            auto nav = std::make_shared<SNavDataMessage>(*static_cast<SNavDataMessage*>(drive[i].get()));
            nav->m_pVehicleGPSData = fix;
            nav->m_pImplementGPSData = fix;
            nav->m_bVehicleGuidanceActive = false;
            drive[i] = nav;
        }
        std::size_t i = 0;
        for (auto _ : state) {
            thread->HandleMessage(drive[i]);
            i = (i + 1) % drive.size();
            const auto start = std::chrono::steady_clock::now();
            thread->RunProximityChecks();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        // A search that found nothing (no open field) would be no measure.
        SNearestPointFeature nearest;
        if (!thread->GetNearestPointFeature(nearest) || field.Field().GetAreaFeatureSet()->GetNumFeatures() != 100)
            state.SkipWithError("the field did not open: nothing was searched");
        state.counters["points"] = field.Field().GetPointFeatureSet()->GetNumFeatures();
        state.counters["areas"] = field.Field().GetAreaFeatureSet()->GetNumFeatures();
        CloseField(*thread);
    }
    DeleteFeatureDictionaries();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProximityCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
