// The library lock, the shared stopwatch and the library's message hooks.
#pragma once

// printf-style hook through which the library's own diagnostics leave it.
typedef void (*FPL_MessageHookFn)(const char* format, ...);

// Hook for lines meant for the program log: a level (0 consistency check,
// 1 fatal, 2 error, 3 warning, 5.. information) and the finished text. The
// program installs one that writes its program log; until then the lines go
// to the message hook.
typedef void (*FPL_LogHookFn)(int level, const char* text);

// Takes the library lock; blocks until the calling thread holds it. A
// thread that already holds it is let through (logged as an error) and must
// unlock once per lock.
void FPL_Lock();
// Releases the lock when the calling thread holds it; otherwise nothing.
void FPL_Unlock();
// Takes the lock without blocking, in at most three tries.
bool FPL_TryLock();
// True when the calling thread holds the library lock.
bool FPL_IsLocked();
// True when any thread holds the library lock (diagnostics only).
bool FPL_LockHeldByAnyThread();

// Holds the library lock for a scope unless the calling thread holds it
// already (then it is left as it is).
class FPL_ScopedLock
{
public:
    FPL_ScopedLock()
        : m_taken(!FPL_IsLocked())
    {
        if (m_taken)
            FPL_Lock();
    }
    ~FPL_ScopedLock()
    {
        if (m_taken)
            FPL_Unlock();
    }
    FPL_ScopedLock(const FPL_ScopedLock&) = delete;
    FPL_ScopedLock& operator=(const FPL_ScopedLock&) = delete;

private:
    bool m_taken;
};

void FPL_StopwatchStart();
int FPL_StopwatchElapsed();
// Logs "<label>: <n>ms" at level 8 when more than 50 ms have passed.
void FPL_StopwatchReport(const char* label);

void FPL_SetMessageHook(FPL_MessageHookFn hook);
FPL_MessageHookFn FPL_GetMessageHook();
void FPL_NullMessageHook(const char* format, ...);

void FPL_SetLogHook(FPL_LogHookFn hook);
// Formats a line and hands it to the log hook.
void FPL_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats a message and hands it to the message hook.
void FPL_Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
