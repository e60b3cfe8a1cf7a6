#include "core/Field/Files/GpsDesignFile.h"

#include "core/Field/Files/PrescriptionImporter.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLTypes.h"
#include "utilities/ProgramLog.h"

#include <QFileInfo>

#include <cmath>
#include <unordered_set>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint64_t kGridDataOffset = 48;
constexpr std::uint64_t kLineRecordSize = 24;
constexpr std::uint64_t kSurveyRecordSize = 52;
constexpr std::uint64_t kPointSize = 6;
constexpr std::uint32_t kPointsPerRead = 100;
constexpr int kProgressStep = 3;

const char* const kResultTexts[] = {"Grid is OK",
                                    "Lat/Long out of range",
                                    "Grid width too small",
                                    "Grid height too small",
                                    "Grid width or height too large",
                                    "Not enough memory",
                                    "Grid not initialized",
                                    "User aborted",
                                    "GPS file not found",
                                    "Failed to open file",
                                    "Grid has an invalid header",
                                    "The file does not contain a design grid",
                                    "Missing or invalid header",
                                    "num_points does not match calculated grid size",
                                    "Error reading file"};

std::uint32_t U32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16)
           | (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

std::uint16_t U16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::int16_t I16(const char* p)
{
    return static_cast<std::int16_t>(U16(p));
}

// Follows a chain of record offsets: each offset once, every record inside
// the file. A repeated offset ends the chain (a loop would never end). The
// records of a chain together claim no more bytes than the file has, so
// records laid over each other cannot multiply what is read and kept.
class CChainGuard
{
public:
    explicit CChainGuard(std::uint64_t fileSize) : m_fileSize(fileSize) {}
    // False for an offset already visited.
    bool Visit(std::uint32_t offset) { return m_seen.insert(offset).second; }
    bool Fits(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= m_fileSize && size <= m_fileSize - offset;
    }
    // False once the records claimed more bytes than the file holds.
    bool Claim(std::uint64_t bytes)
    {
        m_claimed += bytes;
        return m_claimed <= m_fileSize;
    }

private:
    std::uint64_t m_fileSize;
    std::uint64_t m_claimed = 0;
    std::unordered_set<std::uint32_t> m_seen;
};

} // namespace

CGpsDesignFile::CGpsDesignFile(const QString& path) : m_Path(path), m_File(path), m_Extent(1)
{
    m_Origin.Clear();
    m_Centre.Clear();
    for (CPosition& corner : m_Corners)
        corner.Clear();
}

CGpsDesignFile::~CGpsDesignFile()
{
    m_File.close();
}

int CGpsDesignFile::Open()
{
    m_File.close();
    if (!IsExistingFile(m_Path))
        return eNotFound;
    if (!m_File.open(QIODevice::ReadOnly))
        return eOpenFailed;
    m_FileSize = static_cast<std::uint64_t>(m_File.size());
    return eOk;
}

const char* CGpsDesignFile::ResultText(int code)
{
    if (code < 0 || code >= static_cast<int>(sizeof kResultTexts / sizeof kResultTexts[0]))
        return "Unknown error";
    return kResultTexts[code];
}

void CGpsDesignFile::LogDesignReadError(const QString& path, int code)
{
    CProgramLog::Log(eLogError, "Error reading %s file \"%s\": %s", "design", GetFileName(path).toLocal8Bit().constData(),
                     ResultText(code));
}

double CGpsDesignFile::GetHeightUnit() const
{
    return m_bImperial ? static_cast<double>(static_cast<float>(0.01 / kFeetPerMetre)) : 0.0025;
}

bool CGpsDesignFile::ReadAt(std::uint64_t offset, char* buffer, std::uint64_t count)
{
    if (offset > m_FileSize || count > m_FileSize - offset)
        return false;
    if (!m_File.seek(static_cast<qint64>(offset)))
        return false;
    return m_File.read(buffer, static_cast<qint64>(count)) == static_cast<qint64>(count);
}

int CGpsDesignFile::ReadExtent(CRectExtent& extent)
{
    const int code = m_bHeaderRead ? m_HeaderResult : ReadHeader();
    extent = m_Extent;
    return code;
}

int CGpsDesignFile::ReadHeader()
{
    const int code = ParseHeader();
    // A header once read keeps its verdict: a bad one is not taken as good
    // by the next call.
    if (m_bHeaderRead)
        m_HeaderResult = code;
    return code;
}

