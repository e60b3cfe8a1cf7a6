#include "ShapeTestSupport.h"

#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/FileWrites.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>

namespace {

double LE64(const std::string& b, std::size_t at)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::uint32_t BE32(const std::string& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<unsigned char>(b[at + 3]);
}

C2DPositionVector Ring(std::initializer_list<std::pair<double, double>> xy)
{
    C2DPositionVector v;
    for (const auto& p : xy)
        v.emplace_back(p.first, p.second);
    return v;
}

} // namespace

class ShapeWriterTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        AddDbfFieldDefinition(m_schema, 0, "ID", 'N', 8, 0);
    }

    // A group of the type with the one-column table, opened on name.
    std::unique_ptr<CShapeFileGroup> Group(int type, const std::string& name)
    {
        m_tables.emplace_back(new CDbfFile(&m_schema, false));
        std::unique_ptr<CShapeFileGroup> g(new CShapeFileGroup(type, m_tables.back().get()));
        EXPECT_TRUE(g->Open(QCard(name), 3)) << g->GetErrorCode();
        return g;
    }

    static bool Put(CShapeFileGroup& g, C2DPositionVector pts, int id, bool defer = false,
                    CTrackingAttributesArray* za = nullptr)
    {
        g.GetDbfFile()->SetInt(0, id);
        return g.WriteShape(&pts, defer, za);
    }

    // shapelib's shprewind turns every ring into the orientation its place
    // in the shape asks for: on a file of outer rings written clockwise it
    // must change nothing.
    void ExpectShprewindChangesNothing(const std::string& name, std::size_t shapes)
    {
        QString out;
        if (!RunTool(QStringLiteral("shprewind"), {QCard(name + ".shp"), QCard(name + "_rewound.shp")}, out))
            GTEST_SKIP() << "shprewind not installed";
        std::vector<Shape> before, after;
        ASSERT_TRUE(ShpDump(QCard(name + ".shp"), before));
        ASSERT_TRUE(ShpDump(QCard(name + "_rewound.shp"), after));
        ASSERT_EQ(shapes, before.size());
        EXPECT_EQ(before, after);
    }

    CDbfFieldDefinitions m_schema;
    std::vector<std::unique_ptr<CDbfFile>> m_tables;
};

// Every set a group writes says what its coordinates are: longitude and
// latitude in degrees on WGS 84, in a ".prj" beside it. A set written
// before without one, one a power cut left short and one that names
// another system all get the right one when a group next opens the set for
// writing. GDAL (where installed) reads it as WGS 84 with the longitude
// first.
TEST_F(ShapeWriterTest, EverySetNamesItsCoordinateSystem)
{
    struct SCase {
        const char* name;
        int type;
        const char* beside; // the ".prj" there before the second open; null: none
    };
    const SCase cases[] = {
        {"points", 1, nullptr},
        {"lines", 3, nullptr},
        {"polygons", 5, nullptr},
        {"track points", 11, nullptr},
        {"cut short", 5, "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS"},
        {"another system", 5,
         "PROJCS[\"WGS_1984_UTM_Zone_56S\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
         "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
         "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\","
         "10000000.0],PARAMETER[\"Central_Meridian\",153.0],PARAMETER[\"Scale_Factor\",0.9996],"
         "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]"},
    };
    bool oracle = true;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("crs_") + std::to_string(&c - cases);
        const std::string prj = Card(name + ".prj");
        auto put = [&](int id) {
            auto g = Group(c.type, name);
            if (c.type == 1 || c.type == 11) {
                C2DPosition p(151.2, -33.86);
                STrackingAttributes za{0.5, 10};
                g->GetDbfFile()->SetInt(0, id);
                ASSERT_TRUE(g->WriteShape(&p, false, c.type == 11 ? &za : nullptr));
            } else {
                ASSERT_TRUE(Put(*g, Ring({{151.2, -33.86}, {151.2, -33.859}, {151.201, -33.859}}), id));
            }
        };
        put(1);
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(prj))) << "a new set";
        // The set as an earlier release left it, or with what the case puts beside it.
        if (c.beside)
            Write(prj, c.beside);
        else
            ASSERT_TRUE(QFile::remove(QString::fromStdString(prj)));
        put(2);
        const std::string text = Read(prj);
        EXPECT_EQ(0u, text.find("GEOGCS[")) << text;
        EXPECT_NE(std::string::npos, text.find("6378137")) << text;
        EXPECT_NE(std::string::npos, text.find("298.257223563")) << text;
        EXPECT_EQ(std::string::npos, text.find("PROJCS")) << text;
        QString srs;
        if (!OgrLayerSrs(QCard(name + ".shp"), srs)) {
            oracle = false;
            continue;
        }
        EXPECT_TRUE(IsWgs84LongitudeLatitude(srs)) << srs.toStdString();
    }
    if (!oracle)
        std::fprintf(stderr, "ogrinfo (gdal-bin) not installed: the sets' systems are not read back by GDAL\n");
}

