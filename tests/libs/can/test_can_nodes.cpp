// Identification texts, the node table, the proprietary commands and the
// loopback test between the two buses.

#include "CanTestBench.h"
#include "libs/j1939/J1939Nodes.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

const char kText[] = "QRMID,12,34;VER,1.02,03/04/08;COM,J1939,TPCAN(+);NAME,0102030405060708;";

std::string Payload(const std::string& text)
{
    return std::string(1, '\x01') + text + "*";
}

class EventLog : public ICanPortListener
{
public:
    void OnDeviceAdded(CanRemoteDevice*) override {}
    void OnStackEvent(const J1939Event& e) override
    {
        if (e.kind < 2 || e.kind > 5)
            return;
        std::lock_guard<std::mutex> guard(lock);
        events.push_back({e.kind, e.status, e.value, e.value2,
                          std::vector<std::uint8_t>(e.message.data, e.message.data + e.message.length)});
    }
    struct Seen {
        int kind, status, value, value2;
        std::vector<std::uint8_t> data;
    };
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Seen> out;
        out.swap(events);
        return out;
    }
    std::mutex lock;
    std::vector<Seen> events;
};

int RequestsFor(CCanHub& hub, std::size_t from, std::uint8_t destination)
{
    int n = 0;
    const auto frames = hub.Frames();
    for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].origin == -1 && frames[i].Pgn() == 0xEA00 && frames[i].Destination() == destination
            && frames[i].data[0] == 0xDA && frames[i].data[1] == 0xFE)
            ++n;
    return n;
}

} // namespace

TEST_F(CanBench, AnIdentifiedNodesCommandsBecomeEvents)
{
    CCanIdentifyingNode node(*hub, 0, CanTestName(9, 400, 128), 0x90, Payload(kText));
    EventLog events;
    manager->GetPort(0)->AddListener(&events);
    ClaimBoth();
    node.Claim();
    Step();

    // An unknown sender's command is not acted on; it is asked who it is.
    const std::size_t mark = hub->Frames().size();
    node.SendMessage(0xEF00, 0xBB, {11, 1, 0x22, 0x33, 0, 0, 0, 0});
    ASSERT_TRUE(StepUntil([] { return J1939_LookupNode(0, 0x90) == 2; }, 200));
    EXPECT_EQ(1, RequestsFor(*hub, mark, 0x90));
    EXPECT_EQ(1, node.IdentificationsSent());
    EXPECT_TRUE(events.Take().empty());
    std::uint64_t name = 0;
    int first = 0, second = 0;
    ASSERT_TRUE(J1939_NodeInfo(0, 0x90, &name, &first, &second));
    EXPECT_EQ(0x0807060504030201ull, name);
    EXPECT_EQ(12, first);
    EXPECT_EQ(34, second);
    std::uint8_t addresses[kJ1939NodeCount];
    int kinds[kJ1939NodeCount];
    ASSERT_EQ(1, J1939_ListNodes(0, addresses, kinds));
    EXPECT_EQ(0x90, addresses[0]);
    EXPECT_EQ(2, kinds[0]);
    // The identification reaches the node's queue once, as sent.
    CanRemoteDevice* device = manager->FindDevice(0x90);
    ASSERT_NE(nullptr, device);
    int identifications = 0;
    while (CanMessage* m = device->TakeMessage()) {
        if (m->GetPgn() == 0xFEDA) {
            ++identifications;
            EXPECT_EQ(Payload(kText), std::string(reinterpret_cast<const char*>(m->GetData()), m->GetLength()));
        }
        delete m;
    }
    EXPECT_EQ(1, identifications);

    struct Case {
        std::vector<std::uint8_t> data;
        int pgn;
        int kind; // -1: no event
        int status;
    } cases[] = {
        {{2, 0, 0xFE, 0xCA, 1, 2, 3, 0}, 0xEF00, 2, 1},
        {{2, 0, 0xFE, 0xCA, 1, 2, 0xFF, 0}, 0xEF00, 2, 0},
        {{3, 0, 0xFE, 0xCA, 1, 2, 3, 0}, 0xEF00, 2, 2},
        {{4, 1, 0x34, 0x12, 2, 9, 9, 9}, 0xEF00, 3, 0},
        {{4, 2, 0x34, 0x12, 2, 9, 9, 9}, 0xEF00, -1, 0},
        {{4, 1, 0x34, 0x12, 3, 9, 9, 9}, 0xEF00, -1, 0},
        {{8, 3, 0, 7, 1, 2, 3, 0xFF}, 0xEF00, 4, 0},
        {{8, 3, 0, 7, 1, 2, 3, 0xFF}, 0xFF86, 4, 2},
        {{11, 1, 0x22, 0x33, 0, 0, 0, 0}, 0xEF00, 5, 1},
        {{11, 0, 0x22, 0x33, 0, 0, 0, 0}, 0xEF00, 5, 2},
        {{12, 0, 0, 0, 0, 0, 0, 0}, 0xEF00, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data[0]);
        node.SendMessage(c.pgn, c.pgn == 0xFF86 ? 255 : 0xBB, c.data);
        Step();
        const auto seen = events.Take();
        if (c.kind < 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(c.kind, seen[0].kind);
        EXPECT_EQ(c.status, seen[0].status);
        if (c.kind == 2) {
            EXPECT_EQ(0xFECA, seen[0].value);
            EXPECT_EQ(std::vector<std::uint8_t>(c.data.begin() + 1, c.data.begin() + 7), seen[0].data);
        } else if (c.kind == 3) {
            EXPECT_EQ(0x1234, seen[0].value);
            EXPECT_EQ(2, seen[0].value2);
        } else if (c.kind == 4) {
            EXPECT_EQ(3, seen[0].value);
            EXPECT_EQ(7, seen[0].value2);
            EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), seen[0].data);
        } else if (c.kind == 5) {
            EXPECT_EQ((std::vector<std::uint8_t>{0x22, 0x33}), seen[0].data);
        }
    }
    // Each command is queued once for the node, with its bytes.
    EXPECT_EQ(std::size(cases), device->QueuedCount());

    // Another NAME claiming the address drops the entry.
    CCanGenericNode usurper(*hub, 0, CanTestName(1, 1, 1), 0x90);
    usurper.Claim();
    Step();
    EXPECT_EQ(0, J1939_LookupNode(0, 0x90));
    manager->GetPort(0)->RemoveListener(&events);
}

