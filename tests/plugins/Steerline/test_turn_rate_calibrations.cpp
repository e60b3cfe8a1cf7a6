// The pump knees, valve steering and track steering calibration forms
// against steering responders on the real bus: the commands each step and
// each slider sends, what the scripted records of the controller do to the
// steps, the bars and the centre voltage, and what goes out (or does not)
// when the form itself moves a slider.

#include "GuiHarness.h"
#include "SteeringResponder.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/ReadOnlySlider.h"
#include "core/GUI/UnitsTranslation.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"
#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"
#include "utilities/NumberFormat.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace GuiHarness;
using namespace TurnCalibration;

namespace {

// Runs the three calibration forms against two responder threads that record the commands they
// receive and publish controller records back. A test moves sliders and presses buttons, feeds
// records in through Steering or Knees, and compares the codes that reached the responder. Records
// arrive asynchronously, so those two helpers wait until the form shows the new rate, and Barrier
// flushes earlier commands before the recorded ones are judged. Number format units, the NoAuto
// tracker and the slider clock are static, so the fixture sets or clears them around each test.
typedef SSX_CommandMessage<SSX_CalibrationPairCommand> SPairMessage;
typedef SSX_CommandMessage<SSX_CalibrationValueCommand> SValueMessage;
typedef SSX_CommandMessage<SSX_CalibrationMTSteeringChangeDeadbandCommand> SDeadbandMessage;
typedef SSX_CommandMessage<SSX_CalibrationMTSteeringChangeTrackSpacingCommand> SSpacingMessage;
typedef SSX_CommandMessage<SSX_PostUIMessageRequest> SUIMessage;

// Copies the bits instead of converting the number, because commands carry their floats in integer
// fields: 0x401CCCCD comes back as 2.45. memcpy does this without breaking the aliasing rules a
// pointer cast would.
float FloatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Looks the widget up by object name and type, so renaming a control in a form breaks the tests
// here. A missing child is reported by name, but the null pointer is still returned and the test
// goes on.
template <class T> T* Child(QWidget* form, const char* name)
{
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(child) << name;
    return child;
}

// Builds a record of a controller whose speed, 0.6 m/s, lies inside its own limits. Slots 7 and 8
// hold the lowest and highest speed the warning allows, and slots 9 and 10 the rates at the empty
// and full end of the turn bars, here -2 and 8 deg/s. Tests that count on bar values or on the
// warning depend on these numbers.
SSX_CalibrationELCSteeringInfo SteeringRecord(int status, float right, float left, float centre)
{
    SSX_CalibrationELCSteeringInfo r;
    r.m_State = static_cast<std::uint8_t>(status);
    r.m_Value[0] = 0.6f; // speed, m/s
    r.m_Value[2] = right;
    r.m_Value[3] = left;
    r.m_Value[6] = centre;
    r.m_Value[7] = 0.45f;
    r.m_Value[8] = 0.9f;
    r.m_Value[9] = -2.0f;
    r.m_Value[10] = 8.0f;
    return r;
}

class TurnCalibrationTest : public GuiTest
{
protected:
    // The tracker and the number units outlive a test, so both are put back to a known start: no
    // NoAuto code known, and units 0, in which speeds read in kph. The responders start last and
    // run in their own threads from here on.
    void SetUp() override
    {
        GuiTest::SetUp();
        CNoAutoTracker::Reset();
        SetNumberFormatUnits(0);
        vehicle.Start(QThread::NormalPriority);
        implement.Start(QThread::NormalPriority);
    }
    // The clock set by the slider test is a lambda holding a reference to a local of that test, so
    // it must be gone before another test moves a slider.
    void TearDown() override
    {
        CSliderWriteLimiter::SetClock(nullptr);
        GuiTest::TearDown();
    }

    // Every command the form published before the poll it sends now has
    // reached the responder once the poll has.
    void Barrier(CSteeringResponder& r, const std::function<void()>& poll, int pollId)
    {
        // The count is taken before the poll goes out. Otherwise a poll from earlier in the test
        // would satisfy the wait at once, and commands still on their way would be missed.
        const std::size_t before = r.Count(kSteeringCommandMessage, pollId);
        poll();
        ASSERT_TRUE(r.WaitFor([&] { return r.Count(kSteeringCommandMessage, pollId) > before; }));
    }
    // The controller's status with its NoAuto code, as the form has taken it.
    void Status(CSteeringResponder& r, int noAuto)
    {
        r.SendStatus(2, 0, noAuto);
        // IsKnown is asked as well as the code, so that a code of 0 counts only after a status has
        // really arrived. A turn pressed before that would be decided on an unknown code.
        ASSERT_TRUE(ProcessUntil([&] { return CNoAutoTracker::IsKnown(r.Purpose()) &&
                                              CNoAutoTracker::Code(r.Purpose()) == noAuto; }));
    }
    // The steering commands (8, 74) sent, as (code, value).
    std::vector<std::pair<int, float>> SteeringCommands(CSteeringResponder& r) const
    {
        std::vector<std::pair<int, float>> out;
        // Filtering by both ids is what makes the cast to SValueMessage valid. The list keeps the
        // order of the responder's recording and holds what has arrived so far, so call Poll or
        // Barrier first.
        for (const auto& c : r.Commands(kSteeringCommandMessage, eSX_CalibrationELCSteeringCommand)) {
            const auto* m = static_cast<const SValueMessage*>(c.message.get());
            out.emplace_back(m->m_pData->m_nCommand, FloatOf(m->m_pData->m_nValue));
        }
        return out;
    }
    std::vector<int> KneesCodes(CSteeringResponder& r) const
    {
        std::vector<int> out;
        // Only the command codes are kept, in order of arrival, since the tests check the
        // sequence. The knee values are checked apart, on the last message.
        for (const auto& c : r.Commands(kSteeringCommandMessage, eSX_CalibrationHydPumpKneesCommand))
            out.push_back(static_cast<const SPairMessage*>(c.message.get())->m_pData->m_nCommand);
        return out;
    }
    // A record of the responder's controller, taken once the right rate text shows it.
    void Steering(QWidget* form, CSteeringResponder& from, const SSX_CalibrationELCSteeringInfo& r)
    {
        from.Publish(std::make_shared<SSX_CalibrationELCSteeringInfoMessage>(
            kSteeringInfoMessage, eSX_CalibrationELCSteeringInfo, from.Purpose(), r));
        // The wait ends when the label shows this text, so the right rate must differ from the one
        // before in its first decimal. Two records in a row at 0.5 would let the second wait
        // return before the form has taken it. This is why the tests step their rates: 0.1, 0.2,
        // 0.3 and so on.
        const QString text = QString::asprintf("%.1f deg/s", static_cast<double>(r.m_Value[2]));
        QLabel* label = Child<QLabel>(form, "textLabelTurnRightRate");
        ASSERT_TRUE(ProcessUntil([&] { return label->text() == text; })) << text.toStdString();
    }
    // The knees form's counterpart of Steering, with the rate in slot 1 and the purpose 0. The
    // same rule holds for the rate: it must change the text "%.1f deg/sec" from one call to the
    // next, or the wait proves nothing.
    void Knees(QWidget* form, int status, float rate)
    {
        SSX_CalibrationHydPumpKneesInfo r;
        r.m_State = static_cast<std::uint8_t>(status);
        r.m_Value[1] = rate;
        vehicle.Publish(std::make_shared<SSX_CalibrationHydPumpKneesInfoMessage>(
            kSteeringInfoMessage, eSX_CalibrationHydPumpKneesInfo, 0, r));
        const QString text = QString::asprintf("%.1f deg/sec", static_cast<double>(rate));
        QLabel* label = Child<QLabel>(form, "textLabelTurnRateData");
        ASSERT_TRUE(ProcessUntil([&] { return label->text() == text; })) << text.toStdString();
    }

