/*
 * Turns the stored configuration into scaled integers and writes them, each addressed by element,
 * sub-element and DDI, to the working-set master through m_host. The phase methods near the end
 * drive the work: BeginConfiguration may lengthen the comms timeout and ConfigEnd puts it back, so
 * the module, channel and system writes belong between them. Senders read their settings first,
 * then hold SKeltoHostLock around the writes. Modules, channels and rows count from 0 in the
 * configuration and host calls but from 1 as sub-elements. Module capabilities travel the other
 * way, requested from the master and stored in the configuration.
 */
#include "plugins/PDControl/KeltoWorkingSet.h"

#include "plugins/PDControl/KeltoCalibration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoHost.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/ProductKinds.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"
#include "utilities/Unit.h"

#include <algorithm>
#include <string>
#include <vector>

// A consistency check reported with its expression text; carries on.
#define KELTO_WS_CHECK(cond, text)                                           \
    do {                                                                      \
        if (!(cond))                                                          \
            PelvanAssertFailed(text, __FILE__, __LINE__);                    \
    } while (0)

namespace {

// Upper bound for row indexes here: the sensor type lookups refuse rows from 214 up, and
// ConfigWriteSystem clamps the host's row count to it.
constexpr int kMaxRows = 214;

// The settings keys of one capability.
struct SCapabilityKeys
{
    int ddi;
    // Handed out by CapabilityLimit. It is separate from the maximum a module reports, which is
    // stored under the max key.
    int limit;
    const char* count;
    const char* first;
    const char* max;
};

// One entry per capability DDI. The limit is looked up by DDI, so the order here is free, but
// every DDI in kCapabilityDDIs needs an entry or StoreModuleCapability would drop its report.
constexpr SCapabilityKeys kCapabilities[CKeltoWorkingSet::kCapabilityCount] = {
    {0xE406, 214, "row_count", "first_row", "max_rows"},
    {0xE407, 5, "hopper_count", "first_hopper", "max_hoppers"},
    {0xE408, 2, "accessory_count", "first_accessory", "max_accessories"},
    {0xE40A, 3, "rpm_count", "first_rpm", "max_rpm_count"},
    {0xE40B, 4, "pressure_count", "first_pressure", "max_pressure_count"},
    {0xE40C, 24, "clutch_outputs", "first_clutch", "max_clutches"},
    {0xE40D, 6, "boom_sections", "first_section", "max_sections"},
    {0xE40E, 7, "boom_section_switches", "first_section_switch", "max_section_switches"},
    {0xE40F, 7, "clutch_switches", "first_clutch_switch", "max_clutch_switches"},
};

const SCapabilityKeys* FindCapability(int ddi)
{
    // A linear search is enough for a table this short. An unknown DDI gives null, which
    // CapabilityLimit turns into a limit of 0 and StoreModuleCapability into doing nothing.
    for (const SCapabilityKeys& keys : kCapabilities)
        if (keys.ddi == ddi)
            return &keys;
    return nullptr;
}

// Settings values whose whole part the master takes are truncated, but a
// value read back from single precision may sit just below its decimal
// (0.57 s is 569.99999 ms): forgive that much before cutting.
std::uint32_t Whole(double value, double factor)
{
    // The slack is relative, so it grows with the value: 569.99999 gains about 0.00014 and is cut
    // to 570, while 569.9 gains the same and still becomes 569. Taking the absolute value makes
    // the slack an upward nudge for negative numbers too.
    constexpr double kSinglePrecisionSlack = 2.5e-7;
    const double scaled = value * factor;
    return static_cast<std::uint32_t>(KeltoTruncate(scaled + std::abs(scaled) * kSinglePrecisionSlack, 1.0));
}

// A converted, scaled settings value, to the nearest count.
std::uint32_t Count(double value, double factor = 1.0)
{
    return static_cast<std::uint32_t>(KeltoScaleToCount(value, factor));
}

// Converts the unit first and rounds once, after scaling, so the fraction left by the conversion
// still counts. For example, 1 l/min is 16666.67 cubic millimetres per second and is sent as
// 16667.
std::uint32_t Converted(const CUnit& from, const CUnit& to, double value, double factor = 1.0)
{
    return Count(from.Convert(to, value), factor);
}

// Puts the value in the lowest byte and sets the upper three bytes to ones: 12 becomes 0xFFFFFF0C.
// Bits above the lowest byte are dropped, so 256 would look the same as 0.
std::uint32_t LowByte(int value)
{
    return 0xFFFFFF00u | (static_cast<std::uint32_t>(value) & 0xFFu);
}

// The "module" children of the modules node, at most the manager's twenty.
std::vector<ConfigItem*> ModuleNodes(ConfigItem* modules, int limit)
{
    std::vector<ConfigItem*> nodes;
    if (!modules)
        return nodes;
    // A negative limit becomes 0 and yields an empty list, and a limit above kMaxModules is cut
    // down to it.
    limit = std::clamp(limit, 0, CKeltoWorkingSet::kMaxModules);
    for (int i = 0; i < modules->getChildCount() && static_cast<int>(nodes.size()) < limit; ++i) {
        // Children with another name are passed over without using up the limit, so a position in
        // the result counts modules and can differ from the child index.
        ConfigItem* child = modules->getChild(i);
        if (child && child->getName() == "module")
            nodes.push_back(child);
    }
    return nodes;
}

// Channel and material DDI lists by channel product type.
const std::vector<int>& MaterialDDIs(int type)
{
    // The order within a list is the order of sending. Each list starts with 0xE100, so the
    // material type goes out even for a channel type without a list of its own. A DDI added here
    // also needs a case in SendMaterialSettings.
    static const std::vector<int> none = {0xE100};
    static const std::vector<int> seed = {0xE100, 15, 14, 11, 0xE101, 0xE105, 0xE104, 0xE10A, 0xE109, 0xE10C};
    static const std::vector<int> granularSeed = {0xE100, 10,     9,      6,      121,    0xE102,
                                                  0xE103, 0xE104, 0xE105, 0xE10A, 0xE109, 0xE10B};
    static const std::vector<int> liquid = {0xE100, 5, 4, 1, 0xE106, 0xE107, 0xE108};
    static const std::vector<int> fertilizer = {0xE100, 10, 9, 6, 121, 0xE102, 0xE104, 0xE105, 0xE10B};
    static const std::vector<int> anhydrous = {0xE100, 10, 9, 6, 0xE10B, 0xE10E, 0xE10D};
    switch (type) {
    case 0: return seed;
    case 1: return granularSeed;
    case 2: return liquid;
    case 4: return fertilizer;
    case 5: return anhydrous;
    default: return none;
    }
}

const std::vector<int>& ChannelDDIs(int type)
{
    // Works like the material lists, with the cases in SendChannelSettings. Types 1 and 4 share
    // one list. Liquid and anhydrous channels send 0xE207 where the others send 0xE206, and
    // anhydrous channels get neither the timing pair 0xE20B and 0xE20C nor 0xE20D.
    static const std::vector<int> none = {0xE100};
    static const std::vector<int> seed = {0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE206,
                                          0xE208, 0xE200, 0xE20A, 0xE20B, 0xE20C};
    static const std::vector<int> granular = {0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE206,
                                              0xE208, 0xE200, 0xE20A, 0xE20B, 0xE20C, 0xE20D};
    static const std::vector<int> liquid = {0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE207,
                                            0xE209, 0xE20A, 0xE20B, 0xE20C, 0xE20D};
    static const std::vector<int> anhydrous = {0xE100, 0xE202, 0xE203, 0xE204, 0xE205, 0xE207, 0xE20A};
    switch (type) {
    case 0: return seed;
    case 1:
    case 4: return granular;
    case 2: return liquid;
    case 5: return anhydrous;
    default: return none;
    }
}

// The per-area rate unit of a material of that channel type, the master's
// unit for it and the scale after conversion.
void RateUnits(int type, const CUnit*& from, const CUnit*& to, double& scale)
{
    // The scale stays 1 except for liquids, which are sent in hundredths of the master's unit. 50
    // l/ha is 5000 cubic millimetres per square metre and goes out as 500000, while 50 kg/ha is
    // 5000 milligrams per square metre and goes out as 5000.
    scale = 1.0;
    switch (type) {
    case 0:
        from = &kUnitThousandSeedsPerHectare;
        to = &kUnitMilliCountPerSquareMetre;
        return;
    case 2:
        from = &kUnitLitresPerHectare;
        to = &kUnitCubicMillimetresPerSquareMetre;
        scale = 100.0;
        return;
    default:
        from = &kUnitKilogramsPerHectare;
        to = &kUnitMilligramsPerSquareMetre;
        return;
    }
}

} // namespace

