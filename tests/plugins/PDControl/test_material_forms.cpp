// The material forms: the rate form's limits, presets and default, its unit
// conversions and that OK writes only what the operator changed; the alarms
// form's fields and what OK stores for each type; the material list's new,
// delete and default-rate line, with channel references kept right in every
// working set; and the setup hub opening the list.
#include "KeltoBoxAnswerer.h"
#include "MaterialFormSteps.h"

#include "plugins/PDControl/AlarmsSetupDialog.h"
#include "plugins/PDControl/ApplicationRateSetupDialog.h"
#include "plugins/PDControl/KeltoSetupDialog.h"
#include "plugins/PDControl/MaterialSetupDialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A null list gives an empty vector, because the loop tests the pointer before asking for a count.
// A list that was not found then shows up as a failed comparison of lines.
std::vector<std::string> Lines(QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; list && i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Reads the presets from the config tree, not from the list widget, so a test sees what the form
// really stored, in stored order and unconverted units. A null presets item ends the loop at once
// and gives an empty vector.
std::vector<double> StoredPresets(ConfigItem* material)
{
    std::vector<double> out;
    ConfigItem* presets = material->getItem("rates.presets", false);
    for (int i = 0; presets && i < presets->getChildCount(); ++i)
        out.push_back(presets->getChild(i)->getDoubleValue());
    return out;
}

// Owns the form under test. A test prepares the units and the material first and then calls Open,
// because the form takes its figures from the material when it is handed over.
class RateForm : public SetupFormTest
{
protected:
    // May be called again within a test: the new form is built first and the assignment then
    // destroys the old one. Widget pointers taken from the earlier form are dead after that, so
    // look them up again.
    void Open(ConfigItem* material)
    {
        form = std::make_unique<CApplicationRateSetupDialog>();
        form->setMaterial(material);
        GuiHarness::ShowFrameless(form.get());
    }
    void TearDown() override
    {
        // The form was given a pointer to a material in the fixture's tree, so it is destroyed
        // before the base class tears down. Left to the member's own destructor, it would outlive
        // that step.
        form.reset();
        SetupFormTest::TearDown();
    }
    QListWidget* List() { return W<QListWidget>(form.get(), "presetRatesList"); }
    CNumberEdit* Field(const char* name) { return W<CNumberEdit>(form.get(), name); }
    // The keypad's answer is set up before the click, since the click is what brings the keypad
    // up. The optional pointer receives the value the keypad offered before anything was typed.
    void Add(const QString& typed, double* offered = nullptr)
    {
        TypeOnKeypad(typed, offered);
        W<QPushButton>(form.get(), "addButton")->click();
    }
    void ClickOk() { W<QPushButton>(form.get(), "okButton")->click(); }

    std::unique_ptr<CApplicationRateSetupDialog> form;
};

TEST_F(RateForm, ANewPlanterMaterialShowsItsDefaultLimitsAndNoPresets)
{
    struct SCase
    {
        int units;
        const char* min;
        const char* max;
    };
    // Both rows describe the same stored limits: 50 kS/a times 2.47105381 is 123.5526905 kS/ha,
    // and 150 kS/a is 370.658. Each pass adds its own material, so the second does not read what
    // the first one wrote.
    for (const SCase& c : {SCase{0, "123.55 kS/ha", "370.66 kS/ha"}, SCase{1, "50.00 kS/a", "150.00 kS/a"}}) {
        SCOPED_TRACE(c.units);
        SetUnitsSystem(c.units);
        ConfigItem* material = addMaterial("Corn", 0);
        Open(material);
        EXPECT_EQ(Text(form.get(), "minRateEdit"), c.min);
        EXPECT_EQ(Text(form.get(), "maxRateEdit"), c.max);
        EXPECT_EQ(List()->count(), 0);
        // OK stays off while the material has no preset; the next test sees it come on with the
        // first one added.
        EXPECT_FALSE(Enabled(form.get(), "okButton"));
        EXPECT_TRUE(Enabled(form.get(), "addButton"));
        EXPECT_FALSE(Enabled(form.get(), "setDefaultButton"));
        EXPECT_FALSE(Enabled(form.get(), "removeButton"));
        // Loading wrote the defaults it read.
        EXPECT_FLOAT_EQ(static_cast<float>(material->getDouble("rates.min_rate", -1.0)), 123.5526905f);
        // isVisibleTo asks whether the field would show if the form did, so the answer depends on
        // what the form hid and not on the state of its window.
        EXPECT_TRUE(Field("seedsPerRevOrRPMEdit")->isVisibleTo(form.get()));
        EXPECT_FALSE(Field("densityEdit")->isVisibleTo(form.get()));
    }
}

TEST_F(RateForm, PresetsSortAscendingAndTheDefaultFollowsItsPreset)
{
    // Typed rates are in kS/a here while the tree keeps kS/ha, so the stored figures below are the
    // typed ones times 2.47105381.
    SetUnitsSystem(1);
    ConfigItem* material = addMaterial("Corn", 0);
    Open(material);
    double offered = 0.0;
    Add("150", &offered);
    // 100 kS/a offered first.
    EXPECT_NEAR(offered, 247.105381, 1e-6);
    EXPECT_EQ(Lines(List()), (std::vector<std::string>{"150.00 kS/a (Default)"}));
    // The first preset becomes the default without being asked. The fallback of -5 is no possible
    // row, so a missing leaf cannot pass for an index.
    EXPECT_EQ(material->getInt("rates.defaultPreset", -5), 0);
    EXPECT_TRUE(Enabled(form.get(), "okButton"));

    Add("100");
    EXPECT_EQ(Lines(List()), (std::vector<std::string>{"100.00 kS/a", "150.00 kS/a (Default)"}));
    // 100 sorts in front of 150, so the default's index has to move from 0 to 1 to keep marking
    // the 150 preset. An index left at 0 would silently make 100 the default.
    EXPECT_EQ(material->getInt("rates.defaultPreset", -5), 1);
    const std::vector<double> stored = StoredPresets(material);
    ASSERT_EQ(stored.size(), 2u);
    // 100 kS/a is stored as 247.105381 kS/ha and 150 kS/a as about 370.658.
    EXPECT_NEAR(stored[0], 247.105381, 1e-3);
    EXPECT_NEAR(stored[1], 370.658, 1e-2);

    // Equal at two decimals: refused.
    QString refused;
    // Typed by hand instead of through Add, because a second box follows the keypad. 100.001
    // rounds to 100.00, which is already listed. The answer to the refusal is set up before OK is
    // pressed, since OK leads to that box.
    GuiHarness::WhenModal(
        [&refused](QWidget* widget) {
            auto* keypad = static_cast<NumberKeyboard*>(widget);
            keypad->onButtonClear();
            for (QChar ch : QString("100.001"))
                keypad->AddCharacter(QString(ch));
            AnswerBox(0, &refused);
            keypad->GetOkKey()->click();
        },
        "NumberKeyboard");
    W<QPushButton>(form.get(), "addButton")->click();
    // Waits until the box has been answered. The handlers write to a local of this test, so it
    // must not go on, or end, before they have run.
    GuiHarness::ProcessUntil([&refused] { return !refused.isEmpty(); });
    EXPECT_EQ(refused, "That preset already exists.");
    EXPECT_EQ(List()->count(), 2);
}

TEST_F(RateForm, EightPresetsDisableAddAndRemovingMovesTheDefault)
{
    ConfigItem* material = addMaterial("Corn", 0);
    // Seven presets, one short of the eight at which Add goes off, with index 2 (the 120) as the
    // default.
    setPresets(material, {100, 110, 120, 130, 140, 150, 160}, 2);
    Open(material);
    EXPECT_TRUE(Enabled(form.get(), "addButton"));
    Add("200");
    EXPECT_EQ(List()->count(), 8);
    EXPECT_FALSE(Enabled(form.get(), "addButton"));
    // 200 sorts to the end, behind the default, so the index stays at 2.
    EXPECT_EQ(material->getInt("rates.defaultPreset", -5), 2);

    // Removing one before the default keeps the same preset marked.
    List()->setCurrentRow(0);
    W<QPushButton>(form.get(), "removeButton")->click();
    EXPECT_TRUE(Enabled(form.get(), "addButton"));
    // With the 100 gone the list starts 110, 120, so the 120 that was at index 2 is now at 1.
    EXPECT_EQ(material->getInt("rates.defaultPreset", -5), 1);
    EXPECT_NE(List()->item(1)->text().indexOf("120.00"), -1);
    EXPECT_NE(List()->item(1)->text().indexOf("(Default)"), -1);
    // Removing the default makes the first the default.
    List()->setCurrentRow(1);
    W<QPushButton>(form.get(), "removeButton")->click();
    // Row 1 was the 120, the default itself. The mark falls to row 0, now the 110, and never to an
    // index past the end or to none.
    EXPECT_EQ(material->getInt("rates.defaultPreset", -5), 0);
    EXPECT_NE(List()->item(0)->text().indexOf("(Default)"), -1);
    // Nothing selected: Set Default and Remove change nothing.
    W<QPushButton>(form.get(), "setDefaultButton")->click();
    W<QPushButton>(form.get(), "removeButton")->click();
    EXPECT_EQ(StoredPresets(material).size(), 6u);
    // Set Default on a line.
    List()->setCurrentRow(3);
    W<QPushButton>(form.get(), "setDefaultButton")->click();
    // The six left are 110, 130, 140, 150, 160 and 200, so row 3 is the 150.
    EXPECT_EQ(material->getInt("rates.defaultPreset", -5), 3);
}

TEST_F(RateForm, AMinimumAboveBothZeroLimitsPushesTheMaximum)
{
    ConfigItem* material = addMaterial("Corn", 0);
    // The zeros are written out because a material without these leaves would load the default
    // limits, as the first test shows, and not a range of 0 to 0.
    material->setDouble("rates.min_rate", 0.0);
    material->setDouble("rates.max_rate", 0.0);
    setPresets(material, {100}, 0);
    Open(material);
    // Entered as the operator would, which is what moves the other limit: the maximum of 0 cannot
    // stand below 400 and lands 10 above it. The SetValue calls further down only clamp.
    Enter(Field("minRateEdit"), "400");
    EXPECT_DOUBLE_EQ(Field("minRateEdit")->GetValue(), 400.0);
    EXPECT_DOUBLE_EQ(Field("maxRateEdit")->GetValue(), 410.0);
    // The fields now hold 0 to 410 and 400 up.
    Field("minRateEdit")->SetValue(1000.0);
    EXPECT_DOUBLE_EQ(Field("minRateEdit")->GetValue(), 410.0);
    Field("maxRateEdit")->SetValue(100.0);
    EXPECT_DOUBLE_EQ(Field("maxRateEdit")->GetValue(), 400.0);
    // The two clamps above left the minimum at 410 and the maximum at 400, the wrong way round.
    // Both are put back in order before OK stores them.
    Field("minRateEdit")->SetValue(400.0);
    Field("maxRateEdit")->SetValue(410.0);
    ClickOk();
    EXPECT_DOUBLE_EQ(material->getDouble("rates.min_rate", -1), 400.0);
    EXPECT_DOUBLE_EQ(material->getDouble("rates.max_rate", -1), 410.0);
}

TEST_F(RateForm, ImperialFiguresShowConvertedAndOnlyEditedOnesAreWritten)
{
    SetUnitsSystem(1);
    ConfigItem* material = addMaterial("Oats", 2);
    material->setInt("seeds_per_kilogram", 100);
    material->setDouble("spreader_constant", 100.0);
    material->setDouble("rates.min_rate", 5.0);
    setPresets(material, {20}, 0);
    Open(material);
    // 100 seeds per kilogram is 45.36 per pound, shown as 45. Converting that 45 back would give
    // 99, so the shown text must not be the source of what OK writes for an untouched field.
    EXPECT_EQ(Text(form.get(), "seedsPerRevOrRPMEdit"), "45");
    // 100 pulses per litre times 28.3168 litres per cubic foot.
    EXPECT_EQ(Text(form.get(), "spreaderConstantEdit"), "2831.68 pul/ft³");
    EXPECT_TRUE(Field("densityEdit")->isVisibleTo(form.get()));
    // An OK without edits keeps the held figures exact.
    ClickOk();
    EXPECT_EQ(material->getInt("seeds_per_kilogram", -1), 100);
    EXPECT_DOUBLE_EQ(material->getDouble("spreader_constant", -1), 100.0);
    EXPECT_DOUBLE_EQ(material->getDouble("rates.min_rate", -1), 5.0);

    Open(material);
    Enter(Field("seedsPerRevOrRPMEdit"), "44");
    ClickOk();
    // The edited 44 per pound times 2.20462 is 97.003, stored as the whole number 97. The spreader
    // constant was not touched and keeps its exact 100.
    EXPECT_EQ(material->getInt("seeds_per_kilogram", -1), 97);
    EXPECT_DOUBLE_EQ(material->getDouble("spreader_constant", -1), 100.0);
}

// Whatever a material's type hides, the rows it shows stand one under the
// other from the minimum rate down, a step apart, with no empty line.
TEST_F(RateForm, TheRowsOfEachTypeStandOneUnderTheOther)
{
    struct SCase
    {
        int type;
        std::vector<std::string> fields;
    };
    // These three rows head the list for all five types; the cases name just what follows them.
    const std::vector<std::string> rates = {"minRateEdit", "maxRateEdit", "incDecEdit"};
    // Takes its list by value, so the common rows can be inserted in front without touching the
    // case's own argument.
    auto with = [&rates](std::vector<std::string> more) {
        more.insert(more.begin(), rates.begin(), rates.end());
        return more;
    };
    const SCase cases[] = {
        {0, with({"seedsPerRevOrRPMEdit", "minRPMOrFlowLimitEdit", "maxRPMOrFlowLimitEdit"})},
        {1, with({"minRPMOrFlowLimitEdit", "maxRPMOrFlowLimitEdit"})},
        {2, with({"seedsPerRevOrRPMEdit", "minRPMOrFlowLimitEdit", "maxRPMOrFlowLimitEdit", "densityEdit",
                  "spreaderConstantEdit"})},
        {3, with({"minRPMOrFlowLimitEdit", "maxRPMOrFlowLimitEdit", "densityEdit", "spreaderConstantEdit"})},
        {4, rates},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        Open(addMaterial("Product", c.type));
        std::vector<const CNumberEdit*> shown;
        for (const CNumberEdit* field : form->findChildren<CNumberEdit*>())
            if (field->isVisibleTo(form.get()))
                shown.push_back(field);
        // findChildren returns the fields in the order of the object tree, which need not be the
        // order on screen. Sorting by y makes the comparison below check the rows from top to
        // bottom.
        std::sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
        std::vector<std::string> names;
        for (const CNumberEdit* field : shown)
            names.push_back(field->objectName().toStdString());
        EXPECT_EQ(names, c.fields);
        // Stops here with fewer than two rows, because the step is measured between the first two
        // and the next line reads both.
        ASSERT_GE(shown.size(), 2u);
        const int step = shown[1]->y() - shown[0]->y();
        for (std::size_t row = 1; row < shown.size(); ++row) {
            SCOPED_TRACE(names[row]);
            EXPECT_EQ(shown[row]->y() - shown[row - 1]->y(), step) << "an empty line above";
            // The caption on the field's line.
            const std::string label = names[row].substr(0, names[row].size() - 4) + "Label";
            // The caption's name is the field's with its last four letters replaced: minRateEdit
            // gives minRateLabel. A field added to the form needs a caption named the same way for
            // this to find it.
            EXPECT_EQ(W(form.get(), label.c_str())->y(), shown[row]->y());
        }
        form.reset();
    }
}

// The spreader constant is a field like the density above it: as wide, in
// its column, its unit inside after the number in either unit system, and
// the keypad named in the same unit; nothing stands beside it.
TEST_F(RateForm, TheSpreaderConstantCarriesItsUnitInAFieldAsWideAsTheOthers)
{
    struct SCase
    {
        int units;
        const char* shown;
        const char* unit;
    };
    const SCase cases[] = {
        {0, "980.00 pul/L", "pul/L"},
        {1, "27750.51 pul/ft³", "pul/ft³"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.unit);
        SetUnitsSystem(c.units);
        ConfigItem* material = addMaterial("Urea", 3);
        // 980 pulses per litre times 28.316847 is 27750.51 per cubic foot.
        material->setDouble("spreader_constant", 980.0);
        Open(material);
        const CNumberEdit* density = Field("densityEdit");
        const CNumberEdit* spreader = Field("spreaderConstantEdit");
        ASSERT_TRUE(spreader->isVisibleTo(form.get()));
        EXPECT_EQ(spreader->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(spreader->x(), density->x());
        EXPECT_EQ(spreader->width(), density->width());
        // Measures the text in the field's own font against the room inside its frame, so a longer
        // unit that would be cut off fails here.
        EXPECT_LE(QFontMetrics(spreader->font()).horizontalAdvance(spreader->text()), spreader->contentsRect().width());
        // Looks for a visible label in a strip as high as the field, from its right edge 640
        // pixels on. A number edit is itself a QLabel and its last pixel column lies in the strip,
        // so the field has to be left out of its own search.
        for (const QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisibleTo(form.get()) && label != spreader
                && label->geometry().intersects(QRect(spreader->geometry().right(), spreader->y(), 640, spreader->height())))
                ADD_FAILURE() << "beside the field: " << label->objectName().toStdString() << " \""
                              << label->text().toStdString() << "\"";
        ClickOk();
        // Exact in both unit systems: the rounded imperial figure is shown, but the held 980 is
        // what stays stored.
        EXPECT_DOUBLE_EQ(material->getDouble("spreader_constant", -1), 980.0);
        form.reset();
    }
}

TEST_F(RateForm, AnAnhydrousMaterialShowsOnlyRatesStepAndPresets)
{
    ConfigItem* material = addMaterial("NH3", 4);
    Open(material);
    for (const char* hidden : {"seedsPerRevOrRPMEdit", "minRPMOrFlowLimitEdit", "maxRPMOrFlowLimitEdit",
                               "densityEdit", "spreaderConstantEdit"})
        EXPECT_FALSE(Field(hidden)->isVisibleTo(form.get())) << hidden;
    // The type picks the rate's unit too: kg/ha here, where type 0 reads in kS/ha.
    EXPECT_EQ(Text(form.get(), "minRateEdit"), "3.36 kg/ha");
}

// Works like the rate form's fixture. The working set has to be in the tree before Open where a
// test depends on it, since the row sensors of that set decide which alarms are stored.
class AlarmForm : public SetupFormTest
{
protected:
    void Open(ConfigItem* material)
    {
        form = std::make_unique<CAlarmsSetupDialog>();
        form->setMaterial(material);
        GuiHarness::ShowFrameless(form.get());
    }
    void TearDown() override
    {
        form.reset();
        SetupFormTest::TearDown();
    }
    bool Shown(const char* name) { return W(form.get(), name)->isVisibleTo(form.get()); }
    std::unique_ptr<CAlarmsSetupDialog> form;
};

TEST_F(AlarmForm, APlanterMaterialShowsTheDefaultsAndOkStoresAllSeven)
{
    addCurrentWorkingSet(77, 0);
    ConfigItem* material = addMaterial("Corn", 0);
    Open(material);
    const std::pair<const char*, const char*> shown[] = {
        {"highPopAlarmEdit", "20.00 %"}, {"lowPopAlarmEdit", "20.00 %"}, {"highAlarmDelayEdit", "5.00 s"},
        {"lowAlarmDelayEdit", "5.00 s"}, {"rowFailRateSeedsEdit", "2"},   {"rowFailRateSecsEdit", "1"},
        {"productLevelAlarmEdit", "0 kS"},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(Text(form.get(), name), text) << name;
    // Four of the seven are changed and three are left at their defaults. All seven are then
    // looked up in the tree, so OK has to store the untouched ones as well.
    W<CNumberEdit>(form.get(), "highPopAlarmEdit")->SetValue(30.0);
    W<CNumberEdit>(form.get(), "lowAlarmDelayEdit")->SetValue(7.0);
    W<CNumberEdit>(form.get(), "rowFailRateSeedsEdit")->SetInt(150);
    W<CNumberEdit>(form.get(), "productLevelAlarmEdit")->SetValue(200000.0);
    W<QPushButton>(form.get(), "okButton")->click();
    EXPECT_DOUBLE_EQ(material->getDouble("rates.high_population_alarm", -1), 30.0);
    EXPECT_DOUBLE_EQ(material->getDouble("rates.low_population_alarm", -1), 20.0);
    EXPECT_DOUBLE_EQ(material->getDouble("rates.low_alarm_delay", -1), 7.0);
    EXPECT_DOUBLE_EQ(material->getDouble("rates.high_alarm_delay", -1), 5.0);
    // Clamped to 0..99 and, for seed, 0..99999 kS.
    EXPECT_EQ(material->getInt("rates.row_fail_rate_seeds", -1), 99);
    EXPECT_EQ(material->getInt("rates.row_fail_rate_seconds", -1), 1);
    EXPECT_DOUBLE_EQ(material->getDouble("rates.product_level_alarm", -1), 99999.0);
}

TEST_F(AlarmForm, EachTypeShowsAndStoresItsOwnAlarms)
{
    // What is shown and what is stored are separate columns because they differ for type 2: with
    // PPBB the row fail fields are shown but not stored, and with BBBB the population fields are.
    struct SCase
    {
        int type;
        const char* pattern; // row sensors of a 4-row module
        bool population;
        bool rowFail;
        const char* level;
        bool storesPopulation;
        bool storesRowFail;
        bool storesLevel;
    };
    const SCase cases[] = {
        {1, "PPPP", false, false, "0.00 L", false, false, true},
        {3, "PPPP", false, false, "0.00 kg", false, false, true},
        {4, "PPPP", false, false, "0.00 kg", false, false, true},
        {2, "PPBB", true, true, "0.00 kg", true, false, true},
        {2, "BBBB", true, true, "0.00 kg", false, true, false},
        // No blockage sensors on no rows is not blockage-only.
        {2, "", true, true, "0.00 kg", true, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.pattern);
        // Clears the last pass's working set and material, so that the set added next is the one
        // in use and its sensor pattern is the one that counts.
        root()->removeAllChildren();
        ConfigItem* set = addCurrentWorkingSet(88, 0);
        // An empty pattern adds no module at all, which gives the case of a set without rows.
        if (*c.pattern) {
            addModule(set, 0, 1)->setInt("row_count", 4);
            set->setString("sensors.row_sensors.boom_pattern", c.pattern);
        }
        ConfigItem* material = addMaterial("Product", c.type);
        Open(material);
        EXPECT_EQ(Shown("highPopAlarmEdit"), c.population);
        EXPECT_EQ(Shown("lowAlarmDelayEdit"), c.population);
        EXPECT_EQ(Shown("rowFailRateSeedsEdit"), c.rowFail);
        EXPECT_EQ(Shown("rowFailRateLabel"), c.rowFail);
        EXPECT_TRUE(Shown("productLevelAlarmEdit"));
        EXPECT_EQ(Text(form.get(), "productLevelAlarmEdit"), c.level);
        // Clear what loading wrote, then see what OK writes.
        material->getItem("rates", true)->removeAllChildren();
        W<QPushButton>(form.get(), "okButton")->click();
        ConfigItem* rates = material->getItem("rates", true);
        // Asks whether the leaf exists and does not read its value, because a read with a fallback
        // could not tell a leaf that was never written from one holding the default.
        EXPECT_EQ(rates->hasItem("high_population_alarm"), c.storesPopulation);
        EXPECT_EQ(rates->hasItem("low_alarm_delay"), c.storesPopulation);
        EXPECT_EQ(rates->hasItem("row_fail_rate_seeds"), c.storesRowFail);
        EXPECT_EQ(rates->hasItem("product_level_alarm"), c.storesLevel);
    }
}

TEST_F(AlarmForm, ANullMaterialShowsNoFieldAndStoresNothing)
{
    Open(nullptr);
    EXPECT_FALSE(Shown("highPopAlarmEdit"));
    EXPECT_FALSE(Shown("productLevelAlarmEdit"));
    EXPECT_FALSE(Shown("productLevelAlarmLabel"));
    EXPECT_TRUE(Shown("okButton"));
    // With no material there is nowhere to store anything, yet OK must still close the form as
    // accepted.
    W<QPushButton>(form.get(), "okButton")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// Before a material is handed over every field already shows a value with
// its unit: the values a material without alarm settings gets.
TEST_F(AlarmForm, EveryFieldShowsAValueWithItsUnitFromTheStart)
{
    // Built without Open on purpose: no material is set, so the texts come from the constructor
    // alone.
    form = std::make_unique<CAlarmsSetupDialog>();
    const std::pair<const char*, const char*> shown[] = {
        {"highPopAlarmEdit", "20.00 %"}, {"lowPopAlarmEdit", "20.00 %"}, {"highAlarmDelayEdit", "5.00 s"},
        {"lowAlarmDelayEdit", "5.00 s"}, {"rowFailRateSeedsEdit", "2"},   {"rowFailRateSecsEdit", "1"},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(Text(form.get(), name), text) << name;
    const std::string level = Text(form.get(), "productLevelAlarmEdit");
    // Either number of decimals is accepted, since no material has picked the level's format yet;
    // the kg has to be there in both.
    EXPECT_TRUE(level == "0.00 kg" || level == "0 kg") << level;
}

// The row fail rate reads as one line, "2 Seeds / 1 s": each unit stands
// after its own field and as near it as the other, not off on its own.
TEST_F(AlarmForm, TheRowFailRatesUnitsEachStandJustAfterTheirField)
{
    form = std::make_unique<CAlarmsSetupDialog>();
    GuiHarness::ShowFrameless(form.get());
    const struct
    {
        const char* field;
        const char* unit;
        const char* text;
    } rows[] = {{"rowFailRateSeedsEdit", "rowFailRateSeedsLabel", "Seeds /"},
                {"rowFailRateSecsEdit", "rowFailRateSecsLabel", "s"}};
    std::vector<int> gaps;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        const QWidget* field = W(form.get(), row.field);
        const auto* unit = W<QLabel>(form.get(), row.unit);
        // The unit's text is centred in its label.
        const int textWidth = unit->fontMetrics().horizontalAdvance(QString::fromLatin1(row.text));
        // Half of the label's spare width lies left of the text: a 60 pixel label with 40 pixels
        // of text starts it 10 pixels in. The label's own x would give a wrong gap.
        const int textLeft = unit->x() + (unit->width() - textWidth) / 2;
        // QRect::right() is the last column inside the field, so one is added to count from the
        // first free pixel.
        const int gap = textLeft - (field->geometry().right() + 1);
        EXPECT_GT(gap, 0) << "the unit runs into its field";
        EXPECT_LE(gap, 14) << "the unit stands off on its own";
        gaps.push_back(gap);
    }
    ASSERT_EQ(gaps.size(), 2u);
    // Both gaps may lie within the 1 to 14 pixels allowed above and still look uneven, so they are
    // also held to within 6 of each other.
    EXPECT_LE(std::abs(gaps[0] - gaps[1]), 6);
}

// Hands the form the whole list of materials. Tests fill that list and the working sets before
// Open and then act through the form's own buttons.
class MaterialForm : public SetupFormTest
{
protected:
    void Open()
    {
        form = std::make_unique<CMaterialSetupDialog>();
        form->setMaterialsNode(materials());
        GuiHarness::ShowFrameless(form.get());
    }
    void TearDown() override
    {
        form.reset();
        SetupFormTest::TearDown();
    }
    QListWidget* List() { return W<QListWidget>(form.get(), "materialList"); }
    void Select(int row) { List()->setCurrentRow(row); }
    void Click(const char* name) { W<QPushButton>(form.get(), name)->click(); }
    std::unique_ptr<CMaterialSetupDialog> form;
};

TEST_F(MaterialForm, NewStopsAtSixteenAndALeaflessMaterialListsAsNew)
{
    addCurrentWorkingSet(5, 0);
    // An item with no name or type leaf. Opening the form must fill both in, as the checks on
    // child 0 show. The loop after it brings the count to 15, one below the limit.
    materials()->addChild(new ConfigItem("material"));
    for (int i = 1; i < 15; ++i)
        addMaterial(("M" + std::to_string(i)).c_str(), i % 5);
    Open();
    EXPECT_EQ(List()->item(0)->text(), "New Material");
    EXPECT_EQ(materials()->getChild(0)->getString("name", "?"), "New Material");
    EXPECT_EQ(materials()->getChild(0)->getInt("type", -1), 0);
    EXPECT_TRUE(Enabled(form.get(), "newMaterialButton"));

    TypeOnKeyboard("Barley");
    Click("newMaterialButton");
    ASSERT_EQ(List()->count(), 16);
    EXPECT_EQ(List()->item(15)->text(), "Barley");
    // The new material is selected at once, so the delete further down acts on Barley without a
    // Select.
    EXPECT_EQ(List()->currentRow(), 15);
    EXPECT_EQ(materials()->getChild(15)->getString("name", "?"), "Barley");
    EXPECT_FALSE(Enabled(form.get(), "newMaterialButton"));

    // Deleting one enables New again.
    AnswerBox(0, nullptr);
    Click("deleteMaterialButton");
    EXPECT_EQ(List()->count(), 15);
    EXPECT_TRUE(Enabled(form.get(), "newMaterialButton"));
    // Nothing is selected after a delete, so the buttons that need a material go off until a row
    // is picked.
    EXPECT_FALSE(Enabled(form.get(), "deleteMaterialButton"));
    EXPECT_FALSE(Enabled(form.get(), "appRateButton"));
}

TEST_F(MaterialForm, DeletingRenumbersTheChannelsOfEveryWorkingSet)
{
    ConfigItem* set = addCurrentWorkingSet(5, 0);
    // The channels point at materials by index: 4 and 1 in the current set, 3 and 2 in the other.
    // Deleting C, index 2, must turn these into 3, 1, 2 and -1.
    ConfigItem* channel0 = addChannel(set, 4);
    ConfigItem* channel1 = addChannel(set, 1);
    ConfigItem* other = addWorkingSet(6, 0);
    ConfigItem* otherChannel0 = addChannel(other, 3);
    ConfigItem* otherChannel1 = addChannel(other, 2);
    // A channel without a material leaf. Renumbering must leave it without one and not write a -1
    // or a shifted index.
    ConfigItem* noMaterial = new ConfigItem("channel");
    set->getItem("channels", true)->addChild(noMaterial);
    for (const char* name : {"A", "B", "C", "D", "E"})
        addMaterial(name, 0);
    Open();

    // A used one is refused.
    Select(1);
    QString refused;
    AnswerBox(0, &refused);
    Click("deleteMaterialButton");
    EXPECT_EQ(refused, "Cannot delete a material that is assigned to a channel.");
    EXPECT_EQ(materials()->getChildCount(), 5);

    // "No" changes nothing.
    Select(2);
    QString question;
    AnswerBox(1, &question);
    Click("deleteMaterialButton");
    EXPECT_NE(question.indexOf("delete the material: C?"), -1) << question.toStdString();
    EXPECT_EQ(materials()->getChildCount(), 5);
    EXPECT_EQ(List()->currentRow(), 2);

    AnswerBox(0, nullptr);
    Click("deleteMaterialButton");
    ASSERT_EQ(materials()->getChildCount(), 4);
    EXPECT_EQ(materials()->getChild(2)->getString("name", ""), "D");
    EXPECT_EQ(channel0->getInt("material", -9), 3);
    EXPECT_EQ(channel1->getInt("material", -9), 1);
    EXPECT_EQ(otherChannel0->getInt("material", -9), 2);
    // It pointed at the deleted one: now none, not its successor.
    EXPECT_EQ(otherChannel1->getInt("material", -9), -1);
    EXPECT_FALSE(noMaterial->hasItem("material"));
    EXPECT_TRUE(form->isMaterialDeleted());

    QString review;
    // The deletion is remembered until OK, which then shows this reminder before the form closes
    // as accepted.
    AnswerBox(0, &review);
    Click("okButton");
    EXPECT_EQ(review, "One or more materials were deleted.\n\nPlease review your channel configuration.");
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(MaterialForm, TheDefaultRateLineFollowsTheUnitsAndTheDefaultPreset)
{
    struct SCase
    {
        int units;
        std::vector<double> presets;
        int defaultPreset;
        const char* line;
    };
    // Presets are stored per hectare: 247.105381 reads 247.11 in metric and, divided by
    // 2.47105381, 100.00 in imperial. A default index of 7 with two presets falls back to the
    // first, and an empty list reads None.
    const SCase cases[] = {
        {0, {247.105381}, 0, "Default Target Rate: 247.11 kS/ha"},
        {1, {247.105381}, 0, "Default Target Rate: 100.00 kS/a"},
        {0, {100.0, 247.105381}, 7, "Default Target Rate: 100.00 kS/ha"},
        {0, {}, 0, "Default Target Rate: None"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        SetUnitsSystem(c.units);
        materials()->removeAllChildren();
        setPresets(addMaterial("Corn", 0), c.presets, c.defaultPreset);
        Open();
        EXPECT_EQ(Text(form.get(), "custom1Label"), c.line);
        EXPECT_FALSE(W(form.get(), "custom2Label")->isVisibleTo(form.get()));
    }
}

TEST_F(MaterialForm, NamesAreShownAsTypedNotAsMarkup)
{
    addCurrentWorkingSet(5, 0);
    addMaterial("<b>Rye</b>", 0);
    Open();
    auto* name = W<QLabel>(form.get(), "materialName");
    EXPECT_EQ(name->text(), "<b>Rye</b>");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    QString question;
    AnswerBox(1, &question);
    Click("deleteMaterialButton");
    // The question carries the name escaped, so its tags reach the operator as typed characters.
    // The answer is No, so the material stays.
    EXPECT_EQ(question.indexOf("<b>"), -1) << question.toStdString();
    EXPECT_NE(question.indexOf("&lt;b&gt;Rye"), -1) << question.toStdString();
}

TEST_F(MaterialForm, ATypeChangeKeepsTheNumbersAndAlarmsNeedASelection)
{
    addCurrentWorkingSet(5, 0);
    ConfigItem* material = addMaterial("Mix", 0);
    setPresets(material, {50.0}, 0);
    Open();
    auto* type = W<QComboBox>(form.get(), "materialType");
    type->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit type->activated(1);
    EXPECT_EQ(material->getInt("type", -1), 1);
    // The 50 keeps its number and just changes its unit, from kS/ha to L/ha; nothing is converted
    // between types.
    EXPECT_EQ(Text(form.get(), "custom1Label"), "Default Target Rate: 50.00 L/ha");
    EXPECT_EQ(StoredPresets(material), std::vector<double>{50.0});

    // clearSelection leaves the list's current row in place, so it is the missing selection that
    // has to bring up the warning.
    List()->clearSelection();
    QString warning;
    AnswerBox(0, &warning);
    // Called directly, as click() on a disabled button would do nothing and the warning would go
    // untested.
    form->onAlarmsClick();
    EXPECT_EQ(warning, "No valid material selected.");
}

TEST_F(MaterialForm, TheHubOpensTheMaterialListAndSavesIt)
{
    addCurrentWorkingSet(5, 0);
    addMaterial("Corn", 0);
    KeltoSetupDialog hub;
    auto* button = W<QPushButton>(&hub, "materialSetupButton");
    ASSERT_TRUE(button->isEnabled());
    std::vector<std::string> listed;
    // The lines are copied out while the dialog is still open, before its OK is pressed, and
    // compared after the click has returned.
    GuiHarness::WhenModal(
        [&listed](QWidget* widget) {
            auto* list = widget->findChild<QListWidget*>("materialList");
            listed = Lines(list);
            widget->findChild<QPushButton*>("okButton")->click();
        },
        "CMaterialSetupDialog");
    button->click();
    EXPECT_EQ(listed, std::vector<std::string>{"Corn"});
    EXPECT_TRUE(hub.isChanged());
    // The working set has no modules yet: OK asks, and Ignore saves.
    CKeltoBoxAnswerer answers([](const QString&) { return QString("Ignore"); });
    W<QPushButton>(&hub, "okButton")->click();
    ASSERT_EQ(answers.m_texts.size(), 1u);
    EXPECT_TRUE(answers.m_texts[0].startsWith("No modules have been detected."));
    // One save of the materials file for the whole visit, made by the hub's OK.
    EXPECT_EQ(savesOf("VRMaterials"), 1);
    // Reads the saved file back with Python, outside the code that wrote it. Without Python the
    // save count above is the remaining check.
    if (HavePython()) {
        EXPECT_EQ(ReadBack(groupFile("VRMaterials"))["material[0]/name[0]"], Str("Corn"));
    }
}

} // namespace
