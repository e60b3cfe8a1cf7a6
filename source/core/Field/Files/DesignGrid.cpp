/*
 * Holds a turned rectangular design grid in two parallel arrays: raw 16-bit heights, scaled when
 * read, and float values, which feed a colour picture. Init must succeed before cells can be
 * stored; SetHeight and SetValue then fill the arrays. HeightAt turns a position into grid axes
 * and interpolates between four neighbouring heights, while BuildImage makes a picture from the
 * values that GetImage hands out with its placement. The master benchmark links the two coordinate
 * sources: its altitude becomes the offset added to each height read.
 */
#include "core/Field/Files/DesignGrid.h"

#include "core/Bus/MessagingProtocol.h"
#include "libs/fpl/base/FPLTypes.h"
#include "platform/SystemInfo.h"
#include "utilities/AreEqual.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>
#include <new>

namespace {

constexpr int kBenchmarkRequestId = 57413;
constexpr double kBenchmarkTolerance = 1.0;

// Red, green, blue of entries 1 to 21: low designs blue, high ones red.
constexpr unsigned char kPalette[21][3] = {
    {0, 0, 102},   {0, 0, 153},   {0, 0, 204},   {0, 0, 255},   {0, 57, 255},  {0, 85, 255},  {0, 170, 255},
    {0, 255, 255}, {0, 255, 170}, {0, 255, 85},  {0, 255, 0},   {85, 255, 0},  {170, 255, 0}, {255, 255, 0},
    {255, 227, 0}, {255, 170, 0}, {255, 142, 0}, {255, 113, 0}, {255, 85, 0},  {255, 57, 0},  {255, 0, 0},
};

// The exact comparison is enough because empty cells are assigned this very constant and never a
// calculated result.
bool IsEmpty(float z)
{
    return z == CDesignGrid::kEmptyValue;
}

} // namespace

// The maximum starts at the negative of the empty marker and the minimum at the marker itself, so
// the first real value replaces both. Sine 0 and cosine 1 agree with the angle of 0.
CDesignGrid::CDesignGrid()
    : m_Origin{0.0, 0.0, 0.0}, m_Status(eNotInitialised), m_Angle(0.0), m_Columns(0), m_Rows(0),
      m_HeightScale(kEmptyValue), m_HeightOffset(0.0f), m_CellSize(0.0), m_SinAngle(0.0), m_CosAngle(1.0),
      m_bValid(false), m_MaxValue(-kEmptyValue), m_MinValue(kEmptyValue), m_bHasMasterBenchmark(false)
{
}

CDesignGrid::~CDesignGrid()
{
    Clear();
}

// Each cell takes 2 bytes of height and 4 of value, so 1000 x 1000 cells need 6,000,000 bytes plus
// the reserve.
std::uint64_t CDesignGrid::RequiredMemory(unsigned columns, unsigned rows)
{
    // 64-bit: two 16-bit sizes already overflow 32 bits times 6.
    return static_cast<std::uint64_t>(columns) * rows * (sizeof(std::int16_t) + sizeof(float)) + kMemoryReserve;
}

