// The values the master reports about its channels, materials, rows and
// sensors, its negative acknowledgements and the tractor ECU's software
// identification: stored in the manager's records under its mutex, turned
// into the events the run screen draws from.

#include "plugins/PDControl/Kelto.h"

#include "core/Operations/SectionLayout.h"
#include "core/Operations/SectionStatusEvent.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "libs/can/CanPort.h"
#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoHost.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <vector>

namespace {

// Wire units to display units: rates per m² to per hectare, per second to
// per minute or hour.
constexpr double kPerSquareMetreToPerHectare = 0.01; // mm³/m² -> L/ha, mg/m² -> kg/ha, 0.001/m² -> kS/ha
// One litre is 1e6 mm³ and a minute 60 seconds, so 500000 mm³/s becomes 30 L/min.
constexpr double kCubicMmPerSecondToLitresPerMinute = 60.0e-6;
// 1000 mg/s is one gram a second and becomes 3.6 kg/h.
constexpr double kMgPerSecondToKgPerHour = 3600.0e-6;
// The reported count is in thousandths per second: 1000000 means 1000 a second, 60000 a minute,
// and becomes 60 thousand.
constexpr double kMilliPerSecondToThousandsPerMinute = 60.0e-6;
// 2778 mm/s becomes 10.0 km/h.
constexpr double kMmPerSecondToKmh = 0.0036;

// Sensor status from its alarm limits: 3 high, 2 low, 1 normal.
int SensorStatus(double value, int low, int high)
{
    // Both limits belong to the normal range: with low 10 and high 50, the values 10 and 50 give
    // 1, 51 gives 3 and 9 gives 2. The high test comes first, so it wins if the limits are ever
    // crossed.
    if (value > high)
        return 3;
    if (value < low)
        return 2;
    return 1;
}

// The channels a channel or material value addresses: sub-element n is
// channel n-1, sub-element 0 every channel below allCount.
void AddressedChannels(int subElement, int allCount, int& first, int& last)
{
    // An allCount of 0 gives last = -1, so the callers' loops run no pass at all.
    if (subElement == 0) {
        first = 0;
        last = allCount - 1;
    } else {
        // No range check here: sub-element 9 yields channel 8. The callers test the index inside
        // their loops before they touch m_channels.
        first = last = subElement - 1;
    }
}

} // namespace

// ----- Negative acknowledgements ---------------------------------------------

void CKelto::HandleNack(const SProcessDataMessage& message)
{
    // A nack is only logged; no record changes and nothing is sent again from here. Sub-element 0
    // addresses all sub-elements, hence the separate "ALL" wording.
    if (message.m_subElement != 0)
        CProgramLog::Log(eLogError, "Nack on DDI: %d/%d/%d - 0x%08x", message.m_element, message.m_subElement,
                         message.m_ddi, message.m_value);
    else
        CProgramLog::Log(eLogError, "Nack of ALL cmd: %d/0/%d - 0x%08x", message.m_element, message.m_ddi,
                         message.m_value);
}

// ----- Channels ----------------------------------------------------------------

