// The steering gain and pump response time forms against steering
// responders on the real bus: what they send for each button and entry,
// the records they take (and from which controller), the progress and the
// results they show, and the NoAuto gate before the controller moves.

#include "GuiHarness.h"
#include "SteeringResponder.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteerlineCalTestDriver.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

using namespace GuiHarness;

namespace {

// The GainCodes and PumpCodes helpers cast what the responder kept without a check, so each of
// these types belongs only with the command ids that carry its payload.
typedef SSX_CommandMessage<SSX_CalibrationValueCommand> SGainCommand;
typedef SSX_CommandMessage<SSX_CalibrationPairCommand> SPumpCommand;
typedef SSX_CommandMessage<SSX_PostUIMessageRequest> SUIRequest;

// A gain travels in an integer field as the bit pattern of a float, so a plain conversion would
// give a huge number. memcpy reads the bits back without breaking the aliasing rules: 0x41F00000
// becomes 30.0.
float Bits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// What a test varies in a gain record, in the order of the braces: {2, 100, 40, 300, 1} is status
// 2, 40 of 100 done, a slew time of 300 ms and an overshoot of 1 %.
struct SGainRecord
{
    int status;
    float total, done, slew, overshoot;
};

// The right side comes before the left in each pair: {1, 87, 130, 3.5f, 4.5f} is status 1, rise
// times of 87 and 130 ms, then overshoots of 3.5 and 4.5 %.
struct SPumpRecord
{
    int status;
    int riseRight, riseLeft;
    float overRight, overLeft;
};

// Drives the forms by calling their slots directly and feeds them records over the bus, while
// responders for controllers 1 and 4 keep the commands the forms send. A slot called this way runs
// even if its button is hidden or disabled, so the button states need checks of their own.
class GainFormTest : public GuiTest
{
protected:
    // The tracker is reached through static calls, so without the reset a report from an earlier
    // test could open or block a turn here. A failed ASSERT in SetUp makes gtest skip the test
    // body.
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        CNoAutoTracker::Reset();
        vehicle.Start(QThread::NormalPriority);
        implement.Start(QThread::NormalPriority);
    }
    // The forms go while the base fixture is still set up; left to the members' destructors they
    // would outlive its TearDown.
    void TearDown() override
    {
        gain.reset();
        pump.reset();
        GuiTest::TearDown();
    }
    // Publishes and returns once the forms have taken the message.
    void Deliver(const SThreadedMessagePtr& message)
    {
        // The probe is built with both message ids the helpers below publish under, so its flush
        // covers either. Without the flush, the expectations after a delivery would race the
        // forms' handling of it.
        g_Dispatcher.Publish(message);
        ASSERT_TRUE(probe.Flush());
    }
    // A noAuto of 0 reports a controller that is ready to move; another number is its reason for
    // refusing. Either one makes the controller known, and until it is known no turn starts.
    void Status(int source, int noAuto)
    {
        SSX_StatusInfo s;
        s.m_StatusWord1 = 2;
        s.m_NoAutoReason = noAuto;
        Deliver(std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage, eSX_StatusInfoChanged, source, s));
    }
    // Fills the state and slots 3 to 6, which feed the progress, the slew time and the overshoot.
    // The source is the controller the record comes from, so a test can pass 4 to check that a
    // form on controller 1 ignores it.
    void GainRecord(const SGainRecord& g, int source = 1)
    {
        SSX_CalibrationPGainInfo r;
        r.m_State = static_cast<std::uint8_t>(g.status);
        r.m_Value[3] = g.total;
        r.m_Value[4] = g.done;
        r.m_Value[5] = g.slew;
        r.m_Value[6] = g.overshoot;
        Deliver(std::make_shared<SSX_CalibrationPGainInfoMessage>(kSteeringInfoMessage, eSX_CalibrationPGainInfo,
                                                                  source, r));
    }
    // Index 0 is the right side and 1 the left. Rise times go into the integer array and
    // overshoots into the float one.
    void PumpRecord(const SPumpRecord& p, int source = 1)
    {
        SSX_CalibrationHydIntGainInfo r;
        r.m_State = static_cast<std::uint8_t>(p.status);
        r.m_Count[0] = p.riseRight;
        r.m_Count[1] = p.riseLeft;
        r.m_First[0] = p.overRight;
        r.m_First[1] = p.overLeft;
        Deliver(std::make_shared<SSX_CalibrationHydIntGainInfoMessage>(kSteeringInfoMessage,
                                                                       eSX_CalibrationHydIntGainInfo, source, r));
    }
    // A second call builds the new form before the assignment destroys the old one, and a
    // reference from the earlier call dangles from then on.
    CSteerlineCalPGainDialog& Gain(int controller, float current = 25.0f)
    {
        gain = std::make_unique<CSteerlineCalPGainDialog>();
        gain->SetController(controller);
        gain->setCurrentGain(current);
        return *gain;
    }
    // The default gains differ, 6 right and 7 left, so that swapped sides would show.
    CSteerlineCalHydIntGainDialog& Pump(int controller, float right = 6.0f, float left = 7.0f)
    {
        pump = std::make_unique<CSteerlineCalHydIntGainDialog>();
        pump->SetController(controller);
        pump->setGains(right, left);
        return *pump;
    }
    // The gain form at the turn step, its controller ready to move.
    CSteerlineCalPGainDialog& GainAtTurns(int controller = 1)
    {
        CSteerlineCalPGainDialog& f = Gain(controller);
        // The report has to come before a turn button is pressed, because a turn is refused for a
        // controller that has not reported.
        Status(controller, 0);
        // Four presses lead from step 0 to step 4. The second one sends code 1, which is why the
        // code lists of the tests built on this begin with 1.
        for (int i = 0; i < 4; ++i)
            f.onButtonNext();
        return f;
    }
    // The type and the object name must both match, so a renamed widget or one of another class
    // gives null and is reported under the name asked for.
    template <class W> W* Child(QWidget* form, const char* name)
    {
        W* w = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(QWidget* form, const char* name) { return Child<QLabel>(form, name)->text(); }
    int Bar(QWidget* form, const char* name) { return Child<QProgressBar>(form, name)->value(); }
    // Waits for the n-th command of the id at the responder.
    bool WaitCommands(int id, std::size_t n, int value = -1000)
    {
        // The count runs from the start of the test, so callers pass running totals, such as 3 and
        // later 5. More than n also passes; it is the comparison of the full code list afterwards
        // that catches surplus commands. The default value leaves the selector open.
        return vehicle.WaitFor([&] { return vehicle.Count(kSteeringCommandMessage, id, value) >= n; });
    }
    // Lists the codes received so far, in order of arrival. Commands arrive asynchronously, so
    // wait with WaitCommands before comparing the list.
    std::vector<int> GainCodes() const
    {
        std::vector<int> out;
        for (const auto& c : vehicle.Commands(kSteeringCommandMessage, eSX_CalibrationPGainCommand))
            out.push_back(std::static_pointer_cast<SGainCommand>(c.message)->m_pData->m_nCommand);
        return out;
    }
    // The pump command carries two gains in place of one, so it has another payload type and needs
    // its own cast.
    std::vector<int> PumpCodes() const
    {
        std::vector<int> out;
        for (const auto& c : vehicle.Commands(kSteeringCommandMessage, eSX_CalibrationHydIntGainCommand))
            out.push_back(std::static_pointer_cast<SPumpCommand>(c.message)->m_pData->m_nCommand);
        return out;
    }

    // Members are destroyed in reverse order, so a form still held would go before the responders
    // and the probe.
    BusProbe probe{kSteeringInfoMessage, kSteeringNoticeMessage};
    CSteeringResponder vehicle{1};
    CSteeringResponder implement{4};
    std::unique_ptr<CSteerlineCalPGainDialog> gain;
    std::unique_ptr<CSteerlineCalHydIntGainDialog> pump;
};

