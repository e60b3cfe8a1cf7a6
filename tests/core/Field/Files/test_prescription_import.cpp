// Choosing and importing prescriptions: duplicates and nesting of the
// imported polygons, the offer of the card's files near the field, the size
// warning, the origin a new field takes from its prescription, the import of
// several files and the result log lines.

#include "PrescriptionTestSupport.h"
#include "TempRoot.h"

#include "core/Field/Files/CardReady.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the prescription store from raw polygons and from files written to a temporary card
// folder, and checks what it keeps, offers, warns about and logs. The fixture stands in for the
// user and the surrounding program: a chooser callback records the names offered and answers with
// the file a test picked, and an information callback collects messages. These callbacks and the
// local origin are global, so SetUp installs or clears them and TearDown resets them. Several
// tests clear the origin again midway, because the same import behaves differently with and
// without one.
const double kLat = -33.5;
const double kLon = 147.2;
// Metres to degrees of latitude, near enough for offsets of a few hundred
// metres.
const double kDegreesPerMetre = 1.0 / 110900.0;

// The corner is the north-west one, and cells are 10 m wide. As the cells share one value, each
// row merges into a single polygon, so the polygon count after an import equals the number of
// rows.
std::string Grid(double lat, double lon, int cols, int rows, const std::string& cell = "5")
{
    char header[200];
    // Nine decimals of a degree are about 0.1 mm, so the corner loses nothing that matters to the
    // distances tested here.
    std::snprintf(header, sizeof(header),
                  "ncols %d\nnrows %d\nxllcorner %.9f\nyllcorner %.9f\ncellsize 10\nnodata_value -9999\n", cols, rows,
                  lon, lat);
    std::string text = header;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            text += (c ? " " : "") + cell;
        text += "\n";
    }
    return text;
}

// A test sets chosen and columns, calls the store, and then reads offered, informed and the log.
// Leaving chosen empty plays a user who backs out of the selection.
class PrescriptionImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An origin left by another test would count as that of the present field and change which
        // files are offered.
        FPL_ltp_clear_origin();
        FieldFiles::SetCardReadyQuery([] { return true; });
        folder = QString::fromStdString(root.path("/mnt/cardext/Tillnav/Prescriptions/"));
        QDir().mkpath(folder);
        SPrescriptionServices services;
        services.information = [this](const QString& text) { informed << text; };
        SetPrescriptionServices(services);
        CPrescriptionStore::SetPrescriptionChooser([this](const QStringList& names, SPrescriptionChoice& choice) {
            // The names are recorded before the decision, so a test can check the offer even if
            // nothing is imported.
            offered = names;
            // Returning false ends the selection without an import; the test of the files near the
            // field relies on this.
            if (chosen.isEmpty())
                return false;
            choice.m_FileName = chosen;
            choice.m_Columns = columns;
            choice.m_LeadTime = 0.0;
            return true;
        });
    }
    void TearDown() override
    {
        // The chooser and the information callback capture this fixture, so they must be removed
        // before it is destroyed; a later call would otherwise use a dead object.
        CPrescriptionStore::SetPrescriptionChooser(nullptr);
        SetPrescriptionServices(SPrescriptionServices());
        FieldFiles::SetCardReadyQuery(nullptr);
        FPL_ltp_clear_origin();
    }
    void Put(const QString& name, const std::string& text) { WriteText(folder + name, text); }
    // Adds to whatever the store already holds, so a test that calls it repeatedly has to clear
    // the store in between. It returns void because ASSERT_TRUE can only be used in a function
    // without a result.
    void Organize(std::initializer_list<SPrescriptionTraitsPtr> polygons)
    {
        for (const auto& p : polygons)
            store.AddImportPolygon(p);
        ASSERT_TRUE(store.Organize());
    }

    LoggedTempRoot root;
    QString folder;
    CPrescriptionStore store;
    QStringList offered;
    QStringList informed;
    QString chosen;
    QStringList columns = QStringList() << "Prescription";
};

