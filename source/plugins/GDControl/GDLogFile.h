#ifndef PLUGINS_GDCONTROL_GDLOGFILE_H
#define PLUGINS_GDCONTROL_GDLOGFILE_H

// The levelling diagnostics files of one blade: a plain run of fixed-size
// records of little-endian single-precision numbers in the card's
// diagnostics folder, one file for operating records (24 bytes) and one
// for calibration records (20 bytes), each opened at its first record.
//
// A file larger than kRotateAtOpenBytes found at the first record is kept
// as ".old" (".old" to ".old2", ".old2" to ".old3"); a smaller one is
// continued, cut back to whole records. While open, a file that reaches
// kRotateOpenBytes is rotated the same way and started again, and what was
// written is flushed at least every kFlushMs.

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

class CGDLogFile
{
public:
    static constexpr int kOperatingFields = 6;
    static constexpr int kCalibrationFields = 5;
    static constexpr qint64 kRotateAtOpenBytes = 10000;
    static constexpr qint64 kRotateOpenBytes = 4 * 1024 * 1024;
    static constexpr std::int64_t kFlushMs = 2000;

    // baseName "GDdata" / "GDCalData" get suffix ("" for the first blade).
    explicit CGDLogFile(const QString& suffix = QString());
    ~CGDLogFile();
    CGDLogFile(const CGDLogFile&) = delete;
    CGDLogFile& operator=(const CGDLogFile&) = delete;

    // Appends one record (6 fields operating, 5 calibration); nowMs is the
    // caller's monotonic clock. False when it could not be written.
    bool Write(bool operating, const float* fields, std::int64_t nowMs);
    void Close();

    // The card's diagnostics folder and the two file names.
    static QString Folder();
    QString FileName(bool operating) const;
    // path -> path.old -> path.old2 -> path.old3 (the oldest is lost).
    static void Rotate(const QString& path);

private:
    struct SFile {
        std::unique_ptr<QFile> file;
        bool failed = false; // the open failed: not tried again
        std::int64_t lastFlushMs = 0;
    };
    bool Open(SFile& slot, bool operating, std::int64_t nowMs);

    QString m_suffix;
    SFile m_files[2]; // 0 operating, 1 calibration
};

#endif
