// Receiver logs that lose their fix, from the sentence parser on: the demo
// drive (five epochs a second, GGA VTG RMC, 3 s without a fix on the third
// pass) and a recorded log of the shared data that loses its fix. A lost
// fix is no fix: no position is published with a time it was not measured
// at, the next fix is 3.2 s after the last one, not 0.2 s, and the coverage
// recording driven fix by fix paints the ground driven meanwhile instead of
// ending its strips at a "jump". Each fix carries the course and speed of
// its own epoch's VTG and the receiver's date.

#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/PortClock.h"
#include "core/Receiver/NMEASentenceParser.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "NmeaLogText.h"
#include "ReceiverTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

class CStillClock : public IPortClock
{
public:
    qint64 NowMs() override { return now; }
    void SleepMs(int ms) override { now += ms; }
    qint64 now = 1000;
};

class CFixes : public INMEAParserListener
{
public:
    void OnGGAFix(const SGPSData& fix) override { fixes.push_back(fix); }
    void OnZDA(int) override {}
    std::vector<SGPSData> fixes;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every fix the parser publishes for the log, fed in blocks of 256 bytes,
// on a port clock that moves 10 ms a block.
std::vector<SGPSData> Parse(const std::string& log)
{
    CStillClock clock;
    SetPortClock(&clock);
    CNMEASentenceParser parser;
    CFixes got;
    parser.SetListener(&got);
    parser.SetPurpose(1);
    ReceiverTest::FeedInBlocks(
        log,
        [&](const char* data, int count) {
            parser.Feed(data, count);
            clock.now += 10;
            parser.ReleaseOverdue();
        },
        [] { return 256; });
    clock.now += CNMEASentenceParser::kVTGWaitMs;
    parser.ReleaseOverdue();
    SetPortClock(nullptr);
    return got.fixes;
}

bool Valid(const SGPSData& fix)
{
    return fix.m_NMEAQuality != kNMEAQualityInvalid && !fix.m_Position.IsNull();
}

// Metres between two fixes (a plane at their latitude: well under a
// millimetre off over a few metres).
double Metres(const SGPSData& a, const SGPSData& b)
{
    const LLAPoint p = a.m_Position.GetLLA(), q = b.m_Position.GetLLA();
    const double north = (q.latitude - p.latitude) * kPi / 180.0 * 6366000.0;
    const double east = (q.longitude - p.longitude) * kPi / 180.0 * 6389000.0 * std::cos(p.latitude * kPi / 180.0);
    return std::hypot(east, north);
}

// The lost fixes hold the last fix's position and time; the fixes around a
// loss are as far apart in time as the loss lasted. Returns the intervals
// across losses.
std::vector<double> CheckLosses(const std::vector<SGPSData>& fixes)
{
    std::vector<double> across;
    const SGPSData* last = nullptr;
    bool lost = false;
    for (std::size_t k = 0; k < fixes.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "fix " << k << " at " << fixes[k].m_Time);
        const SGPSData& fix = fixes[k];
        if (!Valid(fix)) {
            lost = true;
            if (last && !fix.m_Position.IsNull()) {
                EXPECT_EQ(fix.m_Position.GetLLA().latitude, last->m_Position.GetLLA().latitude);
                EXPECT_DOUBLE_EQ(fix.m_Time, last->m_Time) << "a position goes with the time it was measured at";
            }
            continue;
        }
        if (last && lost)
            across.push_back(fix.m_Time - last->m_Time);
        lost = false;
        last = &fix;
    }
    return across;
}

TEST(NMEALostFix, TheDemoDrivesLossOfFixIsThreeSecondsOfTravelNotAJump)
{
    const std::string log = ReadFile(PELVAN_DEMO_DRIVE);
    ASSERT_FALSE(log.empty()) << PELVAN_DEMO_DRIVE;
    const std::vector<SGPSData> fixes = Parse(log);
    ASSERT_GT(fixes.size(), 3000u);
    const std::vector<double> across = CheckLosses(fixes);
    ASSERT_EQ(across.size(), 1u) << "one loss of fix";
    EXPECT_NEAR(across[0], 3.2, 1e-6);

    // Between any two fixes the vehicle drives at its own speed (8 to 12
    // km/h): 9.6 m in 0.2 s would be 173 km/h.
    const SGPSData* last = nullptr;
    double farthest = 0.0;
    for (const SGPSData& fix : fixes) {
        if (!Valid(fix))
            continue;
        if (last) {
            const double dt = fix.m_Time - last->m_Time;
            ASSERT_GT(dt, 0.0);
            const double kmh = Metres(*last, fix) / dt * 3.6;
            EXPECT_LT(kmh, 12.5) << "at " << fix.m_Time;
            farthest = std::max(farthest, Metres(*last, fix));
        }
        last = &fix;
    }
    EXPECT_GT(farthest, 8.0) << "the 3 s loss lies between two fixes";
}

