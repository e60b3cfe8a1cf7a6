// The steering demo as the driver sees it, through the whole program's
// pieces: the demo field as the run commands put it on the card (demo-field,
// with the A-B line of the demo drive's passes), the system object with the
// steering plugin on P4, whose device is a pseudo-terminal with the scripted
// steering controller at its far end relaying the demo drive as its
// receiver's sentences; the field opened as the root window opens it, the
// line handed to the controller, the plugin's engage button and the lightbar
// on a shown run screen. Before the driver engages the lightbar shows the
// display's own guidance, the vehicle on the line; once the controller
// steers, the cross-track the controller reports, LED by LED, until the
// driver disengages; on the way in and out the lightbar goes straight from
// the one to the other, never to its end (also when the controller steered
// the vehicle out of a headland turn onto the next pass). With
// PELVAN_SCREENSHOT_DIR set the run screen is saved there (under Xvfb the
// screen itself too).

#include "NmeaLogText.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "PtySteeringPeer.h"
#include "RunScreenTestSupport.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/ControllerManager.h"
#include "core/Field/Field.h"
#include "core/GUI/EngageButton.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Card.h"
#include "platform/SerialLine.h"
#include "platform/Shell.h"
#include "plugins/PluginManager/PluginManager.h"
#include "steering/SteeringPluginServices.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "utilities/Configuration.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace GuiHarness;
using SteeringTest::CPtySteeringPeer;
using SteeringTest::CScriptedSteeringController;

namespace {

const int kLeds = 35;

// The demo drive's sentences, one epoch (from a GGA on) each.
std::vector<std::vector<std::string>> Epochs(const char* path)
{
    return NmeaLogText::LogEpochs(path);
}

// Whether an epoch's GGA has no position fix (quality 0).
bool WithoutFix(const std::vector<std::string>& epoch)
{
    for (const std::string& sentence : epoch) {
        if (sentence.compare(3, 3, "GGA") != 0)
            continue;
        std::size_t at = 0;
        for (int field = 0; field < 6 && at != std::string::npos; ++field)
            at = sentence.find(',', at + 1);
        return at == std::string::npos || sentence.compare(at + 1, 2, "0,") == 0;
    }
    return false;
}

class SteeringLightbarRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        std::filesystem::create_directories(m_root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        Platform::Shell::ResetHostState();
        Platform::Card::ResetHostState();
        ASSERT_TRUE(m_pty.Open());
        // P4 is "/dev/ttyS1".
        std::filesystem::create_symlink(m_pty.SlavePath(), m_root.path("/dev/ttyS1"));
        ASSERT_TRUE(InstallPictures({"engage_red.png", "engage_gray.png", "engage_green.png", "grey_led.png",
                                     "green_led.png", "red_led.png", "orange_led.png"}));
        // The card as scripts/run-steering leaves it.
        const std::string command =
            "PELVAN_ROOT='" + m_root.dir() + "' '" DEMO_FIELD_PROGRAM "' '" PELVAN_DEMO_DRIVE "' >/dev/null";
        ASSERT_EQ(0, std::system(command.c_str()));
        ASSERT_EQ(0, Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"));

        // The controller: identity and parameters, ready to engage, and the
        // drive as its receiver's sentences, five epochs a second.
        SteeringTest::ScriptFullController(m_controller);
        m_controller.systemState = 2;
        m_peer = std::make_unique<CPtySteeringPeer>(m_pty, m_controller);
        m_peer->Start();
        m_epochs = Epochs(PELVAN_DEMO_DRIVE);
        ASSERT_GT(m_epochs.size(), 1000u);
        m_relay = std::thread([this] {
            auto next = std::chrono::steady_clock::now();
            for (std::size_t i = 0; !m_stop.load() && i < m_epochs.size(); ++i) {
                const long jump = m_jumpTo.exchange(-1);
                if (jump >= 0 && static_cast<std::size_t>(jump) < m_epochs.size())
                    i = static_cast<std::size_t>(jump);
                // As the demo's controller does: without a fix it lets go
                // and refuses to engage until the fix is back.
                const bool lost = WithoutFix(m_epochs[i]);
                if (lost != m_fixLost.load()) {
                    m_fixLost = lost;
                    m_controller.SetFixLost(lost);
                }
                for (const std::string& sentence : m_epochs[i])
                    m_controller.RelaySentence(sentence);
                m_relayed = static_cast<long>(i);
                next += std::chrono::milliseconds(200);
                std::this_thread::sleep_until(next);
            }
        });

        ReceiverPluginServices::Install();
        SteeringPluginServices::Install();
        CSystem::create();
        // Only the steering plugin, on P4 (scripts/run-steering's settings).
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            plugins->getItem(plugin->name(0).toStdString(), true)->setBool("active", plugin->type() == 3);
        plugins->getItem("Steerline", true)->setInt("port", 0);

        CDrawThread::Instance()->Start();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(*CSystem::getField(), m_screenSubscriber, m_screen, m_map));
        FPL_ltp_clear_origin(); // the field gives the plane its origin
        // The program's start, with this run screen.
        CSystem::getGUISubscriber()->AddGuidanceListener(m_screen);
        CSystem::getGuidanceManager()->StartMain();
        CSystem::getPluginManager()->start(m_screen, CSystem::getField());
        CSystem::getControllerManager()->StartThread();
        m_plugin = dynamic_cast<CSteerlinePlugin*>(CSystem::getPlugin(3));
        ASSERT_NE(nullptr, m_plugin);
        ASSERT_TRUE(m_plugin->isActive());
    }
    void TearDown() override
    {
        CloseModals();
        m_stop = true;
        if (m_relay.joinable())
            m_relay.join();
        if (m_plugin && CSystem::getField()->IsOpen())
            m_plugin->fieldClosing();
        CSystem::stop();
        if (m_screen)
            m_screen->RemovePluginItems();
        CSystem::destroy();
        delete m_screen;
        m_screenSubscriber.reset();
        CDrawThread::Instance()->Stop();
        m_peer.reset();
        SteeringPluginServices::Uninstall();
        ReceiverPluginServices::Uninstall();
        FPL_ltp_clear_origin();
        Platform::Card::ResetHostState();
        Platform::Shell::ResetHostState();
    }

