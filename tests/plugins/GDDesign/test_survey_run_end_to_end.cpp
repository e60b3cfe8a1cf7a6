// A survey as the surveyor does it, through the whole program's pieces: the
// system object with the survey plugin (14) and the levelling plugin (8)
// active, the NMEA receiver made through the receiver services on P5, whose
// device is a pseudo-terminal fed by a scripted receiver driving over a
// rolling terrain (RTK fixed, float on cue); the guidance thread hands its
// fixes to the plugins on a shown run screen. The surveyor benches (the
// master benchmark appears), records the boundary, the interior and two
// section lines while driving, runs AutoFit once more than ten points are
// in and takes the plane with OK; then drives back to the master with a
// drifted receiver and re-benches: the next fix reads the master's height.
// With PELVAN_SCREENSHOT_DIR set the run screen with the side tab is saved
// there (under Xvfb the screen itself too).

#include "GuiHarness.h"
#include "SurveyBoxes.h"
#include "PtyPeer.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include "../GDControl/BladeReceiverPeer.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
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
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/Configuration.h"
#include "utilities/NumberFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace GuiHarness;

namespace {

const LLAPoint kOrigin{-33.86, 151.20, 40.0};
constexpr int kFixPeriodMs = 100;
// Metres per second: a fast drive keeps the run short.
constexpr double kSpeed = 20.0;

// The ground's height above the local plane at a point.
double Terrain(double east, double north)
{
    return 0.5 * std::sin(east / 6.0) + 0.3 * std::cos(north / 8.0);
}

// The surveying vehicle's receiver at the far end of a pseudo-terminal: a
// GGA every period, standing or driving along the waypoints it was given,
// its antenna on the terrain plus a bias (a receiver's drift).
class CSurveyReceiver
{
public:
    explicit CSurveyReceiver(PtyPeer& peer) : m_peer(peer) {}
    ~CSurveyReceiver() { Stop(); }
    void Start()
    {
        m_start = FPL_ltp_enu_to_lla({0.0, 0.0, 0.0});
        m_run = true;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_run = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Drive(std::vector<std::pair<double, double>> waypoints)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waypoints.assign(waypoints.begin(), waypoints.end());
    }
    bool Arrived()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_waypoints.empty();
    }
    // The next fixes give RTK float.
    void FloatFor(int fixes) { m_floatFixes = fixes; }
    void SetBias(double east, double up)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_biasEast = east;
        m_biasUp = up;
    }
    long Written() const { return m_written; }

private:
    void Run()
    {
        double seconds = 12 * 3600.0;
        while (m_run) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kFixPeriodMs));
            seconds += kFixPeriodMs / 1000.0;
            double east = 0.0, north = 0.0, up = 0.0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                Move(kSpeed * kFixPeriodMs / 1000.0);
                east = m_east + m_biasEast;
                north = m_north;
                up = Terrain(m_east, m_north) + m_biasUp;
            }
            const bool fixed = m_floatFixes <= 0;
            if (!fixed)
                --m_floatFixes;
            m_peer.WriteAll(Gga(seconds, east, north, up, fixed ? 4 : 5), 1000);
            ++m_written;
        }
    }
    void Move(double step)
    {
        while (step > 0.0 && !m_waypoints.empty()) {
            const double dx = m_waypoints.front().first - m_east;
            const double dy = m_waypoints.front().second - m_north;
            const double d = std::hypot(dx, dy);
            if (d <= step) {
                m_east = m_waypoints.front().first;
                m_north = m_waypoints.front().second;
                m_waypoints.pop_front();
                step -= d;
            } else {
                m_east += dx / d * step;
                m_north += dy / d * step;
                step = 0.0;
            }
        }
    }
    std::string Gga(double seconds, double east, double north, double up, int quality) const
    {
        constexpr double kEarthRadius = 6378137.0;
        constexpr double kDegreesPerRadian = 57.29577951308232;
        LLAPoint lla = m_start;
        lla.latitude += north / kEarthRadius * kDegreesPerRadian;
        lla.longitude += east / (kEarthRadius * std::cos(m_start.latitude / kDegreesPerRadian)) * kDegreesPerRadian;
        lla.altitude += up;
        const int s = static_cast<int>(seconds);
        char text[96];
        std::snprintf(text, sizeof text, "%02d%02d%05.2f,", s / 3600, (s / 60) % 60, std::fmod(seconds, 60.0));
        std::string body = std::string("GPGGA,") + text + BladeReceiverPeer::NmeaAngle(lla.latitude, 2, 'N', 'S') + "," +
                           BladeReceiverPeer::NmeaAngle(lla.longitude, 3, 'E', 'W');
        std::snprintf(text, sizeof text, ",%d,14,0.8,%.4f,M,0.0,M,1.0,0001", quality, lla.altitude);
        return BladeReceiverPeer::WithChecksum(body + text);
    }

    PtyPeer& m_peer;
    std::mutex m_lock;
    std::deque<std::pair<double, double>> m_waypoints;
    double m_east = 0.0;
    double m_north = 0.0;
    double m_biasEast = 0.0;
    double m_biasUp = 0.0;
    LLAPoint m_start{0.0, 0.0, 0.0};
    std::atomic<int> m_floatFixes{0};
    std::atomic<long> m_written{0};
    std::atomic<bool> m_run{false};
    std::thread m_thread;
};

