// The information overlay and bar over the run screen's map: the overlay's
// outline, touch areas, opening and closing with its time-out, the bar's
// slot layout and cycle, and what each draws.
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

const QRgb kBackground = qRgb(255, 255, 255);
const QRgb kPanelGrey = qRgb(153, 153, 153);

// The item drawn over a white picture of the map's size.
QImage Drawn(CMapItem& item, QSize size = QSize(392, 336))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    item.draw(&painter);
    return image;
}

// Pixels in the rectangle that are neither the background nor the panel.
int InkIn(const QImage& image, const QRect& rect)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (p != (kBackground & 0xFFFFFF) && p != (kPanelGrey & 0xFFFFFF))
                ++ink;
        }
    return ink;
}

int CountOf(const QImage& image, const QRect& rect, QRgb colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

class InfoOverlayTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        preferences = std::make_unique<CPreferences>();
        widget = std::make_unique<CMapWidget>(nullptr);
        widget->resize(392, 336);
        area.SetValue("12.5 ha");
        speed.SetValue("8.2 km/h");
    }
    void TearDown() override
    {
        widget.reset();
        preferences.reset();
        GuiTest::TearDown();
    }

    TempRoot root;
    std::unique_ptr<CPreferences> preferences;
    std::unique_ptr<CMapWidget> widget;
    CInfoItem area{"Area"};
    CInfoItem speed{"Speed"};
};

