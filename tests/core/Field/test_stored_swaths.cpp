// Loading Swaths.shp: the list, the line handed to guidance and its pattern
// type, the rescue of a lost table, deleted rows, bad geometry, the
// targeted load, deleting a swath, and the line in use as the open visit's
// record keeps it.

#include "SwathTestSupport.h"

#include <QFile>
#include <QThread>

#include <functional>

using namespace SwathTest;

namespace {

const double kLat = 36.5;
const double kLon = -97.25;

class StoredSwathLoadTest : public SwathFieldTest
{
protected:
    // Three straight lines 10 m apart named L1, L2, L3.
    std::vector<SLine> ThreeLines() const
    {
        std::vector<SLine> lines;
        for (int i = 0; i < 3; ++i)
            lines.push_back({NorthLine(kLat, kLon, 2, 200.0, 10.0 * i), {0, "L" + std::to_string(i + 1), 0, 0}});
        return lines;
    }
    static void ExpectSamePoints(const C2DPositionVector& expected, const C2DPositionVector& got)
    {
        ASSERT_EQ(expected.size(), got.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(expected[i].GetX(), got[i].GetX()) << i;
            EXPECT_DOUBLE_EQ(expected[i].GetY(), got[i].GetY()) << i;
        }
    }
};

TEST_F(StoredSwathLoadTest, WithoutAPrimaryLineTheLastOneIsHandedOverAndWithOneThatOne)
{
    const std::vector<SLine> lines = ThreeLines();
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    struct Case {
        const char* primary;
        int active;
    };
    for (const Case& c : {Case{"", 2}, Case{"L1", 0}, Case{"L2", 1}}) {
        SCOPED_TRACE(c.primary);
        Messages();
        g_pPreferences->m_pattern.Set(4);
        m_field.GetEventRecord().m_PrimaryAB = c.primary;
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        EXPECT_EQ((std::vector<std::string>{"L1", "L2", "L3"}), ListedNames());
        EXPECT_EQ(c.active, m_field.GetActiveSwathIndex());
        const auto messages = Messages();
        EXPECT_EQ((std::vector<int>{0, eOpNewGuidanceLine}), SubTypes(messages));
        ExpectSamePoints(lines[static_cast<std::size_t>(c.active)].points, HandedOver(messages));
        EXPECT_EQ(0, g_pPreferences->m_pattern.Get());
        const SSwathDesc first = m_field.GetSwathList()[0];
        EXPECT_EQ(eLine_ABStraight, first.patternCode);
        EXPECT_EQ(1, first.recordNumber);
        EXPECT_EQ(2, first.pointCount);
        EXPECT_NEAR(0.0, first.heading, 1e-6); // due north
    }
    // Straight lines go to the free-form store too.
    ASSERT_EQ(3u, m_field.GetFreeFormLines().size());
    EXPECT_EQ(2u, m_field.GetFreeFormLines()[2].size());
    const std::vector<CLineFeature> store = m_field.GetFreeFormLineFeatures();
    ASSERT_EQ(3u, store.size());
    for (const CLineFeature& line : store) {
        EXPECT_EQ(9, line.GetId());
        EXPECT_EQ(2, line.GetNumPoints());
    }
}

TEST_F(StoredSwathLoadTest, ALostTableIsRescuedAndRebuilt)
{
    std::vector<SLine> lines = ThreeLines();
    lines[1].points = NorthLine(kLat, kLon, 5, 20.0, 40.0);   // a curve
    lines.push_back({NorthLine(0.0, 0.0, 2, 1.0), {0, "x", 0, 0}}); // at 0/0: never loads
    lines.push_back({NorthLine(kLat, kLon, 2, 100.0, 80.0), {0, "y", 0, 0}});
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    const std::string dbf = SwathBase().toStdString() + ".dbf";
    const std::string original = Read(dbf);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dbf)));

    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    const std::vector<std::string> rescued = {"Rescued Straight #1", "Rescued Curve #2", "Rescued Straight #3",
                                              "Rescued Straight #4"};
    EXPECT_EQ(rescued, ListedNames());
    EXPECT_EQ(5, m_field.GetSwathList().back().recordNumber);
    ASSERT_TRUE(Exists(dbf));
    EXPECT_FALSE(Exists(dbf + "_org")); // nothing was there to keep

    // One row per record; the record that never loads is marked deleted.
    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", QStringList() << QString::fromStdString(dbf));
        EXPECT_TRUE(dump.contains("Rescued Curve #2")) << dump.toStdString();
        EXPECT_TRUE(dump.contains("DELETED 4")) << dump.toStdString();
        EXPECT_EQ(5, dump.count("5.20"));
    }
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ(rescued, ListedNames());

    // A broken table is kept beside the rebuilt one.
    Write(dbf, "not a table");
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ(rescued, ListedNames());
    EXPECT_EQ("not a table", Read(dbf + "_org"));
    (void)original;
}

