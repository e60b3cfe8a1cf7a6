/*
 * Checks the shapefile readers and the extent class against files whose content is known. Small
 * helpers lay out header and record bytes in strings, the tests patch single fields to damage
 * them, write the result to the card and open it with a reader. Where the shapelib or GDAL tools
 * are installed, files they wrote are read too; ReadAll turns the reader's output into the same
 * part lists that shpdump yields, so both can be compared. A string must have its full size before
 * a field is put into it, and damage is patched in after the valid bytes. The last test covers
 * rectangle arithmetic alone.
 */
#include "ShapeTestSupport.h"

#include "core/Field/Files/DbfFile.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "core/Field/Files/GeoShapeFileReader.h"
#include "core/Field/Files/RectExtent.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <memory>

namespace {

// Stores v with its highest byte first: 9994 is 0x270A and becomes 00 00 27 0A. Bytes are
// overwritten in place, so the string must already reach at + 4.
void PutBE(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// Stores v with its lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00. The format mixes
// both orders: the file code, the lengths and the record numbers are big-endian, while version,
// shape types, counts and coordinates are little-endian. A field put with the wrong helper reads
// back as a different number.
void PutLE(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void PutD(std::string& b, std::size_t at, double d)
{
    std::uint64_t bits;
    // The bit pattern is copied into an integer so that the shifts below pick its bytes by value;
    // the low byte comes first whatever the byte order of the machine running the test.
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
}

// A header of the published format for type, file length from the size.
std::string Header(int type, std::size_t size, double xmin = 0, double ymin = 0, double xmax = 1, double ymax = 1)
{
    // Fields not set below stay zero, among them the Z and M ranges from byte 68 on.
    std::string b(100, '\0');
    PutBE(b, 0, 9994);
    // The length is counted in 16-bit words and includes the header itself, so size must be that
    // of the whole file: 100 bytes give 50.
    PutBE(b, 24, static_cast<std::uint32_t>(size / 2));
    PutLE(b, 28, 1000);
    PutLE(b, 32, static_cast<std::uint32_t>(type));
    PutD(b, 36, xmin);
    PutD(b, 44, ymin);
    PutD(b, 52, xmax);
    PutD(b, 60, ymax);
    return b;
}

// A poly record (type 5) with parts starting at starts and the points.
std::string PolyRecord(int number, const std::vector<int>& starts, const std::vector<std::pair<double, double>>& pts)
{
    // Content is the type (4 bytes), the box (32) and two counts (8), which makes 44, then 4 bytes
    // a part and 16 a point. One part of four points gives 112 bytes, or 56 words, and a record of
    // 120 bytes with its 8-byte record header.
    const std::size_t content = 44 + 4 * starts.size() + 16 * pts.size();
    // The record's own box, bytes 12 to 43, is left at zero.
    std::string b(8 + content, '\0');
    PutBE(b, 0, static_cast<std::uint32_t>(number));
    PutBE(b, 4, static_cast<std::uint32_t>(content / 2));
    PutLE(b, 8, 5);
    PutLE(b, 44, static_cast<std::uint32_t>(starts.size()));
    PutLE(b, 48, static_cast<std::uint32_t>(pts.size()));
    std::size_t at = 52;
    for (int s : starts) {
        PutLE(b, at, static_cast<std::uint32_t>(s));
        at += 4;
    }
    for (const auto& p : pts) {
        PutD(b, at, p.first);
        PutD(b, at + 8, p.second);
        at += 16;
    }
    return b;
}

// Puts a matching header before finished records; the length covers both, so a record patched
// afterwards without changing its size still sits in a file of the right length.
std::string Shp(int type, const std::string& records)
{
    return Header(type, 100 + records.size()) + records;
}

// Every shape of a reader as parts of (x, y).
bool ReadAll(CShapeFileReader& r, std::vector<Shape>& shapes)
{
    // The reader has one call for points and another for lines and polygons, and the header's type
    // decides which of them fits.
    const bool points = r.GetShapeType() == CShapeFileReader::ePoint || r.GetShapeType() == CShapeFileReader::ePointZ;
    for (;;) {
        bool isNull = false;
        Shape s;
        if (points) {
            C2DPosition p;
            // A failed read ends the loop both at the end of the file and at a bad record. AtEnd
            // tells them apart, so the result is true only when the file was read through.
            if (!r.ReadNextPoint(isNull, p))
                return r.AtEnd();
            if (!isNull)
                s.push_back({Vertex{p.GetX(), p.GetY(), 0, 0}});
        } else {
            // Declared anew for each record, so a null record leaves nothing from the one before
            // to be read or freed twice.
            C2DPositionVector* v = nullptr;
            int n = 0, parts = 0;
            int* starts = nullptr;
            if (!r.ReadNextPolyShape(isNull, v, n, starts, parts))
                return r.AtEnd();
            for (int i = 0; i < parts; ++i) {
                s.emplace_back();
                // A part runs up to the start of the next one, the last up to the point count.
                // With starts 0 and 5 and nine points, the parts are points 0 to 4 and 5 to 8.
                const int end = i + 1 < parts ? starts[i + 1] : n;
                for (int k = starts[i]; k < end; ++k)
                    s.back().push_back(Vertex{(*v)[static_cast<std::size_t>(k)].GetX(),
                                              (*v)[static_cast<std::size_t>(k)].GetY(), 0, 0});
            }
            // The arrays belong to the caller after each successful read; deleting the null
            // pointers of a null record does nothing.
            delete v;
            delete[] starts;
        }
        // A null record is kept as a shape without parts, so positions in the list still match
        // record numbers.
        shapes.push_back(s);
    }
}

// Shape, part and point counts must match exactly; only x and y get a tolerance. It grows with the
// value: at -93.5 it is 1e-9 * 94.5, about 9.5e-8.
bool Near(const std::vector<Shape>& a, const std::vector<Shape>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (std::size_t p = 0; p < a[i].size(); ++p) {
            if (a[i][p].size() != b[i][p].size())
                return false;
            for (std::size_t k = 0; k < a[i][p].size(); ++k)
                for (int c = 0; c < 2; ++c)
                    if (std::fabs(a[i][p][k][c] - b[i][p][k][c]) > 1e-9 * (1 + std::fabs(a[i][p][k][c])))
                        return false;
        }
    }
    return true;
}

// ReadAll fills Z and M with zero, so the values shpdump delivers for them must be cleared before
// the two lists are compared.
void DropZM(std::vector<Shape>& shapes)
{
    for (Shape& s : shapes)
        for (auto& part : s)
            for (Vertex& v : part)
                v[2] = v[3] = 0;
}

} // namespace

class ShapeReaderTest : public CardTest
{
};

TEST_F(ShapeReaderTest, HeaderChecksGiveTheirErrorCodes)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        int error;
        int type;
    };
    std::string badCode = Header(5, 100);
    PutBE(badCode, 0, 9995);
    std::string badVersion = Header(5, 100);
    PutLE(badVersion, 28, 999);
    std::string shortLength = Header(5, 100);
    // 49 words are 98 bytes, less than the header alone, although the file really holds its 100
    // bytes.
    PutBE(shortLength, 24, 49);
    // A refused header leaves the type at 5 even where the file says 13 or 18, so the type means
    // something only when IsHeaderRead is true. Type 11 is accepted while 13 and 18 have error
    // codes of their own.
    const Case cases[] = {
        {"empty.shp", Header(5, 100), true, 0, CShapeFileReader::ePolygon},
        {"short.shp", Header(5, 100).substr(0, 99), false, 8, 5},
        {"code.shp", badCode, false, 7, 5},
        {"version.shp", badVersion, false, 8, 5},
        {"length.shp", shortLength, false, 8, 5},
        {"linez.shp", Header(13, 100), false, 9, 5},
        {"multipointz.shp", Header(18, 100), false, 10, 5},
        {"pointz.shp", Header(11, 100), true, 0, CShapeFileReader::ePointZ},
    };
    for (const Case& c : cases) {
        Write(Card(c.name), c.bytes);
        CShapeFileReader r(QCard(c.name));
        EXPECT_EQ(c.read, r.IsHeaderRead()) << c.name;
        EXPECT_EQ(c.error, r.GetError()) << c.name;
        EXPECT_EQ(c.type, r.GetShapeType()) << c.name;
        bool isNull = false;
        C2DPositionVector* v = nullptr;
        int n = 0, parts = 0;
        int* starts = nullptr;
        // This must fail in every case for a different reason: the header was refused, the file
        // has no records, or it holds points. The pointer has to stay null, as nothing here frees
        // it.
        EXPECT_FALSE(r.ReadNextPolyShape(isNull, v, n, starts, parts)) << c.name;
        EXPECT_EQ(nullptr, v);
    }
    CShapeFileReader missing(QCard("missing.shp"));
    EXPECT_FALSE(missing.IsHeaderRead());
    EXPECT_EQ(2, missing.GetError());
}

