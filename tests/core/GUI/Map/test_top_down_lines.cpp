// The guidance library's lines on the top-down map: which swaths a current
// swath brings in, the A-B line's extension, the headland window, the
// recorded path's line to the vehicle, read back from the 8-bit picture.
#include "core/Field/Field.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests write swaths into the process-wide _fpl_ tables, draw the top-down view into a 200 by
// 200 picture and check how many swaths were drawn or which colour a field position has. Path
// builds a swath whose points live in the fixture, Draw places the vehicle and renders, and
// PixelAt and Count read the picture back through its colour table. Table entries, current swath
// id and options have to be set before Draw, as the checks see the last rendering.
const int kSize = 200;
const QRgb kRed = qRgb(255, 0, 0) | 0xff000000u;
const QRgb kBlue = qRgb(0, 0, 255) | 0xff000000u;

class TopDownLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widget.resize(kSize, kSize);
        image = QImage(kSize, kSize, QImage::Format_Indexed8);
        image.setColorCount(CMapWidget::kPaletteSize);
        for (int i = 0; i < CMapWidget::kPaletteSize; ++i)
            image.setColor(i, i <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[i] : 0);
        view.SetField(&field);
        view.SetNorthUp(true);
        // With the vehicle hidden, its icon can't cover a probed line or add pixels to a colour
        // count.
        view.SetOption(CMapView2D::eVehicleShown, false);
        view.SetViewMode(3); // 1 pixel a metre
        savedPattern = _fpl_Field.Pattern;
        savedCurrent = _fpl_CurrentSwathId;
        _fpl_Field.Pattern = 0;
        _fpl_Field.RecordedPointCount = 0;
    }
    void TearDown() override
    {
        // Slots are emptied when their points belong to this fixture: blocks dies with it, and a
        // slot left filled would point at freed memory in the next test.
        for (int i = 0; i < kFPLMainSwathTableSize; ++i)
            if (owned(_fpl_MainSwath[i]))
                _fpl_MainSwath[i] = kFPLEmptySwath;
        for (int i = 0; i < kFPLHeadlandTableSize; ++i)
            if (owned(_fpl_HeadlandSwath[i]))
                _fpl_HeadlandSwath[i] = kFPLEmptySwath;
        _fpl_Field.Pattern = savedPattern;
        _fpl_CurrentSwathId = savedCurrent;
        _fpl_Field.RecordedPointCount = 0;
    }
    bool owned(const FPL_Swath& s) const
    {
        for (const auto& block : blocks)
            if (s.pPoint == block.data())
                return true;
        return false;
    }
    FPL_Swath Path(std::vector<std::pair<double, double>> points)
    {
        std::vector<FPL_SwathPoint> block(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            block[i] = {};
            block[i].east = points[i].first;
            block[i].north = points[i].second;
        }
        // Moving a vector keeps its heap buffer, and growth of blocks moves the inner vectors too,
        // so pointers given out by earlier calls stay valid. pPoint has to come from
        // blocks.back(), as block no longer holds the points after the move.
        blocks.push_back(std::move(block));
        FPL_Swath s = kFPLEmptySwath;
        s.PointCount = static_cast<int16_t>(points.size());
        s.pPoint = blocks.back().data();
        return s;
    }
    void Draw(double east, double north)
    {
        view.SetVehiclePose({east, north, 0.0}, {east, north, 0.0});
        view.SetViewMode(3);
        canvas.Attach(&image);
        view.Render(&canvas);
    }
    QRgb PixelAt(double east, double north) const
    {
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(east, north, x, y);
        // The 0 for a point outside the picture equals neither kRed nor kBlue, whose alpha bits
        // are set. An EXPECT_NE probe out there would pass without testing a line, so the vehicle
        // position given to Draw must keep the probes in view.
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return 0;
        return image.color(image.pixelIndex(x, y)) | 0xff000000u;
    }
    int Count(QRgb rgb) const
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += (image.color(image.pixelIndex(x, y)) | 0xff000000u) == rgb;
        return n;
    }

    std::vector<std::vector<FPL_SwathPoint>> blocks;
    int32_t savedPattern = 0;
    FPL_SwathId savedCurrent{};
    CField field;
    CMapWidget widget{nullptr};
    CMapView2D view{nullptr, &widget};
    CRasterCanvas canvas;
    QImage image;
};

} // namespace

TEST_F(TopDownLinesTest, MainSwathWindowNearTheTableEnd)
{
    // Number n sits at index n + 1024, so this fills 1974 to 2048. Starting at 950 leaves enough
    // lower neighbours: the widest case, 990 with 22 on each side, reaches down to 968.
    for (int number = 950; number <= 1024; ++number)
        _fpl_MainSwath[number + 1024] = Path({{number * 3.0, 0.0}, {number * 3.0, 10.0}});
    // The expected count is the current swath plus 1024 - number - 12 on each side, held at zero:
    // 1000 gives 12 a side, 990 gives 22, and 1020 gives -8, so the current swath stands alone.
    struct SCase
    {
        int number;
        int drawn;
    } cases[] = {{1000, 1 + 2 * 12}, {1020, 1}, {990, 1 + 2 * 22}};
    for (const SCase& c : cases) {
        _fpl_CurrentSwathId = {static_cast<int16_t>(c.number), eSwathMain};
        Draw(0, 0);
        EXPECT_EQ(view.SwathsDrawn(), c.drawn) << c.number;
    }
}

