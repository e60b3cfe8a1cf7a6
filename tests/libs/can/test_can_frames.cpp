// The CAN device layer and the frame functions on top of it, against the
// test hub (the frame record itself: tests/libs/records).

#include "platform/CanDevice.h"
#include "libs/can/CanDeviceLink.h"
#include "CanHub.h"
#include "libs/can/CanManager.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

CanData Frame(int bus, std::uint32_t id, std::vector<std::uint8_t> data)
{
    CanData f;
    f.bus = bus;
    f.identifier = id;
    f.length = static_cast<std::uint8_t>(data.size());
    std::memcpy(f.data, data.data(), data.size());
    return f;
}

class CanFrames : public ::testing::Test
{
protected:
    void SetUp() override { Platform::CanClock::UseFake(1000000); }
    void TearDown() override { Platform::CanClock::UseReal(); }
    LoggedTempRoot root;
};

} // namespace

TEST_F(CanFrames, AWrittenFrameReachesThePeerAsOneRecord)
{
    CCanHub hub;
    ASSERT_TRUE(hub.IsListening());
    Platform::CanDevice device(0);
    CanSetDevice(0, &device);
    ASSERT_TRUE(hub.WaitForClients(0, 1));

    const CanData f = Frame(0, 0x18EAFFFE, {0x00, 0xEE, 0x00});
    EXPECT_EQ(26, CanWriteFrame(&f));
    const int at = hub.WaitFor([](const CanHubFrame& h) { return h.id == 0x18EAFFFE; });
    ASSERT_GE(at, 0);
    const CanHubFrame got = hub.Frames()[at];
    EXPECT_EQ(3, got.length);
    EXPECT_EQ(0xEE, got.data[1]);
    EXPECT_EQ(0, got.data[3]); // zero after the length
    EXPECT_NE(std::string::npos, hub.CandumpLines()[at].find(" can0 18EAFFFE#00EE00"));
    EXPECT_EQ(0, hub.BadRecordCount());
    CanSetDevice(0, nullptr);
}

TEST_F(CanFrames, ReadSkipsRecordsThatAreNoFrames)
{
    CCanHub hub;
    Platform::CanDevice device(1);
    CanSetDevice(1, &device);
    ASSERT_TRUE(hub.WaitForClients(1, 1));

    std::uint8_t record[kCanDeviceFrameSize];
    CanEncodeDeviceFrame(Frame(1, 0x18FEDA80, {9, 8, 7}), record);
    std::vector<std::uint8_t> whole(record, record + sizeof(record));
    std::vector<std::uint8_t> shortOne(record, record + 20);
    std::vector<std::uint8_t> noFlag = whole;
    noFlag[0] = 0;
    hub.SendRaw(1, shortOne);
    hub.SendRaw(1, noFlag);
    hub.SendRaw(1, whole);
    ASSERT_TRUE(hub.Settle());

    CanData f;
    f.bus = 1;
    ASSERT_TRUE(CanReadFrame(&f));
    EXPECT_EQ(0x18FEDA80u, f.identifier);
    EXPECT_EQ(3, f.length);
    EXPECT_FALSE(CanReadFrame(&f));
    EXPECT_EQ(2, CanRejectedRecordCount());
    EXPECT_EQ(1, CountOf(root.logText(), "is no frame"));
    CanSetDevice(1, nullptr);
}

TEST_F(CanFrames, AFullQueueIsRetriedBrieflyAndLoggedOncePerEpisode)
{
    CCanHub hub;
    Platform::CanDevice device(0);
    CanSetDevice(0, &device);
    ASSERT_TRUE(hub.WaitForClients(0, 1));
    hub.PauseReading(0, true);

    const CanData f = Frame(0, 0x18FF0001, {1, 2, 3, 4, 5, 6, 7, 8});
    int failures = 0;
    int written = 0;
    std::uint64_t before = 0;
    std::uint64_t failedSpan = 0;
    for (int i = 0; i < 100000 && failures < 20; ++i) {
        before = Platform::CanClock::NowMs();
        if (CanWriteFrame(&f) < 0) {
            EXPECT_EQ(EAGAIN, errno);
            failedSpan = Platform::CanClock::NowMs() - before;
            ++failures;
        } else {
            ++written;
        }
    }
    ASSERT_EQ(20, failures) << "the queue never filled";
    EXPECT_GT(written, 0);
    // Each failed write paused on the clock a few times, bounded.
    EXPECT_GE(failedSpan, 10u);
    EXPECT_LE(failedSpan, 20u);
    EXPECT_EQ(1, CountOf(root.logText(), "can write error"));

    hub.PauseReading(0, false);
    const int n = hub.WaitFor([](const CanHubFrame&) { return true; }, written - 1);
    ASSERT_GE(n, 0);
    int accepted = -1;
    for (int i = 0; i < 1000 && accepted < 0; ++i)
        accepted = CanWriteFrame(&f); // the hub drains the queue meanwhile
    EXPECT_EQ(26, accepted);
    EXPECT_EQ(1, CountOf(root.logText(), "writes accepted again"));
    CanSetDevice(0, nullptr);
}

