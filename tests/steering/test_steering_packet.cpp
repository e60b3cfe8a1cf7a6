// The steering packets: building, stuffing, assembly from any split of the
// byte stream, sorting and the parameter replies.

#include "core/Receiver/KOLPPacket.h"
#include "steering/SteeringPacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// An independent framing: the sum of bytes 2 .. n-5 and the DLE doubling,
// written out here rather than taken from the code under test.
Bytes Packet(std::uint8_t id, const Bytes& body)
{
    // The finished packet is seven bytes longer than its body: DLE and id in front, then length,
    // two sum bytes and DLE ETX. The sizes expected further down follow from this, such as 231
    // body bytes giving 238.
    Bytes p{0x10, id};
    p.insert(p.end(), body.begin(), body.end());
    // The length is pushed before the summing loop, so it is part of the sum. It is a single byte,
    // so a body must stay within 255 bytes.
    p.push_back(static_cast<std::uint8_t>(body.size())); // length: sub-id .. last data byte
    unsigned sum = 0;
    // Starting at 2 leaves out the DLE and the id. For the heartbeat the sum is 4C + 01 + 00 + 41
    // + 00 + length 05 = 0x93, stored high byte first as 00 93.
    for (std::size_t i = 2; i < p.size(); ++i)
        sum += p[i];
    p.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xff));
    p.push_back(static_cast<std::uint8_t>(sum & 0xff));
    p.push_back(0x10);
    p.push_back(0x03);
    return p;
}

// Turns an in-memory packet into its wire form. The packet must already end in DLE ETX, because
// the last two bytes are written anew here rather than copied.
Bytes Stuff(const Bytes& p)
{
    Bytes wire{p[0]};
    // The opening DLE and the closing DLE ETX stay single, since they mark the frame. Everything
    // between is doubled where it equals 0x10, the length and sum bytes included.
    for (std::size_t i = 1; i + 2 < p.size(); ++i) {
        wire.push_back(p[i]);
        if (p[i] == 0x10)
            wire.push_back(0x10);
    }
    wire.push_back(0x10);
    wire.push_back(0x03);
    return wire;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds the wire to one assembler in pieces ending at the given cuts and returns the packets in
// order of arrival. The cuts must ascend and lie within the wire, since each piece runs from the
// previous end to the next.
std::vector<Bytes> AssembleAll(const Bytes& wire, const std::vector<std::size_t>& cuts)
{
    KOLP::CPacketAssembler assembler;
    std::vector<Bytes> out;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    // The end of the wire is the last cut, so an empty list means one single piece.
    ends.push_back(wire.size());
    for (std::size_t end : ends) {
        assembler.Append(wire.data() + from, end - from);
        from = end;
        // One piece may complete several packets, so the assembler is drained before the next
        // piece. Each packet is copied out before ClearPacket lets the assembler go on to the
        // next.
        while (assembler.Assemble()) {
            out.push_back(assembler.Packet());
            assembler.ClearPacket();
        }
    }
    return out;
}

} // namespace

// One packet in its in-memory form, without DLE doubling, next to the bytes it must equal.
struct SFramingCase
{
    const char* name;
    Bytes built;    // from the code under test
    Bytes expected; // written out by hand or by the independent framing
};

class SteeringFraming : public ::testing::TestWithParam<int>
{
};

