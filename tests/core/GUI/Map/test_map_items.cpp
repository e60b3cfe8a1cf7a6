// Map items: the order they are drawn in over the picture, hidden items,
// items that go before their widget, and the information-slot display base.
#include "core/GUI/Map/AbstractMap.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"

#include "GuiHarness.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

// Fills the whole canvas with one dark grey, so a pixel of another colour inside the widget has to
// come from an item.
class PlainMap : public CAbstractMap
{
public:
    explicit PlainMap(CMapWidget* widget) : CAbstractMap(nullptr, widget) {}
    void Render(CRasterCanvas* canvas) override
    {
        TakeRedraw();
        canvas->SetColour(qRgb(10, 10, 10));
        canvas->FillRect(0, 0, canvas->Width(), canvas->Height());
    }
    void Update() override {}
};

// Paints a square of its own colour and notes when it drew.
class SquareItem : public CMapItem
{
public:
    // The log is shared by the items of a test and not owned; it has to outlive their last draw.
    SquareItem(CMapWidget* widget, QColor colour, std::vector<SquareItem*>* log)
        : CMapItem(widget), m_colour(colour), m_log(log)
    {
    }
    void draw(QPainter* painter) override
    {
        m_log->push_back(this);
        // Every item covers the same pixels, 10 to 29 both ways, so the pixel at (20, 20) has the
        // colour of whichever item drew last, and (40, 40) stays free of items.
        painter->fillRect(10, 10, 20, 20, m_colour);
    }
    bool hitTest(int, int) override
    {
        // Claims a press at any position, so the count shows which items were asked before one
        // accepted.
        ++asked;
        return true;
    }
    void clicked() override { ++clicks; }
    int asked = 0;
    int clicks = 0;

private:
    QColor m_colour;
    std::vector<SquareItem*>* m_log;
};

class CountingDisplay : public CAbstractInfoDisplay
{
public:
    CountingDisplay() : CAbstractInfoDisplay(5) {}
    void itemsChanged() override { ++changes; }
    int changes = 0;
};

class MapItemsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        widget = std::make_unique<CMapWidget>(nullptr);
        widget->resize(50, 50);
        renderer = std::make_unique<PlainMap>(widget.get());
        // Started once the widget and its renderer exist, and stopped in TearDown before the
        // fixture's members are destroyed.
        CDrawThread::Instance()->Start();
    }
    void TearDown() override
    {
        CDrawThread::Instance()->Stop();
        GuiTest::TearDown();
    }
    void Redraw()
    {
        // Cleared before the show, as that may already paint; both passes then count as part of
        // this redraw.
        log.clear();
        if (!widget->isVisible())
            ShowFrameless(widget.get());
        widget->update();
        ASSERT_TRUE(widget->WaitForPaint());
    }
    // Every pass over the picture since the redraw drew exactly these items
    // in this order: a show and an update may each bring a paint, so a
    // loaded machine may see two passes where an idle one sees one.
    ::testing::AssertionResult EachPassDrew(const std::vector<SquareItem*>& order) const
    {
        // An empty log fails too, or a widget that never painted would pass. With three items
        // expected, six draws are two passes, while four fail as a partial pass. The order must
        // not be empty, as its size is the divisor.
        if (log.empty() || log.size() % order.size() != 0)
            return ::testing::AssertionFailure() << log.size() << " items drawn, passes of " << order.size();
        // The index wraps at each pass: with three items, draw 4 is compared with order[1].
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] != order[i % order.size()])
                return ::testing::AssertionFailure() << "draw " << i << " of " << log.size() << " out of order";
        return ::testing::AssertionSuccess();
    }
    std::unique_ptr<CMapWidget> widget;
    std::unique_ptr<PlainMap> renderer;
    std::vector<SquareItem*> log;
};

} // namespace

