// The pump knees, valve steering and track steering calibrations from the
// hub through a real steering manager to the scripted controller, whose
// calibration pages run a small vehicle model and report back the centre
// voltage they were sent: the packets on the wire, the steps the
// controller's answers move, and what the hub writes after OK.

#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "ScriptedTurnRatePages.h"
#include "SteeringTestSupport.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteeringNoAutoTracker.h"
#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"
#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include <QListWidget>
#include <QSlider>
#include <QTimer>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

class TurnCalibrationEndToEndTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        CNoAutoTracker::Reset();
    }
    void TearDown() override
    {
        m_tasks.stop();
        hub.reset();
        m_manager.reset();
        GuiTest::TearDown();
    }
    // The manager runs its task on the GUI thread, 10 ms of its clock a
    // tick; the hub opens on it with its list enabled.
    void Open(const std::string& procedure)
    {
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, controller);
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        m_tasks.start(1);
        ASSERT_TRUE(ProcessUntil([&] { return m_manager->IsReady(); }, 20000)) << m_root.logText();
        hub = std::make_unique<CSteerlineCalibrationDialog>();
        hub->SetController(eSteeringPurposeVehicle);
        ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); }, 10000));
        EXPECT_EQ(hub->ListedProcedures().front(), std::stoi(procedure));
    }
    // A packet the display sent, byte for byte.
    bool Sent(const Bytes& wanted) const
    {
        for (const SSentPacket& p : controller.Sent())
            if (p.bytes == wanted)
                return true;
        return false;
    }
    // Runs the procedure from the hub; `drive` operates the form and ends
    // it. False when a wait in it ran out.
    template <class Form> void Run(int procedure, const std::function<bool(Form&)>& drive)
    {
        ModalWatchdog watchdog(60000);
        bool driven = false;
        CModalRunner runner([&](QDialog* d) {
            driven = drive(*static_cast<Form*>(d));
            if (d->isVisible())
                d->reject();
        });
        hub->RunCalibration(procedure);
        ASSERT_EQ(runner.opened.size(), 1u);
        EXPECT_TRUE(driven) << m_root.logText();
    }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    CScriptedSteeringController controller;
    std::unique_ptr<CWiredManager> m_manager;
    QTimer m_tasks;
    std::unique_ptr<CSteerlineCalibrationDialog> hub;
};

TEST_F(TurnCalibrationEndToEndTest, ValveSteeringSendsTheOperatorsCentreOnceAndTheEchoDoesNotMoveIt)
{
    ScriptCalibrationController(controller, {"12"});
    CScriptedSteeringPage page(2.5f);
    page.pollsPerPhase = 1;
    page.Install(controller);
    Open("12");
    std::size_t pollsAfterMove = 0;
    Run<CSteerlineCalJDSteeringDialog>(12, [&](CSteerlineCalJDSteeringDialog& f) {
        auto* slider = f.findChild<QSlider*>("sliderCenterVoltage");
        if (!ProcessUntil([&] { return slider->value() == 250; }, 10000))
            return false;
        f.onButtonNext();
        if (!ProcessUntil([&] { return f.Step() == 2; }, 10000))
            return false;
        for (int i = 0; i < 5; ++i)
            f.onButtonNext();
        if (f.Step() != 7 || !ProcessUntil([&] { return CNoAutoTracker::IsKnown(1); }, 10000))
            return false;
        slider->setValue(255);
        // The echo of 2.45 comes back for several polls: the slider stays.
        pollsAfterMove = page.Polls();
        if (!ProcessUntil([&] { return page.Polls() >= pollsAfterMove + 4; }, 20000) || slider->value() != 255)
            return false;
        f.onButtonTurnRight();
        if (!ProcessUntil([&] { return f.Step() == 7; }, 10000))
            return false;
        f.onButtonOK();
        return true;
    });
    const std::vector<int> codes{0, 7, 8, 2, 4, 3, 1};
    ProcessUntil([&] { return page.CommandCodes().size() >= codes.size(); }, 10000);
    EXPECT_EQ(page.CommandCodes(), codes);
    EXPECT_EQ(page.Centre(), 2.45f);
    EXPECT_TRUE(Sent({0x10, 0xBE, 0x4A, 0x06, 0x02, 0x40, 0x1C, 0xCC, 0xCD, 0x07, 0x02, 0x4E, 0x10, 0x03}))
        << "the centre 2.45 as command 2 of page 6";
    EXPECT_EQ(controller.CountTAP("dzr: 3.50000"), 0u) << "the valve calibration writes no configuration";
}

