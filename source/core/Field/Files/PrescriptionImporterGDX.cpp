/*
 * Reads a text grid and turns its data rows into rectangular polygons of equal rate, which are
 * appended to the prescription store. The file is read once from front to back: ReadHeader stops
 * right after the sixth header item, and Import goes on from that position with the first data
 * row. ReadExtent and Import each open the file and read the header if that has not been done, so
 * either may come first. The header's result is kept and decides whether the later steps go ahead.
 */
#include "core/Field/Files/PrescriptionImporterGDX.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Field/Files/SG_MiscUtilities.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

const int kHeaderItems = 6;
const int kMaxHeaderPiece = 64;

// Digits, '-' and '.' only, and at least one character.
bool IsPlainNumber(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// Digits, '-' and '.' only (an empty cell is a cell of value 0).
bool IsCellNumber(const QByteArray& text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    return true;
}

bool ParseWhole(const QByteArray& text, int& value)
{
    // Nine characters keep the value at 999999999 or below, which fits an int.
    if (text.isEmpty() || text.size() > 9)
        return false;
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

bool ParseDecimal(const QByteArray& text, double& value)
{
    const char* end = nullptr;
    value = SG_MiscUtilities::ParseDouble(text.constData(), &end);
    return end != text.constData() && std::isfinite(value);
}

CPosition LocalOf(const CPosition& geodetic)
{
    // Without an origin for the local plane the position is returned as constructed; ReadExtent
    // tests the result with IsNull and IsLocal before using it.
    CPosition local;
    if (FPL_ltp_origin_is_set())
        local.SetLLA(geodetic.GetLLA(), true);
    return local;
}

} // namespace

CPrescriptionImporterGDX::CPrescriptionImporterGDX(const QString& path) : CPrescriptionImporter(path)
{
    m_File.setFileName(path);
    m_Centre.Clear();
}

CPrescriptionImporterGDX::~CPrescriptionImporterGDX()
{
    Close();
}

int CPrescriptionImporterGDX::Open()
{
    // A file that is already open keeps its read position, which Import relies on after ReadExtent
    // has consumed the header.
    if (m_File.isOpen())
        return eImportSuccess;
    if (!QFileInfo(m_Path).isFile())
        return eImportFileNotFound;
    if (!m_File.open(QIODevice::ReadOnly))
        return eImportFailedToOpen;
    return eImportSuccess;
}

void CPrescriptionImporterGDX::Close()
{
    if (m_File.isOpen())
        m_File.close();
}

bool CPrescriptionImporterGDX::ReadLine(QByteArray& text, bool& tooLong)
{
    tooLong = false;
    // The three extra bytes hold a carriage return, a line feed and the terminating zero that
    // readLine adds, so a row of exactly 10239 characters with a CR LF ending still arrives in one
    // piece.
    char buffer[kMaxLineLength + 3];
    const qint64 n = m_File.readLine(buffer, sizeof(buffer));
    if (n <= 0)
        return false;
    qint64 length = n;
    const bool ended = buffer[length - 1] == '\n';
    if (ended)
        --length;
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    // A missing line feed alone is no error, since the last line of a file may lack it; it means
    // an overlong line only when more of the file follows.
    if (length > kMaxLineLength || (!ended && !m_File.atEnd())) {
        tooLong = true;
        // Skip the rest of the line.
        while (!ended && !m_File.atEnd()) {
            // Leaves the file at the start of the next line. The buffer is reused for this, so
            // when tooLong is set the text no longer shows the beginning of the line, and callers
            // have to look at the flag first.
            const qint64 more = m_File.readLine(buffer, sizeof(buffer));
            if (more <= 0 || buffer[more - 1] == '\n')
                break;
        }
    }
    text = QByteArray(buffer, static_cast<int>(length));
    return true;
}

int CPrescriptionImporterGDX::ReadHeader()
{
    if (!m_File.isOpen()) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("File not open");
        return eImportInternalError;
    }
    // Set before parsing, so a header that fails is not parsed a second time from the wrong file
    // position; later calls use m_HeaderResult.
    m_bHeaderRead = true;
    int accepted = 0;
    bool badValue = false;
    bool cornerSet[2] = {false, false};
    QByteArray line;
    bool tooLong = false;
    while (accepted < kHeaderItems && ReadLine(line, tooLong)) {
        const QList<QByteArray> pieces = line.split(' ');
        // Exactly one space may separate key and value: "ncols  20" with two spaces splits into
        // three pieces and ends the header there.
        if (tooLong || pieces.size() != 2)
            break;
        const QByteArray key = pieces[0].trimmed().left(kMaxHeaderPiece);
        const QByteArray value = pieces[1].trimmed().left(kMaxHeaderPiece);
        const bool known = key == "ncols" || key == "nrows" || key == "xllcorner" || key == "yllcorner" ||
                           key == "cellsize" || key == "nodata_value";
        // Unknown keys are passed over without counting, and the six known ones may come in any
        // order, but their spelling must match in lower case.
        if (!known)
            continue;
        // Counted before the value is checked, so that a bad value does not make the loop take a
        // data row for a header line. A repeated key counts as well.
        ++accepted;
        if (!IsPlainNumber(value)) {
            badValue = true;
            continue;
        }
        int whole = 0;
        double decimal = 0.0;
        if (key == "ncols" || key == "nrows") {
            // The upper bound is what the uint16_t members can hold; zero passes here and is
            // refused after the loop.
            if (!ParseWhole(value, whole) || whole < 0 || whole > 65535) {
                badValue = true;
                continue;
            }
            (key == "ncols" ? m_NumCols : m_NumRows) = static_cast<uint16_t>(whole);
        } else if (key == "nodata_value") {
            // Kept as text because Import compares it with the cells character by character: with
            // "-9999" in the header, a cell written "-9999.0" does not match.
            m_NoDataText = QString::fromLatin1(value);
        } else if (!ParseDecimal(value, decimal)) {
            badValue = true;
        } else if (key == "xllcorner") {
            m_Longitude = decimal;
            cornerSet[0] = true;
        } else if (key == "yllcorner") {
            m_Latitude = decimal;
            cornerSet[1] = true;
        } else {
            m_CellSize = decimal;
        }
    }
    // The order of the tests picks the code: an unreadable value outranks a missing item, and the
    // products with the cell size are formed only once the size is known to be set and positive.
    // For example, 60000 columns of 2 m make 120000 m, over the 100000 m limit.
    if (badValue)
        m_HeaderResult = eImportGdxHeader;
    else if (accepted < kHeaderItems || !cornerSet[0] || !cornerSet[1] || m_CellSize == 1e308)
        m_HeaderResult = eImportHeaderItemsMissing;
    else if (m_NumCols == 0 || m_NumRows == 0)
        m_HeaderResult = eImportGdxHeader;
    else if (!(m_CellSize > 0.0))
        m_HeaderResult = eImportInvalidCellSize;
    else if (!(std::fabs(m_Latitude) <= 90.0 && std::fabs(m_Longitude) <= 180.0))
        m_HeaderResult = eImportGridLatLongRange;
    else if (m_CellSize * m_NumCols > kMaxGridSize || m_CellSize * m_NumRows > kMaxGridSize)
        m_HeaderResult = eImportGridSize;
    else
        m_HeaderResult = eImportSuccess;
    return m_HeaderResult;
}

