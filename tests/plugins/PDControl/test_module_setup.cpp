// The module setup form as a dealer reaches it (the plugin's Setup, then the
// hub's Modules) against the working-set master persona on the CAN hub: the
// module list with its icons and statuses, the fields of each module type,
// auto-configuration, Check Setup, moves and the master reset. The form's
// timer is taken over: each expiry is checked for its period and run by the
// test after the manager has been stepped for that long on the CAN clock.
#include "GuiHarness.h"
#include "KeltoBoxAnswerer.h"
#include "KeltoCanSteps.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/Pictures.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/ModuleSetupDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

const QStringList kIcons = {"kelto_master_icon.png",        "kelto_master_offline_icon.png",
                            "kelto_master_failed_icon.png", "kelto_member_icon.png",
                            "kelto_member_offline_icon.png", "kelto_member_failed_icon.png",
                            "kelto_switch_box_icon.png",    "kelto_switch_box_failed_icon.png"};

template <class T>
T* Child(QWidget* form, const char* name)
{
    T* child = form->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QString Text(QWidget* form, const char* name)
{
    auto* label = form->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

// The colour in the middle of a list entry's icon.
// The picture of a module's row, by the name it was loaded under.
QString IconName(QListWidgetItem* item)
{
    return Pictures::NameOf(item->icon());
}

struct STimerState
{
    bool active = false;
    int interval = 0;
    bool once = false;
};

// The plugin against the persona: a planter master (PDC) with 8 rows at
// address 1 and a row module with 16 at address 2; the settings also hold
// a boom output module at address 3 that the master does not report.
class ModuleSetup : public KeltoTree
{
protected:
    ModuleSetup() : persona(hub, 1, PersonaSettings()), plugin(&CanMs) {}
    static CWsmPersona::Settings PersonaSettings()
    {
        CWsmPersona::Settings s;
        s.resetSilenceMs = 10000;
        return s;
    }
    void SetUp() override
    {
        GuiHarness::Init();
        ASSERT_TRUE(hub.IsListening());
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        ASSERT_TRUE(GuiHarness::InstallPictures(kIcons));
        CKelto::SetCanManager(&manager);
        persona.SetModel(0, 0);
        persona.SetModuleCount(2);
        persona.SetModule(1, 0, 0x012345, 8);
        persona.SetModule(2, 1, 0x000777, 16);
        persona.Claim();
        set = addCurrentWorkingSet(0x012345, 0);
        master = addModule(set, 0, 1);
        master->setInt("row_count", 8);
        master->setInt("serial", 0x012345);
        rowModule = addModule(set, 1, 2);
        rowModule->setInt("row_count", 16);
        rowModule->setInt("serial", 0x000777);
        boom = addModule(set, 5, 3);
        boom->setInt("boom_sections", 4);
        addMaterial("Corn", 0);
        addChannel(set, 0)->setInt("number_of_rows", 24);
        implement.setRows(24);
        implement.setSectionCount(4);
        for (int i = 0; i < 4; ++i)
            implement.setSectionWidth(i, 1.0);
        COperationsManager::SetImplementSource([this] { return &implement; });
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
        ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
        ASSERT_TRUE(StepUntil([&] { return plugin.Kelto().IsWSMTOnline(); }, 5000));
        StepUntil([&] { return kelto().GetRequestQueueSize() == 0 && kelto().GetCheckListSize() == 0; }, 10000);
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        plugin.stop();
        COperationsManager::SetImplementSource(nullptr);
        CKelto::SetCanManager(nullptr);
        KeltoTree::TearDown();
    }

    CKelto& kelto() { return plugin.Kelto(); }
    void Step()
    {
        KeltoStep(manager, hub, plugin.Kelto());
        persona.Tick();
    }
    bool StepUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        return KeltoStepUntil([this] { Step(); }, done, limitMs);
    }
    void StepMs(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            Step();
    }
    // The form's timer as the last action left it; it is stopped so that
    // only the test runs its expiries.
    void TakeTimer(ModuleSetupDialog& form)
    {
        QTimer* t = form.Timer();
        timer = {t->isActive(), t->interval(), t->isSingleShot()};
        t->stop();
    }
    // One expiry: the timer must be running with that period; the manager
    // runs that long first.
    void Expire(ModuleSetupDialog& form, int ms, bool once)
    {
        EXPECT_TRUE(timer.active) << "expiry after " << ms << " ms";
        EXPECT_EQ(timer.interval, ms);
        EXPECT_EQ(timer.once, once) << "expiry after " << ms << " ms";
        StepMs(ms);
        // A periodic timer goes on running; a single shot has fired.
        if (!once) {
            form.Timer()->setSingleShot(false);
            form.Timer()->start(ms);
        }
        form.onTimeout();
        TakeTimer(form);
    }
    // The persona reports a module's status.
    void ReportStatus(int module, int status)
    {
        persona.SendValue(4, module, 0xE409, static_cast<std::uint32_t>(status) << 8);
        for (int i = 0; i < 5; ++i)
            Step();
    }
    void Select(ModuleSetupDialog& form, int row)
    {
        auto* list = form.findChild<QListWidget*>("workingSetList");
        ASSERT_NE(list, nullptr);
        ASSERT_LT(row, list->count());
        GuiHarness::Click(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
    QStringList Entries(ModuleSetupDialog& form)
    {
        QStringList out;
        auto* list = form.findChild<QListWidget*>("workingSetList");
        for (int i = 0; list && i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    int SelectedRow(ModuleSetupDialog& form)
    {
        auto* list = form.findChild<QListWidget*>("workingSetList");
        return list ? list->currentRow() : -2;
    }
    std::vector<int> StoredTypes()
    {
        std::vector<int> types;
        ConfigItem* modules = CKeltoConfig().GetModulesNode(false);
        for (int i = 0; modules && i < modules->getChildCount(); ++i)
            types.push_back(modules->getChild(i)->getInt("type", -1));
        return types;
    }
    // The plugin's Setup (the configuration screen in administration mode
    // calls it), the hub's Modules, then body on the module form. The form
    // is closed with OK unless body closed it, and the hub with OK once the
    // form is gone, when it is still open.
    void WithModuleForm(const std::function<void(ModuleSetupDialog&)>& body)
    {
        bool seen = false;
        GuiHarness::WhenModal(
            [&](QWidget* hubWidget) {
                GuiHarness::WhenModal(
                    [&, hubWidget](QWidget* widget) {
                        auto* form = qobject_cast<ModuleSetupDialog*>(widget);
                        ASSERT_NE(form, nullptr);
                        seen = true;
                        TakeTimer(*form);
                        CloseHubAfter(hubWidget, form);
                        body(*form);
                        if (form->isVisible()) {
                            QPushButton* ok = form->findChild<QPushButton*>("okButton");
                            ASSERT_TRUE(ok && ok->isEnabled()) << "OK must close the form";
                            GuiHarness::Click(ok);
                        }
                    },
                    "ModuleSetupDialog", ScaledTimeoutMs(5000));
                GuiHarness::PostClick(hubWidget->findChild<QPushButton*>("moduleSetupButton"));
            },
            "KeltoSetupDialog", ScaledTimeoutMs(5000));
        plugin.runSetup(true, 0);
        EXPECT_TRUE(seen);
    }
    // Once the form has closed, the test closes the hub (Escape: its OK
    // would check the whole setup, which these tests leave unfinished)
    // unless the hub closed itself; hubClosedByTest counts those closings.
    void CloseHubAfter(QWidget* hubWidget, QWidget* form)
    {
        auto* poll = new QTimer(hubWidget);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, hubWidget, [this, poll, hubWidget, form] {
            if (form->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            if (hubWidget->isVisible()) {
                ++hubClosedByTest;
                static_cast<QDialog*>(hubWidget)->reject();
            }
        });
        poll->start();
    }
    int hubClosedByTest = 0;
    // The master was sent this change threshold of a module's status.
    bool Threshold(int module, std::uint32_t value)
    {
        for (const SWsmMessage& m : persona.Received(8))
            if (m.element == 4 && m.subElement == module && m.ddi == 0xE409 && m.value == value)
                return true;
        return false;
    }
    // Sets of a DDI the persona was sent, in order.
    std::vector<std::uint32_t> Sets(int element, int sub, int ddi) { return persona.SetsOf(element, sub, ddi); }

    SFakeCanClock fakeClock;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona;
    CKeltoPlugin plugin;
    CImplement implement;
    ConfigItem* set = nullptr;
    ConfigItem* master = nullptr;
    ConfigItem* rowModule = nullptr;
    ConfigItem* boom = nullptr;
    STimerState timer;
};

TEST(ModuleSetupTexts, SwitchDistributionSharesTheSectionsOverTheSwitches)
{
    struct SCase
    {
        int total;
        int switches;
        const char* text;
    };
    const SCase cases[] = {
        {10, 4, "2332"},   // two switches with one more in the middle
        {3, 5, "111--"},   // fewer sections than switches
        {8, 4, "2222"},    // an even share
        {13, 7, "122222 2"}, // a blank after the sixth switch
        {5, 0, "No output modules!"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ModuleSetupDialog::DistributionText(c.total, c.switches), c.text) << c.total << "/" << c.switches;
}

TEST_F(ModuleSetup, ListShowsTheReportedModulesTheirStatusesAndIconsAndRefreshesEveryThreeSeconds)
{
    // The row module is offline at the master.
    persona.SetValue(4, 2, 0xE409, 1u << 8);
    WithModuleForm([&](ModuleSetupDialog& form) {
        EXPECT_EQ(form.objectName(), "ModuleSetupDialog");
        EXPECT_EQ(form.size(), QSize(640, 480));
        EXPECT_EQ(form.GetTitleLabel()->text(), "Multi-Application Control Setup");
        // Nothing is listed before the first expiry, at 250 ms; meanwhile
        // the master is asked to report each module's status.
        EXPECT_TRUE(Entries(form).isEmpty());
        Expire(form, 250, false);
        for (int module : {1, 2})
            EXPECT_TRUE(Threshold(module, 1)) << module;
        // The third module is not one the master holds: no status yet.
        const QStringList first = {"PDC  #74565 [OK]", "18R  #1911 [OFFLINE]", "BOM  #0..."};
        EXPECT_EQ(Entries(form), first);
        EXPECT_EQ(SelectedRow(form), 0);
        auto* list = Child<QListWidget>(&form, "workingSetList");
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(IconName(list->item(0)), "kelto_master_icon.png");
        EXPECT_EQ(IconName(list->item(1)), "kelto_member_offline_icon.png");
        EXPECT_EQ(IconName(list->item(2)), "kelto_member_failed_icon.png");
        for (int tick = 2; tick <= 4; ++tick)
            Expire(form, 3000, false);
        EXPECT_EQ(Entries(form), first);
        // After four expiries it has no response.
        Expire(form, 3000, false);
        EXPECT_EQ(list->item(2)->text(), "BOM  #0 [NO RESPONSE]");
        // The only change: that entry is selected, its outputs after none.
        EXPECT_EQ(SelectedRow(form), 2);
        EXPECT_EQ(Text(&form, "outputRange"), "1 - 4");

        // One module changing its status becomes the selected entry; the
        // second module's 16 rows follow the master's 8.
        ReportStatus(2, 0);
        Expire(form, 3000, false);
        EXPECT_EQ(list->item(1)->text(), "18R  #1911 [OK]");
        EXPECT_EQ(IconName(list->item(1)), "kelto_member_icon.png");
        EXPECT_EQ(SelectedRow(form), 1);
        EXPECT_EQ(Text(&form, "rowRange"), "9 - 24");
        EXPECT_EQ(Child<QStackedWidget>(&form, "sensorOptions")->currentIndex(), 0);
    });
    // Closing stopped the status reports.
    StepMs(100);
    for (int module : {1, 2})
        EXPECT_TRUE(Threshold(module, 0)) << module;
}

TEST_F(ModuleSetup, FieldsFollowTheModuleTypeAndTheReportedCapacities)
{
    // The master module may report one accessory input; a switch module
    // shares the boom sections.
    master->setInt("max_accessories", 0);
    master->setInt("rpm_count", 1);
    boom->setInt("boom_sections", 10);
    ConfigItem* switches = addModule(set, 6, 4);
    switches->setInt("boom_section_switches", 5);
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        auto* sensorOptions = Child<QStackedWidget>(&form, "sensorOptions");
        auto* modelOptions = Child<QStackedWidget>(&form, "modelSpecificOptions");
        auto* rows = Child<CNumberEdit>(&form, "rowSensors");
        auto* resetMaster = Child<QPushButton>(&form, "resetMasterbutton");

        // The master (model 0): its rows, the accessory choice (disabled:
        // no accessory input), Reset Master.
        ASSERT_EQ(SelectedRow(form), 0);
        EXPECT_EQ(sensorOptions->currentIndex(), 0);
        EXPECT_EQ(modelOptions->currentIndex(), 0);
        EXPECT_EQ(Text(&form, "rowRange"), "1 - 8");
        EXPECT_FALSE(Child<QComboBox>(&form, "accessorySensor")->isEnabled());
        EXPECT_EQ(Child<QComboBox>(&form, "accessorySensor")->currentText(), "Disabled");
        EXPECT_TRUE(resetMaster->isVisibleTo(&form));
        // The master reports 8 rows at most: the field takes no more.
        rows->SetInt(20);
        EXPECT_EQ(rows->GetInt(), 8);
        rows->SetInt(8);

        // The row module: 16 rows at most, reported by the master.
        Select(form, 1);
        EXPECT_FALSE(resetMaster->isVisibleTo(&form));
        EXPECT_EQ(Text(&form, "rowRange"), "9 - 24");
        rows->SetInt(99);
        EXPECT_EQ(rows->GetInt(), 16);
        rows->SetInt(16);
        // The keypad edits the count and the ranges follow.
        std::string keypadRange;
        GuiHarness::WhenModal(
            [&](QWidget* modal) {
                auto* keypad = static_cast<NumberKeyboard*>(modal);
                keypadRange = keypad->GetRangeLabel()->text().toStdString();
                GuiHarness::Click(keypad->GetDigitKey(1));
                GuiHarness::Click(keypad->GetDigitKey(2));
                GuiHarness::PostClick(keypad->GetOkKey());
            },
            "NumberKeyboard", ScaledTimeoutMs(5000));
        GuiHarness::Click(rows);
        EXPECT_NE(keypadRange.find("16"), std::string::npos) << keypadRange;
        EXPECT_EQ(rowModule->getInt("row_count", 0), 12);
        EXPECT_EQ(Text(&form, "rowRange"), "9 - 20");

        // The switch module: four switches over the ten boom sections.
        Select(form, 3);
        EXPECT_EQ(sensorOptions->currentIndex(), 2);
        EXPECT_EQ(Text(&form, "labelMaxSwitches"), "4");
        EXPECT_EQ(Text(&form, "labelNumSwitches"), "2332");
        EXPECT_FALSE(Child<QPushButton>(&form, "moveUp")->isVisibleTo(&form));

        // The boom output module: its outputs, at most 6 (the master
        // reports none for it).
        Select(form, 2);
        EXPECT_EQ(sensorOptions->currentIndex(), 1);
        EXPECT_EQ(modelOptions->currentIndex(), 2);
        EXPECT_EQ(Text(&form, "outputRange"), "1 - 10");
        EXPECT_EQ(Child<CNumberEdit>(&form, "numSections")->GetInt(), 6);
        EXPECT_TRUE(Child<QPushButton>(&form, "moveUp")->isVisibleTo(&form));
    });
    // OK saved what was shown: the accessory off (no RPM or pressure
    // sensors), the new row count, the boom outputs within their limit.
    EXPECT_EQ(master->getInt("rpm_count", -1), 0);
    EXPECT_EQ(master->getInt("pressure_count", -1), 0);
    EXPECT_EQ(rowModule->getInt("row_count", 0), 12);
    EXPECT_EQ(boom->getInt("boom_sections", 0), 6);
}

TEST_F(ModuleSetup, AutoConfigAsksTheMasterAndListsWhatItDetected)
{
    // The master now has a planter output module in second place.
    persona.SetModule(2, 8, 0x000333, 0);
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        auto* autoConfig = Child<QPushButton>(&form, "autoConfigButton");
        auto* checkSetup = Child<QPushButton>(&form, "checkSetupButton");
        auto* ok = Child<QPushButton>(&form, "okButton");
        GuiHarness::Click(autoConfig);
        TakeTimer(form);
        EXPECT_TRUE(timer.active);
        EXPECT_TRUE(timer.once);
        EXPECT_EQ(timer.interval, 45000);
        EXPECT_EQ(autoConfig->text(), "Configuring...");
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(checkSetup->isEnabled());
        EXPECT_TRUE(Entries(form).isEmpty());

        // The master detects its modules; the plugin takes them into the
        // settings and the hub hands them to the form.
        ASSERT_TRUE(StepUntil(
            [&] {
                QCoreApplication::sendPostedEvents();
                return plugin.AutoConfigResultCount() == 1;
            },
            20000));
        EXPECT_EQ(Sets(0, 2, 0xF001).front(), 1000u);
        TakeTimer(form);
        EXPECT_EQ(autoConfig->text(), "Auto Config");
        EXPECT_TRUE(checkSetup->isEnabled());
        Expire(form, 250, false);
        ASSERT_GE(Entries(form).size(), 2);
        EXPECT_TRUE(Entries(form)[0].startsWith("PDC  #74565")) << Entries(form)[0].toStdString();
        EXPECT_TRUE(Entries(form)[1].startsWith("POM  #819")) << Entries(form)[1].toStdString();
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(form.IsAutoConfiguring());
    });
    const std::vector<int> types = StoredTypes();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(types[1], 8);
}

TEST_F(ModuleSetup, AutoConfigWithoutResultGivesTheFormBackAndSaysWhy)
{
    persona.SetEcho(0xF001, CWsmPersona::eEchoSilent);
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        GuiHarness::Click(Child<QPushButton>(&form, "autoConfigButton"));
        TakeTimer(form);
        Expire(form, 45000, true);
        EXPECT_EQ(plugin.AutoConfigResultCount(), 0);
        // The modules as configured before, and the form usable again.
        EXPECT_EQ(Entries(form).size(), 3);
        EXPECT_EQ(Child<QPushButton>(&form, "autoConfigButton")->text(), "Auto Config");
        EXPECT_TRUE(Child<QPushButton>(&form, "autoConfigButton")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(&form, "checkSetupButton")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(&form, "okButton")->isEnabled());
        auto* progress = Child<QLabel>(&form, "resetMasterProgressLabel");
        EXPECT_TRUE(progress->isVisibleTo(&form));
        EXPECT_EQ(progress->text(), ModuleSetupDialog::LinkFailureText());
        EXPECT_TRUE(progress->text().startsWith("Unable to establish link to WSMT."));
        EXPECT_EQ(timer.interval, 3000);
        EXPECT_FALSE(timer.once);
    });
    EXPECT_EQ(StoredTypes(), std::vector<int>({0, 1, 5}));
}