TEST_F(PrescriptionImportTest, IdenticalPolygonsAreImportedOnce)
{
    // The log lines give centres as latitude and longitude, which need an origin. The centre of
    // the first square is 5 m north of it, at about -33.49995, hence the "-33.49" searched for
    // below.
    FPL_ltp_set_origin({kLat, kLon, 0.0});
    // The first and third polygons have the same shape but different rates, 3 and 4. The shape
    // alone decides that they are duplicates, and the one added first stays.
    Organize({Polygon(Rect(0, 0, 10, 10), {3.0f}), Polygon(Rect(20, 0, 30, 10), {8.0f}),
              Polygon(Rect(0, 0, 10, 10), {4.0f})});
    ASSERT_EQ(store.GetPolygonCount(), 2u);
    const std::string log = root.logText();
    EXPECT_NE(log.find("Duplicate prescription polygon (kept 1st) ==> Rate:   3.00 - Center at: LLA: -33.49"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Duplicate prescription polygon (discarded 2nd) ==> Rate:   4.00 - Center at: LLA: -33.49"),
              std::string::npos);
}

TEST_F(PrescriptionImportTest, EqualShapesApartAreBothKept)
{
    // A shift of 0.9 m still counts as the same polygon, while 1.5 m makes two. The squares
    // overlap by 8.5 m in that last case, so overlap alone does not make a duplicate.
    struct Case { double shift; unsigned kept; } cases[] = {{1.5, 2}, {0.9, 1}, {0.0, 1}};
    for (const Case& c : cases) {
        store.Clear();
        Organize({Polygon(Rect(0, 0, 10, 10), {1.0f}), Polygon(Rect(c.shift, 0, 10 + c.shift, 10), {2.0f})});
        EXPECT_EQ(store.GetPolygonCount(), c.kept) << c.shift;
    }
    // The same ring started at another corner is the same ring.
    store.Clear();
    Organize({Polygon(Rect(0, 0, 10, 10), {1.0f}),
              Polygon({{10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {2.0f})});
    EXPECT_EQ(store.GetPolygonCount(), 1u);
}

TEST_F(PrescriptionImportTest, PolygonsNestByTheirInteriorPoint)
{
    // Two large zones with a gap, a small one inside the first, one across
    // the gap overlapping both, and a narrow hooked ring whose point midway
    // between its vertices lies outside it.
    Organize({Polygon(Rect(0, 0, 40, 50), {1.0f}), Polygon(Rect(60, 0, 100, 50), {2.0f}),
              Polygon(Rect(10, 10, 20, 20), {3.0f}), Polygon(Rect(30, 10, 70, 40), {4.0f})});
    ASSERT_EQ(store.GetPolygonCount(), 4u);
    // Organize reorders the polygons, so their indexes cannot be known from the order of adding.
    // The rates differ within each set and serve as names; -1 means that no polygon has the rate.
    auto find = [this](float rate) {
        for (int i = 0; i < store.GetCount(); ++i) {
            if (store.GetPolygon(i)->m_Rates[0] == rate)
                return i;
        }
        return -1;
    };
    EXPECT_EQ(store.GetPolygon(find(3.0f))->m_ParentIndex, find(1.0f));
    // This zone spans 30 to 70 m east and its middle, at 50 m, lies in the gap between 40 and 60,
    // so neither large zone can claim it.
    EXPECT_EQ(store.GetPolygon(find(4.0f))->m_ParentIndex, -1) << "overlaps both, inside neither";
    EXPECT_EQ(store.GetPolygon(find(1.0f))->m_Children, std::vector<int32_t>{find(3.0f)});
    // Largest first.
    for (int i = 1; i < store.GetCount(); ++i) {
        double a0, p0, a1, p1;
        CPrescriptionStore::RingAreaAndPerimeter(*store.GetPolygon(i - 1)->m_pPoints, a0, p0);
        CPrescriptionStore::RingAreaAndPerimeter(*store.GetPolygon(i)->m_pPoints, a1, p1);
        // The two large zones both measure 2000 square metres, so neighbours in the order may be
        // equal and a strict comparison would fail.
        EXPECT_GE(a0, a1);
    }
    // A U-shaped ring: the midpoints between its first vertex and the
    // others all fall in the notch or on the boundary.
    store.Clear();
    // The base is just 2 m high and the two arms are 10 m wide, which leaves a notch from 10 to 20
    // m east. The middle of the bounding box, at 15 m east and 15 m north, falls in that notch, so
    // a point picked from the box alone would lie outside the ring.
    const ENUPointVector hook = {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {20, 30, 0}, {20, 2, 0}, {10, 2, 0},
                                 {10, 30, 0}, {0, 30, 0}, {0, 0, 0}};
    const ENUPoint q = CPrescriptionStore::GetInteriorPoint(hook);
    EXPECT_TRUE(CPrescriptionStore::IsPointInPolygon(q, hook)) << q.east << ", " << q.north;
    // The second rectangle lies entirely in the notch. It is within the hook's bounding box but
    // not within its ring, so a test of boxes alone would choose the wrong parent.
    Organize({Polygon(Rect(-10, -10, 40, 40), {1.0f}), Polygon(Rect(12, 5, 18, 28), {2.0f}), Polygon(hook, {3.0f})});
    EXPECT_EQ(store.GetPolygon(find(3.0f))->m_ParentIndex, find(1.0f));
    EXPECT_EQ(store.GetPolygon(find(2.0f))->m_ParentIndex, find(1.0f)) << "in the notch, not in the hook";
    store.Clear();
    EXPECT_TRUE(store.Organize()) << "nothing to organise";
    EXPECT_EQ(store.GetPolygonCount(), 0u);
}

TEST_F(PrescriptionImportTest, FilesNearTheFieldAreOffered)
{
    // Grids reach south from their corner. The one placed 120 m north covers 110 to 120 m, which
    // is 60 m past a field ending at 50 m; the one at 200 m starts 140 m past it. The far grid is
    // 0.1 degrees away, about 11 km.
    Put("near.gdx", Grid(kLat, kLon, 2, 2));
    Put("far.gdx", Grid(kLat + 0.1, kLon, 2, 2));
    Put("within.gdx", Grid(kLat + 120 * kDegreesPerMetre, kLon, 1, 1));  // 60 m beyond the field
    Put("beyond.gdx", Grid(kLat + 200 * kDegreesPerMetre, kLon, 1, 1)); // 140 m beyond
    Put("broken.gdx", "ncols 3\n");
    SPrescriptionFieldAccess field;
    // No origin, no vehicle position: every file that reads.
    store.SelectAndImport(field);
    // Sorted because the test is about which files are offered, not about their order.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"beyond.gdx", "far.gdx", "near.gdx", "within.gdx"}));
    // An unreadable file is left out of the offer and logged; it does not stop the others from
    // being listed.
    EXPECT_NE(root.logText().find("Error reading prescription file \"broken.gdx\": Required header items missing"),
              std::string::npos);

    // A field with an origin and ground from 0 to 50 m.
    FPL_ltp_set_origin({kLat, kLon, 0.0});
    field.m_bHasOrigin = true;
    field.m_Extent = CRectExtent(0.0, 0.0, 50.0, 50.0);
    // The same field is used three times. If a selection widened the caller's extent by its search
    // margin, the margin would add up from round to round and beyond.gdx would eventually be
    // offered.
    for (int round = 0; round < 3; ++round) {
        offered.clear();
        store.SelectAndImport(field);
        offered.sort();
        EXPECT_EQ(offered, (QStringList{"near.gdx", "within.gdx"})) << "round " << round;
    }
    EXPECT_EQ(field.m_Extent.GetMaxNorth(), 50.0);

    // A new field without an origin, the vehicle 160 m north of the first: the files
    // within 100 m of the vehicle.
    FPL_ltp_clear_origin();
    // Starting from the services in force keeps the fixture's information callback; a fresh
    // structure would drop it.
    SPrescriptionServices services = GetPrescriptionServices();
    services.lastVehiclePosition = [](LLAPoint& p) {
        // From 160 m north the grid covering 110 to 120 m is about 40 m away and the one covering
        // 190 to 200 m about 30 m. The grid at the old corner is some 160 m away and drops out.
        p = {kLat + 160 * kDegreesPerMetre, kLon + 0.0001, 0.0};
        return true;
    };
    SetPrescriptionServices(services);
    field = SPrescriptionFieldAccess();
    offered.clear();
    store.SelectAndImport(field);
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"beyond.gdx", "within.gdx"}));
}

