// The node table and the proprietary commands: an unknown sender is asked
// for its identification, the identification (a broadcast) fills the
// table, the identified node's commands become events, and the display's
// own commands and identification go out byte for byte.

#include "J1939Bench.h"
#include "libs/j1939/J1939Nodes.h"

#include <string>

namespace {

constexpr std::uint8_t kNode = 0x90;
// The NAME field lists its bytes from the least significant up, so it is read back as
// 0x0807060504030201.
const char kText[] = "QRMID,12,34;VER,1.02,03/04/08;COM,J1939,TPCAN(+);NAME,0102030405060708;";

class J1939Nodes : public J1939Bench
{
protected:
    void SetUp() override
    {
        J1939Bench::SetUp();
        StartClaimed(0);
    }
    // The node's identification as a broadcast: field count 1, the text, "*".
    void NodeIdentifies(const std::string& text)
    {
        // kText has 71 characters, so the payload is 73 bytes in 11 packets, the last with three
        // bytes and four of filling. The size is sent in one byte with 0 above it, so a payload
        // has to stay below 256 bytes.
        const std::string payload = std::string(1, '\x01') + text + "*";
        const int size = static_cast<int>(payload.size());
        const int packets = (size + 6) / 7;
        devices[0].Queue(Id(7, 0xEC, 0xFF, kNode), {32, static_cast<std::uint8_t>(size), 0,
                                                    static_cast<std::uint8_t>(packets), 255, 0xDA, 0xFE, 0x00});
        for (int p = 1; p <= packets; ++p) {
            // Starting from 0xFF leaves the unused end of the last packet filled, as the inner
            // loop stops at the end of the payload.
            Bytes dt(8, 0xFF);
            dt[0] = static_cast<std::uint8_t>(p);
            for (int i = 0; i < 7 && (p - 1) * 7 + i < size; ++i)
                dt[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(payload[static_cast<std::size_t>((p - 1) * 7 + i)]);
            devices[0].Queue(Id(7, 0xEB, 0xFF, kNode), dt);
        }
        Step(0, 1);
    }
};

} // namespace

TEST_F(J1939Nodes, AnUnknownSenderIsAskedAndAnIdentifiedOnesCommandsBecomeEvents)
{
    // The PGN 0xFECA stands here high byte first, 0x00, 0xFE, 0xCA, the reverse of the order in
    // the request and transport frames.
    const Bytes command = {2, 0x00, 0xFE, 0xCA, 0x11, 0x22, 0xFF, 0};
    devices[0].Queue(Id(6, 0xEF, kDisplay, kNode), command);
    Step(0, 1);
    auto frames = devices[0].Take();
    ASSERT_EQ(1u, frames.size());
    // The request goes to the sender alone: PF 0xEA with 0x90 as destination, naming PGN 0xFEDA
    // low byte first. The command that caused it is not kept, which is why it is queued again
    // further down.
    EXPECT_EQ(0x18EA90BBu, frames[0].id);
    EXPECT_EQ((Bytes{0xDA, 0xFE, 0x00}), frames[0].data);
    EXPECT_TRUE(EventsOf(eJ1939Proprietary2).empty());

    NodeIdentifies(kText);
    const std::vector<SeenEvent> ids = EventsOf(eJ1939SoftwareId);
    ASSERT_EQ(1u, ids.size());
    // The value is the field count from the first byte. The data still holds that byte and the
    // closing "*", so a reader of the event has to strip both.
    EXPECT_EQ(1, ids[0].value);
    EXPECT_EQ(std::string(1, '\x01') + kText + "*", std::string(ids[0].data.begin(), ids[0].data.end()));
    // 2 stands for an identified node; the lookup gives 0 once the entry is gone.
    EXPECT_EQ(2, J1939_LookupNode(0, kNode));
    std::uint64_t name = 0;
    int first = 0, second = 0;
    ASSERT_TRUE(J1939_NodeInfo(0, kNode, &name, &first, &second));
    EXPECT_EQ(0x0807060504030201ull, name);
    EXPECT_EQ(12, first);
    EXPECT_EQ(34, second);
    // A known node is not asked again, and a broadcast gets no acknowledgement.
    EXPECT_TRUE(devices[0].Take().empty());

    devices[0].Queue(Id(6, 0xEF, kDisplay, kNode), command);
    Step(0, 1);
    ASSERT_EQ(1u, EventsOf(eJ1939Proprietary2).size());
    const SeenEvent e = EventsOf(eJ1939Proprietary2)[0];
    EXPECT_EQ(0xFECA, e.value);
    EXPECT_EQ(0, e.status) << "no answer asked for";
    // The data is bytes 1 to 6 of the frame, without the leading 2 and the last byte. The three
    // PGN bytes are therefore still in front of the node's own data.
    EXPECT_EQ((Bytes{0x00, 0xFE, 0xCA, 0x11, 0x22, 0xFF}), e.data);
    EXPECT_TRUE(devices[0].Take().empty());

    // A claim of the node's address with another NAME drops the entry.
    devices[0].Queue(Id(6, 0xEE, 0xFF, kNode), NameBytes(TestName(1, 2, 3)));
    Step(0, 1);
    EXPECT_EQ(0, J1939_LookupNode(0, kNode));
}

TEST_F(J1939Nodes, TheDisplaysCommandsAndIdentificationGoOutAsLaidDown)
{
    const std::uint8_t three[3] = {0x11, 0x22, 0x33};
    ASSERT_TRUE(J1939_SendProprietary2(0, 0xFECA, three, kNode, true));
    const std::uint8_t two[2] = {0x44, 0x55};
    // A destination of -1 sends to everyone on PGN 0xFF86, a node address sends on 0xEF00 to that
    // node. The eight data bytes are the same either way.
    ASSERT_TRUE(J1939_SendProprietary8(0, 7, two, 2, -1));
    ASSERT_TRUE(J1939_SendProprietary8(0, 7, two, 2, kNode));
    ASSERT_TRUE(J1939_SendProprietary11(0, two, kNode, false));
    const auto frames = devices[0].Take();
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ(0x18EF90BBu, frames[0].id);
    // Asking for an answer makes the first byte 3; the command received above, with status 0,
    // began with 2.
    EXPECT_EQ((Bytes{3, 0x00, 0xFE, 0xCA, 0x11, 0x22, 0x33, 0}), frames[0].data);
    EXPECT_EQ(0x18FF86BBu, frames[1].id);
    EXPECT_EQ((Bytes{8, 2, 0, 7, 0x44, 0x55, 0xFF, 0xFF}), frames[1].data);
    EXPECT_EQ(0x18EF90BBu, frames[2].id);
    EXPECT_EQ(frames[1].data, frames[2].data);
    EXPECT_EQ(0x18EF90BBu, frames[3].id);
    // The unused bytes are 0 here, while the command that starts with 8 fills them with 0xFF.
    EXPECT_EQ((Bytes{11, 1, 0x44, 0x55, 0, 0, 0, 0}), frames[3].data);

    // The identification: a broadcast of the field count, the text and "*".
    J1939IdInfo info;
    info.first = 5;
    info.flags = 2;
    info.plusFlags = 2;
    // The expected text comes from the same builder and the bus's own NAME, so this checks how the
    // text is sent. Its wording is checked against a fixed string in test_j1939_helpers.
    const std::string text = J1939_BuildIdText(J1939_GetName(0), info);
    ASSERT_TRUE(J1939_SendIdText(0, info));
    const auto id = devices[0].Take();
    const std::string payload = std::string(1, '\x01') + text + "*";
    const int packets = static_cast<int>((payload.size() + 6) / 7);
    ASSERT_EQ(static_cast<std::size_t>(1 + packets), id.size());
    EXPECT_EQ(0x18ECFFBBu, id[0].id);
    EXPECT_EQ((Bytes{32, static_cast<std::uint8_t>(payload.size()), 0, static_cast<std::uint8_t>(packets), 255, 0xDA,
                     0xFE, 0x00}),
              id[0].data);
    std::string sent;
    for (int p = 1; p <= packets; ++p)
        sent.append(id[static_cast<std::size_t>(p)].data.begin() + 1, id[static_cast<std::size_t>(p)].data.end());
    EXPECT_EQ(payload, sent.substr(0, payload.size()));
    EXPECT_EQ(std::string(sent.size() - payload.size(), '\xFF'), sent.substr(payload.size()));
    // Over 200 characters the text is not sent.
    EXPECT_FALSE(J1939_SendSoftwareId(0, 1, std::string(201, 'x')));
    EXPECT_TRUE(devices[0].Take().empty());
}
