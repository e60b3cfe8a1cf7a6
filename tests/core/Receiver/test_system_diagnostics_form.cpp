// The system diagnostics form against the running system: P4 and P5 on
// pseudo-terminals, both CAN buses on the test hub with nodes on them.
#include "plugins/System/SystemDiagnosticsDialog.h"

#include "core/GUI/GuiServices.h"
#include "core/PortThread.h"
#include "libs/can/CanPort.h"
#include "core/Receiver/RawSerialDataDialog.h"
#include "core/Receiver/SystemDiagnosticsServices.h"
#include "core/System.h"
#include "platform/CanDevice.h"
#include "platform/SerialLine.h"
#include "platform/SystemInfo.h"
#include "plugins/System/AdvancedSystemDialog.h"

#include "CanHub.h"
#include "CanPersonas.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace GuiHarness;

namespace {

// The order of construction matters: the hub listens and the device links exist before the system
// starts, because the system opens its ports and joins both buses as it comes up. TearDown takes
// things apart from the form inwards, ending with the hub and the host figures.
class SystemDiagnosticsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The CAN test waits for a node to count as silent through real elapsed time, so the CAN
        // clock must run by itself.
        Platform::CanClock::UseReal();
        m_hub = std::make_unique<CCanHub>();
        ASSERT_TRUE(m_hub->IsListening());
        std::filesystem::create_directories(m_root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_p4.Open());
        ASSERT_TRUE(m_p5.Open());
        // The links cross over: P4 is ttyS1 and P5 is ttyS0, while the port indexes used below are
        // 0 for P4 and 1 for P5.
        std::filesystem::create_symlink(m_p4.SlavePath(), m_root.path("/dev/ttyS1"));
        std::filesystem::create_symlink(m_p5.SlavePath(), m_root.path("/dev/ttyS0"));
        CSystem::create();
        // Without this wait a node could send its claim before the system has joined the bus, and
        // nobody would hear it.
        ASSERT_TRUE(m_hub->WaitForClients(0, 1));
        ASSERT_TRUE(m_hub->WaitForClients(1, 1));
        SystemDiagnosticsServices::Install();
    }
    void TearDown() override
    {
        CloseModals();
        m_form.reset();
        // Each node was built on a reference to the hub, so the nodes go before it.
        m_nodes.clear();
        SystemDiagnosticsServices::Uninstall();
        CSystem::stop();
        CSystem::destroy();
        m_hub.reset();
        // The memory and disk figures are set for the whole process and would otherwise carry over
        // into the next test.
        Platform::SystemInfo::Host::Reset();
        GuiTest::TearDown();
    }
    // A message of its own, besides its address claim: a node that talks.
    static void Chat(CCanGenericNode& node) { node.SendMessage(0xFF10, 255, {1, 2, 3, 4, 5, 6, 7, 8}); }
    QString Text(const char* label) const { return m_form->findChild<QLabel*>(label)->text(); }
    CPortThread* Port(int port) const { return CSystem::getPortManager()->GetPortThread(port, true); }
    // The node claims its address first and then sends a message of its own, since a node counts
    // as heard only after traffic beyond the claim. The vector owns the node; the returned pointer
    // stays good while the vector grows, until that entry is erased.
    CCanGenericNode* AddNode(int bus, std::uint32_t identity, std::uint8_t address)
    {
        m_nodes.push_back(std::make_unique<CCanGenericNode>(*m_hub, bus, CanTestName(identity, 77, 130), address));
        m_nodes.back()->Claim();
        Chat(*m_nodes.back());
        return m_nodes.back().get();
    }

    LoggedTempRoot m_root{8};
    std::unique_ptr<CCanHub> m_hub;
    PtyPeer m_p4;
    PtyPeer m_p5;
    std::vector<std::unique_ptr<CCanGenericNode>> m_nodes;
    std::unique_ptr<SystemDiagnosticsDialog> m_form;
};

