/*
 * Advances a calibration step by one tick and lets a sequence do the same for its current child. A
 * sequence's own step calls the child's update, so one tick at the root travels down the tree to
 * one leaf, and completion or failure comes back up through the states.
 */
#include "plugins/GDControl/Calibration.h"

#include "utilities/ProgramLog.h"

void CCalibrationStep::fail(const std::string& message)
{
    m_message = message;
    m_state = eCalFailed;
}

int CCalibrationStep::update()
{
    // An ended step returns here, which keeps its hooks from running again.
    if (!isActive())
        return m_state;
    checkConditions();
    if (!isInitialized() && isActive()) {
        initialize();
        LOG_ASSERT(isInitialized() == true);
    }
    // Asked again because checkConditions or initialize may have failed the step. Otherwise the
    // first tick does its work at once.
    if (isActive())
        step();
    // The hooks run once, in the tick the step ends; a completion hook
    // that finds a fault fails the step, and then the failure hook runs too.
    if (isComplete())
        onCompleted();
    if (isFailed())
        onFailed();
    return m_state;
}

int CCalibrationStep::getProgress() const
{
    switch (m_state) {
    case eCalRunning:
        return 50;
    case eCalComplete:
    case eCalFailed:
        return 100;
    default:
        return 0;
    }
}

int CCalibrationSequence::getProgress() const
{
    if (!isRunning())
        return CCalibrationStep::getProgress();
    const int count = stepCount();
    if (count <= 0)
        return 100;
    const CCalibrationStep* child = currentStep();
    // With four children, the second one running at 50 gives (50 + 100) / 4 = 37, rounded down.
    return ((child ? child->getProgress() : 0) + 100 * m_index) / count;
}

void CCalibrationSequence::reset()
{
    m_index = 0;
    CCalibrationStep::reset();
    // A child left complete would make step advance past it without running it.
    for (int i = 0; i < stepCount(); ++i)
        if (CCalibrationStep* child = stepAt(i))
            child->reset();
}

std::string CCalibrationSequence::getName() const
{
    const CCalibrationStep* child = currentStep();
    const std::string below = child ? child->getName() : std::string();
    if (ownName().empty())
        return below;
    return ownName() + " - " + below;
}

void CCalibrationSequence::step()
{
    CCalibrationStep* child = currentStep();
    if (!child) {
        // Nothing to run: a sequence without children has nothing to do.
        LOG_ASSERT(child != nullptr);
        setState(eCalComplete);
        return;
    }
    child->update();
    if (child->isComplete())
        advance();
    else if (child->isFailed())
        fail(child->ownName() + " - " + child->getFailureMessage());
}

void CCalibrationSequence::advance()
{
    ++m_index;
    if (m_index >= stepCount()) {
        // Steps back to the last child, so currentStep stays valid after completion.
        m_index = stepCount() > 0 ? stepCount() - 1 : 0;
        setState(eCalComplete);
    }
}
