// The forms the product-control plugin opens from the configuration screen:
// the setup hub bound to the manager, whose OK checks the implement's
// sections and stores the section count; the module form's Auto Config and
// the reported modules it then lists; the calibration menu that gets the
// manager's events and the GPS positions while it is open; the diagnostics
// form and the fault log it clears through the plugin; and coverage logging
// reaching the manager.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "KeltoBoxRecorder.h"
#include "KeltoTree.h"

#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GuiServices.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Paths.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibrationDialog.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"
#include "plugins/PDControl/KeltoErrorHistory.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/ModuleSetupDialog.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/FaultLogFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using keltoboxes::CBoxRecorder;

namespace {

// Drives the product-control plugin's real forms from the inside and checks what they leave behind
// in the manager, the configuration tree and the fault log file. The fixture builds a small tree
// with one working set, one module and a corn channel, then starts the plugin on it. A test that
// opens a form first registers a handler with WhenModal and then calls the plugin's run method;
// the handler inspects the form and presses its buttons while that call is still running, and the
// checks after the call see the outcome. Nested forms need nested handlers, each registered before
// the click that brings its form up.
CImplement MakeImplement(int rows, int sections)
{
    CImplement implement;
    implement.setRows(rows);
    implement.setSectionCount(sections);
    for (int i = 0; i < sections; ++i)
        implement.setSectionWidth(i, 1.0);
    return implement;
}

// Looks the button up by object name among all descendants of the form. The result is null when
// there is no such button, so tests that read its properties first assert on it.
QPushButton* Button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(name);
}

class PluginForms : public KeltoTree
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        // The Auto Config test sends back this same serial and model, so its report describes the
        // set that is already current here.
        set = addCurrentWorkingSet(0x012345, 0);
        addModule(set, 0, 1)->setInt("row_count", 12);
        setPresets(addMaterial("Corn", 0), {30000.0}, 0);
        addChannel(set, 0);
        // Started last, once the tree holds the set, module and channel. A failed assertion here
        // keeps the test body from running, though TearDown still runs.
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
    }
    void TearDown() override
    {
        // Counts the forms still open. A test that leaves one behind fails here, even if its own
        // checks passed.
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        // Runs a second time in the test that has already stopped the plugin, so stop() has to
        // accept a plugin without a manager.
        plugin.stop();
        // The source is static and would carry over into the next test, where the lambda from the
        // setup test would refer to a local that no longer exists.
        COperationsManager::SetImplementSource(nullptr);
        KeltoTree::TearDown();
    }
    // sendEvent delivers synchronously, so the temporary event outlives its handling and a test
    // can check the effect on the very next line.
    void Send(QEvent&& event) { QCoreApplication::sendEvent(&plugin, &event); }

    // This member hides the base fixture's plugin() accessor, which has to be written
    // KeltoTree::plugin() in the tests.
    CKeltoPlugin plugin;
    ConfigItem* set = nullptr;
    CBoxRecorder boxes;
};

