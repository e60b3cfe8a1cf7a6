#ifndef TESTS_PLUGINS_VRCONTROL_PTYPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_PTYPERSONA_H

// The thread and the clock of a simulated controller at the far end of a
// pseudo-terminal. A persona derives from it, reads in Run until stopping()
// and calls Stop in its own destructor (Run is its override).

#include "PtyPeer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class CPtyPersona
{
public:
    explicit CPtyPersona(PtyPeer& pty) : m_pty(pty), m_start(std::chrono::steady_clock::now()) {}
    virtual ~CPtyPersona() { Stop(); }
    CPtyPersona(const CPtyPersona&) = delete;
    CPtyPersona& operator=(const CPtyPersona&) = delete;

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Writes bytes to the display at once, as they stand.
    void SendRaw(const std::string& bytes) { m_pty.WriteAll(bytes); }
    // Real microseconds since the persona was made.
    long long NowUs() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

protected:
    virtual void Run() = 0;
    bool Stopping() const { return m_stop.load(); }

    PtyPeer& m_pty;

private:
    const std::chrono::steady_clock::time_point m_start;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

#endif
