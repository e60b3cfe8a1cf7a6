/*
 * Turns raw receiver bytes into displayable text: fixed-width screen lines, and traffic lines in
 * plain or hexadecimal form. DrainTraffic() reads a ring in chunks and feeds AppendTrafficByte(),
 * whose return value tells it when to hand the line over. An unfinished line stays in the caller's
 * string, so the same string must come back on the next call.
 */
#include "core/Receiver/ReceiverFormText.h"

#include "utilities/RingBuffer.h"

namespace ReceiverFormText {

unsigned char MapScreenCharacter(unsigned char c)
{
    if (c >= 1 && c <= 4)
        return static_cast<unsigned char>(207 + c);
    if (c == 5 || c == 6)
        return static_cast<unsigned char>(242 + c);
    if (c == 7)
        return 237;
    if (c == 175 || c == 223)
        return 232;
    if (c == '@')
        return 'k';
    if (c >= 160 && c <= 174)
        return static_cast<unsigned char>(c - 32);
    if (c >= 176 && c <= 191)
        return ' ';
    // 192 becomes 144 and 255 becomes 207.
    if (c >= 192)
        return static_cast<unsigned char>(c - 48);
    return c;
}

QString ScreenLineText(const char* text)
{
    QString shown;
    shown.reserve(kScreenLineLength);
    for (int i = 0; text && i < kScreenLineLength && text[i] != '\0'; ++i)
        shown.append(QChar(MapScreenCharacter(static_cast<unsigned char>(text[i]))));
    while (shown.size() < kScreenLineLength)
        shown.append(QLatin1Char(' '));
    return shown;
}

bool AppendTrafficByte(QString& line, unsigned char byte, bool hex)
{
    if (hex) {
        static const char kDigits[] = "0123456789ABCDEF";
        line.append(QLatin1Char(kDigits[byte >> 4]));
        line.append(QLatin1Char(kDigits[byte & 0x0F]));
        line.append(QLatin1Char(' '));
    } else if (byte < 32 || byte >= 127 || byte == '<' || byte == '>') {
        line.append(QLatin1Char('_'));
    } else {
        line.append(QLatin1Char(static_cast<char>(byte)));
    }
    // In hex each byte adds three characters, so a line completes at its 27th byte (81 > 79); as
    // text it does at the 80th.
    return line.size() > kTrafficLineLimit || byte == kEndOfText;
}

int DrainTraffic(CRingBuffer& ring, QString& line, bool hex, const std::function<void(const QString&)>& completed)
{
    // Counted once, so bytes written during the loop wait for the next call and a busy writer
    // cannot keep it running.
    const int stored = ring.GetCount();
    int taken = 0;
    char chunk[kTrafficChunk];
    while (taken < stored) {
        const int wanted = stored - taken < kTrafficChunk ? stored - taken : kTrafficChunk;
        const int got = ring.Read(chunk, wanted);
        if (got <= 0)
            break;
        taken += got;
        for (int i = 0; i < got; ++i) {
            if (AppendTrafficByte(line, static_cast<unsigned char>(chunk[i]), hex)) {
                // The line restarts even without a callback; otherwise it would stay over the
                // limit.
                if (completed)
                    completed(line);
                line.clear();
            }
        }
    }
    return taken;
}

} // namespace ReceiverFormText
