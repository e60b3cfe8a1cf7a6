// The raster canvas, byte for byte: polygon fills and their winding, span
// overlap, clipped and patterned lines, text, circles, textured quads and the
// palette. Large and far-reaching shapes are filled whole and clipped.

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr unsigned char kInk = 5;

class RasterCanvasTest : public ::testing::Test
{
protected:
    RasterCanvasTest() : picture(64, 48) { picture.canvas.SetColourIndex(kInk); }

    void FillConvex(const std::vector<QPoint>& points) { Call(points, false); }
    void FillAny(const std::vector<QPoint>& points) { Call(points, true); }

    void Call(const std::vector<QPoint>& points, bool general)
    {
        std::vector<int> xs, ys;
        for (const QPoint& p : points) {
            xs.push_back(p.x());
            ys.push_back(p.y());
        }
        if (general)
            picture.canvas.FillPolygon(static_cast<int>(xs.size()), xs.data(), ys.data());
        else
            picture.canvas.FillConvexPolygon(static_cast<int>(xs.size()), xs.data(), ys.data());
    }

    CTestPicture picture;
};

void ExpectBox(const SPixelBox& box, int minX, int maxX, int minY, int maxY)
{
    EXPECT_EQ(box.minX, minX);
    EXPECT_EQ(box.maxX, maxX);
    EXPECT_EQ(box.minY, minY);
    EXPECT_EQ(box.maxY, maxY);
    EXPECT_EQ(box.count, (maxX - minX + 1) * (maxY - minY + 1)) << "not a solid rectangle";
}

