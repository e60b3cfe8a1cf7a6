// Messages longer than a frame: broadcasts (BAM) sent with their pacing and
// received, connection-mode transfers (RTS, CTS, end of message
// acknowledgement, abort) both ways, short and missing packets, a second
// RTS while one runs, a broadcast and a connection from one sender at once,
// and the time-outs. Every frame the display writes is checked byte by byte.

#include "J1939Bench.h"

namespace {

constexpr std::uint8_t kPeer = 0x90;

// A TP.CM frame: control, four bytes, the PGN in bytes 5-7.
Bytes Cm(int control, int b1, int b2, int b3, int b4, int pgn)
{
    return {static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2),
            static_cast<std::uint8_t>(b3),      static_cast<std::uint8_t>(b4), static_cast<std::uint8_t>(pgn),
            static_cast<std::uint8_t>(pgn >> 8), static_cast<std::uint8_t>(pgn >> 16)};
}
int Packets(int size)
{
    return (size + 6) / 7;
}
Bytes Rts(int size, int pgn, int maxPackets = 255)
{
    return Cm(16, size & 0xFF, size >> 8, Packets(size), maxPackets, pgn);
}
Bytes Cts(int packets, int next, int pgn)
{
    return Cm(17, packets, next, 255, 255, pgn);
}
Bytes EndAck(int size, int pgn)
{
    return Cm(19, size & 0xFF, size >> 8, Packets(size), 255, pgn);
}
Bytes Bam(int size, int pgn)
{
    return Cm(32, size & 0xFF, size >> 8, Packets(size), 255, pgn);
}
Bytes Abort(int pgn)
{
    return Cm(255, 255, 255, 255, 255, pgn);
}
// Packet number of data: the number, seven bytes, the last packet filled
// with 0xFF; cut to length bytes in all.
Bytes Dt(int number, const Bytes& data, int length = 8)
{
    Bytes frame(8, 0xFF);
    frame[0] = static_cast<std::uint8_t>(number);
    for (int i = 0; i < 7; ++i) {
        const std::size_t at = static_cast<std::size_t>((number - 1) * 7 + i);
        if (at < data.size())
            frame[static_cast<std::size_t>(1 + i)] = data[at];
    }
    frame.resize(static_cast<std::size_t>(length));
    return frame;
}

class J1939Transport : public J1939Bench
{
protected:
    void SetUp() override
    {
        J1939Bench::SetUp();
        StartClaimed(0);
    }
    // The peer's TP.CM and TP.DT frames, to the display or to everyone.
    void PeerCm(const Bytes& frame, std::uint8_t to = kDisplay) { devices[0].Queue(Id(7, 0xEC, to, kPeer), frame); }
    void PeerDt(const Bytes& frame, std::uint8_t to = kDisplay) { devices[0].Queue(Id(7, 0xEB, to, kPeer), frame); }
    // The frames written since the last call, their data only, all with the
    // identifier id.
    std::vector<Bytes> Written(std::uint32_t id)
    {
        std::vector<Bytes> out;
        for (const WrittenFrame& f : devices[0].Take()) {
            EXPECT_EQ(id, f.id) << "a frame of another identifier";
            out.push_back(f.data);
        }
        return out;
    }
    std::vector<SeenEvent> Messages(int pgn) const
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& e : EventsOf(eJ1939Frame))
            if (e.pgn == pgn && e.frames > 1)
                out.push_back(e);
        return out;
    }

    static constexpr std::uint32_t kToPeer = 0x18EC90BB; // the display's TP.CM to the peer
};

} // namespace

