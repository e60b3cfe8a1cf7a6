// The bytes of the shapefiles' headers, record heads, index entries and
// point and poly records, against layouts written out by hand, and the
// orientation test that turns polygons clockwise.

#include "libs/records/ShapeRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

C2DPositionVector Ring(std::initializer_list<std::pair<double, double>> xy)
{
    C2DPositionVector v;
    for (const auto& p : xy)
        v.emplace_back(p.first, p.second);
    return v;
}

// Independent readers of the byte orders.
std::uint32_t BE32(const Bytes& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16)
        | (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

std::uint32_t LE32(const Bytes& b, std::size_t at)
{
    return b[at] | (static_cast<std::uint32_t>(b[at + 1]) << 8) | (static_cast<std::uint32_t>(b[at + 2]) << 16)
        | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

double LE64(const Bytes& b, std::size_t at)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[at + static_cast<std::size_t>(i)];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

} // namespace

TEST(ShapeRecords, HeaderOfAPlainAndOfATrackingFile)
{
    CShapeFileHeader header;
    header.m_FileLength = 0x01020304;
    header.m_ShapeType = eShapePolyLineZ;
    header.m_Box.Extend(C2DPosition(-93.25, 41.5));
    header.m_Box.Extend(C2DPosition(-93.0, 41.75));
    header.m_Box.ExtendZ(0.25);
    header.m_Box.ExtendM(3600.0);
    header.m_Box.ExtendM(1800.0);

    Bytes b(ShapeRecords::kHeaderBytes, 0xEE);
    ShapeRecords::EncodeHeader(header, true, b.data());
    EXPECT_EQ((Bytes{0x00, 0x00, 0x27, 0x0A}), Bytes(b.begin(), b.begin() + 4)); // 9994, big-endian
    EXPECT_EQ(Bytes(20, 0), Bytes(b.begin() + 4, b.begin() + 24));
    EXPECT_EQ((Bytes{0x01, 0x02, 0x03, 0x04}), Bytes(b.begin() + 24, b.begin() + 28));
    EXPECT_EQ((Bytes{0xE8, 0x03, 0x00, 0x00}), Bytes(b.begin() + 28, b.begin() + 32)); // 1000, little-endian
    EXPECT_EQ(13u, LE32(b, 32));
    const double box[] = {-93.25, 41.5, -93.0, 41.75, 0.25, 0.25, 1800.0, 3600.0};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(box[i], LE64(b, 36 + 8 * i)) << "range value " << i;

    // Without tracking the Z and M ranges stay zero bytes.
    ShapeRecords::EncodeHeader(header, false, b.data());
    EXPECT_EQ(Bytes(32, 0), Bytes(b.begin() + 68, b.end()));

    // An empty box is written as 0 to 0, not as the extremes it starts from.
    CShapeFileHeader empty;
    empty.m_ShapeType = eShapePoint;
    ShapeRecords::EncodeHeader(empty, true, b.data());
    EXPECT_EQ(50u, BE32(b, 24));
    EXPECT_EQ(Bytes(64, 0), Bytes(b.begin() + 36, b.end()));

    // Read back, every field.
    ShapeRecords::EncodeHeader(header, true, b.data());
    CShapeFileHeader back;
    ShapeRecords::DecodeHeader(b.data(), back);
    EXPECT_TRUE(back.m_bRead);
    EXPECT_EQ(kShapeFileCode, back.m_FileCode);
    EXPECT_EQ(0x01020304, back.m_FileLength);
    EXPECT_EQ(kShapeFileVersion, back.m_Version);
    EXPECT_EQ(eShapePolyLineZ, back.m_ShapeType);
    EXPECT_EQ(-93.25, back.m_Box.m_XMin);
    EXPECT_EQ(41.75, back.m_Box.m_YMax);
    EXPECT_EQ(1800.0, back.m_Box.m_MMin);
}

TEST(ShapeRecords, RecordHeadAndIndexEntryAreBigEndianWords)
{
    Bytes head(8), entry(8);
    ShapeRecords::EncodeRecordHead(head.data(), 0x010203, 10);
    ShapeRecords::EncodeIndexEntry(entry.data(), 50, 0x7FFFFFFF);
    EXPECT_EQ((Bytes{0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x0A}), head);
    EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x32, 0x7F, 0xFF, 0xFF, 0xFF}), entry);
    EXPECT_EQ(0x7FFFFFFF, ShapeRecords::GetBig32(entry.data() + 4));
    Bytes negative(4);
    ShapeRecords::PutLittle32(negative.data(), -2);
    EXPECT_EQ((Bytes{0xFE, 0xFF, 0xFF, 0xFF}), negative);
    EXPECT_EQ(-2, ShapeRecords::GetLittle32(negative.data()));
}

