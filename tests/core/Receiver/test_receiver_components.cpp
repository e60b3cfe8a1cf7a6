// The choice of a plugin's receiver component and the levelling plugin's
// handling of the receiver configuration messages.

#include "core/Receiver/ReceiverComponents.h"

#include "ReceiverSystemFixture.h"

#include "utilities/Configuration.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/KOLPController.h"
#include "core/Receiver/NMEAController.h"
#include "core/Receiver/Vorbel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ReceiverTest;

namespace {

// Adds a configuration node for the levelling plugin to the receiver fixture, with a CGPSConfig
// over its gps child. Tests first change the settings through m_config and then create a component
// or send a message, which must act on the settings as they are at that moment. The base SetUp
// runs first because the node comes from CSystem.
class ReceiverComponentsTest : public ReceiverSystemFixture
{
protected:
    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        m_node = CSystem::getConfigRoot()->getItem("plugins.levelling", true);
        m_config = std::make_unique<CGPSConfig>(m_node->getItem("gps", true));
    }
    ConfigItem* m_node = nullptr;
    std::unique_ptr<CGPSConfig> m_config;
};

} // namespace

TEST_F(ReceiverComponentsTest, TheReceiverTypeChoosesTheComponentOnTheConfiguredPort)
{
    // The stored receiver type and the number GetType() returns are two separate numberings: 0
    // gives 4, 1 gives 3 and 2 gives 5.
    struct Case { int type; int componentType; const char* name; };
    const Case cases[] = {{0, 4, "KOLPController"}, {1, 3, "Vorbel"}, {2, 5, "NMEAController"}};
    m_config->SetPort(0);
    for (const Case& c : cases) {
        m_config->SetSelectedReceiverType(c.type);
        std::unique_ptr<CReceiverController> component(
            CreateReceiverComponent(CSystem::getPortManager(), m_config.get(), 6));
        ASSERT_NE(component, nullptr) << c.type;
        EXPECT_EQ(component->GetType(), c.componentType);
        EXPECT_EQ(component->GetName().toStdString(), c.name);
        EXPECT_EQ(component->GetKind(), 6);
        EXPECT_NE(m_port->GetDataReceiver(), nullptr) << c.name; // the component holds the port
        // Destroying the component must free the port, or the next round would get nullptr, as the
        // last check of this test shows for a held port. The explicit reset lets the release be
        // checked inside the loop.
        component.reset();
        EXPECT_EQ(m_port->GetDataReceiver(), nullptr) << c.name;
    }

    // No component for the steering controller's type, for a port without a
    // thread, or for a port another receiver already holds.
    m_config->SetSelectedReceiverType(eSTEERLINE_RECEIVER);
    EXPECT_EQ(CreateReceiverComponent(CSystem::getPortManager(), m_config.get(), 6), nullptr);
    m_config->SetSelectedReceiverType(eDCX_RECEIVER);
    m_config->Node()->setInt("port", 7); // a stored number without a port (the setter refuses it)
    EXPECT_EQ(CreateReceiverComponent(CSystem::getPortManager(), m_config.get(), 6), nullptr);
    EXPECT_EQ(CreateReceiverComponent(nullptr, m_config.get(), 6), nullptr);
    m_config->SetPort(0);
    std::unique_ptr<CReceiverController> first(CreateReceiverComponent(CSystem::getPortManager(), m_config.get(), 6));
    ASSERT_NE(first, nullptr);
    // The first component is still alive and holds port 0; asking with kind 2 in place of 6 makes
    // no difference.
    EXPECT_EQ(CreateReceiverComponent(CSystem::getPortManager(), m_config.get(), 2), nullptr);
}

TEST_F(ReceiverComponentsTest, AntennaHeightOffsetSetting)
{
    EXPECT_DOUBLE_EQ(LevellingAntennaHeightOffset(nullptr), 2.5);
    // Asked before the key is set: a node without the key gives the same 2.5 as no node at all.
    EXPECT_DOUBLE_EQ(LevellingAntennaHeightOffset(m_node), 2.5);
    m_node->setDouble("AntennaHeightOffset", 1.75);
    EXPECT_DOUBLE_EQ(LevellingAntennaHeightOffset(m_node), 1.75);
}

