#ifndef RATECONTROL_RATECONTROLSERVICES_H
#define RATECONTROL_RATECONTROLSERVICES_H

// The serial rate-controller drivers sit above the core runtime (they use
// its port threads); the serial rate-control plugin, below it, makes its
// driver through the plugin services these install, and runs calls under
// the controller manager's lock through them.

#include <QString>

class CLegacyVRProcessor;
class CPortThread;

namespace RateControlServices {

// The driver for a name ("Dickey John"), on the port thread given; null for
// a name without a driver (logged).
CLegacyVRProcessor* MakeDriver(const QString& name, CPortThread* port);

void Install();
void Uninstall();

} // namespace RateControlServices

#endif
