#ifndef CORE_SIGNALTHREAD_H
#define CORE_SIGNALTHREAD_H

// The signal thread lets shell scripts and the system stop the display in an
// orderly way. It writes the process id to /var/run/kill-me.pid and takes
// SIGTERM, SIGQUIT, SIGFPE, SIGUSR1, SIGUSR2 and SIGHUP:
//   SIGTERM, SIGQUIT, SIGFPE  the shutdown request (bus type 12, sub-type 23,
//                             which the root window handles); the thread ends
//   SIGUSR2                   closes the active window when it is modal
//   SIGUSR1, SIGHUP           a line on standard error only
//
// These signals reach this thread only when every other thread blocks them.
// A thread inherits the signal mask of the thread that creates it, so
// CSignalThread::BlockSignals() must be the first thing main does, before
// any other thread exists (Qt's, the bus's, the ports'); otherwise the kernel
// may hand SIGTERM to a thread that does not block it and end the process at
// once.
//
// Use (the application object owns the one signal thread):
//   int main(...) { CSignalThread::BlockSignals(); ... }
//   m_pSignalThread = new CSignalThread();
//   m_pSignalThread->Start();        // returns when the thread takes signals
//   ... m_pSignalThread->ThreadId() for the start-up log line ...
//   delete m_pSignalThread;          // stops and joins it
// Stop() may be called earlier; it wakes the thread through its own wake-up
// descriptor (no signal is needed) and returns only when the thread has ended.
//
// Widget work (the window-state lines on SIGTERM/SIGQUIT, the close on
// SIGUSR2) is posted to the GUI thread; this thread touches no widget.

#include "utilities/ThreadEndMark.h"
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class CSignalThread : public QThread
{
public:
    struct SHooks {
        // Asks the windows to shut the display down. Unset: waits until the
        // bus has a taker for hardware events, then CSystem::requestShutdown.
        std::function<void()> requestShutdown;
    };

    // Blocks the signals the thread takes in the calling thread (and every
    // thread it creates afterwards). False when the mask could not be set.
    static bool BlockSignals();

    explicit CSignalThread(const SHooks& hooks = SHooks());
    // Stops and joins the thread first.
    ~CSignalThread() override;

    CSignalThread(const CSignalThread&) = delete;
    CSignalThread& operator=(const CSignalThread&) = delete;

    // Starts the thread and waits (up to 2 s) until it has written the pid
    // file and takes signals. False when it did not get there in time (it
    // still runs and Stop still ends it). Only the first call starts.
    bool Start();
    // Asks the loop to end, wakes it and waits until the thread has ended.
    // Safe when not started, already ended, or called more than once.
    void Stop();

    // The process id written to the pid file, and the kernel's id of the
    // thread; both 0 until the thread runs.
    int ProcessId() const { return m_nProcessId.load(); }
    int ThreadId() const { return m_nThreadId.load(); }
    // The loop ended on SIGTERM, SIGQUIT or SIGFPE.
    bool ShutdownRequested() const { return m_bShutdownRequested.load(); }

protected:
    void run() override;

private:
    CThreadEndMark m_endMark;
    // The next signal taken, 0 when woken for a stop, -1 on a failure.
    int WaitForSignal(int signalFd);
    void WritePidFile();
    void RequestShutdown();
    // The default shutdown request: waits for a subscriber of hardware
    // events (or a stop), then publishes.
    void PublishShutdownRequest();
    static void PostWindowStateLog();
    static void PostCloseModalWindow();

    const SHooks m_hooks;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bShutdownRequested{false};
    std::atomic<int> m_nProcessId{0};
    std::atomic<int> m_nThreadId{0};
    // Written to wake the loop for a stop; -1 when it could not be made (the
    // loop then looks at the stop request every 100 ms).
    int m_nWakeFd = -1;

    std::mutex m_readyLock;
    std::condition_variable m_readyCondition;
    bool m_bReady = false;
};

#endif
