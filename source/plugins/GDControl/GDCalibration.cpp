/*
 * Drives the blade through timed steps and turns the recorded heights and velocities into travel
 * limits, a valve table and one proportional gain per direction. The leaf steps send a valve
 * output or take a sample in step() and count their time down by tickSeconds(); the procedures
 * string them together and evaluate the samples in onCompleted(). Later phases build on earlier
 * ones: setpoints come from limits(), the closed-loop runs use the measured valve table, and the
 * gain search compares its rise times with those stored by CGDTarget. The order of the phases
 * therefore has to stay. The valve table and the gain search override advance() to run a step
 * again with other settings.
 */
#include "plugins/GDControl/GDCalibration.h"

#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/ValveModule.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// A mean that exists: a statistics record without samples gives none.
bool MeanOf(const CSampleStatistics& stats, double& mean)
{
    // On false the output argument is left as it was.
    if (stats.count() <= 0 || !std::isfinite(stats.mean()))
        return false;
    mean = stats.mean();
    return true;
}

} // namespace

// ---- timed steps

CGDTimedStep::CGDTimedStep(const char* name, bool failOnTimeout, double duration)
    : m_duration(duration), m_failOnTimeout(failOnTimeout)
{
    setName(name);
}

void CGDTimedStep::initialize()
{
    // Refilled at each start, so a step that is run again gets its full time.
    m_remaining = m_duration;
    CCalibrationStep::initialize();
}

int CGDTimedStep::getProgress() const
{
    // The duration check also keeps the division below from a zero divisor. With 5 s left of 20 s
    // the result is 75.
    if (!isRunning() || m_duration <= 0.0)
        return CCalibrationStep::getProgress();
    return static_cast<int>(100.0 - 100.0 * m_remaining / m_duration);
}

void CGDTimedStep::countDown()
{
    m_remaining -= tickSeconds();
    // The 0.01 s tolerance absorbs the rounding of many small subtractions; a tiny positive rest
    // would otherwise cost one more tick.
    if (m_remaining > 0.01)
        return;
    // A step that only has to last its time ends complete here; one that has to reach a position
    // within that time fails.
    if (m_failOnTimeout)
        fail("Timeout");
    else
        setState(eCalComplete);
}

void CGDMoveForTimeStep::step()
{
    driveValve(80.0);
    countDown();
}

void CGDMoveUntilStoppedStep::step()
{
    // Checked before driving, so the tick that finds the blade at rest sends no further output
    // from here. It also means that a blade at rest on entry ends the step at once.
    if (!bladeMoving()) {
        setState(eCalComplete);
        return;
    }
    driveValve(80.0);
    countDown();
}

void CGDMeasureStep::initialize()
{
    // A repeated measurement must not mix its samples with those of the run before.
    m_heights.reset();
    m_velocities.reset();
    CGDTimedStep::initialize();
}

void CGDMeasureStep::step()
{
    m_heights.add(height());
    m_velocities.add(verticalVelocity());
    countDown();
}

CGDMoveToStep::CGDMoveToStep(double setpointFraction) : CGDTimedStep("Move", true, 20.0), m_fraction(setpointFraction)
{
}

void CGDMoveToStep::initialize()
{
    (void)setpointForFraction(limits(), m_fraction, m_direction);
    // Each move ramps up from zero again, also when the step is repeated.
    m_ramp = 0.0;
    CGDTimedStep::initialize();
}

void CGDMoveToStep::step()
{
    const double error = signedError(limits(), height(), m_fraction, m_direction);
    // The move ends within 0.015 of the setpoint instead of exactly on it. If that already holds
    // at the first tick, the step completes without driving the valve.
    if (error > -0.015) {
        setState(eCalComplete);
        return;
    }
    // Up to 80 % in 3 s, whatever the sample rate.
    static constexpr double kRampPerSecond = 80.0 / 3.0;
    // With a tick of 0.1 s each call adds about 2.67 %, so 80 % is reached after 30 ticks; min()
    // cuts off the last increment.
    if (m_ramp < 80.0 - DBL_EPSILON)
        m_ramp = std::min(80.0, m_ramp + kRampPerSecond * tickSeconds());
    // Negative, because the blade goes back against m_direction to where the later movement
    // begins.
    driveValve(-m_ramp);
    countDown();
}

