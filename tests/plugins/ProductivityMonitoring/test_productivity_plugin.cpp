// The productivity monitoring plugin on a real P5 port thread whose device
// is a pseudo-terminal with a logger persona: what it sends when it starts
// and when a field is defined, the state with every sixth GPS message, the
// clock answered between GPS messages, and the silent-logger warning on a
// test clock.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/GUI/GUISubscriber.h"
#include "core/Bus/GPSFix.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/AccessoryPortServices.h"
#include "platform/SerialLine.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringSetupDialog.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

using namespace GuiHarness;

namespace {

// The tests work on the plugin from both ends: the fixture calls it as the application would,
// while the persona reads and writes the far end of the serial line. Sentences pass through a port
// thread and a pseudo-terminal, so their results come late and are waited for with ProcessUntil or
// WaitFor. Silence is measured on the fixture's nowMs, which moves only when a test adds to it.
// Most tests first wait for the six sentences of a start and clear them, so that later counts
// begin at zero.
class CTestPlugin : public CProductivityMonitoringPlugin
{
public:
    int warnings = 0;

protected:
    // Returns at once, so to the plugin the warning is already closed when the call comes back.
    // The silent-logger test relies on this when it measures the next thirty seconds.
    void ShowConnectionLost() override { ++warnings; }
};

// The logger: collects what the display sends, checks every checksum
// itself, and answers as told.
class CLoggerPersona
{
public:
    explicit CLoggerPersona(PtyPeer& peer) : m_peer(peer) {}

    // Bodies of the whole sentences received so far (a bad checksum
    // becomes "BAD:" and the text).
    const std::vector<std::string>& Bodies()
    {
        // New bytes join the unfinished rest of the previous call, so a sentence split over two
        // reads is still judged whole.
        m_pending += m_peer.Read(4096, 2);
        std::size_t end;
        while ((end = m_pending.find("\r\n")) != std::string::npos) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 2);
            const std::size_t star = line.rfind('*');
            // The star must be third from the end: in a line of 10 characters it stands at index
            // 7, with the digits at 8 and 9. The empty test comes first because line[0] is read
            // next.
            if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 != line.size()) {
                m_bodies.push_back("BAD:" + line);
                continue;
            }
            const std::string body = line.substr(1, star - 1);
            unsigned sum = 0;
            // Each byte goes through unsigned char, since a negative char would set the high bits
            // of the sum and no longer give two digits.
            for (char c : body)
                sum ^= static_cast<unsigned char>(c);
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", sum);
            // The digits are compared as text, so a checksum in lower-case letters counts as bad.
            m_bodies.push_back(line.substr(star + 1) == digits ? body : "BAD:" + line);
        }
        return m_bodies;
    }
    // Succeeds with count sentences or more since the last Clear, bad ones included, so callers
    // still compare the contents.
    bool WaitFor(std::size_t count)
    {
        return ProcessUntil([&] { return Bodies().size() >= count; }, ScaledTimeoutMs(5000));
    }
    // Drops finished sentences only. A partial line, or bytes not yet read, will still appear in
    // the next Bodies call, so wait for all expected sentences before clearing.
    void Clear() { m_bodies.clear(); }
    // The checksum is the XOR of the body alone, without the dollar sign and the star: CDCLOCK
    // gives 4F, so $CDCLOCK*4F and the line end are written.
    bool Say(const std::string& body)
    {
        unsigned sum = 0;
        for (char c : body)
            sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return m_peer.WriteAll("$" + body + tail);
    }

private:
    PtyPeer& m_peer;
    std::string m_pending;
    std::vector<std::string> m_bodies;
};

class ProductivityPluginTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        std::filesystem::create_directories(root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(peer.Open());
        // The link has to exist before the port thread starts below, so that the thread finds the
        // pseudo-terminal under the device's name.
        std::filesystem::create_symlink(peer.SlavePath(), root.path("/dev/ttyS0"));
        ports = std::make_unique<CPortManager>();
        ports->GetPortThread(1, true)->Start();
        AccessoryPortServices::Install(ports.get());
        preferences.Initialize(false);
        g_pPreferences->m_client.Set("North Acres");
        g_pPreferences->m_farm.Set("Home");
        g_pPreferences->m_field.Set("Pivot 3");
        g_pPreferences->m_event.Set("Harvest");
        // Called for its side effect: reading an absent entry leaves the given default in the
        // node. The comma and the star are there because both have a meaning in a sentence.
        node.getString("Operator ID", "Kim, J*");
        plugin = std::make_unique<CTestPlugin>();
        plugin->setConfiguration(&node);
        plugin->setGUISubscriber(&subscriber);
        plugin->SetLinkClocks([this] { return nowMs.load(); },
                              [] { return QDateTime(QDate(2008, 9, 17), QTime(14, 3, 22)); });
        ASSERT_TRUE(ProcessUntil([&] { return P5()->IsOpen(); }));
    }
    void TearDown() override
    {
        // The plugin goes first because its link is attached to a port thread, and the services
        // are uninstalled before the manager they point to is destroyed.
        plugin.reset();
        AccessoryPortServices::Uninstall();
        ports.reset();
        GuiTest::TearDown();
    }
    CPortThread* P5() { return ports->GetPortThread(1, true); }
    void Gps()
    {
        SNavDataMessage nav;
        nav.m_pVehicleGPSData = std::make_shared<SGPSData>();
        plugin->OnGuidanceData(&nav);
    }

    LoggedTempRoot root;
    CPreferences preferences;
    PtyPeer peer;
    CLoggerPersona logger{peer};
    std::unique_ptr<CPortManager> ports;
    ConfigItem node{"Productivity Monitoring"};
    CGUISubscriber subscriber;
    std::unique_ptr<CTestPlugin> plugin;
    std::atomic<qint64> nowMs{1000};
};

} // namespace

TEST_F(ProductivityPluginTest, AStartSendsTheIdentityAndTheFieldAndADefinedFieldSendsItAgain)
{
    EXPECT_EQ(plugin->type(), 13);
    plugin->start();
    ASSERT_NE(plugin->Link(), nullptr);
    EXPECT_EQ(P5()->GetDataReceiver(), plugin->Link());
    EXPECT_EQ(P5()->GetPortSettings().BaudRate, BAUD9600);
    // Six is one KVID sentence and the five of the field and operator.
    ASSERT_TRUE(logger.WaitFor(6));
    // The operator's comma and star arrive as underscores, as they would otherwise split the field
    // or end the body.
    const std::vector<std::string> expected = {"KVDCLIENT,North Acres", "KVDFARM,Home", "KVDFIELD,Pivot 3",
                                               "KVDEVENT,Harvest", "KVDUSER,Kim_ J_"};
    std::vector<std::string> got = logger.Bodies();
    EXPECT_EQ(got[0].substr(0, 5), "KVID,");
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), expected);
    logger.Clear();
    plugin->OnStateChange(SStateChangeEvent{eFieldDefined});
    plugin->OnStateChange(SStateChangeEvent{eFieldDefined + 1});
    ASSERT_TRUE(logger.WaitFor(5));
    EXPECT_EQ(logger.Bodies(), expected);
}

TEST_F(ProductivityPluginTest, TheStateGoesWithEverySixthGpsMessageAndTheClockIsAnsweredWithoutGps)
{
    // With both off, the GPS messages below add no sentences of their own between the states.
    node.getBool("Enable GGA", false);
    node.getBool("Enable VTG", false);
    plugin->start();
    ASSERT_TRUE(logger.WaitFor(6));
    logger.Clear();
    plugin->fieldOpened();
    plugin->OnCoreUIEvent(1);
    // Twelve messages give two states, at the sixth and the twelfth.
    for (int i = 0; i < 12; ++i)
        Gps();
    ASSERT_TRUE(logger.WaitFor(2));
    EXPECT_EQ(logger.Bodies()[0], "KVSTATE,1,1,0");
    EXPECT_EQ(logger.Bodies()[1], "KVSTATE,1,1,0");
    logger.Clear();
    // No GPS message follows this request, so the answer cannot depend on one.
    ASSERT_TRUE(logger.Say("CDCLOCK"));
    ASSERT_TRUE(logger.WaitFor(1));
    EXPECT_EQ(logger.Bodies()[0], "KVCLOCK,17.09.08 14:03:22");
}

