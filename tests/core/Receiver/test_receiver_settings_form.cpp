// The receiver settings form: its layout, the correction list by receiver
// type and available services, what OK stores and publishes, and the wait
// for an RTK radio to confirm a new network id (on the test clock), with
// the receiver's reports published on the bus as a receiver thread would.
#include "core/Receiver/GPSReceiverSettingsDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/LineEditX.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/RemoteDeviceInterface.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "core/System.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestPortClock.h"
#include "TestTime.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// The purpose the levelling form is opened with. It comes back in the published choice, and a
// report has to carry it to end the radio wait.
constexpr int kLevellingPurpose = 2;

// Opens the settings form over a stored receiver, operates it and checks three outlets: the
// widgets, the values in m_config and the messages a BusProbe collects. Tests that count what OK
// sends start the probe only after the form is open, so that nothing from the opening is counted.
// The radio wait is driven by hand, with m_clock for the time and onTimerUpdate for the tick.
class ReceiverSettingsFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        ASSERT_NE(g_pPreferences, nullptr);
        // Tests start without the steering controller; the two that need it set this to true
        // before they build the form.
        g_pPreferences->m_connectedToSteerline.Set(false);
        m_node = CSystem::getConfigRoot()->getItem("plugins.test.gps", true);
        ASSERT_NE(m_node, nullptr);
        m_config = std::make_unique<CGPSConfig>(m_node);
    }
    void TearDown() override
    {
        CloseModals();
        // m_config is built over a node of the system's configuration, so it goes before the
        // system is destroyed.
        m_config.reset();
        CSystem::destroy();
        GuiTest::TearDown();
    }

    // A stored receiver: type, available services and selected correction.
    void Store(int type, int available, int correction)
    {
        // Every call stores port 0, so a test that picks another index in the port list makes a
        // change.
        m_config->SetSelectedReceiverType(type);
        m_config->SetAvailableCorrectionTypes(available);
        m_config->SetSelectedCorrectionType(correction);
        m_config->SetPort(0);
    }

    // The land-levelling plugin's way of opening the form.
    void OpenAsLevelling(CGPSReceiverSettingsDialog& form)
    {
        form.setPurpose(kLevellingPurpose, 4);
        form.setPortSelectionEnabled(true);
        form.showNmeaOutputButton(false);
        form.addSteerlineReceiverType(true);
        form.setGPSConfig(m_config.get());
        ShowFrameless(&form);
    }

    static QStringList Items(const QListWidget* list)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row)
            out << list->item(row)->text();
        return out;
    }

    // The exact match matters because the names overlap: OmniStar HP/XP is also the beginning of
    // OmniStar HP/XP-VBS.
    static void ClickCorrection(CGPSReceiverSettingsDialog& form, const QString& name)
    {
        auto* list = form.findChild<QListWidget*>("correctionList");
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        PostClick(list->viewport(), list->visualItemRect(found.first()).center());
        ASSERT_TRUE(ProcessUntil([&] { return found.first()->isSelected(); }));
    }

    // Handles events for a short while instead of waiting for the form to close, since after an
    // RTK change it stays open.
    static void ClickOk(CGPSReceiverSettingsDialog& form)
    {
        auto* ok = form.findChild<QPushButton*>("okButton");
        ASSERT_NE(ok, nullptr);
        PostClick(ok);
        ProcessEvents(20);
    }

    // Builds a report as a receiver would publish it. The tag in the name lets a test see whether
    // the summary label shows it as text or renders it.
    static SThreadedMessagePtr Report(int purpose, int correction, int networkId)
    {
        SGPSConfigurationInfo info;
        info.m_Purpose = purpose;
        info.m_SelectedCorrectionType = static_cast<std::uint8_t>(correction);
        info.m_RTKNetworkID = networkId;
        info.m_AvailableCorrectionTypes = eAvailableRTK | eAvailableWAAS;
        info.m_ReceiverName = "Tillnav <b>X</b>";
        return std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, info);
    }

    // The time for the form's radio wait. Tests move it with Advance, so thirty seconds pass at
    // once.
    CTestPortClock m_clock;
    LoggedTempRoot m_root{8};
    ConfigItem* m_node = nullptr;
    std::unique_ptr<CGPSConfig> m_config;
};