CGDMoveTo::CGDMoveTo(const char* name, double setpointFraction)
    : m_move(setpointFraction), m_wait("Wait", false, 3.0)
{
    setName(name);
    // Only the move can end in a timeout. The wait sends no output and completes after its 3 s.
    addStep(&m_move);
    addStep(&m_wait);
}

// ---- limits and sensor test

CGDFindLimit::CGDFindLimit(const char* name) : m_measure(5.0)
{
    setName(name);
    // The timed move has to come first and leave the valve driving: m_untilStopped takes a blade
    // at rest as having arrived and would complete at once.
    addStep(&m_move);
    addStep(&m_untilStopped);
    addStep(&m_measure);
}

// Jumping to stepCount() - 1 relies on the measurement being the last step added in the
// constructor.
void CGDFindLimit::initialize()
{
    CCalibrationStep::initialize();
    // The custom PT / PWM module does not drive the blade down here: the
    // operator lowers it, and only its height is measured.
    if (m_valve && m_valve->getType() == 3 && m_direction == BLADE_LOWER)
        m_index = stepCount() - 1;
}

void CGDFindLimit::onCompleted()
{
    double mean = 0.0;
    if (MeanOf(m_measure.heights(), mean))
        m_limitHeight = mean;
    stopValve();
}

CGDFindLimits::CGDFindLimits(const char* name) : m_lower("Lower"), m_raise("Raise")
{
    setName(name);
    // The directions are fixed here because setDirection() of this class does not pass one on.
    m_lower.setDirection(BLADE_LOWER);
    m_raise.setDirection(BLADE_RAISE);
    addStep(&m_lower);
    addStep(&m_raise);
}

void CGDFindLimits::setDirection(int direction)
{
    (void)direction;
    LOG_ASSERT(0); // each half keeps its own direction
}

// Both halves have finished here, but the phase can still fail: when evaluateLimits() rejects the
// two heights, its message becomes the failure text.
void CGDFindLimits::onCompleted()
{
    const double low = m_lower.limitHeight();
    const double high = m_raise.limitHeight();
    CProgramLog::Log(eLogInfo, "GD Cal Limits: L = %f H = %f", low, high);
    std::string message;
    if (!evaluateLimits(limits(), low, high, message)) {
        fail(message);
        CProgramLog::Log(eLogWarning, "%s", message.c_str());
    }
    stopValve();
}

CGDSensorTest::CGDSensorTest() : m_moveUp("Move Up", 0.9), m_measure(10.0)
{
    setName("Sensor Test");
    // The move step drives against its direction, so BLADE_LOWER makes this a move up.
    m_moveUp.setDirection(BLADE_LOWER);
    addStep(&m_moveUp);
    addStep(&m_measure);
}

void CGDSensorTest::setDirection(int direction)
{
    (void)direction;
    LOG_ASSERT(0); // the move keeps its direction
}

// The statistics are only logged; no amount of noise fails the phase here.
void CGDSensorTest::onCompleted()
{
    if (m_gps)
        CProgramLog::Log(eLogInfo, "GD Cal Sensor GPS Test: Type: %d, Num SVs = %d, VDOP = %f",
                         m_gps->Current().quality, m_gps->Current().satellites,
                         static_cast<double>(m_gps->Current().vdop));
    const CSampleStatistics& h = m_measure.heights();
    CProgramLog::Log(eLogInfo, "GD Cal Sensor Vertical: Min = %g, Max = %g, Mean = %g, Std = %g", h.minimum(),
                     h.maximum(), h.mean(), h.standardDeviation());
    const CSampleStatistics& v = m_measure.velocities();
    CProgramLog::Log(eLogInfo, "GD Cal Sensor Vertical Velocity: Min = %g, Max = %g, Mean = %g, Std = %g",
                     v.minimum(), v.maximum(), v.mean(), v.standardDeviation());
    stopValve();
}

// ---- valve table

