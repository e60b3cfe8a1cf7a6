#ifndef LIBS_RECORDS_SRECORDLINE_H
#define LIBS_RECORDS_SRECORDLINE_H

// One line of Motorola S-record text: "S", the type digit, the count of the
// bytes that follow (address, data, checksum) as a hex pair, those bytes as
// hex pairs, the checksum last: the complement of the low byte of the sum of
// the count and every byte before it. The firmware file parsers
// (SRecordImage.h, Fw2Image.h) read their files through these.

#include <cstdint>

// Hex digit value (0 for anything else).
int HexDigitValue(char c);

namespace SRecord {

// The longest record line: "S", type, 255 bytes as hex pairs.
constexpr int kMaxLine = 514;

bool IsHexDigit(char c);

enum ELineCheck {
    eLineGood,
    eLineTooShort,     // no count, a count of 0, fewer characters than it says, or longer than kMaxLine
    eLineTrailing,     // characters after the checksum
    eLineNotHex,       // a character after the type that is no hex digit
    eLineBadChecksum,
};

// Checks a record line of lineLength characters (without its line end; a
// length of kMaxLine + 1 marks a line cut at kMaxLine). On eLineGood, and
// on eLineBadChecksum, bytes holds the record's address and data bytes
// (count - 1 of them, the checksum not included), byteCount their number,
// and bytes[byteCount] is 0; otherwise neither is touched. bytes holds 256.
ELineCheck CheckLine(const char* line, int lineLength, std::uint8_t* bytes, int& byteCount);

// The hardware id of "HWID=xxxx": up to four hex digits, ended early by a
// space or the end of the text. False when another character comes first.
bool ParseHardwareId(const char* text, std::uint16_t& id);

} // namespace SRecord

#endif
