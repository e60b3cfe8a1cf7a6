// The scale bar over a top-down map and the section status bar: the
// lengths chosen for a scale, where the bar and its ticks are drawn, and
// the section shapes coloured by state.
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/ScaleBarOverlay.h"
#include "core/GUI/Map/SectionStatusBar.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionStatusEvent.h"

#include "GuiHarness.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace GuiHarness;

namespace {

const QColor kOn(0, 255, 64);
const QColor kOff(255, 0, 0);
const QColor kOther(192, 192, 192);

bool IsDark(QColor c)
{
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

} // namespace

// The usual lengths from 100 m and 200 ft up; where the usual length would
// run out of the map (room: the pixels it has), the longest shorter one
// that fits (a 580 pixel wide map at 9.95 pixels a metre, whose usual
// "100 m" bar would be 995 pixels long, shows "50 m").
TEST(ScaleBarTest, LengthsForAScale)
{
    const int any = INT_MAX;
    const struct
    {
        float scale;
        int room;
        const char* metric;
        int metricPixels;
        const char* imperial;
        int imperialPixels;
    } cases[] = {
        {4.0f, any, "100 m", 400, "200 ft", 244},
        {0.1f, any, "500 m", 50, "2000 ft", 61},
        {0.001f, any, "20 km", 20, "10 mi", 16},
        {0.32f, any, "100 m", 32, "500 ft", 49},
        {0.01f, any, "5 km", 50, "2 mi", 32},
        {9.95f, 564, "50 m", 498, "100 ft", 303},
        {9.95f, 2000, "100 m", 995, "200 ft", 607},
        {10.0f, 184, "10 m", 100, "50 ft", 152},
        {4.0f, 564, "100 m", 400, "200 ft", 244},
        {40.0f, 64, "1 m", 40, "5 ft", 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " px/m in " << c.room << " px");
        const CScaleBarOverlay::SChoice choice =
            c.room == any ? CScaleBarOverlay::Choose(c.scale) : CScaleBarOverlay::Choose(c.scale, c.room);
        EXPECT_EQ(CScaleBarOverlay::MetricLabel(choice.metricIndex), c.metric);
        EXPECT_EQ(choice.metricPixels, c.metricPixels);
        EXPECT_EQ(CScaleBarOverlay::ImperialLabel(choice.imperialIndex), c.imperial);
        EXPECT_EQ(choice.imperialPixels, c.imperialPixels);
    }
}

class ScaleBarDrawTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        widget = std::make_unique<CMapWidget>(nullptr);
        view = std::make_unique<CMapView2D>(nullptr, widget.get());
        bar = new CScaleBarOverlay(widget.get(), view.get()); // the widget's item
    }
    void TearDown() override
    {
        view.reset();
        widget.reset();
        GuiTest::TearDown();
    }
    // The bar of a map of the size at the scale, drawn on white.
    QImage Draw(QSize size, float scale)
    {
        widget->resize(size);
        view->SetScale(scale);
        QPixmap picture(size);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        bar->draw(&painter);
        painter.end();
        return picture.toImage();
    }

    std::unique_ptr<CMapWidget> widget;
    std::unique_ptr<CMapView2D> view;
    CScaleBarOverlay* bar = nullptr;
};

TEST_F(ScaleBarDrawTest, BarAndTicksInTheBottomLeftCorner)
{
    ASSERT_EQ(widget->Items().size(), 1);
    EXPECT_FALSE(bar->hitTest(10, 84)) << "the bar takes no presses";
    const QImage image = Draw(QSize(500, 100), 4.0f);
    const int y = 100 - 16;
    auto at = [&](int x, int yy) { return QColor(image.pixel(x, yy)); };
    EXPECT_TRUE(IsDark(at(8, y - 7))) << "the end mark";
    EXPECT_TRUE(IsDark(at(8, y + 7)));
    EXPECT_TRUE(IsDark(at(300, y))) << "the line to the longer length";
    EXPECT_FALSE(IsDark(at(420, y)));
    EXPECT_TRUE(IsDark(at(408, y - 5))) << "the metric tick at 400 pixels, upward";
    EXPECT_FALSE(IsDark(at(408, y + 5)));
    EXPECT_TRUE(IsDark(at(8 + 244, y + 5))) << "the imperial tick at 244 pixels, downward";
    EXPECT_FALSE(IsDark(at(8 + 244, y - 5)));
    int labelPixels = 0;
    for (int yy = y - 13; yy < y - 1; ++yy) {
        for (int x = 10; x < 42; ++x)
            labelPixels += IsDark(at(x, yy)) ? 1 : 0;
    }
    EXPECT_GT(labelPixels, 5) << "the metric label above the line";
}

