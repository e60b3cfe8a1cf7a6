// The steering control panel: its widgets by name and place, the
// aggressiveness scale and its preference, the operation events each button
// publishes for the vehicle and the implement panel, and the nudge controls
// that only show while a nudge increment is set (sampled pixels).
#include "plugins/Steerline/SteerlineControlPanel.h"

#include "../../core/GUI/InputTestSupport.h"
#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "utilities/FontsAndPalettes.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

using P = CSteerlineControlPanel;

// Builds the control panel for either controller and checks it from three sides: its child
// widgets, the preferences it reads and writes, and the messages it exchanges on the bus. Make
// puts up a fresh panel from the preferences as they stand, so a test sets those first;
// PressAndCollect then clicks a button and returns the events published. Nudge visibility is
// checked both by widget state and by pixels that differ from this background colour. The
// preferences are global, shared by the panels of both controllers, and are set up anew for each
// test.
const QColor kBackground = FixedPalette().color(QPalette::Window);

class SteeringControlPanelTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        prefs = std::make_unique<CInputTestPreferences>(0);
    }
    void TearDown() override
    {
        // The panel goes before the preferences it reads, and both before the base fixture's
        // teardown.
        panel.reset();
        prefs.reset();
        GuiTest::TearDown();
    }
    // The two controllers keep separate entries. Tests use the negated flag to reach the entry
    // that the panel under test must not touch.
    static CPreferencesEntry<double>& Aggressiveness(bool vehicle)
    {
        return vehicle ? g_pPreferences->m_steerlineControllerSteeringAggressiveness
                       : g_pPreferences->m_implementControllerSteeringAggressiveness;
    }
    // Replaces any earlier panel, so pointers to the old one's children are dead after a second
    // call. The size has to hold the widget places in the geometry table, which reach 216 across
    // and 128 down.
    void Make(bool vehicle)
    {
        panel = std::make_unique<P>(nullptr, vehicle);
        panel->resize(216, 144);
        ShowFrameless(panel.get());
    }
    // A missing child is recorded as a failure without ending the test, so the null comes back and
    // callers that go on to use the pointer must check it.
    template <class T> T* Child(const char* name) const
    {
        T* child = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* name) const
    {
        const QLabel* label = Child<QLabel>(name);
        return label ? label->text() : QString();
    }
    // Whether anything but the panel's background is drawn in the rectangle.
    bool Drawn(const QRect& area) const
    {
        const QImage image = Grab(panel.get());
        // The bounds are inclusive because QRect's bottom() and right() are the last pixels
        // inside: a rectangle at 22, 46 of 40 by 14 is scanned to column 61 and row 59.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != kBackground)
                    return true;
        return false;
    }
    // Clicks the named button and returns the operation events it published.
    std::vector<int> PressAndCollect(const char* name)
    {
        // The probe has to exist before the click, or an event published at once could be missed.
        // It is local to the call, so events of earlier presses are not counted.
        BusProbe probe({kOperationEventMessage});
        QPushButton* button = Child<QPushButton>(name);
        if (!button)
            return {};
        PostClick(button);
        EXPECT_TRUE(probe.WaitFor(kOperationEventMessage, -1, 1, ScaledTimeoutMs(5000)));
        // Anything more the press published has come by the next pass.
        EXPECT_TRUE(probe.Flush());
        // Every event is kept, not just the first, so comparing with a one-element vector also
        // catches a button that publishes twice.
        std::vector<int> events;
        for (const auto& received : probe.Of(kOperationEventMessage))
            events.push_back(received.subType);
        return events;
    }

    std::unique_ptr<CInputTestPreferences> prefs;
    std::unique_ptr<P> panel;
};

