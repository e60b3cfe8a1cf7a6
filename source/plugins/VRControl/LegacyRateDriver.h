#ifndef PLUGINS_VRCONTROL_LEGACYRATEDRIVER_H
#define PLUGINS_VRCONTROL_LEGACYRATEDRIVER_H

// What the serial rate-control plugin and its run-screen panel ask of the
// serial rate-controller driver they run. The drivers (ratecontrol/, above
// the core runtime whose port threads they use) implement it; the plugin
// makes one through PluginServices::MakeRateController and hands it to the
// controller manager, which owns it from then on.

class CAbstractController;

class ILegacyRateDriver
{
public:
    virtual ~ILegacyRateDriver() = default;

    // The driver as the controller manager steps it.
    virtual CAbstractController* AsController() = 0;

    virtual bool IsConnected() = 0;
    virtual bool IsSectionControlEnabled() = 0;
    virtual bool HasLoggingSwitch() = 0;
    virtual bool IsLoggingOn() const = 0;

    virtual double GetTargetRate() = 0;
    virtual double GetFlowRate() = 0;
    virtual double GetAppliedRate() = 0;
    virtual double GetVolumeApplied() = 0;
    virtual int SetChannelTarget(int channel, double rate) = 0;
    // The limits of the panel's +/- buttons; returns the step.
    virtual double GetRateLimits(double* max, double* min) = 0;
    virtual void SetRateOffset(double offset) = 0;
    // Reads the driver's application-type preference again (when a field
    // opens and when the display units change); nothing for a driver
    // without one.
    virtual void ApplyApplicationType() = 0;
};

#endif