    // The first epoch from the epoch on whose course (its RMC's) is the
    // one given, or is no longer the one at the epoch when course is
    // negative.
    std::size_t EpochOfCourse(std::size_t from, double course) const
    {
        const auto courseOf = [this](std::size_t i) {
            for (const std::string& sentence : m_epochs[i])
                if (sentence.compare(3, 3, "RMC") == 0) {
                    std::size_t at = 0;
                    for (int comma = 0; comma < 8 && at != std::string::npos; ++comma)
                        at = sentence.find(',', at + 1);
                    return at == std::string::npos ? -1.0 : std::atof(sentence.c_str() + at + 1);
                }
            return -1.0;
        };
        const double start = courseOf(from);
        for (std::size_t i = from; i < m_epochs.size(); ++i) {
            const double c = courseOf(i);
            if (course >= 0.0 ? c == course : c != start)
                return i;
        }
        return m_epochs.size();
    }

    // Run, then OK on the field selection: the field is opened as the root
    // window opens it (its stored line loaded between the two states).
    void OpenDemoField()
    {
        CField* field = CSystem::getField();
        ASSERT_TRUE(field->Open("Demo Client", "Demo Farm", "Demo Field", "Demo Event"));
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
        field->OpenStoredSwaths();
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
        CGuidanceThread* guidance = CSystem::getGuidanceManager()->GetGuidanceThread();
        ASSERT_TRUE(ProcessUntil([guidance] { return guidance->IsFieldDefined(); }, ScaledTimeoutMs(5000)));
        m_screen->SetField(field);
        m_plugin->fieldOpened();
    }