TEST_F(SteeringControlPanelTest, WidgetsSitWhereTheDriverExpectsThem)
{
    // With an increment set the nudge controls are in use. Geometry, font and text are still
    // checked for the "no increment" label, which is hidden in this state.
    g_pPreferences->m_nudgeIncrement.Set(0.05);
    Make(true);
    struct SWidget
    {
        const char* name;
        QRect geometry;
        const char* text;
        const QFont* font;
    };
    // The "no increment" label lies across the same strip as the nudge buttons and caption, which
    // works because the two groups are not shown together. The total's text is null here because
    // it depends on the display units; it is compared with the converter's own output at the end
    // of the test.
    const SWidget widgets[] = {
        {"nudgeLeftButton", {20, 16, 48, 48}, "<", &kFontHelvetica16},
        {"nudgeRightButton", {148, 16, 48, 48}, ">", &kFontHelvetica16},
        {"nudgeCaption", {80, 18, 64, 24}, "Nudge", &kFontHelvetica16},
        {"noIncrementLabel", {20, 18, 196, 24}, "No nudge increment", &kFontHelvetica16},
        {"nudgeTotalLabel", {70, 45, 70, 16}, nullptr, &kFontHelvetica16},
        {"aggrDecrementButton", {20, 80, 48, 48}, "-", &kFontHelvetica24Bold},
        // "-" and "+" in one size.
        {"aggrIncrementButton", {148, 80, 48, 48}, "+", &kFontHelvetica24Bold},
        {"aggrCaption", {90, 80, 64, 24}, "Aggr", &kFontHelvetica16},
        {"aggressivenessLabel", {70, 110, 76, 16}, "100 %", &kFontHelvetica16},
    };
    for (const SWidget& w : widgets) {
        const QWidget* child = Child<QWidget>(w.name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->geometry(), w.geometry) << w.name;
        // Both sizes are compared because a QFont gives -1 for the one it was not set by; a single
        // comparison could match -1 with -1 and prove nothing.
        EXPECT_EQ(child->font().pixelSize(), w.font->pixelSize()) << w.name;
        EXPECT_EQ(child->font().pointSize(), w.font->pointSize()) << w.name;
        EXPECT_EQ(child->font().bold(), w.font->bold()) << w.name;
        if (!w.text)
            continue;
        if (const auto* button = qobject_cast<const QPushButton*>(child))
            EXPECT_EQ(button->text(), QString::fromLatin1(w.text)) << w.name;
        else
            EXPECT_EQ(static_cast<const QLabel*>(child)->text(), QString::fromLatin1(w.text)) << w.name;
    }
    EXPECT_EQ(Child<QPushButton>("nudgeLeftButton")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Child<QPushButton>("nudgeRightButton")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Child<QLabel>("nudgeTotalLabel")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(Child<QLabel>("aggressivenessLabel")->alignment(), Qt::AlignCenter);
    EXPECT_STREQ(panel->metaObject()->className(), "CSteerlineControlPanel");
    EXPECT_EQ(panel->objectName(), "steerlineControlPanel");
    EXPECT_TRUE(panel->IsVehicle());
    // The implement panel differs in object name, so the two can be told apart by name although
    // their class is the same.
    EXPECT_EQ(P(nullptr, false).objectName(), "implementControlPanel");
    EXPECT_EQ(panel->GetNudgeTotal(), 0.0);
    EXPECT_EQ(Text("nudgeTotalLabel"), prefs->Converter().FormatDistance(0.0, 2));
}

TEST_F(SteeringControlPanelTest, CaptionsAreTranslatedAndFollowTheTrimMode)
{
    // Installed before the panel is built, so the captions set at construction are looked up
    // through it. It stays in place for the trim switches, which must translate again.
    TaggingTranslator translator;
    Make(true);
    EXPECT_EQ(Text("aggrCaption"), Tagged("Aggr"));
    EXPECT_EQ(Text("nudgeCaption"), Tagged("Nudge"));
    EXPECT_EQ(Text("noIncrementLabel"), Tagged("No nudge increment"));
    panel->SetTrimMode(true);
    EXPECT_EQ(Text("nudgeCaption"), Tagged("Trim"));
    EXPECT_EQ(Text("noIncrementLabel"), Tagged("No trim increment"));
    panel->SetTrimMode(false);
    EXPECT_EQ(Text("nudgeCaption"), Tagged("Nudge"));
}

TEST_F(SteeringControlPanelTest, TheNoIncrementTextFitsItsLabelInBothModes)
{
    Make(true);
    auto* label = panel->findChild<QLabel*>("noIncrementLabel");
    ASSERT_NE(label, nullptr);
    for (bool trim : {false, true}) {
        SCOPED_TRACE(trim);
        panel->SetTrimMode(trim);
        // The text's width is measured in the label's own font against the room inside its
        // margins, so a longer wording or larger font that would be cut off fails here.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->text().toStdString();
    }
}

TEST_F(SteeringControlPanelTest, PreferenceMapsOntoTheDisplayScaleInStepsOfFive)
{
    struct SCase
    {
        double preference;
        int shown;
    };
    // The scale is 50 plus 100 times the preference, brought to a step of five: 0.52 gives 102 and
    // shows 100, 0.53 gives 103 and shows 105, 0.97 gives 147 and shows 145. The halfway case
    // 0.275 gives 77.5 and is expected to go down, to 75.
    const SCase cases[] = {{0.5, 100}, {0.52, 100}, {0.53, 105}, {0.0, 50}, {1.0, 150}, {0.275, 75}, {0.97, 145}};
    for (bool vehicle : {true, false}) {
        for (const SCase& c : cases) {
            Aggressiveness(vehicle).Set(c.preference);
            // The other controller's entry is put at the bottom of the scale, so a panel reading
            // the wrong one would show 50 instead of the expected value.
            Aggressiveness(!vehicle).Set(0.0);
            EXPECT_EQ(P::ReadAggressiveness(vehicle), c.shown) << c.preference;
            // Checked on a panel that is never shown: the value and its label must be right from
            // construction.
            P shown(nullptr, vehicle);
            EXPECT_EQ(shown.GetAggressiveness(), c.shown) << vehicle << " " << c.preference;
            const QLabel* label = shown.findChild<QLabel*>("aggressivenessLabel");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::number(c.shown) + " %");
        }
    }
}

