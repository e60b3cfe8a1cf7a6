// The board identity query of the board layer (host form).

#include "platform/BoardIdentity.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BoardIdentity, ReportsTheBoardsStateOrItsError)
{
    BoardIdentityHost::Reset();
    SBoardIdentity set;
    std::memset(&set, 0, sizeof(set));
    std::memcpy(set.productId, "0123456789ABCDEF", 16); // all 16 characters used
    set.serialNumber = 4000000000u;
    std::strcpy(set.hardwareId, "HW-7");
    const uint8_t revision[4] = {1, 2, 255, 0};
    std::memcpy(set.hardwareRevision, revision, 4);
    BoardIdentityHost::Set(set);

    SBoardIdentity got;
    std::memset(&got, 0x55, sizeof(got));
    ASSERT_EQ(Platform::ReadBoardIdentity(&got), 0);
    EXPECT_EQ(std::memcmp(got.productId, "0123456789ABCDEF", 16), 0);
    EXPECT_EQ(got.serialNumber, 4000000000u);
    EXPECT_STREQ(got.hardwareId, "HW-7");
    EXPECT_EQ(std::memcmp(got.hardwareRevision, revision, 4), 0);

    BoardIdentityHost::SetError(-17);
    SBoardIdentity untouched;
    std::memset(&untouched, 0x33, sizeof(untouched));
    SBoardIdentity copy = untouched;
    EXPECT_EQ(Platform::ReadBoardIdentity(&untouched), -17);
    EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof(copy)), 0);

    EXPECT_EQ(BoardIdentityHost::QueryCount(), 2);
    BoardIdentityHost::Reset();
    EXPECT_EQ(BoardIdentityHost::QueryCount(), 0);
    EXPECT_NE(Platform::ReadBoardIdentity(nullptr), 0);
}

} // namespace
