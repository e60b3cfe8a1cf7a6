// The values the master reports, as the product-control manager stores and
// posts them: channel rates, flows, totals and calibration readings,
// material levels and tank pressure, row states and their decoding, hopper,
// rpm and pressure sensors, the system element (master switch, work state,
// the minimum-speed notice and its hold-off, model, module count, supply
// voltages, monitored rows, factory-reset progress), the master's firmware
// and identity boxes, the tractor ECU's software id, and the totals, levels
// and speed-source commands.
#include "KeltoBoxRecorder.h"
#include "KeltoTree.h"
#include "TempRoot.h"

#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/SectionStatusEvent.h"
#include "libs/can/CanPort.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using keltoboxes::CBoxRecorder;

// Id of the notification that Delivered() posts behind a test's own events; customEvent counts it
// in markers, so it does not show up in the counts the tests check.
constexpr int kMarker = 4242;

// Copies of what the manager posted, in order.
class CEventLog : public QObject
{
public:
    std::vector<CChannelStatusEvent> status;
    std::vector<CChannelDetailsEvent> details;
    std::vector<CSensorValueEvent> sensors;
    std::vector<CRowDataEvent> rows;
    std::vector<CMaterialValueEvent> materials;
    std::vector<CMasterSwitchEvent> switches;
    std::vector<CGroundSpeedEvent> speeds;
    std::vector<CPopulationEvent> populations;
    std::vector<int> sectionChannels;
    std::vector<int> sectionStates0;
    // The auto-config results handed over, taken from their events.
    std::vector<std::shared_ptr<ConfigItem>> autoConfig;
    // Delivered() waits for this to rise.
    int markers = 0;
    // Events of a kind the log does not store, including notifications other than the marker.
    int other = 0;

    // Assigns a fresh log over this one, which also sets markers back to 0; Delivered() copes
    // because it reads the count anew at each call.
    void Clear() { *this = CEventLog(); }
    // QObject deletes its copy assignment, so the fields are copied by hand and the QObject base
    // is left alone. A field added to the class must be added here too, or Clear() will leave its
    // old content behind.
    CEventLog& operator=(const CEventLog& o)
    {
        status = o.status;
        details = o.details;
        sensors = o.sensors;
        rows = o.rows;
        materials = o.materials;
        switches = o.switches;
        speeds = o.speeds;
        populations = o.populations;
        sectionChannels = o.sectionChannels;
        sectionStates0 = o.sectionStates0;
        autoConfig = o.autoConfig;
        markers = o.markers;
        other = o.other;
        return *this;
    }
    CEventLog() = default;

protected:
    // Qt calls this for each posted user event and deletes the event once it has been handled, so
    // the log keeps copies and not pointers.
    void customEvent(QEvent* event) override
    {
        // Section status has a type constant of its own and is tested before the switch, which
        // works on the numbers from KeltoEventNumber.
        if (event->type() == QEvent::Type(CSectionStatusEvent::kEventType)) {
            auto* e = static_cast<CSectionStatusEvent*>(event);
            sectionChannels.push_back(e->GetChannel());
            sectionStates0.push_back(e->GetState(0));
            return;
        }
        switch (KeltoEventNumber(event->type())) {
        case eKeltoChannelStatus: status.push_back(*static_cast<CChannelStatusEvent*>(event)); break;
        case eKeltoChannelDetails: details.push_back(*static_cast<CChannelDetailsEvent*>(event)); break;
        case eKeltoSensorValue: sensors.push_back(*static_cast<CSensorValueEvent*>(event)); break;
        case eKeltoRowData: rows.push_back(*static_cast<CRowDataEvent*>(event)); break;
        case eKeltoMaterialValue: materials.push_back(*static_cast<CMaterialValueEvent*>(event)); break;
        case eKeltoMasterSwitch: switches.push_back(*static_cast<CMasterSwitchEvent*>(event)); break;
        case eKeltoGroundSpeed: speeds.push_back(*static_cast<CGroundSpeedEvent*>(event)); break;
        case eKeltoPopulation: populations.push_back(*static_cast<CPopulationEvent*>(event)); break;
        case eKeltoAutoConfig:
            // The node is taken out of the event and owned by the log from here on. The pointer is
            // shared because operator= copies the vector, which a unique_ptr would not allow.
            autoConfig.emplace_back(static_cast<CAutoConfigEvent*>(event)->TakeNode());
            break;
        case eKeltoNotification:
            // The marker returns early so that it does not raise other.
            if (static_cast<CNotificationEvent*>(event)->m_id == kMarker) {
                ++markers;
                return;
            }
            ++other;
            break;
        default: ++other; break;
        }
    }
};

// Fixture with a manager whose clock, field state, event receiver and message boxes are under the
// test's control. Master reports are fed in with Report(), and results are read from the manager
// itself, from log after Delivered(), or from boxes after a drain.
class Values : public KeltoTree
{
protected:
    // The manager's clock reads m_now, so time stands still until a test moves it; hold-offs can
    // be tested without waiting.
    Values() : kelto(nullptr, [this] { return m_now; })
    {
        kelto.SetEventReceiver(&log);
        kelto.SetFieldOpenQuery([this] { return m_fieldOpen; });
    }
    // Detaches the log before the members are torn down, so the manager has no receiver while it
    // is being destroyed.
    ~Values() override { kelto.SetEventReceiver(nullptr); }

