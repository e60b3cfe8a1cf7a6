// The levelling calibration run by the controller against the blade plant
// through a valve persona on the CAN hub: stepped once per sample beside
// the control cycle, stopped, failed, saved, and the tuned gains used by
// the closed loop.

#include "LevellingBench.h"

#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDCalibration.h"

#include <algorithm>
#include <cmath>

namespace {

class GDCalibrationControllerTest : public LevellingPlantBench
{
protected:
    // One sample: the fix, a control cycle (which must leave the sample
    // to the calibration too), the calibration's tick, its frame out.
    bool CalibrationSample(int quality = 2)
    {
        time += 0.2;
        controller->NewPosition(Fix(0.0, 0.0, plant.Measured(), time, quality));
        Step(10);
        const bool running = controller->StepCalibration();
        Step(10);
        Platform::CanClock::Advance(180);
        MovePlant(0.2);
        return running;
    }
    // One sample of automatic control on the move: the fix and a sample
    // period of control cycles. Returns the height measured.
    double ControlSample()
    {
        time += 0.2;
        east += 2.0 * 0.2;
        const double measured = plant.Measured();
        controller->NewPosition(Fix(east, 0.0, measured, time));
        for (int t = 0; t < kSampleMs; t += 10)
            Step();
        MovePlant(0.2);
        return measured;
    }

    double east = 0.0;
};

TEST_F(GDCalibrationControllerTest, TheCalibrationTunesTheGainsTheControllerThenMeets)
{
    plant.lag = 0.2;
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(controller->CreateCalibration());
    EXPECT_EQ("Set throttle to 100 % and press Start", controller->GetCalibrationStatus());
    controller->StartCalibration();
    int samples = 0;
    while (CalibrationSample() && samples < 40 * 60 * 5)
        ++samples;
    const CGDCalibration* cal = controller->GetCalibration();
    ASSERT_TRUE(cal->isComplete()) << controller->GetCalibrationStatus().toStdString();
    EXPECT_EQ("Finished", controller->GetCalibrationStatus());
    EXPECT_EQ(100, controller->GetCalibrationProgress());
    // A copy: the results go with the calibration, deleted before the
    // closed-loop run below.
    const SGDCalibrationResults r = cal->results();
    ASSERT_TRUE(controller->SaveCalibration(node.get()));
    EXPECT_NEAR(r.raisePGain, node->getDouble("PGainRaise", 0.0), 1e-6);
    EXPECT_NEAR(r.lowerPGain, node->getDouble("PGainLower", 0.0), 1e-6);
    EXPECT_NE(0.0, node->getDouble("ValveTableVel00", 0.0));
    // The valve was left stopped.
    CValvePersona::Command last{};
    ASSERT_TRUE(module->LastCommand(0, last));
    EXPECT_EQ(0, last.magnitude);
    EXPECT_EQ(0, last.code);

    // The closed loop with the saved gains: steps over the tuning band,
    // raising and then lowering.
    controller->Configure(node.get());
    controller->DeleteCalibration();
    const double low = r.limits.low - 40.0; // local up of the lowest point of the travel
    auto plane = std::make_shared<CPlaneSurface>(true);
    const double travel = r.limits.high - r.limits.low;
    for (int direction : {BLADE_RAISE, BLADE_LOWER}) {
        const double start = low + travel * (direction == BLADE_RAISE ? 0.25 : 0.75);
        const double target = low + travel * (direction == BLADE_RAISE ? 0.75 : 0.25);
        controller->SetEngaged(false, false);
        plant.height = start;
        plant.speed = 0.0;
        plane->SetPlane(0.0, 0.0, target);
        controller->SetDesignSurface(plane);
        ControlSample();
        controller->SetEngaged(true, false);
        // Judged as the tuning judged its responses: on the measured
        // heights, the first sample counted as one period.
        const double s = direction == BLADE_RAISE ? 1.0 : -1.0;
        double rise = 100.0;
        double extreme = -1.0;
        double previous = 0.0;
        for (int i = 1; i <= 100; ++i) {
            const double e = (ControlSample() - target) * s;
            if (e > 0.0 && rise > i * 0.2)
                rise = (i - 1 + (-previous) / (e - previous)) * 0.2;
            extreme = std::max(extreme, e);
            previous = e;
        }
        const double tuned = r.minRiseTime[direction == BLADE_RAISE ? 1 : 0];
        EXPECT_LT(rise, tuned * 1.05 + 0.4) << "direction " << direction;
        EXPECT_LT(extreme, 0.03 + 0.004) << "direction " << direction;
        EXPECT_NEAR(target, plant.height, 0.02) << "direction " << direction;
    }
}

TEST_F(GDCalibrationControllerTest, StoppingTheCalibrationStopsTheValve)
{
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(controller->CreateCalibration());
    controller->StartCalibration();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(CalibrationSample());
    EXPECT_EQ("Find Limits - Lower - Move 5s", controller->GetCalibrationStatus());
    CValvePersona::Command c{};
    ASSERT_TRUE(module->LastCommand(0, c));
    EXPECT_EQ(200, c.magnitude); // 80 % down
    EXPECT_EQ(1, c.code);
    controller->StopCalibration();
    Step(10);
    ASSERT_TRUE(module->LastCommand(0, c));
    EXPECT_EQ(0, c.magnitude);
    EXPECT_EQ(0, c.code);
    EXPECT_FALSE(controller->IsCalibrating());
    EXPECT_EQ("Set throttle to 100 % and press Start", controller->GetCalibrationStatus());
    // Ticks after the stop move nothing.
    const std::size_t sent = module->Commands().size();
    CalibrationSample();
    EXPECT_EQ(sent, module->Commands().size());
}

TEST_F(GDCalibrationControllerTest, APauseOfTheSamplesRepeatsTheDrivingCommandOnce)
{
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(controller->CreateCalibration());
    controller->StartCalibration();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CalibrationSample());
    const std::size_t sent = module->Commands().size();
    // The form's timer goes on; no sample comes.
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(controller->StepCalibration());
        Step(10);
    }
    const std::vector<CValvePersona::Command> all = module->Commands();
    ASSERT_EQ(sent + 1, all.size());
    EXPECT_EQ(200, all.back().magnitude);
    EXPECT_EQ(1, all.back().code);
    EXPECT_EQ("Find Limits - Lower - Move 5s", controller->GetCalibrationStatus());
}

