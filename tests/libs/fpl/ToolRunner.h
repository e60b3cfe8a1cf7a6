// Runs a reference tool (GeographicLib's CartConvert, GeodSolve) with an
// argument vector, no shell, and returns what it wrote to standard output.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Finds a program on PATH, runs it with its standard output caught in a pipe, and reads doubles
// out of text. The three helpers share no state, so a test can check for the tool, run it and
// parse what it printed.
extern char** environ;

namespace fpltest {

inline bool ToolAvailable(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// False when the tool could not be started or did not exit with 0.
inline bool RunTool(const std::vector<std::string>& args, std::string* out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the read loop, since read reports end of file only
    // once no write end is open.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    out->clear();
    char buf[4096];
    ssize_t n;
    // Drained before waitpid: a child blocked on a full pipe would never exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out->append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::vector<double> ParseNumbers(const std::string& text)
{
    std::vector<double> values;
    std::stringstream in(text);
    double v;
    // Stops at the first token that is no number: "1.5 2 x 3" gives 1.5 and 2.
    while (in >> v)
        values.push_back(v);
    return values;
}

} // namespace fpltest