// Supplies both the byte-for-byte comparison and the stream used by the splitting test, so a
// packet added here is covered by both.
static std::vector<SFramingCase> FramingCases()
{
    std::vector<SFramingCase> cases;
    // All cases share this buffer, so each one copies its n bytes into its own vector before the
    // next call overwrites them.
    std::uint8_t buffer[Steering::kTAPBufferSize];

    std::size_t n = Steering::MakeHeartbeat(buffer, false);
    cases.push_back({"heartbeat", Bytes(buffer, buffer + n),
                     {0x10, 0xBE, 0x4C, 0x01, 0x00, 0x41, 0x00, 0x05, 0x00, 0x93, 0x10, 0x03}});
    n = Steering::MakeHeartbeat(buffer, true);
    cases.push_back({"heartbeat in a field", Bytes(buffer, buffer + n),
                     {0x10, 0xBE, 0x4C, 0x01, 0x00, 0x41, 0x01, 0x05, 0x00, 0x94, 0x10, 0x03}});
    n = Steering::MakeTAPGet(buffer, "vms");
    cases.push_back({"get vms", Bytes(buffer, buffer + n), Packet(0xBE, Cat({0x40, 0x14, 0x00}, Text("vms")))});
    // A set differs from a get in the third body byte, 01 instead of 00, and carries label, colon,
    // blank and value as text.
    n = Steering::MakeTAPSet(buffer, "sag", "0.50000");
    cases.push_back({"set sag", Bytes(buffer, buffer + n), Packet(0xBE, Cat({0x40, 0x14, 0x01}, Text("sag: 0.50000")))});
    // The sum is 4A + 0C + 00 + length 03 = 0x59.
    n = Steering::MakeCommand(buffer, 0x4A, 0x0C, 0x00);
    cases.push_back({"calibration command", Bytes(buffer, buffer + n),
                     {0x10, 0xBE, 0x4A, 0x0C, 0x00, 0x03, 0x00, 0x59, 0x10, 0x03}});
    // A nudge to the right: field-computer command 0x10 itself is a DLE.
    n = Steering::MakeCommandByte(buffer, 0x4C, 0x01, 0x10, 0x01);
    cases.push_back({"nudge right", Bytes(buffer, buffer + n), Packet(0xBE, {0x4C, 0x01, 0x10, 0x01})});
    // The two arguments follow command 0x11 as big-endian 32-bit numbers: 1 as 00 00 00 01 and 200
    // as 00 00 00 C8.
    n = Steering::MakeNMEAOutput(buffer, 0x001, 200);
    cases.push_back({"GGA relay", Bytes(buffer, buffer + n),
                     Packet(0xBE, {0x4C, 0x01, 0x11, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC8})});
    // 5.2f is 0x40A66666 as a big-endian float, and eight zero bytes close the body.
    n = Steering::MakeDisplayVersion(buffer, 5.2f);
    cases.push_back({"display version", Bytes(buffer, buffer + n),
                     Packet(0xBE, {0x4C, 0x01, 0x19, 0x01, 0x04, 0x01, 0x40, 0xA6, 0x66, 0x66, 0, 0, 0, 0, 0, 0, 0, 0})});
    n = Steering::MakePagePacket(buffer, 0x47, 0x1E);
    cases.push_back({"page only", Bytes(buffer, buffer + n), Packet(0xBE, {0x47, 0x1E})});
    // A cross-track error of 0.2 m as a big-endian double after command 0x12.
    Steering::BuildPacket(buffer, 18, 0x4C, 0x01, 0x12);
    // The double starts at offset 5, behind DLE, id and the three command bytes; 5 + 8 + 5
    // trailing bytes make the 18. The checksum has to be inserted after it, because the sum covers
    // these eight bytes.
    Steering::WriteBigEndianDouble(buffer + 5, 0.2);
    Steering::InsertChecksum(buffer, 18);
    cases.push_back({"XTE 0.2", Bytes(buffer, buffer + 18),
                     Packet(0xBE, {0x4C, 0x01, 0x12, 0x3F, 0xC9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A})});
    return cases;
}

TEST(SteeringFraming, PacketsAreBuiltAsTheControllerReadsThem)
{
    for (const SFramingCase& c : FramingCases())
        EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(SteeringFraming, EveryPacketSurvivesEverySplitAndGluing)
{
    const std::vector<SFramingCase> cases = FramingCases();
    // The controller's reply to "vms", and the packets above, glued into one
    // stream behind some noise.
    Bytes reply = Packet(0xBF, Cat({0x40, 0x14, 0x00}, Text("vms: 3")));
    // The noise holds a lone 0x03, which must not pass for the end of a packet when no DLE stands
    // before it.
    Bytes stream = {0x55, 0x03, 0xAA};
    std::vector<Bytes> expected;
    for (const SFramingCase& c : cases) {
        stream = Cat(stream, Stuff(c.expected));
        expected.push_back(c.expected);
    }
    stream = Cat(stream, Stuff(reply));
    expected.push_back(reply);

    // Whole, then cut at every single byte position.
    EXPECT_EQ(AssembleAll(stream, {}), expected);
    // The cuts also fall between the two halves of a doubled DLE and between DLE and ETX, so the
    // assembler has to carry its state from one Append to the next.
    for (std::size_t cut = 1; cut < stream.size(); ++cut)
        ASSERT_EQ(AssembleAll(stream, {cut}), expected) << "cut at " << cut;
    // One byte at a time.
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(AssembleAll(stream, everyByte), expected);
}

TEST(SteeringFraming, DLEBytesAreDoubledOnTheWireAndSingleInMemory)
{
    std::uint8_t buffer[32];
    // The packet is 10 BE 4C 01 10 01 04 00 62 10 03. Command 0x10 is the only inner byte equal to
    // DLE, so 11 bytes become 12 on the wire.
    const std::size_t n = Steering::MakeCommandByte(buffer, 0x4C, 0x01, 0x10, 0x01);
    std::vector<std::uint8_t> wire;
    ASSERT_TRUE(KOLP::Frame(buffer, n, wire));
    const Bytes expectedWire = Stuff(Bytes(buffer, buffer + n));
    EXPECT_EQ(wire, expectedWire);
    EXPECT_EQ(wire.size(), n + 1) << "exactly one byte doubled";

    // A packet whose sum's high byte is 0x10 is accepted: 16 data bytes of
    // 0xFF push the sum past 0x1000.
    Bytes body{0x47, 0x01};
    // The sum is 16 * 0xFF = 0xFF0, plus 47 and 01, plus length 0x12, which gives 0x104A. The high
    // byte at size - 4 is therefore a DLE and gets doubled.
    for (int i = 0; i < 16; ++i)
        body.push_back(0xFF);
    const Bytes p = Packet(0xBF, body);
    ASSERT_EQ(p[p.size() - 4], 0x10);
    const std::vector<Bytes> got = AssembleAll(Stuff(p), {});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], p);
    EXPECT_EQ(Steering::ClassifyPacket(got[0].data(), got[0].size()), Steering::ePacketController);
}

