#ifndef PLUGINS_PDCONTROL_KELTO_H
#define PLUGINS_PDCONTROL_KELTO_H

// The manager of the product-control working-set master (WSMT). For now only
// the model rules that the settings accessor needs; the manager itself, its
// channels and its bus traffic are built on top of this class.

#include <cstdint>

class CanManager;
class CanRemoteDevice;

class CKelto
{
public:
    // Working-set master hardware types.
    enum { eTypePlanterDrill = 0, eTypeMaterialApplication = 2, eTypeNone = 255 };

    // Number of product channels of a WSMT system model: 2 for the two-channel
    // granular, liquid and anhydrous models (7, 9, 17), 4 for every other code,
    // the unknown model 255 included.
    static int GetChannelCountForModel(int model);

    // The working-set master on either bus of the manager, by its NAME:
    // manufacturer 15, function 128, vehicle system 4, then 5, then 6;
    // null when none is known.
    static CanRemoteDevice* FindMaster(CanManager* manager);
    // The same on the program's CAN manager (SetCanManager, done when the
    // port manager has made it).
    static CanRemoteDevice* FindMasterDevice();
    static void SetCanManager(CanManager* manager);

    // The connected master's hardware type (eTypeNone until it reports it).
    int GetWorkingSetType() const { return m_workingSetType; }
    void SetWorkingSetType(int type) { m_workingSetType = type; }
    // Cleared when the master's firmware is older than supported.
    void SetFirmwareVersionOk(bool ok) { m_firmwareVersionOk = ok; }
    bool IsFirmwareVersionOk() const { return m_firmwareVersionOk; }

    // While a firmware upload runs the master is not subscribed to; at its
    // end the subscriptions are renewed.
    void StartFirmwareUpload();
    void StopFirmwareUpload();
    bool IsFirmwareUploading() const { return m_firmwareUploading; }
    int GetSubscriptionState() const { return m_subscriptionState; }
    bool IsSubscriptionRenewalDue() const { return m_renewSubscriptions; }
    std::int64_t GetRenewalRequestedMs() const { return m_renewalRequestedMs; }

    enum { eSubscriptionsStopped = 0, eSubscriptionsActive = 1 };

private:
    int m_workingSetType = eTypeNone;
    bool m_firmwareVersionOk = true;
    bool m_firmwareUploading = false;
    int m_subscriptionState = eSubscriptionsActive;
    bool m_renewSubscriptions = false;
    std::int64_t m_renewalRequestedMs = 0;
};

#endif
