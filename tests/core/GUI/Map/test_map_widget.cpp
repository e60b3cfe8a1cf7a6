// The map widget: its picture and palette, the hand-over from the drawing
// thread, presses on map items, the bounded wait for a picture, and the
// run screen's map that the program puts on the run screen.
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/Map/AbstractMap.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/RunScreen.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "GuiHarness.h"
#include "TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace GuiHarness;

namespace {

const QRgb kHandedOut = qRgb(1, 2, 3);

// Fills the picture with a colour of its own on every frame it is asked to
// draw; the colour is handed out once per picture size.
class FillingMap : public CAbstractMap
{
public:
    explicit FillingMap(CMapWidget* widget) : CAbstractMap(nullptr, widget) {}
    void Render(CRasterCanvas* canvas) override
    {
        TakeRedraw(); // a real view clears its flag too; it draws every frame all the same
        frames.fetch_add(1);
        index = canvas->SetColour(kHandedOut);
        canvas->FillRect(0, 0, canvas->Width(), canvas->Height());
    }
    void Update() override {}
    std::atomic<int> frames{0};
    std::atomic<int> index{0};
};

class ClaimingItem : public CMapItem
{
public:
    ClaimingItem(CMapWidget* widget, QRect area) : CMapItem(widget), m_area(area) {}
    bool hitTest(int x, int y) override
    {
        ++asked;
        return m_area.contains(x, y);
    }
    void clicked() override { ++clicks; }
    int asked = 0;
    int clicks = 0;

private:
    QRect m_area;
};

class MapWidgetTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        widget = std::make_unique<CMapWidget>(nullptr, "map");
        widget->resize(80, 60);
        renderer = std::make_unique<FillingMap>(widget.get());
    }
    void TearDown() override
    {
        CDrawThread::Instance()->Stop();
        renderer.reset();
        widget.reset();
        GuiTest::TearDown();
    }
    void ShowAndDraw()
    {
        CDrawThread::Instance()->Start();
        ShowFrameless(widget.get());
        ASSERT_TRUE(ProcessUntil([this] { return widget->PicturesPresented() > 0; }));
    }
    std::unique_ptr<CMapWidget> widget;
    std::unique_ptr<FillingMap> renderer;
};

} // namespace

TEST_F(MapWidgetTest, PictureHasTheMapPaletteAndReachesTheScreen)
{
    ShowAndDraw();
    const QImage picture = widget->Picture();
    ASSERT_EQ(picture.size(), QSize(80, 60));
    EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
    EXPECT_EQ(picture.colorCount(), CMapWidget::kPaletteSize);
    EXPECT_EQ(picture.color(0), 0u);
    EXPECT_EQ(picture.color(1), qRgb(0, 0, 102));
    EXPECT_EQ(picture.color(8), qRgb(0, 255, 255));
    EXPECT_EQ(picture.color(21), qRgb(255, 0, 0));
    EXPECT_EQ(renderer->index.load(), 22) << "the first colour handed out follows the fixed ramp";
    EXPECT_EQ(picture.color(22), kHandedOut);
    // Inside the black frame the screen shows the picture.
    EXPECT_EQ(PixelAt(widget.get(), QPoint(40, 30)), QColor(kHandedOut));
    EXPECT_EQ(PixelAt(widget.get(), QPoint(0, 30)), QColor(0, 0, 0));
    EXPECT_EQ(PixelAt(widget.get(), QPoint(79, 59)), QColor(0, 0, 0));
    EXPECT_EQ(widget->BackBuffer().size(), QSize(80, 60));
}

TEST_F(MapWidgetTest, AWidgetOfNoWidthNeverRenders)
{
    widget->resize(0, 60);
    ShowFrameless(widget.get());
    widget->Paint();
    ProcessEvents(50);
    EXPECT_EQ(renderer->frames, 0);
    EXPECT_EQ(widget->PicturesPresented(), 0);
}

TEST_F(MapWidgetTest, AResizeMakesTheImageAgain)
{
    ShowAndDraw();
    // A second colour handed out in this picture.
    widget->Paint();
    const QImage before = widget->Picture();
    ASSERT_EQ(before.color(22), kHandedOut);

    const int requests = widget->RenderRequests();
    widget->resize(100, 70);
    const bool resized = ProcessUntil([this] { return widget->Picture().size() == QSize(100, 70); });
    ASSERT_TRUE(resized) << widget->RenderRequests() - requests << " " << widget->width() << " " << widget->Picture().width() << " " << renderer->frames;
    const QImage after = widget->Picture();
    for (int i = 1; i <= CMapWidget::kMapPaletteEntries; ++i)
        EXPECT_EQ(after.color(i), CMapWidget::kMapPalette[i]) << i;
    EXPECT_EQ(renderer->index.load(), 22) << "the handed-out entries start again";
    for (int i = 23; i < CMapWidget::kPaletteSize; ++i)
        ASSERT_EQ(after.color(i), 0u) << i;
}

