#ifndef TESTS_CORE_RECEIVER_RECEIVERSYSTEMFIXTURE_H
#define TESTS_CORE_RECEIVER_RECEIVERSYSTEMFIXTURE_H

// The system object in a fresh root with the program log open, with port
// 0's device ("/dev/ttyS1") a pseudo-terminal whose master side the test
// writes to. A fixture that sets m_useTestClock in its constructor runs the
// port, receiver and NMEA threads on a test clock (TestPortClock.h).

#include "ReceiverTestSupport.h"

#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"
#include "platform/SerialLine.h"
#include "core/System.h"
#include "TempRoot.h"
#include "TestPortClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ReceiverSystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (m_useTestClock)
            m_clock = std::make_unique<CTestPortClock>();
        std::filesystem::create_directories(m_root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_peer.Open());
        std::filesystem::create_symlink(m_peer.SlavePath(), m_root.path("/dev/ttyS1"));
        CSystem::create();
        m_subscriber = std::make_unique<ReceiverTest::RecordingSubscriber>();
        m_subscriber->Subscribe(kGPSDataMessage);
        m_subscriber->Subscribe(kGPSEventMessage);
        m_subscriber->Subscribe(kCoreUIMessage);
        m_subscriber->Start(QThread::NormalPriority);
        m_port = CSystem::getPortManager()->GetPortThread(0, false);
        ASSERT_NE(m_port, nullptr);
    }
    void TearDown() override
    {
        m_subscriber.reset();
        CSystem::stop();
        CSystem::destroy();
        m_clock.reset();
    }

    std::string Log() const { return m_root.logText(); }

    // Headings of the message boxes with this request id shown so far
    // (the test subscribes to type 14 to see them).
    std::vector<QString> Boxes(int id)
    {
        std::vector<QString> out;
        for (const SThreadedMessagePtr& m : m_subscriber->Messages()) {
            if (m->m_Type == kMessageBoxMessage) {
                auto data = std::static_pointer_cast<SMessageBoxDataMessage>(m);
                if (data->m_pRequest && data->m_pRequest->m_nRequestId == id)
                    out.push_back(data->m_pRequest->m_Heading);
            }
        }
        return out;
    }

    // Moves the test clock on (the fixture must use it).
    void Advance(qint64 ms)
    {
        ASSERT_NE(m_clock, nullptr);
        m_clock->Advance(ms);
    }

    LoggedTempRoot m_root{14, 4 * 1048576, 8192};
    bool m_useTestClock = false;
    std::unique_ptr<CTestPortClock> m_clock;
    ReceiverTest::PtyPeer m_peer;
    std::unique_ptr<ReceiverTest::RecordingSubscriber> m_subscriber;
    CPortThread* m_port = nullptr;
};

#endif
