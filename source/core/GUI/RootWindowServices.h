#ifndef CORE_GUI_ROOTWINDOWSERVICES_H
#define CORE_GUI_ROOTWINDOWSERVICES_H

// What the root window's own services (display alarms, the receiver's RTK
// network check, the time-zone notice, restarts) ask of the layers above the
// windows: the application object's alarm flags, the receiver configuration
// and the system object. Installed once at start-up on the GUI thread, like
// GuiServices; every call has a safe answer while nothing is installed.

#include <QString>

#include <functional>

struct SRootServices
{
    // Display alarms 0 to 3: the flag (-1 for a number outside), set it, its text.
    std::function<int(int)> displayAlarmState;
    std::function<void(int, bool)> setDisplayAlarm;
    std::function<QString(int)> displayAlarmText;
    // The receiver radio's RTK network id, and whether RTK corrections are in use.
    std::function<int()> radioNetworkId;
    std::function<bool()> isRTKSelected;
    // Stops and starts the system object again.
    std::function<void()> restartSystem;
    // Runs the time setup form modally.
    std::function<void()> runTimeSetup;
};

namespace RootServices {

void Install(const SRootServices& services);
void Uninstall();

int DisplayAlarmState(int alarm);              // -1
void SetDisplayAlarm(int alarm, bool active);  // nothing
QString DisplayAlarmText(int alarm);           // empty
int RadioNetworkId();                          // 0
bool IsRTKSelected();                          // false
void RestartSystem();                          // nothing
void RunTimeSetup();                           // nothing

} // namespace RootServices

#endif
