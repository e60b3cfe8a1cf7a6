// Messages longer than a frame between the display and the generic node:
// broadcast, RTS/CTS with windows, faults and time-outs, ISO 15765.

#include "CanTestBench.h"

#include <atomic>
#include <map>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Byte i is i * 7 + seed modulo 256, so seed 0 gives 0, 7, 14 and so on. The values repeat only
// after 256 bytes, so a lost or swapped packet of 7 bytes shows up in the comparison. Different
// seeds tell messages apart.
std::vector<std::uint8_t> Pattern(int size, int seed = 0)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    return data;
}

std::vector<std::uint8_t> Bytes(const CanHubFrame& f)
{
    return std::vector<std::uint8_t>(f.data, f.data + f.length);
}

// Connection management frames have PF 0xEC and 8 bytes, the first being the control byte. Source
// and destination are not looked at, so callers check the identifier where the direction matters.
bool IsCm(const CanHubFrame& f, int control)
{
    return ((f.id >> 16) & 0xFF) == 0xEC && f.length == 8 && f.data[0] == control;
}

// Puts a claimed node at 0x90 on bus 0 beside the claimed display. Tests send from either side and
// compare what node received with what device queued.
class CanTransport : public CanBench
{
protected:
    void SetUp() override
    {
        CanBench::SetUp();
        node = std::make_unique<CCanGenericNode>(*hub, 0, CanTestName(5, 300, 128, 2), 0x90);
        ClaimBoth();
        node->Claim();
        // The stack learns the claim in this step. Without it the look-up below would find no
        // device.
        Step();
        device = manager->FindDevice(0x90);
        ASSERT_NE(nullptr, device);
    }
    void TearDown() override
    {
        // The node was built on the hub, so it goes before the base class takes the bench down.
        node.reset();
        CanBench::TearDown();
    }

    // Sends through port 0, with destination 255 for a broadcast. True means the message was
    // accepted, not that it arrived: a transfer nobody answers also starts with true.
    bool DisplaySends(int pgn, std::uint8_t destination, const std::vector<std::uint8_t>& data)
    {
        CanMessage m(static_cast<std::uint16_t>(data.size()));
        m.SetPgn(pgn);
        m.SetDestination(destination);
        m.SetPriority(6);
        m.SetData(data.data());
        return manager->GetPort(0)->Send(m);
    }
    // The next queued message of the node whose PGN is pgn (others are skipped).
    std::unique_ptr<CanMessage> Queued(int pgn)
    {
        while (CanMessage* m = device->TakeMessage()) {
            // Ownership is taken at once, so messages that are passed over are freed.
            std::unique_ptr<CanMessage> owned(m);
            if (owned->GetPgn() == pgn && owned->GetLength() > 8)
                return owned;
        }
        return nullptr;
    }
    // Steps until a message of that PGN (longer than a frame) is queued.
    std::unique_ptr<CanMessage> QueuedWithin(int pgn, int limitMs = 3000)
    {
        std::unique_ptr<CanMessage> found;
        // The assignment inside the condition keeps the message that ended the wait. When the
        // limit passes first, found is still null.
        StepUntil([&] { return (found = Queued(pgn)) != nullptr; }, limitMs);
        return found;
    }
    // The count is the total since the node was made, so a test that sends several messages has to
    // keep adding up.
    bool NodeHas(std::size_t count)
    {
        return StepUntil([&] { return node->Received().size() >= count; }, 3000);
    }

    std::unique_ptr<CCanGenericNode> node;
    CanRemoteDevice* device = nullptr;
};

} // namespace