TEST_F(ReceiverSettingsFormTest, WidgetsSitWhereTheTableSaysWithTheirCaptionsAndFonts)
{
    CGPSReceiverSettingsDialog form;
    struct Row
    {
        const char* name;
        QRect geometry;
        const char* caption;
        bool bold;
    };
    // A null caption means that only the geometry is checked, while an empty one demands a label
    // without text. Geometry is relative to the widget's parent, so positions inside the settings
    // pages are not form coordinates.
    const Row rows[] = {
        {"cancelButton", {10, 420, 130, 50}, "Cancel", false},
        {"okButton", {499, 419, 130, 50}, "OK", false},
        {"typeLabel", {10, 32, 170, 46}, "Receiver Type", true},
        {"receiverType", {10, 80, 212, 48}, nullptr, false},
        {"portLabel", {10, 160, 170, 48}, "Port", true},
        {"portNumber", {10, 210, 180, 48}, nullptr, false},
        {"defaultSettingLabel", {10, 300, 170, 48}, "Default Settings", false},
        {"receiverSettingsLabel", {150, 410, 340, 60}, "", false},
        // Below the title bar, as the type caption.
        {"optionalSettingsStack", {214, 32, 416, 368}, nullptr, false},
        {"portSettingsLabel", {120, 10, 250, 32}, "Port Settings", true},
        {"comboBoxBaudRate", {270, 50, 120, 35}, nullptr, false},
        {"comboBoxStopBits", {270, 200, 120, 35}, nullptr, false},
        {"correctionsLabel", {23, 10, 160, 32}, "Corrections", true},
        {"correctionList", {20, 50, 208, 240}, nullptr, false},
        // The two column headings on one line.
        {"optionsLabel", {236, 10, 180, 32}, "Options", true},
        {"rtkNetIDLabel", {236, 52, 180, 40}, "RTK NetID", true},
        {"autoseedButton", {240, 136, 176, 48}, "Autoseed", false},
        {"sharedRadioButton", {240, 190, 176, 48}, "Shared Radio", false},
        {"panelinkButton", {240, 244, 176, 48}, "Panelink", false},
        {"nmeaOutputButton", {240, 300, 176, 48}, "NMEA Output", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = form.findChild<QWidget*>(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), row.geometry);
        if (!row.caption)
            continue;
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), row.caption);
            EXPECT_EQ(button->font().pixelSize(), 16);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), row.caption);
            // The font is checked for the bold labels and the summary label only;
            // defaultSettingLabel is neither, so just its text and place are checked.
            if (row.bold || std::string(row.name) == "receiverSettingsLabel") {
                EXPECT_EQ(label->font().pixelSize(), 16);
                EXPECT_EQ(label->font().bold(), row.bold);
            }
        }
    }
    auto* types = form.findChild<QComboBox*>("receiverType");
    ASSERT_NE(types, nullptr);
    // The position in this list is the stored receiver type, so the order of the entries matters
    // as much as their texts. Steerline is not among them until addSteerlineReceiverType asks for
    // it.
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), "Velcora Tillnav");
    EXPECT_EQ(types->itemText(1), "Velcora Tillnav 610/620");
    EXPECT_EQ(types->itemText(2), "Generic NMEA Receiver");
    EXPECT_EQ(form.windowTitle(), "GPS Receiver Settings");
    EXPECT_EQ(form.GetTitleLabel()->text(), "GPS Receiver Settings");
    EXPECT_EQ(form.geometry(), QRect(0, 0, 640, 480));
    // The NMEA output button is offered only by openers that ask for it.
    EXPECT_TRUE(form.findChild<QPushButton*>("nmeaOutputButton")->isHidden());
    EXPECT_FALSE(form.findChild<QPushButton*>("sharedRadioButton")->isEnabled());
}

