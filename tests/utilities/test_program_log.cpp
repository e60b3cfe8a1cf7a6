/*
 * Checks CProgramLog by logging through its static calls and reading back the files on disk:
 * threshold, prefixes, rollover to the .old file, buffering while the file cannot be written,
 * threads and time stamps. The log is one state shared by the whole process, so the fixture sets
 * the level before a test and closes the log after it. What happens to lines logged before the
 * first Init needs a process that has not opened the log yet, so one test starts this program
 * again as a child. The last tests change the zone offset and use a LoggedTempRoot in place of the
 * fixture.
 */
#include "utilities/ProgramLog.h"

#include "TempRoot.h"

#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>


namespace {

// Gives each test its own folder and file names under a TempRoot. SetUp only prepares the paths
// and the level; a test calls Init itself, because several of them must first put a file or a
// folder in the way.
class ProgramLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_root.path("/var/log");
        std::filesystem::create_directories(m_folder);
        m_path = m_folder + "/ProgramLog.txt";
        m_old = m_folder + "/ProgramLog.old";
        // The level is static and outlives a test, so it is set anew here. The tests count on 8
        // letting eLogDebug through and holding eLogTrace back.
        CProgramLog::SetLogLevel(8);
    }
    // Runs before the members are destroyed, so the log has let go of its file while m_root still
    // exists.
    void TearDown() override { CProgramLog::Close(); }

    void Init(int maxSize = 1048576, unsigned int buffer = 8192)
    {
        CProgramLog::Init(m_path.c_str(), maxSize, buffer);
    }

    std::string Log() const { return TempRoot::ReadFile(m_path); }

    // Splits at CR LF and drops the line ends. Text that ends with CR LF gives no extra empty
    // line, an empty line in the middle is kept, and a last piece without a line end still counts:
    // "a\r\n\r\nb" gives "a", "" and "b".
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    TempRoot m_root;
    std::string m_folder;
    std::string m_path;
    std::string m_old;
};

// Anchored at the start, so a stamp further along a line does not count. A match is 19 characters
// long: 7 for the day, month and year, a space, 8 for the time and 3 for the dash with its spaces.
const QRegularExpression kStamp("^\\d\\d(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\d\\d \\d\\d:\\d\\d:\\d\\d - ");

// (Lines before the first Init are kept for it: ProgramLogEarlyLines.)
TEST_F(ProgramLogTest, NothingIsWrittenAboveThresholdOrAfterClose)
{
    Init();
    // Log returns true for a line the threshold drops, and also after Close below: a line left out
    // on purpose is not reported to the caller as a failure.
    EXPECT_TRUE(CProgramLog::Log(eLogTrace, "above the threshold"));
    CProgramLog::Log(eLogDebug, "at the threshold");
    CProgramLog::Close();
    EXPECT_TRUE(CProgramLog::Log(eLogInfo, "after close"));

    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("at the threshold"), std::string::npos);
}

TEST_F(ProgramLogTest, LevelsGetTheirPrefixAndTimeStamp)
{
    Init();
    struct Case { int level; const char* prefix; bool stamped; };
    // Levels 0 to 3 carry a word in front of the message. Level 4 is the one case here with
    // neither word nor stamp; 5 and 8 have a stamp alone.
    const Case cases[] = {
        {0, "ASSERT FAILED: ", true}, {1, "FATAL ERROR: ", true}, {2, "ERROR: ", true},
        {3, "WARNING: ", true},       {4, "", false},             {5, "", true},
        {8, "", true},
    };
    for (const Case& c : cases)
        CProgramLog::Log(c.level, "message %d", c.level);

    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString line = QString::fromStdString(lines[i]);
        SCOPED_TRACE(lines[i]);
        const QRegularExpressionMatch stamp = kStamp.match(line);
        EXPECT_EQ(stamp.hasMatch(), cases[i].stamped);
        // With the stamp taken off, the rest must equal prefix plus message exactly, so an extra
        // blank or a doubled prefix fails too.
        const QString rest = stamp.hasMatch() ? line.mid(stamp.capturedLength()) : line;
        EXPECT_EQ(rest.toStdString(), std::string(cases[i].prefix) + "message " + std::to_string(cases[i].level));
    }
}

