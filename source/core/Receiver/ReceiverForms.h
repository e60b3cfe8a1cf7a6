#ifndef CORE_RECEIVER_RECEIVERFORMS_H
#define CORE_RECEIVER_RECEIVERFORMS_H

// How the plugins run the receiver settings and GPS status forms
// (plugins/PluginManager/ReceiverFormServices.h): installed with the other
// receiver services.

#include "plugins/PluginManager/ReceiverFormServices.h"

namespace ReceiverForms {

int RunReceiverSettings(const SReceiverSettingsFormRequest& request);
int RunGPSStatus(const SGPSStatusFormRequest& request);

void Install();
void Uninstall();

} // namespace ReceiverForms

#endif
