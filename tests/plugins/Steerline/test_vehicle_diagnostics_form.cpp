// The vehicle diagnostics form on the real bus, with two controller places
// (selector 1 and 4): the configuration requests sent once the selector is
// set and nothing before; the status reports mirrored in both engage
// buttons; engage and disengage as operator commands with the report after
// a press skipped whole; the fault and warning buttons; the platform's
// steering type; the pages and their class-wide flags; reports of the
// other controller ignored.

#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "core/Bus/NavDataMessage.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/ReadOnlyDial.h"
#include "core/GUI/ReadOnlySlider.h"
#include "core/Guidance/GPSData.h"
#include "core/Bus/SteeringInfo.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/UnitsConverter.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <QPushButton>
#include <QSlider>

using namespace SteeringTest;
using namespace GuiHarness;

// GoogleTest looks PrintTo up through the namespace of the printed type, so this stands in the
// global namespace beside QString and not in the unnamed one below. With it a failed comparison of
// two texts prints them in quotes, where leading blanks such as those of "   4.5 deg" can be
// counted.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Filled by position in the braces of the calls to Report, so the order of the members is part of
// every such call: {kSX_Steering, 2, 9, 4} means warning 9 and fault 4. Values left out stay 0,
// which the form then takes as reported numbers, not as missing ones.
struct SStatusReport
{
    // Becomes m_StatusWord0. With kSX_Steering the form enables its engage buttons and guidance
    // controls; the tests use 2 and 0 for a controller that does not steer.
    int steering = kSX_Steering;
    // Becomes m_StatusWord1. While the controller steers, 2 shows the engage buttons as
    // NOT_ENGAGED and 3 as ENGAGED.
    int system = 2;
    int warning = 0;
    int fault = 0;
    // A reason other than 0 turns the ready state into CANNOT_ENGAGE: {kSX_Steering, 2, 0, 0, 5}
    // is ready but not allowed.
    int noAuto = 0;
};

// The tests publish what a controller would report and read the form's widgets, while the recorder
// keeps what the form sends. The two responders answer the form's configuration questions from
// threads of their own, so nothing may be checked before a wait has shown that the message
// concerned has arrived.
class VehicleDiagnosticsTest : public GuiTest
{
protected:
    // The order matters: the recorder has its subscriptions before it starts, and the responders
    // have their platform record before they can be asked for it. All three run before a test
    // builds its form, so the first command of the form already finds them listening.
    void SetUp() override
    {
        GuiTest::SetUp();
        // The LED test compares pictures by these file names. A fatal failure in SetUp keeps
        // GoogleTest from running the test body, so a missing picture does not turn up later as a
        // puzzling failure of a widget.
        ASSERT_TRUE(InstallPictures({"camera_1.png", "grey_led.png", "green_led.png"}));
        // The types a form might send. The notices and readings the tests publish themselves are
        // not among them, so checks such as "no message at all" count the form's side of the
        // traffic and not the test's own.
        for (int type : {kCoreUIMessage, kSteeringCommandMessage, kOperationEventMessage, kTAPValueMessage,
                         kSettingChangeMessage})
            recorder.Subscribe(type);
        recorder.Start(QThread::NormalPriority);
        // The platform record the places answer with: a type no other
        // step uses, so that Open can wait for it.
        SSX_PlatformConfigurationInfo platform;
        // Both places get the same record, so Open can wait for the same type whichever selector
        // it was given.
        platform.m_vtt = kAnsweredType;
        vehicle.SetPlatform(platform);
        implement.SetPlatform(platform);
        vehicle.Start(QThread::NormalPriority);
        implement.Start(QThread::NormalPriority);
    }
    // Closing the form sends commands, so it has to go while the recorder, the responders and the
    // base fixture are still up. The base class is torn down last, the reverse of SetUp.
    void TearDown() override
    {
        form.reset();
        GuiTest::TearDown();
    }
    // Returns once the platform record of the asked controller has reached the form, so the tests
    // start from a form that has had its first answer. The wait is an EXPECT because a fatal
    // assertion cannot be used in a function that returns a value. The new form is built before
    // the assignment destroys a former one, so tests that open several forms in a loop reset the
    // old one first.
    CVehicleDiagnosticsDialog& Open(int selector = 1)
    {
        form = std::make_unique<CVehicleDiagnosticsDialog>();
        form->SetController(selector);
        ShowFrameless(form.get());
        EXPECT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == kAnsweredType; }));
        return *form;
    }
    // A status report from the controller of this purpose, handled once the
    // bus has brought it to the form.
    void Report(int source, const SStatusReport& r)
    {
        // The source is not part of the record but goes into the message around it, and it is what
        // the form compares with its selector. Report(4, ...) to a form on selector 1 must
        // therefore change nothing.
        SSX_StatusInfo s;
        s.m_StatusWord0 = r.steering;
        s.m_StatusWord1 = r.system;
        s.m_WarningNumber = r.warning;
        s.m_FaultNumber = r.fault;
        s.m_NoAutoReason = r.noAuto;
        g_Dispatcher.Publish(
            std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, eSX_StatusInfo, source, s));
        // Without this the caller would read the widgets before the form had handled the report.
        // It works for a report of the other controller too, since the marker record is addressed
        // to every controller.
        Sync();
    }
    // A platform record for every controller (number 0) with a marker type:
    // once the form has it, it has every message published before it.
    void Sync()
    {
        // Each call takes a new number, 1001 first, so a marker left from an earlier call can't
        // end the wait early. The marker stays behind as the form's steering type: a test that
        // depends on the type publishes its own record again after a Sync. The marker record also
        // lists no detail items, which is why the details tests wait for a shown value instead of
        // calling this.
        const int marker = ++m_nMarker;
        SSX_PlatformConfigurationInfo p;
        p.m_vtt = 1000 + marker;
        g_Dispatcher.Publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, 0, p));
        // A fatal assertion in a helper leaves only the helper. After a timeout here the test goes
        // on and its next checks fail too, so the first failure in the output is the one to read.
        ASSERT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == 1000 + marker; }, 5000));
    }
    // findChild matches class and object name together and gives null when either differs, so
    // renaming a widget in the form breaks these lookups at run time and not in the compiler.
    QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QGroupBox* Box(const char* name) const { return form->findChild<QGroupBox*>(name); }
    // The operator commands (type 0) the form sent, as ids.
    std::vector<int> CoreCommands() const
    {
        // Collected from the start of the test or the last Clear, so the list grows from press to
        // press: after an engage and a disengage it is {3, 5}, not just the last id.
        std::vector<int> out;
        for (const SThreadedMessagePtr& m : recorder.Messages())
            if (m->m_Type == kCoreUIMessage)
                out.push_back(m->m_SubType);
        return out;
    }
    // The second number of a pair is the controller the command is addressed to, 1 or 4. Comparing
    // whole lists of pairs checks ids, addressees and order at once.
    std::vector<std::pair<int, int>> SteeringCommands() const
    {
        std::vector<std::pair<int, int>> out;
        for (const SThreadedMessagePtr& m : recorder.Messages())
            if (m->m_Type == kSteeringCommandMessage)
                out.emplace_back(m->m_SubType, CRecorder::Value(*m));
        return out;
    }
    int States(CEngageButton* button) const { return button->GetVehicleState(); }

    // Must differ from the types the tests publish themselves (1, 2, 3, 5 and 7) and from the
    // markers of Sync, which start at 1001. Otherwise a wait for one of them could be met by
    // another record.
    static constexpr int kAnsweredType = 77;
    // Declared first and so destroyed last, after the recorder, the responders and the form. Its
    // logText is where the engage test finds the line written for a press.
    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CPreferences preferences;
    CRecorder recorder;
    CSteeringResponder vehicle{1};
    CSteeringResponder implement{4};
    std::unique_ptr<CVehicleDiagnosticsDialog> form;
    // A new fixture is built for each test, so the count starts at 0 every time and the markers
    // need to be unique only within one test.
    int m_nMarker = 0;
};

// Takes the form through its life by hand rather than with Open, because the moment between
// building it and SetController is what the first check is about. The list after that pins the
// order of the commands on opening, and the tail of the list those on closing.
TEST_F(VehicleDiagnosticsTest, TheSelectorComesFirstAndTheConfigurationsAreAskedForOnce)
{
    form = std::make_unique<CVehicleDiagnosticsDialog>();
    // A check that nothing was sent can't wait for a message, so the event loop runs for a while
    // first to give a stray one time to reach the recorder.
    ProcessEvents(50);
    EXPECT_TRUE(recorder.Messages().empty()) << "nothing may go out before the selector is set";
    form->SetController(1);
    // The step of the nudge buttons first, then the four questions.
    const std::vector<std::pair<int, int>> asked = {{eSX_NudgeIncrementChangedCommand, 1},
                                                    {eSX_RequestPlatformConfigurationInfo, 1},
                                                    {eSX_RequestHardwareConfigurationInfo, 1},
                                                    {eSX_RequestSoftwareConfigurationInfo, 1},
                                                    {eSX_RequestSafetyConfigurationInfo, 1}};
    // Waits for five or more and then compares the full list, so a surplus command that has
    // arrived by then fails the comparison instead of passing unseen.
    ASSERT_TRUE(WaitFor([&] { return SteeringCommands().size() >= asked.size(); }));
    EXPECT_EQ(SteeringCommands(), asked);
    // An id of -1 stands for commands of any id. The vehicle's place must have received all five,
    // while the implement's place may have none addressed to 4.
    EXPECT_TRUE(vehicle.WaitFor([&] { return vehicle.Count(kSteeringCommandMessage, -1) >= asked.size(); }));
    EXPECT_EQ(implement.Count(kSteeringCommandMessage, -1, 4), 0u);
    EXPECT_EQ(form->GetTitleLabel()->text(), QString("Vehicle Controller Setup - Guidance"));
    // Closing takes the override back and gives the configured step back,
    // to this controller only.
    form.reset();
    ASSERT_TRUE(WaitFor([&] { return SteeringCommands().size() >= asked.size() + 2; }));
    const std::vector<std::pair<int, int>> closing = {{eSX_SteeringAngleOverrideDisableCommand, 1},
                                                      {eSX_NudgeIncrementChangedCommand, 1}};
    const std::vector<std::pair<int, int>> all = SteeringCommands();
    // What follows the first five entries, which were compared above, is what the closing sent.
    // The override must be given up before the step is restored.
    const std::vector<std::pair<int, int>> sentOnClosing(all.begin() + asked.size(), all.end());
    EXPECT_EQ(sentOnClosing, closing);
    EXPECT_FALSE(CVehicleDiagnosticsDialog::IsAnyPageShown());
}

