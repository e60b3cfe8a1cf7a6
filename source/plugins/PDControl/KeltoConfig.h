#ifndef PLUGINS_PDCONTROL_KELTOCONFIG_H
#define PLUGINS_PDCONTROL_KELTOCONFIG_H

// The one accessor over the product-control settings: the plugin node
// "plugins.Multi-Application Control", the shared material list
// ("VRMaterials") and the working sets, one per working-set master (WSMT)
// ever configured ("VRWorkingSets"). It is a light value object: build one as
// a local, call its operations, drop it. It owns nothing.
//
// Reads are reads with defaults: a missing leaf is created holding the
// default, so reading a setting also stores it. Branches that only a write
// should make are looked up a level at a time without creating anything.
//
// Threads: the manager uses it on the controller thread and the forms on the
// GUI thread. Every operation runs under one program-wide lock of this class,
// so a find-then-create or read-then-write step is atomic against another
// accessor. The lock is never taken while a node's own lock is held.
//
// The current implement lives above this layer: where sections or the row
// spacing are asked, the caller hands in its shape (SKeltoImplement).

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class ConfigItem;

// What the accessor needs of the current implement: its width and rows (row
// spacing) and its boom sections, left to right. Lengths in metres.
struct SKeltoImplement
{
    static constexpr int kMaxSections = 32;
    double width = 0.0;
    int rows = 0;
    int sectionCount = 0; // 0 to kMaxSections
    double sectionWidths[kMaxSections] = {};

    // The width of a section; 0.0 outside the sections.
    double SectionWidth(int index) const
    {
        return index >= 0 && index < sectionCount && index < kMaxSections ? sectionWidths[index] : 0.0;
    }
};

// Sums over all modules of the current working set, whatever their type.
struct SModuleTotals
{
    int rows = 0;
    int hoppers = 0;
    int accessories = 0;
    int rpmSensors = 0;
    int pressureSensors = 0;
    int clutchOutputs = 0;
    int boomSections = 0;
    int boomSectionSwitches = 0;
    int clutchSwitches = 0;
    int liquidPressureSensors = 0;
};

// One liquid pressure sensor; range 253 means not installed.
struct SLiquidPressureSensorSettings
{
    int range = 253;
    double highAlarm = 0.0;
    double lowAlarm = 0.0;
    double highAlarmDelay = 1.0;
    double lowAlarmDelay = 1.0;
};

// One ground-speed sensor: a speed-source code (SpeedSources.h) and its
// calibration constant.
struct SSpeedSensorSettings
{
    int speedSource = 255;
    int groundSpeedConstant = 10000;
};

// Speeds in km/h, delays in seconds.
struct SGroundSpeedSettings
{
    SSpeedSensorSettings primary{5, 10000};
    SSpeedSensorSettings secondary{255, 10000};
    double manualSpeed = 0.0;
    double shutOffSpeed = 0.0;
    double minimumOverrideSpeed = 0.0;
    double monitorAlarmDelay = 0.0;
    double prechargeSpeed = 0.0;
    double flushSpeed = 0.0;
};

struct SPopulationSettings
{
    double lowAlarmDelay = 5.0;
    double highAlarmDelay = 5.0;
    double populationAdjustment = 100.0;
    double populationFilter = 0.0;
    int rowFailSeeds = 2;
    int rowFailSeconds = 1;
};

struct SSeedChannelTestSettings
{
    double targetGroundSpeed = 0.0; // km/h
    int numRevs = 0;
    int rowToMonitor = 0;
};

struct SSpreaderCalSettings
{
    double targetMeterRpm = 0.0;
    int numRevs = 0;
};

struct SProductLevelSettings
{
    double capacity = 0.0;
    double resetLevel = 0.0;
    double topupAmount = 0.0;
};

class CKeltoConfig
{
public:
    // Problems found by CheckConfiguration, in the order they are looked for.
    enum ECheckFlag : unsigned short {
        eCheckNoMaterials = 0x01,
        eCheckNoDefaultRate = 0x02,
        eCheckNoChannelMaterial = 0x04,
        eCheckFertilizerOnChannel1 = 0x08,
        eCheckSpreaderNotCalibrated = 0x10,
        eCheckAnhydrousOnChannel3Or4 = 0x20,
        eCheckNoModules = 0x40,
        eCheckZeroRPMConstant = 0x80,
        eCheckMonitorNeedsLiftSwitch = 0x100,
    };

    static constexpr int kMaxChannels = 4;
    static constexpr int kMaxMaterials = 16;
    static constexpr int kMaxHopperSensors = 5;
    static constexpr int kUnknownModel = 255;
    // The program's mile (the units table's), for the speed defaults.
    static constexpr double kKilometresPerMile = 1.609344;

    // Looks up the three nodes below the configuration root, creating the
    // missing ones. implement: the current implement's shape, or null where
    // sections and row spacing are not asked (they then count none).
    explicit CKeltoConfig(const SKeltoImplement* implement = nullptr);
    ~CKeltoConfig() = default;

