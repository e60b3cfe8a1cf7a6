#ifndef PLUGINS_GDCONTROL_VMRX655_H
#define PLUGINS_GDCONTROL_VMRX655_H

// The module of the John Deere and CASE direct-control tractor interfaces.

#include "plugins/GDControl/ValveModule.h"

class CVMRX655 : public CValveModule
{
public:
    explicit CVMRX655(CanRemoteDevice* device, Clock clock = nullptr) : CValveModule(device, clock) {}

    QString getInterfaceName() override;
    int getType() override { return 1; }
    QString getModelName() override;
    QStringList getInterfaceNames() override;

protected:
    bool PrepareSetup(int type, std::vector<SSetupStep>& steps) override;
};

#endif
