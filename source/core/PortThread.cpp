/*
 * Runs each serial port on a thread of its own, which alone touches the device, and keeps the port
 * threads and the CAN manager together in CPortManager. Writers put bytes in a transmit ring and
 * wake the thread; SendPending moves them to the device, and ReadAvailable hands received blocks
 * to the data receiver. Opening, closing and line changes are posted to the thread's worker,
 * waited for in Request or numbered by PostAsync. A device that cannot be opened or is lost is
 * tried again on the port clock. The worker exists only while run does; m_workerLock guards the
 * pointer to it.
 */
#include "core/PortThread.h"

#include "libs/can/CanManager.h"
#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "core/PortClock.h"
#include "utilities/ProgramLog.h"
#include "platform/SerialLine.h"
#include "core/Bus/SystemControl.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

int ThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

// The baud code is the index: code 12 is 9600 here and in kBaudTexts. Both tables must keep the
// same order and length, since kBaudCount is taken from this one and bounds both.
const int kBaudRates[] = {50,    75,    110,   134,   150,   200,    300,    600,
                          1200,  1800,  2400,  4800,  9600,  14400,  19200,  38400,
                          56000, 57600, 76800, 115200, 128000, 256000};
const char* const kBaudTexts[] = {"50",    "75",    "110",   "134",   "150",    "200",
                                  "300",   "600",   "1200",  "1800",  "2400",   "4800",
                                  "9600",  "14400", "19200", "38400", "56000",  "57600",
                                  "76800", "115200", "128000", "256000"};
const int kBaudCount = static_cast<int>(sizeof(kBaudRates) / sizeof(kBaudRates[0]));

// The retry pace of a port whose device cannot be opened (on the port
// clock): quickly at first, then every few seconds. The failure is logged in
// full once, then summed up every kFailureLogEvery tries.
const int kFirstRetryMs = 200;
const int kRetryMs = 1000;
const int kSlowRetryMs = 5000;
// If nobody else asks for the port, failures 1 to 10 are each followed by 1 s and later ones by 5
// s, so the 60th try, the first to be summed up, comes about 255 s after the first.
const int kFastRetries = 10;
const int kFailureLogEvery = 60;

// How long a caller waits for the port thread to carry out a request.
const int kRequestTimeoutMs = 3000;
// Bytes handed to the device but not yet written, above which the rest
// stays in the transmit ring (so nothing grows without bound).
const qint64 kDeviceQueueLimit = 2048;
// Refused writes are summed up in one line at most this often.
const qint64 kRefuseLogPeriodMs = 10000;

