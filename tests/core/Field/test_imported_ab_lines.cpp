// Line files made stored swaths: the field's own A-B line and boundary
// files (summary columns), and files in the swath layout.

#include "SwathTestSupport.h"

#include <QFile>

using namespace SwathTest;

namespace {

const double kLat = 41.2;
const double kLon = -93.6;

class ImportTest : public SwathFieldTest
{
protected:
    QString FieldFile(const char* suffix) const { return FieldFolder() + "/North" + suffix; }
    std::string Info() const
    {
        return HaveTool("ogrinfo")
                   ? Tool("ogrinfo", QStringList() << "-al" << "-q" << SwathBase() + ".shp").toStdString()
                   : std::string();
    }
    void RemoveSwaths()
    {
        for (const char* e : {".shp", ".shx", ".dbf"})
            QFile::remove(SwathBase() + e);
        // A field opened again starts without the old list.
        m_field.Close();
        ASSERT_TRUE(m_field.Open("C", "F", "North", "E"));
    }
};

TEST_F(ImportTest, AFieldWithoutSwathsImportsItsABLineFile)
{
    ASSERT_TRUE(WriteSummaryFile(FieldFile("_ABLine"), {{NorthLine(kLat, kLon, 2, 300.0), {"AB", 0.0}}}));
    ASSERT_FALSE(Exists(SwathBase().toStdString() + ".shp"));
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ((std::vector<std::string>{"Imported - AB Line 1"}), ListedNames());
    EXPECT_EQ(0, m_field.GetActiveSwathIndex());
    ASSERT_TRUE(Exists(SwathBase().toStdString() + ".shp"));
    const SSwathDesc d = m_field.GetSwathList()[0];
    EXPECT_EQ(eLine_ABStraight, d.patternCode);
    EXPECT_NEAR(0.0, d.heading, 1e-3);
    // The next load finds it in Swaths.shp and hands it over.
    Messages();
    ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
    EXPECT_EQ((std::vector<std::string>{"Imported - AB Line 1"}), ListedNames());
    EXPECT_EQ(2u, HandedOver(Messages()).size());
    EXPECT_EQ(1, CShapeFileGroup::RecordCountFromIndex(SwathBase()));
}

TEST_F(ImportTest, ABoundaryLoopBecomesAHeadlandTwiceTheImplementWide)
{
    struct Case {
        double width;
        const char* dist2;
    };
    for (const Case& c : {Case{0.8, "Dist2 (Real) = 5.000"}, Case{4.0, "Dist2 (Real) = 8.000"}}) {
        SCOPED_TRACE(c.width);
        RemoveSwaths();
        m_width = c.width;
        QFile::remove(FieldFile("_Boundary.shp"));
        QFile::remove(FieldFile("_Boundary.shx"));
        QFile::remove(FieldFile("_Boundary.dbf"));
        ASSERT_TRUE(WriteSummaryFile(FieldFile("_Boundary"), {{Ring(kLat, kLon, 30, 80.0, 2.0), {"", 0.0}}}));
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        ASSERT_EQ(1u, m_field.GetSwathList().size());
        EXPECT_EQ("Imported - Headland 1", ListedNames()[0]);
        EXPECT_EQ(eLine_Headland, m_field.GetSwathList()[0].patternCode);
        const std::string info = Info();
        if (!info.empty()) {
            EXPECT_NE(std::string::npos, info.find(c.dist2)) << info;
            EXPECT_NE(std::string::npos, info.find("Id (Integer) = 7")) << info;
        }
    }
}

TEST_F(ImportTest, AnABLineOfManyPointsWithAPerimeterIsAPivot)
{
    struct Case {
        int points;
        int code;
    };
    for (const Case& c : {Case{20, eLine_Pivot}, Case{15, eLine_ABCurve}}) {
        SCOPED_TRACE(c.points);
        RemoveSwaths();
        for (const char* e : {".shp", ".shx", ".dbf"})
            QFile::remove(FieldFile("_ABLine") + e);
        ASSERT_TRUE(WriteSummaryFile(FieldFile("_ABLine"), {{Ring(kLat, kLon, c.points - 1, 410.0, 300.0), {"AB", 410.0}}}));
        ASSERT_TRUE(m_field.LoadSwaths(QString(), -1));
        ASSERT_EQ(1u, m_field.GetSwathList().size());
        EXPECT_EQ(c.code, m_field.GetSwathList()[0].patternCode);
        const std::string info = Info();
        if (!info.empty() && c.code == eLine_Pivot) {
            EXPECT_NE(std::string::npos, info.find("Dist1 (Real) = 410.000")) << info;
        }
    }
}

TEST_F(ImportTest, ASwathLayoutFileIsRecognisedByItsDist1ColumnInAnyCase)
{
    const QString base = QString::fromStdString(Card("Tillnav/AB Lines/Copied"));
    MakeDirs(Card("Tillnav/AB Lines"));
    ASSERT_TRUE(WriteSwathFile(base, {{NorthLine(kLat, kLon, 2, 100.0), {0, "West", 0, 0}},
                                      {NorthLine(kLat, kLon, 8, 10.0, 20.0), {1, "Bend", 0, 0}},
                                      {NorthLine(kLat, kLon, 2, 100.0, 40.0), {0, "DELETED", 0, 0}}}));
    // Column 6 ("Dist1") spelled in lower case, as some tools write it.
    std::string table = Read(base.toStdString() + ".dbf");
    const std::size_t at = table.find("Dist1");
    ASSERT_NE(std::string::npos, at);
    table.replace(at, 5, "dist1");
    Write(base.toStdString() + ".dbf", table);

    ASSERT_TRUE(m_field.ImportABLineFile(base + ".shp"));
    EXPECT_EQ((std::vector<std::string>{"Imported - West", "Imported - Bend"}), ListedNames());
    EXPECT_EQ(eLine_ABCurve, m_field.GetSwathList()[1].patternCode);
    EXPECT_EQ(-1, m_field.GetActiveSwathIndex());
    // Importing again stores nothing twice.
    EXPECT_TRUE(m_field.ImportABLineFile(base + ".shp"));
    EXPECT_EQ(2u, m_field.GetSwathList().size());

    // A table of another layout goes to the summary import.
    ASSERT_TRUE(WriteSummaryFile(QString::fromStdString(Card("Tillnav/AB Lines/Other")),
                                 {{NorthLine(kLat, kLon, 2, 100.0, 60.0), {"AB", 0.0}}}));
    ASSERT_TRUE(m_field.ImportABLineFile(QString::fromStdString(Card("Tillnav/AB Lines/Other.shp"))));
    EXPECT_EQ("Imported - AB Line 3", ListedNames().back());
}

TEST_F(ImportTest, LinesStartingAtLatitudeAndLongitudeZeroAreRefused)
{
    // 5 m and 10 m north-east of 0/0.
    const C2DPositionVector near = {Offset(0, 0, 3.5355, 3.5355), Offset(0, 0, 3.5355, 103.5)};
    const C2DPositionVector far = {Offset(0, 0, 7.0711, 7.0711), Offset(0, 0, 7.0711, 107.0)};
    ASSERT_TRUE(WriteSummaryFile(FieldFile("_ABLine"), {{near, {"AB", 0.0}}, {far, {"AB", 0.0}}}));
    EXPECT_TRUE(m_field.ImportCropdeckLines(FieldFile("_ABLine.shp"), true));
    EXPECT_EQ((std::vector<std::string>{"Imported - AB Line 1"}), ListedNames());
    const SSwathDesc d = m_field.GetSwathList()[0];
    EXPECT_EQ(1, d.recordNumber);
}

TEST_F(ImportTest, AFileWithoutATableIsRescued)
{
    const QString base = QString::fromStdString(Card("Tillnav/AB Lines/Bare"));
    MakeDirs(Card("Tillnav/AB Lines"));
    ASSERT_TRUE(WriteSwathFile(base, {{NorthLine(kLat, kLon, 2, 100.0), {0, "a", 0, 0}},
                                      {NorthLine(kLat, kLon, 5, 10.0, 20.0), {1, "b", 0, 0}}}));
    ASSERT_TRUE(QFile::remove(base + ".dbf"));
    ASSERT_TRUE(m_field.ImportABLineFile(base + ".shp"));
    EXPECT_EQ((std::vector<std::string>{"Imported - Rescued Straight #1", "Imported - Rescued Curve #2"}),
              ListedNames());
    EXPECT_FALSE(m_field.ImportABLineFile(QString::fromStdString(Card("Tillnav/AB Lines/None.shp"))));
}

} // namespace