TEST_F(SteeringControlPanelTest, AggressivenessButtonsStoreClampAndPublish)
{
    struct SCase
    {
        bool vehicle;
        double start;
        const char* button;
        int shown;
        double stored;
        int event;
    };
    // One press moves the display by 5 and the preference by 0.05. At the ends, 1.0 stays at 150 %
    // and 0.0 at 50 %, yet the event is still published. The case starting at 0.05 shows 55 and
    // lands exactly on the lower end.
    const SCase cases[] = {
        {true, 0.5, "aggrIncrementButton", 105, 0.55, P::kVehicleAggressivenessEvent},
        {true, 0.5, "aggrDecrementButton", 95, 0.45, P::kVehicleAggressivenessEvent},
        {true, 1.0, "aggrIncrementButton", 150, 1.0, P::kVehicleAggressivenessEvent},
        {true, 0.0, "aggrDecrementButton", 50, 0.0, P::kVehicleAggressivenessEvent},
        {false, 0.5, "aggrIncrementButton", 105, 0.55, P::kImplementAggressivenessEvent},
        {false, 0.05, "aggrDecrementButton", 50, 0.0, P::kImplementAggressivenessEvent},
        {false, 1.0, "aggrIncrementButton", 150, 1.0, P::kImplementAggressivenessEvent},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.vehicle ? " vehicle " : " implement ") + std::to_string(c.start));
        Aggressiveness(c.vehicle).Set(c.start);
        // 0.3 is neither a start nor a stored value in the table, so a write to the wrong entry
        // shows up below.
        Aggressiveness(!c.vehicle).Set(0.3);
        Make(c.vehicle);
        EXPECT_EQ(PressAndCollect(c.button), std::vector<int>{c.event});
        EXPECT_EQ(panel->GetAggressiveness(), c.shown);
        EXPECT_EQ(Text("aggressivenessLabel"), QString::number(c.shown) + " %");
        // A tolerance, because the stored value is the result of floating-point steps and need not
        // equal the literal exactly.
        EXPECT_NEAR(Aggressiveness(c.vehicle).Get(), c.stored, 1e-6);
        EXPECT_NEAR(Aggressiveness(!c.vehicle).Get(), 0.3, 1e-6) << "the other controller's is left alone";
    }
}

