#ifndef TESTS_PLUGINS_VRCONTROL_RAWSONPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_RAWSONPERSONA_H

// A simulated Rawson (or New Leader) drive controller at the far end of a
// pseudo-terminal. A thread of its own reads the command bytes the display
// writes, records each with its time, and answers every one with its
// status byte: the step code of the last command and bit 5 for drive off,
// so " " (connect) reports the drive off at the nominal rate (0x30).
// Knobs: silence, answering only a command that differs from the one
// before it, and a fixed byte sent in place of the status.

#include "PtyPersona.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace RawsonTest {

struct SByte
{
    std::uint8_t value;
    long long atUs; // real microseconds since the persona started
};

class CRawsonPersona : public CPtyPersona
{
public:
    using CPtyPersona::CPtyPersona;
    ~CRawsonPersona() override { Stop(); }

    // The status the controller reports for a command byte.
    static std::uint8_t StatusFor(std::uint8_t command) { return command == 0x20 ? 0x30 : command; }

    std::vector<SByte> Received()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_received;
    }
    std::vector<int> Values()
    {
        std::vector<int> out;
        for (const SByte& b : Received())
            out.push_back(b.value);
        return out;
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_received.clear();
    }
    // Status bytes sent so far.
    int Answers() const { return m_answers.load(); }

    std::atomic<bool> silent{false};
    std::atomic<bool> changesOnly{false};
    std::atomic<int> replaceWith{-1}; // a byte sent in place of the status

private:
    void Run() override
    {
        while (!Stopping()) {
            const std::string got = m_pty.Read(1, 2);
            for (char c : got)
                OnByte(static_cast<std::uint8_t>(c));
        }
    }

    void OnByte(std::uint8_t command)
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_received.push_back({command, NowUs()});
        }
        const bool repeated = m_hasLast && m_last == command;
        m_last = command;
        m_hasLast = true;
        if (silent || (changesOnly && repeated))
            return;
        const int replace = replaceWith.load();
        const char status = static_cast<char>(replace >= 0 ? replace : StatusFor(command));
        m_pty.WriteAll(std::string(1, status));
        ++m_answers;
    }

    std::mutex m_lock;
    std::vector<SByte> m_received;
    std::uint8_t m_last = 0; // the persona's thread only
    bool m_hasLast = false;
    std::atomic<int> m_answers{0};
};

} // namespace RawsonTest

#endif
