// The steering gain and pump response time forms opened from the hub, with
// a real steering manager and the scripted controller's gain and pump
// pages: the packets on the wire, a turn and a response test from start to
// results, and the gains the hub writes back to the controller.

#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "ScriptedGainPages.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteerlineCalTestDriver.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

// The test's poll period, so a test takes a few tenths of a second.
constexpr int kFastPollMs = 40;

// Puts the hub, a wired steering manager and the scripted controller on one GUI thread. The
// manager is driven by a timer, so it keeps working while a form is open and its event loop runs.
class GainCalibrationEndToEndTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CNoAutoTracker::Reset();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        ScriptCalibrationController(m_controller, {"5", "9"});
        pages.Install(m_controller);
        // The controller's script and its gain pages are in place before the manager is built and
        // starts talking to it.
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, m_controller);
        // The manager runs its task on the GUI thread, 10 ms of its clock a tick.
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        // A tick is due every millisecond and moves the clock by 10, so the manager's time can
        // pass up to ten times faster than real time.
        m_tasks.start(1);
        ASSERT_TRUE(ProcessUntil([&] { return m_manager->IsReady(); }, 20000)) << m_root.logText();
        hub = std::make_unique<CSteerlineCalibrationDialog>();
        hub->SetController(1);
        // A calibration is not started before the hub has enabled its list.
        ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); }, 10000));
    }
    void TearDown() override
    {
        // The timer's handler dereferences the manager, so it has to stop before the manager is
        // destroyed.
        m_tasks.stop();
        hub.reset();
        m_manager.reset();
        GuiTest::TearDown();
    }
    // The calibration packets of a page the display sent, in order.
    std::vector<Bytes> PagePackets(int page, int command = -1) const
    {
        // Command 0 is a real command, the gain page's poll, so -1 stands for taking them all.
        std::vector<Bytes> out;
        for (const SSentPacket& p : m_controller.Sent())
            if (p.sub() == 0x4A && p.page() == page && (command < 0 || p.command() == command))
                out.push_back(p.bytes);
        return out;
    }
    static QString Text(QWidget* form, const char* name)
    {
        auto* label = form->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    static void Press(QWidget* form, const char* name)
    {
        auto* b = form->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        // click does nothing on a disabled button, so each press here also requires that the form
        // has enabled it.
        b->click();
    }
    static void Enter(CLineEditX* edit, double value)
    {
        edit->SetDouble(value, 2);
        emit edit->ValueChanged();
    }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    // Declared before the manager, which is built with it, and therefore destroyed after it.
    CScriptedSteeringController m_controller;
    CScriptedGainPages pages;
    std::unique_ptr<CWiredManager> m_manager;
    QTimer m_tasks;
    std::unique_ptr<CSteerlineCalibrationDialog> hub;
};

TEST_F(GainCalibrationEndToEndTest, ATurnTestRunsFromTheHubToTheControllerAndTheGainIsWritten)
{
    ASSERT_EQ(hub->ListedProcedures(), (std::vector<int>{5, 9, 21}));
    // The limit is longer than the waits inside the form can take together, 10000 + 10000 + 20000,
    // so a wait that runs out can report first.
    ModalWatchdog watchdog(60000);
    std::vector<int> progress;
    // The steps must be handed over before RunCalibration, which returns only when the form is
    // closed. The cast relies on procedure 5 opening this class, which the check of the opened
    // names confirms.
    CModalRunner runner([&](QDialog* d) {
        auto* f = static_cast<CSteerlineCalPGainDialog*>(d);
        EXPECT_EQ(f->GetController(), 1);
        EXPECT_EQ(f->currentGain(), 25.0f);
        f->Driver().Timer().start(kFastPollMs);
        // Every record writes the slew time text.
        ASSERT_TRUE(ProcessUntil([&] { return !Text(f, "textLabelSlewTimeData").isEmpty(); }, 10000))
            << "the first record";
        for (int i = 0; i < 4; ++i)
            Press(f, "pushButtonNext");
        Enter(f->TestGainEdit(), 0.0); // taken as 30
        // Every value the progress bar takes.
        QObject::connect(f->findChild<QProgressBar*>("progressBarSlewProgress"), &QProgressBar::valueChanged,
                         [&](int p) { progress.push_back(p); });
        // The turn would be refused before the controller's first report, so the press waits for
        // it.
        ASSERT_TRUE(ProcessUntil([] { return CNoAutoTracker::IsKnown(1); }, 10000)) << "the controller's status";
        Press(f, "pushButtonTurnLeft");
        EXPECT_EQ(f->Step(), 5);
        EXPECT_TRUE(ProcessUntil([&] { return f->Step() == 4; }, 20000)) << "the turn never ended";
        EXPECT_EQ(Text(f, "textLabelSlewTimeData"), "1300 ms");
        EXPECT_EQ(Text(f, "textLabelOvershootData"), "3.0 %");
        Press(f, "pushButtonOK");
    });
    hub->RunCalibration(5);
    ASSERT_TRUE(runner.done());
    EXPECT_EQ(runner.opened, std::vector<std::string>{"CSteerlineCalPGainDialog"});
    // The hub writes the gain after the form has closed, so the value is awaited, not read at
    // once.
    ASSERT_TRUE(ProcessUntil([&] { return m_controller.values["pgr"] == "30.00000"; }, 20000))
        << m_controller.values["pgr"] << m_root.logText();
    EXPECT_EQ(m_controller.values["pgl"], "17.75000") << "the rest of the record as read";

    EXPECT_EQ(pages.StatusesOf(CScriptedGainPages::kGainPage), (std::vector<int>{1, 2, 1}));
    // 0 when the turn starts, then a quarter more at each poll until it ends.
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75})) << "the bar was already at 0";
    // Start (code 1), the test gain (8), the left turn (4), the end (2).
    EXPECT_EQ(pages.CodesOf(CScriptedGainPages::kGainPage), (std::vector<int>{2, 9, 5, 3}));
    EXPECT_EQ(pages.TestGain(), 30.0f);
    const std::vector<Bytes> polls = PagePackets(0x0C, 0), statusPolls = PagePackets(0x0C, 8);
    ASSERT_FALSE(polls.empty());
    ASSERT_FALSE(statusPolls.empty());
    EXPECT_EQ(polls.front(), (Bytes{0x10, 0xBE, 0x4A, 0x0C, 0x00, 0x03, 0x00, 0x59, 0x10, 0x03}));
    EXPECT_EQ(statusPolls.front(), (Bytes{0x10, 0xBE, 0x4A, 0x0C, 0x08, 0x03, 0x00, 0x61, 0x10, 0x03}));
    // The entered 0 goes out as 30, whose float bytes are 41 F0 00 00, high byte first. Comparing
    // the whole list also shows that the gain was sent once.
    EXPECT_EQ(PagePackets(0x0C, 9),
              (std::vector<Bytes>{{0x10, 0xBE, 0x4A, 0x0C, 0x09, 0x41, 0xF0, 0x00, 0x00, 0x07, 0x01, 0x97, 0x10, 0x03}}));
    EXPECT_EQ(PagePackets(0x0C, 5), (std::vector<Bytes>{{0x10, 0xBE, 0x4A, 0x0C, 0x05, 0x03, 0x00, 0x5E, 0x10, 0x03}}));
}

