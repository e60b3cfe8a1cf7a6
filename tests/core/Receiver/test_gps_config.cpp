// The receiver settings of a plugin's "gps" node, the system-wide RTK
// network id, the scans of the active plugins, and the receiver records
// kept through them.

#include "core/Receiver/GPSConfig.h"

#include "utilities/Configuration.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "utilities/ProgramLog.h"
#include "core/System.h"
#include "TempRoot.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string g_warnings;
void CollectWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_warnings += text.toStdString() + "\n";
}

class GPSConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previous = qInstallMessageHandler(CollectWarnings);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

    ConfigItem m_node{"gps"};
    QtMessageHandler m_previous = nullptr;
};

TEST_F(GPSConfigTest, AFreshNodeReadsAndStoresTheDefaults)
{
    CGPSConfig config(&m_node);
    EXPECT_EQ(config.GetPort(0), 0);
    EXPECT_EQ(config.GetSelectedReceiverType(), 0);
    EXPECT_EQ(config.GetLastConnectedReceiverModel(), 5);
    EXPECT_EQ(config.GetAvailableCorrectionTypes(), 0);
    EXPECT_EQ(config.GetSelectedCorrectionType(), 9);
    EXPECT_TRUE(config.GetRestoreDefaultSetting());
    EXPECT_FALSE(config.GetOmniSTARAutoSeedEnabled());
    int vbs = 0, hp = 0, xp = 0;
    config.GetOmniSTARExpiryTimes(vbs, hp, xp);
    EXPECT_EQ(vbs, -1);
    EXPECT_EQ(hp, -1);
    EXPECT_EQ(xp, -1);
    // The defaults are now stored values.
    for (const char* key : {"port", "selected_receiver_type", "last_connected_receiver_model",
                            "available_correction_types", "selected_correction_type",
                            "vorbel_restore_default_setting", "omnistar_autoseed_enabled",
                            "omnistar_vbs_expiry_time", "omnistar_hp_expiry_time", "omnistar_xp_expiry_time"})
        EXPECT_TRUE(m_node.hasItem(key)) << key;
    EXPECT_EQ(m_node.getInt("selected_correction_type", -5), 9);
}

TEST_F(GPSConfigTest, SettersStoreValuesInRangeAndRefuseOthersWithTheAssertion)
{
    CGPSConfig config(&m_node);
    struct Case {
        void (CGPSConfig::*set)(int);
        int (CGPSConfig::*get)() const;
        int good, bad;
        const char* expression;
    };
    const Case cases[] = {
        {&CGPSConfig::SetSelectedReceiverType, &CGPSConfig::GetSelectedReceiverType, 3, 4,
         "(receiverType >= eKOLP_RECEIVER) && (receiverType <= eSTEERLINE_RECEIVER)"},
        {&CGPSConfig::SetLastConnectedReceiverModel, &CGPSConfig::GetLastConnectedReceiverModel, 10, 11,
         "(receiverModel >= GPS_RCVR_NONE) && (receiverModel < MAX_GPS_RCVR)"},
        {&CGPSConfig::SetAvailableCorrectionTypes, &CGPSConfig::GetAvailableCorrectionTypes, 63, 64,
         "(correctionTypes >= 0) && (correctionTypes <= 63 )"},
        {&CGPSConfig::SetSelectedCorrectionType, &CGPSConfig::GetSelectedCorrectionType, 8, 10,
         "(correctionType >= GPS_CORR_TYPE_NONE) && (correctionType < MAX_GPS_CORR_TYPE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        g_warnings.clear();
        (config.*c.set)(c.good);
        EXPECT_EQ((config.*c.get)(), c.good);
        EXPECT_EQ(g_warnings, "");
        (config.*c.set)(c.bad);
        EXPECT_EQ((config.*c.get)(), c.good);
        EXPECT_NE(g_warnings.find(std::string("ASSERT: \"") + c.expression + "\" in source/core/Receiver/GPSConfig ("),
                  std::string::npos) << g_warnings;
        (config.*c.set)(-1);
        EXPECT_EQ((config.*c.get)(), c.good);
    }
    g_warnings.clear();
    config.SetPort(1);
    EXPECT_EQ(config.GetPort(0), 1);
    config.SetPort(2);
    EXPECT_EQ(config.GetPort(0), 1);
    EXPECT_NE(g_warnings.find("(port >= eSerialP4) && (port <= eSerialP5)"), std::string::npos);

    config.SetOmniSTARExpiryTimes(1, 2, 3);
    int vbs = 0, hp = 0, xp = 0;
    config.GetOmniSTARExpiryTimes(vbs, hp, xp);
    EXPECT_EQ(vbs * 100 + hp * 10 + xp, 123);
}

TEST_F(GPSConfigTest, WithoutANodeNothingIsTouchedAndTheDefaultComesBack)
{
    CGPSConfig config(nullptr);
    EXPECT_EQ(config.GetSelectedCorrectionType(), 9);
    config.SetSelectedCorrectionType(3);
    EXPECT_NE(g_warnings.find("ASSERT: \"m_config != __null\" in source/core/Receiver/GPSConfig"), std::string::npos);
}

TEST(GPSConfigModels, CapabilitySets)
{
    for (int model = -1; model <= 12; ++model) {
        EXPECT_EQ(CGPSConfig::IsHPXPCapableModel(model), model == 5 || model == 7 || model == 10) << model;
        EXPECT_EQ(CGPSConfig::IsVBSCapableModel(model), model == 1 || model == 5 || model == 7 || model == 10) << model;
    }
}

class GPSConfigSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        m_plugins = CSystem::getConfigRoot()->getItem("plugins", true);
        m_plugins->removeAllChildren();
    }
    void TearDown() override { CSystem::destroy(); }
    ConfigItem* AddPlugin(const char* name, bool active, bool withGps)
    {
        ConfigItem* plugin = CSystem::getConfigRoot()->getItem(std::string("plugins.") + name, true);
        plugin->setBool("active", active);
        return withGps ? plugin->getItem("gps", true) : plugin;
    }

    LoggedTempRoot m_root{8, 1048576, 8192};
    ConfigItem* m_plugins = nullptr;
};

