#ifndef CORE_LEVELLINGCONTROLLINK_H
#define CORE_LEVELLINGCONTROLLINK_H

// The levelling controllers live with their plugin, below the core
// runtime; the controller manager steps each through a link, a controller
// that hands every step on to it.

#include "core/ControllerManager.h"

class CGDController;

class CGDControllerLink : public CAbstractController
{
public:
    explicit CGDControllerLink(CGDController* controller);

    CGDController* Controller() const { return m_pController; }

    int GetType() override;
    void NewPosition(const SGPSData& fix) override;
    bool Init() override;
    bool Start() override;
    bool Stop() override;
    void Update() override;
    QString GetName() override;
    QString GetStatusText() override;
    bool IsReady() override;
    int GetKind() override;

private:
    CGDController* m_pController;
};

namespace LevellingControlServices {

// Installs the plugins' levelling-controller hooks (PluginServices) and
// gives the controllers the system's CAN ports.
void Install();
void Uninstall();

} // namespace LevellingControlServices

#endif
