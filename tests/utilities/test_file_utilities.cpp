/*
 * Runs the file helpers for listing, copying, removing and making paths against real trees in a
 * temporary root, then checks the resulting files, the return values and the log. The fixture
 * makes a source folder but no target, so the copy tests also show that missing target folders are
 * created. Source, target and many file names carry blanks, quotes and shell characters, which
 * must be taken literally. The last test covers copies onto the data card, where the outcome
 * depends on where a symbolic link finally leads.
 */
#include "utilities/FileUtilities.h"

#include "utilities/ProgramLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names that would change a command line if one were built from them.
const std::vector<std::string> kAwkwardNames = {
    "plain.vdb",
    "with blank.vdb",
    "it's \"quoted\".vdb",
    "$HOME and $(reboot).vdb",
    "a; rm -rf x.vdb",
    "star*name.vdb",
    "back`tick` & pipe |.vdb",
    "-dash-first.vdb",
};

class FileUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder names hold a blank, a dollar sign and a semicolon, so even a plain file name
        // gives an awkward full path.
        m_source = m_root.path("/source dir $x");
        m_target = m_root.path("/target; dir");
        fs::create_directories(m_source);
    }

    static QString Q(const std::string& s) { return QString::fromStdString(s); }
    std::string Log() const { return m_root.logText(); }
    // A name may contain slashes: the tests rely on the folders in between being made, as with
    // "sub dir/b; c".
    void Write(const std::string& name, const std::string& content) const
    {
        TempRoot::WriteFile(m_source + "/" + name, content);
    }

    LoggedTempRoot m_root;
    std::string m_source;
    std::string m_target;
};

} // namespace

TEST_F(FileUtilitiesTest, ListFilesInDirectory)
{
    Write("b.vdb", "bb");
    Write("a.vdb", "a");
    Write("empty.vdb", "");
    Write("other.txt", "x");
    Write(".hidden.vdb", "x");
    // A folder whose name matches the pattern must be left out of the list, like the empty file
    // and the hidden one above.
    fs::create_directories(m_source + "/dir.vdb");

    QStringList names;
    // The 99 is there to show that the sizes list is extended while the names list is replaced, so
    // after a call into a used list the two no longer line up by index.
    QList<int> sizes{99};
    ListFilesInDirectory(Q(m_source + "/"), names, "*.vdb", &sizes, false);
    EXPECT_EQ(names, QStringList({"a.vdb", "b.vdb"}));
    EXPECT_EQ(sizes, QList<int>({99, 1, 2})) << "sizes are appended to";

    // The last argument chooses full paths over bare names; a null sizes pointer is accepted.
    ListFilesInDirectory(Q(m_source + "/"), names, "*.vdb", nullptr, true);
    EXPECT_EQ(names, QStringList({Q(m_source + "/a.vdb"), Q(m_source + "/b.vdb")}));

    // The old entry must go even when the folder does not exist, so a caller can't mistake an
    // earlier result for this one.
    names = QStringList{"stale"};
    ListFilesInDirectory(Q(m_root.path("/missing/")), names, "*.vdb", nullptr, false);
    EXPECT_TRUE(names.isEmpty());
    ListFilesInDirectory(QString(), names, "*.vdb", nullptr, false);
    EXPECT_TRUE(names.isEmpty());
}

