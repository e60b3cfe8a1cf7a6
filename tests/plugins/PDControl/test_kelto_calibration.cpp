// The product-control calibrations as the operator runs them: the plugin's
// Calibrate opens the menu, a touch opens a form, and the form talks to the
// working-set master persona on the CAN hub through the plugin's manager;
// the master's reports come back as the manager's events through the plugin
// and the menu. The forms' start time-outs and fix ages run on a clock the
// test sets.
#include "GuiHarness.h"
#include "KeltoCalibrationSession.h"
#include "KeltoCanSteps.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PDControl/CalibrationParameters.h"
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibrationDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/KeltoValveCalibrationDialog.h"
#include "plugins/PDControl/LiquidFlowCalibrationDialog.h"
#include "plugins/PDControl/LiquidPressureSensorsCalibrationDialog.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/ProductKinds.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace keltocalibration;

// ---- Menu ------------------------------------------------------------------

TEST_F(CalibrationSession, MenuListsWhatTheSettingsOfferAndKeepsTheMasterInItsScreenMode)
{
    addMaterial("Blend", 1);
    AddSet(10);
    addChannel(set, 0); // no "config_complete"
    CKeltoConfig config;
    ASSERT_NE(config.GetSensorsNode(true), nullptr);
    config.SetSpeedSensorSettings(1, {5, 10000});
    // Sensor 1 is given type 5 and sensor 2 type 2. Only the second appears in the menu below, so
    // the type decides whether a speed sensor is offered for calibration at all.
    config.SetSpeedSensorSettings(2, {2, 10000});
    for (int i = 0; i < 4; ++i) {
        SLiquidPressureSensorSettings sensor = config.GetLiquidPressureSensorSettings(i);
        // The four sensors get 253, 254, 253, 254. Neither value counts as an enabled range, so
        // the pressure branch collapses to one unselectable line instead of four entries.
        sensor.range = 253 + (i % 2);
        config.SetLiquidPressureSensorSettings(i, sensor);
    }
    Begin();
    RunMenu([&](KeltoCalibrationDialog* menu) {
        // The screen mode follows the dialogs: 2 is sent while the menu is open and 3 once it has
        // closed. The request crosses the bus, so both are waited for rather than read at once.
        EXPECT_TRUE(Wait([&] { return LastScreenMode() == 2; }));
        auto* items = menu->findChild<QTreeWidget*>("calibrationItems");
        ASSERT_EQ(items->topLevelItemCount(), 3);
        QTreeWidgetItem* channel = items->topLevelItem(0);
        EXPECT_EQ(channel->text(0), "Channel 1: Blend (Configuration required)");
        // Without "config_complete" the channel stays in the list so the operator sees why it
        // can't be calibrated, but it has no children and can't be selected.
        EXPECT_EQ(channel->childCount(), 0);
        EXPECT_FALSE(channel->flags() & Qt::ItemIsSelectable);
        QTreeWidgetItem* speeds = items->topLevelItem(1);
        EXPECT_EQ(speeds->text(0), "Ground Speed Sensors");
        ASSERT_EQ(speeds->childCount(), 1);
        EXPECT_EQ(speeds->child(0)->text(0), "Secondary Speed Sensor Calibration");
        QTreeWidgetItem* pressures = items->topLevelItem(2);
        EXPECT_EQ(pressures->text(0), "Liquid Pressure Sensors");
        ASSERT_EQ(pressures->childCount(), 1);
        EXPECT_EQ(pressures->child(0)->text(0), "All Disabled");
        EXPECT_FALSE(pressures->child(0)->flags() & Qt::ItemIsSelectable);

        // The one sensor listed opens the form for the secondary sensor, and
        // opens it again at once after it closed.
        for (int round = 0; round < 2; ++round) {
            RunItem<CGroundSpeedCalibrationDialog>(
                menu, "Secondary Speed Sensor Calibration",
                [&](CGroundSpeedCalibrationDialog* form) { EXPECT_EQ(Text(form, "descriptionLabel"), "Digital Freq"); },
                "CGroundSpeedCalibrationDialog");
        }
    });
    EXPECT_TRUE(Wait([&] { return LastScreenMode() == 3; }));
}

// ---- Valve -----------------------------------------------------------------

class ValveSession : public CalibrationSession
{
protected:
    // The persona's values must be in place before Begin, because the parameter tests expect the
    // form to hold what the master reports and not defaults of its own.
    void SetUp() override
    {
        CalibrationSession::SetUp();
        addMaterial("Potash", 3);
        AddSet(8);
        addChannel(set, 0)->setBool("config_complete", true);
        // The parameters the master reports: gain 1.0, PWM 10..90 with ramp
        // 1.0, cycles 1, 1, 1.
        persona.SetValue(2, 1, 0xE220, 1000000);
        // Three values share one word: minimum PWM in the lowest byte, maximum PWM in the next,
        // and the ramp in hundredths above them, so 100 stands for 1.0.
        persona.SetValue(2, 1, 0xE222, 10u | (90u << 8) | (100u << 16));
        persona.SetValue(2, 1, 0xE226, 0xFF010101u);
        Begin();
    }
    // The valve form runs inside the menu's own modal run, as it does for the operator. The steps
    // are executed while both dialogs are open, and the call returns after both have closed.
    void RunValve(const std::function<void(CKeltoValveCalibrationDialog*)>& steps)
    {
        RunMenu([&](KeltoCalibrationDialog* menu) {
            RunItem<CKeltoValveCalibrationDialog>(menu, "Control Valve Calibration", steps,
                                                  "CKeltoValveCalibrationDialog");
        });
    }
    // Answers the warning about an unlimited run.
    void AnswerWarning(const char* caption, bool& asked)
    {
        // This has to be armed before the click that raises the warning. The click does not return
        // until the box has been answered, which is why the callers can check the flag on the very
        // next line.
        GuiHarness::WhenModal(
            [caption, &asked](QWidget* box) {
                asked = true;
                QAbstractButton* button = GuiHarness::FindButton(box, caption);
                // A fatal assertion inside the lambda leaves only the lambda, not the test. It is
                // enough here to keep a null button from being clicked.
                ASSERT_NE(button, nullptr);
                GuiHarness::Click(button);
            },
            "CMessageBox");
    }
};

