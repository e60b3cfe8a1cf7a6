// Product-control modules, sensors and switches, the speed sources, the
// ground-speed, population and calibration records, and the configuration
// check.
#include "KeltoTree.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "core/Bus/MessagingProtocol.h"
#include "plugins/PDControl/SpeedSources.h"
#include "utilities/Unit.h"

#include <QMutex>
#include <gtest/gtest.h>

#include <deque>

namespace {

// Fixture with one current working set of model 0. The base KeltoTree is constructed first, so its
// helper can already be called in the initialiser, and m_set stays a plain pointer to a node of
// that tree.
class Sensors : public KeltoTree
{
protected:
    Sensors() : m_set(addCurrentWorkingSet(12, 0)) {}
    // Passing true creates the branch when it is absent, so tests can write through this at once.
    // Tests that must see whether the config created something call getItem with false on the
    // group itself.
    ConfigItem* sensors() { return m_set->getItem("sensors", true); }
    ConfigItem* m_set;
};

// Counts the direct children only. A null node gives -1, which keeps a group that was never
// created apart from one that exists but is empty.
int Leaves(ConfigItem* node)
{
    return node ? node->getChildCount() : -1;
}

// Four channels is the answer even for -1, so a caller gets a usable count for a model that is no
// real one; 7, 9 and 17 get two.
TEST(KeltoModels, ChannelCounts)
{
    for (int model : {0, 2, 8, 10, 11, 255, 1, -1})
        EXPECT_EQ(CKelto::GetChannelCountForModel(model), 4) << model;
    for (int model : {7, 9, 17})
        EXPECT_EQ(CKelto::GetChannelCountForModel(model), 2) << model;
    // The loop runs from one below the valid types 0 to 4 to three above them, so both edges are
    // covered.
    for (int type = -1; type <= 7; ++type)
        EXPECT_EQ(CMaterial::IsValidType(type), type >= 0 && type <= 4) << type;
}

// The table has to keep this order as well as these pairs, because entry i is compared with row i.
// Names must also be unique, or the trip from code to name and back would end at another code.
TEST(SpeedSources, BothWays)
{
    const struct {
        int code;
        const char* name;
    } rows[] = {{0, "CAN Ground"},  {2, "Digital Freq"}, {3, "Reluct Freq"},   {4, "User Manual"},
                {5, "GPS"},         {6, "Unsupported Speed Source"},        {7, "Cal Manual"},
                {8, "Flush Manual"}, {9, "Failed Manual"}, {10, "Min Override"}, {255, "None"}};
    // A fatal check, as the loop below indexes rows by the table's count and would run past its
    // end if the table grew.
    ASSERT_EQ(kSpeedSourceCount, 11);
    for (int i = 0; i < kSpeedSourceCount; ++i) {
        EXPECT_EQ(g_speedSourceTable[i].code, rows[i].code);
        EXPECT_STREQ(g_speedSourceTable[i].name, rows[i].name);
        EXPECT_EQ(SpeedSourceName(rows[i].code), rows[i].name);
        EXPECT_EQ(SpeedSourceCode(rows[i].name), rows[i].code);
        EXPECT_EQ(SpeedSourceCode(SpeedSourceName(rows[i].code)), rows[i].code);
    }
    // Code 1 has no row and reads as "None", the name of 255. Turning its name back into a code
    // therefore gives 255, not 1. Code 6 differs: it has a row of its own.
    EXPECT_EQ(SpeedSourceName(1), "None");
    EXPECT_EQ(SpeedSourceName(-5), "None");
    // The lookup is case sensitive: "GPS" is code 5, while "gps" falls through to 255 like any
    // name not in the table.
    EXPECT_EQ(SpeedSourceCode("gps"), 255);
    EXPECT_EQ(SpeedSourceCode(""), 255);
    // Code 1 counts as a sensor although the name table does not hold it, so the two functions do
    // not cover the same set of codes.
    for (int code : {0, 1, 2, 3})
        EXPECT_TRUE(IsSensorSpeedSource(code)) << code;
    for (int code : {4, 5, 255, -1, 6})
        EXPECT_FALSE(IsSensorSpeedSource(code)) << code;
}

// Six modules at positions 0 to 5, with counts that differ enough for each sum to show which
// modules went into it.
TEST_F(Sensors, ModuleCountsAndTotals)
{
    ConfigItem* master = addModule(m_set, 0);
    master->setInt("row_count", 16);
    master->setInt("hopper_count", 2);
    master->setInt("rpm_count", 1);
    ConfigItem* rows = addModule(m_set, 2);
    rows->setInt("row_count", 8);
    ConfigItem* boom = addModule(m_set, 5);
    boom->setInt("boom_sections", 6);
    ConfigItem* clutch = addModule(m_set, 8);
    clutch->setInt("clutch_outputs", 12);
    // Created with type 0 and then stripped of its type. It keeps its position 4 and its counts,
    // which separates the functions that look at the type from those that add up everything.
    ConfigItem* untyped = addModule(m_set, 0);
    untyped->removeChild(std::string("type"));
    untyped->setInt("row_count", 4);
    untyped->setInt("liquid_pressure_count", 1);
    addModule(m_set, 11)->setInt("clutch_outputs", 3);

    CKeltoConfig config;
    EXPECT_EQ(config.GetModuleCount(), 6);
    // The untyped module sits later in the list and does not displace the master at position 0.
    EXPECT_EQ(config.GetMasterModule(), master);
    EXPECT_EQ(config.GetModuleRowCount(1), 8);
    // A position past the end gives 0 rows, not a failure.
    EXPECT_EQ(config.GetModuleRowCount(9), 0);
    EXPECT_EQ(config.GetTotalRowCount(), 24); // the untyped module's rows do not count
    const SModuleTotals totals = config.GetModuleTotals();
    // Here the untyped module does count: 16 + 8 + 4 = 28, against 24 from GetTotalRowCount. The
    // clutch outputs add up across module types 8 and 11: 12 + 3 = 15.
    EXPECT_EQ(totals.rows, 28);
    EXPECT_EQ(totals.hoppers, 2);
    EXPECT_EQ(totals.rpmSensors, 1);
    EXPECT_EQ(totals.boomSections, 6);
    EXPECT_EQ(totals.clutchOutputs, 15);
    EXPECT_EQ(totals.liquidPressureSensors, 1);
    // First outputs by the module's own kind.
    EXPECT_EQ(config.GetModuleFirstOutput(0), 1);
    // Numbering starts at 1 and runs on within one kind of output. The row module follows the
    // master's 16 rows, so 16 + 1 = 17. The boom module is the first of its kind and gets 1.
    EXPECT_EQ(config.GetModuleFirstOutput(1), 17);
    EXPECT_EQ(config.GetModuleFirstOutput(2), 1);
    // Position 5 is the type 11 module. The type 8 module before it holds 12 clutch outputs, so
    // its own start at 13.
    EXPECT_EQ(config.GetModuleFirstOutput(5), 13);
    // Since real outputs start at 1, 0 is free to mean that there is no module at this position.
    EXPECT_EQ(config.GetModuleFirstOutput(6), 0);
    EXPECT_EQ(config.GetModuleFirstOutput(-1), 0);
}

TEST_F(Sensors, RowSensorPattern)
{
    // One letter for each position: P is kind 1, D is kind 0 and B is kind 2. The underscore holds
    // a place without a sensor.
    sensors()->setString("row_sensors.boom_pattern", "PPDDB_");
    CKeltoConfig config;
    EXPECT_EQ(config.CountRowSensors(1), 2);
    EXPECT_EQ(config.CountRowSensors(0), 2);
    EXPECT_EQ(config.CountRowSensors(2), 1);
    EXPECT_EQ(config.CountRowSensors(3), 0);
    // Position 5 is the underscore and positions 6 to 9 lie past the end of the pattern; both read
    // as -1, so a caller cannot tell them apart.
    const int kinds[] = {1, 1, 0, 0, 2, -1, -1, -1, -1, -1};
    for (int position = 0; position < 10; ++position)
        EXPECT_EQ(config.GetRowSensorKind(position), kinds[position]) << position;
    EXPECT_EQ(config.GetRowSensorKind(-1), -1);
}

// The spacing has two sources. With a pattern of P alone it is worked out from the implement, and
// with a D in the pattern the stored value is used.
TEST_F(Sensors, SeedSpacing)
{
    SKeltoImplement implement;
    // 12.0 over 16 rows is 0.75, which a double holds exactly, so the exact comparison below is
    // sound. The stored 0.5 differs from it to show which source was taken.
    implement.width = 12.0;
    implement.rows = 16;
    sensors()->setString("row_sensors.boom_pattern", "PPPP");
    sensors()->setDouble("seed_spacing", 0.5);
    {
        CKeltoConfig config(&implement);
        EXPECT_EQ(config.GetSeedSpacing(), 0.75);
    }
    sensors()->setString("row_sensors.boom_pattern", "PPDP");
    CKeltoConfig config(&implement);
    EXPECT_EQ(config.GetSeedSpacing(), 0.5);
}

// Asking for a record fills its group up to that index with defaults. How far a group may grow,
// and whether a refusal is logged, depends on the kind of sensor.
TEST_F(Sensors, RecordsCreatedOnDemand)
{
    CKeltoConfig config;
    WarningCatcher warnings;
    // Index 4 in an empty group creates records 0 to 4, hence the five children expected below.
    ConfigItem* hopper = config.GetHopperSensorNode(4);
    ASSERT_NE(hopper, nullptr);
    ConfigItem* hoppers = sensors()->getItem("hopper_sensors", false);
    ASSERT_EQ(Leaves(hoppers), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(hoppers->getChild(i)->getName(), "hopper_sensor");
        // The fallback 9 differs from the expected default, so a value that was never written
        // fails the test. The other reads with an odd fallback work the same way.
        EXPECT_EQ(hoppers->getChild(i)->getInt("logicLevel", 9), 0);
        EXPECT_EQ(hoppers->getChild(i)->getDouble("alarmDelay", 9.0), 1.0);
    }
    EXPECT_EQ(config.GetHopperSensorNode(2), hoppers->getChild(2));
    EXPECT_EQ(config.GetHopperSensorNode(400), nullptr); // no group of hundreds
    EXPECT_EQ(Leaves(hoppers), 5);

    ConfigItem* rpm = config.GetRPMSensorNode(2);
    ASSERT_NE(rpm, nullptr);
    EXPECT_EQ(rpm->getDouble("highAlarmDelay", 0.0), 1.0);
    EXPECT_EQ(rpm->getInt("disableOnLowAlarm", 9), 0);
    EXPECT_TRUE(rpm->hasItem("constant"));
    // The warning text is the condition of the range check, index below 4. Index 2 passes it.
    EXPECT_EQ(WarningCatcher::Count("index < (4)"), 0);
    // Index 3 is the gap between two limits: it passes the check against 4, so nothing is logged,
    // yet there is no fourth RPM record and the result is null.
    EXPECT_EQ(config.GetRPMSensorNode(3), nullptr);
    EXPECT_EQ(WarningCatcher::Count("index < (4)"), 0);
    // Index 5 fails the check itself, so this refusal is logged as well. The group still holds
    // three records.
    EXPECT_EQ(config.GetRPMSensorNode(5), nullptr);
    EXPECT_EQ(WarningCatcher::Count("index < (4)"), 1);
    EXPECT_EQ(Leaves(sensors()->getItem("rpm_sensors", false)), 3);

    // Pressure sensors use the whole range: index 3 is the fourth record, and 4 is refused with a
    // warning. The count of 2 below includes the one from the RPM sensor.
    ConfigItem* pressure = config.GetPressureSensorNode(3);
    ASSERT_NE(pressure, nullptr);
    EXPECT_FALSE(pressure->hasItem("constant"));
    EXPECT_EQ(pressure->getDouble("lowAlarmDelay", 0.0), 1.0);
    EXPECT_EQ(config.GetPressureSensorNode(4), nullptr);
    EXPECT_EQ(WarningCatcher::Count("index < (4)"), 2);
}

// The two switches are fixed records created together: asking for the master switch at 1 also
// creates the lift switch at 0. The lift switch starts disabled and the master switch enabled.
TEST_F(Sensors, ExternalSwitches)
{
    CKeltoConfig config;
    EXPECT_EQ(config.GetSwitchLogicLevel(), 1);
    ConfigItem* master = config.GetExternalSwitchNode(1);
    ConfigItem* group = sensors()->getItem("external_switches", false);
    ASSERT_EQ(Leaves(group), 2);
    EXPECT_EQ(group->getChild(0)->getName(), "implement_lift_switch");
    EXPECT_EQ(group->getChild(0)->getInt("switchStatus", 9), 0);
    EXPECT_EQ(master->getName(), "master_switch");
    EXPECT_EQ(master->getInt("switchStatus", 9), 1);
    EXPECT_EQ(master->getDouble("masterSwitchTimeout", 0.0), 10.0);
    EXPECT_TRUE(config.IsMasterSwitchEnabled());
    EXPECT_EQ(config.GetSwitchStatus(0), 0);
    // Written straight into the node and read back through the config, so the config must not keep
    // a copy of the timeout.
    master->setDouble("masterSwitchTimeout", 4.0);
    EXPECT_EQ(config.GetMasterSwitchTimeout(), 4.0);

    WarningCatcher warnings;
    // Neither index may create a record: each refusal logs one warning, and the group stays at
    // two.
    EXPECT_EQ(config.GetExternalSwitchNode(2), nullptr);
    EXPECT_EQ(config.GetExternalSwitchNode(-1), nullptr);
    EXPECT_EQ(WarningCatcher::Count("0"), 2);
    EXPECT_EQ(Leaves(group), 2);
}

// Range 253 marks a sensor that is not set. Reading one sensor creates all four records with that
// range, and they do not count as sensors.
TEST_F(Sensors, LiquidPressureSensors)
{
    addModule(m_set, 0);
    CKeltoConfig config;
    const SLiquidPressureSensorSettings unset = config.GetLiquidPressureSensorSettings(0);
    EXPECT_EQ(unset.range, 253);
    EXPECT_EQ(unset.highAlarmDelay, 1.0);
    EXPECT_EQ(config.GetLiquidPressureSensorCount(), 0);
    EXPECT_EQ(Leaves(sensors()->getItem("liquid_pressure_sensors", false)), 4);

    // The members go in the order range, high alarm, low alarm, high alarm delay, low alarm delay.
    // All five values differ, so two swapped fields would show up below.
    config.SetLiquidPressureSensorSettings(0, {1, 700.0, 50.0, 2.0, 3.0});
    config.SetLiquidPressureSensorSettings(1, {3, 4400.0, 100.0, 1.0, 1.0});
    EXPECT_EQ(config.GetLiquidPressureSensorCount(), 2);
    const SLiquidPressureSensorSettings read = config.GetLiquidPressureSensorSettings(0);
    EXPECT_EQ(read.range, 1);
    EXPECT_EQ(read.highAlarm, 700.0);
    EXPECT_EQ(read.lowAlarm, 50.0);
    EXPECT_EQ(read.highAlarmDelay, 2.0);
    EXPECT_EQ(read.lowAlarmDelay, 3.0);

    WarningCatcher warnings;
    // Index 4 is refused on reading and on writing, with one warning each. The read still returns
    // a usable record, marked as unset, and no fifth record appears.
    EXPECT_EQ(config.GetLiquidPressureSensorSettings(4).range, 253);
    config.SetLiquidPressureSensorSettings(4, read);
    EXPECT_EQ(WarningCatcher::Count("index < (4)"), 2);
    EXPECT_EQ(Leaves(sensors()->getItem("liquid_pressure_sensors", false)), 4);

    // Only two records have a range, yet the result becomes 3: the count in the module record
    // takes precedence here over counting the configured sensors.
    m_set->getItem("modules", false)->getChild(0)->setInt("liquid_pressure_count", 3);
    EXPECT_EQ(config.GetLiquidPressureSensorCount(), 3);

    const struct {
        int model;
        bool inputs;
    } models[] = {{0, false}, {2, true}, {9, true}, {10, true}, {11, true}, {8, false}, {17, false}};
    for (const auto& m : models) {
        // The answer follows the model set last on the same config object, so no new one is needed
        // for each row.
        config.SetCurrentWSMTModel(m.model);
        EXPECT_EQ(config.HasLiquidPressureInputs(), m.inputs) << m.model;
    }
}

TEST(KeltoSpeeds, OneMileOfTheUnitsTable)
{
    // Keeps the units table and the config's own mile constant in step, since the default speeds
    // are whole miles per hour turned into kilometres.
    EXPECT_NEAR(kUnitMilesPerHour.Convert(kUnitKilometresPerHour, 1.0), CKeltoConfig::kKilometresPerMile, 1e-12);
}

TEST_F(Sensors, GroundSpeedWithoutSensorsCreatesNothing)
{
    // Takes away the set made by the fixture's constructor. m_set points into it, so it must not
    // be used, directly or through sensors(), from here on.
    workingSets()->removeAllChildren();
    CKeltoConfig config;
    // Without a set the defaults come straight from code: source 5 (GPS) first, 255 (none) second,
    // speeds of 5 mph, which is 8.04672 km/h, and a shut-off at 1 mph.
    const SGroundSpeedSettings speeds = config.GetGroundSpeedSettings();
    EXPECT_EQ(speeds.primary.speedSource, 5);
    EXPECT_EQ(speeds.primary.groundSpeedConstant, 10000);
    EXPECT_EQ(speeds.secondary.speedSource, 255);
    EXPECT_EQ(speeds.secondary.groundSpeedConstant, 10000);
    EXPECT_EQ(speeds.manualSpeed, 5 * 1.609344);
    EXPECT_EQ(speeds.prechargeSpeed, 5 * 1.609344);
    EXPECT_EQ(speeds.flushSpeed, 5 * 1.609344);
    EXPECT_EQ(speeds.shutOffSpeed, 1.609344);
    EXPECT_EQ(speeds.minimumOverrideSpeed, 0.0);
    EXPECT_EQ(speeds.monitorAlarmDelay, 5.0);
    EXPECT_EQ(workingSets()->getChildCount(), 0);
    // The second argument is the source to report when no record holds one.
    EXPECT_EQ(config.GetSpeedSensorSettings(2, 7).speedSource, 7);
}

TEST_F(Sensors, GroundSpeedRecordsAreFilledAndStored)
{
    CKeltoConfig config;
    const SGroundSpeedSettings read = config.GetGroundSpeedSettings();
    // With a set present the default is stored and read back, and the stored value has float
    // precision. 8.04672 has no exact float, so the expected value takes the same route.
    EXPECT_EQ(read.manualSpeed, static_cast<double>(static_cast<float>(5 * 1.609344)));
    // Looked up without creating, which proves that the read above made the record.
    ConfigItem* ground = sensors()->getItem("ground_speed_sensors.ground_speed_sensor", false);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getInt("secondary.speedSource", 0), 255);

