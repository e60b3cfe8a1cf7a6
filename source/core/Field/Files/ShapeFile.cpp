#include "core/Field/Files/ShapeFile.h"

#include "platform/Card.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/DbfFile.h"
#include "utilities/FileUtilities.h"
#include "core/Field/Files/FileWrites.h"
#include "utilities/ProgramLog.h"

#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <string>

std::atomic<int> CShapeFileGroup::s_InstanceCounter(0);
std::atomic<int> CShapeFileGroup::s_FlushingInstanceID(0);

namespace {

using ShapeRecords::kHeaderBytes;
using ShapeRecords::GetBig32;

std::string Native(const QString& path)
{
    return path.toLocal8Bit().toStdString();
}

bool ReadAt(QFile& file, qint64 position, void* data, qint64 length)
{
    if (!file.seek(position))
        return false;
    return file.read(static_cast<char*>(data), length) == length;
}

// Bytes 24 to 99 of a header: file length, version, shape type and ranges.
const int kHeaderTailOffset = 24;
const int kHeaderTailBytes = kHeaderBytes - kHeaderTailOffset;

// Every set the display writes holds longitude (x) and latitude (y) in
// degrees on WGS 84: the geographic coordinate system in the form ESRI
// writes it, which GDAL, shapelib's tools and QGIS read.
const char kGeographicWgs84[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

} // namespace

// ---------------------------------------------------------------------------
// Headers

bool CShapeFileHeaderIO::ReadHeader()
{
    if (!FieldFiles::CardReady())
        return false;
    unsigned char b[kHeaderBytes];
    if (!ReadAt(*m_pFile, 0, b, kHeaderBytes))
        return false;
    ShapeRecords::DecodeHeader(b, m_Header);
    return true;
}

bool CShapeFileHeaderIO::WriteAt(qint64 position, const void* data, qint64 length)
{
    if (m_bOnCard && !Platform::Card::CardWritableNow())
        return false;
    if (!FieldFiles::PositionedWrite(*m_pFile, position, data, length))
        return false;
    if (position + length > m_End)
        m_End = position + length;
    return true;
}

bool CShapeFileHeaderIO::Append(const void* data, qint64 length)
{
    return WriteAt(m_End, data, length);
}

bool CShapeFileHeaderIO::CutTo(qint64 size)
{
    if (m_bOnCard && !Platform::Card::CardWritableNow())
        return false;
    if (!FieldFiles::Cut(*m_pFile, size))
        return false;
    m_End = size;
    return true;
}

bool CShapeFileHeaderIO::WriteHeader()
{
    unsigned char b[kHeaderBytes];
    ShapeRecords::EncodeHeader(m_Header, m_bTracking, b);
    return WriteAt(0, b, kHeaderBytes);
}

bool CShapeFileHeaderIO::UpdateHeader()
{
    unsigned char b[kHeaderBytes];
    ShapeRecords::EncodeHeader(m_Header, m_bTracking, b);
    return WriteAt(kHeaderTailOffset, b + kHeaderTailOffset, kHeaderTailBytes);
}

bool CShxFile::ReadHeader(int& recordCount)
{
    recordCount = 0;
    if (!CShapeFileHeaderIO::ReadHeader())
        return false;
    // The length word comes from the file: checked against the file in 64
    // bits before any arithmetic on it.
    const qint64 words = m_Header.m_FileLength;
    if (words < 50 || words * 2 > m_pFile->size())
        return false;
    recordCount = static_cast<int>((words - 50) / 4);
    return true;
}

// ---------------------------------------------------------------------------
// Records

bool CShpFile::AppendRecord(CShxFile& shx, int contentWords)
{
    const qint64 shpEnd = m_End;
    const qint64 shxEnd = shx.End();
    // The record header goes in front of the content already in the buffer.
    std::uint8_t* bytes = m_Buffer.data();
    ShapeRecords::EncodeRecordHead(bytes, m_NextRecordNumber, contentWords);
    std::uint8_t index[8];
    ShapeRecords::EncodeIndexEntry(index, static_cast<int>(shpEnd / 2), contentWords);
    // The record before the index entry that points at it.
    if (!Append(bytes, static_cast<qint64>(m_Buffer.size()))) {
        CutTo(shpEnd);
        return false;
    }
    if (!shx.Append(index, 8)) {
        shx.CutTo(shxEnd);
        CutTo(shpEnd);
        return false;
    }
    m_LastShpEnd = shpEnd;
    m_LastShxEnd = shxEnd;
    m_LastContentWords = contentWords;
    m_Header.m_FileLength += contentWords + 4;
    shx.Header().m_FileLength += 4;
    ++m_NextRecordNumber;
    return true;
}

void CShpFile::ForgetLastRecord()
{
    m_LastShpEnd = m_LastShxEnd = -1;
}

bool CShpFile::UndoLastRecord(CShxFile& shx)
{
    if (m_LastShpEnd < 0)
        return false;
    // Neither header claims the record yet: the index entry goes first.
    const bool ok = shx.CutTo(m_LastShxEnd) && CutTo(m_LastShpEnd);
    m_Header.m_FileLength -= m_LastContentWords + 4;
    shx.Header().m_FileLength -= 4;
    --m_NextRecordNumber;
    m_LastShpEnd = m_LastShxEnd = -1;
    return ok;
}

bool CShpFile::WriteRecord(CShxFile& shx, int shapeType, C2DPosition* points, std::size_t n,
                           STrackingAttributes** za, std::size_t zaCount)
{
    bool filled = false;
    if (IsPointShapeType(shapeType))
        filled = n > 0 && ShapeRecords::EncodePointRecord(m_Buffer, shapeType, points[0], za && zaCount > 0 ? za[0] : nullptr);
    else if (IsPolyShapeType(shapeType))
        filled = ShapeRecords::EncodePolyRecord(m_Buffer, shapeType, points, n, za, zaCount);
    if (!filled)
        return false;
    const int contentWords = static_cast<int>((m_Buffer.size() - 8) / 2);
    return AppendRecord(shx, contentWords);
}

// ---------------------------------------------------------------------------
// The group

CShapeFileGroup::CShapeFileGroup(int shapeType, CDbfFile* dbfFile)
    : m_ShapeType(shapeType),
      m_bIsTrackingFile(IsTrackingShapeType(shapeType)),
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
    WriteProjection();
    return true;
}

