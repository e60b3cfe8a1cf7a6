// The guidance manager's start and stop, the guidance plugins making their
// receivers through the plugin services, and the epoch size the system
// gives the guidance thread: the GPS receivers only.

#include "GuidanceTestSupport.h"

#include "core/ControllerManager.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Receiver/NMEAController.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/Configuration.h"

#include "../Receiver/ReceiverTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

using namespace GuidanceTest;
using ReceiverTest::WaitFor;

namespace {

// These tests run the real system object and read what the guidance plugins, the controller
// manager and the guidance manager leave behind once it has started. The fixture creates the
// system, lets a test edit the plugin configuration, and only then does the test call start, since
// the plugins read their settings at that point. Receivers show up as pointers on the plugins,
// refusals as message boxes or log text. The small controller here has a type of its own, so that
// a controller which is no GPS receiver can be added beside a real one. The final test needs no
// system and calls the plugin services directly.
class CSerialRateController : public CAbstractController
{
public:
    CSerialRateController() : CAbstractController(1) {}
    int GetType() override { return 42; }
    QString GetName() override { return "rate controller"; }
    bool IsReady() override { return true; }
};

class GuidanceSystemTest : public ::testing::Test
{
protected:
    // The message box recorder is subscribed and running before a test starts the system, so boxes
    // published during the start are caught too.
    void SetUp() override
    {
        ReceiverPluginServices::Install();
        CSystem::create();
        m_boxes = std::make_unique<ReceiverTest::RecordingSubscriber>();
        m_boxes->Subscribe(kMessageBoxMessage);
        m_boxes->Start(QThread::NormalPriority);
    }
    // The recorder goes first, and the receiver services are taken away last, so they are still
    // installed while the system stops and is destroyed.
    void TearDown() override
    {
        m_boxes.reset();
        CSystem::stop();
        CSystem::destroy();
        ReceiverPluginServices::Uninstall();
    }

    // Makes only the plugins of these types active, each with its receiver
    // settings, before the system starts them.
    void Configure(const std::vector<std::pair<int, int>>& typeAndReceiver, int port = 0)
    {
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins()) {
            ConfigItem* node = plugins->getItem(plugin->name(0).toStdString(), true);
            // Each plugin is switched off first, so one whose type is not in the list stays
            // inactive. With {{2, 2}} only the plugin of type 2 runs, with receiver type 2.
            node->setBool("active", false);
            for (const auto& t : typeAndReceiver) {
                if (plugin->type() != t.first)
                    continue;
                node->setBool("active", true);
                node->getItem("gps", true)->setInt("selected_receiver_type", t.second);
                // The listed plugins share one port number, which is how two entries come to
                // compete for the same port.
                node->getItem("gps", true)->setInt("port", port);
            }
        }
    }

    std::vector<QString> BoxTexts()
    {
        std::vector<QString> texts;
        for (const auto& m : m_boxes->Messages()) {
            // The cast is checked by nothing at run time; it holds because the recorder subscribes
            // to message box messages alone.
            auto box = std::static_pointer_cast<SMessageBoxDataMessage>(m);
            // Sub type 0 shows a box. Other sub types, and messages without a request, carry no
            // text to collect.
            if (m->m_SubType == 0 && box->m_pRequest)
                texts.push_back(box->m_pRequest->m_Text);
        }
        return texts;
    }

    // Boxes that report a port in use.
    int PortBoxes()
    {
        int n = 0;
        for (const QString& text : BoxTexts())
            n += text.contains("tried to open") ? 1 : 0;
        return n;
    }

    // Declared before the recorder, so the log exists before the system is created and outlives
    // the recorder.
    LoggedTempRoot m_root{14};
    std::unique_ptr<ReceiverTest::RecordingSubscriber> m_boxes;
};

TEST_F(GuidanceSystemTest, ManualGuidanceMakesItsNMEAReceiverOnItsPortAndTheControllerManagerOwnsIt)
{
    Configure({{2, 2}});
    CSystem::start();
    auto* plugin = static_cast<ManualGuidancePlugin*>(CSystem::getPlugin(2));
    ASSERT_NE(plugin->receiver(), nullptr);
    EXPECT_EQ(plugin->kind(), 1);
    EXPECT_EQ(plugin->receiver()->GetKind(), 1) << "the vehicle's receiver purpose";
    // Comparing pointers shows that the manager holds the very object the plugin uses, not a
    // second receiver of the same type.
    EXPECT_EQ(CSystem::getControllerManager()->FindControllerByType(NMEAController::kControllerType),
              plugin->receiver());
    EXPECT_FALSE(plugin->needsRestart());
    EXPECT_TRUE(plugin->statusRow().contains("<tr>"));
    // The port now has a data receiver.
    EXPECT_EQ(CSystem::getPortManager()->GetPortThread(0, false), nullptr);
}

