#ifndef POPNOTE_COMMANDLINE_H
#define POPNOTE_COMMANDLINE_H

// popnote's command line: the walk over the arguments, the usage text and the
// reading of a message file. None of it needs a window or a display
// connection: the program prints its usage text before it starts the toolkit,
// and the fuzz target drives the walk and the reader directly.
//
//   popnote [-options] [message ...]

#include "MessageIcon.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

class QIODevice;

// What the shell sees through main's return value (its low eight bits).
constexpr int kExitUsage = -1;    // 255: the usage text was printed
constexpr int kExitRejected = -2; // 254: time-out, or the dialog was rejected (Escape)

// "-timeout" value meaning "never".
constexpr int kNoTimeout = -1;
// The longest time-out whose milliseconds fit the timer's signed 32-bit count.
constexpr int kMaxTimeoutSeconds = 2147483;
// The most of a message file that is read; the rest is left unread.
constexpr qint64 kMaxMessageFileBytes = 1024 * 1024;

struct SPopnoteCommandLine {
    // False when the usage text is to be printed instead of a dialog: no
    // argument at all, no message, or a "-timeout" value that is no number.
    bool showDialog = false;

    // The message: the last message word, or the file named by the last
    // "-file" when that came after every message word.
    bool hasMessage = false;
    bool messageFromFile = false;
    QString messageWord;
    QString messageFile;

    QString title = QStringLiteral("Message");
    QStringList buttons = {QStringLiteral("Okay")};
    mb_icon_type icon = eIconInformative;
    int timeoutSeconds = kNoTimeout; // kNoTimeout, or 0 .. kMaxTimeoutSeconds
    bool timeoutRefused = false;     // a "-timeout" value was no number
};

// Walks argv[1] .. argv[argc - 1]; never reads argv[argc] or beyond.
SPopnoteCommandLine ParseCommandLine(int argc, const char* const* argv);

// Reads a "-timeout" value: optional blanks, an optional sign, decimal
// digits, optional blanks. Any negative value means no time-out; a value past
// kMaxTimeoutSeconds is clamped to it. False (and *seconds untouched) for
// anything else, the empty text included.
bool ParseTimeoutValue(const QString& text, int* seconds);

// The usage text, one entry per output line (an entry may be empty).
std::vector<std::string> UsageLines();
void PrintUsage(std::FILE* out);

// The message text the dialog shows: the message word, or the content of the
// message file (empty when it cannot be opened or read).
QString MessageText(const SPopnoteCommandLine& commandLine);

// At most kMaxMessageFileBytes of an open device, read as UTF-8 text; a
// character cut by the limit is dropped. Sets *cut when bytes were left
// unread.
QString ReadMessage(QIODevice& device, bool* cut = nullptr);
// Opens the file as text and reads it as ReadMessage does; empty when it
// cannot be opened.
QString ReadMessageFile(const QString& path);

#endif