TEST_F(CanTransport, MessagesOfEverySizeTravelBothWays)
{
    // The sizes sit on the edges: 8 fits a frame and 9 is the first to need transport, 14 fills
    // two packets and 15 starts a third. 1779 is the smallest size that needs 255 packets (254 * 7
    // + 1), and 1785 (255 * 7) is the largest possible.
    const int sizes[] = {8, 9, 14, 15, 1779, 1785};
    std::size_t received = 0;
    int acknowledged = 0;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> data = Pattern(size, size);
        // Display to node, RTS/CTS, and by broadcast.
        ASSERT_TRUE(DisplaySends(0xEF00, 0x90, data));
        ASSERT_TRUE(NodeHas(++received));
        EXPECT_EQ(data, node->Received().back().data);
        // Way 2 is a transfer with RTS and CTS, way 0 a single frame.
        EXPECT_EQ(size > 8 ? 2 : 0, node->Received().back().way);
        ASSERT_TRUE(DisplaySends(0xFF20, 255, data));
        ASSERT_TRUE(NodeHas(++received));
        EXPECT_EQ(data, node->Received().back().data);
        EXPECT_EQ(0xFF20, node->Received().back().pgn);

        // Node to display, both ways.
        if (size > 8) {
            node->SendMessage(0xEF00, 0xBB, data);
            ++acknowledged;
            // The end of message acknowledgement shows that the display has the whole message, so
            // it can be taken from the queue without further steps.
            ASSERT_TRUE(StepUntil([&] { return node->SendsAcknowledged() == acknowledged; }, 3000));
            std::unique_ptr<CanMessage> m = Queued(0xEF00);
            ASSERT_NE(nullptr, m);
            EXPECT_EQ(data, std::vector<std::uint8_t>(m->GetData(), m->GetData() + m->GetLength()));
            node->SendMessage(0xFECA, 255, data);
            // A broadcast is not acknowledged, so the only sign of its arrival is the queue
            // itself.
            m = QueuedWithin(0xFECA);
            ASSERT_NE(nullptr, m);
            EXPECT_EQ(data, std::vector<std::uint8_t>(m->GetData(), m->GetData() + m->GetLength()));
            EXPECT_EQ(0, J1939_TpInUse());
        }
        Step();
    }
    // Five of the six sizes are longer than a frame, and each made at least one transfer from the
    // display.
    EXPECT_GE(manager->GetPort(0)->GetTransfersDone(), 5);
    // 1786 bytes are refused before anything is sent.
    const std::size_t before = hub->Frames().size();
    EXPECT_FALSE(J1939_Send(0, 0xEF90, 6, Pattern(1786).data(), 1786));
    EXPECT_FALSE(J1939_Send(0, 0xFF20, 6, Pattern(1786).data(), 1786));
    // Settling first makes sure a frame still under way would be counted.
    hub->Settle();
    EXPECT_EQ(before, hub->Frames().size());
}

// The receiver sets the pace: each CTS allows a number of packets, and the display may not send
// more before the next one.
TEST_F(CanTransport, TheDisplayServesTheWindowsItIsAskedFor)
{
    CCanGenericNode::Faults faults;
    faults.ctsWindow = 3;
    node->SetFaults(faults);
    const std::vector<std::uint8_t> data = Pattern(1785, 3);
    const std::size_t mark = hub->Frames().size();
    ASSERT_TRUE(DisplaySends(0xEF00, 0x90, data));
    ASSERT_TRUE(NodeHas(1));
    EXPECT_EQ(data, node->Received().back().data);
    int cts = 0;
    const auto frames = hub->Frames();
    for (std::size_t i = mark; i < frames.size(); ++i)
        if (frames[i].Source() == 0x90 && IsCm(frames[i], 17)) {
            // The second byte of a CTS is the number of packets it allows.
            EXPECT_LE(frames[i].data[1], 3);
            ++cts;
        }
    // 1785 bytes make 255 packets, and 255 / 3 = 85 windows.
    EXPECT_EQ(85, cts);
    // The node has its data before the display has handled the acknowledgement, so the display may
    // need more steps to count the transfer as done.
    ASSERT_TRUE(StepUntil([&] { return manager->GetPort(0)->GetTransfersDone() == 1; }));
    EXPECT_FALSE(J1939_TpBusy());
}

TEST_F(CanTransport, ALostPacketIsAskedForAgain)
{
    const std::vector<std::uint8_t> data = Pattern(35, 1);
    // 35 bytes make five packets, and the third is lost on its way.
    hub->DropNext([](const CanHubFrame& f) { return ((f.id >> 16) & 0xFF) == 0xEB && f.data[0] == 3; });
    const std::size_t mark = hub->Frames().size();
    node->SendMessage(0xEF00, 0xBB, data);
    ASSERT_TRUE(StepUntil([&] { return node->SendsAcknowledged() == 1; }));
    std::vector<std::vector<std::uint8_t>> ctsSent;
    int endAcks = 0;
    const auto frames = hub->Frames();
    for (std::size_t i = mark; i < frames.size(); ++i) {
        if (frames[i].id == 0x18EC90BB && IsCm(frames[i], 17))
            ctsSent.push_back(Bytes(frames[i]));
        if (frames[i].id == 0x18EC90BB && IsCm(frames[i], 19))
            ++endAcks;
    }
    ASSERT_EQ(2u, ctsSent.size());
    EXPECT_EQ((std::vector<std::uint8_t>{0x11, 5, 1, 0xFF, 0xFF, 0x00, 0xEF, 0x00}), ctsSent[0]);
    // The first CTS asked for 5 packets from number 1. This one asks for 3 from number 3, so
    // packets 4 and 5 are sent again although they had arrived.
    EXPECT_EQ((std::vector<std::uint8_t>{0x11, 3, 3, 0xFF, 0xFF, 0x00, 0xEF, 0x00}), ctsSent[1]);
    // The acknowledgement must wait for the hole to be filled, and it is sent once.
    EXPECT_EQ(1, endAcks);
    std::unique_ptr<CanMessage> m = Queued(0xEF00);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(data, std::vector<std::uint8_t>(m->GetData(), m->GetData() + m->GetLength()));
}