TEST_F(GuidanceSystemTest, ASecondGuidancePluginOnATakenPortReportsItAndMakesNothing)
{
    // Both plugins get port 0 by default. The plugin of type 2 obtains it and the one of type 4 is
    // refused.
    Configure({{2, 2}, {4, 2}});
    CSystem::start();
    auto* vehicle = static_cast<ManualGuidancePlugin*>(CSystem::getPlugin(2));
    auto* implement = static_cast<ManualGuidancePlugin*>(CSystem::getPlugin(4));
    ASSERT_NE(vehicle->receiver(), nullptr);
    EXPECT_EQ(implement->receiver(), nullptr);
    EXPECT_TRUE(implement->needsRestart()) << "nothing was made: a restart is still needed";
    const QString expected = "Implement Guidance tried to open P4 Controller which is already in use.";
    // The recorder receives messages on its own thread, so the box may arrive after start has
    // returned; hence a wait of up to 3 s.
    EXPECT_TRUE(WaitFor([&] { return PortBoxes() == 1; }, 3000));
    bool found = false;
    for (const QString& text : BoxTexts())
        found = found || text == expected;
    EXPECT_TRUE(found);
    EXPECT_EQ(CSystem::getControllerManager()->CountGPSReceivers(), 1);
}

// The missing component reaches the controller manager as a null controller, which it logs and
// does not add. No port box appears, because the port was not the reason.
TEST_F(GuidanceSystemTest, AReceiverTypeWithoutAComponentIsLoggedByTheControllerManager)
{
    Configure({{2, 3}});
    CSystem::start();
    EXPECT_EQ(static_cast<ManualGuidancePlugin*>(CSystem::getPlugin(2))->receiver(), nullptr);
    EXPECT_NE(m_root.logText().find("Attempt to add Null controller to system!"), std::string::npos);
    EXPECT_EQ(PortBoxes(), 0);
}

TEST_F(GuidanceSystemTest, TheEpochCountsGPSReceiversNotEveryControllerOnAPort)
{
    Configure({{2, 2}});
    CSystem::start();
    // A serial rate controller beside the receiver.
    CSystem::getControllerManager()->AddController(new CSerialRateController());
    // Two controllers are registered now, but the one of type 42 must not count. An epoch sized
    // for two would wait for a second fix that no receiver sends.
    EXPECT_EQ(CSystem::getControllerManager()->CountGPSReceivers(), 1);
    EXPECT_EQ(GuidanceServices::GPSReceiverCount(), 1);

    CGuidanceThread* guidance = CSystem::getGuidanceManager()->GetGuidanceThread();
    ASSERT_NE(guidance, nullptr);
    // The states travel over the dispatcher to the running guidance thread, so the test has to
    // wait for the field flag before it reads the epoch size.
    g_Dispatcher.Publish(State(eCreatingField));
    g_Dispatcher.Publish(State(eFieldDefined));
    ASSERT_TRUE(WaitFor([&] { return guidance->IsFieldDefined(); }, 5000));
    EXPECT_EQ(guidance->PositionsToGather(), 1);
    EXPECT_NE(guidance->PositionMode(), CGuidanceThread::ePositionTwoReceivers);
}

TEST_F(GuidanceSystemTest, TheManagerStartsTheGuidanceThreadOnceAndStopsItJoined)
{
    CGuidanceManager* manager = CSystem::getGuidanceManager();
    // Creating the system does not start guidance; the thread appears with StartMain, which this
    // test calls itself.
    EXPECT_EQ(manager->GetGuidanceThread(), nullptr);
    manager->StopAll(); // nothing to stop
    EXPECT_NE(m_root.logText().find("Stopping all Guidance threads"), std::string::npos);

    manager->StartMain();
    CGuidanceThread* first = manager->GetGuidanceThread();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CGuidanceThread::GetInstance(), first);
    // A second start must keep the running thread, so the pointer stays the same.
    manager->StartMain();
    EXPECT_EQ(manager->GetGuidanceThread(), first);

    manager->StartAuxiliary();
    // Set between the two auxiliary starts, so that the second one has a flag to clear.
    manager->SetDefiningPattern(true);
    manager->StartAuxiliary();
    EXPECT_TRUE(manager->IsAuxiliaryMode());
    EXPECT_FALSE(manager->IsDefiningPattern()) << "a new field starts with no line being defined";
    manager->StopAuxiliary();
    EXPECT_FALSE(manager->IsAuxiliaryMode());

    manager->StopAll();
    // Checked without waiting: the thread has to be gone by the time StopAll returns.
    EXPECT_EQ(manager->GetGuidanceThread(), nullptr);
    EXPECT_EQ(CGuidanceThread::GetInstance(), nullptr);
}

TEST(PluginServicesTest, WithoutTheProgramsServicesAPluginMakesNoReceiverAndSaysSo)
{
    LoggedTempRoot root(14);
    PluginServices::Uninstall();
    SReceiverRequest request;
    request.m_Purpose = 4;
    request.m_DefaultPort = 1;
    const SReceiverResult result = PluginServices::MakeReceiver(request);
    EXPECT_FALSE(result.m_bPortAvailable);
    EXPECT_EQ(result.m_pComponent, nullptr);
    // Even without services the result carries the requested default port back, while the
    // availability flag is false and the component null.
    EXPECT_EQ(result.m_Port, 1);
    EXPECT_NE(root.logText().find("no receiver for purpose 4"), std::string::npos);
}

} // namespace
