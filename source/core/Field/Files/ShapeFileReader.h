#ifndef FIELDFILES_SHAPEFILEREADER_H
#define FIELDFILES_SHAPEFILEREADER_H

// Reads an ESRI shapefile record by record, in file order, with the record
// count from its ".shx". The attribute table beside it is read separately
// (CDbfFile), row n - 1 with shape n.
//
// Everything that comes from the file is checked against the file before it
// is used: a record's part and point counts must fit in its content length,
// the content must fit in what is left of the file, and part starts must
// rise within the point count. A record that does not is refused (false);
// nothing is allocated for it. Every record's own shape type must be the
// header's (or the null shape): a record of another type is refused with
// eRecordTypeMismatch and logged, so a file whose header lies about its
// records never reads as shapes of the wrong kind.
//
// A refused record leaves the read position undefined: SkipRecord moves on
// to the record after it, where the ".shx" says that one starts (or, without
// a usable index, past the refused record's own length), so one damaged
// record does not hide the records behind it.

#include "core/Field/Files/ShapeFile.h"

#include <QString>

#include <memory>

class QFile;

class CShapeFileReader
{
public:
    enum _ShapeType { ePoint = 0, eArc = 1, ePolygon = 2, eMultiPoint = 3, ePointZ = 4, eUnsupported = 5 };
    enum {
        eNoError = 0,
        eOpenFailed = 2,
        eBadFileCode = 7,
        eBadHeader = 8,
        eUnsupportedZM = 9,
        eUnsupportedType = 10,
        eRecordTypeMismatch = 11
    };

    explicit CShapeFileReader(const QString& fileName);
    virtual ~CShapeFileReader();
    CShapeFileReader(const CShapeFileReader&) = delete;
    CShapeFileReader& operator=(const CShapeFileReader&) = delete;

    virtual C2DPosition GetMinPoint();
    virtual C2DPosition GetMaxPoint();

    bool IsHeaderRead();
    int GetRecordCount();
    int GetShapeType();
    bool HasError() const { return m_Error != eNoError; }
    int GetError() const { return m_Error; }
    QString GetFileName() const { return m_FileName; }
    // The .shp handle is at the end of the file (true also when not open).
    bool AtEnd() const;

    bool ReadNextPoint(bool& isNull, C2DPosition& point);
    // On success points and parts are new arrays the caller deletes (both
    // null for a null shape). On failure nothing is allocated.
    bool ReadNextPolyShape(bool& isNull, C2DPositionVector*& points, int& pointCount, int*& partStarts,
                           int& partCount);
    // After a refused read: positions the reader on the next record, so that
    // the following read takes it. False when there is no next record to go
    // to (the end of the file, or neither the index nor the refused record's
    // header says where it starts).
    bool SkipRecord();
    // Records read or skipped so far.
    int GetRecordsPassed() const { return m_NextRecord; }
    // The number of whole records in the ".shp", counted by walking their
    // headers from the first one; for a file whose index gives no count.
    // The read position is back at the first record afterwards.
    int CountRecordsInFile();

private:
    bool Open();
    bool CheckFileCode();
    bool ReadHeader();
    bool ReadBoundingBox();
    bool ReadExactly(void* data, qint64 length);
    bool ReadPointRecord(bool& isNull, C2DPosition& point);
    bool ReadPolyRecord(bool& isNull, C2DPositionVector*& points, int& pointCount, int*& partStarts,
                        int& partCount);
    // A record's shape type against the header's; false (logged once) when
    // it is neither that type nor the null shape.
    bool RecordTypeFits(int recordType, qint64 recordStart);
    // Notes the start of a read attempt and moves the count on after it.
    void BeginRecord();
    bool EndRecord(bool ok);
    // Where the index says record n (0-based) starts; -1 when it cannot say.
    qint64 IndexedRecordStart(int n);

    QString m_FileName;
    int m_Error;
    QFile* _File;
    bool m_bHeaderRead;
    int m_RecordCount;
    int m_FileLength;
    double m_XMin, m_YMin, m_XMax, m_YMax;
    int _ShapeType;
    int m_FileShapeType; // the code the header stores
    int m_Version;
    bool m_bFileCodeChecked;
    qint64 m_FileSize;
    int m_NextRecord = 0;           // records read or skipped
    qint64 m_RecordStart = -1;      // where the last read attempt began
    std::unique_ptr<QFile> m_pIndex; // the ".shx", opened when a skip needs it
    bool m_bIndexTried = false;
};

#endif