    // Two controllers share the bus. The second one lets a test check that a form set to the
    // vehicle controller neither takes the implement's records nor sends it commands.
    CSteeringResponder vehicle{eSteeringPurposeVehicle};
    CSteeringResponder implement{eSteeringPurposeImplement};
};

// ---- the shared parts ---------------------------------------------------------------

TEST(TurnCalibrationParts, EveryCentrePositionComesBackFromItsOwnVoltage)
{
    // Positions and volts run in opposite directions, 0.01 V a step: position 255 is 2.45 V and
    // position 244 is 2.56 V, as in 5 - s / 100. In floating point (5 - 2.45) * 100 can land just
    // below 255, so a conversion that merely cut off the fraction would slip by one position. The
    // loop covers the whole slider for that reason.
    for (int s = kCentreLeftEnd; s <= kCentreRightEnd; ++s)
        EXPECT_EQ(CentrePosition(CentreVoltage(s)), s) << s;
    struct SCase
    {
        // Volts beyond the slider stop at its ends: 3.5 V would be position 150 and gives 200, 1.0
        // V would be 400 and gives 300. Infinities end up at the same stops, and NaN, which has no
        // side, gives the middle, 250.
        double volts;
        int position;
    } cases[] = {{2.45, 255}, {2.557, 244}, {3.5, 200}, {1.0, 300}, {std::nan(""), 250},
                 {HUGE_VAL, 200}, {-HUGE_VAL, 300}};
    for (const SCase& c : cases)
        EXPECT_EQ(CentrePosition(c.volts), c.position) << c.volts;
    // The fraction is cut toward zero, so -2.5 becomes -2 and not -3, and the result is held
    // within the two bounds. NaN and 1e30 need their own handling because converting them straight
    // to int is undefined behaviour.
    EXPECT_EQ(TruncatedWithin(-2.5, -50, 50), -2);
    EXPECT_EQ(TruncatedWithin(73.0, -50, 50), 50);
    EXPECT_EQ(TruncatedWithin(std::nan(""), 0, 40), 0);
    EXPECT_EQ(TruncatedWithin(1e30, 1, 1000), 1000);
}

TEST(TurnCalibrationParts, StatusChangesNameTheGyroAndTheTurnEnds)
{
    struct SCase
    {
        std::vector<int> statuses;
        // The change reported for the last status of the row; the earlier ones only set the scene.
        // Leaving 4 for 1 is the end of the gyro step, leaving 2 or 3 for 1 the end of a turn. A
        // repeated 4 must not lose the gyro end, as the last row shows.
        CStatusChanges::EChange last;
    } cases[] = {
        {{1}, CStatusChanges::eFirst},        {{4}, CStatusChanges::eFirst},
        {{4, 1}, CStatusChanges::eGyroDone},  {{2, 1}, CStatusChanges::eTurnEnded},
        {{3, 1}, CStatusChanges::eTurnEnded}, {{1, 1}, CStatusChanges::eNone},
        {{1, 4}, CStatusChanges::eOther},     {{4, 4, 1}, CStatusChanges::eGyroDone},
    };
    for (const SCase& c : cases) {
        // A fresh object for each row, because the first status an object takes has nothing before
        // it and is reported as eFirst, even when it is 1.
        CStatusChanges changes;
        CStatusChanges::EChange got = CStatusChanges::eNone;
        for (int s : c.statuses)
            got = changes.Take(s);
        EXPECT_EQ(got, c.last) << ::testing::PrintToString(c.statuses);
    }
}

TEST_F(TurnCalibrationTest, ADraggedSliderWritesAtMostEachHundredMillisecondsAndOnRelease)
{
    long long now = 0;
    // The limiter reads this variable instead of real time, so the test decides exactly how many
    // milliseconds pass between two moves.
    CSliderWriteLimiter::SetClock([&] { return now; });
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    std::vector<int> writes;
    new CSliderWriteLimiter(&slider, [&](int v) { writes.push_back(v); });
    slider.setValue(3); // a click: at once
    EXPECT_EQ(writes, (std::vector<int>{3}));
    writes.clear();
    // Moves the clock well past the click's write, so the first move of the drag is not held back
    // by it.
    now = 1000;
    slider.setSliderDown(true);
    // The value 10 is written at 0 ms. 35 comes 25 moves later, at 100 ms, and 60 at 200 ms. The
    // values between fall inside the interval and are dropped.
    for (int v = 10; v <= 60; ++v) { // 51 moves, 4 ms apart
        slider.setValue(v);
        now += 4;
    }
    // At 0, 100 and 200 ms into the drag.
    EXPECT_EQ(writes, (std::vector<int>{10, 35, 60}));
    // This move comes 4 ms after the write of 60, so it is held back. The release has to write it,
    // or the controller would be left at 60 while the slider shows 61.
    slider.setValue(61);
    slider.setSliderDown(false);
    EXPECT_EQ(writes.back(), 61) << "the release writes the last value";
    EXPECT_EQ(writes.size(), 4u);
}

// ---- pump knees ---------------------------------------------------------------------

TEST_F(TurnCalibrationTest, KneesHandedInShowWithoutGoingOutAndAMoveSendsBothRightFirst)
{
    CSteerlineCalHydPumpKneesDialog form;
    // The sliders work in half units and cut off the rest: 30.3 * 2 = 60.6 gives position 60. A
    // negative knee means none is saved, so its field stays empty and its slider stands at 50,
    // which is 25.0.
    form.setKnees(30.3f, -1.0f);
    EXPECT_EQ(Child<QLineEdit>(&form, "lineEditRightPermKnee")->text(), "30.3");
    EXPECT_EQ(Child<QSlider>(&form, "sliderRightPumpKnee")->value(), 60);
    EXPECT_EQ(Child<QSlider>(&form, "sliderLeftPumpKnee")->value(), 50);
    EXPECT_EQ(Child<QLabel>(&form, "textLabelLeftPumpKnee")->text(), "25.0");
    EXPECT_EQ(Child<QLineEdit>(&form, "lineEditLeftPermKnee")->text(), "");
    // Without this flush a count of zero could simply mean that a command had not arrived yet.
    Barrier(vehicle, [&] { form.onTimer(); }, eSX_RequestCalibrationHydPumpKneesInfo);
    EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_CalibrationHydPumpKneesCommand), 0u)
        << "opening the form changes nothing in the controller";
    EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_RequestCalibrationHydPumpKneesInfo, 0),
              vehicle.Count(kSteeringCommandMessage, eSX_RequestCalibrationHydPumpKneesInfo))
        << "the polls go to any controller";

    // Position 61 is 61 / 2 = 30.5. One command carries both knees, the right in the first field
    // and the left in the second, so moving the left slider sends the right knee again. That one
    // must go out as 30.3, not as the 30.0 its slider stands for.
    Child<QSlider>(&form, "sliderLeftPumpKnee")->setValue(61);
    ASSERT_TRUE(vehicle.WaitFor([&] { return vehicle.Count(kSteeringCommandMessage, 80) == 1; }));
    auto sent = vehicle.Last<SPairMessage>(kSteeringCommandMessage, eSX_CalibrationHydPumpKneesCommand);
    EXPECT_EQ(sent->m_nValue, 0);
    EXPECT_EQ(sent->m_pData->m_nCommand, 12);
    EXPECT_EQ(FloatOf(sent->m_pData->m_nFirst), 30.3f) << "the right knee as handed in";
    EXPECT_EQ(FloatOf(sent->m_pData->m_nSecond), 30.5f);
    EXPECT_EQ(Child<QLabel>(&form, "textLabelLeftPumpKnee")->text(), "30.5");
}

