// The product-control plugin: its ready rules and reason texts against the
// master persona, the auto-config results merged into the settings under
// the manager's receive pause, the row alarms with their boxes and fault
// log, and the communication notices.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "KeltoBoxRecorder.h"
#include "KeltoCanSteps.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "CanPersonas.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/ProductKinds.h"
#include "plugins/PDControl/RowStatusDisplay.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/FaultLogFile.h"
#include "utilities/NumberFormat.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using keltoboxes::CBoxRecorder;

namespace {

std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

// The plugin started against the persona on the CAN hub; the test steps the
// plugin's manager itself (no controller manager runs here).
class PluginSession : public KeltoTree
{
protected:
    PluginSession() : persona(hub, 1), plugin(&CanMs) {}
    void SetUp() override
    {
        ASSERT_TRUE(hub.IsListening());
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        CKelto::SetCanManager(&manager);
        persona.SetModel(0, 0);
        persona.SetModuleCount(2);
        persona.SetModule(1, 0, 0x012345, 16);
        persona.SetModule(2, 1, 0x000777, 8);
        persona.Claim();
        set = addCurrentWorkingSet(0x012345, 0);
        addModule(set, 0, 1)->setInt("row_count", 16);
        addModule(set, 1, 2)->setInt("row_count", 8);
        addMaterial("Corn", 0);
        addChannel(set, 0)->setInt("number_of_rows", 24);
    }
    void TearDown() override
    {
        plugin.stop();
        CKelto::SetCanManager(nullptr);
        KeltoTree::TearDown();
    }
    void Step() { KeltoStep(manager, hub, plugin.Kelto()); }
    bool StepUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        return KeltoStepUntil([this] { Step(); }, done, limitMs);
    }
    // The master's system value, stepped until the manager took it.
    void SendSystem(int sub, int ddi, std::uint32_t value)
    {
        persona.SendValue(0, sub, ddi, value);
        for (int i = 0; i < 5; ++i)
            Step();
    }

    SFakeCanClock fakeClock;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona;
    CKeltoPlugin plugin;
    ConfigItem* set = nullptr;
};

TEST_F(PluginSession, ReadyRulesAndStatusFollowTheMaster)
{
    // Before the first start there is no manager.
    EXPECT_EQ(plugin.unavailableReason(0), "Memory Error");
    EXPECT_FALSE(plugin.CanSetup());
    EXPECT_FALSE(plugin.CanCalibrate());
    EXPECT_NE(plugin.statusRow().indexOf("Multi-Application Control<br><b>Internal Simulator</b>"), -1);

    plugin.start();
    ASSERT_TRUE(plugin.HasManager());
    EXPECT_EQ(plugin.unavailableReason(0), "No WSMT comms.");
    EXPECT_NE(plugin.statusRow().indexOf("Connecting to Multi-Application Control..."), -1);
    const std::int64_t created = plugin.Kelto().GetStartTime();

    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().IsCommsActive(); }, 5000));
    // Connected and configured, but the manager is younger than 30 s.
    ASSERT_LT(CanMs() - created, 30000);
    EXPECT_EQ(plugin.unavailableReason(0), "Configuring WSMT...");
    ASSERT_TRUE(StepUntil([&] { return CanMs() - created >= 6000; }, 10000));
    EXPECT_TRUE(plugin.IsManagerReady());
    EXPECT_TRUE(plugin.CanSetup());
    EXPECT_TRUE(plugin.CanCalibrate());

    const QString status = plugin.statusRow();
    EXPECT_TRUE(status.startsWith("<tr><td><img src=\"pd_control_icon.png\"></td><td valign=\"center\">"));
    EXPECT_TRUE(status.endsWith("</td></tr>"));
    EXPECT_NE(status.indexOf("Multi-Application Control<br>" + CKelto::GetSystemModelName(0) + " Controller"), -1)
        << status.toStdString();
    EXPECT_NE(status.indexOf("<br>Version: 3.80"), -1) << status.toStdString();
    EXPECT_NE(status.indexOf("<br>1 member module."), -1) << status.toStdString();

    // Master switch present and on: no setup.
    SendSystem(29, 0xF010, 0x0101);
    EXPECT_EQ(plugin.unavailableReason(0), "Master On.");
    EXPECT_FALSE(plugin.CanSetup());
    EXPECT_FALSE(plugin.CanCalibrate());
    SendSystem(29, 0xF010, 0x0001);
    EXPECT_TRUE(plugin.CanSetup());
    // The master forbids setup.
    SendSystem(217, 141, 0);
    EXPECT_EQ(plugin.unavailableReason(0), "debug:<br>WSMT says no setup");
    EXPECT_FALSE(plugin.CanSetup());
    SendSystem(217, 141, 1);
    EXPECT_EQ(plugin.unavailableReason(0), "Configuring WSMT...");
    // Firmware too old.
    plugin.SetFirmwareVersionOk(false);
    EXPECT_EQ(plugin.unavailableReason(0), "Upgrade WSMT firmware!");
    EXPECT_FALSE(plugin.CanSetup());
    plugin.SetFirmwareVersionOk(true);

    // 31 s after the manager was made, without a tractor ECU and without a
    // field (the clock only, no further step).
    Platform::CanClock::Advance(static_cast<std::uint64_t>(created + 31000 - CanMs()));
    EXPECT_EQ(plugin.unavailableReason(0), "No Tractor ECU.");
}

