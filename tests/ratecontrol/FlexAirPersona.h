#ifndef TESTS_PLUGINS_VRCONTROL_FLEXAIRPERSONA_H
#define TESTS_PLUGINS_VRCONTROL_FLEXAIRPERSONA_H

// A simulated Flex-Air air-cart controller on the pseudo-terminal: it cuts
// what the display wrote into CR-ended lines and answers the enable
// requests (12, 8, 10, 15, 19) and the status request (22) with the
// packets set here; rate commands (27) are recorded only. Packets are
// counted and summed here, apart from the code under test.

#include "FramePersona.h"

#include <string>
#include <vector>

namespace FlexAirTest {

using RateTest::Bytes;

// "$id,count,values...,checksum\r" with count = values + 1.
inline Bytes Packet(int id, const std::vector<int>& values)
{
    const int count = static_cast<int>(values.size()) + 1;
    unsigned sum = static_cast<unsigned>(id + count);
    Bytes text = "$" + std::to_string(id) + "," + std::to_string(count);
    for (int v : values) {
        text += "," + std::to_string(v);
        sum += static_cast<unsigned>(v);
    }
    return text + "," + std::to_string(sum & 0xFFFFu) + "\r";
}

class CFlexAirPersona : public RateTest::CFramePersona
{
public:
    using CFramePersona::CFramePersona;
    ~CFlexAirPersona() override { Stop(); }

    // Products 0, 1 and 3 fitted; four sections of 120 in; maxima 500.0;
    // the status of 100 lb/acre Main, 10.0 gal/acre Liquid, sections 0..3 on.
    // Set before Start.
    Bytes products = "$13,6,15,1,1,0,1,37\r";
    Bytes layout = Packet(9, {4, 120, 120, 120, 120});
    Bytes maxima = Packet(11, {5000, 5000, 5000, 5000});
    Bytes targets = Packet(16, {0, 0, 0, 0, 0, 0, 0, 0});
    Bytes started = Packet(20, {0, 0, 0});

    void SetStatus(const Bytes& status)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_status = status;
    }

protected:
    std::size_t Cut(const Bytes& pending, Bytes* frame) override
    {
        const std::size_t end = pending.find('\r');
        if (end == Bytes::npos)
            return 0;
        *frame = pending.substr(0, end + 1);
        return end + 1;
    }
    Bytes Answer(const Bytes& line) override
    {
        if (line == "$12\r")
            return products;
        if (line == "$8\r")
            return layout;
        if (line == "$10\r")
            return maxima;
        if (line == "$15\r")
            return targets;
        if (line == "$19\r")
            return started;
        if (line == "$22,0\r") {
            std::lock_guard<std::mutex> g(m_lock);
            return m_status;
        }
        return Bytes();
    }

private:
    Bytes m_status = "$24,11,3,0,0,0,100,100,15,1,0,0,254\r";
};

} // namespace FlexAirTest

#endif
