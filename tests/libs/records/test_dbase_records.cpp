// The bytes of a dBase III table's head and column descriptors, against the
// layout written out by hand, and the offsets the column list gives.

#include "libs/records/DbaseRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Descriptor(const CDbfFieldDefinition& field)
{
    Bytes b(32, 0xEE);
    field.ToDescriptor(b.data());
    return b;
}

} // namespace

TEST(DbaseRecords, HeadBytesAndBack)
{
    DbaseRecords::SHeader header{};
    header.version = 3;
    header.year = 126; // 2026
    header.month = 12;
    header.day = 28;
    header.recordCount = 0x01020304;
    header.headerLength = 97;
    header.recordLength = 0x1234;
    Bytes b(12, 0xEE);
    DbaseRecords::EncodeHeader(header, b.data());
    EXPECT_EQ((Bytes{0x03, 126, 12, 28, 0x04, 0x03, 0x02, 0x01, 0x61, 0x00, 0x34, 0x12}), b);

    DbaseRecords::SHeader back{};
    DbaseRecords::DecodeHeader(b.data(), back);
    EXPECT_EQ(3, back.version);
    EXPECT_EQ(126, back.year);
    EXPECT_EQ(12, back.month);
    EXPECT_EQ(28, back.day);
    EXPECT_EQ(0x01020304u, back.recordCount);
    EXPECT_EQ(97, back.headerLength);
    EXPECT_EQ(0x1234, back.recordLength);

    // The top bit of every byte survives (unsigned char on the board too).
    const Bytes high{0x83, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    DbaseRecords::DecodeHeader(high.data(), back);
    EXPECT_EQ(0xFFFFFFFFu, back.recordCount);
    EXPECT_EQ(0xFFFF, back.headerLength);
    EXPECT_EQ(0xFFFF, back.recordLength);
    DbaseRecords::EncodeHeader(back, b.data());
    EXPECT_EQ(high, b);
}

TEST(DbaseRecords, DescriptorsCarryNameTypeLengthAndDecimals)
{
    const struct {
        const char* name;
        char type;
        int length, decimals;
        const char* stored; // the name as the descriptor holds it
    } cases[] = {
        {"ID", 'N', 8, 0, "ID"},
        {"AREA HA", 'N', 12, 3, "AREA_HA"},      // a space becomes '_'
        {"LONGERTHANTEN", 'C', 254, 0, "LONGERTHAN"}, // cut at 10
        {"", 'D', 8, 0, ""},
    };
    for (const auto& c : cases) {
        const CDbfFieldDefinition field(c.name, c.type, static_cast<unsigned char>(c.length),
                                        static_cast<unsigned char>(c.decimals));
        const Bytes d = Descriptor(field);
        Bytes expected(32, 0);
        std::memcpy(expected.data(), c.stored, std::strlen(c.stored));
        expected[11] = static_cast<std::uint8_t>(c.type);
        expected[16] = static_cast<std::uint8_t>(c.length);
        expected[17] = static_cast<std::uint8_t>(c.decimals);
        EXPECT_EQ(expected, d) << c.name;

        // Read back from the descriptor, as a file's columns are.
        const CDbfFieldDefinition read(d.data());
        EXPECT_STREQ(c.stored, read.GetName()) << c.name;
        EXPECT_EQ(c.type, read.GetType()) << c.name;
        EXPECT_EQ(c.length, read.GetLength()) << c.name;
        EXPECT_EQ(c.decimals, read.GetDecimals()) << c.name;
    }
    // A stored name of all 11 bytes is read as its first 10.
    Bytes full(32, 'A');
    full[11] = 'C';
    full[16] = 5;
    full[17] = 0;
    EXPECT_STREQ("AAAAAAAAAA", CDbfFieldDefinition(full.data()).GetName());
}

TEST(DbaseRecords, ColumnsFollowTheDeletionFlag)
{
    CDbfFieldDefinitions columns;
    EXPECT_EQ(1, columns.GetRecordLength());
    AddDbfFieldDefinition(columns, 0, "ID", 'N', 8, 0);
    AddDbfFieldDefinition(columns, -1, "NAME", 'C', 4, 0);
    AddDbfFieldDefinition(columns, 2, "DATE", 'D', 8, 0);
    ASSERT_EQ(3, columns.GetCount());
    EXPECT_EQ(1, columns.GetField(0)->GetOffset());
    EXPECT_EQ(9, columns.GetField(1)->GetOffset());
    EXPECT_EQ(13, columns.GetField(2)->GetOffset());
    EXPECT_EQ(21, columns.GetRecordLength());
    EXPECT_EQ(nullptr, columns.GetField(3));
    EXPECT_EQ(nullptr, columns.GetField(-1));
    columns.Clear();
    EXPECT_EQ(0, columns.GetCount());
    EXPECT_EQ(1, columns.GetRecordLength());
}