    // Feeds one value message straight into the manager, as if the master had sent it.
    // Sub-elements count from 1 where the manager's tables count from 0, so channel 0 is reported
    // as sub-element 1; sub-element 0 addresses the whole group.
    void Report(int element, int sub, int ddi, std::uint32_t value)
    {
        kelto.HandleProcessData(SProcessDataMessage(SProcessDataMessage::eValue, element, sub, ddi, value));
    }
    // Everything posted so far has arrived (a marker posted after it came).
    void Delivered()
    {
        // The count is compared with its value at entry and not with 1, so the helper can be
        // called several times in a test and after Clear().
        const int before = log.markers;
        // Qt delivers events of equal priority to one receiver in the order they were posted, so
        // once the marker is in, those posted before it are in as well.
        kelto.PostEvent(new CNotificationEvent(kMarker, QString()));
        // A fatal assertion in a helper leaves only the helper: after a timeout the test is marked
        // failed but its next lines still run.
        ASSERT_TRUE(boxes.WaitUntil([&] { return log.markers > before; }));
        boxes.Drain();
    }
    // The values in the manager's check list for one address, in list order. Tests use it to see
    // which commands were issued and how often. The lock is held while the list is walked.
    std::vector<std::uint32_t> Sets(int element, int sub, int ddi)
    {
        std::vector<std::uint32_t> out;
        CKeltoLocker guard(kelto.GetMutex());
        for (const SProcessDataMessage& m : kelto.GetCheckList())
            if (m.m_element == element && m.m_subElement == sub && m.m_ddi == ddi)
                out.push_back(m.m_value);
        return out;
    }
    // Counts queued value requests for one address. Equal requests are merged in the queue, so a
    // result of 1 shows that the value was asked for, not that it was asked for just once.
    int Requests(int element, int sub, int ddi)
    {
        int n = 0;
        CKeltoLocker guard(kelto.GetMutex());
        for (const SProcessDataMessage& m : kelto.GetQueuedRequests())
            if (m.m_command == SProcessDataMessage::eRequestValue && m.m_element == element
                && m.m_subElement == sub && m.m_ddi == ddi)
                ++n;
        return n;
    }
    int BoxesShown(const QString& heading) const
    {
        int n = 0;
        for (const keltoboxes::SShownBox& b : boxes.m_shown)
            n += b.heading == heading ? 1 : 0;
        return n;
    }
    // The recorder keeps the ids of closed boxes as text, hence the conversion before comparing.
    bool Closed(int id) const
    {
        for (const QString& c : boxes.m_closed)
            if (c == QString::number(id))
                return true;
        return false;
    }

    // Members are built in this order and destroyed in reverse. The log root, clock, field flag,
    // event log and box recorder therefore exist before the manager and outlive it, which matters
    // because the manager holds callbacks and a pointer into them.
    LoggedTempRoot logRoot{8};
    std::int64_t m_now = 1000;
    bool m_fieldOpen = false;
    CEventLog log;
    CBoxRecorder boxes;
    // Stays last, so that what it refers to is built first and destroyed after it.
    CKelto kelto;
};

// ----- Channels and materials -------------------------------------------------

TEST_F(Values, ChannelRatesFlowsAndTotalsInDisplayUnits)
{
    kelto.SetSystemModel(8); // four channels
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eSeed));
    kelto.SetChannelMaterial(2, CMaterial(CMaterial::eGranularFertilizer));
    kelto.RegisterChannelLayer(1);
    struct SCase
    {
        int channel;
        int ddi;
        std::uint32_t value;
        // A pointer to member lets one table check a different field of the channel in each case.
        double CPDChannel::*field;
        double expected;
    };
    // Three conversions by hand: 150000 hundredths of a mm³/m² are 1500 mm³/m², which is 0.0015
    // L/m² or 15 L/ha; 7500 thousandths per m² are 7.5 seeds/m², or 75 thousand per hectare; 10000
    // mg/s are 10 g/s, or 36 kg/h. For the calibration speed the low word 0x0457 is 1111 mm/s,
    // times 0.0036 gives 3.9996 km/h, and the 0xFFFF above it must be ignored.
    const SCase cases[] = {
        {0, 1, 150000, &CPDChannel::m_setpointRate, 15.0},     // mm³/m² / 100 -> L/ha
        {0, 2, 123400, &CPDChannel::m_actualRate, 12.34},
        {1, 12, 7500, &CPDChannel::m_actualRate, 75.0},        // 0.001/m² -> kS/ha
        {1, 11, 8000, &CPDChannel::m_setpointRate, 80.0},
        {2, 7, 20000, &CPDChannel::m_actualRate, 200.0},       // mg/m² -> kg/ha
        {0, 37, 1000000, &CPDChannel::m_actualFlow, 60.0},     // mm³/s -> L/min
        {2, 42, 10000, &CPDChannel::m_actualFlow, 36.0},       // mg/s -> kg/h
        {1, 47, 1000, &CPDChannel::m_actualFlow, 0.06},        // 0.001/s -> kS/min
        {0, 80, 4567, &CPDChannel::m_applicationTotal, 4567.0},
        {2, 81, 890, &CPDChannel::m_applicationTotal, 890.0},
        {1, 82, 123456, &CPDChannel::m_applicationTotal, 123456.0},
        {0, 0xE207, 2500, &CPDChannel::m_kFactor, 2.5},
        {0, 0xE210, 455, &CPDChannel::m_pwm, 45.5},
        {0, 0xE212, 12345, &CPDChannel::m_rpm, 123.45},
        {0, 0xE217, 0xFFFF0457, &CPDChannel::m_calibrationSpeed, 3.9996}, // low 16 bits mm/s -> km/h
    };
    for (const SCase& c : cases) {
        Report(2, c.channel + 1, c.ddi, c.value);
        // The lock lasts for one pass only, so it is released before the next Report() enters the
        // manager.
        CKeltoLocker guard(kelto.GetMutex());
        EXPECT_NEAR(kelto.GetChannel(c.channel)->*c.field, c.expected, 1e-9) << "DDI " << c.ddi;
    }
    Delivered();
    // DDI 12 on the seed channel: a status event with the rate, a sample in
    // its layout; the flow DDIs each add a section-status event.
    ASSERT_FALSE(log.status.empty());
    bool sawSeedRate = false;
    for (const CChannelStatusEvent& e : log.status)
        sawSeedRate |= e.m_channel == 1 && std::fabs(e.m_actualRate - 75.0) < 1e-9;
    EXPECT_TRUE(sawSeedRate);
    // The order is that of the flow cases in the table: DDI 37 on channel 0, 42 on channel 2, 47
    // on channel 1.
    EXPECT_EQ(log.sectionChannels, (std::vector<int>{0, 2, 1}));
    // The rpm report 0xE212 adds no sensor value here, because on element 2 it belongs to a
    // channel; on element 7 it would be an rpm sensor.
    ASSERT_EQ(log.sensors.size(), 1u); // DDI 42: the flow as a sensor value
    EXPECT_EQ(log.sensors[0].m_kind, 4);
    EXPECT_NEAR(log.sensors[0].m_value, 36.0, 1e-9);
    EXPECT_EQ(log.details.size(), 4u); // 0xE207, 0xE210, 0xE212, 0xE217
}