void CKelto::HandleChannelData(const SProcessDataMessage& message)
{
    const std::uint32_t v = message.m_value;
    // All ones carries no value. It is dropped before the lock and the conversions, so the last
    // good reading stays in the record and no event goes out.
    if (v == 0xFFFFFFFFu)
        return;
    const int ddi = message.m_ddi;
    int first = 0;
    int last = 0;
    // The reported channel count is capped by the array size, so a value for all channels cannot
    // run past m_channels whatever count the master gave.
    AddressedChannels(message.m_subElement, std::min(GetChannelCount(), int(kChannelCount)), first, last);
    bool stateWord = false;
    for (int i = first; i <= last; ++i) {
        // This catches single addresses beyond the array, such as sub-element 9; the bad index is
        // logged and skipped.
        if (i < 0 || i >= kChannelCount) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "(channelIndex >= 0) && (channelIndex < (4))");
            continue;
        }
        // Events are built under the mutex from the freshly stored record, but posted only after
        // the guard is released. Three slots are enough: DDI 42 is the longest case, with a sensor
        // value, a section status and a channel status event. A new case that adds events must
        // keep within this size.
        QEvent* events[3] = {nullptr, nullptr, nullptr};
        int eventCount = 0;
        {
            CKeltoLocker guard(m_mutex);
            CPDChannel& ch = m_channels[i];
            ch.m_channelIndex = i;
            CSectionLayout* layout = GetChannelLayout(i);
            // In control mode 2 the reported actual rate and the section state derived from flow
            // are left out; setpoints, flows and all other readings are still stored.
            const bool takesActual = ch.m_controlMode != 2;
            // An accepted actual rate goes to the channel record and, where the channel has a
            // layout, to that layout as an applied rate sample, so both see the same number.
            auto actual = [&](double rate) {
                if (!takesActual)
                    return;
                ch.m_actualRate = rate;
                if (layout)
                    layout->AddAppliedRateSample(rate);
            };
            switch (ddi) {
            case 1:
                ch.m_setpointRaw = static_cast<int>(v);
                // DDIs 1 and 2 come in hundredths of the unit that DDIs 6, 7, 11 and 12 use. A raw
                // 2000000 here and a raw 20000 there both give 200 per hectare. m_setpointRaw
                // keeps the unscaled number in either case, so its scale depends on the DDI that
                // set it.
                ch.m_setpointRate = static_cast<double>(v) / 100.0 * kPerSquareMetreToPerHectare;
                break;
            case 2: actual(static_cast<double>(v) / 100.0 * kPerSquareMetreToPerHectare); break;
            case 6:
            case 11:
                ch.m_setpointRaw = static_cast<int>(v);
                ch.m_setpointRate = static_cast<double>(v) * kPerSquareMetreToPerHectare;
                break;
            case 7:
            case 12: actual(static_cast<double>(v) * kPerSquareMetreToPerHectare); break;
            // All three flow DDIs share m_actualFlow, each with its own unit: litres per minute
            // for 37, kilograms per hour for 42, thousands per minute for 47. A reader has to know
            // the kind of channel to label the number.
            case 37: ch.m_actualFlow = static_cast<double>(v) * kCubicMmPerSecondToLitresPerMinute; break;
            case 42: ch.m_actualFlow = static_cast<double>(v) * kMgPerSecondToKgPerHour; break;
            case 47: ch.m_actualFlow = static_cast<double>(v) * kMilliPerSecondToThousandsPerMinute; break;
            case 80:
            case 81:
            // Totals are signed, so the raw word goes through int32 before it becomes a double;
            // without that step a total of -5 would read as 4294967291.
            case 82: ch.SetApplicationTotal(static_cast<double>(static_cast<std::int32_t>(v))); break;
            case 0xE203: ch.m_reportedDriveType = static_cast<int>(v); break;
            case 0xE207: ch.m_kFactor = static_cast<double>(v) / 1000.0; break;
            case 0xE20E: ch.m_calibrationCommand = static_cast<int>(v & 0xFFFFu); break;
            case 0xE20F:
                ch.m_stateWord = static_cast<int>(v);
                // Only noted here. The warnings are closed once after the loop, when every
                // addressed channel has its new state word and the mutex is released.
                stateWord = true;
                break;
            case 0xE210: ch.m_pwm = static_cast<double>(v) / 10.0; break;
            case 0xE211: ch.m_frequency = static_cast<double>(v); break;
            case 0xE212: ch.m_rpm = static_cast<double>(v) / 100.0; break;
            case 0xE213: ch.m_pulseCount = static_cast<int>(v); break;
            case 0xE214: ch.m_rawRate = static_cast<double>(v) / 10000.0; break;
            case 0xE216: ch.m_calibrationFlow = static_cast<double>(v) * kCubicMmPerSecondToLitresPerMinute; break;
            // Only the low 16 bits hold the speed: a low half of 2778 gives 10.0 km/h whatever the
            // upper half contains.
            case 0xE217: ch.m_calibrationSpeed = static_cast<double>(v & 0xFFFFu) * kMmPerSecondToKmh; break;
            case 0xE218: ch.m_calibrationCounter = static_cast<int>(v); break;
            case 0xE21A:
                ch.m_spreaderConstant = static_cast<double>(v) / 1000.0;
                // The counter moves with every report, so a new result can be told from the old
                // one even when the constant comes back unchanged.
                ++ch.m_calibrationResultReports;
                break;
            case 0xE21E: ch.m_value0xE21E = static_cast<int>(v); break;
            default:
                // DDIs in the calibration range are kept as reported parameters. Anything else
                // unknown stores nothing, yet still leads to a status event below.
                if (ddi >= CKeltoCalibration::kFirstDDI && ddi <= CKeltoCalibration::kLastDDI)
                    StoreReportedCalibration(i, ddi, v);
                break;
            }
            // This second switch must follow the first, because the Make… calls and the section
            // mask read the values just stored. Drive and calibration readings give a details
            // event, flows up to three events, everything else a plain status event.
            switch (ddi) {
            case 0xE207: case 0xE20E: case 0xE210: case 0xE211: case 0xE212: case 0xE216: case 0xE217:
            case 0xE218: case 0xE21A:
                events[eventCount++] = ch.MakeDetailsEvent();
                break;
            case 37:
            case 42:
            case 47:
                if (ddi == 42)
                    events[eventCount++] = new CSensorValueEvent(4, i, ch.m_actualFlow, 0);
                if (takesActual) {
                    // The mask is taken after the new flow is in the record and given to the
                    // layout before the event is built, so layout and event carry the same section
                    // state.
                    const int mask = ch.GetEffectiveSectionMask();
                    if (layout)
                        layout->SetSectionOnMask(mask);
                    // The channel index travels in the event's pointer argument as a plain
                    // integer. It is an identifier and must not be dereferenced.
                    events[eventCount++] = new CSectionStatusEvent(mask, ch.m_sectionStatusMask,
                                                                   reinterpret_cast<void*>(static_cast<std::intptr_t>(i)),
                                                                   COperationsManager::CurrentImplement());
                }
                events[eventCount++] = ch.MakeStatusEvent();
                break;
            default: events[eventCount++] = ch.MakeStatusEvent(); break;
            }
        }
        for (int e = 0; e < eventCount; ++e)
            PostEvent(events[e]);
    }
    if (stateWord)
        CloseChannelWarnings();
}