// ---- steering gain --------------------------------------------------------

TEST_F(GainFormTest, GainFormPollsItsControllersPageEveryHalfSecond)
{
    CSteerlineCalPGainDialog& f = Gain(4);
    EXPECT_EQ(f.objectName(), "CSteerlineCalPGainDialog");
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_TRUE(f.Driver().IsPolling());
    EXPECT_EQ(f.Driver().Timer().interval(), 500);
    // With the timer stopped, the two polls made by hand are the only ones from here on. The wait
    // asks for exactly 2, which a stray tick could overshoot.
    f.Driver().Timer().stop();
    f.onTimer();
    f.onTimer();
    ASSERT_TRUE(implement.WaitFor([&] { return implement.Count(8, eSX_RequestCalibrationPGainInfo, 4) == 2; }));
    // This count leaves the selector open. Being equal to the one above, it shows that no poll
    // went out with another selector.
    EXPECT_EQ(implement.Count(8, eSX_RequestCalibrationPGainInfo), 2u) << "every poll carries the selector";
}

TEST_F(GainFormTest, NextWalksTheStepsAndStartsTheCalibrationOnlyWhenLeavingStepOne)
{
    CSteerlineCalPGainDialog& f = Gain(1);
    auto* next = Child<QPushButton>(&f, "pushButtonNext");
    auto* left = Child<QPushButton>(&f, "pushButtonTurnLeft");
    auto* results = Child<QGroupBox>(&f, "groupBoxResults");
    EXPECT_EQ(next->text(), "Run Slew Test");
    f.onButtonNext();
    EXPECT_EQ(f.Step(), 1);
    EXPECT_EQ(next->text(), "Next >>");
    f.onButtonNext(); // leaves step 1
    // Commands keep their order, so once this one has arrived, anything step 0 had sent would
    // stand before it in the list.
    ASSERT_TRUE(WaitCommands(eSX_CalibrationPGainCommand, 1, 1));
    EXPECT_EQ(GainCodes(), std::vector<int>{1}) << "step 0's Next sent nothing";
    EXPECT_EQ(f.Step(), 2);
    // isHidden tells whether the widget itself was hidden, which holds even if the form is not on
    // screen; isVisible would then be false for every child.
    EXPECT_TRUE(left->isHidden());
    EXPECT_TRUE(results->isHidden());
    f.onButtonNext();
    f.onButtonNext();
    EXPECT_EQ(f.Step(), 4);
    EXPECT_FALSE(left->isHidden());
    EXPECT_TRUE(next->isHidden());
    EXPECT_FALSE(results->isHidden());
    f.onButtonNext();
    EXPECT_EQ(f.Step(), 4) << "Next does nothing at the turn step";
}

