// The serial rate panel: the +/- buttons move the operator's offset by the
// controller's step and hand it to the controller for its next target, stop
// at the limits and at a zero target, and the texts follow the controller
// every 500 ms in the controller's units.

#include "../../core/GUI/InputTestSupport.h"
#include "ScriptedRateDriver.h"

#include "core/Preferences/PreferencesEntry.h"
#include "plugins/VRControl/VRLegacyControlPanel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

class VRLegacyPanelTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_prefs = std::make_unique<CInputTestPreferences>(0);
        m_panel = std::make_unique<CVRLegacyControlPanel>(nullptr);
        m_panel->resize(240, 240);
        ShowFrameless(m_panel.get());
    }
    void TearDown() override
    {
        m_panel.reset();
        m_driver.reset();
        m_prefs.reset();
        GuiTest::TearDown();
    }
    void Attach(double target, double step = 1.0, double maximum = 1000000.0, double minimum = 0.0)
    {
        m_driver = std::make_unique<CScriptedRateDriver>(step, maximum, minimum);
        m_driver->SetChannelTarget(0, target);
        m_panel->SetVRController(m_driver.get());
    }
    QPushButton* Plus() { return m_panel->findChild<QPushButton*>("m_pPlusButton"); }
    QPushButton* Minus() { return m_panel->findChild<QPushButton*>("m_pMinusButton"); }
    QString RateText() { return m_panel->findChild<QLabel*>("m_pRateValue")->text(); }
    QString OffsetText() { return m_panel->findChild<QLabel*>("m_pOffsetValue")->text(); }

    std::unique_ptr<CInputTestPreferences> m_prefs;
    std::unique_ptr<CVRLegacyControlPanel> m_panel;
    std::unique_ptr<CScriptedRateDriver> m_driver;
};

TEST_F(VRLegacyPanelTest, TheButtonsAndTextsSitWhereThePanelPlacesThem)
{
    ASSERT_NE(Plus(), nullptr);
    EXPECT_EQ(Plus()->geometry(), QRect(168, 50, 48, 48));
    EXPECT_EQ(Minus()->geometry(), QRect(168, 110, 48, 48));
    EXPECT_EQ(Plus()->text(), QString("+"));
    EXPECT_EQ(m_panel->findChild<QLabel*>("m_pOffsetLabel")->text(), QString("Offset"));
    EXPECT_EQ(m_panel->findChild<QLabel*>("m_pRateValue")->geometry().topLeft(), QPoint(60, 25));
    EXPECT_EQ(m_panel->findChild<QLabel*>("m_pRateValue")->width(), 100);
    // Before a controller reports, both captions have a value beside them.
    EXPECT_EQ(RateText(), QString("n/a"));
    EXPECT_EQ(OffsetText(), QString("n/a"));
    EXPECT_EQ(m_panel->objectName(), QString("VRate"));
    // The "+" is drawn: its face differs from the panel's background beside it.
    const QColor face = PixelAt(m_panel.get(), QPoint(192, 60));
    const QColor beside = PixelAt(m_panel.get(), QPoint(230, 60));
    EXPECT_NE(face, beside);
}

// Every text stands whole in its label (the descenders of "gal/a" too), and
// the rate stands on the line of its caption.
TEST_F(VRLegacyPanelTest, TheTextsStandWholeAndTheRateInLineWithItsCaption)
{
    for (const char* name : {"m_pRateLabel", "m_pRateValue", "m_pOffsetLabel", "m_pOffsetValue"}) {
        SCOPED_TRACE(name);
        const auto* label = m_panel->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), QFontMetrics(label->font()).height());
    }
    const QRect caption = m_panel->findChild<QLabel*>("m_pRateLabel")->geometry();
    const QRect value = m_panel->findChild<QLabel*>("m_pRateValue")->geometry();
    EXPECT_EQ(caption.center().y(), value.center().y());
    EXPECT_LT(m_panel->findChild<QLabel*>("m_pOffsetLabel")->geometry().bottom(),
              m_panel->findChild<QLabel*>("m_pOffsetValue")->geometry().top());
}