TEST_F(Values, ManualWithoutFeedbackTakesNoActualRateAndMinusOneChangesNothing)
{
    kelto.SetSystemModel(7); // two channels
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eSeed));
    {
        CKeltoLocker guard(kelto.GetMutex());
        // Mode 2 is the manual mode without feedback, written directly into the channel record
        // under the manager's lock.
        kelto.GetChannel(0)->m_controlMode = 2;
    }
    Report(2, 1, 2, 1000);
    Delivered();
    // The report is dropped as a rate, since 1000 would otherwise read as 0.1 L/ha, but a status
    // event is posted all the same.
    EXPECT_EQ(kelto.GetChannel(0)->m_actualRate, 0.0);
    EXPECT_EQ(log.status.size(), 1u);

    log.Clear();
    // All bits set is -1 as a signed number and means that there is no value. It must neither
    // change a field nor post a status event, whether sent to the whole group or to one channel.
    Report(2, 0, 82, 0xFFFFFFFFu);
    Report(2, 2, 0xE20F, 0xFFFFFFFFu);
    Delivered();
    EXPECT_TRUE(log.status.empty());
    EXPECT_EQ(kelto.GetChannel(1)->m_stateWord, 0);

    // Sub-element 0 addresses the model's two channels only.
    Report(2, 0, 47, 1000);
    Delivered();
    EXPECT_NEAR(kelto.GetChannel(1)->m_actualFlow, 0.06, 1e-12);
    // Channel 2 exists in the table but not in model 7, so the group report must stop before it.
    EXPECT_EQ(kelto.GetChannel(2)->m_actualFlow, 0.0);
    EXPECT_EQ(log.status.size(), 2u);
    EXPECT_EQ(log.sectionChannels.size(), 1u); // channel 0 is in mode 2: no section event
}

TEST_F(Values, CalibrationParametersDecodeAsTheyWereSent)
{
    // The word packs three fields: the low byte 0x32 is the minimum PWM of 50, the next byte 0x64
    // the maximum of 100, and the high word 0x01F4 is 500 hundredths, a ramp of 5.0.
    Report(2, 3, 0xE222, 0x01F46432);
    // The gain comes in millionths, so 2500000 reads as 2.5.
    Report(2, 3, 0xE220, 2500000);
    SCalibrationParameters p;
    // Both reports went to sub-element 3, which is channel index 2, and the two are gathered in
    // one parameter record.
    ASSERT_TRUE(kelto.GetReportedCalibration(2, p));
    EXPECT_EQ(p.minPWM, 50);
    EXPECT_EQ(p.maxPWM, 100);
    EXPECT_NEAR(p.PWMRamp, 5.0, 1e-9);
    EXPECT_NEAR(p.systemGain, 2.5, 1e-9);
}

TEST_F(Values, MaterialLevelsTankPressureAndSpreaderConstant)
{
    // A level of zero is a real value and must be posted like any other, unlike the all-ones word
    // further down.
    Report(1, 1, 0xE102, 0);
    Report(1, 2, 0xE102, 1500);
    // Thousandths: 1250 on sub-element 4 becomes 1.25 at tank index 3.
    Report(1, 4, 0xE10F, 1250);
    Report(1, 3, 75, 880);
    Report(1, 3, 72, 0xFFFFFFFFu); // no value: the content stays
    Delivered();
    ASSERT_EQ(log.materials.size(), 2u);
    EXPECT_EQ(log.materials[0].m_material, 0);
    EXPECT_EQ(log.materials[0].m_value, 0.0);
    EXPECT_NEAR(log.materials[1].m_value, 1.5, 1e-12);
    EXPECT_NEAR(kelto.GetTankPressure(3), 1.25, 1e-12);
    // A tank that was never reported reads as zero.
    EXPECT_EQ(kelto.GetTankPressure(7), 0.0);
    EXPECT_EQ(kelto.GetChannel(2)->m_productContent, 880.0);
    // One event only: the content of 880 posted it, and the report without a value added none.
    ASSERT_EQ(log.status.size(), 1u);
    EXPECT_EQ(log.status[0].m_productContent, 880.0);
}

TEST_F(Values, StateWordClosesTheBoxesOfConditionsThatEnded)
{
    // While bit 22 is set its condition still holds, so box 57646 must stay open; the zero word
    // that follows ends it.
    Report(2, 1, 0xE20F, 1u << 22);
    boxes.Drain();
    EXPECT_FALSE(Closed(57646));
    Report(2, 1, 0xE20F, 0);
    boxes.Drain();
    EXPECT_TRUE(Closed(57646));
    EXPECT_TRUE(Closed(57647));
    EXPECT_TRUE(Closed(57674));
}

// ----- Rows and sensors ---------------------------------------------------------

