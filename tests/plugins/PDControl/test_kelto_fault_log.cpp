// The product-control fault log as the operator reaches it: the plugin's
// diagnostics action, then the diagnostics form's fault-log button. The
// list shows the file the plugin keeps on the card, newest first; Clear asks
// and empties the log through the plugin; damaged lines in the file are
// shown as text or left out with a program-log line.
#include "KeltoBoxAnswerer.h"
#include "KeltoDiagnosticsSession.h"

#include "plugins/PDControl/KeltoErrorHistory.h"
#include "utilities/FaultLogFile.h"

#include <QDateTime>
#include <QListWidget>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

QPushButton* Button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(name);
}

// Keeps the list's own order from the top row down, so comparing the result with expected lines
// also checks the sorting.
QStringList Lines(KeltoErrorHistory* history)
{
    QStringList lines;
    for (int i = 0; i < history->GetList()->count(); ++i)
        lines << history->GetList()->item(i)->text();
    return lines;
}

// The file's line for an entry stamped minutes before 2008-09-17 14:11:00.
std::string FileLine(int minutesBefore, const std::string& text)
{
    // Counts back in seconds from the fixed time: 99 minutes before gives 99 * 60 = 5940 seconds,
    // that is 12:32:00 on the same day. A larger argument means an older entry, so a file written
    // oldest first needs falling arguments.
    const QDateTime time = QDateTime(QDate(2008, 9, 17), QTime(14, 11, 0)).addSecs(-60 * minutesBefore);
    return time.toString("yyyy-MM-dd HH:mm:ss").toStdString() + " > " + text + "\r\n";
}

// Fixture for the log tests: it prepares one set with one channel and points at the log file of
// the plugin, so that a test can write the file first, then open the form through RunFaultLog or
// construct it directly.
class FaultLog : public KeltoDiagnosticsSession
{
protected:
    void SetUp() override
    {
        KeltoDiagnosticsSession::SetUp();
        path = Platform::Path(CKeltoPlugin::kFaultLogPath).toStdString();
        // WriteLog and the plugin both need the folder in place; create_directories accepts one
        // that already exists.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        AddSet(8);
        addMaterial("Corn", 0);
        addChannel(set, 0);
    }
    void WriteLog(const std::string& bytes) { TempRoot::WriteFile(path, bytes); }
    bool LogExists() const { return std::filesystem::exists(path); }
    // Opens the fault log from the diagnostics; inHistory gets it open and
    // closes it.
    void RunFaultLog(const std::function<void(KeltoErrorHistory*)>& inHistory)
    {
        // The checks run inside a callback, so a form that never opened would skip them without a
        // failure. The flag turns that into one at the end.
        bool seen = false;
        RunDiagnostics([&](KeltoDiagnosticsDialog* form) {
            // The handler is set up before the click below, because that click is what opens the
            // fault log. It runs inside the diagnostics callback, so the diagnostics form is still
            // open underneath.
            GuiHarness::WhenModal(
                [&](QWidget* widget) {
                    seen = true;
                    auto* history = qobject_cast<KeltoErrorHistory*>(widget);
                    ASSERT_NE(history, nullptr);
                    inHistory(history);
                    // A test may already have closed the form with OK itself; then there is
                    // nothing left to click.
                    if (history->isVisible())
                        GuiHarness::Click(Button(history, "doneButton"));
                },
                "KeltoErrorHistory");
            GuiHarness::Click(Button(form, "viewFaultLogButton"));
        });
        EXPECT_TRUE(seen);
    }

    // Names the same file as the plugin's own log path, so tests can plant content and look at
    // what is left on disk.
    std::string path;
};

