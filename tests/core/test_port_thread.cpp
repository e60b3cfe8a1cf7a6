// The serial port thread against a pseudo-terminal: the port's device under
// the test root is a symlink to the pty's slave side, and the test is the
// peer on the master side.

#include "core/PortThread.h"
#include "TestTime.h"

#include "platform/Paths.h"
#include "utilities/ProgramLog.h"
#include "platform/SerialLine.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestPortClock.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Looks once more after the deadline, so a condition that came true during the last sleep is not
// reported as a time-out. The limit passes through ScaledTimeoutMs; the callers give unscaled
// values.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs));
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Every byte value, CR, LF and the XON/XOFF and signal characters among them.
std::string Pattern(std::size_t size, unsigned seed = 7)
{
    std::string data(size, '\0');
    // 31 is odd, so any 256 bytes in a row from a multiple of 256 hold every value once. Adding i
    // / 256 shifts each such run by one: with seed 7, byte 0 is 7, byte 1 is 38 and byte 256 is 8,
    // not 7 again. A lost or repeated run of 256 bytes therefore shows up in a comparison.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + seed + i / 256) & 0xff);
    return data;
}


// Written on the port thread and read from the test thread, so all fields share one mutex and the
// getters return copies.
class RecordingReceiver : public CPortDataReceiver
{
public:
    void ReceiveData(const char* data, int count) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_data.append(data, static_cast<std::size_t>(count));
        // Keeps the thread of the latest call; earlier ones are overwritten.
        m_thread = QThread::currentThread();
        ++m_calls;
        if (count > m_largest)
            m_largest = count;
    }
    std::string Data() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_data;
    }
    // Takes no lock itself because Data() does: std::mutex is not recursive, and locking here as
    // well would deadlock.
    std::size_t Size() const { return Data().size(); }
    QThread* Thread() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_thread;
    }
    int Calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    int Largest() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_largest;
    }

private:
    mutable std::mutex m_lock;
    std::string m_data;
    QThread* m_thread = nullptr;
    int m_calls = 0;
    int m_largest = 0;
};

// Joins the blocks of each direction into one string, so a test can compare content without
// knowing how the bytes were split into calls.
class RecordingMonitor : public IPortMonitor
{
public:
    void DataSent(const char* data, int count, int portNumber) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.append(data, static_cast<std::size_t>(count));
        m_port = portNumber;
    }
    void DataReceived(const char* data, int count, int portNumber) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.append(data, static_cast<std::size_t>(count));
        m_port = portNumber;
    }
    std::string Sent()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }
    std::string Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    int Port()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_port;
    }

private:
    std::mutex m_lock;
    std::string m_sent;
    std::string m_received;
    // Shared by both directions: holds the port number of the latest call, and -1 until there has
    // been one.
    int m_port = -1;
};

class PortThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root.path("/dev"));
        // Line records are looked up by device path and not through a port object, so they are
        // reset before each test that counts changes on them.
        Platform::SerialLine::ResetHostState();
    }

    // The pty stands in for the device of port 0 ("/dev/ttyS1").
    void Plug(PtyPeer& peer, const char* device = "/dev/ttyS1")
    {
        // A failed ASSERT in a helper leaves the helper alone, not the test that called it; the
        // test then runs into its own wait for the port to open.
        ASSERT_TRUE(peer.Open());
        std::error_code ec;
        // create_symlink throws if the name exists, so an earlier link goes first. The error code
        // form lets a missing link pass without an exception.
        std::filesystem::remove(m_root.path(device), ec);
        std::filesystem::create_symlink(peer.SlavePath(), m_root.path(device));
    }
    void Unplug(PtyPeer& peer, const char* device = "/dev/ttyS1")
    {
        std::error_code ec;
        // The link goes before the peer closes, so when the port notices the loss there is no
        // device left under that name to open again.
        std::filesystem::remove(m_root.path(device), ec);
        peer.Close();
    }

    std::string Log() const { return m_root.logText(); }
    int CountInLog(const std::string& text) const
    {
        const std::string log = Log();
        int count = 0;
        // Counts occurrences, not lines, which is how tests check that a repeated failure was
        // logged once.
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // Sends data through the port, waiting whenever the ring is full.
    static bool SendThrough(CPortThread& port, const std::string& data)
    {
        std::size_t done = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (done < data.size() && Clock::now() < deadline) {
            // Write takes a block whole or not at all, so a chunk must be well below the 1023
            // bytes the queue holds. 12003 bytes go out as 40 chunks of 300 and one of 3.
            const int chunk = static_cast<int>(std::min<std::size_t>(300, data.size() - done));
            // The position moves on only when the chunk was taken, so a refused one is offered
            // again from its first byte.
            if (port.Write(data.data() + done, chunk))
                done += static_cast<std::size_t>(chunk);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done == data.size();
    }

    LoggedTempRoot m_root{14, 1048576, 8192};
};

// The same with the port thread's retries on the test clock.
class PortRetryTest : public PortThreadTest
{
protected:
    // As a fixture member it exists before the test's port is built and outlives it. Time for the
    // retries moves when a test calls Advance, so the tests need not sleep through the retry
    // delays.
    CTestPortClock m_clock;
};

TEST_F(PortThreadTest, BytesGoBothWaysUnchangedAndReachTheReceiverOnThePortThread)
{
    PtyPeer peer;
    Plug(peer);
    RecordingReceiver receiver;
    CPortThread port(eSerialP4, &receiver);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));

    // Peer to port: every byte value survives (no CR/LF translation, no
    // flow-control or signal characters eaten), in order, in blocks of at
    // most 512 bytes.
    const std::string inbound = Pattern(20000, 3) + "\r\n\r\r\n\x03\x11\x13\x7f";
    ASSERT_TRUE(peer.WriteAll(inbound));
    // Waits for at least the full size, so surplus bytes that have arrived fail the comparison
    // below instead of the wait.
    ASSERT_TRUE(WaitFor([&] { return receiver.Size() >= inbound.size(); }, 5000));
    EXPECT_EQ(receiver.Data(), inbound);
    // CPortThread is itself a QThread, so the address of the port is what currentThread() returns
    // inside its loop.
    EXPECT_EQ(receiver.Thread(), &port);
    EXPECT_LE(receiver.Largest(), CPortThread::kBlockSize);

    // Port to peer.
    const std::string outbound = Pattern(12000, 11) + "\n\r\n";
    std::string got;
    // The peer has to read while the port sends: 12003 bytes are far more than the transmit queue
    // holds, and without a reader the sender could stall until its deadline.
    std::thread reader([&] { got = peer.Read(outbound.size(), 8000); });
    EXPECT_TRUE(SendThrough(port, outbound));
    // got belongs to the reader thread until this join; it may not be compared earlier.
    reader.join();
    EXPECT_EQ(got, outbound);

    port.StopAndWait(-1);
    EXPECT_FALSE(port.isRunning());
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PortThreadTest, AReceiverSwapLosesAndDuplicatesNothing)
{
    PtyPeer peer;
    Plug(peer);
    RecordingReceiver first;
    RecordingReceiver second;
    CPortThread port(eSerialP4, &first);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));

    const std::string data = Pattern(60000, 5);
    std::thread writer([&] {
        // Sixty blocks of 1000 bytes with a short pause after each, so that the swap below can
        // fall in the middle of the stream.
        for (std::size_t at = 0; at < data.size(); at += 1000) {
            peer.WriteAll(data.substr(at, 1000));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WaitFor([&] { return first.Size() > 5000; }, 5000));
    port.SetDataReceiver(&second);
    // Read after SetDataReceiver has returned, so this has to be the first receiver's final size,
    // however much data is still to come.
    const std::size_t firstAtSwap = first.Size();
    writer.join();

    ASSERT_TRUE(WaitFor([&] { return first.Size() + second.Size() >= data.size(); }, 5000));
    // Once SetDataReceiver returned the old receiver was never called again.
    EXPECT_EQ(first.Size(), firstAtSwap);
    EXPECT_GT(second.Size(), 0u);
    // Comparing the joined data, not just the sizes, also catches bytes lost, repeated or out of
    // order at the point of the swap.
    EXPECT_EQ(first.Data() + second.Data(), data);
    EXPECT_EQ(port.GetDataReceiver(), &second);

    // Without a receiver the bytes are read and dropped: the monitor, told
    // of every block after the receiver, sees them come.
    RecordingMonitor monitor;
    port.SetMonitor(&monitor);
    port.SetDataReceiver(nullptr);
    const int secondCalls = second.Calls();
    peer.WriteAll("ignored");
    // As the monitor comes after the receiver for each block, a stray call to the old receiver
    // would already have been counted when this wait ends.
    ASSERT_TRUE(WaitFor([&] { return monitor.Received() == "ignored"; }, 3000));
    EXPECT_EQ(second.Calls(), secondCalls);
    // The monitor was declared after the port and so is destroyed before it; the port must let go
    // of the pointer first.
    port.SetMonitor(nullptr);
}

// Writes back every block from inside ReceiveData (as the debug plugin does)
// and changes the port's settings from there once: both run on the port
// thread itself without waiting on it.
class EchoReceiver : public CPortDataReceiver
{
public:
    // Takes a reference to the pointer because the two objects need each other: the port wants its
    // receiver when it is built, and the receiver's port does not exist yet. The test fills the
    // pointer in before it starts the thread.
    explicit EchoReceiver(CPortThread*& port) : m_port(port) {}
    void ReceiveData(const char* data, int count) override
    {
        // exchange returns the old value, so just the first block gets in here. The flag is set
        // before the change is made; m_reopened tells how it went.
        if (!m_reconfigured.exchange(true))
            m_reopened = m_port->SetSerialParameters(2, DATA_8, PAR_NONE, STOP_1);
        // Runs after the reconfiguration, so the first echo already goes out with the new
        // settings.
        if (!m_port->Write(data, count))
            ++m_refused;
    }
    CPortThread*& m_port;
    std::atomic<int> m_refused{0};
    std::atomic<bool> m_reconfigured{false};
    std::atomic<bool> m_reopened{false};
};

TEST_F(PortThreadTest, AReceiverMayWriteAndReconfigureFromInsideReceiveData)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread* portPointer = nullptr;
    EchoReceiver echo(portPointer);
    CPortThread port(eSerialP4, &echo);
    portPointer = &port;
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));

    ASSERT_TRUE(peer.WriteAll("x"));
    ASSERT_TRUE(WaitFor([&] { return echo.m_reconfigured.load(); }, 3000));
    EXPECT_EQ(peer.Read(1, 3000), "x");
    // The echo was written after m_reopened was stored, so having read the "x" means the result is
    // there.
    EXPECT_TRUE(echo.m_reopened.load());
    EXPECT_EQ(Platform::SerialLine::Record(port.GetDevicePath().toStdString()).settings.baudRate, 9600);

    // Block after block is echoed: the ring is emptied between blocks, so a
    // receiver that answers each block never finds it full.
    const std::string data = Pattern(6000, 9);
    std::string echoed;
    std::thread reader([&] { echoed = peer.Read(data.size(), 8000); });
    ASSERT_TRUE(peer.WriteAll(data));
    reader.join();
    EXPECT_EQ(echoed, data);
    // A refused block would be missing from the echo as well; the counter tells a full queue apart
    // from bytes lost on the line.
    EXPECT_EQ(echo.m_refused.load(), 0);
}

