// The vehicle settings form on the real bus: what it asks for and sends (as a
// table), the preferences it stores (time-outs to the nearest minute, hidden
// rows written back), the sensor interlock, records of the other controller
// ignored, the calibration note only when DiviDozor newly goes on, no
// platform write before a record came, and a late record leaving the
// operator's choice alone.

#include "GuiHarness.h"
#include "RootWindowTestSupport.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/VehicleForms.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/SteerlineMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <set>

using namespace GuiHarness;

namespace {

// One recorded bus message, reduced to numbers so that a whole exchange can be compared with a
// table, order included.
struct SSent
{
    int type, id, value;
    bool operator==(const SSent& o) const { return type == o.type && id == o.id && value == o.value; }
};

// Lets gtest print the entries in readable form when two lists differ.
std::ostream& operator<<(std::ostream& os, const SSent& s)
{
    return os << "{" << s.type << "/" << s.id << " " << s.value << "}";
}

class SettingsFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        InstallServices({});
    }
    // The reverse of SetUp: the form goes first, while the services and the base fixture are still
    // in place.
    void TearDown() override
    {
        form.reset();
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }
    // The lambda keeps its own copy of the set, so it stays valid after this call returns. A test
    // may call this again before opening a form to change the active plugins.
    void InstallServices(std::set<int> active)
    {
        SGuiServices services;
        services.isPluginActive = [active](int type) { return active.count(type) > 0; };
        GuiServices::Install(services);
    }
    // Builds a new form and drops the one from an earlier call, so references to that one become
    // invalid. Controller and sensor availability are set before the form is shown.
    CVehicleSettingsDialog& Open(int controller, bool sensorsAvailable = true)
    {
        form = std::make_unique<CVehicleSettingsDialog>();
        form->SetController(controller);
        form->EnableDividozor(sensorsAvailable);
        form->EnableWheelSpeed(sensorsAvailable);
        form->EnableGearLever(sensorsAvailable);
        ShowFrameless(form.get());
        return *form;
    }
    // The wheel and lever arguments are "off" flags while the DiviDozor one is an "on" flag: (1,
    // 0, 1, 0) means wheel speed off and gear lever on. A source of 0 addresses either controller.
    static void SendPlatform(int source, std::uint8_t dividozor, std::uint8_t wheelOff, std::uint8_t leverOff)
    {
        SSX_PlatformConfigurationInfo record;
        record.m_VehicleModel = QStringLiteral("Model T-9");
        record.m_sge = dividozor;
        record.m_lso = wheelOff;
        record.m_vde = leverOff;
        record.m_bComplete = true;
        g_Dispatcher.Publish(std::make_shared<SSX_PlatformConfigurationInfoMessage>(
            kSteeringNoticeMessage, eSX_PlatformConfigurationInfo, source, record));
    }
    // The lookup is by object name and gives null if there is no such child.
    QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(name); }
    CLineEditX* Field(const char* keypadTitle) const { return form->findChild<CLineEditX*>(keypadTitle); }
    // Sensor buttons (wheel speed, gear lever, DiviDozor) as on/off.
    std::vector<bool> Sensors() const
    {
        return {Button("useWheelSpeedButton")->isChecked(), Button("useGearLeverButton")->isChecked(),
                Button("useDividozorButton")->isChecked()};
    }
    bool WaitForSensors(const std::vector<bool>& wanted) const
    {
        return ProcessUntil([&] { return Sensors() == wanted; });
    }
    std::vector<SSent> Sent() const
    {
        std::vector<SSent> out;
        for (const auto& r : probe.Messages()) {
            // Marks a message whose value is not read, such as the remote output notice. The casts
            // below are unchecked, so type and subtype have to be tested before each.
            int value = -99;
            if (r.type == kSteeringCommandMessage && r.subType == eSX_PlatformConfigurationWrite)
                value = static_cast<const SSX_PlatformConfigurationInfoMessage&>(*r.message).m_Source;
            else if (r.type == kSteeringCommandMessage ||
                     (r.type == kSettingChangeMessage && r.subType == eSettingSteeringPreferences))
                value = static_cast<const SSingleIntMessage&>(*r.message).m_nValue;
            out.push_back({r.type, r.subType, value});
        }
        return out;
    }
    // Returns the record of the latest write, or null if there was none. The record belongs to the
    // recorded message, so the pointer should not be used after probe.Clear().
    const SSX_PlatformConfigurationInfo* Written() const
    {
        const auto writes = probe.Of(kSteeringCommandMessage, eSX_PlatformConfigurationWrite);
        if (writes.empty())
            return nullptr;
        return static_cast<const SSX_PlatformConfigurationInfoMessage&>(*writes.back().message).m_pRecord.get();
    }
    void PressOk()
    {
        Click(Button("buttonOK"));
        // The preferences notice is the last message that OK sends, so once it is here the write
        // and a possible note have been sent too. An ASSERT in a helper leaves only the helper,
        // not the calling test.
        ASSERT_TRUE(probe.WaitFor(kSettingChangeMessage, eSettingSteeringPreferences));
        ASSERT_TRUE(probe.Flush());
    }

    ScopedConfiguration configuration;
    CPreferences preferences;
    // Records commands, message boxes and setting changes. The platform records that SendPlatform
    // publishes have another type and so do not appear in Sent().
    BusProbe probe {kSteeringCommandMessage, kMessageBoxMessage, kSettingChangeMessage};
    std::unique_ptr<CVehicleSettingsDialog> form;
};

} // namespace