// ----- Materials -----------------------------------------------------------

void CKelto::HandleMaterialData(const SProcessDataMessage& message)
{
    // All ones is not filtered for the whole handler as it is for channels; the cases below decide
    // for themselves what it means.
    const std::uint32_t v = message.m_value;
    int first = 0;
    int last = 0;
    // A value for all goes to every record in the array here, not just to the channels the master
    // has reported.
    AddressedChannels(message.m_subElement, int(kChannelCount), first, last);
    for (int i = first; i <= last; ++i) {
        if (i < 0 || i >= kChannelCount) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "(channelIndex >= 0) && (channelIndex < ((4)))");
            continue;
        }
        QEvent* event = nullptr;
        {
            CKeltoLocker guard(m_mutex);
            CPDChannel& ch = m_channels[i];
            switch (message.m_ddi) {
            case 0xE102:
                // The value is tested as signed, so zero, negative numbers and all ones (-1) are
                // shown as 0.0, while 2500 is shown as 2.5. It is passed on in the event and not
                // kept in the record.
                event = new CMaterialValueEvent(i, static_cast<std::int32_t>(v) >= 1 ? static_cast<double>(v) / 1000.0
                                                                                    : 0.0);
                break;
            // Signed thousandths, stored without an event; the new pressure is seen by whoever
            // reads the record next.
            case 0xE10F: ch.m_tankPressure = static_cast<double>(static_cast<std::int32_t>(v)) / 1000.0; break;
            case 72:
            case 75:
            case 78:
                // All ones would turn into a content of -1, so it is skipped and the known content
                // stays.
                if (v != 0xFFFFFFFFu) {
                    ch.m_channelIndex = i;
                    ch.SetProductContent(static_cast<double>(static_cast<std::int32_t>(v)));
                    event = ch.MakeStatusEvent();
                }
                break;
            default: break;
            }
        }
        if (event)
            PostEvent(event);
    }
}

