#ifndef CORE_PORTTHREAD_H
#define CORE_PORTTHREAD_H

// The serial port threads and the port manager that owns them.
//
// Each of the board's two serial ports is served by one CPortThread. The
// thread owns the serial device: it creates, opens, configures, reads, writes
// and closes it, all on its own thread. Every block read goes to the port's
// data receiver on the port thread; bytes that drivers queue with Write go
// out through the port's 1024-byte transmit ring. Settings changes, reopen,
// close, flush, break and the modem lines asked for by other threads are
// handed to the port thread, which applies them and answers.
//
// A device that is missing at start, vanishes or fails is logged and opened
// again at a bounded rate for as long as the port is wanted open. The retry
// pace and the log pacing are on the port clock (PortClock.h).

#include "platform/PortListeners.h"
#include "utilities/ThreadEndMark.h"
#include "core/PortClock.h"
#include "utilities/RingBuffer.h"

#include <QMutex>
#include <QString>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <cstdint>
#include <functional>
#include <vector>

class CanManager;
class CanPort;
class CanRemoteDevice;

enum ESerialPort { eSerialP4 = 0, eSerialP5 = 1 };

// Serial settings codes, numbered as the drivers and stored preferences use them.
enum BaudRateType : int {
    BAUD50, BAUD75, BAUD110, BAUD134, BAUD150, BAUD200, BAUD300, BAUD600, BAUD1200, BAUD1800,
    BAUD2400, BAUD4800, BAUD9600, BAUD14400, BAUD19200, BAUD38400, BAUD56000, BAUD57600,
    BAUD76800, BAUD115200, BAUD128000, BAUD256000
};
enum DataBitsType : int { DATA_5, DATA_6, DATA_7, DATA_8 };
enum ParityType : int { PAR_NONE, PAR_ODD, PAR_EVEN, PAR_MARK, PAR_SPACE };
enum StopBitsType : int { STOP_1, STOP_1_5, STOP_2 };
enum FlowType : int { FLOW_OFF, FLOW_HARDWARE, FLOW_XONXOFF };

struct PortSettings {
    FlowType FlowControl = FLOW_OFF;
    ParityType Parity = PAR_NONE;
    DataBitsType DataBits = DATA_8;
    StopBitsType StopBits = STOP_1;
    BaudRateType BaudRate = BAUD38400;
    long Timeout_Sec = 0;
    long Timeout_Millisec = 200;
};

// Bits per second of a baud-rate code; 0 for a code outside the table.
int BaudRateValue(int baudCode);

// The serial parameters as the stored preferences and the drivers number
// them: baud code 0 2400, 1 4800, 2 9600, 3 19200, 4 38400, 5 57600 (any
// other 2400); data bits 0 .. 3 for 5 .. 8 bits; parity 0 none, 1 odd,
// 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two.
BaudRateType BaudRateFromCode(int baudCode);
// Puts the four into the record (flow control and time-outs stay). A
// data-bit, parity or stop-bit code outside its table gives 8 data bits, no
// parity or one stop bit, and the result is false.
bool ApplySerialParameters(PortSettings& settings, int baudCode, int dataBits, int parity, int stopBits);
// Puts the line's values as a device states them (2400, 4800, 9600, 19200,
// 38400, 57600 or 115200 bit/s, 5 .. 8 data bits, parity 'N', 'O' or 'E',
// 1 or 2 stop bits) into the record (flow control and time-outs stay). A
// value outside those gives 9600 bit/s, 8 data bits, no parity or one stop
// bit, and the result is false; the record is usable either way.
bool ApplyLineValues(PortSettings& settings, int bitsPerSecond, int dataBits, char parity, int stopBits);
// Whether every code of the record is one the port can apply.
bool IsValidPortSettings(const PortSettings& settings);

// The fixed device of a port: 1 → "/dev/ttyS0", any other → "/dev/ttyS1".
QString GetPortDeviceName(int portNumber);
// 1 → "P5", any other → "P4".
QString GetPortLabel(int portNumber);
// One line such as "38400 N 8 1 Flow Control: none ".
QString DescribePortSettings(const PortSettings& settings);

class CPortThread : public QThread
{
public:
    static constexpr int kTransmitCapacity = 1024; // holds at most 1023 bytes
    static constexpr int kBlockSize = 512;

    CPortThread(int portNumber, CPortDataReceiver* receiver = nullptr);
    // Stops the thread and waits for it: the device is closed on the port
    // thread before the object goes.
    ~CPortThread() override;
    CPortThread(const CPortThread&) = delete;
    CPortThread& operator=(const CPortThread&) = delete;

