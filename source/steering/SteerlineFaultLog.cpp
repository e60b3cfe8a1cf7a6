/*
 * Keeps one process-wide fault log whose state, guarded by a single mutex, holds the path, the
 * recent lines and the text that could not yet be written. Init must run first: logging, clearing
 * and listing enter through Lock, which refuses a closed log and otherwise leaves the mutex held
 * for a CHeld to release. A logged line is stamped, kept in memory and appended to the file behind
 * any waiting text; if that fails it joins the waiting text. The clearing calls read the file as
 * whole lines, sort them by marker position and content, and rename a rewritten file into place.
 */
#include "steering/SteerlineFaultLog.h"

#include "platform/Paths.h"

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QSaveFile>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <vector>

const char CSXFaultLog::kMarker[] = "======== Faults Cleared To Here ==========";

namespace {

struct SFaultLogState
{
    QMutex lock;
    bool initialised = false;
    bool fileLogging = false;
    QString path; // the real location
    int sizeLimit = 0;
    int bufferSize = 0;
    QByteArray buffer; // null while nothing waits
    bool overflowed = false;
    int lost = 0;
    std::deque<QByteArray> lines; // logged since Init or the last clear, newest last
};

SFaultLogState& State()
{
    // Built on the first call, so no other static object has to be set up before it. Path and
    // IsInitialised take the same non-recursive mutex, so code that already holds it must read the
    // fields directly.
    static SFaultLogState state;
    return state;
}

// Unlocks on every way out of a function that had the lock.
class CHeld
{
public:
    // Does not lock: the mutex must already have been taken by Lock, and exactly one CHeld may be
    // made for each successful Lock.
    explicit CHeld(QMutex& lock) : m_lock(lock) {}
    ~CHeld() { m_lock.unlock(); }
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;

private:
    QMutex& m_lock;
};

const QByteArray kCRLF("\r\n");

QByteArray Stamp()
{
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(CProgramLog::GetLocalTimeOffset());
    // The C locale keeps the month names the same whatever the display's language. The stamp takes
    // 19 characters.
    return QLocale::c().toString(now, "ddMMMyy hh:mm:ss - ").toLatin1();
}

bool FolderReady(const QString& path)
{
    return QFileInfo(path).absoluteDir().exists();
}

bool IsMarker(const QByteArray& line)
{
    // Tests the start only, so the line end does not matter, and a logged text that quotes the
    // marker is not taken for one because its stamp comes first.
    return line.startsWith(CSXFaultLog::kMarker);
}

bool IsFaultLine(const QByteArray& line)
{
    return line.contains("F#");
}

// The file in whole lines, each with its line end. False when it cannot be
// read; a missing file reads as no lines when missingIsEmpty.
bool ReadLines(const QString& path, std::vector<QByteArray>& lines, bool missingIsEmpty)
{
    lines.clear();
    QFile file(path);
    CProgramLog::Log(eLogTrace, "Open File %s", qPrintable(path));
    if (!file.exists() && missingIsEmpty)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("Unable to open log file, cause = %s\n", qPrintable(file.errorString()));
        return false;
    }
    const QByteArray all = file.readAll();
    const bool ok = file.error() == QFileDevice::NoError;
    CProgramLog::Log(eLogTrace, "Close File %s", qPrintable(path));
    file.close();
    if (!ok) {
        qDebug("Unable to read log file, cause = %s\n", qPrintable(file.errorString()));
        return false;
    }
    int start = 0;
    while (start < all.size()) {
        int end = all.indexOf('\n', start);
        // A last line without a line end is kept as it is: "a\r\nb" gives "a\r\n" and then "b".
        // Callers that append after it must add the line end themselves.
        end = end < 0 ? all.size() : end + 1;
        lines.push_back(all.mid(start, end - start));
        start = end;
    }
    return true;
}

