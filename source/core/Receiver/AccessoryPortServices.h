#ifndef CORE_RECEIVER_ACCESSORYPORTSERVICES_H
#define CORE_RECEIVER_ACCESSORYPORTSERVICES_H

// The program's accessory services (plugins/PluginManager/AccessoryServices.h):
// the serial data input thread and plugin-held ports on the system's port
// manager. The display installs them before it starts the system.

class CPortManager;

namespace AccessoryPortServices {

// Null: the system's port manager, looked up at each call.
void Install(CPortManager* ports = nullptr);
void Uninstall();

} // namespace AccessoryPortServices

#endif
