// The steering plugins on the run screen, as the driver meets them: the
// engage button's presses become Autoguide requests on the bus, the
// controller's reports correct the button, the engaged time counts on a
// monotonic clock and travels with the field's event, the information items
// carry their formats, and the implement plugin borrows the button for its
// two-stage engage. No controller is attached: the plugins run without a
// manager and the tests play the manager's notices.
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/ReadOnlySlider.h"
#include "core/GUI/TabPanels.h"
#include "core/GUI/VehicleSetup.h"
#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLTypes.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/Steerline/ImplementSteeringPlugin.h"
#include "plugins/Steerline/SteerlineCalibrationDialog.h"
#include "plugins/Steerline/SteerlineControlPanel.h"
#include "core/Bus/SteerlineMessages.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "plugins/System/SystemPlugin.h"
#include "platform/Shell.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "../../libs/fpl/OwnedSwath.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using namespace GuiHarness;

namespace {

const int kOn = CSteerlinePlugin::eAutoGuideOn;
const int kImplementOn = CSteerlinePlugin::eAutoGuideImplementOn;
const int kOff = CSteerlinePlugin::eAutoGuideOff;

SThreadedMessagePtr Status(int purpose, int systemState, int noAuto = 0, bool changed = false)
{
    SSX_StatusInfo status;
    status.m_StatusWord0 = 2;
    status.m_StatusWord1 = systemState;
    status.m_NoAutoReason = noAuto;
    return std::make_shared<SSX_StatusInfoMessage>(kSteeringNoticeMessage,
                                                   changed ? int(eSX_StatusInfoChanged) : int(eSX_StatusInfo),
                                                   purpose, status);
}

std::shared_ptr<SNavDataMessage> NavRecord(double crossTrack, float angle = 500.0f, int source = 1)
{
    auto fix = std::make_shared<SGPSData>();
    fix->m_Position.SetLLA(-33.86, 151.20, 41.5, true);
    fix->m_NumSatellites = 11;
    fix->m_HDOP = 0.84f;
    fix->m_DataSource = source;
    auto record = std::make_shared<SNavDataMessage>();
    record->m_pVehicleGPSData = fix;
    record->m_pImplementGPSData = fix;
    record->m_pSecondImplementGPSData = std::make_shared<SGPSData>();
    record->m_CrossTrackError = crossTrack;
    record->m_ImplementCrossTrackError = crossTrack;
    record->m_pNavParam = std::make_shared<FPL_GuidanceInfo>();
    record->m_SteeringAngle = angle;
    record->m_ImplementSteeringAngle = angle;
    return record;
}

class SteeringPluginScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"engage_red.png", "engage_gray.png", "engage_green.png"}));
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        subscriber->Start();
        CSteerlinePlugin::SetClockForTest([this] { return nowMs; });
        config = std::make_unique<ConfigItem>("plugins");
        system = new CSystemPlugin();
        steerline = new CSteerlinePlugin();
        implement = new CImplementSteeringPlugin();
        plugins.addPlugin(system);
        plugins.addPlugin(steerline);
        plugins.addPlugin(implement);
        plugins.setGUISubscriber(subscriber.get());
        for (CPlugin* plugin : plugins.getPlugins()) {
            plugin->setConfiguration(config->getItem(plugin->name(0).toStdString(), true));
            plugin->setField(&field);
            plugin->setRunScreen(screen);
            plugin->setGUISubscriber(subscriber.get());
        }
        implement->setActive(false);
    }
    void TearDown() override
    {
        subscriber->RemoveAllListeners();
        subscriber.reset();
        CDrawThread::Instance()->Stop();
        delete screen;
        CSteerlinePlugin::SetClockForTest(nullptr);
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }

    // Starts the active plugins as the plugin manager does.
    void StartPlugins()
    {
        for (CPlugin* plugin : plugins.getPlugins())
            if (plugin->isActive())
                plugin->start();
    }
    void StopPlugins()
    {
        screen->Stop();
        subscriber->ClearListeners();
        for (CPlugin* plugin : plugins.getPlugins())
            if (plugin->isActive())
                plugin->stop();
    }
    // Guidance data after the availability delay: the button turns grey.
    void MakeAvailable()
    {
        nowMs += CSteerlinePlugin::kAvailabilityDelayMs + 1;
        steerline->OnGuidanceData(NavRecord(0.0).get());
        ASSERT_TRUE(Button()->IsAvailable());
    }
    CEngageButton* Button() const { return steerline->engageButton(); }
    // Presses the button through the event queue; the Autoguide values sent.
    std::vector<int> Press(BusProbe& probe)
    {
        probe.Clear();
        PostClick(Button());
        ProcessEvents(20);
        probe.Flush();
        std::vector<int> values;
        for (const BusProbe::Received& r : probe.Of(kCoreUIMessage))
            values.push_back(r.subType);
        // The request comes back to the plugins through the GUI subscriber.
        if (!values.empty()) {
            EXPECT_TRUE(ProcessUntil(
                [this] { return !steerline->isEngageRequestPending() && !implement->isEngageRequestPending(); }))
                << steerline->isEngageRequestPending() << implement->isEngageRequestPending();
        }
        return values;
    }

    TempRoot root;
    CPreferences preferences;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<ConfigItem> config;
    CPluginManager plugins;
    CSystemPlugin* system = nullptr;
    CSteerlinePlugin* steerline = nullptr;
    CImplementSteeringPlugin* implement = nullptr;
    qint64 nowMs = 1000000;
};