TEST_F(CanTransport, ARepeatedPacketIsNotCountedTwice)
{
    CCanGenericNode::Faults faults;
    faults.repeatPacket = true;
    node->SetFaults(faults);
    // 100 bytes make 15 packets. A repeat that was counted would end the transfer early or shift
    // the data.
    const std::vector<std::uint8_t> data = Pattern(100, 9);
    node->SendMessage(0xEF00, 0xBB, data);
    ASSERT_TRUE(StepUntil([&] { return node->SendsAcknowledged() == 1; }));
    std::unique_ptr<CanMessage> m = Queued(0xEF00);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(data, std::vector<std::uint8_t>(m->GetData(), m->GetData() + m->GetLength()));
}

TEST_F(CanTransport, AnAbortedOrUnansweredSendIsReportedFailed)
{
    CCanGenericNode::Faults faults;
    faults.abortRts = true;
    node->SetFaults(faults);
    ASSERT_TRUE(DisplaySends(0xEF00, 0x90, Pattern(20)));
    // The limit of 100 ms is far below the 1250 ms wait, so this passes only if the abort itself
    // ends the send.
    ASSERT_TRUE(StepUntil([&] { return manager->GetPort(0)->GetTransfersFailed() == 1; }, 100));
    EXPECT_FALSE(J1939_TpBusy());

    // No answer: the RTS goes again one wait (1250 ms) apart, twice, then the
    // send is given up and reported.
    faults = CCanGenericNode::Faults();
    faults.ignoreRts = true;
    node->SetFaults(faults);
    const std::size_t mark = hub->Frames().size();
    const std::uint64_t start = Platform::CanClock::NowMs();
    ASSERT_TRUE(DisplaySends(0xEF00, 0x90, Pattern(20)));
    std::vector<std::uint64_t> rtsAt;
    ASSERT_TRUE(StepUntil([&] {
        const auto frames = hub->Frames();
        // Every call goes through the frames from mark again, so the list starts empty each time.
        // Only its size is used.
        rtsAt.clear();
        for (std::size_t i = mark; i < frames.size(); ++i)
            if (frames[i].id == 0x18EC90BB && IsCm(frames[i], 16))
                rtsAt.push_back(0);
        // The failure count runs on from the aborted send, hence 2.
        return manager->GetPort(0)->GetTransfersFailed() == 2;
    }, 6000));
    const std::uint64_t took = Platform::CanClock::NowMs() - start;
    // The first RTS and two repeats, each followed by a wait of 1250 ms, make 3750 ms. The 40 ms
    // above that allow for the size of the steps.
    EXPECT_EQ(3u, rtsAt.size());
    EXPECT_GE(took, 3 * 1250u);
    EXPECT_LE(took, 3 * 1250u + 40);
    EXPECT_NE(std::string::npos, root.logText().find("transfer failed"));
}

TEST_F(CanTransport, ReceivingTransfersTimeOut)
{
    // The node's data never comes: the display asks again after 1250 ms,
    // twice, and then drops the transfer.
    hub->DropNext([](const CanHubFrame& f) { return ((f.id >> 16) & 0xFF) == 0xEB; }, 1000);
    const std::size_t mark = hub->Frames().size();
    node->SendMessage(0xEF00, 0xBB, Pattern(30));
    Step();
    // The RTS alone takes a slot, before any data has come.
    EXPECT_EQ(1, J1939_TpInUse());
    ASSERT_TRUE(StepUntil([] { return J1939_TpInUse() == 0; }, 5000));
    int cts = 0;
    const auto frames = hub->Frames();
    for (std::size_t i = mark; i < frames.size(); ++i)
        if (frames[i].id == 0x18EC90BB && IsCm(frames[i], 17))
            ++cts;
    // One CTS answers the RTS and two more follow as repeats.
    EXPECT_EQ(3, cts);

    // A broadcast that stops after its first packet is dropped after 750 ms.
    hub->ClearFaults();
    CCanGenericNode other(*hub, 0, CanTestName(6, 300, 128, 2), 0x91);
    other.Claim();
    Step();
    // 60 bytes make nine packets. Number 1 passes and opens the wait, and the others from 0x91 are
    // lost.
    hub->DropNext([](const CanHubFrame& f) { return ((f.id >> 16) & 0xFF) == 0xEB && f.Source() == 0x91 && f.data[0] > 1; }, 100);
    other.SendMessage(0xFECA, 255, Pattern(60));
    Step();
    EXPECT_EQ(1, J1939_TpInUse());
    // The two steps look at either side of the limit: still open just before 750 ms, gone just
    // after.
    Step(740);
    EXPECT_EQ(1, J1939_TpInUse());
    Step(20);
    EXPECT_EQ(0, J1939_TpInUse());
}

