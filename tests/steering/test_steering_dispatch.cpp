// The routing of controller packets by sub-id and page: which handler a
// packet reaches, which log line a packet nobody reads leaves, and that
// parameter replies arrive the same way on both of their sub-ids.

#include "SteeringTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace SteeringTest;

namespace {

// Feeds hand-built controller packets to CWiredManager::ProcessPacket and checks what each one
// leaves behind: text added to the log, packets sent in answer, published messages and the
// manager's own state. Start makes a new manager for every test and table row, so queued requests
// and link state do not carry over. LogOf cuts out the log text one packet caused. The bodies
// begin with sub-id, page and command, and most tests walk a table that varies those bytes while
// the checks stay the same.
class DispatchFixture : public SteeringManagerFixture
{
protected:
    // Drops the previous manager before making the next, so a reference from an earlier Start must
    // not be used after a new call. The controller is set silent first, so that this already holds
    // while the manager is being made.
    CWiredManager& Start(int purpose = 1)
    {
        m_manager.reset();
        m_controller.silent = true;
        return Make(purpose);
    }
    // What the log gained while the packet went through the manager.
    std::string LogOf(CWiredManager& m, const Bytes& packet)
    {
        // Only the length is kept, which relies on the log growing at its end. If nothing was
        // added the result is empty, and the size check also keeps substr from throwing should the
        // log have become shorter.
        const std::size_t before = Log().size();
        m.ProcessPacket(packet);
        const std::string log = Log();
        return log.size() > before ? log.substr(before) : std::string();
    }
};

struct SRouteCase
{
    Bytes body;            // sub-id, page, command, data
    // Handed to Start. In the table 1 goes with the lines that name Vehicle and 4 with those that
    // name Implement.
    int purpose;
    const char* logged;    // a line the packet leaves; null: none of the routing's lines
};

TEST_F(DispatchFixture, PacketsNobodyReadsLeaveTheirLineAndNothingElse)
{
    // The rows show at which level a packet drops out. Under sub-id 0x40, page 0x14 is known and
    // so command 0x02 is reported, while page 0x15 is itself reported. The last row sends file
    // data although no transfer was started on this manager.
    const SRouteCase cases[] = {
        {{0x40, 0x14, 0x02, 'a'}, 1, "Unknown or unexpected BF PARAM packet Command-ID 0x02"},
        {{0x40, 0x15, 0x00, 'a'}, 1, "Unknown or unexpected SUB_ID_CONFIG packet Page-ID 0x15"},
        {{0x42, 0x01, 0x00}, 1, "CSteerlineManager::processKOLPPacket(unknown 0x42 Vehicle"},
        {{0x44, 0x01, 0x00}, 4, "CSteerlineManager::processKOLPPacket(unknown 0x44 Implement"},
        {{0x45, 0x01, 0x00}, 1, "CSteerlineManager::processKOLPPacket(unknown 0x45 Vehicle"},
        {{0x49, 0x01, 0x00}, 4, "CSteerlineManager::processKOLPPacket(unknown 0x49 Implement"},
        {{0x4B, 0x01, 0x00}, 1, "CSteerlineManager::processKOLPPacket(unknown 0x4B Vehicle"},
        {{0x46, 0x00, 0x00}, 1, "CSteerlineManager::processKOLPPacket(SUB_ID_BOOT_MONITOR)"},
        {{0x48, 0x00, 0x00}, 1, "CSteerlineManager::processKOLPPacket(SUB_ID_NT)"},
        {{0x47, 0x06, 0x01}, 1, "Unknown or unexpected Sub ID Debug Packet Page-ID 0x06 Command ID 0x01 "},
        {{0x4A, 0x09, 0x03}, 1, "Unknown or unexpected Sub ID Calibration Packet Page-ID 0x09 Command ID 0x03 "},
        {{0x4A, 0x0D, 0x00}, 1, "Unknown or unexpected Sub ID Calibration Packet Page-ID 0x0D Command ID 0x00 "},
        {{0x4C, 0x19, 0x05}, 1, "PAGE_ID_USER_FIELD PACKET COMMAND ID 0x05"},
        {{0x4C, 0x14, 0x07, 'a'}, 1, "Unknown or unexpected BF PARAM packet Command-ID 0x07"},
        {{0x41, 0x05, 0x03, 0x00, 0x00, 0x01}, 1, "Steerline configuration file transfer, file not available"},
    };
    for (const SRouteCase& c : cases) {
        SCOPED_TRACE(c.logged);
        CWiredManager& m = Start(c.purpose);
        const std::string log = LogOf(m, ControllerPacket(0xBF, c.body));
        // A substring search, so stamps and whatever follows the quoted part may vary.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_TRUE(m_controller.Sent().empty()) << "nothing is answered";
    }
}

TEST_F(DispatchFixture, TrainingAndIgnoredSubIdsLeaveNoLine)
{
    // The casts make the list's elements bytes. With plain int the loop variable could not stand
    // in the braces of a byte list below, since that would be a narrowing conversion.
    for (std::uint8_t sub : {std::uint8_t(0x43), std::uint8_t(0x4D)}) {
        CWiredManager& m = Start();
        const std::string log = LogOf(m, ControllerPacket(0xBF, {sub, 0x06, 0x01, 0x00}));
        EXPECT_EQ(log.find("processKOLPPacket"), std::string::npos) << log;
        EXPECT_EQ(log.find("Unknown or unexpected"), std::string::npos) << log;
        EXPECT_EQ(log.find("not handled"), std::string::npos) << log;
    }
}

// Counts matches that do not overlap, because the search resumes behind each hit: "aa" is found
// twice in "aaaa". The searched text must not be empty, or the search would find the same position
// for ever.
std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST_F(DispatchFixture, PacketsNobodyReadsAreLoggedOncePerKindHoweverOftenTheyCome)
{
    // One manager serves the whole test on purpose: a line is held back only because the same
    // manager has met that kind before.
    CWiredManager& m = Start();
    // A controller relays its receiver's output every second: the GNSS
    // sentences are read, other talkers' are not.
    auto relay = [](const std::string& sentence) {
        Bytes body{0x1A, 0x01, 0x00};
        body.insert(body.end(), sentence.begin(), sentence.end());
        return ControllerPacket(0xBF, body);
    };
    std::string log;
    for (int second = 0; second < 5; ++second) {
        log += LogOf(m, relay("$BDGSV,1,1,03,13,19,043,17,27,38,127,33,37,36,091,24,0*49\r\n"));
        log += LogOf(m, relay("$GNGGA,055234.200,4739.71890,N,12219.58362,W,1,14,0.9,76.5,M,-21.6,M,,*4A\r\n"));
        log += LogOf(m, relay("$PQTMVER,1*2A\r\n"));
        log += LogOf(m, ControllerPacket(0xBF, {0x42, 0x01, 0x00}));
        log += LogOf(m, ControllerPacket(0xBF, {0x45, 0x01, 0x00}));
    }
    EXPECT_EQ(Occurrences(log, "relayed sentence \"BDGSV\""), 1u) << log;
    EXPECT_EQ(Occurrences(log, "relayed sentence \"PQTMV\""), 1u) << log;
    // Two in total, one for BDGSV and one for PQTMV, which leaves none for GNGGA.
    EXPECT_EQ(Occurrences(log, "relayed sentence"), 2u) << "the GNSS sentence is read, not reported";
    // The satellite count is the field after the fix quality in the GGA sentence: "...,W,1,14,0.9"
    // gives 14.
    EXPECT_EQ(m.RelayedSatellites(), 14);
    EXPECT_EQ(Occurrences(log, "processKOLPPacket(unknown 0x42 Vehicle"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "processKOLPPacket(unknown 0x45 Vehicle"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "unknown 0x1A"), 0u) << log;
    EXPECT_TRUE(m_controller.Sent().empty()) << "nothing is answered";

    // Many kinds: a bounded few are told, none of them twice.
    std::string many;
    // The names run from Q100X to Q139X, each five characters long like the names quoted in the
    // log lines above, so all 40 kinds stay distinct. 80 packets may leave at most 16 lines.
    for (int k = 0; k < 40; ++k)
        for (int again = 0; again < 2; ++again)
            many += LogOf(m, relay("$Q" + std::to_string(100 + k) + "X,1*00\r\n"));
    EXPECT_GT(Occurrences(many, "relayed sentence"), 0u);
    EXPECT_LE(Occurrences(many, "relayed sentence"), 16u);
    // A relay packet cut short after its '$' is no sentence and no crash.
    EXPECT_NO_FATAL_FAILURE(LogOf(m, ControllerPacket(0xBF, {0x1A, 0x01, 0x00, '$'})));
}

struct STAPRouteCase
{
    std::uint8_t sub;
    std::uint8_t command;
    // When true, the reply's number lands in the caller's variable and the request leaves the
    // queue. When false, the variable stays 0 and the request goes on waiting.
    bool stored;
    bool extraLine; // "BF PARAM PACKET COMMAND ID"
};

TEST_F(DispatchFixture, ParameterRepliesReachTheQueueOnBothSubIdsForCommandsZeroAndOne)
{
    // Both sub-ids store for the same commands. They differ only in the extra line, which 0x4C
    // leaves even for command 0x02, where nothing is stored.
    const STAPRouteCase cases[] = {
        {0x40, 0x00, true, false}, {0x40, 0x01, true, false}, {0x40, 0x02, false, false},
        {0x4C, 0x00, true, true},  {0x4C, 0x01, true, true},  {0x4C, 0x02, false, true},
    };
    for (const STAPRouteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub " << int(c.sub) << " command " << int(c.command));
        CWiredManager& m = Start();
        // The reply is written through this address during ProcessPacket, so the variable has to
        // be alive by then.
        std::uint32_t value = 0;
        m.QueueGet("abc", &value, true);
        ASSERT_EQ(m.QueuedRequestCount(), 1u);
        const std::string text = "abc: 4711";
        Bytes body{c.sub, 0x14, c.command};
        body.insert(body.end(), text.begin(), text.end());
        const std::string log = LogOf(m, ControllerPacket(0xBF, body));
        EXPECT_EQ(value, c.stored ? 4711u : 0u);
        EXPECT_EQ(m.QueuedRequestCount(), c.stored ? 0u : 1u);
        // The fixed "0x0" fits only one-digit commands, as used here: 2 gives "0x02".
        const std::string extra = "BF PARAM PACKET COMMAND ID 0x0" + std::to_string(c.command);
        EXPECT_EQ(log.find(extra) != std::string::npos, c.extraLine) << log;
    }
}

TEST_F(DispatchFixture, AHeartbeatReportOnTheFieldComputerPageBringsTheLinkUp)
{
    CWiredManager& m = Start();
    EXPECT_FALSE(m.IsLinkUp());
    // A report on another page of the same sub-id does not.
    m.ProcessPacket(ControllerPacket(0xBF, {0x4C, 0x02, 0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x04}));
    EXPECT_FALSE(m.IsLinkUp());
    m.ProcessPacket(ControllerPacket(0xBF, {0x4C, 0x01, 0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x04}));
    EXPECT_TRUE(m.IsLinkUp());
    EXPECT_TRUE(m.IsControllerHeard());
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkUp, 1, 1));
}