int CGpsDesignFile::ParseHeader()
{
    if (!m_File.isOpen()) {
        const int code = Open();
        if (code != eOk)
            return code;
    }
    if (m_FileSize < static_cast<std::uint64_t>(kHeaderSize))
        return eInvalidHeader;
    m_bHeaderRead = true;
    char header[kHeaderSize];
    if (!ReadAt(0, header, kHeaderSize))
        return eReadError;
    m_FirstSectionLine = U32(header + 116);
    m_FirstHingeLine = U32(header + 120);
    m_GridOffset = U32(header + 124);
    m_DisplayOffset = U32(header + 128);
    m_RawRotation = U32(header + 170);
    m_BaseHeight = I16(header + 178);
    m_Flags = U16(header + 184);
    m_FirstSurveyPoint = U32(header + 186);
    m_Latitude = static_cast<std::int32_t>(U32(header + 194));
    m_Longitude = static_cast<std::int32_t>(U32(header + 198));

    m_Rotation = m_RawRotation / 10000000.0 / kDegreesPerRadian;
    m_bImperial = (m_Flags & 8) != 0;
    m_HorizontalUnit = m_bImperial ? 1.0 / kFeetPerMetre : kMetricUnit;
    const double c = std::cos(m_Rotation);
    const double s = std::sin(m_Rotation);
    m_Matrix[0][0] = c;
    m_Matrix[0][1] = s;
    m_Matrix[1][0] = -s;
    m_Matrix[1][1] = c;

    const double latitude = m_Latitude * 0.001 / 3600.0 / kDegreesPerRadian;
    const double longitude = m_Longitude * 0.001 / 3600.0 / kDegreesPerRadian;
    if (std::fabs(latitude) > kPi / 2.0 || std::fabs(longitude) > kPi)
        return eLatLongRange;
    if (m_GridOffset == 0)
        return eNoDesignGrid;
    if (m_GridOffset >= m_FileSize)
        return eMissingHeader;

    m_Origin.SetLLARadians(latitude, longitude, 0.0, false);
    char block[kGridDataOffset];
    if (!ReadAt(m_GridOffset, block, kGridDataOffset))
        return eReadError;
    const std::int16_t minX = I16(block + 24);
    const std::int16_t minY = I16(block + 26);
    const std::int16_t maxX = I16(block + 28);
    const std::int16_t maxY = I16(block + 30);
    const std::uint16_t step = U16(block + 32);
    m_CellCount = U32(block + 38);
    // A step of 0 has no cells to divide into.
    if (step == 0)
        return eInvalidHeader;
    if (maxX < minX)
        return eWidthTooSmall;
    if (maxY < minY)
        return eHeightTooSmall;
    m_Columns = static_cast<std::uint16_t>((maxX - minX) / step + 1);
    m_Rows = static_cast<std::uint16_t>((maxY - minY) / step + 1);
    if (m_Columns == 0)
        return eWidthTooSmall;
    if (m_Rows == 0)
        return eHeightTooSmall;
    m_CellSize = step * m_HorizontalUnit;
    if (static_cast<std::uint64_t>(m_Columns) * m_Rows != m_CellCount)
        return eCellCountMismatch;
    // Both grids must be in the file before anything is made for them.
    const std::uint64_t gridBytes = static_cast<std::uint64_t>(m_CellCount) * 2;
    const CChainGuard bounds(m_FileSize);
    if (!bounds.Fits(static_cast<std::uint64_t>(m_GridOffset) + kGridDataOffset, gridBytes)
        || (m_DisplayOffset != 0 && !bounds.Fits(static_cast<std::uint64_t>(m_DisplayOffset) + kGridDataOffset, gridBytes)))
        return eReadError;
    ComputeCorners(minX, minY, maxX, maxY);
    return eOk;
}

void CGpsDesignFile::ComputeCorners(std::int16_t minX, std::int16_t minY, std::int16_t maxX, std::int16_t maxY)
{
    const std::int16_t xs[4] = {minX, minX, maxX, maxX};
    const std::int16_t ys[4] = {minY, maxY, minY, maxY};
    const bool local = FPL_ltp_origin_is_set();
    m_Extent = CRectExtent(1);
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i] * m_HorizontalUnit;
        const double y = ys[i] * m_HorizontalUnit;
        // The grid turns clockwise about the design origin.
        CPosition corner = m_Origin.Projected(std::atan2(x, y) + m_Rotation, std::hypot(x, y));
        const LLAPoint lla = corner.GetLLA();
        corner.SetLLA(lla.latitude, lla.longitude, 0.0, local);
        m_Corners[i] = corner;
        m_Extent.Include(corner);
    }
    const LLAPoint low = m_Corners[0].GetLLA();
    const LLAPoint high = m_Corners[3].GetLLA();
    m_Centre.SetLLA((low.latitude + high.latitude) / 2.0, (low.longitude + high.longitude) / 2.0, 0.0, local);
}