TEST_F(SteeringPluginScreenTest, StartPutsTheButtonAndPanelsOnTheRunScreenAndWritesThePort)
{
    StartPlugins();
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(screen->GetRunButton(1), Button()) << "beside the System plugin's logging button";
    EXPECT_TRUE(Button()->isVisible());
    EXPECT_EQ(Button()->size(), QSize(64, 64));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::CANNOT_ENGAGE);
    EXPECT_FALSE(Button()->IsAvailable());
    ASSERT_NE(steerline->controlPanel(), nullptr);
    EXPECT_TRUE(steerline->controlPanel()->IsVehicle());
    EXPECT_EQ(screen->GetStatusPanel(0), steerline->gpsStatusPanel());
    EXPECT_EQ(steerline->configurationNode()->getInt("port", -1), 0);
    EXPECT_EQ(steerline->infoItems().Count(), 21);
    EXPECT_FALSE(steerline->isReady()) << "no manager, no controller";
    EXPECT_NE(steerline->statusRow().indexOf("Connecting..."), -1);
    EXPECT_NE(steerline->statusRow().indexOf("sx_icon.png"), -1);
    EXPECT_EQ(screen->findChildren<CSteerlineControlPanel*>().size(), 1);
}

TEST_F(SteeringPluginScreenTest, PressesSendAutoguideByTheStateTheButtonShowed)
{
    BusProbe probe({kCoreUIMessage});
    StartPlugins();
    // While unavailable (red, before guidance data) a press changes nothing.
    EXPECT_TRUE(Press(probe).empty());
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kOn}) << "grey: engage";
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::ENGAGED);
    EXPECT_EQ(Press(probe), std::vector<int>{kOff}) << "green: disengage";
    // The controller reports it cannot engage: the red button's press asks
    // it to stay off, never to engage.
    nowMs += 5000;
    steerline->OnSteerlineEvent(Status(1, 2, 0x40));
    probe.Flush();
    probe.Clear();
    ASSERT_EQ(Button()->GetVehicleState(), CEngageButton::CANNOT_ENGAGE);
    EXPECT_EQ(Press(probe), std::vector<int>{kOff});
}

TEST_F(SteeringPluginScreenTest, ControllerReportsCorrectTheButtonAfterTheGracePeriod)
{
    BusProbe probe({kCoreUIMessage});
    StartPlugins();
    MakeAvailable();
    // The controller engaged by itself (nothing pending, long after any
    // engage): the button follows and the request is sent as auto-engaged.
    steerline->OnSteerlineEvent(Status(1, 3));
    ASSERT_TRUE(probe.WaitFor(kCoreUIMessage, kOn));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::ENGAGED);
    steerline->OnCoreUIEvent(kOn); // the request comes back: the clock starts
    probe.Clear();

    // Within the grace after an Autoguide on a "not engaged" report only
    // waits; once it is over the report disengages.
    nowMs += 1500;
    steerline->OnSteerlineEvent(Status(1, 2));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0);
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::ENGAGED);
    nowMs += 600;
    steerline->OnSteerlineEvent(Status(1, 2));
    ASSERT_TRUE(probe.WaitFor(kCoreUIMessage, kOff));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::NOT_ENGAGED);

    // Another controller's report is not this plugin's.
    probe.Clear();
    steerline->OnSteerlineEvent(Status(4, 3));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0);
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::NOT_ENGAGED);
}

