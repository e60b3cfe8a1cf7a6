// The implement's top view: the scale, the bar and sections, the lead lines
// of one-by-one section control, the antenna dimensions, the tractor
// picture, and implements without a width or rows.
#include "core/GUI/Panels/VehicleConfigDisplay.h"

#include "core/GUI/Pictures.h"
#include "core/Operations/Implement.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace GuiHarness;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kYellow = qRgb(255, 255, 64);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGround = qRgb(153, 204, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// The widget is 624 x 232: its origin (the hitch) at (312, 180).
const int kOriginX = 312;
const int kOriginY = 180;

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

int Count(const QImage& image, const QRect& rect, QRgb colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (At(image, x, y) == colour)
                ++n;
    return n;
}

// Dimensions drawn on white with the origin at (200, 150).
QImage Dimension(bool vertical, int span)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    painter.translate(200, 150);
    if (vertical)
        CVehicleConfigDisplay::DrawVerticalDimension(painter, 0, span, 0, -128, -64);
    else
        CVehicleConfigDisplay::DrawHorizontalDimension(painter, 0, span, 0, -128, -64);
    return image;
}

TEST(TopViewDimensions, LongSpansGetArrowsShortOnesADashedLine)
{
    // 40 pixels: the dimension line 128 pixels to the left, both arrows.
    QImage image = Dimension(true, 40);
    EXPECT_EQ(Count(image, QRect(72, 158, 1, 24), kRed), 24);
    for (int y : {154, 186}) {
        EXPECT_EQ(At(image, 70, y), kRed) << y;
        EXPECT_EQ(At(image, 74, y), kRed) << y;
    }
    EXPECT_GT(Count(image, QRect(80, 150, 110, 1), kRed), 40);  // the first extension line, dashed
    EXPECT_LT(Count(image, QRect(80, 150, 110, 1), kRed), 110);
    EXPECT_GT(Count(image, QRect(74, 190, 60, 1), kRed), 20);    // the second, from x -64
    EXPECT_EQ(Count(image, QRect(140, 190, 60, 1), kRed), 0);
    EXPECT_EQ(Count(image, QRect(200, 151, 1, 40), kRed), 0);

    // 5 pixels: only a dashed line at x 0, no dimension line or arrows.
    image = Dimension(true, 5);
    EXPECT_EQ(Count(image, QRect(72, 151, 1, 4), kRed), 0);
    EXPECT_EQ(Count(image, QRect(66, 156, 12, 12), kRed), 0);
    EXPECT_GT(Count(image, QRect(200, 150, 1, 6), kRed), 0);

    // Horizontal, 40 pixels: the line 128 pixels up with both arrows.
    image = Dimension(false, 40);
    EXPECT_EQ(Count(image, QRect(210, 22, 20, 1), kRed), 20);
    EXPECT_EQ(At(image, 204, 20), kRed);
    EXPECT_EQ(At(image, 236, 24), kRed);
    // Horizontal, 5 pixels: the arrows point in from outside.
    image = Dimension(false, 5);
    EXPECT_EQ(At(image, 194, 22), kRed);
    EXPECT_EQ(At(image, 211, 22), kRed);
    EXPECT_EQ(Count(image, QRect(201, 22, 3, 1), kRed), 0);

    // Nothing for no span.
    EXPECT_EQ(Count(Dimension(true, 0), QRect(0, 0, 400, 300), kRed), 0);
    EXPECT_EQ(Count(Dimension(false, 0), QRect(0, 0, 400, 300), kRed), 0);
}

