// The wizards of the calibrations that run inside the controller, opened
// from the hub and talking through a real steering manager to the scripted
// controller, whose calibration pages and parameters play the controller's
// side: points accepted or refused, sweeps with their counts and errors,
// bias states, the implement sensor's result and the interface status.

#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "ScriptedSensorWizardPages.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"
#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"
#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

// Tests of modal calibration forms, each run as a script against a controller whose parameters and
// pages the test changes while the form is open. The fixture holds the shared state: Open builds
// the manager and then the hub, and a timer on the GUI thread keeps the manager working while the
// test waits. Run lets the hub open one form and plays the script inside it, so Open has to come
// first. What the forms send is checked in two places, as parameter texts and page packets at the
// scripted controller and as messages on the bus. A test that opens twice calls Close in between.
class RunWizardEndToEndTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The tracker's state is static and outlives a test, so it is cleared both here and in
        // TearDown. What a test finds known was then learned in its own run.
        CNoAutoTracker::Reset();
        bus.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        // The timer's handler dereferences the manager, so it stops before the manager goes.
        m_tasks.stop();
        // The hub goes before the manager. Left to the members' destructors the order would be the
        // reverse, as the manager is declared after the hub.
        hub.reset();
        m_manager.reset();
        CNoAutoTracker::Reset();
        GuiTest::TearDown();
    }
    // The vehicle's manager on the GUI thread, 10 ms of its clock a tick,
    // and the hub of its controller with these procedures on offer.
    void Open(const std::vector<std::string>& screens, const char* platformType = nullptr)
    {
        ScriptCalibrationController(controller, screens);
        // Set after the scripting call, so that this type stands whatever that call wrote, and
        // before the manager exists, so that its first reading finds it.
        if (platformType)
            controller.values["vti"] = platformType;
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, controller);
        // One tick moves the clock, takes in what has arrived and then lets the manager act on it.
        // The timer fires at most once a millisecond, so 500 ms of the manager's clock take 50
        // ticks and can pass in about 50 ms.
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        m_tasks.start(1);
        ASSERT_TRUE(ProcessUntil([&] { return m_manager->IsReady(); }, 20000)) << m_root.logText();
        hub = std::make_unique<CSteerlineCalibrationDialog>();
        hub->SetController(1);
        // The list becomes enabled only some time after the controller is set, so callers get a
        // hub that is ready to run a procedure.
        ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); }, 10000));
    }
    // Runs the procedure's form with the script, which ends it.
    template <class Form>
    void Run(int procedure, const std::function<void(Form&)>& script)
    {
        ModalWatchdog watchdog(60000);
        bool ran = false;
        // Installed before RunCalibration, because the script has to run while that call is still
        // busy with the form.
        CModalRunner runner([&](QDialog* d) {
            auto* form = qobject_cast<Form*>(d);
            ASSERT_NE(form, nullptr) << d->metaObject()->className();
            // Stays false when no form opens or the form has another type. Without the check after
            // RunCalibration, a script that was not run would pass unnoticed.
            ran = true;
            script(*form);
            // A failed ASSERT in a script leaves the script only, not the test. Rejecting a form
            // that is still open lets RunCalibration return instead of waiting for the watchdog.
            if (form->isVisible())
                form->reject();
        });
        hub->RunCalibration(procedure);
        EXPECT_TRUE(ran);
    }
    void Close()
    {
        m_tasks.stop();
        // Open connects the handler anew. With the old connection left in place, a second Open
        // would run it twice a tick and move the clock by 20 ms instead of 10.
        QObject::disconnect(&m_tasks, nullptr, nullptr, nullptr);
        hub.reset();
        m_manager.reset();
    }
    std::size_t TAP(const std::string& text) const { return controller.CountTAP(text); }
    bool WaitTAP(const std::string& text, std::size_t n = 1, int ms = 10000)
    {
        // The count n is the total since the controller was created, not the number of new texts.
        // To wait for a repeat, pass the number already seen plus one.
        const bool ok = ProcessUntil([&] { return TAP(text) >= n; }, ms);
        EXPECT_TRUE(ok) << text << " x" << n;
        return ok;
    }
    static QString Text(QWidget* form, const char* name)
    {
        // Buttons are looked up first, then labels. The name has to belong to one of the two,
        // since the label is used without a null check.
        if (auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name)))
            return button->text();
        return form->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    static void Press(QWidget* form, const char* name)
    {
        form->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    // Every command the forms sent, whatever its controller.
    CSteeringResponder bus{9};
    CScriptedSteeringController controller;
    std::unique_ptr<CSteerlineCalibrationDialog> hub;

private:
    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    // Declared after the port and the controller it is built on, so they outlive it even when only
    // the destructors run.
    std::unique_ptr<CWiredManager> m_manager;
    QTimer m_tasks;
};

