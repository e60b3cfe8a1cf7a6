// The steering fault log: its line format, the active and history lists,
// moving the marker, clearing one controller's history, buffering while its
// folder is missing, the roll-over and the long-line cut.

#include "TempRoot.h"

#include "steering/SteerlineFaultLog.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the steering fault log through its static interface and compares the lists and bytes it
// yields with expected text. The fixture opens the log below a temporary root before a test and
// closes it afterwards, because the class keeps its state between calls. A logged line goes both
// to a memory list, read as the active faults, and to the file, where a marker line separates
// history above from active faults below. Tests either log lines themselves or write a prepared
// file, then read, clear or rewrite it. The last one does this from two threads at once.
const char kFixedPath[] = "/var/log/FaultLog.txt";
const std::string kMarkerLine = std::string(CSXFaultLog::kMarker) + "\r\n";

// The temporary root is a member, so it exists before SetUp opens the log and outlasts the Close
// in TearDown. Paths given to the log are plain ones such as /var/log/FaultLog.txt; the helpers
// map the same path through m_root to reach the real file.
class FaultLogTest : public ::testing::Test
{
protected:
    // The second argument is the file size at which the log rolls over, the third the bytes it may
    // buffer while its folder is missing. Tests below count on both values.
    void SetUp() override { CSXFaultLog::Init(kFixedPath, 1048576, 8192); }
    void TearDown() override { CSXFaultLog::Close(); }

    std::string File() const { return TempRoot::ReadFile(m_root.path(kFixedPath)); }
    void SetFile(const std::string& text) const { TempRoot::WriteFile(m_root.path(kFixedPath), text); }
    // Splits the file at CR LF and drops those two bytes. A tail without a line end fails the test
    // and is left out, and the break keeps the loop from going on with an invalid position.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        const std::string all = File();
        std::size_t start = 0;
        while (start < all.size()) {
            const std::size_t end = all.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
            if (end == std::string::npos)
                break;
            out.push_back(all.substr(start, end - start));
            start = end + 2;
        }
        return out;
    }

    LoggedTempRoot m_root{9};
};

// Builds a line with a fixed stamp exactly as the log writes it: 7 characters of date, a space, 8
// of time and " - " make 19 before the text.
std::string L(const std::string& text)
{
    return "05Mar08 14:07:09 - " + text + "\r\n";
}

} // namespace

TEST_F(FaultLogTest, ALineIsStampedEndsInCRLFAndIsActiveForItsControllerOnly)
{
    ASSERT_TRUE(CSXFaultLog::Log("%s %s F#%d, %s", "Vehicle", "SN100", 12, "Pump pressure"));
    ASSERT_TRUE(CSXFaultLog::Log("%s %s F#%d, %s", "Implement", "SN7", 3, "Sensor"));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The stamp comes from the running clock, so its shape is matched instead of a value; the
    // anchors also rule out anything before or after the line.
    const QRegularExpression stamp("^\\d\\d(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\d\\d "
                                   "\\d\\d:\\d\\d:\\d\\d - Vehicle SN100 F#12, Pump pressure$");
    EXPECT_TRUE(stamp.match(QString::fromStdString(lines[0])).hasMatch()) << lines[0];

    QStringList vehicle;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(vehicle, "Vehicle", true));
    ASSERT_EQ(vehicle.size(), 1);
    // The list keeps CR LF and leaves out the controller's name, which the caller already knows.
    EXPECT_TRUE(vehicle[0].endsWith(" SN100 F#12, Pump pressure\r\n")) << vehicle[0].toStdString();
    EXPECT_FALSE(vehicle[0].contains("Vehicle"));
    QStringList implement;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(implement, "Implement", true));
    ASSERT_EQ(implement.size(), 1);
    EXPECT_TRUE(implement[0].contains("F#3"));

    // Clearing the active faults makes them history: the memory list
    // empties, the file gets the marker below them.
    ASSERT_TRUE(CSXFaultLog::ClearActiveFaultsInLog());
    // GetFaultList appends to the list it is given, so an old entry left here would hide whether
    // the active list is really empty.
    vehicle.clear();
    ASSERT_TRUE(CSXFaultLog::GetFaultList(vehicle, "Vehicle", true));
    EXPECT_TRUE(vehicle.isEmpty());
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines().back(), CSXFaultLog::kMarker);
    ASSERT_TRUE(CSXFaultLog::GetFaultList(vehicle, "Vehicle", false));
    ASSERT_EQ(vehicle.size(), 1);
    EXPECT_TRUE(vehicle[0].contains("SN100 F#12"));
}

