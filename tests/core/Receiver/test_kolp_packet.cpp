// The report search of the KOLP processing thread, and the remote-screen
// key codes of Qt keys. The packets themselves (framing, checksum, assembly)
// are tested with their code, in tests/libs/records.

#include "core/Receiver/KOLPDataProcessingThread.h"
#include "libs/records/KOLPPacket.h"
#include "../../libs/records/ReceiverTestPackets.h"
#include "ReceiverTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <Qt>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using ReceiverTest::KOLPReport;
using ReceiverTest::KOLPWireBytes;
using ReceiverTest::TestKOLPThread;

// Wire frame: DLE, id, body, sum (high, low), DLE ETX with every 0x10
// after the first DLE and before the closing pair doubled.
Bytes WireFrame(std::uint8_t id, const Bytes& body, int sumAdjust = 0)
{
    return KOLPWireBytes(KOLPReport(id, body, sumAdjust));
}

} // namespace

TEST(KOLPPacket, RemoteKeyCodesOfQtKeys)
{
    const std::pair<int, int> keys[] = {{Qt::Key_Escape, 4}, {Qt::Key_Return, 0}, {Qt::Key_Enter, 0},
                                        {Qt::Key_Left, 8},   {Qt::Key_Up, 1},     {Qt::Key_Right, 3},
                                        {Qt::Key_Down, 2},   {Qt::Key_A, -1},     {Qt::Key_Space, -1}};
    for (const auto& k : keys)
        EXPECT_EQ(KOLP::RemoteKeyCode(k.first), k.second) << k.first;
}

TEST(KOLPProcessingThread, ReportSearchMatchesIdAndSubIdAndSkipsBadChecksums)
{
    TestKOLPThread thread;
    Bytes stream;
    auto add = [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
    add(WireFrame(0x8F, {0x7B, 0x01, 0x02}, 1)); // right report, garbled sum
    add(WireFrame(0x8F, {0x20, 0x09}));          // right id, other sub-id
    add(WireFrame(0x8F, {0x7B, 0x05, 0x06}));    // the report
    add(WireFrame(0x45, {0x01}));
    thread.Feed(stream);
    ASSERT_TRUE(thread.ReceiveKOLPReportPacket(0x8F, 0x7B));
    EXPECT_EQ(thread.CurrentPacket(), KOLPReport(0x8F, {0x7B, 0x05, 0x06}));
    EXPECT_TRUE(thread.ReceiveKOLPReportPacket(0x45, 0));
    EXPECT_FALSE(thread.ReceiveKOLPReportPacket(0x45, 0));
    EXPECT_EQ(thread.PendingCount(), 0);
}

TEST(KOLPProcessingThread, A60ByteReceiverConfigReplyIsCheckedToo)
{
    TestKOLPThread thread;
    Bytes body{0x20};
    body.resize(54, 0x33); // 54 + 6 = 60 bytes in memory
    thread.Feed(WireFrame(0x8F, body, 7));
    EXPECT_FALSE(thread.ReceiveKOLPReportPacket(0x8F, 0x20));
    thread.Feed(WireFrame(0x8F, body));
    EXPECT_TRUE(thread.ReceiveKOLPReportPacket(0x8F, 0x20));
    EXPECT_EQ(thread.CurrentPacket().size(), 60u);
}

TEST(KOLPProcessingThread, FrameSplitOverCallsCompletesOnALaterSearch)
{
    TestKOLPThread thread;
    const Bytes frame = WireFrame(0x89, {0x33, 0x10, 0x02});
    for (std::size_t cut = 1; cut < frame.size(); ++cut) {
        thread.Feed(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(thread.ReceiveKOLPReportPacket(0x89, 0x33)) << cut;
        thread.Feed(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()));
        EXPECT_TRUE(thread.ReceiveKOLPReportPacket(0x89, 0x33)) << cut;
    }
}

TEST(KOLPProcessingThread, SendWithoutPortSendsNothingAndOversizedPacketsAreRefused)
{
    TestKOLPThread thread;
    Bytes packet;
    KOLP::MakePacket(0x1F, nullptr, 0, packet);
    EXPECT_FALSE(thread.SendKOLPPacket(packet));
    Bytes huge(KOLP::kMaxPacketSize + 1, 0x10);
    Bytes frame;
    EXPECT_FALSE(KOLP::Frame(huge.data(), huge.size(), frame));
    EXPECT_TRUE(frame.empty());
}

// The packet code logs through the records library's hook; in the program
// that hook is the program log from the start.
TEST(KOLPPacket, AnOverlongPacketIsReportedInTheProgramLog)
{
    LoggedTempRoot root;
    KOLP::CPacketAssembler assembler;
    Bytes stream{0x10, 0x8F};
    stream.insert(stream.end(), KOLP::kMaxPacketSize + 10, 0x20);
    assembler.Append(stream.data(), stream.size());
    while (assembler.PendingCount() > 0)
        assembler.Assemble();
    EXPECT_EQ(assembler.OverlongCount(), 1u);
    EXPECT_NE(root.logText().find("KOLP packet 0x8F longer than 512 bytes dropped"), std::string::npos)
        << root.logText();
}