TEST_F(ReceiverComponentsTest, ConfigurationMessagesReachTheLinkOnlyWhenTheyApply)
{
    CVorbel link(nullptr, 6, m_config.get()); // no port: radio packets go nowhere
    CLevellingReceiverBus bus(m_config.get());
    SGPSConfigurationInfo wanted;
    wanted.m_RTKNetworkID = 12;
    auto change = [&](int subType) { return MakeThreadedMessage<SGPSConfigurationInfoMessage>(subType, wanted); };

    m_config->SetSelectedReceiverType(eDCX_RECEIVER);
    m_config->SetSelectedCorrectionType(8);
    // Only the missing link makes this return false: the same message under the same settings is
    // taken once SetLink has been called.
    EXPECT_FALSE(bus.HandleConfigurationMessage(change(3))); // no link yet
    bus.SetLink(&link);

    // A set request asks the radio for its id afterwards: the link waits for it.
    EXPECT_TRUE(bus.HandleConfigurationMessage(change(3)));
    EXPECT_EQ(link.GetState(), CVorbel::eAwaitNetworkID);

    // A new link, so that eAwaitNetworkID can only come from sub type 13 and not from the request
    // before.
    CVorbel other(nullptr, 6, m_config.get());
    bus.SetLink(&other);
    EXPECT_TRUE(bus.HandleConfigurationMessage(change(13)));
    EXPECT_EQ(other.GetState(), CVorbel::eAwaitNetworkID);

    struct Case { int receiverType; int correction; int subType; };
    // The first two rows fail on the correction type, the next two on the receiver type, and the
    // last two on the sub type alone, since their settings are the ones accepted above.
    const Case ignored[] = {{eDCX_RECEIVER, 2, 3}, {eDCX_RECEIVER, 2, 13}, {eKOLP_RECEIVER, 8, 3},
                            {eNMEA_RECEIVER, 8, 7}, {eDCX_RECEIVER, 8, 0}, {eDCX_RECEIVER, 8, 4}};
    for (const Case& c : ignored) {
        // A link of its own for each row makes eStart a real check. It dies with the iteration, so
        // the bus is given another link before the next message.
        CVorbel fresh(nullptr, 6, m_config.get());
        bus.SetLink(&fresh);
        m_config->SetSelectedReceiverType(c.receiverType);
        m_config->SetSelectedCorrectionType(c.correction);
        EXPECT_FALSE(bus.HandleConfigurationMessage(change(c.subType))) << c.receiverType << " " << c.subType;
        EXPECT_EQ(fresh.GetState(), CVorbel::eStart);
    }

    // A request for reports publishes the link's report and the notice.
    m_config->SetSelectedReceiverType(eDCX_RECEIVER);
    bus.SetLink(&link);
    // The request goes in as sub type 7 and the report comes back over the bus as sub type 0 of
    // the same type 5, hence the wait.
    EXPECT_TRUE(bus.HandleConfigurationMessage(MakeThreadedMessage<SThreadedMessage>(5, 7)));
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Count(5, 0) == 1; }, 2000));
    SGPSConfigurationInfo report;
    for (const SThreadedMessagePtr& m : m_subscriber->Messages())
        if (m->m_Type == 5 && m->m_SubType == 0)
            report = *std::static_pointer_cast<SGPSConfigurationInfoMessage>(m)->m_pInfo;
    EXPECT_EQ(report.m_Purpose, 6);
    EXPECT_EQ(report.m_ReceiverModel, 8);
    // Still the 8 set by the last row of the ignored cases; only the receiver type is set again
    // after the loop. A new last row with another correction would change this result.
    EXPECT_EQ(report.m_SelectedCorrectionType, 8);
    // Not the 12 that was asked for: no radio has answered this link, which has no port.
    EXPECT_EQ(report.m_RTKNetworkID, -1);
}