TEST_F(FaultLogTest, ClearingTheActiveFaultsLeavesOneMarkerBelowEveryFaultLine)
{
    const std::string m = kMarkerLine;
    // Whole file contents before and after the call. With a marker present and faults below it,
    // those faults join the history and other lines below the first marker, such as "note", are
    // dropped; without any marker "note" stays. With no fault below the marker the file is not
    // changed at all.
    struct Case
    {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"no marker: one is appended", L("Vehicle A F#1, x") + L("note"),
         L("Vehicle A F#1, x") + L("note") + m},
        {"faults after three markers", L("Vehicle A F#1, x") + m + L("Vehicle A F#2, y") + m + L("note") + m +
                                            L("Implement B F#3, z"),
         L("Vehicle A F#1, x") + L("Vehicle A F#2, y") + L("Implement B F#3, z") + m},
        {"one marker, faults below it", L("Vehicle A F#1, x") + m + L("Log buffering started") + L("Vehicle A F#4, w"),
         L("Vehicle A F#1, x") + L("Vehicle A F#4, w") + m},
        {"one marker, nothing active: unchanged", L("Vehicle A F#1, x") + m + L("Log buffering ended"),
         L("Vehicle A F#1, x") + m + L("Log buffering ended")},
        {"a last line without its line end", L("Vehicle A F#1, x") + m + "05Mar08 14:07:09 - Vehicle A F#5, v",
         L("Vehicle A F#1, x") + L("Vehicle A F#5, v") + m},
        {"no file at all", "", m},
    };
    for (const Case& c : cases) {
        // Each row starts without the file of the row before; removing a missing file is no error,
        // and the row with empty text needs it absent.
        std::filesystem::remove(m_root.path(kFixedPath));
        if (!c.before.empty())
            SetFile(c.before);
        ASSERT_TRUE(CSXFaultLog::ClearActiveFaultsInLog()) << c.name;
        EXPECT_EQ(File(), c.after) << c.name;
        // The rewrite must not leave its scratch file behind.
        EXPECT_FALSE(std::filesystem::exists(m_root.path("/var/log/FaultLog.txt.scratch"))) << c.name;
    }
}

TEST_F(FaultLogTest, HistoryListsAndClearsOneControllerAboveTheFirstMarker)
{
    // The line without "F#" names the vehicle but is no fault: it is not listed, it survives
    // clearing the implement, and it goes when the vehicle's history is cleared. F#9 lies below
    // the marker, so it is active and must survive both clears.
    const std::string before = L("Vehicle SN1 F#1, a") + L("Implement SN2 F#2, b") + L("Vehicle note without number") +
                               L("Vehicle SN1 F#3, c") + kMarkerLine + L("Vehicle SN1 F#9, active");
    SetFile(before);
    QStringList history;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(history, "Vehicle", false));
    ASSERT_EQ(history.size(), 2) << "only fault lines above the marker";
    // Two spaces remain where "Vehicle" was cut out from between them.
    EXPECT_EQ(history[0].toStdString(), "05Mar08 14:07:09 -  SN1 F#1, a\r\n");
    EXPECT_EQ(history[1].toStdString(), "05Mar08 14:07:09 -  SN1 F#3, c\r\n");

    ASSERT_TRUE(CSXFaultLog::ClearFaultHistory("Implement"));
    EXPECT_EQ(File(), L("Vehicle SN1 F#1, a") + L("Vehicle note without number") + L("Vehicle SN1 F#3, c") +
                          kMarkerLine + L("Vehicle SN1 F#9, active"));
    // The content before the clear is kept under the full name plus ".old", unlike the roll-over,
    // which replaces the extension.
    EXPECT_EQ(TempRoot::ReadFile(m_root.path("/var/log/FaultLog.txt.old")), before);

    ASSERT_TRUE(CSXFaultLog::ClearFaultHistory("Vehicle"));
    EXPECT_EQ(File(), kMarkerLine + L("Vehicle SN1 F#9, active"));
    history.clear();
    ASSERT_TRUE(CSXFaultLog::GetFaultList(history, "Vehicle", false));
    EXPECT_TRUE(history.isEmpty());
}

