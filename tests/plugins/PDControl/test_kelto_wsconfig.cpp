// Writing the stored working set to the master: module capabilities into
// the settings and counts back to the modules, sensor, monitor and switch
// settings, material and channel settings by product type, and the module
// report in the program log.
#include "KeltoHostRecorder.h"
#include "KeltoTree.h"

#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoWorkingSet.h"

#include <gtest/gtest.h>

namespace {

// Fixture with a current working set 12/0 in the tree and a recording host in place of the master.
// Tests prepare settings and reported modules, call the working set code and then compare the
// operations the host recorded.
class WorkingSetConfig : public KeltoTree
{
protected:
    // Members are initialised in the order of their declaration, not of this list. The calibration
    // takes the host and the working set takes both, so moving their declarations would pass
    // references to objects not yet built.
    WorkingSetConfig() : m_set(addCurrentWorkingSet(12, 0)), m_calibration(m_host), m_ws(m_host, m_calibration) {}

    // A module node and the matching reported module.
    ConfigItem* addBoth(int type, std::map<int, std::array<int, 3>> caps)
    {
        // The serial follows the number of modules already present: the first one gets 100, the
        // next 101.
        SFakeModule& module = m_host.addModule(type, 100 + static_cast<int>(m_host.modules.size()));
        module.capabilities = std::move(caps);
        // The reported count is kept in step with the host's modules, so that the sending code
        // does not stop short. Tests that want a mismatch change it afterwards.
        m_host.reportedModules = static_cast<int>(m_host.modules.size());
        return addModule(m_set, type, static_cast<int>(m_host.modules.size()));
    }

