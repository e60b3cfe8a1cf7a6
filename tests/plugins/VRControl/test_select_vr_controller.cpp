// The serial rate-control plugin's set-up form: which widgets each controller
// shows, the channel names a new choice brings, the units of the rate fields,
// and that only OK writes the preferences and the plugin's port.

#include "../../core/GUI/InputTestSupport.h"

#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "plugins/VRControl/SelectVRController.h"
#include "utilities/Configuration.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// Each test first sets the stored preferences, then calls Open, works the widgets by their object
// names and reads back the preferences and the node.
class SelectVRControllerTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_prefs = std::make_unique<CInputTestPreferences>(0); // metric
        m_node = std::make_unique<ConfigItem>("Serial Rate Control");
    }
    // The form goes first because it was given a pointer to the node and works on the preferences.
    void TearDown() override
    {
        m_form.reset();
        m_node.reset();
        m_prefs.reset();
        GuiTest::TearDown();
    }

    // Call it after the preferences are set: the form takes its first values from them. The
    // fixture keeps ownership, so the pointer is valid until TearDown or the next Open.
    CSelectVRController* Open()
    {
        m_form = std::make_unique<CSelectVRController>(nullptr, m_node.get());
        ShowFrameless(m_form.get());
        return m_form.get();
    }
    // Matches both the type and the object name, so a widget of another class under the same name
    // counts as missing.
    template <class T> T* Child(const char* name)
    {
        T* widget = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    CLineEditX* Entry(const char* name) { return Child<CLineEditX>(name); }
    // Chooses as the operator does: the list shows the entry, then reports it.
    void Choose(const char* combo, const QString& text)
    {
        QComboBox* box = Child<QComboBox>(combo);
        const int index = box->findText(text);
        // A fatal check returns from this function, so an unknown entry never reaches the list as
        // index -1, which would clear the choice.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so it is sent
        // by hand to reach the form's handlers.
        emit box->activated(index);
    }
    // isVisible is true only when the parents are shown too, so this gives a useful answer only
    // after Open.
    bool Shown(const char* name) { return Child<QWidget>(name)->isVisible(); }

    std::unique_ptr<CInputTestPreferences> m_prefs;
    std::unique_ptr<ConfigItem> m_node;
    std::unique_ptr<CSelectVRController> m_form;
};

TEST_F(SelectVRControllerTest, TheWidgetsSitWhereTheFormPlacesThem)
{
    Open();
    // Rectangles are relative to the widget's parent. The OK button, for example, ends at 628 by
    // 468, just inside the form's 640 by 480.
    struct SPlace { const char* name; QRect rect; };
    const SPlace places[] = {
        {"buttonCancel", {10, 420, 128, 48}},        {"buttonOK", {500, 420, 128, 48}},
        {"m_pcontrollerListBox", {20, 74, 264, 48}}, {"portNumber", {340, 78, 130, 40}},
        {"portLabel", {340, 50, 120, 30}},           {"defaultRateEntry", {20, 180, 160, 30}},
    };
    for (const SPlace& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Child<QWidget>(p.name)->geometry(), p.rect);
    }
    EXPECT_EQ(m_form->size(), QSize(640, 480));
    EXPECT_EQ(Child<QPushButton>("buttonOK")->text(), QString("OK"));
    ASSERT_NE(m_form->GetTitleLabel(), nullptr);
    EXPECT_EQ(m_form->GetTitleLabel()->text(), QString("Edit Variable Rate Controller settings"));
    QComboBox* list = Child<QComboBox>("m_pcontrollerListBox");
    // Fatal, because the lines below read entries by index and need all six to be there.
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->itemText(0), QString("Flex Air"));
    EXPECT_EQ(list->itemText(5), QString("Dickey John"));
    EXPECT_EQ(Child<QComboBox>("portNumber")->itemText(1), QString("P5 Extension"));
}

