// Levelling design files read into the open field: the header checks, the
// placement of the grid and its lines on the map, the survey points of the
// levelling site, and what a stopped or broken import leaves behind. The
// files are written by make_design.py (Python's struct, big-endian).

#include "DesignTestSupport.h"

#include "core/Field/Files/GpsDesignFile.h"
#include "core/Operations/LevellingDesign.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Codes seen here are 10 for a header that is too short or has a grid step of 0, 11 for no grid,
// 13 for a point count that disagrees with the grid, 14 for data cut short, 1 for a latitude out
// of range and 8 for a path that cannot be opened.
TEST_F(DesignFileTest, HeaderChecksGiveTheirCodes)
{
    const std::string shortFile = Card("Tillnav/Designs/short.gps");
    // 211 bytes is one short of a header. The 212 zero bytes at the end of this test pass the
    // length check and fail on the missing grid instead, so the two cases fix the boundary.
    Write(shortFile, std::string(211, '\0'));
    CGpsDesignFile file(QString::fromStdString(shortFile));
    CRectExtent extent;
    EXPECT_EQ(10, file.ReadExtent(extent));
    EXPECT_FALSE(file.IsHeaderRead());
    EXPECT_TRUE(extent.IsNull());
    // A short header is read again on the next call: the file has grown
    // into a whole design meanwhile.
    Design("short.gps", Grid(8, 8, 4, 0));
    EXPECT_EQ(0, file.Open());
    EXPECT_EQ(0, file.ReadExtent(extent));
    EXPECT_TRUE(file.IsHeaderRead());

    struct Case {
        const char* name;
        QString json;
        int code;
    };
    // count.gps has 36 / 4 + 1 = 10 points each way, 100 in all, so the claimed 99 disagrees. In
    // lat.gps the latitude, counted in thousandths of an arcsecond, is one more than 90 degrees:
    // 90 x 3600 x 1000 = 324000000.
    const Case cases[] = {
        {"nogrid.gps", QStringLiteral("{}"), 11},
        {"g0.gps", Grid(8, 8, 4, 0, ", \"nogrid\": true"), 11},
        {"count.gps", Grid(36, 36, 4, 0, QString(), ", \"cells\": 99"), 13},
        {"step0.gps", Grid(8, 8, 4, 0, QString(), ", \"step\": 0"), 10},
        {"cut.gps", Grid(8, 8, 4, 0, ", \"truncate\": 270"), 14},
        {"lat.gps", Grid(8, 8, 4, 0).replace(QString::number(kOriginLatMas), "324000001"), 1},
    };
    for (const Case& c : cases) {
        const QString path = Design(c.name, c.json);
        CGpsDesignFile design(path);
        EXPECT_EQ(c.code, design.ReadExtent(extent)) << c.name;
        // The header is not read again, and its verdict stands.
        CDesignGrid grid;
        EXPECT_EQ(c.code, design.LoadDesign(grid, nullptr)) << c.name;
        EXPECT_FALSE(grid.HasArrays()) << c.name;
    }
    Write(Card("Tillnav/Designs/zero.gps"), std::string(212, '\0'));
    EXPECT_EQ(11, CGpsDesignFile(QCard("Tillnav/Designs/zero.gps")).ReadExtent(extent));
    EXPECT_EQ(8, CGpsDesignFile(QCard("Tillnav/Designs/none.gps")).ReadExtent(extent));
    EXPECT_EQ(8, CGpsDesignFile(QCard("Tillnav/Designs")).Open());
}

