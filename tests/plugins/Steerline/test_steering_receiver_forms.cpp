// The steering plugins' page 1: the receiver settings form of the
// controller's GPS receiver (its own caption, the NMEA output button) and
// the GPS status form of the controller's fix, through the receiver form
// services.
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "plugins/Steerline/ImplementSteeringPlugin.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

// Drives page 1 of both steering plugins with lambdas installed as the receiver settings and GPS
// status runners, so a plugin's request lands in a vector instead of opening a form. The requests
// are then compared with the plugin's own node, purpose and name. The runners are static state
// that outlives a test, and the lambdas hold references to loop locals, so teardown clears both
// before the base class cleans up.
class SteeringReceiverFormsTest : public GuiTest
{
protected:
    void TearDown() override
    {
        ReceiverFormServices::SetReceiverSettingsRunner(nullptr);
        ReceiverFormServices::SetGPSStatusRunner(nullptr);
        GuiTest::TearDown();
    }
};

TEST_F(SteeringReceiverFormsTest, PageOneOpensTheReceiverFormsOfTheControllersReceiver)
{
    CSteerlinePlugin steerline;
    CImplementSteeringPlugin implement;
    const struct
    {
        CSteerlinePlugin* plugin;
        int captionKind;
    } cases[] = {{&steerline, 2}, {&implement, 3}};
    for (const auto& c : cases) {
        // The node is a local of the loop body, so the plugin must let go of it through the null
        // configuration at the end of the pass, before the node is destroyed.
        ConfigItem node("steering");
        c.plugin->setConfiguration(&node);
        EXPECT_TRUE(c.plugin->hasSetup(1));
        EXPECT_TRUE(c.plugin->hasDiagnostics(1));
        std::vector<SReceiverSettingsFormRequest> settings;
        std::vector<SGPSStatusFormRequest> status;
        ReceiverFormServices::SetReceiverSettingsRunner([&](const SReceiverSettingsFormRequest& request) {
            settings.push_back(request);
            return 0;
        });
        ReceiverFormServices::SetGPSStatusRunner([&](const SGPSStatusFormRequest& request) {
            status.push_back(request);
            return 0;
        });
        c.plugin->runSetup(true, 1);
        c.plugin->runDiagnostics(1);
        // ASSERT rather than EXPECT: with an empty vector the reads of element 0 below would be
        // out of bounds.
        ASSERT_EQ(settings.size(), 1u);
        EXPECT_EQ(settings[0].m_pGPSNode, c.plugin->gpsConfiguration());
        EXPECT_EQ(settings[0].m_Purpose, c.plugin->purpose());
        EXPECT_EQ(settings[0].m_CaptionKind, c.captionKind);
        EXPECT_TRUE(settings[0].m_bNmeaOutputButton);
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0].m_PositionSource, c.plugin->purpose());
        EXPECT_EQ(status[0].m_CaptionPrefix, c.plugin->name(0));
        c.plugin->setConfiguration(nullptr);
    }
}

} // namespace
