// The wizards of the calibrations that run inside the controller (steering
// angle sensor, automated deadzone, implement steering sensor, manual
// override bias, steering interface), each driven through a table of
// presses, polls and controller records, with the commands each row must
// send, read from a steering responder on the real bus.

#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "WizardTableSupport.h"

#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"
#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"
#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace GuiHarness;
using namespace SteeringTest;

namespace {

// Checks five calibration wizards by playing the operator and the controller against each form and
// comparing the commands it puts on the bus. Small builders make controller messages from a source
// number and values, and checker factories return functions that compare a form's step, captions
// and visible widgets. Each table row names a situation and gives an action, the commands expected
// from it and a check of the form afterwards. Rows share one form and run in order, so a row
// starts from the state the previous one left. The fixture supplies the responder from which sent
// commands are read.
class RunWizardTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The tracker's state is static and outlives a form, so it is cleared before and after
        // each test. The deadzone table relies on this: one of its rows expects no sweep because
        // no status has arrived yet.
        CNoAutoTracker::Reset();
        responder.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        CNoAutoTracker::Reset();
        GuiTest::TearDown();
    }
    CSteeringResponder responder{1};
};

// Looks a widget up by object name and class. A miss is reported with the name, but the pointer is
// still returned and the helpers below use it at once, so the name must exist in the form with
// class W.
template <class W = QLabel>
W* Child(QWidget* form, const char* name)
{
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Tries label, button and line edit in that order, so one helper reads any of the three. An
// unknown name records a failure besides returning an empty string, which keeps a check for empty
// text from passing by mistake.
QString Text(QWidget* form, const char* name)
{
    if (auto* label = form->findChild<QLabel*>(QString::fromLatin1(name)))
        return label->text();
    if (auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name)))
        return button->text();
    if (auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    ADD_FAILURE() << "no widget " << name;
    return QString();
}

bool Shown(QWidget* form, const char* name)
{
    // isVisibleTo answers whether the widget would be visible if the form were shown. Several
    // tests never show their form, and plain isVisible would be false for every widget there.
    return Child<QWidget>(form, name)->isVisibleTo(form);
}

bool Enabled(QWidget* form, const char* name)
{
    return Child<QWidget>(form, name)->isEnabled();
}

void Press(QWidget* form, const char* name)
{
    // Qt's click() does nothing on a disabled button, so a press also depends on the enabled state
    // the form has set.
    Child<QPushButton>(form, name)->click();
}

// ---- steering angle sensor ----------------------------------------------------

SThreadedMessagePtr AngleReading(int source, float volts, float degrees)
{
    // Index 0 carries the sensor voltage and index 1 the angle in degrees. The angle sensor form
    // and the implement form both display this message.
    SSX_CalibrationSteeringAngleInfo r;
    r.m_Value[0] = volts;
    r.m_Value[1] = degrees;
    return Info(eSX_CalibrationSteeringAngleInfo, source, r);
}

SThreadedMessagePtr AngleResponse(int source, bool accepted)
{
    // The same yes or no reply answers every point and the final computation. It does not say
    // which one it belongs to, so the form has to judge it by its current step.
    SSX_CalibrationSteeringAngleResponse r;
    r.m_Flag = accepted ? 1 : 0;
    return Info(eSX_CalibrationSteeringAngleResponse, source, r);
}

typedef CSteerlineCalSteeringAngleSensorDialog CAngleForm;

// Builds a check for one state of the angle form. The scaled flag covers both the angle value and
// its Degrees caption, which must appear and disappear together.
std::function<void(CAngleForm&)> AngleAt(int step, const char* instruction, const char* caption, bool scaled,
                                         bool warning)
{
    // The copy capture stores the character pointers, not the text, so the arguments must outlive
    // the table. String literals do.
    return [=](CAngleForm& f) {
        EXPECT_EQ(f.Step(), step);
        EXPECT_EQ(Text(&f, "textLabelInstructions"), instruction);
        EXPECT_EQ(Text(&f, "pushButtonNext"), caption);
        EXPECT_EQ(Shown(&f, "textLabelAngleScaled"), scaled);
        EXPECT_EQ(Shown(&f, "textLabelDegrees"), scaled);
        EXPECT_EQ(Shown(&f, "textLabelWarning"), warning);
    };
}