int CPrescriptionImporterGDX::ReadExtent(CRectExtent& extent)
{
    // The first outcome, good or bad, is kept and repeated on later calls.
    if (m_bExtentRead) {
        extent = m_Extent;
        return m_ExtentResult;
    }
    m_bExtentRead = true;
    m_Extent = CRectExtent(1);
    extent = m_Extent;
    if (!m_bHeaderRead) {
        m_ExtentResult = Open();
        if (m_ExtentResult == eImportSuccess)
            m_ExtentResult = ReadHeader();
        if (m_ExtentResult != eImportSuccess)
            return m_ExtentResult;
    } else if (m_HeaderResult != eImportSuccess) {
        m_ExtentResult = m_HeaderResult;
        return m_ExtentResult;
    }
    const double height = m_NumRows * m_CellSize;
    const double width = m_NumCols * m_CellSize;
    CPosition corner;
    corner.SetLLA(m_Latitude, m_Longitude, m_Altitude, false);
    // South of the north-west corner lies the south-west corner, and east of it the north-east
    // one. These two opposite corners are enough for both the extent and the centre.
    const CPosition south = corner.Projected(kFPLPi, height);
    const CPosition east = corner.Projected(kFPLHalfPi, width);
    const CPosition localSouth = LocalOf(south);
    const CPosition localEast = LocalOf(east);
    // When no local position can be had, the extent stays as initialised, yet the call still
    // succeeds and the centre is still set.
    if (!localSouth.IsNull() && !localEast.IsNull() && localSouth.IsLocal() && localEast.IsLocal()) {
        m_Extent = CRectExtent(localSouth.GetENU().east, localSouth.GetENU().north, localEast.GetENU().east,
                               localEast.GetENU().north);
    }
    const LLAPoint s = south.GetLLA();
    const LLAPoint e = east.GetLLA();
    m_Centre.SetLLA((s.latitude + e.latitude) / 2.0, (s.longitude + e.longitude) / 2.0, 0.0, false);
    extent = m_Extent;
    m_ExtentResult = eImportSuccess;
    return m_ExtentResult;
}