TEST_F(GPSConfigSystemTest, RTKNetworkIDKeepsOnlyOneTo250)
{
    ConfigItem* root = CSystem::getConfigRoot();
    EXPECT_FALSE(root->hasItem("plugins.rtk_network_id"));
    EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 1);
    EXPECT_TRUE(root->hasItem("plugins.rtk_network_id"));
    CGPSConfig::SetRTKNetworkID(250);
    EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 250);
    for (int bad : {251, 0, -3}) {
        CGPSConfig::SetRTKNetworkID(bad);
        EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 250) << bad;
    }
}

TEST_F(GPSConfigSystemTest, ScansLookAtActivePluginsWithAGpsNodeOnly)
{
    EXPECT_FALSE(CGPSConfig::IsRTKCorrectionSelected());
    EXPECT_FALSE(CGPSConfig::IsOmniSTARAutoSeedSelected());

    // Inactive, or without a "gps" node: not looked at.
    CGPSConfig inactive(AddPlugin("a", false, true));
    inactive.SetSelectedCorrectionType(8);
    AddPlugin("b", true, false);
    EXPECT_FALSE(CGPSConfig::IsRTKCorrectionSelected());
    EXPECT_FALSE(m_plugins->getItem("b", false)->hasItem("gps"));

    CGPSConfig active(AddPlugin("c", true, true));
    active.SetSelectedCorrectionType(9);
    active.SetOmniSTARAutoSeedEnabled(true);
    active.SetLastConnectedReceiverModel(7);
    EXPECT_TRUE(CGPSConfig::IsOmniSTARAutoSeedSelected());
    active.SetLastConnectedReceiverModel(1);
    EXPECT_FALSE(CGPSConfig::IsOmniSTARAutoSeedSelected());
    EXPECT_FALSE(CGPSConfig::IsRTKCorrectionSelected());
    active.SetSelectedCorrectionType(8);
    EXPECT_TRUE(CGPSConfig::IsRTKCorrectionSelected());

    // A node without the key reads 0 for the RTK scan (and gets the leaf).
    ConfigItem* bare = AddPlugin("d", true, true);
    active.SetSelectedCorrectionType(2);
    EXPECT_FALSE(CGPSConfig::IsRTKCorrectionSelected());
    EXPECT_EQ(bare->getInt("selected_correction_type", -1), 0);
}

