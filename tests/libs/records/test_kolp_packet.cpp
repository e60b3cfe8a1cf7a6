// The KOLP packets: building, framing with DLE doubling, assembly from any
// split of the byte stream, the checksum test, the bounds on packet and
// receive buffer, the remote-screen packets and the packet log.

#include "libs/records/KOLPPacket.h"
#include "ReceiverTestPackets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using ReceiverTest::KOLPReport;
using ReceiverTest::KOLPWireBytes;

// Wire frame: DLE, id, body, sum (high, low), DLE ETX with every 0x10
// after the first DLE and before the closing pair doubled.
Bytes WireFrame(std::uint8_t id, const Bytes& body, int sumAdjust = 0)
{
    return KOLPWireBytes(KOLPReport(id, body, sumAdjust));
}

} // namespace

TEST(KOLPPacket, FramesDoubleEveryDLEAndUndoTheDoublingOnAssembly)
{
    // Bodies chosen so that data bytes, and in the last two cases a checksum
    // byte, are 0x10.
    const std::vector<std::pair<std::uint8_t, Bytes>> cases = {
        {0x1F, {}},
        {0x8E, {0x7B}},
        {0x8F, {0x20, 0x10, 0x10, 0x03, 0x10}},
        {0x45, {0x08, 0x08}},           // sum 0x0010
        {0x10, {0xFF, 0x11, 0x01, 0x00}}, // id 0x10, sum 0x0111 -> high 0x01
        {0x55, {0x10, 0x00, 0xF0, 0x10, 0x00}}, // sum 0x0110
    };
    for (const auto& c : cases) {
        Bytes packet;
        KOLP::MakePacket(c.first, c.second.data(), c.second.size(), packet);
        EXPECT_EQ(packet, KOLPReport(c.first, c.second));
        Bytes frame;
        ASSERT_TRUE(KOLP::Frame(packet.data(), packet.size(), frame));
        EXPECT_EQ(frame, WireFrame(c.first, c.second));
        EXPECT_TRUE(KOLP::IsChecksumValid(packet.data(), packet.size()));

        KOLP::CPacketAssembler assembler;
        assembler.Append(frame.data(), frame.size());
        ASSERT_TRUE(assembler.Assemble());
        EXPECT_EQ(assembler.Packet(), packet);
        EXPECT_EQ(assembler.PendingCount(), 0u);
    }
}

TEST(KOLPPacket, AssemblesAFrameSplitAtEveryPointAndLeavesTheNextFrameBuffered)
{
    const Bytes body{0x20, 0x10, 0x41, 0x10, 0x10, 0x03, 0x05};
    Bytes stream{0x00, 0x7F}; // noise before the first frame is dropped
    const Bytes first = WireFrame(0x8F, body);
    const Bytes second = WireFrame(0x45, {0x01, 0x02});
    stream.insert(stream.end(), first.begin(), first.end());
    stream.insert(stream.end(), second.begin(), second.end());
    for (std::size_t a = 0; a <= stream.size(); ++a) {
        for (std::size_t b = a; b <= stream.size(); b += 3) {
            KOLP::CPacketAssembler assembler;
            std::vector<Bytes> packets;
            const std::size_t cuts[] = {0, a, b, stream.size()};
            for (int k = 0; k < 3; ++k) {
                assembler.Append(stream.data() + cuts[k], cuts[k + 1] - cuts[k]);
                while (assembler.Assemble())
                    packets.push_back(assembler.Packet());
            }
            ASSERT_EQ(packets.size(), 2u) << a << " " << b;
            EXPECT_EQ(packets[0], KOLPReport(0x8F, body));
            EXPECT_EQ(packets[1], KOLPReport(0x45, {0x01, 0x02}));
        }
    }
}

TEST(KOLPPacket, ChecksumTestNeverReadsOutsideShortPackets)
{
    const Bytes shortOnes[] = {{}, {0x10}, {0x10, 0x1F}, {0x10, 0x1F, 0x00}};
    for (const Bytes& p : shortOnes)
        EXPECT_FALSE(KOLP::IsChecksumValid(p.data(), p.size())) << p.size();
    const Bytes bare{0x10, 0x1F, 0x00, 0x00, 0x10, 0x03};
    EXPECT_TRUE(KOLP::IsChecksumValid(bare.data(), bare.size()));
    Bytes bad = KOLPReport(0x45, {0x01, 0x02});
    bad[bad.size() - 3] ^= 1;
    EXPECT_FALSE(KOLP::IsChecksumValid(bad.data(), bad.size()));
}