TEST_F(SystemDiagnosticsTest, ByteCountersFollowBothPortsAndRestartAfterAView)
{
    m_form = std::make_unique<SystemDiagnosticsDialog>();
    EXPECT_EQ(m_form->GetTitleLabel()->text(), "System Diagnostics");
    for (const char* label : {"p4SentValue", "p4ReceivedValue", "p5SentValue", "p5ReceivedValue"})
        EXPECT_EQ(Text(label), "0") << label;

    // Bytes written by a peer count as received and bytes written through the port as sent. The
    // lengths 5, 3, 6 and 2 all differ, so a figure landing in the wrong label can't pass.
    ASSERT_TRUE(m_p4.WriteAll("HELLO"));
    ASSERT_TRUE(m_p5.WriteAll("ABC"));
    ASSERT_TRUE(Port(0)->Write("PING!!", 6));
    ASSERT_TRUE(Port(1)->Write("OK", 2));
    ASSERT_TRUE(ProcessUntil(
        [&] {
            return Text("p4ReceivedValue") == "5" && Text("p5ReceivedValue") == "3" && Text("p4SentValue") == "6" &&
                   Text("p5SentValue") == "2";
        },
        ScaledTimeoutMs(5000)))
        << Text("p4ReceivedValue").toStdString() << " " << Text("p5ReceivedValue").toStdString() << " "
        << Text("p4SentValue").toStdString() << " " << Text("p5SentValue").toStdString();

    // The raw data view of P4 takes the port over; when it closes the
    // counters start again, and a label keeps its figure until its next block.
    QString viewTitle;
    // The handler is set up before the click because the click opens a modal view and returns only
    // after the handler has rejected it.
    WhenModal(
        [&](QWidget* view) {
            viewTitle = static_cast<CBaseDialog*>(view)->GetTitleLabel()->text();
            static_cast<QDialog*>(view)->reject();
        },
        "CRawSerialDataDialog");
    m_form->findChild<QPushButton*>("viewP4Button")->click();
    EXPECT_EQ(viewTitle, "P4 Port Diagnostics");
    // Received is checked on P4 and sent on P5: the restart covers both ports, not just the one
    // that was viewed.
    EXPECT_EQ(m_form->ReceivedCount(0), 0);
    EXPECT_EQ(m_form->SentCount(1), 0);
    EXPECT_EQ(Text("p4ReceivedValue"), "5");
    // Two new bytes show as 2 and not as 7, so the count did start from zero again.
    ASSERT_TRUE(m_p4.WriteAll("XY"));
    ASSERT_TRUE(ProcessUntil([&] { return Text("p4ReceivedValue") == "2"; }, ScaledTimeoutMs(5000)));
    EXPECT_EQ(Text("p5ReceivedValue"), "3");
}

TEST_F(SystemDiagnosticsTest, TrafficOfAnotherPortNumberChangesNothingAndABurstCostsOneUpdateATick)
{
    m_form = std::make_unique<SystemDiagnosticsDialog>();
    // The form knows ports 0 and 1; 2 and -1 lie just outside on either side and must not even
    // mark the labels for an update.
    m_form->DataReceived("x", 1, 2);
    m_form->DataSent("x", 1, -1);
    ProcessEvents(0);
    EXPECT_EQ(m_form->TrafficUpdates(), 0);
    m_form->timerHandler();
    EXPECT_EQ(m_form->TrafficUpdates(), 0);
    for (int i = 0; i < 50; ++i)
        m_form->DataReceived("abcd", 4, 1);
    // Fifty blocks of four bytes are counted at once, but the label is written only by the timer
    // handler, so the whole burst costs a single update to 200.
    EXPECT_EQ(Text("p5ReceivedValue"), "0"); // until the next refresh
    m_form->timerHandler();
    EXPECT_EQ(Text("p5ReceivedValue"), "200");
    EXPECT_EQ(Text("p5SentValue"), "0");
    EXPECT_EQ(m_form->TrafficUpdates(), 1);
    m_form->timerHandler(); // nothing new: no update
    EXPECT_EQ(m_form->TrafficUpdates(), 1);
}

// A day's traffic runs to millions of bytes: each port's counts, as long as
// the counter holds them, show whole and wholly left of the port's View key,
// which stands over nothing the form writes.
TEST_F(SystemDiagnosticsTest, TheLongestCountsShowWholeLeftOfTheirPortsViewKey)
{
    m_form = std::make_unique<SystemDiagnosticsDialog>();
    // The form is shown so that its children have their final positions before they are measured.
    m_form->show();
    enum EWay
    {
        eReceived,
        eSent,
    };
    struct SCase
    {
        const char* value;
        const char* view;
        int port; // 0 P4, 1 P5
        EWay way;
    };
    const SCase cases[] = {
        {"p4ReceivedValue", "viewP4Button", 0, eReceived},
        {"p4SentValue", "viewP4Button", 0, eSent},
        {"p5ReceivedValue", "viewP5Button", 1, eReceived},
        {"p5SentValue", "viewP5Button", 1, eSent},
    };
    for (const SCase& c : cases) {
        // The count comes from the length argument, so one call brings a counter to 2147483647,
        // the largest 32-bit int and the widest figure it can hold.
        if (c.way == eReceived)
            m_form->DataReceived("x", 2147483647, c.port);
        else
            m_form->DataSent("x", 2147483647, c.port);
    }
    m_form->timerHandler();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        const auto* label = m_form->findChild<QLabel*>(c.value);
        const auto* view = m_form->findChild<QPushButton*>(c.view);
        // The widgets are found by object name; a renamed one gives null and has to stop the test
        // before it is used.
        ASSERT_TRUE(label && view);
        EXPECT_EQ(label->text(), "2147483647");
        // The right end of the text is worked out from the label's left edge and the font's width
        // for the ten digits, because the label's own rectangle says nothing about text that is
        // cut.
        const int textRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LE(textRight, label->geometry().right()) << "the count is cut";
        EXPECT_LT(label->geometry().right(), view->x()) << "the count runs under the View key";
        // Its caption stands left of it, clear of it.
        const auto* caption = m_form->findChild<QLabel*>(QString(c.value).remove("Value"));
        // The caption's name is the value's name without "Value": p4ReceivedValue belongs to
        // p4Received.
        ASSERT_NE(caption, nullptr);
        EXPECT_LT(caption->geometry().right(), label->x());
        EXPECT_LE(caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()), caption->geometry().right());
    }
}