// ----- Rows ------------------------------------------------------------------

void CKelto::HandleRowData(const SProcessDataMessage& message)
{
    const std::uint32_t v = message.m_value;
    const int ddi = message.m_ddi;
    // Unknown DDIs leave before the loop, which for sub-element 0 would otherwise take the mutex
    // once for each row of the array.
    if (ddi != 0xE300 && ddi != 17 && ddi != 12 && ddi != 82 && ddi != 0xE302)
        return;
    int first = 0;
    int last = kRowCount - 1;
    if (message.m_subElement != 0)
        first = last = message.m_subElement - 1;
    const int rowCount = GetRowCount();
    for (int r = first; r <= last; ++r) {
        if (r < 0 || r >= kRowCount) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "(row >= 0) && (row < (214))");
            continue;
        }
        // Two slots, because with DDI 12 one row can be both a population row and the monitored
        // row and then needs an event for each.
        QEvent* events[2] = {nullptr, nullptr};
        {
            CKeltoLocker guard(m_mutex);
            switch (ddi) {
            case 0xE300: {
                SKeltoRow& row = m_rows[r];
                row.m_values[0] = v & 0xFFu;
                // With applied rate enabled, the slot holds the one-based number of that channel,
                // so channel 0 is stored as 1. Otherwise bits 13 to 15 of the report are used:
                // 0x4005 gives 2.
                row.m_values[1] = m_appliedRateEnabled ? static_cast<std::uint32_t>(m_appliedRateChannel + 1)
                                                       : (v >> 13) & 0x7u;
                row.m_values[2] = (v >> 8) & 0xF8u;
                row.m_values[3] = (v >> 16) & 0xFFu;
                row.m_values[4] = (v >> 24) & 0xFFu;
                const std::int64_t now = m_clock();
                // The configured last row ends the recheck. Any other row starts one if none is
                // running; m_rowRecheckStart keeps the time of that first row, while
                // m_rowRecheckTime moves on with each row.
                if (r + 1 == rowCount) {
                    m_rowRecheck = false;
                } else if (!m_rowRecheck) {
                    m_rowRecheck = true;
                    m_rowRecheckStart = now;
                }
                m_rowRecheckTime = now;
                events[0] = new CRowDataEvent(r, row);
                break;
            }
            case 17:
                // Spacing is kept for the monitored row alone; reports for other rows are dropped
                // without an event. The raw value is in thousandths, so 165000 becomes 165.0.
                if (r == m_rowToMonitor) {
                    m_spacing.m_row = r;
                    m_spacing.m_current = static_cast<double>(v) / 1000.0;
                    events[0] = new CSpacingEvent(m_spacing);
                }
                break;
            case 12: {
                // The report counts thousandths per square metre: 8000 is 8 per m², or 80 thousand
                // per hectare.
                const double p = static_cast<double>(v) * kPerSquareMetreToPerHectare;
                if (r == m_population.m_rowA) {
                    m_population.m_populationA = p;
                    events[0] = new CPopulationEvent(m_population);
                } else if (r == m_population.m_rowB) {
                    m_population.m_populationB = p;
                    events[0] = new CPopulationEvent(m_population);
                }
                if (r == m_rowToMonitor) {
                    if (m_spacing.m_row != r) {
                        m_spacing.m_maximum = p;
                        m_spacing.m_minimum = p;
                    }
                    m_spacing.m_row = r;
                    m_spacing.m_maximum = std::max(m_spacing.m_maximum, p);
                    m_spacing.m_minimum = std::min(m_spacing.m_minimum, p);
                    events[1] = new CSpacingEvent(m_spacing);
                }
                break;
            }
            // This event takes the one-based row number, unlike the row data and row flags events
            // beside it, which take the index r.
            case 82: events[0] = new CRowTotalEvent(r + 1, static_cast<int>(v)); break;
            case 0xE302: events[0] = CRowFlagsEvent::FromReport(r, v); break;
            default: break;
            }
        }
        for (QEvent* event : events)
            if (event)
                PostEvent(event);
    }
}

