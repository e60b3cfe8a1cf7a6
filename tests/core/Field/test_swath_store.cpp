// Storing new swaths in Swaths.shp, renaming (and deleting) them and
// rewriting one row; every file written is read back by the shapefile tools.

#include "SwathTestSupport.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

using namespace SwathTest;

namespace {

const double kLat = 36.5;
const double kLon = -97.25;

// Swaths go in through StoreSwath and are checked at three levels: the in-memory list, the record
// count of the files, and the dump tools where they are installed. Reading the files back with
// outside tools or a fresh LoadSwaths catches a list that is right in memory while the table on
// disk is not.
class SwathStoreTest : public SwathFieldTest
{
protected:
    // Builds n points, step metres apart, running north from the base point; east shifts the whole
    // line so that several swaths in one test do not coincide. With n = 5 and step = 10 the length
    // is 40. Y is the latitude and goes into SetLLA first.
    static SSwathLine Line(int n, double step, double east = 0.0)
    {
        SSwathLine line;
        for (const C2DPosition& p : NorthLine(kLat, kLon, n, step, east)) {
            CPosition position;
            position.SetLLA(p.GetY(), p.GetX(), 300.0, false);
            line.lineData.push_back(position);
        }
        line.length = step * (n - 1);
        line.dist1 = 0.0;
        line.dist2 = 0.0;
        return line;
    }
    QString Dbf() const { return SwathBase() + ".dbf"; }
    std::string DbfDump() const
    {
        // An empty result means dbfdump is not installed, so a test that looks for text in it has
        // to tell that case from a table without the text.
        return HaveTool("dbfdump") ? Tool("dbfdump", QStringList() << Dbf()).toStdString() : std::string();
    }
    QStringList PosFiles() const { return QDir(FieldFolder()).entryList(QStringList() << "*.pos", QDir::Files); }
};

TEST_F(SwathStoreTest, NewSwathsGetTheirCodesAndNumberedNames)
{
    // Without an origin the first store has to create one; the count of .pos files, zero here and
    // one after the first swath, shows that it did.
    FPL_ltp_clear_origin();
    ASSERT_TRUE(PosFiles().isEmpty());
    struct Case {
        int kind;
        int points;
        const char* name;  // asked for
        const char* named; // stored as
        int code;
    };
    g_pPreferences->m_pattern.Set(3);
    // The stored headland is expected to take this 4 as its headlandCount, while every other kind
    // stays at 0.
    g_pPreferences->m_headlands.Set(4);
    const Case cases[] = {
        {0, 2, "", "AB Line 1", 0},           {0, 4, "Mine", "Polyline 2", 2},
        {1, 5, " Bend ", "Bend", 1},          {1, 2, "Short", "AB Line 4", 0},
        {2, 9, "", "Pivot 5", 2},             {6, 6, "", "Headland 6", 7},
        {3, 2, "", "Infill AB Line 7", 0},    {4, 3, "", "FormLine 8", 9},
        {17, 2, "Odd", "AB Line 9", 0},
    };
    int record = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        QString name = c.name;
        EStoreSwathOutcome outcome = eSwathNotStored;
        // The name is passed in as the request and comes back as the name stored. Only the third
        // swath, where record is still 2, asks to become active, which is why the active index
        // after the loop is 2.
        ASSERT_TRUE(m_field.StoreSwath(Line(c.points, 10.0, 10.0 * record), name, record == 2, c.kind, &outcome));
        // Raised after the store, so from here on it equals the one-based record number of the
        // swath just written.
        ++record;
        EXPECT_EQ(eSwathStored, outcome);
        EXPECT_EQ(c.named, name.toStdString());
        const SSwathDesc d = m_field.GetSwathList().back();
        EXPECT_EQ(c.named, d.name.toStdString());
        EXPECT_EQ(c.code, d.patternCode);
        EXPECT_EQ(record, d.recordNumber);
        EXPECT_EQ(c.points, d.pointCount);
        EXPECT_EQ(c.code == eLine_Headland ? 4 : 0, d.headlandCount);
        if (record == 1) { // the first swath of a field without origin gives it one
            EXPECT_EQ(1, PosFiles().size());
        }
    }
    EXPECT_EQ(2, m_field.GetActiveSwathIndex());
    // Lines of codes 0 and 9 make the free-form store.
    EXPECT_EQ(5u, m_field.GetFreeFormLines().size());

