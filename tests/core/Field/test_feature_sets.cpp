// The open field's point, line and area features: what a write puts on the
// card (read back with shpdump, dbfdump and ogrinfo), what a field open
// loads from the field folder and the folders above it, the containment
// test of areas, the writes that fail and are retried when the field
// closes, and walks over the sets racing a field open and close.

#include "FieldTestSupport.h"
#include "Files/ShapeTestSupport.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>

namespace {

// The helper below gives this origin to a field that has none, and the two containment tests that
// open no field set it on a position directly.
const double kOriginLat = 52.0;
const double kOriginLon = 5.0;
const double kOriginAlt = 10.0;

// The dictionaries and the keep-loading query are process-wide, not part of a field, so the
// fixture sets them up afresh before a test and clears them after it.
class FeatureSetTest : public FieldCardTest
{
protected:
    // The order matters: the base fixture comes first, the dictionaries must exist before they can
    // name their files, and the files must be written before they are read.
    void SetUp() override
    {
        FieldCardTest::SetUp();
        CFeatureSet::SetKeepLoadingQuery(nullptr);
        CreateFeatureDictionaries();
        MakeDirs(Card("Tillnav"));
        // The point tests depend on these values. A point 3001 gets the name Rock, alarm radius 2
        // and warning radius 4 in its table record, though the feature itself is only given an id,
        // a position, a height and a visible flag.
        Write(g_pPointDictionary->GetFileName().toStdString(),
              "3001, Rock, 9, 2, 4, 0, 0\r\n3002, Well, 1, 1, 1, 0, 0\r\n");
        Write(g_pLineDictionary->GetFileName().toStdString(), "1001, Fence, 2, 0.5\r\n");
        // The outline test needs one area of either kind: 2001 adds to the unproductive total and
        // 2002 does not.
        Write(g_pAreaDictionary->GetFileName().toStdString(), "2001, Pond, 4, 0, 1\r\n2002, Crop, 5, 1, 0\r\n");
        ASSERT_TRUE(ReadFeatureDictionaries());
    }
    // Undoes SetUp in reverse. The query has to go even when a test ends early on a failed
    // assertion, because the one installed by the load-stopping test refers to a local variable of
    // that test.
    void TearDown() override
    {
        CFeatureSet::SetKeepLoadingQuery(nullptr);
        DeleteFeatureDictionaries();
        FieldCardTest::TearDown();
    }

