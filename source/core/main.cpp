#include "core/DisplayMain.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "plugins/Steerline/SteeringPluginServices.h"

int main(int argc, char** argv)
{
    // The plugins make their receivers through these (the receivers sit
    // above the plugins and the core runtime).
    ReceiverPluginServices::Install();
    // The steering plugins make their steering managers through this one
    // (the managers sit above the receivers).
    SteeringPluginServices::Install();
    const int result = RunDisplay(argc, argv);
    SteeringPluginServices::Uninstall();
    ReceiverPluginServices::Uninstall();
    return result;
}
