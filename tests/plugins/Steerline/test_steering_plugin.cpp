// The steering plugins make their steering managers through the plugin
// services on the configured port and hand them to the controller manager.

#include "../../core/Receiver/ReceiverSystemFixture.h"
#include "PtySteeringPeer.h"
#include "SteeringTestSupport.h"

#include "core/ControllerManager.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "plugins/Steerline/SteeringPluginServices.h"
#include "utilities/Configuration.h"

using namespace SteeringTest;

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
