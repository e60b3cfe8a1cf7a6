// The vehicle icons: fill and outline through a y-flipping transform, the
// winding a transform without the flip gives, the choice of fill for longer
// shapes, shadows, the built-in set and the painter form.

#include "CanvasTestSupport.h"

#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/VectorIcon.h"

#include "TempRoot.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Icons are drawn into indexed pictures and compared pixel by pixel, either with computed indexes
// or with a second picture built from the canvas's own polygon calls. The pictures start out
// filled with this index, which must differ from the outline's index 0 and from the indexes the
// icon colours get. After drawing, asking the same canvas for a colour again gives the index its
// pixels were drawn with. The built-in icons need BuildVectorIconSet first, and the last test
// draws through QPainter into an RGB image instead.
constexpr unsigned char kBackground = 9;

// The corner order matters, because the winding decides whether the square is filled. With y up
// the corners run counter-clockwise; a y-flipping transform keeps that look on the picture, while
// without the flip they run clockwise.
QPolygon Box(int x1, int x2, int y1, int y2)
{
    QPolygon p;
    p << QPoint(x1, y1) << QPoint(x2, y1) << QPoint(x2, y2) << QPoint(x1, y2);
    return p;
}

// An icon point (x, y) lands on (100 + x, 100 - y) with the flip and on (100 + x, 100 + y) without
// it, so positive y points up the picture only when flipped.
CMapTransform At100(bool flip)
{
    CMapTransform t;
    t.Translate(100, 100);
    if (flip)
        t.Scale(1, -1);
    return t;
}

class VectorIconTest : public ::testing::Test
{
protected:
    VectorIconTest() : picture(200, 200)
    {
        picture.canvas.SetColourIndex(kBackground);
        picture.canvas.FillRect(0, 0, 200, 200);
    }

    CTestPicture picture;
};

TEST_F(VectorIconTest, SquareThroughAFlippingTransformIsFilledAndOutlined)
{
    CVectorIcon icon;
    icon.AddColourShape(Box(-5, 5, -5, 5));
    for (bool flip : {true, false}) {
        SCOPED_TRACE(flip ? "y flipped" : "not flipped");
        // The second pass needs a fresh background, or the fill left by the flipped square would
        // hide that the unflipped one gets none.
        picture.canvas.SetColourIndex(kBackground);
        picture.canvas.FillRect(0, 0, 200, 200);
        icon.Draw(picture.canvas, qRgb(128, 0, 0), At100(flip));
        const unsigned char colour = picture.canvas.SetColour(qRgb(128, 0, 0));
        // This also keeps the fill's index apart from 0 and kBackground, so the three expected
        // values can't be mistaken for one another.
        ASSERT_GT(colour, 21);
        for (int y = 90; y < 110; ++y) {
            for (int x = 90; x < 110; ++x) {
                const bool inside = x >= 95 && x <= 105 && y >= 95 && y <= 105;
                const bool outline = inside && (x == 95 || x == 105 || y == 95 || y == 105);
                // The fill covers rows and columns 95..104; the outline in
                // index 0 lies over its first row and column.
                unsigned char expected = kBackground;
                if (outline)
                    expected = 0;
                else if (inside && flip)
                    expected = colour;
                ASSERT_EQ(picture.At(x, y), expected) << x << "," << y;
            }
        }
        // The outline covers row and column 95 of the fill, which leaves 96 to 104 each way, or 81
        // pixels. Without the flip there is an outline but no fill.
        EXPECT_EQ(picture.Box(colour).count, flip ? 9 * 9 : 0);
    }
}

