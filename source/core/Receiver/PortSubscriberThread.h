#ifndef CORE_RECEIVER_PORTSUBSCRIBERTHREAD_H
#define CORE_RECEIVER_PORTSUBSCRIBERTHREAD_H

// The bases of the threads that consume a serial port's bytes, the
// controller base of the receiver components, and a forwarder that lets one
// port feed two consumers.
//
// A port thread calls ReceiveData of its data receiver on the port thread;
// every consumer copies the bytes under a lock of its own and works on them
// in its 10 ms task.

#include "core/ControllerManager.h"
#include "core/Bus/GPSFix.h"
#include "core/PortThread.h"
#include "core/Bus/SubscriberThread.h"

#include <QMutex>
#include <QString>

#include <atomic>

// Hands every block to two consumers, the first first; a null one is
// skipped. Copies and keeps nothing; the consumers lock for themselves.
class CPortDataPairForwarder : public CPortDataReceiver
{
public:
    CPortDataPairForwarder() = default;
    ~CPortDataPairForwarder() override = default;

    void SetReceivers(CPortDataReceiver* first, CPortDataReceiver* second);
    void ReceiveData(const char* data, int count) override;

private:
    std::atomic<CPortDataReceiver*> m_pFirst{nullptr};
    std::atomic<CPortDataReceiver*> m_pSecond{nullptr};
};

class CPortSubscriberThread : public CSubscriberThread, public CPortDataReceiver
{
public:
    static const int kEventPeriod = 5; // ms
    static const int kTaskPeriod = 10; // ms

    explicit CPortSubscriberThread(int purpose);
    ~CPortSubscriberThread() override;

    // Stores the port; a port that is not null gets this thread as its data
    // receiver. The purpose code (EPortPurpose) goes into everything the
    // thread publishes.
    virtual void SetPortThread(CPortThread* port);
    CPortThread* GetPortThread() const;
    int GetPurpose() const { return m_purpose; }

protected:
    const int m_purpose;
    mutable QMutex m_portMutex;
    CPortThread* m_pPortThread = nullptr;
};

class CDataProcessingThread : public CPortSubscriberThread
{
public:
    explicit CDataProcessingThread(int purpose);

    static const int kStopWaitMs = 5000;

    // Starts the thread at normal priority.
    virtual void StartProcessing();
    // Stops the thread, waiting up to kStopWaitMs.
    virtual void EndProcessing();
    // A rich-text description of the thread and its receiver.
    virtual QString GetStatusText(bool identification) = 0;

    bool IsStopped() const { return m_stopFlag.load(); }

protected:
    std::atomic<bool> m_stopFlag{false};
};

// Base of every receiver component; its kind is the receiver's purpose code
// (EPortPurpose).
class CReceiverController : public CAbstractController
{
public:
    static const int kControllerType = 3;

    explicit CReceiverController(int purpose) : CAbstractController(purpose) {}

    int GetType() override { return kControllerType; }
    bool IsGPSReceiver() override { return true; }
    void SetAntennaHeightOffset(double metres) { m_antennaHeightOffset = metres; }
    double GetAntennaHeightOffset() const { return m_antennaHeightOffset; }

protected:
    double m_antennaHeightOffset = 0.0;
};

// The life of a receiver component's two threads: the receiver thread bound
// to the port and the NMEA processing thread it feeds. The component makes
// them, Bind hands the port's bytes to the receiver thread and starts both;
// when the component goes, the port lets go of the receiver thread first (no
// block reaches a thread that is being stopped; a port handed on to someone
// else meanwhile is left alone), then both are stopped and deleted.
class CNMEAProcessingThread;

class CReceiverThreads
{
public:
    CReceiverThreads() = default;
    ~CReceiverThreads() { Release(); }
    CReceiverThreads(const CReceiverThreads&) = delete;
    CReceiverThreads& operator=(const CReceiverThreads&) = delete;

    // Takes both threads over; the receiver thread becomes the port's data
    // receiver and both start, the NMEA processing thread first.
    void Bind(CPortThread* port, CNMEAProcessingThread* processor, CDataProcessingThread* receiver);
    // Unbinds the port, stops the receiver thread, then the processing
    // thread, and deletes both.
    void Release();

    CPortThread* Port() const { return m_pPortThread; }
    CNMEAProcessingThread* Processor() const { return m_pProcessor; }
    CDataProcessingThread* Receiver() const { return m_pReceiver; }
    // The receiver thread's status text, or "GPS Receiver: Not Started"
    // (translated in the component's context) without one.
    QString StatusText(const char* context) const;

private:
    CPortThread* m_pPortThread = nullptr;
    CNMEAProcessingThread* m_pProcessor = nullptr;
    CDataProcessingThread* m_pReceiver = nullptr;
};

#endif
