// The CAN device's 26-byte frame record, byte by byte.

#include "libs/records/CanDeviceFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

CanData Frame(int bus, std::uint32_t id, std::vector<std::uint8_t> data)
{
    CanData f;
    f.bus = bus;
    f.identifier = id;
    f.length = static_cast<std::uint8_t>(data.size());
    std::memcpy(f.data, data.data(), data.size());
    return f;
}

} // namespace

TEST(CanRecord, EncodesTheClaimRequestAsTheDeviceExpectsIt)
{
    const CanData f = Frame(0, 0x18EAFFFE, {0x00, 0xEE, 0x00});
    std::uint8_t record[kCanDeviceFrameSize];
    CanEncodeDeviceFrame(f, record);
    const std::uint8_t expected[kCanDeviceFrameSize] = {4, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xEA, 0x18, 0, 0, 0, 0,
                                                        3, 0, 0, 0, 0x00, 0xEE, 0x00, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, record, sizeof(record)));

    CanData back;
    ASSERT_TRUE(CanDecodeDeviceFrame(record, kCanDeviceFrameSize, &back));
    EXPECT_EQ(0x18EAFFFEu, back.identifier);
    EXPECT_EQ(3, back.length);
    EXPECT_EQ(0, std::memcmp(f.data, back.data, 8));
}

TEST(CanRecord, OnlyAWholeRecordWithTheExtendedFlagIsAFrame)
{
    std::uint8_t good[kCanDeviceFrameSize];
    CanEncodeDeviceFrame(Frame(0, 0x0CFE6CEE, {1, 2, 3, 4, 5, 6, 7, 8}), good);
    struct Case {
        const char* what;
        int size;
        int flags;
        int length;
        bool frame;
    } cases[] = {
        {"whole", 26, 4, 8, true},      {"short", 25, 4, 8, false},  {"empty", 0, 4, 8, false},
        {"standard id", 26, 0, 8, false}, {"rtr flag", 26, 6, 8, false}, {"length 9", 26, 4, 9, false},
        {"length 0", 26, 4, 0, true},
    };
    for (const Case& c : cases) {
        std::uint8_t record[kCanDeviceFrameSize];
        std::memcpy(record, good, sizeof(record));
        record[0] = static_cast<std::uint8_t>(c.flags);
        record[14] = static_cast<std::uint8_t>(c.length);
        CanData f;
        EXPECT_EQ(c.frame, CanDecodeDeviceFrame(record, c.size, &f)) << c.what;
    }
}