// ----- Hoppers ---------------------------------------------------------------

void CKelto::HandleHopperData(const SProcessDataMessage& message)
{
    if (message.m_ddi != 0xE502)
        return;
    const std::uint32_t v = message.m_value;
    const int index = message.m_subElement - 1;
    int first = index;
    int last = index;
    // Sub-element 0 gives index -1 and addresses every hopper. Any other number outside the array
    // is dropped without a log line.
    if (index == -1) {
        first = 0;
        last = kHopperCount - 1;
    } else if (index < 0 || index >= kHopperCount) {
        return;
    }
    for (int h = first; h <= last; ++h) {
        CSensorValueEvent* event = nullptr;
        {
            CKeltoLocker guard(m_mutex);
            SKeltoHopper& hopper = m_hoppers[h];
            // A hopper counts as present only once it is addressed by itself with a value above
            // zero. A report for all says nothing about which hoppers exist, and a report never
            // clears the flag.
            if (index >= 0 && static_cast<std::int32_t>(v) > 0)
                hopper.m_present = true;
            hopper.m_levelState = static_cast<int>(v & 3u);
            hopper.m_secondCode = static_cast<int>((v >> 2) & 3u);
            hopper.m_thirdCode = static_cast<int>((v >> 4) & 3u);
            // The upper bit of either the level state or the third code marks the reading as
            // unusable. For example 0x21 splits into level state 1, second code 0 and third code
            // 2, and is posted as 0.0 with the no-value mark set.
            const bool noValue = (v & 0x2u) != 0 || (v & 0x20u) != 0;
            event = new CSensorValueEvent(0, h, hopper.m_levelState == 0 ? 100.0 : 0.0, noValue ? 1 : 0);
            // A level state back at 0 ends a running alarm count, so the next low level starts
            // counting afresh.
            if (hopper.m_levelState == 0 && hopper.m_alarmCounter > 0)
                hopper.ResetAlarm();
        }
        PostEvent(event);
    }
    // Called after the loop, with the mutex released, so the check sees the new state of all
    // hoppers.
    closeHopperWarningIfInactive(57662);
}

// ----- Rpm and pressure sensors ------------------------------------------------