    // Opens C/F/North/Spring, giving the field its origin when it has none.
    void OpenWithOrigin(CField& field)
    {
        ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
        CPosition origin;
        // Only the first open finds no origin. Later opens of the same field get the stored one
        // back, so east and north values written before a close can be compared with those loaded
        // after it.
        if (!field.GetFieldOrigin(origin)) {
            origin.SetLLA(kOriginLat, kOriginLon, kOriginAlt, true);
            ASSERT_TRUE(field.SetFieldOrigin(origin));
        }
        ASSERT_TRUE(FPL_ltp_origin_is_set());
    }
    // East and north are metres from the current tangent plane origin, so an origin has to be in
    // place before the result means anything on the ground.
    static CPosition Local(double east, double north)
    {
        CPosition p;
        p.SetENU(east, north, 0.0);
        p.SetLLAHeld(true);
        return p;
    }
    // The caller hands the new feature on to AddFeature, and no test deletes it. The height is
    // taken from the position, which lets a test compare the loaded height with the altitude of
    // the point it wrote.
    static CPointFeature* Point(int id, const CPosition& at, int visible = 1)
    {
        CPointFeature* p = new CPointFeature();
        p->SetId(id);
        p->SetVisible(visible);
        p->AddPoint(at);
        p->SetHeight(at.GetLLA().altitude);
        return p;
    }
    // Adds the points just as given: the outline is not closed and no extent is computed. Tests
    // that need a closed ring repeat the first point themselves.
    template <class T>
    static T* Poly(int id, std::initializer_list<std::pair<double, double>> points)
    {
        T* f = new T();
        f->SetId(id);
        for (const auto& p : points)
            f->AddPoint(Local(p.first, p.second));
        return f;
    }
    // The feature files lie in the field folder, not in one for the season the tests open. An
    // empty name gives the folder itself.
    QString FieldFile(const char* name) const { return QString::fromStdString(DataPath(std::string("C/F/North/") + name)); }
    // A dump that fails gives -1, which no expected count can equal, so a broken file is not
    // mistaken for an empty one.
    static int ShapeCount(const QString& shp)
    {
        std::vector<Shape> shapes;
        return ShpDump(shp, shapes) ? static_cast<int>(shapes.size()) : -1;
    }
};

// Points are not held back by their saved flag: asking twice for a write appends two records, and
// both come back as separate features. Lines behave differently, as the multi-pass test shows.
TEST_F(FeatureSetTest, APointWrittenTwiceIsStoredAndLoadedTwice)
{
    CField field;
    OpenWithOrigin(field);
    CPointFeatureSet* points = field.GetPointFeatureSet();
    EXPECT_TRUE(points->WriteMostRecentFeature()) << "an empty set writes nothing";
    EXPECT_FALSE(Exists(FieldFile("PointFeature.shp").toStdString()));

    const CPosition at = Local(10.0, 20.0);
    points->AddFeature(Point(3001, at));
    EXPECT_TRUE(points->WriteMostRecentFeature());
    EXPECT_TRUE(points->GetFeature(0)->IsSaved());
    // The flag was already true before this call, yet the call stores the same point again, hence
    // the two records expected below.
    EXPECT_TRUE(points->WriteMostRecentFeature());

    CPointFeatureDbfFile table;
    ASSERT_TRUE(table.Open(FieldFile("PointFeature.dbf"), CDbfFile::eRead));
    ASSERT_EQ(2, table.GetRecordCount());
    // Records count from zero, so this is the first of the two.
    ASSERT_TRUE(table.ReadRecord(0));
    int id = 0, visible = 0;
    QString name, version, time;
    double alarm = 0, warning = 0, latitude = 0, longitude = 0, height = 0;
    ASSERT_TRUE(table.GetId(id) && table.GetName(name) && table.GetVersion(version) && table.GetVisible(visible));
    ASSERT_TRUE(table.GetAlarmRadius(alarm) && table.GetWarningRadius(warning));
    ASSERT_TRUE(table.GetLatitude(latitude) && table.GetLongitude(longitude) && table.GetHeight(height));
    ASSERT_TRUE(table.GetString(CFeatureDbfFile::eTime, time));
    // Done with before the outside tools and the reopened field read the same file.
    table.Close();
    EXPECT_EQ(3001, id);
    EXPECT_EQ("Rock", name.toStdString());
    EXPECT_EQ("5.20", version.toStdString());
    EXPECT_EQ(1, visible);
    // Both radii come from the dictionary line of 3001, since the test never sets them on the
    // feature.
    EXPECT_DOUBLE_EQ(2.0, alarm);
    EXPECT_DOUBLE_EQ(4.0, warning);
    // A ten-millionth of a degree of latitude is about one centimetre on the ground.
    EXPECT_NEAR(at.GetLLA().latitude, latitude, 1e-7);
    EXPECT_NEAR(at.GetLLA().longitude, longitude, 1e-7);
    // The time of the write is not fixed, so only the form is checked here. The exact conversion
    // has its own test below.
    EXPECT_TRUE(QRegularExpression("^(0[0-9]|1[0-2]):[0-5][0-9]:[0-5][0-9](am|pm)$").match(time).hasMatch())
        << time.toStdString();

    // The outside tools are a second opinion on the files. Where one is missing its block is
    // passed over and the checks through the program's own reader still count.
    if (HaveTool("shpdump")) {
        EXPECT_EQ(2, ShapeCount(FieldFile("PointFeature.shp")));
    }
    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", {FieldFile("PointFeature.dbf")});
        EXPECT_EQ(2, dump.count("Rock")) << dump.toStdString();
    }
    if (HaveTool("ogrinfo")) {
        std::vector<Shape> shapes;
        std::vector<QStringList> attributes;
        ASSERT_TRUE(OgrInfo(FieldFile("PointFeature.shp"), shapes, &attributes));
        ASSERT_EQ(2u, shapes.size());
        ASSERT_FALSE(shapes[0].empty());
        // Shapefile points store x before y, so the first ordinate is the longitude and the second
        // the latitude.
        EXPECT_NEAR(at.GetLLA().longitude, shapes[0][0][0][0], 1e-7);
        EXPECT_NEAR(at.GetLLA().latitude, shapes[0][0][0][1], 1e-7);
        EXPECT_TRUE(attributes[1].join("|").contains("Name (String) = Rock")) << attributes[1].join("|").toStdString();
    }

    field.Close();
    EXPECT_EQ(0, field.GetPointFeatureSet()->GetNumFeatures()) << "a close empties the sets";
    OpenWithOrigin(field);
    // The pointer fetched before the close is used again on purpose: closing and opening empty and
    // refill the same set object.
    ASSERT_EQ(2, points->GetNumFeatures());
    for (int i = 0; i < 2; ++i) {
        const CPointFeature* p = static_cast<const CPointFeature*>(points->GetFeature(i));
        EXPECT_EQ(3001, p->GetId());
        ASSERT_EQ(1, p->GetNumPoints());
        // East and north are not columns of the table. They follow from the stored latitude and
        // longitude and the field's origin, so this also checks that the origin survived the
        // close.
        EXPECT_NEAR(10.0, p->GetPoint(0).GetENU().east, 1e-3);
        EXPECT_NEAR(20.0, p->GetPoint(0).GetENU().north, 1e-3);
        EXPECT_NEAR(at.GetLLA().altitude, p->GetHeight(), 1e-3);
        EXPECT_EQ(1, p->IsVisible());
        EXPECT_FALSE(p->IsSaved()) << "a loaded point keeps its saved flag false";
    }
}

// An afternoon time shows the conversion: hour 14 becomes 14 - 12 = 2, is padded to 02 and gets
// the suffix pm.
TEST_F(FeatureSetTest, TheTimeColumnHoldsTheTwelveHourClock)
{
    CPointFeatureDbfFile table;
    ASSERT_TRUE(table.Open(QCard("time.dbf"), CDbfFile::eRead | CDbfFile::eWrite));
    table.ClearRecordBuffer();
    // No record is appended. The time is put into the record buffer and read back from it.
    ASSERT_TRUE(table.SetFeatureTime(QDateTime(QDate(2026, 5, 1), QTime(14, 5, 9))));
    QString text;
    ASSERT_TRUE(table.GetString(CFeatureDbfFile::eTime, text));
    EXPECT_EQ("02:05:09pm", text.toStdString());
}

