// The value forms from the hub to the controller: the hub opens each form
// with the controller's calibration record read by a real steering manager,
// the operator changes the value on the form and presses OK, and the
// scripted controller on the other end of the link then holds the labels
// the hub wrote. Forms that poll (manual override, line acquisition, engine
// speed) read the controller's raw values through the same manager.

#include "CalibrationFormDriving.h"
#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"
#include "plugins/Steerline/SteerlineCalDividozorDialog.h"
#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"
#include "plugins/Steerline/SteerlineCalLineAcquisition.h"
#include "plugins/Steerline/SteerlineCalManualOverride.h"
#include "plugins/Steerline/SteerlineCalOrientationDialog.h"
#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "../../core/GUI/InputTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <map>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

// Runs a real steering manager, the hub and its forms in one process, with a scripted controller
// at the far end of the link. The manager is driven from a timer in the test's own thread, so it
// makes progress only while events are processed, which includes the time a modal form is open.
// The manager is given the port and the controller, and both are declared before it so that they
// outlive it.
class ValueFormsEndToEndTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // ilvar_0_0_0.png is the picture for the unturned box, the mounting that the first test's
        // record starts with.
        ASSERT_TRUE(InstallPictures({"camera_1.png", "ilvar_0_0_0.png"}));
        SGuiServices services;
        // The card check is answered with a fixed yes. The services are installed globally, so
        // TearDown() has to take them out again.
        services.externalCardReady = [] { return true; };
        GuiServices::Install(services);
        boxes.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        // The order matters. The timer's lambda dereferences m_manager, so the timer stops before
        // the manager goes, and the hub goes while the manager is still there.
        m_tasks.stop();
        hub.reset();
        m_manager.reset();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // Creates the manager and starts its ticks. Call it once per test: a second call would connect
    // the timer again, and each tick would then move the clock by 20 ms and run the manager twice.
    // Set the controller's values first, so that the manager's first reads already find them.
    CWiredManager& Start()
    {
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, m_controller);
        // The timer is set to 1 ms but each tick moves the test clock by 10, so 500 ms on the test
        // clock takes 50 ticks. Messages are drained before the task runs, so a request waiting at
        // the tick is seen by that same tick.
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        m_tasks.start(1);
        return *m_manager;
    }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CInputTestPreferences preferences{0};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    CScriptedSteeringController m_controller;
    std::unique_ptr<CWiredManager> m_manager;
    QTimer m_tasks;
    CSteeringResponder boxes{9};
    std::unique_ptr<CSteerlineCalibrationDialog> hub;
};

// Looks a control up by its object name and type. The result is null when the form has no such
// child, and the callers use it unchecked, so a renamed control shows up here first.
template <class T> T* Find(QDialog* d, const char* name)
{
    return d->findChild<T*>(QString::fromLatin1(name));
}

void Press(QDialog* d, const char* name)
{
    Click(Find<QPushButton>(d, name));
}

} // namespace

