// Coverage recorded through the running display from receiver logs that
// leave the demo's path, each fed to the Manual Guidance plugin's NMEA
// receiver on P4 (a pseudo-terminal) epoch by epoch, with Run, LOGGING and
// the field's close as the driver does them; what the card holds afterwards
// is read back.
//
// - The demo drive replayed in a loop on the demo field (the card as the
//   run commands leave it, with the drive's A-B line): LOGGING on 20 s
//   before the replay starts again and 15 s after. The 100 m back to the
//   drive's start ends the strips and is no distance driven: the visit's
//   Cover_Dist is the length the strips were driven. The first strip after
//   it carries the swath it lies on, not the last pass's.
// - A parked receiver (the u-blox ZED-F9P log of the sample data: 0.04 to
//   0.2 km/h of noise, no course), looped for 66 s of LOGGING: no ground and
//   no distance; the same with its GGA sentences only, the display making
//   the speed from the scattered positions.
// - Real receivers' logs replayed with the display's clock in a zone west
//   and one east of UTC: each track point's M is the fix's UTC moment, its
//   quality named whole in Status_Txt and Ant_HAE the GGA's altitude plus
//   its geoid separation.
// - A slow real start (written here): standing 20 s with a receiver's
//   scatter, then pulling away at 0.25 m/s² to 8 km/h, 50 m in all. The
//   coverage is the pass from where the implement stood, as wide as the
//   implement: nothing from the standing scatter, no edge swung round.
// - Real receivers' logs of several kinds (parked with and without a
//   course, VTG and GSA before or after the GGA, no VTG, losing the fix),
//   each looped twice: the track log's Speed, Heading and VDOP are what the
//   receiver's sentences say, not the guidance's own speed and course.
#include "NmeaLogText.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Bus/GPSFix.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Bus/SubscriberThread.h"
#include "core/DisplayMain.h"
#include "core/Field/EventRecord.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/GUI/RootWindow.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/Implement.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "platform/Paths.h"
#include "plugins/System/SystemPlugin.h"

#include "DisplayOnRoot.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "TestTime.h"
#include "Guidance/GuidanceTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using GuiHarness::ProcessUntil;

namespace {

const int kManualGuidance = 2;
const char* const kParkedLog = PELVAN_SHARED_DATA_DIR "/nmea/gpsd-ublox-zed-f9p-nmea.log";

// ---- receiver logs, read and written independently of the program ----------

struct SLogFix {
    bool valid = false;
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
};

// The position of an epoch's GGA (invalid without one or without a fix).
SLogFix FixOf(const std::string& epoch)
{
    SLogFix fix;
    std::size_t at = epoch.find("GGA,");
    if (at == std::string::npos || at < 3)
        return fix;
    const std::size_t end = epoch.find('\r', at);
    const std::vector<std::string> f = NmeaLogText::SplitFields(epoch.substr(at - 3, end - at + 3));
    if (f.size() < 7 || f[2].empty() || std::atoi(f[6].c_str()) == 0)
        return fix;
    fix.valid = true;
    fix.latitude = NmeaLogText::Degrees(std::atof(f[2].c_str())) * (f[3] == "S" ? -1.0 : 1.0);
    fix.longitude = NmeaLogText::Degrees(std::atof(f[4].c_str())) * (f[5] == "W" ? -1.0 : 1.0);
    return fix;
}

// The time field of an epoch's GGA; empty without one.
std::string GGATime(const std::string& epoch)
{
    const std::size_t at = epoch.find("GGA,");
    if (at == std::string::npos)
        return std::string();
    const std::size_t end = epoch.find(',', at + 4);
    return end == std::string::npos ? std::string() : epoch.substr(at + 4, end - at - 4);
}

// The epoch as a receiver that lost its fix sends it: its GGA with the time
// and no position, no speed or course.
std::string FixLost(const std::string& epoch)
{
    return NmeaLogText::Sentence("GPGGA," + GGATime(epoch) + ",,,,,0,0,,,M,,M,,") +
           NmeaLogText::Sentence("GPVTG,,T,,M,,N,,K,N");
}

// Metres between two positions a field apart (a local flat earth).
double Metres(const SLogFix& a, const SLogFix& b)
{
    const double north = (b.latitude - a.latitude) * 111132.0;
    const double east = (b.longitude - a.longitude) * 111320.0 * std::cos(a.latitude * M_PI / 180.0);
    return std::hypot(east, north);
}

// One epoch of a receiver giving GGA and VTG (RTK fixed): a position metres
// east and north of a corner, its speed (km/h) and its course (degrees; a
// negative one is left empty, as a receiver standing gives none).
std::string Epoch(double east, double north, double kmh, double course, double utc)
{
    const double lat0 = 48.1520;
    const double lon0 = 11.9030;
    const double latitude = lat0 + north / 111132.0;
    const double longitude = lon0 + east / (111320.0 * std::cos(lat0 * M_PI / 180.0));
    const long long hundredths = std::llround(utc * 100.0);
    const int whole = static_cast<int>(hundredths / 100);
    char time[32];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", whole / 3600, (whole / 60) % 60, whole % 60,
                  static_cast<int>(hundredths % 100));
    const std::string lat = NmeaLogText::Angle(latitude, 2) + ",N";
    const std::string lon = NmeaLogText::Angle(longitude, 3) + ",E";
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.3f,N,%.3f,K", kmh / 1.852, kmh);
    char heading[32] = "";
    if (course >= 0.0)
        std::snprintf(heading, sizeof heading, "%.2f", course);
    return NmeaLogText::Sentence(std::string("GPGGA,") + time + "," + lat + "," + lon +
                                 ",4,14,0.8,512.0,M,47.0,M,1.0,0001") +
           NmeaLogText::Sentence(std::string("GPVTG,") + heading + ",T,,M," + speed + ",R");
}

// The navigation records as the guidance thread publishes them (delivered
// at once; the thread never runs).
class CNavCounter : public CSubscriberThread
{
public:
    CNavCounter() : CSubscriberThread(10, 10) { Subscribe(kNavDataMessage, false); }
    ~CNavCounter() override { UnSubAll(); }
    QString GetName() override { return "CNavCounter"; }
    // Takes what came; the count of records so far.
    int Count()
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            const auto* nav = static_cast<const SNavDataMessage*>(message.get());
            ++m_count;
            m_lastSwath = static_cast<qint16>(nav->m_CurrentSwathNumber & 0xFFFF);
            m_lastKind = nav->m_CurrentSwathKind;
        }
        return m_count;
    }
    // The current swath of the last record taken: its number, and whether
    // there is one.
    int LastSwath() const { return m_lastSwath; }
    bool OnASwath() const { return m_lastKind != 0; }

private:
    int m_count = 0;
    int m_lastSwath = 0;
    int m_lastKind = 0;
};

