#ifndef TESTS_LIBS_RECORDS_FIRMWAREIMAGES_H
#define TESTS_LIBS_RECORDS_FIRMWAREIMAGES_H

// Firmware files built by hand for the tests, independently of the code
// under test: S-record lines, the ".fw2" wrapper around an image, its
// CRC-16/MODBUS, and data patterns.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace FirmwareTools {

inline std::uint16_t Modbus(const std::string& bytes)
{
    // Bitwise, independent of the table the reader uses.
    std::uint16_t crc = 0xFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// A ".fw2" file around image: tag, version bytes, texts, CRC and length.
inline std::string Fw2(const std::string& image, const char* tag = "VC SWIFTA 2010",
                       const std::uint8_t version[4] = nullptr)
{
    std::string h(340, '\0');
    for (int i = 0; i < 236; ++i)
        h[static_cast<std::size_t>(i)] = static_cast<char>(i * 13);
    h.replace(236, 14, std::string(tag, 14));
    const std::uint8_t v[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        h[252 + static_cast<std::size_t>(i)] = static_cast<char>(version ? version[i] : v[i]);
    h.replace(256, 16, "FIRST TEXT 16 ch");
    h.replace(272, 16, "second text here");
    const std::uint16_t crc = Modbus(image);
    h[334] = static_cast<char>(crc >> 8);
    h[335] = static_cast<char>(crc & 0xFF);
    const std::uint32_t n = static_cast<std::uint32_t>(image.size());
    for (int i = 0; i < 4; ++i)
        h[336 + static_cast<std::size_t>(i)] = static_cast<char>(n >> (24 - 8 * i));
    return h + image;
}

// One S-record line (no line end) of type 1, 2 or 3.
inline std::string Record(int type, std::uint32_t address, const std::vector<std::uint8_t>& data)
{
    const int addressBytes = type == 0 || type == 1 || type == 5 || type == 9 ? 2 : type == 2 || type == 8 ? 3 : 4;
    std::vector<std::uint8_t> bytes;
    bytes.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(~sum & 0xFF));
    static const char* hex = "0123456789ABCDEF";
    std::string line = "S" + std::to_string(type);
    for (std::uint8_t b : bytes) {
        line += hex[b >> 4];
        line += hex[b & 15];
    }
    return line;
}

inline std::vector<std::uint8_t> Pattern(std::size_t n, int seed = 0)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(seed) * 7 + (i >> 8)) & 0xFF);
    return v;
}

} // namespace FirmwareTools

#endif
