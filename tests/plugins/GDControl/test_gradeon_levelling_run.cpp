// A levelling run as the driver sees it, through the whole program's pieces:
// the system object with plugin 8 active, its NMEA receiver made through the
// receiver services on P5, whose device is a pseudo-terminal fed by a
// scripted receiver giving RTK-fixed GGA of the blade plant's height; a
// valve module persona on the CAN test hub whose valve commands move the
// plant; the controller run by the controller manager on the fixes the
// guidance thread hands out; the plugin's buttons and grade indicator on a
// shown run screen. The driver benches (the master benchmark appears),
// chooses a plane below the blade and engages from the button: the valve
// drives the blade down onto the plane and the indicator shows on grade.
// With PELVAN_SCREENSHOT_DIR set the run screen is saved there (under Xvfb
// the screen itself too).

#include "CanHub.h"
#include "GuiHarness.h"
#include "PtyPeer.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "BladeReceiverPeer.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/ControllerManager.h"
#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/LevellingControlLink.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/System.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/SerialLine.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/GDControl/GDGradeIndicator.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDControl/ValveCompensator.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/Configuration.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <thread>

using namespace BladeReceiverPeer;
using namespace GuiHarness;

namespace {

const LLAPoint kOrigin{-33.86, 151.20, 40.0};
class GradeonLevellingRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        CBenchmarkOffset::Clear();
        std::filesystem::create_directories(m_root.path("/dev"));
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_peer.Open());
        // P5 is "/dev/ttyS0".
        std::filesystem::create_symlink(m_peer.SlavePath(), m_root.path("/dev/ttyS0"));
        ASSERT_TRUE(InstallPictures({"engage_green.png", "engage_gray.png", "engage_orange.png", "engage_red.png",
                                   "gradeon_icon.png", "gps_icon.png", "gps_icon_poor.png"}));
        m_hub = std::make_unique<CCanHub>();
        ASSERT_TRUE(m_hub->IsListening());
        ReceiverPluginServices::Install();
        LevellingControlServices::Install();
        CSystem::create();
        ASSERT_TRUE(m_hub->WaitForClients(0, 1));
        m_module = std::make_unique<CValvePersona>(*m_hub, 0, 0x80, CValvePersona::Settings());
        m_module->Claim();
        g_pPreferences->m_steerline.Set(false);
        g_pPreferences->m_forceReBench.Set(false);
        g_pPreferences->m_model.Set(1);
        g_pPreferences->m_mode.Set(1);
        // Only the levelling plugin, with an NMEA receiver on P5.
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            plugins->getItem(plugin->name(0).toStdString(), true)->setBool("active", plugin->type() == 8);
        ConfigItem* levelling = plugins->getItem(CSystem::getPlugin(8)->name(0).toStdString(), true);
        // The blade was calibrated before: its valve table and a narrow dead band.
        CValveTable table;
        table.SetDefault();
        table.Save(levelling);
        levelling->setDouble("DeadBand", 0.02);
        ConfigItem* gps = levelling->getItem("gps", true);
        gps->setInt("selected_receiver_type", 2);
        gps->setInt("selected_correction_type", 9);
        gps->setInt("port", 1);

        OpenField();
        CDrawThread::Instance()->Start();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(*CSystem::getField(), m_screenSubscriber, m_screen, m_map));
        // The program's start, with this run screen.
        CSystem::getGuidanceManager()->StartMain();
        CSystem::getPluginManager()->start(m_screen, CSystem::getField());
        CSystem::getControllerManager()->StartThread();
        m_plugin = dynamic_cast<CGradeonPlugin*>(CSystem::getPlugin(8));
        ASSERT_NE(nullptr, m_plugin);
        ASSERT_TRUE(m_plugin->isActive());
        CGuidanceThread* guidance = CSystem::getGuidanceManager()->GetGuidanceThread();
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
        ASSERT_TRUE(ProcessUntil([guidance] { return guidance->IsFieldDefined(); }, 5000));
        m_plugin->fieldOpened();
        // The plugin's averaging runs ten times the wall clock.
        s_started.start();
        CGradeonPlugin::SetClockForTest([] { return s_started.elapsed() * 10; });
        m_receiver = std::make_unique<CBladeReceiver>(m_peer, *m_module, kAntennaHeight);
        m_receiver->SetHeight(0.3);
        m_receiver->Start();
    }
    void TearDown() override
    {
        CloseModals();
        if (m_receiver)
            m_receiver->Stop();
        if (m_plugin)
            m_plugin->fieldClosing();
        CSystem::stop();
        CLevelDesignStore::SetServices({});
        if (m_screen)
            m_screen->RemovePluginItems();
        CSystem::destroy();
        delete m_screen;
        m_screenSubscriber.reset();
        CDrawThread::Instance()->Stop();
        LevellingControlServices::Uninstall();
        ReceiverPluginServices::Uninstall();
        CGradeonPlugin::SetClockForTest(nullptr);
        CBenchmarkOffset::Clear();
        m_module.reset();
        m_hub.reset();
    }
    void OpenField()
    {
        const std::string folder = m_root.path("/fields/levelling");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + CField::OriginFileName(CPosition(kOrigin, true)).toStdString()).close();
        ASSERT_TRUE(CSystem::getField()->Open(QString::fromStdString(folder)));
    }
    // Answers the question about the valve module found, once it is asked.
    void ConfirmModule()
    {
        g_Dispatcher.Publish(std::make_shared<SMessageBoxResultMessage>(CGDController::kBoxConfirmModule, 0));
    }
    std::string LastCommandText()
    {
        CValvePersona::Command command{};
        if (!m_module->LastCommand(0, command))
            return "no valve command";
        return "valve command " + std::to_string(command.magnitude) + "/" + std::to_string(command.code);
    }
    QRgb MapPixel(QPoint at) { return Grab(m_map->MainWidget()).pixel(at); }
    void Shot(const char* name)
    {
        if (const char* folder = std::getenv("PELVAN_SCREENSHOT_DIR")) {
            ProcessEvents(300);
            Grab(m_screen).save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/" + name + "_screen.png");
        }
    }

    static inline QElapsedTimer s_started;
    LoggedTempRoot m_root{8, 4 * 1048576, 8192};
    PtyPeer m_peer;
    std::unique_ptr<CCanHub> m_hub;
    std::unique_ptr<CValvePersona> m_module;
    std::unique_ptr<CGUISubscriber> m_screenSubscriber;
    CRunScreen* m_screen = nullptr;
    CRunScreenMap* m_map = nullptr;
    CGradeonPlugin* m_plugin = nullptr;
    std::unique_ptr<CBladeReceiver> m_receiver;
};