TEST_F(ShapeReaderTest, RecordCountComesFromAMatchingIndexOnly)
{
    const std::string shp = Shp(5, PolyRecord(1, {0}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}}));
    // The count follows from the index length alone, (108 - 100) / 8 = 1; the 8-byte entry itself
    // is all zeros and is not needed for it.
    std::string goodIndex = Header(5, 108) + std::string(8, '\0');
    // Claims 116 bytes, two entries, but holds 108. The claim and the real size disagree, so the
    // count is -1, unknown, instead of 2.
    std::string lyingIndex = Header(5, 116) + std::string(8, '\0');
    // An index with no entries gives 0 although the .shp holds a record: the count reports what
    // the index says. -1 stands for no usable index, be it a lying one, one under another name, or
    // a data file not ending in .shp.
    const struct {
        const char* shp;
        const char* shx;
        std::string index;
        int count;
    } cases[] = {
        {"a.shp", "a.shx", goodIndex, 1},
        {"b.SHP", "b.shx", goodIndex, 1},
        {"c.shp", "c.shx", Header(5, 100), 0},
        {"d.shp", "d.shx", lyingIndex, -1},
        {"e.dat", "e.shx", goodIndex, -1},
        {"f.shp", "g.shx", goodIndex, -1},
    };
    for (const auto& c : cases) {
        Write(Card(c.shp), shp);
        Write(Card(c.shx), c.index);
        CShapeFileReader r(QCard(c.shp));
        EXPECT_TRUE(r.IsHeaderRead()) << c.shp;
        EXPECT_EQ(c.count, r.GetRecordCount()) << c.shp;
    }
}