TEST_F(TurnCalibrationTest, KneesStepThroughTheGyroBiasAndTheTurnsAndOkReturnsTheKneesTried)
{
    CSteerlineCalHydPumpKneesDialog form;
    form.setKnees(25.3f, 25.3f);
    EXPECT_EQ(Child<QSlider>(&form, "sliderRightPumpKnee")->value(), 50);
    EXPECT_EQ(Child<QSlider>(&form, "sliderLeftPumpKnee")->value(), 50);
    QPushButton* ok = Child<QPushButton>(&form, "pushButtonOK");
    QPushButton* next = Child<QPushButton>(&form, "pushButtonNext");
    QPushButton* right = Child<QPushButton>(&form, "pushButtonTurnRight");
    QPushButton* left = Child<QPushButton>(&form, "pushButtonTurnLeft");
    // The form refuses a turn while the NoAuto code is not 0, so the tracker must hold a 0 before
    // the table presses a turn button.
    Status(vehicle, 0);

    // Table: what the operator or the controller does, and the step after.
    struct SCase
    {
        const char* what;
        std::function<void()> act;
        int step;
        // What the buttons must look like after the row's action. Next disappears from step 4 on,
        // where the turn buttons take its place, and at step 2 it is shown but disabled until the
        // gyro bias is done.
        bool nextShown, nextEnabled, turnsShown;
    } cases[] = {
        {"record at step 0", [&] { Knees(&form, 1, 0.5f); }, 0, true, true, false},
        {"next", [&] { next->click(); }, 1, true, true, false},
        {"next: gyro bias", [&] { next->click(); }, 2, true, false, false},
        {"bias running", [&] { Knees(&form, 2, 0.25f); }, 2, true, false, false},
        {"bias done", [&] { Knees(&form, 1, 0.75f); }, 3, true, true, false},
        {"idle again", [&] { Knees(&form, 1, 1.25f); }, 3, true, true, false},
        {"next", [&] { next->click(); }, 4, false, false, true},
        {"turn right", [&] { right->click(); }, 5, false, false, true},
        {"turning", [&] { Knees(&form, 3, 1.5f); }, 5, false, false, true},
        {"turn ended", [&] { Knees(&form, 1, 1.75f); }, 4, false, false, true},
        {"turn left", [&] { left->click(); }, 6, false, false, true},
        {"bias mid-turn", [&] { Knees(&form, 2, 2.25f); }, 2, true, false, false},
        {"bias done again", [&] { Knees(&form, 1, 2.5f); }, 3, true, true, false},
        {"next", [&] { next->click(); }, 4, false, false, true},
    };
    for (const SCase& c : cases) {
        c.act();
        EXPECT_EQ(form.Step(), c.step) << c.what;
        // isVisibleTo asks whether the button would show if the form did. The form is never opened
        // here, so isVisible would be false throughout.
        EXPECT_EQ(next->isVisibleTo(&form), c.nextShown) << c.what;
        EXPECT_EQ(next->isEnabled(), c.nextEnabled) << c.what;
        EXPECT_EQ(right->isVisibleTo(&form) || left->isVisibleTo(&form), c.turnsShown) << c.what;
        EXPECT_EQ(ok->isEnabled(), c.step >= 4) << c.what;
        // The saved knees are read at every step: a disabled field draws its
        // text in its background's colour.
        for (const char* saved : {"lineEditLeftPermKnee", "lineEditRightPermKnee"}) {
            EXPECT_TRUE(Child<QLineEdit>(&form, saved)->isEnabled()) << c.what << " " << saved;
            EXPECT_EQ(Child<QLineEdit>(&form, saved)->text(), "25.3") << c.what << " " << saved;
        }
    }
    // Stop Turn is the same side's button again.
    right->click();
    EXPECT_EQ(right->text(), "Stop Turn");
    right->click();
    form.onButtonOK();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The knees come back exactly as handed in. Both sliders stand at 50, which is 25.0, so a
    // value read back from them would have lost the 0.3.
    EXPECT_EQ(form.rightKnee(), 25.3f);
    EXPECT_EQ(form.leftKnee(), 25.3f);
    Barrier(vehicle, [&] { form.onTimer(); }, eSX_RequestCalibrationHydPumpKneesInfo);
    // The first two Next presses send 0 and 11. The table's turns send 14 for right and 15 for
    // left. Then right is pressed twice, where the second 14 stops the turn, and OK ends with 1.
    // The return to step 2 caused by the record sends nothing.
    EXPECT_EQ(KneesCodes(vehicle), (std::vector<int>{0, 11, 14, 15, 14, 14, 1}));
}