TEST_F(GradeonLevellingRunTest, TheDriverBenchesChoosesAPlaneAndTheValveBringsTheBladeOnGrade)
{
    CGDController* controller = m_plugin->GetController();
    ASSERT_NE(nullptr, controller);
    // The module is found on the bus; the driver says it is the one.
    ASSERT_TRUE(ProcessUntil([controller] { return controller->IsAwaitingConfirmation() || !controller->IsDetecting(); },
                             ScaledTimeoutMs(10000)));
    if (controller->IsAwaitingConfirmation())
        ConfirmModule();
    ASSERT_TRUE(ProcessUntil([controller] { return !controller->IsDetecting(); }, ScaledTimeoutMs(10000)));
    // The blade's fixes arrive and are good.
    ASSERT_TRUE(ProcessUntil([this] { return m_plugin->IsGpsOk(); }, ScaledTimeoutMs(10000)));

    // Bench: 30 s of averaging (3 s here) make the master benchmark.
    QPushButton* bench = m_plugin->GetControlPanel()->findChild<QPushButton*>("gdBenchButton");
    ASSERT_NE(nullptr, bench);
    bench->click();
    ASSERT_TRUE(bench->isChecked());
    CGradeonSystem* site = CSystem::getField()->GetGradeonSystem();
    ASSERT_NE(nullptr, site);
    ASSERT_TRUE(ProcessUntil([bench] { return !bench->isChecked(); }, ScaledTimeoutMs(20000)));
    ASSERT_TRUE(site->HasOrigin());
    EXPECT_TRUE(site->GetBenchedFlag());
    EXPECT_TRUE(CBenchmarkOffset::IsSet());

    // Off the bench mark, a plane 0.25 m below the blade.
    m_receiver->Drive();
    auto* plane = dynamic_cast<CPlaneSurface*>(g_pDesignSurface.Get().get());
    ASSERT_NE(nullptr, plane);
    plane->SetPlane(0.0f, 0.0f, 0.05f);
    CGDEngageButton* button = m_plugin->GetEngageButton();
    ASSERT_TRUE(ProcessUntil([button] { return button->isEnabled(); }, ScaledTimeoutMs(5000)));
    CGDGradeIndicator* indicator = m_plugin->GetGradeIndicator();
    ASSERT_TRUE(ProcessUntil([indicator] { return std::fabs(indicator->GetHeightError() - 0.25) < 0.02; },
                             ScaledTimeoutMs(5000)))
        << indicator->GetHeightError();

    // Engage: the valve lowers the blade onto the plane.
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([controller] { return controller->GetState() != CGDController::eManual; },
                             ScaledTimeoutMs(5000)));
    EXPECT_TRUE(button->isChecked());
    // It comes to rest within the dead band (0.02 m) and the noise.
    ASSERT_TRUE(ProcessUntil([this] { return std::fabs(m_receiver->Height() - 0.05) < 0.03; }, ScaledTimeoutMs(30000)))
        << m_receiver->Height() << " " << LastCommandText() << " state " << controller->GetState();
    ASSERT_TRUE(ProcessUntil([indicator] { return std::fabs(indicator->GetHeightError()) < 0.03; }, ScaledTimeoutMs(5000)))
        << indicator->GetHeightError();
    const QPoint bar = indicator->Centre() + QPoint(20, 0);
    ASSERT_TRUE(ProcessUntil([&] {
        static_cast<CMapWidget*>(m_map->MainWidget())->update();
        return MapPixel(bar) == qRgb(0, 255, 0);
    }, ScaledTimeoutMs(5000)));
    Shot("levelling_run");
    // Off again from the button.
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([controller] { return controller->GetState() == CGDController::eManual; },
                             ScaledTimeoutMs(5000)));
}