struct SStrip {
    int swath = 0;
    std::vector<SLogFix> ring;
};

// The strips of a coverage file: its rings and their swath numbers.
std::vector<SStrip> ReadStrips(const QString& shp)
{
    std::vector<SStrip> strips;
    CShapeFileReader reader(shp);
    if (!reader.IsHeaderRead())
        return strips;
    CCoverageRecordDbfFile table;
    QString dbf = shp;
    dbf.replace(".shp", ".dbf");
    const bool haveTable = table.Open(dbf, CDbfFile::eRead);
    for (int r = 0; r < reader.GetRecordCount(); ++r) {
        bool isNull = false;
        C2DPositionVector* points = nullptr;
        int count = 0;
        int* parts = nullptr;
        int partCount = 0;
        if (!reader.ReadNextPolyShape(isNull, points, count, parts, partCount))
            break;
        std::unique_ptr<C2DPositionVector> ownedPoints(points);
        std::unique_ptr<int[]> ownedParts(parts);
        SStrip strip;
        for (int k = 0; points && k < count; ++k) {
            SLogFix p;
            p.valid = true;
            p.longitude = (*points)[static_cast<std::size_t>(k)].GetX();
            p.latitude = (*points)[static_cast<std::size_t>(k)].GetY();
            strip.ring.push_back(p);
        }
        if (haveTable && table.ReadRecord(r))
            table.GetInt(CCoverageRecordDbfFile::eSwath, strip.swath, 0);
        strips.push_back(strip);
    }
    if (haveTable)
        table.Close(true);
    return strips;
}

class CoverageFromReceiverLogsTest : public DisplayOnRoot::DisplayTest
{
protected:
    // The display on the root: an NMEA receiver on P4, the card mounted
    // (with the demo field the run commands put on it when demoField), Run
    // opening the field named.
    void Start(bool demoField, const char* client, const char* farm, const char* field, const char* event)
    {
        ASSERT_NO_FATAL_FAILURE(PrepareProgram());
        ASSERT_TRUE(DisplayOnRoot::ConnectAtPort(m_gps, "/dev/ttyS1"));
        if (demoField) {
            ASSERT_EQ(0, DisplayOnRoot::WriteDemoField());
        }
        std::filesystem::create_directories(Platform::Path(std::string("/mnt/cardext/Tillnav/Data")));
        g_pPreferences->m_globalSettingsUnits.Set(0);
        PreferenceAccess::ApplyUnitsPreference(*CSystem::getUnitsConverter());
        DisplayOnRoot::ManualGuidanceOnP4();
        ASSERT_NO_FATAL_FAILURE(MakeRootWindow({client, farm, field, event}));
        // The driver closes every box with OK (the time zone the receiver's
        // clock gives, for one).
        AnswerBoxes({"OK"});
        StartScreensAndSystem(*m_app, *m_root);
        ASSERT_TRUE(CSystem::isActive(kManualGuidance));
        // Fixes of every quality count (the receiver's correction "Auto").
        SGPSConfigurationInfo automatic;
        automatic.m_SelectedCorrectionType = 1;
        g_Dispatcher.Publish(std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, automatic));
    }

    // Sends one epoch and waits until the guidance has published its fix
    // (an epoch without a position is only sent). With a period, the next
    // epoch goes no sooner than that after this one, as a receiver sends.
    void Send(const std::string& epoch, int periodMs = 0)
    {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs);
        const int before = m_nav.Count();
        ASSERT_TRUE(m_gps.WriteAll(epoch, 5000));
        if (FixOf(epoch).valid)
            ASSERT_TRUE(ProcessUntil([&] { return m_nav.Count() > before; }, ScaledTimeoutMs(10000))) << LogTail();
        else
            GuiHarness::ProcessEvents(5);
        while (std::chrono::steady_clock::now() < due)
            GuiHarness::ProcessEvents(5);
    }

    // Run and OK: the field opens and the coverage thread takes it up.
    void Run()
    {
        ASSERT_NO_FATAL_FAILURE(PressRun());
        CCoverageLoggingThread* coverage = Coverage();
        ASSERT_TRUE(ProcessUntil([&] { return coverage->IsFieldActive() && coverage->GetLayerCount() > 0; },
                                 ScaledTimeoutMs(20000)));
    }
    // Waits until the coverage thread has handled every fix published so
    // far: the dispatcher has passed them on, the thread's queue is empty
    // and the message it took last is done.
    void CoverageCaughtUp()
    {
        GuiHarness::BusProbe probe({kNavDataMessage});
        ASSERT_TRUE(probe.Flush(ScaledTimeoutMs(5000)));
        CCoverageLoggingThread* coverage = Coverage();
        ASSERT_TRUE(ProcessUntil([&] { return coverage->PendingMessageCount() == 0; }, ScaledTimeoutMs(10000)));
        GuiHarness::ProcessEvents(50);
        SCoverageTotals totals;
        coverage->GetVisitTotals(totals);
    }
    void Logging(bool on)
    {
        CSystemPlugin* system = CSystemPlugin::Instance();
        ASSERT_NE(system, nullptr);
        ASSERT_TRUE(system->SetLogging(on));
    }
    // Home, "No" to whether it is finished: the field closes, its records written.
    void Close() { ASSERT_TRUE(SaveAndCloseField()); }
    // What the card holds of the visit: its record's area and distance,
    // and the strips of its coverage file.
    struct SVisit {
        double area = -1.0;
        double distance = -1.0;
        double time = -1.0; // s
        std::vector<SStrip> strips;
        // The sessions of the event's coverage history: their starts.
        std::vector<QDateTime> sessions;
    };
    // LOGGING off once the coverage thread has taken every fix, the field
    // closed, and the visit read back.
    void FinishVisit(SVisit& visit)
    {
        CoverageCaughtUp();
        Logging(false);
        Close();
        VisitRecord(visit.area, visit.distance, visit.time);
        visit.strips = ReadStrips(EventFolder() + "/Coverage.shp");
        CCoverageHistory history;
        history.SetFileName(EventFolder() + "/CoverageHistory.xml");
        if (history.Load())
            visit.sessions = history.GetPeriodStarts();
    }
    QString FieldFolder() const
    {
        return CField::DataRoot() + "/" + m_choice.client + "/" + m_choice.farm + "/" + m_choice.field;
    }
    QString EventFolder() const { return FieldFolder() + "/" + m_choice.event; }
    // The visit's area and distance as its record holds them.
    void VisitRecord(double& area, double& distance, double& time) const
    {
        CEventHistoryDbfFile table;
        ASSERT_TRUE(table.Open(FieldFolder() + "/EventHistory.dbf", CDbfFile::eRead));
        ASSERT_EQ(table.GetRecordCount(), 1);
        ASSERT_TRUE(table.ReadRecord(0));
        area = distance = time = -1.0;
        table.GetDouble(CEventHistoryDbfFile::eCoverArea, area, 0.0);
        table.GetDouble(CEventHistoryDbfFile::eCoverDist, distance, 0.0);
        table.GetDouble(CEventHistoryDbfFile::eCoverTime, time, 0.0);
        table.Close(true);
    }

    PtyPeer m_gps;
    CNavCounter m_nav;
};

} // namespace

