// The levelling run-screen panels: offset steps of both blades, fine and
// coarse; the point-and-slope page's slope steps within +-100 %, its keypad
// and the "Slope" preference; the contour page's uphill side; the tandem
// panel's separate blades.

#include "../../core/Field/SwathTestSupport.h"

#include "GuiHarness.h"

#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/UnitsConverter.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDControlPanel.h"
#include "plugins/GDControl/GDController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>
#include <memory>

using namespace GuiHarness;

namespace {

// A point-and-slope surface that counts what the panel does to it.
class CCountingSlope : public CPointSlopeSurface
{
public:
    // The surface starts level, so a slope seen later came from the panel or its controller.
    CCountingSlope() : CPointSlopeSurface(0.0) {}
    void Reset() override
    {
        // Each override counts and then hands on to the base class, so the surface still behaves
        // as a real one under test.
        ++resets;
        CPointSlopeSurface::Reset();
    }
    void StartSegment() override
    {
        ++segments;
        CPointSlopeSurface::StartSegment();
    }
    void SetSlope(double degrees) override
    {
        lastSlope = degrees;
        CPointSlopeSurface::SetSlope(degrees);
    }
    int resets = 0;
    int segments = 0;
    // No slope angle can be -1000 degrees, so this start value tells "never set" from a slope set
    // to 0.
    double lastSlope = -1000.0;
};

class GDControlPanelTest : public GuiTest
{
protected:
    // Finds a widget by type and object name, on whichever page it sits. A missing one fails the
    // test without ending it and returns null, so a caller that goes on must check, as Press does.
    template <class T> T* Child(QWidget& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, child) << name;
        return child;
    }
    void Press(QWidget& parent, const char* name)
    {
        // click() runs the connected slots before it returns, so the tests can check the outcome
        // on the next line. On a disabled button it does nothing.
        if (auto* button = Child<QPushButton>(parent, name))
            button->click();
    }

    // Members are built in order and destroyed in reverse, so the preferences exist before both
    // controllers and outlive them. Keep this one first.
    SwathTest::ScopedPreferences m_preferences;
    CGDController m_front;
    CGDController m_back;
};

TEST_F(GDControlPanelTest, OffsetStepsMoveBothBladesFineOrCoarseAndTheLabelShowsTheirMean)
{
    auto surface = std::make_shared<CCountingSlope>();
    m_front.SetDesignSurface(surface);
    m_back.SetDesignSurface(surface);
    // Different starting offsets show that a step is added to each blade's own offset rather than
    // one value being written to both. A fine step is 0.005: 0 and 0.2 become 0.005 and 0.205,
    // with a mean of 0.105.
    m_back.SetOffset(0.2);
    CGDControlPanel panel;
    panel.SetControllers(&m_front, &m_back);
    Press(panel, "gdOffsetUp");
    EXPECT_NEAR(0.005, m_front.GetOffset(), 1e-6);
    EXPECT_NEAR(0.205, m_back.GetOffset(), 1e-6);
    EXPECT_NEAR(0.105, panel.GetOffset(), 1e-6);
    // Coarse makes the step 0.1, so the blades go to -0.095 and 0.105, and the mean shown is
    // 0.005.
    Child<QPushButton>(panel, "gdCoarse")->click();
    Press(panel, "gdOffsetDown");
    EXPECT_NEAR(-0.095, m_front.GetOffset(), 1e-6);
    EXPECT_NEAR(0.105, m_back.GetOffset(), 1e-6);
    // At the precision zero is shown with ("0.005 m" as "0.000 m").
    EXPECT_EQ(Child<QLabel>(panel, "gdOffsetLabel")->text(),
              CUnitsTranslation::Units().FormatLength(0.005, CUnitsConverter::eAutoUnits, false));
    // Without controllers the steps touch nothing.
    panel.SetControllers(nullptr, nullptr);
    Press(panel, "gdOffsetUp");
    EXPECT_NEAR(-0.095, m_front.GetOffset(), 1e-6);
}

