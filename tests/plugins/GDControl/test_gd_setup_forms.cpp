// The levelling plugins' setup forms: what each shows of the stored
// preferences and keys, and what OK and Cancel leave in them. Fields are
// edited through their keypads as the operator does.

#include "../../core/Field/SwathTestSupport.h"
#include "../Steerline/CalibrationFormDriving.h"

#include "GuiHarness.h"
#include "SavedGroups.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/GDControl/GDSetupForms.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "utilities/Configuration.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <functional>

using namespace GuiHarness;
using SteeringTest::TypeInto;

namespace {

// Opens the setup forms on a configuration node and the preference tree, edits their fields,
// presses OK or Cancel and compares what is stored. Settings are split between two places: the
// antenna height, raise count and valve or tandem keys live in the plugin's node, while model,
// mode, step sizes and relative heights live in the preferences. The first tests use a node
// outside the tree and look at values in memory. One test goes through the plugin's own setup
// entry, and the last fixture puts the node inside the tree so that saved files can be counted and
// read back.
class GDSetupFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        prefs().m_globalSettingsUnits.Set(0); // metric: keypad digits are metres
    }
    CPreferences& prefs() { return *m_preferences.preferences; }
    // Looks up by type and object name. A miss records a failure and returns null; a fatal
    // assertion would not compile here because the function returns a value.
    template <class T> T* Child(QWidget& form, const char* name)
    {
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, child) << name;
        return child;
    }
    CLineEditX* Field(QWidget& form, const char* title) { return Child<CLineEditX>(form, title); }
    // What the preference tree holds under the key, as text ("" when missing).
    std::string Stored(const char* key)
    {
        // With false a missing key is not created, so looking cannot change the tree under test;
        // the result is null and becomes "".
        ConfigItem* leaf = m_preferences.root.getItem(key, false);
        return leaf ? leaf->getStringValue() : std::string();
    }

    SwathTest::ScopedPreferences m_preferences;
    // Stands apart from the preference tree. It keeps its keys for the whole test, so forms opened
    // one after another see what the previous one stored.
    ConfigItem node{"Gradeon"};
};