bool CShapeFileGroup::OpenFiles(int mode)
{
    const QIODevice::OpenMode qtMode = QIODevice::OpenMode(mode) | QIODevice::Unbuffered;
    const QString shpName = m_BaseName + QLatin1String(".shp");
    const QString shxName = m_BaseName + QLatin1String(".shx");
    for (const QString& name : {shpName, shxName}) {
        if (WriteWouldLeaveCard(Platform::Card::ResolveCase(Native(name)))) {
            CProgramLog::Log(eLogError, "Shape file %s: a link off the data card, not opened", Native(name).c_str());
            m_ErrorCode = eOpenFailed;
            m_ErrorText = name;
            return false;
        }
    }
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
    // The one path check of the group: the three files share a folder.
    const bool onCard = Platform::Card::IsOnCard(Native(m_ShpHandle.fileName()));
    m_pShpFile->SetOnCard(onCard);
    m_pShxFile->SetOnCard(onCard);
    m_pShpFile->SetEnd(m_ShpHandle.size());
    m_pShxFile->SetEnd(m_ShxHandle.size());

    if (m_ShpHandle.size() >= kHeaderBytes) {
        if (!m_pShpFile->ReadHeader() || !IsThisShapeFile(m_pShpFile->Header())) {
            const CShapeFileHeader& h = m_pShpFile->Header();
            CProgramLog::Log(eLogError, "Shape file %s: file code %d, version %d, shape type %d where %d, %d, %d belong: "
                                "nothing is appended to it",
                             Native(shpName).c_str(), h.m_FileCode, h.m_Version, h.m_ShapeType, kShapeFileCode,
                             kShapeFileVersion, m_ShapeType);
            m_ErrorCode = eNotThisShapeFile;
            m_ErrorText = shpName;
            return false;
        }
        int count = 0;
        if (!ReconcileCounts(count)) {
            m_ErrorCode = eOpenFailed;
            m_ErrorText = shpName;
            return false;
        }
        // An empty group's header box (0 to 0) is no extent to grow from.
        if (count == 0)
            m_Extent.Reset();
        m_pShpFile->SetNextRecordNumber(count + 1);
        return true;
    }

    // A new group (or a .shp cut off inside its header: nothing of it can be
    // read). Stale index records or attribute rows would pair with the wrong
    // shapes, so they go too.
    if (m_ShpHandle.size() > 0 || m_ShxHandle.size() > 0 || m_pDbfFile->GetRecordCount() > 0) {
        CProgramLog::Log(eLogError, "Shape file %s: no readable header, starting it again (%d attribute rows dropped)",
                         Native(shpName).c_str(), m_pDbfFile->GetRecordCount());
        if (!m_pShpFile->CutTo(0) || !m_pShxFile->CutTo(0))
            return false;
        if (m_pDbfFile->GetRecordCount() > 0 && !m_pDbfFile->TruncateRecords(0))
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

bool CShapeFileGroup::WriteProjection()
{
    const std::string path = Platform::Card::ResolveCase(Native(m_BaseName + QLatin1String(".prj")));
    const QByteArray text(kGeographicWgs84);
    QFile file(QString::fromStdString(path));
    // One there already is left alone when it says the same; a foreign one,
    // or one a power cut left short, is written again.
    if (file.size() == text.size() && file.open(QIODevice::ReadOnly)) {
        const bool same = file.readAll() == text;
        file.close();
        if (same)
            return true;
    }
    if (WriteWouldLeaveCard(path) || (Platform::Card::IsOnCard(Native(m_ShpHandle.fileName())) &&
                                      !Platform::Card::CardWritableNow())) {
        CProgramLog::Log(eLogWarning, "Shape file %s: its coordinate system could not be written", path.c_str());
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        CProgramLog::Log(eLogWarning, "Shape file %s: its coordinate system could not be written (%s)", path.c_str(),
                         qPrintable(file.errorString()));
        file.close();
        return false;
    }
    file.close();
    return true;
}

bool CShapeFileGroup::IsThisShapeFile(const CShapeFileHeader& header) const
{
    return header.m_FileCode == kShapeFileCode && header.m_Version == kShapeFileVersion &&
           header.m_ShapeType == m_ShapeType;
}

// The .shp holds a header of this group's kind. The index must hold a
// header of the same kind and one record per shape, ending where the .shp
// ends; otherwise it is rebuilt from the .shp. Then the shapes and the
// attribute rows are brought to the same count.
bool CShapeFileGroup::ReconcileCounts(int& shapeCount)
{
    const QString shpName = m_BaseName + QLatin1String(".shp");
    m_Extent = m_pShpFile->Header().m_Box;

    const qint64 shpSize = m_ShpHandle.size();
    const qint64 shxSize = m_ShxHandle.size();
    bool indexGood = false;
    int count = 0;
    if (shxSize >= kHeaderBytes && (shxSize - kHeaderBytes) % 8 == 0 && m_pShxFile->ReadHeader(count) &&
        IsThisShapeFile(m_pShxFile->Header()) &&
        static_cast<qint64>(m_pShxFile->Header().m_FileLength) * 2 == shxSize &&
        static_cast<qint64>(m_pShpFile->Header().m_FileLength) * 2 == shpSize) {
        if (count == 0) {
            indexGood = shpSize == kHeaderBytes;
        } else {
            unsigned char last[8];
            if (ReadAt(m_ShxHandle, shxSize - 8, last, 8)) {
                const qint64 end = static_cast<qint64>(GetBig32(last)) * 2 + 8 + static_cast<qint64>(GetBig32(last + 4)) * 2;
                indexGood = end == shpSize;
            }
        }
    }
    if (indexGood) {
        m_Extent = m_pShxFile->Header().m_Box;
    } else if (!RebuildIndex(count)) {
        return false;
    }

    int rows = m_pDbfFile->GetRecordCount();
    if (rows < count && m_RowRebuild) {
        const int held = rows;
        while (rows < count && m_pDbfFile->ClearRecordBuffer() && m_RowRebuild(*m_pDbfFile, rows) &&
               m_pDbfFile->AppendRecord(false))
            ++rows;
        if (rows > held)
            CProgramLog::Log(eLogError, "Shape file %s: %d shapes but %d attribute rows; rows rebuilt for the shapes "
                                        "without one (%d)",
                             Native(shpName).c_str(), count, held, rows - held);
    }
    if (rows < count) {
        CProgramLog::Log(eLogError, "Shape file %s: %d shapes but %d attribute rows; the shapes without a row are dropped",
                         Native(shpName).c_str(), count, rows);
        if (!TrimShapes(rows))
            return false;
        count = rows;
    } else if (rows > count) {
        CProgramLog::Log(eLogError, "Shape file %s: %d shapes but %d attribute rows; the rows without a shape are dropped",
                         Native(shpName).c_str(), count, rows);
        if (!m_pDbfFile->TruncateRecords(count))
            return false;
    }
    shapeCount = count;
    return true;
}

// Walks the records of the .shp from its header on, keeps every whole
// record, cuts a partial one off the end and writes a new index for them.
// Every step leaves both headers claiming no more than their files hold:
// the .shp header is lowered before the cut, and the index is first
// emptied under a header claiming no records, then filled, then claimed.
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
        const qint64 words = GetBig32(head + 4);
        if (words < 2 || at + 8 + words * 2 > shpSize)
            break;
        unsigned char entry[8];
        ShapeRecords::EncodeIndexEntry(entry, static_cast<int>(at / 2), static_cast<int>(words));
        index.append(reinterpret_cast<const char*>(entry), 8);
        at += 8 + words * 2;
        ++count;
    }
    CProgramLog::Log(eLogError, "Shape file %s: index does not match, rebuilt for %d records (%lld bytes cut off)",
                     Native(shpName).c_str(), count, static_cast<long long>(shpSize - at));
    CShapeFileHeader& shp = m_pShpFile->Header();
    shp.m_FileLength = static_cast<int>(at / 2);
    if (!m_pShpFile->UpdateHeader() || (at < shpSize && !m_pShpFile->CutTo(at)))
        return false;

    CShapeFileHeader& shx = m_pShxFile->Header();
    shx = shp;
    shx.m_FileLength = 50;
    if (!m_pShxFile->WriteHeader() || !m_pShxFile->CutTo(kHeaderBytes) ||
        !m_pShxFile->Append(index.constData(), index.size()))
        return false;
    shx.m_FileLength = 50 + 4 * count;
    if (!m_pShxFile->UpdateHeader())
        return false;
    shapeCount = count;
    return true;
}

