#ifndef PLUGINS_VRCONTROL_NALVEDRIVER_H
#define PLUGINS_VRCONTROL_NALVEDRIVER_H

// What the Swiftarm plugin (below the drivers' library) calls on its boom
// controller driver. Header only and abstract, so the plugin needs nothing
// of the library above; the driver makes itself through the maker the rate
// control services install.

#include <QString>

class CAbstractController;
class CImplement;

class INalveDriver
{
public:
    virtual ~INalveDriver() = default;
    virtual CAbstractController* AsController() = 0;
    virtual void SetImplement(CImplement* implement) = 0;
    virtual void SetSpeedSource(int source) = 0;
    virtual int GetSpeedSource() = 0;
    virtual bool IsDriverConnected() = 0;
    virtual QString GetFirmwareVersion() = 0;
    virtual double GetTankVolume() = 0;
    virtual void SetSectionOnMask(int mask) = 0;
    virtual void ResetTotals() = 0;
    virtual bool IsSectionControlEnabled() = 0;
    virtual bool ReloadSettings() = 0;
    virtual void SetTargetRate(double rate) = 0;
    virtual double GetTargetRate() = 0;
};

#endif
