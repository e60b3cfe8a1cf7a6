// Prescription speed on a 1500-zone shapefile (1350 wobbly 24-point zones
// about 18 m across on a 20 m pitch, and 150 small zones inside them): its
// import with the nesting, and the four lookups a fix the product control
// makes (channels 0 to 3), along a line driven at 10 m/s with 10 fixes a
// second, and at random jumps over the map.

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <unistd.h>

namespace {

const double kLat = -33.5;
const double kLon = 147.2;
// Degrees per metre at latitude 33.5: a degree of longitude shrinks with the cosine, about 111320
// * 0.834 = 92830 m. Zone() uses both to turn metres from (kLat, kLon) into degrees.
const double kDegLat = 1.0 / 110900.0;
const double kDegLon = 1.0 / 92830.0;
const int kColumns = 45;
const int kRows = 30;

bool AlwaysReady()
{
    return true;
}

// The radius swings between 0.8 and 1.0 of the one given, three waves a turn, with the seed
// shifting the phase. At 9 m it stays within 7.2 to 9 m, so neighbours on the 20 m pitch never
// touch.
C2DPositionVector Zone(double east, double north, double radius, int seed)
{
    C2DPositionVector ring;
    // Clockwise, as shapefiles want outer rings.
    for (int k = 0; k <= 24; ++k) {
        // k % 24 makes point 24 repeat point 0 exactly, which closes the ring; the minus sign
        // makes it run clockwise.
        const double a = -2.0 * M_PI * (k % 24) / 24.0;
        const double r = radius * (0.9 + 0.1 * std::sin(3.0 * a + seed));
        ring.emplace_back(kLon + (east + r * std::cos(a)) * kDegLon, kLat + (north + r * std::sin(a)) * kDegLat);
    }
    return ring;
}

// Writes the shapefile on the first call and returns the same path afterwards. That call also sets
// the card query, log level and Qt message handler for the whole process.
const QString& File()
{
    static QString path = [] {
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        // Rate changes go to the debug channel: not measured here.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        char pattern[] = "/tmp/bench-prescription-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        const QString base = QString::fromLatin1(dir ? dir : "/tmp") + "/zones";
        CDbfFieldDefinitions schema;
        AddDbfFieldDefinition(schema, 0, "rate", 'N', 8, 2);
        CDbfFile table(&schema, false);
        CShapeFileGroup group(5, &table);
        group.Open(base, 3);
        int n = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c, ++n) {
                C2DPositionVector ring = Zone(c * 20.0, r * 20.0, 9.0, n);
                // Large zones get rates 50 to 86 and the small ones 200 to 210, so a rate tells
                // which kind of zone gave it.
                table.SetDouble(0, 50.0 + n % 37);
                group.WriteShape(&ring, true, nullptr);
            }
        }
        for (int i = 0; i < 150; ++i) {
            // Every ninth cell: five a row over 30 rows, the last being 149 * 9 = 1341 of 1350.
            // The small zone shares its cell's centre, and 3 m fits well inside the large one.
            const int cell = i * 9;
            C2DPositionVector ring = Zone((cell % kColumns) * 20.0, (cell / kColumns) * 20.0, 3.0, i);
            table.SetDouble(0, 200.0 + i % 11);
            group.WriteShape(&ring, true, nullptr);
        }
        group.Close();
        return base + ".shp";
    }();
    return path;
}

const std::vector<QStringList>& Columns()
{
    // One list per imported file, with one column name per channel; all four channels read the
    // same column.
    static const std::vector<QStringList> columns = {QStringList() << "rate" << "rate" << "rate" << "rate"};
    return columns;
}

CPrescriptionStore& Store()
{
    static CPrescriptionStore* store = [] {
        // The origin must be the point Zone() measures from, since the fixes are given as metres
        // east and north of it.
        FPL_ltp_set_origin({kLat, kLon, 0.0});
        auto* s = new CPrescriptionStore;
        s->ImportAll(QStringList() << File(), Columns());
        SPrescriptionChoice choice;
        choice.m_LeadTime = 1.0;
        choice.m_Columns = Columns()[0];
        s->ApplyRateChoice(choice);
        return s;
    }();
    return *store;
}

// The product control's four lookups for one fix.
void FourLookups(CPrescriptionStore& store, const SGPSData& fix, double* rates)
{
    // The skip flag is set anew before each lookup, so channel 0 searches with it off even after
    // channel 3 of the previous fix. The rates stay in the caller's array from one fix to the
    // next.
    for (int channel = 0; channel < 4; ++channel) {
        store.SetSkipUnselectedSearch(channel > 0);
        store.GetPrescriptionRate(fix, rates[channel], rates[channel], channel);
    }
}

void BM_PrescriptionImport(benchmark::State& state)
{
    FPL_ltp_set_origin({kLat, kLon, 0.0});
    // Called ahead of the loop so that writing the file is not timed.
    const QString path = File();
    unsigned count = 0;
    for (auto _ : state) {
        CPrescriptionStore store;
        if (!store.ImportAll(QStringList() << path, Columns()))
            state.SkipWithError("import failed");
        count = store.GetPolygonCount();
    }
    state.counters["polygons"] = count;
}
BENCHMARK(BM_PrescriptionImport)->Unit(benchmark::kMillisecond);

void BM_LookupsAlongALine(benchmark::State& state)
{
    File();
    CPrescriptionStore& store = Store();
    // Store() does not look at the import's result, so the count is checked here: 45 * 30 + 150 =
    // 1500.
    if (store.GetPolygonCount() != 1500)
        state.SkipWithError("the map did not import");
    double rates[4] = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    int step = 0;
    for (auto _ : state) {
        // Passes east and back, 1 m a fix, 5 m apart.
        const int along = step % 900;
        // Step 899 ends pass 0 at east 889 and step 900 starts pass 1 at 890, heading back. The
        // route repeats after 120 * 900 = 108000 fixes.
        const int pass = (step / 900) % 120;
        SGPSData fix;
        const double east = pass % 2 ? 890.0 - along : along - 10.0;
        fix.m_Position.SetENU(east, pass * 5.0 - 10.0, 0.0);
        // 36 km/h is 10 m/s, which matches 1 m a fix at 10 fixes a second.
        fix.m_Speed = 36.0;
        fix.m_Heading = pass % 2 ? -M_PI / 2 : M_PI / 2;
        FourLookups(store, fix, rates);
        ++step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupsAlongALine)->Unit(benchmark::kMicrosecond);

void BM_LookupsAtRandomJumps(benchmark::State& state)
{
    File();
    CPrescriptionStore& store = Store();
    // The fixed seed gives the same jumps on every run, and drawing them beforehand keeps the
    // generator out of the timing.
    std::mt19937 random(5);
    // The zones reach from -9 to 889 m east and to 589 m north, so some jumps land outside the
    // map.
    std::uniform_real_distribution<double> east(-30.0, 920.0);
    std::uniform_real_distribution<double> north(-30.0, 620.0);
    std::vector<SGPSData> fixes(4096);
    for (SGPSData& fix : fixes) {
        fix.m_Position.SetENU(east(random), north(random), 0.0);
        fix.m_Speed = 0.0;
        fix.m_Heading = 0.0;
    }
    double rates[4] = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    size_t i = 0;
    for (auto _ : state)
        FourLookups(store, fixes[i++ % fixes.size()], rates);
    // One item is one fix, that is four lookups.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupsAtRandomJumps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