// This order is shared with the line formats in LogModuleReport, which are picked by the same
// index. Changing one without the other would print figures under the wrong caption.
const int CKeltoWorkingSet::kCapabilityDDIs[kCapabilityCount] = {0xE406, 0xE407, 0xE408, 0xE40A, 0xE40B,
                                                                 0xE40C, 0xE40D, 0xE40E, 0xE40F};

int CKeltoWorkingSet::CapabilityLimit(int ddi)
{
    const SCapabilityKeys* keys = FindCapability(ddi);
    return keys ? keys->limit : 0;
}

void CKeltoWorkingSet::Set(int element, int subElement, int ddi, std::uint32_t value)
{
    m_host.SetDDI(element, subElement, ddi, value);
}

// ===========================================================================
// Modules and sensors

void CKeltoWorkingSet::StoreModuleCapability(ConfigItem* module, int address, int ddi, int first, int max, int count)
{
    // With no module node, or a DDI without keys, nothing is written, not even the address.
    const SCapabilityKeys* keys = FindCapability(ddi);
    if (!module || !keys)
        return;
    // A count of -1 means no count was given: the stored one stays, while first, max and the
    // address are overwritten regardless.
    if (count != -1)
        module->setInt(keys->count, count);
    module->setInt(keys->first, first);
    module->setInt(keys->max, max);
    module->setInt("address", address);
}

void CKeltoWorkingSet::RequestModuleCapabilities()
{
    // Clears the reported state before asking, so that replies to this round are not counted on
    // top of earlier ones.
    m_host.ResetModulesReported();
    const int modules = std::clamp(m_host.GetReportedModuleCount(), 0, kMaxModules);
    // The clamped number is stored back, so later readers of the reported count, such as
    // SendModuleConfiguration, work with the same number of modules as are asked here.
    m_host.SetReportedModuleCount(modules);
    // One lock spans the whole batch: kCapabilityCount requests for each module, so 27 for three
    // modules.
    SKeltoHostLock lock(m_host);
    for (int module = 1; module <= modules; ++module)
        for (int ddi : kCapabilityDDIs)
            m_host.RequestDDI(eModuleDataElement, module, ddi);
}