TEST_F(VehicleDiagnosticsTest, TheImplementFormCarriesItsOwnCaption)
{
    Open(4);
    EXPECT_EQ(form->GetTitleLabel()->text(), QString("Implement Controller Setup - Guidance"));
    EXPECT_EQ(form->windowTitle(), QString("Implement Controller Setup"));
    ASSERT_TRUE(WaitFor([&] { return SteeringCommands().size() >= 5; }));
    // The loop takes in every steering command recorded up to here, the nudge step as well as the
    // four questions, so one command sent with a fixed controller number would show.
    for (const auto& command : SteeringCommands())
        EXPECT_EQ(command.second, 4);
}

// One sequence on one form, in which each step depends on the state left by the one before: ready,
// pressed, a report skipped, a report followed, then ready but not allowed. A report inserted in
// between would use up the skip that the press has armed.
TEST_F(VehicleDiagnosticsTest, EngageAndDisengageGoAsOperatorCommandsAndTheNextReportIsSkipped)
{
    Open(1);
    CEngageButton* guidance = form->GetGuidanceEngageButton();
    CEngageButton* steering = form->GetSteeringEngageButton();
    EXPECT_FALSE(guidance->isEnabled());
    EXPECT_FALSE(steering->isEnabled());

    Report(1, {kSX_Steering, 2});
    EXPECT_TRUE(guidance->isEnabled());
    EXPECT_EQ(States(guidance), CEngageButton::NOT_ENGAGED);
    EXPECT_EQ(States(steering), CEngageButton::NOT_ENGAGED);
    EXPECT_TRUE(form->AreGuidanceControlsEnabled());

    Click(guidance);
    // Checked right after the click, before any report: the button changes its picture on the
    // press itself and does not wait for the controller's answer.
    EXPECT_EQ(States(guidance), CEngageButton::ENGAGED);
    ASSERT_TRUE(WaitFor([&] { return CoreCommands().size() == 1; }));
    EXPECT_EQ(CoreCommands(), std::vector<int>{3});
    EXPECT_NE(m_root.logText().find("Button: Engage"), std::string::npos);

    // The report after the press predates it: skipped whole, the warning
    // and fault numbers too.
    Report(1, {kSX_Steering, 2, 9, 4});
    // The report just sent says ready, system 2. Had the form followed it, the button would have
    // fallen back to NOT_ENGAGED.
    EXPECT_EQ(States(guidance), CEngageButton::ENGAGED);
    // 0 and not -1, since the first report of this test, before the press, already brought warning
    // 0 and fault 0. The 9 and 4 of the skipped report must not replace them.
    EXPECT_EQ(form->GetLastWarningNumber(), 0);
    EXPECT_EQ(form->GetLastFaultNumber(), 0);
    // The next one counts as a change: both buttons follow it.
    Report(1, {kSX_Steering, 3});
    EXPECT_EQ(States(guidance), CEngageButton::ENGAGED);
    EXPECT_EQ(States(steering), CEngageButton::ENGAGED);

    // Ready but not allowed: CANNOT_ENGAGE, and a press disengages.
    Report(1, {kSX_Steering, 2, 0, 0, 5});
    EXPECT_EQ(States(guidance), CEngageButton::CANNOT_ENGAGE);
    // The button stays usable although engaging is not possible, as a press in this state is the
    // operator's way to send the disengage command.
    EXPECT_TRUE(guidance->isEnabled());
    Click(guidance);
    ASSERT_TRUE(WaitFor([&] { return CoreCommands().size() == 2; }));
    // The recorder was not cleared, so the 3 of the first press still stands in front. The 5 is
    // what the press on CANNOT_ENGAGE sent.
    EXPECT_EQ(CoreCommands(), (std::vector<int>{3, 5}));
    EXPECT_NE(m_root.logText().find("Button: Disengage"), std::string::npos);
}

// Opened from the steering plugin the form's engage buttons show the run
// screen's button, whatever the controller's steering state, and a press on
// either is a press on it: the form itself sends nothing.
TEST_F(VehicleDiagnosticsTest, FollowingTheRunScreensButtonBothShowItAndPressIt)
{
    // A button without a parent that lives in the test body. The form follows it, so the form is
    // reset at the end of the test: TearDown would do that only after this local had been
    // destroyed.
    CEngageButton runScreen(nullptr, "engageButton");
    int runScreenClicks = 0;
    QObject::connect(&runScreen, &QAbstractButton::clicked, [&] { ++runScreenClicks; });
    runScreen.SetAvailable(true);
    form = std::make_unique<CVehicleDiagnosticsDialog>();
    // Given before the selector, so the form follows this button from its first report on. That is
    // why Open, which sets the selector at once, is not used here.
    form->FollowEngageButton(&runScreen);
    form->SetController(1);
    ShowFrameless(form.get());
    ASSERT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == kAnsweredType; }));
    CEngageButton* guidance = form->GetGuidanceEngageButton();
    CEngageButton* steering = form->GetSteeringEngageButton();
    // The controller is ready but does not steer yet: the run screen's
    // button says ready, and so do the form's.
    Report(1, {2, 2});
    // With steering word 2 a form that follows no button disables both of its engage buttons. Here
    // they must be enabled, because the run screen's button was made available.
    for (CEngageButton* button : {guidance, steering}) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(States(button), CEngageButton::NOT_ENGAGED);
    }
    Click(guidance);
    EXPECT_EQ(runScreenClicks, 1);
    EXPECT_EQ(States(&runScreen), CEngageButton::ENGAGED);
    EXPECT_EQ(States(steering), CEngageButton::ENGAGED);
    // Reports change nothing the run screen's button does not show.
    Report(1, {2, 2, 0, 0, 5});
    // The report carried a no-auto reason of 5, which would give CANNOT_ENGAGE on a form that goes
    // by the reports. The state from the press stays.
    EXPECT_EQ(States(guidance), CEngageButton::ENGAGED);
    runScreen.SetAvailable(false);
    // No event loop runs between the change and this check, so the form takes over the state of
    // the followed button at once.
    EXPECT_EQ(States(guidance), CEngageButton::CANNOT_ENGAGE);
    Click(guidance);
    EXPECT_EQ(runScreenClicks, 1) << "unavailable, as on the run screen";
    ProcessEvents(50);
    EXPECT_TRUE(CoreCommands().empty()) << "the run screen's plugin asks, not the form";
    form.reset();
}

// Engaged is shown first so that there is a picture to keep. The second report has system word 2,
// which would mean NOT_ENGAGED from a steering controller, yet with steering word 2 the form only
// disables the buttons and leaves their state alone.
TEST_F(VehicleDiagnosticsTest, AControllerThatDoesNotSteerDisablesTheButtonsButKeepsTheirPictures)
{
    Open(1);
    Report(1, {kSX_Steering, 3});
    CEngageButton* guidance = form->GetGuidanceEngageButton();
    ASSERT_EQ(States(guidance), CEngageButton::ENGAGED);
    Report(1, {2, 2});
    EXPECT_FALSE(guidance->isEnabled());
    EXPECT_FALSE(form->GetSteeringEngageButton()->isEnabled());
    EXPECT_EQ(States(guidance), CEngageButton::ENGAGED);
    EXPECT_FALSE(form->AreGuidanceControlsEnabled());
}

TEST_F(VehicleDiagnosticsTest, FaultAndWarningButtonsFollowTheNumbersOfThisControllerOnly)
{
    Open(1);
    QPushButton* faults = Button("pushButtonViewFaultLog");
    QPushButton* warning = Button("pushButtonAckWarning");
    EXPECT_FALSE(faults->isEnabled());
    EXPECT_FALSE(warning->isEnabled());
    EXPECT_EQ(warning->text(), QString("View\nWarning"));
    // "View Warning" has nothing to show before any report: even its slot
    // asks for nothing.
    form->onButtonAckWarning();

    // Another controller's numbers are not this form's.
    Report(4, {kSX_Steering, 2, 6, 12});
    EXPECT_FALSE(faults->isEnabled());
    // -1 means that no report of this form's own controller has been taken yet, unlike 0, which is
    // a report without a fault. The 12 of controller 4 must not show here.
    EXPECT_EQ(form->GetLastFaultNumber(), -1);

    struct SCase
    {
        int fault;
        const char* colour;
    };
    // Only a number above 0 is a fault: 1 and 12 turn the button red, while 0 and -3 leave it
    // grey. The button is enabled in all four cases, as any report of its own controller makes the
    // log available.
    for (const SCase& c : {SCase{0, "rgb(153,153,153)"}, SCase{1, "rgb(255,0,0)"}, SCase{12, "rgb(255,0,0)"},
                           SCase{-3, "rgb(153,153,153)"}}) {
        // The warning is set 20 above the fault, so the two numbers can't be mistaken for each
        // other. The last case, fault -3, leaves warning 17, which the post request further down
        // must carry.
        Report(1, {kSX_Steering, 2, c.fault + 20, c.fault});
        EXPECT_TRUE(faults->isEnabled()) << c.fault;
        EXPECT_TRUE(faults->styleSheet().contains(c.colour)) << c.fault << " " << faults->styleSheet().toStdString();
        EXPECT_EQ(form->GetLastFaultNumber(), c.fault);
    }
    EXPECT_TRUE(warning->isEnabled());
    Click(warning);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(kSteeringCommandMessage, eSX_PostWarningRequest) == 1; }));
    auto post = recorder.Last<SSX_CommandMessage<SSX_PostWarningRequest>>(kSteeringCommandMessage,
                                                                          eSX_PostWarningRequest);
    EXPECT_EQ(post->m_pData->m_nWarning, 17);
    EXPECT_EQ(post->m_nValue, 1);
    // Once the controller reports no warning, there is none to show.
    Report(1, {kSX_Steering, 2, 0, 0});
    EXPECT_FALSE(warning->isEnabled());
    EXPECT_TRUE(warning->styleSheet().contains("rgb(153,153,153)"));
    // Called directly, since a click on a disabled button would not reach the slot at all. The
    // slot has to refuse by itself, and the count must stay at the one request from before.
    form->onButtonAckWarning();
    Sync();
    EXPECT_EQ(recorder.Count(kSteeringCommandMessage, eSX_PostWarningRequest), 1);

    Click(faults);
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(kSteeringCommandMessage, eSX_RequestShowFaults, 1) == 1; }));
}

// Types 2, 3 and 7 steer by turn rate, 1 and 5 by angle. Type 2 alone shows the pressure box, and
// the turn direction appears for the angle types. Neighbouring cases have different types, so each
// wait is for a new record.
TEST_F(VehicleDiagnosticsTest, ThePlatformsSteeringTypeSetsUpTheSteeringPage)
{
    Open(1);
    struct SCase
    {
        int type;
        const char* title;
        bool pressure;
        bool turnDirection;
    };
    for (const SCase& c : {SCase{2, "Turn Rate", true, false}, SCase{3, "Turn Rate", false, false},
                           SCase{7, "Turn Rate", false, false}, SCase{1, "Steering Angle", false, true},
                           SCase{5, "Steering Angle", false, true}}) {
        SSX_PlatformConfigurationInfo p;
        p.m_vtt = c.type;
        g_Dispatcher.Publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, 1, p));
        ASSERT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == c.type; }));
        EXPECT_EQ(Box("groupBoxAngleYawRate")->title(), QString(c.title)) << c.type;
        // isHidden tells whether the box itself was hidden. isVisible would also be false while a
        // widget above it is not shown, and the form is not on its steering page here.
        EXPECT_EQ(!Box("groupBoxPressure")->isHidden(), c.pressure) << c.type;
        EXPECT_EQ(!form->findChild<QLabel*>("textLabelTurnDirection")->isHidden(), c.turnDirection) << c.type;
    }
}