TEST_F(StoredSwathLoadTest, ATableShortOfRowsGetsThemBackBeforeAnotherSwathIsStored)
{
    ASSERT_TRUE(WriteSwathFile(SwathBase(), ThreeLines()));
    {
        CSwathDbfFile table;
        ASSERT_TRUE(table.Open(SwathBase() + ".dbf", CDbfFile::eRead | CDbfFile::eWrite));
        ASSERT_TRUE(table.TruncateRecords(1));
        table.Close();
    }
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    const std::vector<std::string> listed = {"L1", "Rescued Straight #1", "Rescued Straight #2"};
    EXPECT_EQ(listed, ListedNames());
    // Storing must not cut the shapes back to the short table.
    QString name;
    SSwathLine line;
    for (const C2DPosition& p : NorthLine(kLat, kLon, 2, 100.0, 50.0)) {
        CPosition position;
        position.SetLLA(p.GetY(), p.GetX(), 0.0, false);
        line.lineData.push_back(position);
    }
    ASSERT_TRUE(m_field.StoreSwath(line, name, true, 0));
    EXPECT_EQ("AB Line 4", name.toStdString());
    EXPECT_EQ(4, CShapeFileGroup::RecordCountFromIndex(SwathBase()));
    EXPECT_EQ(4, m_field.GetSwathList().back().recordNumber);
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ((std::vector<std::string>{"L1", "Rescued Straight #1", "Rescued Straight #2", "AB Line 4"}),
              ListedNames());
}

TEST_F(StoredSwathLoadTest, ACurveIsHandedOverThinnedToPointsMoreThanHalfAMetreApart)
{
    const C2DPositionVector curve = NorthLine(kLat, kLon, 41, 0.3); // 12 m
    ASSERT_TRUE(WriteSwathFile(SwathBase(), {{curve, {1, "Curve", 0, 0}}}));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    const auto messages = Messages();
    EXPECT_EQ((std::vector<int>{1, eOpNewGuidanceLine}), SubTypes(messages));
    const C2DPositionVector handed = HandedOver(messages);
    // Every second point: 0, 0.6, 1.2 ... 12.0 m.
    ASSERT_EQ(21u, handed.size());
    for (std::size_t i = 0; i < handed.size(); ++i)
        EXPECT_DOUBLE_EQ(curve[2 * i].GetY(), handed[i].GetY()) << i;
}

TEST_F(StoredSwathLoadTest, AClosedLoopIsAHeadlandWithItsInfillLineAfterIt)
{
    const C2DPositionVector infill = NorthLine(kLat, kLon, 2, 50.0, 5.0);
    const C2DPositionVector loop = Ring(kLat, kLon, 40, 100.0, 0.05);
    m_width = 4.0;
    g_pPreferences->m_headlands.Set(2);
    ASSERT_TRUE(WriteSwathFile(SwathBase(), {{infill, {0, "Infill", 0, 0}}, {loop, {7, "Loop", 0, 12.0}}}));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    const auto messages = Messages();
    EXPECT_EQ((std::vector<int>{3, eOpNewGuidanceLine}), SubTypes(messages));
    EXPECT_EQ(3, g_pPreferences->m_pattern.Get());
    EXPECT_EQ(3, m_field.GetEventRecord().m_patternMode);
    EXPECT_EQ(2, g_pPreferences->m_headlands.Get()); // set: kept
    const C2DPositionVector handed = HandedOver(messages);
    ASSERT_EQ(loop.size() + 2, handed.size());
    EXPECT_EQ(infill[0], handed[handed.size() - 2]);
    EXPECT_EQ(infill[1], handed[handed.size() - 1]);
    EXPECT_EQ(1, m_field.GetActiveSwathIndex());
    EXPECT_EQ(3, m_field.GetSwathList()[1].headlandCount);
}