// Every awkward name is copied byte for byte, by pattern and one by one, and
// nothing else appears (no command ran).
TEST_F(FileUtilitiesTest, CopyFilePatternWithAwkwardNames)
{
    // Each file holds its own name, so content copied under a wrong name is noticed.
    for (const std::string& name : kAwkwardNames)
        Write(name, "content of " + name);
    Write("not matched.txt", "x");

    ASSERT_TRUE(CopyFilePattern(Q(m_source + "/*.vdb"), Q(m_target)));
    std::size_t copied = 0;
    for (const auto& entry : fs::directory_iterator(m_target)) {
        ++copied;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(TempRoot::ReadFile(entry.path().string()), "content of " + name);
    }
    // The loop above checks just what arrived; the count catches a file that was left out or one
    // too many.
    EXPECT_EQ(copied, kAwkwardNames.size());

    // One file whose name holds a star is that one file, not a pattern.
    const std::string single = m_root.path("/single target");
    fs::create_directories(single);
    ASSERT_TRUE(CopyFilePattern(Q(m_source + "/star*name.vdb"), Q(single)));
    EXPECT_EQ(std::distance(fs::directory_iterator(single), fs::directory_iterator()), 1);

    // A single file to a file path, overwriting it.
    const std::string renamed = m_root.path("/single target/renamed 'x'.vdb");
    // The old content is longer than the new, so a copy that overwrote without truncating would
    // leave a tail.
    TempRoot::WriteFile(renamed, "old and longer content");
    ASSERT_TRUE(CopyFilePattern(Q(m_source + "/with blank.vdb"), Q(renamed)));
    EXPECT_EQ(TempRoot::ReadFile(renamed), "content of with blank.vdb");

    // A pattern without a match is a failure, the same as a missing single file.
    EXPECT_FALSE(CopyFilePattern(Q(m_source + "/*.none"), Q(m_target))) << "matches nothing";
    EXPECT_FALSE(CopyFilePattern(Q(m_source + "/missing.vdb"), Q(m_target)));
    EXPECT_FALSE(fs::exists(m_root.path("/HOME")));
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(FileUtilitiesTest, RemoveAwkwardNames)
{
    for (const std::string& name : kAwkwardNames)
        Write(name, "x");
    Write("keep me", "x");
    for (const std::string& name : kAwkwardNames)
        EXPECT_TRUE(RemoveFile(QFileInfo(Q(m_source + "/" + name)))) << name;
    // The one entry left is "keep me", which proves that the name with a star did not act as a
    // pattern.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_source), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(m_source + "/keep me"));

    const std::string tree = m_root.path("/tree $(x); 'y'");
    TempRoot::WriteFile(tree + "/sub dir/*/file ;.txt", "x");
    // This path is the tree's path cut at its first blank. If the name were split there, this
    // folder would be removed instead.
    const std::string sibling = m_root.path("/tree");
    TempRoot::WriteFile(sibling + "/survivor", "x");
    EXPECT_TRUE(RemoveDirectory(QDir(Q(tree))));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(sibling + "/survivor"));
}

TEST_F(FileUtilitiesTest, CopyDirectoryContents)
{
    Write("a file", "a");
    Write(".dotfile", "hidden");
    Write("sub dir/b; c", "b");
    Write("sub dir/.git/config", "no");
    // Neither "deep" nor "er" exists yet, nor the target above them.
    ASSERT_TRUE(CopyDirectoryContents(QDir(Q(m_source)), QDir(Q(m_target + "/deep/er"))));
    const std::string out = m_target + "/deep/er";
    EXPECT_EQ(TempRoot::ReadFile(out + "/a file"), "a");
    EXPECT_EQ(TempRoot::ReadFile(out + "/sub dir/b; c"), "b");
    // Names starting with a dot are skipped at the top level and further down, files and folders
    // alike.
    EXPECT_FALSE(fs::exists(out + "/.dotfile"));
    EXPECT_FALSE(fs::exists(out + "/sub dir/.git"));

    // Merging overwrites files of the same name and keeps the others.
    TempRoot::WriteFile(out + "/sub dir/extra", "e");
    Write("a file", "new");
    ASSERT_TRUE(CopyDirectoryContents(QDir(Q(m_source)), QDir(Q(out))));
    EXPECT_EQ(TempRoot::ReadFile(out + "/a file"), "new");
    EXPECT_EQ(TempRoot::ReadFile(out + "/sub dir/extra"), "e");

    // Into a directory inside the source: no endless copy.
    ASSERT_TRUE(CopyDirectoryContents(QDir(Q(m_source)), QDir(Q(m_source + "/sub dir/inner"))));
    EXPECT_TRUE(fs::exists(m_source + "/sub dir/inner/a file"));
    // The walk must leave out its own destination; otherwise the copy would find itself in "sub
    // dir" and nest deeper on each round.
    EXPECT_FALSE(fs::exists(m_source + "/sub dir/inner/sub dir/inner"));

    // Nothing to copy: false with the log line.
    const std::string onlyDots = m_root.path("/only dots");
    TempRoot::WriteFile(onlyDots + "/.x", "x");
    // A folder holding just dot files counts as empty, so the call fails although the source
    // exists.
    EXPECT_FALSE(CopyDirectoryContents(QDir(Q(onlyDots)), QDir(Q(m_target))));
    EXPECT_NE(Log().find("Copy cmd failed: \""), std::string::npos);
    EXPECT_FALSE(CopyDirectoryContents(QDir(Q(m_root.path("/missing"))), QDir(Q(m_target))));
}

