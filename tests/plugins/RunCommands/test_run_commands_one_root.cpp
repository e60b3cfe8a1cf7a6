// The three run commands started one after another on one root, in several
// orders, each showing its own demo whatever the one before left there (its
// plugins, the card's field, line, coverage and levelling site, the
// preferences). A step is what the run command does before the display
// starts, scripts/demo-root (the plugins, the demo field), then the whole
// program on that root in a child process: the system object and the
// application from the root's files, the root window, its Run with the demo
// field chosen, and the demo's peers. The child checks that its demo's
// plugin is on and the other demos' off, and that the demo works:
//   run        the demo drive on P4: the field's line guides (the lightbar
//              at its centre on the line), and LOGGING covers ground;
//   steering   the scripted controller on P4: it is set up, gets the line,
//              engages from the button, and the lightbar shows its
//              cross-track;
//   levelling  the blade's receiver on P5 and a valve module on the bus: the
//              module is found, the bench completes (its progress logged
//              once), AUTO engages, the valve commands change as the blade
//              comes onto the plane, and the lightbar shows the guidance on
//              the line the tractor drives along.
// In each, the System Diagnostics form watches both serial ports: the one
// the demo leaves unused has its silent line (scripts/spare-ports, as the
// run commands start it), so no port fault is reported; in the levelling
// demo it counts the valve module on CAN A.
// The program ends as on a SIGTERM: the open field saved and closed, the
// configuration saved.
// One more step runs on a fresh root of its own: the steering demo's setup
// form (Vehicle Controller Setup) as a driver first opens it, its lightbar,
// its ENGAGE, its fault log and warning, and the port they all talk over.

#include "DisplayOnRoot.h"
#include "GuiHarness.h"
#include "LightbarPixels.h"
#include "PtyPeer.h"
#include "PtySteeringPeer.h"
#include "RunCommandsDemo.h"
#include "ScriptedSteeringController.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "BladeReceiverPeer.h"
#include "CanHub.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/ControllerManager.h"
#include "core/DisplayMain.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/PindleDbfFiles.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/HomeWindow.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/RootWindow.h"
#include "core/GUI/RunScreen.h"
#include "core/LevellingControlLink.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/LevellingDesign.h"
#include "core/PelvanApp.h"
#include "core/PortThread.h"
#include "core/Receiver/SystemDiagnosticsServices.h"
#include "core/System.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "steering/SteeringPluginServices.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"
#include "plugins/System/SystemPlugin.h"

#include <QElapsedTimer>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace GuiHarness;

namespace {

enum EDemo { ePlain, eSteering, eLevelling };

// The plugins' types.
const int kManualGuidance = 2;
const int kSteerline = 3;
const int kGradeon = 8;
const int kLeds = 35;

const char* DemoName(EDemo demo)
{
    return demo == ePlain ? "run" : demo == eSteering ? "steering" : "levelling";
}

const char* DemoTest(EDemo demo)
{
    return demo == ePlain ? "Plain" : demo == eSteering ? "Steering" : "Levelling";
}

// The A point of the demo drive's line (its "# A-B line:" header), where
// scripts/run-levelling puts the blade's local origin.
bool DriveLineStart(CPosition& a)
{
    std::ifstream in(PELVAN_DEMO_DRIVE);
    std::string line;
    while (std::getline(in, line) && !line.empty() && line[0] == '#') {
        double lat = 0.0, lon = 0.0, alt = 0.0;
        if (std::sscanf(line.c_str(), "# A-B line: %lf %lf %lf", &lat, &lon, &alt) == 3)
            return a.SetLLA(lat, lon, alt, true);
    }
    return false;
}

// ---- the program on the shared root (a child process) ------------------------

class DemoOnSharedRoot : public DisplayOnRoot::DisplayTest
{
protected:
    void SetUp() override
    {
        if (!std::getenv("PELVAN_DEMO_ROOT"))
            GTEST_SKIP() << "a step of RunCommandsOnOneRoot, started by it";
        ASSERT_NO_FATAL_FAILURE(PrepareProgram());
        SteeringPluginServices::Install();
        LevellingControlServices::Install();
        SystemDiagnosticsServices::Install();
        // OK on the field selection: the demo field.
        ASSERT_NO_FATAL_FAILURE(MakeRootWindow());
        // The driver answers every box the program shows: Yes where it asks
        // (the valve module found), else OK; each one's text is kept.
        AnswerBoxes({"Yes", "OK"});
    }
    // As on a SIGTERM: the open field saved and closed.
    void TearDown() override
    {
        CloseDisplay();
        CLevelDesignStore::SetServices({});
        CGradeonPlugin::SetClockForTest(nullptr);
        m_receiver.reset();
        m_module.reset();
        m_peer.reset();
        SystemDiagnosticsServices::Uninstall();
        LevellingControlServices::Uninstall();
        SteeringPluginServices::Uninstall();
    }
    void StopPeers() override
    {
        if (m_receiver)
            m_receiver->Stop();
    }

