#ifndef TESTS_PLUGINS_VRCONTROL_RAWSONPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_RAWSONPERSONA_H

// A simulated Rawson (or New Leader) drive controller on the
// pseudo-terminal: every command byte is a frame, answered with the status
// byte, the step code of the command and bit 5 for drive off, so " "
// (connect) reports the drive off at the nominal rate (0x30); a lead byte
// gets no answer of its own. Knobs beside
// the base's: answering only a command that differs from the one before it,
// and a fixed byte sent in place of the status.

#include "FramePersona.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace RawsonTest {

using RateTest::Bytes;

class CRawsonPersona : public RateTest::CFramePersona
{
public:
    using CFramePersona::CFramePersona;
    ~CRawsonPersona() override { Stop(); }

    // The status the controller reports for a command byte.
    static std::uint8_t StatusFor(std::uint8_t command) { return command == 0x20 ? 0x30 : command; }

    // The command bytes received, in order.
    std::vector<int> Values()
    {
        std::vector<int> out;
        for (const RateTest::SFrame& f : Received())
            out.push_back(static_cast<std::uint8_t>(f.bytes[0]));
        return out;
    }
    // Status bytes answered so far.
    int Answers() const { return m_answers.load(); }

    std::atomic<bool> changesOnly{false};
    std::atomic<int> replaceWith{-1};

protected:
    std::size_t Cut(const Bytes& pending, Bytes* frame) override
    {
        if (pending.empty())
            return 0;
        *frame = pending.substr(0, 1);
        return 1;
    }
    Bytes Answer(const Bytes& frame) override
    {
        const auto command = static_cast<std::uint8_t>(frame[0]);
        // Drive off at another step than the nominal one is what only a
        // lead byte says (" " connects): the controller waits for the
        // command after it.
        if ((command & 0x20) && command != 0x30 && command != 0x20)
            return Bytes();
        const bool repeated = m_hasLast && m_last == command;
        m_last = command;
        m_hasLast = true;
        if (changesOnly && repeated)
            return Bytes();
        const int replace = replaceWith.load();
        ++m_answers;
        return Bytes(1, static_cast<char>(replace >= 0 ? replace : StatusFor(command)));
    }

private:
    std::uint8_t m_last = 0; // the persona's thread only
    bool m_hasLast = false;
    std::atomic<int> m_answers{0};
};

} // namespace RawsonTest

#endif
