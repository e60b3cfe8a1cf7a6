// Swath transfer: start records, sections and the window of sections that
// follows the vehicle along long curves and rings, and callbacks that may
// call back into the library.
#include "libs/fpl/FPL.h"
#include "libs/fpl/guidance/FPLSwathTransfer.h"
#include "GuidanceFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using fpltest::FillSwath;

// Record of what the library sent, in arrival order. Several tests compare that order, since the
// section around the vehicle has to come before its neighbours.
struct Received
{
    std::vector<FPL_NewSwathData> starts;
    std::vector<FPL_NewSectionData> sections;
    std::vector<FPL_NewPivotData> pivots;
};
// Global because the callbacks are plain functions that receive only the record, with no argument
// through which a fixture could be passed.
Received g_rx;

// Each handler copies the record instead of keeping the pointer, so a test can look at it after
// the library call has returned.
void OnStart(const FPL_NewSwathData* d) { g_rx.starts.push_back(*d); }
void OnSection(const FPL_NewSectionData* d) { g_rx.sections.push_back(*d); }
void OnPivot(const FPL_NewPivotData* d) { g_rx.pivots.push_back(*d); }

// Points far enough apart that every one is told from its neighbours after
// the round trip through geodetic coordinates.
std::vector<ENUPoint> Curve(int count)
{
    std::vector<ENUPoint> pts;
    // East grows by 3.0 per point, so neighbours are at least 3.0 apart, far beyond the 0.01
    // within which IndexOf accepts a match, and no two points share an index.
    for (int i = 0; i < count; ++i)
        pts.push_back({3.0 * i, 40.0 * std::sin(i * 0.05), 0.0});
    return pts;
}

// Tests fill the swath tables directly and steer with FPL_SetSegmentHint instead of driving a
// vehicle, then compare what arrived in g_rx with the expected section starts.
class SwathTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_Init();
        // g_rx outlives a single test, so records left by the previous one must go before sizes
        // are compared.
        g_rx = Received{};
    }

    // Common setup for a pattern. The origin set here is also what IndexOf and the position checks
    // rely on to turn geodetic points back into local ones. It registers the recording callbacks,
    // so a test that wants others must register them after this call.
    void Use(unsigned pattern)
    {
        ASSERT_EQ(FPL_SetPattern(pattern), static_cast<short>(pattern));
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 0.0);
        FPL_ltp_set_origin({52.0, 5.0, 0.0});
        FPL_SetSwathCallbacks(-12344, &OnStart, &OnSection, &OnPivot);
    }

    // Index of the swath point an LLA point came from (-1 if none is near).
    int IndexOf(const FPL_Swath* s, const LLAPoint& p) const
    {
        // Searches from the front and returns the first point within 0.01 horizontally; height is
        // not compared.
        const ENUPoint e = FPL_ltp_lla_to_enu(p);
        for (int i = 0; i < s->PointCount; ++i) {
            if (std::hypot(e.east - s->pPoint[i].east, e.north - s->pPoint[i].north) < 0.01)
                return i;
        }
        return -1;
    }

    // Indexes of a section's points; a ring's closing point counts as 0.
    std::vector<int> Indexes(const FPL_Swath* s, const FPL_NewSectionData& d, bool ring = false) const
    {
        std::vector<int> out;
        for (int j = 0; j < d.sectionCount; ++j) {
            // A point that matches nothing is kept as -1, so it shows up as a mismatch instead of
            // shortening the list.
            int i = IndexOf(s, d.points[j]);
            if (ring && i == s->PointCount - 1)
                i = 0;
            out.push_back(i);
        }
        return out;
    }

    // Start indexes in the order the sections arrived since g_rx.sections was last cleared. Tests
    // clear that list between steps to see only what the last step sent.
    std::vector<int> Starts() const
    {
        std::vector<int> out;
        for (const auto& s : g_rx.sections)
            out.push_back(s.startIndex);
        return out;
    }

    // Every section must hold consecutive swath points from its start index.
    void ExpectSectionsConsistent(const FPL_Swath* s, bool ring, int number = 1) const
    {
        // Number of distinct points. A ring stores its first point again at the end, so 31 stored
        // points give m = 30, and that is also the pointCount its sections must carry.
        const int m = ring ? s->PointCount - 1 : s->PointCount;
        for (const auto& d : g_rx.sections) {
            EXPECT_EQ(d.swathNumber, number);
            // Both bounds are asserted before Indexes walks the points, so a bad count ends the
            // check instead of driving the reads.
            ASSERT_GE(d.sectionCount, 1);
            ASSERT_LE(d.sectionCount, kFPLSectionPoints);
            EXPECT_EQ(d.pointCount, m);
            const std::vector<int> idx = Indexes(s, d, ring);
            // The modulo matters only for rings: with m = 30, entry 3 of the section starting at
            // 27 must be point 30 % 30 = 0.
            for (int j = 0; j < d.sectionCount; ++j)
                EXPECT_EQ(idx[j], (d.startIndex + j) % m) << "section at " << d.startIndex << " entry " << j;
        }
    }

    FPL_Swath* Curve100()
    {
        Use(ePTRN_EQUIDISTANT_CURVES);
        // The table is centred on swath number 0, so number n lives at kFPLMainSwathIndexOfZero +
        // n and negative numbers lie below the centre.
        FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(FillSwath(s, Curve(100)));
        return s;
    }
};

