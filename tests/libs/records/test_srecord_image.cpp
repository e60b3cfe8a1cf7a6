// A firmware S-record file read whole, without Qt: the image and start
// address of good files (S1, S2 and S3 data, S5 count, S7-S9 end, CRLF,
// blank lines at the end), every kind of failure with its line, header
// mode's tail, the block table's bound, the public sample files and damaged
// copies against a reference decoder.

#include "libs/records/SRecordImage.h"

#include "FirmwareImages.h"
#include "SRecordDamage.h"
#include "SRecordReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using FirmwareTools::Pattern;
using FirmwareTools::Record;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string Lines(const std::vector<std::string>& lines, const char* end = "\n")
{
    std::string s;
    for (const std::string& l : lines)
        s += l + end;
    return s;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

SRecord::SFileImage Read(const std::string& text, SRecord::EFileMode mode = SRecord::eFileImage)
{
    return SRecord::ReadFile(text.data(), text.size(), mode);
}

const char* Name(SRecord::EFileResult r)
{
    static const char* const kNames[] = {
        "good", "no header", "header read failed", "data before header", "no hardware id", "bad hardware id",
        "too short", "trailing", "not hex", "bad checksum", "not a record", "after end", "unknown type",
        "second header", "count mismatch", "address order", "too large", "no data", "read failed",
    };
    const auto i = static_cast<std::size_t>(r);
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "?";
}

const std::string kHeader = Record(0, 0, Text("HWID=0112 WSMT"));

// A source that fails once its reads reach an offset.
class CFailingSource : public Records::ByteSource
{
public:
    CFailingSource(const std::string& text, std::uint64_t failAt) : m_text(text), m_failAt(failAt) {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_text.size()); }
    bool ReadAt(std::int64_t position, void* data, std::size_t length) override
    {
        if (static_cast<std::uint64_t>(position) + length > m_failAt)
            return false;
        return Records::MemoryByteSource(m_text.data(), m_text.size()).ReadAt(position, data, length);
    }

private:
    std::string m_text;
    std::uint64_t m_failAt;
};

} // namespace