// Replaces the file with the lines in one step (scratch file and rename).
bool ReplaceFile(const QString& path, const std::vector<QByteArray>& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug("Unable to open scratch log file, cause = %s\n", qPrintable(file.errorString()));
        return false;
    }
    for (const QByteArray& line : lines)
        file.write(line);
    // QSaveFile remembers a failed write and makes commit fail, so the single writes above need no
    // check; the existing file is then left untouched.
    if (!file.commit()) {
        qDebug("Unable rename scratch file, cause = %s\n", qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// Takes the lock of an open log; false (not held) otherwise.
bool Lock(const char* operation)
{
    // On success the mutex stays locked on return, so the caller must make its CHeld at once,
    // before any other way out.
    if (!CProgramLog::TryLockFor(&State().lock, CSXFaultLog::kLockWaitMs)) {
        qDebug("CSXFaultLog::%s - Unable to obtain mutex...", operation);
        return false;
    }
    if (!State().initialised) {
        State().lock.unlock();
        qDebug("CSXFaultLog::%s - log not open", operation);
        return false;
    }
    return true;
}

void BufferLine(SFaultLogState& s, const QByteArray& line)
{
    // A null buffer means that nothing waits, so the opening note is added once per outage and
    // WriteBuffer must set the buffer back to null.
    if (s.buffer.isNull()) {
        s.buffer = QByteArray("Log buffering started\r\n");
        s.buffer.reserve(s.bufferSize);
    }
    // The opening note counts towards the limit: with a bufferSize of 100 its 23 bytes and a
    // 50-byte line make 73, and a further 27-byte line reaches 100 and is lost. After the first
    // loss even short lines are refused, so the kept text has no gap in the middle. A size of 0
    // keeps no line and only counts.
    if (s.overflowed || s.buffer.size() + line.size() >= s.bufferSize) {
        s.overflowed = true;
        ++s.lost;
        return;
    }
    s.buffer.append(line);
}

void WriteBuffer(SFaultLogState& s, QFile& file)
{
    if (s.buffer.isNull())
        return;
    file.write(s.buffer);
    file.write("Log buffering ended\r\n");
    if (s.lost > 0)
        file.write(QByteArray::number(s.lost) + " messages could not be logged\r\n");
    s.lost = 0;
    s.overflowed = false;
    s.buffer = QByteArray();
}

void RollOver(SFaultLogState& s)
{
    // The earlier roll-over file goes first because QFile::rename does not replace an existing
    // file. If the rename fails, the log stays under its own name, WriteLine goes on appending to
    // it, and the next line tries again.
    const QString old = CSXFaultLog::RollOverName(s.path);
    QFile::remove(old);
    const bool renamed = QFile::rename(s.path, old);
    CProgramLog::Log(renamed ? eLogInfo : eLogWarning, "File limit (%d bytes) reached! Renamed %s to %s. %s",
                     s.sizeLimit, qPrintable(s.path), qPrintable(old), renamed ? "" : "RENAME FAILED!");
}

// Appends the line (and what waits before it) to the file; false when the
// file cannot be written now.
bool WriteLine(SFaultLogState& s, const QByteArray& line)
{
    if (!FolderReady(s.path))
        return false;
    CProgramLog::Log(eLogTrace, "Open File %s", qPrintable(s.path));
    QFile file(s.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qDebug("Unable to open log file, cause = %s\n", qPrintable(file.errorString()));
        return false;
    }
    // The size is tested before writing, so the file may pass the limit by whatever is written
    // next. A limit of 0 or less turns rolling over off.
    if (s.sizeLimit > 0 && file.size() >= s.sizeLimit) {
        // Closed before the rename so that the second open creates a new file under the path
        // instead of writing on into the renamed one.
        file.close();
        RollOver(s);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            qDebug("Unable to open log file, cause = %s\n", qPrintable(file.errorString()));
            return false;
        }
    }
    // Waiting text goes out first to keep the file in the order of logging; after a roll-over it
    // lands in the new file.
    WriteBuffer(s, file);
    const bool ok = file.write(line) == line.size() && file.flush();
    CProgramLog::Log(eLogTrace, "Close File %s", qPrintable(s.path));
    file.close();
    return ok;
}

} // namespace

