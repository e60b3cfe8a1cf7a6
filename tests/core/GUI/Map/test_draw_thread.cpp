// The map drawing thread: its request ring (one request per widget, three
// at most, oldest first), its start and stop, and widgets destroyed while
// a request for them waits.
#include "core/GUI/Map/AbstractMap.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"

#include "GuiHarness.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

// The order in which widgets were drawn, across renderers.
QMutex s_orderMutex;
std::vector<int> s_order;

// The widgets painted so far, in order (the drawing thread may still add).
std::vector<int> PaintOrder()
{
    QMutexLocker guard(&s_orderMutex);
    return s_order;
}

class RecordingMap : public CAbstractMap
{
public:
    RecordingMap(CMapWidget* widget, int id) : CAbstractMap(nullptr, widget), m_id(id) {}

    void Render(CRasterCanvas*) override
    {
        TakeRedraw(); // a real view clears its flag too; it draws every frame all the same
        {
            QMutexLocker guard(&s_orderMutex);
            s_order.push_back(m_id);
        }
        frames.fetch_add(1);
        if (holdMs > 0) {
            entered.release();
            QThread::msleep(static_cast<unsigned long>(holdMs));
        }
    }
    void Update() override {}

    std::atomic<int> frames{0};
    int holdMs = 0;
    QSemaphore entered;

private:
    int m_id;
};

struct Map
{
    explicit Map(int id)
    {
        widget = std::make_unique<CMapWidget>(nullptr);
        widget->resize(60, 40);
        ShowFrameless(widget.get());
        renderer = std::make_unique<RecordingMap>(widget.get(), id);
    }
    ~Map()
    {
        renderer.reset();
        widget.reset();
    }
    std::unique_ptr<CMapWidget> widget;
    std::unique_ptr<RecordingMap> renderer;
};

class DrawThreadTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        s_order.clear();
    }
    void TearDown() override
    {
        thread->Stop();
        GuiTest::TearDown();
    }
    // Lets the widgets' own paint requests (from being shown) go by.
    void Settle(std::vector<Map*> maps)
    {
        thread->Start();
        // A widget whose request found the ring full asks again.
        for (Map* map : maps) {
            ASSERT_TRUE(ProcessUntil([map] {
                if (map->widget->PicturesPresented() > 0)
                    return true;
                map->widget->update();
                return false;
            }));
        }
        thread->Stop();
        ProcessEvents(20);
        // Requests made since (the repaints asked for above) are dropped.
        for (Map* map : maps)
            thread->Forget(map->widget.get());
        ASSERT_EQ(thread->PendingCount(), 0);
        s_order.clear();
        for (Map* map : maps)
            map->renderer->frames = 0;
    }
    CDrawThread* thread = CDrawThread::Instance();
};

} // namespace

TEST_F(DrawThreadTest, OneRequestPerWidget)
{
    Map map(1);
    Settle({&map});
    EXPECT_TRUE(thread->Queue(map.widget.get()));
    EXPECT_FALSE(thread->Queue(map.widget.get()));
    EXPECT_EQ(thread->PendingCount(), 1);
    const int presented = map.widget->PicturesPresented();
    thread->Start();
    ASSERT_TRUE(ProcessUntil([&] { return map.widget->PicturesPresented() > presented; }));
    // The thread's rest and one more look at the ring.
    ProcessEvents(100);
    EXPECT_EQ(map.renderer->frames, 1);
    EXPECT_EQ(map.widget->PicturesPresented(), presented + 1);
}

TEST_F(DrawThreadTest, AtMostThreeRequestsServedOldestFirst)
{
    Map a(1), b(2), c(3), d(4);
    Settle({&a, &b, &c, &d});
    EXPECT_TRUE(thread->Queue(b.widget.get()));
    EXPECT_TRUE(thread->Queue(c.widget.get()));
    EXPECT_TRUE(thread->Queue(a.widget.get()));
    EXPECT_FALSE(thread->Queue(d.widget.get())) << "a fourth request is refused";
    EXPECT_FALSE(thread->Queue(nullptr));
    EXPECT_EQ(thread->PendingCount(), 3);
    thread->Start();
    ASSERT_TRUE(ProcessUntil([&] { return a.renderer->frames.load() == 1; }));
    ProcessEvents(50);
    // Served in the order queued (a widget may ask again after its picture).
    const std::vector<int> order = PaintOrder();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(d.renderer->frames, 0);
}

TEST_F(DrawThreadTest, StopWhenIdleReturnsAtOnce)
{
    thread->Start();
    ProcessEvents(30);
    QElapsedTimer timer;
    timer.start();
    thread->Stop();
    EXPECT_LT(timer.elapsed(), 200);
    EXPECT_FALSE(thread->isRunning());
    // Stopping a thread that is not running is harmless.
    thread->Stop();
    EXPECT_FALSE(thread->isRunning());
}

TEST_F(DrawThreadTest, StopDuringAPictureReturnsAfterIt)
{
    Map map(1);
    Settle({&map});
    map.renderer->holdMs = 200;
    thread->Start();
    ASSERT_TRUE(thread->Queue(map.widget.get()));
    map.renderer->entered.acquire();
    QElapsedTimer timer;
    timer.start();
    thread->Stop();
    const qint64 took = timer.elapsed();
    EXPECT_LT(took, 1500) << "within about a second";
    EXPECT_GE(took, 100) << "the picture being drawn is finished";
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(map.renderer->frames, 1);
}

TEST_F(DrawThreadTest, RequestsLeftAtAStopAreServedAfterTheNextStart)
{
    Map map(1);
    Settle({&map});
    ASSERT_TRUE(thread->Queue(map.widget.get()));
    ProcessEvents(50);
    EXPECT_EQ(map.renderer->frames, 0);
    thread->Start();
    ASSERT_TRUE(ProcessUntil([&] { return map.renderer->frames.load() == 1; }));
}

TEST_F(DrawThreadTest, AWidgetDestroyedWhileWaitingIsNeverPainted)
{
    Map kept(1);
    auto gone = std::make_unique<Map>(2);
    Settle({&kept, gone.get()});
    ASSERT_TRUE(thread->Queue(gone->widget.get()));
    ASSERT_TRUE(thread->Queue(kept.widget.get()));
    gone.reset();
    EXPECT_EQ(thread->PendingCount(), 1);
    thread->Start();
    // Its first picture; it may ask for another before this looks.
    ASSERT_TRUE(ProcessUntil([&] { return kept.renderer->frames.load() >= 1; }));
    ProcessEvents(50);
    // The kept widget may ask again once its picture is shown; the one that
    // went is never drawn.
    const std::vector<int> order = PaintOrder();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(std::count(order.begin(), order.end(), 2), 0);
}

TEST_F(DrawThreadTest, AWidgetDestroyedWhileBeingPaintedWaitsForThePicture)
{
    auto map = std::make_unique<Map>(1);
    Settle({map.get()});
    map->renderer->holdMs = 100;
    thread->Start();
    ASSERT_TRUE(thread->Queue(map->widget.get()));
    map->renderer->entered.acquire();
    // The renderer goes first (as its owner would), then the widget; the
    // drawing thread is still inside the widget's Paint.
    map->widget.reset();
    EXPECT_EQ(map->renderer->frames, 1);
    map.reset();
    ProcessEvents(50);
    EXPECT_TRUE(thread->isRunning());
}
