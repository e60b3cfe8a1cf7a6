#ifndef CORE_RECEIVER_KOLPCONTROLLER_H
#define CORE_RECEIVER_KOLPCONTROLLER_H

// The receiver component of a receiver configured over the binary KOLP
// protocol that then sends NMEA: it owns the binary receiver thread bound to
// the port and the NMEA processing thread it feeds. Both run from
// construction on; the component itself does no per-cycle work.

#include "core/Receiver/PortSubscriberThread.h"

class CGPSConfig;
class CGPSReceiver;
class CNMEAProcessingThread;

class KOLPController : public CReceiverController
{
public:
    static const int kControllerType = 4;

    KOLPController(CPortThread* port, int purpose, CGPSConfig* config);
    ~KOLPController() override = default;

    int GetType() override { return kControllerType; }
    void Update() override {}
    QString GetName() override { return "KOLPController"; }
    QString GetStatusText() override { return m_threads.StatusText("KOLPController"); }
    // True until the receiver thread's first break sequence has run.
    bool IsReady() override;

    // Raised: the next configuration writes the display's correction
    // settings into the receiver; clear: the receiver's are taken over.
    void SetReceiverRequestFlag(bool flag);

    CNMEAProcessingThread* GetProcessingThread() const { return m_threads.Processor(); }
    CGPSReceiver* GetReceiverThread() const { return m_pReceiver; }

private:
    CGPSReceiver* m_pReceiver = nullptr; // owned through m_threads
    CReceiverThreads m_threads;
};

#endif
