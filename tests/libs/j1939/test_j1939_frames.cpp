// The frame functions over the device table: the records written and read,
// a full transmit queue, a missing device, and the 16-bit clock.

#include "J1939Bench.h"

#include <cerrno>

namespace {

CanData Frame(int bus, std::uint32_t id, const Bytes& data)
{
    CanData f;
    f.bus = bus;
    f.identifier = id;
    f.length = static_cast<std::uint8_t>(data.size());
    std::memcpy(f.data, data.data(), data.size());
    return f;
}

using FrameFunctions = J1939Bench;

} // namespace

TEST_F(FrameFunctions, AWrittenFrameIsOne26ByteRecordOnItsBus)
{
    const CanData f = Frame(1, 0x18EAFFFE, {0x00, 0xEE, 0x00});
    EXPECT_EQ(26, CanWriteFrame(&f));
    EXPECT_TRUE(devices[0].written.empty());
    ASSERT_EQ(1u, devices[1].written.size());
    EXPECT_EQ((Bytes{0x04, 0x00, 0, 0, 0, 0, 0xFE, 0xFF, 0xEA, 0x18, 0, 0, 0, 0, 0x03, 0, 0, 0,
                     0x00, 0xEE, 0x00, 0, 0, 0, 0, 0}),
              devices[1].written[0].record);

    // No bus of that number, no frame, a bus without a device.
    CanData other = f;
    other.bus = 2;
    EXPECT_EQ(-1, CanWriteFrame(&other));
    EXPECT_EQ(1, CountLines("2 can write error: no bus 2"));
    EXPECT_EQ(-1, CanWriteFrame(nullptr));
    CanSetFrameDevice(1, nullptr);
    EXPECT_EQ(-1, CanWriteFrame(&f));
    EXPECT_EQ(ENODEV, errno);
    EXPECT_EQ(1, CountLines("2 can write error: -1 19"));
    EXPECT_EQ(nullptr, CanGetFrameDevice(1));
    EXPECT_EQ(&devices[0], CanGetFrameDevice(0));
}