TEST_F(ValveSession, LimitStartWarningCapacityFailureAndTheChannelsStateRestored)
{
    // The channel starts switched off so that the run has a state to change and put back: on for
    // the run, off again after the failure.
    plugin.Kelto().SetChannelOn(0, false);
    RunValve([&](CKeltoValveCalibrationDialog* form) {
        // Opening the form already sends stops to the channels. They are awaited and then cleared,
        // so that the later checks see only what the buttons send.
        EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
        EXPECT_TRUE(Button(form, "limitOutputButton")->isVisible());
        persona.ClearRecords();

        GuiHarness::Click(Button(form, "limitOutputButton"));
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1005));
        GuiHarness::Click(Button(form, "incrementMaxPWMButton"));
        GuiHarness::Click(Button(form, "decrementMaxPWMButton"));
        GuiHarness::Click(Button(form, "resetLimitButton"));
        // The three clicks are sent one after the other over the bus, so the test waits for the
        // count first. The exact comparison then proves both the order and that nothing extra was
        // sent.
        EXPECT_TRUE(Wait([&] { return persona.SetsOf(2, 1, 0xE21F).size() >= 3; }));
        // The low sixteen bits carry the command: 0x03EA is 1002 for increment, 1003 for decrement
        // and 1004 for reset. This 1004 belongs to 0xE21F and is not the 1004 that starts a run on
        // 0xE20E.
        EXPECT_EQ(persona.SetsOf(2, 1, 0xE21F),
                  (std::vector<std::uint32_t>{0xFFFF03EA, 0xFFFF03EB, 0xFFFF03EC}));

        // The limit was reset: Start warns, and Cancel starts nothing.
        bool asked = false;
        AnswerWarning("Cancel", asked);
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(asked);
        // A set that must not happen can't be waited for. Twenty steps give a wrongly sent start
        // time to cross the bus before its absence is checked.
        for (int i = 0; i < 20; ++i)
            Step();
        EXPECT_FALSE(Contains(persona.SetsOf(2, 1, 0xE20E), 1004));

        asked = false;
        AnswerWarning("Continue", asked);
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1004));
        // The channel was off: switched on for the run.
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, 0xFF010001));
        EXPECT_TRUE(Button(form, "stopButton")->isVisible());

        // The first running status moves the form from started to running. The statuses after it
        // select the instruction text, and 25 ends the run with the capacity message.
        Report(2, 1, 0xE20E, 7);
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        // The report reaches the form through the manager's thread and an
        // event: wait for it rather than read the text at once.
        Report(2, 1, 0xE20E, 8);
        EXPECT_TRUE(Wait([&] { return form->InstructionText() == "Max Feedback Step 3"; }))
            << form->InstructionText().toStdString();
        // Clearing here means the switch-off and the missing stop are judged only on what is sent
        // after the failure report.
        persona.ClearRecords();
        Report(2, 1, 0xE20E, 25);
        EXPECT_TRUE(Wait([&] { return !form->IsStarted(); }));
        EXPECT_EQ(form->InstructionText(), "Calibration failed.\nValve is unable to meet requested capacity.");
        // No stop went out (the master stopped itself), and the channel is
        // off again as before the run.
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, 0xFF000001));
        // 1000 is the stop command. The form must tell a run the master has ended from one that
        // the operator breaks off, since only the latter needs a stop.
        EXPECT_FALSE(Contains(persona.SetsOf(2, 1, 0xE20E), 1000));
        EXPECT_TRUE(Button(form, "startButton")->isVisible());
    });
}

TEST_F(ValveSession, ClosingDuringARunStopsEveryChannelWhetherByOkOrEscape)
{
    // Each way of closing gets a complete pass through a new menu and form, so the second starts
    // from a form that has not yet run.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "OK");
        RunValve([&](CKeltoValveCalibrationDialog* form) {
            GuiHarness::Click(Button(form, "limitOutputButton"));
            GuiHarness::Click(Button(form, "incrementMaxPWMButton"));
            // A limit was set: no warning.
            GuiHarness::Click(Button(form, "startButton"));
            EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1004));
            // The run has to be confirmed as running before the form is closed, otherwise the test
            // would cover closing during the wait for the start.
            Report(2, 1, 0xE20E, 9);
            EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
            // The stops sent when the form opened are dropped from the records, so that they can't
            // pass for the ones that closing must send.
            persona.ClearRecords();
            if (escape)
                GuiHarness::Key(form, Qt::Key_Escape);
            else
                GuiHarness::Click(Button(form, "okButton"));
            EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
        });
    }
}

TEST_F(ValveSession, MasterSwitchLeftOnAfterTheValveShowsTheBoxUntilOffOrIgnore)
{
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "Ignore" : "switched off");
        bool boxSeen = false;
        RunMenu([&](KeltoCalibrationDialog* menu) {
            // The handlers are nested in the order the dialogs appear: the outer one waits for the
            // valve form, and within it the inner one is armed before OK is clicked, because that
            // click leads to the switch box.
            GuiHarness::WhenModal(
                [&](QWidget* form) {
                    // The switch goes on during the form.
                    Report(0, 29, 0xF010, 0x0101);
                    EXPECT_TRUE(Wait([&] { return plugin.Kelto().IsMasterSwitchOn(); }));
                    GuiHarness::WhenModal(
                        [&](QWidget* box) {
                            boxSeen = true;
                            EXPECT_EQ(box->objectName(), "CMasterSwitchDialog");
                            // The menu publishes the box while it is open and gives null once it
                            // is gone. The check after ClickItem covers the second half, so no
                            // stale pointer may remain.
                            EXPECT_EQ(static_cast<QWidget*>(menu->MasterSwitchBox()), box);
                            if (ignore) {
                                GuiHarness::Click(GuiHarness::FindButton(box, "Ignore"));
                                return;
                            }
                            // Off: the box closes without a touch.
                            Report(0, 29, 0xF010, 0x0001);
                            EXPECT_TRUE(Wait([&] { return !box->isVisible(); }));
                        },
                        "CMessageBox");
                    GuiHarness::Click(Button(form, "okButton"));
                },
                "CKeltoValveCalibrationDialog");
            ClickItem(menu, "Control Valve Calibration");
            EXPECT_EQ(menu->MasterSwitchBox(), nullptr);
            // Ignore closes the box but leaves the switch as it was, so the manager must still
            // report it on. In the other round the box closed because the switch went off.
            EXPECT_EQ(plugin.Kelto().IsMasterSwitchOn(), ignore);
        });
        EXPECT_TRUE(boxSeen);
        // After the Ignore round the switch is still on, so it is reported off before the session
        // ends. In the first round it is off already and the report changes nothing.
        Report(0, 29, 0xF010, 0x0001);
    }
}