TEST_F(ProductivityPluginTest, WithoutCctTheStateIsNeverSent)
{
    node.getBool("Enable Verdal CCT", false);
    plugin->start();
    ASSERT_TRUE(logger.WaitFor(6));
    logger.Clear();
    // With CCT on, eighteen messages would give three states.
    for (int i = 0; i < 18; ++i)
        Gps();
    ASSERT_TRUE(logger.Say("CDCLOCK"));
    // Nothing is answered: without CCT the link is not serviced.
    ProcessUntil([] { return false; }, 300);
    EXPECT_TRUE(logger.Bodies().empty());
}

TEST_F(ProductivityPluginTest, ASilentLoggerIsReportedAfterThirtySecondsAndAgainAfterEachClose)
{
    plugin->start();
    // The start saw 1000, so the clock now reads 31001, just over thirty seconds later.
    nowMs += 30001;
    ASSERT_TRUE(ProcessUntil([&] { return plugin->warnings == 1; }));
    EXPECT_FALSE(plugin->IsPromptPending());
    nowMs += 29000;
    // The condition never holds, so this runs for the whole 300 ms and gives a wrong early warning
    // time to show itself.
    ProcessUntil([] { return false; }, 300);
    EXPECT_EQ(plugin->warnings, 1);
    // Now 30001 ms have passed since the first warning closed.
    nowMs += 1001;
    ASSERT_TRUE(ProcessUntil([&] { return plugin->warnings == 2; }));
    // An event in time keeps it quiet.
    nowMs += 20000;
    ASSERT_TRUE(logger.Say("CDEVENT,0"));
    // Finding the event in the traffic file shows that it was received before the clock moves on.
    // The total since the second warning is then 40000 ms, but only 20000 since the event.
    const std::string traffic = root.path("/mnt/cardext/Tillnav/Productivity/SerialTraffic.txt");
    ASSERT_TRUE(ProcessUntil(
        [&] { return TempRoot::ReadFile(traffic).find("$CDEVENT,0*") != std::string::npos; }));
    nowMs += 20000;
    ProcessUntil([] { return false; }, 300);
    EXPECT_EQ(plugin->warnings, 2);
}

TEST_F(ProductivityPluginTest, ATakenPortLeavesThePluginWithoutALink)
{
    // Only the address matters here: it is a non-null pointer to compare, and the logger sends
    // nothing that would have to be delivered to it.
    CPortDataReceiver* other = reinterpret_cast<CPortDataReceiver*>(&node);
    P5()->SetDataReceiver(other);
    plugin->start();
    EXPECT_EQ(plugin->Link(), nullptr);
    EXPECT_EQ(P5()->GetDataReceiver(), other);
    P5()->SetDataReceiver(nullptr);
}

TEST_F(ProductivityPluginTest, ALoggerEventOpensOneKeypadWhosePickIsSentAndStored)
{
    const std::string folder = root.path("/mnt/cardext/Tillnav/Data Dictionary");
    std::filesystem::create_directories(folder);
    TempRoot::WriteFile(folder + "/LDL.XML", "<modeloVerdal/>");
    node.getBool("Enable GGA", false);
    node.getBool("Enable VTG", false);
    plugin->start();
    ASSERT_TRUE(logger.WaitFor(6));
    logger.Clear();
    int keypads = 0;
    // Set up before the event is sent, as the handler runs while the keypad is open and has to
    // close it for the plugin to continue.
    WhenModal([&](QWidget* w) {
        ++keypads;
        auto* k = qobject_cast<CodeNumberKeyboard*>(w);
        ASSERT_NE(k, nullptr);
        // The keypad gets the name as stored, not the form with underscores that is sent.
        EXPECT_EQ(k->GetOperator(), "Kim, J*");
        // A second event while the keypad is open opens nothing more.
        logger.Say("CDEVENT,1");
        ProcessUntil([] { return false; }, 200);
        k->SetOperator(QStringLiteral("Lee"));
        k->accept();
    }, "CodeNumberKeyboard");
    ASSERT_TRUE(logger.Say("CDEVENT,1"));
    // The keypad count is already 1 while the keypad is open, so the pending flag is what waits
    // for the pick to be handled.
    ASSERT_TRUE(ProcessUntil([&] { return keypads == 1 && !plugin->IsPromptPending(); }));
    ASSERT_TRUE(logger.WaitFor(2));
    EXPECT_EQ(logger.Bodies()[0], "KVUSER,Lee");
    EXPECT_EQ(logger.Bodies()[1].substr(0, 9), "KVREASON,");
    EXPECT_EQ(node.getString("Operator ID", ""), "Lee");
    CloseModals();
    EXPECT_EQ(keypads, 1);
}

