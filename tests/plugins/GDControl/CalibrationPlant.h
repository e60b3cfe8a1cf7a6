#ifndef TESTS_PLUGINS_GDCONTROL_CALIBRATIONPLANT_H
#define TESTS_PLUGINS_GDCONTROL_CALIBRATIONPLANT_H

// The levelling calibration ticked once per sample of a blade plant: the
// plant's height goes in as an RTK fix, the tree takes one tick and the
// blade moves for one sample period by the valve's last command. The
// valve module has no CAN device (it keeps the commands only), so a whole
// calibration takes milliseconds.

#include "LevellingBench.h"

#include "plugins/GDControl/GDCalibration.h"
#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/ValveModule.h"

#include <string>

class CalibrationPlant : public ::testing::Test
{
protected:
    // The altitude of the local plane's origin: plant heights are above it.
    static constexpr double kOrigin = 40.0;

    void SetUp() override { FPL_ltp_set_origin({-33.9, 151.2, 40.0}); }
    void TearDown() override { FPL_ltp_clear_origin(); }

    SGPSData Fix(double up, double time, int quality)
    {
        SGPSData fix;
        fix.m_Position = CPosition(FPL_ltp_enu_to_lla({0.0, 0.0, up}), true);
        fix.m_Time = time;
        fix.m_GPSQuality = quality;
        fix.m_NumSatellites = 12;
        fix.m_VDOP = 1.0f;
        return fix;
    }
    // One sample period of the plant and one tick of the step.
    void Sample(CCalibrationStep& step, int quality = 2)
    {
        time += dt;
        gps.AddSample(Fix(plant.Measured(), time, quality));
        step.update();
        plant.Move(valve.getLastCommand(0, false), dt);
        ++ticks;
    }
    // Started and ticked to its end (at most limit ticks); true when it ended.
    bool Run(CCalibrationStep& step, int limit, bool start = true)
    {
        if (start) {
            step.reset();
            step.initialize();
        }
        for (int i = 0; i < limit && step.isRunning(); ++i)
            Sample(step);
        return !step.isRunning();
    }
    // Runs until the working step's path begins with the text.
    bool RunUntilPath(CCalibrationStep& step, const std::string& prefix, int limit)
    {
        for (int i = 0; i < limit && step.isRunning(); ++i) {
            if (step.getName().rfind(prefix, 0) == 0)
                return true;
            Sample(step);
        }
        return false;
    }
    double LastCommand() { return valve.getLastCommand(0, false); }

    LoggedTempRoot root{8};
    CGDGpsState gps;
    CValveModule valve{nullptr};
    SBladePlant plant;
    double time = 100.0;
    double dt = 0.2;
    int ticks = 0;
};

#endif
