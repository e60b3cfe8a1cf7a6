#ifndef PLUGINS_GDCONTROL_GDCALIBRATION_H
#define PLUGINS_GDCONTROL_GDCALIBRATION_H

// The levelling calibration: one tree of levelling steps in four phases.
// "Find Limits" drives the blade to its lower and its upper stop and
// measures both heights; "Sensor Test" records the noise of the height
// while the blade stands; "Valve Table" measures the blade velocity at a
// series of valve outputs (shifting the higher outputs past the valve's
// dead zone) and builds the valve table; "AutoTune" closes the loop as the
// controller does and searches the proportional gain of each direction.
// The levelling controller owns the root and ticks it once per sample.

#include "plugins/GDControl/GDCalibrationBase.h"

#include <memory>
#include <vector>

// Counts its duration down; ends complete, or fails with "Timeout".
class CGDTimedStep : public virtual CGDCalibrationBase
{
public:
    CGDTimedStep(const char* name, bool failOnTimeout, double duration);
    void initialize() override;
    int getProgress() const override;
    void step() override { countDown(); }
    ~CGDTimedStep() override = default;

    void countDown();
    double remaining() const { return m_remaining; }

private:
    double m_remaining = 0.0;
    double m_duration;
    bool m_failOnTimeout;
};

// Drives at 80 % for its time; the valve keeps driving afterwards.
class CGDMoveForTimeStep : public CGDTimedStep
{
public:
    CGDMoveForTimeStep() : CGDTimedStep("Move 5s", false, 5.0) {}
    void step() override;
    void onCompleted() override {}
};

// Drives at 80 % while the blade moves (at most 20 s).
class CGDMoveUntilStoppedStep : public CGDTimedStep
{
public:
    CGDMoveUntilStoppedStep() : CGDTimedStep("Move until stopped", false, 20.0) {}
    void step() override;
};

// Records height and vertical velocity for its time.
class CGDMeasureStep : public CGDTimedStep
{
public:
    explicit CGDMeasureStep(double duration) : CGDTimedStep("Measure", false, duration) {}
    void initialize() override;
    void step() override;
    const CSampleStatistics& heights() const { return m_heights; }
    const CSampleStatistics& velocities() const { return m_velocities; }

private:
    CSampleStatistics m_heights;
    CSampleStatistics m_velocities;
};

// Moves the blade against its direction to a fraction of the travel, the
// start point of a later movement in that direction (ramped up to 80 %).
class CGDMoveToStep : public CGDTimedStep
{
public:
    explicit CGDMoveToStep(double setpointFraction);
    void initialize() override;
    void step() override;

private:
    double m_fraction;
    double m_ramp = 0.0;
};

class CGDMoveTo : public CGDCalibrationProcedure
{
public:
    CGDMoveTo(const char* name, double setpointFraction);

private:
    CGDMoveToStep m_move;
    CGDTimedStep m_wait;
};

// One end of the travel: drive there, then measure the height.
class CGDFindLimit : public CGDCalibrationProcedure
{
public:
    explicit CGDFindLimit(const char* name);
    void initialize() override;
    void onCompleted() override;
    double limitHeight() const { return m_limitHeight; }

private:
    CGDMoveForTimeStep m_move;
    CGDMoveUntilStoppedStep m_untilStopped;
    CGDMeasureStep m_measure;
    double m_limitHeight = 0.0;
};

class CGDFindLimits : public CGDCalibrationProcedure
{
public:
    explicit CGDFindLimits(const char* name);
    void setDirection(int direction) override;
    void onCompleted() override;

private:
    CGDFindLimit m_lower;
    CGDFindLimit m_raise;
};

class CGDSensorTest : public CGDCalibrationProcedure
{
public:
    CGDSensorTest();
    void setDirection(int direction) override;
    void onCompleted() override;

private:
    CGDMoveTo m_moveUp;
    CGDMeasureStep m_measure;
};

// ---- valve table

class CGDDriveStep : public CGDTimedStep
{
public:
    CGDDriveStep() : CGDTimedStep("Move", false, 0.6) {}
    void step() override;
    void onCompleted() override {}
    double m_output = 0.0;
};

class CGDMeasureVelocityStep : public CGDTimedStep
{
public:
    CGDMeasureVelocityStep() : CGDTimedStep("Measure Velocity", false, 10.0) {}
    void initialize() override;
    void step() override;
    void onCompleted() override {}
    double m_output = 0.0;
    CSampleStatistics m_velocities;
    double m_endFraction = 0.9;
};