TEST_F(MapWidgetTest, APressTwoItemsClaimCallsBothAndRepaintsOnce)
{
    ShowAndDraw();
    ClaimingItem first(widget.get(), QRect(0, 0, 40, 40));
    ClaimingItem second(widget.get(), QRect(10, 10, 40, 40));
    ClaimingItem elsewhere(widget.get(), QRect(60, 50, 5, 5));
    ProcessEvents(30);
    const int requests = widget->RenderRequests();
    int pressed = 0;
    QObject::connect(widget.get(), &QAbstractButton::pressed, [&pressed] { ++pressed; });
    PostClick(widget.get(), QPoint(20, 20));
    ProcessEvents(100);
    EXPECT_EQ(first.clicks, 1);
    EXPECT_EQ(second.clicks, 1);
    EXPECT_EQ(elsewhere.clicks, 0);
    EXPECT_EQ(elsewhere.asked, 1) << "every item is asked";
    EXPECT_EQ(widget->RenderRequests(), requests + 1);
    EXPECT_EQ(pressed, 0) << "a press an item took is no button press";
}

TEST_F(MapWidgetTest, APressNoItemClaimsIsAButtonPressWithoutANewPicture)
{
    ShowAndDraw();
    ClaimingItem item(widget.get(), QRect(0, 0, 5, 5));
    ProcessEvents(30);
    int pressed = 0;
    QObject::connect(widget.get(), &QAbstractButton::pressed, [&pressed] { ++pressed; });
    const int requests = widget->RenderRequests();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 40), QPointF(50, 40), widget->mapToGlobal(QPointF(50, 40)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.get(), &press);
    ProcessEvents(50);
    EXPECT_EQ(item.asked, 1);
    EXPECT_EQ(item.clicks, 0);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(widget->RenderRequests(), requests);
}

TEST_F(MapWidgetTest, WaitForPaintReturnsAfterTheNextPicture)
{
    ShowAndDraw();
    const int presented = widget->PicturesPresented();
    widget->update();
    EXPECT_TRUE(widget->WaitForPaint());
    EXPECT_GT(widget->PicturesPresented(), presented);
}

