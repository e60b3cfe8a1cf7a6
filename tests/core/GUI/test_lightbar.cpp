// The on-screen lightbar: which LEDs light in which picture for an offset,
// the clamping of both offsets, the accepted LED counts, the grey inactive
// bar and the second row; and the trimming of device texts.
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/Pictures.h"
#include "platform/Paths.h"

#include "GuiHarness.h"
#include "LightbarPixels.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace GuiHarness;

namespace {

const char* const kLeds[] = {"red_led.png", "grey_led.png", "green_led.png", "orange_led.png"};

class LightbarTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({kLeds[0], kLeds[1], kLeds[2], kLeds[3]}));
        bar = std::make_unique<CLightbarWidget>(nullptr, "lightbar");
        ShowFrameless(bar.get());
    }
    void TearDown() override
    {
        bar.reset();
        GuiTest::TearDown();
    }
    // The picture drawn at LED i, by its colour; "" for none of them.
    std::string SampledLed(const QImage& image, int i) const
    {
        const QColor seen = image.pixelColor(18 * i + 14, 16);
        for (const char* name : kLeds) {
            if (PicturePixel(name, QPoint(8, 8)) == seen) // the lamp's middle
                return name;
        }
        return "";
    }

    TempRoot root;
    std::unique_ptr<CLightbarWidget> bar;
};

TEST_F(LightbarTest, LitLedsFollowThePrimaryOffset)
{
    struct Case
    {
        int offset;
        std::map<int, std::string> lit; // every other LED is grey
    };
    const Case cases[] = {
        {0, {{16, "green_led.png"}, {17, "green_led.png"}, {18, "green_led.png"}}},
        {17, {{33, "orange_led.png"}, {34, "orange_led.png"}}},
        {15, {{31, "red_led.png"}, {32, "red_led.png"}, {33, "orange_led.png"}}},
        {-2, {{14, "red_led.png"}, {15, "red_led.png"}, {16, "green_led.png"}}},
        {-17, {{0, "orange_led.png"}, {1, "orange_led.png"}}},
    };
    bar->SetActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        bar->SetPrimaryOffset(c.offset);
        const QImage image = Grab(bar.get());
        for (int i = 0; i < 35; ++i) {
            const auto it = c.lit.find(i);
            const std::string expected = it == c.lit.end() ? "grey_led.png" : it->second;
            EXPECT_EQ(SampledLed(image, i), expected) << "LED " << i;
            EXPECT_EQ(bar->LedPictureName(i), expected) << "LED " << i;
        }
    }
}

TEST_F(LightbarTest, InactiveBarIsGreyWhateverTheOffset)
{
    for (int offset : {0, 5, -17}) {
        bar->SetActive(true);
        bar->SetPrimaryOffset(offset);
        bar->SetActive(false);
        const QImage image = Grab(bar.get());
        for (int i = 0; i < 35; ++i)
            EXPECT_EQ(SampledLed(image, i), "grey_led.png") << "offset " << offset << " LED " << i;
    }
}

TEST_F(LightbarTest, OffsetsAreClampedToTheBar)
{
    struct Case
    {
        int given;
        int stored;
    };
    for (const Case& c : {Case{40, 17}, Case{-40, -17}, Case{17, 17}, Case{3, 3}}) {
        bar->SetPrimaryOffset(c.given);
        EXPECT_EQ(bar->GetPrimaryOffset(), c.stored) << c.given;
    }
    // The clamp follows the LED count.
    bar->SetLedCount(21);
    bar->SetPrimaryOffset(40);
    EXPECT_EQ(bar->GetPrimaryOffset(), 10);

    // Without the second row the implement offset is not taken.
    bar->SetSecondaryOffset(2);
    EXPECT_EQ(bar->GetSecondaryOffset(), -1);
    bar->SetDualMode(true);
    for (const Case& c : {Case{9, 5}, Case{-9, -5}, Case{4, 4}, Case{-4, -4}, Case{5, 5}, Case{0, 0}}) {
        bar->SetSecondaryOffset(c.given);
        EXPECT_EQ(bar->GetSecondaryOffset(), c.stored) << c.given;
    }
}

