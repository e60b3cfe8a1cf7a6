// The seed-disk fill and the spreader constant calibration as the operator
// runs them against the working-set master persona on the CAN hub: the fill
// from a channel's run-screen page, the spreader form from the plugin's
// Calibrate menu. The master's reports come back as the manager's events
// through the plugin; the forms' time-outs run on a clock the test sets.
#include "KeltoBoxAnswerer.h"
#include "KeltoBoxRecorder.h"
#include "KeltoCalibrationSession.h"

#include "TempRoot.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoControlPanel.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"

#include <QStackedWidget>

namespace {

using namespace keltocalibration;

// The channel on/off word the display sends (DDI 0xE21F).
constexpr std::uint32_t kChannelOnWord = 0xFF010001u;
// Differs from the on word in bit 16 alone.
constexpr std::uint32_t kChannelOffWord = 0xFF000001u;

// The base of both groups of tests. They compare what the persona recorded with what a form shows,
// so the helpers end by letting the bus settle and clearing the records: whatever is recorded
// afterwards was caused by the step under test.
class FillSpreaderSession : public CalibrationSession
{
protected:
    // The material is an index into the materials added so far. The eight rows also give the row
    // range in the combined fill's label.
    ConfigItem* AddRowChannel(int material)
    {
        ConfigItem* channel = addChannel(set, material);
        channel->setBool("config_complete", true);
        channel->setInt("number_of_rows", 8);
        return channel;
    }
    void BeginSession()
    {
        Begin();
        // The plugin puts the channels' stored on/off states to the master
        // once it hears of the connection.
        ASSERT_TRUE(Wait([&] { return plugin.EventCount(eKeltoCommsState) > 0; }));
        // The start-up sets have to arrive before the records are cleared, or they would turn up
        // later among the sets that a test expects from its form.
        Settle();
        persona.ClearRecords();
    }
    // Lets what was sent reach the persona.
    void Settle()
    {
        // Bus steps come first and Qt's events after them, so that events posted during the steps
        // are handled too.
        for (int i = 0; i < 10; ++i)
            Step();
        QCoreApplication::processEvents();
    }
    // The channel switched on or off on the manager and the master alike.
    void SwitchChannel(int channel, bool on)
    {
        // The manager counts channels from 0 and the master's sub-elements from 1, so channel 0 is
        // awaited at sub-element 1. Waiting for the set keeps the manager and the persona agreed
        // before the form opens.
        plugin.Kelto().SetChannelOn(channel, on);
        EXPECT_TRUE(WaitSet(2, channel + 1, 0xE21F, on ? kChannelOnWord : kChannelOffWord));
        Settle();
        persona.ClearRecords();
    }
    void SwitchOff(int channel) { SwitchChannel(channel, false); }
    // A channel status from the master, once the display's sets are echoed
    // (a report that crossed an unconfirmed set would be taken for its
    // echo), then shown by the form.
    void Status(int sub, std::uint32_t status)
    {
        EXPECT_TRUE(Wait([&] { return plugin.Kelto().GetCheckListSize() == 0; }));
        // The same DDI carries both directions: requests such as 1003 go out on it, and status
        // values such as 21 come back.
        Report(2, sub, 0xE20E, status);
    }

