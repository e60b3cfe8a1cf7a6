// Coverage recording end to end: layers on scripted drives, the coverage
// shapefile and its table (checked with dbfdump, ogrinfo and shapely when
// installed), the reload into the store, and the logging thread on the bus
// with a clock that moves 100 ms per fix.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Bus/SubscriberThread.h"
#include "core/Field/EventRecord.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Card.h"
#include "platform/Shell.h"
#include "plugins/System/SystemPlugin.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "utilities/GPSStatusAssociation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using testtools::RunCommand;
using testtools::HaveTool;

const LLAPoint kOrigin{-33.86, 151.20, 40.0};

// A clock that moves on 100 ms each time a thread reads it, each thread on
// its own count: the coverage logging thread reads it once per fix, and the
// track logging thread beside it, reading the same clock, moves nothing the
// coverage thread sees.
class CStepClock : public IGuidanceClock
{
public:
    qint64 NowMs() override
    {
        thread_local qint64 now = 1000000;
        return now += 100;
    }
};

// Collects the messages of the types it subscribed to as they are
// published (delivered at once; the thread itself never runs).
class CCollector : public CSubscriberThread
{
public:
    CCollector() : CSubscriberThread(10, 10) {}
    ~CCollector() override { UnSubAll(); }
    QString GetName() override { return "CCollector"; }
    std::vector<SThreadedMessagePtr> Take()
    {
        std::vector<SThreadedMessagePtr> all;
        SThreadedMessagePtr message;
        while (TakeMessage(message))
            all.push_back(message);
        return all;
    }
};

std::vector<QString> NoticeTexts(CCollector& collector)
{
    std::vector<QString> texts;
    for (const SThreadedMessagePtr& m : collector.Take()) {
        if (m->m_Type != kMessageBoxMessage)
            continue;
        const SMessageBoxDataMessage* box = static_cast<const SMessageBoxDataMessage*>(m.get());
        if (box->m_pRequest)
            texts.push_back(box->m_pRequest->m_Heading);
    }
    return texts;
}

SGPSData Fix(double east, double north, double heading, int quality = 2)
{
    SGPSData fix;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Heading = heading;
    fix.m_GPSQuality = quality;
    return fix;
}

// Every test has its own card folder, the plane's origin and the quality texts.
class CoverageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::make_unique<LoggedTempRoot>(14);
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
        m_folder = QString::fromStdString(Platform::Card::MountPoint() + "/Tillnav/Data/Client/Farm/Field/Event");
        QDir().mkpath(m_folder);
        FPL_ltp_set_origin(kOrigin);
        CGPSStatusAssociation::SetTextSource(&m_texts);
        CCoverageLayer::SEventAccess access;
        const QString folder = m_folder;
        access.eventFolder = [folder] { return folder; };
        CCoverageLayer::SetEventAccess(access);
        CCoverageLayer::NoteStateRequest(2);
        SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
    }
    void TearDown() override
    {
        SetCoverageWallClock(nullptr);
        CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
        CGPSStatusAssociation::SetTextSource(nullptr);
        FPL_ltp_clear_origin();
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
        m_root.reset();
    }

    // One layer on a layout of the implement's sections, all on.
    void MakeLayer(CCoverageLayer& layer, double width, int sections = 1)
    {
        m_implement.setSectionCount(sections);
        m_implement.setApplicationWidth(width);
        m_layout.SetSectionCount(sections);
        for (int i = 0; i < sections; ++i)
            m_layout.SetSectionWidth(i, width / sections);
        m_layout.SetSectionOnMask(sections >= 32 ? -1 : (1 << sections) - 1);
        layer.SetIndex(0);
        layer.SetSource(&m_layout);
        layer.SetImplement(&m_implement);
        layer.SetCoverageHistory(&m_history);
        layer.LoadAllExistingCoverage();
    }

    // Fixes every step metres along a heading, from (east, north).
    static void Drive(CCoverageLayer& layer, double east, double north, double heading, double length,
                      double step = 0.5)
    {
        const int n = static_cast<int>(std::lround(length / step));
        for (int i = 0; i <= n; ++i)
            layer.OnFix(Fix(east + i * step * std::sin(heading), north + i * step * std::cos(heading), heading));
    }

    QString Path(const char* name) const { return QDir(m_folder).filePath(name); }

    std::unique_ptr<LoggedTempRoot> m_root;
    QString m_folder;
    CGPSQualityTexts m_texts;
    CImplement m_implement;
    CSectionLayout m_layout;
    CCoverageHistory m_history;
};

} // namespace

TEST_F(CoverageTest, StraightPassClosesStripsJustOverTwentyMetres)
{
    CCoverageLayer layer;
    MakeLayer(layer, 6.0);
    Drive(layer, 0.0, 0.0, 0.0, 50.0);
    CCoverageStore* store = layer.GetCoverageStore();
    ASSERT_EQ(store->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(store->Get(i)->GetLength(), 20.0);
        EXPECT_LE(store->Get(i)->GetLength(), 21.0 + 1e-9);
    }
    // Each strip ends on the fix at which the next begins.
    // The check comes before the fix is added: a strip of 0.5 m steps ends
    // at 21 m, on the fix after the one that reached 20.5 m.
    EXPECT_DOUBLE_EQ(store->Get(0)->GetPair(store->Get(0)->GetPairCount() - 1).m_CentreNorth,
                     store->Get(1)->GetPair(0).m_CentreNorth);
    layer.CloseStrips();
    ASSERT_EQ(store->GetCount(), 3);
    EXPECT_NEAR(layer.GetLoggedArea(), 300.0, 1e-6);
}

TEST_F(CoverageTest, TurningBackEndsTheStripAtTheFirstOpposingFix)
{
    CCoverageLayer layer;
    MakeLayer(layer, 6.0);
    Drive(layer, 0.0, 0.0, 0.0, 5.0);
    EXPECT_EQ(layer.GetCoverageStore()->GetCount(), 0);
    layer.OnFix(Fix(0.0, 4.6, M_PI)); // the first step back
    ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 1);
    const CCoveragePolygon* strip = layer.GetCoverageStore()->Get(0);
    EXPECT_DOUBLE_EQ(strip->GetPair(strip->GetPairCount() - 1).m_CentreNorth, 4.6);
}

TEST_F(CoverageTest, ASectionChangeEndsAllStripsAtThatFix)
{
    CCoverageLayer layer;
    MakeLayer(layer, 6.0, 3);
    m_layout.SetSectionOnMask(0x5); // two zones
    Drive(layer, 0.0, 0.0, 0.0, 5.0);
    ASSERT_EQ(layer.GetStripCount(), 2);
    m_layout.SetSectionOnMask(0x7);
    layer.OnFix(Fix(0.0, 5.5, 0.0));
    ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CCoveragePolygon* strip = layer.GetCoverageStore()->Get(i);
        EXPECT_DOUBLE_EQ(strip->GetPair(strip->GetPairCount() - 1).m_CentreNorth, 5.5);
    }
    ASSERT_EQ(layer.GetStripCount(), 1);
    EXPECT_DOUBLE_EQ(layer.GetStrip(0)->GetPair(0).m_CentreNorth, 5.5);
    // Left and right edges of the outer zones: 2 m sections of a 6 m boom.
    const CCoveragePolygon* left = layer.GetCoverageStore()->Get(0);
    EXPECT_NEAR(left->GetLeftPoint(0).east, -3.0, 1e-9);
    EXPECT_NEAR(left->GetRightPoint(0).east, -1.0, 1e-9);
    // All sections off: strips end and none open.
    m_layout.SetSectionOnMask(0);
    layer.OnFix(Fix(0.0, 6.0, 0.0));
    EXPECT_EQ(layer.GetStripCount(), 0);
    const int stored = layer.GetCoverageStore()->GetCount();
    Drive(layer, 0.0, 6.5, 0.0, 5.0);
    EXPECT_EQ(layer.GetCoverageStore()->GetCount(), stored);
}

TEST_F(CoverageTest, TheFileReadsThroughTheOraclesAndReloads)
{
    {
        CCoverageLayer layer;
        MakeLayer(layer, 21.0);
        Drive(layer, 0.0, 0.0, 0.0, 50.0);
        layer.CloseStrips();
        ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 3);
        EXPECT_EQ(layer.GetUnwrittenCount(), 0);
    }
    const QString shp = Path("Coverage.shp");
    ASSERT_TRUE(QFile::exists(shp));
    {
        CShapeFileReader reader(shp);
        ASSERT_TRUE(reader.IsHeaderRead());
        EXPECT_EQ(reader.GetRecordCount(), 3);
        bool isNull = false;
        C2DPositionVector* points = nullptr;
        int count = 0;
        int* parts = nullptr;
        int partCount = 0;
        ASSERT_TRUE(reader.ReadNextPolyShape(isNull, points, count, parts, partCount));
        EXPECT_EQ(partCount, 1);
        EXPECT_EQ(count % 2, 1); // 2n + 1
        EXPECT_EQ((*points)[0], (*points)[static_cast<size_t>(count - 1)]);
        delete points;
        delete[] parts;
    }
    if (HaveTool("dbfdump")) {
        const std::string dump = RunCommand("dbfdump '" + Path("Coverage.dbf").toStdString() + "'");
        EXPECT_NE(dump.find("5.20"), std::string::npos) << dump;
        // The quality's name in the 8 characters of its column: the short
        // name whole, never the long one cut.
        EXPECT_NE(dump.find("RTK Fix"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("RTK Fixe"), std::string::npos) << dump;
        EXPECT_NE(dump.find("02:15:30pm"), std::string::npos) << dump;
        // One "name: value" line a cell: every record's MaterialID reads -1.
        const QStringList lines = QString::fromStdString(
                                      RunCommand("dbfdump -m '" + Path("Coverage.dbf").toStdString() + "'"))
                                      .split('\n');
        int materialCells = 0;
        for (const QString& line : lines) {
            if (!line.startsWith("MaterialID:"))
                continue;
            ++materialCells;
            EXPECT_EQ(line.mid(int(sizeof("MaterialID:")) - 1).trimmed(), QString("-1")) << line.toStdString();
        }
        EXPECT_EQ(materialCells, 3) << dump;
    } else {
        std::fprintf(stderr, "dbfdump not installed: the table dump is skipped\n");
    }
    if (HaveTool("ogrinfo")) {
        const std::string info = RunCommand("ogrinfo -ro -al '" + shp.toStdString() + "' 2>&1");
        EXPECT_NE(info.find("Geometry: Polygon"), std::string::npos) << info;
        EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
        EXPECT_NE(info.find("Status_Txt (String) = RTK Fix\n"), std::string::npos) << info;
        EXPECT_NE(info.find("MaterialID (Integer) = -1"), std::string::npos) << info;
        EXPECT_NE(info.find("Version (String) = 5.20"), std::string::npos) << info;
        EXPECT_NE(info.find("DateClosed (Date) = 2026/05/04"), std::string::npos) << info;
        EXPECT_NE(info.find("TimeClosed (String) = 02:15:30pm"), std::string::npos) << info;
    } else {
        std::fprintf(stderr, "ogrinfo not installed: the shapefile check is skipped\n");
    }

    // Reopened: the same polygons and totals, and the times of the table.
    CCoverageLayer again;
    MakeLayer(again, 21.0);
    ASSERT_EQ(again.GetLoadState(), 2);
    ASSERT_EQ(again.GetCoverageStore()->GetCount(), 3);
    EXPECT_NEAR(again.GetLoadedArea(), 50.0 * 21.0, 0.01);
    EXPECT_EQ(again.GetStartTime().time(), QTime(14, 15, 30));
    EXPECT_EQ(again.GetCoverageStore()->Get(0)->GetGpsQuality(), 2);
    EXPECT_EQ(again.GetCoverageStore()->Get(0)->GetMaterialId(), -1);
    const CCoveragePolygon* first = again.GetCoverageStore()->Get(0);
    EXPECT_NEAR(first->GetLeftPoint(0).east, -10.5, 0.001);
    EXPECT_NEAR(first->GetRightPoint(0).east, 10.5, 0.001);
}

