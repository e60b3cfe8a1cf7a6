#include "core/DisplayMain.h"
#include "core/ProductControlLink.h"
#include "core/Field/Field.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "plugins/Steerline/SteeringPluginServices.h"
#include "plugins/VRControl/RateControlServices.h"

int main(int argc, char** argv)
{
    // The plugins make their receivers through these (the receivers sit
    // above the plugins and the core runtime).
    ReceiverPluginServices::Install();
    // The steering plugins make their steering managers through this one
    // (the managers sit above the receivers).
    SteeringPluginServices::Install();
    // The serial rate-control plugin makes its driver through this one (the
    // drivers sit above the core runtime's port threads).
    RateControlServices::Install();
    // The product-control manager (plugin layer) is stepped by the
    // controller manager through this one, and finds the CAN manager by it.
    ProductControlServices::Install();
    // The field writes the receiver's RTK network id into its settings.
    CField::SetReceiverRtkQuery([](int& networkId) {
        if (!CGPSConfig::IsRTKCorrectionSelected())
            return false;
        networkId = CGPSConfig::GetRTKNetworkID();
        return true;
    });
    const int result = RunDisplay(argc, argv);
    CField::SetReceiverRtkQuery(nullptr);
    ProductControlServices::Uninstall();
    RateControlServices::Uninstall();
    SteeringPluginServices::Uninstall();
    ReceiverPluginServices::Uninstall();
    return result;
}