QSerialPort::DataBits ToDataBits(DataBitsType bits)
{
    switch (bits) {
    case DATA_5: return QSerialPort::Data5;
    case DATA_6: return QSerialPort::Data6;
    case DATA_7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

QSerialPort::Parity ToParity(ParityType parity)
{
    switch (parity) {
    case PAR_ODD: return QSerialPort::OddParity;
    case PAR_EVEN: return QSerialPort::EvenParity;
    case PAR_MARK: return QSerialPort::MarkParity;
    case PAR_SPACE: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::FlowControl ToFlowControl(FlowType flow)
{
    switch (flow) {
    case FLOW_HARDWARE: return QSerialPort::HardwareControl;
    case FLOW_XONXOFF: return QSerialPort::SoftwareControl;
    default: return QSerialPort::NoFlowControl;
    }
}

// The state a waiting caller shares with the request on the port thread; the
// caller may give up before the port thread gets to it.
struct SRequestState {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool result = false;
};

} // namespace

int BaudRateValue(int baudCode)
{
    if (baudCode < 0 || baudCode >= kBaudCount)
        return 0;
    return kBaudRates[baudCode];
}

// These codes are a short list of their own, not indexes into kBaudRates. An unknown code gives
// 2400, as 0 does, so the baud code never makes ApplySerialParameters return false.
BaudRateType BaudRateFromCode(int baudCode)
{
    switch (baudCode) {
    case 1: return BAUD4800;
    case 2: return BAUD9600;
    case 3: return BAUD19200;
    case 4: return BAUD38400;
    case 5: return BAUD57600;
    default: return BAUD2400;
    }
}

// A value out of range is replaced by its default (8 data bits, no parity, 1 stop bit) and turns
// the result false; flow control and time-outs are not touched. A caller that wants all or nothing
// passes a copy, as SetSerialParameters does.
bool ApplySerialParameters(PortSettings& settings, int baudCode, int dataBits, int parity, int stopBits)
{
    bool valid = true;
    settings.BaudRate = BaudRateFromCode(baudCode);
    if (dataBits >= DATA_5 && dataBits <= DATA_8) {
        settings.DataBits = static_cast<DataBitsType>(dataBits);
    } else {
        settings.DataBits = DATA_8;
        valid = false;
    }
    if (parity >= PAR_NONE && parity <= PAR_SPACE) {
        settings.Parity = static_cast<ParityType>(parity);
    } else {
        settings.Parity = PAR_NONE;
        valid = false;
    }
    if (stopBits >= STOP_1 && stopBits <= STOP_2) {
        settings.StopBits = static_cast<StopBitsType>(stopBits);
    } else {
        settings.StopBits = STOP_1;
        valid = false;
    }
    return valid;
}

// Turns plain values into codes: 8, 'E', 1 becomes data bits code 3, PAR_EVEN and STOP_1. A parity
// or stop bit value without a code becomes -1, which ApplySerialParameters replaces by the default
// while it reports false.
bool ApplyLineValues(PortSettings& settings, int bitsPerSecond, int dataBits, char parity, int stopBits)
{
    // The rates the receivers and controllers state for their lines.
    static const std::pair<int, BaudRateType> kLineRates[] = {
        {2400, BAUD2400},   {4800, BAUD4800},   {9600, BAUD9600},    {19200, BAUD19200},
        {38400, BAUD38400}, {57600, BAUD57600}, {115200, BAUD115200},
    };
    int parityCode = -1;
    switch (parity) {
    case 'N': parityCode = PAR_NONE; break;
    case 'O': parityCode = PAR_ODD; break;
    case 'E': parityCode = PAR_EVEN; break;
    default: break;
    }
    const int stopCode = stopBits == 1 ? STOP_1 : stopBits == 2 ? STOP_2 : -1;
    // The data bits' codes count from 5 bits.
    bool valid = ApplySerialParameters(settings, 0, dataBits - 5, parityCode, stopCode);
    settings.BaudRate = BAUD9600;
    bool rateValid = false;
    for (const auto& rate : kLineRates) {
        if (rate.first == bitsPerSecond) {
            settings.BaudRate = rate.second;
            rateValid = true;
        }
    }
    return valid && rateValid;
}

// SetPortSettings and OpenWithSettingsAsync check this before they store anything, because
// ApplySettings uses the parity as an array index without looking again.
bool IsValidPortSettings(const PortSettings& settings)
{
    return BaudRateValue(settings.BaudRate) > 0 && settings.DataBits >= DATA_5 && settings.DataBits <= DATA_8 &&
           settings.Parity >= PAR_NONE && settings.Parity <= PAR_SPACE && settings.StopBits >= STOP_1 &&
           settings.StopBits <= STOP_2 && settings.FlowControl >= FLOW_OFF && settings.FlowControl <= FLOW_XONXOFF;
}

QString GetPortDeviceName(int portNumber)
{
    return portNumber == 1 ? QStringLiteral("/dev/ttyS0") : QStringLiteral("/dev/ttyS1");
}

QString GetPortLabel(int portNumber)
{
    return portNumber == 1 ? QStringLiteral("P5") : QStringLiteral("P4");
}

// Builds a text such as "9600 N 8 1 Flow Control: none ", with a space after each part. An unknown
// value is logged and left out; the other parts are still described.
QString DescribePortSettings(const PortSettings& settings)
{
    QString text;
    const int baud = static_cast<int>(settings.BaudRate);
    if (baud >= 0 && baud < kBaudCount)
        text += QLatin1String(kBaudTexts[baud]) + QLatin1Char(' ');
    else
        CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN PORT SETTING - BAUD RATE");

    switch (settings.Parity) {
    case PAR_NONE: text += QStringLiteral("N "); break;
    case PAR_ODD: text += QStringLiteral("O "); break;
    case PAR_EVEN: text += QStringLiteral("E "); break;
    case PAR_MARK: text += QStringLiteral("MARK "); break;
    case PAR_SPACE: text += QStringLiteral("SPACE "); break;
    default: CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN PORT SETTING - PARITY"); break;
    }

    switch (settings.DataBits) {
    case DATA_5: text += QStringLiteral("5 "); break;
    case DATA_6: text += QStringLiteral("6 "); break;
    case DATA_7: text += QStringLiteral("7 "); break;
    case DATA_8: text += QStringLiteral("8 "); break;
    default: CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN PORT SETTING - DATA BITS"); break;
    }

    switch (settings.StopBits) {
    case STOP_1: text += QStringLiteral("1 "); break;
    case STOP_1_5: text += QStringLiteral("1.5 "); break;
    case STOP_2: text += QStringLiteral("2 "); break;
    default: CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN PORT SETTING - STOP BITS"); break;
    }

    switch (settings.FlowControl) {
    case FLOW_OFF: text += QStringLiteral("Flow Control: none "); break;
    case FLOW_HARDWARE: text += QStringLiteral("Flow Control: hardware "); break;
    case FLOW_XONXOFF: text += QStringLiteral("Flow Control: XON/XOFF "); break;
    default: CProgramLog(__LINE__, __FILE__).LogAndAssert("UNKNOWN PORT SETTING - FLOW CONTROL"); break;
    }
    return text;
}

// ------------------------------------------------------------- CPortThread

// The objects that belong to the port thread: made and destroyed in run.
struct CPortThread::SWorker {
    QObject context;     // receiver of the requests handed to the port thread
    QSerialPort device;
    // The next open retry: due at retryDue on the port clock (-1: none); the
    // timer wakes the thread for it, and so does a test clock that jumps.
    QTimer retryTimer;
    qint64 retryDue = -1;
    bool wantOpen = true; // cleared by ClosePort: no retries until asked again
    bool opening = false;
    bool boxShown = false;
    int minorErrors = 0;
    CClockStopwatch minorErrorClock;
};

CPortThread::CPortThread(int portNumber, CPortDataReceiver* receiver)
    : m_portNumber(portNumber), m_devicePath(GetPortDeviceName(portNumber)), m_pReceiver(receiver),
      m_transmit(kTransmitCapacity)
{
    CProgramLog::Log(eLogTraceAll, "CPortThread::CPortThread( %d ) ", portNumber);
    PELVAN_ASSERT(m_portNumber >= 0);
}

// Waits without a limit: run works on this object's members, and a QThread must not be destroyed
// while it runs.
CPortThread::~CPortThread()
{
    CProgramLog::Log(eLogTraceAll, "CPortThread::~CPortThread( %d )", m_portNumber);
    StopAndWait(-1);
}

QString CPortThread::GetName() const
{
    return QStringLiteral("CPortThread");
}

QString CPortThread::GetDevicePath() const
{
    return Platform::Path(m_devicePath);
}

// ReadAvailable holds the same lock while it calls the receiver, so once this returns on another
// thread, the old receiver gets no further call. The lock is recursive, so a receiver can also be
// changed from within ReceiveData.
void CPortThread::SetDataReceiver(CPortDataReceiver* receiver)
{
    std::unique_lock<std::recursive_mutex> guard(m_portLock);
    m_pReceiver = receiver;
}

CPortDataReceiver* CPortThread::GetDataReceiver() const
{
    std::unique_lock<std::recursive_mutex> guard(m_portLock);
    return m_pReceiver;
}

void CPortThread::SetMonitor(IPortMonitor* monitor)
{
    std::unique_lock<std::recursive_mutex> guard(m_portLock);
    m_pMonitor = monitor;
}

void CPortThread::SetHandshake(bool handshake)
{
    m_handshake = handshake;
}

// True means queued, not sent: the bytes wait in the ring, even while the port is closed, until
// SendPending can pass them on. A count of 0 or less succeeds before the pointer is looked at.
bool CPortThread::Write(const char* data, int count)
{
    if (count <= 0)
        return true;
    if (!data)
        return false;
    if (!m_transmit.TryWrite(data, count)) {
        NoteRefusedWrite(count);
        return false;
    }
    const int waiting = m_transmit.GetCount();
    int peak = m_transmitPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another writer has stored a higher
    // one. With 300 waiting and a peak of 200, a rival's 350 ends it without a store.
    while (waiting > peak && !m_transmitPeak.compare_exchange_weak(peak, waiting, std::memory_order_relaxed)) {
    }
    Wake();
    return true;
}

// The first refusal is logged at once and starts the clock; later ones are counted until one comes
// 10 s or more after the last line. Refusals at 0, 3 and 12 s give a line at 0 and one at 12 that
// tells of 2 more writes.
void CPortThread::NoteRefusedWrite(int count)
{
    ++m_refusedWrites;
    QMutexLocker guard(&m_refuseLock);
    if (!m_refuseClock.IsValid()) {
        m_refuseClock.Start();
        CProgramLog::Log(eLogWarning, "Port %d (%s): transmit buffer full, %d bytes refused (%d waiting)", m_portNumber,
                         qPrintable(GetPortLabel(m_portNumber)), count, m_transmit.GetCount());
        return;
    }
    ++m_refusedSinceLog;
    m_refusedBytesSinceLog += count;
    if (m_refuseClock.Elapsed() >= kRefuseLogPeriodMs) {
        CProgramLog::Log(eLogWarning, "Port %d (%s): transmit buffer full, %d more writes (%lld bytes) refused in %lld s",
                         m_portNumber, qPrintable(GetPortLabel(m_portNumber)), m_refusedSinceLog,
                         m_refusedBytesSinceLog, static_cast<long long>(m_refuseClock.Elapsed() / 1000));
        m_refuseClock.Restart();
        m_refusedSinceLog = 0;
        m_refusedBytesSinceLog = 0;
    }
}

// Hands a send to the port thread; at most one is waiting at a time, so a
// burst of writes costs one event.
void CPortThread::Wake()
{
    if (m_sendPending.exchange(true))
        return;
    // The lock keeps run from withdrawing the worker, and then destroying it, while the event is
    // posted.
    QMutexLocker guard(&m_workerLock);
    if (!m_pWorker) {
        m_sendPending = false; // sent once the thread runs and the port is open
        return;
    }
    SWorker* worker = m_pWorker;
    PostToWorker(
        &worker->context,
        [this, worker]() {
            // Cleared before the sending, so that a write coming after the ring was read posts a
            // new event. Cleared afterwards, its bytes could lie in the ring with nothing to send
            // them.
            m_sendPending = false;
            SendPending(*worker);
        });
}

// Runs work on the port thread and waits for its result. Giving up does not withdraw the work: it
// may still run later, so it must not capture references to the caller's locals. False can mean
// that the work failed, that the thread is not running or is stopping, or that the time ran out.
bool CPortThread::Request(const char* what, int timeoutMs, const std::function<bool(SWorker&)>& work)
{
    // Posting and waiting here would block the very event loop that has to run the work.
    if (QThread::currentThread() == this) {
        // On the port thread itself (inside ReceiveData): at once.
        SWorker* worker = m_pWorker;
        return worker ? work(*worker) : false;
    }

    auto state = std::make_shared<SRequestState>();
    {
        QMutexLocker guard(&m_workerLock);
        if (!m_pWorker || m_stop)
            return false;
        SWorker* worker = m_pWorker;
        PostToWorker(
            &worker->context,
            [state, worker, work]() {
                const bool result = work(*worker);
                std::lock_guard<std::mutex> lock(state->lock);
                state->result = result;
                state->finished = true;
                state->done.notify_all();
            });
    }

    QElapsedTimer waited;
    waited.start();
    std::unique_lock<std::mutex> lock(state->lock);
    while (!state->finished) {
        // Waits in slices of 20 ms: a thread that stops may end without running the posted work,
        // and then nobody would notify.
        state->done.wait_for(lock, std::chrono::milliseconds(20));
        if (state->finished)
            break;
        if (m_stop || !isRunning())
            return false;
        if (waited.elapsed() >= timeoutMs) {
            CProgramLog::Log(eLogError, "Port %d: %s not carried out by the port thread within %d ms", m_portNumber, what,
                             timeoutMs);
            return false;
        }
    }
    return state->result;
}

// Waits up to 500 ms for the device to write the queued bytes. On a closed port nothing happens
// and the bytes stay in the ring.
void CPortThread::Flush()
{
    Request("Flush", kRequestTimeoutMs, [this](SWorker& worker) {
        if (!worker.device.isOpen())
            return false;
        SendPending(worker);
        worker.device.flush();
        WaitWritten(worker, 500);
        return true;
    });
}

// Posts work without waiting and returns its number, or 0 when no thread can take it. Numbering
// and posting share one lock, so the numbers follow the order of posting, and m_asyncDone holds
// the number of the work finished last.
unsigned CPortThread::PostAsync(std::function<void(SWorker&)> work)
{
    QMutexLocker guard(&m_workerLock);
    if (!m_pWorker || m_stop)
        return 0;
    const unsigned id = m_asyncAsked.fetch_add(1) + 1;
    SWorker* worker = m_pWorker;
    PostToWorker(&worker->context, [this, worker, work = std::move(work), id]() {
        work(*worker);
        m_asyncDone.store(id, std::memory_order_release);
    });
    return id;
}

// Valid settings are stored at once and stay for the next open even if the thread is not running
// and the result is 0. With cycleRts the line is dropped before the close, is low again while the
// settings are applied after the open, and is then raised; an open that succeeds only on a retry
// goes without this cycle.
unsigned CPortThread::OpenWithSettingsAsync(const PortSettings& settings, bool cycleRts)
{
    if (!IsValidPortSettings(settings))
        return 0;
    {
        QMutexLocker guard(&m_settingsLock);
        m_settings = settings;
    }
    return PostAsync([this, cycleRts](SWorker& worker) {
        if (m_stop)
            return;
        const std::string path = GetDevicePath().toStdString();
        if (worker.device.isOpen()) {
            if (cycleRts)
                Platform::SerialLine::SetRts(static_cast<int>(worker.device.handle()), path, false);
            DoClose(worker, true);
        }
        worker.wantOpen = true;
        if (!DoOpen(worker, true) || !cycleRts)
            return;
        const int fd = static_cast<int>(worker.device.handle());
        Platform::SerialLine::SetRts(fd, path, false);
        ApplySettings(worker);
        Platform::SerialLine::SetRts(fd, path, true);
    });
}

// Clearing wantOpen and the retry first keeps the port closed until something asks for it again.
// RTS is dropped only after the queued bytes were handed to the device.
unsigned CPortThread::CloseAsync(bool dropRts)
{
    return PostAsync([this, dropRts](SWorker& worker) {
        if (m_stop)
            return;
        worker.wantOpen = false;
        CancelRetry(worker);
        if (worker.device.isOpen()) {
            SendPending(worker);
            worker.device.flush();
            if (dropRts)
                Platform::SerialLine::SetRts(static_cast<int>(worker.device.handle()), GetDevicePath().toStdString(),
                                             false);
        }
        DoClose(worker, true);
    });
}

unsigned CPortThread::SetRtsAsync(bool on)
{
    return PostAsync([this, on](SWorker& worker) {
        if (!m_stop && worker.device.isOpen())
            Platform::SerialLine::SetRts(static_cast<int>(worker.device.handle()), GetDevicePath().toStdString(), on);
    });
}

// An open port only gets its settings applied again, which counts as success. After a failure
// wantOpen stays set, so the thread goes on trying although the caller got false.
bool CPortThread::OpenPort()
{
    PELVAN_ASSERT(m_portNumber >= 0);
    return Request("OpenPort", kRequestTimeoutMs, [this](SWorker& worker) {
        worker.wantOpen = true;
        return DoOpen(worker, true);
    });
}

void CPortThread::ClosePort()
{
    Request("ClosePort", kRequestTimeoutMs, [this](SWorker& worker) {
        if (m_stop)
            return false;
        worker.wantOpen = false;
        CancelRetry(worker);
        DoClose(worker, true);
        return true;
    });
}

// The close comes first, so that bytes queued so far can still leave at the old line settings; the
// device takes the stored ones in DoOpen. A port that was closed is opened too.
bool CPortThread::Reopen()
{
    return Request("Reopen", kRequestTimeoutMs, [this](SWorker& worker) {
        if (m_stop)
            return false;
        DoClose(worker, true);
        worker.wantOpen = true;
        return DoOpen(worker, true);
    });
}

PortSettings CPortThread::GetPortSettings() const
{
    QMutexLocker guard(&m_settingsLock);
    return m_settings;
}

// False after valid settings means that the reopening failed or was not confirmed in time; the
// settings are stored all the same and serve the next open.
bool CPortThread::SetPortSettings(const PortSettings& settings)
{
    if (!IsValidPortSettings(settings)) {
        CProgramLog::Log(eLogError, "Port %d: settings refused (baud code %d, data bits %d, parity %d, stop bits %d, flow %d)",
                         m_portNumber, static_cast<int>(settings.BaudRate), static_cast<int>(settings.DataBits),
                         static_cast<int>(settings.Parity), static_cast<int>(settings.StopBits),
                         static_cast<int>(settings.FlowControl));
        return false;
    }
    {
        QMutexLocker guard(&m_settingsLock);
        m_settings = settings;
    }
    return Reopen();
}

// Works on a copy of the current settings, so flow control and time-outs are kept and one refused
// value leaves everything unchanged.
bool CPortThread::SetSerialParameters(int baudCode, int dataBits, int parity, int stopBits)
{
    PortSettings settings = GetPortSettings();
    if (!ApplySerialParameters(settings, baudCode, dataBits, parity, stopBits)) {
        CProgramLog::Log(eLogError, "Port %d: serial parameters refused (baud code %d, data bits %d, parity %d, stop bits %d)",
                         m_portNumber, baudCode, dataBits, parity, stopBits);
        return false;
    }
    return SetPortSettings(settings);
}

void CPortThread::SetRts(bool on)
{
    Request("SetRts", kRequestTimeoutMs, [this, on](SWorker& worker) {
        if (!worker.device.isOpen())
            return false;
        return Platform::SerialLine::SetRts(static_cast<int>(worker.device.handle()), GetDevicePath().toStdString(), on);
    });
}

void CPortThread::SetDtr(bool on)
{
    Request("SetDtr", kRequestTimeoutMs, [this, on](SWorker& worker) {
        if (!worker.device.isOpen())
            return false;
        return Platform::SerialLine::SetDtr(static_cast<int>(worker.device.handle()), GetDevicePath().toStdString(), on);
    });
}

// The break keeps the port thread busy, so its length is added to the request limit: 7000 ms is
// cut to 5000, and the caller waits up to about 8000.
bool CPortThread::SendBreak(int durationMs)
{
    if (durationMs < 0)
        durationMs = 0;
    if (durationMs > 5000)
        durationMs = 5000;
    return Request("SendBreak", kRequestTimeoutMs + durationMs, [this, durationMs](SWorker& worker) {
        if (!worker.device.isOpen() || m_stop)
            return false;
        // The break follows the bytes queued before it, as a write would.
        SendPending(worker);
        worker.device.flush();
        WaitWritten(worker, 500);
        return Platform::SerialLine::SendBreak(static_cast<int>(worker.device.handle()),
                                               GetDevicePath().toStdString(), durationMs);
    });
}

// Asks the thread to end without waiting for it. The flag is set under the lock that ReadAvailable
// holds around the receiver, so a block being delivered is finished first and no other follows.
void CPortThread::stop()
{
    CProgramLog::Log(eLogTraceAll, "CPortThread::stop(%d) ----STOP---- ", m_portNumber);
    {
        std::unique_lock<std::recursive_mutex> guard(m_portLock);
        m_stop = true;
        m_transmit.Clear();
    }
    quit();
}

void CPortThread::RequestOpen()
{
    // Seen by a thread that starts meanwhile (it sets its worker before it
    // reads this), or carried out by the running one.
    m_openRequested = true;
    PostAsync([this](SWorker& worker) {
        // An open port or a scheduled retry is left as it is, so frequent calls of GetPortThread
        // do not quicken the retry pace. A port closed by ClosePort has neither and is opened
        // again.
        if (m_stop || worker.device.isOpen() || worker.retryDue >= 0)
            return;
        worker.wantOpen = true;
        DoOpen(worker, false);
    });
}

// Can follow a stop: m_stop is cleared, while m_openRequested is left alone, so a port asked for
// in an earlier run opens without being asked for again.
void CPortThread::Start()
{
    if (isRunning())
        return;
    m_stop = false;
    start();
}

// False means that the thread still runs and must be waited for again before the object goes. Not
// to be called on the port thread itself: QThread::wait returns false there, so the unlimited loop
// would not end.
bool CPortThread::StopAndWait(int timeoutMs)
{
    stop();
    if (timeoutMs < 0) {
        // Never deleted while it runs: wait as long as it takes, saying so.
        QElapsedTimer waited;
        waited.start();
        while (!wait(QDeadlineTimer(5000))) {
            CProgramLog::Log(eLogError, "Port thread %d still ending after %lld ms", m_portNumber,
                             static_cast<long long>(waited.elapsed()));
        }
        m_endMark.Joined();
        return true;
    }
    const bool ended = wait(QDeadlineTimer(timeoutMs));
    if (ended)
        m_endMark.Joined();
    return ended;
}

// The worker is made here because Qt delivers timer and device events on the thread an object
// belongs to. It is published only when its signals are connected, and withdrawn before it goes
// out of scope.
void CPortThread::run()
{
    CThreadEndMark::EndScope end(m_endMark);
    CProgramLog::Log(eLogDebug, "%s thread %d starting", qPrintable(GetName()), ThreadId());

    SWorker worker;
    worker.retryTimer.setSingleShot(true);
    QObject::connect(&worker.retryTimer, &QTimer::timeout, &worker.context, [this, &worker]() { RetryIfDue(worker); });
    // A test clock that jumps makes the thread look at its retry at once.
    const int clockListener = AddPortClockListener([this, &worker]() {
        // The listener runs on the thread that moved the clock, so it posts instead of touching
        // the timer or the device.
        PostToWorker(&worker.context, [this, &worker]() { RetryIfDue(worker); });
    });
    QObject::connect(&worker.device, &QSerialPort::readyRead, &worker.context,
                     [this, &worker]() { ReadAvailable(worker); });
    // The device has room again: this continues a send that stopped at kDeviceQueueLimit.
    QObject::connect(&worker.device, &QSerialPort::bytesWritten, &worker.context, [this, &worker]() {
        if (m_transmit.GetCount() > 0)
            SendPending(worker);
    });
    QObject::connect(&worker.device, &QSerialPort::errorOccurred, &worker.context,
                     [this, &worker](QSerialPort::SerialPortError error) { OnDeviceError(worker, error); });

    {
        // Published before m_openRequested is read below: a RequestOpen on another thread either
        // finds the worker or has set the flag in time.
        QMutexLocker guard(&m_workerLock);
        m_pWorker = &worker;
    }

    if (!m_stop) {
        if (!m_openOnDemand.load() || m_openRequested.load())
            DoOpen(worker, false);
        else
            worker.wantOpen = false; // until asked: no retries either
        // Bytes written before the worker was published had nothing to wake, so the ring is looked
        // at once here.
        if (m_transmit.GetCount() > 0)
            SendPending(worker);
        exec();
    }

    // Waits for a notification under way to finish; after it no listener holds the reference to
    // the worker.
    RemovePortClockListener(clockListener);
    {
        QMutexLocker guard(&m_workerLock);
        m_pWorker = nullptr;
    }
    CancelRetry(worker);
    DoClose(worker, false);
    // A wake that was posted but never run would leave the flag set, and no write of the next run
    // would post a send.
    m_sendPending = false;
    CProgramLog::Log(eLogTraceAll, "CPortThread thread %d ended (port %d)", ThreadId(), m_portNumber);
}

bool CPortThread::DoOpen(SWorker& worker, bool asked)
{
    if (m_stop)
        return false;
    if (worker.device.isOpen()) {
        ApplySettings(worker);
        return true;
    }

    {
        // Done at the first try only: the time-outs get 0 s and 100 ms, whatever was stored
        // before. Settings stored later keep their own.
        QMutexLocker guard(&m_settingsLock);
        if (!m_deviceMade) {
            m_settings.Timeout_Sec = 0;
            m_settings.Timeout_Millisec = 100;
            m_deviceMade = true;
        }
    }

    worker.device.setPortName(GetDevicePath());
    worker.opening = true;
    const bool opened = worker.device.open(QIODevice::ReadWrite);
    worker.opening = false;
    if (!opened) {
        OnOpenFailed(worker, asked);
        return false;
    }

    ApplySettings(worker);
    const int failures = m_openFailures.exchange(0);
    if (failures > 0)
        CProgramLog::Log(eLogInfo, "Port %d (%s) opened after %d failed tries", m_portNumber, qPrintable(GetDevicePath()),
                         failures);
    CancelRetry(worker);
    // The settings are applied before the port reads as open. The send below is posted, not
    // called, so that OpenWithSettingsAsync finishes its RTS cycle before the first queued byte
    // goes out.
    m_open = true;
    // Bytes that came before the port opened go out now.
    if (m_transmit.GetCount() > 0)
        PostToWorker(&worker.context, [this, &worker]() { SendPending(worker); });
    return true;
}

// Needs an open device, as raw mode works on its handle. Each setting is tried even if an earlier
// one was refused; refusals are gathered into one log line and the port stays open.
void CPortThread::ApplySettings(SWorker& worker)
{
    const PortSettings settings = GetPortSettings();
    QSerialPort& device = worker.device;
    Platform::SerialLine::LineSettings applied;
    QString refused;
    const auto check = [&refused](bool ok, const char* what) {
        if (!ok)
            refused += (refused.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(what);
    };

    applied.baudRate = BaudRateValue(settings.BaudRate);
    check(device.setBaudRate(applied.baudRate), "baud rate");
    check(device.setDataBits(ToDataBits(settings.DataBits)), "data bits");
    applied.dataBits = static_cast<int>(ToDataBits(settings.DataBits));

    // A serial line under Linux has no 1.5 stop bits of its own: the UART
    // sends 1.5 when two are asked for with 5 data bits.
    const bool twoStop = settings.StopBits != STOP_1;
    check(device.setStopBits(twoStop ? QSerialPort::TwoStop : QSerialPort::OneStop), "stop bits");
    applied.stopBitsTenths = settings.StopBits == STOP_1 ? 10 : (settings.StopBits == STOP_1_5 ? 15 : 20);

    check(device.setParity(ToParity(settings.Parity)), "parity");
    static const char kParityLetters[] = {'N', 'O', 'E', 'M', 'S'};
    applied.parity = kParityLetters[settings.Parity];

    check(device.setFlowControl(ToFlowControl(settings.FlowControl)), "flow control");
    applied.flowControl = static_cast<int>(settings.FlowControl);

    check(Platform::SerialLine::MakeRaw(static_cast<int>(device.handle())), "raw mode");
    device.clearError();
    if (!refused.isEmpty()) {
        // A pseudo-terminal takes neither parity nor a character size below 8.
        CProgramLog::Log(eLogWarning, "Port %d (%s): the line refused %s of %s", m_portNumber, qPrintable(GetDevicePath()),
                         qPrintable(refused), qPrintable(DescribePortSettings(settings)));
    }
    Platform::SerialLine::NoteSettings(GetDevicePath().toStdString(), applied);
    CProgramLog::Log(eLogTrace4, "Port %d (%s) set to %s", m_portNumber, qPrintable(GetDevicePath()),
                     qPrintable(DescribePortSettings(settings)));
}

// With drain, queued bytes get up to 500 ms to go out. Without it only the device's own queue is
// cleared, so after a lost line the bytes still in the ring go out once the port is open again.
void CPortThread::DoClose(SWorker& worker, bool drain)
{
    QSerialPort& device = worker.device;
    if (!device.isOpen()) {
        m_open = false;
        return;
    }
    if (drain && !m_stop) {
        SendPending(worker);
        device.flush();
        WaitWritten(worker, 500);
    } else {
        // Stopping: whatever is still queued is dropped, so closing never
        // waits on a line that does not drain.
        device.clear(QSerialPort::Output);
    }
    device.close();
    device.clearError();
    m_open = false;
}

// The due time counts on the port clock; the Qt timer merely wakes the thread to look at it. A
// port closed on request gets no retry.
void CPortThread::ScheduleRetry(SWorker& worker, int delayMs)
{
    if (m_stop || !worker.wantOpen)
        return;
    worker.retryDue = PortClock().NowMs() + delayMs;
    worker.retryTimer.start(delayMs);
}

void CPortThread::CancelRetry(SWorker& worker)
{
    worker.retryDue = -1;
    worker.retryTimer.stop();
}

// The timer runs on the system's time and can fire too early for the port clock. With a retry due
// at 6000 and the clock at 5400, it is started again for 600 ms.
void CPortThread::RetryIfDue(SWorker& worker)
{
    if (worker.retryDue < 0)
        return;
    const qint64 left = worker.retryDue - PortClock().NowMs();
    if (left > 0) {
        worker.retryTimer.start(static_cast<int>(left));
        return;
    }
    // Cleared before DoOpen, which schedules the next retry when it fails; clearing it afterwards
    // would lose that one.
    worker.retryDue = -1;
    if (!m_stop && worker.wantOpen && !worker.device.isOpen())
        DoOpen(worker, false);
}

// Logs by the count of failures in a row, the first in full and then every 60th, and sets the next
// try. A try that a caller asked for also leaves a short trace line.
void CPortThread::OnOpenFailed(SWorker& worker, bool asked)
{
    // Counted once the next try is scheduled (below).
    const int failures = m_openFailures.load() + 1;
    const int errorCode = static_cast<int>(worker.device.error());
    const QString errorText = worker.device.errorString();
    worker.device.clearError();

    if (failures == 1 || asked)
        CProgramLog::Log(eLogTrace4, "CPortThread::OpenPort( %d )  FAILED TO OPEN PORT", m_portNumber);

    if (failures == 1) {
        // The device as the driver names it: where it lies on the host (a
        // sandbox root) is for the log alone, never for the operator.
        const QString text = QStringLiteral("Port %1 (%2) could not be opened error code = %3")
                                 .arg(m_portNumber)
                                 .arg(m_devicePath)
                                 .arg(errorCode);
        qWarning("%s", qPrintable(text));
        CProgramLog::Log(eLogError, "%s", qPrintable(text));
        if (GetDevicePath() != m_devicePath)
            CProgramLog::Log(eLogError, "Port %d is %s on this host", m_portNumber, qPrintable(GetDevicePath()));
        if (!worker.boxShown) {
            // One box per run of the thread; the retries stay quiet.
            worker.boxShown = true;
            SMessageBoxRequest request(3, text, QCoreApplication::translate("CPortThread", "Please check your settings"),
                                       QString(), QString(), QString(), 0, -1);
            g_Dispatcher.Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
        }
    } else if (failures % kFailureLogEvery == 0) {
        CProgramLog::Log(eLogWarning, "Port %d (%s) still cannot be opened after %d tries (error code = %d: %s)", m_portNumber,
                         qPrintable(GetDevicePath()), failures, errorCode, qPrintable(errorText));
    }
    ScheduleRetry(worker, failures <= kFastRetries ? kRetryMs : kSlowRetryMs);
    m_openFailures = failures;
}

// One failing device can post several of these calls: the first closes it and the others return at
// the check. The count goes back to 0, so a failing reopen is logged in full again.
void CPortThread::OnLineLost(SWorker& worker, int error, const QString& text)
{
    if (!worker.device.isOpen())
        return;
    CProgramLog::Log(eLogError, "Port %d (%s) lost: %s (error code = %d); opening it again", m_portNumber,
                     qPrintable(GetDevicePath()), qPrintable(text), error);
    // The next try is scheduled before the port reads as closed.
    m_openFailures = 0;
    ScheduleRetry(worker, kFirstRetryMs);
    DoClose(worker, false);
}

// Time-outs come from the bounded waits and are dropped, errors that mean a dead line lead to
// OnLineLost, and the rest are only counted and noted. While DoOpen opens the device nothing is
// done here, since OnOpenFailed reports that failure.
void CPortThread::OnDeviceError(SWorker& worker, int error)
{
    if (worker.opening || error == QSerialPort::NoError)
        return;
    switch (error) {
    case QSerialPort::TimeoutError:
        worker.device.clearError();
        return;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
        // The device went away or fails: closed outside the device's own
        // signal, then opened again at the retry pace.
        PostToWorker(
            &worker.context,
            [this, &worker, error, text = worker.device.errorString()]() { OnLineLost(worker, error, text); });
        return;
    default:
        break;
    }
    // Anything else (a line without modem control, a framing error) is noted
    // without flooding the log.
    ++worker.minorErrors;
    // The first one is logged at once, later ones at most every 10 s. The count includes the error
    // being logged, so a lone one says 1.
    if (!worker.minorErrorClock.IsValid() || worker.minorErrorClock.Elapsed() >= kRefuseLogPeriodMs) {
        CProgramLog::Log(eLogTrace4, "Port %d (%s): %s (error code = %d, %d since last noted)", m_portNumber,
                         qPrintable(GetDevicePath()), qPrintable(worker.device.errorString()), error,
                         worker.minorErrors);
        worker.minorErrors = 0;
        worker.minorErrorClock.Start();
    }
    worker.device.clearError();
}

// The receiver is called on the port thread with m_portLock held, so its calls to Request run at
// once. The loop looks at the device anew each round because such a call may have closed it.
void CPortThread::ReadAvailable(SWorker& worker)
{
    char block[kBlockSize];
    while (!m_stop && worker.device.isOpen()) {
        const qint64 read = worker.device.read(block, kBlockSize);
        if (read < 1)
            break;
        const int count = static_cast<int>(read);
        std::unique_lock<std::recursive_mutex> guard(m_portLock);
        if (m_stop)
            break;
        if (m_pReceiver)
            m_pReceiver->ReceiveData(block, count);
        if (m_pMonitor)
            m_pMonitor->DataReceived(block, count, m_portNumber);
        // Released before the sending, which can sleep while it waits for CTS, so that
        // SetDataReceiver and stop on other threads are not held up by it.
        guard.unlock();
        // What the receiver queued in answer goes out before the next block,
        // so a receiver that answers every block never finds the ring full.
        if (m_transmit.GetCount() > 0)
            SendPending(worker);
    }
}

// Moves bytes from the ring to the device until the ring is empty or the device holds
// kDeviceQueueLimit. The limit is looked at before each block, so with 2047 bytes waiting one more
// full block still goes in.
void CPortThread::SendPending(SWorker& worker)
{
    QSerialPort& device = worker.device;
    if (m_stop || !device.isOpen() || m_transmit.GetCount() == 0)
        return;
    if (device.bytesToWrite() >= kDeviceQueueLimit)
        device.flush(); // hands the device what it takes without blocking
    if (device.bytesToWrite() >= kDeviceQueueLimit)
        return; // the rest follows on bytesWritten

    const int fd = static_cast<int>(device.handle());
    const std::string path = GetDevicePath().toStdString();
    if (m_handshake) {
        if (!Platform::SerialLine::HasModemLines(fd) && !m_noModemLinesLogged.exchange(true))
            CProgramLog::Log(eLogInfo, "Port %d (%s) has no modem lines: CTS is reported on", m_portNumber,
                             path.c_str());
        Platform::SerialLine::SetRts(fd, path, true);
        // Ten looks 10 ms apart bound the wait to about 100 ms on the port clock; the port thread
        // reads nothing meanwhile.
        for (int tries = 0; tries < 10; ++tries) {
            bool cts = false;
            Platform::SerialLine::GetCts(fd, path, &cts);
            if (cts)
                break;
            PortClock().SleepMs(10);
        }
        Platform::SerialLine::SetRts(fd, path, false);
    }

    char block[kBlockSize];
    while (!m_stop && device.isOpen()) {
        if (device.bytesToWrite() >= kDeviceQueueLimit) {
            device.flush();
            if (device.bytesToWrite() >= kDeviceQueueLimit)
                break;
        }
        // This takes the block out of the ring, so bytes the device does not accept are logged and
        // not tried again.
        const int count = m_transmit.Read(block, kBlockSize);
        if (count < 1)
            break;
        if (device.write(block, count) != count)
            CProgramLog::Log(eLogWarning, "Port %d (%s): %d bytes could not be written: %s", m_portNumber,
                             qPrintable(GetDevicePath()), count, qPrintable(device.errorString()));
        std::unique_lock<std::recursive_mutex> guard(m_portLock);
        if (m_pMonitor)
            m_pMonitor->DataSent(block, count, m_portNumber);
    }
}

// Blocks the port thread's event loop, hence the limit. Each wait gets only what is left: 120 ms
// into a limit of 500, it may take 380.
void CPortThread::WaitWritten(SWorker& worker, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (worker.device.isOpen() && worker.device.bytesToWrite() > 0 && waited.elapsed() < limitMs) {
        if (!worker.device.waitForBytesWritten(static_cast<int>(limitMs - waited.elapsed())))
            break;
    }
    if (worker.device.error() == QSerialPort::TimeoutError)
        worker.device.clearError();
}

// ------------------------------------------------------------ CPortManager

namespace {
bool SystemSuspended()
{
    return SystemControl::IsSuspended();
}
} // namespace

// Both ports begin without a receiver, which counts as unclaimed, and on demand: StartAll starts
// the threads, but a device is opened only when something asks for it, as GetPortThread does.
CPortManager::CPortManager()
{
    m_pCanManager = new CanManager(&SystemSuspended);
    m_portThreads.push_back(new CPortThread(eSerialP4, nullptr));
    m_portThreads.push_back(new CPortThread(eSerialP5, nullptr));
    for (CPortThread* thread : m_portThreads)
        thread->SetOpenOnDemand(true);
}

// StopAll returns only when the threads have ended, so none is deleted while it runs. The manager
// owns the threads that GetPortThread hands out.
CPortManager::~CPortManager()
{
    StopAll();
    delete m_pCanManager;
    m_pCanManager = nullptr;
    for (CPortThread* thread : m_portThreads)
        delete thread;
    m_portThreads.clear();
}

void CPortManager::StartAll()
{
    for (CPortThread* thread : m_portThreads)
        thread->Start();
    if (m_pCanManager)
        m_pCanManager->Start();
}

void CPortManager::StopAll()
{
    // Every claim is released and every thread asked to stop first, so they
    // wind down together; then each is joined.
    for (CPortThread* thread : m_portThreads) {
        thread->SetDataReceiver(nullptr);
        thread->stop();
    }
    if (m_pCanManager)
        m_pCanManager->Stop();

    // The limit holds for each thread, not in total. Passing it leads to a log line and a wait
    // without limit, because the destructor deletes the threads next.
    const int limitMs = 2000;
    for (CPortThread* thread : m_portThreads) {
        if (!thread->StopAndWait(limitMs)) {
            CProgramLog::Log(eLogError, "Port thread %d did not finish within %d ms; waiting for it",
                             thread->GetPortNumber(), limitMs);
            thread->StopAndWait(-1);
        }
    }
    if (m_pCanManager && !m_pCanManager->StopAndWait(limitMs)) {
        CProgramLog::Log(eLogError, "CAN manager thread did not finish within %d ms; waiting for it", limitMs);
        m_pCanManager->StopAndWait(-1);
    }
}

// A data receiver marks a port as claimed. This hands the thread out without claiming it; the
// caller does that with SetDataReceiver. Null is returned for an unknown number, and for a claimed
// port unless acceptClaimed is set.
CPortThread* CPortManager::GetPortThread(int portNumber, bool acceptClaimed)
{
    for (CPortThread* thread : m_portThreads) {
        if (thread->GetPortNumber() != portNumber)
            continue;
        if (!acceptClaimed && thread->GetDataReceiver())
            return nullptr;
        thread->RequestOpen();
        return thread;
    }
    return nullptr;
}

// Null when there is no CAN manager; the two searches below answer the same way.
CanPort* CPortManager::GetCANStack(int bus)
{
    return m_pCanManager ? m_pCanManager->GetPort(bus) : nullptr;
}

CanRemoteDevice* CPortManager::FindCANDevice(std::uint8_t sourceAddress)
{
    return m_pCanManager ? m_pCanManager->FindDevice(sourceAddress) : nullptr;
}

CanRemoteDevice* CPortManager::FindCANDeviceByName(std::uint64_t name)
{
    return m_pCanManager ? m_pCanManager->FindDeviceByName(name) : nullptr;
}

void CPortManager::RequestCanAddressClaims()
{
    if (m_pCanManager)
        m_pCanManager->RequestAddressClaims();
}