void CGDDriveStep::step()
{
    // Nothing is recorded while this step runs, so the first 0.6 s at a new output stay out of the
    // mean velocity.
    driveValve(m_output);
    countDown();
}

void CGDMeasureVelocityStep::initialize()
{
    m_velocities.reset();
    CGDTimedStep::initialize();
}

void CGDMeasureVelocityStep::step()
{
    // A slow output ends by the 10 s of the step, a fast one by reaching the end fraction. The
    // position is tested before the sample is taken, so a blade already past the end leaves the
    // record empty; CGDValveTable::advance() counts that as movement.
    if (!beforeSetpoint(limits(), height(), m_endFraction, m_direction)) {
        setState(eCalComplete);
        stopValve();
        return;
    }
    m_velocities.add(verticalVelocity());
    driveValve(m_output);
    countDown();
}

// The move back to 0.1 of the travel comes before each measurement, which ends at 0.9, so each
// output has most of the travel to itself.
CGDValveTablePoint::CGDValveTablePoint() : m_reposition("Reposition", 0.1)
{
    setName("Measure");
    addStep(&m_reposition);
    addStep(&m_move);
    addStep(&m_measure);
}

void CGDValveTablePoint::configure(int direction, int level, double output)
{
    m_level = level;
    setDirection(direction);
    setOutput(output);
    rebuildName();
}

// Both steps must have the same output: output() reads only the one of m_move, while the
// velocities belong to the one of m_measure.
void CGDValveTablePoint::setOutput(double output)
{
    m_move.m_output = output;
    m_measure.m_output = output;
}

// The name contains the output, and setOutput() does not renew it, so a change of output needs a
// call here as well.
void CGDValveTablePoint::rebuildName()
{
    char text[48];
    std::snprintf(text, sizeof text, "%s%.3g %%", m_direction == BLADE_RAISE ? "Raise " : "Lower ", signedOutput());
    setName(text);
}

void CGDValveTablePoint::logResult(const char* suffix) const
{
    const CSampleStatistics& v = velocities();
    if (v.count() <= 0) {
        CProgramLog::Log(eLogInfo, "GD Cal Valve Table: pwm: %g, no samples%s", signedOutput(), suffix);
        return;
    }
    CProgramLog::Log(eLogInfo, "GD Cal Valve Table: pwm: %g, Min = %g, Max = %g, Mean = %g, Std = %g%s",
                     signedOutput(), v.minimum(), v.maximum(), v.mean(), v.standardDeviation(), suffix);
}

void CGDValveTablePoint::onCompleted()
{
    logResult("");
}

// Leaves a record of one sample, whose mean is the given velocity. Only an active point is set
// complete here; any other keeps its state, and CGDValveTable::onCompleted() takes only complete
// points into the table.
void CGDValveTablePoint::setSynthetic(double output, double velocity)
{
    setOutput(output);
    m_measure.m_velocities.reset();
    m_measure.m_velocities.add(velocity);
    rebuildName();
    if (isActive()) {
        setState(eCalComplete);
        logResult("");
    }
}

// The steps grow with the level, so small outputs are measured more densely: level 2 gives 0.8 %,
// level 5 gives 4.4 % and level 11 gives 100 %. A level out of range gives 0.
double CGDValveTable::LevelOutput(int level)
{
    static constexpr int kSteps[kLevels] = {0, 1, 2, 4, 7, 11, 19, 32, 54, 90, 150, 250};
    return level >= 0 && level < kLevels ? 0.4 * kSteps[level] : 0.0;
}

// Rounds to the nearest multiple of 0.4: 1.7 gives 4.75 before the cast, then 4, then 1.6. The
// cast cuts towards zero, so this holds for outputs of zero or more, which is what the callers
// here pass.
double CGDValveTable::Grid(double x)
{
    return 0.4 * static_cast<double>(static_cast<long long>(x / 0.4 + 0.5));
}

CGDValveTable::CGDValveTable(const char* name)
{
    setName(name);
    pointPass(true);
}

