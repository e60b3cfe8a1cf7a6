#ifndef TESTS_PLUGINS_RUNCOMMANDS_RUNCOMMANDSDEMO_H
#define TESTS_PLUGINS_RUNCOMMANDS_RUNCOMMANDSDEMO_H

// The run commands' demos as whole programs: the child's peers (made by
// RunCommandsMain.cpp before the system object), and for the test that
// starts it the root set up as the run command sets it up, the program
// started on it (this test executable again), its end waited for or
// brought about, and the helpers it started gone with it.

#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class CCanHub;
class PtyPeer;

namespace RunCommandsDemo {
// The levelling demo's bus, made before the system object; null otherwise.
extern CCanHub* g_hub;
// The demo's peer end of its serial port (P4 for the receiver and the
// steering controller, P5 for the blade's receiver), linked at the port's
// device before the system object opens it.
extern PtyPeer* g_pty;

// The text in single quotes, for the shell.
inline std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The installation's pictures below the root, as scripts/run copies them;
// the folder.
inline std::string InstallImages(const std::string& root)
{
    const std::string images = root + "/opt/Dravolt/Velcora/bin/images";
    std::filesystem::create_directories(images);
    for (const auto& entry : std::filesystem::directory_iterator(PELVAN_SOURCE_DIR "/data/images"))
        std::filesystem::copy_file(entry.path(), images + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    return images;
}

// What the demo's run command does before it starts the display
// (scripts/demo-root: the demo's plugins, the demo field with the demo
// drive's line), its output in out; the exit status.
inline int PrepareRoot(const std::string& root, const std::string& demo, const std::string& out)
{
    const std::string setup = "DEMO_FIELD=" + Quoted(DEMO_FIELD_PROGRAM) + " " +
                              Quoted(PELVAN_SOURCE_DIR "/scripts/demo-root") + " " + demo + " " + Quoted(root) + " " +
                              Quoted(PELVAN_DEMO_DRIVE) + " >" + Quoted(out) + " 2>&1";
    return std::system(setup.c_str());
}

// This executable again as the demo's whole program on the root, running
// the one test named ("Suite.Name"), its output and errors in out; the
// environment it inherits with PELVAN_DEMO_ROOT and PELVAN_DEMO, and the
// variables given ("NAME=value"), set in place of any of their names. The
// child's id; -1 when it could not be started.
inline pid_t StartProgram(const std::string& root, const std::string& demo, const std::string& test,
                          const std::string& out, const std::vector<std::string>& variables = {})
{
    std::vector<std::string> env = {"PELVAN_DEMO_ROOT=" + root, "PELVAN_DEMO=" + demo};
    env.insert(env.end(), variables.begin(), variables.end());
    const std::size_t given = env.size();
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (std::size_t i = 0; i < given && !replaced; ++i) {
            const std::size_t name = env[i].find('=');
            replaced = name != std::string::npos && entry.compare(0, name + 1, env[i], 0, name + 1) == 0;
        }
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (error || posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The program cut off (SIGKILL), and its end taken.
inline void KillProgram(pid_t program)
{
    kill(program, SIGKILL);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the program's own end (at most limitMs, scaled as WaitUntil
// scales it; then it is killed): success when it ended with its one test
// passed; else what it printed.
inline ::testing::AssertionResult EndsPassing(pid_t program, int limitMs, const std::string& out)
{
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(program, &status, WNOHANG) == program; }, limitMs);
    if (!ended)
        KillProgram(program);
    const std::string printed = TempRoot::ReadFile(out);
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        printed.find("[  PASSED  ] 1 test.") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (ended ? "" : "killed, still running after its time\n") << printed;
}

// The processes with the root among their arguments: the helpers a program
// on the root started (scripts/spare-ports), no other test's.
inline std::vector<pid_t> ProcessesOn(const std::string& root)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string arguments = TempRoot::ReadFile(entry.path().string() + "/cmdline");
        std::size_t at = 0;
        for (std::size_t end; (end = arguments.find('\0', at)) != std::string::npos; at = end + 1) {
            if (arguments.compare(at, end - at, root) == 0) {
                found.push_back(static_cast<pid_t>(std::atol(name.c_str())));
                break;
            }
        }
    }
    return found;
}

// Success once no process stands on the root any more (a while is given
// for the helpers to see their program gone and end); those still there
// at the limit are named and ended, as this test started them.
inline ::testing::AssertionResult HelpersGone(const std::string& root)
{
    if (WaitUntil([&] { return ProcessesOn(root).empty(); }, 10000))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "still running on " << root << " after their program ended:";
    for (pid_t left : ProcessesOn(root)) {
        std::string arguments = TempRoot::ReadFile("/proc/" + std::to_string(left) + "/cmdline");
        for (char& c : arguments)
            c = c == '\0' ? ' ' : c;
        failure << "\n  " << left << " " << arguments;
        kill(left, SIGTERM);
    }
    return failure;
}

} // namespace RunCommandsDemo

#endif
