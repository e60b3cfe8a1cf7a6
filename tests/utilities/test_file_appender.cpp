/*
 * Exercises a file writer that queues appends and writes them behind the caller's back, using real
 * files below a temporary root. A test opens a file for an id, appends by that id, then waits with
 * Flush or by destroying the appender before it reads the disk, since an accepted append need not
 * be written yet. Two tests put a gate in place of the write step, so the queue can be looked at
 * while a write is held. Failures are read per file from HasFailed and from the log text the
 * fixture captures.
 */
#include "utilities/FileAppender.h"

#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <QFile>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// A card that holds every write until the test lets it go.
class Gate
{
public:
    // The returned function captures this, so the Gate has to outlive the appender that uses it.
    // Both tests declare the Gate first, which makes it the last to be destroyed.
    CFileAppender::WriteFunction Function()
    {
        return [this](QFile& file, const char* data, qint64 length) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The count is not lowered when a write ends, so it tells that a write has begun at
            // some time, not that one is held now.
            ++m_waiting;
            ++m_writes;
            // One condition variable serves both directions, the test waiting for a writer and the
            // writer waiting for the test, hence notify_all with a predicate on each wait.
            m_changed.notify_all();
            // The wait gives up the mutex while it blocks, which lets Open and WaitForWriter take
            // it. Once m_open is true, later writes pass straight through.
            m_changed.wait(lock, [this] { return m_open; });
            // QFile buffers, so a full write count alone does not show that the bytes reached the
            // file; the flush result is needed too.
            return file.write(data, length) == length && file.flush();
        };
    }
    bool WaitForWriter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // On a timeout wait_for returns the predicate's value, so the caller gets false if no
        // write has started.
        return m_changed.wait_for(lock, std::chrono::milliseconds(ScaledTimeoutMs(5000)),
                                  [this] { return m_waiting > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    int Writes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    int m_writes = 0;
    bool m_open = false;
};

class FileAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::create_directories(root.path("/mnt/cardext/Logs")); }
    QString Path(const char* name) const
    {
        return QString::fromStdString(root.path(std::string("/mnt/cardext/Logs/") + name));
    }
    static std::string Read(const QString& path) { return TempRoot::ReadFile(path.toStdString()); }

    LoggedTempRoot root;
};

TEST_F(FileAppenderTest, AppendsToTwoFilesKeepTheirOrder)
{
    CFileAppender appender("Test appender");
    const int a = appender.Open(Path("a.txt"), CFileAppender::EOpen::eTruncate);
    const int b = appender.Open(Path("b.txt"), CFileAppender::EOpen::eTruncate);
    std::string expectA, expectB;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        // Multiples of 3 go to b and the rest to a: 67 lines against 133, interleaved in the
        // queue, so a mix-up between files or a change of order shows in the comparison.
        EXPECT_TRUE(appender.Append(i % 3 ? a : b, line.data(), static_cast<qint64>(line.size())));
        (i % 3 ? expectA : expectB) += line;
    }
    // The files can be compared only once the queue has drained, so a timeout ends the test here.
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    EXPECT_EQ(Read(Path("a.txt")), expectA);
    EXPECT_EQ(Read(Path("b.txt")), expectB);
    EXPECT_TRUE(appender.IsIdle(a));
    EXPECT_FALSE(appender.HasFailed(a));
    EXPECT_FALSE(appender.HasFailed(b));
}

TEST_F(FileAppenderTest, EachOpenModeTreatsAnExistingFileAsItSays)
{
    struct SCase
    {
        CFileAppender::EOpen mode;
        const char* file;
        const char* old;
    };
    const SCase cases[] = {
        {CFileAppender::EOpen::eTruncate, "new", "none"},
        {CFileAppender::EOpen::eAppend, "before|new", "none"},
        {CFileAppender::EOpen::eKeepOld, "new", "before|"},
    };
    for (const SCase& c : cases) {
        const QString path = Path("mode.txt");
        QFile::remove(path + ".old");
        // The marker "none" shows whether the mode touched the .old file: truncate and append must
        // leave it, while eKeepOld must replace it with the previous content.
        TempRoot::WriteFile((path + ".old").toStdString(), "none");
        TempRoot::WriteFile(path.toStdString(), "before|");
        {
            // The inner scope is the wait here: the destructor has to finish the queued write
            // before the files are read below.
            CFileAppender appender("Test appender");
            const int id = appender.Open(path, c.mode);
            appender.Append(id, QByteArray("new"));
        }
        EXPECT_EQ(Read(path), c.file) << static_cast<int>(c.mode);
        EXPECT_EQ(Read(path + ".old"), c.old) << static_cast<int>(c.mode);
    }
}

TEST_F(FileAppenderTest, AFullFileMovesToOldBeforeTheAppendThatWouldPassItsLimit)
{
    CFileAppender appender("Test appender");
    // With a limit of 10, the first two appends fill the file exactly and stay together. "abc"
    // would make 13, so the file moves to .old; the 13-byte append then moves "abc" there, and "q"
    // moves the long one. Each move replaces the .old before it, so just the last two files
    // remain.
    const int id = appender.Open(Path("r.txt"), CFileAppender::EOpen::eTruncate, 10);
    appender.Append(id, QByteArray("12345"));
    appender.Append(id, QByteArray("67890"));
    appender.Append(id, QByteArray("abc"));
    appender.Append(id, QByteArray("defghijklmnop")); // longer than the limit: written alone
    appender.Append(id, QByteArray("q"));
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    EXPECT_EQ(Read(Path("r.txt.old")), "defghijklmnop");
    EXPECT_EQ(Read(Path("r.txt")), "q");
    EXPECT_FALSE(appender.HasFailed(id));
}