// The demo drive in a loop, as scripts/run replays it: LOGGING on 20 s
// before its end, through the jump back to its start, and 15 s after.
TEST_F(CoverageFromReceiverLogsTest, ALoopingDriveLogsTheStripsNotTheJumpAndTheStripAfterItTakesItsSwath)
{
    Start(true, "Demo Client", "Demo Farm", "Demo Field", "Demo Event");
    const std::vector<std::string> epochs = DisplayOnRoot::DemoDriveEpochs();
    ASSERT_GT(epochs.size(), 1000u);
    const std::size_t rate = 5; // epochs a second
    const std::size_t before = 20 * rate;
    const std::size_t after = 15 * rate;
    const std::size_t first = epochs.size() - before;
    // The receiver on the last pass, the field open on it and its line's
    // swaths made.
    for (std::size_t i = first - 60; i < first - 50; ++i)
        Send(epochs[i]);
    Run();
    for (std::size_t i = first - 50; i < first; ++i)
        Send(epochs[i], 50);
    ASSERT_TRUE(m_nav.OnASwath()) << "the demo field's line gives no swath";
    const int lastPass = m_nav.LastSwath();
    CoverageCaughtUp();
    Logging(true);
    // What the receiver drives from fix to fix while LOGGING is on, without
    // the way back.
    double driven = 0.0;
    double jump = 0.0;
    SLogFix last;
    for (std::size_t k = 0; k < before + after; ++k) {
        const std::string& epoch = epochs[k < before ? first + k : k - before];
        Send(epoch, 50); // four times the receiver's rate
        const SLogFix here = FixOf(epoch);
        if (!here.valid)
            continue;
        if (last.valid)
            (k == before ? jump : driven) += Metres(last, here);
        last = here;
    }
    const int firstPass = m_nav.LastSwath();
    SVisit visit;
    ASSERT_NO_FATAL_FAILURE(FinishVisit(visit));
    const double distance = visit.distance;
    const std::vector<SStrip>& strips = visit.strips;
    ASSERT_GT(jump, 90.0) << "the loop goes back to the drive's start";
    ASSERT_NE(firstPass, lastPass) << "the drive's first and last passes";
    EXPECT_NEAR(distance, driven, 1.0) << "Cover_Dist is the distance driven, not the " << jump << " m back";

    // The strips: the last one of the last pass and the first one back at
    // the start lie 100 m apart; the one after the jump carries the swath
    // the guidance gives there.
    ASSERT_GT(strips.size(), 4u);
    const SLogFix start = FixOf(epochs[0]);
    std::size_t back = strips.size();
    for (std::size_t s = 0; s < strips.size() && back == strips.size(); ++s) {
        for (const SLogFix& p : strips[s].ring) {
            if (Metres(start, p) < 15.0) {
                back = s;
                break;
            }
        }
    }
    ASSERT_LT(back, strips.size()) << "no strip at the drive's start";
    ASSERT_GT(back, 0u);
    EXPECT_EQ(strips[back - 1].swath, lastPass) << "the strip before the jump, on the last pass";
    EXPECT_EQ(strips[back].swath, firstPass) << "the first strip after the jump lies on the first pass";
    std::printf("[ figure ] looping drive: driven %.1f m, back %.1f m, Cover_Dist %.1f m, Cover_Area %.1f m2; "
                "strip %zu after the jump: swath %d (first pass %d, last pass %d)\n",
                driven, jump, distance, visit.area, back, strips[back].swath, firstPass, lastPass);
}

// The demo drive's last pass with the receiver's fix lost for 4 s half way
// (its GGA without a position, as the sample receivers send it): the fix
// comes back where driving on put the vehicle, metres on. The ground was
// driven and sprayed: the strips go on across the gap, and the step counts
// as driven. Cover_Dist is the strips' length (Cover_Area over the
// implement's width): the distance driven on either side and across.
TEST_F(CoverageFromReceiverLogsTest, ALossOfFixWhileDrivingOnIsBridgedAndCountsAsDriven)
{
    Start(true, "Demo Client", "Demo Farm", "Demo Field", "Demo Event");
    const std::vector<std::string> epochs = DisplayOnRoot::DemoDriveEpochs();
    ASSERT_GT(epochs.size(), 1000u);
    const std::size_t rate = 5; // epochs a second
    const std::size_t first = epochs.size() - 30 * rate;
    for (std::size_t i = first - 10; i < first; ++i)
        Send(epochs[i]);
    Run();
    CoverageCaughtUp();
    Logging(true);
    const std::size_t lostFrom = first + 12 * rate;
    const std::size_t lostTo = lostFrom + 4 * rate;
    double driven = 0.0;
    double gap = 0.0;
    SLogFix last;
    for (std::size_t i = first; i < epochs.size(); ++i) {
        const bool lost = i >= lostFrom && i < lostTo;
        Send(lost ? FixLost(epochs[i]) : epochs[i], 50);
        const SLogFix here = FixOf(epochs[i]);
        if (lost || !here.valid)
            continue;
        if (last.valid)
            (i == lostTo ? gap : driven) += Metres(last, here);
        last = here;
    }
    const CImplement* implement = m_app->GetCurrentImplement();
    ASSERT_NE(implement, nullptr);
    const double width = implement->getApplicationWidth();
    SVisit visit;
    ASSERT_NO_FATAL_FAILURE(FinishVisit(visit));
    const double stripLength = visit.area / width;
    std::printf("[ figure ] fix lost for 4 s: driven %.2f m, %.2f m across the gap; Cover_Dist %.2f m, strips %.2f m "
                "long (Cover_Area %.1f m2, %.1f m wide)\n",
                driven, gap, visit.distance, stripLength, visit.area, width);
    ASSERT_GT(gap, 5.0) << "the fix comes back metres on";
    EXPECT_NEAR(visit.distance, stripLength, 0.3 + 0.01 * stripLength) << "Cover_Dist is the strips' length";
    EXPECT_NEAR(visit.distance, driven + gap, 1.0) << "the " << gap << " m across the gap driven too";
    EXPECT_EQ(Log().find("Coverage strips end where the receiver lost its fix"), std::string::npos);
}

// The clock the guidance thread and the coverage thread read, moved on by
// the test a receiver's epoch at a time.
class CoverageTimeFromReceiverLogsTest : public CoverageFromReceiverLogsTest
{
protected:
    GuidanceTest::CStepClock m_clock;
};

