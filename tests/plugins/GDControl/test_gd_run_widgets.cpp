// The levelling engage button and grade indicator, drawn offscreen: the
// button's picture for each state and its caption's one-pixel shift while
// on; the indicator's green bar within the tolerance and red chevrons or
// arrows beyond it, at either placement.

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/GUI/Pictures.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/GDControl/GDGradeIndicator.h"

#include <QImage>
#include <QPainter>

using namespace GuiHarness;

namespace {

const QStringList kPictures = {"engage_green.png", "engage_gray.png", "engage_orange.png", "engage_red.png"};

class GDEngageButtonTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures(kPictures));
    }
    TempRoot root;
};

// The bounding box of the caption's black pixels.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 8)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(GDEngageButtonTest, EachStateDrawsItsPictureAndADisabledButtonIsRed)
{
    CGDEngageButton button(nullptr, "engage");
    button.setGeometry(0, 0, 64, 64);
    struct Case {
        int state;
        bool enabled;
        const char* picture;
        bool on;
    };
    const Case cases[] = {{0, true, "engage_gray.png", false},  {1, true, "engage_green.png", true},
                          {2, true, "engage_orange.png", true}, {5, true, "engage_orange.png", false},
                          {1, false, "engage_red.png", true},   {0, false, "engage_red.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.enabled);
        button.SetButtonState(c.state);
        button.setEnabled(c.enabled);
        EXPECT_EQ(c.state, button.GetButtonState());
        EXPECT_EQ(c.on, button.isChecked());
        // The rims of the four pictures differ: the corners tell which was drawn.
        EXPECT_EQ(PicturePixel(c.picture, QPoint(4, 4)), PixelAt(&button, QPoint(4, 4)));
        EXPECT_EQ(PicturePixel(c.picture, QPoint(59, 59)), PixelAt(&button, QPoint(59, 59)));
    }
}

TEST_F(GDEngageButtonTest, AnEqualStateChangesNothingAndThePressedCaptionShiftsOnePixel)
{
    CGDEngageButton button(nullptr, "engage");
    button.setGeometry(0, 0, 64, 64);
    button.setText("AUTO");
    const QRect off = InkBox(Grab(&button));
    ASSERT_TRUE(off.isValid());
    button.SetButtonState(2);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(1, button.RepaintRequests());
    button.SetButtonState(2);
    EXPECT_EQ(1, button.RepaintRequests());
    const QRect on = InkBox(Grab(&button));
    EXPECT_EQ(off.translated(1, 1), on);
    button.SetButtonState(0);
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(off, InkBox(Grab(&button)));
}

class GradeIndicatorTest : public GuiTest
{
protected:
    // The indicator drawn on white at its placement.
    QImage Draw(CGDGradeIndicator& indicator)
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        indicator.draw(&painter);
        return image;
    }
    static QRgb At(const QImage& image, QPoint centre, int dx, int dy)
    {
        return image.pixel(centre.x() + dx, centre.y() + dy);
    }
};

TEST_F(GradeIndicatorTest, BarAndChevronsFollowTheErrorAgainstTheTolerance)
{
    CGDGradeIndicator indicator(nullptr, true);
    indicator.SetTolerance(0.1);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    struct Case {
        double error;
        QRgb bar;
        QRgb upper;      // inside the small down chevron
        QRgb upperLarge; // inside the large arrow only
        QRgb lower;
        QRgb lowerLarge;
    };
    const Case cases[] = {
        {CGDGradeIndicator::kUnset, white, white, white, white, white},
        {0.0, green, white, white, white, white},
        {0.1, green, white, white, white, white},
        {-0.1, green, white, white, white, white},
        {0.15, white, red, white, white, white},
        {0.25, white, red, red, white, white},
        {-0.15, white, white, white, red, white},
        {-0.2, white, white, white, red, white},
        {-0.21, white, white, white, red, red},
    };
    const QPoint centre = indicator.Centre();
    EXPECT_EQ(QPoint(336, 264), centre);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        indicator.SetHeightError(c.error);
        const QImage image = Draw(indicator);
        EXPECT_EQ(c.bar, At(image, centre, 20, 0));
        // Upper arrow origin at (0, -32): the small chevron holds (24, -32);
        // only the large arrow holds (24, -52).
        EXPECT_EQ(c.upper, At(image, centre, 24, -32));
        EXPECT_EQ(c.upperLarge, At(image, centre, 24, -52));
        EXPECT_EQ(c.lower, At(image, centre, 24, 32));
        EXPECT_EQ(c.lowerLarge, At(image, centre, 24, 52));
        // The outline is always there.
        EXPECT_EQ(qRgb(0, 0, 0), At(image, centre, -48, 0));
    }
}

TEST_F(GradeIndicatorTest, TheLeftPlacementDrawsAtFiftySixAndTheControllerGivesTheError)
{
    CGDGradeIndicator indicator(nullptr, false);
    EXPECT_EQ(QPoint(56, 264), indicator.Centre());
    EXPECT_EQ(0.0, indicator.GetHeightError());
    const QImage image = Draw(indicator);
    EXPECT_EQ(qRgb(0, 255, 0), image.pixel(56 + 20, 264));
    EXPECT_EQ(qRgb(255, 255, 255), image.pixel(336 + 20, 264));
    // A controller without fixes has no height error: all outlined.
    CGDController controller;
    indicator.SetController(&controller);
    indicator.Update();
    EXPECT_EQ(CGDGradeIndicator::kUnset, indicator.GetHeightError());
    EXPECT_EQ(qRgb(255, 255, 255), Draw(indicator).pixel(56 + 20, 264));
}

} // namespace