TEST_F(GainFormTest, EnteredGainsOutsideTheRangeBecomeThirtyAndAreSent)
{
    // The accepted range is above 0 and up to and including 50: 50.0 is kept, while 50.01, 0 and
    // -2 fall back to 30.
    const struct
    {
        double entered;
        const char* shown;
        float sent;
    } cases[] = {{0.0, "30.00", 30.0f}, {50.01, "30.00", 30.0f}, {-2.0, "30.00", 30.0f},
                 {50.0, "50.00", 50.0f}, {12.5, "12.50", 12.5f}};
    CSteerlineCalPGainDialog& f = Gain(1);
    std::size_t n = 0;
    for (const auto& c : cases) {
        f.TestGainEdit()->SetDouble(c.entered, 2);
        // Raising the signal by hand makes the form take the entry, correct it if needed and send
        // it, so each turn of the loop waits for one more command.
        emit f.TestGainEdit()->ValueChanged();
        ASSERT_TRUE(WaitCommands(eSX_CalibrationPGainCommand, ++n)) << c.entered;
        const auto m = vehicle.Last<SGainCommand>(8, eSX_CalibrationPGainCommand);
        EXPECT_EQ(m->m_nValue, 1);
        EXPECT_EQ(m->m_pData->m_nCommand, 8);
        // The comparison can be exact, since 30, 50 and 12.5 all have exact float forms.
        EXPECT_EQ(Bits(m->m_pData->m_nValue), c.sent) << c.entered;
        EXPECT_EQ(f.TestGainEdit()->text(), c.shown) << c.entered;
        EXPECT_EQ(f.TestGain(), c.sent);
    }
    f.onButtonOK();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.currentGain(), 12.5f) << "OK makes the last test gain the current gain";
}

TEST_F(GainFormTest, HandedInGainsOutsideTheRangeShowAndReturnThirty)
{
    for (float handed : {0.0f, 75.0f, -1.0f, 25.0f}) {
        const float expected = handed == 25.0f ? 25.0f : 30.0f;
        CSteerlineCalPGainDialog& f = Gain(1, handed);
        // A gain handed in shows with one decimal, 30.0, where an entered one shows two, 30.00.
        EXPECT_EQ(Child<QLineEdit>(&f, "lineEditPermGain")->text(), QString::asprintf("%.1f", expected));
        EXPECT_EQ(f.TestGainEdit()->text(), QString::asprintf("%.1f", expected));
        f.onButtonOK();
        EXPECT_EQ(f.currentGain(), expected) << handed;
    }
    // Each of the four forms was closed with OK, which sends code 2. A test gain would have put a
    // code 8 in front of it.
    ASSERT_TRUE(WaitCommands(eSX_CalibrationPGainCommand, 4));
    EXPECT_EQ(GainCodes(), (std::vector<int>{2, 2, 2, 2})) << "handing a gain in sends no test gain";
}

