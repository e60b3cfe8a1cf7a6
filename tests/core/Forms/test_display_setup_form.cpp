// The display setup page itself: what it enables, what OK stores and
// announces, the language change, and saving, restoring and resetting the
// configuration files.
#include "core/Forms/DisplaySetup.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "utilities/NumberFormat.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

// Drives the display setup page inside a temporary file tree, with the calls it makes into the
// system replaced by callbacks that note their names. A test builds the form after it has set
// preferences, files and field state, clicks a button, then compares the noted calls, the stored
// preferences, the files and the bus messages. Where a click opens a message box or dialog, the
// answer is queued first, because the click returns only once that window has closed. The
// preferences and the system are created anew for each test, but tests that switch the converter
// or the number formatting put them back themselves.
const char kEtc[] = "/opt/Dravolt/Velcora/etc/";
// Both folders are the fixed paths the program uses and end in a slash, so a file name can be
// appended directly. Write() and Read() map them into the temporary root; other uses go through
// Real() first.
const char kSaved[] = "/mnt/cardext/Tillnav/Diagnostics/Preferences/";

class DisplaySetupTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        // A fatal failure here makes the test framework skip the test body, which would
        // dereference the pointer, but TearDown still runs.
        ASSERT_NE(g_pPreferences, nullptr);
        DisplaySetup::SSystemCalls calls;
        // Each callback appends one word to m_calls, so comparing the whole vector checks the
        // order and the absence of other calls as well as the calls themselves.
        calls.stopSystem = [this] { m_calls.push_back("stop"); };
        // This callback also does the real work, so the files on disk follow. The load callback
        // only records: after a restore the files change but the preferences in memory do not.
        calls.saveConfiguration = [this] {
            m_calls.push_back("save");
            CSystem::saveConfiguration();
        };
        calls.loadConfiguration = [this] { m_calls.push_back("load"); };
        calls.resetPluginActivation = [this] { m_calls.push_back("plugins"); };
        calls.setLanguage = [this](int language) {
            m_calls.push_back("language " + std::to_string(language));
            return true;
        };
        calls.endProgram = [this] { m_calls.push_back("end"); };
        // Reads the flag when the form asks, so a test can set m_hopper at any point before the
        // click.
        calls.hopperTestActive = [this] { return m_hopper; };
        DisplaySetup::SetSystemCalls(calls);
        InstallField(false);
    }
    // Windows are closed first, while the services and preferences they may use still exist. The
    // callbacks capture this fixture, so an empty set replaces them before it is destroyed.
    void TearDown() override
    {
        CloseModals();
        DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
        GuiServices::Uninstall();
        CSystem::destroy();
        GuiTest::TearDown();
    }
    void InstallField(bool open)
    {
        // The field and the application state are derived from the same flag, so they cannot
        // contradict each other. The lambdas copy the flag because they outlive this call.
        SGuiServices services;
        services.openField = [open] {
            SOpenField field;
            field.m_bOpen = open;
            return field;
        };
        services.appState = [open] { return open ? static_cast<int>(eFieldDefined) : 0; };
        GuiServices::Install(services);
    }
    std::string Real(const std::string& fixed) const { return m_root.path(fixed); }
    void Write(const std::string& fixed, const std::string& text)
    {
        // Creates the parent folder, which a test may have removed: for ".../etc/Units.xml"
        // everything before the last slash is made. The path must contain a slash, otherwise rfind
        // finds nothing and the whole name becomes a folder.
        QDir().mkpath(QString::fromStdString(Real(fixed.substr(0, fixed.rfind('/')))));
        TempRoot::WriteFile(Real(fixed), text);
    }
    std::string Read(const std::string& fixed) const
    {
        return QFile::exists(QString::fromStdString(Real(fixed))) ? TempRoot::ReadFile(Real(fixed)) : "<none>";
    }
    static QPushButton* Button(DisplaySetup& form, const char* name) { return form.findChild<QPushButton*>(name); }
    static QListWidget* List(DisplaySetup& form, const char* name) { return form.findChild<QListWidget*>(name); }
    // Answers the next message box with the button of that caption; its text.
    static void Answer(std::string* text, const QString& caption)
    {
        // Only queues the answer, so it has to come before the click. The handler keeps the
        // pointer, so the string must live until the box has closed.
        WhenModal(
            [text, caption](QWidget* box) {
                // The label texts are appended without separators to whatever the string already
                // holds, so callers pass an empty string and search it for a phrase.
                for (QLabel* label : box->findChildren<QLabel*>())
                    *text += label->text().toStdString();
                // If no button has that caption, the box is rejected, so the click under test
                // still returns and the test fails on its expectations instead of hanging.
                if (QAbstractButton* button = FindButton(box, caption))
                    button->click();
                else
                    static_cast<QDialog*>(box)->reject();
            },
            "CMessageBox");
    }

    LoggedTempRoot m_root{9};
    std::vector<std::string> m_calls;
    bool m_hopper = false;
};