TEST_F(StoredSwathLoadTest, APivotSendsItsRadiusBeforeItsPatternType)
{
    ASSERT_TRUE(WriteSwathFile(SwathBase(), {{Ring(kLat, kLon, 30, 150.0, 40.0), {2, "Pivot", 150.0, 0}}}));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    const auto messages = Messages();
    ASSERT_EQ((std::vector<int>{eOpPivotRadius, 2, eOpNewGuidanceLine}), SubTypes(messages));
    EXPECT_DOUBLE_EQ(150.0, static_cast<const SSingleDoubleValueMessage*>(messages[0].get())->m_Value);
    EXPECT_EQ(2, g_pPreferences->m_pattern.Get());
}

TEST_F(StoredSwathLoadTest, AFreeFormLineGoesAsFreeFormWithItsOwnPointsOnly)
{
    const C2DPositionVector infill = NorthLine(kLat, kLon, 2, 50.0, 5.0);
    for (const double gap : {30.0, 0.05}) { // open, and closed: never a headland
        SCOPED_TRACE(gap);
        const C2DPositionVector line = Ring(kLat, kLon, 12, 60.0, gap);
        ASSERT_TRUE(QFile::remove(SwathBase() + ".shp") || !Exists(SwathBase().toStdString() + ".shp"));
        QFile::remove(SwathBase() + ".shx");
        QFile::remove(SwathBase() + ".dbf");
        ASSERT_TRUE(WriteSwathFile(SwathBase(), {{infill, {0, "Infill", 0, 0}}, {line, {9, "Form", 0, 0}}}));
        Messages();
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        const auto messages = Messages();
        EXPECT_EQ((std::vector<int>{4, eOpNewGuidanceLine}), SubTypes(messages));
        EXPECT_EQ(line.size(), HandedOver(messages).size());
        EXPECT_EQ(2u, m_field.GetFreeFormLines().size());
    }
}

TEST_F(StoredSwathLoadTest, OnlyTheExactMarkerDeletesASwath)
{
    std::vector<SLine> lines;
    const char* names[] = {"DELETED", "DELETED 4", "Old line deleted", "deleted", "Deleted ruts", "DELETED X"};
    for (int i = 0; i < 6; ++i)
        lines.push_back({NorthLine(kLat, kLon, 2, 100.0, 10.0 * i), {0, names[i], 0, 0}});
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ((std::vector<std::string>{"Old line deleted", "deleted", "Deleted ruts", "DELETED X"}), ListedNames());
    EXPECT_EQ(4u, m_field.GetFreeFormLines().size());
}

