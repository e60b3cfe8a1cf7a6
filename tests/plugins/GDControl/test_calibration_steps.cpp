// The calibration step tree on small trees of its own: ticks, hooks,
// failure paths, names and progress; the levelling layer's limit checks,
// set-points, statistics and weighted progress.

#include "plugins/GDControl/Calibration.h"
#include "plugins/GDControl/GDCalibrationBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A leaf that ends after a set number of ticks (0: fails in its check).
class CCountStep : public CCalibrationStep
{
public:
    // failAtEnd picks how the last tick ends: with "Leaf Broke" instead of eCalComplete. With
    // ticks 0 it has no effect, because the check fails before a step is taken.
    CCountStep(const char* name, int ticks, bool failAtEnd = false)
        : CCalibrationStep(name), m_ticks(ticks), m_failAtEnd(failAtEnd)
    {
    }
    void checkConditions() override
    {
        if (m_ticks == 0)
            fail("Check");
    }
    void initialize() override
    {
        ++initialized;
        // The countdown is loaded here and not in the constructor, so a step that runs again after
        // reset() gets its full number of ticks.
        m_left = m_ticks;
        CCalibrationStep::initialize();
    }
    void step() override
    {
        ++steps;
        // With 2 ticks the first call leaves 1 and returns, still running; the second leaves 0 and
        // ends the step.
        if (--m_left > 0)
            return;
        if (m_failAtEnd)
            fail("Leaf Broke");
        else
            setState(eCalComplete);
    }
    void onCompleted() override { ++completed; }
    void onFailed() override { ++failed; }

    int initialized = 0;
    int steps = 0;
    int completed = 0;
    int failed = 0;

private:
    int m_ticks;
    bool m_failAtEnd;
    int m_left = 0;
};

// A sequence over a plain list of children. It keeps raw pointers and deletes nothing, so the
// children must outlive it; the tests declare them before their parent.
class CListSequence : public CCalibrationSequence
{
public:
    explicit CListSequence(const char* name) { setName(name); }
    void add(CCalibrationStep* child) { m_children.push_back(child); }
    void checkConditions() override {}
    // Once the index has passed the last child, stepAt turns it into nullptr.
    CCalibrationStep* currentStep() const override { return stepAt(m_index); }
    int stepCount() const override { return static_cast<int>(m_children.size()); }
    CCalibrationStep* stepAt(int index) const override
    {
        // The range is checked before the cast, since a negative index would become a huge
        // unsigned one.
        return index >= 0 && index < stepCount() ? m_children[static_cast<std::size_t>(index)] : nullptr;
    }

private:
    std::vector<CCalibrationStep*> m_children;
};

TEST(CalibrationSteps, ASequenceStartsTheNextChildOnTheTickAfterOneEnds)
{
    CCountStep a("A", 1);
    CCountStep b("B", 2);
    CListSequence root("Root");
    root.add(&a);
    root.add(&b);
    // One tick takes A through its start, its only step and its completion hook. The root keeps
    // running because B is still to come.
    EXPECT_EQ(CCalibrationStep::eCalRunning, root.update());
    EXPECT_TRUE(a.isComplete());
    EXPECT_EQ(1, a.completed);
    EXPECT_EQ(0, b.initialized); // left behind in the same tick
    // The index has already moved on, so the path names B although B is still idle.
    EXPECT_EQ("Root - B", root.getName());
    // This tick both starts B and takes the first of its two steps; the next one ends B and the
    // root together.
    root.update();
    EXPECT_EQ(1, b.initialized);
    EXPECT_TRUE(root.isRunning());
    EXPECT_EQ(CCalibrationStep::eCalComplete, root.update());
    EXPECT_EQ(1, b.completed);
    // A finished tree ignores ticks; the hooks ran once.
    root.update();
    EXPECT_EQ(2, b.steps);
    EXPECT_EQ(1, b.completed);
    EXPECT_EQ(100, root.getProgress());
}

TEST(CalibrationSteps, AFailureDeepInTheTreeArrivesAsTheNamesJoined)
{
    CCountStep leaf("Move until stopped", 2, true);
    CCountStep first("Move 5s", 1);
    CListSequence lower("Lower");
    lower.add(&first);
    lower.add(&leaf);
    CListSequence limits("Find Limits");
    limits.add(&lower);
    CListSequence unnamed("");
    unnamed.add(&limits);
    CListSequence root("");
    root.add(&unnamed);
    // An idle step counts as active too, otherwise this loop would never make the first tick.
    while (root.isActive())
        root.update();
    EXPECT_TRUE(root.isFailed());
    EXPECT_EQ(1, leaf.failed);
    EXPECT_EQ("Leaf Broke", leaf.getFailureMessage());
    // The unnamed sequence keeps its empty segment in the message.
    EXPECT_EQ(" - Find Limits - Lower - Move until stopped - Leaf Broke", root.getFailureMessage());
    // A sequence puts the failed child's name, not its own, before the child's message. So the
    // empty segment shows up one level higher, in the root's message.
    EXPECT_EQ("Find Limits - Lower - Move until stopped - Leaf Broke", unnamed.getFailureMessage());
}

