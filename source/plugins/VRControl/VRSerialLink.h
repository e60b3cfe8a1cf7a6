#ifndef PLUGINS_VRCONTROL_VRSERIALLINK_H
#define PLUGINS_VRCONTROL_VRSERIALLINK_H

// The non-blocking port open of the serial rate drivers: the settings and
// the open are handed to the port thread, and each step of the controller
// thread looks whether it has been carried out, up to a deadline on the
// port clock. Nothing here waits.

#include "core/PortClock.h"
#include "core/PortThread.h"

class CVRPortOpener
{
public:
    // The port thread has this long to open and set up the port.
    static constexpr int kOpenTimeoutMs = 2000;

    // Asks for the open with these settings (RTS dropped while they are
    // applied, raised after); false when the port thread refused it.
    bool Begin(CPortThread* port, const PortSettings& settings)
    {
        m_wasOpen = port->IsOpen();
        m_request = port->OpenWithSettingsAsync(settings, true);
        m_deadline.Start();
        return m_request != 0;
    }
    // 0 open, 30 not carried out yet, 21 failed or timed out.
    int Poll(const CPortThread* port) const
    {
        if (static_cast<int>(port->GetAsyncDone() - m_request) < 0)
            return m_deadline.Elapsed() < kOpenTimeoutMs ? 30 : 21;
        return port->IsOpen() ? 0 : 21;
    }
    // The port was open already when the open was asked (a reopen).
    bool WasOpen() const { return m_wasOpen; }

private:
    unsigned m_request = 0;
    bool m_wasOpen = false;
    CClockStopwatch m_deadline;
};

#endif