TEST_F(SteeringPluginScreenTest, AReportMadeBeforeTheControllerHeardTheDisengageDoesNotEngageAgain)
{
    BusProbe probe({kCoreUIMessage});
    StartPlugins();
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kOn});
    nowMs += 500;
    steerline->OnSteerlineEvent(Status(1, 3)); // it steers
    nowMs += 10000;
    EXPECT_EQ(Press(probe), std::vector<int>{kOff}) << "the driver disengages";
    probe.Clear();

    // The controller's report from before it heard the disengage comes
    // after the request: it waits out the grace, as after an engage.
    nowMs += 100;
    steerline->OnSteerlineEvent(Status(1, 3));
    nowMs += 1800;
    steerline->OnSteerlineEvent(Status(1, 3));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0) << "not engaged again";
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::NOT_ENGAGED);
    // Its reports once the controller took the disengage, then a
    // controller that engages by itself long after: followed as before.
    nowMs += 200;
    steerline->OnSteerlineEvent(Status(1, 2));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0);
    nowMs += 5000;
    steerline->OnSteerlineEvent(Status(1, 3));
    ASSERT_TRUE(probe.WaitFor(kCoreUIMessage, kOn));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::ENGAGED);
}

TEST_F(SteeringPluginScreenTest, ReportsDriveThePerspectiveMapsEngageIndicator)
{
    StartPlugins();
    CMapView3D* view = screen->GetMapView3D();
    ASSERT_NE(view, nullptr);
    struct Case
    {
        int systemState, noAuto, expected;
    };
    const Case cases[] = {{3, 0, CEngageButton::ENGAGED}, {2, 0, CEngageButton::NOT_ENGAGED},
                          {2, 0x10000, CEngageButton::NOT_ENGAGED} /* only the low 16 bits count */,
                          {2, 7, CEngageButton::CANNOT_ENGAGE}, {5, 0, CEngageButton::CANNOT_ENGAGE}};
    for (const Case& c : cases) {
        steerline->OnSteerlineEvent(Status(1, c.systemState, c.noAuto));
        EXPECT_EQ(view->SteeringState(), c.expected) << c.systemState << "/" << c.noAuto;
    }
}

TEST_F(SteeringPluginScreenTest, CalibrationOpensTheVehicleCalibrationFormForThePurpose)
{
    implement->setActive(true);
    StartPlugins();
    EXPECT_TRUE(steerline->hasCalibration(0));
    EXPECT_FALSE(steerline->hasCalibration(1));
    EXPECT_FALSE(steerline->IsControllerReady());
    for (CSteerlinePlugin* plugin : {static_cast<CSteerlinePlugin*>(steerline), static_cast<CSteerlinePlugin*>(implement)}) {
        ModalWatchdog watchdog;
        int purpose = -1;
        WhenModal(
            [&](QWidget* widget) {
                auto* form = qobject_cast<CSteerlineCalibrationDialog*>(widget);
                purpose = form ? form->GetController() : -2;
                static_cast<QDialog*>(widget)->reject();
            },
            "CSteerlineCalibrationDialog");
        plugin->runCalibration(0);
        EXPECT_EQ(purpose, plugin->purpose());
    }
}

TEST_F(SteeringPluginScreenTest, DiagnosticsOpenTheVehicleDiagnosticsFormForThePluginsController)
{
    StartPlugins();
    EXPECT_TRUE(steerline->hasDiagnostics(0));
    ModalWatchdog watchdog;
    bool seen = false;
    WhenModal(
        [&](QWidget* widget) {
            auto* form = qobject_cast<CVehicleDiagnosticsDialog*>(widget);
            ASSERT_NE(form, nullptr);
            seen = true;
            EXPECT_EQ(form->GetController(), 1);
            EXPECT_EQ(form->GetTitleLabel()->text(), QString("Vehicle Controller Setup - Guidance"));
            EXPECT_EQ(form->pos(), screen->window()->frameGeometry().topLeft());
            ASSERT_NE(form->GetGuidanceEngageButton(), nullptr);
            auto* desired = form->findChild<CReadOnlySlider*>("sliderDesired");
            ASSERT_NE(desired, nullptr);
            EXPECT_TRUE(desired->IsReadOnly());
            EXPECT_TRUE(CVehicleDiagnosticsDialog::IsGuidancePageShown());
            form->reject();
        },
        "CVehicleDiagnosticsDialog");
    steerline->runDiagnostics(0);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(CVehicleDiagnosticsDialog::IsAnyPageShown());
}