// The row depends on model and mode together: model 1 is the GPS flat plane with mode 1 and the
// laser one with mode 0. Opening a form must not by itself count as a change.
TEST_F(GDSetupFormsTest, TheModelCodesOpenOnTheirRowsAndOnlyPointAndSlopeShowsSlopeAdjust)
{
    struct Case {
        int model;
        int mode;
        const char* row;
        bool slopeShown;
    };
    // The last case is the only one with model 0, and the only one where the slope adjust field
    // and its label are visible.
    const Case cases[] = {{1, 1, "Flat Plane (GPS)", false}, {1, 0, "Flat Plane (Laser)", false},
                          {2, 1, "Contour", false},          {3, 0, "Multiplane Design", false},
                          {0, 1, "Point and Slope", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        prefs().m_model.Set(c.model);
        prefs().m_mode.Set(c.mode);
        CGDSetup form(&node, nullptr);
        ShowFrameless(&form);
        EXPECT_EQ("CGDSetup", form.objectName());
        EXPECT_EQ(QSize(640, 480), form.size());
        EXPECT_EQ("Gradeon II Setup", form.GetTitleLabel()->text());
        auto* model = Child<QComboBox>(form, "levellingModel");
        ASSERT_TRUE(model);
        ASSERT_EQ(5, model->count());
        EXPECT_EQ(QString::fromLatin1(c.row), model->currentText());
        EXPECT_EQ(c.slopeShown, Field(form, "Enter slope adjust value in percent")->isVisible());
        EXPECT_EQ(c.slopeShown, Child<QLabel>(form, "textLabelSlopeAdjust")->isVisible());
        EXPECT_TRUE(Field(form, "Enter chevron spacing")->isVisible());
        EXPECT_TRUE(Field(form, "Enter allowable cut/fill range")->isVisible());
        EXPECT_FALSE(form.SettingsChanged());
    }
}

// The laser and GPS flat planes share model code 1, so switching between them changes only the
// mode and leaves the changed flag down. A hidden field must still not lose its stored value.
TEST_F(GDSetupFormsTest, LaserToGpsStoresTheModeWithoutTheChangedFlagAndKeepsTheHiddenSlopeAdjust)
{
    prefs().m_model.Set(1);
    prefs().m_mode.Set(0);
    prefs().m_slopeAdjust.Set(7.5);
    prefs().m_chevronSpacing.Set(0.05);
    // Within the ten metre limit, so the antenna height is not cut on opening and cannot raise the
    // changed flag in this test.
    node.setDouble("AntennaHeightOffset", 3.0);
    // Created before OK is pressed, so that the message sent by the form is not missed.
    BusProbe probe({kSettingChangeMessage});
    CGDSetup form(&node, nullptr);
    ShowFrameless(&form);
    auto* model = Child<QComboBox>(form, "levellingModel");
    model->setCurrentIndex(2);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the slot is
    // called by hand to refresh the visible fields.
    form.levellingModel_activated(2);
    EXPECT_FALSE(Field(form, "Enter slope adjust value in percent")->isVisible());
    PostClick(Child<QPushButton>(form, "okButton"));
    // The click is posted rather than delivered at once, so events are processed until the form
    // reports Accepted; only then are the stored values read.
    ASSERT_TRUE(ProcessUntil([&form] { return form.result() == QDialog::Accepted; }));
    EXPECT_EQ(1, prefs().m_mode.Get());
    EXPECT_EQ(1, prefs().m_model.Get());
    EXPECT_FALSE(form.SettingsChanged());
    EXPECT_DOUBLE_EQ(7.5, prefs().m_slopeAdjust.Get());
    EXPECT_NEAR(0.05, prefs().m_chevronSpacing.Get(), 1e-7);
    // The plugin reloads its on-grade display from this.
    EXPECT_TRUE(probe.WaitFor(kSettingChangeMessage, CGDSetup::kChevronChanged));

    // Another model code is a change that needs a restart.
    CGDSetup second(&node, nullptr);
    // Row 4 stores model code 2: rows and codes are different numberings, and a test must not use
    // one for the other.
    Child<QComboBox>(second, "levellingModel")->setCurrentIndex(4);
    second.onOkClick();
    EXPECT_EQ(2, prefs().m_model.Get());
    EXPECT_TRUE(second.SettingsChanged());
}

// The node holds a count of steps of 0.2 s, not seconds: 1.0 s is 5 and 10 s is 50. Opening
// multiplies the count back, so 7 shows as 1.400.
TEST_F(GDSetupFormsTest, TheRaiseIsStoredAsTheNearestWholeStep)
{
    // A missing count shows 0.000 s and is made an integer 0.
    {
        // The key is made by constructing the form; no OK is pressed in this block.
        CGDSetup form(&node, nullptr);
        ASSERT_TRUE(node.hasItem("AutoRaiseTimeCount"));
        EXPECT_EQ(1, node.getItem("AutoRaiseTimeCount", false)->getType());
        EXPECT_EQ(0, node.getInt("AutoRaiseTimeCount", -1));
        EXPECT_TRUE(Field(form, "Enter raise on disengage time")->text().startsWith("0.000")) <<
            Field(form, "Enter raise on disengage time")->text().toStdString();
    }
    struct Case {
        const char* typed;
        int count;
    };
    // Whole multiples of the step that a truncating division would lose.
    const Case cases[] = {{"1.0", 5}, {"0.6", 3}, {"1.2", 6}, {"1.4", 7}, {"10", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The node is shared, so each form opens on the count stored by the case before, and the
        // typed value has to replace it.
        CGDSetup form(&node, nullptr);
        ShowFrameless(&form);
        ASSERT_TRUE(TypeInto(Field(form, "Enter raise on disengage time"), QString::fromLatin1(c.typed)));
        form.onOkClick();
        EXPECT_EQ(c.count, node.getInt("AutoRaiseTimeCount", -1));
    }
    // A stored count shows as its seconds.
    node.setInt("AutoRaiseTimeCount", 7);
    CGDSetup form(&node, nullptr);
    EXPECT_TRUE(Field(form, "Enter raise on disengage time")->text().startsWith("1.400"));
}

// Filling in the missing 2.5 is not a change, but a stored 12 cut to 10 is: OK then writes a
// different value and raises the flag, although the operator typed nothing.
TEST_F(GDSetupFormsTest, TheAntennaHeightIsMadeWithItsDefaultAndHeldToTenMetres)
{
    {
        CGDSetup form(&node, nullptr);
        // Read with a fallback of 0.0, so 2.5 can only come from the key the form made.
        EXPECT_DOUBLE_EQ(2.5, node.getDouble("AntennaHeightOffset", 0.0));
        EXPECT_DOUBLE_EQ(2.5, Field(form, "Enter antenna to blade cutting edge offset")->GetDouble());
        form.onOkClick();
        EXPECT_FALSE(form.SettingsChanged());
    }
    node.setDouble("AntennaHeightOffset", 12.0);
    CGDSetup form(&node, nullptr);
    EXPECT_DOUBLE_EQ(10.0, Field(form, "Enter antenna to blade cutting edge offset")->GetDouble());
    form.onOkClick();
    EXPECT_DOUBLE_EQ(10.0, node.getDouble("AntennaHeightOffset", 0.0));
    EXPECT_TRUE(form.SettingsChanged());
}

TEST_F(GDSetupFormsTest, OkStoresTheEditedFieldsAndCancelWritesNothing)
{
    // Model 0 is needed because the slope adjust field, which is typed into below, is visible only
    // for Point and Slope.
    prefs().m_model.Set(0);
    struct Case {
        const char* title;
        const char* typed;
        const char* key;
        double stored;
    };
    const Case cases[] = {{"Enter step size", "0.02", "Gradeon.BladeStepSize", 0.02},
                          {"Enter coarse step size", "0.5", "Gradeon.CoarseBladeStepSize", 0.5},
                          {"Enter VDOP warning level", "4.5", "Gradeon.VDOP Warning Level", 4.5},
                          {"Enter chevron spacing", "0.2", "Gradeon.ChevronSpacing", 0.2},
                          {"Enter allowable cut/fill range", "0.25", "Gradeon.Allowable CutFill Range", 0.25},
                          {"Enter slope adjust value in percent", "12", "Gradeon.Slope Adjust", 12.0}};
    // Cancel has to run first. After an OK the preferences would already hold the typed numbers,
    // and the check that Cancel left different ones would fail.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Put back for each pass. The typed 2 s is 10 steps, so 9 after Cancel and 10 after OK
        // cannot be confused.
        node.setInt("AutoRaiseTimeCount", 9);
        CGDSetup form(&node, nullptr);
        ShowFrameless(&form);
        for (const Case& c : cases)
            ASSERT_TRUE(TypeInto(Field(form, c.title), QString::fromLatin1(c.typed))) << c.title;
        ASSERT_TRUE(TypeInto(Field(form, "Enter raise on disengage time"), "2"));
        Child<QComboBox>(form, "remoteLogAutoOn")->setCurrentIndex(2);
        // Taken after the typing and before the button, so the comparison below covers the button
        // press alone.
        const std::string before = Stored("Gradeon.BladeStepSize");
        Click(Child<QPushButton>(form, ok ? "okButton" : "cancelButton"));
        for (const Case& c : cases) {
            ConfigItem* leaf = m_preferences.root.getItem(c.key, false);
            // The key has to exist after Cancel as well, so this also checks that these
            // preferences are in the tree before any OK.
            ASSERT_TRUE(leaf) << c.key;
            if (ok) {
                EXPECT_NEAR(c.stored, leaf->getDoubleValue(), 1e-6) << c.key;
            }
            else
                EXPECT_GT(std::fabs(c.stored - leaf->getDoubleValue()), 1e-6) << c.key;
        }
        EXPECT_EQ(ok ? 2 : 1, prefs().m_remoteInputAuto.Get());
        // Cancel leaves even the key the form read untouched.
        EXPECT_EQ(ok ? 10 : 9, node.getInt("AutoRaiseTimeCount", -1));
        if (!ok) {
            EXPECT_EQ(before, Stored("Gradeon.BladeStepSize"));
        }
    }
}

// The flag only goes up: a cancelled valve setup leaves it as it was, an accepted one raises it,
// and cancelling a later one does not take it down again.
TEST_F(GDSetupFormsTest, AnAcceptedValveSetupKeepsTheChangedFlagThroughALaterCancel)
{
    CGDSetup form(&node, nullptr);
    ShowFrameless(&form);
    struct Step {
        const char* press;
        bool flagAfter;
    };
    const Step steps[] = {{"Cancel", false}, {"OK", true}, {"Cancel", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        ModalWatchdog watchdog;
        // Armed before the click, because the click opens a modal form and does not return until
        // something closes that form.
        WhenModal([&s](QWidget* modal) { Click(FindButton(modal, QString::fromLatin1(s.press))); }, "CGDValveSetup");
        Click(Child<QPushButton>(form, "valveSetup"));
        EXPECT_EQ(s.flagAfter, form.SettingsChanged());
    }
    // The relative heights form opens from its button too.
    bool opened = false;
    WhenModal(
        [&opened](QWidget* modal) {
            opened = true;
            Click(FindButton(modal, "OK"));
        },
        "RelativeHeightSetup");
    Click(Child<QPushButton>(form, "relativeHeights"));
    EXPECT_TRUE(opened);
    // The flag was already up from the valve setup, so this shows only that the relative heights
    // form does not clear it.
    EXPECT_TRUE(form.SettingsChanged());
}

// A stored interface outside the two-row list must survive OK. Code 5 is shown as row 0, yet 5 is
// written back unless the operator really picks a row.
TEST_F(GDSetupFormsTest, TheValveSetupWithoutAControllerKeepsItsListAndTheStoredInterface)
{
    struct Case {
        int stored;
        int pick; // -1: none
        int shownRow;
        int written;
        bool ok;
    };
    // Cases two and three both end on row 0, but only the one with a pick writes 0. In the last
    // case the pick is cancelled, so 1 stays.
    const Case cases[] = {{1, -1, 1, 1, true}, {5, -1, 0, 5, true}, {5, 0, 0, 0, true}, {1, 0, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored * 10 + c.pick);
        node.setInt("InterfaceType", c.stored);
        node.setInt("CanBus", 1);
        // Set to 1 so that a form which wrote 0 for its hidden row would be noticed.
        node.setInt("ValveInverted", 1);
        CGDValveSetup form;
        EXPECT_EQ("Valve Setup", form.GetTitleLabel()->text());
        form.SetConfig(&node, nullptr);
        ShowFrameless(&form);
        auto* types = Child<QComboBox>(form, "ValveInterfaceType");
        ASSERT_EQ(2, types->count());
        EXPECT_EQ("Case DC", types->itemText(0));
        EXPECT_EQ("John Deere DC", types->itemText(1));
        EXPECT_EQ(c.shownRow, types->currentIndex());
        EXPECT_EQ("P5 CAN B", Child<QComboBox>(form, "CAN_Bus")->currentText());
        EXPECT_FALSE(Child<QComboBox>(form, "ValveInverted")->isVisible());
        if (c.pick >= 0) {
            types->setCurrentIndex(c.pick);
            // For stored code 5 row 0 is already current, so setCurrentIndex emits nothing. The
            // activated signal is what marks the row as picked, even when the index stays the
            // same.
            emit types->activated(c.pick);
        }
        Child<QComboBox>(form, "CAN_Bus")->setCurrentIndex(0);
        Click(Child<QPushButton>(form, c.ok ? "okButton" : "cancelButton"));
        EXPECT_EQ(c.ok ? c.written : c.stored, node.getInt("InterfaceType", -1));
        EXPECT_EQ(c.ok ? 0 : 1, node.getInt("CanBus", -1));
        // The hidden row's value goes back unchanged.
        EXPECT_EQ(1, node.getInt("ValveInverted", -1));
    }
}

// The toggle decides whether the three offsets can be edited, not whether they are kept: in the
// cases that end switched off, X is still -12.5 after OK.
TEST_F(GDSetupFormsTest, TheRelativeHeightsGreyOutWithTheToggleAndStoreTheReBench)
{
    struct Case {
        bool enabled;
        const char* rebench;
        bool stored;
    };
    const Case cases[] = {{false, "No", false}, {true, "Yes", true}, {true, "No", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebench);
        prefs().m_enableRelativePositions.Set(c.enabled);
        // Starts as the opposite of the expected result, so an OK that stored nothing would fail
        // the check.
        prefs().m_forceReBench.Set(!c.stored);
        prefs().m_relativeOffsetX.Set(-12.5);
        RelativeHeightSetup form;
        ShowFrameless(&form);
        EXPECT_EQ("Relative Height Setup", form.GetTitleLabel()->text());
        auto* toggle = Child<QPushButton>(form, "relativeHeightsEnabled");
        EXPECT_EQ(c.enabled, toggle->isChecked());
        auto* x = Child<CNumberEdit>(form, "relativeX");
        EXPECT_DOUBLE_EQ(-12.5, x->GetValue());
        for (const char* name : {"relativeX", "relativeY", "relativeZ"})
            EXPECT_EQ(c.enabled, Child<CNumberEdit>(form, name)->isEnabled()) << name;
        Click(toggle);
        for (const char* name : {"relativeX", "relativeY", "relativeZ"})
            EXPECT_EQ(!c.enabled, Child<CNumberEdit>(form, name)->isEnabled()) << name;
        auto* rebench = Child<QComboBox>(form, "forceRebench");
        // The row is found by its text, so the test does not depend on the order of Yes and No.
        rebench->setCurrentIndex(rebench->findText(QString::fromLatin1(c.rebench)));
        Click(Child<QPushButton>(form, "okButton"));
        EXPECT_EQ(c.stored, prefs().m_forceReBench.Get());
        EXPECT_EQ(!c.enabled, prefs().m_enableRelativePositions.Get());
        // A negative offset is kept.
        EXPECT_DOUBLE_EQ(-12.5, prefs().m_relativeOffsetX.Get());
    }
}

// Type 1 is shown as tandem, and a missing type is treated the same way. Types 0 and 2 are both
// shown as dual, and OK turns the 0 into 2.
TEST_F(GDSetupFormsTest, TheTandemFormShowsTheStoredTypeAndRaiseAndOkRewritesAllThree)
{
    struct Case {
        int type; // -1: missing
        const char* shown;
        int written;
    };
    const Case cases[] = {{-1, "Tandem (Back)", 1}, {0, "Dual (Right)", 2}, {2, "Dual (Right)", 2}, {1, "Tandem (Back)", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ConfigItem tandem("tandem");
        if (c.type >= 0)
            tandem.setInt("type", c.type);
        tandem.setInt("AutoRaiseTimeCount", 7);
        CGDTandemDualSetup form(&tandem);
        EXPECT_EQ("CGDTandemDualSetup", form.objectName());
        EXPECT_EQ("Tandem/Dual Setup", form.GetTitleLabel()->text());
        EXPECT_EQ("Gradeon II Setup", form.windowTitle());
        EXPECT_EQ(QString::fromLatin1(c.shown), Child<QComboBox>(form, "modeSelect")->currentText());
        EXPECT_NEAR(1.4, Child<CNumberEdit>(form, "autoRaiseTime")->GetValue(), 1e-9);
        EXPECT_DOUBLE_EQ(2.5, Child<CNumberEdit>(form, "antennaHeight")->GetValue());
        // The reads made the missing keys.
        EXPECT_TRUE(tandem.hasItem("AntennaHeightOffset"));
        EXPECT_TRUE(tandem.hasItem("type"));
        // The node is altered behind the open form. OK must put back what the form shows, so all
        // three keys are proved to be written even though no field was edited.
        tandem.setInt("type", 99);
        tandem.setDouble("AntennaHeightOffset", 4.0);
        tandem.setInt("AutoRaiseTimeCount", 0);
        Click(Child<QPushButton>(form, "okButton"));
        EXPECT_EQ(c.written, tandem.getInt("type", -1));
        EXPECT_DOUBLE_EQ(2.5, tandem.getDouble("AntennaHeightOffset", 0.0));
        EXPECT_EQ(7, tandem.getInt("AutoRaiseTimeCount", -1));
    }
    // A raise of 1.2 s is six steps; Cancel writes nothing.
    ConfigItem tandem("tandem");
    {
        CGDTandemDualSetup form(&tandem);
        Child<CNumberEdit>(form, "autoRaiseTime")->SetValue(1.2);
        form.onOkClick();
        EXPECT_EQ(6, tandem.getInt("AutoRaiseTimeCount", -1));
    }
    CGDTandemDualSetup form(&tandem);
    // Would be 15 steps if stored, and the second row would store type 2, so either write after
    // Cancel would show.
    Child<CNumberEdit>(form, "autoRaiseTime")->SetValue(3.0);
    Child<QComboBox>(form, "modeSelect")->setCurrentIndex(1);
    Click(Child<QPushButton>(form, "cancelButton"));
    EXPECT_EQ(6, tandem.getInt("AutoRaiseTimeCount", -1));
    EXPECT_EQ(1, tandem.getInt("type", -1));
}

} // namespace

namespace {

// Follows the path from the plugin's menu entry: the tandem flag selects the form, the form edits
// the node given by setConfiguration, and a change reported by the form becomes needsRestart.
TEST_F(GDSetupFormsTest, ThePluginsSetupEntryOpensTheFormOfItsBladesAndAsksForARestartOnAChange)
{
    struct Case {
        bool tandem;
        const char* form;
        bool changeModel;
        bool restart;
    };
    // Changing the model belongs only with CGDSetup, because the handler uses that form's
    // levellingModel box without checking for null.
    const Case cases[] = {{false, "CGDSetup", false, false},
                          {false, "CGDSetup", true, true},
                          {true, "CGDTandemDualSetup", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Set again for each case: the second case stores model 2, and row 4 counts as a change
        // only when another model was stored before.
        prefs().m_model.Set(1);
        ConfigItem pluginNode(c.tandem ? "tandem" : "gradeon");
        CGradeonPlugin plugin(c.tandem);
        plugin.setConfiguration(&pluginNode);
        EXPECT_TRUE(plugin.hasSetup(0));
        QString opened;
        ModalWatchdog watchdog;
        // The handler must be in place before runSetup, which returns only after the modal form is
        // closed. Its OK click is what lets the test continue.
        WhenModal(
            [&](QWidget* modal) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                if (c.changeModel)
                    modal->findChild<QComboBox*>("levellingModel")->setCurrentIndex(4);
                Click(modal->findChild<QPushButton*>("okButton"));
            },
            c.form);
        plugin.runSetup(false, 0);
        EXPECT_EQ(QString::fromLatin1(c.form), opened);
        EXPECT_EQ(c.restart, plugin.needsRestart());
        // The form's OK wrote the plugin's own node.
        EXPECT_TRUE(pluginNode.hasItem("AutoRaiseTimeCount"));
        // The tandem node started without a type, so 1 is the default made by the form and kept by
        // OK.
        if (c.tandem) {
            EXPECT_EQ(1, pluginNode.getInt("type", -1));
        }
    }
}

} // namespace

namespace {

// The forms against the program's files: what OK leaves in the plugins'
// group file and in the "Gradeon" preferences file, read back by Python.
class GDSetupFormsFileTest : public GDSetupFormsTest
{
protected:
    // GTEST_SKIP returns from SetUp at once, so without Python the bus user is never added.
    // TearDown still runs after a skip, which is why the added user is remembered in a flag.
    void SetUp() override
    {
        GDSetupFormsTest::SetUp();
        if (!CSavedGroups::HavePython())
            GTEST_SKIP() << "python3 is missing: the saved files cannot be read back";
        // The bus runs for the whole test, as in the program, rather than
        // stopping and starting again with each form.
        g_Dispatcher.AddThreadUser();
        m_busUser = true;
    }
    void TearDown() override
    {
        // Balances the AddThreadUser in SetUp, and only when that call was reached.
        if (m_busUser)
            g_Dispatcher.RemoveThreadUser(5000);
        GDSetupFormsTest::TearDown();
    }
    // Asks for the node inside the preference tree, creating it when missing. The base fixture's
    // separate node is not part of the tree whose groups are saved.
    ConfigItem* plugin() { return m_preferences.root.getItem("plugins.Gradeon II", true); }

    TempRoot m_temp;
    // Holds on to the preference root and the temporary directory, so it must be declared after
    // m_temp: members are built in this order and destroyed in reverse.
    CSavedGroups m_saved{m_preferences.root, m_temp};
    bool m_busUser = false;
};

// Each case pairs a form run with a check of the files. An accepted form must save each file it
// owns exactly once, and a cancelled one must save neither.
TEST_F(GDSetupFormsFileTest, OkWritesEachFormsSettingsToItsFilesAndCancelWritesNoFile)
{
    using Leaves = CSavedGroups::Leaves;
    struct Case {
        const char* name;
        // Runs the form, OK or Cancel.
        std::function<void(bool ok)> run;
        // Checks the files after OK.
        std::function<void(const Leaves& plugins, const Leaves& gradeon)> check;
        // These two flags tell which files OK must save; a file whose flag is false must not be
        // saved at all.
        bool plugins;
        bool gradeon;
    };
    const Case cases[] = {
        {"levelling setup",
         [this](bool ok) {
             // Point and Slope at first, so that the slope adjust can be typed while its field is
             // visible. Row 4 is chosen only afterwards.
             prefs().m_model.Set(0);
             CGDSetup form(plugin(), nullptr);
             ShowFrameless(&form);
             // A fatal assertion inside a lambda leaves only the lambda, so the save counts below
             // are still compared after a failed entry.
             ASSERT_TRUE(TypeInto(Field(form, "Enter raise on disengage time"), "1"));
             ASSERT_TRUE(TypeInto(Field(form, "Enter antenna to blade cutting edge offset"), "3.25"));
             ASSERT_TRUE(TypeInto(Field(form, "Enter step size"), "0.02"));
             ASSERT_TRUE(TypeInto(Field(form, "Enter slope adjust value in percent"), "12"));
             Child<QComboBox>(form, "levellingModel")->setCurrentIndex(4);
             Child<QComboBox>(form, "remoteLogAutoOn")->setCurrentIndex(2);
             Click(Child<QPushButton>(form, ok ? "okButton" : "cancelButton"));
         },
         [](const Leaves& plugins, const Leaves& gradeon) {
             // One second is five steps of 0.2 s, saved as an integer and not as seconds.
             EXPECT_EQ("integer:5", CSavedGroups::Leaf(plugins, "Gradeon II[0]/AutoRaiseTimeCount[0]"));
             EXPECT_TRUE(CSavedGroups::IsFloat(plugins, "Gradeon II[0]/AntennaHeightOffset[0]", 3.25))
                 << CSavedGroups::Leaf(plugins, "Gradeon II[0]/AntennaHeightOffset[0]");
             EXPECT_TRUE(CSavedGroups::IsFloat(gradeon, "BladeStepSize[0]", 0.02))
                 << CSavedGroups::Leaf(gradeon, "BladeStepSize[0]");
             EXPECT_TRUE(CSavedGroups::IsFloat(gradeon, "Slope Adjust[0]", 12.0));
             EXPECT_EQ("integer:2", CSavedGroups::Leaf(gradeon, "Model[0]"));
             EXPECT_EQ("integer:2", CSavedGroups::Leaf(gradeon, "RemoteInput Auto[0]"));
         },
         true, true},
        {"valve setup",
         [this](bool ok) {
             // No interface row is picked in this form, so the 1 expected in the file is this
             // value carried through OK.
             plugin()->setInt("InterfaceType", 1);
             CGDValveSetup form;
             form.SetConfig(plugin());
             ShowFrameless(&form);
             Child<QComboBox>(form, "CAN_Bus")->setCurrentIndex(1);
             Child<QComboBox>(form, "ValveInverted")->setCurrentIndex(1);
             Click(Child<QPushButton>(form, ok ? "okButton" : "cancelButton"));
         },
         [](const Leaves& plugins, const Leaves&) {
             EXPECT_EQ("integer:1", CSavedGroups::Leaf(plugins, "Gradeon II[0]/CanBus[0]"));
             EXPECT_EQ("integer:1", CSavedGroups::Leaf(plugins, "Gradeon II[0]/InterfaceType[0]"));
             EXPECT_EQ("integer:1", CSavedGroups::Leaf(plugins, "Gradeon II[0]/ValveInverted[0]"));
         },
         true, false},
        {"relative heights",
         [this](bool ok) {
             // Both preferences start opposite to what OK must save: the "No" row turns this one
             // false, and the toggle turns the other one true.
             prefs().m_forceReBench.Set(true);
             prefs().m_enableRelativePositions.Set(false);
             RelativeHeightSetup form;
             ShowFrameless(&form);
             Click(Child<QPushButton>(form, "relativeHeightsEnabled"));
             auto* rebench = Child<QComboBox>(form, "forceRebench");
             rebench->setCurrentIndex(rebench->findText("No"));
             // The form has OK only: closing it otherwise rejects it.
             if (ok)
                 Click(Child<QPushButton>(form, "okButton"));
             else
                 form.reject();
         },
         [](const Leaves&, const Leaves& gradeon) {
             EXPECT_EQ("boolean:false", CSavedGroups::Leaf(gradeon, "Force ReBench[0]"));
             EXPECT_EQ("boolean:true", CSavedGroups::Leaf(gradeon, "Enable Relative Positions[0]"));
         },
         false, true},
        {"tandem and dual",
         [this](bool ok) {
             plugin()->setInt("type", 1);
             plugin()->setDouble("AntennaHeightOffset", 1.5);
             // Seven steps are shown as 1.4 s and must return to exactly 7, though only the mode
             // is changed here.
             plugin()->setInt("AutoRaiseTimeCount", 7);
             CGDTandemDualSetup form(plugin());
             ShowFrameless(&form);
             Child<QComboBox>(form, "modeSelect")->setCurrentIndex(1);
             Click(Child<QPushButton>(form, ok ? "okButton" : "cancelButton"));
         },
         [](const Leaves& plugins, const Leaves&) {
             EXPECT_EQ("integer:2", CSavedGroups::Leaf(plugins, "Gradeon II[0]/type[0]"));
             EXPECT_TRUE(CSavedGroups::IsFloat(plugins, "Gradeon II[0]/AntennaHeightOffset[0]", 1.5));
             EXPECT_EQ("integer:7", CSavedGroups::Leaf(plugins, "Gradeon II[0]/AutoRaiseTimeCount[0]"));
         },
         true, false},
    };
    for (const Case& c : cases) {
        // Cancel runs before OK, so the typed values have not yet been stored by the same case
        // when the cancelled form opens.
        for (bool ok : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (ok ? " OK" : " Cancel"));
            // Counts are taken before each run and compared as differences, so saves by earlier
            // cases do not matter. The values set up inside a run must not cause a save either, or
            // the Cancel counts would be off.
            const int pluginSaves = m_saved.Saves("plugins");
            const int gradeonSaves = m_saved.Saves("Gradeon");
            c.run(ok);
            EXPECT_EQ(pluginSaves + (ok && c.plugins ? 1 : 0), m_saved.Saves("plugins"));
            EXPECT_EQ(gradeonSaves + (ok && c.gradeon ? 1 : 0), m_saved.Saves("Gradeon"));
            // The files are read only after OK; after Cancel the unchanged save counts are the
            // whole check.
            if (ok)
                c.check(m_saved.Read("plugins"), m_saved.Read("Gradeon"));
        }
    }
}

} // namespace
