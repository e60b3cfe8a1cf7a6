#ifndef TESTS_CORE_RECEIVER_RECEIVERSYSTEMFIXTURE_H
#define TESTS_CORE_RECEIVER_RECEIVERSYSTEMFIXTURE_H

// The system object in a fresh root, with port 0's device ("/dev/ttyS1")
// a pseudo-terminal whose master side the test writes to.

#include "ReceiverTestSupport.h"

#include "MessagingProtocol.h"
#include "Paths.h"
#include "PortThread.h"
#include "PreferencesEntry.h"
#include "ProgramLog.h"
#include "SerialLine.h"
#include "System.h"
#include "TempRoot.h"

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
        std::filesystem::create_directories(m_root.path("/var/log"));
        std::filesystem::create_directories(m_root.path("/dev"));
        m_logPath = m_root.path("/var/log/ProgramLog.txt");
        CProgramLog::Init(m_logPath.c_str(), 4 * 1048576, 8192);
        CProgramLog::SetLogLevel(14);
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_peer.Open());
        std::filesystem::create_symlink(m_peer.SlavePath(), m_root.path("/dev/ttyS1"));
        CSystem::create();
        m_subscriber = std::make_unique<ReceiverTest::RecordingSubscriber>();
        m_subscriber->Subscribe(3);
        m_subscriber->Subscribe(5);
        m_subscriber->Subscribe(0);
        m_subscriber->Start(QThread::NormalPriority);
        m_port = CSystem::getPortManager()->GetPortThread(0, false);
        ASSERT_NE(m_port, nullptr);
    }
    void TearDown() override
    {
        m_subscriber.reset();
        CSystem::stop();
        CSystem::destroy();
        CProgramLog::Close();
    }

    std::string Log() const { return TempRoot::ReadFile(m_logPath); }

    // Headings of the message boxes with this request id shown so far
    // (the test subscribes to type 14 to see them).
    std::vector<QString> Boxes(int id)
    {
        std::vector<QString> out;
        for (const SThreadedMessagePtr& m : m_subscriber->Messages()) {
            if (m->m_Type == 14) {
                auto data = std::static_pointer_cast<SMessageBoxDataMessage>(m);
                if (data->m_pRequest && data->m_pRequest->m_nRequestId == id)
                    out.push_back(data->m_pRequest->m_Heading);
            }
        }
        return out;
    }

    TempRoot m_root;
    std::string m_logPath;
    ReceiverTest::PtyPeer m_peer;
    std::unique_ptr<ReceiverTest::RecordingSubscriber> m_subscriber;
    CPortThread* m_port = nullptr;
};

#endif
