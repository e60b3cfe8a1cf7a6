#include "core/Field/Files/ShapeFileReader.h"

#include "platform/Card.h"
#include "core/Field/Files/CardReady.h"
#include "utilities/ProgramLog.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const double kNull = 1e308;

double LittleDouble(const unsigned char* at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int BigInt(const unsigned char* at)
{
    return qFromBigEndian<qint32>(at);
}

int LittleInt(const unsigned char* at)
{
    return qFromLittleEndian<qint32>(at);
}

QString Resolved(const QString& name)
{
    return QString::fromStdString(Platform::Card::ResolveCase(name.toLocal8Bit().toStdString()));
}

} // namespace

CShapeFileReader::CShapeFileReader(const QString& fileName)
    : m_FileName(fileName),
      m_Error(eNoError),
      _File(nullptr),
      m_bHeaderRead(false),
      m_RecordCount(-1),
      m_FileLength(0),
      m_XMin(kNull),
      m_YMin(kNull),
      m_XMax(kNull),
      m_YMax(kNull),
      _ShapeType(eUnsupported),
      m_FileShapeType(eShapeNull),
      m_Version(0),
      m_bFileCodeChecked(false),
      m_FileSize(0)
{
}

CShapeFileReader::~CShapeFileReader()
{
    delete _File;
}

bool CShapeFileReader::Open()
{
    if (_File)
        return true;
    _File = new QFile(Resolved(m_FileName));
    if (!_File->open(QIODevice::ReadOnly)) { // buffered: records are read in small pieces
        delete _File;
        _File = nullptr;
        m_Error = eOpenFailed;
        return false;
    }
    m_FileSize = _File->size();
    return true;
}

bool CShapeFileReader::ReadExactly(void* data, qint64 length)
{
    return _File->read(static_cast<char*>(data), length) == length;
}

bool CShapeFileReader::RecordTypeFits(int recordType, qint64 recordStart)
{
    if (recordType == m_FileShapeType)
        return true;
    if (m_Error != eRecordTypeMismatch)
        CProgramLog::Log(eLogError, "Shape file %s: record at byte %lld has shape type %d in a file of type %d: not read",
                         m_FileName.toLocal8Bit().constData(), static_cast<long long>(recordStart), recordType,
                         m_FileShapeType);
    m_Error = eRecordTypeMismatch;
    return false;
}

bool CShapeFileReader::CheckFileCode()
{
    if (m_bFileCodeChecked)
        return true;
    if (m_FileSize <= 99) {
        m_Error = eBadHeader;
        return false;
    }
    unsigned char code[4];
    if (!_File->seek(0) || !ReadExactly(code, 4) || BigInt(code) != kShapeFileCode) {
        m_Error = eBadFileCode;
        return false;
    }
    m_bFileCodeChecked = true;
    return true;
}

bool CShapeFileReader::ReadHeader()
{
    if (!FieldFiles::CardReady() || !Open() || !CheckFileCode())
        return false;
    unsigned char b[100];
    if (!_File->seek(0) || !ReadExactly(b, 100)) {
        m_Error = eBadHeader;
        return false;
    }
    m_FileLength = BigInt(b + 24);
    if (m_FileLength <= 49) {
        m_Error = eBadHeader;
        return false;
    }
    m_Version = LittleInt(b + 28);
    if (m_Version != kShapeFileVersion) {
        m_Error = eBadHeader;
        return false;
    }
    m_FileShapeType = LittleInt(b + 32);
    switch (m_FileShapeType) {
    case eShapePoint: _ShapeType = ePoint; break;
    case eShapePolyLine: _ShapeType = eArc; break;
    case eShapePolygon: _ShapeType = ePolygon; break;
    case eShapeMultiPoint: _ShapeType = eMultiPoint; break;
    case eShapePointZ: _ShapeType = ePointZ; break;
    case eShapePolyLineZ: case eShapePolygonZ: case eShapePointM: case eShapePolyLineM: case eShapePolygonM:
        _ShapeType = eUnsupported;
        m_Error = eUnsupportedZM;
        return false;
    default:
        _ShapeType = eUnsupported;
        m_Error = eUnsupportedType;
        return false;
    }
    m_XMin = LittleDouble(b + 36);
    m_YMin = LittleDouble(b + 44);
    m_XMax = LittleDouble(b + 52);
    m_YMax = LittleDouble(b + 60);
    // The read position is now 100, the first record.

    m_RecordCount = -1;
    if (m_FileName.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive)) {
        QFile index(Resolved(m_FileName.left(m_FileName.size() - 4) + QLatin1String(".shx")));
        unsigned char h[32];
        if (index.open(QIODevice::ReadOnly) && index.size() > 99 && index.read(reinterpret_cast<char*>(h), 32) == 32 &&
            BigInt(h) == kShapeFileCode) {
            const qint64 length = BigInt(h + 24);
            if (length == 50)
                m_RecordCount = 0;
            else if (length > 50 && length * 2 == index.size() && LittleInt(h + 28) == kShapeFileVersion)
                m_RecordCount = static_cast<int>((length - 50) / 4);
        }
    }
    m_bHeaderRead = true;
    return true;
}