    virtual QString GetName() const;
    int GetPortNumber() const { return m_portNumber; }
    // The real location of the port's device.
    QString GetDevicePath() const;

    // The port lock is taken: once these return, the port thread no longer
    // calls the receiver or monitor they replaced.
    void SetDataReceiver(CPortDataReceiver* receiver);
    CPortDataReceiver* GetDataReceiver() const;
    void SetMonitor(IPortMonitor* monitor);
    // When set, every send is preceded by an RTS/CTS exchange.
    void SetHandshake(bool handshake);

    // Queues the bytes for sending and wakes the port thread; callable from
    // any thread, never blocks on the port. A write that does not fit into
    // the transmit ring as a whole is refused (false) and logged, so frames
    // are never spliced.
    bool Write(const char* data, int count);
    int GetTransmitCount() const { return m_transmit.GetCount(); }
    // Writes refused since construction.
    int GetRefusedWriteCount() const { return m_refusedWrites.load(); }
    // The most bytes that waited in the transmit ring at once (just after a
    // write) since construction or the last reset.
    int GetTransmitPeak() const { return m_transmitPeak.load(); }
    void ResetTransmitPeak() { m_transmitPeak = 0; }

    // The requests below are carried out on the port thread; called from
    // another thread they wait for its answer (a bounded wait), called from
    // the port thread itself (inside ReceiveData) they run at once. While the
    // thread does not run there is no device: they do nothing and answer false.

    // Sends the queued bytes now and flushes the device.
    void Flush();
    // Opens the device (or re-applies the settings when it is open); true
    // when it is open. A failure is logged; the port keeps retrying.
    bool OpenPort();
    // Sends the queued bytes, flushes and closes the device, and stops the
    // retries until the next OpenPort, Reopen or settings change.
    void ClosePort();
    bool Reopen();
    PortSettings GetPortSettings() const;
    // Stores the settings and reopens the port; true when it is open. A record
    // with a code outside the tables is refused.
    bool SetPortSettings(const PortSettings& settings);
    // The codes of ApplySerialParameters; a code outside its table is
    // refused (false) and changes nothing.
    bool SetSerialParameters(int baudCode, int dataBits, int parity, int stopBits);
    bool IsOpen() const { return m_open.load(); }
    void SetRts(bool on);
    void SetDtr(bool on);
    // Sends the queued bytes, then holds the line in break for the duration (ms).
    bool SendBreak(int durationMs);

    // Sets the stop flag, empties the transmit ring and ends the thread's loop.
    void stop();
    // Starts the thread (again after a stop) unless it runs.
    void Start();
    // With on demand set (before Start), the started thread leaves the
    // device closed until RequestOpen or one of the requests that open it:
    // a port nothing uses is never opened, so it never fails. Set by the
    // port manager; a port thread made alone opens at its start.
    void SetOpenOnDemand(bool onDemand) { m_openOnDemand = onDemand; }
    // Opens the device unless it is open (retrying as after a failed open);
    // before the thread runs, at its start. Returns at once, any thread.
    void RequestOpen();
    // stop, then wait for the thread up to timeoutMs (< 0: no limit); true
    // when it no longer runs.
    bool StopAndWait(int timeoutMs);

    // Non-blocking forms for threads that must not wait on the port (the
    // controller thread): each is queued to the port thread in order with
    // the other requests and returns at once with its number (0: refused,
    // the thread does not run). GetAsyncDone gives the number of the last
    // one carried out; IsOpen then tells how an open went. Meant for the
    // one driver that owns the port.
    //
    // Stores the settings, then (re)opens the port with them; with cycleRts
    // RTS is dropped while the settings are applied and raised afterwards.
    unsigned OpenWithSettingsAsync(const PortSettings& settings, bool cycleRts);
    // Sends the queued bytes, drops RTS when asked, closes the device and
    // stops the retries (as ClosePort).
    unsigned CloseAsync(bool dropRts);
    // Sets RTS after what was queued before it (a send's handshake included).
    unsigned SetRtsAsync(bool on);
    unsigned GetAsyncDone() const { return m_asyncDone.load(std::memory_order_acquire); }