TEST_F(SteeringPluginScreenTest, ASetupThatChangesThePortAsksForARestart)
{
    BusProbe probe({kSettingChangeMessage});
    StartPlugins();
    struct Case
    {
        bool noFieldOpen;
        const char* choose;
        int port;
        bool restart;
    };
    const Case cases[] = {{false, "P5", 0, false}, {true, "P4", 0, false}, {true, "P5", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choose);
        ModalWatchdog watchdog;
        probe.Clear();
        WhenModal(
            [&](QWidget* widget) {
                auto* form = qobject_cast<CVehicleSetup*>(widget);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(form->GetController(), 1);
                // The port can be chosen only while no field is open.
                EXPECT_EQ(form->GetPortGroup()->isEnabled(), c.noFieldOpen);
                if (form->GetPortGroup()->isEnabled()) {
                    const int index = form->GetPortList()->findText(c.choose);
                    form->GetPortList()->setCurrentIndex(index);
                    emit form->GetPortList()->activated(index);
                }
                form->GetOkButton()->click();
            },
            "CVehicleSetup");
        steerline->runSetup(c.noFieldOpen, 0);
        EXPECT_EQ(steerline->configurationNode()->getInt("port", -1), c.port);
        EXPECT_EQ(steerline->needsRestart(), c.restart);
        probe.Flush();
        EXPECT_EQ(probe.Count(kSettingChangeMessage, 5), c.restart ? 1 : 0);
    }
}

TEST_F(SteeringPluginScreenTest, ALostLinkTurnsAnEngagedButtonGreyAndDisengages)
{
    BusProbe probe({kCoreUIMessage});
    StartPlugins();
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kOn});
    probe.Clear();
    steerline->OnSteerlineEvent(MakeSteeringNotice(eSX_LinkLost, 4));
    probe.Flush();
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::ENGAGED) << "the other controller's link";
    steerline->OnSteerlineEvent(MakeSteeringNotice(eSX_LinkLost, 1));
    ASSERT_TRUE(probe.WaitFor(kCoreUIMessage, kOff));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::NOT_ENGAGED);
    EXPECT_EQ(screen->GetMapView3D()->SteeringState(), CEngageButton::NOT_ENGAGED);
    // A grey button stays as it is and nothing more is sent.
    probe.Clear();
    steerline->OnSteerlineEvent(MakeSteeringNotice(eSX_LinkLost, 1));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0);
}

TEST_F(SteeringPluginScreenTest, ARefusedEngageSendsAutoguideOff)
{
    BusProbe probe({kCoreUIMessage});
    StartPlugins();
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kOn});
    probe.Clear();
    steerline->OnSteerlineEvent(std::make_shared<SSX_EngageAckMessage>(0, 1));
    ASSERT_TRUE(probe.WaitFor(kCoreUIMessage, kOff));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::NOT_ENGAGED);
    // An acknowledgement that engaged, or one of the other controller, does nothing.
    probe.Clear();
    steerline->OnSteerlineEvent(std::make_shared<SSX_EngageAckMessage>(0, 4));
    steerline->OnSteerlineEvent(std::make_shared<SSX_EngageAckMessage>(1, 1));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0);
}

TEST_F(SteeringPluginScreenTest, EngagedTimeCountsOnTheMonotonicClockAndTravelsWithTheField)
{
    StartPlugins();
    EXPECT_EQ(steerline->EngagedTimeText(), QString("0:00:00"));
    steerline->OnCoreUIEvent(kOn);
    nowMs += 59 * 1000 + 400;
    EXPECT_EQ(steerline->EngagedTimeText(), QString("0:00:59"));
    nowMs += (3725 - 59) * 1000;
    EXPECT_EQ(steerline->EngagedTimeText(), QString("1:02:05"));
    // The status report writes the item.
    steerline->OnSteerlineEvent(Status(1, 3));
    EXPECT_EQ(steerline->infoItems().GetItem(CSteerlinePlugin::eEngagedTime)->GetValue(), QString("1:02:05"));
    // Closing the field while engaged adds the running period and stores it.
    steerline->fieldClosing();
    EXPECT_NEAR(field.GetEventRecord().m_EngageTime, 3725.4, 0.01);
    EXPECT_EQ(steerline->EngagedTimeText(), QString("0:00:00"));
    EXPECT_EQ(Button()->GetVehicleState(), CEngageButton::CANNOT_ENGAGE);
    // The time of day is not this clock: reopening restores the stored time
    // and a disengage adds only what passed since the engage.
    steerline->fieldOpened();
    EXPECT_EQ(steerline->EngagedTimeText(), QString("1:02:05"));
    steerline->OnCoreUIEvent(kOn);
    nowMs += 10 * 1000;
    steerline->OnCoreUIEvent(kOff);
    nowMs += 3600 * 1000;
    EXPECT_EQ(steerline->EngagedTimeText(), QString("1:02:15"));
}