TEST_F(VehicleDiagnosticsTest, ThePageButtonsSwitchThePageTheTitleAndTheClassWideFlags)
{
    Open(1);
    EXPECT_TRUE(CVehicleDiagnosticsDialog::IsGuidancePageShown());
    EXPECT_FALSE(CVehicleDiagnosticsDialog::IsSteeringPageShown());
    struct SCase
    {
        const char* button;
        const char* box;
        const char* title;
        bool guidance, steering, details;
    };
    // The steering button comes twice in a row on purpose: a second press on the button of the
    // shown page must leave it checked and its page up, not switch it off.
    for (const SCase& c : {SCase{"pushButtonSteering", "groupBoxSteering", "Steering", false, true, false},
                           SCase{"pushButtonSteering", "groupBoxSteering", "Steering", false, true, false},
                           SCase{"pushButtonDetails", "groupBoxDetails", "Details", false, false, true},
                           SCase{"pushButtonGuidance", "groupBoxGuidance", "Guidance", true, false, false}}) {
        Click(Button(c.button));
        EXPECT_TRUE(Button(c.button)->isChecked()) << c.button;
        EXPECT_TRUE(Box(c.box)->isVisible()) << c.box;
        // Counting the visible boxes catches a page that was left showing behind the new one,
        // which checking the new page alone would miss.
        int shown = 0;
        for (const char* box : {"groupBoxGuidance", "groupBoxSteering", "groupBoxDetails"})
            shown += Box(box)->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(form->GetTitleLabel()->text(), QString("Vehicle Controller Setup - ") + c.title);
        // Asked of the class and not of the form, as these flags are shared by all forms. They
        // must follow the page on each press and be cleared when the form goes, which the last
        // line of the test checks.
        EXPECT_EQ(CVehicleDiagnosticsDialog::IsGuidancePageShown(), c.guidance);
        EXPECT_EQ(CVehicleDiagnosticsDialog::IsSteeringPageShown(), c.steering);
        EXPECT_EQ(CVehicleDiagnosticsDialog::IsDetailsPageShown(), c.details);
    }
    // The engage button of the steering page answers there.
    Report(1, {kSX_Steering, 2});
    Click(Button("pushButtonSteering"));
    Click(form->GetSteeringEngageButton());
    ASSERT_TRUE(WaitFor([&] { return CoreCommands().size() == 1; }));
    EXPECT_EQ(CoreCommands(), std::vector<int>{3});
    form.reset();
    EXPECT_FALSE(CVehicleDiagnosticsDialog::IsAnyPageShown());
}

TEST_F(VehicleDiagnosticsTest, TheOverrideSendsItsAnglesToThisControllerAndTheOffCommandWhenSwitchedOff)
{
    Open(1);
    Click(Button("pushButtonSteering"));
    // The five commands of the opening must have arrived before the recorder is cleared. A late
    // one would otherwise land among the commands of the override.
    ASSERT_TRUE(WaitFor([&] { return SteeringCommands().size() >= 5; }));
    recorder.Clear();
    auto* slider = form->findChild<QSlider*>("sliderOverrideSteeringAngle");
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(Button("pushButtonResetOverrideAngle")->isEnabled());
    // The angles sent with id 88, as they went out.
    auto angles = [&] {
        // The cast below relies on the type and the id together naming the message's class, so
        // both are tested first. The controller number is checked with an EXPECT, since a lambda
        // that returns a list can't contain a fatal assertion.
        std::vector<float> out;
        for (const SThreadedMessagePtr& m : recorder.Messages())
            if (m->m_Type == kSteeringCommandMessage && m->m_SubType == eSX_SteeringAngleOverrideEnableCommand) {
                const auto& c = static_cast<const SSX_CommandMessage<SSX_SteeringAngleOverrideCommand>&>(*m);
                EXPECT_EQ(c.m_nValue, 1);
                out.push_back(c.m_pData->m_fAngle);
            }
        return out;
    };
    Click(Button("pushButtonEnableOverride"));
    ASSERT_TRUE(WaitFor([&] { return angles().size() == 1; }));
    // Switching the override on sends the slider's present value at once, here 0, without waiting
    // for the operator to move it.
    EXPECT_EQ(angles(), std::vector<float>{0.0f});
    EXPECT_TRUE(slider->isEnabled());
    slider->setValue(12);
    EXPECT_EQ(form->findChild<QLabel*>("textLabelSteeringAngleOverride")->text(), QString("  12.0 deg"));
    ASSERT_TRUE(WaitFor([&] { return angles().size() == 2; }));
    EXPECT_EQ(angles().back(), 12.0f);
    // While the override is on, the desired readout is the operator's angle,
    // not the one the controller reports.
    auto* desired = form->findChild<QLabel*>("textLabelCmdAngleYawRate");
    auto* desiredSlider = form->findChild<QSlider*>("sliderDesired");
    ASSERT_TRUE(desired && desiredSlider);
    SSX_GuidanceInfo guidance;
    guidance.ROCmdSteeringAngle = 3.0f;
    // Publishes the same record each time, with a commanded angle of 3. What the readout makes of
    // it then depends on the override alone: 12.0 deg while it is on and 3.0 deg after it is off.
    auto report = [&] {
        g_Dispatcher.Publish(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1,
                                                                       guidance));
        Sync();
    };
    report();
    EXPECT_EQ(desired->text(), QString("  12.0 deg"));
    EXPECT_EQ(desiredSlider->value(), 12);
    // Reset moves the slider itself: one command, not a second from the slider.
    Click(Button("pushButtonResetOverrideAngle"));
    ASSERT_TRUE(WaitFor([&] { return angles().size() == 3; }));
    EXPECT_EQ(slider->value(), 0);
    // A second press on the same button switches the override off. The list of angles is compared
    // after the off command has arrived, so a second command from the reset would have come before
    // it and made the list four long.
    Click(Button("pushButtonEnableOverride"));
    ASSERT_TRUE(WaitFor(
        [&] { return recorder.Count(kSteeringCommandMessage, eSX_SteeringAngleOverrideDisableCommand, 1) == 1; }));
    // The off command went out after anything the reset sent.
    EXPECT_EQ(angles(), (std::vector<float>{0.0f, 12.0f, 0.0f}));
    EXPECT_FALSE(slider->isEnabled());
    report();
    EXPECT_EQ(desired->text(), QString("   3.0 deg"));
    // The slider is disabled now, but that stops the operator's input only. setValue still moves
    // it, so this checks that the form itself holds the command back.
    slider->setValue(5);
    ProcessEvents(50);
    EXPECT_EQ(angles().size(), 3u) << "nothing is sent while the override is off";
    // Looks for commands addressed to number 0 since the Clear above, whatever their id, so the
    // enable, the reset and the disable are covered together.
    EXPECT_EQ(recorder.Count(kSteeringCommandMessage, -1, 0), 0u) << "every command names its controller";
}

TEST_F(VehicleDiagnosticsTest, TheControllersAngleLimitSetsTheOverrideRange)
{
    Open(1);
    auto* slider = form->findChild<QSlider*>("sliderOverrideSteeringAngle");
    struct SCase
    {
        float limit;
        int low, high;
    };
    // The cases fit dropping the fraction first and then going to the nearest multiple of five:
    // 37.6 becomes 37 and gives 35, 38.0 gives 40, 33.4 becomes 33 and gives 35, and 32.9 becomes
    // 32 and gives 30. Rounding 32.9 directly would give 35, so the order of the two steps shows.
    for (const SCase& c : {SCase{35.0f, -35, 35}, SCase{33.4f, -35, 35}, SCase{37.6f, -35, 35},
                           SCase{38.0f, -40, 40}, SCase{32.9f, -30, 30}}) {
        EXPECT_EQ(CVehicleDiagnosticsDialog::OverrideLimitLow(c.limit), c.low) << c.limit;
        EXPECT_EQ(CVehicleDiagnosticsDialog::OverrideLimitHigh(c.limit), c.high) << c.limit;
        SSX_SafetyConfigurationInfo safety;
        safety.m_msn = c.limit;
        g_Dispatcher.Publish(std::make_shared<SSX_SafetyConfigurationInfoMessage>(
            kSteeringInfoMessage, eSX_SafetyConfigurationInfo, 1, safety));
        Sync();
        EXPECT_EQ(slider->minimum(), c.low) << c.limit;
        EXPECT_EQ(slider->maximum(), c.high) << c.limit;
    }
    // The other controller's limit is not this form's.
    SSX_SafetyConfigurationInfo other;
    other.m_msn = 20.0f;
    g_Dispatcher.Publish(std::make_shared<SSX_SafetyConfigurationInfoMessage>(
        kSteeringInfoMessage, eSX_SafetyConfigurationInfo, 4, other));
    Sync();
    // 30 is what the last case, 32.9, left. Had the form taken the other controller's record, the
    // limit would have come from 20.
    EXPECT_EQ(slider->maximum(), 30);
}

