#include "utilities/ProgramLog.h"

#include "libs/records/RecordLog.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kMessageMax = 2046;  // formatted message, without the prefix
const int kLineMax = 2045;     // finished line, before CR LF
const char* const kRolloverNote = "Max log file size reached - starting new ProgramLog.txt";
const char* const kBufferingStarted = "Log buffering started\r\n";
const char* const kBufferingEnded = "Log buffering ended\r\n";
// Lines logged before the log is first opened (the configuration groups load
// before the application opens the log): kept up to this many, and bytes.
const std::size_t kEarlyLineLimit = 64;
const std::size_t kEarlyByteLimit = 16384;

struct LogState {
    bool initialised = false;
    std::string path;
    int maximumSize = 0;
    unsigned int lineCounter = 0;
    unsigned int checkMark = 0;
    char* pending = nullptr;      // lines not yet written, as one text
    unsigned int pendingLength = 0;
    unsigned int capacity = 0;
    bool overflow = false;
    int lostLines = 0;
    bool everOpened = false;
    std::vector<std::string> early; // finished lines, before the first Init
    std::size_t earlyBytes = 0;
    int earlyLost = 0;
};

// The threshold is read on every call without the lock.
std::atomic<int> g_threshold{5};
QMutex g_logLock;
LogState g_log;

const char* LevelPrefix(int level)
{
    switch (level) {
    case 0: return "ASSERT FAILED: ";
    case 1: return "FATAL ERROR: ";
    case 2: return "ERROR: ";
    case 3: return "WARNING: ";
    default: return "";
    }
}

// The offset of the zone the program started in, read once (before the
// threads that could change the zone exist).
int StartZoneOffset()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff);
}

std::atomic<int>& LocalTimeOffset()
{
    static std::atomic<int> offset{StartZoneOffset()};
    return offset;
}

// The C library's zone state is first read here, during static
// initialisation while the program is still one thread: a first log line
// from a worker thread then never reads the zone while the application
// thread sets it (SetLocalTimeOffset's caller).
[[maybe_unused]] const bool g_startZoneRead = (LocalTimeOffset(), true);

std::string TimeStamp()
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr) + LocalTimeOffset().load(std::memory_order_relaxed);
    std::tm local{};
    gmtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%s%02d %02d:%02d:%02d - ", local.tm_mday,
                  kMonths[local.tm_mon % 12], local.tm_year % 100, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

bool FileExists(const std::string& path, off_t* size = nullptr)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    if (size)
        *size = info.st_size;
    return true;
}

// "/var/log/ProgramLog.txt" -> "/var/log/ProgramLog.old". Only a '.' in the
// file name counts, so a dotted folder name is never cut.
std::string OlderGenerationPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".old";
    return path.substr(0, dot) + ".old";
}

// Called with the log lock held, or from Init.
void Rollover()
{
    FILE* file = std::fopen(g_log.path.c_str(), "ab");
    if (file) {
        std::fputs(kRolloverNote, file);
        std::fflush(file);
        std::fclose(file);
    } else {
        qDebug("Unable to note log rollover, cause = %s\n", std::strerror(errno));
    }
    if (FileExists(g_log.path)) {
        const std::string older = OlderGenerationPath(g_log.path);
        if (!FileExists(older) || std::remove(older.c_str()) == 0)
            std::rename(g_log.path.c_str(), older.c_str());
    }
}

void FreePending()
{
    delete[] g_log.pending;
    g_log.pending = nullptr;
    g_log.pendingLength = 0;
    g_log.overflow = false;
}

void AppendPending(const char* text, unsigned int length)
{
    std::memcpy(g_log.pending + g_log.pendingLength, text, length);
    g_log.pendingLength += length;
}