TEST_F(ModuleSetup, CheckSetupSendsItsCodeAndWaitsEightSeconds)
{
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        auto* autoConfig = Child<QPushButton>(&form, "autoConfigButton");
        auto* checkSetup = Child<QPushButton>(&form, "checkSetupButton");
        GuiHarness::Click(checkSetup);
        TakeTimer(form);
        EXPECT_EQ(checkSetup->text(), "Detecting...");
        EXPECT_FALSE(autoConfig->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(&form, "okButton")->isEnabled());
        StepMs(200);
        const std::vector<std::uint32_t> sets = Sets(0, 2, 0xF001);
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets.back(), 1005u);
        Expire(form, 8000, true);
        EXPECT_EQ(checkSetup->text(), "Check Setup");
        EXPECT_TRUE(autoConfig->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(&form, "okButton")->isEnabled());
        EXPECT_EQ(timer.interval, 3000);
    });
}

TEST_F(ModuleSetup, MoveTellsTheMasterWithItsTimingAndSelectsTheMovedModuleAgain)
{
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        ReportStatus(1, 0);
        ReportStatus(2, 0);
        Select(form, 1);
        auto* progress = Child<QLabel>(&form, "resetMasterProgressLabel");
        GuiHarness::Click(Child<QPushButton>(&form, "moveUp"));
        TakeTimer(form);
        EXPECT_TRUE(form.IsListBusy());
        // The settings follow at once; the master is told.
        EXPECT_EQ(StoredTypes(), std::vector<int>({1, 0, 5}));
        StepMs(50);
        EXPECT_EQ(Sets(4, 2, 0xE405), std::vector<std::uint32_t>({1u}));
        // A selection while the move runs is ignored.
        Select(form, 2);
        EXPECT_EQ(form.CurrentIndex(), 0);

        Expire(form, 100, true);
        EXPECT_TRUE(progress->isVisibleTo(&form));
        EXPECT_EQ(progress->text(), "<b>Busy...</b>");
        EXPECT_FALSE(Child<QPushButton>(&form, "okButton")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(&form, "autoConfigButton")->isEnabled());
        persona.ClearRecords();
        Expire(form, 800, true);
        Expire(form, 600, true);
        // The module order was read again meanwhile.
        for (int module : {1, 2})
            for (int ddi : {0xE406, 0xE403})
                EXPECT_GE(persona.CountOf(2, 4, module, ddi), 1) << module << "/" << ddi;
        EXPECT_FALSE(form.IsListBusy());
        EXPECT_FALSE(progress->isVisibleTo(&form));
        EXPECT_TRUE(Child<QPushButton>(&form, "okButton")->isEnabled());
        EXPECT_EQ(timer.interval, 3000);
        EXPECT_FALSE(timer.once);
        EXPECT_EQ(SelectedRow(form), 0);
        EXPECT_EQ(Text(&form, "rowRange"), "1 - 16");
        EXPECT_TRUE(Entries(form)[0].startsWith("18R  #1911")) << Entries(form)[0].toStdString();
        EXPECT_FALSE(Child<QPushButton>(&form, "moveUp")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(&form, "moveDown")->isEnabled());
    });
    // The master's order and the settings agree after the re-read.
    CKeltoModule first;
    ASSERT_TRUE(kelto().GetModuleRecord(0, first));
    EXPECT_EQ(first.m_type, 1);
    EXPECT_EQ(StoredTypes(), std::vector<int>({1, 0, 5}));
    ConfigItem* modules = CKeltoConfig().GetModulesNode(false);
    EXPECT_EQ(modules->getChild(0)->getInt("address", 0), 1);
    EXPECT_EQ(modules->getChild(1)->getInt("address", 0), 2);
}