    SGroundSpeedSettings settings;
    // Every field gets its own value, so a mix-up between two of them cannot pass. The speeds are
    // small whole numbers that survive float storage, which permits exact comparison.
    settings.primary = {0, 11000};
    settings.secondary = {5, 12000};
    settings.manualSpeed = 9.0;
    settings.shutOffSpeed = 2.0;
    settings.minimumOverrideSpeed = 3.0;
    settings.monitorAlarmDelay = 4.0;
    settings.prechargeSpeed = 6.0;
    settings.flushSpeed = 7.0;
    config.SetGroundSpeedSettings(settings);
    const SGroundSpeedSettings back = config.GetGroundSpeedSettings();
    EXPECT_EQ(back.primary.speedSource, 0);
    EXPECT_EQ(back.primary.groundSpeedConstant, 11000);
    EXPECT_EQ(back.secondary.speedSource, 5);
    EXPECT_EQ(back.secondary.groundSpeedConstant, 12000);
    EXPECT_EQ(back.manualSpeed, 9.0);
    EXPECT_EQ(back.shutOffSpeed, 2.0);
    EXPECT_EQ(back.minimumOverrideSpeed, 3.0);
    EXPECT_EQ(back.monitorAlarmDelay, 4.0);
    EXPECT_EQ(back.prechargeSpeed, 6.0);
    EXPECT_EQ(back.flushSpeed, 7.0);
    // Sensors 0 and 1 are the primary, only 2 the secondary.
    EXPECT_EQ(config.GetSpeedSensorSettings(0, 5).groundSpeedConstant, 11000);
    EXPECT_EQ(config.GetSpeedSensorSettings(1, 5).groundSpeedConstant, 11000);
    // Written through sensor 0 and read through sensor 1, which shows one shared record; the
    // secondary must stay at source 5.
    config.SetSpeedSensorSettings(0, {3, 9000});
    EXPECT_EQ(config.GetSpeedSensorSettings(1, 5).speedSource, 3);
    EXPECT_EQ(config.GetSpeedSensorSettings(2, 5).speedSource, 5);
}