TEST_F(ShapeReaderTest, NullRecordsAreSkippedAndDamagedRecordsRefused)
{
    // A 24-word record (no points) is null; a 25-word one is read.
    std::string null24(8 + 48, '\0');
    PutBE(null24, 0, 1);
    PutBE(null24, 4, 24);
    // Nine points in two parts, so the second start, 5, and point 6 with x = 1.5 show that both
    // arrays are read from the right offsets after the null record.
    std::string records = null24 + PolyRecord(2, {0, 5}, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}, {1, 1}, {1.5, 1}, {1.5, 1.5}, {1, 1}});
    Write(Card("mixed.shp"), Shp(5, records));
    CShapeFileReader r(QCard("mixed.shp"));
    bool isNull = false;
    C2DPositionVector* v = nullptr;
    int n = 0, parts = 0;
    int* starts = nullptr;
    ASSERT_TRUE(r.ReadNextPolyShape(isNull, v, n, starts, parts));
    EXPECT_TRUE(isNull);
    EXPECT_EQ(nullptr, v);
    ASSERT_TRUE(r.ReadNextPolyShape(isNull, v, n, starts, parts));
    EXPECT_FALSE(isNull);
    ASSERT_EQ(9, n);
    ASSERT_EQ(2, parts);
    EXPECT_EQ(0, starts[0]);
    EXPECT_EQ(5, starts[1]);
    EXPECT_EQ(1.5, (*v)[6].GetX());
    delete v;
    delete[] starts;
    // v and starts still hold the addresses just freed. The null checks in the loop below pass
    // only because a failing read clears both itself.
    EXPECT_FALSE(r.ReadNextPolyShape(isNull, v, n, starts, parts));

    // Counts and starts that the record cannot hold: refused, nothing made.
    struct Bad {
        const char* name;
        int partsField;
        int pointsField;
        std::vector<int> starts;
    } bad[] = {
        {"hugepoints", 1, 0x7ffffff0, {0}},
        {"hugeparts", 0x40000000, 4, {0}},
        {"negative", 1, -4, {0}},
        {"startpastend", 2, 4, {0, 9}},
        {"startsfall", 2, 4, {2, 1}},
    };
    // The record is built with valid counts and then patched, so its length stays that of four
    // points. The huge values would slip past a size check done in 32 bits: 0x40000000 parts * 4
    // wraps to 0, and 0x7ffffff0 points * 16 wraps to a negative int. In "startsfall" the first
    // part would run from 2 back to 1.
    for (const Bad& b : bad) {
        std::string rec = PolyRecord(1, b.starts, {{0, 0}, {0, 1}, {1, 1}, {0, 0}});
        PutLE(rec, 44, static_cast<std::uint32_t>(b.partsField));
        PutLE(rec, 48, static_cast<std::uint32_t>(b.pointsField));
        Write(Card(std::string(b.name) + ".shp"), Shp(5, rec));
        CShapeFileReader rb(QCard(std::string(b.name) + ".shp"));
        EXPECT_FALSE(rb.ReadNextPolyShape(isNull, v, n, starts, parts)) << b.name;
        EXPECT_EQ(nullptr, v) << b.name;
        EXPECT_EQ(nullptr, starts) << b.name;
    }
    // A content length past the end of the file.
    std::string cut = PolyRecord(1, {0}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}});
    // Claims 4000 words, 8000 bytes, where 112 bytes of content follow.
    PutBE(cut, 4, 4000);
    Write(Card("cut.shp"), Shp(5, cut));
    CShapeFileReader rc(QCard("cut.shp"));
    EXPECT_FALSE(rc.ReadNextPolyShape(isNull, v, n, starts, parts));
}