    LoggedTempRoot log{12};
};

// ---- Fill disk ---------------------------------------------------------------

class FillSession : public FillSpreaderSession
{
protected:
    // Channels 1 and 2 both sow the one seed, 8 rows each.
    void SetUp() override
    {
        FillSpreaderSession::SetUp();
        addMaterial("Tallgrain", 0);
        // The channels hang under the set, so it has to exist before they are added. Both then
        // name material 0, which makes them candidates for a combined fill.
        AddSet(8);
        AddRowChannel(0);
        AddRowChannel(0);
    }
    // Tests call this before the session begins, so that the option is in the tree when the plugin
    // starts.
    void UseVirtualChannels(bool on) { set->getItem("channels", true)->setBool("use_virtual_channels", on); }
    // Touches the channel's disc fill on its run-screen page; inForm gets
    // the fill form while it is up.
    void RunFill(int channel, const std::function<void(CFillDiskDialog*)>& inForm)
    {
        CKeltoControlPanel* panel = plugin.GetControlPanel();
        ASSERT_NE(panel, nullptr);
        // The page may not exist yet when the session has just begun, so the helper waits for it.
        ASSERT_TRUE(Wait([&] { return panel->GetChannelPanel(channel) != nullptr; }));
        CChannelControlPanel* page = panel->GetChannelPanel(channel);
        ASSERT_TRUE(page->GetDiscFillButton()->isVisibleTo(page));
        bool seen = false;
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                // Proves that the form came up at all; without it, a click that opened nothing
                // would pass unnoticed.
                seen = true;
                auto* form = qobject_cast<CFillDiskDialog*>(widget);
                ASSERT_NE(form, nullptr);
                // The test's clock replaces the form's own before any step runs, so the time-out
                // counts from nowMs.
                form->SetClock([this] { return nowMs; });
                inForm(form);
                // The click below returns only when the modal form has closed, so the helper
                // closes it with OK. It skips this when inForm has closed the form itself, as
                // Escape does. A fill still running keeps OK disabled, so inForm has to end it
                // first.
                if (form->isVisible() && Button(form, "okButton")->isEnabled())
                    GuiHarness::Click(Button(form, "okButton"));
            },
            "CFillDiskDialog");
        page->GetDiscFillButton()->click();
        EXPECT_TRUE(seen);
        // The manager refers to the form only while it is open.
        EXPECT_EQ(plugin.Kelto().GetFillDiskDialog(), nullptr);
    }
    void SetWorkState(int state)
    {
        plugin.Kelto().SetSwitchStatus(0, 1);
        Report(0, 201, 141, static_cast<std::uint32_t>(state));
        ASSERT_EQ(plugin.Kelto().GetWorkState(), state);
    }
    void Start(CFillDiskDialog* form)
    {
        GuiHarness::Click(Button(form, "startStopButton"));
        EXPECT_EQ(form->State(), CFillDiskDialog::eStateFilling);
    }
};

TEST_F(FillSession, TheWorkStateDecidesWhetherTheFillStarts)
{
    BeginSession();
    const struct
    {
        int workState;
        // States 0 and 2 let the fill start; state 1 is refused with a message to raise the
        // implement.
        bool starts;
    } cases[] = {{0, true}, {2, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workState);
        SetWorkState(c.workState);
        // Without this, the start request of an earlier pass would count for this one.
        persona.ClearRecords();
        // Answers the refusal box and keeps its text. The box is modal, so the start click would
        // not return without an answer.
        CKeltoBoxAnswerer boxes;
        RunFill(0, [&](CFillDiskDialog* form) {
            GuiHarness::Click(Button(form, "startStopButton"));
            Settle();
            // 1003 is the request that starts a fill, and 1000 the one that ends it.
            EXPECT_EQ(Contains(persona.SetsOf(2, 1, 0xE20E), 1003), c.starts);
            EXPECT_EQ(form->State(), c.starts ? CFillDiskDialog::eStateFilling : CFillDiskDialog::eStateReady);
            // A started fill is stopped again so that OK is enabled and RunFill can close the
            // form.
            if (c.starts)
                GuiHarness::Click(Button(form, "startStopButton"));
        });
        EXPECT_EQ(boxes.m_texts, c.starts ? std::vector<QString>{}
                                          : std::vector<QString>{"Please raise the implement first."});
    }
}

