// Shapefile prescriptions: the attribute table beside the shapes, rate
// columns by name, holes nested under their outer ring, refused shape types
// and boxes; and the rates of the shared rate-zone files against the zones
// an independent geometry library finds around random points.

#include "PrescriptionTestSupport.h"
#include "TempRoot.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PrescriptionImporterSHP.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <random>

namespace {

// Makes shapefiles with ogr2ogr, imports them and checks rates, nesting, refusals and extents. The
// flow is text to shapefile, shapefile to import list, and then, where nesting or rates at a
// position matter, Organize and ApplyRateChoice before GetPrescriptionRate. The local origin is
// set before the polygons are imported, because they are stored in metres from it. The last test
// works on shared files, runs a Python script as a second opinion and compares thousands of random
// points. Tests are skipped when the tools or data they need are not available.
const double kLon = 147.2;
const double kLat = -33.5;

// The origin lies at the centre of most squares used here, so their rings are symmetric about east
// 0 and north 0.
class ShapefilePrescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_ltp_set_origin({kLat, kLon, 0.0});
        FieldFiles::SetCardReadyQuery([] { return true; });
        SetPrescriptionServices(SPrescriptionServices());
        dir = QString::fromStdString(root.dir()) + "/rx";
        QDir().mkpath(dir);
    }
    void TearDown() override
    {
        // The card query and the origin are global and would otherwise carry over into other
        // tests.
        FieldFiles::SetCardReadyQuery(nullptr);
        FPL_ltp_clear_origin();
    }

    // Two zones side by side, rates 40 and 55 in "rate", 7 and 8 in "seed".
    bool TwoZones(const QString& shp)
    {
        // Squares are given by their centre and half a side in degrees. With centres 0.002 apart
        // and half sides of 0.0005, a gap of 0.001 degrees remains between the zones. The result
        // is false when the file could not be made, and callers then skip or fail.
        return MakeShapefile(shp, dir + "/two.geojson",
                             FeatureCollection({PolygonFeature({Square(kLon, kLat, 0.0005)}, "\"rate\":40.0,\"seed\":7"),
                                                PolygonFeature({Square(kLon + 0.002, kLat, 0.0005)},
                                                               "\"rate\":55.0,\"seed\":8")}));
    }
    // Polygons are added to the store without emptying it first, so a test that imports twice and
    // counts clears the list in between.
    int Import(const QString& shp, const QStringList& columns)
    {
        CPrescriptionImporterSHP importer(shp);
        const int result = importer.Import(store, &columns);
        // The name is copied out because the importer ends with this function. After a failure it
        // tells which file was at fault, which may be the table rather than the shapes.
        reported = importer.GetReportedName();
        return result;
    }

    LoggedTempRoot root;
    QString dir;
    CPrescriptionStore store;
    QString reported;
};

TEST_F(ShapefilePrescriptionTest, RatesComeFromTheNamedColumns)
{
    const QString shp = dir + "/two.shp";
    if (!TwoZones(shp))
        GTEST_SKIP() << "ogr2ogr is not installed";
    // Column names match without regard to case or surrounding spaces, and the rates follow the
    // order of the list, not that of the table. The "none" entry keeps its place as channel 1 with
    // the rate -1.
    EXPECT_EQ(Import(shp, QStringList() << "RATE" << PrescriptionNoneText() << " Seed "), eImportSuccess);
    ASSERT_EQ(store.ImportPolygons().size(), 2u);
    EXPECT_EQ(store.ImportPolygons()[0]->m_Rates, (std::vector<float>{40.0f, -1.0f, 7.0f}));
    EXPECT_EQ(store.ImportPolygons()[1]->m_Rates, (std::vector<float>{55.0f, -1.0f, 8.0f}));
    // The selection form's "no column" is the empty text, in any language.
    store.ImportPolygons().clear();
    EXPECT_EQ(Import(shp, QStringList() << QString() << "RATE"), eImportSuccess);
    ASSERT_EQ(store.ImportPolygons().size(), 2u);
    EXPECT_EQ(store.ImportPolygons()[0]->m_Rates, (std::vector<float>{-1.0f, 40.0f}));
    // The ring lies around the origin, about 93 m by 111 m, in the box.
    const SPrescriptionTraits& zone = *store.ImportPolygons()[0];
    // Half a side is about 46.4 m east and 55.4 m north. These bounds demand that the whole-metre
    // box encloses the ring, and the last two that it does so with less than 2 m to spare.
    EXPECT_LE(zone.m_MinEast, -46);
    EXPECT_GE(zone.m_MaxEast, 46);
    EXPECT_LE(zone.m_MinNorth, -55);
    EXPECT_GE(zone.m_MaxNorth, 55);
    EXPECT_GT(zone.m_MinEast, -48);
    EXPECT_LT(zone.m_MaxNorth, 57);
}