TEST_F(SettingsFormTest, OkStoresThePreferencesAndSendsTheRecordWithTheSelector)
{
    // 450 s is 7.5 min, shown as 8 min. OK stores what is shown, so 480 comes back although nobody
    // touched the field.
    preferences.m_operatorAlertTimeout.Set(450);
    preferences.m_controlCoverageLog.Set(true);
    preferences.m_swathChangeoverPoint.Set(1);
    // The active plugins have to be in place before the form opens. With this set and controller 4
    // the rows and buttons checked below are hidden.
    InstallServices({6, 5});
    CVehicleSettingsDialog& settings = Open(4);
    EXPECT_EQ(form->findChild<QLabel*>("textLabelOperatorAlertTimeout")->text(), QString("Operator alert time out"));
    EXPECT_EQ(Field("Enter operator timeout")->text(), QString("8 min"));
    EXPECT_FALSE(settings.IsCoverageLogRowShown());
    EXPECT_FALSE(form->findChild<QComboBox*>("controlCoverageLog")->isVisible());
    EXPECT_TRUE(form->findChild<QComboBox*>("twoStageEngage")->isVisible());
    EXPECT_FALSE(form->findChild<QComboBox*>("swathChangeoverPoint")->isVisible());
    EXPECT_FALSE(Button("useGearLeverButton")->isVisible());
    EXPECT_FALSE(Button("useWheelSpeedButton")->isVisible());
    EXPECT_TRUE(Button("useDividozorButton")->isVisible());
    // The other controller's record is not this form's; the one for any is.
    SendPlatform(1, 1, 0, 0);
    // A record that must be ignored gives nothing to wait for. The flush and the extra events give
    // it time to arrive before the check that it had no effect.
    ASSERT_TRUE(probe.Flush());
    ProcessEvents(20);
    EXPECT_FALSE(settings.HasPlatformRecord());
    SendPlatform(0, 0, 1, 0);
    ASSERT_TRUE(ProcessUntil([&] { return settings.HasPlatformRecord(); }));
    // Wheel off is 1 and lever off is 0, so the buttons read off and on. The gear lever button is
    // hidden here but still follows the record.
    EXPECT_EQ(Sensors(), (std::vector<bool>{false, true, false}));
    // The first entry of this box means on, as the stored value is true afterwards.
    form->findChild<QComboBox*>("twoStageEngage")->setCurrentIndex(0);
    PressOk();
    // The order counts: the record is requested on opening, and on OK the write precedes the
    // preferences notice. Both of those carry the controller's selector, 4.
    const std::vector<SSent> expected = {
        {kSteeringCommandMessage, eSX_RequestPlatformConfigurationInfo, 0},
        {kSettingChangeMessage, eSettingRemoteOutput, -99},
        {kSteeringCommandMessage, eSX_PlatformConfigurationWrite, 4},
        {kSettingChangeMessage, eSettingSteeringPreferences, 4},
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(preferences.m_operatorAlertTimeout.Get(), 480);
    EXPECT_TRUE(preferences.m_controlCoverageLog.Get()) << "the hidden row writes its value back";
    EXPECT_EQ(preferences.m_swathChangeoverPoint.Get(), 1);
    EXPECT_TRUE(preferences.m_twoStageEngage.Get());
    ASSERT_NE(Written(), nullptr);
    EXPECT_EQ(Written()->m_VehicleModel, QString("Model T-9")) << "the untouched fields go back";
    // The flags equal those received, so the hidden sensor buttons write the controller's settings
    // back unchanged.
    EXPECT_EQ(Written()->m_lso, 1);
    EXPECT_EQ(Written()->m_vde, 0);
    EXPECT_EQ(Written()->m_sge, 0);
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(SettingsFormTest, TimeOutsAreStoredToTheNearestMinute)
{
    struct SCase
    {
        int stored;
        const char* shown;
        double entered; // seconds, or 0 for none
        int written;
    } cases[] = {
        {450, "8 min", 0, 480}, {300, "5 min", 420, 420}, {900, "15 min", 0, 900}, {180, "3 min", 870, 900},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stored);
        preferences.m_operatorAlertTimeout.Set(c.stored);
        Open(1);
        EXPECT_EQ(Field("Enter operator timeout")->text(), QString(c.shown));
        if (c.entered > 0)
            Field("Enter operator timeout")->SetDouble(c.entered, 0);
        // Calls the handler directly, as this test needs the stored preference and no bus traffic.
        form->onOkay();
        EXPECT_EQ(preferences.m_operatorAlertTimeout.Get(), c.written);
    }
}

TEST_F(SettingsFormTest, TheSensorsInterlockAndTheNoteFollowsOnlyANewDividozor)
{
    struct SCase
    {
        const char* what;
        std::uint8_t dividozor;
        const char* click;
        std::vector<bool> after;
        // The lists hold wheel speed, gear lever and DiviDozor in that order, the same as
        // Sensors().
        bool note;
    } cases[] = {
        {"DiviDozor on switches the others off", 0, "useDividozorButton", {false, false, true}, true},
        {"wheel speed on switches DiviDozor off", 1, "useWheelSpeedButton", {true, false, false}, false},
        {"gear lever on switches DiviDozor off", 1, "useGearLeverButton", {false, true, false}, false},
        {"DiviDozor already in use: no note", 1, nullptr, {false, false, true}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous round recorded, so that the count of notes belongs to this
        // round alone.
        probe.Clear();
        Open(1);
        // Both other sensors start off, so the state before the click depends only on the
        // DiviDozor flag of the row.
        SendPlatform(1, c.dividozor, 1, 1);
        // The record has to be in before the click: without it OK writes nothing, and whether
        // DiviDozor is new is judged against it.
        ASSERT_TRUE(ProcessUntil([&] { return form->HasPlatformRecord(); }));
        if (c.click)
            Click(Button(c.click));
        EXPECT_EQ(Sensors(), c.after);
        PressOk();
        const auto notes = probe.Of(kMessageBoxMessage);
        // Stops here on a wrong count, before notes[0] is read.
        ASSERT_EQ(notes.size(), c.note ? 1u : 0u);
        if (c.note) {
            const auto& box = static_cast<const SMessageBoxDataMessage&>(*notes[0].message);
            ASSERT_TRUE(box.m_pRequest);
            EXPECT_EQ(box.m_pRequest->m_IconKind, 1);
            EXPECT_EQ(box.m_pRequest->m_Heading, CVehicleSettingsDialog::CalibrationNote());
            EXPECT_TRUE(box.m_pRequest->m_Heading.startsWith("Before performing the Dead Zone"));
        }
        ASSERT_NE(Written(), nullptr);
        EXPECT_EQ(Written()->m_sge, c.after[2] ? 1 : 0);
        // The written wheel and lever flags are inverted against the buttons: a checked button
        // gives 0.
        EXPECT_EQ(Written()->m_lso, c.after[0] ? 0 : 1);
        EXPECT_EQ(Written()->m_vde, c.after[1] ? 0 : 1);
    }
    // Switching a button off leaves the others alone.
    Open(1);
    // With the three flags at 0 wheel speed and gear lever are both on, so these two may be used
    // together and exclude only DiviDozor.
    SendPlatform(1, 0, 0, 0);
    ASSERT_TRUE(WaitForSensors({true, true, false}));
    Click(Button("useGearLeverButton"));
    EXPECT_EQ(Sensors(), (std::vector<bool>{true, false, false}));
}

TEST_F(SettingsFormTest, NoRecordMeansNoWriteAndALateRecordKeepsTheOperatorsChoice)
{
    // Without a record OK stores and notifies but writes no made-up record.
    Open(1);
    // PressOk waits for the preferences notice, so the missing write below is a real absence and
    // not a message still on its way.
    PressOk();
    EXPECT_EQ(Written(), nullptr);
    EXPECT_EQ(probe.Count(kMessageBoxMessage), 0);
    // Unavailable sensors still show the controller's setting and send it back.
    probe.Clear();
    Open(1, false);
    SendPlatform(1, 0, 0, 1);
    // Wheel off is 0, so the button must read on even though it is disabled and the operator
    // cannot change it.
    ASSERT_TRUE(WaitForSensors({true, false, false}));
    EXPECT_FALSE(Button("useWheelSpeedButton")->isEnabled());
    // A record after the operator's click leaves the buttons as set.
    Open(1);
    SendPlatform(1, 0, 1, 1);
    ASSERT_TRUE(ProcessUntil([&] { return form->HasPlatformRecord(); }));
    Click(Button("useDividozorButton"));
    // Taken over, this record would give wheel speed and gear lever on and DiviDozor off, the
    // opposite of what the click left.
    SendPlatform(1, 0, 0, 0);
    ASSERT_TRUE(probe.Flush());
    ProcessEvents(20);
    EXPECT_EQ(Sensors(), (std::vector<bool>{false, false, true}));
    PressOk();
    ASSERT_NE(Written(), nullptr);
    EXPECT_EQ(Written()->m_sge, 1);
    // The note still appears, once: the first record had DiviDozor off and the operator switched
    // it on.
    EXPECT_EQ(probe.Count(kMessageBoxMessage), 1);
}
