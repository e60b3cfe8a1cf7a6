// The north arrow over the top-down map: which way it points in either
// orientation (sampled pixels), where its box sits, what a touch does.
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/Preferences/PreferencesEntry.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace GuiHarness;

namespace {

const double kPi = 3.14159265358979323846;
const int kLeft = 312;
const int kTop = 104;

bool IsBlack(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

// Where north lies on the map picture, as a unit step in screen pixels
// (y down), taken from the transform the top-down view draws with.
QPoint NorthOnPicture(bool northUp, double heading)
{
    const CMapTransform t = CMapTransform::TopDown(640, 480, 1.0f, northUp, heading, 0.0, 0.0);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    t.WorldToScreen(0.0, 0.0, x0, y0);
    t.WorldToScreen(0.0, 100.0, x1, y1);
    const auto unit = [](int d) { return d > 50 ? 1 : (d < -50 ? -1 : 0); };
    return QPoint(unit(x1 - x0), unit(y1 - y0));
}

class NorthArrowTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        widget = std::make_unique<CMapWidget>(nullptr);
        widget->resize(640, 480);
        view = std::make_unique<CMapView2D>(nullptr, widget.get());
        CDrawThread::Instance()->Start();
    }
    void TearDown() override
    {
        CDrawThread::Instance()->Stop();
        view.reset();
        widget.reset();
        GuiTest::TearDown();
    }
    // The item drawn alone on white.
    static QImage Draw(CNorthArrowOverlay& arrow)
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        arrow.draw(&painter);
        painter.end();
        return image;
    }
    CPreferences preferences;
    std::unique_ptr<CMapWidget> widget;
    std::unique_ptr<CMapView2D> view;
};

TEST_F(NorthArrowTest, PointsToNorthOfThePictureInBothOrientations)
{
    struct Case
    {
        bool northUp;
        double headingDegrees;
        QPoint tip; // the arrow's tip relative to its centre
    };
    // Heading-up: east ahead puts north on the left, south ahead at the
    // bottom, west ahead on the right.
    const Case cases[] = {
        {true, 0.0, {0, -8}},  {true, 90.0, {0, -8}},  {true, 180.0, {0, -8}},  {true, 270.0, {0, -8}},
        {false, 0.0, {0, -8}}, {false, 90.0, {-8, 0}}, {false, 180.0, {0, 8}}, {false, 270.0, {8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.northUp ? "north-up" : "heading-up") << " at " << c.headingDegrees);
        const double heading = c.headingDegrees * kPi / 180.0;
        CMapView2D source(nullptr, nullptr);
        source.SetNorthUp(c.northUp);
        source.SetHeadings(heading, heading);
        CNorthArrowOverlay arrow(nullptr, &source);
        arrow.SetPosition(kLeft, kTop);
        const QPoint centre = arrow.Centre();
        EXPECT_EQ(centre, QPoint(kLeft + 16, kTop + 12));
        EXPECT_EQ(arrow.ShapePoint(3, arrow.Angle()) - centre, c.tip);

        // The tip's side of the centre is filled, the notch's side and the
        // sides next to the tip are not; the way it points is north on the
        // map picture.
        const QPoint dir = NorthOnPicture(c.northUp, heading);
        ASSERT_EQ(std::abs(dir.x()) + std::abs(dir.y()), 1);
        const QPoint side(dir.y(), -dir.x());
        const QImage image = Draw(arrow);
        EXPECT_TRUE(IsBlack(image.pixel(centre + 3 * dir)));
        EXPECT_FALSE(IsBlack(image.pixel(centre - 5 * dir)));
        EXPECT_FALSE(IsBlack(image.pixel(centre + 3 * dir + 4 * side)));
        EXPECT_FALSE(IsBlack(image.pixel(centre + 3 * dir - 4 * side)));
    }
}