class SurveyRunEndToEndTest : public ::testing::Test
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
                                   "gradeon_icon.png", "gd_designer_icon.png", "gps_icon.png", "gps_icon_poor.png"}));
        ReceiverPluginServices::Install();
        LevellingControlServices::Install();
        CSystem::create();
        g_pPreferences->m_steerline.Set(false);
        g_pPreferences->m_forceReBench.Set(false);
        // A plane design, so that the AutoFit form's plane has a surface to reach.
        g_pPreferences->m_model.Set(1);
        g_pPreferences->m_mode.Set(1);
        // The survey plugin and the levelling plugin, with an NMEA receiver on P5.
        ConfigItem* plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins())
            plugins->getItem(plugin->name(0).toStdString(), true)
                ->setBool("active", plugin->type() == 8 || plugin->type() == CGradeonDesignerPlugin::kPluginType);
        ConfigItem* gps = plugins->getItem(CSystem::getPlugin(8)->name(0).toStdString(), true)->getItem("gps", true);
        gps->setInt("selected_receiver_type", 2);
        gps->setInt("selected_correction_type", 9);
        gps->setInt("port", 1);

        const std::string folder = m_root.path("/fields/survey");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + CField::OriginFileName(CPosition(kOrigin, true)).toStdString()).close();
        ASSERT_TRUE(CSystem::getField()->Open(QString::fromStdString(folder)));
        CDrawThread::Instance()->Start();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(*CSystem::getField(), m_screenSubscriber, m_screen, m_map));
        CSystem::getGuidanceManager()->StartMain();
        CSystem::getPluginManager()->start(m_screen, CSystem::getField());
        m_plugin = dynamic_cast<CGradeonDesignerPlugin*>(CSystem::getPlugin(CGradeonDesignerPlugin::kPluginType));
        ASSERT_NE(nullptr, m_plugin);
        ASSERT_TRUE(m_plugin->isActive());
        CGuidanceThread* guidance = CSystem::getGuidanceManager()->GetGuidanceThread();
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
        g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
        ASSERT_TRUE(ProcessUntil([guidance] { return guidance->IsFieldDefined(); }, 5000));
        // As the program does once the field is defined.
        for (CPlugin* plugin : CSystem::getPluginManager()->getPlugins()) {
            if (plugin->isActive())
                plugin->fieldOpened();
        }
        for (int i = 0; i < m_plugin->infoItems().Count(); ++i)
            m_plugin->infoItems().GetItem(i)->SetVisible(true);
        // The averaging runs ten times the wall clock.
        s_started.start();
        CGradeonDesignerPlugin::SetClockForTest([] { return s_started.elapsed() * 10; });
        m_receiver = std::make_unique<CSurveyReceiver>(m_peer);
        m_receiver->Start();
        // A message box nobody expects (an aborted averaging) would hold the
        // run: it is noted and closed.
        m_boxWatch.setInterval(50);
        QObject::connect(&m_boxWatch, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget())) {
                for (QLabel* label : box->findChildren<QLabel*>())
                    m_boxes << label->text();
                box->reject();
            }
        });
        m_boxWatch.start();
    }
    void TearDown() override
    {
        CloseModals();
        if (m_receiver)
            m_receiver->Stop();
        if (CPluginManager* plugins = CSystem::getPluginManager()) {
            for (CPlugin* plugin : plugins->getPlugins()) {
                if (plugin->isActive())
                    plugin->fieldClosing();
            }
        }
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
        CGradeonDesignerPlugin::SetClockForTest(nullptr);
        CBenchmarkOffset::Clear();
    }
    template <class T> T* Widget(const char* name)
    {
        T* w = m_plugin->GetPanel()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The headings of the boxes shown with an id.
    static QStringList Shown(BusProbe& probe, int id) { return ShownBoxes(probe, id); }
    QString Item(int item) const { return m_plugin->infoItems().GetItem(item)->GetValue(); }
    // Drives the waypoints and waits for the vehicle to stand at the last.
    bool DriveTo(std::vector<std::pair<double, double>> waypoints)
    {
        m_receiver->Drive(std::move(waypoints));
        return ProcessUntil([this] { return m_receiver->Arrived(); }, ScaledTimeoutMs(30000));
    }
    // Waits for the plugin to have taken this many more fixes from the guidance thread.
    void WaitFixes(int fixes)
    {
        const long until = m_receiver->Written() + fixes;
        EXPECT_TRUE(ProcessUntil([this, until] { return m_receiver->Written() >= until; }, ScaledTimeoutMs(10000)));
        ProcessEvents(3 * kFixPeriodMs);
    }
    int Points() const { return m_plugin->GetSite()->GetSurveyMesh().GetNumPoints(); }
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
    std::unique_ptr<CGUISubscriber> m_screenSubscriber;
    CRunScreen* m_screen = nullptr;
    CRunScreenMap* m_map = nullptr;
    CGradeonDesignerPlugin* m_plugin = nullptr;
    std::unique_ptr<CSurveyReceiver> m_receiver;
    QTimer m_boxWatch;
    QStringList m_boxes;
};