TEST(SteeringFraming, PacketsAreSortedByIdAndChecked)
{
    struct SCase
    {
        const char* name;
        Bytes packet;
        Steering::EPacketKind kind;
    };
    Bytes badSum = Packet(0xBF, Cat({0x40, 0x14, 0x00}, Text("vms: 3")));
    // Index size - 3 is the low sum byte. Flipping one bit there leaves the framing intact and
    // makes only the sum wrong.
    badSum[badSum.size() - 3] ^= 0x01;
    // Two sub-id bytes, 26 blanks and 7 framing bytes give 35. The neighbours of 34 and 36 bytes
    // show that the length must match exactly.
    Bytes screen35 = Packet(0x8F, Cat({0x8C, 0x01}, Bytes(26, 0x20)));
    Bytes screen34 = Packet(0x8F, Cat({0x8C, 0x01}, Bytes(25, 0x20)));
    Bytes screen36 = Packet(0x8F, Cat({0x8C, 0x01}, Bytes(27, 0x20)));
    Bytes report20 = Packet(0x8F, {0x20, 0x01, 0x02});
    // Its sum is spoiled too, so a result of ePacketDrop rather than ePacketBadChecksum shows that
    // the sub-id is checked first.
    report20[report20.size() - 3] ^= 0x55; // dropped before its sum is looked at
    const std::vector<SCase> cases = {
        {"reply", Packet(0xBF, Cat({0x40, 0x14, 0x00}, Text("vms: 3"))), Steering::ePacketController},
        {"bad sum", badSum, Steering::ePacketBadChecksum},
        {"foreign id", Packet(0xBE, {0x4C, 0x01, 0x00}), Steering::ePacketDrop},
        {"short", {0x10, 0xBF, 0x4C, 0x01, 0x10, 0x03}, Steering::ePacketDrop},
        {"screen line of 35 bytes", screen35, Steering::ePacketRemoteScreen},
        {"screen line of 34 bytes", screen34, Steering::ePacketDrop},
        {"screen line of 36 bytes", screen36, Steering::ePacketDrop},
        {"receiver report 0x20", report20, Steering::ePacketDrop},
        {"other receiver report", Packet(0x8F, {0x41, 0x01, 0x02}), Steering::ePacketReceiverOther},
        {"relayed GGA", Packet(0xBF, Cat({0x1A, 0x01, 0x00}, Text("$GPGGA,1,2,N,3,E,1,07,1.0,1,M,1,M,,*00"))),
         Steering::ePacketRelayedNMEA},
    };
    ASSERT_EQ(screen35.size(), 35u);
    for (const SCase& c : cases)
        EXPECT_EQ(Steering::ClassifyPacket(c.packet.data(), c.packet.size()), c.kind) << c.name;
}

TEST(SteeringFraming, RelayedGGAGivesItsSatellitesNegativeForNoFix)
{
    struct SCase
    {
        const char* sentence;
        bool readable;
        int satellites;
    };
    // A quality field of 0 turns the count negative, so 07 satellites become -7. Empty position
    // fields do not matter, as the third sentence shows, but a sentence that ends before the count
    // is refused.
    const SCase cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,07,0.9,545.4,M,46.9,M,,*47\r\n", true, 7},
        {"$GPGGA,123519,4807.038,N,01131.000,E,0,07,0.9,545.4,M,46.9,M,,*46\r\n", true, -7},
        {"$GNGGA,123519,,,,,4,12,0.9,545.4,M,46.9,M,,*47", true, 12},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", false, 0},
        {"$GPGGA,123519,4807.038,N", false, 0},
    };
    for (const SCase& c : cases) {
        const Bytes p = Packet(0xBF, Cat({0x1A, 0x01, 0x00}, Text(c.sentence)));
        // 99 matches no row, so a call that reports success without storing a count is noticed.
        int satellites = 99;
        EXPECT_EQ(Steering::RelayedGGASatellites(p.data(), p.size(), satellites), c.readable) << c.sentence;
        if (c.readable) {
            EXPECT_EQ(satellites, c.satellites) << c.sentence;
        }
    }
}