class Population : public Sensors
{
protected:
    // Materials are numbered from 0 in the order they are added, and channels refer to them by
    // that number, so the order of calls in a test matters.
    ConfigItem* seed(const char* name, int type, double low, double high, int seeds, int seconds)
    {
        ConfigItem* material = addMaterial(name, type);
        material->setDouble("rates.low_alarm_delay", low);
        material->setDouble("rates.high_alarm_delay", high);
        material->setInt("rates.row_fail_rate_seeds", seeds);
        material->setInt("rates.row_fail_rate_seconds", seconds);
        return material;
    }
};

// A channel in mode 3, the monitor, takes over: its material supplies alarm delays and row
// failure, and the channel itself the adjustment and filter. Material A has shorter delays and a
// smaller ratio, 1/5 against 6/2, and would win if the seeding channels were searched instead.
TEST_F(Population, FromTheMonitorMaterial)
{
    seed("A", 0, 1.0, 1.0, 1, 5);
    seed("M", 0, 3.0, 4.0, 6, 2);
    addChannel(m_set, 0);
    ConfigItem* monitor = addChannel(m_set, 1, 3);
    monitor->setDouble("population_adjustment", 95.0);
    monitor->setDouble("population_filter", 25.0);
    CKeltoConfig config;
    const SPopulationSettings settings = config.GetPopulationSettings();
    EXPECT_EQ(settings.lowAlarmDelay, 3.0);
    EXPECT_EQ(settings.highAlarmDelay, 4.0);
    EXPECT_EQ(settings.populationAdjustment, 95.0);
    EXPECT_EQ(settings.populationFilter, 25.0);
    EXPECT_EQ(settings.rowFailSeeds, 6);
    EXPECT_EQ(settings.rowFailSeconds, 2);
}

