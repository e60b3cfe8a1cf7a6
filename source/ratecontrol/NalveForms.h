#ifndef RATECONTROL_NALVEFORMS_H
#define RATECONTROL_NALVEFORMS_H

// What the Swiftarm forms share: the step of the driver that a form makes
// from its own timer, serialised with the controller manager's steps, and
// the installation of the forms where the program opens them (the plugin's
// setup and diagnostics, the implement calibration menu).

#include <functional>

class CVRNalve;
class INalveDriver;

namespace NalveForms {

// One step of the driver under the controller manager's lock (through the
// plugin services' runner; directly when none is installed). Nothing
// inside may take that lock again.
void StepLocked(CVRNalve* nalve);
// The Swiftarm driver behind the plugin's interface (null for another).
CVRNalve* AsNalve(INalveDriver* driver);
// The registered Swiftarm driver, looked up outside the manager's lock.
CVRNalve* FindDriver();
// Tests: where FindDriver looks instead (empty: the controller manager).
void SetDriverFinder(std::function<CVRNalve*()> finder);

void Install();
void Uninstall();

} // namespace NalveForms

#endif