TEST_F(TurnCalibrationEndToEndTest, KneesGoOutLeftFirstOnlyWhenMovedAndTheHubWritesTheKneesTried)
{
    ScriptCalibrationController(controller, {"8"});
    controller.values["dzr"] = "40.0";
    controller.values["dzl"] = "25.0";
    CScriptedKneesPage page;
    page.pollsPerPhase = 1;
    page.Install(controller);
    Open("8");
    Run<CSteerlineCalHydPumpKneesDialog>(8, [&](CSteerlineCalHydPumpKneesDialog& f) {
        if (!ProcessUntil([&] { return page.Polls() >= 1; }, 10000) || !page.Commands().empty())
            return false;
        f.onButtonNext();
        f.onButtonNext();
        if (!ProcessUntil([&] { return f.Step() == 3; }, 10000))
            return false;
        f.onButtonNext();
        f.findChild<QSlider*>("sliderRightPumpKnee")->setValue(60);
        if (!ProcessUntil([&] { return CNoAutoTracker::IsKnown(0); }, 10000))
            return false;
        // The form shows the turn at once; its end is a change of the
        // controller's status, so the form must have polled the running
        // turn (two polls after the press: the first one's answer is in).
        const std::size_t pollsBefore = page.Polls();
        f.onButtonTurnRight();
        if (!ProcessUntil([&] { return page.Polls() >= pollsBefore + 2 && f.Step() == 5; }, 10000))
            return false;
        f.onButtonTurnRight(); // Stop Turn
        if (!ProcessUntil([&] { return f.Step() == 4; }, 10000))
            return false;
        f.onButtonOK();
        return true;
    });
    const std::vector<int> codes{0, 11, 12, 14, 14, 1};
    ProcessUntil([&] { return page.CommandCodes().size() >= codes.size(); }, 10000);
    EXPECT_EQ(page.CommandCodes(), codes);
    EXPECT_TRUE(Sent({0x10, 0xBE, 0x4A, 0x08, 0x0C, 0x41, 0xC8, 0x00, 0x00, 0x41, 0xF0, 0x00, 0x00, 0x0B, 0x02, 0xA3,
                      0x10, 0x03}))
        << "right 30 and left 25, left first";
    ASSERT_TRUE(ProcessUntil([&] { return controller.values["dzr"] == "30.00000"; }, 10000)) << m_root.logText();
    EXPECT_EQ(controller.values["dzl"], "25.00000");
}

TEST_F(TurnCalibrationEndToEndTest, TrackSteeringWritesTheDeadbandToBothDeadzonesAndTheTrackSpacing)
{
    ScriptCalibrationController(controller, {"13"});
    controller.values["vti"] = "7"; // the deadzones are "dk0" and "dk1"
    controller.values["dk0"] = "0.1";
    controller.values["dk1"] = "0.1";
    controller.values["trw"] = "2.5";
    CScriptedSteeringPage page(2.45f);
    page.pollsPerPhase = 1;
    page.Install(controller);
    Open("13");
    Run<CSteerlineCalMTSteeringDialog>(13, [&](CSteerlineCalMTSteeringDialog& f) {
        if (f.deadband() != 0.1f || f.trackSpacing() != 2.5f)
            return false;
        f.onButtonNext();
        if (!ProcessUntil([&] { return f.Step() == 2; }, 10000))
            return false;
        for (int i = 0; i < 5; ++i)
            f.onButtonNext();
        f.findChild<QSlider*>("sliderDeadband")->setValue(12);
        if (!ProcessUntil([&] { return controller.CountTAP("dk1: 0.06000") == 1; }, 10000))
            return false;
        f.onButtonNext();
        f.onButtonNext();
        f.onButtonNext(); // "Track Spacing >>"
        f.onButtonNext();
        f.onButtonNext();
        if (f.Step() != 14)
            return false;
        f.TrackSpacingEdit()->SetDouble(3.0, 2);
        f.onButtonSetTrackWidth();
        if (!ProcessUntil([&] { return controller.CountTAP("trw: 3.00000") == 1; }, 10000))
            return false;
        // The form's own deadband write reached both deadzones once; the
        // hub writes them again as soon as OK closes the form.
        if (controller.CountTAP("dk0: 0.06000") != 1)
            return false;
        f.onButtonOK();
        return true;
    });
    const std::vector<int> codes{0, 7, 9, 9, 10, 3, 1};
    ProcessUntil([&] { return page.CommandCodes().size() >= codes.size(); }, 10000);
    EXPECT_EQ(page.CommandCodes(), codes);
    // The hub's write after OK: both deadzones and the spacing again.
    ASSERT_TRUE(ProcessUntil([&] { return controller.CountTAP("trw: 3.00000") == 2; }, 10000)) << m_root.logText();
    ASSERT_TRUE(ProcessUntil([&] { return controller.CountTAP("dk1: 0.06000") == 2; }, 10000));
    EXPECT_EQ(controller.CountTAP("dk0: 0.06000"), 2u);
    EXPECT_EQ(page.Centre(), 2.45f) << "the reported centre was never sent back";
}

} // namespace