// A reloaded layer starts at the earliest start the event's coverage
// history kept, unless the coverage file's first strip closed before it
// (earlier periods written before starts were kept); a start that is not a
// date and time is left out.
TEST_F(CoverageTest, AReloadTakesItsStartFromTheCoverageHistory)
{
    {
        CCoverageLayer layer; // its strips close at 14:15:30
        MakeLayer(layer, 6.0);
        Drive(layer, 0.0, 0.0, 0.0, 10.0);
        layer.CloseStrips();
    }
    const QDateTime closed(QDate(2026, 5, 4), QTime(14, 15, 30));
    struct SCase
    {
        const char* sessions;
        QDateTime start;
    };
    const SCase cases[] = {
        {"", closed},
        {"<session/>", closed},
        {"<session start_time=\"2026-05-04T14:10:05.125\"/>", QDateTime(QDate(2026, 5, 4), QTime(14, 10, 5, 125))},
        {"<session/><session start_time=\"2026-05-04T14:12:00.000\"/>"
         "<session start_time=\"2026-05-04T14:11:00.000\"/>",
         QDateTime(QDate(2026, 5, 4), QTime(14, 11, 0))},
        {"<session/><session start_time=\"2026-05-04T16:00:00.000\"/>", closed},
        {"<session start_time=\"14:10\"/>", closed},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.sessions);
        TempRoot::WriteFile(Path("CoverageHistory.xml").toStdString(), std::string("<event>") + c.sessions + "</event>");
        m_history.Reset();
        m_history.SetFileName(Path("CoverageHistory.xml"));
        ASSERT_TRUE(m_history.Load());
        CCoverageLayer again;
        MakeLayer(again, 6.0);
        ASSERT_EQ(again.GetLoadState(), 2);
        EXPECT_EQ(again.GetStartTime().toString(Qt::ISODateWithMs).toStdString(),
                  c.start.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(again.GetEndTime(), closed);
    }
}

TEST_F(CoverageTest, AMidnightTimeReadsBack)
{
    SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(0, 5, 0)); });
    {
        CCoverageLayer layer;
        MakeLayer(layer, 6.0);
        Drive(layer, 0.0, 0.0, 0.0, 10.0);
        layer.CloseStrips();
    }
    if (HaveTool("dbfdump")) {
        const std::string dump = RunCommand("dbfdump '" + Path("Coverage.dbf").toStdString() + "'");
        EXPECT_NE(dump.find("12:05:00am"), std::string::npos) << dump;
    }
    CCoverageLayer again;
    MakeLayer(again, 6.0);
    EXPECT_EQ(again.GetStartTime(), QDateTime(QDate(2026, 5, 4), QTime(0, 5, 0)));
}

TEST_F(CoverageTest, OtherCoverageFilesReloadReadOnlyAndBadPolygonsAreRefused)
{
    {
        CCoverageLayer layer;
        MakeLayer(layer, 6.0);
        Drive(layer, 0.0, 0.0, 0.0, 10.0);
        layer.CloseStrips();
    }
    // Another origin's coverage: one good strip, then one near 0°, 0°.
    ASSERT_TRUE(QFile::copy(Path("Coverage.shp"), Path("Other_Coverage.shp")));
    ASSERT_TRUE(QFile::copy(Path("Coverage.shx"), Path("Other_Coverage.shx")));
    ASSERT_TRUE(QFile::copy(Path("Coverage.dbf"), Path("Other_Coverage.dbf")));
    {
        CShapeFileGroup group(eShapePolygon, nullptr);
        ASSERT_TRUE(group.Open(Path("Other_Coverage"), CShapeFileGroup::eRead | CShapeFileGroup::eWrite));
        C2DPositionVector ring = {{0.0, 0.0}, {0.0, 0.0001}, {0.0001, 0.0001}, {0.0001, 0.0}, {0.0, 0.0}};
        ASSERT_TRUE(group.WriteShape(&ring, false, nullptr));
        group.Close();
    }
    const QByteArray before = [&] {
        QFile f(Path("Other_Coverage.shp"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    CCoverageLayer again;
    MakeLayer(again, 6.0);
    // Own file one strip, the other file one good strip (the one at 0°, 0° refused).
    EXPECT_EQ(again.GetCoverageStore()->GetCount(), 2);
    EXPECT_NE(m_root->logText().find("*** Aborted load of bad Coverage polygon!"), std::string::npos);
    Drive(again, 0.0, 20.0, 0.0, 10.0);
    again.CloseStrips();
    QFile after(Path("Other_Coverage.shp"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

namespace {

// Bytes of a file, and writing them back.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

quint32 BigWord(const QByteArray& b, int at)
{
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) |
           quint32(uchar(b[at + 3]));
}

void PutWord(QByteArray& b, int at, quint32 value, bool big)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(big ? (value >> (24 - 8 * i)) & 0xFF : (value >> (8 * i)) & 0xFF);
}

} // namespace

// Ten strips of 6 m by 2 to 11 m, one record each; then the file is damaged
// in one place and reloaded: every readable record comes back, and the load
// still completes (the totals of the event count it).
TEST_F(CoverageTest, AReloadReadsPastDamagedRecords)
{
    enum EDamage { eHugePointCount, eHugeRecordLength, eShpCutInRecord, eShxCut };
    struct SCase {
        const char* name;
        EDamage damage;
        int record; // 1-based: the damaged record, or the one the cut falls in
        std::vector<int> lost;
    };
    const SCase cases[] = {
        {"first record's point count", eHugePointCount, 1, {1}},
        {"a middle record's length", eHugeRecordLength, 4, {4}},
        {"last record's point count", eHugePointCount, 10, {10}},
        {".shp cut inside record 8", eShpCutInRecord, 8, {8, 9, 10}},
        {".shx cut short", eShxCut, 0, {}},
    };
    auto stripLength = [](int record) { return 1.0 + record; }; // record 1..10: 2..11 m
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* ending : {".shp", ".shx", ".dbf"})
            QFile::remove(Path("Coverage") + ending);
        {
            CCoverageLayer layer;
            MakeLayer(layer, 6.0);
            for (int r = 1; r <= 10; ++r) {
                Drive(layer, 0.0, 100.0 * r, 0.0, stripLength(r));
                layer.CloseStrips();
            }
            ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 10);
        }
        QByteArray shp = FileBytes(Path("Coverage.shp"));
        QByteArray shx = FileBytes(Path("Coverage.shx"));
        ASSERT_EQ(shx.size(), 100 + 10 * 8);
        const int start = c.record > 0 ? int(BigWord(shx, 100 + 8 * (c.record - 1))) * 2 : 0;
        switch (c.damage) {
        case eHugePointCount: PutWord(shp, start + 8 + 40, 0x7FFFFFFF, false); break;
        case eHugeRecordLength: PutWord(shp, start + 4, 0x7FFFFFFF, true); break;
        case eShpCutInRecord: shp.truncate(start + 60); break;
        case eShxCut: shx.truncate(shx.size() - 4); break;
        }
        WriteBytes(Path("Coverage.shp"), shp);
        WriteBytes(Path("Coverage.shx"), shx);

        double expectedArea = 0.0;
        for (int r = 1; r <= 10; ++r)
            if (std::find(c.lost.begin(), c.lost.end(), r) == c.lost.end())
                expectedArea += 6.0 * stripLength(r);
        const size_t logStart = m_root->logText().size();
        CCollector notices;
        notices.Subscribe(kMessageBoxMessage, false);
        CCoverageLayer again;
        MakeLayer(again, 6.0);
        const std::string log = m_root->logText().substr(logStart);
        // The driver is told how many of the records were lost.
        const std::vector<QString> texts = NoticeTexts(notices);
        if (c.lost.empty()) {
            EXPECT_TRUE(texts.empty()) << texts.front().toStdString();
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].toStdString(),
                      std::to_string(c.lost.size()) + " of 10 coverage records could not be read");
        }
        EXPECT_EQ(again.GetLoadState(), 2);
        EXPECT_EQ(again.GetCoverageStore()->GetCount(), 10 - int(c.lost.size())) << log;
        EXPECT_NEAR(again.GetLoadedArea(), expectedArea, 0.05) << log;
        EXPECT_NE(log.find("Complete Loading Existing Coverage: NumberOfRecords(10)"), std::string::npos) << log;
        if (!c.lost.empty())
            EXPECT_NE(log.find(std::to_string(c.lost.size()) + " of 10 records could not be read and were skipped"),
                      std::string::npos)
                << log;
        else
            EXPECT_EQ(log.find("were skipped"), std::string::npos) << log;
        // The strips behind the damage are where they were driven.
        const CCoveragePolygon* last = again.GetCoverageStore()->Get(again.GetCoverageStore()->GetCount() - 1);
        const int lastKept = c.lost.empty() || c.lost.back() != 10 ? 10 : c.lost.front() - 1;
        EXPECT_NEAR(last->GetPair(0).m_CentreNorth, 100.0 * lastKept, 0.01);
    }
}

TEST_F(CoverageTest, ATableWithMoreColumnsWarnsAndStillLoads)
{
    {
        CDbfFieldDefinitions* definitions = CCoverageDbfFile::NewDefinitions();
        AddDbfFieldDefinition(*definitions, -1, "Extra", 'C', 4, 0);
        CDbfFile table(definitions, true);
        CShapeFileGroup group(eShapePolygon, &table);
        ASSERT_TRUE(group.Open(Path("Coverage"), CShapeFileGroup::eRead | CShapeFileGroup::eWrite));
        C2DPositionVector ring;
        const ENUPoint corners[] = {{-3, 0, 0}, {-3, 10, 0}, {3, 10, 0}, {3, 0, 0}, {-3, 0, 0}};
        for (const ENUPoint& c : corners) {
            const LLAPoint lla = FPL_ltp_enu_to_lla(c);
            ring.emplace_back(lla.longitude, lla.latitude);
        }
        table.ClearRecordBuffer();
        table.SetString(eCovVersion, "5.20");
        table.SetDate(eCovDateClosed, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        table.SetString(eCovTimeClosed, "03:04:05am");
        table.SetInt(eCovMaterialId, 4);
        ASSERT_TRUE(group.WriteShape(&ring, false, nullptr));
        group.Close();
    }
    CCollector notices;
    notices.Subscribe(kMessageBoxMessage, false);
    CCoverageLayer layer;
    MakeLayer(layer, 6.0);
    EXPECT_EQ(layer.GetCoverageStore()->GetCount(), 1);
    EXPECT_NEAR(layer.GetLoadedArea(), 60.0, 0.01);
    EXPECT_EQ(layer.GetCoverageStore()->Get(0)->GetMaterialId(), 4);
    const std::vector<QString> texts = NoticeTexts(notices);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith("The coverage file holds more information"));
}