    // ---- Nodes, working sets and the current WSMT ----
    ConfigItem* GetPluginNode() const { return m_config; }
    ConfigItem* GetMaterialsNode() const;
    ConfigItem* GetWorkingSetsNode() const;

    // -1 when no WSMT is current; creates nothing.
    int GetCurrentWSMTSerial() const;
    void SetCurrentWSMTSerial(int serial);
    // The stored model of the current WSMT, 255 when absent; creates nothing.
    int GetCurrentWorkingSetModel() const;
    void SetCurrentWSMTModel(int model);
    // The model that decides channel counts: the stored one, else the legacy
    // "system_model" (converted on the way), else 255.
    int GetCurrentWSMTModel();
    static QString GetWSMTModelCode(int model);
    QString GetCurrentWSMTModelCode();

    // The working set of a WSMT. With create, a new one is made when none
    // matches; serial -1 stands for the one unbound working set that holds
    // settings written while no WSMT is current (made once, reused).
    ConfigItem* FindWorkingSet(int serial, int model, bool create);
    ConfigItem* GetWorkingSet(int index);
    ConfigItem* AddWorkingSet();
    // The current working set (or, with no WSMT current, the unbound one when
    // it exists); never created.
    ConfigItem* GetCurrentWorkingSet();
    // A WSMT reported its serial and model: makes its working set current.
    // changed is set only when the selection moved (the caller clears it).
    // False when the WSMT has no working set while others exist; no WSMT is
    // current afterwards.
    bool SelectWorkingSet(int serial, int model, bool& changed);
    // Restores a saved working set: the stored set of the same identity takes
    // the given set's contents in place of its own; a new identity is added
    // when addIfNew is set. Takes the node in every case.
    bool MergeWorkingSet(std::unique_ptr<ConfigItem> workingSet, bool addIfNew);
    // Rewrites the identity leaves as integers.
    void NormaliseWorkingSetIds(ConfigItem* workingSet);
    bool HasLegacyWorkingSets() const;
    static ConfigItem* GetLegacyWorkingSetsNode(ConfigItem* root);
    // "modules" of a working set inside another configuration tree (the
    // manager's module report).
    static ConfigItem* FindModulesNode(ConfigItem* keltoConfigRoot, int serial, int model);
    // Moves older layouts into the current one (run before the settings are
    // used); saves the groups whose branches it moved.
    void UpgradeConfiguration();

    // ---- Channels and materials (channel: 0 to 3) ----
    ConfigItem* GetChannelsNode(bool create);
    ConfigItem* GetChannelNode(int channel);
    bool GetUseVirtualChannels();
    void SetUseVirtualChannels(bool use);
    int GetChannelMaterialIndex(int channel);
    ConfigItem* GetChannelMaterial(int channel);
    int GetChannelMaterialType(int channel);
    static int GetMaterialType(ConfigItem* material);
    int GetMaterialTypeAt(int index);
    static QString GetMaterialName(ConfigItem* material);
    QString GetChannelMaterialName(int channel);
    // "Channel 2: Corn", "Monitor: Soybeans", "Channel 3: Disabled".
    QString GetChannelTitle(int channel);
    // The default preset rate of the channel's material; -1.0 for none.
    double GetChannelDefaultRate(int channel);
    bool ChannelHasMaterial(int channel);
    int CountChannelsWithMaterial();
    int GetChannelControlMode(int channel);
    bool IsChannelMonitorOnly(int channel);
    int GetMonitorChannel();
    bool HasMonitorChannel() { return GetMonitorChannel() != -1; }
    bool HasNoMonitorChannel() { return GetMonitorChannel() == -1; }
    bool CanChannelBeMonitor(int channel);
    bool IsSeedingChannel(int channel);
    bool SharesMonitorMaterial(int channel);
    bool IsChannelOn(int channel);
    bool IsChannelFlushEnabled(int channel);
    bool IsChannelConfigComplete(int channel);
    double GetChannelWidth(int channel);
    void GetChannelDelays(int channel, double& offDelay, double& onDelay);
    static bool IsBoomMaterialType(int type);
    bool IsBoomChannel(int channel);
    bool IsRowChannel(int channel);
    int GetChannelRowCount(int channel);
    static int GetRowCountOfChannelNode(ConfigItem* channelNode);
    // 1-based number of the channel's first row across the channels; 0 none.
    int GetChannelFirstRow(int channel);
    // Marks the model's channels applying that material; true when more
    // than one is marked.
    bool FindChannelsWithMaterial(int type, const QString& name, bool marks[kMaxChannels]);
    // "1 & 3 " for channels 1 and 3.
    static QString FormatChannelList(const bool marks[kMaxChannels]);
    // "1..16 " for two adjacent channels of 8 rows.
    QString FormatChannelRowRanges(const bool marks[kMaxChannels]);
    static int MaterialTypeToProductType(int materialType);
    int GetChannelProductType(int channel);
    static int GetWSMTProductCode(int productType);
    static int GetDefaultDriveType(int materialType);
    static double GetDefaultDriveFrequency(int driveType);
    bool CanChannelUseBoomSections(int channel);
    int GetChannelNumberOfSections(int channel);
    // Implement sections the channel switches; width replaces the stored
    // channel width unless it is the null value.
    int GetChannelSectionCount(int channel, double width = 1e308);
    // Width of the channel's offset-th section; sections past the implement's
    // last are clamped to it (logged once).
    double GetChannelSectionWidth(int channel, int offset);
    bool ChannelLacksSections(int channel);
    bool IsChannelSwitchingWithoutSections(int channel);
    bool AnyChannelSwitchingWithoutSections();
    // Whether any channel of the model with a material has coverage
    // switching set.
    bool IsCoverageSwitchingOn();
    int GetMaxSectionOutputs(int& boomSections, int& clutchOutputs);
    bool UsesSectionControl(int& boomSections, int& clutchOutputs);
    bool UsesSectionControl();
    // The last material of that name and type, or null.
    ConfigItem* FindMaterial(const QString& name, int type);
    bool AddMaterial(std::unique_ptr<ConfigItem> material);
    // Restores a saved material: the stored one of the same name and type
    // takes the given contents in place of its own. Takes the node.
    bool MergeMaterial(std::unique_ptr<ConfigItem> material);

