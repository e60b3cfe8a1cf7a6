// The message drawn over the run screen's main map: where its panel lies,
// where it goes beside the map's items the driver watches, where the body
// starts under one- and two-line headings, the vehicle and implement
// pictures, hit tests while shown and hidden, and what a tap does.
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/GUI/Map/VectorIcon.h"
#include "core/GUI/Pictures.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

const int kW = 392;
const int kH = 336;
const QColor kBackground(250, 250, 250);
// The levelling run screen's grade indicators, at its map's lower left and
// lower right.
const QRect kLeftIndicator(6, 188, 101, 153);
const QRect kRightIndicator(286, 188, 101, 153);

class MessageOverlayTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"vehicle_icon.png", "implement_icon.png"}));
        widget = std::make_unique<CMapWidget>(nullptr, "mainMap");
        widget->resize(kW, kH);
        overlay = new CMessageOverlay(widget.get());
        overlay->SetColour(QColor(255, 0, 0));
    }
    void TearDown() override
    {
        widget.reset(); // the overlay is the widget's child
        GuiTest::TearDown();
    }
    QImage Draw()
    {
        QImage image(kW, kH, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        overlay->draw(&painter);
        return image;
    }
    // The first row below the inner rectangle's top where a and b differ.
    static int FirstDifferentRow(const QImage& a, const QImage& b)
    {
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y))
                    return y;
            }
        }
        return -1;
    }

    TempRoot root;
    std::unique_ptr<CMapWidget> widget;
    CMessageOverlay* overlay = nullptr;
};

TEST_F(MessageOverlayTest, PanelCoversTheLowerRightInADitheredColour)
{
    // Hidden, nothing is drawn.
    QImage image = Draw();
    EXPECT_EQ(image.pixelColor(200, kH - 10), kBackground);
    overlay->SetShown(true);
    image = Draw();
    // The black outline starts at (W - 400, H - 96): here 8 pixels left of
    // the widget, so only its top edge shows.
    EXPECT_EQ(image.pixelColor(200, kH - 96), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(200, kH - 97), kBackground);
    // Inside, every other pixel carries the colour (Dense4), the rest shows
    // through.
    int coloured = 0;
    int through = 0;
    for (int x = kW - 40; x < kW - 20; ++x) {
        const QColor seen = image.pixelColor(x, kH - 20);
        coloured += seen == QColor(255, 0, 0);
        through += seen == kBackground;
    }
    EXPECT_EQ(coloured, 10);
    EXPECT_EQ(through, 10);
    // The text's area (what a tap takes away) ends at the panel's foot,
    // on the map.
    EXPECT_EQ(overlay->Area(), QRect(kW - 392, kH - 88, 384, 88));
    // Left of the panel nothing changes.
    EXPECT_EQ(image.pixelColor(0, kH - 120), kBackground);
}

// An item of the map the driver watches over the area it keeps clear (as
// the levelling grade indicator keeps its bar and chevrons).
class CWatchedItem : public CMapItem
{
public:
    CWatchedItem(CMapWidget* widget, const QRect& area) : CMapItem(widget), m_area(area) {}
    QRect KeepClear() const override { return m_area; }

private:
    QRect m_area;
};

