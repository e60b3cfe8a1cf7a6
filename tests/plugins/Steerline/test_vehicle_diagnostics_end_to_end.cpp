// The vehicle diagnostics form against two scripted controllers through two
// real steering managers, one of the vehicle (purpose 1) and one of the
// implement (purpose 4): the form's questions, nudge steps and override
// reach its own controller only, the readings it shows are those its own
// manager read, and the manager reads the sensors only while a page of the
// form is shown.

#include "GuiHarness.h"
#include "SteeringTestSupport.h"

#include "core/GUI/EngageButton.h"
#include "core/GUI/Pictures.h"
#include "core/Guidance/GPSData.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "utilities/UnitsConverter.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

class DiagnosticsEndToEndTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png", "grey_led.png", "green_led.png"}));
        preferences.m_globalSettingsUnits.Set(0);
        preferences.m_nudgeIncrement.Set(0.125);
        for (CScriptedSteeringController* c : {&m_vehicle, &m_implement}) {
            ScriptFullController(*c);
            c->status.steering = kSX_Steering;
            c->status.system = 2;
        }
        // Told apart by their platforms and their faults.
        m_vehicle.values["vtt"] = "2";
        m_implement.values["vtt"] = "5";
        m_vehicle.status.fault = 1;
        m_implement.status.fault = 7;
        m_vehicle.values["ROXTE"] = "0.125";
        m_implement.values["ROXTE"] = "-0.5";
        m_vehicle.values["ROHeadingError"] = "4.5";
        m_vehicle.values["ROFiltRoll"] = "-2.0";
        m_vehicle.values["ROVehDirection"] = "1";
        m_vehicle.values["ROCmdYawRate"] = "7.5";
        m_implement.values["ROHeadingError"] = "-9.0";
        m_vehicle.values["ROPWM1"] = "40.7";
        m_vehicle.values["ROPWM2"] = "12.2";
        m_implement.values["ROPWM1"] = "3.0";
        m_implement.values["ROPWM2"] = "50.0";
    }
    void TearDown() override
    {
        form.reset();
        m_tasks.stop();
        m_managers[0].reset();
        m_managers[1].reset();
        GuiTest::TearDown();
    }
    // Both managers run their tasks on the GUI thread, 10 ms of the port
    // clock a tick.
    void StartManagers()
    {
        m_managers[0] = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port1, m_vehicle);
        m_managers[1] = std::make_unique<CWiredManager>(eSteeringPurposeImplement, &m_port4, m_implement);
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            for (auto& m : m_managers) {
                m->Drain();
                m->DoTask();
            }
        });
        m_tasks.start(1);
        ASSERT_TRUE(ProcessUntil([&] { return m_managers[0]->IsReady() && m_managers[1]->IsReady(); }, 30000))
            << m_root.logText();
    }
    CVehicleDiagnosticsDialog& Open(int selector)
    {
        form = std::make_unique<CVehicleDiagnosticsDialog>();
        form->SetController(selector);
        ShowFrameless(form.get());
        return *form;
    }
    CScriptedSteeringController& Own(int selector) { return selector == 1 ? m_vehicle : m_implement; }
    CScriptedSteeringController& Other(int selector) { return selector == 1 ? m_implement : m_vehicle; }
    CWiredManager& Manager(int selector) { return *m_managers[selector == 1 ? 0 : 1]; }
    // The nudge steps a controller was given, in order.
    static std::vector<double> Steps(const CScriptedSteeringController& c)
    {
        std::vector<double> out;
        for (const std::string& text : c.TAPTexts())
            if (text.rfind("nds: ", 0) == 0)
                out.push_back(std::stod(text.substr(5)));
        return out;
    }
    // One fix of the controller's receiver, then the manager's reads for it.
    void Fix(int selector, double speedKmh)
    {
        SGPSData fix;
        fix.m_DataSource = selector;
        fix.m_Speed = speedKmh;
        fix.m_Heading = 0.0;
        g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(fix));
        ProcessEvents(5);
        ASSERT_TRUE(ProcessUntil([&] { return Manager(selector).QueuedRequestCount() == 0; }, 10000));
    }
    QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QLabel* Label(const char* name) const { return form->findChild<QLabel*>(name); }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CPreferences preferences;
    CTestPortClock m_clock;
    CPortThread m_port1{0};
    CPortThread m_port4{1};
    CScriptedSteeringController m_vehicle;
    CScriptedSteeringController m_implement;
    std::unique_ptr<CWiredManager> m_managers[2];
    QTimer m_tasks;
    std::unique_ptr<CVehicleDiagnosticsDialog> form;
};