// Without a monitor channel each delay is the smallest among the seeding channels, taken
// separately, so the two may come from different materials. Row failure comes as a pair from the
// material with the fewest seeds per second.
TEST_F(Population, FromTheSeedingChannels)
{
    seed("A", 0, 4.0, 2.5, 4, 2);
    seed("B", 0, 3.5, 6.0, 3, 3);
    seed("G", 2, 1.5, 9.0, 1, 10); // granular seed: delays only
    seed("L", 1, 0.5, 0.5, 1, 100); // liquid: not a seeding channel
    seed("Z", 0, 9.0, 9.0, 5, 0);  // no seconds: never the smallest ratio
    for (int i = 0; i < 4; ++i)
        addChannel(m_set, i);
    ConfigItem* fifth = addChannel(m_set, 4);
    (void)fifth;
    CKeltoConfig config;
    SPopulationSettings settings = config.GetPopulationSettings();
    // Low is the smallest of 4.0, 3.5 and 1.5, high the smallest of 2.5, 6.0 and 9.0. The liquid's
    // 0.5 is ignored.
    EXPECT_EQ(settings.lowAlarmDelay, 1.5);
    EXPECT_EQ(settings.highAlarmDelay, 2.5);
    // A gives 4/2 = 2 and B gives 3/3 = 1, so B's pair is used. Granular seed would give 1/10 but
    // takes no part in this choice.
    EXPECT_EQ(settings.rowFailSeeds, 3);
    EXPECT_EQ(settings.rowFailSeconds, 3);
    EXPECT_EQ(settings.populationAdjustment, 100.0);

    // Channel 4 points at the material without seconds.
    m_set->getItem("channels", false)->getChild(3)->setInt("material", 4);
    // Zero seconds cannot form a ratio, so that material is passed over and B's pair stays.
    settings = config.GetPopulationSettings();
    EXPECT_EQ(settings.rowFailSeeds, 3);
    EXPECT_EQ(settings.rowFailSeconds, 3);
}