TEST_F(MessageOverlayTest, StaysOffTheItemsTheDriverWatches)
{
    const QRect leftIndicator = kLeftIndicator;
    const QRect rightIndicator = kRightIndicator;
    CInfoItem area("Area");
    area.SetValue("12.5 ha");
    struct Case
    {
        const char* name;
        std::vector<QRect> indicators;
        bool infoBar;     // the bar in the top-left corner, showing an item
        int infoOverlay;  // 0 none, 1 closed (its tab), 2 open
        bool northArrow;
        QRect place;
        bool clear;       // of every area kept clear
    };
    const Case cases[] = {
        {"nothing watched: the lower right", {}, false, 0, false, {kW - 400, kH - 96, 400, 96}, true},
        {"the bar, the overlay's tab and the arrow above the bottom", {}, true, 1, true,
         {kW - 400, kH - 96, 400, 96}, true},
        {"an indicator at the bottom: the bottom rows, left of it", {rightIndicator}, false, 0, false,
         {kW - 400, kH - 96, 293, 96}, true},
        {"an indicator at the bottom, the bar at the top: left of the indicator", {rightIndicator}, true, 1, true,
         {kW - 400, kH - 96, 293, 96}, true},
        // Both indicators leave too little between them: the bottom rows
        // whole, over them (higher, the message would lie over the vehicle
        // in the middle of the map).
        {"indicators, bar, the overlay's tab and the arrow", {leftIndicator, rightIndicator}, true, 1, true,
         {kW - 400, kH - 96, 400, 96}, false},
        {"indicators, bar, the open overlay and the arrow", {leftIndicator, rightIndicator}, true, 2, true,
         {kW - 400, kH - 96, 400, 96}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CMapItem>> items;
        for (const QRect& indicator : c.indicators)
            items.push_back(std::make_unique<CWatchedItem>(widget.get(), indicator));
        if (c.infoBar) {
            auto bar = std::make_unique<CInfoBarOverlay>(widget.get(), 2);
            bar->SetItem(0, &area);
            items.push_back(std::move(bar));
        }
        if (c.infoOverlay > 0) {
            auto panel = std::make_unique<CInfoOverlay>(widget.get(), 64, 5);
            panel->SetItem(0, &area);
            if (c.infoOverlay == 2)
                panel->clicked();
            items.push_back(std::move(panel));
        }
        if (c.northArrow)
            items.push_back(std::make_unique<CNorthArrowOverlay>(widget.get(), nullptr));
        overlay->SetShown(true);
        EXPECT_EQ(overlay->Place(), c.place);
        EXPECT_EQ(overlay->Top(), c.place.top());
        // What it draws: inside its place, and nothing where an item is
        // kept clear.
        overlay->SetShown(false);
        const QImage without = Draw();
        overlay->SetShown(true);
        const QImage with = Draw();
        QRect drawn;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    drawn |= QRect(x, y, 1, 1);
        EXPECT_TRUE(c.place.adjusted(0, 0, 1, 1).contains(drawn)) << drawn.x() << "," << drawn.y() << " "
                                                                   << drawn.width() << "x" << drawn.height();
        bool meets = false;
        for (const auto& item : items)
            meets = meets || item->KeepClear().intersects(drawn);
        EXPECT_EQ(!meets, c.clear);
    }
}

// A widget stacked over the map (the run screen's small map at the top
// right) would hide the message: it goes beside it.
TEST_F(MessageOverlayTest, StaysOffAWidgetOverTheMap)
{
    QWidget area;
    area.resize(kW, kH);
    CMapWidget map(&area, "mainMap");
    map.setGeometry(0, 0, kW, kH);
    auto* message = new CMessageOverlay(&map);
    QWidget small(&area);
    small.setGeometry(kW - 96, 0, 96, 96);
    ShowFrameless(&area);
    struct Case
    {
        const char* name;
        std::vector<QRect> indicators;
        QRect place;
    };
    const Case cases[] = {
        {"nothing at the bottom: the lower right, whole", {}, {kW - 400, kH - 96, 400, 96}},
        {"an indicator at the lower right: left of it", {{286, 188, 101, 153}}, {kW - 400, kH - 96, 293, 96}},
        {"indicators at both lower corners: the bottom rows whole, over them",
         {{6, 188, 101, 153}, {286, 188, 101, 153}},
         {kW - 400, kH - 96, 400, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CWatchedItem>> items;
        for (const QRect& indicator : c.indicators)
            items.push_back(std::make_unique<CWatchedItem>(&map, indicator));
        message->SetShown(true);
        EXPECT_EQ(message->Place(), c.place);
        EXPECT_FALSE(message->Place().adjusted(0, 0, 1, 1).intersects(small.geometry()));
    }
    // One in the lower right corner: beside it; hidden, it hides nothing.
    small.setGeometry(kW - 96, kH - 96, 96, 96);
    EXPECT_EQ(message->Place(), QRect(kW - 400, kH - 96, 303, 96));
    small.hide();
    EXPECT_EQ(message->Place(), QRect(kW - 400, kH - 96, 400, 96)) << "a hidden widget hides nothing";
}

// The view's picture under the message: the vehicle in the middle of the
// map (where the pause icon and the benchmark lie when the driver pauses or
// benches), which the message points the driver at.
TEST_F(MessageOverlayTest, StaysOffTheVehicleTheViewDraws)
{
    BuildVectorIconSet();
    // Gone before the widget it draws on (a renderer that is the widget's
    // child would be destroyed inside the widget's own destruction).
    const auto owned = std::make_unique<CMapView2D>(nullptr, widget.get());
    CMapView2D* view = owned.get();
    view->SetOption(CMapView2D::eVehicleShown, true);
    widget->SetRenderer(view);
    CInfoItem area("Area");
    area.SetValue("12.5 ha");
    struct Case
    {
        const char* name;
        bool indicators;
        bool infoBar;
        bool northArrow;
        QRect place;
    };
    const Case cases[] = {
        {"nothing watched: the lower right", false, false, false, {kW - 400, kH - 96, 400, 96}},
        {"both indicators, the bar and the arrow: the bottom rows, not the middle", true, true, true,
         {kW - 400, kH - 96, 400, 96}},
        {"both indicators alone: the bottom rows", true, false, false, {kW - 400, kH - 96, 400, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CMapItem>> items;
        if (c.indicators) {
            items.push_back(std::make_unique<CWatchedItem>(widget.get(), kLeftIndicator));
            items.push_back(std::make_unique<CWatchedItem>(widget.get(), kRightIndicator));
        }
        if (c.infoBar) {
            auto bar = std::make_unique<CInfoBarOverlay>(widget.get(), 2);
            bar->SetItem(0, &area);
            items.push_back(std::move(bar));
            auto panel = std::make_unique<CInfoOverlay>(widget.get(), 64, 5);
            panel->SetItem(0, &area);
            items.push_back(std::move(panel));
        }
        if (c.northArrow)
            items.push_back(std::make_unique<CNorthArrowOverlay>(widget.get(), nullptr));
        view->SetVehiclePose(ENUPoint{0.0, 0.0, 0.0}, ENUPoint{0.0, -5.0, 0.0});
        ASSERT_TRUE(widget->WaitForFrame());
        const QRect vehicle = view->DrawnMarks().vehicle;
        ASSERT_FALSE(vehicle.isEmpty());
        overlay->SetShown(true);
        EXPECT_EQ(overlay->Place(), c.place);
        EXPECT_FALSE(overlay->Place().adjusted(0, 0, 1, 1).intersects(vehicle))
            << vehicle.x() << "," << vehicle.y() << " " << vehicle.width() << "x" << vehicle.height();
        overlay->SetShown(false);
    }
    widget->SetRenderer(nullptr);
}

TEST_F(MessageOverlayTest, LongHeadingMovesTheBodyDown)
{
    overlay->SetShown(true);
    struct Case
    {
        int headingLength;
        int bodyTop; // offset of the body's rectangle from the inner top
    };
    int firstInk[2] = {0, 0};
    const Case cases[] = {{45, 25}, {46, 45}};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.headingLength);
        // Words that wrap where the box ends.
        const QString heading = QString("Ab ").repeated(c.headingLength / 3 + 1).left(c.headingLength);
        overlay->SetHeading(heading);
        overlay->SetText(QString());
        const QImage without = Draw();
        overlay->SetText("Body");
        const QImage with = Draw();
        EXPECT_EQ(overlay->TextOffset(), c.bodyTop);
        firstInk[i] = FirstDifferentRow(without, with);
        ASSERT_GE(firstInk[i], kH - 88 + c.bodyTop);
        ASSERT_LT(firstInk[i], kH - 88 + c.bodyTop + 16);
    }
    EXPECT_EQ(firstInk[1] - firstInk[0], 20);
}

TEST_F(MessageOverlayTest, TaggedHeadingsDrawTheirPicture)
{
    struct Case
    {
        const char* heading;
        const char* picture; // nullptr: neither
    };
    const Case cases[] = {
        {"[Imp] Steering fault", "implement_icon.png"},
        {"[Veh] Steering fault", "vehicle_icon.png"},
        {"Steering fault [Imp]", nullptr},
    };
    overlay->SetShown(true);
    const QPoint sample(kW - 392 + 16, kH - 88 + 32 + 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        overlay->SetHeading(c.heading);
        const QColor seen = Draw().pixelColor(sample);
        // The middle of both pictures is opaque, and differs between them.
        const QPoint middle(16, 16);
        if (c.picture) {
            EXPECT_EQ(seen, PicturePixel(c.picture, middle));
        } else {
            EXPECT_NE(seen, PicturePixel("implement_icon.png", middle));
            EXPECT_NE(seen, PicturePixel("vehicle_icon.png", middle));
        }
    }
}

TEST_F(MessageOverlayTest, IconIsTheStandardOneOfItsKind)
{
    overlay->SetShown(true);
    overlay->SetIcon(3);
    const QImage critical = Draw();
    overlay->SetIcon(0);
    const QImage none = Draw();
    // Something is drawn in the icon's corner for a critical message only.
    bool differs = false;
    for (int y = kH - 88; y < kH - 88 + 32 && !differs; ++y) {
        for (int x = kW - 392; x < kW - 392 + 32 && !differs; ++x)
            differs = critical.pixel(x, y) != none.pixel(x, y);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(overlay->GetIcon(), 0);
}

TEST_F(MessageOverlayTest, OnlyAShownPanelIsHit)
{
    overlay->SetShown(true);
    Draw();
    const QPoint inside(kW - 100, kH - 40);
    EXPECT_TRUE(overlay->hitTest(inside.x(), inside.y()));
    EXPECT_FALSE(overlay->hitTest(10, 10));
    overlay->SetShown(false);
    EXPECT_FALSE(overlay->hitTest(inside.x(), inside.y()));
}

TEST_F(MessageOverlayTest, TapHidesItAndEndsTheBox)
{
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    overlay->SetRequestId("50000");
    overlay->SetIcon(2);
    overlay->SetShown(true);
    Draw();
    overlay->clicked();
    EXPECT_FALSE(overlay->IsShown());
    EXPECT_TRUE(overlay->WasClicked());
    ASSERT_TRUE(probe.WaitFor(SMessageBoxDataMessage::eMessageType, SMessageBoxDataMessage::eEnded));
    const auto ended = probe.Of(SMessageBoxDataMessage::eMessageType, SMessageBoxDataMessage::eEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(static_cast<const SSingleIntMessage&>(*ended[0].message).m_nValue, 50000);
    // Shown again, the mark is cleared.
    overlay->SetShown(true);
    EXPECT_FALSE(overlay->WasClicked());
}

} // namespace
