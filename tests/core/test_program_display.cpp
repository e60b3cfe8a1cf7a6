// The display program as a user starts and stops it: a fresh root, the
// program under the offscreen platform, the driver's touches on its panel
// device, a signal to stop it.
#include "core/DisplayMain.h"
#include "core/ConfigGroups/ConfigGroups.h"
#include "PtyPeer.h"
#include "TempRoot.h"
#include "TestTime.h"
#include "TouchPanelBytes.h"
#include "platform/kestro_util.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The program log's last line.
const char* const kExitedLine = "***** Cropdeck Display exited *****";

struct SProgramRun {
    int exitCode = -1;
    bool exited = false;
    // From the signal to the program's end, and to the log's last line
    // (-1: never written).
    long long stopMs = -1;
    long long orderedMs = -1;
    std::string log;
};

// The display program started on the root as a child process, as a user
// starts it; killed (SIGKILL) at the end of the object when it still runs.
class DisplayProcess
{
public:
    explicit DisplayProcess(const TempRoot& root) : m_root(root)
    {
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
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
    }
    DisplayProcess(const DisplayProcess&) = delete;
    DisplayProcess& operator=(const DisplayProcess&) = delete;
    ~DisplayProcess()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
    }

    std::string Log() const { return TempRoot::ReadFile(m_root.path("/var/log/ProgramLog.txt")); }

    // Waits until the program log holds each text in turn after the texts
    // waited for before; false when the program ended first or the limit
    // (at most 60 s) passed.
    bool WaitForLog(std::initializer_list<const char*> texts, int limitMs = 60000)
    {
        for (const char* text : texts) {
            std::size_t found = std::string::npos;
            if (!WaitWhileRunning([&] { return (found = Log().find(text, m_logAt)) != std::string::npos; }, limitMs))
                return false;
            m_logAt = found + std::strlen(text);
        }
        return true;
    }

    // The program runs once its signal thread has written the pid file and
    // the home screen is up with the state set.
    bool WaitUntilUp()
    {
        return WaitWhileRunning([this] { return std::filesystem::exists(m_root.path("/var/run/kill-me.pid")); }, 60000) &&
               WaitForLog({"StateChange: 0 -> 1"});
    }

    // Sends the signal to the process the pid file names (when that is this
    // program) and waits at most limitMs for the end.
    SProgramRun SignalAndWait(int signal, int limitMs)
    {
        SProgramRun run;
        const std::string pidText = TempRoot::ReadFile(m_root.path("/var/run/kill-me.pid"));
        if (m_ended || pidText != std::to_string(m_pid))
            return run;
        const auto sent = std::chrono::steady_clock::now();
        kill(m_pid, signal);
        // The moment the log's last line is written is when the program has
        // ended in order; what follows (the C library's and a sanitizer's
        // exit work) is the process's own, timed apart.
        auto ordered = std::chrono::steady_clock::time_point();
        auto endedInOrder = [&] {
            if (ordered == std::chrono::steady_clock::time_point() &&
                Log().find(kExitedLine, m_logAt) != std::string::npos)
                ordered = std::chrono::steady_clock::now();
            return false;
        };
        if (!WaitWhileRunning(endedInOrder, limitMs) && !m_ended)
            return run;
        endedInOrder();
        run.stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(m_endTime - sent).count();
        if (ordered != std::chrono::steady_clock::time_point())
            run.orderedMs = std::chrono::duration_cast<std::chrono::milliseconds>(ordered - sent).count();
        run.exited = WIFEXITED(m_status);
        run.exitCode = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -WTERMSIG(m_status);
        run.log = Log();
        return run;
    }