TEST_F(SystemDiagnosticsTest, CanCountsFollowTheOnlineNodesAndASilentOneComesBackAfterItsClaim)
{
    AddNode(0, 1, 0x80);
    AddNode(0, 2, 0x81);
    AddNode(1, 3, 0x90);
    QTimer chatter;
    // The timer goes over the nodes present at each tick, so an erased node falls silent and an
    // added one joins in without further set-up. It fires in this thread's event loop, so it can't
    // run in the middle of an erase.
    QObject::connect(&chatter, &QTimer::timeout, [this] {
        for (auto& node : m_nodes)
            Chat(*node);
    });
    chatter.start(300);
    CanPort* busA = CSystem::getPortManager()->GetCANStack(0);
    ASSERT_NE(busA, nullptr);
    // Both nodes of bus A have been heard from.
    ASSERT_TRUE(ProcessUntil(
        [&] {
            // The time since the last message is negative until a node has sent something besides
            // its claim, so both devices must show zero or more before the form is opened.
            const auto devices = busA->GetDevices();
            return devices.size() == 2 && devices[0]->MsSinceLastMessage() >= 0 &&
                   devices[1]->MsSinceLastMessage() >= 0;
        },
        ScaledTimeoutMs(5000)));
    m_form = std::make_unique<SystemDiagnosticsDialog>();
    ASSERT_TRUE(ProcessUntil(
        [&] { return Text("CanADeviceCountValue") == "2" && Text("CanBDeviceCountValue") == "1"; },
        ScaledTimeoutMs(5000)))
        << Text("CanADeviceCountValue").toStdString() << " " << Text("CanBDeviceCountValue").toStdString();

    // Node 0x81 goes silent (it leaves the bus); the others keep talking.
    m_nodes.erase(m_nodes.begin() + 1);
    // The frame count is taken now so that the search below skips requests sent while the nodes
    // first came up.
    const std::size_t from = m_hub->Frames().size();
    ASSERT_TRUE(ProcessUntil([&] { return Text("CanADeviceCountValue") == "1"; }, ScaledTimeoutMs(15000)));
    EXPECT_EQ(Text("CanBDeviceCountValue"), "1");
    // The mask drops the priority and the source address and leaves 0xEAFF: a request sent to
    // every node. Its data 00 EE 00, low byte first, asks for 0x00EE00, the address claim.
    const int request = m_hub->WaitFor(
        [](const CanHubFrame& f) {
            return f.origin == -1 && f.bus == 0 && (f.id & 0x00FFFF00u) == 0x00EAFF00u && f.length >= 3 &&
                   f.data[0] == 0x00 && f.data[1] == 0xEE && f.data[2] == 0x00;
        },
        from, ScaledTimeoutMs(5000));
    EXPECT_GE(request, 0) << "no address-claim request after the node went silent";

    // It comes back, answers a request and talks again: counted again.
    AddNode(0, 2, 0x81);
    // The same identity and address come back, so the count returns to 2 and does not grow to 3.
    ASSERT_TRUE(ProcessUntil([&] { return Text("CanADeviceCountValue") == "2"; }, ScaledTimeoutMs(15000)));
}

TEST_F(SystemDiagnosticsTest, StorageWithoutACardShowsNotAvailableAndTheRefreshRunsUnderTheAdvancedForm)
{
    // The second figure of each pair is the free amount, the one the form shows: 3 << 20 bytes are
    // 3072 kilobytes, and 500 << 20 bytes are 500 megabytes.
    Platform::SystemInfo::Host::SetMemory(8u << 20, 3u << 20);
    Platform::SystemInfo::Host::SetDiskSpace(900u << 20, 500u << 20);
    std::filesystem::create_directories(m_root.path("/opt/Dravolt/Velcora/Tillnav"));
    m_form = std::make_unique<SystemDiagnosticsDialog>();
    EXPECT_EQ(Text("labelMemory"), "3072");
    EXPECT_EQ(Text("labelDiskSpaceInternal"), "500");
    EXPECT_EQ(Text("labelDiskSpaceExternal"), "N/A"); // no card
    EXPECT_EQ(m_form->RefreshTimer()->interval(), SystemDiagnosticsDialog::kRefreshMs);

    // A refresh while the advanced form is open over it.
    Platform::SystemInfo::Host::SetMemory(8u << 20, 1u << 20);
    QString seen;
    // The handler runs inside the advanced form's modal loop, and processing events there lets the
    // refresh timer of the form below fire. 1 << 20 bytes free show as 1024.
    WhenModal(
        [&](QWidget* advanced) {
            ProcessUntil([&] { return Text("labelMemory") == "1024"; }, ScaledTimeoutMs(5000));
            // The text is taken whether or not the wait succeeded, so a failure prints the figure
            // that was really shown.
            seen = Text("labelMemory");
            static_cast<QDialog*>(advanced)->reject();
        },
        "CAdvancedSystemDialog");
    m_form->findChild<QPushButton*>("advancedButton")->click();
    EXPECT_EQ(seen, "1024");
}

} // namespace