// A record's own shape type must be the header's (or the null shape): a
// polygon file whose header says Point, a point record among polygons or a
// polyline among polygons is refused with its error and one log line,
// never read as shapes of the wrong kind.
TEST_F(ShapeReaderTest, RecordsOfAnotherTypeThanTheHeaderAreRefused)
{
    const std::string polygon = PolyRecord(1, {0}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}});
    std::string line = PolyRecord(2, {0}, {{0, 0}, {1, 1}});
    // Polylines and polygons share one layout, so only this type word tells the two records apart.
    PutLE(line, 8, 3);
    // 8 bytes of record header, 4 of type and two doubles make 28; the content is 20 bytes, or 10
    // words.
    std::string point(28, '\0');
    PutBE(point, 0, 1);
    PutBE(point, 4, 10);
    PutLE(point, 8, 1);
    PutD(point, 12, 5);
    PutD(point, 20, 6);
    // A null shape's content is its type word alone, 4 bytes or 2 words, and that type is 0.
    std::string nullPoint(12, '\0');
    PutBE(nullPoint, 0, 1);
    PutBE(nullPoint, 4, 2);
    // Null records count as read, which is why the last case expects 2: the null and the point
    // pass, then the polygon is refused. A plain point is refused under a PointZ header as well.
    const struct {
        const char* name;
        int headerType;
        std::string records;
        int good; // records read before the refused one
    } cases[] = {
        {"pointheader.shp", 1, polygon + polygon + polygon, 0},
        {"pointzheader.shp", 11, point, 0},
        {"polygonheader.shp", 5, point, 0},
        {"lineamongpolygons.shp", 5, polygon + line + polygon, 1},
        {"polygonamonglines.shp", 3, line + polygon, 1},
        {"nullthenpolygon.shp", 1, nullPoint + point + polygon, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Card(c.name), Shp(c.headerType, c.records));
        CShapeFileReader r(QCard(c.name));
        ASSERT_TRUE(r.IsHeaderRead());
        const bool points = c.headerType == 1 || c.headerType == 11;
        int read = 0;
        for (;;) {
            bool isNull = false;
            bool ok;
            if (points) {
                C2DPosition p;
                ok = r.ReadNextPoint(isNull, p);
            } else {
                C2DPositionVector* v = nullptr;
                int n = 0, parts = 0;
                int* starts = nullptr;
                ok = r.ReadNextPolyShape(isNull, v, n, starts, parts);
                delete v;
                delete[] starts;
            }
            if (!ok)
                break;
            ++read;
        }
        EXPECT_EQ(c.good, read);
        // The loop ends the same way at the end of a file, so the error code is what proves that
        // the record was refused and not just missed.
        EXPECT_EQ(CShapeFileReader::eRecordTypeMismatch, r.GetError());
        EXPECT_TRUE(r.HasError());
    }
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("pointheader.shp: record at byte 100 has shape type 5 in a file of type 1"));
    // The header's 100 bytes and one polygon record of 120 put the refused line at byte 220.
    EXPECT_NE(std::string::npos, log.find("lineamongpolygons.shp: record at byte 220 has shape type 3"));
}

