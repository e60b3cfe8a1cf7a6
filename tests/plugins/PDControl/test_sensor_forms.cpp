// The row sensor form across the implement (stored row string, patterns,
// extra sensors, the row spacing of disabled rows) and the other-sensor
// form (its sensor tree, the sensor pages written back on switching, the
// liquid pressure ranges, the ground speed sources and the switches).
#include "MaterialFormSteps.h"
#include "TestTime.h"

#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/TabPanels.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "plugins/PDControl/AccessorySensorSetupDialog.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/RowSensorConfigPanel.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using K = CRowSensorConfigPanel;

// Fixture for the row sensor form. A test first calls Setup to store the sensor count, the rows
// and the width, then Open to show the form. Tap and Press drive it, and State and Stored compare
// what the form shows with what it wrote to the working set.
class RowForm : public SetupFormTest
{
protected:
    // The base set-up runs first because the working set is added to the configuration it
    // prepares. The implement source captures this fixture, so TearDown has to clear it again.
    void SetUp() override
    {
        SetupFormTest::SetUp();
        COperationsManager::SetImplementSource([this] { return &implement; });
        set = addCurrentWorkingSet(42, 0);
    }
    // The form goes first, while the implement source and the configuration it works on are still
    // in place. Clearing the source next keeps a later test from calling into a destroyed fixture.
    void TearDown() override
    {
        form.reset();
        COperationsManager::SetImplementSource(nullptr);
        SetupFormTest::TearDown();
    }
    // The number of sensors lives on the module and the number of rows on the implement, so a test
    // can make them differ. Width over rows is the default row spacing, 18.0 / 24 = 0.75. Without
    // a stored string the form has to work out its own rows.
    void Setup(int sensors, int rows, double width, const char* stored = nullptr)
    {
        addModule(set, 0, 1)->setInt("row_count", sensors);
        implement.setRows(rows);
        implement.setWidth(width);
        if (stored)
            set->setString("sensors.row_sensors.boom_pattern", stored);
    }
    // The assignment would build the new form before destroying the old one, so the tests that
    // reopen reset the form first and never have two alive at once.
    void Open()
    {
        form = std::make_unique<CRowSensorSetupDialog>();
        form->setConfig(plugin());
        GuiHarness::ShowFrameless(form.get());
    }
    // Positions count from 0 across the whole boom, while a page's first row number counts from 1.
    // On a page whose first row number is 25, position 26 is cell 26 - 24 = 2. The page is brought
    // to the front before the click. A failed assertion leaves this helper but not the calling
    // test.
    void Tap(int position)
    {
        K* page = form->getPanelForRow(position);
        ASSERT_NE(page, nullptr) << position;
        m_pBoom()->SetCurrentPage(position / CRowSensorSetupDialog::kSensorsPerPage);
        GuiHarness::Click(page, page->CellRect(position - (page->GetFirstRowNumber() - 1)).center());
    }
    // Named like a member but asks the current form on each call, so it stays right after a form
    // has been reset and reopened.
    CToggleTabPanel* m_pBoom() { return form->BoomSensors(); }
    // Gives -9 instead of following a null page, so a position without a page shows up as a failed
    // comparison and not as a crash.
    int State(int position)
    {
        K* page = form->getPanelForRow(position);
        return page ? page->GetRowState(position) : -9;
    }
    // click() runs the handlers before it returns, including a box they open, so an answer must be
    // armed before the press. On a disabled button click() does nothing.
    void Press(const char* name) { W<QPushButton>(form.get(), name)->click(); }
    // The "?" default tells a key that was never written from one stored as an empty string, which
    // an implement without rows expects.
    std::string Stored() { return set->getString("sensors.row_sensors.boom_pattern", "?"); }

    // Declared before the form, so it outlives the form when the members are destroyed in reverse
    // order.
    CImplement implement;
    ConfigItem* set = nullptr;
    std::unique_ptr<CRowSensorSetupDialog> form;
    GuiHarness::ModalWatchdog watchdog{ScaledTimeoutMs(20000)};
};

