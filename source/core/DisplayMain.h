#ifndef CORE_DISPLAYMAIN_H
#define CORE_DISPLAYMAIN_H

// The whole life of the display program: start-up, the event loop and the
// orderly shut-down. Returns the program's exit code.
int RunDisplay(int argc, char** argv);

class CPelvanApplication;
struct SGuiServices;

// What the windows ask of the application object, the device thread and the
// system object (RunDisplay installs it before the windows are made).
SGuiServices MakeGuiServices(CPelvanApplication& app);

// What the prescription store asks of the controllers, the plugins and the
// windows (RunDisplay installs it before the windows are made).
void InstallPrescriptionServices();

#endif