TEST_F(RasterCanvasTest, ConvexSquareCoversItsRowsAndColumnsOnlyWhenWoundDownTheLeft)
{
    FillConvex({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    ExpectBox(picture.Box(kInk), 0, 9, 0, 9);

    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    FillConvex({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(picture.CountNonZero(), 0);
}

TEST_F(RasterCanvasTest, GeneralFillTakesEitherWindingAndHorizontalEdgesAddNothing)
{
    // Horizontal edges at the top and bottom: the rectangle's rows are
    // 10..19 and its columns 10..19 (right ends exclusive) in both windings.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as listed");
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        std::vector<QPoint> square{{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        if (reversed)
            std::reverse(square.begin(), square.end());
        FillAny(square);
        ExpectBox(picture.Box(kInk), 10, 19, 10, 19);
    }
    // A triangle standing on a horizontal edge, with a flat top run of
    // three collinear vertices: still exactly one span a row.
    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    FillAny({{5, 30}, {30, 30}, {30, 10}, {20, 10}, {10, 10}});
    for (int y = 10; y < 30; ++y) {
        const std::string row = picture.Row(y);
        // The slanted side from (10, 10) to (5, 30) steps one column every
        // four rows, rounded half way.
        EXPECT_EQ(row.find('#'), static_cast<std::size_t>(10 - (10 + 5 * (y - 10)) / 20)) << "row " << y << " " << row;
        EXPECT_EQ(row.rfind('#'), 29u) << "row " << y;
        EXPECT_EQ(row.find('.', row.find('#')), 30u) << "row " << y << " has a gap";
    }
    EXPECT_EQ(picture.Row(30).find('#'), std::string::npos);
    EXPECT_EQ(picture.Row(9).find('#'), std::string::npos);
}

TEST_F(RasterCanvasTest, ConvexAndGeneralFillsGiveTheSameBoundaries)
{
    const std::vector<std::vector<QPoint>> shapes{
        {{30, 2}, {5, 20}, {12, 44}, {50, 40}, {60, 9}},
        {{32, 1}, {1, 46}, {63, 30}},
        {{10, -30}, {2, 25}, {40, 47}, {70, 12}},
    };
    for (const auto& shape : shapes) {
        CTestPicture convex(64, 48), general(64, 48);
        std::vector<int> xs, ys;
        for (const QPoint& p : shape) {
            xs.push_back(p.x());
            ys.push_back(p.y());
        }
        ASSERT_EQ(ClassifyPolygon(static_cast<int>(xs.size()), xs.data(), ys.data()), 0);
        convex.canvas.SetColourIndex(kInk);
        general.canvas.SetColourIndex(kInk);
        convex.canvas.FillConvexPolygon(static_cast<int>(xs.size()), xs.data(), ys.data());
        general.canvas.FillPolygon(static_cast<int>(xs.size()), xs.data(), ys.data());
        EXPECT_GT(convex.CountNonZero(), 100);
        for (int y = 0; y < 48; ++y)
            EXPECT_EQ(convex.Row(y), general.Row(y)) << "row " << y;
    }
}

TEST_F(RasterCanvasTest, LastRowAndColumnAreNeverFilled)
{
    FillAny({{-5, -5}, {100, -5}, {100, 100}, {-5, 100}});
    EXPECT_EQ(picture.Box(kInk).count, 63 * 47);
    EXPECT_EQ(picture.Row(47).find('#'), std::string::npos);
    for (int y = 0; y < 47; ++y)
        EXPECT_EQ(picture.At(63, y), 0) << y;
}

TEST_F(RasterCanvasTest, OverlapColourMarksGroundDrawnTwice)
{
    const unsigned char before[3] = {3, 7, 5};
    for (int x = 0; x < 3; ++x)
        picture.Set(x, 0, before[x]);
    picture.canvas.SetColourIndex(3);
    picture.canvas.SetOverlapColour(picture.image.color(7));
    EXPECT_EQ(picture.canvas.OverlapColourIndex(), 7);
    FillConvex({{0, 0}, {0, 1}, {3, 1}, {3, 0}});
    EXPECT_EQ(picture.At(0, 0), 7);
    EXPECT_EQ(picture.At(1, 0), 7);
    EXPECT_EQ(picture.At(2, 0), 3);
    EXPECT_EQ(picture.At(3, 0), 0);

    picture.canvas.ClearOverlapColour();
    FillConvex({{0, 0}, {0, 1}, {3, 1}, {3, 0}});
    EXPECT_EQ(picture.At(0, 0), 3);
    EXPECT_EQ(picture.At(1, 0), 3);
    EXPECT_EQ(picture.At(2, 0), 3);
}

TEST_F(RasterCanvasTest, LinesAreClippedToTheInsideOfThePicture)
{
    struct SCase
    {
        const char* name;
        int x0, y0, x1, y1;
        int count, minX, maxX, minY, maxY;
    };
    const SCase cases[] = {
        {"vertical on the first column", 0, 5, 0, 40, 0, 0, -1, 0, -1},
        {"vertical on the last column", 63, 5, 63, 40, 0, 0, -1, 0, -1},
        {"horizontal on the first row", 5, 0, 50, 0, 0, 0, -1, 0, -1},
        {"horizontal on the last row", 5, 47, 50, 47, 0, 0, -1, 0, -1},
        {"from left of the picture", -50, 10, 50, 10, 51, 0, 50, 10, 10},
        {"beyond the right", 10, 20, 500, 20, 54, 10, 63, 20, 20},
        {"wholly above", 5, -10, 50, -3, 0, 0, -1, 0, -1},
        {"inside", 3, 3, 9, 3, 7, 3, 9, 3, 3},
        {"single point", 7, 8, 7, 8, 1, 7, 7, 8, 8},
        {"vertical inside from far below", 20, 100000, 20, 1, 47, 20, 20, 1, 47},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        picture.canvas.DrawLine(c.x0, c.y0, c.x1, c.y1);
        const SPixelBox box = picture.Box(kInk);
        EXPECT_EQ(box.count, c.count);
        if (c.count > 0) {
            EXPECT_EQ(box.minX, c.minX);
            EXPECT_EQ(box.maxX, c.maxX);
            EXPECT_EQ(box.minY, c.minY);
            EXPECT_EQ(box.maxY, c.maxY);
        }
    }
    // Ends at the extremes of int still clip to a line across the picture.
    for (int y : {0, 1, 30, 46}) {
        SCOPED_TRACE(y);
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        picture.canvas.DrawLine(INT_MIN, y, INT_MAX, y);
        const SPixelBox box = picture.Box(kInk);
        EXPECT_EQ(box.count, y == 0 ? 0 : box.maxX + 1);
        if (y != 0) {
            EXPECT_EQ(box.minX, 0);
            EXPECT_GE(box.maxX, 62);
            EXPECT_EQ(box.minY, y);
            EXPECT_EQ(box.maxY, y);
        }
    }
}

TEST_F(RasterCanvasTest, WideLinesAddPassesOnAlternateSides)
{
    struct SCase
    {
        int width;
        int x0, y0, x1, y1;
        int minX, maxX, minY, maxY;
    };
    const SCase cases[] = {
        {3, 10, 20, 30, 20, 10, 30, 19, 21}, // x-major: passes move in y
        {3, 20, 10, 20, 30, 19, 21, 10, 30}, // y-major: passes move in x
        {4, 10, 20, 30, 20, 10, 30, 19, 22}, // 0, +1, -1, +2
        {0, 10, 20, 30, 20, 10, 30, 20, 20}, // never below one pass
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.width);
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        picture.canvas.SetLineWidth(c.width);
        picture.canvas.DrawLine(c.x0, c.y0, c.x1, c.y1);
        ExpectBox(picture.Box(kInk), c.minX, c.maxX, c.minY, c.maxY);
    }
    // Attach sets the width back to one pass.
    picture.canvas.SetLineWidth(5);
    picture.canvas.Attach(&picture.image);
    EXPECT_EQ(picture.canvas.LineWidth(), 1);
}

TEST_F(RasterCanvasTest, DashPatternRepeatsEveryThirtyTwoPixelsAfterTheFirst)
{
    picture.canvas.SetLinePattern(0x0000ffff);
    picture.canvas.DrawLine(0, 5, 62, 5);
    for (int x = 0; x <= 62; ++x) {
        const bool on = x == 0 || ((x - 1) % 32) < 16;
        EXPECT_EQ(picture.At(x, 5) != 0, on) << "x " << x;
    }
    EXPECT_EQ(picture.Box(kInk).count, 17 + 16 + 0);
    // The pattern survives Attach.
    picture.canvas.Attach(&picture.image);
    EXPECT_EQ(picture.canvas.LinePattern(), 0x0000ffff);
}

TEST_F(RasterCanvasTest, RectanglesAreClippedAndOutlinesCoverOneMore)
{
    struct SCase
    {
        const char* name;
        int x, y, w, h;
        int count, minX, maxX, minY, maxY;
    };
    const SCase cases[] = {
        {"inside", 2, 3, 4, 5, 20, 2, 5, 3, 7},
        {"cut at the left and top", -2, -3, 4, 5, 4, 0, 1, 0, 1},
        {"cut at the right and bottom", 60, 45, 10, 10, 12, 60, 63, 45, 47},
        {"wholly right", 64, 0, 5, 5, 0, 0, -1, 0, -1},
        {"wholly above", 0, -10, 5, 10, 0, 0, -1, 0, -1},
        {"no width", 5, 5, 0, 5, 0, 0, -1, 0, -1},
        {"huge", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, -1, 0, -1},
        {"whole picture", INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX, 64 * 48, 0, 63, 0, 47},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        picture.canvas.FillRect(c.x, c.y, c.w, c.h);
        const SPixelBox box = picture.Box(kInk);
        EXPECT_EQ(box.count, c.count);
        if (c.count > 0)
            ExpectBox(box, c.minX, c.maxX, c.minY, c.maxY);
    }

    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    picture.canvas.DrawRect(10, 10, 5, 3);
    const SPixelBox box = picture.Box(kInk);
    EXPECT_EQ(box.minX, 10);
    EXPECT_EQ(box.maxX, 15);
    EXPECT_EQ(box.minY, 10);
    EXPECT_EQ(box.maxY, 13);
    EXPECT_EQ(box.count, 2 * 6 + 2 * 2);
}

TEST_F(RasterCanvasTest, SharedPolygonEdgeGetsTheSamePixelsFromBothSides)
{
    // The same slanted edge, listed in opposite directions by two
    // neighbouring polygons.
    const int ax = 10, ay = 10, bx = 30, by = 15;
    CTestPicture forward(64, 48), backward(64, 48);
    forward.canvas.SetColourIndex(kInk);
    backward.canvas.SetColourIndex(kInk);
    forward.canvas.DrawLine(ax, ay, bx, by);
    backward.canvas.DrawLine(bx, by, ax, ay);
    bool differs = false;
    for (int y = 0; y < 48; ++y)
        differs |= forward.Row(y) != backward.Row(y);
    ASSERT_TRUE(differs) << "the two directions of a plain line must differ for this test to mean anything";

    CTestPicture left(64, 48), right(64, 48);
    left.canvas.SetColourIndex(kInk);
    right.canvas.SetColourIndex(kInk);
    const int lx[3] = {ax, 0, bx}, ly[3] = {ay, 40, by};  // a -> c -> b -> a
    const int rx[3] = {bx, 60, ax}, ry[3] = {by, 2, ay};  // b -> d -> a -> b
    left.canvas.DrawPolygon(3, lx, ly);
    right.canvas.DrawPolygon(3, rx, ry);
    // Every pixel of the edge from a (the upper end) to b is in both outlines.
    for (const QPoint& p : forward.PixelsOf(kInk)) {
        EXPECT_EQ(left.At(p.x(), p.y()), kInk) << p.x() << "," << p.y();
        EXPECT_EQ(right.At(p.x(), p.y()), kInk) << p.x() << "," << p.y();
    }
}

// Glyph rows of '0', '1' and '?', bit 0 the leftmost column.
const unsigned char kZero[12] = {0x3c, 0x7e, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x7e, 0x3c};
const unsigned char kOne[12] = {0x18, 0x1c, 0x1e, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7e, 0x7e};
const unsigned char kQuestion[12] = {0x7e, 0x7e, 0x7e, 0x7e, 0x3c, 0x3c, 0x3c, 0x3c, 0x00, 0x3c, 0x3c, 0x3c};

void ExpectGlyph(const CTestPicture& picture, const unsigned char* rows, int left, int top)
{
    for (int j = 0; j < 12; ++j)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(picture.At(left + b, top + j) != 0, ((rows[j] >> b) & 1) != 0)
                << "glyph at " << left << "," << top << " row " << j << " bit " << b;
}

TEST_F(RasterCanvasTest, TextIsCentredInItsBoxAndUnknownCharactersShowQuestionMarks)
{
    picture.canvas.DrawText("01", 0, 0, 40, 24);
    ExpectGlyph(picture, kZero, 12, 6);
    ExpectGlyph(picture, kOne, 20, 6);
    int ink = 0;
    for (const unsigned char* g : {kZero, kOne})
        for (int j = 0; j < 12; ++j)
            ink += __builtin_popcount(g[j]);
    EXPECT_EQ(picture.CountNonZero(), ink) << "pixels outside the two glyphs";

    for (const char* text : {"a", "~", "\x80"}) {
        SCOPED_TRACE(text);
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        picture.canvas.DrawText(text, 10, 10, 20, 20);
        ExpectGlyph(picture, kQuestion, 10 + 10 - 4, 10 + 10 - 6);
    }

    // Cut at the picture's edges without a write outside it.
    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    picture.canvas.DrawText("0000000000", 30, 40, 10, 10);
    picture.canvas.DrawText("0", -100, -100, 10, 10);
    EXPECT_GT(picture.CountNonZero(), 0);
}

TEST_F(RasterCanvasTest, CirclesOfRadiusZeroAndOne)
{
    picture.canvas.FillCircle(20, 20, 0);
    picture.canvas.DrawCircle(20, 20, 0);
    EXPECT_EQ(picture.CountNonZero(), 0);
    picture.canvas.DrawCircle(20, 20, 1);
    EXPECT_EQ(picture.CountNonZero(), 1);
    EXPECT_EQ(picture.At(20, 20), kInk);
}

TEST_F(RasterCanvasTest, CirclesAreSymmetricAndWithinTheirRadius)
{
    const int cx = 30, cy = 22, r = 12;
    picture.canvas.DrawCircle(cx, cy, r);
    const std::vector<QPoint> outline = picture.PixelsOf(kInk);
    ASSERT_GT(outline.size(), 40u);
    for (const QPoint& p : outline) {
        const double d = std::hypot(p.x() - cx, p.y() - cy);
        EXPECT_LE(d, r + 0.01);
        EXPECT_GE(d, r - 1.5);
        // The eight-fold symmetry.
        EXPECT_EQ(picture.At(2 * cx - p.x(), p.y()), kInk);
        EXPECT_EQ(picture.At(p.x(), 2 * cy - p.y()), kInk);
        EXPECT_EQ(picture.At(cx + (p.y() - cy), cy + (p.x() - cx)), kInk);
    }

    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    picture.canvas.FillCircle(cx, cy, r);
    const SPixelBox disc = picture.Box(kInk);
    EXPECT_NEAR(disc.count, M_PI * r * r, 2 * M_PI * r);
    EXPECT_EQ(picture.At(cx, cy), kInk);
    for (const QPoint& p : picture.PixelsOf(kInk))
        EXPECT_LE(std::hypot(p.x() - cx, p.y() - cy), r + 0.01);
    // Each row one solid run.
    for (int y = disc.minY; y <= disc.maxY; ++y) {
        const std::string row = picture.Row(y);
        EXPECT_EQ(row.find('.', row.find('#')), row.rfind('#') + 1) << "row " << y;
    }
}

TEST_F(RasterCanvasTest, CirclesReachingOutsideAreClipped)
{
    picture.canvas.FillCircle(0, 0, 30);
    EXPECT_EQ(picture.At(0, 0), kInk);
    EXPECT_EQ(picture.At(20, 20), kInk);
    EXPECT_EQ(picture.At(25, 25), 0);
    // A huge disc around the picture covers it (but its last column) and
    // returns quickly; one wholly outside draws nothing.
    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    picture.canvas.FillCircle(30, 20, 2000000000);
    EXPECT_EQ(picture.Box(kInk).count, 63 * 48);
    picture.Make(64, 48);
    picture.canvas.SetColourIndex(kInk);
    picture.canvas.FillCircle(500, 500, 100);
    picture.canvas.DrawCircle(-500, 20, 100);
    picture.canvas.DrawCircle(INT_MAX, INT_MIN, INT_MAX);
    EXPECT_EQ(picture.CountNonZero(), 0);
}

TEST_F(RasterCanvasTest, ImageQuadMapsTheSourceCornersAndSkipsIndexZero)
{
    // A 2 x 2 source: top row 11 0, bottom row 12 13.
    QImage source(2, 2, QImage::Format_Indexed8);
    source.setColorCount(255);
    source.scanLine(0)[0] = 11;
    source.scanLine(0)[1] = 0;
    source.scanLine(1)[0] = 12;
    source.scanLine(1)[1] = 13;
    picture.canvas.SetColourIndex(kInk);
    picture.canvas.FillRect(0, 0, 64, 48);
    // Corner 0 bottom-left on the screen, 1 bottom-right, 2 top-right, 3
    // top-left: the left side goes down (3 to 0), the right side up (1 to 2).
    const int xs[4] = {10, 30, 30, 10};
    const int ys[4] = {30, 30, 10, 10};
    picture.canvas.FillImageQuad(xs, ys, &source);
    EXPECT_EQ(picture.At(11, 29), 12) << "corner 0: the source's bottom-left";
    EXPECT_EQ(picture.At(29, 29), 13) << "corner 1: the source's bottom-right";
    EXPECT_EQ(picture.At(11, 11), 11) << "corner 3: the source's top-left";
    EXPECT_EQ(picture.At(29, 11), kInk) << "index 0 is transparent";
    EXPECT_EQ(picture.At(9, 20), kInk);
    EXPECT_EQ(picture.At(30, 20), kInk) << "the right end is exclusive";
    EXPECT_EQ(picture.At(20, 30), kInk) << "the lower end is exclusive";
    EXPECT_EQ(picture.At(10, 10), 11);

    // Three collinear corners 0, 1 and 3 draw nothing.
    picture.Make(64, 48);
    const int cx[4] = {10, 20, 25, 30};
    const int cy[4] = {10, 20, 5, 30};
    picture.canvas.FillImageQuad(cx, cy, &source);
    EXPECT_EQ(picture.CountNonZero(), 0);
}

TEST_F(RasterCanvasTest, PolygonsOfMoreThanAThousandVerticesAreFilledWhole)
{
    // The rectangle 4..59 x 4..43, its left and bottom sides cut into the
    // first 1000 vertices and the rest of the bottom and the right side
    // into 200 more: using only the first 1000 would cut it along the
    // chord from (32, 44) back to (4, 4).
    std::vector<QPoint> points;
    for (int i = 0; i < 500; ++i)
        points.emplace_back(4, 4 + 40 * i / 499);
    for (int i = 0; i < 500; ++i)
        points.emplace_back(4 + 28 * i / 499, 44);
    for (int i = 0; i < 100; ++i)
        points.emplace_back(32 + 28 * i / 99, 44);
    for (int i = 0; i < 100; ++i)
        points.emplace_back(60, 44 - 40 * i / 99);
    ASSERT_EQ(points.size(), 1200u);
    FillAny(points);
    ExpectBox(picture.Box(kInk), 4, 59, 4, 43);
}

TEST_F(RasterCanvasTest, ManyEdgesCrossingOneRowAreAllFilled)
{
    // A comb of 150 teeth, each 2 pixels wide with 2-pixel gaps, standing
    // on a base: 300 edges cross every row of the teeth.
    picture.Make(640, 48);
    picture.canvas.SetColourIndex(kInk);
    std::vector<QPoint> comb;
    comb.emplace_back(10, 40);
    for (int t = 0; t < 150; ++t) {
        const int x = 10 + 4 * t;
        comb.emplace_back(x, 10);
        comb.emplace_back(x + 2, 10);
        comb.emplace_back(x + 2, 30);
        comb.emplace_back(x + 4, 30);
    }
    comb.back() = QPoint(610, 30);
    comb.emplace_back(610, 40);
    FillAny(comb);
    for (int y = 10; y < 30; ++y) {
        const std::string row = picture.Row(y);
        for (int x = 0; x < 640; ++x) {
            const bool tooth = x >= 10 && x < 610 && ((x - 10) % 4) < 2;
            ASSERT_EQ(row[static_cast<std::size_t>(x)] == '#', tooth) << "row " << y << " x " << x;
        }
    }
    EXPECT_EQ(picture.Row(30).substr(10, 600), std::string(600, '#'));
}

// The true x of the line through (ux, uy) and (lx, ly) at row y.
double EdgeX(double ux, double uy, double lx, double ly, double y)
{
    return ux + (lx - ux) * (y - uy) / (ly - uy);
}

TEST_F(RasterCanvasTest, PolygonsReachingFarAboveThePictureAreClippedNotDropped)
{
    // The apex 20000 rows above the picture; the edges enter row 0 near
    // columns 31.7 and 32.4 and reach columns 10 and 54 at row 40.
    const std::vector<QPoint> triangle{{32, -20000}, {10, 40}, {54, 40}};
    for (bool general : {false, true}) {
        SCOPED_TRACE(general ? "general fill" : "convex fill");
        picture.Make(64, 48);
        picture.canvas.SetColourIndex(kInk);
        Call(triangle, general);
        for (int y = 0; y < 40; ++y) {
            const std::string row = picture.Row(y);
            const double left = EdgeX(32, -20000, 10, 40, y);
            const double right = EdgeX(32, -20000, 54, 40, y);
            const std::size_t first = row.find('#');
            ASSERT_NE(first, std::string::npos) << "row " << y;
            EXPECT_NEAR(static_cast<double>(first), left, 1.0) << "row " << y;
            EXPECT_NEAR(static_cast<double>(row.rfind('#') + 1), right, 1.0) << "row " << y;
            EXPECT_EQ(row.find('.', first), row.rfind('#') + 1) << "row " << y;
        }
        EXPECT_EQ(picture.Row(40).find('#'), std::string::npos);
    }
}

TEST_F(RasterCanvasTest, ExtremeCoordinatesNeverWriteOutsideThePicture)
{
    // The picture over a buffer with guard bytes before and after it.
    const int w = 32, h = 24, guard = 256;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(w * h + 2 * guard), 0xA5);
    QImage image(buffer.data() + guard, w, h, w, QImage::Format_Indexed8);
    image.setColorCount(255);
    std::fill(buffer.begin() + guard, buffer.begin() + guard + w * h, 0);
    CRasterCanvas canvas;
    canvas.Attach(&image);
    ASSERT_EQ(image.constBits(), buffer.data() + guard);
    canvas.SetColourIndex(kInk);
    canvas.SetLineWidth(7);
    const int big = INT_MAX, small = INT_MIN;
    const int xs[] = {small, big, big, 0, small, 16, 5};
    const int ys[] = {small, small, big, 12, big, small, big};
    for (int n = 1; n <= 7; ++n) {
        canvas.FillPolygon(n, xs, ys);
        canvas.FillConvexPolygon(n, xs, ys);
        canvas.DrawPolygon(n, xs, ys);
    }
    const int quadX[4] = {small, small, big, big};
    const int quadY[4] = {small, big, big, small};
    canvas.FillImageQuad(quadX, quadY, &image);
    canvas.FillCircle(big, 0, big);
    canvas.DrawCircle(0, big, big);
    canvas.FillRect(small, small, big, big);
    canvas.DrawRect(small, small, big, big);
    canvas.DrawText("ZZZZ", big, big, big, big);
    canvas.DrawLine(small, small, big, big);
    canvas.DrawLine(small, big, big, small);
    for (int i = 0; i < guard; ++i) {
        ASSERT_EQ(buffer[static_cast<std::size_t>(i)], 0xA5) << "before the picture at " << i;
        ASSERT_EQ(buffer[buffer.size() - 1 - static_cast<std::size_t>(i)], 0xA5) << "after the picture";
    }
    int ink = 0;
    for (int i = guard; i < guard + w * h; ++i)
        ink += buffer[static_cast<std::size_t>(i)] == kInk;
    EXPECT_GT(ink, 0) << "the shapes across the picture must show in it";
}

TEST_F(RasterCanvasTest, PaletteGrowsWhileDrawingAndKeepsItsSelectionWhenFull)
{
    EXPECT_EQ(picture.canvas.SetColour(0), 0);
    // An entry of the fixed ramp is found, a new colour takes the first free entry.
    EXPECT_EQ(picture.canvas.SetColour(picture.image.color(9)), 9);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(1, 2, 3)), 22);
    EXPECT_EQ(picture.image.color(22), qRgb(1, 2, 3));
    EXPECT_EQ(picture.canvas.SetColour(qRgb(4, 5, 6)), 23);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(1, 2, 3)), 22);
    for (int i = 24; i < 255; ++i)
        EXPECT_EQ(picture.canvas.SetColour(qRgb(i, 0, 1)), i);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(4, 5, 6)), 23);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(200, 200, 200)), 23) << "full palette keeps the selection";
    EXPECT_EQ(picture.canvas.ColourIndex(), 23);
    // The overlap colour is looked up the same way and leaves the colour alone.
    picture.canvas.SetOverlapColour(qRgb(1, 2, 3));
    EXPECT_EQ(picture.canvas.OverlapColourIndex(), 22);
    EXPECT_EQ(picture.canvas.ColourIndex(), 23);
    // Attach resets colour and overlap colour.
    picture.canvas.Attach(&picture.image);
    EXPECT_EQ(picture.canvas.ColourIndex(), 0);
    EXPECT_EQ(picture.canvas.OverlapColourIndex(), 0);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(4, 5, 6)), 23);
    // A picture made anew (the widget resized) hands its entries out again.
    picture.Make(64, 48);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(4, 5, 6)), 22);
    EXPECT_EQ(picture.canvas.SetColour(qRgb(1, 2, 3)), 23);
    // An entry changed behind the canvas's back is not taken for the old colour.
    picture.image.setColor(22, qRgb(7, 7, 7));
    EXPECT_EQ(picture.canvas.SetColour(qRgb(4, 5, 6)), 24);
}