TEST_F(PrescriptionImportTest, AChosenFileIsImportedAndGivesANewFieldItsOrigin)
{
    Put("zones.gdx", Grid(kLat, kLon, 4, 3, "7.5"));
    chosen = "zones.gdx";
    columns = QStringList() << "Prescription" << PrescriptionNoneText();
    SPrescriptionFieldAccess field;
    CPosition recorded;
    // The callback receives the origin chosen for a new field. Copying it into a local variable
    // lets the test compare it with the centre of the grid.
    field.recordOrigin = [&recorded](const CPosition& origin) {
        recorded = origin;
        return true;
    };
    store.SelectAndImport(field);
    EXPECT_TRUE(store.IsImported());
    // One polygon for each of the three rows, as the four cells of a row are equal.
    EXPECT_EQ(store.GetPolygonCount(), 3u);
    EXPECT_TRUE(store.HasPrescription(0));
    // A channel set to the "none" text has no prescription even though the map itself is imported.
    EXPECT_FALSE(store.HasPrescription(1));
    ASSERT_FALSE(recorded.IsNull());
    // The centre of the grid: 20 m east and 15 m south of its corner.
    EXPECT_NEAR(recorded.GetLLA().latitude, kLat - 15 * kDegreesPerMetre, 2e-6);
    EXPECT_GT(recorded.GetLLA().longitude, kLon);
    EXPECT_TRUE(informed.isEmpty());
    EXPECT_NE(root.logText().find("Prescription Import Success = "), std::string::npos);

    // The next import replaces the map; a failed one leaves the store empty.
    Put("zones.gdx", Grid(kLat, kLon, 2, 1, "3"));
    store.SelectAndImport(field);
    EXPECT_EQ(store.GetPolygonCount(), 1u);
    // The header announces one row and the text has two. The first row is valid, yet nothing of
    // it, nor of the map imported before, may remain in the store.
    Put("zones.gdx", Grid(kLat, kLon, 2, 1, "3") + "3 3\n");
    store.SelectAndImport(field);
    EXPECT_EQ(store.GetPolygonCount(), 0u);
    EXPECT_FALSE(store.IsImported());
    EXPECT_FALSE(store.HasPrescription(0));
    EXPECT_NE(root.logText().find("Error reading prescription file \"zones.gdx\": Row or col mismatch"),
              std::string::npos);
}