// A write that is passed over still returns true, so the return value tells failure from no
// failure, not stored from not stored. Only the missing files show that nothing was written.
TEST_F(FeatureSetTest, MultiPassLinesAndShortFeaturesAreNeverWritten)
{
    CField field;
    OpenWithOrigin(field);
    CLineFeatureSet* lines = field.GetLineFeatureSet();
    CAreaFeatureSet* areas = field.GetAreaFeatureSet();
    // Ids 901 and 902 have enough points to be stored, so it is the id alone that keeps them off
    // the card.
    lines->AddFeature(Poly<CLineFeature>(901, {{0, 0}, {10, 0}}));
    EXPECT_TRUE(lines->WriteMostRecentFeature());
    lines->AddFeature(Poly<CLineFeature>(902, {{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_TRUE(lines->WriteMostRecentFeature());
    // Here it is the other way round: 1001 is an ordinary line, and its single point is what keeps
    // it from being written.
    lines->AddFeature(Poly<CLineFeature>(1001, {{0, 0}}));
    EXPECT_TRUE(lines->WriteMostRecentFeature());
    areas->AddFeature(Poly<CAreaFeature>(2001, {{0, 0}}));
    EXPECT_TRUE(areas->WriteMostRecentFeature());
    // Has to be checked before the next line is added, since that one does create the line
    // shapefile.
    EXPECT_FALSE(Exists(FieldFile("LineFeature.shp").toStdString()));
    EXPECT_FALSE(Exists(FieldFile("AreaFeature.shp").toStdString()));

    // a line once: the saved flag keeps the second call (and the close) off
    lines->AddFeature(Poly<CLineFeature>(1001, {{0, 0}, {30, 40}}));
    EXPECT_TRUE(lines->WriteMostRecentFeature());
    EXPECT_TRUE(lines->WriteMostRecentFeature());
    // a line still being recorded when the field closes is stored then
    lines->AddFeature(Poly<CLineFeature>(1001, {{5, 5}, {6, 6}, {7, 9}}));
    field.Close();
    if (HaveTool("shpdump")) {
        EXPECT_EQ(2, ShapeCount(FieldFile("LineFeature.shp")));
    }
    if (HaveTool("dbfdump")) {
        const QString dump = Tool("dbfdump", {FieldFile("LineFeature.dbf")});
        EXPECT_EQ(2, dump.count("Fence")) << dump.toStdString();
    }
    OpenWithOrigin(field);
    // Five lines were added to the set, but only the last two were stored: the one written on
    // request and the one written by the close.
    ASSERT_EQ(2, lines->GetNumFeatures());
    EXPECT_EQ(3, lines->GetFeature(1)->GetNumPoints());
    // Loaded lines come back marked as saved, unlike loaded points, so a later close does not
    // append them again.
    EXPECT_TRUE(lines->GetFeature(0)->IsSaved());
    EXPECT_NEAR(9.0, lines->GetFeature(1)->GetPoint(2).GetENU().north, 1e-3);
}

// The flat-edge cases show where the test departs from exact geometry. The edge from (10, 4) to
// (20, 4.005) reaches north 4.003 at east 16, which is east of the probe at 15, but the end at 10
// lies west of it. The edge is therefore not counted and the answer is false. From east 5 both
// ends lie east, the one crossing counts and the answer is true.
TEST_F(FeatureSetTest, AreasContainByTheStrictCrossingTest)
{
    CPosition origin;
    origin.SetLLA(kOriginLat, kOriginLon, kOriginAlt, true);
    // Crossings are counted to the east of the position. In the triangle, the slanted edge passes
    // north 2 at east 8, so (2, 2) has one crossing and is inside. It passes north 6 at east 4,
    // west of (6, 6), which leaves no crossing. An open ring or one of only three points is
    // refused whatever the crossings say.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> outline;
        double e, n;
        bool inside;
    } cases[] = {
        {"closed triangle, inside", {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 2, 2, true},
        {"closed triangle, outside the edge", {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 6, 6, false},
        {"closed triangle, outside the box", {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 20, 1, false},
        {"open ring", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5, 5, false},
        {"three points", {{0, 0}, {10, 0}, {0, 10}}, 2, 2, false},
        {"closed, three points", {{0, 0}, {10, 0}, {0, 0}}, 2, 0, false},
        // a vertex level with the position: neither edge counts from it
        {"level with a vertex", {{0, 0}, {10, 5}, {0, 10}, {0, 0}}, 2, 5, false},
        {"level with a vertex, west of the outline", {{0, 0}, {10, 5}, {0, 10}, {0, 0}}, -2, 5, false},
        // an edge almost flat in north counts only when both ends lie east
        {"flat edge, both ends east", {{0, 0}, {10, 0}, {10, 4}, {20, 4.005}, {20, 10}, {0, 10}, {0, 0}}, 5, 4.002,
         true},
        {"flat edge, one end east", {{0, 0}, {10, 0}, {10, 4}, {20, 4.005}, {20, 10}, {0, 10}, {0, 0}}, 15, 4.003,
         false},
    };
    for (const Case& c : cases) {
        CAreaFeature area;
        area.SetId(2002);
        for (const auto& p : c.outline)
            area.AddPoint(Local(p.first, p.second));
        EXPECT_FALSE(area.Contains(Local(c.e, c.n))) << c.what << ": nothing is inside before the extent";
        // Adding points does not refresh the extent, so this call must follow the last AddPoint
        // before Contains can return true.
        area.UpdateExtent();
        EXPECT_EQ(c.inside, area.Contains(Local(c.e, c.n))) << c.what;
    }
    CLineFeature line;
    line.AddPoint(Local(0, 0));
    // A line holds nothing, not even the position of its own point.
    EXPECT_FALSE(line.Contains(Local(0, 0)));
}

// Compares the crossing test with an independent geometry library on 400 probes, leaving out those
// where the two may rightly differ.
TEST_F(FeatureSetTest, AreaContainmentAgreesWithShapelyOffTheBoundary)
{
    QString version;
    // The interpreter may be present without the module. The import error then shows up in the
    // output, so the text is searched as well as the result.
    if (!RunTool("/usr/bin/python3", {"-c", "import shapely; print(shapely.__version__)"}, version) ||
        version.contains("Error"))
        GTEST_SKIP() << "python3-shapely not installed";
    CPosition origin;
    origin.SetLLA(kOriginLat, kOriginLon, kOriginAlt, true);
    // a concave outline with a notch and a spike
    const std::vector<std::pair<double, double>> outline = {
        {0, 0}, {40, 0}, {40, 30}, {25, 30}, {25, 10}, {15, 10}, {15, 30}, {0, 30}, {-10, 15}, {0, 0}};
    CAreaFeature area;
    area.SetId(2002);
    for (const auto& p : outline)
        area.AddPoint(Local(p.first, p.second));
    area.UpdateExtent();
    // A fixed seed repeats the same probes from run to run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937 random(29);
    // The ranges reach 5 metres past the outline, which spans -10 to 40 east and 0 to 30 north, so
    // there are probes outside it on all sides.
    std::uniform_real_distribution<double> east(-15, 45);
    std::uniform_real_distribution<double> north(-5, 35);
    std::ostringstream script;
    // Seventeen significant digits carry a double through text unchanged, so both sides judge the
    // same coordinates.
    script.precision(17);
    script << "from shapely.geometry import Point, Polygon\np = Polygon([";
    for (const auto& v : outline)
        script << "(" << v.first << "," << v.second << "),";
    script << "])\nfor x, y in [";
    std::vector<std::pair<double, double>> probes;
    for (int i = 0; i < 400; ++i) {
        // Rounding to whole millimetres lets a probe fall exactly level with a vertex, which the
        // plain equality test further down then finds.
        probes.emplace_back(std::round(east(random) * 1000) / 1000, std::round(north(random) * 1000) / 1000);
        script << "(" << probes.back().first << "," << probes.back().second << "),";
    }
    // The script prints 2 within a millimetre of the boundary, otherwise 1 for inside and 0 for
    // outside.
    script << "]:\n    q = Point(x, y)\n    print(2 if p.exterior.distance(q) < 1e-3 else (1 if p.contains(q) else 0))\n";
    QString out;
    ASSERT_TRUE(RunTool("/usr/bin/python3", {"-c", QString::fromStdString(script.str())}, out));
    const QStringList answers = out.split('\n', Qt::SkipEmptyParts);
    // Answers are matched to probes by position, so a missing or extra line would shift the rest.
    // An error message from the script is also caught here.
    ASSERT_EQ(static_cast<int>(probes.size()), answers.size()) << out.toStdString();
    int compared = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const int expected = answers[static_cast<int>(i)].trimmed().toInt();
        // off the boundary, and not level with a vertex (no end counts there)
        bool level = false;
        for (const auto& v : outline)
            level = level || v.second == probes[i].second;
        if (expected == 2 || level)
            continue;
        ++compared;
        EXPECT_EQ(expected == 1, area.Contains(Local(probes[i].first, probes[i].second)))
            << probes[i].first << ", " << probes[i].second;
    }
    // Guards against the exclusions quietly emptying the test: more than 350 of the 400 probes
    // must really have been compared.
    EXPECT_GT(compared, 350);
}

// The distance limit belongs to loading, not to writing: all three points are stored without
// complaint, and the far one is dropped only when the field is opened again.
TEST_F(FeatureSetTest, OnlyFeaturesWithinFiftyKilometresOfTheOriginLoad)
{
    if (!HaveTool("GeodSolve"))
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) not installed";
    CField field;
    OpenWithOrigin(field);
    CPointFeatureSet* points = field.GetPointFeatureSet();
    // positions the geodesic tool puts 49.9 km and 50.1 km away
    for (double distance : {49900.0, 50100.0, 1000.0}) {
        QProcess tool;
        tool.start(QStandardPaths::findExecutable("GeodSolve"), {"-p", "9"});
        ASSERT_TRUE(tool.waitForStarted());
        // The tool reads latitude, longitude, azimuth and distance in metres, here for example 52
        // 5 37 49900, and answers with the latitude and longitude reached, then the azimuth there.
        tool.write(QString("%1 %2 37 %3\n").arg(kOriginLat).arg(kOriginLon).arg(distance).toLatin1());
        // The tool reads until its input ends, so without this it would not finish and the wait
        // below would time out.
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QStringList values = QString::fromLatin1(tool.readAll()).simplified().split(' ');
        ASSERT_GE(values.size(), 2);
        CPosition at;
        at.SetLLA(values[0].toDouble(), values[1].toDouble(), kOriginAlt, true);
        // Only the point at 50.1 km gets id 3002, so the counts by id below show which of the
        // three was left out.
        points->AddFeature(Point(distance > 50000 ? 3002 : 3001, at));
        ASSERT_TRUE(points->WriteMostRecentFeature());
    }
    field.Close();
    OpenWithOrigin(field);
    ASSERT_EQ(2, points->GetNumFeatures());
    EXPECT_EQ(0, points->CountFeatures(3002));
    EXPECT_EQ(2, points->CountFeatures(3001));

    // without an origin nothing loads, and loading does not make one
    field.Close();
    QDir folder(FieldFile(""));
    // The field's origin is kept in these files, so with them gone the next open finds none.
    for (const QString& pos : folder.entryList({"*.pos"}))
        ASSERT_TRUE(folder.remove(pos));
    // Opened directly, because the helper would give the field a new origin and spoil the check.
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    EXPECT_EQ(0, points->GetNumFeatures());
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    CPosition none;
    EXPECT_FALSE(field.GetFieldOrigin(none));
}

TEST_F(FeatureSetTest, AFieldOpenLoadsTheFieldFarmClientAndDataFolders)
{
    // The path is changed in place and keeps its file name while the last folder is dropped. A
    // path with no folder left becomes empty, which marks the end of the climb.
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {{"A/B/C/D/PointFeature.shp", "A/B/C/PointFeature.shp"},
                 {"/x/Data/C/F/North/LineFeature.shp", "/x/Data/C/F/LineFeature.shp"},
                 {"/Data/AreaFeature.shp", "/AreaFeature.shp"},
                 {"PointFeature.shp", ""}};
    for (const Case& c : cases) {
        QString path = c.path;
        // The bare feature name is the last path section up to its first dot, for example
        // PointFeature.
        const QString name = QString(c.path).section('/', -1).section('.', 0, 0);
        CFeatureSet::MoveUpOneFolder(path, name, ".shp");
        EXPECT_EQ(c.expected, path.toStdString()) << c.path;
    }

    CField field;
    OpenWithOrigin(field);
    field.GetPointFeatureSet()->AddFeature(Point(3001, Local(1, 1)));
    ASSERT_TRUE(field.GetPointFeatureSet()->WriteMostRecentFeature());
    field.Close();
    // the same group in the farm, client and data folders, and one above
    // the data folder that no field reads
    for (const char* folder : {"C/F/", "C/", "", "../"}) {
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            ASSERT_TRUE(QFile::copy(FieldFile("PointFeature") + ext,
                                    QString::fromStdString(DataPath(std::string(folder) + "PointFeature" + ext))));
        }
    }
    OpenWithOrigin(field);
    // One point from each of the field, farm, client and data folders makes 4. The copies are
    // identical, so equal features are not merged, and a count of 5 would mean the climb went past
    // the data folder.
    EXPECT_EQ(4, field.GetPointFeatureSet()->GetNumFeatures());
}

TEST_F(FeatureSetTest, PointsOfATableWithoutTheVisibleColumnLoadVisible)
{
    if (!HaveTool("ogr2ogr"))
        GTEST_SKIP() << "ogr2ogr (gdal-bin) not installed";
    CField field;
    OpenWithOrigin(field);
    CPosition origin;
    ASSERT_TRUE(field.GetFieldOrigin(origin));
    // Worked out while the field is open and its origin stands. The same position is used again
    // for the hidden point below.
    const CPosition at = Local(30, -40);
    field.Close();
    // the columns of the point table before Visible was added
    const QString geojson = QCard("old.geojson");
    // GeoJSON puts longitude before latitude, so the coordinates are %2 then %1. The same two
    // values also fill the Latitude and Longitude columns, and nine decimals keep them well within
    // the millimetre checked later.
    Write(geojson.toStdString(),
          QString("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{"
                  "\"Date\":\"20200101\",\"Time\":\"01:00:00pm\",\"Version\":\"5.10\",\"Id\":3002,\"Name\":\"Well\","
                  "\"Latitude\":%1,\"Longitude\":%2,\"Height\":12.5,\"AlarmRad\":1.0,\"WarningRad\":1.0,"
                  "\"Status_Txt\":\"\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[%2,%1]}}]}")
              .arg(at.GetLLA().latitude, 0, 'f', 9)
              .arg(at.GetLLA().longitude, 0, 'f', 9)
              .toStdString());
    QString out;
    // The mapping keeps Time a text column, the form in which the point table holds it.
    ASSERT_TRUE(RunTool("ogr2ogr", {"-f", "ESRI Shapefile", "-mapFieldType", "Time=String", FieldFile("PointFeature.shp"), geojson}, out))
        << out.toStdString();
    ASSERT_TRUE(Exists(FieldFile("PointFeature.dbf").toStdString())) << out.toStdString();

    OpenWithOrigin(field);
    CPointFeatureSet* points = field.GetPointFeatureSet();
    ASSERT_EQ(1, points->GetNumFeatures());
    const CPointFeature* old = static_cast<const CPointFeature*>(points->GetFeature(0));
    EXPECT_EQ(3002, old->GetId());
    // With no column to read, the point counts as visible.
    EXPECT_EQ(1, old->IsVisible());
    EXPECT_DOUBLE_EQ(12.5, old->GetHeight());
    EXPECT_NEAR(30.0, old->GetPoint(0).GetENU().east, 1e-3);
    EXPECT_NEAR(-40.0, old->GetPoint(0).GetENU().north, 1e-3);

    // the current table keeps a hidden point hidden
    QFile::remove(FieldFile("PointFeature.shp"));
    // All three files go, so that the next write starts a new table with the Visible column and
    // does not append to the old one.
    QFile::remove(FieldFile("PointFeature.shx"));
    QFile::remove(FieldFile("PointFeature.dbf"));
    points->AddFeature(Point(3001, at, 0));
    ASSERT_TRUE(points->WriteMostRecentFeature());
    field.Close();
    OpenWithOrigin(field);
    // Only the hidden point was written to the new files. The old one was still in memory then,
    // but the close did not store it again.
    ASSERT_EQ(1, points->GetNumFeatures());
    EXPECT_EQ(0, static_cast<const CPointFeature*>(points->GetFeature(0))->IsVisible());
}

// Follows two areas through a write and a reload: loading closes an open ring, drops points that
// add nothing to the shape, sets the extent and adds up the unproductive area.
TEST_F(FeatureSetTest, ALoadedOutlineIsClosedThinnedAndCountsItsUnproductiveArea)
{
    CField field;
    OpenWithOrigin(field);
    CAreaFeatureSet* areas = field.GetAreaFeatureSet();
    // four corners, not closed; a pond is not productive
    areas->AddFeature(Poly<CAreaFeature>(2001, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
    ASSERT_TRUE(areas->WriteMostRecentFeature());
    EXPECT_FALSE(areas->GetFeature(0)->Contains(Local(50, 25))) << "an open outline holds nothing";
    // a productive area whose outline has points on its edges to thin out
    areas->AddFeature(
        Poly<CAreaFeature>(2002, {{200, 0}, {250, 0.001}, {300, 0}, {300, 50}, {200, 50}, {200, 0}}));
    EXPECT_FALSE(areas->GetFeature(1)->Contains(Local(250, 25))) << "no extent before the write";
    ASSERT_TRUE(areas->WriteMostRecentFeature());
    // The write itself computed the extent, so an area can be tested as soon as it is stored,
    // without a reload.
    EXPECT_TRUE(areas->GetFeature(1)->Contains(Local(250, 25))) << "a written area has its extent";
    if (HaveTool("ogrinfo")) {
        std::vector<Shape> shapes;
        ASSERT_TRUE(OgrInfo(FieldFile("AreaFeature.shp"), shapes));
        EXPECT_EQ(2u, shapes.size());
    }
    field.Close();

    OpenWithOrigin(field);
    ASSERT_EQ(2, areas->GetNumFeatures());
    const CFeature* pond = areas->GetFeature(0);
    // Four corners were stored and loading added the first one again at the end. The log line
    // counts the 4 points before that closing point.
    ASSERT_EQ(5, pond->GetNumPoints());
    EXPECT_TRUE(pond->GetPoint(0).IsNear(pond->GetPoint(4), 0.05));
    EXPECT_NE(std::string::npos, Log().find("Loaded Area Feature with 4 points"));
    EXPECT_TRUE(pond->IsSaved());
    EXPECT_TRUE(pond->Contains(Local(99, 49)));
    EXPECT_FALSE(pond->Contains(Local(101, 25)));
    const CFeature* crop = areas->GetFeature(1);
    // Six points were written. The one at (250, 0.001) lies a millimetre off the straight edge
    // from 200 to 300 and is dropped, which leaves 5.
    EXPECT_EQ(5, crop->GetNumPoints()) << "the point on the south edge is thinned out";
    // Both areas measure 100 by 50 metres, so counting the crop as well would give 10000.
    EXPECT_NEAR(5000.0, field.GetFeatureAreaTotal(), 1.0) << "only the pond counts";
}

TEST_F(FeatureSetTest, AWriteToAGroupThatCannotOpenFailsAndIsRetriedAtClose)
{
    CField field;
    // The helper is not used because this test needs a field without an origin.
    ASSERT_TRUE(field.Open("C", "F", "North", "Spring"));
    CPosition origin;
    ASSERT_FALSE(field.GetFieldOrigin(origin));
    CPosition at;
    at.SetLLA(kOriginLat, kOriginLon, kOriginAlt, true);

    Platform::Card::SetWritable(false);
    CPointFeatureSet* points = field.GetPointFeatureSet();
    points->AddFeature(Point(3001, at));
    EXPECT_FALSE(points->WriteMostRecentFeature());
    EXPECT_FALSE(points->GetFeature(0)->IsSaved());
    // The failed point stays in the set and is counted as pending, which is how the close finds it
    // again.
    EXPECT_EQ(1, points->GetPendingCount());
    EXPECT_FALSE(field.GetFieldOrigin(origin)) << "no origin from a feature that was not stored";
    EXPECT_NE(std::string::npos, Log().find("OPEN PointFeature SHAPEFILE GROUP"));
    CLineFeatureSet* lines = field.GetLineFeatureSet();
    lines->AddFeature(Poly<CLineFeature>(1001, {{0, 0}, {10, 10}}));
    EXPECT_FALSE(lines->WriteMostRecentFeature());
    // A line has no second chance until the close either, and its false saved flag is what still
    // marks it as unwritten.
    EXPECT_FALSE(lines->GetFeature(0)->IsSaved());
    // a newer point is stored at once; the pending one waits for the close
    Platform::Card::SetWritable(true);
    points->AddFeature(Point(3002, Local(5, 5)));
    EXPECT_TRUE(points->WriteMostRecentFeature());
    // A successful write stores only the newest feature and does not take the pending one along.
    EXPECT_EQ(1, points->GetPendingCount());
    field.Close();

    CPointFeatureDbfFile table;
    ASSERT_TRUE(table.Open(FieldFile("PointFeature.dbf"), CDbfFile::eRead));
    ASSERT_EQ(2, table.GetRecordCount());
    int id = 0;
    // The file order shows the retry: 3002 was stored at once as record 0, and 3001 followed at
    // the close as record 1.
    ASSERT_TRUE(table.ReadRecord(1) && table.GetId(id));
    EXPECT_EQ(3001, id);
    table.Close();
    if (HaveTool("shpdump")) {
        EXPECT_EQ(2, ShapeCount(FieldFile("PointFeature.shp")));
        EXPECT_EQ(1, ShapeCount(FieldFile("LineFeature.shp")));
    }
}

TEST_F(FeatureSetTest, ALoadStopsWhenTheProgramSaysSo)
{
    CField field;
    OpenWithOrigin(field);
    for (int i = 0; i < 3; ++i) {
        field.GetPointFeatureSet()->AddFeature(Point(3001, Local(i, i)));
        ASSERT_TRUE(field.GetPointFeatureSet()->WriteMostRecentFeature());
    }
    field.Close();
    int asked = 0;
    // Answers yes twice and then no, so two of the three points load. It refers to the local
    // counter and must be removed before that goes out of scope.
    CFeatureSet::SetKeepLoadingQuery([&asked] { return ++asked <= 2; });
    // The helper requires the open to succeed, so a load that is cut short does not make the open
    // fail.
    OpenWithOrigin(field);
    EXPECT_EQ(2, field.GetPointFeatureSet()->GetNumFeatures());
    CFeatureSet::SetKeepLoadingQuery(nullptr);
    EXPECT_TRUE(field.LoadFeatures());
    // The result is 3 and not 5, so loading again replaces the two features already there.
    EXPECT_EQ(3, field.GetPointFeatureSet()->GetNumFeatures());
}

// One thread walks the sets while the main thread opens and closes the field. Under the lock a
// walk may find the sets empty, partly filled or full, but no feature that is half built.
TEST_F(FeatureSetTest, WalksUnderTheFeatureLockRaceOpensAndCloses)
{
    CField field;
    OpenWithOrigin(field);
    for (int i = 0; i < 100; ++i) {
        field.GetPointFeatureSet()->AddFeature(Point(3001, Local(i, 0)));
        ASSERT_TRUE(field.GetPointFeatureSet()->WriteMostRecentFeature());
    }
    field.GetAreaFeatureSet()->AddFeature(Poly<CAreaFeature>(2001, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
    ASSERT_TRUE(field.GetAreaFeatureSet()->WriteMostRecentFeature());
    // The close comes before the walker starts. The pond as added is an open ring that contains
    // nothing and would be counted as bad, while the one loaded from the card is closed.
    field.Close();

    std::atomic<bool> stop{false};
    std::atomic<int> walks{0};
    std::atomic<int> bad{0};
    // Built before the thread starts, so the walker only reads it.
    const CPosition probe = Local(50, 25);
    std::thread walker([&] {
        while (!stop.load()) {
            {
                // Held for the whole walk, because an open or close can delete the features behind
                // the pointers once it is released. The inner block ends before the walk is
                // counted, which gives the main thread its turn.
                std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
                CPointFeatureSet* points = field.GetPointFeatureSet();
                for (int i = 0; i < points->GetNumFeatures(); ++i) {
                    const CFeature* f = points->GetFeature(i);
                    // Problems are only counted in this thread and are judged on the main thread
                    // after the join.
                    if (!f || f->GetNumPoints() != 1 || f->GetIdOrUnset() != 3001)
                        ++bad;
                }
                CAreaFeatureSet* areas = field.GetAreaFeatureSet();
                for (int i = 0; i < areas->GetNumFeatures(); ++i) {
                    // An area that can be seen must already be closed and have its extent,
                    // otherwise it would not contain the probe.
                    if (!areas->GetFeature(i)->Contains(probe))
                        ++bad;
                }
            }
            ++walks;
        }
    });
    for (int i = 0; i < 10; ++i) {
        OpenWithOrigin(field);
        field.Close();
    }
    // The ten rounds may be over before the walker has finished once. Waiting for a full walk
    // keeps the test from passing without having looked at anything.
    while (walks.load() == 0)
        std::this_thread::yield();
    stop.store(true);
    // The join must be reached on all paths, since destroying a running thread ends the program.
    // No fatal assertion stands directly between its start and this point.
    walker.join();
    EXPECT_EQ(0, bad.load());
}

} // namespace

namespace {

TEST_F(FeatureSetTest, TablesAndShapesOfDifferentLengthsLoadWhatBothHold)
{
    CField field;
    OpenWithOrigin(field);
    CPointFeatureSet* points = field.GetPointFeatureSet();
    for (int i = 0; i < 3; ++i) {
        points->AddFeature(Point(3001, Local(i, 0)));
        ASSERT_TRUE(points->WriteMostRecentFeature());
    }
    // Empties the set in memory only, so that the counts below come from Load alone.
    points->DeleteAll();
    const QString shp = FieldFile("PointFeature.shp");
    // The original bytes are kept so that the later cases can start from whole files again.
    const std::string shpBytes = Read(shp.toStdString());
    const std::string dbfBytes = Read(FieldFile("PointFeature.dbf").toStdString());
    {
        // two table records for three shapes: two features, and true
        CPointFeatureDbfFile table;
        ASSERT_TRUE(table.Open(FieldFile("PointFeature.dbf"), CDbfFile::eRead | CDbfFile::eWrite));
        ASSERT_TRUE(table.TruncateRecords(2));
        table.Close();
    }
    EXPECT_TRUE(points->Load(shp));
    EXPECT_EQ(2, points->GetNumFeatures());
    points->DeleteAll();

    // three records, the last shape cut off: false, the first two kept
    Write(FieldFile("PointFeature.dbf").toStdString(), dbfBytes);
    // A point record in a shapefile takes 28 bytes: an 8 byte header, a 4 byte type and two 8 byte
    // ordinates. Cutting that much removes exactly the third shape, while the table and the index
    // still list three.
    Write(shp.toStdString(), shpBytes.substr(0, shpBytes.size() - 28));
    EXPECT_FALSE(points->Load(shp));
    EXPECT_EQ(2, points->GetNumFeatures());
    points->DeleteAll();

    // a missing table: nothing, and whether the .shp header could be read
    QFile::remove(FieldFile("PointFeature.dbf"));
    Write(shp.toStdString(), shpBytes);
    // True although nothing was loaded: the shapefile header is readable and only the table is
    // gone. The missing shapefile further down gives false.
    EXPECT_TRUE(points->Load(shp));
    EXPECT_EQ(0, points->GetNumFeatures());
    EXPECT_FALSE(points->Load(FieldFile("None.shp")));
}

} // namespace

// Every shapefile set a field's writers create names its coordinate system
// (longitude and latitude on WGS 84) in a ".prj" beside it: the stored
// guidance lines, the boundaries and the point, line and area features, as
// GDAL reads them where it is installed.
TEST_F(FeatureSetTest, EverySetAFieldWritesNamesItsCoordinateSystem)
{
    CField field;
    OpenWithOrigin(field);
    SSwathLine line;
    line.lineData = {Local(0, 0), Local(0, 50)};
    QString lineName;
    ASSERT_TRUE(field.StoreSwath(line, lineName, false, 0));
    SFieldBoundary boundary;
    // The first point is repeated at the end, so the boundary is handed over as a closed ring.
    boundary.m_points = {Local(0, 0), Local(0, 40), Local(40, 40), Local(0, 0)};
    ASSERT_TRUE(field.StoreBoundary(boundary, "North"));
    field.GetPointFeatureSet()->AddFeature(Point(3001, Local(1, 1)));
    ASSERT_TRUE(field.GetPointFeatureSet()->WriteMostRecentFeature());
    field.GetLineFeatureSet()->AddFeature(Poly<CLineFeature>(1001, {{0, 0}, {30, 40}}));
    ASSERT_TRUE(field.GetLineFeatureSet()->WriteMostRecentFeature());
    field.GetAreaFeatureSet()->AddFeature(Poly<CAreaFeature>(2001, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
    ASSERT_TRUE(field.GetAreaFeatureSet()->WriteMostRecentFeature());
    field.Close();

    const QStringList sets = QDir(FieldFile("")).entryList({"*.shp"}, QDir::Files, QDir::Name);
    // The list is compared whole and in name order, so a set that is missing fails the test just
    // as an unexpected one does.
    EXPECT_EQ((QStringList{"AreaFeature.shp", "Boundary.shp", "LineFeature.shp", "PointFeature.shp", "Swaths.shp"}),
              sets);
    bool oracle = true;
    for (const QString& set : sets) {
        SCOPED_TRACE(set.toStdString());
        const QString shp = FieldFile(set.toLatin1().constData());
        QString prj = shp;
        prj.replace(".shp", ".prj");
        const std::string text = Read(prj.toStdString());
        // The text must begin with the geographic system itself. A projected one would have it
        // nested further in.
        EXPECT_EQ(0u, text.find("GEOGCS[")) << text;
        EXPECT_NE(std::string::npos, text.find("WGS_1984")) << text;
        QString srs;
        if (!OgrLayerSrs(shp, srs)) {
            // Without GDAL only the read-back is left out. The loop goes on, so the text of the
            // remaining .prj files is still checked.
            oracle = false;
            continue;
        }
        EXPECT_TRUE(IsWgs84LongitudeLatitude(srs)) << srs.toStdString();
    }
    // A note and not a skip, because the checks on the files' text have run and their result
    // should stand.
    if (!oracle)
        std::fprintf(stderr, "ogrinfo (gdal-bin) not installed: the sets' systems are not read back by GDAL\n");
}