// All cases share one hub and one manager and run in table order. What a case writes stays on the
// controller for the cases after it, and the cancel check at the end relies on the first case
// having left iay at 90.
TEST_F(ValueFormsEndToEndTest, EachFormsOkReachesTheControllersLabels)
{
    // The seven procedures offered are the seven that the table below runs, so a new case needs
    // its number added here too.
    ScriptCalibrationController(m_controller, {"1", "2", "6", "7", "10", "15", "21"});
    // Apart from iap, each label that a case expects starts with a different value, so a match can
    // only come from a write. iap is expected to stay at zero while the two angles beside it
    // change.
    const std::map<std::string, std::string> start = {
        {"iay", "0.00000"}, {"iap", "0.00000"}, {"iar", "0.00000"}, {"orv", "1.20000"}, {"var", "2.50000"},
        {"vad", "2.50000"}, {"alx", "1.50000"}, {"aly", "0.00000"}, {"alz", "-3.00000"}, {"rod", "0.20000"},
        {"sfm", "1.00000"}, {"swl", "1"},       {"gud", "0"},       {"trw", "1.80000"},
        {"ROManualOverrideRaw", "1.25000"},     {"ROEngineRPMRaw", "1500.00000"},
        {"ROEngineRPMScaled", "1500.00000"}};
    for (const auto& v : start)
        m_controller.values[v.first] = v.second;
    CWiredManager& m = Start();
    ASSERT_TRUE(ProcessUntil([&] { return m.IsReady(); }, 20000)) << m_root.logText();
    hub = std::make_unique<CSteerlineCalibrationDialog>();
    hub->SetController(1);
    // The list becomes enabled once the hub can run a procedure, so no form is opened before this.
    ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); }, 10000));

    const struct
    {
        int procedure;
        std::function<void(QDialog*)> operate; // the operator's presses, before OK
        // Label and exact text as the controller holds it. The comparison is between strings, so
        // the five decimals count as well as the number.
        std::map<std::string, std::string> written;
    } cases[] = {
        {1,
         [](QDialog* d) {
             Press(d, "pushButtonClockwise");
             Press(d, "pushButtonDown");
         },
         // A quarter clockwise, then the nose down: turned about the box's
         // own axes, that is yaw 90 and roll 90.
         {{"iay", "90.00000"}, {"iap", "0.00000"}, {"iar", "90.00000"}}},
        {2,
         [](QDialog* d) {
             auto* slider = Find<QSlider>(d, "sliderSensitivity");
             // The slider counts tenths: orv 1.20000 opens it at 12, and moving it to 17 writes
             // 1.70000.
             EXPECT_EQ(slider->value(), 12);
             // The sensor voltage polled through the manager shows with the
             // next status.
             auto* label = Find<QLabel>(d, "textLabelOverrideActive");
             EXPECT_TRUE(ProcessUntil([&] { return label->text().endsWith("(1.25 V)"); }, 10000))
                 << label->text().toStdString();
             slider->setValue(17);
         },
         {{"orv", "1.70000"}}},
        {21,
         [](QDialog* d) {
             auto* slider = Find<QSlider>(d, "sliderSensitivity");
             // The slider shows 50 divided by var: 50 / 2.5 opens it at 20, and 25 gives 50 / 25 =
             // 2.00000. The one slider sets both var and vad.
             EXPECT_EQ(slider->value(), 20);
             slider->setValue(25);
         },
         {{"var", "2.00000"}, {"vad", "2.00000"}}},
        {6,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalAntennaCompDialog*>(d);
             // The form shows the height as a positive figure while alz holds it negative, so -3
             // opens as 3 and a typed 2.5 is written as -2.50000. The distance keeps its sign. The
             // side is the sign of rod: pressing right turns 0.2 into -0.2 and leaves its size
             // alone.
             EXPECT_EQ(f->getAntennaHeight(), 3.0f);
             // A failed ASSERT leaves only this lambda. The runner still presses OK afterwards, so
             // the form closes and the test does not hang in it.
             ASSERT_TRUE(TypeInto(f->findChild<CLineEditX*>("Enter Antenna Height Above Ground"), "2.5"));
             ASSERT_TRUE(TypeInto(f->findChild<CLineEditX*>("Enter Antenna Distance From Fixed Axle"), "0.75"));
             Press(d, "pushButtonRight");
         },
         {{"alz", "-2.50000"}, {"alx", "0.75000"}, {"rod", "-0.20000"}}},
        {7,
         [](QDialog* d) {
             ASSERT_TRUE(TypeInto(d->findChild<CLineEditX*>("Enter Distance Between Center Of Tracks"), "2.25"));
         },
         {{"trw", "2.25000"}}},
        {10,
         [](QDialog* d) {
             auto* f = static_cast<CSteerlineCalEngineSpeedDialog*>(d);
             auto* field = f->findChild<CLineEditX*>("Enter Engine RPM Reading From Vehicle Console");
             // The reading arrives by polling, so wait for it before stepping on. The factor
             // written is the old one times typed over read: 1.0 * 1650 / 1500 = 1.10000.
             ASSERT_TRUE(ProcessUntil([&] { return field->text() == "1500"; }, 10000)) << field->text().toStdString();
             Press(d, "pushButtonNext");
             Press(d, "pushButtonNext");
             ASSERT_TRUE(TypeInto(field, "1650"));
             Press(d, "pushButtonNext");
         },
         {{"sfm", "1.10000"}}},
        {15,
         [](QDialog* d) {
             // swl 1 opens with the left wheel chosen. The right wheel writes 0, and label down
             // writes gud 1.
             EXPECT_TRUE(Find<QPushButton>(d, "pushButtonLeftWheel")->isChecked());
             Press(d, "pushButtonRightWheel");
             Press(d, "pushButtonLabelDown");
         },
         {{"swl", "0"}, {"gud", "1"}}},
    };
    ModalWatchdog watchdog(60000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        // The runner has to exist before RunCalibration(), because the form is modal and only this
        // callback operates and closes it.
        CModalRunner runner([&](QDialog* d) {
            c.operate(d);
            Press(d, "pushButtonOK");
        });
        hub->RunCalibration(c.procedure);
        for (const auto& w : c.written) {
            EXPECT_TRUE(ProcessUntil([&] { return m_controller.values[w.first] == w.second; }, 20000))
                << w.first << " is " << m_controller.values[w.first] << ", wanted " << w.second;
        }
        // The next form must open on the record as it stands after this write, so wait until the
        // hub has nothing pending and accepts a procedure again.
        ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled() && !hub->IsWritePending(); }, 20000));
    }
    // A cancelled form writes nothing.
    const std::size_t writes = m_controller.CountTAP("iay: ");
    CModalRunner runner([](QDialog* d) {
        Press(d, "pushButtonAntiClockwise");
        Press(d, "pushButtonClose");
    });
    hub->RunCalibration(1);
    // There is no event to wait for when nothing should happen, so events run for a while first.
    // The count would catch even a write that repeated the old value.
    ProcessEvents(200);
    EXPECT_EQ(m_controller.CountTAP("iay: "), writes);
    EXPECT_EQ(m_controller.values["iay"], "90.00000");
}