TEST_F(VRLegacyPanelTest, ThreePressesFromOneHundredGiveAnOffsetOfThreeAndATargetOf103)
{
    Attach(100.0);
    for (int i = 0; i < 3; ++i)
        Click(Plus());
    EXPECT_DOUBLE_EQ(m_panel->Offset(), 3.0);
    EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), 3.0);
    EXPECT_NEAR(m_driver->GetTargetRate(), 103.0, 1e-4);
    // The next tick (every 500 ms) shows it: "%6.1f " and "%.2f".
    ASSERT_TRUE(ProcessUntil([&] { return OffsetText() == "3.00"; }, 3000)) << OffsetText().toStdString();
    EXPECT_EQ(RateText(), QString(" 103.0 "));
    Click(Minus());
    EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), 2.0);
    m_panel->ResetOffset();
    EXPECT_DOUBLE_EQ(m_panel->Offset(), 0.0);
    EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), 0.0);
}

TEST_F(VRLegacyPanelTest, TheButtonsStopAtTheLimitsAndAtAZeroTarget)
{
    struct SCase {
        const char* what;
        double target, step, maximum, minimum;
        bool press; // press "+" (else "-")
        bool plusEnabled, minusEnabled;
        double sentOffset;
    };
    const SCase cases[] = {
        {"one step below the top", 100.0, 1.0, 101.0, 0.0, true, false, true, 1.0},
        {"one step above the bottom", 11.0, 1.0, 1000.0, 10.0, false, true, false, -1.0},
        {"in between", 50.0, 2.0, 1000.0, 0.0, true, true, true, 2.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(c.target, c.step, c.maximum, c.minimum);
        Click(c.press ? Plus() : Minus());
        EXPECT_EQ(Plus()->isEnabled(), c.plusEnabled);
        EXPECT_EQ(Minus()->isEnabled(), c.minusEnabled);
        EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), c.sentOffset);
        m_panel->ResetOffset();
    }
}

TEST_F(VRLegacyPanelTest, AtAZeroTargetMinusIsOffAndPlusMovesTheOffsetWithoutSendingIt)
{
    Attach(0.0);
    m_panel->UpdatePanel();
    EXPECT_FALSE(Minus()->isEnabled());
    EXPECT_TRUE(Plus()->isEnabled());
    // The press moves the target off zero: from then on the offset is sent.
    Click(Plus());
    EXPECT_DOUBLE_EQ(m_panel->Offset(), 1.0);
    EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), 1.0);
    // Back to zero: kept, not sent.
    Click(Minus());
    EXPECT_DOUBLE_EQ(m_panel->Offset(), 0.0);
    EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), 1.0);
    EXPECT_FALSE(Minus()->isEnabled());
}

TEST_F(VRLegacyPanelTest, WithoutAControllerNothingChanges)
{
    Click(Plus());
    Click(Minus());
    m_panel->timerTick();
    EXPECT_DOUBLE_EQ(m_panel->Offset(), 0.0);
    EXPECT_EQ(RateText(), QString("n/a"));
    EXPECT_EQ(OffsetText(), QString("n/a"));
    // A controller taken away again leaves the panel as it was.
    Attach(80.0);
    m_panel->SetVRController(nullptr);
    Click(Plus());
    EXPECT_DOUBLE_EQ(m_panel->Offset(), 0.0);
    EXPECT_DOUBLE_EQ(m_driver->GetRateOffset(), 0.0);
}

TEST_F(VRLegacyPanelTest, DickeyJohnRatesReadInTheApplicationTypesUnits)
{
    struct SCase { int type; const char* rate; const char* offset; };
    const SCase cases[] = {
        {0, "130.0 L/ha", "2.0 L/ha"}, {1, "130.0 kg/ha", "2.0 kg/ha"}, {2, "130.0 kg/ha", "2.0 kg/ha"},
    };
    g_pPreferences->m_auxController.Set("Dickey John");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        g_pPreferences->m_vrDickeyJohnApplicationType.Set(c.type);
        Attach(128.0, 2.0);
        Click(Plus());
        m_panel->timerTick();
        EXPECT_EQ(RateText(), QString(c.rate));
        EXPECT_EQ(OffsetText(), QString(c.offset));
        m_panel->ResetOffset();
    }
}

} // namespace
