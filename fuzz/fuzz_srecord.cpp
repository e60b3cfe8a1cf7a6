// Bad input for the ECU firmware file parser (libs/records/SRecordImage.h),
// in header mode and in image mode, on the bytes as they come and again with
// every line that looks like a record given a right count and checksum. Every
// file the image mode accepts is also decoded by the small reference decoder
// (tests/libs/records/SRecordReference.h), written from the Motorola
// S-record format alone: it must accept the file too and give the same
// image, byte for byte, from the same start address. The Qt reader around
// the parser (core/FWUpload/SRecordFile.h) only reads the file and words the
// failures; its tests are the host's.

#include "libs/records/SRecordImage.h"
#include "../tests/libs/records/SRecordReference.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using SRecordReference::Hex;

// The input with the count and checksum of every line that looks like a
// record made right, so that most inputs reach the layout of the records
// (order, gaps, types, counts, block boundaries) instead of a checksum.
std::string Repaired(const std::uint8_t* data, std::size_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::size_t stop = end;
        while (stop > at && text[stop - 1] == '\r')
            --stop;
        const std::size_t digits = stop - at >= 2 ? stop - at - 2 : 0;
        bool hex = text[at] == 'S' && digits >= 6 && digits % 2 == 0 && digits / 2 - 1 <= 255;
        for (std::size_t i = at + 2; hex && i < stop; ++i)
            hex = Hex(text[i]) >= 0;
        if (hex) {
            const std::size_t n = digits / 2; // count byte, the bytes it counts
            std::vector<std::uint8_t> bytes(n);
            for (std::size_t i = 0; i < n; ++i)
                bytes[i] = static_cast<std::uint8_t>(Hex(text[at + 2 + 2 * i]) * 16 + Hex(text[at + 3 + 2 * i]));
            bytes[0] = static_cast<std::uint8_t>(n - 1);
            unsigned sum = 0;
            for (std::size_t i = 0; i + 1 < n; ++i)
                sum += bytes[i];
            bytes[n - 1] = static_cast<std::uint8_t>(~sum & 0xFF);
            for (std::size_t i : {std::size_t(0), n - 1}) {
                text[at + 2 + 2 * i] = kDigits[bytes[i] >> 4];
                text[at + 3 + 2 * i] = kDigits[bytes[i] & 15];
            }
        }
        at = end + 1;
    }
    return text;
}

void Check(const std::uint8_t* data, std::size_t size)
{
    const SRecord::SFileImage header = SRecord::ReadFile(data, size, SRecord::eFileHeaderOnly);
    if (header.BlockCount() != 0 || !header.image.empty())
        std::abort(); // header mode reads no blocks
    const SRecord::SFileImage image = SRecord::ReadFile(data, size, SRecord::eFileImage);
    if (!image.Good()) {
        if (!image.image.empty() || image.BlockCount() != 0
            || (image.line == 0 && image.result != SRecord::eFileNoHeader))
            std::abort(); // a refused file offers no blocks and names its line (an empty file has none)
        return;
    }
    const std::size_t blocks = image.BlockCount();
    if (blocks == 0 || blocks > SRecord::kMaxBlocks || image.image.size() > SRecord::kMaxImage)
        std::abort();
    std::size_t total = 0;
    for (std::size_t i = 0; i <= blocks; ++i) {
        const std::size_t n = image.BlockLength(static_cast<std::uint16_t>(i));
        if (n > SRecord::kBlockSize || (i == blocks && n != 0) || (i + 1 < blocks && n != SRecord::kBlockSize))
            std::abort(); // only the last block is short
        total += n;
    }
    if (total != image.image.size())
        std::abort();

    const SRecordReference::Reference reference = SRecordReference::Decode(data, size);
    if (!reference.valid || reference.start != image.startAddress || reference.image != image.image)
        std::abort(); // accepted, but not the file's image
    // What loads also lists, with the same target.
    if (!header.Good() || header.hardwareId != image.hardwareId)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(data, size);
    const std::string repaired = Repaired(data, size);
    if (repaired.compare(0, repaired.size(), reinterpret_cast<const char*>(data), size) != 0)
        Check(reinterpret_cast<const std::uint8_t*>(repaired.data()), repaired.size());
    return 0;
}
