#include "platform/SystemInfo.h"

#include "platform/Paths.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <string>

using namespace Platform::SystemInfo;

namespace {

const std::uint64_t kKiB = 1024;

class SystemInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { Host::Reset(); }
    void TearDown() override { Host::Reset(); }

    TempRoot m_root;
};

// The text a kernel of today writes (trimmed): MemAvailable is the figure.
const char* const kCurrentKernel =
    "MemTotal:         507904 kB\n"
    "MemFree:           20480 kB\n"
    "MemAvailable:     262144 kB\n"
    "Buffers:            4096 kB\n"
    "Cached:           200000 kB\n"
    "SwapCached:            0 kB\n"
    "Active:           100000 kB\n";

// A kernel before 3.14: no MemAvailable line.
const char* const kOldKernel =
    "MemTotal:          65536 kB\n"
    "MemFree:            1024 kB\n"
    "Buffers:             512 kB\n"
    "Cached:             2048 kB\n"
    "SwapCached:        99999 kB\n";

TEST_F(SystemInfoTest, ParsesTheFiguresKernelsWrite)
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    ASSERT_TRUE(ParseMemInfo(kCurrentKernel, &total, &available));
    EXPECT_EQ(total, 507904 * kKiB);
    EXPECT_EQ(available, 262144 * kKiB);

    // Without the kernel's estimate: free plus buffers plus page cache
    // (SwapCached is not the Cached line).
    ASSERT_TRUE(ParseMemInfo(kOldKernel, &total, &available));
    EXPECT_EQ(total, 65536 * kKiB);
    EXPECT_EQ(available, (1024 + 512 + 2048) * kKiB);
}

TEST_F(SystemInfoTest, RefusesTextWithoutUsableFigures)
{
    const char* const cases[] = {
        "",
        // the old "Mem:" table of the first kernels holds no labelled lines
        "        total:    used:    free:  shared: buffers:  cached:\n"
        "Mem:  63160320 61452288  1708032        0  1667072 41738240\n",
        "MemFree:  1024 kB\nMemAvailable: 2048 kB\n",           // no total
        "MemTotal: 65536 kB\nBuffers: 12 kB\n",                 // nothing free
        "MemTotal: lots kB\nMemAvailable: 2048 kB\n",           // not a number
        "MemTotal: 99999999999999999999999 kB\nMemFree: 1 kB\n", // out of range
        "MemTotal: 65536 MB?\nMemFree: 1 kB\n",                 // unknown unit
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::uint64_t total = 7;
        std::uint64_t available = 9;
        EXPECT_FALSE(ParseMemInfo(text, &total, &available));
        EXPECT_EQ(total, 7u);
        EXPECT_EQ(available, 9u);
    }
}

TEST_F(SystemInfoTest, ParsesOnlyTheGivenPartOfAText)
{
    // Cut before the MemAvailable line: the older figures stand in, and only
    // MemFree is inside (Buffers and Cached come after the cut).
    const std::string text = kCurrentKernel;
    const std::size_t cut = text.find("MemAvailable");
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    ASSERT_TRUE(ParseMemInfo(text.data(), cut, &total, &available));
    EXPECT_EQ(total, 507904 * kKiB);
    EXPECT_EQ(available, 20480 * kKiB);
    // Cut inside the first number: its unit is outside, so it counts bytes.
    ASSERT_TRUE(ParseMemInfo("MemTotal: 65536 kB\nMemFree: 1024 kB\n", 30, &total, &available));
    EXPECT_EQ(total, 65536 * kKiB);
    EXPECT_EQ(available, 10u);
    EXPECT_FALSE(ParseMemInfo(nullptr, 10, &total, &available));
    EXPECT_FALSE(ParseMemInfo(text.data(), 0, &total, &available));
}

