// The product-control manager's model: material and sensor kinds with their
// pictures, the product codes, system models and module types, rate DDIs and
// units, the GUI events, channel masks, and the caps on modules and rows.
#include "TestTime.h"
#include "KeltoBench.h"

#include "core/Preferences/PreferenceAccess.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/PDSensor.h"
#include "plugins/PDControl/ProductKinds.h"
#include "utilities/UnitsConverter.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Exercises the product-control manager directly, without the plugin or its forms. Lookup
// functions are checked against tables, while the manager's state is built up by feeding it
// process data through Report and reading it back through its getters. What it logs lands in a
// temporary root, and the message boxes it raises are collected by a recorder on another thread,
// so tests wait for a box they expect and pause before concluding that none came. Several reports
// act differently depending on the communication state, which is why some tests set that state
// first.
class Model : public KeltoTree
{
protected:
    void SetUp() override
    {
        // Subscribed before its thread starts, so the recorder is listening by the time a test can
        // raise a box.
        boxes = std::make_unique<CBoxRecorder>();
        boxes->Subscribe(SMessageBoxDataMessage::eMessageType);
        boxes->Start(QThread::NormalPriority);
    }
    // Ends the recorder while the manager and the log are still alive, as both are members
    // destroyed later.
    void TearDown() override { boxes.reset(); }

    void Report(int element, int subElement, int ddi, std::uint32_t value)
    {
        kelto.HandleProcessData(SProcessDataMessage(3, element, subElement, ddi, value));
    }
    bool LogHas(const std::string& text) { return log.logText().find(text) != std::string::npos; }
    // Boxes reach the recorder on its own thread.
    int BoxesWithHeading(const QString& heading, int expected)
    {
        // Polls in steps of 2 ms and stops early once enough boxes have come. It returns the count
        // even after running out of turns, so a missing box shows up as a failed comparison and
        // not as a hang.
        for (int i = 0; i < ScaledTimeoutMs(500) && boxes->CountHeading(heading) < expected; ++i)
            QThread::msleep(2);
        return boxes->CountHeading(heading);
    }

    // Declared before the manager, so it is built earlier and destroyed later, and the log covers
    // the manager's whole life.
    LoggedTempRoot log{14};
    std::unique_ptr<CBoxRecorder> boxes;
    CKelto kelto;
};

TEST_F(Model, MaterialAndSensorPictures)
{
    const char* materials[] = {"seed_icon.png", "liquid_icon.png", "granular_seed_icon.png",
                               "granular_fertalizer_icon.png", "anhydrous_icon.png", "no_material_icon.png",
                               "no_material_icon.png"};
    // Types 5 and 6 share the picture for no material.
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ(materials[type], CMaterial::GetTypeIconName(type)) << type;
    // Codes outside the table fall back to the seed picture instead of an empty name.
    EXPECT_EQ("seed_icon.png", CMaterial::GetTypeIconName(7));
    EXPECT_EQ("seed_icon.png", CMaterial::GetTypeIconName(-1));
    // Having a picture does not make a type valid: 5 and 6 have one and are still refused.
    for (int type : {-1, 5, 6, 7})
        EXPECT_FALSE(CMaterial::IsValidType(type)) << type;
    for (int type = 0; type <= 4; ++type)
        EXPECT_TRUE(CMaterial::IsValidType(type)) << type;

    const char* sensors[] = {"hopper_sensor_icon.png", "rpm_sensor_icon.png", "pressure_sensor_icon.png",
                             "ground_speed_sensor_icon.png", "external_switches.png",
                             "liquid_pressure_sensor_icon.png"};
    // Sensor kinds count from 1 and the array from 0, so kind 6 is compared with entry 5. Kind 0
    // falls back to the first picture.
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_EQ(sensors[kind - 1], CPDSensor::GetTypeIconName(kind)) << kind;
    EXPECT_EQ("hopper_sensor_icon.png", CPDSensor::GetTypeIconName(0));

    CMaterial material(CMaterial::eGranularSeed);
    EXPECT_EQ(2, material.GetType());
    EXPECT_EQ(0.0, material.m_density);
    material.SetType(CMaterial::eLiquid);
    EXPECT_EQ(1, material.GetType());
}