TEST_F(RunWizardTest, SteeringAngleSensorTakesThreePointsAndComputesTheCalibration)
{
    CAngleForm form;
    form.SetController(1);
    EXPECT_EQ(form.objectName(), "CSteerlineCalSteeringAngleSensorDialog");
    EXPECT_EQ(form.size(), QSize(640, 480));
    EXPECT_EQ(form.GetTitleLabel()->text(), "Steerline Steering Sensor Calibration");
    EXPECT_EQ(Child<QWidget>(&form, "pushButtonNext")->geometry(), QRect(240, 420, 128, 48));
    EXPECT_EQ(Child<QWidget>(&form, "textLabelWarning")->geometry(), QRect(70, 320, 480, 70));
    EXPECT_EQ(Text(&form, "textLabelVolts"), "Volts");
    EXPECT_EQ(Text(&form, "textLabelDegrees"), "Degrees");
    // From here the rows call onTimer themselves, so a poll request appears in the row that asks
    // for it.
    TakeOverPollTimer(&form, 500);
    const char* kStep1 = "Move Tractor Forward Slowly and Press Next";
    const char* kRight = "Steer Full Right and Press Next";
    // The message is captured by value, which keeps it alive inside the row until the table runs.
    auto deliver = [](SThreadedMessagePtr m) { return [m](CAngleForm& f) { Deliver(&f, m); }; };
    auto next = [](CAngleForm& f) { Press(&f, "pushButtonNext"); };
    // Positions in this table matter. Steps 0 and 1 advance on Next alone, while steps 2, 3 and 4
    // send codes 0, 1 and 2 and wait for an accepted reply before moving. A row inserted in the
    // middle changes the step that the later rows start from.
    const std::vector<TRow<CAngleForm>> rows = {
        {"opened", nullptr, {},
         [&](CAngleForm& f) {
             // The scaled angle label counts as shown at step 0 although its text is still empty,
             // because no reading has arrived.
             AngleAt(0, "Steering Angle Sensor Calibration - Press Next to proceed", "Next >>", true, false)(f);
             EXPECT_TRUE(Text(&f, "textLabelAngleRaw").isEmpty());
             EXPECT_TRUE(Text(&f, "textLabelAngleScaled").isEmpty());
         }},
        {"a poll", [](CAngleForm& f) { f.onTimer(); }, {{eSX_RequestCalibrationSteeringAngleInfo, 1}}, nullptr},
        {"a reading of the other controller", deliver(AngleReading(4, 1.0f, 9.0f)), {},
         [](CAngleForm& f) { EXPECT_TRUE(Text(&f, "textLabelAngleRaw").isEmpty()); }},
        {"a reading", deliver(AngleReading(1, 2.456f, -12.34f)), {},
         [](CAngleForm& f) {
             // Volts are shown with two decimals and degrees with one: 2.456 becomes 2.46 and
             // -12.34 becomes -12.3. The reading from controller 4 just before left the label
             // empty, so the source is compared with the selected controller.
             EXPECT_EQ(Text(&f, "textLabelAngleRaw"), "2.46");
             EXPECT_EQ(Text(&f, "textLabelAngleScaled"), "-12.3");
         }},
        {"Next at 0", next, {}, AngleAt(1, kStep1, "Next >>", false, false)},
        {"Next at 1", next, {}, AngleAt(2, "Steer Full Left and Press Next", "Next >>", false, false)},
        {"Next at 2 asks for the left point", next, {{eSX_CalibrationSteeringAngleCommand, 1, 0}},
         AngleAt(2, "Steer Full Left and Press Next", "Next >>", false, false)},
        {"accepted", deliver(AngleResponse(1, true)), {}, AngleAt(3, kRight, "Next >>", false, false)},
        {"Next at 3", next, {{eSX_CalibrationSteeringAngleCommand, 1, 1}}, nullptr},
        {"refused: the step stays with the warning", deliver(AngleResponse(1, false)), {},
         [&](CAngleForm& f) {
             // A refusal keeps step 3 and shows the warning. An acceptance from controller 4 must
             // not clear it. Pressing Next sends code 1 again, and the warning goes away with
             // controller 1's own acceptance.
             AngleAt(3, kRight, "Next >>", false, true)(f);
             EXPECT_EQ(Text(&f, "textLabelWarning"),
                       "Warning: Sensor voltage range not large enough. Either try again, or adjust sensor.");
         }},
        {"an answer of the other controller", deliver(AngleResponse(4, true)), {},
         AngleAt(3, kRight, "Next >>", false, true)},
        {"Next again sends the code again", next, {{eSX_CalibrationSteeringAngleCommand, 1, 1}}, nullptr},
        {"accepted hides the warning", deliver(AngleResponse(1, true)), {},
         AngleAt(4, "Steer Straight and Press Next", "Next >>", false, false)},
        {"Next at 4", next, {{eSX_CalibrationSteeringAngleCommand, 1, 2}}, nullptr},
        {"accepted: the calibration is computed", deliver(AngleResponse(1, true)),
         {{eSX_CalibrationSteeringAngleCommand, 1, 3}},
         AngleAt(5, "Please wait - performing calibration", "Next >>", false, false)},
        {"computed", deliver(AngleResponse(1, true)), {},
         AngleAt(6, "Press Restart to Repeat the Test", "Restart", true, false)},
        {"a further acceptance holds the last step", deliver(AngleResponse(1, true)), {},
         AngleAt(6, "Press Restart to Repeat the Test", "Restart", true, false)},
        {"Restart goes back to step 1", next, {}, AngleAt(1, kStep1, "Next >>", false, false)},
        {"Next, Next, Next, accepted three times", [&](CAngleForm& f) {
             // Starts at step 1: the first press moves to step 2 and the second sends code 0.
             // After that, acceptances and presses alternate, giving codes 1 and 2. Code 3 has no
             // press behind it, since the form sends it itself when the third point is accepted.
             next(f);
             next(f);
             Deliver(&f, AngleResponse(1, true));
             next(f);
             Deliver(&f, AngleResponse(1, true));
             next(f);
             Deliver(&f, AngleResponse(1, true));
         },
         {{eSX_CalibrationSteeringAngleCommand, 1, 0},
          {eSX_CalibrationSteeringAngleCommand, 1, 1},
          {eSX_CalibrationSteeringAngleCommand, 1, 2},
          {eSX_CalibrationSteeringAngleCommand, 1, 3}},
         AngleAt(5, "Please wait - performing calibration", "Next >>", false, false)},
        {"Next during the wait moves on without the result", next, {},
         AngleAt(6, "Press Restart to Repeat the Test", "Next >>", false, false)},
        {"the late result holds the last step", deliver(AngleResponse(1, true)), {},
         AngleAt(6, "Press Restart to Repeat the Test", "Restart", true, false)},
        {"OK closes without a command", [](CAngleForm& f) { Press(&f, "pushButtonOK"); }, {},
         [](CAngleForm& f) { EXPECT_EQ(f.result(), QDialog::Rejected); }},
    };
    // Near the end of the table, Next during the wait reaches step 6 early: the caption is still
    // Next and the angle stays hidden. The late acceptance then supplies Restart and the angle
    // without changing the step.
    RunRows(form, responder, rows);
}

