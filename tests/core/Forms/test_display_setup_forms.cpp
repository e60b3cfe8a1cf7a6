// The forms the display setup page opens: guidance, lightbar and sounds,
// with what each stores, hands to the guidance library or announces.
#include "core/Forms/DisplaySetup.h"
#include "core/Forms/GuidanceSetup.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/Forms/SoundsDialog.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/TouchScreenHandler.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "libs/fpl/guidance/FPLTightTurn.h"
#include "utilities/Sound.h"
#include "utilities/SoundManager.h"

#include "FormColumns.h"
#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace GuiHarness;
namespace fs = std::filesystem;

namespace {

// Fills in the guidance, lightbar and sounds forms, confirms or cancels them, and reads back what
// reached the preferences, the guidance library, the bus, the log and the click sounds. Each test
// creates the system anew, so expectations about preferences it did not set rest on the defaults.
// The library's warning values are plain globals outside the fixture, so the guidance tests first
// set them to figures the form would not produce. Forms are built after the preferences they read,
// and probes before the action they watch. The last test opens all three forms from the display
// setup page.
std::string S(const QString& text)
{
    return text.toStdString();
}

class SetupFormsTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        ASSERT_NE(g_pPreferences, nullptr);
    }
    void TearDown() override
    {
        // Forms still open are closed while the preferences and the system exist; destroying the
        // system first would leave them without either.
        CloseModals();
        CSystem::destroy();
        GuiTest::TearDown();
    }

    std::string Log() const { return m_root.logText(); }

    LoggedTempRoot m_root{8};
};

// ---------------------------------------------------------------------------
// Guidance

TEST_F(SetupFormsTest, GuidanceOkHandsTheTightTurnValuesToTheLibraryInRadians)
{
    // 0.5 and 10.0 match neither the angle nor the time expected below, so values left untouched
    // by OK cannot pass.
    FPL_SetTightTurnWarning(0.5, 10.0);
    g_pPreferences->m_tightTurnAngle.Set(90.0);
    GuidanceSetup form;
    EXPECT_EQ(form.GetTitleLabel()->text(), "Guidance Setup");
    // Index 0 stands for smoothing switched on, which is the default; index 1 is "None".
    EXPECT_EQ(form.GetCurveSmoothBox()->currentIndex(), 0);
    EXPECT_EQ(form.GetSwathDensityBox()->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(form.GetAngleEdit()->GetValue(), 90.0);
    form.GetLookAheadEdit()->SetValue(0.0);
    form.findChild<QPushButton*>("buttonOK")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The preference holds degrees and the library radians: 90 degrees arrive as pi / 2, about
    // 1.5708. A look-ahead of zero is a valid entry and is passed on as it is.
    EXPECT_NEAR(_fpl_TightTurnAngle, M_PI / 2, 1e-12);
    EXPECT_DOUBLE_EQ(_fpl_TightTurnTime, 0.0);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_tightTurnLookAheadTime.Get(), 0.0);
}