TEST_F(FaultLog, ShowsTheNewestHundredNewestFirst)
{
    std::string bytes;
    // Written oldest first: i = 0 is 149 minutes back with code 200, i = 149 is 0 minutes back
    // with code 349.
    for (int i = 0; i < 150; ++i)
        bytes += FileLine(149 - i, "[" + std::to_string(200 + i) + "] Alarm " + std::to_string(i));
    WriteLog(bytes);
    Begin();
    RunFaultLog([&](KeltoErrorHistory* history) {
        EXPECT_EQ(history->objectName(), "KeltoErrorHistory");
        EXPECT_EQ(history->windowTitle(), "KeltoErrorHistory");
        EXPECT_EQ(history->size(), QSize(640, 480));
        EXPECT_EQ(history->GetList()->objectName(), "errorHistoryList");
        EXPECT_EQ(history->GetList()->geometry(), QRect(11, 40, 616, 360));
        EXPECT_EQ(Button(history, "doneButton")->geometry(), QRect(500, 420, 128, 48));
        EXPECT_EQ(Button(history, "doneButton")->text(), "OK");
        EXPECT_EQ(Button(history, "clearButton")->geometry(), QRect(10, 416, 140, 50));
        EXPECT_EQ(Button(history, "clearButton")->text(), "Clear");
        EXPECT_TRUE(Button(history, "clearButton")->isEnabled());
        const QStringList lines = Lines(history);
        // Of the 150 entries those with i from 50 to 149 remain. The last row is therefore i = 50:
        // code 250, 99 minutes before 14:11, which is 12:32.
        ASSERT_EQ(lines.size(), 100);
        EXPECT_EQ(lines.first(), "Wed Sep 17 14:11:00 2008 - [349] Alarm 149");
        EXPECT_EQ(lines.value(1), "Wed Sep 17 14:10:00 2008 - [348] Alarm 148");
        EXPECT_EQ(lines.last(), "Wed Sep 17 12:32:00 2008 - [250] Alarm 50");
    });
}

TEST_F(FaultLog, WithoutAFileClearIsOffAndOkCloses)
{
    // Removing a file that does not exist is no error here, so the test holds whether or not there
    // was one.
    std::filesystem::remove(path);
    Begin();
    RunFaultLog([&](KeltoErrorHistory* history) {
        EXPECT_EQ(history->GetList()->count(), 0);
        EXPECT_FALSE(Button(history, "clearButton")->isEnabled());
        GuiHarness::Click(Button(history, "doneButton"));
        EXPECT_FALSE(history->isVisible());
    });
    // Opening and closing the form must not create an empty log either.
    EXPECT_FALSE(LogExists());
}

TEST_F(FaultLog, ClearAsksFirstAndGoesThroughThePlugin)
{
    const std::string bytes = FileLine(2, "[201] Low voltage") + FileLine(1, "[202] Hopper 1 empty");
    WriteLog(bytes);
    Begin();
    RunFaultLog([&](KeltoErrorHistory* history) {
        ASSERT_EQ(history->GetList()->count(), 2);
        {
            // "No" changes nothing.
            CKeltoBoxAnswerer answers([](const QString&) { return QString("No"); });
            // The block ends the first answerer's life before the second is made, so just one
            // answers at a time and each counts its own boxes.
            GuiHarness::Click(Button(history, "clearButton"));
            ASSERT_EQ(answers.m_texts.size(), 1u);
            EXPECT_EQ(answers.m_texts[0], "Are you sure you want to clear the fault log?");
        }
        EXPECT_EQ(history->GetList()->count(), 2);
        EXPECT_TRUE(Button(history, "clearButton")->isEnabled());
        EXPECT_EQ(TempRoot::ReadFile(path), bytes);

        CKeltoBoxAnswerer answers([](const QString&) { return QString("Yes"); });
        GuiHarness::Click(Button(history, "clearButton"));
        // One box only: a clear that succeeds shows no message after the question.
        EXPECT_EQ(answers.m_texts.size(), 1u);
        EXPECT_EQ(history->GetList()->count(), 0);
        EXPECT_FALSE(Button(history, "clearButton")->isEnabled());
        EXPECT_FALSE(LogExists());
    });
    ASSERT_NE(plugin.GetFaultLog(), nullptr);
    EXPECT_TRUE(plugin.GetFaultLog()->GetEntries().isEmpty());
    // The plugin's next entry starts a new file of its own.
    plugin.AddFaultLogEntry(213, "Sensor on row 3 reports population high");
    // Read from disk through a separate object. A count of 1 shows that the two cleared entries
    // were not written back with the new one.
    EXPECT_EQ(CFaultLogFile(QString::fromStdString(path)).GetEntries().size(), 1);
}

TEST_F(FaultLog, FileDeletedBehindItsBackWarnsAndTheLinesStay)
{
    WriteLog(FileLine(1, "[201] Low voltage"));
    Begin();
    RunFaultLog([&](KeltoErrorHistory* history) {
        ASSERT_EQ(history->GetList()->count(), 1);
        // The file goes after the form has filled its list, so the form still shows an entry when
        // Clear is clicked.
        std::filesystem::remove(path);
        CKeltoBoxAnswerer answers([](const QString&) { return QString("Yes"); });
        GuiHarness::Click(Button(history, "clearButton"));
        // The question comes first, then the warning that the removal failed.
        ASSERT_EQ(answers.m_texts.size(), 2u);
        EXPECT_EQ(answers.m_texts[1],
                  "Error removing fault log. The log has not been removed or was not found.");
        EXPECT_EQ(Lines(history), QStringList{"Wed Sep 17 14:10:00 2008 - [201] Low voltage"});
        EXPECT_TRUE(Button(history, "clearButton")->isEnabled());
    });
}