// Copies the matching packets in the order they were sent, so an index into the result is a
// position in that sequence.
std::vector<Bytes> PagePackets(const CScriptedSteeringController& c, int page, int command)
{
    std::vector<Bytes> out;
    for (const SSentPacket& p : c.Sent())
        if (p.sub() == 0x4A && p.page() == page && p.command() == command)
            out.push_back(p.bytes);
    return out;
}

TEST_F(RunWizardEndToEndTest, SteeringAngleSensorTakesItsPointsFromTheController)
{
    auto page = AddPage<SSteeringAnglePage>(controller);
    page->refusals = 0;
    Open({"3"});
    Run<CSteerlineCalSteeringAngleSensorDialog>(3, [&](CSteerlineCalSteeringAngleSensorDialog& f) {
        ASSERT_TRUE(ProcessUntil([&] { return Text(&f, "textLabelAngleRaw") == "2.50"; }, 10000));
        EXPECT_EQ(Text(&f, "textLabelAngleScaled"), "-1.5");
        Press(&f, "pushButtonNext");
        Press(&f, "pushButtonNext");
        Press(&f, "pushButtonNext");
        // The step is waited for rather than read at once, as the form moves on only with the
        // controller's answer.
        ASSERT_TRUE(ProcessUntil([&] { return f.Step() == 3; }, 10000));
        // Set only now, so that the presses before it are not refused. The one refusal is used up
        // by the next press, and the press after it succeeds with no change here.
        page->refusals = 1;
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(ProcessUntil([&] { return f.findChild<QLabel*>("textLabelWarning")->isVisible(); }, 10000));
        EXPECT_EQ(f.Step(), 3);
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(ProcessUntil([&] { return f.Step() == 4; }, 10000));
        EXPECT_FALSE(f.findChild<QLabel*>("textLabelWarning")->isVisible());
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(ProcessUntil([&] { return f.Step() == 6; }, 10000));
        EXPECT_EQ(Text(&f, "pushButtonNext"), "Restart");
        EXPECT_TRUE(ProcessUntil([&] { return Text(&f, "textLabelAngleScaled") == "0.3"; }, 10000));
        Press(&f, "pushButtonNext");
        EXPECT_EQ(f.Step(), 1);
        Press(&f, "pushButtonOK");
    });
    // The code 1 appears twice because the refused point is sent again. The other codes appear
    // once.
    EXPECT_EQ(page->codes, (std::vector<int>{0, 1, 1, 2, 3}));
    const std::vector<Bytes> points = PagePackets(controller, 0x0B, 0x01);
    // Guards the index below, which takes the second packet.
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points[1], (Bytes{0x10, 0xBE, 0x4A, 0x0B, 0x01, 0x01, 0x04, 0x00, 0x5B, 0x10, 0x03}));
    // Closing asks for the safety configuration again.
    const std::size_t before = TAP("oss");
    // Compared with a count taken just before, since opening the hub may already have asked and a
    // fixed number would then be met too early.
    EXPECT_TRUE(ProcessUntil([&] { return TAP("oss") > before; }, 10000));
    // The value 1 is the controller that Open gave the hub.
    for (const auto& c : bus.Commands(kSteeringCommandMessage, eSX_CalibrationSteeringAngleCommand))
        EXPECT_EQ(c.value, 1);
}

