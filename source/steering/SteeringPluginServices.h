#ifndef STEERING_STEERINGPLUGINSERVICES_H
#define STEERING_STEERINGPLUGINSERVICES_H

// The program's steering-manager service for the steering plugins
// (PluginServices::MakeSteeringManager): a manager on the system's port,
// its thread started. The display installs it at start, after the
// receivers' services.

namespace SteeringPluginServices {

void Install();
void Uninstall();

} // namespace SteeringPluginServices

#endif