// The byte layout of the smallest groups, checked against the published
// format field by field.
TEST_F(ShapeWriterTest, RecordLayoutOfPointPolyLineAndPointZ)
{
    {
        auto g = Group(1, "pt");
        C2DPosition p(-93.25, 41.5);
        g->GetDbfFile()->SetInt(0, 1);
        ASSERT_TRUE(g->WriteShape(&p, false, nullptr));
    }
    const std::string shp = Read(Card("pt.shp")), shx = Read(Card("pt.shx"));
    ASSERT_EQ(128u, shp.size());
    EXPECT_EQ(9994u, BE32(shp, 0));
    EXPECT_EQ(64u, BE32(shp, 24));
    EXPECT_EQ(1000u, U32(shp, 28));
    EXPECT_EQ(1u, U32(shp, 32));
    EXPECT_EQ(-93.25, LE64(shp, 36));
    EXPECT_EQ(41.5, LE64(shp, 44));
    EXPECT_EQ(0.0, LE64(shp, 68)); // no Z range in a plain point file
    EXPECT_EQ(1u, BE32(shp, 100));
    EXPECT_EQ(10u, BE32(shp, 104));
    EXPECT_EQ(-93.25, LE64(shp, 112));
    ASSERT_EQ(108u, shx.size());
    EXPECT_EQ(54u, BE32(shx, 24));
    EXPECT_EQ(50u, BE32(shx, 100));
    EXPECT_EQ(10u, BE32(shx, 104));

    {
        auto g = Group(3, "line");
        ASSERT_TRUE(Put(*g, Ring({{0, 0}, {1, 2}, {3, 1}}), 1));
    }
    const std::string line = Read(Card("line.shp"));
    EXPECT_EQ(48u, BE32(line, 104));
    EXPECT_EQ(102u, BE32(line, 24));
    EXPECT_EQ(204u, line.size());

    {
        auto g = Group(11, "track");
        C2DPosition p(1, 2);
        STrackingAttributes za{0.25, 3600};
        g->GetDbfFile()->SetInt(0, 1);
        ASSERT_TRUE(g->WriteShape(&p, true, &za));
        ASSERT_TRUE(g->WritePendingHeaders());
    }
    const std::string track = Read(Card("track.shp"));
    EXPECT_EQ(144u, track.size());
    EXPECT_EQ(18u, BE32(track, 104));
    EXPECT_EQ(0.25, LE64(track, 68)); // Z min from the attributes
    EXPECT_EQ(3600.0, LE64(track, 92)); // M max
    EXPECT_TRUE(QFile::exists(QCard("track.trx")));
}

TEST_F(ShapeWriterTest, PolygonsAreWrittenClockwiseAndTheCallersListFollows)
{
    auto g = Group(5, "poly");
    C2DPositionVector cw = Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    const C2DPositionVector cwCopy = cw;
    g->GetDbfFile()->SetInt(0, 1);
    ASSERT_TRUE(g->WriteShape(&cw, false, nullptr));
    EXPECT_EQ(cwCopy, cw);
    C2DPositionVector ccw = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    g->GetDbfFile()->SetInt(0, 2);
    ASSERT_TRUE(g->WriteShape(&ccw, false, nullptr));
    EXPECT_EQ(cwCopy, ccw); // reversed in place: the same clockwise ring
    g->Close();

    std::vector<Shape> shapes;
    if (!ShpDump(QCard("poly.shp"), shapes))
        GTEST_SKIP() << "shpdump not installed";
    ASSERT_EQ(2u, shapes.size());
    for (const Shape& s : shapes) {
        ASSERT_EQ(1u, s.size());
        ASSERT_EQ(5u, s[0].size());
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(cwCopy[i].GetX(), s[0][i][0]);
            EXPECT_EQ(cwCopy[i].GetY(), s[0][i][1]);
        }
    }
}

namespace {

// A recorded field boundary: a wobbly circle of the radius in metres with a
// vertex about every metre, a millimetre of noise, and the vehicle standing
// still now and then (repeated vertices, always at the lowest one), closed,
// in degrees around the centre, clockwise.
C2DPositionVector RecordedBoundary(double lon, double lat, double radius, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double phase = u(rng) * 6.28, wobble = 0.05 + 0.1 * u(rng);
    const int n = static_cast<int>(2 * M_PI * radius);
    const double metresPerDegree = 111320.0;
    std::vector<std::pair<double, double>> metres;
    for (int i = 0; i < n; ++i) {
        const double t = -2 * M_PI * i / n;
        const double r = radius * (1 + wobble * std::sin(3 * t + phase)) + (u(rng) - 0.5) * 0.001;
        metres.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < metres.size(); ++i)
        if (metres[i].second < metres[lowest].second)
            lowest = i;
    C2DPositionVector ring;
    for (std::size_t i = 0; i < metres.size(); ++i) {
        const C2DPosition p(lon + metres[i].first / (metresPerDegree * std::cos(lat * M_PI / 180)),
                            lat + metres[i].second / metresPerDegree);
        const int copies = i == lowest ? 3 : (u(rng) < 0.01 ? 2 : 1);
        for (int c = 0; c < copies; ++c)
            ring.push_back(p);
    }
    ring.push_back(ring.front());
    return ring;
}

} // namespace