TEST_F(PortThreadTest, SettingsReachTheLine)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread port(eSerialP4);
    const std::string device = port.GetDevicePath().toStdString();
    // The value before the first open. Opening replaces it with the 100 checked below.
    EXPECT_EQ(port.GetPortSettings().Timeout_Millisec, 200);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));

    // A new port opens at 38400 8N1 without flow control, time-out 100 ms.
    Platform::SerialLine::LineRecord record = Platform::SerialLine::Record(device);
    ASSERT_TRUE(record.configured);
    EXPECT_EQ(record.settings.baudRate, 38400);
    EXPECT_EQ(record.settings.dataBits, 8);
    EXPECT_EQ(record.settings.parity, 'N');
    // Stop bits are recorded in tenths so that 1.5 fits a whole number: 10 is one stop bit, 20 is
    // two.
    EXPECT_EQ(record.settings.stopBitsTenths, 10);
    EXPECT_EQ(record.settings.flowControl, 0);
    EXPECT_EQ(port.GetPortSettings().Timeout_Sec, 0);
    EXPECT_EQ(port.GetPortSettings().Timeout_Millisec, 100);

    struct Case {
        int baudCode;
        int expectedBaud;
    };
    const Case cases[] = {{0, 2400}, {1, 4800}, {2, 9600}, {3, 19200}, {4, 38400}, {5, 57600}, {6, 2400}, {-1, 2400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baudCode);
        // The port is open throughout, and the record is read right after the call: the new
        // settings must have reached the line before SetSerialParameters returns, and the port
        // must be open again.
        EXPECT_TRUE(port.SetSerialParameters(c.baudCode, DATA_7, PAR_EVEN, STOP_2));
        record = Platform::SerialLine::Record(device);
        EXPECT_EQ(record.settings.baudRate, c.expectedBaud);
        EXPECT_EQ(record.settings.dataBits, 7);
        EXPECT_EQ(record.settings.parity, 'E');
        EXPECT_EQ(record.settings.stopBitsTenths, 20);
        EXPECT_TRUE(port.IsOpen());
    }

    // Starts from the current settings, so fields not named here, such as the time-outs, keep
    // their values.
    PortSettings settings = port.GetPortSettings();
    settings.BaudRate = BAUD115200;
    settings.Parity = PAR_ODD;
    settings.DataBits = DATA_8;
    settings.StopBits = STOP_1;
    settings.FlowControl = FLOW_XONXOFF;
    EXPECT_TRUE(port.SetPortSettings(settings));
    record = Platform::SerialLine::Record(device);
    EXPECT_EQ(record.settings.baudRate, 115200);
    EXPECT_EQ(record.settings.parity, 'O');
    EXPECT_EQ(record.settings.flowControl, 2);

    // A code outside the tables is refused and changes nothing.
    const int applied = Platform::SerialLine::Record(device).configureCount;
    PortSettings bad = settings;
    bad.BaudRate = static_cast<BaudRateType>(40);
    EXPECT_FALSE(port.SetPortSettings(bad));
    bad = settings;
    bad.DataBits = static_cast<DataBitsType>(9);
    EXPECT_FALSE(port.SetSerialParameters(2, 9, PAR_NONE, STOP_1));
    // Baud code 2 in the refused call is valid by itself and means 9600, yet 115200 stays: one bad
    // code turns down the whole call.
    EXPECT_EQ(port.GetPortSettings().BaudRate, BAUD115200);
    EXPECT_EQ(Platform::SerialLine::Record(device).configureCount, applied);

    // Bytes still flow after all the reopening.
    ASSERT_TRUE(port.Write("after", 5));
    EXPECT_EQ(peer.Read(5, 3000), "after");
}

