#include "core/DisplayMain.h"
#include "core/Receiver/ReceiverPluginServices.h"

int main(int argc, char** argv)
{
    // The plugins make their receivers through these (the receivers sit
    // above the plugins and the core runtime).
    ReceiverPluginServices::Install();
    const int result = RunDisplay(argc, argv);
    ReceiverPluginServices::Uninstall();
    return result;
}
