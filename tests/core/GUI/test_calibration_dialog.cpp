// The calibration forms' step flow: arming, the start time-out, running to
// completion, faults, the master switch's cancel, and the state texts.
#include "plugins/PDControl/BaseCalibrationDialog.h"
#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoEvents.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

class RecordingCalibration : public CBaseCalibrationDialog
{
public:
    RecordingCalibration()
    {
        SetClock([this] { return now; });
    }
    void ShowStatus(const QString& text) override { statuses << text; }
    void StopCalibration() override { ++stops; }
    QStringList statuses;
    int stops = 0;
    qint64 now = 5000;
};

CChannelDetailsEvent StateEvent(int channel, int state)
{
    return CChannelDetailsEvent(channel, state, 0.0, 0.0, 0.0, 0, 0.0, 0.0, 0.0, 0.0);
}

CChannelStatusEvent StatusEvent(int channel, int word)
{
    return CChannelStatusEvent(channel, word, 0.0, 0.0, 0.0, 0.0, 0.0, 0);
}

class CalibrationTest : public GuiTest
{
public:
    void SetUp() override
    {
        GuiTest::SetUp();
        dialog = std::make_unique<RecordingCalibration>();
        dialog->SetChannel(2);
    }
    void State(int state, int channel = 2)
    {
        CChannelDetailsEvent event = StateEvent(channel, state);
        ASSERT_TRUE(dialog->HandleEvent(&event));
    }
    void Switch(bool on)
    {
        CMasterSwitchEvent event(true, on);
        ASSERT_TRUE(dialog->HandleEvent(&event));
    }
    void Status(int word, int channel = 2)
    {
        CChannelStatusEvent event = StatusEvent(channel, word);
        ASSERT_TRUE(dialog->HandleEvent(&event));
    }
    bool Idle() const { return !dialog->IsRunning() && !dialog->IsWaitingForStart(); }

    LoggedTempRoot root;
    std::unique_ptr<RecordingCalibration> dialog;
};

TEST_F(CalibrationTest, StartTimeOutIsJudgedWhenAWaitingStateArrives)
{
    dialog->StartCalibration();
    // Within the second a "Press Start" (or "Complete") is the master not
    // having begun yet.
    for (int state : {0, 22}) {
        dialog->now += 500;
        State(state);
        EXPECT_TRUE(dialog->IsWaitingForStart()) << state;
        EXPECT_TRUE(dialog->statuses.isEmpty()) << state;
    }
    dialog->now += 1;
    State(0);
    EXPECT_EQ(dialog->statuses, QStringList{"Calibration failed"});
    EXPECT_EQ(dialog->stops, 1);
    EXPECT_TRUE(Idle());
    EXPECT_NE(root.logText().find("Base Calibration dialog: Timed out waiting for start"), std::string::npos);
}

TEST_F(CalibrationTest, WorkingStateStartsAndPressStartCompletes)
{
    dialog->StartCalibration();
    State(6);
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_FALSE(dialog->IsWaitingForStart());
    // The step that started it is not shown; the next ones are.
    EXPECT_TRUE(dialog->statuses.isEmpty());
    State(7);
    State(0);
    EXPECT_EQ(dialog->statuses, (QStringList{"Gross Gain Step 2", "Calibration complete"}));
    EXPECT_TRUE(Idle());
    const std::string log = root.logText();
    const size_t started = log.find("Base Calibration dialog: Started running");
    const size_t means = log.find("Base Calibration dialog: Press Start means Completed");
    const size_t completed = log.find("Base Calibration dialog: Completed");
    ASSERT_NE(started, std::string::npos);
    ASSERT_NE(means, std::string::npos);
    ASSERT_NE(completed, std::string::npos);
    EXPECT_LT(started, means);
    EXPECT_LT(means, completed);
}