// The walkthrough's Design step: after the bench the driver opens the plane
// editor from Design and presses OK without changing a field, having
// generated the plane through the master benchmark picked in the list, or on
// the plane the editor shows. That plane is the design and AUTO engages.
struct SDesignPath {
    const char* name;
    bool generate;
};

void PrintTo(const SDesignPath& path, std::ostream* out)
{
    *out << path.name;
}

class GradeonLevellingDesignTest : public GradeonLevellingRunTest, public ::testing::WithParamInterface<SDesignPath>
{
};

TEST_P(GradeonLevellingDesignTest, ThePlaneAcceptedUnchangedMakesAutoAvailable)
{
    CGDController* controller = m_plugin->GetController();
    ASSERT_NE(nullptr, controller);
    ASSERT_TRUE(ProcessUntil([controller] { return controller->IsAwaitingConfirmation() || !controller->IsDetecting(); },
                             ScaledTimeoutMs(10000)));
    if (controller->IsAwaitingConfirmation())
        ConfirmModule();
    ASSERT_TRUE(ProcessUntil([controller] { return !controller->IsDetecting(); }, ScaledTimeoutMs(10000)));
    ASSERT_TRUE(ProcessUntil([this] { return m_plugin->IsGpsOk(); }, ScaledTimeoutMs(10000)));

    QPushButton* bench = m_plugin->GetControlPanel()->findChild<QPushButton*>("gdBenchButton");
    ASSERT_NE(nullptr, bench);
    bench->click();
    ASSERT_TRUE(ProcessUntil([bench] { return !bench->isChecked(); }, ScaledTimeoutMs(20000)));
    CGradeonSystem* site = CSystem::getField()->GetGradeonSystem();
    ASSERT_NE(nullptr, site);
    ASSERT_TRUE(site->HasOrigin());
    CGDEngageButton* button = m_plugin->GetEngageButton();
    ProcessEvents(300);
    EXPECT_FALSE(button->isEnabled()) << "AUTO before any design";

    QPushButton* design = m_plugin->GetControlPanel()->findChild<QPushButton*>("gdDesignButton");
    ASSERT_NE(nullptr, design);
    const bool generate = GetParam().generate;
    bool opened = false;
    WhenModal(
        [&opened, generate](QWidget* widget) {
            opened = true;
            auto* list = widget->findChild<QListWidget*>("benchmarkList");
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(1, list->count());
            EXPECT_TRUE(list->item(0)->text().startsWith("Master Benchmark")) << list->item(0)->text().toStdString();
            if (generate) {
                Click(list->viewport(), list->visualItemRect(list->item(0)).center());
                EXPECT_TRUE(list->item(0)->isSelected());
                Click(widget->findChild<QPushButton*>("generatePlaneButton"));
            }
            Click(widget->findChild<QPushButton*>("okButton"));
        },
        "PlaneEditDialog");
    design->click();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(site->GetPlaneDesign().IsSet());
    const std::shared_ptr<CDesignSurface> surface = controller->GetDesignSurface();
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(CDesignSurface::ePlaneLeveling, surface->GetType());
    EXPECT_TRUE(surface->IsAvailable()) << "no design after OK";
    ASSERT_TRUE(ProcessUntil([button] { return button->isEnabled(); }, ScaledTimeoutMs(5000))) << "AUTO stays disabled";
    // The plane is level through the master benchmark, where the blade stands.
    CGDGradeIndicator* indicator = m_plugin->GetGradeIndicator();
    EXPECT_TRUE(ProcessUntil([indicator] { return std::fabs(indicator->GetHeightError()) < 0.05; }, ScaledTimeoutMs(5000)))
        << indicator->GetHeightError();
    PostClick(button);
    EXPECT_TRUE(ProcessUntil([controller] { return controller->GetState() != CGDController::eManual; },
                             ScaledTimeoutMs(5000)));
    EXPECT_TRUE(button->isChecked());
    PostClick(button);
    EXPECT_TRUE(ProcessUntil([controller] { return controller->GetState() == CGDController::eManual; },
                             ScaledTimeoutMs(5000)));
}

INSTANTIATE_TEST_SUITE_P(Paths, GradeonLevellingDesignTest,
                         ::testing::Values(SDesignPath{"GeneratePlaneThenOk", true}, SDesignPath{"OkOnThePlaneShown", false}),
                         [](const ::testing::TestParamInfo<SDesignPath>& info) { return std::string(info.param.name); });

} // namespace