TEST_F(PortRetryTest, AMissingDeviceIsRetriedQuietlyUntilItAppears)
{
    RecordingReceiver receiver;
    CPortThread port(eSerialP4, &receiver);
    port.Start();
    // The first try comes with the start of the thread and needs no step of the clock.
    ASSERT_TRUE(WaitFor([&] { return port.GetOpenFailureCount() == 1; }, 3000));

    // The thread keeps running and retries once a second while the clock runs.
    m_clock.Advance(999);
    port.Flush(); // the port thread has looked at its retry
    EXPECT_EQ(port.GetOpenFailureCount(), 1);
    for (int tries = 2; tries <= 4; ++tries) {
        m_clock.Advance(1000);
        // Waits for each retry before the clock moves again. Two steps in a row could pass while
        // the thread makes a single try, and the count would fall behind.
        ASSERT_TRUE(WaitFor([&] { return port.GetOpenFailureCount() == tries; }, 3000)) << tries;
    }
    EXPECT_TRUE(port.isRunning());
    EXPECT_FALSE(port.IsOpen());
    // Four tries have failed by now, but the log carries the failure once.
    EXPECT_EQ(CountInLog("could not be opened error code = "), 1);
    EXPECT_EQ(CountInLog("FAILED TO OPEN PORT"), 1);

    PtyPeer peer;
    Plug(peer);
    // The device alone changes nothing: the port looks for it when the next retry is due, so the
    // clock has to move.
    m_clock.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
    // A successful open sets the failure count back to 0.
    EXPECT_EQ(port.GetOpenFailureCount(), 0);
    ASSERT_TRUE(peer.WriteAll("hello"));
    ASSERT_TRUE(WaitFor([&] { return receiver.Size() >= 5; }, 3000));
    EXPECT_EQ(receiver.Data(), "hello");
    EXPECT_EQ(CountInLog("opened after"), 1);
}

