#ifndef CORE_DISPLAYMAIN_H
#define CORE_DISPLAYMAIN_H

class CPelvanApplication;
class CRootWindow;
class CSystemConfigHost;

// The whole life of the display program: start-up, the event loop and the
// orderly shut-down. Returns the program's exit code.
int RunDisplay(int argc, char** argv);

struct SGuiServices;

// What the windows ask of the application object, the device thread and the
// system object (RunDisplay installs it before the windows are made).
SGuiServices MakeGuiServices(CPelvanApplication& app);

// What the prescription store asks of the controllers, the plugins and the
// windows (RunDisplay installs it before the windows are made).
void InstallPrescriptionServices();

// What the windows and forms ask of the application object, the device
// thread and the system object (the window services, the implement list, the
// field selection, the display setup's system calls, the prescription
// import), as the program installs them before it makes its root window; and
// their removal.
void InstallWindowServices(CPelvanApplication& app);
void UninstallWindowServices();

// The configuration host through which the configuration screen and the
// steering setup page reach the plugins, given the system forms it opens
// (display setup, plugin choice, implement editing) and installed, as the
// program installs it before it makes its root window. The caller keeps the
// host while the windows live, and installs none (null) before it goes.
void InstallConfigHost(CSystemConfigHost& host);

// What the program does once its root window and screens exist: shows the
// home screen, defines the field files' record layouts, checks the settings'
// version (the application is then without a field) and starts the system
// with its plugins.
void StartScreensAndSystem(CPelvanApplication& app, CRootWindow& root);

#endif
