#include "core/System.h"

#include "core/ConfigGroups/ConfigGroups.h"
#include "utilities/Configuration.h"
#include "core/ControllerManager.h"
#include "platform/Paths.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/ProgramLog.h"
#include "platform/Shell.h"
#include "core/StartUp.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace {

class SystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KestroHost::Reset();
        Platform::Shell::ResetHostState();
        m_logPath = m_root.logPath();
    }
    void TearDown() override
    {
        CSystem::destroy();
        Platform::Shell::ResetHostState();
    }

    std::string File(const char* fixedPath) const { return m_root.path(fixedPath); }
    std::string LogText() const { return TempRoot::ReadFile(m_logPath); }

    // The group name a configuration document holds, or empty when it does not parse.
    static std::string DocumentGroup(const std::string& path)
    {
        tinyxml2::XMLDocument doc;
        if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
            return std::string();
        const tinyxml2::XMLElement* element = doc.FirstChildElement("configuration");
        const char* name = element ? element->Attribute("name") : nullptr;
        return name ? name : "";
    }

    LoggedTempRoot m_root{14, 0, 8192};
    std::string m_logPath;
};

TEST_F(SystemTest, FirstStartWritesEveryGroupFileUnderTheRoot)
{
    ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
    CSystem::create();
    for (const SConfigGroup& group : kConfigGroups) {
        SCOPED_TRACE(group.file);
        EXPECT_EQ(DocumentGroup(File(group.file)), group.group);
        EXPECT_NE(CSystem::getConfigRoot()->getItem(group.group, false), nullptr);
    }
    EXPECT_EQ(CSystem::getConfigRoot()->getChildCount(), kConfigGroupCount);
}

TEST_F(SystemTest, ConfigFileNamesComeFromTheTable)
{
    CSystem::create();
    EXPECT_EQ(CSystem::getConfigFileName("Implement"), "/opt/Dravolt/Velcora/etc/Implement.xml");
    EXPECT_EQ(CSystem::getConfigFileName("SteerlineController"), "/opt/Dravolt/Velcora/etc/Steerline.xml");
    EXPECT_EQ(CSystem::getConfigFileName("EngineeringPreferences"), "/opt/Dravolt/Velcora/etc/EngPrefs.xml");
    EXPECT_EQ(CSystem::getConfigFileName("rowAssignments"), "/mnt/cardext/Tillnav/rowAssignments.xml");
    EXPECT_TRUE(CSystem::getConfigFileName("NoSuchGroup").isNull());
}

TEST_F(SystemTest, InvalidGroupFilesAreMovedAsideAndWrittenAfresh)
{
    const std::string guidance = File("/opt/Dravolt/Velcora/etc/Guidance.xml");
    const std::string swath = File("/opt/Dravolt/Velcora/etc/Swath.xml");
    TempRoot::WriteFile(guidance, "<configuration name=\"Guidance\"><item name=\"a\"");
    TempRoot::WriteFile(guidance + "_old", "an older copy");
    TempRoot::WriteFile(swath, "");

    CSystem::create();

    EXPECT_EQ(TempRoot::ReadFile(guidance + "_old"), "<configuration name=\"Guidance\"><item name=\"a\"");
    EXPECT_EQ(TempRoot::ReadFile(swath + "_old"), "");
    EXPECT_EQ(DocumentGroup(guidance), "Guidance");
    EXPECT_EQ(DocumentGroup(swath), "Swath");
    EXPECT_NE(LogText().find("Removing invalid xml file: " + guidance), std::string::npos);
    EXPECT_NE(LogText().find("Removing invalid xml file: " + swath), std::string::npos);
}