void CKeltoWorkingSet::SendModuleConfiguration(bool configWrite)
{
    CKeltoConfig config;
    ConfigItem* modulesNode = config.GetModulesNode(false);
    if (!modulesNode)
        return;
    // The node at position i is paired with the host's module i and with sub-element i + 1. The
    // configuration must therefore list its modules in the order the master reports them. Nodes
    // beyond the reported count are not sent.
    const std::vector<ConfigItem*> nodes = ModuleNodes(modulesNode, m_host.GetReportedModuleCount());
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        ConfigItem* node = nodes[i];
        const int sub = i + 1;
        const int type = node->getInt("type", 0);
        int count = 0, first = 0, max = 0;
        // Zeroes all three numbers before each query, so a capability for which the host fills in
        // nothing reads as absent and figures from the previous query cannot leak into the next
        // test.
        auto reported = [&](int ddi) {
            count = first = max = 0;
            m_host.GetModuleCapability(i, ddi, count, first, max);
        };

        // For this and the next four capabilities a reported maximum above 0 decides whether to
        // write. A module without the capability is sent nothing, rather than a zero.
        reported(0xE406);
        if (max > 0) {
            const int rows = config.GetModuleRowCount(i);
            SKeltoHostLock lock(m_host);
            Set(eModuleDataElement, sub, 0xE406, LowByte(rows));
        }
        reported(0xE407);
        if (max > 0) {
            const int hoppers = node->getInt("hopper_count", 0);
            SKeltoHostLock lock(m_host);
            Set(eModuleDataElement, sub, 0xE407, LowByte(hoppers));
        }
        const int rpm = node->getInt("rpm_count", 0);
        const int pressure = node->getInt("pressure_count", 0);
        reported(0xE408);
        if (max > 0) {
            // The two sensor kinds share the module's accessory places, so their sum is held to
            // the reported maximum: 2 RPM and 3 pressure sensors on a module with 4 places are
            // sent as 4.
            const int accessories = std::clamp(rpm + pressure, 0, max);
            SKeltoHostLock lock(m_host);
            Set(eModuleDataElement, sub, 0xE408, LowByte(accessories));
            // On a configuration write the sensor kinds are left out here. SendRPMSensorSettings
            // and SendPressureSensorSettings can write them later, when called with setKind.
            if (!configWrite) {
                for (int n = 1; n <= rpm; ++n)
                    Set(eAccessoryDataElement, n, 0xE600, 0);
                for (int n = 1; n <= pressure; ++n)
                    Set(eAccessoryDataElement, n, 0xE600, 1);
            }
        }
        reported(0xE40A);
        if (max > 0) {
            SKeltoHostLock lock(m_host);
            Set(eModuleDataElement, sub, 0xE40A, LowByte(rpm));
        }
        reported(0xE40B);
        if (max > 0) {
            SKeltoHostLock lock(m_host);
            Set(eModuleDataElement, sub, 0xE40B, LowByte(pressure));
        }
        const struct {
            int ddi;
            const char* count;
            const char* first;
        } outputs[] = {{0xE40C, "clutch_outputs", "first_clutch"}, {0xE40D, "boom_sections", "first_section"}};
        for (const auto& output : outputs) {
            reported(output.ddi);
            // Unlike the capabilities above, outputs are gated by the reported count and not by
            // the maximum.
            if (count <= 0)
                continue;
            const int configured = node->getInt(output.count, 0);
            const int firstConfigured = node->getInt(output.first, 0);
            // With a maximum of at least 1 the first output is raised to 1 if the configuration
            // holds 0 or less. With a maximum of 0 the configured number is sent less one.
            const int firstSent = max >= 1 ? std::max(firstConfigured, 1) : firstConfigured + max - 1;
            // Four bytes in one word, from the lowest: configured count, first output, 0xFF,
            // maximum. Six outputs from number 1 with a maximum of 6 give 0x06FF0106. Each number
            // is masked to its byte, so a large or negative one cannot spill into its neighbour.
            const std::uint32_t value = (static_cast<std::uint32_t>(configured) & 0xFFu) |
                                        ((static_cast<std::uint32_t>(firstSent) & 0xFFu) << 8) | 0x00FF0000u |
                                        ((static_cast<std::uint32_t>(max) & 0xFFu) << 24);
            SKeltoHostLock lock(m_host);
            Set(eModuleDataElement, sub, output.ddi, value);
        }
        // Sent for modules of type 0 and, like the sensor kinds, not on a configuration write;
        // SendLiquidPressureSensorSettings carries the same ranges. All four are read before the
        // lock is taken.
        if (type == 0 && !configWrite && node->getInt("liquid_pressure_count", 0) > 0) {
            int ranges[4];
            for (int k = 0; k < 4; ++k)
                ranges[k] = config.GetLiquidPressureSensorSettings(k).range;
            SKeltoHostLock lock(m_host);
            for (int k = 0; k < 4; ++k)
                Set(eLiquidPressureDataElement, k + 1, 0xE22A, LowByte(ranges[k]));
        }
    }
}

void CKeltoWorkingSet::SendHopperSettings()
{
    CKeltoConfig config;
    ConfigItem* master = nullptr;
    // Takes the first module of type 0 and ignores the rest; without one there are no hopper
    // settings to send.
    for (ConfigItem* node : ModuleNodes(config.GetModulesNode(false), kMaxModules)) {
        if (node->getInt("type", 0) == 0) {
            master = node;
            break;
        }
    }
    if (!master)
        return;
    // The configured count is capped at the number of hopper sensors the configuration can hold. A
    // count of zero or less sends nothing.
    const int count = std::min(master->getInt("hopper_count", 0), CKeltoConfig::kMaxHopperSensors);
    const int first = master->getInt("first_hopper", 0);
    for (int j = 0; j < count; ++j) {
        ConfigItem* hopper = config.GetHopperSensorNode(j);
        if (!hopper)
            continue;
        // Seconds are sent as milliseconds, so a delay of 1.5 goes out as 1500.
        const std::uint32_t delay = Whole(hopper->getDouble("alarmDelay", 0.0), 1000.0);
        const std::uint32_t logic = static_cast<std::uint32_t>(hopper->getInt("logicLevel", 0));
        SKeltoHostLock lock(m_host);
        Set(eHopperDataElement, first + j, 0xE501, delay);
        Set(eHopperDataElement, first + j, 0xE500, logic);
    }
}

