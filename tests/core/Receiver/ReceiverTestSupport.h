#ifndef TESTS_CORE_RECEIVER_RECEIVERTESTSUPPORT_H
#define TESTS_CORE_RECEIVER_RECEIVERTESTSUPPORT_H

// Helpers of the receiver tests: sentence building with an independently
// computed checksum, a pseudo-terminal peer, and a bus subscriber that
// records what it receives.

#include "GPSData.h"
#include "PtyPeer.h"
#include "SubscriberThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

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

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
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
            if (m->m_Type == 3)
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

} // namespace ReceiverTest

#endif