// Both buses take their transfers from one pool of five, whichever direction a transfer goes.
TEST_F(CanTransport, FiveTransfersAreSharedByBothBuses)
{
    std::vector<std::unique_ptr<CCanGenericNode>> nodes;
    for (int i = 0; i < 6; ++i) {
        nodes.push_back(std::make_unique<CCanGenericNode>(*hub, i % 2, CanTestName(10 + i, 300, 128, 2),
                                                          static_cast<std::uint8_t>(0xA0 + i)));
        nodes.back()->Claim();
        CCanGenericNode::Faults faults;
        faults.ignoreRts = true; // keeps the display's sends open
        nodes.back()->SetFaults(faults);
    }
    Step();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(J1939_Send(i % 2, 0xEF00 | (0xA0 + i), 6, Pattern(20).data(), 20)) << i;
    EXPECT_EQ(5, J1939_TpInUse());
    // The sixth node is idle and sits on bus 1, which has just two transfers open. The send fails
    // because the pool is used up.
    EXPECT_FALSE(J1939_Send(1, 0xEF00 | 0xA5, 6, Pattern(20).data(), 20));
    // An RTS to the display now is refused with an abort.
    const std::size_t mark = hub->Frames().size();
    node->SendMessage(0xEF00, 0xBB, Pattern(20));
    ASSERT_TRUE(StepUntil([&] { return node->SendsAborted() == 1; }, 100));
    // Control byte 255 is the connection abort, sent from 0xBB to the node at 0x90.
    EXPECT_GE(hub->WaitFor([](const CanHubFrame& f) { return f.id == 0x18EC90BB && IsCm(f, 255); }, mark, 0), 0);
}

// Losing an address ends the transfers that ran under it, but an address belongs to one bus, so
// the other bus must not notice.
TEST_F(CanTransport, AClaimAbandonsOnlyItsOwnBussTransfers)
{
    CCanGenericNode far(*hub, 1, CanTestName(7, 300, 128, 2), 0x92);
    far.Claim();
    CCanGenericNode::Faults faults;
    faults.ignoreRts = true;
    far.SetFaults(faults);
    // With no answer to their RTS both sends stay open until the claim is contested.
    node->SetFaults(faults);
    Step();
    ASSERT_TRUE(J1939_Send(1, 0xEF92, 6, Pattern(20).data(), 20));
    ASSERT_TRUE(J1939_Send(0, 0xEF90, 6, Pattern(20).data(), 20));
    EXPECT_EQ(2, J1939_TpInUse());
    // Bus 0 loses its address and claims a new one.
    CCanGenericNode rival(*hub, 0, CanTestName(1, 1, 1), 0xBB);
    rival.Claim();
    Step();
    EXPECT_EQ(3, J1939_GetState(0));
    // The limit of 1000 ms is below the 1250 ms wait for an answer, so bus 1's send is still in
    // its first wait when it is counted.
    ASSERT_TRUE(StepUntil([] { return J1939_GetState(0) == 2; }, 1000));
    EXPECT_EQ(1, J1939_TpInUse()) << "bus 1's send is kept";
    EXPECT_TRUE(J1939_TpBusy());
}