TEST_F(Model, TheThreeProductCodes)
{
    // One product has three different numbers. Liquid, for example, is material 1, channel type 2
    // and code 3. In these rows the code is the channel type plus one, so a material without a
    // channel type, -1, gets code 0.
    const struct {
        int material, channel, code;
    } cases[] = {{0, 0, 1}, {1, 2, 3}, {2, 1, 2}, {3, 4, 5}, {4, 5, 6}, {5, -1, 0}, {6, -1, 0}, {9, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        bool known = false;
        EXPECT_EQ(c.channel, ProductKinds::MaterialToChannelType(c.material, &known));
        // A channel type of -1 has two meanings that only this flag separates: materials 5 and 6
        // are known but have no channel type, while 9 is not known at all.
        EXPECT_EQ(c.material <= 6, known);
        EXPECT_EQ(c.code, ProductKinds::ChannelTypeToMaterialCode(c.channel));
        // The way back is checked only for real channel types, because code 0 is shared by all
        // materials that have none.
        if (c.channel >= 0) {
            EXPECT_EQ(c.channel, ProductKinds::MaterialCodeToChannelType(c.code));
        }
        // The settings accessor answers from the same place.
        EXPECT_EQ(c.channel, CKeltoConfig::MaterialTypeToProductType(c.material));
        EXPECT_EQ(c.code, CKeltoConfig::GetWSMTProductCode(c.channel));
    }
    // This channel type exists but has no material code, so it gives 0 as well.
    EXPECT_EQ(0, ProductKinds::ChannelTypeToMaterialCode(ProductKinds::eChannelVolume));
}

TEST_F(Model, SystemModelsAndModuleTypes)
{
    // The last three rows are codes outside the supported set. They still get a name and a count
    // of four channels, so callers must ask IsSupportedModel and not judge by the count.
    const struct {
        int code;
        const char* name;
        const char* shortName;
        int channels;
        bool supported;
    } models[] = {{0, "4 Channel Planter / Drill", "PDC", 4, true},
                  {2, "Air Seeder", "AS", 4, true},
                  {7, "2 Channel Granular", "2CG", 2, true},
                  {8, "4 Channel Granular", "4CG", 4, true},
                  {9, "2 Channel Liquid", "2CL", 2, true},
                  {10, "4 Channel Liquid", "4CL", 4, true},
                  {11, "Multifunction Granular/Liquid", "MGL", 4, true},
                  {17, "2 Channel Anhydrous", "NH3", 2, true},
                  {1, "Unknown", "?WSMT?", 4, false},
                  {18, "Unknown", "?WSMT?", 4, false},
                  {255, "Unknown", "?WSMT?", 4, false}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.code);
        EXPECT_EQ(m.name, CKelto::GetSystemModelName(m.code));
        // For module type 0, the master, the short name comes from the model in the second
        // argument. The other types below are named by their type.
        EXPECT_EQ(m.shortName, CKelto::GetModuleShortName(0, m.code));
        EXPECT_EQ(m.channels, CKelto::GetModelChannelCount(m.code));
        // Two functions answer the same question and have to agree for each model.
        EXPECT_EQ(m.channels, CKelto::GetChannelCountForModel(m.code));
        EXPECT_EQ(m.supported, CKelto::IsSupportedModel(m.code));
    }
    EXPECT_TRUE(kelto.IsModelUnsupported()); // 255 until reported
    // Entry 0 only pads the array so that the index equals the module type; the loop starts at 1
    // and does not read it.
    const char* modules[] = {nullptr, "18R", "16R2H", "rso", "bridge", "BOM", "BSM", "CSM", "POM", "pom(HT)",
                             "pom(Fert)", "TCOM"};
    // A short name does not imply support: types 2, 3, 9 and 10 are named but refused.
    const bool supported[] = {true, true, false, false, false, true, true, true, true, false, false, true};
    for (int type = 1; type <= 11; ++type) {
        EXPECT_EQ(modules[type], CKelto::GetModuleShortName(type, 8)) << type;
        EXPECT_EQ(supported[type], CKelto::IsSupportedModuleType(type)) << type;
    }
    EXPECT_EQ("unknown", CKelto::GetModuleShortName(255, 8));
    EXPECT_EQ("unknown", CKelto::GetModuleShortName(40, 8));
}