TEST_F(ValveSession, SilentMasterFailsTheStartByItself)
{
    // The persona receives the start but gives no answer to it, so only the form's own time-out
    // can end the wait.
    persona.SetEcho(0xE20E, CWsmPersona::eEchoSilent);
    RunValve([&](CKeltoValveCalibrationDialog* form) {
        GuiHarness::Click(Button(form, "limitOutputButton"));
        GuiHarness::Click(Button(form, "incrementMaxPWMButton"));
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(form->IsWaitingForStart());
        // The clock is put one millisecond short of the limit, and events then run for three watch
        // periods so that the form's check has had its chance to fire. It must still be waiting.
        nowMs += CBaseCalibrationDialog::kSilentStartTimeoutMs - 1;
        GuiHarness::ProcessEvents(3 * CBaseCalibrationDialog::kWatchPeriodMs);
        EXPECT_TRUE(form->IsWaitingForStart());
        persona.ClearRecords();
        // Two more milliseconds put the clock one past the limit. Nothing is clicked or reported:
        // the periodic check alone has to notice it.
        nowMs += 2;
        EXPECT_TRUE(Wait([&] { return !form->IsStarted(); }));
        EXPECT_EQ(form->InstructionText(), "Calibration failed");
        // A master that did not answer may still have received the start, so the failed start must
        // also send stops to the channels.
        EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    });
}

TEST_F(ValveSession, ParametersOpenOnceReportedAndSendOnlyWhatChanged)
{
    RunValve([&](CKeltoValveCalibrationDialog* form) {
        QPushButton* parameters = Button(form, "buttonEditChannelParameters");
        // The button stays disabled until the master has reported its values, so the wait also
        // guarantees that the editor opens with real values in its rows.
        EXPECT_TRUE(Wait([&] { return parameters->isEnabled(); }));

        // Cancel sends nothing.
        persona.ClearRecords();
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                auto* edit = qobject_cast<CCalibrationParameters*>(widget);
                ASSERT_NE(edit, nullptr);
                // A changed value is needed for the Cancel case to mean something; with untouched
                // rows nothing would be sent anyway.
                Enter(edit->Field(0), 2.0);
                GuiHarness::Click(Button(edit, "cancelButton"));
            },
            "CCalibrationParameters");
        GuiHarness::Click(parameters);
        for (int i = 0; i < 20; ++i)
            Step();
        for (int ddi = 0xE220; ddi <= 0xE228; ++ddi)
            EXPECT_TRUE(persona.SetsOf(2, 1, ddi).empty()) << std::hex << ddi;

        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                auto* edit = qobject_cast<CCalibrationParameters*>(widget);
                ASSERT_NE(edit, nullptr);
                // A PWM drive: nine rows, holding the reported values.
                EXPECT_EQ(edit->findChildren<CNumberEdit*>().size(), 9);
                EXPECT_DOUBLE_EQ(edit->Field(2)->GetValue(), 90.0);
                EXPECT_EQ(edit->Field(1), nullptr);
                // OK is enabled only by a change, so it is disabled while the rows still hold the
                // reported values and enabled after the edits.
                EXPECT_FALSE(Button(edit, "okButton")->isEnabled());
                Enter(edit->Field(0), 1.5);
                // Fields 3, 2 and 4 are the minimum PWM, the maximum PWM and the ramp. All three
                // go out in the single word 0xE222, so these edits must not produce separate sets.
                Enter(edit->Field(3), 20.0);
                Enter(edit->Field(2), 80.0);
                Enter(edit->Field(4), 2.5);
                Enter(edit->Field(9), 3.0);
                Enter(edit->Field(10), 5.0);
                Enter(edit->Field(11), 2.0);
                EXPECT_TRUE(Button(edit, "okButton")->isEnabled());
                GuiHarness::Click(Button(edit, "okButton"));
            },
            "CCalibrationParameters");
        GuiHarness::Click(parameters);
        // The packed word holds 0x14 = 20 for the minimum, 0x50 = 80 for the maximum and 0xFA =
        // 250 for a ramp of 2.5 in hundredths.
        EXPECT_TRUE(WaitSet(2, 1, 0xE222, 0x00FA5014));
        // Fields 9, 10 and 11 fill the three low bytes from the bottom up: 3, 5 and 2 give 020503.
        EXPECT_TRUE(WaitSet(2, 1, 0xE226, 0xFF020503));
        EXPECT_TRUE(WaitSet(2, 1, 0xE220, 0x0016E360));
        // The records have not been cleared since before the Cancel pass, so this proves that
        // neither visit to the editor sent a parameter that was left alone.
        for (int ddi : {0xE221, 0xE223, 0xE224, 0xE225, 0xE227, 0xE228})
            EXPECT_TRUE(persona.SetsOf(2, 1, ddi).empty()) << std::hex << ddi;
    });
}

