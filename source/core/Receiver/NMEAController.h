#ifndef CORE_RECEIVER_NMEACONTROLLER_H
#define CORE_RECEIVER_NMEACONTROLLER_H

// The receiver component of a receiver that only sends NMEA 0183: it owns
// the receiver thread bound to the port and the NMEA processing thread that
// turns the text into fixes. Both run from construction on; the component
// itself does no per-cycle work.

#include "core/Receiver/PortSubscriberThread.h"

class CNMEAGPSReceiver;
class CNMEAProcessingThread;

class NMEAController : public CReceiverController
{
public:
    static const int kControllerType = 5;

    NMEAController(CPortThread* port, int purpose);
    ~NMEAController() override = default;

    int GetType() override { return kControllerType; }
    void Update() override {}
    QString GetName() override { return "NMEAController"; }
    QString GetStatusText() override { return m_threads.StatusText("NMEAController"); }
    bool IsReady() override { return true; }

    // Passed on to the processing thread, which subtracts it from every
    // following GGA altitude.
    void SetAntennaHeightOffset(double metres);
    // Applies the NMEA port settings of the preferences to the port again.
    void ReconnectPort();

    CNMEAProcessingThread* GetProcessingThread() const { return m_threads.Processor(); }
    CNMEAGPSReceiver* GetReceiverThread() const { return m_pReceiver; }

private:
    CNMEAGPSReceiver* m_pReceiver = nullptr; // owned through m_threads
    CReceiverThreads m_threads;
};

#endif