    ConfigItem* m_set;
    CKeltoHostRecorder m_host;
    CKeltoCalibration m_calibration;
    CKeltoWorkingSet m_ws;
};

// The three numbers after the code are first, maximum and count: 5, 12 and 8 here, and for this
// code they land in the clutch keys. The address is stored along with them.
TEST_F(WorkingSetConfig, StoreModuleCapability)
{
    ConfigItem* module = addModule(m_set, 1);
    CKeltoWorkingSet::StoreModuleCapability(module, 3, 0xE40C, 5, 12, 8);
    EXPECT_EQ(module->getInt("clutch_outputs", -1), 8);
    EXPECT_EQ(module->getInt("first_clutch", -1), 5);
    EXPECT_EQ(module->getInt("max_clutches", -1), 12);
    EXPECT_EQ(module->getInt("address", -1), 3);
    // The second call of a report leaves the count alone.
    CKeltoWorkingSet::StoreModuleCapability(module, 3, 0xE40C, 6, 13, -1);
    EXPECT_EQ(module->getInt("clutch_outputs", -1), 8);
    EXPECT_EQ(module->getInt("first_clutch", -1), 6);
    // Not capabilities.
    const int before = module->getChildCount();
    // Codes outside the accepted ones are rejected before anything is written: the child count and
    // the address 3 stay, although 9 was passed. A null node is ignored as well.
    CKeltoWorkingSet::StoreModuleCapability(module, 9, 0xE409, 1, 1, 1);
    CKeltoWorkingSet::StoreModuleCapability(module, 9, 0xE410, 1, 1, 1);
    CKeltoWorkingSet::StoreModuleCapability(nullptr, 9, 0xE406, 1, 1, 1);
    EXPECT_EQ(module->getChildCount(), before);
    EXPECT_EQ(module->getInt("address", -1), 3);
}

TEST_F(WorkingSetConfig, CapabilityRequestsAreBoundedByTheReportedCount)
{
    m_host.reportedModules = 2;
    m_ws.RequestModuleCapabilities();
    // Nine capability codes for each of two modules make 18 requests. The list of codes is not
    // continuous, 0xE409 being left out.
    ASSERT_EQ(m_host.ops.size(), 18u);
    EXPECT_EQ(m_host.ddisOf('R', 4, 2), (std::vector<int>{0xE406, 0xE407, 0xE408, 0xE40A, 0xE40B, 0xE40C, 0xE40D,
                                                          0xE40E, 0xE40F}));
    EXPECT_EQ(m_host.modulesReportedResets, 1);
    m_host.ops.clear();
    // A count of 300 is cut to 20, and the cut value is written back to the host, so later loops
    // over the modules use the same bound.
    m_host.reportedModules = 300;
    m_ws.RequestModuleCapabilities();
    EXPECT_EQ(m_host.reportedModules, 20);
    EXPECT_EQ(m_host.ops.back().subElement, 20);
}

TEST_F(WorkingSetConfig, ModuleConfiguration)
{
    // Each triple is count, first and maximum as the module reports them. The settings that follow
    // are what the user wants; the sent value results from both.
    ConfigItem* master = addBoth(0, {{0xE406, {{16, 1, 24}}},
                                     {0xE407, {{0, 0, 0}}}, // no hopper inputs: no count
                                     {0xE408, {{0, 0, 2}}},
                                     {0xE40A, {{0, 0, 3}}},
                                     {0xE40B, {{0, 0, 4}}},
                                     {0xE40C, {{0, 0, 12}}}, // reports no clutches
                                     {0xE40D, {{2, 0, 6}}}});
    master->setInt("row_count", 16);
    master->setInt("hopper_count", 2);
    master->setInt("rpm_count", 2);
    master->setInt("pressure_count", 3);
    master->setInt("clutch_outputs", 4);
    master->setInt("boom_sections", 3);
    master->setInt("first_section", 0);
    master->setInt("liquid_pressure_count", 1);
    m_ws.SendModuleConfiguration(true);
    // A count is sent in the lowest byte with the upper three filled with ones: 16 is 0x10, giving
    // 0xFFFFFF10.
    EXPECT_EQ(m_host.setValue(4, 1, 0xE406), 0xFFFFFF10u);
    EXPECT_FALSE(m_host.find('S', 4, 1, 0xE407));
    EXPECT_EQ(m_host.setValue(4, 1, 0xE408), 0xFFFFFF02u); // 2 + 3 limited to the maximum 2
    EXPECT_EQ(m_host.setValue(4, 1, 0xE40A), 0xFFFFFF02u);
    EXPECT_EQ(m_host.setValue(4, 1, 0xE40B), 0xFFFFFF03u);
    EXPECT_FALSE(m_host.find('S', 4, 1, 0xE40C));
    // Four bytes in one value: 3 sections, first section 1, a byte of ones and the maximum 6,
    // together 0x06FF0103.
    EXPECT_EQ(m_host.setValue(4, 1, 0xE40D), 3u | (1u << 8) | 0x00FF0000u | (6u << 24)); // first 0 sent as 1
    // Accessory kinds and liquid ranges only outside configuration write 1.
    EXPECT_TRUE(m_host.on(6).empty());
    EXPECT_TRUE(m_host.on(13).empty());

    m_host.ops.clear();
    m_ws.SendModuleConfiguration(false);
    // Two sensors get kind 0, then three get kind 1, both numbered from 1. The recorder compares
    // the exact order, so swapping the two loops would fail here.
    EXPECT_EQ(m_host.on(6), (std::vector<SKeltoOp>{{'S', 6, 1, 0xE600, 0},
                                                   {'S', 6, 2, 0xE600, 0},
                                                   {'S', 6, 1, 0xE600, 1},
                                                   {'S', 6, 2, 0xE600, 1},
                                                   {'S', 6, 3, 0xE600, 1}}));
    ASSERT_EQ(m_host.on(13).size(), 4u);
    // 253 in the low byte under the usual ones is 0xFFFFFFFD.
    EXPECT_EQ(m_host.on(13)[0], (SKeltoOp{'S', 13, 1, 0xE22A, 0xFFFFFFFDu})); // range 253: not fitted
}

TEST_F(WorkingSetConfig, ModuleCountsBoundTheNodesSent)
{
    for (int i = 0; i < 3; ++i)
        addBoth(1, {{0xE406, {{8, 1, 18}}}})->setInt("row_count", 8);
    addModule(m_set, 1)->setInt("row_count", 8); // a node the master did not report
    // Four nodes and three host modules exist, but the master reports two, and the smallest number
    // wins: two operations, none for module 3.
    m_host.reportedModules = 2;
    m_ws.SendModuleConfiguration(true);
    EXPECT_EQ(m_host.ops.size(), 2u);
    EXPECT_FALSE(m_host.find('S', 4, 3, 0xE406));

    // Before the master reported its count (255) at most the twenty
    // modules the manager holds are configured, however many nodes exist.
    m_host.ops.clear();
    // Together with the ones from above there are now 34 nodes and 33 host modules, both well over
    // the limit of 20, so the limit itself is what stops the loop.
    for (int i = 0; i < 30; ++i)
        addModule(m_set, 1)->setInt("row_count", 8);
    for (int i = 0; i < 30; ++i)
        m_host.addModule(1).capabilities[0xE406] = {{8, 1, 18}};
    m_host.reportedModules = 255;
    m_ws.SendModuleConfiguration(false);
    EXPECT_EQ(m_host.ops.size(), 20u);
    for (const SKeltoOp& op : m_host.ops)
        EXPECT_LE(op.subElement, 20);
}

TEST_F(WorkingSetConfig, SensorSettingsScaling)
{
    ConfigItem* master = addModule(m_set, 0);
    master->setInt("hopper_count", 2);
    // Settings nodes are counted from 0, sensors on the master from first_hopper. Node 0 therefore
    // goes to sensor 3 and node 1 to sensor 4.
    master->setInt("first_hopper", 3);
    master->setInt("rpm_count", 1);
    CKeltoConfig config;
    config.GetHopperSensorNode(0)->setDouble("alarmDelay", 2.5);
    config.GetHopperSensorNode(1)->setDouble("alarmDelay", 0.57);
    config.GetHopperSensorNode(1)->setInt("logicLevel", 1);
    ConfigItem* rpm = config.GetRPMSensorNode(0);
    rpm->setDouble("lowAlarm", 12.345);
    rpm->setDouble("highAlarm", 250.75);
    rpm->setDouble("filter", 0.3);

    m_ws.SendHopperSettings();
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'S', 5, 3, 0xE501, 2500},
                                                 {'S', 5, 3, 0xE500, 0},
                                                 // 0.57 s held in single precision is still 570 ms
                                                 {'S', 5, 4, 0xE501, 570},
                                                 {'S', 5, 4, 0xE500, 1}}));
    m_host.ops.clear();
    m_ws.SendSensorSettings(); // model 0: kinds set, rpm from sensor 1
    EXPECT_EQ(m_host.setValue(6, 1, 0xE600), 0u);
    // The alarms are sent in hundredths, 250.75 as 25075, and the half in 1234.5 is dropped. The
    // filter goes in tenths, 0.3 as 3. The host's own alarm pair holds whole numbers, high before
    // low.
    EXPECT_EQ(m_host.setValue(7, 1, 0xE700), 1234u);
    EXPECT_EQ(m_host.setValue(7, 1, 0xE701), 25075u);
    EXPECT_EQ(m_host.setValue(7, 1, 0xE205), 3u);
    EXPECT_EQ(m_host.rpmAlarms[0], std::make_pair(250, 12));
    EXPECT_TRUE(m_host.find('R', 4, 1, 0xE40A));
    EXPECT_TRUE(m_host.find('R', 4, 1, 0xE40B));

    // No model configured: nothing for the sensors.
    m_host.ops.clear();
    // The current key and the set are changed together. With only one of them changed, the set
    // would no longer match the current identity, and the test would see a missing set instead of
    // a missing model.
    plugin()->setInt("current_WSMT_model", 255);
    m_set->setInt("WSMT_model", 255);
    m_ws.SendSensorSettings();
    EXPECT_TRUE(m_host.ops.empty());
}