TEST_F(ReceiverSettingsFormTest, AFormWithoutOpenerKeepsNoPurposeNoPagesAndNoSteerlineItem)
{
    CGPSReceiverSettingsDialog form;
    // 9 is what purpose() gives until setPurpose is called.
    EXPECT_EQ(form.purpose(), 9);
    EXPECT_TRUE(form.findChild<QStackedWidget*>("optionalSettingsStack")->isHidden());
    EXPECT_TRUE(form.findChild<QComboBox*>("receiverType")->findText("Steerline") < 0);
    // OK without a purpose or settings closes without storing anything.
    BusProbe probe({kGPSEventMessage, kSettingChangeMessage});
    form.onOkClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // A count of zero says something only after the flush, when messages still on their way have
    // reached the probe.
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(probe.Count(kGPSEventMessage, eGPSSettingsFormChoice), 0);

    // The lists are filled again by languageChange with their start items.
    auto* baud = form.findChild<QComboBox*>("comboBoxBaudRate");
    auto* bits = form.findChild<QComboBox*>("comboBoxDataBits");
    baud->setCurrentIndex(0);
    bits->setCurrentIndex(0);
    // Invoked by name through Qt's meta-object system, so languageChange has to stay a slot or an
    // invokable method; if it is renamed, the call fails and both lists keep index 0.
    QMetaObject::invokeMethod(&form, "languageChange");
    EXPECT_EQ(baud->currentText(), "57600");
    EXPECT_EQ(bits->currentText(), "8");
}

TEST_F(ReceiverSettingsFormTest, TheCorrectionListOffersWhatTheReceiverCanTake)
{
    const QStringList all = {"Autonomous", "WAAS", "Beacon", "OmniStar VBS", "OmniStar HP/XP",
                             "OmniStar HP/XP-VBS", "RTK"};
    struct Case
    {
        int type;
        int available;
        QStringList expected;
    };
    // Autonomous is listed whatever is available. The combined OmniStar HP/XP-VBS entry needs both
    // bits: the third row has them, while the fourth has HP/XP without VBS and gets only the plain
    // entry. Type 2 offers all seven even with no bit set.
    const Case cases[] = {
        {0, eAvailableRTK | eAvailableWAAS, {"Autonomous", "WAAS", "RTK"}},
        {0, 0, {"Autonomous"}},
        {1, eAvailableOmniSTARHPXP | eAvailableOmniSTARVBS,
         {"Autonomous", "OmniStar VBS", "OmniStar HP/XP", "OmniStar HP/XP-VBS"}},
        {1, eAvailableBeacon | eAvailableOmniSTARHPXP, {"Autonomous", "Beacon", "OmniStar HP/XP"}},
        {2, 0, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " available " << c.available);
        Store(c.type, c.available, 1);
        CGPSReceiverSettingsDialog form;
        form.setPurpose(1, 1);
        form.setGPSConfig(m_config.get());
        // The form is not shown here: setGPSConfig alone has to fill the list and choose the page.
        EXPECT_EQ(Items(form.findChild<QListWidget*>("correctionList")), c.expected);
        auto* stack = form.findChild<QStackedWidget*>("optionalSettingsStack");
        EXPECT_EQ(stack->currentWidget()->objectName(), c.type == 2 ? "portSettingsPage" : "gpsSettingsPage");
        // The caption has to be offered for type 1 and hidden for types 0 and 2.
        EXPECT_EQ(form.findChild<QLabel*>("defaultSettingLabel")->isHidden(), c.type != 1);
    }
}

