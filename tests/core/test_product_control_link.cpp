// The product-control manager lives with its plugin below the core runtime:
// the controller manager steps it through a link the plugin services make,
// from the plugin's start until its stop.
#include "core/ControllerManager.h"
#include "core/ProductControlLink.h"
#include "core/System.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/PDController.h"
#include "plugins/PluginManager/PluginServices.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Counts its steps so that a test can see the manager's thread at work. Update() runs on that
// thread while the test reads from its own, so m_updates is touched only under m_lock, and each
// step wakes a waiting test.
class CCountingProductController : public CPDController
{
public:
    void Update() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_updates;
        m_changed.notify_all();
    }
    QString GetName() override { return "counting product control"; }
    bool IsReady() override { return true; }
    int GetConfiguredChannelCount() override { return 0; }
    void SetChannelTargetRate(int, double) override {}

    int Updates()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_updates;
    }
    // The count runs from construction, not from this call, so steps already taken satisfy the
    // wait at once. Returns false if the count is still short after 10 seconds.
    bool WaitForUpdates(int count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_updates >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_updates = 0;
};

class ProductControlLink : public ::testing::Test
{
protected:
    void SetUp() override { CSystem::create(); }
    // Runs after the test body's locals are destroyed. Halt() comes first because the manager is
    // reached through CSystem, which the last call destroys.
    void TearDown() override
    {
        CSystem::getControllerManager()->Halt();
        ProductControlServices::Uninstall();
        CSystem::destroy();
    }
    LoggedTempRoot m_root{14};
};

TEST_F(ProductControlLink, TheControllerManagerStepsAProductControllerUntilItIsTakenBack)
{
    CCountingProductController controller;
    EXPECT_FALSE(PluginServices::AddProductController(&controller)); // nothing installed
    ProductControlServices::Install();
    ASSERT_TRUE(PluginServices::AddProductController(&controller));
    CAbstractController* link = CSystem::getControllerManager()->FindControllerByType(6);
    ASSERT_NE(nullptr, link);
    EXPECT_EQ("counting product control", link->GetName());
    EXPECT_EQ(3, link->GetKind());

    CSystem::getControllerManager()->StartThread();
    // Three steps show that the thread keeps coming back to the controller; a single one could be
    // a one-off call.
    ASSERT_TRUE(controller.WaitForUpdates(3));
    PluginServices::RemoveProductController(&controller);
    // No step is under way once the call returned, and none follows.
    const int updates = controller.Updates();
    EXPECT_EQ(nullptr, CSystem::getControllerManager()->FindControllerByType(6));
    CSystem::getControllerManager()->Halt();
    // Read again only after Halt(), with the controller still in scope: had the count been 5 after
    // the removal, a late step would make it 6 here.
    EXPECT_EQ(updates, controller.Updates());
}

TEST_F(ProductControlLink, ThePluginRunsItsManagerFromStartToStop)
{
    ProductControlServices::Install();
    CKeltoPlugin plugin;
    plugin.start();
    ASSERT_TRUE(plugin.IsManagerRunning());
    CAbstractController* link = CSystem::getControllerManager()->FindControllerByType(6);
    ASSERT_NE(nullptr, link);
    EXPECT_EQ("Multi-Application Control", link->GetName());
    EXPECT_FALSE(link->IsReady()); // no master on the bus
    CSystem::getControllerManager()->StartThread();
    // The manager's thread is still running here, so the plugin takes its controller back from a
    // live loop; TearDown() halts the thread afterwards. link is not used past this point.
    plugin.stop();
    EXPECT_FALSE(plugin.HasManager());
    EXPECT_EQ(nullptr, CSystem::getControllerManager()->FindControllerByType(6));
}

} // namespace