// The corners are checked against GeographicLib's own programs: GeodSolve gives each corner's
// latitude and longitude, and CartConvert turns those into east and north. Without the programs
// the test is skipped, not failed.
TEST_F(DesignFileTest, QuarterTurnPutsTheFarCornerSouthOfTheOrigin)
{
    if (!HaveTool("GeodSolve") || !HaveTool("CartConvert"))
        GTEST_SKIP() << "geographiclib-tools not installed";
    FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
    // 40 x 20 units of 0.25 m: 10 m by 5 m, turned 90 degrees clockwise.
    CGpsDesignFile file(Design("turn.gps", Grid(40, 20, 4, 0, ", \"rotation\": 900000000")));
    CRectExtent extent;
    ASSERT_EQ(0, file.ReadExtent(extent));
    EXPECT_NEAR(M_PI / 2.0, file.GetRotation(), 1e-12);
    // A side of n units has n / step + 1 points, so 40 / 4 + 1 = 11 columns and 20 / 4 + 1 = 6
    // rows. The cell is 4 x 0.25 m = 1 m.
    EXPECT_EQ(11u, file.GetColumns());
    EXPECT_EQ(6u, file.GetRows());
    EXPECT_DOUBLE_EQ(1.0, file.GetCellSize());

    // Corners in the order GetCorner numbers them, before the turn. y changes fastest, so 1 is
    // (min x, max y) and 2 is (max x, min y).
    const double corners[4][2] = {{0, 0}, {0, 5}, {10, 0}, {10, 5}};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        // atan2(x, y) is the angle clockwise from north, to which the quarter turn is added.
        // Corner 2 gives 90 + 90 = 180 degrees, due south at 10 m. Corner 0 has distance 0, so its
        // angle does not matter.
        const double azimuth = (std::atan2(x, y) + M_PI / 2.0) * 180.0 / M_PI;
        QProcess solve;
        solve.start(QStandardPaths::findExecutable("GeodSolve"), {"-p", "10"});
        solve.write(QStringLiteral("%1 %2 %3 %4\n").arg(kOriginLat, 0, 'f', 10).arg(kOriginLon, 0, 'f', 10)
                        .arg(azimuth, 0, 'f', 10).arg(std::hypot(x, y), 0, 'f', 10).toLatin1());
        // Closing the input tells the tool that no more lines follow; without it the tool would
        // wait for more and waitForFinished would run out its 30 seconds.
        solve.closeWriteChannel();
        ASSERT_TRUE(solve.waitForFinished(30000));
        const QStringList ll = QString::fromLatin1(solve.readAll()).split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(ll.size(), 2);
        const LLAPoint lla = file.GetCorner(i).GetLLA();
        EXPECT_NEAR(ll[0].toDouble(), lla.latitude, 1e-9) << i;
        EXPECT_NEAR(ll[1].toDouble(), lla.longitude, 1e-9) << i;

        QProcess cart;
        cart.start(QStandardPaths::findExecutable("CartConvert"),
                   {"-l", QString::number(kOriginLat, 'f', 10), QString::number(kOriginLon, 'f', 10), "0", "-p", "6"});
        cart.write(QStringLiteral("%1 %2 0\n").arg(ll[0], ll[1]).toLatin1());
        cart.closeWriteChannel();
        ASSERT_TRUE(cart.waitForFinished(30000));
        const QStringList enu = QString::fromLatin1(cart.readAll()).split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(enu.size(), 2);
        const ENUPoint local = file.GetCorner(i).GetENU();
        EXPECT_NEAR(enu[0].toDouble(), local.east, 1e-3) << i;
        EXPECT_NEAR(enu[1].toDouble(), local.north, 1e-3) << i;
    }
    // The corner (max x, min y) lies 10 m south of the origin.
    EXPECT_NEAR(-10.0, file.GetCorner(2).GetENU().north, 0.01);
    EXPECT_NEAR(0.0, file.GetCorner(2).GetENU().east, 0.01);
    EXPECT_NEAR(-10.0, extent.GetMinNorth(), 0.01);
    EXPECT_NEAR(5.0, extent.GetMaxEast(), 0.01);
}

