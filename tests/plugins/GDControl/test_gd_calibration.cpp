// The levelling calibration on the blade plant, ticked once per sample:
// the limits and the height noise, the valve table against the plant's
// own speed curve and its dead-zone rule, the tuned gains, the failure
// paths with the valve stopped, plant variants and the sample rate.

#include "CalibrationPlant.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFortyMinutes = 40 * 60 * 5;

// The number after "key" in the last log line that holds the prefix.
double LoggedValue(const std::string& log, const std::string& prefix, const std::string& key)
{
    const std::size_t line = log.rfind(prefix);
    if (line == std::string::npos)
        return NAN;
    const std::size_t at = log.find(key, line);
    if (at == std::string::npos)
        return NAN;
    return std::atof(log.c_str() + at + key.size());
}

class GDCalibrationTest : public CalibrationPlant
{
protected:
    void SetUp() override
    {
        CalibrationPlant::SetUp();
        plant.lag = 0.2;
        cal = std::make_unique<CGDCalibration>(&gps, &valve, 0, "");
    }
    std::unique_ptr<CGDCalibration> cal;
};

TEST_F(GDCalibrationTest, TheWholeCalibrationMeasuresThePlantAndTunesBothGains)
{
    ASSERT_TRUE(Run(*cal, kFortyMinutes + 2000));
    ASSERT_TRUE(cal->isComplete()) << cal->getFailureMessage();
    const SGDCalibrationResults& r = cal->results();
    EXPECT_TRUE(r.succeeded);
    EXPECT_LE(ticks * dt, 40 * 60.0);
    // Limits: the lower stop and at most 0.4 m above it.
    EXPECT_NEAR(kOrigin + plant.low, r.limits.low, 0.003);
    EXPECT_NEAR(r.limits.low + 0.4, r.limits.high, 1e-9);
    const std::string log = root.logText();
    EXPECT_NEAR(kOrigin + plant.low, LoggedValue(log, "GD Cal Limits:", "L = "), 0.003);
    EXPECT_NEAR(kOrigin + plant.high, LoggedValue(log, "GD Cal Limits:", "H = "), 0.003);
    // Height noise: uniform within +-noise, so a deviation of noise / sqrt(3).
    EXPECT_NEAR(plant.noise / std::sqrt(3.0), LoggedValue(log, "GD Cal Sensor Vertical:", "Std = "), 0.0004);
    // The table against the plant's curve: within 10 % and 3 mm/s where the valve moves the blade.
    ASSERT_TRUE(r.valveTable.IsValid());
    int compared = 0;
    for (const auto& point : r.valveTable.Points()) {
        const double pwm = point.second;
        if (std::fabs(pwm) < plant.deadZone + 1.0)
            continue;
        const double expected = 1000.0 * plant.gain * (pwm > 0 ? pwm - plant.deadZone : pwm + plant.deadZone);
        EXPECT_NEAR(expected, point.first, 0.1 * std::fabs(expected) + 3.0) << "at " << pwm << " %";
        ++compared;
    }
    EXPECT_GE(compared, 12);
    // Gains in the searched range, and the valve off at the end.
    EXPECT_GE(r.raisePGain, 0.5 - 1e-9);
    EXPECT_LE(r.raisePGain, 3.0 + 1e-9);
    EXPECT_GE(r.lowerPGain, 0.5 - 1e-9);
    EXPECT_LE(r.lowerPGain, 3.0 + 1e-9);
    EXPECT_GT(r.minRiseTime[0], 0.0);
    EXPECT_GT(r.minRiseTime[1], 0.0);
    EXPECT_EQ(0.0, LastCommand());
    EXPECT_NE(std::string::npos, log.find("GD Cal Find P Gains: Raise = "));
    // Seven responses at 3.0 first, then the search from 0.5, lower first.
    std::vector<std::string> responses;
    for (std::size_t at = log.find("GD Cal Find P Gain: "); at != std::string::npos;
         at = log.find("GD Cal Find P Gain: ", at + 1))
        responses.push_back(log.substr(at + 20, log.find(':', at + 20) - at - 20));
    ASSERT_GE(responses.size(), 9u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NE(std::string::npos, responses[i].find("pgain = 3")) << responses[i];
    EXPECT_EQ("dir = Lower, pgain = 0.5", responses[7]);
    EXPECT_EQ("dir = Raise, pgain = 0.5", responses[8]);
    EXPECT_NE(std::string::npos, log.find("GD Cal Auto Tune : dir = Lower, Min Tr = "));
    EXPECT_NE(std::string::npos, log.find("GD Cal Auto Tune : dir = Raise, Min Tr = "));
    EXPECT_EQ(std::string::npos, log.find("nan"));
}

TEST_F(GDCalibrationTest, TheControlCycleAndTheCalibrationEachTakeEverySample)
{
    std::uint64_t control = gps.Sequence();
    std::uint64_t calibration = gps.Sequence();
    for (int i = 0; i < 3; ++i) {
        gps.AddSample(Fix(0.0, time += 0.2, 2));
        EXPECT_TRUE(gps.TakeSample(control));
        EXPECT_FALSE(gps.TakeSample(control));
        EXPECT_TRUE(gps.TakeSample(calibration));
        EXPECT_FALSE(gps.TakeSample(calibration));
    }
    // Two samples between looks count as one new look for each.
    gps.AddSample(Fix(0.0, time += 0.2, 2));
    gps.AddSample(Fix(0.0, time += 0.2, 2));
    EXPECT_TRUE(gps.TakeSample(calibration));
    EXPECT_TRUE(gps.TakeSample(control));
}

TEST_F(GDCalibrationTest, TheBladesVelocitiesAreTakenOverTheRealTimeBetweenSamples)
{
    // A blade rising 30 mm/s on a machine driving east at 2 m/s, seen by a
    // 1 Hz, a 2 Hz and a 5 Hz receiver.
    constexpr double kRise = 0.03;
    constexpr double kSpeed = 2.0;
    auto at = [](double east, double up, double time) {
        SGPSData fix;
        fix.m_Position = CPosition(FPL_ltp_enu_to_lla({east, 0.0, up}), true);
        fix.m_Time = time;
        fix.m_GPSQuality = 2;
        return fix;
    };
    for (double period : {1.0, 0.5, 0.2}) {
        SCOPED_TRACE(testing::Message() << period << " s between samples");
        CGDGpsState state;
        double t = 100.0;
        for (int i = 0; i <= CGDGpsState::kFilterLength; ++i, t += period)
            state.AddSample(at(kSpeed * (t - 100.0), kRise * (t - 100.0), t));
        EXPECT_NEAR(period, state.GetDt(), 1e-9);
        // Within 0.1 mm/s: the height is the altitude above the ellipsoid,
        // which bends away from the plane as the machine drives on.
        EXPECT_NEAR(kRise, state.GetVerticalVelocity(), 1e-4);
        // The filter holds only this speed by now.
        EXPECT_NEAR(kRise, state.GetAveragedVerticalVelocity(), 1e-4);
        EXPECT_TRUE(state.IsBladeMoving());
        EXPECT_NEAR(kSpeed, state.GetHorizontalSpeed(), 1e-3);
        EXPECT_TRUE(state.IsMoving());
    }

    // Further apart than the longest interval, a time that goes back, or
    // a first sample: no velocities, and the filter starts again from 0.
    struct SIntervalCase {
        const char* what;
        double jump;
        bool forget; // ForgetPrevious before the sample
        bool measured;
    };
    const SIntervalCase cases[] = {
        {"the longest interval", CGDGpsState::kLongestInterval, false, true},
        {"a little longer", CGDGpsState::kLongestInterval + 0.1, false, false},
        {"a time that went back", -1.0, false, false},
        {"the same time again", 0.0, false, false},
        {"the first sample after a new start", 0.2, true, false},
    };
    for (const SIntervalCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGDGpsState state;
        double t = 100.0;
        for (int i = 0; i < 5; ++i, t += 0.2)
            state.AddSample(at(kSpeed * (t - 100.0), kRise * (t - 100.0), t));
        ASSERT_TRUE(state.IsBladeMoving());
        if (c.forget)
            state.ForgetPrevious();
        t += c.jump - 0.2;
        state.AddSample(at(kSpeed * (t - 100.0), kRise * (t - 100.0), t));
        if (c.measured) {
            EXPECT_NEAR(kRise, state.GetVerticalVelocity(), 1e-4);
            EXPECT_NEAR(kSpeed, state.GetHorizontalSpeed(), 1e-3);
            EXPECT_TRUE(state.IsBladeMoving());
        } else {
            EXPECT_EQ(0.0, state.GetVerticalVelocity());
            EXPECT_EQ(0.0, state.GetAveragedVerticalVelocity());
            EXPECT_EQ(0.0, state.GetHorizontalSpeed());
            EXPECT_FALSE(state.IsBladeMoving());
        }
    }
}

// The custom PT / PWM module (type 3): the operator lowers the blade.
class CPwmValve : public CValveModule
{
public:
    CPwmValve() : CValveModule(nullptr) {}
    int getType() override { return 3; }
};

TEST_F(GDCalibrationTest, WithThePwmModuleTheLowerEndIsMeasuredWithoutDriving)
{
    CPwmValve pwm;
    CGDCalibration custom(&gps, &pwm, 0, "");
    plant.height = plant.low + 0.1;
    custom.reset();
    custom.initialize();
    for (int i = 0; i < 25; ++i) {
        time += dt;
        gps.AddSample(Fix(plant.Measured(), time, 2));
        custom.update();
        EXPECT_GE(pwm.getLastCommand(0, false), 0.0) << i;
        plant.Move(pwm.getLastCommand(0, false), dt);
    }
    // Measured where it stood; the upper end is driven to.
    EXPECT_EQ("Find Limits - Raise - Move 5s", custom.getName());
    for (int i = 0; i < 100 && custom.getName().rfind("Find Limits", 0) == 0; ++i) {
        time += dt;
        gps.AddSample(Fix(plant.Measured(), time, 2));
        custom.update();
        plant.Move(pwm.getLastCommand(0, false), dt);
    }
    EXPECT_NEAR(kOrigin + plant.low + 0.1, custom.results().limits.low, 0.003);
    EXPECT_NEAR(plant.high, plant.height, 1e-9);
}

// The valve-table phase alone, between limits 0.4 m apart, the blade at
// the start point of the raising points.
class ValveTablePhase : public CalibrationPlant
{
protected:
    void SetUp() override
    {
        CalibrationPlant::SetUp();
        results.limits.low = kOrigin + plant.low;
        results.limits.high = kOrigin + plant.low + 0.4;
        plant.height = plant.low + 0.04;
        table.setController(&gps);
        table.setValve(&valve, 0);
        table.setResults(&results);
    }
    std::vector<double> Outputs(int direction)
    {
        std::vector<double> outputs;
        for (int level = direction == BLADE_RAISE ? 1 : 0; level < CGDValveTable::kLevels; ++level)
            outputs.push_back(std::round(table.point(direction, level).output() * 10.0) / 10.0);
        return outputs;
    }
    SGDCalibrationResults results;
    CGDValveTable table{"Valve Table"};
};

TEST_F(ValveTablePhase, DeadZoneRuleShiftsTheHigherOutputsByTheLastOutputThatDidNotMove)
{
    struct SCase {
        const char* what;
        double deadZone;
        double gain;
        int repeats;
        std::vector<double> raise; // levels 1 to 11 at the end
    };
    const SCase cases[] = {
        {"moves at 0.8 %", 0.2, 0.005, 0, {0.4, 0.8, 1.6, 2.8, 4.4, 7.6, 12.8, 21.6, 36, 60, 100}},
        {"first moves at 1.6 %", 1.0, 0.005, 1, {0.8, 1.2, 2.4, 3.6, 5.2, 8.4, 13.6, 22.4, 36.8, 60.8, 100}},
    };
    for (const SCase& c : cases) {
        plant.deadZone = c.deadZone;
        plant.gain = c.gain;
        plant.height = plant.low + 0.04;
        ticks = 0;
        ASSERT_TRUE(Run(table, 20000)) << c.what;
        EXPECT_TRUE(table.isComplete()) << c.what << ": " << table.getFailureMessage();
        EXPECT_EQ(c.raise, Outputs(BLADE_RAISE)) << c.what;
        // Both directions saw the same valve: the lowering side likewise.
        std::vector<double> lower = Outputs(BLADE_LOWER);
        lower.erase(lower.begin());
        EXPECT_EQ(c.raise, lower) << c.what;
        EXPECT_EQ(c.repeats * 2, table.repeats()) << c.what;
        for (int direction : {BLADE_LOWER, BLADE_RAISE})
            for (int level = 0; level < CGDValveTable::kLevels; ++level) {
                const double out = table.point(direction, level).output();
                EXPECT_NEAR(0.0, std::remainder(out, 0.4), 1e-9) << c.what;
                EXPECT_LE(out, 100.0) << c.what;
            }
        EXPECT_EQ(c.repeats ? "Raise 1.2 %" : "Raise 0.8 %", table.point(BLADE_RAISE, 2).ownName()) << c.what;
        EXPECT_EQ("Lower -0 %", table.point(BLADE_LOWER, 0).ownName()) << c.what;
        EXPECT_TRUE(results.valveTable.IsValid()) << c.what;
        EXPECT_EQ(0.0, LastCommand()) << c.what;
    }
}

TEST_F(ValveTablePhase, TheTableHoldsTheBladesSpeedAtOneTwoAndFiveHz)
{
    // The blade's speed at each output is the plant's curve: the table
    // holds it (within 10 % and 3 mm/s) whatever the receiver's rate.
    for (double period : {1.0, 0.5, 0.2}) {
        SCOPED_TRACE(testing::Message() << period << " s between samples");
        dt = period;
        plant = SBladePlant();
        plant.height = plant.low + 0.04;
        results.valveTable.Clear();
        ASSERT_TRUE(Run(table, 20000));
        ASSERT_TRUE(table.isComplete()) << table.getFailureMessage();
        ASSERT_TRUE(results.valveTable.IsValid());
        int compared = 0;
        for (const auto& point : results.valveTable.Points()) {
            const double pwm = point.second;
            if (std::fabs(pwm) < plant.deadZone + 1.0)
                continue;
            const double expected = 1000.0 * plant.gain * (pwm > 0 ? pwm - plant.deadZone : pwm + plant.deadZone);
            EXPECT_NEAR(expected, point.first, 0.1 * std::fabs(expected) + 3.0) << "at " << pwm << " %";
            ++compared;
        }
        EXPECT_GE(compared, 12);
        EXPECT_EQ(0.0, LastCommand());
    }
}

TEST_F(ValveTablePhase, AValveThatNeverMovesDoublesUpTo51AndShiftsBy25)
{
    plant.deadZone = 1000.0;
    plant.noise = 0.0;
    ASSERT_TRUE(Run(table, 40000));
    const std::string log = root.logText();
    // 0.8, 1.6 ... 51.2: the last one is judged moved although it did not.
    EXPECT_NE(std::string::npos, log.find("pwm: 51.2, Min = 0, Max = 0, Mean = 0, Std = 0 <= Dead Zone exceeded"));
    EXPECT_EQ(6, table.repeats());
    // Level 1 holds the last output that did not move, level 2 that plus
    // 0.4; the higher levels moved up by it, at most to 100 %.
    EXPECT_NEAR(25.6, table.point(BLADE_RAISE, 1).output(), 1e-9);
    EXPECT_NEAR(26.0, table.point(BLADE_RAISE, 2).output(), 1e-9);
    EXPECT_NEAR(2.8 + 25.6, table.point(BLADE_RAISE, 4).output(), 1e-9);
    EXPECT_NEAR(60.0 + 25.6, table.point(BLADE_RAISE, 10).output(), 1e-9);
    EXPECT_NEAR(100.0, table.point(BLADE_RAISE, 11).output(), 1e-9);
    // The lowering points cannot reach their start above the blade.
    EXPECT_EQ("Lower -0.4 % - Reposition - Move - Timeout", table.getFailureMessage());
    EXPECT_EQ(0.0, LastCommand());
}

TEST_F(ValveTablePhase, AValveTooFastToMeasureGivesBadTableAndAnEmptyTable)
{
    // At every output past the dead zone the blade passes the end of the
    // measurement before the first sample: those points have no samples.
    plant.gain = 1.0;
    plant.deadZone = 0.2;
    plant.noise = 0.0;
    plant.high = plant.low + 0.4;
    ASSERT_TRUE(Run(table, 20000));
    EXPECT_TRUE(table.isFailed());
    EXPECT_EQ("Bad Table", table.getFailureMessage());
    EXPECT_TRUE(results.valveTable.Points().empty());
    EXPECT_FALSE(results.valveTable.IsValid());
    EXPECT_NE(std::string::npos, root.logText().find("has no samples: left out"));
    EXPECT_EQ(std::string::npos, root.logText().find("nan, "));
}

TEST_F(GDCalibrationTest, WithoutAnRtkFixTheFirstTickFailsAndTheValveStops)
{
    valve.setValveOutput(40.0, 0, true);
    cal->reset();
    cal->initialize();
    Sample(*cal, 4);
    EXPECT_TRUE(cal->isFailed());
    EXPECT_EQ("Find Limits - Lower - Move 5s - No RTK GPS", cal->getFailureMessage());
    EXPECT_EQ(0.0, LastCommand());
    EXPECT_FALSE(cal->results().succeeded);
    EXPECT_NE(std::string::npos, root.logText().find("Find Limits - Lower - Move 5s - No RTK GPS"));
}

TEST_F(GDCalibrationTest, AMoveThatDoesNotReachItsPointTimesOutIn20s)
{
    cal->reset();
    cal->initialize();
    ASSERT_TRUE(RunUntilPath(*cal, "Sensor Test", 2000));
    // The blade sank to the lower stop and is stuck there.
    plant.height = plant.low;
    plant.gain = 0.0;
    const int before = ticks;
    ASSERT_TRUE(Run(*cal, 2000, false));
    EXPECT_EQ("Sensor Test - Move Up - Move - Timeout", cal->getFailureMessage());
    EXPECT_NEAR(20.0, (ticks - before) * dt, 0.5);
    EXPECT_EQ(0.0, LastCommand());
}

TEST_F(GDCalibrationTest, AGainSearchThatNeverConvergesEndsAtMaximumGain)
{
    cal->reset();
    cal->initialize();
    ASSERT_TRUE(RunUntilPath(*cal, "AutoTune - Lower 0.5 Gain", kFortyMinutes));
    // A fastest rise time no response can come near.
    cal->results().minRiseTime[0] = 0.01;
    cal->results().minRiseTime[1] = 0.01;
    ASSERT_TRUE(Run(*cal, kFortyMinutes, false));
    // The unnamed gain search leaves an empty segment.
    EXPECT_EQ("AutoTune -  - Maximum Gain Exceeded", cal->getFailureMessage());
    EXPECT_NE(std::string::npos, root.logText().find("dir = Raise, pgain = 3: "));
    EXPECT_FALSE(cal->results().succeeded);
    EXPECT_EQ(0.0, LastCommand());
}

TEST_F(GDCalibrationTest, PlantVariantsEndInAResultOrInAFailureText)
{
    struct SVariant {
        const char* what;
        double gain;
        double deadZone;
        double noise;
        double lag;
        bool sticksAtTop;
        const char* failure; // empty: complete
    };
    const SVariant variants[] = {
        {"slow valve", 0.0008, 3.0, 0.002, 0.6, false, ""},
        {"large dead zone", 0.002, 30.0, 0.002, 0.2, false, ""},
        {"noisy receiver", 0.002, 3.0, 0.012, 0.2, false, ""},
        {"sticks at the top", 0.002, 3.0, 0.002, 0.2, true, "Valve Table - Raise 0.4 % - Reposition - Move - Timeout"},
    };
    for (const SVariant& v : variants) {
        plant = SBladePlant();
        plant.gain = v.gain;
        plant.deadZone = v.deadZone;
        plant.noise = v.noise;
        plant.lag = v.lag;
        plant.sticksAtTop = v.sticksAtTop;
        ticks = 0;
        valve.setValveOutput(0.0, 0, false);
        ASSERT_TRUE(Run(*cal, kFortyMinutes + 4000)) << v.what << " still at " << cal->getName();
        EXPECT_EQ(0.0, LastCommand()) << v.what;
        if (*v.failure == '\0') {
            EXPECT_TRUE(cal->isComplete()) << v.what << ": " << cal->getFailureMessage();
            EXPECT_TRUE(cal->results().valveTable.IsValid()) << v.what;
            EXPECT_TRUE(cal->results().succeeded) << v.what;
            EXPECT_LE(ticks * dt, 40 * 60.0) << v.what;
        } else {
            EXPECT_EQ(v.failure, cal->getFailureMessage()) << v.what;
            EXPECT_FALSE(cal->results().succeeded) << v.what;
        }
    }
}

TEST_F(GDCalibrationTest, DurationsHoldAtAnySampleRate)
{
    // The simulated time until the valve table starts, at 5, 10 and 20 Hz.
    std::vector<double> seconds;
    for (double period : {0.2, 0.1, 0.05}) {
        plant = SBladePlant();
        plant.lag = 0.2;
        dt = period;
        ticks = 0;
        cal->reset();
        cal->initialize();
        ASSERT_TRUE(RunUntilPath(*cal, "Valve Table", 20000)) << period;
        seconds.push_back(ticks * dt);
    }
    // (The blade-moving test averages a fixed number of samples, so its
    // span, and with it the stop detection, shrinks with the rate.)
    EXPECT_NEAR(seconds[0], seconds[1], 3.0);
    EXPECT_NEAR(seconds[0], seconds[2], 3.0);
    EXPECT_GT(seconds[0], 25.0);
}

TEST_F(GDCalibrationTest, TimedStepsAndTimeOutsCountTheRealTimeBetweenSamples)
{
    // 5 Hz, 2 Hz and a 1 Hz receiver: "Move 5s" lasts 5 s and a move
    // that cannot reach its point gives up after 20 s, whatever the rate.
    for (double period : {0.2, 0.5, 1.0}) {
        SCOPED_TRACE(testing::Message() << period << " s between samples");
        dt = period;
        CGDMoveForTimeStep move;
        move.setController(&gps);
        move.setValve(&valve, 0);
        ticks = 0;
        ASSERT_TRUE(Run(move, 1000));
        EXPECT_TRUE(move.isComplete());
        // Each tick counts the time since the sample before it.
        EXPECT_NEAR(ticks * dt, 5.0, 0.01);

        SGDCalibrationResults results;
        results.limits.low = kOrigin + plant.low;
        results.limits.high = kOrigin + plant.high;
        CGDMoveToStep stuck(0.25);
        stuck.setController(&gps);
        stuck.setValve(&valve, 0);
        stuck.setResults(&results);
        stuck.setDirection(BLADE_RAISE);
        plant = SBladePlant();
        plant.height = plant.high;
        plant.gain = 0.0; // the blade does not move
        ticks = 0;
        ASSERT_TRUE(Run(stuck, 1000));
        EXPECT_EQ("Timeout", stuck.getFailureMessage());
        EXPECT_NEAR(ticks * dt, 20.0, 0.01);
        EXPECT_EQ(0.0, LastCommand()) << "a failed step leaves no valve driving";
    }
}

TEST_F(GDCalibrationTest, AGapBetweenSamplesFailsTheWorkingStepAndStopsTheValve)
{
    struct SGapCase {
        const char* what;
        double jump;     // seconds from the last sample to the next
        bool fails;
    };
    const SGapCase cases[] = {
        {"four samples missed at 5 Hz", 1.0, false},
        {"the longest interval that is no gap", CGDCalibrationBase::kGapSeconds, false},
        {"three seconds without a sample", 3.0, true},
        {"a time that went back", -5.0, true},
    };
    for (const SGapCase& c : cases) {
        SCOPED_TRACE(c.what);
        plant = SBladePlant();
        cal->reset();
        cal->initialize();
        for (int i = 0; i < 5; ++i)
            Sample(*cal);
        ASSERT_EQ("Find Limits - Lower - Move 5s", cal->getName());
        ASSERT_NE(0.0, LastCommand()) << "the blade is being driven";
        time += c.jump - dt;
        Sample(*cal);
        if (!c.fails) {
            EXPECT_TRUE(cal->isRunning()) << cal->getFailureMessage();
            continue;
        }
        EXPECT_TRUE(cal->isFailed());
        EXPECT_EQ("Find Limits - Lower - Move 5s - GPS Gap", cal->getFailureMessage());
        EXPECT_EQ(0.0, LastCommand());
        EXPECT_FALSE(cal->results().succeeded);
    }
    EXPECT_NE(std::string::npos, root.logText().find("Find Limits - Lower - Move 5s - GPS Gap"));
}

} // namespace
