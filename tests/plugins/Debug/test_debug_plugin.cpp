// The debug plugin on a real P5 port thread whose device is a
// pseudo-terminal: the port it takes, the echo, the stop that frees the
// port and the listener, and the spacing item; the debug form's hopper-test
// start (durations, the bus message, administration mode).

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/GuiServices.h"
#include "core/Bus/GPSFix.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/AccessoryPortServices.h"
#include "platform/SerialLine.h"
#include "plugins/Debug/DebugDialog.h"
#include "plugins/Debug/DebugPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/NumberFormat.h"

#include "GuiHarness.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace GuiHarness;

namespace {

class DebugPluginTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        std::filesystem::create_directories(root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(peer.Open());
        // P5's device.
        std::filesystem::create_symlink(peer.SlavePath(), root.path("/dev/ttyS0"));
        ports = std::make_unique<CPortManager>();
        ports->GetPortThread(1, true)->Start();
        AccessoryPortServices::Install(ports.get());
        plugin = std::make_unique<CDebugPlugin>();
        plugin->setConfiguration(&node);
        plugin->setGUISubscriber(&subscriber);
    }
    void TearDown() override
    {
        plugin.reset();
        AccessoryPortServices::Uninstall();
        ports.reset();
        GuiTest::TearDown();
    }
    CPortThread* P5() { return ports->GetPortThread(1, true); }
    void Echoes(const std::string& bytes)
    {
        ASSERT_TRUE(peer.WriteAll(bytes));
        EXPECT_EQ(peer.Read(bytes.size(), ScaledTimeoutMs(3000)), bytes);
    }

    LoggedTempRoot root;
    CPreferences preferences;
    PtyPeer peer;
    std::unique_ptr<CPortManager> ports;
    ConfigItem node{"Debug"};
    CGUISubscriber subscriber;
    std::unique_ptr<CDebugPlugin> plugin;
};

} // namespace

TEST_F(DebugPluginTest, AMissingPortIsP5WrittenToTheNodeAndWhatArrivesGoesBack)
{
    EXPECT_EQ(plugin->type(), 16);
    EXPECT_TRUE(plugin->usesSerialPort());
    EXPECT_TRUE(plugin->hasDiagnostics(0));
    plugin->start();
    EXPECT_EQ(node.getInt("port", -1), 1);
    ASSERT_TRUE(plugin->HasPort());
    EXPECT_EQ(P5()->GetDataReceiver(), plugin.get());
    EXPECT_EQ(P5()->GetPortSettings().BaudRate, BAUD9600);
    EXPECT_EQ(P5()->GetPortSettings().DataBits, DATA_8);
    ASSERT_TRUE(ProcessUntil([&] { return P5()->IsOpen(); }));
    Echoes("ab");
    Echoes("\x01\xff");
}

TEST_F(DebugPluginTest, AStopFreesThePortAndTheListenerAndAStartTakesThemOnceAgain)
{
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        plugin->start();
        plugin->start(); // a second start adds nothing
        EXPECT_EQ(subscriber.GuidanceListenerCount(), 1);
        EXPECT_EQ(P5()->GetDataReceiver(), plugin.get());
        ASSERT_TRUE(ProcessUntil([&] { return P5()->IsOpen(); }));
        Echoes("xy");
        plugin->stop();
        EXPECT_EQ(subscriber.GuidanceListenerCount(), 0);
        EXPECT_EQ(P5()->GetDataReceiver(), nullptr);
        // The port's next owner finds it free.
        EXPECT_NE(ports->GetPortThread(1, false), nullptr);
    }
    // A port that someone else holds is left alone.
    CPortDataReceiver* other = reinterpret_cast<CPortDataReceiver*>(&node);
    P5()->SetDataReceiver(other);
    plugin->start();
    EXPECT_FALSE(plugin->HasPort());
    EXPECT_EQ(P5()->GetDataReceiver(), other);
    plugin->stop();
    EXPECT_EQ(P5()->GetDataReceiver(), other);
    P5()->SetDataReceiver(nullptr);
}

