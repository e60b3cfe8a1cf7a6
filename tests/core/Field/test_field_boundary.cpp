/*
 * Checks what a field keeps about its place on the card: the origin held in the name of a .pos
 * file, the origin's KML, the pause point and the boundary shapefile. Nearly every test opens a
 * CField below C/F, calls one operation and then inspects the files left in the field's folder,
 * since a return value alone would not show a lost or doubled file. Files made before the open
 * stand for an earlier visit. The last test needs no card and checks plain geometry and range
 * functions.
 */
#include "FieldTestSupport.h"

#include <cmath>

namespace {

class FieldPlaceTest : public FieldCardTest
{
protected:
    // Returns bare file names, not paths, and an empty list when the folder is missing. Comparing
    // the whole list therefore also catches a second .pos file left beside the expected one.
    QStringList PosFiles(const std::string& field)
    {
        return QDir(QString::fromStdString(DataPath("C/F/" + field))).entryList(QStringList() << "*.pos", QDir::Files);
    }
    static CPosition At(double latitude, double longitude, double height)
    {
        CPosition p;
        p.SetLLA(latitude, longitude, height, false);
        return p;
    }
};

TEST_F(FieldPlaceTest, OriginFileNamesFollowTheHeight)
{
    struct Case {
        double height;
        const char* name; // "" when nothing is recorded
        const char* logged;
    };
    // The name puts longitude before latitude, each with five decimals, then the height cut to
    // whole metres: 312.7 becomes 312H, not 313H. Below 1 metre the H part is dropped and the
    // origin counts as 2D, so 0.99 and -5.0 give the same kind of name. At 10000 and -10000
    // nothing is recorded.
    const Case cases[] = {
        {312.7, "-97.12345E36.50000N312H.pos", "Recorded 3D"}, {0.99, "-97.12345E36.50000N.pos", "Recorded 2D"},
        {1.0, "-97.12345E36.50000N1H.pos", "Recorded 3D"},    {-5.0, "-97.12345E36.50000N.pos", "Recorded 2D"},
        {10000.0, "", ""},                                     {-10000.0, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Every case gets its own field folder, because a folder that already holds an origin file
        // refuses another.
        const std::string name = "O" + std::to_string(n++);
        CField field;
        ASSERT_TRUE(field.Open("C", "F", QString::fromStdString(name), "E"));
        // The log keeps growing over the cases, so the search below starts here. Otherwise the
        // "Recorded 3D" of the first case would satisfy a later one.
        const std::size_t logBefore = Log().size();
        const bool recorded = field.RecordFieldOrigin(At(36.5, -97.12345, c.height));
        EXPECT_EQ(*c.name != 0, recorded);
        if (*c.name) {
            EXPECT_EQ(QStringList() << c.name, PosFiles(name));
            EXPECT_NE(std::string::npos, Log().find(c.logged, logBefore));
            CPosition back;
            // The name alone must give the position back. Five decimals hold -97.12345 in full,
            // which is why so small a tolerance can pass.
            ASSERT_TRUE(CField::ParseOriginFileName(c.name, back));
            EXPECT_NEAR(-97.12345, back.GetLLA().longitude, 1e-9);
        } else {
            EXPECT_TRUE(PosFiles(name).isEmpty());
        }
    }
}

TEST_F(FieldPlaceTest, AFolderWithAnyOriginFileRefusesANewOne)
{
    MakeDirs(DataPath("C/F/North"));
    // The file is empty and its name holds no coordinates, yet it still blocks a new origin: the
    // .pos ending is enough.
    Write(DataPath("C/F/North/anything.pos"), "");
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    EXPECT_FALSE(field.RecordFieldOrigin(At(36.5, -97.0, 300)));
    EXPECT_EQ(QStringList() << "anything.pos", PosFiles("North"));
}

TEST_F(FieldPlaceTest, ATwoDimensionalOriginTakesTheHeightOfANearFix)
{
    // The two distances lie on either side of the limit: at 9998 the height is taken, at 9999 it
    // is refused.
    for (const double distance : {9998.0, 9999.0}) {
        SCOPED_TRACE(distance);
        const std::string name = distance < 9998.5 ? "Near" : "Far";
        MakeDirs(DataPath("C/F/" + name));
        Write(DataPath("C/F/" + name + "/-97.00000E36.50000N.pos"), "");
        CField field;
        ASSERT_TRUE(field.Open("C", "F", QString::fromStdString(name), "E"));
        CPosition origin;
        // The .pos file has no content, so this origin can only come from its name.
        ASSERT_TRUE(field.GetFieldOrigin(origin));
        CPosition fix = At(36.5, -97.0, 0.0);
        CPosition::GeodesicForward(At(36.5, -97.0, 0.0), fix, distance, 0.0);
        // Only the height is replaced here; the latitude and longitude stay those of the displaced
        // point.
        fix.SetLLA(fix.GetLLA().latitude, fix.GetLLA().longitude, 305.0, false);
        const bool near = distance < 9998.5;
        EXPECT_EQ(near, field.Upgrade2DPosFile(fix));
        // The upgraded name keeps the origin's own 36.50000 and takes just the 305 from the fix.
        // The list holds one name, so the 2D file must be gone after an upgrade and untouched
        // after a refusal.
        EXPECT_EQ(QStringList() << (near ? "-97.00000E36.50000N305H.pos" : "-97.00000E36.50000N.pos"),
                  PosFiles(name));
    }
}

TEST_F(FieldPlaceTest, AnUpgradeThatCannotWriteKeepsTheOldOrigin)
{
    MakeDirs(DataPath("C/F/North"));
    Write(DataPath("C/F/North/-97.00000E36.50000N.pos"), "");
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    Platform::Card::SetWritable(false);
    // This fix is only about 11 metres from the origin, far inside the distance limit, so the
    // refusal comes from the card and not from the range check.
    EXPECT_FALSE(field.Upgrade2DPosFile(At(36.5001, -97.0, 300)));
    Platform::Card::SetWritable(true);
    EXPECT_EQ(QStringList() << "-97.00000E36.50000N.pos", PosFiles("North"));
}

TEST_F(FieldPlaceTest, OriginKmlHoldsAtMost39CharactersOfCoordinates)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    const QString path = QString::fromStdString(DataPath("C/F/North/test.kml"));
    // With this height the text would be 14 + 1 + 13 + 1 + 11 = 40 characters, one too many, and
    // no file may appear. One digit less in the height gives exactly 39.
    field.WriteKml(path, "Field Origin", LLAPoint{-45.5, -120.5, 1000000.0});
    EXPECT_FALSE(Exists(path.toStdString()));
    field.WriteKml(path, "Field Origin", LLAPoint{-45.5, -120.5, 100000.0});
    ASSERT_TRUE(Exists(path.toStdString()));
    // The size limit has been checked by now without the tool; a skip here leaves out the rest of
    // the test, including origin.kml.
    if (!HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    const QString coordinates = Tool("xmllint", {"--xpath", "string(/kml/Placemark/Point/coordinates)", path}).trimmed();
    EXPECT_EQ("-120.500000000,-45.500000000,100000.000", coordinates.toStdString());
    EXPECT_EQ(39, coordinates.size());
    // The name element carries the field's name, while the text passed to WriteKml goes into the
    // description.
    EXPECT_EQ("North", Tool("xmllint", {"--xpath", "string(/kml/Placemark/name)", path}).trimmed().toStdString());
    // KML's schema fixes the sequence of these elements, so their positions are checked and not
    // just their presence.
    EXPECT_EQ("name description Point",
              Tool("xmllint", {"--xpath",
                               "concat(name(/kml/Placemark/*[1]),' ',name(/kml/Placemark/*[2]),' ',"
                               "name(/kml/Placemark/*[3]))",
                               path})
                  .trimmed()
                  .toStdString());
    // a recorded origin writes origin.kml beside its file
    EXPECT_TRUE(field.RecordFieldOrigin(At(36.5, -97.0, 300)));
    EXPECT_EQ("Field Origin", Tool("xmllint", {"--xpath", "string(/kml/Placemark/description)",
                                               QString::fromStdString(DataPath("C/F/North/origin.kml"))})
                                  .trimmed()
                                  .toStdString());
}

TEST_F(FieldPlaceTest, PausePointKeepsItsFirstFileAndReadsShortFiles)
{
    MakeDirs(DataPath("C/F/North"));
    Write(DataPath("C/F/North/-97.00000E36.50000N.pos"), "");
    const std::string pause = DataPath("C/F/North/Pause.loc");
    {
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", "E"));
        EXPECT_FALSE(field.HasPausePosition());
        CPosition first;
        first.SetLLA(36.501, -97.001, 0.0, true);
        field.SetPausePosition(first, 1.25, 0);
        const std::string written = Read(pause);
        char expected[128];
        // The line holds swath, latitude, longitude and heading, although SetPausePosition takes
        // the heading before the swath.
        std::snprintf(expected, sizeof expected, "0 %.12g %.12g %.12g\n", first.GetLLA().latitude,
                      first.GetLLA().longitude, 1.25);
        EXPECT_EQ(expected, written);
        CPosition second;
        second.SetLLA(36.502, -97.002, 0.0, true);
        // A second point replaces the one in memory but not the one in the file, so the reopened
        // field below goes back to 36.501.
        field.SetPausePosition(second, 2.5, 0);
        EXPECT_EQ(written, Read(pause)); // the file keeps the old point
        EXPECT_NEAR(36.502, field.GetPausePosition().GetLLA().latitude, 1e-9);
        field.Close();
    }
    {
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", "E"));
        ASSERT_TRUE(field.HasPausePosition());
        EXPECT_NEAR(36.501, field.GetPausePosition().GetLLA().latitude, 1e-9);
        EXPECT_DOUBLE_EQ(1.25, field.GetPauseHeading());
        // Clearing must remove the file too, or the next open would bring the point back.
        field.ClearPausePosition();
        EXPECT_FALSE(Exists(pause));
        EXPECT_FALSE(field.HasPausePosition());
        field.Close();
    }
    // Only swath and latitude are present. The missing longitude and heading must read as 0 and
    // not make the open fail.
    Write(pause, "3 36.5\n");
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    EXPECT_EQ(3, field.GetPauseSwath());
    EXPECT_DOUBLE_EQ(36.5, field.GetPausePosition().GetLLA().latitude);
    EXPECT_DOUBLE_EQ(0.0, field.GetPausePosition().GetLLA().longitude);
    EXPECT_DOUBLE_EQ(0.0, field.GetPauseHeading());
}

TEST_F(FieldPlaceTest, BoundariesAreNamedAndNumbered)
{
    if (!HaveTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) not installed";
    SFieldBoundary boundary;
    // The ring is closed: its fourth point repeats the first.
    for (const auto& p : {std::make_pair(36.5, -97.0), std::make_pair(36.501, -97.0), std::make_pair(36.501, -97.001),
                          std::make_pair(36.5, -97.0)})
        boundary.m_points.push_back(At(p.first, p.second, 0));
    // The ring is a triangle of roughly 5000 square metres, so finding 1234.5 in the file shows
    // that the given area is stored, not a computed one.
    boundary.m_area = 1234.5;
    boundary.m_perimeter = 300.25;
    {
        CField field;
        ASSERT_TRUE(field.Open("C", "F", "North", "E"));
        EXPECT_TRUE(field.StoreBoundary(boundary, ""));
        EXPECT_TRUE(field.StoreBoundary(boundary, ""));
        // One cleared point spoils the whole boundary. The feature count of 2 below confirms that
        // the refused one left no record.
        SFieldBoundary broken = boundary;
        broken.m_points[1].Clear();
        EXPECT_FALSE(field.StoreBoundary(broken, "Broken"));
        // The same object moves on to South without a Close, and the numbering there starts again
        // at 1.
        ASSERT_TRUE(field.Open("C", "F", "South", "E"));
        // Outer blanks are dropped and inner runs shrink to one, giving "North field 1".
        EXPECT_TRUE(field.StoreBoundary(boundary, "  North   field "));
    }
    const QString north = Tool("ogrinfo", {"-al", QString::fromStdString(DataPath("C/F/North/Boundary.shp"))});
    EXPECT_TRUE(north.contains("Feature Count: 2")) << north.toStdString();
    EXPECT_TRUE(north.contains("Name (String) = Boundary 1")) << north.toStdString();
    EXPECT_TRUE(north.contains("Name (String) = Boundary 2")) << north.toStdString();
    // GDAL may report a numeric column as Integer or Real, so both forms are accepted.
    EXPECT_TRUE(north.contains("Id (Integer) = 6") || north.contains("Id (Real) = 6")) << north.toStdString();
    EXPECT_TRUE(north.contains("POLYGON")) << north.toStdString();
    const QString south = Tool("ogrinfo", {"-al", QString::fromStdString(DataPath("C/F/South/Boundary.shp"))});
    EXPECT_TRUE(south.contains("Name (String) = North field 1")) << south.toStdString();
    EXPECT_TRUE(south.contains("1234.5")) << south.toStdString();
}

TEST_F(FieldPlaceTest, AreaAndPerimeterOfClosedOutlines)
{
    // Starting at -1 shows that the function really sets both values.
    double area = -1, perimeter = -1;
    ComputeAreaAndPerimeterENU({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, area, perimeter);
    EXPECT_NEAR(1.0, area, 1e-12);
    EXPECT_NEAR(4.0, perimeter, 1e-12);
    ComputeAreaAndPerimeterENU({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}, {0, 20, 0}, {0, 0, 0}}, area, perimeter);
    EXPECT_NEAR(200.0, area, 1e-9);
    EXPECT_NEAR(60.0, perimeter, 1e-9);
    // This outline does not return to its start. Both results must become 0, replacing the 200 and
    // 60 of the call before.
    ComputeAreaAndPerimeterENU({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, area, perimeter);
    EXPECT_EQ(0.0, area);
    EXPECT_EQ(0.0, perimeter);
    // The limits themselves are valid: latitude 90, longitude -180 and height 50000 all pass.
    EXPECT_TRUE(IsValidLLA(90, -180, 50000));
    EXPECT_FALSE(IsValidLLA(90.1, 0, 0));
    EXPECT_FALSE(IsValidLLA(0, 0, std::nan("")));
}

} // namespace