TEST_F(FillSession, AFillRunsToCompletionAndPutsTheChannelsBack)
{
    BeginSession();
    SwitchOff(0); // channel 1 off at set-up, channel 2 on
    SwitchChannel(1, true);
    RunFill(0, [&](CFillDiskDialog* form) {
        EXPECT_EQ(form->windowTitle(), "Fill Disk");
        // Both channels share a material, but virtual channels are not in use, so the fill covers
        // this channel alone.
        EXPECT_FALSE(form->findChild<QLabel*>("channelCombinedLabel")->isVisibleTo(form));
        EXPECT_EQ(Text(form, "statusLabel"), "Ready");
        Start(form);
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1003));
        ASSERT_FALSE(persona.SetsOf(2, 1, 0xE21F).empty());
        // The channel was switched off above, so the form has to turn it on for the fill. The last
        // set is the one that stands.
        EXPECT_EQ(persona.SetsOf(2, 1, 0xE21F).back(), kChannelOnWord);
        EXPECT_EQ(Text(form, "statusLabel"), "Sending request");
        EXPECT_EQ(Button(form, "startStopButton")->text(), "Stop");
        // OK waits for the fill to end.
        QPushButton* ok = Button(form, "okButton");
        EXPECT_FALSE(ok->isEnabled());
        // Calls the slot directly, past the disabled button: the slot itself must refuse to close
        // during a fill.
        form->onOKClick();
        EXPECT_TRUE(form->isVisible());

        // "Starting" before the master ran: the request goes again.
        Status(1, 0);
        EXPECT_TRUE(Wait([&] { return Text(form, "statusLabel") == "Starting"; }));
        // Status 0 means only that the master has not begun, so the form repeats 1003. Two or more
        // are accepted because the number of repeats depends on timing.
        EXPECT_TRUE(Wait([&] {
            const auto sets = persona.SetsOf(2, 1, 0xE20E);
            return std::count(sets.begin(), sets.end(), 1003u) >= 2;
        }));
        // Another channel's status changes nothing.
        Status(2, 22);
        // 22 would complete the fill if it came from sub-element 1. From sub-element 2 it must be
        // passed over.
        EXPECT_EQ(form->State(), CFillDiskDialog::eStateFilling);
        // This report matters for what follows: the form remembers that the master ran, and so
        // reads the next 0 as the end instead of another wait to start.
        Status(1, 21);
        EXPECT_TRUE(Wait([&] { return Text(form, "statusLabel") == "Running"; }));
        // "Starting" after a running report is the completion.
        Status(1, 0);
        EXPECT_TRUE(Wait([&] { return form->State() == CFillDiskDialog::eStateReady; }));
        EXPECT_EQ(Text(form, "statusLabel"), "Complete");
        // On completion the form sends the stop itself and puts channel 1 back to off, the state
        // it had when the form opened.
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1000));
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOffWord));
        EXPECT_FALSE(plugin.Kelto().IsChannelOn(0));
        EXPECT_TRUE(plugin.Kelto().IsChannelOn(1));
        // Channel 2 was on at set-up and is left on.
        EXPECT_FALSE(Contains(persona.SetsOf(2, 2, 0xE21F), kChannelOffWord));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(Button(form, "startStopButton")->text(), "Start");
    });
}

TEST_F(FillSession, TimeOutAlarmAndStopEachEndTheFill)
{
    BeginSession();
    const struct
    {
        const char* name;
        std::function<void(CFillDiskDialog*)> end;
        const char* status;
    } cases[] = {
        {"time-out",
         [this](CFillDiskDialog* form) {
             // One second short of the limit the fill must go on. The events run for three check
             // intervals, so the time-out check has had its chance to fire wrongly. The last
             // second then takes the clock to the limit, and the wait in the loop below sees the
             // fill end.
             nowMs += CFillDiskDialog::kFillTimeoutMs - 1000;
             GuiHarness::ProcessEvents(3 * CFillDiskDialog::kTimeoutCheckMs);
             EXPECT_EQ(form->State(), CFillDiskDialog::eStateFilling);
             nowMs += 1000;
         },
         "Timed out"},
        {"alarm", [this](CFillDiskDialog*) { Report(2, 1, 0xE20F, 1u << 20); },
         "Channel control failure"},
        {"stop", [](CFillDiskDialog* form) { GuiHarness::Click(Button(form, "startStopButton")); },
         "Ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Off before each case, so that the off word afterwards shows the channel being put back.
        SwitchOff(0);
        RunFill(0, [&](CFillDiskDialog* form) {
            Start(form);
            EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1003));
            c.end(form);
            EXPECT_TRUE(Wait([&] { return form->State() == CFillDiskDialog::eStateReady; }));
            // The status names the cause, while the clean-up below is the same for all three
            // endings.
            EXPECT_EQ(Text(form, "statusLabel"), c.status);
            EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1000));
            EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOffWord));
        });
    }
}