TEST_F(PortRetryTest, ADeviceThatVanishesIsOpenedAgainWhenItReturns)
{
    RecordingReceiver receiver;
    CPortThread port(eSerialP4, &receiver);
    {
        PtyPeer peer;
        Plug(peer);
        port.Start();
        ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
        ASSERT_TRUE(peer.WriteAll("one"));
        ASSERT_TRUE(WaitFor([&] { return receiver.Size() >= 3; }, 3000));
        Unplug(peer);
    }
    // The clock stands still here, so the port must notice the loss from the line itself and not
    // through a retry.
    ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }, 3000));
    // Looked for again soon, then at the slower pace: still missing.
    m_clock.Advance(200);
    ASSERT_TRUE(WaitFor([&] { return port.GetOpenFailureCount() == 1; }, 3000));
    m_clock.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return port.GetOpenFailureCount() == 2; }, 3000));
    EXPECT_TRUE(port.isRunning());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(CountInLog(" lost: "), 1);

    PtyPeer again;
    Plug(again);
    m_clock.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
    ASSERT_TRUE(again.WriteAll("two"));
    ASSERT_TRUE(WaitFor([&] { return receiver.Size() >= 6; }, 3000));
    // The receiver stayed set through the loss, so the bytes of both connections land in it one
    // after the other: 3 + 3 = 6.
    EXPECT_EQ(receiver.Data(), "onetwo");
    ASSERT_TRUE(port.Write("back", 4));
    EXPECT_EQ(again.Read(4, 3000), "back");
}

TEST_F(PortThreadTest, AWriteThatDoesNotFitIsRefusedWholeAndTheQueueStaysIntact)
{
    // Not started until the queue has been filled, so nothing drains it and the fill levels below
    // are exact.
    CPortThread port(eSerialP4);
    const std::string first = Pattern(1000, 1);
    const std::string tail = Pattern(23, 2);
    EXPECT_TRUE(port.Write(first.data(), static_cast<int>(first.size())));
    // 1000 + 36 is more than 1023, so all five are refused. The 23 bytes of tail then fit exactly,
    // and a single byte more is the sixth refusal.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(port.Write("0123456789abcdefghijklmnopqrstuvwxyz", 36));
    EXPECT_TRUE(port.Write(tail.data(), static_cast<int>(tail.size())));
    EXPECT_EQ(port.GetTransmitCount(), 1023);
    EXPECT_FALSE(port.Write("x", 1));
    EXPECT_EQ(port.GetRefusedWriteCount(), 6);
    // One line for the burst of refusals, not one per write.
    EXPECT_EQ(CountInLog("transmit buffer full"), 1);

    PtyPeer peer;
    Plug(peer);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
    // Reading exactly first + tail shows that no part of a refused write got in, and that bytes
    // queued before the start survive the opening of the device.
    EXPECT_EQ(peer.Read(first.size() + tail.size(), 5000), first + tail);
    EXPECT_EQ(port.GetTransmitCount(), 0);
}

TEST_F(PortThreadTest, BreakAndModemLinesAreCarriedOutOnThePortThread)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread port(eSerialP4);
    const std::string device = port.GetDevicePath().toStdString();
    EXPECT_FALSE(port.SendBreak(250)); // no thread, no device
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));

    ASSERT_TRUE(port.Write("before", 6));
    const auto started = Clock::now();
    EXPECT_TRUE(port.SendBreak(250));
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    // SendBreak returns once the break is over, so the call takes as long as the break; 10 ms are
    // allowed for clock differences.
    EXPECT_GE(tookMs, 240);
    Platform::SerialLine::LineRecord record = Platform::SerialLine::Record(device);
    EXPECT_EQ(record.breakCount, 1);
    EXPECT_EQ(record.lastBreakMs, 250);
    // The bytes queued before the break went out before it.
    EXPECT_EQ(peer.Read(6, 2000), "before");

    port.SetDtr(true);
    port.SetRts(true);
    // Read straight after the setters without a wait: both must have taken effect on the line when
    // they return.
    record = Platform::SerialLine::Record(device);
    EXPECT_TRUE(record.dtr);
    EXPECT_TRUE(record.rts);
    port.SetRts(false);
    EXPECT_FALSE(Platform::SerialLine::Record(device).rts);
}

