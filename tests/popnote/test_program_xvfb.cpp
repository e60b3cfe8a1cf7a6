// The built program under a private Xvfb, driven as an operator would with
// xdotool: the window is found by its class, read back with xwd and compared
// with the box the test expects (built in-process: the two render alike), and
// then a button is clicked or a key pressed; the exit code tells what ended it.
#include "PopnoteProcess.h"
#include "PopnoteTestSupport.h"
#include "WalkCases.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

using namespace popnote_test;

namespace {

// The program's window and the expected one may differ in a few pixels at
// most (they come from the same code and fonts).
constexpr int kMaxDifferingPixels = 8;

enum class EPosition { eLeft, eCenter, eRight };

// A test calls StartBox, then FindWindow, and only then ExpectShows, Click or Keys, since those
// work on the window id and geometry that FindWindow stores. GoogleTest makes a new fixture object
// for each test, so no test sees another's display or box.
class XvfbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the bodies
        // can rely on a started server.
        const std::string missing = CXvfb::MissingTools();
        if (!missing.empty()) {
            GTEST_SKIP() << "the X tests need Xvfb, xdotool, xwd and xprop (Debian packages xvfb, xdotool, x11-apps, x11-utils); "
                            "not found: "
                         << missing;
        }
        ASSERT_TRUE(m_x.Start()) << "Xvfb did not start";
    }

    bool StartBox(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {POPNOTE_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        EnvChanges env = m_x.ClientEnvironment();
        env["PELVAN_ROOT"] = m_root.dir();
        // Assigning here destroys the child of an earlier call, so a test that starts several
        // boxes must see each one end first.
        m_box = std::make_unique<CChild>();
        return m_box->Start(argv, env);
    }

    // Waits for the box's window to be mapped; its id, or empty.
    std::string FindWindow()
    {
        // With --sync xdotool blocks until a visible window matches, so the 60 seconds are what
        // ends the search when no box appears.
        const SCommandResult found =
            m_x.Tool({"xdotool", "search", "--sync", "--onlyvisible", "--class", "popnote"}, std::chrono::seconds(60));
        if (!found.ended || found.exitCode != 0)
            return std::string();
        // The search prints one id per line and the first is taken; without a newline, find gives
        // npos and the whole output is kept.
        m_window = found.out.substr(0, found.out.find('\n'));
        const SCommandResult geometry = m_x.Tool({"xdotool", "getwindowgeometry", "--shell", m_window});
        if (!ParseGeometry(geometry.out, &m_geometry))
            return std::string();
        return m_window;
    }

    QImage Capture() const { return ImageFromXwd(m_x.Tool({"xwd", "-id", m_window, "-silent"}).out); }

    // Captures until the window shows the expected image (it is painted a
    // moment after it is mapped); the last capture.
    QImage CaptureMatching(const QImage& expected)
    {
        QImage shot;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        // Captures at least once. The Wait in the condition is also the 100 ms pause between
        // captures, and it stops the loop early when the box has ended. On a time-out the last,
        // differing picture is returned, so the caller has to compare again.
        do {
            shot = Capture();
            if (DifferingPixels(shot, expected) <= kMaxDifferingPixels)
                break;
        } while (Clock::now() < deadline && !m_box->Wait(std::chrono::milliseconds(100)));
        return shot;
    }

    void Click(EPosition position)
    {
        // The pointer moves in screen coordinates, so the window's origin is added. For a 320 by
        // 185 box at 0,0 the row is 158 and the columns are 50, 160 and 270; in a wider box the
        // left and right spots stay 50 pixels from their edges.
        const int y = m_geometry.y + m_geometry.height - 27;
        int x = m_geometry.x + m_geometry.width / 2;
        if (position == EPosition::eLeft)
            x = m_geometry.x + 50;
        else if (position == EPosition::eRight)
            x = m_geometry.x + m_geometry.width - 50;
        m_x.Tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
    }

    void Keys(const std::vector<std::string>& keys)
    {
        // Keys sent without a window id go to whatever has the focus, so the box must have it
        // before the first key.
        m_x.Tool({"xdotool", "windowfocus", "--sync", m_window});
        std::vector<std::string> command = {"xdotool", "key", "--delay", "20"};
        command.insert(command.end(), keys.begin(), keys.end());
        m_x.Tool(command);
    }

    // The exit code once the box has ended, or -1000 when it did not.
    int ExitCode()
    {
        // -1000 lies outside the 0 to 255 of a normal exit status, so a box that hangs cannot pass
        // for one that ended with an expected code.
        if (!m_box->Wait(std::chrono::seconds(30)))
            return -1000;
        return m_box->ExitCode();
    }

    void ExpectShows(const SExpectedBox& expected, int width = 320)
    {
        // These checks do not abort the test: after a wrong picture the caller still clicks, so
        // the exit code is reported as well.
        EXPECT_EQ(m_geometry.width, width);
        EXPECT_EQ(m_geometry.height, 185);
        const QImage wanted = RenderExpected(expected, width);
        const QImage shot = CaptureMatching(wanted);
        const int differing = DifferingPixels(shot, wanted);
        EXPECT_LE(differing, kMaxDifferingPixels) << "the window is not the expected box";
        if (differing > kMaxDifferingPixels) {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            // Names of parameterised tests contain a slash, which would be read as a directory:
            // "EachButtonEndsWithItsCode/TwoLeft" becomes "EachButtonEndsWithItsCode_TwoLeft". The
            // cast is needed because isalnum is undefined for negative char values.
            std::string file = name;
            for (char& c : file)
                c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            shot.save(QString::fromStdString(::testing::TempDir() + "popnote-" + file + "-window.png"));
            wanted.save(QString::fromStdString(::testing::TempDir() + "popnote-" + file + "-expected.png"));
        }
    }

    CIconRoot m_root;
    CXvfb m_x;
    // Members are destroyed in reverse order, so declaring the box after the root and the server
    // makes it go first, while both still exist.
    std::unique_ptr<CChild> m_box;
    std::string m_window;
    SWindowGeometry m_geometry;
};

