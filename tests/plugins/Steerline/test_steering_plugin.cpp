// The steering plugins make their steering managers through the plugin
// services on the configured port and hand them to the controller manager;
// the calibration hub they open talks to that manager.

#include "../../core/Receiver/ReceiverSystemFixture.h"
#include "CalibrationHubSupport.h"
#include "GuiHarness.h"
#include "PtySteeringPeer.h"
#include "SteeringTestSupport.h"

#include "core/ControllerManager.h"
#include "core/GUI/Pictures.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/Steerline/SteerlineCalPGainDialog.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "steering/SteeringPluginServices.h"
#include "utilities/Configuration.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

#include <cstdlib>

using namespace SteeringTest;
using GuiHarness::Grab;
using GuiHarness::ModalWatchdog;
using GuiHarness::PostClick;
using GuiHarness::ProcessEvents;
using GuiHarness::ProcessUntil;
using GuiHarness::WhenModal;

namespace {

class SteeringPluginTest : public ReceiverSystemFixture
{
protected:
    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        m_subscriber->Subscribe(kSteeringNoticeMessage);
        ReceiverPluginServices::Install();
        SteeringPluginServices::Install();
        m_node = CSystem::getConfigRoot()->getItem("plugins.steerline_test", true);
    }
    void TearDown() override
    {
        m_pty.reset();
        SteeringPluginServices::Uninstall();
        ReceiverPluginServices::Uninstall();
        ReceiverSystemFixture::TearDown(); // the controller manager deletes the manager
    }

    ConfigItem* m_node = nullptr;
    CScriptedSteeringController m_controller;
    std::unique_ptr<CPtySteeringPeer> m_pty;
};

} // namespace

TEST_F(SteeringPluginTest, TheVehiclePluginsManagerRunsOnItsPortAndReachesReady)
{
    m_controller.values["OptionsSerialNum"] = "\"SN400\"";
    m_controller.values["rnie"] = "2";
    m_pty = std::make_unique<CPtySteeringPeer>(m_peer, m_controller);
    m_pty->Start();

    CSteerlinePlugin plugin;
    plugin.setConfiguration(m_node);
    plugin.start();
    EXPECT_EQ(m_node->getInt("port", -1), 0) << "the missing key is written";
    CAbstractController* controller = CSystem::getControllerManager()->FindControllerByType(7);
    ASSERT_NE(controller, nullptr) << Log();
    EXPECT_EQ(controller->GetName(), QString("Pexol"));
    EXPECT_EQ(controller->GetKind(), 1);
    ASSERT_TRUE(WaitFor([&] { return controller->IsReady(); }, 60000)) << Log();
    // Ready: the row shows the controller, no longer "Connecting to".
    EXPECT_NE(plugin.statusRow().indexOf("Tillnav Steerline Controller"), -1) << plugin.statusRow().toStdString();
    EXPECT_EQ(plugin.statusRow().indexOf("Connecting"), -1) << plugin.statusRow().toStdString();

    plugin.stop();
}

// The plugin's calibration opens the hub over the controller on the
// pseudo-terminal: its menu as the list, an accepted gain written with the
// whole record.
TEST_F(SteeringPluginTest, TheCalibrationHubListsTheControllersMenuAndWritesAnAcceptedGain)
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

    GuiHarness::Init();
    ASSERT_TRUE(GuiHarness::InstallPictures({"camera_1.png"}));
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
            CModalRunner gain([&](QDialog* d) {
                auto* form = static_cast<CSteerlineCalPGainDialog*>(d);
                handed = form->currentGain();
                form->setCurrentGain(12.5f);
                d->accept();
            }, hub);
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
