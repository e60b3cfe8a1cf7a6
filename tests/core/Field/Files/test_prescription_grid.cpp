// Grid prescriptions: the header's strict form, the cell rows merged into
// runs of equal value, the rows' count and length, the grid's place north
// and east of its corner; and the parsed cells against GDAL's own reading.

#include "PrescriptionTestSupport.h"
#include "TempRoot.h"

#include "core/Field/Files/PrescriptionImporterGDX.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Writes small grid files as text, imports them and compares the resulting polygons and extents
// with expected values. The local origin is set on the grid's corner, so a cell's column and row
// follow directly from its ring's east and north in metres. A test builds a header, appends the
// rows, passes the text through Import and reads the store back with Runs. The last test rebuilds
// a whole cell table from the runs and holds it against the output of gdal_translate.
const double kLat = -33.5;
const double kLon = 147.2;

// The cell size and no-data value are passed as text, so a test can write forms such as "1e1" or
// "+10" that a number would not preserve. The corner repeats kLon and kLat; if they differed, the
// grid would no longer start at the local origin and Runs would give shifted columns and rows.
std::string Header(int cols, int rows, const std::string& cellsize = "10", const std::string& noData = "-9999")
{
    return "ncols " + std::to_string(cols) + "\nnrows " + std::to_string(rows) + "\nxllcorner 147.2\nyllcorner -33.5\n" +
           "cellsize " + cellsize + "\nnodata_value " + noData + "\n";
}

// A run as its cells: first column, last column, row and value.
struct CellRun
{
    // Both columns are inclusive, so a run of a single cell has c0 equal to c1.
    int c0, c1, row;
    float value;
    // The values are compared exactly. That works for the values used here, such as 2.5 and 12.25,
    // which a float holds without rounding.
    bool operator==(const CellRun& o) const { return c0 == o.c0 && c1 == o.c1 && row == o.row && value == o.value; }
};

// GoogleTest finds this operator and uses it to print runs when a comparison fails; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const CellRun& r)
{
    return out << "[" << r.c0 << ".." << r.c1 << " row " << r.row << " = " << r.value << "]";
}

class GridPrescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The origin is global state, and ring coordinates are relative to it. It has to be in
        // place before an import and is cleared again in TearDown, so it does not leak into other
        // tests.
        FPL_ltp_set_origin({kLat, kLon, 0.0});
        SetPrescriptionServices(SPrescriptionServices());
        path = QString::fromStdString(root.dir()) + "/grid.gdx";
    }
    void TearDown() override { FPL_ltp_clear_origin(); }

    int Import(const std::string& text, const QStringList& columns = QStringList() << "Prescription")
    {
        WriteText(path, text);
        // Emptied before the import, so Runs sees just the polygons of this text and none from an
        // earlier call in the same test.
        store.ImportPolygons().clear();
        CPrescriptionImporterGDX importer(path);
        return importer.Import(store, &columns);
    }
    // The imported polygons as runs of cells of 10 m north-west-corner based.
    std::vector<CellRun> Runs(double cell = 10.0)
    {
        std::vector<CellRun> runs;
        for (const auto& p : store.ImportPolygons()) {
            // Ring point 0 is the north-west corner and point 2 the south-east one; Runs relies on
            // that order, which PlaceAndChannels checks point by point.
            const ENUPointVector& ring = *p->m_pPoints;
            EXPECT_EQ(ring.size(), 5u);
            EXPECT_EQ(ring.front().east, ring.back().east);
            const int c0 = static_cast<int>(std::lround(ring[0].east / cell));
            // The east edge of a run is the west edge of the next column, hence the 1 taken off.
            // Columns 3 to 4 of 10 m cells span 30 to 50 m, giving c0 = 3 and c1 = 5 - 1 = 4.
            // Rounding absorbs the small errors of the coordinate conversion.
            const int c1 = static_cast<int>(std::lround(ring[2].east / cell)) - 1;
            // Rows count southwards from the corner, so north is negative: a ring starting at -20
            // m with 10 m cells is row 2.
            const int row = static_cast<int>(std::lround(-ring[0].north / cell));
            // A polygon without rates shows up as -2, which is neither a cell value expected here
            // nor the -1 of a channel without a column.
            runs.push_back({c0, c1, row, p->m_Rates.empty() ? -2.0f : p->m_Rates[0]});
        }
        return runs;
    }

    LoggedTempRoot root;
    QString path;
    CPrescriptionStore store;
};