    // The demo's plugin on, the other demos' off, as the program took them
    // from the root's settings.
    void ExpectPluginsOf(int active)
    {
        for (int type : {kManualGuidance, kSteerline, kGradeon}) {
            CPlugin* plugin = CSystem::getPlugin(type);
            ASSERT_NE(plugin, nullptr) << type;
            EXPECT_EQ(plugin->isActive(), type == active) << plugin->name(0).toStdString();
        }
    }
    // The program's start: the home screen, then the system with its
    // plugins (a box a plugin asks for at once needs a screen to show on).
    void Start() { StartScreensAndSystem(*m_app, *m_root); }
    // Run (F6), then OK on the field selection.
    void Run()
    {
        ASSERT_NO_FATAL_FAILURE(PressRun());
        CField* field = CSystem::getField();
        ASSERT_TRUE(field->IsOpen());
        EXPECT_EQ("Demo Field", field->GetFieldName().toStdString());
    }
    // Its stored line, selected.
    void ExpectTheDemoLine()
    {
        CField* field = CSystem::getField();
        const std::vector<SSwathDesc> swaths = field->GetSwathList();
        ASSERT_FALSE(swaths.empty()) << "the demo field has no line";
        EXPECT_EQ("AB Line 1", swaths[0].name.toStdString());
        EXPECT_EQ(0, field->GetActiveSwathIndex());
    }
    // The pictures the lightbar shows: '.' grey, 'G' green, 'R' red, 'O'
    // orange.
    std::string Leds() const
    {
        CLightbarWidget* bar = Screen()->GetLightbar();
        std::string leds;
        for (int i = 0; i < kLeds; ++i) {
            const std::string name = bar->LedPictureName(i);
            leds += name == "green_led.png" ? 'G' : name == "red_led.png" ? 'R' : name == "orange_led.png" ? 'O' : '.';
        }
        return leds;
    }
    static std::string LitAbout(int offset, char colour)
    {
        std::string leds(kLeds, '.');
        for (int i = offset + kLeds / 2 - 1; i <= offset + kLeds / 2 + 1; ++i)
            leds[static_cast<std::size_t>(i)] = colour;
        return leds;
    }
    bool LightbarShows(int offset, char colour)
    {
        return ProcessUntil([&] { return Screen()->GetLightbar()->IsActive() && Leds() == LitAbout(offset, colour); },
                            ScaledTimeoutMs(10000));
    }
    // The lines of the log from the offset on that hold the text.
    std::vector<std::string> LogLines(std::size_t from, const std::string& text) const
    {
        const std::string log = Log();
        std::vector<std::string> lines;
        std::size_t at = std::min(from, log.size());
        while (at < log.size()) {
            std::size_t end = log.find('\n', at);
            if (end == std::string::npos)
                end = log.size();
            const std::string line = log.substr(at, end - at);
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    // System Diagnostics opened and closed (the driver's OK) as from the
    // System plugin's page: it watches both serial ports, and neither is
    // reported as a port that cannot be opened.
    void ExpectDiagnosticsWithoutPortFault()
    {
        const std::size_t mark = Log().size();
        const std::size_t boxes = m_boxes.size();
        CSystemPlugin* system = CSystemPlugin::Instance();
        ASSERT_NE(system, nullptr);
        system->runDiagnostics(0);
        // A port thread reports a failed open on its own time.
        ProcessEvents(1500);
        for (std::size_t i = boxes; i < m_boxes.size(); ++i)
            EXPECT_EQ(std::string::npos, m_boxes[i].find("could not be opened")) << m_boxes[i];
        const std::vector<std::string> faults = LogLines(mark, "could not be opened");
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
    // System Diagnostics kept open: at every refresh CAN A counts the valve
    // module, also once it has been quiet long enough to be asked for its
    // address claim (it sends only when the display asks), and CAN B, where
    // no node is, none. Ends two refreshes after the module answered a
    // request the form made.
    void ExpectDiagnosticsCountTheValveModule(CCanHub& hub)
    {
        auto claims = [&hub] {
            int n = 0;
            for (const CanHubFrame& f : hub.Frames())
                n += f.bus == 0 && f.Pgn() == 0xEE00 && f.Source() == 0x80 ? 1 : 0;
            return n;
        };
        m_answerer->stop();
        std::vector<std::string> counts;
        bool shown = false;
        bool answered = false;
        WhenModal([&](QWidget* form) {
            shown = true;
            QLabel* a = form->findChild<QLabel*>("CanADeviceCountValue");
            QLabel* b = form->findChild<QLabel*>("CanBDeviceCountValue");
            QTimer* refresh = form->findChild<QTimer*>();
            if (a && b && refresh) {
                counts.push_back(a->text().toStdString() + "/" + b->text().toStdString());
                QObject::connect(refresh, &QTimer::timeout, form, [&counts, a, b] {
                    counts.push_back(a->text().toStdString() + "/" + b->text().toStdString());
                });
                const int before = claims();
                std::size_t answeredAt = 0;
                ProcessUntil([&] {
                    if (!answered && claims() > before) {
                        answered = true;
                        answeredAt = counts.size();
                    }
                    return answered && counts.size() >= answeredAt + 2;
                }, ScaledTimeoutMs(20000));
            }
            static_cast<QDialog*>(form)->accept();
        }, "SystemDiagnosticsDialog");
        CSystemPlugin* system = CSystemPlugin::Instance();
        ASSERT_NE(system, nullptr);
        system->runDiagnostics(0);
        m_answerer->start();
        ASSERT_TRUE(shown);
        std::string shownCounts;
        for (const std::string& c : counts)
            shownCounts += c + " ";
        EXPECT_TRUE(answered) << "the form never asked the quiet module for its claim: " << shownCounts;
        ASSERT_FALSE(counts.empty());
        for (const std::string& c : counts)
            EXPECT_EQ("1/0", c) << "CAN A/CAN B devices at each refresh: " << shownCounts;
    }
    // The message the run screen's map shows ("" for none): heading, text.
    std::string Overlay() const
    {
        IRunScreenMap* map = Screen() ? Screen()->GetMainMap() : nullptr;
        IMessageOverlay* overlay = map ? map->MessageOverlay() : nullptr;
        if (!overlay || !overlay->IsShown())
            return std::string();
        return (overlay->GetHeading() + "|" + overlay->GetText()).toStdString();
    }

    // The steering demo as far as the driver's first ENGAGE: the scripted
    // controller on P4, there before the display, relaying the demo drive
    // as its receiver's sentences (its script as the test left it); the
    // controller set up (the home screen names it and the vehicle), Run
    // with the demo field and its line, the line at the controller and the
    // run screen's ENGAGE ready.
    void StartSteeringDemo(CEngageButton*& button)
    {
        ASSERT_NE(RunCommandsDemo::g_pty, nullptr);
        SteeringTest::ScriptFullController(m_controller);
        m_controller.systemState = 2;
        m_peer = std::make_unique<SteeringTest::CPtySteeringPeer>(*RunCommandsDemo::g_pty, m_controller);
        m_peer->Start();
        FeedDemoDrive([this](const std::string& epoch) {
            std::size_t from = 0;
            for (std::size_t end; (end = epoch.find('\n', from)) != std::string::npos; from = end + 1)
                m_controller.RelaySentence(epoch.substr(from, end + 1 - from));
        });
        Start();
        ExpectPluginsOf(kSteerline);
        ExpectDiagnosticsWithoutPortFault();
        ASSERT_TRUE(ProcessUntil([] {
            CAbstractController* c = CSystem::getControllerManager()->FindControllerByType(7);
            return c && c->IsReady();
        }, ScaledTimeoutMs(60000))) << "the controller was not set up\n" << LogTail();
        // The home screen names the controller and the vehicle it reports once
        // the display has set it up, as the README tells.
        ASSERT_EQ(m_root->GetCurrentWindow(), m_root->GetHomeWindow());
        QLabel* status = m_root->GetHomeWindow()->GetStatusLabel();
        EXPECT_TRUE(ProcessUntil([status] {
            return status->text().contains("Tillnav Steerline Controller") &&
                   status->text().contains("Vehicle: Tractor A");
        }, ScaledTimeoutMs(10000))) << status->text().toStdString();
        Run();
        ExpectTheDemoLine();

        auto* plugin = dynamic_cast<CSteerlinePlugin*>(CSystem::getPlugin(kSteerline));
        ASSERT_NE(plugin, nullptr);
        button = plugin->engageButton();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(ProcessUntil([this] { return !m_controller.PathSends().empty(); }, ScaledTimeoutMs(30000)))
            << "the line never went to the controller\n" << LogTail();
        ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                                 ScaledTimeoutMs(30000)))
            << "the button never became ready\n" << LogTail();
    }

    // ENGAGE pressed (on the run screen's button or one that follows it)
    // until the controller steers and the run screen's button shows it. The
    // button is unavailable for a few seconds after each new line, and the
    // line's generation reaches the screen on its own way, not with the
    // line to the controller: on a loaded machine it can come just after
    // the button was seen ready, and the press is lost as a driver's would
    // be. The button shows that (cannot engage), and the press is given
    // again once it is back.
    void Engage(QWidget* pressed, CEngageButton* button)
    {
        const std::size_t before = m_controller.EngageCommands(true);
        bool engaged = false;
        for (int press = 0; press < 2 && !engaged; ++press) {
            ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                                     ScaledTimeoutMs(30000)))
                << LogTail();
            PostClick(pressed);
            bool wentUnavailable = false;
            engaged = ProcessUntil([&] {
                const int state = button->GetVehicleState();
                wentUnavailable = wentUnavailable || state == CEngageButton::CANNOT_ENGAGE;
                return state == CEngageButton::ENGAGED && m_controller.EngageCommands(true) > before;
            }, ScaledTimeoutMs(10000));
            ASSERT_TRUE(engaged || wentUnavailable) << "the press was lost on a ready button\n" << LogTail();
        }
        ASSERT_TRUE(engaged) << LogTail();
    }

