/*
 * Takes six blocked signals on one dedicated thread, so that the reactions run as ordinary code
 * and not inside a signal handler. Start launches run and waits for m_bReady; run then loops over
 * WaitForSignal, which gives a signal number, 0 for nothing to do or -1 for a failure, and picks
 * the reaction. Stop shares m_bStop and the eventfd m_nWakeFd with the loop: the flag carries the
 * request, the descriptor merely ends a blocking wait. A shutdown goes out through the hook or the
 * bus, and widget work is queued to the GUI thread.
 */
#include "core/SignalThread.h"

#include "core/Bus/MessagingProtocol.h"
#include "platform/Paths.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/SystemControl.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const kPidFile = "/var/run/kill-me.pid";
const char* const kPidFolder = "/var/run";
// How often the loop looks at the stop request when it has no wake-up descriptor.
const long kFallbackWaitMs = 100;
// How often the default shutdown request looks for a taker on the bus.
const int kShutdownRetryMs = 100;
// Not a limit: after this time Stop logs a warning and goes on waiting. kStartWaitMs is one, since
// Start gives up then and returns false.
const unsigned long kStopWarnMs = 1000;
const int kStartWaitMs = 2000;

// The mask, the signalfd and the timed wait share this one list. A signal waited for but not
// blocked would get its default action; one blocked but not waited for would stay pending.
void FillSignalSet(sigset_t* set)
{
    sigemptyset(set);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGQUIT);
    sigaddset(set, SIGFPE);
    sigaddset(set, SIGUSR1);
    sigaddset(set, SIGUSR2);
    sigaddset(set, SIGHUP);
}

const char* TrueFalse(bool value)
{
    return value ? "TRUE" : "FALSE";
}

// Runs the function on the GUI thread (queued to the application object);
// nothing when there is no widget application.
template <class F>
void RunOnGuiThread(F function)
{
    // The cast gives null both without an application object and for a plain QCoreApplication,
    // which has no widgets.
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The caller goes on before the function runs, so the function must not capture references to
    // locals.
    QMetaObject::invokeMethod(app, function, Qt::QueuedConnection);
}

} // namespace

bool CSignalThread::BlockSignals()
{
    sigset_t set;
    FillSignalSet(&set);
    // SIG_BLOCK adds to the mask and leaves other blocked signals as they are.
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

CSignalThread::CSignalThread(const SHooks& hooks) : m_hooks(hooks)
{
    m_nWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0)
        CProgramLog::Log(eLogWarning, "Signal thread: no wake-up descriptor (errno %d); stopping it may take %ld ms", errno,
                         kFallbackWaitMs);
}

CSignalThread::~CSignalThread()
{
    // Must come before the close: the loop polls m_nWakeFd until the thread has ended, and a
    // closed descriptor number may be reused.
    Stop();
    if (m_nWakeFd >= 0)
        ::close(m_nWakeFd);
}

bool CSignalThread::Start()
{
    // Exactly one caller gets through the exchange. Later calls return true at once, without
    // waiting for m_bReady.
    bool expected = false;
    if (!m_bStarted.compare_exchange_strong(expected, true))
        return true;
    start();
    std::unique_lock<std::mutex> lock(m_readyLock);
    // The predicate covers a thread that was ready before this wait began, as well as spurious
    // wake-ups.
    return m_readyCondition.wait_for(lock, std::chrono::milliseconds(kStartWaitMs), [this] { return m_bReady; });
}

void CSignalThread::Stop()
{
    // Set before the write, so that a loop woken by the descriptor finds the request. The flag is
    // never cleared: a thread started after Stop skips its loop.
    m_bStop.store(true);
    if (m_nWakeFd >= 0) {
        const std::uint64_t one = 1;
        // Only fails when the counter is full, which still wakes the loop.
        const ssize_t written = ::write(m_nWakeFd, &one, sizeof(one));
        (void)written;
    }
    if (!m_bStarted.load())
        return;
    if (!wait(QDeadlineTimer(kStopWarnMs))) {
        CProgramLog::Log(eLogWarning, "Signal Thread has not ended after %lu ms; waiting for it", kStopWarnMs);
        wait();
    }
    m_endMark.Joined();
}