namespace {

class CScriptedSetupDialog : public CProductivityMonitoringSetupDialog
{
public:
    QStringList outcomes;

protected:
    // Records the text instead of opening a box, which would hold up the test.
    void ShowOutcome(bool, const QString& text) override { outcomes << text; }
};

} // namespace

TEST_F(ProductivityPluginTest, TheSetupFormDownloadsTheLogAndStoresOnlyChangedGroups)
{
    plugin->start();
    ASSERT_TRUE(logger.WaitFor(6));
    logger.Clear();
    {
        CScriptedSetupDialog form;
        form.setConfig(&node, plugin->Link());
        auto* request = form.findChild<QPushButton*>(QStringLiteral("buttonRequestLog"));
        // Checking the button starts the download, and OK stays disabled until the outcome.
        request->setChecked(true);
        EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("buttonOK"))->isEnabled());
        ASSERT_TRUE(logger.WaitFor(1));
        EXPECT_EQ(logger.Bodies()[0], "KVGETLOG,1");
        ASSERT_TRUE(logger.Say("CDLOGDATA,1,<log/>"));
        ASSERT_TRUE(logger.WaitFor(2));
        EXPECT_EQ(logger.Bodies()[1], "KVGETLOG,2");
        // A page without data ends the log, and the link answers it with a request for page 0.
        ASSERT_TRUE(logger.Say("CDLOGDATA,2,"));
        ASSERT_TRUE(logger.WaitFor(3));
        EXPECT_EQ(logger.Bodies()[2], "KVGETLOG,0");
        // The outcome waits for the card to have the last page.
        ASSERT_TRUE(plugin->Link()->FlushFiles(ScaledTimeoutMs(5000)));
        form.timerTick();
        EXPECT_EQ(form.outcomes, QStringList{"Log Download Finished."});
        EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("buttonOK"))->isEnabled());
        form.onOkay();
        EXPECT_FALSE(form.settingsChanged());
    }
    {
        // A first page that never comes fails on the sixteenth tick.
        CScriptedSetupDialog form;
        form.setConfig(&node, plugin->Link());
        form.findChild<QPushButton*>(QStringLiteral("buttonRequestLog"))->setChecked(true);
        // Only the ticks made by hand below may count towards the sixteen.
        form.Timer()->stop();
        int ticks = 0;
        while (form.outcomes.isEmpty() && ticks < 40) {
            form.timerTick();
            ++ticks;
        }
        // The first tick sees that page 1 was asked for, and fifteen more without a new page make
        // the failure. The limit of 40 only keeps the loop from running on.
        EXPECT_EQ(ticks, 16);
        EXPECT_EQ(form.outcomes, QStringList{"Log Download Failed."});
        ASSERT_TRUE(plugin->Link()->FlushFiles(ScaledTimeoutMs(5000)));
        EXPECT_TRUE(plugin->Link()->IsLogDownloadIdle());
        // Only the parity changes: the four serial values are stored.
        node.setInt("Baud rate", 2);
        form.findChild<QComboBox*>(QStringLiteral("comboBoxParity"))->setCurrentIndex(2);
        form.onOkay();
        EXPECT_TRUE(form.settingsChanged());
        EXPECT_EQ(node.getInt("Parity", -1), 2);
    }
}
