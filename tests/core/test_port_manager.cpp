// The port manager: two port threads and the CAN manager, claims on ports,
// and a stop that joins every thread.

#include "core/PortThread.h"

#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

class NullReceiver : public CPortDataReceiver
{
public:
    void ReceiveData(const char*, int) override {}
};

class PortManagerTest : public ::testing::Test
{
protected:
    LoggedTempRoot m_root{14, 1048576, 8192};
};

TEST_F(PortManagerTest, APortIsHandedToOneReceiverAtATime)
{
    CPortManager manager;
    CPortThread* p4 = manager.GetPortThread(0, false);
    CPortThread* p5 = manager.GetPortThread(1, false);
    ASSERT_NE(p4, nullptr);
    ASSERT_NE(p5, nullptr);
    EXPECT_NE(p4, p5);
    EXPECT_EQ(p4->GetPortNumber(), 0);
    EXPECT_EQ(p5->GetPortNumber(), 1);
    EXPECT_EQ(manager.GetPortThread(2, true), nullptr);
    EXPECT_EQ(manager.GetPortThread(-1, true), nullptr);

    NullReceiver receiver;
    p4->SetDataReceiver(&receiver);
    EXPECT_EQ(manager.GetPortThread(0, false), nullptr);
    EXPECT_EQ(manager.GetPortThread(0, true), p4);
    EXPECT_EQ(manager.GetPortThread(1, false), p5);
    p4->SetDataReceiver(nullptr);
    EXPECT_EQ(manager.GetPortThread(0, false), p4);
}

TEST_F(PortManagerTest, StopAllReleasesEveryClaimAndJoinsEveryThread)
{
    CPortManager manager;
    NullReceiver receiver;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        manager.StartAll();
        CPortThread* p4 = manager.GetPortThread(0, true);
        CPortThread* p5 = manager.GetPortThread(1, true);
        p4->SetDataReceiver(&receiver);
        p5->SetDataReceiver(&receiver);
        EXPECT_TRUE(p4->isRunning());
        EXPECT_TRUE(p5->isRunning());
        ASSERT_NE(manager.GetCanManager(), nullptr);
        EXPECT_TRUE(manager.GetCanManager()->isRunning());

        manager.StopAll();
        EXPECT_EQ(p4->GetDataReceiver(), nullptr);
        EXPECT_EQ(p5->GetDataReceiver(), nullptr);
        EXPECT_FALSE(p4->isRunning());
        EXPECT_FALSE(p5->isRunning());
        EXPECT_FALSE(manager.GetCanManager()->isRunning());
    }
    const std::string log = m_root.logText();
    EXPECT_EQ(log.find("did not finish"), std::string::npos);
    EXPECT_EQ(log.find("had to be killed"), std::string::npos);
}

TEST_F(PortManagerTest, CanAccessWithoutAPeerFindsNoNode)
{
    // No CAN device answers here: both buses' ports exist, and no node is
    // ever found on them.
    CPortManager manager;
    ASSERT_NE(manager.GetCANStack(0), nullptr);
    ASSERT_NE(manager.GetCANStack(1), nullptr);
    EXPECT_EQ(manager.GetCANStack(0)->GetBus(), 0);
    EXPECT_EQ(manager.GetCANStack(1)->GetOwnAddress(), 0xBC);
    EXPECT_EQ(manager.GetCANStack(2), nullptr); // reported as a consistency check
    EXPECT_EQ(manager.FindCANDevice(0x26), nullptr);
    EXPECT_EQ(manager.FindCANDeviceByName(0x123456789abcdefULL), nullptr);
    manager.RequestCanAddressClaims();
}

TEST_F(PortManagerTest, TheCanManagerServicesUntilStoppedAndCanRestart)
{
    CanManager can;
    can.Start();
    const long long before = can.GetPassCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (can.GetPassCount() <= before && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(2);
    EXPECT_GT(can.GetPassCount(), before);
    EXPECT_TRUE(can.StopAndWait(2000));
    // Joined: no pass after the stop.
    EXPECT_FALSE(can.isRunning());
    can.Start();
    EXPECT_TRUE(can.isRunning());
    // The destructor stops and joins it.
}

TEST_F(PortManagerTest, DestroyingAManagerWithRunningThreadsJoinsThem)
{
    CPortThread* p4 = nullptr;
    {
        CPortManager manager;
        manager.StartAll();
        p4 = manager.GetPortThread(0, true);
        ASSERT_TRUE(p4->isRunning());
    }
    // Under AddressSanitizer a thread still running here would touch freed memory.
    const std::string log = m_root.logText();
    EXPECT_NE(log.find("CPortThread::~CPortThread( 0 )"), std::string::npos);
    EXPECT_NE(log.find("CPortThread::~CPortThread( 1 )"), std::string::npos);
}

} // namespace
