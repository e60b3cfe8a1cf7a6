#ifndef TESTS_PLUGINS_VRCONTROL_FRAMEPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_FRAMEPERSONA_H

// The thread of a simulated serial controller at the far end of a
// pseudo-terminal: it reads what the display wrote, lets the derived
// persona cut it into frames, records each frame with its arrival time and
// writes the persona's answer back. Knobs every persona has: silence and
// replies split into single bytes.

#include "PtyPeer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RateTest {

using Bytes = std::string;

inline Bytes Hex(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

struct SFrame
{
    Bytes bytes;
    long long atUs; // real microseconds since the persona started
};

class CFramePersona
{
public:
    explicit CFramePersona(PtyPeer& pty) : m_pty(pty), m_start(std::chrono::steady_clock::now()) {}
    virtual ~CFramePersona() { Stop(); }
    CFramePersona(const CFramePersona&) = delete;
    CFramePersona& operator=(const CFramePersona&) = delete;

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Derived personas call this first in their destructors.
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::vector<SFrame> Received()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_received;
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_received.clear();
    }
    // The frames received that start with this.
    std::vector<Bytes> Starting(const Bytes& start)
    {
        std::vector<Bytes> out;
        for (const SFrame& f : Received()) {
            if (f.bytes.compare(0, start.size(), start) == 0)
                out.push_back(f.bytes);
        }
        return out;
    }
    long long NowUs() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }
    void SendRaw(const Bytes& bytes) { m_pty.WriteAll(bytes); }

    std::atomic<bool> silent{false}; // records, answers nothing
    std::atomic<bool> split{false};  // replies go out one byte at a time

protected:
    // Takes one frame from the front of pending into frame: the bytes used
    // (0: more are needed). Bytes before a frame may be used and dropped.
    virtual std::size_t Cut(const Bytes& pending, Bytes* frame) = 0;
    // The answer to a frame (empty: none). On the persona's thread.
    virtual Bytes Answer(const Bytes& frame) = 0;

    std::mutex m_lock; // also the derived persona's settings

private:
    void Run()
    {
        Bytes pending;
        while (!m_stop) {
            pending += m_pty.Read(1, 2);
            for (;;) {
                Bytes frame;
                const std::size_t used = Cut(pending, &frame);
                if (used == 0)
                    break;
                pending.erase(0, used);
                if (frame.empty())
                    continue;
                {
                    std::lock_guard<std::mutex> g(m_lock);
                    m_received.push_back({frame, NowUs()});
                }
                if (silent)
                    continue;
                const Bytes reply = Answer(frame);
                if (reply.empty())
                    continue;
                if (split) {
                    for (char c : reply) {
                        m_pty.WriteAll(Bytes(1, c));
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                } else {
                    m_pty.WriteAll(reply);
                }
            }
        }
    }

    PtyPeer& m_pty;
    const std::chrono::steady_clock::time_point m_start;
    std::vector<SFrame> m_received;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace RateTest

#endif
