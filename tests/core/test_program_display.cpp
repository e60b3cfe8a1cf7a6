// The display program as a user starts and stops it: a fresh root, the
// program under the offscreen platform, a signal to stop it.
#include "core/DisplayMain.h"
#include "core/ConfigGroups/ConfigGroups.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "platform/kestro_util.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct SProgramRun {
    int exitCode = -1;
    bool exited = false;
    std::string log;
};

// Starts the display on the root, waits until its signal thread has written
// the pid file, sends the signal and waits for the end (at most 60 s each).
SProgramRun RunAndSignal(const TempRoot& root, int signal)
{
    SProgramRun run;
    const std::string rootVar = "PELVAN_ROOT=" + root.dir();
    std::vector<std::string> env = {rootVar, "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=/tmp/runtime-root"};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("PELVAN_ROOT=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = DISPLAY_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return run;

    const std::string pidFile = root.path("/var/run/kill-me.pid");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        // The program runs once the home screen is up and the state is set.
        if (std::filesystem::exists(pidFile) &&
            TempRoot::ReadFile(root.path("/var/log/ProgramLog.txt")).find("StateChange: 0 -> 1") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, signal);
        while (std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60)) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return run;
    }
    run.exited = WIFEXITED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.log = TempRoot::ReadFile(root.path("/var/log/ProgramLog.txt"));
    return run;
}

void ExpectInOrder(const std::string& text, std::initializer_list<const char*> parts)
{
    std::size_t at = 0;
    for (const char* part : parts) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << text;
        at = found;
    }
}

// The log's lines that report a failure: errors, failed checks, and the
// vehicle database's copy problems.
std::string FailureLines(const std::string& log)
{
    std::string found;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.find("ERROR") != std::string::npos || line.find("ASSERT") != std::string::npos ||
            line.find("problems copying") != std::string::npos)
            found += line + "\n";
        at = end + 1;
    }
    return found;
}

class ProgramTest : public ::testing::TestWithParam<int>
{
};

TEST_P(ProgramTest, StartsOnAnEmptyRootAndStopsInOrder)
{
    TempRoot root;
    const SProgramRun run = RunAndSignal(root, GetParam());
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_EQ(run.exitCode, 0);
    ExpectInOrder(run.log, {"***** Cropdeck Display started *****", "Signal Thread", "SideBar: Home", "StateChange: 0 -> 1", "Shutdown request detected",
                            "StateChange: 1 -> 6", "***** Cropdeck Display exited *****"});
    // Each of these logs from its own thread, so only its presence is certain.
    EXPECT_NE(run.log.find("Device Thread"), std::string::npos);
    EXPECT_NE(run.log.find("CGuidanceThread thread"), std::string::npos);
    EXPECT_NE(run.log.find("CControllerManager thread"), std::string::npos);
    for (const SConfigGroup& group : kConfigGroups)
        EXPECT_TRUE(std::filesystem::exists(root.path(group.file))) << group.file;
    const std::string pid = TempRoot::ReadFile(root.path("/var/run/kill-me.pid"));
    EXPECT_FALSE(pid.empty());
}

// A fresh root whose two serial ports have their lines (silent ones, as
// the run commands give a port no peer stands at): no CAN bus is there and
// the installation has no vehicle profiles, and neither is a fault.
TEST(ProgramSoundRootTest, StartsAndStopsWithoutReportingAFailure)
{
    TempRoot root;
    std::filesystem::create_directories(root.path("/dev"));
    PtyPeer p4, p5;
    ASSERT_TRUE(p4.Open());
    ASSERT_TRUE(p5.Open());
    std::filesystem::create_symlink(p4.SlavePath(), root.path("/dev/ttyS1"));
    std::filesystem::create_symlink(p5.SlavePath(), root.path("/dev/ttyS0"));
    const SProgramRun run = RunAndSignal(root, SIGTERM);
    ASSERT_TRUE(run.exited) << run.log;
    EXPECT_EQ(run.exitCode, 0);
    ExpectInOrder(run.log, {"StateChange: 0 -> 1", "***** Cropdeck Display exited *****"});
    EXPECT_EQ("", FailureLines(run.log)) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGQUIT");
                         });

// Closes the modal box the program shows, as the driver would press its button.
void PressModalButtonSoon()
{
    std::thread([] {
        for (int i = 0; i < 600; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [] {
                        if (QWidget* box = QApplication::activeModalWidget())
                            box->close();
                    },
                    Qt::QueuedConnection);
            }
        }
    }).detach();
}

// In a child process: the board refuses to start; the driver presses the box's button.
void RunWithFailingBoard()
{
    KestroHost::SetInitializeResult(3);
    PressModalButtonSoon();
    char name[] = "display";
    char* argv[] = {name, nullptr};
    std::_Exit(RunDisplay(1, argv));
}

TEST(ProgramBoardTest, BoardFailureShowsTheBoxAndEndsWithAnError)
{
    TempRoot root;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunWithFailingBoard(); // never returns
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the program did not end after the box was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string log = TempRoot::ReadFile(root.path("/var/log/ProgramLog.txt"));
    EXPECT_NE(log.find("ERROR: ox_kestro_initialize returned 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("StateChange"), std::string::npos) << "the program did not go on half-built";
}

} // namespace