TEST_F(CalibrationTest, EveryOutcomeLeavesTheFormIdle)
{
    // After a fault or a cancel the master's later states must neither be
    // shown nor taken for a completion.
    struct Case
    {
        const char* name;
        std::function<void(CalibrationTest&)> end;
        const char* status;
    };
    const Case cases[] = {
        {"fault", [](CalibrationTest& t) { t.Status(1 << 20); }, "Calibration failed"},
        {"cancel", [](CalibrationTest& t) { t.Switch(true); t.Switch(false); }, "Calibration cancelled"},
        {"complete", [](CalibrationTest& t) { t.State(22); }, "Calibration complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<RecordingCalibration>();
        dialog->SetChannel(2);
        dialog->StartCalibration();
        State(6);
        ASSERT_TRUE(dialog->IsRunning());
        c.end(*this);
        EXPECT_EQ(dialog->statuses, QStringList{c.status});
        EXPECT_TRUE(Idle());
        State(9);
        State(22);
        State(0);
        EXPECT_EQ(dialog->statuses, QStringList{c.status});
    }
}

TEST_F(CalibrationTest, StatusFaultFailsEvenWhenIdle)
{
    // Bits 20 and 21 read as one number: only the value 1 is a fault.
    struct Case
    {
        int word;
        int channel;
        bool fails;
    };
    const Case cases[] = {
        {1 << 20, 2, true},  {(1 << 20) | 0xFFFF, 2, true}, {2 << 20, 2, false},
        {3 << 20, 2, false}, {1 << 22, 2, false},           {1 << 20, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " channel " << c.channel);
        dialog->statuses.clear();
        Status(c.word, c.channel);
        EXPECT_EQ(dialog->statuses.size(), c.fails ? 1 : 0);
    }
}

TEST_F(CalibrationTest, SwitchCancelsOnlyARunningCalibrationItSawOn)
{
    dialog->StartCalibration();
    State(6);
    // Off without having been on: nothing.
    Switch(false);
    EXPECT_TRUE(dialog->IsRunning());
    // On while waiting, then running, then off: cancel.
    Switch(true);
    Switch(true);
    EXPECT_TRUE(dialog->statuses.isEmpty());
    Switch(false);
    EXPECT_EQ(dialog->statuses, QStringList{"Calibration cancelled"});

    // Seen on, but off again before the run started: no cancel.
    dialog->statuses.clear();
    dialog->StartCalibration();
    Switch(true);
    Switch(false);
    State(6);
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_TRUE(dialog->statuses.isEmpty());
}

TEST_F(CalibrationTest, OtherChannelsAndNoChannelChangeNothing)
{
    dialog->StartCalibration();
    State(6, 3);
    EXPECT_TRUE(dialog->IsWaitingForStart());
    dialog->SetChannel(-1);
    State(6, -1);
    EXPECT_TRUE(dialog->IsWaitingForStart());
    EXPECT_FALSE(dialog->IsRunning());
    // Events of other kinds are left to the form.
    QEvent other(QEvent::User);
    EXPECT_FALSE(dialog->HandleEvent(&other));
}

TEST_F(CalibrationTest, StateTexts)
{
    struct Case
    {
        int state;
        const char* text;
    };
    const Case cases[] = {
        {0, "Press Start"},        {5, "Turn On Channel"},         {12, "Pulse/Max PWM Step 7"},
        {19, "Time Behavior Step 14"}, {21, "Running"},            {26, "Implement should be down"},
        {27, "Calibration State : 27"}, {-1, "Calibration State : -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog->GetStateText(c.state), QString(c.text)) << c.state;
    TaggingTranslator tagging;
    EXPECT_EQ(dialog->GetStateText(3), Tagged("Turn Off Master Switch"));
}

TEST_F(CalibrationTest, EventsPostedToTheFormAreHandled)
{
    dialog->StartCalibration();
    QCoreApplication::postEvent(dialog.get(), new CChannelDetailsEvent(StateEvent(2, 6)));
    EXPECT_TRUE(ProcessUntil([&] { return dialog->IsRunning(); }, ScaledTimeoutMs(2000)));
}

TEST_F(CalibrationTest, FillDiskFormWithoutAManagerStaysReadyAndTakesNoEvents)
{
    // No product-control manager runs: the form is set up but never shown,
    // Start sends nothing, and the master's events change nothing.
    CFillDiskDialog form(nullptr, "fillDisk");
    form.SetChannel(1);
    EXPECT_FALSE(form.IsReady());
    form.onStartStopClick();
    EXPECT_EQ(form.State(), CFillDiskDialog::eStateReady);
    CChannelDetailsEvent step = StateEvent(1, 22);
    form.HandleEvent(&step);
    CChannelStatusEvent fault = StatusEvent(1, 1 << 20);
    form.HandleEvent(&fault);
    auto* status = form.findChild<QLabel*>("statusLabel");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Ready");
    EXPECT_EQ(form.findChild<QPushButton*>("startStopButton")->text(), "Start");
}

} // namespace