void CSignalThread::WritePidFile()
{
    const std::string path = Platform::Path(std::string(kPidFile));
    std::error_code ec;
    std::filesystem::create_directories(Platform::Path(std::string(kPidFolder)), ec);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return; // no pid file; the signals still work
    const std::string text = std::to_string(m_nProcessId.load());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose flushes the buffer, so a full disk may show only here. The file is closed even after
    // a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        CProgramLog::Log(eLogWarning, "Signal thread: could not write %s", path.c_str());
        return;
    }
    qDebug("Signal threadIDString: %s", text.c_str());
}

int CSignalThread::WaitForSignal(int signalFd)
{
    sigset_t set;
    FillSignalSet(&set);
    // The endless poll needs both descriptors: one to see signals, the other to be ended by a
    // stop.
    if (signalFd < 0 || m_nWakeFd < 0) {
        // No descriptors: wait in short steps so that a stop is still seen.
        timespec timeout;
        timeout.tv_sec = 0;
        // 100 ms become 100,000,000 ns, below the full second that tv_nsec must not reach.
        timeout.tv_nsec = kFallbackWaitMs * 1000000L;
        const int sig = sigtimedwait(&set, nullptr, &timeout);
        if (sig > 0)
            return sig;
        // EAGAIN is the plain timeout and EINTR an interruption; neither counts as a failure.
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    }
    pollfd fds[2];
    fds[0].fd = signalFd;
    fds[0].events = POLLIN;
    fds[0].revents = 0;
    fds[1].fd = m_nWakeFd;
    fds[1].events = POLLIN;
    fds[1].revents = 0;
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    // Signals are looked at before the wake-up, so one that arrives together with a stop is still
    // taken.
    if (fds[0].revents & POLLIN) {
        signalfd_siginfo info;
        const ssize_t got = ::read(signalFd, &info, sizeof(info));
        if (got == static_cast<ssize_t>(sizeof(info)))
            return static_cast<int>(info.ssi_signo);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        return -1;
    }
    if (fds[1].revents & POLLIN)
        return 0; // the wake-up for a stop; the counter stays set for later waits
    // An error flag without readable data is a failure; any other return from poll just sends the
    // loop round again.
    return (fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL) ? -1 : 0;
}

void CSignalThread::run()
{
    // Declared first, so its destructor runs after everything else in run, the closing log lines
    // included.
    CThreadEndMark::EndScope end(m_endMark);
    m_nProcessId.store(static_cast<int>(::getpid()));
    m_nThreadId.store(CurrentThreadId());
    qDebug("Signal Thread (%d) Starting", m_nThreadId.load());

    WritePidFile();

    // Blocked here as well, in case the creating thread did not block them:
    // a descriptor only sees signals that are blocked.
    sigset_t set;
    FillSignalSet(&set);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    int signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0)
        CProgramLog::Log(eLogWarning, "Signal thread: signalfd failed (errno %d); waiting in %ld ms steps", errno,
                         kFallbackWaitMs);

    {
        // Changed under the lock, so that Start cannot test the flag and then miss the
        // notification.
        std::lock_guard<std::mutex> guard(m_readyLock);
        m_bReady = true;
    }
    m_readyCondition.notify_all();

    bool leave = false;
    int failures = 0;
    while (!leave && !m_bStop.load()) {
        const int sig = WaitForSignal(signalFd);
        if (sig < 0) {
            // A descriptor that keeps failing would turn into a busy loop:
            // go over to the timed wait.
            if (++failures >= 3 && signalFd >= 0) {
                CProgramLog::Log(eLogError, "Signal thread: waiting for signals failed (errno %d); waiting in %ld ms steps",
                                 errno, kFallbackWaitMs);
                ::close(signalFd);
                // -1 moves WaitForSignal to its timed branch and keeps the close after the loop
                // from closing the descriptor twice.
                signalFd = -1;
            }
            continue;
        }
        // Only failures in a row count: -1, -1, 0, -1 leaves the counter at 1 and the descriptor
        // in use.
        failures = 0;
        switch (sig) {
        case 0:
            // A stop, a timeout or an interruption; the loop condition tells which.
            break;
        case SIGHUP:
            std::fprintf(stderr, "SIGHUP caught!\n");
            qDebug("SIGHUP caught!");
            break;
        case SIGTERM:
        case SIGQUIT:
            qDebug("SIGTERM/SIGQUIT caught!");
            CProgramLog::Log(eLogInfo, "Shutdown request detected");
            PostWindowStateLog();
            RequestShutdown();
            leave = true;
            break;
        case SIGFPE:
            qWarning("SIGFPE Float Point Exception signal caught, shutdown");
            RequestShutdown();
            leave = true;
            break;
        case SIGUSR1:
            std::fprintf(stderr, "SIGUSR1 caught!\n");
            break;
        case SIGUSR2:
            std::fprintf(stderr, "SIGUSR2 caught!\n");
            PostCloseModalWindow();
            break;
        default:
            break;
        }
    }

    if (signalFd >= 0)
        ::close(signalFd);
    qDebug("Signal Thread Ending");
    CProgramLog::Log(eLogInfo, "Signal Thread Ending");
}

