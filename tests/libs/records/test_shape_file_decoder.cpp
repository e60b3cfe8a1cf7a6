// The shapefile decoder on files built in memory with the record writers:
// good files of every kind it reads come back shape for shape, damaged ones
// are refused with their error and the records behind a damaged one are
// still read after SkipRecord; the file source reads as the memory source
// does, on the public sample files too.

#include "libs/records/ByteSource.h"
#include "libs/records/RecordLog.h"
#include "libs/records/ShapeFileDecoder.h"
#include "libs/records/ShapeRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Records::ShapeFileDecoder;
using ShapeRecords::PutLittle32;

// One shape as read back: null, or its points with the first point of each
// part.
struct Shape {
    // Starts as null so that a fresh Shape is already the expected value of a null record;
    // Points() is what clears the flag.
    bool isNull = true;
    C2DPositionVector points;
    std::vector<int> starts;
    bool operator==(const Shape& o) const
    {
        return isNull == o.isNull && points == o.points && starts == o.starts;
    }
};

Shape Null()
{
    return Shape();
}

// The default start list {0} stands for a single part beginning at the first point. Point files
// pass {} instead, because ReadShape leaves the starts empty for them and the comparison includes
// the starts.
Shape Points(const C2DPositionVector& points, std::vector<int> starts = {0})
{
    Shape s;
    s.isNull = false;
    s.points = points;
    s.starts = std::move(starts);
    return s;
}

::std::ostream& operator<<(::std::ostream& os, const Shape& s)
{
    // GoogleTest finds this operator through the argument's namespace and prints shapes with it
    // when a check fails. It gives counts and part starts but no coordinates, so two shapes that
    // differ in a coordinate alone print the same.
    if (s.isNull)
        return os << "null";
    os << s.points.size() << " points, starts";
    for (int start : s.starts)
        os << ' ' << start;
    return os;
}

// Record bytes with 8 bytes left for the head, as the writers make them.
Bytes PointRecord(int type, double x, double y)
{
    Bytes r;
    // The same attributes go to the encoder for each type. EXPECT is used in these helpers because
    // ASSERT returns without a value and so compiles only in functions returning void.
    const STrackingAttributes za{12.5, 3600.0};
    EXPECT_TRUE(ShapeRecords::EncodePointRecord(r, type, C2DPosition(x, y), &za));
    return r;
}

// The points come by value, so the encoder works on a copy and the constants shared by the tests
// stay unchanged.
Bytes PolyRecord(int type, C2DPositionVector points)
{
    Bytes r;
    EXPECT_TRUE(ShapeRecords::EncodePolyRecord(r, type, points.data(), points.size(), nullptr, 0));
    return r;
}

// A poly record of several parts (the writers make one-part records only).
Bytes MultiPartRecord(int type, const C2DPositionVector& points, const std::vector<int>& starts)
{
    // 8 bytes of head, 44 of fixed content (type 4, box 32, two counts 8), then 4 for each start
    // and 16 for each point. kLine with two starts takes 8 + 44 + 8 + 48 = 108 bytes.
    Bytes r(8 + 44 + 4 * starts.size() + 16 * points.size());
    // Offsets from here on count from the content, not from the record. The part count at b + 36
    // is therefore byte 44 of the record, the offset that the damage cases use.
    std::uint8_t* b = r.data() + 8;
    PutLittle32(b, type);
    CShapeBoundingBox box;
    for (const C2DPosition& p : points)
        box.Extend(p);
    box.PutXY(b + 4);
    PutLittle32(b + 36, static_cast<std::int32_t>(starts.size()));
    PutLittle32(b + 40, static_cast<std::int32_t>(points.size()));
    std::uint8_t* at = b + 44;
    // The starts go in unchecked on purpose: the damage cases pass lists such as {5, 0} and {-1}
    // to get records that a reader has to refuse.
    for (int s : starts) {
        PutLittle32(at, s);
        at += 4;
    }
    for (const C2DPosition& p : points) {
        ShapeRecords::PutLittleDouble(at, p.GetX());
        ShapeRecords::PutLittleDouble(at + 8, p.GetY());
        at += 16;
    }
    return r;
}

// A point record whose content ends inside its Y.
Bytes ShortPointRecord()
{
    // 16 content bytes hold the type (4), X (8) and the first half of Y. Build writes this true
    // length into the head, so the record is too short for a point but its end can still be found.
    Bytes r(8 + 16, 0);
    PutLittle32(r.data() + 8, eShapePoint);
    return r;
}

Bytes NullRecord()
{
    // Four zero content bytes are shape type 0, the null shape, which carries nothing after its
    // type.
    return Bytes(8 + 4, 0);
}

