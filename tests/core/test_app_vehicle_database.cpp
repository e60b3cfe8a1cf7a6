// The card's vehicle profiles at the card's preparation: a card without
// any gets the installation's copied; an installation without profiles is
// nothing to report; a profile that does not copy is named in the log.

#include "core/DeviceThread.h"
#include "core/PelvanApp.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kInstalled[] = "/opt/Dravolt/Velcora/etc/VDBs/";
const char kOnCard[] = "/mnt/cardext/Tillnav/Steerline/Vehicle DataBase/";

std::string Fixed(const std::string& path)
{
    return Platform::Path(path);
}

std::string Log()
{
    return TempRoot::ReadFile(Fixed("/var/log/ProgramLog.txt"));
}

struct SCase {
    const char* what;
    std::vector<std::string> installed;  // profiles of the installation
    std::vector<std::string> blocked;    // a folder on the card where the profile goes
    std::vector<std::string> copied;     // profiles on the card afterwards
    const char* logged;                  // a line the preparation logs ("" none)
};

TEST(AppVehicleDatabase, AnEmptyCardGetsTheInstalledProfilesAndAFailedCopyIsNamed)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(nullptr, app);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    std::filesystem::create_directories(Fixed("/mnt/cardext/Tillnav"));
    ASSERT_TRUE(CDeviceThread::externalCardReady());

    const SCase cases[] = {
        {"nothing installed", {}, {}, {}, ""},
        {"two installed", {"Tractor A.vdb", "Tractor B.vdb"}, {}, {"Tractor A.vdb", "Tractor B.vdb"},
         "Copied Vehicle Database: 2 files"},
        {"one blocked on the card", {"Tractor A.vdb", "Tractor B.vdb"}, {"Tractor B.vdb"}, {"Tractor A.vdb"},
         "Vehicle Database: some problems copying the files (Tractor B.vdb not copied to "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Fixed(kInstalled));
        std::filesystem::remove_all(Fixed(kOnCard));
        std::filesystem::create_directories(Fixed(kInstalled));
        std::filesystem::create_directories(Fixed(kOnCard));
        for (const std::string& name : c.installed)
            TempRoot::WriteFile(Fixed(kInstalled + name), "profile " + name + "\n");
        for (const std::string& name : c.blocked)
            std::filesystem::create_directories(Fixed(kOnCard + name));
        const std::size_t mark = Log().size();

        app->PrepareDataCard();

        std::vector<std::string> onCard;
        for (const auto& entry : std::filesystem::directory_iterator(Fixed(kOnCard)))
            if (entry.is_regular_file())
                onCard.push_back(entry.path().filename().string());
        std::sort(onCard.begin(), onCard.end());
        EXPECT_EQ(c.copied, onCard);
        for (const std::string& name : c.copied)
            EXPECT_EQ("profile " + name + "\n", TempRoot::ReadFile(Fixed(kOnCard + name)));
        const std::string logged = Log().substr(mark);
        if (*c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
        // Only a copy that fails is reported, as an error naming both ends.
        if (c.blocked.empty()) {
            EXPECT_EQ(logged.find("problems copying"), std::string::npos) << logged;
            EXPECT_EQ(logged.find("ERROR"), std::string::npos) << logged;
        } else {
            EXPECT_NE(logged.find("ERROR: Copy cmd failed: \"" + Fixed(kInstalled + c.blocked[0])), std::string::npos)
                << logged;
        }
    }
}

} // namespace