TEST_F(SetupFormsTest, GuidanceLogsTheSmoothingChoiceAndWritesOnlyChanges)
{
    {
        GuidanceSetup form;
        // Both boxes run against their flags: index 1 turns smoothing off, and index 0 turns the
        // swath density flag on.
        form.GetCurveSmoothBox()->setCurrentIndex(1);
        form.GetSwathDensityBox()->setCurrentIndex(0);
        form.buttonOK_clicked();
    }
    EXPECT_FALSE(g_pPreferences->m_curveSmoothing.Get());
    EXPECT_TRUE(g_pPreferences->m_kp480SwathDensity.Get());
    EXPECT_NE(Log().find("Curve Smoothing: None"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Guidance Generation: v3.2 compatible"), std::string::npos);

    // Unchanged: nothing logged, the library still gets the values.
    const std::string before = Log();
    // The library is moved away from the stored values, so the checks below prove that an
    // unchanged form still hands them over: 90 degrees and the default 5 seconds.
    FPL_SetTightTurnWarning(0.5, 10.0);
    {
        GuidanceSetup form;
        form.buttonOK_clicked();
    }
    const std::string after = Log();
    // The search starts at the old length of the log, so the lines written by the first form are
    // not found again.
    EXPECT_EQ(after.find("Curve Smoothing", before.size()), std::string::npos);
    EXPECT_EQ(after.find("Guidance Generation", before.size()), std::string::npos);
    EXPECT_NEAR(_fpl_TightTurnAngle, 90.0 * GuidanceSetup::kRadiansPerDegree, 1e-12);
    EXPECT_DOUBLE_EQ(_fpl_TightTurnTime, 5.0);
}

TEST_F(SetupFormsTest, GuidanceAnglesStayWhereTheLibraryTakesThem)
{
    struct SCase
    {
        double typed;
        double stored;
    };
    // The angle is held to 6 through 179 degrees, both ends included: 5 is raised to 6, 180 is
    // lowered to 179, and 6 and 179 pass unchanged.
    for (const SCase& c : {SCase{5.0, 6.0}, SCase{180.0, 179.0}, SCase{6.0, 6.0}, SCase{179.0, 179.0}}) {
        FPL_SetTightTurnWarning(0.5, 10.0);
        GuidanceSetup form;
        form.GetAngleEdit()->SetValue(c.typed);
        form.buttonOK_clicked();
        EXPECT_DOUBLE_EQ(g_pPreferences->m_tightTurnAngle.Get(), c.stored) << c.typed;
        // The library must get the limited angle, not the typed one. For 180 typed that is 179
        // degrees, about 3.124 radians.
        EXPECT_NEAR(_fpl_TightTurnAngle, c.stored * GuidanceSetup::kRadiansPerDegree, 1e-12)
            << "the stored angle is the one in force";
    }
}

TEST_F(SetupFormsTest, GuidanceCancelChangesNothing)
{
    FPL_SetTightTurnWarning(0.5, 10.0);
    GuidanceSetup form;
    // All the entries are valid and differ from the defaults, so OK would have stored them; only
    // Cancel explains that nothing moved.
    form.GetAngleEdit()->SetValue(45.0);
    form.GetLookAheadEdit()->SetValue(20.0);
    form.GetCurveSmoothBox()->setCurrentIndex(1);
    form.findChild<QPushButton*>("buttonCancel")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_tightTurnAngle.Get(), 90.0);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_tightTurnLookAheadTime.Get(), 5.0);
    EXPECT_TRUE(g_pPreferences->m_curveSmoothing.Get());
    EXPECT_DOUBLE_EQ(_fpl_TightTurnAngle, 0.5);
}

// ---------------------------------------------------------------------------
// Lightbar

TEST_F(SetupFormsTest, LightbarOkHoldsTheEntriesToTheirRangesAndAnnouncesOnce)
{
    BusProbe probe({kSettingChangeMessage});
    CLightbarSettingsDialog form;
    EXPECT_EQ(form.GetTitleLabel()->text(), "Lightbar Settings");
    // Both entries lie outside their ranges. The look-ahead of 7.5 is lowered to 5. The spacing of
    // 0.001 m is raised to 0.00254 m, which is a tenth of an inch.
    form.GetLookAheadField()->SetDouble(7.5, 2);
    form.GetSpacingField()->SetDouble(0.001, 2);
    form.findChild<QComboBox*>("comboBoxMountingMode")->setCurrentIndex(1);
    form.findChild<QPushButton*>("buttonOK")->click();
    EXPECT_DOUBLE_EQ(g_pPreferences->m_lookAheadTime.Get(), 5.0);
    EXPECT_NEAR(g_pPreferences->m_innerLEDSpacing.Get(), 0.00254, 1e-7);
    EXPECT_EQ(g_pPreferences->m_mountMode.Get(), 1);
    ASSERT_TRUE(probe.WaitFor(kSettingChangeMessage, CLightbarSettingsDialog::kLightbarSettingsChanged));
    // Flushing before the count lets a second announcement still on its way arrive, so the count
    // of one means exactly one.
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(probe.Count(kSettingChangeMessage), 1);

    // A second form tests the other end of the spacing range, where 0.9 m is lowered to 0.6 m.
    CLightbarSettingsDialog wide;
    wide.GetSpacingField()->SetDouble(0.9, 2);
    wide.onOkay();
    EXPECT_NEAR(g_pPreferences->m_innerLEDSpacing.Get(), 0.6, 1e-6);
}

