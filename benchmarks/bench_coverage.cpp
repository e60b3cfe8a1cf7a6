// Coverage recording speed.
//   PerFix/N: one fix handed to a layer of 8 zones whose store already
//     holds N polygons (strips close every 20 m into the store; no card).
//   QueryView: the polygons of a view over 50,000 stored ones, page by page.
//   CardBytesPerHour: 10 minutes at 10 Hz and 5 m/s with 8 zones written to
//     the coverage shapefile; the counter is the bytes of an hour (x 6).

#include "core/Field/Files/CardReady.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cmath>
#include <unistd.h>
#include <vector>

namespace {

// Installed by Prepare as the card query, so that code asking for a card is told yes on a machine
// without one.
bool AlwaysReady()
{
    return true;
}

// The benchmark library may call a benchmark function several times. The static initialiser makes
// the setup run on the first call only.
void Prepare()
{
    static bool done = [] {
        CProgramLog::SetLogLevel(-1);
        FieldFiles::SetCardReadyQuery(&AlwaysReady);
        // Set before any fix is made, because the fixes are given as east, north, up offsets and
        // need an origin.
        FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
        return true;
    }();
    (void)done;
}

// Rectangle n of a grid with 200 columns, 12 m wide and 20 m long. Patch 401 has its centre line
// at east 12 and runs from north 40 to 60. Neighbours share an edge and do not overlap.
CCoveragePolygon* Patch(int n)
{
    CCoveragePolygon* strip = new CCoveragePolygon();
    const double east = (n % 200) * 12.0;
    const double north = (n / 200) * 20.0;
    // Two edge pairs, at the south and the north end, are enough for a straight strip.
    for (int k = 0; k < 2; ++k) {
        SCoverageEdgePair p;
        p.m_CentreEast = east;
        p.m_CentreNorth = north + 20.0 * k;
        p.m_CentreUp = 0.0;
        p.m_LeftEast = east - 6.0;
        p.m_LeftNorth = p.m_CentreNorth;
        p.m_RightEast = east + 6.0;
        p.m_RightNorth = p.m_CentreNorth;
        strip->AddPair(p, false);
    }
    return strip;
}

// 15 sections of 1 m with every other one on: 8 zones.
void EightZones(CImplement& implement, CSectionLayout& layout)
{
    implement.setSectionCount(15);
    implement.setApplicationWidth(15.0);
    layout.SetSectionCount(15);
    for (int i = 0; i < 15; ++i)
        layout.SetSectionWidth(i, 1.0);
    // 0x5555 sets bits 0, 2, 4 up to 14. No two neighbouring sections are on, so each of the eight
    // forms a zone of its own.
    layout.SetSectionOnMask(0x5555);
}

// A fix at east -500, far west of the patches, whose leftmost edge is at -6, so driving does not
// cover stored ground. Heading 0 agrees with callers that increase north.
SGPSData Fix(double north)
{
    SGPSData fix;
    fix.m_Position.SetENU(-500.0, north, 0.0);
    fix.m_Heading = 0.0;
    fix.m_GPSQuality = 2;
    return fix;
}

void PerFix(benchmark::State& state)
{
    Prepare();
    // The event access is shared by all layers. An empty one makes sure that no event folder set
    // elsewhere is used here.
    CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
    CImplement implement;
    CSectionLayout layout;
    EightZones(implement, layout);
    CCoverageLayer layer;
    layer.SetIndex(0);
    layer.SetSource(&layout);
    layer.SetImplement(&implement);
    layer.LoadAllExistingCoverage(); // no event: no file
    // Filling the store is untimed. N is the size at the start: with 8 zones closing every 20 m,
    // which is 40 fixes, about 8 polygons join it per 40 fixes.
    for (int i = 0; i < state.range(0); ++i)
        layer.GetCoverageStore()->Add(Patch(i));
    double north = 0.0;
    for (auto _ : state) {
        layer.OnFix(Fix(north));
        north += 0.5;
        // Reached after some 80,000 fixes. The strips are closed before north jumps back to 0, so
        // that no strip spans the jump, and the closing is kept out of the time.
        if (north > 40000.0) {
            state.PauseTiming();
            layer.CloseStrips();
            north = 0.0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PerFix)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void QueryView(benchmark::State& state)
{
    CCoverageStore store;
    for (int i = 0; i < 50000; ++i)
        store.Add(Patch(i));
    CBoundingRect view;
    // The patches span east -6 to 2394 and north 0 to 5000 (250 rows of 20 m), so this view takes
    // in all 50,000 of them.
    view.Extend(-10, -10);
    view.Extend(2400, 5000 * 20);
    std::vector<CCoveragePolygon*> page(1024);
    int found = 0;
    for (auto _ : state) {
        // Query reads and advances this position, so it must start at 0 for each pass. At 1024 a
        // page, 50,000 polygons need at least 49 calls.
        int resume = 0;
        found = 0;
        while (resume < store.GetCount()) {
            const int n = store.Query(view, page.data(), 1024, &resume);
            // Ends the pass on an empty page even if the position has not reached the count.
            if (n == 0)
                break;
            found += n;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["polygons"] = found;
}
BENCHMARK(QueryView)->Unit(benchmark::kMillisecond);

void CardBytesPerHour(benchmark::State& state)
{
    Prepare();
    char pattern[] = "/tmp/bench-coverage-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    const QString folder = QString::fromLatin1(dir ? dir : "/tmp");
    CCoverageLayer::SEventAccess access;
    // The folder is captured by value, since the hook is stored outside this function.
    access.eventFolder = [folder] { return folder; };
    CCoverageLayer::SetEventAccess(access);
    qint64 bytes = 0;
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        CImplement implement;
        CSectionLayout layout;
        EightZones(implement, layout);
        CCoverageLayer layer;
        layer.SetIndex(0);
        layer.SetSource(&layout);
        layer.SetImplement(&implement);
        layer.LoadAllExistingCoverage();
        // 10 minutes at 10 Hz, 0.5 m a fix, with a gentle curve.
        for (int i = 0; i < 6000; ++i) {
            SGPSData fix = Fix(i * 0.5);
            // Replaces only the position; heading and quality stay as Fix set them. The angle
            // grows to about 3 radians, so the track swings out to 30 m east and comes back to
            // about 4 m over 3 km.
            fix.m_Position.SetENU(30.0 * std::sin(i * 0.0005), i * 0.5, 0.0);
            layer.OnFix(fix);
        }
        // Closes the strips still open at the end, so that they count in the file sizes read next.
        layer.CloseStrips();
        bytes = 0;
        for (const char* ext : {".shp", ".shx", ".dbf"})
            bytes += QFileInfo(QDir(folder).filePath(QString("Coverage") + ext)).size();
    }
    state.counters["bytes_per_hour"] = static_cast<double>(bytes * 6);
    QDir(folder).removeRecursively();
    // Takes the hook out again, as it outlives this function and would keep naming the removed
    // folder.
    CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
}
BENCHMARK(CardBytesPerHour)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