// The demo drive looped as scripts/run replays it, one epoch every 0.2 s
// of the clock: the sections stay on through the jump back to the drive's
// start, and Cover_Time is every tenth of a second of it.
TEST_F(CoverageTimeFromReceiverLogsTest, ALoopingDriveKeepsItsTimeAcrossTheJump)
{
    Start(true, "Demo Client", "Demo Farm", "Demo Field", "Demo Event");
    const std::vector<std::string> epochs = DisplayOnRoot::DemoDriveEpochs();
    ASSERT_GT(epochs.size(), 1000u);
    const qint64 periodMs = 200;
    const std::size_t rate = 5;
    const std::size_t before = 10 * rate;
    const std::size_t after = 10 * rate;
    const std::size_t first = epochs.size() - before;
    for (std::size_t i = first - 20; i < first; ++i) {
        m_clock.Advance(periodMs);
        Send(epochs[i]);
    }
    Run();
    CoverageCaughtUp();
    Logging(true);
    std::size_t taken = 0;
    for (std::size_t k = 0; k < before + after; ++k) {
        m_clock.Advance(periodMs);
        Send(epochs[k < before ? first + k : k - before]);
        ++taken;
        // The time is counted from the first fix the coverage thread takes
        // with LOGGING on.
        if (k == 0)
            CoverageCaughtUp();
    }
    SVisit visit;
    ASSERT_NO_FATAL_FAILURE(FinishVisit(visit));
    const double expected = static_cast<double>(taken - 1) * periodMs / 1000.0;
    std::printf("[ figure ] looping drive, %zu epochs 0.2 s apart with LOGGING on across the jump: Cover_Time %.3f s "
                "for %.1f s\n",
                taken, visit.time, expected);
    EXPECT_NEAR(visit.time, expected, 0.05) << "Cover_Time keeps the seconds across the jump";
}

// The sample log of a receiver that stood still, looped for 66 s of LOGGING.
// Only the GGA sentences of an epoch: a receiver that gives no speed or
// course, whose speed the display makes from the positions.
std::string PositionsOnly(const std::string& epoch)
{
    std::string out;
    std::size_t at = 0;
    while (at < epoch.size()) {
        std::size_t end = epoch.find('\n', at);
        end = end == std::string::npos ? epoch.size() : end + 1;
        const std::string line = epoch.substr(at, end - at);
        if (line.size() > 6 && line[0] == '$' && line.compare(3, 3, "GGA") == 0)
            out += line;
        at = end;
    }
    return out;
}

class CoverageFromParkedReceiverTest : public CoverageFromReceiverLogsTest,
                                       public ::testing::WithParamInterface<bool>
{
};

TEST_P(CoverageFromParkedReceiverTest, AParkedReceiverRecordsNoCoverage)
{
    if (!std::filesystem::exists(kParkedLog))
        GTEST_SKIP() << kParkedLog << " (the shared sample data) is not there";
    const bool positionsOnly = GetParam();
    Start(false, "Client", "Farm", "Parked", "Spring");
    std::vector<std::string> epochs;
    for (const std::string& epoch : NmeaLogText::LogEpochTexts(kParkedLog)) {
        if (FixOf(epoch).valid)
            epochs.push_back(positionsOnly ? PositionsOnly(epoch) : epoch);
    }
    ASSERT_GT(epochs.size(), 20u);
    for (std::size_t i = 0; i < 3; ++i)
        Send(epochs[i]);
    Run();
    for (std::size_t i = 3; i < 6; ++i)
        Send(epochs[i]);
    Logging(true);
    // The moment LOGGING went on, as the coverage history keeps it at once.
    QDateTime loggingOn;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            CCoverageHistory kept;
            kept.SetFileName(EventFolder() + "/CoverageHistory.xml");
            loggingOn = kept.Load() ? kept.GetOpenVisit().m_LoggingOn : QDateTime();
            return loggingOn.isValid();
        },
        ScaledTimeoutMs(10000)));
    const int seconds = 66; // one epoch a second
    for (int k = 0; k < seconds; ++k)
        Send(epochs[(6 + static_cast<std::size_t>(k)) % epochs.size()]);
    SVisit visit;
    ASSERT_NO_FATAL_FAILURE(FinishVisit(visit));
    const double area = visit.area;
    const double distance = visit.distance;
    const std::vector<SStrip>& strips = visit.strips;
    std::printf("[ figure ] parked receiver, %d s of LOGGING: Cover_Area %.1f m2 in %zu polygons, Cover_Dist %.2f m\n",
                seconds, area, strips.size(), distance);
    EXPECT_EQ(area, 0.0) << "in " << strips.size() << " polygons";
    EXPECT_EQ(strips.size(), 0u);
    EXPECT_LT(distance, 0.05) << "the receiver's scatter is no distance driven";
    // The visit covered nothing, yet its session stays in the coverage
    // history, starting when LOGGING went on.
    std::printf("[ figure ] parked receiver: %zu sessions in the coverage history, the first from %s\n",
                visit.sessions.size(),
                visit.sessions.empty() ? "-" : qPrintable(visit.sessions[0].toString(Qt::ISODateWithMs)));
    ASSERT_EQ(visit.sessions.size(), 1u) << "the visit's session";
    EXPECT_EQ(visit.sessions[0], loggingOn) << "the session starts at the LOGGING moment";
}

INSTANTIATE_TEST_SUITE_P(Receivers, CoverageFromParkedReceiverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PositionsOnly" : "WithSpeedAndCourse";
                         });

// ---- the track log of a real receiver, the display in a time zone ---------