TEST_F(DiagnosticsEndToEndTest, EachFormSeesAndCommandsOnlyItsOwnController)
{
    StartManagers();
    struct SCase
    {
        int selector;
        int platformType;
        int fault;
        const char* title;
        bool pressureShown;
    };
    for (const SCase& c : {SCase{1, 2, 1, "Vehicle Controller Setup - Guidance", true},
                           SCase{4, 5, 7, "Implement Controller Setup - Guidance", false}}) {
        SCOPED_TRACE(c.selector);
        // Both managers gave their controllers the configured step when
        // they set them up.
        ASSERT_FALSE(Steps(Own(c.selector)).empty());
        const std::size_t otherSteps = Steps(Other(c.selector)).size();
        const std::size_t ownSteps = Steps(Own(c.selector)).size();
        const std::size_t otherOverrides = Other(c.selector).CountTAP("vtpe: 0");
        Open(c.selector);
        EXPECT_EQ(form->GetTitleLabel()->text(), QString(c.title));
        // The platform record its own manager read from its controller.
        ASSERT_TRUE(ProcessUntil([&] { return form->GetSteeringSystemType() == c.platformType; }, 10000));
        EXPECT_EQ(!form->findChild<QGroupBox*>("groupBoxPressure")->isHidden(), c.pressureShown);
        // The heartbeats of its own controller: steering, ready, the fault.
        ASSERT_TRUE(ProcessUntil([&] { return form->GetLastFaultNumber() == c.fault; }, 10000));
        EXPECT_TRUE(form->GetGuidanceEngageButton()->isEnabled());
        EXPECT_EQ(form->GetGuidanceEngageButton()->GetVehicleState(), int(CEngageButton::NOT_ENGAGED));
        EXPECT_TRUE(form->AreGuidanceControlsEnabled());
        // Opening gives its own controller the 1 m step.
        ASSERT_TRUE(ProcessUntil([&] { return Steps(Own(c.selector)).size() == ownSteps + 1; }, 10000));
        EXPECT_DOUBLE_EQ(Steps(Own(c.selector)).back(), 1.0);
        // More heartbeats of both controllers: the other one's fault never
        // shows.
        const std::size_t beats = Other(c.selector).HeartbeatsSeen();
        ASSERT_TRUE(ProcessUntil([&] { return Other(c.selector).HeartbeatsSeen() >= beats + 3; }, 10000));
        EXPECT_EQ(form->GetLastFaultNumber(), c.fault);
        // The nudge goes to its own controller's field computer.
        const std::size_t nudges = Own(c.selector).FieldComputerSends(16).size();
        const std::size_t otherNudges = Other(c.selector).FieldComputerSends(16).size();
        Click(Button("pushButtonNudgeLeft"));
        ASSERT_TRUE(
            ProcessUntil([&] { return Own(c.selector).FieldComputerSends(16).size() == nudges + 1; }, 10000));
        // Closing: the override off and the configured step, to its own
        // controller only.
        form.reset();
        ASSERT_TRUE(ProcessUntil([&] { return Steps(Own(c.selector)).size() == ownSteps + 2; }, 10000));
        EXPECT_DOUBLE_EQ(Steps(Own(c.selector)).back(), 0.125);
        ASSERT_TRUE(ProcessUntil([&] { return Manager(c.selector).QueuedRequestCount() == 0; }, 10000));
        ProcessEvents(50);
        EXPECT_EQ(Steps(Other(c.selector)).size(), otherSteps) << "the other controller's step is left alone";
        EXPECT_EQ(Other(c.selector).CountTAP("vtpe: 0"), otherOverrides);
        EXPECT_EQ(Other(c.selector).FieldComputerSends(16).size(), otherNudges);
        EXPECT_FALSE(CVehicleDiagnosticsDialog::IsAnyPageShown());
    }
}