// With the plane's origin 360.6 m from the design's, a turn about the wrong one shows. Thirty
// degrees about the plane's origin would move the lines by 2 x 360.6 x sin 15, about 187 m,
// against the 0.02 m allowed.
TEST_F(DesignFileTest, LinesTurnAboutTheDesignOriginLikeTheGrid)
{
    // The plane's origin lies 300 m west and 200 m north of the design's.
    CPosition planeOrigin;
    planeOrigin.SetLLA(kOriginLat, kOriginLon, 0.0, false);
    planeOrigin = planeOrigin.Projected(std::atan2(-300.0, 200.0), std::hypot(300.0, 200.0));
    FPL_ltp_set_origin({planeOrigin.GetLLA().latitude, planeOrigin.GetLLA().longitude, 0.0});
    // A section line along the grid's x edge and a hinge line up its y edge.
    CGpsDesignFile file(Design(
        "lines.gps", Grid(40, 20, 4, 400, ", \"rotation\": 300000000, \"base\": 100, "
                                          "\"sections\": [[[0, 0, 0], [40, 0, 20]]], \"hinges\": [[[0, 20, -100]]]")));
    CDesignGrid grid;
    ASSERT_EQ(0, file.LoadDesign(grid, nullptr));
    ASSERT_EQ(2u, file.GetLines().size());
    const SDesignLine& section = file.GetLines()[0];
    const SDesignLine& hinge = file.GetLines()[1];
    EXPECT_EQ(901, section.m_Id);
    EXPECT_EQ(902, hinge.m_Id);
    ASSERT_EQ(2u, section.m_Points.size());
    ASSERT_EQ(1u, hinge.m_Points.size());
    const auto near = [](const CPosition& a, const CPosition& b) {
        return std::hypot(a.GetENU().east - b.GetENU().east, a.GetENU().north - b.GetENU().north);
    };
    EXPECT_LT(near(file.GetCorner(0), section.m_Points[0]), 0.02);
    EXPECT_LT(near(file.GetCorner(2), section.m_Points[1]), 0.02);
    EXPECT_LT(near(file.GetCorner(1), hinge.m_Points[0]), 0.02);
    // Heights: (base + z) height units of 2.5 mm.
    EXPECT_NEAR(0.30, section.m_Points[1].GetENU().up, 1e-9);
    EXPECT_NEAR(0.0, hinge.m_Points[0].GetENU().up, 1e-9);
    // The grid answers with its height (400 x 2.5 mm) along the section line.
    const CPosition& mid = section.m_Points[0];
    // This point is halfway along the section and then 0.5 m along the grid's y axis, which the
    // turn has brought to 30 degrees east of north, so it is clear of the edge. The height is 1.0
    // and not 1.25 because the base of 100 is not added to grid heights.
    CPosition inside;
    inside.SetENU((mid.GetENU().east + section.m_Points[1].GetENU().east) / 2.0 + 0.5 * std::sin(M_PI / 6.0),
                  (mid.GetENU().north + section.m_Points[1].GetENU().north) / 2.0 + 0.5 * std::cos(M_PI / 6.0), 0.0);
    EXPECT_NEAR(1.0, grid.HeightAt(inside), 1e-5);
}

TEST_F(DesignFileTest, ImportFillsTheFieldAndTheSiteWithoutOrigin)
{
    OpenField();
    auto* site = new CGradeonSystem();
    m_field.SetGradeonSystem(site);
    const QString path = Design("site.gps", Grid(8, 8, 4, 120, ", \"base\": 40, \"sections\": [[[0, 0, 0], [8, 8, 0]]], "
                                                               "\"survey\": [[4, 0, 0], [0, 4, 8]]"));
    const std::vector<SAvailableDesign> designs = CField::ListDesigns();
    ASSERT_EQ(1u, designs.size());
    EXPECT_EQ("site.gps", designs[0].m_Name);
    EXPECT_NEAR(1.0, designs[0].m_Centre.GetENU().east, 0.01);
    EXPECT_NEAR(1.0, designs[0].m_Centre.GetENU().north, 0.01);

    ASSERT_EQ(0, m_field.ImportDesign(path, nullptr));
    const CDesignGrid* grid = m_field.GetDesignGrid();
    EXPECT_TRUE(grid->IsValid());
    EXPECT_NE(nullptr, grid->GetImagePointer());
    // 120 x 2.5 mm = 0.3 m. The base of 40 stays out of the grid and shows as the site's z
    // transform below: 40 x 2.5 mm = 0.1 m.
    EXPECT_NEAR(0.3, grid->HeightAt(CPosition(ENUPoint{0.5, 0.5, 0.0})), 1e-5);
    EXPECT_EQ(1, CountLines(901));
    ASSERT_TRUE(site->HasOrigin());
    EXPECT_NEAR(kOriginLat, site->GetOrigin().GetLLA().latitude, 1e-9);
    EXPECT_NEAR(0.1, site->GetTransform().z, 1e-9);
    const std::vector<CPosition> points = site->GetSurveyPoints();
    ASSERT_EQ(2u, points.size());
    // Survey points use the units of the lines: 4 x 0.25 m = 1 m. Their heights do add the base,
    // so the second one is at (40 + 8) x 2.5 mm = 0.12 m.
    EXPECT_NEAR(1.0, points[0].GetENU().east, 1e-6);
    EXPECT_NEAR(1.0, points[1].GetENU().north, 1e-6);
    EXPECT_NEAR(0.12, points[1].GetENU().up, 1e-9);
    EXPECT_NE(std::string::npos, Log().find("Design Import Success = "));

    // A second import: the site has its origin now and keeps it, and gains
    // no survey point.
    CPosition elsewhere;
    elsewhere.SetENU(50.0, 60.0, 1.0);
    site->SetOrigin(elsewhere);
    ASSERT_EQ(0, m_field.ImportDesign(path, nullptr));
    EXPECT_NEAR(50.0, site->GetOrigin().GetENU().east, 1e-9);
    EXPECT_TRUE(site->GetSurveyPoints().empty());
    // Closing the field empties the grid.
    m_field.Close();
    EXPECT_FALSE(m_field.GetDesignGrid()->HasArrays());
    EXPECT_EQ(nullptr, m_field.GetGradeonSystem());
}

