// The diagnostics form's view of the manager: every record it shows copied
// under the manager's mutex in one pass.
#include "plugins/PDControl/Kelto.h"

#include "plugins/PDControl/KeltoConfig.h"

// The settings are read first and the manager's records after, so the monitor-only flags and the
// live values are not from exactly the same moment.
CKelto::SDiagnosticsSnapshot CKelto::GetDiagnosticsSnapshot()
{
    SDiagnosticsSnapshot view;

    // Which channel is monitor only: fixed for the manager once the plugin
    // set the roles, read from the settings before that. The settings have
    // a lock of their own, so they are read before the manager's is taken.
    bool monitorOnly[kChannelCount] = {};
    if (m_channelRolesSet) {
        const int monitor = m_monitorChannel;
        // An invalid or out-of-range monitor channel leaves all flags false; the range test also
        // keeps the write inside the array.
        if (m_validMonitorChannel && monitor >= 0 && monitor < kChannelCount)
            monitorOnly[monitor] = true;
    } else {
        // Until the roles are set each channel is judged alone, so several can come out as monitor
        // only. A channel with a negative material type does not count as one.
        CKeltoConfig config;
        for (int i = 0; i < kChannelCount; ++i)
            monitorOnly[i] = config.IsChannelMonitorOnly(i) && config.GetChannelMaterialType(i) >= 0;
    }

    CKeltoLocker guard(m_mutex);
    view.systemModel = m_systemModel;
    // Without a master the flag and the firmware numbers keep the values a new view starts with,
    // so test the flag before using the version.
    if (const CKeltoModule* master = GetMasterModule()) {
        view.hasMasterModule = true;
        view.firmwareMajor = master->m_firmwareMajor;
        view.firmwareMinor = master->m_firmwareMinor;
    }
    view.softwareMajor = m_softwareVersionMajor;
    view.softwareMinor = m_softwareVersionMinor;
    view.groundSpeed = m_groundSpeed;
    view.speedSource = m_speedSourceInUse;
    view.workState = GetWorkState();
    view.solenoidVoltage = m_supplyVoltages[0];
    view.ecuVoltage = m_supplyVoltages[1];
    view.sensorVoltage = m_supplyVoltages[2];
    view.groundVoltage = m_supplyVoltages[3];

    view.channelCount = GetChannelCount();
    // A count outside the array is taken as the full size, so a loop up to channelCount stays
    // inside the copied rows. A count of 0 is kept.
    if (view.channelCount < 0 || view.channelCount > kChannelCount)
        view.channelCount = kChannelCount;
    // The copy covers all slots, not just the first channelCount of them.
    for (int i = 0; i < kChannelCount; ++i) {
        const CPDChannel& record = m_channels[i];
        SDiagnosticsChannel& channel = view.channels[i];
        channel.type = record.GetType();
        // A record with a negative index is numbered by its slot: slot 2 with index -1 comes out
        // as 2.
        channel.index = record.m_channelIndex >= 0 ? record.m_channelIndex : i;
        channel.monitorOnly = monitorOnly[i];
        channel.rateUnit = record.GetRateUnit();
        channel.targetRate = record.GetTargetRate();
        channel.actualRate = record.m_actualRate;
        channel.rawRate = record.m_rawRate;
        channel.rpm = record.m_rpm;
        channel.pwm = record.m_pwm;
        channel.frequency = record.m_frequency;
        channel.pulseCount = record.m_pulseCount;
    }
    for (int i = 0; i < kHopperCount; ++i) {
        view.hoppers[i].levelState = m_hoppers[i].m_levelState;
        view.hoppers[i].secondCode = m_hoppers[i].m_secondCode;
    }
    for (int i = 0; i < kPressureSensorCount; ++i) {
        // The cast cuts a fraction toward zero and does not round: 99.9 would give 99.
        view.pressures[i].pressure = static_cast<int>(m_pressureSensors[i].m_value);
        view.pressures[i].frequency = m_pressureSensors[i].m_lastE211;
    }
    for (int i = 0; i < kRpmSensorCount; ++i) {
        view.rpms[i].rpm = m_rpmSensors[i].m_rpm;
        view.rpms[i].frequency = m_rpmSensors[i].m_lastE211;
    }
    for (int i = 0; i < kLiquidPressureSensorCount; ++i) {
        const CLiquidPressureSensor& sensor = m_liquidPressureSensors[i];
        view.liquidPressures[i].enabled = sensor.IsPresent();
        view.liquidPressures[i].pressure = static_cast<int>(sensor.m_value);
        view.liquidPressures[i].millivolts = sensor.m_lastF202;
    }
    return view;
}