TEST_F(VectorIconTest, LongerColourShapesUseTheGeneralFillAndShadowsTheConvexFill)
{
    BuildVectorIconSet();
    const CVectorIcon& arrow = VectorIcon(4);
    ASSERT_EQ(arrow.ColourShapes().size(), 1);
    const QPolygon& shape = arrow.ColourShapes().front();
    ASSERT_EQ(shape.size(), 7);
    CMapTransform t = At100(true);
    t.Scale(3, 3);
    std::vector<int> xs, ys;
    for (const QPoint& p : shape) {
        int x = 0, y = 0;
        // The reference corners go through the same transform and the same rounding to whole
        // pixels as the icon, so a difference in the pictures comes from the fill or the outline.
        t.Map(static_cast<float>(p.x()), static_cast<float>(p.y()), x, y);
        xs.push_back(x);
        ys.push_back(y);
    }

    // The expected pictures from the canvas's own primitives.
    CTestPicture general(200, 200), convex(200, 200);
    for (CTestPicture* p : {&general, &convex, &picture}) {
        p->canvas.SetColourIndex(kBackground);
        p->canvas.FillRect(0, 0, 200, 200);
    }
    // Nothing is drawn in black here; the request can only affect the canvas's colours, and so the
    // index the blue gets. The rows can match only if both canvases hand out the same index.
    general.canvas.SetColour(qRgb(0, 0, 0));
    general.canvas.SetColour(qRgb(0, 0, 128));
    general.canvas.FillPolygon(7, xs.data(), ys.data());
    general.canvas.SetColourIndex(0);
    general.canvas.DrawPolygon(7, xs.data(), ys.data());
    // The reference has a fill and no outline, so the comparison below also shows that a shadow is
    // drawn without one.
    convex.canvas.SetColour(qRgb(64, 64, 64));
    convex.canvas.FillConvexPolygon(7, xs.data(), ys.data());

    // The colour number is independent of the icon number: icon 4 is drawn here in colour 1, the
    // dark blue used for the reference.
    DrawVectorIcon(4, picture.canvas, 1, t);
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(picture.Row(y), general.Row(y)) << "row " << y;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(picture.At(x, y), general.At(x, y)) << x << "," << y;

    CTestPicture shadow(200, 200);
    shadow.canvas.SetColourIndex(kBackground);
    shadow.canvas.FillRect(0, 0, 200, 200);
    DrawVectorIconShadow(4, shadow.canvas, t);
    const unsigned char grey = shadow.canvas.SetColour(qRgb(64, 64, 64));
    bool differs = false;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(shadow.At(x, y), convex.At(x, y)) << x << "," << y;
            differs |= (shadow.At(x, y) == grey) != (general.At(x, y) != kBackground);
        }
    }
    EXPECT_TRUE(differs) << "the concave arrow must come out differently from the two fills";
}

TEST_F(VectorIconTest, IconZeroThroughTheViewsTransform)
{
    BuildVectorIconSet();
    DrawVectorIcon(0, picture.canvas, 0, At100(true));
    const unsigned char black = picture.canvas.SetColour(qRgb(0, 0, 0));
    const unsigned char red = picture.canvas.SetColour(qRgb(128, 0, 0));
    // The wheels use the index given for black, while outlines use index 0 directly. The hood
    // outline probe can tell them apart only if the two differ.
    ASSERT_NE(black, 0);
    ASSERT_NE(red, black);
    struct SProbe
    {
        int x, y;
        unsigned char expected;
        const char* what;
    };
    // Subtract 100 and turn y round to get icon coordinates: (97, 90) is (-3, 10), on the left
    // edge of the hood box that spans -3 to 3 and 3 to 17, while (100, 90) is (0, 10), inside it.
    const SProbe probes[] = {
        {100, 100, red, "body at the reference point"},
        {100, 90, red, "hood ahead of it (up the picture)"},
        {94, 100, black, "rear wheel left of the body"},
        {106, 100, black, "right rear wheel outline"},
        {96, 84, black, "front wheel"},
        {97, 90, 0, "hood outline"},
        {100, 120, kBackground, "behind the vehicle"},
        {100, 75, kBackground, "ahead of the vehicle"},
    };
    for (const SProbe& p : probes)
        EXPECT_EQ(picture.At(p.x, p.y), p.expected) << p.what;
}

TEST_F(VectorIconTest, LongShapesAreReportedAndStillDrawnWhole)
{
    // The temporary root has to exist before the first shape is added, so that its log receives
    // the report.
    LoggedTempRoot root;
    QPolygon twelve;
    for (int i = 0; i < 12; ++i) {
        // The negative angle makes the points run the opposite way to Box: (30, 0) is followed by
        // (26, -15).
        const double a = -2 * M_PI * i / 12;
        twelve << QPoint(static_cast<int>(std::lround(30 * std::cos(a))), static_cast<int>(std::lround(30 * std::sin(a))));
    }
    CVectorIcon icon;
    icon.AddColourShape(twelve);
    icon.AddBlackShape(Box(-2, 2, -2, 2));
    EXPECT_EQ(icon.ColourShapes().size(), 1);
    EXPECT_NE(root.logText().find("(9) > shape.size()"), std::string::npos) << root.logText();
    QPolygon nine = twelve;
    // Nine points is the shortest length that is reported, as the logged condition wants fewer
    // than 9.
    nine.resize(9);
    // The search for the second report starts at this length; from the beginning it would find the
    // first one again.
    const std::size_t before = root.logText().size();
    icon.AddBlackShape(nine);
    EXPECT_EQ(icon.BlackShapes().size(), 2);
    EXPECT_NE(root.logText().find("(9) > shape.size()", before), std::string::npos);
    icon.AddBlackShape(Box(-1, 1, -1, 1));
    const std::size_t after = root.logText().size();
    icon.AddColourShape(Box(-3, 3, -3, 3));
    EXPECT_EQ(root.logText().size(), after) << "a shape of up to eight points is not reported";

    CVectorIcon only;
    only.AddColourShape(twelve);
    only.Draw(picture.canvas, qRgb(0, 128, 0), At100(true));
    const unsigned char green = picture.canvas.SetColour(qRgb(0, 128, 0));
    std::vector<int> xs, ys;
    for (const QPoint& p : twelve) {
        int x = 0, y = 0;
        At100(true).Map(static_cast<float>(p.x()), static_cast<float>(p.y()), x, y);
        xs.push_back(x);
        ys.push_back(y);
    }
    CTestPicture expected(200, 200);
    expected.canvas.SetColourIndex(kBackground);
    expected.canvas.FillRect(0, 0, 200, 200);
    // The index comes from the drawn picture and is set directly, so this canvas need not give out
    // a colour of its own for the rows to match.
    expected.canvas.SetColourIndex(green);
    expected.canvas.FillPolygon(12, xs.data(), ys.data());
    expected.canvas.SetColourIndex(0);
    expected.canvas.DrawPolygon(12, xs.data(), ys.data());
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(picture.Row(y), expected.Row(y)) << "row " << y;
    // A regular twelve-sided shape of radius 30 covers 3 * 30 * 30 = 2700 pixels. The limit leaves
    // room for those the outline takes, yet fails if part of the fill is missing.
    EXPECT_GT(picture.Box(green).count, 2500);
}