TEST_F(GridPrescriptionTest, HeaderForms)
{
    const std::string rows = "1 2 3\n";
    // Each header is followed by the same single row of three values, even where it announces
    // 70000 or 65535 columns. The expected codes therefore come from the header alone. Wrong case,
    // a doubled space, a tab or a trailing space count as an absent item, while a badly written
    // number is a header error of its own.
    struct Case { std::string header; int result; } cases[] = {
        {Header(3, 1), eImportSuccess},
        {"NCOLS 3\nnrows 1\nxllcorner 147.2\nyllcorner -33.5\ncellsize 10\nnodata_value -9999\n", eImportHeaderItemsMissing},
        {"ncols  3\nnrows 1\nxllcorner 147.2\nyllcorner -33.5\ncellsize 10\nnodata_value -9999\n", eImportHeaderItemsMissing},
        {"ncols\t3\nnrows 1\nxllcorner 147.2\nyllcorner -33.5\ncellsize 10\nnodata_value -9999\n", eImportHeaderItemsMissing},
        {"ncols 3 \nnrows 1\nxllcorner 147.2\nyllcorner -33.5\ncellsize 10\nnodata_value -9999\n", eImportHeaderItemsMissing},
        {Header(70000, 1), eImportGdxHeader},
        {Header(3, 1, "1e1"), eImportGdxHeader},
        {Header(3, 1, "+10"), eImportGdxHeader},
        {Header(0, 1), eImportGdxHeader},
        {Header(3, 1, "0"), eImportInvalidCellSize},
        {"ncols 3\nnrows 1\nxllcorner 147.2\nyllcorner -95\ncellsize 10\nnodata_value -9999\n", eImportGridLatLongRange},
        // 65535 cells of 10 m: far wider than a field.
        {Header(65535, 1), eImportGridSize},
        {"ncols 3\r\nnrows 1\r\nxllcorner 147.2\r\nyllcorner -33.5\r\ncellsize 10\r\nnodata_value -9999\r\n",
         eImportSuccess},
        {"ncols 3\nnrows 1\nxllcorner 147.2\n", eImportHeaderItemsMissing},
    };
    for (const Case& c : cases) {
        WriteText(path, c.header + rows);
        CPrescriptionImporterGDX importer(path);
        CRectExtent extent(1);
        EXPECT_EQ(importer.ReadExtent(extent), c.result) << c.header;
        // An extent is filled just on success; after a refusal it has to be null, so that a caller
        // cannot take it for a place.
        EXPECT_EQ(extent.IsNull(), c.result != eImportSuccess) << c.header;
    }
    CPrescriptionImporterGDX missing(QString::fromStdString(root.dir()) + "/absent.gdx");
    CRectExtent extent(1);
    EXPECT_EQ(missing.ReadExtent(extent), eImportFileNotFound);
}