TEST_F(WorkingSetConfig, LiquidPressureSensorsOfLiquidModels)
{
    plugin()->setInt("current_WSMT_model", 9);
    m_set->setInt("WSMT_model", 9);
    ConfigItem* master = addModule(m_set, 0);
    master->setInt("pressure_count", 1);
    master->setInt("first_pressure", 2);
    CKeltoConfig config;
    SLiquidPressureSensorSettings s;
    s.range = 3;
    s.highAlarm = 4.5;
    s.lowAlarm = 1.25;
    // Index 1 belongs to sensor 2 on the master. Its alarms go out in thousandths, 4.5 as 4500,
    // while the pair kept in the host is cut to whole numbers, 4 and 1.
    config.SetLiquidPressureSensorSettings(1, s);
    config.GetPressureSensorNode(0)->setDouble("highAlarm", 2.5);
    m_ws.SendSensorSettings();
    EXPECT_EQ(m_host.setValue(13, 2, 0xE113), 4500u);
    EXPECT_EQ(m_host.setValue(13, 2, 0xE112), 1250u);
    EXPECT_EQ(m_host.setValue(13, 2, 0xE22A), 0xFFFFFF03u);
    EXPECT_EQ(m_host.setValue(13, 1, 0xE702), 1000u);
    EXPECT_EQ(m_host.liquidAlarms[1], std::make_pair(4, 1));
    // Granular numbering from the configured first sensor, no kinds.
    EXPECT_EQ(m_host.setValue(8, 2, 0xE801), 2500u);
    EXPECT_TRUE(m_host.on(6).empty());
    // Here the pair kept in the host is in the sent unit, 2500, unlike the whole numbers kept for
    // the liquid sensors above.
    EXPECT_EQ(m_host.pressureAlarms[0], std::make_pair(2500, 0));
}

