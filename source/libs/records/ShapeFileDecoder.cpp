#include "libs/records/ShapeFileDecoder.h"

#include "libs/records/RecordLog.h"

#include <utility>

namespace Records {

namespace {

using ShapeRecords::GetBig32;
using ShapeRecords::GetLittle32;
using ShapeRecords::GetLittleDouble;

constexpr std::int64_t kFirstRecord = ShapeRecords::kHeaderBytes;

} // namespace

ShapeFileDecoder::ShapeFileDecoder(ByteSource& shp, std::string name)
    : m_Source(shp), m_Name(std::move(name)), m_Size(shp.Size())
{
}

// Like a file's read: the position moves on by what was there to read.
bool ShapeFileDecoder::Take(void* data, std::int64_t length)
{
    if (length < 0 || m_Position < 0)
        return false;
    const bool ok = m_Source.ReadAt(m_Position, data, static_cast<std::size_t>(length));
    if (ok)
        m_Position += length;
    else if (m_Position < m_Size)
        m_Position = m_Position + length < m_Size ? m_Position + length : m_Size;
    return ok;
}

bool ShapeFileDecoder::MoveTo(std::int64_t position)
{
    if (position < 0)
        return false;
    m_Position = position;
    return true;
}

bool ShapeFileDecoder::RecordTypeFits(int recordType, std::int64_t recordStart)
{
    if (recordType == m_Header.m_ShapeType)
        return true;
    if (m_Error != eRecordTypeMismatch)
        Log(2, "Shape file %s: record at byte %lld has shape type %d in a file of type %d: not read", m_Name.c_str(),
            static_cast<long long>(recordStart), recordType, m_Header.m_ShapeType);
    m_Error = eRecordTypeMismatch;
    return false;
}

bool ShapeFileDecoder::CheckFileCode()
{
    if (m_bFileCodeChecked)
        return true;
    if (m_Size <= 99) {
        m_Error = eBadHeader;
        return false;
    }
    std::uint8_t code[4];
    if (!MoveTo(0) || !Take(code, 4) || GetBig32(code) != kShapeFileCode) {
        m_Error = eBadFileCode;
        return false;
    }
    m_bFileCodeChecked = true;
    return true;
}

bool ShapeFileDecoder::ReadHeader(ByteSource* index)
{
    if (!CheckFileCode())
        return false;
    std::uint8_t b[ShapeRecords::kHeaderBytes];
    if (!MoveTo(0) || !Take(b, sizeof b)) {
        m_Error = eBadHeader;
        return false;
    }
    CShapeFileHeader header;
    ShapeRecords::DecodeHeader(b, header);
    if (header.m_FileLength <= 49 || header.m_Version != kShapeFileVersion) {
        m_Error = eBadHeader;
        return false;
    }
    switch (header.m_ShapeType) {
    case eShapePoint: case eShapePolyLine: case eShapePolygon: case eShapeMultiPoint: case eShapePointZ:
        break;
    case eShapePolyLineZ: case eShapePolygonZ: case eShapePointM: case eShapePolyLineM: case eShapePolygonM:
        m_Error = eUnsupportedZM;
        return false;
    default:
        m_Error = eUnsupportedType;
        return false;
    }
    m_Header = header;
    m_bBoxRead = true;
    // The read position is now at the first record.

    m_RecordCount = -1;
    std::uint8_t h[32];
    if (index && index->Size() > 99 && index->ReadAt(0, h, sizeof h) && GetBig32(h) == kShapeFileCode) {
        const std::int64_t length = GetBig32(h + 24);
        if (length == 50)
            m_RecordCount = 0;
        else if (length > 50 && length * 2 == index->Size() && GetLittle32(h + 28) == kShapeFileVersion)
            m_RecordCount = static_cast<int>((length - 50) / 4);
    }
    m_bHeaderRead = true;
    return true;
}

bool ShapeFileDecoder::ReadBoundingBox()
{
    if (!CheckFileCode())
        return false;
    std::uint8_t b[32];
    if (!m_Source.ReadAt(36, b, sizeof b))
        return false;
    m_Header.m_Box.GetXY(b);
    m_bBoxRead = true;
    return true;
}

// Point records are taken by their own content length, so a null record
// (content: the shape type 0 alone) inside a point file is reported as null
// and the next record is found where it really starts.
bool ShapeFileDecoder::ReadPoint(bool& isNull, C2DPosition& point)
{
    BeginRecord();
    return EndRecord(ReadPointRecord(isNull, point));
}

bool ShapeFileDecoder::ReadPointRecord(bool& isNull, C2DPosition& point)
{
    RECORDS_ASSERT(IsPointShapeType(GetFileShapeType()));
    const std::int64_t start = m_Position;
    std::uint8_t head[8];
    if (!Take(head, 8))
        return false;
    const std::int64_t contentBytes = static_cast<std::int64_t>(GetBig32(head + 4)) * 2;
    if (contentBytes < 4 || start + 8 + contentBytes > m_Size)
        return false;
    std::uint8_t b[20];
    if (!Take(b, 4))
        return false;
    if (GetLittle32(b) == eShapeNull) {
        isNull = true;
        return MoveTo(start + 8 + contentBytes);
    }
    if (!RecordTypeFits(GetLittle32(b), start))
        return false;
    if (contentBytes < 20 || !Take(b + 4, 16))
        return false;
    point.SetX(GetLittleDouble(b + 4));
    point.SetY(GetLittleDouble(b + 12));
    isNull = false;
    return MoveTo(start + 8 + contentBytes); // Z and M of a PointZ passed over
}

bool ShapeFileDecoder::ReadPoly(bool& isNull, C2DPositionVector& points, std::vector<int>& partStarts)
{
    points.clear();
    partStarts.clear();
    BeginRecord();
    return EndRecord(ReadPolyRecord(isNull, points, partStarts));
}

bool ShapeFileDecoder::ReadPolyRecord(bool& isNull, C2DPositionVector& points, std::vector<int>& partStarts)
{
    const int type = GetFileShapeType();
    RECORDS_ASSERT(type == eShapePolyLine || type == eShapePolygon);
    const std::int64_t start = m_Position;
    std::uint8_t head[8];
    if (!Take(head, 8))
        return false;
    const std::int64_t words = GetBig32(head + 4);
    if (words <= 0)
        return false;
    const std::int64_t contentBytes = words * 2;
    const std::int64_t end = start + 8 + contentBytes;
    if (end > m_Size)
        return false; // a cut-off record
    std::uint8_t b[44];
    if (words >= 2) {
        if (!Take(b, 4))
            return false;
        const int recordType = GetLittle32(b);
        if (recordType != eShapeNull && !RecordTypeFits(recordType, start))
            return false;
    }
    if (words <= 24) {
        isNull = true; // no room for a box and counts: nothing to draw
        return MoveTo(end);
    }
    if (!Take(b + 4, 40))
        return false;
    const std::int64_t parts = GetLittle32(b + 36);
    const std::int64_t count = GetLittle32(b + 40);
    if (parts < 0 || count < 0 || 44 + 4 * parts + 16 * count > contentBytes)
        return false;

    // Starts and points in one read; the buffer keeps its room for the next
    // record. Its size is bounded by the content, which fits in the file.
    const std::int64_t bytes = 4 * parts + 16 * count;
    m_Buffer.resize(static_cast<std::size_t>(bytes));
    if (bytes > 0 && !Take(m_Buffer.data(), bytes))
        return false;
    const std::uint8_t* at = m_Buffer.data();
    for (std::int64_t i = 0; i < parts; ++i, at += 4) {
        const int s = GetLittle32(at);
        if (s < 0 || s >= count || (i > 0 && s <= partStarts.back())) {
            partStarts.clear();
            return false;
        }
        partStarts.push_back(s);
    }
    points.resize(static_cast<std::size_t>(count));
    for (C2DPosition& p : points) {
        p = C2DPosition(GetLittleDouble(at), GetLittleDouble(at + 8));
        at += 16;
    }
    // Z and M arrays (when a writer added them) are passed over.
    isNull = false;
    return MoveTo(end);
}

bool ShapeFileDecoder::EndRecord(bool ok)
{
    if (ok)
        ++m_NextRecord;
    return ok;
}

std::int64_t ShapeFileDecoder::IndexedRecordStart(ByteSource* index, int n) const
{
    if (!index || n < 0 || m_RecordCount < 0 || n >= m_RecordCount)
        return -1;
    std::uint8_t entry[8];
    if (!index->ReadAt(kFirstRecord + 8 * static_cast<std::int64_t>(n), entry, sizeof entry))
        return -1;
    const std::int64_t start = static_cast<std::int64_t>(GetBig32(entry)) * 2;
    return start >= kFirstRecord ? start : -1;
}

bool ShapeFileDecoder::SkipRecord(ByteSource* index)
{
    if (m_RecordStart < 0)
        return false;
    const int next = m_NextRecord + 1;
    m_NextRecord = next;
    if (m_RecordCount >= 0 && next >= m_RecordCount)
        return false; // the refused record was the last one
    std::int64_t start = IndexedRecordStart(index, next);
    if (start < 0) {
        // No index to go by: past the refused record by its own length, as
        // long as that stays inside the file.
        std::uint8_t head[8];
        if (m_Source.ReadAt(m_RecordStart, head, sizeof head)) {
            const std::int64_t words = GetBig32(head + 4);
            if (words > 0 && m_RecordStart + 8 + words * 2 <= m_Size)
                start = m_RecordStart + 8 + words * 2;
        }
    }
    if (start < kFirstRecord || start + 8 > m_Size)
        return false;
    return MoveTo(start);
}

int ShapeFileDecoder::CountRecordsInFile()
{
    int count = 0;
    std::int64_t position = kFirstRecord;
    std::uint8_t head[8];
    while (position + 8 <= m_Size && m_Source.ReadAt(position, head, sizeof head)) {
        const std::int64_t words = GetBig32(head + 4);
        if (words <= 0 || position + 8 + words * 2 > m_Size)
            break;
        ++count;
        position += 8 + words * 2;
    }
    MoveTo(kFirstRecord);
    m_NextRecord = 0;
    m_RecordStart = -1;
    return count;
}

} // namespace Records