TEST_F(GPSConfigSystemTest, ReceiverRecordsLoadAndSaveThroughTheNode)
{
    CGPSConfig config(AddPlugin("guidance", true, true));
    config.SetLastConnectedReceiverModel(7);
    config.SetSelectedCorrectionType(4);
    config.SetAvailableCorrectionTypes(16 | 1);
    config.SetOmniSTARAutoSeedEnabled(true);
    CGPSConfig::SetRTKNetworkID(17);
    SGPSConfigurationInfo info;
    ReceiverRecords::LoadConfigInfo(config, info);
    EXPECT_EQ(info.m_ReceiverModel, 7);
    EXPECT_EQ(info.m_SelectedCorrectionType, 4);
    EXPECT_EQ(info.m_AvailableCorrectionTypes, 17);
    EXPECT_EQ(info.m_OmniSTARAutoSeed, 1);
    EXPECT_EQ(info.m_RTKNetworkID, 17);

    info.m_ReceiverModel = 2;
    info.m_SelectedCorrectionType = 8;
    info.m_OmniSTARAutoSeed = 0;
    info.m_RTKNetworkID = -4; // not a network id: kept out of the configuration
    ReceiverRecords::SaveConfigInfo(config, info);
    EXPECT_EQ(config.GetLastConnectedReceiverModel(), 2);
    EXPECT_EQ(config.GetSelectedCorrectionType(), 8);
    EXPECT_FALSE(config.GetOmniSTARAutoSeedEnabled());
    EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 17);
}

TEST_F(GPSConfigSystemTest, ExpiryDatesSurviveAnyTimeZone)
{
    CGPSConfig config(AddPlugin("guidance", true, true));
    SOmniSubscriptionInfo fresh;
    ReceiverRecords::LoadOmniSTARExpiry(config, fresh);
    for (const SOmniSubscriptionEntry& e : fresh.m_Entry) {
        EXPECT_EQ(e.m_Year, -1);
        EXPECT_EQ(e.m_Month, 255);
        EXPECT_EQ(e.m_Day, 255);
        EXPECT_EQ(e.m_SecondsUntilExpiry, -1);
    }
    for (const char* zone : {"UTC", "UTC-13", "UTC11"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        SOmniSubscriptionInfo info;
        info.m_Entry[SOmniSubscriptionInfo::eHP].m_Year = 2008;
        info.m_Entry[SOmniSubscriptionInfo::eHP].m_Month = 12;
        info.m_Entry[SOmniSubscriptionInfo::eHP].m_Day = 31;
        ReceiverRecords::SaveOmniSTARExpiry(config, info);
        int vbs = 0, hp = 0, xp = 0;
        config.GetOmniSTARExpiryTimes(vbs, hp, xp);
        EXPECT_EQ(hp, 1230681600);
        EXPECT_EQ(vbs, -1);
        EXPECT_EQ(xp, -1);
        SOmniSubscriptionInfo back;
        ReceiverRecords::LoadOmniSTARExpiry(config, back);
        const SOmniSubscriptionEntry& e = back.m_Entry[SOmniSubscriptionInfo::eHP];
        EXPECT_EQ(e.m_Year, 2008);
        EXPECT_EQ(e.m_Month, 12);
        EXPECT_EQ(e.m_Day, 31);
        EXPECT_LT(e.m_SecondsUntilExpiry, 0); // long run out
        EXPECT_FALSE(back.m_Entry[SOmniSubscriptionInfo::eVBS].IsSet());
    }
}

TEST(ReceiverNames, TablesAndFallbacks)
{
    EXPECT_EQ(ReceiverRecords::CorrectionTypeName(0), "None");
    EXPECT_EQ(ReceiverRecords::CorrectionTypeName(9), "OmniSTAR HP/XP - VBS");
    EXPECT_EQ(ReceiverRecords::CorrectionTypeName(10), "Unknown GPS Receiver correction type");
    EXPECT_EQ(ReceiverRecords::CorrectionStatusName(9), ReceiverRecords::CorrectionStatusName(7));
    EXPECT_EQ(ReceiverRecords::CorrectionStatusName(10), "OmniSTAR HP/XP (unconverged)");
    EXPECT_EQ(ReceiverRecords::CorrectionStatusName(12), "External RTCM");
    EXPECT_EQ(ReceiverRecords::CorrectionStatusName(-1), "Unknown GPS Receiver correction type");
    EXPECT_EQ(ReceiverRecords::ReceiverTypeName(0), "None");
    // Every model code a neutral name: the maker and the code.
    for (int code = 1; code <= 10; ++code)
        EXPECT_EQ(ReceiverRecords::ReceiverTypeName(code).toStdString(), "Dravolt receiver model " + std::to_string(code));
    EXPECT_EQ(ReceiverRecords::ReceiverTypeName(11), "Unknown GPS Receiver type");
}

} // namespace