// The results tree as the manager fills it during an auto-config.
struct SReported
{
    std::map<std::string, int> keys;
};

ConfigItem* MakeResults(int serial, int model, const std::vector<SReported>& modules)
{
    auto* results = new ConfigItem("results");
    if (serial >= 0)
        results->setInt("master_serial", serial);
    if (model >= 0)
        results->setInt("current_WSMT_model", model);
    ConfigItem* branch = results->getItem("modules", true);
    for (const SReported& reported : modules) {
        auto* module = new ConfigItem("module");
        for (const auto& [key, value] : reported.keys)
            module->setInt(key, value);
        branch->addChild(module);
    }
    return results;
}

std::vector<std::string> ChildNames(ConfigItem* node)
{
    std::vector<std::string> names;
    for (int i = 0; node && i < node->getChildCount(); ++i)
        names.push_back(node->getChild(i)->getName());
    return names;
}

TEST_F(KeltoTree, AutoConfigRewritesTheReportingMastersModules)
{
    ConfigItem* old = addCurrentWorkingSet(0x111, 0);
    addModule(old, 0, 1)->setInt("row_count", 12);
    CKeltoPlugin keltoPlugin;
    keltoPlugin.Kelto();

    std::unique_ptr<ConfigItem> results(MakeResults(
        0x222, 2,
        {
            {{{"type", 0}, {"address", 1}, {"serial", 0x222}, {"row_count", 16}, {"rpm_count", 2}}},
            {{{"type", 9}, {"address", 4}, {"serial", 9}, {"clutch_outputs", 6}, {"first_clutch", 1}, {"max_clutches", 8}}},
            {{{"type", 255}, {"address", 7}}},
            {{{"address", 8}}},
            {{{"type", 5}, {"address", 5}, {"serial", 5}, {"boom_sections", 3}, {"first_section", 1}, {"max_sections", 9}}},
        }));
    keltoPlugin.ApplyAutoConfiguration(results.get());

    CKeltoConfig config;
    EXPECT_EQ(config.GetCurrentWSMTSerial(), 0x222);
    ConfigItem* current = config.GetCurrentWorkingSet();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current, old);
    EXPECT_EQ(current->getInt("WSMT_serial", -1), 0x222);
    EXPECT_EQ(current->getInt("WSMT_model", -1), 2);
    EXPECT_EQ(plugin()->getInt("current_WSMT_model", -1), 2);
    // The old working set keeps its module.
    EXPECT_EQ(ChildNames(old->getItem("modules", false)), std::vector<std::string>{"module"});

    ConfigItem* modules = current->getItem("modules", false);
    ASSERT_NE(modules, nullptr);
    ASSERT_EQ(modules->getChildCount(), 3);
    ConfigItem* master = modules->getChild(0);
    EXPECT_EQ(ChildNames(master),
              (std::vector<std::string>{"type", "address", "serial", "accessory_count", "max_accessories", "rpm_count",
                                        "first_rpm", "max_rpm_count", "pressure_count", "first_pressure",
                                        "max_pressure_count", "liquid_pressure_count", "row_count", "hopper_count",
                                        "first_hopper"}));
    EXPECT_EQ(master->getInt("row_count", -1), 16);
    EXPECT_EQ(master->getInt("rpm_count", -1), 2);
    EXPECT_EQ(master->getInt("hopper_count", -1), 0);
    EXPECT_EQ(master->getInt("first_hopper", -1), 255);
    ConfigItem* clutches = modules->getChild(1);
    EXPECT_EQ(ChildNames(clutches),
              (std::vector<std::string>{"type", "address", "serial", "row_outputs", "first_output", "max_outputs",
                                        "clutch_outputs", "first_clutch", "max_clutches"}));
    EXPECT_EQ(clutches->getInt("row_outputs", -1), 6);
    EXPECT_EQ(clutches->getInt("first_output", -1), 1);
    EXPECT_EQ(clutches->getInt("max_outputs", -1), 8);
    EXPECT_EQ(clutches->getInt("clutch_outputs", -1), 6);
    EXPECT_EQ(ChildNames(modules->getChild(2)),
              (std::vector<std::string>{"type", "address", "serial", "boom_sections", "first_section", "max_sections"}));

    // A second report of the same master replaces its modules: one
    // "modules" branch, only the new module.
    std::unique_ptr<ConfigItem> again(
        MakeResults(0x222, 2, {{{{"type", 1}, {"address", 2}, {"serial", 3}, {"row_count", 8}}}}));
    keltoPlugin.ApplyAutoConfiguration(again.get());
    int branches = 0;
    for (const std::string& name : ChildNames(current))
        branches += name == "modules" ? 1 : 0;
    EXPECT_EQ(branches, 1);
    modules = current->getItem("modules", false);
    ASSERT_EQ(modules->getChildCount(), 1);
    EXPECT_EQ(modules->getChild(0)->getInt("type", -1), 1);
    EXPECT_EQ(modules->getChild(0)->getInt("row_count", -1), 8);
    // The manager is asked to take messages again.
    EXPECT_EQ(keltoPlugin.Kelto().GetReceiveMode(), CKelto::eReceiveResumeAsked);
}

