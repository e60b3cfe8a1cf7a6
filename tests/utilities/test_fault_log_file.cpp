/*
 * Checks how CFaultLogFile loads, trims, caps, saves and clears a text log of time-stamped faults,
 * using real files under a temporary root. The fixture builds the card's directory and hands out
 * the log's path. Tests write raw bytes there, construct the log, which loads them at once, then
 * compare its entries with the file read back. Add writes to disk by itself, so several tests read
 * the file without calling Save. Messages about damage or refused paths are looked for in the
 * program log.
 */
#include "utilities/FaultLogFile.h"

#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class FaultLogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_root.path("/mnt/cardext/Diagnostics/faults.txt");
        std::filesystem::create_directories(m_root.path("/mnt/cardext/Diagnostics"));
    }

    QString Path() const { return QString::fromStdString(m_file); }
    std::string Text() const { return TempRoot::ReadFile(m_file); }
    std::string Log() const { return TempRoot::ReadFile(m_root.logPath()); }

    // Builds a line in the exact form Save writes, so results can be compared byte for byte. The
    // modulo steps keep each date and time valid: i = 149 gives 2008-09-01 02:29:29.
    static std::string Line(int i)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "2008-09-%02d %02d:%02d:%02d > fault %d\r\n",
                      1 + i / 1440 % 28, i / 60 % 24, i % 60, i % 60, i);
        return text;
    }

    // Counts CRLF terminators, so a last line without one is not counted.
    static int CountLines(const std::string& text)
    {
        int lines = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 2))
            ++lines;
        return lines;
    }

    // GoogleTest builds a new fixture for each test, so no files carry over between tests through
    // this root.
    LoggedTempRoot m_root;
    std::string m_file;
};

} // namespace

TEST_F(FaultLogFileTest, LineLoadsAndSavesBackUnchanged)
{
    // The extra spaces around the text are dropped on load, so the saved line keeps one space
    // after the mark and none at the end.
    TempRoot::WriteFile(m_file, "2008-09-17 14:11:53 >   Sensor 3 lost   \r\n");
    CFaultLogFile log(Path());
    ASSERT_EQ(log.GetEntries().size(), 1);
    const SFaultLogEntry& entry = log.GetEntries().front();
    EXPECT_EQ(entry.m_time, QDateTime(QDate(2008, 9, 17), QTime(14, 11, 53)));
    EXPECT_EQ(entry.m_text.toStdString(), "Sensor 3 lost");
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(Text(), "2008-09-17 14:11:53 > Sensor 3 lost\r\n");
}

// The newest 100 entries stay, across add, save and load.
TEST_F(FaultLogFileTest, KeepsTheNewest100)
{
    {
        CFaultLogFile log(Path());
        // One more than the limit: the 101st Add pushes out "fault 0".
        for (int i = 0; i < 101; ++i)
            log.Add(QString("fault %1").arg(i));
        ASSERT_EQ(log.GetEntries().size(), CFaultLogFile::kMaxEntries);
        EXPECT_EQ(log.GetEntries().front().m_text.toStdString(), "fault 1");
        EXPECT_EQ(log.GetEntries().back().m_text.toStdString(), "fault 100");
    }
    EXPECT_EQ(CountLines(Text()), 100);
    CFaultLogFile reloaded(Path());
    ASSERT_EQ(reloaded.GetEntries().size(), 100);
    EXPECT_EQ(reloaded.GetEntries().front().m_text.toStdString(), "fault 1");
    // Add takes only the text, so the test can't know the exact stamp and checks just that it
    // survived the reload.
    EXPECT_TRUE(reloaded.GetEntries().back().m_time.isValid());

    // A file of 150 lines loads as its newest 100, and saves as them.
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += Line(i);
    TempRoot::WriteFile(m_file, many);
    CFaultLogFile big(Path());
    ASSERT_EQ(big.GetEntries().size(), 100);
    EXPECT_EQ(big.GetEntries().front().m_text.toStdString(), "fault 50");
    EXPECT_EQ(big.GetEntries().back().m_text.toStdString(), "fault 149");
    big.Add("newest");
    EXPECT_EQ(CountLines(Text()), 100);
    // Loading kept faults 50 to 149; adding one more drops fault 50, so the file now starts with
    // fault 51.
    EXPECT_EQ(Text().substr(0, Line(51).size()), Line(51));
}