    // ---- Modules, sensors and switches ----
    ConfigItem* GetModulesNode(bool create);
    int GetModuleCount();
    ConfigItem* GetMasterModule();
    int GetModuleRowCount(int module);
    int GetTotalRowCount();
    SModuleTotals GetModuleTotals();
    int GetModuleFirstOutput(int module);
    ConfigItem* GetSensorsNode(bool create);
    int CountRowSensors(int kind);
    // 0 disabled, 1 population, 2 blockage, -1 none.
    int GetRowSensorKind(int position);
    double GetSeedSpacing();
    ConfigItem* GetHopperSensorNode(int index);
    ConfigItem* GetRPMSensorNode(int index);
    ConfigItem* GetPressureSensorNode(int index);
    SLiquidPressureSensorSettings GetLiquidPressureSensorSettings(int index);
    void SetLiquidPressureSensorSettings(int index, const SLiquidPressureSensorSettings& settings);
    int GetLiquidPressureSensorCount();
    bool HasLiquidPressureInputs();
    ConfigItem* GetExternalSwitchesNode();
    // 0 the implement lift switch, 1 the master switch.
    ConfigItem* GetExternalSwitchNode(int index);
    int GetSwitchStatus(int index);
    bool IsMasterSwitchEnabled();
    double GetMasterSwitchTimeout();
    int GetSwitchLogicLevel();

    // ---- Speeds, population and per-channel calibration ----
    // sensor 2 the secondary, any other the primary.
    SSpeedSensorSettings GetSpeedSensorSettings(int sensor, int defaultSource);
    void SetSpeedSensorSettings(int sensor, const SSpeedSensorSettings& settings);
    SGroundSpeedSettings GetGroundSpeedSettings();
    void SetGroundSpeedSettings(const SGroundSpeedSettings& settings);
    SPopulationSettings GetPopulationSettings();
    SSeedChannelTestSettings GetSeedChannelTestSettings(int channel);
    void SetSeedChannelTestSettings(int channel, const SSeedChannelTestSettings& settings);
    SSpreaderCalSettings GetSpreaderCalSettings(int channel);
    void SetSpreaderCalSettings(int channel, const SSpreaderCalSettings& settings);
    double GetAnhydrousValveCalSettings(int channel);
    void SetAnhydrousValveCalSettings(int channel, double maxSpeed);
    SProductLevelSettings GetProductLevelSettings(int channel);
    void SetProductLevelSettings(int channel, const SProductLevelSettings& settings);

    // ---- Configuration check ----
    bool CheckConfiguration(unsigned short& flags);
    static QString GetConfigurationProblemText(unsigned short flags);
    // Shows the problem text, when there is one, in a message box.
    static void ShowConfigurationProblem(unsigned short flags);

    // ---- Restoring a saved configuration (KeltoConfigRestore.cpp) ----
    // The position among the materials of the last one of that name and
    // type (the one FindMaterial gives); -1 when there is none.
    int FindMaterialIndex(const QString& name, int type);
    // A saved working set's channels name materials by their position in
    // the saved list (fileMaterials: name and type by position). Each
    // channel's "material" becomes the position of the stored material of
    // the same name and type, or -1 when there is none. Returns how many
    // channels lost their material that way.
    int RemapChannelMaterials(ConfigItem* workingSet, const std::vector<std::pair<QString, int>>& fileMaterials);

private:
    ConfigItem* ResolveWorkingSet(bool create);
    ConfigItem* FindUnboundWorkingSet();
    int ModelChannelCount();
    int MaterialCount();
    int HandOutSections(int channel, double remaining[kMaxChannels], bool boom, bool materialTest,
                        int sectionCount);
    ConfigItem* CreateOnDemand(const char* group, const char* record, int index);

    ConfigItem* m_config = nullptr;
    ConfigItem* m_materials = nullptr;
    ConfigItem* m_workingSets = nullptr;
    const SKeltoImplement* m_pImplement = nullptr;
};

#endif