TEST_F(DispatchFixture, ConfigurationFilePacketsReachTheTransfer)
{
    CWiredManager& m = Start();
    m.cardReady = true;
    const std::string dir = m_root.path("/mnt/cardext/Tillnav/");
    QDir().mkpath(QString::fromStdString(dir));
    const QString path = QString::fromStdString(dir) + "routed.cfg";
    // Has to come before the packets. Without a transfer under way, data ends in the "file not
    // available" line of the first table.
    ASSERT_TRUE(m.InitiateSteerlineConfigFileTransfer(5, path, true, false));
    // Download start of 3 bytes, then the data part: the routing hands both on.
    m.ProcessPacket(ControllerPacket(0xBF, {0x41, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}));
    EXPECT_TRUE(m.IsConfigTransferActive());
    m.ProcessPacket(ControllerPacket(0xBF, {0x41, 0x05, 0x03, 0x00, 0xFF, 0xFF, 'a', 'b', 'c'}));
    // Three bytes were announced and "abc" brings all three, so this one part ends the transfer.
    EXPECT_FALSE(m.IsConfigTransferActive());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("abc"));
}

struct SReachCase
{
    const char* name;
    Bytes body;
    int type;
    int id;
};

TEST_F(DispatchFixture, ControllerPacketsReachTheDecodersThatPublishThem)
{
    const SReachCase cases[] = {
        {"steering angle", {0x4A, 0x0B, 0x00, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}, kSteeringInfoMessage, 24},
        {"steering angle response", {0x4A, 0x0B, 0x01, 0x01}, kSteeringInfoMessage, 25},
        {"heartbeat", {0x4C, 0x01, 0x01, 0x1A, 0x02, 0x0A, 0x02, 0, 0, 0, 4, 0, 0}, kSteeringNoticeMessage,
         eSX_StatusInfoChanged},
        {"control state", {0x4C, 0x01, 0x0B, 0x00}, kSteeringNoticeMessage, eSX_EngageAck},
    };
    for (const SReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages recorded for the previous row would otherwise still be there and could satisfy
        // this row's check.
        m_recorder->Clear();
        CWiredManager& m = Start();
        m.ProcessPacket(ControllerPacket(0xBF, c.body));
        EXPECT_TRUE(Published(c.type, c.id, 1, 1));
    }
}

TEST_F(DispatchFixture, AControlStateFailureBecomesAUIMessage)
{
    CWiredManager& m = Start();
    m.ProcessPacket(ControllerPacket(0xBF, {0x4C, 0x01, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x05}));
    EXPECT_EQ(m.UIMessageTracker().m_nNumber, 5);
    bool asked = false;
    // Gathers over everything sent, so other packets may come before or after the request. The
    // size is tested ahead of the index, which keeps short packets from being read past their end.
    for (const SSentPacket& p : m_controller.Sent())
        asked |= p.sub() == 0x47 && p.page() == 0x05 && p.command() == 0x0B && p.bytes.size() > 6 && p.bytes[6] == 5;
    EXPECT_TRUE(asked) << "the controller is asked for the message's details";
    // The failure does not replace the acknowledgement: the notice is published just as for the
    // short control state body in the table above.
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_EngageAck, 1, 1));
}

} // namespace
