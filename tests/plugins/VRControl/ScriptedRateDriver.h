/*
 * Replaces the device side of a rate processor: a test sets the public fields before the plugin
 * reads them, and looks in targets afterwards for what was sent. Calls about link, channels and
 * boom give fixed codes, so no call waits on hardware. The vector has no lock, so it must be read
 * on the thread that sends the rates, or after sending has ended.
 */
#ifndef TESTS_PLUGINS_VRCONTROL_SCRIPTEDRATEDRIVER_H
#define TESTS_PLUGINS_VRCONTROL_SCRIPTEDRATEDRIVER_H

// A serial rate-control driver without a device, for the tests of the plugin
// and its panel: the processor's own bookkeeping (display target, offset,
// limits) is the real one; the driver interface answers from fields the test
// sets and records every target it is given.

#include "ratecontrol/LegacyVRProcessor.h"

#include <utility>
#include <vector>

class CScriptedRateDriver : public CLegacyVRProcessor
{
public:
    explicit CScriptedRateDriver(double step = 1.0, double maximum = 1000000.0, double minimum = 0.0)
        : CLegacyVRProcessor(nullptr)
    {
        // The base keeps step and limits as floats, so the doubles are narrowed here; the default
        // maximum of 1000000 is still exact, being below 2^24.
        m_stepSize.store(static_cast<float>(step));
        m_maxRate.store(static_cast<float>(maximum));
        m_minRate.store(static_cast<float>(minimum));
    }

    QString GetName() override { return QStringLiteral("Scripted"); }
    // True from the start, so a test has to clear the field to see the plugin's connecting state.
    bool IsConnected() override { return connected; }
    double GetAppliedRate() override { return applied; }
    double GetVolumeApplied() override { return volume; }
    double GetFlowRate() override { return flow; }
    bool IsSectionControlEnabled() override { return sectionControl; }

    // Receiving, enabling and polling stay busy for good, while DisableVRDriver succeeds at once,
    // so a stop has nothing to wait for.
    int ProcessReceivedData() override { return eVRBusy; }
    int EnableVRDriver() override { return eVRBusy; }
    int DisableVRDriver() override { return eVROk; }
    // Like the other calls that return eVRNotSupported, this leaves its out-parameter untouched; a
    // caller must check the code before it uses the value.
    int GetPollRate(int*) override { return eVRNotSupported; }
    int GetTimeoutPeriod(int*) override { return eVRNotSupported; }
    int PollDriver(int) override { return eVRBusy; }
    int SetVehicleSpeed(float) override { return eVRNotSupported; }
    int GetNumberChannels(int*) override { return eVRNotSupported; }
    int GetChannelMode(int, int*) override { return eVRNotSupported; }
    int GetStandardChannelType(int, int*) override { return eVRNotSupported; }
    int GetChannelName(int, const char**) override { return eVRNotSupported; }
    int GetChannelUnits(int, int*) override { return eVRNotSupported; }
    // Matches GetControllerTargetRate, which is not supported: targets go in through
    // SetChannelTargetRate but cannot be read back from the driver.
    bool ReportsTargetRate() override { return false; }
    bool CanSetTargetRate() override { return true; }
    int SetChannelTargetRate(int channel, float rate) override
    {
        // The rate has already passed through a float. 130.0 survives exactly and can be compared
        // for equality, but 7.0002 is stored as the nearest float and needs a tolerance.
        targets.emplace_back(channel, static_cast<double>(rate));
        return eVROk;
    }
    int GetChannelRate(int, float*, int) override { return eVRNotSupported; }
    int GetChannelVolumeIncrement(int, float*) override { return eVRNotSupported; }
    int GetNumberBoomSections(int*) override { return eVRNotSupported; }
    int GetBoomSectionWidth(int, float*) override { return eVRNotSupported; }
    int GetBoomSectionState(int, int*) override { return eVRNotSupported; }
    int GetActiveBoomWidth(float, float*) override { return eVRNotSupported; }
    int GetActiveBoomOffset(float, float*) override { return eVRNotSupported; }
    int GetControllerTargetRate(float*) override { return eVRNotSupported; }
    int GetControllerReading(float*) override { return eVRNotSupported; }
    int GetBaudRate(int*) override { return eVRNotSupported; }
    int CheckControllerData() override { return eVRNotSupported; }

    bool connected = true;
    bool sectionControl = true;
    // Begins as the null rate, not 0, so an applied rate nobody has set differs from a real rate
    // of zero.
    double applied = kNullRate;
    double volume = 0.0;
    double flow = 0.0;
    // (driver channel, rate) of every target the driver was given.
    std::vector<std::pair<int, double>> targets;
};

#endif