TEST_F(SystemInfoTest, ReadsNoFurtherThanTheSizeGuard)
{
    const std::string padding(70 * 1024, 'x');
    const std::string file = m_root.dir() + "/meminfo";
    std::uint64_t total = 0;
    std::uint64_t available = 0;

    TempRoot::WriteFile(file, std::string(kCurrentKernel) + padding + "\n");
    Host::SetMemInfoFile(file);
    ASSERT_EQ(ReadMemory(&total, &available), eMemoryOk);
    EXPECT_EQ(available, 262144 * kKiB);

    // Figures only past the first 64 KiB are not the kernel's.
    TempRoot::WriteFile(file, padding + "\n" + kCurrentKernel);
    EXPECT_EQ(ReadMemory(&total, &available), eMemoryMalformed);
}

TEST_F(SystemInfoTest, ReadMemoryTellsMissingUnreadableAndMalformedApart)
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;

    Host::SetMemInfoFile(m_root.dir() + "/no-such-meminfo");
    EXPECT_EQ(ReadMemory(&total, &available), eMemoryFileMissing);

    const std::string folder = m_root.dir() + "/a-folder";
    std::filesystem::create_directories(folder);
    Host::SetMemInfoFile(folder); // exists, but reading it fails
    EXPECT_EQ(ReadMemory(&total, &available), eMemoryFileUnreadable);

    const std::string file = m_root.dir() + "/meminfo";
    TempRoot::WriteFile(file, "garbage\n");
    Host::SetMemInfoFile(file);
    EXPECT_EQ(ReadMemory(&total, &available), eMemoryMalformed);

    TempRoot::WriteFile(file, kCurrentKernel);
    ASSERT_EQ(ReadMemory(&total, &available), eMemoryOk);
    EXPECT_EQ(available, 262144 * kKiB);

    Host::SetMemory(1000, 10);
    ASSERT_EQ(ReadMemory(&total, &available), eMemoryOk);
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(available, 10u);
}

TEST_F(SystemInfoTest, ReadsThisMachinesMemory)
{
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    if (!std::filesystem::exists("/proc/meminfo"))
        GTEST_SKIP() << "no /proc/meminfo here";
    ASSERT_EQ(ReadMemory(&total, &available), eMemoryOk);
    EXPECT_GT(total, 0u);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, total);
}

TEST_F(SystemInfoTest, DiskSpaceOfAFolderUnderTheRoot)
{
    std::uint64_t total = 0;
    std::uint64_t freeBytes = 0;
    EXPECT_FALSE(CardDiskSpace(&total, &freeBytes)); // no card folder yet

    std::filesystem::create_directories(m_root.path("/mnt/cardext"));
    ASSERT_TRUE(CardDiskSpace(&total, &freeBytes));
    struct statvfs fs;
    ASSERT_EQ(::statvfs(m_root.path("/mnt/cardext").c_str(), &fs), 0);
    EXPECT_EQ(total, static_cast<std::uint64_t>(fs.f_frsize) * fs.f_blocks);
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);

    // A file is not a folder.
    TempRoot::WriteFile(m_root.path("/mnt/cardext/file"), "x");
    EXPECT_FALSE(DiskSpace("/mnt/cardext/file", &total, &freeBytes));

    Host::SetDiskSpace(4096, 100);
    ASSERT_TRUE(CardDiskSpace(&total, &freeBytes));
    EXPECT_EQ(total, 4096u);
    EXPECT_EQ(freeBytes, 100u);
    EXPECT_FALSE(DiskSpace("/mnt/nothing", &total, &freeBytes));
}

TEST_F(SystemInfoTest, CardPathIsBuiltInTheCallersBuffer)
{
    const std::string expected = m_root.path("/mnt/cardext");
    char path[256];
    ASSERT_TRUE(Platform::PathInto("/mnt/cardext", path, sizeof(path)));
    EXPECT_EQ(std::string(path), expected);
    ASSERT_TRUE(Platform::PathInto("relative/file", path, sizeof(path)));
    EXPECT_STREQ(path, "relative/file");

    // One byte short of the path and its zero: refused, and left empty.
    std::string small(expected.size(), '?');
    EXPECT_FALSE(Platform::PathInto("/mnt/cardext", &small[0], small.size()));
    EXPECT_EQ(small[0], '\0');
    char exact[256];
    ASSERT_LT(expected.size() + 1, sizeof(exact));
    EXPECT_TRUE(Platform::PathInto("/mnt/cardext", exact, expected.size() + 1));
}

} // namespace