// A deleted swath leaves the list (and the free-form store) at once; the
// entries after it move up, the active one with them. Deleting the line
// guidance was given (the active one, or the one still guiding after
// "New" made none active) hands guidance an empty line: no line.
TEST_F(StoredSwathLoadTest, ADeletedSwathLeavesTheListAtOnceAndTheGuidingOneLeavesGuidanceWithoutALine)
{
    struct Case {
        const char* what;
        int loaded;   // the entry handed to guidance
        bool none;    // then "New": no entry active
        int deleted;
        int active;   // afterwards
        bool emptied; // guidance given an empty line
    };
    const Case cases[] = {
        {"one before the active one", 2, false, 0, 1, false},
        {"one after the active one", 0, false, 2, 0, false},
        {"the active one", 1, false, 1, -1, true},
        {"the guiding one after New", 1, true, 1, -1, true},
        {"another after New", 1, true, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* ending : {".shp", ".shx", ".dbf"})
            QFile::remove(SwathBase() + ending);
        ASSERT_TRUE(WriteSwathFile(SwathBase(), ThreeLines()));
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        ASSERT_TRUE(m_field.SelectSwath(c.loaded));
        if (c.none) {
            ASSERT_TRUE(m_field.SelectSwath(-1));
        }
        Messages();
        std::vector<std::string> names = {"L1", "L2", "L3"};
        names.erase(names.begin() + c.deleted);

        ASSERT_TRUE(m_field.DeleteSwath(c.deleted));
        EXPECT_EQ(names, ListedNames());
        EXPECT_EQ(c.active, m_field.GetActiveSwathIndex());
        EXPECT_EQ(2u, m_field.GetFreeFormLines().size());
        const auto messages = Messages();
        if (c.emptied) {
            EXPECT_EQ((std::vector<int>{eOpNewGuidanceLine}), SubTypes(messages));
            EXPECT_TRUE(HandedOver(messages).empty());
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // Never loaded again: the next full load lists the same.
        EXPECT_FALSE(m_field.DeleteSwath(2)) << "an index past the list";
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        EXPECT_EQ(names, ListedNames());
    }
}

TEST_F(StoredSwathLoadTest, LinesNearLatitudeAndLongitudeZeroLoadUnlessTheyStartAtIt)
{
    // A field in the Gulf of Guinea's coastal waters (0.001°, 0.001°, about
    // 157 m from 0/0) and one 3 m from it, and ends too far apart.
    std::vector<SLine> lines = {
        {NorthLine(0.001, 0.001, 2, 100.0), {0, "Near zero", 0, 0}},
        {NorthLine(0.00002, 0.00001, 2, 100.0), {0, "At zero", 0, 0}},
        {NorthLine(kLat, kLon, 2, 61000.0), {0, "Too long", 0, 0}},
        {NorthLine(5.1, -1.2, 2, 100.0), {0, "Coast", 0, 0}},
    };
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    CProgramLog::SetLogLevel(10);
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    CProgramLog::SetLogLevel(8);
    EXPECT_EQ((std::vector<std::string>{"Near zero", "Coast"}), ListedNames());
    EXPECT_NE(std::string::npos, Log().find("*** Aborted load of bad Swath!"));
}

TEST_F(StoredSwathLoadTest, ATargetedLoadReadsUpToItsRecordAndLeavesTheList)
{
    const std::vector<SLine> lines = ThreeLines();
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    const auto before = ListedNames();
    Messages();
    CProgramLog::SetLogLevel(10);
    const std::size_t logStart = Log().size();
    ASSERT_TRUE(m_field.SelectSwath(1));
    CProgramLog::SetLogLevel(8);
    const std::string log = Log().substr(logStart);
    EXPECT_NE(std::string::npos, log.find("targeted load: 1 -> 2"));
    std::size_t found = 0;
    for (std::size_t at = log.find("Found Pelvan AB Line"); at != std::string::npos;
         at = log.find("Found Pelvan AB Line", at + 1))
        ++found;
    EXPECT_EQ(2u, found); // records 1 and 2, never 3
    EXPECT_EQ(before, ListedNames());
    EXPECT_EQ(1, m_field.GetActiveSwathIndex());
    ExpectSamePoints(lines[1].points, HandedOver(Messages()));

    // Out of range: nothing handed over, the list stays.
    EXPECT_FALSE(m_field.SelectSwath(3));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(m_field.SelectSwath(-1));
    EXPECT_EQ(-1, m_field.GetActiveSwathIndex());
}

TEST_F(StoredSwathLoadTest, ClosingTheFieldForgetsItsSwaths)
{
    ASSERT_TRUE(WriteSwathFile(SwathBase(), ThreeLines()));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    m_field.Close();
    EXPECT_TRUE(m_field.GetSwathList().empty());
    EXPECT_TRUE(m_field.GetFreeFormLines().empty());
    EXPECT_EQ(-1, m_field.GetActiveSwathIndex());
}

} // namespace