// What shapelib's own tools write (multipart, holes, null shapes) and what
// GDAL converts reads back through the reader with the same content.
TEST_F(ShapeReaderTest, FilesOfOtherWritersReadBackTheSame)
{
    QString out;
    const QString poly = QCard("sl_poly");
    if (!RunTool(QStringLiteral("shpcreate"), {poly, QStringLiteral("polygon")}, out))
        GTEST_SKIP() << "shapelib tools not installed";
    // A "+" starts a new part, and a call with no coordinates adds a null shape. The second ring
    // of the first shape lies inside the first one as a hole.
    const QStringList adds[] = {
        {poly, "0", "0", "0", "10", "10", "10", "10", "0", "0", "0", "+", "2", "2", "4", "2", "4", "4", "2", "2"},
        {poly},
        {poly, "20", "20", "20", "21", "21", "21", "20", "20", "+", "30", "30", "30", "31", "31", "31", "30", "30"},
    };
    for (const QStringList& a : adds)
        ASSERT_TRUE(RunTool(QStringLiteral("shpadd"), a, out));
    const QString line = QCard("sl_line");
    ASSERT_TRUE(RunTool(QStringLiteral("shpcreate"), {line, QStringLiteral("arc")}, out));
    ASSERT_TRUE(RunTool(QStringLiteral("shpadd"), {line, "1.5", "2.5", "3.5", "4.5", "+", "7", "8", "9", "10"}, out));
    const QString pts = QCard("sl_point");
    ASSERT_TRUE(RunTool(QStringLiteral("shpcreate"), {pts, QStringLiteral("point")}, out));
    ASSERT_TRUE(RunTool(QStringLiteral("shpadd"), {pts, "-93.5", "41.25"}, out));
    ASSERT_TRUE(RunTool(QStringLiteral("shpadd"), {pts}, out));
    ASSERT_TRUE(RunTool(QStringLiteral("shpadd"), {pts, "-93", "42"}, out));

    QStringList files = {poly + ".shp", line + ".shp", pts + ".shp"};
    // GDAL: a CSV of WKT with a multipolygon, a hole and an empty geometry.
    const std::string csv = Card("g.csv");
    Write(csv, "id,WKT\n"
               "1,\"MULTIPOLYGON (((0 0,0 5,5 5,5 0,0 0),(1 1,2 1,2 2,1 1)),((10 10,10 12,12 12,10 10)))\"\n"
               "2,\n"
               "3,\"POLYGON ((-1 -1,-1 1,1 1,1 -1,-1 -1))\"\n");
    // GDAL is optional: without it the shapelib files are still compared.
    if (RunTool(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), QCard("gdal.shp"),
                                           QString::fromStdString(csv), QStringLiteral("-nlt"),
                                           QStringLiteral("MULTIPOLYGON")},
                out))
        files << QCard("gdal.shp");
    for (const QString& f : files) {
        std::vector<Shape> expected;
        ASSERT_TRUE(ShpDump(f, expected)) << f.toStdString();
        DropZM(expected);
        CShapeFileReader r(f);
        ASSERT_TRUE(r.IsHeaderRead()) << f.toStdString();
        // This count comes from the .shx the other tool wrote, while ReadAll below walks the .shp,
        // so both files of the set are checked.
        EXPECT_EQ(static_cast<int>(expected.size()), r.GetRecordCount());
        std::vector<Shape> got;
        EXPECT_TRUE(ReadAll(r, got)) << f.toStdString();
        // Exact equality works here because the coordinates have few decimals and survive being
        // printed by shpdump; the sample files need Near instead.
        EXPECT_EQ(expected, got) << f.toStdString();
    }
}