TEST_F(CanTransport, Iso15765BothWays)
{
    // 13 bytes are a first frame (6) and exactly one consecutive frame (7). 300 bytes need 42
    // consecutive frames, so the 4-bit sequence number wraps.
    for (int size : {13, 300, 1785}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> data = Pattern(size, 5);
        const std::size_t mark = hub->Frames().size();
        const std::size_t had = node->Received().size();
        ASSERT_TRUE(DisplaySends(0xDA00, 0x90, data));
        ASSERT_TRUE(NodeHas(had + 1));
        EXPECT_EQ(data, node->Received().back().data);
        // Way 3 is ISO 15765, chosen by the PGN 0xDA00.
        EXPECT_EQ(3, node->Received().back().way);
        if (size == 13) {
            const auto frames = hub->Frames();
            int cf = 0;
            // The upper half of the first byte is the frame type, and 2 is a consecutive frame.
            for (std::size_t i = mark; i < frames.size(); ++i)
                if (frames[i].id == 0x18DA90BB && (frames[i].data[0] >> 4) == 2) {
                    ++cf;
                    EXPECT_EQ(8, frames[i].length);
                }
            EXPECT_EQ(1, cf);
        }
        node->SendMessage(0xDA00, 0xBB, data);
        std::unique_ptr<CanMessage> m = QueuedWithin(0xDA00);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(data, std::vector<std::uint8_t>(m->GetData(), m->GetData() + m->GetLength()));
    }
    // A gap in the sequence numbers drops the message.
    CCanGenericNode::Faults faults;
    faults.isoSkipSequence = 3;
    node->SetFaults(faults);
    node->SendMessage(0xDA00, 0xBB, Pattern(100));
    // The whole message goes, not just the part after the gap, and its slot is free again right
    // away.
    EXPECT_EQ(nullptr, QueuedWithin(0xDA00, 100));
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_NE(std::string::npos, root.logText().find("sequence gap"));

    // A first frame announcing more than 1785 bytes is refused (overflow).
    const std::size_t mark = hub->Frames().size();
    // The first byte's upper half, 1, marks a first frame. The length is the 12 bits after it:
    // 0x6FA is 1786, one more than is taken.
    hub->Send(0, 0x18DABB90, {0x16, 0xFA, 1, 2, 3, 4, 5, 6});
    Step();
    // 0x32 is flow control (3) with status 2, overflow, which tells the sender to give up.
    const int fc = hub->WaitFor([](const CanHubFrame& f) { return f.id == 0x18DA90BB && f.data[0] == 0x32; }, mark, 0);
    EXPECT_GE(fc, 0);
    EXPECT_EQ(0, J1939_TpInUse());
}

// J1939_Send returns only when a broadcast is finished, so it runs on a thread of its own here
// while this one measures how long other work takes.
TEST_F(CanTransport, ABroadcastDoesNotHoldTheStackForOtherSenders)
{
    // On the real clock the broadcast is paced 1 ms a frame: about 260 ms.
    Platform::CanClock::UseReal();
    const std::vector<std::uint8_t> data = Pattern(1785);
    std::atomic<bool> started{false};
    std::thread broadcaster([&] {
        started = true;
        EXPECT_TRUE(J1939_Send(0, 0xFECA, 6, data.data(), 1785));
    });
    while (!started.load())
        std::this_thread::yield();
    // The started flag is set just before the call, so the sleep gives the broadcast time to get
    // going.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // well inside the broadcast
    long long longestUs = 0;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::uint8_t one[8] = {static_cast<std::uint8_t>(i)};
        EXPECT_TRUE(J1939_Send(1, 0xFF10, 6, one, 8));
        manager->PollOnce();
        // The slowest of the 20 rounds counts, because a single long wait is what holding the lock
        // would cause.
        longestUs = std::max<long long>(
            longestUs, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    }
    EXPECT_TRUE(J1939_TpBusy() == false);
    // The broadcaster reads data by reference, so it has to end before this scope does.
    broadcaster.join();
    // 10 ms is far less than the 260 ms of the broadcast, yet leaves room for a busy machine.
    EXPECT_LT(longestUs, 10000) << "a send and a poll waited on the broadcast";
    ASSERT_TRUE(NodeHas(1));
    EXPECT_EQ(data, node->Received().back().data);
}

namespace {

// A sender and broadcaster of J1939-21 transport messages, played by the
// test frame by frame: TP.CM (PGN 0xEC00: RTS 16, CTS 17, end of message
// acknowledgement 19, BAM 32, connection abort 255; the PGN carried in bytes
// 5-7) and TP.DT (PGN 0xEB00: the packet number, then 7 data bytes, the last
// packet filled with 0xFF), priority 7 as the standard gives.
class CTp21Sender
{
public:
    CTp21Sender(CCanHub& hub, std::uint8_t address, std::uint8_t display) : m_hub(hub), m_address(address), m_display(display)
    {
    }