    // Vehicle Controller Setup as the driver goes through it (see the
    // SteeringForms test); the log from mark on.
    void DriveVehicleControllerSetup(CVehicleDiagnosticsDialog& form, CEngageButton* button, std::size_t mark)
    {
        // The Guidance page's lightbar: every LED drawn, evenly, the middle
        // one at the bar's middle and lit with its neighbours.
        auto* bar = form.findChild<QWidget*>("cLightBarXTE");
        ASSERT_NE(bar, nullptr);
        const std::string onLine = std::string(10, '.') + "GGG" + std::string(10, '.');
        std::vector<LightbarPixels::SLed> leds;
        EXPECT_TRUE(ProcessUntil([&] {
            leds = LightbarPixels::Leds(Grab(bar), 16);
            return LightbarPixels::Colours(leds) == onLine;
        }, ScaledTimeoutMs(5000))) << LightbarPixels::Colours(leds);
        EXPECT_EQ(leds.size(), 23u);
        if (leds.size() == 23u) {
            EXPECT_GE(leds.front().left, 0);
            EXPECT_LT(leds.back().right, bar->width());
            EXPECT_NEAR(leds[11].Middle2(), bar->width(), 1) << "the middle LED at the bar's middle";
        }
        ProcessEvents(3000);

        // View Fault Log: the faults form, empty on a card without a
        // history, no error logged; left open a while.
        bool faultsShown = false;
        WhenModal(
            [&](QWidget* faults) {
                for (const char* list : {"listBoxActiveFaults", "listBoxFaultHistory"}) {
                    auto* box = faults->findChild<QListWidget*>(list);
                    ASSERT_NE(box, nullptr);
                    EXPECT_EQ(box->count(), 0) << list;
                }
                ProcessEvents(3000);
                faultsShown = true;
                static_cast<QDialog*>(faults)->reject();
            },
            "CSteerlineFaultDialog", ScaledTimeoutMs(10000));
        Click(form.findChild<QPushButton*>("pushButtonViewFaultLog"));
        EXPECT_TRUE(ProcessUntil([&] { return faultsShown; }, ScaledTimeoutMs(10000)));
        const std::vector<std::string> errors = LogLines(mark, "ERROR");
        EXPECT_TRUE(errors.empty()) << errors.front();

        // View Warning: the controller's warning, shown again; left open a
        // while.
        QPushButton* warning = form.findChild<QPushButton*>("pushButtonAckWarning");
        EXPECT_TRUE(ProcessUntil([&] { return warning->isEnabled(); }, ScaledTimeoutMs(5000)));
        QString shown;
        WhenModal(
            [&](QWidget* box) {
                for (QLabel* label : box->findChildren<QLabel*>())
                    shown += label->text();
                ProcessEvents(3000);
                if (QAbstractButton* ok = FindButton(box, "OK"))
                    ok->click();
                else
                    box->close();
            },
            "CMessageBox", ScaledTimeoutMs(10000));
        Click(warning);
        EXPECT_TRUE(ProcessUntil([&] { return !shown.isEmpty(); }, ScaledTimeoutMs(10000)));
        EXPECT_TRUE(shown.contains("Door Is Open")) << shown.toStdString();

        // The other pages a while each, then back.
        for (const char* page : {"pushButtonSteering", "pushButtonDetails", "pushButtonGuidance"}) {
            Click(form.findChild<QPushButton*>(page));
            ProcessEvents(3000);
        }

        // The page's ENGAGE: as the run screen's shows it (ready), and a
        // press engages and disengages as one there does, also at once
        // after the engage.
        CEngageButton* engage = form.GetGuidanceEngageButton();
        EXPECT_TRUE(ProcessUntil([&] {
            return engage->isEnabled() && engage->GetVehicleState() == button->GetVehicleState() &&
                   engage->GetVehicleState() == CEngageButton::NOT_ENGAGED;
        }, ScaledTimeoutMs(5000))) << "the run screen's shows " << button->GetVehicleState() << ", the page's "
                                   << engage->GetVehicleState() << (engage->isEnabled() ? "" : " (disabled)");
        ASSERT_NO_FATAL_FAILURE(Engage(engage, button));
        EXPECT_TRUE(ProcessUntil([&] { return engage->GetVehicleState() == CEngageButton::ENGAGED; },
                                 ScaledTimeoutMs(5000)));
        const std::size_t disengages = m_controller.EngageCommands(false);
        PostClick(engage);
        EXPECT_TRUE(ProcessUntil([&] {
            return button->GetVehicleState() == CEngageButton::NOT_ENGAGED &&
                   engage->GetVehicleState() == CEngageButton::NOT_ENGAGED &&
                   m_controller.EngageCommands(false) > disengages;
        }, ScaledTimeoutMs(10000))) << LogTail();
        // It stays disengaged.
        ProcessEvents(3000);
        EXPECT_EQ(button->GetVehicleState(), CEngageButton::NOT_ENGAGED) << LogTail();
        EXPECT_EQ(m_controller.SystemState(), 2);
    }

