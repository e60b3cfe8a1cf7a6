// The steering controller's path packets, byte by byte: the new swath, the
// section of up to nine points and the pivot, each field big-endian in turn.

#include "libs/records/SteeringPacket.h"
#include "libs/records/SteeringPathPacket.h"
#include "SwathRecordBuilders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace SteeringTest;

namespace {

Bytes Built(std::size_t (*make)(std::uint8_t*, const FPL_NewSectionData&), const FPL_NewSectionData& s)
{
    Bytes out(400, 0xEE);
    out.resize(make(out.data(), s));
    return out;
}

} // namespace

TEST(SteeringPathPacket, NewSwathCarriesTheRecordFieldByField)
{
    FPL_NewSwathData s = Swath(-5, 70000, eTransferShapeRing);
    s.firstPoint = Point(-33.5, 151.25, 12.5);
    s.lastPoint = Point(0.0, -0.125, -3.0);
    Bytes b(80, 0xEE);
    ASSERT_EQ(Steering::MakeNewSwath(b.data(), s, false), 74u);
    b.resize(74);
    EXPECT_TRUE(FramedAndSummed(b.data(), b.size()));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0x10, 0xBE, 0x4C, 0x01, 0x17, 16}));
    EXPECT_EQ(b[6], 0xFF);
    EXPECT_EQ(b[7], 0xFB); // -5, low 16 bits
    EXPECT_EQ(b[8], eTransferShapeRing);
    EXPECT_EQ(Steering::GetU32(&b[9]), 70000u);
    EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 21), Bytes(8, 0));
    const double expected[6] = {-33.5, 151.25, 12.5, 0.0, -0.125, -3.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(DoubleAt(b, 21 + 8 * static_cast<std::size_t>(i)), expected[i]) << "double " << i;
    EXPECT_EQ(b[69], 67);

    struct { bool freeForm; int shape; std::uint8_t sub; } cases[] = {
        {false, eTransferShapeCurve, 16}, {true, eTransferShapeCurve, 19},
        {true, eTransferShapeNone, 16},   {false, eTransferShapeNone, 16},
    };
    for (const auto& c : cases) {
        s.shape = c.shape;
        Steering::MakeNewSwath(b.data(), s, c.freeForm);
        EXPECT_EQ(b[5], c.sub) << "free form " << c.freeForm << " shape " << c.shape;
        EXPECT_TRUE(FramedAndSummed(b.data(), b.size()));
    }
}

TEST(SteeringPathPacket, SectionSizeFollowsItsPointsAndAnOverfullRecordIsRefused)
{
    for (int count : {1, 2, 5, kFPLSectionPoints}) {
        const FPL_NewSectionData s = Section(-7, 300, count, 42);
        const Bytes b = Built(&Steering::MakeSwathSection, s);
        const std::size_t n = 26 + 24 * static_cast<std::size_t>(count);
        ASSERT_EQ(b.size(), n) << count << " points";
        EXPECT_TRUE(FramedAndSummed(b.data(), n));
        EXPECT_EQ(b[5], 17);
        EXPECT_EQ(b[n - 5], 19 + 24 * count);
        EXPECT_EQ(Steering::GetU16(&b[6]), 0xFFF9);
        EXPECT_EQ(Steering::GetU16(&b[8]), 300);
        EXPECT_EQ(Steering::GetU16(&b[10]), count);
        EXPECT_EQ(Steering::GetU16(&b[12]), 42);
        EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 21), Bytes(7, 0));
        for (int i = 0; i < count; ++i) {
            const std::size_t at = 21 + 24 * static_cast<std::size_t>(i);
            EXPECT_EQ(DoubleAt(b, at), s.points[i].latitude);
            EXPECT_EQ(DoubleAt(b, at + 8), s.points[i].longitude);
            EXPECT_EQ(DoubleAt(b, at + 16), s.points[i].altitude);
        }
    }
    EXPECT_EQ(Steering::kSectionPacketMax, 242u);
    for (int count : {0, -1, kFPLSectionPoints + 1, 11})
        EXPECT_TRUE(Built(&Steering::MakeSwathSection, Section(1, 300, count, 0)).empty()) << count << " points";
}

TEST(SteeringPathPacket, PivotCarriesItsThreePointsRadiusAndCount)
{
    const FPL_NewPivotData p = Pivot();
    Bytes b(130, 0xEE);
    ASSERT_EQ(Steering::MakeNewPivot(b.data(), p), 122u);
    b.resize(122);
    EXPECT_TRUE(FramedAndSummed(b.data(), b.size()));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 9), (Bytes{0x10, 0xBE, 0x4C, 0x01, 0x17, 6, 0x80, 0x00, 3}));
    EXPECT_EQ(Steering::GetU32(&b[9]), 2u);
    const double expected[12] = {52.0, 5.0, 1.0, 52.00001, 5.0, 2.0, 52.001, 5.001, 3.0, 120.5, 0.0, 0.0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(DoubleAt(b, 21 + 8 * static_cast<std::size_t>(i)), expected[i]) << "double " << i;
    EXPECT_EQ(b[117], 115);
}