// The spacing's keypad, opened from its field, reads the length as the field
// does: its value and its range in the unit shown, at the field's precision,
// in the display's units and after a unit key.
TEST_F(SetupFormsTest, LightbarSpacingKeypadReadsAtTheFieldsPrecision)
{
    // One look at the keypad: the main entry, the inch line and the range text. It is taken once
    // on opening and once after the unit key.
    struct SReading
    {
        std::string entry;
        std::string inches; // "" where the inch line is hidden
        std::string range;
    };
    struct SCase
    {
        const char* name;
        int units;
        std::string field;
        SReading opened;
        const char* unitKey;
        SReading switched;
    };
    const std::string in = "\"";
    // The length is 0.03 m throughout, which is 1.18 inches, shown as 1.2, or 0.098 feet, shown as
    // 0.1 in the keypad and 0.10 in the field. The limits 0.00254 m and 0.6 m are rounded inwards,
    // so that a displayed limit is itself a permitted entry: in metres the lower one reads 0.01,
    // and in feet the upper one, 1.9685, reads 1.96.
    const SCase cases[] = {
        {"metric", 0, "0.03 m", {"0.03", "", "Range: 0.01 m ... 0.60 m"}, "buttonFeetAndInches",
         {"0", "1.2", "Range: 0' 0.1" + in + " ... 1' 11.6" + in}},
        {"feet and inches", 1, "0' 1.2" + in, {"0", "1.2", "Range: 0' 0.1" + in + " ... 1' 11.6" + in},
         "buttonMetric", {"0.03", "", "Range: 0.01 m ... 0.60 m"}},
        {"decimal feet", 2, "0.10'", {"0.1", "", "Range: 0.01' ... 1.96'"}, "buttonFeetAndInches",
         {"0", "1.2", "Range: 0' 0.1" + in + " ... 1' 11.6" + in}},
    };
    // A hidden inch line is read as empty, whatever text it still holds. Visibility counts only
    // while the keypad is on screen, so this has to run inside the modal handler.
    const auto read = [](NumberKeyboard* keypad) {
        QLineEdit* inches = keypad->GetInchesLine();
        return SReading{S(keypad->GetEntryLine()->text()), inches->isVisible() ? S(inches->text()) : "",
                        S(keypad->GetRangeLabel()->text())};
    };
    const auto expectReading = [](const SReading& seen, const SReading& expected) {
        EXPECT_EQ(seen.entry, expected.entry);
        EXPECT_EQ(seen.inches, expected.inches);
        EXPECT_EQ(seen.range, expected.range);
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The units are switched before the form is built, so the field and the keypad open in
        // them.
        DisplaySetup::SetDisplayUnits(c.units);
        g_pPreferences->m_innerLEDSpacing.Set(0.03);
        CLightbarSettingsDialog form;
        ShowFrameless(&form);
        CLineEditX* field = form.GetSpacingField();
        EXPECT_EQ(S(field->text()), c.field);

        SReading opened;
        SReading switched;
        bool okOpened = false;
        bool okSwitched = false;
        bool seen = false;
        // Turns null when the keypad is destroyed, which is how the wait below knows that it has
        // closed.
        QPointer<QWidget> open;
        // The handler only collects readings; they are compared after the keypad has gone. It is
        // registered before the click on the field that opens the keypad.
        WhenModal(
            [&](QWidget* modal) {
                open = modal;
                auto* keypad = static_cast<NumberKeyboard*>(modal);
                opened = read(keypad);
                okOpened = keypad->GetOkKey()->isEnabled();
                Click(keypad->findChild<QPushButton*>(c.unitKey));
                switched = read(keypad);
                okSwitched = keypad->GetOkKey()->isEnabled();
                seen = true;
                // The entry is confirmed without typing. In the metric case it reads 1.2 inches by
                // now, which is 0.03048 m; taking that rounded figure would miss 0.03 by 0.00048,
                // far more than the 1e-6 allowed below.
                PostClick(keypad->GetOkKey());
            },
            "NumberKeyboard");
        // The click is posted and the events are then processed in steps: first until the handler
        // has taken its readings, then until the keypad is gone. The fatal assertions stop the
        // test if either never happens.
        PostClick(field);
        ASSERT_TRUE(ProcessUntil([&seen] { return seen; }));
        ASSERT_TRUE(ProcessUntil([&open] { return open.isNull(); })) << "the keypad closes on OK";
        expectReading(opened, c.opened);
        expectReading(switched, c.switched);
        EXPECT_TRUE(okOpened);
        EXPECT_TRUE(okSwitched);
        // OK on the untouched value keeps the length, not its rounding.
        EXPECT_NEAR(field->GetDouble(), 0.03, 1e-6);
        EXPECT_EQ(S(field->text()), c.field);
    }
}