TEST_F(CoverageTest, AFailedWriteTellsTheOperatorAndIsRetried)
{
    CCollector notices;
    notices.Subscribe(kMessageBoxMessage, false);
    CCoverageLayer layer;
    MakeLayer(layer, 6.0);
    // The event folder goes away (card pulled): the strip stays counted.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    Drive(layer, 0.0, 0.0, 0.0, 10.0);
    layer.CloseStrips();
    EXPECT_EQ(layer.GetCoverageStore()->GetCount(), 1);
    EXPECT_EQ(layer.GetUnwrittenCount(), 1);
    EXPECT_NEAR(layer.GetLoggedArea(), 60.0, 1e-6);
    EXPECT_NE(m_root->logText().find("OPEN Coverage SHAPEFILE GROUP"), std::string::npos);
    const std::vector<QString> texts = NoticeTexts(notices);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains("could not be written"));
    // The card is back: the next close writes both strips, oldest first.
    ASSERT_TRUE(QDir().mkpath(m_folder));
    Drive(layer, 0.0, 20.0, 0.0, 10.0);
    layer.CloseStrips();
    EXPECT_EQ(layer.GetUnwrittenCount(), 0);
    CShapeFileReader reader(Path("Coverage.shp"));
    ASSERT_TRUE(reader.IsHeaderRead());
    EXPECT_EQ(reader.GetRecordCount(), 2);
}

TEST_F(CoverageTest, RecordedAreaMatchesTheUnionOfTheWrittenRings)
{
    const char* python = "/usr/bin/python3";
    const bool haveShapely =
        std::system((std::string(python) + " -c 'import shapely' >/dev/null 2>&1").c_str()) == 0;
    const double headings[] = {0.0, M_PI / 4, M_PI / 6};
    const double widths[] = {3.0, 6.0, 12.0, 24.0};
    int run = 0;
    for (double heading : headings) {
        for (double width : widths) {
            const QString sub = QDir(m_folder).filePath(QString("run%1").arg(run++));
            QDir().mkpath(sub);
            CCoverageLayer::SEventAccess access;
            access.eventFolder = [sub] { return sub; };
            CCoverageLayer::SetEventAccess(access);
            CCoverageHistory history;
            CCoverageLayer layer;
            MakeLayer(layer, width, 4);
            layer.SetCoverageHistory(&history);
            Drive(layer, 100.0, -50.0, heading, 100.0, 0.5);
            layer.CloseStrips();
            const double truth = 100.0 * width;
            EXPECT_NEAR(layer.GetLoggedArea(), truth, truth * 0.005) << heading << " " << width;
            if (!haveShapely)
                continue;
            // The written rings, read back and put on the plane again.
            const std::string wkt = (QDir(sub).filePath("rings.wkt")).toStdString();
            std::ofstream out(wkt);
            CShapeFileReader reader(QDir(sub).filePath("Coverage.shp"));
            ASSERT_TRUE(reader.IsHeaderRead());
            int polygons = 0;
            for (int r = 0; r < reader.GetRecordCount(); ++r) {
                bool isNull = false;
                C2DPositionVector* points = nullptr;
                int count = 0;
                int* parts = nullptr;
                int partCount = 0;
                ASSERT_TRUE(reader.ReadNextPolyShape(isNull, points, count, parts, partCount));
                out << "POLYGON((";
                for (int k = 0; k < count; ++k) {
                    const ENUPoint p = FPL_ltp_lla_to_enu(LLAPoint{(*points)[k].GetY(), (*points)[k].GetX(), 0.0});
                    out << (k ? "," : "") << std::fixed << p.east << " " << p.north;
                }
                out << "))\n";
                ++polygons;
                delete points;
                delete[] parts;
            }
            out.close();
            ASSERT_GT(polygons, 4);
            const std::string script = std::string(python) +
                                       " -c 'import sys; from shapely import wkt; from shapely.ops import unary_union; "
                                       "print(\"%.4f\" % unary_union([wkt.loads(l) for l in open(sys.argv[1]) "
                                       "if l.strip()]).area)' '" + wkt + "'";
            const double union_area = std::atof(RunCommand(script).c_str());
            EXPECT_NEAR(union_area, truth, truth * 0.005) << heading << " " << width;
            EXPECT_NEAR(layer.GetLoggedArea(), union_area, truth * 0.005) << heading << " " << width;
        }
    }
    if (!haveShapely)
        std::fprintf(stderr, "python3-shapely not installed: the union of the rings is not measured\n");
}

// The area a pass reports is the ground it swept, on bends as on straight
// passes: three quarters of a circle of radius 15, 30 and 60 m (the path
// of the implement's centre; the ground swept is the ring sector between
// R - W/2 and R + W/2, theta R W), and a straight pass with 2 cm of noise
// on every fix. Fixes at 10 Hz at 10 km/h. The strips written to the card
// reload to the same area, and merging still keeps a strip's pairs few.
TEST_F(CoverageTest, CurvedAndNoisyPassesReportTheGroundSwept)
{
    struct SCase {
        const char* name;
        double radius; // 0: straight
        double width;
        double noise; // m, standard deviation of each fix's position
    };
    const SCase cases[] = {
        {"radius 15 m", 15.0, 6.0, 0.0},  {"radius 15 m, W 12 m", 15.0, 12.0, 0.0},
        {"radius 30 m", 30.0, 6.0, 0.0},  {"radius 60 m", 60.0, 6.0, 0.0},
        {"straight", 0.0, 6.0, 0.0},      {"straight, 2 cm noise", 0.0, 6.0, 0.02},
    };
    const double step = 10.0 / 3.6 * 0.1;
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sub = QDir(m_folder).filePath(QString("curve%1").arg(run++));
        QDir().mkpath(sub);
        CCoverageLayer::SEventAccess access;
        access.eventFolder = [sub] { return sub; };
        CCoverageLayer::SetEventAccess(access);
        CCoverageHistory history;
        CCoverageLayer layer;
        MakeLayer(layer, c.width, 1);
        layer.SetCoverageHistory(&history);
        std::mt19937 random(7);
        std::normal_distribution<double> jitter(0.0, c.noise > 0.0 ? c.noise : 1.0);
        const double length = c.radius > 0.0 ? 1.5 * M_PI * c.radius : 200.0;
        const int n = static_cast<int>(std::lround(length / step));
        for (int i = 0; i <= n; ++i) {
            const double s = i * step;
            double east = 0.0, north = s, heading = 0.0;
            if (c.radius > 0.0) {
                // Anticlockwise about (-R, 0), starting north from (0, 0).
                const double a = s / c.radius;
                east = -c.radius + c.radius * std::cos(a);
                north = c.radius * std::sin(a);
                heading = -a;
            }
            if (c.noise > 0.0) {
                east += jitter(random);
                north += jitter(random);
            }
            layer.OnFix(Fix(east, north, heading));
        }
        layer.CloseStrips();
        const double truth = n * step * c.width;
        const double reported = layer.GetLoggedArea();
        EXPECT_NEAR(reported, truth, truth * (c.noise > 0.0 ? 0.002 : 0.001));
        CCoverageStore* store = layer.GetCoverageStore();
        int pairs = 0;
        for (int i = 0; i < store->GetCount(); ++i)
            pairs += store->Get(i)->GetPairCount();
        // At most a pair every 0.6 m even on the tightest bend (one fix in two).
        EXPECT_LT(pairs, static_cast<int>(length / 0.6) + 2 * store->GetCount());
        CCoverageLayer again;
        MakeLayer(again, c.width, 1);
        EXPECT_NEAR(again.GetLoadedArea(), reported, truth * 1e-4) << "the written strips hold the same ground";
        std::printf("[ figure ] %-22s reported %+.4f %% of the ground swept, %d pairs in %d strips over %.0f m\n", c.name,
                    100.0 * (reported - truth) / truth, pairs, store->GetCount(), length);
    }
}

// A receiver that jumps 40 m between two fixes of a 10 Hz drive (a log
// replayed across a gap, a reacquired position): the strips end at the last
// fix before the jump and start again at the first after it, so nothing is
// painted across the ground between. A gap in the fixes that the implement
// could have driven (5 s without fixes, 10 m on) is painted as before, and
// fixes without times are taken as a second apart.
TEST_F(CoverageTest, AReceiverJumpEndsTheStripsAndTheyStartAgainAfterIt)
{
    struct SCase {
        const char* name;
        double gap;      // m between the two fixes
        double interval; // s between their times (0: no times at all)
        bool broken;
    };
    const SCase cases[] = {
        {"40 m jump in 0.1 s", 40.0, 0.1, true},
        {"10 m in a 5 s gap", 10.0, 5.0, false},
        {"40 m jump, no fix times", 40.0, 0.0, true},
        {"12 m, no fix times", 12.0, 0.0, false},
    };
    auto JumpLines = [this] {
        const std::string log = m_root->logText();
        int n = 0;
        for (size_t at = log.find("position jump"); at != std::string::npos; at = log.find("position jump", at + 1))
            ++n;
        return n;
    };
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int jumpLines = JumpLines();
        const QString sub = QDir(m_folder).filePath(QString("jump%1").arg(run++));
        QDir().mkpath(sub);
        CCoverageLayer::SEventAccess access;
        access.eventFolder = [sub] { return sub; };
        CCoverageLayer::SetEventAccess(access);
        CCoverageHistory history;
        CCoverageLayer layer;
        MakeLayer(layer, 6.0, 2);
        layer.SetCoverageHistory(&history);
        // 30 m north at 0.5 m a fix (10 Hz at 18 km/h), the gap, 30 m more.
        double time = 36000.0;
        double north = 0.0;
        auto fixAt = [&](double n) {
            SGPSData fix = Fix(0.0, n, 0.0);
            fix.m_Time = c.interval > 0.0 ? time : 0.0;
            layer.OnFix(fix);
        };
        for (int i = 0; i <= 60; ++i, north += 0.5, time += 0.1)
            fixAt(north);
        north += c.gap - 0.5;
        time += c.interval - 0.1;
        for (int i = 0; i <= 60; ++i, north += 0.5, time += 0.1)
            fixAt(north);
        layer.CloseStrips();
        const double painted = (c.broken ? 60.0 : 60.0 + c.gap) * 6.0;
        EXPECT_NEAR(layer.GetLoggedArea(), painted, 1e-6);
        // Ground in the middle of the gap is covered only when the
        // implement could have driven it.
        CCoverageStore* store = layer.GetCoverageStore();
        bool gapPainted = false;
        for (int i = 0; i < store->GetCount(); ++i)
            gapPainted = gapPainted || store->Get(i)->IsInside(1.0, 30.0 + c.gap / 2.0);
        EXPECT_EQ(gapPainted, !c.broken);
        EXPECT_EQ(JumpLines() - jumpLines, c.broken ? 1 : 0) << "one log line per jump";
    }
}