void CKeltoWorkingSet::SendSensorSettings()
{
    CKeltoConfig config;
    const int model = config.GetCurrentWSMTModel();
    const std::vector<ConfigItem*> nodes = ModuleNodes(config.GetModulesNode(false), kMaxModules);
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        ConfigItem* node = nodes[i];
        const int rpm = node->getInt("rpm_count", 0);
        const int pressure = node->getInt("pressure_count", 0);
        // The model decides how sensors are numbered. Model 0 counts them from 1 and has their
        // kind written as well, while the models below use the first number stored for the module
        // and leave the kind alone. Models not listed get no sensor settings.
        switch (model) {
        case 0:
            // On model 0 both kinds would start at accessory 1 and claim the same sub-elements, so
            // a module is expected to have one kind or the other. A mixture is reported and both
            // are still sent.
            KELTO_WS_CHECK(rpm == 0 || pressure == 0, "(numRPMSensors == 0) || (numPressureSensors == 0)");
            if (rpm > 0)
                SendRPMSensorSettings(1, rpm, true);
            if (pressure > 0)
                SendPressureSensorSettings(1, pressure, true);
            {
                // Asks the master for this module's two sensor capabilities again, now that the
                // settings have been written.
                SKeltoHostLock lock(m_host);
                m_host.RequestDDI(eModuleDataElement, i + 1, 0xE40A);
                m_host.RequestDDI(eModuleDataElement, i + 1, 0xE40B);
            }
            break;
        case 2:
        case 9:
        case 10:
        case 11:
            // These four models also have liquid pressure sensors. After sending them they go on
            // to the RPM and pressure sensors exactly as models 7 and 8 do.
            SendLiquidPressureSensorSettings();
            [[fallthrough]];
        case 7:
        case 8:
            SendRPMSensorSettings(node->getInt("first_rpm", 0), rpm, false);
            SendPressureSensorSettings(node->getInt("first_pressure", 0), pressure, false);
            break;
        default: break;
        }
    }
}

void CKeltoWorkingSet::SendRPMSensorSettings(int first, int count, bool setKind)
{
    // Numbering from 255 is accepted only when there are no sensors to send. With sensors it is
    // reported, and the loop still runs.
    KELTO_WS_CHECK(!(first == 255 && count > 0), "!(firstSensorNumber == 255 && numRPMSensors > 0)");
    CKeltoConfig config;
    for (int i = 0; i < count; ++i) {
        ConfigItem* sensor = config.GetRPMSensorNode(i);
        if (!sensor)
            continue;
        // The configuration node and the host's alarm slot use i, counted from 0, while the
        // master's sub-element is offset by first. With first at 4, node 0 is sent as sensor 4. A
        // missing node leaves its number unused instead of moving the later ones up.
        const int n = first + i;
        const double low = sensor->getDouble("lowAlarm", 0.0);
        const double high = sensor->getDouble("highAlarm", 0.0);
        const double lowDelay = sensor->getDouble("lowAlarmDelay", 0.0);
        const double highDelay = sensor->getDouble("highAlarmDelay", 0.0);
        const double constant = sensor->getDouble("constant", 0.0);
        const double filter = sensor->getDouble("filter", 0.0);
        const int disable = sensor->getInt("disableOnLowAlarm", 0);
        {
            SKeltoHostLock lock(m_host);
            if (setKind)
                Set(eAccessoryDataElement, n, 0xE600, 0);
            // Limits go out in hundredths, delays in milliseconds and the filter in tenths: a low
            // alarm of 12.5 is sent as 1250 and a delay of 2 as 2000.
            Set(eRPMDataElement, n, 0xE700, Whole(low, 100.0));
            Set(eRPMDataElement, n, 0xE701, Whole(high, 100.0));
            Set(eRPMDataElement, n, 0xE702, Whole(lowDelay, 1000.0));
            Set(eRPMDataElement, n, 0xE703, Whole(highDelay, 1000.0));
            Set(eRPMDataElement, n, 0xE206, Whole(constant, 1.0));
            Set(eRPMDataElement, n, 0xE205, Whole(filter, 10.0));
            Set(eRPMDataElement, n, 0xE704, static_cast<std::uint32_t>(disable));
        }
        // The host keeps the limits in whole units, not the hundredths sent to the master, so 12.5
        // is stored as 12. The high limit comes before the low one.
        m_host.SetRPMSensorAlarms(i, static_cast<int>(Whole(high, 1.0)), static_cast<int>(Whole(low, 1.0)));
    }
}

void CKeltoWorkingSet::SendPressureSensorSettings(int first, int count, bool setKind)
{
    KELTO_WS_CHECK(!(first == 255 && count > 0), "!(firstSensorNumber == 255 && numPressureSensors > 0)");
    CKeltoConfig config;
    for (int i = 0; i < count; ++i) {
        ConfigItem* sensor = config.GetPressureSensorNode(i);
        if (!sensor)
            continue;
        const int n = first + i;
        const double low = sensor->getDouble("lowAlarm", 0.0);
        const double high = sensor->getDouble("highAlarm", 0.0);
        const double lowDelay = sensor->getDouble("lowAlarmDelay", 0.0);
        const double highDelay = sensor->getDouble("highAlarmDelay", 0.0);
        const double filter = sensor->getDouble("filter", 0.0);
        {
            SKeltoHostLock lock(m_host);
            if (setKind)
                Set(eAccessoryDataElement, n, 0xE600, 1);
            // Limits are sent in thousandths: 1.25 goes out as 1250. The delay and filter DDIs are
            // the same ones the RPM sensors use; the element tells them apart.
            Set(ePressureDataElement, n, 0xE800, Whole(low, 1000.0));
            Set(ePressureDataElement, n, 0xE801, Whole(high, 1000.0));
            Set(ePressureDataElement, n, 0xE702, Whole(lowDelay, 1000.0));
            Set(ePressureDataElement, n, 0xE703, Whole(highDelay, 1000.0));
            Set(ePressureDataElement, n, 0xE205, Whole(filter, 10.0));
        }
        // Unlike the RPM alarms, the host gets these in the same thousandths as the master.
        m_host.SetPressureSensorAlarms(i, static_cast<int>(Whole(high, 1000.0)),
                                       static_cast<int>(Whole(low, 1000.0)));
    }
}

