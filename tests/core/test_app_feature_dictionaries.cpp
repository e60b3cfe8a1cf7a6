// The application's feature dictionaries: made when the card is first
// prepared, copied from the installation's defaults when the card lacks
// them, and read whenever the card is ready.

#include "core/DeviceThread.h"
#include "core/Field/FeatureDictionary.h"
#include "core/PelvanApp.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Puts the test's files where the program's own fixed paths lead, for the card and the
// installation folder alike.
std::string Fixed(const std::string& path)
{
    return Platform::Path(path);
}

// The card starts with the line and area dictionaries but no point dictionary, so one preparation
// shows both cases: files read from the card and a file copied from the defaults.
TEST(AppFeatureDictionaries, PreparingTheCardReadsTheDictionariesAndCopiesMissingOnes)
{
    CPelvanApplication* app = CPelvanApplication::Instance();
    ASSERT_NE(nullptr, app);
    Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext");
    std::filesystem::create_directories(Fixed("/mnt/cardext/Tillnav"));
    std::filesystem::create_directories(Fixed("/opt/Dravolt/Velcora/etc"));
    // The dictionaries are read only when the card is ready, so a failed mount stops the test here
    // and not at a null dictionary below.
    ASSERT_TRUE(CDeviceThread::externalCardReady());
    TempRoot::WriteFile(Fixed("/mnt/cardext/Tillnav/lineFeatureDictionary.txt"), "1001, Fence, 2, 0.5\r\n");
    TempRoot::WriteFile(Fixed("/mnt/cardext/Tillnav/areaFeatureDictionary.txt"), "2001, Pond, 4, 0, 1\r\n");
    // Clears a copy that may be left in the folder; remove does not fail when there is no such
    // file.
    std::filesystem::remove(Fixed("/mnt/cardext/Tillnav/pointFeatureDictionary.txt"));
    TempRoot::WriteFile(Fixed("/opt/Dravolt/Velcora/etc/pointFeatureDictionary.txt"), "3001, Rock, 9, 2, 4, 0, 0\r\n");

    app->PrepareDataCard();
    ASSERT_NE(nullptr, g_pPointDictionary);
    ASSERT_NE(nullptr, g_pLineDictionary);
    ASSERT_NE(nullptr, g_pAreaDictionary);
    EXPECT_EQ("Rock", g_pPointDictionary->GetName(3001).toStdString());
    // The radius is the fifth value of the Rock line, "3001, Rock, 9, 2, 4, 0, 0".
    EXPECT_DOUBLE_EQ(4.0, g_pPointDictionary->GetWarningRadius(3001));
    EXPECT_EQ("Fence", g_pLineDictionary->GetName(1001).toStdString());
    // Id 900 is not in the file written above, so the line dictionary has this entry besides those
    // it reads.
    EXPECT_EQ("border", g_pLineDictionary->GetName(900).toStdString());
    EXPECT_TRUE(g_pAreaDictionary->IsNonProductiveArea(2001));
    // The copy must match the default byte for byte, line ending included.
    EXPECT_EQ("3001, Rock, 9, 2, 4, 0, 0\r\n",
              TempRoot::ReadFile(Fixed("/mnt/cardext/Tillnav/pointFeatureDictionary.txt")));

    // read again on the next preparation, the same objects
    CPointFeatureDictionary* points = g_pPointDictionary;
    TempRoot::WriteFile(Fixed("/mnt/cardext/Tillnav/pointFeatureDictionary.txt"), "3002, Well, 1, 1, 1, 0, 0\r\n");
    app->PrepareDataCard();
    // Code that kept the pointer from the first preparation still sees the current entries.
    EXPECT_EQ(points, g_pPointDictionary);
    EXPECT_EQ("Well", g_pPointDictionary->GetName(3002).toStdString());
    // Reading replaces the entries and does not add to them: 3001 is gone from the file, and an
    // unknown id gives an empty name.
    EXPECT_EQ("", g_pPointDictionary->GetName(3001).toStdString());
}

} // namespace