TEST_F(MapWidgetTest, WaitForPaintHasATimeLimit)
{
    ShowFrameless(widget.get());
    // No drawing thread runs: no picture can come.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(widget->WaitForPaint(300));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(MapWidgetTest, ARendererGoneIsNeverCalled)
{
    ShowAndDraw();
    renderer.reset();
    EXPECT_EQ(widget->Renderer(), nullptr);
    widget->Paint(); // nothing to draw with
    ProcessEvents(30);
}

TEST_F(MapWidgetTest, TheRunScreenShowsTheTopDownMapAndMovesItsVehicle)
{
    CRunScreen screen(nullptr, nullptr);
    CField field;
    CRunScreenMap* map = new CRunScreenMap(&screen, &field);
    // Records move the maps while a field is open.
    screen.SetField(&field);
    EXPECT_EQ(screen.GetMainMap(), map);
    ASSERT_NE(map->Widget(), nullptr);
    EXPECT_EQ(map->Widget()->parentWidget(), screen.GetMapArea());
    EXPECT_EQ(map->Widget()->size(), QSize(392, 336));
    EXPECT_EQ(map->Widget()->Renderer(), map->View());

    FPL_ltp_set_origin({45.0, -90.0, 200.0});
    SNavDataMessage nav;
    SGPSData vehicle;
    vehicle.m_Position.SetENU(12.0, 34.0, 0.0);
    vehicle.m_Heading = 1.0;
    SGPSData implement;
    implement.m_Position.SetENU(12.0, 30.0, 0.0);
    implement.m_Heading = 0.5;
    nav.m_pVehicleGPSData = std::make_shared<SGPSData>(vehicle);
    nav.m_pImplementGPSData = std::make_shared<SGPSData>(implement);
    screen.OnGuidanceData(&nav);
    EXPECT_EQ(map->View()->VehiclePosition().east, 12.0);
    EXPECT_EQ(map->View()->VehiclePosition().north, 34.0);
    EXPECT_EQ(map->View()->ChainPoint(0).north, 30.0);
    EXPECT_DOUBLE_EQ(map->View()->VehicleHeading(), 1.0);
    EXPECT_DOUBLE_EQ(map->View()->ImplementHeading(), 0.5);

    const int mode = map->View()->ViewMode();
    screen.zoomMainMap();
    EXPECT_EQ(map->View()->ViewMode(), (mode + 1) % 5);
    delete map;
    EXPECT_EQ(screen.GetMainMap(), nullptr);
    FPL_ltp_clear_origin();
}

namespace {

// Counts the custom events it is given.
class EventCounter : public QObject
{
public:
    void customEvent(QEvent*) override { ++events; }
    int events = 0;
};

// Draws on whichever thread asks, holding the drawing thread until let go.
class HoldingMap : public CAbstractMap
{
public:
    explicit HoldingMap(CMapWidget* widget) : CAbstractMap(nullptr, widget) {}
    void Render(CRasterCanvas*) override
    {
        TakeRedraw();
        started.store(true);
        while (!released.load())
            QThread::msleep(1);
    }
    void Update() override {}
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
};

} // namespace

// The report writer's wait: a new picture of the present state, put in the
// back buffer without any other event being handled, whether the drawing
// thread runs or not.
TEST_F(MapWidgetTest, WaitForFrameHandlesNoOtherEvent)
{
    for (const bool threadRuns : {true, false}) {
        SCOPED_TRACE(threadRuns);
        if (threadRuns)
            CDrawThread::Instance()->Start();
        else
            CDrawThread::Instance()->Stop();
        EventCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        const int frames = renderer->frames.load();
        ASSERT_TRUE(widget->WaitForFrame(ScaledTimeoutMs(3000)));
        EXPECT_EQ(renderer->frames.load(), frames + 1);
        EXPECT_EQ(widget->GetPixmap().size(), QSize(80, 60));
        EXPECT_EQ(widget->GetPixmap().toImage().pixel(40, 30) | 0xff000000u, kHandedOut | 0xff000000u);
        EXPECT_EQ(counter.events, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.events, 1);
    }
}

// A drawing thread held by another map's picture does not hold the wait:
// after the time limit the picture is drawn on the waiting thread.
TEST_F(MapWidgetTest, WaitForFrameHasATimeLimit)
{
    CMapWidget other(nullptr, "other");
    other.resize(20, 20);
    HoldingMap holding(&other);
    CDrawThread::Instance()->Start();
    CDrawThread::Instance()->Queue(&other);
    ASSERT_TRUE(ProcessUntil([&] { return holding.started.load(); }));
    QElapsedTimer timer;
    timer.start();
    const int frames = renderer->frames.load();
    EXPECT_TRUE(widget->WaitForFrame(200));
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LT(timer.elapsed(), ScaledTimeoutMs(2000));
    EXPECT_EQ(renderer->frames.load(), frames + 1);
    holding.released.store(true);
    CDrawThread::Instance()->Stop();
}

// A message lies over the map's items where there is no room beside them
// (the levelling screen's grade indicators, added by the plugin after the
// run screen made its message): it is drawn over them, whatever their
// order, so that no line of theirs runs through its text.
TEST_F(MapWidgetTest, TheMessageIsDrawnOverItemsAddedAfterIt)
{
    class CCovering : public CMapItem
    {
    public:
        using CMapItem::CMapItem;
        void draw(QPainter* painter) override { painter->fillRect(MapWidget()->rect(), QColor(0, 0, 255)); }
    };
    widget->resize(392, 336);
    auto* message = new CMessageOverlay(widget.get());
    message->SetColour(QColor(255, 255, 0));
    message->SetHeading(QStringLiteral("Close To Bench Mark"));
    message->SetShown(true);
    CCovering covering(widget.get());
    ShowAndDraw();
    const QImage picture = widget->BackBuffer().toImage();
    const QRect area = message->Area();
    ASSERT_FALSE(area.isEmpty());
    int covered = 0;
    int panel = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            covered += picture.pixelColor(x, y) == QColor(0, 0, 255);
            panel += picture.pixelColor(x, y) == QColor(255, 255, 0);
        }
    const int pixels = area.width() * area.height();
    // The panel's colour on every other pixel and its text: the item below
    // shows through at most between them.
    EXPECT_GT(panel, pixels / 3) << covered << " of " << pixels << " pixels the item's";
    EXPECT_LT(covered, pixels * 3 / 5);
}