void CKeltoWorkingSet::SendLiquidPressureSensorSettings()
{
    CKeltoConfig config;
    // The four sensors are fixed in number and are sent whether or not a module has any
    // configured. Index k counts from 0 for the configuration and the host, and the sub-element
    // from 1.
    for (int k = 0; k < 4; ++k) {
        const SLiquidPressureSensorSettings s = config.GetLiquidPressureSensorSettings(k);
        {
            SKeltoHostLock lock(m_host);
            Set(eLiquidPressureDataElement, k + 1, 0xE112, Whole(s.lowAlarm, 1000.0));
            Set(eLiquidPressureDataElement, k + 1, 0xE113, Whole(s.highAlarm, 1000.0));
            Set(eLiquidPressureDataElement, k + 1, 0xE702, Whole(s.lowAlarmDelay, 1000.0));
            Set(eLiquidPressureDataElement, k + 1, 0xE703, Whole(s.highAlarmDelay, 1000.0));
            Set(eLiquidPressureDataElement, k + 1, 0xE22A, LowByte(s.range));
        }
        // The master gets thousandths, but the host and the log get whole units, so a high alarm
        // of 350.6 is sent as 350600 and stored as 350.
        const int high = static_cast<int>(Whole(s.highAlarm, 1.0));
        const int low = static_cast<int>(Whole(s.lowAlarm, 1.0));
        CProgramLog::Log(eLogInfo, "Configured liquid pressure sensor %d:", k + 1);
        CProgramLog::Log(eLogInfo, "    range=%d, highAlarm=%d, lowAlarm=%d, highAlarmDelay=%d, lowAlarmDelay=%d",
                         s.range, high, low, static_cast<int>(Whole(s.highAlarmDelay, 1.0)),
                         static_cast<int>(Whole(s.lowAlarmDelay, 1.0)));
        m_host.SetLiquidPressureAlarms(k, high, low);
    }
}

void CKeltoWorkingSet::SendMonitorSettings()
{
    CKeltoConfig config;
    const SPopulationSettings s = config.GetPopulationSettings();
    SKeltoHostLock lock(m_host);
    Set(eSystemDataElement, 5, 0xE702, Whole(s.lowAlarmDelay, 1000.0));
    Set(eSystemDataElement, 6, 0xE703, Whole(s.highAlarmDelay, 1000.0));
    Set(eSystemDataElement, 7, 0xF003, Whole(s.populationAdjustment, 10.0));
    Set(eSystemDataElement, 8, 0xE205, Whole(s.populationFilter, 10.0));
    // Two numbers share one word, the seconds in the upper 16 bits and the seeds in the lower 16:
    // 5 seconds and 20 seeds give 0x00050014. The seeds are not masked, so they have to fit in 16
    // bits.
    Set(eSystemDataElement, 9, 0xF004,
        (static_cast<std::uint32_t>(s.rowFailSeconds) << 16) | static_cast<std::uint32_t>(s.rowFailSeeds));
}

void CKeltoWorkingSet::SendSwitchSettings()
{
    CKeltoConfig config;
    const int status = config.GetSwitchStatus(0);
    const int logic = config.GetSwitchLogicLevel();
    SKeltoHostLock lock(m_host);
    // Status and logic level are sent independently, and only as 0 or 1. With another value in the
    // configuration the master is sent nothing for that setting and keeps what it has.
    if (status == 0 || status == 1)
        Set(eSystemDataElement, 25, 0xF009, static_cast<std::uint32_t>(status));
    if (logic == 0 || logic == 1)
        Set(eSystemDataElement, 26, 0xE500, static_cast<std::uint32_t>(logic));
}

void CKeltoWorkingSet::SetSwitchStatus(int index, int status)
{
    KELTO_WS_CHECK(index < 2, "idx < 2");
    // The check above only reports and carries on, so this test is what keeps a bad index from the
    // host. It also turns away negative ones, which the check lets through.
    if (index < 0 || index >= 2)
        return;
    m_host.StoreSwitchStatus(index, status);
}

int CKeltoWorkingSet::GetRowSensorType(int row) const
{
    if (row < 0 || row >= kMaxRows)
        return -1;
    // Rows are numbered through all modules in order, and before holds the rows of the modules
    // already passed. With modules of 16 and 8 rows, row 18 fails 18 < 16, passes 18 < 24 and is
    // row 2 of the second module. A module without rows is stepped over. A row past the last
    // module gives -1.
    int before = 0;
    const int modules = m_host.GetModuleCount();
    for (int i = 0; i < modules; ++i) {
        const int rows = m_host.GetModuleRowCount(i);
        if (row < before + rows)
            return m_host.GetModuleRowSensorType(i, row - before);
        before += rows;
    }
    return -1;
}

void CKeltoWorkingSet::SetRowSensorType(int row, int type)
{
    if (row < 0 || row >= kMaxRows)
        return;
    // Finds the module the same way as GetRowSensorType, so both agree on which sensor a row
    // number means. A row beyond the last module changes nothing.
    int before = 0;
    const int modules = m_host.GetModuleCount();
    for (int i = 0; i < modules; ++i) {
        const int rows = m_host.GetModuleRowCount(i);
        if (row < before + rows) {
            m_host.SetModuleRowSensorType(i, row - before, type);
            return;
        }
        before += rows;
    }
}

// ===========================================================================
// Materials and channels

