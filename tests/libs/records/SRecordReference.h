#ifndef TESTS_LIBS_RECORDS_SRECORDREFERENCE_H
#define TESTS_LIBS_RECORDS_SRECORDREFERENCE_H

// A small decoder of firmware S-record files, written from the Motorola
// S-record format alone and independently of the parser under test: the
// judge of what the parser accepts (tests/libs/records, fuzz/fuzz_srecord).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SRecordReference {

// What a firmware file must be to give an image: lines before the first
// S-record line are ignored and that line is the S0 header; then one whole
// record a line (S1-S3 data, S5 count, S7-S9 end), data in rising address
// order, the count equal to the data records before it, nothing after the
// end record and no blank line before the last record.
struct Reference {
    bool valid = false;
    std::uint64_t start = 0;
    std::vector<std::uint8_t> image; // start .. last data byte, gaps 0xFF
};

inline int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes of one record line after "Sn" (count first), or false.
inline bool RecordBytes(const std::string& line, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (line.size() < 4 || line.size() % 2 != 0)
        return false;
    for (std::size_t i = 2; i < line.size(); i += 2) {
        const int hi = Hex(line[i]), lo = Hex(line[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    if (bytes[0] == 0 || bytes.size() != static_cast<std::size_t>(bytes[0]) + 1)
        return false;
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return (sum & 0xFF) == 0xFF;
}

inline Reference Decode(const std::uint8_t* data, std::size_t size)
{
    Reference r;
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (i < size || !line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    std::size_t n = 0;
    while (n < lines.size() && (lines[n].size() < 10 || lines[n][0] != 'S'))
        ++n;
    std::vector<std::uint8_t> bytes;
    if (n == lines.size() || lines[n][1] != '0' || !RecordBytes(lines[n], bytes))
        return r;
    std::size_t last = lines.size();
    while (last > n + 1 && lines[last - 1].find_first_not_of(" \t") == std::string::npos)
        --last;
    std::uint64_t next = 0; // the lowest address the next data may take
    std::uint32_t records = 0;
    bool ended = false;
    bool any = false;
    for (std::size_t k = n + 1; k < last; ++k) {
        const std::string& l = lines[k];
        if (ended || l.size() < 2 || l[0] != 'S' || !RecordBytes(l, bytes))
            return r;
        const char type = l[1];
        const int addressBytes = type == '1' || type == '5' || type == '9' ? 2
            : type == '2' || type == '8'                                 ? 3
            : type == '3' || type == '7'                                 ? 4
                                                                         : 0;
        if (addressBytes == 0 || bytes.size() < static_cast<std::size_t>(addressBytes) + 2)
            return r;
        std::uint64_t address = 0;
        for (int i = 0; i < addressBytes; ++i)
            address = address << 8 | bytes[static_cast<std::size_t>(1 + i)];
        if (type == '5') {
            if (address != records)
                return r;
            continue;
        }
        if (type >= '7') {
            ended = true;
            continue;
        }
        ++records;
        const std::size_t first = static_cast<std::size_t>(1 + addressBytes), end = bytes.size() - 1;
        if (first == end)
            continue;
        if (!any) {
            r.start = address;
            next = address;
            any = true;
        }
        if (address < next || address - r.start + (end - first) > 2048u * 1024u)
            return r;
        r.image.resize(static_cast<std::size_t>(address - r.start), 0xFF);
        r.image.insert(r.image.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
        next = address + (end - first);
    }
    r.valid = any;
    return r;
}

} // namespace SRecordReference

#endif
