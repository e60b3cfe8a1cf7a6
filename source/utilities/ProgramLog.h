#ifndef UTILITIES_PROGRAMLOG_H
#define UTILITIES_PROGRAMLOG_H

// The program log: one text file of time-stamped lines, written from any
// thread. The file is opened, appended to and closed for each line; at its
// maximum size it is moved aside to one older generation (".old"); while it
// cannot be written, lines wait in a bounded buffer and are written, with the
// count of those lost, as soon as it opens again.
//
// Lines logged before the log is first opened (at start-up the configuration
// loads before the application opens the log) are kept, up to a bound, with
// their time stamps, and written first when Init opens it; the count of any
// that did not fit follows them. Lines after Close are not written.
//
// Levels: 0 failed consistency check, 1 fatal error, 2 error, 3 warning,
// 4 plain text without time stamp, 5..14 information of growing detail.
// A line is written when its level is at or below the threshold.

#include <QMutex>

#if defined(__GNUC__)
#define PELVAN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PELVAN_PRINTF(fmt, args)
#endif

// The levels by name. 5 to 14 carry information of growing detail: 5 what
// an installer reads (start, stop, states), 8 threads and hardware, 14 the
// finest tracing.
enum ELogLevel {
    eLogCheckFailed = 0,
    eLogFatal = 1,
    eLogError = 2,
    eLogWarning = 3,
    eLogPlain = 4,
    eLogInfo = 5,
    eLogDetail = 6,
    eLogVerbose = 7,
    eLogDebug = 8,
    eLogTrace = 9,
    eLogTrace2 = 10,
    eLogTrace3 = 11,
    eLogTrace4 = 12,
    eLogTrace5 = 13,
    eLogTraceAll = 14,
};

class CProgramLog
{
public:
    // A consistency check that reports through the log with its source position.
    CProgramLog(int line, const char* file);

    static void Init(const char* path, int maximumSize, unsigned int bufferCapacity);
    static void Close();

    // False only when the log lock could not be taken within 2000 ms.
    static bool Log(int level, const char* format, ...) PELVAN_PRINTF(2, 3);

    // "File %s, line %i - \"%s\"" at level 0.
    bool LogAndAssert(const char* format, ...) PELVAN_PRINTF(2, 3);

    static void SetLogLevel(int level);

    // The log's local time is UTC plus this offset. The application sets it
    // when it sets the time zone, so no thread that writes a line reads the
    // time zone from the environment while another changes it. Until then
    // it is the offset of the zone the program started in.
    static void SetLocalTimeOffset(int seconds);
    static int GetLocalTimeOffset();
    static int GetLogLevel();
    static bool LogFileExists();
    static bool IsLogFileWritable();

    // Tries the lock every 7 ms for up to ms milliseconds (ms / 7 tries).
    static bool TryLockFor(QMutex* lock, int ms);

private:
    int m_line;
    const char* m_file;
};

// For callers without classes (the guidance path library): Log(level, "%s", text).
extern "C" bool ProgramLogText(int level, const char* text);

class CThreadUtils
{
public:
    static void msleep(unsigned long milliseconds);
};

// Consistency check written to the log with this source position.
#define LOG_ASSERT(cond)                                                      \
    do {                                                                      \
        if (!(cond))                                                          \
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", #cond);        \
    } while (0)

// Consistency check on the Qt warning channel: "ASSERT: \"%s\" in %s (%d)".
// It reports and carries on, never aborts.
void PelvanAssertFailed(const char* expression, const char* file, int line);
#define PELVAN_ASSERT(cond)                                                   \
    do {                                                                      \
        if (!(cond))                                                          \
            PelvanAssertFailed(#cond, __FILE__, __LINE__);                    \
    } while (0)

#endif