TEST_F(SwathTransfer, ShortSwathsGoOverAsOneSection)
{
    struct Case
    {
        unsigned pattern;
        FPL_SwathId id;
        // Points stored in the swath, as opposed to count below, which is how many the start
        // record announces. They differ for a straight line, where five stored points go over as
        // the two end points, 0 and 4.
        int points;
        int shape;
        int count;
        // Expected swath indexes of the points in the single section.
        std::vector<int> sectionIdx;
    };
    const std::vector<Case> cases = {
        {2, {1, eSwathMain}, 5, eTransferShapeLine, 2, {0, 4}},
        {ePTRN_EQUIDISTANT_CURVES, {1, eSwathCurvedMain}, 9, eTransferShapeCurve, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {ePTRN_EQUIDISTANT_CURVES, {-2, eSwathCurvedMain}, 2, eTransferShapeCurve, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The cases share one test, so the record is emptied here for the size checks of 1 to hold
        // in each round.
        g_rx = Received{};
        Use(c.pattern);
        FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + c.id.number];
        ASSERT_TRUE(FillSwath(s, Curve(c.points)));
        FPL_SendSwath(&c.id);
        ASSERT_EQ(g_rx.starts.size(), 1u);
        EXPECT_EQ(g_rx.starts[0].swathNumber, c.id.number);
        EXPECT_EQ(g_rx.starts[0].shape, c.shape);
        EXPECT_EQ(g_rx.starts[0].pointCount, c.count);
        EXPECT_EQ(IndexOf(s, g_rx.starts[0].firstPoint), 0);
        EXPECT_EQ(IndexOf(s, g_rx.starts[0].lastPoint), c.points - 1);
        ASSERT_EQ(g_rx.sections.size(), 1u);
        EXPECT_EQ(g_rx.sections[0].startIndex, 0);
        EXPECT_EQ(g_rx.sections[0].swathNumber, c.id.number);
        EXPECT_EQ(Indexes(s, g_rx.sections[0]), c.sectionIdx);
        // Asked again for the swath already started: nothing new.
        FPL_SendSwath(&c.id);
        EXPECT_EQ(g_rx.starts.size(), 1u);
        EXPECT_EQ(g_rx.sections.size(), 1u);
    }
}

TEST_F(SwathTransfer, TenPointCurveOpensAWindow)
{
    Use(ePTRN_EQUIDISTANT_CURVES);
    FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
    // One point more than fits in a section of nine: the first section takes points 0 to 8 and a
    // second one carries point 9 alone. With the vehicle at 0 there is nothing behind to send.
    ASSERT_TRUE(FillSwath(s, Curve(10)));
    FPL_SetSegmentHint(0);
    const FPL_SwathId id{1, eSwathCurvedMain};
    FPL_SendSwath(&id);
    ASSERT_EQ(g_rx.starts.size(), 1u);
    EXPECT_EQ(g_rx.starts[0].pointCount, 10);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 9}));
    ASSERT_EQ(g_rx.sections.size(), 2u);
    EXPECT_EQ(g_rx.sections[0].sectionCount, 9);
    EXPECT_EQ(g_rx.sections[1].sectionCount, 1);
    ExpectSectionsConsistent(s, false);
}