// The steps that ask for a driving speed give it in the operator's speed
// unit, a blank before the unit.
TEST_F(TurnCalibrationTest, TheSpeedStepsNameTheSpeedInTheOperatorsUnit)
{
    // The lambda builds a new form on each call, so that the instruction text is made under the
    // units in force at that moment. A form kept from an earlier row would show the old unit.
    const std::function<QString()> knees = [] {
        CSteerlineCalHydPumpKneesDialog form;
        form.setStep(3);
        return Child<QLabel>(&form, "textLabelInstructions")->text();
    };
    const std::function<QString()> valve = [] {
        CSteerlineCalJDSteeringDialog form;
        form.SetController(eSteeringPurposeVehicle);
        form.setStep(3);
        return Child<QLabel>(&form, "textLabelInstructions")->text();
    };
    const std::function<QString()> track = [] {
        CSteerlineCalMTSteeringDialog form;
        form.SetController(eSteeringPurposeVehicle);
        form.updateScreen(3);
        return Child<QLabel>(&form, "textLabelInstructions")->text();
    };
    const char kKnees[] = "Drive to an open field. Use a low gear and high RPMs for this test. The tractor speed "
                          "should be %1. Press Next.";
    const char kRange[] = "Make sure that the vehicle speed is in the range of %1 when performing this calibration. "
                          "Press Next.";
    struct SCase
    {
        const char* form;
        const std::function<QString()>* text;
        // Both 1 and 2 give mph, while 0 gives kph. The kph figures are the mph ones converted: 3
        // mph is 4.8 kph, and 2.5 to 3.5 mph is 4.0 to 5.6 kph.
        int units;
        const char* pattern;
        const char* speed;
    } cases[] = {
        {"pump knees", &knees, 0, kKnees, "4.8 kph"},       {"pump knees", &knees, 1, kKnees, "3 mph"},
        {"valve steering", &valve, 0, kRange, "4.0 kph - 5.6 kph"},
        {"valve steering", &valve, 1, kRange, "2.5 mph - 3.5 mph"},
        {"track steering", &track, 0, kRange, "1.6 kph - 3.2 kph"},
        {"track steering", &track, 2, kRange, "1.0 mph - 2.0 mph"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " in units " + std::to_string(c.units));
        // The units hold as long as this object lives, so it needs a name and must stand before
        // the call that builds the form.
        const CUnitsTranslation::CPreviewUnits units(c.units);
        EXPECT_EQ((*c.text)().toStdString(), QString::fromLatin1(c.pattern).arg(c.speed).toStdString());
    }
}