TEST_F(KeltoTree, ReceivePauseIsAnsweredByTheManagerAndItsWaitIsBounded)
{
    CKeltoPlugin plugin;
    CKelto& kelto = plugin.Kelto();
    EXPECT_EQ(kelto.GetReceiveMode(), CKelto::eReceiveRunning);

    // Nobody steps the manager: the wait gives up.
    EXPECT_FALSE(plugin.WaitForReceivePause(30));
    EXPECT_EQ(kelto.GetReceiveMode(), CKelto::eReceivePauseAsked);

    // The controller thread's next step answers the pause.
    std::atomic<bool> stop{false};
    std::thread stepper([&] {
        while (!stop.load()) {
            kelto.ReceiveMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_TRUE(plugin.WaitForReceivePause(ScaledTimeoutMs(5000)));
    EXPECT_EQ(kelto.GetReceiveMode(), CKelto::eReceivePaused);
    // A reconnection does not end a pause the plugin holds.
    kelto.ResumeReceiving();
    EXPECT_EQ(kelto.GetReceiveMode(), CKelto::eReceivePaused);
    kelto.SetReceiveMode(CKelto::eReceiveResumeAsked);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(5000));
    while (kelto.GetReceiveMode() != CKelto::eReceiveRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    stepper.join();
    EXPECT_EQ(kelto.GetReceiveMode(), CKelto::eReceiveRunning);
}

// The plugin started without a master, its events sent to it directly.
class PluginEvents : public KeltoTree
{
protected:
    void SetUp() override
    {
        set = addCurrentWorkingSet(0x012345, 0);
        addModule(set, 0, 1)->setInt("row_count", 12);
        // Rows 1..12: population sensors but row 5 (blockage) and row 12
        // (disabled).
        set->getItem("sensors", true)->setString("row_sensors.boom_pattern", "PPPPBPPPPPPD");
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
    }
    void TearDown() override
    {
        plugin.stop();
        KeltoTree::TearDown();
    }
    void Send(QEvent&& event) { QCoreApplication::sendEvent(&plugin, &event); }
    // flags: active, failed or blocked, above high, below low.
    void Row(int row, bool failed, bool high, bool low) { Send(CRowFlagsEvent(row, 1, failed, high, low)); }

    CKeltoPlugin plugin;
    ConfigItem* set = nullptr;
    CBoxRecorder boxes;
};

TEST_F(PluginEvents, RowAlarmsListTheirRowsLogAndCloseWhenClear)
{
    Row(2, false, true, false);
    Row(6, false, true, false);
    Row(11, false, true, false); // disabled row: never listed
    Row(4, false, true, false);  // blockage sensor: not a population alarm
    Row(500, true, true, true);  // outside the rows: ignored
    EXPECT_EQ(plugin.GetRowAlarmText(CKeltoPlugin::eRowHigh),
              "Sensor on row 3, 7 reports population high limit exceeded.");
    EXPECT_EQ(plugin.GetRowAlarmText(CKeltoPlugin::eRowLow), "");

    boxes.Drain();
    boxes.m_shown.clear();
    boxes.m_closed.clear();
    Send(CNotificationEvent(213, QString()));
    Send(CNotificationEvent(214, QString())); // no low row: nothing
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].id, 57650);
    EXPECT_EQ(boxes.m_shown[0].icon, 2);
    EXPECT_EQ(boxes.m_shown[0].heading, "Sensor on row 3, 7 reports population high limit exceeded.");
    ASSERT_NE(plugin.GetFaultLog(), nullptr);
    ASSERT_EQ(plugin.GetFaultLog()->GetEntries().size(), 1);
    EXPECT_EQ(plugin.GetFaultLog()->GetEntries()[0].m_text,
              "[213] Sensor on row 3, 7 reports population high limit exceeded.");
    const std::string file = TempRoot::ReadFile(m_temp.path(CKeltoPlugin::kFaultLogPath));
    EXPECT_NE(file.find("[213] Sensor on row 3, 7 reports population high limit exceeded."), std::string::npos);

    // A master alarm with its own text goes to the log as it is.
    Send(CNotificationEvent(305, "Hopper 2 low [305]"));
    EXPECT_EQ(plugin.GetFaultLog()->GetEntries().back().m_text, "[305] Hopper 2 low [305]");

    // Blockage on row 5 and failure on row 1 share one box.
    Row(4, true, false, false);
    Row(0, true, false, false);
    boxes.m_shown.clear();
    Send(CNotificationEvent(212, QString()));
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 2u);
    EXPECT_EQ(boxes.m_shown[0].heading, "Sensor on row 5 reports blockage");
    EXPECT_EQ(boxes.m_shown[1].heading, "Sensor on row 1 reports failure");
    EXPECT_EQ(boxes.m_shown[0].id, 57649);
    EXPECT_EQ(boxes.m_shown[1].id, 57649);

    auto closedOf = [&](const char* id) {
        int n = 0;
        for (const QString& closed : boxes.m_closed)
            n += closed == id ? 1 : 0;
        return n;
    };
    // The blockage clears while the failure lasts: the shared box stays.
    boxes.m_closed.clear();
    Row(4, false, false, false);
    boxes.Drain();
    EXPECT_EQ(closedOf("57649"), 0);
    EXPECT_EQ(closedOf("57650"), 0); // rows 3 and 7 still high
    Row(0, false, false, false);
    Row(2, false, false, false);
    Row(6, false, false, false);
    boxes.Drain();
    EXPECT_GE(closedOf("57649"), 1);
    EXPECT_GE(closedOf("57650"), 1);
}