TEST_F(RunWizardTest, SteeringAngleSensorCancelSendsNothingWhateverTheStep)
{
    CAngleForm form;
    form.SetController(1);
    TakeOverPollTimer(&form, 500);
    Press(&form, "pushButtonNext");
    Press(&form, "pushButtonNext");
    Press(&form, "pushButtonNext");
    // The third press sends code 0 and leaves its answer outstanding. Taking the commands here
    // empties the record, so the last check sees what Cancel alone sent.
    EXPECT_EQ(TakeSent(responder), (std::vector<SSent>{{eSX_CalibrationSteeringAngleCommand, 1, 0}}));
    Press(&form, "pushButtonCancel");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(TakeSent(responder).empty());
}

// ---- automated deadzone -------------------------------------------------------

SThreadedMessagePtr Sweep(int source, int state, float percent = 0, float right = 0, float left = 0, int count = 0,
                          const char* error = "")
{
    // The sweep state travels in m_Command. In these tables 7 is a finished sweep, 8 a failed one
    // with its text, and 2 to 5 stand for a sweep in progress. The count is the number of left
    // fine passes and must fit in eight bits.
    SSX_CalibrationAutoDeadzoneInfo r;
    r.m_Command = state;
    r.m_PercentComplete = percent;
    r.m_Right = right;
    r.m_Left = left;
    r.m_NumFineLeft = static_cast<std::uint8_t>(count);
    r.m_Error = QString::fromUtf8(error);
    return Info(eSX_CalibrationAutoDeadzoneInfo, source, r);
}

typedef CSteerlineCalAutoDeadzoneDialog CDeadzoneForm;

// Builds a check for one step of the deadzone form. During a sweep the Next button is hidden and
// the progress bar shown, while the ok flag tells whether there is a result that can be accepted.
std::function<void(CDeadzoneForm&)> DzAt(int step, const char* caption, bool nextShown, bool progress, bool ok)
{
    return [=](CDeadzoneForm& f) {
        EXPECT_EQ(f.Step(), step);
        EXPECT_EQ(Text(&f, "pushButtonNext"), caption);
        EXPECT_EQ(Shown(&f, "pushButtonNext"), nextShown);
        EXPECT_EQ(Shown(&f, "progressBarAutoDZ"), progress);
        EXPECT_EQ(Enabled(&f, "pushButtonOK"), ok);
    };
}

int Progress(QWidget* f)
{
    return Child<QProgressBar>(f, "progressBarAutoDZ")->value();
}