TEST_F(InfoOverlayTest, ItemsAndTheirList)
{
    CInfoItem item("Elapsed");
    EXPECT_EQ(item.GetName(), "Elapsed");
    EXPECT_TRUE(item.GetValue().isEmpty());
    EXPECT_FALSE(item.IsVisible());
    EXPECT_EQ(item.GetNumber(), CInfoItem::kUnsetNumber);
    item.SetNumber(42);
    item.SetValue("1hr 2m");
    EXPECT_EQ(item.GetValue(), "1hr 2m");
    EXPECT_EQ(item.GetNumber(), CInfoItem::kUnsetNumber);
    item.SetVisible(true);
    EXPECT_TRUE(item.IsVisible());

    CInfoItemList list;
    CInfoItem* first = new CInfoItem("a");
    CInfoItem* second = new CInfoItem("b");
    list.Add(first);
    list.Add(second);
    EXPECT_EQ(list.GetItem(0), first);
    EXPECT_EQ(list.GetItem(1), second);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

// An item that shows a quantity keeps its value and its writer: made again,
// its text is in the units chosen now; a plain text drops the quantity.
TEST_F(InfoOverlayTest, AQuantityIsWrittenAgainInTheUnitsChosenNow)
{
    struct SOwner
    {
        QString side;
    } owner{" left"};
    // The length and, with a detail, the owner's word after it.
    const CInfoItem::QuantityWriter write = [](CTextBuilder& out, double metres, int detail, const void* who) {
        CUnitsTranslation::WriteFieldLength(out, metres);
        if (detail != 0 && who)
            out.Append(static_cast<const SOwner*>(who)->side);
    };
    CInfoItem item("Width");
    item.SetVisible(true);
    EXPECT_FALSE(item.HoldsQuantity());
    item.RemakeQuantity();
    EXPECT_TRUE(item.GetValue().isEmpty()) << "no quantity: nothing to make";
    item.SetQuantity(12.0, nullptr);
    EXPECT_TRUE(item.GetValue().isEmpty()) << "no writer: the text stays";
    EXPECT_FALSE(item.HoldsQuantity());
    {
        const CUnitsTranslation::CPreviewUnits metric(0);
        item.SetQuantity(12.0, write, 1, &owner);
        EXPECT_EQ(item.GetValue(), CUnitsConverter(0).FormatFieldLength(12.0) + " left");
        EXPECT_TRUE(item.HoldsQuantity());
        EXPECT_EQ(item.GetQuantity(), 12.0);
        EXPECT_EQ(item.GetNumber(), CInfoItem::kUnsetNumber);
    }
    // The text stays until it is made again; then it is in the units now.
    EXPECT_EQ(item.GetValue(), CUnitsConverter(0).FormatFieldLength(12.0) + " left");
    for (const int units : {1, 2, 0}) {
        const CUnitsTranslation::CPreviewUnits preview(units);
        item.RemakeQuantity();
        EXPECT_EQ(item.GetValue(), CUnitsConverter(units).FormatFieldLength(12.0) + " left") << units;
    }
    ASSERT_NE(CUnitsConverter(0).FormatFieldLength(12.0), CUnitsConverter(1).FormatFieldLength(12.0));

    // A list makes every quantity again, shown or not; plain texts stay.
    CInfoItemList list;
    auto* shown = new CInfoItem("shown");
    auto* hidden = new CInfoItem("hidden");
    auto* plain = new CInfoItem("plain");
    list.Add(shown);
    list.Add(hidden);
    list.Add(plain);
    shown->SetVisible(true);
    {
        const CUnitsTranslation::CPreviewUnits metric(0);
        list.SetItemQuantity(0, 3.5, write);
        list.SetItemQuantity(1, 7.25, write);
        list.SetItemValue(2, "n/a");
        list.SetItemQuantity(5, 1.0, write); // no such item: nothing
    }
    {
        const CUnitsTranslation::CPreviewUnits imperial(1);
        list.RemakeQuantities();
        EXPECT_EQ(shown->GetValue(), CUnitsConverter(1).FormatFieldLength(3.5));
        EXPECT_EQ(hidden->GetValue(), CUnitsConverter(1).FormatFieldLength(7.25));
        EXPECT_EQ(plain->GetValue(), "n/a");
    }
    // A plain text, set either way, ends the quantity.
    shown->SetValue("n/a");
    hidden->SetValueText(u"n/a");
    EXPECT_FALSE(shown->HoldsQuantity());
    EXPECT_FALSE(hidden->HoldsQuantity());
    list.RemakeQuantities();
    EXPECT_EQ(shown->GetValue(), "n/a");
    EXPECT_EQ(hidden->GetValue(), "n/a");
}

TEST_F(InfoOverlayTest, OutlineAndTouchAreas)
{
    CInfoOverlay overlay(widget.get(), 64, 5);
    const QPolygon expected({QPoint(-128, 64), QPoint(-128, 240), QPoint(0, 240), QPoint(16, 224), QPoint(16, 80),
                             QPoint(0, 64)});
    EXPECT_EQ(overlay.Outline(), expected);

    struct Case
    {
        bool open;
        int x;
        int y;
        bool hit;
    };
    const Case cases[] = {
        {false, 40, 100, true},  {false, 48, 100, true},  {false, 49, 100, false}, {false, 0, 64, true},
        {false, 10, 63, false},  {false, 10, 240, true},  {false, 10, 241, false}, {true, 144, 100, true},
        {true, 145, 100, false}, {true, 0, 100, true},    {true, 100, 240, true},  {true, 100, 30, false},
    };
    for (const Case& c : cases) {
        if (overlay.IsOpen() != c.open)
            overlay.clicked();
        EXPECT_EQ(overlay.hitTest(c.x, c.y), c.hit) << (c.open ? "open " : "closed ") << c.x << ", " << c.y;
    }
}

TEST_F(InfoOverlayTest, TimeOutClosesUnlessItIsZero)
{
    CInfoOverlay overlay(widget.get(), 64, 5);
    preferences->m_statusItemsTimeout.Set(0);
    overlay.clicked();
    EXPECT_TRUE(overlay.IsOpen());
    EXPECT_FALSE(overlay.IsTimerActive());
    ProcessEvents(50);
    EXPECT_TRUE(overlay.IsOpen());
    overlay.clicked();
    EXPECT_FALSE(overlay.IsOpen());

    preferences->m_statusItemsTimeout.Set(1);
    overlay.clicked();
    EXPECT_TRUE(overlay.IsTimerActive());
    EXPECT_TRUE(ProcessUntil([&] { return !overlay.IsOpen(); }, ScaledTimeoutMs(5000)));
    EXPECT_FALSE(overlay.IsTimerActive());

    // Closing by touch stops the timer.
    preferences->m_statusItemsTimeout.Set(30);
    overlay.clicked();
    EXPECT_TRUE(overlay.IsTimerActive());
    overlay.clicked();
    EXPECT_FALSE(overlay.IsTimerActive());
}

TEST_F(InfoOverlayTest, TouchOnTheMapOpensTheOverlay)
{
    CInfoOverlay* overlay = new CInfoOverlay(widget.get(), 64, 5);
    ShowFrameless(widget.get());
    Click(widget.get(), QPoint(40, 100));
    EXPECT_TRUE(overlay->IsOpen());
    Click(widget.get(), QPoint(140, 100));
    EXPECT_FALSE(overlay->IsOpen());
}

TEST_F(InfoOverlayTest, ClosedShowsTheTabOpenShowsThePanelAndItsTexts)
{
    CInfoOverlay overlay(widget.get(), 64, 5);
    overlay.SetItem(0, &area);
    overlay.SetItem(2, &speed);

    const QImage closed = Drawn(overlay);
    // Dense 4: half the tab's pixels grey, the rest the map behind.
    const QRect tab(2, 100, 12, 12);
    EXPECT_GT(CountOf(closed, tab, kPanelGrey), 50);
    EXPECT_GT(CountOf(closed, tab, kBackground), 50);
    EXPECT_EQ(CountOf(closed, QRect(20, 64, 200, 176), kPanelGrey), 0);
    EXPECT_EQ(InkIn(closed, QRect(20, 70, 100, 160)), 0);

    overlay.clicked();
    const QImage open = Drawn(overlay);
    EXPECT_GT(CountOf(open, QRect(2, 100, 120, 10), kPanelGrey), 400);
    EXPECT_GT(CountOf(open, QRect(130, 100, 12, 12), kPanelGrey), 50);
    // Slot 0's caption and value, nothing in the empty slot 1, slot 2's.
    EXPECT_GT(InkIn(open, QRect(8, 64 + 8, 100, 14)), 0);
    EXPECT_GT(InkIn(open, QRect(32, 64 + 24, 90, 18)), 0);
    EXPECT_EQ(InkIn(open, QRect(8, 64 + 32 + 12, 110, 20)), 0);
    EXPECT_GT(InkIn(open, QRect(32, 64 + 64 + 24, 90, 18)), 0);
    // The texts stay inside the panel.
    EXPECT_EQ(InkIn(open, QRect(128, 64, 40, 176)), CountOf(open, QRect(128, 64, 40, 176), qRgb(0, 0, 0)));
}

// A value longer than a short read-out (a vehicle model's name) is written
// under its caption, whole, in a smaller size where it must be.
TEST_F(InfoOverlayTest, ALongValueShowsWholeUnderItsCaption)
{
    CInfoItem model("Vehicle Model");
    model.SetValue("Row crop tractor 240");
    CInfoOverlay overlay(widget.get(), 64, 5);
    overlay.SetItem(0, &model);
    overlay.clicked();
    // The room it is written in holds it, in one of the display's sizes.
    QFont font = CInfoOverlay::ValueFont();
    EXPECT_EQ(CInfoOverlay::FitText(model.GetValue(), -CInfoOverlay::kValueLeft, font), model.GetValue());
    const QImage open = Drawn(overlay);
    const QRect valueRow(0, 64 + 24, 128, 18);
    // It starts where its caption starts, 8 pixels into the panel.
    EXPECT_GT(InkIn(open, QRect(8, valueRow.top(), 24, valueRow.height())), 0);
    EXPECT_EQ(InkIn(open, QRect(1, valueRow.top(), 6, valueRow.height())), 0);
}

// The map's messages stay off the overlay's tab or open panel and off the
// bar once it shows an item.
TEST_F(InfoOverlayTest, WhereTheyShowIsKeptClear)
{
    CInfoOverlay overlay(widget.get(), 64, 5);
    EXPECT_EQ(overlay.KeepClear(), QRect(0, 64, 17, 176));
    overlay.clicked();
    EXPECT_EQ(overlay.KeepClear(), QRect(0, 64, 145, 176));

    CInfoBarOverlay bar(widget.get(), 2);
    EXPECT_TRUE(bar.KeepClear().isEmpty());
    bar.SetItem(1, &speed);
    const QRect kept = bar.KeepClear();
    EXPECT_EQ(kept, QRect(4, 4, 280, 64));
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_TRUE(kept.contains(CInfoBarOverlay::CaptionRect(slot))) << slot;
        EXPECT_TRUE(kept.contains(CInfoBarOverlay::ValueRect(slot))) << slot;
    }
    EXPECT_TRUE(kept.contains(CInfoBarOverlay::LargeValueRect()));
}