int CDesignGrid::Init(const CPosition& corner, unsigned columns, unsigned rows, double cellSize, double angle)
{
    // The old arrays go first, so that the free memory read below already includes what they held.
    m_pHeights.reset();
    m_pValues.reset();
    const ENUPoint enu = corner.GetENU();
    m_Origin = enu;
    m_Columns = columns;
    m_Rows = rows;
    m_CellSize = cellSize;
    m_Angle = angle;
    m_MaxValue = -kEmptyValue;
    m_MinValue = kEmptyValue;
    // The negated comparison also refuses a NaN cell size. A bad cell size or angle is reported
    // with the same status as a missing column count.
    if (columns == 0 || !(cellSize > 0.0) || !std::isfinite(cellSize) || !std::isfinite(angle)) {
        CProgramLog::Log(eLogError, "Design grid of %u columns with cell size %g refused", columns, cellSize);
        // Sizes and arrays must change together: the cell accessors ask only Inside before
        // indexing, and do not test the pointers themselves.
        m_Columns = m_Rows = 0;
        return m_Status = eWidthTooSmall;
    }
    if (rows == 0) {
        CProgramLog::Log(eLogError, "Design grid without rows refused");
        m_Columns = m_Rows = 0;
        return m_Status = eHeightTooSmall;
    }
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    const bool known =
        Platform::SystemInfo::ReadMemory(&total, &available) == Platform::SystemInfo::eMemoryOk;
    // Unknown free memory counts as too little, so the grid is refused rather than tried.
    if (!known || available < RequiredMemory(columns, rows)) {
        CProgramLog::Log(eLogError, "Design grid of %u x %u cells needs %llu bytes, %s", columns, rows,
                         static_cast<unsigned long long>(RequiredMemory(columns, rows)),
                         known ? "not free" : "free memory unknown");
        m_Columns = m_Rows = 0;
        return m_Status = eNoMemory;
    }
    const std::size_t cells = static_cast<std::size_t>(columns) * rows;
    // With nothrow a failed allocation gives a null pointer, which becomes a status below; if one
    // array fails, the other is released too.
    m_pHeights.reset(new (std::nothrow) std::int16_t[cells]);
    m_pValues.reset(new (std::nothrow) float[cells]);
    if (!m_pHeights || !m_pValues) {
        m_pHeights.reset();
        m_pValues.reset();
        m_Columns = m_Rows = 0;
        return m_Status = eNoMemory;
    }
    // New arrays hold undefined contents, so each cell is marked empty until something is stored
    // in it.
    std::fill(m_pHeights.get(), m_pHeights.get() + cells, kEmptyHeight);
    std::fill(m_pValues.get(), m_pValues.get() + cells, kEmptyValue);
    m_SinAngle = std::sin(angle);
    m_CosAngle = std::cos(angle);
    return m_Status = eOk;
}

void CDesignGrid::Clear()
{
    m_pImage.reset();
    m_bValid = false;
    m_pHeights.reset();
    m_pValues.reset();
    m_Columns = m_Rows = 0;
    m_CellSize = 0.0;
    m_MaxValue = -kEmptyValue;
    m_MinValue = kEmptyValue;
    m_bHasMasterBenchmark = false;
    m_MasterBenchmark.Clear();
    m_Status = eNotInitialised;
}

// The status is that of the latest call: a refused cell sets it, and the next accepted one sets it
// back to eOk.
int CDesignGrid::SetHeight(unsigned c, unsigned r, std::int16_t raw)
{
    if (!Inside(c, r))
        return m_Status = eCellOutside;
    m_pHeights[Index(c, r)] = raw;
    return m_Status = eOk;
}

float CDesignGrid::GetHeight(unsigned c, unsigned r) const
{
    if (!Inside(c, r))
        return kEmptyValue;
    // The raw marker is tested before scaling, since scale and offset would turn it into an
    // ordinary-looking height.
    const std::int16_t raw = m_pHeights[Index(c, r)];
    if (raw == kEmptyHeight)
        return kEmptyValue;
    return static_cast<float>(raw) * m_HeightScale + m_HeightOffset;
}

int CDesignGrid::SetValue(unsigned c, unsigned r, float value)
{
    if (!Inside(c, r))
        return m_Status = eCellOutside;
    m_pValues[Index(c, r)] = value;
    // Empty and non-finite values are stored but kept out of the range, which would otherwise
    // spoil the colour scale. The range only widens: replacing a 50 by a 10 leaves the maximum at
    // 50.
    if (!IsEmpty(value) && std::isfinite(value)) {
        if (value > m_MaxValue)
            m_MaxValue = value;
        if (value < m_MinValue)
            m_MinValue = value;
    }
    return m_Status = eOk;
}

float CDesignGrid::GetValue(unsigned c, unsigned r) const
{
    return Inside(c, r) ? m_pValues[Index(c, r)] : kEmptyValue;
}

