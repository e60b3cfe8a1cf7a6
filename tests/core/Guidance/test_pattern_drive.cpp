// A scripted drive over a 400 x 200 m field at a swath width of 12 m: the
// guidance thread and the generation thread work together as on the bus
// (every message one publishes reaches the other on the next step), the
// operator defines an A-B line, then a curve, then a pivot, and drives
// pass after pass. The current swath must change as the vehicle turns onto
// the next pass and never in mid-pass.
//
// The expected pass comes from outside the library: the fixes go through
// CartConvert (geographiclib-tools) into local coordinates of their own;
// the A-B pass is the signed offset from the line in swath widths, the
// curve pass the nearest of the offset curves that python3-shapely draws,
// the pivot pass the distance from the centre in swath widths.

#include "PatternTestSupport.h"

#include "../../libs/fpl/ToolRunner.h"

#include <QTemporaryFile>

#include <deque>
#include <set>
#include <map>
#include <sstream>

using namespace PatternTest;

namespace {

const char* const kPython = "/usr/bin/python3";
const int kTurning = -9999;

struct SPlanned
{
    ENUPoint local; // the test's plan (made into latitude/longitude by the library's plane)
    double heading;
    int pass;       // kTurning while turning
    bool middle;    // far enough from the pass ends to be judged
};

class PatternDriveTest : public PatternFixture
{
protected:
    void SetUp() override
    {
        PatternFixture::SetUp();
        if (!fpltest::ToolAvailable("CartConvert"))
            GTEST_SKIP() << "CartConvert (geographiclib-tools) is not installed";
        std::string version;
        if (!fpltest::RunTool({kPython, "-c", "import shapely"}, &version))
            GTEST_SKIP() << "python3-shapely is not installed";
        g_pPreferences->m_steerline.Set(false);
        g_pPreferences->m_globalSettingsUnits.Set(0);
        // The guidance thread without a manager: the test's generation
        // thread is the only one.
        m_guidance = std::make_unique<CGuidanceThread>(nullptr, 10);
        m_guidance->SetPublisher([this](const SThreadedMessagePtr& m) { m_bus.push_back(m); });
        MakeThread();
        m_thread->SetPublisher([this](const SThreadedMessagePtr& m) { m_bus.push_back(m); });
        for (int state : {eNoField, eCreatingField, eFieldDefined})
            Deliver(GuidanceTest::State(state));
    }
    void TearDown() override
    {
        m_guidance.reset();
        PatternFixture::TearDown();
    }

    void Deliver(const SThreadedMessagePtr& m)
    {
        m_guidance->Handle(m);
        m_thread->Handle(m);
    }
    // Everything published so far reaches both threads.
    void Flush()
    {
        for (int round = 0; round < 4 && !m_bus.empty(); ++round) {
            std::deque<SThreadedMessagePtr> now;
            now.swap(m_bus);
            for (const auto& m : now)
                Deliver(m);
        }
    }
    // One fix: the guidance thread computes, the generation thread selects.
    FPL_SwathId Drive(const ENUPoint& p, double heading)
    {
        SGPSData fix = GuidanceTest::FixAt(p.east, p.north, 0.0, heading, 7.2, 4, 1, m_seconds += 1.0);
        m_guidance->Handle(GuidanceTest::Fix(fix));
        m_guidance->DoTask();
        Flush();
        m_thread->DoTask();
        Flush();
        return FPL_GetCurrentSwath();
    }
    void Press(int command, const ENUPoint& p)
    {
        const CPosition at = Local(p.east, p.north);
        Deliver(std::make_shared<SIO2PosMessage>(command, at, at));
        Flush();
    }

    // Local coordinates of the planned points by CartConvert.
    std::vector<ENUPoint> CartConvertLocal(const std::vector<ENUPoint>& plan)
    {
        QTemporaryFile input;
        EXPECT_TRUE(input.open());
        std::ostringstream text;
        text.precision(15);
        for (const ENUPoint& p : plan) {
            const LLAPoint lla = Local(p.east, p.north).GetLLA();
            text << lla.latitude << ' ' << lla.longitude << ' ' << lla.altitude << '\n';
        }
        input.write(text.str().c_str());
        input.flush();
        std::ostringstream origin;
        origin.precision(15);
        std::string out;
        EXPECT_TRUE(fpltest::RunTool({"CartConvert", "-l", std::to_string(kOrigin.latitude),
                                      std::to_string(kOrigin.longitude), std::to_string(kOrigin.altitude),
                                      "-p", "6", "--input-file", input.fileName().toStdString()},
                                     &out));
        const std::vector<double> v = fpltest::ParseNumbers(out);
        std::vector<ENUPoint> local;
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            local.push_back({v[i], v[i + 1], v[i + 2]});
        EXPECT_EQ(local.size(), plan.size());
        return local;
    }