int CGpsDesignFile::LoadDesign(CDesignGrid& grid, IPrescriptionProgress* progress, bool readSurveyPoints)
{
    m_pProgress = progress;
    m_Lines.clear();
    m_SurveyPoints.clear();
    grid.Clear();
    int code = m_bHeaderRead ? m_HeaderResult : ReadHeader();
    if (code != eOk)
        return code;
    // The grid lives on the local plane: a plane without origin takes the
    // design origin, and the corners are placed again on it.
    if (!FPL_ltp_origin_is_set()) {
        const LLAPoint lla = m_Origin.GetLLA();
        m_Origin.SetLLA(lla.latitude, lla.longitude, 0.0, true);
        const CPosition corners[4] = {m_Corners[0], m_Corners[1], m_Corners[2], m_Corners[3]};
        m_Extent = CRectExtent(1);
        for (int i = 0; i < 4; ++i) {
            const LLAPoint c = corners[i].GetLLA();
            m_Corners[i].SetLLA(c.latitude, c.longitude, 0.0, true);
            m_Extent.Include(m_Corners[i]);
        }
        const LLAPoint centre = m_Centre.GetLLA();
        m_Centre.SetLLA(centre.latitude, centre.longitude, 0.0, true);
    } else if (m_Origin.GetENU().east == kFPLNullDouble) {
        const LLAPoint lla = m_Origin.GetLLA();
        m_Origin.SetLLA(lla.latitude, lla.longitude, 0.0, true);
    }
    if (m_Origin.GetENU().east == kFPLNullDouble || m_Corners[0].GetENU().east == kFPLNullDouble)
        return eLatLongRange; // too far from the plane's origin to place

    code = grid.Init(m_Corners[0], m_Columns, m_Rows, m_CellSize, m_Rotation);
    if (code == eOk)
        code = ReadGrid(grid);
    if (code == eOk)
        code = ReadLines();
    if (code == eOk && readSurveyPoints)
        code = ReadSurveyPoints();
    if (code != eOk) {
        // A half-read design is no design: the surface must not follow it.
        grid.Clear();
        m_Lines.clear();
        m_SurveyPoints.clear();
    }
    m_pProgress = nullptr;
    return code;
}

int CGpsDesignFile::ReadGrid(CDesignGrid& grid)
{
    const float unit = static_cast<float>(GetHeightUnit());
    grid.SetHeightScale(unit);
    grid.CheckMasterBenchmark(m_Origin);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(m_Columns) * 2;
    QByteArray row(static_cast<int>(rowBytes), '\0');
    int lastPercent = 0;
    for (unsigned r = 0; r < m_Rows; ++r) {
        if (!ReadAt(m_GridOffset + kGridDataOffset + r * rowBytes, row.data(), rowBytes))
            return eReadError;
        for (unsigned c = 0; c < m_Columns; ++c)
            grid.SetHeight(c, r, I16(row.constData() + 2 * c));
        if (m_DisplayOffset != 0) {
            if (!ReadAt(m_DisplayOffset + kGridDataOffset + r * rowBytes, row.data(), rowBytes))
                return eReadError;
            for (unsigned c = 0; c < m_Columns; ++c) {
                const std::int16_t raw = I16(row.constData() + 2 * c);
                grid.SetValue(c, r, raw == CDesignGrid::kEmptyHeight ? CDesignGrid::kEmptyValue : raw * unit);
            }
        }
        if (m_pProgress) {
            const int percent = static_cast<int>((r + 1) * 100ull / m_Rows);
            if (percent - lastPercent >= kProgressStep) {
                if (m_pProgress->WasStopped())
                    return eUserAborted;
                m_pProgress->SetProgress(percent);
                lastPercent = percent;
            }
        }
    }
    return eOk;
}

CPosition CGpsDesignFile::DesignPoint(std::int16_t x, std::int16_t y, std::int16_t z) const
{
    // Turned clockwise about the design origin, as the grid is.
    const ENUPoint o = m_Origin.GetENU();
    const double dx = x * m_HorizontalUnit;
    const double dy = y * m_HorizontalUnit;
    const double east = o.east + m_Matrix[0][0] * dx + m_Matrix[0][1] * dy;
    const double north = o.north + m_Matrix[1][0] * dx + m_Matrix[1][1] * dy;
    const double up = (static_cast<double>(m_BaseHeight) + z) * GetHeightUnit();
    CPosition p;
    p.SetENU(east, north, up);
    p.SetLLAHeld(true);
    return p;
}