// The process's time zone for the length of a test (POSIX TZ), the one
// before it given back after: the display sets its own, the zone the
// receiver's longitude gives, when the driver takes it.
class CTimeZoneScope
{
public:
    explicit CTimeZoneScope(const char* zone)
    {
        const char* before = std::getenv("TZ");
        m_had = before != nullptr;
        if (m_had)
            m_before = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CTimeZoneScope()
    {
        if (m_had)
            setenv("TZ", m_before.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_before;
};

// What a log's GGA of a time of day gives: its quality, and its altitude
// plus geoid separation (negative quality: no such GGA).
struct SLogGga {
    int quality = -1;
    bool separationGiven = false;
    double hae = 0.0;
};

// The log's GGA sentences by their time of day in tenths of a second.
std::map<long, SLogGga> GgaByTenths(const std::vector<std::string>& epochs)
{
    std::map<long, SLogGga> out;
    for (const std::string& epoch : epochs) {
        const std::size_t at = epoch.find("GGA,");
        if (at == std::string::npos || at < 3)
            continue;
        const std::vector<std::string> f = NmeaLogText::SplitFields(epoch.substr(at - 3, epoch.find('\r', at) - at + 3));
        if (f.size() < 12 || f[1].size() < 6)
            continue;
        const double t = std::atof(f[1].substr(0, 2).c_str()) * 3600.0 + std::atof(f[1].substr(2, 2).c_str()) * 60.0 +
                         std::atof(f[1].substr(4).c_str());
        SLogGga gga;
        gga.quality = std::atoi(f[6].c_str());
        gga.separationGiven = !f[11].empty();
        gga.hae = std::atof(f[9].c_str()) + std::atof(f[11].c_str());
        out[std::lround(t * 10.0)] = gga;
    }
    return out;
}

// Seconds of the day of "hh:mm:ss.t" (negative when it is no such text).
double SecondsOfDay(const std::string& text)
{
    int h = 0, m = 0;
    double sec = 0.0;
    if (std::sscanf(text.c_str(), "%d:%d:%lf", &h, &m, &sec) != 3)
        return -1.0;
    return h * 3600.0 + m * 60.0 + sec;
}

// The M value of every point of a PointZ shapefile, as shpdump prints them.
std::vector<double> PointMeasures(const std::string& shp)
{
    std::vector<double> measures;
    std::istringstream lines(testtools::RunCommand("shpdump '" + shp + "' 2>&1"));
    std::string line;
    bool inShape = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Shape:", 0) == 0) {
            inShape = true;
            continue;
        }
        double x = 0.0, y = 0.0, z = 0.0, m = 0.0;
        const std::size_t open = line.find('(');
        if (inShape && open != std::string::npos && line.find("Bounds") == std::string::npos &&
            line.find("to") == std::string::npos &&
            std::sscanf(line.c_str() + open, "(%lf,%lf, %lf, %lf)", &x, &y, &z, &m) == 4) {
            measures.push_back(m);
            inShape = false;
        }
    }
    return measures;
}

struct SZonedLog {
    const char* name;
    const char* log;        // in the shared data's nmea folder
    const char* zone;       // POSIX TZ of the display
    int offsetSeconds;      // the display's local time less UTC
    const char* statusText; // the quality name of the log's fixes
};

class TrackLogFromReceiverLogTest : public CoverageFromReceiverLogsTest,
                                    public ::testing::WithParamInterface<SZonedLog>
{
protected:
    // The zone given back once the display's threads are gone.
    void TearDown() override
    {
        CoverageFromReceiverLogsTest::TearDown();
        m_zone.reset();
    }
    std::unique_ptr<CTimeZoneScope> m_zone;
};

TEST_P(TrackLogFromReceiverLogTest, APointHoldsTheFixsUtcMomentItsQualityAndItsEllipsoidHeight)
{
    // The display in the zone of the receiver's longitude (the driver's OK
    // to it): Oregon 8 h west of UTC, New Zealand 11 h east.
    const SZonedLog& c = GetParam();
    const std::string path = std::string(PELVAN_SHARED_DATA_DIR "/nmea/") + c.log;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " (the shared sample data) is not there";
    if (!testtools::HaveTool("dbfdump") || !testtools::HaveTool("shpdump"))
        GTEST_SKIP() << "dbfdump or shpdump not installed";
    m_zone = std::make_unique<CTimeZoneScope>(c.zone);
    ASSERT_EQ(QDateTime::currentDateTime().offsetFromUtc(), c.offsetSeconds) << "TZ=" << c.zone;
    Start(false, "Client", "Farm", c.name, "Spring"); // a field of its own on the one card
    // A point at every fix the receiver moved at all.
    g_pPreferences->m_trackLoggingDistance.Set(0.0);
    g_pPreferences->m_trackLoggingTime.Set(0.1);
    std::vector<std::string> epochs;
    for (const std::string& epoch : NmeaLogText::LogEpochTexts(path.c_str())) {
        if (FixOf(epoch).valid)
            epochs.push_back(epoch);
    }
    ASSERT_GT(epochs.size(), 12u);
    const std::map<long, SLogGga> ggas = GgaByTenths(epochs);
    for (std::size_t i = 0; i < 3; ++i)
        Send(epochs[i]);
    Run();
    for (std::size_t i = 3; i < epochs.size(); ++i)
        Send(epochs[i], 150);
    CoverageCaughtUp();
    Close();

    const QStringList tracks = QDir(EventFolder()).entryList({"Track3D_*.dbf"});
    ASSERT_EQ(tracks.size(), 1) << LogTail();
    QString shp = EventFolder() + "/" + tracks[0];
    const auto points = testtools::DbfRecords(shp.toStdString());
    shp.replace(".dbf", ".shp");
    const std::vector<double> measures = PointMeasures(shp.toStdString());
    ASSERT_GT(points.size(), 5u);
    ASSERT_EQ(measures.size(), points.size());
    std::string firstFigures;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const auto& point = points[k];
        const std::string utcText = point.at("UTC_Time");
        SCOPED_TRACE(utcText);
        const double utc = SecondsOfDay(utcText);
        const double local = SecondsOfDay(point.at("Local_Time"));
        ASSERT_GE(utc, 0.0);
        // The record's clocks: UTC the receiver's, local time that moment
        // in the display's zone.
        EXPECT_NEAR(std::fmod(local - utc + 2 * 86400.0, 86400.0), std::fmod(c.offsetSeconds + 86400.0, 86400.0), 0.05);
        // M: the same UTC moment (to the tenth that UTC_Time keeps).
        const double ofDay = std::fmod(measures[k], 86400.0);
        EXPECT_NEAR(ofDay, utc, 0.1) << "M " << std::fixed << measures[k];
        const auto gga = ggas.find(std::lround(utc * 10.0));
        ASSERT_NE(gga, ggas.end()) << "no GGA of the log at this time";
        EXPECT_EQ(point.at("GPS_Status"), std::to_string(gga->second.quality));
        EXPECT_EQ(point.at("Status_Txt"), c.statusText);
        char hae[32] = "(NULL)";
        if (gga->second.separationGiven)
            std::snprintf(hae, sizeof hae, "%.3f", gga->second.hae);
        EXPECT_EQ(point.at("Ant_HAE"), hae) << "Height " << point.at("Height");
        if (k == 0) {
            char text[256];
            std::snprintf(text, sizeof text, "UTC_Time %s, Local_Time %s, M %.1f (%02d:%02d:%04.1f UTC), GPS_Status %s, "
                          "Status_Txt \"%s\", Height %s, Ant_HAE %s (GGA altitude + separation %s)",
                          utcText.c_str(), point.at("Local_Time").c_str(), measures[k],
                          static_cast<int>(ofDay / 3600), static_cast<int>(std::fmod(ofDay, 3600.0) / 60),
                          std::fmod(ofDay, 60.0), point.at("GPS_Status").c_str(), point.at("Status_Txt").c_str(),
                          point.at("Height").c_str(), point.at("Ant_HAE").c_str(), hae);
            firstFigures = text;
        }
    }
    std::printf("[ figure ] %s, TZ %s: %zu points; first: %s\n", c.log, c.zone, points.size(), firstFigures.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, TrackLogFromReceiverLogTest,
    ::testing::Values(SZonedLog{"DgpsEightHoursWest", "gpsd-skytraq-dgps.log", "<-08>8", -8 * 3600, "DGPS"},
                      SZonedLog{"AutonomousElevenHoursEast", "gpsd-ublox-zed-f9p-nmea.log", "<+11>-11", 11 * 3600,
                                "No Crtns"}),
    [](const ::testing::TestParamInfo<SZonedLog>& info) { return std::string(info.param.name); });

// Every receiver log of the sample data whose fixes the display takes,
// looped through at least three times with LOGGING on: parked receivers of
// every kind (with a speed in VTG, without a speed sentence, with and
// without GST, autonomous and differential, two that lose their fix).
struct SReceiverLog {
    const char* file; // in the sample data's nmea folder
    bool parked;      // the receiver stood still
};

const SReceiverLog kReceiverLogs[] = {
    {"gpsd-bu353-glonass.log", true},  // no speed sentence, HDOP 2.6 to 4.9, loses its fix
    {"gpsd-et-332.log", true},         // VTG 0.1 to 0.4 km/h
    {"gpsd-furuno_gl_ga.log", true},   // no speed sentence, DGPS
    {"gpsd-garmin48.log", true},       // no speed sentence, 2 s epochs
    {"gpsd-hemi.log", true},           // VTG without a speed, starts without a fix
    {"gpsd-isync.log", true},          // VTG and GST, DGPS
    {"gpsd-navika-100-fix.log", true}, // VTG 0.01 to 0.26 km/h
    {"gpsd-quectel-L70.log", true},    // no speed sentence, GST
    {"gpsd-quectel-l76k-nmea.log", true},
    {"gpsd-sirfstarv-nmea.log", true}, // no speed sentence, HDOP 0.6 to 0.9
    {"gpsd-skytraq-dgps.log", true},   // VTG and GST, DGPS
};

class CoverageFromEveryReceiverLogTest : public CoverageFromReceiverLogsTest,
                                         public ::testing::WithParamInterface<SReceiverLog>
{
};

TEST_P(CoverageFromEveryReceiverLogTest, CoverDistIsTheStripsLengthAndAParkedReceiverCoversNothing)
{
    const SReceiverLog& log = GetParam();
    const std::string path = std::string(PELVAN_SHARED_DATA_DIR "/nmea/") + log.file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " (the shared sample data) is not there";
    const std::vector<std::string> epochs = NmeaLogText::LogEpochTexts(path.c_str());
    std::size_t fixes = 0;
    for (const std::string& epoch : epochs)
        fixes += FixOf(epoch).valid ? 1 : 0;
    ASSERT_GT(fixes, 1u) << log.file;
    Start(false, "Client", "Farm", "Logs", "Spring");
    // An epoch that repeats the time of the one before (a second GGA of
    // another system) gives no fix of its own.
    std::string lastTime;
    auto send = [&](const std::string& epoch) {
        const std::string time = GGATime(epoch);
        const bool repeated = !time.empty() && time == lastTime;
        lastTime = time;
        if (!repeated) {
            Send(epoch);
            return;
        }
        ASSERT_TRUE(m_gps.WriteAll(epoch, 5000));
        GuiHarness::ProcessEvents(5);
    };
    // Up to the receiver's third fix, the field opened on it, and on.
    std::size_t next = 0;
    for (std::size_t seen = 0; seen < 3 && next < epochs.size(); ++next) {
        send(epochs[next]);
        seen += FixOf(epochs[next]).valid ? 1 : 0;
    }
    Run();
    send(epochs[next++ % epochs.size()]);
    CoverageCaughtUp();
    Logging(true);
    const std::size_t sent = std::max<std::size_t>(3 * epochs.size(), 60 * epochs.size() / fixes);
    for (std::size_t k = 0; k < sent; ++k)
        send(epochs[next++ % epochs.size()]);
    const CImplement* implement = m_app->GetCurrentImplement();
    ASSERT_NE(implement, nullptr);
    const double width = implement->getApplicationWidth();
    ASSERT_GT(width, 0.0);
    SVisit visit;
    ASSERT_NO_FATAL_FAILURE(FinishVisit(visit));
    const double stripLength = visit.area / width;
    std::printf("[ figure ] %s, %zu epochs of LOGGING: Cover_Area %.1f m2 in %zu polygons, Cover_Dist %.2f m, "
                "strips %.2f m long\n",
                log.file, sent, visit.area, visit.strips.size(), visit.distance, stripLength);
    EXPECT_NEAR(visit.distance, stripLength, 0.3 + 0.02 * stripLength)
        << "Cover_Dist is the length of the strips: nothing across a gap or a jump";
    if (log.parked) {
        EXPECT_EQ(visit.area, 0.0) << "in " << visit.strips.size() << " polygons";
        EXPECT_LT(visit.distance, 0.05) << "a parked receiver's wander is no distance driven";
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, CoverageFromEveryReceiverLogTest, ::testing::ValuesIn(kReceiverLogs),
                         [](const ::testing::TestParamInfo<SReceiverLog>& info) {
                             std::string name;
                             for (const char* c = info.param.file + 5; *c && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A vehicle that stands 20 s with the LOGGING on and then pulls away on a
// course of 60 degrees (the receiver gives none standing, the guidance's
// last one is north).
TEST_F(CoverageFromReceiverLogsTest, ASlowStartCoversThePassFromWhereItStood)
{
    Start(false, "Client", "Farm", "Start", "Spring");
    std::mt19937 random(7);
    std::normal_distribution<double> scatter(0.0, 0.03);
    std::uniform_real_distribution<double> noiseSpeed(0.04, 0.2);
    double utc = 9 * 3600.0;
    const double dt = 0.2; // five epochs a second
    std::vector<std::string> standing;
    for (int i = 0; i < 110; ++i, utc += dt)
        standing.push_back(Epoch(scatter(random), scatter(random), noiseSpeed(random), -1.0, utc));
    for (std::size_t i = 0; i < 5; ++i)
        Send(standing[i]);
    Run();
    for (std::size_t i = 5; i < 10; ++i)
        Send(standing[i]);
    Logging(true);
    for (std::size_t i = 10; i < standing.size(); ++i)
        Send(standing[i]);
    // Off at 0.25 m/s² to 8 km/h, then on at that speed to 50 m.
    const double course = 60.0 * M_PI / 180.0;
    const double length = 50.0;
    double along = 0.0;
    double speed = 0.0; // m/s
    while (along < length) {
        speed = std::min(speed + 0.25 * dt, 8.0 / 3.6);
        along = std::min(along + speed * dt, length);
        Send(Epoch(along * std::sin(course) + scatter(random), along * std::cos(course) + scatter(random), speed * 3.6,
                   60.0, utc += dt));
    }
    const CImplement* implement = m_app->GetCurrentImplement();
    ASSERT_NE(implement, nullptr);
    const double width = implement->getApplicationWidth();
    SVisit visit;
    ASSERT_NO_FATAL_FAILURE(FinishVisit(visit));
    const double area = visit.area;
    const double distance = visit.distance;
    const std::vector<SStrip>& strips = visit.strips;
    ASSERT_FALSE(strips.empty());
    // How far each strip's ring reaches across the pass, and back behind
    // where the vehicle stood.
    const SLogFix corner = FixOf(standing[0]);
    double widest = 0.0;
    double behind = 0.0;
    for (const SStrip& strip : strips) {
        double left = 1e9, right = -1e9;
        for (const SLogFix& p : strip.ring) {
            const double north = (p.latitude - corner.latitude) * 111132.0;
            const double east = (p.longitude - corner.longitude) * 111320.0 * std::cos(corner.latitude * M_PI / 180.0);
            const double across = east * std::cos(course) - north * std::sin(course);
            left = std::min(left, across);
            right = std::max(right, across);
            behind = std::max(behind, -(east * std::sin(course) + north * std::cos(course)));
        }
        widest = std::max(widest, right - left);
    }
    std::printf("[ figure ] slow start, %.1f m implement: Cover_Area %.1f m2 for %.1f m2 driven, %zu polygons, "
                "widest %.2f m across, %.2f m behind the start; Cover_Dist %.2f m for %.1f m\n",
                width, area, width * length, strips.size(), widest, behind, distance, length);
    // The pass from where it stood.
    EXPECT_NEAR(area, width * length, width * length * 0.02);
    EXPECT_LT(widest, width + 0.2) << "no edge swung round the standing implement";
    EXPECT_LT(behind, 0.2) << "nothing painted behind where it stood";
    // The scatter of the moving fixes lengthens their path a little; that
    // of the standing ones (5 cm a fix) is no distance driven.
    EXPECT_NEAR(distance, length, 1.0) << "the standing scatter is no distance driven";
}

// ---- the track log against the receiver's own sentences ---------------------

namespace {

const double kNone = 1e308;

// What a receiver's sentences say of the epoch of one GGA, read from the
// text alone: the speed (km/h) and course (degrees) of the VTG of its epoch
// (the epoch of the last timed sentence before the VTG: GGA, RMC, ZDA or
// GST), none where the epoch has no VTG or the field is empty; a receiver
// that sends no VTG says them in RMC (knots): those of the last RMC before
// the GGA (of its epoch, or of the one before where the RMC follows the
// GGA), none after a void one, an empty field saying what the last RMC
// said; the VDOP of
// the first GSA with a solution among those since the GGA before, and
// among those after it up to the next (none when none of them has one):
// the fix leaves at its GGA, or with a receiver that sends its VTG after
// the GGA at the VTG, so it may carry either. Known where GSAs came.
struct SDilution {
    bool known = false;
    double vdop = kNone;
};
struct SEpochSays {
    std::string utc; // the GGA's time as the track log writes it, "hh:mm:ss.z"
    std::string epoch;
    double speed = kNone;
    double course = kNone;
    // From a receiver that sends its RMC after its GGA, the motion of the
    // RMC of the GGA's own epoch: the fix may come out with it where the two
    // reach the port together.
    double laterSpeed = kNone;
    double laterCourse = kNone;
    SDilution before, after;
};

double FieldValue(const std::vector<std::string>& f, std::size_t i)
{
    return i < f.size() && !f[i].empty() ? std::atof(f[i].c_str()) : kNone;
}

// The GGAs of a stream in order, with what its sentences say of each.
std::vector<SEpochSays> WhatTheSentencesSay(const std::string& stream)
{
    struct SMotion {
        double speed, course;
    };
    std::vector<std::pair<std::string, SMotion>> vtgs; // by epoch
    std::vector<SMotion> rmcs;                        // the last RMC's, by GGA
    SMotion rmc = {kNone, kNone};
    std::vector<SEpochSays> says;
    std::string epoch;
    bool gsaSince = false;
    bool solutionSince = false;
    double vdopSince = kNone;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t end = stream.find('\n', at);
        end = end == std::string::npos ? stream.size() : end + 1;
        std::string line = stream.substr(at, end - at);
        at = end;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.size() < 7 || line[0] != '$' || !NmeaLogText::ChecksumHolds(line))
            continue;
        const std::vector<std::string> f = NmeaLogText::SplitFields(line);
        const std::string name = line.substr(3, 3);
        const bool ours = line.compare(1, 2, "GP") == 0 || line.compare(1, 2, "GN") == 0;
        if (ours && (name == "GGA" || name == "RMC" || name == "ZDA" || name == "GST") && f.size() > 1)
            epoch = f[1];
        if (ours && name == "RMC" && f.size() > 9) {
            if (f[2] != "A") {
                rmc = {kNone, kNone};
            } else {
                const double knots = FieldValue(f, 7);
                const double course = FieldValue(f, 8);
                if (knots != kNone)
                    rmc.speed = knots * 1.852;
                if (course != kNone)
                    rmc.course = course == 360.0 ? 0.0 : course;
            }
        }
        if (ours && name == "VTG" && f.size() > 7) {
            const double course = FieldValue(f, 1);
            vtgs.push_back({epoch, {FieldValue(f, 7), course == 360.0 ? 0.0 : course}});
        } else if (name == "GSA" && f.size() > 17) {
            gsaSince = true;
            if (!solutionSince && f[2] != "1" && (!f[15].empty() || !f[17].empty())) {
                solutionSince = true;
                vdopSince = FieldValue(f, 17);
            }
        } else if (ours && name == "GGA" && f[1].size() >= 8) {
            const SDilution since = {gsaSince, solutionSince ? vdopSince : kNone};
            if (!says.empty())
                says.back().after = since;
            SEpochSays s;
            s.epoch = f[1];
            s.utc = f[1].substr(0, 2) + ":" + f[1].substr(2, 2) + ":" + f[1].substr(4, 2) + "." + f[1].substr(7, 1);
            s.before = since;
            says.push_back(s);
            rmcs.push_back(rmc);
            gsaSince = solutionSince = false;
            vdopSince = kNone;
        }
    }
    for (std::size_t k = 0; k < says.size() && vtgs.empty(); ++k) {
        says[k].speed = rmcs[k].speed;
        says[k].course = rmcs[k].course;
        const SMotion& later = k + 1 < says.size() ? rmcs[k + 1] : rmc;
        says[k].laterSpeed = later.speed;
        says[k].laterCourse = later.course;
    }
    for (SEpochSays& s : says) {
        for (const auto& vtg : vtgs) {
            if (vtg.first == s.epoch) {
                s.speed = vtg.second.speed;
                s.course = vtg.second.course;
            }
        }
    }
    return says;
}

// One point of a track log as its table holds it (blank cells as none).
struct STrackPoint {
    std::string utc;
    double speed = kNone, heading = kNone, vdop = kNone;
};

std::vector<STrackPoint> ReadTrackLog(const QString& eventFolder)
{
    std::vector<STrackPoint> points;
    const QStringList tables = QDir(eventFolder).entryList({"Track3D_*.dbf"}, QDir::Files, QDir::Name);
    for (const QString& name : tables) {
        CPositionLogDbfFile table;
        if (!table.Open(eventFolder + "/" + name, CDbfFile::eRead))
            continue;
        auto number = [&table](int column) {
            QString text;
            table.GetString(column, text);
            return text.isEmpty() ? kNone : text.toDouble();
        };
        for (int r = 0; r < table.GetRecordCount(); ++r) {
            if (!table.ReadRecord(r))
                continue;
            STrackPoint p;
            QString utc;
            table.GetString(CPositionLogDbfFile::eUTCTime, utc);
            p.utc = utc.toStdString();
            p.speed = number(CPositionLogDbfFile::eSpeed);
            p.heading = number(CPositionLogDbfFile::eHeading);
            p.vdop = number(CPositionLogDbfFile::eVDOP);
            points.push_back(p);
        }
        table.Close(true);
    }
    return points;
}

// A cell against what the sentences say: both none, or within the
// column's rounding.
::testing::AssertionResult Cell(const char* column, double cell, double said, double rounding)
{
    if (cell == kNone && said == kNone)
        return ::testing::AssertionSuccess();
    if (cell != kNone && said != kNone && std::fabs(cell - said) <= rounding)
        return ::testing::AssertionSuccess();
    auto text = [](double v) { return v == kNone ? std::string("blank") : std::to_string(v); };
    return ::testing::AssertionFailure() << column << " is " << text(cell) << ", the sentences say " << text(said);
}

struct STrackedLog {
    const char* file;
    const char* kind;
};

class TrackFromReceiverLogTest : public CoverageFromReceiverLogsTest,
                                 public ::testing::WithParamInterface<STrackedLog>
{
};

} // namespace

// A real receiver's log looped twice through P4 with the field open and
// LOGGING on, a track point at every fix that moved: each point's Speed,
// Heading and VDOP are the receiver's own, as its sentences give them.
TEST_P(TrackFromReceiverLogTest, TheTrackLogCarriesTheReceiversSpeedCourseAndVDOP)
{
    const std::string path = std::string(PELVAN_SHARED_DATA_DIR "/nmea/") + GetParam().file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " (the shared sample data) is not there";
    std::vector<std::string> epochs = NmeaLogText::LogEpochTexts(path.c_str());
    ASSERT_GT(epochs.size(), 8u);
    const std::size_t count = epochs.size();
    for (std::size_t k = 0; k < count; ++k)
        epochs.push_back(epochs[k]);
    std::string stream;
    for (const std::string& epoch : epochs)
        stream += epoch;
    const std::vector<SEpochSays> says = WhatTheSentencesSay(stream);

    // A field of its own for each log: the card outlives the test.
    const std::string field = std::string("Track ") + GetParam().file;
    Start(false, "Client", "Farm", field.c_str(), "Spring");
    // A point at every fix that moved at all (read when the field opens).
    g_pPreferences->m_trackLoggingDistance.Set(0.0);
    g_pPreferences->m_trackLoggingTime.Set(0.001);
    for (std::size_t i = 0; i < 3; ++i)
        Send(epochs[i]);
    Run();
    Logging(true);
    for (std::size_t i = 3; i < epochs.size(); ++i)
        Send(epochs[i], 5);
    CoverageCaughtUp();
    Logging(false);
    Close();

    const std::vector<STrackPoint> points = ReadTrackLog(EventFolder());
    ASSERT_FALSE(points.empty()) << "no track log in " << EventFolder().toStdString();
    // The points in the order of their GGAs.
    std::size_t next = 0;
    int speeds = 0, headings = 0, vdops = 0;
    for (const STrackPoint& p : points) {
        SCOPED_TRACE(p.utc);
        while (next < says.size() && says[next].utc != p.utc)
            ++next;
        ASSERT_LT(next, says.size()) << "a point at a time no GGA of the log gave";
        // A receiver that has lost its fix sends GGAs of one time one after
        // another (the last position's): the point is one of them, the one
        // whose motion it carries where one does.
        for (std::size_t same = next; same < says.size() && says[same].utc == p.utc; ++same)
            if (Cell("Speed", p.speed, says[same].speed, 0.0051) &&
                Cell("Heading", p.heading, says[same].course, 0.00051)) {
                next = same;
                break;
            }
        const SEpochSays& s = says[next++];
        const bool laterMotion = s.laterSpeed != kNone && Cell("Speed", p.speed, s.laterSpeed, 0.0051) &&
                                 Cell("Heading", p.heading, s.laterCourse, 0.00051);
        if (!laterMotion) {
            EXPECT_TRUE(Cell("Speed", p.speed, s.speed, 0.0051));
            EXPECT_TRUE(Cell("Heading", p.heading, s.course, 0.00051));
        }
        const bool vdopAsSaid = (s.before.known && Cell("VDOP", p.vdop, s.before.vdop, 0.051)) ||
                                (s.after.known && Cell("VDOP", p.vdop, s.after.vdop, 0.051));
        if (s.before.known || s.after.known) {
            EXPECT_TRUE(vdopAsSaid) << "VDOP is " << p.vdop << ", the GSAs before the GGA say "
                                    << s.before.vdop << ", those after it " << s.after.vdop;
        }
        speeds += laterMotion || Cell("Speed", p.speed, s.speed, 0.0051) ? 1 : 0;
        headings += laterMotion || Cell("Heading", p.heading, s.course, 0.00051) ? 1 : 0;
        vdops += vdopAsSaid ? 1 : 0;
    }
    std::printf("[ figure ] %s (%s): %zu track points; Speed as the sentences say on %d, Heading on %d, "
                "VDOP on %d\n",
                GetParam().file, GetParam().kind, points.size(), speeds, headings, vdops);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, TrackFromReceiverLogTest,
    ::testing::Values(STrackedLog{"gpsd-ublox-zed-f9p-nmea.log", "parked, speed without a course, GSA after GGA"},
                      STrackedLog{"gpsd-navika-100-fix.log", "parked, speed and course, GSA after GGA"},
                      STrackedLog{"gpsd-skytraq-dgps.log", "VTG and GSA after GGA"},
                      STrackedLog{"gpsd-quectel-L70.log", "no VTG, RMC before GGA, GSA after GGA"},
                      STrackedLog{"gpsd-bu353-glonass.log", "no VTG, RMC after GGA, GSA before GGA, losing its fix"}),
    [](const ::testing::TestParamInfo<STrackedLog>& info) {
        std::string name;
        for (const char* c = info.param.file + 5; *c && *c != '.'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });
