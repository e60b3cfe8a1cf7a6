// The stack's helpers: the claim-delay generator, elapsed time, NAME fields,
// identifier and PGN bytes, the identification text and the time and date
// sender before the claim.

#include "J1939Bench.h"
#include "libs/j1939/J1939Nodes.h"

#include <vector>

TEST(J1939Helpers, ClaimDelayGeneratorAndElapsedTime)
{
    // Each result is stored back as the next seed, so a list is one chain and a wrong step upsets
    // what comes after it. Seeds 0xBB and 0xBC give different chains in the same range.
    std::vector<int> fromBB;
    std::uint8_t seed = 0xBB;
    for (int i = 0; i < 4; ++i)
        fromBB.push_back(seed = J1939_NextRandom(seed, 128, 207));
    EXPECT_EQ((std::vector<int>{137, 202, 188, 153}), fromBB);
    std::vector<int> fromBC;
    seed = 0xBC;
    for (int i = 0; i < 4; ++i)
        fromBC.push_back(seed = J1939_NextRandom(seed, 128, 207));
    EXPECT_EQ((std::vector<int>{153, 194, 190, 161}), fromBC);
    std::vector<int> delays;
    // A seed of 0 does not stay at 0: the first step already gives 142.
    seed = 0;
    for (int i = 0; i < 5; ++i)
        delays.push_back(seed = J1939_NextRandom(seed, 0, 153));
    EXPECT_EQ((std::vector<int>{142, 71, 108, 54, 27}), delays);
    // The present time comes first, the start second. The difference is taken modulo 65536, so 0
    // after 65535 is 1 ms.
    EXPECT_EQ(1, J1939_ElapsedMs(0, 65535));

    std::uint64_t name = 0;
    // The identity is all ones in its 21 bits, so a later setter that cleared one of them would
    // show in the value read back.
    name = J1939_NameSetIdentity(name, 0x1FFFFF);
    name = J1939_NameSetManufacturer(name, 0x3AB);
    name = J1939_NameSetFunction(name, 130);
    name = J1939_NameSetVehicleSystem(name, 0x55);
    name = J1939_NameSetIndustryGroup(name, 2);
    name = J1939_NameSetAac(name, 1);
    EXPECT_EQ(0x1FFFFFu, J1939_NameGetIdentity(name));
    EXPECT_EQ(0x3ABu, J1939_NameGetManufacturer(name));
    EXPECT_EQ(130u, J1939_NameGetFunction(name));
    EXPECT_EQ(0x55u, J1939_NameGetVehicleSystem(name));
    EXPECT_EQ(TestName(0x1FFFFF, 0x3AB, 130, true) | (std::uint64_t(0x55) << 49), name);
    std::uint8_t b[8];
    J1939_PutName(b, name);
    EXPECT_EQ(NameBytes(name), Bytes(b, b + 8));
    EXPECT_EQ(name, J1939_GetName8(b));
}

TEST(J1939Helpers, IdentifiersAndPgnBytes)
{
    // Priority 6, PF 0xEA, destination 0xFF, source 0xBB.
    std::uint32_t id = J1939_IdSetPriority(0, 6);
    // The PGN sits 8 bits up, above the source: 6 << 26 is 0x18000000, 0xEAFF << 8 is 0x00EAFF00,
    // and 0xBB fills the low byte.
    id = J1939_IdSetPgn(id, 0xEAFF);
    id = J1939_IdSetSource(id, 0xBB);
    EXPECT_EQ(0x18EAFFBBu, id);
    EXPECT_EQ(0xEAFF, J1939_IdGetPgn(id));
    EXPECT_EQ(0xBB, J1939_IdGetSource(id));
    EXPECT_EQ(0x1CEAFFBBu, J1939_IdSetPriority(id, 7));
    // The setters return a new identifier, so id still has priority 6 here. The old PGN has to be
    // cleared first: 0xFECA or-ed onto 0xEAFF would read 0xFEFF.
    EXPECT_EQ(0x19FECA80u, J1939_IdSetSource(J1939_IdSetPgn(id, 0x1FECA), 0x80)) << "data page is bit 24";
    const int pgn = J1939_PgnSetDp(J1939_PgnSetPf(J1939_PgnSetPs(0, 0x90), 0xEF), 1);
    EXPECT_EQ(0x1EF90, pgn);
    EXPECT_EQ(1, J1939_PgnGetDp(pgn));
    EXPECT_EQ(0xEF, J1939_PgnGetPf(pgn));
    EXPECT_EQ(0x90, J1939_PgnGetPs(pgn));

    std::uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    J1939_PutPgn(b, 0x1FEDA);
    EXPECT_EQ((Bytes{0xDA, 0xFE, 0x01}), Bytes(b, b + 3));
    EXPECT_EQ(0x1FEDA, J1939_GetPgn(b));
    J1939_PutU16(b, 0x1234);
    EXPECT_EQ((Bytes{0x34, 0x12}), Bytes(b, b + 2));
    EXPECT_EQ(0x1234, J1939_GetU16(b));
    // All four bytes have their top bit set, so a byte widened with its sign would spoil the value
    // read back.
    J1939_PutU32(b, 0x89ABCDEFu);
    EXPECT_EQ((Bytes{0xEF, 0xCD, 0xAB, 0x89}), Bytes(b, b + 4));
    EXPECT_EQ(0x89ABCDEFu, J1939_GetU32(b));
}

TEST(J1939IdText, TheBuiltTextReadsBack)
{
    J1939IdInfo info;
    info.first = 12;
    info.second = 34;
    info.versionMajor = 1;
    info.versionMinor = 2;
    info.date1 = 3;
    info.date2 = 4;
    // Year 108 is written as its last two digits, 08. The NAME is written least significant byte
    // first, so 0x08...01 reads 01...08 in the text.
    info.year = 108;
    info.flags = 1 | 2;
    info.plusFlags = 2;
    EXPECT_EQ("QRMID,12,34;VER,1.02,03/04/08;COM,J1939,TPCAN(+);NAME,0102030405060708;",
              J1939_BuildIdText(0x0807060504030201ull, info));
}

TEST(J1939TimeDate, NothingIsSentBeforeTheClaim)
{
    // The encoder's frame is checked by the claimed stack (test_j1939_claim).
    EXPECT_FALSE(J1939_SendTimeDate(0, 2024, 5, 17, 13, 45, 30));
}