TEST_F(ValveSession, ParametersOpenedBeforeTheMastersReportFillInWhenItComes)
{
    // Of each drive's rows: the system gain, the maximum PWM and the start
    // cycles as the master reports them.
    for (const int driveType : {0, 2}) {
        SCOPED_TRACE(driveType);
        // The request and the building of the form follow each other without running events in
        // between. The report therefore arrives at a form whose rows already exist, which is the
        // case under test.
        plugin.Kelto().RequestCalibrationValues(0);
        CCalibrationParameters form;
        form.setChannelInfo(0, CMaterial::eGranularFertilizer, driveType);
        ASSERT_TRUE(Wait([&] { return plugin.Kelto().AreCalibrationValuesReceived(0); }));
        EXPECT_TRUE(Wait([&] { return form.Field(0)->GetValue() == 1.0; })) << form.Field(0)->text().toStdString();
        EXPECT_DOUBLE_EQ(form.Field(2)->GetValue(), 90.0);
        EXPECT_EQ(form.Field(9)->text(), QString("1"));
        // Filling a row from a report must not count as an edit, or the driver could send the
        // master's own values back to it.
        EXPECT_FALSE(Button(&form, "okButton")->isEnabled()) << "nothing changed by the driver";
    }
    // The master keeps the cycles and the start delay as whole numbers: the
    // rows show them so, the delay in seconds.
    ASSERT_TRUE(Wait([&] { return plugin.Kelto().AreCalibrationValuesReceived(0); }));
    {
        CCalibrationParameters rows;
        rows.setChannelInfo(0, CMaterial::eGranularFertilizer, 0);
        // Row 10 alone carries a unit, because it is the delay. A fractional display such as "1.0"
        // would fail here although the value is the same.
        const struct
        {
            int id;
            const char* shown;
        } whole[] = {{9, "1"}, {10, "1 s"}, {11, "1"}};
        for (const auto& row : whole)
            EXPECT_EQ(rows.Field(row.id)->text(), QString(row.shown)) << row.id;
    }
    // A field the driver has changed meanwhile is not overwritten.
    plugin.Kelto().RequestCalibrationValues(0);
    CCalibrationParameters form;
    form.setChannelInfo(0, CMaterial::eGranularFertilizer, 0);
    // The edit is made while the report is still outstanding. The report says 1.0, so a form that
    // overwrote the row would show that instead of 1.5.
    Enter(form.Field(0), 1.5);
    ASSERT_TRUE(Wait([&] { return plugin.Kelto().AreCalibrationValuesReceived(0); }));
    // The received flag belongs to the manager, and the event to the form can come later. These
    // steps give it time to arrive and do its damage, if it would.
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_DOUBLE_EQ(form.Field(0)->GetValue(), 1.5);
}

TEST(CalibrationParametersRows, TheDriveTypeChoosesTheRows)
{
    // This test uses no session fixture, so it must set up the GUI itself before it creates a
    // widget.
    GuiHarness::Init();
    struct SCase
    {
        int driveType;
        std::vector<int> ids;
    };
    // The ids stand in the order the rows appear from top to bottom, not in numeric order. Types 1
    // and 2 share one set, and only -1 shows row 1.
    const SCase cases[] = {
        {0, {0, 2, 5, 6, 9, 10, 11, 4, 3}},
        {2, {0, 2, 8, 5, 6, 7, 9, 10, 11, 3, 12}},
        {1, {0, 2, 8, 5, 6, 7, 9, 10, 11, 3, 12}},
        {-1, {0, 1, 2, 5, 6, 7, 4}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.driveType);
        CCalibrationParameters form;
        form.setChannelInfo(0, 1, c.driveType);
        int shown = 0;
        int lastY = -1;
        for (int id = 0; id < CCalibrationParameters::kParameterCount; ++id) {
            // Each id is checked both ways, so a row shown by mistake fails just as a missing one
            // does.
            const bool used = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
            EXPECT_EQ(form.Field(id) != nullptr, used) << id;
            shown += used ? 1 : 0;
        }
        // The loop above can't see an id listed twice or one at or beyond kParameterCount. In
        // either case the number found falls short of the list's size.
        EXPECT_EQ(shown, static_cast<int>(c.ids.size()));
        for (int id : c.ids) {
            // Top to bottom in the set's order.
            EXPECT_GT(form.Field(id)->y(), lastY) << id;
            lastY = form.Field(id)->y();
        }
    }
}

// The anhydrous page asks for a test speed in the driver's speed unit.
TEST_F(ValveSession, TheAnhydrousInstructionsGiveTheTestSpeedInTheDriversUnit)
{
    CMaterial anhydrous;
    // The instructions are chosen by the material's type. The fixture's own material is not
    // anhydrous, so it is replaced on the channel before the form is built.
    anhydrous.SetType(ProductKinds::eMaterialAnhydrous);
    plugin.Kelto().SetChannelMaterial(0, anhydrous);
    struct SCase
    {
        int system;
        const char* speed;
    };
    // Both texts describe nearly the same speed, since 1 mph is about 1.609 km/h. The number must
    // change along with the unit.
    for (const SCase& c : {SCase{0, "1.6 kph"}, SCase{1, "1 mph"}}) {
        SCOPED_TRACE(c.speed);
        g_pPreferences->m_globalSettingsUnits.Set(c.system);
        // Setting the preference alone does not reach the converter the texts use. It has to be
        // applied before the form is created.
        PreferenceAccess::ApplyUnitsPreference(units.converter);
        CKeltoValveCalibrationDialog form;
        form.SetChannel(0);
        const QString text = Text(&form, "instructionsBodyLabel");
        EXPECT_NE(text.indexOf(QString("without interference with speed above %1.").arg(c.speed)), -1)
            << text.toStdString();
        // The other system's unit must not appear anywhere in the text, which catches a sentence
        // converted only in part.
        EXPECT_EQ(text.indexOf(c.system == 0 ? "mph" : "kph"), -1) << text.toStdString();
    }
}

// ---- Ground speed ------------------------------------------------------------

SGPSData Fix(double east, double speedKmh = 10.0, int quality = 3)
{
    SGPSData fix;
    // The position is in metres east of the local origin, with north and up at zero. The distance
    // between two fixes is therefore just the difference of their east values.
    fix.m_Position.SetENU(east, 0.0, 0.0);
    fix.m_Speed = speedKmh;
    fix.m_QualityLevel = quality;
    return fix;
}