// The sweep the form has asked for runs, then finishes with these values.
void FinishSweep(CScriptedSteeringController& c, float right, float left, int count)
{
    // One read of the sweep running first, as a real sweep takes seconds.
    c.sequences["DZSwpCmd"] = {"3"};
    c.values["DZSwpCmd"] = "7";
    // std::to_string writes six decimals, so 1.75 becomes "1.750000". The hub writes its results
    // with five, "1.75000", which is the form the tests compare with.
    c.values["DZSwpDZr"] = std::to_string(right);
    c.values["DZSwpDZl"] = std::to_string(left);
    c.values["DZSwpNumFineLeft"] = std::to_string(count);
    c.values["DZSwpPercComplete"] = "100.0";
}

TEST_F(RunWizardEndToEndTest, AutomatedDeadzoneFollowsTheControllersSweepsAndTheHubWritesTheResult)
{
    controller.values["DZSwpCmd"] = "0";
    controller.values["DZSwpErr"] = "\"\"";
    Open({"16"});
    bus.AnswerBox(111, 1);
    // SetUp cleared the tracker, so this waits until the state of controller 1 has been learned
    // again before the form opens.
    ASSERT_TRUE(ProcessUntil([] { return CNoAutoTracker::IsKnown(1); }, 10000));
    Run<CSteerlineCalAutoDeadzoneDialog>(16, [&](CSteerlineCalAutoDeadzoneDialog& f) {
        auto waitStep = [&](int step) {
            const bool ok = ProcessUntil([&] { return f.Step() == step; }, 10000);
            EXPECT_TRUE(ok) << "step " << step << ", at " << f.Step();
            return ok;
        };
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(WaitTAP("DZSwpCmd: 1"));
        Press(&f, "pushButtonNext");
        Press(&f, "pushButtonNext");
        ASSERT_EQ(f.Step(), 3);
        // A failed right coarse sweep, asked again, then finished.
        Press(&f, "pushButtonNext");
        // The command is awaited before its outcome is scripted. An outcome set earlier would be
        // read as the state of whatever ran before it.
        ASSERT_TRUE(WaitTAP("DZSwpCmd: 3"));
        controller.values["DZSwpCmd"] = "8";
        // The quotes are part of the controller's answer. The form shows the text without them, as
        // the comparison below expects.
        controller.values["DZSwpErr"] = "\"Wheel speed too low\"";
        ASSERT_TRUE(waitStep(3));
        ASSERT_TRUE(ProcessUntil([&] { return Text(&f, "textLabelError") == "Wheel speed too low"; }, 10000));
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(WaitTAP("DZSwpCmd: 3", 2));
        controller.values["DZSwpCmd"] = "2";
        controller.values["DZSwpPercComplete"] = "99.9";
        ASSERT_TRUE(waitStep(4));
        FinishSweep(controller, 1.0f, 2.0f, 0);
        ASSERT_TRUE(waitStep(5));
        Press(&f, "pushButtonNext");
        // The third in all: the failed sweep, its repeat and this one, started from step 5.
        ASSERT_TRUE(WaitTAP("DZSwpCmd: 3", 3));
        FinishSweep(controller, 1.25f, 2.25f, 0);
        ASSERT_TRUE(waitStep(7));
        Press(&f, "pushButtonNext");
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(WaitTAP("DZSwpCmd: 4"));
        FinishSweep(controller, 1.5f, 2.5f, 0);
        ASSERT_TRUE(waitStep(10));
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(WaitTAP("DZSwpCmd: 4", 2));
        // Each finished sweep reports its own pair, from 1.0 and 2.0 up to 1.75 and 2.75, so the
        // values written at the end show that the last sweep was used. It is also the only one
        // with a count of 1, and here the form goes to step 8, where OK is enabled.
        FinishSweep(controller, 1.75f, 2.75f, 1);
        ASSERT_TRUE(waitStep(8));
        EXPECT_TRUE(f.findChild<QPushButton*>("pushButtonOK")->isEnabled());
        Press(&f, "pushButtonOK");
    });
    EXPECT_TRUE(WaitTAP("DZSwpCmd: 2"));
    EXPECT_TRUE(ProcessUntil([&] { return controller.values["dzr"] == "1.75000"; }, 10000));
    EXPECT_EQ(controller.values["dzl"], "2.75000");
    EXPECT_TRUE(ProcessUntil(
        [&] {
            // A local copy, so that begin and end belong to the same list.
            const auto boxes = bus.Boxes();
            return std::any_of(boxes.begin(), boxes.end(), [](const auto& b) { return b->m_nRequestId == 111; });
        },
        10000))
        << "the report question";
}