TEST_F(SwathTransfer, WindowRestartsAndSlidesWithTheVehicle)
{
    FPL_Swath* s = Curve100();
    const FPL_SwathId id{1, eSwathCurvedMain};
    // The vehicle's section begins four points before the hint, 50 - 4 = 46, and holds 46 to 54.
    // Its neighbours start nine points either side, at 37 and 55.
    FPL_SetSegmentHint(50);
    FPL_SendSwath(&id);
    ASSERT_EQ(g_rx.starts.size(), 1u);
    // The vehicle's section first, then the one behind it, then ahead.
    EXPECT_EQ(Starts(), (std::vector<int>{46, 37, 55}));
    FPL_SwathTransferState st = FPL_GetSwathTransferState();
    // The window covers only the vehicle's own section: windowStart is its first point and
    // windowEnd the first point after it. The neighbours already sent lie outside these bounds.
    EXPECT_EQ(st.windowStart, 46);
    EXPECT_EQ(st.windowEnd, 55);

    // Inside the window nothing is sent.
    g_rx.sections.clear();
    // 54 is the last index before windowEnd, so this checks the upper edge of the range in which
    // nothing is sent.
    FPL_SetSegmentHint(54);
    FPL_UpdateSwathSections(&id);
    EXPECT_TRUE(g_rx.sections.empty());

    // 56 lies in the section starting at 55, which the consumer already has. The window moves onto
    // it and only the next one ahead, 55 + 9 = 64, is new.
    FPL_SetSegmentHint(56);
    FPL_UpdateSwathSections(&id);
    EXPECT_EQ(Starts(), (std::vector<int>{64}));
    st = FPL_GetSwathTransferState();
    EXPECT_EQ(st.windowStart, 55);
    EXPECT_EQ(st.windowEnd, 64);

    // Back: the window slides one section back.
    g_rx.sections.clear();
    // 54 is just below windowStart, now 55. Section 37 goes over again although it was sent at the
    // beginning: a slide sends the new outer neighbour without regard to earlier sections.
    FPL_SetSegmentHint(54);
    FPL_UpdateSwathSections(&id);
    EXPECT_EQ(Starts(), (std::vector<int>{37}));
    st = FPL_GetSwathTransferState();
    EXPECT_EQ(st.windowStart, 46);
    EXPECT_EQ(st.windowEnd, 55);
    g_rx.sections.clear();
    // Another step back: 44 is below 46, so the window becomes 37 to 46 and the section behind it,
    // 28, is sent.
    FPL_SetSegmentHint(44);
    FPL_UpdateSwathSections(&id);
    EXPECT_EQ(Starts(), (std::vector<int>{28}));
    st = FPL_GetSwathTransferState();
    EXPECT_EQ(st.windowStart, 37);
    EXPECT_EQ(st.windowEnd, 46);

    // A jump far past the window restarts it around the vehicle.
    g_rx.sections.clear();
    // The window is at 37 to 46, so 80 is not in the adjoining section and a slide by one would
    // not reach it. Three sections are sent afresh from 80 - 4 = 76.
    FPL_SetSegmentHint(80);
    FPL_UpdateSwathSections(&id);
    EXPECT_EQ(Starts(), (std::vector<int>{76, 67, 85}));
    st = FPL_GetSwathTransferState();
    EXPECT_EQ(st.windowStart, 76);
    EXPECT_EQ(st.windowEnd, 85);
    EXPECT_EQ(g_rx.starts.size(), 1u); // the same swath: no new start
    ExpectSectionsConsistent(s, false);
}