TEST_F(GridPrescriptionTest, RowsBecomeRunsOfEqualCells)
{
    // A no-data cell between two equal values is bridged, giving one run 0..2, but between 5 and 6
    // it belongs to neither run. A negative value becomes 0. A short row leaves its remaining
    // cells without a polygon, while a long one is refused. Two spaces enclose an empty cell: it
    // reads as 0 if three columns are announced and is one cell too many for two. An extra blank
    // line counts as a row, but the last line needs no line end.
    struct Case { int cols; std::string rows; int result; std::vector<CellRun> runs; } cases[] = {
        {5, "5 5 5 7 7\n", eImportSuccess, {{0, 2, 0, 5}, {3, 4, 0, 7}}},
        {3, "5 -9999 5\n", eImportSuccess, {{0, 2, 0, 5}}},
        {3, "5 -9999 6\n", eImportSuccess, {{0, 0, 0, 5}, {2, 2, 0, 6}}},
        {3, "-9999 -9999 -9999\n", eImportSuccess, {}},
        {4, "5 5\n", eImportSuccess, {{0, 1, 0, 5}}},
        {2, "-3 2.5\n", eImportSuccess, {{0, 0, 0, 0}, {1, 1, 0, 2.5f}}},
        {4, "5 5 5 5 5\n", eImportRowColMismatch, {}},
        {2, "5  5\n", eImportRowColMismatch, {}},
        {3, "5  5\n", eImportSuccess, {{0, 0, 0, 5}, {1, 1, 0, 0}, {2, 2, 0, 5}}},
        {3, "5 x 5\n", eImportInvalidCellData, {}},
        {3, "5 1e2 5\n", eImportInvalidCellData, {}},
        {2, "5 5\n\n", eImportRowColMismatch, {}},
        {2, "5 5", eImportSuccess, {{0, 1, 0, 5}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Import(Header(c.cols, 1) + c.rows), c.result) << c.rows;
        if (c.result == eImportSuccess) {
            EXPECT_EQ(Runs(), c.runs) << c.rows;
        }
    }
    EXPECT_EQ(Import(Header(2, 3) + "1 1\n2 2\n"), eImportRowColMismatch) << "a row short";
    // A refused row gives no polygon, not even for its cells before the bad one.
    EXPECT_EQ(Import(Header(4, 2) + "1 1 1 1\n5 7 x 1\n"), eImportInvalidCellData);
    // The good row before the refused one is still in the import list, so an error code does not
    // mean that the list is empty.
    EXPECT_EQ(Runs(), (std::vector<CellRun>{{0, 3, 0, 1}}));
    ASSERT_EQ(Import(Header(2, 2) + "1 1\n2 3\n"), eImportSuccess);
    EXPECT_EQ(Runs(), (std::vector<CellRun>{{0, 1, 0, 1}, {0, 0, 1, 2}, {1, 1, 1, 3}}));
}

TEST_F(GridPrescriptionTest, PlaceAndChannels)
{
    // Runs are not merged across rows: the 4s give one polygon in row 0 and another in row 1, and
    // the 9 makes the third.
    ASSERT_EQ(Import(Header(3, 2, "2.5") + "4 4 4\n4 4 9\n",
                     QStringList() << "Prescription" << PrescriptionNoneText()),
              eImportSuccess);
    ASSERT_EQ(store.ImportPolygons().size(), 3u);
    // East and south of the corner, the corner being the north-west one.
    const SPrescriptionTraits& first = *store.ImportPolygons()[0];
    // The corners run north-west, south-west, south-east, north-east and back to the start. The
    // first row is 3 cells of 2.5 m, so 7.5 m wide and 2.5 m high.
    const ENUPointVector expected = {{0, 0, 0}, {0, -2.5, 0}, {7.5, -2.5, 0}, {7.5, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(first.m_pPoints->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR((*first.m_pPoints)[i].east, expected[i].east, 1e-6) << i;
        EXPECT_NEAR((*first.m_pPoints)[i].north, expected[i].north, 1e-6) << i;
    }
    // The second channel has no column and gets -1, which keeps it apart from a real rate of 0.
    EXPECT_EQ(first.m_Rates, (std::vector<float>{4.0f, -1.0f}));
    // The box holds the whole ring.
    EXPECT_EQ(first.m_MinEast, 0);
    // The box is in whole metres rounded outwards: 7.5 becomes 8, and -2.5 becomes -3.
    EXPECT_EQ(first.m_MaxEast, 8);
    EXPECT_EQ(first.m_MinNorth, -3);
    EXPECT_EQ(first.m_MaxNorth, 0);

    CPrescriptionImporterGDX importer(path);
    CRectExtent extent(1);
    ASSERT_EQ(importer.ReadExtent(extent), eImportSuccess);
    EXPECT_NEAR(extent.GetMinEast(), 0.0, 0.01);
    EXPECT_NEAR(extent.GetMaxEast(), 7.5, 0.01);
    EXPECT_NEAR(extent.GetMinNorth(), -5.0, 0.01);
    EXPECT_NEAR(extent.GetMaxNorth(), 0.0, 0.01);
    // Complexity is the number of cells, 3 columns by 2 rows, and not the 3 polygons they merge
    // into.
    EXPECT_EQ(importer.GetComplexity(), 6);
    EXPECT_EQ(importer.GetResolution(), 2.5);
    EXPECT_LT(importer.GetCentre().GetLLA().latitude, kLat);
    EXPECT_GT(importer.GetCentre().GetLLA().longitude, kLon);
}

TEST_F(GridPrescriptionTest, AnOverlongLineIsRefused)
{
    std::string row;
    // 5200 cells of two characters make 10400 characters, beyond the limit, although the header
    // allows that many columns.
    for (int i = 0; i < 5200; ++i)
        row += "1 ";
    EXPECT_EQ(Import(Header(5200, 1) + row + "\n"), eImportRowColMismatch);
    EXPECT_NE(root.logText().find("Grid line exceeds maximum length"), std::string::npos);
    // 10239 characters are allowed.
    std::string longest = "1";
    // Starting from one character and adding two at a time ends at exactly 10239, which holds 5120
    // cells, the column count given in the header below.
    while (longest.size() + 2 <= 10239)
        longest += " 1";
    EXPECT_EQ(Import(Header(5120, 1) + longest + "\n"), eImportSuccess);
}

// GDAL reads the same text as an ASCII grid: every cell that has a value
// there has it in the imported runs (GDAL places the corner in the south
// west, so cells are matched by row and column, not by place).
TEST_F(GridPrescriptionTest, CellsAgreeWithGdal)
{
    const int cols = 37;
    const int rows = 23;
    // The fixed seed gives the same grid on each run, so a failure can be repeated.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> pick(0, 9);
    // Repeated entries make equal neighbours likely, so runs longer than one cell do occur. The -4
    // and the no-data value exercise the raising to 0 and the gaps.
    const char* values[] = {"5", "5", "5", "12.25", "12.25", "-4", "0", "7.5", "-9999", "30"};
    std::string text = Header(cols, rows, "4");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            text += std::string(c ? " " : "") + values[pick(random)];
        text += "\n";
    }
    ASSERT_EQ(Import(text), eImportSuccess);
    // The table is laid out row by row, and -1 marks cells that no run covers. If the import lost
    // a valued cell, the -1 would differ from GDAL's value, which is at least 0 after the clamp
    // below.
    std::vector<float> cells(cols * rows, -1.0f);
    for (const CellRun& run : Runs(4.0)) {
        ASSERT_GE(run.row, 0);
        ASSERT_LT(run.row, rows);
        for (int c = run.c0; c <= run.c1; ++c)
            cells[static_cast<size_t>(run.row * cols + c)] = run.value;
    }
    QString out;
    const QString xyz = QString::fromStdString(root.dir()) + "/grid.xyz";
    if (!RunTool("gdal_translate", {"-of", "XYZ", path, xyz}, out) || !QFileInfo(xyz).isFile())
        GTEST_SKIP() << "gdal_translate is not installed";
    QFile file(xyz);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The XYZ output has one line per cell, no-data cells included, row by row from the top. Line
    // i is therefore row i / cols and column i % cols, the same index as in cells.
    ASSERT_EQ(lines.size(), cols * rows);
    int valued = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const double value = lines[i].split(' ', Qt::SkipEmptyParts).value(2).toDouble();
        // No-data cells are passed over because a run may bridge them, so cells can hold a
        // neighbour's value there.
        if (value == -9999.0)
            continue;
        ++valued;
        // GDAL reports -4 as it stands while the import turns it into 0, so the expected value is
        // raised to 0 first.
        EXPECT_EQ(cells[static_cast<size_t>(i)], static_cast<float>(std::max(0.0, value)))
            << "row " << i / cols << " column " << i % cols;
    }
    // Nine of the ten entries have a value, so about 766 of the 851 cells are expected to count.
    // The bound of 425 keeps the loop from passing with hardly anything compared.
    EXPECT_GT(valued, cols * rows / 2);
    EXPECT_LT(store.ImportPolygons().size(), static_cast<size_t>(valued)) << "equal neighbours merged";
}

} // namespace
