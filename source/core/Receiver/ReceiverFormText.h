#ifndef CORE_RECEIVER_RECEIVERFORMTEXT_H
#define CORE_RECEIVER_RECEIVERFORMTEXT_H

// The text work of the receiver forms, apart from their widgets: the
// receiver screen's characters as the LCD font's code points, and the port
// traffic of the comms diagnostics as lines of text or hexadecimal.

#include <QString>

#include <functional>

class CRingBuffer;

namespace ReceiverFormText {

// The receiver screen's line length.
constexpr int kScreenLineLength = 16;
// A traffic line is shown once it is longer than this (or ends in ETX).
constexpr int kTrafficLineLimit = 79;
constexpr unsigned char kEndOfText = 3;
// Bytes taken out of a ring at a time.
constexpr int kTrafficChunk = 64;

// The LCD font's code point of a receiver character.
unsigned char MapScreenCharacter(unsigned char character);
// The first 16 characters of a zero-terminated receiver line (fewer when it
// ends sooner), mapped and padded with blanks to 16.
QString ScreenLineText(const char* text);

// Adds one byte to a traffic line: two upper-case hex digits and a blank,
// or the character itself with control bytes, bytes from 127 up, '<' and
// '>' as '_'. True when the line is now complete.
bool AppendTrafficByte(QString& line, unsigned char byte, bool hex);

// Takes the bytes the ring holds now (in chunks, never more than that count)
// into the line; each line completed goes to the callback, then the line
// starts again. Returns the number of bytes taken.
int DrainTraffic(CRingBuffer& ring, QString& line, bool hex, const std::function<void(const QString&)>& completed);

} // namespace ReceiverFormText

#endif
