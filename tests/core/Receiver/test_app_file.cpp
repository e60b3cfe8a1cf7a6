// The DCX application file: its 180-byte packet layout.

#include "core/Receiver/AppFile.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AppFile, PacketLayoutLengthAndChecksum)
{
    CAppFile file;
    file.m_SpecVersion = 3;
    file.m_StartFlag = 1;
    file.m_FactorySettings = 1;
    std::memcpy(file.m_FileName, "KVD     ", 8);
    const std::uint8_t created[5] = {105, 2, 5, 18, 0};
    std::memcpy(file.m_Created, created, 5);
    file.m_GeneralRecordType = 1;
    float f = 0.3f;
    std::memcpy(&file.m_GeneralValue1, &f, 4);
    file.m_SerialPorts[1] = {2, 2, 7, 0, 0};
    for (int i = 0; i < 7; ++i)
        file.m_Outputs[i] = {7, 10, 1, 2 + i / 3, 0, 1 + i, 0};
    file.m_ShortOutputs[1] = {7, 6, 1, 3, 0};
    file.m_RecordAType = 9;
    file.m_RecordA[0] = 2;
    file.m_RecordA[1] = 1;
    file.m_RecordBType = 22;
    file.m_RecordBValue = 3;
    file.m_RecordB19[18] = 0x44;
    file.m_RecordCType = 23;
    file.m_RecordDType = 38;

    const std::unique_ptr<CDCXPacket> packet = file.toDCx();
    ASSERT_EQ(packet->GetSize(), 180);
    const std::uint8_t* b = packet->GetBytes();
    EXPECT_EQ(b[0], 0x02);
    EXPECT_EQ(b[2], 0x64);
    EXPECT_EQ(b[3], 174);
    EXPECT_EQ(b[179], 0x03);
    EXPECT_TRUE(packet->IsChecksumValid());
    unsigned sum = 0;
    for (int i = 1; i <= 177; ++i)
        sum += b[i];
    EXPECT_EQ(b[178], sum & 0xff);
    // Record starts at the offsets of the layout.
    EXPECT_EQ(b[7], 3);
    EXPECT_EQ(std::memcmp(b + 13, "KVD     ", 8), 0);
    EXPECT_EQ(b[21], 105);
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(b[27], 22);
    const std::uint8_t point3[4] = {0x3E, 0x99, 0x99, 0x9A};
    EXPECT_EQ(std::memcmp(b + 42, point3, 4), 0);
    EXPECT_EQ(b[56], 2);
    EXPECT_EQ(b[59], 7);
    EXPECT_EQ(b[62], 7);
    EXPECT_EQ(b[63], 6);
    EXPECT_EQ(b[62 + 6 * 8 + 6], 7); // last output record's sub-type
    EXPECT_EQ(b[124], 7);
    EXPECT_EQ(b[126], 6);
    EXPECT_EQ(b[130], 9);
    EXPECT_EQ(b[132], 2);
    EXPECT_EQ(b[134], 22);
    EXPECT_EQ(b[135], 24);
    EXPECT_EQ(b[136], 3);
    EXPECT_EQ(b[159], 0x44);
    EXPECT_EQ(b[160], 23);
    EXPECT_EQ(b[166], 38);
    EXPECT_EQ(b[167], 10);

    std::uint8_t out[4];
    std::uint8_t* w = out;
    PutUInt32BigEndian(w, 0x3E99999A);
    EXPECT_EQ(w, out + 4);
    EXPECT_EQ(std::memcmp(out, point3, 4), 0);
}