TEST_F(InfoOverlayTest, BarSlotsAndCycle)
{
    struct Rects
    {
        int slot;
        QRect caption;
        QRect value;
    };
    const Rects rects[] = {{0, {20, 4, 138, 16}, {20, 20, 136, 24}}, {1, {160, 4, 118, 16}, {160, 20, 116, 24}}};
    for (const Rects& r : rects) {
        EXPECT_EQ(CInfoBarOverlay::CaptionRect(r.slot), r.caption) << r.slot;
        EXPECT_EQ(CInfoBarOverlay::ValueRect(r.slot), r.value) << r.slot;
    }

    CInfoBarOverlay bar(widget.get(), 2);
    EXPECT_EQ(bar.SelectedSlot(), -1);
    for (int expected : {0, 1, -1, 0}) {
        bar.clicked();
        EXPECT_EQ(bar.SelectedSlot(), expected);
    }
    struct Hit
    {
        int x;
        int y;
        bool hit;
    };
    for (const Hit& h : {Hit{0, 0, true}, Hit{279, 63, true}, Hit{280, 10, false}, Hit{10, 64, false}})
        EXPECT_EQ(bar.hitTest(h.x, h.y), h.hit) << h.x << ", " << h.y;
}

TEST_F(InfoOverlayTest, BarDrawsItsSlotsOrOneLarge)
{
    CInfoBarOverlay bar(widget.get(), 2);
    bar.SetItem(1, &speed);
    // All slots: the empty slot 0 leaves its place empty.
    QImage all = Drawn(bar);
    EXPECT_EQ(InkIn(all, QRect(20, 4, 138, 40)), 0);
    EXPECT_GT(InkIn(all, CInfoBarOverlay::CaptionRect(1)), 0);
    EXPECT_GT(InkIn(all, CInfoBarOverlay::ValueRect(1)), 0);
    EXPECT_GT(CountOf(all, CInfoBarOverlay::ValueRect(1), qRgb(64, 64, 64)), 0);

    // Slot 0 alone: empty, nothing drawn.
    bar.clicked();
    EXPECT_EQ(InkIn(Drawn(bar), QRect(0, 0, 392, 80)), 0);
    // Slot 1 alone: large, down to the bar's bottom.
    bar.clicked();
    const QImage large = Drawn(bar);
    EXPECT_GT(InkIn(large, QRect(4, 16, 280, 52)), 0);
    EXPECT_GT(InkIn(large, QRect(4, 45, 280, 20)), 0);
    EXPECT_EQ(InkIn(large, QRect(290, 0, 100, 80)), 0);
}

} // namespace
