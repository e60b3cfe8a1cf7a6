// The DCX frame inside a KOLP 0x1A reply: found with its data whatever its
// length and status, refused when broken, never read past the packet.

#include "libs/records/KOLPPacket.h"
#include "ReceiverTestPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// In-memory DCX reply: DLE, 0x1A, 0x02, 0x01, frame size, STX, status,
// 0x77, length, data, 8-bit sum of status..data, ETX, DLE ETX.
Bytes DCXPacket(const Bytes& data, std::uint8_t status = 0x00, int sumAdjust = 0)
{
    return ReceiverTest::DCXReply(data, -1, sumAdjust, 0, status);
}

// Runs the frame test on an exactly sized heap copy, so that a read past
// the packet shows under AddressSanitizer.
bool Frame(const Bytes& packet, std::size_t* dataAt = nullptr, std::size_t* dataLength = nullptr)
{
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[packet.empty() ? 1 : packet.size()]);
    std::copy(packet.begin(), packet.end(), copy.get());
    std::size_t at = 99;
    std::size_t length = 99;
    const bool ok = KOLP::FindDCXFrame(copy.get(), packet.size(), at, length);
    if (dataAt != nullptr)
        *dataAt = at;
    if (dataLength != nullptr)
        *dataLength = length;
    return ok;
}

} // namespace

TEST(DCXReply, AWellFormedFrameGivesItsDataWhateverItsLengthAndStatus)
{
    struct Case { const char* what; Bytes packet; std::size_t length; };
    Bytes withKOLPSum = DCXPacket({0x50, 0x35, 42});
    // The same reply with a KOLP sum in front of the closing DLE ETX.
    withKOLPSum.insert(withKOLPSum.end() - 2, {0x01, 0x2C});
    const Case cases[] = {
        {"no data", DCXPacket({}), 0},
        {"network id reply", DCXPacket({0x50, 0x35, 42}), 3},
        {"DLE and ETX values in the data", DCXPacket({0x10, 0x03, 0x02, 0x10}), 4},
        {"receiver status bits set", DCXPacket({0x01}, 0x20), 1},
        {"255 data bytes", DCXPacket(Bytes(255, 0xFF)), 255},
        {"bytes after the frame", withKOLPSum, 3},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        std::size_t length = 0;
        EXPECT_TRUE(Frame(c.packet, &at, &length)) << c.what;
        EXPECT_EQ(at, 9u) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_TRUE(KOLP::IsReportIntact(c.packet.data(), c.packet.size())) << c.what;
    }
}

TEST(DCXReply, ABrokenFrameIsRefusedAndNeverReadPastThePacket)
{
    const Bytes good = DCXPacket({0x50, 0x35, 42, 0x50});
    auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes p = good;
        p[at] = value;
        return p;
    };
    struct Case { const char* what; Bytes packet; };
    const Case cases[] = {
        {"no STX", changed(5, 0x00)},
        {"other frame type", changed(7, 0x78)},
        {"frame sum off by one", DCXPacket({0x50, 0x35, 42, 0x50}, 0x00, 1)},
        {"data byte changed", changed(11, 43)},
        {"no ETX after the sum", changed(14, 0x04)},
        {"length one short", changed(8, 3)},
        {"length one long (sum where the ETX is)", changed(8, 5)},
        {"length running past the packet", changed(8, 200)},
        {"length 255", changed(8, 255)},
        {"other sub-id", changed(2, 0x03)},
    };
    for (const Case& c : cases) {
        std::size_t at = 1;
        std::size_t length = 1;
        EXPECT_FALSE(Frame(c.packet, &at, &length)) << c.what;
        EXPECT_EQ(at, 0u) << c.what;
        EXPECT_EQ(length, 0u) << c.what;
    }
    // Every cut of the packet, with and without its closing DLE ETX put back.
    for (std::size_t size = 0; size < good.size(); ++size) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(Frame(cut)) << size;
        if (size >= 2 && size + 2 < good.size()) {
            cut.push_back(0x10);
            cut.push_back(0x03);
            EXPECT_FALSE(Frame(cut)) << "closed after " << size;
        }
    }
    EXPECT_FALSE(KOLP::IsReportIntact(nullptr, 20));
}