TEST_F(ShapeReaderTest, SampleFilesReadAsTheirContentAllows)
{
    const std::string dir = SharedDataDir();
    if (dir.empty())
        GTEST_SKIP() << "no sample files";
    QDir folder(QString::fromStdString(dir) + QStringLiteral("/shapefile"));
    int compared = 0;
    for (const QString& name : folder.entryList({QStringLiteral("*.shp")}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        CShapeFileReader r(path);
        const bool header = r.IsHeaderRead();
        // Header codes as the format says; a file the reader accepts reads
        // to its end without a crash and agrees with shapelib.
        if (!header) {
            EXPECT_TRUE(r.GetError() == 7 || r.GetError() == 8 || r.GetError() == 9 || r.GetError() == 10)
                << name.toStdString() << " " << r.GetError();
            continue;
        }
        // ReadAll has no branch for multipoints; it would treat them as lines or polygons.
        if (r.GetShapeType() == CShapeFileReader::eMultiPoint)
            continue;
        std::vector<Shape> got;
        const bool whole = ReadAll(r, got);
        std::vector<Shape> expected;
        if (!ShpDump(path, expected))
            continue;
        DropZM(expected);
        // A damaged index (shapelib-3dpoints) makes shapelib stop early;
        // the reader walks the .shp itself. Compared where both see it whole.
        if (r.GetRecordCount() != static_cast<int>(expected.size()))
            continue;
        if (whole && QFile::exists(path.left(path.size() - 4) + QStringLiteral(".shx"))) {
            // shapelib lists as many shapes as the index holds (the reader
            // goes on to the end of the .shp) and prints 15 digits.
            if (got.size() > expected.size())
                got.resize(expected.size());
            if (Near(expected, got))
                ++compared;
            else
                ADD_FAILURE() << name.toStdString() << " differs from shpdump";
        }
    }
    // Many conditions above skip a file without failing, so a minimum number of real comparisons
    // keeps the test from passing on nothing.
    EXPECT_GT(compared, 10);
}

TEST_F(ShapeReaderTest, GeoReaderRingsPointsAndExtent)
{
    // Two parts: closed 5 points and open 4 points give two 5-point rings.
    std::string recs = PolyRecord(1, {0, 5}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {2, 2}, {2, 3}, {3, 3}, {3, 2}});
    recs += PolyRecord(2, {0}, {{5, 5}, {6, 6}});
    // The box in the header is deliberately far from the points, so the extent and centre checked
    // below can only come from the header: (40 + 41) / 2 = 40.5 and (-96 - 95) / 2 = -95.5.
    Write(Card("rx.shp"), Header(5, 100 + recs.size(), -96, 40, -95, 41) + recs);
    CGeoShapeFileReader g(QCard("rx.shp"));
    ASSERT_TRUE(g.CheckHeader());
    EXPECT_EQ(CShapeFileReader::ePolygon, g.GetShapeType());
    C2DPositionVectorList rings;
    int n = 0;
    ASSERT_TRUE(g.ReadPolygon(rings, n));
    ASSERT_EQ(2u, rings.size());
    EXPECT_EQ(5u, rings[0].size());
    EXPECT_EQ(5u, rings[1].size());
    // The open part of four points was closed by repeating its first point, hence five.
    EXPECT_EQ(rings[1].front(), rings[1].back());
    EXPECT_FALSE(g.ReadPolygon(rings, n)); // a ring of 2 points
    // ReadPolygon appends to the list and leaves the ring that was too short in it although it
    // returns false. A caller must go by the result, not by the size of the list.
    EXPECT_EQ(3u, rings.size());
    EXPECT_FALSE(g.ReadPolygon(rings, n)); // end of file
    EXPECT_NE(std::string::npos, Log().find("Error reading SHP file, file = " + Card("rx.shp")));

    CRectExtent e;
    EXPECT_EQ(0, g.GetExtent(e));
    ASSERT_NE(nullptr, g.GetCentre());
    EXPECT_NEAR(40.5, g.GetCentre()->GetLLA().latitude, 1e-12);
    EXPECT_NEAR(-95.5, g.GetCentre()->GetLLA().longitude, 1e-12);

    // Projected coordinates: no geographic extent.
    Write(Card("proj.shp"), Header(5, 100, 0, 0, 200, 50));
    CGeoShapeFileReader p(QCard("proj.shp"));
    CRectExtent pe(0);
    // The call returns 0 here just as it does for a usable box, so callers have to ask IsNull as
    // well. The x of 200 is what cannot be a longitude; 50 would pass as a latitude.
    EXPECT_EQ(0, p.GetExtent(pe));
    EXPECT_TRUE(pe.IsNull());

    // Points come back in radians; one out of range is converted and false.
    std::string pts;
    const double xy[][2] = {{-93.5, 41.25}, {190, 10}};
    for (int i = 0; i < 2; ++i) {
        std::string rec(28, '\0');
        PutBE(rec, 0, static_cast<std::uint32_t>(i + 1));
        PutBE(rec, 4, 10);
        PutLE(rec, 8, 1);
        PutD(rec, 12, xy[i][0]);
        PutD(rec, 20, xy[i][1]);
        pts += rec;
    }
    Write(Card("pts.shp"), Shp(1, pts));
    CGeoShapeFileReader gp(QCard("pts.shp"));
    C2DPosition point;
    EXPECT_TRUE(gp.ReadPoint(point));
    EXPECT_DOUBLE_EQ(-93.5 * 0.017453292519943295, point.GetX());
    // The longitude 190 lies beyond 180. The point is still filled in, so the result must be
    // checked before using it.
    EXPECT_FALSE(gp.ReadPoint(point));
    EXPECT_DOUBLE_EQ(190 * 0.017453292519943295, point.GetX());

    // Null shapes only: skipped, then the end of the file.
    std::string nulls;
    for (int i = 0; i < 3; ++i) {
        std::string rec(12, '\0');
        PutBE(rec, 0, static_cast<std::uint32_t>(i + 1));
        PutBE(rec, 4, 2);
        nulls += rec;
    }
    Write(Card("nulls.shp"), Shp(5, nulls));
    CGeoShapeFileReader gn(QCard("nulls.shp"));
    C2DPositionVectorList none;
    EXPECT_FALSE(gn.ReadPolyShape(none, n));
    EXPECT_TRUE(none.empty());
}