// The load has to notice the stop within ten progress steps of 50, and then gives code 7. No
// half-filled grid stays in the field: it has no arrays, answers 1e308 for no height, and the
// file's section line is not added.
TEST_F(DesignFileTest, StoppedImportIsAFailureAndLeavesNothing)
{
    OpenField();
    const QString path = Design("stop.gps", Grid(400, 400, 4, 10, ", \"sections\": [[[0, 0, 0]]]"));
    CStopAt stop(50);
    EXPECT_EQ(7, m_field.ImportDesign(path, &stop));
    EXPECT_GE(stop.m_last, 50);
    EXPECT_LT(stop.m_last, 60);
    EXPECT_FALSE(m_field.GetDesignGrid()->HasArrays());
    EXPECT_FALSE(m_field.GetDesignGrid()->IsValid());
    EXPECT_EQ(1e308, m_field.GetDesignGrid()->HeightAt(CPosition(ENUPoint{1.0, 1.0, 0.0})));
    EXPECT_EQ(0, CountLines(901));
    EXPECT_NE(std::string::npos, Log().find("User aborted"));
}

TEST_F(DesignFileTest, VeryLargeLineIsLoggedAndKeptEmpty)
{
    OpenField();
    // The first section has no points but claims 100001. It is kept as an empty feature, so the
    // second line still stands at index 1, and the import as a whole succeeds.
    const QString path = Design("large.gps", Grid(8, 8, 4, 0, ", \"sections\": [[], [[0, 0, 0], [4, 4, 0]]], "
                                                              "\"counts\": {\"sections\": [100001]}"));
    ASSERT_EQ(0, m_field.ImportDesign(path, nullptr));
    EXPECT_NE(std::string::npos,
              Log().find("Very large section line in .GPS file (100001 points) -- will not be loaded"));
    ASSERT_EQ(2, CountLines(901));
    EXPECT_EQ(0, m_field.GetLineFeatureSet()->GetFeature(0)->GetNumPoints());
    EXPECT_EQ(2, m_field.GetLineFeatureSet()->GetFeature(1)->GetNumPoints());
}

TEST_F(DesignFileTest, ImperialFilesCountInSurveyFeet)
{
    FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
    // 100 units of 0.01 ft height.
    CGpsDesignFile file(Design("feet.gps", Grid(8, 8, 4, 100, ", \"flags\": 8")));
    CDesignGrid grid;
    ASSERT_EQ(0, file.LoadDesign(grid, nullptr));
    EXPECT_TRUE(file.IsImperial());
    // The survey foot is about 0.3048006 m. Only the cell size check is fine enough to tell it
    // from 0.3048: over 4 ft the two differ by about 2.4e-6 m, far above its limit of 1e-12. A
    // plan unit is a whole foot here, not 0.25 m.
    const double foot = 1.0 / 3.28083333333;
    EXPECT_NEAR(4.0 * foot, file.GetCellSize(), 1e-12);
    EXPECT_NEAR(8.0 * foot, file.GetCorner(3).GetENU().east, 1e-3);
    EXPECT_NEAR(foot, grid.HeightAt(CPosition(ENUPoint{1.0, 1.0, 0.0})), 1e-6);
}

