#ifndef CORE_DISPLAYMAIN_H
#define CORE_DISPLAYMAIN_H

class CPelvanApplication;

// The whole life of the display program: start-up, the event loop and the
// orderly shut-down. Returns the program's exit code.
int RunDisplay(int argc, char** argv);

// What the windows and forms ask of the application object, the device
// thread and the system object (the window services, the implement list, the
// field selection, the display setup's system calls, the prescription
// import), as the program installs them before it makes its root window; and
// their removal.
void InstallWindowServices(CPelvanApplication& app);
void UninstallWindowServices();

#endif