    // The steering demo's controller.
    SteeringTest::CScriptedSteeringController m_controller;
    std::unique_ptr<SteeringTest::CPtySteeringPeer> m_peer;
    // The levelling demo's valve module and blade receiver.
    std::unique_ptr<CValvePersona> m_module;
    std::unique_ptr<BladeReceiverPeer::CBladeReceiver> m_receiver;
    static inline QElapsedTimer s_started;
};

TEST_F(DemoOnSharedRoot, Plain)
{
    // The receiver on P4.
    ASSERT_NE(RunCommandsDemo::g_pty, nullptr);
    FeedDemoDrive([](const std::string& epoch) { RunCommandsDemo::g_pty->WriteAll(epoch, 1000); });
    Start();
    ExpectPluginsOf(kManualGuidance);
    ExpectDiagnosticsWithoutPortFault();
    Run();
    ExpectTheDemoLine();
    // The vehicle drives on the line: the lightbar lit at its centre.
    EXPECT_TRUE(LightbarShows(0, 'G')) << Leds() << "\n" << LogTail();

    // LOGGING: the implement's swath is recorded as the vehicle drives.
    CCoverageLoggingThread* coverage = Coverage();
    ASSERT_NE(coverage, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return coverage->IsFieldActive(); }, ScaledTimeoutMs(10000)));
    CSystemPlugin* system = CSystemPlugin::Instance();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->SetLogging(true));
    EXPECT_TRUE(ProcessUntil([&] { return coverage->GetLayerCount() > 0 && coverage->GetLayer(0)->GetLoggedArea() > 100.0; },
                             ScaledTimeoutMs(20000)))
        << (coverage->GetLayerCount() > 0 ? coverage->GetLayer(0)->GetLoggedArea() : -1.0) << "\n" << LogTail();
    system->SetLogging(false);
    EXPECT_EQ(std::string::npos, Boxes().find("too far")) << Boxes();
}