// The children are added only in the building pass, from the constructor. A later pass just puts
// back direction, output and name.
void CGDValveTable::pointPass(bool build)
{
    auto visit = [&](int direction, int level) {
        CGDValveTablePoint& p = m_points[direction][level];
        p.configure(direction, level, LevelOutput(level));
        if (build) {
            addStep(&p);
            m_order.push_back(&p);
        }
    };
    // Levels below 21.6 % run one direction after the other: raise 1 to 7, then lower 0 to 7. The
    // small epsilon keeps level 8, which is exactly 21.6 %, out of this loop. From level 8 on the
    // directions alternate, which makes 23 points. Raise has no level 0, as zero output is
    // measured once.
    for (int direction : {BLADE_RAISE, BLADE_LOWER})
        for (int level = direction == BLADE_RAISE ? 1 : 0; level < kLevels && LevelOutput(level) < 0.4 * 54 - 1e-9;
             ++level)
            visit(direction, level);
    for (int level = 8; level < kLevels; ++level) {
        visit(BLADE_RAISE, level);
        visit(BLADE_LOWER, level);
    }
}

void CGDValveTable::initialize()
{
    m_repeats = 0;
    // Undoes the outputs that the dead zone search of an earlier run has shifted.
    pointPass(false);
    CCalibrationStep::initialize();
}

void CGDValveTable::advance()
{
    CGDValveTablePoint* finished =
        m_index >= 0 && m_index < static_cast<int>(m_order.size()) ? m_order[static_cast<std::size_t>(m_index)] : nullptr;
    // Level 2 alone decides about the dead zone; after any other point the sequence just goes on.
    if (!finished || finished->level() != 2) {
        CCalibrationSequence::advance();
        return;
    }
    const int direction = finished->getDirection();
    const double s = DirectionSign(direction);
    double mean = 0.0;
    // A point without samples passed its end before measuring: it moved.
    const bool measured = MeanOf(finished->velocities(), mean);
    const double v = measured ? mean * s : DBL_MAX;
    const double output = finished->output();
    // The output doubles from 0.8 over 1.6, 3.2 and so on to 51.2, where the search ends whatever
    // the velocity, so a direction repeats at most six times.
    if (v <= 0.002 && output < 50.0) {
        // The valve did not move the blade: the same point again at twice the output.
        ++m_repeats;
        if (m_repeats == 1)
            m_points[BLADE_LOWER][0].setSynthetic(0.0, 0.0001);
        // Level 1 keeps the highest output that did not move the blade. The made-up velocities
        // 0.0001, 0.0002 and 0.0003 are close to zero but grow with the output.
        m_points[direction][1].setSynthetic(output, s * 0.0002);
        finished->setOutput(std::min(100.0, Grid(2.0 * output)));
        finished->rebuildName();
        finished->reset();
        return;
    }
    finished->logResult(" <= Dead Zone exceeded");
    // An output of 1.6 or more means at least one repeat. If 1.6 failed and 3.2 moved the blade,
    // base is 1.6: level 2 becomes 2.0, level 3 goes from 1.6 to 3.2, level 4 from 2.8 to 4.4, and
    // level 11 stays at 100.
    if (output >= 1.6 - 1e-9) {
        const double base = m_points[direction][1].output();
        finished->setSynthetic(std::min(100.0, Grid(base + 0.4)), s * 0.0003);
        for (int level = 3; level < kLevels; ++level) {
            CGDValveTablePoint& p = m_points[direction][level];
            p.setOutput(std::min(100.0, Grid(p.output() + base)));
            p.rebuildName();
        }
    }
    CCalibrationSequence::advance();
}

void CGDValveTable::onCompleted()
{
    stopValve();
    if (!m_results)
        return;
    CValveTable& table = m_results->valveTable;
    table.Clear();
    for (int level = 0; level < kLevels; ++level) {
        for (int direction : {BLADE_LOWER, BLADE_RAISE}) {
            const CGDValveTablePoint& p = m_points[direction][level];
            double mean = 0.0;
            if (!p.isComplete())
                continue;
            if (!MeanOf(p.velocities(), mean)) {
                CProgramLog::Log(eLogWarning, "GD Cal Valve Table: pwm: %g has no samples: left out",
                                 p.signedOutput());
                continue;
            }
            table.AddPoint(p.signedOutput(), mean);
        }
    }
    // A table that cannot be made monotonic is emptied again, so its points do not stay in the
    // results.
    if (!table.MakeMonotonic()) {
        fail("Bad Table");
        table.Clear();
    }
}