TEST_F(DisplaySetupTest, ButtonsFollowTheFieldAndTheFiles)
{
    struct SCase
    {
        bool fieldOpen;
        bool configFile;
        bool emptyConfigFile;
        bool savedFile;
        bool save, restore, defaults, timezone;
    };
    // The first four values are the situation, the last four the expected buttons. Save needs a
    // configuration file with content, whether or not a field is open. Restore needs a saved file
    // and no open field. Defaults and time zone need only that no field is open, so the second
    // row, with both files present, leaves just Save enabled.
    const SCase cases[] = {
        {false, true, false, true, true, true, true, true},
        {true, true, false, true, true, false, false, false},
        {false, false, false, true, false, true, true, true},
        {false, false, true, false, false, false, true, true}, // an empty file counts as none
        {false, true, false, false, true, false, true, true},
    };
    for (const SCase& c : cases) {
        // Clears both folders so that no file from an earlier row counts in this one. This, like
        // the writes below, precedes the form, whose buttons are read straight after construction.
        for (const char* folder : {kEtc, kSaved})
            QDir(QString::fromStdString(Real(folder))).removeRecursively();
        InstallField(c.fieldOpen);
        if (c.configFile)
            Write(std::string(kEtc) + "Display.xml", "<configuration/>");
        if (c.emptyConfigFile)
            Write(std::string(kEtc) + "Units.xml", "");
        if (c.savedFile)
            Write(std::string(kSaved) + "Display.xml", "<configuration/>");
        DisplaySetup form;
        // The row's index comes from its address in the array, so the loop variable has to stay a
        // reference; a copy would lie outside the array.
        const std::string which = std::to_string(&c - cases);
        EXPECT_EQ(Button(form, "saveSettingsButton")->isEnabled(), c.save) << which;
        EXPECT_EQ(Button(form, "restoreSettingsButton")->isEnabled(), c.restore) << which;
        EXPECT_EQ(Button(form, "defaultSettingsButton")->isEnabled(), c.defaults) << which;
        EXPECT_EQ(Button(form, "timezoneButton")->isEnabled(), c.timezone) << which;
    }
}

TEST_F(DisplaySetupTest, OkStoresKeyboardAndUnitsAndAnnouncesUnitsThenDisplay)
{
    // The starting values are the opposite of what is chosen below, so a store that did not happen
    // would show.
    g_pPreferences->m_globalSettingsUnits.Set(1);
    g_pPreferences->m_qwertyKeyboard.Set(false);
    DisplaySetup form;
    EXPECT_EQ(form.windowTitle(), "Display Setup");
    EXPECT_EQ(form.geometry().size(), QSize(640, 480));
    EXPECT_EQ(List(form, "displayUnits")->currentRow(), 1);
    EXPECT_EQ(List(form, "language")->count(), DisplaySetup::kLanguageCount);
    List(form, "displayUnits")->setCurrentRow(0);
    List(form, "keyboardLayout")->setCurrentRow(1);
    // The probe has to exist before the click, or the messages would pass unseen.
    BusProbe probe({kSettingChangeMessage});
    ModalWatchdog watchdog;
    Button(form, "okButton")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(g_pPreferences->m_globalSettingsUnits.Get(), 0);
    EXPECT_TRUE(g_pPreferences->m_qwertyKeyboard.Get());
    EXPECT_EQ(GetNumberFormatUnits(), 0);
    // Waits for two messages of any subtype, since the two expected ones carry 3 and 1. The fatal
    // assertion protects the indexing that follows.
    ASSERT_TRUE(probe.WaitFor(kSettingChangeMessage, -1, 2));
    const auto messages = probe.Of(kSettingChangeMessage);
    EXPECT_EQ(messages[0].subType, 3);
    EXPECT_EQ(messages[1].subType, 1);
    EXPECT_TRUE(m_calls.empty()); // same language: no prompt, nothing else
}