TEST_F(CanBench, WithoutThePlusMarkANodeStaysPlain)
{
    std::string text = kText;
    text.replace(text.find("TPCAN(+)"), 8, "TPCAN");
    CCanIdentifyingNode node(*hub, 0, CanTestName(9, 400, 128), 0x90, Payload(text));
    EventLog events;
    manager->GetPort(0)->AddListener(&events);
    ClaimBoth();
    node.Claim();
    node.SendMessage(0xEF00, 0xBB, {11, 1, 0x22, 0x33, 0, 0, 0, 0});
    ASSERT_TRUE(StepUntil([] { return J1939_LookupNode(0, 0x90) == 1 && J1939_NodeInfo(0, 0x90, nullptr, nullptr, nullptr); }, 200));
    Step();
    node.SendMessage(0xEF00, 0xBB, {11, 1, 0x22, 0x33, 0, 0, 0, 0});
    Step();
    EXPECT_TRUE(events.Take().empty());
    EXPECT_EQ(1, J1939_LookupNode(0, 0x90));
    manager->GetPort(0)->RemoveListener(&events);
}

TEST_F(CanBench, AFullNodeTableAsksEachUnknownSenderOnlyNowAndThen)
{
    ClaimBoth();
    for (int i = 0; i < kJ1939NodeCount; ++i)
        hub->Send(0, 0x18EFBB00u | static_cast<std::uint32_t>(0x40 + i), {8, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF});
    Step();
    EXPECT_EQ(kJ1939NodeCount, J1939_ListNodes(0, nullptr, nullptr));
    const std::size_t mark = hub->Frames().size();
    for (int i = 0; i < 30; ++i) {
        hub->Send(0, 0x18EFBB77, {8, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF});
        Step(100);
    }
    EXPECT_EQ(1, RequestsFor(*hub, mark, 0x77)) << "one request in 3 s";
    Step(2100);
    hub->Send(0, 0x18EFBB77, {8, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF});
    Step();
    EXPECT_EQ(2, RequestsFor(*hub, mark, 0x77));
    EXPECT_EQ(kJ1939NodeCount, J1939_ListNodes(0, nullptr, nullptr));
}

TEST_F(CanBench, TheLoopbackTestCrossesTheBridge)
{
    hub->SetBridge(true);
    ClaimBoth();
    EXPECT_FALSE(J1939_LoopbackTest(false));
    EXPECT_EQ(2, J1939_LoopbackState());
    EXPECT_FALSE(J1939_LoopbackTest(true));
    bool passed = false;
    StepUntil([&] { return passed = J1939_LoopbackTest(false); }, 500);
    EXPECT_TRUE(passed);
    EXPECT_EQ(1, J1939_LoopbackState());
    EXPECT_FALSE(J1939_LoopbackTest(false)) << "the text is used up";
    // The bridge copies both ways and logs what it passed.
    bool sawBus1 = false;
    for (const std::string& line : hub->CandumpLines())
        if (line.find(" can1 18ECBCBB#10") != std::string::npos)
            sawBus1 = true;
    EXPECT_TRUE(sawBus1);
}

TEST_F(CanBench, TimeAndDateAreSentDayTimesFour)
{
    ClaimBoth();
    ASSERT_TRUE(J1939_SendTimeDate(0, 2024, 5, 17, 13, 45, 30));
    const int at = hub->WaitFor([](const CanHubFrame& f) { return f.id == 0x18FEE6BB; });
    ASSERT_GE(at, 0);
    const CanHubFrame f = hub->Frames()[at];
    EXPECT_EQ((std::vector<std::uint8_t>{120, 45, 13, 5, 68, 39, 0xFF, 0xFF}),
              std::vector<std::uint8_t>(f.data, f.data + f.length));
}

TEST_F(CanBench, ARefusedSendIsLoggedOncePerSpellAndItsCountWhenASendIsTakenAgain)
{
    // Before the bus has its address every send is refused.
    CanPort* port = manager->GetPort(0);
    CanMessage message(3);
    const std::uint8_t data[3] = {1, 2, 3};
    message.SetData(data);
    message.SetPgn(0xFF10);
    message.SetPriority(6);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(port->Send(message));
    port->RequestAddressClaims();
    const auto count = [&](const char* text) {
        const std::string log = root.logText();
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(1, count("Error sending dv can message!"));
    ClaimBoth();
    EXPECT_TRUE(port->Send(message));
    EXPECT_EQ(1, count("CAN0: sending again after 21 CAN messages could not be sent"));
    EXPECT_TRUE(port->Send(message));
    EXPECT_EQ(1, count("could not be sent")) << "a send within no spell logs nothing";
    // The other bus keeps its own spell.
    CanPort* other = manager->GetPort(1);
    EXPECT_TRUE(other->Send(message));
    EXPECT_EQ(1, count("Error sending dv can message!"));
}