TEST_F(ProgramLogTest, EmptyPlainLineIsOnlyCrLf)
{
    Init();
    CProgramLog::Log(eLogPlain, "%s", "");
    EXPECT_EQ(Log(), "\r\n");
}

TEST_F(ProgramLogTest, LineBreaksBecomeBarsAndLongLinesAreCut)
{
    Init();
    // A message has to stay one line in the file, or a reader splitting at CR LF could not tell
    // where it ends; each line break therefore turns into a bar.
    CProgramLog::Log(eLogPlain, "one\ntwo\nthree");
    const std::string longText(5000, 'x');
    CProgramLog::Log(eLogPlain, "%s", longText.c_str());
    CProgramLog::Log(eLogInfo, "%s", longText.c_str());

    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "one|two|three");
    // The message is cut at 2046 characters, the finished line at 2045.
    EXPECT_EQ(lines[1], std::string(2045, 'x'));
    // The limit covers the stamp as well: 2045 less the 19 characters of the stamp leaves 2026 of
    // the 5000 x. The plain line above has no stamp and keeps all 2045.
    EXPECT_EQ(lines[2].size(), 2045u);
    EXPECT_TRUE(kStamp.match(QString::fromStdString(lines[2])).hasMatch());
}

TEST_F(ProgramLogTest, LogAndAssertNamesFileAndLineAndKeepsPercentSigns)
{
    Init();
    // The text is formatted once and its result then goes into the file and line message. Were
    // that result used as a format again, the percent sign in "100% sure" would be read as a
    // conversion.
    CProgramLog(144, "source/core/Thing.cpp").LogAndAssert("%s", "100% sure");
    // A path with backslashes is cut to its last part, while the path with forward slashes above
    // is kept whole.
    CProgramLog(7, "C:\\build\\src\\Other.cpp").LogAndAssert("x == %d", 3);

    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ASSERT FAILED: File source/core/Thing.cpp, line 144 - \"100% sure\""), std::string::npos);
    EXPECT_NE(lines[1].find("ASSERT FAILED: File Other.cpp, line 7 - \"x == 3\""), std::string::npos);
}

TEST_F(ProgramLogTest, FullFileRollsOverWithItsNote)
{
    // This text must be gone at the end: the old file is replaced by the rollover, not appended
    // to, or the comparison of older plus current with all would fail.
    TempRoot::WriteFile(m_old, "older generation");
    Init(1000);
    // The long line takes 982 bytes with its line end and each short one 9, so the second short
    // line brings the file to exactly 1000. All 61 lines make 1522 bytes, enough for one rollover
    // and too little for a second.
    std::string all = std::string(980, 'a') + "\r\n";
    CProgramLog::Log(eLogPlain, "%s", std::string(980, 'a').c_str());
    for (int i = 0; i < 60; ++i) {
        CProgramLog::Log(eLogPlain, "line %02d", i);
        all += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    }

    const std::string note = "Max log file size reached - starting new ProgramLog.txt";
    std::string older = TempRoot::ReadFile(m_old);
    ASSERT_GE(older.size(), note.size());
    ASSERT_EQ(older.substr(older.size() - note.size()), note) << "the note closes the full file, without a line end";
    // Takes the note off again, so that what is left can be joined to the current file and
    // compared with everything logged.
    older.resize(older.size() - note.size());
    EXPECT_GE(older.size(), 1000u) << "rolled over only once the maximum was reached";
    const std::string current = Log();
    EXPECT_FALSE(current.empty());
    EXPECT_LT(current.size(), 1000u);
    EXPECT_EQ(older + current, all) << "no line lost or repeated across the rollover";
}

