// The steering controllers' setup page: its layout per controller, the port
// written when chosen, the connection check that disables the buttons, and
// what a vehicle edit publishes when accepted and when cancelled.
#include "ConfigHostTestSupport.h"
#include "RootWindowTestSupport.h"

#include "core/GUI/VehicleForms.h"
#include "core/GUI/VehicleSetup.h"
#include "core/Preferences/PreferencesEntry.h"
#include "TestTime.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace GuiHarness;

namespace {

// Each test sets the fake plugin, the preferences or the node first and then calls Make, which
// builds a page over them. The page is given a pointer to node, so node has to outlive it.
class VehicleSetupTest : public RootWindowFixture
{
protected:
    void SetUp() override
    {
        RootWindowFixture::SetUp();
        // Registered under 3, the key by which the tests later switch this plugin's active and
        // connected flags.
        host.Add(3, SFakePlugin());
        ConfigHost::Install(&host);
        // The two models differ so that a page reading the other controller's preference shows the
        // wrong name and fails.
        preferences.m_steerlineControllerVehicleModel.Set("Vehicle A");
        preferences.m_implementControllerVehicleModel.Set("Implement B");
    }
    void TearDown() override
    {
        // The page goes first, while the fake host it asks about plugins is still installed.
        page.reset();
        ConfigHost::Install(nullptr);
        RootWindowFixture::TearDown();
    }

    CVehicleSetup& Make(int controller)
    {
        // A second call destroys the page made before, so a reference kept from an earlier Make is
        // no longer valid. The node and the controller are set before the page is shown.
        page = std::make_unique<CVehicleSetup>(nullptr);
        page->SetConfig(&node);
        page->SetController(controller);
        ShowFrameless(page.get());
        return *page;
    }

    ScopedConfiguration configuration;
    CPreferences preferences;
    CFakeHost host;
    ConfigItem node {"steerline"};
    std::unique_ptr<CVehicleSetup> page;
};

} // namespace

TEST_F(VehicleSetupTest, TheControllerNamesThePage)
{
    struct Case
    {
        int controller;
        const char* title;
        const char* steering;
        const char* model;
    };
    const Case cases[] = {{1, "Vehicle Controller Setup", "Steerline Settings", "Vehicle A"},
                          {4, "Implement Controller Setup", "Implement Settings", "Implement B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        CVehicleSetup& setup = Make(c.controller);
        EXPECT_EQ(setup.GetTitleLabel()->text(), c.title);
        EXPECT_EQ(setup.GetSteeringGroup()->title(), c.steering);
        EXPECT_EQ(setup.GetSelectionValue()->text(), c.model);
        EXPECT_EQ(setup.GetPortGroup()->geometry(), QRect(32, 50, 576, 100));
        EXPECT_EQ(setup.GetPortList()->count(), 2);
        EXPECT_TRUE(setup.GetSteeringGroup()->isVisible());
    }
    // Without the steering plugin the vehicle page shows manual steering.
    host.plugins[3].active = false;
    CVehicleSetup& manual = Make(1);
    // Make has already shown the page once; showing it again checks the text on a repeated show.
    // The preference still holds "Vehicle A", so "Manual Steering" can only come from the inactive
    // plugin.
    manual.hide();
    manual.show();
    EXPECT_EQ(manual.GetSelectionValue()->text(), "Manual Steering");
}

TEST_F(VehicleSetupTest, ChoosingP5WritesOneIntoThePort)
{
    CVehicleSetup& setup = Make(1);
    EXPECT_EQ(setup.GetPortList()->currentIndex(), 0);
    setup.GetPortList()->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it itself.
    emit setup.GetPortList()->activated(1);
    // The default of -1 tells a port that was never written from a written 0 or 1.
    EXPECT_EQ(node.getInt("port", -1), 1);

    // A node that says P5 shows it; without a node nothing is written.
    CVehicleSetup again(nullptr);
    again.SetConfig(&node);
    EXPECT_EQ(again.GetPortList()->currentIndex(), 1);
    CVehicleSetup bare(nullptr);
    // Index 0 differs from the stored 1, so a write that reached the node would show in the next
    // check.
    bare.onPortListSelection(0);
    EXPECT_EQ(node.getInt("port", -1), 1);
}

TEST_F(VehicleSetupTest, ANotConnectedControllerDisablesTheButtonsWithinASecond)
{
    CVehicleSetup& setup = Make(1);
    EXPECT_TRUE(setup.GetTAPButton()->isEnabled());
    EXPECT_EQ(setup.GetConnectionStatus()->text(), "");
    // Only the fake's flag changes and the page is not told, so it has to find out by its own
    // periodic check.
    host.plugins[3].connected = false;
    // Two periods are allowed because the flag can change just after a check. The wait ends on the
    // Edit button alone; the other buttons and the text must have changed by then too.
    EXPECT_TRUE(ProcessUntil([&] { return !setup.GetEditButton()->isEnabled(); },
                             ScaledTimeoutMs(2 * CVehicleSetup::kConnectionCheckMs)));
    EXPECT_FALSE(setup.GetTAPButton()->isEnabled());
    EXPECT_FALSE(setup.GetSettingsButton()->isEnabled());
    EXPECT_EQ(setup.GetConnectionStatus()->text(), "Connecting to Steerline...");

    // The implement's page with no implement steering plugin: connected.
    CVehicleSetup& implement = Make(4);
    EXPECT_TRUE(implement.GetEditButton()->isEnabled());
    EXPECT_EQ(implement.GetConnectionStatus()->text(), "");
}

TEST_F(VehicleSetupTest, TheConnectingTextIsTranslated)
{
    TaggingTranslator translator;
    // Cleared before the page is made, so the text must be right at once, without waiting for a
    // periodic check.
    host.plugins[3].connected = false;
    CVehicleSetup& setup = Make(1);
    // Only the name carries the translator's tag; the words around it are expected untagged.
    EXPECT_EQ(setup.GetConnectionStatus()->text(), "Connecting to " + Tagged("Steerline") + "...");
}

TEST_F(VehicleSetupTest, ACancelledEditPublishesNothingAndAnAcceptedOneAnnouncesTheVehicle)
{
    CVehicleSetup& setup = Make(1);
    ModalWatchdog watchdog;
    BusProbe probe({kSteeringInfoMessage, kMessageBoxMessage});
    // Changed after the page has shown "Vehicle A", so the new text later proves that the
    // preference was read again.
    preferences.m_steerlineControllerVehicleModel.Set("Changed elsewhere");
    // The handler must be in place before the click, which returns only once the dialog has
    // closed.
    WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }, "CEditVehicleDialog");
    setup.onEditVehicleClick();
    ASSERT_TRUE(probe.Flush());
    EXPECT_TRUE(probe.Messages().empty());
    EXPECT_EQ(setup.GetSelectionValue()->text(), "Changed elsewhere") << "the selection is refreshed anyway";
    EXPECT_TRUE(setup.isVisible());

    WhenModal(
        [this](QWidget* modal) {
            auto* form = qobject_cast<CEditVehicleDialog*>(modal);
            // A failed ASSERT here leaves only the lambda, not the test.
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->GetController(), 1);
            // The form stores the chosen model and accepts.
            preferences.m_steerlineControllerVehicleModel.Set("Generic Articulated");
            form->accept();
        },
        "CEditVehicleDialog");
    setup.onEditVehicleClick();
    ASSERT_TRUE(probe.WaitFor(kMessageBoxMessage, SMessageBoxDataMessage::eShow));
    // Counted without a further wait, so the steering command has to be published before the
    // message box. The ASSERT also guards the index [0] below.
    ASSERT_EQ(probe.Count(kSteeringInfoMessage, 10), 1);
    const auto* command = static_cast<const SSingleIntMessage*>(probe.Of(kSteeringInfoMessage, 10)[0].message.get());
    EXPECT_EQ(command->m_nValue, 1);
    const auto* box = static_cast<const SMessageBoxDataMessage*>(probe.Of(kMessageBoxMessage, 0)[0].message.get());
    EXPECT_EQ(box->m_pRequest->m_IconKind, 1);
    EXPECT_TRUE(box->m_pRequest->m_Text.endsWith("completed. "));
    EXPECT_EQ(setup.result(), QDialog::Accepted);
    EXPECT_EQ(setup.GetSelectionValue()->text(), "Generic Articulated");
}