// A liquid channel alone leaves nothing to search, so fixed defaults apply: delays of 5.0 and two
// seeds in one second.
TEST_F(Population, WithoutSeedingChannels)
{
    seed("L", 1, 0.5, 0.5, 1, 100);
    addChannel(m_set, 0);
    CKeltoConfig config;
    const SPopulationSettings settings = config.GetPopulationSettings();
    EXPECT_EQ(settings.lowAlarmDelay, 5.0);
    EXPECT_EQ(settings.highAlarmDelay, 5.0);
    EXPECT_EQ(settings.populationAdjustment, 100.0);
    EXPECT_EQ(settings.populationFilter, 0.0);
    EXPECT_EQ(settings.rowFailSeeds, 2);
    EXPECT_EQ(settings.rowFailSeconds, 1);
}

TEST_F(Sensors, PerChannelCalibrationRecords)
{
    // The only channel, at index 0. Index 1 therefore stands for a channel without a node in the
    // first half of the test.
    ConfigItem* channel = addChannel(m_set, -1);
    CKeltoConfig config;
    // No node: defaults, nothing created.
    const SSeedChannelTestSettings none = config.GetSeedChannelTestSettings(1);
    EXPECT_EQ(none.targetGroundSpeed, 5 * 1.609344);
    EXPECT_EQ(none.numRevs, 5);
    EXPECT_EQ(none.rowToMonitor, 1);
    EXPECT_EQ(config.GetSpreaderCalSettings(1).targetMeterRpm, 20.0);
    EXPECT_EQ(config.GetAnhydrousValveCalSettings(1), 8.0);
    EXPECT_EQ(config.GetProductLevelSettings(1).capacity, 0.0);
    // Storing to a channel without a node is dropped without effect: the channel list must still
    // hold one entry afterwards.
    config.SetSeedChannelTestSettings(1, {1.0, 2, 3});
    config.SetSpreaderCalSettings(1, {1.0, 2});
    config.SetAnhydrousValveCalSettings(1, 1.0);
    config.SetProductLevelSettings(1, {1.0, 2.0, 3.0});
    EXPECT_EQ(Leaves(m_set->getItem("channels", false)), 1);

    // A node: the branch is created with its defaults.
    const SSeedChannelTestSettings created = config.GetSeedChannelTestSettings(0);
    // The default is now read back from the tree with float precision, unlike the full double
    // returned above for the channel without a node.
    EXPECT_EQ(created.targetGroundSpeed, static_cast<double>(static_cast<float>(5 * 1.609344)));
    EXPECT_EQ(channel->getInt("seed_channel_test_settings.num_revs", 0), 5);
    EXPECT_EQ(channel->getInt("seed_channel_test_settings.row_to_monitor", 0), 1);

    // These fractions, 6.5 and 12.5, are exact in a float, so they come back unchanged.
    config.SetSeedChannelTestSettings(0, {6.5, 9, 4});
    config.SetSpreaderCalSettings(0, {35.0, 8});
    config.SetAnhydrousValveCalSettings(0, 12.5);
    config.SetProductLevelSettings(0, {900.0, 450.0, 120.0});
    const SSeedChannelTestSettings test = config.GetSeedChannelTestSettings(0);
    EXPECT_EQ(test.targetGroundSpeed, 6.5);
    EXPECT_EQ(test.numRevs, 9);
    EXPECT_EQ(test.rowToMonitor, 4);
    const SSpreaderCalSettings spreader = config.GetSpreaderCalSettings(0);
    EXPECT_EQ(spreader.targetMeterRpm, 35.0);
    EXPECT_EQ(spreader.numRevs, 8);
    EXPECT_EQ(config.GetAnhydrousValveCalSettings(0), 12.5);
    const SProductLevelSettings level = config.GetProductLevelSettings(0);
    EXPECT_EQ(level.capacity, 900.0);
    EXPECT_EQ(level.resetLevel, 450.0);
    EXPECT_EQ(level.topupAmount, 120.0);
}

