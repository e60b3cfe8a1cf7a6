#ifndef CORE_GUI_TOUCHPACKET_H
#define CORE_GUI_TOUCHPACKET_H

// The touch panel's wire format and calibration, without any window code (so
// the fuzz targets build them alone).
//
// A packet is 4 bytes: the first has bit 7 (sync) set, the other three have
// it clear. Two 12-bit raw values R1 and R2 and the touch bit (first byte,
// bit 6) are spread over them:
//   R1: bits 11..9 = b0 bits 2..0, bit 8 = b2 bit 6, bits 7..2 = b2 bits 5..0,
//       bits 1..0 = b3 bits 1..0
//   R2: bits 11..9 = b0 bits 5..3, bit 8 = b1 bit 6, bits 7..2 = b1 bits 5..0,
//       bits 1..0 = b3 bits 3..2
// The stream reader finds packet starts by the sync bit, so a lost or extra
// byte costs at most the packet it falls into.
//
// The calibration file holds the seven integers xa xb xc ya yb yc s (as
// tslib's ts_calibrate writes them, followed by the screen size, which is
// not read): x = (xa*R1 + xb*R2 + xc) / s, y = (ya*R1 + yb*R2 + yc) / s.

#include <cstddef>
#include <cstdint>
#include <string>

struct STouchPacket
{
    int r1 = 0;
    int r2 = 0;
    bool touched = false;
};

// False (and nothing decoded) when the first byte lacks the sync bit.
bool DecodeTouchPacket(const std::uint8_t bytes[4], STouchPacket& packet);

class CTouchPacketStream
{
public:
    static constexpr int kPacketSize = 4;
    static constexpr std::uint8_t kSyncBit = 0x80;

    // Takes the next bytes of the device in any pieces; calls onPacket for
    // each whole packet. Returns how many packets (or stray bytes before a
    // start) were dropped in these bytes.
    template <typename F> int Feed(const std::uint8_t* data, std::size_t size, F&& onPacket)
    {
        int dropped = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t b = data[i];
            if (b & kSyncBit) {
                if (m_count != 0)
                    ++dropped; // a packet cut short: the new start wins
                m_bytes[0] = b;
                m_count = 1;
                m_hunting = false;
                continue;
            }
            if (m_count == 0) {
                if (!m_hunting) {
                    ++dropped; // bytes without a start, counted once a run
                    m_hunting = true;
                }
                continue;
            }
            m_bytes[m_count++] = b;
            if (m_count == kPacketSize) {
                m_count = 0;
                STouchPacket packet;
                if (DecodeTouchPacket(m_bytes, packet))
                    onPacket(packet);
            }
        }
        return dropped;
    }
    void Reset()
    {
        m_count = 0;
        m_hunting = false;
    }

private:
    std::uint8_t m_bytes[kPacketSize] = {};
    int m_count = 0;
    bool m_hunting = false;
};

struct STouchCalibration
{
    int xa = 1;
    int xb = 0;
    int xc = 0;
    int ya = 0;
    int yb = 1;
    int yc = 0;
    int s = 1;
    // The coefficients came from a calibration file.
    bool calibrated = false;

    // The first seven integers of the text; a divisor of 0 becomes 1. False
    // (and the identity, uncalibrated) for fewer than seven integers or text
    // that is no integer before the seventh.
    bool Parse(const std::string& text);
    // Computed in 64 bits and truncated toward zero, the result held within
    // the 32-bit range, so no coefficient can overflow the arithmetic.
    void Transform(int r1, int r2, int& x, int& y) const;
};

#endif
