// The port manager: two port threads and the CAN manager, claims on ports,
// and a stop that joins every thread.

#include "core/PortThread.h"

#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "core/Bus/SubscriberThread.h"
#include "utilities/ProgramLog.h"
#include "PtyPeer.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Ignores what it is given: these tests need just a non-null receiver, because a port counts as
// claimed as long as one is set on it.
class NullReceiver : public CPortDataReceiver
{
public:
    void ReceiveData(const char*, int) override {}
};

class PortManagerTest : public ::testing::Test
{
protected:
    // Lives in the fixture, so it is built before a test's managers and ports and destroyed after
    // them. That is why the log can still be read once a manager is gone.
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
    // An index other than 0 or 1 yields null even with the second argument true, which otherwise
    // hands out a port whether or not it is claimed.
    EXPECT_EQ(manager.GetPortThread(2, true), nullptr);
    EXPECT_EQ(manager.GetPortThread(-1, true), nullptr);

    NullReceiver receiver;
    p4->SetDataReceiver(&receiver);
    // The receiver pointer itself is the claim: with false a claimed port is withheld, with true
    // the same thread object is still returned. Port 1 stays free, so claims are kept per port.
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
    // The second round shows that StartAll works again on the same manager after StopAll, with new
    // claims on both ports.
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
        // StopAll clears the receivers itself; the test never calls SetDataReceiver(nullptr). The
        // next round and the receiver's destruction both rely on this.
        EXPECT_EQ(p4->GetDataReceiver(), nullptr);
        EXPECT_EQ(p5->GetDataReceiver(), nullptr);
        EXPECT_FALSE(p4->isRunning());
        EXPECT_FALSE(p5->isRunning());
        EXPECT_FALSE(manager.GetCanManager()->isRunning());
    }
    // Read after both rounds, so a thread that overran its stop in either one would show up here.
    const std::string log = m_root.logText();
    EXPECT_EQ(log.find("did not finish"), std::string::npos);
    EXPECT_EQ(log.find("had to be killed"), std::string::npos);
}

TEST_F(PortManagerTest, CanAccessWithoutAPeerFindsNoNode)
{
    // No CAN device answers here: both buses' ports exist, and no node is
    // ever found on them.
    CPortManager manager;
    // StartAll is not called in this test: both stacks are there without any thread having been
    // started.
    ASSERT_NE(manager.GetCANStack(0), nullptr);
    ASSERT_NE(manager.GetCANStack(1), nullptr);
    EXPECT_EQ(manager.GetCANStack(0)->GetBus(), 0);
    EXPECT_EQ(manager.GetCANStack(1)->GetOwnAddress(), 0xBC);
    EXPECT_EQ(manager.GetCANStack(2), nullptr); // reported as a consistency check
    EXPECT_EQ(manager.FindCANDevice(0x26), nullptr);
    EXPECT_EQ(manager.FindCANDeviceByName(0x123456789abcdefULL), nullptr);
    // Has no result to check; the call just has to return with nobody on the bus.
    manager.RequestCanAddressClaims();
}

TEST_F(PortManagerTest, TheCanManagerServicesUntilStoppedAndCanRestart)
{
    CanManager can;
    can.Start();
    // Taken after Start, so the count may already be above zero. The test therefore waits for a
    // rise above this value, not for a fixed number.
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
        // The inner scope ends with the threads running and no StopAll, which leaves the whole
        // shutdown to the destructor.
        CPortManager manager;
        manager.StartAll();
        p4 = manager.GetPortThread(0, true);
        ASSERT_TRUE(p4->isRunning());
    }
    // Under AddressSanitizer a thread still running here would touch freed memory.
    const std::string log = m_root.logText();
    // The number in the parentheses is the port number, so both port threads must have been
    // destroyed, not just the one fetched above.
    EXPECT_NE(log.find("CPortThread::~CPortThread( 0 )"), std::string::npos);
    EXPECT_NE(log.find("CPortThread::~CPortThread( 1 )"), std::string::npos);
}

// The headings of the message boxes asked for on the bus.
class BoxHeadings : public CSubscriberThread
{
public:
    BoxHeadings() : CSubscriberThread(5, 5)
    {
        // Subscribed before the thread starts, so its loop begins with the subscription in place.
        Subscribe(SMessageBoxDataMessage::eMessageType);
        Start(QThread::NormalPriority);
    }
    ~BoxHeadings() override
    {
        // The thread has to end here and not in the base destructor: by then m_lock, m_headings
        // and this class's ProcessMessages would be gone while the thread might still use them.
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return "BoxHeadings"; }
    // Returns a copy made under the lock, since the test thread reads while this object's own
    // thread appends.
    std::vector<QString> Headings()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_headings;
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            // The cast is unchecked and holds because this class subscribes to a single message
            // type. A second subscription would need a look at the type first.
            const auto* box = static_cast<const SMessageBoxDataMessage*>(message.get());
            std::lock_guard<std::mutex> guard(m_lock);
            if (box->m_pRequest)
                m_headings.push_back(box->m_pRequest->m_Heading);
        }
    }

private:
    std::mutex m_lock;
    std::vector<QString> m_headings;
};

// Tests the condition before the clock, so a state reached during the last sleep still counts, and
// a time-out of 0 still gets one look.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(2);
    }
    return true;
}

TEST_F(PortManagerTest, APortIsOpenedOnlyOnceHandedOutAndItsFailureNamesTheDeviceNotTheHostPath)
{
    // Port 0's device is there, port 1's ("/dev/ttyS0") is not.
    std::filesystem::create_directories(m_root.path("/dev"));
    PtyPeer peer;
    ASSERT_TRUE(peer.Open());
    // Port 0 opens its usual name under the test root and lands on the pty's slave side. No link
    // is made for /dev/ttyS0, so port 1 must fail.
    std::filesystem::create_symlink(peer.SlavePath(), m_root.path("/dev/ttyS1"));
    // Created before the manager, so it is already subscribed when the first open can fail.
    BoxHeadings boxes;

    CPortManager manager;
    manager.StartAll();
    CPortThread* p4 = manager.GetPortThread(0, false);
    ASSERT_NE(p4, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return p4->IsOpen(); }, 3000));
    // Nothing asked for port 1: it was never tried, so nothing failed.
    QThread::msleep(300);
    EXPECT_EQ(m_root.logText().find("could not be opened"), std::string::npos);
    EXPECT_EQ(m_root.logText().find("FAILED TO OPEN PORT"), std::string::npos);
    EXPECT_TRUE(boxes.Headings().empty());

    // Handed out, it is tried; the box names the device as the driver knows
    // it, the log says where it lies on this host.
    CPortThread* p5 = manager.GetPortThread(1, true);
    ASSERT_NE(p5, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return p5->GetOpenFailureCount() >= 1; }, 3000));
    // The failure is counted on the port thread, but its box arrives through another thread's
    // queue, so it needs a wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Headings().empty(); }, 3000));
    const std::vector<QString> headings = boxes.Headings();
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_TRUE(headings[0].startsWith("Port 1 (/dev/ttyS0) could not be opened error code = ")) << headings[0].toStdString();
    EXPECT_FALSE(headings[0].contains(QString::fromStdString(m_root.path("")))) << headings[0].toStdString();
    const std::string log = m_root.logText();
    EXPECT_NE(log.find("Port 1 (/dev/ttyS0) could not be opened error code = "), std::string::npos);
    EXPECT_NE(log.find("Port 1 is " + m_root.path("/dev/ttyS0") + " on this host"), std::string::npos);
    EXPECT_TRUE(p4->IsOpen());
    manager.StopAll();
}

} // namespace