TEST_F(VehicleDiagnosticsTest, TheReadOnlySlidersShowTheDesiredAndActualAngleOrTurnRate)
{
    Open(1);
    auto* desired = form->findChild<CReadOnlySlider*>("sliderDesired");
    auto* actual = form->findChild<CReadOnlySlider*>("sliderActual");
    auto* desiredText = form->findChild<QLabel*>("textLabelCmdAngleYawRate");
    auto* actualText = form->findChild<QLabel*>("textLabelMeasAngleYawRate");
    ASSERT_TRUE(desired && actual && desiredText && actualText);
    EXPECT_TRUE(desired->IsReadOnly());
    EXPECT_TRUE(actual->IsReadOnly());
    // The range before any turn-rate platform or angle limit has been reported. Both of these
    // change it further down.
    EXPECT_EQ(desired->minimum(), -60);
    EXPECT_EQ(actual->maximum(), 60);
    EXPECT_EQ(desired->tickPosition(), QSlider::TicksAbove);
    EXPECT_EQ(actual->tickPosition(), QSlider::TicksBelow);
    // The inputs that must not be used have telling values too. For type 2 the commanded angle is
    // 9.0 and the measured angle 20.6, so if either were shown in place of the rates 4.4 and -3.7,
    // the texts would give it away.
    struct SCase
    {
        int type;
        float cmdAngle, cmdRate, filtRate, measAngle;
        // The slider positions drop the fraction towards zero: -7.8 gives -7 and -12.9 gives -12,
        // while the texts keep one decimal.
        int desired, actual;
        const char *desiredText, *actualText;
        int range; // 0: left as it was
    };
    // Angle steering reads the measured angle of the sensor record; turn-rate
    // steering the filtered rate of the guidance record, and its sliders
    // narrow to 30 degrees per second.
    for (const SCase& c : {SCase{1, -7.8f, 4.0f, 2.0f, 20.6f, -7, 20, "  -7.8 deg", "  20.6 deg", 0},
                           SCase{2, 9.0f, 4.4f, -3.7f, 20.6f, 4, -3, "   4.4 d/s", "  -3.7 d/s", 30},
                           SCase{7, 9.0f, -12.9f, 11.2f, -40.0f, -12, 11, " -12.9 d/s", "  11.2 d/s", 30}}) {
        SSX_PlatformConfigurationInfo platform;
        platform.m_vtt = c.type;
        g_Dispatcher.Publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, 1, platform));
        // The Sync of the pass before left its marker as the steering type. The type of this case
        // has to be in place before the readings come, since it decides which of them are shown.
        ASSERT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == c.type; }));
        if (c.range) {
            EXPECT_EQ(desired->minimum(), -c.range) << c.type;
            EXPECT_EQ(actual->maximum(), c.range) << c.type;
        }
        SSX_GuidanceInfo guidance;
        guidance.ROCmdSteeringAngle = c.cmdAngle;
        guidance.ROCmdYawRate = c.cmdRate;
        guidance.ROFiltYawRate = c.filtRate;
        SSX_SensorHydraulicsInfo sensors;
        sensors.m_MeasSteeringAngle = c.measAngle;
        // The sensor record after the guidance one: in turn-rate steering it
        // must not overwrite the rate.
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
        g_Dispatcher.Publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(
            kSteeringInfoMessage, eSX_SensorHydraulicsInfo, 1, sensors));
        Sync();
        EXPECT_EQ(desired->value(), c.desired) << c.type;
        EXPECT_EQ(actual->value(), c.actual) << c.type;
        EXPECT_EQ(desiredText->text(), QString(c.desiredText)) << c.type;
        EXPECT_EQ(actualText->text(), QString(c.actualText)) << c.type;
    }
    // The controller's angle limit bounds both sliders like the override.
    SSX_SafetyConfigurationInfo safety;
    // The limit follows the same rule as for the override slider: 38 gives -40 to 40. That
    // replaces the 30 which the turn-rate types had set.
    safety.m_msn = 38.0f;
    g_Dispatcher.Publish(std::make_shared<SSX_SafetyConfigurationInfoMessage>(kSteeringInfoMessage,
                                                                             eSX_SafetyConfigurationInfo, 1, safety));
    Sync();
    for (CReadOnlySlider* slider : {desired, actual}) {
        EXPECT_EQ(slider->minimum(), -40);
        EXPECT_EQ(slider->maximum(), 40);
    }
    // The other controller's readings are not shown.
    SSX_GuidanceInfo other;
    // 33 lies inside the range of 40 set just before, so the slider could show it. A value outside
    // would be cut to the end of the range and the check would prove little.
    other.ROCmdSteeringAngle = 33.0f;
    g_Dispatcher.Publish(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 4, other));
    Sync();
    EXPECT_NE(desired->value(), 33);
    // Angle steering: a record whose commanded angle was never read (500)
    // leaves the desired angle as it was.
    SSX_PlatformConfigurationInfo angle;
    angle.m_vtt = 1;
    g_Dispatcher.Publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
        kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, 1, angle));
    ASSERT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == 1; }));
    SSX_GuidanceInfo read;
    // A real angle first, then a default record. If its 500 were taken, the slider would go to the
    // end of its range and the text would change. Both must stay at 6, so the two records have to
    // be published in this order.
    read.ROCmdSteeringAngle = 6.0f;
    g_Dispatcher.Publish(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, read));
    g_Dispatcher.Publish(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1,
                                                                   SSX_GuidanceInfo()));
    Sync();
    EXPECT_EQ(desired->value(), 6);
    EXPECT_EQ(desiredText->text(), QString("   6.0 deg"));
}

TEST_F(VehicleDiagnosticsTest, TheValveOutputsShowTheTurnDirectionAndThePressuresOfThisController)
{
    Open(1);
    auto* pwm1 = form->findChild<QProgressBar*>("progressBarPWM1");
    auto* pwm2 = form->findChild<QProgressBar*>("progressBarPWM2");
    auto* direction = form->findChild<QLabel*>("textLabelTurnDirection");
    ASSERT_TRUE(pwm1 && pwm2 && direction);
    EXPECT_EQ(pwm1->maximum(), 100);
    struct SCase
    {
        float pwm1, pwm2;
        int bar1, bar2;
        const char* direction;
    };
    // The larger output gives the direction: 40.7 against 12.2 is right, 3.9 against 60.1 is left.
    // Equal outputs are no steering even when they are not zero, as with 25.5 twice. The bars drop
    // the fraction, so 3.9 shows as 3.
    for (const SCase& c : {SCase{0.0f, 0.0f, 0, 0, "No Steering"}, SCase{25.5f, 25.5f, 25, 25, "No Steering"},
                           SCase{40.7f, 12.2f, 40, 12, "Turning Right"}, SCase{3.9f, 60.1f, 3, 60, "Turning Left"}}) {
        SSX_SensorHydraulicsInfo sensors;
        sensors.m_PWM1 = c.pwm1;
        sensors.m_PWM2 = c.pwm2;
        sensors.m_PumpPressureLeft = 130.4f;
        sensors.m_PumpPressureRight = 99.9f;
        g_Dispatcher.Publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(
            kSteeringInfoMessage, eSX_SensorHydraulicsInfo, 1, sensors));
        Sync();
        EXPECT_EQ(pwm1->value(), c.bar1) << c.pwm1;
        EXPECT_EQ(pwm2->value(), c.bar2) << c.pwm2;
        EXPECT_EQ(direction->text(), QString(c.direction)) << c.pwm1;
    }
    // The pressure bars drop the fraction like the outputs, 130.4 to 130, while the labels beside
    // them keep one decimal. Number 1 is the left side and number 2 the right.
    EXPECT_EQ(form->findChild<QProgressBar*>("progressBarMeasPressure1")->value(), 130);
    EXPECT_EQ(form->findChild<QLabel*>("textLabelMeasPressure1")->text(), QString("130.4 psi"));
    EXPECT_EQ(form->findChild<QLabel*>("textLabelMeasPressure2")->text(), QString("99.9 psi"));
    SSX_GuidanceInfo guidance;
    guidance.ROCmdPressureLeft = 150.0f;
    guidance.ROCmdPressureRight = 12.25f;
    g_Dispatcher.Publish(
        std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
    Sync();
    EXPECT_EQ(form->findChild<QProgressBar*>("progressBarCmdPressure2")->value(), 12);
    EXPECT_EQ(form->findChild<QLabel*>("textLabelCmdPressure1")->text(), QString("150.0 psi"));
    // The other controller's outputs are not this form's.
    SSX_SensorHydraulicsInfo other;
    other.m_PWM1 = 90.0f;
    g_Dispatcher.Publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(kSteeringInfoMessage,
                                                                           eSX_SensorHydraulicsInfo, 4, other));
    Sync();
    // 3 is from the last case, 3.9. The 90 was reported by controller 4, so this bar must not have
    // moved.
    EXPECT_EQ(pwm1->value(), 3);
}

// The valve pressure box holds two rows of two bars: the driver reads
// which row is the commanded and which the measured pressure from the
// caption right above each row, inside the box.
TEST_F(VehicleDiagnosticsTest, EachValvePressureRowStandsUnderItsOwnCaption)
{
    Open(1);
    QGroupBox* pressures = Box("groupBoxPressure");
    ASSERT_TRUE(pressures);
    struct SCase
    {
        const char* caption;
        const char* text;
        const char* bars[2];
        const char* readouts[2];
    };
    for (const SCase& c :
         {SCase{"textLabel6_2", "Desired", {"progressBarCmdPressure1", "progressBarCmdPressure2"},
                {"textLabelCmdPressure1", "textLabelCmdPressure2"}},
          SCase{"textLabel7_2", "Actual", {"progressBarMeasPressure1", "progressBarMeasPressure2"},
                {"textLabelMeasPressure1", "textLabelMeasPressure2"}}}) {
        SCOPED_TRACE(c.caption);
        auto* caption = pressures->findChild<QLabel*>(c.caption);
        ASSERT_TRUE(caption) << "the row has no caption";
        EXPECT_EQ(caption->text(), QString(c.text));
        // Visibility is asked relative to the box, because the page that holds it is not shown in
        // this test. Plain isVisible would be false for a correct caption as well.
        EXPECT_TRUE(caption->isVisibleTo(pressures));
        EXPECT_TRUE(pressures->rect().contains(caption->geometry()));
        for (int side = 0; side < 2; ++side) {
            auto* bar = pressures->findChild<QProgressBar*>(c.bars[side]);
            auto* readout = pressures->findChild<QLabel*>(c.readouts[side]);
            ASSERT_TRUE(bar && readout);
            // Right above its bars, clear of them, the bars' readouts below.
            EXPECT_LE(caption->geometry().bottom(), bar->geometry().top());
            // Fewer than 8 pixels between caption and bars. Together with the check before, this
            // keeps a caption from sitting above the right row but so far off that it seems to
            // belong to something else.
            EXPECT_LT(bar->geometry().top() - caption->geometry().bottom(), 8);
            EXPECT_LE(bar->geometry().bottom(), readout->geometry().top());
            EXPECT_LE(caption->geometry().left(), bar->geometry().left());
        }
        // A caption is not drawn over the other row's readouts.
        for (const char* readout : {"textLabelCmdPressure1", "textLabelCmdPressure2"})
            EXPECT_FALSE(caption->geometry().intersects(pressures->findChild<QLabel*>(readout)->geometry()))
                << readout;
    }
}

// The details page of the vehicle's controller: the form open on it, and
// the detail items the controller's platform record lists, one a box.
class VehicleDiagnosticsDetails : public VehicleDiagnosticsTest
{
protected:
    // Opening leaves the form on its guidance page. The tests either ask whether a box is hidden,
    // which does not depend on the page, or call onButtonDetails first when they need it really
    // visible.
    void SetUp() override
    {
        VehicleDiagnosticsTest::SetUp();
        Open(1);
    }
    // The controller's platform record listing these items (a disabled
    // wheel-speed sensor with wheelSpeedOff).
    void ListDetails(const std::vector<int>& items, bool wheelSpeedOff = false)
    {
        SSX_PlatformConfigurationInfo p;
        p.m_vtt = 1;
        p.m_lso = wheelSpeedOff ? 1 : 0;
        // The items fill the list from the front and the entries behind them keep the record's
        // default. They are not counted here, so a caller must not pass more than m_ei holds.
        int i = 0;
        for (int item : items)
            p.m_ei[i++] = item;
        // Returns without waiting, so each caller waits for a title it expects. Sync would not do
        // here, as its own record lists no items and would empty the boxes again.
        g_Dispatcher.Publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, 1, p));
    }
};

