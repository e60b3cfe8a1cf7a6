#ifndef CORE_RECEIVER_SYSTEMDIAGNOSTICSSERVICES_H
#define CORE_RECEIVER_SYSTEMDIAGNOSTICSSERVICES_H

// Gives the System plugin's diagnostics form the port threads, the CAN
// stacks and the raw data view, which live above the plugins.

class CPortManager;

namespace SystemDiagnosticsServices {

// ports null: the system object's port manager at the time of each call.
void Install(CPortManager* ports = nullptr);
void Uninstall();

} // namespace SystemDiagnosticsServices

#endif