TEST_F(PluginEvents, CommsNoticesReplaceOneAnotherAndNeedAnEarlierLoss)
{
    boxes.Drain();
    boxes.m_shown.clear();
    // Re-established with no loss since the start: nothing.
    Send(CCommsStateEvent(CCommsStateEvent::eConnected));
    boxes.Drain();
    EXPECT_TRUE(boxes.m_shown.empty());

    Send(CCommsStateEvent(CCommsStateEvent::eNoCan));
    Send(CCommsStateEvent(CCommsStateEvent::eNoCan));
    Send(CCommsStateEvent(CCommsStateEvent::eMasterSilent));
    Send(CCommsStateEvent(CCommsStateEvent::eConnected));
    boxes.Drain();
    const std::vector<QString> expected = {"WSMT comms lost - check harness & power.",
                                           "WSMT comms lost - check harness & power.",
                                           "WSMT not responding - a powercycle may be required.",
                                           "WSMT comms re-established."};
    ASSERT_EQ(boxes.m_shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(boxes.m_shown[i].heading, expected[i]);
        EXPECT_EQ(boxes.m_shown[i].id, 57437);
        EXPECT_EQ(boxes.m_shown[i].icon, 2);
    }
}

TEST_F(PluginEvents, MasterSwitchReportWithoutTractorEcuWarnsOncePerStart)
{
    boxes.Drain();
    boxes.m_shown.clear();
    Send(CMasterSwitchEvent(false, false));
    Send(CMasterSwitchEvent(false, false));
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].heading, "There is no Tractor ECU attached.");
    EXPECT_EQ(boxes.m_shown[0].text, "The Tractor ECU is a mandatory component of the system!"
                                     "The Multi-Application Control operation will be controlled solely by the "
                                     "Cropdeck Display.");
    plugin.stop();
    plugin.start();
    boxes.m_shown.clear();
    Send(CMasterSwitchEvent(false, false));
    boxes.Drain();
    EXPECT_EQ(boxes.m_shown.size(), 1u);
}

} // namespace

namespace {

CImplement MakeImplement(int rows, const std::vector<double>& widths)
{
    CImplement implement;
    implement.setRows(rows);
    implement.setSectionCount(static_cast<int>(widths.size()));
    for (std::size_t i = 0; i < widths.size(); ++i)
        implement.setSectionWidth(static_cast<int>(i), widths[i]);
    return implement;
}

} // namespace

TEST_F(PluginEvents, RowsToSectionsSumsTheRowsOfEachClutchOutputsSection)
{
    ConfigItem* clutches = addModule(set, 11, 4);
    clutches->setInt("clutch_outputs", 3);
    struct SCase
    {
        int rows;
        std::vector<double> widths;
        bool box;
    };
    const SCase cases[] = {
        {12, {3.0, 3.0, 3.0}, false}, // 4 + 4 + 4
        {12, {2.5, 3.0, 3.5}, false}, // 3 + 4 + 5
        {12, {3.2, 3.2, 2.6}, true},  // 4 + 4 + 3
        {12, {6.0, 3.0}, false},      // 8 + 4; the third output has no section, so no rows
        {12, {5.0, 3.0}, true},       // 8 + 5
        {0, {3.0, 3.0, 3.0}, true},   // no rows
    };
    for (const SCase& c : cases) {
        const CImplement implement = MakeImplement(c.rows, c.widths);
        EXPECT_EQ(plugin.CheckRowsToSections(&implement), c.box) << c.rows << " rows, " << c.widths.size();
    }
    boxes.Drain();
    ASSERT_FALSE(boxes.m_shown.empty());
    EXPECT_EQ(boxes.m_shown.back().heading, "Rows to Sections mis-map!");

    // Without clutch outputs nothing is checked.
    clutches->setInt("clutch_outputs", 0);
    const CImplement odd = MakeImplement(12, {3.2, 3.2, 2.6});
    EXPECT_FALSE(plugin.CheckRowsToSections(&odd));
}