TEST_F(FillSession, TheFormWaitsForTheMasterSwitchToGoOff)
{
    BeginSession();
    // 0x0101 reports the switch on and 0x0001 reports it off; bit 8 is the difference.
    Report(0, 29, 0xF010, 0x0101);
    ASSERT_TRUE(Wait([&] { return plugin.Kelto().IsMasterSwitchOn(); }));
    bool asked = false;
    // Two handlers wait at once, told apart by class name: this one for the notice, and RunFill's
    // for the form that follows.
    GuiHarness::WhenModal(
        [&](QWidget* box) {
            asked = true;
            EXPECT_EQ(box->objectName(), "CMasterSwitchDialog");
            // Off: the notice goes without a touch and the form opens.
            Report(0, 29, 0xF010, 0x0001);
            EXPECT_TRUE(Wait([&] { return !box->isVisible(); }));
        },
        "CMessageBox");
    RunFill(0, [&](CFillDiskDialog* form) {
        // The flag is already set when the form opens, which proves that the notice came first.
        EXPECT_TRUE(asked);
        EXPECT_EQ(Text(form, "descriptionLabel"), CKeltoConfig().GetChannelTitle(0));
    });
}

TEST_F(FillSession, SharedMaterialFillsBothChannelsAtSubElementZeroAndStopsThere)
{
    // The option has to be stored before the session begins. It is what turns two channels with
    // one material into a combined fill.
    UseVirtualChannels(true);
    BeginSession();
    SwitchOff(0);
    SwitchOff(1);
    RunFill(1, [&](CFillDiskDialog* form) {
        // The form was opened from channel 2's page and still covers both channels.
        EXPECT_TRUE(form->IsCombined());
        QLabel* combined = form->findChild<QLabel*>("channelCombinedLabel");
        EXPECT_TRUE(combined->isVisibleTo(form));
        // Two channels of eight rows each make rows 1 to 16.
        EXPECT_EQ(combined->text(), "Fill Disks for Channels 1 & 2<br>[Rows 1..16]");
        Start(form);
        // Sub-element 0 addresses both channels with one request, so channel 2's own sub-element
        // gets none. The on and off words still go to each channel separately.
        EXPECT_TRUE(WaitSet(2, 0, 0xE20E, 1003));
        EXPECT_TRUE(persona.SetsOf(2, 2, 0xE20E).empty());
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOnWord));
        EXPECT_TRUE(WaitSet(2, 2, 0xE21F, kChannelOnWord));
        // Escape ends the form during the fill: the stop goes where the
        // request went, and both channels go off again.
        GuiHarness::Key(form, Qt::Key_Escape);
        EXPECT_TRUE(WaitSet(2, 0, 0xE20E, 1000));
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOffWord));
        EXPECT_TRUE(WaitSet(2, 2, 0xE21F, kChannelOffWord));
    });
    // The manager's own state has to follow the words sent to the master.
    EXPECT_FALSE(plugin.Kelto().IsChannelOn(0));
    EXPECT_FALSE(plugin.Kelto().IsChannelOn(1));
}

// ---- Spreader constant ---------------------------------------------------------

class SpreaderSession : public FillSpreaderSession
{
protected:
    void SetUp() override
    {
        FillSpreaderSession::SetUp();
        material = addMaterial("Granulite", 3);
        material->setDouble("density", 0.8);
        AddSet(8);
        AddRowChannel(0);
    }
    // The master's constant, once the configuration has set its own.
    void BeginWithConstant(std::uint32_t thousandths)
    {
        BeginSession();
        // Stored as thousandths, so 45678 is a constant of 45.678. Set any earlier, it would be
        // overwritten by the value that the configuration sends.
        persona.SetValue(1, 1, 0xE102, thousandths);
    }
    void RunSpreader(const std::function<void(CSpreaderConstantCalibrationDialog*)>& steps)
    {
        // The calibration menu and the form are both modal, so the steps run inside two nested
        // handlers.
        RunMenu([&](KeltoCalibrationDialog* menu) {
            RunItem<CSpreaderConstantCalibrationDialog>(menu, "Spreader Constant Calibration", steps,
                                                        "CSpreaderConstantCalibrationDialog");
        });
    }
    QString Page(QWidget* form)
    {
        return form->findChild<QStackedWidget*>("spreaderCalStack")->currentWidget()->objectName();
    }
    CNumberEdit* Field(QWidget* form, const char* name) { return form->findChild<CNumberEdit*>(name); }
    // A run started and completed by the master.
    void RunToCatch(CSpreaderConstantCalibrationDialog* form)
    {
        GuiHarness::Click(Button(form, "startButton"));
        Status(1, 21);
        // The form has to see the run before the completion report is sent. Status 21 is running
        // and 22 is done, and 22 brings up the page for the caught amount.
        EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
        Status(1, 22);
        EXPECT_TRUE(Wait([&] { return Page(form) == "enterAmountPage"; }));
    }
    bool LogHas(const char* text) { return log.logText().find(text) != std::string::npos; }

