// The engage indicator of the run screen's perspective map: the vehicle
// arrow takes the colours of the steering engage state the steering plugin
// gives the view (sampled from the pictures the map shows), a change shows
// without waiting for a fix, and a repeated state draws nothing new.
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/RunScreen.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace GuiHarness;

namespace {

class EngageIndicatorTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        screen->SetField(&field);
        CDrawThread::Instance()->Start();
    }
    void TearDown() override
    {
        subscriber.reset();
        CDrawThread::Instance()->Stop();
        delete screen;
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }
    // Pixels of each state's arrow colours in the picture the main map shows.
    std::array<int, 3> ArrowPixels() const
    {
        const QImage picture = map->Widget()->Picture().convertToFormat(QImage::Format_RGB32);
        std::array<int, 3> counts{0, 0, 0};
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                for (int state = 0; state < 3; ++state)
                    for (QRgb colour : CMapView3D::kArrowColours[state])
                        if ((line[x] | 0xff000000u) == (colour | 0xff000000u))
                            ++counts[state];
        }
        return counts;
    }
    // Waits until the map shows the arrow in the state's colours only.
    bool ShowsState(int state)
    {
        return ProcessUntil(
            [&] {
                const std::array<int, 3> counts = ArrowPixels();
                for (int other = 0; other < 3; ++other)
                    if ((other == state) != (counts[other] > 0))
                        return false;
                return true;
            },
            ScaledTimeoutMs(5000));
    }
    // The vehicle standing at the origin facing north, the camera settled
    // behind it, the perspective view on the main map.
    void Settle()
    {
        screen->swapMaps();
        ASSERT_FALSE(map->TopDownOnMain());
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position.SetENU(0.0, 0.0, 0.0);
        fix->m_NMEAQuality = 4;
        fix->m_Heading = 0.0;
        SNavDataMessage record;
        record.m_pVehicleGPSData = fix;
        record.m_pImplementGPSData = fix;
        map->MoveVehicle(record, true);
        for (int i = 0; i < 200; ++i)
            view()->Update();
        const int before = map->Widget()->PicturesPresented();
        ASSERT_TRUE(ProcessUntil([&] { return map->Widget()->PicturesPresented() > before; },
                                 ScaledTimeoutMs(5000)));
    }
    CMapView3D* view() const { return screen->GetMapView3D(); }
    // Runs events until neither map has had a new picture for a while.
    void WaitQuiet()
    {
        for (int i = 0; i < 20; ++i) {
            const int main = map->Widget()->PicturesPresented();
            const int small = map->SmallMapWidget()->PicturesPresented();
            ProcessEvents(ScaledTimeoutMs(200));
            if (main == map->Widget()->PicturesPresented() && small == map->SmallMapWidget()->PicturesPresented() &&
                CDrawThread::Instance()->PendingCount() == 0)
                return;
        }
        ADD_FAILURE() << "the maps kept drawing";
    }

    TempRoot root;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
};

TEST_F(EngageIndicatorTest, ArrowTakesTheColoursOfEachEngageState)
{
    ASSERT_NE(view(), nullptr);
    ASSERT_EQ(view(), map->PerspectiveView()) << "the view the plugins reach through the run screen";
    Settle();
    // Not engaged (orange) until the plugin says otherwise.
    EXPECT_EQ(view()->SteeringState(), 1);
    EXPECT_TRUE(ShowsState(1));
    struct SCase
    {
        int given;
        int shown;
    };
    // Cannot engage, engaged, not engaged, engaged; out-of-range values clamp.
    const SCase cases[] = {{0, 0}, {2, 2}, {1, 1}, {2, 2}, {-3, 0}, {9, 2}};
    for (const SCase& c : cases) {
        view()->SetSteeringState(c.given);
        EXPECT_EQ(view()->SteeringState(), c.shown);
        const bool shows = ShowsState(c.shown);
        const std::array<int, 3> counts = ArrowPixels();
        EXPECT_TRUE(shows) << "state " << c.given << " with no fix after it; arrow pixels by state " << counts[0]
                           << " " << counts[1] << " " << counts[2];
    }
    // The arrow's three faces are each drawn: light, mid and dark.
    const QImage picture = map->Widget()->Picture().convertToFormat(QImage::Format_RGB32);
    for (QRgb colour : CMapView3D::kArrowColours[2]) {
        bool seen = false;
        for (int y = 0; y < picture.height() && !seen; ++y)
            for (int x = 0; x < picture.width() && !seen; ++x)
                seen = (picture.pixel(x, y) | 0xff000000u) == (colour | 0xff000000u);
        EXPECT_TRUE(seen) << std::hex << colour;
    }
}

TEST_F(EngageIndicatorTest, RepeatedStateDrawsNothingNew)
{
    Settle();
    view()->SetSteeringState(2);
    ASSERT_TRUE(ShowsState(2));
    WaitQuiet();
    const int presented = map->Widget()->PicturesPresented();
    const int requests = map->Widget()->RenderRequests();
    for (int i = 0; i < 10; ++i)
        view()->SetSteeringState(2);
    ProcessEvents(ScaledTimeoutMs(300));
    EXPECT_EQ(map->Widget()->PicturesPresented(), presented);
    EXPECT_EQ(map->Widget()->RenderRequests(), requests);
    EXPECT_TRUE(ShowsState(2));
}

} // namespace
