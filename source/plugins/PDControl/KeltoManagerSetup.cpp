// A new product-control manager takes its channels from the stored
// settings: each channel's material and parameters, its name, the section
// material and the switch and speed settings.
#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoMutex.h"
#include "plugins/PDControl/Material.h"
#include "utilities/Configuration.h"

namespace {

// The material leaves, each read with its default (which a missing leaf
// then holds), and the field of the material record each fills.
struct SMaterialKey
{
    const char* key;
    double fallback;
    // Pointer to the member that receives the value. The targets are double even for whole-number
    // leaves, so one table can fill the entire record.
    double CMaterial::*field;
    // True reads the leaf with getInt and casts the fallback to int; false reads it with
    // getDouble.
    bool integer;
};

constexpr SMaterialKey kMaterialKeys[] = {
    {"rates.min_rate", 0.0, &CMaterial::m_minRate, false},
    {"rates.max_rate", 0.0, &CMaterial::m_maxRate, false},
    {"seeds_per_revolution", 60, &CMaterial::m_seedsPerRevolution, true},
    {"min_rpm", 10, &CMaterial::m_minRpm, true},
    {"max_rpm", 120, &CMaterial::m_maxRpm, true},
    {"rates.low_population_alarm", 20.0, &CMaterial::m_lowPopulationAlarm, false},
    {"rates.high_population_alarm", 20.0, &CMaterial::m_highPopulationAlarm, false},
    {"density", 1.0, &CMaterial::m_density, false},
    {"seeds_per_kilogram", 100, &CMaterial::m_seedsPerKilogram, true},
    {"rates.product_level_alarm", 0.0, &CMaterial::m_productLevelAlarm, false},
    {"low_flow_limit", 0.0, &CMaterial::m_lowFlowLimit, false},
    {"high_flow_limit", 0.0, &CMaterial::m_highFlowLimit, false},
    {"spreader_constant", 100.0, &CMaterial::m_spreaderConstant, false},
};

// Without a node the result is a material of type eNone with no leaf read. With a node, a missing
// type leaf counts as type 0, not as eNone.
CMaterial ReadMaterial(ConfigItem* node)
{
    CMaterial material(CMaterial::eNone);
    if (!node)
        return material;
    material.SetType(node->getInt("type", 0));
    for (const SMaterialKey& key : kMaterialKeys)
        material.*key.field = key.integer ? node->getInt(key.key, static_cast<int>(key.fallback))
                                          : node->getDouble(key.key, key.fallback);
    return material;
}

// Fills the channel record from its settings node, which must not be null. materialType decides
// several defaults and which leaves are read at all, so the material has to be read first. The
// caller holds the manager's mutex, since the record is written directly.
void ReadChannel(ConfigItem* node, int materialType, CPDChannel& channel)
{
    constexpr int kAnhydrous = CMaterial::eAnhydrous;
    const int driveType = node->getInt("drive_type", 0);
    channel.m_controlMode = node->getInt("control_mode", 0);
    channel.m_driveType = driveType;
    // This only picks the default: with drive_type 1 and no stored drive_frequency the channel
    // gets 40, with drive_type 0 and a material other than anhydrous 100. A stored frequency wins
    // in either case.
    const bool slowDrive = materialType == kAnhydrous || driveType == 1 || driveType == 2;
    channel.m_driveFrequency = node->getDouble("drive_frequency", slowDrive ? 40.0 : 100.0);
    channel.m_inputFilter = node->getDouble("input_filter", 50.0);
    channel.m_sensorConstant = node->getDouble("sensor_constant", 360.0);
    channel.m_gearRatio = node->getDouble("gear_ratio", materialType == CMaterial::eSeed ? 5.5 : 1.0);
    // Boom materials are divided into sections, the others into rows; only the matching count is
    // read, and the other is left as it was.
    if (CKeltoConfig::IsBoomMaterialType(materialType))
        channel.SetSectionCount(node->getInt("number_of_sections", 0));
    else
        channel.m_numberOfRows = node->getInt("number_of_rows", 0);
    channel.m_channelWidth = node->getDouble("channel_width", 0.0);
    channel.m_coverageSwitching = node->getInt("coverage_switching", 0) != 0;
    // One signed setting: ahead of the master's timing, or after it.
    const double timing = node->getDouble("timing_adjustment", 0.0);
    // At most one of the two is non-zero, and neither is negative: a setting of -1.5 gives advance
    // 0 and delay 1.5, a setting of 2 gives advance 2 and delay 0.
    channel.m_timingAdvance = timing >= 0.0 ? timing : 0.0;
    channel.m_timingDelay = timing >= 0.0 ? 0.0 : -timing;
    channel.m_flushEnable = node->getInt("flush_enable", 0);
    channel.m_kFactor = node->getDouble("k_factor", materialType == kAnhydrous ? 100.017917 : 195.909993);
    channel.m_valveLocking = node->getInt("valve_locking", 0);
    // For other materials the stored measure is ignored and 2 is set, just as the maximum flow
    // rate below becomes 0.
    channel.m_anhydrousMeasure = materialType == kAnhydrous ? node->getInt("anhydrous_measure", 0) : 2;
    channel.m_maxFlowRate = materialType == kAnhydrous ? node->getDouble("max_flow_rate", 4354.48675) : 0.0;
}

} // namespace

// Needs m_pKelto to be set already, as it is dereferenced at once.
void CKeltoPlugin::LoadChannels(CKeltoConfig& config)
{
    CKelto& kelto = *m_pKelto;
    const int count = CKelto::GetChannelCountForModel(config.GetCurrentWSMTModel());
    const int sectionMaterial =
        config.GetPluginNode() ? config.GetPluginNode()->getInt("section_material", CMaterial::eInvalid) : -1;
    for (int n = 0; n < count && n < kChannels; ++n) {
        ConfigItem* node = config.GetChannelNode(n);
        // A skipped channel keeps whatever the manager already holds for it.
        if (!node || !config.ChannelHasMaterial(n))
            continue;
        const CMaterial material = ReadMaterial(config.GetChannelMaterial(n));
        kelto.SetChannelMaterial(n, material);
        kelto.SetChannelName(n, QString::number(n + 1) + ": " + config.GetChannelMaterialName(n));
        // Covers the direct writes to the record and is released at the end of each pass, so the
        // setters above run without this guard.
        CKeltoLocker guard(kelto.GetMutex());
        CPDChannel* channel = kelto.GetChannel(n);
        ReadChannel(node, material.GetType(), *channel);
        // The flag is only ever raised here, and a type of eNone or above cannot raise it even if
        // section_material holds the same number.
        if (material.GetType() < CMaterial::eNone && material.GetType() == sectionMaterial)
            channel->m_sectionMaterial = true;
    }
    kelto.SetDrySectionControlMode(1);
    kelto.SetWetSectionControlMode(1);
    kelto.SetGroundSpeedSettings(config.GetGroundSpeedSettings());
    kelto.SetSwitchStatus(0, config.GetSwitchStatus(0));
    kelto.SetSwitchStatus(1, config.GetSwitchStatus(1));
}