TEST_F(GDCalibrationControllerTest, AReceiverThatGoesQuietEndsTheCalibrationAndStopsTheValve)
{
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(controller->CreateCalibration());
    controller->StartCalibration();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CalibrationSample());
    // The form's timer goes on, no sample comes: up to the gap time the
    // calibration waits with the valve driving...
    const int gapMs = static_cast<int>(CGDCalibrationBase::kGapSeconds * 1000.0);
    int waitedMs = 180; // the last sample's period went by already
    for (; waitedMs + 10 <= gapMs; waitedMs += 10) {
        ASSERT_TRUE(controller->StepCalibration()) << waitedMs;
        Step(10);
    }
    CValvePersona::Command c{};
    ASSERT_TRUE(module->LastCommand(0, c));
    EXPECT_NE(0, c.magnitude);
    // ...then it ends: the blade is not driven on unseen.
    bool running = true;
    for (int i = 0; i < 5 && running; ++i) {
        running = controller->StepCalibration();
        Step(10);
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(controller->IsCalibrating());
    EXPECT_EQ("Error: Find Limits - Lower - Move 5s - GPS Gap", controller->GetCalibrationStatus());
    ASSERT_TRUE(module->LastCommand(0, c));
    EXPECT_EQ(0, c.magnitude);
    EXPECT_EQ(0, c.code);
    EXPECT_FALSE(controller->SaveCalibration(node.get()));

    // A new start does not count the silence before it as a gap.
    controller->StartCalibration();
    Platform::CanClock::Advance(5000);
    EXPECT_TRUE(CalibrationSample());
    EXPECT_TRUE(CalibrationSample());
    EXPECT_EQ("Find Limits - Lower - Move 5s", controller->GetCalibrationStatus());
}

TEST_F(GDCalibrationControllerTest, WithoutRtkTheCalibrationFailsAtOnceAndStopsTheValve)
{
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(controller->CreateCalibration());
    const double gain = node->getDouble("PGainRaise", 0.0);
    controller->StartCalibration();
    ASSERT_TRUE(CalibrationSample());
    EXPECT_FALSE(CalibrationSample(1));
    EXPECT_EQ("Error: Find Limits - Lower - Move 5s - No RTK GPS", controller->GetCalibrationStatus());
    CValvePersona::Command c{};
    ASSERT_TRUE(module->LastCommand(0, c));
    EXPECT_EQ(0, c.magnitude);
    EXPECT_EQ(0, c.code);
    EXPECT_FALSE(controller->SaveCalibration(node.get()));
    EXPECT_EQ(gain, node->getDouble("PGainRaise", 0.0));
}

} // namespace