    // The pictures the lightbar shows, LED by LED: '.' grey, 'G' green,
    // 'R' red, 'O' orange, '?' anything else.
    std::string Leds()
    {
        CLightbarWidget* bar = m_screen->GetLightbar();
        std::string leds;
        for (int i = 0; i < kLeds; ++i) {
            const std::string name = bar->LedPictureName(i);
            char shown = '?';
            for (const auto& [picture, letter] : {std::pair<const char*, char>{"grey_led.png", '.'},
                                                 {"green_led.png", 'G'},
                                                 {"red_led.png", 'R'},
                                                 {"orange_led.png", 'O'}})
                if (name == picture)
                    shown = letter;
            leds += shown;
        }
        return leds;
    }
    // The three LEDs lit about the offset's LED, all others grey.
    static std::string LitAbout(int offset, char colour)
    {
        std::string leds(kLeds, '.');
        for (int i = offset + kLeds / 2 - 1; i <= offset + kLeds / 2 + 1; ++i)
            leds[static_cast<std::size_t>(i)] = colour;
        return leds;
    }
    bool LightbarShows(int offset, char colour)
    {
        return ProcessUntil([&] { return m_screen->GetLightbar()->IsActive() && Leds() == LitAbout(offset, colour); },
                            ScaledTimeoutMs(8000));
    }
    // Watches the lightbar until it shows the offset: every LED group it
    // showed on the way, as "<offset>" or "dark", in order, once each.
    std::vector<std::string> ShownUntil(int offset, char colour)
    {
        std::vector<std::string> shown;
        ProcessUntil([&] {
            CLightbarWidget* bar = m_screen->GetLightbar();
            const std::string now = bar->IsActive() ? std::to_string(bar->GetPrimaryOffset()) : "dark";
            if (shown.empty() || shown.back() != now)
                shown.push_back(now);
            return bar->IsActive() && Leds() == LitAbout(offset, colour);
        }, ScaledTimeoutMs(8000));
        return shown;
    }
    // Whether every LED group shown lies between the two offsets (one LED
    // of rounding either side) and the last one is the second offset.
    static bool Between(const std::vector<std::string>& shown, int from, int to)
    {
        if (shown.empty() || shown.back() != std::to_string(to))
            return false;
        for (const std::string& s : shown)
            if (s == "dark" || std::stoi(s) < std::min(from, to) - 1 || std::stoi(s) > std::max(from, to) + 1)
                return false;
        return true;
    }
    static std::string Joined(const std::vector<std::string>& shown)
    {
        std::string text;
        for (const std::string& s : shown)
            text += s + " ";
        return text;
    }
    void Shot(const char* name)
    {
        if (const char* folder = std::getenv("PELVAN_SCREENSHOT_DIR")) {
            ProcessEvents(300);
            Grab(m_screen).save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/" + name + "_screen.png");
        }
    }

    LoggedTempRoot m_root{8, 4 * 1048576, 8192};
    PtyPeer m_pty;
    CScriptedSteeringController m_controller;
    std::unique_ptr<CPtySteeringPeer> m_peer;
    std::vector<std::vector<std::string>> m_epochs;
    std::thread m_relay;
    std::atomic<bool> m_stop{false};
    // The epoch the relay goes on from, once (-1: none).
    std::atomic<long> m_jumpTo{-1};
    // The relayed epoch has no fix (the controller was told so).
    std::atomic<bool> m_fixLost{false};
    // The last epoch relayed (-1: none yet).
    std::atomic<long> m_relayed{-1};
    std::unique_ptr<CGUISubscriber> m_screenSubscriber;
    CRunScreen* m_screen = nullptr;
    CRunScreenMap* m_map = nullptr;
    CSteerlinePlugin* m_plugin = nullptr;
};

TEST_F(SteeringLightbarRunTest, TheLightbarShowsTheControllersCrossTrackWhileItSteers)
{
    // The controller reports 0.2 m off its line from the start: 6 LEDs at
    // the default 0.03 m an LED, once it steers.
    m_controller.SetValue("ROXTE", "0.2");
    CAbstractController* controller = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        controller = CSystem::getControllerManager()->FindControllerByType(7);
        return controller && controller->IsReady();
    }, ScaledTimeoutMs(60000))) << m_root.logText();
    OpenDemoField();

    // The field's line reaches the controller, the button becomes
    // available, and the lightbar lights at its centre: the vehicle drives
    // on the line, and the display's own guidance is shown, not the
    // controller's, while the controller does not steer.
    CEngageButton* button = m_plugin->engageButton();
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                             ScaledTimeoutMs(20000)))
        << m_root.logText();
    ASSERT_TRUE(ProcessUntil([this] { return !m_controller.PathSends().empty(); }, ScaledTimeoutMs(5000)))
        << "the line goes to the controller";
    EXPECT_TRUE(LightbarShows(0, 'G')) << Leds();
    Shot("steering_ready");

    // ENGAGE on the screen: the controller engages and steers, and the
    // lightbar moves to its cross-track, then follows it.
    ASSERT_EQ(0u, m_controller.EngageCommands(true));
    PostClick(button);
    // From the centre straight to the controller's 6 LEDs: no end LED, no
    // dark bar on the way.
    const std::vector<std::string> engaging = ShownUntil(6, 'R');
    EXPECT_TRUE(Between(engaging, 0, 6)) << Joined(engaging);
    ASSERT_TRUE(ProcessUntil([&] { return m_controller.EngageCommands(true) == 1; }, ScaledTimeoutMs(10000))) << m_root.logText();
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::ENGAGED; },
                             ScaledTimeoutMs(10000)));
    EXPECT_TRUE(LightbarShows(6, 'R')) << Leds();
    Shot("steering_engaged");
    m_controller.SetValue("ROXTE", "-0.1");
    EXPECT_TRUE(LightbarShows(-3, 'R')) << Leds();
    m_controller.SetValue("ROXTE", "0.02");
    EXPECT_TRUE(LightbarShows(0, 'G')) << Leds();

    // Disengaged from the button: the controller lets go, and the lightbar
    // shows the display's own guidance again, whatever the controller says.
    m_controller.SetValue("ROXTE", "-0.25");
    EXPECT_TRUE(LightbarShows(-8, 'R')) << Leds();
    const std::size_t disengages = m_controller.EngageCommands(false);
    PostClick(button);
    // From the controller's -8 LEDs back to the centre, nothing beyond.
    const std::vector<std::string> disengaging = ShownUntil(0, 'G');
    EXPECT_TRUE(Between(disengaging, -8, 0)) << Joined(disengaging);
    ASSERT_TRUE(ProcessUntil([&] { return m_controller.EngageCommands(false) > disengages; }, ScaledTimeoutMs(10000)));
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                             ScaledTimeoutMs(10000)));
    EXPECT_TRUE(LightbarShows(0, 'G')) << Leds();
}

