#ifndef CORE_FWUPLOAD_SRECORDFILE_H
#define CORE_FWUPLOAD_SRECORDFILE_H

// The firmware file of a product-control ECU: Motorola S-record text whose
// S0 header names the target as "HWID=xxxx". Read completely by the
// constructor, in one of two modes:
// - header mode (the card's file list): the hardware id and the firmware
//   version (from the last data line before the end record);
// - image mode (before an upload): the same, then every data byte into
//   blocks of 1024 bytes from the address of the first data record, gaps
//   filled with 0xFF, at most 2048 blocks (2 MB).
//
// Failures are logged at level 5 with their line number and kept as a
// translated text for the upload window; the object never throws. A line
// holds exactly one record: its characters are hex digits and end with the
// checksum (a CR before the line end aside). Only the header, data (S1-S3),
// count (S5, checked against the data records read) and end (S7-S9)
// records are read; S4, S6 or a second header is refused, and after the end
// record only blank lines may follow. A last line without a line end is
// read; lines of any valid record length (up to 514 characters) are read;
// an image larger than the block table is refused.

#include "libs/records/SRecordLine.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <deque>

struct SImageBlock {
    std::uint16_t length = 0;
    std::uint8_t data[1024];
};

class CSRecordFile
{
public:
    static constexpr int kBlockSize = 1024;
    static constexpr int kMaxBlocks = 2048;
    // The longest record line: "S", type, 255 bytes as hex pairs.
    static constexpr int kMaxLine = SRecord::kMaxLine;

    CSRecordFile(const QString& path, bool loadImage);
    virtual ~CSRecordFile();
    CSRecordFile(const CSRecordFile&) = delete;
    CSRecordFile& operator=(const CSRecordFile&) = delete;

    bool HasError() const { return m_error; }
    QString GetErrorText() const { return m_errorText; }
    std::uint16_t GetHardwareId() const { return m_hardwareId; }
    bool GetVersion(std::uint16_t& major, std::uint16_t& minor) const;
    std::uint16_t GetBlockCount() const { return m_blockCount; }
    std::uint32_t GetStartAddress() const { return m_startAddress; }
    // Lines read so far (skipped ones included).
    std::uint16_t GetLineNumber() const { return m_lineNumber; }

    // Selects block index and returns its length (0 for an index past the
    // blocks read, or of 2048 and more, which selects nothing).
    std::uint16_t SelectBlock(std::uint16_t index);
    // count bytes of the selected block from offset; positions at or past
    // its length are 0xFF.
    void CopyBlockBytes(std::uint8_t* destination, std::uint16_t offset, std::uint16_t count) const;

private:
    enum ELineRead { eLineRead, eLineEnd, eLineError };

    ELineRead ReadLine();
    bool ReadHeader();
    bool ReadRecord();
    bool ParseRecord();
    std::uint16_t ReadBlock(std::uint16_t index);
    void ReadVersion();
    bool IsBlankLine() const;
    // Logs logFormat with the line number (linesBack lines before the one
    // just read) and keeps the translation of its text with that number.
    void Fail(const char* logFormat, const char* text, int linesBack = 0);
    void Fail(const char* logFormat, const QString& text);
    void CountSkippedLines();
    long ContentEnd(long from, long size);
    void Close();
    bool RecordUsedUp() const { return m_readIndex >= m_recordByteCount; }

    bool m_open = false;
    std::FILE* m_file = nullptr;
    std::uint16_t m_hardwareId = 0;
    std::uint16_t m_majorVersion = 0;
    std::uint16_t m_minorVersion = 0;
    char m_line[kMaxLine + 2] = {0};
    int m_lineLength = 0;            // without the line end
    std::uint16_t m_lineNumber = 0;
    std::uint32_t m_startAddress = 0;
    std::uint8_t m_recordBytes[256] = {0};
    int m_recordByteCount = 0;
    int m_readIndex = 0;
    bool m_imageEnded = false;       // an end record or the end of the file
    bool m_endRecordRead = false;
    bool m_fileEnded = false;
    std::uint32_t m_dataRecords = 0; // S1-S3 records read, for the S5 check
    bool m_countKnown = true;        // false while header mode skips lines
    // Header mode reads the tail only: the lines it skipped, between these
    // offsets, are counted when a failure needs its line number.
    long m_skippedFrom = -1;
    long m_skippedTo = -1;
    const SImageBlock* m_selected = nullptr;
    std::uint16_t m_selectedLength = 0;
    std::uint64_t m_currentAddress = 0; // wide: a record may end at 0xFFFFFFFF
    std::deque<SImageBlock> m_blocks; // image mode only, one per block read
    std::uint16_t m_blockCount = 0;
    bool m_error = false;
    QString m_errorText;
    char m_previousLine[kMaxLine + 2] = {0};
    int m_previousLength = 0;
    bool m_firstRecordPending = true;
};

#endif