// Shapes behind count go: both headers are lowered first, then both files cut.
bool CShapeFileGroup::TrimShapes(int count)
{
    unsigned char entry[8];
    if (!ReadAt(m_ShxHandle, kHeaderBytes + static_cast<qint64>(count) * 8, entry, 8))
        return false;
    const qint64 shpEnd = static_cast<qint64>(GetBig32(entry)) * 2;
    if (shpEnd < kHeaderBytes || shpEnd > m_ShpHandle.size())
        return false;
    m_pShpFile->Header().m_FileLength = static_cast<int>(shpEnd / 2);
    m_pShxFile->Header().m_FileLength = 50 + 4 * count;
    return m_pShxFile->UpdateHeader() && m_pShpFile->UpdateHeader() &&
           m_pShxFile->CutTo(kHeaderBytes + static_cast<qint64>(count) * 8) && m_pShpFile->CutTo(shpEnd);
}

bool CShapeFileGroup::RemoveShapesFrom(int count)
{
    if (!CanWrite())
        return false;
    const int shapes = GetRecordCount();
    if (count < 0 || count > shapes)
        return false;
    if (count == shapes)
        return true;
    // A deferred count would be written back over the lowered one.
    if (m_bHeadersPending && !WritePendingHeaders())
        return false;
    if (!m_pDbfFile->TruncateRecords(count) || !TrimShapes(count))
        return false;
    m_pShpFile->SetNextRecordNumber(count + 1);
    // The last record written is no longer there to take back.
    m_pShpFile->ForgetLastRecord();
    m_ShpHandle.flush();
    m_ShxHandle.flush();
    m_pDbfFile->Flush();
    return true;
}