// Engaged in a headland turn, where the display's own guidance is far off
// the first pass's line, and disengaged on the next pass: the lightbar goes
// from the controller's cross-track straight to the display's guidance of
// now, the vehicle on the pass, never to what it showed in the turn.
TEST_F(SteeringLightbarRunTest, DisengagedOnTheNextPassTheLightbarShowsNoneOfTheTurn)
{
    m_controller.SetValue("ROXTE", "-0.25");
    CAbstractController* controller = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        controller = CSystem::getControllerManager()->FindControllerByType(7);
        return controller && controller->IsReady();
    }, ScaledTimeoutMs(60000))) << m_root.logText();
    OpenDemoField();
    CEngageButton* button = m_plugin->engageButton();
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                             ScaledTimeoutMs(20000)))
        << m_root.logText();

    // Into the turn at the end of the first pass: the bar's end.
    const std::size_t turn = EpochOfCourse(0, -1.0);
    const std::size_t secondPass = EpochOfCourse(turn, 180.0);
    ASSERT_LT(secondPass, m_epochs.size());
    m_jumpTo = static_cast<long>(turn + (secondPass - turn) / 2);
    ASSERT_TRUE(ProcessUntil([this] {
        CLightbarWidget* bar = m_screen->GetLightbar();
        return bar->IsActive() && std::abs(bar->GetPrimaryOffset()) == kLeds / 2;
    }, ScaledTimeoutMs(10000))) << Leds();

    // Engaged there: the controller's -8 LEDs.
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::ENGAGED; },
                             ScaledTimeoutMs(10000)));
    ASSERT_TRUE(LightbarShows(-8, 'R')) << Leds();
    // Out of the turn onto the second pass, its line under the vehicle: the
    // display's vehicle heads south for three seconds (on a loaded machine
    // the display's fixes come later than the relay's).
    struct SSouthbound : IGuidanceListener {
        std::atomic<int> fixes{0};
        void OnGuidanceData(const SNavDataMessage* nav) override
        {
            const SGPSData* fix = nav ? nav->m_pVehicleGPSData.get() : nullptr;
            const bool south = fix && !fix->m_Position.IsNull() && std::fabs(fix->m_Heading - M_PI) < 0.05;
            fixes = south ? fixes.load() + 1 : 0;
        }
    } southbound;
    CSystem::getGUISubscriber()->AddGuidanceListener(&southbound);
    const bool onPass = ProcessUntil([&] { return southbound.fixes >= 15; }, ScaledTimeoutMs(30000));
    CSystem::getGUISubscriber()->RemoveGuidanceListener(&southbound);
    ASSERT_TRUE(onPass) << "the vehicle never drove the second pass";
    ASSERT_TRUE(LightbarShows(-8, 'R')) << Leds();

    PostClick(button);
    const std::vector<std::string> disengaging = ShownUntil(0, 'G');
    EXPECT_TRUE(Between(disengaging, -8, 0)) << Joined(disengaging);
}

