/*
 * Checks the GPS and the valve for a levelling step, turns fractions of the blade's travel into
 * heights, and hands settings down a tree of steps. Heights and tick lengths come from the shared
 * GPS state; valve commands go out through sendValve. A procedure passes its GPS state, valve,
 * direction and results to the children it holds at that moment, so a child added after those
 * setters does not get them. The limits filled by evaluateLimits are in the form that
 * setpointForFraction and the error functions take.
 */
#include "plugins/GDControl/GDCalibrationBase.h"

#include "plugins/GDControl/GDController.h"
#include "plugins/GDControl/ValveModule.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Whether the silent-module warning was written in this run of the program.
std::atomic<bool> g_disconnectLogged{false};

} // namespace

// ---- sample statistics

void CMinMaxAccumulator::reset()
{
    // Bounds that start the wrong way round let the first sample set both. With no samples,
    // maximum minus minimum overflows to minus infinity, which evaluateLimits would report as no
    // change, since it tests for a finite difference first.
    m_min = DBL_MAX;
    m_max = -DBL_MAX;
}

void CMinMaxAccumulator::add(double x)
{
    if (x < m_min)
        m_min = x;
    if (x > m_max)
        m_max = x;
}

void CMeanStdAccumulator::reset()
{
    m_sum = 0.0;
    m_sumSquares = 0.0;
    m_count = 0;
}

void CMeanStdAccumulator::add(double x)
{
    m_sum += x;
    m_sumSquares += x * x;
    ++m_count;
}

double CMeanStdAccumulator::mean() const
{
    return m_count > 0 ? m_sum / m_count : std::numeric_limits<double>::quiet_NaN();
}