TEST_F(DesignFileTest, LoopingChainsEndAtTheFirstRepeat)
{
    FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
    const QString path = Design("loop.gps", Grid(8, 8, 4, 0, ", \"sections\": [[[0, 0, 0]]], \"survey\": [[1, 1, 1]]"));
    // Point the section line's next record and the survey point's next
    // record back at themselves.
    std::string bytes = Read(path.toStdString());
    // Each byte goes through unsigned char first, since a plain char of 0x80 or more may be
    // negative and would set the higher bits of the result.
    const auto be32 = [&bytes](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24)
               | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16)
               | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8)
               | static_cast<unsigned char>(bytes[at + 3]);
    };
    const auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The header holds the file offset of the first section line at byte 116 and of the first
    // survey point at byte 186. In a line record the next offset is at 8 and the point count at
    // 12; in a survey record the next offset is at 4.
    const std::uint32_t line = be32(116);
    const std::uint32_t survey = be32(186);
    put32(line + 8, line);
    put32(survey + 4, survey);
    Write(path.toStdString(), bytes);
    CGpsDesignFile file(path);
    CDesignGrid grid;
    ASSERT_EQ(0, file.LoadDesign(grid, nullptr, true));
    EXPECT_EQ(1u, file.GetLines().size());
    EXPECT_EQ(1u, file.GetSurveyPoints().size());
    // A line record that claims more points than the file holds.
    put32(line + 8, 0);
    // 5000 points are not skipped as very large, as 100001 are in
    // VeryLargeLineIsLoggedAndKeptEmpty, so this claim makes the whole load fail.
    put32(line + 12, 5000);
    Write(path.toStdString(), bytes);
    // A new object reads the changed file from the start. The grid is the one the load above
    // filled, so a failed load must also empty what the caller passed in.
    CGpsDesignFile cut(path);
    EXPECT_EQ(14, cut.LoadDesign(grid, nullptr));
    EXPECT_FALSE(grid.HasArrays());
    EXPECT_TRUE(cut.GetLines().empty());
}

TEST(DesignPaths, NamesAndExtensions)
{
    EXPECT_EQ("b.gps", GetFileName("a/b.gps"));
    EXPECT_EQ("b.gps", GetFileName("a\\b.gps"));
    EXPECT_EQ("plain", GetFileName("plain"));
    EXPECT_EQ("gps", GetFileExtension("x.y/b.gps"));
    EXPECT_EQ("", GetFileExtension("x.y/b"));
    EXPECT_EQ("", GetFileExtension("x.y\\b"));
}

} // namespace

TEST_F(DesignFileTest, FieldMakesItsSiteOnceAndSavesItAtCloseOnlyWithAnOrigin)
{
    OpenField();
    // The first call makes the site and the second returns the same one. It has no origin until
    // the first survey point is added, whose position then becomes the origin.
    CGradeonSystem* site = m_field.AttachGradeonSystem();
    ASSERT_NE(nullptr, site);
    EXPECT_EQ(site, m_field.AttachGradeonSystem()) << "both levelling plugins share one site";
    EXPECT_FALSE(site->HasOrigin());
    const QString folder = m_field.GetFieldPath();
    CPosition origin;
    origin.SetLLA(kOriginLat + 0.001, kOriginLon, 12.5, true);
    site->AddSurveyPoint(origin);
    site->AddSurveyPoint(CPosition(ENUPoint{20.0, 30.0, 1.0}));
    // The map drawing's hold outlives the close.
    const std::shared_ptr<CGradeonSystem> held = m_field.ShareGradeonSystem();
    // Close writes the site's files to the field folder and lets go of the site. The shared
    // pointer keeps the object alive, so its benchmarks can still be counted.
    m_field.Close();
    EXPECT_EQ(nullptr, m_field.GetGradeonSystem());
    EXPECT_EQ(2, held->GetNumBenchmarks());
    ASSERT_TRUE(QFileInfo::exists(folder + "/Gradeon.xml"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/MultiPlane.txt"));

    OpenField();
    site = m_field.AttachGradeonSystem();
    ASSERT_TRUE(site->HasOrigin());
    EXPECT_NEAR(kOriginLat + 0.001, site->GetOrigin().GetLLA().latitude, 1e-6);
    EXPECT_EQ(2, site->GetNumBenchmarks());
    m_field.Close();

    // An unreadable site file gives a site without origin, which the close
    // leaves unsaved: the file stays as it was.
    const std::string broken = "<gradeon><survey/></gradeon>";
    // Saving a site that could not be read would wipe out whatever the file still holds, so the
    // bytes are compared after the close.
    Write((folder + "/Gradeon.xml").toStdString(), broken);
    OpenField();
    EXPECT_FALSE(m_field.AttachGradeonSystem()->HasOrigin());
    m_field.Close();
    std::ifstream in((folder + "/Gradeon.xml").toStdString());
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(broken, kept);
}