TEST_F(WorkingSetConfig, MonitorAndSwitchSettings)
{
    addMaterial("Corn", 0);
    ConfigItem* monitor = addChannel(m_set, 0, 3);
    monitor->setDouble("population_adjustment", 102.5);
    ConfigItem* corn = materials()->getChild(0);
    corn->setInt("rates.row_fail_rate_seeds", 3);
    corn->setInt("rates.row_fail_rate_seconds", 2);
    m_ws.SendMonitorSettings();
    EXPECT_EQ(m_host.setValue(0, 5, 0xE702), 5000u);
    // The adjustment is sent in tenths, so 102.5 becomes 1025. The fail rate in the next check
    // packs two numbers: seconds in the upper half and seeds in the lower, 2 and 3 giving 131075.
    EXPECT_EQ(m_host.setValue(0, 7, 0xF003), 1025u);
    EXPECT_EQ(m_host.setValue(0, 9, 0xF004), (2u << 16) | 3u);

    CKeltoConfig config;
    // Status and logic level are judged separately, and each is sent only when it is 0 or 1. A
    // status of 2 is held back without stopping the logic level, and a level of 5 does not stop
    // the status.
    const struct {
        int status, logic;
        bool statusSent, logicSent;
    } cases[] = {{0, 1, true, true}, {1, 0, true, true}, {2, 1, false, true}, {1, 5, true, false}};
    for (const auto& c : cases) {
        // The trace number packs both inputs: 21 stands for status 2 with logic level 1.
        SCOPED_TRACE(c.status * 10 + c.logic);
        m_host.ops.clear();
        config.GetExternalSwitchNode(0)->setInt("switchStatus", c.status);
        config.GetExternalSwitchNode(0)->setInt("switchLogicLevel", c.logic);
        m_ws.SendSwitchSettings();
        EXPECT_EQ(m_host.find('S', 0, 25, 0xF009), c.statusSent);
        EXPECT_EQ(m_host.find('S', 0, 26, 0xE500), c.logicSent);
    }
    m_ws.SetSwitchStatus(1, 1);
    m_ws.SetSwitchStatus(2, 1); // reported, ignored
    EXPECT_EQ(m_host.switchStatus[1], 1);
}