private:
    // Polls the condition until it holds (true) or the program has ended
    // or the limit has passed (false).
    template <class Condition>
    bool WaitWhileRunning(Condition condition, int limitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (m_pid > 0 && !m_ended) {
            if (condition())
                return true;
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                m_endTime = std::chrono::steady_clock::now();
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    const TempRoot& m_root;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    std::chrono::steady_clock::time_point m_endTime;
    std::size_t m_logAt = 0;
};

// Starts the display on the root, waits until it is up, sends the signal
// and waits for the end (at most 60 s each).
SProgramRun RunAndSignal(const TempRoot& root, int signal)
{
    DisplayProcess program(root);
    if (!program.WaitUntilUp())
        return SProgramRun();
    return program.SignalAndWait(signal, 60000);
}

// The two serial ports' lines at the peers: P4 ("/dev/ttyS1") and P5
// ("/dev/ttyS0"); false when a peer did not open.
bool ConnectSilentLines(const TempRoot& root, PtyPeer& p4, PtyPeer& p5)
{
    std::error_code error;
    std::filesystem::create_directories(root.path("/dev"), error);
    if (!p4.Open() || !p5.Open())
        return false;
    std::filesystem::create_symlink(p4.SlavePath(), root.path("/dev/ttyS1"), error);
    if (error)
        return false;
    std::filesystem::create_symlink(p5.SlavePath(), root.path("/dev/ttyS0"), error);
    return !error;
}

void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& part : parts) {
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
    PtyPeer p4, p5;
    ASSERT_TRUE(ConnectSilentLines(root, p4, p5));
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

// ---------------------------------------------------------------------------
// A stop request with the driver's windows open

// A touch on the panel (screen points with the identity calibration; the
// bezel keys right of the screen) and the log lines it leads to.
struct STouch {
    int x;
    int y;
    std::vector<const char*> then;
    // Touched again each second until the first line comes (the Run key
    // does nothing in the program's first 3 s).
    bool untilSeen = false;
};

// Field Selection's and its keypad's keys as the driver touches them.
const STouch kRunKey = {700, 430, {"SideBar: Run", "Modal window shown: \"Field Selection\""}, true};
const STouch kNewClient = {544, 60, {"Modal window shown: \"New Client Name\""}};
// A letter key of the keypad's first row (in either key order), then the
// shift key and the shifted number row's full stop: a name ending in a dot,
// which no folder name may end in.
const STouch kLetterKey = {130, 194, {}};
const STouch kShiftKey = {88, 376, {}};
const STouch kFullStopKey = {512, 130, {}};
const STouch kKeypadOk = {576, 448, {"New name refused: \"", ".\"", "Modal window shown: \"CMessageBox\""}};

struct SOpenWindowCase {
    const char* name;
    std::vector<STouch> touches;
    // Closed by the stop, innermost first.
    std::vector<const char*> closed;
};

void PrintTo(const SOpenWindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramStopTest : public ::testing::TestWithParam<SOpenWindowCase>
{
};

TEST_P(ProgramStopTest, EndsInOrderSoonAfterSigterm)
{
    const SOpenWindowCase& c = GetParam();
    TempRoot root;
    // The root as scripts/run leaves it: the receiver on P4 (silent here),
    // a silent line at P5, no steering or levelling plugin.
    PtyPeer p4, p5;
    ASSERT_TRUE(ConnectSilentLines(root, p4, p5));
    const std::string plugins = root.path("/opt/Dravolt/Velcora/etc/plugins.xml");
    ASSERT_EQ(std::system(("'" PELVAN_SOURCE_DIR "/scripts/gps-port-config' '" + plugins + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(::mkfifo(root.path("/dev/ts").c_str(), 0600), 0);
    TempRoot::WriteFile(root.path("/etc/pointercal"), "1 0 0 0 1 0 1\n");
    // Open for both ends, so the panel's side never waits for the program's.
    const int panel = ::open(root.path("/dev/ts").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(panel, 0);
    auto touch = [panel](int x, int y) {
        for (bool touched : {true, false}) {
            const TouchPanelBytes::Bytes bytes = TouchPanelBytes::Encode(x, y, touched);
            if (::write(panel, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                return false;
        }
        return true;
    };

    DisplayProcess program(root);
    ASSERT_TRUE(program.WaitUntilUp()) << program.Log();
    for (const STouch& t : c.touches) {
        ASSERT_TRUE(touch(t.x, t.y));
        std::size_t next = 0;
        for (int tries = 1; t.untilSeen && next < t.then.size() && tries < 60; ++tries) {
            if (program.WaitForLog({t.then[next]}, 1000))
                ++next;
            else
                ASSERT_TRUE(touch(t.x, t.y));
        }
        for (; next < t.then.size(); ++next)
            ASSERT_TRUE(program.WaitForLog({t.then[next]})) << t.then[next] << "\n" << program.Log();
    }
    // Ended in order within 5 s of the signal; the process itself gone soon
    // after (a loaded machine and a sanitizer's exit checks take their time
    // once the program has written its last line).
    const SProgramRun run = program.SignalAndWait(SIGTERM, ScaledTimeoutMs(20000));
    ::close(panel);
    ASSERT_TRUE(run.exited) << "not ended within 20 s of SIGTERM\n" << program.Log();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_GE(run.orderedMs, 0) << "no last line in the log";
    EXPECT_LE(run.orderedMs, ScaledTimeoutMs(5000)) << "ended in order " << run.orderedMs << " ms after SIGTERM";
    std::printf("[ figure ] %s: ended in order %lld ms after SIGTERM, gone after %lld ms\n", c.name, run.orderedMs,
                run.stopMs);
    std::vector<std::string> order = {"Shutdown request detected"};
    for (const char* window : c.closed)
        order.push_back(std::string("Shutdown closes \"") + window + "\"");
    order.insert(order.end(), {"StateChange: 1 -> 6", "***** Cropdeck Display exited *****"});
    ExpectInOrder(run.log, order);
    for (const SConfigGroup& group : kConfigGroups)
        EXPECT_TRUE(std::filesystem::exists(root.path(group.file))) << group.file;
}

INSTANTIATE_TEST_SUITE_P(
    OpenWindows, ProgramStopTest,
    ::testing::Values(SOpenWindowCase{"FieldSelection", {kRunKey}, {"Field Selection"}},
                      SOpenWindowCase{"KeypadFromTheForm", {kRunKey, kNewClient}, {"New Client Name", "Field Selection"}},
                      SOpenWindowCase{"BoxFromTheForm",
                                      {kRunKey, kNewClient, kLetterKey, kShiftKey, kFullStopKey, kKeypadOk},
                                      {"CMessageBox", "Field Selection"}}),
    [](const ::testing::TestParamInfo<SOpenWindowCase>& info) { return std::string(info.param.name); });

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