TEST_F(PrescriptionImportTest, LargeFilesAreWarnedAbout)
{
    // The warning depends on the number of cells, not of polygons: a row of 2001 equal cells
    // becomes a single polygon and still warns, while exactly 2000 cells do not.
    struct Case { const char* name; int cols; bool warned; } grids[] = {{"a.gdx", 2001, true}, {"b.gdx", 2000, false}};
    for (const Case& c : grids) {
        Put(c.name, Grid(kLat, kLon, c.cols, 1));
        chosen = c.name;
        informed.clear();
        store.Clear();
        // The import of the previous file may have set an origin. Clearing it makes each file the
        // start of a new field again.
        FPL_ltp_clear_origin();
        store.SelectAndImport(SPrescriptionFieldAccess());
        EXPECT_EQ(!informed.isEmpty(), c.warned) << c.name;
        if (c.warned) {
            EXPECT_EQ(informed.first(), "The prescription being loaded is large or complex and will degrade "
                                        "performance.\nThe use of larger cells or a region-based prescription may "
                                        "give better results.");
        }
        // The message is information only; the import goes ahead with or without it.
        EXPECT_TRUE(store.IsImported());
    }
    // For shapefiles the number of shapes counts, and 1500 is the largest number that gives no
    // warning.
    for (int shapes : {1501, 1500}) {
        std::vector<std::string> features;
        // The squares stand in rows of 50, so shape 73 is in column 23 of row 1. Their centres are
        // 0.0002 degrees apart and their sides 0.00016 long. They neither touch nor coincide, so
        // none is dropped as a duplicate and the polygon count equals the shape count.
        for (int i = 0; i < shapes; ++i)
            features.push_back(PolygonFeature({Square(kLon + (i % 50) * 0.0002, kLat + (i / 50) * 0.0002, 0.00008)},
                                              "\"rate\":" + std::to_string(i % 7)));
        const QString name = QString("rx%1.shp").arg(shapes);
        if (!MakeShapefile(folder + name, QString::fromStdString(root.dir()) + "/rx.geojson", FeatureCollection(features)))
            GTEST_SKIP() << "ogr2ogr is not installed";
        QFile::remove(folder + QString("rx%1.prj").arg(shapes));
        chosen = name;
        // The attribute is written as "rate"; the column is found regardless of case.
        columns = QStringList() << "RATE";
        informed.clear();
        FPL_ltp_clear_origin();
        store.SelectAndImport(SPrescriptionFieldAccess());
        EXPECT_EQ(!informed.isEmpty(), shapes > 1500) << shapes;
        EXPECT_EQ(store.GetPolygonCount(), static_cast<unsigned>(shapes));
        QFile::remove(folder + name);
    }
}