TEST_F(VehicleDiagnosticsDetails, TheDetailBoxesShowTheListedShowableItemsAndNoneOfAnEarlierRecord)
{
    // Goes through the boxes by number and lists the titles in that order, so the comparison also
    // shows an item in the wrong box. The text made for the name is a temporary that lasts until
    // the Box call has returned, which is as long as it is needed.
    auto shownTitles = [&] {
        QStringList titles;
        for (int i = 1; i <= CVehicleDiagnosticsDialog::kDetailSlots; ++i) {
            QGroupBox* box = Box(QStringLiteral("groupBoxDetail%1").arg(i).toLatin1().constData());
            if (box && !box->isHidden())
                titles << box->title();
        }
        return titles;
    };
    // The record that Open waited for lists no items, so a new form must show no detail box.
    EXPECT_TRUE(shownTitles().isEmpty());
    struct SCase
    {
        const char* what;
        std::initializer_list<int> items;
        bool wheelSpeedOff;
        QStringList titles;
    } cases[] = {
        {"item 14 and unnamed items are never shown; a disabled wheel-speed sensor skips item 6",
         {14, 3, 6, 8, 40, 12}, true, {"Engine RPM", "Pressure Left"}},
        {"at most eight boxes",
         {5, 6, 8, 9, 11, 12, 13, 16, 17, 18},
         false,
         {"Steering Angle", "Wheel Speed", "Engine RPM", "Manual Override", "Pressure Right", "Pressure Left",
          "Gear Lever", "Steering Fault"}},
        {"a shorter record hides the rest", {24}, false, {"OPS Switch"}},
    };
    // The cases run on one form, so every record has to replace the one before. The first leaves
    // two boxes, Engine RPM for item 8 and Pressure Left for 12. The second offers ten items and
    // stops after eight, dropping 17 and 18. The third must hide seven boxes again.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListDetails(c.items, c.wheelSpeedOff);
        ASSERT_TRUE(ProcessUntil([&] { return shownTitles() == c.titles; })) << shownTitles().join(',').toStdString();
    }
    // Raw sensor readings refresh the shown boxes with the last scaled values.
    ListDetails({5, 24});
    SSX_SensorHydraulicsInfo scaled;
    scaled.m_MeasSteeringAngle = -12.5f;
    scaled.m_OpsSwitch = 1;
    scaled.m_SystemVoltage = 13.8f;
    // Scaled values first, then the raw ones: the boxes are refreshed when a raw record comes and
    // use the scaled values last received. The other way round the wait below could be met while
    // the scaled texts were still old.
    g_Dispatcher.Publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(kSteeringInfoMessage,
                                                                           eSX_SensorHydraulicsInfo, 1, scaled));
    SSX_RawSensorInfo raw;
    raw.m_SteeringAngle = 2.25f;
    raw.m_OpsSwitch = 4.0f;
    g_Dispatcher.Publish(
        std::make_shared<SSX_RawSensorInfoMessage>(kSteeringInfoMessage, eSX_RawSensorInfo, 1, raw));
    auto* raw1 = form->findChild<QLabel*>("textLabelDetailDataRaw1");
    // 2.25 lies exactly between two values of one decimal, so either rounding is accepted here.
    ASSERT_TRUE(ProcessUntil([&] { return raw1->text() == QString("   2.2 V") || raw1->text() == QString("   2.3 V"); }));
    EXPECT_EQ(form->findChild<QLabel*>("textLabelDetailDataScaled1")->text(), QString(" -12.5 deg"));
    EXPECT_EQ(form->findChild<QLabel*>("textLabelDetailDataRaw2")->text(), QString("   4.0 V"));
    auto* ops = form->findChild<QLabel*>("textLabelDetailDataScaled2");
    EXPECT_EQ(ops->text(), QString("Active"));
    EXPECT_EQ(ops->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The inertial sensor: gyro then accelerometer, raw volts and scaled.
    SSX_IMUDataInfo imu;
    // Places 0 to 2 are the gyro's X, Y and Z and places 3 to 5 the accelerometer's. So the gyro's
    // Z reads 12.00 d/s from place 2 and the accelerometer's Y reads -0.02 g from place 4. The 9.0
    // in the last two places belongs to none of the texts checked.
    const float rawValues[8] = {1.0f, 1.5f, 2.0f, 0.25f, 0.5f, 0.75f, 9.0f, 9.0f};
    const float scaledValues[8] = {-3.5f, 0.0f, 12.0f, 0.01f, -0.02f, 1.0f, 9.0f, 9.0f};
    std::copy(rawValues, rawValues + 8, imu.m_Raw);
    std::copy(scaledValues, scaledValues + 8, imu.m_Scaled);
    g_Dispatcher.Publish(std::make_shared<SSX_IMUDataInfoMessage>(kSteeringInfoMessage, eSX_IMUDataInfo, 1, imu));
    auto text = [&](const char* name) { return form->findChild<QLabel*>(name)->text(); };
    ASSERT_TRUE(ProcessUntil([&] { return text("textLabelGyroXRaw") == QString(" 1.00 V"); }));
    EXPECT_EQ(text("textLabelGyroZScaled"), QString("12.00 d/s"));
    EXPECT_EQ(text("textLabelAccXRaw"), QString(" 0.25 V"));
    EXPECT_EQ(text("textLabelAccYScaled"), QString("-0.02 g"));
    // This voltage is not in the inertial record. It is the 13.8 of the sensor record sent earlier
    // in the test, which the form must have kept.
    EXPECT_EQ(text("textLabelVehicleVoltageRaw"), QString("  13.8 V"));
}

TEST_F(VehicleDiagnosticsDetails, EachDetailBoxShowsItsWholeTitleAndItsReadingsInThePagesFont)
{
    struct SCase
    {
        int item;
        const char* title;
    } cases[] = {
        {9, "Manual Override"}, {11, "Pressure Right"}, {5, "Steering Angle"}, {16, "Steering Fault"},
        {17, "Output Balance"}, {18, "Remote Engage"},  {8, "Engine RPM"},     {24, "OPS Switch"},
    };
    std::vector<int> items;
    for (const SCase& c : cases)
        items.push_back(c.item);
    ListDetails(items);
    QGroupBox* last = Box("groupBoxDetail8");
    // The eighth box is the last to be filled, so once it has its title the whole list has been
    // taken over and the boxes before it can be checked.
    ASSERT_TRUE(ProcessUntil([&] { return last && last->title() == QString("OPS Switch"); }));
    form->onButtonDetails();
    ASSERT_TRUE(ProcessUntil([&] { return Box("groupBoxDetail1")->isVisible(); }));
    int box = 1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QString n = QString::number(box++);
        QGroupBox* detail = Box(("groupBoxDetail" + n).toLatin1().constData());
        ASSERT_NE(detail, nullptr);
        ASSERT_TRUE(detail->isVisible());
        EXPECT_EQ(detail->title(), QString(c.title));
        // The title whole inside the box: the style's least width for it,
        // margins included, within the box's.
        EXPECT_LE(detail->minimumSizeHint().width(), detail->width()) << "the title is cut at " << detail->width()
                                                                       << " px";
        // In the largest font that shows it whole.
        const int pixels = detail->font().pixelSize();
        EXPECT_GE(pixels, 10);
        // A title already in the page's own size can't be asked to grow. For a smaller one a trial
        // box with the same font one pixel larger must no longer fit, which shows that the size
        // was not reduced further than needed.
        if (pixels < kFontHelvetica16.pixelSize()) {
            QGroupBox larger(c.title);
            QFont font = detail->font();
            font.setPixelSize(pixels + 1);
            larger.setFont(font);
            EXPECT_GT(larger.minimumSizeHint().width(), detail->width()) << pixels + 1 << " px would fit";
        }
        // The readings stay in the page's font, whatever the title's.
        for (const QString& name : {"textLabelDetail" + n + "Raw", "textLabelDetailDataRaw" + n,
                                    "textLabelDetail" + n + "Scaled", "textLabelDetailDataScaled" + n}) {
            const auto* reading = form->findChild<QLabel*>(name);
            ASSERT_NE(reading, nullptr) << name.toStdString();
            // The labels sit inside the box whose font was changed for its title. A child without
            // a font of its own takes over its parent's, so this fails if the title's smaller font
            // spreads to the readings.
            EXPECT_EQ(reading->font().pixelSize(), kFontHelvetica16.pixelSize()) << name.toStdString();
        }
    }
}

TEST_F(VehicleDiagnosticsDetails, ASetFlagReadsInBlackOnItsRedAndAClearOneInTheBoxsColourOnBlue)
{
    ListDetails({24});
    ASSERT_TRUE(ProcessUntil([&] { return Box("groupBoxDetail1")->title() == QString("OPS Switch"); }));
    auto* flag = form->findChild<QLabel*>("textLabelDetailDataScaled1");
    ASSERT_NE(flag, nullptr);
    // The display's yellow text on the box.
    const QColor boxText(255, 255, 0);
    // Gives the box a text colour that differs from black, so that "the box's colour" and "black"
    // can be told apart in the checks. The flag must pick it up from the box although it is set
    // from outside.
    QPalette yellow = Box("groupBoxDetail1")->palette();
    yellow.setColor(QPalette::WindowText, boxText);
    Box("groupBoxDetail1")->setPalette(yellow);
    struct SCase
    {
        bool on;
        const char* text;
        QColor background;
        bool black;
    } cases[] = {
        {true, "Active", QColor(255, 0, 0), true},
        {false, "Not Active", QColor(50, 82, 143), false},
        {true, "Active", QColor(255, 0, 0), true},
    };
    // Set, clear and set again: the last pass proves that black comes back after the box's colour
    // was used. Neighbouring cases have different texts, so a wait can't be met by the text of the
    // pass before.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SSX_SensorHydraulicsInfo scaled;
        scaled.m_OpsSwitch = c.on ? 1 : 0;
        g_Dispatcher.Publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(
            kSteeringInfoMessage, eSX_SensorHydraulicsInfo, 1, scaled));
        SSX_RawSensorInfo raw;
        raw.m_OpsSwitch = c.on ? 4.5f : 0.2f;
        // The raw record is what makes the box refresh, so it must follow the scaled one that
        // carries the flag.
        g_Dispatcher.Publish(
            std::make_shared<SSX_RawSensorInfoMessage>(kSteeringInfoMessage, eSX_RawSensorInfo, 1, raw));
        ASSERT_TRUE(ProcessUntil([&] { return flag->text() == QString(c.text); }));
        EXPECT_EQ(flag->palette().color(QPalette::Window), c.background);
        EXPECT_EQ(flag->palette().color(QPalette::WindowText), c.black ? QColor(Qt::black) : boxText);
    }
}