    ConfigItem* material = nullptr;
};

TEST_F(SpreaderSession, StartSendsDensitySpeedAndRevolutionsAndKeepsTheSettings)
{
    BeginWithConstant(45678);
    // Starts from off, so that both the switching on at Start and the return to off after a cancel
    // can be seen.
    SwitchOff(0);
    RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
        EXPECT_EQ(form->windowTitle(), "Spreader Constant Calibration");
        // No settings are stored yet, so 20 rpm and 5 revolutions are the form's defaults, while
        // the density comes from the material.
        EXPECT_EQ(Field(form, "targetRPMEdit")->GetValue(), 20.0);
        EXPECT_EQ(Field(form, "numRevsEdit")->GetInt(), 5);
        EXPECT_NEAR(Field(form, "densityEdit")->GetValue(), 0.8, 1e-6);
        EXPECT_TRUE(Wait([&] { return Text(form, "oldSpreaderConstantValue") == "45.68 pul/L"; }));

        GuiHarness::Click(Button(form, "startButton"));
        // The revolutions sit in the upper 16 bits and request 1002 in the lower: 5 x 65536 + 1002
        // = 0x000503EA.
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 0x000503EA));
        // Density goes out in millionths, so 0.8 becomes 800000. The meter speed on the next line
        // goes in hundredths of an rpm, so 20 becomes 2000. Comparing whole lists also shows that
        // each was sent once.
        EXPECT_EQ(persona.SetsOf(1, 1, 121), std::vector<std::uint32_t>{800000});
        EXPECT_EQ(persona.SetsOf(2, 1, 0xE215), std::vector<std::uint32_t>{2000});
        ASSERT_FALSE(persona.SetsOf(2, 1, 0xE21F).empty());
        EXPECT_EQ(persona.SetsOf(2, 1, 0xE21F).back(), kChannelOnWord);
        EXPECT_TRUE(Button(form, "stopButton")->isVisible());
        EXPECT_FALSE(Button(form, "startButton")->isVisible());
        // The settings are stored under the channel's node as soon as the run starts, not when the
        // form closes.
        ConfigItem* saved = CKeltoConfig().GetChannelNode(0)->getItem("spreader_cal_settings", false);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->getInt("num_revs", 0), 5);
        EXPECT_DOUBLE_EQ(saved->getDouble("target_meter_rpm", 0.0), 20.0);

        // Cancel Cal stops every channel, warns, and puts channel 1 back off.
        keltoboxes::CBoxRecorder boxes;
        // Clears away the sets of Start, so that the stops and the off word below can only come
        // from the cancel.
        persona.ClearRecords();
        GuiHarness::Click(Button(form, "stopButton"));
        EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
        EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOffWord));
        EXPECT_EQ(Text(form, "instructionsBodyLabel"), "The calibration has been cancelled");
        EXPECT_TRUE(boxes.WaitUntil([&] { return !boxes.m_shown.empty(); }));
        EXPECT_EQ(boxes.m_shown.front().heading, "The calibration has been cancelled");
        EXPECT_TRUE(Button(form, "restartButton")->isVisible());

        // Other settings come back the next time.
        GuiHarness::Click(Button(form, "restartButton"));
        Enter(Field(form, "numRevsEdit"), 12);
        Enter(Field(form, "targetRPMEdit"), 32.5);
        GuiHarness::Click(Button(form, "startButton"));
        // Twelve revolutions go in the upper half this time, and 32.5 rpm goes out as 3250.
        EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 12u * 65536u + 1002u));
        EXPECT_TRUE(WaitSet(2, 1, 0xE215, 3250));
    });
    EXPECT_TRUE(LogHas("Spreader Cal: Started"));
    EXPECT_TRUE(LogHas("Spreader Cal: Cancel button clicked"));
    EXPECT_TRUE(LogHas("Spreader Cal: OK button clicked"));
    // A newly opened form shows the changed values, so they came from the stored settings and not
    // from the closed form.
    RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
        EXPECT_EQ(Field(form, "numRevsEdit")->GetInt(), 12);
        EXPECT_DOUBLE_EQ(Field(form, "targetRPMEdit")->GetValue(), 32.5);
    });
}

