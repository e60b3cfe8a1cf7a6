// The serial rate-control plugin's way to its driver (it sits below the
// drivers' library): the driver made by name on a free port, a busy port or
// an unknown name refused, calls run under the controller manager's lock,
// and a serial rate controller beside a GPS receiver counts as no receiver.

#include "core/ControllerManager.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/PortThread.h"
#include "core/Receiver/PortSubscriberThread.h"
#include "core/System.h"
#include "plugins/PluginManager/PluginServices.h"
#include "ratecontrol/LegacyVRProcessor.h"
#include "ratecontrol/RateControlServices.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Gives each test a fresh CSystem with the rate-control services installed, so ports claimed and
// controllers added by one test do not reach the next.
class RateControlServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        RateControlServices::Install();
    }
    void TearDown() override
    {
        // The manager's thread is stopped first, so that it steps no controller while the services
        // and the system are taken down.
        CSystem::getControllerManager()->Stop();
        // The first test has uninstalled the services itself by now, so this call must also work
        // when there is nothing left to remove.
        RateControlServices::Uninstall();
        CSystem::destroy();
    }
    LoggedTempRoot m_root{8};
};

// Counts its own steps. The count is atomic because the manager's thread raises it while the
// test's thread reads it.
class CCountingController : public CAbstractController
{
public:
    CCountingController() : CAbstractController(3) {}
    int GetType() override { return 99; }
    QString GetName() override { return QStringLiteral("counting"); }
    bool IsReady() override { return true; }
    void Update() override { updates.fetch_add(1); }
    std::atomic<int> updates{0};
};

class CFakeReceiver : public CReceiverController
{
public:
    CFakeReceiver() : CReceiverController(1) {}
    QString GetName() override { return QStringLiteral("receiver"); }
    bool IsReady() override { return true; }
};

} // namespace

TEST_F(RateControlServicesTest, TheDriverIsMadeByNameOnAFreePortOnly)
{
    ASSERT_TRUE(PluginServices::HasRateControllerMaker());
    SRateControllerRequest request;
    request.m_Driver = "Dickey John";
    request.m_Port = 1;
    const SRateControllerResult made = PluginServices::MakeRateController(request);
    ASSERT_TRUE(made.m_bPortAvailable);
    ASSERT_NE(nullptr, made.m_pDriver);
    auto* driver = dynamic_cast<CLegacyVRProcessor*>(made.m_pDriver);
    ASSERT_NE(nullptr, driver);
    // Compared after a cast to the same base class: an object with several bases can have a
    // different address for each. The port's data receiver is compared in the same way below.
    EXPECT_EQ(made.m_pDriver->AsController(), static_cast<CAbstractController*>(driver));
    EXPECT_EQ("Dickey John", driver->GetName());
    EXPECT_EQ(1, driver->GetType());
    EXPECT_TRUE(driver->HasRateControl());
    CPortThread* port = CSystem::getPortManager()->GetPortThread(1, true);
    EXPECT_EQ(static_cast<CPortDataReceiver*>(driver), port->GetDataReceiver());

    // The port is claimed now.
    const SRateControllerResult again = PluginServices::MakeRateController(request);
    // The two refusals differ in this flag: a busy port gives false, an unknown name gives true.
    // The driver is null in both, so a caller has to look at the flag to tell them apart.
    EXPECT_FALSE(again.m_bPortAvailable);
    EXPECT_EQ(nullptr, again.m_pDriver);

    request.m_Driver = "Nonesuch";
    // A port that is still free. On port 1 the request could be refused because the port is taken,
    // and the name would not be tested.
    request.m_Port = 0;
    const SRateControllerResult unknown = PluginServices::MakeRateController(request);
    EXPECT_TRUE(unknown.m_bPortAvailable);
    EXPECT_EQ(nullptr, unknown.m_pDriver);
    EXPECT_NE(std::string::npos, m_root.logText().find("No serial rate-controller driver named \"Nonesuch\""));
    // Nothing claimed the port for the unknown name.
    EXPECT_EQ(nullptr, CSystem::getPortManager()->GetPortThread(0, true)->GetDataReceiver());

    // Deleting the driver lets go of its port.
    delete driver;
    EXPECT_EQ(nullptr, port->GetDataReceiver());

    RateControlServices::Uninstall();
    EXPECT_FALSE(PluginServices::HasRateControllerMaker());
    EXPECT_EQ(nullptr, PluginServices::MakeRateController(request).m_pDriver);
}

TEST_F(RateControlServicesTest, ALockedCallRunsBetweenTheControllersSteps)
{
    auto* counting = new CCountingController;
    CControllerManager* manager = CSystem::getControllerManager();
    manager->AddController(counting);
    manager->StartThread();
    // Two steps show that the thread is really running. Without that, the lack of steps under the
    // lock would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return counting->updates.load() >= 2; }, 5000));
    bool stepped = false;
    bool ran = false;
    PluginServices::RunControllersLocked([&] {
        ran = true;
        // Read inside the locked call, so a step made just before the lock was taken is not
        // counted as one made during it.
        const int before = counting->updates.load();
        // Several of the manager's 10 ms periods: no step may come.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
        while (std::chrono::steady_clock::now() < end)
            stepped = stepped || counting->updates.load() != before;
    });
    // stepped would also stay false if the call had never been made.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(stepped);
    const int after = counting->updates.load();
    // The steps must go on afterwards, which shows that the lock was released again.
    EXPECT_TRUE(WaitUntil([&] { return counting->updates.load() > after; }, 5000));
}

TEST_F(RateControlServicesTest, ASerialRateControllerBesideAGPSReceiverIsNoReceiver)
{
    CControllerManager* manager = CSystem::getControllerManager();
    manager->AddController(new CFakeReceiver);
    SRateControllerRequest request;
    request.m_Driver = "Dickey John";
    request.m_Port = 1;
    const SRateControllerResult made = PluginServices::MakeRateController(request);
    ASSERT_NE(nullptr, made.m_pDriver);
    manager->AddController(made.m_pDriver->AsController());
    // Two controllers are in the manager but one is counted. The rate controller is still found by
    // its type, 1, so it was added and is merely not counted as a receiver.
    EXPECT_EQ(1, manager->CountGPSReceivers());
    EXPECT_EQ(1, GuidanceServices::GPSReceiverCount());
    EXPECT_EQ(made.m_pDriver->AsController(), manager->FindControllerByType(1));
}