TEST_F(SteeringControlPanelTest, NudgeButtonsPublishAndLeaveTheTotalToTheController)
{
    LoggedTempRoot root(8);
    // Without an increment the nudge buttons are hidden and there would be nothing for the driver
    // to press.
    g_pPreferences->m_nudgeIncrement.Set(0.02);
    struct SCase
    {
        bool vehicle;
        const char* button;
        int event;
        const char* log;
    };
    const SCase cases[] = {
        {true, "nudgeLeftButton", P::kVehicleNudgeLeftEvent, "CSteerlineControlPanel::onNudgeLeftClick()"},
        {true, "nudgeRightButton", P::kVehicleNudgeRightEvent, "CSteerlineControlPanel::onNudgeRightClick()"},
        {false, "nudgeLeftButton", P::kImplementNudgeLeftEvent, "CSteerlineControlPanel::onNudgeLeftClick()"},
        {false, "nudgeRightButton", P::kImplementNudgeRightEvent, "CSteerlineControlPanel::onNudgeRightClick()"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.vehicle ? " vehicle" : " implement"));
        Make(c.vehicle);
        panel->SetNudgeTotal(0.25);
        // The search below starts from here, since the vehicle and implement cases log the same
        // text and an earlier case's line would otherwise satisfy a later one.
        const size_t logged = root.logText().size();
        const double aggressiveness = Aggressiveness(c.vehicle).Get();
        EXPECT_EQ(PressAndCollect(c.button), std::vector<int>{c.event});
        // The press only asks for a nudge; the panel must not add the 0.02 increment itself, so
        // the total stays at 0.25 until SetNudgeTotal is called.
        EXPECT_EQ(panel->GetNudgeTotal(), 0.25);
        EXPECT_EQ(Aggressiveness(c.vehicle).Get(), aggressiveness);
        EXPECT_EQ(panel->GetAggressiveness(), 100);
        EXPECT_NE(root.logText().find(c.log, logged), std::string::npos);
    }
}

TEST_F(SteeringControlPanelTest, NudgeTotalIsShownInTheDisplayUnits)
{
    Make(true);
    for (int system : {0, 1}) {
        // The units are switched before the total is set, so the label is formatted by the
        // converter in its new state.
        prefs->SetUnitsSystem(system);
        for (double total : {0.0, -0.3, 1.2345}) {
            panel->SetNudgeTotal(total);
            EXPECT_EQ(panel->GetNudgeTotal(), total);
            EXPECT_EQ(Text("nudgeTotalLabel"), prefs->Converter().FormatDistance(total, 2)) << system << " " << total;
        }
    }
    // Metric and imperial texts differ, so the converter really is used.
    prefs->SetUnitsSystem(0);
    panel->SetNudgeTotal(1.0);
    const QString metric = Text("nudgeTotalLabel");
    prefs->SetUnitsSystem(1);
    // The same total again on purpose: the label must be formatted anew even when the value has
    // not changed, or it would keep the metric text.
    panel->SetNudgeTotal(1.0);
    EXPECT_NE(Text("nudgeTotalLabel"), metric);
}

TEST_F(SteeringControlPanelTest, NudgeControlsShowOnlyWithANudgeIncrement)
{
    // Below the "no increment" text: the lower half of the "<" button, and
    // the "Aggr" controls, which always show.
    const QRect leftButtonFoot(22, 46, 40, 14);
    // Both sample areas start at row 46, below the "no increment" label, which ends at row 41, and
    // lie inside their buttons. Text of that label therefore cannot be mistaken for a button.
    const QRect rightButtonFoot(150, 46, 40, 14);
    const QRect minusButton(20, 80, 48, 48);
    struct SCase
    {
        double increment;
        bool trim;
        bool nudging;
        const char* noIncrementText;
    };
    const SCase cases[] = {
        {0.0, false, false, "No nudge increment"},
        {0.0, true, false, "No trim increment"},
        {0.05, false, true, nullptr},
        {0.1525, true, true, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.increment) + (c.trim ? " trim" : " nudge"));
        g_pPreferences->m_nudgeIncrement.Set(c.increment);
        // Built by hand instead of through Make, because the trim mode is to be set before the
        // panel is first shown.
        panel = std::make_unique<P>(nullptr, true);
        panel->resize(216, 144);
        panel->SetTrimMode(c.trim);
        ShowFrameless(panel.get());
        for (const char* name : {"nudgeLeftButton", "nudgeRightButton", "nudgeCaption", "nudgeTotalLabel"})
            EXPECT_EQ(Child<QWidget>(name)->isVisible(), c.nudging) << name;
        EXPECT_EQ(Child<QWidget>("noIncrementLabel")->isVisible(), !c.nudging);
        EXPECT_EQ(Drawn(leftButtonFoot), c.nudging);
        EXPECT_EQ(Drawn(rightButtonFoot), c.nudging);
        EXPECT_TRUE(Drawn(minusButton));
        // Null marks the cases where the label is hidden and its wording does not matter.
        if (c.noIncrementText) {
            EXPECT_EQ(Text("noIncrementLabel"), QString::fromLatin1(c.noIncrementText));
        }
    }
}