TEST_F(DemoOnSharedRoot, Steering)
{
    // 0.2 m off its line.
    m_controller.SetValue("ROXTE", "0.2");
    CEngageButton* button = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartSteeringDemo(button));
    EXPECT_TRUE(LightbarShows(0, 'G')) << Leds();

    // ENGAGE: the controller steers and the lightbar shows its cross-track
    // (0.2 m: 6 LEDs at 0.03 m an LED).
    ASSERT_NO_FATAL_FAILURE(Engage(button, button));
    EXPECT_TRUE(LightbarShows(6, 'R')) << Leds();
    // ENGAGE again: disengaged, the display's own guidance again.
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                             ScaledTimeoutMs(10000)));
    EXPECT_TRUE(LightbarShows(0, 'G')) << Leds();
    EXPECT_EQ(std::string::npos, Boxes().find("too far")) << Boxes();
}

// The steering demo's setup form as a driver first meets it, on a fresh
// root (OneDemoOnAFreshRoot, whose LED pictures are solid colours, read by
// LightbarPixels.h): Configuration, Steerline, Diagnostics opens Vehicle
// Controller Setup over the run screen. The Guidance page's small lightbar
// draws all its 23 LEDs, the lit ones about its middle with the vehicle on
// the line; its ENGAGE shows what the run screen's shows and engages and
// disengages as that one does. View Fault Log, on a card without a fault
// history, lists nothing and logs no error; View Warning shows the warning
// the controller reports. Each is left open a while, the pages too, and all
// the while the port's transmit ring stays far from full and refuses
// nothing.
TEST_F(DemoOnSharedRoot, SteeringForms)
{
    // On its line; a warning of no consequence ("Door Is Open") reported
    // all along, level 0 (not shown by itself), with the texts of 64.
    m_controller.SetValue("ROXTE", "0");
    m_controller.SetValue("ROMaxWarnings", "64");
    m_controller.SetWarning(13, 0);
    CEngageButton* button = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartSteeringDemo(button));
    CPortThread* port = CSystem::getPortManager()->GetPortThread(0, true);
    ASSERT_NE(port, nullptr);
    auto* plugin = dynamic_cast<CSteerlinePlugin*>(CSystem::getPlugin(kSteerline));
    ASSERT_NE(plugin, nullptr);

    m_answerer->stop();
    const std::size_t mark = Log().size();
    const int refused = port->GetRefusedWriteCount();
    port->ResetTransmitPeak();
    bool driven = false;
    WhenModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<CVehicleDiagnosticsDialog*>(modal);
            if (form)
                DriveVehicleControllerSetup(*form, button, mark);
            driven = form != nullptr;
            // Closed whatever went wrong: OK.
            Click(FindButton(modal, "OK"));
        },
        "CVehicleDiagnosticsDialog", ScaledTimeoutMs(10000));
    // Configuration, Steerline (its first page), Diagnostics.
    plugin->runDiagnostics(0);
    m_answerer->start();
    EXPECT_TRUE(driven);
    const int peak = port->GetTransmitPeak();
    std::printf("Reported: at most %d bytes waited in P4's transmit ring (of %d)\n", peak,
                CPortThread::kTransmitCapacity - 1);
    EXPECT_EQ(port->GetRefusedWriteCount(), refused);
    const std::vector<std::string> full = LogLines(mark, "transmit buffer full");
    EXPECT_TRUE(full.empty()) << full.front();
    EXPECT_LE(peak, CPortThread::kTransmitCapacity * 3 / 4);
}

