// The signal thread takes process-wide signals, so every test that sends one
// runs in a child process (a death test, re-executed from the start): the
// child blocks the signals, starts the thread, signals itself and ends with
// an exit code that tells what it saw; the parent checks the code and the
// child's standard error. No signal is ever sent to the test runner.

#include "core/SignalThread.h"

#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMutex>
#include <QVBoxLayout>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const int kHardwareEventMessage = 12;
const int kShutdownRequest = 23;

// Exit codes of the children.
enum {
    eChildOk = 0,
    eNotStarted = 10,
    eWrongPidFile,
    eNotEnded,
    eNoShutdownRequest,
    eUnexpected,
    eStillRunning,
    eWindowNotReady,
    eLogMissing,
};

// Counts the shutdown requests that reach the bus.
class ShutdownProbe
{
public:
    ShutdownProbe()
    {
        m_record.m_pQueue = &m_queue;
        m_record.m_pMutex = &m_mutex;
        if (!g_Dispatcher.IsStarted())
            g_Dispatcher.Start();
        g_Dispatcher.Subscribe(kHardwareEventMessage, &m_record, true);
    }
    ~ShutdownProbe() { g_Dispatcher.UnSubAll(&m_record); }

    int Count()
    {
        QMutexLocker lock(&m_mutex);
        while (!m_queue.empty()) {
            if (m_queue.front()->m_Type == kHardwareEventMessage && m_queue.front()->m_SubType == kShutdownRequest)
                ++m_count;
            m_queue.pop_front();
        }
        return m_count;
    }

private:
    std::deque<SThreadedMessagePtr> m_queue;
    QMutex m_mutex;
    SSubscriberRecord m_record;
    int m_count = 0;
};

// Runs the GUI thread's events until the condition holds or the time is up.
bool SpinUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(5000);
    }
    return true;
}

[[noreturn]] void EndChild(int code)
{
    std::fprintf(stderr, "child exit %d\n", code);
    std::fflush(stderr);
    std::_Exit(code);
}

class SignalThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_logPath = m_root.logPath();
    }

    std::string LogText() const { return TempRoot::ReadFile(m_logPath); }
    bool LogHas(const char* text) const { return LogText().find(text) != std::string::npos; }

    LoggedTempRoot m_root{14, 1048576, 8192};
    std::string m_logPath;
};

// In the child: a signal that asks for the shutdown reaches the bus as the
// shutdown request, once, and the thread ends by itself.
void ShutdownSignalChild(int sig, bool blockPidFolder, const std::string& pidPath)
{
    if (!CSignalThread::BlockSignals())
        EndChild(eUnexpected);
    if (blockPidFolder)
        TempRoot::WriteFile(Platform::Path(std::string("/var/run")), "not a folder");
    ShutdownProbe probe;
    CSignalThread thread;
    if (!thread.Start())
        EndChild(eNotStarted);
    const std::string pid = TempRoot::ReadFile(pidPath);
    if (blockPidFolder ? std::filesystem::exists(pidPath) : pid != std::to_string(getpid()))
        EndChild(eWrongPidFile);
    if (thread.ProcessId() != getpid() || thread.ThreadId() == getpid())
        EndChild(eUnexpected); // the thread's own id, not the process's

    kill(getpid(), sig);
    if (!thread.wait(QDeadlineTimer(5000)))
        EndChild(eNotEnded);
    if (!SpinUntil([&] { return probe.Count() >= 1; }, 3000) || !thread.ShutdownRequested())
        EndChild(eNoShutdownRequest);
    SpinUntil([] { return false; }, 100);
    if (probe.Count() != 1)
        EndChild(eUnexpected);
    thread.Stop(); // an ended thread stops at once
    EndChild(eChildOk);
}