void CSXFaultLog::Init(const QString& path, int sizeLimit, int bufferSize)
{
    SFaultLogState& s = State();
    QMutexLocker guard(&s.lock);
    s.path = Platform::Path(path);
    s.sizeLimit = sizeLimit;
    s.bufferSize = bufferSize > 0 ? bufferSize : 0;
    // A repeated Init drops waiting text without writing it; Close is the call that tries to write
    // it.
    s.buffer = QByteArray();
    s.overflowed = false;
    s.lost = 0;
    s.fileLogging = true;
    s.initialised = true;
    s.lines.clear();
}

void CSXFaultLog::Close()
{
    SFaultLogState& s = State();
    QMutexLocker guard(&s.lock);
    if (!s.initialised)
        return;
    // Cleared before the last write, so a Log call that gets the mutex afterwards is refused by
    // Lock.
    s.initialised = false;
    if (!s.buffer.isNull() && FolderReady(s.path)) {
        QFile file(s.path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            WriteBuffer(s, file);
    }
    s.buffer = QByteArray();
    s.lines.clear();
}

bool CSXFaultLog::IsInitialised()
{
    QMutexLocker guard(&State().lock);
    return State().initialised;
}

QString CSXFaultLog::Path()
{
    QMutexLocker guard(&State().lock);
    return State().path;
}

QString CSXFaultLog::RollOverName(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    // A dot counts only after the last slash: "/a/log.txt" becomes "/a/log.old", while "/a.b/log"
    // becomes "/a.b/log.old". With neither character both positions are -1 and the suffix is
    // appended.
    if (dot > slash)
        return path.left(dot) + ".old";
    return path + ".old";
}

bool CSXFaultLog::Log(const char* format, ...)
{
    // Taken before waiting for the mutex, so the stamp gives the time of the call and not the time
    // the lock was had.
    const QByteArray stamp = Stamp();
    if (!Lock("Log"))
        return false;
    SFaultLogState& s = State();
    CHeld held(s.lock);

    char text[kMaxTextLength + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) {
        qDebug("CSXFaultLog::Log vsnprintf error %d", n);
        text[0] = '\0';
    }
    // A line end inside the text would split the line in the file.
    for (char* c = text; *c != '\0'; ++c)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
    QByteArray line = stamp + text;
    // With the 19-character stamp, 2026 characters of text remain. Cutting before CR LF is added
    // keeps the line end whole.
    if (line.size() > kMaxLineLength)
        line.truncate(kMaxLineLength);
    // The line is passed as an argument, so a percent sign in it is not read as a format.
    qDebug("%s", line.constData());
    line += kCRLF;

    s.lines.push_back(line);
    while (s.lines.size() > static_cast<std::size_t>(kMaxMemoryLines))
        s.lines.pop_front();

    if (s.fileLogging && !WriteLine(s, line))
        BufferLine(s, line);
    return true;
}

bool CSXFaultLog::ClearActiveFaultsInLog()
{
    if (!Lock("ClearActiveFaultsInLog"))
        return false;
    SFaultLogState& s = State();
    CHeld held(s.lock);
    // Done before the file is touched, so the active list is empty even when the rewrite below
    // fails.
    s.lines.clear();
    if (!FolderReady(s.path))
        return false;
    std::vector<QByteArray> lines;
    if (!ReadLines(s.path, lines, true))
        return false;

    // Equal to lines.size() while no marker has been found. A missing or unmarked file therefore
    // counts as all history and just gets the marker at its end.
    std::size_t first = lines.size();
    int markers = 0;
    bool faultBelow = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsMarker(lines[i])) {
            ++markers;
            if (first == lines.size())
                first = i;
        } else if (first != lines.size() && IsFaultLine(lines[i])) {
            faultBelow = true;
        }
    }
    if (markers == 1 && !faultBelow)
        return true; // every fault line is history already
    // The history, then the faults that were below the first marker, then
    // one marker as the last line.
    std::vector<QByteArray> out(lines.begin(), lines.begin() + static_cast<long>(first));
    if (!out.empty() && !out.back().endsWith('\n'))
        out.back() += kCRLF;
    // Lines below the first marker survive only if they are fault lines, and old markers are
    // dropped: history, marker, fault, other, marker becomes history, fault, marker.
    for (std::size_t i = first; i < lines.size(); ++i)
        if (!IsMarker(lines[i]) && IsFaultLine(lines[i]))
            out.push_back(lines[i].endsWith('\n') ? lines[i] : lines[i] + kCRLF);
    out.push_back(QByteArray(kMarker) + kCRLF);
    return ReplaceFile(s.path, out);
}