// The size is compared with "greater than" at Init: 100 bytes under a maximum of 100 stay, 101 are
// moved away. After the move there is no file at m_path, since Init creates none before a line is
// written.
TEST_F(ProgramLogTest, InitRollsOverOnlyAFileLargerThanTheMaximum)
{
    TempRoot::WriteFile(m_path, std::string(100, 'b'));
    Init(100);
    EXPECT_FALSE(std::filesystem::exists(m_old));
    CProgramLog::Close();

    TempRoot::WriteFile(m_path, std::string(101, 'b'));
    Init(100);
    EXPECT_FALSE(std::filesystem::exists(m_path));
    EXPECT_EQ(TempRoot::ReadFile(m_old), std::string(101, 'b') + "Max log file size reached - starting new ProgramLog.txt");
}

// The only dot in this path is in the folder's name. Replacing whatever follows the last dot of
// the whole path would give /var/log.old; the search for an extension has to stop at the last
// slash. The 50 bytes exceed the maximum of 10, so Init rolls over at once.
TEST_F(ProgramLogTest, OlderGenerationOfADottedFolderKeepsTheFolder)
{
    const std::string folder = m_root.path("/var/log.d");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/ProgramLog";
    TempRoot::WriteFile(path, std::string(50, 'c'));
    CProgramLog::Init(path.c_str(), 10, 8192);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ProgramLog.old"));
}

TEST_F(ProgramLogTest, LinesWaitWhileTheFileCannotBeWrittenAndLostOnesAreCounted)
{
    // A folder where the file belongs cannot be opened for appending, even by root.
    std::filesystem::create_directories(m_path);
    // The buffer of 100 bytes is chosen for the lines below. The opening note takes 23 bytes with
    // its line end, "first" 7 and "second" 8, together 38; the 82 bytes of the z line would make
    // 120. "fourth" would still fit, but after an overflow nothing more is taken, so the gap stays
    // in one place.
    Init(0, 100);
    CProgramLog::Log(eLogPlain, "first");  // buffered behind "Log buffering started"
    CProgramLog::Log(eLogPlain, "second");
    CProgramLog::Log(eLogPlain, "%s", std::string(80, 'z').c_str()); // does not fit: lost
    CProgramLog::Log(eLogPlain, "fourth"); // the buffer has overflowed: lost
    // Clears the way for the file. The next Log call finds that it can open it and writes the kept
    // lines, the closing note and the count of lost ones before its own line.
    std::filesystem::remove(m_path);
    CProgramLog::Log(eLogPlain, "back");

    EXPECT_EQ(Log(), "Log buffering started\r\nfirst\r\nsecond\r\nLog buffering ended\r\n"
                     "2 messages could not be logged\r\nback\r\n");
}

// A missing folder is handled like a file that cannot be opened, and the log does not create the
// folder itself. Nothing overflowed, so no count of lost messages appears.
TEST_F(ProgramLogTest, MissingFolderBuffersUntilItExists)
{
    const std::string folder = m_root.path("/later");
    const std::string path = folder + "/log.txt";
    CProgramLog::Init(path.c_str(), 0, 8192);
    CProgramLog::Log(eLogPlain, "early");
    std::filesystem::create_directories(folder);
    CProgramLog::Log(eLogPlain, "late");
    EXPECT_EQ(TempRoot::ReadFile(path), "Log buffering started\r\nearly\r\nLog buffering ended\r\nlate\r\n");
}

TEST_F(ProgramLogTest, ManyThreadsWriteWholeLines)
{
    Init();
    const int threads = 8;
    const int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, because the loop variable changes and ends while the threads are
        // running.
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                CProgramLog::Log(eLogPlain, "thread %d line %d", t, i);
        });
    }
    for (std::thread& w : workers)
        w.join();

    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    // Holds the line number expected next from each thread. Lines of different threads may mix
    // freely, but within one thread they must run 0, 1, 2 and so on, which also shows up a lost or
    // repeated line.
    std::vector<int> next(threads, 0);
    for (const std::string& line : lines) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        EXPECT_EQ(i, next[t]++) << "lines of one thread stay in order";
    }
}

