#ifndef LIBS_RECORDS_RECORDLOG_H
#define LIBS_RECORDS_RECORDLOG_H

// The log line of the record and packet codecs. They need no Qt and no
// program log, so they report through a hook: the program log installs
// itself as soon as it is linked (utilities/ProgramLog.cpp); until then, and
// in a build without the program (the ARM cross build of the Qt-free
// libraries), lines go to standard error. Levels as the program log's:
// 0 failed consistency check, 2 error, 3 warning, 5 and up information.

#if defined(__GNUC__)
#define RECORDS_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define RECORDS_PRINTF(fmt, args)
#endif

namespace Records {

typedef void (*LogHookFn)(int level, const char* text);

// Null restores the standard-error hook.
void SetLogHook(LogHookFn hook);
void Log(int level, const char* format, ...) RECORDS_PRINTF(2, 3);
// A failed consistency check at level 0, with its source position.
void AssertFailed(const char* expression, const char* file, int line);

} // namespace Records

// Checks a condition the caller must hold; a failure is logged, never fatal:
// the codec then goes on with a safe result.
#define RECORDS_ASSERT(cond)                                                  \
    do {                                                                      \
        if (!(cond))                                                          \
            Records::AssertFailed(#cond, __FILE__, __LINE__);                 \
    } while (0)

#endif
