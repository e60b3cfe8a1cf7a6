/*
 * Turns shapefile records into rings or points and the header bounds into a geographic extent and
 * centre. Reading is sequential: ReadPolyShape, ReadPolygon and ReadPoint all advance the same
 * m_Reader, so the order of calls decides which shape comes back. ReadPoint converts degrees to
 * radians, while ring coordinates are passed on as m_Reader gives them. ComputeExtent stores its
 * result, which GetExtent then reuses.
 */
#include "core/Field/Files/GeoShapeFileReader.h"

#include "utilities/ProgramLog.h"

#include <memory>

namespace {
const double kDegreesToRadians = 0.017453292519943295;
}

CGeoShapeFileReader::CGeoShapeFileReader(const QString& path)
    : m_Reader(path), m_Extent(1), m_bExtentKnown(false), m_FileName(path), m_Status(0)
{
    m_Centre.Clear();
}

CGeoShapeFileReader::~CGeoShapeFileReader() {}

void CGeoShapeFileReader::LogReadError()
{
    CProgramLog::Log(eLogError, "%s, file = %s", "Error reading SHP file", m_FileName.toLocal8Bit().constData());
}

bool CGeoShapeFileReader::CheckHeader()
{
    const bool ok = m_Reader.IsHeaderRead();
    if (!ok)
        LogReadError();
    return ok;
}

int CGeoShapeFileReader::GetRecordCount()
{
    return m_Reader.GetRecordCount();
}

int CGeoShapeFileReader::GetShapeType()
{
    const int type = m_Reader.GetShapeType();
    // The error flag is tested after the call, because fetching the type can itself fail.
    if (m_Reader.HasError()) {
        LogReadError();
        return CShapeFileReader::eUnsupported;
    }
    return type;
}

bool CGeoShapeFileReader::ReadPolyShape(C2DPositionVectorList& rings, int& pointCount)
{
    bool isNull = true;
    C2DPositionVector* points = nullptr;
    int* starts = nullptr;
    int parts = 0;
    pointCount = 0;
    // Null records are skipped, so one call may consume several records.
    do {
        if (!m_Reader.ReadNextPolyShape(isNull, points, pointCount, starts, parts)) {
            LogReadError();
            return false;
        }
    } while (isNull);
    // Ownership is taken at once, so that every return below frees both arrays.
    std::unique_ptr<C2DPositionVector> ownPoints(points);
    std::unique_ptr<int[]> ownStarts(starts);
    if (pointCount <= 0)
        return false;
    // A shape without a part list is one ring of all its points.
    if (parts <= 0) {
        rings.push_back(*points);
        return true;
    }
    // The reader has checked that the starts rise within the point count;
    // the first part starts at the first point whatever the file says.
    for (int i = 0; i < parts; ++i) {
        // With 10 points and starts 0 and 4, the rings take points 0 to 3 and 4 to 9.
        const int from = i == 0 ? 0 : starts[i];
        const int to = i + 1 < parts ? starts[i + 1] : pointCount;
        rings.emplace_back(points->begin() + from, points->begin() + to);
    }
    return true;
}

bool CGeoShapeFileReader::ReadPolygon(C2DPositionVectorList& rings, int& pointCount)
{
    // The list may already hold rings of earlier shapes; only those appended by this call are
    // checked and closed.
    const std::size_t first = rings.size();
    if (!ReadPolyShape(rings, pointCount))
        return false;
    bool result = true;
    for (std::size_t i = first; i < rings.size(); ++i) {
        C2DPositionVector& ring = rings[i];
        // A ring that is too short stays in the list unclosed and makes the result false, while
        // the remaining rings are still closed.
        if (ring.size() < 3) {
            result = false;
            continue;
        }
        // A ring that already ends at its first point gets no second copy. pointCount does not
        // include points added here.
        if (ring.back() != ring.front())
            ring.push_back(ring.front());
    }
    return result;
}

bool CGeoShapeFileReader::ReadPoint(C2DPosition& point)
{
    bool isNull = true;
    do {
        if (!m_Reader.ReadNextPoint(isNull, point)) {
            LogReadError();
            return false;
        }
    } while (isNull);
    const double x = point.GetX();
    const double y = point.GetY();
    // Tested while the values are still degrees; NaN fails too. The point is converted either way,
    // so false can come with a filled point.
    const bool inRange = x >= -180.0 && x <= 180.0 && y >= -90.0 && y <= 90.0;
    point.SetX(x * kDegreesToRadians);
    point.SetY(y * kDegreesToRadians);
    return inRange;
}

bool CGeoShapeFileReader::AtEnd()
{
    return m_Reader.AtEnd();
}

bool CGeoShapeFileReader::ComputeExtent(CRectExtent& extent)
{
    // Set before anything can fail, so after a failed attempt GetExtent returns the CRectExtent(1)
    // stored below without trying again.
    m_bExtentKnown = true;
    m_Extent = CRectExtent(1);
    extent = CRectExtent(1);
    const C2DPosition minPoint = m_Reader.GetMinPoint();
    if (m_Reader.HasError()) {
        LogReadError();
        return false;
    }
    const C2DPosition maxPoint = m_Reader.GetMaxPoint();
    if (m_Reader.HasError()) {
        LogReadError();
        return false;
    }
    // Also refuses NaN bounds (every comparison with NaN is false).
    if (!(minPoint.GetY() >= -90.0 && minPoint.GetX() >= -180.0 && maxPoint.GetY() <= 90.0 &&
          maxPoint.GetX() <= 180.0))
        return false;
    CPosition minCorner;
    CPosition maxCorner;
    // Latitude goes first, hence Y before X.
    minCorner.SetLLA(minPoint.GetY(), minPoint.GetX(), 0.0, false);
    maxCorner.SetLLA(maxPoint.GetY(), maxPoint.GetX(), 0.0, false);
    m_Extent = CRectExtent(minCorner, maxCorner);
    extent = m_Extent;
    // The centre is the midpoint in degrees: longitudes 10 to 20 and latitudes 50 to 52 give
    // latitude 51, longitude 15. It is set only once the bounds have passed.
    m_Centre.SetLLA((minPoint.GetY() + maxPoint.GetY()) / 2.0, (minPoint.GetX() + maxPoint.GetX()) / 2.0, 0.0, false);
    m_Status = 0;
    return true;
}

int CGeoShapeFileReader::GetExtent(CRectExtent& extent)
{
    if (m_bExtentKnown)
        extent = m_Extent;
    else
        ComputeExtent(extent);
    return m_Status;
}