TEST_F(J1939Transport, ABroadcastIsSentPacedOneMsAFrame)
{
    struct Case {
        const char* what;
        int pgn;
        int size;
        bool pacing;
        bool paced;    // 1 ms after each frame
        int announced; // the PGN the BAM names
    } cases[] = {
        {"20 bytes", 0xFECA, 20, true, true, 0xFECA},
        {"to everyone below PF 240", 0xEFFF, 9, true, true, 0xEF00},
        {"the largest", 0xFECA, 1785, true, true, 0xFECA},
        {"data page 1 is not paced", 0x1FECA, 20, true, false, 0x1FECA},
        {"pacing off", 0xFECA, 20, false, false, 0xFECA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartClaimed(0, kDisplay, true, c.pacing);
        clock.sleeps.clear();
        const Bytes data = Pattern(c.size, c.size);
        const std::uint64_t start = clock.now;
        ASSERT_TRUE(J1939_Send(0, c.pgn, 6, data.data(), static_cast<std::uint16_t>(c.size)));
        const auto frames = devices[0].Take();
        const int packets = Packets(c.size);
        ASSERT_EQ(static_cast<std::size_t>(1 + packets), frames.size());
        EXPECT_EQ(0x18ECFFBBu, frames[0].id);
        EXPECT_EQ(Bam(c.size, c.announced), frames[0].data);
        for (int p = 1; p <= packets; ++p) {
            const WrittenFrame& f = frames[static_cast<std::size_t>(p)];
            EXPECT_EQ(0x18EBFFBBu, f.id) << p;
            EXPECT_EQ(Dt(p, data), f.data) << p;
            EXPECT_EQ(start + (c.paced ? static_cast<std::uint64_t>(p) : 0u), f.atMs) << p;
        }
        EXPECT_EQ(c.paced ? static_cast<std::size_t>(1 + packets) : 0u, clock.sleeps.size());
        EXPECT_EQ(0, J1939_TpInUse()) << "a broadcast holds no transfer";
    }
    // 1786 bytes are refused with nothing sent.
    const Bytes big = Pattern(1786);
    EXPECT_FALSE(J1939_Send(0, 0xFECA, 6, big.data(), 1786));
    EXPECT_FALSE(J1939_Send(0, 0xEF00 | kPeer, 6, big.data(), 1786));
    EXPECT_TRUE(devices[0].Take().empty());
}

TEST_F(J1939Transport, ABroadcastIsReceivedWhole)
{
    const Bytes data = Pattern(45, 2);
    PeerCm(Bam(45, 0xFECA), 255);
    Step(0, 1);
    EXPECT_TRUE(devices[0].Take().empty()) << "a broadcast is not answered";
    EXPECT_EQ(1, J1939_TpInUse());
    for (int p = 1; p <= 7; ++p)
        PeerDt(Dt(p, data), 255);
    Step(0, 1);
    ASSERT_EQ(1u, Messages(0xFECA).size());
    EXPECT_EQ(data, Messages(0xFECA)[0].data);
    EXPECT_EQ(kPeer, Messages(0xFECA)[0].source);
    EXPECT_EQ(8, Messages(0xFECA)[0].frames);
    EXPECT_EQ(0, J1939_TpInUse());

    // A lost packet drops it, a packet cut short too; a BAM to the display
    // (not to everyone) is no broadcast.
    for (int cut : {0, 1}) {
        events.clear();
        PeerCm(Bam(45, 0xFECA), 255);
        PeerDt(Dt(1, data), 255);
        if (cut)
            PeerDt(Dt(2, data, 6), 255);
        PeerDt(Dt(3, data), 255);
        Step(0, 1);
        EXPECT_TRUE(Messages(0xFECA).empty());
        EXPECT_EQ(0, J1939_TpInUse());
    }
    EXPECT_EQ(1, CountLines("broadcast lost a packet"));
    EXPECT_EQ(1, CountLines("short transport packet"));
    PeerCm(Bam(45, 0xFECA));
    Step(0, 1);
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_TRUE(devices[0].Take().empty());
}

TEST_F(J1939Transport, AConnectionIsReceivedInTheWindowsTheSenderTakes)
{
    const Bytes data = Pattern(20, 3);
    // The sender takes any number of packets: one CTS for all three.
    PeerCm(Rts(20, 0xE600));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(3, 1, 0xE600)}), Written(kToPeer));
    for (int p = 1; p <= 3; ++p)
        PeerDt(Dt(p, data));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{EndAck(20, 0xE600)}), Written(kToPeer));
    ASSERT_EQ(1u, Messages(0xE600).size());
    EXPECT_EQ(data, Messages(0xE600)[0].data);
    EXPECT_EQ(4, Messages(0xE600)[0].frames);
    EXPECT_EQ(0, J1939_TpInUse());

    // Two packets per CTS; a repeated packet is not taken twice.
    events.clear();
    const Bytes more = Pattern(45, 4);
    PeerCm(Rts(45, 0xE600, 2));
    Step(0, 1);
    std::vector<Bytes> expected = {Cts(2, 1, 0xE600)};
    EXPECT_EQ(expected, Written(kToPeer));
    for (int first = 1; first <= 5; first += 2) {
        PeerDt(Dt(first, more));
        PeerDt(Dt(first, more));
        PeerDt(Dt(first + 1, more));
        Step(0, 1);
        EXPECT_EQ((std::vector<Bytes>{Cts(first == 5 ? 1 : 2, first + 2, 0xE600)}), Written(kToPeer)) << first;
    }
    PeerDt(Dt(7, more));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{EndAck(45, 0xE600)}), Written(kToPeer));
    ASSERT_EQ(1u, Messages(0xE600).size());
    EXPECT_EQ(more, Messages(0xE600)[0].data);

    // A lost packet is asked for again from it.
    events.clear();
    PeerCm(Rts(35, 0xE600));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(5, 1, 0xE600)}), Written(kToPeer));
    const Bytes third = Pattern(35, 5);
    for (int p : {1, 2, 4, 5})
        PeerDt(Dt(p, third));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(3, 3, 0xE600)}), Written(kToPeer));
    for (int p : {3, 4, 5})
        PeerDt(Dt(p, third));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{EndAck(35, 0xE600)}), Written(kToPeer));
    ASSERT_EQ(1u, Messages(0xE600).size());
    EXPECT_EQ(third, Messages(0xE600)[0].data);
}