TEST_F(GainCalibrationEndToEndTest, APumpResponseTestRunsFromTheHubAndBothGainsAreWritten)
{
    ModalWatchdog watchdog(60000);
    CModalRunner runner([&](QDialog* d) {
        auto* f = static_cast<CSteerlineCalHydIntGainDialog*>(d);
        EXPECT_EQ(f->GetController(), 1) << "the hub hands its controller over";
        EXPECT_EQ(f->rightGain(), 4.0f) << "a controller without pump gains";
        f->Driver().Timer().start(kFastPollMs);
        Press(f, "pushButtonNext");
        // The screen changes only with the next record, so the test waits for each step to show
        // before it presses on.
        ASSERT_TRUE(ProcessUntil([&] { return Text(f, "textLabelInstructions").startsWith("Caution"); }, 10000));
        Press(f, "pushButtonNext");
        ASSERT_TRUE(ProcessUntil([&] { return f->findChild<QPushButton*>("pushButtonOK")->isEnabled(); }, 10000));
        // Only the left gain is entered, yet the packet checked below carries both: 4.0 as 40 80
        // 00 00 for the right, then 5.0 as 40 A0 00 00.
        Enter(f->LeftGainEdit(), 5.0);
        ASSERT_TRUE(ProcessUntil([] { return CNoAutoTracker::IsKnown(1); }, 10000)) << "the controller's status";
        Press(f, "pushButtonNext"); // the response test
        EXPECT_EQ(f->Step(), 3);
        // Step 2 comes back when the polled status changes from 2 to 1, and the results are
        // written with that same record.
        EXPECT_TRUE(ProcessUntil([&] { return f->Step() == 2; }, 20000)) << "the test never ended";
        EXPECT_EQ(Text(f, "textLabelRightRiseTime"), " 120 ms");
        EXPECT_EQ(Text(f, "textLabelLeftRiseTime"), " 125 ms");
        EXPECT_EQ(Text(f, "textLabelRightOvershoot"), " 1.0 %");
        Press(f, "pushButtonOK");
    });
    hub->RunCalibration(9);
    ASSERT_TRUE(runner.done());
    // Both gains are awaited in one condition, so the order in which they reach the controller
    // does not matter.
    ASSERT_TRUE(ProcessUntil(
        [&] { return m_controller.values["igr"] == "4.00000" && m_controller.values["igl"] == "5.00000"; }, 20000))
        << m_controller.values["igr"] << " " << m_controller.values["igl"] << m_root.logText();

    EXPECT_EQ(pages.StatusesOf(CScriptedGainPages::kPumpPage), (std::vector<int>{1, 2, 1}));
    // Start (0), the gains (2), the test (4), the end (1).
    EXPECT_EQ(pages.CodesOf(CScriptedGainPages::kPumpPage), (std::vector<int>{0, 2, 4, 1}));
    EXPECT_EQ(PagePackets(0x07, 2), (std::vector<Bytes>{{0x10, 0xBE, 0x4A, 0x07, 0x02, 0x40, 0x80, 0x00, 0x00, 0x40, 0xA0,
                                                         0x00, 0x00, 0x0B, 0x01, 0xFE, 0x10, 0x03}}));
    const std::vector<Bytes> polls = PagePackets(0x07, 5);
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front(), (Bytes{0x10, 0xBE, 0x4A, 0x07, 0x05, 0x03, 0x00, 0x59, 0x10, 0x03}));
}

} // namespace