TEST(SteeringFraming, ParameterRepliesGiveLabelAndValue)
{
    struct SCase
    {
        std::string text;
        std::string label;
        std::string value;
        bool malformed;
    };
    // The colon decides whether a reply is well formed: an empty value after it is accepted, while
    // a text without it keeps its label and loses its value. Letter case and quotes are passed on
    // as received, and an ERROR text is an ordinary value.
    const SCase cases[] = {
        {"vms: 3", "vms", "3", false},
        {"VMS: 3", "VMS", "3", false},
        {"OptionsSerialNum: \"AB12\"", "OptionsSerialNum", "\"AB12\"", false},
        {"sag: ERROR 12", "sag", "ERROR 12", false},
        {"sag 0.5", "sag", "", true},
        {"a-b: 1", "", "1", true}, // no label: matches nothing
        {"PelvanPublishSXHWInfo: ", "PelvanPublishSXHWInfo", "", false},
    };
    for (const SCase& c : cases) {
        const Bytes p = Packet(0xBF, Cat({0x40, 0x14, 0x00}, Text(c.text)));
        Steering::STAPReply reply;
        ASSERT_TRUE(Steering::ParseTAPReply(p.data(), p.size(), reply)) << c.text;
        EXPECT_EQ(reply.m_Label, c.label) << c.text;
        EXPECT_EQ(reply.m_Value, c.value) << c.text;
        EXPECT_EQ(reply.m_bMalformed, c.malformed) << c.text;
    }
    // Three sub-id bytes, two letters and 7 framing bytes make 12. The reply "vms: 3" above comes
    // to exactly 16, the smallest size that is parsed.
    const Bytes tiny = Packet(0xBF, Cat({0x40, 0x14, 0x00}, Text("ab")));
    Steering::STAPReply reply;
    EXPECT_FALSE(Steering::ParseTAPReply(tiny.data(), tiny.size(), reply)) << "below 16 bytes";
}

TEST(SteeringFraming, OversizedParameterPacketsAreRefusedNotOverrun)
{
    // The 16 bytes behind the nominal size are a guard zone. They are filled with 0xEE and must
    // still hold it after all the calls.
    std::uint8_t buffer[Steering::kTAPBufferSize + 16];
    std::memset(buffer, 0xEE, sizeof buffer);
    const std::string longLabel(229, 'a');
    EXPECT_EQ(Steering::MakeTAPGet(buffer, longLabel.c_str()), 0u);
    // 3 sub-id bytes + 228 letters + 7 framing bytes = 238, the longest get that is built; one
    // letter more returns 0, the sign of refusal.
    const std::string label228(228, 'a');
    EXPECT_EQ(Steering::MakeTAPGet(buffer, label228.c_str()), 238u);
    const std::string value(300, '1');
    EXPECT_EQ(Steering::MakeTAPSet(buffer, "sag", value.c_str()), 0u);
    EXPECT_EQ(Steering::MakeTAPSet(buffer, "ab", "1"), 0u) << "set labels have 3 to 40 characters";
    for (std::size_t i = Steering::kTAPBufferSize; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
}

TEST(SteeringFraming, AnEndlessPacketIsCutAndTheNextOneStillArrives)
{
    // A DLE with no DLE ETX behind it, then a good packet.
    Bytes stream{0x10, 0xBF};
    // The filler runs from 0x20 to 0x51, so it contains neither DLE nor ETX and nothing in it can
    // end the packet.
    for (int i = 0; i < 2000; ++i)
        stream.push_back(static_cast<std::uint8_t>(0x20 + i % 50));
    const Bytes good = Packet(0xBF, Cat({0x40, 0x14, 0x00}, Text("vms: 3")));
    stream = Cat(stream, Stuff(good));
    KOLP::CPacketAssembler assembler;
    assembler.Append(stream.data(), stream.size());
    std::vector<Bytes> got;
    // Pieces cut from the endless packet may come out as packets too. The test only bounds their
    // size and requires the good one to be last.
    while (assembler.Assemble()) {
        ASSERT_LE(assembler.Packet().size(), KOLP::kMaxPacketSize);
        got.push_back(assembler.Packet());
        assembler.ClearPacket();
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), good);
    EXPECT_GE(assembler.OverlongCount(), 1u);
}