// ---------------------------------------------------------------------------
// The configuration check

class Check : public KeltoTree
{
public:
    // The members are public because the case functions reach them through a Check reference,
    // which C++ does not allow for protected members from inside a derived test class.
    struct SResult {
        bool ok;
        unsigned short flags;
        QString text;
    };
    SResult run()
    {
        // A new config for each run, so the result depends on the tree as it stands now.
        CKeltoConfig config;
        SResult result;
        // Fills flags through its reference, so it has to run before the text is looked up.
        result.ok = config.CheckConfiguration(result.flags);
        result.text = CKeltoConfig::GetConfigurationProblemText(result.flags);
        return result;
    }
    // A set of the model with a master module and a material with a default.
    ConfigItem* base(int model)
    {
        ConfigItem* set = addCurrentWorkingSet(3, model);
        addModule(set, 0);
        return set;
    }
    ConfigItem* materialWithRate(const char* name, int type)
    {
        ConfigItem* material = addMaterial(name, type);
        // A single preset with index 0 chosen as the default, which is what keeps the default rate
        // flag clear.
        setPresets(material, {100.0}, 0);
        return material;
    }
};

TEST_F(Check, AnEmptyTree)
{
    const SResult r = run();
    EXPECT_FALSE(r.ok);
    // Two problems at once, 0x01 for no materials and 0x40 for no modules; the text names only the
    // first. The check must also not create a working set while looking for one.
    EXPECT_EQ(r.flags, 0x41);
    EXPECT_EQ(r.text, "No materials have been set up.");
    EXPECT_EQ(workingSets()->getChildCount(), 0);
}