// What OK does with the chosen units, on its own for a caller that switches
// units as the form does: the preference, the number formatting and the
// system's converter, each of the three systems from each other.
TEST_F(DisplaySetupTest, SetDisplayUnitsSwitchesThePreferenceTheFormattingAndTheConverter)
{
    // The local converter is installed in place of the system's, so the old pointer is kept and
    // put back before the local goes out of scope.
    CUnitsConverter* const installed = PreferenceAccess::UnitsConverter();
    CUnitsConverter converter(1);
    PreferenceAccess::SetUnitsConverter(&converter);
    // Covers all nine pairs, including a system switched to itself, which must leave everything as
    // it was.
    for (const int from : {0, 1, 2})
        for (const int to : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
            DisplaySetup::SetDisplayUnits(from);
            DisplaySetup::SetDisplayUnits(to);
            EXPECT_EQ(g_pPreferences->m_globalSettingsUnits.Get(), to);
            EXPECT_EQ(GetNumberFormatUnits(), to);
            // The expected value comes from a fresh converter for the same system, so the test
            // does not depend on how a length is written.
            EXPECT_EQ(converter.GetDistanceUnits(), CUnitsConverter(to).GetDistanceUnits());
            EXPECT_EQ(converter.FormatLength(1.5, 2, true), CUnitsConverter(to).FormatLength(1.5, 2, true));
        }
    // The installed converter goes back first, so that the switch to 1 after it reaches that
    // converter and not the local one.
    PreferenceAccess::SetUnitsConverter(installed);
    DisplaySetup::SetDisplayUnits(1);
}

// A switch of units, by OK or by the call itself, tells the system once the
// new units are in force everywhere (the preference, the number formatting,
// the converter), so that what shows quantities shows them in the new ones.
TEST_F(DisplaySetupTest, ASwitchOfUnitsTellsTheSystemOnceTheNewUnitsAreInForce)
{
    CUnitsConverter* const installed = PreferenceAccess::UnitsConverter();
    CUnitsConverter converter(1);
    PreferenceAccess::SetUnitsConverter(&converter);
    // A snapshot taken inside the callback. Reading the same values after SetDisplayUnits returns
    // could not show whether the notice came before or after the switch.
    struct SCall
    {
        int preference;
        int formatting;
        QString length;
    };
    std::vector<SCall> calls;
    // This set replaces the fixture's callbacks as a whole, so m_calls records nothing in this
    // test.
    DisplaySetup::SSystemCalls system;
    system.displayUnitsChanged = [&calls, &converter] {
        calls.push_back({g_pPreferences->m_globalSettingsUnits.Get(), GetNumberFormatUnits(),
                         converter.FormatLength(1.5, 2, true)});
    };
    DisplaySetup::SetSystemCalls(system);
    // Each value differs from the one before, and the loop ends on 1, so row 0 chosen in the form
    // further down is again a real change.
    for (const int to : {0, 2, 1}) {
        SCOPED_TRACE(to);
        calls.clear();
        DisplaySetup::SetDisplayUnits(to);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].preference, to);
        EXPECT_EQ(calls[0].formatting, to);
        EXPECT_EQ(calls[0].length, CUnitsConverter(to).FormatLength(1.5, 2, true));
    }
    // OK, with the row chosen.
    calls.clear();
    {
        DisplaySetup form;
        List(form, "displayUnits")->setCurrentRow(0);
        ModalWatchdog watchdog;
        Button(form, "okButton")->click();
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].preference, 0);
    EXPECT_EQ(calls[0].formatting, 0);
    EXPECT_EQ(calls[0].length, CUnitsConverter(0).FormatLength(1.5, 2, true));
    PreferenceAccess::SetUnitsConverter(installed);
    // The callback is still installed and refers to locals of this test, so this last switch has
    // to happen while they are in scope.
    DisplaySetup::SetDisplayUnits(1);
}