TEST_F(ModuleSetup, OkRebuildsTheRowPatternOnlyWhenItsAssignedSensorsMissTheModuleRows)
{
    implement.setRows(26);
    struct SCase
    {
        const char* what;
        std::string stored;
        std::string after;
    };
    const std::string rows24(24, 'P');
    const SCase cases[] = {
        // 24 assigned sensors and four unassigned positions: kept as it is.
        {"assigned match", std::string(12, 'P') + "__" + std::string(10, 'P') + "DB__", std::string()},
        // 20 assigned for 24 rows: built anew for the longer implement.
        {"assigned short", std::string(20, 'P') + "____", rows24 + "__"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigItem* sensors = CKeltoConfig().GetSensorsNode(true);
        sensors->setString("row_sensors.boom_pattern", c.stored);
        WithModuleForm([&](ModuleSetupDialog& form) { Expire(form, 250, false); });
        EXPECT_EQ(sensors->getString("row_sensors.boom_pattern", ""), c.after.empty() ? c.stored : c.after);
    }
}

TEST_F(ModuleSetup, AWorkingSetWithoutModulesListsNothingAndOkOnlyCloses)
{
    set->removeChild("modules");
    ConfigItem* sensors = CKeltoConfig().GetSensorsNode(true);
    sensors->setString("row_sensors.boom_pattern", "PP");
    // The hub may ask about the missing modules once the form is closed.
    CKeltoBoxAnswerer answerer([](const QString&) { return QString("Ignore"); });
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        Expire(form, 3000, false);
        EXPECT_TRUE(Entries(form).isEmpty());
        EXPECT_EQ(SelectedRow(form), -1);
        EXPECT_EQ(form.CurrentIndex(), -1);
        EXPECT_FALSE(Child<QPushButton>(&form, "moveUp")->isEnabled());
    });
    StepMs(100);
    EXPECT_EQ(sensors->getString("row_sensors.boom_pattern", ""), "PP");
    EXPECT_FALSE(set->hasItem("modules"));
}

