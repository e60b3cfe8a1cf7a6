/*
 * Reads and writes one plugin's receiver settings through its configuration node, and answers a
 * few questions that span the plugins through the configuration root. The instance getters go
 * through ReadInt and ReadBool, which fall back to the default when there is no node; the setters
 * check the node and, where a range applies, the value before they write. The static methods use
 * no instance: they start from the root on each call and cope with its absence. Getters do not
 * check ranges, so a stored value comes back as it is.
 */
#include "core/Receiver/GPSConfig.h"

#include "utilities/Configuration.h"
#include "core/PortThread.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"

namespace {
const char* const kSourceFile = "source/core/Receiver/GPSConfig";
} // namespace

// Reports a missing node and leaves the calling function with the given result; void setters pass
// nothing, which leaves a plain return. __LINE__ is the line where the macro is used, so a failed
// read is reported at ReadInt or ReadBool, not at the getter that called them.
#define GPSCONFIG_CHECK_NODE(result)                                            \
    do {                                                                        \
        if (!m_config) {                                                        \
            PelvanAssertFailed("m_config != __null", kSourceFile, __LINE__);    \
            return result;                                                      \
        }                                                                       \
    } while (0)

// Returns without a value, so it fits void functions only. A refused value is reported and the
// stored one stays as it was.
#define GPSCONFIG_CHECK_RANGE(cond)                                             \
    do {                                                                        \
        if (!(cond)) {                                                          \
            PelvanAssertFailed(#cond, kSourceFile, __LINE__);                   \
            return;                                                             \
        }                                                                       \
    } while (0)

int CGPSConfig::ReadInt(const char* key, int defaultValue) const
{
    GPSCONFIG_CHECK_NODE(defaultValue);
    return m_config->getInt(key, defaultValue);
}

bool CGPSConfig::ReadBool(const char* key, bool defaultValue) const
{
    GPSCONFIG_CHECK_NODE(defaultValue);
    return m_config->getBool(key, defaultValue);
}

void CGPSConfig::SetPort(int port)
{
    GPSCONFIG_CHECK_NODE();
    GPSCONFIG_CHECK_RANGE((port >= eSerialP4) && (port <= eSerialP5));
    m_config->setInt("port", port);
}

int CGPSConfig::GetPort(int defaultPort) const
{
    return ReadInt("port", defaultPort);
}

void CGPSConfig::SetSelectedReceiverType(int receiverType)
{
    GPSCONFIG_CHECK_NODE();
    GPSCONFIG_CHECK_RANGE((receiverType >= eKOLP_RECEIVER) && (receiverType <= eSTEERLINE_RECEIVER));
    m_config->setInt("selected_receiver_type", receiverType);
}

int CGPSConfig::GetSelectedReceiverType() const
{
    return ReadInt("selected_receiver_type", 0);
}

void CGPSConfig::SetLastConnectedReceiverModel(int receiverModel)
{
    GPSCONFIG_CHECK_NODE();
    // Admits models 0 to 10, as MAX_GPS_RCVR is one past the last.
    GPSCONFIG_CHECK_RANGE((receiverModel >= GPS_RCVR_NONE) && (receiverModel < MAX_GPS_RCVR));
    m_config->setInt("last_connected_receiver_model", receiverModel);
}

int CGPSConfig::GetLastConnectedReceiverModel() const
{
    // With nothing stored the model is 5, which IsHPXPCapableModel accepts.
    return ReadInt("last_connected_receiver_model", 5);
}

void CGPSConfig::SetAvailableCorrectionTypes(int correctionTypes)
{
    GPSCONFIG_CHECK_NODE();
    // The value is a set of EAvailableCorrection bits, so 9 means RTK (1) and WAAS (8). The limit
    // of 63 leaves room for six bits.
    GPSCONFIG_CHECK_RANGE((correctionTypes >= 0) && (correctionTypes <= 63 ));
    m_config->setInt("available_correction_types", correctionTypes);
}

int CGPSConfig::GetAvailableCorrectionTypes() const
{
    return ReadInt("available_correction_types", 0);
}

void CGPSConfig::SetSelectedCorrectionType(int correctionType)
{
    GPSCONFIG_CHECK_NODE();
    GPSCONFIG_CHECK_RANGE((correctionType >= GPS_CORR_TYPE_NONE) && (correctionType < MAX_GPS_CORR_TYPE));
    m_config->setInt("selected_correction_type", correctionType);
}

int CGPSConfig::GetSelectedCorrectionType() const
{
    // This default differs from the eCorrectionNone that IsRTKCorrectionSelected uses for a
    // missing value.
    return ReadInt("selected_correction_type", eCorrectionOmniSTARHPXPVBS);
}

void CGPSConfig::SetRestoreDefaultSetting(bool on)
{
    GPSCONFIG_CHECK_NODE();
    m_config->setBool("vorbel_restore_default_setting", on);
}

bool CGPSConfig::GetRestoreDefaultSetting() const
{
    return ReadBool("vorbel_restore_default_setting", true);
}

void CGPSConfig::SetOmniSTARAutoSeedEnabled(bool on)
{
    GPSCONFIG_CHECK_NODE();
    m_config->setBool("omnistar_autoseed_enabled", on);
}

bool CGPSConfig::GetOmniSTARAutoSeedEnabled() const
{
    return ReadBool("omnistar_autoseed_enabled", false);
}

void CGPSConfig::SetOmniSTARExpiryTimes(int vbs, int hp, int xp)
{
    // No range check here: -1 is a legal value and stands for no known expiry.
    GPSCONFIG_CHECK_NODE();
    m_config->setInt("omnistar_vbs_expiry_time", vbs);
    m_config->setInt("omnistar_hp_expiry_time", hp);
    m_config->setInt("omnistar_xp_expiry_time", xp);
}

void CGPSConfig::GetOmniSTARExpiryTimes(int& vbs, int& hp, int& xp) const
{
    vbs = ReadInt("omnistar_vbs_expiry_time", -1);
    hp = ReadInt("omnistar_hp_expiry_time", -1);
    xp = ReadInt("omnistar_xp_expiry_time", -1);
}

// The id lies under the root, not in a "gps" node, so all plugins share it. Without a root the
// answer is the default, 1.
int CGPSConfig::GetRTKNetworkID()
{
    ConfigItem* root = CSystem::getConfigRoot();
    return root ? root->getInt("plugins.rtk_network_id", 1) : 1;
}

void CGPSConfig::SetRTKNetworkID(int id)
{
    ConfigItem* root = CSystem::getConfigRoot();
    // Unlike the range checks above, this drops a bad id without a report: 250 is stored, 251
    // leaves the old id in place.
    if (root && id >= 1 && id <= 250)
        root->setInt("plugins.rtk_network_id", id);
}

namespace {

// Calls match on the "gps" node of each active plugin, in order, until it
// answers true.
template <typename Match>
bool AnyActivePlugin(Match match)
{
    ConfigItem* root = CSystem::getConfigRoot();
    if (!root)
        return false;
    ConfigItem* plugins = root->getItem("plugins", true);
    if (!plugins)
        return false;
    const int count = plugins->getChildCount();
    for (int i = 0; i < count; ++i) {
        ConfigItem* plugin = root->getItem("plugins", true)->getChild(i);
        // A plugin without an "active" value counts as inactive.
        if (!plugin || !plugin->getBool("active", false))
            continue;
        ConfigItem* gps = plugin->getItem("gps", false);
        if (gps && match(gps))
            return true;
    }
    return false;
}

} // namespace

bool CGPSConfig::IsRTKCorrectionSelected()
{
    // A node with no stored correction counts as none, so it cannot make the answer true.
    return AnyActivePlugin([](ConfigItem* gps) { return gps->getInt("selected_correction_type", eCorrectionNone) == eCorrectionRTK; });
}

bool CGPSConfig::IsOmniSTARAutoSeedSelected()
{
    return AnyActivePlugin([](ConfigItem* gps) {
        const bool autoSeed = gps->getBool("omnistar_autoseed_enabled", false);
        const int correction = gps->getInt("selected_correction_type", eCorrectionOmniSTARHPXPVBS);
        const int model = gps->getInt("last_connected_receiver_model", 5);
        // All three conditions must hold in the same plugin. Auto-seed on, an HP/XP correction and
        // model 7 give true; model 1 gives false even with the other two met, and the scan goes on
        // to the next plugin.
        return autoSeed && (correction == eCorrectionOmniSTARHPXP || correction == eCorrectionOmniSTARHPXPVBS)
               && IsHPXPCapableModel(model);
    });
}