TEST_F(RasterCanvasTest, PaletteChangeOnASharedPictureDrawsIntoTheCanvasPicture)
{
    // Another holder of the same pixels (the screen's copy) must not see
    // what the canvas draws after a palette change.
    const QImage shared = picture.image;
    picture.canvas.SetColour(qRgb(9, 9, 9));
    picture.canvas.FillRect(0, 0, 4, 4);
    EXPECT_EQ(picture.At(1, 1), 22);
    EXPECT_EQ(shared.constScanLine(1)[1], 0);
}

// A layer is drawn like the picture, its colours go into the picture's
// palette, and laying it over the picture writes its non-zero pixels only.
TEST_F(RasterCanvasTest, LayersAreDrawnAsThePictureAndLaidOverItsNonZeroPixels)
{
    // A width that is no multiple of 8: the last pixels of a row are laid
    // one by one.
    picture.Make(61, 20);
    ASSERT_EQ(picture.canvas.LayerBytes(), static_cast<size_t>(picture.canvas.Stride()) * 20);
    picture.canvas.SetColourIndex(3);
    picture.canvas.FillRect(0, 0, 61, 20);
    std::vector<unsigned char> layer(picture.canvas.LayerBytes(), 0);
    picture.canvas.DrawIntoLayer(layer.data());
    EXPECT_TRUE(picture.canvas.DrawsIntoLayer());
    const unsigned char ink = picture.canvas.SetColour(qRgb(1, 2, 3));
    EXPECT_EQ(picture.image.color(ink), qRgb(1, 2, 3)) << "the picture's palette";
    picture.canvas.FillRect(50, 2, 11, 3);       // reaches the right edge
    picture.canvas.SetOverlapColour(qRgb(4, 5, 6));
    FillConvex({{55, 3}, {55, 7}, {59, 7}, {59, 3}}); // partly over its own ink: the overlap colour
    picture.canvas.ClearOverlapColour();
    picture.canvas.DrawLine(0, 10, 20, 10);
    EXPECT_EQ(picture.Box(3).count, 61 * 20) << "the picture is untouched while the layer is drawn";
    picture.canvas.DrawIntoLayer(nullptr);
    EXPECT_FALSE(picture.canvas.DrawsIntoLayer());
    picture.canvas.DrawLayer(layer.data());

    const unsigned char overlap = static_cast<unsigned char>(picture.image.colorTable().indexOf(qRgb(4, 5, 6)));
    EXPECT_EQ(picture.At(60, 2), ink);
    EXPECT_EQ(picture.At(55, 3), overlap);
    EXPECT_EQ(picture.At(58, 6), ink) << "below the ink the overlap fill wrote its own colour";
    EXPECT_EQ(picture.At(55, 7), 3) << "under empty layer pixels the picture shows";
    EXPECT_EQ(picture.At(49, 2), 3);
    EXPECT_EQ(picture.Box(overlap).count, 4 * 2);
    EXPECT_EQ(picture.Box(ink).count, 11 * 3 - 4 * 2 + 4 * 2 + 21);
    EXPECT_EQ(picture.Box(3).count, 61 * 20 - (11 * 3 + 4 * 2 + 21));

    // Attach leaves the layer: drawing goes to the picture again.
    picture.canvas.DrawIntoLayer(layer.data());
    picture.canvas.Attach(&picture.image);
    EXPECT_FALSE(picture.canvas.DrawsIntoLayer());
    picture.canvas.SetColourIndex(9);
    picture.canvas.FillRect(0, 19, 1, 1);
    EXPECT_EQ(picture.At(0, 19), 9);
}