int CGpsDesignFile::ReadLines()
{
    CChainGuard chain(m_FileSize);
    std::uint32_t offset = m_FirstSectionLine;
    int id = kSectionLineId;
    bool hinges = false;
    if (offset == 0) {
        offset = m_FirstHingeLine;
        id = kHingeLineId;
        hinges = true;
    }
    char record[kLineRecordSize];
    char points[kPointsPerRead * kPointSize];
    while (offset != 0) {
        if (!chain.Visit(offset)) {
            CProgramLog::Log(eLogWarning, "Design line records loop back to offset %u", offset);
            if (hinges)
                break;
            offset = m_FirstHingeLine;
            id = kHingeLineId;
            hinges = true;
            continue;
        }
        if (!ReadAt(offset, record, kLineRecordSize)) {
            CProgramLog::Log(eLogError, "Design line record at offset %u is outside the file", offset);
            return eReadError;
        }
        if (!chain.Claim(kLineRecordSize)) {
            CProgramLog::Log(eLogError, "Design line records claim more bytes than the file holds");
            return eReadError;
        }
        const std::uint32_t alternative = U32(record + 4);
        const std::uint32_t next = U32(record + 8);
        const std::uint32_t count = U32(record + 12);
        SDesignLine line;
        line.m_Id = id;
        if (count > kMaxLinePoints) {
            CProgramLog::Log(eLogWarning, "Very large section line in .GPS file (%d points) -- will not be loaded",
                             static_cast<int>(count));
        } else {
            const std::uint64_t first = static_cast<std::uint64_t>(offset) + kLineRecordSize;
            if (!chain.Fits(first, count * kPointSize) || !chain.Claim(count * kPointSize)) {
                CProgramLog::Log(eLogError, "Design line of %u points at offset %u runs past the end of the file",
                                 count, offset);
                return eReadError;
            }
            line.m_Points.reserve(count);
            for (std::uint32_t done = 0; done < count;) {
                const std::uint32_t chunk = std::min(kPointsPerRead, count - done);
                if (!ReadAt(first + done * kPointSize, points, chunk * kPointSize))
                    return eReadError;
                for (std::uint32_t i = 0; i < chunk; ++i) {
                    const char* p = points + i * kPointSize;
                    line.m_Points.push_back(DesignPoint(I16(p), I16(p + 2), I16(p + 4)));
                }
                done += chunk;
            }
        }
        m_Lines.push_back(std::move(line));
        offset = next != 0 ? next : alternative;
        if (offset == 0 && !hinges) {
            offset = m_FirstHingeLine;
            id = kHingeLineId;
            hinges = true;
        }
    }
    return eOk;
}

int CGpsDesignFile::ReadSurveyPoints()
{
    CChainGuard chain(m_FileSize);
    char record[kSurveyRecordSize];
    for (std::uint32_t offset = m_FirstSurveyPoint; offset != 0; offset = U32(record + 4)) {
        if (!chain.Visit(offset)) {
            CProgramLog::Log(eLogWarning, "Design survey points loop back to offset %u", offset);
            break;
        }
        if (!ReadAt(offset, record, kSurveyRecordSize)) {
            CProgramLog::Log(eLogError, "Design survey point at offset %u is outside the file", offset);
            return eReadError;
        }
        if (!chain.Claim(kSurveyRecordSize)) {
            CProgramLog::Log(eLogError, "Design survey points claim more bytes than the file holds");
            return eReadError;
        }
        m_SurveyPoints.push_back(DesignPoint(I16(record + 40), I16(record + 42), I16(record + 44)));
    }
    return eOk;
}

std::vector<SDesignLine> CGpsDesignFile::TakeLines()
{
    std::vector<SDesignLine> lines;
    lines.swap(m_Lines);
    return lines;
}

ENUPoint CGpsDesignFile::GetSiteTransform() const
{
    const ENUPoint o = m_Origin.GetENU();
    return {o.east, o.north, m_BaseHeight * GetHeightUnit()};
}

bool IsExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
}

QString GetFileName(const QString& path)
{
    const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString GetFileExtension(const QString& path)
{
    const QString name = GetFileName(path);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}