void CSignalThread::RequestShutdown()
{
    // Set before the request goes out, so ShutdownRequested is already true while the hook runs.
    m_bShutdownRequested.store(true);
    if (m_hooks.requestShutdown)
        m_hooks.requestShutdown();
    else
        PublishShutdownRequest();
}

void CSignalThread::PublishShutdownRequest()
{
    // A request published before the windows take hardware events would be
    // dropped and the display would never stop: wait for a taker.
    bool logged = false;
    while (!g_Dispatcher.HasSubscribersFor(kHardwareEventMessage) && !m_bStop.load()) {
        if (!logged) {
            CProgramLog::Log(eLogInfo, "Shutdown request waits for the windows to start");
            logged = true;
        }
        // The poll serves as a sleep that Stop can cut short; without the descriptor a stop is
        // seen after at most one full sleep.
        if (m_nWakeFd >= 0) {
            pollfd wake;
            wake.fd = m_nWakeFd;
            wake.events = POLLIN;
            wake.revents = 0;
            ::poll(&wake, 1, kShutdownRetryMs);
        } else {
            CThreadUtils::msleep(kShutdownRetryMs);
        }
    }
    if (m_bStop.load())
        return; // the application is ending anyway
    SystemControl::RequestShutdown();
}

void CSignalThread::PostWindowStateLog()
{
    RunOnGuiThread([] {
        QWidget* focus = QApplication::focusWidget();
        if (focus) {
            if (!focus->isWindow())
                CProgramLog::Log(eLogVerbose, "focusWin.is!Top");
            if (!focus->isVisible())
                CProgramLog::Log(eLogVerbose, "focusWin.is!Shown");
        }
        QWidget* active = QApplication::activeWindow();
        if (!active)
            return;
        CProgramLog::Log(eLogVerbose, "activeWin.caption = %s", active->windowTitle().toLocal8Bit().constData());
        // The focus widget can itself be the active window; its two checks have then been made
        // above.
        if (active != focus) {
            if (!active->isWindow())
                CProgramLog::Log(eLogVerbose, "activeWin.is!Top");
            if (!active->isVisible())
                CProgramLog::Log(eLogVerbose, "activeWin.is!Shown");
        }
        if (active->isModal())
            CProgramLog::Log(eLogVerbose, "activeWin.isModal");
        if (active->focusPolicy() != Qt::NoFocus)
            CProgramLog::Log(eLogVerbose, "activeWin.isFocusEnabled");
        if (active->hasFocus())
            CProgramLog::Log(eLogVerbose, "activeWin.hasFocus");
    });
}

void CSignalThread::PostCloseModalWindow()
{
    RunOnGuiThread([] {
        // Without a focus widget nothing is closed, even if a modal window is active.
        if (!QApplication::focusWidget()) {
            std::fprintf(stderr, "SIGUSR2  qApp->focusWidget() == NULL)\n");
            return;
        }
        QWidget* active = QApplication::activeWindow();
        if (!active)
            return;
        std::fprintf(stderr, "SIGUSR2 pActiveWindow isModal        %s\n", TrueFalse(active->isModal()));
        std::fprintf(stderr, "SIGUSR2 pActiveWindow isFocusEnabled %s\n",
                     TrueFalse(active->focusPolicy() != Qt::NoFocus));
        std::fprintf(stderr, "SIGUSR2 pActiveWindow hasFocus       %s\n", TrueFalse(active->hasFocus()));
        // close sends a close event, which the window may still refuse.
        if (active->isModal())
            active->close();
    });
}
