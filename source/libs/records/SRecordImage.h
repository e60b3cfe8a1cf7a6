#ifndef LIBS_RECORDS_SRECORDIMAGE_H
#define LIBS_RECORDS_SRECORDIMAGE_H

// A product-control ECU's firmware file read whole: Motorola S-record text
// whose S0 header names the target as "HWID=xxxx", turned into the memory
// image the upload sends, or into the failure that refuses it with the
// number of the line at fault. No Qt and no program log: the firmware file
// reader (core/FWUpload/SRecordFile.h) hands the file's bytes in through a
// byte source, and turns a failure into its translated text and log line.
//
// What a file must be:
// - lines before the first one that looks like a record (10 characters or
//   more, starting with 'S') are skipped; that line must be the S0 header,
//   with "HWID=" and a valid id in its text;
// - then one whole record a line (SRecordLine.h): hex digits only, ended by
//   the checksum (CRs before the line end aside); only data (S1-S3), count
//   (S5, equal to the data records before it) and end records (S7-S9) are
//   read, S4, S6 or a second header are refused, and so is any record after
//   the end record;
// - data in rising address order, all of it within kMaxImage bytes of the
//   first data byte; a data record without data bytes places nothing (the
//   image's start does not move to it); no data at all is refused;
// - blank lines (blanks and tabs) may end the file; between records, the
//   first of them is refused. The last line needs no line end, and the file
//   may end without an end record.
//
// Header mode reads what the card's file list shows: the hardware id and the
// version, from the last data line before the end record. Of a file longer
// than 255 bytes it reads only the tail after the header (the last two
// record lines, before any blank lines that end the file), so the count
// record is checked only when the tail reaches the header; a shorter file is
// not read past its header.

#include "libs/records/ByteSource.h"
#include "libs/records/SRecordLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SRecord {

// The image is sent in blocks of kBlockSize bytes, at most kMaxBlocks of them.
constexpr int kBlockSize = 1024;
constexpr int kMaxBlocks = 2048;
constexpr std::uint32_t kMaxImage = std::uint32_t(kBlockSize) * kMaxBlocks;

enum EFileResult {
    eFileGood,
    // Before and in the header.
    eFileNoHeader,          // the file ends before any record line (line: the lines of the file)
    eFileHeaderReadFailed,  // the source failed before the header was read
    eFileDataBeforeHeader,  // the first record line is not an S0
    eFileNoHardwareId,      // no "HWID=" in the header's text
    eFileBadHardwareId,     // "HWID=" followed by no valid id
    // One line's record (SRecordLine.h's kinds), header or not.
    eFileTooShort,          // also: fewer bytes than the type's address
    eFileTrailing,
    eFileNotHex,
    eFileBadChecksum,
    // The records.
    eFileNotARecord,        // not a record line, or a blank line between records
    eFileAfterEnd,          // a record after the end record
    eFileUnknownType,       // S4 or S6
    eFileSecondHeader,
    eFileCountMismatch,     // found: the count record's count, expected: the data records read
    eFileAddressOrder,      // found: the record's address, expected: the lowest it may take
    eFileTooLarge,          // found: the record's address, expected: the last address the image may take
    eFileNoData,            // line: the lines of the file
    eFileReadFailed,        // the source failed after the header
};

// Header mode (the file list) or image mode (before an upload).
enum EFileMode { eFileHeaderOnly, eFileImage };

struct SFileImage {
    EFileResult result = eFileGood;
    // The line at fault (counted from 1, skipped lines included); on
    // success, the lines read (in header mode not those the tail skipped).
    std::uint32_t line = 0;
    // The numbers a failure compares (see EFileResult), and the start of
    // the line at fault (control characters as '?'; empty for a blank line
    // between records and failures that are no line's).
    std::uint32_t found = 0;
    std::uint32_t expected = 0;
    std::string excerpt;

    std::uint16_t hardwareId = 0;
    std::string target;             // the header's text after the id's four characters
    std::uint16_t majorVersion = 0; // 0 until an end record follows a long enough data line
    std::uint16_t minorVersion = 0;
    bool endRecordRead = false;
    // Image mode, success only: the bytes from the first data byte to the
    // last, gaps 0xFF, and the first byte's address.
    std::uint32_t startAddress = 0;
    std::vector<std::uint8_t> image;

    bool Good() const { return result == eFileGood; }
    // The image in blocks: every block but the last is full, the last is
    // short (empty when the image ends on a block boundary, unless the
    // block table is full). None without an image.
    std::uint16_t BlockCount() const;
    // The length of block index (0 past the blocks).
    std::uint16_t BlockLength(std::uint16_t index) const;
};

SFileImage ReadFile(Records::ByteSource& source, EFileMode mode);
SFileImage ReadFile(const void* bytes, std::size_t size, EFileMode mode);

} // namespace SRecord

#endif
