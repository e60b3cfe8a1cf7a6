#ifndef TESTS_COMMON_TOUCHPANELBYTES_H
#define TESTS_COMMON_TOUCHPANELBYTES_H

// The touch panel's side of its device in the tests: the 4-byte packet of
// two raw values and the touch bit, as the panel sends it (the layout is in
// core/GUI/TouchPacket.h). With the identity calibration ("1 0 0 0 1 0 1" in
// /etc/pointercal) the raw values are the screen point; points right of the
// screen are the bezel keys.

#include <array>
#include <cstdint>

namespace TouchPanelBytes {

using Bytes = std::array<std::uint8_t, 4>;

inline Bytes Encode(int r1, int r2, bool touched)
{
    Bytes b;
    b[0] = static_cast<std::uint8_t>(0x80 | (touched ? 0x40 : 0) | (((r2 >> 9) & 7) << 3) | ((r1 >> 9) & 7));
    b[1] = static_cast<std::uint8_t>((((r2 >> 8) & 1) << 6) | ((r2 >> 2) & 0x3F));
    b[2] = static_cast<std::uint8_t>((((r1 >> 8) & 1) << 6) | ((r1 >> 2) & 0x3F));
    b[3] = static_cast<std::uint8_t>(((r2 & 3) << 2) | (r1 & 3));
    return b;
}

} // namespace TouchPanelBytes

#endif