// Each disengage writes the event's engaged time into the open visit's
// record on the card, so that a power failure while the field is open
// does not lose it; a period still running reaches it with the
// controller's reports, every ten seconds of it.
TEST_F(SteeringPluginScreenTest, EachDisengageWritesTheEngagedTimeIntoTheOpenVisitsRecord)
{
    InitDbfFieldDefinitions();
    ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    const QString history = CField::DataRoot() + "/C/F/North/EventHistory.dbf";
    auto onCard = [&history] {
        CEventHistoryDbfFile table;
        double seconds = -1.0;
        if (table.Open(history, CDbfFile::eRead) && table.ReadRecord(table.GetRecordCount() - 1))
            table.GetDouble(CEventHistoryDbfFile::eEngageTime, seconds, 1e308);
        table.Close(true);
        return seconds;
    };
    StartPlugins();
    steerline->fieldOpened();
    EXPECT_DOUBLE_EQ(onCard(), 0.0);
    steerline->OnCoreUIEvent(kOn);
    nowMs += 90 * 1000 + 500;
    steerline->OnCoreUIEvent(kOff);
    EXPECT_DOUBLE_EQ(onCard(), 90.5);
    steerline->OnCoreUIEvent(kOn);
    nowMs += 30 * 1000;
    EXPECT_DOUBLE_EQ(onCard(), 90.5) << "nothing written between the controller's reports";
    // A long engaged pass: the controller's next report brings the running
    // time to the card, and so does each one after ten more seconds.
    steerline->OnSteerlineEvent(Status(1, 3));
    EXPECT_DOUBLE_EQ(onCard(), 120.5) << "still engaged";
    nowMs += 9 * 1000;
    steerline->OnSteerlineEvent(Status(1, 3));
    EXPECT_DOUBLE_EQ(onCard(), 120.5) << "written again within ten seconds";
    nowMs += 1 * 1000;
    steerline->OnSteerlineEvent(Status(1, 3));
    EXPECT_DOUBLE_EQ(onCard(), 130.5);
    // A second on while engaged (the controller engaged by itself) keeps
    // the time engaged so far.
    nowMs += 5 * 1000;
    steerline->OnCoreUIEvent(kOn);
    nowMs += 5 * 1000;
    steerline->OnCoreUIEvent(kOff);
    EXPECT_DOUBLE_EQ(onCard(), 140.5);
    nowMs += 30 * 1000;
    steerline->OnCoreUIEvent(kOff);
    EXPECT_DOUBLE_EQ(onCard(), 140.5) << "an off while disengaged adds nothing";
    steerline->fieldClosing();
    field.Close();
    EXPECT_DOUBLE_EQ(onCard(), 140.5);
}

TEST_F(SteeringPluginScreenTest, AStopStartCycleConnectsTheButtonAndMakesItemsOnce)
{
    BusProbe probe({kCoreUIMessage});
    StartPlugins();
    StopPlugins();
    StartPlugins();
    EXPECT_EQ(steerline->infoItems().Count(), 21);
    EXPECT_EQ(screen->GetRunButton(1), Button()) << "beside the System plugin's logging button";
    EXPECT_EQ(screen->GetRunButton(2), nullptr);
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kOn}) << "one press, one request";
    // A second start without a stop adds nothing twice either.
    steerline->start();
    EXPECT_EQ(screen->GetRunButton(2), nullptr);
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kOn});
    // After a stop the button no longer reaches the plugin.
    StopPlugins();
    Button()->SetAvailable(true);
    EXPECT_TRUE(Press(probe).empty());
}

TEST_F(SteeringPluginScreenTest, ThePatternGeneratedMakesTheButtonWaitForGuidanceAgain)
{
    StartPlugins();
    steerline->OnGuidanceData(NavRecord(0.0).get());
    EXPECT_FALSE(Button()->IsAvailable()) << "5000 ms have not passed since the start";
    MakeAvailable();
    steerline->OnOperationEvent(SOperationEvent{11, 0});
    EXPECT_FALSE(Button()->IsAvailable());
    nowMs += 4000;
    steerline->OnGuidanceData(NavRecord(0.0).get());
    EXPECT_FALSE(Button()->IsAvailable());
    nowMs += 1001;
    steerline->OnGuidanceData(NavRecord(0.0).get());
    EXPECT_TRUE(Button()->IsAvailable());
}