int CGDValveTable::getProgress() const
{
    if (!isRunning())
        return CCalibrationStep::getProgress();
    if (stepCount() == 0)
        return 100;
    // A repeat counts both as work done and as work added. With index 1, two repeats and the child
    // at 50, this is 350 / 25 = 14.
    const CCalibrationStep* child = currentStep();
    const float p = static_cast<float>((m_index + m_repeats) * 100 + (child ? child->getProgress() : 0))
                    / static_cast<float>(stepCount() + m_repeats);
    return static_cast<int>(p + 0.5f);
}

// ---- gain tuning

CGDResponseStep::CGDResponseStep() : CGDTimedStep("Measure Response", false, 20.0), m_compensator(kDefaultTick) {}

// Sets up a purely proportional loop: no dead band, the same gain for both directions and zero for
// the other parameters. The table is handed over here, so the call has to come after the valve
// table phase has filled it.
void CGDResponseStep::setGain(double gain, const CValveTable& table)
{
    m_gain = gain;
    m_compensator.DeadBand().SetWidth(0.0);
    m_compensator.Lower().Init(gain, 0.0, 0.0, 0.0);
    m_compensator.Raise().Init(gain, 0.0, 0.0, 0.0);
    m_compensator.Valve().SetTable(table);
}

void CGDResponseStep::initialize()
{
    CGDTimedStep::initialize();
    // Computed at the start and not in the constructor, as the limits are measured only in the
    // first phase.
    m_target = setpointForFraction(limits(), m_targetFraction, m_direction);
    m_stillSeconds = 0.0;
    m_extremes.reset();
    // 100 means that the target was not crossed; it lies above the 20 s the step can last.
    m_riseTime = 100.0;
    m_finalError = -100.0;
    m_elapsed = 0.0;
    m_previousError = 0.0;
}

void CGDResponseStep::step()
{
    const double dt = tickSeconds();
    const double h = height();
    sendValve(m_compensator.Compute(m_target - h), true);
    countDown();
    m_elapsed += dt;
    m_extremes.add(h);
    // Negative before the target and positive past it, for both directions. The crossing is
    // interpolated: at 2.0 s with a tick of 0.1 s, errors of -0.03 and then 0.01 give 1.9 + 0.75 *
    // 0.1 = 1.975 s. Later crossings do not count, as m_riseTime is then below m_elapsed.
    const double e = (h - m_target) * sign();
    // The first crossing of the target, between the two samples around it.
    if (e > 0.0 && m_riseTime > m_elapsed)
        m_riseTime = m_elapsed - dt + (-m_previousError) / (e - m_previousError) * dt;
    // Standing still for over 2 s ends the response.
    static constexpr double kStillSeconds = 2.0;
    if (bladeMoving()) {
        m_stillSeconds = 0.0;
    } else {
        // Any movement starts this count again. With ticks of 0.1 s the 21st still sample in a row
        // ends the step; the 1e-6 keeps rounding from ending it at the 20th.
        m_stillSeconds += dt;
        if (m_stillSeconds > kStillSeconds + 1e-6)
            setState(eCalComplete);
    }
    m_previousError = e;
}

void CGDResponseStep::onCompleted()
{
    stopValve();
    // Unlike overshoot(), this is not turned by the direction: a positive value means above the
    // target.
    m_finalError = height() - m_target;
}

// Takes the farthest height in the direction of movement. A lowering that got 0.04 below its
// target gives 0.04; a result below zero means the target was not reached.
double CGDResponseStep::overshoot() const
{
    const double extreme = m_direction == BLADE_RAISE ? m_extremes.maximum() : m_extremes.minimum();
    return (extreme - m_target) * sign();
}

