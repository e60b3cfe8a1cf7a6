#ifndef CORE_FIELD_FILES_SHAPEFILEREADER_H
#define CORE_FIELD_FILES_SHAPEFILEREADER_H

// Reads an ESRI shapefile record by record, in file order, with the record
// count from its ".shx". The attribute table beside it is read separately
// (CDbfFile), row n - 1 with shape n.
//
// The records are decoded and checked by Records::ShapeFileDecoder (see
// there what is checked and how a refused record is passed over); this
// class finds the files on the card, opens them and hands them over, and
// gives the shapes in the arrays its callers own.

#include "core/Field/Files/ShapeFile.h"

#include "libs/records/ByteSource.h"
#include "libs/records/ShapeFileDecoder.h"

#include <QString>

#include <memory>

class CShapeFileReader
{
public:
    enum _ShapeType { ePoint = 0, eArc = 1, ePolygon = 2, eMultiPoint = 3, ePointZ = 4, eUnsupported = 5 };
    // The decoder's codes; an unopened file is eOpenFailed.
    enum {
        eNoError = Records::ShapeFileDecoder::eNoError,
        eOpenFailed = Records::ShapeFileDecoder::eOpenFailed,
        eBadFileCode = Records::ShapeFileDecoder::eBadFileCode,
        eBadHeader = Records::ShapeFileDecoder::eBadHeader,
        eUnsupportedZM = Records::ShapeFileDecoder::eUnsupportedZM,
        eUnsupportedType = Records::ShapeFileDecoder::eUnsupportedType,
        eRecordTypeMismatch = Records::ShapeFileDecoder::eRecordTypeMismatch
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
    bool HasError() const { return GetError() != eNoError; }
    int GetError() const;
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
    int GetRecordsPassed() const { return m_pDecoder ? m_pDecoder->GetRecordsPassed() : 0; }
    // The number of whole records in the ".shp", counted by walking their
    // headers from the first one; for a file whose index gives no count.
    // The read position is back at the first record afterwards.
    int CountRecordsInFile();

private:
    // Opens the .shp (and makes its decoder) when it is not open yet.
    bool Open();
    bool ReadHeader();
    // The ".shx" beside a ".shp", opened into source; false without one.
    bool OpenIndex(Records::FileByteSource& source) const;

    QString m_FileName;
    int m_OpenError = eNoError;
    Records::FileByteSource m_File;
    std::unique_ptr<Records::ShapeFileDecoder> m_pDecoder; // while the .shp is open
    Records::FileByteSource m_Index; // the ".shx", opened when a skip needs it
    bool m_bIndexTried = false;
};

#endif