    if (HaveTool("shpdump")) {
        const QString dump = Tool("shpdump", QStringList() << SwathBase() + ".shp");
        EXPECT_TRUE(dump.contains("Shapefile Type: Arc")) << dump.toStdString();
        EXPECT_EQ(9, dump.count("Shape:")) << dump.toStdString();
    }
    const std::string dbf = DbfDump();
    if (!dbf.empty()) {
        EXPECT_NE(std::string::npos, dbf.find("AB Line 1"));
        EXPECT_NE(std::string::npos, dbf.find("Headland 6"));
        EXPECT_NE(std::string::npos, dbf.find("5.20"));
    }
    if (HaveTool("ogrinfo")) {
        const QString info = Tool("ogrinfo", QStringList() << "-al" << "-q" << SwathBase() + ".shp");
        EXPECT_TRUE(info.contains("Name (String) = Polyline 2")) << info.toStdString();
        // The Id column holds the pattern code; 7 comes from the headland row.
        EXPECT_TRUE(info.contains("Id (Integer) = 7")) << info.toStdString();
        // "Length" is the first-to-last distance, not the producer's length.
        const SSwathLine first = Line(2, 10.0);
        // Measured between the two positions and rounded to three decimals like the column,
        // because the distance differs from the nominal 10 m at that precision.
        const QString length = QString::asprintf("Length (Real) = %.3f", first.lineData[0].DistanceTo(first.lineData[1]));
        EXPECT_TRUE(info.contains(length)) << info.toStdString();
        EXPECT_FALSE(info.contains("Length (Real) = 10.000")) << info.toStdString();
    }

    // A full load finds them again as stored.
    const auto stored = ListedNames();
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ(stored, ListedNames());
}

TEST_F(SwathStoreTest, ATakenNameIsReportedAndNothingWritten)
{
    QString name = "Line";
    ASSERT_TRUE(m_field.StoreSwath(Line(2, 50.0), name, false, 0));
    EStoreSwathOutcome outcome = eSwathStored;
    name = "Line";
    // A taken name still returns true; only the outcome tells the caller that nothing was written.
    EXPECT_TRUE(m_field.StoreSwath(Line(2, 50.0, 5.0), name, true, 0, &outcome));
    EXPECT_EQ(eSwathNameTaken, outcome);
    EXPECT_EQ(1u, m_field.GetSwathList().size());
    EXPECT_EQ(1, CShapeFileGroup::RecordCountFromIndex(SwathBase()));
    // The first store did not ask to be active and the refused one did, so -1 shows that a refusal
    // leaves the selection alone.
    EXPECT_EQ(-1, m_field.GetActiveSwathIndex());

    // A name wider than the column is the name the table keeps, and taken
    // the second time too.
    const QString wide(60, 'W');
    name = wide;
    ASSERT_TRUE(m_field.StoreSwath(Line(2, 50.0, 10.0), name, false, 0, &outcome));
    EXPECT_EQ(eSwathStored, outcome);
    EXPECT_EQ(48, name.size());
    // The previous call cut name to 48 characters, so the full 60 are put back. The request has to
    // be cut before it is compared, or 60 characters would never match the stored 48.
    name = wide;
    ASSERT_TRUE(m_field.StoreSwath(Line(2, 50.0, 15.0), name, false, 0, &outcome));
    EXPECT_EQ(eSwathNameTaken, outcome);
    EXPECT_EQ(2, CShapeFileGroup::RecordCountFromIndex(SwathBase()));
}

TEST_F(SwathStoreTest, LinesThatCannotBeStoredAreFalseAndLeaveTheFiles)
{
    QString name;
    ASSERT_TRUE(m_field.StoreSwath(Line(2, 50.0), name, false, 0));
    SSwathLine withNull = Line(3, 10.0);
    withNull.lineData[1].Clear();
    // In order: ends 61 km apart, a single point, no points, and a cleared position between two
    // good ones.
    const SSwathLine cases[] = {Line(2, 61000.0), Line(1, 1.0), SSwathLine(), withNull};
    for (const SSwathLine& line : cases) {
        // Starts at the opposite value, so the check fails if a rejected line leaves the outcome
        // untouched.
        EStoreSwathOutcome outcome = eSwathStored;
        QString n;
        EXPECT_FALSE(m_field.StoreSwath(line, n, true, 1, &outcome));
        EXPECT_EQ(eSwathNotStored, outcome);
    }
    EXPECT_EQ(1u, m_field.GetSwathList().size());
    EXPECT_EQ(1, CShapeFileGroup::RecordCountFromIndex(SwathBase()));
}

TEST_F(SwathStoreTest, WithoutAFieldNothingIsStoredAnywhere)
{
    m_field.Close();
    const QString cwdFile = QDir::currentPath() + "/Swaths.shp";
    // The working directory may already hold such a file, so the test compares before and after
    // instead of demanding that it is absent.
    const bool hadCwdFile = QFileInfo::exists(cwdFile);
    QString name;
    EXPECT_FALSE(m_field.StoreSwath(Line(2, 50.0), name, true, 0));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Card("Swaths.shp"))));
    EXPECT_FALSE(QFileInfo::exists("/Swaths.shp"));
    EXPECT_EQ(hadCwdFile, QFileInfo::exists(cwdFile));
    EXPECT_TRUE(m_field.GetSwathList().empty());
}