TEST_F(PortThreadTest, HandshakeRaisesRtsWaitsForCtsAndSendsAnyway)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread port(eSerialP4);
    const std::string device = port.GetDevicePath().toStdString();
    port.SetHandshake(true);
    // CTS is held off for the whole test, so the port has to go through its full wait before it
    // sends.
    Platform::SerialLine::SetHostCts(device, false);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));

    const auto started = Clock::now();
    ASSERT_TRUE(port.Write("frame", 5));
    EXPECT_EQ(peer.Read(5, 3000), "frame");
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    // Ten looks 10 ms apart make about 100 ms; the limit leaves 10 ms of slack.
    EXPECT_GE(tookMs, 90); // ten looks at CTS, 10 ms apart
    Platform::SerialLine::LineRecord record = Platform::SerialLine::Record(device);
    // One raise before the frame and one drop after it, which leaves RTS off at the end.
    EXPECT_EQ(record.rtsRaises, 1);
    EXPECT_EQ(record.rtsDrops, 1);
    EXPECT_FALSE(record.rts);
}

TEST_F(PortThreadTest, AHandshakeOnALineWithoutModemLinesSeesCtsOnAndSaysSoOnce)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread port(eSerialP4);
    // Unlike the test above, CTS is not set from outside here, so the port depends on what the pty
    // itself can report.
    port.SetHandshake(true);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
    ASSERT_TRUE(port.Write("one", 3));
    EXPECT_EQ(peer.Read(3, 3000), "one");
    ASSERT_TRUE(port.Write("two", 3));
    EXPECT_EQ(peer.Read(3, 3000), "two");
    EXPECT_EQ(CountInLog("has no modem lines: CTS is reported on"), 1);
    // The handshake is still carried out for both frames, with one raise each; just the log line
    // is not repeated.
    EXPECT_EQ(Platform::SerialLine::Record(port.GetDevicePath().toStdString()).rtsRaises, 2);
}

TEST_F(PortThreadTest, AsyncOpenAndCloseReturnAtOnceAndAreCarriedOutInOrder)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread port(eSerialP4);
    PortSettings settings;
    settings.BaudRate = BAUD19200;
    // The return value numbers the request, and 0 means that none was queued.
    EXPECT_EQ(port.OpenWithSettingsAsync(settings, true), 0u); // no thread yet
    port.Start();
    // OpenPort is called again and again because it fails until the thread is running.
    ASSERT_TRUE(WaitFor([&] { return port.OpenPort(); }, 3000));
    port.ClosePort();
    const std::string device = port.GetDevicePath().toStdString();
    // Comes after the close, so the counts below hold just what the two asynchronous requests do.
    Platform::SerialLine::ResetHostState();

    const unsigned open = port.OpenWithSettingsAsync(settings, true);
    ASSERT_NE(open, 0u);
    ASSERT_TRUE(port.Write("hello", 5)); // queued behind the open
    const unsigned close = port.CloseAsync(true);
    EXPECT_EQ(close, open + 1);
    // Requests finish in order, so once the number of the close is reached, the open and the
    // queued bytes are done as well.
    ASSERT_TRUE(WaitFor([&] { return port.GetAsyncDone() == close; }, 3000));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(peer.Read(5, 3000), "hello"); // sent before the close
    const Platform::SerialLine::LineRecord record = Platform::SerialLine::Record(device);
    EXPECT_EQ(record.settings.baudRate, 19200);
    EXPECT_EQ(record.rtsRaises, 1); // raised once the settings were applied
    EXPECT_EQ(record.rtsDrops, 2);  // while they changed, and at the close
    EXPECT_FALSE(record.rts);

    PortSettings bad = settings;
    bad.Parity = static_cast<ParityType>(9);
    // The thread is running this time, so the 0 comes from the invalid parity and not from a
    // missing thread.
    EXPECT_EQ(port.OpenWithSettingsAsync(bad, false), 0u);
}

