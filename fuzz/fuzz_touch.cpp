// The touch panel's packet stream under any bytes, read in any pieces: no
// crash, every packet within the 12-bit range, and the stream in step again
// within one packet once good packets follow.
//
// Input: the first byte chooses the sizes of the reads (a short read can
// cut a packet anywhere); the rest is the device's bytes.

#include "core/GUI/TouchPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Encode(int r1, int r2, bool touched, std::uint8_t b[4])
{
    b[0] = static_cast<std::uint8_t>(0x80 | (touched ? 0x40 : 0) | (((r2 >> 9) & 7) << 3) | ((r1 >> 9) & 7));
    b[1] = static_cast<std::uint8_t>((((r2 >> 8) & 1) << 6) | ((r2 >> 2) & 0x3F));
    b[2] = static_cast<std::uint8_t>((((r1 >> 8) & 1) << 6) | ((r1 >> 2) & 0x3F));
    b[3] = static_cast<std::uint8_t>(((r2 & 3) << 2) | (r1 & 3));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned pieces = data[0];
    ++data;
    --size;

    CTouchPacketStream stream;
    auto inRange = [](const STouchPacket& p) { Check(p.r1 >= 0 && p.r1 <= 4095 && p.r2 >= 0 && p.r2 <= 4095); };
    std::size_t offset = 0;
    unsigned step = 0;
    while (offset < size) {
        // Read sizes 1 to 8, cycling through the bits of the first byte.
        std::size_t n = 1 + ((pieces >> (step % 6)) & 7u);
        ++step;
        if (n > size - offset)
            n = size - offset;
        const int dropped = stream.Feed(data + offset, n, inRange);
        Check(dropped >= 0 && static_cast<std::size_t>(dropped) <= n);
        offset += n;
    }

    // Good packets now: the first one already comes through whole.
    const int values[3][2] = {{1234, 567}, {4095, 0}, {0, 4095}};
    int seen = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint8_t b[4];
        Encode(values[i][0], values[i][1], i != 2, b);
        for (int k = 0; k < 4; ++k) {
            stream.Feed(&b[k], 1, [&](const STouchPacket& p) {
                Check(p.r1 == values[seen][0] && p.r2 == values[seen][1] && p.touched == (seen != 2));
                ++seen;
            });
        }
        Check(seen == i + 1);
    }
    return 0;
}