TEST_F(ShapefilePrescriptionTest, TableFailures)
{
    const QString shp = dir + "/two.shp";
    if (!TwoZones(shp))
        GTEST_SKIP() << "ogr2ogr is not installed";
    // The shapes themselves are readable here; the reported name points to the .dbf, where the
    // column was looked for.
    EXPECT_EQ(Import(shp, QStringList() << "yield"), eImportRateColumnNotFound);
    EXPECT_TRUE(reported.endsWith("two.dbf"));
    store.ImportPolygons().clear();

    // A table one record short of the shapes.
    const QString one = dir + "/one.shp";
    ASSERT_TRUE(MakeShapefile(one, dir + "/one.geojson",
                              FeatureCollection({PolygonFeature({Square(kLon, kLat, 0.0005)}, "\"rate\":1.0,\"seed\":1")})));
    // The table must go before the copy below, since QFile::copy does not overwrite an existing
    // file. In between, the state without a table is tested as well.
    ASSERT_TRUE(QFile::remove(dir + "/two.dbf"));
    EXPECT_EQ(Import(shp, QStringList() << "rate"), eImportFileNotFound) << "no table";
    EXPECT_TRUE(reported.endsWith("two.dbf"));
    ASSERT_TRUE(QFile::copy(dir + "/one.dbf", dir + "/two.dbf"));
    // The table now has one record for two shapes. Rates go to shapes by position, so a differing
    // count refuses the whole file instead of leaving a shape without a rate.
    EXPECT_EQ(Import(shp, QStringList() << "rate"), eImportDbfMismatch);
    EXPECT_TRUE(store.ImportPolygons().empty());
    // A second attempt gives the same code, so the first failure leaves nothing behind that
    // changes the outcome.
    EXPECT_EQ(Import(shp, QStringList() << "rate"), eImportDbfMismatch);
    const QStringList* none = nullptr;
    CPrescriptionImporterSHP importer(shp);
    // A null list of columns is an internal error, unlike a list whose name is not found.
    EXPECT_EQ(importer.Import(store, none), eImportInternalError);
}

TEST_F(ShapefilePrescriptionTest, AHoleBecomesAChildWithTheSameRates)
{
    const QString shp = dir + "/hole.shp";
    // An outer ring with a hole, and a small zone of its own inside the hole.
    if (!MakeShapefile(shp, dir + "/hole.geojson",
                       FeatureCollection({PolygonFeature({Square(kLon, kLat, 0.001), Square(kLon, kLat, 0.0004)},
                                                         "\"rate\":30.0"),
                                          PolygonFeature({Square(kLon, kLat, 0.0001)}, "\"rate\":90.0")})))
        GTEST_SKIP() << "ogr2ogr is not installed";
    ASSERT_EQ(Import(shp, QStringList() << "rate"), eImportSuccess);
    // Two features give three polygons: the outer ring, its hole and the small zone.
    ASSERT_EQ(store.ImportPolygons().size(), 3u);
    // The hole is stored as a polygon of its own with the rate of its shape, so it does not cut
    // the rate away.
    EXPECT_EQ(store.ImportPolygons()[0]->m_Rates, store.ImportPolygons()[1]->m_Rates);
    ASSERT_TRUE(store.Organize());
    ASSERT_EQ(store.GetPolygonCount(), 3u);
    // Organize sorts by area, largest first. With half sides of 0.001, 0.0004 and 0.0001 degrees,
    // the outer ring gets index 0, the hole 1 and the small zone 2.
    const auto outer = store.GetPolygon(0);
    const auto hole = store.GetPolygon(1);
    const auto inner = store.GetPolygon(2);
    EXPECT_EQ(outer->m_ParentIndex, -1);
    EXPECT_EQ(hole->m_ParentIndex, 0);
    EXPECT_EQ(inner->m_ParentIndex, 1);
    // Children are direct ones only: the small zone hangs under the hole, not under the outer ring
    // as well.
    EXPECT_EQ(outer->m_Children, std::vector<int32_t>{1});
    EXPECT_FLOAT_EQ(hole->m_Rates[0], 30.0f);
    SPrescriptionChoice choice;
    choice.m_LeadTime = 0.0;
    // The choice has to be applied after Organize and before the first rate is asked for. With a
    // lead time of 0, the rates expected below are those at the given position itself.
    store.ApplyRateChoice(choice);
    double rate = 0.0;
    // 30 m east is inside the hole, but not in the small zone.
    store.GetPrescriptionRate(Fix(30.0, 0.0), kFPLNullDouble, rate);
    EXPECT_DOUBLE_EQ(rate, 30.0);
    store.GetPrescriptionRate(Fix(2.0, 2.0), kFPLNullDouble, rate);
    EXPECT_DOUBLE_EQ(rate, 90.0);
}