bool CShapeFileReader::ReadBoundingBox()
{
    if (!FieldFiles::CardReady() || !Open() || !CheckFileCode())
        return false;
    const qint64 position = _File->pos();
    unsigned char b[32];
    const bool ok = _File->seek(36) && ReadExactly(b, 32);
    _File->seek(position); // a record read in progress goes on where it was
    if (!ok)
        return false;
    m_XMin = LittleDouble(b);
    m_YMin = LittleDouble(b + 8);
    m_XMax = LittleDouble(b + 16);
    m_YMax = LittleDouble(b + 24);
    return true;
}

bool CShapeFileReader::IsHeaderRead()
{
    if (!m_bHeaderRead)
        ReadHeader();
    return m_bHeaderRead;
}

int CShapeFileReader::GetRecordCount()
{
    IsHeaderRead();
    return m_RecordCount;
}

int CShapeFileReader::GetShapeType()
{
    IsHeaderRead();
    return _ShapeType;
}

C2DPosition CShapeFileReader::GetMinPoint()
{
    if (m_XMin == kNull)
        ReadBoundingBox();
    return C2DPosition(m_XMin, m_YMin);
}

C2DPosition CShapeFileReader::GetMaxPoint()
{
    if (m_XMax == kNull)
        ReadBoundingBox();
    return C2DPosition(m_XMax, m_YMax);
}

bool CShapeFileReader::AtEnd() const
{
    return !_File || _File->atEnd();
}

// Point records are taken by their own content length, so a null record
// (content: the shape type 0 alone) inside a point file is reported as null
// and the next record is found where it really starts.
bool CShapeFileReader::ReadNextPoint(bool& isNull, C2DPosition& point)
{
    if (!FieldFiles::CardReady() || !IsHeaderRead())
        return false;
    BeginRecord();
    return EndRecord(ReadPointRecord(isNull, point));
}

bool CShapeFileReader::ReadPointRecord(bool& isNull, C2DPosition& point)
{
    if (_ShapeType != ePoint && _ShapeType != ePointZ)
        PelvanAssertFailed("_ShapeType == ePoint || _ShapeType == ePointZ", __FILE__, __LINE__);
    const qint64 start = _File->pos();
    unsigned char head[8];
    if (!ReadExactly(head, 8))
        return false;
    const qint64 contentBytes = static_cast<qint64>(BigInt(head + 4)) * 2;
    if (contentBytes < 4 || start + 8 + contentBytes > m_FileSize)
        return false;
    unsigned char b[20];
    if (!ReadExactly(b, 4))
        return false;
    if (LittleInt(b) == eShapeNull) {
        isNull = true;
        return _File->seek(start + 8 + contentBytes);
    }
    if (!RecordTypeFits(LittleInt(b), start))
        return false;
    if (contentBytes < 20 || !ReadExactly(b + 4, 16))
        return false;
    point.SetX(LittleDouble(b + 4));
    point.SetY(LittleDouble(b + 12));
    isNull = false;
    return _File->seek(start + 8 + contentBytes);
}

bool CShapeFileReader::ReadNextPolyShape(bool& isNull, C2DPositionVector*& points, int& pointCount, int*& partStarts,
                                         int& partCount)
{
    points = nullptr;
    partStarts = nullptr;
    pointCount = 0;
    partCount = 0;
    if (!FieldFiles::CardReady() || !IsHeaderRead())
        return false;
    BeginRecord();
    return EndRecord(ReadPolyRecord(isNull, points, pointCount, partStarts, partCount));
}