TEST_F(FrameFunctions, AFullQueueIsTriedFiveTimesOverFifteenMsAndLoggedOncePerEpisode)
{
    const CanData f = Frame(0, 0x18FF0001, {1, 2, 3, 4, 5, 6, 7, 8});
    // Taken on the third try, after pauses of 1 and 2 ms.
    devices[0].refuseWrites = 2;
    const std::uint64_t start = clock.now;
    EXPECT_EQ(26, CanWriteFrame(&f));
    EXPECT_EQ((std::vector<int>{1, 2}), clock.sleeps);
    EXPECT_EQ(start + 3, devices[0].written.back().atMs);
    EXPECT_TRUE(lines.empty());

    // Never taken: five tries, 15 ms, EAGAIN, one line for the episode.
    clock.sleeps.clear();
    devices[0].refuseWrites = 10;
    devices[0].writeCalls = 0;
    EXPECT_EQ(-1, CanWriteFrame(&f));
    EXPECT_EQ(EAGAIN, errno);
    EXPECT_EQ((std::vector<int>{1, 2, 4, 8}), clock.sleeps);
    EXPECT_EQ(5, devices[0].writeCalls);
    EXPECT_EQ(-1, CanWriteFrame(&f));
    EXPECT_EQ(1, CountLines("2 can write error: -1 11"));
    EXPECT_EQ(0, CountLines("writes accepted again"));
    devices[0].refuseWrites = 0;
    EXPECT_EQ(26, CanWriteFrame(&f));
    EXPECT_EQ(1, CountLines("8 can bus 0: writes accepted again"));
    EXPECT_EQ(26, CanWriteFrame(&f));
    EXPECT_EQ(1, CountLines("writes accepted again"));

    // Another error is not retried.
    clock.sleeps.clear();
    devices[0].broken = true;
    devices[0].writeCalls = 0;
    EXPECT_EQ(-1, CanWriteFrame(&f));
    EXPECT_EQ(EIO, errno);
    EXPECT_EQ(1, devices[0].writeCalls);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(FrameFunctions, ReadSkipsRecordsThatAreNoFramesAndStopsAfter64)
{
    const long long rejectedBefore = CanRejectedRecordCount();
    devices[0].Queue(0x18FEDA80, {9, 8, 7});
    Bytes whole = devices[0].incoming.back();
    devices[0].incoming.clear();
    Bytes shortOne(whole.begin(), whole.begin() + 20);
    Bytes longOne = whole;
    longOne.resize(30, 0);
    Bytes noFlag = whole;
    noFlag[0] = 0;
    Bytes tooLong = whole;
    tooLong[14] = 9;
    for (const Bytes& bad : {shortOne, longOne, noFlag, tooLong})
        devices[0].incoming.push_back(bad);
    devices[0].incoming.push_back(whole);

    CanData in;
    in.bus = 0;
    ASSERT_TRUE(CanReadFrame(&in));
    EXPECT_EQ(0, in.bus);
    EXPECT_EQ(0x18FEDA80u, in.identifier);
    EXPECT_EQ(3, in.length);
    EXPECT_EQ((Bytes{9, 8, 7}), Bytes(in.data, in.data + in.length));
    EXPECT_EQ(4, CanRejectedRecordCount() - rejectedBefore);
    ASSERT_EQ(1u, lines.size()) << "one line for the run of bad records";
    EXPECT_EQ("3 can bus 0: record of 20 bytes with flags 4 is no frame; skipped", lines[0]);
    EXPECT_FALSE(CanReadFrame(&in)) << "nothing left";

    // After a good frame the next bad run is logged again; a long run ends
    // the call after 64 records, the next call goes on.
    for (int i = 0; i < 70; ++i)
        devices[0].incoming.push_back(noFlag);
    devices[0].incoming.push_back(whole);
    in = CanData();
    in.bus = 0;
    EXPECT_FALSE(CanReadFrame(&in));
    EXPECT_EQ(7u, devices[0].incoming.size());
    EXPECT_TRUE(CanReadFrame(&in));
    EXPECT_EQ(0x18FEDA80u, in.identifier);
    EXPECT_EQ(2, CountLines("is no frame"));
    EXPECT_EQ("3 can bus 0: record of 26 bytes with flags 0 is no frame; skipped", lines.back());

    // Bus 1's device, and buses without one.
    devices[1].Queue(0x0CFF0102, {});
    in = CanData();
    in.bus = 1;
    ASSERT_TRUE(CanReadFrame(&in));
    EXPECT_EQ(0x0CFF0102u, in.identifier);
    EXPECT_EQ(0, in.length);
    in.bus = 2;
    EXPECT_FALSE(CanReadFrame(&in));
    CanSetFrameDevice(1, nullptr);
    devices[1].Queue(0x0CFF0102, {});
    in.bus = 1;
    EXPECT_FALSE(CanReadFrame(&in));
    EXPECT_FALSE(CanReadFrame(nullptr));
}

TEST_F(FrameFunctions, TheClockRestartsAtZeroAndWrapsAt65536)
{
    clock.now = 123456789;
    EXPECT_EQ(static_cast<std::uint16_t>(123456789 - 5000000), CanGetTimeMs()) << "the time counts from the last restart";
    CanRestartClock();
    EXPECT_EQ(0, CanGetTimeMs());
    clock.now += 65535;
    const std::uint16_t before = CanGetTimeMs();
    EXPECT_EQ(65535, before);
    CanClockSleepMs(1);
    EXPECT_EQ(0, CanGetTimeMs());
    EXPECT_EQ(1, J1939_ElapsedMs(CanGetTimeMs(), before));
    EXPECT_EQ(123456789u + 65536u, CanClockNowMs());

    // Without a clock of its own the stack keeps time on a monotonic one.
    CanSetFrameClock(nullptr);
    const std::uint64_t a = CanClockNowMs();
    CanClockSleepMs(2);
    EXPECT_GE(CanClockNowMs(), a + 2);
}