TEST_F(DemoOnSharedRoot, Levelling)
{
    CCanHub* hub = RunCommandsDemo::g_hub;
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(hub->WaitForClients(0, 1));
    m_module = std::make_unique<CValvePersona>(*hub, 0, 0x80, CValvePersona::Settings());
    m_module->Claim();
    // The blade's receiver on P5.
    ASSERT_NE(RunCommandsDemo::g_pty, nullptr);
    Start();
    ExpectPluginsOf(kGradeon);
    ExpectDiagnosticsWithoutPortFault();
    auto* plugin = dynamic_cast<CGradeonPlugin*>(CSystem::getPlugin(kGradeon));
    ASSERT_NE(plugin, nullptr);
    Run();
    // The blade stands on the demo line 10 m from the field's origin, the line's
    // A point (scripts/run-levelling's --at).
    CPosition origin;
    ASSERT_TRUE(CSystem::getField()->GetFieldOrigin(origin)) << "the demo field has no origin";
    CPosition a;
    ASSERT_TRUE(DriveLineStart(a));
    EXPECT_LT(origin.DistanceTo(a), 0.01) << "the field's origin is not where scripts/run-levelling puts the blade";
    m_receiver = std::make_unique<BladeReceiverPeer::CBladeReceiver>(*RunCommandsDemo::g_pty, *m_module, BladeReceiverPeer::kAntennaHeight);
    m_receiver->SetHeight(0.3);
    m_receiver->Start();
    // The plugin's averaging runs ten times the wall clock.
    s_started.start();
    CGradeonPlugin::SetClockForTest([] { return s_started.elapsed() * 10; });

    // The valve module is found; the driver answers Yes.
    CGDController* controller = plugin->GetController();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(ProcessUntil([controller] { return controller->IsAwaitingConfirmation() || !controller->IsDetecting(); },
                             ScaledTimeoutMs(20000)))
        << LogTail();
    ASSERT_TRUE(ProcessUntil([controller] { return !controller->IsDetecting(); }, ScaledTimeoutMs(10000))) << LogTail();
    // The blade's fixes reach the plugin (they are good for levelling only
    // once benched, the display's default).
    ASSERT_TRUE(ProcessUntil([plugin] { return plugin->GetBladePoint().LengthSquared() > 0.0; }, ScaledTimeoutMs(10000)))
        << LogTail();

    // Bench: the averaging completes and makes the master benchmark.
    QPushButton* bench = plugin->GetControlPanel()->findChild<QPushButton*>("gdBenchButton");
    ASSERT_NE(bench, nullptr);
    const std::size_t benchStart = Log().size();
    bench->click();
    ASSERT_TRUE(bench->isChecked());
    ASSERT_TRUE(ProcessUntil([bench] { return !bench->isChecked(); }, ScaledTimeoutMs(30000))) << LogTail();
    // The log has the averaging once as it starts and its end once, not
    // every progress refresh (a demo before this one on the root leaves the
    // master benchmark: then it is a rebench).
    ProcessEvents(500);
    const bool rebench = !LogLines(benchStart, "Re-benching").empty();
    EXPECT_EQ(1u, LogLines(benchStart, rebench ? "Re-benching" : "Creating Benchmark").size()) << LogTail();
    EXPECT_EQ(1u, LogLines(benchStart, rebench ? "Rebench completed" : "Benching complete.").size()) << LogTail();
    CGradeonSystem* site = CSystem::getField()->GetGradeonSystem();
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->HasOrigin());
    EXPECT_TRUE(site->GetBenchedFlag());

    // The map's message: the bench's result on top (the notice of the
    // benchmark under it).
    EXPECT_TRUE(ProcessUntil([&] { return Overlay().find(rebench ? "Rebench completed" : "Benching complete.") == 0; },
                             ScaledTimeoutMs(5000)))
        << Overlay();

    // Design, as the README walks it: the master benchmark picked in the plane
    // editor's list, Generate Plane, OK. The site holds the plane and AUTO
    // can be pressed.
    {
        m_answerer->stop();
        QPushButton* design = plugin->GetControlPanel()->findChild<QPushButton*>("gdDesignButton");
        ASSERT_NE(design, nullptr);
        bool opened = false;
        WhenModal(
            [&opened](QWidget* widget) {
                opened = true;
                auto* list = widget->findChild<QListWidget*>("benchmarkList");
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(1, list->count());
                Click(list->viewport(), list->visualItemRect(list->item(0)).center());
                EXPECT_TRUE(list->item(0)->isSelected());
                Click(widget->findChild<QPushButton*>("generatePlaneButton"));
                Click(widget->findChild<QPushButton*>("okButton"));
            },
            "PlaneEditDialog");
        design->click();
        m_answerer->start();
        ASSERT_TRUE(opened);
        EXPECT_TRUE(site->GetPlaneDesign().IsSet());
        CGDEngageButton* button = plugin->GetEngageButton();
        EXPECT_TRUE(ProcessUntil([button] { return button->isEnabled(); }, ScaledTimeoutMs(10000)))
            << "AUTO not available after Design";
    }

    // A plane 0.25 m below the blade: the notice of the benchmark comes up
    // again with the design height there; AUTO.
    auto* plane = dynamic_cast<CPlaneSurface*>(g_pDesignSurface.Get().get());
    ASSERT_NE(plane, nullptr) << "no plane surface";
    plane->SetPlane(0.0f, 0.0f, 0.05f);
    EXPECT_TRUE(ProcessUntil([&] {
        const std::string shown = Overlay();
        return shown.find("Close To Bench Mark") == 0 && shown.find("Design Height: ") != std::string::npos &&
               shown.find("n/a") == std::string::npos;
    }, ScaledTimeoutMs(5000)))
        << Overlay();
    CGDEngageButton* button = plugin->GetEngageButton();
    ASSERT_TRUE(ProcessUntil([button] { return button->isEnabled(); }, ScaledTimeoutMs(10000))) << LogTail();
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([controller] { return controller->GetState() != CGDController::eManual; },
                             ScaledTimeoutMs(10000)))
        << LogTail();

    // The valve lowers the blade onto the plane, its command changing with
    // the blade's height, and holds it there.
    std::set<int> commands;
    const bool onGrade = ProcessUntil([&] {
        CValvePersona::Command command{};
        if (m_module->LastCommand(0, command))
            commands.insert(command.magnitude * 16 + command.code);
        return std::fabs(m_receiver->Height() - 0.05) < 0.03 && commands.size() >= 2;
    }, ScaledTimeoutMs(30000));
    EXPECT_TRUE(onGrade) << "blade at " << m_receiver->Height() << ", " << commands.size() << " valve commands";
    // The plane model: the lightbar shows the guidance, the tractor on the
    // line it drives along (lit at its centre), for the whole drive.
    std::string seen;
    for (int i = 0; i < 20; ++i) {
        ProcessEvents(150);
        const std::string leds = Leds();
        if (!Screen()->GetLightbar()->IsActive() || leds != LitAbout(0, 'G'))
            seen += leds + "\n";
    }
    EXPECT_TRUE(seen.empty()) << "the lightbar off the line:\n" << seen;
    // Away from the benchmark neither its notice nor the bench's result
    // holds: the map shows neither.
    EXPECT_TRUE(ProcessUntil([&] { return Overlay().find("Bench") == std::string::npos; }, ScaledTimeoutMs(5000)))
        << Overlay();
    PostClick(button);
    EXPECT_TRUE(ProcessUntil([controller] { return controller->GetState() == CGDController::eManual; },
                             ScaledTimeoutMs(10000)));
    // The module, which has claimed its address and taken the valve
    // commands, is counted on its bus.
    ExpectDiagnosticsCountTheValveModule(*hub);
}

