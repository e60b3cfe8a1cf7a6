#include "libs/records/RecordLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Records {

namespace {

void StandardErrorHook(int level, const char* text)
{
    std::fprintf(stderr, "[%d] %s\n", level, text);
}

std::atomic<LogHookFn> g_hook{&StandardErrorHook};

} // namespace

void SetLogHook(LogHookFn hook)
{
    g_hook.store(hook ? hook : &StandardErrorHook, std::memory_order_release);
}

void Log(int level, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_hook.load(std::memory_order_acquire)(level, text);
}

void AssertFailed(const char* expression, const char* file, int line)
{
    Log(0, "ASSERT: \"%s\" in %s (%d)", expression, file, line);
}

} // namespace Records