TEST_F(ModuleSetup, ResetMasterAnsweredCancelSendsNothing)
{
    CKeltoBoxAnswerer answerer([](const QString&) { return QString("Cancel"); });
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        ASSERT_EQ(SelectedRow(form), 0);
        GuiHarness::Click(Child<QPushButton>(&form, "resetMasterbutton"));
        StepMs(500);
        TakeTimer(form);
        EXPECT_EQ(timer.interval, 3000);
        EXPECT_FALSE(Child<QLabel>(&form, "resetMasterProgressLabel")->isVisibleTo(&form));
    });
    ASSERT_EQ(answerer.m_texts.size(), 1u);
    EXPECT_TRUE(answerer.m_texts[0].startsWith("DO NOT press the Reset Master softkey"));
    EXPECT_EQ(persona.ResetCount(), 0);
    EXPECT_FALSE(kelto().IsMasterReset());
}

TEST_F(ModuleSetup, ResetMasterConfirmedWatchesTheMasterGoAndComeBackThenCloses)
{
    CKeltoBoxAnswerer answerer([](const QString&) { return QString("Reset"); });
    bool closedItself = false;
    WithModuleForm([&](ModuleSetupDialog& form) {
        Expire(form, 250, false);
        auto* progress = Child<QLabel>(&form, "resetMasterProgressLabel");
        GuiHarness::Click(Child<QPushButton>(&form, "resetMasterbutton"));
        TakeTimer(form);
        EXPECT_TRUE(progress->isVisibleTo(&form));
        EXPECT_EQ(progress->text(), "<b>Resetting WSMT...</b>");
        EXPECT_TRUE(Entries(form).isEmpty());
        EXPECT_FALSE(Child<QPushButton>(&form, "okButton")->isEnabled());
        std::vector<QString> seen;
        for (int tick = 2; tick <= 60 && form.isVisible(); ++tick) {
            Expire(form, 1000, false);
            if (seen.empty() || seen.back() != progress->text())
                seen.push_back(progress->text());
        }
        EXPECT_EQ(persona.ResetCount(), 1);
        // The master answered, went offline and came back.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[0], "<b>Busy...</b>");
        EXPECT_EQ(seen[1], "<b>WSMT Resetting...</b>");
        closedItself = !form.isVisible();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(closedItself);
    EXPECT_TRUE(kelto().IsMasterReset());
    EXPECT_FALSE(persona.IsResetting());
    // The hub closed by itself after the form, asking for the restart.
    EXPECT_EQ(hubClosedByTest, 0);
    EXPECT_TRUE(plugin.needsRestart());
}

} // namespace