TEST_F(RunWizardTest, AutomatedDeadzoneOnAVehicleFollowsTheSweepsTheDriverStarts)
{
    CDeadzoneForm form;
    form.SetController(1);
    // These are the values the form starts with. They must survive until a full run of sweeps has
    // produced new ones.
    form.setDeadzones(3.5f, 4.5f);
    EXPECT_EQ(form.GetTitleLabel()->text(), "Steerline Automated Deadzone Calibration");
    EXPECT_EQ(Child<QWidget>(&form, "progressBarAutoDZ")->geometry(), QRect(60, 290, 540, 50));
    TakeOverPollTimer(&form, 500);
    auto deliver = [](SThreadedMessagePtr m) { return [m](CDeadzoneForm& f) { Deliver(&f, m); }; };
    auto next = [](CDeadzoneForm& f) { Press(&f, "pushButtonNext"); };
    auto both = [](SThreadedMessagePtr a, SThreadedMessagePtr b) {
        return [a, b](CDeadzoneForm& f) {
            Deliver(&f, a);
            Deliver(&f, b);
        };
    };
    // Code 3 starts a coarse sweep and code 4 a fine one. The rows also use code 1 to start the
    // calibration and code 2 to end it.
    const SSent coarse{eSX_CalibrationAutoDeadzoneCommand, 1, 3}, fine{eSX_CalibrationAutoDeadzoneCommand, 1, 4};
    const std::vector<TRow<CDeadzoneForm>> rows = {
        {"opened", nullptr, {},
         [](CDeadzoneForm& f) {
             DzAt(0, "Next >>", true, false, false)(f);
             EXPECT_EQ(Text(&f, "textLabelInstructions"),
                       "Only proceed if the steering sensor calibration has been performed. Press Next.");
             EXPECT_FALSE(Shown(&f, "lineEditCount"));
             EXPECT_FALSE(Shown(&f, "textLabelError"));
             EXPECT_EQ(Text(&f, "lineEditDeadzoneRight"), "3.5 %");
             EXPECT_EQ(Text(&f, "lineEditDeadzoneLeft"), "4.5 %");
         }},
        {"showing asks for the platform", [](CDeadzoneForm& f) { f.show(); },
         {{eSX_RequestPlatformConfigurationInfo, 1}}, nullptr},
        {"a poll", [](CDeadzoneForm& f) { f.onTimer(); }, {{eSX_ReadCalibrationAutoDeadzoneInfo, 1}}, nullptr},
        {"a finished sweep left from an earlier calibration is no result",
         deliver(Sweep(1, 7, 100, 9.0f, 9.5f, 3)), {},
         [](CDeadzoneForm& f) {
             // No sweep has been started at step 0, so a finished state with 9.0 and 9.5 must
             // change neither the step nor the stored values. Otherwise a result left in the
             // controller would pass for a new one.
             DzAt(0, "Next >>", true, false, false)(f);
             float r = 0, l = 0;
             f.getDeadzones(r, l);
             EXPECT_EQ(r, 3.5f) << "the values handed in until a sweep of this run completes";
             EXPECT_EQ(l, 4.5f);
         }},
        {"an old error clearing at step 0 moves nothing",
         both(Sweep(1, 8, 0, 0, 0, 0, "old"), Sweep(1, 6)), {}, DzAt(0, "Next >>", true, false, false)},
        {"Next at 0 starts the calibration", next, {{eSX_CalibrationAutoDeadzoneCommand, 1, 1}},
         [](CDeadzoneForm& f) {
             DzAt(1, "Next >>", true, false, false)(f);
             EXPECT_FALSE(Shown(&f, "lineEditDeadzoneRight"));
         }},
        {"Next at 1 and 2", [&](CDeadzoneForm& f) { next(f), next(f); }, {},
         [](CDeadzoneForm& f) {
             // Steps 1 and 2 are instructions and send nothing. Step 3 is the first one whose
             // button starts a sweep, hence the new caption.
             DzAt(3, "Test Right", true, false, false)(f);
             EXPECT_EQ(Text(&f, "textLabelInstructions"),
                       "Please center the steering on the tractor, and start moving forward in first gear at maximum "
                       "RPM. The system will engage when you press Test Right.");
         }},
        {"no status yet: no sweep", next, {}, DzAt(3, "Test Right", true, false, false)},
        {"NoAuto 12: the controller's message instead of the sweep",
         [&](CDeadzoneForm& f) {
             // Status 12 blocks the sweep. The press asks the controller to post its message 12
             // instead, and the step stays at 3 so the operator can try again.
             Deliver(&f, Status(1, 12));
             next(f);
         },
         {{eSX_PostUIMessageRequest, 1, 12}}, DzAt(3, "Test Right", true, false, false)},
        {"another controller's status does not open the gate",
         [&](CDeadzoneForm& f) {
             // A clear status from controller 4 must not unlock controller 1. The press still
             // sends 12, the last value reported by the selected controller.
             Deliver(&f, Status(4, 0));
             next(f);
         },
         {{eSX_PostUIMessageRequest, 1, 12}}, nullptr},
        {"NoAuto 0: Test Right starts the coarse sweep",
         [&](CDeadzoneForm& f) {
             // With status 0 from controller 1 the same press sends the coarse command and moves
             // to the waiting step 4.
             Deliver(&f, Status(1, 0));
             next(f);
         },
         {coarse}, DzAt(4, "Wait", false, true, false)},
        {"99.9 % shows 99", deliver(Sweep(1, 3, 99.9f)), {}, [](CDeadzoneForm& f) { EXPECT_EQ(Progress(&f), 99); }},
        {"a failed sweep goes back to the test step with the panel",
         deliver(Sweep(1, 8, 0, 0, 0, 0, "Wheel speed too low")), {},
         [](CDeadzoneForm& f) {
             // The failed sweep moves from step 4 back to step 3. Pressing again resends the
             // coarse command, but the form stays here while the error stands, and enters step 4
             // once the controller reports a running state.
             DzAt(3, "Test Right", true, false, false)(f);
             EXPECT_TRUE(Shown(&f, "textLabelError"));
             EXPECT_EQ(Text(&f, "textLabelError"), "Wheel speed too low");
         }},
        {"Test Right after the error asks again and stays", next, {coarse}, DzAt(3, "Test Right", true, false, false)},
        {"the error clears: the sweep runs", deliver(Sweep(1, 2, 10.0f)), {},
         [](CDeadzoneForm& f) {
             DzAt(4, "Wait", false, true, false)(f);
             EXPECT_FALSE(Shown(&f, "textLabelError"));
         }},
        {"done", deliver(Sweep(1, 7, 100, 1.0f, 2.0f, 0)), {},
         [](CDeadzoneForm& f) {
             // Completion is tied to the change into state 7. The next row repeats state 7 and
             // must not skip ahead from step 5, since the controller goes on reporting it at every
             // poll.
             DzAt(5, "Test Left", true, false, false)(f);
             EXPECT_EQ(Text(&f, "lineEditDeadzoneRight"), "1.0 %");
             EXPECT_EQ(Progress(&f), 100);
         }},
        {"a repeated done completes nothing more", deliver(Sweep(1, 7, 100, 1.0f, 2.0f, 0)), {},
         DzAt(5, "Test Left", true, false, false)},
        {"Test Left", next, {coarse}, DzAt(6, "Wait", false, true, false)},
        {"left coarse done", both(Sweep(1, 4, 50), Sweep(1, 7, 100, 1.25f, 2.25f, 0)), {},
         [](CDeadzoneForm& f) {
             // The last state seen was 7, so a running state has to come first for the new 7 to
             // count as a change. The pass count becomes visible here and is padded to two
             // characters, which gives the leading space.
             DzAt(7, "Next >>", true, false, false)(f);
             EXPECT_TRUE(Shown(&f, "lineEditCount"));
             EXPECT_EQ(Text(&f, "lineEditCount"), " 0");
         }},
        {"Next at 7", next, {}, DzAt(8, "Test Right", true, false, false)},
        {"Test Right: fine", next, {fine}, DzAt(9, "Wait", false, true, false)},
        {"right fine done", both(Sweep(1, 5, 50), Sweep(1, 7, 100, 1.5f, 2.5f, 0)), {},
         DzAt(10, "Test Left", true, false, false)},
        {"Test Left: fine", next, {fine}, DzAt(11, "Wait", false, true, false)},
        {"left fine done: results kept, back to the right fine test",
         both(Sweep(1, 5, 50), Sweep(1, 7, 100, 1.75f, 2.75f, 1)), {},
         [](CDeadzoneForm& f) {
             // After the left fine sweep the form returns to step 8 rather than ending, so the
             // operator can repeat the fine pair. OK is enabled for the first time, and
             // getDeadzones now returns 1.75 and 2.75 in place of the 3.5 and 4.5 handed in.
             DzAt(8, "Test Right", true, false, true)(f);
             float r = 0, l = 0;
             f.getDeadzones(r, l);
             EXPECT_EQ(r, 1.75f);
             EXPECT_EQ(l, 2.75f);
         }},
        {"OK ends the calibration", [](CDeadzoneForm& f) { Press(&f, "pushButtonOK"); },
         {{eSX_CalibrationAutoDeadzoneCommand, 1, 2}},
         [](CDeadzoneForm& f) { EXPECT_EQ(f.result(), QDialog::Accepted); }},
    };
    // Closing with OK sends code 2 before the dialog ends as Accepted, so the controller leaves
    // the calibration as well.
    RunRows(form, responder, rows);
}