TEST_F(PluginForms, SetupHubIsBoundToTheManagerAndItsOkChecksTheSectionOutputs)
{
    SGuiServices services;
    services.isPluginActive = [](int type) { return type == 10; };
    GuiServices::Install(services);
    // Gives the set eight section outputs against the implement's six, the mismatch that makes OK
    // ask the operator.
    addModule(set, 5, 5)->setInt("boom_sections", 8);
    CImplement implement = MakeImplement(12, 6);
    // Hands out the address of the local, so assigning a new implement to it later changes what
    // the source reports without installing another source.
    COperationsManager::SetImplementSource([&] { return &implement; });
    // Discards boxes raised while the fixture started, so that the empty check at the end speaks
    // for this test alone.
    boxes.Drain();
    boxes.m_shown.clear();
    CKeltoBoxAnswerer answers([](const QString&) { return QString("No"); });

    KeltoSetupDialog* seen = nullptr;
    // An assertion that fails in this lambda leaves only the lambda. The pointer then stays null
    // and the check after runSetup ends the test.
    GuiHarness::WhenModal(
        [&](QWidget* widget) {
            auto* hub = qobject_cast<KeltoSetupDialog*>(widget);
            ASSERT_NE(hub, nullptr);
            seen = hub;
            EXPECT_EQ(hub->objectName(), "KeltoSetupDialog");
            EXPECT_EQ(hub->size(), QSize(640, 480));
            // Compares addresses: the hub must work on the plugin's own manager, not on a copy.
            EXPECT_EQ(hub->kelto(), &plugin.Kelto());
            struct SCase
            {
                const char* name;
                const char* text;
                bool enabled;
            };
            const SCase cases[] = {
                {"rowSensorSetupButton", "Row Sensors", true},
                {"moduleSetupButton", "Modules", true},
                {"backupConfigButton", "Backup Config", true},
                {"okButton", "OK", true},
            };
            for (const SCase& c : cases) {
                QPushButton* button = Button(hub, c.name);
                ASSERT_NE(button, nullptr) << c.name;
                EXPECT_EQ(button->text(), c.text) << c.name;
                EXPECT_EQ(button->isEnabled(), c.enabled) << c.name;
            }
            auto* summary = hub->findChild<QLabel*>("channelSummary");
            ASSERT_NE(summary, nullptr);
            EXPECT_NE(summary->text().indexOf("Channel 1: Corn"), -1) << summary->text().toStdString();
            GuiHarness::PostClick(Button(hub, "okButton"));
        },
        "KeltoSetupDialog");
    plugin.runSetup(true, 0);
    ASSERT_NE(seen, nullptr);
    // The plugin keeps the hub after it closes, unlike the calibration menu, whose pointer is null
    // again once it is done.
    EXPECT_EQ(plugin.GetSetupDialog(), seen);
    // Eight outputs against six sections: the operator is asked once.
    EXPECT_TRUE(plugin.Kelto().IsSectionOutputCheckDone());
    // Fatal on purpose, because the next line indexes the first text.
    ASSERT_EQ(answers.m_texts.size(), 1u);
    EXPECT_NE(answers.m_texts[0].indexOf("section outputs (8)"), -1);
    // With the answer "No" the implement keeps its six sections; only the stored section_control
    // value follows the outputs, as minus eight.
    EXPECT_EQ(implement.getSectionCount(), 6);
    EXPECT_EQ(KeltoTree::plugin()->getInt("section_control", 0), -8);
    EXPECT_FALSE(plugin.needsRestart());

    // The hub is reused; with matching sections no box comes.
    implement = MakeImplement(12, 8);
    // The source now reports eight sections for eight outputs. The texts of the first round are
    // cleared so that any entry found later must come from this one.
    answers.m_texts.clear();
    GuiHarness::WhenModal([&](QWidget* widget) { GuiHarness::Click(Button(widget, "okButton")); },
                          "KeltoSetupDialog");
    plugin.runSetup(true, 0);
    EXPECT_EQ(plugin.GetSetupDialog(), seen);
    EXPECT_TRUE(answers.m_texts.empty());
    // Boxes still waiting are taken in first; otherwise the list could look empty too early.
    boxes.Drain();
    EXPECT_TRUE(boxes.m_shown.empty());
    GuiServices::Uninstall();
}