TEST_F(SignalThreadTest, ShutdownSignalsBecomeTheShutdownRequest)
{
    struct Case {
        int sig;
        bool blockPidFolder;
        const char* stderrPattern;
    };
    const Case cases[] = {
        {SIGTERM, false, "Signal threadIDString: [0-9]+.*SIGTERM/SIGQUIT caught!.*Signal Thread Ending.*child exit 0"},
        {SIGQUIT, false, "SIGTERM/SIGQUIT caught!.*child exit 0"},
        {SIGFPE, false, "SIGFPE Float Point Exception signal caught, shutdown.*child exit 0"},
        // Without a pid file the signals still work.
        {SIGTERM, true, "SIGTERM/SIGQUIT caught!.*child exit 0"},
    };
    const std::string pidPath = m_root.path("/var/run/kill-me.pid");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.blockPidFolder ? " without pid file" : ""));
        EXPECT_EXIT(ShutdownSignalChild(c.sig, c.blockPidFolder, pidPath), ::testing::ExitedWithCode(eChildOk),
                    c.stderrPattern);
    }
}

// In the child: the diagnostic signals print their line and leave the
// thread waiting; Stop wakes and joins it without a signal.
void DiagnosticSignalsChild(const std::string& logPath)
{
    if (!CSignalThread::BlockSignals())
        EndChild(eUnexpected);
    ShutdownProbe probe;
    CSignalThread thread;
    if (!thread.Start())
        EndChild(eNotStarted);
    for (int sig : {SIGUSR1, SIGHUP, SIGUSR2}) {
        kill(getpid(), sig);
        SpinUntil([] { return false; }, 200);
        if (!thread.isRunning())
            EndChild(eNotEnded);
    }
    if (probe.Count() != 0 || thread.ShutdownRequested())
        EndChild(eUnexpected);
    QElapsedTimer timer;
    timer.start();
    thread.Stop();
    if (!thread.isFinished() || timer.elapsed() > 1000)
        EndChild(eStillRunning);
    if (TempRoot::ReadFile(logPath).find("Signal Thread Ending") == std::string::npos)
        EndChild(eLogMissing);
    EndChild(eChildOk);
}

TEST_F(SignalThreadTest, DiagnosticSignalsOnlyPrintAndStopNeedsNoSignal)
{
    EXPECT_EXIT(DiagnosticSignalsChild(m_logPath), ::testing::ExitedWithCode(eChildOk),
                "SIGUSR1 caught!\n.*SIGHUP caught!\n.*SIGUSR2 caught!\n.*"
                "SIGUSR2  qApp->focusWidget\\(\\) == NULL\\).*child exit 0");
}

// A modal window that is active, with the focus in it.
class ModalWindow
{
public:
    explicit ModalWindow(const char* title)
    {
        m_dialog.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&m_dialog);
        m_edit = new QLineEdit(&m_dialog);
        layout->addWidget(m_edit);
        m_dialog.setModal(true);
        m_dialog.show();
        m_dialog.activateWindow();
        m_edit->setFocus();
    }
    bool Ready()
    {
        return SpinUntil([this] {
            return QApplication::activeWindow() == &m_dialog && QApplication::focusWidget() == m_edit;
        }, 3000);
    }
    QDialog& Dialog() { return m_dialog; }

private:
    QDialog m_dialog;
    QLineEdit* m_edit = nullptr;
};

// In the child: SIGUSR2 closes the active modal window on the GUI thread.
void CloseModalWindowChild()
{
    if (!CSignalThread::BlockSignals())
        EndChild(eUnexpected);
    ModalWindow window("Setup");
    if (!window.Ready())
        EndChild(eWindowNotReady);
    CSignalThread thread;
    if (!thread.Start())
        EndChild(eNotStarted);
    kill(getpid(), SIGUSR2);
    if (!SpinUntil([&] { return !window.Dialog().isVisible(); }, 3000))
        EndChild(eStillRunning);
    if (!thread.isRunning())
        EndChild(eNotEnded);
    thread.Stop();
    EndChild(eChildOk);
}

TEST_F(SignalThreadTest, SigUsr2ClosesTheActiveModalWindow)
{
    EXPECT_EXIT(CloseModalWindowChild(), ::testing::ExitedWithCode(eChildOk),
                "SIGUSR2 pActiveWindow isModal        TRUE\n"
                "SIGUSR2 pActiveWindow isFocusEnabled (TRUE|FALSE)\n"
                "SIGUSR2 pActiveWindow hasFocus       (TRUE|FALSE)\n.*child exit 0");
}