TEST_F(GainFormTest, TheImplementsControllerGetsTheCoulterTexts)
{
    std::map<int, QStringList> texts;
    for (int selector : {1, 4, 0}) {
        CSteerlineCalPGainDialog& f = Gain(selector);
        // The text is read before Next is pressed, so entry i belongs to step i. The fifth press
        // comes at step 4, where Next does nothing.
        for (int step = 0; step < 5; ++step) {
            texts[selector] << Text(&f, "textLabelInstructions");
            f.onButtonNext();
        }
    }
    EXPECT_EQ(texts[0], texts[1]) << "any selector but 4 shows the tractor's texts";
    ASSERT_EQ(texts[4].size(), 5);
    // Step 1 is left out of both loops because its text is shared, and step 4 because it is told
    // apart by its 10 % limit instead.
    for (int step : {0, 2, 3})
        EXPECT_TRUE(texts[4][step].contains("coulter wheels")) << step;
    for (int step : {0, 2, 3})
        EXPECT_FALSE(texts[1][step].contains("coulter")) << step;
    EXPECT_EQ(texts[4][1], texts[1][1]) << "step 1 reads the same for both";
    EXPECT_TRUE(texts[4][4].contains("not more than 10 %"));
    EXPECT_FALSE(texts[1][4].contains("10 %"));
}

TEST_F(GainFormTest, TurnsSendTheirCodesOrAskForTheControllersReason)
{
    CSteerlineCalPGainDialog& f = GainAtTurns();
    f.onButtonTurnLeft();
    EXPECT_EQ(f.Step(), 5);
    EXPECT_FALSE(Child<QPushButton>(&f, "pushButtonTurnLeft")->isEnabled());
    EXPECT_FALSE(Child<QGroupBox>(&f, "groupBoxProgress")->isHidden());
    // No record came before this one, so its status 1 counts as a change and ends the turn.
    GainRecord({1, 100, 100, 900, 2});
    EXPECT_EQ(f.Step(), 4);
    f.onButtonTurnRight();
    EXPECT_EQ(f.Step(), 6);
    // The last status is still 1 from the left turn. A record with status 2 has to come between,
    // or the next 1 would be no change and the right turn would go on.
    GainRecord({2, 100, 10, 900, 2});
    GainRecord({1, 100, 100, 900, 2});
    ASSERT_TRUE(WaitCommands(eSX_CalibrationPGainCommand, 3));
    EXPECT_EQ(GainCodes(), (std::vector<int>{1, 4, 5}));

    // A reason of this controller blocks the turn; another's does not.
    Status(4, 23);
    f.onButtonTurnLeft();
    EXPECT_EQ(f.Step(), 5);
    GainRecord({2, 100, 10, 900, 2});
    GainRecord({1, 100, 100, 900, 2});
    Status(1, 17);
    f.onButtonTurnRight();
    EXPECT_EQ(f.Step(), 4);
    ASSERT_TRUE(WaitCommands(eSX_PostUIMessageRequest, 1));
    // The request names the controller in its value and passes the controller's own reason, 17, on
    // as the message number.
    const auto ui = vehicle.Last<SUIRequest>(8, eSX_PostUIMessageRequest);
    EXPECT_EQ(ui->m_nValue, 1);
    EXPECT_EQ(ui->m_pData->m_nMessage, 17);
    Status(1, 0);
    f.onButtonTurnRight();
    EXPECT_EQ(f.Step(), 6);
    ASSERT_TRUE(WaitCommands(eSX_CalibrationPGainCommand, 5));
    // The blocked press left no code: the list holds one 4 or 5 for each of the four turns that
    // started, after the 1 from the walk through the steps.
    EXPECT_EQ(GainCodes(), (std::vector<int>{1, 4, 5, 4, 5}));
    EXPECT_EQ(vehicle.Count(8, eSX_PostUIMessageRequest), 1u);
}