void BufferLine(const std::string& line)
{
    const unsigned int length = static_cast<unsigned int>(line.size());
    if (!g_log.pending) {
        const unsigned int header = static_cast<unsigned int>(std::strlen(kBufferingStarted));
        if (g_log.capacity == 0)
            return;
        g_log.pending = new (std::nothrow) char[g_log.capacity];
        if (!g_log.pending)
            return; // lost, uncounted
        g_log.pendingLength = 0;
        AppendPending(kBufferingStarted, header);
        if (header + length >= g_log.capacity) {
            g_log.overflow = true;
            ++g_log.lostLines;
            return;
        }
        AppendPending(line.data(), length);
        return;
    }
    if (g_log.overflow) {
        ++g_log.lostLines;
        return;
    }
    if (g_log.pendingLength + length >= g_log.capacity) {
        g_log.overflow = true;
        ++g_log.lostLines;
        return;
    }
    AppendPending(line.data(), length);
}

void WritePending(FILE* file)
{
    if (!g_log.pending)
        return;
    std::fwrite(g_log.pending, 1, g_log.pendingLength, file);
    std::fputs(kBufferingEnded, file);
    if (g_log.lostLines > 0)
        std::fprintf(file, "%d messages could not be logged\r\n", g_log.lostLines);
    g_log.lostLines = 0;
    FreePending();
}

// Everything below runs with the log lock held.
void WriteLine(const std::string& line)
{
    if (g_log.maximumSize > 0) {
        off_t size = 0;
        if (g_log.lineCounter >= g_log.checkMark && FileExists(g_log.path, &size)) {
            long long room = static_cast<long long>(g_log.maximumSize) - static_cast<long long>(size);
            if (room <= 0) {
                Rollover();
                room = g_log.maximumSize;
            }
            g_log.checkMark = static_cast<unsigned int>(room / 200 + 20);
        }
        ++g_log.lineCounter;
    }

    bool written = false;
    FILE* file = std::fopen(g_log.path.c_str(), "ab");
    if (file) {
        WritePending(file);
        written = std::fwrite(line.data(), 1, line.size(), file) > 0;
        std::fflush(file);
        std::fclose(file);
    } else {
        qDebug("Unable to open log file, cause = %s\n", std::strerror(errno));
    }
    if (!written)
        BufferLine(line);
}

// The finished line: time stamp (not for level 4), cut, line breaks as '|'.
void FinishLine(int level, std::string& line)
{
    if (level != 4)
        line.insert(0, TimeStamp());
    if (line.size() > static_cast<std::size_t>(kLineMax))
        line.resize(kLineMax);
    if (level >= 0 && level <= 3)
        qDebug("%s", line.c_str());
    for (char& c : line) {
        if (c == '\n')
            c = '|';
    }
    line += "\r\n";
}

// Before the first Init: kept, within the bounds, for Init to write first.
void KeepEarlyLine(std::string& line)
{
    if (g_log.early.size() >= kEarlyLineLimit || g_log.earlyBytes + line.size() > kEarlyByteLimit) {
        ++g_log.earlyLost;
        return;
    }
    g_log.earlyBytes += line.size();
    g_log.early.push_back(std::move(line));
}

void WriteEarlyLines()
{
    std::vector<std::string> early;
    early.swap(g_log.early);
    g_log.earlyBytes = 0;
    for (const std::string& line : early)
        WriteLine(line);
    if (g_log.earlyLost > 0) {
        std::string note = "WARNING: " + std::to_string(g_log.earlyLost) +
                           " messages logged before the log was opened could not be kept";
        FinishLine(4, note);
        WriteLine(note);
        g_log.earlyLost = 0;
    }
}

bool LogMessage(int level, const char* message)
{
    std::string line = LevelPrefix(level);
    line += message;

    if (!CProgramLog::TryLockFor(&g_logLock, 2000))
        return false;

    if (g_log.initialised) {
        FinishLine(level, line);
        WriteLine(line);
    } else if (!g_log.everOpened) {
        FinishLine(level, line);
        KeepEarlyLine(line);
    }
    g_logLock.unlock();
    return true;
}

bool FormatMessage(char* out, const char* format, va_list args, const char* who)
{
    const int result = std::vsnprintf(out, kMessageMax + 1, format ? format : "", args);
    if (result < 0) {
        qDebug("%s vsnprintf error %d", who, result);
        out[0] = '\0';
        return false;
    }
    return true;
}

