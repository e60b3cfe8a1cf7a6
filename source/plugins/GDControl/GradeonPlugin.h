#ifndef PLUGINS_GDCONTROL_GRADEONPLUGIN_H
#define PLUGINS_GDCONTROL_GRADEONPLUGIN_H

// The land-levelling plugins: one for a single blade (type 8), one for tandem or
// dual blades (type 9). The levelling controller and its panels come with land levelling.
//
// While a field is open the plugin keeps the field's levelling site and the
// active design surface (g_pDesignSurface), made for the levelling model
// when the field opens and handed to the map's cut/fill theme; at field close
// the theme lets go and the surface is dropped.

#include "plugins/PluginManager/Plugin.h"

#include <memory>

class CDesignSurface;
class CGDController;
class CGradeonSystem;

class CGradeonPlugin : public CPlugin
{
public:
    // The map theme kind of cut/fill coverage.
    static constexpr int kCutFillThemeKind = 4;
    static constexpr int kMappingPluginType = 1;

    explicit CGradeonPlugin(bool tandemOrDual);
    ~CGradeonPlugin() override;

    int setupPageCount() override { return 1; }
    bool hasSetup(int) override { return true; }
    bool usesSerialPort() override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    // Makes the blade's levelling controller (the primary's looks for the
    // valve module; a second blade's shares it) and hands it to the
    // controller manager.
    void start() override;
    void stop() override;
    // Both levelling plugins share the open field's site.
    void fieldOpened() override;
    void fieldClosing() override;

    // What the run screen asks of a levelling plugin. Until the levelling
    // controller is attached the plugin drives no lightbar and has mode 0.
    virtual bool IsLightbarGuiding() { return false; }
    virtual int GetLightbarLeds() { return 0; }
    virtual int GetMode() { return 0; }

    // Makes the surface of the levelling model (preference "Model"; other
    // values count as point and slope) and makes it the active one. The
    // multiplane model first lets the driver choose a design of the card and
    // puts its picture on the map.
    std::shared_ptr<CDesignSurface> CreateDesignSurface();

    // The blade's controller (null before start or after stop).
    CGDController* GetController() const { return m_pController.get(); }
    // The blade's role: 0 primary, 1 tandem back, 2 dual right.
    int GetRole() const { return m_role; }

protected:
    // The open field's levelling site (the field owns it); null while closed.
    CGradeonSystem* m_pGradeonSystem = nullptr;
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
    std::unique_ptr<CGDController> m_pController;
    int m_role = 0;

private:
    void StartController();
    void GiveThemeDesign(const std::shared_ptr<CDesignSurface>& surface);
    void AddDesignOverlay();
};

#endif
