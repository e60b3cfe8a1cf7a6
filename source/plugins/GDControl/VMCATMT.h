#ifndef PLUGINS_GDCONTROL_VMCATMT_H
#define PLUGINS_GDCONTROL_VMCATMT_H

// The CAT MT tractor interface: no set-up exchange, and the valve direction may be inverted.

#include "plugins/GDControl/ValveModule.h"

class CVMCATMT : public CValveModule
{
public:
    explicit CVMCATMT(CanRemoteDevice* device, Clock clock = nullptr) : CValveModule(device, clock) {}

    QString getInterfaceName() override;
    int getType() override { return 4; }
    QString getModelName() override;
    QStringList getInterfaceNames() override;
    bool setValveInverted(bool inverted) override;
protected:
    bool PrepareSetup(int type, std::vector<SSetupStep>& steps) override;
};

#endif