TEST_F(ReceiverSettingsFormTest, OkWithoutChangesClosesRejectedAndPublishesNothing)
{
    Store(0, eAvailableRTK | eAvailableWAAS, 2);
    CGPSReceiverSettingsDialog form;
    OpenAsLevelling(form);
    BusProbe probe({kGPSEventMessage, kSettingChangeMessage});
    ClickOk(form);
    // OK with nothing changed ends with the same result as Cancel, so an opener that looks at the
    // result sees no new settings to take up.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(probe.Count(kGPSEventMessage, eGPSSettingsFormChoice), 0);
    EXPECT_EQ(probe.Count(kSettingChangeMessage), 0);
}

TEST_F(ReceiverSettingsFormTest, AnRTKChangeWaitsForTheRadioAndClosesOnItsReport)
{
    Store(1, eAvailableRTK | eAvailableWAAS, 2);
    // A static setter, so the id is not passed through m_config; the form picks it up, and the
    // choice message below must carry the 7.
    CGPSConfig::SetRTKNetworkID(7);
    CGPSReceiverSettingsDialog form;
    OpenAsLevelling(form);
    BusProbe probe({kGPSEventMessage, kSettingChangeMessage});
    ClickCorrection(form, "RTK");
    ClickOk(form);

    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSSettingsFormChoice));
    const auto choice = std::static_pointer_cast<SGPSConfigurationInfoMessage>(
        probe.Of(kGPSEventMessage, eGPSSettingsFormChoice).front().message);
    EXPECT_EQ(choice->m_pInfo->m_Purpose, kLevellingPurpose);
    EXPECT_EQ(choice->m_pInfo->m_SelectedCorrectionType, 8);
    EXPECT_EQ(choice->m_pInfo->m_RTKNetworkID, 7);
    EXPECT_EQ(m_config->GetSelectedCorrectionType(), 8);
    // Only the correction changed here. A setting change message is expected in the next test,
    // where the port changes too.
    EXPECT_EQ(probe.Count(kSettingChangeMessage), 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isWaitingForRadio());
    EXPECT_FALSE(form.findChild<QPushButton*>("okButton")->isEnabled());
    EXPECT_EQ(form.findChild<QLabel*>("receiverSettingsLabel")->text(), "Configuring Radio...");

    // Every second it asks the receivers for their reports.
    probe.Clear();
    // Three seconds on the test clock stay well under the 30 second limit, and the three ticks
    // must bring three requests.
    for (int tick = 1; tick <= 3; ++tick) {
        m_clock.Advance(1000);
        form.onTimerUpdate();
    }
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSRequestReports, 3));

    // Another receiver's report, and this one's still without an id, keep it waiting.
    PublishAndProcess(Report(1, 8, 7), 50);
    // Same purpose and correction as the report that closes the form below; the id alone, -4
    // instead of 7, keeps it waiting.
    PublishAndProcess(Report(kLevellingPurpose, 8, -4), 50);
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(PublishAndWait(Report(kLevellingPurpose, 8, 7), [&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSRadioConfirmed));
    // The receiver's name is shown as text.
    const QLabel* summary = form.findChild<QLabel*>("receiverSettingsLabel");
    // With QLabel's default text format the tag in the name would be taken as markup and vanish
    // from view.
    EXPECT_EQ(summary->textFormat(), Qt::PlainText);
    EXPECT_EQ(summary->text(), "Implement: Tillnav <b>X</b>, RTK Network ID 7");
}

TEST_F(ReceiverSettingsFormTest, AnRTKChangeWithANewPortClosesAtOnce)
{
    Store(1, eAvailableRTK | eAvailableWAAS, 2);
    CGPSReceiverSettingsDialog form;
    OpenAsLevelling(form);
    BusProbe probe({kGPSEventMessage, kSettingChangeMessage});
    ClickCorrection(form, "RTK");
    auto* port = form.findChild<QComboBox*>("portNumber");
    // The stored port is 0, so index 1 is a change. Together with the RTK choice it makes the form
    // skip the wait that RTK alone brings.
    port->setCurrentIndex(1);
    ClickOk(form);
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSSettingsFormChoice));
    EXPECT_EQ(probe.Count(kSettingChangeMessage, 5), 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.isWaitingForRadio());
    EXPECT_EQ(m_config->GetPort(0), 1);
}