// A fix whose time is not after the last one's ends the strips however
// near it lies (a replayed drive starting again: the time goes back 610 s),
// except at midnight, where the time of day wraps from 86399 to 0 and the
// interval across it is the one the jump rule takes.
TEST_F(CoverageTest, TimeRunningBackEndsTheStripsExceptAcrossMidnight)
{
    struct SCase {
        const char* name;
        double lastTime;  // s: the time of the last fix before the step
        double nextTime;  // s: the time of the first fix after it
        double gap;       // m between the two fixes
        bool broken;
    };
    const SCase cases[] = {
        {"the replay starts again: 100 m back, 610 s back", 36610.0, 36000.0, -100.0, true},
        {"610 s back, 0.5 m on", 36610.0, 36000.0, 0.5, true},
        {"0.3 s back, 0.5 m on", 36610.0, 36609.7, 0.5, true},
        {"midnight, 0.5 m on in 0.2 s", 86399.9, 0.1, 0.5, false},
        {"midnight, from 23:59:59.9 to 00:00:00.0", 86399.9, 0.0, 0.5, false},
        {"midnight, 10 m in 0.2 s", 86399.9, 0.1, 10.0, true},
        {"midnight, 10 m in 5 s", 86397.0, 2.0, 10.0, false},
    };
    auto Lines = [this](const char* text) {
        const std::string log = m_root->logText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int ends = Lines("Coverage strips end at");
        const QString sub = QDir(m_folder).filePath(QString("back%1").arg(run++));
        QDir().mkpath(sub);
        CCoverageLayer::SEventAccess access;
        access.eventFolder = [sub] { return sub; };
        CCoverageLayer::SetEventAccess(access);
        CCoverageHistory history;
        CCoverageLayer layer;
        MakeLayer(layer, 6.0, 2);
        layer.SetCoverageHistory(&history);
        // 15 m north at 0.5 m a fix 0.1 s apart up to the step, 15 m on from
        // the far side of it.
        auto drive = [&](double fromNorth, double fromTime) {
            for (int i = 0; i <= 30; ++i) {
                SGPSData fix = Fix(0.0, fromNorth + 0.5 * i, 0.0);
                fix.m_Time = fromTime + 0.1 * i;
                layer.OnFix(fix);
            }
        };
        drive(200.0, c.lastTime - 3.0);
        drive(215.0 + c.gap, c.nextTime);
        layer.CloseStrips();
        const double painted = (c.broken ? 30.0 : 30.0 + std::fabs(c.gap)) * 6.0;
        EXPECT_NEAR(layer.GetLoggedArea(), painted, 1e-6);
        EXPECT_EQ(Lines("Coverage strips end at") - ends, c.broken ? 1 : 0) << "one log line per break";
    }
}

TEST_F(CoverageTest, OverlapsCountTwice)
{
    CCoverageLayer layer;
    MakeLayer(layer, 6.0);
    Drive(layer, 0.0, 0.0, 0.0, 10.0);
    layer.CloseStrips();
    Drive(layer, 0.0, 0.0, 0.0, 10.0);
    layer.CloseStrips();
    EXPECT_NEAR(layer.GetLoggedArea(), 120.0, 1e-6);
    const auto periods = m_history.GetPeriods();
    ASSERT_EQ(periods.size(), 1u);
    ASSERT_EQ(periods[0].size(), 1u);
    EXPECT_NEAR(periods[0][0].m_Area, 120.0, 1e-6);
    EXPECT_EQ(periods[0][0].m_MaterialType, 6);
}

namespace {

class LoggingThreadTest : public CoverageTest
{
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        SetGuidanceClock(&m_clock);
        m_implement.setSectionCount(1);
        m_implement.setApplicationWidth(21.0);
        CImplement* implement = &m_implement;
        COperationsManager::SetImplementSource([implement] { return implement; });
        m_plugin = std::make_unique<CSystemPlugin>();
        m_ops = std::make_unique<COperationsManager>();
    }
    void TearDown() override
    {
        m_ops.reset();
        m_plugin.reset();
        COperationsManager::SetImplementSource(nullptr);
        SetGuidanceClock(nullptr);
        CoverageTest::TearDown();
    }

    void State(int state)
    {
        m_ops->NoteStateRequest(state);
        if (state == 2)
            m_ops->StartAllThreads();
        m_ops->NoteStatePublishing(state);
        g_Dispatcher.Publish(SThreadedMessagePtr(new SThreadedMessage(kAppStateMessage, state)));
        if (state == 4)
            m_ops->FinishFieldCoverage();
        else
            ASSERT_TRUE(m_ops->GetCoverageLoggingThread()->WaitForStateHandled(state, 10000));
    }

    // A navigation record of the implement's fix on a swath (-2 unless
    // given), with the receiver's speed when one is given (km/h).
    void PublishFix(double east, double north, double heading, bool nullPosition = false, double time = 0.0,
                    int swath = -2, double kmh = kFPLNullDouble)
    {
        auto nav = std::make_shared<SNavDataMessage>();
        SGPSData fix = Fix(east, north, heading);
        fix.m_Time = time;
        fix.m_Speed = kmh;
        if (nullPosition)
            fix.m_Position = CPosition();
        nav->m_pImplementGPSData = std::make_shared<SGPSData>(fix);
        nav->m_CurrentSwathNumber = swath & 0xFFFF;
        g_Dispatcher.Publish(nav);
    }

    // A visit that logs from its open: the event record opened on the
    // field, the field defined, LOGGING on; the layer it logs on, null
    // (with a failure) when any step failed.
    CCoverageLayer* OpenLoggingVisit(CEventRecord& record, const QString& fieldFolder)
    {
        record.m_Event = "Event";
        record.ResetForOpen();
        EXPECT_TRUE(record.Open(fieldFolder));
        State(2);
        State(3);
        const bool on = m_plugin->SetLogging(true);
        EXPECT_TRUE(on);
        return on && !HasFailure() ? m_ops->GetCoverageLoggingThread()->GetLayer(0) : nullptr;
    }

    // The card's clock runs with the fixes, from late in a second (the
    // records' whole seconds then lack the most): its start.
    QDateTime StartCardClock()
    {
        const QDateTime soon = QDateTime::currentDateTime().addSecs(1);
        const QDateTime start = soon.addMSecs(950 - soon.time().msec());
        auto now = std::make_shared<std::atomic<qint64>>(0);
        m_cardStart = start;
        m_cardNow = now;
        m_fix = 0;
        SetCoverageWallClock([start, now] { return start.addMSecs(now->load()); });
        return start;
    }
    QDateTime CardNow() const { return m_cardStart.addMSecs(m_cardNow->load()); }

    // Fixes north on the card's clock, kFixStep apart every kFixInterval,
    // each handled before the next: the strips are written at its time.
    void DriveNorth(int count)
    {
        for (int i = 0; i < count; ++i, ++m_fix) {
            m_cardNow->store(static_cast<qint64>(std::llround(m_fix * kFixInterval * 1000.0)));
            PublishFix(0.0, m_fix * kFixStep, 0.0, false, 36000.0 + m_fix * kFixInterval);
            State(3); // handled in order: the fix is behind it
        }
    }
    static constexpr double kFixStep = 0.3;     // m a fix: 3 m/s at 10 fixes a second
    static constexpr double kFixInterval = 0.1; // s

    size_t Count(const std::string& text) const
    {
        const std::string log = m_root->logText();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    CStepClock m_clock;
    std::unique_ptr<CSystemPlugin> m_plugin;
    std::unique_ptr<COperationsManager> m_ops;
    QDateTime m_cardStart;
    std::shared_ptr<std::atomic<qint64>> m_cardNow = std::make_shared<std::atomic<qint64>>(0);
    int m_fix = 0;
};

} // namespace

TEST_F(LoggingThreadTest, AScriptedDriveIsRecordedFiledAndReloaded)
{
    CCollector boxes;
    boxes.Subscribe(kMessageBoxMessage, false);
    State(2);
    CCoverageLoggingThread* thread = m_ops->GetCoverageLoggingThread();
    ASSERT_EQ(thread, CCoverageLoggingThread::GetInstance());
    ASSERT_EQ(thread->GetLayerCount(), 1);
    EXPECT_FALSE(thread->IsFieldActive());
    State(3);
    EXPECT_TRUE(thread->IsFieldActive());
    bool closed = false;
    for (const SThreadedMessagePtr& m : boxes.Take()) {
        const SMessageBoxDataMessage* box = static_cast<const SMessageBoxDataMessage*>(m.get());
        if (box->m_pCloseRequest && box->m_pCloseRequest->m_IdText == "57436")
            closed = true;
    }
    EXPECT_TRUE(closed);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    // 50 m north at 10 Hz (0.5 m a fix), with one dropped fix in the middle.
    for (int i = 0; i <= 100; ++i) {
        PublishFix(0.0, i * 0.5, 0.0);
        if (i == 40)
            PublishFix(0.0, 0.0, 0.0, true);
    }
    State(4);
    EXPECT_EQ(Count("Log off..."), 1u);
    // The first fix adds nothing: 100 intervals of 100 ms and 0.5 m.
    EXPECT_NEAR(thread->GetLoggingTime(), 10.0, 1e-9);
    EXPECT_NEAR(thread->GetLoggingDistance(), 50.0, 1e-9);
    CCoverageLayer* layer = thread->GetLayer(0);
    EXPECT_EQ(layer->GetCoverageStore()->GetCount(), 3);
    EXPECT_EQ(layer->GetCoverageStore()->Get(0)->GetSwathNumber(), -2);
    EXPECT_NEAR(layer->GetLoggedArea(), 1050.0, 1e-6);
    // The history was saved after the last strips were filed.
    const std::string history = TempRoot::ReadFile(Path("CoverageHistory.xml").toStdString());
    EXPECT_NE(history.find("<area>1050.000000</area>"), std::string::npos) << history;
    State(1);
    EXPECT_EQ(Count("Log off..."), 1u);
    EXPECT_EQ(thread->GetLayerCount(), 0);
    m_plugin->SetLogging(false);

    // The next field of the same event: the coverage comes back.
    State(2);
    ASSERT_EQ(thread->GetLayerCount(), 1);
    EXPECT_EQ(thread->GetLayer(0)->GetCoverageStore()->GetCount(), 3);
    EXPECT_NEAR(thread->GetLayer(0)->GetLoadedArea(), 1050.0, 0.05);
    EXPECT_EQ(thread->GetLoggingTime(), 0.0);
    EXPECT_EQ(m_plugin->GetLoggingLock(), 0u);
    State(3);
    State(4);
    State(1);
    // Nothing new covered: the stored period is written back, none added.
    CCoverageHistory reread;
    reread.SetFileName(Path("CoverageHistory.xml"));
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetPeriods().size(), 1u);
}