TEST_F(GainFormTest, NoTurnStartsBeforeTheControllerHasReported)
{
    CSteerlineCalPGainDialog& f = Gain(1);
    for (int i = 0; i < 4; ++i)
        f.onButtonNext();
    // There is no reason number to ask about yet, so the press neither starts a turn nor requests
    // a message.
    f.onButtonTurnLeft();
    EXPECT_EQ(f.Step(), 4);
    // Cancel sends code 2, which serves as a marker: once it has arrived, a turn code sent earlier
    // would already be in the list.
    f.onButtonCancel();
    ASSERT_TRUE(WaitCommands(eSX_CalibrationPGainCommand, 2));
    EXPECT_EQ(GainCodes(), (std::vector<int>{1, 2}));
    EXPECT_EQ(vehicle.Count(8, eSX_PostUIMessageRequest), 0u);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(GainFormTest, GainRecordsDriveProgressAndResults)
{
    // Each row: a record delivered in the left turn; then the step, the
    // progress, the bars and the texts it leaves.
    const struct
    {
        SGainRecord record;
        int step, progress, slewBar, overshootBar;
        const char* slewText;
        const char* overshootText;
    } rows[] = {
        {{2, 100, 10, 120.9f, 1.24f}, 5, 10, 120, 12, "120 ms", "1.2 %"},
        {{2, 100, 97, 130, 2}, 5, 97, 130, 20, "130 ms", "2.0 %"},
        {{3, 100, 98, 140, 2}, 5, 100, 140, 20, "140 ms", "2.0 %"},
        {{2, 0, 50, 150, 2}, 5, 0, 150, 20, "150 ms", "2.0 %"},
        {{2, -4, 50, 150, 2}, 5, 0, 150, 20, "150 ms", "2.0 %"},
        {{2, 1e-30f, 1e30f, 1e12f, 1e9f}, 5, 100, 8000, 100, "9999999 ms", nullptr},
        {{2, 100, NAN, -5, -1}, 5, 0, 0, 0, "-5 ms", "-1.0 %"},
        {{1, 100, 100, 87.6f, 4.5f}, 4, 0, 87, 45, "  87 ms", "4.5 %"},
    };
    CSteerlineCalPGainDialog& f = GainAtTurns();
    f.onButtonTurnLeft();
    // The rows build on one another: the last one ends the turn only because the row before it
    // left the status at 2. Status 3 in the third row does not end it.
    for (const auto& r : rows) {
        GainRecord(r.record);
        const std::string what = "record done " + std::to_string(r.record.done) + " of " +
                                 std::to_string(r.record.total) + " status " + std::to_string(r.record.status);
        EXPECT_EQ(f.Step(), r.step) << what;
        // Progress belongs to a running turn, so it is not checked for the row that ends it.
        if (r.step == 5) {
            EXPECT_EQ(Bar(&f, "progressBarSlewProgress"), r.progress) << what;
        }
        EXPECT_EQ(Bar(&f, "progressBarSlewTime"), r.slewBar) << what;
        EXPECT_EQ(Bar(&f, "progressBarOvershoot"), r.overshootBar) << what;
        EXPECT_EQ(Text(&f, "textLabelSlewTimeData"), r.slewText) << what;
        // A null text marks a value whose exact wording is left open.
        if (r.overshootText) {
            EXPECT_EQ(Text(&f, "textLabelOvershootData"), r.overshootText) << what;
        }
    }
}

TEST_F(GainFormTest, OnlyAChangeOfStatusToOneEndsATurn)
{
    CSteerlineCalPGainDialog& f = GainAtTurns();
    // This record sets the status the later ones are compared with, though no turn is running yet.
    GainRecord({1, 100, 0, 0, 0}); // at step 4: only remembered
    EXPECT_EQ(f.Step(), 4);
    f.onButtonTurnLeft();
    GainRecord({1, 100, 0, 0, 0});
    EXPECT_EQ(f.Step(), 5) << "a status that stays 1 does not end the turn";
    // Sent from controller 4, the statuses 1, 2, 1 would end the turn if the form did not check
    // the source.
    GainRecord({1, 100, 100, 300, 1}, 4);
    GainRecord({2, 100, 40, 300, 1}, 4);
    GainRecord({1, 100, 100, 300, 1}, 4);
    EXPECT_EQ(f.Step(), 5) << "the other controller's records change nothing";
    EXPECT_EQ(Text(&f, "textLabelSlewTimeData"), "0 ms");
    GainRecord({2, 100, 40, 300, 1});
    EXPECT_EQ(Bar(&f, "progressBarSlewProgress"), 40);
    // The change from 2 to 1 ends the turn, and the final time is padded to four places: 312 shows
    // with one leading space.
    GainRecord({1, 100, 100, 312, 3.5f});
    EXPECT_EQ(f.Step(), 4);
    EXPECT_EQ(Text(&f, "textLabelSlewTimeData"), " 312 ms");
    EXPECT_EQ(Text(&f, "textLabelOvershootData"), "3.5 %");
}

TEST_F(GainFormTest, TheFirstRecordCountsAsAChange)
{
    // Unlike the test above, nothing has been recorded before the turn, so there is no earlier 1
    // for the first status to equal.
    CSteerlineCalPGainDialog& f = GainAtTurns();
    f.onButtonTurnRight();
    GainRecord({1, 100, 100, 45, 0.5f});
    EXPECT_EQ(f.Step(), 4);
    EXPECT_EQ(Text(&f, "textLabelSlewTimeData"), "  45 ms");
}

// ---- pump response time -------------------------------------------------

TEST_F(GainFormTest, PumpGainsHandedInOutsideTheRangeBecomeFour)
{
    // One gain lies below the range and one above it, and both give 4.00; the fallback here is 4,
    // not the 30 of the steering gain.
    CSteerlineCalHydIntGainDialog& f = Pump(1, 0.0f, 60.0f);
    EXPECT_EQ(f.objectName(), "CSteerlineCalHydIntGainDialog");
    EXPECT_EQ(Child<QLineEdit>(&f, "lineEditRightCurrentGain")->text(), "4.00");
    EXPECT_EQ(Child<QLineEdit>(&f, "lineEditLeftCurrentGain")->text(), "4.00");
    EXPECT_EQ(f.RightGainEdit()->text(), "4.00");
    EXPECT_EQ(f.LeftGainEdit()->text(), "4.00");
    auto* ok = Child<QPushButton>(&f, "pushButtonOK");
    EXPECT_FALSE(ok->isEnabled()) << "no OK at step 0";
    f.onButtonNext();
    // The buttons are redrawn when a record arrives, so each step needs one before its OK state
    // can be judged.
    PumpRecord({1, 0, 0, 0, 0});
    EXPECT_FALSE(ok->isEnabled()) << "no OK at step 1";
    f.onButtonNext();
    PumpRecord({1, 0, 0, 0, 0});
    EXPECT_TRUE(ok->isEnabled());
    f.onButtonOK();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.rightGain(), 4.0f);
    EXPECT_EQ(f.leftGain(), 4.0f);
    ASSERT_TRUE(WaitCommands(eSX_CalibrationHydIntGainCommand, 2));
    // The two presses of Next send a single 0 between them and OK sends the 1. A gain sent on its
    // own would appear as a 2.
    EXPECT_EQ(PumpCodes(), (std::vector<int>{0, 1})) << "nothing sent for the gains handed in";
}