TEST_F(SwathStoreTest, RenamingAndDeleting)
{
    for (int i = 0; i < 3; ++i) {
        QString name;
        ASSERT_TRUE(m_field.StoreSwath(Line(2, 50.0, 10.0 * i), name, false, 0));
    }
    // With three entries the valid indexes are 0 to 2; 3 is the first past the end and -1 is the
    // value for no active swath.
    EXPECT_FALSE(m_field.RenameSwath(3, "Nope"));
    EXPECT_FALSE(m_field.RenameSwath(-1, "Nope"));
    EXPECT_EQ(std::string::npos, DbfDump().find("Nope"));

    ASSERT_TRUE(m_field.RenameSwath(1, "Creek side"));
    EXPECT_EQ("Creek side", m_field.GetSwathList()[1].name.toStdString());
    // The marker as a new name deletes the swath: gone from the list at
    // once, and the next full load agrees.
    ASSERT_TRUE(m_field.RenameSwath(0, "DELETED"));
    EXPECT_EQ((std::vector<std::string>{"Creek side", "AB Line 3"}), ListedNames());
    EXPECT_NE(std::string::npos, DbfDump().find("DELETED"));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ((std::vector<std::string>{"Creek side", "AB Line 3"}), ListedNames());
    // Deleting marks the row but does not renumber the rest: the entry now at index 0 is still
    // record 2. List index and record number therefore drift apart and must not be derived from
    // each other.
    EXPECT_EQ(2, m_field.GetSwathList()[0].recordNumber);
}

TEST_F(SwathStoreTest, RewritingOneRowsRadius)
{
    for (int i = 0; i < 3; ++i) {
        SSwathLine pivot = Line(10, 20.0, 30.0 * i);
        // The radii are 100, 101 and 102, so each row can be recognised and a write to the wrong
        // one shows up.
        pivot.dist1 = 100.0 + i;
        QString name;
        ASSERT_TRUE(m_field.StoreSwath(pivot, name, false, 2));
    }
    SSwathDesc desc = m_field.GetSwathList()[2];
    desc.dist1 = 222.5;
    // Changed in the passed description only, to prove that the name does not reach the table
    // along with the radius.
    desc.name = "Renamed in memory only";
    ASSERT_TRUE(m_field.UpdateSwathRecord(3, 3, 2, &desc));
    const SSwathDesc after = m_field.GetSwathList()[2];
    EXPECT_DOUBLE_EQ(222.5, after.dist1);
    EXPECT_EQ(3, after.recordNumber);
    if (HaveTool("ogrinfo")) {
        const QString info = Tool("ogrinfo", QStringList() << "-al" << "-q" << SwathBase() + ".shp");
        EXPECT_TRUE(info.contains("Dist1 (Real) = 222.5")) << info.toStdString();
        EXPECT_TRUE(info.contains("Dist1 (Real) = 101")) << info.toStdString();
        EXPECT_FALSE(info.contains("Renamed")) << info.toStdString(); // change 2 writes the radius only
    }
    // The next load reads the new radius from the file.
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_DOUBLE_EQ(222.5, m_field.GetSwathList()[2].dist1);
    EXPECT_DOUBLE_EQ(101.0, m_field.GetSwathList()[1].dist1);

    // Record numbers start at 1, so 0 is refused, whereas a number past the last row counts as
    // success.
    EXPECT_FALSE(m_field.UpdateSwathRecord(0, 1, 2, &desc));
    EXPECT_TRUE(m_field.UpdateSwathRecord(9, 1, 2, &desc)); // past the table: nothing to do
}

// The pattern generation thread stores while the GUI thread reads the list.
TEST_F(SwathStoreTest, StoringOnAnotherThreadWhileTheListIsRead)
{
    std::atomic<bool> done{false};
    // Results are not asserted inside the thread: a failing ASSERT would return before done is set
    // and leave the reading loop below running forever.
    std::thread writer([&] {
        for (int i = 0; i < 20; ++i) {
            QString name;
            m_field.StoreSwath(Line(2, 30.0, 5.0 * i), name, true, 0);
        }
        done = true;
    });
    std::size_t seen = 0;
    while (!done) {
        seen = std::max(seen, m_field.GetSwathList().size());
        (void)m_field.GetFreeFormLines();
        (void)m_field.GetActiveSwathIndex();
    }
    writer.join();
    // How far the writer got at any read is up to the scheduler, so only the upper bound can be
    // checked here; the exact count is checked after the join.
    EXPECT_LE(seen, 20u);
    EXPECT_EQ(20u, m_field.GetSwathList().size());
    // Each store asks to be active, so the last of the 20 wins, at index 19.
    EXPECT_EQ(19, m_field.GetActiveSwathIndex());
}

} // namespace
