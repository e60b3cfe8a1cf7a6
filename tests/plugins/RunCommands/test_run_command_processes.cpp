// The run commands (scripts/run, scripts/run-steering, scripts/run-levelling)
// as a user ends them: a stop request to the command itself or to its
// process group (SIGTERM, or SIGINT as a Ctrl-C gives it), or the display
// ended through its own pid file. Each command runs in a session of its
// own, with the programs of this build (nothing is built); after it has
// ended no process of that session may be left, and the display must have
// ended in order.
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class EStop { TermToCommand, IntToCommand, TermToGroup, IntToGroup, DisplayEnds };

struct SCommandCase {
    const char* name;
    std::vector<std::string> arguments; // after the script; the root is added
    EStop stop;
    // The command's status: 128 + the signal, or the display's 0.
    int status;
};

void PrintTo(const SCommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// The processes of the session (their ids and command lines), read from
// /proc; a zombie counts too, since its parent has not waited for it.
std::vector<std::string> SessionProcesses(pid_t session)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // pid (comm) state ppid pgrp session ...: the fields after the
        // command's closing parenthesis.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 1));
        char state = 0;
        long parent = 0, group = 0, sid = 0;
        if (!(fields >> state >> parent >> group >> sid) || sid != session)
            continue;
        found.push_back(name + " " + text.substr(0, close + 1) + " state " + state);
    }
    return found;
}

class RunCommandProcessTest : public ::testing::TestWithParam<SCommandCase>
{
protected:
    void TearDown() override
    {
        // Nothing of a failed case outlives it.
        if (m_session > 0) {
            kill(-m_session, SIGKILL);
            if (!m_ended)
                waitpid(m_session, nullptr, 0);
        }
    }

    // The command in a session of its own, its output in a file of the root.
    void Start(const std::string& script, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {"/bin/bash", std::string(PELVAN_SOURCE_DIR "/scripts/") + script};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.push_back(m_root.dir());
        const std::string output = m_root.dir() + "/command-output.txt";
        m_session = fork();
        ASSERT_GE(m_session, 0);
        if (m_session == 0) {
            setsid();
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            setenv("DISPLAY_PROGRAM", DISPLAY_PROGRAM, 1);
            setenv("DEMO_FIELD", DEMO_FIELD_PROGRAM, 1);
            setenv("STEERING_PEER", STEERING_PEER_PROGRAM, 1);
            setenv("LEVELLING_PEER", LEVELLING_PEER_PROGRAM, 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }

    std::string Log() const { return TempRoot::ReadFile(m_root.path("/var/log/ProgramLog.txt")); }
    std::string Output() const { return TempRoot::ReadFile(m_root.dir() + "/command-output.txt"); }

    // Polls until the condition holds (true) or the command has ended or
    // the scaled limit has passed (false).
    template <class Condition>
    bool WaitWhileRunning(Condition condition, int limitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(limitMs));
        while (!m_ended) {
            if (condition())
                return true;
            if (waitpid(m_session, &m_status, WNOHANG) == m_session) {
                m_ended = true;
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TempRoot m_root;
    pid_t m_session = -1;
    int m_status = 0;
    bool m_ended = false;
};

TEST_P(RunCommandProcessTest, LeavesNoProcessOfItsOwn)
{
    const SCommandCase& c = GetParam();
    Start(c.arguments.front(), std::vector<std::string>(c.arguments.begin() + 1, c.arguments.end()));
    ASSERT_GT(m_session, 0);
    // The display is up: its pid file and the home screen with its state.
    const std::string pidFile = m_root.path("/var/run/kill-me.pid");
    ASSERT_TRUE(WaitWhileRunning(
        [&] { return std::filesystem::exists(pidFile) && Log().find("StateChange: 0 -> 1") != std::string::npos; },
        120000))
        << Output() << Log();
    const std::vector<std::string> running = SessionProcesses(m_session);

    switch (c.stop) {
    case EStop::TermToCommand: kill(m_session, SIGTERM); break;
    case EStop::IntToCommand: kill(m_session, SIGINT); break;
    case EStop::TermToGroup: kill(-m_session, SIGTERM); break;
    case EStop::IntToGroup: kill(-m_session, SIGINT); break;
    case EStop::DisplayEnds: {
        const int display = std::atoi(TempRoot::ReadFile(pidFile).c_str());
        ASSERT_GT(display, 0);
        kill(display, SIGTERM);
        break;
    }
    }
    EXPECT_FALSE(WaitWhileRunning([] { return false; }, 30000));
    ASSERT_TRUE(m_ended) << "the command goes on\n" << Output();
    // It ends by itself, with its stop handled (not killed by the signal).
    EXPECT_TRUE(WIFEXITED(m_status)) << "ended by signal " << WTERMSIG(m_status) << "\n" << Output();
    if (WIFEXITED(m_status)) {
        EXPECT_EQ(WEXITSTATUS(m_status), c.status) << Output();
    }

    // Whatever the command started has gone with it (a process that is
    // still ending is given a moment).
    std::vector<std::string> left = SessionProcesses(m_session);
    for (int i = 0; i < 100 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = SessionProcesses(m_session);
    }
    std::string leftText;
    for (const std::string& p : left)
        leftText += p + "\n";
    EXPECT_TRUE(left.empty()) << "left running:\n" << leftText << "of:\n" << ::testing::PrintToString(running);
    const std::string log = Log();
    const std::size_t stop = log.find("Shutdown request detected");
    ASSERT_NE(stop, std::string::npos) << "the display did not get a stop request\n" << log;
    EXPECT_NE(log.find("***** Cropdeck Display exited *****", stop), std::string::npos) << log;
}

// Each command (its first word is the script) ended each way.
std::vector<SCommandCase> Cases()
{
    std::vector<SCommandCase> cases;
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } commands[] = {{"RunAlone", {"run", "--no-replay"}},
                    {"RunWithReplay", {"run"}},
                    {"RunSteering", {"run-steering"}},
                    {"RunLevelling", {"run-levelling"}}};
    const struct {
        const char* name;
        EStop stop;
        int status;
    } stops[] = {{"TermToCommand", EStop::TermToCommand, 128 + SIGTERM},
                 {"IntToCommand", EStop::IntToCommand, 128 + SIGINT},
                 {"TermToGroup", EStop::TermToGroup, 128 + SIGTERM},
                 {"IntToGroup", EStop::IntToGroup, 128 + SIGINT},
                 {"DisplayEnds", EStop::DisplayEnds, 0}};
    static std::vector<std::string> names;
    names.reserve(std::size(commands) * std::size(stops));
    for (const auto& command : commands) {
        for (const auto& stop : stops) {
            names.push_back(std::string(command.name) + "_" + stop.name);
            cases.push_back({names.back().c_str(), command.arguments, stop.stop, stop.status});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, RunCommandProcessTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SCommandCase>& info) { return std::string(info.param.name); });

} // namespace
