// Opening a field whose map features lie in the field, farm, client and data
// folders (10,000 points in all), and the per-fix point-alarm lookups of the
// point dictionary holding 1000 entries.

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

const double kOriginLat = 52.0;
const double kOriginLon = 5.0;

bool AlwaysReady()
{
    return true;
}

const std::string& Root()
{
    static std::string root = [] {
        char pattern[] = "/tmp/bench-features-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        Platform::SetRoot(dir ? dir : "/tmp");
        // the files go to the card, as in the display
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        InitDbfFieldDefinitions();
        return std::string(dir ? dir : "/tmp");
    }();
    return root;
}

// count points in one group, spread over a few hundred metres of the origin.
void WritePointGroup(const QString& folder, int count, int first)
{
    QDir().mkpath(folder);
    CPointFeatureDbfFile table;
    CShapeFileGroup group(eShapePoint, &table);
    if (!group.Open(folder + "/PointFeature", CShapeFileGroup::eRead | CShapeFileGroup::eWrite))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        const double lat = kOriginLat + (n % 100) * 0.00003;
        const double lon = kOriginLon + (n / 100) * 0.00005;
        table.ClearRecordBuffer();
        table.SetFeatureDate(now);
        table.SetFeatureTime(now);
        table.SetVersion("5.20");
        table.SetId(3000 + n % 1000);
        table.SetName("Point");
        table.SetLatitude(lat);
        table.SetLongitude(lon);
        table.SetHeight(10.0);
        table.SetAlarmRadius(2.0);
        table.SetWarningRadius(4.0);
        table.SetVisible(1);
        C2DPosition point(lon, lat);
        group.WriteShape(&point, true, nullptr);
    }
    group.WritePendingHeaders();
    group.Close();
}

void MakeField()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const QString data = CField::DataRoot();
    const QString folders[] = {data + "/C/F/North", data + "/C/F", data + "/C", data};
    for (int i = 0; i < 4; ++i)
        WritePointGroup(folders[i], 2500, i * 2500);
    QDir().mkpath(folders[0] + "/Spring");
    QFile(folders[0] + "/5.00000E52.00000N10H.pos").open(QIODevice::WriteOnly);
    // Stored swaths: the field's Swaths.shp of 1000 lines is written here
    // and read by the same open once the field loads its stored swaths.
}

void BM_OpenFieldWith10000PointFeatures(benchmark::State& state)
{
    Root();
    MakeField();
    CField field;
    int loaded = 0;
    for (auto _ : state) {
        field.Open("C", "F", "North", "Spring");
        loaded = field.GetPointFeatureSet()->GetNumFeatures();
        state.PauseTiming();
        field.Close();
        state.ResumeTiming();
    }
    state.counters["points"] = loaded;
    if (loaded != 10000)
        state.SkipWithError("not every point loaded");
}
BENCHMARK(BM_OpenFieldWith10000PointFeatures)->Unit(benchmark::kMillisecond)->Iterations(10);

CPointFeatureDictionary& Dictionary()
{
    static CPointFeatureDictionary* dictionary = [] {
        const QString file = QString::fromStdString(Root()) + "/pointFeatureDictionary.txt";
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int i = 0; i < 1000; ++i)
            out.write(QString("%1, Point %2, %3, 2, 4, 0, 0\r\n").arg(3000 + i).arg(i).arg(i % 16).toLatin1());
        out.close();
        auto* d = new CPointFeatureDictionary(file);
        d->Read();
        return d;
    }();
    return *dictionary;
}

// One fix against one point: name and radii of the id the dictionary holds last.
void BM_PointAlarmLookupIn1000Entries(benchmark::State& state)
{
    CPointFeatureDictionary& dictionary = Dictionary();
    QString name;
    double alarm = 0;
    double warning = 0;
    for (auto _ : state) {
        dictionary.GetAttributes(3999, name, alarm, warning);
        benchmark::DoNotOptimize(alarm);
        benchmark::DoNotOptimize(warning);
    }
}
BENCHMARK(BM_PointAlarmLookupIn1000Entries)->Unit(benchmark::kMicrosecond);

// One fix against every point of a field of 1000 points: the distance and
// the radii of each point's id.
void BM_PointAlarmsOfOneFixAgainst1000Points(benchmark::State& state)
{
    CPointFeatureDictionary& dictionary = Dictionary();
    FPL_ltp_clear_origin();
    CPosition origin;
    origin.SetLLA(kOriginLat, kOriginLon, 10.0, true);
    std::vector<CPointFeature> points(1000);
    for (int i = 0; i < 1000; ++i) {
        CPosition p;
        p.SetENU((i % 40) * 10.0, (i / 40) * 10.0, 0.0);
        points[static_cast<std::size_t>(i)].SetId(3000 + (i * 7) % 1000);
        points[static_cast<std::size_t>(i)].AddPoint(p);
    }
    CPosition fix;
    fix.SetENU(123.0, 77.0, 0.0);
    for (auto _ : state) {
        int alarms = 0;
        for (const CPointFeature& f : points) {
            const double d = fix.DistanceTo(f.GetPoint(0));
            const double warning = dictionary.GetWarningRadius(f.GetIdOrUnset());
            if (d < warning)
                ++alarms;
        }
        benchmark::DoNotOptimize(alarms);
    }
}
BENCHMARK(BM_PointAlarmsOfOneFixAgainst1000Points)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