TEST(SRecordImage, GoodFilesGiveTheirImage)
{
    const Bytes a = Pattern(16, 1), b = Pattern(16, 2), c = Pattern(250, 3);
    const Bytes gap16(16, 0xFF);
    std::string lower = Record(1, 0xAB0, a);
    std::transform(lower.begin() + 1, lower.end(), lower.begin() + 1, [](char ch) {
        return static_cast<char>(ch >= 'A' && ch <= 'F' ? ch - 'A' + 'a' : ch);
    });
    const struct {
        const char* what;
        std::string text;
        std::uint32_t start;
        Bytes image;
        std::uint32_t lines;
        bool endRecord;
    } cases[] = {
        {"S1 data, S9 end", Lines({kHeader, Record(1, 0x100, a), Record(1, 0x110, b), "S9030000FC"}), 0x100,
         Concat({a, b}), 4, true},
        {"S2 data with a gap, S5 count, S8 end",
         Lines({kHeader, Record(2, 0x12000, a), Record(2, 0x12020, b), Record(5, 2, {}), "S804000000FB"}), 0x12000,
         Concat({a, gap16, b}), 5, true},
        {"S3 data, S7 end, CRLF", Lines({kHeader, Record(3, 0x80001000, a), Record(3, 0x80001010, b), "S70500000000FA"}, "\r\n"),
         0x80001000, Concat({a, b}), 4, true},
        {"blank lines end the file", Lines({kHeader, Record(1, 0x100, a), "S9030000FC"}) + "\n\r\n  \t\n   ", 0x100, a, 7,
         true},
        {"no end record, the last line without its line end", kHeader + "\n" + Record(3, 0x10, a) + "\n" + Record(3, 0x20, b),
         0x10, Concat({a, b}), 3, false},
        {"lines before the header are skipped", "junk\n\nS1\n" + Lines({kHeader, Record(1, 0x200, a)}), 0x200, a, 5, false},
        {"data records without data move neither start nor end",
         Lines({kHeader, Record(1, 0x10, {}), Record(1, 0x40, a), Record(1, 0x90, {}), Record(5, 3, {}), "S9030000FC"}),
         0x40, a, 6, true},
        {"lower-case digits", Lines({kHeader, lower}), 0xAB0, a, 2, false},
        {"the longest line", Lines({kHeader, Record(3, 0x2000, c), Record(3, 0x2000 + 250, a)}), 0x2000, Concat({c, a}),
         3, false},
        {"a record ending at the top of the address space", Lines({kHeader, Record(3, 0xFFFFFFF0u, a)}), 0xFFFFFFF0u, a, 2,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SRecord::SFileImage f = Read(c.text);
        ASSERT_TRUE(f.Good()) << Name(f.result) << " on line " << f.line;
        EXPECT_EQ(0x112, f.hardwareId);
        EXPECT_EQ(" WSMT", f.target);
        EXPECT_EQ(c.start, f.startAddress);
        EXPECT_EQ(c.image, f.image);
        EXPECT_EQ(c.lines, f.line);
        EXPECT_EQ(c.endRecord, f.endRecordRead);
        // Header mode of the same file: the target, no image.
        const SRecord::SFileImage listed = Read(c.text, SRecord::eFileHeaderOnly);
        ASSERT_TRUE(listed.Good()) << Name(listed.result) << " on line " << listed.line;
        EXPECT_EQ(0x112, listed.hardwareId);
        EXPECT_TRUE(listed.image.empty());
        EXPECT_EQ(0, listed.BlockCount());
    }
}

TEST(SRecordImage, DamagedFilesNameTheirFailureAndLine)
{
    const std::string d1 = Record(1, 0x00, Pattern(16, 1)), d2 = Record(1, 0x10, Pattern(16, 2)),
                      d3 = Record(1, 0x20, Pattern(16, 3));
    const std::string end = "S9030000FC";
    std::string badSum = d2;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // A data byte 0x05 whose '0' would be read as 0 whatever it is.
    std::string notHex = Record(1, 0x30, {0x05, 0x11});
    notHex[8] = 'O';
    const auto retyped = [](const std::string& record, char type) { return "S" + std::string(1, type) + record.substr(2); };
    const struct {
        const char* what;
        std::string text;
        SRecord::EFileResult result;
        std::uint32_t line;
        bool imageOnly; // found only by placing the data
    } cases[] = {
        {"no record line at all", "\n\nnothing here\n", SRecord::eFileNoHeader, 3, false},
        {"data before the header", "\n" + Lines({d1, kHeader}), SRecord::eFileDataBeforeHeader, 2, false},
        {"no HWID= in the header", "\n" + Lines({Record(0, 0, Text("hello")), d1}), SRecord::eFileNoHardwareId, 2, false},
        {"a header too short for a text", Lines({"S0030000FC", d1}), SRecord::eFileNoHardwareId, 1, false},
        {"an id that is no hex number", Lines({Record(0, 0, Text("HWID=12G4")), d1}), SRecord::eFileBadHardwareId, 1,
         false},
        {"a header with a bad checksum", Lines({kHeader.substr(0, kHeader.size() - 1) + "0", d1}),
         SRecord::eFileBadChecksum, 1, false},
        {"a count of zero", Lines({kHeader, d1, "S1000000000000"}), SRecord::eFileTooShort, 3, false},
        {"a line cut short", Lines({kHeader, d1.substr(0, 14)}), SRecord::eFileTooShort, 2, false},
        {"an end record too short for its address", Lines({kHeader, d1, "S8030000FC"}), SRecord::eFileTooShort, 3, false},
        {"two records on one line", Lines({kHeader, d1 + d2, d3}), SRecord::eFileTrailing, 2, false},
        {"two records joined by a CR", Lines({kHeader, d1 + "\r" + d2, d3}), SRecord::eFileTrailing, 2, false},
        {"blanks after the checksum", Lines({kHeader, d1, d2 + "  ", d3}), SRecord::eFileTrailing, 3, false},
        {"a letter that is no digit", Lines({kHeader, d1, notHex}), SRecord::eFileNotHex, 3, false},
        {"a checksum", Lines({kHeader, d1, badSum, d3}), SRecord::eFileBadChecksum, 3, false},
        {"text between records", Lines({kHeader, d1, "S10000", d2}), SRecord::eFileNotARecord, 3, false},
        {"a blank line between records", Lines({kHeader, d1, "", " ", d2}), SRecord::eFileNotARecord, 3, false},
        {"a line longer than any record", Lines({kHeader, Record(3, 0x10, Pattern(250)) + "00"}),
         SRecord::eFileNotARecord, 2, false},
        {"text after the end record", Lines({kHeader, d1, end, "end of file"}), SRecord::eFileNotARecord, 4, false},
        {"a blank line, then text, after the end record", Lines({kHeader, d1, end, "", "x"}), SRecord::eFileNotARecord, 4,
         false},
        {"a second end record", Lines({kHeader, d1, end, end}), SRecord::eFileAfterEnd, 4, false},
        {"data after an S7 in mid-file", Lines({kHeader, d1, "S70500000000FA", d2}), SRecord::eFileAfterEnd, 4, false},
        {"an S4", Lines({kHeader, d1, retyped(d2, '4'), d3}), SRecord::eFileUnknownType, 3, false},
        {"an S6", Lines({kHeader, d1, retyped(d2, '6'), d3}), SRecord::eFileUnknownType, 3, false},
        {"a second header", Lines({kHeader, d1, retyped(d2, '0'), d3}), SRecord::eFileSecondHeader, 3, false},
        {"a count too low", Lines({kHeader, d1, d2, d3, Record(5, 2, {}), end}), SRecord::eFileCountMismatch, 5, false},
        {"a count too high", Lines({kHeader, d1, d2, Record(5, 3, {}), end}), SRecord::eFileCountMismatch, 4, false},
        {"a data line doubled", Lines({kHeader, d1, d2, d2, d3}), SRecord::eFileAddressOrder, 4, true},
        {"data before the data before it", Lines({kHeader, d2, d1}), SRecord::eFileAddressOrder, 3, true},
        {"a header and nothing else", Lines({kHeader}), SRecord::eFileNoData, 1, true},
        {"only records without data", Lines({kHeader, Record(1, 0x10, {}), Record(5, 1, {}), end, ""}),
         SRecord::eFileNoData, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SRecord::SFileImage f = Read(c.text);
        EXPECT_EQ(c.result, f.result) << Name(f.result);
        EXPECT_EQ(c.line, f.line);
        EXPECT_TRUE(f.image.empty()) << "a refused file offers no image";
        EXPECT_EQ(0, f.BlockCount());
        // Header mode reads a file of 256 bytes or more, and all of it when
        // that is short: blank lines at the end make it long enough.
        const std::string padded = c.text + std::string(c.text.size() < 300 ? 300 - c.text.size() : 0, '\n');
        f = Read(padded, SRecord::eFileHeaderOnly);
        if (c.imageOnly) {
            EXPECT_TRUE(f.Good()) << Name(f.result);
        } else {
            EXPECT_EQ(c.result, f.result) << "header mode: " << Name(f.result);
            if (c.result != SRecord::eFileNoHeader) { // whose line is the padded file's last
                EXPECT_EQ(c.line, f.line) << "header mode";
            }
        }
    }

    // What the failures hold besides their line.
    SRecord::SFileImage f = Read(Lines({kHeader, d1, d2, d3, Record(5, 2, {})}));
    EXPECT_EQ(2u, f.found) << "the count record's count";
    EXPECT_EQ(3u, f.expected) << "the data records read";
    f = Read(Lines({kHeader, d2, d1}));
    EXPECT_EQ(0u, f.found) << "the record's address";
    EXPECT_EQ(0x20u, f.expected) << "the lowest address it may take";
    // Line numbers past 16 bits: a 2 MB image of small records has more lines.
    std::vector<std::string> many = {kHeader};
    for (std::uint32_t a = 0; a < 70000; ++a)
        many.push_back(Record(2, a, {static_cast<std::uint8_t>(a)}));
    many[69999] += "0";
    f = Read(Lines(many));
    EXPECT_EQ(SRecord::eFileTrailing, f.result) << Name(f.result);
    EXPECT_EQ(70000u, f.line);
    f = Read(Lines({kHeader, d1, "S1\x01" "0000\t"}));
    EXPECT_EQ(SRecord::eFileNotARecord, f.result);
    EXPECT_EQ("S1?0000?", f.excerpt) << "control characters are shown as '?'";
}

TEST(SRecordImage, ASourceThatFailsIsAFailureOfItsOwn)
{
    const std::string text = Lines({kHeader, Record(1, 0, Pattern(16)), Record(1, 0x10, Pattern(16)), "S9030000FC"});
    for (SRecord::EFileMode mode : {SRecord::eFileImage, SRecord::eFileHeaderOnly}) {
        SCOPED_TRACE(mode);
        CFailingSource beforeHeader(text, 0);
        EXPECT_EQ(SRecord::eFileHeaderReadFailed, SRecord::ReadFile(beforeHeader, mode).result);
    }
    // Reads go by 4096 bytes: a file longer than that fails in its records.
    std::vector<std::string> lines = {kHeader};
    for (std::uint32_t a = 0; a < 0x1000; a += 16)
        lines.push_back(Record(1, a, Pattern(16)));
    const std::string longer = Lines(lines);
    ASSERT_GT(longer.size(), 8192u);
    CFailingSource inRecords(longer, 8000);
    const SRecord::SFileImage f = SRecord::ReadFile(inRecords, SRecord::eFileImage);
    EXPECT_EQ(SRecord::eFileReadFailed, f.result);
    EXPECT_TRUE(f.image.empty());
}

// Header mode reads only the tail of a long file: the version comes from
// its last data line, damage there carries its true line, and a count
// record before the tail goes unchecked.
TEST(SRecordImage, HeaderModeReadsTheTail)
{
    Bytes d = Pattern(20);
    d[16] = 0x30; // version 4.30: characters 42 to 45 of the line
    d[17] = 0x04;
    const std::string last = Record(2, 0x10000 + 16 * 200, d);
    ASSERT_EQ("3004", last.substr(42, 4));
    std::vector<std::string> lines = {kHeader};
    for (int i = 0; i < 100; ++i)
        lines.push_back(Record(2, 0x10000u + 16u * static_cast<std::uint32_t>(i), Pattern(16, i)));
    lines.push_back(Record(5, 7, {})); // wrong: 100 records before it
    for (int i = 100; i < 200; ++i)
        lines.push_back(Record(2, 0x10000u + 16u * static_cast<std::uint32_t>(i), Pattern(16, i)));
    lines.push_back(last);
    lines.push_back("S804000000FB");
    const std::string text = Lines(lines);

    for (const std::string& ending : {std::string(), std::string(3000, '\n'), std::string("\r\n  \r\n")}) {
        SCOPED_TRACE(ending.size());
        const SRecord::SFileImage listed = Read(text + ending, SRecord::eFileHeaderOnly);
        ASSERT_TRUE(listed.Good()) << Name(listed.result) << " on line " << listed.line;
        EXPECT_EQ(4, listed.majorVersion);
        EXPECT_EQ(30, listed.minorVersion);
        EXPECT_EQ(0x112, listed.hardwareId);
    }
    const SRecord::SFileImage loaded = Read(text);
    EXPECT_EQ(SRecord::eFileCountMismatch, loaded.result);
    EXPECT_EQ(102u, loaded.line);

    // Two records joined on line 201 of 202: both modes name that line.
    std::vector<std::string> joined = lines;
    joined.erase(joined.begin() + 101); // the wrong count record
    joined[200] += joined[201];
    joined.erase(joined.begin() + 201);
    for (SRecord::EFileMode mode : {SRecord::eFileHeaderOnly, SRecord::eFileImage}) {
        const SRecord::SFileImage f = Read(Lines(joined), mode);
        EXPECT_EQ(SRecord::eFileTrailing, f.result) << mode;
        EXPECT_EQ(201u, f.line) << mode;
    }

    // A file of 255 bytes or fewer is not read past its header in header
    // mode (its version stays 0); image mode reads it.
    const std::string small = Lines({Record(0, 0, Text("HWID=1")), Record(2, 0x1000, d), "S804000000FB"});
    ASSERT_LE(small.size(), 255u);
    EXPECT_EQ(0, Read(small, SRecord::eFileHeaderOnly).majorVersion);
    EXPECT_EQ(1, Read(small, SRecord::eFileHeaderOnly).hardwareId);
    EXPECT_EQ(4, Read(small).majorVersion);
}

TEST(SRecordImage, TheBlocksAndTheirBound)
{
    // 2048 bytes: two full blocks and an empty one.
    std::vector<std::string> lines = {kHeader};
    const Bytes data = Pattern(2048, 3);
    for (std::size_t i = 0; i < 2048; i += 32)
        lines.push_back(Record(2, 0x30000u + static_cast<std::uint32_t>(i),
                               Bytes(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i) + 32)));
    SRecord::SFileImage f = Read(Lines(lines));
    ASSERT_TRUE(f.Good());
    EXPECT_EQ(data, f.image);
    ASSERT_EQ(3, f.BlockCount());
    EXPECT_EQ(1024, f.BlockLength(0));
    EXPECT_EQ(1024, f.BlockLength(1));
    EXPECT_EQ(0, f.BlockLength(2));
    EXPECT_EQ(0, f.BlockLength(3));
    // 1025 bytes: a full block and one byte.
    f = Read(Lines({kHeader, Record(1, 0, Pattern(1)), Record(1, 1024, Pattern(1))}));
    ASSERT_EQ(2, f.BlockCount());
    EXPECT_EQ(1, f.BlockLength(1));

    // 2048 full blocks load (no empty block after them); one byte more, the
    // same byte beyond a gap, or any data once the table is full, do not.
    std::string full = kHeader + "\n";
    const Bytes row = Pattern(128, 6);
    for (std::uint32_t a = 0; a < SRecord::kMaxImage; a += 128)
        full += Record(3, 0x100000 + a, row) + "\n";
    f = Read(full + "S70500000000FA\n");
    ASSERT_TRUE(f.Good()) << Name(f.result);
    EXPECT_EQ(2048, f.BlockCount());
    EXPECT_EQ(1024, f.BlockLength(2047));
    const std::uint32_t next = 2048 * 8 + 2;
    const struct {
        const char* what;
        std::string text;
        std::uint32_t line;
    } beyond[] = {
        {"one byte more", full + Record(3, 0x100000 + SRecord::kMaxImage, {0x42}) + "\n", next},
        {"lower data once full", full + Record(3, 0x100000, {0x42}) + "\n", next},
        {"far beyond the first byte", Lines({kHeader, Record(3, 0x10, {1}), Record(3, 0x10 + SRecord::kMaxImage, {2})}), 3},
        {"straddling the bound", Lines({kHeader, Record(3, 0x10, {1}), Record(3, 0x10 + SRecord::kMaxImage - 1, {2, 3})}), 3},
    };
    for (const auto& c : beyond) {
        SCOPED_TRACE(c.what);
        f = Read(c.text);
        EXPECT_EQ(SRecord::eFileTooLarge, f.result) << Name(f.result);
        EXPECT_EQ(c.line, f.line);
        EXPECT_TRUE(f.image.empty());
    }
    f = Read(beyond[2].text);
    EXPECT_EQ(0x10 + SRecord::kMaxImage, f.found) << "the record's address";
    EXPECT_EQ(0x10 + SRecord::kMaxImage - 1, f.expected) << "the last address the image may take";
    // The byte just inside the bound loads.
    f = Read(Lines({kHeader, Record(3, 0x10, {1}), Record(3, 0x10 + SRecord::kMaxImage - 1, {2})}));
    ASSERT_TRUE(f.Good());
    EXPECT_EQ(SRecord::kMaxImage, f.image.size());
    EXPECT_EQ(2, f.image.back());
}

namespace {

std::string SampleDir()
{
    const std::string dir = std::string(PELVAN_SHARED_DATA_DIR) + "/srecord";
    return std::filesystem::is_directory(dir) ? dir : std::string();
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parser and the reference decoder agree on a file: both refuse it, or
// both read the same image from the same start. False (with a message) when
// they disagree.
testing::AssertionResult AgreesWithTheReference(const std::string& text, bool& accepted)
{
    const SRecord::SFileImage f = Read(text);
    const SRecordReference::Reference r =
        SRecordReference::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    accepted = f.Good();
    if (f.Good() != r.valid)
        return testing::AssertionFailure() << "the parser says " << Name(f.result) << " on line " << f.line
                                           << ", the reference " << (r.valid ? "accepts" : "refuses");
    if (f.Good() && (f.startAddress != r.start || f.image != r.image))
        return testing::AssertionFailure() << "another image: start " << f.startAddress << " against " << r.start
                                           << ", " << f.image.size() << " bytes against " << r.image.size();
    return testing::AssertionSuccess();
}

} // namespace

// The public sample files, given our header: read as the reference decoder
// reads them (srec_cat judges them on the host); the one with a bad checksum
// fails on its own line.
TEST(SRecordImage, SampleFilesReadAsTheReferenceReadsThem)
{
    const std::string dir = SampleDir();
    if (dir.empty())
        GTEST_SKIP() << "no S-record sample files";
    int accepted = 0, files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string original = ReadBytes(entry.path().string());
        ++files;
        if (entry.path().filename().string().find("bad_crc") != std::string::npos) {
            const SRecord::SFileImage f = Read(kHeader + "\r\n" + original);
            EXPECT_EQ(SRecord::eFileBadChecksum, f.result) << Name(f.result);
            EXPECT_EQ(2u, f.line);
            continue;
        }
        // As served (no S0, or none with "HWID="): refused.
        EXPECT_FALSE(Read(original).Good());
        const std::string ours = FirmwareTools::WithHeader(original, kHeader);
        bool ok = false;
        EXPECT_TRUE(AgreesWithTheReference(ours, ok));
        accepted += ok;
        if (ok) {
            const SRecord::SFileImage listed = Read(ours, SRecord::eFileHeaderOnly);
            EXPECT_TRUE(listed.Good()) << Name(listed.result) << " on line " << listed.line;
        }
    }
    EXPECT_GE(files, 10);
    EXPECT_GE(accepted, 10);
}

// Damaged copies of a file like the ones the ECUs take (S2 data with gaps,
// a count record, an end record): every copy the parser accepts is one the
// reference decoder reads the same, and every one it refuses names a line
// of the file.
TEST(SRecordImage, DamagedCopiesAreRefusedOrReadAsTheReferenceReadsThem)
{
    std::vector<std::string> lines = {kHeader};
    std::uint32_t address = 0x20000;
    for (int i = 0; i < 40; ++i) {
        lines.push_back(Record(2, address, Pattern(static_cast<std::size_t>(8 + i % 24), i)));
        address += static_cast<std::uint32_t>(8 + i % 24 + (i % 7 == 0 ? 40 : 0));
    }
    lines.push_back(Record(5, 40, {}));
    lines.push_back("S804000000FB");
    const std::string original = Lines(lines, "\r\n");
    std::mt19937 random(91);
    int accepted = 0, refused = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string damaged = FirmwareTools::Damage(original, random);
        if (n % 3 == 0)
            damaged = FirmwareTools::Damage(damaged, random);
        bool ok = false;
        ASSERT_TRUE(AgreesWithTheReference(damaged, ok)) << "copy " << n;
        if (ok) {
            ++accepted;
            continue;
        }
        ++refused;
        const SRecord::SFileImage f = Read(damaged);
        const auto fileLines = static_cast<std::uint32_t>(FirmwareTools::SplitLines(damaged).size());
        ASSERT_GE(f.line, 1u) << "copy " << n << ": " << Name(f.result);
        ASSERT_LE(f.line, fileLines) << "copy " << n << ": " << Name(f.result);
    }
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 1000);
}