TEST(KOLPPacket, ALostETXIsCappedAndReceptionResynchronises)
{
    KOLP::CPacketAssembler assembler;
    // A frame whose DLE ETX was lost, followed by a long run of data.
    Bytes stream{0x10, 0x8F, 0x20};
    for (int i = 0; i < 3000; ++i)
        stream.push_back(static_cast<std::uint8_t>(0x20 + i % 64));
    const Bytes good = WireFrame(0x45, {0x07, 0x08, 0x09});
    stream.insert(stream.end(), good.begin(), good.end());
    assembler.Append(stream.data(), stream.size());
    std::vector<Bytes> packets;
    while (assembler.PendingCount() > 0) {
        if (assembler.Assemble())
            packets.push_back(assembler.Packet());
        ASSERT_LE(assembler.Packet().size(), KOLP::kMaxPacketSize);
    }
    EXPECT_GE(assembler.OverlongCount(), 1u);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back(), KOLPReport(0x45, {0x07, 0x08, 0x09}));
}

TEST(KOLPPacket, ReceiveBufferIsBounded)
{
    KOLP::CPacketAssembler assembler;
    const Bytes block(4096, 0x55);
    std::size_t dropped = 0;
    for (int i = 0; i < 40; ++i)
        dropped += assembler.Append(block.data(), block.size());
    EXPECT_EQ(assembler.PendingCount(), KOLP::kMaxPendingBytes);
    EXPECT_EQ(dropped, 40 * block.size() - KOLP::kMaxPendingBytes);
}

TEST(KOLPPacket, RemoteScreenPackets)
{
    Bytes packet;
    KOLP::MakeRemoteKeyPacket(3, packet);
    EXPECT_EQ(packet, KOLPReport(0x8E, {0x8C, 0x00, 0x03, 0, 0, 0, 0}));
    EXPECT_EQ(packet.size(), 13u);
    KOLP::MakeRemoteRefreshPacket(packet);
    EXPECT_EQ(packet, KOLPReport(0x8E, {0x8C, 0x01}));

    Bytes line = KOLPReport(0x8F, {0x8C, 0x02, 5, 1, 3, 1, 'G', 'P', 'S', ' ', 'S', 't', 'a', 't', 'u', 's', ' ',
                                     ' ', ' ', ' ', ' ', '!', 0x7F, 0x00});
    KOLP::SScreenLineFields fields;
    ASSERT_TRUE(KOLP::ParseScreenLine(line, fields));
    EXPECT_STREQ(fields.m_Text, "GPS Status     !");
    EXPECT_EQ(fields.m_LineNumber, 1);
    EXPECT_EQ(fields.m_CursorColumn, 5);
    EXPECT_EQ(fields.m_CursorRow, 1);
    EXPECT_TRUE(fields.m_Blink);
    line.resize(25);
    EXPECT_FALSE(KOLP::ParseScreenLine(line, fields));
}

TEST(KOLPPacket, PacketLogLinesPerFifteenBytesWithTextColumnOnlyForPrintableRuns)
{
    Bytes fifteen(15, 0x01);
    std::vector<std::string> lines = KOLP::FormatPacketLog(fifteen.data(), fifteen.size(), "L");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "L size 15 ");
    EXPECT_EQ(lines[1], "L 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 ");
    Bytes sixteen(16, 0x01);
    EXPECT_EQ(KOLP::FormatPacketLog(sixteen.data(), sixteen.size(), "L").size(), 3u);

    // "PROD" shows; "AAA" (three alike) and the trailing printable bytes too
    // close to the end do not start a run.
    const Bytes mixed{0x10, 'P', 'R', 'O', 'D', 0x00, 'A', 'A', 'A', 0x03};
    lines = KOLP::FormatPacketLog(mixed.data(), mixed.size(), "X");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "X 10 50 52 4F 44 00 41 41 41 03                " " .PROD.....");
    EXPECT_EQ(KOLP::FormatPacketLog(nullptr, 0, "E")[0], "E is an empty packet");
}