// Every press other than left or right gives the center, eUsage too, so the caller must deal with
// usage cases beforehand.
EPosition PositionOf(EPress press)
{
    return press == EPress::eLeft ? EPosition::eLeft : press == EPress::eRight ? EPosition::eRight : EPosition::eCenter;
}

class WalkThroughTheProgramTest : public XvfbTest, public ::testing::WithParamInterface<SWalkCase>
{
};

TEST_P(WalkThroughTheProgramTest, ShowsTheBoxAndEndsWithTheButtonsCode)
{
    const SWalkCase& walkCase = GetParam();
    ASSERT_TRUE(StartBox(ResolvedArguments(walkCase, m_root)));
    // A usage case opens no window, so it has to leave before FindWindow, which would wait out its
    // whole minute.
    if (walkCase.press == EPress::eUsage) {
        EXPECT_EQ(ExitCode(), 255);
        EXPECT_EQ(m_box->Stdout().rfind("popnote - ", 0), 0u) << m_box->Stdout();
        return;
    }
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    ExpectShows(walkCase.box);
    Click(PositionOf(walkCase.press));
    EXPECT_EQ(ExitCode(), walkCase.exitCode) << m_box->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Lines, WalkThroughTheProgramTest, ::testing::ValuesIn(WalkCases()), CaseName);

struct SButtonCase {
    const char* name;
    std::vector<std::string> buttons; // the "-buttons" option and its value, or nothing
    SExpectedBox box;
    std::vector<EPosition> clicks; // in order; only the last meets a button
    int exitCode;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const SButtonCase& c, std::ostream* out)
{
    *out << c.name;
}

class ButtonsTest : public XvfbTest, public ::testing::WithParamInterface<SButtonCase>
{
};

TEST_P(ButtonsTest, EachButtonEndsWithItsCode)
{
    const SButtonCase& c = GetParam();
    std::vector<std::string> args = c.buttons;
    args.push_back("Choose");
    ASSERT_TRUE(StartBox(args));
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    ExpectShows(c.box);
    // Clicks on empty places must leave the box running. In "TwoLeft" the first click lands
    // between the two buttons and the second ends the box with 2.
    for (EPosition position : c.clicks)
        Click(position);
    EXPECT_EQ(ExitCode(), c.exitCode);
}

const EPosition L = EPosition::eLeft;
const EPosition C = EPosition::eCenter;
const EPosition R = EPosition::eRight;
// The last three texts are the left, center and right buttons, and an empty one means no button
// there. The number goes with the icon: 2 without an -icon option, 1 for critical.
const SExpectedBox kDefaultButton = {"Message", "Choose", 2, "", "Okay", ""};
const SExpectedBox kTwo = {"Message", "Choose", 2, "Seed", "", "Fertiliser"};
const SExpectedBox kThree = {"Message", "Choose", 2, "Seed", "Both", "Fertiliser"};
// Expected both for an empty list and for four names, one more than the program takes.
const SExpectedBox kForms = {"Message", "Choose", 2, "ACCEPT", "OK", "CANCEL"};

// The code follows the position, not the count: left 2, center 1, right 0. Two buttons therefore
// give 2 and 0, and never 1.
INSTANTIATE_TEST_SUITE_P(
    Counts, ButtonsTest,
    ::testing::Values(SButtonCase{"OneByDefault", {}, kDefaultButton, {L, R, C}, 1},
                      SButtonCase{"TwoLeft", {"-buttons", "Seed,Fertiliser"}, kTwo, {C, L}, 2},
                      SButtonCase{"TwoRight", {"-buttons", "Seed,Fertiliser"}, kTwo, {C, R}, 0},
                      SButtonCase{"ThreeLeft", {"-buttons", "Seed,Both,Fertiliser"}, kThree, {L}, 2},
                      SButtonCase{"ThreeCenter", {"-buttons", "Seed,Both,Fertiliser"}, kThree, {C}, 1},
                      SButtonCase{"ThreeRight", {"-buttons", "Seed,Both,Fertiliser"}, kThree, {R}, 0},
                      SButtonCase{"NoneLeft", {"-buttons", ""}, kForms, {L}, 2},
                      SButtonCase{"NoneCenter", {"-buttons", ""}, kForms, {C}, 1},
                      SButtonCase{"NoneRight", {"-buttons", ""}, kForms, {R}, 0},
                      SButtonCase{"FourLeft", {"-buttons", "A,B,C,D"}, kForms, {L}, 2},
                      SButtonCase{"FourCenter", {"-buttons", "A,B,C,D"}, kForms, {C}, 1},
                      SButtonCase{"FourRight", {"-buttons", "A,B,C,D"}, kForms, {R}, 0}),
    [](const ::testing::TestParamInfo<SButtonCase>& info) { return std::string(info.param.name); });

