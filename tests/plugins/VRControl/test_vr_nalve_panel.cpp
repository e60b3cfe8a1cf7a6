// The Swiftarm run-screen page against a scripted driver on a test clock:
// which notices it raises, replaces and closes, and what it shows.

#include "../../core/GUI/InputTestSupport.h"
#include "GuiHarness.h"
#include "ScriptedNalve.h"
#include "TempRoot.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/Pictures.h"
#include "plugins/VRControl/NalveDriver.h"
#include "plugins/VRControl/VRNalveControlPanel.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <string>
#include <vector>

namespace {

struct Notice {
    bool close;
    int id;
    std::string text;
};

class NalvePanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.SetClock([this] { return now; });
        panel.SetPublisher([this](const std::shared_ptr<SThreadedMessage>& m) {
            auto box = std::static_pointer_cast<SMessageBoxDataMessage>(m);
            if (box->m_pRequest)
                notices.push_back({false, box->m_pRequest->m_nRequestId, box->m_pRequest->m_Heading.toStdString()});
            else
                notices.push_back({true, box->m_pCloseRequest->m_IdText.toInt(), ""});
        });
        panel.ResetDisplayState();
        panel.SetVRController(&driver);
    }
    std::vector<Notice> Shown(int id) const
    {
        std::vector<Notice> out;
        for (const Notice& n : notices) {
            if (!n.close && n.id == id)
                out.push_back(n);
        }
        return out;
    }
    int Closes(int id) const
    {
        int n = 0;
        for (const Notice& x : notices)
            n += x.close && x.id == id ? 1 : 0;
        return n;
    }

    // Metric unless a test switches the units.
    CInputTestPreferences preferences{0};
    std::int64_t now = 1000;
    CScriptedNalve driver;
    CVRNalveControlPanel panel{nullptr, nullptr};
    std::vector<Notice> notices;
};

} // namespace

TEST_F(NalvePanel, ErrorBoxIsKeptReplacedAndClosedWhenQuiet)
{
    driver.state = 4;
    driver.code = 73;
    panel.UpdatePanel();
    driver.code = 73;
    now += 200;
    panel.UpdatePanel();
    ASSERT_EQ(Shown(CVRNalveControlPanel::kErrorBoxId).size(), 1u);
    EXPECT_EQ(Shown(CVRNalveControlPanel::kErrorBoxId)[0].text, "Swiftarm Error: E73");
    driver.code = 70;
    panel.UpdatePanel();
    ASSERT_EQ(Shown(CVRNalveControlPanel::kErrorBoxId).size(), 2u);
    const int closes = Closes(CVRNalveControlPanel::kErrorBoxId);
    now += 5999;
    panel.UpdatePanel();
    EXPECT_EQ(Closes(CVRNalveControlPanel::kErrorBoxId), closes);
    now += 1;
    panel.UpdatePanel();
    EXPECT_EQ(Closes(CVRNalveControlPanel::kErrorBoxId), closes + 1);
}

TEST_F(NalvePanel, NoCommsAfterThirtySecondsAndButtonsFollowTheLink)
{
    auto* plus = panel.findChild<QPushButton*>("ratePlus");
    ASSERT_NE(plus, nullptr);
    panel.UpdatePanel();
    EXPECT_FALSE(plus->isEnabled());
    now += 30999;
    panel.UpdatePanel();
    EXPECT_TRUE(Shown(CVRNalveControlPanel::kCommsBoxId).empty());
    now += 1;
    panel.UpdatePanel();
    panel.UpdatePanel();
    ASSERT_EQ(Shown(CVRNalveControlPanel::kCommsBoxId).size(), 1u);
    EXPECT_EQ(Shown(CVRNalveControlPanel::kCommsBoxId)[0].text, "No Swiftarm comms.");
    driver.state = 4;
    panel.UpdatePanel();
    EXPECT_TRUE(plus->isEnabled());
    EXPECT_EQ(Closes(CVRNalveControlPanel::kCommsBoxId), 1);
    plus->click();
    EXPECT_EQ(driver.increments, 1);
}

TEST_F(NalvePanel, IconBlinksWhileProductFlowsAndValuesShowTheRates)
{
    panel.UpdatePanel();
    auto* rate1 = panel.findChild<QLabel*>("rate1Value");
    auto* rate2 = panel.findChild<QLabel*>("rate2Value");
    ASSERT_NE(rate1, nullptr);
    EXPECT_EQ(rate1->text(), "187.1 L/ha");
    EXPECT_EQ(rate2->text(), ""); // 0.0 is what it starts from
    const bool phase = panel.GetBlinkPhase();
    for (int i = 0; i < 6; ++i)
        panel.UpdatePanel();
    EXPECT_EQ(panel.GetBlinkPhase(), phase); // no flow, unchanged mode
    driver.flow = 12.0;
    std::vector<bool> phases;
    for (int i = 0; i < 6; ++i) {
        panel.UpdatePanel();
        phases.push_back(panel.GetBlinkPhase());
    }
    // The first update counted once already (the mode changed from none to
    // Rate 1); from then on the phase turns every third update.
    EXPECT_EQ(phases, (std::vector<bool>{phase, !phase, !phase, !phase, phase, phase}));
}

