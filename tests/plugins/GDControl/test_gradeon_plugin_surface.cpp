// The levelling plugin's design surface over the life of a field: made for
// the levelling model when the field opens (the multiplane model choosing and
// importing a design and putting its picture on the map), handed to the
// cut/fill theme, and let go when the field closes.

#include "../../core/Field/DesignTestSupport.h"
#include "../../core/Field/SwathTestSupport.h"

#include "RunScreenTestSupport.h"

#include "core/GUI/Map/MapView2D.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/System/SystemPlugin.h"

#include <memory>

namespace {

class GradeonPluginSurfaceTest : public DesignFileTest
{
protected:
    void SetUp() override
    {
        DesignFileTest::SetUp();
        m_system = std::make_unique<CSystemPlugin>();
        m_plugin = std::make_unique<CGradeonPlugin>(false);
        m_plugin->start();
        CCoverageLoggingThread thread(nullptr);
        m_system->AttachCoverageLayers(&thread, nullptr);
        m_plugin->setField(&m_field);
        OpenField();
    }
    void TearDown() override
    {
        m_plugin->fieldClosing();
        CLevelDesignStore::SetServices({});
        m_plugin.reset();
        m_system.reset();
        DesignFileTest::TearDown();
    }
    std::shared_ptr<const CLevellingDesign> ThemeDesign() const
    {
        for (int slot = 0; slot < m_system->GetLayerThemeCount(0); ++slot)
            if (auto* theme = dynamic_cast<CCutFillTheme*>(m_system->GetLayerThemeAt(0, slot).get()))
                return theme->GetDesign();
        ADD_FAILURE() << "no cut/fill theme on the first layer page";
        return nullptr;
    }

    SwathTest::ScopedPreferences m_preferences;
    std::unique_ptr<CSystemPlugin> m_system;
    std::unique_ptr<CGradeonPlugin> m_plugin;
};

TEST_F(GradeonPluginSurfaceTest, EachModelGetsItsSurfaceWhichTheThemeSharesUntilTheFieldCloses)
{
    struct Case {
        int model;
        int mode;
        int type;
        bool available;
    };
    // The model out of range counts as point and slope; a plane without a
    // plane design gives no heights.
    const Case cases[] = {{0, 0, 0, true}, {1, 0, 1, false}, {1, 1, 1, false},
                          {2, 0, 2, true}, {7, 0, 0, true},  {-1, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Written to the tree as a stored file may hold it, out of range too.
        m_preferences.root.setInt("Gradeon.Model", c.model);
        m_preferences.root.setInt("Gradeon.Mode", c.mode);
        ASSERT_EQ(c.model, g_pPreferences->m_model.Get());
        m_plugin->fieldOpened();
        ASSERT_NE(nullptr, m_field.GetGradeonSystem());
        EXPECT_EQ(QString(m_field.GetFieldPath() + "/Gradeon.xml"),
                  m_field.GetGradeonSystem()->GetSiteFile().filePath());
        const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
        ASSERT_NE(nullptr, surface);
        EXPECT_EQ(c.type, surface->GetType());
        EXPECT_EQ(c.available, surface->IsAvailable());
        if (auto* plane = dynamic_cast<CPlaneSurface*>(surface.get())) {
            EXPECT_EQ(c.mode == 0, plane->IsLaser());
        }
        EXPECT_EQ(surface, ThemeDesign());
        EXPECT_EQ(surface, CCutFillTheme::GetActiveDesign());
        // A second opening (the other blade's plugin) keeps the one surface.
        m_plugin->fieldOpened();
        EXPECT_EQ(surface, g_pDesignSurface.Get());

        std::weak_ptr<CDesignSurface> watch = surface;
        m_plugin->fieldClosing();
        EXPECT_EQ(nullptr, g_pDesignSurface.Get());
        EXPECT_EQ(nullptr, ThemeDesign());
        EXPECT_EQ(nullptr, CCutFillTheme::GetActiveDesign());
        // Only this test's hold keeps it now.
        EXPECT_FALSE(watch.expired());
    }
}

TEST_F(GradeonPluginSurfaceTest, PlaneModelTakesTheSitePlaneDesign)
{
    g_pPreferences->m_model.Set(1);
    g_pPreferences->m_mode.Set(1);
    auto* site = new CGradeonSystem();
    m_field.SetGradeonSystem(site);
    SPlaneDesign plane;
    plane.m_xSlope = 0.01f;
    plane.m_ySlope = 0.0f;
    plane.m_offset = 0.5f;
    site->SetPlaneDesign(plane);
    m_plugin->fieldOpened();
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    ASSERT_NE(nullptr, surface);
    ASSERT_TRUE(surface->IsAvailable());
    const SPlaneDesign local = site->PlaneToLocal(plane);
    // GPS plane: above the origin's altitude by the plane's local height.
    EXPECT_NEAR(CDesignSurface::AltitudeOf(0.0, 0.0, 0.0) + 0.01f * 200.0 + local.m_offset,
                surface->GetDesignHeight(200.0, 50.0, 0.0), 1e-5);
}

TEST_F(GradeonPluginSurfaceTest, MultiplaneModelImportsTheChosenDesignAndShowsItOnTheMap)
{
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(m_field, subscriber, screen, map));
    std::unique_ptr<CRunScreen> owner(screen);
    FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
    m_plugin->setRunScreen(screen);
    Design("level.gps", Grid(8, 8, 4, 120));
    QStringList offered;
    SDesignSelectionServices services = CLevelDesignStore::GetServices();
    ASSERT_TRUE(static_cast<bool>(services.chooser)) << "the plugin installs the selection form";
    services.chooser = [&offered](const QStringList& names, QString& chosen) {
        offered = names;
        chosen = names.value(0);
        return true;
    };
    CLevelDesignStore::SetServices(services);
    g_pPreferences->m_model.Set(3);
    const int overlays = map->TopDownView()->NumImageOverlays();
    m_plugin->fieldOpened();
    EXPECT_EQ(QStringList({"level.gps"}), offered);
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(3, surface->GetType());
    EXPECT_TRUE(surface->IsAvailable());
    EXPECT_NEAR(0.3, surface->GetDesignHeight(0.5, 0.5, 0.0), 1e-5);
    EXPECT_EQ(overlays + 1, map->TopDownView()->NumImageOverlays());

    // Closing: the surface still held elsewhere gets nothing from the
    // cleared grid.
    m_plugin->fieldClosing();
    EXPECT_FALSE(surface->IsAvailable());
    EXPECT_EQ(1e308, surface->GetDesignHeight(0.5, 0.5, 0.0));
    EXPECT_FALSE(m_field.GetDesignGrid()->HasArrays());

    // "No Design": the surface exists without heights.
    services.chooser = [](const QStringList&, QString&) { return false; };
    CLevelDesignStore::SetServices(services);
    m_plugin->fieldOpened();
    ASSERT_NE(nullptr, g_pDesignSurface.Get());
    EXPECT_FALSE(g_pDesignSurface.Get()->IsAvailable());
    m_plugin->fieldClosing();
    m_plugin->setRunScreen(nullptr);
}

} // namespace
