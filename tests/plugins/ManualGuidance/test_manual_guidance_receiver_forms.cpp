// The Manual and Implement Guidance plugins open the receiver settings form
// (setup page 1) and the GPS status form (diagnostics page 1) through the
// receiver form services, each with its own purpose; a settings form that
// changed the port or receiver type makes the next start build a new
// receiver component.
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/PluginManager/ReceiverFormServices.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace GuiHarness;

namespace {

class ManualGuidanceReceiverFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A port that is free, with no component made on it.
        SPluginServices services;
        services.makeReceiver = [](const SReceiverRequest&) {
            SReceiverResult result;
            result.m_bPortAvailable = true;
            return result;
        };
        services.addController = [](CAbstractController*) {};
        PluginServices::Install(services);
    }
    void TearDown() override
    {
        PluginServices::Uninstall();
        ReceiverFormServices::SetReceiverSettingsRunner(nullptr);
        ReceiverFormServices::SetGPSStatusRunner(nullptr);
        GuiTest::TearDown();
    }
};

TEST_F(ManualGuidanceReceiverFormsTest, SetupPageOneRunsTheSettingsFormForThePluginsReceiver)
{
    const struct
    {
        int type;
        int purpose;
        const char* change; // the key the form changes, or none
        bool restart;
    } cases[] = {
        {2, 1, nullptr, false},
        {4, 4, "port", true},
        {2, 1, "selected_receiver_type", true},
        {2, 1, "selected_correction_type", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "plugin " << c.type << " change " << (c.change ? c.change : "none"));
        ManualGuidancePlugin plugin(c.type);
        ConfigItem node("guidance");
        plugin.setConfiguration(&node);
        // A first start consumes the initial "receiver changed" flag.
        plugin.start();
        ASSERT_FALSE(plugin.needsRestart());
        std::vector<SReceiverSettingsFormRequest> seen;
        ReceiverFormServices::SetReceiverSettingsRunner([&](const SReceiverSettingsFormRequest& request) {
            seen.push_back(request);
            if (c.change)
                request.m_pGPSNode->setInt(c.change, 1);
            return 1;
        });
        plugin.runSetup(false, 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].m_pGPSNode, plugin.gpsConfiguration());
        EXPECT_EQ(seen[0].m_Purpose, c.purpose);
        EXPECT_EQ(seen[0].m_CaptionKind, 1);
        EXPECT_TRUE(seen[0].m_bPortSelection);
        EXPECT_FALSE(seen[0].m_bNmeaOutputButton);
        EXPECT_EQ(plugin.needsRestart(), c.restart);
    }
}

TEST_F(ManualGuidanceReceiverFormsTest, DiagnosticsPageOneRunsTheStatusFormOfThePluginsFix)
{
    for (int type : {2, 4}) {
        ManualGuidancePlugin plugin(type);
        ConfigItem node("guidance");
        plugin.setConfiguration(&node);
        std::vector<SGPSStatusFormRequest> seen;
        ReceiverFormServices::SetGPSStatusRunner([&](const SGPSStatusFormRequest& request) {
            seen.push_back(request);
            return 1;
        });
        EXPECT_TRUE(plugin.hasDiagnostics(1));
        plugin.runDiagnostics(0);
        EXPECT_TRUE(seen.empty());
        plugin.runDiagnostics(1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].m_PositionSource, plugin.kind());
        EXPECT_EQ(seen[0].m_CaptionPrefix, plugin.name(0));
        EXPECT_EQ(seen[0].m_pController, plugin.receiver());
    }
}

} // namespace