TEST_F(Check, EachProblemInItsOrder)
{
    const QString noRate = "One or more of the materials does not have a default target rate.";
    const QString liftSwitch = "Monitor Only requires the implement switch to be enabled.";
    struct SCase {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything and must build their
        // tree through the Check they are given.
        void (*make)(Check&);
        unsigned short flags;
        const char* text;
    };
    const SCase cases[] = {
        {"all in order",
         [](Check& t) {
             // The smallest tree that passes: a module, a material with a default rate and a
             // channel using it. The other cases depart from it.
             ConfigItem* set = t.base(0);
             t.materialWithRate("Corn", 0);
             t.addChannel(set, 0);
         },
         0, ""},
        {"no default rate",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             t.addMaterial("Corn", 0);
             t.addChannel(set, 0);
         },
         0x02, "One or more of the materials does not have a default target rate."},
        {"no channel material",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             t.materialWithRate("Corn", 0);
             t.addChannel(set, -1);
         },
         0x04, "At least one channel must have a material assigned to it. Ensure channels are assigned the correct "
               "mode (eg Monitor for switching only)."},
        {"monitor without lift switch",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             t.materialWithRate("Corn", 0);
             // Mode 3 without a material. The flag for a channel without material stays clear, so
             // a monitor channel is enough to satisfy that rule.
             t.addChannel(set, -1, 3);
         },
         0x100, "Monitor Only requires the implement switch to be enabled."},
        {"fertilizer on channel 1 of a planter",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             t.materialWithRate("Potash", 3);
             // Marked as calibrated so that the calibration flag stays out of the result and only
             // the channel rule is tested.
             t.addChannel(set, 0)->setBool("spreader_constant_calibrated", true);
         },
         0x08, "Granular Fertilizer is currently assigned to Channel 1. For this type of system, Channel 1 may only "
               "be assigned Seed, Granular Seed, or Liquid."},
        {"fertilizer on channel 1 of an air seeder",
         [](Check& t) {
             // The same tree with model 2 passes, so the rule for channel 1 depends on the model.
             ConfigItem* set = t.base(2);
             t.materialWithRate("Potash", 3);
             t.addChannel(set, 0)->setBool("spreader_constant_calibrated", true);
         },
         0, ""},
        {"anhydrous on channel 3",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             t.materialWithRate("Corn", 0);
             t.materialWithRate("NH3", 4);
             t.addChannel(set, 0);
             // Fills channel 2 without a material so that anhydrous lands on channel 3. Channel 1
             // has a material, which is enough to keep 0x04 clear. The flag raised, 0x20, has no
             // text, so the check can fail with nothing to show.
             t.addChannel(set, -1);
             t.addChannel(set, 1);
         },
         0x20, ""},
        {"granular seed not calibrated and a zero rpm constant",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             // The RPM record is never given a constant, so it counts as zero. The result is 0x10
             // | 0x80, and the text is empty although 0x80 alone has one: the calibration flag
             // comes first.
             set->getItem("modules", false)->getChild(0)->setInt("rpm_count", 1);
             t.materialWithRate("Wheat", 2);
             t.addChannel(set, 0);
         },
         0x90, ""},
        {"zero rpm constant",
         [](Check& t) {
             ConfigItem* set = t.base(0);
             // Two sensors, of which only the first gets a constant below; one zero among them is
             // enough to raise the flag.
             set->getItem("modules", false)->getChild(0)->setInt("rpm_count", 2);
             t.materialWithRate("Corn", 0);
             t.addChannel(set, 0);
             CKeltoConfig config;
             config.GetRPMSensorNode(0)->setDouble("constant", 360.0);
         },
         0x80, "RPM Constant should not be 0."},
        {"no modules",
         [](Check& t) {
             ConfigItem* set = t.addCurrentWorkingSet(3, 0);
             // The module group exists but is empty, which counts the same as having none. No
             // channel is set up either, yet 0x40 is the only flag.
             set->getItem("modules", true);
             t.materialWithRate("Corn", 0);
         },
         0x40, "No modules have been detected. Further configuration requires connection to the WSMT. Ensure the "
               "system is properly connected and then try and do an auto-config from the Module Setup screen."},
    };
    (void)noRate;
    (void)liftSwitch;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty tree. Materials left from the case before would shift the
        // numbers the channels refer to, and old sensor records could hide a zero constant.
        workingSets()->removeAllChildren();
        materials()->removeAllChildren();
        plugin()->removeAllChildren();
        c.make(*this);
        const SResult r = run();
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.ok, c.flags == 0);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST_F(Check, RpmSensorsPastTheThirdAreSkipped)
{
    ConfigItem* set = base(0);
    // Five sensors are announced but only three records can exist. Index 3 is skipped silently and
    // index 4 with a warning, and neither may be taken for a zero constant.
    set->getItem("modules", false)->getChild(0)->setInt("rpm_count", 5);
    materialWithRate("Corn", 0);
    addChannel(set, 0);
    {
        CKeltoConfig config;
        for (int i = 0; i < 3; ++i)
            config.GetRPMSensorNode(i)->setDouble("constant", 100.0);
    }
    // Installed after the set-up, so that the count covers the check alone.
    WarningCatcher warnings;
    const SResult r = run();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(WarningCatcher::Count("index < (4)"), 1); // sensor 4
}