TEST(CalibrationSteps, AnUnnamedSequenceIsTransparentInThePath)
{
    CCountStep leaf("Measure", 5);
    CListSequence inner("Inner");
    inner.add(&leaf);
    CListSequence unnamed("");
    unnamed.add(&inner);
    unnamed.update();
    EXPECT_EQ("Inner - Measure", unnamed.getName());
}

TEST(CalibrationSteps, ACheckFailureBeforeTheStartRunsOnlyTheFailureHook)
{
    CCountStep leaf("Leaf", 0);
    EXPECT_EQ(CCalibrationStep::eCalFailed, leaf.update());
    EXPECT_EQ(0, leaf.initialized);
    EXPECT_EQ(0, leaf.steps);
    EXPECT_EQ(1, leaf.failed);
    EXPECT_EQ("Check", leaf.getFailureMessage());
    // A failed step ignores further ticks, so the failure hook is not called a second time.
    leaf.update();
    EXPECT_EQ(1, leaf.failed);
}

TEST(CalibrationSteps, ResetMakesEveryStepIdleAndTheNextRunStartsAgain)
{
    CCountStep a("A", 1);
    CCountStep b("B", 1, true);
    CListSequence root("R");
    root.add(&a);
    root.add(&b);
    while (root.isActive())
        root.update();
    ASSERT_TRUE(root.isFailed());
    // The reset reaches the completed child as well as the failed one.
    root.reset();
    EXPECT_EQ(CCalibrationStep::eCalIdle, root.getState());
    EXPECT_EQ(CCalibrationStep::eCalIdle, a.getState());
    EXPECT_EQ(CCalibrationStep::eCalIdle, b.getState());
    EXPECT_EQ("B - Leaf Broke", root.getFailureMessage()); // the message stays
    EXPECT_EQ(0, root.getProgress());
    root.update();
    // The counter adds up over both runs: one start before the reset and one after it.
    EXPECT_EQ(2, a.initialized);
}

TEST(CalibrationSteps, SequenceProgressCountsFinishedChildrenAndTheWorkingOne)
{
    CCountStep a("A", 1);
    CCountStep b("B", 3);
    CCountStep c("C", 3);
    CListSequence root("R");
    root.add(&a);
    root.add(&b);
    root.add(&c);
    root.update();
    EXPECT_EQ((0 + 100) / 3, root.getProgress()); // B idle
    root.update();
    // A running leaf counts as 50 however many ticks it has left, so A's 100 and B's 50 over three
    // children give 50.
    EXPECT_EQ((50 + 100) / 3, root.getProgress());
    CListSequence empty("E");
    // The state is forced because an idle sequence reports 0; running without children, it must
    // report 100 and not divide by zero.
    empty.setState(CCalibrationStep::eCalRunning);
    EXPECT_EQ(100, empty.getProgress());
}

// ---- the levelling layer

class CFixedProgress : public CGDCalibrationBase
{
public:
    explicit CFixedProgress(int progress) : m_progress(progress) {}
    void step() override {}
    int getProgress() const override { return m_progress; }
    int m_progress;
};

// Opens up the index so that progress can be checked at a chosen phase without ticking the
// children.
class CWeighted : public CGDWeightedProcedure
{
public:
    void setIndex(int index) { m_index = index; }
};

TEST(CalibrationSteps, WeightedProgressWithTheFirstPhaseDoneAndTheSecondHalfDone)
{
    CFixedProgress limits(100), sensor(50), table(0), tune(0);
    CWeighted root;
    root.addWeightedStep(&limits, 20);
    root.addWeightedStep(&sensor, 14);
    root.addWeightedStep(&table, 350);
    root.addWeightedStep(&tune, 320);
    // An idle procedure reports 0 even though its first phase already stands at 100.
    EXPECT_EQ(0, root.getProgress());
    root.setState(CCalibrationStep::eCalRunning);
    // The sequence's index is moved on by finished children.
    root.setIndex(1);
    // 34 is the weight up to and including the working phase, less the open half of its 14: 2700 /
    // 704 = 3.8, cut to 3.
    EXPECT_EQ(3, root.getProgress()); // (34 - 0.5 * 14) * 100 / 704
    root.setIndex(2);
    table.m_progress = 50;
    // Phases before the index count in full whatever they report: the sensor still says 50. 20900
    // / 704 = 29.7, cut to 29.
    EXPECT_EQ(29, root.getProgress()); // (384 - 0.5 * 350) * 100 / 704
    // Plain children are refused.
    root.addStep(&table);
    EXPECT_EQ(4, root.stepCount());
}