TEST_F(WorkingSetConfig, RowSensorTypesAcrossModules)
{
    // Rows are numbered through all modules. With 3 and 4 rows, rows 0 to 2 belong to the first
    // module and 3 to 6 to the second, so row 6 is the second module's index 3.
    m_host.addModule(0, 1, 3);
    m_host.addModule(1, 2, 4);
    m_ws.SetRowSensorType(0, 1);
    m_ws.SetRowSensorType(3, 2);
    m_ws.SetRowSensorType(6, 1);
    m_ws.SetRowSensorType(7, 2); // past the last module's rows
    EXPECT_EQ(m_host.modules[0].rowSensorTypes[0], 1);
    EXPECT_EQ(m_host.modules[1].rowSensorTypes[0], 2);
    EXPECT_EQ(m_host.modules[1].rowSensorTypes[3], 1);
    EXPECT_EQ(m_ws.GetRowSensorType(3), 2);
    EXPECT_EQ(m_ws.GetRowSensorType(6), 1);
    // 7 is the first row after the last module. Reading it gives -1, which also proves that the
    // write above did not land anywhere.
    EXPECT_EQ(m_ws.GetRowSensorType(7), -1);
    EXPECT_EQ(m_ws.GetRowSensorType(-1), -1);
}

TEST_F(WorkingSetConfig, SystemWriteCapsTheRows)
{
    // Two modules claiming 200 rows each: one cap (214) on every row path.
    m_host.addModule(0, 1, 200).rowSensorTypes[5] = 2;
    m_host.addModule(1, 2, 200);
    m_host.rowSpacing = 0.762;
    m_ws.ConfigWriteSystem();
    int rows = 0;
    for (const SKeltoOp& op : m_host.of('S'))
        if (op.element == 3) {
            ++rows;
            EXPECT_GE(op.subElement, 1);
            EXPECT_LE(op.subElement, 214);
        }
    EXPECT_EQ(rows, 214);
    // Row index 5 is sub-element 6 on the master, and its type 2 sits in the low half of the
    // value.
    EXPECT_EQ(m_host.setValue(3, 6, 0xE301), 0xFFFF0002u);
    // The spacing is sent in thousandths, 0.762 as 762, and so is the timeout below, where 10
    // seconds become 10000.
    EXPECT_EQ(m_host.setValue(0, 3, 0xE20A), 762u);
    EXPECT_EQ(m_host.setValue(0, 29, 0xF010), 0xFFFFFF01u); // master switch in use by default
    EXPECT_EQ(m_host.setValue(0, 12, 0xF007), 10000u);
    EXPECT_EQ(m_host.groundSpeedSends, 1);
    EXPECT_EQ(m_host.sectionConfigs, 1);
}

TEST_F(WorkingSetConfig, BeginAndEnd)
{
    addMaterial("Corn", 0);
    addMaterial("NH3", 4);
    for (int i = 0; i < 3; ++i)
        addChannel(m_set, 0);
    addChannel(m_set, 1);
    // The record of the fourth channel is the only one of type 5, which matters for the readback:
    // 0xE10F is requested for channel 4 and not for channel 1.
    m_host.channelTypes = {0, 0, 0, 5};
    m_ws.BeginConfiguration();
    // The timeout is raised to 7 for the configuration and set to 3 by ConfigEnd, so a sequence
    // that begins must also be ended or the longer timeout stays.
    EXPECT_EQ(m_host.commsTimeout, 7);
    EXPECT_EQ(m_host.operatingModes, std::vector<int>{3});
    EXPECT_EQ(m_host.ops, (std::vector<SKeltoOp>{{'R', 0, 214, 0xF204, 0xFFFFFFFFu}}));

    m_host.ops.clear();
    m_host.addModule(0, 7, 8);
    m_host.addModule(1, 8, 8);
    m_host.reportedModules = 2;
    m_ws.ConfigEnd();
    m_ws.RequestConfigurationReadback();
    EXPECT_EQ(m_host.configCommands, 1);
    EXPECT_EQ(m_host.commsTimeout, 3);
    EXPECT_TRUE(m_host.find('R', 1, 4, 0xE10F));
    EXPECT_FALSE(m_host.find('R', 1, 1, 0xE10F));
    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_TRUE(m_host.find('R', 2, ch, 0xE100));
    // The readback stops at the two reported modules, so nothing is requested from a third.
    EXPECT_TRUE(m_host.find('R', 4, 2, 0xE403));
    EXPECT_TRUE(m_host.find('R', 4, 2, 0xE400));
    EXPECT_FALSE(m_host.find('R', 4, 3, 0xE400));
}