TEST_F(Model, RateDdisAndUnits)
{
    const struct {
        int material, ddi;
        const char* unit;
        const char* imperial;
    } cases[] = {{0, 11, "kS/ha", "kS/a"}, {1, 1, "L/ha", "gal/a"}, {2, 6, "kg/ha", "lbs/a"},
                 {3, 6, "kg/ha", "lbs/a"}, {4, 6, "kg/ha", "lbs/a"}, {5, -1, "", ""}};
    CUnitsConverter imperial;
    imperial.SetDistanceUnits(eImperialFeetAndInches);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        // The same channel is given one material after another, so the DDI and the unit must
        // follow the new material and keep nothing of the previous one.
        kelto.SetChannelMaterial(1, CMaterial(c.material));
        EXPECT_EQ(c.ddi, kelto.GetChannelRateDDI(1));
        EXPECT_EQ(c.ddi, kelto.GetMaterialRateDDI(1));
        const int type = kelto.GetChannel(1)->GetType();
        EXPECT_STREQ(c.unit, kelto.GetChannel(1)->GetRateUnit().GetName());
        EXPECT_STREQ(c.unit, CKelto::GetDisplayRateUnit(type).GetName());
        // The converter is a global pointer to a local of this test. It is set just for the
        // imperial check and cleared right after, since the next round expects metric units again
        // and the pointer must not outlive the test.
        PreferenceAccess::SetUnitsConverter(&imperial);
        EXPECT_STREQ(c.imperial, CKelto::GetDisplayRateUnit(type).GetName());
        PreferenceAccess::SetUnitsConverter(nullptr);
    }
}

TEST_F(Model, EventsHaveTheirOwnTypes)
{
    std::set<int> types;
    for (int number = eKeltoFirstEvent; number <= eKeltoLastEvent; ++number) {
        const QEvent::Type type = KeltoEventType(number);
        // Never a bus message's event type (1000 + bus type).
        EXPECT_FALSE(type >= QEvent::User && type < QEvent::User + 128) << number;
        // The mapping must work in both directions, because a receiver gets the QEvent type and
        // has to recover the number.
        EXPECT_EQ(number, KeltoEventNumber(type));
        types.insert(type);
    }
    // The set drops duplicates, so two numbers sharing one type would make it smaller than 19.
    EXPECT_EQ(19u, types.size());
    // Numbers outside the range give None, and a bus message's type gives 0, so neither is
    // mistaken for one of these events.
    EXPECT_EQ(QEvent::None, KeltoEventType(1000));
    EXPECT_EQ(0, KeltoEventNumber(static_cast<QEvent::Type>(QEvent::User + 3)));

    // FromReport returns a raw pointer that the caller owns, hence the unique_ptr. The two bytes
    // lead to opposite values in all four flags.
    std::unique_ptr<CRowFlagsEvent> all(CRowFlagsEvent::FromReport(4, 0x54));
    std::unique_ptr<CRowFlagsEvent> none(CRowFlagsEvent::FromReport(4, 0x02));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(1, all->m_flags[i]) << i;
        EXPECT_EQ(0, none->m_flags[i]) << i;
    }
    const CPopulationEvent population;
    // Rows count from 0, so -1 is the default that names no row.
    EXPECT_EQ(-1, population.m_rowA);
    EXPECT_EQ(-1, population.m_rowB);
    const CMasterSwitchEvent masterSwitch;
    EXPECT_TRUE(masterSwitch.m_connected);
    EXPECT_FALSE(masterSwitch.m_on);
    EXPECT_EQ(-1, CSpacingEvent().m_row);

    CPDChannel* channel = kelto.GetChannel(2);
    channel->m_stateWord = 7;
    channel->m_actualRate = 12.5;
    channel->m_value0xE21E = 99;
    channel->m_kFactor = 195.9;
    // The event takes a snapshot of the channel's fields set above, and the caller owns it. The K
    // factor travels in the details event instead.
    std::unique_ptr<CChannelStatusEvent> status(channel->MakeStatusEvent());
    EXPECT_EQ(eKeltoChannelStatus, status->Number());
    EXPECT_EQ(2, status->m_channel);
    EXPECT_EQ(7, status->m_stateWord);
    EXPECT_EQ(12.5, status->m_actualRate);
    EXPECT_EQ(99, status->m_value0xE21E);
    std::unique_ptr<CChannelDetailsEvent> details(channel->MakeDetailsEvent());
    EXPECT_EQ(195.9, details->m_kFactor);
    // Copying has to keep both the event type and the payload.
    const CChannelStatusEvent copy(*status);
    EXPECT_EQ(copy.type(), status->type());
    EXPECT_EQ(99, copy.m_value0xE21E);
}