TEST_F(FileUtilitiesTest, CopyFileAndMakePath)
{
    Write("it's.txt", "data");
    const QFileInfo source(Q(m_source + "/it's.txt"));
    ASSERT_TRUE(CopyFileToDirectory(source, QDir(Q(m_target + "/new dir"))));
    EXPECT_EQ(TempRoot::ReadFile(m_target + "/new dir/it's.txt"), "data");
    // The parent folder "other" is missing, so copying to a file path has to create it as well.
    ASSERT_TRUE(CopyFile(source, QFileInfo(Q(m_target + "/other/$name.txt"))));
    EXPECT_EQ(TempRoot::ReadFile(m_target + "/other/$name.txt"), "data");
    EXPECT_FALSE(CopyFile(QFileInfo(Q(m_source + "/missing")), QFileInfo(Q(m_target + "/x"))));

    MakePath(QDir(Q(m_root.path("/a/b c/d"))));
    EXPECT_TRUE(IsDirectory(Q(m_root.path("/a/b c/d"))));
    EXPECT_FALSE(IsDirectory(Q(m_source + "/it's.txt")));
    EXPECT_FALSE(IsDirectory(QString()));

    // A file in the way of a directory: the walk logs and goes on.
    TempRoot::WriteFile(m_root.path("/blocked"), "x");
    // Nothing is returned here to check, so the log is the sign that a level could not be made.
    MakePath(QDir(Q(m_root.path("/blocked/below"))));
    EXPECT_NE(Log().find("Error making dir: blocked"), std::string::npos) << Log();
    // The copy needs the same blocked folder, so it fails and logs its own line.
    EXPECT_FALSE(CopyFileToDirectory(source, QDir(Q(m_root.path("/blocked/below")))));
    EXPECT_NE(Log().find("Copy cmd failed: \""), std::string::npos);
}

// A copy onto the data card never goes through a link leading off it: the
// copy would replace the file the link points to. Links that stay on the
// card, and links off the card, are followed as before.
TEST_F(FileUtilitiesTest, CopyOntoTheCardNeverFollowsALinkOffIt)
{
    Write("new.vdb", "new");
    // The card is recognised by its place under the temporary root, so the tests need no real
    // mount.
    const std::string card = m_root.path("/mnt/cardext/Tillnav");
    fs::create_directories(card);
    const std::string victim = m_root.path("/opt/Dravolt/Velcora/etc/System.xml");
    TempRoot::WriteFile(victim, "system");
    fs::create_symlink(victim, card + "/new.vdb");
    EXPECT_TRUE(WriteWouldLeaveCard(card + "/new.vdb"));
    EXPECT_FALSE(CopyFileToDirectory(QFileInfo(Q(m_source + "/new.vdb")), QDir(Q(card))));
    // Both halves matter: the target of the link keeps its content, and the link itself is not
    // replaced by a file.
    EXPECT_EQ(TempRoot::ReadFile(victim), "system");
    EXPECT_TRUE(fs::is_symlink(card + "/new.vdb"));
    EXPECT_NE(Log().find("link off the data card"), std::string::npos) << Log();

    // A card folder linked off the card counts the same.
    fs::create_symlink(m_root.path("/opt/Dravolt/Velcora/etc"), card + "/etc");
    // Here the last name is no link; a folder on the way is. The check has to resolve the whole
    // path, not just its end.
    EXPECT_TRUE(WriteWouldLeaveCard(card + "/etc/System.xml"));
    // A file that doesn't exist yet counts too, since creating it would also land off the card.
    EXPECT_TRUE(WriteWouldLeaveCard(card + "/etc/Absent.xml"));
    EXPECT_FALSE(CopyFile(QFileInfo(Q(m_source + "/new.vdb")), QFileInfo(Q(card + "/etc/System.xml"))));
    EXPECT_EQ(TempRoot::ReadFile(victim), "system");

    TempRoot::WriteFile(card + "/real.vdb", "old");
    fs::create_symlink(card + "/real.vdb", card + "/inside.vdb");
    EXPECT_FALSE(WriteWouldLeaveCard(card + "/inside.vdb"));
    EXPECT_FALSE(WriteWouldLeaveCard(card + "/absent.vdb"));
    // The copy writes through the link, so real.vdb gets the new content.
    EXPECT_TRUE(CopyFile(QFileInfo(Q(m_source + "/new.vdb")), QFileInfo(Q(card + "/inside.vdb"))));
    EXPECT_EQ(TempRoot::ReadFile(card + "/real.vdb"), "new");

    const std::string off = m_root.path("/opt/link.vdb");
    fs::create_symlink(victim, off);
    // The rule concerns paths that start on the card. This one starts off it, so the link is
    // followed and the victim is overwritten, which is why the checks for "system" come earlier.
    EXPECT_FALSE(WriteWouldLeaveCard(off));
    EXPECT_TRUE(CopyFile(QFileInfo(Q(m_source + "/new.vdb")), QFileInfo(Q(off))));
    EXPECT_EQ(TempRoot::ReadFile(victim), "new");
}
