// The levelling plugin's plane-edit button: it opens the plane editor over
// the open field's site and hands the edited plane to a running plane design.

#include "../../core/Field/DesignTestSupport.h"
#include "../../core/Field/SwathTestSupport.h"

#include "GuiHarness.h"

#include "core/GUI/NumberEdit.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDControl/PlaneEditDialog.h"

#include <QComboBox>
#include <QListWidget>

#include <memory>

using namespace GuiHarness;

namespace {

// Drives the plane editor as an operator would and checks the result through the design surface.
// SetUp() opens a field with the plugin attached, and each test adds one survey point as the
// master benchmark. A handler given to WhenModal() then works the form that onPlaneEditClick()
// opens. An accepted plane is read back twice, from the site's plane design and as heights from
// the shared surface, while a cancelled form must leave both unset.
class GradeonPlaneEditTest : public DesignFileTest
{
protected:
    void SetUp() override
    {
        DesignFileTest::SetUp();
        GuiHarness::Init();
        // Set before the plugin is made and the field opened; the tests rely on getting a surface
        // of type ePlaneLeveling.
        m_preferences.root.setInt("Gradeon.Model", 1);
        m_preferences.root.setInt("Gradeon.Mode", 1);
        m_plugin = std::make_unique<CGradeonPlugin>(false);
        m_plugin->setField(&m_field);
        OpenField();
        m_plugin->fieldOpened();
    }
    void TearDown() override
    {
        // The plugin was given a pointer to m_field, so it leaves the field and is destroyed
        // before the base class tears down.
        CloseModals();
        m_plugin->fieldClosing();
        CLevelDesignStore::SetServices({});
        m_plugin.reset();
        DesignFileTest::TearDown();
    }

    SwathTest::ScopedPreferences m_preferences;
    std::unique_ptr<CGradeonPlugin> m_plugin;
};

TEST_F(GradeonPlaneEditTest, TheEditedPlaneReachesThePlaneDesign)
{
    CGradeonSystem* site = m_field.GetGradeonSystem();
    ASSERT_NE(nullptr, site);
    // Given in local metres and converted to a geodetic position; the height queries below use the
    // same local east and north.
    CPosition master(FPL_ltp_enu_to_lla({4.0, -3.0, 12.0}), true);
    site->AddSurveyPoint(master);
    ASSERT_EQ(1, site->GetNumBenchmarks());
    // Held from before the edit, so the later checks show that the plane arrives in this same
    // object.
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    ASSERT_NE(nullptr, surface);
    ASSERT_EQ(CDesignSurface::ePlaneLeveling, surface->GetType());
    EXPECT_FALSE(surface->IsAvailable());

    bool opened = false;
    // Registered before the click, because the handler has to be waiting when the form comes up.
    // The opened flag proves that it ran.
    WhenModal(
        [&opened](QWidget* widget) {
            auto* form = static_cast<PlaneEditDialog*>(widget);
            opened = true;
            EXPECT_EQ(1, form->findChild<QComboBox*>("pivotBenchmark")->count());
            auto* offset = form->findChild<CNumberEdit*>("offset");
            auto* slope = form->findChild<CNumberEdit*>("slope");
            auto* heading = form->findChild<CNumberEdit*>("heading");
            offset->SetValue(0.5);
            emit offset->valueChanged();
            // Heading is filled in ahead of the slope's signal, so both values are in place when
            // that is emitted.
            heading->SetValue(90.0);
            slope->SetValue(1.0);
            emit slope->valueChanged();
            form->findChild<QPushButton*>("okButton")->click();
        },
        "PlaneEditDialog");
    m_plugin->onPlaneEditClick();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(site->GetPlaneDesign().IsSet());
    ASSERT_TRUE(surface->IsAvailable());
    // 0.5 m under the master there, falling 1 % toward east.
    EXPECT_NEAR(11.5, surface->GetDesignHeight(4.0, -3.0, 12.0), 1e-3);
    // Ten metres east of the master at 1 % is a fall of 0.1 m: 11.5 - 0.1 = 11.4.
    EXPECT_NEAR(11.4, surface->GetDesignHeight(14.0, -3.0, 12.0), 1e-3);
    // Going north runs across the 90 degree heading, so 43 m changes nothing.
    EXPECT_NEAR(11.5, surface->GetDesignHeight(4.0, 40.0, 12.0), 1e-3);
}

// The driver presses OK without touching a field, on the plane the editor
// shows or on the one Generate Plane fitted through the master picked in the
// list: that plane is the design. Closing the editor otherwise leaves none.
TEST_F(GradeonPlaneEditTest, ThePlaneShownAcceptedUnchangedBecomesTheDesign)
{
    CGradeonSystem* site = m_field.GetGradeonSystem();
    ASSERT_NE(nullptr, site);
    site->AddSurveyPoint(CPosition(FPL_ltp_enu_to_lla({4.0, -3.0, 12.0}), true));
    ASSERT_EQ(1, site->GetNumBenchmarks());
    const std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    ASSERT_NE(nullptr, surface);
    struct SCase {
        const char* what;
        bool generate;
        bool ok;
    };
    const SCase cases[] = {
        {"closed without OK", false, false},
        {"OK on the plane shown", false, true},
        {"Generate Plane, then OK", true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one site and surface; without this reset a plane accepted earlier could
        // pass for the current case's result.
        site->SetPlaneDesign(SPlaneDesign());
        auto* plane = dynamic_cast<CPlaneSurface*>(surface.get());
        ASSERT_NE(nullptr, plane);
        bool opened = false;
        WhenModal(
            [&opened, &c](QWidget* widget) {
                opened = true;
                auto* list = widget->findChild<QListWidget*>("benchmarkList");
                // A failed ASSERT here returns from the handler only, not from the test.
                ASSERT_EQ(1, list->count());
                if (c.generate) {
                    // visualItemRect() is in viewport coordinates, so the click goes to the
                    // viewport and not to the list itself.
                    Click(list->viewport(), list->visualItemRect(list->item(0)).center());
                    EXPECT_TRUE(list->item(0)->isSelected());
                    Click(widget->findChild<QPushButton*>("generatePlaneButton"));
                }
                if (c.ok)
                    Click(widget->findChild<QPushButton*>("okButton"));
                else
                    Key(widget, Qt::Key_Escape);
            },
            "PlaneEditDialog");
        m_plugin->onPlaneEditClick();
        ASSERT_TRUE(opened);
        if (!c.ok) {
            EXPECT_FALSE(site->GetPlaneDesign().IsSet());
            EXPECT_FALSE(surface->IsAvailable());
            continue;
        }
        ASSERT_TRUE(site->GetPlaneDesign().IsSet());
        ASSERT_TRUE(surface->IsAvailable());
        // Level through the master.
        EXPECT_NEAR(12.0, surface->GetDesignHeight(4.0, -3.0, 12.0), 1e-3);
        // 36 m east and 33 m north of the master the height is still 12.0, which rules out a slope
        // either way.
        EXPECT_NEAR(12.0, surface->GetDesignHeight(40.0, 30.0, 12.0), 1e-3);
    }
}

} // namespace