TEST_F(GainFormTest, ThePumpsTitlesAndSavedGainsStayLegibleAtEveryStep)
{
    CSteerlineCalHydIntGainDialog& f = Pump(1, 1.8f, 1.7f);
    struct SStep
    {
        const char* name;
        std::function<void()> go;
        bool testsOpen;
    };
    // Each go carries on from where the previous one left the form, so the order of the rows
    // matters. The record after Next is what brings the screen up to the new step.
    const SStep steps[] = {
        {"the introduction", [] {}, false},
        {"the wheel released", [&] { f.onButtonNext(); PumpRecord({1, 0, 0, 0, 0}); }, false},
        {"the tests", [&] { f.onButtonNext(); PumpRecord({1, 0, 0, 0, 0}); }, true},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.go();
        for (const char* side : {"Right", "Left"}) {
            SCOPED_TRACE(side);
            // The temporary strings live until the end of the whole expression, so the pointer
            // stays valid for the duration of the call.
            auto* saved = Child<QLineEdit>(&f, (QString("lineEdit") + side + "CurrentGain").toLatin1().constData());
            EXPECT_TRUE(saved->isEnabled()) << "a disabled field draws its text in its background's colour";
            // Qt disables the children of a disabled widget too, so the box has to stay enabled
            // and the bars inside it are switched one by one.
            EXPECT_TRUE(saved->parentWidget()->isEnabled()) << "the pump's title greys out with its box";
            auto* rise = Child<QProgressBar>(&f, (QString("progressBar") + side + "RiseTime").toLatin1().constData());
            EXPECT_EQ(rise->isEnabled(), step.testsOpen);
        }
        EXPECT_EQ(Child<QLineEdit>(&f, "lineEditRightCurrentGain")->text(), "1.80");
        EXPECT_EQ(Child<QLineEdit>(&f, "lineEditLeftCurrentGain")->text(), "1.70");
    }
}

