#ifndef CORE_RECEIVER_NMEAGPSRECEIVER_H
#define CORE_RECEIVER_NMEAGPSRECEIVER_H

// The receiver thread of a receiver that only sends NMEA 0183: it sets the
// port to the NMEA settings of the preferences ("Ports" group) and hands the
// port's bytes at once to the component's NMEA processing thread.

#include "core/Receiver/PortSubscriberThread.h"

class CNMEAProcessingThread;

class CNMEAGPSReceiver : public CDataProcessingThread
{
public:
    CNMEAGPSReceiver(int purpose, CNMEAProcessingThread* processor);
    ~CNMEAGPSReceiver() override;

    QString GetName() override { return "CNMEAGPSReceiver"; }
    // Stores the port and applies the NMEA port settings to it; the
    // component makes this thread the port's data receiver.
    void SetPortThread(CPortThread* port) override;
    void ReceiveData(const char* data, int count) override;
    void EndProcessing() override;
    QString GetStatusText(bool identification) override;
    void ApplyPortSettings(const PortSettings& settings);

    // The port settings of the "Ports" preferences over the given record
    // (flow control and time-outs stay).
    static PortSettings NMEAPortSettings(PortSettings base);

private:
    CNMEAProcessingThread* m_pNMEAProcessor;
};

#endif