TEST(TopViewScale, WidthSpans180Pixels)
{
    struct Case
    {
        double metres;
        double width;
        int pixels;
    };
    const Case cases[] = {{10.0, 10.0, 180},
                          {2.0, 9.0, 40},
                          {0.25, 9.0, 5},
                          {-3.0, 12.0, -45},
                          {1.0, 0.0, 0},
                          {1.0, -4.0, 0},
                          {1.0, std::numeric_limits<double>::quiet_NaN(), 0},
                          {1e300, 1.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CVehicleConfigDisplay::ToPixels(c.metres, c.width), c.pixels) << c.metres << " of " << c.width;
}

class TopViewTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        implement.setWidth(9.0);
        implement.setRows(4);
        implement.setSectionCount(4);
        implement.setApplicationWidth(9.0);
        CVehicleConfigDisplay::SetSectionQuery([this] { return sectionsShown; });
    }
    void TearDown() override
    {
        CVehicleConfigDisplay::SetSectionQuery(nullptr);
        GuiTest::TearDown();
    }
    QImage Draw()
    {
        if (!view) {
            view = std::make_unique<CVehicleConfigDisplay>();
            view->resize(624, 232);
            view->SetImplement(&implement);
            ShowFrameless(view.get());
        }
        view->update();
        return Grab(view.get());
    }
    // The point of the view at implement coordinates (pixels from the hitch).
    static QPoint P(int x, int y) { return QPoint(kOriginX + x, kOriginY + y); }
    // A lead line starts just below the bar, at x.
    static bool LeadAt(const QImage& image, int x)
    {
        return Count(image, QRect(P(x - 1, 15), QSize(3, 1)), kRed) > 0;
    }

    TempRoot root; // no pictures: the tractor is left out unless written
    CImplement implement;
    bool sectionsShown = false;
    std::unique_ptr<CVehicleConfigDisplay> view;
};

TEST_F(TopViewTest, BarFrameAndGround)
{
    QImage image = Draw();
    EXPECT_EQ(view->objectName(), "vehicleConfigDisplay");
    EXPECT_EQ(At(image, 5, 5), kGround);
    EXPECT_EQ(At(image, 0, 100), kBlack);
    EXPECT_EQ(At(image, 623, 100), kBlack);
    // The full application width: the bar from -90 to 90 under the frame.
    EXPECT_EQ(At(image, P(-88, 12).x(), P(-88, 12).y()), kYellow);
    EXPECT_EQ(At(image, P(88, 12).x(), P(88, 12).y()), kYellow);
    EXPECT_EQ(At(image, P(60, 0).x(), P(60, 0).y()), kBlue);
    EXPECT_NE(At(image, P(-93, 12).x(), P(-93, 12).y()), kYellow);
    EXPECT_NE(At(image, P(93, 12).x(), P(93, 12).y()), kYellow);

    // Half the width: -45 to 45.
    implement.setApplicationWidth(4.5);
    image = Draw();
    EXPECT_EQ(At(image, P(-43, 12).x(), P(-43, 12).y()), kYellow);
    EXPECT_NE(At(image, P(-50, 12).x(), P(-50, 12).y()), kYellow);
    EXPECT_NE(At(image, P(60, 12).x(), P(60, 12).y()), kYellow);
}

TEST_F(TopViewTest, AntennaOffsetsAndTheTractor)
{
    implement.setAntennaFrontBackOffset(2.0); // 40 pixels
    implement.setAntennaLeftRightOffset(-1.0); // 20 pixels to the right
    QImage image = Draw();
    EXPECT_EQ(Count(image, QRect(P(-128, 18), QSize(1, 14)), kRed), 14);
    EXPECT_EQ(Count(image, QRect(P(2, -128), QSize(14, 1)), kRed), 14);

    implement.setAntennaFrontBackOffset(0.25); // 5 pixels
    image = Draw();
    EXPECT_EQ(Count(image, QRect(P(-128, 1), QSize(1, 4)), kRed), 0);
    EXPECT_GT(Count(image, QRect(P(0, 0), QSize(1, 5)), kRed), 0);

    // The tractor's picture centred on the antenna.
    const QColor colour(20, 110, 60); // a stand-in of one colour, to count its pixels
    WritePicture(QString::fromStdString(root.path(std::string(Pictures::kImageFolder) + "/tractor_top.png")),
                 QSize(20, 30), colour);
    view.reset();
    implement.setAntennaFrontBackOffset(0.5); // 10 pixels
    image = Draw();
    EXPECT_EQ(image.pixelColor(P(20, 10)), colour);
    EXPECT_EQ(image.pixelColor(P(20 - 9, 10 + 14)), colour);
    EXPECT_NE(image.pixelColor(P(20 - 12, 10)), colour);
    EXPECT_NE(image.pixelColor(P(20, 10 + 17)), colour);
}