TEST_F(SwathTransfer, WindowAtTheEndsOfACurve)
{
    FPL_Swath* s = Curve100();
    const FPL_SwathId id{1, eSwathCurvedMain};
    // Starting four points before the hint would give 94 and run past the end, so the start is
    // pulled back to 100 - 9 = 91, which keeps the section at its full nine points.
    FPL_SetSegmentHint(98);
    FPL_SendSwath(&id);
    // The last section ends on the last point; nothing lies beyond it.
    EXPECT_EQ(Starts(), (std::vector<int>{91, 82}));
    EXPECT_EQ(g_rx.sections[0].sectionCount, 9);
    EXPECT_EQ(FPL_GetSwathTransferState().windowEnd, 100);
    ExpectSectionsConsistent(s, false);

    // Registering the callbacks again makes the library forget which swath it had started. Without
    // this, FPL_SendSwath for the same id would send nothing.
    FPL_SetSwathCallbacks(-12344, &OnStart, &OnSection, &OnPivot);
    g_rx = Received{};
    // 2 - 4 would be negative, so the first section starts at 0 and none is sent behind it.
    FPL_SetSegmentHint(2);
    FPL_SendSwath(&id);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 9}));
    EXPECT_EQ(FPL_GetSwathTransferState().windowStart, 0);
}

// Driving the whole curve forward and back again, the consumer always holds
// the section the vehicle is in and the points either side of it.
TEST_F(SwathTransfer, ConsumerAlwaysHoldsTheVehiclesSection)
{
    FPL_Swath* s = Curve100();
    const FPL_SwathId id{1, eSwathCurvedMain};
    // Collects the indexes received so far and is not trimmed as the window moves, so the check is
    // that a point arrived by the time it was needed.
    std::set<int> held;
    auto drive = [&](int k) {
        FPL_SetSegmentHint(static_cast<short>(k));
        FPL_UpdateSwathSections(&id);
        for (const auto& d : g_rx.sections)
            for (int j = 0; j < d.sectionCount; ++j)
                held.insert(d.startIndex + j);
        // Segment k runs from point k to k + 1; one more point is wanted on each side, limited to
        // the curve. For k = 0 that is 0 to 2, for k = 98 it is 97 to 99.
        for (int i = std::max(0, k - 1); i <= std::min(99, k + 2); ++i)
            EXPECT_TRUE(held.count(i)) << "point " << i << " missing with the vehicle at " << k;
    };
    FPL_SetSegmentHint(0);
    FPL_UpdateSwathSections(&id); // not started yet: starts it
    ASSERT_EQ(g_rx.starts.size(), 1u);
    // 100 points make 99 segments, so 98 is the last valid position.
    for (int k = 0; k < 99; ++k)
        drive(k);
    // Starting afresh at the far end, then back down.
    held.clear();
    // The sections must be emptied along with held, because drive inserts the whole list each time
    // and would put the points of the forward run back.
    g_rx.sections.clear();
    FPL_SetSwathCallbacks(-12344, &OnStart, &OnSection, &OnPivot);
    FPL_SetSegmentHint(98);
    FPL_SendSwath(&id);
    for (int k = 98; k >= 0; --k)
        drive(k);
    ExpectSectionsConsistent(s, false);
}

