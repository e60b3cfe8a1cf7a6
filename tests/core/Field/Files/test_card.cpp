/*
 * Checks when the data card counts as ready and writable, and how paths on it are resolved. The
 * tests drive the simulated hardware through KestroHost and the mount through Platform::Shell,
 * then ask Platform::Card and FieldFiles for the outcome. Each condition is put back before the
 * next one is broken, so a failure points to a single cause.
 */
#include "DbaseTestSupport.h"

#include "core/Field/Files/CardReady.h"

class CardLayerTest : public CardTest
{
};

TEST_F(CardLayerTest, ReadyNeedsCardDoorMountAndWriting)
{
    EXPECT_TRUE(Platform::Card::IsReady());
    EXPECT_TRUE(FieldFiles::CardReady());

    KestroHost::SetCardDoorOpen(true);
    EXPECT_TRUE(Platform::Card::IsDoorOpen());
    EXPECT_FALSE(Platform::Card::IsReady());
    EXPECT_FALSE(Platform::Card::WriteAllowed(Card("x.dbf")));
    KestroHost::SetCardDoorOpen(false);

    KestroHost::SetCardPresent(false);
    EXPECT_FALSE(Platform::Card::IsPresent());
    EXPECT_FALSE(Platform::Card::IsReady());
    KestroHost::SetCardPresent(true);

    Platform::Card::SetWritable(false);
    EXPECT_FALSE(Platform::Card::IsReady());
    EXPECT_FALSE(Platform::Card::WriteAllowed(Card("x.dbf")));
    // files off the card are not the card's business
    EXPECT_TRUE(Platform::Card::WriteAllowed(m_root.path("/var/log/ProgramLog.txt")));
    Platform::Card::SetWritable(true);

    ASSERT_EQ(0, Platform::Shell::Umount("/mnt/cardext", false));
    EXPECT_FALSE(Platform::Card::IsMounted());
    EXPECT_FALSE(Platform::Card::IsReady());

    KestroHost::SetStatusError(5);
    EXPECT_FALSE(Platform::Card::IsPresent());
    KestroHost::SetStatusError(0);
}

TEST_F(CardLayerTest, ReadyNeedsWritableMountPoint)
{
    // The mount stays in place while its folder disappears, so being mounted is not enough to be
    // ready.
    std::filesystem::remove_all(m_card);
    EXPECT_FALSE(Platform::Card::IsReady());
    std::filesystem::create_directories(m_card);
    EXPECT_TRUE(Platform::Card::IsReady());
}

TEST_F(CardLayerTest, ResolveCaseFindsStoredNames)
{
    Write(Card("Tillnav/Data/MidWest/FIELD.DBF"), "x");
    EXPECT_EQ(Card("Tillnav/Data/MidWest/FIELD.DBF"), Platform::Card::ResolveCase(Card("tillnav/data/midwest/field.dbf")));
    // a missing leaf keeps the folders found and its own spelling
    EXPECT_EQ(Card("Tillnav/Data/MidWest/new.dbf"), Platform::Card::ResolveCase(Card("TILLNAV/data/MIDWEST/new.dbf")));
    // existing paths and paths off the card come back unchanged
    EXPECT_EQ(Card("Tillnav/Data/MidWest/FIELD.DBF"), Platform::Card::ResolveCase(Card("Tillnav/Data/MidWest/FIELD.DBF")));
    const std::string off = m_root.path("/opt/other/File.TXT");
    EXPECT_EQ(off, Platform::Card::ResolveCase(off));
    EXPECT_TRUE(Platform::Card::IsOnCard(Card("a/b")));
    // A sibling folder whose name merely starts with the mount point's is off the card: the match
    // has to end at a path separator.
    EXPECT_FALSE(Platform::Card::IsOnCard(m_card + "x/b"));
}

namespace {
bool NeverReady()
{
    return false;
}
} // namespace

TEST_F(CardLayerTest, CardReadyQueryCanBeReplaced)
{
    FieldFiles::SetCardReadyQuery(&NeverReady);
    EXPECT_FALSE(FieldFiles::CardReady());
    // Null brings back the built-in check. The replaced query is not reset by the fixture, so
    // leaving it would make later tests see no card.
    FieldFiles::SetCardReadyQuery(nullptr);
    EXPECT_TRUE(FieldFiles::CardReady());
}