    // The NAME goes out low byte first, at priority 6 to every node. It makes the stack list this
    // sender as a device, whose queue the tests read.
    void Claim(std::uint64_t name)
    {
        std::vector<std::uint8_t> bytes(8);
        for (int i = 0; i < 8; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(name >> (8 * i));
        m_hub.Send(0, Id(0xEE, 255, 6), bytes);
    }
    // The packet count is rounded up: 20 or 21 bytes give 3, 22 give 4. maxPackets limits what one
    // CTS may ask for, and 255 sets no limit.
    void Rts(int pgn, int size, int maxPackets = 255)
    {
        Cm(m_display, {16, Lo(size), Hi(size), static_cast<std::uint8_t>((size + 6) / 7),
                       static_cast<std::uint8_t>(maxPackets)}, pgn);
    }
    void Bam(int pgn, int size) { Cm(255, {32, Lo(size), Hi(size), static_cast<std::uint8_t>((size + 6) / 7), 255}, pgn); }
    // Packet number of data to destination, cut to length bytes in all.
    void Dt(std::uint8_t destination, int number, const std::vector<std::uint8_t>& data, int length = 8)
    {
        std::vector<std::uint8_t> frame(8, 0xFF);
        frame[0] = static_cast<std::uint8_t>(number);
        for (int i = 0; i < 7; ++i) {
            // Packets count from 1. Number 3 of a 20-byte message starts at byte 14 and carries
            // six bytes, and the seventh place keeps its 0xFF.
            const std::size_t at = static_cast<std::size_t>((number - 1) * 7 + i);
            if (at < data.size())
                frame[static_cast<std::size_t>(1 + i)] = data[at];
        }
        // The length includes the number byte, so 5 leaves four bytes of data and 1 leaves just
        // the number.
        frame.resize(static_cast<std::size_t>(length));
        m_hub.Send(0, Id(0xEB, destination, 7), frame);
    }

    // The display's TP.CM frames to this sender from frame index from on.
    std::vector<std::vector<std::uint8_t>> Answers(std::size_t from)
    {
        std::vector<std::vector<std::uint8_t>> answers;
        const auto frames = m_hub.Frames();
        for (std::size_t i = from; i < frames.size(); ++i) {
            const CanHubFrame& f = frames[i];
            if (f.origin == -1 && ((f.id >> 16) & 0xFF) == 0xEC && ((f.id >> 8) & 0xFF) == m_address
                && f.Source() == m_display)
                answers.push_back(Bytes(f));
        }
        return answers;
    }
    // Builds the frame a test expects from the display, for comparing byte by byte.
    static std::vector<std::uint8_t> Cts(int packets, int next, int pgn)
    {
        return {17, static_cast<std::uint8_t>(packets), static_cast<std::uint8_t>(next), 255, 255,
                static_cast<std::uint8_t>(pgn), static_cast<std::uint8_t>(pgn >> 8), static_cast<std::uint8_t>(pgn >> 16)};
    }
    static std::vector<std::uint8_t> EndAck(int size, int pgn)
    {
        return {19, Lo(size), Hi(size), static_cast<std::uint8_t>((size + 6) / 7), 255,
                static_cast<std::uint8_t>(pgn), static_cast<std::uint8_t>(pgn >> 8), static_cast<std::uint8_t>(pgn >> 16)};
    }

private:
    static std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
    static std::uint8_t Hi(int v) { return static_cast<std::uint8_t>(v >> 8); }
    // With priority 7, PF 0xEB, destination 0xBB and source 0x96 the identifier is 0x1CEBBB96.
    std::uint32_t Id(int pf, std::uint8_t ps, int priority) const
    {
        return static_cast<std::uint32_t>(priority) << 26 | static_cast<std::uint32_t>(pf) << 16
            | static_cast<std::uint32_t>(ps) << 8 | m_address;
    }
    // Callers give the first five bytes, and the PGN, low byte first, fills the frame up to 8.
    void Cm(std::uint8_t destination, std::vector<std::uint8_t> bytes, int pgn)
    {
        bytes.push_back(static_cast<std::uint8_t>(pgn));
        bytes.push_back(static_cast<std::uint8_t>(pgn >> 8));
        bytes.push_back(static_cast<std::uint8_t>(pgn >> 16));
        m_hub.Send(0, Id(0xEC, destination, 7), bytes);
    }

    CCanHub& m_hub;
    const std::uint8_t m_address;
    const std::uint8_t m_display;
};

// Adds a second sender at 0x96 whose frames the test places one by one, for cases the generic node
// does not play. The peer answers nothing by itself.
class CanTransport21 : public CanTransport
{
protected:
    void SetUp() override
    {
        CanTransport::SetUp();
        // The display's address is read after the base set-up, when its claim stands.
        peer = std::make_unique<CTp21Sender>(*hub, kPeer, J1939_GetOwnAddress(0));
        peer->Claim(CanTestName(21, 300, 129, 2));
        Step();
        peerDevice = manager->FindDevice(kPeer);
        ASSERT_NE(nullptr, peerDevice);
    }
    // Whole messages of that PGN the display took from the peer.
    std::vector<std::vector<std::uint8_t>> Taken(int pgn)
    {
        while (CanMessage* m = peerDevice->TakeMessage()) {
            std::unique_ptr<CanMessage> owned(m);
            if (owned->GetLength() > 8)
                taken[owned->GetPgn()].emplace_back(owned->GetData(), owned->GetData() + owned->GetLength());
        }
        return taken[pgn];
    }