TEST_F(RunWizardTest, AutomatedDeadzoneOnAnImplementChainsTheSweepsUntilTheThirdLeftFinePass)
{
    CDeadzoneForm form;
    form.SetController(4);
    TakeOverPollTimer(&form, 500);
    SSX_PlatformConfigurationInfo platform;
    platform.m_vtt = 9;
    Deliver(&form, Info(eSX_PlatformConfigurationInfo, 4, platform, kSteeringNoticeMessage));
    Deliver(&form, Status(4, 0));
    // The rest of the test depends on this: the automatic chain below runs when the platform
    // report has marked the machine as an implement.
    ASSERT_TRUE(form.IsImplement());
    auto next = [](CDeadzoneForm& f) { Press(&f, "pushButtonNext"); };
    // A running report precedes the finished one so that each call makes a fresh change into state
    // 7. The results depend on the count: a count of 3 gives 0.5 + 3 = 3.5 and 0.75 + 3 = 3.75.
    auto sweep = [](int count) {
        return [count](CDeadzoneForm& f) {
            Deliver(&f, Sweep(4, 3, 50));
            Deliver(&f, Sweep(4, 7, 100, 0.5f + count, 0.75f + count, count));
        };
    };
    const SSent coarse{eSX_CalibrationAutoDeadzoneCommand, 4, 3}, fine{eSX_CalibrationAutoDeadzoneCommand, 4, 4};
    const std::vector<TRow<CDeadzoneForm>> rows = {
        {"Next at 0 also asks for the sensors", next,
         {{eSX_CalibrationAutoDeadzoneCommand, 4, 1}, {eSX_ReadSensorHydraulicsInfo, 4}}, nullptr},
        {"Next, Next", [&](CDeadzoneForm& f) { next(f), next(f); }, {},
         [](CDeadzoneForm& f) {
             // The implement form offers Start instead of Test Right, because this single press
             // sets off the whole chain.
             DzAt(3, "Start", true, false, false)(f);
             EXPECT_EQ(Text(&f, "textLabelInstructions"), "The system will engage when you press Start.");
         }},
        {"Start", next, {coarse}, DzAt(4, "Wait", false, true, false)},
        {"right coarse done: left coarse starts", sweep(0), {coarse}, DzAt(6, "", false, true, false)},
        {"left coarse done: right fine starts", sweep(0), {fine},
         [](CDeadzoneForm& f) {
             // Each finished sweep sends the next command itself, so the form passes from one
             // waiting step to another (4, 6, 9, 11) and skips the test steps 5, 7, 8 and 10 where
             // a vehicle waits for the operator.
             DzAt(9, "", false, true, false)(f);
             EXPECT_TRUE(Shown(&f, "lineEditCount"));
             EXPECT_TRUE(Shown(&f, "lineEditDeadzoneLeft"));
         }},
        {"right fine done: left fine starts", sweep(0), {fine}, DzAt(11, "", false, true, false)},
        {"first left fine pass: again", sweep(1), {fine}, DzAt(9, "", false, true, true)},
        {"right fine", sweep(1), {fine}, DzAt(11, "", false, true, true)},
        {"second left fine pass: again", sweep(2), {fine}, DzAt(9, "", false, true, true)},
        {"right fine", sweep(2), {fine}, DzAt(11, "", false, true, true)},
        {"third left fine pass: done", sweep(3), {},
         [](CDeadzoneForm& f) {
             // The fine pair repeats through steps 9 and 11 while the left fine count is 1 or 2.
             // At 3 no further command goes out and the form rests at step 12. The caption still
             // reads Wait, but the button is hidden.
             DzAt(12, "Wait", false, false, true)(f);
             EXPECT_EQ(Text(&f, "textLabelInstructions"), "Fine calibration is Done.");
             float r = 0, l = 0;
             f.getDeadzones(r, l);
             EXPECT_EQ(r, 3.5f);
             EXPECT_EQ(l, 3.75f);
         }},
        {"an error clearing at the last step holds it",
         [](CDeadzoneForm& f) {
             // On a vehicle, an error followed by a running state moved the form from the test
             // step into a sweep. At step 12 the same pair must not restart anything.
             Deliver(&f, Sweep(4, 8, 0, 0, 0, 3, "late"));
             Deliver(&f, Sweep(4, 2));
         },
         {}, DzAt(12, "Wait", false, false, true)},
        {"Cancel ends the calibration", [](CDeadzoneForm& f) { Press(&f, "pushButtonCancel"); },
         {{eSX_CalibrationAutoDeadzoneCommand, 4, 2}},
         [](CDeadzoneForm& f) { EXPECT_EQ(f.result(), QDialog::Rejected); }},
    };
    // Cancel sends the same ending code 2 as OK does. The dialog result, Rejected here, is what
    // tells the caller not to use the values.
    RunRows(form, responder, rows);
}

// ---- implement steering sensor ------------------------------------------------

SThreadedMessagePtr ImplState(int source, int state, const char* error = "")
{
    // The error text matters with state 5, the failure. The tables use 2 for progress and 4 for
    // completion.
    SSX_CalibrationImplSteeringAngleInfo r;
    r.m_State = static_cast<std::uint32_t>(state);
    r.m_Error = QString::fromUtf8(error);
    return Info(eSX_CalibrationImplSteeringAngleInfo, source, r);
}

typedef CSteerlineCalImplSteeringAngleSensorDialog CImplForm;