TEST_F(ReceiverSettingsFormTest, NoConfirmationWithin30SecondsShowsTheFailureAndKeepsWhatWasStored)
{
    Store(1, eAvailableRTK | eAvailableWAAS, 2);
    CGPSReceiverSettingsDialog form;
    OpenAsLevelling(form);
    ClickCorrection(form, "RTK");
    ClickOk(form);
    ASSERT_TRUE(form.isWaitingForRadio());

    // The limit itself still counts as waiting: at 30000 ms nothing ends, and one millisecond
    // more, 30001, is the failure.
    m_clock.Advance(30000);
    form.onTimerUpdate();
    EXPECT_TRUE(form.isWaitingForRadio());
    QString boxText;
    // The failure box opens inside the onTimerUpdate call below, and boxText is checked right
    // after it, so the handler that reads and closes the box has to be in place first.
    WhenModal([&](QWidget* box) {
        for (QLabel* label : box->findChildren<QLabel*>())
            boxText += label->text();
        box->close();
    });
    m_clock.Advance(1);
    form.onTimerUpdate();
    EXPECT_TRUE(boxText.contains("GPS Configuration failed")) << boxText.toStdString();
    EXPECT_FALSE(form.isWaitingForRadio());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.findChild<QPushButton*>("okButton")->isEnabled());
    EXPECT_TRUE(form.findChild<QLabel*>("receiverSettingsLabel")->text().isEmpty());
    // The new correction was stored at OK, before the wait, and the failure does not take it back
    // to 2.
    EXPECT_EQ(m_config->GetSelectedCorrectionType(), 8);
    // A late report no longer closes it.
    PublishAndProcess(Report(kLevellingPurpose, 8, 7), 50);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ReceiverSettingsFormTest, NetworkIdsOutsideOneToTheMaximumAreIgnored)
{
    Store(0, eAvailableRTK, 8);
    CGPSConfig::SetRTKNetworkID(5);
    CGPSReceiverSettingsDialog form;
    form.setPurpose(1, 1);
    form.setGPSConfig(m_config.get());
    form.setMaxRadioChannels(100);
    EXPECT_EQ(form.maxRadioChannels(), 100);
    // Fetched after setMaxRadioChannels, so that the range tested below is the one for 100
    // channels.
    CLineEditX* editor = form.networkIdEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(editor->text(), "5");
    // The new editor's keypad range is 1 to 100.
    editor->SetInt(150);
    EXPECT_EQ(editor->GetInt(), 100);
    editor->SetInt(-3);
    EXPECT_EQ(editor->GetInt(), 1);
    // Values that reach the form from elsewhere are checked again.
    editor->SetRange(-10, 1000);
    // The widened range lets these ids through the editor, so it is the form's own check that
    // drops them. They are tried before the accepted ids, while the form still holds the 5 set at
    // the start.
    for (int id : {0, 101, -1}) {
        editor->SetInt(id);
        // SetInt alone does not reach the form: the 150 and -3 above left its id at 5. The signal
        // is what hands the value over, so it is emitted by hand.
        emit editor->ValueChanged();
        EXPECT_EQ(form.getRTKNetID(), 5) << id;
    }
    // Both limits belong to the range, so 1 and 100 themselves are taken.
    for (int id : {1, 100}) {
        editor->SetInt(id);
        emit editor->ValueChanged();
        EXPECT_EQ(form.getRTKNetID(), id);
    }
}