TEST_F(J1939Transport, RtsTheDisplayCannotTakeAreAborted)
{
    struct Case {
        const char* what;
        Bytes rts;
        int pgn; // of the abort
    } cases[] = {
        {"a PGN it does not take", Rts(20, 0xFECA), 0xFECA},
        {"8 bytes", Rts(8, 0xEF00), 0xEF00},
        {"1786 bytes", Rts(1786, 0xEF00), 0xEF00},
        {"a packet count that does not fit the size", Cm(16, 20, 0, 4, 255, 0xEF00), 0xEF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeerCm(c.rts);
        Step(0, 1);
        const std::vector<Bytes> answers = Written(kToPeer);
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(Abort(c.pgn), answers[0]);
        EXPECT_EQ(255, answers[0][1]) << "reason byte";
        EXPECT_EQ(0, J1939_TpInUse());
    }
    // An RTS to everyone is nobody's to answer.
    PeerCm(Rts(20, 0xEF00), 255);
    Step(0, 1);
    EXPECT_TRUE(devices[0].Take().empty());
    EXPECT_EQ(0, J1939_TpInUse());
}

TEST_F(J1939Transport, AShortDataPacketIsAskedForAgainTwiceThenAborted)
{
    const Bytes data = Pattern(20, 7);
    PeerCm(Rts(20, 0xE600));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(3, 1, 0xE600)}), Written(kToPeer));
    PeerDt(Dt(1, data));
    PeerDt(Dt(2, data, 5));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(2, 2, 0xE600)}), Written(kToPeer));
    PeerDt(Dt(2, data, 4));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(2, 2, 0xE600)}), Written(kToPeer));
    PeerDt(Dt(2, data, 1));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Abort(0xE600)}), Written(kToPeer));
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_TRUE(Messages(0xE600).empty());
    EXPECT_EQ(3, CountLines("5 CAN0: short transport packet (from, packet, length) (144, 2, "));

    // A last packet that carries what is left and no filling is whole.
    PeerCm(Rts(20, 0xE600));
    Step(0, 1);
    devices[0].Take();
    PeerDt(Dt(1, data));
    PeerDt(Dt(2, data));
    PeerDt(Dt(3, data, 7));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{EndAck(20, 0xE600)}), Written(kToPeer));
    ASSERT_EQ(1u, Messages(0xE600).size());
    EXPECT_EQ(data, Messages(0xE600)[0].data);
}

TEST_F(J1939Transport, ASecondRtsWhileOneIsOpenIsAbortedAndTheFirstGoesOn)
{
    const Bytes data = Pattern(70, 1);
    PeerCm(Rts(70, 0xE600));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(10, 1, 0xE600)}), Written(kToPeer));
    for (int p = 1; p <= 3; ++p)
        PeerDt(Dt(p, data));
    PeerCm(Rts(30, 0xFEDA));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Abort(0xFEDA)}), Written(kToPeer));
    EXPECT_EQ(1, J1939_TpInUse());
    for (int p = 4; p <= 10; ++p)
        PeerDt(Dt(p, data));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{EndAck(70, 0xE600)}), Written(kToPeer));
    ASSERT_EQ(1u, Messages(0xE600).size());
    EXPECT_EQ(data, Messages(0xE600)[0].data);

    // The peer's abort of its own transfer closes it without an answer.
    PeerCm(Rts(30, 0xE600));
    Step(0, 1);
    devices[0].Take();
    PeerCm(Abort(0xE600));
    Step(0, 1);
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_TRUE(devices[0].Take().empty());
}