TEST_F(Values, RowStatusDecodingAndTheRecheckOfABurst)
{
    // The word splits from the bottom: 0x78 is the low byte, 0x34 is bits 16-23 and 0x12 bits
    // 24-31. The second byte 0x56 is 01010110, and its top three bits 010 give the 2 in
    // m_values[1].
    Report(3, 1, 0xE300, 0x12345678);
    const SKeltoRow& row = kelto.GetRow(0);
    EXPECT_EQ(row.m_values[0], 0x78u);
    EXPECT_EQ(row.m_values[1], 2u); // bits 13-15
    EXPECT_EQ(row.m_values[2], 0x50u);
    EXPECT_EQ(row.m_values[3], 0x34u);
    EXPECT_EQ(row.m_values[4], 0x12u);
    // With the applied-rate feed on, the row's channel is the feed's.
    kelto.SetAppliedRateChannel(true, 2);
    Report(3, 2, 0xE300, 0x12345678);
    // The same word would give 2 from its own bits. The feed's channel index 2 replaces that and
    // is stored counting from 1, hence 3.
    EXPECT_EQ(kelto.GetRow(1).m_values[1], 3u);
    EXPECT_TRUE(kelto.IsRowRecheckPending());
    Delivered();
    ASSERT_EQ(log.rows.size(), 2u);
    EXPECT_EQ(log.rows[1].m_row, 1);

    // A row beyond the table is refused, every row of sub-element 0 is set.
    Report(3, 215, 0xE300, 1);
    // Sub-element 215 would be index 214, one past the last row, 213, which is the one checked
    // here to show that the group report reaches the end of the table.
    Report(3, 0, 0xE300, 0x000000AB);
    EXPECT_EQ(kelto.GetRow(213).m_values[0], 0xABu);
}

TEST_F(Values, HopperRpmAndPressureSensors)
{
    Report(5, 2, 0xE502, 0x02);
    EXPECT_TRUE(kelto.GetHopper(1).m_present);
    EXPECT_EQ(kelto.GetHopper(1).m_levelState, 2);

    // Sets the limit for the reports below: sub-elements 1 to 3 are valid and 5 is out of range.
    kelto.SetRPMSensorCount(3);
    Report(7, 2, 0xE212, 12345);
    EXPECT_TRUE(kelto.GetRPMSensor(1).m_present);
    // The record keeps whole revolutions, 12345 hundredths cut to 123, while the event checked
    // further down carries the full 123.45.
    EXPECT_EQ(kelto.GetRPMSensor(1).m_rpm, 123);
    EXPECT_EQ(kelto.GetRPMSensor(1).m_state, 3); // above its high alarm (none set)
    Report(7, 3, 0xE212, 0xFFFFFFFFu); // no record changes
    EXPECT_EQ(kelto.GetRPMSensor(2).m_rpm, 0);
    Report(7, 5, 0xE212, 100); // beyond the sensors: nothing

    // Sub-element 0 sets the four pressure sensors at once and posts one event for each.
    Report(8, 0, 0xE802, 300);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kelto.GetPressureSensor(i).m_value, 300.0);
        EXPECT_EQ(kelto.GetPressureSensor(i).m_state, 0);
    }
    Delivered();
    // One hopper event, one rpm event and four pressure events make six. The kinds seen are 0 for
    // hopper, 1 for rpm and 2 for pressure; the flow in the channel test is kind 4.
    ASSERT_GE(log.sensors.size(), 6u);
    EXPECT_EQ(log.sensors[0].m_kind, 0);
    EXPECT_EQ(log.sensors[0].m_value, 0.0);
    EXPECT_EQ(log.sensors[0].m_noValue, 1);
    EXPECT_EQ(log.sensors[1].m_kind, 1);
    EXPECT_NEAR(log.sensors[1].m_value, 123.45, 1e-9);
    int pressures = 0;
    for (const CSensorValueEvent& e : log.sensors)
        pressures += e.m_kind == 2 ? 1 : 0;
    EXPECT_EQ(pressures, 4);
}

TEST_F(Values, LiquidPressureDetectionDuringAutoConfigIsAskedAgainABoundedNumberOfTimes)
{
    // An auto-config collecting results that hold no master module yet.
    kelto.AutoConfig(1);
    ASSERT_TRUE(kelto.IsAutoConfigCollecting());
    // Twenty empty answers are far more than the manager will follow up. If it asked again each
    // time, a sensor that never gets a result would keep the exchange going for ever.
    for (int i = 0; i < 20; ++i)
        Report(13, 2, 0xE705, 0);
    // Repeated requests merge in the queue, so this count alone does not show the limit; the log
    // text below does.
    EXPECT_EQ(Requests(13, 2, 0xE705), 1);
    const std::string text = logRoot.logText();
    std::size_t n = 0;
    // Counts the occurrences of the message, restarting one character after each hit. Exactly one
    // is expected: giving up is logged once, not at each further report.
    for (std::size_t at = text.find("not asked again"); at != std::string::npos; at = text.find("not asked again", at + 1))
        ++n;
    EXPECT_EQ(n, 1u);
}

// ----- System values ----------------------------------------------------------------

TEST_F(Values, MasterSwitchAndWorkStateInTheRunningState)
{
    kelto.SetCommsState(CKelto::eStateIdentify);
    // The same report is sent again once the state is running, so the only difference between the
    // two outcomes is the state.
    Report(0, 29, 0xF010, 0x0101);
    EXPECT_FALSE(kelto.IsMasterSwitchOn()); // not running: nothing

    kelto.SetCommsState(CKelto::eStateRunning);
    // The top byte 0 is the module type of the master, the lower 24 bits are the serial number
    // 0x12345, and sub-element 1 is its position.
    Report(4, 1, 0xE403, 0x00012345);
    // Gives the first module four rows, which are the rows expected to be asked for when the
    // switch comes on.
    kelto.SetModuleRowCount(0, 4);
    Report(0, 29, 0xF010, 0x0101);
    EXPECT_TRUE(kelto.IsMasterSwitchOn());
    EXPECT_TRUE(kelto.IsMasterSwitchConnected());
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(Requests(3, r, 0xE300), 1) << r;
    Delivered();
    // A single event also proves that the report in the identify state posted none.
    ASSERT_EQ(log.switches.size(), 1u);
    EXPECT_TRUE(log.switches[0].m_on);
    EXPECT_TRUE(Closed(57637));
    EXPECT_TRUE(Closed(57689));

    Report(0, 201, 141, 1);
    EXPECT_EQ(kelto.GetWorkState(), 2); // no work switch configured: always down
}

