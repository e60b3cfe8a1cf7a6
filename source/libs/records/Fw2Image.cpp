#include "libs/records/Fw2Image.h"

#include "libs/records/RecordLog.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kTag[] = "VC SWIFTA 2010";

struct CrcTable {
    std::uint16_t entry[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            std::uint16_t c = static_cast<std::uint16_t>(i);
            for (int b = 0; b < 8; ++b)
                c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : static_cast<std::uint16_t>(c >> 1);
            entry[i] = c;
        }
    }
};

const CrcTable& Crc()
{
    static const CrcTable table;
    return table;
}

int HexPair(const char* p)
{
    return HexDigitValue(p[0]) * 16 + HexDigitValue(p[1]);
}

// Cuts lines out of an image held in memory.
class CLineReader
{
public:
    CLineReader(const std::uint8_t* image, std::size_t size) : m_image(image), m_size(size) {}

    // The next line (without its line end) into buffer, which holds
    // Fw2Image::kMaxLine + 1 characters; its length, -1 at the end of the image.
    // Lines longer than kMaxLine are cut and marked with the length
    // kMaxLine + 1.
    int Next(char* buffer)
    {
        using Fw2Image::kMaxLine;
        if (m_position >= m_size)
            return -1;
        int n = 0;
        bool tooLong = false;
        while (m_position < m_size) {
            const char c = static_cast<char>(m_image[m_position++]);
            if (c == '\r' || c == '\n') {
                // A CR LF (or LF CR) pair is one line end.
                if (m_position < m_size) {
                    const char next = static_cast<char>(m_image[m_position]);
                    if ((next == '\r' || next == '\n') && next != c)
                        ++m_position;
                }
                break;
            }
            if (n < kMaxLine)
                buffer[n++] = c;
            else
                tooLong = true;
        }
        if (tooLong)
            n = kMaxLine + 1;
        buffer[n < kMaxLine ? n : kMaxLine] = '\0';
        return n;
    }

private:
    const std::uint8_t* m_image;
    std::size_t m_size;
    std::size_t m_position = 0;
};

std::string TextAt(const std::uint8_t* at, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && at[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(at), n);
}

} // namespace

std::uint16_t GetBigEndian16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t GetBigEndian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
        | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

std::uint16_t NalveCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc)
{
    const CrcTable& t = Crc();
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t.entry[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void SNalveBlock::Clear()
{
    std::memset(m_bytes, 0xFF, sizeof(m_bytes));
    m_length = 0;
}

bool SNalveBlock::Append(const std::uint8_t* bytes, int n)
{
    if (n < 0 || !Fits(n))
        return false;
    if (n > 0)
        std::memcpy(m_bytes + m_length, bytes, static_cast<std::size_t>(n));
    m_length += n;
    return true;
}

bool SNalveBlock::AppendAddress(std::uint32_t address)
{
    const std::uint8_t a[4] = {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                               static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    return Append(a, 4);
}

void SNalveBlock::AppendXor()
{
    if (m_length >= kMaxLength)
        return;
    std::uint8_t x = 0;
    for (int i = 0; i < m_length; ++i)
        x ^= m_bytes[i];
    m_bytes[m_length++] = x;
}

namespace Fw2Image {

SHeader ReadHeader(const std::uint8_t* header)
{
    SHeader h;
    h.tagMatches = std::memcmp(header + 236, kTag, 14) == 0;
    h.imageCrc = GetBigEndian16(header + 334);
    h.imageLength = GetBigEndian32(header + 336);
    char version[16];
    std::snprintf(version, sizeof version, "%02d.%02d.%02d.%02d", header[252], header[253], header[254], header[255]);
    h.versionText = version;
    h.firstText = TextAt(header + 256, 16);
    h.secondText = TextAt(header + 272, 16);
    return h;
}

bool CutBlocks(const std::uint8_t* image, std::size_t size, std::vector<SNalveBlock>& blocks)
{
    CLineReader lines(image, size);
    char line[kMaxLine + 1];
    std::uint8_t data[256];
    SNalveBlock work;
    bool hasPrevious = false;
    std::uint32_t previousAddress = 0;
    int previousLength = 0;
    auto finish = [&blocks](SNalveBlock& block) {
        block.AppendXor();
        blocks.push_back(block);
    };
    for (;;) {
        const int length = lines.Next(line);
        if (length < 0)
            break;
        // Blank lines are skipped: only the end of the image ends it.
        if (length == 0 || line[0] != 'S' || length < 2 || line[1] < '1' || line[1] > '3')
            continue;
        const int addressBytes = line[1] - '0' + 1;
        const int count = length >= 4 ? HexPair(line + 2) : 0;
        const int dataLength = count - addressBytes - 1;
        bool good = length <= kMaxLine && length == 4 + 2 * count && dataLength >= 0;
        if (good) {
            unsigned sum = 0;
            for (int i = 0; i < count; ++i) // count, address and data
                sum += static_cast<unsigned>(HexPair(line + 2 + 2 * i));
            const unsigned computed = ~sum & 0xFF;
            good = computed == static_cast<unsigned>(HexPair(line + length - 2));
        }
        if (!good || blocks.size() >= 0xFFFF) {
            Records::Log(12, "S Record Error");
            return false;
        }
        std::uint32_t address = 0;
        for (int i = 0; i < addressBytes; ++i)
            address = (address << 8) | static_cast<std::uint32_t>(HexPair(line + 4 + 2 * i));
        for (int i = 0; i < dataLength; ++i)
            data[i] = static_cast<std::uint8_t>(HexPair(line + 4 + 2 * addressBytes + 2 * i));

        if (work.IsEmpty())
            work.AppendAddress(address);
        const bool continues = !hasPrevious || address - previousAddress == static_cast<std::uint32_t>(previousLength);
        if (!continues || !work.Fits(dataLength)) {
            finish(work);
            work.Clear();
            work.AppendAddress(address);
        }
        work.Append(data, dataLength);
        hasPrevious = true;
        previousAddress = address;
        previousLength = dataLength;
    }
    finish(work);
    return true;
}

} // namespace Fw2Image