    // Drives the plan; for every judged fix the pass the oracle gives and
    // the swath the thread made current.
    void DriveAndCheck(const std::vector<SPlanned>& plan, const std::vector<int>& oracle, const char* what)
    {
        ASSERT_EQ(plan.size(), oracle.size());
        std::map<int, std::set<int>> swathsOfPass; // pass -> current swath numbers seen mid-pass
        std::map<int, int> oracleOfPass;
        for (size_t i = 0; i < plan.size(); ++i) {
            const FPL_SwathId id = Drive(plan[i].local, plan[i].heading);
            if (plan[i].pass == kTurning || !plan[i].middle)
                continue;
            ASSERT_NE(id.kind, eSwathNone) << what << " fix " << i;
            swathsOfPass[plan[i].pass].insert(id.number);
            auto known = oracleOfPass.find(plan[i].pass);
            if (known == oracleOfPass.end())
                oracleOfPass[plan[i].pass] = oracle[i];
            else
                EXPECT_EQ(known->second, oracle[i]) << what << ": the plan keeps one pass";
        }
        ASSERT_GE(swathsOfPass.size(), 4u) << what << ": " << plan.size() << " fixes";
        int offset = 0;
        bool first = true;
        int previous = 0;
        for (const auto& pass : swathsOfPass) {
            SCOPED_TRACE(std::string(what) + " pass " + std::to_string(pass.first));
            ASSERT_EQ(pass.second.size(), 1u) << "the swath changed in mid-pass: " << ::testing::PrintToString(pass.second);
            const int swath = *pass.second.begin();
            const int expected = oracleOfPass[pass.first];
            if (first) {
                offset = swath - expected; // the library's numbering of the first pass
                first = false;
            } else {
                EXPECT_NE(swath, previous) << "a new pass has a new swath";
            }
            EXPECT_EQ(swath - expected, offset) << "swath " << swath << ", oracle " << expected;
            previous = swath;
        }
    }