TEST_F(Values, MinimumSpeedNoticeHoldsOffForAMinute)
{
    SGroundSpeedSettings speeds = kelto.GetGroundSpeedSettings();
    // The reported speed of 3.9996 km/h lies below this, which is what brings up the notice.
    speeds.minimumOverrideSpeed = 5.0;
    kelto.SetGroundSpeedSettings(speeds);
    kelto.SetCommsState(CKelto::eStateRunning);
    Report(0, 29, 0xF010, 0x0101);
    m_fieldOpen = true;
    const QString heading = "Minimum operating speed 5.00 kph now applies";
    CUnitsConverter units;
    units.SetSpeedUnits(eKph);
    // Registers a pointer to a local object, which the guard below takes back. The guard is
    // declared after units and so is destroyed first, also when an assertion leaves the test
    // early; no later test can find a dangling converter.
    PreferenceAccess::SetUnitsConverter(&units);
    struct SUnset
    {
        ~SUnset() { PreferenceAccess::SetUnitsConverter(nullptr); }
    } unset;

    // The high word 0x0457 is 1111 mm/s, or 3.9996 km/h; the low word 10 is the speed source in
    // use.
    Report(0, 202, 0xF200, 0x0457000A);
    EXPECT_NEAR(kelto.GetGroundSpeed(), 3.9996, 1e-9);
    EXPECT_EQ(kelto.GetSpeedSourceInUse(), 10);
    boxes.Drain();
    EXPECT_EQ(BoxesShown(heading), 1);
    EXPECT_TRUE(kelto.IsSpeedNoticeShown());

    Report(0, 202, 0xF200, 0x0457000A); // showing: nothing new
    Report(0, 202, 0xF200, 0x04570005); // GPS: closes it
    boxes.Drain();
    EXPECT_TRUE(Closed(CKelto::eBoxMinimumSpeed));
    EXPECT_FALSE(kelto.IsSpeedNoticeShown());

    m_now += 30000; // within the hold-off: not again
    Report(0, 202, 0xF200, 0x0457000A);
    boxes.Drain();
    EXPECT_EQ(BoxesShown(heading), 1);
    // 30000 and 31000 ms add up to 61 seconds since the notice, just past the minute, so it may
    // show again.
    m_now += 31000;
    Report(0, 202, 0xF200, 0x0457000A);
    boxes.Drain();
    EXPECT_EQ(BoxesShown(heading), 2);
    Delivered();
    ASSERT_FALSE(log.speeds.empty());
    EXPECT_EQ(log.speeds[0].m_status, 10);
}

TEST_F(Values, ModelModulesVoltagesRowsAndMasterReset)
{
    // The low word is the model, 8.
    Report(0, 216, 0xF206, 0x00020008);
    EXPECT_EQ(kelto.GetSystemModel(), 8);
    EXPECT_EQ(kelto.GetWorkingSetType(), CKelto::eTypeMaterialApplication);

    kelto.SetCommsState(CKelto::eStateModuleCount);
    Report(0, 214, 0xF204, 25);
    // The reported 25 is cut to 20, the most modules the manager handles, and the state still
    // moves on to the module reports.
    EXPECT_EQ(kelto.GetReportedModuleCount(), 20);
    EXPECT_EQ(kelto.GetCommsState(), CKelto::eStateModuleReports);

    // Sub-elements 208 to 211 map to supply indexes 0 to 3, and the values are millivolts: 13800
    // becomes 13.8.
    Report(0, 208, 0xF202, 13800);
    Report(0, 211, 0xF202, 250);
    EXPECT_NEAR(kelto.GetSupplyVoltage(0), 13.8, 1e-12);
    EXPECT_NEAR(kelto.GetSupplyVoltage(3), 0.25, 1e-12);

    // The byte 0x03 names row 3, kept as index 2. The second monitored row is zero, which means
    // none and is kept as -1, so only row 3 is asked for its population.
    Report(0, 204, 0xF201, 0x0300);
    EXPECT_EQ(kelto.Population().m_rowA, 2);
    EXPECT_EQ(kelto.Population().m_rowB, -1);
    EXPECT_EQ(Requests(3, 3, 12), 1);
    // Same scale as a seed rate: 6000 thousandths per m² are 60 thousand per hectare.
    Report(3, 3, 12, 6000);
    EXPECT_NEAR(kelto.Population().m_populationA, 60.0, 1e-9);

    Report(0, 200, 12, 8000);
    EXPECT_NEAR(kelto.Population().m_overall, 80.0, 1e-9);

    // The reset then advances with each answer of the master: the first raises the counter to 1
    // and sends 1000, the second raises it to 2 and marks the reset as just sent.
    kelto.StartMasterReset();
    Report(0, 14, 0xF008, 0);
    EXPECT_EQ(kelto.GetMasterResetCounter(), 1);
    EXPECT_EQ(Sets(0, 14, 0xF008).back(), 1000u);
    Report(0, 14, 0xF008, 1);
    EXPECT_EQ(kelto.GetMasterResetCounter(), 2);
    EXPECT_TRUE(kelto.IsMasterResetJustSent());

    // Only the low byte counts as the flush state; the 0xFF above it is ignored.
    Report(0, 23, 0xF012, 0xFF01);
    EXPECT_EQ(kelto.GetFlushState(), 1);
    Report(0, 20, 0xF00C, 777);
    EXPECT_EQ(kelto.GetSpeedCalibration(), 777);
}

// ----- Module report ---------------------------------------------------------------

TEST_F(Values, MasterFirmwareBelowTheMinimumGetsOneBox)
{
    EXPECT_NEAR(CKelto::FirmwareVersion(3, 80), 3.80f, 1e-6);
    kelto.SetCommsState(CKelto::eStateRunning);
    Report(4, 1, 0xE403, 0x00012345); // the master's module
    // Major version in the top byte, minor in the next: 0x03 and 0x50 are 3.80, which is not below
    // the minimum, so the check state stays at -1.
    Report(4, 1, 0xE400, 0x03500000);
    boxes.Drain();
    EXPECT_EQ(kelto.GetFirmwareCheckState(), -1);
    // 0x46 is 70, so this is version 3.70 and too old. It is reported twice to show that the box
    // comes up once.
    Report(4, 1, 0xE400, 0x03460000);
    Report(4, 1, 0xE400, 0x03460000);
    boxes.Drain();
    EXPECT_EQ(BoxesShown("WSMT firmware out of date! (v3.70)"), 1);
    EXPECT_EQ(kelto.GetFirmwareCheckState(), 0);

    // Another module of type 0 at another position.
    Report(4, 3, 0xE403, 0x00000077);
    boxes.Drain();
    EXPECT_EQ(BoxesShown("Second WSMT detected!"), 1);
}

