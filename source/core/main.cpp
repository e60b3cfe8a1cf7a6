/*
 * Fills a table of callbacks that tie the root window to the application object, the GPS settings
 * and the system restart, then runs the display and returns its result as the exit code. Both sets
 * of services are installed before RunDisplay and removed after it in reverse order.
 */
#include "core/DisplayMain.h"
#include "core/GUI/RootWindowServices.h"
#include "core/PelvanApp.h"
#include "core/ProgramServices.h"
#include "core/System.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/TimeSetupDialog.h"

int main(int argc, char** argv)
{
    InstallProgramServices();
    // The root window's alarms, RTK check and restarts.
    SRootServices rootServices;
    // The application is looked up at each call, not captured here; while there is none, the
    // answer is -1.
    rootServices.displayAlarmState = [](int alarm) {
        CPelvanApplication* app = CPelvanApplication::Instance();
        return app ? app->IsDisplayAlarmActive(alarm) : -1;
    };
    rootServices.setDisplayAlarm = [](int alarm, bool active) {
        if (CPelvanApplication* app = CPelvanApplication::Instance())
            app->SetDisplayAlarm(alarm, active);
    };
    rootServices.displayAlarmText = [](int alarm) {
        CPelvanApplication* app = CPelvanApplication::Instance();
        return app ? app->GetDisplayAlarmText(alarm) : QString();
    };
    rootServices.radioNetworkId = &CGPSConfig::GetRTKNetworkID;
    rootServices.isRTKSelected = &CGPSConfig::IsRTKCorrectionSelected;
    rootServices.restartSystem = &CSystem::restart;
    // exec() blocks until the dialog closes, so the local form outlives its use.
    rootServices.runTimeSetup = [] {
        TimeSetupDialog form(nullptr);
        form.exec();
    };
    RootServices::Install(rootServices);
    const int result = RunDisplay(argc, argv);
    RootServices::Uninstall();
    UninstallProgramServices();
    return result;
}
