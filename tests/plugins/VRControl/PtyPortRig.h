#ifndef TESTS_PLUGINS_VRCONTROL_PTYPORTRIG_H
#define TESTS_PLUGINS_VRCONTROL_PTYPORTRIG_H

// The serial driver tests' line: the system made, a pseudo-terminal whose
// slave side is the device of port P5 under the test root, and the
// system's own thread of P5 running (closed: the driver opens it). The
// test is the controller thread and moves the port clock itself.

#include "core/PortThread.h"
#include "core/System.h"
#include "platform/SerialLine.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestPortClock.h"
#include "TestTime.h"

#include <gtest/gtest.h>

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

    Platform::SerialLine::LineRecord Record() const
    {
        return Platform::SerialLine::Record(port->GetDevicePath().toStdString());
    }

    LoggedTempRoot root{8};
    CTestPortClock clock;
    PtyPeer pty;
    CPortThread* port = nullptr;
};

#endif