TEST(ShapeRecords, PointAndPointZContents)
{
    Bytes record;
    ASSERT_TRUE(ShapeRecords::EncodePointRecord(record, eShapePoint, C2DPosition(-93.25, 41.5), nullptr));
    ASSERT_EQ(8u + 20u, record.size()); // 10 words of content
    EXPECT_EQ(1u, LE32(record, 8));
    EXPECT_EQ(-93.25, LE64(record, 12));
    EXPECT_EQ(41.5, LE64(record, 20));

    const STrackingAttributes za{0.25, 3600};
    ASSERT_TRUE(ShapeRecords::EncodePointRecord(record, eShapePointZ, C2DPosition(1, 2), &za));
    ASSERT_EQ(8u + 36u, record.size()); // 18 words
    EXPECT_EQ(11u, LE32(record, 8));
    EXPECT_EQ(1.0, LE64(record, 12));
    EXPECT_EQ(2.0, LE64(record, 20));
    EXPECT_EQ(0.25, LE64(record, 28));
    EXPECT_EQ(3600.0, LE64(record, 36));
    // Without attributes Z and M are 0.
    ASSERT_TRUE(ShapeRecords::EncodePointRecord(record, eShapePointZ, C2DPosition(1, 2), nullptr));
    EXPECT_EQ(0.0, LE64(record, 28));
    EXPECT_EQ(0.0, LE64(record, 36));
}

TEST(ShapeRecords, PolyContentsWithBoxPartsPointsAndTrackingRanges)
{
    C2DPositionVector line = Ring({{0, 0}, {1, 2}, {3, 1}});
    Bytes record;
    ASSERT_TRUE(ShapeRecords::EncodePolyRecord(record, eShapePolyLine, line.data(), line.size(), nullptr, 0));
    ASSERT_EQ(8u + 2u * 48u, record.size()); // 2 * parts + 8 * points + 22 words
    const Bytes& r = record;
    EXPECT_EQ(3u, LE32(r, 8));
    const double box[] = {0, 0, 3, 2};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(box[i], LE64(r, 12 + 8 * i));
    EXPECT_EQ(1u, LE32(r, 44)); // parts
    EXPECT_EQ(3u, LE32(r, 48)); // points
    EXPECT_EQ(0u, LE32(r, 52)); // the one part starts at point 0
    const double xy[] = {0, 0, 1, 2, 3, 1};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(xy[i], LE64(r, 56 + 8 * i));

    // An anticlockwise tracking polygon is turned, its attributes with it;
    // the Z and M ranges and values follow the points.
    C2DPositionVector ring = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    STrackingAttributes a{1, 10}, b{2, 20}, c{3, 30}, d{4, 40};
    std::vector<STrackingAttributes*> za{&a, &b, &c, &d};
    ASSERT_TRUE(ShapeRecords::EncodePolyRecord(record, eShapePolygonZ, ring.data(), ring.size(), za.data(), za.size()));
    EXPECT_EQ(Ring({{0, 0}, {1, 1}, {1, 0}, {0, 0}}), ring);
    EXPECT_EQ(&d, za[0]);
    const std::size_t n = 4;
    ASSERT_EQ(8u + 2u * (2 + 16 * n + 38), record.size());
    EXPECT_EQ(15u, LE32(record, 8));
    std::size_t at = 8 + 48 + 16 * n;
    EXPECT_EQ(1.0, LE64(record, at));     // Z min
    EXPECT_EQ(4.0, LE64(record, at + 8)); // Z max
    EXPECT_EQ(4.0, LE64(record, at + 16)); // the first Z, of the turned ring
    at += 16 + 8 * n;
    EXPECT_EQ(10.0, LE64(record, at));
    EXPECT_EQ(40.0, LE64(record, at + 8));
    EXPECT_EQ(40.0, LE64(record, at + 16));
    EXPECT_EQ(10.0, LE64(record, at + 16 + 8 * (n - 1)));

    // Attributes that are not one per point are refused; the record stays.
    const Bytes before = record;
    EXPECT_FALSE(ShapeRecords::EncodePolyRecord(record, eShapePolyLineZ, line.data(), line.size(), za.data(), za.size()));
    EXPECT_FALSE(ShapeRecords::EncodePolyRecord(record, eShapePolyLineZ, line.data(), line.size(), nullptr, 0));
    EXPECT_EQ(before, record);
}

TEST(ShapeRecords, ClockwiseTestOnRingsOfEveryShape)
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
        {Ring({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), false}, // lowest vertex repeated
        {Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 0}, {1, 0}, {0, 0}}), true},
        {Ring({{3, 0}, {3, 0}, {4, 1}, {3, 2}, {2, 1}, {3, 0}}), false},  // repeated first and last vertex
        {Ring({{0, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 0}}), false},         // a spike at the lowest vertex: by area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(c.clockwise, IsClockwise(c.ring));
    }
}