TEST_F(RunWizardEndToEndTest, OnPlatformTypes2And7TheDeadzonesGoToTheKneeParameters)
{
    for (const char* type : {"2", "7"}) {
        SCOPED_TRACE(type);
        // Set again on each pass, because the pass before left 1.25000 and 2.50000 here and the
        // wait for the result would then be met at once.
        controller.values["dk0"] = "3.5";
        controller.values["dk1"] = "4.5";
        Open({"16"}, type);
        bus.AnswerBox(111, 1);
        // Shows that the hub has read dk1 before the form opens. Comparing floats exactly works
        // because 4.5 has an exact binary value.
        ASSERT_TRUE(ProcessUntil([&] { return hub->CalibrationConfiguration().m_Deadzone1 == 4.5f; }, 10000));
        Run<CSteerlineCalAutoDeadzoneDialog>(16, [&](CSteerlineCalAutoDeadzoneDialog& f) {
            // No sweep of this run has completed: the values handed in go
            // back, here the driver's own.
            f.setDeadzones(1.25f, 2.5f);
            f.onButtonOK();
        });
        EXPECT_TRUE(ProcessUntil([&] { return controller.values["dk0"] == "1.25000"; }, 10000));
        EXPECT_EQ(controller.values["dk1"], "2.50000");
        // The other parameter stays untouched. The count covers the controller's whole life, so
        // the second pass checks the first one again.
        EXPECT_EQ(controller.CountTAP("dzr: 1.25000"), 0u);
        Close();
    }
}

TEST_F(RunWizardEndToEndTest, ImplementSteeringSensorShowsTheControllersErrorThenItsSuccess)
{
    controller.values["ROCalState"] = "0";
    Open({"19"});
    Run<CSteerlineCalImplSteeringAngleSensorDialog>(19, [&](CSteerlineCalImplSteeringAngleSensorDialog& f) {
        ASSERT_TRUE(WaitTAP("ISSteeringSensorCalCmd: 1"));
        Press(&f, "pushButtonStart");
        ASSERT_TRUE(WaitTAP("ISSteeringSensorCalCmd: 3"));
        // The text is in place before the state that sends the form to step 3, where it is shown.
        controller.values["ISSteeringSensorCalErr"] = "\"Coulter sensor range too small\"";
        controller.values["ROCalState"] = "5";
        ASSERT_TRUE(ProcessUntil([&] { return f.Step() == 3; }, 10000));
        EXPECT_EQ(Text(&f, "textLabelError"), "Coulter sensor range too small");
        EXPECT_EQ(Text(&f, "textLabelInstructions"), "Calibration Error");
        Press(&f, "pushButtonStart");
        ASSERT_TRUE(WaitTAP("ISSteeringSensorCalCmd: 3", 2));
        // State 4 leads to step 2 and state 5 to step 3, so the step numbers do not follow the
        // order of the states. The old error text is still on the controller and must not keep the
        // form from showing success.
        controller.values["ROCalState"] = "4";
        ASSERT_TRUE(ProcessUntil([&] { return f.Step() == 2; }, 10000));
        EXPECT_EQ(Text(&f, "textLabelInstructions"), "Calibration Complete");
        Press(&f, "pushButtonCancel");
    });
    EXPECT_TRUE(WaitTAP("ISSteeringSensorCalCmd: 2"));
    // Has to hold before the next line, as back() on an empty list is undefined.
    ASSERT_TRUE(ProcessUntil([&] { return bus.Count(kSteeringCommandMessage, eSX_ReadSafetyConfigurationInfo) > 0; }));
    EXPECT_EQ(bus.Commands(kSteeringCommandMessage, eSX_ReadSafetyConfigurationInfo).back().value, 0);
}