TEST(VectorIconSet, FiveIconsBuiltOnceWithTheirColours)
{
    BuildVectorIconSet();
    // The second call must change nothing: if it added the shapes again, the counts below would
    // double.
    BuildVectorIconSet();
    const int colourShapes[kVectorIconCount] = {2, 4, 2, 2, 1};
    const int blackShapes[kVectorIconCount] = {4, 4, 4, 4, 0};
    for (int i = 0; i < kVectorIconCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VectorIcon(i).ColourShapes().size(), colourShapes[i]);
        EXPECT_EQ(VectorIcon(i).BlackShapes().size(), blackShapes[i]);
        for (const QPolygon& shape : VectorIcon(i).ColourShapes() + VectorIcon(i).BlackShapes())
            EXPECT_LE(shape.size(), CVectorIcon::kMaxShapePoints);
    }
    // Rectangles run (x1, y1), (x2, y1), (x2, y2), (x1, y2).
    EXPECT_EQ(VectorIcon(0).ColourShapes()[1], Box(-3, 3, 3, 17));
    EXPECT_EQ(VectorIcon(2).ColourShapes()[0], Box(-8, 8, -33, 1));
    EXPECT_EQ(VectorIcon(3).BlackShapes()[3], Box(8, 14, -30, -22));

    const QRgb colours[kVectorIconCount] = {qRgb(128, 0, 0), qRgb(0, 0, 128), qRgb(0, 128, 0), qRgb(255, 255, 0),
                                            qRgb(255, 255, 255)};
    for (int i = 0; i < kVectorIconCount; ++i)
        EXPECT_EQ(VectorIconColour(i), colours[i]);
    // The stored preferences allow 0..5: out of range indexes are held in range.
    EXPECT_EQ(&VectorIcon(5), &VectorIcon(4));
    // Comparing addresses shows that the very same icon is returned, not an equal copy. Below the
    // range the index is held at 0, above it at 4.
    EXPECT_EQ(&VectorIcon(-1), &VectorIcon(0));
    EXPECT_EQ(VectorIconColour(5), VectorIconColour(4));
    EXPECT_EQ(VectorIconColour(-3), VectorIconColour(0));
}

TEST(VectorIconSet, PainterDrawsColourShapesOverBlackOnes)
{
    BuildVectorIconSet();
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(32, 32);
        // The painter has no y flip, so the front of the vehicle points down the picture: the
        // front wheel probe (28, 48) is icon point (-4, 16), the same point that lies at (96, 84)
        // in the flipped view. The inner block ends the painter before the image is read.
        DrawVectorIcon(0, painter, 2);
    }
    EXPECT_EQ(image.pixel(32, 32), qRgb(0, 128, 0)) << "body";
    EXPECT_EQ(image.pixel(33, 33), qRgb(0, 128, 0)) << "body over the rear wheels";
    EXPECT_EQ(image.pixel(28, 48), qRgb(0, 0, 0)) << "front wheel";
    EXPECT_EQ(image.pixel(37, 36), qRgb(0, 0, 0)) << "rear wheel beside the body";
    EXPECT_EQ(image.pixel(32, 10), qRgb(255, 255, 255)) << "outside";
}

} // namespace