TEST_F(ReceiverSettingsFormTest, TheSteeringControllersFormHidesPortAndTypeAndStoresOnlyCorrections)
{
    g_pPreferences->m_connectedToSteerline.Set(true);
    Store(0, eAvailableBeacon | eAvailableWAAS, 2);
    CGPSReceiverSettingsDialog form;
    form.setPurpose(3, 2);
    form.setGPSConfig(m_config.get());
    form.showNmeaOutputButton(true);
    ShowFrameless(&form);
    for (const char* name : {"portLabel", "portNumber", "typeLabel", "receiverType", "comboBoxBaudRate"})
        EXPECT_FALSE(form.findChild<QWidget*>(name)->isVisible()) << name;
    EXPECT_TRUE(form.findChild<QPushButton*>("nmeaOutputButton")->isVisible());
    EXPECT_EQ(form.GetTitleLabel()->text(), "Steerline GPS Receiver Settings");
    BusProbe probe({kGPSEventMessage, kSettingChangeMessage});
    // The hidden port and type lists do not count, the correction does.
    form.findChild<QComboBox*>("portNumber")->setCurrentIndex(1);
    // Set from code, since hidden lists cannot be clicked. If they counted, the stored type would
    // become 2 and the port 1, and the checks below would fail.
    form.findChild<QComboBox*>("receiverType")->setCurrentIndex(2);
    ClickCorrection(form, "Beacon");
    ClickOk(form);
    ASSERT_TRUE(probe.WaitFor(kGPSEventMessage, eGPSSettingsFormChoice));
    EXPECT_EQ(m_config->GetSelectedCorrectionType(), 3);
    EXPECT_EQ(m_config->GetSelectedReceiverType(), 0);
    EXPECT_EQ(m_config->GetPort(0), 0);
    EXPECT_EQ(probe.Count(kSettingChangeMessage), 0);
    // Unlike an RTK change, the Beacon choice needs no answer from a radio, so the form is
    // accepted at once.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ReceiverSettingsFormTest, WithTheSteeringControllerConnectedAStoredNMEAReceiverOpensAsType0)
{
    g_pPreferences->m_connectedToSteerline.Set(true);
    Store(2, eAvailableWAAS, 2);
    CGPSReceiverSettingsDialog form;
    form.setPurpose(1, 1);
    form.setGPSConfig(m_config.get());
    ShowFrameless(&form);
    EXPECT_EQ(form.findChild<QComboBox*>("receiverType")->currentIndex(), 0);
    EXPECT_EQ(form.findChild<QStackedWidget*>("optionalSettingsStack")->currentWidget()->objectName(),
              "gpsSettingsPage");
    // Showing index 0 for a stored 2 does not count as a change: OK ends as rejected and the
    // stored type survives.
    ClickOk(form);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(m_config->GetSelectedReceiverType(), 2);
}

TEST_F(ReceiverSettingsFormTest, PanelinkAsksForTheRemoteScreenAndOpensItOnce)
{
    Store(0, 0, 1);
    CGPSReceiverSettingsDialog form;
    form.setPurpose(1, 1);
    form.setGPSConfig(m_config.get());
    ShowFrameless(&form);
    BusProbe probe({kRemoteScreenMessage});
    auto* panelink = form.findChild<QPushButton*>("panelinkButton");
    ASSERT_TRUE(panelink->isEnabled());
    PostClick(panelink);
    ASSERT_TRUE(probe.WaitFor(kRemoteScreenMessage, SSingleIntWithPurposeMessage::eEnter));
    // The probe collects remote screen messages only, and the cast relies on the first of them
    // being the enter message.
    const auto enter = std::static_pointer_cast<SSingleIntWithPurposeMessage>(probe.Messages().front().message);
    EXPECT_EQ(enter->m_Purpose, 1);
    RemoteDeviceInterface* screen = form.remoteScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), "Remote Device Interface Dialog");
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->purpose(), 1);
    // A second call while the screen is open must keep the same object; another pointer would mean
    // that a second screen had been made.
    form.onPanelinkClick();
    EXPECT_EQ(form.remoteScreen(), screen);
}

} // namespace
