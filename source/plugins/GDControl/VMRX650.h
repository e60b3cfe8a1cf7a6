/*
 * Declares a CValveModule subclass that supplies its own names, type code and setup steps and adds
 * no state.
 */
#ifndef PLUGINS_GDCONTROL_VMRX650_H
#define PLUGINS_GDCONTROL_VMRX650_H

// The module of a Sauer-Danfoss valve (one interface type).

#include "plugins/GDControl/ValveModule.h"

class CVMRX650 : public CValveModule
{
public:
    explicit CVMRX650(CanRemoteDevice* device, Clock clock = nullptr) : CValveModule(device, clock) {}

    QString getInterfaceName() override;
    // The sibling modules return 1, 3 and 4 here.
    int getType() override { return 2; }
    QString getModelName() override;
    QStringList getInterfaceNames() override;

protected:
    bool PrepareSetup(int type, std::vector<SSetupStep>& steps) override;
};

#endif