TEST_F(TurnCalibrationTest, KneesTurnRateIndicatorAndNoAutoRefusal)
{
    CSteerlineCalHydPumpKneesDialog form;
    auto* indicator = Child<CReadOnlySlider>(&form, "s_TurnRateIndicator");
    struct SCase
    {
        float rate;
        // The position is the rate times ten, cut toward zero and held within -50 and 50: 7.3
        // gives 73 and stops at 50, -0.25 gives -2.5 and becomes -2. The text is not limited, and
        // it rounds instead of cutting, so the same -0.25 reads -0.3.
        int position;
        const char* text;
    } cases[] = {{7.3f, 50, "7.3 deg/sec"}, {-0.25f, -2, "-0.3 deg/sec"}, {-9.0f, -50, "-9.0 deg/sec"},
                 {1.0f, 10, "1.0 deg/sec"}};
    for (const SCase& c : cases) {
        Knees(&form, 1, c.rate);
        EXPECT_EQ(indicator->value(), c.position) << c.rate;
        EXPECT_EQ(Child<QLabel>(&form, "textLabelTurnRateData")->text(), c.text);
    }
    EXPECT_TRUE(indicator->IsReadOnly());
    // To step 4, then a turn refused by the controller's NoAuto code.
    form.onButtonNext();
    form.onButtonNext();
    // Running and then finished bias takes the form from step 2 to 3, and the Next after it
    // reaches the turns at step 4.
    Knees(&form, 2, 0.5f);
    Knees(&form, 1, 0.0f);
    form.onButtonNext();
    ASSERT_EQ(form.Step(), 4);
    // Any code but the 0 of the other tests would do; 77 is chosen so it can be recognised in the
    // message the form posts.
    Status(vehicle, 77);
    form.onButtonTurnRight();
    EXPECT_EQ(form.Step(), 4);
    ASSERT_TRUE(vehicle.WaitFor([&] { return vehicle.Count(kSteeringCommandMessage, eSX_PostUIMessageRequest) == 1; }));
    auto ui = vehicle.Last<SUIMessage>(kSteeringCommandMessage, eSX_PostUIMessageRequest);
    EXPECT_EQ(ui->m_nValue, 1);
    EXPECT_EQ(ui->m_pData->m_nMessage, 77);
    form.onButtonCancel();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    Barrier(vehicle, [&] { form.onTimer(); }, eSX_RequestCalibrationHydPumpKneesInfo);
    // The refused turn leaves no 14 in the list. In its place went the message with the number 77,
    // and Cancel still sends the closing 1.
    EXPECT_EQ(KneesCodes(vehicle), (std::vector<int>{0, 11, 1}));
}

// ---- valve steering -------------------------------------------------------------------

class ValveSteeringTest : public TurnCalibrationTest
{
protected:
    // The base class comes first, because the form must find the tracker and units reset and the
    // responders running. SetController binds the form to the vehicle controller, whose records it
    // then takes and whose selector its polls carry.
    void SetUp() override
    {
        TurnCalibrationTest::SetUp();
        form = std::make_unique<CSteerlineCalJDSteeringDialog>();
        form->SetController(eSteeringPurposeVehicle);
    }
    void Poll() { Barrier(vehicle, [&] { form->onTimer(); }, eSX_RequestCalibrationELCSteeringInfo); }
    void Record(int status, float right, float left = -1.0f, float centre = 2.5f)
    {
        Steering(form.get(), vehicle, SteeringRecord(status, right, left, centre));
    }
    // Next through the gyro calibration to the turns (step 7).
    void ToTurns()
    {
        // First record idle, Next to step 1, then status 4 followed by 1 ends the gyro step and
        // leads to step 2. Five more presses give 2 + 5 = 7. The status with code 0 comes last so
        // that a turn is accepted. The right rate stands at 0.3 afterwards, so a test's next
        // record needs another one.
        Record(1, 0.1f);
        form->onButtonNext();
        Record(4, 0.2f);
        Record(1, 0.3f);
        ASSERT_EQ(form->Step(), 2);
        for (int i = 0; i < 5; ++i)
            form->onButtonNext();
        ASSERT_EQ(form->Step(), 7);
        Status(vehicle, 0);
    }
    // As a member of the derived fixture it is destroyed before the responders, which belong to
    // the base.
    std::unique_ptr<CSteerlineCalJDSteeringDialog> form;
};

TEST_F(ValveSteeringTest, TheCentreSliderSendsTheOperatorsVoltageOnlyAndReportsMoveItSilently)
{
    QSlider* slider = Child<QSlider>(form.get(), "sliderCenterVoltage");
    QLabel* label = Child<QLabel>(form.get(), "textLabelCenterVoltage");
    // At step 0 a report moves slider and label.
    Record(1, 0.5f, -1.0f, 2.62f);
    EXPECT_EQ(slider->value(), 238);
    EXPECT_EQ(label->text(), "2.62");
    ToTurns();
    // Off the slider's grid: the nearest position, nothing sent.
    Record(1, 0.75f, -1.0f, 2.557f);
    EXPECT_EQ(slider->value(), 244);
    EXPECT_EQ(label->text(), "2.56");
    Poll();
    for (const auto& c : SteeringCommands(vehicle))
        EXPECT_NE(c.first, 2) << "a reported centre never goes back out";
    slider->setValue(255);
    EXPECT_EQ(label->text(), "2.45");
    Poll();
    ASSERT_FALSE(SteeringCommands(vehicle).empty());
    EXPECT_EQ(SteeringCommands(vehicle).back(), std::make_pair(2, 2.45f));
    // The voltage travels as the bit pattern of the float, in an integer field. A plain conversion
    // to int would send 2.
    auto sent = vehicle.Last<SValueMessage>(kSteeringCommandMessage, eSX_CalibrationELCSteeringCommand);
    EXPECT_EQ(sent->m_pData->m_nValue, 0x401CCCCDu);
    EXPECT_EQ(sent->m_nValue, 1);
    // Reset: back to the controller's centre, which is sent.
    form->onButtonResetCenterVoltage();
    EXPECT_EQ(slider->value(), 244);
    Poll();
    // Reset sends the voltage of the position, 2.56, and not the reported 2.557, because the value
    // goes out by way of the slider.
    EXPECT_EQ(SteeringCommands(vehicle).back(), std::make_pair(2, 2.56f));
}

