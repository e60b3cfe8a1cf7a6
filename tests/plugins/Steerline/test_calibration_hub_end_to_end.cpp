// The calibration hub with a real steering manager and the scripted
// controller: opened by the steering plugin against a controller on a
// pseudo-terminal (the menu the controller offers, a form's values written
// to the controller's parameters), and the calibration report that the
// manager fills with the controller's file after an automated deadzone
// calibration.

#include "../../core/Receiver/ReceiverSystemFixture.h"
#include "GuiHarness.h"
#include "PtySteeringPeer.h"
#include "SteeringResponder.h"
#include "SteeringTestSupport.h"

#include "core/ControllerManager.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Pictures.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "plugins/Steerline/SteeringPluginServices.h"
#include "utilities/Configuration.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>

using namespace SteeringTest;
using namespace GuiHarness;

namespace {

// Ends the next modal dialog other than `except` with the action.
class CNextModal
{
public:
    CNextModal(QWidget* except, std::function<void(QDialog*)> action) : m_except(except), m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_except || m_done)
                return;
            m_done = true;
            m_action(dialog);
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

private:
    QWidget* m_except;
    std::function<void(QDialog*)> m_action;
    QTimer m_timer;
    bool m_done = false;
};

std::string DateStamp()
{
    FILE* pipe = ::popen("LC_ALL=C date +%d%b%y_%H%M", "r");
    if (!pipe)
        return std::string();
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void ScriptCalibrationController(CScriptedSteeringController& c, std::vector<std::string> screens)
{
    ScriptFullController(c);
    c.values["OptionsSerialNum"] = "\"4321-56\"";
    c.values["vti"] = "5"; // deadzones as "dzr" and "dzl"
    c.values["vms"] = "\"Tractor 8.2\"";
    c.values["ROCalMaxScreens"] = std::to_string(screens.size());
    c.values["ROCalActiveScreenID"] = screens.back();
    c.sequences["ROCalActiveScreenID"] = screens;
    c.values["pgr"] = "25.0";
    c.values["pgl"] = "17.75";
    c.values["dzr"] = "3.5";
    c.values["dzl"] = "4.5";
}

class CalibrationHubPluginTest : public ReceiverSystemFixture
{
protected:
    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        GuiHarness::Init();
        ASSERT_TRUE(WritePictures(Pictures::PathOf(QString()), {"camera_1.png"}, QSize(22, 21)));
        ReceiverPluginServices::Install();
        SteeringPluginServices::Install();
        m_node = CSystem::getConfigRoot()->getItem("plugins.steerline_test", true);
    }
    void TearDown() override
    {
        m_pty.reset();
        SteeringPluginServices::Uninstall();
        ReceiverPluginServices::Uninstall();
        ReceiverSystemFixture::TearDown();
    }

    ConfigItem* m_node = nullptr;
    CScriptedSteeringController m_controller;
    std::unique_ptr<CPtySteeringPeer> m_pty;
};

} // namespace

TEST_F(CalibrationHubPluginTest, ThePluginsCalibrationListsTheControllersMenuAndWritesAnAcceptedGain)
{
    ScriptCalibrationController(m_controller, {"3", "5", "21"});
    m_pty = std::make_unique<CPtySteeringPeer>(m_peer, m_controller);
    m_pty->Start();
    CSteerlinePlugin plugin;
    plugin.setConfiguration(m_node);
    plugin.start();
    CAbstractController* controller = CSystem::getControllerManager()->FindControllerByType(7);
    ASSERT_NE(controller, nullptr) << Log();
    ASSERT_TRUE(WaitFor([&] { return controller->IsReady(); }, 60000)) << Log();

    ModalWatchdog watchdog(60000);
    QStringList names;
    QPoint corner(-1, -1);
    int selector = -1;
    WhenModal(
        [&](QWidget* widget) {
            auto* hub = qobject_cast<CSteerlineCalibrationDialog*>(widget);
            ASSERT_NE(hub, nullptr);
            selector = hub->GetController();
            corner = hub->pos();
            QListWidget* list = hub->GetList();
            EXPECT_TRUE(ProcessUntil([&] { return list->isEnabled() && list->count() == 3; }, 10000));
            for (int row = 0; row < list->count(); ++row)
                names << list->item(row)->text();
            // For a look by eye (under Xvfb the screen itself).
            if (const char* shot = std::getenv("PELVAN_SCREENSHOT_DIR")) {
                ProcessEvents(300); // the server has drawn what the list holds
                Grab(hub).save(QString::fromLocal8Bit(shot) + "/calibration_hub.png");
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(QString::fromLocal8Bit(shot) + "/calibration_hub_screen.png");
            }
            // "Steering Gain": the form hands the gain in and takes 12.5 back.
            float handed = -1.0f;
            CNextModal gain(hub, [&](QDialog* d) {
                auto* form = static_cast<CSteerlineCalPGainDialog*>(d);
                handed = form->currentGain();
                form->setCurrentGain(12.5f);
                d->accept();
            });
            list->setCurrentRow(1);
            PostClick(list->viewport(), list->visualItemRect(list->item(1)).center());
            EXPECT_TRUE(ProcessUntil([&] { return gain.done(); }, 10000));
            EXPECT_EQ(handed, 25.0f);
            // "gud" is the last of the record's labels the manager writes.
            EXPECT_TRUE(ProcessUntil([&] { return m_controller.CountTAP("gud: 0") > 0; }, 20000)) << Log();
            // Written after the form's record was read again.
            EXPECT_TRUE(ProcessUntil([&] { return !hub->IsWritePending(); }, 10000));
            hub->reject();
        },
        "CSteerlineCalibrationDialog", 20000);
    plugin.runCalibration(0);
    EXPECT_EQ(selector, 1);
    EXPECT_EQ(corner, QPoint(0, 0)) << "at the top-left corner";
    EXPECT_EQ(names, (QStringList{"Steering Sensor", "Steering Gain", "Line Acquisition"}));
    // The whole record went out, the untouched fields as the controller
    // gave them.
    std::string sets;
    for (const std::string& text : m_controller.TAPTexts())
        if (text.find(": ") != std::string::npos)
            sets += text + "; ";
    EXPECT_EQ(m_controller.CountTAP("pgl: 17.75000"), 1u) << sets;
    EXPECT_EQ(m_controller.CountTAP("dzr: 3.50000"), 1u) << sets;
    EXPECT_EQ(m_controller.values["pgr"], "12.50000");
    plugin.stop();
}