TEST_F(TopViewTest, SectionsAndLeadLines)
{
    // Without one-by-one section control: no boundaries.
    QImage image = Draw();
    EXPECT_EQ(At(image, P(-45, 12).x(), P(-45, 12).y()), kYellow);

    sectionsShown = true;
    image = Draw();
    for (int x : {-45, 0, 45})
        EXPECT_EQ(At(image, P(x, 12).x(), P(x, 12).y()), kBlack) << x;
    // Four sections: a lead line below each boundary and from both ends.
    for (int x : {-45, 0, 45, -90, 90})
        EXPECT_TRUE(LeadAt(image, x)) << x;

    // 16 sections labelled right: lead lines from boundaries 7 to 14 only,
    // and the right end's.
    implement.setSectionCount(16);
    implement.setApplicationWidth(9.0);
    image = Draw();
    auto boundary = [](int i) { return static_cast<int>(18.0 * (-5.0 + (i + 1) * 0.5625 * 10.0 / 9.0)); };
    for (int i = 0; i <= 14; ++i)
        EXPECT_EQ(LeadAt(image, boundary(i)), i >= 7) << i;
    EXPECT_TRUE(LeadAt(image, 90));
    EXPECT_FALSE(LeadAt(image, -90));
    // Labelled left: boundaries 0 to 7 and the left end.
    view->SetRightHalf(true);
    image = Draw();
    for (int i = 0; i <= 14; ++i)
        EXPECT_EQ(LeadAt(image, boundary(i)), i <= 7) << i;
    EXPECT_TRUE(LeadAt(image, -90));
    EXPECT_FALSE(LeadAt(image, 90));
}

TEST_F(TopViewTest, LeadLinesGoToThePageOfFieldsShown)
{
    sectionsShown = true;
    implement.setSectionCount(16);
    implement.setApplicationWidth(9.0);
    auto boundary = [](int i) { return static_cast<int>(18.0 * (-5.0 + (i + 1) * 0.5625 * 10.0 / 9.0)); };
    struct Case
    {
        int first;
        int count;
        bool leftEnd;
        bool rightEnd;
    };
    // The three pages of 16 sections, and a page of all of them.
    const Case cases[] = {{0, 6, true, false}, {6, 5, false, false}, {11, 5, false, true}, {0, 16, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.count);
        Draw();
        view->SetSectionPage(c.first, c.count);
        const QImage image = Draw();
        // From the boundary before the page's first section to the one after
        // its last; a shallow lead line passes over its next neighbours'
        // starts, so those further away show that the others have none.
        for (int i = 0; i <= 14; ++i) {
            const int last = c.first + c.count - 1;
            if (i >= c.first - 1 && i <= last) {
                EXPECT_TRUE(LeadAt(image, boundary(i))) << i;
            } else if (i < c.first - 2 || i > last + 1) {
                EXPECT_FALSE(LeadAt(image, boundary(i))) << i;
            }
        }
        EXPECT_EQ(LeadAt(image, -90), c.leftEnd);
        EXPECT_EQ(LeadAt(image, 90), c.rightEnd);
    }
}

TEST_F(TopViewTest, ImplementsWithoutWidthOrRowsAreRefused)
{
    struct Case
    {
        const char* name;
        double width;
        int rows;
        bool bar;
        bool rowLines;
    };
    const Case cases[] = {
        {"width 0", 0.0, 4, false, false},
        {"negative width", -3.0, 4, false, false},
        {"no rows", 9.0, 0, true, false},
        {"width 0 and no rows", 0.0, 0, false, false},
        {"many rows", 9.0, 100000000, true, true},
        {"four rows", 9.0, 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        implement.setWidth(c.width);
        implement.setRows(c.rows);
        implement.setApplicationWidth(9.0);
        QElapsedTimer clock;
        clock.start();
        const QImage image = Draw();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(Count(image, image.rect(), kYellow) > 0, c.bar);
        EXPECT_EQ(Count(image, QRect(0, 0, 624, 60), qRgb(102, 51, 0)) > 0, c.rowLines);
        EXPECT_EQ(At(image, 5, 5), kGround);
        EXPECT_EQ(At(image, 0, 0), kBlack);
    }
}

} // namespace