TEST_F(PluginEvents, SectionOutputsAgainstTheImplementsSections)
{
    ConfigItem* boom = addModule(set, 5, 5);
    boom->setInt("boom_sections", 8);
    const CImplement six = MakeImplement(12, {1, 1, 1, 1, 1, 1});
    boxes.Drain();
    boxes.m_shown.clear();
    EXPECT_TRUE(plugin.CheckSectionOutputs(&six));
    boxes.Drain();
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(boxes.m_shown[0].heading, "Multi-Application Control");
    EXPECT_NE(boxes.m_shown[0].text.indexOf("section outputs (8)"), -1);
    EXPECT_NE(boxes.m_shown[0].text.indexOf("implement sections (6)"), -1);
    const CImplement eight = MakeImplement(12, {1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_FALSE(plugin.CheckSectionOutputs(&eight));
    // Once the driver was asked, not again.
    plugin.Kelto().SetSectionOutputCheckDone(true);
    EXPECT_FALSE(plugin.CheckSectionOutputs(&six));
    // A single output is never compared.
    plugin.Kelto().SetSectionOutputCheckDone(false);
    boom->setInt("boom_sections", 1);
    EXPECT_FALSE(plugin.CheckSectionOutputs(&six));
}

TEST_F(PluginEvents, InformationItemsShowTheManagersValuesWhileVisible)
{
    CInfoItemList& items = plugin.infoItems();
    ASSERT_EQ(items.Count(), 7);
    EXPECT_EQ(items.GetItem(0)->GetName(), "Average Population");
    EXPECT_EQ(items.GetItem(6)->GetName(), "Ch4 Product Level");
    // A hidden item keeps its text.
    items.GetItem(CKeltoPlugin::eInfoPopulation)->SetVisible(false);
    Send(CPopulationEvent(34.6, 2, 7, 38.0, 31.0));
    EXPECT_EQ(items.GetItem(CKeltoPlugin::eInfoPopulation)->GetValue(), "");
    items.GetItem(CKeltoPlugin::eInfoPopulation)->SetVisible(true);
    Send(CPopulationEvent(34.6, 2, 7, 38.0, 31.0));
    EXPECT_EQ(items.GetItem(CKeltoPlugin::eInfoPopulation)->GetValue(), "34.6 kS/ha");
    Send(CPopulationEvent(-1.0, 2, 7, 38.0, 31.0));
    EXPECT_EQ(items.GetItem(CKeltoPlugin::eInfoPopulation)->GetValue(), "n/a");

    items.GetItem(CKeltoPlugin::eInfoSpeed)->SetVisible(true);
    Send(CGroundSpeedEvent(0, 1e308));
    EXPECT_EQ(items.GetItem(CKeltoPlugin::eInfoSpeed)->GetValue(), "n/a");
    Send(CGroundSpeedEvent(0, 8.5));
    EXPECT_NE(items.GetItem(CKeltoPlugin::eInfoSpeed)->GetValue().indexOf("8.5"), -1);

    // A channel without a product shows no level.
    items.GetItem(CKeltoPlugin::eInfoLevel + 1)->SetVisible(true);
    CChannelStatusEvent status;
    status.m_channel = 1;
    status.m_productContent = 120.0;
    Send(std::move(status));
    EXPECT_EQ(items.GetItem(CKeltoPlugin::eInfoLevel + 1)->GetValue(), "n/a");
}

// The run screen's items in the driver's units, each number a blank before
// its unit, a speed in the decimals of every speed the display shows and a
// product level in the unit of the channel's page.
TEST_F(PluginEvents, InformationItemsWriteTheDriversUnitsAfterABlank)
{
    SKeltoMetricUnits units;
    CMaterial seed;
    seed.SetType(ProductKinds::eMaterialSeed);
    CMaterial liquid;
    liquid.SetType(ProductKinds::eMaterialLiquid);
    plugin.Kelto().SetChannelMaterial(0, seed);
    plugin.Kelto().SetChannelMaterial(2, liquid);
    CInfoItemList& items = plugin.infoItems();
    for (int item : {int(CKeltoPlugin::eInfoPopulation), int(CKeltoPlugin::eInfoSpeed), int(CKeltoPlugin::eInfoSpacing),
                     int(CKeltoPlugin::eInfoLevel), CKeltoPlugin::eInfoLevel + 2})
        items.GetItem(item)->SetVisible(true);
    struct SCase
    {
        int system;
        int item;
        const char* text;
    };
    const SCase cases[] = {
        {0, CKeltoPlugin::eInfoPopulation, "34.6 kS/ha"}, {1, CKeltoPlugin::eInfoPopulation, "14.0 kS/a"},
        {0, CKeltoPlugin::eInfoSpeed, "8.5 kph"},         {1, CKeltoPlugin::eInfoSpeed, "5.3 mph"},
        {0, CKeltoPlugin::eInfoSpacing, "15.2 cm"},       {1, CKeltoPlugin::eInfoSpacing, "6.00\""},
        {0, CKeltoPlugin::eInfoLevel, "120.0 kS"},        {1, CKeltoPlugin::eInfoLevel, "120.0 kS"},
        {0, CKeltoPlugin::eInfoLevel + 2, "120.0 L"},     {1, CKeltoPlugin::eInfoLevel + 2, "31.7 gal"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(items.GetItem(c.item)->GetName().toStdString() + (c.system == 0 ? " metric" : " imperial"));
        g_pPreferences->m_globalSettingsUnits.Set(c.system);
        PreferenceAccess::ApplyUnitsPreference(units.converter);
        SetNumberFormatUnits(c.system);
        Send(CPopulationEvent(34.56, 2, 7, 38.0, 31.0));
        Send(CGroundSpeedEvent(0, 8.5));
        Send(CSpacingEvent(3, 0.10, 0.20, 0.15, 0.1524));
        for (int channel : {0, 2}) {
            CChannelStatusEvent status;
            status.m_channel = channel;
            status.m_productContent = 120000.0; // seeds, or millilitres
            Send(std::move(status));
        }
        EXPECT_EQ(items.GetItem(c.item)->GetValue().toStdString(), c.text);
    }
    SetNumberFormatUnits(0);
}

// The driver switches the display units while the master reports nothing
// new: the population, the speed, the spacing and the levels are in the new
// units at once, with no new report.
TEST_F(PluginEvents, ASwitchOfUnitsShowsTheManagersValuesAgainAtOnce)
{
    SKeltoMetricUnits units;
    CMaterial seed;
    seed.SetType(ProductKinds::eMaterialSeed);
    CMaterial liquid;
    liquid.SetType(ProductKinds::eMaterialLiquid);
    plugin.Kelto().SetChannelMaterial(0, seed);
    plugin.Kelto().SetChannelMaterial(2, liquid);
    DisplaySetup::SSystemCalls calls;
    calls.displayUnitsChanged = [this] { plugin.displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    DisplaySetup::SetDisplayUnits(0);
    CInfoItemList& items = plugin.infoItems();
    const int shown[] = {CKeltoPlugin::eInfoPopulation, CKeltoPlugin::eInfoSpeed, CKeltoPlugin::eInfoSpacing,
                         CKeltoPlugin::eInfoLevel, CKeltoPlugin::eInfoLevel + 2};
    for (int item : shown)
        items.GetItem(item)->SetVisible(true);
    Send(CPopulationEvent(34.56, 2, 7, 38.0, 31.0));
    Send(CGroundSpeedEvent(0, 8.5));
    Send(CSpacingEvent(3, 0.10, 0.20, 0.15, 0.1524));
    for (int channel : {0, 2}) {
        CChannelStatusEvent status;
        status.m_channel = channel;
        status.m_productContent = 120000.0; // seeds, or millilitres
        Send(std::move(status));
    }
    const char* const texts[2][5] = {{"34.6 kS/ha", "8.5 kph", "15.2 cm", "120.0 kS", "120.0 L"},
                                     {"14.0 kS/a", "5.3 mph", "6.00\"", "120.0 kS", "31.7 gal"}};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(items.GetItem(shown[i])->GetValue().toStdString(), texts[0][i]) << i;
    for (const int system : {1, 0, 1}) {
        SCOPED_TRACE(system);
        DisplaySetup::SetDisplayUnits(system);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(items.GetItem(shown[i])->GetValue().toStdString(), texts[system][i]) << i;
    }
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
    DisplaySetup::SetDisplayUnits(0);
}

// A monitored channel: the logging lock and the field's start and end at
// the master.
TEST_F(PluginSession, FieldOpenAndCloseDriveTheLockAndTheMaster)
{
    set->getItem("channels", true)->getChild(0)->setInt("control_mode", 3);
    auto* system = new CSystemPlugin();
    plugin.start();
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    persona.ClearRecords();

    plugin.fieldOpened();
    EXPECT_TRUE(plugin.IsFieldOpen());
    EXPECT_NE(system->GetLoggingLock() & (1u << CSystemPlugin::eMonitorOnly), 0u);
    EXPECT_FALSE(system->IsLogging());
    ASSERT_TRUE(StepUntil([&] { return !persona.SetsOf(0, 30, 0xF011).empty(); }, 5000));
    EXPECT_EQ(persona.SetsOf(0, 30, 0xF011).back() & 0xFFu, 0u) << "run mode";

    persona.ClearRecords();
    plugin.fieldClosing();
    EXPECT_FALSE(plugin.IsFieldOpen());
    EXPECT_EQ(system->GetLoggingLock() & ((1u << CSystemPlugin::eMonitorOnly) | (1u << CSystemPlugin::eRateControllerConnected)),
              0u);
    ASSERT_TRUE(StepUntil([&] { return !persona.SetsOf(0, 30, 0xF011).empty(); }, 5000));
    EXPECT_EQ(persona.SetsOf(0, 30, 0xF011).back() & 0xFFu, 3u) << "setup mode";
    EXPECT_EQ(plugin.Kelto().GetChannel(0)->GetTargetRate(), 0.0);
    plugin.stop();
    delete system;
}

// The master reports its master switch when it changes: a switch on before
// the field opens (with the tractor ECU on the bus) turns logging on as the
// field opens, under the rate controller's lock.
TEST_F(PluginSession, AMasterSwitchAlreadyOnWhenTheFieldOpensTurnsLoggingOn)
{
    CCanIdentifyingNode tecu(hub, 1, CanTestName(77, 300, 134), CKelto::kTecuAddress, "TECU*1*");
    tecu.Claim();
    auto* system = new CSystemPlugin();
    plugin.start();
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().IsCommsActive(); }, 5000));
    ASSERT_TRUE(StepUntil([&] { return plugin.IsManagerReady(); }, 10000));
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().IsTractorEcuPresent(); }, 10000));
    persona.SendValue(0, 29, 0xF010, 0x0101);
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().IsMasterSwitchOn(); }, 5000));
    // The report of the switch has gone round before the field opens.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    plugin.fieldOpened();
    EXPECT_NE(system->GetLoggingLock() & (1u << CSystemPlugin::eRateControllerConnected), 0u);
    EXPECT_TRUE(system->IsLogging());
    persona.SendValue(0, 29, 0xF010, 0x0001);
    ASSERT_TRUE(StepUntil([&] { return !plugin.Kelto().IsMasterSwitchOn(); }, 5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(system->IsLogging());
    plugin.fieldClosing();
    plugin.stop();
    delete system;
}

// A prescription over the field: the rate at the vehicle's position reaches
// the master as the seed channel's target while the field is open.
TEST_F(PluginSession, PrescriptionRateReachesTheMasterAsTheChannelsTarget)
{
    FPL_ltp_set_origin({-33.5, 147.2, 200.0});
    CField field;
    ASSERT_TRUE(AddSquarePrescription(field, 34.5f));

    plugin.setField(&field);
    plugin.setActive(true);
    plugin.start();
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    ASSERT_NE(plugin.Kelto().GetChannel(0)->GetType(), -1);
    // The channel came from the settings: its name, its rows and the seed
    // drive's default gear ratio.
    EXPECT_EQ(plugin.Kelto().GetChannel(0)->m_name, "1: Corn");
    EXPECT_EQ(plugin.Kelto().GetChannel(0)->m_numberOfRows, 24);
    EXPECT_DOUBLE_EQ(plugin.Kelto().GetChannel(0)->m_gearRatio, 5.5);
    EXPECT_EQ(plugin.Kelto().GetChannel(1)->GetType(), -1) << "no second channel is stored";
    const int ddi = plugin.Kelto().GetChannelRateDDI(0);
    std::uint32_t wire = 0;
    ASSERT_TRUE(CKelto::RateToWire(plugin.Kelto().GetChannel(0)->GetType(), 34.5, wire));
    persona.ClearRecords();

    SGPSData fix;
    fix.m_Position.SetENU(50.0, 50.0, 0.0);
    // Closed field: nothing.
    plugin.ApplyPrescriptionRates(fix);
    EXPECT_NE(plugin.Kelto().GetChannel(0)->GetTargetRate(), 34.5);
    plugin.fieldOpened();
    plugin.ApplyPrescriptionRates(fix);
    EXPECT_DOUBLE_EQ(plugin.Kelto().GetChannel(0)->GetTargetRate(), 34.5);
    ASSERT_TRUE(StepUntil([&] { return !persona.SetsOf(2, 1, ddi).empty(); }, 5000));
    EXPECT_EQ(persona.SetsOf(2, 1, ddi).back(), wire);
    plugin.fieldClosing();
    plugin.stop();
    plugin.setField(nullptr);
    FPL_ltp_clear_origin();
}

// The configuration after the connection sets the channels' targets to 0 on
// the master; once logging starts in an open field the master is told the
// rate the seed channel's run-screen page shows (its default preset), and
// the manager's record (which the diagnostics show as Target) holds it too.
TEST_F(PluginSession, LoggingInAnOpenFieldSendsTheRateTheChannelPageShows)
{
    setPresets(materials()->getChild(0), {78.0, 84.0}, 1);
    const std::string folder = m_temp.path("/field");
    std::filesystem::create_directories(folder);
    CField field;
    ASSERT_TRUE(field.Open(QString::fromStdString(folder)));
    plugin.setField(&field);
    plugin.setActive(true);
    plugin.start();
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    ASSERT_NE(plugin.GetControlPanel(), nullptr);
    const CChannelControlPanel* page = plugin.GetControlPanel()->GetChannelPanel(0);
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(page->GetTargetRate(), 84.0);
    const int ddi = plugin.Kelto().GetChannelRateDDI(0);
    std::uint32_t wire = 0;
    ASSERT_TRUE(CKelto::RateToWire(plugin.Kelto().GetChannel(0)->GetType(), 84.0, wire));
    plugin.fieldOpened();
    persona.ClearRecords();

    ISystemPluginListener& listener = plugin;
    listener.LoggingChanged(true);
    EXPECT_DOUBLE_EQ(plugin.Kelto().GetChannel(0)->GetTargetRate(), 84.0);
    ASSERT_TRUE(StepUntil([&] { return !persona.SetsOf(2, 1, ddi).empty(); }, 5000));
    EXPECT_EQ(persona.SetsOf(2, 1, ddi).back(), wire);
    listener.LoggingChanged(false);
    plugin.fieldClosing();
    plugin.stop();
    plugin.setField(nullptr);
}

namespace {

// The status notices published on the bus (type 1), delivered here.
class CNoticeRecorder : public QObject
{
public:
    CNoticeRecorder()
    {
        g_Dispatcher.AddThreadUser();
        m_record.m_pReceiver = this;
        g_Dispatcher.Subscribe(kNoticeMessage, &m_record, true);
    }
    ~CNoticeRecorder() override
    {
        g_Dispatcher.UnSubAll(&m_record);
        g_Dispatcher.RemoveThreadUser(5000);
    }
    // Delivers what the bus has posted until a notice of the sub-type came
    // (or 5 s).
    bool WaitFor(int subType)
    {
        auto seen = [&] { return std::count(m_subTypes.begin(), m_subTypes.end(), subType) > 0; };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!seen() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return seen();
    }
    std::vector<int> m_subTypes;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Type(QEvent::User + kNoticeMessage))
            m_subTypes.push_back(static_cast<CThreadedMessageEvent*>(event)->Message()->m_SubType);
    }

private:
    SSubscriberRecord m_record;
};