void CKelto::HandleRPMData(const SProcessDataMessage& message)
{
    const int index = message.m_subElement - 1;
    if (index < -1 || index > 2) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "(rpmIndex >= -1) && (rpmIndex < (3))");
        return;
    }
    const std::uint32_t v = message.m_value;
    const auto value = static_cast<std::int32_t>(v);
    if (message.m_ddi == 0xE212) {
        std::vector<QEvent*> events;
        // -1 is all ones, meaning no value: nothing is stored or posted, though the warnings below
        // are still checked.
        if (value != -1) {
            CKeltoLocker guard(m_mutex);
            if (index == -1) {
                // A value for all sensors only resets each state to 0 and is posted for display.
                // The stored readings and the present flags remain as they were.
                for (int s = 0; s < kRpmSensorCount; ++s) {
                    m_rpmSensors[s].m_state = 0;
                    events.push_back(new CSensorValueEvent(1, s, static_cast<double>(value / 100), 0));
                }
            } else {
                SKeltoRpmSensor& sensor = m_rpmSensors[index];
                if (value >= 0)
                    sensor.m_present = true;
                // The alarm test uses whole revolutions and the display uses hundredths. A raw
                // 12345 gives 123 for the test and 123.45 for the event, so a high limit of 123 is
                // not yet exceeded.
                sensor.m_rpm = value / 100;
                sensor.m_value = static_cast<double>(value) / 100.0;
                sensor.m_state = SensorStatus(sensor.m_rpm, sensor.m_lowAlarm, sensor.m_highAlarm);
                events.push_back(new CSensorValueEvent(1, index, sensor.m_value, 0));
            }
        }
        for (QEvent* event : events)
            PostEvent(event);
        closeRPMWarningIfInactive(57663);
        closeRPMWarningIfInactive(57664);
    } else if (message.m_ddi == 0xE211 && value != -1 && index >= 0) {
        CKeltoLocker guard(m_mutex);
        m_rpmSensors[index].m_lastE211 = value;
    }
}

void CKelto::HandlePressureData(const SProcessDataMessage& message)
{
    const int index = message.m_subElement - 1;
    if (index < -1 || index > 3) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "(pressureIndex >= -1) && (pressureIndex < (4))");
        return;
    }
    const auto value = static_cast<std::int32_t>(message.m_value);
    const int ddi = message.m_ddi;
    std::vector<QEvent*> events;
    {
        CKeltoLocker guard(m_mutex);
        const int first = index == -1 ? 0 : index;
        const int last = index == -1 ? kPressureSensorCount - 1 : index;
        for (int s = first; s <= last; ++s) {
            SKeltoPressureSensor& sensor = m_pressureSensors[s];
            // Only a value addressed to one sensor proves that the sensor exists; a negative value
            // does not count as proof.
            if (index >= 0 && value >= 0)
                sensor.m_present = true;
            if (ddi == 0xE211) {
                sensor.m_lastE211 = value;
            } else if (ddi == 0xE802) {
                sensor.m_value = value;
                // A reading for all sensors updates the values but not the alarm states, so it can
                // neither raise nor clear an alarm. For the same reason the warnings below are
                // checked only after a single reading.
                if (index >= 0)
                    sensor.m_state = SensorStatus(sensor.m_value, sensor.m_lowAlarm, sensor.m_highAlarm);
                events.push_back(new CSensorValueEvent(2, s, sensor.m_value, 0));
            }
        }
    }
    for (QEvent* event : events)
        PostEvent(event);
    if (index >= 0 && ddi == 0xE802) {
        closePressureWarningIfInactive(57652);
        closePressureWarningIfInactive(57653);
    }
}

// ----- Liquid pressure sensors ---------------------------------------------------