TEST_F(SurveyRunEndToEndTest, TheSurveyorBenchesRecordsFitsAPlaneAndRebenches)
{
    CGradeonSystem* site = m_plugin->GetSite();
    ASSERT_NE(nullptr, site);
    // The fixes arrive.
    ASSERT_TRUE(ProcessUntil([this] { return Item(CGradeonDesignerPlugin::eBladeHeight) != "n/a"; },
                             ScaledTimeoutMs(10000)));
    // Five RTK fixed fixes in a row are what averaging starts from.
    WaitFixes(8);
    QPushButton* bench = Widget<QPushButton>("gdsBenchButton");
    QPushButton* record = Widget<QPushButton>("gdsRecordButton");
    QPushButton* autoFit = Widget<QPushButton>("gdsAutoFitButton");
    QComboBox* mode = Widget<QComboBox>("gdsModeBox");
    ASSERT_TRUE(bench && record && autoFit && mode);
    EXPECT_EQ("Create\nBenchmark", bench->text());
    EXPECT_FALSE(autoFit->isEnabled());

    // Bench on the spot: 30 s of averaging (3 s here).
    BusProbe probe({SMessageBoxDataMessage::eMessageType});
    const long before = m_receiver->Written();
    bench->click();
    ASSERT_TRUE(bench->isChecked());
    ASSERT_TRUE(ProcessUntil([bench] { return !bench->isChecked(); }, ScaledTimeoutMs(20000)));
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(" | ").toStdString();
    const long fixes = m_receiver->Written() - before;
    EXPECT_EQ(QStringList{"Benching complete."}, Shown(probe, CGradeonDesignerPlugin::kBoxBenchResult));
    const QStringList progress = Shown(probe, CGradeonDesignerPlugin::kBoxAveraging);
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ("Creating Benchmark", progress.front());
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_TRUE(progress[i].startsWith("Creating Benchmark - Count: ")) << progress[i].toStdString();
    // One box every fifth fix (the fixes written bound those the plugin took).
    EXPECT_LE(progress.size() - 1, fixes / 5 + 1);
    EXPECT_GE(progress.size() - 1, fixes / 5 - 3) << fixes;
    ASSERT_TRUE(site->HasOrigin());
    EXPECT_EQ(1, site->GetNumBenchmarks());
    EXPECT_TRUE(CBenchmarkOffset::IsSet());
    ASSERT_TRUE(ProcessUntil([bench] { return bench->text() == "Rebench"; }, ScaledTimeoutMs(5000)));
    EXPECT_EQ(site->GetBenchmark(0), m_plugin->GetCurrentBenchmark());

    // The boundary, driven with Record down.
    ASSERT_TRUE(DriveTo({{-20, -20}}));
    WaitFixes(6);
    mode->setCurrentIndex(0);
    record->click();
    ASSERT_TRUE(record->isChecked());
    EXPECT_FALSE(bench->isEnabled());
    ASSERT_TRUE(DriveTo({{20, -20}, {20, 20}, {-20, 20}, {-20, -19}}));
    record->click();
    EXPECT_TRUE(bench->isEnabled());
    const int boundary = Points();
    EXPECT_GE(boundary, 5);
    EXPECT_EQ(boundary > CGradeonDesignerPlugin::kAutoFitLeastPoints, autoFit->isEnabled()) << boundary;
    for (const CSurveyPoint* p : site->GetSurveyMesh().GetPointList()) {
        if (!p->IsBenchmark()) {
            EXPECT_EQ(eBOUNDARY, p->getType());
        }
    }

    // The interior in a zigzag; the fix falls to float for a moment.
    ASSERT_TRUE(DriveTo({{-15, -12}}));
    WaitFixes(6);
    mode->setCurrentIndex(1);
    record->click();
    m_receiver->Drive({{15, -8}, {-15, -4}, {15, 0}, {-15, 4}, {15, 8}, {-15, 12}});
    ASSERT_TRUE(ProcessUntil([this] { return Points() > 12; }, ScaledTimeoutMs(20000)));
    m_receiver->FloatFor(3);
    ASSERT_TRUE(ProcessUntil([this] { return m_plugin->IsRecordingSuspended(); }, ScaledTimeoutMs(10000)));
    ASSERT_TRUE(ProcessUntil([this] { return !m_plugin->IsRecordingSuspended(); }, ScaledTimeoutMs(10000)));
    EXPECT_EQ(1, Shown(probe, CGradeonDesignerPlugin::kBoxRecordingSuspended).size());
    ASSERT_TRUE(ProcessUntil([this] { return m_receiver->Arrived(); }, ScaledTimeoutMs(30000)));
    record->click();
    const int interior = Points();
    EXPECT_GT(interior, boundary + 4);
    EXPECT_TRUE(autoFit->isEnabled()) << interior;

    // Two section lines, each press of Record starting the next.
    mode->setCurrentIndex(2);
    ASSERT_TRUE(DriveTo({{-10, -16}}));
    WaitFixes(6);
    record->click();
    ASSERT_TRUE(DriveTo({{10, -16}}));
    record->click();
    EXPECT_EQ(0, site->GetSectionLineIndex());
    ASSERT_TRUE(DriveTo({{-10, 16}}));
    WaitFixes(6);
    record->click();
    ASSERT_TRUE(DriveTo({{10, 16}}));
    record->click();
    EXPECT_EQ(1, site->GetSectionLineIndex());
    EXPECT_GT(Points(), interior);
    EXPECT_EQ(QString::number(Points()), Item(CGradeonDesignerPlugin::eSurveyPoints));
    // The site file holds the survey (written on Record's release).
    ASSERT_TRUE(ProcessUntil([site] { return site->GetSiteFile().exists(); }, ScaledTimeoutMs(5000)));

    // AutoFit triangulates and opens its form; OK gives the plane to the
    // running plane design.
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    auto* plane = dynamic_cast<CPlaneSurface*>(surface.get());
    ASSERT_NE(nullptr, plane);
    plane->SetPlane(0.0, 0.0, -50.0);
    const double unfitted = plane->GetDesignHeight(0.0, 0.0, 0.0);
    bool opened = false;
    WhenModal(
        [&](QWidget* form) {
            opened = true;
            // The best fit first, then OK.
            QPushButton* fit = form->findChild<QPushButton*>("bestFitButton");
            QPushButton* ok = form->findChild<QPushButton*>("okButton");
            if (!fit || !ok) {
                static_cast<QDialog*>(form)->reject();
                return;
            }
            fit->click();
            Shot("survey_autofit");
            ok->click();
        },
        "AutoFitDesignDialog", ScaledTimeoutMs(30000));
    autoFit->click();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(site->GetSurveyMesh().IsTriangulated());
    const std::string log = m_root.logText();
    const std::size_t start = log.find("Design.Start");
    const std::size_t tri = log.find("Design.tri", start);
    const std::size_t repaint = log.find("Design.repaint", tri);
    EXPECT_TRUE(start != std::string::npos && tri != std::string::npos && repaint != std::string::npos);
    ASSERT_TRUE(site->GetPlaneDesign().IsSet());
    const SPlaneDesign local = site->PlaneToLocal(site->GetPlaneDesign());
    const double fitted = plane->GetDesignHeight(0.0, 0.0, 0.0);
    EXPECT_GT(std::fabs(fitted - unfitted), 10.0) << "the plane reached the design surface";
    EXPECT_NEAR(10.0 * local.m_xSlope, plane->GetDesignHeight(10.0, 0.0, 0.0) - fitted, 1e-3);
    EXPECT_NEAR(10.0 * local.m_ySlope, plane->GetDesignHeight(0.0, 10.0, 0.0) - fitted, 1e-3);

    // Back at the master with a receiver that drifted 0.3 m east and 0.2 m
    // up: the height reads the drift until the re-bench takes it out.
    m_receiver->SetBias(0.3, 0.2);
    ASSERT_TRUE(DriveTo({{0, 0}}));
    WaitFixes(6);
    const CSurveyPoint* master = site->GetBenchmark(0);
    ASSERT_NE(nullptr, master);
    const CNumberFormat& height = CGradeonPlugin::HeightFormat();
    ASSERT_TRUE(ProcessUntil([&] { return bench->text() == "Rebench"; }, ScaledTimeoutMs(5000)));
    EXPECT_EQ(height.Format(master->z + 0.2), Item(CGradeonDesignerPlugin::eBladeHeight));
    probe.Clear();
    bench->click();
    ASSERT_TRUE(ProcessUntil([bench] { return !bench->isChecked(); }, ScaledTimeoutMs(20000)));
    EXPECT_EQ(QStringList{"Rebench completed"}, Shown(probe, CGradeonDesignerPlugin::kBoxBenchResult));
    EXPECT_NEAR(-0.2, CBenchmarkOffset::Get().m_Up, 1e-3);
    EXPECT_NEAR(-0.3, CBenchmarkOffset::Get().m_East, 1e-3);
    // The guidance thread shifts the next fixes by it.
    ASSERT_TRUE(ProcessUntil([&] { return Item(CGradeonDesignerPlugin::eBladeHeight) == height.Format(master->z); },
                             ScaledTimeoutMs(5000)))
        << Item(CGradeonDesignerPlugin::eBladeHeight).toStdString() << " " << master->z;
    EXPECT_EQ(CGradeonPlugin::CoordinateFormat().Format(master->x), Item(CGradeonDesignerPlugin::eOffsetX));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(" | ").toStdString();
    Shot("survey_run");
}

} // namespace