double CMeanStdAccumulator::standardDeviation() const
{
    const double n = m_count > 2 ? m_count : 2;
    const double v = (m_sumSquares - m_sum * m_sum / n) / (n - 1.0);
    // Rounding can leave the variance of nearly equal samples slightly negative, and its square
    // root would be not a number; such values count as zero.
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

void CSampleStatistics::reset()
{
    m_minMax.reset();
    m_meanStd.reset();
}

void CSampleStatistics::add(double x)
{
    m_minMax.add(x);
    m_meanStd.add(x);
}

// ---- levelling step base

void CGDCalibrationBase::checkConditions()
{
    if (!m_gps || !m_gps->IsRtkFixed()) {
        fail("No RTK GPS");
        return;
    }
    if (sampleGap()) {
        fail(kGapText);
        return;
    }
    // The exchange stands last in the test, so the flag is used up only when a module is found
    // disconnected. The step itself goes on.
    if (m_valve && !m_valve->isConnected() && !g_disconnectLogged.exchange(true))
        CProgramLog::Log(eLogWarning, "Valve Disconnected");
}

void CGDCalibrationBase::sendValve(double percent, bool enable)
{
    if (m_valve)
        m_valve->setValveOutput(percent, m_valveId, enable);
}

void CGDCalibrationBase::driveValve(double percent)
{
    // The percent is counted along the direction of travel: 30 goes out as 30 when raising and as
    // -30 when lowering.
    sendValve(percent * sign(), true);
}

void CGDCalibrationBase::stopValve()
{
    sendValve(0.0, false);
}

double CGDCalibrationBase::setpointForFraction(const SGDLimits& limits, double setpointFraction, int direction)
{
    LOG_ASSERT(setpointFraction <= 1);
    LOG_ASSERT(setpointFraction >= 0);
    // The fraction runs from the start of the travel to its end, so lowering mirrors it. With
    // limits 1.0 and 1.4, a fraction of 0.25 gives 1.1 when raising and 1.3 when lowering.
    if (direction == BLADE_LOWER)
        setpointFraction = 1.0 - setpointFraction;
    return limits.low + (limits.high - limits.low) * setpointFraction;
}

double CGDCalibrationBase::signedError(const SGDLimits& limits, double height, double setpointFraction, int direction)
{
    // Positive while the setpoint still lies ahead, in either direction: lowering from 1.4 towards
    // 1.3 gives -1 * (1.3 - 1.4) = 0.1, and at 1.25 the result is -0.05.
    return DirectionSign(direction) * (setpointForFraction(limits, setpointFraction, direction) - height);
}

bool CGDCalibrationBase::beforeSetpoint(const SGDLimits& limits, double height, double setpointFraction,
                                        int direction)
{
    return signedError(limits, height, setpointFraction, direction) > 0.0;
}

bool CGDCalibrationBase::evaluateLimits(SGDLimits& limits, double low, double high, std::string& message)
{
    message.clear();
    const double d = high - low;
    // This test has to come first: not-a-number fails every comparison below and would be accepted
    // as a good travel.
    if (!std::isfinite(d)) {
        message = "No Change in GPS Height";
        return false;
    }
    if (d < -0.05) {
        message = "Valve Polarity Inverted";
        return false;
    }
    if (d < 0.05) {
        message = "No Change in GPS Height";
        return false;
    }
    if (d < 0.2) {
        message = "Insufficient Change in GPS Height";
        return false;
    }
    if (d > 4.0) {
        message = "Change in GPS Height too Large";
        return false;
    }
    // A long travel is cut to 0.4 above its low end: 1.0 to 1.9 is stored as 1.0 to 1.4. The
    // failing returns above leave limits as it was.
    if (d > 0.4)
        high = low + 0.4;
    limits.low = low;
    limits.high = high;
    return true;
}

double CGDCalibrationBase::tickSeconds() const
{
    // The first sample of a run has nothing to measure from: it counts as
    // one nominal tick (the start fell somewhere in the interval before it).
    if (!m_gps || !m_gps->HasPrevious())
        return kDefaultTick;
    const double dt = m_gps->GetDt();
    // A gap fails the step before it counts; bounded all the same.
    return dt > 0.0 ? std::min(dt, kGapSeconds) : 0.0;
}

bool CGDCalibrationBase::sampleGap() const
{
    if (!m_gps || !m_gps->HasPrevious())
        return false;
    const double dt = m_gps->GetDt();
    return dt > kGapSeconds || dt < 0.0;
}

double CGDCalibrationBase::height() const
{
    return m_gps ? m_gps->GetAltitude() : 0.0;
}

double CGDCalibrationBase::verticalVelocity() const
{
    return m_gps ? m_gps->GetVerticalVelocity() : 0.0;
}

bool CGDCalibrationBase::bladeMoving() const
{
    return m_gps && m_gps->IsBladeMoving();
}

SGDLimits& CGDCalibrationBase::limits()
{
    static SGDLimits none;
    return m_results ? m_results->limits : none;
}

// ---- procedures

CGDCalibrationBase* CGDCalibrationProcedure::rawStep(int index) const
{
    return index >= 0 && index < static_cast<int>(m_steps.size()) ? m_steps[static_cast<std::size_t>(index)] : nullptr;
}

void CGDCalibrationProcedure::addStep(CGDCalibrationBase* child)
{
    if (child)
        m_steps.push_back(child);
}

void CGDCalibrationProcedure::setController(CGDGpsState* gpsState)
{
    CGDCalibrationBase::setController(gpsState);
    for (CGDCalibrationBase* child : m_steps)
        child->setController(gpsState);
}

void CGDCalibrationProcedure::setValve(CValveModule* module, int valveId)
{
    CGDCalibrationBase::setValve(module, valveId);
    for (CGDCalibrationBase* child : m_steps)
        child->setValve(module, valveId);
}

void CGDCalibrationProcedure::setDirection(int direction)
{
    LOG_ASSERT((direction == BLADE_LOWER) || (direction == BLADE_RAISE));
    CGDCalibrationBase::setDirection(direction);
    for (CGDCalibrationBase* child : m_steps)
        child->setDirection(direction);
}

void CGDCalibrationProcedure::setResults(SGDCalibrationResults* results)
{
    CGDCalibrationBase::setResults(results);
    for (CGDCalibrationBase* child : m_steps)
        child->setResults(results);
}

void CGDWeightedProcedure::addWeightedStep(CGDCalibrationBase* child, int weight)
{
    if (!child)
        return;
    const float w = static_cast<float>(weight);
    const float cumulative = w + (m_weights.empty() ? 0.0f : m_weights.back().second);
    // Weights 1 and 3 are stored as (1, 1) and (3, 4). The pair goes in together with the child,
    // so that one index serves both lists.
    m_weights.emplace_back(w, cumulative);
    CGDCalibrationProcedure::addStep(child);
}

void CGDWeightedProcedure::addStep(CGDCalibrationBase* child)
{
    (void)child;
    LOG_ASSERT(false);
}

int CGDWeightedProcedure::getProgress() const
{
    if (!isRunning())
        return CCalibrationStep::getProgress();
    if (m_weights.empty())
        return 100;
    const std::size_t i = static_cast<std::size_t>(m_index) < m_weights.size() ? static_cast<std::size_t>(m_index)
                                                                                : m_weights.size() - 1;
    const CCalibrationStep* child = currentStep();
    const float done = child ? static_cast<float>(child->getProgress()) / 100.0f : 0.0f;
    // The cumulative weight less the undone share of the working child. With weights 1 and 3 and
    // the second child at 50, this is 4 - 0.5 * 3 = 2.5, and the scale of 100 / 4 makes it 62
    // after truncation.
    const float part = m_weights[i].second - (1.0f - done) * m_weights[i].first;
    const float scale = 100.0f / m_weights.back().second;
    return static_cast<int>(static_cast<float>(part * scale));
}