TEST_F(DiagnosticsEndToEndTest, TheReadingsOfItsOwnManagerFillThePagesTheManagerReadsFor)
{
    StartManagers();
    CVehicleDiagnosticsDialog& f = Open(1);
    ASSERT_TRUE(ProcessUntil([&] { return f.AreGuidanceControlsEnabled(); }, 10000));
    // Fixes of both receivers: the speed and the cross-track error are the
    // vehicle's, and its history fills with it.
    for (int i = 0; i < 3; ++i) {
        Fix(1, 36.0);
        Fix(4, 72.0);
    }
    EXPECT_EQ(Label("textLabelSpeed")->text(), QString("36.0 kph"));
    // In the metric units the form is opened in, in centimetres as the
    // history's scale and the nudge steps beside it.
    const QString error = QStringLiteral("13 cm");
    ASSERT_TRUE(ProcessUntil([&] { return Label("textLabelXTE")->text() == error; }, 10000))
        << Label("textLabelXTE")->text().toStdString();
    // The fields the manager reads only for the guidance and steering pages,
    // once a second.
    for (int i = 0; i < 10 && Label("textLabelHeadingError")->text() != "   4.5 deg"; ++i)
        Fix(1, 36.0);
    EXPECT_EQ(Label("textLabelHeadingError")->text(), QString("   4.5 deg"));
    EXPECT_EQ(Label("textLabelRoll")->text(), QString("  -2.0 deg"));
    EXPECT_EQ(Label("textLabelVehicleDirection")->text(), QString("Forward"));
    EXPECT_EQ(Label("textLabelCmdAngleYawRate")->text(), QString("   7.5 d/s")) << "turn-rate steering";
    // Three errors of 12.5 cm: the history's scale floor. The history takes
    // an error each time the manager reads the guidance fields, which it
    // does on the receiver's fixes: fixes go on until three have come (on a
    // loaded machine the heading may have read out after fewer).
    for (int i = 0; i < 30 && Label("textLabelXTEHistoryMax")->text() != "12 cm"; ++i)
        Fix(1, 36.0);
    ASSERT_EQ(Label("textLabelXTEHistoryMax")->text(), QString("12 cm"));

    // With the steering page shown the manager reads the valve outputs.
    Click(Button("pushButtonSteering"));
    ASSERT_TRUE(CVehicleDiagnosticsDialog::IsSteeringPageShown());
    auto* pwm1 = form->findChild<QProgressBar*>("progressBarPWM1");
    auto* pwm2 = form->findChild<QProgressBar*>("progressBarPWM2");
    // Both managers read their sensors now; the implement's outputs would
    // turn left.
    for (int i = 0; i < 12 && pwm1->value() != 40; ++i) {
        Fix(4, 72.0);
        Fix(1, 36.0);
    }
    for (int i = 0; i < 3; ++i)
        Fix(4, 72.0);
    EXPECT_GE(m_implement.CountTAP("PelvanPublishSXSensorHydInfo"), 1u);
    EXPECT_EQ(pwm1->value(), 40);
    EXPECT_EQ(pwm2->value(), 12);
    EXPECT_EQ(Label("textLabelTurnDirection")->text(), QString("Turning Right"));

    // Closed, the manager reads no more sensors and only the guidance's
    // own fields.
    form.reset();
    m_vehicle.ClearSent();
    for (int i = 0; i < 6; ++i)
        Fix(1, 36.0);
    EXPECT_GE(m_vehicle.CountTAP("PelvanPublishSXGuidanceInfo"), 1u);
    EXPECT_GE(m_vehicle.CountTAP("ROXTE"), 1u);
    EXPECT_EQ(m_vehicle.CountTAP("ROHeadingError"), 0u);
    EXPECT_EQ(m_vehicle.CountTAP("PelvanPublishSXSensorHydInfo"), 0u);
}

} // namespace
