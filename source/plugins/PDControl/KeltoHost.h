#ifndef PLUGINS_PDCONTROL_KELTOHOST_H
#define PLUGINS_PDCONTROL_KELTOHOST_H

// What the working-set configuration, the subscriptions and the calibration
// parameters need of the product-control manager: its queueing operations
// (process data to the working-set master), its lock and the few model
// values they read or write. The manager implements it; tests implement it
// with a recorder.
//
// Locking: the queueing operations are called with the manager lock held
// (LockManager/UnlockManager, or SKeltoHostLock). Model reads take no lock,
// as the manager's own accessors.

#include <cstdint>

class ConfigItem;

class IKeltoHost
{
public:
    virtual ~IKeltoHost() = default;

    // ---- Lock and queueing ----
    virtual void LockManager() = 0;
    virtual void UnlockManager() = 0;
    virtual void SetDDI(int element, int subElement, int ddi, std::uint32_t value) = 0;
    virtual void RequestDDI(int element, int subElement, int ddi) = 0;
    virtual void SetTimeInterval(int element, int subElement, int ddi, int rate) = 0;
    virtual void ClearTimeInterval(int element, int subElement, int ddi) = 0;
    virtual void SetChangeThreshold(int element, int subElement, int ddi, int delta) = 0;
    virtual void ClearChangeThreshold(int element, int subElement, int ddi) = 0;

    // ---- Modules and rows ----
    // The module count the master reported (255 until it did).
    virtual int GetReportedModuleCount() const = 0;
    virtual void SetReportedModuleCount(int count) = 0;
    virtual void ResetModulesReported() = 0;
    // Leading present modules, 0..20.
    virtual int GetModuleCount() const = 0;
    virtual int GetModuleType(int module) const = 0;
    virtual int GetModuleSerial(int module) const = 0;
    virtual int GetModuleRowCount(int module) const = 0;
    // The module's row-capability second figure, -1 until reported.
    virtual int GetModuleSecondRowFigure(int module) const = 0;
    virtual void SetModuleStatus(int module, int status) = 0;
    // Reported capability, clamped to its limit; false when none.
    virtual bool GetModuleCapability(int module, int ddi, int& count, int& first, int& max) const = 0;
    virtual int GetModuleRowSensorType(int module, int row) const = 0;
    virtual void SetModuleRowSensorType(int module, int row, int type) = 0;
    virtual int GetRowCount() const = 0;
    // Sum over module (or every reported module for -1) of capability kind
    // 0..8 (kCapabilityDDIs order): its count (which 0) or maximum (1).
    virtual int SumModuleCapability(int module, int kind, int which) const = 0;
    virtual double GetRowSpacing() const = 0;

    // ---- System ----
    virtual int GetSystemModel() const = 0;
    virtual int GetChannelCount() const = 0;
    // The channel record's product type: -1 none, 0 seed, 1 granular seed,
    // 2 liquid, 4 granular fertiliser, 5 anhydrous.
    virtual int GetChannelType(int channel) const = 0;
    // The DDI of the channel's target rate (by its product type).
    virtual int GetChannelRateDDI(int channel) const = 0;
    virtual void SetCommsTimeout(int seconds) = 0;
    virtual bool IsMasterReset() const = 0;
    virtual bool IsFieldOpen() const = 0;

    // ---- Sensors ----
    virtual int GetHopperCount() const = 0;
    virtual int GetRPMSensorCount() const = 0;
    virtual bool IsPressureSensorPresent(int sensor) const = 0;
    virtual bool IsLiquidPressureInstalled(int sensor) const = 0;
    virtual void SetRPMSensorAlarms(int sensor, int high, int low) = 0;
    virtual void SetPressureSensorAlarms(int sensor, int high, int low) = 0;
    virtual void SetLiquidPressureAlarms(int sensor, int high, int low) = 0;

    // ---- Master switch and external switches ----
    // Sets the master-switch value connected, and its on flag to the opposite.
    virtual void SetMasterSwitchConnected(bool connected) = 0;
    virtual bool IsMasterSwitchConnected() const = 0;
    virtual void StoreSwitchStatus(int index, int status) = 0;

    // ---- Subscription and diagnostics states (the manager's own, which
    // its connection reset also sets) ----
    virtual int GetSubscriptionState() const = 0;
    virtual void SetSubscriptionState(int state) = 0;
    virtual bool IsDiagnosticsMode() const = 0;
    virtual void SetDiagnosticsModeFlag(bool on) = 0;

    // ---- Channels ----
    virtual int GetChannelSectionCount(int channel) const = 0;
    // The channel record's flush flag and flush section mask.
    virtual void SetChannelFlush(int channel, bool flushing, int sectionMask) = 0;

    // ---- Auto-configuration ----
    // Takes the node that collects the results (replacing and deleting the
    // previous one), clears the auto-config flag and the current module.
    virtual void BeginAutoConfig(ConfigItem* results) = 0;
    // With the lock held: connection state 8 for at most 15 s.
    virtual void EnterAutoConfigState() = 0;

    // ---- Work of neighbouring parts of the manager ----
    virtual void SendConfigCommand() = 0;
    virtual void SetOperatingMode(int mode) = 0;
    virtual void CheckBoomSwitching() = 0;
    virtual void ConfigureSections() = 0;
    virtual void SendGroundSpeedSettingsOfActiveSource() = 0;
    virtual void SetMaterialTargetRate(int channel, double rate) = 0;
    virtual void SetChannelTargetRate(int channel, double rate) = 0;
    // The short type name of a module for the log report.
    virtual const char* GetModuleShortName(int type, int model) const = 0;
    virtual void RequestSoftwareIdentification() = 0;
};

// The manager lock for a scope.
class SKeltoHostLock
{
public:
    explicit SKeltoHostLock(IKeltoHost& host) : m_host(host) { m_host.LockManager(); }
    ~SKeltoHostLock() { m_host.UnlockManager(); }
    SKeltoHostLock(const SKeltoHostLock&) = delete;
    SKeltoHostLock& operator=(const SKeltoHostLock&) = delete;

private:
    IKeltoHost& m_host;
};

// Values to the master are 32-bit counts. A double scaled for the wire: to
// the nearest count (a plain cast turns 0.7 x 1000000 held in single
// precision into 699999), limited to the signed 32-bit range.
std::int32_t KeltoScaleToCount(double value, double factor);
// The same for the unsigned fields, limited to 0..0xFFFFFFFF.
std::uint32_t KeltoScaleToUnsigned(double value, double factor);
// Truncated toward zero, limited to the signed 32-bit range (the settings
// values whose whole part is what the master takes).
std::int32_t KeltoTruncate(double value, double factor);

#endif