TEST_F(SelectVRControllerTest, AFreshInstallOffersFlexAirOnP5AndOkStoresBoth)
{
    Open();
    EXPECT_EQ(Child<QComboBox>("m_pcontrollerListBox")->currentText(), QString("Flex Air"));
    // One default for the form and the plugin: P5.
    EXPECT_EQ(Child<QComboBox>("portNumber")->currentIndex(), 1);
    // Closing the dialog does not destroy it: the fixture still owns it, so its result can be read
    // afterwards.
    Click(Child<QPushButton>("buttonOK"));
    EXPECT_EQ(m_form->result(), QDialog::Accepted);
    EXPECT_EQ(g_pPreferences->m_auxController.ToQString(), QString("Flex Air"));
    // The fallback -1 is no index in the list, so a port that was never written cannot pass for a
    // stored one.
    EXPECT_EQ(m_node->getInt("port", -1), 1);
}

TEST_F(SelectVRControllerTest, EachControllerShowsItsOwnWidgets)
{
    // The step size is either typed or picked from a list. Every row sets one of the two flags and
    // never both, so the label is expected for all six controllers.
    struct SCase {
        const char* controller;
        bool stepField, stepList, channel, applicationType;
    };
    const SCase cases[] = {
        {"Flex Air", true, false, true, false},   {"Raven", true, false, true, false},
        {"MID-TECH, New Protocol", true, false, true, false},
        {"Rawson", false, true, false, false},    {"New Leader", false, true, false, false},
        {"Dickey John", true, false, true, true},
    };
    // One form serves all the cases, so each choice must also undo the one before: Dickey John has
    // to bring back the typed step and the channel that New Leader had hidden.
    Open();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.controller);
        Choose("m_pcontrollerListBox", c.controller);
        EXPECT_EQ(Shown("stepSizeEntry"), c.stepField);
        EXPECT_EQ(Entry("stepSizeEntry")->isEnabled(), c.stepField);
        EXPECT_EQ(Shown("m_pcomboBoxStepSize"), c.stepList);
        EXPECT_EQ(Shown("textLabelStepSize"), c.stepField || c.stepList);
        EXPECT_EQ(Shown("activeChannelEntry"), c.channel);
        EXPECT_EQ(Entry("activeChannelEntry")->isEnabled(), c.channel);
        EXPECT_EQ(Shown("m_pcomboBoxApplicationType"), c.applicationType);
        EXPECT_TRUE(Shown("defaultRateEntry"));
        EXPECT_FALSE(Shown("lineEditDefaultRate")) << "the placeholder stays under its field";
    }
}

TEST_F(SelectVRControllerTest, ANewControllerBringsItsChannelNameAndTheSameOneKeepsTheStoredName)
{
    // Must be stored before Open, because the stored pair decides what counts as a change of
    // controller.
    g_pPreferences->m_auxController.Set("Raven");
    g_pPreferences->m_activeChannelName.Set("3");
    Open();
    EXPECT_EQ(Entry("activeChannelEntry")->GetString(), QString("3"));
    struct SCase { const char* controller; const char* channel; };
    // The order is part of the test. Going from Raven to MID-TECH is a change and brings "c";
    // choosing MID-TECH again is none and brings back the stored "3". Raven later gives "1"
    // although it is the stored controller, so the comparison is with the previous choice and not
    // with the preference.
    const SCase cases[] = {
        {"MID-TECH, New Protocol", "c"}, {"MID-TECH, New Protocol", "3"}, {"Flex Air", "m"},
        {"Raven", "1"},                  {"Dickey John", "1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.controller) + " -> " + c.channel);
        Choose("m_pcontrollerListBox", c.controller);
        EXPECT_EQ(Entry("activeChannelEntry")->GetString(), QString(c.channel));
    }
}

TEST_F(SelectVRControllerTest, RawsonStoresItsStepListAndLeavesTheStepAlone)
{
    // A value that differs from both list indexes used here, so an index written into the wrong
    // preference would show.
    g_pPreferences->m_stepSize.Set(2.5);
    g_pPreferences->m_rawsonStepSize.Set(1);
    Open();
    Choose("m_pcontrollerListBox", "Rawson");
    EXPECT_EQ(Child<QComboBox>("m_pcomboBoxStepSize")->currentIndex(), 1);
    // Only moves the list, without the signal of an operator's choice: OK reads the current entry.
    Child<QComboBox>("m_pcomboBoxStepSize")->setCurrentIndex(2);
    Click(Child<QPushButton>("buttonOK"));
    EXPECT_EQ(g_pPreferences->m_rawsonStepSize.Get(), 2);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_stepSize.Get(), 2.5);
    EXPECT_EQ(g_pPreferences->m_auxController.ToQString(), QString("Rawson"));
}

