#ifndef LIBS_RECORDS_FW2IMAGE_H
#define LIBS_RECORDS_FW2IMAGE_H

// The boom controller's ".fw2" firmware file, byte by byte: a 340-byte
// header (tag "VC SWIFTA 2010" at 236, version bytes 252-255, two kept
// texts at 256 and 272, the image's CRC-16/MODBUS at 334 and its length at
// 336, both high byte first) followed by the image in S-record text, and the
// transfer blocks cut from that image: a 4-byte address (high byte first),
// the data of whole consecutive records (at most 256 bytes) and the XOR of
// the bytes before it. Reading the file and uploading the blocks is the
// firmware upload's (core/FWUpload/NalveFile.h).

#include "libs/records/SRecordLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One transfer block: address, data, XOR; at most 261 bytes.
class SNalveBlock
{
public:
    static constexpr int kMaxLength = 261;
    static constexpr int kMaxBeforeXor = 260;

    SNalveBlock() { Clear(); }
    void Clear();
    bool IsEmpty() const { return m_length == 0; }
    bool Fits(int n) const { return m_length + n <= kMaxBeforeXor; }
    // False (nothing appended) when the bytes do not fit.
    bool Append(const std::uint8_t* bytes, int n);
    bool AppendAddress(std::uint32_t address);
    void AppendXor();
    const std::uint8_t* Data() const { return m_bytes; }
    int Length() const { return m_length; }

private:
    std::uint8_t m_bytes[kMaxLength];
    int m_length = 0;
};

// High-byte-first reads.
std::uint16_t GetBigEndian16(const std::uint8_t* p);
std::uint32_t GetBigEndian32(const std::uint8_t* p);
// CRC-16/MODBUS (0x4B37 for "123456789"), continuing from crc.
std::uint16_t NalveCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0xFFFF);

namespace Fw2Image {

constexpr int kHeaderSize = 340;
// The longest S-record line.
constexpr int kMaxLine = SRecord::kMaxLine;

// The fields of a header (kHeaderSize bytes).
struct SHeader {
    bool tagMatches = false;
    std::uint16_t imageCrc = 0;
    std::uint32_t imageLength = 0;
    std::string versionText; // "vv.vv.vv.vv" of the four version bytes
    std::string firstText;   // 16 bytes at 256, up to a zero byte
    std::string secondText;  // 16 bytes at 272, up to a zero byte
};
SHeader ReadHeader(const std::uint8_t* header);

// Appends the transfer blocks of an image (the S-record text after the
// header) to blocks. Lines end in CR, LF or a CR LF pair either way round;
// blank lines and records other than data (S1-S3) are skipped, a data
// record is checked: its count must match its line, its checksum its bytes.
// False on the first bad data record (logged; blocks then holds the blocks
// finished before it), or when 65535 blocks are already there.
bool CutBlocks(const std::uint8_t* image, std::size_t size, std::vector<SNalveBlock>& blocks);

} // namespace Fw2Image

#endif