// The same jump arriving as navigation messages, the way a replayed log
// reaches the coverage thread: 20 m north at 10 Hz, a jump of 40 m between
// two fixes 0.1 s apart, 20 m more. Nothing is painted across the jump.
TEST_F(LoggingThreadTest, AJumpInTheNavigationStreamIsNotPainted)
{
    State(2);
    State(3);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    double time = 50000.0;
    for (int i = 0; i <= 40; ++i, time += 0.1)
        PublishFix(0.0, i * 0.5, 0.0, false, time);
    for (int i = 0; i <= 40; ++i, time += 0.1)
        PublishFix(0.0, 60.0 + i * 0.5, 0.0, false, time);
    State(4);
    CCoverageLayer* layer = m_ops->GetCoverageLoggingThread()->GetLayer(0);
    EXPECT_NEAR(layer->GetLoggedArea(), 40.0 * 21.0, 1e-6);
    CCoverageStore* store = layer->GetCoverageStore();
    for (int i = 0; i < store->GetCount(); ++i)
        EXPECT_FALSE(store->Get(i)->IsInside(0.0, 40.0)) << "strip " << i << " spans the jump";
    EXPECT_EQ(Count("position jump of 40.0 m"), 1u);
    State(1);
    m_plugin->SetLogging(false);
}

// The distance logged is the length the strips were driven, the time every
// interval the sections were on: a jump that ends the strips adds no
// distance but its time (a position 40 m on in 0.1 s; a replay that starts
// again, its time back to the start of a 7.4 m loop, five times), and a
// receiver standing with the sections on (its speed below the standing
// speed, its position scattering, its course any) adds time but neither
// distance nor ground.
TEST_F(LoggingThreadTest, OnlyTheDrivenStripsAddDistanceAndTime)
{
    struct SCase {
        const char* name;
        double distance; // m: the strips' length
        double time;     // s: 100 ms per interval logged
    };
    const SCase cases[] = {
        {"a jump of 40 m", 40.0, 81 * 0.1},
        {"a 7.4 m loop replayed five times", 5 * 7.4, (5 * 38 - 1) * 0.1},
        {"standing 4 s in the middle", 20.0, 12.0},
    };
    std::mt19937 random(5);
    std::normal_distribution<double> scatter(0.0, 0.03);
    std::uniform_real_distribution<double> creep(0.04, 0.2);
    std::uniform_real_distribution<double> anyCourse(0.0, 2.0 * M_PI);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        State(2);
        State(3);
        CCoverageLoggingThread* thread = m_ops->GetCoverageLoggingThread();
        ASSERT_TRUE(m_plugin->SetLogging(true));
        double time = 50000.0;
        const int index = static_cast<int>(&c - cases);
        if (index == 0) {
            for (int i = 0; i <= 40; ++i, time += 0.1)
                PublishFix(0.0, i * 0.5, 0.0, false, time);
            for (int i = 0; i <= 40; ++i, time += 0.1)
                PublishFix(0.0, 60.0 + i * 0.5, 0.0, false, time);
        } else if (index == 1) {
            // 0.2 m a fix over 7.4 m, and back to the start with the log.
            for (int loop = 0; loop < 5; ++loop)
                for (int i = 0; i <= 37; ++i)
                    PublishFix(0.0, i * 0.2, 0.0, false, time + 0.1 * i, -2, 7.2);
        } else {
            for (int i = 0; i <= 40; ++i, time += 0.1)
                PublishFix(0.0, i * 0.25, 0.0, false, time, -2, 9.0);
            for (int i = 0; i < 40; ++i, time += 0.1)
                PublishFix(scatter(random), 10.0 + scatter(random), anyCourse(random), false, time, -2, creep(random));
            for (int i = 1; i <= 40; ++i, time += 0.1)
                PublishFix(0.0, 10.0 + i * 0.25, 0.0, false, time, -2, 9.0);
        }
        State(4);
        EXPECT_NEAR(thread->GetLoggingDistance(), c.distance, index == 2 ? 0.1 : 1e-6);
        EXPECT_NEAR(thread->GetLoggingTime(), c.time, 1e-6);
        EXPECT_NEAR(thread->GetLayer(0)->GetLoggedArea(), c.distance * 21.0, c.distance * 21.0 * 0.01);
        State(1);
        m_plugin->SetLogging(false);
    }
}

// The swath number a strip carries is the swath it lies on: after a jump
// the guidance's current swath is the last pass's for a fix or two, and a
// strip driven from one swath onto the next is the one it was driven on
// the longest.
TEST_F(LoggingThreadTest, AStripCarriesTheSwathItLiesOn)
{
    State(2);
    State(3);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    double time = 50000.0;
    // 15 m on swath 5, the jump 100 m back to swath 0 (numbered 5 for two
    // more fixes), 15 m there.
    for (int i = 0; i <= 30; ++i, time += 0.1)
        PublishFix(100.0, i * 0.5, 0.0, false, time, 5);
    for (int i = 0; i <= 30; ++i, time += 0.1)
        PublishFix(0.0, i * 0.5, 0.0, false, time, i < 2 ? 5 : 0);
    // On past 20 m (a new strip from 21 m), then 10 m more on swath 0 and
    // 4 m onto swath 1.
    for (int i = 31; i <= 70; ++i, time += 0.1)
        PublishFix(0.0, i * 0.5, 0.0, false, time, i <= 62 ? 0 : 1);
    State(4);
    CCoverageStore* store = m_ops->GetCoverageLoggingThread()->GetLayer(0)->GetCoverageStore();
    ASSERT_EQ(store->GetCount(), 3);
    EXPECT_EQ(store->Get(0)->GetSwathNumber(), 5);
    EXPECT_EQ(store->Get(1)->GetSwathNumber(), 0) << "the first strip after the jump";
    EXPECT_EQ(store->Get(2)->GetSwathNumber(), 0) << "driven 10 m on swath 0 and 4 m on swath 1";
    State(1);
    m_plugin->SetLogging(false);
}

// The visit record of the event takes its cover columns from the coverage
// recording: written at the close, added up again when the event reopens,
// and the next visit starts from nothing covered.
TEST_F(LoggingThreadTest, TheVisitRecordCarriesTheRecordedCoverage)
{
    InitDbfFieldDefinitions();
    const QString fieldFolder = QFileInfo(m_folder).absolutePath();
    const QString historyPath = fieldFolder + "/EventHistory.dbf";
    auto readRow = [&](int index, double values[4]) {
        CEventHistoryDbfFile table;
        ASSERT_TRUE(table.Open(historyPath, CDbfFile::eRead));
        ASSERT_GT(table.GetRecordCount(), index);
        ASSERT_TRUE(table.ReadRecord(index));
        const int columns[4] = {CEventHistoryDbfFile::eCoverTime, CEventHistoryDbfFile::eCoverDist,
                                CEventHistoryDbfFile::eCoverArea, CEventHistoryDbfFile::eCoverVol};
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(table.GetDouble(columns[c], values[c], 1e308));
        table.Close(true);
    };
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        CEventRecord record;
        record.m_Event = "Event";
        record.ResetForOpen();
        ASSERT_TRUE(record.Open(fieldFolder));
        double opened[4];
        readRow(visit, opened);
        for (double v : opened)
            EXPECT_EQ(v, 0.0) << "the record appended at the open covers nothing yet";
        EXPECT_NEAR(record.GetEarlierCoverArea(), 1050.0 * visit, 0.001);
        EXPECT_NEAR(record.GetEarlierCoverDist(), 50.0 * visit, 0.001);
        EXPECT_NEAR(record.GetEarlierCoverTime(), 10.0 * visit, 0.001);
        State(2);
        State(3);
        ASSERT_TRUE(m_plugin->SetLogging(true));
        for (int i = 0; i <= 100; ++i)
            PublishFix(100.0 * visit, i * 0.5, 0.0);
        State(4);
        ASSERT_TRUE(record.Close());
        State(1);
        m_plugin->SetLogging(false);
        double closed[4];
        readRow(visit, closed);
        EXPECT_NEAR(closed[0], 10.0, 1e-9);
        EXPECT_NEAR(closed[1], 50.0, 1e-9);
        EXPECT_NEAR(closed[2], 1050.0, 1e-3);
        EXPECT_EQ(closed[3], 0.0); // no rate was applied
    }
    if (HaveTool("dbfdump")) {
        const std::string dump = RunCommand("dbfdump -m '" + historyPath.toStdString() + "'");
        EXPECT_NE(dump.find("Cover_Area: 1050"), std::string::npos) << dump;
    }
}

// The summary is written just before the field closes: the strips still
// open are filed first and nothing more is recorded until the next field,
// so the summary, the coverage file and the history count the same strips.
TEST_F(LoggingThreadTest, TheSummarysCloseFilesTheOpenStripsAndHoldsRecording)
{
    State(2);
    State(3);
    CCoverageLoggingThread* thread = m_ops->GetCoverageLoggingThread();
    ASSERT_TRUE(m_plugin->SetLogging(true));
    for (int i = 0; i <= 60; ++i) // 30 m: one strip filed, one open
        PublishFix(0.0, i * 0.5, 0.0);
    State(3);
    CCoverageLayer* layer = thread->GetLayer(0);
    ASSERT_EQ(layer->GetCoverageStore()->GetCount(), 1);
    ASSERT_EQ(layer->GetStripCount(), 1);
    thread->CloseStripsForSummary();
    EXPECT_EQ(layer->GetStripCount(), 0);
    EXPECT_EQ(layer->GetCoverageStore()->GetCount(), 2);
    EXPECT_NEAR(layer->GetLoggedArea(), 30.0 * 21.0, 1e-6);
    EXPECT_EQ(CShapeFileGroup::RecordCountFromIndex(Path("Coverage")), 2);
    const double distance = thread->GetLoggingDistance();
    for (int i = 61; i <= 100; ++i)
        PublishFix(0.0, i * 0.5, 0.0);
    State(4);
    EXPECT_EQ(layer->GetCoverageStore()->GetCount(), 2) << "nothing recorded after the summary";
    EXPECT_EQ(thread->GetLoggingDistance(), distance);
    const std::string history = TempRoot::ReadFile(Path("CoverageHistory.xml").toStdString());
    EXPECT_NE(history.find("<area>630.000000</area>"), std::string::npos) << history;
    State(1);
    m_plugin->SetLogging(false);
    // The next field records again.
    State(2);
    State(3);
    EXPECT_FALSE(thread->IsRecordingHeld());
    m_plugin->SetLogging(true);
    for (int i = 0; i <= 10; ++i)
        PublishFix(50.0, i * 0.5, 0.0);
    State(4);
    EXPECT_EQ(thread->GetLayer(0)->GetCoverageStore()->GetCount(), 3);
    State(1);
    m_plugin->SetLogging(false);
}