bool CShapeFileReader::ReadPolyRecord(bool& isNull, C2DPositionVector*& points, int& pointCount, int*& partStarts,
                                      int& partCount)
{
    if (_ShapeType != eArc && _ShapeType != ePolygon)
        PelvanAssertFailed("_ShapeType == eArc || _ShapeType == ePolygon", __FILE__, __LINE__);
    const qint64 start = _File->pos();
    unsigned char head[8];
    if (!ReadExactly(head, 8))
        return false;
    const qint64 words = BigInt(head + 4);
    if (words <= 0)
        return false;
    const qint64 contentBytes = words * 2;
    const qint64 end = start + 8 + contentBytes;
    if (end > m_FileSize)
        return false; // a cut-off record
    unsigned char b[44];
    if (words >= 2) {
        if (!ReadExactly(b, 4))
            return false;
        const int recordType = LittleInt(b);
        if (recordType != eShapeNull && !RecordTypeFits(recordType, start))
            return false;
    }
    if (words <= 24) {
        isNull = true;
        return _File->seek(end);
    }
    if (!ReadExactly(b + 4, 40))
        return false;
    const qint64 parts = LittleInt(b + 36);
    const qint64 count = LittleInt(b + 40);
    if (parts < 0 || count < 0 || 44 + 4 * parts + 16 * count > contentBytes)
        return false;

    std::unique_ptr<int[]> starts(new int[parts > 0 ? parts : 1]);
    if (parts > 0 && !ReadExactly(starts.get(), 4 * parts))
        return false;
    for (qint64 i = 0; i < parts; ++i) {
        starts[i] = qFromLittleEndian<qint32>(&starts[i]);
        if (starts[i] < 0 || starts[i] >= count || (i > 0 && starts[i] <= starts[i - 1]))
            return false;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(16 * count));
    if (count > 0 && !ReadExactly(raw.data(), 16 * count))
        return false;
    std::unique_ptr<C2DPositionVector> list(new C2DPositionVector(static_cast<std::size_t>(count)));
    for (qint64 i = 0; i < count; ++i)
        (*list)[i] = C2DPosition(LittleDouble(&raw[16 * i]), LittleDouble(&raw[16 * i + 8]));
    // Z and M arrays (when a writer added them) are passed over.
    if (!_File->seek(end))
        return false;
    isNull = false;
    pointCount = static_cast<int>(count);
    partCount = static_cast<int>(parts);
    points = list.release();
    partStarts = starts.release();
    return true;
}

void CShapeFileReader::BeginRecord()
{
    m_RecordStart = _File ? _File->pos() : -1;
}

bool CShapeFileReader::EndRecord(bool ok)
{
    if (ok)
        ++m_NextRecord;
    return ok;
}

qint64 CShapeFileReader::IndexedRecordStart(int n)
{
    if (!m_bIndexTried) {
        m_bIndexTried = true;
        if (m_FileName.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive)) {
            auto index = std::make_unique<QFile>(Resolved(m_FileName.left(m_FileName.size() - 4) +
                                                          QLatin1String(".shx")));
            if (index->open(QIODevice::ReadOnly))
                m_pIndex = std::move(index);
        }
    }
    if (!m_pIndex || n < 0 || m_RecordCount < 0 || n >= m_RecordCount)
        return -1;
    unsigned char entry[8];
    if (!m_pIndex->seek(100 + 8 * static_cast<qint64>(n)) ||
        m_pIndex->read(reinterpret_cast<char*>(entry), 8) != 8)
        return -1;
    const qint64 start = static_cast<qint64>(BigInt(entry)) * 2;
    return start >= 100 ? start : -1;
}

bool CShapeFileReader::SkipRecord()
{
    if (!_File || m_RecordStart < 0)
        return false;
    const int next = m_NextRecord + 1;
    m_NextRecord = next;
    if (m_RecordCount >= 0 && next >= m_RecordCount)
        return false; // the refused record was the last one
    qint64 start = IndexedRecordStart(next);
    if (start < 0) {
        // No index to go by: past the refused record by its own length, as
        // long as that stays inside the file.
        unsigned char head[8];
        if (_File->seek(m_RecordStart) && ReadExactly(head, 8)) {
            const qint64 words = BigInt(head + 4);
            if (words > 0 && m_RecordStart + 8 + words * 2 <= m_FileSize)
                start = m_RecordStart + 8 + words * 2;
        }
    }
    if (start < 100 || start + 8 > m_FileSize)
        return false;
    return _File->seek(start);
}

int CShapeFileReader::CountRecordsInFile()
{
    if (!FieldFiles::CardReady() || !IsHeaderRead())
        return 0;
    int count = 0;
    qint64 position = 100;
    unsigned char head[8];
    while (position + 8 <= m_FileSize && _File->seek(position) && ReadExactly(head, 8)) {
        const qint64 words = BigInt(head + 4);
        if (words <= 0 || position + 8 + words * 2 > m_FileSize)
            break;
        ++count;
        position += 8 + words * 2;
    }
    _File->seek(100);
    m_NextRecord = 0;
    m_RecordStart = -1;
    return count;
}