TEST_F(NorthArrowTest, AQuarterTurnPutsTheTipToTheRightOfTheCentre)
{
    CNorthArrowOverlay arrow(nullptr, nullptr);
    arrow.SetPosition(kLeft, kTop);
    struct Case
    {
        float angle;
        QPoint tip;
    };
    const Case cases[] = {{0.0f, {0, -8}}, {static_cast<float>(kPi / 2.0), {8, 0}},
                          {static_cast<float>(kPi), {0, 8}}, {static_cast<float>(-kPi / 2.0), {-8, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(arrow.ShapePoint(3, c.angle) - arrow.Centre(), c.tip);
    }
}

TEST_F(NorthArrowTest, BoxLetterPlainAndDisabledDrawing)
{
    CNorthArrowOverlay arrow(nullptr, view.get());
    arrow.SetPosition(kLeft, kTop);
    const auto countIn = [](const QImage& image, QRect r, QRgb colour) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    const QRect letter(kLeft + 32, kTop + 2, 32, 20);
    const QRect boxInside(kLeft + 1, kTop + 1, 62, 22);

    QImage image = Draw(arrow);
    // Black frame, yellow dotted inside, a black letter in the right half.
    EXPECT_TRUE(IsBlack(image.pixel(kLeft, kTop + 12)));
    EXPECT_TRUE(IsBlack(image.pixel(kLeft + 64, kTop + 12)));
    EXPECT_TRUE(IsBlack(image.pixel(kLeft + 30, kTop)));
    EXPECT_GT(countIn(image, boxInside, qRgb(255, 255, 0)), 200);
    EXPECT_GT(countIn(image, boxInside, qRgb(255, 255, 255)), 200);
    int letterInk = 0;
    for (int y = letter.top(); y <= letter.bottom(); ++y)
        for (int x = letter.left(); x <= letter.right(); ++x)
            letterInk += IsBlack(image.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(letterInk, 15);

    // Plain: the arrow and the letter, no box.
    arrow.SetPlain(true);
    image = Draw(arrow);
    EXPECT_FALSE(IsBlack(image.pixel(kLeft, kTop + 12)));
    EXPECT_EQ(countIn(image, boxInside, qRgb(255, 255, 0)), 0);
    EXPECT_TRUE(IsBlack(image.pixel(arrow.Centre() + QPoint(0, -3))));

    // Disabled: nothing at all.
    arrow.SetPlain(false);
    arrow.setEnabled(false);
    image = Draw(arrow);
    EXPECT_EQ(countIn(image, QRect(kLeft - 2, kTop - 2, 70, 30), qRgb(255, 255, 255)), 70 * 30);
}

TEST_F(NorthArrowTest, StartsNearTheRightEdgeOfItsWidgetOrAtTheFixedPlace)
{
    CNorthArrowOverlay loose(nullptr, nullptr);
    EXPECT_EQ(QPoint(loose.X(), loose.Y()), QPoint(280, 104));
    widget->resize(500, 300);
    CNorthArrowOverlay placed(widget.get(), view.get());
    EXPECT_EQ(QPoint(placed.X(), placed.Y()), QPoint(420, 104));
    EXPECT_EQ(widget->Items().back(), &placed);
    // No source: it points up and a touch changes nothing.
    EXPECT_EQ(loose.ShapePoint(3, loose.Angle()), loose.Centre() + QPoint(0, -8));
    loose.clicked();
}

TEST_F(NorthArrowTest, TouchInsideTheBoxTogglesTheOrientationAndOutsideDoesNot)
{
    CNorthArrowOverlay arrow(widget.get(), view.get());
    arrow.SetPosition(kLeft, kTop);
    ShowFrameless(widget.get());
    view->SetNorthUp(false);
    struct Case
    {
        QPoint at;
        bool toggles;
    };
    const Case cases[] = {
        {{kLeft, kTop}, true},           {{kLeft + 63, kTop + 23}, true},
        {{kLeft - 1, kTop + 10}, false}, {{kLeft + 64, kTop + 10}, false},
        {{kLeft + 10, kTop - 1}, false}, {{kLeft + 10, kTop + 24}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << ", " << c.at.y());
        EXPECT_EQ(arrow.hitTest(c.at.x(), c.at.y()), c.toggles);
        const bool before = view->IsNorthUp();
        // Delivered through the widget's own press handling.
        Click(widget.get(), c.at);
        EXPECT_EQ(view->IsNorthUp(), c.toggles ? !before : before);
        EXPECT_EQ(static_cast<bool>(preferences.m_isNorthUp.Get()), view->IsNorthUp());
    }
    // Plain: touches pass through.
    arrow.SetPlain(true);
    EXPECT_FALSE(arrow.hitTest(kLeft + 10, kTop + 10));
}

} // namespace