// The first Init of a process writes what was logged before it, with the
// time stamps the lines got when they were logged: at start-up the
// configuration loads (and may move a damaged group file aside) before the
// application opens the log. The bound keeps a runaway caller from holding
// memory; the lines past it are counted. The scenario runs in a child
// process of this test program, where nothing opened the log before.
TEST(ProgramLogEarlyLines, WrittenFirstWhenTheLogOpens)
{
    TempRoot root;
    const std::string path = root.path("/var/log/ProgramLog.txt");
    std::filesystem::create_directories(root.path("/var/log"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable does two jobs: it tells the child where to write and it switches the Child test
    // on.
    environment.insert(QStringLiteral("PELVAN_EARLY_LOG_CHILD"), QString::fromStdString(path));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // /proc/self/exe names the running program itself, so the child is the same test binary
    // whatever its path; the filter limits it to one test.
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=ProgramLogEarlyLines.Child")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    const std::string text = TempRoot::ReadFile(path);
    std::vector<std::string> lines;
    // Stricter than the fixture's Lines: a last piece without CR LF fails here.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // The child logs 103 lines that pass the threshold before Init: three single ones and 100 in
    // the loop. The first 64 are kept and 39 are only counted. Three more lines follow: the count,
    // "after init" and "last".
    ASSERT_EQ(lines.size(), 64u + 3u) << text;
    EXPECT_TRUE(kStamp.match(QString::fromStdString(lines[0])).hasMatch()) << lines[0];
    EXPECT_NE(lines[0].find("Removing invalid xml file: /opt/Map.xml"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("WARNING: Config file Map.xml|is damaged"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "") << "a plain line has no stamp";
    for (int i = 3; i < 64; ++i)
        EXPECT_NE(lines[static_cast<std::size_t>(i)].find("early " + std::to_string(i - 3)), std::string::npos);
    EXPECT_EQ(lines[64], "WARNING: 39 messages logged before the log was opened could not be kept");
    EXPECT_NE(lines[65].find("after init"), std::string::npos);
    EXPECT_NE(lines[66].find("last"), std::string::npos);
    EXPECT_EQ(text.find("above the threshold"), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
}

TEST(ProgramLogEarlyLines, Child)
{
    const QByteArray path = qgetenv("PELVAN_EARLY_LOG_CHILD");
    // In an ordinary run the variable is not set and the test leaves before it touches the log.
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the child of WrittenFirstWhenTheLogOpens";
    CProgramLog::SetLogLevel(8);
    CProgramLog::Log(eLogVerbose, "Removing invalid xml file: %s", "/opt/Map.xml");
    CProgramLog::Log(eLogWarning, "Config file Map.xml\nis damaged");
    CProgramLog::Log(eLogTrace, "above the threshold");
    CProgramLog::Log(eLogPlain, "%s", "");
    for (int i = 0; i < 100; ++i)
        CProgramLog::Log(eLogDetail, "early %d", i);
    CProgramLog::Init(path.constData(), 1048576, 8192);
    CProgramLog::Log(eLogInfo, "after init");
    CProgramLog::Close();
    // Only lines before the first Init are kept for later. This one comes after a Close and is
    // dropped, although another Init follows.
    CProgramLog::Log(eLogInfo, "after close");
    // Opening the same path again appends; the parent finds the lines of both sessions in one
    // file.
    CProgramLog::Init(path.constData(), 1048576, 8192);
    CProgramLog::Log(eLogInfo, "last");
    CProgramLog::Close();
}

TEST(ThreadUtilsTest, TryLockForFailsBelowOneStepAndWaitsOtherwise)
{
    QMutex lock;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        lock.lock();
        held = true;
        CThreadUtils::msleep(40);
        lock.unlock();
    });
    // Waits until the other thread really has the lock; otherwise the first try below could meet a
    // free mutex.
    while (!held)
        CThreadUtils::msleep(1);
    EXPECT_FALSE(CProgramLog::TryLockFor(&lock, 5)) << "fewer than one 7 ms step: no try";
    EXPECT_TRUE(CProgramLog::TryLockFor(&lock, 2000)) << "taken once the holder lets go";
    // The successful try left the lock with this thread, so it has to be released here before the
    // mutex is destroyed.
    lock.unlock();
    holder.join();
}

} // namespace

namespace {

// The stamp a line written now gets with the offset, as the log writes it.
std::string StampAt(std::time_t when)
{
    // Own month names, since those of strftime depend on the locale.
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    // The caller has already added the offset, so the time is split as UTC; localtime_r would
    // apply a zone a second time.
    gmtime_r(&when, &t);
    char text[32];
    // Day to minute, 13 characters, the same length the test cuts from the log line. Seconds are
    // left out, so a second passing between the calls seldom matters.
    std::snprintf(text, sizeof text, "%02d%s%02d %02d:%02d", t.tm_mday, kMonths[t.tm_mon], t.tm_year % 100,
                  t.tm_hour, t.tm_min);
    return text;
}

} // namespace

TEST(ProgramLogLocalTime, StampsFollowTheOffsetTheApplicationSets)
{
    LoggedTempRoot root;
    // The last offset, nine and a half hours west, shows that minutes are shifted too and not just
    // whole hours.
    for (int offset : {0, 2 * 3600, -(9 * 3600 + 30 * 60)}) {
        CProgramLog::SetLocalTimeOffset(offset);
        // Time is read before and after the call, because the minute may turn in between; either
        // stamp is accepted.
        const std::time_t before = std::time(nullptr);
        CProgramLog::Log(eLogWarning, "offset %d", offset);
        const std::time_t after = std::time(nullptr);
        const std::string text = root.logText();
        const std::string line = "offset " + std::to_string(offset);
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        // Goes back to the start of the line that holds the text; with no line break before it,
        // that is the start of the file.
        const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const std::string stamp = text.substr(start, 13);
        EXPECT_TRUE(stamp == StampAt(before + offset) || stamp == StampAt(after + offset))
            << stamp << " for offset " << offset;
    }
}

// The application changes the zone on its own thread while others log: no
// writer reads the zone from the environment (the thread checker's run
// would report the environment race otherwise).
TEST(ProgramLogLocalTime, ZoneChangesWhileOtherThreadsLog)
{
    LoggedTempRoot root;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            CProgramLog::Log(eLogInfo, "line %d", i);
        done = true;
    });
    for (int i = 0; !done; ++i) {
        // POSIX zone strings count westwards: "UTC-3" lies three hours east of UTC and "UTC5" five
        // hours west, matching the +3 and -5 hours set below.
        qputenv("TZ", i % 2 ? "UTC-3" : "UTC5");
        tzset();
        CProgramLog::SetLocalTimeOffset(i % 2 ? 3 * 3600 : -5 * 3600);
    }
    writer.join();
    EXPECT_NE(root.logText().find("line 199"), std::string::npos);
}

// As at the program's start: the process's first line comes from a worker
// thread (a port thread logs before the log is open) while the application
// thread sets the zone. The log has read the C library's zone state before
// any thread existed, so the thread checker's run finds no race in it. The
// flag is relaxed on purpose: it orders nothing for the checker.
TEST(ProgramLogLocalTime, FirstLineFromAWorkerWhileTheZoneIsSet)
{
    std::atomic<bool> logged{false};
    std::thread writer([&] {
        CProgramLog::Log(eLogWarning, "first line from a worker");
        logged.store(true, std::memory_order_relaxed);
    });
    while (!logged.load(std::memory_order_relaxed))
        std::this_thread::yield();
    qputenv("TZ", "UTC-2");
    tzset();
    CProgramLog::SetLocalTimeOffset(2 * 3600);
    writer.join();
    // Made only after the line was logged, so the text must come from the lines kept until the log
    // is opened.
    LoggedTempRoot root;
    EXPECT_NE(root.logText().find("first line from a worker"), std::string::npos) << root.logText();
}