// Counts the reads of one raw label on the link to tell a shared round from a repeated one.
TEST_F(ValueFormsEndToEndTest, RawSensorRequestsWhileARoundRunsShareItsAnswer)
{
    m_controller.values["ROManualOverrideRaw"] = "0.75000";
    CWiredManager& m = Start();
    ASSERT_TRUE(ProcessUntil([&] { return m.IsReady(); }, 20000)) << m_root.logText();
    BusProbe probe({kSteeringInfoMessage});
    // Reads made during start-up may already be counted, so the checks below compare against this
    // figure.
    const std::size_t before = m_controller.CountTAP("ROManualOverrideRaw");
    // Two forms asking at once, as the override and line acquisition forms'
    // timers may.
    for (int i = 0; i < 2; ++i)
        g_Dispatcher.Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_ReadRawSensorInfo, 1));
    ASSERT_TRUE(probe.WaitFor(kSteeringInfoMessage, eSX_RawSensorInfo, 1, 20000));
    const auto record = probe.Of(kSteeringInfoMessage, eSX_RawSensorInfo)[0].message;
    EXPECT_EQ(static_cast<const SSX_RawSensorInfoMessage*>(record.get())->m_pRecord->m_ManualOverride, 0.75f);
    // Gives a second read time to appear before the count is checked.
    ProcessEvents(100);
    EXPECT_EQ(m_controller.CountTAP("ROManualOverrideRaw"), before + 1) << "one round of reads";
    // A later request is read afresh.
    m_controller.values["ROManualOverrideRaw"] = "1.50000";
    const qint64 answered = m_clock.NowMs();
    // The wait is on the test clock, so it passes only while the ticks run.
    ASSERT_TRUE(ProcessUntil([&] { return m_clock.NowMs() >= answered + 500; }));
    g_Dispatcher.Publish(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSX_ReadRawSensorInfo, 1));
    // The probe counts from its creation, so the second answer is number 2 and sits at index 1.
    ASSERT_TRUE(probe.WaitFor(kSteeringInfoMessage, eSX_RawSensorInfo, 2, 20000));
    EXPECT_EQ(m_controller.CountTAP("ROManualOverrideRaw"), before + 2);
    const auto second = probe.Of(kSteeringInfoMessage, eSX_RawSensorInfo)[1].message;
    EXPECT_EQ(static_cast<const SSX_RawSensorInfoMessage*>(second.get())->m_pRecord->m_ManualOverride, 1.5f);
}