TEST_F(ShapefilePrescriptionTest, ValuesThatAreNoNumbers)
{
    const QString shp = dir + "/text.shp";
    // The word "heavy" makes the rate column a text column, so "12.5" is stored as text too. A
    // text that is a number gives its value, and one that is not gives 0.
    if (!MakeShapefile(shp, dir + "/text.geojson",
                       FeatureCollection({PolygonFeature({Square(kLon, kLat, 0.0005)}, "\"rate\":\"heavy\",\"n\":1.5"),
                                          PolygonFeature({Square(kLon + 0.002, kLat, 0.0005)},
                                                         "\"rate\":\"12.5\",\"n\":null")})))
        GTEST_SKIP() << "ogr2ogr is not installed";
    ASSERT_EQ(Import(shp, QStringList() << "rate" << "n"), eImportSuccess);
    ASSERT_EQ(store.ImportPolygons().size(), 2u);
    EXPECT_EQ(store.ImportPolygons()[0]->m_Rates, (std::vector<float>{0.0f, 1.5f}));
    // A blank (null) value is no rate rather than a rate of 0.
    EXPECT_EQ(store.ImportPolygons()[1]->m_Rates, (std::vector<float>{12.5f, kPrescriptionNullRate}));
}

TEST_F(ShapefilePrescriptionTest, ShapeTypesAndPlaces)
{
    // Points from WKT: refused.
    const QString points = dir + "/points.shp";
    if (!MakeShapefile(points, dir + "/points.csv",
                       "WKT,rate\n\"POINT (147.2 -33.5)\",5\n\"POINT (147.21 -33.5)\",6\n"))
        GTEST_SKIP() << "ogr2ogr is not installed";
    {
        CPrescriptionImporterSHP importer(points);
        CRectExtent extent(1);
        EXPECT_EQ(importer.ReadExtent(extent), eImportWrongShapeType);
        // Both ways into the file check the shape type: reading the extent for the offer and the
        // import itself.
        EXPECT_EQ(Import(points, QStringList() << "rate"), eImportWrongShapeType);
    }
    // A polygon from WKT is read like one from GeoJSON.
    const QString wkt = dir + "/wkt.shp";
    ASSERT_TRUE(MakeShapefile(wkt, dir + "/wkt.csv",
                              "WKT,rate\n\"POLYGON ((147.2 -33.5,147.201 -33.5,147.201 -33.501,147.2 -33.5))\",5\n"));
    {
        CPrescriptionImporterSHP importer(wkt);
        CRectExtent extent(1);
        EXPECT_EQ(importer.ReadExtent(extent), eImportSuccess);
        EXPECT_FALSE(extent.IsNull());
        // Complexity counts shapes, here one, and not the points of the ring.
        EXPECT_EQ(importer.GetComplexity(), 1);
        // The centre is the middle of the bounding box: (147.2 + 147.201) / 2 = 147.2005. The
        // centroid of this triangle would lie near 147.20067 and fail the tolerance.
        EXPECT_NEAR(importer.GetCentre().GetLLA().longitude, 147.2005, 1e-9);
        EXPECT_NEAR(importer.GetResolution(), 4.572, 1e-3);
        QStringList columns;
        // The columns can be listed from the path alone, with no importer and before anything is
        // imported.
        EXPECT_TRUE(CPrescriptionImporterSHP::ListRateColumns(wkt, columns));
        EXPECT_TRUE(columns.contains("rate")) << columns.join(',').toStdString();
    }
    // Projected coordinates are no place on the earth: the file is refused
    // rather than offered as lying nowhere.
    const QString projected = dir + "/projected.shp";
    // Values of 500000 and 6000000 are metres on a map plane, far outside the 180 and 90 degrees
    // that a longitude and latitude can reach.
    ASSERT_TRUE(MakeShapefile(projected, dir + "/projected.csv",
                              "WKT,rate\n\"POLYGON ((500000 6000000,500100 6000000,500100 6000100,500000 6000000))\",5\n"));
    CPrescriptionImporterSHP importer(projected);
    CRectExtent extent(1);
    EXPECT_EQ(importer.ReadExtent(extent), eImportExtentsOutOfRange);
    EXPECT_TRUE(extent.IsNull());
    EXPECT_EQ(CPrescriptionImporterSHP(dir + "/absent.shp").OpenShapefile(), eImportFileNotFound);
}