TEST_F(WorkingSetConfig, ModuleReportInTheLog)
{
    SFakeModule& master = m_host.addModule(0, 4711, 8);
    master.capabilities[0xE406] = {{8, 1, 24}};
    master.capabilities[0xE40C] = {{3, 2, 300}}; // clamped to 24
    m_host.addModule(1, 815, 16);
    m_host.reportedModules = 2;
    m_ws.LogModuleReport();
    const std::string log = m_temp.logText();
    // The columns are count, first and maximum, separated by tabs. A capability that was never
    // reported still gets a line, with zeros. Each text is searched for inside the log, so
    // whatever the log puts around it does not matter.
    for (const char* line : {"Reported modules and sensors", "Number of modules=2", "Module[1] Master #4711",
                             "Module[2] Row #815", "Sensor              Cnt\t1st\tMax",
                             "------              ---\t---\t---", "Rows                :8\t1\t24",
                             "Clutches            :3\t2\t24", "Clutch switches     :0\t0\t0"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// ---------------------------------------------------------------------------
// Materials and channels

class ChannelSend : public WorkingSetConfig
{
protected:
    // Channels name their material by index, so the order of these calls matters: Corn is 0,
    // Liquid N 1, Wheat 2 and Potash 3, and a material added by a test becomes 4.
    ChannelSend()
    {
        m_corn = addMaterial("Corn", 0);
        m_liquid = addMaterial("Liquid N", 1);
        m_wheat = addMaterial("Wheat", 2);
        m_potash = addMaterial("Potash", 3);
    }
    ConfigItem *m_corn, *m_liquid, *m_wheat, *m_potash;
};

TEST_F(ChannelSend, SelectionCodes)
{
    // The codes for 2 and 3 are swapped on the master's side. Anything out of range, such as -1 or
    // 7, is sent like 3, as code 2.
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {-1, 2}, {7, 2}};
    for (const auto& e : expected)
        EXPECT_EQ(CKeltoWorkingSet::EncodeSelection(e[0]), e[1]) << e[0];
    // A product type is sent as its number plus one, because 0 means no type. -1 and the unused 3
    // both become 0.
    const int codes[][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {-1, 0}, {3, 0}};
    for (const auto& c : codes)
        EXPECT_EQ(CKeltoWorkingSet::MaterialTypeCode(c[0]), c[1]) << c[0];
}

TEST_F(ChannelSend, MonitorChannel)
{
    addChannel(m_set, 0, 3)->setInt("number_of_rows", 16);
    m_host.channelTypes[0] = 0;
    m_host.channelCount = 1;
    m_ws.ConfigWriteChannels();
    // A seed channel with the same material sends type 1. In monitor mode the type is 0, and the
    // row count is sent as 0 too although 16 rows are configured.
    EXPECT_EQ(m_host.setValue(1, 1, 0xE100), 0u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE100), 0u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE200), 0xFFFFFF00u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE202), 0u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE201), 0u);
}