// Boundaries of 30 to 400 m radius at places all over the globe: the small
// triangle at the lowest vertex decides the orientation every time, and the
// file shprewind reads needs no rewinding.
TEST_F(ShapeWriterTest, RecordedBoundariesAreWrittenClockwise)
{
    const double places[][2] = {{-93.5, 41.25}, {151.2, -33.9}, {-179.95, 64.8}, {178.9, -45.2},
                                {10.1, 59.9},   {-60.3, -10.2}, {120.5, 30.7},   {-0.0005, 51.48}};
    std::mt19937 rng(20240917);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto g = Group(5, "fields");
    for (int b = 0; b < 80; ++b) {
        SCOPED_TRACE(b);
        const double* place = places[b % 8];
        C2DPositionVector cw = RecordedBoundary(place[0], place[1], 30 + 370 * u(rng), rng);
        C2DPositionVector ccw(cw.rbegin(), cw.rend());
        EXPECT_TRUE(IsClockwise(cw));
        EXPECT_FALSE(IsClockwise(ccw));
        ASSERT_TRUE(Put(*g, b % 2 ? cw : ccw, b + 1));
    }
    g->Close();
    ExpectShprewindChangesNothing("fields", 80);
}

// Every type the group writes, several records each, read back by shapelib
// and GDAL with the same points; the attribute row of each shape is its own.
TEST_F(ShapeWriterTest, IndependentReadersAgreeOnEveryType)
{
    const int types[] = {1, 3, 5, 11, 13, 15};
    const C2DPositionVector base = Ring({{-93.5, 41.25}, {-93.5, 41.75}, {-93.0, 41.75}, {-93.0, 41.25}, {-93.5, 41.25}});
    for (int type : types) {
        const std::string name = "t" + std::to_string(type);
        std::vector<C2DPositionVector> written;
        std::vector<std::vector<STrackingAttributes>> zm;
        {
            auto g = Group(type, name);
            for (int r = 0; r < 3; ++r) {
                C2DPositionVector pts = base;
                for (C2DPosition& p : pts)
                    p.SetX(p.GetX() + r * 0.125);
                std::vector<STrackingAttributes> attrs;
                for (std::size_t i = 0; i < pts.size(); ++i)
                    attrs.push_back({1.5 + static_cast<double>(i), 100.0 * r + static_cast<double>(i)});
                CTrackingAttributesArray array;
                for (STrackingAttributes& a : attrs)
                    array.push_back(&a);
                ASSERT_TRUE(Put(*g, pts, r + 1, false, &array)) << type;
                if (type == 1 || type == 11)
                    pts.resize(1);
                written.push_back(pts);
                attrs.resize(pts.size());
                zm.push_back(attrs);
            }
        }
        const QString shp = QCard(name + ".shp");
        std::vector<Shape> dump;
        if (!ShpDump(shp, dump))
            GTEST_SKIP() << "shpdump not installed";
        ASSERT_EQ(3u, dump.size()) << type;
        const bool hasZ = type == 11 || type == 13 || type == 15;
        for (std::size_t r = 0; r < 3; ++r) {
            ASSERT_EQ(1u, dump[r].size()) << type;
            ASSERT_EQ(written[r].size(), dump[r][0].size()) << type;
            for (std::size_t i = 0; i < written[r].size(); ++i) {
                EXPECT_DOUBLE_EQ(written[r][i].GetX(), dump[r][0][i][0]);
                EXPECT_DOUBLE_EQ(written[r][i].GetY(), dump[r][0][i][1]);
                if (hasZ) {
                    EXPECT_DOUBLE_EQ(zm[r][i].m_Z, dump[r][0][i][2]) << type;
                    EXPECT_DOUBLE_EQ(zm[r][i].m_M, dump[r][0][i][3]) << type;
                }
            }
        }
        std::vector<Shape> ogr;
        std::vector<QStringList> attributes;
        if (!OgrInfo(shp, ogr, &attributes))
            continue;
        ASSERT_EQ(3u, ogr.size()) << type;
        for (std::size_t r = 0; r < 3; ++r) {
            ASSERT_EQ(1u, ogr[r].size()) << type;
            ASSERT_EQ(written[r].size(), ogr[r][0].size()) << type;
            for (std::size_t i = 0; i < written[r].size(); ++i) {
                EXPECT_NEAR(written[r][i].GetX(), ogr[r][0][i][0], 1e-12);
                EXPECT_NEAR(written[r][i].GetY(), ogr[r][0][i][1], 1e-12);
            }
            ASSERT_FALSE(attributes[r].isEmpty());
            EXPECT_TRUE(attributes[r].join(QLatin1Char('|')).contains(QStringLiteral("ID (Integer") ) ||
                        attributes[r].join(QLatin1Char('|')).contains(QStringLiteral("ID (Real")));
            EXPECT_TRUE(attributes[r].join(QLatin1Char('|')).endsWith(QStringLiteral("= ") + QString::number(r + 1)))
                << attributes[r].join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(ShapeWriterTest, ShprewindChangesNothingInAWrittenPolygonFile)
{
    {
        auto g = Group(5, "rw");
        ASSERT_TRUE(Put(*g, Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), 1));
        ASSERT_TRUE(Put(*g, Ring({{2, 2}, {2, 3}, {3, 3}, {3, 2}, {2, 2}}), 2));
        ASSERT_TRUE(Put(*g, Ring({{10, 0}, {12, 5}, {14, 0}}), 3)); // open ring
    }
    ExpectShprewindChangesNothing("rw", 3);
}

TEST_F(ShapeWriterTest, ReopenedGroupContinuesNumberingAndKeepsItsBox)
{
    {
        auto g = Group(3, "re");
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(Put(*g, Ring({{double(i), 0}, {double(i), 5}}), i + 1));
    }
    {
        auto g = Group(3, "re");
        EXPECT_EQ(7, g->GetRecordCount());
        EXPECT_EQ(0.0, g->GetExtent().m_XMin);
        EXPECT_EQ(6.0, g->GetExtent().m_XMax);
        ASSERT_TRUE(Put(*g, Ring({{-1, -1}, {0, 0}}), 8));
    }
    const std::string shp = Read(Card("re.shp"));
    // Records of 2 points are 8 + 2 * 40 bytes; the eighth is numbered 8.
    EXPECT_EQ(8u, BE32(shp, 100 + 7 * 88));
    EXPECT_EQ(-1.0, LE64(shp, 36));
    EXPECT_EQ(6.0, LE64(shp, 52));
    EXPECT_EQ(8, CShapeFileGroup::RecordCountFromIndex(QCard("re")));
    EXPECT_EQ(0, CShapeFileGroup::RecordCountFromIndex(QCard("absent")));
}

TEST_F(ShapeWriterTest, RefusalsAndTheirErrorCodes)
{
    CDbfFile table(&m_schema, false);
    CShapeFileGroup g(5, &table);
    C2DPositionVector one = Ring({{0, 0}});
    EXPECT_FALSE(g.WriteShape(&one, false, nullptr));
    EXPECT_EQ(3, g.GetErrorCode());
    EXPECT_FALSE(g.Open(QCard("ro"), 1));
    EXPECT_FALSE(QFile::exists(QCard("ro.shp")));
    EXPECT_FALSE(QFile::exists(QCard("ro.dbf")));

    ASSERT_TRUE(g.Open(QCard("ok"), 3));
    C2DPositionVector empty;
    EXPECT_FALSE(g.WriteShape(&empty, false, nullptr));
    EXPECT_EQ(11, g.GetErrorCode());
    g.Close();

    CDbfFile table0(&m_schema, false);
    CShapeFileGroup null(0, &table0);
    ASSERT_TRUE(null.Open(QCard("null"), 3));
    EXPECT_FALSE(null.WriteShape(&one, false, nullptr));
    EXPECT_EQ(10, null.GetErrorCode());

    ASSERT_EQ(0, Platform::Shell::Umount("/mnt/cardext", false));
    CShapeFileGroup absent(5, nullptr);
    EXPECT_FALSE(absent.Open(QCard("gone"), 3));
    EXPECT_EQ(13, absent.GetErrorCode());
    EXPECT_EQ("DataCard inaccessible", absent.GetErrorText().toStdString());
}

// An empty group's header holds the box of an empty shapefile, 0 to 0 in
// every range (Z and M of a Z type too), not the +/-1.8e308 the box starts
// from; reopened, the zeros are no extent: the first shape sets the box.
TEST_F(ShapeWriterTest, EmptyGroupWritesTheEmptyFileBox)
{
    for (int type : {5, 11}) {
        SCOPED_TRACE(type);
        const std::string name = "empty" + std::to_string(type);
        {
            auto g = Group(type, name);
        }
        for (const char* ending : {".shp", ".shx"}) {
            const std::string bytes = Read(Card(name + ending));
            ASSERT_EQ(100u, bytes.size());
            EXPECT_EQ(50u, BE32(bytes, 24));
            for (int at = 36; at < 100; at += 8)
                EXPECT_EQ(0.0, LE64(bytes, at)) << ending << " byte " << at;
        }
    }
    {
        auto g = Group(5, "empty5");
        ASSERT_TRUE(Put(*g, Ring({{10, 20}, {12, 20}, {12, 25}, {10, 20}}), 1));
    }
    const std::string shp = Read(Card("empty5.shp"));
    EXPECT_EQ(10.0, LE64(shp, 36));
    EXPECT_EQ(20.0, LE64(shp, 44));
    EXPECT_EQ(12.0, LE64(shp, 52));
    EXPECT_EQ(25.0, LE64(shp, 60));
}

TEST_F(ShapeWriterTest, PointGroupWritesTheFirstPointAndGrowsTheBoxByAll)
{
    {
        auto g = Group(1, "many");
        ASSERT_TRUE(Put(*g, Ring({{1, 1}, {5, -3}, {2, 9}}), 1));
    }
    const std::string shp = Read(Card("many.shp"));
    ASSERT_EQ(128u, shp.size());
    EXPECT_EQ(1.0, LE64(shp, 112));
    EXPECT_EQ(-3.0, LE64(shp, 44));
    EXPECT_EQ(9.0, LE64(shp, 60));
}

// A row that cannot be appended takes its geometry back: the three files
// keep one count and the next shape pairs with the next row.
TEST_F(ShapeWriterTest, FailedAttributeRowTakesItsGeometryBack)
{
    auto g = Group(5, "step");
    ASSERT_TRUE(Put(*g, Ring({{0, 0}, {0, 1}, {1, 1}}), 1));
    const std::size_t shpBefore = Read(Card("step.shp")).size();
    const std::size_t shxBefore = Read(Card("step.shx")).size();
    g->GetDbfFile()->Close(true); // the table refuses the next row
    EXPECT_FALSE(Put(*g, Ring({{5, 5}, {5, 6}, {6, 6}}), 2));
    EXPECT_EQ(shpBefore, Read(Card("step.shp")).size());
    EXPECT_EQ(shxBefore, Read(Card("step.shx")).size());
    EXPECT_EQ(1, g->GetRecordCount());
    EXPECT_EQ(g->GetDbfFile()->GetFileName(), g->GetErrorText());
    g->Close();

    auto again = Group(5, "step");
    ASSERT_TRUE(Put(*again, Ring({{7, 7}, {7, 8}, {8, 8}}), 3));
    again->Close();
    CShapeFileReader r(QCard("step.shp"));
    EXPECT_EQ(2, r.GetRecordCount());
    EXPECT_EQ(2, CShapeFileGroup::RecordCountFromIndex(QCard("step")));
}

// Files left with different counts (a crash between the shape and its row,
// a damaged index) are brought back in step when the group opens; a caller
// that rebuilds rows keeps the shapes that lack one.
TEST_F(ShapeWriterTest, OpenReconcilesShapesRowsAndIndex)
{
    struct Damage {
        const char* name;
        int rowsKept;    // -1: all
        int shapesKept;  // -1: all (cut at the .shp and its index)
        bool dropIndex;
        int expected;
        int rebuildUpTo = -1; // rows rebuilt (id 70 + row) below this row
    } cases[] = {
        {"morerows", -1, 2, false, 2},
        {"moreshapes", 2, -1, false, 2},
        {"noindex", -1, -1, true, 4},
        {"cutrecord", -1, -2, true, 3}, // half of the last record gone, index gone
        {"rowsrebuilt", 2, -1, false, 4, 4},
        {"onerowrebuilt", 1, -1, false, 2, 2}, // the rebuild gives up at row 2
        {"rowsrebuiltmorerows", -1, 2, false, 2, 4},
    };
    for (const Damage& d : cases) {
        {
            auto g = Group(5, d.name);
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(Put(*g, Ring({{0, double(i)}, {1, double(i)}, {1, i + 0.5}}), i + 1));
        }
        const std::string base = Card(d.name);
        const int record = 8 + 2 * (22 + 2 + 24);
        if (d.rowsKept >= 0) {
            const std::string dbf = Read(base + ".dbf");
            const std::size_t header = U16(dbf, 8), length = U16(dbf, 10);
            Write(base + ".dbf", dbf.substr(0, header + length * static_cast<std::size_t>(d.rowsKept)));
        }
        if (d.shapesKept >= 0) {
            Write(base + ".shp", Read(base + ".shp").substr(0, 100 + static_cast<std::size_t>(record * d.shapesKept)));
            Write(base + ".shx", Read(base + ".shx").substr(0, 100 + 8 * static_cast<std::size_t>(d.shapesKept)));
        }
        if (d.shapesKept == -2)
            Write(base + ".shp", Read(base + ".shp").substr(0, 100 + 3 * record + record / 2));
        if (d.dropIndex)
            QFile::remove(QString::fromStdString(base + ".shx"));

        {
            m_tables.emplace_back(new CDbfFile(&m_schema, false));
            auto g = std::make_unique<CShapeFileGroup>(5, m_tables.back().get());
            if (d.rebuildUpTo >= 0) {
                const int upTo = d.rebuildUpTo;
                g->SetRowRebuild([upTo](CDbfFile& table, int row) { return row < upTo && table.SetInt(0, 70 + row); });
            }
            ASSERT_TRUE(g->Open(QCard(d.name), 3)) << d.name;
            EXPECT_EQ(d.expected, g->GetRecordCount()) << d.name;
            EXPECT_EQ(d.expected, g->GetDbfFile()->GetRecordCount()) << d.name;
            ASSERT_TRUE(Put(*g, Ring({{9, 9}, {9, 10}, {10, 10}}), 99)) << d.name;
        }
        EXPECT_NE(std::string::npos, Log().find(std::string(d.name) + ".shp")) << d.name;
        {
            // Each kept shape with its own row: the written ones', then the
            // rebuilt ones.
            CDbfFile rows(&m_schema, false);
            ASSERT_TRUE(rows.Open(QString::fromStdString(base + ".dbf"), CDbfFile::eRead));
            for (int row = 0; row < d.expected; ++row) {
                const bool rebuilt = d.rowsKept >= 0 && row >= d.rowsKept;
                int id = 0;
                ASSERT_TRUE(rows.ReadRecord(row));
                ASSERT_TRUE(rows.GetInt(0, id));
                EXPECT_EQ(rebuilt ? 70 + row : row + 1, id) << d.name << " row " << row;
            }
        }
        std::vector<Shape> dump;
        if (!ShpDump(QString::fromStdString(base + ".shp"), dump))
            continue;
        ASSERT_EQ(static_cast<std::size_t>(d.expected + 1), dump.size()) << d.name;
        EXPECT_EQ(9.0, dump.back()[0][0][0]) << d.name;
        CDbfFile table(&m_schema, false);
        ASSERT_TRUE(table.Open(QString::fromStdString(base + ".dbf"), CDbfFile::eRead));
        ASSERT_EQ(d.expected + 1, table.GetRecordCount());
        int id = 0;
        ASSERT_TRUE(table.ReadRecord(d.expected));
        ASSERT_TRUE(table.GetInt(0, id));
        EXPECT_EQ(99, id) << d.name;
    }
}

TEST_F(ShapeWriterTest, InstanceNumbersWrapAfterTenThousand)
{
    CShapeFileGroup::SetInstanceCounter(9999);
    CShapeFileGroup a(1, nullptr);
    CShapeFileGroup b(1, nullptr);
    EXPECT_EQ(10000, a.GetInstanceID());
    EXPECT_EQ(100, b.GetInstanceID());
}

// A group stuck inside the flush bracket holds the others back for a
// bounded time only; the waiting group logs it and its write goes through.
TEST_F(ShapeWriterTest, StuckFlushBracketHoldsOthersOnlyBriefly)
{
    CShapeFileGroup stuck(1, nullptr);
    auto g = Group(5, "wait");
    stuck.PreFlush();
    ASSERT_EQ(stuck.GetInstanceID(), CShapeFileGroup::FlushingInstanceID());
    const auto start = std::chrono::steady_clock::now();
    bool written = false;
    std::thread writer([&] { written = Put(*g, Ring({{0, 0}, {0, 1}, {1, 1}}), 1); });
    writer.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(written);
    EXPECT_GE(seconds, CShapeFileGroup::kFlushWaitLimitMs / 1000.0 - 0.05);
    EXPECT_LT(seconds, CShapeFileGroup::kFlushWaitLimitMs / 1000.0 + 2.0);
    stuck.PostFlush(); // finds the slot taken over: reported, then freed
    EXPECT_EQ(0, CShapeFileGroup::FlushingInstanceID());
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("SFG instance " + std::to_string(g->GetInstanceID()) + " broke in PreFlush"));
    EXPECT_NE(std::string::npos, log.find("Wrong instance ID"));

    // Without a stuck group the bracket is taken and freed at once.
    const auto quick = std::chrono::steady_clock::now();
    ASSERT_TRUE(Put(*g, Ring({{2, 0}, {2, 1}, {3, 1}}), 2));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - quick).count(), 0.5);
    EXPECT_EQ(0, CShapeFileGroup::FlushingInstanceID());
}