TEST_F(Model, ChannelRecords)
{
    // Names count from 1 and indexes from 0: channel index 3 is "CH 4".
    EXPECT_EQ("CH 1", kelto.GetChannel(0)->GetName());
    EXPECT_EQ("CH 4", kelto.GetChannel(3)->GetName());
    EXPECT_EQ(3, kelto.GetChannel(3)->m_channelIndex);
    EXPECT_EQ(6, kelto.GetType());
    EXPECT_EQ(3, kelto.GetKind());
    EXPECT_EQ("Multi-Application Control", kelto.GetName());
    EXPECT_EQ(0, kelto.GetConfiguredChannelCount());
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eSeed));
    EXPECT_EQ(1, kelto.GetConfiguredChannelCount());
    // Giving a channel its material leaves it switched on. Channels without a material don't
    // count, so switching off this single one is enough for all to be off.
    EXPECT_FALSE(kelto.AllChannelsOff());
    kelto.SetChannelOn(1, false);
    EXPECT_TRUE(kelto.AllChannelsOff());

    CPDChannel* channel = kelto.GetChannel(0);
    EXPECT_EQ(-1, channel->GetSectionOnMask()); // fewer than two sections
    channel->SetSectionCount(3);
    channel->SetSectionOnBit(0, true);
    channel->SetSectionOnBit(2, true);
    channel->SetSectionOnBit(32, true);
    channel->SetSectionOnBit(-1, true);
    // Bits 0 and 2 give 1 + 4 = 5. The calls for bits 32 and -1 lie outside the mask and must
    // change nothing.
    EXPECT_EQ(5, channel->GetSectionOnMask());
    EXPECT_EQ(0, channel->GetEffectiveSectionMask()); // nothing flows
    channel->SetActualFlow(0.5);
    // Any flow above zero lets the mask through, so 0.5 is enough to turn 0 into 5.
    EXPECT_EQ(5, channel->GetEffectiveSectionMask());
    channel->SetSectionStatusBit(31, false);
    // The status mask starts with all bits set, so clearing the topmost one, bit 31, leaves
    // 0x7FFFFFFF.
    EXPECT_EQ(0x7FFFFFFF, channel->m_sectionStatusMask);
    // 0x0D is binary 1101, that is bits 0, 2 and 3, which are printed counting from 1.
    EXPECT_EQ("1, 3, 4", CKelto::FormatBitList(0x0D));
    EXPECT_EQ("", CKelto::FormatBitList(0));
}