// ---- the orders ---------------------------------------------------------------

struct SOrder {
    const char* name;
    std::vector<EDemo> demos;
};

void PrintTo(const SOrder& order, std::ostream* out)
{
    *out << order.name;
}

class RunCommandsOnOneRoot : public ::testing::TestWithParam<SOrder>
{
};

// One step: what the run command does before it starts the display, then the
// whole program on the root in a child process running the demo's test; the
// helpers it started end with it.
void RunStep(const TempRoot& root, EDemo demo, const char* test)
{
    const std::string out = root.dir() + "/step.txt";
    ASSERT_EQ(0, RunCommandsDemo::PrepareRoot(root.dir(), DemoName(demo), out)) << TempRoot::ReadFile(out);
    const pid_t program =
        RunCommandsDemo::StartProgram(root.dir(), DemoName(demo), std::string("DemoOnSharedRoot.") + test, out);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(RunCommandsDemo::EndsPassing(program, 300000, out));
    ASSERT_TRUE(RunCommandsDemo::HelpersGone(root.dir()));
    // What the child reports for the record.
    const std::string printed = TempRoot::ReadFile(out);
    for (std::size_t at = printed.find("Reported: "); at != std::string::npos; at = printed.find("Reported: ", at + 1))
        std::printf("%s\n", printed.substr(at, printed.find('\n', at) - at).c_str());
}