class GroundSpeedSession : public CalibrationSession
{
protected:
    void SetUp() override
    {
        CalibrationSession::SetUp();
        addMaterial("Corn", 0);
        AddSet(8);
        addChannel(set, 0);
        CKeltoConfig config;
        ASSERT_NE(config.GetSensorsNode(true), nullptr);
        config.SetSpeedSensorSettings(1, {2, 10000});
        // The fixes are given relative to this origin, so it must be set before the first of them
        // is driven.
        FPL_ltp_set_origin({-33.5, 147.2, 200.0});
        Begin();
    }
    void TearDown() override
    {
        CalibrationSession::TearDown();
        // The origin is set through free functions and would outlast the fixture, so it is cleared
        // for the tests that follow. The session is torn down first, while the origin still holds.
        FPL_ltp_clear_origin();
    }
    // A fix through the plugin's guidance listener, as the receiver gives it.
    void Drive(const SGPSData& fix)
    {
        SNavDataMessage guidance;
        // The message itself lives only for this call, while the fix inside it is shared and may
        // be kept by whoever receives it.
        guidance.m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
        plugin.OnGuidanceData(&guidance);
    }
    // The count as the master reports it, also in its half-second reports.
    void Pulses(std::uint32_t count)
    {
        // Both steps are needed. The report delivers the count now, and the stored value keeps the
        // persona's next periodic report from putting the old count back.
        persona.SetValue(0, 22, 0xE213, count);
        Report(0, 22, 0xE213, count);
    }
};

TEST_F(GroundSpeedSession, DrivingTheDistanceGivesTheConstantAndSaveStoresAndSendsIt)
{
    RunMenu([&](KeltoCalibrationDialog* menu) {
        RunItem<CGroundSpeedCalibrationDialog>(
            menu, "Primary Speed Sensor Calibration",
            [&](CGroundSpeedCalibrationDialog* form) {
                EXPECT_DOUBLE_EQ(form->TargetDistance(), 100.0);
                QPushButton* start = Button(form, "startButton");
                // Start needs both a usable fix and a pulse report. Before either has come it must
                // be disabled.
                EXPECT_FALSE(start->isEnabled());
                Drive(Fix(0.0));
                Pulses(0);
                EXPECT_TRUE(Wait([&] { return start->isEnabled(); }));
                GuiHarness::Click(start);
                EXPECT_TRUE(WaitSet(0, 14, 0xF008, 1001));
                // Every set the display made is answered first: one whose
                // answer came late (a loaded machine) is sent again, and a
                // second "count from 0" would reset the master's count under
                // the pulses below.
                ASSERT_TRUE(Wait([&] { return plugin.Kelto().GetCheckListSize() == 0; }));
                // The first fix only sets the start.
                Drive(Fix(5.0));
                EXPECT_DOUBLE_EQ(form->DistanceTravelled(), 0.0);
                // The count crosses the bus: the form has it before the
                // next fix, or that fix finds no pulses after 50 m.
                Pulses(40);
                // The constant is the pulses scaled to 100 m. With a target of exactly 100 m it
                // equals the count, so 40 pulses show as 40.
                ASSERT_TRUE(Wait([&] { return form->NewConstant() == 40; }))
                    << Text(form, "instructionsBodyLabel").toStdString();
                Drive(Fix(55.0));
                Pulses(100);
                EXPECT_TRUE(Wait([&] { return form->NewConstant() == 100; }));
                // The target itself does not end the run; the next fix does.
                Drive(Fix(105.0));
                EXPECT_TRUE(form->IsCalibrating()) << Text(form, "instructionsBodyLabel").toStdString();
                persona.ClearRecords();
                Drive(Fix(105.5));
                EXPECT_FALSE(form->IsCalibrating());
                EXPECT_TRUE(WaitSet(0, 14, 0xF008, 1002));
                auto* stack = form->findChild<QStackedWidget*>("groundSpeedCalStack");
                EXPECT_EQ(stack->currentWidget()->objectName(), "saveNewConstantPage");
                // The file may have been saved earlier in the session, so the count is taken just
                // before the click and compared with one more.
                const int saves = savesOf("VRWorkingSets");
                GuiHarness::Click(Button(form, "saveButton"));
                EXPECT_EQ(CKeltoConfig().GetSpeedSensorSettings(1, 255).groundSpeedConstant, 100);
                // Written to its file at once, not at the next orderly exit.
                EXPECT_EQ(savesOf("VRWorkingSets"), saves + 1);
                EXPECT_TRUE(WaitSet(0, 20, 0xF00C, 100));
                EXPECT_NE(Text(form, "instructionsBodyLabel").indexOf("has been saved"), -1);
            },
            "CGroundSpeedCalibrationDialog");
    });
}