TEST_F(Check, TextPriority)
{
    using K = CKeltoConfig;
    // Only one text is given for a combination of flags, and its choice does not follow the order
    // in which the flags are joined.
    EXPECT_EQ(K::GetConfigurationProblemText(K::eCheckNoModules | K::eCheckNoMaterials), "No materials have been set up.");
    // The expected beginning is exactly 30 characters long. A channel without material is reported
    // ahead of a missing default rate.
    EXPECT_EQ(K::GetConfigurationProblemText(K::eCheckNoDefaultRate | K::eCheckNoChannelMaterial).left(30),
              "At least one channel must have");
    // The calibration flag has no text and still ends the search, so the lift switch text, which
    // exists, is not shown.
    EXPECT_TRUE(K::GetConfigurationProblemText(K::eCheckSpreaderNotCalibrated | K::eCheckMonitorNeedsLiftSwitch)
                    .isEmpty());
    EXPECT_TRUE(K::GetConfigurationProblemText(K::eCheckAnhydrousOnChannel3Or4).isEmpty());
    EXPECT_TRUE(K::GetConfigurationProblemText(0).isEmpty());
}

// A subscriber that keeps the message boxes asked for.
struct BoxProbe {
    BoxProbe()
    {
        // The record points at this object's own queue and mutex, so the probe must stay in place
        // and outlive its subscription.
        record.m_pQueue = &queue;
        record.m_pMutex = &mutex;
        // The dispatcher is global and may already be running. Only a probe that started it stops
        // it again, so other users keep theirs.
        if (!g_Dispatcher.IsStarted()) {
            g_Dispatcher.Start();
            started = true;
        }
        g_Dispatcher.Subscribe(SMessageBoxDataMessage::eMessageType, &record, false);
    }
    ~BoxProbe()
    {
        // Unsubscribed before the members are destroyed, since the dispatcher would otherwise hold
        // pointers to a dead queue and mutex.
        g_Dispatcher.UnSubAll(&record);
        if (started)
            g_Dispatcher.Stop(2000);
    }
    bool started = false;
    std::deque<SThreadedMessagePtr> queue;
    QMutex mutex;
    SSubscriberRecord record;
};

TEST_F(Check, ShowConfigurationProblemAsksForABox)
{
    BoxProbe probe;
    // A problem without a text and no problem at all must both stay silent, as a box would have
    // nothing to say.
    CKeltoConfig::ShowConfigurationProblem(CKeltoConfig::eCheckAnhydrousOnChannel3Or4);
    CKeltoConfig::ShowConfigurationProblem(0);
    {
        // The queue is shared with the dispatcher, so it is read under the mutex. The block
        // releases the lock before the next problem is shown, which needs the queue again.
        QMutexLocker guard(&probe.mutex);
        EXPECT_TRUE(probe.queue.empty());
    }
    CKeltoConfig::ShowConfigurationProblem(CKeltoConfig::eCheckZeroRPMConstant);
    QMutexLocker guard(&probe.mutex);
    // Checked without waiting, so the message has to be in the queue when the call returns. Being
    // fatal, it also protects the front() below from an empty queue.
    ASSERT_EQ(probe.queue.size(), 1u);
    // The static cast relies on the probe having subscribed to this one message type.
    auto box = std::static_pointer_cast<SMessageBoxDataMessage>(probe.queue.front());
    ASSERT_TRUE(box->m_pRequest);
    EXPECT_EQ(box->m_SubType, SMessageBoxDataMessage::eShow);
    EXPECT_EQ(box->m_pRequest->m_IconKind, 2);
    // The problem text goes in the heading, while the body and the first button's label stay
    // empty.
    EXPECT_EQ(box->m_pRequest->m_Heading, "RPM Constant should not be 0.");
    EXPECT_TRUE(box->m_pRequest->m_Text.isEmpty());
    EXPECT_TRUE(box->m_pRequest->m_Button0Label.isEmpty());
    EXPECT_EQ(box->m_pRequest->m_nValue1, 0);
    EXPECT_EQ(box->m_pRequest->m_nValue2, -1);
}

} // namespace