TEST_F(VehicleSetupTest, SettingsFollowTheRootWindowsSensorFlags)
{
    CVehicleSetup& setup = Make(1);
    ModalWatchdog watchdog;
    // Without this flag a dialog that never opened would skip the checks in the lambda and the
    // test would still pass.
    bool seen = false;
    WhenModal(
        [&](QWidget* modal) {
            seen = true;
            for (const char* name : {"useDividozorButton", "useWheelSpeedButton", "useGearLeverButton"})
                EXPECT_FALSE(modal->findChild<QPushButton*>(name)->isEnabled()) << name;
            static_cast<QDialog*>(modal)->accept();
        },
        "CVehicleSettingsDialog");
    setup.onSettingsClick();
    EXPECT_TRUE(seen);
}

// A model's name stands left of the Edit key, whole in a smaller font where
// it is long, and cut at its end only where even that is too wide.
TEST_F(VehicleSetupTest, TheModelsNameStandsLeftOfTheEditKey)
{
    struct Case
    {
        const char* model;
        bool whole;
    };
    const Case cases[] = {{"Row crop 240", true},
                          {"Row crop 240 with front duals", true},
                          {"Row crop 240 with front duals and a rear three-point hitch", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        preferences.m_steerlineControllerVehicleModel.Set(c.model);
        CVehicleSetup& setup = Make(1);
        const QLabel* value = setup.GetSelectionValue();
        const QPushButton* edit = setup.GetEditButton();
        // QRect::right() is the last column inside the label: with the key starting at 400 the
        // label may end at 392 at most, leaving columns 393 to 399 free.
        EXPECT_LE(value->geometry().right(), edit->geometry().left() - 8) << "the name runs under the Edit key";
        const QString shown = value->text();
        // Measured in the label's current font, so the check holds for the normal and the reduced
        // size alike.
        EXPECT_LE(QFontMetrics(value->font()).horizontalAdvance(shown), value->contentsRect().width());
        if (c.whole) {
            EXPECT_EQ(shown, c.model);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // Dropping the ellipsis must leave an unchanged beginning of the model: "Row crop 240
            // wi…" becomes "Row crop 240 wi", which passes, while a cut in the middle would fail.
            EXPECT_TRUE(QString::fromLatin1(c.model).startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }
}
