#ifndef LIBS_RECORDS_SHAPEFILEDECODER_H
#define LIBS_RECORDS_SHAPEFILEDECODER_H

// Reads an ESRI shapefile's main file ".shp" record by record, in file
// order, from a byte source; the record count comes from its index ".shx"
// when one is given. The program's reader (core/Field/Files/ShapeFileReader)
// opens the files and hands them over.
//
// Everything that comes from the file is checked against the file before it
// is used: a record's part and point counts must fit in its content length,
// the content must fit in what is left of the file, and part starts must
// rise within the point count. A record that does not is refused (false);
// nothing is allocated for it. Every record's own shape type must be the
// header's (or the null shape): a record of another type is refused with
// eRecordTypeMismatch and logged once, so a file whose header lies about
// its records never reads as shapes of the wrong kind.
//
// A refused record leaves the read position undefined: SkipRecord moves on
// to the record after it, where the index says that one starts (or, without
// a usable index, past the refused record's own length), so one damaged
// record does not hide the records behind it.

#include "libs/records/ByteSource.h"
#include "libs/records/ShapeRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Records {

class ShapeFileDecoder
{
public:
    // The reader's error codes (CShapeFileReader gives the same numbers).
    enum {
        eNoError = 0,
        eOpenFailed = 2,
        eBadFileCode = 7,
        eBadHeader = 8,
        eUnsupportedZM = 9,
        eUnsupportedType = 10,
        eRecordTypeMismatch = 11
    };

    // shp must outlive the decoder and keep its size; name is the file's
    // name in log lines.
    ShapeFileDecoder(ByteSource& shp, std::string name);

    int GetError() const { return m_Error; }

    // The file code at the start (and a file long enough for a header).
    bool CheckFileCode();
    // The header: code, length, version and a shape type this reader takes
    // (points, lines, polygons, multipoints, PointZ), and the bounding box.
    // The record count comes from index when it is a ".shx" whose header
    // and size agree; -1 otherwise. The read position is at the first
    // record afterwards.
    bool ReadHeader(ByteSource* index);
    bool IsHeaderRead() const { return m_bHeaderRead; }
    // The bounding box alone (the file code checked, the rest of the header
    // not); the read position stays where it is.
    bool ReadBoundingBox();
    bool IsBoxRead() const { return m_bBoxRead; }
    const CShapeBoundingBox& GetBox() const { return m_Header.m_Box; }
    int GetRecordCount() const { return m_RecordCount; }
    // The header's shape type code (EShapeType); the null shape until read.
    int GetFileShapeType() const { return m_bHeaderRead ? m_Header.m_ShapeType : eShapeNull; }
    // The read position is at (or past) the end of the file.
    bool AtEnd() const { return m_Position >= m_Size; }

    // The next record of a point file: isNull for a null record.
    bool ReadPoint(bool& isNull, C2DPosition& point);
    // The next record of a line or polygon file: all its points and the
    // index of each part's first point. Both are emptied for a null record
    // and for a refused one.
    bool ReadPoly(bool& isNull, C2DPositionVector& points, std::vector<int>& partStarts);
    // After a refused read: positions the decoder on the next record, found
    // through index when given. False when there is no next record to go to
    // (the end of the file, or neither the index nor the refused record's
    // head says where it starts).
    bool SkipRecord(ByteSource* index);
    // Records read or skipped so far.
    int GetRecordsPassed() const { return m_NextRecord; }
    // The number of whole records in the file, counted by walking their
    // heads from the first one; for a file whose index gives no count. The
    // read position is back at the first record afterwards.
    int CountRecordsInFile();

private:
    bool Take(void* data, std::int64_t length);
    bool MoveTo(std::int64_t position);
    bool ReadPointRecord(bool& isNull, C2DPosition& point);
    bool ReadPolyRecord(bool& isNull, C2DPositionVector& points, std::vector<int>& partStarts);
    // A record's shape type against the header's; false (logged once) when
    // it is neither that type nor the null shape.
    bool RecordTypeFits(int recordType, std::int64_t recordStart);
    void BeginRecord() { m_RecordStart = m_Position; }
    bool EndRecord(bool ok);
    // Where index says record n (0-based) starts; -1 when it cannot say.
    std::int64_t IndexedRecordStart(ByteSource* index, int n) const;

    ByteSource& m_Source;
    std::string m_Name;
    std::int64_t m_Size;
    std::int64_t m_Position = 0;
    int m_Error = eNoError;
    bool m_bFileCodeChecked = false;
    bool m_bHeaderRead = false;
    bool m_bBoxRead = false;
    CShapeFileHeader m_Header;
    int m_RecordCount = -1;
    int m_NextRecord = 0;            // records read or skipped
    std::int64_t m_RecordStart = -1; // where the last read attempt began
    std::vector<std::uint8_t> m_Buffer; // a poly record's starts and points
};

} // namespace Records

#endif