TEST_F(DebugPluginTest, TheSpacingItemShowsTheDistanceBetweenFixesAtFiveASecond)
{
    struct SCase { double kmh; double metres; };
    const SCase cases[] = {{18.0, 1.0}, {0.0, 0.0}, {36.0, 2.0}, {9.0, 0.5}};
    plugin->start();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kmh);
        EXPECT_DOUBLE_EQ(CDebugPlugin::Spacing(c.kmh), c.metres);
        SGPSData fix;
        fix.m_Speed = c.kmh;
        SNavDataMessage nav;
        nav.m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
        plugin->OnGuidanceData(&nav);
        EXPECT_EQ(plugin->SpacingItem()->GetValue(), QString::number(c.metres, 'f', 1) + " m");
    }
    // A fix without a speed leaves the text.
    SNavDataMessage nav;
    nav.m_pVehicleGPSData = std::make_shared<SGPSData>();
    plugin->OnGuidanceData(&nav);
    EXPECT_EQ(plugin->SpacingItem()->GetValue(), "0.5 m");
}

// The spacing is a length in the display units: a switch of units shows
// it in the new ones at once, without a new fix.
TEST_F(DebugPluginTest, ASwitchOfUnitsShowsTheSpacingAgainAtOnce)
{
    DisplaySetup::SSystemCalls calls;
    calls.displayUnitsChanged = [this] { plugin->displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    DisplaySetup::SetDisplayUnits(0);
    plugin->start();
    SGPSData fix;
    fix.m_Speed = 36.0;
    SNavDataMessage nav;
    nav.m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
    plugin->OnGuidanceData(&nav);
    ASSERT_EQ(plugin->SpacingItem()->GetValue(), "2.0 m");
    DisplaySetup::SetDisplayUnits(1);
    EXPECT_EQ(plugin->SpacingItem()->GetValue(), kFormatFeetInches1Dp.Format(2.0 / 0.3048));
    DisplaySetup::SetDisplayUnits(2);
    EXPECT_EQ(plugin->SpacingItem()->GetValue(), kFormatFeet1Dp.Format(2.0 / 0.3048));
    DisplaySetup::SetDisplayUnits(0);
    EXPECT_EQ(plugin->SpacingItem()->GetValue(), "2.0 m");
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
}

class DebugFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        SGuiServices services;
        services.isAdminMode = [this] { return admin; };
        services.requestAdminMode = [this](const QString&) { ++asked; return grant; };
        GuiServices::Install(services);
    }
    void TearDown() override
    {
        GuiServices::Uninstall();
        GuiTest::TearDown();
    }

    LoggedTempRoot root;
    CPreferences preferences;
    bool admin = true;
    bool grant = false;
    int asked = 0;
};

TEST_F(DebugFormTest, StartStoresTheChosenMinutesPublishesTheStartAndDisablesItself)
{
    const int minutes[] = {1, 5, 60, 120, 720};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        DebugDialog form;
        EXPECT_EQ(form.GetTitleLabel()->text(), "Debug");
        EXPECT_EQ(form.DurationBox()->count(), 5);
        EXPECT_EQ(form.Pages()->currentIndex(), 0);
        form.findChild<QPushButton*>("hopperTestButton")->click();
        EXPECT_EQ(form.Pages()->currentIndex(), 1);
        ASSERT_TRUE(form.StartButton()->isEnabled());
        BusProbe probe({kButtonStateMessage});
        form.DurationBox()->setCurrentIndex(row);
        form.StartButton()->click();
        EXPECT_EQ(preferences.m_hopperTestDuration.Get(), minutes[row]);
        EXPECT_TRUE(probe.WaitFor(kButtonStateMessage, 0));
        EXPECT_FALSE(form.StartButton()->isEnabled());
    }
    EXPECT_EQ(asked, 0);
}

TEST_F(DebugFormTest, OutsideAdministrationModeARefusedPasswordStartsNothing)
{
    admin = false;
    preferences.m_hopperTestDuration.Set(60);
    DebugDialog form;
    BusProbe probe({kButtonStateMessage});
    form.DurationBox()->setCurrentIndex(4);
    form.StartButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(preferences.m_hopperTestDuration.Get(), 60);
    EXPECT_TRUE(form.StartButton()->isEnabled());
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(probe.Count(kButtonStateMessage), 0);
    // The springiness page stays hidden and OK leaves its value.
    preferences.m_onlineSpringiness.Set(0.3);
    DebugDialog again;
    again.findChild<QPushButton*>("okButton")->click();
    EXPECT_NEAR(preferences.m_onlineSpringiness.Get(), 0.3, 1e-6);
    EXPECT_FALSE(again.findChild<QWidget*>("test2")->isEnabled());
    EXPECT_EQ(again.findChild<QPushButton*>("test3")->text(), "Font Test");
}
