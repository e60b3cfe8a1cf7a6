// The bytes of the records that leave the display in files, against tables
// written by hand from the dBase III layout: the same bytes must come out on
// the board's processor (unsigned char, 32-bit long) as on a PC.
#include "DbaseTestSupport.h"

#include "core/Field/Files/DbfFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class RecordBytesTest : public CardTest
{
};

TEST_F(RecordBytesTest, DbaseHeaderDescriptorsAndRecord)
{
    CDbfFieldDefinitions schema;
    AddDbfFieldDefinition(schema, 0, "ID", 'N', 8, 0);
    AddDbfFieldDefinition(schema, 1, "NAME", 'C', 4, 0);
    {
        CDbfFile table(&schema, false);
        ASSERT_TRUE(table.Open(QCard("bytes.dbf"), 3));
        ASSERT_TRUE(table.SetInt(0, -7));
        ASSERT_TRUE(table.SetString(1, "ab"));
        ASSERT_TRUE(table.AppendRecord(false));
    }
    const std::string file = Read(Card("bytes.dbf"));

    // -1 marks the three bytes of the last-update date.
    const std::vector<int> expected = {
        // Header: version 3, date, 1 record, header 97 bytes, record 13 bytes, 20 reserved.
        0x03, -1, -1, -1, 0x01, 0x00, 0x00, 0x00, 0x61, 0x00, 0x0D, 0x00,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // "ID", N, 8 wide, 0 decimals.
        'I', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 0, 0, 0, 0, 8, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // "NAME", C, 4 wide.
        'N', 'A', 'M', 'E', 0, 0, 0, 0, 0, 0, 0, 'C', 0, 0, 0, 0, 4, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // End of the descriptors.
        0x0D,
        // The record: not deleted, "      -7", "ab  ".
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', '-', '7', 'a', 'b', ' ', ' ',
        // End of file.
        0x1A};
    ASSERT_EQ(file.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] < 0)
            continue;
        EXPECT_EQ(static_cast<unsigned char>(file[i]), expected[i]) << "byte " << i;
    }
}

} // namespace