TEST_F(SetupFormsTest, LightbarWithoutSteeringShowsThreeRowsAndStillWritesAll)
{
    g_pPreferences->m_steerline.Set(false);
    // Values for two rows that will be hidden. OK writes the hidden fields too, so they must have
    // been loaded from the preferences, or 3 and 2 would be overwritten.
    g_pPreferences->m_ledBrightness.Set(3);
    g_pPreferences->m_textMessage.Set(2);
    BusProbe probe({kSettingChangeMessage});
    CLightbarSettingsDialog form;
    // A widget counts as visible only when its window is shown. Without this the rows expected to
    // be hidden would pass for the wrong reason.
    ShowFrameless(&form);
    for (const char* shown : {"lookAheadTimeField", "ledSpacingField", "comboBoxCorrectionMode"})
        EXPECT_TRUE(form.findChild<QWidget*>(shown)->isVisible()) << shown;
    for (const char* hidden : {"ledBrightnessField", "ledBrightness", "textLabelLEDBrightness", "comboBoxTextMessage",
                               "textLabelTextMessage", "comboBoxMountingMode", "textLabelMountingMode"})
        EXPECT_FALSE(form.findChild<QWidget*>(hidden)->isVisible()) << hidden;
    form.onOkay();
    EXPECT_EQ(g_pPreferences->m_ledBrightness.Get(), 3);
    EXPECT_EQ(g_pPreferences->m_textMessage.Get(), 2);
    EXPECT_TRUE(probe.WaitFor(kSettingChangeMessage, 1));
}

