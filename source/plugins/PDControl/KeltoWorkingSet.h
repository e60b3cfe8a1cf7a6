#ifndef PLUGINS_PDCONTROL_KELTOWORKINGSET_H
#define PLUGINS_PDCONTROL_KELTOWORKINGSET_H

// Bringing the working-set master's configuration into line with the stored
// working set: the module capabilities it reports go into the settings, the
// configured counts of rows, hoppers, sensors, clutches and boom sections go
// back to each module, then the sensor, monitor and switch settings, the
// material and channel settings of every channel, the stored calibration
// parameters where asked, and at the end a report of all modules in the
// program log.
//
// The manager's connection sequence calls one phase per state:
//   2 BeginConfiguration, 3 RequestModuleCapabilities, 4 ConfigWriteModules,
//   5 ConfigWriteChannels, 6 ConfigWriteSystem, 7 ConfigEnd and
//   RequestConfigurationReadback.
// They only queue sets and requests; the manager's check list confirms them.
//
// Settings are read outside the manager lock; every queueing call is made
// with it held (each operation takes it itself).

#include <cstdint>

class ConfigItem;
class CKeltoCalibration;
class IKeltoHost;

class CKeltoWorkingSet
{
public:
    // Process-data element kinds.
    enum EElement {
        eSystemDataElement = 0,
        eMaterialDataElement = 1,
        eChannelDataElement = 2,
        eRowDataElement = 3,
        eModuleDataElement = 4,
        eHopperDataElement = 5,
        eAccessoryDataElement = 6,
        eRPMDataElement = 7,
        ePressureDataElement = 8,
        eLiquidPressureDataElement = 13,
    };
    static constexpr int kMaxModules = 20;
    static constexpr int kCapabilityCount = 9;
    // The capability DDIs in report order, with their limits.
    static const int kCapabilityDDIs[kCapabilityCount];
    static int CapabilityLimit(int ddi);

    CKeltoWorkingSet(IKeltoHost& host, CKeltoCalibration& calibration) : m_host(host), m_calibration(calibration) {}

    // ---- Module and sensor side ----
    static void StoreModuleCapability(ConfigItem* module, int address, int ddi, int first, int max, int count);
    void RequestModuleCapabilities();
    void SendModuleConfiguration(bool configWrite);
    void SendHopperSettings();
    void SendSensorSettings();
    void SendRPMSensorSettings(int first, int count, bool setKind);
    void SendPressureSensorSettings(int first, int count, bool setKind);
    void SendLiquidPressureSensorSettings();
    void SendMonitorSettings();
    void SendSwitchSettings();
    // Row r (0-based across the present modules): its sensor type, -1 past
    // the last module's rows.
    int GetRowSensorType(int row) const;
    void SetRowSensorType(int row, int type);
    // 0 the implement lift switch, 1 the master switch.
    void SetSwitchStatus(int index, int status);

    // ---- Material and channel side ----
    static int EncodeSelection(int code);
    // Material type code (DDI 0xE100) of a channel product type.
    static int MaterialTypeCode(int channelType);
    void SendMaterialType(int element, int channel, int channelType);
    void SendMaterialSettings(int channel);
    void SendChannelSettings(int channel);

    // ---- Phases ----
    void BeginConfiguration();
    void ConfigWriteModules();
    void ConfigWriteChannels();
    void ConfigWriteSystem();
    void ConfigEnd();
    void RequestConfigurationReadback();
    // The modules and sensors report, at level 5.
    void LogModuleReport();

private:
    void Set(int element, int subElement, int ddi, std::uint32_t value);

    IKeltoHost& m_host;
    CKeltoCalibration& m_calibration;
};

#endif