TEST_F(FaultLogTest, ALogNeverWrittenHasAnEmptyHistoryAndOnlyAnUnreadableFileFails)
{
    struct SCase
    {
        const char* what;
        std::function<void()> prepare;
        bool read;
    };
    const SCase cases[] = {
        {"no file", [this] { std::filesystem::remove(m_root.path(kFixedPath)); }, true},
        {"not even its folder", [this] { std::filesystem::remove_all(m_root.path("/var/log")); }, true},
        {"a folder where the file should be",
         [this] {
             // A directory of that name exists but cannot be read as a file, which separates a
             // failed read from a log that was never written.
             std::filesystem::remove_all(m_root.path(kFixedPath));
             std::filesystem::create_directories(m_root.path(kFixedPath));
         },
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have removed the folder, so it is put back to give each row the same
        // start.
        std::filesystem::create_directories(m_root.path("/var/log"));
        c.prepare();
        // An entry already in the list shows that the call neither clears nor adds to it, whether
        // it succeeds or fails.
        QStringList history{"kept"};
        EXPECT_EQ(CSXFaultLog::GetFaultList(history, "Vehicle", false), c.read);
        EXPECT_EQ(history, QStringList{"kept"}) << "nothing is appended";
    }
}

TEST_F(FaultLogTest, LongLinesStayWholeThroughReadsAndRewrites)
{
    // Lines far longer than any read block, and a text with line ends in
    // it, stay one line each.
    const std::string text(1500, 'x');
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN1 F#1, %s", text.c_str()));
    // CR and LF inside the text each become a space, hence the two spaces looked for in "first
    // Implement".
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN1 F#2, first\r\nImplement SN2 F#3, forged"));
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_NE(Lines()[1].find("first  Implement"), std::string::npos);
    QStringList implement;
    // Puts the marker below both lines, so the lists that follow are read back from the rewritten
    // file.
    ASSERT_TRUE(CSXFaultLog::ClearActiveFaultsInLog());
    ASSERT_TRUE(CSXFaultLog::GetFaultList(implement, "Implement", false));
    ASSERT_EQ(implement.size(), 1) << "the text's line end did not start a line of its own";
    EXPECT_TRUE(implement[0].contains("F#2"));
    QStringList vehicle;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(vehicle, "Vehicle", false));
    // The second line names both controllers, so it counts for the vehicle as well as for the
    // implement.
    ASSERT_EQ(vehicle.size(), 2);
    EXPECT_TRUE(vehicle[0].contains(QString::fromStdString(text)));
}

TEST_F(FaultLogTest, ATextOf3000CharactersIsCutTo2045BeforeTheLineEnd)
{
    const std::string text(3000, 'y');
    ASSERT_TRUE(CSXFaultLog::Log("%s", text.c_str()));
    const std::string all = File();
    // The cut counts the stamp: 19 characters of stamp and 2026 of the 3000 make 2045, then CR LF
    // brings the file to 2047 bytes.
    ASSERT_EQ(all.size(), 2045u + 2u);
    EXPECT_EQ(all.substr(2045), "\r\n");
    EXPECT_EQ(all.substr(19, 5), "yyyyy");
}

TEST_F(FaultLogTest, WithoutItsFolderLinesAreBufferedThenWrittenWithTheCountOfThoseLost)
{
    std::filesystem::remove_all(m_root.path("/var/log"));
    const std::string text(90, 'z');
    int taken = 0;
    // 120 lines of roughly 130 bytes are about 15 KB, well over the 8192 of the buffer, so some
    // can only be counted. Log still returns true for those.
    for (int i = 0; i < 120; ++i)
        taken += CSXFaultLog::Log("Vehicle SN1 F#%d, %s", i, text.c_str()) ? 1 : 0;
    EXPECT_EQ(taken, 120) << "buffered or counted lines are taken";
    EXPECT_FALSE(std::filesystem::exists(m_root.path(kFixedPath)));

    std::filesystem::create_directories(m_root.path("/var/log"));
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN1 F#999, back"));
    const std::vector<std::string> lines = Lines();
    // The least possible here: the start note, one buffered line, the end note, the count and the
    // new line.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "Log buffering started");
    // Each buffered line is 19 + 21 + 90 + 2 bytes or so: about 61 fit in 8192.
    std::size_t buffered = 0;
    std::size_t bytes = std::string("Log buffering started\r\n").size();
    // Stops at "Log buffering ended", which has no "F#"; the bound keeps the index valid if that
    // note were absent.
    while (buffered + 1 < lines.size() && lines[buffered + 1].find("F#") != std::string::npos) {
        bytes += lines[buffered + 1].size() + 2;
        ++buffered;
    }
    EXPECT_LT(bytes, 8192u);
    // The longest line here takes 130 bytes: 19 of stamp, 19 of "Vehicle SN1 F#119, ", 90 of text
    // and 2 of line end. With less than 134 left, no further line would have fitted.
    EXPECT_GT(bytes + 134, 8192u) << "the buffer was filled";
    ASSERT_EQ(lines[buffered + 1], "Log buffering ended");
    // Buffered and lost lines must add up to 120: with 61 buffered, the note reports 59.
    EXPECT_EQ(lines[buffered + 2], std::to_string(120 - buffered) + " messages could not be logged");
    EXPECT_NE(lines[buffered + 3].find("F#999, back"), std::string::npos);
    EXPECT_EQ(lines.size(), buffered + 4);

    // The next line is written on its own, no notes.
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN1 F#1000, on"));
    EXPECT_EQ(Lines().size(), buffered + 5);
}

