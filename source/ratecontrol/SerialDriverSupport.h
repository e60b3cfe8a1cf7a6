#ifndef RATECONTROL_SERIALDRIVERSUPPORT_H
#define RATECONTROL_SERIALDRIVERSUPPORT_H

// What the serial drivers share beside the processor: the out-parameter
// rules of the driver interface (a null pointer is 2, a channel the
// controller lacks 3, and nothing is written unless the answer is 0), and
// the opening of the port without waiting on the port thread.

#include "core/PortClock.h"
#include "core/PortThread.h"
#include "ratecontrol/LegacyVRProcessor.h"

namespace SerialDriver {

template <class T> int Give(T* out, T value)
{
    if (!out)
        return eVRNullPointer;
    *out = value;
    return eVROk;
}

// table[channel] of a table of count entries.
template <class T> int GiveFromTable(int channel, const T* table, int count, T* out)
{
    if (!out)
        return eVRNullPointer;
    if (channel < 0 || channel >= count)
        return eVRNoChannel;
    *out = table[channel];
    return eVROk;
}

// The port's settings with these, no flow control in the settings and no
// read time-out.
inline PortSettings LineSettings(const CPortThread& port, BaudRateType baud, ParityType parity, StopBitsType stop)
{
    PortSettings settings = port.GetPortSettings();
    settings.BaudRate = baud;
    settings.DataBits = DATA_8;
    settings.Parity = parity;
    settings.StopBits = stop;
    settings.FlowControl = FLOW_OFF;
    settings.Timeout_Sec = 0;
    settings.Timeout_Millisec = 0;
    return settings;
}

// One open of the port, asked of the port thread and looked at in later
// steps; the close is asked the same way. For the controller thread.
class CPortOpening
{
public:
    static constexpr int kOpenTimeoutMs = 2000;

    // Asks for the open (RTS dropped while the settings change, raised
    // after): 30 under way, 21 refused (the port thread does not run).
    int Begin(CPortThread& port, const PortSettings& settings)
    {
        m_request = port.OpenWithSettingsAsync(settings, true);
        if (m_request == 0)
            return eVRPortFailed;
        m_deadline.Start();
        m_opening = true;
        return eVRBusy;
    }
    // 30 still opening, 0 open, 21 failed or not done in time.
    int Poll(CPortThread& port)
    {
        if (static_cast<int>(port.GetAsyncDone() - m_request) < 0) {
            if (m_deadline.Elapsed() < kOpenTimeoutMs)
                return eVRBusy;
            return eVRPortFailed;
        }
        m_opening = false;
        return port.IsOpen() ? eVROk : eVRPortFailed;
    }
    // Asks for the close (queued bytes first, then RTS low) when the port
    // is open or an open is under way.
    void Close(CPortThread* port)
    {
        if (port && (port->IsOpen() || m_opening))
            port->CloseAsync(true);
        m_opening = false;
    }
    bool IsOpening() const { return m_opening; }

private:
    unsigned m_request = 0;
    bool m_opening = false;
    CClockStopwatch m_deadline;
};

} // namespace SerialDriver

#endif