TEST_F(PortThreadTest, TheMonitorSeesBothDirectionsOfTheRightPort)
{
    PtyPeer peer;
    // Uses the device of port 1, so that a monitor told a fixed 0 would fail the check of the
    // number.
    Plug(peer, "/dev/ttyS0");
    RecordingMonitor monitor;
    CPortThread port(eSerialP5);
    port.SetMonitor(&monitor);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
    ASSERT_TRUE(peer.WriteAll("in"));
    ASSERT_TRUE(port.Write("out", 3));
    EXPECT_EQ(peer.Read(3, 3000), "out");
    // The peer may have the bytes before the monitor is told of them, so both directions are
    // waited for.
    ASSERT_TRUE(WaitFor([&] { return monitor.Received() == "in" && monitor.Sent() == "out"; }, 3000));
    EXPECT_EQ(monitor.Port(), 1);
    port.SetMonitor(nullptr);
}

TEST_F(PortRetryTest, ClosePortStopsRetriesUntilTheNextOpen)
{
    PtyPeer peer;
    Plug(peer);
    CPortThread port(eSerialP4);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return port.IsOpen(); }, 3000));
    port.ClosePort();
    EXPECT_FALSE(port.IsOpen());
    // Ten retry periods: a port that had merely lost its device would have tried to open it again.
    m_clock.Advance(10000);
    port.Flush(); // the port thread has looked at its retry
    EXPECT_FALSE(port.IsOpen());
    // OpenPort reports the result of the open itself, so IsOpen can be checked at once without a
    // wait.
    EXPECT_TRUE(port.OpenPort());
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.Reopen());
    ASSERT_TRUE(port.Write("ok", 2));
    EXPECT_EQ(peer.Read(2, 3000), "ok");
}

TEST_F(PortThreadTest, ThreadStartIsLoggedWithItsOwnThreadId)
{
    CPortThread port(eSerialP4);
    port.Start();
    ASSERT_TRUE(WaitFor([&] { return Log().find("CPortThread thread ") != std::string::npos; }, 3000));
    port.StopAndWait(-1);
    const std::string log = Log();
    const std::size_t at = log.find("CPortThread thread ");
    // Skips the prefix and reads the digits behind it. atoi gives 0 if there are none, which the
    // next check rejects.
    const int id = std::atoi(log.c_str() + at + std::strlen("CPortThread thread "));
    EXPECT_GT(id, 0);
    // On Linux the main thread's id equals the process id, so a line written with the wrong
    // thread's id would be caught here.
    EXPECT_NE(id, static_cast<int>(::getpid()));
    EXPECT_NE(log.find("CPortThread::stop(0) ----STOP----"), std::string::npos);
}

TEST_F(PortThreadTest, RequestsWithoutARunningThreadAnswerAtOnce)
{
    CPortThread port(eSerialP4);
    const auto started = Clock::now();
    EXPECT_FALSE(port.OpenPort());
    EXPECT_FALSE(port.Reopen());
    EXPECT_FALSE(port.SetSerialParameters(2, DATA_8, PAR_NONE, STOP_1));
    port.Flush();
    port.ClosePort();
    port.SetRts(true);
    EXPECT_FALSE(port.IsOpen());
    // Far above what calls that return at once need, but low enough to show a request that waits
    // for a thread that never answers.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count(), 500);
    // The settings are kept for the open that comes with the thread.
    EXPECT_EQ(port.GetPortSettings().BaudRate, BAUD9600);
}

TEST(PortNames, DevicesAndLabels)
{
    EXPECT_EQ(GetPortDeviceName(0), "/dev/ttyS1");
    EXPECT_EQ(GetPortDeviceName(1), "/dev/ttyS0");
    // A number that is neither 0 nor 1, like 7 here and -3 below, is treated as port 0.
    EXPECT_EQ(GetPortDeviceName(7), "/dev/ttyS1");
    EXPECT_EQ(GetPortLabel(0), "P4");
    EXPECT_EQ(GetPortLabel(1), "P5");
    EXPECT_EQ(GetPortLabel(-3), "P4");
}

