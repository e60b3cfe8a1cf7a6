// Shapefile speed: appending 10,000 coverage polygons (5-point clockwise
// rectangles along a pass, each with its attribute row, headers patched and
// files flushed after every shape as the coverage log does) and reading them
// back. Where shapelib is installed the same shapes go through
// SHPWriteObject / SHPReadObject (with a DBF row each) in the same run.

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/DbfFile.h"
#include "utilities/ProgramLog.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>
#include <vector>

#ifdef PELVAN_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace {

// Shared by the append and read cases: the readers compare their count with it. It fills 100 rows
// of 100 patches.
const int kShapes = 10000;

bool AlwaysReady()
{
    return true;
}

// The first call makes the folder, installs the card query and sets the log level; later calls
// return the same path. Each benchmark calls it before it touches a file, so this setup is in
// place whichever case runs first.
const QString& Folder()
{
    static QString folder = [] {
        // A writable array, since mkdtemp replaces the X characters in place and returns a pointer
        // into it. The QString copies the path before the array goes out of scope.
        char pattern[] = "/tmp/bench-shape-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        CProgramLog::SetLogLevel(-1);
        return QString::fromLatin1(dir ? dir : "/tmp");
    }();
    return folder;
}

// Coverage patch n: a 12 m x 1.5 m rectangle in degrees, clockwise.
C2DPositionVector Patch(int n)
{
    // The column is n % 100 and the row n / 100, each step one patch wide or high, so neighbours
    // share an edge. Patch 205 is column 5, row 2: x0 = -93.4999325, y0 = 41.250216.
    const double x0 = -93.5 + (n % 100) * 0.0000135, y0 = 41.25 + (n / 100) * 0.000108;
    const double w = 0.0000135, h = 0.000108;
    // The first corner is repeated at the end to close the ring.
    return {C2DPosition(x0, y0), C2DPosition(x0, y0 + h), C2DPosition(x0 + w, y0 + h), C2DPosition(x0 + w, y0),
            C2DPosition(x0, y0)};
}

void Remove(const QString& base)
{
    // A file that doesn't exist only makes QFile::remove return false, so the first run needs no
    // special case.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        QFile::remove(base + QLatin1String(ext));
}

void BM_PelvanAppend(benchmark::State& state)
{
    const QString base = Folder() + QStringLiteral("/pelvan");
    CDbfFieldDefinitions schema;
    AddDbfFieldDefinition(schema, 0, "Swath", 'N', 8, 0);
    for (auto _ : state) {
        // Deleting the old files is kept out of the time. Each iteration starts without them, so
        // the file ends up with kShapes shapes, not a multiple.
        state.PauseTiming();
        Remove(base);
        state.ResumeTiming();
        // The table is declared before the group that holds its address, so it is destroyed after
        // it. The schema outlives both.
        CDbfFile table(&schema, false);
        CShapeFileGroup group(5, &table);
        group.Open(base, 3);
        for (int n = 0; n < kShapes; ++n) {
            C2DPositionVector patch = Patch(n);
            // Set before WriteShape, which is the only write call for the shape and its row.
            // Values cycle from 0 to 199.
            table.SetInt(0, n % 200);
            if (!group.WriteShape(&patch, false, nullptr))
                state.SkipWithError("write failed");
        }
        group.Close();
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_PelvanAppend)->Unit(benchmark::kMillisecond);

// Reads the file left by BM_PelvanAppend, which is registered first. If a filter leaves that case
// out, the count doesn't match and an error is reported.
void BM_PelvanRead(benchmark::State& state)
{
    const QString shp = Folder() + QStringLiteral("/pelvan.shp");
    for (auto _ : state) {
        CShapeFileReader reader(shp);
        int count = 0;
        for (;;) {
            bool isNull = false;
            C2DPositionVector* points = nullptr;
            int n = 0, parts = 0;
            int* starts = nullptr;
            // False ends the loop whatever the reason; the count check below tells a complete read
            // from one that stopped early.
            if (!reader.ReadNextPolyShape(isNull, points, n, starts, parts))
                break;
            benchmark::DoNotOptimize(points->data());
            // The caller owns both results: the points are a single object, the starts an array.
            delete points;
            delete[] starts;
            ++count;
        }
        if (count != kShapes)
            state.SkipWithError("wrong count (run the append first)");
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_PelvanRead)->Unit(benchmark::kMillisecond);

#ifdef PELVAN_HAVE_SHAPELIB
void BM_ShapelibAppend(benchmark::State& state)
{
    const std::string base = (Folder() + QStringLiteral("/shapelib")).toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        Remove(QString::fromStdString(base));
        state.ResumeTiming();
        SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
        DBFHandle dbf = DBFCreate(base.c_str());
        DBFAddField(dbf, "Swath", FTInteger, 8, 0);
        for (int n = 0; n < kShapes; ++n) {
            const C2DPositionVector patch = Patch(n);
            // Shapelib takes x and y as separate arrays, so this conversion is part of its
            // measured time.
            double x[5], y[5];
            for (int i = 0; i < 5; ++i) {
                x[i] = patch[static_cast<std::size_t>(i)].GetX();
                y[i] = patch[static_cast<std::size_t>(i)].GetY();
            }
            SHPObject* obj = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
            // An index of -1 appends. The returned id is also the DBF record number, which keeps
            // row and shape paired.
            const int id = SHPWriteObject(shp, -1, obj);
            SHPDestroyObject(obj);
            DBFWriteIntegerAttribute(dbf, id, 0, n % 200);
        }
        SHPClose(shp);
        DBFClose(dbf);
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_ShapelibAppend)->Unit(benchmark::kMillisecond);

void BM_ShapelibRead(benchmark::State& state)
{
    // Opens the file of BM_PelvanAppend, not the one shapelib wrote, so both readers are timed on
    // the same data.
    const std::string base = (Folder() + QStringLiteral("/pelvan")).toStdString();
    for (auto _ : state) {
        SHPHandle shp = SHPOpen(base.c_str(), "rb");
        int count = 0;
        // A failed open leaves the count at 0, which the check below reports.
        if (shp) {
            int entities = 0;
            SHPGetInfo(shp, &entities, nullptr, nullptr, nullptr);
            for (int i = 0; i < entities; ++i) {
                SHPObject* obj = SHPReadObject(shp, i);
                if (obj) {
                    benchmark::DoNotOptimize(obj->padfX);
                    ++count;
                }
                // Called for a null object too, which SHPDestroyObject accepts.
                SHPDestroyObject(obj);
            }
            SHPClose(shp);
        }
        if (count != kShapes)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_ShapelibRead)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
