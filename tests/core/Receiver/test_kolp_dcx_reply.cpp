// DCX replies carried in KOLP packet 0x1A: they have no KOLP sum, so the
// report search checks their DCX frame instead; every other report still
// needs its KOLP checksum.

#include "core/Receiver/KOLPDataProcessingThread.h"
#include "libs/records/KOLPPacket.h"
#include "../../libs/records/ReceiverTestPackets.h"
#include "ReceiverTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using ReceiverTest::KOLPReport;
using ReceiverTest::KOLPWireBytes;
using ReceiverTest::TestKOLPThread;

// In-memory DCX reply: DLE, 0x1A, 0x02, 0x01, frame size, STX, status,
// 0x77, length, data, 8-bit sum of status..data, ETX, DLE ETX.
Bytes DCXPacket(const Bytes& data, std::uint8_t status = 0x00, int sumAdjust = 0)
{
    return ReceiverTest::DCXReply(data, -1, sumAdjust, 0, status);
}

} // namespace

TEST(DCXReply, TheSearchTakesACheckedDCXReplyWithoutKOLPSumAndNothingElseWithoutOne)
{
    TestKOLPThread thread;
    const Bytes broken = DCXPacket({0x50, 0x35, 7}, 0x00, 1);
    const Bytes reply = DCXPacket({0x50, 0x35, 0x10}); // id 0x10 is doubled on the wire
    Bytes stream;
    auto add = [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
    add(KOLPWireBytes(broken));
    add(KOLPWireBytes(reply));
    thread.Feed(stream);
    ASSERT_TRUE(thread.ReceiveKOLPReportPacket(0x1A, 0x02));
    EXPECT_EQ(thread.CurrentPacket(), reply);
    EXPECT_EQ(thread.PendingCount(), 0);

    // Other reports: without a valid KOLP checksum they are passed over, even
    // when their bytes happen to look like a DCX frame.
    const Bytes lookalike{0x10, 0x8F, 0x02, 0x01, 0x06, 0x02, 0x00, 0x77, 0x00, 0x77, 0x03, 0x10, 0x03};
    const Bytes noSum{0x10, 0x8F, 0x9E, 0x01, 0x00, 0x10, 0x03};
    const Bytes otherDCXSub = KOLPReport(0x1A, {0x05, 0x00, 0x77}, 1);
    const Bytes good9E = KOLPReport(0x8F, {0x9E, 0x01, 0x02, 0x03});
    thread.Feed(KOLPWireBytes(lookalike));
    EXPECT_FALSE(thread.ReceiveKOLPReportPacket(0x8F, 0x02));
    thread.Feed(KOLPWireBytes(noSum));
    thread.Feed(KOLPWireBytes(KOLPReport(0x8F, {0x9E, 0x01, 0x02, 0x03}, 1)));
    thread.Feed(KOLPWireBytes(good9E));
    ASSERT_TRUE(thread.ReceiveKOLPReportPacket(0x8F, 0x9E));
    EXPECT_EQ(thread.CurrentPacket(), good9E);
    thread.Feed(KOLPWireBytes(otherDCXSub));
    EXPECT_FALSE(thread.ReceiveKOLPReportPacket(0x1A, 0x05));
    thread.Feed(KOLPWireBytes(KOLPReport(0x1A, {0x05, 0x00, 0x77})));
    EXPECT_TRUE(thread.ReceiveKOLPReportPacket(0x1A, 0x05));
}