// With nothing stored, 24 sensors on 24 rows give 24 times P. That string repeats after one
// character, so the pattern panel opens with a single cell.
TEST_F(RowForm, AsManySensorsAsRowsStoreOnePopulationSensorPerRow)
{
    Setup(24, 24, 18.0);
    Open();
    EXPECT_EQ(form->RowString(), QString(24, 'P'));
    EXPECT_FALSE(W(form.get(), "noSensorLegend")->isVisibleTo(form.get()));
    EXPECT_FALSE(W(form.get(), "noSensorLegend_2")->isVisibleTo(form.get()));
    EXPECT_EQ(form->PatternPanel()->GetRowCount(), 1);
    EXPECT_EQ(form->BoomSensors()->PageCount(), 1);
    EXPECT_EQ(Text(form.get(), "rowCount"), "24");
    EXPECT_EQ(Text(form.get(), "textLabelNumSensors"), "24");
    // No tap gives "no sensor": P -> B -> D -> P.
    const int expected[] = {K::eBlockage, K::eDisabled, K::ePopulation};
    // Three taps bring row 3 round to population again, which is why OK below still stores 24
    // times P.
    for (int kind : expected) {
        Tap(3);
        EXPECT_EQ(State(3), kind);
    }
    Press("okButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), std::string(24, 'P'));
}

// Sixteen sensors on 24 rows leave rows without one. The pattern "P_" uses a sensor on each even
// row, 12 in all, so 4 are left over and are stored as BBBB behind the 24 rows, making 28
// characters.
TEST_F(RowForm, ATwoSensorPatternLeavesSensorsOverThatBecomeBlockage)
{
    Setup(16, 24, 18.0);
    Open();
    // The stored rows have no period: the pattern starts empty.
    EXPECT_FALSE(Enabled(form.get(), "applyButton"));
    // The empty pattern has no cells, so two presses give the two cells the clicks below rely on.
    Press("patternSizeIncrement");
    Press("patternSizeIncrement");
    // The second sensor: population -> blockage -> disabled -> none.
    K* pattern = form->PatternPanel();
    // With fewer sensors than rows a cell has a fourth state, "no sensor", reached on the third
    // click from population.
    for (int i = 0; i < 3; ++i)
        GuiHarness::Click(pattern, pattern->CellRect(1).center());
    ASSERT_EQ(pattern->GetRowState(1), K::eNoSeed);
    Press("applyButton");
    for (int row = 0; row < 24; ++row)
        EXPECT_EQ(State(row), row % 2 == 0 ? K::ePopulation : K::eNoSeed) << row;
    QString told;
    // Armed before OK is pressed, because the box opens and has to be answered inside that click.
    AnswerBox(0, &told);
    Press("okButton");
    EXPECT_NE(told.indexOf("Some Sensors (4) are not assigned to rows."), -1) << told.toStdString();
    std::string expected;
    for (int row = 0; row < 24; ++row)
        expected += row % 2 == 0 ? 'P' : '_';
    EXPECT_EQ(Stored(), expected + "BBBB");
    EXPECT_TRUE(form->isPatternChanged());

    // A one-sensor pattern fills the first 16 rows only.
    form.reset();
    Open();
    form->PatternPanel()->SetRows(0, 1);
    form->PatternPanel()->SetRows(1, 1);
    Press("applyButton");
    Press("okButton");
    // All 16 sensors are used up by the first 16 rows, so no B tail follows the 24 characters and
    // no answer had to be armed for a notice.
    EXPECT_EQ(Stored(), std::string(16, 'P') + std::string(8, '_'));
}

// Thirty sensors on 24 rows leave 6 extra ones at positions 24 to 29. They follow the rows on the
// boom and in the stored string, which becomes 30 characters long.
TEST_F(RowForm, MoreSensorsThanRowsWarnAndTheExtraOnesStayBlockage)
{
    Setup(30, 24, 18.0);
    QString warning;
    AnswerBox(0, &warning);
    Open();
    // The warning may come up only after Open has returned, so events are processed until the
    // armed answer has caught its text.
    GuiHarness::ProcessUntil([&warning] { return !warning.isEmpty(); });
    EXPECT_NE(warning.indexOf("More sensors than rows!"), -1) << warning.toStdString();
    for (int p = 24; p < 30; ++p)
        EXPECT_EQ(State(p), K::eBlockage) << p;
    // A tap moves a real row on to its next kind, but an extra sensor has no row and keeps
    // blockage.
    Tap(26);
    EXPECT_EQ(State(26), K::eBlockage);
    QString told;
    AnswerBox(0, &told);
    Press("okButton");
    EXPECT_NE(told.indexOf("(6)"), -1) << told.toStdString();
    EXPECT_EQ(Stored(), std::string(24, 'P') + "BBBBBB");
}

// The spacing field matters only while a row is disabled. It is enabled when the first row becomes
// disabled and starts from the width over the rows, 18.0 / 24 = 0.75.
TEST_F(RowForm, ADisabledRowAsksForItsSpacingAndStoresIt)
{
    Setup(24, 24, 18.0);
    Open();
    CLineEditX* spacing = form->SeedSpacingEdit();
    EXPECT_FALSE(spacing->isEnabled());
    // Two taps take row 5 from population over blockage to disabled.
    Tap(5);
    Tap(5);
    ASSERT_EQ(State(5), K::eDisabled);
    EXPECT_TRUE(spacing->isEnabled());
    EXPECT_DOUBLE_EQ(spacing->GetDouble(), 0.75);

    QString asked;
    AnswerBox(0, &asked);
    Press("okButton");
    EXPECT_NE(asked.indexOf("Are you sure this is correct?"), -1) << asked.toStdString();
    // "Edit": the form stays, the value is stored already.
    EXPECT_NE(form->result(), QDialog::Accepted);
    // The default of -1.0 proves the spacing was really written, although the form was not
    // accepted.
    EXPECT_DOUBLE_EQ(set->getDouble("sensors.seed_spacing", -1.0), 0.75);
    std::string expected(24, 'P');
    expected[5] = 'D';
    EXPECT_EQ(Stored(), expected);

    // Re-enabling the row resets and disables the field.
    spacing->SetDouble(1.5, 2);
    // The third tap takes the row from disabled back to population. No disabled row is left, so
    // the 1.5 just entered is dropped for the computed 0.75.
    Tap(5);
    EXPECT_FALSE(spacing->isEnabled());
    EXPECT_DOUBLE_EQ(spacing->GetDouble(), 0.75);

    // Reopened: the stored row string has its period and the spacing.
    set->setString("sensors.row_sensors.boom_pattern", "PDPDPDPDPDPDPDPDPDPDPDPD");
    // Differs from the computed 0.75 on purpose, so reading 1.5 after reopening shows that the
    // stored value wins.
    set->setDouble("sensors.seed_spacing", 1.5);
    form.reset();
    Open();
    // The 24 stored characters repeat after "PD", so the form finds a period of 2 and fills the
    // pattern panel with those two cells.
    EXPECT_EQ(form->PatternPanel()->GetRowCount(), 2);
    EXPECT_EQ(form->PatternPanel()->GetRowState(1), K::eDisabled);
    EXPECT_TRUE(Enabled(form.get(), "patternSizeDecrement"));
    EXPECT_TRUE(form->SeedSpacingEdit()->isEnabled());
    EXPECT_DOUBLE_EQ(form->SeedSpacingEdit()->GetDouble(), 1.5);
}

// The stored string has blockage at positions 2, 6 and 11. A period of up to 8 would need another
// B between positions 3 and 10, which leaves only a period of 4, and that fails because position
// 10 is P.
TEST_F(RowForm, ThePatternStaysWithinOneToEightAndAnUnappliedOneIsOffered)
{
    Setup(16, 24, 18.0, "PPBPPPBPPPPBPPPPPPPPPPPP");
    Open();
    // No period up to 8: an empty pattern and Apply off.
    EXPECT_EQ(form->PatternPanel()->GetRowCount(), 0);
    EXPECT_FALSE(Enabled(form.get(), "applyButton"));
    // Two presses more than the limit needs, to show that the size stops at 8.
    for (int i = 0; i < 10; ++i)
        Press("patternSizeIncrement");
    EXPECT_EQ(form->PatternPanel()->GetRowCount(), 8);
    EXPECT_TRUE(Enabled(form.get(), "applyButton"));
    // Going down stops at 1 and does not return to the empty pattern the form opened with.
    for (int i = 0; i < 10; ++i)
        Press("patternSizeDecrement");
    EXPECT_EQ(form->PatternPanel()->GetRowCount(), 1);
    Press("patternSizeIncrement");
    Press("patternSizeIncrement");
    // Clear takes the three cells back to one cell that holds "no sensor".
    Press("clearButton");
    EXPECT_EQ(form->PatternPanel()->GetRowCount(), 1);
    EXPECT_EQ(form->PatternPanel()->GetRowState(0), K::eNoSeed);

    // Edited, not applied: OK asks; "No" stores the rows as shown.
    const QString before = form->RowString();
    QString asked;
    // Handles the first of two boxes that open inside the same OK click. The answer for the second
    // is armed before this one is closed, since by the time the click returns both must have been
    // answered.
    GuiHarness::WhenModal(
        [&asked](QWidget* widget) {
            auto* box = static_cast<CMessageBox*>(widget);
            asked = box->GetTextLabel()->text();
            // The unassigned-sensor notice comes next.
            AnswerBox(0, nullptr);
            box->GetButton(1)->click();
        },
        "CMessageBox");
    Press("okButton");
    EXPECT_NE(asked.indexOf("There is an unapplied pattern change."), -1) << asked.toStdString();
    // Only the first 24 characters are the rows; sensors without a row may follow them, so the
    // comparison cuts the string there.
    EXPECT_EQ(QString::fromStdString(Stored()).left(24), before);
}

// With 0 rows even 4 sensors are too many, so the warning comes. The row width stays empty because
// there is no row count to divide by, one boom page still exists, and OK stores an empty string
// with no B tail for the sensors.
TEST_F(RowForm, AnImplementWithoutRowsDividesNothing)
{
    Setup(4, 0, 6.0);
    QString warning;
    AnswerBox(0, &warning);
    Open();
    GuiHarness::ProcessUntil([&warning] { return !warning.isEmpty(); });
    EXPECT_NE(warning.indexOf("More sensors than rows!"), -1) << warning.toStdString();
    EXPECT_EQ(form->Rows(), 0);
    EXPECT_EQ(Text(form.get(), "rowWidth"), "");
    EXPECT_EQ(form->BoomSensors()->PageCount(), 1);
    Press("okButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), "");
}

TEST_F(RowForm, TheImplementSetupHookReloadsTheForm)
{
    Setup(8, 8, 6.0);
    Open();
    // Neither a hook nor the implement services are installed yet, so there is nothing the button
    // could open.
    EXPECT_FALSE(Enabled(form.get(), "implementSetup"));
    form.reset();
    int runs = 0;
    // The hook is static and set before the form is opened again, which then shows the button
    // enabled. It changes the implement from 8 to 4 rows, and the form has to read that after the
    // hook returns.
    CRowSensorSetupDialog::SetImplementSetupHook([this, &runs] {
        ++runs;
        implement.setRows(4);
    });
    Open();
    EXPECT_TRUE(Enabled(form.get(), "implementSetup"));
    Press("implementSetup");
    // The hook refers to the local counter and to this fixture, so it must not outlive the test.
    CRowSensorSetupDialog::SetImplementSetupHook(nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form->Rows(), 4);
    EXPECT_EQ(Text(form.get(), "rowCount"), "4");
    EXPECT_TRUE(form->isPatternChanged());
}

// Without a hook the button falls back on the installed implement services, whose current
// implement is the one the fixture owns.
TEST_F(RowForm, ImplementSetupOpensTheBoomFormOfTheCurrentImplement)
{
    Setup(8, 8, 6.0);
    SImplementServices services;
    services.current = [this] { return &implement; };
    ImplementForms::Install(services);
    Open();
    ASSERT_TRUE(Enabled(form.get(), "implementSetup"));
    QString opened;
    GuiHarness::WhenModal([&opened](QWidget* boom) {
        opened = boom->objectName();
        static_cast<QDialog*>(boom)->reject();
    }, "ImplementBoomSetup");
    Press("implementSetup");
    ImplementForms::Uninstall();
    EXPECT_EQ(opened, "ImplementBoomSetup");
    // The boom form was rejected and no row changed, yet the form counts as changed.
    EXPECT_TRUE(form->isPatternChanged()); // the form is read again after the boom form
}

// Fixture for the other-sensor form. A test describes the fitted sensors through AddModule, opens
// the form, selects a sensor in the tree and reads or edits its page. What was entered reaches the
// configuration when another sensor is selected or OK is pressed.
class OtherSensorForm : public SetupFormTest
{
protected:
    void SetUp() override
    {
        SetupFormTest::SetUp();
        set = addCurrentWorkingSet(43, 0);
    }
    void TearDown() override
    {
        form.reset();
        SetupFormTest::TearDown();
    }
    // The counts decide how many entries the hopper, RPM and pressure groups get. Even a module
    // with all counts at 0 matters, because without a module the tree stays empty.
    ConfigItem* AddModule(int hoppers, int rpms, int pressures)
    {
        ConfigItem* module = addModule(set, 0, 1);
        module->setInt("hopper_count", hoppers);
        module->setInt("rpm_count", rpms);
        module->setInt("pressure_count", pressures);
        return module;
    }
    // The model is held by the plugin and by the working set, and both are written so that they
    // agree.
    void SetModel(int model)
    {
        plugin()->setInt("current_WSMT_model", model);
        set->setInt("WSMT_model", model);
    }
    // Replaces a form that is still open. The new one is complete before the old one is destroyed,
    // so both exist for a moment.
    void Open()
    {
        form = std::make_unique<CAccessorySensorSetupDialog>();
        GuiHarness::ShowFrameless(form.get());
    }
    QTreeWidget* Tree() { return W<QTreeWidget>(form.get(), "sensorListView"); }
    // "Group: item, item" per group, in the order shown.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = Tree()->topLevelItem(i);
            // The space comes with the first child, so a group without sensors reads "Pressure
            // Sensors:" with nothing after the colon.
            QString line = group->text(0) + ":";
            for (int c = 0; c < group->childCount(); ++c)
                line += (c ? ", " : " ") + group->child(c)->text(0);
            out.push_back(line.toStdString());
        }
        return out;
    }
    // Searches below the groups too. The exact match keeps "Pressure Sensor 1" apart from "Liquid
    // Pressure Sensor 1". Making the item current is what switches the page and writes back the
    // sensor that was left.
    void Select(const QString& text)
    {
        const QList<QTreeWidgetItem*> found = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        Tree()->setCurrentItem(found.first());
    }
    QString Page() { return W<QStackedWidget>(form.get(), "sensorConfigStack")->currentWidget()->objectName(); }
    // A widget on a page that is not the current one of the stack counts as not shown, so the
    // sensor has to be selected before its fields are asked about.
    bool Shown(const char* name) { return W(form.get(), name)->isVisibleTo(form.get()); }
    QComboBox* Combo(const char* name) { return W<QComboBox>(form.get(), name); }
    // Qt emits activated only when a user picks an entry, not from setCurrentIndex, so it is
    // emitted by hand to run the form's reaction to a choice.
    void Choose(const char* name, const QString& text)
    {
        QComboBox* combo = Combo(name);
        const int item = combo->findText(text);
        ASSERT_GE(item, 0) << text.toStdString();
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    void Ok() { W<QPushButton>(form.get(), "okButton")->click(); }
    ConfigItem* Ground() { return set->getItem("sensors.ground_speed_sensors.ground_speed_sensor", true); }

    ConfigItem* set = nullptr;
    std::unique_ptr<CAccessorySensorSetupDialog> form;
};

// Groups with a count of 0 are still listed, without children. The ground speed sensor and the two
// switches appear without any count. The form opens on the first sensor, not on the group above
// it.
TEST_F(OtherSensorForm, TheTreeListsTheFittedSensorsGroupedInOrder)
{
    AddModule(2, 1, 0);
    Open();
    EXPECT_EQ(Listed(), (std::vector<std::string>{
                            "Hopper Sensors: Hopper Sensor 1, Hopper Sensor 2",
                            "RPM Sensors: RPM Sensor 1",
                            "Liquid Pressure Sensors:",
                            "Pressure Sensors:",
                            "Ground Speed Sensors: Ground Speed Sensor 1",
                            "External Switches: Master Switch, Implement Lift Switch",
                        }));
    ASSERT_NE(Tree()->currentItem(), nullptr);
    EXPECT_EQ(Tree()->currentItem()->text(0), "Hopper Sensor 1");
    EXPECT_EQ(Page(), "hopperPage");
    EXPECT_EQ(form->currentType(), 1);
    EXPECT_EQ(form->currentIndex(), 0);
}

TEST_F(OtherSensorForm, ModelsAndMonitorChannelsDropTheSwitches)
{
    struct SCase
    {
        int model;
        bool monitorOnly;
        const char* switches; // the last group, or "" when there is none
    };
    // Models 8 and 10 drop the lift switch, and a monitor-only channel drops the master switch.
    // When both apply, as in the last case, the whole switch group goes and ground speed becomes
    // the last one.
    const SCase cases[] = {
        {0, false, "External Switches: Master Switch, Implement Lift Switch"},
        {8, false, "External Switches: Master Switch"},
        {10, false, "External Switches: Master Switch"},
        {0, true, "External Switches: Implement Lift Switch"},
        {8, true, "Ground Speed Sensors: Ground Speed Sensor 1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.model);
        root()->removeAllChildren();
        // The old working set has just left the tree, so the pointer must move to the new one
        // before modules and channels are added.
        set = addCurrentWorkingSet(43, c.model);
        SetModel(c.model);
        AddModule(1, 0, 0);
        addMaterial("Corn", 0);
        addChannel(set, 0, c.monitorOnly ? 3 : 0);
        Open();
        // Calling back() on an empty list is undefined, so the test stops here if nothing is
        // listed.
        ASSERT_FALSE(Listed().empty());
        EXPECT_EQ(Listed().back(), c.switches);
    }
}

TEST_F(OtherSensorForm, ASensorIsWrittenBackWhenAnotherIsSelected)
{
    AddModule(2, 1, 1);
    Open();
    auto* delay = form->findChild<CLineEditX*>("Enter alarm delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_DOUBLE_EQ(delay->GetDouble(), 1.0);
    delay->SetDouble(30.0, 2);
    // Held to 0..25 s.
    EXPECT_DOUBLE_EQ(delay->GetDouble(), 25.0);
    Combo("hopperLogicLevelComboBox")->setCurrentIndex(1);
    // Selecting another sensor is the only step that saves the hopper here; OK is never pressed in
    // this test.
    Select("RPM Sensor 1");
    EXPECT_EQ(Page(), "rpmPage");
    ConfigItem* hopper = set->getItem("sensors.hopper_sensors", true)->getChild(0);
    ASSERT_NE(hopper, nullptr);
    EXPECT_DOUBLE_EQ(hopper->getDouble("alarmDelay", -1), 25.0);
    EXPECT_EQ(hopper->getInt("logicLevel", -1), 1);
    // Above the field's limit: 20000 is held to 9999, which is what the next selection stores.
    W<CNumberEdit>(form.get(), "rpmConstantEdit")->SetValue(20000.0);
    Select("Hopper Sensor 1");
    EXPECT_DOUBLE_EQ(delay->GetDouble(), 25.0);
    ConfigItem* rpm = set->getItem("sensors.rpm_sensors", true)->getChild(0);
    EXPECT_DOUBLE_EQ(rpm->getDouble("constant", -1), 9999.0);
    Select("Pressure Sensor 1");
    EXPECT_EQ(Page(), "pressurePage");
}

// The range texts depend on the units system: kPa for 0, psi for 1 and 2. A stored range of 253
// shows as "Disabled", and while that is chosen the alarm fields are hidden.
TEST_F(OtherSensorForm, LiquidPressureRangesFollowTheUnitsAndDisabledHidesTheAlarms)
{
    struct SCase
    {
        int units;
        std::vector<std::string> ranges;
    };
    const SCase cases[] = {
        {0, {"0 - 700 kPa", "0 - 1500 kPa", "0 - 2000 kPa", "0 - 4400 kPa", "Disabled"}},
        {1, {"0 - 100 psi", "0 - 225 psi", "0 - 300 psi", "0 - 650 psi", "Disabled"}},
        {2, {"0 - 100 psi", "0 - 225 psi", "0 - 300 psi", "0 - 650 psi", "Disabled"}},
    };
    SetModel(9);
    AddModule(0, 0, 0);
    // The pointer is kept to read the sensor again after OK, which works because the form updates
    // this item in the tree.
    ConfigItem* sensor = new ConfigItem("liquid_pressure_sensor");
    sensor->setInt("range", 253);
    sensor->setDouble("highAlarm", 300.0);
    set->getItem("sensors.liquid_pressure_sensors", true)->addChild(sensor);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.units);
        SetUnitsSystem(c.units);
        Open();
        QComboBox* range = Combo("liquidPressureRangeComboBox");
        std::vector<std::string> offered;
        for (int i = 0; i < range->count(); ++i)
            offered.push_back(range->itemText(i).toStdString());
        EXPECT_EQ(offered, c.ranges);
    }
    // Back to the kPa texts, since the ranges below are chosen by their text.
    SetUnitsSystem(0);
    Open();
    Select("Liquid Pressure Sensor 1");
    EXPECT_EQ(Page(), "liquidPressurePage");
    EXPECT_EQ(Combo("liquidPressureRangeComboBox")->currentText(), "Disabled");
    EXPECT_FALSE(Shown("liquidPressureHighAlarmEdit"));
    EXPECT_FALSE(Shown("liquidPressureLowAlarmDelayLabel"));
    Choose("liquidPressureRangeComboBox", "0 - 1500 kPa");
    EXPECT_TRUE(Shown("liquidPressureHighAlarmEdit"));
    EXPECT_DOUBLE_EQ(W<CNumberEdit>(form.get(), "liquidPressureHighAlarmEdit")->GetValue(), 300.0);
    W<CNumberEdit>(form.get(), "liquidPressureHighAlarmEdit")->SetValue(500.0);
    Choose("liquidPressureRangeComboBox", "Disabled");
    Ok();
    EXPECT_EQ(sensor->getInt("range", -1), 253);
    // The 500 entered while a range was chosen is dropped: a sensor left disabled keeps its stored
    // alarm of 300.
    EXPECT_DOUBLE_EQ(sensor->getDouble("highAlarm", -1), 300.0);
}

TEST_F(OtherSensorForm, APreselectionOpensOnThatSensorOnce)
{
    AddModule(2, 1, 0);
    // Type 2 is the RPM group and index 5 lies beyond its single sensor, so the form settles on
    // RPM Sensor 1. The request is used up by the first form, and the second opens on the first
    // hopper sensor as usual.
    CAccessorySensorSetupDialog::preselectSensor(2, 5);
    Open();
    EXPECT_EQ(Tree()->currentItem()->text(0), "RPM Sensor 1");
    EXPECT_EQ(Page(), "rpmPage");
    Open();
    EXPECT_EQ(Tree()->currentItem()->text(0), "Hopper Sensor 1");
}

TEST_F(OtherSensorForm, GroundSpeedSourcesDecideTheFieldsAndTheConstantIsRounded)
{
    AddModule(0, 0, 0);
    Open();
    Select("Ground Speed Sensor 1");
    EXPECT_EQ(Page(), "groundSpeedPage");
    EXPECT_EQ(Combo("groundSpeedSourceComboBoxPrimary")->currentText(), "GPS");
    EXPECT_EQ(Combo("groundSpeedSourceComboBoxSecond")->currentText(), "None");
    auto value = [this](const char* name) { return W<CNumberEdit>(form.get(), name)->GetValue(); };
    EXPECT_DOUBLE_EQ(value("primaryConstantEdit"), 10000.0);
    EXPECT_DOUBLE_EQ(value("secondaryConstantEdit"), 10000.0);
    EXPECT_NEAR(value("primaryManualSpeedEdit"), 8.0467, 1e-3);
    EXPECT_NEAR(value("prechargeSpeedEdit"), 8.0467, 1e-3);
    EXPECT_NEAR(value("flushSpeedEdit"), 8.0467, 1e-3);
    EXPECT_NEAR(value("groundSpeedShutOffSpeedEdit"), 1.6093, 1e-3);
    EXPECT_DOUBLE_EQ(value("groundSpeedMinimumOverrideEdit"), 0.0);
    EXPECT_DOUBLE_EQ(value("groundSpeedMonitorAlarmDelayEdit"), 5.0);
    // The field holds the finer value checked above; only its text is rounded to two decimals.
    EXPECT_EQ(Text(form.get(), "flushSpeedEdit"), "8.05 kph");
    EXPECT_TRUE(Shown("groundSpeedShutOffSpeedEdit"));
    EXPECT_TRUE(Shown("groundSpeedSourceComboBoxSecond"));
    EXPECT_FALSE(Shown("primaryConstantEdit"));
    EXPECT_FALSE(Shown("primaryManualSpeedEdit"));

    Choose("groundSpeedSourceComboBoxSecond", "User Manual");
    EXPECT_TRUE(Shown("secondaryManualSpeedEdit"));
    // A manual primary speed leaves no room for a backup: the backup is reset to None and hidden,
    // and the shut-off speed and the monitor alarm delay go with it.
    Choose("groundSpeedSourceComboBoxPrimary", "User Manual");
    EXPECT_EQ(Combo("groundSpeedSourceComboBoxSecond")->currentText(), "None");
    EXPECT_FALSE(Shown("groundSpeedSourceComboBoxSecond"));
    EXPECT_FALSE(Shown("secondaryManualSpeedEdit"));
    EXPECT_FALSE(Shown("primaryConstantEdit"));
    EXPECT_FALSE(Shown("groundSpeedShutOffSpeedEdit"));
    EXPECT_FALSE(Shown("groundSpeedMonitorAlarmDelayEdit"));
    EXPECT_TRUE(Shown("primaryManualSpeedEdit"));
    EXPECT_TRUE(Shown("flushSpeedEdit"));

    Choose("groundSpeedSourceComboBoxPrimary", "CAN Ground");
    EXPECT_TRUE(Shown("primaryConstantEdit"));
    W<CNumberEdit>(form.get(), "primaryConstantEdit")->SetValue(12345.5);
    Ok();
    EXPECT_EQ(Ground()->getInt("primary.speedSource", -1), 0);
    // The constant is stored as a whole number. 12345.5 becomes 12346, where cutting off the
    // fraction would give 12345.
    EXPECT_EQ(Ground()->getInt("primary.groundSpeedConstant", -1), 12346);
    EXPECT_EQ(Ground()->getInt("secondary.speedSource", -1), 255);
}

// The ground speed page reads as the other pages do, whichever sources hide
// which rows: the shown rows one under the other from the page's first row
// at the RPM page's step, no empty rows between them, each field in the
// source's column and no wider, each caption in the page's caption font.
TEST_F(OtherSensorForm, TheGroundSpeedPageStacksItsShownRowsInTheColumnOfTheOtherPages)
{
    struct SCase
    {
        const char* primary;
        const char* backup; // null: the backup source is not offered
        std::vector<std::string> fields;
    };
    const std::vector<std::string> tail = {"groundSpeedShutOffSpeedEdit", "groundSpeedMinimumOverrideEdit",
                                           "groundSpeedMonitorAlarmDelayEdit", "prechargeSpeedEdit",
                                           "flushSpeedEdit"};
    // Takes the leading fields by value and appends the common ones, so the shared tail stays
    // unchanged for the next case.
    auto with = [&tail](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The User Manual case is written out in full because it shows just two of the five common
    // fields.
    const SCase cases[] = {
        {"Digital Freq", nullptr, with({"groundSpeedSourceComboBoxPrimary", "primaryConstantEdit"})},
        {"GPS", "None", with({"groundSpeedSourceComboBoxPrimary", "groundSpeedSourceComboBoxSecond"})},
        {"GPS", "User Manual",
         with({"groundSpeedSourceComboBoxPrimary", "groundSpeedSourceComboBoxSecond", "secondaryManualSpeedEdit"})},
        {"GPS", "Reluct Freq",
         with({"groundSpeedSourceComboBoxPrimary", "groundSpeedSourceComboBoxSecond", "secondaryConstantEdit"})},
        {"User Manual", nullptr,
         {"groundSpeedSourceComboBoxPrimary", "primaryManualSpeedEdit", "prechargeSpeedEdit", "flushSpeedEdit"}},
    };
    AddModule(0, 1, 0);
    Open();
    Select("RPM Sensor 1");
    const int top = W(form.get(), "rpmHighAlarmEdit")->y();
    // Two neighbouring rows of the RPM page give the row step, so the test follows the layout and
    // needs no pixel numbers of its own.
    const int step = W(form.get(), "rpmLowAlarmEdit")->y() - top;
    ASSERT_GT(step, 0);
    Select("Ground Speed Sensor 1");
    QWidget* page = W(form.get(), "groundSpeedPage");
    const QWidget* column = W(form.get(), "groundSpeedSourceComboBoxPrimary");
    const int captionPixels = QFontInfo(W(form.get(), "groundSpeedSourceLabel")->font()).pixelSize();
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.primary) + " / " + (c.backup ? c.backup : "-"));
        // The primary source comes first because it decides whether a backup is offered at all.
        Choose("groundSpeedSourceComboBoxPrimary", c.primary);
        if (c.backup)
            Choose("groundSpeedSourceComboBoxSecond", c.backup);
        // The page's number fields and drop-downs, shown ones, top down.
        std::vector<QWidget*> shown;
        // Direct children only, so that widgets inside a field or a drop-down are not counted as
        // rows.
        for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden() && (qobject_cast<CNumberEdit*>(child) || qobject_cast<QComboBox*>(child)))
                shown.push_back(child);
        // Children come in the order they were added to the page, not by position, so they are
        // sorted by height before the names are compared.
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        std::vector<std::string> names;
        for (QWidget* field : shown)
            names.push_back(field->objectName().toStdString());
        EXPECT_EQ(names, c.fields);
        for (std::size_t row = 0; row < shown.size(); ++row) {
            const QWidget* field = shown[row];
            SCOPED_TRACE(field->objectName().toStdString());
            // The third shown field must stand at top + 2 * step. A hidden row that kept its place
            // would push it one step further down.
            EXPECT_EQ(field->y(), top + static_cast<int>(row) * step) << "the rows above leave a gap or overlap";
            EXPECT_EQ(field->x(), column->x());
            EXPECT_LE(field->geometry().right(), column->geometry().right()) << "past the column above";
            // Its caption: the label on its line, left of it.
            const QLabel* caption = nullptr;
            // Number fields are left out of the search, so a field cannot be mistaken for a
            // caption.
            for (QLabel* label : page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (!label->isHidden() && !qobject_cast<CNumberEdit*>(label) && label->y() == field->y()
                    && label->geometry().right() < field->x())
                    caption = label;
            ASSERT_NE(caption, nullptr) << "no caption on the field's line";
            EXPECT_EQ(caption->x(), 0);
            EXPECT_EQ(QFontInfo(caption->font()).pixelSize(), captionPixels) << caption->text().toStdString();
            // The text must fit the label's width, or the caption would be cut off.
            EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(caption->text()), caption->width())
                << caption->text().toStdString();
        }
    }
}