// A damaged line is skipped with a log line; the rest is kept.
TEST_F(FaultLogFileTest, DamagedLinesAreSkipped)
{
    // As file lines: 1 and 7 are good, 2 to 5 are damaged in different ways, and 6 is empty.
    TempRoot::WriteFile(m_file, Line(1) + "no time stamp here\r\n" + "garbage > with a mark\r\n"
                                    + "2008-13-45 99:99:99 > bad date\r\n" + std::string("\x01\xff\xfe\r\n")
                                    + "\r\n" + Line(2));
    CFaultLogFile log(Path());
    ASSERT_EQ(log.GetEntries().size(), 2);
    EXPECT_EQ(log.GetEntries()[0].m_text.toStdString(), "fault 1");
    EXPECT_EQ(log.GetEntries()[1].m_text.toStdString(), "fault 2");
    const std::string programLog = Log();
    EXPECT_NE(programLog.find("line 2 is damaged"), std::string::npos) << programLog;
    EXPECT_NE(programLog.find("line 5 is damaged"), std::string::npos) << programLog;
    EXPECT_EQ(programLog.find("line 6 is damaged"), std::string::npos) << "an empty line is no damage";
    ASSERT_TRUE(log.Save());
    // Saving writes only the parsed entries, so the damaged lines vanish from the file.
    EXPECT_EQ(Text(), Line(1) + Line(2));
}

TEST_F(FaultLogFileTest, ManyDamagedLinesLogACountNotAStorm)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "rubbish\r\n";
    TempRoot::WriteFile(m_file, text + Line(7));
    CFaultLogFile log(Path());
    ASSERT_EQ(log.GetEntries().size(), 1);
    const std::string programLog = Log();
    EXPECT_NE(programLog.find("1000 damaged lines"), std::string::npos) << programLog;
    // A message for each of the 1000 lines would far exceed this size.
    EXPECT_LT(programLog.size(), 2000u);
}

TEST_F(FaultLogFileTest, MissingFileAndClear)
{
    CFaultLogFile log(Path());
    EXPECT_TRUE(log.GetEntries().isEmpty());
    // Loading a missing file must not create it; the Add below does.
    EXPECT_FALSE(std::filesystem::exists(m_file));
    log.Add("one\nline");
    ASSERT_EQ(log.GetEntries().size(), 1);
    EXPECT_EQ(CountLines(Text()), 1) << "a text with a line break stays one line";
    EXPECT_TRUE(log.Clear());
    EXPECT_TRUE(log.GetEntries().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_FALSE(log.Clear()) << "nothing left to remove";
    EXPECT_FALSE(CFaultLogFile(QString()).Clear());
}

// A file that cannot be read or written leaves the entries in memory alone.
TEST_F(FaultLogFileTest, UnreadableAndUnwritableFiles)
{
    TempRoot::WriteFile(m_file, Line(3));
    CFaultLogFile log(Path());
    ASSERT_EQ(log.GetEntries().size(), 1);
    // The file has to go first, since a directory can't be created over a regular file.
    std::filesystem::remove(m_file);
    std::filesystem::create_directories(m_file); // now a directory: neither readable nor writable
    log.Load();
    EXPECT_EQ(log.GetEntries().size(), 1);
    EXPECT_FALSE(log.Save());
    // The write fails here too, yet the entry joins the one that outlived the failed Load.
    log.Add("kept in memory");
    EXPECT_EQ(log.GetEntries().size(), 2);
}

// Doesn't use the fixture, whose SetUp makes Diagnostics a real directory where this test needs a
// symlink.
TEST(FaultLogFileOnCard, NeverWritesThroughALinkOffTheCard)
{
    LoggedTempRoot root;
    const std::string outside = root.path("/elsewhere");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(root.path("/mnt/cardext"));
    std::filesystem::create_directory_symlink(outside, root.path("/mnt/cardext/Diagnostics"));

    CFaultLogFile log(QString::fromStdString(root.path("/mnt/cardext/Diagnostics/faults.txt")));
    log.Add("boom section 3 open");
    EXPECT_FALSE(log.Save());
    EXPECT_FALSE(std::filesystem::exists(outside + "/faults.txt"));
    EXPECT_NE(root.logText().find("a link leads it off the data card"), std::string::npos) << root.logText();
}