TEST_F(TopDownLinesTest, NoCurrentSwathOutsideFreeFormDrawsNone)
{
    _fpl_MainSwath[1024] = Path({{0, 0}, {0, 10}});
    _fpl_CurrentSwathId = {0, eSwathNone};
    Draw(0, 0);
    EXPECT_EQ(view.SwathsDrawn(), 0);
    EXPECT_EQ(Count(kRed) + Count(kBlue), 0);
}

TEST_F(TopDownLinesTest, HeadlandWindow)
{
    // Record k lies at east 2k while the swath number counts from 1. Number 1 is therefore record
    // 0 at east 0, with record 2 at east 4 the last one drawn; number 50 is record 49 at east 98,
    // with record 46 at east 92 drawn and record 45 at east 90 not.
    for (int k = 0; k < kFPLHeadlandTableSize; ++k)
        _fpl_HeadlandSwath[k] = Path({{k * 2.0, 0.0}, {k * 2.0, 10.0}});
    _fpl_CurrentSwathId = {1, eSwathHeadland};
    Draw(0, 0);
    EXPECT_EQ(view.SwathsDrawn(), 3); // records 0 (red), 1 and 2
    EXPECT_EQ(PixelAt(0, 5), kRed);
    EXPECT_EQ(PixelAt(4, 5), kBlue);
    EXPECT_NE(PixelAt(6, 5), kBlue);
    _fpl_CurrentSwathId = {50, eSwathHeadland};
    Draw(80, 0);
    EXPECT_EQ(view.SwathsDrawn(), 4); // 49 (red) and 46 to 48
    EXPECT_EQ(PixelAt(98, 5), kRed);
    EXPECT_EQ(PixelAt(92, 5), kBlue);
    EXPECT_NE(PixelAt(90, 5), kBlue);
}

TEST_F(TopDownLinesTest, AbLineIsExtendedItsNeighboursAreNot)
{
    // Both lines are 1 m long, so red at north 100 or -30 can come only from the extension, and
    // blue at east 20 would mean the neighbour was extended as well.
    _fpl_MainSwath[1024] = Path({{0, 0}, {0, 1}});
    _fpl_MainSwath[1025] = Path({{20, 0}, {20, 1}});
    _fpl_CurrentSwathId = {0, eSwathMain};
    Draw(50, 60);
    EXPECT_EQ(PixelAt(0, 100), kRed);
    EXPECT_EQ(PixelAt(0, -30), kRed);
    EXPECT_NE(PixelAt(20, 100), kBlue);
    EXPECT_NE(PixelAt(20, 50), kBlue);
}

TEST_F(TopDownLinesTest, SmoothedTwoPointCurveIsOneStraightLine)
{
    // The current headland path is smoothed but not extended.
    _fpl_HeadlandSwath[0] = Path({{0, 0}, {0, 40}});
    _fpl_CurrentSwathId = {1, eSwathHeadland};
    Draw(10, 20);
    EXPECT_EQ(PixelAt(0, 20), kRed);
    EXPECT_EQ(PixelAt(0, 39), kRed);
    EXPECT_NE(PixelAt(0, 45), kRed);
    EXPECT_NE(PixelAt(0, -5), kRed);
}

TEST_F(TopDownLinesTest, CornerFarFromTheVehicleIsStraightNearItIsRounded)
{
    // A right-angled corner at (0, 40): spans are smoothed only when their
    // end lies within about 67 m of the vehicle.
    _fpl_MainSwath[1024] = Path({{0, 0}, {0, 40}, {40, 40}});
    _fpl_CurrentSwathId = {0, eSwathMain};
    auto offLeg = [&]() {
        int n = 0;
        // Counts red beside the straight leg. Column 0 is skipped because the leg itself runs
        // there, and the rows stop at 35 so that the second leg at north 40 is not counted.
        for (int north = 15; north <= 35; ++north)
            for (int east = -6; east <= 6; ++east)
                n += east != 0 && PixelAt(east, north) == kRed;
        return n;
    };
    // Both spans end beyond the limit here: (0, 40) is 70 m away and (40, 40) about 81 m. From (0,
    // 60) the distances are 20 m and about 45 m, so both are smoothed.
    Draw(0, 110); // the corner 70 m away: the leg is a straight line
    EXPECT_EQ(PixelAt(0, 25), kRed);
    EXPECT_EQ(offLeg(), 0);
    Draw(0, 60); // 20 m away: the curve leaves the straight leg
    EXPECT_GT(offLeg(), 0);
}

TEST_F(TopDownLinesTest, OnePointRecordedPathDrawsOnlyTheDashToTheVehicle)
{
    // A single point has no segment of its own and no swath is current, so any red must belong to
    // the line from (-20, 0) to the vehicle at (20, 0).
    _fpl_Field.RecordedPointCount = 1;
    _fpl_RecordedPath[0] = {-20.0, 0.0, 0.0};
    _fpl_CurrentSwathId = {0, eSwathNone};
    view.SetOption(CMapView2D::eLiveDrawing, true);
    Draw(20, 0);
    const int dashed = Count(kRed);
    EXPECT_GT(dashed, 10);
    EXPECT_LT(dashed, 40); // dashed: about half of the 40 pixels
    view.SetOption(CMapView2D::eLiveDrawing, false);
    Draw(20, 0);
    EXPECT_EQ(Count(kRed), 0);
}