TEST(PortNames, DescribePortSettings)
{
    struct Case {
        BaudRateType baud;
        ParityType parity;
        DataBitsType data;
        StopBitsType stop;
        FlowType flow;
        const char* text;
    };
    const Case cases[] = {
        {BAUD38400, PAR_NONE, DATA_8, STOP_1, FLOW_OFF, "38400 N 8 1 Flow Control: none "},
        {BAUD9600, PAR_EVEN, DATA_7, STOP_2, FLOW_XONXOFF, "9600 E 7 2 Flow Control: XON/XOFF "},
        {BAUD50, PAR_MARK, DATA_5, STOP_1_5, FLOW_HARDWARE, "50 MARK 5 1.5 Flow Control: hardware "},
        {BAUD256000, PAR_SPACE, DATA_6, STOP_1, FLOW_OFF, "256000 SPACE 6 1 Flow Control: none "},
        {BAUD134, PAR_ODD, DATA_8, STOP_1, FLOW_OFF, "134 O 8 1 Flow Control: none "},
    };
    // The expected texts end in a space because each part brings its own; a change there breaks
    // the comparison.
    for (const Case& c : cases) {
        PortSettings settings;
        settings.BaudRate = c.baud;
        settings.Parity = c.parity;
        settings.DataBits = c.data;
        settings.StopBits = c.stop;
        settings.FlowControl = c.flow;
        EXPECT_EQ(DescribePortSettings(settings).toStdString(), c.text);
    }
}

TEST(PortNames, AnUnknownSettingIsLeftOutAndReported)
{
    // These tests have no fixture, so this one sets up its own root to have a log to read.
    LoggedTempRoot root;
    PortSettings settings;
    settings.BaudRate = static_cast<BaudRateType>(22);
    settings.FlowControl = static_cast<FlowType>(5);
    // The parts that are known still appear, here with the defaults of a new PortSettings: no baud
    // rate in front, no flow control behind.
    EXPECT_EQ(DescribePortSettings(settings).toStdString(), "N 8 1 ");
    const std::string log = root.logText();
    EXPECT_NE(log.find("UNKNOWN PORT SETTING - BAUD RATE"), std::string::npos);
    EXPECT_NE(log.find("UNKNOWN PORT SETTING - FLOW CONTROL"), std::string::npos);
}

TEST(PortNames, TheSerialParameterCodesOfThePreferencesAndTheDrivers)
{
    // valid covers data, parity and stop but not the baud code: 6 gives 2400 and still counts as
    // valid. In the last row the three others are bad and fall back to 8 N 1, while baud code 2 is
    // applied as 9600 although the result is false.
    struct Case { int baud, data, parity, stop; bool valid; BaudRateType b; DataBitsType d; ParityType p; StopBitsType s; };
    const Case cases[] = {
        {0, 0, 0, 0, true, BAUD2400, DATA_5, PAR_NONE, STOP_1},
        {1, 1, 1, 1, true, BAUD4800, DATA_6, PAR_ODD, STOP_1_5},
        {2, 2, 2, 2, true, BAUD9600, DATA_7, PAR_EVEN, STOP_2},
        {3, 3, 3, 0, true, BAUD19200, DATA_8, PAR_MARK, STOP_1},
        {4, 3, 4, 0, true, BAUD38400, DATA_8, PAR_SPACE, STOP_1},
        {5, 3, 0, 0, true, BAUD57600, DATA_8, PAR_NONE, STOP_1},
        {6, 3, 0, 0, true, BAUD2400, DATA_8, PAR_NONE, STOP_1},   // any other baud code: 2400
        {-1, 4, 5, 3, false, BAUD2400, DATA_8, PAR_NONE, STOP_1}, // the others: the defaults
        {2, -1, -1, -1, false, BAUD9600, DATA_8, PAR_NONE, STOP_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.baud << " " << c.data << " " << c.parity << " " << c.stop);
        PortSettings s;
        // Set beforehand to recognisable values, so the checks at the end show that fields without
        // a code are left alone, for invalid codes too.
        s.FlowControl = FLOW_XONXOFF;
        s.Timeout_Millisec = 77;
        EXPECT_EQ(ApplySerialParameters(s, c.baud, c.data, c.parity, c.stop), c.valid);
        EXPECT_EQ(s.BaudRate, c.b);
        EXPECT_EQ(s.DataBits, c.d);
        EXPECT_EQ(s.Parity, c.p);
        EXPECT_EQ(s.StopBits, c.s);
        EXPECT_EQ(s.FlowControl, FLOW_XONXOFF);
        EXPECT_EQ(s.Timeout_Millisec, 77);
    }
}

} // namespace