TEST_F(CanFrames, WithoutAPeerTheBusFailsAndIsTriedAgainOnceASecond)
{
    Platform::CanDevice device(0);
    CanSetDevice(0, &device);
    EXPECT_FALSE(device.IsOpen());
    const CanData f = Frame(0, 0x18FF0001, {1});
    for (int i = 0; i < 50; ++i)
        EXPECT_LT(CanWriteFrame(&f), 0);
    EXPECT_EQ(1, CountOf(root.logText(), "can write error"));
    CanData in;
    in.bus = 0;
    EXPECT_FALSE(CanReadFrame(&in));

    CCanHub hub;
    Platform::CanClock::Advance(999);
    EXPECT_LT(CanWriteFrame(&f), 0) << "tried again before a second had passed";
    EXPECT_EQ(0, device.OpenCount());
    Platform::CanClock::Advance(1);
    EXPECT_EQ(26, CanWriteFrame(&f));
    EXPECT_EQ(1, device.OpenCount());
    EXPECT_GE(hub.WaitFor([](const CanHubFrame& h) { return h.id == 0x18FF0001; }), 0);

    // The peer goes away: the bus fails again, and comes back a second later.
    hub.DropClients();
    int result = 0;
    for (int i = 0; i < 1000 && result >= 0; ++i)
        result = CanWriteFrame(&f);
    EXPECT_LT(result, 0);
    Platform::CanClock::Advance(1000);
    EXPECT_EQ(26, CanWriteFrame(&f));
    EXPECT_EQ(2, device.OpenCount());
    CanSetDevice(0, nullptr);
}

TEST_F(CanFrames, TheClockWrapsAt65536)
{
    CanStartClock();
    EXPECT_EQ(0, CanGetTimeMs());
    Platform::CanClock::Advance(65535);
    const std::uint16_t before = CanGetTimeMs();
    EXPECT_EQ(65535, before);
    CanManager::Sleep(1);
    EXPECT_EQ(0, CanGetTimeMs());
    EXPECT_EQ(1, static_cast<std::uint16_t>(CanGetTimeMs() - before));
}

TEST_F(CanFrames, TheManagerOpensBothBusesAtConstruction)
{
    CCanHub hub;
    CanManager manager;
    EXPECT_TRUE(hub.WaitForClients(0, 1));
    EXPECT_TRUE(hub.WaitForClients(1, 1));
    ASSERT_NE(nullptr, CanGetDevice(0));
    EXPECT_EQ(1, CanGetDevice(1)->Bus());
    EXPECT_EQ(nullptr, manager.GetPort(2));
    EXPECT_EQ(nullptr, manager.GetPort(-1));
}

TEST_F(CanFrames, TheHubDuplicatesDelaysAndBridgesFrames)
{
    CCanHub hub;
    Platform::CanDevice device0(0);
    Platform::CanDevice device1(1);
    CanSetDevice(0, &device0);
    CanSetDevice(1, &device1);
    ASSERT_TRUE(hub.WaitForClients(0, 1));
    ASSERT_TRUE(hub.WaitForClients(1, 1));
    auto count = [&hub](std::uint32_t id, int bus) {
        int n = 0;
        for (const CanHubFrame& f : hub.Frames())
            n += f.id == id && f.bus == bus;
        return n;
    };

    hub.DuplicateNext([](const CanHubFrame& f) { return f.id == 0x18FF0101; });
    hub.Send(0, 0x18FF0101, {1});
    hub.Send(0, 0x18FF0101, {2});
    ASSERT_TRUE(hub.Settle());
    EXPECT_EQ(3, count(0x18FF0101, 0));
    CanData in;
    in.bus = 0;
    int read = 0;
    while (CanReadFrame(&in))
        ++read;
    EXPECT_EQ(3, read);

    hub.DelayNext([](const CanHubFrame& f) { return f.id == 0x18FF0202; }, 500);
    hub.Send(0, 0x18FF0202, {1});
    ASSERT_TRUE(hub.Settle());
    EXPECT_EQ(0, count(0x18FF0202, 0));
    Platform::CanClock::Advance(500);
    EXPECT_GE(hub.WaitFor([](const CanHubFrame& f) { return f.id == 0x18FF0202; }), 0);

    // Bridged, a frame written on bus 0 reaches bus 1's device, and no
    // device sees its own frame again.
    ASSERT_TRUE(hub.Settle());
    in = CanData();
    in.bus = 0;
    ASSERT_TRUE(CanReadFrame(&in));
    EXPECT_EQ(0x18FF0202u, in.identifier);
    hub.SetBridge(true);
    const CanData out = Frame(0, 0x18FF0303, {7, 7});
    ASSERT_EQ(26, CanWriteFrame(&out));
    ASSERT_GE(hub.WaitFor([](const CanHubFrame& f) { return f.id == 0x18FF0303 && f.bus == 1; }), 0);
    ASSERT_TRUE(hub.Settle());
    in = CanData();
    in.bus = 1;
    ASSERT_TRUE(CanReadFrame(&in));
    EXPECT_EQ(0x18FF0303u, in.identifier);
    in = CanData();
    in.bus = 0;
    EXPECT_FALSE(CanReadFrame(&in)) << "echoed to its sender";
    CanSetDevice(0, nullptr);
    CanSetDevice(1, nullptr);
}