TEST_F(SpreaderSession, TheCatchGoesInGramsAndSaveStoresAndSendsTheNewConstant)
{
    BeginSession();
    RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
        RunToCatch(form);
        QPushButton* next = Button(form, "continueButton");
        // Continue needs an amount above zero: an empty field and an entered 0 both leave it
        // disabled.
        EXPECT_FALSE(next->isEnabled());
        Enter(Field(form, "amountDispensedEdit"), 0.0);
        EXPECT_FALSE(next->isEnabled());
        Enter(Field(form, "amountDispensedEdit"), 1.25);
        EXPECT_TRUE(next->isEnabled());
        persona.ClearRecords();
        GuiHarness::Click(next);
        // The amount is entered in kilograms and sent in grams: 1.25 becomes 1250.
        EXPECT_TRUE(WaitSet(2, 1, 0xE21B, 1250));
        EXPECT_TRUE(Wait([&] { return persona.CountOf(2, 2, 1, 0xE21A) > 0; }));
        EXPECT_EQ(Page(form), "saveNewConstantPage");

        // The master's new constant, finer than its wire carries, with the
        // pulse count of the run (delivered without a bus step, so no
        // report of the master comes between it and Save).
        QCoreApplication::postEvent(&plugin, new CChannelDetailsEvent(0, 22, 0.0, 0.0, 0.0, 4321, 0.0, 12.3456,
                                                                       0.0, 0.0));
        // Delivers the posted event at once. Stepping the bus instead could bring in a report from
        // the persona that replaces the constant.
        QCoreApplication::sendPostedEvents();
        // The form keeps the constant at full precision and rounds only for display, to 12.35.
        EXPECT_EQ(form->NewSpreaderConstant(), 12.3456);
        EXPECT_EQ(Text(form, "newSpreaderConstantValue"), "12.35 pul/L");
        EXPECT_EQ(Text(form, "pulseCountValue"), "4321 pul");
        const int saves = savesOf("VRMaterials");
        persona.ClearRecords();
        GuiHarness::Click(Button(form, "saveButton"));
        // The wire carries whole thousandths, and the rest is cut off, not rounded: 12.3456
        // becomes 12345. The material keeps the finer value, which is checked next.
        EXPECT_TRUE(WaitSet(1, 1, 0xE102, 12345));
        EXPECT_NEAR(material->getDouble("spreader_constant", 0.0), 12.3456, 1e-6);
        EXPECT_TRUE(CKeltoConfig().GetChannelNode(0)->getBool("spreader_constant_calibrated", false));
        // One Save writes the materials once.
        EXPECT_EQ(savesOf("VRMaterials"), saves + 1);
        // Save disables itself after use, so the same result cannot be stored twice.
        EXPECT_FALSE(Button(form, "saveButton")->isEnabled());
        // Restart goes back to the settings; Save waits for another catch.
        GuiHarness::Click(Button(form, "restartButton"));
        EXPECT_EQ(Page(form), "settingsPage");
        EXPECT_FALSE(Button(form, "saveButton")->isEnabled());
    });
    EXPECT_TRUE(LogHas("Spreader Cal: Completed"));
}

