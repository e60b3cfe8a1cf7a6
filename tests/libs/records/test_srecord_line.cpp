// One S-record line checked byte by byte: count, hex digits, trailing
// characters, checksum, and the hardware id of a header record.

#include "libs/records/SRecordLine.h"
#include "FirmwareImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using FirmwareTools::Pattern;
using FirmwareTools::Record;

namespace {

SRecord::ELineCheck Check(const std::string& line, std::vector<std::uint8_t>* bytes = nullptr)
{
    std::uint8_t buffer[256];
    std::memset(buffer, 0xEE, sizeof buffer);
    int count = -1;
    const SRecord::ELineCheck r = SRecord::CheckLine(line.c_str(), static_cast<int>(line.size()), buffer, count);
    if (bytes != nullptr) {
        bytes->assign(buffer, buffer + (count < 0 ? 0 : count));
        EXPECT_TRUE(count < 0 || buffer[count] == 0) << "the bytes end in a zero";
    }
    return r;
}

} // namespace

TEST(SRecordLine, AGoodLineGivesItsAddressAndDataBytes)
{
    const std::vector<std::uint8_t> data = Pattern(16, 3);
    for (int type : {1, 2, 3}) {
        const std::string line = Record(type, 0x00A1B2C3u & (type == 1 ? 0xFFFFu : 0xFFFFFFu), data);
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(SRecord::eLineGood, Check(line, &bytes)) << line;
        const std::size_t addressBytes = static_cast<std::size_t>(type + 1);
        ASSERT_EQ(addressBytes + data.size(), bytes.size()) << line;
        EXPECT_EQ(data, std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(addressBytes), bytes.end()));
    }
    std::vector<std::uint8_t> bytes;
    // Lower-case digits are read too; the classic example record.
    ASSERT_EQ(SRecord::eLineGood, Check("S1137af00a0a0d0000000000000000000000000061", &bytes));
    EXPECT_EQ(0x7A, bytes[0]);
    EXPECT_EQ(0xF0, bytes[1]);
    EXPECT_EQ(0x0D, bytes[4]);
    // The longest line: a count of 255.
    const std::string longest = Record(3, 0x10, Pattern(250));
    EXPECT_EQ(static_cast<std::size_t>(SRecord::kMaxLine), longest.size());
    EXPECT_EQ(SRecord::eLineGood, Check(longest));
}

TEST(SRecordLine, EveryFaultHasItsKind)
{
    const std::string good = Record(1, 0x100, Pattern(8));
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    std::string notHex = good;
    notHex[10] = 'G';
    const struct {
        const char* what;
        std::string line;
        SRecord::ELineCheck expected;
    } cases[] = {
        {"no count", "S1", SRecord::eLineTooShort},
        {"count of zero", "S100", SRecord::eLineTooShort},
        {"fewer characters than the count", good.substr(0, good.size() - 2), SRecord::eLineTooShort},
        {"cut at the longest line", "S1FF" + std::string(SRecord::kMaxLine - 3, '0'), SRecord::eLineTooShort},
        {"a second record run on", good + good, SRecord::eLineTrailing},
        {"one character after the checksum", good + "0", SRecord::eLineTrailing},
        {"a letter that is no digit", notHex, SRecord::eLineNotHex},
        {"checksum", badSum, SRecord::eLineBadChecksum},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Check(c.line)) << c.what;

    // Only a bad checksum leaves the bytes read.
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(SRecord::eLineBadChecksum, Check(badSum, &bytes));
    EXPECT_EQ(10u, bytes.size());
    EXPECT_EQ(SRecord::eLineNotHex, Check(notHex, &bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(SRecordLine, HardwareIds)
{
    const struct {
        const char* text;
        bool ok;
        std::uint16_t id;
    } cases[] = {
        {"1A2F", true, 0x1A2F}, {"1a2f rest", true, 0x1A2F}, {"12 ", true, 0x12}, {"", true, 0},
        {"12345", true, 0x1234}, {"1G00", false, 0}, {"-123", false, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t id = 0xFFFF;
        EXPECT_EQ(c.ok, SRecord::ParseHardwareId(c.text, id)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.id, id) << c.text;
        }
    }
    EXPECT_EQ(11, HexDigitValue('b'));
    EXPECT_EQ(0, HexDigitValue('x'));
}