// In the child: on SIGTERM the state of the windows is logged from the GUI
// thread before the display goes down.
void WindowStateChild(const std::string& logPath)
{
    if (!CSignalThread::BlockSignals())
        EndChild(eUnexpected);
    ModalWindow window("Run screen");
    if (!window.Ready())
        EndChild(eWindowNotReady);
    std::atomic<int> requests{0};
    CSignalThread::SHooks hooks;
    hooks.requestShutdown = [&requests] { ++requests; };
    CSignalThread thread(hooks);
    if (!thread.Start())
        EndChild(eNotStarted);
    kill(getpid(), SIGTERM);
    auto logged = [&] {
        const std::string log = TempRoot::ReadFile(logPath);
        return log.find("activeWin.caption = Run screen") != std::string::npos &&
               log.find("activeWin.isModal") != std::string::npos;
    };
    if (!SpinUntil(logged, 3000))
        EndChild(eLogMissing);
    const std::string log = TempRoot::ReadFile(logPath);
    if (log.find("Shutdown request detected") == std::string::npos)
        EndChild(eLogMissing);
    // The focus is in a visible child of the window: not a top-level one.
    if (log.find("focusWin.is!Top") == std::string::npos || log.find("focusWin.is!Shown") != std::string::npos)
        EndChild(eUnexpected);
    if (!thread.wait(QDeadlineTimer(3000)))
        EndChild(eNotEnded);
    if (requests.load() != 1)
        EndChild(eNoShutdownRequest);
    EndChild(eChildOk);
}

TEST_F(SignalThreadTest, ShutdownSignalLogsTheWindowState)
{
    EXPECT_EXIT(WindowStateChild(m_logPath), ::testing::ExitedWithCode(eChildOk), "child exit 0");
}

// In the child: a request that comes before anything takes hardware events
// waits for a taker instead of being dropped; a stop ends the wait.
void EarlySignalChild(const std::string& logPath)
{
    if (!CSignalThread::BlockSignals())
        EndChild(eUnexpected);
    g_Dispatcher.Start();
    {
        CSignalThread thread;
        if (!thread.Start())
            EndChild(eNotStarted);
        kill(getpid(), SIGTERM);
        SpinUntil([] { return false; }, 300);
        if (!thread.isRunning())
            EndChild(eNotEnded); // still waiting to hand the request over
        if (TempRoot::ReadFile(logPath).find("Shutdown request waits for the windows to start") == std::string::npos)
            EndChild(eLogMissing);
        ShutdownProbe probe; // the windows come up
        if (!thread.wait(QDeadlineTimer(3000)))
            EndChild(eStillRunning);
        if (!SpinUntil([&] { return probe.Count() == 1; }, 3000))
            EndChild(eNoShutdownRequest);
    }
    {
        // The application ends before the windows came: Stop still joins.
        CSignalThread thread;
        if (!thread.Start())
            EndChild(eNotStarted);
        kill(getpid(), SIGQUIT);
        SpinUntil([] { return false; }, 200);
        QElapsedTimer timer;
        timer.start();
        thread.Stop();
        if (!thread.isFinished() || timer.elapsed() > 1000)
            EndChild(eStillRunning);
    }
    EndChild(eChildOk);
}

TEST_F(SignalThreadTest, AnEarlyShutdownRequestWaitsForTheWindows)
{
    EXPECT_EXIT(EarlySignalChild(m_logPath), ::testing::ExitedWithCode(eChildOk), "child exit 0");
}

// No signal involved: the thread may be started and stopped in this process.
TEST_F(SignalThreadTest, StopJoinsAWaitingThreadAndIsSafeToRepeat)
{
    {
        CSignalThread idle; // never started
        idle.Stop();
        EXPECT_FALSE(idle.isRunning());
    }
    CSignalThread thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(TempRoot::ReadFile(m_root.path("/var/run/kill-me.pid")), std::to_string(getpid()));
    QElapsedTimer timer;
    timer.start();
    thread.Stop();
    EXPECT_TRUE(thread.isFinished());
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(thread.ShutdownRequested());
    EXPECT_TRUE(LogHas("Signal Thread Ending"));
    thread.Stop();
}

} // namespace