TEST_F(GainFormTest, EachEnteredPumpGainSendsBothNewGains)
{
    // Each row starts from the gains the last one left, from 6 right and 7 left. Entering 50.5 on
    // the right sends 4 and 7, then 0 on the left sends 4 and 4: the untouched side goes along
    // unchanged.
    const struct
    {
        bool right;
        double entered;
        const char* shown;
        float sentRight, sentLeft;
    } cases[] = {{true, 50.0, "50.00", 50.0f, 7.0f}, {true, 50.5, "4.00", 4.0f, 7.0f},
                 {false, 0.0, "4.00", 4.0f, 4.0f},   {false, 12.25, "12.25", 4.0f, 12.25f},
                 {true, 9.0, "9.00", 9.0f, 12.25f}};
    CSteerlineCalHydIntGainDialog& f = Pump(1);
    std::size_t n = 0;
    for (const auto& c : cases) {
        CLineEditX* edit = c.right ? f.RightGainEdit() : f.LeftGainEdit();
        edit->SetDouble(c.entered, 2);
        emit edit->ValueChanged();
        ASSERT_TRUE(WaitCommands(eSX_CalibrationHydIntGainCommand, ++n));
        const auto m = vehicle.Last<SPumpCommand>(8, eSX_CalibrationHydIntGainCommand);
        EXPECT_EQ(m->m_nValue, 1) << "to the hub's controller";
        EXPECT_EQ(m->m_pData->m_nCommand, 2);
        EXPECT_EQ(Bits(m->m_pData->m_nFirst), c.sentRight) << c.entered;
        EXPECT_EQ(Bits(m->m_pData->m_nSecond), c.sentLeft) << c.entered;
        EXPECT_EQ(edit->text(), c.shown);
    }
    EXPECT_EQ(Child<QLineEdit>(&f, "lineEditRightCurrentGain")->text(), "6.00") << "the saved gains wait for OK";
    // OK opens at step 2 once a record has arrived there, hence the two presses and the record
    // first.
    f.onButtonNext();
    f.onButtonNext();
    PumpRecord({1, 0, 0, 0, 0});
    f.onButtonOK();
    EXPECT_EQ(f.rightGain(), 9.0f);
    EXPECT_EQ(f.leftGain(), 12.25f);
}