// The master counts the pulses of a sensor of a known constant while the
// fixes drive the distance at a steady speed, 10 fixes a second; the count
// reaches the form only in the master's half-second reports. The constant
// is a whole number of pulses per 100 m, so the calibration must give the
// sensor's constant to within one pulse. Each drive is slow enough that the
// count's age (up to 500 ms) and the last fix's overshoot come to less than
// one pulse; the benchmark shows the error at working speeds.
TEST_F(GroundSpeedSession, APulseSensorOfAKnownConstantIsCalibratedToWithinOnePulse)
{
    struct SCase
    {
        const char* name;
        double constant; // pulses per 100 m
        double speedKmh;
        bool imperial;
    };
    // In the first case the vehicle moves 1 m/s and the sensor gives 1.5 pulses per metre. A count
    // half a second old is up to 0.75 pulses short, and an overshoot of up to 0.1 m is worth 0.15
    // pulses.
    const SCase cases[] = {
        {"150 at 3.6 km/h", 150.0, 3.6, false},
        {"120 at 5 km/h", 120.0, 5.0, false},
        {"170 over 400 ft at 3 km/h", 170.0, 3.0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The units are set in every case, as the imperial one would otherwise carry over. They
        // decide whether the distance is 100 m or 400 ft.
        g_pPreferences->m_globalSettingsUnits.Set(c.imperial ? 1 : 0);
        PreferenceAccess::ApplyUnitsPreference(units.converter);
        persona.SetSpeedSensorConstant(c.constant);
        // At 3.6 km/h this is 0.01 m per step. Ten steps make one fix interval of 100 ms, in which
        // the vehicle moves 0.1 m.
        const double metresPerStep = c.speedKmh / 3.6 * 0.01; // one 10 ms step
        int fixes = 0;
        RunMenu([&](KeltoCalibrationDialog* menu) {
            RunItem<CGroundSpeedCalibrationDialog>(
                menu, "Primary Speed Sensor Calibration",
                [&](CGroundSpeedCalibrationDialog* form) {
                    double east = 0.0;
                    Drive(Fix(east, c.speedKmh));
                    QPushButton* start = Button(form, "startButton");
                    ASSERT_TRUE(Wait([&] { return start->isEnabled(); }));
                    GuiHarness::Click(start);
                    // The master must have begun counting before the vehicle moves, otherwise the
                    // first metres would count as distance without giving pulses.
                    ASSERT_TRUE(Wait([&] { return persona.IsCountingPulses(); }));
                    // Far enough past the distance for any sound run to end.
                    const int fixLimit = static_cast<int>(form->TargetDistance() / (metresPerStep * 10)) + 20;
                    for (; form->IsCalibrating() && fixes < fixLimit; ++fixes) {
                        Drive(Fix(east, c.speedKmh));
                        for (int step = 0; step < 10; ++step) {
                            // The sensor and the vehicle's position advance by the same amount in
                            // each step, so the pulses and the fixes describe one and the same
                            // drive.
                            persona.MoveSpeedSensor(metresPerStep);
                            east += metresPerStep;
                            Step();
                        }
                        // The form's clock is moved on by the time the ten steps represent. The
                        // ages it works out for the fixes then match a receiver giving ten a
                        // second.
                        nowMs += 100;
                        QCoreApplication::processEvents();
                    }
                    EXPECT_FALSE(form->IsCalibrating()) << Text(form, "instructionsBodyLabel").toStdString();
                    EXPECT_TRUE(WaitSet(0, 14, 0xF008, 1002));
                    EXPECT_FALSE(persona.IsCountingPulses());
                    EXPECT_NEAR(form->NewConstant(), c.constant, 1.0);
                    // Ended by the first fix beyond the distance.
                    EXPECT_GT(form->DistanceTravelled(), form->TargetDistance());
                    // The overshoot can't exceed the distance between two fixes, 0.1 m in the
                    // first case. The extra centimetre allows for rounding in the summed
                    // positions.
                    EXPECT_LT(form->DistanceTravelled(), form->TargetDistance() + metresPerStep * 10 + 0.01);
                    auto* stack = form->findChild<QStackedWidget*>("groundSpeedCalStack");
                    EXPECT_EQ(stack->currentWidget()->objectName(), "saveNewConstantPage");
                },
                "CGroundSpeedCalibrationDialog");
        });
        // The assertions inside the lambdas leave only the lambda. This confirms that the drive
        // itself took place.
        EXPECT_GT(fixes, 0);
    }
}

// The run's ends on the form itself, fed as the menu feeds it.
TEST_F(GroundSpeedSession, RunsEndOnPulsesMovementAndGps)
{
    struct SCase
    {
        const char* name;
        // The second argument is the very clock the form reads, so a case can age the last fix
        // without waiting in real time.
        std::function<void(CGroundSpeedCalibrationDialog&, qint64&)> drive;
        const char* expected; // in the instructions; null: still running
    };
    const SCase cases[] = {
        {"too many", [](CGroundSpeedCalibrationDialog& f, qint64&) {
             // The limit is tested from both sides on one run: 24999 pulses go on and 25000 end
             // it.
             CPulseValuesEvent pulses(10000, 24999);
             f.HandleEvent(&pulses);
             EXPECT_TRUE(f.IsCalibrating());
             CPulseValuesEvent more(10000, 25000);
             f.HandleEvent(&more);
         }, "Too many pulses received"},
        {"10 m without pulses", [](CGroundSpeedCalibrationDialog& f, qint64&) {
             // The first fix after the start sets the starting point, and the second is exactly 10
             // m away. That is still allowed without pulses, while the next case goes 1 cm further
             // and fails.
             f.OnPosition(Fix(0.0));
             f.OnPosition(Fix(10.0));
         }, nullptr},
        {"over 10 m without pulses", [](CGroundSpeedCalibrationDialog& f, qint64&) {
             f.OnPosition(Fix(0.0));
             f.OnPosition(Fix(10.01));
         }, "No pulses received"},
        {"99 at the end", [](CGroundSpeedCalibrationDialog& f, qint64&) {
             // One pulse fewer than the 100 accepted in the driving test above. The shortage is
             // judged only when the distance has been covered, here at 100.1 m.
             CPulseValuesEvent pulses(10000, 99);
             f.HandleEvent(&pulses);
             f.OnPosition(Fix(0.0));
             f.OnPosition(Fix(100.1));
         }, "Too few pulses received"},
        {"1.0 km/h moves", [](CGroundSpeedCalibrationDialog& f, qint64&) { f.OnPosition(Fix(0.0, 1.0)); }, nullptr},
        {"0.9 km/h", [](CGroundSpeedCalibrationDialog& f, qint64&) { f.OnPosition(Fix(0.0, 0.9)); },
         "GPS indicates the vehicle is not moving."},
        {"poor fix", [](CGroundSpeedCalibrationDialog& f, qint64&) {
             // Quality 2 stands against the helper's usual 3. The speed is left at 10 km/h so that
             // the message can only come from the quality.
             f.OnPosition(Fix(0.0, 10.0, 2));
             CPulseValuesEvent pulses(10000, 1);
             f.HandleEvent(&pulses);
         }, "No GPS or low quality GPS"},
        {"silent receiver", [](CGroundSpeedCalibrationDialog& f, qint64& now) {
             // No further fix arrives to trigger a check, so the form has to find the stale one by
             // itself while events are being processed.
             now += CGroundSpeedCalibrationDialog::kFixAgeLimitMs + 1;
             GuiHarness::ProcessUntil([&] { return !f.IsCalibrating(); }, ScaledTimeoutMs(3000));
         }, "No GPS or low quality GPS"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGroundSpeedCalibrationDialog form;
        // The clock must be in place before the first fix, so that the fix is stamped with the
        // same time that its age is later measured against.
        form.SetClock([this] { return nowMs; });
        form.SetSensor(1);
        // This fix and the idle pulse report below are what enable Start. As the fix precedes the
        // start, its position at -1 m does not count towards the distance.
        form.OnPosition(Fix(-1.0));
        CPulseValuesEvent idle(10000, 0);
        form.HandleEvent(&idle);
        ASSERT_TRUE(Button(&form, "startButton")->isEnabled());
        form.onStartClick();
        ASSERT_TRUE(form.IsCalibrating());
        c.drive(form, nowMs);
        const QString text = Text(&form, "instructionsBodyLabel");
        if (c.expected) {
            EXPECT_FALSE(form.IsCalibrating());
            EXPECT_NE(text.indexOf(c.expected), -1) << text.toStdString();
        } else {
            EXPECT_TRUE(form.IsCalibrating()) << text.toStdString();
        }
        // The cases that expect no message are still calibrating at this point, so the form is
        // closed through its own OK path before it is destroyed.
        form.onOKClick();
    }
}

TEST_F(GroundSpeedSession, ImperialUnitsDriveFourHundredFeet)
{
    g_pPreferences->m_globalSettingsUnits.Set(1);
    PreferenceAccess::ApplyUnitsPreference(units.converter);
    CGroundSpeedCalibrationDialog form;
    // 400 ft at 0.3048 m each are 121.92 m.
    EXPECT_NEAR(form.TargetDistance(), 121.92, 1e-3);
    EXPECT_NE(Text(&form, "instructionsBodyLabel").indexOf("400 feet"), -1);
    // The constant stays per 100 m although the drive is longer. 122 pulses over 121.92 m give
    // 100.07, shown as 100, and 121 give 99.25, shown as 99.
    form.UpdatePulseCount(122);
    EXPECT_EQ(form.NewConstant(), 100);
    form.UpdatePulseCount(121);
    EXPECT_EQ(form.NewConstant(), 99);
}

// ---- Liquid flow -------------------------------------------------------------

class LiquidSession : public CalibrationSession
{
protected:
    void SetUp() override
    {
        CalibrationSession::SetUp();
        addMaterial("Solution", 1);
        AddSet(10);
        // The channel is marked complete because an incomplete one has no calibrations to open in
        // the menu.
        addChannel(set, 0)->setBool("config_complete", true);
        Begin();
    }
    void RunFlow(const std::function<void(CLiquidFlowCalibrationDialog*)>& steps)
    {
        RunMenu([&](KeltoCalibrationDialog* menu) {
            RunItem<CLiquidFlowCalibrationDialog>(menu, "Liquid Flow Calibration", steps,
                                                  "CLiquidFlowCalibrationDialog");
        });
    }
    QString Page(QWidget* form)
    {
        return form->findChild<QStackedWidget*>("liquidFlowCalStack")->currentWidget()->objectName();
    }
};

TEST_F(LiquidSession, CatchTestSendsTheSettingsAmountAndTheSavedKFactor)
{
    RunFlow([&](CLiquidFlowCalibrationDialog* form) {
        // The flow form asks for a screen mode of its own, 4, in place of the 2 the menu holds.
        EXPECT_TRUE(Wait([&] { return LastScreenMode() == 4; }));
        Enter(form->findChild<CNumberEdit*>("targetGroundSpeedEdit"), 12.8);
        Enter(form->findChild<CNumberEdit*>("targetFlowRateEdit"), 12.0);
        // The speed goes out in mm/s in the low sixteen bits: 12.8 km/h is 3555.6 mm/s, sent as
        // 3555, which is 0x0DE3.
        EXPECT_TRUE(WaitSet(2, 1, 0xE217, 0xFFFF0DE3));
        // 200000 fits 12 litres a minute expressed in cubic millimetres a second: 12,000,000
        // divided by 60.
        EXPECT_TRUE(WaitSet(2, 1, 0xE216, 200000));

        // A status 0 or 22 within the first second changes nothing; after
        // it, before any running status, the test fails.
        GuiHarness::Click(Button(form, "startButton"));
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1001));
        nowMs += 500;
        Report(2, 1, 0xE20E, 0);
        Report(2, 1, 0xE20E, 22);
        EXPECT_TRUE(form->IsTesting());
        // Together with the 500 ms above this makes 1100 ms since the start. The same status 22
        // that was ignored before now ends the test as failed.
        nowMs += 600;
        Report(2, 1, 0xE20E, 22);
        EXPECT_TRUE(Wait([&] { return !form->IsTesting(); }));
        EXPECT_EQ(Text(form, "instructionsBodyLabel"), "Calibration failed");

        GuiHarness::Click(Button(form, "restartButton"));
        EXPECT_EQ(Page(form), "settingsPage");
        GuiHarness::Click(Button(form, "startButton"));
        // Status 21 marks the run as running. Only after it does 22 mean a finished catch test,
        // leading to the amount page rather than to the failure text.
        Report(2, 1, 0xE20E, 21);
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        Report(2, 1, 0xE20E, 22);
        EXPECT_TRUE(Wait([&] { return Page(form) == "enterAmountPage"; }));

        persona.ClearRecords();
        // The master answers the amount with the K-factor it computed.
        persona.SetValue(2, 1, 0xE21A, 123456);
        Enter(form->findChild<CNumberEdit*>("amountDispensedEdit"), 2.5);
        GuiHarness::Click(Button(form, "continueButton"));
        // The amount is sent in thousandths, so 2.5 becomes 2500.
        EXPECT_TRUE(WaitSet(2, 1, 0xE21C, 2500));
        // Save waits for the K-factor the amount gives.
        QPushButton* save = Button(form, "saveButton");
        EXPECT_FALSE(save->isEnabled());
        EXPECT_TRUE(Wait([&] { return save->isEnabled(); })) << form->NewKFactor();
        const int saves = savesOf("VRWorkingSets");
        GuiHarness::Click(save);
        EXPECT_EQ(savesOf("VRWorkingSets"), saves + 1);
        // The master receives the K-factor in thousandths, just as it reported it, while the
        // settings keep it as 123.456. Both must come from the one saved value.
        EXPECT_TRUE(WaitSet(2, 1, 0xE207, 123456));
        EXPECT_NEAR(CKeltoConfig().GetChannelNode(0)->getDouble("k_factor", 0.0), 123.456, 1e-3);
    });
}