// A ".shp" and its ".shx" of the records (heads written here, numbered from
// 1, with their true lengths), a header box around box.
struct ShapeFile {
    Bytes shp;
    Bytes shx;
};

// Puts the records one behind the other, with an index entry for each, and writes both headers
// last. The damage callback gets each record's zero-based place and its bytes, and may change them
// before they are added to the file.
ShapeFile Build(int type, std::vector<Bytes> records, const std::function<void(std::size_t, Bytes&)>& damage = {})
{
    ShapeFile f;
    // Room for the headers comes first so that record offsets are right from the start; the
    // headers themselves need the final file lengths and are filled in at the end.
    f.shp.resize(ShapeRecords::kHeaderBytes);
    f.shx.resize(ShapeRecords::kHeaderBytes);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Bytes& r = records[i];
        // Shapefile lengths and offsets count 16-bit words, and a content length leaves out the
        // 8-byte head. A record of 136 bytes has (136 - 8) / 2 = 64 words.
        const int contentWords = static_cast<int>((r.size() - 8) / 2);
        ShapeRecords::EncodeRecordHead(r.data(), static_cast<int>(i + 1), contentWords);
        std::uint8_t entry[8];
        // Must run before the record is added, while the size of shp is still the record's offset.
        // The first entry says 100 / 2 = 50; behind a record of 136 bytes the second says 236 / 2
        // = 118.
        ShapeRecords::EncodeIndexEntry(entry, static_cast<int>(f.shp.size() / 2), contentWords);
        // Damage comes after the head and the index entry are made. A false length written here
        // lands in the .shp alone, and the index keeps the true offset and length, which is what
        // lets the tests skip such a record through the index.
        if (damage)
            damage(i, r);
        f.shp.insert(f.shp.end(), r.begin(), r.end());
        f.shx.insert(f.shx.end(), entry, entry + 8);
    }
    CShapeFileHeader header;
    header.m_ShapeType = type;
    // The box is fixed and not worked out from the records. The tests compare GetBox with these
    // four numbers, so a change here has to be made there too.
    header.m_Box.Extend(C2DPosition(-93.5, 41.25));
    header.m_Box.Extend(C2DPosition(-93.0, 42.0));
    header.m_FileLength = static_cast<int>(f.shp.size() / 2);
    ShapeRecords::EncodeHeader(header, IsTrackingShapeType(type), f.shp.data());
    // The index shares type and box with the main file but has its own length. One record of 136
    // bytes gives 118 words for the .shp and (100 + 8) / 2 = 54 for the .shx.
    header.m_FileLength = static_cast<int>(f.shx.size() / 2);
    ShapeRecords::EncodeHeader(header, IsTrackingShapeType(type), f.shx.data());
    return f;
}

// The next shape of the decoder's kind.
bool ReadShape(ShapeFileDecoder& d, Shape& s)
{
    // Clears what the previous record left, since the point branch fills in nothing for a null
    // record.
    s = Shape();
    // The file's type picks the call, not the type of the next record. A polyline in a point file
    // is thus asked for as a point, and the decoder has to notice the mismatch.
    if (IsPointShapeType(d.GetFileShapeType())) {
        C2DPosition p;
        if (!d.ReadPoint(s.isNull, p))
            return false;
        // A null record keeps the fresh Shape as it is; a point becomes a shape of one point
        // without part starts.
        if (!s.isNull)
            s = Points({p}, {});
        return true;
    }
    return d.ReadPoly(s.isNull, s.points, s.starts);
}

// Every shape up to the first refusal.
std::vector<Shape> ReadAll(ShapeFileDecoder& d)
{
    std::vector<Shape> shapes;
    Shape s;
    // False means either the end or a refused record, so a caller that cares which has to ask
    // AtEnd() afterwards.
    while (ReadShape(d, s))
        shapes.push_back(s);
    return shapes;
}

// Every shape, skipping refused records; refused counts them.
std::vector<Shape> ReadSkipping(ShapeFileDecoder& d, Records::ByteSource* index, int& refused)
{
    std::vector<Shape> shapes;
    refused = 0;
    Shape s;
    // The bound ends the loop even if SkipRecord kept returning true without moving on, so such a
    // bug fails a comparison instead of hanging the test run.
    for (int guard = 0; guard < 100000; ++guard) {
        if (ReadShape(d, s)) {
            shapes.push_back(s);
            continue;
        }
        // Asked after a failed read only: at the end there was no record to refuse, and nothing is
        // counted.
        if (d.AtEnd())
            break;
        // Counted before the skip, so a refused last record still counts although SkipRecord then
        // finds nothing behind it.
        ++refused;
        if (!d.SkipRecord(index))
            break;
    }
    return shapes;
}

