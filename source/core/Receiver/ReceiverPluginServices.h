#ifndef CORE_RECEIVER_RECEIVERPLUGINSERVICES_H
#define CORE_RECEIVER_RECEIVERPLUGINSERVICES_H

// The program's plugin services (plugins/PluginManager/PluginServices.h):
// receiver components made on the system's port manager and handed to the
// system's controller manager. The display installs them before it starts
// the system; tests that run the plugins with real receivers do the same.

namespace ReceiverPluginServices {

void Install();
void Uninstall();

} // namespace ReceiverPluginServices

#endif