double CDesignGrid::HeightAt(const CPosition& p) const
{
    // Never initialised, cleared or refused: no cell size to divide by.
    if (!m_pHeights || !(m_CellSize > 0.0))
        return kFPLNullDouble;
    const ENUPoint enu = p.GetENU();
    if (enu.east == kFPLNullDouble || enu.north == kFPLNullDouble)
        return kFPLNullDouble;
    const double dE = enu.east - m_Origin.east;
    const double dN = enu.north - m_Origin.north;
    // This turns the offset from the origin into column and row directions. At a quarter turn, a
    // point 10 east of the origin has x = 0 and y = 10. GetImage uses the inverse turn, so the two
    // must keep the same sign convention.
    const double x = m_CosAngle * dE - m_SinAngle * dN;
    const double y = m_SinAngle * dE + m_CosAngle * dN;
    const double fx = x / m_CellSize;
    const double fy = y / m_CellSize;
    // Compared as doubles before the cast: NaN and huge values stay out.
    if (!(fx >= 0.0) || !(fy >= 0.0) || fx >= static_cast<double>(m_Columns) + 1.0
        || fy >= static_cast<double>(m_Rows) + 1.0)
        return kFPLNullDouble;
    const unsigned col = static_cast<unsigned>(std::floor(fx));
    const unsigned row = static_cast<unsigned>(std::floor(fy));

    float z00 = GetHeight(col, row);
    float z01 = GetHeight(col, row + 1);
    float z10 = GetHeight(col + 1, row);
    float z11 = GetHeight(col + 1, row + 1);
    if (IsEmpty(z00) && IsEmpty(z01) && IsEmpty(z10) && IsEmpty(z11))
        return kFPLNullDouble;
    // Missing corners are filled only from a known z00. At the last column or row the neighbours
    // lie outside and come back empty, so the height is carried on from the cells inside.
    if (!IsEmpty(z00) && (IsEmpty(z01) || IsEmpty(z10) || IsEmpty(z11)))
        PopulateEmptyCellValues(z00, z01, z10, z11);
    if (IsEmpty(z00) || IsEmpty(z01) || IsEmpty(z10) || IsEmpty(z11))
        return kFPLNullDouble;
    // The fractions within the cell weight the corners. With ty = 0, z00 = 10, z10 = 14 and tx =
    // 0.25 the height is 10 x 0.75 + 14 x 0.25 = 11.
    const float tx = static_cast<float>(fx - col);
    const float ty = static_cast<float>(fy - row);
    const float height = z00 * (1.0f - tx) * (1.0f - ty) + z01 * (1.0f - tx) * ty + z10 * tx * (1.0f - ty)
                         + z11 * tx * ty;
    return static_cast<double>(height);
}

// Works on the caller's copies, so the stored grid keeps its gaps. The first index digit is the
// column step, the second the row step.
void CDesignGrid::PopulateEmptyCellValues(float& z00, float& z01, float& z10, float& z11)
{
    if (IsEmpty(z00)) {
        CProgramLog::Log(eLogInfo, "PopulateEmptyCellValues() INVALID DATA");
        return;
    }
    const bool has01 = !IsEmpty(z01);
    const bool has10 = !IsEmpty(z10);
    const bool has11 = !IsEmpty(z11);
    // The fourth corner of a plane through three: its two neighbours' sum
    // less the opposite corner.
    const auto plane = [](float a, float b, float opposite) {
        // For a = 12, b = 11 and opposite = 10 this gives 10 - 2 x (10 - 11.5) = 13, the same as
        // 12 + 11 - 10.
        const double o = opposite;
        return static_cast<float>(o - 2.0 * (o - (static_cast<double>(a) + b) / 2.0));
    };
    if (!has01 && !has10 && !has11) {
        z01 = z10 = z11 = z00;
    } else if (has01 && !has10 && !has11) {
        // With one neighbour known, its edge is repeated across the cell, so the height changes
        // along that edge only.
        z10 = z00;
        z11 = z01;
    } else if (!has01 && has10 && !has11) {
        z01 = z00;
        z11 = z10;
    } else if (!has01 && !has10 && has11) {
        // Only the diagonal is known, so both other corners take its mean: 10 and 14 give 12.
        z01 = z10 = (z00 + z11) / 2.0f;
    } else if (has01 && has10 && !has11) {
        z11 = plane(z01, z10, z00);
    } else if (!has01 && has10 && has11) {
        z01 = plane(z00, z11, z10);
    } else if (has01 && !has10 && has11) {
        z10 = plane(z00, z11, z01);
    }
}