TEST_F(DisplaySetupTest, AnotherLanguageAsksAndOnYesInstallsItAndEndsTheProgram)
{
    struct SCase
    {
        const char* caption;
        std::vector<std::string> calls;
    };
    // The captions must match the buttons exactly, line break included. Declining expects an empty
    // list: neither the language nor the end of the program is touched.
    const SCase cases[] = {
        {"Shutdown\n And Change", {"language 3", "end"}},
        {"Don't change", {}},
    };
    for (const SCase& c : cases) {
        m_calls.clear();
        // Both rows start from language 0, so row 3 counts as a change each time and the question
        // appears.
        g_pPreferences->m_language.Set(0);
        g_pPreferences->m_qwertyKeyboard.Set(false);
        DisplaySetup form;
        List(form, "language")->setCurrentRow(3);
        List(form, "keyboardLayout")->setCurrentRow(1);
        std::string text;
        Answer(&text, c.caption);
        Button(form, "okButton")->click();
        EXPECT_NE(text.find("To change the display language to French you must repower this display."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Do you wish to change languages?"), std::string::npos) << text;
        EXPECT_EQ(m_calls, c.calls) << c.caption;
        // The keyboard choice is stored whatever the answer, and the page closes as accepted in
        // both cases. Only the language depends on the reply.
        EXPECT_TRUE(g_pPreferences->m_qwertyKeyboard.Get()) << c.caption;
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

TEST_F(DisplaySetupTest, SaveCopiesEveryGroupButThePasswordsToTheCard)
{
    g_pPreferences->m_qwertyKeyboard.Set(true);
    // Writes the real files before the form is built. Without a configuration file the save button
    // would be disabled, and click() does nothing on a disabled button.
    CSystem::saveConfiguration();
    DisplaySetup form;
    ASSERT_GT(form.PreferencesCount(), 1);
    // Makes sure the password branch of the loop below is reached; if the list lacked this file,
    // the exclusion would go unchecked.
    ASSERT_TRUE(form.PreferencesFiles().contains("Password.xml"));
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    Button(form, "saveSettingsButton")->click();
    ASSERT_TRUE(probe.WaitFor(SMessageBoxDataMessage::eMessageType));
    // The static cast relies on the probe listening for this one message type.
    auto message = std::static_pointer_cast<SMessageBoxDataMessage>(probe.Messages()[0].message);
    ASSERT_TRUE(message->m_pRequest);
    EXPECT_EQ(message->m_pRequest->m_Text, "Saving Preferences/Passwords finished");
    EXPECT_EQ(message->m_pRequest->m_IconKind, 1);
    for (const QString& name : form.PreferencesFiles()) {
        const std::string saved = Read(std::string(kSaved) + name.toStdString());
        if (name == "Password.xml")
            EXPECT_EQ(saved, "<none>");
        else
            EXPECT_EQ(saved, Read(std::string(kEtc) + name.toStdString())) << name.toStdString();
    }
    // Saving has just put the first files on the card, so restore becomes available without
    // reopening the page.
    EXPECT_TRUE(Button(form, "restoreSettingsButton")->isEnabled());
    EXPECT_NE(m_root.logText().find("Saving Preferences/Passwords finished"), std::string::npos);
    EXPECT_TRUE(form.isVisible() || form.result() == 0); // stays open
}

TEST_F(DisplaySetupTest, RestoreReplacesOnlyKnownGroupsAndOnlyWhenAllParse)
{
    CSystem::saveConfiguration();
    const std::string display = Read(std::string(kEtc) + "Display.xml");
    const std::string units = Read(std::string(kEtc) + "Units.xml");
    const std::string password = Read(std::string(kEtc) + "Password.xml");
    // These texts differ from the files in force, so a comparison tells a replaced file from a
    // kept one.
    const std::string newDisplay = "<configuration><Display><Language>2</Language></Display></configuration>";
    const std::string newUnits =
        "<configuration><Units><GlobalSettingsUnits>2</GlobalSettingsUnits></Units></configuration>";

    struct SCase
    {
        const char* what;
        std::string unitsOnCard;
        bool hopper;
        bool replaced;
        std::vector<std::string> calls;
    };
    // In the first row only Units.xml is broken, yet the good Display.xml must not be taken over
    // either: one file that does not parse stops the whole restore. In the last row both are good,
    // but a running hopper test blocks it. A successful restore stops the system before it loads.
    const SCase cases[] = {
        {"a damaged file", "<configuration><Units>", false, false, {}},
        {"all good", newUnits, false, true, {"stop", "load"}},
        {"hopper test", newUnits, true, false, {}},
    };
    for (const SCase& c : cases) {
        // Puts the starting files back, because the successful row overwrites them and the hopper
        // row must again begin with the old ones.
        Write(std::string(kEtc) + "Display.xml", display);
        Write(std::string(kEtc) + "Units.xml", units);
        Write(std::string(kSaved) + "Display.xml", newDisplay);
        Write(std::string(kSaved) + "Units.xml", c.unitsOnCard);
        // Well formed, so these two files cannot be what stops a restore. Even when it succeeds,
        // the password stays as it was and the unknown group is not copied.
        Write(std::string(kSaved) + "Password.xml", "<configuration><Password/></configuration>");
        Write(std::string(kSaved) + "Unknown.xml", "<configuration><Unknown/></configuration>");
        m_calls.clear();
        m_hopper = c.hopper;
        DisplaySetup form;
        std::string text;
        Answer(&text, "Yes");
        Button(form, "restoreSettingsButton")->click();
        EXPECT_NE(text.find("Are you sure you want to restore saved settings?"), std::string::npos) << text;
        EXPECT_EQ(Read(std::string(kEtc) + "Display.xml"), c.replaced ? newDisplay : display) << c.what;
        EXPECT_EQ(Read(std::string(kEtc) + "Units.xml"), c.replaced ? c.unitsOnCard : units) << c.what;
        EXPECT_EQ(Read(std::string(kEtc) + "Password.xml"), password) << c.what;
        EXPECT_EQ(Read(std::string(kEtc) + "Unknown.xml"), "<none>") << c.what;
        // No file with the ".restoring" suffix may be left behind, whether the restore succeeded
        // or not.
        EXPECT_EQ(Read(std::string(kEtc) + "Units.xml.restoring"), "<none>") << c.what;
        EXPECT_EQ(m_calls, c.calls) << c.what;
        EXPECT_EQ(form.result(), c.replaced || c.hopper ? QDialog::Rejected : 0) << c.what;
    }
    EXPECT_NE(m_root.logText().find("Restore Settings FAILED"), std::string::npos);
}

TEST_F(DisplaySetupTest, RestoreDefaultsKeepsTheAdminPasswordAndShutsDownUnlessAHopperTestRuns)
{
    for (bool hopper : {true, false}) {
        m_calls.clear();
        m_hopper = hopper;
        ASSERT_TRUE(CPreferences::SetPassword(g_pPreferences->m_admin, "field day"));
        // Compares the stored value before and after, so the check does not depend on how
        // SetPassword writes it.
        const std::string admin = g_pPreferences->m_admin.Get();
        // Units 0 and language 4 differ from the defaults 1 and 0, so both a reset and its absence
        // are visible.
        g_pPreferences->m_globalSettingsUnits.Set(0);
        g_pPreferences->m_language.Set(4);
        BusProbe probe({kHardwareEventMessage});
        DisplaySetup form;
        std::string text;
        Answer(&text, "Yes");
        Button(form, "defaultSettingsButton")->click();
        EXPECT_NE(text.find("Are you sure you want to restore your default settings?"), std::string::npos);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(g_pPreferences->m_admin.Get(), admin);
        if (hopper) {
            EXPECT_TRUE(m_calls.empty());
            EXPECT_EQ(g_pPreferences->m_globalSettingsUnits.Get(), 0);
            EXPECT_EQ(g_pPreferences->m_language.Get(), 4);
        } else {
            // Saving comes last, after the system has stopped and the plugins are reset. There is
            // no "end" here: the shutdown is requested by the bus message checked below.
            EXPECT_EQ(m_calls, (std::vector<std::string>{"stop", "plugins", "save"}));
            EXPECT_EQ(g_pPreferences->m_globalSettingsUnits.Get(), 1);
            EXPECT_EQ(g_pPreferences->m_language.Get(), 0);
            EXPECT_TRUE(probe.WaitFor(kHardwareEventMessage, eHardwareShutdownRequest));
        }
    }
}

TEST_F(DisplaySetupTest, LightbarShowsTheHighlightedUnitsAndStoresNone)
{
    g_pPreferences->m_globalSettingsUnits.Set(1);
    // The preference and the number formatting are separate state, so both are set to give the
    // page one consistent starting point.
    SetNumberFormatUnits(1);
    DisplaySetup form;
    List(form, "displayUnits")->setCurrentRow(0);
    // The starting values are ones the expectations reject as a set: if the dialog never opened,
    // the converter would still read as system 1 and the two integers as -1.
    EUnits unitsInside = CUnitsConverter(1).GetDistanceUnits();
    int formatInside = -1;
    int storedInside = -1;
    WhenModal(
        [&](QWidget* modal) {
            unitsInside = CUnitsTranslation::Units().GetDistanceUnits();
            formatInside = GetNumberFormatUnits();
            storedInside = g_pPreferences->m_globalSettingsUnits.Get();
            static_cast<QDialog*>(modal)->reject();
        },
        "CLightbarSettingsDialog");
    Button(form, "lightbarButton")->click();
    EXPECT_EQ(unitsInside, CUnitsConverter(0).GetDistanceUnits());
    EXPECT_EQ(formatInside, 0);
    // While the dialog shows system 0, the stored preference stays 1, since a highlighted row is
    // not yet a choice. Once it closes, the formatting and the converter are back at 1.
    EXPECT_EQ(storedInside, 1);
    EXPECT_EQ(GetNumberFormatUnits(), 1);
    EXPECT_EQ(CUnitsTranslation::Units().GetDistanceUnits(), CUnitsConverter(1).GetDistanceUnits());
}

} // namespace