// The nudge steps (8/90) sent, in order, and the nudge events (type 11).
std::vector<double> Steps(const CRecorder& recorder, int controller)
{
    std::vector<double> out;
    for (const SThreadedMessagePtr& m : recorder.Messages())
        if (m->m_Type == kSteeringCommandMessage && m->m_SubType == eSX_NudgeIncrementChangedCommand) {
            const auto& c = static_cast<const SSX_CommandMessage<SSX_NudgeIncrementChangedCommand>&>(*m);
            // The controller is checked for every step found and does not filter them. A step sent
            // to the other controller therefore fails the test instead of just being left out of
            // the list.
            EXPECT_EQ(c.m_nValue, controller);
            out.push_back(c.m_pData->m_dIncrement);
        }
    return out;
}
// Keeps the order and the repeats, so a comparison of the whole list also shows an event that was
// sent twice.
std::vector<int> Events(const CRecorder& recorder)
{
    std::vector<int> out;
    for (const SThreadedMessagePtr& m : recorder.Messages())
        if (m->m_Type == kOperationEventMessage)
            out.push_back(m->m_SubType);
    return out;
}

TEST_F(VehicleDiagnosticsTest, NudgesGoToThisControllerAndTheStepIsSentOnOpeningAndGivenBackOnClosing)
{
    // Units and step are set before Open, because the form labels its step buttons when it is
    // built and sends the step when it gets its selector.
    preferences.m_globalSettingsUnits.Set(0);
    preferences.m_nudgeIncrement.Set(0.125);
    Open(1);
    ASSERT_TRUE(WaitFor([&] { return Steps(recorder, 1).size() == 1; }));
    EXPECT_EQ(Steps(recorder, 1), std::vector<double>{1.0});
    EXPECT_EQ(Button("pushButtonNudgeDistance1")->text(), QString("100 cm"));
    EXPECT_EQ(Button("pushButtonNudgeDistance2")->text(), QString("10 cm"));
    // Not steering: the nudge buttons do nothing.
    form->onButtonNudgeLeft();
    Report(1, {kSX_Steering, 2});
    ASSERT_TRUE(Button("pushButtonNudgeLeft")->isEnabled());
    Click(Button("pushButtonNudgeLeft"));
    Click(Button("pushButtonNudgeRight"));
    ASSERT_TRUE(WaitFor([&] { return Events(recorder).size() == 2; }));
    // 34 is left and 35 right for the vehicle. The call to the slot before the controller steered
    // would show as an additional 34 in front.
    EXPECT_EQ(Events(recorder), (std::vector<int>{34, 35}));
    Click(Button("pushButtonNudgeDistance2"));
    EXPECT_TRUE(Button("pushButtonNudgeDistance2")->isChecked());
    EXPECT_FALSE(Button("pushButtonNudgeDistance1")->isChecked());
    Click(Button("pushButtonNudgeDistance2")); // stays the only one on: back to 1 m
    EXPECT_TRUE(Button("pushButtonNudgeDistance1")->isChecked());
    form.reset();
    ASSERT_TRUE(WaitFor([&] { return Steps(recorder, 1).size() == 4; }));
    // The four steps are the opening, the small step, the large one again and the configured step
    // on closing. The small one is compared as double(0.1f) because it has been a float on its
    // way, which is not quite 0.1. The steps 1.0 and 0.125 are exact in a float and need no such
    // care.
    EXPECT_EQ(Steps(recorder, 1), (std::vector<double>{1.0, double(0.1f), 1.0, 0.125}));
}

TEST_F(VehicleDiagnosticsTest, TheImplementNudgesWithItsOwnEventsInInches)
{
    preferences.m_globalSettingsUnits.Set(1);
    Open(4);
    ASSERT_TRUE(WaitFor([&] { return Steps(recorder, 4).size() == 1; }));
    // 36 inches in metres: 36 / (12 * 3.28083333333) is about 0.9144, taken through a float just
    // as the form sends it. The exact comparison would fail without that.
    EXPECT_EQ(Steps(recorder, 4), std::vector<double>{double(float(36.0 / (12.0 * 3.28083333333)))});
    EXPECT_EQ(Button("pushButtonNudgeDistance1")->text(), QString("36\""));
    EXPECT_EQ(Button("pushButtonNudgeDistance2")->text(), QString("12\""));
    Report(4, {kSX_Steering, 2});
    Click(Button("pushButtonNudgeLeft"));
    Click(Button("pushButtonNudgeRight"));
    ASSERT_TRUE(WaitFor([&] { return Events(recorder).size() == 2; }));
    // The implement has its own pair, 37 for left and 38 for right, where the vehicle sends 34 and
    // 35.
    EXPECT_EQ(Events(recorder), (std::vector<int>{37, 38}));
}

TEST_F(VehicleDiagnosticsTest, TheSpeedOfThisControllersFixesIsShownInTheChosenUnits)
{
    struct SCase
    {
        int units;
        const char* shown;
    };
    // The same 36 km/h in both passes: shown as it is in metric units, and divided by 1.609 it
    // gives 22.4 mph. The units are set before the form is opened anew.
    for (const SCase& c : {SCase{0, "36.0 kph"}, SCase{1, "22.4 mph"}}) {
        preferences.m_globalSettingsUnits.Set(c.units);
        Open(1);
        auto* speed = form->findChild<QLabel*>("textLabelSpeed");
        SGPSData other;
        other.m_DataSource = 4;
        other.m_Speed = 90.0;
        g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(other));
        SGPSData fix;
        fix.m_DataSource = 1;
        fix.m_Speed = 36.0; // km/h: 10 m/s
        g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(fix));
        EXPECT_TRUE(ProcessUntil([&] { return speed->text() == c.shown; })) << speed->text().toStdString();
        form.reset();
    }
}

TEST_F(VehicleDiagnosticsTest, TheHeadingOfThisControllersFixesAndTheReportedDirectionAreShown)
{
    Open(1);
    auto* heading = form->findChild<QLabel*>("textLabelHeading");
    auto* direction = form->findChild<QLabel*>("textLabelVehicleDirection");
    ASSERT_TRUE(heading && direction);
    EXPECT_EQ(heading->text(), QString("   0.0 deg"));
    EXPECT_EQ(direction->text(), QString("Stopped"));
    SGPSData other;
    other.m_DataSource = 4;
    other.m_Heading = 1.0;
    g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(other));
    SGPSData fix;
    fix.m_DataSource = 1;
    // A quarter turn in radians must read 90.0 deg. The 1.0 from source 4 would have read about
    // 57.3 deg.
    fix.m_Heading = 1.5707963267948966; // radians
    g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(fix));
    EXPECT_TRUE(ProcessUntil([&] { return heading->text() == "  90.0 deg"; })) << heading->text().toStdString();
    struct SCase
    {
        int direction;
        const char* shown;
    };
    // 1 is forward, 2 stopped and 3 reverse, and any other number of these cases reads as unknown.
    // "Stopped" is also what stands there before the first report, so it is not placed first,
    // where it would prove nothing.
    for (const SCase& c : {SCase{1, "Forward"}, SCase{3, "Reverse"}, SCase{2, "Stopped"}, SCase{0, "Unknown"},
                           SCase{4, "Unknown"}}) {
        SSX_GuidanceInfo guidance;
        guidance.ROVehDirection = c.direction;
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
        Sync();
        EXPECT_EQ(direction->text(), QString(c.shown)) << c.direction;
    }
}

namespace {
// Quality texts the way a guidance thread would give them.
class CQualityNames : public IGPSStatusTextSource
{
public:
    // Puts the number itself into the text, so the label shows which quality it was given: "Q2"
    // can only come from the vehicle's fix and "Q5" from the implement's. The other names are not
    // part of the text checked and stay empty.
    QString GPSQualityName(int quality) const override { return QStringLiteral("Q%1").arg(quality); }
    QString GPSQualityShortName(int) const override { return QString(); }
    QString GPSCorrectionSourceName(int) const override { return QString(); }
    QString GPSSolutionName(int) const override { return QString(); }
};
} // namespace

TEST_F(VehicleDiagnosticsTest, TheFixOfThisControllersPositionSourceAndTheBlinkingPPSAreShown)
{
    CQualityNames names;
    CGPSStatusAssociation::SetTextSource(&names);
    struct SCase
    {
        int selector;
        const char* shown;
    };
    // Both passes publish the same kind of message with both fixes in it. The selector alone
    // decides which one is shown, the vehicle's for 1 and the implement's for 4.
    for (const SCase& c : {SCase{1, "Q2, 11 sats"}, SCase{4, "Q5, 7 sats"}}) {
        Open(c.selector);
        auto* status = form->findChild<QLabel*>("textLabelGPSStatus");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), QString("Q0, 0 sats"));
        SGPSData vehicleFix, implementFix;
        vehicleFix.m_GPSQuality = 2;
        vehicleFix.m_NumSatellites = 11;
        implementFix.m_GPSQuality = 5;
        implementFix.m_NumSatellites = 7;
        auto nav = std::make_shared<SNavDataMessage>();
        nav->m_pVehicleGPSData = std::make_shared<const SGPSData>(vehicleFix);
        nav->m_pImplementGPSData = std::make_shared<const SGPSData>(implementFix);
        g_Dispatcher.Publish(nav);
        EXPECT_TRUE(ProcessUntil([&] { return status->text() == c.shown; })) << status->text().toStdString();
        form.reset();
    }
    // The text source is a local of this test and is held by a class-wide pointer, so it has to be
    // taken away before the test ends.
    CGPSStatusAssociation::SetTextSource(nullptr);

    Open(1);
    auto* led = form->findChild<QLabel*>("textLabelPPSLED");
    ASSERT_NE(led, nullptr);
    const QString grey = "grey_led.png";
    const QString green = "green_led.png";
    auto colour = [&] { return Pictures::NameOf(led->pixmap()); };
    EXPECT_EQ(colour(), grey);
    // A moving count alternates the LED; a count that stops leaves it grey.
    struct SPulse
    {
        int count;
        bool green;
    };
    // The colour goes by change and not by odd or even: 3 is grey, but 5 is green after the count
    // has stood still. The second 4 turns the LED from green to grey and the third leaves it
    // there, so a stopped count never keeps it lit.
    for (const SPulse& p : {SPulse{1, false}, SPulse{2, true}, SPulse{3, false}, SPulse{4, true}, SPulse{4, false},
                            SPulse{4, false}, SPulse{5, true}}) {
        SSX_SensorHydraulicsInfo sensors;
        sensors.m_PPSIntCount = p.count;
        g_Dispatcher.Publish(std::make_shared<SSX_SensorHydraulicsInfoMessage>(
            kSteeringInfoMessage, eSX_SensorHydraulicsInfo, 1, sensors));
        Sync();
        EXPECT_EQ(colour(), p.green ? green : grey) << p.count;
    }
}