int CPrescriptionImporterGDX::GetComplexity()
{
    LOG_ASSERT((m_NumCols != 0) && (m_NumRows != 0));
    // Multiplied as long long because 65535 by 65535 cells is 4294836225, beyond an int; such a
    // count is capped at the largest int.
    const long long cells = static_cast<long long>(m_NumCols) * m_NumRows;
    return cells > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(cells);
}

void CPrescriptionImporterGDX::AddRun(std::vector<SPrescriptionTraitsPtr>& row, const std::vector<float>& rates,
                                      int c0, int c1, int r, float value)
{
    // Both c0 and c1 belong to the run, hence the + 1 for the east edge. With 10 m cells, c0 = 2,
    // c1 = 4 and r = 1, the rectangle reaches from 20 to 50 m east and from 10 to 20 m south of
    // the corner.
    const double west = m_Corner.east + c0 * m_CellSize;
    const double east = m_Corner.east + (c1 + 1) * m_CellSize;
    const double north = m_Corner.north - r * m_CellSize;
    const double south = m_Corner.north - (r + 1) * m_CellSize;
    const double up = m_Corner.up;
    auto polygon = std::make_shared<SPrescriptionTraits>();
    // The ring is closed: its fifth point repeats the first.
    polygon->m_pPoints = std::make_shared<const ENUPointVector>(ENUPointVector{
        {west, north, up}, {west, south, up}, {east, south, up}, {east, north, up}, {west, north, up}});
    polygon->m_Rates = rates;
    // A rate of -1 marks a channel without a rate column and is left alone; the other channels all
    // receive the one value a grid cell has.
    for (float& rate : polygon->m_Rates) {
        if (rate != -1.0f)
            rate = value;
    }
    polygon->SetBoxFromRing();
    row.push_back(std::move(polygon));
}