TEST_F(J1939Transport, ABroadcastAndAConnectionFromOneSenderStayApart)
{
    const Bytes connection = Pattern(70, 1), broadcast = Pattern(45, 2);
    for (bool broadcastFirst : {true, false}) {
        SCOPED_TRACE(broadcastFirst ? "BAM first" : "RTS first");
        events.clear();
        if (broadcastFirst)
            PeerCm(Bam(45, 0xFECA), 255);
        PeerCm(Rts(70, 0xE600));
        if (!broadcastFirst)
            PeerCm(Bam(45, 0xFECA), 255);
        Step(0, 1);
        EXPECT_EQ((std::vector<Bytes>{Cts(10, 1, 0xE600)}), Written(kToPeer));
        EXPECT_EQ(2, J1939_TpInUse());
        // Both messages' packets in turn, numbered alike.
        for (int p = 1; p <= 10; ++p) {
            PeerDt(Dt(p, connection));
            if (p <= 7)
                PeerDt(Dt(p, broadcast), 255);
            Step(0, 1);
        }
        EXPECT_EQ((std::vector<Bytes>{EndAck(70, 0xE600)}), Written(kToPeer));
        ASSERT_EQ(1u, Messages(0xE600).size());
        EXPECT_EQ(connection, Messages(0xE600)[0].data);
        ASSERT_EQ(1u, Messages(0xFECA).size());
        EXPECT_EQ(broadcast, Messages(0xFECA)[0].data);
        EXPECT_EQ(0, J1939_TpInUse());
    }
    // A second BAM replaces the first.
    events.clear();
    PeerCm(Bam(45, 0xFECA), 255);
    PeerDt(Dt(1, Pattern(45, 9)), 255);
    PeerCm(Bam(45, 0xFECA), 255);
    for (int p = 1; p <= 7; ++p)
        PeerDt(Dt(p, broadcast), 255);
    Step(0, 1);
    ASSERT_EQ(1u, Messages(0xFECA).size());
    EXPECT_EQ(broadcast, Messages(0xFECA)[0].data);
}

TEST_F(J1939Transport, AConnectionIsSentInTheWindowsThePeerAsksFor)
{
    const Bytes data = Pattern(20, 6);
    ASSERT_TRUE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 20));
    EXPECT_EQ((std::vector<Bytes>{Rts(20, 0xEF00)}), Written(kToPeer));
    EXPECT_TRUE(J1939_TpBusy());
    EXPECT_FALSE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 20)) << "one connection to a node at a time";

    PeerCm(Cts(2, 1, 0xEF00));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Dt(1, data), Dt(2, data)}), Written(0x18EB90BB));
    // A CTS of no packets holds the transfer.
    PeerCm(Cts(0, 3, 0xEF00));
    Step(0, 1);
    EXPECT_TRUE(devices[0].Take().empty());
    PeerCm(Cts(1, 3, 0xEF00));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Dt(3, data)}), Written(0x18EB90BB));
    EXPECT_TRUE(EventsOf(eJ1939TransferDone).empty());
    PeerCm(EndAck(20, 0xEF00));
    Step(0, 1);
    ASSERT_EQ(1u, EventsOf(eJ1939TransferDone).size());
    EXPECT_EQ(19, EventsOf(eJ1939TransferDone)[0].value);
    EXPECT_EQ(0xEF00, EventsOf(eJ1939TransferDone)[0].value2);
    EXPECT_EQ(kPeer, EventsOf(eJ1939TransferDone)[0].source);
    EXPECT_FALSE(J1939_TpBusy());

    // A CTS for a packet the message does not have aborts; so does the peer.
    for (bool peerAborts : {false, true}) {
        SCOPED_TRACE(peerAborts ? "the peer aborts" : "a CTS past the end");
        events.clear();
        ASSERT_TRUE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 20));
        devices[0].Take();
        PeerCm(peerAborts ? Abort(0xEF00) : Cts(1, 4, 0xEF00));
        Step(0, 1);
        EXPECT_EQ(peerAborts ? std::vector<Bytes>{} : std::vector<Bytes>{Abort(0xEF00)}, Written(kToPeer));
        ASSERT_EQ(1u, EventsOf(eJ1939TransferFailed).size());
        EXPECT_EQ(2, EventsOf(eJ1939TransferFailed)[0].value);
        EXPECT_FALSE(J1939_TpBusy());
    }
    EXPECT_EQ(2, CountLines("5 CAN0: transfer failed (peer, PGN, reason) (144, 61184, 2)"));
}