TEST_F(PluginForms, ModuleFormsAutoConfigAsksTheMasterAndListsTheReportedModules)
{
    bool moduleFormSeen = false;
    GuiHarness::WhenModal(
        [&](QWidget* hub) {
            // Registered from within the hub's handler and before the button is pressed, so it is
            // waiting when the module form comes up on top of the hub.
            GuiHarness::WhenModal(
                [&](QWidget* widget) {
                    auto* form = qobject_cast<ModuleSetupDialog*>(widget);
                    ASSERT_NE(form, nullptr);
                    moduleFormSeen = true;
                    auto* list = form->findChild<QListWidget*>("workingSetList");
                    QPushButton* autoConfig = Button(form, "autoConfigButton");
                    ASSERT_NE(list, nullptr);
                    ASSERT_NE(autoConfig, nullptr);
                    // The list is built at the form's first refresh; the
                    // master is not connected, so no status comes.
                    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return list->count() == 1; }));
                    // The one row is the master, named by its model: model 0 gives "PDC".
                    EXPECT_EQ(list->item(0)->text(), "PDC  #0...");
                    EXPECT_EQ(autoConfig->text(), "Auto Config");

                    GuiHarness::Click(autoConfig);
                    // One click has to put both sides into the collecting state, the manager and
                    // the form. OK stays disabled meanwhile, so the form can't be accepted halfway
                    // through.
                    EXPECT_TRUE(plugin.Kelto().IsAutoConfigCollecting());
                    EXPECT_TRUE(form->IsAutoConfiguring());
                    EXPECT_EQ(autoConfig->text(), "Configuring...");
                    EXPECT_FALSE(Button(form, "okButton")->isEnabled());

                    // The master's report reaches the plugin, which stores it
                    // and hands the form the new settings.
                    auto* results = new ConfigItem("results");
                    results->setInt("master_serial", 0x012345);
                    results->setInt("current_WSMT_model", 0);
                    ConfigItem* modules = results->getItem("modules", true);
                    // Type 0 goes to address 1 and type 1 to address 2. The list should therefore
                    // grow from one row to two, the second being the "18R" module.
                    for (int type : {0, 1}) {
                        auto* module = new ConfigItem("module");
                        module->setInt("type", type);
                        module->setInt("address", type + 1);
                        module->setInt("row_count", 8);
                        modules->addChild(module);
                    }
                    Send(CAutoConfigEvent(results));
                    // The event is handled within Send, so the count and the button text have
                    // changed already. The list is filled by a later refresh and has to be waited
                    // for.
                    EXPECT_EQ(plugin.AutoConfigResultCount(), 1);
                    EXPECT_EQ(autoConfig->text(), "Auto Config");
                    ASSERT_TRUE(GuiHarness::ProcessUntil([&] { return list->count() == 2; }));
                    EXPECT_FALSE(form->IsAutoConfiguring());
                    EXPECT_EQ(list->item(1)->text(), "18R  #0...");
                    // Closing the module form brings the hub up again. This handler must be in
                    // place before the click below, or nothing would press the hub's OK and
                    // runSetup would not return.
                    GuiHarness::WhenModal([](QWidget* again) { GuiHarness::Click(Button(again, "okButton")); },
                                          "KeltoSetupDialog");
                    GuiHarness::Click(Button(form, "okButton"));
                },
                "ModuleSetupDialog");
            GuiHarness::PostClick(Button(hub, "moduleSetupButton"));
        },
        "KeltoSetupDialog");
    plugin.runSetup(true, 0);
    EXPECT_TRUE(moduleFormSeen);
}

TEST_F(PluginForms, CalibrationMenuGetsTheManagersEventsAndPositionsWhileOpen)
{
    // Activation and the channel's config_complete flag are set before the menu opens, as the menu
    // is expected to list the channel straight away.
    plugin.setActive(true);
    CKeltoConfig().GetChannelNode(0)->setBool("config_complete", true);
    KeltoCalibrationDialog* seen = nullptr;
    GuiHarness::WhenModal(
        [&](QWidget* widget) {
            auto* menu = qobject_cast<KeltoCalibrationDialog*>(widget);
            ASSERT_NE(menu, nullptr);
            seen = menu;
            EXPECT_EQ(menu->objectName(), "KeltoCalibrationDialog");
            // The plugin publishes the menu's pointer while the menu is open; that pointer is how
            // events and positions find it.
            EXPECT_EQ(plugin.GetCalibrationDialog(), menu);
            auto* items = menu->findChild<QTreeWidget*>("calibrationItems");
            ASSERT_NE(items, nullptr);
            ASSERT_EQ(items->topLevelItemCount(), 1);
            EXPECT_EQ(items->topLevelItem(0)->text(0), "Channel 1: Corn");

            // Row reports are not passed on; other manager events are.
            Send(CRowFlagsEvent(3, 1, 0, 1, 0));
            Send(CRowDataEvent());
            // Still zero after two row reports, so the count of two below comes from the ground
            // speed and connection events alone.
            EXPECT_EQ(menu->ReceivedEvents(), 0);
            Send(CGroundSpeedEvent(0, 8.5));
            Send(CCommsStateEvent(CCommsStateEvent::eConnected));
            EXPECT_EQ(menu->ReceivedEvents(), 2);

            SNavDataMessage guidance;
            // A default-constructed fix is enough, since the test looks at whether a position
            // arrives and not at its values. Positions have their own counter, apart from the
            // events.
            guidance.m_pVehicleGPSData = std::make_shared<SGPSData>();
            plugin.OnGuidanceData(&guidance);
            EXPECT_EQ(menu->ReceivedPositions(), 1);
            GuiHarness::Click(Button(menu, "okButton"));
        },
        "KeltoCalibrationDialog");
    plugin.runCalibration(0);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(plugin.GetCalibrationDialog(), nullptr);
    // With the menu gone an event goes nowhere else.
    Send(CGroundSpeedEvent(0, 9.0));
    // The plugin counts events itself, whether or not a menu is open: 8.5 arrived with the menu
    // and 9.0 without it, which makes two.
    EXPECT_EQ(plugin.EventCount(eKeltoGroundSpeed), 2);
}