// The hook is a plain function without an object of its own, so CaptureLine and LogCapture share
// their lines through this one static list.
std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureLine(int level, const char* text)
{
    // The level goes in front of the text, which is why the expected line in the mismatch test
    // begins with "2 ".
    LoggedLines().push_back(std::to_string(level) + " " + text);
}

// Log lines go to the capture while one lives.
struct LogCapture {
    // The list is emptied before the hook is set, so each capture starts from zero lines. List and
    // hook are both global: keep one capture alive at a time, since a second would empty the list
    // of the first and remove the hook when it goes.
    LogCapture()
    {
        LoggedLines().clear();
        Records::SetLogHook(&CaptureLine);
    }
    ~LogCapture() { Records::SetLogHook(nullptr); }
    const std::vector<std::string>& Lines() const { return LoggedLines(); }
};

// A ring repeats its first point at the end, so four corners make five points.
const C2DPositionVector kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}; // clockwise
const C2DPositionVector kLine = {{1.5, 2.5}, {3.5, 4.5}, {7, 8}};
// An outer ring and a hole, one record.
const C2DPositionVector kRingAndHole = {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}};

} // namespace

// Each case is read three times: with an index, again after CountRecordsInFile, and by a second
// decoder without an index. All three must give the same shapes.
TEST(ShapeFileDecoder, GoodFilesReadBackShapeForShape)
{
    // A PolygonZ-style record is not this reader's; a record that carries
    // more than its points (a writer's Z and M arrays) is passed over by its
    // length. Both made here by padding a plain record.
    Bytes padded = PolyRecord(eShapePolyLine, kLine);
    // Adds 16 + 8 * 3 = 40 bytes behind the three points while the point count stays at 3. Build
    // takes the content length from the grown record, so a reader that worked out the next head
    // from the point count would land in the filler.
    padded.resize(padded.size() + 16 + 8 * kLine.size(), 0xAB);
    const struct {
        const char* name;
        int type;
        std::vector<Bytes> records;
        std::vector<Shape> shapes;
    } cases[] = {
        {"points and a null", eShapePoint,
         {PointRecord(eShapePoint, -93.5, 41.25), NullRecord(), PointRecord(eShapePoint, -93, 42)},
         {Points({{-93.5, 41.25}}, {}), Null(), Points({{-93, 42}}, {})}},
        {"PointZ (Z and M passed over)", eShapePointZ,
         {PointRecord(eShapePointZ, 5, 6), PointRecord(eShapePointZ, 7, 8)},
         {Points({{5, 6}}, {}), Points({{7, 8}}, {})}},
        {"polylines", eShapePolyLine,
         {PolyRecord(eShapePolyLine, kLine), padded, MultiPartRecord(eShapePolyLine, kLine, {0, 2})},
         {Points(kLine), Points(kLine), Points(kLine, {0, 2})}},
        {"polygons, a null and a multi-part one", eShapePolygon,
         {PolyRecord(eShapePolygon, kSquare), NullRecord(), MultiPartRecord(eShapePolygon, kRingAndHole, {0, 5})},
         {Points(kSquare), Null(), Points(kRingAndHole, {0, 5})}},
        {"null shapes only", eShapePolygon, {NullRecord(), NullRecord()}, {Null(), Null()}},
        {"no records", eShapePolyLine, {}, {}},
        // A box and counts of nothing: too short to be more than null.
        {"a record without parts or points", eShapePolyLine, {MultiPartRecord(eShapePolyLine, {}, {})}, {Null()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapeFile f = Build(c.type, c.records);
        Records::MemoryByteSource shp(f.shp.data(), f.shp.size());
        Records::MemoryByteSource shx(f.shx.data(), f.shx.size());
        ShapeFileDecoder d(shp, "good.shp");
        ASSERT_TRUE(d.ReadHeader(&shx));
        EXPECT_EQ(ShapeFileDecoder::eNoError, d.GetError());
        EXPECT_EQ(c.type, d.GetFileShapeType());
        EXPECT_EQ(static_cast<int>(c.shapes.size()), d.GetRecordCount());
        EXPECT_EQ(-93.5, d.GetBox().m_XMin);
        EXPECT_EQ(41.25, d.GetBox().m_YMin);
        EXPECT_EQ(-93.0, d.GetBox().m_XMax);
        EXPECT_EQ(42.0, d.GetBox().m_YMax);

        // ReadAll stops at a refusal as well as at the end. The AtEnd check below tells the two
        // apart; eNoError alone would not, because a damaged record is refused without setting an
        // error.
        EXPECT_EQ(c.shapes, ReadAll(d));
        EXPECT_TRUE(d.AtEnd());
        EXPECT_EQ(ShapeFileDecoder::eNoError, d.GetError());
        // Null records count as passed like the others.
        EXPECT_EQ(static_cast<int>(c.shapes.size()), d.GetRecordsPassed());

        // Walking the heads counts the same and starts the reading again.
        EXPECT_EQ(static_cast<int>(c.shapes.size()), d.CountRecordsInFile());
        // The walk puts the decoder back before the first record; otherwise the second ReadAll
        // would find nothing left.
        EXPECT_EQ(0, d.GetRecordsPassed());
        EXPECT_EQ(c.shapes, ReadAll(d));

        // Without an index: no count, the same shapes.
        ShapeFileDecoder alone(shp, "good.shp");
        // This decoder shares its source with one that has just read to the end. That works
        // because ReadAt is given a position, and each decoder keeps its own.
        ASSERT_TRUE(alone.ReadHeader(nullptr));
        // -1 means that the count is not known, as opposed to the 0 of an index without entries.
        EXPECT_EQ(-1, alone.GetRecordCount());
        EXPECT_EQ(c.shapes, ReadAll(alone));
    }
}

TEST(ShapeFileDecoder, HeaderChecksGiveTheirErrorCodes)
{
    const ShapeFile good = Build(eShapePolygon, {PolyRecord(eShapePolygon, kSquare)});
    // Copies the good file and overwrites raw bytes at an offset, without growing it. The byte
    // order is left to the case: the file code and the length at 24 are big-endian, the version at
    // 28 is little-endian.
    const auto with = [&good](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = good.shp;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // The shape type at byte 32 is little-endian, so a plain integer write does here.
    const auto typed = [&good](int type) {
        Bytes b = good.shp;
        PutLittle32(b.data() + 32, type);
        return b;
    };
    // The file code 9994 is 0x270A, so 0x27 0x0B makes 9995. A length of 49 words is 98 bytes, two
    // fewer than the header itself. The box can be read in the cases where the code is right and
    // all 100 bytes are there.
    const struct {
        const char* name;
        Bytes shp;
        int error;
        bool box; // the box can be read all the same
    } cases[] = {
        {"bad file code", with(2, {0x27, 0x0B}), ShapeFileDecoder::eBadFileCode, false},
        {"file code of another byte order", with(0, {0x0A, 0x27, 0x00, 0x00}), ShapeFileDecoder::eBadFileCode, false},
        {"shorter than a header", Bytes(good.shp.begin(), good.shp.begin() + 99), ShapeFileDecoder::eBadHeader, false},
        {"empty", Bytes(), ShapeFileDecoder::eBadHeader, false},
        {"bad version", with(28, {0xE7, 0x03}), ShapeFileDecoder::eBadHeader, true},
        {"length under a header", with(24, {0, 0, 0, 49}), ShapeFileDecoder::eBadHeader, true},
        {"PolyLineZ", typed(eShapePolyLineZ), ShapeFileDecoder::eUnsupportedZM, true},
        {"PolygonM", typed(eShapePolygonM), ShapeFileDecoder::eUnsupportedZM, true},
        {"MultiPointZ", typed(eShapeMultiPointZ), ShapeFileDecoder::eUnsupportedType, true},
        {"unknown type 2", typed(2), ShapeFileDecoder::eUnsupportedType, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records::MemoryByteSource shp(c.shp.data(), c.shp.size());
        ShapeFileDecoder d(shp, "bad.shp");
        EXPECT_FALSE(d.ReadHeader(nullptr));
        EXPECT_FALSE(d.IsHeaderRead());
        EXPECT_EQ(c.error, d.GetError());
        // A refused type is not kept: even for the PolyLineZ file the decoder reports the null
        // type, and the error code is what tells why.
        EXPECT_EQ(eShapeNull, d.GetFileShapeType());
        // Called after the failed ReadHeader, as the box of a file that cannot be read may still
        // be wanted. It needs less to be right than the whole header does.
        EXPECT_EQ(c.box, d.ReadBoundingBox());
        if (c.box) {
            EXPECT_EQ(-93.5, d.GetBox().m_XMin);
        }
        EXPECT_EQ(c.box, d.IsBoxRead());
    }
}

TEST(ShapeFileDecoder, RecordCountComesFromAMatchingIndexOnly)
{
    const ShapeFile f = Build(eShapePolygon, {PolyRecord(eShapePolygon, kSquare), NullRecord()});
    Bytes longer = f.shx;
    // Adds room for one whole entry but leaves the length in the header alone: 124 bytes in a file
    // that claims 116.
    longer.resize(longer.size() + 8);
    Bytes badCode = f.shx;
    // Byte 3 is the low byte of the big-endian file code, which becomes 9995.
    badCode[3] = 0x0B;
    Bytes badVersion = f.shx;
    badVersion[28] = 0;
    Bytes headerOnly = Build(eShapePolygon, {}).shx;
    const struct {
        const char* name;
        Bytes shx;
        int count;
    } cases[] = {
        {"matching", f.shx, 2},
        {"header only", headerOnly, 0},
        {"longer than its header says", longer, -1},
        {"bad file code", badCode, -1},
        {"bad version", badVersion, -1},
        {"cut inside its header", Bytes(f.shx.begin(), f.shx.begin() + 60), -1},
    };
    Records::MemoryByteSource shp(f.shp.data(), f.shp.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records::MemoryByteSource shx(c.shx.data(), c.shx.size());
        ShapeFileDecoder d(shp, "count.shp");
        // Succeeds for each of the indexes, the bad ones included: a useless index costs the
        // record count and not the file.
        ASSERT_TRUE(d.ReadHeader(&shx));
        EXPECT_EQ(c.count, d.GetRecordCount());
    }
}

// A damaged record between two good ones: refused with its error, nothing
// handed out, and the record behind it read after SkipRecord, through the
// index and (where the damaged record's own length still fits) without it.
TEST(ShapeFileDecoder, DamagedRecordsAreRefusedAndTheOnesBehindThemRead)
{
    // The offset counts from the start of the record, head included. Both values are captured by
    // copy because the returned function runs long after this call has ended.
    const auto field = [](std::size_t at, std::int32_t value) {
        return [at, value](Bytes& r) { PutLittle32(r.data() + at, value); };
    };
    // Falsifies the length in the record's own head, which is big-endian unlike the counts in the
    // content.
    const auto contentWords = [](std::int32_t words) {
        return [words](Bytes& r) { ShapeRecords::PutBig32(r.data() + 4, words); };
    };
    // Offsets in a poly record: type 8, parts 44, points 48, starts 52.
    const struct {
        const char* name;
        int type;
        Bytes record; // the middle record, before its damage
        // Empty where the record is already wrong as built. Some counts are chosen to overflow:
        // 0x40000000 parts of 4 bytes come to exactly 0 in 32 bits, so a size check in 32-bit
        // arithmetic would let them through. A count of 6 points is the near miss, needing 44 + 4
        // + 96 = 144 bytes where the content has 128.
        std::function<void(Bytes&)> damage;
        // A damaged record leaves this at eNoError and shows by the false return alone; a record
        // of another type is the case that sets a code.
        int error;
        // False where the head's own length is damaged, since without an index that length is the
        // one way to the next record.
        bool skipsWithoutIndex;
    } cases[] = {
        {"points too many for the content", eShapePolygon, PolyRecord(eShapePolygon, kSquare), field(48, 0x7ffffff0),
         ShapeFileDecoder::eNoError, true},
        {"one point more than the content", eShapePolygon, PolyRecord(eShapePolygon, kSquare), field(48, 6),
         ShapeFileDecoder::eNoError, true},
        {"parts too many for the content", eShapePolygon, PolyRecord(eShapePolygon, kSquare), field(44, 0x40000000),
         ShapeFileDecoder::eNoError, true},
        {"negative point count", eShapePolygon, PolyRecord(eShapePolygon, kSquare), field(48, -4),
         ShapeFileDecoder::eNoError, true},
        {"negative part count", eShapePolyLine, PolyRecord(eShapePolyLine, kLine), field(44, -1),
         ShapeFileDecoder::eNoError, true},
        {"falling part starts", eShapePolygon, MultiPartRecord(eShapePolygon, kRingAndHole, {5, 0}), {},
         ShapeFileDecoder::eNoError, true},
        {"repeated part start", eShapePolygon, MultiPartRecord(eShapePolygon, kRingAndHole, {0, 0}), {},
         ShapeFileDecoder::eNoError, true},
        {"part start past the points", eShapePolyLine, MultiPartRecord(eShapePolyLine, kLine, {0, 3}), {},
         ShapeFileDecoder::eNoError, true},
        {"first part start negative", eShapePolyLine, MultiPartRecord(eShapePolyLine, kLine, {-1}), {},
         ShapeFileDecoder::eNoError, true},
        {"content past the end of the file", eShapePolygon, PolyRecord(eShapePolygon, kSquare), contentWords(4000),
         ShapeFileDecoder::eNoError, false},
        {"no content", eShapePolygon, PolyRecord(eShapePolygon, kSquare), contentWords(0),
         ShapeFileDecoder::eNoError, false},
        {"polyline in a polygon file", eShapePolygon, PolyRecord(eShapePolyLine, kLine), {},
         ShapeFileDecoder::eRecordTypeMismatch, true},
        {"point in a polygon file", eShapePolygon, PointRecord(eShapePoint, 1, 2), {},
         ShapeFileDecoder::eRecordTypeMismatch, true},
        {"polygon in a point file", eShapePoint, PolyRecord(eShapePolygon, kSquare), {},
         ShapeFileDecoder::eRecordTypeMismatch, true},
        {"point record too short for its point", eShapePoint, ShortPointRecord(), {}, ShapeFileDecoder::eNoError,
         true},
        {"point content past the end", eShapePoint, PointRecord(eShapePoint, 1, 2), contentWords(400),
         ShapeFileDecoder::eNoError, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool points = IsPointShapeType(c.type);
        const Bytes good = points ? PointRecord(c.type, 3, 4) : PolyRecord(c.type, kSquare);
        const Shape shape = points ? Points({{3, 4}}, {}) : Points(kSquare);
        // The damage goes to the middle record alone. The test for an empty function matters:
        // calling an empty std::function throws.
        const ShapeFile f = Build(c.type, {good, c.record, good}, [&c](std::size_t i, Bytes& r) {
            if (i == 1 && c.damage)
                c.damage(r);
        });
        Records::MemoryByteSource shp(f.shp.data(), f.shp.size());
        Records::MemoryByteSource shx(f.shx.data(), f.shx.size());
        for (const bool withIndex : {true, false}) {
            SCOPED_TRACE(withIndex ? "with index" : "without index");
            // A new capture for each round, so that the count at the end of the round covers this
            // decoder alone.
            LogCapture log;
            ShapeFileDecoder d(shp, "damaged.shp");
            ASSERT_TRUE(d.ReadHeader(withIndex ? &shx : nullptr));
            Shape s;
            ASSERT_TRUE(ReadShape(d, s));
            EXPECT_EQ(shape, s);
            if (points) {
                // Called directly and not through ReadShape, so that the decoder's own answer is
                // tested.
                C2DPosition p(-1, -1);
                EXPECT_FALSE(d.ReadPoint(s.isNull, p));
            } else {
                // s still holds the first record here, since ReadShape with its reset is not used.
                // The two checks below therefore prove that ReadPoly itself empties the lists when
                // it refuses.
                EXPECT_FALSE(d.ReadPoly(s.isNull, s.points, s.starts));
                EXPECT_TRUE(s.points.empty());
                EXPECT_TRUE(s.starts.empty());
            }
            EXPECT_EQ(c.error, d.GetError());
            // A refused record is not passed yet. The decoder stays in front of it until
            // SkipRecord is called.
            EXPECT_EQ(1, d.GetRecordsPassed());
            const bool skips = withIndex || c.skipsWithoutIndex;
            ASSERT_EQ(skips, d.SkipRecord(withIndex ? &shx : nullptr));
            if (skips) {
                ASSERT_TRUE(ReadShape(d, s));
                EXPECT_EQ(shape, s);
                // The good one, the skipped one and the good one behind it: skipping counts as
                // passing.
                EXPECT_EQ(3, d.GetRecordsPassed());
                EXPECT_FALSE(ReadShape(d, s));
                EXPECT_TRUE(d.AtEnd());
            }
            // Only a record of another type is logged, once.
            EXPECT_EQ(c.error == ShapeFileDecoder::eRecordTypeMismatch ? 1u : 0u, log.Lines().size());
        }
    }
}

TEST(ShapeFileDecoder, TypeMismatchIsLoggedOnceWithWhereAndWhat)
{
    LogCapture log;
    const Bytes line = PolyRecord(eShapePolyLine, kLine);
    const ShapeFile f = Build(eShapePolygon, {PolyRecord(eShapePolygon, kSquare), line, line, NullRecord()});
    Records::MemoryByteSource shp(f.shp.data(), f.shp.size());
    Records::MemoryByteSource shx(f.shx.data(), f.shx.size());
    ShapeFileDecoder d(shp, "fields/north.shp");
    ASSERT_TRUE(d.ReadHeader(&shx));
    int refused = 0;
    const std::vector<Shape> shapes = ReadSkipping(d, &shx, refused);
    EXPECT_EQ((std::vector<Shape>{Points(kSquare), Null()}), shapes);
    EXPECT_EQ(2, refused);
    // The error stays set although the null record after the two refusals was read without
    // trouble, so it tells what went wrong in the file and not how the last read went.
    EXPECT_EQ(ShapeFileDecoder::eRecordTypeMismatch, d.GetError());
    // The second record starts behind the 100-byte header and the first record. The message gives
    // this offset in bytes, while the index holds it in words.
    const std::size_t second = 100 + PolyRecord(eShapePolygon, kSquare).size();
    // Two records are refused but one line is logged, so a file full of them cannot flood the log.
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("2 Shape file fields/north.shp: record at byte " + std::to_string(second) +
                  " has shape type 3 in a file of type 5: not read",
              log.Lines()[0]);
}

// A file cut inside its last record (a card pulled while writing): the
// records before it read, the cut one is refused, there is nothing to skip
// to, and walking the heads counts the whole records only.
TEST(ShapeFileDecoder, TruncatedFileReadsUpToTheCut)
{
    const ShapeFile whole = Build(eShapePolyLine, {PolyRecord(eShapePolyLine, kLine), PolyRecord(eShapePolyLine, kLine),
                                                   PolyRecord(eShapePolyLine, kLine)});
    const std::size_t recordBytes = PolyRecord(eShapePolyLine, kLine).size();
    Records::MemoryByteSource shx(whole.shx.data(), whole.shx.size());
    // How much of the third record is left: 1 and 7 bytes end inside its head, 8 is a head without
    // content, and the last lacks a single byte of the record.
    for (const std::size_t cut : {std::size_t(1), std::size_t(7), std::size_t(8), recordBytes - 1}) {
        Records::ByteSource* const indexes[] = {&shx, nullptr};
        for (Records::ByteSource* index : indexes) {
            SCOPED_TRACE(std::to_string(cut) + (index ? " bytes, with index" : " bytes, without index"));
            const Bytes shp(whole.shp.begin(),
                            whole.shp.begin() + static_cast<std::ptrdiff_t>(100 + 2 * recordBytes + cut));
            Records::MemoryByteSource source(shp.data(), shp.size());
            ShapeFileDecoder d(source, "cut.shp");
            // The header still claims the length of the whole file. That must not make ReadHeader
            // fail, or the two whole records would be lost.
            ASSERT_TRUE(d.ReadHeader(index));
            EXPECT_EQ(index ? 3 : -1, d.GetRecordCount()); // the index still says three
            int refused = 0;
            EXPECT_EQ((std::vector<Shape>{Points(kLine), Points(kLine)}), ReadSkipping(d, index, refused));
            // Leaves open whether a rest too short for a record is taken as the end (0) or as a
            // refused record (1).
            EXPECT_LE(refused, 1);
            Shape s;
            EXPECT_FALSE(ReadShape(d, s));
            EXPECT_FALSE(d.SkipRecord(index));
            EXPECT_EQ(2, d.CountRecordsInFile());
        }
    }
}

TEST(ShapeFileDecoder, SkipWithoutARefusalOrPastTheLastRecordGoesNowhere)
{
    const ShapeFile f = Build(eShapePolygon, {PolyRecord(eShapePolygon, kSquare)}, [](std::size_t, Bytes& r) {
        PutLittle32(r.data() + 48, 1000); // more points than the content holds
    });
    Records::MemoryByteSource shp(f.shp.data(), f.shp.size());
    Records::MemoryByteSource shx(f.shx.data(), f.shx.size());
    ShapeFileDecoder d(shp, "one.shp");
    ASSERT_TRUE(d.ReadHeader(&shx));
    // SkipRecord goes past a refused record; without a refusal before it, it must not drop a good
    // one.
    EXPECT_FALSE(d.SkipRecord(&shx)); // nothing was tried yet
    Shape s;
    EXPECT_FALSE(ReadShape(d, s));
    EXPECT_FALSE(d.SkipRecord(&shx)); // the refused record was the last
    // The last skip returned false because nothing follows, yet the refused record now counts as
    // passed.
    EXPECT_EQ(1, d.GetRecordsPassed());
}

TEST(ShapeFileDecoder, ByteSourcesReadWhatIsThereOnly)
{
    const Bytes bytes = {1, 2, 3, 4, 5};
    Records::MemoryByteSource memory(bytes.data(), bytes.size());
    std::uint8_t out[4] = {0, 0, 0, 0};
    EXPECT_TRUE(memory.ReadAt(1, out, 4));
    EXPECT_EQ(5, out[3]);
    // Three bytes are left from position 2, so the read of four fails but still delivers 3, 4 and
    // 5. A false return does not mean that the buffer is untouched.
    EXPECT_FALSE(memory.ReadAt(2, out, 4));
    EXPECT_EQ(3, out[0]); // what was there
    // A read of nothing at the very end is in range; one byte further on, or before the start, is
    // not.
    EXPECT_TRUE(memory.ReadAt(5, out, 0));
    EXPECT_FALSE(memory.ReadAt(6, out, 1));
    EXPECT_FALSE(memory.ReadAt(-1, out, 1));

    const std::string path = ::testing::TempDir() + "/byte-source-test.bin";
    {
        // The inner block closes the stream, so the five bytes are written out before the file is
        // opened for reading.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Records::FileByteSource file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(5, file.Size());
    EXPECT_TRUE(file.ReadAt(3, out, 2));
    EXPECT_EQ(4, out[0]);
    EXPECT_FALSE(file.ReadAt(4, out, 2)); // past the end
    // A read past the end leaves a file stream in a failed state until it is cleared; this shows
    // that later reads still work.
    EXPECT_TRUE(file.ReadAt(0, out, 4)); // and back again after it
    EXPECT_EQ(1, out[0]);
    // Starts exactly where the previous read stopped, the case in which no seek is needed.
    EXPECT_TRUE(file.ReadAt(4, out, 1)); // straight on
    EXPECT_EQ(5, out[0]);
    std::remove(path.c_str());

    Records::FileByteSource other;
    EXPECT_FALSE(other.Open(path)); // gone
    // On Linux a folder can be opened for reading like a file and fails only at the first read, so
    // Open has to turn it down itself.
    EXPECT_FALSE(other.Open(::testing::TempDir())); // a folder
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.ReadAt(0, out, 1));
}

// Each public sample ".shp" through the file source reads as its bytes in
// memory do, record for record, refusals and skips included; the files this
// reader takes read to their end.
TEST(ShapeFileDecoder, SampleFilesReadTheSameFromFileAndMemory)
{
    const std::filesystem::path folder = std::filesystem::path(PELVAN_SHARED_DATA_DIR) / "shapefile";
    // The overload with an error code reports a missing folder as false instead of throwing, and
    // the test is then skipped.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        GTEST_SKIP() << "no sample files";
    // Takes up the mismatch lines that the samples may cause; they are not checked here.
    LogCapture quiet;
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".shp")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Records::MemoryByteSource memory(bytes.data(), bytes.size());
        Records::FileByteSource file;
        ASSERT_TRUE(file.Open(entry.path().string()));
        ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), file.Size());
        Records::FileByteSource index;
        std::filesystem::path shx = entry.path();
        shx.replace_extension(".shx");
        // The index is optional. Both decoders get the same one or none, so any difference comes
        // from the two sources of the .shp.
        const bool indexed = index.Open(shx.string());

        ShapeFileDecoder fromFile(file, name);
        ShapeFileDecoder fromMemory(memory, name);
        const bool header = fromFile.ReadHeader(indexed ? &index : nullptr);
        ASSERT_EQ(header, fromMemory.ReadHeader(indexed ? &index : nullptr));
        ASSERT_EQ(fromMemory.GetError(), fromFile.GetError());
        // A sample may be refused by its header, but only with one of the four header codes.
        if (!header) {
            const int e = fromFile.GetError();
            EXPECT_TRUE(e == ShapeFileDecoder::eBadFileCode || e == ShapeFileDecoder::eBadHeader ||
                        e == ShapeFileDecoder::eUnsupportedZM || e == ShapeFileDecoder::eUnsupportedType)
                << e;
            continue;
        }
        if (fromFile.GetFileShapeType() == eShapeMultiPoint)
            continue; // neither points nor polys to this reader
        int refusedFile = 0;
        int refusedMemory = 0;
        const std::vector<Shape> a = ReadSkipping(fromFile, indexed ? &index : nullptr, refusedFile);
        const std::vector<Shape> b = ReadSkipping(fromMemory, indexed ? &index : nullptr, refusedMemory);
        EXPECT_EQ(b, a);
        EXPECT_EQ(refusedMemory, refusedFile);
        EXPECT_EQ(fromMemory.GetRecordsPassed(), fromFile.GetRecordsPassed());
        // What a caller may rely on to cut the points into parts: starts lie inside the points and
        // rise strictly, so no part is empty. Single points have no starts and pass through.
        for (const Shape& s : a)
            for (std::size_t i = 0; i < s.starts.size(); ++i)
                EXPECT_TRUE(s.starts[i] >= 0 && static_cast<std::size_t>(s.starts[i]) < s.points.size() &&
                            (i == 0 || s.starts[i] > s.starts[i - 1]));
        // A file with a refused record may stop early, where no next record can be found, so
        // reading to the end is asked of the others alone.
        if (refusedFile == 0) {
            EXPECT_TRUE(fromFile.AtEnd());
            EXPECT_EQ(fromFile.CountRecordsInFile(), static_cast<int>(a.size()));
            ++read;
        }
    }
    // Keeps the test from passing because nearly every file was left out by the conditions above.
    EXPECT_GT(read, 10);
}