// Each switch's page starts its rows at the page's top, the first row shown
// where the lift switch's status stands, with no empty rows above it; the
// master switch's note right under its timeout.
TEST_F(OtherSensorForm, EachSwitchPageStartsItsRowsAtTheTop)
{
    root()->removeAllChildren();
    set = addCurrentWorkingSet(43, 0);
    AddModule(0, 0, 0);
    addMaterial("Product", 0);
    addChannel(set, 0);
    Open();
    Select("Implement Lift Switch");
    const int top = W(form.get(), "switchSettingComboBox")->y();
    Select("Master Switch");
    const QWidget* timeout = W(form.get(), "masterSwitchTimeoutEdit");
    const QWidget* timeoutCaption = W(form.get(), "masterSwitchTimeoutLabel");
    const QWidget* note = W(form.get(), "masterConnectedLabel");
    EXPECT_EQ(timeout->y(), top) << "empty rows above the timeout";
    EXPECT_EQ(timeoutCaption->y(), top);
    // The note must start below the timeout field without overlapping it, and at most 12 pixels
    // away.
    EXPECT_GT(note->y(), timeout->geometry().bottom());
    EXPECT_LE(note->y() - timeout->geometry().bottom(), 12) << "the note stands away from its timeout";
}

TEST_F(OtherSensorForm, TheMasterSwitchIsEnabledAndAnhydrousShortensItsTimeout)
{
    struct SCase
    {
        int materialType;
        double entered;
        double kept;
    };
    // Material type 4 holds the timeout to 5 to 10: 50 becomes 10 and 2 becomes 5. Type 0 keeps
    // the 50 as entered.
    for (const SCase& c : {SCase{0, 50.0, 50.0}, SCase{4, 50.0, 10.0}, SCase{4, 2.0, 5.0}}) {
        SCOPED_TRACE(c.materialType);
        root()->removeAllChildren();
        set = addCurrentWorkingSet(43, 0);
        AddModule(0, 0, 0);
        addMaterial("Product", c.materialType);
        addChannel(set, 0);
        Open();
        Select("Master Switch");
        EXPECT_EQ(Page(), "externalSwitchesPage");
        EXPECT_EQ(Text(form.get(), "externalSwitchPageLabel"), "Master Switch");
        EXPECT_TRUE(Shown("masterSwitchTimeoutEdit"));
        EXPECT_FALSE(Shown("switchSettingComboBox"));
        W<CNumberEdit>(form.get(), "masterSwitchTimeoutEdit")->SetValue(c.entered);
        Ok();
        // The stored order is the reverse of the tree's: the lift switch is child 0 and the master
        // switch child 1.
        ConfigItem* master = set->getItem("sensors.external_switches", true)->getChild(1);
        ASSERT_NE(master, nullptr);
        // The test never sets this status; saving the page enables the master switch by itself.
        EXPECT_EQ(master->getInt("switchStatus", -1), 1);
        EXPECT_DOUBLE_EQ(master->getDouble("masterSwitchTimeout", -1), c.kept);
    }
    // The lift switch stores its status and level.
    Open();
    Select("Implement Lift Switch");
    EXPECT_TRUE(Shown("comboImplSwitchLevel"));
    EXPECT_FALSE(Shown("masterSwitchTimeoutEdit"));
    EXPECT_EQ(Combo("comboImplSwitchLevel")->currentIndex(), 1);
    Combo("switchSettingComboBox")->setCurrentIndex(1);
    // The level starts at index 1, so storing 0 proves that the choice was written.
    Combo("comboImplSwitchLevel")->setCurrentIndex(0);
    Ok();
    ConfigItem* lift = set->getItem("sensors.external_switches", true)->getChild(0);
    EXPECT_EQ(lift->getInt("switchStatus", -1), 1);
    EXPECT_EQ(lift->getInt("switchLogicLevel", -1), 0);
}