// The layer's coverage starts at the moment LOGGING is switched on, not
// when its first strip closes six seconds of driving later; the end is the
// close of the last strip.
TEST_F(LoggingThreadTest, CoverageStartsWhenLoggingIsSwitchedOn)
{
    static std::atomic<int> seconds;
    seconds = 0;
    const QDateTime on(QDate(2026, 5, 4), QTime(13, 53, 0));
    SetCoverageWallClock([on] { return on.addSecs(seconds.load()); });
    State(2);
    State(3);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    State(3); // handled after the switch
    seconds = 6;
    for (int i = 0; i <= 60; ++i) // 30 m: the first strip closes at 20.5 m
        PublishFix(0.0, i * 0.5, 0.0);
    State(4);
    CCoverageLayer* layer = m_ops->GetCoverageLoggingThread()->GetLayer(0);
    ASSERT_EQ(layer->GetCoverageStore()->GetCount(), 2);
    EXPECT_EQ(layer->GetStartTime().toString(Qt::ISODate), on.toString(Qt::ISODate));
    EXPECT_EQ(layer->GetEndTime().toString(Qt::ISODate), on.addSecs(6).toString(Qt::ISODate));
    State(1);
    m_plugin->SetLogging(false);
    SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
}

// Each switch of LOGGING to on is on the card at once, in the event's
// coverage history (the moment and the coverage time logged before it); a
// controller reporting its switch on again writes nothing new, and the
// field's close leaves the history without the marks.
TEST_F(LoggingThreadTest, EachSwitchOfLoggingToOnIsOnTheCardAtOnce)
{
    static std::atomic<int> milliseconds;
    milliseconds = 0;
    const QDateTime on(QDate(2026, 5, 4), QTime(13, 53, 0, 250));
    SetCoverageWallClock([on] { return on.addMSecs(milliseconds.load()); });
    const std::string history = Path("CoverageHistory.xml").toStdString();
    auto marks = [&history] {
        const std::string text = TempRoot::ReadFile(history);
        const size_t at = text.find(" logging_on=");
        const size_t time = text.find("logged_time=\"", at);
        if (at == std::string::npos || time == std::string::npos)
            return std::string("(none)");
        return text.substr(at + 1, text.find('"', time + 13) - at);
    };
    State(2);
    State(3);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    State(3);
    EXPECT_EQ(marks(), "logging_on=\"2026-05-04T13:53:00.250\" logged_time=\"0.000\"");
    int fix = 0;
    auto drive = [&](int count) {
        for (int i = 0; i < count; ++i, ++fix) {
            milliseconds += 200;
            PublishFix(0.0, fix * 0.5, 0.0);
            State(3);
        }
    };
    drive(51); // 25 m, 10 s of the card's clock
    ASSERT_TRUE(m_plugin->SetLogging(true));
    State(3);
    EXPECT_EQ(marks(), "logging_on=\"2026-05-04T13:53:00.250\" logged_time=\"0.000\"") << "a repeated on";
    ASSERT_TRUE(m_plugin->SetLogging(false));
    drive(10);
    const double logged = m_ops->GetCoverageLoggingThread()->GetLoggingTime();
    EXPECT_GT(logged, 4.0);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    State(3);
    char expected[128];
    std::snprintf(expected, sizeof expected, "logging_on=\"2026-05-04T13:53:12.450\" logged_time=\"%.3f\"", logged);
    EXPECT_EQ(marks(), expected);
    EXPECT_NE(TempRoot::ReadFile(history).find("start_time=\"2026-05-04T13:53:00.250\""), std::string::npos)
        << TempRoot::ReadFile(history);
    drive(10);
    State(4);
    EXPECT_EQ(marks(), "(none)") << TempRoot::ReadFile(history);
    State(1);
    m_plugin->SetLogging(false);
    SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
}

// Closed and opened again without new coverage, the layer starts where it
// did before the close: at the LOGGING switch its period of the coverage
// history kept, not at the close of the first strip the coverage file
// holds, and the history is saved again as it was. A history of the form
// written before starts were kept still loads, and the start is then the
// first strip's close, as it was.
TEST_F(LoggingThreadTest, AReopenedLayerStartsWhenLoggingWasSwitchedOn)
{
    static std::atomic<int> seconds;
    seconds = 0;
    const QDateTime on(QDate(2026, 5, 4), QTime(13, 53, 0, 250));
    SetCoverageWallClock([on] { return on.addSecs(seconds.load()); });
    State(2);
    State(3);
    ASSERT_TRUE(m_plugin->SetLogging(true));
    State(3); // handled after the switch
    seconds = 2;
    for (int i = 0; i <= 60; ++i) // 30 m: the first strip closes at 20.5 m
        PublishFix(0.0, i * 0.5, 0.0);
    State(3);
    seconds = 6;
    State(4);
    CCoverageLayer* layer = m_ops->GetCoverageLoggingThread()->GetLayer(0);
    ASSERT_EQ(layer->GetCoverageStore()->GetCount(), 2);
    const QDateTime start = layer->GetStartTime();
    const QDateTime end = layer->GetEndTime();
    EXPECT_EQ(start.toString(Qt::ISODateWithMs).toStdString(), on.toString(Qt::ISODateWithMs).toStdString());
    EXPECT_EQ(end.toString(Qt::ISODateWithMs).toStdString(), on.addSecs(6).toString(Qt::ISODateWithMs).toStdString());
    State(1);
    m_plugin->SetLogging(false);
    const std::string history = TempRoot::ReadFile(Path("CoverageHistory.xml").toStdString());
    EXPECT_NE(history.find("<session start_time=\"2026-05-04T13:53:00.250\">"), std::string::npos) << history;

    struct SCase
    {
        const char* name;
        bool oldHistory;   // the session's start taken out of the file
        QDateTime start;   // of the reloaded layer
    };
    const SCase cases[] = {
        {"the history keeps the start", false, on},
        {"a history from before starts were kept", true, QDateTime(QDate(2026, 5, 4), QTime(13, 53, 2))},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stored = history;
        if (c.oldHistory) {
            const size_t at = stored.find(" start_time=");
            ASSERT_NE(at, std::string::npos);
            stored.erase(at, stored.find('>', at) - at);
        }
        TempRoot::WriteFile(Path("CoverageHistory.xml").toStdString(), stored);
        seconds = 3600; // opened again an hour later, nothing covered
        State(2);
        State(3);
        layer = m_ops->GetCoverageLoggingThread()->GetLayer(0);
        ASSERT_EQ(layer->GetLoadState(), 2);
        EXPECT_EQ(layer->GetCoverageStore()->GetCount(), 2);
        EXPECT_EQ(layer->GetStartTime().toString(Qt::ISODateWithMs).toStdString(),
                  c.start.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(layer->GetEndTime().toString(Qt::ISODate).toStdString(), end.toString(Qt::ISODate).toStdString());
        State(4);
        State(1);
        EXPECT_EQ(TempRoot::ReadFile(Path("CoverageHistory.xml").toStdString()), stored)
            << "the history saved again without new coverage";
    }
    SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
}

TEST_F(LoggingThreadTest, OnlyIntervalsWithSectionsOnAtBothEndsCount)
{
    State(2);
    State(3);
    CCoverageLoggingThread* thread = m_ops->GetCoverageLoggingThread();
    // Fixes before any section is on change nothing but the last fix.
    for (int i = 0; i < 5; ++i)
        PublishFix(0.0, -10.0 + i, 0.0);
    State(3); // a round trip on the queue: the fixes above are handled
    EXPECT_EQ(thread->GetLoggingDistance(), 0.0);
    EXPECT_EQ(thread->GetLayer(0)->GetStripCount(), 0);
    m_plugin->SetLogging(true);
    for (int i = 0; i <= 10; ++i)
        PublishFix(0.0, i * 0.5, 0.0);
    State(3);
    m_plugin->SetLogging(false);
    for (int i = 11; i <= 15; ++i)
        PublishFix(0.0, i * 0.5, 0.0);
    State(3);
    m_plugin->SetLogging(true);
    for (int i = 16; i <= 20; ++i)
        PublishFix(0.0, i * 0.5, 0.0);
    State(4);
    // 0..10 and 16..20 on: 14 intervals of 0.5 m and 100 ms.
    EXPECT_NEAR(thread->GetLoggingDistance(), 7.0, 1e-9);
    EXPECT_NEAR(thread->GetLoggingTime(), 1.4, 1e-9);
    State(1);
}

TEST_F(LoggingThreadTest, TheLoadingLockRefusesTheButtonButNotTheProgrammaticSwitch)
{
    State(2); // the own layout takes the implement's sections
    m_plugin->SetLoggingLock(0);
    m_plugin->onLoggingClick();
    EXPECT_FALSE(m_plugin->IsLogging());
    EXPECT_FALSE(m_plugin->GetOwnLayout()->IsAnySectionOn());
    EXPECT_TRUE(m_plugin->SetLogging(true));
    EXPECT_TRUE(m_plugin->GetOwnLayout()->IsAnySectionOn());
    m_plugin->ClearLoggingLock(0);
    EXPECT_TRUE(m_plugin->SetLogging(false));
    EXPECT_FALSE(m_plugin->GetOwnLayout()->IsAnySectionOn());
    State(1);
}

TEST_F(CoverageTest, AReloadIsAbandonedWhenTheFieldIsNoLongerBeingCreated)
{
    {
        CCoverageLayer layer;
        MakeLayer(layer, 6.0);
        Drive(layer, 0.0, 0.0, 0.0, 200.0); // ten strips
        layer.CloseStrips();
        ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 10);
    }
    CCoverageLayer::NoteStateRequest(4);
    CCoverageLayer again;
    MakeLayer(again, 6.0);
    EXPECT_EQ(again.GetLoadState(), 0);
    EXPECT_EQ(again.GetCoverageStore()->GetCount(), 4); // records 1-4, stopped at 5
    EXPECT_NE(m_root->logText().find("Bailing out of loading Existing Coverage (50%)"), std::string::npos);
    CCoverageLayer::NoteStateRequest(2);
}

TEST_F(CoverageTest, VarietiesOnAnOldFileAskForANewEvent)
{
    // A file of an older kind: its table has no material ids.
    {
        CDbfFieldDefinitions* definitions = new CDbfFieldDefinitions();
        AddDbfFieldDefinition(*definitions, -1, "Version", 'C', 8, 0);
        AddDbfFieldDefinition(*definitions, -1, "DateClosed", 'D', 8, 0);
        CDbfFile table(definitions, true);
        CShapeFileGroup group(eShapePolygon, &table);
        ASSERT_TRUE(group.Open(Path("Coverage"), CShapeFileGroup::eRead | CShapeFileGroup::eWrite));
        C2DPositionVector ring;
        const ENUPoint corners[] = {{-3, 0, 0}, {-3, 10, 0}, {3, 10, 0}, {3, 0, 0}, {-3, 0, 0}};
        for (const ENUPoint& c : corners) {
            const LLAPoint lla = FPL_ltp_enu_to_lla(c);
            ring.emplace_back(lla.longitude, lla.latitude);
        }
        table.ClearRecordBuffer();
        ASSERT_TRUE(group.WriteShape(&ring, false, nullptr));
        group.Close();
    }
    CCollector notices;
    notices.Subscribe(kMessageBoxMessage, false);
    CCoverageLayer layer;
    MakeLayer(layer, 6.0);
    EXPECT_EQ(layer.GetCoverageStore()->GetCount(), 1);
    notices.Take(); // the definition warning
    layer.WarnIfVarietyNeedsNewEvent();
    EXPECT_TRUE(NoticeTexts(notices).empty()); // no varieties in the rows
    CVariety variety;
    variety.SetName("Barley");
    m_layout.SetRowCount(2);
    m_layout.SetRowVariety(0, &variety);
    layer.WarnIfVarietyNeedsNewEvent();
    const std::vector<QString> texts = NoticeTexts(notices);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith("You need to start a new Event"));
}

