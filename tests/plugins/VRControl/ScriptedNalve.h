/*
 * Serves as controller and driver in one object: AsController hands back the object itself, so
 * code holding either interface reaches the same fields. A test writes a public field and the next
 * getter call returns it, while calls in the other direction leave their trace in speedSource,
 * onMask and increments. Nothing here locks, so test and caller are expected to share a thread.
 */
#ifndef TESTS_PLUGINS_VRCONTROL_SCRIPTEDNALVE_H
#define TESTS_PLUGINS_VRCONTROL_SCRIPTEDNALVE_H

// A boom-controller driver whose readings a test sets: for the run-screen
// page and the plugin, without a controller on a bus.

#include "core/ControllerManager.h"
#include "core/Operations/SectionLayout.h"
#include "plugins/VRControl/NalveDriver.h"

class CScriptedNalve : public CAbstractController, public INalveDriver
{
public:
    CScriptedNalve() : CAbstractController(7) {}
    int GetType() override { return 7; }
    QString GetName() override { return "Swiftarm"; }
    // Readiness and connection both hang on state being 4. The field starts at 0, so a new object
    // counts as unconnected until the test sets it.
    bool IsReady() override { return state == 4; }
    CAbstractController* AsController() override { return this; }
    void SetImplement(CImplement*) override {}
    void SetSpeedSource(int source) override { speedSource = source; }
    int GetSpeedSource() override { return speedSource; }
    bool IsDriverConnected() override { return state == 4; }
    QString GetFirmwareVersion() override { return version; }
    double GetTankVolume() override { return tank; }
    void SetSectionOnMask(int mask) override { onMask = mask; }
    void ResetTotals() override {}
    bool IsSectionControlEnabled() override { return true; }
    bool ReloadSettings() override { return true; }
    bool IsLoggingSwitchOn() override { return loggingSwitch; }
    void SetTargetRate(double) override {}
    double GetTargetRate() override { return rate1; }
    void TakeLastErrorParts(int* c, int* r, int* d) override
    {
        *c = code;
        *r = 0;
        *d = 0;
        // Taking the code clears it, so one error is handed over once: with code 12 the first call
        // gives 12, 0, 0 and the next 0, 0, 0.
        code = 0;
    }
    QString ErrorTextOf(int c, int, int) override { return QString("E%1").arg(c); }
    int GetRateMode() override { return mode; }
    double GetFlowRate() override { return flow; }
    double GetRate1Target() override { return rate1; }
    double GetRate2Target() override { return rate2; }
    double GetRateOffset() override { return 0.0; }
    int GetCommsState() override { return state; }
    // Keeps a net count, not a rate: two steps up and one down leave 1, and rate1 stays as the
    // test set it.
    void IncrementRate() override { ++increments; }
    void DecrementRate() override { --increments; }
    double GetAppliedRate() override { return applied; }
    double GetVolumeApplied() override { return volume; }
    double GetPressure1() override { return pressure1; }
    double GetPressure2() override { return pressure2; }
    double GetAreaRemaining() override { return areaLeft; }
    CSectionLayout* GetSectionLayout() override { return &layout; }

    static constexpr double kNone = 1e308;
    int code = 0;
    int mode = 1;
    double flow = 0.0;
    double rate1 = 187.08;
    double rate2 = 0.0;
    int state = 0;
    double tank = 1000.0;
    int increments = 0;
    int speedSource = 0;
    // Starts at -1, so a written mask of 0 can be told from no write at all; a written -1 cannot.
    int onMask = -1;
    bool loggingSwitch = false;
    double applied = kNone;
    double volume = kNone;
    double pressure1 = kNone;
    double pressure2 = kNone;
    double areaLeft = kNone;
    QString version = "n/a";
    CSectionLayout layout;
};

#endif