TEST_F(ValveSteeringTest, StatusRecordsMoveTheStepsOnlyWhereTheyWaitForThem)
{
    ToTurns();
    QPushButton* right = Child<QPushButton>(form.get(), "pushButtonTurnRight");
    QPushButton* ok = Child<QPushButton>(form.get(), "pushButtonOK");
    struct SCase
    {
        const char* what;
        std::function<void()> act;
        // In these records 4 is the gyro step and 2 or 3 a turn. The gyro end counts only in the
        // step that waits for it, so at 7 and during a turn the change from 4 to 1 is ignored. A
        // turn ends when 2 or 3 gives way to 1, and the form returns to 7.
        int step;
    } cases[] = {
        {"gyro end at the turns", [&] { Record(4, 1.0f); Record(1, 1.1f); }, 7},
        {"turn right", [&] { right->click(); }, 8},
        {"turn running", [&] { Record(2, 1.2f); }, 8},
        {"turn ended", [&] { Record(1, 1.3f); }, 7},
        {"turn left", [&] { form->onButtonTurnLeft(); }, 9},
        {"gyro end in a turn", [&] { Record(4, 1.4f); Record(1, 1.5f); }, 9},
        {"left turn ended", [&] { Record(3, 1.6f); Record(1, 1.7f); }, 7},
    };
    for (const SCase& c : cases) {
        c.act();
        EXPECT_EQ(form->Step(), c.step) << c.what;
        EXPECT_EQ(ok->isEnabled(), c.step == 7) << c.what;
        EXPECT_EQ(right->isEnabled(), c.step == 7) << c.what;
    }
    form->onButtonOK();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    Poll();
    const auto sent = SteeringCommands(vehicle);
    std::vector<int> codes;
    for (const auto& c : sent)
        codes.push_back(c.first);
    // ToTurns causes 0, 7 and 8, the right turn sends 4 and the left turn 5. OK sends 3 and then
    // 1. The ends of the turns send nothing, or a 3 would also stand between 4 and 5.
    EXPECT_EQ(codes, (std::vector<int>{0, 7, 8, 4, 5, 3, 1}));
}

TEST_F(ValveSteeringTest, BarsFollowTheControllersRangeAndHoldDuringATurn)
{
    ToTurns();
    auto* rightBar = Child<QProgressBar>(form.get(), "progressBarTurnRightRate");
    auto* leftBar = Child<QProgressBar>(form.get(), "progressBarTurnLeftRate");
    QLabel* leftText = Child<QLabel>(form.get(), "textLabelTurnLeftRate");
    // The bars run from -2 to 8 deg/s over 1000 steps: (3.5 + 2) / 10 * 1000 = 550. The left rate
    // arrives negative and is shown with its sign turned, so -12 reads 12.0 and, being over 8,
    // fills the bar to 1000.
    Record(1, 3.5f, -12.0f);
    EXPECT_EQ(rightBar->maximum(), 1000);
    EXPECT_EQ(leftBar->maximum(), 1000);
    EXPECT_EQ(rightBar->value(), 550);
    EXPECT_EQ(leftBar->value(), 1000);
    EXPECT_EQ(leftText->text(), "12.0 deg/s");
    // Pressing the button empties the bar of its own side. The other bar keeps the result of the
    // last turn, so the two sides can be compared.
    form->onButtonTurnRight();
    EXPECT_EQ(rightBar->value(), 0);
    // While the turn runs the right text follows the records, but both bars and the left text hold
    // still, even though this record has a new left rate.
    Record(2, 4.5f, -1.0f);
    EXPECT_EQ(Child<QLabel>(form.get(), "textLabelTurnRightRate")->text(), "4.5 deg/s");
    EXPECT_EQ(rightBar->value(), 0);
    EXPECT_EQ(leftBar->value(), 1000);
    EXPECT_EQ(leftText->text(), "12.0 deg/s");
    // The record that ends the turn still finds the form turning; the
    // next one fills the bars.
    Record(1, 5.0f, -1.0f);
    EXPECT_EQ(form->Step(), 7);
    EXPECT_EQ(rightBar->value(), 0);
    // Now the form is back at step 7 and draws both sides: (5.25 + 2) / 10 * 1000 = 725, and for
    // the left (1 + 2) / 10 * 1000 = 300.
    Record(1, 5.25f, -1.0f);
    EXPECT_EQ(rightBar->value(), 725);
    EXPECT_EQ(leftBar->value(), 300);
}

TEST_F(ValveSteeringTest, TheSpeedWarningNamesTheLimitsInTheOperatorsUnit)
{
    QLabel* warning = Child<QLabel>(form.get(), "textLabelWarning");
    SSX_CalibrationELCSteeringInfo r = SteeringRecord(1, 0.5f, -1.0f, 2.5f);
    // 0.2 m/s is below the lower limit of 0.45, so the warning would be due if the form were
    // already at the turns.
    r.m_Value[0] = 0.2f;
    Steering(form.get(), vehicle, r);
    EXPECT_FALSE(warning->isVisibleTo(form.get())) << "no warning before the turns";
    ToTurns();
    struct SCase
    {
        int units;
        float speed;
        // The limits come from the record: 0.45 and 0.9 m/s are 1.6 and 3.2 kph, or 1.0 and 2.0
        // mph. 0.2 is too slow and 1.0 too fast. A null text stands for no warning, as at 0.6.
        const char* text;
    } cases[] = {
        {0, 0.2f, "Vehicle speed must be between 1.6 kph and 3.2 kph!"},
        {1, 1.0f, "Vehicle speed must be between 1.0 mph and 2.0 mph!"},
        {0, 0.6f, nullptr},
    };
    float rate = 1.0f;
    for (const SCase& c : cases) {
        SetNumberFormatUnits(c.units);
        r.m_Value[0] = c.speed;
        // A new rate in each row, since Steering waits for a changed rate text. The units are set
        // before the record because the warning is worded when the record is taken.
        r.m_Value[2] = rate += 0.5f;
        Steering(form.get(), vehicle, r);
        EXPECT_EQ(warning->isVisibleTo(form.get()), c.text != nullptr) << c.speed;
        if (c.text) {
            EXPECT_EQ(warning->text().toStdString(), c.text);
        }
    }
}

