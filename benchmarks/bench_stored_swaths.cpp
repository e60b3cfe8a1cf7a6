// The stored swaths of a field: the full load of a Swaths.shp of 1000 lines
// (straight lines and 60-point curves) at field open, the same load with
// the table lost (every line rescued, the table rebuilt), a targeted load
// of the last line, and storing one more line into the 1000.

#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <unistd.h>

namespace {

// Root() installs this as the card-ready query, so the answer is yes whatever the state of the
// mount.
bool AlwaysReady()
{
    return true;
}

const double kLat = 36.5;
const double kLon = -97.25;
const double kMetresPerDegree = 111319.49;

// The static's initialiser runs on the first call only; later calls just return the path.
// BENCHMARK_MAIN leaves no place for setup, so every benchmark calls this before it touches a
// field path.
const std::string& Root()
{
    static std::string root = [] {
        // mkdtemp writes the final name into this array, so it must be writable. The result points
        // into it too, which is why a std::string copy is returned.
        char pattern[] = "/tmp/bench-swaths-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        Platform::SetRoot(dir ? dir : "/tmp");
        // The field tree lies on the (host) data card.
        Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        InitDbfFieldDefinitions();
        return std::string(dir ? dir : "/tmp");
    }();
    return root;
}

// Must name the same client, farm and field as the Open("C", "F", "North", ...) calls, or the
// benchmarks would load a different folder from the one MakeSwaths fills.
QString FieldFolder()
{
    return CField::DataRoot() + "/C/F/North";
}

C2DPosition At(double east, double north)
{
    return C2DPosition(kLon + east / (kMetresPerDegree * std::cos(kLat * M_PI / 180.0)),
                       kLat + north / kMetresPerDegree);
}

void MakeSwaths(int lines)
{
    QDir().mkpath(FieldFolder() + "/Spring");
    // Starts from no files, so lines stored or tables rebuilt by an earlier benchmark do not count
    // in this one.
    for (const char* e : {".shp", ".shx", ".dbf", ".dbf_org"})
        QFile::remove(FieldFolder() + "/Swaths" + e);
    CSwathDbfFile table;
    CShapeFileGroup group(eShapePolyLine, &table);
    group.Open(FieldFolder() + "/Swaths", CShapeFileGroup::eRead | CShapeFileGroup::eWrite);
    for (int i = 0; i < lines; ++i) {
        // Odd lines are curves: 1000 lines give 500 straight ones of 2 points and 500 curves of
        // 60, 31,000 points in all.
        const bool curve = i % 2 == 1;
        C2DPositionVector points;
        if (curve) {
            for (int p = 0; p < 60; ++p)
                points.push_back(At(3.0 * i + 5.0 * std::sin(p / 10.0), p * 5.0));
        } else {
            points = {At(3.0 * i, 0.0), At(3.0 * i, 300.0)};
        }
        // One record buffer serves all lines, so it is emptied and filled anew before each
        // WriteShape.
        table.ClearRecordBuffer();
        table.SetFeatureDate(QDateTime::currentDateTime());
        table.SetFeatureTime(QDateTime::currentDateTime());
        table.SetVersion("5.20");
        table.SetId(curve ? 1 : 0);
        table.SetName(QString("Line %1").arg(i + 1));
        table.SetLength(300.0);
        table.SetDist1(0.0);
        table.SetDist2(0.0);
        group.WriteShape(&points, true, nullptr);
    }
    group.WritePendingHeaders();
    group.Close();
}

void BM_LoadSwathsOf1000Lines(benchmark::State& state)
{
    Root();
    MakeSwaths(1000);
    CField field;
    field.Open("C", "F", "North", "Spring");
    for (auto _ : state) {
        field.LoadSwaths(QString(), -1);
        benchmark::DoNotOptimize(field.GetSwathList().size());
    }
    // Read after the last of many loads, so it also shows whether a reload replaces the list or
    // adds to it.
    state.counters["listed"] = static_cast<double>(field.GetSwathList().size());
    field.Close();
}
BENCHMARK(BM_LoadSwathsOf1000Lines)->Unit(benchmark::kMillisecond);

void BM_RescueSwathsOf1000Lines(benchmark::State& state)
{
    Root();
    MakeSwaths(1000);
    CField field;
    field.Open("C", "F", "North", "Spring");
    for (auto _ : state) {
        state.PauseTiming();
        // The load rebuilds the table, so it has to go before every pass; otherwise only the first
        // would measure a rescue.
        QFile::remove(FieldFolder() + "/Swaths.dbf");
        state.ResumeTiming();
        field.LoadSwaths(QString(), -1);
    }
    state.counters["listed"] = static_cast<double>(field.GetSwathList().size());
    field.Close();
}
BENCHMARK(BM_RescueSwathsOf1000Lines)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TargetedLoadOfTheLastOf1000Lines(benchmark::State& state)
{
    Root();
    MakeSwaths(1000);
    CField field;
    field.Open("C", "F", "North", "Spring");
    field.LoadSwaths(QString(), -1);
    // 999 for a full list; an empty one gives -1, and the counter then shows 0.
    const int last = static_cast<int>(field.GetSwathList().size()) - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(field.SelectSwath(last));
    state.counters["listed"] = static_cast<double>(last + 1);
    field.Close();
}
BENCHMARK(BM_TargetedLoadOfTheLastOf1000Lines)->Unit(benchmark::kMillisecond);

void BM_StoreSwathInto1000Lines(benchmark::State& state)
{
    Root();
    MakeSwaths(1000);
    CField field;
    field.Open("C", "F", "North", "Spring");
    field.LoadSwaths(QString(), -1);
    SSwathLine line;
    for (int p = 0; p < 2; ++p) {
        CPosition position;
        // About 223 m long and 895 m west of the origin, clear of the generated lines, which run
        // east from it.
        position.SetLLA(kLat + p * 0.002, kLon - 0.01, 300.0, false);
        line.lineData.push_back(position);
    }
    for (auto _ : state) {
        QString name;
        benchmark::DoNotOptimize(field.StoreSwath(line, name, true, 0));
    }
    field.Close();
}
// Stores add to the same field, so the fixed count limits how far it grows past 1000 lines during
// the measurement.
BENCHMARK(BM_StoreSwathInto1000Lines)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
BENCHMARK_MAIN();