TEST_F(LoggingThreadTest, ThePluginsLayoutIsLetGoWhenThePluginGoesFirst)
{
    State(2);
    State(3);
    m_plugin->SetLogging(true);
    for (int i = 0; i <= 4; ++i)
        PublishFix(0.0, i * 0.5, 0.0);
    State(3);
    m_plugin.reset(); // the plugin list goes before the operations manager
    CCoverageLoggingThread* thread = m_ops->GetCoverageLoggingThread();
    EXPECT_EQ(thread->GetLayer(0)->GetSource(), nullptr);
    EXPECT_EQ(thread->GetLayer(0)->GetCoverageStore()->GetCount(), 1); // its open strip was filed
    PublishFix(0.0, 3.0, 0.0);
    State(4);
    State(6); // reaches no freed layout
    EXPECT_EQ(thread->GetLayerCount(), 0);
}

namespace {

// The three files of a coverage set, copied as a power cut would leave them.
void CopyCoverageSet(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const char* name : {"Coverage.shp", "Coverage.shx", "Coverage.dbf"}) {
        QFile::remove(QDir(to).filePath(name));
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
    }
}

} // namespace

// The open strip is on the card as the file's last record, written again
// in its place every 2 s of fixes as it grows: a power cut at any fix (at a
// strip's start, in its middle, at its end) loses at most 2 s of driving,
// the files read whole with the shx, shp and dbf counts in step, and the
// finished drive holds no record more than its strips.
TEST_F(CoverageTest, ACutLosesAtMostTwoSecondsOfTheOpenStrip)
{
    const double width = 6.0;
    const double speed = 3.0;    // m/s
    const double interval = 0.2; // s between fixes
    const int fixes = 101;       // 60 m: strips close at about 20 m (34 fixes)
    CCoverageLayer layer;
    MakeLayer(layer, width);
    const QString cut = m_folder + "_cut";
    // A cut after every fix: at the strips' starts, middles and ends.
    double worstLoss = 0.0;
    for (int i = 0; i < fixes; ++i) {
        SGPSData fix = Fix(0.0, i * speed * interval, 0.0);
        fix.m_Time = 36000.0 + i * interval;
        layer.OnFix(fix);
        SCOPED_TRACE(testing::Message() << "cut at fix " << i);
        CopyCoverageSet(m_folder, cut);
        const int shapes = CShapeFileGroup::RecordCountFromIndex(cut + "/Coverage");
        CCoverageDbfFile table;
        int rows = 0;
        if (QFileInfo::exists(cut + "/Coverage.dbf")) {
            ASSERT_TRUE(table.Open(cut + "/Coverage.dbf", CDbfFile::eRead));
            rows = table.GetRecordCount();
            table.Close(true);
        }
        EXPECT_EQ(shapes, rows);
        CCoverageLayer::SEventAccess access;
        access.eventFolder = [cut] { return cut; };
        CCoverageLayer::SetEventAccess(access);
        const size_t logStart = m_root->logText().size();
        CCoverageLayer after;
        after.SetIndex(0);
        after.SetSource(&m_layout);
        after.SetImplement(&m_implement);
        after.LoadAllExistingCoverage();
        const std::string log = m_root->logText().substr(logStart);
        EXPECT_EQ(log.find("could not be read"), std::string::npos) << log;
        EXPECT_EQ(log.find("index does not match"), std::string::npos) << log;
        const double driven = width * i * speed * interval;
        const double lost = (driven - after.GetLoadedArea()) / (width * speed);
        EXPECT_GE(lost, -1e-6);
        EXPECT_LE(lost, CCoverageLayer::kProvisionalSeconds + interval + 1e-6) << "s of driving lost";
        worstLoss = std::max(worstLoss, lost);
        CCoverageLayer::SEventAccess own;
        const QString folder = m_folder;
        own.eventFolder = [folder] { return folder; };
        CCoverageLayer::SetEventAccess(own);
    }
    layer.CloseStrips();
    std::printf("worst loss at a cut: %.2f s of driving\n", worstLoss);
    EXPECT_EQ(layer.GetProvisionalBase(), -1);
    const int strips = layer.GetCoverageStore()->GetCount();
    EXPECT_EQ(strips, 3);
    EXPECT_EQ(CShapeFileGroup::RecordCountFromIndex(m_folder + "/Coverage"), strips);
    CShapeFileReader reader(Path("Coverage.shp"));
    ASSERT_TRUE(reader.IsHeaderRead());
    EXPECT_EQ(reader.GetRecordCount(), strips);
    EXPECT_NEAR(layer.GetLoggedArea(), width * (fixes - 1) * speed * interval, 1e-6);
    if (HaveTool("shpdump")) {
        const std::string out = RunCommand("shpdump -validate '" + Path("Coverage.shp").toStdString() + "' 2>&1");
        EXPECT_NE(out.find("0 object has invalid ring orderings"), std::string::npos) << out;
    }
}

namespace {

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            CopyFolder(entry.absoluteFilePath(), target);
        } else {
            QFile::remove(target);
            QFile::copy(entry.absoluteFilePath(), target);
        }
    }
}

struct SVisitFigures {
    double time = 0.0, distance = 0.0, area = 0.0;
    QDateTime open, close;
    double duration = 0.0;
};

SVisitFigures ReadVisit(const QString& historyPath, int index)
{
    SVisitFigures f;
    CEventHistoryDbfFile table;
    EXPECT_TRUE(table.Open(historyPath, CDbfFile::eRead));
    EXPECT_GT(table.GetRecordCount(), index);
    if (!table.ReadRecord(index))
        return f;
    typedef CEventHistoryDbfFile H;
    table.GetDouble(H::eCoverTime, f.time, 1e308);
    table.GetDouble(H::eCoverDist, f.distance, 1e308);
    table.GetDouble(H::eCoverArea, f.area, 1e308);
    table.GetDouble(H::eDuration, f.duration, 1e308);
    QDateTime d, t;
    table.GetDate(H::eDateOpen, d);
    table.GetTime(H::eTimeOpen, t);
    f.open = QDateTime(d.date(), t.time());
    table.GetDate(H::eDateClose, d);
    table.GetTime(H::eTimeClose, t);
    f.close = QDateTime(d.date(), t.time());
    table.Close(true);
    return f;
}

} // namespace

// A visit cut off by a power failure (its files copied as the card holds
// them at that moment, at a strip's close and in a strip's middle) is
// finished at the next open from the strips on the card: its area, distance
// and time within the last 2 s of driving of what a clean close records, its
// close at the last strip, its session in the coverage history; the log
// says what was repaired, and the reopened event counts the visit.
TEST_F(LoggingThreadTest, ACutVisitIsRepairedFromItsCoverageAtTheNextOpen)
{
    InitDbfFieldDefinitions();
    const double step = kFixStep;
    const double interval = kFixInterval;
    struct SCase {
        const char* name;
        int afterClose; // fixes driven after the second run's first strip closed
    };
    const SCase cases[] = {{"at a strip's close", 0}, {"in a strip's middle", 35}};
    const QString fieldFolder = QFileInfo(m_folder).absolutePath();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(fieldFolder).removeRecursively();
        QDir().mkpath(m_folder);
        const QString cutField = fieldFolder + "Cut";
        QDir(cutField).removeRecursively();
        const QDateTime start = StartCardClock();
        CEventRecord record;
        CCoverageLayer* layer = OpenLoggingVisit(record, fieldFolder);
        ASSERT_TRUE(layer);
        CCoverageLoggingThread* thread = m_ops->GetCoverageLoggingThread();
        DriveNorth(200); // 60 m, 20 s
        // The sections off for 9 m, then on again: a strip that starts afresh.
        ASSERT_TRUE(m_plugin->SetLogging(false));
        DriveNorth(30);
        const QDateTime secondOn = CardNow();
        const double loggedBefore = thread->GetLoggingTime();
        ASSERT_TRUE(m_plugin->SetLogging(true));
        const int stored = layer->GetCoverageStore()->GetCount();
        for (int i = 0; i < 200 && layer->GetCoverageStore()->GetCount() == stored; ++i)
            DriveNorth(1);
        ASSERT_GT(layer->GetCoverageStore()->GetCount(), stored);
        DriveNorth(c.afterClose);
        State(3);
        // The power fails here: the card as it is.
        CopyFolder(fieldFolder, cutField);
        // The clean close of the same visit, for comparison.
        State(4);
        ASSERT_TRUE(record.Close());
        State(1);
        m_plugin->SetLogging(false);
        const SVisitFigures clean = ReadVisit(fieldFolder + "/EventHistory.dbf", 0);

        const size_t logStart = m_root->logText().size();
        CEventRecord reopened;
        reopened.m_Event = "Event";
        reopened.ResetForOpen();
        ASSERT_TRUE(reopened.Open(cutField));
        const std::string log = m_root->logText().substr(logStart);
        const SVisitFigures repaired = ReadVisit(cutField + "/EventHistory.dbf", 0);
        std::printf("%s: clean close %.1f m2 %.1f m %.1f s; repaired %.1f m2 %.1f m %.1f s, closed %s\n", c.name,
                    clean.area, clean.distance, clean.time, repaired.area, repaired.distance, repaired.time,
                    qPrintable(repaired.close.toString(Qt::ISODate)));
        EXPECT_NE(log.find("was cut off: repaired from"), std::string::npos) << log;
        // What a cut loses: at most 2 s of driving (and the card's clock
        // keeps whole seconds).
        const double width = 21.0;
        const double lostSeconds = CCoverageLayer::kProvisionalSeconds + 2 * interval;
        EXPECT_LE(repaired.area, clean.area + 0.5);
        EXPECT_GE(repaired.area, clean.area - width * step / interval * lostSeconds);
        EXPECT_LE(repaired.distance, clean.distance + 0.5);
        EXPECT_GE(repaired.distance, clean.distance - step / interval * lostSeconds);
        EXPECT_NEAR(repaired.time, clean.time, lostSeconds + 2.0);
        // The time to the tenth of a second the fixes give: the clean
        // close's, less the driving the card lacks (the area the cut lost,
        // at 3 m/s and 21 m), within a fix.
        const double lostDriving = (clean.area - repaired.area) / (width * step / interval);
        std::printf("%s: the card lacks %.2f s of driving; repaired time %.2f s for %.2f s logged before it\n", c.name,
                    lostDriving, repaired.time, clean.time - lostDriving);
        EXPECT_NEAR(repaired.time, clean.time - lostDriving, 1.5 * interval);
        // Closed at its last strip, the time the card's clock gave it.
        const QDateTime lastFix = CardNow();
        EXPECT_LE(repaired.close, lastFix.addSecs(1));
        EXPECT_GE(repaired.close, lastFix.addSecs(-3));
        EXPECT_EQ(repaired.duration, static_cast<double>(repaired.open.secsTo(repaired.close)));
        // The visit's session in the coverage history.
        CCoverageHistory history;
        history.SetFileName(cutField + "/Event/CoverageHistory.xml");
        ASSERT_TRUE(history.Load());
        const std::vector<CCoverageHistory::Period> periods = history.GetPeriods();
        ASSERT_EQ(periods.size(), 1u);
        ASSERT_EQ(periods[0].size(), 1u);
        EXPECT_NEAR(periods[0][0].m_Area, repaired.area, 0.01);
        // It starts when LOGGING was first switched on, as the clean close's
        // does: the history kept the moment on the card at the switch.
        const std::vector<QDateTime> starts = history.GetPeriodStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].toString(Qt::ISODateWithMs).toStdString(),
                  start.toString(Qt::ISODateWithMs).toStdString());
        // No more time than LOGGING was on: what was logged before its
        // second switch, then up to the last strip's close; at most the
        // interval to the first fix after a switch more than the clean
        // close logged.
        EXPECT_LE(repaired.time, loggedBefore + static_cast<double>(secondOn.msecsTo(repaired.close)) / 1000.0 + 0.001);
        EXPECT_LE(repaired.time, clean.time + interval + 0.001);
        CCoverageHistory cleanHistory;
        cleanHistory.SetFileName(fieldFolder + "/Event/CoverageHistory.xml");
        ASSERT_TRUE(cleanHistory.Load());
        ASSERT_EQ(cleanHistory.GetPeriodStarts().size(), 1u);
        EXPECT_EQ(cleanHistory.GetPeriodStarts()[0].toString(Qt::ISODateWithMs).toStdString(),
                  start.toString(Qt::ISODateWithMs).toStdString());
        // The reopened event counts the repaired visit.
        EXPECT_NEAR(reopened.GetEarlierCoverArea(), repaired.area, 0.01);
        EXPECT_TRUE(reopened.Close());
        SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
    }
}