// The movement covers the fraction w around the middle of the travel: 0.5 goes from 0.25 to 0.75.
CGDMeasureResponse::CGDMeasureResponse(const char* name, double w) : m_reposition("Reposition", (1.0 - w) / 2.0)
{
    setName(name);
    m_response.m_targetFraction = (1.0 + w) / 2.0;
    addStep(&m_reposition);
    addStep(&m_response);
}

void CGDMeasureResponse::initialize()
{
    m_overshoot = false;
    CCalibrationStep::initialize();
}

void CGDMeasureResponse::onCompleted()
{
    const double os = m_response.overshoot();
    CProgramLog::Log(eLogInfo, "GD Cal Find P Gain: dir = %s, pgain = %g: os = %g, tr = %g, final = %g",
                     directionName(), m_gain, os, m_response.riseTime(), m_response.finalError());
    // This flag makes found() true, so too much overshoot ends the search of a direction just as a
    // short enough rise time does.
    m_overshoot = os > 0.03;
    stopValve();
}

void CGDMeasureResponse::setGain(double gain)
{
    m_gain = gain;
    static const CValveTable kNone;
    m_response.setGain(gain, m_results ? m_results->valveTable : kNone);
}

// Counter 1 gives a gain of 0.5 and counter 26, the last one, gives 3.0, the gain CGDTarget
// measures with. On false the gain stays as it was.
bool CGDMeasureResponse::nextGain()
{
    ++m_gainCounter;
    if (m_gainCounter > kMaxGainCount)
        return false;
    setGain(0.4 + 0.1 * m_gainCounter);
    char text[48];
    std::snprintf(text, sizeof text, "%s %.1f Gain", directionName(), m_gain);
    setName(text);
    return true;
}

bool CGDMeasureResponse::converged() const
{
    if (!isComplete() || !m_results)
        return false;
    // Index 0 is lower and 1 is raise, as CGDTarget stores them. With a minimum of 2.0 s a rise
    // time below 2.1 s is enough; a minimum of zero never converges.
    const double minimum = m_results->minRiseTime[m_direction == BLADE_LOWER ? 0 : 1];
    return minimum > 0.0 && m_response.riseTime() / minimum - 1.0 < 0.05;
}

int CGDMeasureResponse::getProgress() const
{
    if (found())
        return 100;
    return (100 * (m_gainCounter - 1)) / kMaxGainCount + CCalibrationSequence::getProgress() / kMaxGainCount;
}

CGDTarget::CGDTarget(double w) : m_first("Raise", w)
{
    setName("Target");
    m_first.setDirection(BLADE_RAISE);
    addStep(&m_first);
    // The runs alternate, so the blade goes back and forth. m_first comes before them and is left
    // out of the averages.
    for (int run = 0; run < 3; ++run) {
        for (int direction : {BLADE_LOWER, BLADE_RAISE}) {
            m_runs[direction][run] =
                std::make_unique<CGDMeasureResponse>(direction == BLADE_RAISE ? kBladeRaiseText : kBladeLowerText, w);
            m_runs[direction][run]->setDirection(direction);
            addStep(m_runs[direction][run].get());
        }
    }
}

void CGDTarget::initialize()
{
    // Set at the start of the phase, because setGain() takes the valve table from the results.
    m_first.setGain(3.0);
    for (auto& runs : m_runs)
        for (auto& run : runs)
            run->setGain(3.0);
    CCalibrationStep::initialize();
}

void CGDTarget::onCompleted()
{
    if (!m_results)
        return;
    for (int direction : {BLADE_LOWER, BLADE_RAISE}) {
        double sum = 0.0;
        // A run that did not cross its target adds its start value of 100 here and raises the mean
        // accordingly.
        for (const auto& run : m_runs[direction])
            sum += run->riseTime();
        m_results->minRiseTime[direction == BLADE_LOWER ? 0 : 1] = sum / 3.0;
        CProgramLog::Log(eLogInfo, "GD Cal Auto Tune : dir = %s, Min Tr = %g",
                         direction == BLADE_RAISE ? kBladeRaiseText : kBladeLowerText, sum / 3.0);
    }
}

CGDFindPGains::CGDFindPGains(double w) : m_lower(kBladeLowerText, w), m_raise(kBladeRaiseText, w)
{
    m_lower.setDirection(BLADE_LOWER);
    m_raise.setDirection(BLADE_RAISE);
    addStep(&m_lower);
    addStep(&m_raise);
}

