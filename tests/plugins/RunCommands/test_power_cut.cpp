// A power failure while the display logs coverage, through the whole
// program: scripts/demo-root sets a root up as scripts/run does, then the
// program runs on it in a child process (this test's own executable, with
// the entry of RunCommandsMain.cpp), the demo drive on P4, Run, LOGGING.
// The child reports what it has covered as it drives; the test kills it
// with SIGKILL, at a strip's close or in a strip's middle (the silent line
// it started at P5 ends with it), and looks at the card as the cut left
// it: every coverage file reads whole by its own header, the index and the
// table at most a record apart (the next open brings them in step). The
// field has two lines: the child drives on "AB Line 1" (its only line at
// the open) and stores "AB Line 2" before LOGGING goes on. A second
// program on the root opens the field again (the cut visit is repaired)
// and closes it; then the line it opened on, the visit's record in
// EventHistory.dbf (read with dbfdump when installed), its session in
// CoverageHistory.xml, which starts when LOGGING went on and holds no more
// coverage time than its span, and what the cut lost are checked.

#include "DisplayOnRoot.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "RunCommandsDemo.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "core/DisplayMain.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/GUI/RootWindow.h"
#include "core/LevellingControlLink.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/PelvanApp.h"
#include "core/System.h"
#include "platform/Shell.h"
#include "plugins/System/SystemPlugin.h"
#include "steering/SteeringPluginServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

using namespace GuiHarness;
using RunCommandsDemo::Quoted;

namespace {

// The child's report, one "key value" a line, replaced whole each time.
void WriteStatus(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
    }
    std::rename(temporary.c_str(), path.c_str());
}

// The bytes a .shp or .shx header claims for its file (its length in
// 16-bit words, big-endian at offset 24).
std::uintmax_t ClaimedLength(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[28] = {};
    in.read(reinterpret_cast<char*>(header), 28);
    return 2u * ((std::uintmax_t(header[24]) << 24) | (header[25] << 16) | (header[26] << 8) | header[27]);
}

// What a dBase table's header claims: its rows and their place.
struct STableHead {
    int rows = 0;
    std::uintmax_t headerLength = 0;
    std::uintmax_t recordLength = 0;
};

STableHead ReadTableHead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[12] = {};
    in.read(reinterpret_cast<char*>(bytes), 12);
    STableHead head;
    head.rows = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24);
    head.headerLength = bytes[8] | (bytes[9] << 8);
    head.recordLength = bytes[10] | (bytes[11] << 8);
    return head;
}

// The rest of the report's line of the key; empty when it has none.
std::string StatusText(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return std::string();
}

double StatusValue(const std::string& text, const std::string& key)
{
    const std::string value = StatusText(text, key);
    return value.empty() ? -1.0 : std::atof(value.c_str());
}

// The name of the field's line in use; empty when none is.
std::string ActiveLine()
{
    CField* field = CSystem::getField();
    if (!field)
        return std::string();
    const std::vector<SSwathDesc> lines = field->GetSwathList();
    const int index = field->GetActiveSwathIndex();
    return index >= 0 && index < static_cast<int>(lines.size())
               ? lines[static_cast<std::size_t>(index)].name.toStdString()
               : std::string();
}

// ---- the program on the root (a child process) ---------------------------------

class PowerCutProgram : public DisplayOnRoot::DisplayTest
{
protected:
    void SetUp() override
    {
        if (!std::getenv("PELVAN_DEMO_ROOT") || !std::getenv("PELVAN_CUT_STATUS"))
            GTEST_SKIP() << "a step of PowerCut, started by it";
        m_status = std::getenv("PELVAN_CUT_STATUS");
        ASSERT_NO_FATAL_FAILURE(PrepareProgram());
        SteeringPluginServices::Install();
        LevellingControlServices::Install();
        ASSERT_NO_FATAL_FAILURE(MakeRootWindow());
        // The driver closes every box with OK; their texts are kept.
        AnswerBoxes({"OK"});
        StartScreensAndSystem(*m_app, *m_root);
    }
    void TearDown() override
    {
        CloseDisplay();
        LevellingControlServices::Uninstall();
        SteeringPluginServices::Uninstall();
    }
    // The demo drive on P4, five epochs a second.
    void Feed()
    {
        ASSERT_NE(RunCommandsDemo::g_pty, nullptr);
        FeedDemoDrive([](const std::string& epoch) { RunCommandsDemo::g_pty->WriteAll(epoch, 1000); });
    }

    std::string m_status;
};