TEST_F(ChannelSend, SeedChannel)
{
    m_corn->setDouble("rates.max_rate", 85.0);
    m_corn->setDouble("rates.min_rate", 20.0);
    m_corn->setDouble("rates.product_level_alarm", 2.5);
    ConfigItem* channel = addChannel(m_set, 0);
    channel->setInt("number_of_rows", 16);
    channel->setDouble("timing_adjustment", -0.25);
    channel->setDouble("channel_width", 12.192);
    channel->setDouble("gear_ratio", 1.6);
    m_host.channelTypes[0] = 0;
    m_ws.SendMaterialSettings(0);
    // The list is compared in order and in full, so an added, dropped or moved setting fails even
    // if the values stay right.
    EXPECT_EQ(m_host.ddisOf('S', 1, 1),
              (std::vector<int>{0xE100, 15, 14, 0xE101, 0xE105, 0xE104, 0xE10A, 0xE109, 0xE10C}));
    EXPECT_EQ(m_host.setValue(1, 1, 0xE100), 1u);
    // Seed rates are sent in hundredths, 85.0 as 8500, whereas the level alarm below uses
    // thousandths, 2.5 as 2500.
    EXPECT_EQ(m_host.setValue(1, 1, 15), 8500u);
    EXPECT_EQ(m_host.setValue(1, 1, 14), 2000u);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE101), 60u);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE10A), 200u);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE10C), 2500u);
    // The rate goes through the target-rate operations.
    ASSERT_EQ(m_host.channelTargetRates.size(), 1u);
    EXPECT_EQ(m_host.channelTargetRates[0], std::make_pair(0, 0.0));
    ASSERT_EQ(m_host.materialTargetRates.size(), 1u);
    EXPECT_EQ(m_host.materialTargetRates[0], std::make_pair(0, -1.0)); // no presets

    m_host.ops.clear();
    m_ws.SendChannelSettings(0);
    EXPECT_EQ(m_host.ddisOf('S', 2, 1), (std::vector<int>{0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE206, 0xE208,
                                                          0xE200, 0xE20A, 0xE20B, 0xE20C}));
    EXPECT_EQ(m_host.setValue(2, 1, 0xE200), 0xFFFFFF10u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE205), 500u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE206), 360u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE208), 1600u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE20A), 12192u);
    // The timing adjustment is split by sign over two settings, since the values are unsigned:
    // -0.25 puts 0 into the first and its size, 250, into the second.
    EXPECT_EQ(m_host.setValue(2, 1, 0xE20B), 0u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE20C), 250u);
}

TEST_F(ChannelSend, GranularAndAnhydrous)
{
    m_wheat->setDouble("density", 0.8);
    m_wheat->setDouble("spreader_constant", 123.4);
    m_wheat->setInt("seeds_per_kilogram", 30000);
    m_wheat->setDouble("rates.max_rate", 150.0);
    addChannel(m_set, 2)->setInt("flush_enable", 2);
    m_host.channelTypes[0] = 1;
    m_ws.SendMaterialSettings(0);
    m_ws.SendChannelSettings(0);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE100), 2u);
    // The factors differ by setting: the density 0.8 is multiplied by a million, the spreader
    // constant 123.4 by a thousand, and the seeds per kilogram are sent as they are.
    EXPECT_EQ(m_host.setValue(1, 1, 121), 800000u);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE102), 123400u);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE103), 30000u);
    EXPECT_EQ(m_host.setValue(1, 1, 10), 15000u); // 150 kg/ha = 15000 mg/m^2
    // The stored selection 2 passes through the code table and is sent as 3.
    EXPECT_EQ(m_host.setValue(2, 1, 0xE20D), 3u);

    m_host.ops.clear();
    ConfigItem* nh3 = addMaterial("NH3", 4);
    nh3->setDouble("rates.product_level_alarm", 100.0);
    ConfigItem* channel = addChannel(m_set, 4);
    channel->setInt("flush_enable", 3);
    // The second channel has index 1, so its operations carry sub-element 2. Record type 5 leads
    // to the shorter lists below, in which the flush setting is not sent although it is stored.
    m_host.channelTypes[1] = 5;
    m_ws.SendMaterialSettings(1);
    m_ws.SendChannelSettings(1);
    EXPECT_EQ(m_host.ddisOf('S', 1, 2), (std::vector<int>{0xE100, 10, 9, 0xE10B, 0xE10E, 0xE10D}));
    EXPECT_EQ(m_host.setValue(1, 2, 0xE10B), 100000u);
    EXPECT_EQ(m_host.setValue(1, 2, 0xE10E), 1209580u); // 4354.48675 kg/h in g/s x 1000
    EXPECT_EQ(m_host.setValue(2, 2, 0xE207), 100018u);  // the anhydrous K factor default
    EXPECT_EQ(m_host.ddisOf('S', 2, 2), (std::vector<int>{0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE207, 0xE20A}));
}

