#ifndef PLUGINS_GDCONTROL_GDCALIBRATIONBASE_H
#define PLUGINS_GDCONTROL_GDCALIBRATIONBASE_H

// The levelling layer of the calibration step tree: the base of every
// levelling step (the blade's GPS state, its valve, a direction of travel,
// the results the whole calibration shares and the checks of every tick),
// procedures made of levelling steps, progress weighed by child, the
// results record and the small sample statistics of the measuring steps.
//
// A tick lasts as long as the GPS sample that caused it: the owner calls
// update once per new sample, and the steps take the time between the
// samples, so durations, time-outs and rise times hold at any receiver
// rate (1 Hz too). Samples further apart than kGapSeconds are a gap: the
// blade moved unseen, so the working step fails with "GPS Gap" and the
// valve stops.

#include "plugins/GDControl/Calibration.h"
#include "plugins/GDControl/GDCompensator.h"
#include "plugins/GDControl/ValveCompensator.h"

#include <string>
#include <utility>
#include <vector>

class CGDGpsState;
class CValveModule;

struct SGDLimits {
    double low = -1000000.0;
    double high = 1000000.0;
};

struct SGDCalibrationResults {
    double lowerPGain = 0.0; // saved as "PGainLower"
    double raisePGain = 0.0; // saved as "PGainRaise"
    CValveTable valveTable;
    SGDLimits limits;
    double minRiseTime[2] = {0.0, 0.0}; // by direction, lowering first (s)
    bool succeeded = false;
};

class CSampleAccumulator
{
public:
    virtual ~CSampleAccumulator() = default;
    virtual void reset() = 0;
    virtual void add(double x) = 0;
};

class CMinMaxAccumulator : public CSampleAccumulator
{
public:
    CMinMaxAccumulator() { CMinMaxAccumulator::reset(); }
    void reset() override;
    void add(double x) override;
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

private:
    double m_min = 0.0;
    double m_max = 0.0;
};

class CMeanStdAccumulator : public CSampleAccumulator
{
public:
    void reset() override;
    void add(double x) override;
    int count() const { return m_count; }
    // Not a number without samples: callers check count first.
    double mean() const;
    double standardDeviation() const;

private:
    double m_sum = 0.0;
    double m_sumSquares = 0.0;
    int m_count = 0;
};

class CSampleStatistics
{
public:
    void reset();
    void add(double x);
    double minimum() const { return m_minMax.minimum(); }
    double maximum() const { return m_minMax.maximum(); }
    double mean() const { return m_meanStd.mean(); }
    double standardDeviation() const { return m_meanStd.standardDeviation(); }
    int count() const { return m_meanStd.count(); }

private:
    CMinMaxAccumulator m_minMax;
    CMeanStdAccumulator m_meanStd;
};

class CGDCalibrationBase : public virtual CCalibrationStep
{
public:
    // The sample time of the controllers built inside the calibration, and
    // what the first tick of a run counts.
    static constexpr double kDefaultTick = 0.2;
    // Samples further apart than this (s) have a gap between them; a 1 Hz
    // receiver's are not.
    static constexpr double kGapSeconds = 1.5;
    static constexpr const char* kGapText = "GPS Gap";

    virtual void setController(CGDGpsState* gpsState) { m_gps = gpsState; }
    virtual void setValve(CValveModule* module, int valveId)
    {
        m_valve = module;
        m_valveId = valveId;
    }
    virtual void setDirection(int direction) { m_direction = direction; }
    virtual int getDirection() const { return m_direction; }
    virtual void setResults(SGDCalibrationResults* results) { m_results = results; }
    // No RTK fix fails the step; a silent module is logged once per run
    // of the program.
    void checkConditions() override;
    void onCompleted() override { stopValve(); }
    // A step that fails leaves no valve driving.
    void onFailed() override { stopValve(); }
    ~CGDCalibrationBase() override = default;

    void driveValve(double percent);
    void stopValve();
    void sendValve(double percent, bool enable);
    static double setpointForFraction(const SGDLimits& limits, double setpointFraction, int direction);
    static double signedError(const SGDLimits& limits, double height, double setpointFraction, int direction);
    static bool beforeSetpoint(const SGDLimits& limits, double height, double setpointFraction, int direction);
    static bool evaluateLimits(SGDLimits& limits, double low, double high, std::string& message);

    // The seconds this tick stands for: the time between the last two
    // samples (kDefaultTick for the first sample of a run, 0 for a
    // repeated time).
    double tickSeconds() const;
    // True when a gap lies between the last two samples: further apart
    // than kGapSeconds, or a time that went back.
    bool sampleGap() const;
    double height() const;
    double verticalVelocity() const;
    bool bladeMoving() const;
    double sign() const { return DirectionSign(m_direction); }
    const char* directionName() const { return m_direction == BLADE_RAISE ? kBladeRaiseText : kBladeLowerText; }
    SGDLimits& limits();

protected:
    CGDGpsState* m_gps = nullptr;
    CValveModule* m_valve = nullptr;
    int m_valveId = 0;
    int m_direction = BLADE_RAISE;
    SGDCalibrationResults* m_results = nullptr;
};

// A levelling step made of levelling steps (members of the derived class
// or owned by it).
class CGDCalibrationProcedure : public virtual CCalibrationSequence, public virtual CGDCalibrationBase
{
public:
    virtual CGDCalibrationBase* rawStep(int index) const;
    virtual void addStep(CGDCalibrationBase* child);
    CCalibrationStep* stepAt(int index) const override { return rawStep(index); }
    void checkConditions() override {}
    void setController(CGDGpsState* gpsState) override;
    void setValve(CValveModule* module, int valveId) override;
    void setDirection(int direction) override;
    void setResults(SGDCalibrationResults* results) override;
    CCalibrationStep* currentStep() const override { return rawStep(m_index); }
    int stepCount() const override { return static_cast<int>(m_steps.size()); }
    ~CGDCalibrationProcedure() override = default;

protected:
    std::vector<CGDCalibrationBase*> m_steps;
};

// Progress weighed by child: finished children count in full, the working
// one with the part it has done.
class CGDWeightedProcedure : public virtual CGDCalibrationProcedure
{
public:
    virtual void addWeightedStep(CGDCalibrationBase* child, int weight);
    // Refused: a weighted procedure takes only weighted children.
    void addStep(CGDCalibrationBase* child) override;
    int getProgress() const override;
    ~CGDWeightedProcedure() override = default;

private:
    std::vector<std::pair<float, float>> m_weights; // weight, cumulative
};

#endif
