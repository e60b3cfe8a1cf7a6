#include "core/Guidance/GuidanceServices.h"

namespace {

SGuidanceServices& Services()
{
    static SGuidanceServices services;
    return services;
}

} // namespace

namespace GuidanceServices {

void Install(const SGuidanceServices& services)
{
    Services() = services;
}

void Uninstall()
{
    Services() = SGuidanceServices();
}

bool IsPluginActive(int type)
{
    return Services().isPluginActive ? Services().isPluginActive(type) : false;
}

int GPSReceiverCount()
{
    return Services().gpsReceiverCount ? Services().gpsReceiverCount() : 1;
}

CImplement CurrentImplement()
{
    return Services().currentImplement ? Services().currentImplement() : CImplement();
}

CField* Field()
{
    return Services().field ? Services().field() : nullptr;
}

} // namespace GuidanceServices