TEST_F(Model, ModulesAndRowsAreCapped)
{
    // Module 1 absent, module 2 present: no leading present module.
    Report(4, 2, 0xE403, (1u << 24) | 77);
    // The top byte of the value is the module type, and the sub-element is its position counted
    // from 1. Only the unbroken run from position 1 is counted, so module 2 on its own gives 0;
    // once module 1 reports, the count jumps to 2.
    EXPECT_EQ(0, kelto.GetModuleCount());
    EXPECT_EQ(0, kelto.GetRowCount());
    Report(4, 1, 0xE403, 0x00012345);
    EXPECT_EQ(2, kelto.GetModuleCount());
    EXPECT_EQ(0, kelto.GetCurrentModule());
    // 300 is stored as 214, the cap for a single module as well as for the total.
    kelto.SetModuleRowCount(0, 300);
    kelto.SetModuleRowCount(1, 214);
    CKeltoModule module;
    ASSERT_TRUE(kelto.GetModule(0, module));
    EXPECT_EQ(214, module.m_rowCount);
    // One cap for every row path: two full modules still make 214 rows.
    EXPECT_EQ(214, kelto.GetRowCount());
    // Index 20 is past the last of the twenty slots. Index 5 is a valid slot in which no module
    // has reported. Both return false.
    EXPECT_FALSE(kelto.GetModule(20, module));
    EXPECT_FALSE(kelto.GetModule(5, module));

    // Reports for modules beyond the twenty held, and rows beyond 214.
    Report(4, 21, 0xE403, 0x01000001);
    // Positions count from 1, so 0 is out of range too and is logged with the same text.
    Report(4, 0, 0xE403, 0x01000001);
    EXPECT_TRUE(LogHas("WSMT reported module 21: more than 20 modules, ignored"));
    EXPECT_TRUE(LogHas("WSMT reported module 0: more than 20 modules, ignored"));
    Report(3, 215, 0xE300, 1);
    EXPECT_TRUE(LogHas("WSMT reported row 215: more than 214 rows, ignored"));
    // The module count is awaited in this state. The reported 25 is cut to 20, and the manager
    // moves on to waiting for the module reports.
    kelto.SetCommsState(CKelto::eStateModuleCount);
    Report(0, 214, 0xF204, 25);
    EXPECT_EQ(20, kelto.GetReportedModuleCount());
    EXPECT_EQ(CKelto::eStateModuleReports, kelto.GetCommsState());

    // Capabilities: clamped to each DDI's limit, 255 (not reported) as 0.
    Report(4, 1, 0xE407, 0xFF020109); // count 9, first 1, max 255
    // Starting at -1 shows that the call really filled in all three values. The reported count of
    // 9 is cut to 5, this DDI's limit.
    int count = -1, first = -1, max = -1;
    ASSERT_TRUE(kelto.GetModuleRecord(0)->GetCapability(0xE407, count, first, max));
    EXPECT_EQ(5, count);
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, max);
    // Nothing was reported for this DDI, so the call returns false instead of zeros.
    EXPECT_FALSE(kelto.GetModuleRecord(0)->GetCapability(0xE40A, count, first, max));
    EXPECT_EQ(5, kelto.SumModuleCapability(0, 1, 0));
    EXPECT_EQ(0, kelto.SumModuleCapability(0, 9, 0));
}

TEST_F(Model, HopperAlarmEpisodes)
{
    SKeltoHopper hopper;
    EXPECT_FALSE(hopper.WasAlarmShown());
    hopper.AddAlarm();
    hopper.AddAlarm();
    EXPECT_TRUE(hopper.WasAlarmShown());
    // The counter does double duty: it holds the number of alarms, and being above zero means the
    // alarm was shown.
    EXPECT_EQ(2, hopper.m_alarmCounter);
    hopper.ResetAlarm();
    EXPECT_FALSE(hopper.WasAlarmShown());
    CLiquidPressureSensor sensor;
    EXPECT_FALSE(sensor.IsPresent());
    SLiquidPressureSensorSettings settings;
    settings.range = 100;
    settings.highAlarm = 250.9;
    settings.lowAlarmDelay = 2.7;
    kelto.SetLiquidPressureValues(1, settings);
    EXPECT_TRUE(kelto.GetLiquidPressureSensor(1).IsPresent());
    // Fractions are cut off and not rounded: 250.9 becomes 250, and a delay of 2.7 becomes 2.
    EXPECT_EQ(250, kelto.GetLiquidPressureSensor(1).m_highAlarm);
    EXPECT_EQ(2, kelto.GetLiquidPressureSensor(1).m_lowAlarmDelay);
    EXPECT_EQ(1, kelto.GetLiquidPressureCount());
    // The ordinal counts present sensors only. Sensor 1 is the first present one and gets 0;
    // sensor 0 is absent and gets -1.
    EXPECT_EQ(0, kelto.GetLiquidPressureOrdinal(1));
    EXPECT_EQ(-1, kelto.GetLiquidPressureOrdinal(0));
}