int CKeltoWorkingSet::EncodeSelection(int code)
{
    // Codes 0 and 1 pass unchanged, 2 becomes 3, and everything else, negative numbers included,
    // becomes 2. Used for the valve locking and flush settings.
    switch (code) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 3;
    default: return 2;
    }
}

int CKeltoWorkingSet::MaterialTypeCode(int channelType)
{
    return ProductKinds::ChannelTypeToMaterialCode(channelType);
}

void CKeltoWorkingSet::SendMaterialType(int element, int channel, int channelType)
{
    // The same DDI goes to two elements. For the material element the type comes from the
    // channel's configured material and channelType is ignored, which is why SendMaterialSettings
    // can pass -1. For the channel element the caller's type is used.
    KELTO_WS_CHECK(element == eMaterialDataElement || element == eChannelDataElement,
                   "dataElement == eMaterialDataElement || dataElement == eChannelDataElement");
    CKeltoConfig config;
    // A monitor-only channel keeps code 0, whatever its material.
    int code = 0;
    if (!config.IsChannelMonitorOnly(channel)) {
        const int type = element == eMaterialDataElement
                             ? ProductKinds::MaterialToChannelType(config.GetChannelMaterialType(channel))
                             : channelType;
        code = MaterialTypeCode(type);
    }
    SKeltoHostLock lock(m_host);
    Set(element, channel + 1, 0xE100, static_cast<std::uint32_t>(code));
}

void CKeltoWorkingSet::SendMaterialSettings(int channel)
{
    CKeltoConfig config;
    const int type = m_host.GetChannelType(channel);
    ConfigItem* material = config.GetChannelMaterial(channel);
    // Checked once for the whole list. Without a valid material only the type is sent, and the
    // other DDIs are skipped so that defaults are not passed off as settings.
    const bool valid = material && CMaterial::IsValidType(CKeltoConfig::GetMaterialType(material));
    const CUnit* rateFrom = nullptr;
    const CUnit* rateTo = nullptr;
    double rateScale = 1.0;
    RateUnits(type, rateFrom, rateTo, rateScale);
    ConfigItem* channelNode = config.GetChannelNode(channel);

    for (int ddi : MaterialDDIs(type)) {
        if (ddi == 0xE100) {
            SendMaterialType(eMaterialDataElement, channel, -1);
            continue;
        }
        if (!valid)
            continue;
        std::uint32_t value = 0;
        switch (ddi) {
        case 1:
        case 6:
        case 11:
            // The target rate is not written here like the other values. It is given to the host,
            // the channel's own target is set to 0, and the write at the end of the loop is
            // skipped.
            m_host.SetMaterialTargetRate(channel, config.GetChannelDefaultRate(channel));
            m_host.SetChannelTargetRate(channel, 0.0);
            continue;
        case 4:
        case 9:
        case 14: value = Converted(*rateFrom, *rateTo, material->getDouble("rates.min_rate", 0.0), rateScale); break;
        case 5:
        case 10:
        case 15: value = Converted(*rateFrom, *rateTo, material->getDouble("rates.max_rate", 0.0), rateScale); break;
        case 121: value = Count(material->getDouble("density", 1.0), 1000000.0); break;
        case 0xE101: value = static_cast<std::uint32_t>(material->getInt("seeds_per_revolution", 60)); break;
        case 0xE102: value = Count(material->getDouble("spreader_constant", 100.0), 1000.0); break;
        case 0xE103:
            // The division by 1000 and the conversion from kilograms to grams cancel out, so the
            // default of 100 is sent as 100.
            value = Converted(kUnitKilograms, kUnitGrams, material->getInt("seeds_per_kilogram", 100) / 1000.0);
            break;
        case 0xE104: value = static_cast<std::uint32_t>(material->getInt("min_rpm", 10)); break;
        case 0xE105: value = static_cast<std::uint32_t>(material->getInt("max_rpm", 120)); break;
        case 0xE106:
            value = Converted(kUnitLitresPerMinute, kUnitCubicMillimetresPerSecond,
                              material->getDouble("low_flow_limit", 0.0));
            break;
        case 0xE107:
            value = Converted(kUnitLitresPerMinute, kUnitCubicMillimetresPerSecond,
                              material->getDouble("high_flow_limit", 0.0));
            break;
        case 0xE108:
            value = Converted(kUnitLitres, kUnitMillilitres, material->getDouble("rates.product_level_alarm", 0.0));
            break;
        // Population alarms go out in tenths, so the default of 20 becomes 200.
        case 0xE109: value = Count(material->getDouble("rates.low_population_alarm", 20.0), 10.0); break;
        case 0xE10A: value = Count(material->getDouble("rates.high_population_alarm", 20.0), 10.0); break;
        case 0xE10B:
            value = Converted(kUnitKilograms, kUnitGrams, material->getDouble("rates.product_level_alarm", 0.0));
            break;
        case 0xE10C: value = Count(material->getDouble("rates.product_level_alarm", 0.0), 1000.0); break;
        case 0xE10D: value = 0; break;
        case 0xE10E: {
            // The fallback serves both a missing channel node and a missing key. 4354.48675 kg/h
            // is 1209.57965 g/s, sent in thousandths as 1209580.
            const double maxFlow = channelNode ? channelNode->getDouble("max_flow_rate", 4354.48675) : 4354.48675;
            value = Converted(kUnitKilogramsPerHour, kUnitGramsPerSecond, maxFlow, 1000.0);
            break;
        }
        // Reached only when a DDI is in a list but has no case. It is reported and then still
        // sent, with the value 0.
        default: KELTO_WS_CHECK(false, "false"); break;
        }
        SKeltoHostLock lock(m_host);
        Set(eMaterialDataElement, channel + 1, ddi, value);
    }
}

