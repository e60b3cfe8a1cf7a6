#include "libs/records/SRecordLine.h"

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

namespace SRecord {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

ELineCheck CheckLine(const char* line, int lineLength, std::uint8_t* bytes, int& byteCount)
{
    const char* t = line + 2;
    const int length = lineLength - 2;
    const int count = length >= 2 ? HexDigitValue(t[0]) * 16 + HexDigitValue(t[1]) : 0;
    // count bytes follow the count field: the record bytes and the checksum.
    if (count == 0 || length < 2 * count + 2 || lineLength > kMaxLine)
        return eLineTooShort;
    // One record a line: a second record run on after a lost line end, or
    // anything else after the checksum, is not part of this one.
    if (length > 2 * count + 2)
        return eLineTrailing;
    for (int i = 0; i < length; ++i)
        if (!IsHexDigit(t[i]))
            return eLineNotHex;
    byteCount = count - 1;
    unsigned sum = static_cast<unsigned>(count);
    for (int i = 0; i < byteCount; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(HexDigitValue(t[2 + 2 * i]) * 16 + HexDigitValue(t[3 + 2 * i]));
        bytes[i] = b;
        sum += b;
    }
    bytes[byteCount] = 0;
    const int at = 2 + 2 * byteCount;
    const unsigned checksum = static_cast<unsigned>(HexDigitValue(t[at]) * 16 + HexDigitValue(t[at + 1]));
    return (sum & 0xFF) + checksum == 255 ? eLineGood : eLineBadChecksum;
}

bool ParseHardwareId(const char* text, std::uint16_t& id)
{
    id = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\0')
            return true;
        if (!IsHexDigit(c))
            return false;
        id = static_cast<std::uint16_t>(id * 16 + HexDigitValue(c));
    }
    return true;
}

} // namespace SRecord
