/*
 * Adapts the record decoder to files on the card and to callers that want raw arrays. Open creates
 * the decoder once the .shp is open, and the header, box and record calls then work through that
 * one decoder and its read position. Header and box are read on first demand, so callers need no
 * set-up call. Reading points or shapes reads the header first, whereas SkipRecord and AtEnd use
 * the decoder as it stands.
 */
#include "core/Field/Files/ShapeFileReader.h"

#include "platform/Card.h"
#include "core/Field/Files/CardReady.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Both coordinates of the point returned when no box could be read. It is a finite double, so
// std::isfinite does not tell it from a real corner.
const double kNull = 1e308;

using Decoder = Records::ShapeFileDecoder;

std::string Resolved(const QString& name)
{
    return Platform::Card::ResolveCase(name.toLocal8Bit().toStdString());
}

} // namespace

CShapeFileReader::CShapeFileReader(const QString& fileName) : m_FileName(fileName) {}

CShapeFileReader::~CShapeFileReader() = default;

bool CShapeFileReader::Open()
{
    // A decoder exists only after a successful open, so this pointer doubles as the open flag. A
    // failed open leaves it null and the next call tries again.
    if (m_pDecoder)
        return true;
    if (!m_File.Open(Resolved(m_FileName))) {
        m_OpenError = eOpenFailed;
        return false;
    }
    m_pDecoder = std::make_unique<Decoder>(m_File, m_FileName.toLocal8Bit().toStdString());
    return true;
}

int CShapeFileReader::GetError() const
{
    if (m_pDecoder && m_pDecoder->GetError() != eNoError)
        return m_pDecoder->GetError();
    return m_OpenError;
}

bool CShapeFileReader::OpenIndex(Records::FileByteSource& source) const
{
    if (!m_FileName.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive))
        return false;
    // Swaps the four characters of the extension: "A.SHP" looks for "A.shx", and Resolved then
    // settles the letter case.
    return source.Open(Resolved(m_FileName.left(m_FileName.size() - 4) + QLatin1String(".shx")));
}

bool CShapeFileReader::ReadHeader()
{
    if (!FieldFiles::CardReady() || !Open())
        return false;
    // The index is read for its record count only, and closed again.
    Records::FileByteSource index;
    return m_pDecoder->ReadHeader(OpenIndex(index) ? &index : nullptr);
}

bool CShapeFileReader::IsHeaderRead()
{
    if (!m_pDecoder || !m_pDecoder->IsHeaderRead())
        ReadHeader();
    return m_pDecoder && m_pDecoder->IsHeaderRead();
}

int CShapeFileReader::GetRecordCount()
{
    // -1 means the header could not be read, which keeps it apart from a file with 0 records.
    return IsHeaderRead() ? m_pDecoder->GetRecordCount() : -1;
}

int CShapeFileReader::GetShapeType()
{
    if (!IsHeaderRead())
        return eUnsupported;
    switch (m_pDecoder->GetFileShapeType()) {
    case eShapePoint: return ePoint;
    case eShapePolyLine: return eArc;
    case eShapePolygon: return ePolygon;
    case eShapeMultiPoint: return eMultiPoint;
    case eShapePointZ: return ePointZ;
    default: return eUnsupported;
    }
}

C2DPosition CShapeFileReader::GetMinPoint()
{
    // Goes through Open and not ReadHeader, so asking for a corner never touches the .shx.
    if ((!m_pDecoder || !m_pDecoder->IsBoxRead()) && FieldFiles::CardReady() && Open())
        m_pDecoder->ReadBoundingBox();
    if (!m_pDecoder || !m_pDecoder->IsBoxRead())
        return C2DPosition(kNull, kNull);
    return C2DPosition(m_pDecoder->GetBox().m_XMin, m_pDecoder->GetBox().m_YMin);
}

C2DPosition CShapeFileReader::GetMaxPoint()
{
    if ((!m_pDecoder || !m_pDecoder->IsBoxRead()) && FieldFiles::CardReady() && Open())
        m_pDecoder->ReadBoundingBox();
    if (!m_pDecoder || !m_pDecoder->IsBoxRead())
        return C2DPosition(kNull, kNull);
    return C2DPosition(m_pDecoder->GetBox().m_XMax, m_pDecoder->GetBox().m_YMax);
}

bool CShapeFileReader::AtEnd() const
{
    return !m_pDecoder || m_pDecoder->AtEnd();
}

bool CShapeFileReader::ReadNextPoint(bool& isNull, C2DPosition& point)
{
    if (!FieldFiles::CardReady() || !IsHeaderRead())
        return false;
    return m_pDecoder->ReadPoint(isNull, point);
}

bool CShapeFileReader::ReadNextPolyShape(bool& isNull, C2DPositionVector*& points, int& pointCount, int*& partStarts,
                                         int& partCount)
{
    // Cleared before the first return, so a caller may take ownership of both pointers whatever
    // the result, as NextShape does.
    points = nullptr;
    partStarts = nullptr;
    pointCount = 0;
    partCount = 0;
    if (!FieldFiles::CardReady() || !IsHeaderRead())
        return false;
    C2DPositionVector list;
    std::vector<int> starts;
    if (!m_pDecoder->ReadPoly(isNull, list, starts))
        return false;
    if (isNull)
        return true;
    pointCount = static_cast<int>(list.size());
    partCount = static_cast<int>(starts.size());
    // At least one element, so a shape without parts still gets a non-null array; partCount is
    // then 0 and the element is not set.
    partStarts = new int[starts.empty() ? 1 : starts.size()];
    std::copy(starts.begin(), starts.end(), partStarts);
    points = new C2DPositionVector(std::move(list));
    return true;
}

bool CShapeFileReader::SkipRecord()
{
    if (!m_pDecoder)
        return false;
    if (!m_bIndexTried) {
        // Set before the attempt, so a missing .shx is looked for once and not at each skip.
        m_bIndexTried = true;
        OpenIndex(m_Index);
    }
    return m_pDecoder->SkipRecord(m_Index.IsOpen() ? &m_Index : nullptr);
}

int CShapeFileReader::CountRecordsInFile()
{
    if (!FieldFiles::CardReady() || !IsHeaderRead())
        return 0;
    return m_pDecoder->CountRecordsInFile();
}