// The steering plugin watches for the end of the row: engaged by the
// driver's press, fed the guidance data from the bus, it publishes the
// end-of-row event (11/45) once when the vehicle comes within the warning
// distance (50 m) of the end of the swath guidance follows, heading for
// it. A new straight-line pattern switches the watch off; a curve pattern
// switches it on again.
TEST_F(SteeringPluginScreenTest, TheEndOfTheRowIsWarnedOfOnTheBusWhileEngaged)
{
    FPL_Init();
    FPL_ltp_set_origin({-33.86, 151.20, 40.0});
    // Swath 1 of the library: north from (0, 0) to (0, 400).
    FPL_Swath& swath = _fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
    ASSERT_TRUE(fpltest::FillSwath(&swath, {{0.0, 0.0, 0.0}, {0.0, 200.0, 0.0}, {0.0, 400.0, 0.0}}));
    auto guidance = [](double north) {
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position.SetENU(0.0, north, 0.0);
        fix->m_Heading = 0.0;
        fix->m_DataSource = 1;
        auto record = std::make_shared<SNavDataMessage>();
        record->m_pVehicleGPSData = fix;
        record->m_pImplementGPSData = fix;
        record->m_pNavParam = std::make_shared<FPL_GuidanceInfo>();
        record->m_CurrentSwathNumber = 1;
        record->m_CurrentSwathKind = 2;
        return record;
    };
    BusProbe probe({kOperationEventMessage, kCoreUIMessage});
    StartPlugins();
    // Guidance data reaches the plugin on the bus, through the GUI subscriber.
    auto driveTo = [&](double north) {
        g_Dispatcher.Publish(guidance(north));
        ProcessEvents(20);
        probe.Flush();
    };
    auto warnings = [&] { return probe.Count(kOperationEventMessage, kEndOfRowWarningEvent); };

    for (const int pattern : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "Field.Pattern " << pattern);
        g_pPreferences->m_pattern.Set(pattern);
        ASSERT_TRUE(PublishAndWait(std::make_shared<SThreadedMessage>(kOperationEventMessage, 11),
                                   [&] { return steerline->endOfRowWarning().IsEnabled() == (pattern == 1); }));
        MakeAvailable(); // a new pattern makes the button wait for guidance again
        driveTo(100.0);
        EXPECT_EQ(Press(probe), std::vector<int>{kOn}) << "engaged by the driver";
        probe.Clear();
        driveTo(349.0); // 51 m short of the end
        EXPECT_EQ(warnings(), 0);
        driveTo(352.0);
        EXPECT_EQ(warnings(), pattern == 1 ? 1 : 0);
        driveTo(380.0);
        EXPECT_EQ(warnings(), pattern == 1 ? 1 : 0) << "once per engagement";
        EXPECT_EQ(Press(probe), std::vector<int>{kOff});
    }
    FPL_ScopedLock lock;
    FPL_EmptySwath(&swath);
}

