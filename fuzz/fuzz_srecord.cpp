// Bad input for the ECU firmware file reader: the bytes are written to a
// file and read in header mode and in image mode; every block the image
// mode reports is then copied out (past its length as well). Every file the
// image mode accepts is also decoded by the small reference decoder below,
// written from the Motorola S-record format alone: it must accept the file
// too and give the same image, byte for byte, from the same start address.

#include "core/FWUpload/SRecordFile.h"
#include "FuzzSupport.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <initializer_list>
#include <vector>

namespace {

struct Setup {
    Setup() : path(QString::fromStdString(FuzzSupport::ScratchFolder("fuzz-srecord") + "/fw.s28"))
    {
        FuzzSupport::Silence();
    }
    QString path;
};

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

int Hex(char c)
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
bool RecordBytes(const std::string& line, std::vector<std::uint8_t>& bytes)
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

Reference Decode(const std::uint8_t* data, std::size_t size)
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

void Check(const QString& path, const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::WriteFile(path, data, size);
    CSRecordFile header(path, false);
    std::uint16_t major = 0, minor = 0;
    header.GetVersion(major, minor);
    if (header.GetBlockCount() != 0)
        std::abort(); // header mode reads no blocks
    CSRecordFile image(path, true);
    if (image.HasError() && image.GetErrorText().isEmpty())
        std::abort(); // a failure the window could not show
    std::uint8_t out[1100];
    std::vector<std::uint8_t> all;
    for (std::uint16_t i = 0; i <= image.GetBlockCount(); ++i) {
        const std::uint16_t n = image.SelectBlock(i);
        if (n > CSRecordFile::kBlockSize || (i == image.GetBlockCount() && n != 0))
            std::abort();
        if (i + 1 < image.GetBlockCount() && n != CSRecordFile::kBlockSize)
            std::abort(); // only the last block is short
        image.CopyBlockBytes(out, 0, sizeof(out));
        for (std::size_t k = n; k < sizeof(out); ++k)
            if (out[k] != 0xFF)
                std::abort();
        all.insert(all.end(), out, out + n);
    }
    if (image.HasError())
        return;

    const Reference reference = Decode(data, size);
    if (!reference.valid || reference.start != image.GetStartAddress() || reference.image != all)
        std::abort(); // accepted, but not the file's image
    // What loads also lists, with the same target.
    if (header.HasError() || header.GetHardwareId() != image.GetHardwareId())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    Check(setup.path, data, size);
    const std::string repaired = Repaired(data, size);
    if (repaired.compare(0, repaired.size(), reinterpret_cast<const char*>(data), size) != 0)
        Check(setup.path, reinterpret_cast<const std::uint8_t*>(repaired.data()), repaired.size());
    return 0;
}
