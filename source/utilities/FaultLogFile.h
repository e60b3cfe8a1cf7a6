#ifndef UTILITIES_FAULTLOGFILE_H
#define UTILITIES_FAULTLOGFILE_H

// The recent fault history of one device: a small text file on the data card
// holding the newest 100 entries, oldest first, one per line:
//   2008-09-17 14:11:53 > text<CR><LF>
// It is rewritten whenever an entry is added. The owner serialises its use.

#include <QDateTime>
#include <QList>
#include <QString>

struct SFaultLogEntry
{
    QDateTime m_time; // local date and time
    QString m_text;
};

class CFaultLogFile
{
public:
    static constexpr int kMaxEntries = 100;

    // Loads the file when it exists.
    explicit CFaultLogFile(const QString& path);
    // Writes nothing: owners call Save before they destroy the object.
    virtual ~CFaultLogFile() = default;

    // Replaces the entries by the file's newest 100. A line that is not a
    // time stamp, " > " and a text, or one of 4096 characters or more, is
    // skipped whole with a program-log line. When the file cannot be read
    // the entries in memory stay.
    void Load();
    // Appends an entry stamped now, keeps the newest 100 and saves.
    void Add(const QString& text);
    // Rewrites the file from the entries (through a temporary file, so a
    // power cut never leaves half a file). False when it could not be written.
    bool Save() const;
    // Empties the entries and deletes the file; true when the file was removed.
    bool Clear();

    const QList<SFaultLogEntry>& GetEntries() const { return m_entries; }
    const QString& GetPath() const { return m_path; }

private:
    void Trim();

    QString m_path;
    QList<SFaultLogEntry> m_entries; // oldest first
};

#endif