// At field opening a primary line whose name is no longer listed leaves the
// index the load stored (the last line) and hands that line over again.
TEST_F(StoredSwathLoadTest, OpeningWithAnUnlistedPrimaryNameKeepsTheStoredIndex)
{
    const std::vector<SLine> lines = ThreeLines();
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    Messages();
    m_field.GetEventRecord().m_PrimaryAB = "Gone";
    m_field.OpenStoredSwaths();
    EXPECT_EQ(2, m_field.GetActiveSwathIndex());
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    ExpectSamePoints(lines[2].points, HandedOver(messages));
}

namespace {

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            CopyFolder(entry.absoluteFilePath(), target);
        else
            QFile::copy(entry.absoluteFilePath(), target);
    }
}

// The line in use and the engage time as the open visit's record on the
// card holds them.
struct SVisitRecord {
    QString primaryAB, abLine;
    double engageTime = -1.0;
};

SVisitRecord LastVisitRecord(const QString& fieldFolder)
{
    SVisitRecord kept;
    CEventHistoryDbfFile table;
    if (!table.Open(fieldFolder + "/EventHistory.dbf", CDbfFile::eRead))
        return kept;
    if (table.GetRecordCount() > 0 && table.ReadRecord(table.GetRecordCount() - 1)) {
        table.GetString(CEventHistoryDbfFile::ePrimaryAB, kept.primaryAB);
        table.GetString(CEventHistoryDbfFile::eABLine, kept.abLine);
        table.GetDouble(CEventHistoryDbfFile::eEngageTime, kept.engageTime, 1e308);
    }
    table.Close(true);
    return kept;
}

} // namespace

// A power failure leaves the open visit's record as the card holds it: the
// line in use, renamed, a headland with its infill line and the engage
// time are in it from the moment they change, and a reopen after the cut
// takes them up again rather than the last stored line.
TEST_F(StoredSwathLoadTest, TheLineInUseAndTheEngageTimeAreOnTheCardBeforeTheVisitCloses)
{
    const std::vector<SLine> lines = {
        {NorthLine(kLat, kLon, 2, 200.0, 0.0), {eLine_ABStraight, "AB Line 1", 0, 0}},
        {NorthLine(kLat, kLon, 2, 200.0, 10.0), {eLine_ABStraight, "AB Line 2", 0, 0}},
        {Ring(kLat, kLon, 40, 100.0, 0.05), {eLine_Headland, "Headland 3", 0, 12.0}},
    };
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    m_field.OpenStoredSwaths();
    ASSERT_EQ(2, m_field.GetActiveSwathIndex()) << "without a line named, the last one";
    struct SStep {
        const char* what;
        std::function<void()> act;
        const char* primaryAB;
        const char* abLine;
    };
    const SStep steps[] = {
        {"opened on the last line", [] {}, "Headland 3", "AB Line 2"},
        {"the first line chosen", [this] { ASSERT_TRUE(m_field.SelectSwath(0)); }, "AB Line 1", ""},
        {"the line in use renamed", [this] { ASSERT_TRUE(m_field.RenameSwath(0, "North edge")); }, "North edge", ""},
        {"another line renamed", [this] { ASSERT_TRUE(m_field.RenameSwath(1, "Middle")); }, "North edge", ""},
        {"no line", [this] { ASSERT_TRUE(m_field.SelectSwath(-1)); }, "", ""},
        {"the second line chosen", [this] { ASSERT_TRUE(m_field.SelectSwath(1)); }, "Middle", ""},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const SVisitRecord kept = LastVisitRecord(FieldFolder());
        EXPECT_EQ(kept.primaryAB.toStdString(), step.primaryAB);
        EXPECT_EQ(kept.abLine.toStdString(), step.abLine);
    }
    // The steering's running total, as the steering plugin hands it over.
    EXPECT_TRUE(m_field.GetEventRecord().KeepEngageTime(125.5));
    EXPECT_DOUBLE_EQ(LastVisitRecord(FieldFolder()).engageTime, 125.5);

    // The power fails: the card as it is now, opened again.
    const QString cut = QString::fromStdString(DataPath("C/F/Cut"));
    CopyFolder(FieldFolder(), cut);
    CField reopened;
    ASSERT_TRUE(reopened.Open("C", "F", "Cut", "E"));
    EXPECT_EQ(reopened.GetEventRecord().m_PrimaryAB.toStdString(), "Middle");
    EXPECT_DOUBLE_EQ(reopened.GetEventRecord().m_EngageTime, 125.5);
    reopened.OpenStoredSwaths();
    EXPECT_EQ(1, reopened.GetActiveSwathIndex());
    reopened.Close();
}

