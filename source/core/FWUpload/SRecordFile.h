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
// The file is read through Qt and parsed by SRecord::ReadFile
// (libs/records/SRecordImage.h), which holds every check. Its failures are
// logged at level 5 with their line number and kept as a translated text for
// the upload window; the object never throws.

#include "libs/records/SRecordImage.h"

#include <QString>

#include <cstdint>

class CSRecordFile
{
public:
    static constexpr int kBlockSize = SRecord::kBlockSize;
    static constexpr int kMaxBlocks = SRecord::kMaxBlocks;
    // The longest record line: "S", type, 255 bytes as hex pairs.
    static constexpr int kMaxLine = SRecord::kMaxLine;

    CSRecordFile(const QString& path, bool loadImage);
    virtual ~CSRecordFile();
    CSRecordFile(const CSRecordFile&) = delete;
    CSRecordFile& operator=(const CSRecordFile&) = delete;

    bool HasError() const { return m_error; }
    QString GetErrorText() const { return m_errorText; }
    std::uint16_t GetHardwareId() const { return m_file.hardwareId; }
    bool GetVersion(std::uint16_t& major, std::uint16_t& minor) const;
    std::uint16_t GetBlockCount() const { return m_file.BlockCount(); }
    std::uint32_t GetStartAddress() const { return m_file.startAddress; }
    // Lines read (skipped ones included).
    std::uint16_t GetLineNumber() const { return static_cast<std::uint16_t>(m_file.line); }

    // Selects block index and returns its length (0 for an index past the
    // blocks read, or of 2048 and more, which selects nothing).
    std::uint16_t SelectBlock(std::uint16_t index);
    // count bytes of the selected block from offset; positions at or past
    // its length are 0xFF.
    void CopyBlockBytes(std::uint8_t* destination, std::uint16_t offset, std::uint16_t count) const;

private:
    // The log line and the translated text of a failure the parser found.
    void Report(const QString& path);

    SRecord::SFileImage m_file;     // the image only after a success
    bool m_error = false;
    QString m_errorText;
    const std::uint8_t* m_selected = nullptr; // the selected block's first byte
    std::uint16_t m_selectedLength = 0;
};

#endif
