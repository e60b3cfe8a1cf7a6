/*
 * Turns shapefile headers, records and index entries into bytes, reads headers back, and decides
 * which way a ring of points runs. Numbers are stored byte by byte through shifts, so the layout
 * does not follow the host's byte order. The record encoders build a whole record in the caller's
 * vector and leave its first 8 bytes for EncodeRecordHead. For polygons the ring is turned first
 * if IsClockwise says so; then a fresh CShapeBoundingBox is widened over the points and written
 * ahead of them. No state is kept between calls.
 */
#include "libs/records/ShapeRecords.h"

#include "libs/records/RecordLog.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

using ShapeRecords::PutBig32;
using ShapeRecords::PutLittle32;

namespace {

void PutLittle(std::uint8_t* at, int value)
{
    PutLittle32(at, value);
}

void PutDouble(std::uint8_t* at, double value)
{
    ShapeRecords::PutLittleDouble(at, value);
}

double GetDouble(const std::uint8_t* at)
{
    return ShapeRecords::GetLittleDouble(at);
}

} // namespace

namespace ShapeRecords {

void PutBig32(std::uint8_t* at, std::int32_t value)
{
    // The unsigned copy lets the shifts work on the plain bit pattern, also for negative values.
    // 9994 is 0x270A and is stored as 00 27 0A after a leading 00.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

void PutLittle32(std::uint8_t* at, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    // Lowest byte first: 1000 is 0x03E8 and is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutLittleDouble(std::uint8_t* at, double value)
{
    std::uint64_t bits;
    // Copying the bytes is the defined way to get at a double's bit pattern; reading it through a
    // cast pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetBig32(const std::uint8_t* at)
{
    // The bytes are widened before shifting, because a plain at[0] would become a signed int and a
    // value from 0x80 up would be shifted into its sign bit.
    const std::uint32_t v = (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16)
        | (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
    return static_cast<std::int32_t>(v);
}

std::int32_t GetLittle32(const std::uint8_t* at)
{
    const std::uint32_t v = at[0] | (static_cast<std::uint32_t>(at[1]) << 8) | (static_cast<std::uint32_t>(at[2]) << 16)
        | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(v);
}

double GetLittleDouble(const std::uint8_t* at)
{
    std::uint64_t bits = 0;
    // Runs from the last byte down, since each pass pushes the earlier ones up by 8 bits and at[7]
    // has to end on top.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | at[i];
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void EncodeHeader(const CShapeFileHeader& header, bool tracking, std::uint8_t* b)
{
    // Bytes 4 to 23, and without tracking also 68 to 99, are not written below and get their zeros
    // only here.
    std::memset(b, 0, kHeaderBytes);
    PutBig32(b, kShapeFileCode);
    // The length is already in 16-bit words; a file with nothing but its header has 50. Code and
    // version are taken from the constants, not from the header object.
    PutBig32(b + 24, header.m_FileLength);
    PutLittle32(b + 28, kShapeFileVersion);
    PutLittle32(b + 32, header.m_ShapeType);
    header.m_Box.PutXY(b + 36);
    if (tracking) {
        header.m_Box.PutZ(b + 68);
        header.m_Box.PutM(b + 84);
    }
}

void DecodeHeader(const std::uint8_t* b, CShapeFileHeader& header)
{
    // Code and version are stored as found, without a comparison, so m_bRead tells that the fields
    // were filled, not that they hold expected values.
    header.m_FileCode = GetBig32(b);
    header.m_FileLength = GetBig32(b + 24);
    header.m_Version = GetLittle32(b + 28);
    header.m_ShapeType = GetLittle32(b + 32);
    header.m_Box.GetXY(b + 36);
    header.m_Box.GetZ(b + 68);
    header.m_Box.GetM(b + 84);
    header.m_bRead = true;
}

void EncodeRecordHead(std::uint8_t* at, int recordNumber, int contentWords)
{
    PutBig32(at, recordNumber);
    // The count leaves out these 8 bytes: a 28-byte point record has (28 - 8) / 2 = 10 content
    // words.
    PutBig32(at + 4, contentWords);
}

void EncodeIndexEntry(std::uint8_t* at, int offsetWords, int contentWords)
{
    // Offsets count from the start of the file, so a record right behind the 100-byte header has
    // offset 50.
    PutBig32(at, offsetWords);
    PutBig32(at + 4, contentWords);
}

bool EncodePointRecord(std::vector<std::uint8_t>& record, int shapeType, const C2DPosition& point,
                       const STrackingAttributes* za)
{
    const bool z = shapeType == eShapePointZ;
    // Type (4 bytes) and two doubles make 20 bytes or 10 words; Z and M add 16 bytes, which gives
    // 18 words.
    const int contentWords = z ? 18 : 10;
    record.resize(8 + contentWords * 2);
    unsigned char* b = record.data() + 8;
    PutLittle(b, shapeType);
    PutDouble(b + 4, point.GetX());
    PutDouble(b + 12, point.GetY());
    if (z) {
        // Missing attributes become 0.0 here, whereas EncodePolyRecord refuses a missing array and
        // accepts only null entries in it.
        PutDouble(b + 20, za ? za->m_Z : 0.0);
        PutDouble(b + 28, za ? za->m_M : 0.0);
    }
    return true;
}

bool EncodePolyRecord(std::vector<std::uint8_t>& record, int shapeType, C2DPosition* points, std::size_t n,
                      STrackingAttributes** za, std::size_t zaCount)
{
    const bool tracking = shapeType == eShapePolyLineZ || shapeType == eShapePolygonZ;
    // Works on the caller's own arrays and before the checks below, so the points may have been
    // turned even when the result is false. Polylines keep their order.
    if ((shapeType == eShapePolygon || shapeType == eShapePolygonZ) && !IsClockwise(points, n)) {
        std::reverse(points, points + n);
        if (tracking && za)
            std::reverse(za, za + zaCount);
    }
    if (tracking && (!za || n != zaCount)) {
        Records::AssertFailed("pCoordArray->size() == pTrackingAttributesArray->size()", __FILE__, __LINE__);
        Records::Log(3, "Number of points in 2DPositionVector not the same as the number in TrackingAttributesArray");
        return false;
    }
    // The largest record the format can describe in its 32-bit word counts.
    if (n > 0x3FFFFFFu / (tracking ? 16 : 8))
        return false;
    const int parts = 1;
    // Type, box, part count and point count take 44 bytes (22 words), the part's start 2 words and
    // a point 8. Tracking adds two ranges (16 words) and 8 more words per point. Four points give
    // 2 + 32 + 22 = 56 words, or 2 + 64 + 38 = 104 with tracking. The limit on n above keeps these
    // sums, and their doubling to bytes, within an int.
    const int contentWords =
        tracking ? 2 * parts + 16 * static_cast<int>(n) + 38 : 2 * parts + 8 * static_cast<int>(n) + 22;

    CShapeBoundingBox box;
    for (std::size_t i = 0; i < n; ++i)
        box.Extend(points[i]);
    if (tracking) {
        for (std::size_t i = 0; i < n; ++i) {
            // A null entry counts as 0.0, the same value that is stored for it below, so the range
            // covers what the record holds.
            box.ExtendZ(za[i] ? za[i]->m_Z : 0.0);
            box.ExtendM(za[i] ? za[i]->m_M : 0.0);
        }
    }

    // The record is first touched here, after the last way to fail. A reused vector keeps its old
    // first 8 bytes until the head is written.
    record.resize(8 + contentWords * 2);
    unsigned char* b = record.data() + 8;
    PutLittle(b, shapeType);
    box.PutXY(b + 4);
    PutLittle(b + 36, parts);
    PutLittle(b + 40, static_cast<int>(n));
    // Index of the first point of the only part.
    PutLittle(b + 44, 0);
    unsigned char* at = b + 48;
    for (std::size_t i = 0; i < n; ++i) {
        PutDouble(at, points[i].GetX());
        PutDouble(at + 8, points[i].GetY());
        at += 16;
    }
    // Z and M follow as two separate blocks, each a range and then its values. With four points
    // the Z range is at content byte 112, its values at 128, the M range at 160 and its values at
    // 176, ending at 208.
    if (tracking) {
        box.PutZ(at);
        at += 16;
        for (std::size_t i = 0; i < n; ++i) {
            PutDouble(at, za[i] ? za[i]->m_Z : 0.0);
            at += 8;
        }
        box.PutM(at);
        at += 16;
        for (std::size_t i = 0; i < n; ++i) {
            PutDouble(at, za[i] ? za[i]->m_M : 0.0);
            at += 8;
        }
    }
    return true;
}

} // namespace ShapeRecords

// ---------------------------------------------------------------------------
// Bounding box

void CShapeBoundingBox::Reset()
{
    // The ranges start inside out, so the first value replaces both ends, and min > max marks a
    // range that has no value yet.
    m_XMin = m_YMin = m_ZMin = m_MMin = DBL_MAX;
    m_XMax = m_YMax = m_ZMax = m_MMax = -DBL_MAX;
}

namespace {

void ExtendRange(double v, double& low, double& high)
{
    // Two independent tests, because the first value has to set both ends. A NaN fails both and
    // leaves the range as it was.
    if (v < low)
        low = v;
    if (v > high)
        high = v;
}

} // namespace

void CShapeBoundingBox::ExtendX(double v)
{
    ExtendRange(v, m_XMin, m_XMax);
}

void CShapeBoundingBox::ExtendY(double v)
{
    ExtendRange(v, m_YMin, m_YMax);
}

void CShapeBoundingBox::ExtendZ(double v)
{
    ExtendRange(v, m_ZMin, m_ZMax);
}

void CShapeBoundingBox::ExtendM(double v)
{
    ExtendRange(v, m_MMin, m_MMax);
}

// A range that nothing has widened yet is written as 0 to 0, the box of an
// empty shapefile, not as the +/-1.8e308 it starts from.
namespace {

void PutRange(unsigned char* low, unsigned char* high, double min, double max)
{
    const bool empty = min > max;
    PutDouble(low, empty ? 0.0 : min);
    PutDouble(high, empty ? 0.0 : max);
}

} // namespace

void CShapeBoundingBox::PutXY(unsigned char* b) const
{
    // One empty axis empties both: a box widened only in X is written as four zeros. The arguments
    // 1.0 and 0.0 are just an inverted range that PutRange turns into zeros.
    if (m_XMin > m_XMax || m_YMin > m_YMax) {
        PutRange(b, b + 16, 1.0, 0.0);
        PutRange(b + 8, b + 24, 1.0, 0.0);
        return;
    }
    // The minimums of both axes come before the maximums, hence the 16 bytes between the two ends
    // of one axis.
    PutRange(b, b + 16, m_XMin, m_XMax);
    PutRange(b + 8, b + 24, m_YMin, m_YMax);
}

void CShapeBoundingBox::PutZ(unsigned char* b) const
{
    PutRange(b, b + 8, m_ZMin, m_ZMax);
}

void CShapeBoundingBox::PutM(unsigned char* b) const
{
    PutRange(b, b + 8, m_MMin, m_MMax);
}

void CShapeBoundingBox::GetXY(const unsigned char* b)
{
    // An empty box was stored as 0 to 0 and comes back as that range, so IsEmpty is false for it.
    m_XMin = GetDouble(b);
    m_YMin = GetDouble(b + 8);
    m_XMax = GetDouble(b + 16);
    m_YMax = GetDouble(b + 24);
}

void CShapeBoundingBox::GetZ(const unsigned char* b)
{
    m_ZMin = GetDouble(b);
    m_ZMax = GetDouble(b + 8);
}

void CShapeBoundingBox::GetM(const unsigned char* b)
{
    m_MMin = GetDouble(b);
    m_MMax = GetDouble(b + 8);
}

// ---------------------------------------------------------------------------
// Ring orientation

bool IsClockwise(const C2DPositionVector& points)
{
    return IsClockwise(points.data(), points.size());
}

bool IsClockwise(const C2DPosition* points, std::size_t n)
{
    // Also keeps n = 0 away from the modulo operations below.
    if (n < 3)
        return true;
    // The lowest vertex, the rightmost among equally low ones: the turn there
    // has the ring's orientation.
    std::size_t k = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const C2DPosition& p = points[i];
        const C2DPosition& low = points[k];
        if (p.GetY() < low.GetY() || (p.GetY() == low.GetY() && p.GetX() > low.GetX()))
            k = i;
    }
    const C2DPosition& low = points[k];
    // Its nearest neighbours that differ from it: repeats of the vertex (a
    // closed ring's last point, a vehicle standing still) decide nothing.
    std::size_t prev = (k + n - 1) % n;
    // Stops at k when all points are equal; the turn test is then skipped.
    while (prev != k && points[prev] == low)
        prev = (prev + n - 1) % n;
    std::size_t next = (k + 1) % n;
    while (next != k && points[next] == low)
        next = (next + 1) % n;
    if (prev != k && next != k) {
        // For the square (0,0), (0,1), (1,1), (1,0) the vertex is (1,0), with prev (1,1) and next
        // (0,0). The differences are (0,1) and (-1,0), cross is -1 * 1 - 0 * 0 = -1, and the ring
        // is clockwise.
        const double dx0 = points[prev].GetX() - low.GetX();
        const double dy0 = points[prev].GetY() - low.GetY();
        const double dx1 = points[next].GetX() - low.GetX();
        const double dy1 = points[next].GetY() - low.GetY();
        // Twice the signed area of (prev, low, next): positive anticlockwise.
        const double cross = dx1 * dy0 - dx0 * dy1;
        if (cross != 0.0)
            return cross < 0.0;
    }
    // No turn there (a spike or a straight ring): the ring's signed area,
    // each vertex's X taken from the first vertex times the rise between its
    // neighbours (the shoelace sum in differences).
    const double x0 = points[0].GetX();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const C2DPosition& before = points[(i + n - 1) % n];
        const C2DPosition& after = points[(i + 1) % n];
        // The sum is twice the signed area, negative for clockwise; the square above gives -2. A
        // sum of zero counts as clockwise, so EncodePolyRecord leaves such a ring alone.
        sum += (points[i].GetX() - x0) * (after.GetY() - before.GetY());
    }
    return sum <= 0.0;
}