TEST_F(VehicleDiagnosticsTest, TheHeadingErrorFollowsOnlyWhileTheControllerSteersAndTheRollAlways)
{
    Open(1);
    auto* headingError = form->findChild<QLabel*>("textLabelHeadingError");
    auto* roll = form->findChild<QLabel*>("textLabelRoll");
    auto* headingDial = form->findChild<CReadOnlyDial*>("headingErrorDial");
    auto* rollDial = form->findChild<CReadOnlyDial*>("rollDial");
    ASSERT_TRUE(headingError && roll && headingDial && rollDial);
    EXPECT_TRUE(headingDial->IsReadOnly() && rollDial->IsReadOnly());
    EXPECT_EQ(headingDial->minimum(), -180);
    EXPECT_EQ(rollDial->maximum(), 30);
    // Nothing is shown before the controller first steers.
    EXPECT_EQ(headingError->text(), QString());
    struct SCase
    {
        int steering; // the status word reported first; -1: none
        float headingError, roll;
        const char *headingText, *rollText;
        int headingDialValue, rollDialValue;
    };
    // The cases build on each other. In the first no status has come, so the heading error stays
    // blank while the roll already shows. The third sends no status and still counts as steering
    // from the second. In the last the controller stops steering, so the 5.0 is dropped and -40.2
    // stays, while the roll goes on to 7.5. The dials drop the fraction.
    for (const SCase& c :
         {SCase{-1, 12.7f, -3.4f, "", "  -3.4 deg", 0, -3},
          SCase{kSX_Steering, 12.7f, 2.9f, "  12.7 deg", "   2.9 deg", 12, 2},
          SCase{-1, -40.2f, 0.0f, " -40.2 deg", "   0.0 deg", -40, 0},
          SCase{0, 5.0f, 7.5f, " -40.2 deg", "   7.5 deg", -40, 7}}) {
        if (c.steering >= 0)
            Report(1, {c.steering, 2});
        SSX_GuidanceInfo guidance;
        guidance.ROHeadingError = c.headingError;
        guidance.ROFiltRoll = c.roll;
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
        Sync();
        EXPECT_EQ(headingError->text(), QString(c.headingText)) << c.headingError;
        EXPECT_EQ(roll->text(), QString(c.rollText)) << c.roll;
        EXPECT_EQ(headingDial->value(), c.headingDialValue) << c.headingError;
        EXPECT_EQ(rollDial->value(), c.rollDialValue) << c.roll;
    }
}

TEST_F(VehicleDiagnosticsTest, TheCrossTrackErrorMovesTheLightbarFromOpeningAndItsReadoutWhileSteering)
{
    preferences.m_innerLEDSpacing.Set(0.05); // 20 LED positions a metre
    Open(1);
    auto* bar = form->findChild<CLightbarWidget*>("cLightBarXTE");
    auto* xte = form->findChild<QLabel*>("textLabelXTE");
    ASSERT_TRUE(bar && xte);
    // 23 LEDs make a centre and 11 on each side, so 11 is the furthest the offset can go.
    EXPECT_EQ(bar->GetLedCount(), 23);
    const QString opened = xte->text();
    struct SCase
    {
        int steering; // reported before the error; -1: none
        double xte;
        int offset;
        const char* readout; // in feet and inches to tenths; null: unchanged
    };
    // At 20 positions a metre 0.17 m gives 3.4 and shows 3, and -0.26 m gives -5.2 and shows -5.
    // 2.0 m would be 40 and stops at 11. The last error, 0.1 m, would be 2, but the controller has
    // just reported that it does not steer, so the bar stays at 11. Before the first status the
    // bar moves and the readout does not.
    for (const SCase& c : {SCase{-1, 0.17, 3, nullptr}, SCase{kSX_Steering, -0.26, -5, "-0' 10.2\""},
                           SCase{-1, 2.0, 11, "6' 6.7\""}, SCase{0, 0.1, 11, nullptr}}) {
        if (c.steering >= 0)
            Report(1, {c.steering, 2});
        // Read after the report but before the error, so an unchanged readout is compared with
        // what stood there just before this case's error arrived.
        const QString before = xte->text();
        SSX_GuidanceInfo guidance;
        guidance.ROXTE = c.xte;
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
        Sync();
        EXPECT_EQ(bar->GetPrimaryOffset(), c.offset) << c.xte;
        EXPECT_EQ(xte->text(), c.readout ? QString(c.readout) : before) << c.xte;
    }
    EXPECT_NE(xte->text(), opened);
}

TEST_F(VehicleDiagnosticsTest, TheAggressivenessIsShownOnOpeningAndStoredOnlyWhenTheOperatorMovesIt)
{
    struct SCase
    {
        int controller;
        double stored;
        int slider;
        const char* shown;
    };
    // The percentage is 50 plus a hundred times the stored value, and the slider runs the other
    // way, at 200 minus the percentage. A stored 0.66 gives 116 % and slider 84. That 84 is shown
    // as it is, not moved to a round step, since doing so on opening would change the setting.
    for (const SCase& c : {SCase{1, 0.5, 100, "100 %"}, SCase{1, 0.66, 84, "116 %"}, SCase{4, 0.0, 150, "50 %"},
                           SCase{4, 1.0, 50, "150 %"}}) {
        // The other controller's setting is 0.3, which would show as 80 %. None of the cases
        // expects that, so reading the wrong setting can't go unnoticed.
        preferences.m_steerlineControllerSteeringAggressiveness.Set(c.controller == 1 ? c.stored : 0.3);
        preferences.m_implementControllerSteeringAggressiveness.Set(c.controller == 4 ? c.stored : 0.3);
        Open(c.controller);
        auto* slider = form->findChild<QSlider*>("sliderSteeringAggressiveness");
        EXPECT_EQ(slider->value(), c.slider) << c.stored;
        EXPECT_EQ(form->findChild<QLabel*>("textLabelAggrValue")->text(), QString(c.shown)) << c.stored;
        // Opening stores nothing and announces nothing.
        EXPECT_FLOAT_EQ(float(preferences.m_steerlineControllerSteeringAggressiveness.Get()),
                        float(c.controller == 1 ? c.stored : 0.3));
        EXPECT_FLOAT_EQ(float(preferences.m_implementControllerSteeringAggressiveness.Get()),
                        float(c.controller == 4 ? c.stored : 0.3));
        form.reset();
    }
    ProcessEvents(20);
    EXPECT_TRUE(Events(recorder).empty());

    preferences.m_steerlineControllerSteeringAggressiveness.Set(0.5);
    preferences.m_implementControllerSteeringAggressiveness.Set(0.3);
    Open(1);
    auto* slider = form->findChild<QSlider*>("sliderSteeringAggressiveness");
    slider->setValue(72);
    // The operator's 72 is moved to 70. That is 130 %, and 0.8 is stored, in the vehicle's setting
    // only.
    EXPECT_EQ(slider->value(), 70);
    EXPECT_FLOAT_EQ(float(preferences.m_steerlineControllerSteeringAggressiveness.Get()), 0.8f);
    EXPECT_FLOAT_EQ(float(preferences.m_implementControllerSteeringAggressiveness.Get()), 0.3f);
    EXPECT_EQ(form->findChild<QLabel*>("textLabelAggrValue")->text(), QString("130 %"));
    ASSERT_TRUE(WaitFor([&] { return !Events(recorder).empty(); }));
    ProcessEvents(20);
    // Exactly one event, although the slider took two values on the way, 72 and then 70.
    EXPECT_EQ(Events(recorder), std::vector<int>{33});
}


namespace {

// The pointers lead into storage owned by Scale and hold their texts only until Scale is called
// again.
struct SHistoryScale
{
    const char* min;
    const char* max;
};

SHistoryScale Scale(CVehicleDiagnosticsDialog& form)
{
    // Static so that the texts outlive the call. Each call overwrites them, so a caller that wants
    // to compare an earlier scale with a later one must copy it first.
    static std::string min, max;
    min = form.findChild<QLabel*>("textLabelXTEHistoryMin")->text().toStdString();
    max = form.findChild<QLabel*>("textLabelXTEHistoryMax")->text().toStdString();
    return {min.c_str(), max.c_str()};
}

QColor HistoryPixel(const CVehicleDiagnosticsDialog& form, int x, int y)
{
    return form.GetXTEHistoryPicture().toImage().pixelColor(x, y);
}

// Hands the values straight to the form without the bus, so they have been dealt with on return
// and no Sync is needed.
void AddHistory(CVehicleDiagnosticsDialog& form, std::initializer_list<float> values)
{
    for (float v : values)
        form.AddXTEHistory(v);
}

// The unit a length's text ends in: the letters after its number, or the
// inch mark.
QString UnitOf(const QString& text)
{
    // The inch mark is looked for first because a text in feet and inches has a blank too: 0' 1.6"
    // would otherwise give 1.6" as its unit. "13 cm" gives cm, and a text without a blank gives an
    // empty unit.
    if (text.endsWith(QLatin1Char('"')))
        return QStringLiteral("\"");
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : text.mid(blank + 1);
}

} // namespace

TEST_F(VehicleDiagnosticsTest, TheCrossTrackErrorReadsInTheUnitOfItsHistoryScaleAndNudgeSteps)
{
    preferences.m_innerLEDSpacing.Set(0.05);
    struct SCase
    {
        int units;
        float xte;
        const char* readout;
    };
    // -0.004 m rounds to zero and must read "0 cm", without a minus sign. 0.04 m is 1.57 inches
    // and reads 1.6 in both inch settings, with the feet in front for units 1 and without them for
    // units 2.
    for (const SCase& c : {SCase{0, 0.04f, "4 cm"}, SCase{0, -0.26f, "-26 cm"}, SCase{0, -0.004f, "0 cm"},
                           SCase{2, 0.04f, "1.6\""}, SCase{2, -0.26f, "-10.2\""}, SCase{1, 0.04f, "0' 1.6\""}}) {
        SCOPED_TRACE(testing::Message() << "units " << c.units << ", " << c.xte << " m");
        preferences.m_globalSettingsUnits.Set(c.units);
        Open(1);
        // The readout follows the error only while the controller steers, so this has to come
        // before the guidance record.
        Report(1, {kSX_Steering, 2});
        SSX_GuidanceInfo guidance;
        guidance.ROXTE = c.xte;
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
        Sync();
        const QString readout = form->findChild<QLabel*>("textLabelXTE")->text();
        EXPECT_EQ(readout, QString(c.readout));
        // The scale under the history and the nudge steps in the same unit.
        EXPECT_EQ(UnitOf(readout), UnitOf(QString(Scale(*form).max)));
        EXPECT_EQ(UnitOf(readout), UnitOf(form->findChild<QPushButton*>("pushButtonNudgeDistance2")->text()));
        form.reset();
    }
}

