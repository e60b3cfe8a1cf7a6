#ifndef CORE_LEVELLINGCONTROLLINK_H
#define CORE_LEVELLINGCONTROLLINK_H

// The levelling controllers live with their plugin, below the core
// runtime; the controller manager steps each through a link.

#include "core/PluginControllerLink.h"

class CGDController;

class CGDControllerLink : public CPluginControllerLink<CGDController>
{
public:
    explicit CGDControllerLink(CGDController* controller);
};

namespace LevellingControlServices {

// Installs the plugins' levelling-controller hooks (PluginServices) and
// gives the controllers the system's CAN ports.
void Install();
void Uninstall();

} // namespace LevellingControlServices

#endif