TEST_F(SelectVRControllerTest, DickeyJohnRatesFollowTheApplicationTypeAndCancelStoresNothing)
{
    g_pPreferences->m_auxController.Set("Dickey John");
    // With type 1 the rates are a mass per area, which gives the kg/ha texts below.
    g_pPreferences->m_vrDickeyJohnApplicationType.Set(1);
    g_pPreferences->m_defaultRate.Set(100.0);
    g_pPreferences->m_stepSize.Set(5.0);
    Open();
    EXPECT_EQ(Entry("defaultRateEntry")->text(), QString("100.00 kg/ha"));
    EXPECT_EQ(Entry("stepSizeEntry")->text(), QString("5.00 kg/ha"));
    // The operator types new numbers, then changes the type: the numbers stay,
    // now read as a volume per area.
    Entry("defaultRateEntry")->SetDouble(140.0, 2);
    // Both numbers differ from the stored 100 and 5, so the checks after Cancel can tell typed
    // values from stored ones.
    Entry("stepSizeEntry")->SetDouble(2.0, 2);
    // Only the unit changes, nothing is converted: 140.00 kg/ha becomes 140.00 L/ha.
    Choose("m_pcomboBoxApplicationType", "Liquid");
    EXPECT_EQ(Entry("defaultRateEntry")->text(), QString("140.00 L/ha"));
    EXPECT_EQ(Entry("stepSizeEntry")->text(), QString("2.00 L/ha"));
    // Leaves the form with a changed controller as well as changed rates and type, so Cancel has
    // all of them to discard.
    Choose("m_pcontrollerListBox", "Raven");
    Click(Child<QPushButton>("buttonCancel"));
    EXPECT_EQ(m_form->result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_defaultRate.Get(), 100.0);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_stepSize.Get(), 5.0);
    EXPECT_EQ(g_pPreferences->m_vrDickeyJohnApplicationType.Get(), 1);
    EXPECT_EQ(g_pPreferences->m_auxController.ToQString(), QString("Dickey John"));
    EXPECT_EQ(g_pPreferences->m_activeChannelName.ToQString(), QString("1"));
}

TEST_F(SelectVRControllerTest, OkStoresEveryChoiceClampedIntoItsRange)
{
    Open();
    // Comes before the other entries, because a new controller replaces the channel name: a "4"
    // typed earlier would become "1".
    Choose("m_pcontrollerListBox", "Dickey John");
    Choose("m_pcomboBoxApplicationType", "Anhydrous");
    // Index 0 differs from the default of 1, so the port read back below must come from this
    // choice.
    Child<QComboBox>("portNumber")->setCurrentIndex(0);
    Entry("activeChannelEntry")->SetString("4");
    Entry("defaultRateEntry")->SetDouble(250.0, 2);
    Entry("stepSizeEntry")->SetDouble(5000.0, 2); // above the step's 1000
    Click(Child<QPushButton>("buttonOK"));
    EXPECT_EQ(m_node->getInt("port", -1), 0);
    EXPECT_EQ(g_pPreferences->m_auxController.ToQString(), QString("Dickey John"));
    EXPECT_EQ(g_pPreferences->m_activeChannelName.ToQString(), QString("4"));
    // "Anhydrous" is stored as its type number, 2, and not as text.
    EXPECT_EQ(g_pPreferences->m_vrDickeyJohnApplicationType.Get(), 2);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_defaultRate.Get(), 250.0);
    // The typed 5000 is cut to the upper limit and still stored, so OK neither refuses it nor
    // keeps the old step. The rate of 250 lies in its range and passes unchanged.
    EXPECT_DOUBLE_EQ(g_pPreferences->m_stepSize.Get(), 1000.0);
}

} // namespace
