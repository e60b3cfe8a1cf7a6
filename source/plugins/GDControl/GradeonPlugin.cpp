#include "plugins/GDControl/GradeonPlugin.h"

#include "core/Field/Field.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/RunScreen.h"
#include "core/Operations/CoverageTheme.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/SelectDesignDialog.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QImage>

CGradeonPlugin::CGradeonPlugin(bool tandemOrDual) : CPlugin(tandemOrDual ? "Tandem/Dual" : "Gradeon", tandemOrDual ? 9 : 8, QPixmap())
{
    m_role = tandemOrDual ? CGDController::eTandemBack : CGDController::ePrimary;
}

CGradeonPlugin::~CGradeonPlugin()
{
    stop();
}

namespace {

int RoleToKind(int role)
{
    switch (role) {
    case CGDController::ePrimary:
        return 2;
    case CGDController::eTandemBack:
        return 8;
    case CGDController::eDualRight:
        return 7;
    default:
        PELVAN_ASSERT(false);
        return 2;
    }
}

} // namespace

void CGradeonPlugin::StartController()
{
    if (m_pController)
        return;
    if (m_pConfiguration)
        m_role = m_pConfiguration->getInt("type", m_role);
    if (m_role < CGDController::ePrimary || m_role > CGDController::eDualRight)
        m_role = CGDController::ePrimary;
    std::shared_ptr<CValveModuleSlot> shared;
    if (m_role != CGDController::ePrimary) {
        // Both blades drive the primary blade's valve module.
        auto* primary = m_pPluginManager ? dynamic_cast<CGradeonPlugin*>(m_pPluginManager->findPlugin(8)) : nullptr;
        if (primary && primary->GetController())
            shared = primary->GetController()->GetValveModuleSlot();
    }
    auto controller = std::make_unique<CGDController>();
    if (!controller->Setup(m_pConfiguration, m_role, RoleToKind(m_role), shared))
        CProgramLog::Log(eLogDebug, "GDCONTROLLER not INIT");
    controller->Configure(m_pConfiguration);
    controller->SetFieldOpen(m_pField && m_pField->IsOpen());
    m_pController = std::move(controller);
    if (!PluginServices::AddLevellingController(m_pController.get()))
        CProgramLog::Log(eLogWarning, "No controller manager in this program: the levelling controller is not run");
}

void CGradeonPlugin::stop()
{
    if (!m_pController)
        return;
    // No step of it is under way once it is off the manager's list.
    PluginServices::RemoveLevellingController(m_pController.get());
    m_pController.reset();
}

void CGradeonPlugin::start()
{
    StartController();
    // The rest of the plugin's threads and run-screen items come with the
    // levelling controller. The cut/fill theme is offered on the layer pages.
    if (CSystemPlugin* system = CSystemPlugin::Instance())
        system->EnableThemeKind(kCutFillThemeKind, true);
    SDesignSelectionServices services;
    services.chooser = &CSelectDesignDialog::Choose;
    CPluginManager* plugins = m_pPluginManager;
    services.vehiclePosition = [plugins](LLAPoint& position) {
        auto* mapping = plugins ? dynamic_cast<CMappingPlugin*>(plugins->findPlugin(kMappingPluginType)) : nullptr;
        if (!mapping)
            return false;
        position = mapping->GetVehicleLLA();
        return true;
    };
    CLevelDesignStore::SetServices(services);
}

std::shared_ptr<CDesignSurface> CGradeonPlugin::CreateDesignSurface()
{
    int model = g_pPreferences ? g_pPreferences->m_model.Get() : CDesignSurface::ePlaneLeveling;
    if (model < CDesignSurface::ePointSlopeLeveling || model > CDesignSurface::eMultiplaneLeveling)
        model = CDesignSurface::ePointSlopeLeveling;
    std::shared_ptr<CDesignSurface> surface;
    switch (model) {
    case CDesignSurface::ePlaneLeveling: {
        const bool laser = !g_pPreferences || g_pPreferences->m_mode.Get() == 0;
        auto plane = std::make_shared<CPlaneSurface>(laser);
        // Without a plane design the surface stays unset (not available).
        const CGradeonSystem* site = m_pGradeonSystem;
        const SPlaneDesign design = site ? site->GetPlaneDesign() : SPlaneDesign();
        if (design.IsSet()) {
            const SPlaneDesign local = site->PlaneToLocal(design);
            plane->SetPlane(local.m_xSlope, local.m_ySlope, local.m_offset);
        }
        surface = plane;
        break;
    }
    case CDesignSurface::eContourLeveling:
        surface = std::make_shared<CContourSurface>();
        break;
    case CDesignSurface::eMultiplaneLeveling:
        if (m_pField) {
            if (m_pField->GetLevelDesignStore().SelectDesign())
                AddDesignOverlay();
            surface = std::make_shared<CMultiplaneSurface>(m_pField->GetDesignGrid());
        } else {
            surface = std::make_shared<CMultiplaneSurface>(nullptr);
        }
        break;
    default:
        surface = std::make_shared<CPointSlopeSurface>(g_pPreferences ? g_pPreferences->m_slope.Get() : 0.5);
        break;
    }
    g_pDesignSurface.Set(surface);
    return surface;
}

void CGradeonPlugin::AddDesignOverlay()
{
    QImage image;
    double east = 0.0;
    double north = 0.0;
    double cellSize = 0.0;
    double rotation = 0.0;
    if (!m_pField || !m_pField->GetDesignGrid()->GetImage(image, east, north, cellSize, rotation))
        return;
    IRunScreenMap* map = m_pRunScreen ? m_pRunScreen->GetMainMap() : nullptr;
    if (CMapView2D* view = map ? map->TopDownView() : nullptr)
        view->AddImageOverlay(east, north, cellSize, rotation, image);
}

void CGradeonPlugin::GiveThemeDesign(const std::shared_ptr<CDesignSurface>& surface)
{
    // The map's layer pages make their own themes: they follow this one.
    CCutFillTheme::SetActiveDesign(surface);
    CSystemPlugin* system = CSystemPlugin::Instance();
    if (!system)
        return;
    for (int slot = 0; slot < system->GetLayerThemeCount(0); ++slot) {
        const std::shared_ptr<CCoverageTheme> theme = system->GetLayerThemeAt(0, slot);
        if (auto* cutFill = dynamic_cast<CCutFillTheme*>(theme.get()))
            cutFill->SetDesign(surface);
    }
}

void CGradeonPlugin::fieldOpened()
{
    m_pGradeonSystem = m_pField ? m_pField->AttachGradeonSystem() : nullptr;
    if (!m_pField)
        return;
    std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    if (!surface)
        surface = CreateDesignSurface();
    GiveThemeDesign(surface);
    if (m_pController)
        m_pController->SetFieldOpen(true);
}

void CGradeonPlugin::fieldClosing()
{
    if (m_pController) {
        m_pController->SetEngaged(false, false);
        m_pController->SetFieldOpen(false);
    }
    std::shared_ptr<CDesignSurface> surface = g_pDesignSurface.Get();
    GiveThemeDesign(nullptr);
    // A holder that still has the surface gets no more heights from the grid.
    if (auto* multiplane = dynamic_cast<CMultiplaneSurface*>(surface.get()))
        multiplane->DetachGrid();
    if (m_pField)
        m_pField->ClearDesign();
    g_pDesignSurface.Reset();
    m_pGradeonSystem = nullptr;
}