TEST_F(PluginSession, MasterRowsAndStateReachThePagesAndTheStatusPage)
{
    CNoticeRecorder notices;
    CGUISubscriber subscriber;
    auto* screen = new CRunScreen(nullptr, &subscriber);
    plugin.setRunScreen(screen);
    plugin.start();
    CKeltoBottomPages* pages = plugin.GetBottomPages();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(screen->GetBottomTabPanel()->Stack()->widget(0), pages);

    // Each step's events are delivered before the next.
    auto delivered = [](bool done) {
        QCoreApplication::sendPostedEvents();
        return done;
    };
    ASSERT_TRUE(StepUntil([&] { return delivered(plugin.Kelto().IsCommsActive()); }, 5000));
    ASSERT_TRUE(StepUntil([&] { return delivered(plugin.EventCount(eKeltoStateChanged) > 0); }, 1000));
    EXPECT_TRUE(notices.WaitFor(eReceiverStatusNotice));
    // The connection rebuilt the pages for the modules' 24 rows: one page.
    ASSERT_TRUE(StepUntil([&] { return delivered(pages->GetRowPageCount() == 1); }, 5000))
        << pages->GetRowPageCount() << " pages, rows " << plugin.Kelto().GetRowCount();
    EXPECT_EQ(pages->GetRowPanel(1)->GetRowCount(), 24);

    // Row 5 reported by the master reaches the strip and the row page.
    persona.SendRowBurst(5, 5, 0x00002001);
    ASSERT_TRUE(StepUntil([&] { return delivered(pages->GetRowPanel(1)->GetRowData(4).m_values[0] == 0x01u); }, 2000));
    EXPECT_EQ(pages->GetRowPanel(0)->GetRowData(4).m_values[0], 0x01u);

    // A restart keeps one bottom tab.
    plugin.stop();
    plugin.start();
    EXPECT_EQ(screen->GetBottomTabPanel()->PageCount(), 1);
    plugin.stop();
    delete screen;
}

