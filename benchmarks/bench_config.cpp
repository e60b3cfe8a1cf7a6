// Configuration tree: dotted-path lookups in a large group, and loading and
// saving every configuration group from and to its file.
#include "core/ConfigGroups/ConfigGroups.h"
#include "utilities/Configuration.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A "Display" group of about 200 leaves: 50 directly below it, 50 below
// "Touch", 50 below "Touch.Screen", 50 below "Touch.Screen.Colours".
std::unique_ptr<ConfigItem> MakeDisplayTree()
{
    auto root = std::make_unique<ConfigItem>("root");
    // Five other groups go in ahead of "Display", so it is not the first group made below the
    // root.
    for (const char* other : {"plugins", "Antenna", "Application", "Boom", "Controllers"})
        root->setInt(std::string(other) + ".Version", 1);
    // Each branch gets the same leaf names, "Setting 0" to "Setting 49", so only the path before
    // the name tells them apart. Each leaf's value is its own number: "Display.Touch.Setting 49"
    // holds 49.
    const char* branches[] = {"Display", "Display.Touch", "Display.Touch.Screen", "Display.Touch.Screen.Colours"};
    for (const char* branch : branches) {
        for (int i = 0; i < 50; ++i)
            root->setInt(std::string(branch) + ".Setting " + std::to_string(i), i);
    }
    // The spaces are part of the name and only dots separate levels, so this is a leaf directly
    // below "Display" and not something inside "Display.Touch". It is added after everything else
    // in that group.
    root->setBool("Display.Touch Screen Sound", true);
    return root;
}

void BM_LookupTwoLevels(benchmark::State& state)
{
    // The leaf looked up was stored with setBool and is read with getInt, so the conversion is
    // included in the time.
    auto root = MakeDisplayTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->getInt("Display.Touch Screen Sound", 0));
}
BENCHMARK(BM_LookupTwoLevels);

void BM_LookupThreeLevels(benchmark::State& state)
{
    auto root = MakeDisplayTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->getInt("Display.Touch.Setting 49", 0));
}
BENCHMARK(BM_LookupThreeLevels);

void BM_LookupFourLevels(benchmark::State& state)
{
    // "Setting 25" was stored as an integer. Reading it with getDouble measures the conversion
    // along with the four-level path.
    auto root = MakeDisplayTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->getDouble("Display.Touch.Screen.Setting 25", 0.0));
}
BENCHMARK(BM_LookupFourLevels);

void BM_LookupStringFiveLevels(benchmark::State& state)
{
    // The deepest path, ending at the last leaf of the last branch. The leaf was stored with
    // setInt, so getString also has to deliver a number as text.
    auto root = MakeDisplayTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->getString("Display.Touch.Screen.Colours.Setting 49", ""));
}
BENCHMARK(BM_LookupStringFiveLevels);

void BM_SetByPath(benchmark::State& state)
{
    // The leaf exists already, so the loop times replacing a value and not creating a node. The
    // counter makes each new value differ from the one stored before it.
    auto root = MakeDisplayTree();
    int value = 0;
    for (auto _ : state)
        root->setInt("Display.Touch.Setting 30", ++value);
}
BENCHMARK(BM_SetByPath);

// A group of 10 to 60 leaves of every type, some of them in sub-branches.
void FillGroup(ConfigItem& group, int row)
{
    // Gives 10 to 60 leaves, depending on the row alone, so each run writes the same files: row 0
    // has 10, row 1 has 10 + 37 = 47, row 2 has 10 + 74 % 51 = 33.
    const int leaves = 10 + (row * 37) % 51;
    for (int i = 0; i < leaves; ++i) {
        // Only multiples of 4 go into a sub-branch: leaf 0 into "Sub0", 4 into "Sub1", 8 into
        // "Sub2", 12 into "Sub0" again. These are the same leaves that take case 0 below, so the
        // sub-branches hold integers only.
        const std::string branch = (i % 4 == 0) ? "Sub" + std::to_string(i % 3) + "." : std::string();
        const std::string name = branch + "Setting " + std::to_string(i);
        switch (i % 4) {
        case 0:
            group.setInt(name, i * 17);
            break;
        case 1:
            group.setDouble(name, 0.1 * i);
            break;
        case 2:
            group.setString(name, std::string("text value ") + std::to_string(i));
            break;
        default:
            group.setBool(name, i % 3 == 0);
            break;
        }
    }
}

// Writes one file for each row of kConfigGroups into a temporary folder and keeps the matching
// tree in memory. The platform root is redirected while an object lives, so two must not live at
// once.
class GroupFiles
{
public:
    GroupFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvan-bench-XXXXXX").string();
        // mkdtemp writes the unique ending into the pattern's own buffer, so on success the
        // pattern is the folder's name. If it fails, a fixed folder is used, which
        // create_directories below makes when needed.
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp/pelvan-bench");
        // Must come before the first path() call, because path() resolves file names through
        // Platform.
        Platform::SetRoot(m_dir);
        m_root = std::make_unique<ConfigItem>("root");
        for (int row = 0; row < kConfigGroupCount; ++row) {
            std::filesystem::create_directories(std::filesystem::path(path(row)).parent_path());
            ConfigItem* group = m_root->getItem(kConfigGroups[row].group, true);
            FillGroup(*group, row);
            group->save(path(row));
        }
    }
    ~GroupFiles()
    {
        Platform::SetRoot(std::string());
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing, which would end the
        // program from within a destructor.
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path(int row) const { return Platform::Path(std::string(kConfigGroups[row].file)); }
    ConfigItem& root() { return *m_root; }

private:
    std::string m_dir;
    std::unique_ptr<ConfigItem> m_root;
};

void BM_LoadAllGroups(benchmark::State& state)
{
    GroupFiles files;
    for (auto _ : state) {
        // A new root for each iteration; destroying it with all its groups at the end of the body
        // is timed too.
        ConfigItem root("root");
        for (int row = 0; row < kConfigGroupCount; ++row) {
            std::unique_ptr<ConfigItem> group;
            if (ConfigItem::loadFile(files.path(row), group) == ConfigLoadResult::Loaded)
                root.addChild(group.release());
        }
        benchmark::DoNotOptimize(root.getChildCount());
    }
}
BENCHMARK(BM_LoadAllGroups)->Unit(benchmark::kMillisecond);

void BM_SaveAllGroups(benchmark::State& state)
{
    GroupFiles files;
    for (auto _ : state) {
        // The false asks for no creation. The result is used unchecked because the GroupFiles
        // constructor has made every one of these groups.
        for (int row = 0; row < kConfigGroupCount; ++row)
            files.root().getItem(kConfigGroups[row].group, false)->save(files.path(row));
    }
}
BENCHMARK(BM_SaveAllGroups)->Unit(benchmark::kMillisecond);

void BM_ReloadAllGroupsInPlace(benchmark::State& state)
{
    GroupFiles files;
    // Lives outside the loop, so whatever assignFrom moves into it is freed after the timing has
    // ended.
    std::vector<std::unique_ptr<ConfigItem>> retired;
    for (auto _ : state) {
        for (int row = 0; row < kConfigGroupCount; ++row) {
            std::unique_ptr<ConfigItem> fresh;
            if (ConfigItem::loadFile(files.path(row), fresh) == ConfigLoadResult::Loaded)
                files.root().getItem(kConfigGroups[row].group, false)->assignFrom(*fresh, retired);
        }
    }
}
BENCHMARK(BM_ReloadAllGroupsInPlace)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