class CGDValveTablePoint : public CGDCalibrationProcedure
{
public:
    CGDValveTablePoint();
    // Direction, level and output of the point, and its name.
    void configure(int direction, int level, double output);
    void setOutput(double output);
    double output() const { return m_move.m_output; }
    double signedOutput() const { return DirectionSign(m_direction) * output(); }
    int level() const { return m_level; }
    void rebuildName();
    // A result put in without measuring (the dead-zone rule).
    void setSynthetic(double output, double velocity);
    const CSampleStatistics& velocities() const { return m_measure.m_velocities; }
    void onCompleted() override;
    void logResult(const char* suffix) const;

private:
    CGDMoveTo m_reposition;
    CGDDriveStep m_move;
    CGDMeasureVelocityStep m_measure;
    int m_level = 0;
};

class CGDValveTable : public CGDCalibrationProcedure
{
public:
    static constexpr int kLevels = 12;
    static constexpr int kPoints = 23;
    static double LevelOutput(int level);
    static double Grid(double x);

    explicit CGDValveTable(const char* name);
    void initialize() override;
    void advance() override;
    void onCompleted() override;
    int getProgress() const override;
    const CGDValveTablePoint& point(int direction, int level) const { return m_points[direction][level]; }
    int repeats() const { return m_repeats; }

private:
    // Visits the points in running order: directions, outputs and names
    // (and, the first time, the running order itself).
    void pointPass(bool build);

    CGDValveTablePoint m_points[2][kLevels];
    int m_repeats = 0;
    std::vector<CGDValveTablePoint*> m_order; // the children as points

};

// ---- gain tuning

class CGDResponseStep : public CGDTimedStep
{
public:
    CGDResponseStep();
    void setGain(double gain, const CValveTable& table);
    void initialize() override;
    void step() override;
    void onCompleted() override;
    double overshoot() const;
    double riseTime() const { return m_riseTime; }
    double finalError() const { return m_finalError; }
    double m_targetFraction = 0.75;

private:
    CGDCompensator m_compensator;
    double m_target = 0.0;
    double m_stillSeconds = 0.0;
    CMinMaxAccumulator m_extremes;
    double m_gain = 0.0;
    double m_riseTime = 100.0;
    double m_finalError = -100.0;
    double m_elapsed = 0.0;
    double m_previousError = 0.0;
};

class CGDMeasureResponse : public CGDCalibrationProcedure
{
public:
    static constexpr int kMaxGainCount = 26;

    CGDMeasureResponse(const char* name, double w);
    void initialize() override;
    void onCompleted() override;
    int getProgress() const override;
    void setGain(double gain);
    bool nextGain();
    bool converged() const;
    bool found() const { return converged() || m_overshoot; }
    double gain() const { return m_gain; }
    double riseTime() const { return m_response.riseTime(); }
    void setGainCounter(int counter) { m_gainCounter = counter; }
    void clearOvershoot() { m_overshoot = false; }

private:
    CGDMoveTo m_reposition;
    CGDResponseStep m_response;
    bool m_overshoot = false;
    int m_gainCounter = 0;
    double m_gain = 0.0;
};

class CGDTarget : public CGDCalibrationProcedure
{
public:
    explicit CGDTarget(double w);
    void initialize() override;
    void onCompleted() override;

private:
    CGDMeasureResponse m_first;
    std::unique_ptr<CGDMeasureResponse> m_runs[2][3];
};

class CGDFindPGains : public CGDCalibrationProcedure
{
public:
    explicit CGDFindPGains(double w);
    void initialize() override;
    void advance() override;
    int getProgress() const override;
    void onCompleted() override;

private:
    CGDMeasureResponse m_lower;
    CGDMeasureResponse m_raise;
};

class CGDAutoTune : public CGDCalibrationProcedure
{
public:
    explicit CGDAutoTune(double w);

private:
    CGDTarget m_target;
    CGDFindPGains m_findGains;
};

// The root: the four phases, weighed 20, 14, 350 and 320.
class CGDCalibration : public CGDWeightedProcedure
{
public:
    CGDCalibration(CGDGpsState* gpsState, CValveModule* module, int valveId, const char* name);
    void onFailed() override;
    void onCompleted() override;
    void reset() override;
    // Ends a running calibration between ticks (no sample came for too
    // long): it fails with the working step's path and the reason, as a
    // step's own failure would, and the valve stops.
    void failWorkingStep(const std::string& why);

    SGDCalibrationResults& results() { return m_results; }
    const SGDCalibrationResults& results() const { return m_results; }
    const CGDValveTable& valveTablePhase() const { return m_valveTable; }

private:
    CGDFindLimits m_findLimits;
    CGDSensorTest m_sensorTest;
    CGDValveTable m_valveTable;
    CGDAutoTune m_autoTune;
    SGDCalibrationResults m_results;
};

#endif