TEST_F(LightbarTest, OnlyOddCountsFromFiveToThirtyFiveAreTaken)
{
    struct Case
    {
        int given;
        int count;
    };
    // Each case starts from the count the one before left.
    const Case cases[] = {{36, 35}, {3, 35}, {21, 21}, {4, 21}, {5, 5}, {37, 5}, {35, 35}, {20, 35}};
    for (const Case& c : cases) {
        bar->SetLedCount(c.given);
        EXPECT_EQ(bar->GetLedCount(), c.count) << c.given;
    }
}

TEST_F(LightbarTest, SecondRowLightsTheImplementLamps)
{
    bar->SetDualMode(true);
    bar->SetActive(true);
    struct Case
    {
        int offset;
        std::map<int, QColor> lit; // lamp j -> fill; others unlit
    };
    const QColor green(0, 255, 0);
    const QColor red(255, 0, 0);
    const QColor unlit(204, 204, 204);
    const Case cases[] = {
        {0, {{3, green}, {4, green}, {5, green}}},
        {9, {{8, red}}},
        {-3, {{0, red}, {1, red}, {2, red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("secondary " + std::to_string(c.offset));
        bar->SetSecondaryOffset(c.offset);
        const QImage image = Grab(bar.get());
        for (int j = 0; j < 9; ++j) {
            const auto it = c.lit.find(j);
            EXPECT_EQ(image.pixelColor(240 + 18 * j + 8, 24), it == c.lit.end() ? unlit : it->second) << "lamp " << j;
        }
        // The primary LEDs move up to the top row.
        EXPECT_EQ(image.pixelColor(18 * 17 + 14, 10), PicturePixel("green_led.png", QPoint(8, 8)));
    }
}

// A bar narrower than its LEDs at their usual pitch, as the steering
// diagnostics form has one (23 LEDs in 310 pixels), and the run screen's
// own: read from the pixels alone, every LED is drawn inside the bar, evenly
// spaced, the lit group about the bar's middle for the vehicle on the line.
TEST(LightbarPixelsTest, EveryLedIsDrawnWithTheMiddleOneAtTheMiddleOfTheBar)
{
    GuiHarness::Init();
    TempRoot root;
    ASSERT_TRUE(LightbarPixels::WriteSolidLedPictures(Platform::Path(QString::fromLatin1(Pictures::kImageFolder))));
    struct Case
    {
        int width;
        int count;
        int offset;
        std::string colours; // the LEDs drawn, left to right
    };
    const Case cases[] = {
        {310, 23, 0, std::string(10, '.') + "GGG" + std::string(10, '.')},
        {310, 23, 11, std::string(21, '.') + "OO"},
        {310, 23, -2, std::string(8, '.') + "RRG" + std::string(12, '.')},
        {640, 35, 0, std::string(16, '.') + "GGG" + std::string(16, '.')},
        {424, 23, 0, std::string(10, '.') + "GGG" + std::string(10, '.')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " LEDs in " + std::to_string(c.width) + " px, offset " +
                     std::to_string(c.offset));
        CLightbarWidget bar(nullptr, "lightbar");
        bar.resize(c.width, 32);
        bar.SetLedCount(c.count);
        bar.SetActive(true);
        bar.SetPrimaryOffset(c.offset);
        ShowFrameless(&bar);
        const std::vector<LightbarPixels::SLed> leds = LightbarPixels::Leds(Grab(&bar), 16);
        EXPECT_EQ(LightbarPixels::Colours(leds), c.colours);
        ASSERT_EQ(leds.size(), static_cast<std::size_t>(c.count));
        EXPECT_GE(leds.front().left, 0);
        EXPECT_LT(leds.back().right, c.width);
        // The middle LED's middle is the bar's, within half a pixel.
        EXPECT_NEAR(leds[static_cast<std::size_t>(c.count / 2)].Middle2(), c.width, 1);
        for (std::size_t i = 1; i < leds.size(); ++i)
            EXPECT_EQ(leds[i].Middle2() - leds[i - 1].Middle2(), leds[1].Middle2() - leds[0].Middle2())
                << "LED " << i << " evenly spaced";
    }
}

TEST(TextTrimming, TrailingNonAlphanumericsGo)
{
    struct Case
    {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"ACME-200\r\n", "ACME-200"}, {"Unit 7", "Unit 7"}, {"", ""}, {"-- .\r\n", ""}, {"v1.2 ..", "v1.2"},
        {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripTrailingNonAlphanumeric(QString::fromLatin1(c.given)), QString::fromLatin1(c.expected))
            << c.given;
}

} // namespace