TEST_F(ChannelSend, LiquidChannel)
{
    // 100 L/ha is 1000000 in the master's unit: a truncating conversion
    // gives 999999.
    m_liquid->setDouble("rates.max_rate", 100.0);
    // The factor is 10000, so 37.5 becomes 375000.
    m_liquid->setDouble("rates.min_rate", 37.5);
    m_liquid->setDouble("high_flow_limit", 12.0);
    m_liquid->setDouble("rates.product_level_alarm", 50.0);
    ConfigItem* channel = addChannel(m_set, 1);
    // A stored 0 is not the same as a missing key. With 0 the K factor 0xE207 is left out of the
    // list below; once the key is removed, the default 195910 is sent.
    channel->setDouble("k_factor", 0.0);
    channel->setInt("valve_locking", 2);
    channel->setInt("flush_enable", 1);
    m_host.channelTypes[0] = 2;
    m_ws.SendMaterialSettings(0);
    m_ws.SendChannelSettings(0);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE100), 3u);
    EXPECT_EQ(m_host.setValue(1, 1, 5), 1000000u);
    EXPECT_EQ(m_host.setValue(1, 1, 4), 375000u);
    EXPECT_EQ(m_host.setValue(1, 1, 0xE107), 200000u); // 12 L/min in mm^3/s
    EXPECT_EQ(m_host.setValue(1, 1, 0xE108), 50000u);
    EXPECT_EQ(m_host.ddisOf('S', 2, 1),
              (std::vector<int>{0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE209, 0xE20A, 0xE20B, 0xE20C, 0xE20D}));
    // Both selections use the same code table: valve locking 2 goes out as 3, flush enable 1 as 1.
    EXPECT_EQ(m_host.setValue(2, 1, 0xE209), 3u);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE20D), 1u);

    // The default K factor when none is stored.
    m_host.ops.clear();
    channel->removeChild("k_factor");
    m_ws.SendChannelSettings(0);
    EXPECT_EQ(m_host.setValue(2, 1, 0xE207), 195910u);
}

TEST_F(ChannelSend, InvalidMaterialSendsOnlyItsType)
{
    // -1 is no material at all and 9 lies past the four in the list; both have to be caught before
    // the material is looked up.
    addChannel(m_set, -1);
    addChannel(m_set, 9);
    m_host.channelCount = 2;
    m_host.channelTypes = {0, 2, -1, -1}; // records out of step with the settings
    m_ws.ConfigWriteChannels();
    for (int sub : {1, 2}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(m_host.ddisOf('S', 1, sub), std::vector<int>{0xE100});
        EXPECT_EQ(m_host.ddisOf('S', 2, sub), (std::vector<int>{0xE100, 0xE201}));
        EXPECT_EQ(m_host.setValue(1, sub, 0xE100), 0u);
    }
    EXPECT_EQ(m_host.setValue(2, 2, 0xE201), 2u);
    // Without a valid material no target rate is set either, so the record types 0 and 2 given
    // above do not lead to one.
    EXPECT_TRUE(m_host.channelTargetRates.empty());
}

TEST_F(ChannelSend, TwoChannelModelSendsTwo)
{
    for (int i = 0; i < 4; ++i)
        addChannel(m_set, 0);
    m_host.channelTypes = {0, 0, 0, 0};
    // Four channels are stored and four records are filled, but the channel count of the model is
    // what bounds the write: nothing may reach channels 3 and 4.
    m_host.channelCount = 2;
    m_ws.ConfigWriteChannels();
    EXPECT_TRUE(m_host.on(1, 3).empty());
    EXPECT_TRUE(m_host.on(2, 3).empty());
    EXPECT_TRUE(m_host.on(2, 4).empty());
    EXPECT_EQ(m_host.setValue(2, 2, 0xE201), 2u);
    // The long configuration command comes first.
    EXPECT_EQ(m_host.ops.front(), (SKeltoOp{'S', 0, 14, 0xF008, 1003}));
}

} // namespace