TEST_F(ValveSteeringTest, OtherControllersRecordsAndCancel)
{
    Record(1, 0.5f, -1.0f, 2.4f);
    // Published directly and not through Steering, which would wait for 9.0 to appear in the form,
    // the very thing that must not happen.
    implement.Publish(std::make_shared<SSX_CalibrationELCSteeringInfoMessage>(
        kSteeringInfoMessage, eSX_CalibrationELCSteeringInfo, eSteeringPurposeImplement,
        SteeringRecord(1, 9.0f, -1.0f, 2.9f)));
    Record(1, 0.75f, -1.0f, 2.4f);
    EXPECT_EQ(Child<QLabel>(form.get(), "textLabelCenterVoltage")->text(), "2.40");
    form->onButtonClose();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    Poll();
    // The form was closed at step 0, before Next had sent anything, so the closing code 1 stands
    // alone.
    EXPECT_EQ(SteeringCommands(vehicle), (std::vector<std::pair<int, float>>{{1, 0.0f}}));
    EXPECT_EQ(vehicle.Count(kSteeringCommandMessage, eSX_RequestCalibrationELCSteeringInfo, 1),
              vehicle.Count(kSteeringCommandMessage, eSX_RequestCalibrationELCSteeringInfo))
        << "the polls carry the selector";
}

// ---- track steering -------------------------------------------------------------------

class TrackSteeringTest : public TurnCalibrationTest
{
protected:
    void SetUp() override
    {
        TurnCalibrationTest::SetUp();
        form = std::make_unique<CSteerlineCalMTSteeringDialog>();
        // Both values are handed in before the form is bound to a controller, as they would be by
        // a caller. 0.029 is chosen to lie between two slider positions.
        form->setDeadband(0.029f);
        form->setTrackSpacing(2.5f);
        form->SetController(eSteeringPurposeVehicle);
    }
    void Poll() { Barrier(vehicle, [&] { form->onTimer(); }, eSX_RequestCalibrationELCSteeringInfo); }
    void Record(int status, float right, float centre = 2.5f)
    {
        Steering(form.get(), vehicle, SteeringRecord(status, right, -1.0f, centre));
    }
    // Walks to a step between 2 and 9 by way of a finished gyro step. The second bound stops the
    // walk at 9, because Next from there enters the track spacing part at step 12.
    void To(int step)
    {
        Record(1, 0.1f);
        form->onButtonNext();
        Record(4, 0.2f);
        Record(1, 0.3f);
        ASSERT_EQ(form->Step(), 2);
        while (form->Step() < step && form->Step() < 9)
            form->onButtonNext();
        Status(vehicle, 0);
    }
    std::unique_ptr<CSteerlineCalMTSteeringDialog> form;
};

TEST_F(TrackSteeringTest, TheDeadbandHandedInShowsAndTheOperatorsGoesOutWithCodeNine)
{
    QSlider* deadband = Child<QSlider>(form.get(), "sliderDeadband");
    // A position is worth 0.005, and the rest is cut off: 0.029 / 0.005 = 5.8 gives 5, which alone
    // would be 0.025. Label and getter must still give 0.029, so showing a value never alters it.
    EXPECT_EQ(deadband->value(), 5);
    EXPECT_EQ(Child<QLabel>(form.get(), "textLabelDeadbandValue")->text(), "0.029");
    EXPECT_EQ(form->deadband(), 0.029f);
    Poll();
    EXPECT_TRUE(vehicle.Commands(kSteeringCommandMessage, eSX_CalibrationMTSteeringChangeDeadbandCommand).empty());
    EXPECT_TRUE(SteeringCommands(vehicle).empty());
    To(7);
    ASSERT_EQ(form->Step(), 7);
    EXPECT_TRUE(deadband->isEnabled());
    Poll();
    // The poll before this makes sure that the commands of the walk have arrived. Otherwise some
    // could come in after the clearing and be counted as the slider's.
    vehicle.Clear();
    deadband->setValue(12);
    Poll();
    auto sent = vehicle.Last<SDeadbandMessage>(kSteeringCommandMessage, eSX_CalibrationMTSteeringChangeDeadbandCommand);
    ASSERT_TRUE(sent);
    // The one slider sets both fields: 12 * 0.005 = 0.06.
    EXPECT_EQ(sent->m_pData->m_fFirst, 0.06f);
    EXPECT_EQ(sent->m_pData->m_fSecond, 0.06f);
    EXPECT_EQ(SteeringCommands(vehicle), (std::vector<std::pair<int, float>>{{9, 0.0f}}));
    // The deadband message goes first.
    const auto all = vehicle.Sequence(kSteeringCommandMessage);
    // Both elements are read by index below, so fewer than two messages must end the test here.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].first, int(eSX_CalibrationMTSteeringChangeDeadbandCommand));
    EXPECT_EQ(all[1].first, int(eSX_CalibrationELCSteeringCommand));
    EXPECT_EQ(form->deadband(), 0.06f);
}

