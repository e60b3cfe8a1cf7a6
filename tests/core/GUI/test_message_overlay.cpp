// The message drawn over the run screen's main map: where its panel lies,
// where the body starts under one- and two-line headings, the vehicle and
// implement pictures, hit tests while shown and hidden, and what a tap does.
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/Pictures.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

const int kW = 392;
const int kH = 336;
const QColor kBackground(250, 250, 250);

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
    EXPECT_EQ(overlay->Area(), QRect(kW - 392, kH - 88, 384, 90));
    // Left of the panel nothing changes.
    EXPECT_EQ(image.pixelColor(0, kH - 120), kBackground);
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