TEST_F(LiquidSession, AReportedKFactorOfZeroIsNeverSaved)
{
    RunFlow([&](CLiquidFlowCalibrationDialog* form) {
        GuiHarness::Click(Button(form, "startButton"));
        Report(2, 1, 0xE20E, 21);
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        Report(2, 1, 0xE20E, 22);
        EXPECT_TRUE(Wait([&] { return Page(form) == "enterAmountPage"; }));
        // The default of -1 lets a channel without a stored factor be told from one storing 0. The
        // comparison after the save attempt uses the same default.
        const double before = CKeltoConfig().GetChannelNode(0)->getDouble("k_factor", -1.0);
        persona.ClearRecords();
        persona.SetValue(2, 1, 0xE21A, 0);
        GuiHarness::Click(Button(form, "continueButton"));
        // The master's answer, 0, has come.
        EXPECT_TRUE(Wait([&] { return persona.CountOf(2, 2, 1, 0xE21A) > 0; }));
        // The answer has been seen on the bus but may not have reached the form. The steps and the
        // event processing carry it through before the button is judged.
        for (int i = 0; i < 10; ++i)
            Step();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Button(form, "saveButton")->isEnabled());
        // The slot is called directly, past the disabled button, to show that saving itself
        // refuses a zero and does not rely on the button alone.
        form->onSaveClick();
        EXPECT_DOUBLE_EQ(CKeltoConfig().GetChannelNode(0)->getDouble("k_factor", -1.0), before);
        for (int i = 0; i < 10; ++i)
            Step();
        EXPECT_TRUE(persona.SetsOf(2, 1, 0xE207).empty());
    });
}