// The record and packet codecs (libs/records) log into this log from the
// start: their hook is set while the program's statics are built, before any
// of them can run.
void LogRecordLine(int level, const char* text)
{
    CProgramLog::Log(level, "%s", text);
}
const bool g_recordLogHooked = (Records::SetLogHook(&LogRecordLine), true);

} // namespace

CProgramLog::CProgramLog(int line, const char* file) : m_line(line), m_file(file) {}

void CProgramLog::SetLocalTimeOffset(int seconds)
{
    LocalTimeOffset().store(seconds, std::memory_order_relaxed);
}

int CProgramLog::GetLocalTimeOffset()
{
    return LocalTimeOffset().load(std::memory_order_relaxed);
}

void CProgramLog::Init(const char* path, int maximumSize, unsigned int bufferCapacity)
{
    (void)GetLocalTimeOffset(); // the start zone is read here, on the opening thread
    g_logLock.lock();
    FreePending();
    g_log.lostLines = 0;
    g_log.capacity = bufferCapacity;
    g_log.path = path ? path : "";
    g_log.maximumSize = maximumSize;
    g_log.lineCounter = 0;
    g_log.checkMark = 0;
    off_t size = 0;
    if (maximumSize > 0 && FileExists(g_log.path, &size) && size > maximumSize)
        Rollover();
    g_log.initialised = true;
    // What was logged before the log could be opened goes first.
    if (!g_log.everOpened) {
        g_log.everOpened = true;
        WriteEarlyLines();
    }
    g_logLock.unlock();
}

void CProgramLog::Close()
{
    g_logLock.lock();
    g_log.initialised = false;
    FreePending();
    g_log.lostLines = 0;
    g_logLock.unlock();
}

bool CProgramLog::Log(int level, const char* format, ...)
{
    // Checked here without the lock; a line racing Init or Close is decided under it.
    if (level > g_threshold.load(std::memory_order_relaxed))
        return true;
    char message[kMessageMax + 1];
    va_list args;
    va_start(args, format);
    FormatMessage(message, format, args, "CProgramLog::Log");
    va_end(args);
    return LogMessage(level, message);
}

bool CProgramLog::LogAndAssert(const char* format, ...)
{
    char message[kMessageMax + 1];
    va_list args;
    va_start(args, format);
    FormatMessage(message, format, args, "CProgramLog::LogAndAssert");
    va_end(args);

    const char* file = m_file ? m_file : "";
    const char* backslash = std::strrchr(file, '\\');
    const char* name = backslash ? backslash + 1 : file;
    std::string text = "File ";
    text += name;
    text += ", line ";
    text += std::to_string(m_line);
    text += " - \"";
    text += message;
    text += "\"";
    return Log(0, "%s", text.c_str());
}

void CProgramLog::SetLogLevel(int level)
{
    g_threshold.store(level, std::memory_order_relaxed);
}

int CProgramLog::GetLogLevel()
{
    return g_threshold.load(std::memory_order_relaxed);
}

bool CProgramLog::LogFileExists()
{
    g_logLock.lock();
    const std::string path = g_log.path;
    g_logLock.unlock();
    return FileExists(path);
}

bool CProgramLog::IsLogFileWritable()
{
    g_logLock.lock();
    const std::string path = g_log.path;
    g_logLock.unlock();
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    return (info.st_mode & S_IWUSR) != 0;
}

bool CProgramLog::TryLockFor(QMutex* lock, int ms)
{
    if (!lock)
        return false;
    const int tries = ms / 7;
    for (int i = 0; i < tries; ++i) {
        if (lock->tryLock())
            return true;
        CThreadUtils::msleep(7);
    }
    return false;
}

extern "C" bool ProgramLogText(int level, const char* text)
{
    return CProgramLog::Log(level, "%s", text ? text : "");
}

void CThreadUtils::msleep(unsigned long milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void PelvanAssertFailed(const char* expression, const char* file, int line)
{
    qWarning("ASSERT: \"%s\" in %s (%d)", expression, file, line);
}