TEST_F(FaultLogTest, AtItsSizeLimitTheFileRollsOverToItsOldName)
{
    CSXFaultLog::Close();
    CSXFaultLog::Init(kFixedPath, 1048576, 8192);
    // Exactly the limit, so reaching it is enough for the next line to move the file away. It
    // holds no CR LF, so Lines() would also fail if the text were still there.
    const std::string big(1048576, 'a');
    SetFile(big);
    ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN1 F#1, next"));
    EXPECT_EQ(std::filesystem::file_size(m_root.path("/var/log/FaultLog.old")), big.size());
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("F#1, next"), std::string::npos);
    EXPECT_EQ(CSXFaultLog::RollOverName("/var/log/FaultLog.txt"), "/var/log/FaultLog.old");
    // The dot in the folder name is not taken for an extension; a name without one just gets
    // ".old" added.
    EXPECT_EQ(CSXFaultLog::RollOverName("/var/log.d/FaultLog"), "/var/log.d/FaultLog.old");
}

TEST_F(FaultLogTest, TheMemoryListKeepsTheNewestLinesOnly)
{
    // Numbers run from 0 to n - 1, so the 40 oldest fall out and F#40 becomes the first. The comma
    // in the search text keeps F#40 from matching F#400.
    const int n = CSXFaultLog::kMaxMemoryLines + 40;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(CSXFaultLog::Log("Vehicle SN1 F#%d, x", i));
    QStringList active;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(active, "Vehicle", true));
    ASSERT_EQ(active.size(), CSXFaultLog::kMaxMemoryLines);
    EXPECT_TRUE(active.front().contains(QString("F#%1,").arg(n - CSXFaultLog::kMaxMemoryLines)));
    EXPECT_TRUE(active.back().contains(QString("F#%1,").arg(n - 1)));
    EXPECT_EQ(Lines().size(), static_cast<std::size_t>(n)) << "the file keeps every line";
}

TEST_F(FaultLogTest, AClosedLogRefusesEveryOperation)
{
    // TearDown closes the log once more, so a second Close has to be harmless.
    CSXFaultLog::Close();
    QStringList list;
    EXPECT_FALSE(CSXFaultLog::Log("Vehicle SN1 F#1, x"));
    EXPECT_FALSE(CSXFaultLog::ClearActiveFaultsInLog());
    EXPECT_FALSE(CSXFaultLog::GetFaultList(list, "Vehicle", true));
    EXPECT_FALSE(CSXFaultLog::ClearFaultHistory("Vehicle"));
    EXPECT_FALSE(std::filesystem::exists(m_root.path(kFixedPath)));
}

TEST_F(FaultLogTest, TheFormReadsWholeLinesWhileAManagerWrites)
{
    // The manager thread logs while the fault form's thread lists and
    // clears: every line either reader sees is whole, none is lost.
    const int n = 300;
    // Both counters cross threads, so they are atomic; the form thread only counts, and the test
    // judges the total after the join.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread form([&] {
        while (!done.load()) {
            QStringList active, history;
            CSXFaultLog::GetFaultList(active, "Vehicle", true);
            CSXFaultLog::GetFaultList(history, "Vehicle", false);
            for (const QStringList* list : {&active, &history})
                for (const QString& line : *list)
                    if (!line.endsWith("\r\n") || !line.contains("F#") || !line.contains(", end"))
                        ++torn;
            CSXFaultLog::ClearActiveFaultsInLog();
            // A form lists when it opens or is pressed, not back to back: a
            // writer waiting for the lock (it looks every 7 ms) gets it
            // between two rounds, where a reader that never paused could
            // keep it from the writer for good on a slow processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int refused = 0;
    for (int i = 0; i < n; ++i)
        if (!CSXFaultLog::Log("Vehicle SN1 F#%d, %s, end", i, std::string(200, 'q').c_str()))
            ++refused;
    // Must come before the join, as the form thread loops until it sees the flag.
    done = true;
    form.join();
    EXPECT_EQ(refused, 0) << "faults the manager logged were refused";
    EXPECT_EQ(torn.load(), 0);
    // Lines logged after the form's last clear are still active; this moves them above the marker
    // so that the history can be counted whole.
    ASSERT_TRUE(CSXFaultLog::ClearActiveFaultsInLog());
    QStringList history;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(history, "Vehicle", false));
    // 300 lines of at most 245 bytes are some 73 KB, far from the size limit, so no roll-over
    // takes lines out of the count.
    EXPECT_EQ(history.size(), n) << "every logged fault is in the history once";
}