TEST_F(SteeringPluginScreenTest, InformationItemsCarryTheirFormats)
{
    StartPlugins();
    CInfoItemList& items = steerline->infoItems();
    for (int i = 0; i < items.Count(); ++i)
        items.GetItem(i)->SetVisible(true);
    EXPECT_EQ(items.GetItem(CSteerlinePlugin::eHeading)->GetName(), QString("Heading"));

    struct Case
    {
        double crossTrack;
        int correctionMode;
        QString starts;
        bool distance;
    };
    const Case cases[] = {
        {0.0005, 0, "", true}, {-0.25, 0, "< ", true}, {-0.25, 1, "> ", true},
        {0.25, 0, "> ", true}, {1e308, 0, "n/a", false}, {100000.0, 0, "n/a", false},
    };
    for (const Case& c : cases) {
        preferences.m_correctionMode.Set(c.correctionMode);
        steerline->OnSettingChange(1);
        steerline->OnGuidanceData(NavRecord(c.crossTrack).get());
        const QString text = items.GetItem(CSteerlinePlugin::eOfflineDist)->GetValue();
        EXPECT_TRUE(text.startsWith(c.starts)) << c.crossTrack << ": " << text.toStdString();
        if (c.distance) {
            EXPECT_FALSE(text.contains('n')) << text.toStdString();
            EXPECT_EQ(text.startsWith("< ") || text.startsWith("> "), std::fabs(c.crossTrack) > 0.0009);
        }
    }

    // The steering angle on every record; 500 is none.
    steerline->OnGuidanceData(NavRecord(0.0, 500.0f).get());
    EXPECT_EQ(items.GetItem(CSteerlinePlugin::eSteeringAngle)->GetValue(), QString("n/a"));
    steerline->OnGuidanceData(NavRecord(0.0, 12.34f).get());
    EXPECT_TRUE(items.GetItem(CSteerlinePlugin::eSteeringAngle)->GetValue().startsWith("12.3"));

    // GPS items only on every fifth record, and only from this controller's
    // receiver.
    CSteerlinePlugin fresh;
    fresh.infoItems().GetItem(CSteerlinePlugin::eSatellites)->SetVisible(true);
    fresh.infoItems().GetItem(CSteerlinePlugin::eHDOP)->SetVisible(true);
    fresh.infoItems().GetItem(CSteerlinePlugin::eLatitude)->SetVisible(true);
    for (int i = 1; i <= 4; ++i)
        fresh.OnGuidanceData(NavRecord(0.0).get());
    EXPECT_EQ(fresh.infoItems().GetItem(CSteerlinePlugin::eSatellites)->GetValue(), QString());
    fresh.OnGuidanceData(NavRecord(0.0, 500.0f, 4).get());
    EXPECT_EQ(fresh.infoItems().GetItem(CSteerlinePlugin::eSatellites)->GetValue(), QString()) << "another receiver";
    for (int i = 6; i <= 10; ++i)
        fresh.OnGuidanceData(NavRecord(0.0).get());
    EXPECT_EQ(fresh.infoItems().GetItem(CSteerlinePlugin::eSatellites)->GetValue(), QString("11"));
    EXPECT_EQ(fresh.infoItems().GetItem(CSteerlinePlugin::eHDOP)->GetValue(), QString("0.8"));
    const QString latitude = fresh.infoItems().GetItem(CSteerlinePlugin::eLatitude)->GetValue();
    EXPECT_TRUE(latitude.startsWith("33") || latitude.startsWith("-33") || latitude.startsWith("S"))
        << latitude.toStdString();
    EXPECT_FALSE(latitude.contains(", "));
}