// The lightbar form reads as one table: the six captions start on one
// line, the three entry fields and the three drop-downs on another.
TEST_F(SetupFormsTest, LightbarCaptionsAndSettingsEachStartOnOneLine)
{
    CLightbarSettingsDialog form;
    // The form is shown before it is measured, so that the layout has given the widgets their
    // final positions.
    ShowFrameless(&form);
    // The names are the widgets' object names, in two groups that are each checked for a common
    // left edge. The result has one text per deviation, so an empty list means that both columns
    // line up.
    const QStringList faults = FormColumns::Faults(
        form, {{"captions",
                {"textLabel1", "textLabel2", "textLabelLEDBrightness", "textLabelCorrectionMode", "textLabelTextMessage",
                 "textLabelMountingMode"}},
               {"settings",
                {"lookAheadTimeField", "ledSpacingField", "ledBrightnessField", "comboBoxCorrectionMode",
                 "comboBoxTextMessage", "comboBoxMountingMode"}}});
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(SetupFormsTest, LightbarCancelStoresAndAnnouncesNothing)
{
    BusProbe probe({kSettingChangeMessage});
    CLightbarSettingsDialog form;
    // 3 is inside the permitted range, so the preference staying at 0 is due to Cancel and not to
    // a limit.
    form.GetLookAheadField()->SetDouble(3.0, 2);
    form.findChild<QPushButton*>("buttonCancel")->click();
    EXPECT_DOUBLE_EQ(g_pPreferences->m_lookAheadTime.Get(), 0.0);
    // Without the flush, a count of zero could just mean that a message had not arrived yet.
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(probe.Count(kSettingChangeMessage), 0);
}

// ---------------------------------------------------------------------------
// Sounds

TEST_F(SetupFormsTest, SoundsOpenWithTheDefaultsAndCancelPutsTheSonalertBack)
{
    BusProbe probe({kOperationEventMessage});
    SoundsDialog form;
    EXPECT_EQ(form.GetTitleLabel()->text(), "Sounds Setup");
    EXPECT_EQ(form.GetAlarmBox()->currentText(), "SX Sonalert");
    EXPECT_EQ(form.GetWarningBox()->currentText(), "SX Sonalert");
    EXPECT_EQ(form.GetTrackLoggingBox()->currentText(), "Off");
    EXPECT_EQ(form.GetTouchScreenBox()->currentText(), "KVD Sound");

    form.GetAlarmBox()->setCurrentIndex(SoundsDialog::eOff);
    // Setting the index from code does not count as the user's choice, so the handler is called by
    // hand after it.
    form.onSelectAlarmChanged(SoundsDialog::eOff);
    EXPECT_FALSE(g_pPreferences->m_alarmSonAlert.Get()) << "stored at once";
    form.GetWarningBox()->setCurrentIndex(SoundsDialog::eSxSonalert);
    // Choosing the Sonalert for warnings sends an event on the bus at once, before OK.
    form.onSelectWarningChanged(SoundsDialog::eSxSonalert);
    ASSERT_TRUE(probe.WaitFor(kOperationEventMessage, SoundsDialog::kSonalertWarningEvent));
    form.findChild<QPushButton*>("pushButtonCancel")->click();
    // The alarm setting was already changed in the preferences when the box changed, so Cancel has
    // to write the old value back and not merely leave without storing.
    EXPECT_TRUE(g_pPreferences->m_alarmSonAlert.Get());
    EXPECT_TRUE(g_pPreferences->m_warningSonAlert.Get());
    EXPECT_FALSE(g_pPreferences->m_alarmSound.Get());
}

TEST_F(SetupFormsTest, SoundsKvdSoundPlaysThoughTheSpeakerIsOffAndOkStoresIt)
{
    const std::string etc = m_root.path("/opt/Dravolt/Velcora/etc");
    // The sound files have to be in the temporary configuration folder before LoadSounds looks for
    // them.
    fs::create_directories(etc);
    for (const char* name : {"alarm.wav", "warning.wav", "track_log_beep.wav"})
        fs::copy_file(fs::path(PELVAN_SOURCE_DIR) / "data" / "sounds" / name, fs::path(etc) / name,
                      fs::copy_options::overwrite_existing);
    CSoundManager::LoadSounds();
    CSound* alarm = CSoundManager::Instance().GetSound(CSoundManager::eAlarm);
    ASSERT_NE(alarm, nullptr);
    // The count is compared with its earlier value, since the sound may have been asked to play
    // before this test.
    const int before = alarm->playRequests();
    // The premise of the test: the alarm sound is still switched off in the preferences, yet the
    // choice below must be heard.
    ASSERT_FALSE(g_pPreferences->m_alarmSound.Get());

    SoundsDialog form;
    form.GetAlarmBox()->setCurrentIndex(SoundsDialog::eKvdSound);
    form.onSelectAlarmChanged(SoundsDialog::eKvdSound);
    // Exactly one more request: the choice plays the sound once, before OK has stored anything.
    EXPECT_EQ(alarm->playRequests(), before + 1);
    form.findChild<QPushButton*>("pushButtonOK")->click();
    EXPECT_TRUE(g_pPreferences->m_alarmSound.Get());
    // Moving the alarm to the KVD sound also takes it off the Sonalert, as one box sets both
    // flags. The touch screen sound, not touched here, stays on.
    EXPECT_FALSE(g_pPreferences->m_alarmSonAlert.Get());
    EXPECT_TRUE(g_pPreferences->m_touchScreenSound.Get());
}

TEST_F(SetupFormsTest, SoundsClickFilesComeFromTheCardBeforeTheConfigurationFolder)
{
    const QString card = QString::fromStdString(m_root.path("/mnt/cardext/Tillnav/mouseonscreen.wav"));
    const QString etc = QString::fromStdString(m_root.path("/opt/Dravolt/Velcora/etc/mouseonscreen.wav"));
    const QString etcOff = QString::fromStdString(m_root.path("/opt/Dravolt/Velcora/etc/mouseoffscreen.wav"));
    const QString sample = QString::fromStdString(
        (fs::path(PELVAN_SOURCE_DIR) / "data" / "sounds" / "alarm.wav").string());
    // The on-screen click exists in both folders, the off-screen click only in the configuration
    // folder. This shows that the search is made per file: the first comes from the card, the
    // second falls back. The content is the same for all, as only the paths are compared.
    for (const QString& path : {card, etc, etcOff}) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::copy(sample, path)) << path.toStdString();
    }
    QWSOXTSHandler handler(QStringLiteral("OXTS"), QStringLiteral("/dev/ts-none"));
    // Both sounds start out empty, so the paths found later were set by the form.
    handler.SetOnScreenSound(QString());
    handler.SetOffScreenSound(QString());

    // Clicks switched on in the form: the card's copy wins.
    g_pPreferences->m_touchScreenSound.Set(false);
    {
        SoundsDialog form;
        form.GetTouchScreenBox()->setCurrentIndex(SoundsDialog::eKvdSound);
        form.pushButtonOK_clicked();
    }
    EXPECT_EQ(handler.OnScreenSoundFile(), card);
    EXPECT_EQ(handler.OffScreenSoundFile(), etcOff);

    // Off: silence.
    {
        SoundsDialog form;
        form.GetTouchScreenBox()->setCurrentIndex(SoundsDialog::eOff);
        form.pushButtonOK_clicked();
    }
    // Switching the clicks off clears the file name in the handler, although the files are still
    // there.
    EXPECT_EQ(handler.OnScreenSoundFile(), QString());
    EXPECT_FALSE(g_pPreferences->m_touchScreenSound.Get());

    // Unchanged: the sounds are not touched.
    handler.SetOnScreenSound(etc);
    {
        SoundsDialog form;
        form.pushButtonOK_clicked();
    }
    // The clicks are stored as off at this point, and OK on the unchanged form must leave the
    // handler alone. Applying the setting again would clear the path, and a new search would find
    // the card's copy, so this path survives only if neither happens.
    EXPECT_EQ(handler.OnScreenSoundFile(), etc);
}

// ---------------------------------------------------------------------------
// The display setup page opens them

TEST_F(SetupFormsTest, DisplaySetupOpensEachForm)
{
    ModalWatchdog watchdog;
    // One page opens all three forms in turn, so it must remain usable after each is dismissed.
    DisplaySetup setup;
    struct SCase
    {
        const char* button;
        const char* form;
    };
    for (const SCase& c : {SCase{"soundsButton", "SoundsDialog"}, SCase{"lightbarButton", "CLightbarSettingsDialog"},
                           SCase{"guidanceScreenButton", "GuidanceSetup"}}) {
        // Stays empty if no form opens, and the comparison below then fails with the expected
        // name.
        QString seen;
        WhenModal(
            [&](QWidget* modal) {
                seen = modal->objectName();
                // Rejecting the form lets the click that opened it return, so nothing is stored
                // and the next button can be tried.
                qobject_cast<QDialog*>(modal)->reject();
            },
            c.form);
        auto* button = setup.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        EXPECT_EQ(seen, c.form);
    }
}

} // namespace
