#ifndef TESTS_PLUGINS_VRCONTROL_DICKEYJOHNPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_DICKEYJOHNPERSONA_H

// A simulated DICKEY-john rate controller at the far end of a
// pseudo-terminal. A thread of its own reads what the display wrote, cuts
// it into packets ('$', type, length L, L payload bytes, checksum 0x55 minus
// the sum before it), records each one, and answers it by the first rule
// whose type and payload start match (expect and reply). Knobs: silence,
// replies split into single bytes, replies glued to the next one, a wrong
// checksum on the next replies, and noise before each reply. Packets are
// built and summed here, apart from the code under test.

#include "PtyPeer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace DickeyJohnTest {

using Bytes = std::string;

inline std::uint8_t Sum(const Bytes& bytes)
{
    unsigned sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    return static_cast<std::uint8_t>(0x55 - sum);
}

inline Bytes Packet(std::uint8_t type, const Bytes& payload)
{
    Bytes p;
    p += '$';
    p += static_cast<char>(type);
    p += static_cast<char>(payload.size());
    p += payload;
    p += static_cast<char>(Sum(p));
    return p;
}

inline Bytes Hex(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

struct SReceived
{
    Bytes packet;
    long long atMs; // real milliseconds since the persona started
    long long atUs; // the same in microseconds
};

class CDickeyJohnPersona
{
public:
    // A rule: packets of this type whose payload starts with this get the
    // reply the function makes (an empty reply answers nothing).
    struct SRule
    {
        std::uint8_t type;
        Bytes payloadStart;
        std::function<Bytes()> reply;
    };

    explicit CDickeyJohnPersona(PtyPeer& pty) : m_pty(pty), m_start(std::chrono::steady_clock::now()) {}
    ~CDickeyJohnPersona() { Stop(); }
    CDickeyJohnPersona(const CDickeyJohnPersona&) = delete;
    CDickeyJohnPersona& operator=(const CDickeyJohnPersona&) = delete;

    // The controller's usual answers: the applied rate of channel 1 (a
    // decimal text) and the switch state.
    void AnswerLikeAController()
    {
        AddRule({0x06, Hex({0xF1, 0x02}), [this] {
                     return Packet(0xF1, Bytes("\x02", 1) + AppliedText());
                 }});
        AddRule({0x06, Hex({0xF0, 0x07}), [this] {
                     return Packet(0xF0, Hex({0x07, switchOn.load() ? 1 : 0}));
                 }});
    }

    void AddRule(const SRule& rule)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_rules.push_back(rule);
    }
    void SetAppliedText(const Bytes& text)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_applied = text;
    }
    Bytes AppliedText()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_applied;
    }
    // Writes bytes to the display at once, as they stand.
    void SendRaw(const Bytes& bytes) { m_pty.WriteAll(bytes); }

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

    std::vector<SReceived> Received()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_received;
    }
    // The packets received of a type whose payload starts with start.
    std::vector<Bytes> Of(std::uint8_t type, const Bytes& start = Bytes())
    {
        std::vector<Bytes> out;
        for (const SReceived& r : Received()) {
            if (static_cast<std::uint8_t>(r.packet[1]) == type && r.packet.compare(3, start.size(), start) == 0)
                out.push_back(r.packet);
        }
        return out;
    }
    void ClearReceived()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_received.clear();
    }
    // Real microseconds since the persona was made (the clock of atUs).
    long long NowUs() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }
    // Bytes received that belong to no well-formed packet.
    int Garbage() const { return m_garbage.load(); }

    // Knobs.
    std::atomic<bool> silent{false};      // reads and records, answers nothing
    std::atomic<bool> split{false};       // replies go out one byte at a time
    std::atomic<bool> glue{false};        // a reply waits and goes out with the next
    std::atomic<int> badChecksums{0};     // the next n replies carry a wrong checksum
    std::atomic<bool> noise{false};       // stray bytes (never '$') before each reply
    std::atomic<bool> switchOn{false};

private:
    void Run()
    {
        Bytes pending;
        while (!m_stop) {
            pending += m_pty.Read(1, 2);
            // Cut complete packets; bytes before a '$' are garbage.
            for (;;) {
                const std::size_t start = pending.find('$');
                if (start == Bytes::npos) {
                    m_garbage += static_cast<int>(pending.size());
                    pending.clear();
                    break;
                }
                if (start > 0) {
                    m_garbage += static_cast<int>(start);
                    pending.erase(0, start);
                }
                if (pending.size() < 3)
                    break;
                const std::size_t total = static_cast<unsigned char>(pending[2]) + 4u;
                if (pending.size() < total)
                    break;
                const Bytes packet = pending.substr(0, total);
                if (static_cast<std::uint8_t>(packet.back()) != Sum(packet.substr(0, total - 1))) {
                    ++m_garbage;
                    pending.erase(0, 1);
                    continue;
                }
                pending.erase(0, total);
                OnPacket(packet);
            }
        }
    }

    void OnPacket(const Bytes& packet)
    {
        std::function<Bytes()> make;
        {
            std::lock_guard<std::mutex> g(m_lock);
            const long long at = NowUs();
            m_received.push_back({packet, at / 1000, at});
            for (const SRule& rule : m_rules) {
                if (static_cast<std::uint8_t>(packet[1]) == rule.type &&
                    packet.compare(3, rule.payloadStart.size(), rule.payloadStart) == 0) {
                    make = rule.reply;
                    break;
                }
            }
        }
        if (silent || !make)
            return;
        Bytes reply = make();
        if (reply.empty())
            return;
        if (badChecksums.load() > 0) {
            --badChecksums;
            reply.back() = static_cast<char>(reply.back() ^ 0x5A);
        }
        if (noise)
            reply = Hex({0x00, 0x17, 0xF1, 0x99, 0x0D}) + reply;
        if (glue) {
            m_glued += reply;
            if (m_glued.size() == reply.size())
                return; // waits for the next reply
            reply = m_glued;
            m_glued.clear();
        }
        if (split) {
            for (char c : reply) {
                m_pty.WriteAll(Bytes(1, c));
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        } else {
            m_pty.WriteAll(reply);
        }
    }

    PtyPeer& m_pty;
    const std::chrono::steady_clock::time_point m_start;
    std::mutex m_lock;
    std::vector<SRule> m_rules;
    std::vector<SReceived> m_received;
    Bytes m_applied = "0.000245";
    Bytes m_glued; // the persona's thread only
    std::atomic<int> m_garbage{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace DickeyJohnTest

#endif
