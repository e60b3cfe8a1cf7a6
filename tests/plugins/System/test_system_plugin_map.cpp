// What the System plugin puts on the run screen's map: the north arrow,
// first of the map's items, turning with the top-down picture and
// switching it between north-up and heading-up when touched.
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/System/SystemPlugin.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

class SystemPluginMapTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        CDrawThread::Instance()->Start();
    }
    void TearDown() override
    {
        plugin.reset();
        CDrawThread::Instance()->Stop();
        delete screen;
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }
    CMapWidget* MainWidget() const { return static_cast<CMapWidget*>(map->MainWidget()); }

    TempRoot root;
    CPreferences preferences;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<CSystemPlugin> plugin;
};

TEST_F(SystemPluginMapTest, StartPutsTheNorthArrowFirstOnTheMainMapAndATouchTurnsTheMap)
{
    plugin = std::make_unique<CSystemPlugin>();
    plugin->setRunScreen(screen);
    plugin->start();
    CNorthArrowOverlay* arrow = plugin->northArrow();
    ASSERT_NE(arrow, nullptr);
    ASSERT_FALSE(MainWidget()->Items().isEmpty());
    EXPECT_EQ(MainWidget()->Items().first(), arrow);
    EXPECT_EQ(QPoint(arrow->X(), arrow->Y()), QPoint(312, 104));
    // A second start adds nothing twice.
    plugin->start();
    EXPECT_EQ(MainWidget()->Items().count(arrow), 1);

    CMapView2D* view = screen->GetTopDownView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(map->TopDownOnMain());
    view->SetNorthUp(false);
    const double east = 3.14159265358979323846 / 2.0;
    view->SetHeadings(east, east);

    struct Step
    {
        bool northUpAfter;
        QPoint tipSide; // a filled pixel on the tip's side of the centre
        QPoint notchSide;
    };
    // Heading east: north on the left until the touch makes the map
    // north-up, then straight up; a second touch turns it back.
    const Step steps[] = {
        {false, {-3, 0}, {5, 0}},
        {true, {0, -3}, {0, 5}},
        {false, {-3, 0}, {5, 0}},
    };
    const QPoint centre = arrow->Centre();
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (i > 0)
            Click(MainWidget(), QPoint(arrow->X() + 40, arrow->Y() + 20));
        EXPECT_EQ(view->IsNorthUp(), s.northUpAfter);
        EXPECT_EQ(static_cast<bool>(preferences.m_isNorthUp.Get()), s.northUpAfter);
        MainWidget()->update();
        ASSERT_TRUE(MainWidget()->WaitForPaint(ScaledTimeoutMs(3000)));
        const QImage shown = MainWidget()->BackBuffer().toImage();
        const QColor tip = shown.pixelColor(centre + s.tipSide);
        const QColor notch = shown.pixelColor(centre + s.notchSide);
        EXPECT_LT(tip.red() + tip.green() + tip.blue(), 100);
        EXPECT_GT(notch.red() + notch.green() + notch.blue(), 100);
    }
}

} // namespace