TEST_F(PrescriptionImportTest, ImportSetsAndResultLines)
{
    FPL_ltp_set_origin({kLat, kLon, 0.0});
    Put("a.gdx", Grid(kLat, kLon, 2, 2, "4"));
    Put("b.gdx", Grid(kLat + 0.001, kLon, 1, 1, "9"));
    // There is one list of columns per file, in the order of the files.
    const std::vector<QStringList> lists = {QStringList() << "Prescription", QStringList() << "Prescription"};
    EXPECT_TRUE(store.ImportAll(QStringList() << folder + "a.gdx" << folder + "b.gdx", lists));
    // The first grid has two rows and the second one, which makes three polygons together in one
    // store.
    EXPECT_EQ(store.GetPolygonCount(), 3u);
    EXPECT_FALSE(store.GetExtent().IsNull());
    // The corner of b.gdx is 0.001 degrees north of the origin, about 111 m, and is the northern
    // edge of the combined extent.
    EXPECT_NEAR(store.GetExtent().GetMaxNorth(), 111.0, 2.0);

    CPrescriptionImportSet set(QStringList() << folder + "a.gdx" << folder + "design.gps");
    CRectExtent extent(1);
    // A design grid is not a prescription. GetFileType knows the ending .gps, but the import set
    // refuses it, even with a readable file ahead of it in the list.
    EXPECT_EQ(set.Import(store, lists, nullptr, extent), eImportInternalError);
    EXPECT_NE(root.logText().find("Unknown prescription file type: " + (folder + "design.gps").toStdString()),
              std::string::npos);
    EXPECT_FALSE(store.ImportAll(QStringList() << folder + "notes.txt", lists));
    // The three polygons imported above are gone: a failed import does not leave the previous map
    // in place.
    EXPECT_EQ(store.GetPolygonCount(), 0u);

    // The log shows the bare file name with its case kept, whether the path uses slashes or
    // backslashes. The ending selects the wording, "design file" for .gps and "prescription file"
    // for the others, and the code selects the message. The 1500 passed as the time is in
    // milliseconds and is printed as 1.50s.
    struct Case { const char* path; int code; const char* line; } cases[] = {
        {"/a/b/zones.gdx", 0, "Import of prescription file \"zones.gdx\" successful. Time taken: 1.50s"},
        {"C:\\rx\\field.SHP", 1, "Import of prescription file \"field.SHP\" aborted by user"},
        {"/d/level.gps", 24, "Error reading design file \"level.gps\": The file does not contain a design grid"},
        {"x.gdx", 19, "Error reading prescription file \"x.gdx\": Error in GDX header"},
    };
    for (const Case& c : cases) {
        // The code comes back unchanged, so a caller can report a result and return it in one
        // step.
        EXPECT_EQ(ReportImportResult(c.path, c.code, 1500), c.code);
        EXPECT_NE(root.logText().find(c.line), std::string::npos) << c.line;
    }
    EXPECT_EQ(GetFileType("a/B.SHP"), 1);
    EXPECT_EQ(GetFileType("b.Gdx"), 2);
    EXPECT_EQ(GetFileType("c.gps"), 3);
    // The last ending decides: a shapefile name followed by .bak is of no known type.
    EXPECT_EQ(GetFileType("d.shp.bak"), 0);
    EXPECT_STREQ(ImportResultMessage(25), "num_points does not match calculated grid size");
    // A code without a message of its own falls back to the internal error text.
    EXPECT_STREQ(ImportResultMessage(99), "Internal error");
}

} // namespace