TEST_F(Values, MasterIdentityAgainstTheStoredWorkingSet)
{
    // Stored layout: row modules (type 1) at positions 1 and 2 and the master (type 0) at position
    // 3. The serial number matches the one reported below, so only the position differs.
    ConfigItem* set = addCurrentWorkingSet(0x012345, 8);
    ConfigItem* first = addModule(set, 1, 1);
    (void)first;
    addModule(set, 1, 2);
    addModule(set, 0, 3);
    kelto.SetSystemModel(8);
    kelto.SetCommsState(CKelto::eStateIdentify);
    // The master reports at position 1, where a row module is stored.
    Report(4, 1, 0xE403, 0x00012345);
    boxes.Drain();
    EXPECT_EQ(BoxesShown("WSMT has moved!"), 1);
    // The moved master is a notice, not a stop: the start-up goes on to the module count.
    EXPECT_EQ(kelto.GetCommsState(), CKelto::eStateModuleCount);
}

TEST_F(Values, UnknownModelIsAskedThreeTimesThenTheOperatorIsTold)
{
    // No model has been set, so each identity report can only ask for it and the state cannot
    // advance.
    kelto.SetCommsState(CKelto::eStateIdentify);
    for (int i = 0; i < 4; ++i)
        Report(4, 1, 0xE403, 0x00012345);
    boxes.Drain();
    EXPECT_EQ(BoxesShown("Unconfirmed WSMT configuration."), 1);
    EXPECT_EQ(kelto.GetCommsState(), CKelto::eStateIdentify);
    EXPECT_EQ(Requests(0, 216, 0xF206), 1); // merged in the queue
}

TEST_F(Values, AnAutoConfigAsksEachModuleForItsCapabilitiesAndEndsWithTheLast)
{
    kelto.SetCommsState(CKelto::eStateAutoConfig);
    Report(0, 2, 0xF001, 1);
    ASSERT_TRUE(kelto.IsAutoConfigActive());
    // Makes module 3 the last one. Module 1 never reports in this test, yet the run ends with
    // module 3, so the end goes by position and not by how many modules were heard.
    kelto.SetReportedModuleCount(3);
    // Type 1 at position 2. Its capabilities are requested, but the state must stay in auto-config
    // because one position is still to come.
    Report(4, 2, 0xE403, 0x01000002);
    EXPECT_EQ(Requests(4, 2, 0xE40F), 1);
    EXPECT_EQ(kelto.GetCommsState(), CKelto::eStateAutoConfig);
    Report(4, 3, 0xE403, 0x05000003);
    for (int ddi : {0xE407, 0xE408, 0xE409, 0xE40A, 0xE40C, 0xE40D, 0xE40E, 0xE40F, 0xE406})
        EXPECT_EQ(Requests(4, 3, ddi), 1) << ddi;
    for (int sensor = 1; sensor <= 4; ++sensor)
        EXPECT_EQ(Requests(13, sensor, 0xE705), 1) << sensor;
    EXPECT_EQ(kelto.GetCommsState(), CKelto::eStateRunning);
    EXPECT_FALSE(kelto.IsAutoConfigActive());
    // The master's "done" then asks for the model and the identities.
    kelto.SetCommsState(CKelto::eStateAutoConfig);
    // A value of 1 means that the auto-config is running and 0 that it is done; the step from one
    // to the other brings the request.
    Report(0, 2, 0xF001, 1);
    Report(0, 2, 0xF001, 0);
    EXPECT_EQ(Requests(0, 216, 0xF206), 1);
}

// The "module" children of an auto-config results node.
std::vector<ConfigItem*> ResultModules(ConfigItem* results)
{
    // The pointers belong to the results tree and are valid only while it lives. Null results, or
    // results without a "modules" item, give an empty list.
    std::vector<ConfigItem*> found;
    ConfigItem* modules = results && results->hasItem("modules") ? results->getItem("modules", false) : nullptr;
    for (int i = 0; modules && i < modules->getChildCount(); ++i)
        if (modules->getChild(i)->getName() == "module")
            found.push_back(modules->getChild(i));
    return found;
}

// One module of an auto-config as the master reports it: its identity, then
// a capability or two, the pressure sensors last.
struct SReportedModule
{
    // Module type in the top byte, serial number in the low 24 bits.
    std::uint32_t identity;
    // Count in the low byte, first number in bits 8-15, maximum in the top byte; the booms and
    // pressure words are laid out the same way. 16 rows from row 1 with a maximum of 24 make
    // 0x18000110.
    std::uint32_t rows;   // 0xE406
    std::uint32_t booms;  // 0xE40D
    std::uint32_t pressure; // 0xE40B
};