TEST_F(ShapeReaderTest, RectExtentOperations)
{
    // Positions given as east and north need a local origin, so it has to be set before the first
    // call of at.
    FPL_ltp_set_origin(LLAPoint{41.0, -93.0, 0.0});
    auto at = [](double e, double n) {
        ENUPoint p{e, n, 0};
        return CPosition(p);
    };
    CRectExtent e(1);
    EXPECT_TRUE(e.IsNull());
    // The first point turns a null extent into a box of no size at (3, 4). The next one stretches
    // it to east -1 to 3 and north 4 to 10, so width 4 and height 6.
    e.Include(at(3, 4));
    EXPECT_FALSE(e.IsNull());
    EXPECT_EQ(0.0, e.GetWidth());
    e.Include(at(-1, 10));
    EXPECT_EQ(4.0, e.GetWidth());
    EXPECT_EQ(6.0, e.GetHeight());

    CRectExtent u(1);
    // A null extent is neutral in a union on either side: here the result is e, and below v keeps
    // its bounds.
    u.Union(e);
    EXPECT_EQ(-1.0, u.GetMinEast());
    CRectExtent v = e;
    v.Union(CRectExtent(1));
    EXPECT_EQ(10.0, v.GetMaxNorth());

    const CRectExtent a(0, 0, 10, 4), touching(10, 0, 12, 4), apart(10.5, 0, 12, 4);
    // Edges belong to the box: sharing east = 10 counts as intersecting, and the corner (10, 4)
    // counts as contained further down.
    EXPECT_TRUE(a.Intersects(touching));
    EXPECT_FALSE(a.Intersects(apart));
    EXPECT_FALSE(a.Intersects(CRectExtent(1)));
    // One unset bound makes the whole extent null, so neither test may succeed although the
    // numbers alone would overlap.
    EXPECT_FALSE(CRectExtent(0, 0, 1e308, 4).Intersects(a)); // one null bound
    EXPECT_FALSE(CRectExtent(0, 0, 1e308, 4).Contains(at(1, 1)));
    EXPECT_TRUE(a.Contains(at(10, 4)));

    CRectExtent s = a;
    // Scaling works about the centre, (5, 2) here: the half width grows from 5 to 10, which gives
    // east -5 to 15, and the centre stays put.
    s.Scale(2);
    EXPECT_EQ(-5.0, s.GetMinEast());
    EXPECT_EQ(20.0, s.GetWidth());
    EXPECT_EQ(8.0, s.GetHeight());
    EXPECT_EQ(5.0, s.GetCentre().GetENU().east);
    CRectExtent same = a;
    same.Scale(1);
    EXPECT_EQ(a.GetMinNorth(), same.GetMinNorth());
    CRectExtent neg = a;
    // The half width turns negative, so the minimum lands at 5 + 5 = 10 and the bounds swap sides.
    neg.Scale(-1); // reported, and still computed
    EXPECT_EQ(10.0, neg.GetMinEast());

    CRectExtent o = a;
    // Orientation 2 exchanges the corners, so the "minimum" is the larger value (10, 4) until
    // Orient(0) puts them back. Expand then moves each side out by 1, from 0 to -1 and from 4 to
    // 5.
    o.Orient(2);
    EXPECT_EQ(10.0, o.GetMinEast());
    EXPECT_EQ(4.0, o.GetMinNorth());
    o.Orient(0);
    EXPECT_EQ(0.0, o.GetMinEast());
    o.Expand(1);
    EXPECT_EQ(-1.0, o.GetMinEast());
    EXPECT_EQ(5.0, o.GetMaxNorth());
    // The origin is shared state outside this fixture and would carry over into later tests. The
    // checks above are EXPECTs, which do not return on failure, so this line is still reached.
    FPL_ltp_clear_origin();
}