TEST_F(VehicleDiagnosticsTest, TheHistoryScaleStartsAtTheNudgeStepAndNeverShowsLessThanFiveInches)
{
    struct SCase
    {
        int units;
        const char* openedMin;
        const char* openedMax;
        const char* floorMin;
        const char* floorMax;
        const char* halfMetreMin;
        const char* halfMetreMax;
    };
    // The opened scale is the large nudge step, 100 cm or 36 inches. The floor of 5 inches is 12.7
    // cm and reads 12 cm. Half a metre is 19.7 inches and reads 20.
    for (const SCase& c : {SCase{0, "-100 cm", "100 cm", "-12 cm", "12 cm", "-50 cm", "50 cm"},
                           SCase{1, "-36\"", "36\"", "-5\"", "5\"", "-20\"", "20\""}}) {
        preferences.m_globalSettingsUnits.Set(c.units);
        Open(1);
        EXPECT_STREQ(Scale(*form).min, c.openedMin);
        EXPECT_STREQ(Scale(*form).max, c.openedMax);
        EXPECT_EQ(form->findChild<QLabel*>("textLabelXTEHistoryMid")->text(), QString("0"));
        // Not steering: the history fills but is not redrawn.
        AddHistory(*form, {0.01f, 0.02f, 0.03f});
        // Three values would be enough for a redraw, but the controls are off. The values still
        // count, and the redraw further down comes with the sixth value in all and not with the
        // third after the report.
        EXPECT_STREQ(Scale(*form).max, c.openedMax);
        Report(1, {kSX_Steering, 2});
        ASSERT_TRUE(form->AreGuidanceControlsEnabled());
        // The next redraw comes with the sixth value; small errors show the
        // 5 inch floor.
        AddHistory(*form, {0.01f, 0.02f});
        EXPECT_STREQ(Scale(*form).max, c.openedMax) << "redrawn before the third value";
        AddHistory(*form, {-0.03f});
        EXPECT_STREQ(Scale(*form).min, c.floorMin);
        EXPECT_STREQ(Scale(*form).max, c.floorMax);
        AddHistory(*form, {-0.5f, 0.1f, 0.0f});
        // The -0.5 sets both ends: the scale is symmetric and goes by the largest size, whatever
        // its sign.
        EXPECT_STREQ(Scale(*form).min, c.halfMetreMin);
        EXPECT_STREQ(Scale(*form).max, c.halfMetreMax);
        form.reset();
    }
}

TEST_F(VehicleDiagnosticsTest, TheHistoryDrawsTheNewestErrorsAtTheTopAndPositiveOnesLeftOfTheCentre)
{
    preferences.m_globalSettingsUnits.Set(0);
    Open(1);
    const QColor background(170, 170, 255);
    const QPixmap& picture = form->GetXTEHistoryPicture();
    ASSERT_EQ(picture.size(), form->findChild<QPushButton*>("pushButtonXTEHistory")->size());
    // 90 pixels at 3 a row make room for the 30 entries of the history. The coordinates further
    // down hold for this size only, so a change of the button's size has to fail here first.
    ASSERT_EQ(picture.size(), QSize(120, 90)); // rows of 3 pixels, 60 the centre
    EXPECT_EQ(HistoryPixel(*form, 30, 45), background) << "the picture starts empty";
    Report(1, {kSX_Steering, 2});
    // Through the controller's guidance reports: 0.5 m sets the scale to
    // 120 pixels a metre.
    for (double xte : {0.5, -0.25, 0.25}) {
        SSX_GuidanceInfo guidance;
        guidance.ROXTE = xte;
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, guidance));
    }
    // The other controller's report is not this form's history.
    {
        SSX_GuidanceInfo guidance;
        // Larger than any error of this form's own. If it were taken, the scale would read more
        // than 50 cm.
        guidance.ROXTE = 3.0;
        g_Dispatcher.Publish(
            std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 4, guidance));
    }
    Sync();
    EXPECT_STREQ(Scale(*form).max, "50 cm");
    // The row is y divided by 3, so 1, 4 and 7 are the middles of the three newest rows and 88
    // that of the oldest. The column is 60 minus 120 times the error: 0.25 gives 30, -0.25 gives
    // 90 and 0.5 gives 0. An inch is 3.05 pixels at this scale, hence the lines at 57 and 63.
    const struct
    {
        int x, y;
        QColor colour;
    } pixels[] = {
        {30, 1, Qt::red},   // newest, +0.25: 30 pixels left of the centre
        {90, 4, Qt::red},   // -0.25: right of it
        {0, 7, Qt::red},    // +0.5: at the edge
        {60, 88, Qt::red},  // the oldest, zero, on the centre line
        {60, 46, Qt::red},  // an empty entry in the middle
        {63, 45, Qt::black}, // the inch lines, 3 pixels each side
        {57, 45, Qt::black},
        {30, 45, background},
        {90, 1, background},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(HistoryPixel(*form, p.x, p.y), p.colour) << p.x << "," << p.y;
    // The button shows the picture over its whole face.
    auto* button = form->findChild<QPushButton*>("pushButtonXTEHistory");
    // The same table is checked again on the painted button, which would show a picture that was
    // scaled, shifted or framed although the picture itself is right.
    for (const auto& p : pixels)
        EXPECT_EQ(PixelAt(button, QPoint(p.x, p.y)), p.colour) << "on the button " << p.x << "," << p.y;
}

TEST_F(VehicleDiagnosticsTest, TheHistoryScaleFollowsTheNewestTenAcrossTheEndOfTheBuffer)
{
    preferences.m_globalSettingsUnits.Set(0);
    Open(1);
    Report(1, {kSX_Steering, 2});
    // Entries 0 .. 29: a large error at 21, which drops out of the newest ten
    // once the index is at 3, 0.75 at 28, zeros elsewhere.
    for (int i = 0; i < CVehicleDiagnosticsDialog::kXTEHistorySize; ++i)
        form->AddXTEHistory(i == 21 ? 2.0f : i == 28 ? -0.75f : 0.0f);
    // The thirtieth value ends a group of three, so the redraw happens with the index back at 0.
    // Entry 21 is among the newest ten and its 2.0 sets the scale.
    EXPECT_STREQ(Scale(*form).max, "200 cm") << "index 0: the newest ten are 29 .. 20";
    // Three more values cause the next redraw. The newest ten are now 2, 1, 0 and 29 to 23, so the
    // 2.0 at 21 is out and the -0.75 at 28 is in.
    AddHistory(*form, {0.0f, 0.0f, 0.0f}); // entries 0, 1, 2: index 3
    EXPECT_STREQ(Scale(*form).min, "-75 cm");
    EXPECT_STREQ(Scale(*form).max, "75 cm");
    // A garbled error neither spoils the scale nor the picture.
    AddHistory(*form, {std::nanf(""), INFINITY, 0.0f});
    // With the index at 6 the newest ten reach back to 26, so the -0.75 at 28 still sets the
    // scale. A garbled value taken as an error would have replaced it.
    EXPECT_STREQ(Scale(*form).max, "75 cm");
}

TEST_F(VehicleDiagnosticsTest, PressingTheHistoryTogglesTheGuidanceControlsOnlyWhileTheControllerSteers)
{
    preferences.m_globalSettingsUnits.Set(0);
    Open(1);
    auto* history = Button("pushButtonXTEHistory");
    auto* nudge = Button("pushButtonNudgeLeft");
    auto* caption = form->findChild<QLabel*>("textLabelXTEHistory");
    // Before any status the press must not switch the controls on. They come on by themselves with
    // the first report that the controller steers.
    Click(history);
    EXPECT_FALSE(form->AreGuidanceControlsEnabled());
    EXPECT_FALSE(caption->isEnabled());
    Report(1, {kSX_Steering, 2});
    EXPECT_TRUE(caption->isEnabled());
    Click(history);
    EXPECT_FALSE(form->AreGuidanceControlsEnabled());
    EXPECT_FALSE(nudge->isEnabled());
    EXPECT_FALSE(caption->isEnabled());
    // Copied into a QString, because the next call of Scale overwrites the text it points to.
    const QString max = QString::fromLatin1(Scale(*form).max);
    AddHistory(*form, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(QString::fromLatin1(Scale(*form).max), max) << "no redraw while the controls are off";
    Click(history);
    EXPECT_TRUE(nudge->isEnabled());
    // The three values added while the controls were off were kept without a redraw. These three
    // end the next group, and the scale now follows.
    AddHistory(*form, {0.5f, 0.5f, 0.5f});
    EXPECT_STREQ(Scale(*form).max, "50 cm");
    // The controls were on until here. The report that the controller no longer steers switches
    // them off, and the press after it must not bring them back.
    Report(1, {0, 2});
    Click(history);
    EXPECT_FALSE(form->AreGuidanceControlsEnabled());
}

TEST_F(VehicleDiagnosticsTest, TheAPlusLineButtonIsHiddenAndStaysDisabled)
{
    Open(1);
    auto* button = Button("pushButtonCreateABLine");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QString("Create A+ Line"));
    EXPECT_FALSE(button->isVisible());
    Report(1, {kSX_Steering, 2});
    ASSERT_TRUE(form->AreGuidanceControlsEnabled());
    // The report above enabled the other guidance controls, so this shows that the button is left
    // out of them and not merely waiting for a controller.
    EXPECT_FALSE(button->isEnabled());
    const std::size_t before = recorder.Messages().size();
    // A hidden button can't be pressed, so the slot is called directly. The number of recorded
    // messages must be the same afterwards, whatever their type.
    form->onButtonCreateAPlusLine();
    ProcessEvents(20);
    EXPECT_EQ(recorder.Messages().size(), before);
}

} // namespace

// The nudge steps are offered in the chosen units from the moment the form is
// built, before any controller is chosen, and nothing is sent for them yet.
TEST_F(VehicleDiagnosticsTest, TheNudgeStepsShowTheChosenUnitsBeforeAControllerIsChosen)
{
    struct SCase
    {
        int units;
        const char* large;
        const char* small;
    };
    // Units 1 and 2 differ in how errors are written but offer the same steps in inches.
    for (const SCase& c : {SCase{0, "100 cm", "10 cm"}, SCase{1, "36\"", "12\""}, SCase{2, "36\"", "12\""}}) {
        SCOPED_TRACE(c.units);
        preferences.m_globalSettingsUnits.Set(c.units);
        // No selector is set, so the labels can only come from the form's construction. Open would
        // set one and send the step.
        form = std::make_unique<CVehicleDiagnosticsDialog>();
        EXPECT_EQ(Button("pushButtonNudgeDistance1")->text(), QString(c.large));
        EXPECT_EQ(Button("pushButtonNudgeDistance2")->text(), QString(c.small));
        form.reset();
    }
    ProcessEvents(50);
    // Covers all three forms from building to closing: a form that never had a controller must not
    // give a step back to one either.
    for (const auto& command : SteeringCommands())
        EXPECT_NE(command.first, eSX_NudgeIncrementChangedCommand);
}
