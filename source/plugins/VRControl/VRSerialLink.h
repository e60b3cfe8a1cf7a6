#ifndef PLUGINS_VRCONTROL_VRSERIALLINK_H
#define PLUGINS_VRCONTROL_VRSERIALLINK_H

// The non-blocking port open of the serial rate drivers: the settings and
// the open are handed to the port thread, and each step of the controller
// thread looks whether it has been carried out, up to a deadline on the
// port clock. Nothing here waits.

#include "core/PortClock.h"
#include "core/PortThread.h"
#include "utilities/ProgramLog.h"

class CVRPortOpener
{
public:
    // The port thread has this long to open and set up the port.
    static constexpr int kOpenTimeoutMs = 2000;

    // The driver's name in the log lines, such as "RAVEN".
    explicit CVRPortOpener(const char* logName) : m_logName(logName) {}

    // One step of the open at the baud rate and stop bits given, no parity,
    // no flow control, no read time-out (with eightBits 8 data bits, else
    // the port's own): 30 while the port thread is at it, 0 open, 21 failed
    // (logged). RTS is dropped while the settings are applied, then raised.
    int Step(CPortThread* port, BaudRateType baud, StopBitsType stopBits, bool eightBits)
    {
        if (!m_underWay) {
            PortSettings settings = port->GetPortSettings();
            settings.BaudRate = baud;
            if (eightBits)
                settings.DataBits = DATA_8;
            settings.Parity = PAR_NONE;
            settings.StopBits = stopBits;
            settings.FlowControl = FLOW_OFF;
            settings.Timeout_Sec = 0;
            settings.Timeout_Millisec = 0;
            m_wasOpen = port->IsOpen();
            m_request = port->OpenWithSettingsAsync(settings, true);
            if (m_request == 0)
                return Failed(false);
            m_underWay = true;
            m_deadline.Start();
            return 30;
        }
        if (static_cast<int>(port->GetAsyncDone() - m_request) < 0) {
            if (m_deadline.Elapsed() < kOpenTimeoutMs)
                return 30;
            m_underWay = false;
            return Failed(m_wasOpen);
        }
        m_underWay = false;
        return port->IsOpen() ? 0 : Failed(m_wasOpen);
    }
    // An open has been asked and not yet seen through.
    bool IsUnderWay() const { return m_underWay; }
    // Forgets an open under way (the port is being closed).
    void Cancel() { m_underWay = false; }

private:
    int Failed(bool reopen) const
    {
        CProgramLog::Log(eLogError, reopen ? "%s VR DRIVER UNABLE TO REOPEN COMM PORT"
                                           : "%s VR DRIVER UNABLE TO OPEN COMM PORT",
                         m_logName);
        return 21;
    }

    const char* m_logName;
    unsigned m_request = 0;
    bool m_wasOpen = false;
    bool m_underWay = false;
    CClockStopwatch m_deadline;
};

#endif
