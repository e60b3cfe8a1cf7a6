// Bad input for the serial data input's record cutter: the input holds the
// prefix and suffix texts (decoded as the settings are) and then the byte
// stream, fed in blocks whose sizes come from the input itself (up to the
// port's 512-byte blocks). No read or write may leave the 1028-byte buffer
// or the delimiters, and no record may be longer than the buffer holds.

#include "utilities/RecordCutter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Sink : CRecordCutter::ISink
{
    void OnRecord(const char* bytes, int length) override
    {
        if (length < 0 || length >= CRecordCutter::kBufferSize)
            std::abort();
        for (int i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(bytes[i]);
    }
    unsigned sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::size_t at = 0;
    const std::size_t prefixText = data[at++];
    const std::size_t suffixText = data[at++] + 1u;
    if (at + prefixText + suffixText > size)
        return 0;
    std::uint8_t prefix[CRecordCutter::kDelimiterSize];
    std::uint8_t suffix[CRecordCutter::kDelimiterSize];
    const int prefixLength = CRecordCutter::DecodeDelimiter(reinterpret_cast<const char*>(data + at),
                                                            static_cast<int>(prefixText), prefix, sizeof prefix);
    at += prefixText;
    const int suffixLength = CRecordCutter::DecodeDelimiter(reinterpret_cast<const char*>(data + at),
                                                            static_cast<int>(suffixText), suffix, sizeof suffix);
    at += suffixText;
    // The cutter lives on the heap, so the sanitizer sees its exact bounds.
    auto* cutter = new CRecordCutter();
    cutter->SetDelimiters(prefix, prefixLength, suffix, suffixLength);
    Sink sink;
    while (at < size) {
        const std::size_t block = 1u + data[at++] * 2u; // 1 .. 511
        const std::size_t count = block < size - at ? block : size - at;
        if (count == 0)
            break;
        cutter->Feed(reinterpret_cast<const char*>(data + at), static_cast<int>(count), sink);
        if (cutter->FillCount() < 0 || cutter->FillCount() >= CRecordCutter::kBufferSize)
            std::abort();
        at += count;
    }
    delete cutter;
    // The records' bytes were all read: a pointer past the buffer shows up.
    return sink.sum == 0xFFFFFFFFu ? -1 : 0;
}
