// The built program as a script runs it, headless: the usage text (with no
// display at all), the time-outs on the offscreen platform, and message
// files that are too big or never end.
#include "PopnoteProcess.h"
#include "PopnoteTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace popnote_test;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Program(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {POPNOTE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

class ProgramUsageTest : public ::testing::TestWithParam<std::vector<std::string>>
{
};

// No display and a platform that would need one: the usage text must come
// before the toolkit starts.
TEST_P(ProgramUsageTest, PrintsTheUsageTextWithoutADisplay)
{
    CChild child;
    ASSERT_TRUE(child.Start(Program(GetParam()), {{"DISPLAY", std::nullopt},
                                                  {"WAYLAND_DISPLAY", std::nullopt},
                                                  {"QT_QPA_PLATFORM", std::string("xcb")}}));
    ASSERT_TRUE(child.Wait(std::chrono::seconds(30)));
    EXPECT_EQ(child.ExitCode(), 255) << child.Stderr();
    const std::vector<std::string> lines = Lines(child.Stdout());
    ASSERT_EQ(lines.size(), 11u) << child.Stdout();
    const QRegularExpression banner(QStringLiteral("^popnote - [^\t]*message box[^\t]*\tVersion 1\\.0\\.0\\.0$"));
    EXPECT_TRUE(banner.match(QString::fromStdString(lines[0])).hasMatch()) << lines[0];
    const std::vector<std::string> rest(lines.begin() + 1, lines.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "",
                        "Usage: popnote [-options] [message ...]",
                        "",
                        "options:",
                        "\t-buttons string\t\tcomma delimited list of buttons (up to 3)",
                        "\t-icon string\t\tone of: warning, critical, informative",
                        "\t-title string\t\ta string for the title(default='Message')",
                        "\t-timeout secs\t\texit with status -2 after 'secs' seconds",
                        "\t-file\t\ta file for the message",
                        "\t-qws\t\t\tstart a window server (default = client)",
                    }));
    EXPECT_EQ(child.Stdout().back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Lines, ProgramUsageTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-title", "Only a title"},
                                           std::vector<std::string>{"-qws", "-buttons", "A,B"},
                                           std::vector<std::string>{"-timeout", "later", "message"},
                                           std::vector<std::string>{"-timeout", "1.5", "message"},
                                           std::vector<std::string>{"message", "-timeout"}));

// The box on the offscreen platform, which no one can press.
class ProgramTimeoutTest : public ::testing::Test
{
protected:
    bool Start(const std::vector<std::string>& args)
    {
        return m_child.Start(Program(args), {{"QT_QPA_PLATFORM", std::string("offscreen")},
                                             {"PELVAN_ROOT", m_root.dir()}});
    }

    CIconRoot m_root;
    CChild m_child;
};

TEST_F(ProgramTimeoutTest, OneSecondEndsWith254AfterASecond)
{
    ASSERT_TRUE(Start({"-timeout", "1", "Waiting for the operator"}));
    ASSERT_TRUE(m_child.Wait(std::chrono::seconds(30)));
    EXPECT_EQ(m_child.ExitCode(), 254) << m_child.Stderr();
    EXPECT_GE(m_child.Seconds(), 0.9);
    EXPECT_LE(m_child.Seconds(), 3.0);
}

TEST_F(ProgramTimeoutTest, ZeroEndsWith254AtOnce)
{
    ASSERT_TRUE(Start({"-timeout", "0", "-buttons", "Yes,No", "Now"}));
    ASSERT_TRUE(m_child.Wait(std::chrono::seconds(30)));
    EXPECT_EQ(m_child.ExitCode(), 254) << m_child.Stderr();
    EXPECT_LT(m_child.Seconds(), 0.9);
}

// The box stays up; the test ends it itself after a while.
class ProgramNoTimeoutTest : public ProgramTimeoutTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ProgramNoTimeoutTest, WaitsForAButton)
{
    ASSERT_TRUE(Start({"-timeout", GetParam(), "Waiting"}));
    EXPECT_FALSE(m_child.Wait(std::chrono::milliseconds(1500))) << "ended with " << m_child.ExitCode() << "\n"
                                                                 << m_child.Stderr();
    m_child.Signal(SIGTERM);
    ASSERT_TRUE(m_child.Wait(std::chrono::seconds(10)));
}

// -1 never times out, nor does any other negative value; a value too big for
// the millisecond timer is clamped, not wrapped round to a time-out at once.
INSTANTIATE_TEST_SUITE_P(Values, ProgramNoTimeoutTest,
                         ::testing::Values("-1", "-30", "2147484", "4294968", "99999999999"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(ProgramTimeoutTest, HugeOrEndlessFilesReadOnlyTheFirstMebibyte)
{
    const std::string big = m_root.File("big.txt", std::string(2 * 1024 * 1024 + 17, 'z'));
    for (const std::string& file : {big, std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        CChild child;
        ASSERT_TRUE(child.Start(Program({"-timeout", "0", "-file", file}),
                                {{"QT_QPA_PLATFORM", std::string("offscreen")}, {"PELVAN_ROOT", m_root.dir()}}));
        // The bound only ends a reader that never stops: laying out a
        // mebibyte of text (of NULs, each looked up in the fallback fonts)
        // takes the program over a minute under the thread checker.
        ASSERT_TRUE(child.Wait(std::chrono::seconds(200))) << "the reader does not stop";
        EXPECT_EQ(child.ExitCode(), 254) << child.Stderr();
        EXPECT_NE(child.Stderr().find(file + ": only the first 1048576 bytes are shown"), std::string::npos)
            << child.Stderr();
    }
}

TEST_F(ProgramTimeoutTest, MissingFileStillShowsTheBox)
{
    ASSERT_TRUE(Start({"-file", m_root.path("/nothing/here.txt"), "-timeout", "0"}));
    ASSERT_TRUE(m_child.Wait(std::chrono::seconds(30)));
    EXPECT_EQ(m_child.ExitCode(), 254);
    EXPECT_TRUE(m_child.Stdout().empty()) << m_child.Stdout();
}

} // namespace