TEST_F(XvfbTest, EscapeRejects)
{
    ASSERT_TRUE(StartBox({"-buttons", "Yes,No", "Stop the pump?"}));
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    Keys({"Escape"});
    // An exit status keeps the low eight bits, so the program's -2 arrives as 254, the same code
    // as a time-out.
    EXPECT_EQ(ExitCode(), 254);
}

TEST_F(XvfbTest, EnterAndSpacePressNoButton)
{
    ASSERT_TRUE(StartBox({"-buttons", "Yes,Maybe,No", "Stop the pump?"}));
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    // Any of these pressing a button would end the box with 2, 1 or 0.
    Keys({"Return", "KP_Enter", "space", "Tab", "space", "Return", "Escape"});
    // The closing Escape is what ends the box; 254 shows that it was still open after all the keys
    // before it.
    EXPECT_EQ(ExitCode(), 254);
}

TEST_F(XvfbTest, NoTimeoutWaitsForTheButton)
{
    ASSERT_TRUE(StartBox({"-timeout", "-1", "Waiting"}));
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    EXPECT_FALSE(m_box->Wait(std::chrono::milliseconds(1500))) << "ended by itself";
    Click(EPosition::eCenter);
    EXPECT_EQ(ExitCode(), 1);
}

TEST_F(XvfbTest, TimeoutRejectsTheShownBox)
{
    // The time-out must be long enough for FindWindow to find and measure the box before it closes
    // itself.
    ASSERT_TRUE(StartBox({"-timeout", "2", "Waiting"}));
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    EXPECT_EQ(ExitCode(), 254);
    EXPECT_GE(m_box->Seconds(), 1.9);
}

TEST_F(XvfbTest, LongMessageKeepsTheHeightAndTheWidthLimit)
{
    std::string text;
    // Stops after section 26: nine sentences of 27 characters and seventeen of 28 make 719.
    for (int i = 1; text.size() < 700; ++i)
        text += "Section " + std::to_string(i) + " is switched off. ";
    // A word without spaces offers no break between words, so it tests the width limit harder than
    // the sentences do.
    const std::string word(120, 'w');
    for (const std::string& message : {text, word + " " + text}) {
        SCOPED_TRACE(message.substr(0, 20));
        ASSERT_TRUE(StartBox({"-title", "Sections", message}));
        ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
        EXPECT_EQ(m_geometry.height, 185);
        EXPECT_GE(m_geometry.width, 320);
        EXPECT_LE(m_geometry.width, 640);
        // The exact width is not predicted: it is checked against the limits above, then the
        // expected box is drawn at the measured width.
        ExpectShows({"Sections", message, 2, "", "Okay", ""}, m_geometry.width);
        Click(EPosition::eCenter);
        // Waiting for the end here also keeps the next round's search from finding this round's
        // window.
        EXPECT_EQ(ExitCode(), 1);
    }
}

TEST_F(XvfbTest, WindowHasNoSystemTitleBarAndItsOwnFrame)
{
    ASSERT_TRUE(StartBox({"-icon", "critical", "Pump failure"}));
    ASSERT_FALSE(FindWindow().empty()) << m_box->Stderr();
    ExpectShows({"Message", "Pump failure", 1, "", "Okay", ""});
    // Motif hints: flags with decorations (2), decorations none (0).
    const SCommandResult hints = m_x.Tool({"xprop", "-id", m_window, "_MOTIF_WM_HINTS"});
    EXPECT_NE(hints.out.find("= 0x2, 0x1, 0x0,"), std::string::npos) << hints.out;
    EXPECT_EQ(m_x.Tool({"xdotool", "getwindowname", m_window}).out, "Message\n");
    // ExpectShows has already waited for the painting, so one capture is enough.
    const QImage shot = Capture();
    ASSERT_EQ(shot.size(), QSize(320, 185));
    // These samples must match exactly, without the tolerance of ExpectShows. Blue at x = 3 and
    // grey at 4,4 put the inner edge of the left frame at four pixels.
    EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 128));
    EXPECT_EQ(shot.pixel(3, 100), qRgb(0, 0, 128));
    EXPECT_EQ(shot.pixel(319, 184), qRgb(0, 0, 128));
    EXPECT_EQ(shot.pixel(10, 10), qRgb(0, 0, 153));
    EXPECT_EQ(shot.pixel(4, 4), qRgb(204, 204, 204));
    EXPECT_EQ(shot.pixel(100, 37), qRgb(204, 204, 204));
    Click(EPosition::eCenter);
    EXPECT_EQ(ExitCode(), 1);
}

} // namespace