void CKelto::HandleLiquidPressureData(const SProcessDataMessage& message)
{
    const int s = message.m_subElement;
    const int ddi = message.m_ddi;
    const auto value = static_cast<std::int32_t>(message.m_value);
    // The manager holds four sensors: sub-elements above them address none.
    if (s < 0 || s > kLiquidPressureSensorCount) {
        CProgramLog::Log(eLogWarning, "WSMT reported liquid pressure sensor %d: only %d are held, ignored", s,
                         kLiquidPressureSensorCount);
        return;
    }
    std::vector<QEvent*> events;
    if (s == 0) {
        {
            CKeltoLocker guard(m_mutex);
            for (int i = 0; i < kLiquidPressureSensorCount; ++i) {
                CLiquidPressureSensor& sensor = m_liquidPressureSensors[i];
                // The event names a sensor by its ordinal from GetLiquidPressureOrdinal, not by
                // its port. Ports without a present sensor or an ordinal are skipped.
                const int position = GetLiquidPressureOrdinal(i);
                if (!sensor.IsPresent() || position < 0)
                    continue;
                if (ddi == 0xF202) {
                    sensor.m_lastF202 = value;
                } else if (ddi == 0xE802) {
                    sensor.m_value = value;
                    events.push_back(new CSensorValueEvent(3, position, sensor.m_value, 0));
                } else if (ddi == 0xE229) {
                    sensor.m_lastE229 = value;
                }
            }
        }
        for (QEvent* event : events)
            PostEvent(event);
        return;
    }
    const int i = s - 1;
    if (ddi == 0xE705) {
        // The two lowest bits decide and the rest is ignored: 0 and 4 both mean detected, 1 means
        // not detected.
        const bool detected = (message.m_value & 3u) == 0;
        SetLiquidPressureAssigned(i, detected);
        closeLiquidPressureWarningIfInactive(57694);
        closeLiquidPressureWarningIfInactive(57695);
        // Without a running auto-configuration there is no result tree to update; the assignment
        // above has already been made.
        if (!m_pAutoConfigNode)
            return;
        ConfigItem* results = static_cast<ConfigItem*>(m_pAutoConfigNode.load());
        ConfigItem* modules = results->hasItem("modules") ? results->getItem("modules", false) : nullptr;
        ConfigItem* master = nullptr;
        for (int c = 0; modules && c < modules->getChildCount(); ++c) {
            ConfigItem* child = modules->getChild(c);
            // The master is the first module of type 0. A module without a type reads as 255 and
            // is therefore not mistaken for it.
            if (child && child->getInt("type", 255) == 0) {
                master = child;
                break;
            }
        }
        if (master) {
            const CKeltoModule* module = m_currentModule >= 0 && m_currentModule < kModuleCount
                                             ? &m_modules[m_currentModule]
                                             : nullptr;
            master->setInt("liquid_pressure_count", module ? module->m_liquidPressureCount : 0);
            CProgramLog::Log(eLogInfo, "Liquid pressure sensor %s on port %d", detected ? "detected" : "not detected",
                             s);
        } else if (m_liquidPressureRetries[i] < kLiquidPressureRetryLimit) {
            // The master's module has not been reported yet: asked again,
            // a bounded number of times per sensor.
            ++m_liquidPressureRetries[i];
            CKeltoLocker guard(m_mutex);
            RequestDDI(message.m_element, s, ddi);
        } else if (m_liquidPressureRetries[i] == kLiquidPressureRetryLimit) {
            ++m_liquidPressureRetries[i];
            CProgramLog::Log(eLogWarning, "Liquid pressure port %d: no master module in the auto-config, not asked again",
                             s);
        }
        return;
    }
    bool logLine = false;
    double pressure = 0.0;
    {
        CKeltoLocker guard(m_mutex);
        CLiquidPressureSensor& sensor = m_liquidPressureSensors[i];
        // An absent sensor ends the handler here; the guard's destructor releases the mutex on
        // this early return.
        if (!sensor.IsPresent())
            return;
        if (ddi == 0xF202) {
            sensor.m_lastF202 = value;
        } else if (ddi == 0xE229) {
            sensor.m_lastE229 = value;
        } else if (ddi == 0xE802) {
            sensor.m_value = value;
            sensor.m_state = SensorStatus(sensor.m_value, sensor.m_lowAlarm, sensor.m_highAlarm);
            const int position = GetLiquidPressureOrdinal(i);
            if (position < 0)
                CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "eventIndex >= 0");
            events.push_back(new CSensorValueEvent(3, position, sensor.m_value, 0));
            const std::int64_t now = m_clock();
            // The first reading is logged at once, later ones only when more than 30000 clock
            // units have passed. After a line at 1000, a reading at 31000 stays silent and one at
            // 31001 is logged. The line itself is written after the mutex is released.
            if (!sensor.m_logTimerStarted || now - sensor.m_time > 30000) {
                sensor.m_logTimerStarted = true;
                sensor.m_time = now;
                logLine = true;
                pressure = sensor.m_value;
            }
        }
    }
    for (QEvent* event : events)
        PostEvent(event);
    if (logLine)
        CProgramLog::Log(eLogTrace3, "Liquid pressure port %d: %.0fKPa", s, pressure / 1000.0);
}

