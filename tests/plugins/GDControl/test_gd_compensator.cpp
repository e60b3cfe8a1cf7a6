// The blade compensator chain: dead band, PID, the valve table with its
// lookups, stored form and monotonic rebuild.

#include "plugins/GDControl/GDCompensator.h"

#include "utilities/Configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The two-digit slot number makes the names match the stored form: slot 5 of "ValveTableVel" is
// "ValveTableVel05".
std::string Key(const char* prefix, int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d", prefix, i);
    return text;
}

TEST(ValveTable, DefaultTableLookups)
{
    // The table's keys are a thousand times the velocity handed to Lookup. A lookup of 0.005
    // therefore falls at key 5, between the points 0.01 -> 0 and 20 -> 20, and gives 20 * (5 -
    // 0.01) / (20 - 0.01), about 4.99. Velocities beyond the ends hold the end output, so 0.2
    // gives 100.
    CValveTable table;
    table.SetDefault();
    ASSERT_TRUE(table.IsValid());
    const struct {
        double velocity;
        double percent;
    } cases[] = {{0.05, 50.0}, {-0.03, -30.0}, {0.2, 100.0}, {-0.5, -100.0},
                 {0.005, 20.0 * 4.99 / 19.99}, {0.0, 20.0 * 20.0 / 20.01 - 20.0}, {0.1, 100.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.percent, table.Lookup(c.velocity), 1e-9) << c.velocity;
    EXPECT_NEAR(4.9925, table.Lookup(0.005), 1e-4);
    // Zero velocity does not give exactly zero: the zero-output point sits at key 0.01, so key 0
    // is interpolated from -20 -> -20 and comes out slightly negative.
    EXPECT_NEAR(-0.0100, table.Lookup(0.0), 1e-4);
    EXPECT_EQ(0.0, table.Lookup(NAN));
}

TEST(ValveTable, ANotValidTableGivesNothing)
{
    CValveTable table;
    // Nine points are one short of a valid table, so the lookup at key 4 gives 0 although a point
    // with that very key is there.
    for (int i = 0; i < 9; ++i)
        table.Insert(i, i);
    EXPECT_FALSE(table.IsValid());
    EXPECT_EQ(0.0, table.Lookup(0.004));
    CValveCompensator stage;
    stage.SetTable(table);
    EXPECT_EQ(0.0, stage.Compute(0.004));
    // The tenth point makes this table valid; the stage above keeps its own result from the nine.
    table.Insert(9, 9);
    EXPECT_TRUE(table.IsValid());
    // An existing key keeps its point.
    table.Insert(9, 100);
    EXPECT_EQ(9.0, table.Points().at(9.0));
    EXPECT_EQ(10u, table.Points().size());
}

TEST(ValveTable, SaveAndLoadSkipZeroSlots)
{
    ConfigItem node("Gradeon");
    CValveTable table;
    table.SetDefault();
    table.Save(&node);
    // Slot 5 is the middle of the default table's eleven points, the one with zero output. The
    // fallback of -1 tells a slot stored as zero from one that was not written, which matters for
    // the unused slot 22.
    EXPECT_FLOAT_EQ(0.01f, static_cast<float>(node.getDouble(Key("ValveTableVel", 5), -1.0)));
    EXPECT_DOUBLE_EQ(0.0, node.getDouble(Key("ValveTablePwm", 5), -1.0));
    EXPECT_DOUBLE_EQ(0.0, node.getDouble(Key("ValveTableVel", 22), -1.0));
    CValveTable loaded;
    loaded.Load(&node);
    EXPECT_EQ(10u, loaded.Points().size()); // the zero-output point is skipped
    EXPECT_TRUE(loaded.IsValid());
    // Nine usable slots make no table.
    node.setDouble(Key("ValveTablePwm", 0), 0.0);
    CValveTable short9;
    short9.Load(&node);
    EXPECT_EQ(9u, short9.Points().size());
    EXPECT_FALSE(short9.IsValid());
    // More than 23 points: the first 23 are stored.
    CValveTable big;
    // Counting from 1 keeps every velocity and output away from zero. Slot 22 then holds the 23rd
    // point, 23 -> 46, and points 24 and 25 are dropped.
    for (int i = 1; i <= 25; ++i)
        big.Insert(i, i * 2.0);
    big.Save(&node);
    EXPECT_DOUBLE_EQ(23.0, node.getDouble(Key("ValveTableVel", 22), -1.0));
    EXPECT_DOUBLE_EQ(46.0, node.getDouble(Key("ValveTablePwm", 22), -1.0));
}

TEST(ValveTable, MakeMonotonicTurnsAMeasuredTableRound)
{
    CValveTable measured;
    // The velocities at outputs 0 and 5 are out of order, 5 and then 3, which is what the rebuild
    // has to straighten.
    const double outputs[] = {-10, -5, 0, 5, 10, 15, 20, 25, 30, 35};
    const double velocities[] = {-50, -20, 5, 3, 40, 50, 60, 70, 80, 90};
    for (int i = 0; i < 10; ++i)
        measured.AddPoint(outputs[i], velocities[i] / 1000.0);
    ASSERT_TRUE(measured.MakeMonotonic());
    EXPECT_TRUE(measured.IsValid());
    // After the rebuild the output 0 lies just under the velocity of output 5: the lookup gives 0
    // at 0.002999 and 5 at 0.003.
    EXPECT_NEAR(0.0, measured.Lookup(0.002999), 1e-6);
    EXPECT_NEAR(5.0, measured.Lookup(0.003), 1e-9);
    double last = -1e9;
    for (const auto& point : measured.Points()) {
        EXPECT_GT(point.second, last);
        last = point.second;
    }
    CValveTable nine;
    for (int i = 0; i < 9; ++i)
        nine.AddPoint(outputs[i], velocities[i] / 1000.0);
    // The rebuild refuses nine points as well and leaves the table not valid.
    EXPECT_FALSE(nine.MakeMonotonic());
    EXPECT_FALSE(nine.IsValid());
}

TEST(PIDCompensator, StepsWithItsGainsAndHeldIntegral)
{
    // The sample period of 0.2 scales both the integral and the derivative. Init takes the
    // proportional, derivative and integral gains in that order, then the integral's limit.
    CPIDCompensator pid(0.2);
    pid.Init(2.0, 0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(0.2, pid.Compute(0.1));
    EXPECT_EQ(0.0, pid.GetIntegral());
    pid.Init(0.0, 0.0, 1.0, 0.05);
    EXPECT_NEAR(0.04, pid.Compute(0.2), 1e-12);  // integral 0.04
    // Unheld, the second step would bring the integral to 0.08.
    EXPECT_NEAR(0.05, pid.Compute(0.2), 1e-12);  // held at the limit
    pid.Init(0.0, 1.0, 0.0, 0.0);
    // Init also forgets the previous input: had the 0.2 from above been kept, this step would give
    // (0.3 - 0.2) / 0.2 = 0.5.
    EXPECT_DOUBLE_EQ(0.0, pid.Compute(0.3)); // no previous input yet
    EXPECT_NEAR(0.5, pid.Compute(0.4), 1e-12); // (0.4 - 0.3) / 0.2
}

TEST(GDCompensator, DeadBandDirectionAndValveStage)
{
    // The sign of the error picks the gain set, and the product is the velocity looked up in the
    // default table: -0.03 * 2 = -0.06, which gives -60. Different gains for the two directions
    // show which set was used.
    CGDCompensator compensator(0.2);
    compensator.Raise().Init(1.0, 0.0, 0.0, 0.0);
    compensator.Lower().Init(2.0, 0.0, 0.0, 0.0);
    compensator.Valve().Table().SetDefault();
    compensator.DeadBand().SetWidth(0.02);
    EXPECT_NEAR(30.0, compensator.Compute(0.03), 1e-9);   // raise: Kp 1
    EXPECT_NEAR(-60.0, compensator.Compute(-0.03), 1e-9); // lower: Kp 2
    EXPECT_EQ(0.0, compensator.Compute(0.019));           // inside the band
    EXPECT_NEAR(20.0, compensator.Compute(0.02), 1e-9);   // the width passes
    EXPECT_EQ(0.0, compensator.Compute(NAN));
    // Inside the band both controllers still step.
    compensator.Raise().Init(0.0, 1.0, 0.0, 0.0);
    compensator.DeadBand().SetWidth(0.0);
    compensator.Compute(0.0);
    // A zero error must give a zero output here, though the default table alone gives about -0.01
    // at zero velocity.
    EXPECT_NEAR(0.0, compensator.Compute(0.0), 1e-12);
    EXPECT_EQ(-1.0, DirectionSign(BLADE_LOWER));
    EXPECT_EQ(1.0, DirectionSign(BLADE_RAISE));
}

} // namespace