// Without a module even the ground speed sensor and the switches are missing, unlike with a module
// whose counts are all 0. OK still closes the form as accepted.
TEST_F(OtherSensorForm, WithoutModulesThereIsNothingToConfigure)
{
    Open();
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Page(), "noSensorsPage");
    EXPECT_EQ(Text(form.get(), "noSensorsLabel"), "There are no sensors to configure");
    Ok();
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(OtherSensorForm, TheHubOpensTheFormAtOnce)
{
    AddModule(1, 0, 0);
    KeltoSetupDialog hub;
    auto* button = W<QPushButton>(&hub, "otherSensorSetupButton");
    ASSERT_TRUE(button->isEnabled());
    QString first;
    // The form opens modally inside the button's click, so the handler reads the tree and presses
    // OK before click() returns and the text is checked.
    GuiHarness::WhenModal(
        [&first](QWidget* widget) {
            auto* tree = widget->findChild<QTreeWidget*>("sensorListView");
            first = tree && tree->currentItem() ? tree->currentItem()->text(0) : QString();
            widget->findChild<QPushButton*>("okButton")->click();
        },
        "CAccessorySensorSetupDialog");
    button->click();
    EXPECT_EQ(first, "Hopper Sensor 1");
    EXPECT_TRUE(hub.isChanged());
}

} // namespace
