#ifndef RATECONTROL_VRCONTROLLER_H
#define RATECONTROL_VRCONTROLLER_H

// The base of every rate controller: the serial drivers (LegacyVRProcessor.h)
// and the Swiftarm boom controller. The controller manager steps it every
// 10 ms on its own thread and finds it by type 1; plugins, run-screen
// panels and forms talk to any rate controller through these operations on
// the GUI thread. Every operation has a harmless default, so a driver
// overrides only what its device supports.
//
// Rates are doubles in the controller's rate unit; 1e308 (the system's null
// double) means "no value" and is shown as "n/a". The operator's offset is
// added to the next target rate that is set, not to the one in effect.
//
// The requested section mask and the rates cross between the GUI thread and
// the controller thread, so they are held in atomics (no lock, no
// allocation); a derived controller protects the rest of its own state.
//
// Plugins sit below this class's library: they reach a rate controller only
// through its virtual operations (no dynamic_cast, no non-virtual call).

#include "core/ControllerManager.h"

#include <QString>

#include <atomic>

class CImplement;

class CVRController : public CAbstractController
{
public:
    static constexpr int kControllerType = 1;
    static constexpr int kControllerKind = 3;
    static constexpr int kMaxSections = 32;
    static constexpr double kNullRate = 1e308;

    CVRController();
    ~CVRController() override;

    // Not owned; bounds section numbers and gives section widths.
    void AttachImplement(CImplement* implement) { m_pImplement = implement; }
    CImplement* GetAttachedImplement() const { return m_pImplement; }

    // The controller manager's operations.
    int GetType() override { return kControllerType; }
    QString GetName() override; // "Default Boom Controller", translated
    // The controller is ready when it is connected to its device.
    bool IsReady() override { return IsConnected(); }
    virtual bool IsConnected() { return true; }

    // Sections, bit i = section i (0-based, at most 32).
    virtual int GetFirstActiveSection();  // 32 when none is on
    virtual void SetFirstActiveSection(int n);
    virtual int GetLastActiveSection();   // -1 when none is on
    virtual void SetLastActiveSection(int n);
    virtual bool IsAnySectionOn() { return GetAppliedSectionMask() != 0; }
    virtual bool IsSectionOn(int i);
    // What the device reports as applying (the requested mask in the base).
    virtual int GetAppliedSectionMask() { return m_sectionOnMask.load(); }
    virtual bool IsLeftFenceSectionOn() { return false; }
    virtual bool IsRightFenceSectionOn() { return false; }
    virtual int GetSectionOnMask() { return m_sectionOnMask.load(); }
    // The section switch states the device reports.
    virtual int GetSwitchMask() { return 0; }
    // i is clamped into 0 .. last section (the attached implement's, else
    // 31); an attached implement without sections takes nothing.
    virtual void SetSectionState(int i, bool on);
    virtual void SetSectionOnMask(int mask) { m_sectionOnMask.store(mask); }

    // The logging switch of the device.
    virtual bool HasLoggingSwitch() { return false; }
    virtual bool IsLoggingSwitchOn() { return false; }
    virtual bool IsApplying() { return IsLoggingSwitchOn(); }

    // Metres from the implement centre; nothing without an implement.
    virtual void GetActiveSectionExtents(double* left, double* right, double width);
    virtual bool GetSectionRangeExtents(double* left, double* right, int first, int last);

    // The device switches boom sections / accepts target rates.
    virtual bool IsSectionControlEnabled() { return false; }
    virtual bool HasRateControl() { return false; }

    // Rates.
    virtual void SetTargetRate(double rate) { m_targetRate.store(m_rateOffset.load() + rate); }
    virtual double GetTargetRate() { return m_targetRate.load(); }
    virtual double GetRequestedRate() { return m_targetRate.load(); }
    virtual double GetFlowRate() { return 0.0; }
    virtual QString GetRateUnitsText() { return QString(); }
    virtual double GetAppliedRate() { return kNullRate; }
    virtual double GetTankVolume() { return 0.0; }
    virtual double GetTankReserve() { return 0.0; }
    virtual double GetVolumeApplied() { return 0.0; }
    virtual double GetPressure1() { return kNullRate; }
    virtual double GetPressure2() { return kNullRate; }
    virtual void SetGroundSpeed(double kmh) { (void)kmh; }
    virtual void SetRateOffset(double offset) { m_rateOffset.store(offset); }

    double GetRateOffset() const { return m_rateOffset.load(); }

protected:
    // The last section an index may name: the attached implement's last, else 31.
    int LastSectionIndex() const;

    std::atomic<int> m_sectionOnMask{0};
    std::atomic<double> m_targetRate{0.0};
    std::atomic<double> m_rateOffset{0.0};
    CImplement* m_pImplement = nullptr;
};

#endif
