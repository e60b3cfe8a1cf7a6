#include "ShapeFile.h"

#include "Card.h"
#include "CardReady.h"
#include "DbfFile.h"
#include "ProgramLog.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cstring>
#include <string>

std::atomic<int> CShapeFileGroup::s_InstanceCounter(0);
std::atomic<int> CShapeFileGroup::s_FlushingInstanceID(0);

namespace {

const int kHeaderBytes = 100;

std::string Native(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

void PutBig(unsigned char* at, int value)
{
    qToBigEndian<qint32>(value, at);
}

void PutLittle(unsigned char* at, int value)
{
    qToLittleEndian<qint32>(value, at);
}

void PutDouble(unsigned char* at, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    qToLittleEndian<quint64>(bits, at);
}

double GetDouble(const unsigned char* at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int GetBig(const unsigned char* at)
{
    return qFromBigEndian<qint32>(at);
}

// Writes at a position of a file of the group; asks the card layer first,
// as a pulled card would refuse the bytes.
bool WriteAt(QFile& file, qint64 position, const void* data, qint64 length)
{
    if (!Platform::Card::WriteAllowed(Native(file.fileName())))
        return false;
    if (!file.seek(position))
        return false;
    return file.write(static_cast<const char*>(data), length) == length;
}

bool ReadAt(QFile& file, qint64 position, void* data, qint64 length)
{
    if (!file.seek(position))
        return false;
    return file.read(static_cast<char*>(data), length) == length;
}

} // namespace

// ---------------------------------------------------------------------------
// Bounding box

void CShapeBoundingBox::Reset()
{
    m_XMin = m_YMin = m_ZMin = m_MMin = DBL_MAX;
    m_XMax = m_YMax = m_ZMax = m_MMax = -DBL_MAX;
}

namespace {

void ExtendRange(double v, double& low, double& high)
{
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

void CShapeBoundingBox::PutXY(unsigned char* b) const
{
    PutDouble(b, m_XMin);
    PutDouble(b + 8, m_YMin);
    PutDouble(b + 16, m_XMax);
    PutDouble(b + 24, m_YMax);
}

void CShapeBoundingBox::PutZ(unsigned char* b) const
{
    PutDouble(b, m_ZMin);
    PutDouble(b + 8, m_ZMax);
}

void CShapeBoundingBox::PutM(unsigned char* b) const
{
    PutDouble(b, m_MMin);
    PutDouble(b + 8, m_MMax);
}

void CShapeBoundingBox::GetXY(const unsigned char* b)
{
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
// Headers

bool CShapeFileHeaderIO::ReadHeader()
{
    if (!FieldFiles::CardReady())
        return false;
    unsigned char b[kHeaderBytes];
    if (!ReadAt(*m_pFile, 0, b, kHeaderBytes))
        return false;
    m_Header.m_FileLength = GetBig(b + 24);
    m_Header.m_ShapeType = qFromLittleEndian<qint32>(b + 32);
    m_Header.m_Box.GetXY(b + 36);
    m_Header.m_Box.GetZ(b + 68);
    m_Header.m_Box.GetM(b + 84);
    m_Header.m_bRead = true;
    return true;
}

bool CShapeFileHeaderIO::WriteHeader()
{
    unsigned char b[kHeaderBytes];
    std::memset(b, 0, sizeof(b));
    PutBig(b, 9994);
    PutBig(b + 24, m_Header.m_FileLength);
    PutLittle(b + 28, 1000);
    PutLittle(b + 32, m_Header.m_ShapeType);
    m_Header.m_Box.PutXY(b + 36);
    if (m_bTracking) {
        m_Header.m_Box.PutZ(b + 68);
        m_Header.m_Box.PutM(b + 84);
    } // else the Z and M ranges stay 0.0 (all zero bytes)
    const bool ok = WriteAt(*m_pFile, 0, b, kHeaderBytes);
    m_pFile->flush();
    m_pFile->seek(m_pFile->size());
    return ok;
}

bool CShapeFileHeaderIO::UpdateHeader()
{
    unsigned char length[4];
    PutBig(length, m_Header.m_FileLength);
    bool ok = WriteAt(*m_pFile, 24, length, 4);
    unsigned char box[64];
    m_Header.m_Box.PutXY(box);
    int boxBytes = 32;
    if (m_bTracking) {
        m_Header.m_Box.PutZ(box + 32);
        m_Header.m_Box.PutM(box + 48);
        boxBytes = 64;
    }
    ok = WriteAt(*m_pFile, 36, box, boxBytes) && ok;
    m_pFile->seek(m_pFile->size());
    return ok;
}

bool CShxFile::ReadHeader(int& recordCount)
{
    recordCount = 0;
    if (!CShapeFileHeaderIO::ReadHeader())
        return false;
    recordCount = (m_Header.m_FileLength - 50) / 4;
    return true;
}

// ---------------------------------------------------------------------------
// Records

bool CShpFile::AppendRecord(CShxFile& shx, int contentWords)
{
    QFile& shxFile = *shx.File();
    const qint64 shpSize = m_pFile->size();
    const qint64 shxSize = shxFile.size();
    // The record header goes in front of the content already in the buffer.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(m_Buffer.data());
    PutBig(bytes, m_NextRecordNumber);
    PutBig(bytes + 4, contentWords);
    unsigned char index[8];
    PutBig(index, static_cast<int>(shpSize / 2));
    PutBig(index + 4, contentWords);
    if (!WriteAt(shxFile, shxSize, index, 8)) {
        shxFile.resize(shxSize);
        return false;
    }
    if (!WriteAt(*m_pFile, shpSize, bytes, m_Buffer.size())) {
        m_pFile->resize(shpSize);
        shxFile.resize(shxSize);
        return false;
    }
    m_LastShpSize = shpSize;
    m_LastShxSize = shxSize;
    m_LastContentWords = contentWords;
    m_Header.m_FileLength += contentWords + 4;
    shx.Header().m_FileLength += 4;
    ++m_NextRecordNumber;
    return true;
}

bool CShpFile::UndoLastRecord(CShxFile& shx)
{
    if (m_LastShpSize < 0)
        return false;
    const bool ok = m_pFile->resize(m_LastShpSize) && shx.File()->resize(m_LastShxSize);
    m_Header.m_FileLength -= m_LastContentWords + 4;
    shx.Header().m_FileLength -= 4;
    --m_NextRecordNumber;
    m_LastShpSize = m_LastShxSize = -1;
    m_pFile->seek(m_pFile->size());
    shx.File()->seek(shx.File()->size());
    return ok;
}

bool CShpFile::WritePointRecord(CShxFile& shx, int shapeType, const C2DPosition& point, const STrackingAttributes* za)
{
    const bool z = shapeType == 11;
    const int contentWords = z ? 18 : 10;
    m_Buffer.resize(8 + contentWords * 2);
    unsigned char* b = reinterpret_cast<unsigned char*>(m_Buffer.data()) + 8;
    PutLittle(b, shapeType);
    PutDouble(b + 4, point.GetX());
    PutDouble(b + 12, point.GetY());
    if (z) {
        PutDouble(b + 20, za ? za->m_Z : 0.0);
        PutDouble(b + 28, za ? za->m_M : 0.0);
    }
    return AppendRecord(shx, contentWords);
}

bool CShpFile::WritePolyRecord(CShxFile& shx, int shapeType, C2DPositionVector& points, CTrackingAttributesArray* za)
{
    const bool tracking = shapeType == 13 || shapeType == 15;
    if ((shapeType == 5 || shapeType == 15) && !IsClockwise(points)) {
        std::reverse(points.begin(), points.end());
        if (tracking && za)
            std::reverse(za->begin(), za->end());
    }
    if (tracking && (!za || points.size() != za->size())) {
        PelvanAssertFailed("pCoordArray->size() == pTrackingAttributesArray->size()", __FILE__, __LINE__);
        CProgramLog::Log(3, "Number of points in 2DPositionVector not the same as the number in TrackingAttributesArray");
        return false;
    }
    const std::size_t n = points.size();
    // The largest record the format can describe in its 32-bit word counts.
    if (n > 0x3FFFFFFu / (tracking ? 16 : 8))
        return false;
    const int parts = 1;
    const int contentWords =
        tracking ? 2 * parts + 16 * static_cast<int>(n) + 38 : 2 * parts + 8 * static_cast<int>(n) + 22;

    CShapeBoundingBox box;
    for (const C2DPosition& p : points)
        box.Extend(p);
    if (tracking) {
        for (const STrackingAttributes* a : *za) {
            box.ExtendZ(a ? a->m_Z : 0.0);
            box.ExtendM(a ? a->m_M : 0.0);
        }
    }

    m_Buffer.resize(8 + contentWords * 2);
    unsigned char* b = reinterpret_cast<unsigned char*>(m_Buffer.data()) + 8;
    PutLittle(b, shapeType);
    box.PutXY(b + 4);
    PutLittle(b + 36, parts);
    PutLittle(b + 40, static_cast<int>(n));
    PutLittle(b + 44, 0);
    unsigned char* at = b + 48;
    for (const C2DPosition& p : points) {
        PutDouble(at, p.GetX());
        PutDouble(at + 8, p.GetY());
        at += 16;
    }
    if (tracking) {
        box.PutZ(at);
        at += 16;
        for (const STrackingAttributes* a : *za) {
            PutDouble(at, a ? a->m_Z : 0.0);
            at += 8;
        }
        box.PutM(at);
        at += 16;
        for (const STrackingAttributes* a : *za) {
            PutDouble(at, a ? a->m_M : 0.0);
            at += 8;
        }
    }
    return AppendRecord(shx, contentWords);
}

bool IsClockwise(const C2DPositionVector& points)
{
    const std::size_t n = points.size();
    if (n < 3)
        return true;
    std::size_t k = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const C2DPosition& p = points[i];
        const C2DPosition& low = points[k];
        if (p.GetY() < low.GetY() || (p.GetY() == low.GetY() && p.GetX() > low.GetX()))
            k = i;
    }
    std::size_t prev = (n + k - 1) % n;
    const std::size_t next = (k + 1) % n;
    const C2DPosition& low = points[k];
    if (k == 0 && points[prev] == low)
        prev = (n + k - 2) % n;
    const C2DPosition& a = points[prev];
    const C2DPosition& c = points[next];
    const double cross = a.GetX() * low.GetY() - a.GetY() * low.GetX() + a.GetY() * c.GetX() - a.GetX() * c.GetY() +
                         low.GetX() * c.GetY() - c.GetX() * low.GetY();
    return cross <= 0.0;
}

// ---------------------------------------------------------------------------
// The group

CShapeFileGroup::CShapeFileGroup(int shapeType, CDbfFile* dbfFile)
    : m_ShapeType(shapeType),
      m_bIsTrackingFile(shapeType == 11 || shapeType == 13 || shapeType == 15),
      m_ErrorCode(eNoError),
      m_bHeadersPending(false),
      m_pShpFile(nullptr),
      m_pShxFile(nullptr),
      m_pDbfFile(dbfFile),
      m_bOwnsDbfFile(false),
      m_bReadable(false),
      m_bWritable(false),
      m_InstanceID(0)
{
    if (!m_pDbfFile) {
        m_pDbfFile = new CDbfFile();
        m_bOwnsDbfFile = true;
    }
    CThreadUtils::msleep(0);
    m_InstanceID = ++s_InstanceCounter;
    if (m_InstanceID > 9999) {
        int seen = m_InstanceID;
        s_InstanceCounter.compare_exchange_strong(seen, 99);
    }
}

CShapeFileGroup::~CShapeFileGroup()
{
    Close();
    if (m_bOwnsDbfFile)
        delete m_pDbfFile;
}

int CShapeFileGroup::GetRecordCount() const
{
    return m_pShpFile ? m_pShpFile->GetNextRecordNumber() - 1 : 0;
}

int CShapeFileGroup::RecordCountFromIndex(const QString& baseName)
{
    const QFileInfo info(baseName + QLatin1String(".shx"));
    if (!info.exists() || !info.isFile() || info.size() <= 101)
        return 0;
    return static_cast<int>((info.size() / 2 - 50) / 4);
}

bool CShapeFileGroup::Open(const QString& baseName, int mode)
{
    PELVAN_ASSERT(m_pDbfFile);
    if (!FieldFiles::CardReady()) {
        m_ErrorText = QStringLiteral("DataCard inaccessible");
        m_ErrorCode = eCardNotReady;
        return false;
    }
    if (m_pShpFile || m_pShxFile || (m_pDbfFile && m_pDbfFile->IsOpen()))
        Close();
    m_BaseName = baseName;
    m_ErrorText = baseName + QLatin1String(".shp");
    m_bReadable = (mode & eRead) != 0;
    m_bWritable = (mode & eWrite) != 0;
    if (!m_bWritable) {
        m_bReadable = false;
        return false;
    }
    if (!m_pDbfFile)
        return false;
    if (!m_pDbfFile->Open(baseName + QLatin1String(".dbf"), mode)) {
        m_ErrorCode = eOpenFailed;
        m_ErrorText = baseName + QLatin1String(".dbf");
        Close();
        return false;
    }
    if (!(mode & eRead))
        mode |= eRead | eWrite;
    if (!OpenFiles(mode)) {
        Close();
        return false;
    }
    return true;
}

bool CShapeFileGroup::OpenFiles(int mode)
{
    const QIODevice::OpenMode qtMode = QIODevice::OpenMode(mode) | QIODevice::Unbuffered;
    const QString shpName = m_BaseName + QLatin1String(".shp");
    const QString shxName = m_BaseName + QLatin1String(".shx");
    m_ShpHandle.setFileName(QString::fromStdString(Platform::Card::ResolveCase(Native(shpName))));
    if (!m_ShpHandle.open(qtMode)) {
        m_ErrorCode = eOpenFailed;
        m_ErrorText = shpName;
        return false;
    }
    m_ShxHandle.setFileName(QString::fromStdString(Platform::Card::ResolveCase(Native(shxName))));
    if (!m_ShxHandle.open(qtMode)) {
        m_ErrorCode = eOpenFailed;
        m_ErrorText = shxName;
        return false;
    }
    if (m_bIsTrackingFile) {
        const QString trxName = m_BaseName + QLatin1String(".trx");
        QFile trx(QString::fromStdString(Platform::Card::ResolveCase(Native(trxName))));
        if (!trx.open(qtMode)) {
            m_ErrorCode = eOpenFailed;
            m_ErrorText = trxName;
            return false;
        }
        trx.close();
    }

    m_pShpFile = new CShpFile(&m_ShpHandle, m_bIsTrackingFile);
    m_pShxFile = new CShxFile(&m_ShxHandle, m_bIsTrackingFile);

    if (m_ShpHandle.size() >= kHeaderBytes) {
        int count = 0;
        if (!ReconcileCounts(count)) {
            m_ErrorCode = eOpenFailed;
            m_ErrorText = shpName;
            return false;
        }
        m_pShpFile->SetNextRecordNumber(count + 1);
        m_ShpHandle.seek(m_ShpHandle.size());
        m_ShxHandle.seek(m_ShxHandle.size());
        return true;
    }

    // A new group (or a .shp cut off inside its header: nothing of it can be
    // read). Stale index records or attribute rows would pair with the wrong
    // shapes, so they go too.
    if (m_ShpHandle.size() > 0 || m_ShxHandle.size() > 0 || m_pDbfFile->GetRecordCount() > 0) {
        CProgramLog::Log(2, "Shape file %s: no readable header, starting it again (%d attribute rows dropped)",
                         Native(shpName).c_str(), m_pDbfFile->GetRecordCount());
        m_ShpHandle.resize(0);
        m_ShxHandle.resize(0);
        if (m_pDbfFile->GetRecordCount() > 0 && !TrimAttributeRows(0))
            return false;
    }
    m_pShpFile->Header().m_ShapeType = m_ShapeType;
    m_pShxFile->Header().m_ShapeType = m_ShapeType;
    m_Extent.Reset();
    m_pShpFile->Header().m_Box = m_Extent;
    m_pShxFile->Header().m_Box = m_Extent;
    if (!m_pShpFile->WriteHeader() || !m_pShxFile->WriteHeader()) {
        m_ErrorCode = eOpenFailed;
        m_ErrorText = shpName;
        return false;
    }
    return true;
}

// The .shp holds a header. The index must hold its header and one record per
// shape, ending where the .shp ends; otherwise it is rebuilt from the .shp.
// Then the shapes and the attribute rows are brought to the same count.
bool CShapeFileGroup::ReconcileCounts(int& shapeCount)
{
    const QString shpName = m_BaseName + QLatin1String(".shp");
    if (!m_pShpFile->ReadHeader())
        return false;
    m_Extent = m_pShpFile->Header().m_Box;

    const qint64 shpSize = m_ShpHandle.size();
    const qint64 shxSize = m_ShxHandle.size();
    bool indexGood = false;
    int count = 0;
    if (shxSize >= kHeaderBytes && (shxSize - kHeaderBytes) % 8 == 0 && m_pShxFile->ReadHeader(count) &&
        static_cast<qint64>(m_pShxFile->Header().m_FileLength) * 2 == shxSize &&
        static_cast<qint64>(m_pShpFile->Header().m_FileLength) * 2 == shpSize) {
        if (count == 0) {
            indexGood = shpSize == kHeaderBytes;
        } else {
            unsigned char last[8];
            if (ReadAt(m_ShxHandle, shxSize - 8, last, 8)) {
                const qint64 end = static_cast<qint64>(GetBig(last)) * 2 + 8 + static_cast<qint64>(GetBig(last + 4)) * 2;
                indexGood = end == shpSize;
            }
        }
    }
    if (indexGood) {
        m_Extent = m_pShxFile->Header().m_Box;
    } else if (!RebuildIndex(count)) {
        return false;
    }

    const int rows = m_pDbfFile->GetRecordCount();
    if (rows < count) {
        CProgramLog::Log(2, "Shape file %s: %d shapes but %d attribute rows; the shapes without a row are dropped",
                         Native(shpName).c_str(), count, rows);
        if (!TrimShapes(rows))
            return false;
        count = rows;
    } else if (rows > count) {
        CProgramLog::Log(2, "Shape file %s: %d shapes but %d attribute rows; the rows without a shape are dropped",
                         Native(shpName).c_str(), count, rows);
        if (!TrimAttributeRows(count))
            return false;
    }
    shapeCount = count;
    return true;
}

// Walks the records of the .shp from its header on, keeps every whole
// record, cuts a partial one off the end and writes a new index for them.
bool CShapeFileGroup::RebuildIndex(int& shapeCount)
{
    const QString shpName = m_BaseName + QLatin1String(".shp");
    const qint64 shpSize = m_ShpHandle.size();
    QByteArray index;
    qint64 at = kHeaderBytes;
    int count = 0;
    while (at + 8 <= shpSize) {
        unsigned char head[8];
        if (!ReadAt(m_ShpHandle, at, head, 8))
            break;
        const qint64 words = GetBig(head + 4);
        if (words < 2 || at + 8 + words * 2 > shpSize)
            break;
        unsigned char entry[8];
        PutBig(entry, static_cast<int>(at / 2));
        PutBig(entry + 4, static_cast<int>(words));
        index.append(reinterpret_cast<const char*>(entry), 8);
        at += 8 + words * 2;
        ++count;
    }
    CProgramLog::Log(2, "Shape file %s: index does not match, rebuilt for %d records (%lld bytes cut off)",
                     Native(shpName).c_str(), count, static_cast<long long>(shpSize - at));
    if (at < shpSize && !m_ShpHandle.resize(at))
        return false;
    m_pShpFile->Header().m_FileLength = static_cast<int>(at / 2);
    CShapeFileHeader& shx = m_pShxFile->Header();
    shx = m_pShpFile->Header();
    shx.m_FileLength = 50 + 4 * count;
    if (!m_ShxHandle.resize(0) || !m_pShxFile->WriteHeader() || !WriteAt(m_ShxHandle, kHeaderBytes, index.constData(), index.size()))
        return false;
    if (!m_pShpFile->UpdateHeader())
        return false;
    shapeCount = count;
    return true;
}

bool CShapeFileGroup::TrimShapes(int count)
{
    unsigned char entry[8];
    if (!ReadAt(m_ShxHandle, kHeaderBytes + static_cast<qint64>(count) * 8, entry, 8))
        return false;
    const qint64 shpEnd = static_cast<qint64>(GetBig(entry)) * 2;
    if (shpEnd < kHeaderBytes || shpEnd > m_ShpHandle.size())
        return false;
    if (!m_ShpHandle.resize(shpEnd) || !m_ShxHandle.resize(kHeaderBytes + static_cast<qint64>(count) * 8))
        return false;
    m_pShpFile->Header().m_FileLength = static_cast<int>(shpEnd / 2);
    m_pShxFile->Header().m_FileLength = 50 + 4 * count;
    return m_pShpFile->UpdateHeader() && m_pShxFile->UpdateHeader();
}

// The table is closed, cut behind row count and opened again; its own open
// then sees the header count above the rows and lowers it.
bool CShapeFileGroup::TrimAttributeRows(int count)
{
    const QString name = m_pDbfFile->GetFileName();
    const qint64 headerLength = m_pDbfFile->GetHeaderLength();
    const qint64 recordLength = m_pDbfFile->GetRecordLength();
    m_pDbfFile->Close(true);
    QFile file(name);
    const bool cut = file.resize(headerLength + static_cast<qint64>(count) * recordLength);
    if (!m_pDbfFile->Open(name, CDbfFile::eRead | CDbfFile::eWrite) || !cut)
        return false;
    return m_pDbfFile->GetRecordCount() == count;
}

bool CShapeFileGroup::AppendAttributeRow(bool deferHeaders)
{
    if (m_pDbfFile->AppendRecord(deferHeaders))
        return true;
    m_ErrorText = m_pDbfFile->GetFileName();
    // The geometry record just written would pair with the next row.
    if (!m_pShpFile->UndoLastRecord(*m_pShxFile))
        CProgramLog::Log(2, "Shape file %s: the shape of a failed attribute row could not be taken back",
                         Native(m_BaseName).c_str());
    return false;
}

void CShapeFileGroup::UpdateHeaders()
{
    m_pShpFile->Header().m_Box = m_Extent;
    m_pShxFile->Header().m_Box = m_Extent;
    m_pShpFile->UpdateHeader();
    m_pShxFile->UpdateHeader();
}

bool CShapeFileGroup::WriteShape(C2DPositionVector* points, bool deferHeaders,
                                 CTrackingAttributesArray* pTrackingAttributesArray)
{
    if (!FieldFiles::CardReady())
        return false;
    if (!m_bWritable) {
        m_ErrorCode = eNotOpenForWriting;
        return false;
    }
    if (!(m_pDbfFile && m_pShpFile && m_pShxFile)) {
        PELVAN_ASSERT(m_pDbfFile && m_pShpFile && m_pShxFile);
        return false;
    }
    if (m_bIsTrackingFile && (!pTrackingAttributesArray || pTrackingAttributesArray->empty())) {
        PelvanAssertFailed("m_bIsTrackingFile && pTrackingAttributesArray", __FILE__, __LINE__);
        return false;
    }
    if (!points || points->empty()) {
        m_ErrorCode = eEmptyPointList;
        return false;
    }
    if (m_ShapeType == 0) {
        m_ErrorCode = eNullShapeType;
        return false;
    }
    CTrackingAttributesArray* za = m_bIsTrackingFile ? pTrackingAttributesArray : nullptr;

    bool written = false;
    if (m_ShapeType == 1 || m_ShapeType == 11)
        written = m_pShpFile->WritePointRecord(*m_pShxFile, m_ShapeType, points->front(), za ? za->front() : nullptr);
    else if (m_ShapeType == 3 || m_ShapeType == 5 || m_ShapeType == 13 || m_ShapeType == 15)
        written = m_pShpFile->WritePolyRecord(*m_pShxFile, m_ShapeType, *points, za);

    bool result = false;
    if (!written) {
        // No geometry, so no row either: the three files keep one count.
        if (m_ErrorCode == eNoError)
            m_ErrorCode = eGeometryWriteFailed;
        m_ErrorText = m_ShpHandle.fileName();
    } else {
        result = AppendAttributeRow(deferHeaders);
        if (result) {
            for (const C2DPosition& p : *points)
                m_Extent.Extend(p);
            if (za) {
                for (const STrackingAttributes* a : *za) {
                    m_Extent.ExtendZ(a ? a->m_Z : 0.0);
                    m_Extent.ExtendM(a ? a->m_M : 0.0);
                }
            }
        }
    }

    PreFlush();
    if (!deferHeaders)
        UpdateHeaders();
    m_ShpHandle.flush();
    m_ShxHandle.flush();
    m_pDbfFile->Flush();
    PostFlush();
    m_bHeadersPending = deferHeaders;
    return result;
}

bool CShapeFileGroup::WriteShape(C2DPosition* point, bool deferHeaders, STrackingAttributes* pTrackingAttributes)
{
    if (!FieldFiles::CardReady())
        return false;
    if (!m_bWritable) {
        m_ErrorCode = eNotOpenForWriting;
        return false;
    }
    if (!(m_pDbfFile && m_pShpFile && m_pShxFile)) {
        PELVAN_ASSERT(m_pDbfFile && m_pShpFile && m_pShxFile);
        return false;
    }
    if (m_bIsTrackingFile && !pTrackingAttributes) {
        PelvanAssertFailed("m_bIsTrackingFile && pTrackingAttributes", __FILE__, __LINE__);
        return false;
    }
    if (m_ShapeType == 0) {
        m_ErrorCode = eNullShapeType;
        return false;
    }
    if (m_ShapeType != 1 && m_ShapeType != 11)
        return false;
    if (!point) {
        m_ErrorCode = eEmptyPointList;
        return false;
    }
    const STrackingAttributes* za = m_bIsTrackingFile ? pTrackingAttributes : nullptr;
    if (!m_pShpFile->WritePointRecord(*m_pShxFile, m_ShapeType, *point, za)) {
        m_ErrorCode = eGeometryWriteFailed;
        m_ErrorText = m_ShpHandle.fileName();
        return false;
    }
    const bool result = AppendAttributeRow(deferHeaders);
    if (result) {
        m_Extent.Extend(*point);
        if (za) {
            m_Extent.ExtendZ(za->m_Z);
            m_Extent.ExtendM(za->m_M);
        }
    }
    if (!deferHeaders)
        UpdateHeaders();
    m_bHeadersPending = deferHeaders;
    return result;
}

bool CShapeFileGroup::WritePendingHeaders()
{
    if (!m_bWritable) {
        m_ErrorCode = eNotOpenForWriting;
        return false;
    }
    if (!(m_pDbfFile && m_pShpFile && m_pShxFile)) {
        PELVAN_ASSERT(m_pDbfFile && m_pShpFile && m_pShxFile);
        return false;
    }
    PreFlush();
    UpdateHeaders();
    m_pDbfFile->WriteRecordCount();
    m_ShpHandle.flush();
    m_ShxHandle.flush();
    m_pDbfFile->Flush();
    PostFlush();
    m_bHeadersPending = false;
    return true;
}

void CShapeFileGroup::Close()
{
    PELVAN_ASSERT(m_pDbfFile);
    if (m_bWritable && m_bHeadersPending && m_pShpFile && m_pShxFile)
        WritePendingHeaders();
    m_bHeadersPending = false;
    delete m_pShpFile;
    m_pShpFile = nullptr;
    delete m_pShxFile;
    m_pShxFile = nullptr;
    if (m_ShpHandle.isOpen())
        m_ShpHandle.close();
    if (m_ShxHandle.isOpen())
        m_ShxHandle.close();
    if (m_pDbfFile && m_pDbfFile->IsOpen())
        m_pDbfFile->Close(false);
    m_Extent.Reset();
    m_bReadable = false;
    m_bWritable = false;
}

// ---------------------------------------------------------------------------
// Flush bracket

void CShapeFileGroup::PreFlush()
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    int counter = 0;
    bool broken = false;
    for (;;) {
        while (s_FlushingInstanceID.load() != 0) {
            ++counter;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (waited >= kFlushWaitLimitMs) {
                CProgramLog::Log(3, "SFG instance %d broke in PreFlush", m_InstanceID);
                broken = true;
                break;
            }
            CThreadUtils::msleep(10);
        }
        CThreadUtils::msleep(0);
        if (broken) {
            const int held = s_FlushingInstanceID.exchange(m_InstanceID);
            if (held != 0 && held != m_InstanceID)
                return;
            break;
        }
        int expected = 0;
        if (s_FlushingInstanceID.compare_exchange_strong(expected, m_InstanceID))
            break;
    }
    // More than about 200 ms behind other groups is worth knowing about.
    if (counter > 20)
        CProgramLog::Log(3, "SFG instance %d stalled %d times in PreFlush", m_InstanceID, counter);
    if (s_FlushingInstanceID.load() != m_InstanceID)
        PelvanAssertFailed("m_FlushingInstanceID == m_InstanceID", __FILE__, __LINE__);
}

void CShapeFileGroup::PostFlush()
{
    const int held = s_FlushingInstanceID.load();
    if (held != m_InstanceID) {
        PelvanAssertFailed("m_FlushingInstanceID == m_InstanceID", __FILE__, __LINE__);
        CProgramLog::Log(3, "Wrong instance ID (%d != %d) in PostFlush", held, m_InstanceID);
    }
    s_FlushingInstanceID.store(0);
}