TEST_F(NalvePanel, RatesReadInTheApplicationRateUnitOfTheDisplayUnits)
{
    driver.rate2 = 93.54;
    auto* rate1 = panel.findChild<QLabel*>("rate1Value");
    auto* rate2 = panel.findChild<QLabel*>("rate2Value");
    ASSERT_NE(rate1, nullptr);
    ASSERT_NE(rate2, nullptr);
    struct Case
    {
        int units;
        const char* rate1;
        const char* rate2;
    };
    // Switched as the display setup form switches them; the plugin then
    // resets the panel, which writes both rates anew.
    const Case cases[] = {{0, "187.1 L/ha", "93.5 L/ha"}, {1, "20.0 gal/a", "10.0 gal/a"},
                          {2, "20.0 gal/a", "10.0 gal/a"}, {0, "187.1 L/ha", "93.5 L/ha"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        preferences.SetUnitsSystem(c.units);
        panel.ResetDisplayState();
        panel.UpdatePanel();
        EXPECT_EQ(rate1->text(), QString(c.rate1));
        EXPECT_EQ(rate2->text(), QString(c.rate2));
    }
}

// Each rate stands clear of its caption, as far as a driver reads two
// words apart and more: "Rate 1  187.1 L/ha", never "Rate 1187.1". The
// widest rate the set-up form takes (5000 L/ha) still fits between its
// caption and the "+" button, a blank short of the button, in both units
// systems.
TEST_F(NalvePanel, RatesStandClearOfTheirCaptionsAndTheButtons)
{
    auto* plus = panel.findChild<QPushButton*>("ratePlus");
    ASSERT_NE(plus, nullptr);
    struct Case
    {
        int units;
        double rate1;
        double rate2;
    };
    const Case cases[] = {{0, 187.1, 93.54}, {0, 5000.0, 5000.0}, {1, 187.1, 93.54}, {1, 5000.0, 5000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "units " << c.units << " rate " << c.rate1);
        preferences.SetUnitsSystem(c.units);
        driver.rate1 = c.rate1;
        driver.rate2 = c.rate2;
        panel.ResetDisplayState();
        panel.UpdatePanel();
        for (int row = 1; row <= 2; ++row) {
            SCOPED_TRACE(row);
            auto* caption = panel.findChild<QLabel*>(QStringLiteral("rate%1Caption").arg(row));
            auto* value = panel.findChild<QLabel*>(QStringLiteral("rate%1Value").arg(row));
            ASSERT_NE(caption, nullptr);
            ASSERT_NE(value, nullptr);
            ASSERT_FALSE(value->text().isEmpty());
            const QFontMetrics captionMetrics(caption->font());
            const QFontMetrics valueMetrics(value->font());
            const int captionEnd = caption->x() + captionMetrics.horizontalAdvance(caption->text());
            const int valueWidth = valueMetrics.horizontalAdvance(value->text());
            const int valueStart = value->alignment() & Qt::AlignRight ? value->geometry().right() + 1 - valueWidth
                                                                       : value->x();
            const int wordGap = captionMetrics.horizontalAdvance(QLatin1Char(' '));
            EXPECT_GE(valueStart - captionEnd, 2 * wordGap)
                << caption->text().toStdString() << " | " << value->text().toStdString();
            EXPECT_LE(valueWidth, value->width()) << value->text().toStdString();
            EXPECT_GE(plus->x() - (value->geometry().right() + 1), wordGap);
        }
    }
}

// The three rates' lamps: each lit at the start; while product flows the
// lamp of the rate in force goes dim and lit again with the blinking, and
// the others stay lit.
TEST(NalvePanelLamps, TheLampOfTheRateInForceBlinks)
{
    GuiHarness::Init();
    TempRoot root;
    ASSERT_TRUE(GuiHarness::InstallPictures({"rate_icon_1.png", "rate_icon_2.png"}));
    CInputTestPreferences preferences{0};
    CScriptedNalve driver;
    CVRNalveControlPanel panel{nullptr, nullptr};
    panel.ResetDisplayState();
    panel.SetVRController(&driver);
    auto shown = [&panel](const char* lamp) {
        const auto* label = panel.findChild<QLabel*>(lamp);
        return label ? Pictures::NameOf(label->pixmap()) : QStringLiteral("no lamp");
    };
    for (const char* lamp : {"rate1Icon", "rate2Icon", "manualIcon"}) {
        SCOPED_TRACE(lamp);
        EXPECT_EQ(shown(lamp), "rate_icon_1.png");
    }
    // Product flows at rate 1: its lamp changes on every third update, dim
    // for three updates, then lit again.
    driver.flow = 12.0;
    const char* const rate1Lamp[] = {"rate_icon_1.png", "rate_icon_1.png", "rate_icon_2.png",
                                     "rate_icon_2.png", "rate_icon_2.png", "rate_icon_1.png"};
    int update = 0;
    for (const char* expected : rate1Lamp) {
        SCOPED_TRACE(testing::Message() << "update " << ++update);
        panel.UpdatePanel();
        EXPECT_EQ(shown("rate1Icon"), expected);
        EXPECT_EQ(shown("rate2Icon"), "rate_icon_1.png");
        EXPECT_EQ(shown("manualIcon"), "rate_icon_1.png");
    }
}