// Before a group appends to existing files, their .shp must be a shapefile
// of the group's own type: another file code, version or shape type refuses
// the group (error 12, logged) and leaves the shapes as they were.
TEST_F(ShapeWriterTest, ExistingFilesOfAnotherKindAreNotAppendedTo)
{
    {
        auto g = Group(5, "kind");
        ASSERT_TRUE(Put(*g, Ring({{0, 0}, {0, 1}, {1, 1}}), 1));
        ASSERT_TRUE(Put(*g, Ring({{2, 0}, {2, 1}, {3, 1}}), 2));
    }
    const std::string shp = Read(Card("kind.shp")), shx = Read(Card("kind.shx"));
    std::string code = shp, version = shp;
    code[3] = 0x0b;    // 9995
    version[28] = 0x01; // 1001
    const struct {
        const char* what;
        std::string bytes;
        int groupType;
    } cases[] = {{"file code", code, 5}, {"version", version, 5}, {"shape type", shp, 3}, {"point group", shp, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(Card("kind.shp"), c.bytes);
        CDbfFile table(&m_schema, false);
        CShapeFileGroup g(c.groupType, &table);
        EXPECT_FALSE(g.Open(QCard("kind"), 3));
        EXPECT_EQ(CShapeFileGroup::eNotThisShapeFile, g.GetErrorCode());
        EXPECT_EQ(c.bytes, Read(Card("kind.shp")));
        EXPECT_EQ(shx, Read(Card("kind.shx")));
        C2DPositionVector ring = Ring({{5, 5}, {5, 6}, {6, 6}});
        EXPECT_FALSE(g.WriteShape(&ring, false, nullptr));
    }
    EXPECT_NE(std::string::npos, Log().find("kind.shp: file code 9995, version 1000, shape type 5 where 9994, 1000, 5 belong"));
    Write(Card("kind.shp"), shp);
    auto again = Group(5, "kind");
    EXPECT_EQ(2, again->GetRecordCount());
}

// The index length word comes from the file: one near the lowest int (found
// by fuzzing: (length - 50) / 4 overflowed) is checked against the file's
// size first, and the index is rebuilt from the shapes.
TEST_F(ShapeWriterTest, IndexLengthBeyondTheFileIsRebuilt)
{
    {
        auto g = Group(5, "len");
        ASSERT_TRUE(Put(*g, Ring({{0, 0}, {0, 1}, {1, 1}}), 1));
        ASSERT_TRUE(Put(*g, Ring({{2, 0}, {2, 1}, {3, 1}}), 2));
    }
    for (const std::uint32_t length : {0x80000001u, 0x80000000u, 0x7fffffffu, 49u, 1000u}) {
        SCOPED_TRACE(length);
        std::string shx = Read(Card("len.shx"));
        for (int i = 0; i < 4; ++i)
            shx[24 + static_cast<std::size_t>(i)] = static_cast<char>(length >> (24 - 8 * i));
        Write(Card("len.shx"), shx);
        auto g = Group(5, "len");
        EXPECT_EQ(2, g->GetRecordCount());
    }
    EXPECT_NE(std::string::npos, Log().find("len.shp: index does not match, rebuilt for 2 records"));
}

namespace {

// Every change the writers make to a file, as the observer sees it.
struct SChange {
    std::string file;
    qint64 position;
    std::string bytes;
    bool cut;
};
std::vector<SChange> g_changes;

void RecordChange(const QString& file, qint64 position, const char* data, qint64 length)
{
    if (data)
        g_changes.push_back({file.toStdString(), position, std::string(data, static_cast<std::size_t>(length)), false});
    else
        g_changes.push_back({file.toStdString(), length, std::string(), true});
}

typedef std::map<std::string, std::string> Files; // path -> bytes

// The first `bytes` bytes of a change made to the images.
void Apply(Files& files, const SChange& c, std::size_t bytes)
{
    std::string& image = files[c.file];
    if (c.cut) {
        image.resize(static_cast<std::size_t>(c.position), '\0');
        return;
    }
    const std::size_t at = static_cast<std::size_t>(c.position);
    if (image.size() < at + bytes)
        image.resize(at + bytes, '\0');
    image.replace(at, bytes, c.bytes, 0, bytes);
}

std::uint32_t Big(const std::string& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<unsigned char>(b[at + 3]);
}

// What a header claims beyond its file's bytes, an index entry (claimed or
// not) pointing past the shapes, and (with pairing) shapes claimed by the
// index without an attribute row; empty when the set could be opened as it
// stands.
std::string ClaimsBeyondContents(const Files& files, bool pairing)
{
    long long shapes = -1, rows = -1;
    const std::string* shp = nullptr;
    const std::string* shx = nullptr;
    for (const auto& f : files) {
        if (f.first.size() > 4 && f.first.compare(f.first.size() - 4, 4, ".shp") == 0)
            shp = &f.second;
        if (f.first.size() > 4 && f.first.compare(f.first.size() - 4, 4, ".shx") == 0)
            shx = &f.second;
    }
    if (shp && shx) {
        for (std::size_t at = 100; at + 8 <= shx->size(); at += 8) {
            const long long end = 2LL * Big(*shx, at) + 8 + 2LL * Big(*shx, at + 4);
            if (end > static_cast<long long>(shp->size()))
                return "index entry at " + std::to_string(at) + " points past the shapes";
        }
    }
    for (const auto& f : files) {
        const std::string& b = f.second;
        const std::string ext = f.first.substr(f.first.size() - 4);
        if ((ext == ".shp" || ext == ".shx") && b.size() >= 100) {
            const long long bytes = 2LL * Big(b, 24);
            if (bytes > static_cast<long long>(b.size()))
                return f.first + " claims " + std::to_string(bytes) + " bytes of " + std::to_string(b.size());
            if (ext == ".shx")
                shapes = (bytes - 100) / 8;
        }
        if (ext == ".dbf" && b.size() >= 12) {
            const long long count = CardTest::U32(b, 4);
            const long long header = CardTest::U16(b, 8), length = CardTest::U16(b, 10);
            if (header + count * length > static_cast<long long>(b.size()))
                return f.first + " claims " + std::to_string(count) + " rows";
            rows = (static_cast<long long>(b.size()) - header) / (length ? length : 1);
        }
    }
    if (pairing && shapes >= 0 && rows >= 0 && shapes > rows)
        return "index claims " + std::to_string(shapes) + " shapes, table holds " + std::to_string(rows) + " rows";
    return std::string();
}

} // namespace

class ShapeWriteOrderTest : public ShapeWriterTest
{
protected:
    void TearDown() override
    {
        FieldFiles::SetFileChangeObserver(nullptr);
        ShapeWriterTest::TearDown();
    }

    Files Snapshot(const std::string& name) const
    {
        Files files;
        for (const char* ext : {".shp", ".shx", ".dbf"})
            files[Card(name + ext)] = Read(Card(name + ext));
        return files;
    }

    void Watch()
    {
        g_changes.clear();
        FieldFiles::SetFileChangeObserver(&RecordChange);
    }

    // Replays the changes recorded since Watch onto the images taken before,
    // byte by byte: at every moment every claim must hold (with pairing, the
    // index never claims a shape without its row). The states between
    // changes are written out and opened by shapelib and GDAL too: once they
    // open the set, they open it at every later step.
    void ReplayChecksEveryCut(Files files, const std::string& name, bool pairing)
    {
        FieldFiles::SetFileChangeObserver(nullptr);
        ASSERT_FALSE(g_changes.empty());
        ASSERT_EQ("", ClaimsBeyondContents(files, pairing)) << "before the first change";
        bool opened = OpenWithOtherTools(files, name, 0, false);
        int states = 0;
        for (std::size_t k = 0; k < g_changes.size(); ++k) {
            const SChange& c = g_changes[k];
            SCOPED_TRACE("change " + std::to_string(k) + " to " + c.file);
            for (std::size_t bytes = 0; !c.cut && bytes < c.bytes.size(); ++bytes) {
                Files cut = files;
                Apply(cut, c, bytes);
                ASSERT_EQ("", ClaimsBeyondContents(cut, pairing)) << "cut after " << bytes << " bytes";
                ++states;
            }
            Apply(files, c, c.bytes.size());
            ASSERT_EQ("", ClaimsBeyondContents(files, pairing)) << "after the change";
            opened = OpenWithOtherTools(files, name, k + 1, opened) || opened;
        }
        EXPECT_TRUE(opened) << "the finished set opens";
        EXPECT_GT(states, 0);
    }

    // Whether shpdump, ogrinfo (where installed) and our reader open the set;
    // with mustOpen a failure is one.
    bool OpenWithOtherTools(const Files& files, const std::string& name, std::size_t step, bool mustOpen)
    {
        const std::string base = Card("cut_" + name + "_" + std::to_string(step));
        for (const auto& f : files)
            Write(base + f.first.substr(f.first.size() - 4), f.second);
        bool ok = true;
        QString out;
        if (RunTool(QStringLiteral("shpdump"), {QString::fromStdString(base + ".shp")}, out))
            ok = ok && !out.contains(QLatin1String("nable to open")) && !out.contains(QLatin1String("rror"));
        if (RunTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"),
                                                 QString::fromStdString(base + ".shp")},
                    out))
            ok = ok && !out.contains(QLatin1String("ERROR")) && !out.contains(QLatin1String("FAILURE"));
        CShapeFileReader reader(QString::fromStdString(base + ".shp"));
        ok = ok && reader.IsHeaderRead();
        if (mustOpen) {
            EXPECT_TRUE(ok) << "step " << step << ": " << out.left(400).toStdString();
        }
        return ok;
    }
};

