// Product-control manager speed.
//   RowBurst: the master's 214 row states (one message each) through the
//     manager's row records to the receiver of its row events, delivered on
//     the receiving thread; the counter gives the events a burst.
//   SectionUpdate/N: one fix through the manager (speed, distance, section
//     control) for four liquid channels, each switched over its own layer,
//     the store holding N strips (20 m by 12 m, laid pass by pass) and the
//     vehicle driving north across the covered field.
//   RowBurstToThePanels: the same burst, as the manager posts it, through the
//     run pages to the row displays and their one repaint each (the
//     counters give the repaints a burst).
#include "KeltoRowPages.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PDControl/RowStatusDisplay.h"
#include "utilities/Configuration.h"
#include <QWidget>
#include <benchmark/benchmark.h>
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Implement.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/PDControl/Kelto.h"
#include "utilities/ProgramLog.h"

#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>

namespace {

// Strips in one west-to-east row of the laid field. Patch puts strip n in column n % 200 and row n
// / 200, so 1000 strips make 5 rows (100 m northward) and 50000 make 250 rows (5 km).
const int kColumns = 200;

// Time here moves by being read: the first call gives 100, the next 200, whatever the wall clock
// says. It is separate from the manager's own time source in SectionUpdate, which moves 100 once
// per fix.
class CStepClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now += 100; }

private:
    qint64 m_now = 0;
};

class CRowReceiver : public QObject
{
public:
    std::atomic<int> rows{0};

protected:
    void customEvent(QEvent* event) override
    {
        // Other events are passed over, because RowBurst waits for an exact number of row events
        // and a stray one would end its wait early.
        if (KeltoEventNumber(event->type()) == eKeltoRowData)
            rows.fetch_add(1, std::memory_order_relaxed);
    }
};

// Two edge pairs, 20 m apart, make one closed strip. For n = 201 the column and row are both 1, so
// the strip runs from 6 to 18 m east and from 20 to 40 m north.
CCoveragePolygon* Patch(int n)
{
    auto* strip = new CCoveragePolygon();
    const double east = (n % kColumns) * 12.0;
    const double north = (n / kColumns) * 20.0;
    for (int k = 0; k < 2; ++k) {
        SCoverageEdgePair p{};
        p.m_CentreEast = east;
        p.m_CentreNorth = north + 20.0 * k;
        p.m_LeftEast = east - 6.0;
        p.m_LeftNorth = p.m_CentreNorth;
        p.m_RightEast = east + 6.0;
        p.m_RightNorth = p.m_CentreNorth;
        strip->AddPair(p, false);
    }
    return strip;
}

