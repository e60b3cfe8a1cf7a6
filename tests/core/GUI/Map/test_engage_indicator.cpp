// The engage indicator of the run screen's perspective map: the vehicle
// arrow takes the colours of the steering engage state the steering plugin
// gives the view (sampled from the pictures the map shows after the change),
// a change shows without waiting for a fix, and a repeated state draws
// nothing new.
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
    // A row of a 32-bit picture (its rows are aligned for their pixels).
    static const QRgb* Line(const QImage& picture, int y)
    {
        return static_cast<const QRgb*>(static_cast<const void*>(picture.constScanLine(y)));
    }
    // Pixels of each state's arrow colours in a picture.
    static std::array<int, 3> ArrowPixels(const QImage& picture)
    {
        std::array<int, 3> counts{0, 0, 0};
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb* line = Line(picture, y);
            for (int x = 0; x < picture.width(); ++x)
                for (int state = 0; state < 3; ++state)
                    for (QRgb colour : CMapView3D::kArrowColours[state])
                        if ((line[x] | 0xff000000u) == (colour | 0xff000000u))
                            ++counts[state];
        }
        return counts;
    }
    // Waits until a picture presented after the first `presented` shows the
    // arrow in the state's colours only; that picture is kept in m_picture.
    bool ShowsState(int state, int presented)
    {
        return ProcessUntil(
            [&] {
                if (map->Widget()->PicturesPresented() <= presented)
                    return false;
                m_picture = map->Widget()->Picture().convertToFormat(QImage::Format_RGB32);
                const std::array<int, 3> counts = ArrowPixels(m_picture);
                for (int other = 0; other < 3; ++other)
                    if ((other == state) != (counts[other] > 0))
                        return false;
                return true;
            },
            ScaledTimeoutMs(5000));
    }
    // True when the picture has pixels of each of the state's three faces.
    static bool HasEveryFace(const QImage& picture, int state)
    {
        for (QRgb colour : CMapView3D::kArrowColours[state]) {
            bool seen = false;
            for (int y = 0; y < picture.height() && !seen; ++y) {
                const QRgb* line = Line(picture, y);
                for (int x = 0; x < picture.width() && !seen; ++x)
                    seen = (line[x] | 0xff000000u) == (colour | 0xff000000u);
            }
            if (!seen)
                return false;
        }
        return true;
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
        // A camera step finds the camera taken while a picture of the view
        // is drawn, and is left out: none is drawn meanwhile (those asked
        // for are dropped, one being drawn is waited for; without events
        // no new one is asked for), so every step is taken.
        CDrawThread::Instance()->Forget(map->Widget());
        CDrawThread::Instance()->Forget(map->SmallMapWidget());
        for (int i = 0; i < 200; ++i)
            view()->Update();
        // A picture of the settled camera: one drawn before may still wait
        // to be presented.
        ASSERT_TRUE(map->Widget()->WaitForFrame(ScaledTimeoutMs(5000)));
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
    QImage m_picture;
};

TEST_F(EngageIndicatorTest, ArrowTakesTheColoursOfEachEngageState)
{
    ASSERT_NE(view(), nullptr);
    ASSERT_EQ(view(), map->PerspectiveView()) << "the view the plugins reach through the run screen";
    Settle();
    // Not engaged (orange) until the plugin says otherwise.
    EXPECT_EQ(view()->SteeringState(), 1);
    EXPECT_TRUE(ShowsState(1, 0));
    EXPECT_TRUE(HasEveryFace(m_picture, 1));
    struct SCase
    {
        int given;
        int shown;
    };
    // Cannot engage, engaged, not engaged, engaged; out-of-range values clamp.
    const SCase cases[] = {{0, 0}, {2, 2}, {1, 1}, {2, 2}, {-3, 0}, {9, 2}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.given);
        const int presented = map->Widget()->PicturesPresented();
        view()->SetSteeringState(c.given);
        EXPECT_EQ(view()->SteeringState(), c.shown);
        const bool shows = ShowsState(c.shown, presented);
        const std::array<int, 3> counts = ArrowPixels(m_picture);
        EXPECT_TRUE(shows) << "no fix after the state; arrow pixels by state " << counts[0] << " " << counts[1]
                           << " " << counts[2];
        // The arrow's three faces are each drawn: light, mid and dark.
        EXPECT_TRUE(HasEveryFace(m_picture, c.shown));
    }
}

TEST_F(EngageIndicatorTest, RepeatedStateDrawsNothingNew)
{
    Settle();
    view()->SetSteeringState(2);
    ASSERT_TRUE(ShowsState(2, 0));
    WaitQuiet();
    const int presented = map->Widget()->PicturesPresented();
    const int requests = map->Widget()->RenderRequests();
    for (int i = 0; i < 10; ++i)
        view()->SetSteeringState(2);
    ProcessEvents(ScaledTimeoutMs(300));
    EXPECT_EQ(map->Widget()->PicturesPresented(), presented);
    EXPECT_EQ(map->Widget()->RenderRequests(), requests);
    EXPECT_TRUE(ShowsState(2, 0));
}

} // namespace