namespace {

// The ground the polygons of a coverage shapefile hold (m^2): each ring's
// shoelace area on a plane tangent at its first point, by the WGS84 radii
// there.
double GroundOfShapes(const QString& shpPath, int& shapes)
{
    const double pi = 3.14159265358979323846;
    const double a = 6378137.0;
    const double e2 = (1.0 / 298.257223563) * (2.0 - 1.0 / 298.257223563);
    CShapeFileReader reader(shpPath);
    shapes = 0;
    double ground = 0.0;
    if (!reader.IsHeaderRead())
        return 0.0;
    const int count = reader.GetRecordCount();
    for (int r = 0; r < count; ++r) {
        bool isNull = false;
        C2DPositionVector* points = nullptr;
        int pointCount = 0;
        int* parts = nullptr;
        int partCount = 0;
        if (!reader.ReadNextPolyShape(isNull, points, pointCount, parts, partCount))
            break;
        std::unique_ptr<C2DPositionVector> ownedPoints(points);
        std::unique_ptr<int[]> ownedParts(parts);
        if (isNull || !points || pointCount < 4)
            continue;
        const C2DPosition& o = (*points)[0];
        const double s = std::sin(o.GetY() * pi / 180.0);
        const double w = std::sqrt(1.0 - e2 * s * s);
        const double north = a * (1.0 - e2) / (w * w * w) * pi / 180.0;
        const double east = a / w * std::cos(o.GetY() * pi / 180.0) * pi / 180.0;
        double twice = 0.0;
        for (int k = 0; k + 1 < pointCount; ++k) {
            const C2DPosition& p = (*points)[static_cast<size_t>(k)];
            const C2DPosition& q = (*points)[static_cast<size_t>(k + 1)];
            twice += (p.GetX() - o.GetX()) * east * (q.GetY() - o.GetY()) * north -
                     (q.GetX() - o.GetX()) * east * (p.GetY() - o.GetY()) * north;
        }
        ground += std::fabs(twice) / 2.0;
        ++shapes;
    }
    return ground;
}

int RowsOf(const QString& dbfPath)
{
    CDbfFile table;
    if (!table.Open(dbfPath, CDbfFile::eRead))
        return -1;
    const int rows = table.GetRecordCount();
    table.Close(true);
    return rows;
}

} // namespace

// A power cut between a strip's shape and its attribute row (or, the other
// way round, a row whose shape is gone) leaves the coverage files one
// record apart. The next open repairs the cut visit and reloads the
// coverage; both hold the same ground, the ground the card's shapes hold:
// a whole shape keeps its ground (its row rebuilt from the strip before
// and the visit's last fix), a row without a shape goes. The visit's
// distance and time are those of the card as the cut left it whole.
TEST_F(LoggingThreadTest, ACutBetweenAStripsShapeAndItsRowKeepsTheRecordAndTheMapAlike)
{
    InitDbfFieldDefinitions();
    const QString fieldFolder = QFileInfo(m_folder).absolutePath();
    StartCardClock();
    CEventRecord record;
    CCoverageLayer* layer = OpenLoggingVisit(record, fieldFolder);
    ASSERT_TRUE(layer);
    DriveNorth(150);
    // On to the moment a strip closes: it is the last one written.
    const int stored = layer->GetCoverageStore()->GetCount();
    for (int i = 0; i < 200 && layer->GetCoverageStore()->GetCount() == stored; ++i)
        DriveNorth(1);
    ASSERT_GT(layer->GetCoverageStore()->GetCount(), stored);
    State(3);
    const QString whole = fieldFolder + "Whole";
    QDir(whole).removeRecursively();
    CopyFolder(fieldFolder, whole);
    State(4);
    ASSERT_TRUE(record.Close());
    State(1);
    m_plugin->SetLogging(false);

    struct SCase {
        const char* name;
        int shapes; // shapes taken off the end of the whole card
        int rows;   // attribute rows taken off its end
    };
    const SCase cases[] = {
        {"the card whole", 0, 0},
        {"a shape without its row", 0, 1},
        {"a row without its shape", 1, 0},
    };
    SVisitFigures reference;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cutField = fieldFolder + "Cut";
        QDir(cutField).removeRecursively();
        CopyFolder(whole, cutField);
        const QString base = cutField + "/Event/Coverage";
        int shapesBefore = 0;
        GroundOfShapes(base + ".shp", shapesBefore);
        const int rowsBefore = RowsOf(base + ".dbf");
        ASSERT_EQ(shapesBefore, rowsBefore);
        ASSERT_GE(shapesBefore, 3);
        if (c.shapes > 0) {
            // The shapes go, their rows stay.
            QFile dbf(base + ".dbf");
            ASSERT_TRUE(dbf.open(QIODevice::ReadOnly));
            const QByteArray rows = dbf.readAll();
            dbf.close();
            CDbfFile table;
            CShapeFileGroup group(eShapePolygon, &table);
            ASSERT_TRUE(group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite));
            ASSERT_TRUE(group.RemoveShapesFrom(shapesBefore - c.shapes));
            group.Close();
            ASSERT_TRUE(dbf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(dbf.write(rows), rows.size());
            dbf.close();
        }
        if (c.rows > 0) {
            CDbfFile table;
            ASSERT_TRUE(table.Open(base + ".dbf", CDbfFile::eRead | CDbfFile::eWrite));
            ASSERT_TRUE(table.TruncateRecords(rowsBefore - c.rows));
            table.Close();
        }
        int shapesAtCut = 0;
        const double ground = GroundOfShapes(base + ".shp", shapesAtCut);
        EXPECT_EQ(shapesAtCut, shapesBefore - c.shapes);
        EXPECT_EQ(RowsOf(base + ".dbf"), rowsBefore - c.rows);

        // The next open: the visit repaired, then the coverage reloaded.
        CEventRecord reopened;
        reopened.m_Event = "Event";
        reopened.ResetForOpen();
        ASSERT_TRUE(reopened.Open(cutField));
        CCoverageLayer::SEventAccess access;
        const QString event = cutField + "/Event";
        access.eventFolder = [event] { return event; };
        CCoverageLayer::SetEventAccess(access);
        // The reload runs while the field is being opened.
        CCoverageLayer::NoteStateRequest(2);
        CCoverageLayer reloaded;
        reloaded.SetIndex(0);
        reloaded.SetSource(&m_layout);
        reloaded.SetImplement(&m_implement);
        reloaded.LoadAllExistingCoverage();
        CCoverageLayer::SEventAccess own;
        const QString folder = m_folder;
        own.eventFolder = [folder] { return folder; };
        CCoverageLayer::SetEventAccess(own);
        const SVisitFigures repaired = ReadVisit(cutField + "/EventHistory.dbf", 0);
        const double loaded = reloaded.GetLoadedArea();
        std::printf("%s: card %d shapes %.1f m2; repaired %.1f m2 %.1f m %.1f s; reloaded %.1f m2 (%d strips)\n",
                    c.name, shapesAtCut, ground, repaired.area, repaired.distance, repaired.time, loaded,
                    reloaded.GetCoverageStore()->GetCount());
        EXPECT_NEAR(repaired.area, loaded, 0.01) << "the record and the map hold other ground";
        EXPECT_NEAR(loaded, ground, 1e-3 * ground) << "the map is not the card's shapes";
        EXPECT_EQ(reloaded.GetCoverageStore()->GetCount(), shapesAtCut);
        // The open left the three files in step, every shape with its row.
        int shapesAfter = 0;
        GroundOfShapes(base + ".shp", shapesAfter);
        EXPECT_EQ(shapesAfter, shapesAtCut);
        EXPECT_EQ(RowsOf(base + ".dbf"), shapesAfter);
        EXPECT_EQ(CShapeFileGroup::RecordCountFromIndex(base), shapesAfter);
        if (c.shapes == 0 && c.rows == 0) {
            reference = repaired;
        } else if (c.shapes == 0) {
            // The whole shape is the whole card's: its ground, distance and
            // time (its closing rebuilt within the card's whole second).
            EXPECT_NEAR(repaired.area, reference.area, 0.01);
            EXPECT_NEAR(repaired.distance, reference.distance, 0.01);
            EXPECT_NEAR(repaired.time, reference.time, 1.0);
            EXPECT_GE(repaired.close, reference.close.addSecs(-1));
            EXPECT_LE(repaired.close, reference.close.addSecs(1));
        } else {
            // The lost strip's ground and driving are not the record's.
            EXPECT_LT(repaired.area, reference.area - 100.0);
            EXPECT_LT(repaired.distance, reference.distance - 5.0);
            EXPECT_LE(repaired.time, reference.time);
        }
        EXPECT_TRUE(reopened.Close());
    }
    SetCoverageWallClock([] { return QDateTime(QDate(2026, 5, 4), QTime(14, 15, 30)); });
}
