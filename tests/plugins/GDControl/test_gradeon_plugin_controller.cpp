// The levelling plugins make their blades' controllers at start and hand
// them to the controller manager's hooks: the primary finds the valve
// module on the bus, the second blade drives channel 1 of the same module.

#include "LevellingBench.h"

#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/PluginManager/PluginServices.h"

#include <algorithm>

namespace {

class GradeonPluginControllerTest : public LevellingBench
{
protected:
    void SetUp() override
    {
        LevellingBench::SetUp();
        PluginServices::SetLevellingControllerHooks(
            [this](CGDController* c) { stepped.push_back(c); },
            [this](CGDController* c) { stepped.erase(std::remove(stepped.begin(), stepped.end(), c), stepped.end()); });
    }
    void TearDown() override
    {
        plugins.reset();
        PluginServices::SetLevellingControllerHooks(nullptr, nullptr);
        LevellingBench::TearDown();
    }
    void Cycle(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            Step();
            for (CGDController* c : stepped)
                c->Update();
        }
    }

    std::vector<CGDController*> stepped;
    std::unique_ptr<CPluginManager> plugins = std::make_unique<CPluginManager>();
    ConfigItem primaryNode{"gradeon"};
    ConfigItem secondNode{"tandem"};
};

TEST_F(GradeonPluginControllerTest, BothBladesAreSteppedAndShareThePrimarysModule)
{
    ClaimBoth();
    CValvePersona* module = AddModule({});
    auto* primary = new CGradeonPlugin(false);
    auto* tandem = new CGradeonPlugin(true);
    plugins->addPlugin(primary);
    plugins->addPlugin(tandem);
    // The operator accepted this module before.
    primaryNode.setString(CGDController::kConfirmedNameKey, QString::number(CanTestName(4711, 77, 129), 16));
    primary->setConfiguration(&primaryNode);
    secondNode.setInt("type", CGDController::eDualRight);
    tandem->setConfiguration(&secondNode);
    primary->start();
    tandem->start();
    ASSERT_EQ(2u, stepped.size());
    EXPECT_EQ(primary->GetController(), stepped[0]);
    EXPECT_EQ(2, stepped[0]->GetKind());
    EXPECT_EQ(7, stepped[1]->GetKind());
    // The settings are created with their defaults.
    EXPECT_TRUE(primaryNode.hasItem("CanBus"));
    EXPECT_TRUE(primaryNode.hasItem("PGainRaise"));
    for (int i = 0; i < 150 && stepped[0]->IsDetecting(); ++i)
        Cycle();
    EXPECT_EQ(2, stepped[0]->GetValveModuleType());
    EXPECT_EQ(2, stepped[1]->GetValveModuleType());
    EXPECT_EQ((std::vector<std::vector<std::uint8_t>>{{210, 8, 0, 135}}), module->Setup());
    // A stopped plugin's blade is off the manager's list.
    tandem->stop();
    EXPECT_EQ(1u, stepped.size());
    EXPECT_EQ(nullptr, tandem->GetController());
}

} // namespace
