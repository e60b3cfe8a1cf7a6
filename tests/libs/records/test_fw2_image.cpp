// The boom controller's ".fw2" file byte by byte: the image's CRC, the
// header's fields, and the transfer blocks cut from the S-record image.

#include "libs/records/Fw2Image.h"
#include "FirmwareImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace FirmwareTools;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A block as the controller expects it: address high byte first, the data,
// the XOR of all bytes before it.
Bytes Block(std::uint32_t address, const Bytes& data)
{
    Bytes b;
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(address >> (24 - 8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    std::uint8_t x = 0;
    for (std::uint8_t v : b)
        x ^= v;
    b.push_back(x);
    return b;
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Lines(const std::vector<std::string>& lines, const char* end = "\n")
{
    std::string text;
    for (const std::string& l : lines)
        text += l + end;
    return text;
}

// The blocks of an image; false when the cut refused it.
bool Cut(const std::string& image, std::vector<Bytes>& out)
{
    std::vector<SNalveBlock> blocks;
    const bool ok = Fw2Image::CutBlocks(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), blocks);
    out.clear();
    for (const SNalveBlock& b : blocks)
        out.emplace_back(b.Data(), b.Data() + b.Length());
    return ok;
}

} // namespace

TEST(Fw2Image, TheCrcIsModbus)
{
    const char* check = "123456789";
    EXPECT_EQ(0x4B37, NalveCrc16(reinterpret_cast<const std::uint8_t*>(check), 9));
    EXPECT_EQ(0x4B37, Modbus(check));
    // Continued over pieces, the same as over the whole.
    const std::string image = Lines({Record(1, 0x1000, Pattern(200, 3)), Record(1, 0x10C8, Pattern(90, 4))});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    EXPECT_EQ(Modbus(image), NalveCrc16(bytes + 100, image.size() - 100, NalveCrc16(bytes, 100)));
}

TEST(Fw2Image, TheHeaderGivesTagCrcLengthVersionAndTexts)
{
    const std::string image = Lines({Record(1, 0x1000, Pattern(16))});
    const std::uint8_t version[4] = {1, 22, 3, 99};
    std::string file = Fw2(image, "VC SWIFTA 2010", version);
    Fw2Image::SHeader h = Fw2Image::ReadHeader(reinterpret_cast<const std::uint8_t*>(file.data()));
    EXPECT_TRUE(h.tagMatches);
    EXPECT_EQ(h.imageCrc, Modbus(image));
    EXPECT_EQ(h.imageLength, image.size());
    EXPECT_EQ(h.versionText, "01.22.03.99");
    EXPECT_EQ(h.firstText, "FIRST TEXT 16 ch");
    EXPECT_EQ(h.secondText, "second text here");

    // A text ends at its first zero byte; a tag differing in one byte fails.
    file[256 + 5] = '\0';
    file[236 + 13] = '1';
    h = Fw2Image::ReadHeader(reinterpret_cast<const std::uint8_t*>(file.data()));
    EXPECT_FALSE(h.tagMatches);
    EXPECT_EQ(h.firstText, "FIRST");
}

TEST(Fw2Image, ConsecutiveRecordsShareABlockOfAtMost256DataBytes)
{
    const Bytes a = Pattern(16, 1), b = Pattern(16, 2);
    std::vector<Bytes> blocks;
    // Header, count and end records are skipped; a gap starts a new block.
    ASSERT_TRUE(Cut(Lines({Record(0, 0, {'x'}), Record(1, 0x1000, a), Record(1, 0x1010, b), "S5030001FF",
                           "S9030000FC"}),
                    blocks));
    EXPECT_EQ(blocks, (std::vector<Bytes>{Block(0x1000, Join(a, b))}));
    ASSERT_TRUE(Cut(Lines({Record(2, 0x1000, a), Record(2, 0x2000, b)}), blocks));
    EXPECT_EQ(blocks, (std::vector<Bytes>{Block(0x1000, a), Block(0x2000, b)}));
    // A record after one at address 0 keeps its own address.
    ASSERT_TRUE(Cut(Lines({Record(1, 0, a), Record(1, 0x100, b), Record(1, 0x110, a)}), blocks));
    EXPECT_EQ(blocks, (std::vector<Bytes>{Block(0, a), Block(0x100, Join(b, a))}));

    // Eight records of 32 bytes fill a block (261 bytes with address and
    // XOR); the ninth starts the next.
    std::vector<std::string> lines;
    Bytes all;
    for (std::uint32_t i = 0; i < 9; ++i) {
        const Bytes d = Pattern(32, 10 + static_cast<int>(i));
        lines.push_back(Record(3, 0x80000000u + 32u * i, d));
        all.insert(all.end(), d.begin(), d.end());
    }
    ASSERT_TRUE(Cut(Lines(lines), blocks));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].size(), 261u);
    EXPECT_EQ(blocks[0], Block(0x80000000u, Bytes(all.begin(), all.begin() + 256)));
    EXPECT_EQ(blocks[1], Block(0x80000100u, Bytes(all.begin() + 256, all.end())));

    // No data at all: one block of the XOR byte alone.
    ASSERT_TRUE(Cut(Lines({Record(0, 0, {'x'}), "S9030000FC"}), blocks));
    EXPECT_EQ(blocks, (std::vector<Bytes>{{0x00}}));
}

TEST(Fw2Image, EveryLineEndAndBlankLinesAreRead)
{
    const Bytes a = Pattern(20, 3), b = Pattern(20, 4);
    const std::vector<std::string> lines = {Record(1, 0x400, a), Record(1, 0x414, b)};
    const std::vector<Bytes> expected{Block(0x400, Join(a, b))};
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"LF", Lines(lines, "\n")},
        {"CR LF", Lines(lines, "\r\n")},
        {"CR", Lines(lines, "\r")},
        {"LF CR", Lines(lines, "\n\r")},
        {"no end on the last line", lines[0] + "\n" + lines[1]},
        {"blank lines", lines[0] + "\n\n\n\r\n\n" + lines[1] + "\n\n"},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> blocks;
        EXPECT_TRUE(Cut(c.image, blocks)) << c.what;
        EXPECT_EQ(blocks, expected) << c.what;
    }
}

TEST(Fw2Image, ABadDataRecordStopsTheCut)
{
    const std::string good = Record(1, 0x100, Pattern(8));
    std::string badSum = Record(2, 0x500, Pattern(20));
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"checksum", badSum},
        // The count says 0xFF bytes; the line holds 11 (the checksum fits the claim).
        {"count past the line", "S1FF0100" + good.substr(8, 16) + "00"},
        {"count short of the line", "S10A" + good.substr(4)},
        {"count below the address", "S1010100"},
        {"a line longer than any record", "S1FF0100" + std::string(600, '0')},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> blocks;
        EXPECT_FALSE(Cut(Lines({good, c.line, good}), blocks)) << c.what;
        // The block in the making when the bad record came is not kept.
        EXPECT_TRUE(blocks.empty()) << c.what;
    }
    // Blocks finished before the bad record stay.
    std::vector<Bytes> blocks;
    EXPECT_FALSE(Cut(Lines({good, Record(1, 0x900, Pattern(8)), badSum}), blocks));
    EXPECT_EQ(blocks, (std::vector<Bytes>{Block(0x100, Pattern(8))}));
}
