#include "ShapeTestSupport.h"

#include "DbfFile.h"
#include "ShapeFile.h"
#include "ShapeFileReader.h"

#include <QFile>

#include <chrono>
#include <cmath>
#include <cfloat>
#include <memory>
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

    CDbfFieldDefinitions m_schema;
    std::vector<std::unique_ptr<CDbfFile>> m_tables;
};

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

TEST_F(ShapeWriterTest, ClockwiseTestOnRingsOfEveryShape)
{
    struct Case {
        C2DPositionVector ring;
        bool clockwise;
    } cases[] = {
        {Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}), true},
        {Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), false},
        {Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), true},           // open ring
        {Ring({{5, 5}, {6, 7}, {7, 5}, {6, 0}, {5, 5}}), true},    // lowest point inside the list
        {Ring({{5, 5}, {6, 0}, {7, 5}, {6, 7}, {5, 5}}), false},
        {Ring({{0, 0}, {1, 1}, {2, 2}}), true},                    // degenerate: clockwise by rule
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.clockwise, IsClockwise(c.ring));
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
    QString out;
    if (!RunTool(QStringLiteral("shprewind"), {QCard("rw.shp"), QCard("rewound.shp")}, out))
        GTEST_SKIP() << "shprewind not installed";
    std::vector<Shape> before, after;
    ASSERT_TRUE(ShpDump(QCard("rw.shp"), before));
    ASSERT_TRUE(ShpDump(QCard("rewound.shp"), after));
    ASSERT_EQ(3u, before.size());
    EXPECT_EQ(before, after);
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

TEST_F(ShapeWriterTest, EmptyGroupKeepsTheEmptyBox)
{
    {
        auto g = Group(5, "empty");
    }
    const std::string shp = Read(Card("empty.shp"));
    ASSERT_EQ(100u, shp.size());
    EXPECT_EQ(50u, BE32(shp, 24));
    EXPECT_EQ(DBL_MAX, LE64(shp, 36));
    EXPECT_EQ(-DBL_MAX, LE64(shp, 52));
    EXPECT_EQ(100u, Read(Card("empty.shx")).size());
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
// a damaged index) are brought back in step when the group opens.
TEST_F(ShapeWriterTest, OpenReconcilesShapesRowsAndIndex)
{
    struct Damage {
        const char* name;
        int rowsKept;    // -1: all
        int shapesKept;  // -1: all (cut at the .shp and its index)
        bool dropIndex;
        int expected;
    } cases[] = {
        {"morerows", -1, 2, false, 2},
        {"moreshapes", 2, -1, false, 2},
        {"noindex", -1, -1, true, 4},
        {"cutrecord", -1, -2, true, 3}, // half of the last record gone, index gone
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
            auto g = Group(5, d.name);
            EXPECT_EQ(d.expected, g->GetRecordCount()) << d.name;
            EXPECT_EQ(d.expected, g->GetDbfFile()->GetRecordCount()) << d.name;
            ASSERT_TRUE(Put(*g, Ring({{9, 9}, {9, 10}, {10, 10}}), 99)) << d.name;
        }
        EXPECT_NE(std::string::npos, Log().find(std::string(d.name) + ".shp")) << d.name;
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