TEST_F(RasterCanvasTest, PicturesOfAnotherFormatAreNotDrawnInto)
{
    QImage rgb(16, 16, QImage::Format_RGB32);
    rgb.fill(0);
    CRasterCanvas canvas;
    canvas.Attach(&rgb);
    EXPECT_EQ(canvas.Width(), 0);
    EXPECT_EQ(canvas.Height(), 0);
    canvas.SetColourIndex(kInk);
    canvas.FillRect(0, 0, 16, 16);
    canvas.DrawLine(0, 5, 15, 5);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(rgb.pixel(x, y), 0xff000000u);
    canvas.Attach(nullptr);
    canvas.FillRect(0, 0, 16, 16);
}

TEST(ClassifyPolygon, ConvexWindingAndConcaveShapes)
{
    struct SCase
    {
        const char* name;
        std::vector<QPoint> points;
        int expected;
    };
    const std::vector<SCase> cases{
        {"down the left, up the right", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 0},
        {"the other way", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"concave", {{0, 0}, {0, 10}, {10, 10}, {3, 7}, {10, 0}}, 2},
        {"collinear", {{0, 0}, {5, 5}, {10, 10}}, 1},
        {"far coordinates", {{-1000000000, -1000000000}, {-1000000000, 1000000000}, {1000000000, 1000000000}}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> xs, ys;
        for (const QPoint& p : c.points) {
            xs.push_back(p.x());
            ys.push_back(p.y());
        }
        EXPECT_EQ(ClassifyPolygon(static_cast<int>(xs.size()), xs.data(), ys.data()), c.expected);
    }
}

} // namespace