TEST_F(SystemTest, ValuesSurviveASaveAndALoad)
{
    CSystem::create();
    ConfigItem* root = CSystem::getConfigRoot();
    root->setInt("Display.Brightness", 7);
    root->setDouble("Guidance.LookAhead", 0.1);
    root->setString("Field.Name", std::string("North 40 & <bay>"));
    root->setBool("Map.ShowGrid", true);
    CSystem::destroy();

    CSystem::create();
    root = CSystem::getConfigRoot();
    EXPECT_EQ(root->getInt("Display.Brightness", 0), 7);
    EXPECT_EQ(root->getDouble("Guidance.LookAhead", 0.0), static_cast<double>(0.1f));
    EXPECT_EQ(root->getString("Field.Name", ""), "North 40 & <bay>");
    EXPECT_TRUE(root->getBool("Map.ShowGrid", false));
}

TEST_F(SystemTest, CardGroupsAreNotOverwrittenWithoutTheCard)
{
    const std::string implements = File("/mnt/cardext/Tillnav/implements_KVD.xml");
    const std::string content =
        "<configuration name=\"implements\">\n    <item name=\"count\" type=\"integer\">3</item>\n</configuration>\n";
    TempRoot::WriteFile(implements, content);

    // No card mounted: the card's groups are neither read nor written.
    CSystem::create();
    EXPECT_EQ(CSystem::getConfigRoot()->getInt("implements.count", -1), -1);
    CSystem::saveConfigGroup("implements");
    CSystem::destroy();
    EXPECT_EQ(TempRoot::ReadFile(implements), content);
    EXPECT_FALSE(std::filesystem::exists(File("/mnt/cardext/Tillnav/materials.xml")));

    // The card mounted later: its groups are read, and saved from then on.
    CSystem::create();
    ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
    CSystem::reloadCardConfigGroups();
    ConfigItem* root = CSystem::getConfigRoot();
    EXPECT_EQ(root->getInt("implements.count", -1), 3);
    root->setInt("implements.count", 4);
    CSystem::destroy();
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(implements.c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* item = doc.FirstChildElement("configuration")->FirstChildElement("item");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetText(), "4");
    EXPECT_EQ(DocumentGroup(File("/mnt/cardext/Tillnav/materials.xml")), "materials");
}

TEST_F(SystemTest, CardPulledAfterStartKeepsItsFiles)
{
    const std::string materials = File("/mnt/cardext/Tillnav/materials.xml");
    ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
    CSystem::create();
    CSystem::getConfigRoot()->setString("materials.material.name", std::string("Wheat"));
    CSystem::saveConfigGroup("materials");
    const std::string saved = TempRoot::ReadFile(materials);
    ASSERT_NE(saved.find("Wheat"), std::string::npos);

    ASSERT_EQ(Platform::Shell::Umount("/mnt/cardext", false), 0);
    CSystem::getConfigRoot()->setString("materials.material.name", std::string("Barley"));
    CSystem::destroy();
    EXPECT_EQ(TempRoot::ReadFile(materials), saved);
}

TEST_F(SystemTest, ReloadKeepsHeldNodesValid)
{
    const std::string display = File("/opt/Dravolt/Velcora/etc/Display.xml");
    CSystem::create();
    ConfigItem* root = CSystem::getConfigRoot();
    root->setInt("Display.Brightness", 5);
    root->setInt("Display.Gone", 1);
    CSystem::saveConfigGroup("Display");
    ConfigItem* brightness = root->getItem("Display.Brightness", false);
    ConfigItem* gone = root->getItem("Display.Gone", false);
    ASSERT_NE(brightness, nullptr);
    ASSERT_NE(gone, nullptr);

    TempRoot::WriteFile(display, "<configuration name=\"Display\">"
                                 "<item name=\"Brightness\" type=\"integer\">9</item>"
                                 "<item name=\"New\" type=\"string\">yes</item></configuration>");
    CSystem::reloadConfigGroup("Display");

    EXPECT_EQ(root->getItem("Display.Brightness", false), brightness) << "the held node is the group's node";
    EXPECT_EQ(brightness->getIntValue(), 9);
    EXPECT_EQ(root->getString("Display.New", ""), "yes");
    EXPECT_EQ(root->getItem("Display.Gone", false), nullptr);
    EXPECT_EQ(gone->getIntValue(), 1) << "a node dropped from the file stays readable by its holder";
}

