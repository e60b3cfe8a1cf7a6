// The levelling plugin on a shown run screen: its engage button among the
// run buttons, its panel as a side tab, its grade indicator over the main
// map. A blade on a plane design engages from the button; the indicator
// shows on grade and then a large cut arrow. With PELVAN_SCREENSHOT_DIR set
// the screen is saved there for a look by eye (under Xvfb the screen itself).

#include "../../core/Field/DesignTestSupport.h"
#include "../../core/Field/SwathTestSupport.h"

#include "RunScreenTestSupport.h"
#include "TestTime.h"

#include "core/Bus/NavDataMessage.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/BenchmarkOffset.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/GDEngageButton.h"
#include "plugins/GDControl/GDGradeIndicator.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "utilities/Configuration.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>

using namespace GuiHarness;

namespace {

class GradeonRunScreenTest : public DesignFileTest
{
protected:
    void SetUp() override
    {
        DesignFileTest::SetUp();
        GuiHarness::Init();
        CBenchmarkOffset::Clear();
        ASSERT_TRUE(InstallPictures({"engage_green.png", "engage_gray.png", "engage_orange.png", "engage_red.png",
                                   "gradeon_icon.png", "gps_icon.png", "gps_icon_poor.png"}));
        m_preferences.root.setBool("Gradeon.Force ReBench", false);
        m_preferences.root.setInt("Gradeon.Model", 1);
        m_preferences.root.setInt("Gradeon.Mode", 1);
        OpenField();
        CDrawThread::Instance()->Start();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(m_field, m_subscriber, m_screen, m_map));
        FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
        m_plugin = std::make_unique<CGradeonPlugin>(false);
        m_plugin->setConfiguration(&m_node);
        m_plugin->setField(&m_field);
        m_plugin->setRunScreen(m_screen);
        m_plugin->setGUISubscriber(m_subscriber.get());
        m_plugin->setActive(true);
        m_plugin->start();
        m_plugin->fieldOpened();
    }
    void TearDown() override
    {
        CloseModals();
        m_plugin->fieldClosing();
        m_plugin->stop();
        CLevelDesignStore::SetServices({});
        m_screen->RemovePluginItems();
        m_plugin.reset();
        delete m_screen;
        m_subscriber.reset();
        CDrawThread::Instance()->Stop();
        CBenchmarkOffset::Clear();
        DesignFileTest::TearDown();
    }
    // The blade at (east, north, up): its fix to the controller and the
    // navigation record to the plugin.
    void Blade(double east, double north, double up)
    {
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position = CPosition(FPL_ltp_enu_to_lla({east, north, up}), true);
        fix->m_FixCounter = ++m_counter;
        fix->m_GPSQuality = 2;
        fix->m_QualityLevel = 3;
        fix->m_NumSatellites = 14;
        fix->m_VDOP = 1.0f;
        fix->m_DataSource = 2;
        m_plugin->GetController()->NewPosition(*fix);
        auto record = std::make_shared<SNavDataMessage>();
        record->m_pImplementGPSData = fix;
        m_plugin->OnGuidanceData(record.get());
        auto* widget = static_cast<CMapWidget*>(m_map->MainWidget());
        // The first request after the screen came up may be taken by a
        // quiet paint: ask again until a picture comes.
        bool painted = false;
        for (int i = 0; i < 3 && !painted; ++i) {
            widget->update();
            painted = widget->WaitForPaint(ScaledTimeoutMs(2000));
        }
        EXPECT_TRUE(painted);
    }
    void Shot(const char* name)
    {
        if (const char* folder = std::getenv("PELVAN_SCREENSHOT_DIR")) {
            ProcessEvents(200);
            Grab(m_screen).save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromLocal8Bit(folder) + "/" + name + "_screen.png");
        }
    }
    QRgb MapPixel(QPoint at) { return Grab(m_map->MainWidget()).pixel(at); }

    SwathTest::ScopedPreferences m_preferences;
    ConfigItem m_node{"Gradeon"};
    std::unique_ptr<CGUISubscriber> m_subscriber;
    CRunScreen* m_screen = nullptr;
    CRunScreenMap* m_map = nullptr;
    std::unique_ptr<CGradeonPlugin> m_plugin;
    int m_counter = 0;
};

TEST_F(GradeonRunScreenTest, TheDriverEngagesFromTheButtonAndTheIndicatorShowsTheGrade)
{
    CGDEngageButton* button = m_plugin->GetEngageButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(QSize(64, 64), button->size());
    EXPECT_EQ("AUTO", button->text());
    ASSERT_TRUE(m_plugin->GetControlPanel());
    // No plane yet: nothing to level to, the button is red.
    Blade(10, 10, 5.02);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(PicturePixel("engage_red.png", QPoint(4, 4)).rgb(), Grab(button).pixel(4, 4));
    auto* plane = dynamic_cast<CPlaneSurface*>(g_pDesignSurface.Get().get());
    ASSERT_NE(nullptr, plane);
    plane->SetPlane(0.0f, 0.0f, 5.0f);
    Blade(10, 10, 5.02);
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(PicturePixel("engage_gray.png", QPoint(4, 4)).rgb(), Grab(button).pixel(4, 4));
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([&] { return m_plugin->GetController()->GetState() != CGDController::eManual; }, 5000));
    Blade(10, 10, 5.02);
    EXPECT_TRUE(button->isChecked());
    EXPECT_NEAR(0.02, m_plugin->GetGradeIndicator()->GetHeightError(), 1e-3);
    const QPoint bar = m_plugin->GetGradeIndicator()->Centre() + QPoint(20, 0);
    EXPECT_EQ(qRgb(0, 255, 0), MapPixel(bar));
    Shot("levelling_on_grade");
    // 0.3 m high: a large red cut arrow, the bar empty.
    Blade(10, 10, 5.3);
    EXPECT_NE(qRgb(0, 255, 0), MapPixel(bar));
    EXPECT_EQ(qRgb(255, 0, 0), MapPixel(m_plugin->GetGradeIndicator()->Centre() + QPoint(24, -52)));
    Shot("levelling_cut");
    PostClick(button);
    ASSERT_TRUE(ProcessUntil([&] { return m_plugin->GetController()->GetState() == CGDController::eManual; }, 5000));
}

} // namespace