    // Consecutive failed opens since the device was last open (diagnostics).
    int GetOpenFailureCount() const { return m_openFailures.load(); }

protected:
    void run() override;

private:
    // Runs fn on the port thread's event loop. The post is made under a lock
    // the call takes before it touches anything of the post, so that the
    // thread checker, which cannot see Qt's own event-queue lock, sees the
    // call ordered after everything the caller did, the making of the call
    // included. (One lock for every port: the call reaches it without
    // reading its own captures. It is held only while a call is posted.)
    template <class Fn>
    void PostToWorker(QObject* context, Fn fn)
    {
        std::lock_guard<std::mutex> posting(s_postLock);
        QMetaObject::invokeMethod(
            context,
            [fn = std::move(fn)]() mutable {
                {
                    std::lock_guard<std::mutex> posted(s_postLock);
                }
                fn();
            },
            Qt::QueuedConnection);
    }

    CThreadEndMark m_endMark;
    inline static std::mutex s_postLock;
    struct SWorker;

    bool Request(const char* what, int timeoutMs, const std::function<bool(SWorker&)>& work);
    unsigned PostAsync(std::function<void(SWorker&)> work);
    void Wake();

    // Port thread only.
    bool DoOpen(SWorker& worker, bool asked);
    void ApplySettings(SWorker& worker);
    void DoClose(SWorker& worker, bool drain);
    void ScheduleRetry(SWorker& worker, int delayMs);
    void CancelRetry(SWorker& worker);
    void RetryIfDue(SWorker& worker);
    void OnOpenFailed(SWorker& worker, bool asked);
    void OnLineLost(SWorker& worker, int error, const QString& text);
    void OnDeviceError(SWorker& worker, int error);
    void ReadAvailable(SWorker& worker);
    void SendPending(SWorker& worker);
    void WaitWritten(SWorker& worker, int limitMs);
    void NoteRefusedWrite(int count);

    const int m_portNumber;
    const QString m_devicePath;
    std::atomic<bool> m_openOnDemand{false};
    std::atomic<bool> m_openRequested{false};

    mutable QMutex m_settingsLock;
    PortSettings m_settings;
    bool m_deviceMade = false; // first device creation sets the 100 ms time-out

    // Guards the data receiver and the monitor; held while they are called.
    // Recursive, so a receiver may hand the port over from inside ReceiveData
    // (a standard mutex, whose hand-offs the thread checker sees).
    mutable std::recursive_mutex m_portLock;
    CPortDataReceiver* m_pReceiver = nullptr;
    IPortMonitor* m_pMonitor = nullptr;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_handshake{false};
    std::atomic<unsigned> m_asyncAsked{0};
    std::atomic<unsigned> m_asyncDone{0};
    // A line without modem lines (a pseudo-terminal) is logged once.
    std::atomic<bool> m_noModemLinesLogged{false};
    std::atomic<bool> m_sendPending{false};
    std::atomic<int> m_openFailures{0};

    CRingBuffer m_transmit;

    // The port thread's objects while it runs; null otherwise.
    mutable QMutex m_workerLock;
    SWorker* m_pWorker = nullptr;

    // Refused writes are logged once, then summed up at most every 10 s
    // (port clock).
    QMutex m_refuseLock;
    CClockStopwatch m_refuseClock;
    int m_refusedSinceLog = 0;
    long long m_refusedBytesSinceLog = 0;
    std::atomic<int> m_refusedWrites{0};
    std::atomic<int> m_transmitPeak{0};
};

class CPortManager
{
public:
    // The CAN manager, then port thread 0 and port thread 1, each without a
    // data receiver.
    CPortManager();
    // Stops everything, then deletes the CAN manager and the port threads.
    virtual ~CPortManager();
    CPortManager(const CPortManager&) = delete;
    CPortManager& operator=(const CPortManager&) = delete;

    // Starts port thread 0, port thread 1, then the CAN manager thread.
    void StartAll();
    // Releases every port's data receiver and stops every thread; each is
    // joined before this returns.
    void StopAll();

    // The port's thread; null when no thread has that number, or when the
    // caller does not accept a claimed port and the port has a data receiver.
    // A port handed out is opened (each stays closed until one asks for it).
    CPortThread* GetPortThread(int portNumber, bool acceptClaimed);
    CanPort* GetCANStack(int bus);
    CanRemoteDevice* FindCANDevice(std::uint8_t sourceAddress);
    CanRemoteDevice* FindCANDeviceByName(std::uint64_t name);
    void RequestCanAddressClaims();
    CanManager* GetCanManager() const { return m_pCanManager; }

private:
    CanManager* m_pCanManager = nullptr;
    std::vector<CPortThread*> m_portThreads;
};

#endif