// The plugin adds entries from its own thread while the form reads the
// log: each read sees a whole file.
TEST_F(FaultLog, EntriesAddedMeanwhileNeverLeaveAHalfList)
{
    WriteLog(FileLine(1, "[201] first"));
    // Atomic because this thread sets it while the writer thread reads it.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            plugin.AddFaultLogEntry(300 + i % 50, "Alarm " + QString::number(i));
    });
    for (int round = 0; round < 20; ++round) {
        // The list is read straight after construction, without showing the form, so each round
        // needs a new form to get a new read of the file.
        KeltoErrorHistory history(nullptr, nullptr, &plugin);
        const QStringList lines = Lines(&history);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LE(lines.size(), CFaultLogFile::kMaxEntries);
        // Either form is valid: the planted line can drop out once enough entries follow it. The
        // writer's codes run from 300 to 349, which the pattern's 3 and two digits cover.
        for (const QString& line : lines)
            EXPECT_TRUE(line.endsWith(" - [201] first") || line.contains(QRegularExpression(" - \\[3\\d\\d\\] Alarm \\d+$")))
                << line.toStdString();
    }
    stop = true;
    // The writer uses the flag by reference, and a std::thread destroyed while still joinable ends
    // the program, so it is joined before both go out of scope.
    writer.join();
}

// Damaged lines: each is shown as text or left out with a program-log line,
// and the good lines around it stay.
TEST_F(FaultLog, DamagedLinesAreShownAsTextOrLeftOutWithALogLine)
{
    struct SCase
    {
        const char* name;
        std::string bytes;         // between a good first and a good last line
        bool lastLineEnded;        // the last good line ends with CR LF
        QStringList middle;        // what the list shows between the two
        const char* logged;        // a program-log text, or null
    };
    const std::string good1 = FileLine(3, "[201] first");
    const std::string good2 = FileLine(0, "[202] last");
    // The over-long line holds a second time and marker near its end; its tail must not turn up as
    // an entry of its own. Bytes that are not UTF-8 appear one character per byte, so 0xff becomes
    // U+00FF.
    const SCase cases[] = {
        {"no marker", "2008-09-17 14:09:00 - no marker\r\n", true, {}, "line 2 is damaged"},
        {"marker without blanks", "2008-09-17 14:09:00>squeezed\r\n", true, {}, "line 2 is damaged"},
        {"over-long", FileLine(2, std::string(6000, 'x') + " 2008-09-17 14:09:30 > tail"), true, {},
         "line 2 is too long"},
        {"invalid UTF-8", FileLine(1, "bad \xff\xfe\xc3 bytes"), true,
         {QString("Wed Sep 17 14:10:00 2008 - bad ") + QChar(0xff) + QChar(0xfe) + QChar(0xc3) + " bytes"}, nullptr},
        {"no line end at the end", "", false, {}, nullptr},
        {"NUL bytes", std::string("\0\0\0 > \0\r\n", 9), true, {}, "line 2 is damaged"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string last = good2;
        // Cuts the CR LF, two bytes; the last entry must still be listed.
        if (!c.lastLineEnded)
            last.resize(last.size() - 2);
        WriteLog(good1 + c.bytes + last);
        // Taken before the form is made, as making it reads the file; only text logged from here
        // on counts for this case.
        const std::size_t logBefore = m_temp.logText().size();
        KeltoErrorHistory history(nullptr, nullptr, &plugin);
        QStringList expected;
        expected << "Wed Sep 17 14:11:00 2008 - [202] last";
        // Middle lines are given in file order and the list runs newest first, so they are added
        // backwards.
        for (auto it = c.middle.rbegin(); it != c.middle.rend(); ++it)
            expected << *it;
        expected << "Wed Sep 17 14:08:00 2008 - [201] first";
        EXPECT_EQ(Lines(&history), expected);
        const std::string logged = m_temp.logText().substr(logBefore);
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged.find("damaged"), std::string::npos) << logged;
    }
}

} // namespace