TEST_F(RunWizardEndToEndTest, ManualOverrideBiasRunsOnTheHubsControllerOnly)
{
    auto page = AddPage<SBiasPage>(controller);
    Open({"11"});
    Run<CSteerlineCalELCManualOverrideDialog>(11, [&](CSteerlineCalELCManualOverrideDialog& f) {
        ASSERT_TRUE(ProcessUntil([&] { return f.findChild<QLineEdit*>("lineEditCurrentBias")->text() == "0.50"; },
                                 10000));
        Press(&f, "pushButtonNext");
        Press(&f, "pushButtonNext");
        ASSERT_TRUE(ProcessUntil([&] { return f.Step() == 4; }, 10000));
        EXPECT_EQ(f.findChild<QLineEdit*>("lineEditNewBias")->text(), "0.75");
        EXPECT_EQ(Text(&f, "pushButtonNext"), "Restart");
        Press(&f, "pushButtonOK");
    });
    // The form has already closed here, and its last command may still be on the way. Waiting for
    // four makes the comparison of the whole sequence meaningful.
    EXPECT_TRUE(ProcessUntil([&] { return page->commands.size() >= 4; }, 10000));
    EXPECT_EQ(page->commands, (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(page->current, 0.75f) << "the new bias kept";
    for (const auto& c : bus.Commands(kSteeringCommandMessage, eSX_CalibrationELCManualOverrideCommand))
        EXPECT_EQ(c.value, 1) << "the hub's controller, not any";
}

TEST_F(RunWizardEndToEndTest, SteeringInterfaceFollowsTheControllersStatusUntilItEnds)
{
    controller.values["JD30TCalStatus"] = "0";
    controller.values["JD30TCalStatusStr"] = "\"Idle\"";
    Open({"22"});
    Run<cSteerlineCalJDxx30TInterfaceDialog>(22, [&](cSteerlineCalJDxx30TInterfaceDialog& f) {
        // The opening request's answer reports no run: stopped once.
        ASSERT_TRUE(WaitTAP("JD30TCalCmd: 0"));
        EXPECT_TRUE(ProcessUntil([&] { return Text(&f, "textLabelInstructions") == "Idle"; }, 10000));
        Press(&f, "pushButtonBeginCancel");
        ASSERT_TRUE(WaitTAP("JD30TCalCmd: 1"));
        controller.values["JD30TCalStatus"] = "1";
        controller.values["JD30TCalStatusStr"] = "\"Turn the wheel left\"";
        ASSERT_TRUE(
            ProcessUntil([&] { return Text(&f, "textLabelInstructions") == "Turn the wheel left"; }, 10000));
        EXPECT_EQ(Text(&f, "pushButtonBeginCancel"), "Cancel");
        controller.values["JD30TCalStatus"] = "2";
        controller.values["JD30TCalStatusStr"] = "\"Calibration passed\"";
        ASSERT_TRUE(ProcessUntil([&] { return !f.IsRunning(); }, 10000));
        EXPECT_EQ(Text(&f, "textLabelInstructions"), "Calibration passed");
        EXPECT_EQ(Text(&f, "pushButtonBeginCancel"), "Begin");
        // The stop command is counted through the whole run: once on opening, a second time when
        // status 2 ends the calibration, and a third time after the form closes.
        ASSERT_TRUE(WaitTAP("JD30TCalCmd: 0", 2));
        Press(&f, "pushButtonOK");
    });
    EXPECT_TRUE(WaitTAP("JD30TCalCmd: 0", 3)) << "closing stops the calibration";
}

} // namespace