// One shape appended to a set, cut off after any byte of any write it makes:
// each header claims no more than its file holds, and the index claims no
// shape whose attribute row is missing.
TEST_F(ShapeWriteOrderTest, AppendLeavesEveryCutReadable)
{
    auto g = Group(5, "grow");
    ASSERT_TRUE(Put(*g, Ring({{0, 0}, {0, 1}, {1, 1}}), 1));
    ASSERT_TRUE(Put(*g, Ring({{2, 0}, {2, 1}, {3, 1}}), 2));
    const Files before = Snapshot("grow");
    Watch();
    ASSERT_TRUE(Put(*g, Ring({{4, 0}, {5, 1}, {4, 1}}), 3));
    // The shape's bytes in one write per file, then what claims them: the
    // table's count and the two headers.
    std::vector<std::string> order;
    for (const SChange& c : g_changes)
        order.push_back(c.file.substr(c.file.size() - 4));
    EXPECT_EQ((std::vector<std::string>{".shp", ".shx", ".dbf", ".dbf", ".shp", ".shx"}), order);
    ReplayChecksEveryCut(before, "grow", true);

    // A track-log point: deferred headers, then the pending ones.
    CDbfFile table(&m_schema, false);
    CShapeFileGroup track(11, &table);
    ASSERT_TRUE(track.Open(QCard("trk"), 3));
    C2DPosition p(1, 2);
    STrackingAttributes za{0.5, 10};
    table.SetInt(0, 1);
    ASSERT_TRUE(track.WriteShape(&p, true, &za));
    ASSERT_TRUE(track.WritePendingHeaders());
    const Files trackBefore = Snapshot("trk");
    Watch();
    p.SetX(1.5);
    table.SetInt(0, 2);
    ASSERT_TRUE(track.WriteShape(&p, true, &za));
    ASSERT_TRUE(track.WritePendingHeaders());
    ReplayChecksEveryCut(trackBefore, "trk", true);
}

