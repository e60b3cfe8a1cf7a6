#ifndef CORE_RECEIVER_GPSCONFIG_H
#define CORE_RECEIVER_GPSCONFIG_H

// The settings of one plugin's GPS receiver: an accessor over the plugin's
// "gps" configuration node (saved with plugins.xml). A read creates the leaf
// with its default. Copying copies the node pointer; the node is not owned.

#include "core/Guidance/GPSCorrectionType.h"

class ConfigItem;

enum EGPSReceiverType {
    eKOLP_RECEIVER = 0,
    eDCX_RECEIVER = 1,
    eNMEA_RECEIVER = 2,
    eSTEERLINE_RECEIVER = 3,
};

enum { GPS_RCVR_NONE = 0, MAX_GPS_RCVR = 11 };
enum { GPS_CORR_TYPE_NONE = 0, MAX_GPS_CORR_TYPE = 10 };


// The bits of "available_correction_types" as the receivers report them;
// autonomous and External RTCM are always available and have none.
enum EAvailableCorrection {
    eAvailableRTK = 1,
    eAvailableBeacon = 2,
    eAvailableOmniSTARHPXP = 4,
    eAvailableWAAS = 8,
    eAvailableOmniSTARVBS = 16,
};

class CGPSConfig
{
public:
    explicit CGPSConfig(ConfigItem* gpsNode) : m_config(gpsNode) {}
    ~CGPSConfig() {}

    void SetPort(int port);
    int GetPort(int defaultPort) const;
    void SetSelectedReceiverType(int receiverType);
    int GetSelectedReceiverType() const;
    void SetLastConnectedReceiverModel(int receiverModel);
    int GetLastConnectedReceiverModel() const;
    void SetAvailableCorrectionTypes(int correctionTypes);
    int GetAvailableCorrectionTypes() const;
    void SetSelectedCorrectionType(int correctionType);
    int GetSelectedCorrectionType() const;
    void SetRestoreDefaultSetting(bool on);
    bool GetRestoreDefaultSetting() const;
    void SetOmniSTARAutoSeedEnabled(bool on);
    bool GetOmniSTARAutoSeedEnabled() const;
    void SetOmniSTARExpiryTimes(int vbs, int hp, int xp);
    void GetOmniSTARExpiryTimes(int& vbs, int& hp, int& xp) const;

    // "plugins.rtk_network_id" under the configuration root (default 1);
    // the setter keeps only 1 to 250.
    static int GetRTKNetworkID();
    static void SetRTKNetworkID(int id);
    // Scans of the active plugins' "gps" nodes.
    static bool IsRTKCorrectionSelected();
    static bool IsOmniSTARAutoSeedSelected();
    static bool IsHPXPCapableModel(int model) { return model == 5 || model == 7 || model == 10; }
    static bool IsVBSCapableModel(int model) { return model == 1 || IsHPXPCapableModel(model); }

    ConfigItem* Node() const { return m_config; }

private:
    int ReadInt(const char* key, int defaultValue) const;
    bool ReadBool(const char* key, bool defaultValue) const;

    ConfigItem* m_config;
};

#endif