TEST_F(PluginForms, DiagnosticsFormShowsTheManagerAndClearsTheFaultLogThroughThePlugin)
{
    // The entry is written to disk at once, before any form is opened.
    plugin.AddFaultLogEntry(213, "Sensor on row 3, 7 reports population high limit exceeded.");
    const QString path = Platform::Path(CKeltoPlugin::kFaultLogPath);
    // Without this the later check that the file is gone would pass even if it had never been
    // written.
    ASSERT_TRUE(QFile::exists(path));
    bool historySeen = false;
    GuiHarness::WhenModal(
        [&](QWidget* widget) {
            auto* form = qobject_cast<KeltoDiagnosticsDialog*>(widget);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->objectName(), "KeltoDiagnosticsDialog");
            EXPECT_EQ(form->keltoController(), &plugin.Kelto());
            GuiHarness::WhenModal(
                [&](QWidget* inner) {
                    auto* history = qobject_cast<KeltoErrorHistory*>(inner);
                    ASSERT_NE(history, nullptr);
                    historySeen = true;
                    ASSERT_EQ(history->GetList()->count(), 1);
                    EXPECT_NE(history->GetList()->item(0)->text().indexOf("[213] Sensor on row 3, 7"), -1);
                    EXPECT_EQ(Button(history, "clearButton")->text(), "Clear");
                    // Answers the confirmation that Clear raises, and lives only as long as this
                    // handler.
                    CKeltoBoxAnswerer answers([](const QString&) { return QString("Yes"); });
                    GuiHarness::Click(Button(history, "clearButton"));
                    EXPECT_EQ(history->GetList()->count(), 0);
                    EXPECT_FALSE(QFile::exists(path));
                    // Leaving the history returns to the diagnostics form, so its OK must be
                    // arranged before Done is clicked.
                    GuiHarness::WhenModal([](QWidget* again) { GuiHarness::Click(Button(again, "okButton")); },
                                          "KeltoDiagnosticsDialog");
                    GuiHarness::Click(Button(history, "doneButton"));
                },
                "KeltoErrorHistory");
            GuiHarness::PostClick(Button(form, "viewFaultLogButton"));
        },
        "KeltoDiagnosticsDialog");
    plugin.runDiagnostics(0);
    EXPECT_TRUE(historySeen);
    // The plugin's own log object must be emptied as well as the file and the list, or old entries
    // would remain in memory.
    ASSERT_NE(plugin.GetFaultLog(), nullptr);
    EXPECT_TRUE(plugin.GetFaultLog()->GetEntries().isEmpty());
}

TEST_F(PluginForms, CoverageLoggingReachesTheManager)
{
    {
        // The System plugin tells the started plugin (its listener) when
        // logging changes.
        CPreferences preferences;
        CSystemPlugin system;
        // The fixture started the plugin before this System plugin existed. Restarting lets it
        // register as a listener with the new one.
        plugin.stop();
        plugin.start();
        system.SetLogging(true);
        EXPECT_TRUE(system.IsLogging());
        EXPECT_TRUE(plugin.Kelto().GetLoggingState());
        system.SetLogging(false);
        EXPECT_FALSE(plugin.Kelto().GetLoggingState());
    }
    // The System plugin is gone by now. Calling through the listener interface checks the plugin's
    // own handling, without a sender.
    ISystemPluginListener& listener = plugin;
    listener.LoggingChanged(true);
    EXPECT_TRUE(plugin.Kelto().GetLoggingState());
    listener.LoggingChanged(false);
    EXPECT_FALSE(plugin.Kelto().GetLoggingState());
}

TEST_F(PluginForms, WithoutAManagerTheButtonsOpenNothing)
{
    // Leaves the plugin object alive but without a manager, the state in which each entry point
    // below has to return without doing anything.
    plugin.stop();
    ASSERT_FALSE(plugin.HasManager());
    EXPECT_FALSE(plugin.hasSetup(0));
    EXPECT_FALSE(plugin.hasCalibration(0));
    // No form is shown: a modal would be left open and fail the tear-down.
    plugin.runSetup(true, 0);
    plugin.runCalibration(0);
    plugin.runDiagnostics(0);
    // A logging change may arrive with no manager to pass it to, and must be tolerated.
    plugin.OnLoggingChanged(true);
    EXPECT_EQ(plugin.GetCalibrationDialog(), nullptr);
}

} // namespace
