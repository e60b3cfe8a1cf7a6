#ifndef TESTS_POPNOTE_POPNOTEPROCESS_H
#define TESTS_POPNOTE_POPNOTEPROCESS_H

// Running popnote and the X tools as a script would: a child process with
// its own environment and captured output, waited for on a monotonic clock
// (a pidfd tells when it ends, so nothing polls), and a private Xvfb on a
// display number the server picks itself. Header only: the tests and the
// benchmark share it.

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace popnote_test {

using Clock = std::chrono::steady_clock;

// Environment changes for a child: a name mapped to its value, or to nothing
// to remove it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

inline std::vector<std::string> ChildEnvironment(const EnvChanges& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (changes.find(name) == changes.end())
            env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            env.push_back(name + "=" + *value);
    }
    return env;
}

// The full path of a program found on PATH, or empty.
inline std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// One child process. Its standard output and error are collected while it is
// waited for; standard input is /dev/null.
class CChild
{
public:
    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        CloseAll();
    }

    // Starts argv[0] (a path) with the environment changes. extraFd, when not
    // -1, is handed to the child as its descriptor extraFdInChild.
    bool Start(const std::vector<std::string>& argv, const EnvChanges& env = {}, int extraFd = -1,
               int extraFdInChild = -1)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (extraFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, extraFd, extraFdInChild);
        std::vector<std::string> args = argv;
        std::vector<char*> argp;
        for (std::string& a : args)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<std::string> envs = ChildEnvironment(env);
        std::vector<char*> envp;
        for (std::string& e : envs)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        m_started = Clock::now();
        const int spawned = posix_spawn(&m_pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
        if (spawned != 0) {
            m_pid = -1;
            CloseAll();
            return false;
        }
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        return m_pidfd >= 0;
    }

    // Collects output until the child ends or the time runs out. True when it
    // ended; then ExitCode and Seconds hold how and when.
    bool Wait(std::chrono::milliseconds timeout)
    {
        if (m_pid <= 0)
            return false;
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!m_ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fds[3] = {{m_pidfd, POLLIN, 0}, {m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
            const int ready = ::poll(fds, 3, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR)
                return false;
            if (fds[1].revents)
                Drain(&m_out, &m_stdout);
            if (fds[2].revents)
                Drain(&m_err, &m_stderr);
            if (fds[0].revents & POLLIN) {
                m_endedAt = Clock::now();
                int status = 0;
                ::waitpid(m_pid, &status, 0);
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                m_ended = true;
            }
        }
        // Whatever is still buffered in the pipes.
        while (m_out >= 0)
            Drain(&m_out, &m_stdout);
        while (m_err >= 0)
            Drain(&m_err, &m_stderr);
        return true;
    }

    void Signal(int signal)
    {
        if (m_pid > 0 && !m_ended)
            ::kill(m_pid, signal);
    }

    pid_t Pid() const { return m_pid; }
    bool Ended() const { return m_ended; }
    // The exit status as the shell sees it (0 .. 255), or -signal.
    int ExitCode() const { return m_exitCode; }
    // From the start to the end of the child.
    double Seconds() const { return std::chrono::duration<double>(m_endedAt - m_started).count(); }
    const std::string& Stdout() const { return m_stdout; }
    const std::string& Stderr() const { return m_stderr; }

private:
    static void Drain(int* fd, std::string* into)
    {
        if (*fd < 0)
            return;
        char buffer[65536];
        const ssize_t got = ::read(*fd, buffer, sizeof buffer);
        if (got > 0) {
            into->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            ::close(*fd);
            *fd = -1;
        }
    }

    void CloseAll()
    {
        for (int* fd : {&m_out, &m_err, &m_pidfd}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_ended = false;
    int m_exitCode = -1;
    Clock::time_point m_started;
    Clock::time_point m_endedAt;
    std::string m_stdout;
    std::string m_stderr;
};

struct SCommandResult {
    bool ended = false;
    int exitCode = -1;
    std::string out;
};

// Runs a command to its end (killed after the time-out).
inline SCommandResult RunCommand(const std::vector<std::string>& argv, const EnvChanges& env = {},
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    SCommandResult result;
    CChild child;
    if (!child.Start(argv, env))
        return result;
    result.ended = child.Wait(timeout);
    result.exitCode = child.ExitCode();
    result.out = child.Stdout();
    return result;
}

// A private X server for one test, stopped when the object goes.
class CXvfb
{
public:
    CXvfb() = default;
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;
    ~CXvfb() { Stop(); }

    // Why the X tests cannot run here, or empty when Xvfb, xdotool, xwd and
    // xprop are all installed.
    static std::string MissingTools()
    {
        std::string missing;
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xprop"}) {
            if (FindOnPath(tool).empty())
                missing += std::string(missing.empty() ? "" : ", ") + tool;
        }
        return missing;
    }

    // Starts the server; it writes the display number it chose into a pipe.
    bool Start()
    {
        const std::string program = FindOnPath("Xvfb");
        if (program.empty())
            return false;
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return false;
        constexpr int kDisplayFdInChild = 3;
        const bool started = m_server.Start(
            {program, "-displayfd", std::to_string(kDisplayFdInChild), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            {}, pipe[1], kDisplayFdInChild);
        ::close(pipe[1]);
        std::string number;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (started && Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd fd = {pipe[0], POLLIN, 0};
            if (::poll(&fd, 1, 1000) <= 0)
                continue;
            char buffer[32];
            const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipe[0]);
        if (number.find('\n') == std::string::npos)
            return false;
        m_display = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    void Stop()
    {
        m_server.Signal(SIGTERM);
        m_server.Wait(std::chrono::seconds(10));
    }

    const std::string& Display() const { return m_display; }

    // Environment for an X client of this server (the platform chosen by
    // QT_QPA_PLATFORM, never by the command line). The private display has
    // no session bus: the address points nowhere, so no client starts one
    // for it (the desktop bus library would otherwise try, and leak).
    EnvChanges ClientEnvironment() const
    {
        return {{"DISPLAY", m_display},
                {"QT_QPA_PLATFORM", std::string("xcb")},
                {"XAUTHORITY", std::nullopt},
                {"DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/nonexistent/popnote-test-bus")}};
    }

    // Runs an X tool against this server.
    SCommandResult Tool(const std::vector<std::string>& argv,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const
    {
        std::vector<std::string> full = argv;
        full[0] = FindOnPath(argv[0]);
        return RunCommand(full, ClientEnvironment(), timeout);
    }

private:
    CChild m_server;
    std::string m_display;
};

struct SWindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// "xdotool getwindowgeometry --shell" output.
inline bool ParseGeometry(const std::string& text, SWindowGeometry* geometry)
{
    std::map<std::string, int> values;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    if (!values.count("X") || !values.count("Y") || !values.count("WIDTH") || !values.count("HEIGHT"))
        return false;
    *geometry = {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
    return true;
}

// A window dump of xwd (ZPixmap, 24 or 32 bits a pixel, TrueColor) as an
// image; a null image for anything else.
inline QImage ImageFromXwd(const std::string& data)
{
    auto card32 = [&data](std::size_t at) -> std::uint32_t {
        if (at + 4 > data.size())
            return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    };
    constexpr std::size_t kFields = 25;
    if (data.size() < kFields * 4)
        return QImage();
    const std::uint32_t headerSize = card32(0);
    const std::uint32_t format = card32(8);
    const int width = static_cast<int>(card32(16));
    const int height = static_cast<int>(card32(20));
    const std::uint32_t byteOrder = card32(28);
    const std::uint32_t bitsPerPixel = card32(44);
    const std::uint32_t bytesPerLine = card32(48);
    const std::uint32_t redMask = card32(56);
    const std::uint32_t greenMask = card32(60);
    const std::uint32_t blueMask = card32(64);
    const std::uint32_t colours = card32(76);
    constexpr std::uint32_t kZPixmap = 2;
    if (format != kZPixmap || bitsPerPixel != 32 || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return QImage();
    const std::size_t pixels = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (pixels + std::size_t(bytesPerLine) * std::size_t(height) > data.size())
        return QImage();
    auto channel = [](std::uint32_t value, std::uint32_t mask) -> int {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1u))
            ++shift;
        const std::uint32_t max = mask >> shift;
        return static_cast<int>(((value & mask) >> shift) * 255u / max);
    };
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data() + pixels + std::size_t(y) * bytesPerLine +
                                                                    std::size_t(x) * 4);
            const std::uint32_t value = byteOrder == 0
                                            ? (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                                                  (std::uint32_t(p[1]) << 8) | p[0]
                                            : (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                                  (std::uint32_t(p[2]) << 8) | p[3];
            image.setPixel(x, y, qRgb(channel(value, redMask), channel(value, greenMask), channel(value, blueMask)));
        }
    }
    return image;
}

} // namespace popnote_test

#endif