TEST_F(Values, AnAutoConfigFillsItsResultsAndHandsThemOverOnceWithTheLastModule)
{
    kelto.AutoConfig(1);
    Report(0, 2, 0xF001, 1);
    ASSERT_TRUE(kelto.IsAutoConfigCollecting());
    kelto.SetReportedModuleCount(3);
    // The second module's boom word has 0xFF as its first section, to check that this is stored as
    // 0 and not as 255.
    const SReportedModule modules[] = {
        {0x00012345, 16 | (1u << 8) | (24u << 24), 2 | (1u << 8) | (6u << 24), 1 | (1u << 8) | (4u << 24)},
        {0x01000777, 8 | (17u << 8) | (18u << 24), 0xFF00FF00u, 0},
        {0x07000333, 0, 4 | (3u << 8) | (6u << 24), 2 | (2u << 8) | (4u << 24)},
    };
    for (int i = 0; i < 3; ++i) {
        const int number = i + 1;
        Report(4, number, 0xE403, modules[i].identity);
        EXPECT_EQ(Requests(4, number, 0xE40B), 1) << number;
        Report(4, number, 0xE406, modules[i].rows);
        Report(4, number, 0xE40D, modules[i].booms);
        // Until the last module's pressure sensors, nothing is handed over.
        Delivered();
        EXPECT_TRUE(log.autoConfig.empty()) << number;
        // The pressure sensors come last on purpose: for module 3 this report completes the
        // results, while for modules 1 and 2 it must not.
        Report(4, number, 0xE40B, modules[i].pressure);
    }
    EXPECT_FALSE(kelto.IsAutoConfigCollecting());
    // A repeated last report hands nothing over a second time.
    Report(4, 3, 0xE40B, modules[2].pressure);
    Report(4, 1, 0xE403, modules[0].identity);
    Delivered();
    ASSERT_EQ(log.autoConfig.size(), 1u);
    ConfigItem* results = log.autoConfig[0].get();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->getInt("master_serial", -1), 0x12345);
    const std::vector<ConfigItem*> stored = ResultModules(results);
    ASSERT_EQ(stored.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ConfigItem* m = stored[i];
        SCOPED_TRACE(i + 1);
        // The expected values are cut from the same words that were reported, so the table above
        // is the only place to change.
        EXPECT_EQ(m->getInt("type", -1), static_cast<int>(modules[i].identity >> 24));
        EXPECT_EQ(m->getInt("serial", -1), static_cast<int>(modules[i].identity & 0xFFFFFF));
        EXPECT_EQ(m->getInt("address", -1), i + 1);
        EXPECT_EQ(m->getInt("row_count", -1), static_cast<int>(modules[i].rows & 0xFF));
        EXPECT_EQ(m->getInt("first_row", -1), static_cast<int>((modules[i].rows >> 8) & 0xFF));
        EXPECT_EQ(m->getInt("max_rows", -1), static_cast<int>(modules[i].rows >> 24));
        EXPECT_EQ(m->getInt("pressure_count", -1), static_cast<int>(modules[i].pressure & 0xFF));
        EXPECT_EQ(m->getInt("max_pressure_count", -1), static_cast<int>(modules[i].pressure >> 24));
    }
    // 0xFF reads as 0 in count and first.
    EXPECT_EQ(stored[1]->getInt("boom_sections", -1), 0);
    EXPECT_EQ(stored[1]->getInt("first_section", -1), 0);
    EXPECT_EQ(stored[2]->getInt("boom_sections", -1), 4);
    EXPECT_EQ(stored[2]->getInt("first_section", -1), 3);
    // The module kinds were logged as they came.
    const std::string text = logRoot.logText();
    // Serial numbers are logged in decimal: 0x12345 is 74565, 0x777 is 1911 and 0x333 is 819. The
    // 18 in the second message is the maximum row count from that module's rows word.
    EXPECT_NE(text.find("Master module reported. Serial num:74565"), std::string::npos);
    EXPECT_NE(text.find("18 Row module reported. Serial num:1911"), std::string::npos);
    EXPECT_NE(text.find("Switch module reported. Serial num:819"), std::string::npos);
}