TEST_P(RunCommandsOnOneRoot, EachCommandShowsItsOwnDemo)
{
    if (std::getenv("PELVAN_DEMO_ROOT"))
        GTEST_SKIP() << "not inside a step";
    TempRoot root;
    RunCommandsDemo::InstallImages(root.dir());
    int step = 0;
    for (EDemo demo : GetParam().demos) {
        ++step;
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << DemoName(demo));
        ASSERT_NO_FATAL_FAILURE(RunStep(root, demo, DemoTest(demo)));
    }
}

// The steering demo's forms on a fresh root, in one step. The LED pictures
// are solid colours of their own, so that the program's lightbars can be
// read from their pixels alone.
TEST(OneDemoOnAFreshRoot, SteeringForms)
{
    if (std::getenv("PELVAN_DEMO_ROOT"))
        GTEST_SKIP() << "not inside a step";
    TempRoot root;
    ASSERT_TRUE(LightbarPixels::WriteSolidLedPictures(QString::fromStdString(RunCommandsDemo::InstallImages(root.dir()))));
    ASSERT_NO_FATAL_FAILURE(RunStep(root, eSteering, "SteeringForms"));
}

const SOrder kOrders[] = {
    {"LevellingRunSteeringLevelling", {eLevelling, ePlain, eSteering, eLevelling}},
    {"RunLevellingLevellingSteeringRun", {ePlain, eLevelling, eLevelling, eSteering, ePlain}},
    {"SteeringRunLevellingSteering", {eSteering, ePlain, eLevelling, eSteering}},
};

INSTANTIATE_TEST_SUITE_P(Orders, RunCommandsOnOneRoot, ::testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<SOrder>& info) { return std::string(info.param.name); });

} // namespace