// The channel's settings edited through the hub's channel setup and its
// configuration form reach the master as the manager sends them after the
// restart, each scaled to the nearest count.
TEST_F(PluginSession, ChannelSettingsFromTheSetupFormsReachTheMasterAfterTheRestart)
{
    GuiHarness::Init();
    // The implement the channel's 24 rows lie on.
    CImplement implement;
    implement.setRows(24);
    implement.setSectionCount(1);
    implement.setSectionWidth(0, 18.288);
    COperationsManager::SetImplementSource([&] { return &implement; });
    {
        KeltoSetupDialog hub;
        hub.setKelto(nullptr);
        GuiHarness::WhenModal(
            [&](QWidget* setup) {
                GuiHarness::WhenModal(
                    [&](QWidget* config) {
                        auto* gear = config->findChild<CNumberEdit*>("gearRatioEdit");
                        auto* frequency = config->findChild<CNumberEdit*>("driveFrequencyEdit");
                        ASSERT_TRUE(gear && frequency);
                        gear->SetValue(1.005);
                        frequency->SetValue(120.0);
                        config->findChild<QPushButton*>("okButton")->click();
                    },
                    "KeltoChannelConfigDialog");
                setup->findChild<QPushButton*>("configureChannel")->click();
                setup->findChild<QPushButton*>("okButton")->click();
            },
            "KeltoChannelSetupDialog");
        hub.findChild<QPushButton*>("channelSetupButton")->click();
        EXPECT_TRUE(hub.isRestartRequired());
        // Corn has no default rate: OK asks, and Ignore saves all the same.
        CKeltoBoxAnswerer answers([](const QString&) { return QString("Ignore"); });
        hub.findChild<QPushButton*>("okButton")->click();
        EXPECT_EQ(answers.m_texts.size(), 1u);
    }
    EXPECT_GE(savesOf("VRWorkingSets"), 1);

    plugin.start();
    ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
    const auto gear = persona.SetsOf(2, 1, 0xE208);
    ASSERT_FALSE(gear.empty());
    EXPECT_EQ(gear.back(), 1005u);
    const auto frequency = persona.SetsOf(2, 1, 0xE204);
    ASSERT_FALSE(frequency.empty());
    EXPECT_EQ(frequency.back(), 120u);
    const auto rows = persona.SetsOf(2, 1, 0xE200);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back() & 0xFFu, 24u);
    plugin.stop();
    COperationsManager::SetImplementSource(nullptr);
}

} // namespace
