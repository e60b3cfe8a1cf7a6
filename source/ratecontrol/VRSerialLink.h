#ifndef RATECONTROL_VRSERIALLINK_H
#define RATECONTROL_VRSERIALLINK_H

// The port open of the Raven and Rawson drivers: the open that never waits
// on the port thread (SerialDriverSupport.h), with the drivers' log lines
// when it fails.

#include "ratecontrol/SerialDriverSupport.h"
#include "utilities/ProgramLog.h"

class CVRLoggedOpening
{
public:
    // The driver's name in the log lines, such as "RAVEN".
    explicit CVRLoggedOpening(const char* logName) : m_logName(logName) {}

    // One step of the open with these settings: 30 while the port thread
    // is at it, 0 open, 21 failed (logged; Close it).
    int Step(CPortThread& port, const PortSettings& settings)
    {
        int r = eVRBusy;
        if (!m_opening.IsOpening()) {
            m_wasOpen = port.IsOpen();
            r = m_opening.Begin(port, settings);
        } else {
            r = m_opening.Poll(port);
        }
        if (r != eVRBusy && r != eVROk)
            CProgramLog::Log(eLogError, m_wasOpen ? "%s VR DRIVER UNABLE TO REOPEN COMM PORT"
                                                  : "%s VR DRIVER UNABLE TO OPEN COMM PORT",
                             m_logName);
        return r;
    }
    bool IsOpening() const { return m_opening.IsOpening(); }
    // Asks the port thread for the close (queued bytes first, then RTS low).
    void Close(CPortThread* port) { m_opening.Close(port); }

private:
    const char* m_logName;
    bool m_wasOpen = false;
    SerialDriver::CPortOpening m_opening;
};

#endif