TEST_F(J1939Transport, TransfersTimeOut)
{
    // An RTS never answered goes again one wait (1250 ms) apart, twice,
    // then the send is reported failed (reason 1).
    const Bytes data = Pattern(20);
    ASSERT_TRUE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 20));
    EXPECT_EQ(1u, Written(kToPeer).size());
    for (int round = 0; round < 2; ++round) {
        Step(0, 1250);
        EXPECT_TRUE(devices[0].Take().empty());
        Step(0, 1);
        EXPECT_EQ((std::vector<Bytes>{Rts(20, 0xEF00)}), Written(kToPeer)) << round;
    }
    Step(0, 1250);
    EXPECT_TRUE(EventsOf(eJ1939TransferFailed).empty());
    Step(0, 1);
    ASSERT_EQ(1u, EventsOf(eJ1939TransferFailed).size());
    EXPECT_EQ(1, EventsOf(eJ1939TransferFailed)[0].value);
    EXPECT_TRUE(devices[0].Take().empty()) << "no abort for an unanswered RTS";
    EXPECT_FALSE(J1939_TpBusy());

    // A send whose peer stops asking for packets fails after 1250 ms.
    events.clear();
    ASSERT_TRUE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 20));
    PeerCm(Cts(1, 1, 0xEF00));
    Step(0, 1);
    devices[0].Take();
    Step(0, 1250);
    EXPECT_TRUE(J1939_TpBusy());
    Step(0, 1);
    ASSERT_EQ(1u, EventsOf(eJ1939TransferFailed).size());
    EXPECT_EQ(1, EventsOf(eJ1939TransferFailed)[0].value);

    // A receive whose data never comes: the CTS again after 1250 ms, twice,
    // then dropped without a word.
    PeerCm(Rts(30, 0xE600));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Cts(5, 1, 0xE600)}), Written(kToPeer));
    for (int round = 0; round < 2; ++round) {
        Step(0, 1250);
        EXPECT_TRUE(devices[0].Take().empty());
        Step(0, 1);
        EXPECT_EQ((std::vector<Bytes>{Cts(5, 1, 0xE600)}), Written(kToPeer)) << round;
    }
    Step(0, 1251);
    EXPECT_TRUE(devices[0].Take().empty());
    EXPECT_EQ(0, J1939_TpInUse());

    // Data that stops for more than 750 ms is asked for again from where it stopped.
    PeerCm(Rts(30, 0xE600));
    Step(0, 1);
    devices[0].Take();
    PeerDt(Dt(1, Pattern(30)));
    Step(0, 1);
    Step(0, 749);
    EXPECT_TRUE(devices[0].Take().empty());
    Step(0, 2);
    EXPECT_EQ((std::vector<Bytes>{Cts(4, 2, 0xE600)}), Written(kToPeer));
    PeerCm(Abort(0xE600));
    Step(0, 1);
    EXPECT_EQ(0, J1939_TpInUse());

    // A broadcast: dropped 750 ms after its last packet, or 1250 ms after
    // a BAM with no packet at all.
    PeerCm(Bam(60, 0xFECA), 255);
    PeerDt(Dt(1, Pattern(60)), 255);
    Step(0, 1);
    Step(0, 750);
    EXPECT_EQ(1, J1939_TpInUse());
    Step(0, 1);
    EXPECT_EQ(0, J1939_TpInUse());
    PeerCm(Bam(60, 0xFECA), 255);
    Step(0, 1);
    Step(0, 1250);
    EXPECT_EQ(1, J1939_TpInUse());
    Step(0, 1);
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_TRUE(devices[0].Take().empty());

    // An RTS that could not be written fails at the next poll (reason 4).
    events.clear();
    devices[0].broken = true;
    EXPECT_FALSE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 20));
    devices[0].broken = false;
    Step(0, 1);
    ASSERT_EQ(1u, EventsOf(eJ1939TransferFailed).size());
    EXPECT_EQ(4, EventsOf(eJ1939TransferFailed)[0].value);
    EXPECT_FALSE(J1939_TpBusy());
}

TEST_F(J1939Transport, FiveTransfersAtMost)
{
    const Bytes data = Pattern(20);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(J1939_Send(0, 0xEF00 | (0xA0 + i), 6, data.data(), 20)) << i;
    EXPECT_EQ(5, J1939_TpInUse());
    EXPECT_FALSE(J1939_Send(0, 0xEF00 | 0xA5, 6, data.data(), 20));
    devices[0].Take();
    // An RTS to the display now is refused.
    PeerCm(Rts(20, 0xEF00));
    Step(0, 1);
    EXPECT_EQ((std::vector<Bytes>{Abort(0xEF00)}), Written(kToPeer));
    // Up to 8 bytes need no transfer.
    EXPECT_TRUE(J1939_Send(0, 0xEF00 | kPeer, 6, data.data(), 8));
}