// OK and Start are enabled and disabled together, while Cancel is expected to be available in
// every state, including during a run.
std::function<void(CImplForm&)> ImplAt(const char* instruction, bool buttons, bool error)
{
    return [=](CImplForm& f) {
        EXPECT_EQ(Text(&f, "textLabelInstructions"), instruction);
        EXPECT_EQ(Enabled(&f, "pushButtonOK"), buttons);
        EXPECT_EQ(Enabled(&f, "pushButtonStart"), buttons);
        EXPECT_TRUE(Enabled(&f, "pushButtonCancel"));
        EXPECT_EQ(Shown(&f, "textLabelError"), error);
    };
}

TEST_F(RunWizardTest, ImplementSteeringSensorReportsTheControllersResultOnce)
{
    CImplForm form;
    form.SetController(4);
    EXPECT_EQ(form.GetTitleLabel()->text(), "Implement Steering Sensor Calibration");
    EXPECT_EQ(Child<QWidget>(&form, "textLabelAngleRaw")->geometry(), QRect(180, 150, 160, 30));
    TakeOverPollTimer(&form, 500);
    const char* kWait = "Please wait - performing calibration";
    auto deliver = [](SThreadedMessagePtr m) { return [m](CImplForm& f) { Deliver(&f, m); }; };
    auto start = [](CImplForm& f) { Press(&f, "pushButtonStart"); };
    // Code 3 starts the run. Code 1, sent when the form is shown, enters the calibration, and code
    // 2 leaves it.
    const SSent startCode{eSX_CalibrationImplSteeringAngleCommand, 4, 3};
    const std::vector<TRow<CImplForm>> rows = {
        {"opened", nullptr, {},
         [](CImplForm& f) {
             ImplAt("Steering Sensor Calibration - Please run engine at full throttle. Coulter wheels will be steered. "
                    "Press Start to proceed. ",
                    true, false)(f);
             // The label holds a general failure text while it is hidden. The controller's own
             // text replaces it when a failure is reported.
             EXPECT_EQ(Text(&f, "textLabelError"), "Error: Steering Angle Sensor Calibration Failed");
         }},
        {"showing enters the calibration", [](CImplForm& f) { f.show(); },
         {{eSX_CalibrationImplSteeringAngleCommand, 4, 1}}, nullptr},
        {"a poll asks for the readings, then the state", [](CImplForm& f) { f.onTimer(); },
         {{eSX_RequestCalibrationSteeringAngleInfo, 4}, {eSX_ReadCalibrationImplSteeringAngleInfo, 4}}, nullptr},
        {"a reading", deliver(AngleReading(4, 1.234f, 5.67f)), {},
         [](CImplForm& f) {
             // The raw value keeps two decimals and the scaled one a single decimal: 1.234 becomes
             // 1.23 and 5.67 becomes 5.7.
             EXPECT_EQ(Text(&f, "textLabelAngleRaw"), "1.23");
             EXPECT_EQ(Text(&f, "textLabelAngleScaled"), "5.7");
         }},
        {"Start", start, {startCode}, ImplAt(kWait, false, false)},
        {"progress", deliver(ImplState(4, 2)), {}, ImplAt(kWait, false, false)},
        {"the other controller's result", deliver(ImplState(1, 4)), {}, ImplAt(kWait, false, false)},
        {"complete", deliver(ImplState(4, 4)), {}, ImplAt("Calibration Complete", true, false)},
        {"Start again", start, {startCode}, ImplAt(kWait, false, false)},
        {"a repeated complete changes nothing", deliver(ImplState(4, 4)), {}, ImplAt(kWait, false, false)},
        {"failed", deliver(ImplState(4, 5, "Coulter sensor range too small")), {},
         [](CImplForm& f) {
             // This failure counts because the last state was 4. After the next Start a second
             // state 5 is ignored, so a result still held by the controller cannot end the new
             // run.
             ImplAt("Calibration Error", true, true)(f);
             EXPECT_EQ(Text(&f, "textLabelError"), "Coulter sensor range too small");
         }},
        {"Start hides the error", start, {startCode}, ImplAt(kWait, false, false)},
        {"a repeated failure is not shown again", deliver(ImplState(4, 5, "again")), {}, ImplAt(kWait, false, false)},
        {"a failure after another state is", [](CImplForm& f) {
             // State 2 in between makes the following 5 a change again, so the failure is shown
             // with its new text. Without it the form would go on waiting.
             Deliver(&f, ImplState(4, 2));
             Deliver(&f, ImplState(4, 5, "Sensor not moving"));
         },
         {},
         [](CImplForm& f) {
             ImplAt("Calibration Error", true, true)(f);
             EXPECT_EQ(Text(&f, "textLabelError"), "Sensor not moving");
         }},
        {"OK closes without a command", [](CImplForm& f) { Press(&f, "pushButtonOK"); }, {},
         [](CImplForm& f) { EXPECT_EQ(f.result(), QDialog::Rejected); }},
    };
    // The last row closes with OK, which sends nothing and gives Rejected. The calibration was
    // carried out by the controller, so the form has no value to hand back.
    RunRows(form, responder, rows);
}

