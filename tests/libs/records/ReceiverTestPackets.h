#ifndef TESTS_LIBS_RECORDS_RECEIVERTESTPACKETS_H
#define TESTS_LIBS_RECORDS_RECEIVERTESTPACKETS_H

// Binary packets of the receiver tests, built and summed by hand here,
// independently of the code under test: KOLP reports in memory and on the
// wire, DCX frames, and DCX replies carried in KOLP packet 0x1A.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ReceiverTest {

using Bytes = std::vector<std::uint8_t>;

// In-memory report: DLE, id, body, 16-bit sum of the body (plus adjust)
// high byte first, DLE ETX.
inline Bytes KOLPReport(std::uint8_t id, const Bytes& body, int adjust = 0)
{
    unsigned sum = 0;
    for (std::uint8_t b : body)
        sum += b;
    sum = (sum + static_cast<unsigned>(adjust)) & 0xffff;
    Bytes out{0x10, id};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(static_cast<std::uint8_t>(sum >> 8));
    out.push_back(static_cast<std::uint8_t>(sum & 0xff));
    out.push_back(0x10);
    out.push_back(0x03);
    return out;
}

// The wire form of an in-memory packet: every 0x10 between the opening DLE
// and the closing DLE ETX doubled.
inline Bytes KOLPWireBytes(const Bytes& packet)
{
    Bytes out{0x10};
    for (std::size_t i = 1; i + 2 < packet.size(); ++i) {
        out.push_back(packet[i]);
        if (packet[i] == 0x10)
            out.push_back(0x10);
    }
    out.push_back(0x10);
    out.push_back(0x03);
    return out;
}

inline std::string KOLPWire(const Bytes& packet)
{
    const Bytes wire = KOLPWireBytes(packet);
    return std::string(wire.begin(), wire.end());
}

// STX, status, type, length, data, the low 8 bits of the sum of status to
// the last data byte (plus sumAdjust), ETX. lengthByte, when not negative,
// replaces the true length (and is summed as sent).
inline Bytes DCXFrame(std::uint8_t type, const Bytes& data, std::uint8_t status = 0, int lengthByte = -1,
                      int sumAdjust = 0)
{
    const std::uint8_t length =
        static_cast<std::uint8_t>(lengthByte >= 0 ? lengthByte : static_cast<int>(data.size()));
    Bytes out{0x02, status, type, length};
    out.insert(out.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::size_t i = 1; i < out.size(); ++i)
        sum += out[i];
    out.push_back(static_cast<std::uint8_t>((sum + static_cast<unsigned>(sumAdjust)) & 0xff));
    out.push_back(0x03);
    return out;
}

// In-memory DCX reply in packet 0x1A, as the receiver sends it without a
// KOLP sum: DLE, 0x1A, 0x02, 0x01, frame size, a DCX frame of type 0x77,
// DLE ETX. lengthByte and sumAdjust are the frame's faults (see DCXFrame),
// and cut bytes are dropped from the end of the frame.
inline Bytes DCXReply(const Bytes& data, int lengthByte = -1, int sumAdjust = 0, std::size_t cut = 0,
                      std::uint8_t status = 0)
{
    Bytes frame = DCXFrame(0x77, data, status, lengthByte, sumAdjust);
    frame.resize(frame.size() - std::min(cut, frame.size()));
    Bytes out(frame.size() + 7);
    const std::uint8_t head[5] = {0x10, 0x1A, 0x02, 0x01, static_cast<std::uint8_t>(frame.size())};
    std::copy(head, head + 5, out.begin());
    std::copy(frame.begin(), frame.end(), out.begin() + 5);
    out[out.size() - 2] = 0x10;
    out[out.size() - 1] = 0x03;
    return out;
}

inline void PutBigEndian32(Bytes& report, std::size_t at, std::uint32_t value)
{
    report[at] = static_cast<std::uint8_t>(value >> 24);
    report[at + 1] = static_cast<std::uint8_t>(value >> 16);
    report[at + 2] = static_cast<std::uint8_t>(value >> 8);
    report[at + 3] = static_cast<std::uint8_t>(value);
}

} // namespace ReceiverTest

#endif