// Reads on from the current file position and does not rewind, so one importer object serves one
// import. Rows already handed to the store stay there when a later row fails or the user stops.
int CPrescriptionImporterGDX::Import(CPrescriptionStore& store, const QStringList* columns)
{
    if (!m_bHeaderRead) {
        m_HeaderResult = Open();
        if (m_HeaderResult == eImportSuccess)
            m_HeaderResult = ReadHeader();
    }
    if (!columns)
        return eImportInternalError;
    if (m_HeaderResult != eImportSuccess)
        return m_HeaderResult;
    std::vector<float> rates;
    rates.reserve(static_cast<size_t>(columns->size()));
    // One entry per channel, in the order of the columns; a column's name matters only for telling
    // whether the channel takes part.
    for (const QString& column : *columns)
        rates.push_back(IsNoRateColumn(column) ? -1.0f : 0.0f);

    CPosition corner;
    // Unlike ReadExtent, the import cannot do without a local position, because the polygon points
    // are local coordinates.
    if (!corner.SetLLA(m_Latitude, m_Longitude, m_Altitude, true) || !corner.IsLocal())
        return eImportGridLatLongRange;
    m_Corner = corner.GetENU();

    const QByteArray noData = m_NoDataText.toLatin1();
    int row = 0;
    std::vector<SPrescriptionTraitsPtr> runs;
    QByteArray line;
    bool tooLong = false;
    while (ReadLine(line, tooLong)) {
        if (tooLong) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("Grid line exceeds maximum length");
            SMessageBoxRequest request(2, QCoreApplication::translate("CPrescriptionStore",
                                                                      "Grid line exceeds maximum length."),
                                       QString(), QString(), QString(), QString(), 0, -1);
            request.SetID(57410);
            g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
            return eImportRowColMismatch;
        }
        // Trimming keeps a trailing space from counting as one more cell. Inside a row, two spaces
        // in succession do give an empty cell.
        const QList<QByteArray> pieces = line.trimmed().split(' ');
        // Rows shorter than the header's column count are accepted; longer rows and surplus rows
        // are not.
        if (pieces.size() > m_NumCols || row > m_NumRows - 1) {
            CProgramLog::Log(eLogError, "Grid row %d has %d cells for %d columns", row + 1,
                             static_cast<int>(pieces.size()), static_cast<int>(m_NumCols));
            return eImportRowColMismatch;
        }
        // A row's runs go to the store once the whole row has read.
        runs.clear();
        bool open = false;
        int runStart = 0;
        int runEnd = 0;
        float runValue = 0.0f;
        for (int c = 0; c < pieces.size(); ++c) {
            const QByteArray& piece = pieces[c];
            if (piece == noData)
                continue;
            if (!IsCellNumber(piece))
                return eImportInvalidCellData;
            const double parsed = SG_MiscUtilities::ParseDouble(piece.constData());
            // Negative cells become 0, which also keeps a cell's value from being mistaken for the
            // -1 of a channel without a column.
            float value = static_cast<float>(parsed < 0.0 ? 0.0 : parsed);
            // Tested after the conversion, since a number of 40 digits is finite as a double but
            // too large for a float.
            if (!std::isfinite(value))
                return eImportInvalidCellData;
            if (open && value == runValue) {
                runEnd = c;
                continue;
            }
            // A different value closes the run before the next one opens: the row "5 5 7" gives
            // one rectangle for columns 0 to 1 and another for column 2.
            if (open)
                AddRun(runs, rates, runStart, runEnd, row, runValue);
            open = true;
            runStart = runEnd = c;
            runValue = value;
        }
        // The last run of a row has no following value to close it.
        if (open)
            AddRun(runs, rates, runStart, runEnd, row, runValue);
        for (SPrescriptionTraitsPtr& polygon : runs)
            store.AddImportPolygon(std::move(polygon));
        if (m_pProgress) {
            if (m_pProgress->WasStopped())
                return eImportUserAborted;
            // The row index is not yet advanced here, so a grid of four rows reports 0, 25, 50 and
            // 75.
            m_pProgress->SetProgress(row * 100 / m_NumRows);
        }
        ++row;
    }
    // Surplus rows were refused in the loop, so this catches a file that ends too early.
    if (row != m_NumRows)
        return eImportRowColMismatch;
    return m_HeaderResult;
}
