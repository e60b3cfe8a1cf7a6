// popnote's command line in-process: the walk over every line of the walk
// table (with the box built from it and one button pressed), the time-out
// values, the message reader's limit and its bad bytes, and the time-out as
// the running box keeps it.
#include "CommandLine.h"
#include "MessageDialog.h"
#include "PopnoteRun.h"
#include "PopnoteTestSupport.h"
#include "WalkCases.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace popnote_test;

namespace {

// argv for the walk: the program name, then the arguments, in an array of
// exactly argc entries (a read past its end is a read out of bounds).
class CArgv
{
public:
    // Starts m_words with one entry, the program name, so that the arguments begin at index 1 as
    // they do in main().
    explicit CArgv(const std::vector<std::string>& args) : m_words(1, "popnote")
    {
        // The words have to be complete before the first pointer is taken: growing the vector
        // moves the strings, and pointers from c_str() taken earlier would dangle.
        m_words.insert(m_words.end(), args.begin(), args.end());
        for (std::string& word : m_words)
            m_pointers.push_back(word.c_str());
    }
    int argc() const { return static_cast<int>(m_pointers.size()); }
    // Unlike main()'s argv there is no null pointer after the last entry, so code that looks for
    // argv[argc] reads out of bounds here.
    const char* const* argv() const { return m_pointers.data(); }

private:
    // Owns the characters that m_pointers refers to. A copied CArgv would still point into the
    // original's words, so the object is used in place.
    std::vector<std::string> m_words;
    std::vector<const char*> m_pointers;
};

// The argument words die when this returns, so the returned struct must not refer to them.
SPopnoteCommandLine Walk(const std::vector<std::string>& args)
{
    const CArgv argv(args);
    return ParseCommandLine(argv.argc(), argv.argv());
}

// A caption as the button shows it ("&&" draws one '&').
std::string Shown(const QPushButton* button)
{
    // text() returns a copy, so the replacement leaves the button itself alone. A button holding
    // "&&Yes" gives "&Yes".
    return button->text().replace(QLatin1String("&&"), QLatin1String("&")).toStdString();
}

// Asks isHidden() and not isVisible(), because the box has not been shown yet and isVisible()
// would be false for each button. The text of a hidden button is not compared.
void ExpectButton(const QPushButton* button, const std::string& caption)
{
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(!button->isHidden(), !caption.empty());
    if (!caption.empty()) {
        EXPECT_EQ(Shown(button), caption);
    }
}

// The default branch takes eCenter and would also take eUsage; the walk test returns before it
// gets here with a usage row.
QPushButton* ButtonFor(CMessageDialog& box, EPress press)
{
    switch (press) {
    case EPress::eLeft:
        return box.PushButton_Left;
    case EPress::eRight:
        return box.PushButton_Right;
    default:
        return box.PushButton_Center;
    }
}

class WalkTest : public ::testing::TestWithParam<SWalkCase>
{
};

TEST_P(WalkTest, GivesTheBoxAndTheExitCode)
{
    const SWalkCase& walkCase = GetParam();
    // Made first, because it sets PELVAN_ROOT and supplies the icon files that the box and
    // IconFilePath() need further down.
    CIconRoot root;
    const SPopnoteCommandLine line = Walk(ResolvedArguments(walkCase, root));
    // For a usage row this checks just that no box is asked for; the 255 of the row is a matter
    // for a run of the program.
    if (walkCase.press == EPress::eUsage) {
        EXPECT_FALSE(line.showDialog);
        return;
    }
    ASSERT_TRUE(line.showDialog);

    PrepareLook();
    CMessageDialog box(nullptr, nullptr, true);
    ApplyCommandLine(box, line, MessageText(line));
    EXPECT_EQ(box.TextLabel_Title->text().toStdString(), walkCase.box.title);
    EXPECT_EQ(box.TextLabel_Message->text().toStdString(), walkCase.box.text);
    const QImage icon = box.PixmapLabel_Icon->pixmap().toImage();
    const QImage expectedIcon = QImage(IconFilePath(walkCase.box.icon));
    // Two null images compare equal, so without this stop a missing icon file would let the
    // comparison below pass with no icon at all.
    ASSERT_FALSE(expectedIcon.isNull()) << "icon kind " << walkCase.box.icon;
    // QImage's comparison fails when the formats differ, even for the same picture, so both sides
    // are brought to one format.
    EXPECT_TRUE(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                expectedIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "not the icon of kind " << walkCase.box.icon;
    ExpectButton(box.PushButton_Left, walkCase.box.left);
    ExpectButton(box.PushButton_Center, walkCase.box.center);
    ExpectButton(box.PushButton_Right, walkCase.box.right);
    // No row that opens a box carries a usable time-out, so the box below waits for the press and
    // nothing else ends it.
    EXPECT_EQ(line.timeoutSeconds, kNoTimeout);

    QPushButton* button = ButtonFor(box, walkCase.press);
    // Queued before the blocking call: the click fires once the box's event loop turns. Queued
    // afterwards it would come too late.
    QTimer::singleShot(0, button, &QPushButton::click);
    // An exit status keeps the low eight bits, so a result of -1 would be seen as 255; the mask
    // gives the same view in-process.
    EXPECT_EQ(RunMessageDialog(box, line.timeoutSeconds) & 0xFF, walkCase.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Lines, WalkTest, ::testing::ValuesIn(WalkCases()), CaseName);

TEST(WalkLimitsTest, NeverReadsPastTheLastArgument)
{
    // Each value option as the very last entry of an exact-size array.
    for (const char* option : {"-buttons", "-title", "-timeout", "-icon", "-file"}) {
        SCOPED_TRACE(option);
        const CArgv argv({"m", option});
        const SPopnoteCommandLine line = ParseCommandLine(argv.argc(), argv.argv());
        // Checks the message and not showDialog, since a trailing "-timeout" refuses the line
        // while "m" has still been recorded.
        EXPECT_TRUE(line.hasMessage);
    }
    // With a count of zero the null array must not be touched, not even for the program name.
    EXPECT_FALSE(ParseCommandLine(0, nullptr).showDialog);
    const char* only[] = {"popnote"};
    EXPECT_FALSE(ParseCommandLine(1, only).showDialog);
}

TEST(WalkLimitsTest, TimeoutValueReachesTheCommandLine)
{
    EXPECT_EQ(Walk({"-timeout", "5", "m"}).timeoutSeconds, 5);
    // The later value replaces the earlier one, and 0 is a real value, distinct from having no
    // time-out.
    EXPECT_EQ(Walk({"-timeout", "5", "-timeout", "0", "m"}).timeoutSeconds, 0);
    EXPECT_EQ(Walk({"-timeout", "3000000", "m"}).timeoutSeconds, kMaxTimeoutSeconds);
    // A refused value refuses the whole line, whatever came before it.
    const SPopnoteCommandLine refused = Walk({"-timeout", "5", "-timeout", "x", "m"});
    EXPECT_TRUE(refused.timeoutRefused);
    EXPECT_FALSE(refused.showDialog);
}

struct STimeoutCase {
    const char* text;
    // When false, the seconds field is not used: the test expects the output to be untouched.
    bool accepted;
    int seconds;
};

TEST(TimeoutValueTest, ReadsWholeSecondsAndRefusesTheRest)
{
    // The rows turn to the cap where milliseconds stop fitting a 32-bit int: 2147483 s is
    // 2147483000 ms, below the limit of 2147483647, while 2147484 s is 2147484000 ms, above it.
    // Negative numbers of any length mean no time-out, yet "-0" is plain zero. Digits outside
    // ASCII are refused.
    const STimeoutCase cases[] = {
        {"0", true, 0},
        {"1", true, 1},
        {" 7 ", true, 7},
        {"+3", true, 3},
        {"-0", true, 0},
        {"-1", true, kNoTimeout},
        {"-25", true, kNoTimeout},
        {"-99999999999999999999", true, kNoTimeout},
        {"2147483", true, 2147483},
        {"2147484", true, kMaxTimeoutSeconds},
        {"2147483647", true, kMaxTimeoutSeconds},
        {"99999999999999999999999", true, kMaxTimeoutSeconds},
        {"", false, 0},
        {"  ", false, 0},
        {"soon", false, 0},
        {"1x", false, 0},
        {"1.5", false, 0},
        {"--1", false, 0},
        {"+", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
        {"\xef\xbc\x91", false, 0}, // a full-width digit one
    };
    for (const STimeoutCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // A marker that no row expects, to show that a refused value leaves the caller's variable
        // as it was.
        int seconds = 12345;
        EXPECT_EQ(ParseTimeoutValue(QString::fromUtf8(c.text), &seconds), c.accepted);
        EXPECT_EQ(seconds, c.accepted ? c.seconds : 12345);
    }
}

struct SReadCase {
    const char* name;
    QByteArray bytes;
    QString text;
    // True when bytes were left out, be it whole characters or the front part of one that the
    // limit splits.
    bool cut;
};

TEST(MessageReaderTest, KeepsAtMostOneMebibyteOfText)
{
    const qint64 limit = kMaxMessageFileBytes;
    const QByteArray full(limit, 'x');
    // The limit counts bytes, the result counts characters. With limit - 1 letters before the two
    // bytes of U+00E9, one of them fits, so the half character is dropped and cut is true; with
    // limit - 2 letters it fits whole. A 0xFF in the last place is no unfinished character: it
    // becomes U+FFFD, and cut is true because of the second one behind it. The NUL rows give a
    // length, as the literal would otherwise end at the NUL.
    const SReadCase cases[] = {
        {"plain", "Tank low", QStringLiteral("Tank low"), false},
        {"NUL inside", QByteArray("a\0b", 3), QString::fromUtf8("a\0b", 3), false},
        {"invalid UTF-8", "a\xff\xfe" "b", QString::fromUtf8("a\xff\xfe" "b"), false},
        {"exactly the limit", full, QString(limit, QLatin1Char('x')), false},
        {"two mebibytes", QByteArray(2 * limit, 'y'), QString(limit, QLatin1Char('y')), true},
        {"character cut by the limit", QByteArray(limit - 1, 'x') + "\xc3\xa9", QString(limit - 1, QLatin1Char('x')), true},
        {"character ending at the limit", QByteArray(limit - 2, 'x') + "\xc3\xa9",
         QString(limit - 2, QLatin1Char('x')) + QChar(0xE9), false},
        {"four-byte character cut", QByteArray(limit - 2, 'x') + "\xf0\x9f\x9a\x9c",
         QString(limit - 2, QLatin1Char('x')), true},
        {"bad bytes at the limit", QByteArray(limit - 1, 'x') + "\xff\xff", QString(limit - 1, QLatin1Char('x')) + QChar(0xFFFD),
         true},
    };
    for (const SReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // QBuffer needs a modifiable array and keeps a pointer to it, so the copy is declared
        // before the device and outlives it.
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        // Starts as the opposite of what is expected, so a reader that does not set the flag fails
        // the check.
        bool cut = !c.cut;
        const QString text = ReadMessage(device, &cut);
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(text.size(), c.text.size());
        // Compared as a bool so that a mismatch does not print a megabyte of text; the size check
        // above gives the readable hint.
        EXPECT_TRUE(text == c.text);
        EXPECT_LE(device.pos(), limit) << "read past the limit";
    }
}

TEST(MessageReaderTest, FilesAreReadAsTextAndBadOnesGiveNothing)
{
    CIconRoot root;
    // The carriage return goes away, so a file with CRLF line ends gives the same text as one with
    // LF.
    EXPECT_EQ(ReadMessageFile(QString::fromStdString(root.File("crlf.txt", "one\r\ntwo"))), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(ReadMessageFile(QString::fromStdString(root.path("/tmp/missing.txt"))).isEmpty());
    EXPECT_TRUE(ReadMessageFile(QString::fromStdString(root.dir())).isEmpty());
    EXPECT_TRUE(ReadMessageFile(QString()).isEmpty());
    // A device that never ends gives the limit and no more.
    EXPECT_EQ(ReadMessageFile(QStringLiteral("/dev/zero")).size(), kMaxMessageFileBytes);
}

TEST(MessageReaderTest, MessageTextComesFromTheLastSource)
{
    CIconRoot root;
    const std::string file = root.File("m.txt", "from the file");
    EXPECT_EQ(MessageText(Walk({"word", "-file", file})), QStringLiteral("from the file"));
    EXPECT_EQ(MessageText(Walk({"-file", file, "word"})), QStringLiteral("word"));
    // A file that cannot be read does not block the one named after it.
    EXPECT_EQ(MessageText(Walk({"-file", root.path("/none"), "-file", file})), QStringLiteral("from the file"));
}

// The time-out as the running box keeps it, in-process.
class RunTimeoutTest : public ::testing::Test
{
protected:
    void SetUp() override { PrepareLook(); }
    // Declared before the box, so the icons and PELVAN_ROOT are there when the box is built and
    // still there when it is destroyed.
    CIconRoot m_root;
    CMessageDialog m_box{nullptr, nullptr, true};
};

TEST_F(RunTimeoutTest, ZeroRejectsAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunMessageDialog(m_box, 0), kExitRejected);
    // Below one second, so a zero that was rounded up to the shortest real time-out would fail.
    EXPECT_LT(clock.elapsed(), 900);
}

TEST_F(RunTimeoutTest, OneSecondRejectsAfterASecond)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunMessageDialog(m_box, 1), kExitRejected);
    // Leaves a tenth of a second below the nominal time for timers that fire a little early.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(RunTimeoutTest, NoTimeoutAndTheLongestOneWaitForAButton)
{
    // A longest time-out that overflowed on its way to milliseconds would end the box almost at
    // once, long before the press at 1200 ms. The same box is run twice, so a result left over
    // from the first run must not end the second.
    for (int seconds : {kNoTimeout, kMaxTimeoutSeconds}) {
        SCOPED_TRACE(seconds);
        QElapsedTimer clock;
        clock.start();
        // Nothing but the press may end the box, and the press comes late.
        QTimer::singleShot(1200, m_box.PushButton_Center, &QPushButton::click);
        EXPECT_EQ(RunMessageDialog(m_box, seconds), CMessageDialog::kResultCenter);
        EXPECT_GE(clock.elapsed(), 1200);
    }
}

} // namespace