bool CShapeFileGroup::AppendAttributeRow(bool deferHeaders)
{
    if (m_pDbfFile->AppendRecord(deferHeaders))
        return true;
    m_ErrorText = m_pDbfFile->GetFileName();
    // The geometry record just written would pair with the next row.
    if (!m_pShpFile->UndoLastRecord(*m_pShxFile))
        CProgramLog::Log(eLogError, "Shape file %s: the shape of a failed attribute row could not be taken back",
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

bool CShapeFileGroup::CanWrite()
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
    return true;
}

bool CShapeFileGroup::WriteShape(C2DPositionVector* points, bool deferHeaders,
                                 CTrackingAttributesArray* pTrackingAttributesArray)
{
    if (!CanWrite())
        return false;
    if (m_bIsTrackingFile && (!pTrackingAttributesArray || pTrackingAttributesArray->empty())) {
        PelvanAssertFailed("m_bIsTrackingFile && pTrackingAttributesArray", __FILE__, __LINE__);
        return false;
    }
    if (!points || points->empty()) {
        m_ErrorCode = eEmptyPointList;
        return false;
    }
    if (m_ShapeType == eShapeNull) {
        m_ErrorCode = eNullShapeType;
        return false;
    }
    // A group that is not a tracking group ignores any attribute list.
    CTrackingAttributesArray* za = m_bIsTrackingFile ? pTrackingAttributesArray : nullptr;
    return AppendShape(points->data(), points->size(), za ? za->data() : nullptr, za ? za->size() : 0,
                       deferHeaders, true);
}

bool CShapeFileGroup::WriteShape(C2DPosition* point, bool deferHeaders, STrackingAttributes* pTrackingAttributes)
{
    if (!CanWrite())
        return false;
    if (m_bIsTrackingFile && !pTrackingAttributes) {
        PelvanAssertFailed("m_bIsTrackingFile && pTrackingAttributes", __FILE__, __LINE__);
        return false;
    }
    if (m_ShapeType == eShapeNull) {
        m_ErrorCode = eNullShapeType;
        return false;
    }
    if (!IsPointShapeType(m_ShapeType))
        return false;
    if (!point) {
        m_ErrorCode = eEmptyPointList;
        return false;
    }
    STrackingAttributes* za = m_bIsTrackingFile ? pTrackingAttributes : nullptr;
    return AppendShape(point, 1, za ? &za : nullptr, za ? 1 : 0, deferHeaders, false);
}

bool CShapeFileGroup::AppendShape(C2DPosition* points, std::size_t n, STrackingAttributes** za, std::size_t zaCount,
                                  bool deferHeaders, bool inBracket)
{
    bool result = false;
    if (!m_pShpFile->WriteRecord(*m_pShxFile, m_ShapeType, points, n, za, zaCount)) {
        // No geometry, so no row either: the three files keep one count.
        if (m_ErrorCode == eNoError)
            m_ErrorCode = eGeometryWriteFailed;
        m_ErrorText = m_ShpHandle.fileName();
        if (!inBracket)
            return false;
    } else {
        result = AppendAttributeRow(deferHeaders);
        if (result) {
            for (std::size_t i = 0; i < n; ++i)
                m_Extent.Extend(points[i]);
            for (std::size_t i = 0; i < zaCount; ++i) {
                m_Extent.ExtendZ(za[i] ? za[i]->m_Z : 0.0);
                m_Extent.ExtendM(za[i] ? za[i]->m_M : 0.0);
            }
        }
    }

    if (inBracket)
        PreFlush();
    if (!deferHeaders)
        UpdateHeaders();
    if (inBracket) {
        m_ShpHandle.flush();
        m_ShxHandle.flush();
        m_pDbfFile->Flush();
        PostFlush();
    }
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
                CProgramLog::Log(eLogWarning, "SFG instance %d broke in PreFlush", m_InstanceID);
                broken = true;
                break;
            }
            // A header rewrite takes a millisecond or two: a short poll keeps
            // a thread that meets another group's flush from losing a whole
            // step to the wait.
            CThreadUtils::msleep(1);
        }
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
    if (counter > 0 && std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() > 200)
        CProgramLog::Log(eLogWarning, "SFG instance %d stalled %d times in PreFlush", m_InstanceID, counter);
    if (s_FlushingInstanceID.load() != m_InstanceID)
        PelvanAssertFailed("m_FlushingInstanceID == m_InstanceID", __FILE__, __LINE__);
}

void CShapeFileGroup::PostFlush()
{
    const int held = s_FlushingInstanceID.load();
    if (held != m_InstanceID) {
        PelvanAssertFailed("m_FlushingInstanceID == m_InstanceID", __FILE__, __LINE__);
        CProgramLog::Log(eLogWarning, "Wrong instance ID (%d != %d) in PostFlush", held, m_InstanceID);
    }
    s_FlushingInstanceID.store(0);
}