// The summary's 580 pixel wide map at 9.95 pixels a metre: "50 m" and
// "100 ft", each ending at its mark inside the picture.
TEST_F(ScaleBarDrawTest, OnASmallMapTheBarEndsAtItsMarksInsideThePicture)
{
    const QImage image = Draw(QSize(580, 520), 9.95f);
    const int y = 520 - 16;
    auto at = [&](int x, int yy) { return QColor(image.pixel(x, yy)); };
    EXPECT_TRUE(IsDark(at(8 + 498, y - 5))) << "the metric mark at 498 pixels";
    EXPECT_TRUE(IsDark(at(8 + 303, y + 5))) << "the imperial mark at 303 pixels";
    EXPECT_TRUE(IsDark(at(8 + 497, y)));
    EXPECT_FALSE(IsDark(at(8 + 500, y))) << "the line ends at the longer mark";
    EXPECT_FALSE(IsDark(at(579, y)));
}

class SectionBarTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        implement.setSectionCount(4);
        const double widths[] = {1.0, 2.0, 1.0, 2.0};
        for (int i = 0; i < 4; ++i)
            implement.setSectionWidth(i, widths[i]);
        bar.resize(320, 24);
        bar.SetImplement(&implement);
    }
    QColor At(int x, int y)
    {
        ShowFrameless(&bar);
        return PixelAt(&bar, QPoint(x, y));
    }
    CImplement implement;
    CSectionStatusBar bar{nullptr};
};

TEST_F(SectionBarTest, AnInactiveBarIsAllRed)
{
    for (int i = 0; i < 4; ++i)
        bar.SetSectionState(i, i % 2 == 0 ? 1 : 3, false);
    // Section centres without fences: 52 pixels a metre from x = 4.
    for (int x : {30, 108, 186, 264})
        EXPECT_EQ(At(x, 16), kOff) << x;
}

TEST_F(SectionBarTest, AnActiveBarColoursEachSectionByItsState)
{
    bar.SetActive(true);
    CSectionStatusEvent event(0b0001, 0b1011, nullptr, &implement);
    bar.SetSectionStates(event);
    EXPECT_EQ(bar.SectionState(0), 1);
    EXPECT_EQ(bar.SectionState(1), 0);
    EXPECT_EQ(bar.SectionState(2), 2);
    EXPECT_EQ(bar.SectionState(3), 0);
    EXPECT_EQ(At(30, 16), kOn);
    EXPECT_EQ(At(108, 16), kOther);
    EXPECT_EQ(At(186, 16), kOff) << "not controlled";
    EXPECT_EQ(At(264, 16), kOther);
    EXPECT_NE(At(313, 16), QColor(128, 128, 128)) << "the last section reaches the width less 8";
    EXPECT_EQ(At(317, 16), QColor(128, 128, 128));
}

TEST_F(SectionBarTest, FenceSectionsGetArrowsAndNarrowTheSections)
{
    implement.setLeftFenceSection(true);
    implement.setRightFenceSection(true);
    bar.SetActive(true);
    bar.SetLeftState(1);
    bar.SetRightState(0);
    EXPECT_EQ(At(10, 12), kOn);
    EXPECT_EQ(At(310, 12), kOff);
    // 256 pixels for 6 m from x = 36: section 0 spans 36..78.
    EXPECT_EQ(At(50, 16), kOther);
    EXPECT_EQ(At(290, 16), QColor(128, 128, 128)) << "between the last section and the right arrow";
}