// The shared rate-zone files: for random points in and around the zones the
// store's rate is the rate of the smallest ring around the point as shapely
// finds it (a hole is a polygon of its own with its shape's rate, nested in
// the outer ring), off the boundaries.
TEST_F(ShapefilePrescriptionTest, RatesAgreeWithAnIndependentGeometryLibrary)
{
    // Without the shared folder there is nothing to compare, so the test is skipped, not failed.
    const std::string shared = SharedDataDir();
    if (shared.empty())
        GTEST_SKIP() << "no shared data";
    // With a folder given, findExecutable looks there and not along PATH, so the system's own
    // Python is used and not one of an active virtual environment.
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (python.isEmpty() || QStandardPaths::findExecutable("ogr2ogr").isEmpty())
        GTEST_SKIP() << "python3 or ogr2ogr missing";
    const QString folder = QString::fromStdString(shared) + "/shapefile/";
    QStringList files;
    QFile sources(folder + "SOURCES.md");
    if (sources.open(QIODevice::ReadOnly)) {
        // The list is a Markdown table. Its lines begin with a bar, so splitting gives an empty
        // piece first and the file name is piece 1. The size check comes before the access to
        // piece 6 and drops headings and plain text lines.
        for (const QString& line : QString::fromUtf8(sources.readAll()).split('\n')) {
            const QStringList cells = line.split('|');
            if (cells.size() > 6 && cells[1].trimmed().endsWith(".shp") && cells[6].contains("PRESCRIPTION:"))
                files << cells[1].trimmed();
        }
    }
    if (files.isEmpty())
        GTEST_SKIP() << "no rate-zone files";
    const QString script = dir + "/zones.py";
    // The script takes the zones, the points and the output path. It treats each ring, holes
    // included, as a full polygon and answers with the rate of the smallest one containing the
    // point. Points within 2e-6 degrees of a ring, about 0.2 m, are written as "edge", because
    // rounding could place them on either side. Where a hole and a zone are the same ring, the
    // zone's rate replaces the hole's. One line is written per point, in input order, which the
    // comparison below depends on.
    WriteText(script, R"(import json, sys
from shapely.geometry import Polygon, Point
from shapely.strtree import STRtree
data = json.load(open(sys.argv[1]))
rings = []
for f in data['features']:
    g = f['geometry']
    parts = [g['coordinates']] if g['type'] == 'Polygon' else g['coordinates']
    for poly in parts:
        for ring in poly:
            p = Polygon(ring)
            rings.append((p.area, p, p.exterior, f['properties']['rate'], len(poly) > 1 and ring is not poly[0]))
rings.sort(key=lambda r: r[0])
# Where a hole equals a zone of another shape, the zone counts.
kept = []
for r in rings:
    same = [i for i, k in enumerate(kept) if abs(k[0] - r[0]) <= 1e-12 and k[1].equals(r[1])]
    if not same:
        kept.append(r)
    elif kept[same[0]][4] and not r[4]:
        kept[same[0]] = r
rate_of = {id(r[1]): (r[0], r[3]) for r in kept}
zones = STRtree([r[1] for r in kept])
edges = STRtree([r[2] for r in kept])
out = open(sys.argv[3], 'w')
for line in open(sys.argv[2]):
    lon, lat = map(float, line.split())
    pt = Point(lon, lat)
    if any(e.distance(pt) < 2e-6 for e in edges.query(pt.buffer(2e-6))):
        out.write('edge\n')
        continue
    around = sorted(rate_of[id(z)] for z in zones.query(pt) if z.contains(pt))
    found = around[0][1] if around else None
    out.write('none\n' if found is None else '%r\n' % found)
)");
    SPrescriptionServices services;
    // Outside the zones the store falls back on these product rates. A value of -777 cannot be
    // mistaken for a rate from a file and so marks "no zone".
    services.productControlRates = [](double rates[4]) {
        for (int c = 0; c < 4; ++c)
            rates[c] = -777.0;
        return true;
    };
    SetPrescriptionServices(services);
    for (const QString& name : files) {
        const QString shp = folder + name;
        if (!QFileInfo(shp).isFile())
            continue;
        SCOPED_TRACE(name.toStdString());
        FPL_ltp_clear_origin();
        // Each file gets a store of its own, so zones of the file before cannot answer for this
        // one.
        CPrescriptionStore zones;
        CPrescriptionImporterSHP importer(shp);
        CRectExtent extent(1);
        ASSERT_EQ(importer.ReadExtent(extent), eImportSuccess);
        const LLAPoint centre = importer.GetCentre().GetLLA();
        // The extent is read first because it yields the centre, and the origin must be set before
        // Import turns the rings into local metres. An origin at the centre also keeps those
        // coordinates small.
        FPL_ltp_set_origin({centre.latitude, centre.longitude, 0.0});
        const QStringList columns = QStringList() << "rate";
        ASSERT_EQ(importer.Import(zones, &columns), eImportSuccess);
        ASSERT_TRUE(zones.Organize());
        SPrescriptionChoice choice;
        choice.m_LeadTime = 0.0;
        // Nesting has to be complete before rates are asked for, as the answer for a point in
        // several rings is that of the innermost.
        zones.ApplyRateChoice(choice);

        QString geojson;
        const QString json = dir + "/zones.json";
        // The same name is used for each shapefile. Removing the old one makes sure that the
        // script cannot read the zones of the previous file.
        QFile::remove(json);
        ASSERT_TRUE(RunTool("ogr2ogr", {"-f", "GeoJSON", json, shp}, geojson));
        // Points over the box widened by a tenth on each side.
        CShapeFileReader reader(shp);
        const C2DPosition low = reader.GetMinPoint();
        const C2DPosition high = reader.GetMaxPoint();
        // The widened box is 1.2 times as wide and high, so its area is 1.44 times the original.
        // About three in ten points fall outside the box and test the answer for no zone.
        const double dx = (high.GetX() - low.GetX()) * 0.1;
        const double dy = (high.GetY() - low.GetY()) * 0.1;
        // Seeded anew for each file, so its points do not depend on which files came before.
        std::mt19937 random(20261219);
        std::uniform_real_distribution<double> lon(low.GetX() - dx, high.GetX() + dx);
        std::uniform_real_distribution<double> lat(low.GetY() - dy, high.GetY() + dy);
        std::vector<std::pair<double, double>> points(10000);
        std::string text;
        for (auto& p : points) {
            // Longitude is first and latitude second, the order the script reads. A braced list is
            // evaluated from left to right, so the draws keep a defined order too.
            p = {lon(random), lat(random)};
            char line[64];
            // Ten decimals differ from the full value by a small fraction of a millimetre. That is
            // far less than the band left out around the edges, so both sides judge the same
            // point.
            std::snprintf(line, sizeof(line), "%.10f %.10f\n", p.first, p.second);
            text += line;
        }
        WriteText(dir + "/points.txt", text);
        QString output;
        ASSERT_TRUE(RunTool(python, {script, json, dir + "/points.txt", dir + "/expected.txt"}, output))
            << output.toStdString();
        QFile expectedFile(dir + "/expected.txt");
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << output.toStdString();
        const QStringList expected = QString::fromLatin1(expectedFile.readAll()).split('\n', Qt::SkipEmptyParts);
        // Answers are matched to points by index, so one line too few would shift the rest; the
        // test stops here instead.
        ASSERT_EQ(expected.size(), static_cast<int>(points.size()));
        int compared = 0;
        int inside = 0;
        int wrong = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (expected[static_cast<int>(i)] == "edge")
                continue;
            SGPSData fix;
            // SetLLA takes the latitude first while the pairs hold the longitude first, hence the
            // swapped order.
            fix.m_Position.SetLLA(points[i].second, points[i].first, 0.0, true);
            double rate = 0.0;
            zones.GetPrescriptionRate(fix, kFPLNullDouble, rate);
            // "none" becomes the product rate set above, so points outside the zones are compared
            // as strictly as those inside.
            const double want = expected[static_cast<int>(i)] == "none" ? -777.0 : expected[static_cast<int>(i)].toDouble();
            ++compared;
            if (want != -777.0)
                ++inside;
            // The tolerance is 1e-4 of the rate but at least 1e-4: a rate of 250 may be off by
            // 0.025 and one of 0.5 by 0.0001. It covers rates held as float against doubles from
            // the script.
            if (std::fabs(rate - want) > 1e-4 * std::max(1.0, std::fabs(want))) {
                // Only the first five differences are printed in full, while the count goes on, so
                // a systematic error does not flood the output.
                if (++wrong <= 5)
                    ADD_FAILURE() << "point " << points[i].first << ", " << points[i].second << ": rate " << rate
                                  << ", the zone's " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
        // These two bounds keep the comparison meaningful: at most a tenth of the 10000 points may
        // be lost to the edges, and more than 1000 must have met a zone. Otherwise a store that
        // knew no zones could pass.
        EXPECT_GT(compared, 9000);
        EXPECT_GT(inside, 1000);
    }
}

} // namespace