TEST_F(SwathTransfer, RingSectionsWrapAround)
{
    Use(2);
    FPL_Swath* s = &_fpl_HeadlandSwath[0];
    ASSERT_TRUE(FillSwath(s, fpltest::ClockwiseCircle({0, 0, 0}, 60.0, 30))); // 31 points, 30 distinct
    const FPL_SwathId id{1, eSwathHeadland};
    FPL_SetSegmentHint(10);
    FPL_SendSwath(&id);
    ASSERT_EQ(g_rx.starts.size(), 1u);
    EXPECT_EQ(g_rx.starts[0].shape, eTransferShapeRing);
    EXPECT_EQ(g_rx.starts[0].pointCount, 30);
    // 10 - 4 = 6 for the vehicle's section; the one behind would start at 6 - 9 = -3, which wraps
    // to 27 on 30 points; the one ahead starts at 15.
    EXPECT_EQ(Starts(), (std::vector<int>{6, 27, 15}));

    // A section asked for by index is sent even though the same one has already gone over, hence
    // four records.
    FPL_SendSwathSection(&id, 27);
    ASSERT_EQ(g_rx.sections.size(), 4u);
    EXPECT_EQ(g_rx.sections.back().startIndex, 27);
    EXPECT_EQ(Indexes(s, g_rx.sections.back(), true), (std::vector<int>{27, 28, 29, 0, 1, 2, 3, 4, 5}));

    // Two laps: across the seam the window keeps sliding forward.
    std::set<int> held;
    for (int lap = 0; lap < 2; ++lap) {
        for (int k = 0; k < 30; ++k) {
            FPL_SetSegmentHint(static_cast<short>(k));
            FPL_UpdateSwathSections(&id);
            for (const auto& d : g_rx.sections)
                for (int j = 0; j < d.sectionCount; ++j)
                    held.insert((d.startIndex + j) % 30);
            EXPECT_TRUE(held.count(k) && held.count((k + 1) % 30)) << "vehicle at " << k;
            // The bounds must be wrapped into 0 to 29 too, not grow with the laps; windowEnd can
            // therefore be smaller than windowStart across the seam.
            const FPL_SwathTransferState st = FPL_GetSwathTransferState();
            EXPECT_TRUE(st.windowStart >= 0 && st.windowStart < 30 && st.windowEnd >= 0 && st.windowEnd < 30);
        }
    }
    ExpectSectionsConsistent(s, true);
    EXPECT_EQ(g_rx.starts.size(), 1u);
}

