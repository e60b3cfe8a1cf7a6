#ifndef STEERING_STEERLINEFAULTLOG_H
#define STEERING_STEERLINEFAULTLOG_H

// The steering controllers' fault history: one text file shared by both
// controllers, and the lines logged since it was opened in memory. Every
// line ends in CR LF; a logged line starts with the stamp
// "ddMMMyy hh:mm:ss - ". A fault line holds "F#" and the word of the
// controller it comes from ("Vehicle", "Implement"); readers select by that
// word. The marker line "======== Faults Cleared To Here ==========" splits
// the file: above the first marker the history, below it the faults still
// active when the log was last read.
//
// Written on the steering managers' threads, read and cleared by the fault
// form on the GUI thread: one lock, taken with a timed try (2000 ms), guards
// the state and the file. The file is written while its own folder exists
// (it lives on the board, not on the data card); lines that cannot be
// written wait in a bounded buffer and go out, with buffering notes, before
// the next line that can be written. Rewrites go through a scratch file and
// a rename, so a power cut leaves either the old or the new file.

#include <QString>
#include <QStringList>

#include "utilities/ProgramLog.h"

class CSXFaultLog
{
public:
    static constexpr int kMaxTextLength = 2046;    // a formatted text is cut here
    static constexpr int kMaxLineLength = 2045;    // stamp and text, before CR LF
    static constexpr int kMaxMemoryLines = 512;    // the newest lines kept in memory
    static constexpr int kLockWaitMs = 2000;

    static const char kMarker[];

    // Opens the log: path, the size at which the file rolls over to its
    // ".old" name, and the bytes unwritten lines may take. Clears the lines
    // in memory.
    static void Init(const QString& path, int sizeLimit, int bufferSize);
    // Writes what is buffered if it can and closes the log.
    static void Close();
    static bool IsInitialised();

    // One printf-style line. False when the log is not open or its lock
    // could not be had; true when the line was written or buffered.
    static bool Log(const char* format, ...) PELVAN_PRINTF(1, 2);

    // Turns every fault line of the file into history: the marker ends up
    // below them. Also forgets the lines in memory.
    static bool ClearActiveFaultsInLog();
    // Appends the active lines (logged since the last clear, from memory)
    // or the history lines (above the first marker, holding "F#") that
    // contain kind, each with kind removed and still ending in CR LF. A log
    // without a file has an empty history; false when the file is there but
    // cannot be read (or the log is closed, or its lock not had).
    static bool GetFaultList(QStringList& list, const QString& kind, bool active);
    // Removes the history lines that contain kind; the file before the
    // change stays under the path followed by ".old".
    static bool ClearFaultHistory(const QString& kind);

    // The file's roll-over name: the extension replaced by ".old".
    static QString RollOverName(const QString& path);
    static QString Path();
};

#endif