    std::unique_ptr<CGuidanceThread> m_guidance;
    std::deque<SThreadedMessagePtr> m_bus;
};

// Passes along a family of lines: pass k is the base path moved k widths
// to the right, driven up and down in turn, with a half-circle turn beyond
// each end. base(t) gives the point and heading at t in [0, 1].
template <class Base>
std::vector<SPlanned> Passes(Base base, int first, int count, double spacing, double margin)
{
    std::vector<SPlanned> plan;
    const int steps = 100;
    for (int k = first; k < first + count; ++k) {
        const bool up = (k - first) % 2 == 0;
        for (int s = 0; s <= steps; ++s) {
            const double t = up ? double(s) / steps : 1.0 - double(s) / steps;
            ENUPoint p;
            double h;
            base(t, p, h);
            const double offset = k * spacing;
            ENUPoint q = {p.east + offset * std::cos(h), p.north - offset * std::sin(h), 0.0};
            plan.push_back({q, up ? h : h + kFPLPi, k, t > margin && t < 1.0 - margin});
        }
        // The turn: a half circle of half a width onto the next pass.
        ENUPoint end;
        double h;
        base(up ? 1.0 : 0.0, end, h);
        const double heading = up ? h : h + kFPLPi;
        const double mid = (k + 0.5) * spacing;
        const ENUPoint centre = {end.east + mid * std::cos(h), end.north - mid * std::sin(h), 0.0};
        // Turning right after an up pass, left after a down pass: the
        // vehicle goes round the centre from the end of pass k to pass k + 1.
        const double r = spacing / 2.0;
        for (int s = 1; s < 8; ++s) {
            const double turned = kFPLPi * s / 8.0;
            const double course = up ? heading + turned : heading - turned;
            const double fromCentre = up ? course - kFPLHalfPi : course + kFPLHalfPi;
            ENUPoint q = {centre.east + r * std::sin(fromCentre), centre.north + r * std::cos(fromCentre), 0.0};
            plan.push_back({q, course, kTurning, false});
        }
    }
    return plan;
}

std::vector<ENUPoint> LocalsOf(const std::vector<SPlanned>& plan)
{
    std::vector<ENUPoint> out;
    for (const SPlanned& p : plan)
        out.push_back(p.local);
    return out;
}

TEST_F(PatternDriveTest, TheCurrentSwathChangesOnTheTurnsNeverInMidPass)
{
    // --- the A-B line: A at (6, 0), B 60 m north, passes 12 m apart.
    g_pPreferences->m_pattern.Set(0);
    Deliver(Event(eOpPatternParallel));
    Drive({6.0, 0.0, 0.0}, 0.0);
    Press(eCmdPointA, {6.0, 0.0, 0.0});
    for (int n = 2; n <= 60; n += 2)
        Drive({6.0, double(n), 0.0}, 0.0);
    Press(eCmdPointB, {6.0, 60.0, 0.0});
    ASSERT_EQ(m_store.stored.size(), 1u) << m_root.logText();
    const auto line = [](double t, ENUPoint& p, double& h) {
        p = {6.0, 200.0 * t, 0.0};
        h = 0.0;
    };
    std::vector<SPlanned> plan = Passes(line, 0, 6, kWidth, 0.1);
    {
        const std::vector<ENUPoint> local = CartConvertLocal(LocalsOf(plan));
        const std::vector<ENUPoint> ab = CartConvertLocal({{6.0, 0.0, 0.0}, {6.0, 60.0, 0.0}});
        ASSERT_EQ(ab.size(), 2u);
        const double he = ab[1].east - ab[0].east, hn = ab[1].north - ab[0].north, len = std::hypot(he, hn);
        std::vector<int> oracle;
        for (const ENUPoint& p : local) {
            // Signed offset, positive to the right of A to B.
            const double offset = ((p.east - ab[0].east) * hn - (p.north - ab[0].north) * he) / len;
            oracle.push_back(static_cast<int>(std::lround(offset / kWidth)));
        }
        DriveAndCheck(plan, oracle, "A-B");
    }

    // --- a curve: recorded from A to B along a gentle bend.
    g_pPreferences->m_pattern.Set(1);
    Deliver(Event(eOpPatternCurves));
    const auto bend = [](double t, ENUPoint& p, double& h) {
        const double y = 200.0 * t;
        p = {150.0 + 15.0 * std::sin(kFPLPi * t), y, 0.0};
        h = std::atan2(15.0 * kFPLPi / 200.0 * std::cos(kFPLPi * t), 1.0);
    };
    {
        ENUPoint p;
        double h;
        bend(0.0, p, h);
        Drive(p, h);
        Press(eCmdPointA, p);
        Deliver(Command(eCmdRecordOn));
        for (int s = 1; s <= 100; ++s) {
            bend(s / 100.0, p, h);
            Drive(p, h);
        }
        Press(eCmdPointB, p);
    }
    ASSERT_EQ(m_store.stored.size(), 2u) << m_root.logText();
    plan = Passes(bend, 0, 6, kWidth, 0.1);
    {
        std::vector<ENUPoint> baseLocal;
        for (const CPosition& q : m_store.stored.back().lineData)
            baseLocal.push_back(q.GetENU());
        const std::vector<ENUPoint> base = CartConvertLocal(baseLocal);
        const std::vector<ENUPoint> local = CartConvertLocal(LocalsOf(plan));
        std::ostringstream script;
        script.precision(12);
        script << "from shapely.geometry import LineString, Point\n"
               << "base = LineString([";
        for (const ENUPoint& q : base)
            script << "(" << q.east << "," << q.north << "),";
        script << "])\ncurves = {0: base}\n"
               << "for k in range(1, 9):\n"
               << "    curves[k] = base.parallel_offset(k * " << kWidth << ", 'right', join_style=2)\n"
               << "    curves[-k] = base.parallel_offset(k * " << kWidth << ", 'left', join_style=2)\n"
               << "for x, y in [";
        for (const ENUPoint& q : local)
            script << "(" << q.east << "," << q.north << "),";
        script << "]:\n    p = Point(x, y)\n"
               << "    print(min(curves, key=lambda k: curves[k].distance(p)))\n";
        std::string out;
        ASSERT_TRUE(fpltest::RunTool({kPython, "-c", script.str()}, &out)) << out;
        std::vector<int> oracle;
        for (double v : fpltest::ParseNumbers(out))
            oracle.push_back(static_cast<int>(v));
        DriveAndCheck(plan, oracle, "curve");
    }

    // --- a pivot: the outer tower rut recorded over 60 degrees of a 300 m
    // circle about (200, -150), then passes on the circles inside it.
    g_pPreferences->m_pattern.Set(2);
    Deliver(Event(eOpPatternPivot));
    const ENUPoint centre = {200.0, -150.0, 0.0};
    const double r0 = 300.0;
    const auto ring = [&](double t, ENUPoint& p, double& h) {
        // Clockwise from 300 to 60 degrees of bearing seen from the centre.
        const double bearing = (-60.0 + 120.0 * t) * kFPLPi / 180.0;
        p = {centre.east + r0 * std::sin(bearing), centre.north + r0 * std::cos(bearing), 0.0};
        h = bearing + kFPLHalfPi;
    };
    {
        ENUPoint p;
        double h;
        ring(0.0, p, h);
        Drive(p, h);
        Press(eCmdPointA, p);
        Deliver(Command(eCmdRecordOn));
        for (int s = 1; s <= 100; ++s) {
            ring(s / 100.0, p, h);
            Drive(p, h);
        }
        Press(eCmdPointB, p);
    }
    ASSERT_EQ(m_store.stored.size(), 3u) << m_root.logText();
    // Passes inside the rut: a pass k widths to the right of a clockwise
    // circle lies k widths nearer the centre... so drive them to the left.
    plan = Passes(ring, -5, 5, kWidth, 0.1);
    {
        const std::vector<ENUPoint> local = CartConvertLocal(LocalsOf(plan));
        const std::vector<ENUPoint> c = CartConvertLocal({centre});
        std::vector<int> oracle;
        for (const ENUPoint& p : local)
            oracle.push_back(static_cast<int>(std::lround((std::hypot(p.east - c[0].east, p.north - c[0].north) - r0) / kWidth)));
        DriveAndCheck(plan, oracle, "pivot");
    }
}

} // namespace