// A line whose name is longer than the visit record keeps of it (30
// characters) is still the line the field reopens on, after a close and
// after a power cut, though another line starting with the same characters
// is stored before it and a short one after it.
TEST_F(StoredSwathLoadTest, ALongNamedLineInUseIsTheOneTheFieldReopensOnAfterACloseOrACut)
{
    const std::vector<SLine> lines = {
        {NorthLine(kLat, kLon, 2, 200.0, 0.0), {eLine_ABStraight, "AB Line 1", 0, 0}},
        {NorthLine(kLat, kLon, 2, 200.0, 0.9144), {eLine_ABStraight, "AB Line 1, Shifted 3' 0.0\" R", 0, 0}},
        {NorthLine(kLat, kLon, 2, 200.0, 2.7432),
         {eLine_ABStraight, "AB Line 1, Shifted 3' 0.0\" R, Shifted 6' 0.0\" R", 0, 0}},
        {NorthLine(kLat, kLon, 2, 200.0, 6.096), {eLine_ABStraight, "AB Line 4", 0, 0}},
    };
    ASSERT_TRUE(WriteSwathFile(SwathBase(), lines));
    const QDateTime opened = QDateTime::currentDateTime();
    m_field.OpenStoredSwaths();
    ASSERT_EQ(3, m_field.GetActiveSwathIndex());
    const std::string inUse = lines[2].row.name;
    ASSERT_GT(inUse.size(), 30u);
    ASSERT_TRUE(m_field.SelectSwath(2));
    ASSERT_EQ(2, m_field.GetActiveSwathIndex());
    // The record keeps its first 30 characters, without the blank after them.
    EXPECT_EQ(LastVisitRecord(FieldFolder()).primaryAB.toStdString(), inUse.substr(0, 29));

    // Closed, then opened again: on the long-named line.
    while (QDateTime::currentDateTime().toSecsSinceEpoch() <= opened.toSecsSinceEpoch())
        QThread::msleep(20); // the record's close must come after its open (whole seconds)
    m_field.Close();
    Messages();
    CField reopened;
    ASSERT_TRUE(reopened.Open("C", "F", "North", "E"));
    // The field opened again guides along the line in use.
    auto onTheLineInUse = [&](CField& field) {
        field.OpenStoredSwaths();
        EXPECT_EQ(2, field.GetActiveSwathIndex());
        ASSERT_EQ(field.GetSwathList().size(), lines.size());
        EXPECT_EQ(field.GetSwathList()[2].name.toStdString(), inUse);
        ExpectSamePoints(lines[2].points, HandedOver(Messages()));
    };
    {
        SCOPED_TRACE("after a close");
        onTheLineInUse(reopened);
    }
    // That visit cut off by a power failure, the card opened again: on it
    // still.
    CopyFolder(reopened.GetFieldPath(), QString::fromStdString(DataPath("C/F/Cut")));
    CField afterCut;
    ASSERT_TRUE(afterCut.Open("C", "F", "Cut", "E"));
    {
        SCOPED_TRACE("after a power cut");
        onTheLineInUse(afterCut);
    }
    afterCut.Close();
    reopened.Close();
}