TEST_F(MapItemsTest, LaterItemsDrawOverEarlierOnesAndPrependedOnesUnderAll)
{
    // Items on the stack are destroyed at the end of the test, before the fixture's widget, so the
    // widget never deletes them as its children.
    SquareItem a(widget.get(), QColor(200, 0, 0), &log);
    SquareItem b(widget.get(), QColor(0, 0, 200), &log);
    SquareItem c(nullptr, QColor(0, 200, 0), &log);
    // Built without a widget, this item joins only here; false puts it ahead of a and b, so it is
    // drawn first and ends up underneath.
    widget->AddItem(&c, false);
    Redraw();
    EXPECT_TRUE(EachPassDrew({&c, &a, &b}));
    EXPECT_EQ(PixelAt(widget.get(), QPoint(20, 20)), QColor(0, 0, 200));
    EXPECT_EQ(PixelAt(widget.get(), QPoint(40, 40)), QColor(10, 10, 10)) << "the picture around the items";

    // Taken out and appended again: now on top.
    widget->RemoveItem(&a);
    widget->AddItem(&a, true);
    Redraw();
    EXPECT_TRUE(EachPassDrew({&c, &b, &a}));
    EXPECT_EQ(PixelAt(widget.get(), QPoint(20, 20)), QColor(200, 0, 0));
}

TEST_F(MapItemsTest, AHiddenItemIsNotDrawnButStillPressed)
{
    SquareItem a(widget.get(), QColor(200, 0, 0), &log);
    SquareItem b(widget.get(), QColor(0, 0, 200), &log);
    b.setVisible(false);
    EXPECT_FALSE(b.isVisible());
    Redraw();
    EXPECT_TRUE(EachPassDrew({&a}));
    EXPECT_EQ(PixelAt(widget.get(), QPoint(20, 20)), QColor(200, 0, 0));
    // The hidden item is the later one and covers the same square. It is still asked first and
    // takes the click, so hiding affects drawing only.
    PostClick(widget.get(), QPoint(20, 20));
    ProcessEvents(50);
    EXPECT_EQ(b.asked, 1);
    EXPECT_EQ(b.clicks, 1);
}

TEST_F(MapItemsTest, ADestroyedItemIsNeverDrawnOrAskedAgain)
{
    SquareItem a(widget.get(), QColor(200, 0, 0), &log);
    {
        // The inner scope destroys this item while the widget lives on; its destruction alone has
        // to take it off the widget's list.
        SquareItem gone(widget.get(), QColor(0, 0, 200), &log);
        EXPECT_EQ(widget->Items().size(), 2);
    }
    EXPECT_EQ(widget->Items().size(), 1);
    Redraw();
    EXPECT_TRUE(EachPassDrew({&a}));
    PostClick(widget.get(), QPoint(20, 20));
    ProcessEvents(50);
    EXPECT_EQ(a.clicks, 1);
}

TEST_F(MapItemsTest, ItemsAreChildrenOfTheirWidget)
{
    // Made with new and never deleted here: the widget, as its parent, frees it.
    auto* item = new SquareItem(widget.get(), QColor(1, 1, 1), &log);
    EXPECT_EQ(item->parent(), widget.get());
    EXPECT_EQ(item->MapWidget(), widget.get());
    EXPECT_TRUE(item->isVisible());
    // Deleted with the widget (ASan checks nothing is left or used after).
    renderer.reset();
    // The renderer was given this widget's pointer, so it is reset before the widget.
    widget.reset();
}

TEST(InfoDisplayTest, SetItemMarksOnlyItsSlot)
{
    CountingDisplay display;
    EXPECT_EQ(display.Capacity(), 5);
    EXPECT_EQ(display.UsedSlots(), 0u);
    auto* fake = reinterpret_cast<CInfoItem*>(&display); // only its address is stored
    display.SetItem(3, fake);
    // The used slots are a bit mask: slot 3 alone gives 1 << 3, which is 8.
    EXPECT_EQ(display.UsedSlots(), 1u << 3);
    EXPECT_EQ(display.changes, 1);
    EXPECT_EQ(display.Item(3), fake);
    EXPECT_TRUE(display.IsSlotUsed(3));
    EXPECT_FALSE(display.IsSlotUsed(2));
    display.SetSlotUsed(3, false);
    // Slot 9 is accepted although the capacity is 5, so the mask's limit is separate from the
    // capacity. With bit 3 cleared just before, only bit 9 remains, which is 512. Neither call
    // reports a change, as the count below is still 1.
    display.SetSlotUsed(9, true);
    EXPECT_EQ(display.UsedSlots(), 1u << 9);
    display.SetItem(10, fake);
    display.SetItem(-1, fake);
    EXPECT_EQ(display.changes, 1) << "slots outside 0..9 are refused";
    // Reading outside the range gives null instead of reaching past the slots.
    EXPECT_EQ(display.Item(10), nullptr);
}