// ----- Requests ----------------------------------------------------------------

void CKelto::RequestPresentSensors(int element, int ddi)
{
    CKeltoLocker guard(m_mutex);
    for (int i = 0; i < 4; ++i) {
        // Only the two pressure elements have present flags to go by; for any other element
        // nothing is requested. Requests use one-based sub-elements, so record 0 is asked for as 1
        // and none of them turns into a request for all.
        const bool present = element == SProcessDataMessage::ePressureElement ? m_pressureSensors[i].m_present
                             : element == SProcessDataMessage::eLiquidPressureElement
                                 ? m_liquidPressureSensors[i].IsPresent()
                                 : false;
        if (present)
            RequestDDI(element, i + 1, ddi);
    }
}

void CKelto::RequestTargetRate(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    CKeltoLocker guard(m_mutex);
    // The DDI is looked up per channel, since the rate DDI differs between channels. The request
    // goes to sub-element channel + 1, the reverse of the mapping in AddressedChannels.
    RequestDDI(SProcessDataMessage::eChannelElement, channel + 1, GetChannelRateDDI(channel));
}

// ----- Tractor ECU software identification -----------------------------------------

void CKelto::RequestSoftwareIdentification()
{
    if (!m_pTECU)
        return;
    m_pTECU->RequestPgn(65242);
    // Pending remains set until ParseSoftwareIdentification has read a version with a major number
    // above zero.
    m_softwareVersionPending = true;
    m_softwareIdQuery = true;
}

void CKelto::ParseSoftwareIdentification(const CanMessage& msg)
{
    const std::uint8_t* data = msg.GetData();
    const int length = msg.GetLength();
    if (!data)
        return;
    int blank = -1;
    // The version follows the first blank. In "ECU 03.15*" the blank is at 3, the text kept is
    // "03.15", and the result is major 3, minor 15.
    for (int i = 0; i < length; ++i) {
        if (data[i] == ' ') {
            blank = i;
            break;
        }
    }
    if (blank < 0)
        return;
    // Five characters after the blank: two digits, a separator, two digits.
    if (blank + 5 >= length) {
        CProgramLog::Log(eLogWarning, "TECU software identification too short (%d bytes), ignored", length);
        return;
    }
    const std::uint8_t* p = data + blank + 1;
    auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    // The separator p[2] may be any character, but the four digit places must hold digits, or the
    // arithmetic below would give a meaningless version. A rejected message leaves the previous
    // version and the pending flag unchanged.
    if (!digit(p[0]) || !digit(p[1]) || !digit(p[3]) || !digit(p[4])) {
        CProgramLog::Log(eLogWarning, "TECU software identification without a version, ignored");
        return;
    }
    const int major = (p[0] - '0') * 10 + (p[1] - '0');
    const int minor = (p[3] - '0') * 10 + (p[4] - '0');
    CKeltoLocker guard(m_mutex);
    m_softwareVersionMajor = major;
    m_softwareVersionMinor = minor;
    m_softwareVersionText = QString::fromLatin1(reinterpret_cast<const char*>(p), 5);
    // A version such as "00.15" is stored but still counts as pending.
    m_softwareVersionPending = major == 0;
}

// ----- System values for the panels -------------------------------------------------

double CKelto::GetSupplyVoltage(int index) const
{
    // An index outside 0 to 3 reads as 0.0, which a caller cannot tell from a real reading of
    // zero.
    return index >= 0 && index < 4 ? m_supplyVoltages[index] : 0.0;
}

float CKelto::FirmwareVersion(int major, int minor)
{
    // The minor number fills two decimals, so 3 and 5 give 3.05 and 3 and 15 give 3.15. It must
    // stay below 100, or it would carry into the major number.
    return static_cast<float>(major + minor / 100.0);
}