void CKeltoWorkingSet::SendChannelSettings(int channel)
{
    CKeltoConfig config;
    const int type = m_host.GetChannelType(channel);
    const int materialType = config.GetChannelMaterialType(channel);
    const bool valid = CMaterial::IsValidType(materialType);
    const bool monitor = config.IsChannelMonitorOnly(channel);
    ConfigItem* node = config.GetChannelNode(channel);
    // Both readers return the fallback when the channel has no node, so the cases below need no
    // null test of their own.
    auto number = [node](const char* key, double fallback) { return node ? node->getDouble(key, fallback) : fallback; };
    auto whole = [node](const char* key, int fallback) { return node ? node->getInt(key, fallback) : fallback; };

    for (int ddi : ChannelDDIs(type)) {
        if (ddi == 0xE100) {
            SendMaterialType(eChannelDataElement, channel, type);
            continue;
        }
        if (!valid)
            continue;
        std::uint32_t value = 0;
        switch (ddi) {
        // A monitor-only channel is sent zero rows, the same word that LowByte(0) gives,
        // regardless of the number configured.
        case 0xE200: value = monitor ? 0xFFFFFF00u : LowByte(whole("number_of_rows", 0)); break;
        case 0xE202: {
            const int mode = whole("control_mode", 0);
            // Mode 3 is sent to the master as 0; other modes pass unchanged.
            value = static_cast<std::uint32_t>(mode == 3 ? 0 : mode);
            CProgramLog::Log(eLogTrace2, "Setting Control Mode for channel %d to %d", channel + 1,
                             static_cast<int>(value));
            break;
        }
        case 0xE203: value = static_cast<std::uint32_t>(whole("drive_type", 0)); break;
        case 0xE204: value = Count(number("drive_frequency", 0.0)); break;
        case 0xE205: value = Count(number("input_filter", 50.0), 10.0); break;
        case 0xE206: value = Count(number("sensor_constant", 360.0)); break;
        case 0xE207: {
            // The default depends on the material: 100.017917 is sent in thousandths as 100018 for
            // anhydrous, and 195.909993 as 195910 for the rest.
            const double fallback = materialType == CMaterial::eAnhydrous ? 100.017917 : 195.909993;
            value = Count(number("k_factor", fallback), 1000.0);
            // A factor that rounds to zero is not sent, so the master keeps the one it has.
            if (value == 0)
                continue;
            break;
        }
        case 0xE208: value = Count(number("gear_ratio", 0.0), 1000.0); break;
        case 0xE209: value = static_cast<std::uint32_t>(EncodeSelection(whole("valve_locking", 0))); break;
        case 0xE20A: value = Converted(kUnitMetres, kUnitMillimetres, number("channel_width", 0.0)); break;
        case 0xE20B:
        case 0xE20C: {
            // One signed setting feeds two DDIs. Zero or more is an advance and a negative value a
            // delay: -0.25 s sends 0 for 0xE20B and 250 for 0xE20C. Both are sent each time, so a
            // changed sign clears the side used before.
            const double timing = number("timing_adjustment", 0.0);
            const double advance = timing >= 0.0 ? timing : 0.0;
            const double delay = timing >= 0.0 ? 0.0 : -timing;
            value = Converted(kUnitSeconds, kUnitMilliseconds, ddi == 0xE20B ? advance : delay);
            break;
        }
        case 0xE20D: value = static_cast<std::uint32_t>(EncodeSelection(whole("flush_enable", 0))); break;
        default: KELTO_WS_CHECK(false, "false"); break;
        }
        SKeltoHostLock lock(m_host);
        Set(eChannelDataElement, channel + 1, ddi, value);
    }
}

// ===========================================================================
// Phases

void CKeltoWorkingSet::BeginConfiguration()
{
    CKeltoConfig config;
    const int channels = config.CountChannelsWithMaterial();
    // More channels mean more to write, so the timeout grows with them: 3 channels give 5 and 8
    // give 15. Two would give 3, the value ConfigEnd sets, so up to two channels leave the timeout
    // as it is.
    if (channels > 2)
        m_host.SetCommsTimeout(2 * channels - 1);
    m_host.SetOperatingMode(3);
    SKeltoHostLock lock(m_host);
    m_host.RequestDDI(eSystemDataElement, 214, 0xF204);
}

void CKeltoWorkingSet::ConfigWriteModules()
{
    // Passing true leaves the accessory kinds and liquid pressure ranges out of this phase.
    SendModuleConfiguration(true);
    m_host.CheckBoomSwitching();
}

void CKeltoWorkingSet::ConfigWriteChannels()
{
    m_host.SendConfigCommand();
    // Clamped because the monitor array below has kMaxChannels entries and is indexed by channel.
    const int channels = std::clamp(m_host.GetChannelCount(), 0, CKeltoConfig::kMaxChannels);
    // The materials of all channels go out before the first channel's settings.
    for (int j = 0; j < channels; ++j)
        SendMaterialSettings(j);
    CKeltoConfig config;
    for (int j = 0; j < channels; ++j) {
        SendChannelSettings(j);
        ConfigItem* node = config.GetChannelNode(j);
        // Calibration values are sent only for channels flagged for it, and only when they can be
        // loaded. ConfigEnd clears the flag, so they are not sent again at the next configuration
        // unless it is set anew.
        if (node && node->getBool("send_calibration_value", false)) {
            SCalibrationParameters params;
            params.Clear();
            if (CKeltoCalibration::LoadCalibrationParameters(j, params))
                m_calibration.SendCalibrationParameters(j, params);
        }
    }
    // The flags are collected first, so the configuration is not read while the lock is held.
    bool monitor[CKeltoConfig::kMaxChannels] = {};
    for (int j = 0; j < channels; ++j)
        monitor[j] = config.IsChannelMonitorOnly(j);
    SKeltoHostLock lock(m_host);
    // Written last, after every channel has its settings: each channel gets its own number counted
    // from 1, and a monitor-only channel gets 0.
    for (int j = 0; j < channels; ++j)
        Set(eChannelDataElement, j + 1, 0xE201, monitor[j] ? 0u : static_cast<std::uint32_t>(j + 1));
}

