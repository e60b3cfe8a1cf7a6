#include "plugins/Steerline/ImplementSteeringPlugin.h"

#include "plugins/Steerline/SteerlinePlugin.h"

CImplementSteeringPlugin::CImplementSteeringPlugin() : CPlugin("Yawguard", 5, QPixmap())
{
}

void CImplementSteeringPlugin::start()
{
    m_pManager = StartSteeringManager(*this, 4, 1);
}

void CImplementSteeringPlugin::stop()
{
    m_pManager = nullptr;
}