// Logs the demo drive until it is killed, reporting as it goes: the strips
// filed, the ground covered with the open strips, the logged time and
// distance, and the moment just before LOGGING was switched on.
TEST_F(PowerCutProgram, LogsUntilKilled)
{
    Feed();
    PressRun();
    CCoverageLoggingThread* coverage = Coverage();
    ASSERT_TRUE(ProcessUntil([&] { return coverage->IsFieldActive() && coverage->GetLayerCount() > 0; },
                             ScaledTimeoutMs(10000)));
    // A second line, stored as the swath setup form's edits store one: the
    // field keeps driving on its first.
    ASSERT_EQ(ActiveLine(), "AB Line 1");
    SSwathLine line;
    for (int i = 0; i < 2; ++i) {
        CPosition point;
        point.SetENU(30.0, 100.0 * i, 0.0);
        point.UpdateLLA();
        line.lineData.push_back(point);
    }
    line.length = 100.0;
    QString name;
    ASSERT_TRUE(CSystem::getField()->StoreSwath(line, name, false, eSwathKind_AB));
    ASSERT_EQ(name.toStdString(), "AB Line 2");
    ASSERT_EQ(ActiveLine(), "AB Line 1");
    CSystemPlugin* system = CSystemPlugin::Instance();
    ASSERT_NE(system, nullptr);
    const qint64 loggingOn = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(system->SetLogging(true));
    CCoverageLayer* layer = coverage->GetLayer(0);
    ProcessUntil([&] {
        double open = 0.0;
        layer->VisitOpenStrips([&open](const CCoveragePolygon& strip) { open += strip.GetArea(); });
        std::ostringstream text;
        text << "strips " << layer->GetCoverageStore()->GetCount() << "\nlogged " << layer->GetLoggedArea()
             << "\ncovered " << layer->GetLoggedArea() + open << "\ntime " << coverage->GetLoggingTime()
             << "\ndistance " << coverage->GetLoggingDistance() << "\nloggingOn " << loggingOn << "\n";
        WriteStatus(m_status, text.str());
        return false;
    }, ScaledTimeoutMs(600000));
}

// Opens the field again after the cut, reports the coverage it reloaded
// (with the start and end the summary gives it and the event's coverage
// time) and the line it opened on, and closes the field.
TEST_F(PowerCutProgram, ReopensAndCloses)
{
    PressRun();
    CCoverageLoggingThread* coverage = Coverage();
    ASSERT_TRUE(ProcessUntil([&] {
        return coverage->IsFieldActive() && coverage->GetLayerCount() > 0 && coverage->GetLayer(0)->GetLoadState() == 2;
    }, ScaledTimeoutMs(20000)));
    const CCoverageLayer* layer = coverage->GetLayer(0);
    std::ostringstream text;
    text << "loaded " << layer->GetLoadedArea() << "\nstart " << layer->GetStartTime().toMSecsSinceEpoch()
         << "\nend " << layer->GetEndTime().toMSecsSinceEpoch() << "\ncoverTime "
         << CSystem::getField()->GetEventRecord().GetEarlierCoverTime() << "\nline " << ActiveLine() << "\n";
    WriteStatus(m_status, text.str());
    ASSERT_TRUE(SaveAndCloseField());
    if (!m_boxes.empty())
        std::printf("%s", Boxes().c_str());
}

// ---- the cuts -------------------------------------------------------------------

// The program on the root running the step's test, its output in
// root/<test>.txt; the status file its report goes to.
pid_t StartProgram(const std::string& root, const std::string& status, const char* test)
{
    return RunCommandsDemo::StartProgram(root, "run", std::string("PowerCutProgram.") + test,
                                         root + "/" + test + ".txt",
                                         {"PELVAN_CUT_STATUS=" + status, "QT_QPA_PLATFORM=offscreen"});
}

struct SCut {
    const char* name;
    int strips;      // the cut comes once this many strips are filed...
    int afterMs;     // ...and this long after
};

void PrintTo(const SCut& cut, std::ostream* out)
{
    *out << cut.name;
}

class PowerCut : public ::testing::TestWithParam<SCut>
{
};