    static constexpr std::uint8_t kPeer = 0x96;
    std::unique_ptr<CTp21Sender> peer;
    CanRemoteDevice* peerDevice = nullptr;
    std::map<int, std::vector<std::vector<std::uint8_t>>> taken;
};

} // namespace

// A data packet shorter than its bytes need is no data: the display asks
// for it again from that packet (twice at most), never acknowledging a
// message with a hole in it; a short broadcast packet drops the broadcast.
TEST_F(CanTransport21, AShortDataPacketIsAskedForAgainNotTaken)
{
    const std::uint8_t bb = J1939_GetOwnAddress(0);
    // 20 bytes make three packets, the last with six bytes of data. It needs 7 bytes with its
    // number, so a length of 6 is one short.
    struct Case {
        const char* what;
        int size;
        int shortPacket;
        int shortLength; // in all, the number byte included
    } cases[] = {
        {"a middle packet of 4 bytes", 20, 2, 5},
        {"a first packet of one byte", 20, 1, 2},
        {"the last packet one byte short", 20, 3, 6},
        {"a packet of its number only", 70, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The seed differs from case to case, so data left over from an earlier transfer would not
        // match.
        const std::vector<std::uint8_t> data = Pattern(c.size, c.size + c.shortPacket);
        const int packets = (c.size + 6) / 7;
        std::size_t mark = hub->Frames().size();
        peer->Rts(0xEF00, c.size);
        Step();
        ASSERT_EQ(1u, peer->Answers(mark).size());
        EXPECT_EQ(CTp21Sender::Cts(packets, 1, 0xEF00), peer->Answers(mark)[0]);
        mark = hub->Frames().size();
        // The sender goes on after the short packet, as it would not know. The later packets must
        // not complete the message.
        for (int p = 1; p <= packets; ++p)
            peer->Dt(bb, p, data, p == c.shortPacket ? c.shortLength : 8);
        Step();
        ASSERT_EQ(1u, peer->Answers(mark).size()) << "one CTS, no acknowledgement";
        // The new CTS starts at the short packet and covers the rest. For the second packet of
        // three that is 2 packets from number 2, for the seventh of ten it is 4 from number 7.
        EXPECT_EQ(CTp21Sender::Cts(packets - c.shortPacket + 1, c.shortPacket, 0xEF00), peer->Answers(mark)[0]);
        EXPECT_TRUE(Taken(0xEF00).empty());
        mark = hub->Frames().size();
        for (int p = c.shortPacket; p <= packets; ++p)
            peer->Dt(bb, p, data);
        Step();
        ASSERT_EQ(1u, peer->Answers(mark).size());
        EXPECT_EQ(CTp21Sender::EndAck(c.size, 0xEF00), peer->Answers(mark)[0]);
        ASSERT_EQ(1u, Taken(0xEF00).size());
        EXPECT_EQ(data, Taken(0xEF00)[0]);
        taken.clear();
        EXPECT_EQ(0, J1939_TpInUse());
    }
    EXPECT_NE(std::string::npos, root.logText().find("short transport packet"));

    // A last packet that carries what is left and no filling is whole.
    const std::vector<std::uint8_t> data = Pattern(20, 7);
    std::size_t mark = hub->Frames().size();
    peer->Rts(0xEF00, 20);
    Step();
    peer->Dt(bb, 1, data);
    peer->Dt(bb, 2, data);
    // Seven bytes are the number and the six that remain of 20, so nothing is missing although the
    // frame is not full.
    peer->Dt(bb, 3, data, 7);
    Step();
    EXPECT_EQ(CTp21Sender::EndAck(20, 0xEF00), peer->Answers(mark).back());
    ASSERT_EQ(1u, Taken(0xEF00).size());
    EXPECT_EQ(data, Taken(0xEF00)[0]);
    taken.clear();

    // A sender that keeps sending it short is asked twice, then aborted.
    mark = hub->Frames().size();
    peer->Rts(0xEF00, 20);
    Step();
    // Rounds one and two each bring a new CTS, and the third brings the abort. With the CTS that
    // answered the RTS this makes four answers.
    for (int i = 0; i < 3; ++i) {
        peer->Dt(bb, 1, data);
        peer->Dt(bb, 2, data, 4);
        Step();
    }
    const auto answers = peer->Answers(mark);
    ASSERT_EQ(4u, answers.size());
    EXPECT_EQ(CTp21Sender::Cts(2, 2, 0xEF00), answers[1]);
    EXPECT_EQ(CTp21Sender::Cts(2, 2, 0xEF00), answers[2]);
    EXPECT_EQ(255, answers[3][0]);
    EXPECT_EQ(0, J1939_TpInUse());
    EXPECT_TRUE(Taken(0xEF00).empty());

    // A broadcast packet cut short drops the broadcast.
    peer->Bam(0xFECA, 20);
    Step();
    // Packet 3 arrives whole after the short one and still must not finish the broadcast.
    peer->Dt(255, 1, data);
    peer->Dt(255, 2, data, 6);
    peer->Dt(255, 3, data);
    Step(800);
    EXPECT_TRUE(Taken(0xFECA).empty());
    EXPECT_EQ(0, J1939_TpInUse());
}

// J1939-21 lets a node run a broadcast and a connection-mode transfer at
// once: their packets, both numbered from 1, are told apart by their
// destination and each message arrives whole.
TEST_F(CanTransport21, ABroadcastAndAConnectionFromOneNodeStayApart)
{
    const std::uint8_t bb = J1939_GetOwnAddress(0);
    // 70 bytes are ten packets and 45 bytes are seven, so the numbers 1 to 7 appear in both
    // transfers.
    const std::vector<std::uint8_t> connection = Pattern(70, 1), broadcast = Pattern(45, 2);
    // Both messages' packets in turn, numbered alike; a step after each pair
    // or only after all.
    const auto SendBoth = [&](bool stepEach) {
        for (int p = 1; p <= 10; ++p) {
            peer->Dt(bb, p, connection);
            if (p <= 7)
                peer->Dt(255, p, broadcast);
            // Without a step after each pair all 17 packets are waiting when the stack next runs.
            if (stepEach)
                Step();
        }
        Step();
    };
    const auto ExpectBothTaken = [&] {
        ASSERT_EQ(1u, Taken(0xEF00).size());
        EXPECT_EQ(connection, Taken(0xEF00)[0]);
        ASSERT_EQ(1u, Taken(0xFECA).size());
        EXPECT_EQ(broadcast, Taken(0xFECA)[0]);
    };
    // Whichever transfer was opened first must not matter when a packet is matched to its
    // transfer.
    for (bool broadcastFirst : {true, false}) {
        SCOPED_TRACE(broadcastFirst ? "BAM first" : "RTS first");
        const std::size_t mark = hub->Frames().size();
        if (broadcastFirst)
            peer->Bam(0xFECA, 45);
        peer->Rts(0xEF00, 70);
        if (!broadcastFirst)
            peer->Bam(0xFECA, 45);
        Step();
        // The BAM draws no answer, so the CTS is the only one.
        ASSERT_EQ(1u, peer->Answers(mark).size());
        EXPECT_EQ(CTp21Sender::Cts(10, 1, 0xEF00), peer->Answers(mark)[0]);
        // The two transfers take a slot each, although they come from the same node.
        EXPECT_EQ(2, J1939_TpInUse());
        SendBoth(true);
        const auto answers = peer->Answers(mark);
        ASSERT_EQ(2u, answers.size());
        EXPECT_EQ(CTp21Sender::EndAck(70, 0xEF00), answers[1]);
        ExpectBothTaken();
        EXPECT_EQ(0, J1939_TpInUse());
        taken.clear();
    }

    // A second BAM replaces the first; a second RTS while the first runs is
    // refused, and the first goes on.
    std::size_t mark = hub->Frames().size();
    peer->Rts(0xEF00, 70);
    peer->Bam(0xFECA, 45);
    Step();
    // This packet belongs to the first BAM and has other data (seed 9). If the second BAM kept it,
    // the broadcast would not match at the end.
    peer->Dt(255, 1, Pattern(45, 9));
    peer->Bam(0xFECA, 45);
    peer->Rts(0xEF00, 30);
    Step();
    const auto answers = peer->Answers(mark);
    // The first answer is the CTS for the 70-byte message and the second the abort for the 30-byte
    // one.
    ASSERT_EQ(2u, answers.size());
    EXPECT_EQ(255, answers[1][0]);
    EXPECT_EQ(2, J1939_TpInUse());
    SendBoth(false);
    // The connection's data arriving whole shows that the refused RTS did not disturb the transfer
    // under way.
    ExpectBothTaken();
}