// The repairs made when a group opens a damaged set shrink and rebuild
// files; they too never leave a header claiming more than its file holds.
TEST_F(ShapeWriteOrderTest, OpenRepairsLeaveEveryCutReadable)
{
    const int record = 8 + 2 * (22 + 2 + 24); // a three-point polygon
    auto setHeaderWords = [](std::string& b, std::size_t size) {
        const std::uint32_t words = static_cast<std::uint32_t>(size / 2);
        for (int i = 0; i < 4; ++i)
            b[24 + static_cast<std::size_t>(i)] = static_cast<char>(words >> (24 - 8 * i));
    };
    const char* const damages[] = {"noindex", "moreshapes", "morerows"};
    for (const char* damage : damages) {
        SCOPED_TRACE(damage);
        const std::string name = damage;
        {
            auto g = Group(5, name);
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(Put(*g, Ring({{0, double(i)}, {1, double(i)}, {1, i + 0.5}}), i + 1));
        }
        const std::string base = Card(name);
        if (name == "noindex") {
            Write(base + ".shx", "");
        } else if (name == "moreshapes") {
            // Two rows for four shapes, the table's count saying so.
            std::string dbf = Read(base + ".dbf");
            const std::size_t header = U16(dbf, 8), length = U16(dbf, 10);
            dbf = dbf.substr(0, header + 2 * length) + "\x1a";
            dbf[4] = 2;
            Write(base + ".dbf", dbf);
        } else {
            // Three shapes, headers saying so, for four rows.
            std::string shp = Read(base + ".shp").substr(0, 100 + 3 * record);
            std::string shx = Read(base + ".shx").substr(0, 100 + 3 * 8);
            setHeaderWords(shp, shp.size());
            setHeaderWords(shx, shx.size());
            Write(base + ".shp", shp);
            Write(base + ".shx", shx);
        }
        const Files before = Snapshot(name);
        Watch();
        auto g = Group(5, name);
        EXPECT_EQ(name == "noindex" ? 4 : name == "moreshapes" ? 2 : 3, g->GetRecordCount());
        ReplayChecksEveryCut(before, name, false);
    }
}
