#include "plugins/PDControl/Kelto.h"

#include "libs/can/CanManager.h"
#include "libs/can/CanPort.h"
#include "utilities/ProgramLog.h"

#include <QDateTime>

#include <atomic>

namespace {
std::atomic<CanManager*> g_canManager{nullptr};
}

int CKelto::GetChannelCountForModel(int model)
{
    switch (model) {
    case 7:  // two-channel granular
    case 9:  // two-channel liquid
    case 17: // two-channel anhydrous
        return 2;
    default:
        return 4;
    }
}

CanRemoteDevice* CKelto::FindMaster(CanManager* manager)
{
    if (!manager)
        return nullptr;
    for (std::uint32_t system : {4u, 5u, 6u}) {
        for (int bus = 0; bus < CanManager::kBusCount; ++bus) {
            CanPort* port = manager->GetPort(bus);
            if (!port)
                continue;
            for (CanRemoteDevice* device : port->GetDevices())
                if (device && device->GetManufacturer() == 15 && device->GetFunction() == 128 &&
                    device->GetVehicleSystem() == system)
                    return device;
        }
    }
    return nullptr;
}

CanRemoteDevice* CKelto::FindMasterDevice()
{
    return FindMaster(g_canManager.load());
}

void CKelto::SetCanManager(CanManager* manager)
{
    g_canManager.store(manager);
}

void CKelto::StartFirmwareUpload()
{
    if (m_subscriptionState != eSubscriptionsStopped)
        CProgramLog::Log(eLogDebug, "Subscription state changed from %d to %d", m_subscriptionState,
                         static_cast<int>(eSubscriptionsStopped));
    m_subscriptionState = eSubscriptionsStopped;
    m_renewSubscriptions = false;
    m_firmwareUploading = true;
    CProgramLog::Log(eLogDebug, "Kelto: start firmware upload.");
}

void CKelto::StopFirmwareUpload()
{
    m_renewSubscriptions = true;
    m_renewalRequestedMs = QDateTime::currentMSecsSinceEpoch();
    m_firmwareUploading = false;
    CProgramLog::Log(eLogDebug, "Kelto: stop firmware upload.");
}
