// Swath management speed on the GUI thread: opening the form on a field
// with 1000 stored swaths and 1000 line features (list, line feature
// groups, the three value fields), and shifting a curve of 2600 points
// (the part that holds the guidance path library's lock).

#include "QtBenchmarkMain.h"

#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "libs/fpl/FPL.h"
#include "platform/Card.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "plugins/Mapping/SwathSetup.h"
#include "utilities/ProgramLog.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kLat = 40.1;
constexpr double kLon = -88.2;

bool AlwaysReady()
{
    return true;
}

void SetUpRoot()
{
    char pattern[] = "/tmp/bench-swath-forms-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    Platform::SetRoot(dir ? dir : "/tmp");
    Platform::Shell::ResetHostState();
    Platform::Card::ResetHostState();
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    FieldFiles::SetCardReadyQuery(&AlwaysReady);
    CProgramLog::SetLogLevel(-1);
    InitDbfFieldDefinitions();
    FPL_Init();
    FPL_SetImplementGeometry(10.0, 0.0, 0.0, 10.0);
    FPL_ltp_set_origin(LLAPoint{kLat, kLon, 0.0});
}

CPosition At(double east, double north)
{
    CPosition p;
    p.SetENU(east, north, 0.0);
    p.UpdateLLA();
    return p;
}

// The field with its Swaths.shp of 1000 lines and 1000 line features of
// 20 types, opened once for the run.
CField& Field()
{
    static CField* field = [] {
        auto* f = new CField;
        const QString folder = CField::DataRoot() + "/C/F/North";
        QDir().mkpath(folder + "/E");
        f->Open("C", "F", "North", "E");
        // Opening a field sets up the plane afresh.
        FPL_ltp_set_origin(LLAPoint{kLat, kLon, 0.0});
        f->SetFieldOrigin(At(0.0, 0.0));
        for (int i = 0; i < 1000; ++i) {
            SSwathLine line;
            line.lineData = {At(10.0 * i, 0.0), At(10.0 * i, 500.0)};
            QString name = QString("Line %1").arg(i);
            f->StoreSwath(line, name, i == 500, eSwathKind_AB);
        }
        for (int i = 0; i < 1000; ++i)
            f->GetLineFeatureSet()->AddFeature(new CLineFeature(1000 + (i * 7) % 20, At(i, i)));
        return f;
    }();
    return *field;
}

void BM_OpenSwathManagement(benchmark::State& state)
{
    CField& field = Field();
    for (auto _ : state) {
        CSwathSetup form(&field);
        benchmark::DoNotOptimize(form.GetActiveSwath());
    }
    state.counters["swaths"] = static_cast<double>(field.GetSwathList().size());
}
BENCHMARK(BM_OpenSwathManagement)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ShiftCurveOf2600Points(benchmark::State& state)
{
    // The field's plane, as while the form runs.
    Field();
    std::vector<CPosition> curve;
    curve.reserve(2600);
    for (int i = 0; i < 2600; ++i)
        curve.push_back(At(30.0 * std::sin(i / 200.0), 2.0 * i));
    std::vector<CPosition> shifted;
    for (auto _ : state) {
        double d = 23.0;
        const short result = CSwathSetup::ShiftPoints(curve, d, true, shifted);
        benchmark::DoNotOptimize(result);
    }
    state.counters["points"] = static_cast<double>(shifted.size());
    double d = 23.0;
    state.counters["result"] = CSwathSetup::ShiftPoints(curve, d, true, shifted);
}
BENCHMARK(BM_ShiftCurveOf2600Points)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, &SetUpRoot);
}