TEST_F(Values, AnAutoConfigBeforeTheModuleCountWaitsForTwentyModules)
{
    kelto.AutoConfig(1);
    Report(0, 2, 0xF001, 1);
    // 255 is above the limit of 20 modules, so position 20 is the one that ends the run.
    kelto.SetReportedModuleCount(255);
    // A module reported ahead of the others has nodes made for those before it.
    Report(4, 4, 0xE403, 0x05000044);
    // Pressure sensors of a module that is not the last: stored (count 1, first 1, maximum 4), but
    // nothing is handed over.
    Report(4, 3, 0xE40B, 0x04000101);
    Delivered();
    EXPECT_TRUE(log.autoConfig.empty());
    ASSERT_TRUE(kelto.IsAutoConfigCollecting());
    Report(4, 20, 0xE403, 0x0B000020);
    Report(4, 20, 0xE40B, 0x04000101);
    Delivered();
    ASSERT_EQ(log.autoConfig.size(), 1u);
    const std::vector<ConfigItem*> stored = ResultModules(log.autoConfig[0].get());
    ASSERT_EQ(stored.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(stored[i]->getInt("address", -1), i + 1) << i;
    EXPECT_EQ(stored[3]->getInt("type", -1), 5);
    EXPECT_EQ(stored[19]->getInt("type", -1), 11);
    EXPECT_EQ(stored[2]->getInt("pressure_count", -1), 1);
    // A node made only to fill a gap has its address but no type, which tells it apart from a
    // module that did report.
    EXPECT_FALSE(stored[0]->hasItem("type"));
}

TEST_F(Values, TheModuleSetupFormGetsIdentityAndRowsOnlyWhileOpen)
{
    ConfigItem* set = addCurrentWorkingSet(0x12345, 8);
    ConfigItem* first = addModule(set, 0, 1);
    ConfigItem* second = addModule(set, 1, 2);
    first->setInt("row_count", 16);
    // Sends the same four reports in each phase of the test, so that only the form being open or
    // closed can change the outcome.
    auto reportBoth = [&](std::uint32_t serial, int rows) {
        Report(4, 2, 0xE403, (7u << 24) | serial);
        Report(4, 2, 0xE406, static_cast<std::uint32_t>(rows));
        Report(4, 2, 0xE405, 0x42);
        Report(4, 5, 0xE403, (7u << 24) | serial); // no stored module there
    };
    // Form closed: the stored module keeps its type 1 and gains neither a serial number nor a row
    // count.
    reportBoth(0x999, 12);
    EXPECT_EQ(second->getInt("type", -1), 1);
    EXPECT_FALSE(second->hasItem("serial"));
    EXPECT_FALSE(second->hasItem("row_count"));

    kelto.SetModuleSetupOpen(true);
    // A row count of 0xFF is stored as 0.
    reportBoth(0x999, 0xFF);
    EXPECT_EQ(second->getInt("type", -1), 7);
    EXPECT_EQ(second->getInt("serial", -1), 0x999);
    EXPECT_EQ(second->getInt("row_count", -1), 0);
    Report(4, 2, 0xE406, 12);
    EXPECT_EQ(second->getInt("row_count", -1), 12);
    // The reports went to positions 2 and 5, so the module at position 1 must keep its values.
    EXPECT_EQ(first->getInt("row_count", -1), 16);
    EXPECT_EQ(first->getInt("type", -1), 0);
    // 66 is the 0x42 reported through 0xE405.
    EXPECT_NE(logRoot.logText().find("Module 2 is at address 66"), std::string::npos);

    kelto.SetModuleSetupOpen(false);
    reportBoth(0x555, 3);
    EXPECT_EQ(second->getInt("serial", -1), 0x999);
    EXPECT_EQ(second->getInt("row_count", -1), 12);
    // Still the two modules added at the start: the reports for position 5 must not create a
    // third, even while the form is open.
    EXPECT_EQ(set->getItem("modules", false)->getChildCount(), 2);
}

// ----- Tractor ECU ------------------------------------------------------------------

TEST_F(Values, SoftwareIdentificationIsReadWithinTheMessage)
{
    struct SCase
    {
        const char* data;
        bool read;
        int major;
        int minor;
    };
    // The version is looked for after the blank, as two digits, a point and two digits. The length
    // of the name before it does not matter, and neither does text behind it, such as the
    // asterisk.
    const SCase cases[] = {
        {"TECU 03.42*", true, 3, 42},
        {"ECU 12.07", true, 12, 7},
        {"TECU 03.4", false, 0, 0}, // cut short
        {"TECU", false, 0, 0},      // no blank
        {"TECU ab.cd", false, 0, 0},
    };
    for (const SCase& c : cases) {
        // A new manager for each case, so that text which cannot be read shows zeros and not the
        // version of the case before.
        CKelto fresh(nullptr, [] { return std::int64_t(0); });
        const std::string text = c.data;
        // The message is exactly as long as the text, without a terminating zero, so the parser
        // must go by the message's length and not by a string end.
        CanMessage message(static_cast<std::uint16_t>(text.size()));
        message.SetData(reinterpret_cast<const std::uint8_t*>(text.data()));
        fresh.ParseSoftwareIdentification(message);
        EXPECT_EQ(fresh.GetSoftwareVersionMajor(), c.major) << c.data;
        EXPECT_EQ(fresh.GetSoftwareVersionMinor(), c.minor) << c.data;
        EXPECT_EQ(!fresh.GetSoftwareVersionText().isEmpty(), c.read) << c.data;
    }
}

// ----- Totals, levels, tank pressure, speed source ----------------------------------

TEST_F(Values, TotalsLevelsAndTankPressureGoToTheMaster)
{
    // Four channels, of which three get a product. The product picks the DDI of the total: 80 for
    // liquid, 81 for granular and 82 for seed.
    kelto.SetSystemModel(8);
    kelto.SetChannelMaterial(0, CMaterial(CMaterial::eLiquid));
    kelto.SetChannelMaterial(1, CMaterial(CMaterial::eGranularFertilizer));
    kelto.SetChannelMaterial(2, CMaterial(CMaterial::eSeed));
    kelto.ResetAccumulator(0);
    EXPECT_EQ(Sets(2, 1, 80), (std::vector<std::uint32_t>{0}));
    // The nearest count, not the whole part.
    kelto.SetProductLevel(1, 1234.9);
    // Cutting off the fraction would give 1234. The level goes out on DDI 74, and DDI 75 is set to
    // 0 along with it.
    EXPECT_EQ(Sets(1, 2, 74), (std::vector<std::uint32_t>{1235}));
    EXPECT_EQ(Sets(1, 2, 75), (std::vector<std::uint32_t>{0}));
    kelto.ResetAllAccumulators(); // channel 3 has no product: skipped
    EXPECT_EQ(Sets(2, 3, 82), (std::vector<std::uint32_t>{0}));
    // The fourth channel is tried under each of the three DDIs, as it has no product that would
    // pick one.
    EXPECT_TRUE(Sets(2, 4, 80).empty() && Sets(2, 4, 81).empty() && Sets(2, 4, 82).empty());
    kelto.SetTankPressure(1, 1.25);
    // Sent in thousandths, the reverse of how a report is read, and then asked for again to get
    // the master's own value.
    EXPECT_EQ(Sets(1, 2, 0xE10F), (std::vector<std::uint32_t>{1250}));
    EXPECT_EQ(Requests(1, 2, 0xE10F), 1);
}

TEST_F(Values, TheLockedSpeedSourceStaysWhateverTheFixes)
{
    SGroundSpeedSettings speeds = kelto.GetGroundSpeedSettings();
    // The numbers 5 and 2 are the sources themselves, while the 1 in LockSpeedSource and
    // GetActiveSpeedSource is the primary slot.
    speeds.primary.speedSource = 5;
    speeds.secondary.speedSource = 2;
    kelto.SetGroundSpeedSettings(speeds);
    kelto.SetCommsState(CKelto::eStateRunning);
    kelto.LockSpeedSource(1); // already active: only the lock
    EXPECT_TRUE(kelto.IsSpeedSourceLocked());
    SGPSData lost;
    // Five positions without a fix, one second apart: with the lock on, none of them may move the
    // manager off the primary source.
    for (int i = 0; i < 5; ++i) {
        m_now += 1000;
        kelto.NewPosition(lost);
    }
    EXPECT_EQ(kelto.GetActiveSpeedSource(), 1);
    kelto.UnlockSpeedSource();
    m_now += 1000;
    kelto.NewPosition(lost);
    // The same kind of lost fix switches to the secondary once the lock is gone, so it was the
    // lock that held the source before.
    EXPECT_EQ(kelto.GetActiveSpeedSource(), 2);
    // The switch is not only local: the master is told as well.
    EXPECT_FALSE(Sets(0, 10, 0xF005).empty());
}

} // namespace
