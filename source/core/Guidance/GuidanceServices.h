#ifndef CORE_GUIDANCE_GUIDANCESERVICES_H
#define CORE_GUIDANCE_GUIDANCESERVICES_H

// What the guidance thread needs of the layers above it (the plugin list,
// the controller manager, the application's implement and field): calls the
// system object installs when it is made. Each has a safe answer while none
// is installed. Read on the guidance thread; installed before it starts.

#include "core/Operations/Implement.h"

#include <functional>

class CField;

struct SGuidanceServices
{
    // Whether the plugin of that type exists and is active.
    std::function<bool(int)> isPluginActive;
    // The GPS receivers the display has (0 to 2): each gives one fix of a
    // computation epoch.
    std::function<int()> gpsReceiverCount;
    // A copy of the application's current implement.
    std::function<CImplement()> currentImplement;
    // The field object (open or not).
    std::function<CField*()> field;
};

// Plugin types the guidance thread asks about.
enum EGuidancePluginType {
    eGuidancePlugin_ManualGuidance = 2,
    eGuidancePlugin_Steering = 3,
    eGuidancePlugin_ImplementGuidance = 4,
    eGuidancePlugin_ImplementSteering = 5,
    eGuidancePlugin_Levelling = 8,
};

namespace GuidanceServices {

void Install(const SGuidanceServices& services);
void Uninstall();

bool IsPluginActive(int type); // false
int GPSReceiverCount();        // 1
CImplement CurrentImplement(); // a new implement
CField* Field();               // none

} // namespace GuidanceServices

#endif