// ---- Liquid pressure ---------------------------------------------------------

class PressureSession : public CalibrationSession
{
protected:
    void SetUp() override
    {
        CalibrationSession::SetUp();
        addMaterial("Solution", 1);
        AddSet(10);
        addChannel(set, 0);
        CKeltoConfig config;
        // Sensors 1 and 2 get a range of 1 and count as installed, 3 and 4 get 253 and are shown
        // as disabled. This is stored before Begin, so the session starts with it.
        for (int i = 0; i < 4; ++i) {
            SLiquidPressureSensorSettings sensor = config.GetLiquidPressureSensorSettings(i);
            sensor.range = i < 2 ? 1 : 253;
            config.SetLiquidPressureSensorSettings(i, sensor);
        }
        Begin();
    }
};

TEST_F(PressureSession, ReadingsZeroAndCalibrationReachTheMaster)
{
    // Sensor 1 reports, sensor 2 is installed but silent, 3 and 4 are not.
    Report(13, 1, 0xE705, 0);
    // The reading is signed and in thousandths, so -2500 is -2.5. It is cast because the bus value
    // is an unsigned word holding the two's complement.
    Report(13, 1, 0xE802, static_cast<std::uint32_t>(-2500));
    CLiquidPressureSensorsCalibrationDialog form;
    form.Refresh();
    // The expected text is the formatted magnitude with a minus put in front. The next check for
    // "-2.5" makes sure the sign and the digits do not depend on that formatting alone.
    EXPECT_EQ(Text(&form, "labelCurrentPressure1"), units.converter.FormatPressure(2.5, 1).prepend("-"));
    EXPECT_NE(Text(&form, "labelCurrentPressure1").indexOf("-2.5"), -1);
    EXPECT_EQ(Text(&form, "labelCurrentPressure2"), "Inactive");
    EXPECT_EQ(Text(&form, "labelCurrentPressure3"), "Disabled");
    EXPECT_EQ(Text(&form, "labelCurrentPressure4"), "Disabled");
    // A child widget reports itself visible only when its window is shown, so the visibility
    // checks below need this call.
    form.show();
    EXPECT_TRUE(Button(&form, "buttonZeroPressure1")->isVisible());
    EXPECT_FALSE(Button(&form, "buttonZeroPressure2")->isVisible());
    EXPECT_TRUE(Button(&form, "parametersButton")->isEnabled());

    persona.ClearRecords();
    GuiHarness::Click(Button(&form, "buttonZeroPressure1"));
    // Zeroing sends 0 to the same value the sensor's reading came in on.
    EXPECT_TRUE(WaitSet(13, 1, 0xE802, 0));

    GuiHarness::Click(Button(&form, "parametersButton"));
    auto* field = form.findChild<CNumberEdit*>("editCalibration1");
    EXPECT_TRUE(field->isVisible());
    // The reported value is the field's value, not only its text.
    Report(13, 1, 0xE229, 250);
    // The form is not run by the menu here, so the test refreshes it by hand after the report.
    form.Refresh();
    // The calibration also travels in thousandths: 250 is read as 0.25, and the 0.5 entered next
    // goes out as 500.
    EXPECT_DOUBLE_EQ(field->GetValue(), 0.25);
    Enter(field, 0.5);
    EXPECT_TRUE(WaitSet(13, 1, 0xE229, 500));
    form.onOKClick();
}

} // namespace