TEST_F(GDControlPanelTest, SlopeStepsStayWithinAHundredPercentAndStoreTheAngle)
{
    // The slope step in percent, read from the preferences.
    m_preferences.root.setDouble("Gradeon.Slope Adjust", 0.5);
    struct Case {
        double start;
        const char* button;
        double expected;
    };
    // A step that would pass 100 % is refused whole, not cut to the limit: 99.8 + 0.5 = 100.3
    // leaves 99.8, while 99.5 + 0.5 lands on 100 exactly and is taken. The same holds downwards.
    const Case cases[] = {{99.8, "gdSlopeUp", 99.8},   {99.5, "gdSlopeUp", 100.0},  {10.0, "gdSlopeUp", 10.5},
                          {-99.8, "gdSlopeDown", -99.8}, {-99.5, "gdSlopeDown", -100.0}, {0.0, "gdSlopeDown", -0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The controller is shared by all the cases, so each one gives it a new surface with its
        // counters at zero, and a new offset.
        auto surface = std::make_shared<CCountingSlope>();
        m_front.SetDesignSurface(surface);
        // An offset other than zero, so that the zero expected after the press shows the slope
        // step cleared it.
        m_front.SetOffset(0.3);
        // The preference holds the angle in degrees and the panel works in percent: 100 % is
        // atan(1), 45 degrees. It is set before the panel is made, since the panel takes its
        // starting slope from it.
        g_pPreferences->m_slope.Set(std::atan(c.start / 100.0) * 57.29577951308232);
        CGDControlPanel panel;
        panel.SetControllers(&m_front, nullptr);
        ASSERT_EQ(0, panel.CurrentPage());
        ASSERT_NEAR(c.start, panel.GetSlopePercent(), 1e-4);
        Press(panel, c.button);
        EXPECT_NEAR(c.expected, panel.GetSlopePercent(), 1e-4);
        // Checked for the refused steps too: a press starts a new segment and clears the offset
        // even when the slope stays as it was.
        EXPECT_EQ(1, surface->segments);
        EXPECT_EQ(0.0, m_front.GetOffset());
        const double angle = std::atan(c.expected / 100.0) * 57.29577951308232;
        EXPECT_NEAR(angle, g_pPreferences->m_slope.Get(), 1e-5);
        EXPECT_NEAR(angle, surface->lastSlope, 1e-5);
        EXPECT_EQ(QString::asprintf("%.2f %%", c.expected), Child<QLabel>(panel, "gdSlopeLabel")->text());
    }
}

TEST_F(GDControlPanelTest, TheKeypadSetsTheSlopeAndAnUnchangedAngleDoesNotResetTheSurface)
{
    auto surface = std::make_shared<CCountingSlope>();
    m_front.SetDesignSurface(surface);
    g_pPreferences->m_slope.Set(0.0);
    CGDControlPanel panel;
    panel.SetControllers(&m_front, nullptr);
    // Attaching the surface and the controllers may already have reset it, so only the resets
    // after this point are counted.
    const int resetsBefore = surface->resets;
    // Minus, then the digits, then OK.
    auto type = [](const QString& digits) {
        // The handler runs after this call has returned, so it holds its own copy of the digits.
        // It returns nothing, which ASSERT_NE needs.
        return [digits](QWidget* widget) {
            auto* keypad = qobject_cast<NumberKeyboard*>(widget);
            ASSERT_NE(nullptr, keypad);
            keypad->GetMinusKey()->click();
            for (QChar ch : digits)
                keypad->AddCharacter(QString(ch));
            keypad->GetOkKey()->click();
        };
    };
    // Armed before the press, because the keypad is modal: the click comes back only after the
    // handler has pressed OK.
    WhenModal(type("50"), "NumberKeyboard");
    Press(panel, "gdSlopeEdit");
    EXPECT_NEAR(-50.0, panel.GetSlopePercent(), 1e-6);
    // -50 % is atan(-0.5), about -26.565 degrees.
    EXPECT_NEAR(-26.56505117707799, g_pPreferences->m_slope.Get(), 1e-5);
    EXPECT_EQ(resetsBefore + 1, surface->resets);
    // The same value again: the angle is unchanged, no reset.
    WhenModal(type("50"), "NumberKeyboard");
    Press(panel, "gdSlopeEdit");
    EXPECT_NEAR(-50.0, panel.GetSlopePercent(), 1e-6);
    EXPECT_EQ(resetsBefore + 1, surface->resets);
}

TEST_F(GDControlPanelTest, ThePagesFollowTheModelAndTheUphillSideSignsTheLightbar)
{
    struct Case {
        std::shared_ptr<CDesignSurface> surface;
        int page;
    };
    // With the point-and-slope page as 0, each kind of surface has its own page. The multiplane
    // surface needs no data here, as only its type is looked at.
    const Case cases[] = {{std::make_shared<CPlaneSurface>(true), 1},
                          {std::make_shared<CContourSurface>(), 2},
                          {std::make_shared<CMultiplaneSurface>(nullptr), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        m_front.SetDesignSurface(c.surface);
        CGDControlPanel panel;
        panel.SetControllers(&m_front, nullptr);
        EXPECT_EQ(c.page, panel.CurrentPage());
    }
    // The controller still holds the multiplane surface of the last case. The uphill buttons are
    // found and can be clicked all the same, since the pages not shown are children of the panel
    // too.
    CGDControlPanel panel;
    panel.SetControllers(&m_front, nullptr);
    EXPECT_TRUE(Child<QPushButton>(panel, "gdUpHillRight")->isChecked());
    // No fix yet: the height error is unset, carried with its sign.
    const double error = m_front.GetHeightError();
    // With uphill on the right, as a new panel starts, the lightbar gets the height error negated;
    // on the left it gets it unchanged. Only the sign differs, so the values are compared exactly.
    EXPECT_EQ(-error, panel.GetLightbarValue());
    Child<QPushButton>(panel, "gdUpHillLeft")->click();
    // The two sides exclude each other: choosing left releases right.
    EXPECT_FALSE(Child<QPushButton>(panel, "gdUpHillRight")->isChecked());
    EXPECT_EQ(error, panel.GetLightbarValue());
}

TEST_F(GDControlPanelTest, TheTandemPanelStepsEachBladeAlone)
{
    CGDTandemDualControlPanel panel;
    // The front controller is the panel's left blade and the back controller its right.
    panel.SetControllers(&m_front, &m_back);
    Press(panel, "gdLeftOffsetUp");
    EXPECT_NEAR(0.005, m_front.GetOffset(), 1e-6);
    EXPECT_EQ(0.0, m_back.GetOffset());
    // Coarse belongs to one side only. The right blade then steps by 0.1 to -0.1, while the left,
    // stepped down further on, still moves by 0.005 and returns to 0.
    Child<QPushButton>(panel, "gdRightCoarse")->click();
    Press(panel, "gdRightOffsetDown");
    EXPECT_NEAR(-0.1, m_back.GetOffset(), 1e-6);
    EXPECT_NEAR(0.005, m_front.GetOffset(), 1e-6);
    Press(panel, "gdLeftOffsetDown");
    EXPECT_NEAR(0.0, m_front.GetOffset(), 1e-6);
    const QString units = CUnitsTranslation::Units().FormatLength(-0.1, CUnitsConverter::eAutoUnits, true);
    EXPECT_EQ(units, Child<QLabel>(panel, "gdRightOffsetLabel")->text());
    // Disengage and the GPS state are the single panel's.
    m_front.SetOffset(0.3);
    // The offset was changed on the controller and not by a button, so the label can only be right
    // if showing the panel reads it anew.
    ShowFrameless(&panel);
    EXPECT_EQ(CUnitsTranslation::Units().FormatLength(0.3, CUnitsConverter::eAutoUnits, true),
              Child<QLabel>(panel, "gdLeftOffsetLabel")->text());
}

} // namespace
