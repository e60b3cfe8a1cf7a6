/*
 * Runs a CControllerManager on its own thread with counting controllers and checks when it starts,
 * updates, feeds, stops and deletes them. Fixes go in through the static
 * CGuidanceThread::SetFixes, and the manager passes a new one to NewPosition according to the
 * controller's kind. The test thread follows this only through atomic counts, waiting for updates
 * to go by before it checks that nothing more has happened. Fixes and the suspended flag are
 * shared by the whole process, so they are set back around each test.
 */
#include "core/ControllerManager.h"
#include "TestTime.h"

#include "core/Guidance/GuidanceThread.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Kept outside the controller, because the manager deletes its controllers and the tests read the
// counts afterwards. In each test it is declared before the manager and so outlives it. lastFix
// starts at -1, which means no fix was handed over.
struct SCounts {
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> updates{0};
    std::atomic<int> positions{0};
    std::atomic<int> lastFix{-1};
    std::atomic<int> deleted{0};
};

class CCountingController : public CAbstractController
{
public:
    CCountingController(int kind, SCounts& counts, const QString& name = "Counter")
        : CAbstractController(kind), m_counts(counts), m_name(name)
    {
    }
    // Counting the destructor shows that Stop deletes the controller, and that it does so once.
    ~CCountingController() override { ++m_counts.deleted; }
    // All the controllers here share type 1, which the lookup by type relies on.
    int GetType() override { return 1; }
    QString GetName() override { return m_name; }
    bool IsReady() override { return true; }
    bool Start() override
    {
        ++m_counts.starts;
        return true;
    }
    bool Stop() override
    {
        ++m_counts.stops;
        return true;
    }
    void Update() override { ++m_counts.updates; }
    void NewPosition(const SGPSData& fix) override
    {
        ++m_counts.positions;
        m_counts.lastFix = fix.m_FixCounter;
    }

private:
    SCounts& m_counts;
    QString m_name;
};

// Checks the condition every 5 ms. The limit goes through ScaledTimeoutMs, so the real wait may
// differ from the ms passed in.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(ms));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ControllerManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empty fixes replace those of an earlier test, whose counter could otherwise reach a new
        // controller.
        CGuidanceThread::SetFixes(SGPSData(), SGPSData());
        CSystem::setSuspended(false);
    }
    void TearDown() override { CSystem::setSuspended(false); }
};

TEST_F(ControllerManagerTest, EachNewFixReachesEachControllerOnce)
{
    SCounts vehicle;
    SCounts implement;
    CControllerManager manager;
    manager.AddController(new CCountingController(0, vehicle, "Vehicle"));
    manager.AddController(new CCountingController(7, implement, "Implement"));
    manager.StartThread();

    // More than five updates each give the manager enough cycles to hand out the empty fix, if it
    // were going to.
    ASSERT_TRUE(WaitFor([&] { return vehicle.updates > 5 && implement.updates > 5; }));
    EXPECT_EQ(vehicle.starts, 1);
    EXPECT_EQ(vehicle.positions, 0) << "no controller is handed an empty fix";
    EXPECT_EQ(implement.positions, 0);

    SGPSData vehicleFix;
    vehicleFix.m_FixCounter = 5;
    SGPSData implementFix;
    implementFix.m_FixCounter = 9;
    CGuidanceThread::SetFixes(vehicleFix, implementFix);
    ASSERT_TRUE(WaitFor([&] { return vehicle.positions >= 1 && implement.positions >= 1; }));
    // Further updates must pass with the same fix in place. A manager that handed it out in every
    // cycle would have raised the count of positions above 1 by then.
    const int updates = vehicle.updates;
    ASSERT_TRUE(WaitFor([&] { return vehicle.updates > updates + 5; }));
    EXPECT_EQ(vehicle.positions, 1);
    EXPECT_EQ(vehicle.lastFix, 5);
    EXPECT_EQ(implement.positions, 1);
    EXPECT_EQ(implement.lastFix, 9) << "kinds 7 and 8 work on the implement's fix";

    manager.Stop();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(vehicle.stops, 1);
    EXPECT_EQ(vehicle.deleted, 1);
    EXPECT_EQ(manager.FindControllerByName("Vehicle"), nullptr);
}

TEST_F(ControllerManagerTest, IdlesWhileSuspended)
{
    SCounts counts;
    CControllerManager manager;
    manager.AddController(new CCountingController(0, counts));
    manager.StartThread();
    ASSERT_TRUE(WaitFor([&] { return counts.updates > 2; }));
    CSystem::setSuspended(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let a running cycle finish
    const int updates = counts.updates;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One more update is allowed for a cycle that was still under way.
    EXPECT_LE(counts.updates, updates + 1);
    const auto halted = std::chrono::steady_clock::now();
    manager.Halt();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - halted, std::chrono::milliseconds(900))
        << "a halt is seen during the suspended sleep";
}

TEST_F(ControllerManagerTest, HaltRightAfterStartIsNotLost)
{
    // The halt races with the start of the new thread, so one pass could miss the bad moment. It
    // is tried 20 times.
    for (int i = 0; i < 20; ++i) {
        CControllerManager manager;
        manager.StartThread();
        manager.Halt();
        EXPECT_FALSE(manager.isRunning());
    }
}

TEST_F(ControllerManagerTest, LookUpsAndNullController)
{
    SCounts a;
    SCounts b;
    CControllerManager manager;
    // A null controller is accepted, and the lookups below must still work with it having been
    // passed in.
    manager.AddController(nullptr);
    auto* first = new CCountingController(0, a, "First");
    manager.AddController(first);
    manager.AddController(new CCountingController(0, b, "Second"));
    EXPECT_EQ(manager.FindControllerByName("First"), first);
    EXPECT_EQ(manager.FindControllerByName("first"), nullptr);
    // Both controllers report type 1, and the one added first is returned. The lookup by name is
    // exact, including the case of the letters.
    EXPECT_EQ(manager.FindControllerByType(1), first);
    EXPECT_EQ(manager.FindControllerByType(2), nullptr);
}

} // namespace
