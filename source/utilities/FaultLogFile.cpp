#include "utilities/FaultLogFile.h"

#include "utilities/FileUtilities.h"

#include "utilities/ProgramLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

namespace {

const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// A damaged file logs its first few bad lines one by one, then only a count.
const int kBadLinesLogged = 5;
// Longer lines are no fault-log lines (a garbled or foreign file).
const qint64 kMaxLineLength = 4096;

// The line "time > text" as an entry; false for a damaged line.
bool ParseLine(const QString& line, SFaultLogEntry& entry)
{
    const qsizetype mark = line.indexOf('>');
    if (mark < 1)
        return false;
    QString timeText = line.left(mark - 1).trimmed();
    timeText.replace(' ', 'T');
    const QDateTime time = QDateTime::fromString(timeText, Qt::ISODate);
    if (!time.isValid())
        return false;
    entry.m_time = time;
    entry.m_text = line.mid(mark + 1).trimmed();
    return true;
}

} // namespace

CFaultLogFile::CFaultLogFile(const QString& path) : m_path(path)
{
    if (!m_path.isEmpty() && QFileInfo::exists(m_path))
        Load();
}

void CFaultLogFile::Trim()
{
    while (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
}

void CFaultLogFile::Load()
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Trim();
        return;
    }

    m_entries.clear();
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Latin1);
    int lineNumber = 0;
    int badLines = 0;
    QString line;
    while (in.readLineInto(&line, kMaxLineLength)) {
        ++lineNumber;
        if (line.size() >= kMaxLineLength) {
            // The rest of an over-long line comes in further reads; none of
            // them may pass for an entry of its own.
            while (line.size() >= kMaxLineLength && in.readLineInto(&line, kMaxLineLength)) {
            }
            if (++badLines <= kBadLinesLogged)
                CProgramLog::Log(eLogWarning, "Fault log %s: line %d is too long and skipped", qPrintable(m_path),
                                 lineNumber);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        SFaultLogEntry entry;
        if (!ParseLine(line, entry)) {
            if (++badLines <= kBadLinesLogged)
                CProgramLog::Log(eLogWarning, "Fault log %s: line %d is damaged and skipped",
                                 qPrintable(m_path), lineNumber);
            continue;
        }
        m_entries.append(entry);
        // Keep memory bounded however long the file is.
        if (m_entries.size() > kMaxEntries)
            m_entries.removeFirst();
    }
    if (badLines > kBadLinesLogged)
        CProgramLog::Log(eLogWarning, "Fault log %s: %d damaged lines skipped in all", qPrintable(m_path),
                         badLines);
    Trim();
}

void CFaultLogFile::Add(const QString& text)
{
    SFaultLogEntry entry;
    const QDateTime now = QDateTime::currentDateTime();
    // Whole seconds, as the file keeps them.
    entry.m_time = now.addMSecs(-now.time().msec());
    // One entry is one line.
    entry.m_text = text;
    entry.m_text.replace('\r', ' ').replace('\n', ' ');
    m_entries.append(entry);
    Trim();
    Save();
}

bool CFaultLogFile::Save() const
{
    if (m_path.isEmpty())
        return false;
    if (WriteWouldLeaveCard(m_path.toStdString())) {
        CProgramLog::Log(eLogError, "Fault log %s not written: a link leads it off the data card", qPrintable(m_path));
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(eLogError, "Fault log %s cannot be written", qPrintable(m_path));
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Latin1);
    for (const SFaultLogEntry& entry : m_entries)
        out << entry.m_time.toString(kTimeFormat) << " > " << entry.m_text << "\r\n";
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        CProgramLog::Log(eLogError, "Fault log %s cannot be written", qPrintable(m_path));
        return false;
    }
    return true;
}

bool CFaultLogFile::Clear()
{
    if (m_path.isEmpty())
        return false;
    m_entries.clear();
    return QFile::remove(m_path);
}
