#ifndef CORE_PROGRAMSERVICES_H
#define CORE_PROGRAMSERVICES_H

// What the program hands the lower layers before anything starts: the
// factories and links by which plugins, controllers and forms reach the
// receivers, ports, steering managers and controller drivers that sit above
// them. The display program installs them first thing and removes them
// last; so do the tests that run the program's screens. Header only: its
// includer links the layers above. It belongs to the display program, not to
// the core runtime library, whose folder it shares with the program's main.

#include "core/Field/Field.h"
#include "core/LevellingControlLink.h"
#include "core/ProductControlLink.h"
#include "core/Receiver/AccessoryPortServices.h"
#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/ReceiverPluginServices.h"
#include "core/Receiver/SystemDiagnosticsServices.h"
#include "steering/SteeringPluginServices.h"
#include "ratecontrol/RateControlServices.h"

inline void InstallProgramServices()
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
}

inline void UninstallProgramServices()
{
    CField::SetReceiverRtkQuery(nullptr);
    LevellingControlServices::Uninstall();
    ProductControlServices::Uninstall();
    RateControlServices::Uninstall();
    SteeringPluginServices::Uninstall();
    SystemDiagnosticsServices::Uninstall();
    ReceiverPluginServices::Uninstall();
}

#endif