TEST_F(GainFormTest, PumpNextWalksTheCodesAndTheScreenFollowsTheRecords)
{
    CSteerlineCalHydIntGainDialog& f = Pump(1);
    EXPECT_EQ(f.Driver().Timer().interval(), 500);
    f.Driver().Timer().stop();
    f.onTimer();
    ASSERT_TRUE(WaitCommands(eSX_RequestCalibrationHydIntGainInfo, 1, 1));
    auto* next = Child<QPushButton>(&f, "pushButtonNext");
    const QString first = Text(&f, "textLabelInstructions");
    f.onButtonNext();
    EXPECT_EQ(f.Step(), 1);
    EXPECT_EQ(Text(&f, "textLabelInstructions"), first) << "the screen waits for the next record";
    PumpRecord({1, 0, 0, 0, 0});
    EXPECT_TRUE(Text(&f, "textLabelInstructions").startsWith("Caution"));
    f.onButtonNext();
    PumpRecord({1, 0, 0, 0, 0});
    EXPECT_EQ(next->text(), "Run Response Test");

    // With a reason reported, Next at step 2 stays there and asks for the reason's message instead
    // of starting the test.
    Status(1, 31);
    f.onButtonNext();
    EXPECT_EQ(f.Step(), 2);
    ASSERT_TRUE(WaitCommands(eSX_PostUIMessageRequest, 1));
    const auto ui = vehicle.Last<SUIRequest>(8, eSX_PostUIMessageRequest);
    EXPECT_EQ(ui->m_nValue, 1);
    EXPECT_EQ(ui->m_pData->m_nMessage, 31);
    Status(4, 44); // the implement's reason does not stop the vehicle's pumps
    Status(1, 0);
    f.onButtonNext();
    EXPECT_EQ(f.Step(), 3);
    PumpRecord({2, 0, 0, 0, 0});
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(next->text(), "Wait");
    f.onButtonCancel();
    ASSERT_TRUE(WaitCommands(eSX_CalibrationHydIntGainCommand, 3));
    // The refused press sent no code: the single 4 comes from the press after the reason was
    // cleared, and the 1 from Cancel during the test.
    EXPECT_EQ(PumpCodes(), (std::vector<int>{0, 4, 1}));
    EXPECT_EQ(vehicle.Count(8, eSX_CalibrationHydIntGainCommand, 1), 3u);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(GainFormTest, PumpResultsAppearOnlyWhenATestEnds)
{
    // Each row: a record, then the step it leaves and the right box's bars
    // and texts (the left box shows the left values of the same record).
    const struct
    {
        bool runTestFirst;
        SPumpRecord record;
        int source;
        int step, riseBar, overBar;
        const char* riseText;
        const char* overText;
    } rows[] = {
        {false, {1, 120, 130, 3.5f, 4.5f}, 1, 2, 0, 0, "0 ms", "0.0 %"},       // no test running
        {true, {1, 120, 130, 3.5f, 4.5f}, 1, 3, 0, 0, "0 ms", "0.0 %"},        // the status stays 1
        {false, {2, 120, 130, 3.5f, 4.5f}, 1, 3, 0, 0, "0 ms", "0.0 %"},       // running
        {false, {1, 120, 130, 3.5f, 4.5f}, 4, 3, 0, 0, "0 ms", "0.0 %"},       // another controller
        {false, {1, 87, 130, 3.5f, 4.5f}, 1, 2, 87, 35, "  87 ms", " 3.5 %"},  // the end
        {false, {2, 1, 1, 1, 1}, 1, 2, 87, 35, "  87 ms", " 3.5 %"},           // between tests
        {true, {2, 0, 0, 0, 0}, 1, 3, 87, 35, "  87 ms", " 3.5 %"},
        {false, {1, 900, -3, 25.0f, NAN}, 1, 2, 500, 200, " 900 ms", "25.0 %"}, // bars held in range
    };
    CSteerlineCalHydIntGainDialog& f = Pump(1);
    // Without this report the presses of Next in the rows below would not start a test.
    Status(1, 0);
    f.onButtonNext();
    f.onButtonNext();
    int row = 0;
    for (const auto& r : rows) {
        if (r.runTestFirst)
            f.onButtonNext();
        PumpRecord(r.record, r.source);
        EXPECT_EQ(f.Step(), r.step) << "row " << row;
        EXPECT_EQ(Bar(&f, "progressBarRightRiseTime"), r.riseBar) << "row " << row;
        EXPECT_EQ(Bar(&f, "progressBarRightOvershoot"), r.overBar) << "row " << row;
        EXPECT_EQ(Text(&f, "textLabelRightRiseTime"), r.riseText) << "row " << row;
        EXPECT_EQ(Text(&f, "textLabelRightOvershoot"), r.overText) << "row " << row;
        ++row;
    }
    // The last record gave the left side -3 and NAN. Both bars rest at 0, while the rise time's
    // text keeps the negative number, padded to four places.
    EXPECT_EQ(Bar(&f, "progressBarLeftRiseTime"), 0);
    EXPECT_EQ(Bar(&f, "progressBarLeftOvershoot"), 0);
    EXPECT_EQ(Text(&f, "textLabelLeftRiseTime"), "  -3 ms");
}

TEST_F(GainFormTest, ProgressIsHeldInRangeBeforeAnyConversion)
{
    using D = CCalibrationTestDriver;
    // A total of 0 or less gives 0 instead of a division, and a NaN on either side does the same.
    EXPECT_EQ(D::ProgressPercent(50.0f, 0.0f), 0);
    EXPECT_EQ(D::ProgressPercent(50.0f, -1.0f), 0);
    EXPECT_EQ(D::ProgressPercent(NAN, 100.0f), 0);
    EXPECT_EQ(D::ProgressPercent(1.0f, NAN), 0);
    EXPECT_EQ(D::ProgressPercent(INFINITY, 1.0f), 100);
    EXPECT_EQ(D::ProgressPercent(-5.0f, 100.0f), 0);
    EXPECT_EQ(D::ProgressPercent(97.0f, 100.0f), 97);
    EXPECT_EQ(D::ProgressPercent(97.9f, 100.0f), 97);
    // From 98 % on the bar is shown as full, and below that the fraction is cut off: 97.9 gives
    // 97, so the bar jumps from 97 to 100.
    EXPECT_EQ(D::ProgressPercent(98.0f, 100.0f), 100);
    // Converting a double that does not fit an int is undefined in C++, so the limits must be
    // applied while the value is still a double.
    EXPECT_EQ(D::ClampToInt(1e300, 0, 10), 10);
    EXPECT_EQ(D::ClampToInt(-1e300, -3, 10), -3);
    EXPECT_EQ(D::ClampToInt(7.9, 0, 10), 7);
}

} // namespace