void CKeltoWorkingSet::ConfigWriteSystem()
{
    CKeltoConfig config;
    // Switch 1 is the master switch here, and only a status of exactly 1 counts as used.
    // SendSwitchSettings deals with switch 0.
    const bool masterSwitchUsed = config.GetSwitchStatus(1) == 1;
    const std::uint32_t timeout = Whole(config.GetMasterSwitchTimeout(), 1000.0);
    const int rows = std::clamp(m_host.GetRowCount(), 0, kMaxRows);

    SendHopperSettings();
    SendSensorSettings();
    const int monitor = config.GetMonitorChannel();
    // A negative channel means none is chosen, and nothing is sent. Otherwise it goes out counted
    // from 1.
    if (monitor >= 0) {
        SKeltoHostLock lock(m_host);
        Set(eSystemDataElement, 27, 0xE201, static_cast<std::uint32_t>(monitor + 1));
    }
    SendMonitorSettings();
    {
        SKeltoHostLock lock(m_host);
        // The sensor type fills the lower 16 bits and the upper 16 are ones: type 2 gives
        // 0xFFFF0002. A row that belongs to no module has type -1 and gives 0xFFFFFFFF.
        for (int r = 0; r < rows; ++r)
            Set(eRowDataElement, r + 1, 0xE301,
                0xFFFF0000u | (static_cast<std::uint32_t>(GetRowSensorType(r)) & 0xFFFFu));
        Set(eSystemDataElement, 3, 0xE20A, Converted(kUnitMetres, kUnitMillimetres, m_host.GetRowSpacing()));
        Set(eSystemDataElement, 29, 0xF010, 0xFFFFFF00u | (masterSwitchUsed ? 1u : 0u));
        Set(eSystemDataElement, 12, 0xF007, timeout);
    }
    m_host.SendGroundSpeedSettingsOfActiveSource();
    SendSwitchSettings();
    m_host.ConfigureSections();
}

void CKeltoWorkingSet::ConfigEnd()
{
    m_host.SendConfigCommand();
    const int channels = std::clamp(m_host.GetChannelCount(), 0, CKeltoConfig::kMaxChannels);
    {
        SKeltoHostLock lock(m_host);
        for (int j = 0; j < channels; ++j)
            if (m_host.GetChannelType(j) == 5)
                m_host.RequestDDI(eMaterialDataElement, j + 1, 0xE10F);
    }
    CKeltoConfig config;
    // Goes through every possible channel, not just those in use, so no flag is left behind on a
    // channel that is currently inactive.
    for (int j = 0; j < CKeltoConfig::kMaxChannels; ++j)
        if (ConfigItem* node = config.GetChannelNode(j))
            node->setBool("send_calibration_value", false);
    m_host.SetOperatingMode(3);
    // Ends the longer timeout that BeginConfiguration may have set for the writes.
    m_host.SetCommsTimeout(3);
    LogModuleReport();
}

void CKeltoWorkingSet::RequestConfigurationReadback()
{
    SKeltoHostLock lock(m_host);
    // Asks for all possible channels rather than the configured ones, so the replies do not depend
    // on the channel count held by the host.
    for (int channel = 1; channel <= CKeltoConfig::kMaxChannels; ++channel)
        m_host.RequestDDI(eChannelDataElement, channel, 0xE100);
    const int modules = m_host.GetModuleCount();
    for (int module = 1; module <= modules; ++module) {
        m_host.RequestDDI(eModuleDataElement, module, 0xE403);
        m_host.RequestDDI(eModuleDataElement, module, 0xE400);
    }
}

void CKeltoWorkingSet::LogModuleReport()
{
    // Must stay in the order of kCapabilityDDIs. Each format takes exactly three integers: count,
    // first and maximum.
    static const char* const kLines[kCapabilityCount] = {
        "Rows                :%d\t%d\t%d", "Hoppers             :%d\t%d\t%d", "Accessories         :%d\t%d\t%d",
        "RPM sensors         :%d\t%d\t%d", "Pressure sensors    :%d\t%d\t%d", "Clutches            :%d\t%d\t%d",
        "Boom outputs        :%d\t%d\t%d", "Boom output switches:%d\t%d\t%d", "Clutch switches     :%d\t%d\t%d",
    };
    const int reported = m_host.GetReportedModuleCount();
    const int model = m_host.GetSystemModel();
    CProgramLog::Log(eLogInfo, "Reported modules and sensors");
    CProgramLog::Log(eLogInfo, "Number of modules=%d", reported);
    // The log shows the number as reported, but the loop stops at kMaxModules.
    const int modules = std::clamp(reported, 0, kMaxModules);
    for (int j = 1; j <= modules; ++j) {
        const char* name = m_host.GetModuleShortName(m_host.GetModuleType(j - 1), model);
        // A module without a short name is logged with an empty one, since a null pointer must not
        // reach %s.
        CProgramLog::Log(eLogInfo, "Module[%d] %s #%d", j, name ? name : "", m_host.GetModuleSerial(j - 1));
        CProgramLog::Log(eLogInfo, "Sensor              Cnt\t1st\tMax");
        CProgramLog::Log(eLogInfo, "------              ---\t---\t---");
        for (int k = 0; k < kCapabilityCount; ++k) {
            // Reset for each capability, so one the host knows nothing of is logged as zeros and
            // not with the figures of the line before.
            int count = 0, first = 0, max = 0;
            m_host.GetModuleCapability(j - 1, kCapabilityDDIs[k], count, first, max);
            CProgramLog::Log(eLogInfo, kLines[k], count, first, max);
        }
    }
}