// The demo drive's 3 s without a fix on the third pass, the controller
// engaged on the second pass and steering the vehicle on to the third (the
// relay moves it there, as the demo drive does through the turn). While the
// controller steers the display keeps the swath it handed it (the second
// pass); without a fix the controller lets go. The spell leaves that swath
// as it was: the display hands the controller no other and picks none
// until the fix is back, then the vehicle's pass; the lightbar never goes
// to its end on the way; and once the controller has let go no swath is
// logged as sent to an engaged controller.
TEST_F(SteeringLightbarRunTest, ALossOfFixLeavesTheSelectedSwathAsItWas)
{
    m_controller.SetValue("ROXTE", "0.02");
    CAbstractController* controller = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        controller = CSystem::getControllerManager()->FindControllerByType(7);
        return controller && controller->IsReady();
    }, ScaledTimeoutMs(60000))) << m_root.logText();
    std::size_t loss = 0;
    for (std::size_t i = 0; i < m_epochs.size() && loss == 0; ++i)
        if (WithoutFix(m_epochs[i]))
            loss = i;
    const std::size_t secondPass = EpochOfCourse(EpochOfCourse(0, -1.0), 180.0);
    ASSERT_LT(secondPass + 100, loss);

    // The swath of every guidance record, in order, once each.
    struct SSwaths : IGuidanceListener {
        std::mutex lock;
        std::vector<int> seen;
        std::atomic<int> now{-9999};
        void OnGuidanceData(const SNavDataMessage* nav) override
        {
            if (!nav)
                return;
            now = nav->m_CurrentSwathNumber;
            std::lock_guard<std::mutex> g(lock);
            if (seen.empty() || seen.back() != nav->m_CurrentSwathNumber)
                seen.push_back(nav->m_CurrentSwathNumber);
        }
        std::vector<int> Since(std::size_t from)
        {
            std::lock_guard<std::mutex> g(lock);
            return std::vector<int>(seen.begin() + static_cast<long>(std::min(from, seen.size())), seen.end());
        }
        std::size_t Count()
        {
            std::lock_guard<std::mutex> g(lock);
            return seen.size();
        }
    } swaths;
    CSystem::getGUISubscriber()->AddGuidanceListener(&swaths);

    // On the second pass (swath 1), engaged.
    m_jumpTo = static_cast<long>(secondPass + 50);
    OpenDemoField();
    CEngageButton* button = m_plugin->engageButton();
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(ProcessUntil([&] { return swaths.now == 1 && button->GetVehicleState() == CEngageButton::NOT_ENGAGED; },
                             ScaledTimeoutMs(20000)))
        << swaths.now << " " << m_root.logText();
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([button] { return button->GetVehicleState() == CEngageButton::ENGAGED; },
                             ScaledTimeoutMs(10000)));

    // Steered on to the third pass: the display keeps the swath it handed
    // the controller.
    m_jumpTo = static_cast<long>(loss - 40);
    std::string ends; // the lightbar at its end, from the loss on
    const auto watchEnds = [&] {
        CLightbarWidget* bar = m_screen->GetLightbar();
        if (bar->IsActive() && std::abs(bar->GetPrimaryOffset()) == kLeds / 2)
            ends = Leds();
    };
    ASSERT_TRUE(ProcessUntil([&] { return m_fixLost.load(); }, ScaledTimeoutMs(20000)));
    EXPECT_EQ(swaths.now.load(), 1);
    const std::size_t atLoss = swaths.Count() - 1;
    const std::size_t pathSends = m_controller.PathSends().size();
    const std::size_t logAtLoss = m_root.logText().size();

    // The spell: the controller lets go, the swath stays.
    ASSERT_TRUE(ProcessUntil([&] {
        watchEnds();
        return !m_fixLost.load();
    }, ScaledTimeoutMs(10000)));
    EXPECT_TRUE(button->GetVehicleState() != CEngageButton::ENGAGED) << "the controller let go";
    EXPECT_EQ(swaths.Since(atLoss), std::vector<int>{1}) << "the swaths shown in the spell";
    const std::vector<CScriptedSteeringController::SPathSend> sends = m_controller.PathSends();
    for (std::size_t i = pathSends; i < sends.size(); ++i) {
        if (sends[i].subCommand() == 16) {
            EXPECT_EQ(sends[i].swath(), 1) << "a new swath sent to the controller in the spell";
        }
    }

    // The fix back: the vehicle's pass, the lightbar straight to it. Watched
    // over the next 4 s of the drive (20 epochs) and until the display shows
    // the vehicle's pass: a slow machine takes longer to show it, but the
    // stretch of the drive watched stays short of the next headland.
    const long backAt = m_relayed.load();
    ProcessUntil([&] {
        watchEnds();
        return m_relayed.load() >= backAt + 20 && swaths.now.load() == 2;
    }, ScaledTimeoutMs(4000));
    CSystem::getGUISubscriber()->RemoveGuidanceListener(&swaths);
    EXPECT_EQ(swaths.Since(atLoss), (std::vector<int>{1, 2}));
    EXPECT_EQ(ends, "") << "the lightbar at its end";
    const std::string log = m_root.logText().substr(logAtLoss);
    EXPECT_EQ(log.find("NewSwath whilst ENGAGED"), std::string::npos) << log;
}

} // namespace

