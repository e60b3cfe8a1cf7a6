/*
 * Declares a CValveModule subclass whose setup depends on the requested interface type, unlike
 * modules with one fixed type.
 */
#ifndef PLUGINS_GDCONTROL_VMRX660_H
#define PLUGINS_GDCONTROL_VMRX660_H

// The module of custom valves (pressure-transducer or PWM drive).

#include "plugins/GDControl/ValveModule.h"

class CVMRX660 : public CValveModule
{
public:
    explicit CVMRX660(CanRemoteDevice* device, Clock clock = nullptr) : CValveModule(device, clock) {}

    QString getInterfaceName() override;
    // The sibling modules return 1, 2 and 4 here.
    int getType() override { return 3; }
    QString getModelName() override;
    QStringList getInterfaceNames() override;

protected:
    bool PrepareSetup(int type, std::vector<SSetupStep>& steps) override;
};

#endif