TEST_F(TrackSteeringTest, TrackSpacingPartAndBack)
{
    To(9);
    ASSERT_EQ(form->Step(), 9);
    QPushButton* next = Child<QPushButton>(form.get(), "pushButtonNext");
    QPushButton* set = Child<QPushButton>(form.get(), "pushButtonSetTrackWidth");
    auto* centreBox = Child<QGroupBox>(form.get(), "groupBoxCenterVoltage");
    auto* deadbandBox = Child<QGroupBox>(form.get(), "groupBoxDeadband");
    EXPECT_EQ(next->text(), "Track Spacing >>");
    Poll();
    vehicle.Clear();
    next->click();
    // From 9 the form jumps to 12, and two more presses lead to 14, where the width can be set and
    // turns can be made.
    EXPECT_EQ(form->Step(), 12);
    EXPECT_FALSE(centreBox->isVisibleTo(form.get()));
    EXPECT_TRUE(set->isVisibleTo(form.get()));
    EXPECT_FALSE(set->isEnabled());
    next->click();
    next->click();
    ASSERT_EQ(form->Step(), 14);
    EXPECT_TRUE(set->isEnabled());
    EXPECT_EQ(next->text(), "<< Back");
    form->TrackSpacingEdit()->SetDouble(3.0, 2);
    set->click();
    form->onButtonTurnLeft();
    EXPECT_EQ(form->Step(), 16);
    // The width is locked while the turn at step 16 runs, so it cannot change under a measurement.
    EXPECT_FALSE(set->isEnabled());
    // A gyro end past the last step leaves it; the turn's end comes back to 14.
    Record(4, 1.0f);
    Record(1, 1.1f);
    // 4 to 1 is a gyro end, which no step here waits for. Only the 3 to 1 that follows ends the
    // turn.
    EXPECT_EQ(form->Step(), 16);
    Record(3, 1.2f);
    Record(1, 1.3f);
    EXPECT_EQ(form->Step(), 14);
    next->click();
    EXPECT_EQ(form->Step(), 9);
    EXPECT_TRUE(centreBox->isVisibleTo(form.get()));
    EXPECT_TRUE(deadbandBox->isVisibleTo(form.get()));
    EXPECT_FALSE(set->isVisibleTo(form.get()));
    EXPECT_FALSE(form->TrackSpacingEdit()->isVisibleTo(form.get()));
    form->onButtonOK();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->trackSpacing(), 3.0f);
    Poll();
    auto spacing =
        vehicle.Last<SSpacingMessage>(kSteeringCommandMessage, eSX_CalibrationMTSteeringChangeTrackSpacingCommand);
    ASSERT_TRUE(spacing);
    EXPECT_EQ(spacing->m_pData->m_fValue, 3.0f);
    EXPECT_EQ(spacing->m_nValue, 1);
    std::vector<int> codes;
    for (const auto& c : SteeringCommands(vehicle))
        codes.push_back(c.first);
    // Counted from the clearing at step 9: 10 has gone out by the time the left turn sends its 5.
    // After the turn come 9, the code that goes with the deadband, and then the 3 and 1 that also
    // close the valve form.
    EXPECT_EQ(codes, (std::vector<int>{10, 5, 9, 3, 1}));
}

TEST_F(TrackSteeringTest, TheOtherControllersCentreIsNotTakenNorEchoed)
{
    To(9);
    Record(1, 0.5f, 2.45f);
    QSlider* slider = Child<QSlider>(form.get(), "sliderCenterVoltage");
    EXPECT_EQ(slider->value(), 255) << "2.45 sits on its own position";
    // Sent without waiting, as the form must not show this 7.0. Taken by mistake, its 2.9 V would
    // move the slider to 210.
    implement.Publish(std::make_shared<SSX_CalibrationELCSteeringInfoMessage>(
        kSteeringInfoMessage, eSX_CalibrationELCSteeringInfo, eSteeringPurposeImplement,
        SteeringRecord(1, 7.0f, -1.0f, 2.9f)));
    Record(1, 0.75f, 2.45f);
    EXPECT_EQ(slider->value(), 255);
    EXPECT_EQ(Child<QLabel>(form.get(), "textLabelCenterVoltage")->text(), "2.45");
    Poll();
    // The poll above has flushed the bus, so a centre sent back by the reports would be in this
    // list.
    for (const auto& c : SteeringCommands(vehicle))
        EXPECT_NE(c.first, 2);
    EXPECT_EQ(implement.Count(kSteeringCommandMessage, -1, eSteeringPurposeImplement), 0u);
    form->onButtonClose();
    Poll();
    EXPECT_EQ(SteeringCommands(vehicle).back(), std::make_pair(1, 0.0f));
}

} // namespace

namespace {

TEST_F(TurnCalibrationTest, TheFormsStandWhereTheOperatorLooksForThem)
{
    CSteerlineCalHydPumpKneesDialog knees;
    CSteerlineCalJDSteeringDialog valve;
    CSteerlineCalMTSteeringDialog track;
    struct SCase
    {
        QWidget* form;
        const char* name;
        // Geometry is relative to the parent widget, so a control inside a group box is given in
        // the box's coordinates, not the form's. The lookup is by QWidget, which lets one table
        // hold buttons, sliders, boxes and labels.
        QRect geometry;
    } cases[] = {
        {&knees, "pushButtonOK", {500, 420, 128, 48}},
        {&knees, "pushButtonCancel", {10, 420, 128, 48}},
        {&knees, "pushButtonNext", {240, 350, 128, 48}},
        {&knees, "sliderRightPumpKnee", {350, 110, 170, 60}},
        {&knees, "s_TurnRateIndicator", {90, 20, 380, 50}},
        {&valve, "pushButtonNext", {240, 420, 128, 48}},
        {&valve, "groupBoxSteerControl", {30, 130, 580, 220}},
        {&valve, "sliderCenterVoltage", {100, 160, 340, 50}},
        {&valve, "textLabelWarning", {30, 350, 580, 50}},
        {&track, "groupBoxCenterVoltage", {30, 230, 580, 80}},
        {&track, "sliderDeadband", {100, 10, 340, 30}},
        {&track, "m_TrackSpacingEdit", {250, 265, 220, 36}},
        {&track, "pushButtonSetTrackWidth", {480, 260, 128, 48}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Child<QWidget>(c.form, c.name)->geometry(), c.geometry) << c.form->objectName().toStdString()
                                                                          << " " << c.name;
    // The casts are needed because a braced list in a range for must have one element type, and
    // the three forms are different classes.
    for (QWidget* form : {static_cast<QWidget*>(&knees), static_cast<QWidget*>(&valve), static_cast<QWidget*>(&track)})
        EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(valve.windowTitle(), "Steerline Steering Calibration");
    EXPECT_EQ(knees.objectName(), "CSteerlineCalHydPumpKneesDialog");
}

} // namespace