TEST_F(SteeringPluginScreenTest, DistanceItemsFollowTheDisplayUnitsAsTheDriverSwitchesThem)
{
    StartPlugins();
    ASSERT_NE(steerline->controlPanel(), nullptr);
    steerline->controlPanel()->SetNudgeTotal(0.254);
    CInfoItemList& items = steerline->infoItems();
    for (int i = 0; i < items.Count(); ++i)
        items.GetItem(i)->SetVisible(true);
    struct Case
    {
        int units;
        const char* nudge;
        const char* offline;
    };
    // Both ways and back: a converter of the plugin's own would keep one.
    const Case cases[] = {{0, "0.25 m", "> 1.50 m"}, {1, "0' 10.0\"", "> 4' 11.1\""}, {0, "0.25 m", "> 1.50 m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        DisplaySetup::SetDisplayUnits(c.units);
        // GPS items are refreshed on every fifth record.
        for (int i = 0; i < 5; ++i)
            steerline->OnGuidanceData(NavRecord(1.5).get());
        EXPECT_EQ(items.GetItem(CSteerlinePlugin::eNudgeTrim)->GetValue(), QString::fromUtf8(c.nudge));
        EXPECT_EQ(items.GetItem(CSteerlinePlugin::eOfflineDist)->GetValue(), QString::fromUtf8(c.offline));
        const QString altitude = items.GetItem(CSteerlinePlugin::eAltitude)->GetValue();
        EXPECT_EQ(altitude.endsWith(QLatin1Char('m')), c.units == 0) << altitude.toStdString();
        EXPECT_EQ(altitude.contains(QLatin1Char('\'')), c.units != 0) << altitude.toStdString();
    }
}

TEST_F(SteeringPluginScreenTest, TheEngagedStateDrivesCoverageLoggingUnderTheLockBit)
{
    preferences.m_controlCoverageLog.Set(true);
    StartPlugins();
    steerline->fieldOpened();
    EXPECT_TRUE(steerline->controlsCoverageLog());
    EXPECT_EQ(system->GetLoggingLock() & (1u << CSteerlinePlugin::kLoggingLockBit),
              1u << CSteerlinePlugin::kLoggingLockBit);
    system->GetOwnLayout()->SetSectionCount(2);
    steerline->OnCoreUIEvent(kOn);
    EXPECT_TRUE(system->IsLogging()) << "its own lock bit does not stop the plugin";
    steerline->OnCoreUIEvent(kOff);
    EXPECT_FALSE(system->IsLogging());
    // The plugin switches logging whatever else holds the lock.
    system->SetLoggingLock(0);
    steerline->OnCoreUIEvent(kOn);
    EXPECT_TRUE(system->IsLogging());
    steerline->OnCoreUIEvent(kOff);
    EXPECT_FALSE(system->IsLogging());
    system->ClearLoggingLock(0);
    steerline->fieldClosing();
    EXPECT_EQ(system->GetLoggingLock(), 0u);
    // Switched off in the settings: the bit goes.
    steerline->fieldOpened();
    preferences.m_controlCoverageLog.Set(false);
    steerline->OnSettingChange(0);
    EXPECT_FALSE(steerline->controlsCoverageLog());
    EXPECT_EQ(system->GetLoggingLock(), 0u);
}

TEST_F(SteeringPluginScreenTest, TheImplementPluginBorrowsTheButtonForItsTwoStageEngage)
{
    BusProbe probe({kCoreUIMessage});
    preferences.m_twoStageEngage.Set(true);
    implement->setActive(true);
    StartPlugins();
    EXPECT_EQ(implement->engageButton(), Button());
    EXPECT_EQ(implement->configurationNode()->getInt("port", -1), 1);
    ASSERT_EQ(implement->infoItems().Count(), 20) << "no heading item";
    EXPECT_EQ(implement->infoItems().GetItem(0)->GetName(), QString("Impl. Altitude"));
    EXPECT_NE(implement->statusRow().indexOf("implement_sx_icon.png"), -1);
    EXPECT_EQ(screen->findChildren<CSteerlineControlPanel*>().size(), 2);
    MakeAvailable();
    EXPECT_EQ(Press(probe), std::vector<int>{kImplementOn}) << "implement first";
    EXPECT_EQ(Press(probe), std::vector<int>{kOn}) << "then the vehicle";
    EXPECT_EQ(Press(probe), std::vector<int>{kOff});

    // Only AutoguideImplement on starts the implement's clock; its
    // "not engaged" report after 2 s disengages an engaged vehicle.
    implement->OnCoreUIEvent(kOn);
    nowMs += 10000;
    implement->OnSteerlineEvent(Status(4, 3));
    EXPECT_EQ(implement->EngagedTimeText(), QString("0:00:00"));
    implement->OnCoreUIEvent(kImplementOn);
    Button()->SetVehicleState(CEngageButton::ENGAGED); // as the vehicle's report sets it
    Button()->SetImplementState(CEngageButton::ENGAGED);
    probe.Clear();
    nowMs += 1000;
    implement->OnSteerlineEvent(Status(4, 2, 0, true));
    probe.Flush();
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0) << "within 2 s of the implement's engage";
    nowMs += 1001;
    implement->OnSteerlineEvent(Status(4, 2, 0, true));
    ASSERT_TRUE(probe.WaitFor(kCoreUIMessage, kOff));
    EXPECT_EQ(Button()->GetImplementState(), CEngageButton::NOT_ENGAGED);

    // Without two-stage engage a grey press engages the vehicle at once.
    preferences.m_twoStageEngage.Set(false);
    implement->OnSettingChange(11);
    Button()->SetVehicleState(CEngageButton::NOT_ENGAGED);
    Button()->SetImplementState(CEngageButton::NOT_ENGAGED);
    EXPECT_EQ(Press(probe), std::vector<int>{kOn});

    // The steering plugin's stop leaves the button with the active
    // implement plugin; the implement plugin's stop takes its slot away.
    steerline->stop();
    EXPECT_EQ(Press(probe), std::vector<int>{kOff});
    implement->stop();
    Button()->SetAvailable(true);
    EXPECT_TRUE(Press(probe).empty());
}

TEST_F(SteeringPluginScreenTest, TheImplementPluginWithoutTheSteeringPluginsButtonTouchesNoButton)
{
    CPluginManager alone;
    CImplementSteeringPlugin* lone = new CImplementSteeringPlugin();
    alone.addPlugin(lone);
    lone->setRunScreen(screen);
    lone->setGUISubscriber(subscriber.get());
    lone->start();
    EXPECT_EQ(lone->engageButton(), nullptr);
    lone->OnSteerlineEvent(Status(4, 3, 0, true));
    lone->OnSettingChange(11);
    lone->OnGuidanceData(NavRecord(0.0, 1.0f, 4).get());
    lone->fieldClosing();
    lone->stop();
}

} // namespace
