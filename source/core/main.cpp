#include "core/DisplayMain.h"
#include "core/ProductControlLink.h"
#include "core/LevellingControlLink.h"
#include "core/Field/Field.h"
#include "core/GUI/RootWindowServices.h"
#include "core/PelvanApp.h"
#include "core/System.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/AccessoryPortServices.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/Receiver/SystemDiagnosticsServices.h"
#include "core/Receiver/TimeSetupDialog.h"
#include "plugins/Steerline/SteeringPluginServices.h"
#include "plugins/VRControl/RateControlServices.h"

int main(int argc, char** argv)
{
    // The plugins make their receivers through these (the receivers sit
    // above the plugins and the core runtime).
    ReceiverPluginServices::Install();
    // The serial accessories take their ports and input thread through these.
    AccessoryPortServices::Install();
    // The System plugin's diagnostics form watches the ports and CAN buses.
    SystemDiagnosticsServices::Install();
    // The steering plugins make their steering managers through this one
    // (the managers sit above the receivers).
    SteeringPluginServices::Install();
    // The serial rate-control plugin makes its driver through this one (the
    // drivers sit above the core runtime's port threads).
    RateControlServices::Install();
    // The product-control manager (plugin layer) is stepped by the
    // controller manager through this one, and finds the CAN manager by it.
    ProductControlServices::Install();
    // So are the levelling controllers, which find their CAN port by it.
    LevellingControlServices::Install();
    // The field writes the receiver's RTK network id into its settings.
    CField::SetReceiverRtkQuery([](int& networkId) {
        if (!CGPSConfig::IsRTKCorrectionSelected())
            return false;
        networkId = CGPSConfig::GetRTKNetworkID();
        return true;
    });
    // The root window's alarms, RTK check and restarts.
    SRootServices rootServices;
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
    rootServices.runTimeSetup = [] {
        TimeSetupDialog form(nullptr);
        form.exec();
    };
    RootServices::Install(rootServices);
    const int result = RunDisplay(argc, argv);
    RootServices::Uninstall();
    CField::SetReceiverRtkQuery(nullptr);
    LevellingControlServices::Uninstall();
    ProductControlServices::Uninstall();
    RateControlServices::Uninstall();
    SteeringPluginServices::Uninstall();
    SystemDiagnosticsServices::Uninstall();
    ReceiverPluginServices::Uninstall();
    return result;
}
