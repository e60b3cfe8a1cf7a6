#ifndef PLUGINS_VRCONTROL_NALVEDRIVER_H
#define PLUGINS_VRCONTROL_NALVEDRIVER_H

// What the Swiftarm plugin (below the drivers' library) calls on its boom
// controller driver. Header only and abstract, so the plugin needs nothing
// of the library above; the driver makes itself through the maker the rate
// control services install.

#include <QString>

class CAbstractController;
class CImplement;
class CSectionLayout;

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
    // The controller's logging switch as last reported.
    virtual bool IsLoggingSwitchOn() = 0;
    virtual void SetTargetRate(double rate) = 0;
    virtual double GetTargetRate() = 0;
    // What the run-screen panel shows and does.
    // The last error (code 0: none) as code, reason and data.
    virtual void TakeLastErrorParts(int* code, int* reason, int* data) = 0;
    virtual QString ErrorTextOf(int code, int reason, int data) = 0;
    virtual int GetRateMode() = 0;
    virtual double GetFlowRate() = 0;
    virtual double GetRate1Target() = 0;
    virtual double GetRate2Target() = 0;
    virtual double GetRateOffset() = 0;
    virtual int GetCommsState() = 0;
    virtual void IncrementRate() = 0;
    virtual void DecrementRate() = 0;
    // The run screen's live values (1e308: none).
    virtual double GetAppliedRate() = 0;
    virtual double GetVolumeApplied() = 0;
    virtual double GetPressure1() = 0;
    virtual double GetPressure2() = 0;
    virtual double GetAreaRemaining() = 0;
    // The boom's product layer, which the driver keeps up to date.
    virtual CSectionLayout* GetSectionLayout() = 0;
};

#endif