TEST_F(RunWizardTest, ImplementSteeringSensorCancelDuringTheRunLeavesTheCalibration)
{
    CImplForm form;
    form.SetController(4);
    TakeOverPollTimer(&form, 500);
    Press(&form, "pushButtonStart");
    Press(&form, "pushButtonCancel");
    // Code 1 is absent because this test never shows the form. Cancel during the run must send
    // code 2, or the controller would stay in the calibration.
    EXPECT_EQ(TakeSent(responder), (std::vector<SSent>{{eSX_CalibrationImplSteeringAngleCommand, 4, 3},
                                                       {eSX_CalibrationImplSteeringAngleCommand, 4, 2}}));
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// ---- manual override bias -----------------------------------------------------

SThreadedMessagePtr Bias(int source, int state, float current = 0.5f, float fresh = 0.6f)
{
    // Index 0 is the bias in use and index 1 the newly measured one. The defaults let a row that
    // is concerned with the state leave both out.
    SSX_CalibrationELCManualOverrideInfo r;
    r.m_State = state;
    r.m_Value[0] = current;
    r.m_Value[1] = fresh;
    return Info(eSX_CalibrationELCManualOverrideInfo, source, r);
}

typedef CSteerlineCalELCManualOverrideDialog CBiasForm;

// Checks the instruction, the caption and both buttons together, since all of them change with the
// controller's reports.
std::function<void(CBiasForm&)> BiasAt(const char* instruction, const char* caption, bool next, bool ok)
{
    return [=](CBiasForm& f) {
        EXPECT_EQ(Text(&f, "textLabelInstructions"), instruction);
        EXPECT_EQ(Text(&f, "pushButtonNext"), caption);
        EXPECT_EQ(Enabled(&f, "pushButtonNext"), next);
        EXPECT_EQ(Enabled(&f, "pushButtonOK"), ok);
    };
}

TEST_F(RunWizardTest, ManualOverrideBiasCompletesWhenTheControllerComesBackToIdle)
{
    CBiasForm form;
    form.SetController(1);
    EXPECT_EQ(form.GetTitleLabel()->text(), "Steerline Manual Override Calibration");
    TakeOverPollTimer(&form, 500);
    // These texts trace the normal course: park, release the wheel, busy, then complete.
    const char* kPark = "Place Vehicle in Park and Press Next";
    const char* kRelease = "Release Steering Wheel and Press Next";
    const char* kBusy = "Calibration In Progress - Please Wait";
    const char* kDone = "Calibration Complete - Press Restart to Perform Calibration Again";
    auto deliver = [](SThreadedMessagePtr m) { return [m](CBiasForm& f) { Deliver(&f, m); }; };
    auto next = [](CBiasForm& f) { Press(&f, "pushButtonNext"); };
    const std::vector<TRow<CBiasForm>> rows = {
        {"opened", nullptr, {},
         [&](CBiasForm& f) {
             BiasAt(kPark, "Next >>", true, false)(f);
             EXPECT_TRUE(Text(&f, "lineEditNewBias").isEmpty());
             EXPECT_TRUE(Text(&f, "lineEditCurrentBias").isEmpty());
         }},
        {"a poll", [](CBiasForm& f) { f.onTimer(); }, {{eSX_RequestCalibrationELCManualOverrideInfo, 1}}, nullptr},
        {"a first idle report completes nothing", deliver(Bias(1, 1)), {},
         [&](CBiasForm& f) {
             // State 1 is idle. On its own it proves nothing about a measurement, so the values
             // are filled in but the form stays at the first instruction with OK disabled.
             BiasAt(kPark, "Next >>", true, false)(f);
             EXPECT_EQ(Text(&f, "lineEditCurrentBias"), "0.50");
             EXPECT_EQ(Text(&f, "lineEditNewBias"), "0.60");
         }},
        {"Next, Next before the next report",
         [&](CBiasForm& f) {
             // The presses send codes 0 and 2 at once, yet the screen still shows the first
             // instruction. The form redraws when a report arrives, not when a button is pressed.
             next(f);
             next(f);
         },
         {{eSX_CalibrationELCManualOverrideCommand, 1, 0}, {eSX_CalibrationELCManualOverrideCommand, 1, 2}},
         BiasAt(kPark, "Next >>", true, false)},
        {"states 0, 0, 2, 2", [](CBiasForm& f) {
             // Repeated states must do no harm, as polling returns the same one many times. State
             // 2 shows the busy text and disables both buttons.
             for (int s : {0, 0, 2, 2})
                 Deliver(&f, Bias(1, s));
         },
         {}, BiasAt(kBusy, "Wait", false, false)},
        {"another controller's idle is not this one's", deliver(Bias(4, 1)), {}, BiasAt(kBusy, "Wait", false, false)},
        {"1: complete", deliver(Bias(1, 1, 0.5f, 0.875f)), {},
         [&](CBiasForm& f) {
             // Idle right after state 2 means the measurement has ended, so OK becomes available.
             // The idle report from controller 4 just before did not count. The new bias 0.875 is
             // shown as 0.88.
             BiasAt(kDone, "Restart", true, true)(f);
             EXPECT_EQ(Text(&f, "lineEditNewBias"), "0.88");
         }},
        {"Restart sends nothing", next, {}, BiasAt(kDone, "Restart", true, true)},
        {"the next report shows step 1", deliver(Bias(1, 1)), {}, BiasAt(kRelease, "Next >>", true, false)},
        {"measure again", next, {{eSX_CalibrationELCManualOverrideCommand, 1, 2}}, nullptr},
        {"2 then 1", [](CBiasForm& f) {
             // The second measurement again needs state 2 before state 1. After Restart the idle
             // report led to the release instruction, not to completion, because no new
             // measurement had run.
             Deliver(&f, Bias(1, 2));
             Deliver(&f, Bias(1, 1));
         },
         {}, BiasAt(kDone, "Restart", true, true)},
        {"OK keeps the bias, then leaves", [](CBiasForm& f) { Press(&f, "pushButtonOK"); },
         {{eSX_CalibrationELCManualOverrideCommand, 1, 3}, {eSX_CalibrationELCManualOverrideCommand, 1, 1}},
         [](CBiasForm& f) { EXPECT_EQ(f.result(), QDialog::Accepted); }},
    };
    // OK sends code 3 to keep the bias and then code 1 to leave. The order is part of the check,
    // since the bias has to be kept while the calibration is still open.
    RunRows(form, responder, rows);
}

TEST_F(RunWizardTest, ManualOverrideBiasCancelOnlyLeaves)
{
    CBiasForm form;
    form.SetController(4);
    TakeOverPollTimer(&form, 500);
    Press(&form, "pushButtonNext");
    Press(&form, "pushButtonCancel");
    // Code 3 is missing here on purpose: Cancel leaves the calibration without keeping a bias.
    EXPECT_EQ(TakeSent(responder), (std::vector<SSent>{{eSX_CalibrationELCManualOverrideCommand, 4, 0},
                                                       {eSX_CalibrationELCManualOverrideCommand, 4, 1}}));
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// ---- steering interface -------------------------------------------------------

SThreadedMessagePtr Interface(int source, int status, const char* text)
{
    // Status 1 means running. The table treats both 0 and 3 as an end, and the text is shown to
    // the operator as the controller sent it.
    SSX_CalibrationJDxx30TInterfaceInfo r;
    r.m_Status = static_cast<std::uint32_t>(status);
    r.m_StatusText = QString::fromUtf8(text);
    return Info(eSX_CalibrationJDxx30TInterfaceInfo, source, r);
}

typedef cSteerlineCalJDxx30TInterfaceDialog CInterfaceForm;

// The caption and IsRunning are checked side by side: Cancel goes with a running calibration and
// Begin with an idle one.
std::function<void(CInterfaceForm&)> IfAt(const char* text, const char* caption, bool running)
{
    return [=](CInterfaceForm& f) {
        EXPECT_EQ(Text(&f, "textLabelInstructions"), text);
        EXPECT_EQ(Text(&f, "pushButtonBeginCancel"), caption);
        EXPECT_EQ(f.IsRunning(), running);
    };
}

TEST_F(RunWizardTest, SteeringInterfaceBeginsPollsAndEndsOnTheControllersStatus)
{
    // Held by pointer so that the test can destroy the form itself and read what its destructor
    // sends.
    auto form = std::make_unique<CInterfaceForm>();
    EXPECT_EQ(form->GetTitleLabel()->text(), "JD Steering Interface Calibration");
    EXPECT_EQ(Child<QWidget>(form.get(), "pushButtonBeginCancel")->geometry(), QRect(260, 210, 130, 60));
    // The constructor's request goes out with selector 0. Taking it here also keeps it out of the
    // first row's expected commands.
    EXPECT_EQ(TakeSent(responder), (std::vector<SSent>{{eSX_ReadCalibrationJDxx30TInterfaceInfo, 0}}))
        << "one status request at construction, before the selector is set";
    form->SetController(1);
    TakeOverPollTimer(form.get(), 250);
    auto deliver = [](SThreadedMessagePtr m) { return [m](CInterfaceForm& f) { Deliver(&f, m); }; };
    auto press = [](CInterfaceForm& f) { Press(&f, "pushButtonBeginCancel"); };
    // Code 0 stops the calibration and code 1 begins it. Begin is followed at once by a status
    // request, so the operator need not wait for the next poll.
    const SSent stop{eSX_CalibrationJDxx30TInterfaceCommand, 1, 0};
    const SSent poll{eSX_ReadCalibrationJDxx30TInterfaceInfo, 1};
    // The form drops one reply after Begin and one after a stop, because that reply may answer a
    // request made earlier. The stale end with status 3 therefore leaves the new run going, while
    // the same status after a running reply ends it and sends the stop.
    const std::vector<TRow<CInterfaceForm>> rows = {
        {"opened", nullptr, {}, IfAt("Please Wait...", "Begin", false)},
        {"no polls while idle", [](CInterfaceForm& f) { f.onTimer(); }, {}, nullptr},
        {"running while idle: shown only", deliver(Interface(1, 1, "Ready")), {}, IfAt("Ready", "Begin", false)},
        {"another controller's status", deliver(Interface(4, 0, "Other")), {}, IfAt("Ready", "Begin", false)},
        {"an end while idle stops once", deliver(Interface(1, 0, "Idle")), {stop}, IfAt("Idle", "Begin", false)},
        {"the status after that is dropped", deliver(Interface(1, 0, "Dropped")), {}, IfAt("Idle", "Begin", false)},
        {"Begin", press, {{eSX_CalibrationJDxx30TInterfaceCommand, 1, 1}, poll},
         IfAt("Please Wait...", "Cancel", true)},
        {"a poll", [](CInterfaceForm& f) { f.onTimer(); }, {poll}, nullptr},
        {"the first reply is dropped, end or not", deliver(Interface(1, 3, "Stale end")), {},
         IfAt("Please Wait...", "Cancel", true)},
        {"running", deliver(Interface(1, 1, "Turn the wheel left")), {},
         IfAt("Turn the wheel left", "Cancel", true)},
        {"the end", deliver(Interface(1, 3, "Calibration passed")), {stop},
         IfAt("Calibration passed", "Begin", false)},
        {"the reply after the end is dropped", deliver(Interface(1, 0, "Late")), {},
         IfAt("Calibration passed", "Begin", false)},
        {"Begin, then Cancel", [&](CInterfaceForm& f) {
             // The first delivery uses up the reply that is dropped after Begin. Without it,
             // "Working" would be discarded and the text would still ask the operator to wait.
             press(f);
             Deliver(&f, Interface(1, 1, "dropped"));
             Deliver(&f, Interface(1, 1, "Working"));
             press(f);
         },
         {{eSX_CalibrationJDxx30TInterfaceCommand, 1, 1}, poll, stop}, IfAt("Working", "Begin", false)},
        {"OK closes", [](CInterfaceForm& f) { Press(&f, "pushButtonOK"); }, {},
         [](CInterfaceForm& f) { EXPECT_EQ(f.result(), QDialog::Rejected); }},
    };
    RunRows(*form, responder, rows);
    form.reset();
    // OK sent nothing and the calibration was already idle, yet destroying the form sends one
    // stop. However the form goes away, the controller is not left running.
    EXPECT_EQ(TakeSent(responder), (std::vector<SSent>{stop})) << "closing always stops the calibration";
}

} // namespace