// A plugin and a controller that note in the program log when they are
// started and stopped, so that the log shows the order of the system.
std::atomic<bool> g_controllerStarted{false};

class CProbeController : public CAbstractController
{
public:
    CProbeController() : CAbstractController(0) {}
    ~CProbeController() override { CProgramLog::Log(eLogInfo, "probe controller deleted"); }
    int GetType() override { return 99; }
    QString GetName() override { return "Probe"; }
    bool IsReady() override { return true; }
    bool Start() override
    {
        CProgramLog::Log(eLogInfo, "probe controller start");
        g_controllerStarted = true;
        return true;
    }
    bool Stop() override
    {
        CProgramLog::Log(eLogInfo, "probe controller stop");
        return true;
    }
};

class CProbePlugin : public CPlugin
{
public:
    CProbePlugin() : CPlugin("Probe", 15, QPixmap()) { m_infoItems.Append(new CInfoItem("a")); }
    void start() override
    {
        CProgramLog::Log(eLogInfo, "probe plugin start (controllers running: %d)",
                         CSystem::getControllerManager()->isRunning() ? 1 : 0);
    }
    void stop() override { CProgramLog::Log(eLogInfo, "probe plugin stop"); }
    QString statusRow() override { return "<tr><td>Probe</td></tr>"; }
};

TEST_F(SystemTest, StartAndStopRunInOrder)
{
    CSystem::create();
    CSystem::getPluginManager()->addPlugin(new CProbePlugin());
    CSystem::getConfigRoot()->setBool("plugins.Probe.active", true);
    CSystem::getControllerManager()->AddController(new CProbeController());
    g_controllerStarted = false;

    CSystem::start();
    for (int i = 0; i < 500 && !g_controllerStarted; ++i)
        CThreadUtils::msleep(10);
    ASSERT_TRUE(g_controllerStarted);
    CSystem::stop();

    const std::string log = LogText();
    const std::size_t guidanceStart = log.find("Starting Main Guidance thread");
    const std::size_t pluginStart = log.find("probe plugin start (controllers running: 0)");
    const std::size_t controllerStart = log.find("probe controller start");
    const std::size_t pluginStop = log.find("probe plugin stop");
    const std::size_t controllerStop = log.find("probe controller stop");
    const std::size_t controllerDeleted = log.find("probe controller deleted");
    const std::size_t guidanceStop = log.find("Stopping all Guidance threads", pluginStop);
    for (std::size_t at : {guidanceStart, pluginStart, controllerStart, pluginStop, controllerStop,
                           controllerDeleted, guidanceStop})
        ASSERT_NE(at, std::string::npos) << log;
    EXPECT_LT(guidanceStart, pluginStart);
    EXPECT_LT(pluginStart, controllerStart);
    EXPECT_LT(controllerStart, pluginStop);
    EXPECT_LT(pluginStop, controllerStop);
    EXPECT_LT(controllerStop, controllerDeleted);
    EXPECT_LT(controllerDeleted, guidanceStop);
    EXPECT_EQ(CSystem::getControllerManager()->FindControllerByName("Probe"), nullptr);
}

TEST_F(SystemTest, PluginQueries)
{
    CSystem::create();
    EXPECT_EQ(CSystem::getActivePluginsStatusHtml(), "<html><table></table></html>");
    CSystem::getPluginManager()->addPlugin(new CProbePlugin());
    CSystem::getPluginManager()->configure(CSystem::getConfigRoot()->getItem("plugins", true));
    EXPECT_FALSE(CSystem::isActive(15)) << "only the steering plugin is active by default";
    EXPECT_FALSE(CSystem::getConfigRoot()->getBool("plugins.Probe.active", true));

    CSystem::getConfigRoot()->setBool("plugins.Probe.active", true);
    CSystem::getPluginManager()->configure(CSystem::getConfigRoot()->getItem("plugins", true));
    EXPECT_TRUE(CSystem::isActive(15));
    EXPECT_FALSE(CSystem::isActive(17));
    EXPECT_EQ(CSystem::getActivePluginsStatusHtml(), "<html><table><tr><td>Probe</td></tr></table></html>");
    EXPECT_NE(CSystem::findPluginRunScreenItem(15 * 65536 + 0), nullptr);
    EXPECT_EQ(CSystem::findPluginRunScreenItem(15 * 65536 + 2), nullptr);
    EXPECT_EQ(CSystem::findPluginRunScreenItem(12 * 65536 + 0), nullptr);
}