namespace {

class CalibrationReportTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(WritePictures(Pictures::PathOf(QString()), {"camera_1.png"}, QSize(22, 21)));
        SGuiServices services;
        services.externalCardReady = [] { return true; };
        GuiServices::Install(services);
        boxes.AnswerBox(111, 0);
        boxes.Start(QThread::NormalPriority);
    }
    void TearDown() override
    {
        m_tasks.stop();
        hub.reset();
        m_manager.reset();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // The manager runs its task on the GUI thread, 10 ms of its clock a tick.
    CWiredManager& Start()
    {
        m_manager = std::make_unique<CWiredManager>(eSteeringPurposeVehicle, &m_port, m_controller);
        m_manager->cardReady = true;
        QObject::connect(&m_tasks, &QTimer::timeout, [this] {
            m_clock.Advance(10);
            m_manager->Drain();
            m_manager->DoTask();
        });
        m_tasks.start(1);
        return *m_manager;
    }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    CTestPortClock m_clock;
    CPortThread m_port{0};
    CScriptedSteeringController m_controller;
    std::unique_ptr<CWiredManager> m_manager;
    QTimer m_tasks;
    // Only answers the boxes: no controller of its purpose.
    CSteeringResponder boxes{9};
    std::unique_ptr<CSteerlineCalibrationDialog> hub;
};

} // namespace

TEST_F(CalibrationReportTest, YesAfterAnAutomatedDeadzoneFillsTheReportWithTheControllersFile)
{
    ScriptCalibrationController(m_controller, {"16"});
    Bytes report;
    for (int i = 0; i < 700; ++i)
        report.push_back(static_cast<std::uint8_t>('A' + i % 26));
    m_controller.configFiles.files[8] = report;
    const std::filesystem::path folder = m_root.path("/mnt/cardext/Tillnav/Diagnostics/Steerline");
    std::filesystem::create_directories(folder);
    CWiredManager& m = Start();
    ASSERT_TRUE(ProcessUntil([&] { return m.IsReady(); }, 20000)) << m_root.logText();

    hub = std::make_unique<CSteerlineCalibrationDialog>();
    hub->SetController(1);
    ASSERT_TRUE(ProcessUntil([&] { return hub->GetList()->isEnabled(); }, 10000));
    EXPECT_EQ(hub->ListedProcedures(), (std::vector<int>{16, 21}));
    ModalWatchdog watchdog(30000);
    CNextModal form(hub.get(), [](QDialog* d) {
        static_cast<CSteerlineCalAutoDeadzoneDialog*>(d)->setDeadzones(1.25f, 2.5f);
        d->accept();
    });
    const std::string before = DateStamp();
    hub->RunCalibration(16);
    std::filesystem::path file;
    ASSERT_TRUE(ProcessUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                file = entry.path();
            return !file.empty() && std::filesystem::file_size(file) == report.size();
        },
        20000))
        << m_root.logText();
    const std::string after = DateStamp();
    const std::string name = file.filename();
    EXPECT_TRUE(name == "SN4321-56_Tractor82_" + before + "_autoDZ.txt" ||
                name == "SN4321-56_Tractor82_" + after + "_autoDZ.txt")
        << name;
    EXPECT_EQ(TempRoot::ReadFile(file.string()), std::string(report.begin(), report.end()));
    EXPECT_EQ(m_controller.values["dzr"], "1.25000");
    EXPECT_EQ(m_controller.values["dzl"], "2.50000");
    EXPECT_EQ(m_controller.CountTAP("pgl: 17.75000"), 1u);
    std::size_t questions = 0;
    for (const auto& box : boxes.Boxes())
        questions += box->m_nRequestId == 111 ? 1 : 0;
    EXPECT_EQ(questions, 1u);
}
