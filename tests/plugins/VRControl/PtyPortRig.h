#ifndef TESTS_PLUGINS_VRCONTROL_PTYPORTRIG_H
#define TESTS_PLUGINS_VRCONTROL_PTYPORTRIG_H

// The serial driver tests' line: the system made, a pseudo-terminal whose
// slave side is the device of port P5 under the test root, and the
// system's own thread of P5 running (closed: the driver opens it). The
// test is the controller thread and moves the port clock itself.

#include "RateTestSupport.h"

#include "core/PortThread.h"
#include "core/System.h"
#include "platform/SerialLine.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestPortClock.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <atomic>
#include <filesystem>
#include <functional>

class CPtyPortRig
{
public:
    // Call from SetUp, inside ASSERT_NO_FATAL_FAILURE.
    void Open()
    {
        CSystem::create();
        ASSERT_TRUE(pty.Open());
        std::filesystem::create_directories(root.path("/dev"));
        std::filesystem::create_symlink(pty.SlavePath(), root.path("/dev/ttyS0"));
        Platform::SerialLine::ResetHostState();
        port = CSystem::getPortManager()->GetPortThread(1, false);
        ASSERT_NE(nullptr, port);
        port->Start();
        // Requests reach the port thread once it runs.
        ASSERT_TRUE(WaitUntil([&] { return port->OpenPort(); }, 5000));
        port->ClosePort();
    }
    void Close() { CSystem::destroy(); }

    // Steps the driver until the condition holds (false when it did not
    // within the limit).
    static bool StepUntil(CLegacyVRProcessor& driver, const std::function<bool()>& condition, int limitMs = 5000)
    {
        return WaitUntil([&] {
            driver.Update();
            return condition();
        }, limitMs);
    }

    Platform::SerialLine::LineRecord Record() const
    {
        return Platform::SerialLine::Record(port->GetDevicePath().toStdString());
    }

    LoggedTempRoot root{8};
    CTestPortClock clock;
    PtyPeer pty;
    CPortThread* port = nullptr;
};

// A driver whose section events are counted (and dropped) and whose bus
// messages are kept.
template <class Driver>
class CObservedDriver : public Driver
{
public:
    explicit CObservedDriver(CPortThread* port) : Driver(port) { m_published.Attach(*this); }
    void PostEvent(QEvent* event) override
    {
        ++events;
        delete event;
    }
    std::vector<QString> Boxes() { return m_published.Boxes(); }
    std::atomic<int> events{0};

private:
    RateTest::CPublished m_published;
};

#endif
