#ifndef TESTS_CORE_RECEIVER_RECEIVERTESTSUPPORT_H
#define TESTS_CORE_RECEIVER_RECEIVERTESTSUPPORT_H

// Helpers of the receiver tests: sentence building with an independently
// computed checksum, waiting for a condition, a stream handed over in
// blocks, a bus subscriber that records
// what it receives, the base of the simulated receivers on a
// pseudo-terminal, and a KOLP processing thread without a receiver behind it.

#include "core/Guidance/GPSData.h"
#include "TestTime.h"
#include "core/Receiver/KOLPDataProcessingThread.h"
#include "PtyPeer.h"
#include "../../libs/records/ReceiverTestPackets.h"
#include "platform/SerialLine.h"
#include "core/Bus/SubscriberThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ReceiverTest {

using ::PtyPeer;

using Clock = std::chrono::steady_clock;

// "$" + body + "*" + the XOR of the body's bytes as two upper-case hex digits.
inline std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum & 0xff);
    return "$" + body + tail;
}

// Polls the condition until it holds or the time (real, an upper bound for a
// failing test only) is over. With events set, the test thread's own Qt
// events run meanwhile (calls queued to the GUI thread).
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs, bool events = false)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(timeoutMs));
    while (Clock::now() < deadline) {
        if (events)
            QCoreApplication::processEvents();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Hands the stream over as a port hands over what it read: in blocks of the
// sizes next() gives (the last one cut to what is left), each passed to
// deliver(pointer, count) in turn.
template <typename Deliver, typename NextSize>
void FeedInBlocks(const std::string& stream, Deliver&& deliver, NextSize&& next)
{
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t size = std::min(stream.size() - at, static_cast<std::size_t>(next()));
        deliver(stream.data() + at, static_cast<int>(size));
        at += size;
    }
}

// Records every message of the types it subscribed to, with the time it
// arrived.
class RecordingSubscriber : public CSubscriberThread
{
public:
    RecordingSubscriber() : CSubscriberThread(1, 1000) {}
    ~RecordingSubscriber() override
    {
        Stop(5000);
        UnSubAll();
    }

    QString GetName() override { return "RecordingSubscriber"; }

    std::vector<SThreadedMessagePtr> Messages() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }
    std::vector<SGPSData> Fixes() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<SGPSData> fixes;
        for (const SThreadedMessagePtr& m : m_messages)
            if (m->m_Type == kGPSDataMessage)
                fixes.push_back(*static_cast<SGPSDataMessage*>(m.get())->m_pGPSData);
        return fixes;
    }
    std::size_t Count(int type, int subType = -1) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::size_t n = 0;
        for (const SThreadedMessagePtr& m : m_messages)
            if (m->m_Type == type && (subType < 0 || m->m_SubType == subType))
                ++n;
        return n;
    }
    std::vector<Clock::time_point> Arrivals() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_arrivals;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.clear();
        m_arrivals.clear();
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message)) {
            const auto now = Clock::now();
            std::lock_guard<std::mutex> guard(m_lock);
            m_messages.push_back(message);
            m_arrivals.push_back(now);
        }
    }

private:
    mutable std::mutex m_lock;
    std::vector<SThreadedMessagePtr> m_messages;
    std::vector<Clock::time_point> m_arrivals;
};

// The base of the simulated receivers: a thread of its own that talks
// through the master side of a pseudo-terminal owned by the test. It reads
// what the display sends, tells the derived receiver of every serial break
// the display sent on the device and of every block read (an empty block
// when nothing came for a few milliseconds, so that a receiver can stream),
// and keeps the packets the derived receiver records. A derived receiver
// calls Stop in its own destructor, before its members go.
class ScriptedPeer
{
public:
    explicit ScriptedPeer(PtyPeer& pty) : m_pty(pty) {}
    virtual ~ScriptedPeer() { Stop(); }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    void Start(const std::string& device)
    {
        m_device = device;
        // Breaks count from now, not from when the thread first runs.
        m_breaks = Platform::SerialLine::Record(m_device).breakCount;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // The packets the display sent, in order.
    std::vector<Bytes> Received() const
    {
        std::lock_guard<std::mutex> g(m_receivedLock);
        return m_received;
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> g(m_receivedLock);
        m_received.clear();
    }

protected:
    // On the peer's thread.
    virtual bool Silent() { return false; } // answers nothing, notes no break
    virtual void OnBreak() = 0;
    virtual void OnBytes(const std::string& got) = 0;

    void Send(const std::string& s) { m_pty.WriteAll(s); }
    void Record(const Bytes& packet)
    {
        std::lock_guard<std::mutex> g(m_receivedLock);
        m_received.push_back(packet);
    }

    PtyPeer& m_pty;
    int m_readTimeoutMs = 2;

private:
    void Run()
    {
        while (!m_stop) {
            const std::string got = m_pty.Read(1, m_readTimeoutMs);
            if (Silent())
                continue;
            const int now = Platform::SerialLine::Record(m_device).breakCount;
            if (now != m_breaks) {
                // Bytes still waiting were written before the break: the
                // program writes nothing while the line is held (250 ms
                // or more), so what is readable at once came first.
                OnBytes(got + m_pty.Read(1 << 20, 5));
                m_breaks = now;
                OnBreak();
                continue;
            }
            OnBytes(got);
        }
    }

    std::string m_device;
    int m_breaks = 0; // the peer's thread, once started
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_receivedLock;
    std::vector<Bytes> m_received;
};

// The KOLP report search without a receiver behind it: the test feeds bytes
// as the port would and looks at what the thread assembled.
class TestKOLPThread : public CKOLPDataProcessingThread
{
public:
    TestKOLPThread() : CKOLPDataProcessingThread(3, nullptr) {}
    QString GetStatusText(bool) override { return "test"; }
    void RequestRemoteDeviceInterfaceMode() override {}
    void RequestFinishRemoteDeviceInterfaceMode() override {}
    void Feed(const std::vector<std::uint8_t>& b)
    {
        ReceiveData(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
    }
};

} // namespace ReceiverTest

#endif