TEST_P(PowerCut, TheCutVisitIsRepairedFromTheCard)
{
    if (std::getenv("PELVAN_DEMO_ROOT"))
        GTEST_SKIP() << "not inside a step";
    const SCut& cut = GetParam();
    TempRoot root;
    RunCommandsDemo::InstallImages(root.dir());
    const std::string setupOut = root.dir() + "/setup.txt";
    ASSERT_EQ(0, RunCommandsDemo::PrepareRoot(root.dir(), "run", setupOut)) << TempRoot::ReadFile(setupOut);
    const std::string status = root.dir() + "/status.txt";

    // Logging, until the cut.
    const pid_t logging = StartProgram(root.dir(), status, "LogsUntilKilled");
    ASSERT_GT(logging, 0);
    std::string last;
    bool ended = false;
    const bool reached = WaitUntil([&] {
        const std::string text = TempRoot::ReadFile(status);
        if (!text.empty())
            last = text;
        if (StatusValue(last, "strips") >= cut.strips)
            return true;
        int code = 0;
        ended = waitpid(logging, &code, WNOHANG) == logging;
        return ended;
    }, 240000) && !ended;
    // The cut's moment: this long into the strip after.
    if (reached && cut.afterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cut.afterMs));
        last = TempRoot::ReadFile(status);
    }
    if (!ended)
        RunCommandsDemo::KillProgram(logging);
    ASSERT_TRUE(reached) << TempRoot::ReadFile(root.dir() + "/LogsUntilKilled.txt") << "\n" << last;
    // The helpers it started end with it (the next start finds its ports as
    // scripts/run leaves them).
    ASSERT_TRUE(RunCommandsDemo::HelpersGone(root.dir()));
    const double covered = StatusValue(last, "covered");
    const double time = StatusValue(last, "time");
    const double distance = StatusValue(last, "distance");
    ASSERT_GT(covered, 0.0) << last;

    // The card as the cut left it: each file whole by its own header. No
    // order of appends keeps three files in step across a kill: a cut
    // between a strip's shape and its row leaves them one record apart
    // (never more), and the next open brings them in step again (below).
    const std::string field = root.dir() + "/mnt/cardext/Tillnav/Data/Demo Client/Demo Farm/Demo Field";
    const std::string event = field + "/Demo Event";
    const std::string base = event + "/Coverage";
    ASSERT_TRUE(std::filesystem::exists(base + ".shp"));
    const int shapes = CShapeFileGroup::RecordCountFromIndex(QString::fromStdString(base));
    EXPECT_GT(shapes, 0);
    const std::uintmax_t shxSize = std::filesystem::file_size(base + ".shx");
    EXPECT_LE(ClaimedLength(base + ".shx"), shxSize) << "the index's header claims more than it holds";
    EXPECT_EQ((shxSize - 100) % 8, 0u) << "a partial index entry";
    const std::uintmax_t dbfSize = std::filesystem::file_size(base + ".dbf");
    const STableHead tableHead = ReadTableHead(base + ".dbf");
    const int rows = tableHead.rows;
    EXPECT_LE(tableHead.headerLength + std::uintmax_t(rows) * tableHead.recordLength, dbfSize)
        << "the table's header claims more rows than it holds";
    EXPECT_LE(std::abs(shapes - rows), 1) << "the index and the table are more than a record apart: " << shapes
                                          << " shapes, " << rows << " rows";
    if (shapes != rows)
        std::printf("%s: the cut left %d shapes and %d attribute rows\n", cut.name, shapes, rows);
    const std::uintmax_t shpSize = std::filesystem::file_size(base + ".shp");
    const std::uintmax_t claimed = ClaimedLength(base + ".shp");
    EXPECT_EQ(claimed, shpSize) << "the .shp header claims another length";
    if (testtools::HaveTool("shpdump")) {
        const std::string out = testtools::RunCommand("shpdump -validate " + Quoted(base + ".shp") + " 2>&1");
        // shapelib counts the shapes from the index's header. A cut (at a
        // strip's close above all) can fall inside a write, after the index's entry
        // reached the card and before the header that counts it did: the
        // header is then one record behind (the next open repairs it, as
        // checked below), never more, and never ahead.
        const std::size_t at = out.find("# of Shapes: ");
        ASSERT_NE(at, std::string::npos) << out;
        const int counted = std::atoi(out.c_str() + at + 13);
        EXPECT_TRUE(counted == shapes || counted == shapes - 1)
            << "the index's header counts " << counted << " of " << shapes << " shapes\n" << out;
        EXPECT_NE(out.find("0 object has invalid ring orderings"), std::string::npos) << out;
    }
    if (testtools::HaveTool("dbfdump")) {
        const std::string out = testtools::RunCommand("dbfdump " + Quoted(base + ".dbf") + " 2>&1 | wc -l");
        EXPECT_EQ(std::atoi(out.c_str()), rows + 1) << out;
    }

    // The next start opens the field: the visit is repaired, then closed.
    const pid_t reopening = StartProgram(root.dir(), status, "ReopensAndCloses");
    ASSERT_GT(reopening, 0);
    ASSERT_TRUE(RunCommandsDemo::EndsPassing(reopening, 120000, root.dir() + "/ReopensAndCloses.txt"));
    EXPECT_TRUE(RunCommandsDemo::HelpersGone(root.dir()));
    const std::string reopenedStatus = TempRoot::ReadFile(status);
    const double loaded = StatusValue(reopenedStatus, "loaded");
    // The field opens on the line in use at the cut, not on the last one.
    EXPECT_EQ(StatusText(reopenedStatus, "line"), "AB Line 1") << reopenedStatus;
    const std::string log = TempRoot::ReadFile(root.dir() + "/var/log/ProgramLog.txt");
    EXPECT_NE(log.find("was cut off: repaired from"), std::string::npos) << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    // The open brought the three files in step: a whole shape kept (its row
    // given back), a row without a shape gone.
    {
        const int held = CShapeFileGroup::RecordCountFromIndex(QString::fromStdString(base));
        const int heldRows = ReadTableHead(base + ".dbf").rows;
        EXPECT_EQ(held, heldRows) << "the index and the table disagree after the open";
        EXPECT_GE(held, std::min(shapes, rows));
    }
    // After the reopen the coverage set is whole for other readers too: the
    // index's header counts every shape the index holds.
    if (testtools::HaveTool("shpdump")) {
        const int held = CShapeFileGroup::RecordCountFromIndex(QString::fromStdString(base));
        EXPECT_GE(held, shapes);
        const std::string out = testtools::RunCommand("shpdump -validate " + Quoted(base + ".shp") + " 2>&1");
        EXPECT_NE(out.find("# of Shapes: " + std::to_string(held) + "\n"), std::string::npos) << out;
    }

    InitDbfFieldDefinitions();
    Platform::Shell::ResetHostState();
    ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
    const QString history = QString::fromStdString(field + "/EventHistory.dbf");
    CEventHistoryDbfFile table;
    ASSERT_TRUE(table.Open(history, CDbfFile::eRead));
    ASSERT_EQ(table.GetRecordCount(), 2);
    ASSERT_TRUE(table.ReadRecord(0));
    typedef CEventHistoryDbfFile H;
    double area = 0, repairedTime = 0, repairedDistance = 0, duration = 0;
    table.GetDouble(H::eCoverArea, area, 1e308);
    table.GetDouble(H::eCoverTime, repairedTime, 1e308);
    table.GetDouble(H::eCoverDist, repairedDistance, 1e308);
    table.GetDouble(H::eDuration, duration, 1e308);
    QString primaryAB;
    table.GetString(H::ePrimaryAB, primaryAB);
    QDateTime closeDate, closeTime;
    table.GetDate(H::eDateClose, closeDate);
    table.GetTime(H::eTimeClose, closeTime);
    const QDateTime repairedClose(closeDate.date(), closeTime.time());
    table.Close(true);
    EXPECT_EQ(primaryAB.toStdString(), "AB Line 1");
    // What the cut lost: the ground covered in memory at the cut that the
    // card does not hold, in seconds at the visit's mean rate of covering.
    const double rate = covered / time;
    const double lost = (covered - loaded) / rate;
    std::printf("%s: at the cut %.1f m2, %.1f m, %.1f s; repaired %.1f m2, %.1f m, %.1f s (duration %.0f s); "
                "reloaded %.1f m2; lost %.1f m2, %.2f s of driving\n",
                cut.name, covered, distance, time, area, repairedDistance, repairedTime, duration, loaded,
                covered - loaded, lost);
    EXPECT_LE(lost, 2.5) << "s of driving lost";
    EXPECT_GE(lost, -0.5);
    EXPECT_NEAR(area, loaded, 0.01 * loaded) << "the repaired area is not the ground on the card";
    // The reloaded area is the one the summary shows: Cover_Area is the
    // same figure (the record keeps it to the hundredth of a square metre).
    std::printf("%s: repaired Cover_Area %.3f m2, reloaded (the summary's) %.3f m2, %.5f %% apart\n", cut.name, area,
                loaded, 100.0 * (area - loaded) / loaded);
    EXPECT_NEAR(area, loaded, 0.01 + 1e-6 * loaded) << "the summary's area and Cover_Area are one figure";
    EXPECT_NEAR(repairedDistance, distance, 3.0 * 2.5 + 0.02 * distance);
    EXPECT_NEAR(repairedTime, time, 2.5 + 0.05 * time);
    // The time to the tenth of a second the fixes give: what was logged
    // until the card's last write of the coverage, the logging time at the
    // cut less the driving the cut lost, at the least. The time is marked
    // just before the coverage is written, so a cut between the two keeps
    // a time whose last strip never reached the card: more than the area
    // on the card tells, never more than was logged at the cut.
    std::printf("%s: logging time %.2f s at the cut, %.2f s less the driving lost; repaired %.2f s\n", cut.name, time,
                time - lost, repairedTime);
    EXPECT_GE(repairedTime, time - lost - 0.3) << "short of the time logged";
    // (The logging time is read just before the kill: allow the moment between.)
    EXPECT_LE(repairedTime, time + 1.0) << "more than was logged at the cut";
    EXPECT_GE(duration, repairedTime - 1.0);
    if (testtools::HaveTool("dbfdump")) {
        const std::string out = testtools::RunCommand("dbfdump -m " + Quoted(history.toStdString()) + " 2>&1");
        EXPECT_NE(out.find("Cover_Area"), std::string::npos) << out;
        std::printf("%s", out.c_str());
    }
    // The visit's session in the coverage history: it starts when LOGGING
    // was switched on (before the first strip closed), and the repaired
    // time fits between that and the visit's close, as the reopened
    // event's coverage time fits in the span its summary gives.
    const std::string sessions = TempRoot::ReadFile(event + "/CoverageHistory.xml");
    CCoverageHistory visits;
    visits.SetFileName(QString::fromStdString(event + "/CoverageHistory.xml"));
    ASSERT_TRUE(visits.Load()) << sessions;
    ASSERT_EQ(visits.GetPeriodStarts().size(), 1u) << sessions;
    const QDateTime sessionStart = visits.GetPeriodStarts()[0];
    ASSERT_TRUE(sessionStart.isValid()) << sessions;
    CCoverageRecordDbfFile coverage;
    ASSERT_TRUE(coverage.Open(QString::fromStdString(base + ".dbf"), CDbfFile::eRead));
    ASSERT_TRUE(coverage.ReadRecord(0));
    QDate firstDate;
    QDateTime firstTime;
    ASSERT_TRUE(coverage.GetDate(CCoverageRecordDbfFile::eDateClosed, firstDate) &&
                coverage.GetTime(CCoverageRecordDbfFile::eTimeClosed, firstTime));
    coverage.Close(true);
    const QDateTime firstClose(firstDate, firstTime.time());
    const qint64 loggingOn = static_cast<qint64>(StatusValue(last, "loggingOn"));
    EXPECT_GE(sessionStart.toMSecsSinceEpoch(), loggingOn) << sessions;
    EXPECT_LT(sessionStart, firstClose) << "the first strip closed " << firstClose.toString(Qt::ISODate).toStdString()
                                        << "\n" << sessions;
    const double span = static_cast<double>(sessionStart.msecsTo(repairedClose)) / 1000.0;
    const double summarySpan = (StatusValue(reopenedStatus, "end") - StatusValue(reopenedStatus, "start")) / 1000.0;
    const double eventTime = StatusValue(reopenedStatus, "coverTime");
    std::printf("%s: LOGGING on %s, first strip closed %s, session start %s; repaired time %.1f s in a span of %.1f s; "
                "reopened: %.1f s of coverage time from start to end %.1f s; line \"%s\"\n",
                cut.name, QDateTime::fromMSecsSinceEpoch(loggingOn).toString(Qt::ISODateWithMs).toLocal8Bit().constData(),
                firstClose.toString(Qt::ISODate).toLocal8Bit().constData(),
                sessionStart.toString(Qt::ISODateWithMs).toLocal8Bit().constData(), repairedTime, span, eventTime,
                summarySpan, StatusText(reopenedStatus, "line").c_str());
    EXPECT_LE(repairedTime, span + 0.001);
    EXPECT_NEAR(eventTime, repairedTime, 0.001);
    EXPECT_LE(eventTime, summarySpan + 0.001);
}

const SCut kCuts[] = {
    {"AtAStripsClose", 6, 0},
    {"InAStripsMiddle", 6, 3500},
    {"InALaterStripsMiddle", 9, 5000},
};

INSTANTIATE_TEST_SUITE_P(Cuts, PowerCut, ::testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<SCut>& info) { return std::string(info.param.name); });

} // namespace