TEST(CalibrationSteps, LimitChecksAtTheirBoundaries)
{
    struct SCase {
        double d;
        bool ok;
        const char* message;
        double high;
    };
    // d is the measured upper end above a lower end of 0. The accepted range is open at 0.05 and
    // closed at 4.0, and the stored upper limit is capped at 0.4 above the lower one.
    const SCase cases[] = {
        {-0.06, false, "Valve Polarity Inverted", 0},
        {0.0, false, "No Change in GPS Height", 0},
        {0.05, false, "Insufficient Change in GPS Height", 0},
        {0.2, true, "", 0.2},
        {0.3, true, "", 0.3},
        {0.5, true, "", 0.4},
        {4.0, true, "", 0.4},
        {4.01, false, "Change in GPS Height too Large", 0},
        {NAN, false, "No Change in GPS Height", 0},
    };
    for (const SCase& c : cases) {
        SGDLimits limits;
        // The old text shows that a passed check empties the message.
        std::string message = "old";
        EXPECT_EQ(c.ok, CGDCalibrationBase::evaluateLimits(limits, 0.0, c.d, message)) << c.d;
        EXPECT_EQ(c.message, message) << c.d;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(0.0, limits.low);
            EXPECT_NEAR(c.high, limits.high, 1e-9) << c.d;
        } else {
            EXPECT_EQ(-1000000.0, limits.low); // untouched
        }
    }
}

TEST(CalibrationSteps, SetpointsCountFromTheStartEndOfTheDirection)
{
    SGDLimits limits;
    limits.low = 1.0;
    limits.high = 1.4;
    // A tenth of the 0.4 m range is 0.04, counted up from the low end when raising and down from
    // the high end when lowering.
    EXPECT_NEAR(1.04, CGDCalibrationBase::setpointForFraction(limits, 0.1, BLADE_RAISE), 1e-12);
    EXPECT_NEAR(1.36, CGDCalibrationBase::setpointForFraction(limits, 0.1, BLADE_LOWER), 1e-12);
    // Raising towards 1.04 from 1.0: not yet there; lowering from 1.4 towards 1.36 likewise.
    EXPECT_TRUE(CGDCalibrationBase::beforeSetpoint(limits, 1.0, 0.1, BLADE_RAISE));
    EXPECT_FALSE(CGDCalibrationBase::beforeSetpoint(limits, 1.1, 0.1, BLADE_RAISE));
    EXPECT_TRUE(CGDCalibrationBase::beforeSetpoint(limits, 1.4, 0.1, BLADE_LOWER));
    // The error is height minus set-point, 1.3 - 1.36, and its sign does not turn with the
    // direction.
    EXPECT_NEAR(-0.06, CGDCalibrationBase::signedError(limits, 1.3, 0.1, BLADE_LOWER), 1e-12);
}

TEST(CalibrationSteps, StatisticsOfOneSampleAndOfNone)
{
    CSampleStatistics s;
    s.reset();
    EXPECT_EQ(0, s.count());
    EXPECT_TRUE(std::isnan(s.mean()));
    s.add(2.5);
    EXPECT_DOUBLE_EQ(2.5, s.mean());
    // For a single sample the result is the root of 3.125, about 1.77, and neither 0 nor NaN.
    EXPECT_NEAR(std::sqrt((2.5 * 2.5 - 2.5 * 2.5 / 2.0) / 1.0), s.standardDeviation(), 1e-12);
    EXPECT_EQ(1, s.count());
    s.add(4.5);
    EXPECT_DOUBLE_EQ(3.5, s.mean());
    // The squared deviations, 1 + 1, are divided by count - 1, here 1.
    EXPECT_NEAR(std::sqrt(2.0), s.standardDeviation(), 1e-12);
    EXPECT_DOUBLE_EQ(2.5, s.minimum());
    EXPECT_DOUBLE_EQ(4.5, s.maximum());
}

} // namespace