void RowBurst(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    g_Dispatcher.AddThreadUser();
    // Declared outside the inner block so that it outlives the manager that holds its pointer; the
    // block also ends the manager before the dispatcher's thread user is removed.
    CRowReceiver receiver;
    {
        CKelto kelto(nullptr, [] { return std::int64_t(0); });
        kelto.SetEventReceiver(&receiver);
        std::int64_t bursts = 0;
        for (auto _ : state) {
            // The target builds on the running total, which is never reset: after one full burst
            // of 214 the next waits for 428.
            const int target = receiver.rows.load() + CKelto::kRowCount;
            // Rows count from 1 in these messages, and each row sends its own value, from 0x2002
            // for row 1 to 0x20D7 for row 214.
            for (int r = 1; r <= CKelto::kRowCount; ++r)
                kelto.HandleProcessData(
                    SProcessDataMessage(SProcessDataMessage::eValue, 3, r, 0xE300, 0x00002001u + static_cast<unsigned>(r)));
            // The spin limit keeps a lost event from hanging the run; the burst is then counted
            // short and events_a_burst falls below 214.
            for (int spin = 0; receiver.rows.load() < target && spin < 100000; ++spin)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            ++bursts;
        }
        kelto.SetEventReceiver(nullptr);
        state.counters["events_a_burst"] = bursts ? double(receiver.rows.load()) / double(bursts) : 0.0;
    }
    g_Dispatcher.RemoveThreadUser(5000);
}
// Wall time counts the waiting in the event loop, which the main thread's CPU time would leave
// out.
BENCHMARK(RowBurst)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SectionUpdate(benchmark::State& state)
{
    CProgramLog::SetLogLevel(-1);
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    CSectionSwitchController::SetBoundarySwitchQuery([] { return false; });
    CImplement implement;
    implement.setSectionCount(12);
    // Twelve sections of 1 m give the 12 m width of one strip.
    for (int i = 0; i < 12; ++i)
        implement.setSectionWidth(i, 1.0);
    // The lambda holds a reference to a local, so the source has to be cleared before this
    // function returns.
    COperationsManager::SetImplementSource([&implement] { return &implement; });
    const int count = static_cast<int>(state.range(0));
    CCoverageStore store;
    for (int i = 0; i < count; ++i)
        store.Add(Patch(i));
    std::int64_t now = 0;
    CKelto kelto(nullptr, [&now] { return now; });
    CStepClock clock;
    kelto.SetSystemModel(8);
    for (int ch = 0; ch < 4; ++ch) {
        kelto.SetChannelMaterial(ch, CMaterial(CMaterial::eLiquid));
        kelto.SetChannelSectionCount(ch, 12);
        kelto.RegisterChannelLayer(ch);
    }
    kelto.ApplyImplement(&implement);
    kelto.SetSectionClock(&clock);
    kelto.SetCoverageStore(&store);
    kelto.SetFieldOpenQuery([] { return true; });
    // 1000 strips give 100 m. The division is whole, so fewer than 200 strips would give 0 and
    // send the vehicle back to the start after every fix.
    const double length = (count / kColumns) * 20.0;
    double north = 0.0;
    for (auto _ : state) {
        SGPSData fix;
        // This is 1203 m east, 3 m off the centre of column 100 (1194 to 1206 m), so a 12 m span
        // about the line also reaches into column 101.
        fix.m_Position.SetENU(kColumns * 6.0 + 3.0, north, 0.0);
        fix.m_Heading = 0.0;
        fix.m_Speed = 10.0;
        fix.m_GPSQuality = 2;
        now += 100;
        kelto.NewPosition(fix);
        // 0.28 m in each 100 ms step is about 10 km/h, in keeping with the speed given in the fix.
        north += 0.28;
        if (north > length)
            north = 0.0;
    }
    state.SetItemsProcessed(state.iterations());
    COperationsManager::SetImplementSource(nullptr);
    CSectionSwitchController::SetBoundarySwitchQuery(nullptr);
}
BENCHMARK(SectionUpdate)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_RowBurstToThePanels(benchmark::State& state)
{
    CKelto kelto(nullptr, [] { return std::int64_t(0); });
    SKeltoRowPages pages(kelto, CKelto::kRowCount);
    CKeltoRunPage& runPage = pages.runPage;
    CKeltoRowPage& rowPage = pages.rowPage;
    pages.top.show();
    // Lets the first paints after show finish, so they fall before the starting counts taken
    // below.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    CRowStatusDisplay* strip = runPage.GetRowStrip();
    CRowStatusDisplay* bars = rowPage.GetDisplay(0);
    const int stripBefore = strip->GetPaintCount();
    const int barsBefore = bars->GetPaintCount();
    std::uint32_t phase = 0;
    for (auto _ : state) {
        // Shifts the values with every burst, so the displays get changed data: row 0 has 2, 3,
        // then 1 as its first value.
        ++phase;
        for (int row = 0; row < CKelto::kRowCount; ++row) {
            SKeltoRow record;
            record.m_values[0] = 1 + (row + phase) % 3;
            // Splits the rows into four groups, 1 to 4: three of 54 rows and a last one of 52.
            record.m_values[1] = 1 + row / 54;
            record.m_values[4] = (row + phase) % 200;
            CRowDataEvent event(row, record);
            runPage.HandleEvent(&event);
            rowPage.HandleEvent(&event);
        }
        // Painting is left until the whole burst is in, so the repaint requests of all 214 rows
        // can merge. Processing events inside the row loop would measure something else.
        QCoreApplication::processEvents();
    }
    state.counters["strip_paints_per_burst"] =
        benchmark::Counter(strip->GetPaintCount() - stripBefore, benchmark::Counter::kAvgIterations);
    state.counters["bar_paints_per_burst"] =
        benchmark::Counter(bars->GetPaintCount() - barsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RowBurstToThePanels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A settings tree of its own (nothing saved), so the pages find their
    // settings nodes.
    static ConfigItem root("root");
    // The hooks go in before the benchmarks run, since the pages look up their settings while
    // being built.
    ConfigStore::SHooks hooks;
    hooks.root = [] { return &root; };
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
    return RunQtBenchmarks(argc, argv);
}