void CGDFindPGains::initialize()
{
    CCalibrationStep::initialize();
    // A finding of an earlier run does not count in this one.
    m_lower.clearOvershoot();
    m_raise.clearOvershoot();
    // Lower starts at 0.5. Raise is set one step back, to 0.4, because advance() calls its
    // nextGain() before its first run, so it too is first measured at 0.5.
    m_lower.setGainCounter(0);
    m_lower.nextGain();
    m_raise.setGainCounter(-1);
    m_raise.nextGain();
}

// Runs the two directions in turn, raising the gain of the next one unless it has been found. A
// found direction runs again at its old gain while the other still searches, and has to be found
// again in that run. The search ends only when the run just finished and the last one of the other
// direction both count as found.
void CGDFindPGains::advance()
{
    CCalibrationStep* current = currentStep();
    CGDMeasureResponse* finished = &m_lower;
    if (current == static_cast<CCalibrationStep*>(&m_raise)) {
        finished = &m_raise;
    } else if (current != static_cast<CCalibrationStep*>(&m_lower)) {
        LOG_ASSERT(0);
        fail("Software Error");
        return;
    }
    int remaining = finished->found() ? 1 : 2;
    m_index = (m_index + 1) % 2;
    CGDMeasureResponse* other = finished == &m_lower ? &m_raise : &m_lower;
    if (other->found()) {
        --remaining;
    } else if (!other->nextGain()) {
        fail("Maximum Gain Exceeded");
        return;
    }
    if (remaining > 0)
        other->reset();
    else
        setState(eCalComplete);
}

int CGDFindPGains::getProgress() const
{
    if (!isRunning())
        return CCalibrationSequence::getProgress();
    return (m_lower.getProgress() + m_raise.getProgress()) / 2;
}

void CGDFindPGains::onCompleted()
{
    CProgramLog::Log(eLogInfo, "GD Cal Find P Gains: Raise = %g, Lower = %g", m_raise.gain(), m_lower.gain());
    if (m_results) {
        m_results->raisePGain = m_raise.gain();
        m_results->lowerPGain = m_lower.gain();
    }
    stopValve();
}

CGDAutoTune::CGDAutoTune(double w) : m_target(w), m_findGains(w)
{
    setName("AutoTune");
    // The target runs come first, as converged() needs their rise times.
    addStep(&m_target);
    addStep(&m_findGains);
}

// ---- the root

CGDCalibration::CGDCalibration(CGDGpsState* gpsState, CValveModule* module, int valveId, const char* name)
    : m_findLimits("Find Limits"), m_valveTable("Valve Table"), m_autoTune(0.5)
{
    setName(name ? name : "");
    addWeightedStep(&m_findLimits, 20);
    addWeightedStep(&m_sensorTest, 14);
    addWeightedStep(&m_valveTable, 350);
    addWeightedStep(&m_autoTune, 320);
    setController(gpsState);
    setValve(module, valveId);
    // The record is a member of the root, so it is there as long as the phases that write to it.
    setResults(&m_results);
}

void CGDCalibration::onFailed()
{
    // The numbers gathered so far stay in the record, so a reader has to look at succeeded first.
    m_results.succeeded = false;
    // The blade does not go on at its last output.
    stopValve();
    CProgramLog::Log(eLogError, "%s", getFailureMessage().c_str());
}

// Does nothing unless the calibration runs, so a finished result is not turned into a failure.
// onFailed() is called directly, so the valve stops and the message is logged within this call
// instead of waiting for a tick.
void CGDCalibration::failWorkingStep(const std::string& why)
{
    if (!isRunning())
        return;
    const std::string path = getName();
    fail(path.empty() ? why : path + " - " + why);
    onFailed();
}

void CGDCalibration::onCompleted()
{
    m_results.succeeded = true;
    stopValve();
}

void CGDCalibration::reset()
{
    // Only the flag is cleared; the measured values are left in the record.
    m_results.succeeded = false;
    CCalibrationSequence::reset();
}