TEST_F(SpreaderSession, ConstantsShowInTheDisplayUnitsAndAZeroConstantGetsTheStartingValue)
{
    BeginSession();
    const struct
    {
        int unitsSystem;
        // 10 pulses a litre times 28.317 litres a cubic foot is 283.17.
        const char* shown;
    } cases[] = {{0, "10.00 pul/L"}, {1, "283.17 pul/ft³"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitsSystem);
        // Set before the form opens, as each pass opens a new form to show the constant in that
        // system.
        g_pPreferences->m_globalSettingsUnits.Set(c.unitsSystem);
        persona.SetValue(1, 1, 0xE102, 10000);
        RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
            EXPECT_TRUE(Wait([&] { return Text(form, "oldSpreaderConstantValue") == c.shown; }))
                << Text(form, "oldSpreaderConstantValue").toStdString();
        });
    }
    g_pPreferences->m_globalSettingsUnits.Set(0);
    // A master with no constant reports 0. Merely opening the form then sends 100000 thousandths,
    // a starting constant of 100, with no button touched.
    persona.SetValue(1, 1, 0xE102, 0);
    persona.ClearRecords();
    RunSpreader([&](CSpreaderConstantCalibrationDialog*) { EXPECT_TRUE(WaitSet(1, 1, 0xE102, 100000)); });
}

TEST_F(SpreaderSession, EveryWayOutStopsEveryChannelAndPutsTheChannelBack)
{
    BeginSession();
    // OK without a run.
    RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
        // Nothing was started in this pass, so any stop recorded now comes from OK itself.
        persona.ClearRecords();
        GuiHarness::Click(Button(form, "okButton"));
        EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
    });
    // Leaving without a run must not disturb the material's density. The tolerance allows for its
    // way through the edit field.
    EXPECT_NEAR(material->getDouble("density", 0.0), 0.8, 1e-6);
    // Escape and OK during a run.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "OK");
        SwitchOff(0);
        RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
            GuiHarness::Click(Button(form, "startButton"));
            Status(1, 21);
            EXPECT_TRUE(Wait([&] { return form->IsRunning(); }));
            // Cleared while the calibration runs, so that the stops and the off word can only come
            // from the way out.
            persona.ClearRecords();
            if (escape)
                GuiHarness::Key(form, Qt::Key_Escape);
            else
                GuiHarness::Click(Button(form, "okButton"));
            EXPECT_TRUE(Wait([&] { return AllChannelsStopped(); }));
            EXPECT_TRUE(WaitSet(2, 1, 0xE21F, kChannelOffWord));
        });
        // The manager agrees with the word sent, so the next pass again starts from a channel that
        // is off.
        EXPECT_FALSE(plugin.Kelto().IsChannelOn(0));
    }
}

TEST_F(SpreaderSession, FillMeterRunsTheFillFormForTheChannel)
{
    BeginSession();
    SwitchOff(0);
    RunSpreader([&](CSpreaderConstantCalibrationDialog* form) {
        bool seen = false;
        // The fill form opens on top of the spreader form, so its handler is set from inside the
        // outer one. The button click returns only when the inner form has closed.
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                seen = true;
                auto* fill = qobject_cast<CFillDiskDialog*>(widget);
                ASSERT_NE(fill, nullptr);
                // The same form as for the seed disks, under another title.
                EXPECT_EQ(fill->windowTitle(), "Fill Meter");
                GuiHarness::Click(Button(fill, "startStopButton"));
                EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1003));
                Status(1, 21);
                // Here 22 ends the fill directly, whereas the seed-disk test ends it with a 0
                // after a run. The form takes either as the completion and answers with 1000.
                Status(1, 22);
                EXPECT_TRUE(WaitSet(2, 1, 0xE20E, 1000));
                EXPECT_EQ(Text(fill, "statusLabel"), "Complete");
                GuiHarness::Click(Button(fill, "okButton"));
            },
            "CFillDiskDialog");
        GuiHarness::Click(Button(form, "discFillButton"));
        EXPECT_TRUE(seen);
        // The inner form is gone from the manager while the spreader form is still open.
        EXPECT_EQ(plugin.Kelto().GetFillDiskDialog(), nullptr);
    });
    // The channel was off before and is off again after both forms have closed.
    EXPECT_FALSE(plugin.Kelto().IsChannelOn(0));
    EXPECT_TRUE(LogHas("Spreader Cal: Fill Meter dialog opened"));
    EXPECT_TRUE(LogHas("Spreader Cal: Fill Meter dialog closed"));
}

} // namespace
