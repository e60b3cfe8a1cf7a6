// The levelling design grid: heights at positions (bilinear, with missing
// corners filled in), the memory check, the rotation and the picture.

#include "core/Field/Files/DesignGrid.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kNull = 1e308;
constexpr float kEmpty = CDesignGrid::kEmptyValue;
constexpr std::int16_t kNoHeight = CDesignGrid::kEmptyHeight;

CPosition Local(double east, double north)
{
    CPosition p;
    p.SetENU(east, north, 0.0);
    return p;
}

class DesignGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPL_ltp_set_origin({-34.2, 146.1, 0.0});
        Platform::SystemInfo::Host::SetMemory(1ull << 32, 1ull << 31);
    }
    void TearDown() override { Platform::SystemInfo::Host::Reset(); }

    // A grid at (10, 20) with 1 m cells and 0.01 m per raw unit.
    void Make(unsigned columns, unsigned rows, double angle = 0.0)
    {
        ASSERT_EQ(0, m_grid.Init(Local(10.0, 20.0), columns, rows, 1.0, angle));
        m_grid.SetHeightScale(0.01f);
    }

    CDesignGrid m_grid;
};

TEST_F(DesignGridTest, ExactCornerGivesItsOwnHeight)
{
    Make(3, 3);
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m_grid.SetHeight(c, r, static_cast<std::int16_t>(100 + 10 * c + r));
    EXPECT_FLOAT_EQ(1.0f, static_cast<float>(m_grid.HeightAt(Local(10.0, 20.0))));
    EXPECT_FLOAT_EQ(1.11f, static_cast<float>(m_grid.HeightAt(Local(11.0, 21.0))));
    // Bilinear inside a cell: a quarter across and half up.
    EXPECT_NEAR(1.0 + 0.25 * 0.10 + 0.5 * 0.01, m_grid.HeightAt(Local(10.25, 20.5)), 1e-5);
}

TEST_F(DesignGridTest, LastColumnFollowsItsOwnColumn)
{
    Make(3, 2);
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m_grid.SetHeight(c, r, static_cast<std::int16_t>(200 + 50 * c + 40 * r));
    // Column 2 is the last: the corners beyond it are copied across, so
    // only the height along the column counts.
    const double h = m_grid.HeightAt(Local(12.7, 20.25));
    EXPECT_NEAR(0.01 * (300 + 0.25 * 40), h, 1e-5);
    // Beyond the last column and beyond the last row: nothing.
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(13.5, 20.5)));
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(10.5, 22.5)));
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(9.5, 20.5)));
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(10.5, 19.5)));
}

TEST_F(DesignGridTest, LoneDiagonalCornerIsAveragedAtTheCellCentre)
{
    Make(2, 2);
    m_grid.SetHeight(0, 0, 100);
    m_grid.SetHeight(1, 1, 300);
    EXPECT_NEAR(2.0, m_grid.HeightAt(Local(10.5, 20.5)), 1e-5);
    // Cell (0, 0) without its own corner gives nothing.
    m_grid.SetHeight(0, 0, kNoHeight);
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(10.5, 20.5)));
}

TEST(DesignGridCorners, MissingCornersAreFilledByTheRules)
{
    struct Case {
        float z01, z10, z11;
        float e01, e10, e11;
    };
    const float z00 = 1.0f;
    const Case cases[] = {
        {kEmpty, kEmpty, kEmpty, 1.0f, 1.0f, 1.0f},   // only z00
        {2.0f, kEmpty, kEmpty, 2.0f, 1.0f, 2.0f},     // z01: copied along the row
        {kEmpty, 3.0f, kEmpty, 1.0f, 3.0f, 3.0f},     // z10: copied along the column
        {kEmpty, kEmpty, 5.0f, 3.0f, 3.0f, 5.0f},     // diagonal: the mean
        {2.0f, 3.0f, kEmpty, 2.0f, 3.0f, 4.0f},       // plane: 2 + 3 - 1
        {kEmpty, 3.0f, 6.0f, 4.0f, 3.0f, 6.0f},       // plane: 1 + 6 - 3
        {2.0f, kEmpty, 6.0f, 2.0f, 5.0f, 6.0f},       // plane: 1 + 6 - 2
        {2.0f, 3.0f, 7.0f, 2.0f, 3.0f, 7.0f},         // all set: unchanged
    };
    for (const Case& c : cases) {
        float a = z00, b = c.z01, d = c.z10, e = c.z11;
        CDesignGrid::PopulateEmptyCellValues(a, b, d, e);
        EXPECT_EQ(z00, a);
        EXPECT_FLOAT_EQ(c.e01, b);
        EXPECT_FLOAT_EQ(c.e10, d);
        EXPECT_FLOAT_EQ(c.e11, e);
    }
    float a = kEmpty, b = 2.0f, d = kEmpty, e = kEmpty;
    CDesignGrid::PopulateEmptyCellValues(a, b, d, e);
    EXPECT_EQ(kEmpty, a);
    EXPECT_EQ(2.0f, b);
    EXPECT_EQ(kEmpty, d);
}