TEST_F(Model, MovingAModule)
{
    Report(4, 1, 0xE403, (1u << 24) | 1);
    Report(4, 2, 0xE403, 0x00000002); // the master, second
    Report(4, 3, 0xE403, (5u << 24) | 3);
    ASSERT_EQ(1, kelto.GetCurrentModule());
    // Both arguments are positions counted from 1, while GetCurrentModule returns an index from 0:
    // moving the master from 2 to 1 takes the index from 1 to 0.
    kelto.MoveModule(2, 1);
    EXPECT_EQ(0, kelto.GetCurrentModule());
    EXPECT_EQ(0, kelto.GetModuleRecord(0)->m_type);
    // Moving also queues a message for the device, with the old position as sub-element and the
    // new one as value. It is copied here, so the later moves can't change it.
    const SProcessDataMessage set = kelto.GetCheckList().back();
    EXPECT_EQ(4, set.m_element);
    EXPECT_EQ(2, set.m_subElement);
    EXPECT_EQ(0xE405, set.m_ddi);
    EXPECT_EQ(1u, set.m_value);
    kelto.MoveModule(2, 1); // back: the master at 1 follows to 2
    EXPECT_EQ(1, kelto.GetCurrentModule());
    kelto.MoveModule(2, 3);
    EXPECT_EQ(2, kelto.GetCurrentModule());
    kelto.MoveModule(1, 2); // neither at 1 nor 2: stays
    EXPECT_EQ(2, kelto.GetCurrentModule());
    // Moving a module onto its own position must queue no message.
    const std::size_t listed = kelto.GetCheckListSize();
    kelto.MoveModule(3, 3);
    EXPECT_EQ(listed, kelto.GetCheckListSize());
}

TEST_F(Model, OneUnsupportedBoxPerManager)
{
    // Boxes about unsupported equipment are raised from this state on, not in the initial state 0.
    kelto.SetCommsState(CKelto::eStateIdentify);
    Report(4, 2, 0xE403, (2u << 24) | 9);
    EXPECT_TRUE(LogHas("Unsupported Module Type: 2"));
    EXPECT_EQ(1, BoxesWithHeading("Unsupported Dj Module", 1));
    // The low byte is the model, here 0xFF or 255.
    Report(0, 216, 0xF206, 0x000200FF); // an unknown model afterwards
    EXPECT_EQ(255, kelto.GetSystemModel());
    EXPECT_TRUE(kelto.IsModelUnsupported());
    Report(4, 3, 0xE403, (3u << 24) | 9);
    // Nothing can be waited for when no box is expected, so the recorder's thread gets time to
    // deliver an unwanted one before the counts are read.
    QThread::msleep(50);
    EXPECT_EQ(0, boxes->CountHeading("Unsupported Working Set Master!"));
    EXPECT_EQ(1, boxes->CountHeading("Unsupported Dj Module"));
}

TEST_F(Model, AnUnknownModelIsWarnedOfOnce)
{
    Report(0, 216, 0xF206, 0x00020063); // in state 0: no box
    kelto.SetCommsState(CKelto::eStateIdentify);
    Report(0, 216, 0xF206, 0x00020063);
    // The repeated report must not raise a second box.
    Report(0, 216, 0xF206, 0x00020063);
    EXPECT_EQ(1, BoxesWithHeading("Unsupported Working Set Master!", 1));
    QThread::msleep(50);
    EXPECT_EQ(1, boxes->CountHeading("Unsupported Working Set Master!"));
    // The type comes from the third byte of 0x00020063, which is 2; the low byte 0x63 is model 99,
    // one the manager doesn't know.
    EXPECT_EQ(2, kelto.GetWorkingSetType());
    // The model report in the identification state asks for every module.
    EXPECT_EQ(20u + 0u, kelto.GetRequestQueueSize());
}

} // namespace
