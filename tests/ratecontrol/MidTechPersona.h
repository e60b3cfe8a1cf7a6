#ifndef TESTS_PLUGINS_VRCONTROL_MIDTECHPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_MIDTECHPERSONA_H

// A simulated MID-TECH controller ("New Protocol") on the pseudo-terminal:
// it cuts what the display wrote into frames ('$', type, length L, header
// sum, L payload bytes and their sum; the configuration request is the four
// header bytes alone), answers the configuration request with the
// configuration frame and each rate frame with a status frame built from
// the fields set here. Frames are built and summed here, apart from the
// code under test.

#include "FramePersona.h"

#include <cstdint>
#include <vector>

namespace MidTechTest {

using RateTest::Bytes;

inline std::uint8_t Sum(const Bytes& bytes, std::size_t from, std::size_t count)
{
    unsigned s = 0;
    for (std::size_t i = from; i < from + count; ++i)
        s += static_cast<unsigned char>(bytes[i]);
    return static_cast<std::uint8_t>(s);
}

inline Bytes Frame(int type, const Bytes& payload)
{
    Bytes f;
    f += '$';
    f += static_cast<char>(type);
    f += static_cast<char>(payload.size());
    f += static_cast<char>(Sum(f, 0, 3));
    f += payload;
    f += static_cast<char>(Sum(payload, 0, payload.size()));
    return f;
}

inline void PutBe(Bytes& p, std::size_t at, unsigned value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
}

// The configuration payload: widths in hundredths of the controller's unit.
struct SConfig
{
    bool metric = true;
    std::vector<unsigned> widths = {300, 300, 300, 300};
    int drive[8] = {};
    int control[8] = {};

    Bytes Payload() const
    {
        Bytes p(200, '\0');
        for (int j = 0; j < 8; ++j) {
            p[1 + j] = static_cast<char>(drive[j]);
            p[148 + j] = static_cast<char>(control[j]);
        }
        for (std::size_t i = 0; i < widths.size() && i < 24; ++i)
            PutBe(p, 94 + 2 * i, widths[i], 2);
        p[156] = metric ? 1 : 2;
        return p;
    }
};

// The status payload: raw numbers as the controller sends them.
struct SStatus
{
    unsigned rates[8] = {125};     // channel 0: 12.5 at scale 10
    unsigned volumes[8] = {500};   // channel 0: 50.0 at scale 10
    unsigned switches = 0x0A;      // sections 1 and 3
    int generalAlarm = 0;
    int channelAlarm[8] = {};
    unsigned reading = 1234;
    unsigned data = 250;

    Bytes Payload() const
    {
        Bytes p(150, '\0');
        PutBe(p, 0, data, 2);
        for (int j = 0; j < 8; ++j) {
            PutBe(p, 2 + 3 * static_cast<std::size_t>(j), rates[j], 3);
            PutBe(p, 94 + 4 * static_cast<std::size_t>(j), volumes[j], 4);
            p[55 + j] = static_cast<char>(channelAlarm[j]);
        }
        PutBe(p, 26, reading, 2);
        p[54] = static_cast<char>(generalAlarm);
        // Byte 132 holds sections 0..7.
        p[132] = static_cast<char>(switches & 0xFF);
        p[133] = static_cast<char>((switches >> 8) & 0xFF);
        p[134] = static_cast<char>((switches >> 16) & 0xFF);
        return p;
    }
};

class CMidTechPersona : public RateTest::CFramePersona
{
public:
    using CFramePersona::CFramePersona;
    ~CMidTechPersona() override { Stop(); }

    void SetConfig(const SConfig& config)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_config = config;
    }
    void SetStatus(const SStatus& status)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_status = status;
    }
    // The rate frames received.
    std::vector<Bytes> RateFrames() { return Starting(RateTest::Hex({0x24, 0x01, 0x28, 0x4D})); }
    std::vector<Bytes> ConfigRequests() { return Starting(RateTest::Hex({0x24, 0x03, 0x00, 0x27})); }

    std::atomic<bool> answerConfig{true}; // off: the request gets a status instead
    std::atomic<int> badHeaders{0};       // the next n replies carry a wrong header sum
    std::atomic<int> badPayloads{0};      // ... a wrong payload sum

protected:
    std::size_t Cut(const Bytes& pending, Bytes* frame) override
    {
        const std::size_t start = pending.find('$');
        if (start == Bytes::npos)
            return pending.size();
        if (start > 0)
            return start; // garbage before the frame
        if (pending.size() < 4)
            return 0;
        if (Sum(pending, 0, 3) != static_cast<unsigned char>(pending[3]))
            return 1;
        const std::size_t length = static_cast<unsigned char>(pending[2]);
        const std::size_t total = length == 0 ? 4 : length + 5;
        if (pending.size() < total)
            return 0;
        *frame = pending.substr(0, total);
        return total;
    }
    Bytes Answer(const Bytes& frame) override
    {
        Bytes reply;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (frame[1] == 3 && answerConfig)
                reply = Frame(4, m_config.Payload());
            else if (frame[1] == 1 || frame[1] == 3)
                reply = Frame(2, m_status.Payload());
        }
        if (reply.empty())
            return reply;
        if (badHeaders.load() > 0) {
            --badHeaders;
            reply[3] = static_cast<char>(reply[3] ^ 0x5A);
        } else if (badPayloads.load() > 0) {
            --badPayloads;
            reply.back() = static_cast<char>(reply.back() ^ 0x5A);
        }
        return reply;
    }

private:
    SConfig m_config;
    SStatus m_status;
};

} // namespace MidTechTest

#endif