// Index 0 is kept for cells without a usable value; the others spread over 1 to 21. In a range of
// 0 to 42, a value of 10 scales to 5 and gets index 6.
int CDesignGrid::PaletteIndex(float value, float minValue, float maxValue)
{
    if (IsEmpty(value) || !std::isfinite(value))
        return 0;
    const float span = maxValue - minValue;
    // One value everywhere: there is no range to spread, every cell is the
    // lowest colour.
    if (!(span > 0.0f) || !std::isfinite(span))
        return 1;
    const float scaled = 21.0f * (value - minValue) / span;
    // The maximum itself scales to 21 and would become index 22, so it shares the top colour.
    if (!(scaled < 21.0f))
        return 21;
    const int k = scaled > 0.0f ? static_cast<int>(scaled) : 0;
    return k + 1;
}

QRgb CDesignGrid::PaletteColour(int index)
{
    // Fully transparent, so empty cells let the background show through.
    if (index <= 0 || index >= kPaletteSize)
        return qRgba(0, 0, 0, 0);
    const unsigned char* c = kPalette[index - 1];
    return qRgb(c[0], c[1], c[2]);
}

// The picture is a snapshot: values stored later appear only after another call.
void CDesignGrid::BuildImage()
{
    m_pImage.reset();
    if (!m_pValues)
        return;
    auto image = std::make_unique<QImage>(static_cast<int>(m_Columns), static_cast<int>(m_Rows),
                                          QImage::Format_Indexed8);
    if (image->isNull()) {
        CProgramLog::Log(eLogError, "No picture of %u x %u cells for the design grid", m_Columns, m_Rows);
        return;
    }
    QVector<QRgb> colours(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i)
        colours[i] = PaletteColour(i);
    image->setColorTable(colours);
    for (unsigned r = 0; r < m_Rows; ++r) {
        // Image lines run downwards while grid rows run up from the origin, so row 0 goes to the
        // bottom line.
        uchar* line = image->scanLine(static_cast<int>(m_Rows - 1 - r));
        const float* values = m_pValues.get() + Index(0, r);
        for (unsigned c = 0; c < m_Columns; ++c)
            line[c] = static_cast<uchar>(PaletteIndex(values[c], m_MinValue, m_MaxValue));
    }
    m_pImage = std::move(image);
}

bool CDesignGrid::GetImage(QImage& image, double& centreEast, double& centreNorth, double& cellSize,
                           double& rotation) const
{
    if (!m_pImage)
        return false;
    // Half the grid's extent along its own axes. For 10 x 4 cells of size 2 at angle 0, the centre
    // lies 10 east and 4 north of the origin.
    const float w = static_cast<float>(m_Columns * m_CellSize / 2.0);
    const float h = static_cast<float>(m_Rows * m_CellSize / 2.0);
    // (w, h) turned counter-clockwise by -angle.
    const double a = -m_Angle;
    centreEast = static_cast<float>(w * std::cos(a) - h * std::sin(a) + m_Origin.east);
    centreNorth = static_cast<float>(w * std::sin(a) + h * std::cos(a) + m_Origin.north);
    cellSize = m_CellSize;
    rotation = a;
    image = *m_pImage;
    return true;
}

void CDesignGrid::SetMasterBenchmark(const CPosition& benchmark)
{
    m_MasterBenchmark = benchmark;
    m_bHasMasterBenchmark = true;
}

// A distance between the two points only warns the user; the altitude is taken over in either
// case.
void CDesignGrid::CheckMasterBenchmark(const CPosition& designOrigin)
{
    if (!m_bHasMasterBenchmark)
        return;
    const ENUPoint design = designOrigin.GetENU();
    const ENUPoint bench = m_MasterBenchmark.GetENU();
    if (!AreEqual(design.east, bench.east, kBenchmarkTolerance)
        || !AreEqual(design.north, bench.north, kBenchmarkTolerance)) {
        CProgramLog::Log(eLogWarning, "The design origin and the master benchmark are apart");
        SMessageBoxRequest request(
            2,
            QCoreApplication::translate("CDesignGrid",
                                        "Multiplane design and KVD Master Bench Marks are not on the same position."),
            QString(), QString(), QString(), QString(), 0, -1);
        request.SetID(kBenchmarkRequestId);
        g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
    }
    const double altitude = m_MasterBenchmark.GetLLA().altitude;
    // From here on heights count from the benchmark: a scaled height of 1.5 with an altitude of
    // 100 reads as 101.5. Without a usable altitude the previous offset stays.
    if (altitude != kFPLNullDouble && std::isfinite(altitude))
        m_HeightOffset = static_cast<float>(altitude);
}