TEST_F(DesignGridTest, QuarterTurnPutsEastOnTheGridsYAxis)
{
    Make(3, 3, M_PI / 2.0);
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m_grid.SetHeight(c, r, static_cast<std::int16_t>(10 * c + r));
    // 1 m east of the corner: grid x 0, y 1.
    EXPECT_NEAR(0.01, m_grid.HeightAt(Local(11.0, 20.0)), 1e-6);
    // 1 m south and half a metre east: grid x 1, y 0.5.
    EXPECT_NEAR(0.105, m_grid.HeightAt(Local(10.5, 19.0)), 1e-6);
    // North of the corner lies outside a grid turned clockwise.
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(10.0, 20.5)));
}

TEST_F(DesignGridTest, MemoryCheckAsksForSixBytesACellAndOneMegabyte)
{
    EXPECT_EQ(60000u + 1048576u, CDesignGrid::RequiredMemory(100, 100));
    // Two 16-bit sizes times 6 do not fit 32 bits: no wrap to a small figure.
    EXPECT_EQ(65535ull * 65535ull * 6ull + 1048576ull, CDesignGrid::RequiredMemory(65535, 65535));

    Platform::SystemInfo::Host::SetMemory(1ull << 30, 60000 + 1048576 - 1);
    EXPECT_EQ(5, m_grid.Init(Local(0, 0), 100, 100, 1.0, 0.0));
    EXPECT_FALSE(m_grid.HasArrays());
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(0.5, 0.5)));
    EXPECT_EQ(4, m_grid.SetHeight(0, 0, 1));

    Platform::SystemInfo::Host::SetMemory(1ull << 30, 60000 + 1048576);
    EXPECT_EQ(0, m_grid.Init(Local(0, 0), 100, 100, 1.0, 0.0));
    EXPECT_TRUE(m_grid.HasArrays());
    EXPECT_EQ(kEmpty, m_grid.GetHeight(99, 99));
    EXPECT_EQ(kEmpty, m_grid.GetValue(99, 99));
    EXPECT_EQ(0, m_grid.SetHeight(99, 99, 1));
    EXPECT_EQ(4, m_grid.SetHeight(100, 99, 1));
    EXPECT_EQ(4, m_grid.SetValue(99, 100, 1.0f));
}

TEST_F(DesignGridTest, GridWithoutSizeOrCellsGivesNoHeight)
{
    // Never initialised: no cell size to divide by.
    EXPECT_EQ(6, m_grid.GetStatus());
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(0.0, 0.0)));
    EXPECT_EQ(kEmpty, m_grid.GetHeight(0, 0));
    EXPECT_EQ(2, m_grid.Init(Local(0, 0), 4, 4, 0.0, 0.0));
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(0.0, 0.0)));
    EXPECT_EQ(2, m_grid.Init(Local(0, 0), 0, 4, 1.0, 0.0));
    EXPECT_EQ(3, m_grid.Init(Local(0, 0), 4, 0, 1.0, 0.0));
    EXPECT_FALSE(m_grid.HasArrays());

    Make(2, 2);
    m_grid.SetHeight(0, 0, 5);
    EXPECT_NEAR(0.05, m_grid.HeightAt(Local(10.0, 20.0)), 1e-6);
    // A position that is no number stays out of the grid.
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(std::nan(""), 20.0)));
    m_grid.Clear();
    EXPECT_EQ(kNull, m_grid.HeightAt(Local(10.0, 20.0)));
    EXPECT_FALSE(m_grid.IsValid());
}

