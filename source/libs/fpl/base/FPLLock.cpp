// The library lock knows which thread holds it: code that can be reached
// both with and without the lock held asks FPL_IsLocked, and a plain "held"
// flag would let a second thread run unlocked while the first one holds it.
#include "libs/fpl/base/FPLLock.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

std::mutex _fpl_LockMutex;
std::atomic<bool> _fpl_LockHeld{false};
std::atomic<std::thread::id> _fpl_LockOwner{std::thread::id()};
// Re-entries by the owner; only touched by the owning thread.
int _fpl_LockDepth = 0;

std::atomic<long long> _fpl_StopwatchStartMs{0};

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void DefaultLogHook(int level, const char* text)
{
    static const char* const kPrefix[] = {"ASSERT FAILED: ", "FATAL ERROR: ", "ERROR: ", "WARNING: "};
    const char* prefix = (level >= 0 && level <= 3) ? kPrefix[level] : "";
    FPL_GetMessageHook()("%s%s", prefix, text);
}

std::atomic<FPL_MessageHookFn> _fpl_MessageHook{&FPL_NullMessageHook};
std::atomic<FPL_LogHookFn> _fpl_LogHook{&DefaultLogHook};

bool OwnedByMe()
{
    return _fpl_LockHeld.load(std::memory_order_acquire)
        && _fpl_LockOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void TakeOwnership()
{
    _fpl_LockOwner.store(std::this_thread::get_id(), std::memory_order_release);
    _fpl_LockDepth = 0;
    _fpl_LockHeld.store(true, std::memory_order_release);
}

} // namespace

void FPL_Lock()
{
    if (OwnedByMe()) {
        // Re-entry by the holder would deadlock a plain mutex; let it
        // through and count it so that the outer unlock still releases.
        ++_fpl_LockDepth;
        FPL_Log(2, "FPL: probable recursive lock acquired!?!");
        return;
    }
    const long long start = NowMs();
    int polls = 0;
    while (_fpl_LockHeld.load(std::memory_order_acquire)) {
        if (++polls > 999) {
            FPL_Log(3, "FPL: possible recursive lock attempt!?!");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    _fpl_LockMutex.lock();
    TakeOwnership();
    const long long waited = NowMs() - start;
    if (waited > 50)
        FPL_Log(12, "a Thread waited %dms for FPL Lock", static_cast<int>(waited));
}

void FPL_Unlock()
{
    if (!OwnedByMe())
        return; // not held, or held by another thread: never release theirs
    if (_fpl_LockDepth > 0) {
        --_fpl_LockDepth;
        return;
    }
    _fpl_LockOwner.store(std::thread::id(), std::memory_order_release);
    _fpl_LockHeld.store(false, std::memory_order_release);
    _fpl_LockMutex.unlock();
}

bool FPL_TryLock()
{
    if (OwnedByMe()) {
        ++_fpl_LockDepth;
        return true;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!_fpl_LockHeld.load(std::memory_order_acquire) && _fpl_LockMutex.try_lock()) {
            TakeOwnership();
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

bool FPL_IsLocked()
{
    return OwnedByMe();
}

bool FPL_LockHeldByAnyThread()
{
    return _fpl_LockHeld.load(std::memory_order_acquire);
}

void FPL_StopwatchStart()
{
    _fpl_StopwatchStartMs.store(NowMs(), std::memory_order_relaxed);
}

int FPL_StopwatchElapsed()
{
    return static_cast<int>(NowMs() - _fpl_StopwatchStartMs.load(std::memory_order_relaxed));
}

void FPL_StopwatchReport(const char* label)
{
    const int elapsed = FPL_StopwatchElapsed();
    if (elapsed > 50)
        FPL_Log(8, "%s: %dms", label ? label : "", elapsed);
}

void FPL_NullMessageHook(const char*, ...) {}

void FPL_SetMessageHook(FPL_MessageHookFn hook)
{
    _fpl_MessageHook.store(hook ? hook : &FPL_NullMessageHook);
}

FPL_MessageHookFn FPL_GetMessageHook()
{
    return _fpl_MessageHook.load();
}

void FPL_SetLogHook(FPL_LogHookFn hook)
{
    _fpl_LogHook.store(hook ? hook : &DefaultLogHook);
}

void FPL_Log(int level, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _fpl_LogHook.load()(level, text);
}

void FPL_Message(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _fpl_MessageHook.load()("%s", text);
}