// Each fix carries its own epoch's VTG (the demo drive sends it after the
// GGA: from the third epoch on, once the order is learned), and the date
// of the drive's RMC, 15 March 2026.
TEST(NMEALostFix, EachFixOfTheDemoDriveCarriesTheVTGOfItsEpochAndTheReceiversDate)
{
    const std::string log = ReadFile(PELVAN_DEMO_DRIVE);
    ASSERT_FALSE(log.empty());
    // The VTG after each GGA of the file, as text.
    struct SEpoch {
        double course = -1.0, kmh = -1.0;
    };
    std::vector<SEpoch> epochs;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 6, "$GNGGA") == 0)
            epochs.emplace_back();
        if (line.compare(0, 6, "$GNVTG") == 0 && !epochs.empty()) {
            const std::vector<std::string> f = NmeaLogText::SplitFields(line);
            if (!f[1].empty()) {
                epochs.back().course = std::atof(f[1].c_str());
                epochs.back().kmh = std::atof(f[7].c_str());
            }
        }
    }
    const std::vector<SGPSData> fixes = Parse(log);
    ASSERT_EQ(fixes.size(), epochs.size());
    int checked = 0;
    for (std::size_t k = 2; k < fixes.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "fix at " << fixes[k].m_Time);
        EXPECT_EQ(fixes[k].m_Date, 20260315);
        if (epochs[k].course < 0.0)
            continue; // the lost epochs' VTG is empty
        ASSERT_NEAR(fixes[k].m_Heading, epochs[k].course * kPi / 180.0, 1e-9);
        ASSERT_NEAR(fixes[k].m_Speed, epochs[k].kmh, 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 3000);
    // In the first headland turn, at 10:01:35.0: its own VTG says 66.21.
    bool seen = false;
    for (const SGPSData& fix : fixes) {
        if (std::fabs(fix.m_Time - (10 * 3600 + 95.0)) < 1e-6) {
            EXPECT_NEAR(fix.m_Heading * 180.0 / kPi, 66.21, 1e-9);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

// The demo drive through the coverage recording fix by fix, a 20 m
// implement on the vehicle's fixes: across the loss of fix the strips go
// on (the ground was driven), nothing is taken for a jump, and the middle
// of the stretch driven without a fix is covered.
TEST(NMEALostFix, TheDemoDriveThroughTheCoverageRecordingLeavesNoGapAtTheLossOfFix)
{
    const std::string log = ReadFile(PELVAN_DEMO_DRIVE);
    ASSERT_FALSE(log.empty());
    LoggedTempRoot root(14);
    Platform::Shell::ResetHostState();
    Platform::Card::ResetHostState();
    ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
    const QString folder =
        QString::fromStdString(Platform::Card::MountPoint() + "/Tillnav/Data/Client/Farm/Field/Event");
    QDir().mkpath(folder);
    CCoverageLayer::SEventAccess access;
    access.eventFolder = [folder] { return folder; };
    CCoverageLayer::SetEventAccess(access);
    CCoverageLayer::NoteStateRequest(2);

    // The plane at the drive's first fix, before the fixes are made.
    std::vector<SGPSData> fixes = Parse(log);
    ASSERT_FALSE(fixes.empty());
    FPL_ltp_set_origin(fixes.front().m_Position.GetLLA());
    fixes = Parse(log);

    CImplement implement;
    CSectionLayout layout;
    CCoverageHistory history;
    implement.setSectionCount(1);
    implement.setApplicationWidth(20.0);
    layout.SetSectionCount(1);
    layout.SetSectionWidth(0, 20.0);
    layout.SetSectionOnMask(1);
    {
        CCoverageLayer layer;
        layer.SetIndex(0);
        layer.SetSource(&layout);
        layer.SetImplement(&implement);
        layer.SetCoverageHistory(&history);
        layer.LoadAllExistingCoverage();
        // Where the fix was lost: halfway between the fixes around it.
        ENUPoint before{}, after{};
        for (std::size_t k = 1; k < fixes.size(); ++k) {
            if (Valid(fixes[k]) && !Valid(fixes[k - 1])) {
                after = fixes[k].m_Position.GetENU();
                for (std::size_t j = k - 1; j > 0; --j)
                    if (Valid(fixes[j])) {
                        before = fixes[j].m_Position.GetENU();
                        break;
                    }
            }
        }
        ASSERT_GT(std::hypot(after.east - before.east, after.north - before.north), 8.0);
        for (SGPSData fix : fixes) {
            fix.m_GPSQuality = Valid(fix) ? 2 : 0;
            layer.OnFix(fix);
        }
        layer.CloseStrips();
        const double east = (before.east + after.east) / 2.0, north = (before.north + after.north) / 2.0;
        bool covered = false;
        CCoverageStore* store = layer.GetCoverageStore();
        for (int i = 0; i < store->GetCount(); ++i)
            covered = covered || store->Get(i)->IsInside(east, north);
        EXPECT_TRUE(covered) << "the ground driven without a fix";
    }
    const std::string text = root.logText();
    EXPECT_EQ(text.find("Coverage strips end at"), std::string::npos) << text.substr(0, 2000);
    CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
    FPL_ltp_clear_origin();
    Platform::Card::ResetHostState();
    Platform::Shell::ResetHostState();
}

// A recorded receiver that loses its fix (BU-353, SiRF III, 08:14:20) and
// does not get it back: every fix published after the loss holds the last
// position with its own time, 08:14:19.
TEST(NMEALostFix, ARecordedLogThatLosesItsFixPublishesNoPositionWithALaterTime)
{
    const std::string shared = SharedDataDir();
    const std::string path = shared + "/nmea/gpsd-bu353-glonass.log";
    if (shared.empty() || !std::filesystem::exists(path))
        GTEST_SKIP() << "the shared receiver logs are not here";
    const std::vector<SGPSData> fixes = Parse(ReadFile(path));
    ASSERT_FALSE(fixes.empty());
    std::size_t lost = 0;
    for (const SGPSData& fix : fixes)
        lost += Valid(fix) ? 0 : 1;
    ASSERT_GT(lost, 5u) << "the log loses its fix";
    CheckLosses(fixes);
    EXPECT_DOUBLE_EQ(fixes.back().m_Time, 8 * 3600 + 14 * 60 + 19.0);
    EXPECT_FALSE(Valid(fixes.back()));
}

} // namespace