TEST_F(DesignGridTest, PictureMapsValuesOntoThePaletteBottomRowLowest)
{
    Make(3, 2);
    m_grid.SetValue(0, 0, 1.0f);  // the minimum
    m_grid.SetValue(1, 0, 2.0f);  // the middle
    m_grid.SetValue(2, 0, 3.0f);  // the maximum
    m_grid.SetValue(0, 1, 1.2f);  // 21 x 0.1 = 2.1 -> 2, + 1
    // (1, 1) and (2, 1) stay empty.
    m_grid.BuildImage();
    QImage image;
    double east = 0, north = 0, cell = 0, rotation = 0;
    ASSERT_TRUE(m_grid.GetImage(image, east, north, cell, rotation));
    ASSERT_EQ(QImage::Format_Indexed8, image.format());
    EXPECT_EQ(QSize(3, 2), image.size());
    ASSERT_EQ(22, image.colorCount());
    EXPECT_EQ(qRgba(0, 0, 0, 0), image.color(0));
    EXPECT_EQ(qRgb(0, 0, 102), image.color(1));
    EXPECT_EQ(qRgb(0, 255, 0), image.color(11));
    EXPECT_EQ(qRgb(255, 0, 0), image.color(21));
    // Grid row 0 is the bottom line of the picture.
    EXPECT_EQ(1, image.pixelIndex(0, 1));
    EXPECT_EQ(11, image.pixelIndex(1, 1)); // 21 x 0.5 = 10.5 -> 10, + 1
    EXPECT_EQ(21, image.pixelIndex(2, 1));
    EXPECT_EQ(3, image.pixelIndex(0, 0));
    EXPECT_EQ(0, image.pixelIndex(1, 0));
    EXPECT_EQ(0, image.pixelIndex(2, 0));
    EXPECT_DOUBLE_EQ(1.0, cell);
    EXPECT_NEAR(11.5, east, 1e-4);
    EXPECT_NEAR(21.0, north, 1e-4);
    EXPECT_EQ(0.0, rotation);
}

TEST_F(DesignGridTest, OneDisplayValueEverywhereTakesTheFirstColour)
{
    Make(2, 2);
    m_grid.SetValue(0, 0, 4.0f);
    m_grid.SetValue(1, 1, 4.0f);
    m_grid.BuildImage();
    const QImage* image = m_grid.GetImagePointer();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(1, image->pixelIndex(0, 1));
    EXPECT_EQ(1, image->pixelIndex(1, 0));
    EXPECT_EQ(0, image->pixelIndex(1, 1));
    EXPECT_EQ(0, image->pixelIndex(0, 0));
}

TEST_F(DesignGridTest, TurnedPictureIsCentredOnTheTurnedGrid)
{
    ASSERT_EQ(0, m_grid.Init(Local(0.0, 0.0), 10, 4, 2.0, M_PI / 2.0));
    m_grid.SetValue(0, 0, 1.0f);
    m_grid.BuildImage();
    QImage image;
    double east = 0, north = 0, cell = 0, rotation = 0;
    ASSERT_TRUE(m_grid.GetImage(image, east, north, cell, rotation));
    // The half sizes (10, 4) turned a quarter clockwise: (4, -10).
    EXPECT_NEAR(4.0, east, 1e-4);
    EXPECT_NEAR(-10.0, north, 1e-4);
    EXPECT_NEAR(-M_PI / 2.0, rotation, 1e-12);
    m_grid.Clear();
    EXPECT_FALSE(m_grid.GetImage(image, east, north, cell, rotation));
}

TEST_F(DesignGridTest, MasterBenchmarkLiftsEveryHeight)
{
    CPosition benchmark;
    benchmark.SetLLA(-34.2, 146.1, 12.5, true);
    m_grid.SetMasterBenchmark(benchmark);
    Make(2, 2);
    m_grid.CheckMasterBenchmark(Local(0.0, 0.0));
    EXPECT_FLOAT_EQ(12.5f, m_grid.GetHeightOffset());
    m_grid.SetHeight(0, 0, 100);
    EXPECT_FLOAT_EQ(13.5f, m_grid.GetHeight(0, 0));
}

} // namespace