TEST_F(SteeringControlPanelTest, IncrementSetLaterShowsTheButtonsAtTheNextShowOrUpdate)
{
    Make(true);
    EXPECT_FALSE(Child<QWidget>("nudgeLeftButton")->isVisible());
    g_pPreferences->m_nudgeIncrement.Set(0.03);
    // Set while the nudge controls are still hidden, to check that the total survives until they
    // appear.
    panel->SetNudgeTotal(-0.12);
    // Changing the preference does not notify the panel; showing it again is what makes it read
    // the increment.
    panel->hide();
    panel->show();
    ProcessEvents(0);
    EXPECT_TRUE(Child<QWidget>("nudgeLeftButton")->isVisible());
    EXPECT_FALSE(Child<QWidget>("noIncrementLabel")->isVisible());
    EXPECT_EQ(Text("nudgeTotalLabel"), prefs->Converter().FormatDistance(-0.12, 2)) << "the total is kept";

    g_pPreferences->m_nudgeIncrement.Set(0.0);
    // The direct call does the same for a panel that stays on screen, here in the other direction.
    panel->UpdateNudgeControls();
    EXPECT_FALSE(Child<QWidget>("nudgeRightButton")->isVisible());
    EXPECT_TRUE(Child<QWidget>("noIncrementLabel")->isVisible());
}

TEST_F(SteeringControlPanelTest, SteeringSettingsChangedWhileShownUpdateTheNudgeControls)
{
    // The vehicle settings form runs over the run screen: the panel stays
    // shown and hears of the new increment only from the bus.
    Make(false);
    // The pointer stays good throughout because the test keeps the one panel, which is never
    // hidden or rebuilt.
    QWidget* left = Child<QWidget>("nudgeLeftButton");
    ASSERT_FALSE(left->isVisible());
    g_pPreferences->m_nudgeIncrement.Set(0.04);
    BusProbe probe({kSettingChangeMessage});
    // Another setting's change leaves the panel as it is.
    g_Dispatcher.Publish(MakeThreadedMessage<SSingleIntMessage>(kSettingChangeMessage, 1, 1));
    // Waiting until the message has gone through gives the check below its meaning: straight after
    // publishing, the button would still be hidden whether or not the panel reacts.
    ASSERT_TRUE(probe.WaitFor(kSettingChangeMessage, 1));
    ASSERT_TRUE(probe.Flush());
    EXPECT_FALSE(left->isVisible());
    // The steering settings of either controller: the increment is shared.
    EXPECT_TRUE(PublishAndWait(MakeThreadedMessage<SSingleIntMessage>(kSettingChangeMessage, 0, 1),
                               [&] { return left->isVisible(); }, ScaledTimeoutMs(5000)));
    EXPECT_FALSE(Child<QWidget>("noIncrementLabel")->isVisible());
    g_pPreferences->m_nudgeIncrement.Set(0.0);
    EXPECT_TRUE(PublishAndWait(MakeThreadedMessage<SSingleIntMessage>(kSettingChangeMessage, 0, 4),
                               [&] { return !left->isVisible(); }, ScaledTimeoutMs(5000)));
}

} // namespace