bool CSXFaultLog::GetFaultList(QStringList& list, const QString& kind, bool active)
{
    if (!Lock("GetFaultList"))
        return false;
    SFaultLogState& s = State();
    CHeld held(s.lock);
    if (active) {
        for (const QByteArray& line : s.lines) {
            QString text = QString::fromUtf8(line);
            if (text.contains(kind)) {
                text.remove(kind);
                list.append(text);
            }
        }
        return true;
    }
    // A log that was never written (no file, not even its folder) holds no
    // history: an empty one. Only a file that is there and cannot be read
    // fails.
    std::vector<QByteArray> lines;
    // The list is appended to, not emptied, so a caller that wants only this result must pass an
    // empty one.
    if (FolderReady(s.path) && !ReadLines(s.path, lines, true))
        return false;
    for (const QByteArray& line : lines) {
        if (IsMarker(line))
            break;
        if (!IsFaultLine(line))
            continue;
        QString text = QString::fromUtf8(line);
        if (text.contains(kind)) {
            text.remove(kind);
            list.append(text);
        }
    }
    return true;
}

bool CSXFaultLog::ClearFaultHistory(const QString& kind)
{
    if (!Lock("ClearFaultHistory"))
        return false;
    SFaultLogState& s = State();
    CHeld held(s.lock);
    if (!FolderReady(s.path))
        return false;
    std::vector<QByteArray> lines;
    // Unlike the other readers, this one fails when the file is missing, as there is nothing to
    // rewrite.
    if (!ReadLines(s.path, lines, false))
        return false;

    const QString scratchPath = s.path + ".scratch";
    CProgramLog::Log(eLogTrace, "Open File %s", qPrintable(scratchPath));
    QFile scratch(scratchPath);
    if (!scratch.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug("Unable to open scratch log file, cause = %s\n", qPrintable(scratch.errorString()));
        return false;
    }
    bool history = true;
    for (const QByteArray& line : lines) {
        // From the first marker on, each line is copied whatever it contains, so active faults of
        // this kind stay.
        if (history && IsMarker(line))
            history = false;
        if (history && QString::fromUtf8(line).contains(kind))
            continue;
        scratch.write(line);
    }
    const bool written = scratch.flush() && scratch.error() == QFileDevice::NoError;
    scratch.close();
    if (!written) {
        qDebug("Unable to write scratch log file, cause = %s\n", qPrintable(scratch.errorString()));
        QFile::remove(scratchPath);
        return false;
    }

    // The suffix is added to the full name, so "log.txt" is kept as "log.txt.old", apart from the
    // "log.old" of a roll-over.
    const QString old = s.path + ".old";
    QFile::remove(old);
    QFile log(s.path);
    // The log moves aside before the scratch file takes its name, because a rename onto an
    // existing file fails.
    if (!log.rename(old)) {
        qDebug("Unable rename log file, cause = %s\n", qPrintable(log.errorString()));
        QFile::remove(scratchPath);
        return false;
    }
    if (!scratch.rename(s.path)) {
        qDebug("Unable rename scratch file, cause = %s\n", qPrintable(scratch.errorString()));
        // Put the log back where its readers look for it.
        QFile::rename(old, s.path);
        return false;
    }
    return true;
}