TEST_F(SystemTest, TheDisplaysPluginsInTheirOrderAndTheirActivation)
{
    CSystem::create();
    struct Row { int type; const char* name; };
    const Row rows[] = {{0, "System"}, {1, "Mapping"}, {3, "Steerline"}, {2, "Manual Guidance"},
                        {5, "Yawguard"}, {7, "Swiftarm"}, {10, "Multi-Application Control"},
                        {8, "Gradeon"}, {9, "Tandem/Dual"}, {14, "Gradeon Survey/Design"},
                        {11, "Remote Output"}, {6, "Serial Rate Control"}, {4, "Implement Guidance"},
                        {12, "Serial Data Input"}, {13, "Productivity Monitoring"}, {16, "Debug"}};
    const QList<CPlugin*>& plugins = CSystem::getPluginManager()->getPlugins();
    ASSERT_EQ(plugins.size(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < plugins.size(); ++i) {
        EXPECT_EQ(plugins[i]->type(), rows[i].type) << i;
        EXPECT_EQ(plugins[i]->name(0).toStdString(), rows[i].name) << i;
    }
    EXPECT_EQ(CSystem::getPlugin(9)->name(0), "Tandem/Dual");
    EXPECT_EQ(CSystem::getPlugin(15), nullptr);

    // A first start: every plugin gains its node, only the steering plugin's
    // "active" is true; System and Mapping are active whatever they hold.
    ConfigItem* root = CSystem::getConfigRoot();
    root->setBool("plugins.System.active", false);
    root->setBool("plugins.Mapping.active", false);
    CSystem::getPluginManager()->configure(root->getItem("plugins", true));
    for (const Row& row : rows) {
        const std::string key = std::string("plugins.") + row.name + ".active";
        ASSERT_NE(root->getItem(key, false), nullptr) << key;
        const bool always = row.type == 0 || row.type == 1;
        EXPECT_EQ(root->getBool(key, !always && row.type != 3), row.type == 3 && !always) << key;
        EXPECT_EQ(CSystem::isActive(row.type), row.type <= 1 || row.type == 3) << row.name;
    }

    // Switched on by the plugin selection, then reset: at the next start only the
    // steering plugin (and the two that are always active) runs.
    root->setBool("plugins.Debug.active", true);
    root->setBool("plugins.Steerline.active", false);
    CSystem::getPluginManager()->configure(root->getItem("plugins", true));
    EXPECT_TRUE(CSystem::isActive(16));
    EXPECT_FALSE(CSystem::isActive(3));
    CSystem::resetPluginActivation();
    EXPECT_TRUE(CSystem::isActive(16)) << "the reset takes effect at the next start";
    CSystem::getPluginManager()->configure(root->getItem("plugins", true));
    for (const Row& row : rows)
        EXPECT_EQ(CSystem::isActive(row.type), row.type <= 1 || row.type == 3) << row.name;
}

TEST(StartUpTest, QtVersionCheck)
{
    struct Case { const char* running; bool accepted; };
    const Case cases[] = {{"3.3.2", false}, {"3.3.3", true}, {"3.4.0", true}, {"2.9.9", false},
                          {"6.4.2", true},  {"3.3", false},  {"4", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsQtVersionSufficient(c.running, kRequiredQtVersion), c.accepted) << c.running;
}

} // namespace