TEST_F(SwathTransfer, SmallRingIsOneSection)
{
    Use(2);
    FPL_Swath* s = &_fpl_HeadlandSwath[0];
    // Seven stored points, six distinct: the closing point is left out of both the announced count
    // and the section.
    ASSERT_TRUE(FillSwath(s, fpltest::ClockwiseCircle({0, 0, 0}, 60.0, 6)));
    const FPL_SwathId id{1, eSwathHeadland};
    FPL_SendSwath(&id);
    ASSERT_EQ(g_rx.sections.size(), 1u);
    EXPECT_EQ(g_rx.starts[0].pointCount, 6);
    EXPECT_EQ(Indexes(s, g_rx.sections[0], true), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SwathTransfer, NoSwathSendsTheVehiclePosition)
{
    Use(ePTRN_EQUIDISTANT_CURVES);
    const FPL_SwathId none = kFPLNullSwathId;
    FPL_SendSwath(&none);
    EXPECT_TRUE(g_rx.starts.empty()); // no vehicle position yet

    FPL_VehicleFix fix;
    fix.position = FPL_ltp_enu_to_lla({12.0, 34.0, 0.0});
    fix.heading = 0.0;
    fix.speed = 5.0;
    // The local position is left null, so the vehicle position checked below has to come from the
    // geodetic one.
    fix.local = kFPLNullENU;
    fix._enu_Nature = eDirectPos;
    FPL_SetTimeOfDay(100.0f);
    ASSERT_TRUE(FPL_UpdateVehicleState(&fix));
    const ENUPoint v = FPL_GetVehiclePosition();
    ASSERT_FALSE(FPL_PointIsNull(&v));
    FPL_SendSwath(&none);
    FPL_SendSwath(&none);
    // Two requests give two starts: without a swath, a repeated request is answered again with the
    // current position, unlike one for a swath already started.
    ASSERT_EQ(g_rx.starts.size(), 2u);
    for (const auto& st : g_rx.starts) {
        EXPECT_EQ(st.swathNumber, 0);
        EXPECT_EQ(st.shape, eTransferShapeNone);
        EXPECT_EQ(st.pointCount, 2);
        const ENUPoint first = FPL_ltp_lla_to_enu(st.firstPoint);
        const ENUPoint last = FPL_ltp_lla_to_enu(st.lastPoint);
        EXPECT_NEAR(v.east, 12.0, 1e-3);
        EXPECT_NEAR(first.east, v.east, 1e-3);
        EXPECT_NEAR(first.north, v.north, 1e-3);
        EXPECT_NEAR(last.east, v.east, 1e-3);
        EXPECT_NEAR(last.north, v.north, 1e-3);
    }
    EXPECT_TRUE(g_rx.sections.empty());
    // An update, by contrast, sends nothing when there is no swath.
    FPL_UpdateSwathSections(&none);
    EXPECT_EQ(g_rx.starts.size(), 2u);
}

TEST_F(SwathTransfer, FreeFormStartsAgainOnEveryRequest)
{
    Use(ePTRN_FREEFORM);
    FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
    ASSERT_TRUE(FillSwath(s, Curve(5)));
    const FPL_SwathId id{1, eSwathCurvedMain};
    FPL_SendSwath(&id);
    FPL_SendSwath(&id);
    // The same id twice gives two starts and two sections here, where the other curve pattern
    // would stay silent the second time.
    EXPECT_EQ(g_rx.starts.size(), 2u);
    EXPECT_EQ(g_rx.sections.size(), 2u);
}

TEST_F(SwathTransfer, PivotGoesOverAsOneRecord)
{
    Use(ePTRN_PIVOT_ACB_AUTO);
    // The pivot is described by its centre, radius and point A alone; no swath points are filled
    // in for this pattern.
    _fpl_Pivot.Centre = {0.0, 0.0, 0.0};
    _fpl_Pivot.Radius = 100.0;
    _fpl_Field.PointA = {0.0, 100.0, 0.0};
    const FPL_SwathId id{1, eSwathCurvedMain};
    FPL_SendSwath(&id);
    ASSERT_EQ(g_rx.pivots.size(), 1u);
    EXPECT_TRUE(g_rx.starts.empty());
    EXPECT_TRUE(g_rx.sections.empty());
    const FPL_NewPivotData& p = g_rx.pivots[0];
    EXPECT_EQ(p.value, 3);
    EXPECT_DOUBLE_EQ(p.radius, 100.0);
    const ENUPoint c = FPL_ltp_lla_to_enu(p.centre);
    const ENUPoint a = FPL_ltp_lla_to_enu(p.pointA);
    const ENUPoint d = FPL_ltp_lla_to_enu(p.directionPoint);
    EXPECT_NEAR(c.east, 0.0, 1e-3);
    EXPECT_NEAR(c.north, 0.0, 1e-3);
    EXPECT_NEAR(a.north, 100.0, 1e-3);
    // A lies north of the centre: clockwise the circle runs east from it.
    EXPECT_NEAR(d.east, 1.0, 1e-3);
    // The point lies one unit along the tangent at A, not on the circle: at 1.0 east the circle is
    // at about 99.995 north, which the 1e-3 tolerance would reject.
    EXPECT_NEAR(d.north, 100.0, 1e-3);
    // The transfer state holds a marker in place of the swath number, 1, that was asked for.
    EXPECT_EQ(FPL_GetSwathTransferState().lastNumber, kFPLTransferPivotSent);
    // The window never runs for a pivot.
    FPL_UpdateSwathSections(&id);
    EXPECT_TRUE(g_rx.sections.empty());
}

// Callbacks that ask the library for something, on their own thread and
// from a worker they wait for, as a consumer handing the data to another
// thread would. With the lock still held the worker could not get it; the
// wait is bounded so a regression fails instead of hanging.
struct Reentry
{
    int calls = 0;
    int lockedInside = 0;
    int workerTimedOut = 0;
    std::vector<std::thread> workers; // joined once the library call is back
};
// The counters run on through the whole test, so the expected number of calls is a running total.
Reentry g_re;

void CallBack()
{
    ++g_re.calls;
    // Counted instead of asserted, so that the callback goes on and the test reports the result at
    // the end.
    if (FPL_IsLocked() || FPL_LockHeldByAnyThread())
        ++g_re.lockedInside;
    // On this thread: a locking library function.
    FPL_GetSwath({1, eSwathCurvedMain});
    // Shared ownership, because after a timeout this function returns while the worker is still
    // waiting for the lock. A promise on this stack would be gone when the worker sets it.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> done = started->get_future();
    g_re.workers.emplace_back([started] {
        FPL_Lock();
        FPL_Unlock();
        started->set_value();
    });
    if (done.wait_for(std::chrono::milliseconds(3000)) != std::future_status::ready)
        ++g_re.workerTimedOut;
}

// Must run after the library call has returned, not inside the callback: if the lock were held
// during the callback, joining there would never end.
void JoinWorkers()
{
    for (auto& w : g_re.workers)
        w.join();
    // Joined threads have to be dropped, since the next call would otherwise join them a second
    // time and throw.
    g_re.workers.clear();
}
void ReStart(const FPL_NewSwathData*) { CallBack(); }
void ReSection(const FPL_NewSectionData*) { CallBack(); }
void RePivot(const FPL_NewPivotData*) { CallBack(); }

TEST_F(SwathTransfer, CallbacksMayCallBackIntoTheLibrary)
{
    FPL_Swath* s = Curve100();
    (void)s;
    FPL_SetSwathCallbacks(-12344, &ReStart, &ReSection, &RePivot);
    const FPL_SwathId id{1, eSwathCurvedMain};
    FPL_SetSegmentHint(50);
    FPL_SendSwath(&id); // start and three window sections
    JoinWorkers();
    // Leaves the window of 46 to 55, so exactly one further section is sent and the total becomes
    // five; the explicit request for section 0 makes six.
    FPL_SetSegmentHint(56);
    FPL_UpdateSwathSections(&id); // slide
    JoinWorkers();
    FPL_SendSwathSection(&id, 0);
    JoinWorkers();
    EXPECT_EQ(g_re.calls, 6);

    Use(ePTRN_PIVOT_ACB_AUTO);
    // Use has just put the recording callbacks back, so these must be registered again or the
    // pivot call would not be counted.
    FPL_SetSwathCallbacks(-12344, &ReStart, &ReSection, &RePivot);
    _fpl_Pivot.Centre = {0.0, 0.0, 0.0};
    _fpl_Pivot.Radius = 100.0;
    _fpl_Field.PointA = {0.0, 100.0, 0.0};
    FPL_SendSwath(&id);
    JoinWorkers();
    EXPECT_EQ(g_re.calls, 7);
    EXPECT_EQ(g_re.lockedInside, 0);
    EXPECT_EQ(g_re.workerTimedOut, 0);
    EXPECT_FALSE(FPL_LockHeldByAnyThread());
}

TEST_F(SwathTransfer, MissingSwathsAndPointersSendNothing)
{
    Use(ePTRN_EQUIDISTANT_CURVES);
    const FPL_SwathId absent{7, eSwathHeadland}; // the pattern has no headlands
    FPL_SendSwath(&absent);
    FPL_UpdateSwathSections(&absent);
    FPL_SendSwathSection(&absent, 0);
    FPL_SendSwath(nullptr);
    FPL_UpdateSwathSections(nullptr);
    FPL_SendSwathSection(nullptr, 0);
    FPL_NewSwathData d{};
    // Each pointer is tested as null on its own, with the other one valid.
    FPL_SendSwathStart(nullptr, &d);
    FPL_SendSwathStart(&absent, nullptr);
    EXPECT_TRUE(g_rx.starts.empty());
    EXPECT_TRUE(g_rx.sections.empty());

    // A one-point swath is no swath to send; a boundary has no shape.
    FPL_Swath* s = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
    ASSERT_TRUE(FillSwath(s, Curve(1)));
    const FPL_SwathId one{1, eSwathCurvedMain};
    FPL_SendSwath(&one);
    EXPECT_TRUE(g_rx.starts.empty());
    // Twenty points are plenty for a transfer, so what stops this one is the swath type and not
    // its length.
    ASSERT_TRUE(FillSwath(&_fpl_BoundarySwath, Curve(20)));
    const FPL_SwathId boundary{1, eSwathBoundary};
    FPL_SendSwath(&boundary);
    EXPECT_TRUE(g_rx.starts.empty());
    EXPECT_TRUE(g_rx.sections.empty());
}

} // namespace
