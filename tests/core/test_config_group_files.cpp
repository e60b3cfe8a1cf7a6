// The group files read at start-up: a file no group could fill, or one that
// is no regular file, is damaged like one that does not parse: moved aside,
// its reason logged, and a fresh file written.

#include "core/System.h"

#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"
#include "platform/Shell.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

class ConfigGroupFilesTest : public ::testing::Test
{
protected:
    ConfigGroupFilesTest() : m_root(14)
    {
        KestroHost::Reset();
        Platform::Shell::ResetHostState();
    }
    ~ConfigGroupFilesTest() override
    {
        CSystem::destroy();
        Platform::Shell::ResetHostState();
    }

    std::string File(const char* fixedPath) const { return m_root.path(fixedPath); }

    // The name of the group a file holds, or empty when it does not load.
    static std::string GroupIn(const std::string& path)
    {
        std::unique_ptr<ConfigItem> group;
        return ConfigItem::loadFile(path, group) == ConfigLoadResult::Loaded ? group->getName() : std::string();
    }

    LoggedTempRoot m_root;
};

TEST_F(ConfigGroupFilesTest, OversizedAndNonRegularFilesAreMovedAsideAndWrittenAfresh)
{
    const std::string map = File("/opt/Dravolt/Velcora/etc/Map.xml");
    const std::string display = File("/opt/Dravolt/Velcora/etc/Display.xml");
    // A valid document, far larger than any group.
    const std::string head = "<configuration name=\"Map\"><item name=\"Zoom\" type=\"integer\">4</item>";
    TempRoot::WriteFile(map, head + std::string(5u * 1024 * 1024, ' ') + "</configuration>");
    ASSERT_EQ(::mkfifo(display.c_str(), 0600), 0);

    // Should start-up block on the FIFO after all, its other end releases it
    // and the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread start([&done] {
        CSystem::create();
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool blocked = !done;
    if (blocked) {
        const int writer = ::open(display.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    start.join();
    EXPECT_FALSE(blocked) << "start-up blocked on the FIFO";

    EXPECT_GT(std::filesystem::file_size(map + "_old"), 5u * 1024 * 1024);
    EXPECT_EQ(std::filesystem::status(display + "_old").type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(GroupIn(map), "Map");
    EXPECT_EQ(GroupIn(display), "Display");
    EXPECT_LT(std::filesystem::file_size(map), 4096u);
    EXPECT_EQ(CSystem::getConfigRoot()->getInt("Map.Zoom", -1), -1) << "the damaged group starts empty";

    const std::string log = m_root.logText();
    EXPECT_NE(log.find("Config file " + map + " cannot be read as a group: "), std::string::npos) << log;
    EXPECT_NE(log.find("more than any group holds"), std::string::npos);
    EXPECT_NE(log.find("Config file " + display + " cannot be read as a group: not a regular file"), std::string::npos);
    EXPECT_NE(log.find("Removing invalid xml file: " + map), std::string::npos);
    EXPECT_NE(log.find("Removing invalid xml file: " + display), std::string::npos);
}

} // namespace