TEST_F(FileAppenderTest, AppendsReturnWhileTheCardIsBusyAndNothingIsLostOnDestruction)
{
    // Declared outside the inner scope because the writer still calls into it while the appender
    // is being destroyed, and its count is read afterwards.
    Gate gate;
    std::string expect;
    {
        CFileAppender appender("Test appender");
        appender.SetWriteFunction(gate.Function());
        const int id = appender.Open(Path("slow.txt"), CFileAppender::EOpen::eTruncate);
        for (int i = 0; i < 50; ++i) {
            const std::string line = std::to_string(i) + ",";
            EXPECT_TRUE(appender.Append(id, line.data(), static_cast<qint64>(line.size())));
            expect += line;
        }
        // Closing with appends still queued must not discard them, and the id can still be asked
        // about afterwards.
        appender.Close(id);
        ASSERT_TRUE(gate.WaitForWriter());
        // The writer is held inside its first write; every call above came back.
        EXPECT_FALSE(appender.IsIdle(id));
        // A timeout of 0 asks without waiting; the held write makes the answer false.
        EXPECT_FALSE(appender.Flush(0));
        // The gate must open before the scope ends, as the destructor has to write out the queue
        // and the writer would otherwise stay blocked.
        gate.Open();
    }
    EXPECT_EQ(Read(Path("slow.txt")), expect);
    // What waited while the card was busy went out in one write.
    EXPECT_LE(gate.Writes(), 2);
}

TEST_F(FileAppenderTest, AFullQueueDropsTheAppendLogsItAndMarksOnlyThatFileFailed)
{
    Gate gate;
    // The 100 bytes are shared by both files: 60 + 30 leaves 10. An append of 11 is refused whole,
    // one of 20 too, and one of 10 fits exactly. Bytes held inside the gated write still count as
    // waiting.
    CFileAppender appender("Test appender", 100);
    appender.SetWriteFunction(gate.Function());
    const int full = appender.Open(Path("full.txt"), CFileAppender::EOpen::eTruncate);
    const int other = appender.Open(Path("other.txt"), CFileAppender::EOpen::eTruncate);
    EXPECT_TRUE(appender.Append(full, QByteArray(60, 'a')));
    EXPECT_TRUE(appender.Append(other, QByteArray(30, 'b')));
    EXPECT_FALSE(appender.Append(full, QByteArray(11, 'c')));
    EXPECT_FALSE(appender.Append(full, QByteArray(20, 'd')));
    EXPECT_TRUE(appender.Append(full, QByteArray(10, 'e')));
    // The mark stays although the append just before was accepted: the file has a gap from the
    // dropped ones.
    EXPECT_TRUE(appender.HasFailed(full));
    EXPECT_FALSE(appender.HasFailed(other));
    gate.Open();
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    EXPECT_EQ(Read(Path("full.txt")), std::string(60, 'a') + std::string(10, 'e'));
    EXPECT_EQ(Read(Path("other.txt")), std::string(30, 'b'));
    // Space frees as the writer catches up.
    EXPECT_TRUE(appender.Append(full, QByteArray(100, 'f')));
    // The 100-byte append before this needs the whole queue, so it is accepted only if the first
    // Flush gave all the space back.
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    const std::string log = root.logText();
    // The figures belong to the first refused append, the 11 bytes; the 20 that follow add no
    // line.
    const std::string line = "Test appender: the write queue is full (90 bytes waiting), 11 bytes dropped";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // One line for the run of drops, not one a drop.
    EXPECT_EQ(log.find("bytes dropped", log.find(line) + line.size()), std::string::npos) << log;
}

TEST_F(FileAppenderTest, AFailedOpenOrWriteMarksTheFileFailed)
{
    CFileAppender appender("Test appender");
    // Open still gives an id that takes appends, so a caller learns of the failure from HasFailed.
    const int missing = appender.Open(Path("no/such/folder/x.txt"), CFileAppender::EOpen::eTruncate);
    appender.Append(missing, QByteArray("lost"));
    const int fine = appender.Open(Path("fine.txt"), CFileAppender::EOpen::eTruncate);
    appender.Append(fine, QByteArray("kept"));
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    EXPECT_TRUE(appender.HasFailed(missing));
    EXPECT_FALSE(appender.HasFailed(fine));

    // Swapped in after the Flush, so "kept" has gone out through the normal write and only the
    // next append meets the failing one.
    appender.SetWriteFunction([](QFile&, const char*, qint64) { return false; });
    appender.Append(fine, QByteArray("card pulled"));
    // Flush reports that the queue has drained, not that the bytes arrived: it returns true even
    // though this write failed.
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    EXPECT_TRUE(appender.HasFailed(fine));
    EXPECT_NE(root.logText().find("Test appender: a write to"), std::string::npos);
    // A new open of the same file starts with a clean record.
    appender.SetWriteFunction(nullptr);
    // The failure belongs to the id, not the path. The failed write left no bytes behind, so
    // appending continues right after "kept".
    const int again = appender.Open(Path("fine.txt"), CFileAppender::EOpen::eAppend);
    appender.Append(again, QByteArray("+more"));
    appender.Close(again);
    ASSERT_TRUE(appender.Flush(ScaledTimeoutMs(5000)));
    EXPECT_FALSE(appender.HasFailed(again));
    EXPECT_TRUE(appender.IsIdle(again));
    EXPECT_EQ(Read(Path("fine.txt")), "kept+more");
}

} // namespace
