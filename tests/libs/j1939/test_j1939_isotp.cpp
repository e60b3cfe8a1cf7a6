// ISO 15765 segmentation on PGN 0xDA00: single frames, first and
// consecutive frames with their sequence numbers, flow control, both ways.

#include "J1939Bench.h"

namespace {

constexpr std::uint8_t kPeer = 0x90;
// Priority 6, PF 0xDA, destination 0x90, source 0xBB. The destination repeats kPeer, so the two
// have to change together.
constexpr std::uint32_t kToPeer = 0x18DA90BB;

class J1939IsoTp : public J1939Bench
{
protected:
    // The bench is set up first, since StartClaimed works on it. The tests then begin with bus 0
    // holding its address, ready to send.
    void SetUp() override
    {
        J1939Bench::SetUp();
        StartClaimed(0);
    }
    // This only puts the frame in the device's queue. The stack sees it at the next Step, so
    // several frames can be lined up for one Step.
    void PeerSends(const Bytes& frame) { devices[0].Queue(Id(6, 0xDA, kDisplay, kPeer), frame); }
    // Take empties the device's list, so a call returns just the frames since the one before, and
    // a frame left over from an earlier step would fail the next comparison.
    std::vector<Bytes> Written()
    {
        std::vector<Bytes> out;
        for (const WrittenFrame& f : devices[0].Take()) {
            EXPECT_EQ(kToPeer, f.id);
            out.push_back(f.data);
        }
        return out;
    }
};

// The consecutive frames of a message: 0x2n, n counting from 1 modulo 16,
// then up to seven bytes, the last one as short as what is left.
std::vector<Bytes> Consecutive(const Bytes& data)
{
    std::vector<Bytes> frames;
    int n = 1;
    // The first six bytes went out in the first frame, so the rest starts at 6. Of 20 bytes, 14
    // are left: 0x21 with bytes 6 to 12 and 0x22 with bytes 13 to 19.
    for (std::size_t at = 6; at < data.size(); at += 7, ++n) {
        Bytes f{static_cast<std::uint8_t>(0x20 | (n & 0x0F))};
        for (std::size_t i = at; i < at + 7 && i < data.size(); ++i)
            f.push_back(data[i]);
        frames.push_back(f);
    }
    return frames;
}

// The length has 12 bits, its upper four in the low half of byte 0: 300 is 0x12C and gives 0x11,
// 0x2C. The data must have at least six bytes, as they are copied without a check.
Bytes FirstFrame(const Bytes& data)
{
    const std::size_t size = data.size();
    Bytes f(8);
    f[0] = static_cast<std::uint8_t>(0x10 | ((size >> 8) & 0x0F));
    f[1] = static_cast<std::uint8_t>(size & 0xFF);
    for (std::size_t i = 0; i < 6; ++i)
        f[2 + i] = data[i];
    return f;
}

// Flow control, used both ways: the peer sends it and the display is expected to answer with the
// same bytes. Byte 1 allows 255 consecutive frames, just what the largest message needs: 1785 - 6
// = 1779 bytes, or 254 full frames and a last one of one byte.
const Bytes kContinue = {0x30, 0xFF, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

} // namespace

TEST_F(J1939IsoTp, ShortMessagesAreOneSingleFrame)
{
    // Pattern starts at 0 and goes up by 7, so the 0x00 after the length is the first data byte
    // and not a reserved one. Seven bytes fill the frame, fewer are made up with 0xFF.
    struct Case {
        int size;
        Bytes frame;
    } cases[] = {
        {1, {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {5, {0x05, 0x00, 0x07, 0x0E, 0x15, 0x1C, 0xFF, 0xFF}},
        {7, {0x07, 0x00, 0x07, 0x0E, 0x15, 0x1C, 0x23, 0x2A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes data = Pattern(c.size);
        ASSERT_TRUE(J1939_SendIsoTp(0, 0xDA00 | kPeer, data.data(), static_cast<std::uint16_t>(c.size)));
        EXPECT_EQ((std::vector<Bytes>{c.frame}), Written());
        EXPECT_EQ(0, J1939_TpInUse());
    }
    const Bytes data = Pattern(8);
    EXPECT_FALSE(J1939_SendIsoTp(0, 0xDA00 | kPeer, data.data(), 0));
    EXPECT_FALSE(J1939_SendIsoTp(0, 0xEF00 | kPeer, data.data(), 5)) << "only on 0xDA00";
    EXPECT_TRUE(devices[0].Take().empty());

    // A single frame from the peer is handed on as it came.
    PeerSends({0x03, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xFF, 0xFF});
    Step(0, 1);
    ASSERT_EQ(1u, EventsOf(eJ1939IsoTp).size());
    EXPECT_EQ(0xDA00, EventsOf(eJ1939IsoTp)[0].pgn);
    // The event carries the whole frame, length byte and filling included. A segmented message
    // arrives as its data alone, so a receiver of this event has to tell the two apart.
    EXPECT_EQ((Bytes{0x03, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xFF, 0xFF}), EventsOf(eJ1939IsoTp)[0].data);
}

TEST_F(J1939IsoTp, LongerMessagesAreSegmentedOnceThePeerSaysContinue)
{
    // 8 is the shortest size that needs segments, 13 fills one consecutive frame exactly, 14 goes
    // one byte over, 300 takes the sequence number past 15, and 1785 is the largest.
    for (int size : {8, 13, 14, 20, 300, 1785}) {
        SCOPED_TRACE(size);
        events.clear();
        const Bytes data = Pattern(size, size);
        ASSERT_TRUE(J1939_SendIsoTp(0, 0xDA00 | kPeer, data.data(), static_cast<std::uint16_t>(size)));
        EXPECT_EQ((std::vector<Bytes>{FirstFrame(data)}), Written());
        EXPECT_TRUE(J1939_TpBusy());
        PeerSends(kContinue);
        Step(0, 1);
        const std::vector<Bytes> frames = Written();
        EXPECT_EQ(Consecutive(data), frames);
        if (size == 300) {
            // Index 15 is the 16th consecutive frame, and 16 & 0x0F is 0.
            EXPECT_EQ(0x20, frames[15][0]) << "the sequence number wraps to 0";
        }
        ASSERT_EQ(1u, EventsOf(eJ1939TransferDone).size());
        // The peer acknowledges nothing, so the transfer is done as soon as the last frame is
        // written. The value 0x20 sets it apart from a connection-mode transfer, which reports 19.
        EXPECT_EQ(0x20, EventsOf(eJ1939TransferDone)[0].value);
        EXPECT_EQ(0xDA00, EventsOf(eJ1939TransferDone)[0].value2);
        EXPECT_FALSE(J1939_TpBusy());
    }
    // 13 bytes: one consecutive frame of eight bytes; 14: a last one of two.
    EXPECT_EQ(8u, Consecutive(Pattern(13))[0].size());
    EXPECT_EQ(2u, Consecutive(Pattern(14))[1].size());

    // Wait keeps the message, overflow ends it (reason 3).
    events.clear();
    const Bytes data = Pattern(20);
    ASSERT_TRUE(J1939_SendIsoTp(0, 0xDA00 | kPeer, data.data(), 20));
    // The first frame is cleared away here, so the empty lists below mean that no consecutive
    // frame went out.
    devices[0].Take();
    PeerSends({0x31, 0xFF, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Step(0, 1);
    EXPECT_TRUE(devices[0].Take().empty());
    EXPECT_TRUE(J1939_TpBusy());
    PeerSends({0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Step(0, 1);
    EXPECT_TRUE(devices[0].Take().empty());
    ASSERT_EQ(1u, EventsOf(eJ1939TransferFailed).size());
    EXPECT_EQ(3, EventsOf(eJ1939TransferFailed)[0].value);
    EXPECT_FALSE(J1939_TpBusy());
}

TEST_F(J1939IsoTp, ASegmentedMessageIsReceivedWithFlowControl)
{
    for (int size : {8, 20, 300}) {
        SCOPED_TRACE(size);
        events.clear();
        const Bytes data = Pattern(size, 3);
        PeerSends(FirstFrame(data));
        Step(0, 1);
        EXPECT_EQ((std::vector<Bytes>{kContinue}), Written());
        EXPECT_EQ(1, J1939_TpInUse());
        for (const Bytes& f : Consecutive(data))
            PeerSends(f);
        Step(0, 1);
        ASSERT_EQ(1u, EventsOf(eJ1939IsoTp).size());
        EXPECT_EQ(data, EventsOf(eJ1939IsoTp)[0].data);
        EXPECT_EQ(kPeer, EventsOf(eJ1939IsoTp)[0].source);
        EXPECT_TRUE(devices[0].Take().empty()) << "no acknowledgement";
        EXPECT_EQ(0, J1939_TpInUse());
    }

    // A gap in the sequence drops the message.
    events.clear();
    const Bytes data = Pattern(30);
    PeerSends(FirstFrame(data));
    const std::vector<Bytes> frames = Consecutive(data);
    PeerSends(frames[0]);
    // Sequence number 3 follows 1. The logged 144 is the peer's address 0x90, then come the
    // expected 2 and the received 3.
    PeerSends(frames[2]);
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{kContinue}), Written());
    EXPECT_TRUE(EventsOf(eJ1939IsoTp).empty());
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_EQ(1, CountLines("5 CAN0: ISO 15765 sequence gap; message dropped (from, expected, got) (144, 2, 3)"));

    // A first frame of more than 1785 bytes is refused with overflow; one
    // of fewer than 8 is dropped.
    PeerSends({0x16, 0xFA, 1, 2, 3, 4, 5, 6});
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{{0x32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), Written());
    EXPECT_EQ(0, J1939_TpInUse());
    // Seven bytes would fit a single frame. This one gets no flow control at all, unlike the
    // message that is too long.
    PeerSends({0x10, 0x07, 1, 2, 3, 4, 5, 6});
    Step(0, 1);
    EXPECT_TRUE(devices[0].Take().empty());
    EXPECT_EQ(0, J1939_TpInUse());

    // Consecutive frames that stop are dropped after 750 ms.
    PeerSends(FirstFrame(data));
    PeerSends(frames[0]);
    Step(0, 1);
    devices[0].Take();
    // At 750 ms the transfer is still held and one more millisecond ends it: the limit has to be
    // exceeded, not just reached.
    Step(0, 750);
    EXPECT_EQ(1, J1939_TpInUse());
    Step(0, 1);
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_TRUE(devices[0].Take().empty());
}
